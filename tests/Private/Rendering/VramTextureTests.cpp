// The GPU copy of video memory: what FollowVram sends and when, the upload into "PlayStationVram" and
// "PlayStationVramEdges", and the doubled and upscaled copies of the palette-indexed texels, checked texel
// by texel against the CPU reference of the doubling rule.

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/VramTexture.h"
#include "core/graphics/VramChanges.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/Private/Rendering/VramFixtures.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"
#include "tests/support/graphics/VramPng.h"
#include "tests/support/graphics/VramUpscaleReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A call counts when both its kind and its name match; the comparison's bool is added as 0 or 1.
// Calls stay in the recording, so a count covers everything since the device was started, not
// since the last check.
std::size_t CountCalls(const Gpu::FRecordingDevice& device, const std::string& kind, const std::string& name)
{
    std::size_t count = 0;
    for (const Gpu::FRecordedCall& call : device.Calls())
        count += call.Kind == kind && call.Name == name;
    return count;
}

// The snapshot the texture sent last.
const FVramSnapshot* LastSnapshot(const FVramTexture& texture, const FVram& vram)
{
    // The match is by contents, not by order of sending: the first pool snapshot whose texels
    // equal the image is returned. The size is compared first because memcmp reads VramTexelCount
    // * 2 bytes. The pool keeps ownership of the result, which is null when no snapshot matches.
    for (const auto& snapshot : texture.SnapshotPool)
        if (snapshot->Texels.size() == VramTexelCount &&
            std::memcmp(snapshot->Texels.data(), vram.Texels.Data(), VramTexelCount * 2) == 0)
            return snapshot.get();
    return nullptr;
}

TEST(FollowVram, SendsASnapshotOnlyWhenTheImageChanged)
{
    // The recording is read right after FollowVram returns, with no Flush, so these checks rely on
    // a queue started with false having run the command by then.
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*test.Queue);
    FVram vram;
    vram.Upload(VramFixture::IndexedImage(0, 0, 16, 8, false, false, 1));

    ASSERT_TRUE(FollowVram(*texture, vram));
    EXPECT_EQ(texture->SnapshotPool.front()->ChangedTiles, MakeFullTileMask()) << "a new image is whole";
    EXPECT_FALSE(FollowVram(*texture, vram)) << "nothing was written in between";
    EXPECT_EQ(CountCalls(*test.Recording, "command", "FollowVram"), 1u);

    // The count is taken before the upload, so TilesWrittenAfter lists just the tiles of that
    // upload. Taken after it, the expected mask would miss them.
    const std::uint32_t before = vram.WriteCount;
    vram.Upload(VramFixture::IndexedImage(100, 40, 20, 4, false, false, 2));
    ASSERT_TRUE(FollowVram(*texture, vram));
    FVramTileMask expected;
    vram.TilesWrittenAfter(expected, before);
    EXPECT_EQ(texture->SnapshotPool.front()->ChangedTiles, expected) << "only the tiles written since";
    EXPECT_EQ(texture->SnapshotPool.size(), 1u) << "the snapshot was free again";

    // Bringing a second image to the same write count leaves the image's identity as the
    // difference to notice. A texture that compared counts alone would keep showing the first
    // image.
    FVram other;
    while (other.WriteCount < vram.WriteCount)
        other.Upload(VramFixture::IndexedImage(0, 0, 1, 1, false, false, 3));
    // The loop stops at the first count that is not lower, so this confirms that it landed on the
    // same number and did not step past it.
    ASSERT_EQ(other.WriteCount, vram.WriteCount);
    ASSERT_TRUE(FollowVram(*texture, other)) << "another image with the same write count";
    EXPECT_EQ(texture->SnapshotPool.front()->ChangedTiles, MakeFullTileMask());

    // The copy is taken before the next upload, so its count is lower than the one sent in
    // between. Counting tiles written since the last sent count cannot describe a step back, hence
    // the full mask expected below.
    FVram older = other; // the same image, as it was
    other.Upload(VramFixture::IndexedImage(0, 0, 1, 1, false, false, 4));
    ASSERT_TRUE(FollowVram(*texture, other));
    ASSERT_TRUE(FollowVram(*texture, older)) << "a write count that went back";
    EXPECT_EQ(texture->SnapshotPool.front()->ChangedTiles, MakeFullTileMask());

    // The same image was sent just before, so without the flag FollowVram would return false.
    // Sending uses the flag up, or each later frame would upload the whole memory again.
    texture->ForceFull = true;
    ASSERT_TRUE(FollowVram(*texture, older)) << "a forced snapshot";
    EXPECT_EQ(texture->SnapshotPool.front()->ChangedTiles, MakeFullTileMask());
    EXPECT_FALSE(texture->ForceFull);
}

