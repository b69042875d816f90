// Texture descriptions and data textures, shared render resources and holders released on the render
// thread behind the commands that read them, the test of whether rendering is on, and the module's own
// blend state.

#include "Private/Rendering/PipelineStates.h"
#include "Private/Rendering/RenderResources.h"
#include "Private/Rendering/VramTexture.h"
#include "platform/Gpu/CommandLine.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <thread>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Gpu::EPixelFormat;

// Pins the defaults that callers build on. FProbeResource::InitRHI below, for one, sets Flags on
// the returned description before it creates a texture, so a default that changed would reach such
// callers unseen.
TEST(TextureDescriptions, OneLevelNoFlagsAndAClearBlack)
{
    const Gpu::FGpuTextureDesc desc = MakeTextureDesc("Probe", {300, 20}, EPixelFormat::R32G32B32A32Uint);
    EXPECT_EQ(desc.Name, "Probe");
    EXPECT_EQ(desc.Extent, (Gpu::FIntPoint{300, 20}));
    EXPECT_EQ(desc.Format, EPixelFormat::R32G32B32A32Uint);
    EXPECT_EQ(desc.Mips, 1u);
    EXPECT_EQ(desc.Samples, 1u);
    EXPECT_EQ(desc.Depth, 1u);
    EXPECT_EQ(desc.ArraySize, 1u);
    EXPECT_EQ(desc.Flags, 0u);
    EXPECT_EQ(desc.Clear, Gpu::FClearValue{});
    EXPECT_EQ(desc.GpuMask, ~0u);
    EXPECT_EQ(desc.FastMemoryShare, 255);
}

TEST(DataTextures, RowsOfElementsWithAZeroTail)
{
    // The 64 is the largest extent this device takes. The cases below stand on both sides of it:
    // 64 rows are made, while 65 rows and a width of 65 are refused.
    Gpu::FRecordingDevice device(64);
    struct FCase
    {
        const char* Name;
        std::uint32_t Width;
        EPixelFormat Format;
        std::uint64_t Count;
        std::uint32_t ElementBytes;
        std::size_t DataBytes;
        bool Made;
        Gpu::FIntPoint Extent;
    };
    // The row count is the element count divided by the width, rounded up and at least 1: 5
    // elements at width 4 need 2 rows, 7 at width 3 need 3, and none still get 1. In the last case
    // 0x10000001 x 16 bytes is 0x100000010, which cut to 32 bits would be just 16 and would seem
    // to fit the 64 bytes given.
    const FCase cases[] = {
        {"no elements make one zero row", 4, EPixelFormat::R32Uint, 0, 4, 0, true, {4, 1}},
        {"five elements four wide", 4, EPixelFormat::R32Uint, 5, 4, 20, true, {4, 2}},
        {"a full last row", 4, EPixelFormat::R16Uint, 8, 2, 16, true, {4, 2}},
        {"16-byte records", 3, EPixelFormat::R32G32B32A32Uint, 7, 16, 112, true, {3, 3}},
        {"as many rows as the device allows", 1, EPixelFormat::R8Uint, 64, 1, 64, true, {1, 64}},
        {"a width of 0", 0, EPixelFormat::R32Uint, 5, 4, 20, false, {}},
        {"one row past the device", 1, EPixelFormat::R8Uint, 65, 1, 65, false, {}},
        {"wider than the device", 65, EPixelFormat::R8Uint, 1, 1, 1, false, {}},
        {"elements of another size than the texel", 4, EPixelFormat::R32Uint, 4, 2, 16, false, {}},
        {"short data", 4, EPixelFormat::R32Uint, 5, 4, 19, false, {}},
        {"a count whose bytes pass 32 bits",
         64,
         EPixelFormat::R32G32B32A32Uint,
         0x10000001ull,
         16,
         64,
         false,
         {}},
    };
    for (const FCase& c : cases)
    {
        std::vector<std::uint8_t> data(c.DataBytes);
        // Counting from 1 keeps each data byte different from the zero fill of the tail. The
        // largest case has 112 bytes, so the value never wraps round to 0.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i + 1);
        // Taken before the call, so that a refused case can show that the arguments were checked
        // before anything was asked of the device.
        const std::size_t callsBefore = device.Calls().size();
        TResult<Gpu::FGpuTextureRef> texture =
            CreateDataTexture(device, "Table", c.Width, c.Format, data, c.Count, c.ElementBytes);
        ASSERT_EQ(texture.HasValue(), c.Made) << c.Name << ": " << texture.ErrorText();
        if (!c.Made)
        {
            EXPECT_EQ(device.Calls().size(), callsBefore) << c.Name << ": refused before the device";
            // Searching backwards from position 0 can match at the very start and nowhere else, so
            // this tests for a prefix: the error has to name the table it is about.
            EXPECT_EQ(texture.ErrorText().rfind("data texture Table ", 0), 0u) << texture.ErrorText();
            continue;
        }
        const Gpu::FGpuTextureDesc& desc = (*texture)->GetDesc();
        EXPECT_EQ(desc.Extent, c.Extent) << c.Name;
        EXPECT_EQ(desc.Flags, Gpu::TextureShaderResource);
        EXPECT_EQ(desc.InitialState, Gpu::EResourceState::ShaderRead);
        TResult<std::vector<std::uint8_t>> read = device.ReadTexture(**texture, {{0, 0}, c.Extent});
        ASSERT_TRUE(read);
        // The expected bytes start as zeros over the whole texture and then take the data at the
        // front. Five 4-byte elements in a 4 x 2 texture fill 20 of its 32 bytes, and the last 12
        // must read back as 0.
        std::vector<std::uint8_t> expected(read->size(), 0);
        std::copy_n(data.begin(), static_cast<std::size_t>(c.Count * c.ElementBytes), expected.begin());
        EXPECT_EQ(*read, expected) << c.Name;
    }
}

