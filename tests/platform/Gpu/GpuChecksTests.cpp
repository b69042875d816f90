// The sizes that reach the device are checked on the CPU: a bad one is an error value and no call into
// the backend.

#include "platform/Gpu/GpuDevice.h"
#include "platform/Gpu/RecordingDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnoth::Gpu
{
namespace
{

// Array size, levels and samples keep the defaults of FGpuTextureDesc, so a case that needs
// another value sets that field itself. The name is the same for every texture, and the resolve
// test finds it again in the recorded call.
FGpuTextureDesc Desc(FIntPoint extent, EPixelFormat format, std::uint32_t flags = TextureShaderResource)
{
    FGpuTextureDesc desc;
    desc.Name = "Probe";
    desc.Extent = extent;
    desc.Format = format;
    desc.Flags = flags;
    return desc;
}

TEST(GpuChecks, TextureDescriptions)
{
    struct FCase
    {
        const char* Name;
        FGpuTextureDesc Desc;
        bool Valid;
    };
    // Three levels are the full chain of a 4 x 4 texture (4, 2, 1), so the refusal is not about a
    // chain that is too long.
    FGpuTextureDesc mips = Desc({4, 4}, EPixelFormat::R8Uint);
    mips.Mips = 3;
    FGpuTextureDesc samples = Desc({4, 4}, EPixelFormat::R8G8B8A8);
    samples.Samples = 3;
    FGpuTextureDesc layeredSamples = Desc({4, 4}, EPixelFormat::R8G8B8A8);
    layeredSamples.Samples = 4;
    layeredSamples.ArraySize = 2;
    FGpuTextureDesc layers = Desc({4, 4}, EPixelFormat::R8G8B8A8);
    layers.ArraySize = 0;
    const FCase cases[] = {
        {"a plain texture", Desc({1024, 1024}, EPixelFormat::R16Uint), true},
        {"the largest", Desc({16384, 2048}, EPixelFormat::R8Uint), true},
        {"no format", Desc({4, 4}, EPixelFormat::Unknown), false},
        {"no width", Desc({0, 4}, EPixelFormat::R8Uint), false},
        {"negative height", Desc({4, -4}, EPixelFormat::R8Uint), false},
        {"wider than the device allows", Desc({16385, 4}, EPixelFormat::R8Uint), false},
        {"levels", mips, false},
        {"three samples", samples, false},
        {"layered and multisampled", layeredSamples, false},
        {"no layers", layers, false},
    };
    // The check returns an optional error, so "no value" means valid. The second argument is the
    // largest width or height allowed, passed in by hand so that no device is needed: 16384 x 2048
    // passes and 16385 x 4 does not.
    for (const FCase& c : cases)
        EXPECT_EQ(!CheckTextureDesc(c.Desc, 16384).has_value(), c.Valid) << c.Name;
}

TEST(GpuChecks, TextureUpdates)
{
    // A texel takes 2 bytes, so a full row is 1024 * 2 = 2048 bytes. The pitches and sizes in the
    // table follow from this.
    const FGpuTextureDesc vram = Desc({1024, 1024}, EPixelFormat::R16Uint);
    struct FCase
    {
        const char* Name;
        // Left, top, width and height in the texture: {1021, 0, 4, 1} would end at column 1025 of
        // 1024.
        FUpdateTextureRegion2D Region;
        // Bytes from the start of one source row to the start of the next. It must cover the
        // region's width and be a whole number of texels: for 16 texels (32 bytes), 30 is too
        // short and 33 is long enough but odd.
        std::uint64_t Pitch;
        // Bytes the source holds. The last row needs just its texels, not a full pitch, so the
        // least is pitch * (height - 1) + width * 2: 64 * 2 + 8 = 136 for the second case and 100
        // + 8 = 108 for the last.
        std::uint64_t Bytes;
        bool Valid;
    };
    // The overflow case starts at 0xFFFFFFF0 and is 32 wide: added in 32 bits the end wraps to 16,
    // which looks well inside 1024, so the end has to be worked out in a wider type or by
    // subtraction. The two pitch cases bring enough bytes (64 of 62, 66 of 65), which leaves the
    // pitch as the one fault.
    const FCase cases[] = {
        {"the whole texture", {0, 0, 1024, 1024}, 2048, 2048 * 1024, true},
        {"a region with a wider pitch", {10, 20, 4, 3}, 64, 64 * 2 + 8, true},
        {"an empty region", {0, 0, 0, 4}, 2048, 2048 * 4, false},
        {"past the right edge", {1021, 0, 4, 1}, 8, 8, false},
        {"past the bottom", {0, 1023, 1, 2}, 2048, 4096, false},
        {"a region whose end overflows 32 bits", {0xFFFFFFF0u, 0, 32, 1}, 64, 64, false},
        {"rows shorter than the region", {0, 0, 16, 2}, 30, 64, false},
        {"a pitch that splits a texel", {0, 0, 16, 2}, 33, 66, false},
        {"a source one byte short", {0, 0, 1024, 1024}, 2048, 2048 * 1024 - 1, false},
        {"a source long enough without the last row's pitch", {0, 0, 4, 2}, 100, 108, true},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(!CheckTextureUpdate(vram, c.Region, c.Pitch, c.Bytes).has_value(), c.Valid) << c.Name;
}

TEST(GpuChecks, RefusedSizesNeverReachTheBackend)
{
    FRecordingDevice device;
    TResult<FGpuTextureRef> texture = device.CreateTexture(Desc({1024, 1024}, EPixelFormat::R16Uint));
    ASSERT_TRUE(texture) << texture.ErrorText();
    // The update asks for 2048 * 1024 bytes and gets 100. The message must name the count it was
    // given, so that a caller can see which side is wrong.
    const std::vector<std::uint8_t> source(100);
    const FOptionalError error = device.UpdateTexture2D(**texture, {0, 0, 1024, 1024}, 2048, source);
    ASSERT_TRUE(error);
    EXPECT_NE(error->What().find("update source holds 100 bytes"), std::string::npos) << error->What();
    EXPECT_FALSE(device.CreateTexture(Desc({70000, 1}, EPixelFormat::R8Uint)));
    // 4 x 4 texels of one byte at a pitch of 4 need 16 bytes, so this is one short. Initial
    // contents are held to the same kind of size check as a later update.
    const std::vector<std::uint8_t> shortData(15);
    const FTextureData contents{shortData, 4};
    EXPECT_FALSE(device.CreateTexture(Desc({4, 4}, EPixelFormat::R8Uint), &contents));
    // 30 bytes is no whole number of 16-byte elements.
    EXPECT_FALSE(device.CreateBuffer({"Probe", 30, 16}, {}));
    // The loop names any call that slipped through. A second "create texture" would pass it, which
    // is why the count is checked as well.
    for (const FRecordedCall& call : device.Calls())
        EXPECT_EQ(call.Kind, "create texture") << "only the valid texture reached the device: " << call.Name;
    EXPECT_EQ(device.Calls().size(), 1u);
}

TEST(GpuChecks, DrawsNeedTargetsViewportsAndRangesInside)
{
    FRecordingDevice device;
    TResult<FGpuShaderRef> vertex = device.CompileShader(EShaderStage::Vertex, "ProbeVS", "");
    TResult<FGpuShaderRef> pixel = device.CompileShader(EShaderStage::Pixel, "ProbePS", "");
    TResult<FGpuTextureRef> target = device.CreateTexture(
        Desc({64, 32}, EPixelFormat::R8G8B8A8, TextureRenderTargetable | TextureShaderResource));
    // The same size and format as the target, without TextureRenderTargetable, so the flag alone
    // decides when this one is refused.
    TResult<FGpuTextureRef> plain = device.CreateTexture(Desc({64, 32}, EPixelFormat::R8G8B8A8));
    // Room for six vertices of 64 bytes; the range cases below count against that six.
    TResult<FGpuBufferRef> vertices = device.CreateBuffer({"Vertices", 64 * 6, 64}, {});
    // The draws below dereference these results, so the test has to stop here if one is missing.
    ASSERT_TRUE(vertex && pixel && target && plain && vertices);

    // Builds a fresh valid draw each time and applies one change to it, so no case inherits the
    // change of another. The result is the optional error of CheckDraw: true means refused.
    const auto draw = [&](auto change)
    {
        FDrawCall call;
        call.VertexShader = vertex->get();
        call.PixelShader = pixel->get();
        call.ColourTargets[0] = target->get();
        // A least corner and an end corner that is not included, so this covers the 64 x 32 target
        // exactly.
        call.Viewport = {{0, 0}, {64, 32}};
        call.VertexCount = 3;
        change(call);
        return CheckDraw(call);
    };
    // The unchanged draw has to pass, or the refusals below would say nothing about the change
    // each one makes.
    EXPECT_FALSE(draw([](FDrawCall&) {}));
    EXPECT_TRUE(draw([](FDrawCall& c) { c.ColourTargets[0] = nullptr; })) << "no target";
    EXPECT_TRUE(draw([&](FDrawCall& c) { c.ColourTargets[0] = plain->get(); })) << "not a render target";
    EXPECT_TRUE(draw([](FDrawCall& c) { c.Viewport = {{0, 0}, {65, 32}}; })) << "viewport past the target";
    EXPECT_TRUE(draw([](FDrawCall& c) { c.Viewport = {{-1, 0}, {8, 8}}; })) << "negative viewport";
    // From 8 to 8 is no width, though the height is 1: one empty side is enough.
    EXPECT_TRUE(draw([](FDrawCall& c) { c.Viewport = {{8, 8}, {8, 9}}; })) << "empty viewport";
    EXPECT_TRUE(draw([](FDrawCall& c) { c.VertexCount = 0; })) << "no vertices";
    // Both shaders are still set, so what is refused here is the stage of each one and not a null
    // pointer.
    EXPECT_TRUE(draw([](FDrawCall& c) { std::swap(c.VertexShader, c.PixelShader); })) << "stages swapped";
    // Turns the sense around: true means that the draw is accepted with this scissor.
    const auto scissor = [&](FIntRect rect)
    {
        return !draw(
            [&](FDrawCall& c)
            {
                c.ScissorEnabled = true;
                c.Scissor = rect;
            });
    };
    // Unlike a viewport, a scissor may be empty. Top and bottom are both 8 here; a bottom of 7
    // lies above the top and is refused.
    EXPECT_TRUE(scissor({{0, 8}, {64, 8}})) << "an empty scissor draws nothing";
    EXPECT_FALSE(scissor({{0, 8}, {64, 7}})) << "an inverted scissor";
    EXPECT_FALSE(scissor({{0, 0}, {64, 33}})) << "a scissor past the target";
    struct FRange
    {
        const char* Name;
        std::uint32_t First;
        std::uint32_t Count;
        bool Valid;
        // Added to First before the range is compared with the buffer: 3 + 0 + 3 = 6 just fits, 3
        // + 1 + 3 = 7 does not. Cases that leave it out count from zero.
        std::uint32_t Base = 0;
    };
    // The end of a range may equal the six vertices but not pass them: 3 + 3 = 6 is fine, 4 + 3 =
    // 7 is not. In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would pass for a range inside the
    // buffer.
    const FRange ranges[] = {
        {"the last vertices of the buffer", 3, 3, true},
        {"one vertex past the buffer", 4, 3, false},
        {"a range whose end overflows 32 bits", 0xFFFFFFFFu, 2, false},
        {"the last vertices, counted from the shader's base", 0, 3, true, 3},
        {"a base that moves the range past the buffer", 1, 3, false, 3},
    };
    for (const FRange& range : ranges)
        EXPECT_EQ(!draw(
                      [&](FDrawCall& c)
                      {
                          c.RangeSource = vertices->get();
                          c.RangeStride = 64;
                          c.FirstVertex = range.First;
                          c.VertexCount = range.Count;
                          c.RangeBase = range.Base;
                      }),
                  range.Valid)
            << range.Name;
}

TEST(GpuChecks, AResolveTakesAMultisampledColourTargetIntoASingleSampledOneOfItsShape)
{
    FRecordingDevice device;
    const auto make = [&device](FIntPoint extent, EPixelFormat format, std::uint32_t samples,
                                std::uint32_t flags = TextureRenderTargetable | TextureShaderResource)
    {
        FGpuTextureDesc desc = Desc(extent, format, flags);
        desc.Samples = samples;
        TResult<FGpuTextureRef> made = device.CreateTexture(desc);
        // EXPECT and not ASSERT, since an ASSERT returns without a value and this lambda has to
        // return one.
        EXPECT_TRUE(made) << made.ErrorText();
        return made ? *made : FGpuTextureRef();
    };
    const FGpuTextureRef source = make({8, 4}, EPixelFormat::R8G8B8A8, 4);
    const FGpuTextureRef target = make({8, 4}, EPixelFormat::R8G8B8A8, 1);
    ASSERT_TRUE(source && target);
    struct FCase
    {
        const char* Name;
        FGpuTextureRef From;
        FGpuTextureRef To;
    };
    // Each pair departs from a valid resolve in one respect. Both depth textures match in size and
    // format and go from 4 samples to 1, so it is depth itself that is refused.
    const FCase refused[] = {
        {"a single-sampled source", make({8, 4}, EPixelFormat::R8G8B8A8, 1), target},
        {"a multisampled target", source, make({8, 4}, EPixelFormat::R8G8B8A8, 4)},
        {"another size", source, make({8, 5}, EPixelFormat::R8G8B8A8, 1)},
        {"another format", source, make({8, 4}, EPixelFormat::FloatRgba, 1)},
        {"depth", make({8, 4}, EPixelFormat::DepthStencil, 4), make({8, 4}, EPixelFormat::DepthStencil, 1)},
        {"a target that is no render target", source,
         make({8, 4}, EPixelFormat::R8G8B8A8, 1, TextureShaderResource)},
    };
    // Taken after the table is built, because every texture made for it adds a call of its own.
    const std::size_t before = device.Calls().size();
    for (const FCase& c : refused)
        EXPECT_TRUE(device.ResolveTexture(*c.From, *c.To)) << c.Name;
    const std::vector<FRecordedCall> calls = device.Calls();
    ASSERT_EQ(calls.size(), before) << "nothing refused reached the device";
    // The first call on this device is the creation of the source, the 8 x 4 texture with four
    // samples.
    EXPECT_EQ(calls[0].Detail, "8 x 4 R8G8B8A8 4 samples") << "the sample count is noted";

    const FOptionalError resolved = device.ResolveTexture(*source, *target);
    ASSERT_FALSE(resolved) << resolved->What();
    EXPECT_EQ(device.Calls().back().Kind, "resolve texture");
    EXPECT_EQ(device.Calls().back().Name, "Probe");
}

TEST(RecordingDevice, KeepsTexturesInMemory)
{
    FRecordingDevice device;
    // Four rows of 8 bytes, and each byte holds its own offset, so the values read back tell where
    // they came from.
    std::vector<std::uint8_t> rows(8 * 4, 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(i);
    const FTextureData contents{rows, 8};
    TResult<FGpuTextureRef> texture = device.CreateTexture(Desc({4, 4}, EPixelFormat::R16Uint), &contents);
    ASSERT_TRUE(texture);
    // Columns 1 and 2 of rows 1 and 2. Row 1 starts at byte 8 and column 1 is 2 bytes in, giving
    // 10 to 13; row 2 starts at 16 and gives 18 to 21. The rows come back packed, without the
    // pitch of the texture.
    TResult<std::vector<std::uint8_t>> read = device.ReadTexture(**texture, {{1, 1}, {3, 3}});
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<std::uint8_t>{10, 11, 12, 13, 18, 19, 20, 21}));
    // One texel wide and two high at a pitch of 4: the second texel starts at byte 4, and the two
    // zeros between are padding that must not reach the texture. 4 + 2 = 6 bytes are enough.
    const std::vector<std::uint8_t> patch{0xAA, 0xBB, 0, 0, 0xCC, 0xDD};
    ASSERT_FALSE(device.UpdateTexture2D(**texture, {3, 2, 1, 2}, 4, patch));
    read = device.ReadTexture(**texture, {{3, 2}, {4, 4}});
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_FALSE(device.ReadTexture(**texture, {{3, 3}, {5, 4}})) << "a rectangle past the texture";
    // This is the last reference, so the texture goes at once and its destruction is the latest
    // call on record.
    texture->reset();
    EXPECT_EQ(device.LiveTextures(), 0u);
    EXPECT_EQ(device.Calls().back().Kind, "destroy texture");
}

} // namespace
} // namespace Varnoth::Gpu