TEST(FollowVram, WithoutUpscalingTheEdgesAreNeitherCopiedNorUploaded)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*test.Queue);
    FVram vram;
    // The picture is a bordered one, so the edge texture stays without an upload because upscaling
    // is off and not because the image has nothing to put there.
    vram.Upload(VramFixture::IndexedImage(0, 0, 16, 8, false, true, 1));
    ASSERT_TRUE(FollowVram(*texture, vram));
    EXPECT_TRUE(texture->SnapshotPool.front()->Edges.empty());
    EXPECT_EQ(CountCalls(*test.Recording, "update texture", "PlayStationVram"), 1u);
    EXPECT_EQ(CountCalls(*test.Recording, "update texture", "PlayStationVramEdges"), 0u);
    EXPECT_FALSE(texture->EdgesValid);
    // The lambda takes locals by reference, which holds as long as the command runs before this
    // scope ends. The graph is not executed, since the refusal itself is what is checked.
    test.Queue->Enqueue("Graph",
                        [&](Gpu::FRhiCommandList& list)
                        {
                            Gpu::FRenderGraphBuilder graph(list);
                            EXPECT_FALSE(AddVramUpscalePasses(*texture, graph)) << "no copies without edges";
                        });
}

TEST(FollowVram, WhileTheRenderThreadHoldsASnapshotTheNextIsAnother)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*test.Queue);
    // Declared after the queue, the promise is destroyed before it. If an ASSERT leaves the test
    // early, destroying the promise makes the future ready, and the waiting command is released.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Commands run in order, so while this one waits no snapshot sent after it can be uploaded and
    // freed. The queue needs its own thread here; run in place, Enqueue would wait for a release
    // that comes later. The shared future is copied into the lambda.
    test.Queue->Enqueue("Busy", [released](Gpu::FRhiCommandList&) { released.wait(); });
    FVram vram;
    vram.Upload(VramFixture::IndexedImage(0, 0, 16, 8, false, false, 1));
    ASSERT_TRUE(FollowVram(*texture, vram));
    // The first snapshot is still in flight at this point, so writing the new image into it would
    // change data that the render thread has yet to read. The pool grows to two instead.
    vram.Upload(VramFixture::IndexedImage(16, 0, 16, 8, false, false, 2));
    ASSERT_TRUE(FollowVram(*texture, vram));
    EXPECT_EQ(texture->SnapshotPool.size(), 2u);
    release.set_value();
    test.Queue->Flush();
    // Each Flush lets the upload finish before the next image is sent, so a free snapshot is at
    // hand in every round and the pool stays at two.
    for (int i = 0; i < 4; ++i)
    {
        vram.Upload(VramFixture::IndexedImage(32, 0, 16, 8, false, false, 3 + static_cast<std::uint32_t>(i)));
        ASSERT_TRUE(FollowVram(*texture, vram));
        test.Queue->Flush();
    }
    EXPECT_EQ(texture->SnapshotPool.size(), 2u) << "both are reused";
}

TEST(FollowVram, ASnapshotOfTheWrongSizeIsAFaultAndNoUpload)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*test.Queue);
    FVramSnapshot snapshot;
    // Ten texels of 16 bits are the 20 bytes named in the message below. The edges have their
    // right size, which leaves the texels as the one cause of the fault.
    snapshot.Texels.resize(10);
    snapshot.Edges.resize(VramTexelCount);
    // Set by hand because the command is run directly, without FollowVram taking the snapshot from
    // the pool. The command has to clear it on the failing path too, or the snapshot could not be
    // used again.
    snapshot.InFlight = true;
    test.Queue->Enqueue("Bad",
                        [&](Gpu::FRhiCommandList& list) { RunFollowVramCommand(list, *texture, snapshot); });
    ASSERT_TRUE(texture->FirstFault);
    // rfind with position 0 finds the text at the very start or not at all, so this is a prefix
    // check and the rest of the message is free to vary.
    EXPECT_EQ(texture->FirstFault->What().rfind("texture PlayStationVram update source holds 20 bytes", 0),
              0u)
        << texture->FirstFault->What();
    EXPECT_EQ(CountCalls(*test.Recording, "update texture", "PlayStationVram"), 0u);
    EXPECT_FALSE(snapshot.InFlight.load()) << "the snapshot is free again";
}