// Something of the render thread's that a render command reads.
class FProbeResource final : public FRenderResource
{
  public:
    // Runs inside the InitRenderResource command that MakeSharedRenderResource queues, so the
    // device is reached through the command list and not through the queue.
    void InitRHI(Gpu::FRhiCommandList& list) override
    {
        Gpu::FGpuTextureDesc desc = MakeTextureDesc("ProbeTexture", {4, 4}, EPixelFormat::R8Uint);
        desc.Flags = Gpu::TextureShaderResource;
        Texture = std::move(*list.Device().CreateTexture(desc));
    }
    // This is the one reference to the texture, so dropping it makes the device record the destroy
    // call that the tests look for after the release command.
    void ReleaseRHI() override { Texture.reset(); }
    // Null until InitRHI has run and again after ReleaseRHI, which is how a queued command can
    // tell whether it came too early or too late.
    Gpu::FGpuTextureRef Texture;
};

// Flattens the recording to "kind name" strings in the order they happened. The flush command is
// left out because the tests flush before they look, and it would otherwise turn up in each
// expected list.
std::vector<std::string> Events(const Gpu::FRecordingDevice& device)
{
    std::vector<std::string> events;
    for (const Gpu::FRecordedCall& call : device.Calls())
        if (call.Name != "FlushRenderingCommands")
            events.push_back(call.Kind + " " + call.Name);
    return events;
}

TEST(SharedRenderResources, TheLastReferenceDroppedWhileAPassReadsItReleasesAfterThePass)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FProbeResource> resource =
        MakeSharedRenderResource(*test.Queue, std::make_unique<FProbeResource>());
    bool found = false;
    // A plain pointer, because a shared one captured by the command would itself be a reference,
    // and the reset below would no longer drop the last one.
    FProbeResource* raw = resource.get();
    test.Queue->Enqueue("ReadsTheResource",
                        [raw, &found](Gpu::FRhiCommandList&)
                        {
                            // The wait leaves time for the reset on the test's thread while the
                            // command is still running. Without it the command could finish first,
                            // and a resource released too early would go unnoticed.
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            found = raw->Texture != nullptr;
                        });
    resource.reset(); // on the game thread, while the pass waits in the queue
    // The command writes to a local of this test, so the queue has to be drained before that local
    // is read or leaves its scope. It also lets the release command run, so that the recorded list
    // is complete.
    test.Queue->Flush();
    EXPECT_TRUE(found);
    EXPECT_EQ(Events(*test.Recording),
              (std::vector<std::string>{"command InitRenderResource", "create texture ProbeTexture",
                                        "command ReadsTheResource", "command ReleaseSharedRenderResource",
                                        "destroy texture ProbeTexture"}));
}

TEST(SharedRenderResources, AResourceDroppedBeforeItsInitialisationIsInitialisedThenReleased)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    // Keeps the render thread occupied, so that the initialisation of the next resource is still
    // waiting when its last reference goes. Both commands must then run in the order they were
    // queued.
    test.Queue->Enqueue("Busy", [](Gpu::FRhiCommandList&)
                        { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    MakeSharedRenderResource(*test.Queue, std::make_unique<FProbeResource>()).reset();
    test.Queue->Flush();
    EXPECT_EQ(
        Events(*test.Recording),
        (std::vector<std::string>{"command Busy", "command InitRenderResource", "create texture ProbeTexture",
                                  "command ReleaseSharedRenderResource", "destroy texture ProbeTexture"}));
}

TEST(SharedRenderResources, AVideoMemoryTextureKeepsItsTexturesForAQueuedPass)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*test.Queue);
    FVramTexture* raw = texture.get();
    bool found = false;
    test.Queue->Enqueue("DrawsWithVram",
                        [raw, &found](Gpu::FRhiCommandList&)
                        {
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            found = raw->Vram && raw->Edges;
                        });
    texture.reset();
    test.Queue->Flush();
    EXPECT_TRUE(found);
    // The release command comes after the pass, and every texture (the two of video memory and the
    // replacement tables') goes under it.
    const std::vector<std::string> events = Events(*test.Recording);
    // The searches for the destroy calls below start from this position, so a texture destroyed
    // before the release command is not found and fails the test.
    const auto release = std::find(events.begin(), events.end(), "command ReleaseSharedRenderResource");
    ASSERT_NE(release, events.end());
    EXPECT_GT(release - events.begin(),
              std::find(events.begin(), events.end(), "command DrawsWithVram") - events.begin());
    for (const char* name : {"destroy texture PlayStationVram", "destroy texture PlayStationVramEdges"})
        EXPECT_NE(std::find(release, events.end(), name), events.end()) << name;
    // Covers the textures that are not searched for by name, such as those of the replacement
    // tables.
    EXPECT_EQ(test.Recording->LiveTextures(), 0u);
}

