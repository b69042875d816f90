// The OpenGL device on a headless Mesa context: immutable single-level textures with nearest filtering,
// exact uploads and read-backs at the given pitches, the full-screen pass with rows counted from the top,
// clears, copies and the resolve of multisampled targets, sizes refused before OpenGL sees them, shader
// failures that name their variant, and a context that lives on the render thread.

#include "platform/Gpu/GlDevice.h"
#include "platform/Gpu/RenderGraph.h"
#include "tests/platform/Gpu/ProbeShaders.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace Varnoth::Gpu
{
namespace
{

namespace Support = Varnoth::Test;

// Given to the queue at its start by the tests that draw. The tests that only create, clear, copy
// or read textures start without shaders.
const FShaderDeclaration* const ProbeShaders[] = {&Probe::AddShader()};

// Leaves the sample count at its default. Tests that need a multisampled texture set Samples on
// the result before creating it.
FGpuTextureDesc Desc(std::string name, FIntPoint extent, EPixelFormat format, std::uint32_t flags)
{
    FGpuTextureDesc desc;
    desc.Name = std::move(name);
    desc.Extent = extent;
    desc.Format = format;
    desc.Flags = flags;
    return desc;
}

TEST(GlDevice, IntegerTexturesAreImmutableSingleLevelAndNearest)
{
    Support::FTestQueue test = Support::StartGlQueue(false);
    VARNOTH_SKIP_WITHOUT_GPU(test);
    // An ASSERT inside a command returns from that command only, not from the test around it, so
    // later steps that depend on it belong in the same command.
    test.Queue->Enqueue("Probe",
                        [](FRhiCommandList& list)
                        {
                            for (const EPixelFormat format : {EPixelFormat::R16Uint, EPixelFormat::R8Uint})
                            {
                                TResult<FGpuTextureRef> texture = list.Device().CreateTexture(
                                    Desc("Probe", {1024, 1024}, format, TextureShaderResource));
                                ASSERT_TRUE(texture) << texture.ErrorText();
                                const GLuint name = (*texture)->GetHandle();
                                GLint immutable = 0, levels = 0, minFilter = 0, magFilter = 0;
                                // These queries take the texture by name, so the test binds
                                // nothing and leaves the device's bindings as they were.
                                glGetTextureParameteriv(name, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
                                glGetTextureParameteriv(name, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
                                glGetTextureParameteriv(name, GL_TEXTURE_MIN_FILTER, &minFilter);
                                glGetTextureParameteriv(name, GL_TEXTURE_MAG_FILTER, &magFilter);
                                EXPECT_EQ(immutable, GL_TRUE) << PixelFormatName(format);
                                EXPECT_EQ(levels, 1);
                                // OpenGL starts a texture with linear filters, and under those an
                                // integer texture is incomplete and cannot be read properly in a
                                // shader. Nearest therefore has to be set for these formats.
                                EXPECT_EQ(minFilter, GL_NEAREST);
                                EXPECT_EQ(magFilter, GL_NEAREST);
                            }
                        });
}

TEST(GlDevice, UploadsAndReadBacksAreExactAtTheirPitches)
{
    Support::FTestQueue test = Support::StartGlQueue(false);
    VARNOTH_SKIP_WITHOUT_GPU(test);
    test.Queue->Enqueue(
        "Probe",
        [](FRhiCommandList& list)
        {
            struct FCase
            {
                EPixelFormat Format;
                // Bytes from one row to the next. For a full row of 1,024 texels that is 2,048
                // with two bytes a texel and 1,024 with one.
                std::uint64_t Pitch;
            };
            for (const FCase c : {FCase{EPixelFormat::R16Uint, 2048}, FCase{EPixelFormat::R8Uint, 1024}})
            {
                TResult<FGpuTextureRef> texture =
                    list.Device().CreateTexture(Desc("Probe", {1024, 1024}, c.Format, TextureShaderResource));
                ASSERT_TRUE(texture);
                const std::vector<std::uint8_t> whole = Support::RandomBytes(c.Pitch * 1024, 7);
                // The device's calls that return no value return an optional error instead, so
                // false means success here and in the tests below.
                ASSERT_FALSE(list.Device().UpdateTexture2D(**texture, {0, 0, 1024, 1024}, c.Pitch, whole));
                TResult<std::vector<std::uint8_t>> read =
                    list.Device().ReadTexture(**texture, {{0, 0}, {1024, 1024}});
                ASSERT_TRUE(read) << read.ErrorText();
                EXPECT_TRUE(*read == whole) << PixelFormatName(c.Format);

                // A region from rows of a wider source.
                const std::uint32_t bytes = BytesPerTexel(c.Format);
                // Five rows, 100 bytes apart, of which the upload uses only the first 48 bytes in
                // the two-byte format and 24 in the one-byte format. A device that ignored the
                // pitch would take the later rows from the wrong place.
                const std::vector<std::uint8_t> rows = Support::RandomBytes(100 * 5, 9);
                // Upload regions are given as origin and size, while read-backs take two corners.
                // Both name the same texels here, since 1000 + 24 and 1019 + 5 are both 1024, the
                // texture's far corner.
                ASSERT_FALSE(list.Device().UpdateTexture2D(**texture, {1000, 1019, 24, 5}, 100, rows));
                read = list.Device().ReadTexture(**texture, {{1000, 1019}, {1024, 1024}});
                ASSERT_TRUE(read);
                // The read-back has no gaps between its rows, unlike the source. In the two-byte
                // format row 2 starts at byte 96 of what was read and at byte 200 of what was
                // uploaded.
                for (std::size_t r = 0; r < 5; ++r)
                    EXPECT_EQ(std::memcmp(read->data() + r * 24 * bytes, rows.data() + r * 100, 24 * bytes),
                              0)
                        << "row " << r;
            }
        });
}

TEST(GlDevice, RefusedSizesLeaveOpenGlWithoutAnError)
{
    Support::FTestQueue test = Support::StartGlQueue(false);
    VARNOTH_SKIP_WITHOUT_GPU(test);
    test.Queue->Enqueue("Probe",
                        [](FRhiCommandList& list)
                        {
                            TResult<FGpuTextureRef> texture = list.Device().CreateTexture(
                                Desc("Probe", {64, 64}, EPixelFormat::R16Uint, TextureShaderResource));
                            ASSERT_TRUE(texture);
                            const std::vector<std::uint8_t> small(64);
                            // Too little data: 64 rows of 128 bytes need 8,192 bytes, and 64 are
                            // given.
                            EXPECT_TRUE(list.Device().UpdateTexture2D(**texture, {0, 0, 64, 64}, 128, small));
                            // The data would be enough for this row, but 60 + 8 = 68 goes past the
                            // width of 64.
                            EXPECT_TRUE(list.Device().UpdateTexture2D(**texture, {60, 0, 8, 1}, 16, small));
                            // One texel too wide. Reads are held to the texture's extent just as
                            // uploads are.
                            EXPECT_TRUE(list.Device().ReadTexture(**texture, {{0, 0}, {65, 1}}).HasError());
                            EXPECT_TRUE(
                                list.Device()
                                    .CreateTexture(Desc("Huge", {list.Device().MaxTextureSize() + 1, 1},
                                                        EPixelFormat::R8Uint, TextureShaderResource))
                                    .HasError());
                            // OpenGL keeps an error until it is asked for, so this one look covers
                            // the refused calls above. A size that had reached OpenGL and failed
                            // there would show up here.
                            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
                        });
}

TEST(GlDevice, AFullscreenPassWritesItsViewportWithRowsFromTheTop)
{
    Support::FTestQueue test = Support::StartGlQueue(false, ProbeShaders, Probe::Sources());
    VARNOTH_SKIP_WITHOUT_GPU(test);
    test.Queue->Enqueue(
        "Probe",
        [](FRhiCommandList& list)
        {
            std::vector<std::uint8_t> source(64 * 32 * 2);
            for (std::size_t y = 0; y < 32; ++y)
                for (std::size_t x = 0; x < 64; ++x)
                {
                    // Differs from texel to texel along a row and down a column, so a shifted or
                    // flipped result cannot match. The largest value, 31 × 100 + 63 = 3163, fits
                    // in 16 bits.
                    const auto value = static_cast<std::uint16_t>(y * 100 + x);
                    std::memcpy(&source[(y * 64 + x) * 2], &value, 2);
                }
            const FTextureData contents{source, 128};
            TResult<FGpuTextureRef> input = list.Device().CreateTexture(
                Desc("Input", {64, 32}, EPixelFormat::R16Uint, TextureShaderResource), &contents);
            ASSERT_TRUE(input);
            FRenderGraphBuilder graph(list);
            FRdgTexture* output = graph.CreateTexture(Desc("Output", {64, 32}, EPixelFormat::R16Uint,
                                                           TextureRenderTargetable | TextureShaderResource));
            // Gives the texels outside the viewport a known value. The draw that follows loads the
            // target instead of clearing it, so the 5 must survive there.
            AddClearRenderTargetPass(graph, output, {{5, 0, 0, 0}});
            auto* parameters = graph.AllocParameters<Probe::FProbeParameters>();
            parameters->Source = graph.RegisterExternalTexture(*input);
            parameters->Offset = 1000;
            parameters->Tint = {0, 0, 20.0f};
            parameters->Inner.Gain = 3.0f;
            parameters->RenderTargets[0] = {output, ELoadAction::Load};
            // The viewport is given by two corners, the second one exclusive: columns 8 to 23 and
            // rows 4 to 19. It is not centred in the 32 rows, so counting from the bottom would
            // put it at rows 12 to 27 and fail.
            AddFullscreenPass(graph, "Add", Probe::AddShader(), 0, parameters, {{8, 4}, {24, 20}});
            FPooledRenderTargetRef result;
            // Has to be asked for before Execute, which fills in the result. The output belongs to
            // the graph, and this is how the test gets hold of its texture for the read-back.
            graph.QueueTextureExtraction(output, &result);
            const FOptionalError error = graph.Execute();
            ASSERT_FALSE(error) << error->What();
            TResult<std::vector<std::uint8_t>> read =
                list.Device().ReadTexture(*result->GetTexture(), {{0, 0}, {64, 32}});
            ASSERT_TRUE(read);
            for (std::size_t y = 0; y < 32; ++y)
                for (std::size_t x = 0; x < 64; ++x)
                {
                    std::uint16_t value = 0;
                    std::memcpy(&value, read->data() + (y * 64 + x) * 2, 2);
                    const bool inside = x >= 8 && x < 24 && y >= 4 && y < 20;
                    // The 1023 is the sum of the three parameters set above, 1000 + 20 + 3, so a
                    // value that reached the shader wrongly would change it. Texel 8, 4 holds 408
                    // in the source and is expected as 1431.
                    const auto expected = static_cast<std::uint16_t>(inside ? y * 100 + x + 1023 : 5);
                    ASSERT_EQ(value, expected) << "texel " << x << ", " << y;
                }
        });
}

TEST(GlDevice, AFramebufferClearAfterADrawSeesOnlyItsOwnTarget)
{
    // A draw leaves its small single-sampled target attached to the draw framebuffer; a later clear of a
    // multisampled depth or colour target must not be joined with it (mixed sample counts make the
    // framebuffer incomplete and the clear fail).
    Support::FTestQueue test = Support::StartGlQueue(false, ProbeShaders, Probe::Sources());
    VARNOTH_SKIP_WITHOUT_GPU(test);
    test.Queue->Enqueue(
        "Probe",
        [](FRhiCommandList& list)
        {
            const std::vector<std::uint8_t> source(8 * 8 * 2, 0);
            const FTextureData contents{source, 16};
            TResult<FGpuTextureRef> input = list.Device().CreateTexture(
                Desc("Input", {8, 8}, EPixelFormat::R16Uint, TextureShaderResource), &contents);
            ASSERT_TRUE(input);
            FRenderGraphBuilder graph(list);
            FRdgTexture* output = graph.CreateTexture(Desc("Output", {8, 8}, EPixelFormat::R16Uint,
                                                           TextureRenderTargetable | TextureShaderResource));
            auto* parameters = graph.AllocParameters<Probe::FProbeParameters>();
            parameters->Source = graph.RegisterExternalTexture(*input);
            parameters->RenderTargets[0] = {output, ELoadAction::Clear};
            AddFullscreenPass(graph, "Add", Probe::AddShader(), 0, parameters, {{0, 0}, {8, 8}});
            // The draw must have run before the clears below, since it is the draw that leaves the
            // target attached. The graph is therefore executed here and the clears go straight to
            // the device.
            const FOptionalError drawn = graph.Execute();
            ASSERT_FALSE(drawn) << drawn->What();

            FGpuTextureDesc depth =
                Desc("Depth", {32, 32}, EPixelFormat::DepthStencil, TextureRenderTargetable);
            // Four samples against the single one of the draw's output, which is the mix that a
            // shared framebuffer could not hold.
            depth.Samples = 4;
            FGpuTextureDesc colour = Desc("Colour", {32, 32}, EPixelFormat::R8G8B8A8,
                                          TextureRenderTargetable | TextureShaderResource);
            colour.Samples = 4;
            // Depth comes first, straight after the draw, when a colour target left attached would
            // be joined with it. The colour clear then follows a depth clear, so neither kind may
            // leave its target behind for the other.
            for (const FGpuTextureDesc& desc : {depth, colour})
            {
                TResult<FGpuTextureRef> target = list.Device().CreateTexture(desc);
                ASSERT_TRUE(target) << target.ErrorText();
                const FOptionalError cleared = list.Device().ClearTexture(**target, {{0, 0, 0, 1}, 0.0f, 0});
                EXPECT_FALSE(cleared) << desc.Name << ": " << cleared->What();
            }
        });
}

TEST(GlDevice, AResolveAveragesTheSamplesOfEachTexel)
{
    Support::FTestQueue test = Support::StartGlQueue(false);
    VARNOTH_SKIP_WITHOUT_GPU(test);
    test.Queue->Enqueue(
        "Probe",
        [](FRhiCommandList& list)
        {
            const std::uint32_t flags = TextureRenderTargetable | TextureShaderResource;
            FGpuTextureDesc many = Desc("Many", {16, 8}, EPixelFormat::R8G8B8A8, flags);
            many.Samples = 4;
            TResult<FGpuTextureRef> source = list.Device().CreateTexture(many);
            TResult<FGpuTextureRef> target =
                list.Device().CreateTexture(Desc("One", {16, 8}, EPixelFormat::R8G8B8A8, flags));
            ASSERT_TRUE(source && target);
            // White matches neither of the expected texels, so a resolve that wrote nothing could
            // not pass.
            ASSERT_FALSE(list.Device().ClearTexture(**target, {{1, 1, 1, 1}}));
            ASSERT_FALSE(list.Device().ClearTexture(**source, {{0.2f, 0.4f, 0.6f, 1.0f}}));
            // Overwrites columns 4 to 7 and rows 2 to 5 only. The clear before it covered the
            // whole texture.
            ASSERT_FALSE(list.Device().ClearTexture(**source, {{1.0f, 0.0f, 0.0f, 0.0f}}, {{4, 2}, {8, 6}}));
            const FOptionalError resolved = list.Device().ResolveTexture(**source, **target);
            ASSERT_FALSE(resolved) << resolved->What();
            // Two neighbouring texels of row 2, on either side of the rectangle's left edge:
            // column 3 keeps the first clear and column 4 has the second.
            TResult<std::vector<std::uint8_t>> read = list.Device().ReadTexture(**target, {{3, 2}, {5, 3}});
            ASSERT_TRUE(read);
            // The first clear's 0.2, 0.4 and 0.6 become 51, 102 and 153 when multiplied by 255.
            // All samples of a texel are equal, so their average is exact.
            EXPECT_EQ(*read, (std::vector<std::uint8_t>{51, 102, 153, 255, 255, 0, 0, 0}))
                << "every sample of a texel cleared alike, outside and inside the rectangle";
            // A resolve goes from many samples to one. The reverse has to come back as an error
            // from the device's own check, which is why OpenGL's error is looked at afterwards.
            EXPECT_TRUE(list.Device().ResolveTexture(**target, **source)) << "the other way round";
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        });
}

TEST(GlDevice, ClearsAndCopies)
{
    Support::FTestQueue test = Support::StartGlQueue(false);
    VARNOTH_SKIP_WITHOUT_GPU(test);
    test.Queue->Enqueue(
        "Probe",
        [](FRhiCommandList& list)
        {
            const std::uint32_t flags = TextureRenderTargetable | TextureShaderResource;
            TResult<FGpuTextureRef> a =
                list.Device().CreateTexture(Desc("A", {32, 16}, EPixelFormat::R8Uint, flags));
            TResult<FGpuTextureRef> b =
                list.Device().CreateTexture(Desc("B", {32, 16}, EPixelFormat::R8Uint, flags));
            ASSERT_TRUE(a && b);
            ASSERT_FALSE(list.Device().ClearTexture(**a, {{9, 0, 0, 0}}));
            // A different value from the source's 9, so that copied texels stand out from
            // untouched ones.
            ASSERT_FALSE(list.Device().ClearTexture(**b, {{1, 0, 0, 0}}));
            // Source origin, destination origin and size: the 4 by 2 block at the source's corner
            // goes to column 16, row 8.
            ASSERT_FALSE(list.Device().CopyTexture(**a, **b, {{0, 0}, {16, 8}, {4, 2}}));
            // Takes a wider area than the copy, columns 14 to 21 and rows 7 to 10, to see that
            // nothing around the block was written. The block then lies at columns 2 to 5 of the
            // middle two rows.
            TResult<std::vector<std::uint8_t>> read = list.Device().ReadTexture(**b, {{14, 7}, {22, 11}});
            ASSERT_TRUE(read);
            const std::vector<std::uint8_t> expected{1, 1, 1, 1, 1, 1, 1, 1, //
                                                     1, 1, 9, 9, 9, 9, 1, 1, //
                                                     1, 1, 9, 9, 9, 9, 1, 1, //
                                                     1, 1, 1, 1, 1, 1, 1, 1};
            EXPECT_EQ(*read, expected);
            // 30 + 4 = 34 goes past the width of 32. The copy has to be refused as a whole.
            EXPECT_TRUE(list.Device().CopyTexture(**a, **b, {{0, 0}, {30, 0}, {4, 2}}))
                << "a copy past the destination";
        });
}

TEST(GlDevice, AShaderThatDoesNotCompileNamesItsVariantAndStopsTheStart)
{
    const FShaderDeclaration* const broken[] = {&Probe::BrokenShader()};
    Support::FTestQueue test = Support::StartGlQueue(false, broken, Probe::Sources());
    // A missing display and a shader that fails both leave their message in SkipReason. Only the
    // former may skip this test, because the latter is what it looks for.
    if (Support::IsMissingDisplay(test.SkipReason))
        GTEST_SKIP() << test.SkipReason;
    ASSERT_FALSE(test.Queue);
    // The text must start with this. The compiler's own message follows it and depends on the
    // driver, so the check after this one looks only for the undeclared name.
    EXPECT_EQ(test.SkipReason.rfind("shader FProbeBrokenPS (file /Probe/Broken.usf, entry point MainPS, "
                                    "permutation 1) does not compile: ",
                                    0),
              0u)
        << test.SkipReason;
    EXPECT_NE(test.SkipReason.find("undefinedThing"), std::string::npos) << "the compiler's log follows";
}

TEST(GlDevice, TheContextLivesOnTheRenderThread)
{
    Support::FTestQueue test = Support::StartGlQueue(true);
    VARNOTH_SKIP_WITHOUT_GPU(test);
    std::string renderer;
    std::thread::id where;
    // The command writes to the test's own variables through references, so they have to live
    // until the queue has run it.
    test.Queue->Enqueue("Probe",
                        [&](FRhiCommandList& list)
                        {
                            // OpenGL can only be asked on the thread where its context is current,
                            // so the name is read and copied here and compared later on the test's
                            // thread.
                            renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
                            where = std::this_thread::get_id();
                            EXPECT_STREQ(list.Device().BackendName(), "OpenGL");
                        });
    // Waits for the command to run. Without it the test's thread could read both variables before
    // or while the render thread writes them.
    test.Queue->Flush();
    // Also shows that the command ran at all: a thread id that was left unset would pass the
    // comparison below as well.
    EXPECT_FALSE(renderer.empty());
    EXPECT_NE(where, std::this_thread::get_id());
}

} // namespace
} // namespace Varnoth::Gpu