TEST(VramUpscaling, SwitchingOnWithoutAChangeRebuildsEverythingAndOffLetsTheCopiesGo)
{
    // Unlike the tests above, this one executes a graph, so the queue is started with the module
    // shaders' declarations and sources.
    Support::FTestQueue test =
        Support::StartRecordingQueue(false, ModuleShaderDeclarations(), ModuleShaderSources());
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*test.Queue);
    FVram vram;
    VramFixture::FillIndexedVram(vram);
    ASSERT_TRUE(FollowVram(*texture, vram));
    // Shows that nothing is pending, so the snapshot sent after the switch can come from the
    // switch alone.
    ASSERT_FALSE(FollowVram(*texture, vram));

    SetVramUpscaling(*texture, true);
    ASSERT_TRUE(FollowVram(*texture, vram)) << "a whole snapshot though nothing changed";
    const FVramSnapshot* snapshot = LastSnapshot(*texture, vram);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->Edges.size(), VramTexelCount);
    EXPECT_EQ(CountCalls(*test.Recording, "update texture", "PlayStationVramEdges"), 1u);

    // Gives the number of passes, or -1 when there are no copies. The two must stay apart: 0 means
    // that the copies exist and are up to date.
    const auto upscale = [&]
    {
        std::size_t passes = 0;
        bool made = false;
        test.Queue->Enqueue("Graph",
                            [&](Gpu::FRhiCommandList& list)
                            {
                                Gpu::FRenderGraphBuilder graph(list);
                                made = AddVramUpscalePasses(*texture, graph).has_value();
                                passes = graph.PassNames().size();
                                const FOptionalError error = graph.Execute();
                                EXPECT_FALSE(error) << error->What();
                            });
        return made ? static_cast<std::int64_t>(passes) : -1;
    };
    // One rectangle, for two depths, in two steps each, makes 1 * 2 * 2 = 4 passes. Adding them
    // also empties the mask of tiles to redo, which the next call shows.
    EXPECT_EQ(upscale(), 4) << "the whole memory is one rectangle: two depths, doubled and upscaled";
    EXPECT_EQ(upscale(), 0) << "an empty mask gives no pass";
    ASSERT_TRUE(texture->Upscaled[0] && texture->Upscaled[1] && texture->Doubled[0] && texture->Doubled[1]);
    // A row of 1,024 words holds 4,096 indices of 4 bits or 2,048 of 8 bits, over 512 rows.
    // Doubled once, the 4-bit level is 8,192 x 1,024, and doubled twice 16,384 x 2,048; the 8-bit
    // level is half as wide at each step.
    EXPECT_EQ(texture->Upscaled[0]->GetDesc().Extent, (Gpu::FIntPoint{16384, 2048}));
    EXPECT_EQ(texture->Upscaled[1]->GetDesc().Extent, (Gpu::FIntPoint{8192, 2048}));
    EXPECT_EQ(texture->Doubled[0]->GetDesc().Extent, (Gpu::FIntPoint{8192, 1024}));
    EXPECT_EQ(texture->Doubled[1]->GetDesc().Extent, (Gpu::FIntPoint{4096, 1024}));

    vram.Upload(VramFixture::IndexedImage(400, 80, 8, 8, false, true, 9)); // one tile
    ASSERT_TRUE(FollowVram(*texture, vram));
    EXPECT_EQ(upscale(), 4) << "one tile and its border: one rectangle";

    // Switching off sends a command of its own, which drops the four copies and marks the edges as
    // out of date, so switching on again has to start from a whole snapshot.
    SetVramUpscaling(*texture, false);
    EXPECT_EQ(CountCalls(*test.Recording, "command", "StopUpscalingVram"), 1u);
    EXPECT_FALSE(texture->EdgesValid);
    EXPECT_FALSE(texture->Upscaled[0] || texture->Upscaled[1] || texture->Doubled[0] || texture->Doubled[1]);
    EXPECT_EQ(upscale(), -1);
}