TEST(SharedGpuHolders, EachReleasesUnderItsOwnCommandOnTheRenderThread)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    struct FHolder
    {
        explicit FHolder(std::thread::id* deletedOn) : DeletedOn(deletedOn) {}
        // Notes the deleting thread through a pointer into the test's loop body. The flush after
        // each reset makes sure this has been written before the loop's variable goes away.
        ~FHolder() { *DeletedOn = std::this_thread::get_id(); }
        std::thread::id* DeletedOn;
    };
    for (const char* name : {ReleaseBattleScreenWaveBuffersCommand, ReleaseBattlingTrailsCommand,
                             ReleaseFieldCoverPictureCommand, ReleaseFieldStillFrameCommand})
    {
        std::thread::id deletedOn;
        MakeSharedGpuHolder(*test.Queue, name, std::make_unique<FHolder>(&deletedOn)).reset();
        test.Queue->Flush();
        // A default thread id stands for no thread, so this shows that the holder was deleted at
        // all. The next check shows that it happened on another thread than the test's.
        EXPECT_NE(deletedOn, std::thread::id());
        EXPECT_NE(deletedOn, std::this_thread::get_id()) << name;
        // The recording grows over the four names, so just its last entry is compared. The holder
        // owns no texture, hence no destroy call follows its release command.
        EXPECT_EQ(Events(*test.Recording).back(), std::string("command ") + name);
    }
}

TEST(RenderingEnabled, NullRhiAndCommandlets)
{
    struct FCase
    {
        std::vector<std::string> Arguments;
        bool Commandlet;
        bool Enabled;
    };
    // A switch counts with either prefix, in any case of letters and at any place in the list, but
    // has to match as a whole. For a commandlet the answer is no whatever the arguments are.
    const FCase cases[] = {
        {{}, false, true},
        {{"-Games=/tmp/x"}, false, true},
        {{"-nullrhi"}, false, false},
        {{"-Games=/tmp/x", "-NullRHI"}, false, false},
        {{"/nullrhi"}, false, false},
        {{"nullrhi"}, false, true},       // a value, not a switch
        {{"-nullrhiextra"}, false, true}, // another switch
        {{}, true, false},                // a commandlet never draws
        {{"-AllowCommandletRendering"}, true, false},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(IsRenderingEnabledFor(c.Arguments, c.Commandlet), c.Enabled)
            << (c.Arguments.empty() ? "" : c.Arguments.back()) << " commandlet " << c.Commandlet;
}

// The second command line lacks the switch, so a fresh reading of it would give true and exit code
// 1. Code 0 needs both answers to be false, which means that the first one was kept.
TEST(RenderingEnabledDeathTest, TheSwitchIsReadOnceOnFirstUse)
{
    // In a child process, so that this process's first use is not spent.
    EXPECT_EXIT(
        {
            Gpu::SetCommandLine({"varnoth", "-nullrhi"});
            const bool first = IsRenderingEnabled();
            Gpu::SetCommandLine({"varnoth"});
            const bool second = IsRenderingEnabled();
            std::exit(!first && !second ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PipelineStates, SubtractiveBlendTakesTheSourceFromTheDestination)
{
    // The result is destination minus source, each taken whole: a source of 60 over a destination
    // of 66 leaves 6. The alpha factors would put the source's alpha through, but the write mask
    // keeps it from the target.
    const Gpu::FBlendState& state = SubtractiveBlendState();
    EXPECT_TRUE(state.Enabled);
    EXPECT_EQ(state.ColourOperation, Gpu::EBlendOperation::ReverseSubtract);
    EXPECT_EQ(state.ColourSource, Gpu::EBlendFactor::One);
    EXPECT_EQ(state.ColourDestination, Gpu::EBlendFactor::One);
    EXPECT_EQ(state.AlphaOperation, Gpu::EBlendOperation::Add);
    EXPECT_EQ(state.AlphaSource, Gpu::EBlendFactor::One);
    EXPECT_EQ(state.AlphaDestination, Gpu::EBlendFactor::Zero);
    EXPECT_EQ(state.WriteMask, Gpu::ColourWriteRgb);
}

} // namespace
} // namespace Varnoth