// Compares a GPU copy with the reference, writing both around the first difference as PNG pictures.
void ExpectSameIndices(const std::vector<std::uint8_t>& gpu, const Support::FIndexLevel& reference,
                       const std::string& what)
{
    // mismatch takes no end for the reference and reads as far as the GPU bytes go, so the sizes
    // must agree first. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(gpu.size(), reference.Indices.size()) << what;
    const auto mismatch = std::mismatch(gpu.begin(), gpu.end(), reference.Indices.begin());
    if (mismatch.first == gpu.end())
        return;
    const std::size_t at = static_cast<std::size_t>(mismatch.first - gpu.begin());
    // Position to texel by rows: at a width of 8,192, byte 16,390 is x 6, y 2.
    const std::int32_t x = static_cast<std::int32_t>(at % static_cast<std::size_t>(reference.Width));
    const std::int32_t y = static_cast<std::int32_t>(at / static_cast<std::size_t>(reference.Width));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "varnoth-failed-pictures";
    std::filesystem::create_directories(folder);
    for (const bool fromGpu : {true, false})
    {
        FRgbaImage picture;
        picture.Width = 64;
        picture.Height = 64;
        for (std::int32_t r = 0; r < 64; ++r)
            for (std::int32_t c = 0; c < 64; ++c)
            {
                // The window is centred on the difference and clamped at the borders, where the
                // outermost texel repeats. A difference at x 0 still lands in column 32, with
                // columns 0 to 31 showing the same texel column.
                const std::int32_t px = std::clamp(x - 32 + c, 0, reference.Width - 1);
                const std::int32_t py = std::clamp(y - 32 + r, 0, reference.Height - 1);
                const std::size_t i =
                    static_cast<std::size_t>(py) * static_cast<std::size_t>(reference.Width) +
                    static_cast<std::size_t>(px);
                const std::uint8_t index = fromGpu ? gpu[i] : reference.Indices[i];
                // Spreads small indices over the grey range so that neighbours can be told apart.
                // 37 is odd, so although the product wraps at 256 (7 becomes 3), no two indices
                // share a grey.
                const auto grey = static_cast<std::uint8_t>(index * 37u);
                picture.Pixels.insert(picture.Pixels.end(), {grey, grey, grey, 255});
            }
        (void)Support::WriteRgbaPng(folder / (what + (fromGpu ? "-gpu.png" : "-reference.png")), picture);
    }
    FAIL() << what << " differs first at texel " << x << ", " << y << ": " << int(gpu[at]) << " instead of "
           << int(reference.Indices[at]) << "; pictures in " << folder.string();
}

class VramTextureOnGpu : public testing::Test
{
  protected:
    // The queue is shared by the tests of the suite and borrowed, not owned. Each test must still
    // ask whether it started, since a machine may have no usable GPU.
    static void SetUpTestSuite() { Started = &RenderingTest::ModuleShaderGlQueue(); }
    static std::vector<std::uint8_t> Read(const Gpu::FGpuTextureRef& texture)
    {
        // A failed ASSERT inside the lambda leaves just the lambda, so a failed read returns an
        // empty vector and shows up in the caller's size check. The bytes are returned without a
        // Flush, which relies on the command having run.
        std::vector<std::uint8_t> bytes;
        Started->Queue->Enqueue("Read",
                                [&](Gpu::FRhiCommandList& list)
                                {
                                    TResult<std::vector<std::uint8_t>> read = list.Device().ReadTexture(
                                        *texture, {{0, 0}, texture->GetDesc().Extent});
                                    ASSERT_TRUE(read) << read.ErrorText();
                                    bytes = std::move(*read);
                                });
        return bytes;
    }
    static std::size_t Upscale(FVramTexture& texture)
    {
        std::size_t passes = 0;
        Started->Queue->Enqueue("Graph",
                                [&](Gpu::FRhiCommandList& list)
                                {
                                    Gpu::FRenderGraphBuilder graph(list);
                                    ASSERT_TRUE(AddVramUpscalePasses(texture, graph));
                                    // Counted before Execute, while the graph still stands as it
                                    // was built. If the copies are missing, the lambda ends early
                                    // and the result is 0.
                                    passes = graph.PassNames().size();
                                    const FOptionalError error = graph.Execute();
                                    ASSERT_FALSE(error) << error->What();
                                });
        return passes;
    }
    static void ExpectCopiesFollowTheRule(const FVramTexture& texture, const FVram& vram,
                                          const std::string& when)
    {
        // Depth 0 holds 4-bit indices and depth 1 8-bit ones. The upscaled reference is the
        // doubled reference doubled once more, so an error in the first step shows in both
        // comparisons and one in the second step in the last alone.
        for (std::int32_t depth = 0; depth < 2; ++depth)
        {
            const Support::FIndexLevel doubled =
                Support::DoubleIndexLevel(Support::ReadIndexLevel(vram, depth));
            const std::string name = when + (depth == 0 ? "-4bit" : "-8bit");
            ExpectSameIndices(Read(texture.Doubled[static_cast<std::size_t>(depth)]->GetTexture()), doubled,
                              name + "-doubled");
            ExpectSameIndices(Read(texture.Upscaled[static_cast<std::size_t>(depth)]->GetTexture()),
                              Support::DoubleIndexLevel(doubled), name + "-upscaled");
        }
    }
    static Support::FTestQueue* Started;
};
Support::FTestQueue* VramTextureOnGpu::Started = nullptr;

TEST_F(VramTextureOnGpu, ReadBacksAreTheImagesTexelsAndEdgeFlags)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*Started->Queue);
    FVram vram;
    VramFixture::FillIndexedVram(vram);
    SetVramUpscaling(*texture, true);
    ASSERT_TRUE(FollowVram(*texture, vram));
    ASSERT_FALSE(texture->FirstFault) << texture->FirstFault->What();
    const std::vector<std::uint8_t> texels = Read(texture->Vram);
    // Two bytes to a texel here, one byte to a texel for the edges below. The sizes are asserted
    // first because memcmp trusts the length it is given.
    ASSERT_EQ(texels.size(), VramTexelCount * 2);
    EXPECT_EQ(std::memcmp(texels.data(), vram.Texels.Data(), texels.size()), 0) << "PlayStationVram";
    const std::vector<std::uint8_t> edges = Read(texture->Edges);
    ASSERT_EQ(edges.size(), VramTexelCount);
    EXPECT_EQ(std::memcmp(edges.data(), vram.EdgeFlags.Data(), edges.size()), 0) << "PlayStationVramEdges";

    // With upscaling off the edge texture is left as it was.
    const std::vector<std::uint8_t> edgesBefore(vram.EdgeFlags.begin(), vram.EdgeFlags.end());
    // The next upload changes the image's edge flags, which is why they were copied beforehand:
    // the texture must match the old flags while its texels match the new image.
    SetVramUpscaling(*texture, false);
    vram.Upload(VramFixture::IndexedImage(0, 0, 300, 200, false, true, 77));
    ASSERT_TRUE(FollowVram(*texture, vram));
    EXPECT_EQ(std::memcmp(Read(texture->Vram).data(), vram.Texels.Data(), VramTexelCount * 2), 0);
    EXPECT_TRUE(Read(texture->Edges) == edgesBefore);
}

TEST_F(VramTextureOnGpu, UpscaledCopiesFollowTheDoublingRuleWholeAndAfterPartialChanges)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*Started->Queue);
    FVram vram;
    VramFixture::FillIndexedVram(vram);
    SetVramUpscaling(*texture, true);
    ASSERT_TRUE(FollowVram(*texture, vram));
    EXPECT_EQ(Upscale(*texture), 4u);
    ExpectCopiesFollowTheRule(*texture, vram, "whole");

    // Partial changes: a bordered picture over others, one across the column wrap, and an unbordered one.
    const std::uint32_t before = vram.WriteCount;
    vram.Upload(VramFixture::IndexedImage(70, 20, 30, 40, false, true, 31));
    // Columns 1,020 to 1,031 pass the last column, 1,023, so the picture continues at column 0 and
    // touches tiles at both sides of the memory.
    vram.Upload(VramFixture::IndexedImage(1020, 300, 12, 10, true, true, 32));
    vram.Upload(VramFixture::IndexedImage(700, 400, 5, 3, false, false, 33));
    ASSERT_TRUE(FollowVram(*texture, vram));
    FVramTileMask changed;
    vram.TilesWrittenAfter(changed, before);
    // Four passes for each rectangle of changed tiles. The rectangles come from the same function
    // the passes are expected to follow, so this checks the number of passes, not how tiles are
    // merged.
    EXPECT_EQ(Upscale(*texture), ChangedTilesToRects(changed).size() * 4);
    // The copies are compared in full, not just where something was uploaded, so a stale texel
    // beside a changed tile would be found too.
    ExpectCopiesFollowTheRule(*texture, vram, "partial");
    EXPECT_EQ(Upscale(*texture), 0u) << "nothing changed since";
    ASSERT_FALSE(texture->FirstFault) << texture->FirstFault->What();
}

} // namespace
} // namespace Varnoth
