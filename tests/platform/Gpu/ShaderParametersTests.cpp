// Parameter structs declared once: their members' layout for each stage, the GLSL declarations and the
// uniform block's bytes.

#include "platform/Gpu/ShaderParameters.h"
#include "tests/platform/Gpu/ProbeShaders.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Varnoth::Gpu
{
namespace
{

TEST(ShaderParameters, OneListGivesTheStructAndItsLayout)
{
    // The slots checked here depend on the stage as well as the struct, so the same metadata is
    // laid out again for the vertex stage at the end of the test.
    const FShaderBindingLayout layout =
        MakeShaderBindingLayout(Probe::FProbeParameters::GetMetadata(), EShaderStage::Pixel);
    struct FExpected
    {
        const char* Name;
        // Offset inside the GLSL uniform block, which std140 fixes. It can differ from the C++
        // offset in the next field, so the layout has to carry both.
        std::uint32_t Std140Offset;
        std::size_t StructOffset;
    };
    // std140 aligns a vec3 to 16 bytes, so Tint skips from 4 to 16. It fills only 12 bytes, which
    // lets the float Gain follow at 28. The ivec2 Corner needs 8-byte alignment, starts at 32 and
    // ends at 40, and the block size rounds up to a multiple of 16, giving 48.
    const FExpected values[] = {
        {"Offset", 0, offsetof(Probe::FProbeParameters, Offset)},
        {"Tint", 16, offsetof(Probe::FProbeParameters, Tint)},
        {"Gain", 28, offsetof(Probe::FProbeParameters, Inner) + offsetof(Probe::FInnerParameters, Gain)},
        {"Corner", 32, offsetof(Probe::FProbeParameters, Corner)},
    };
    // This has to be an ASSERT, because the loop below indexes layout.Values by the expected
    // count.
    ASSERT_EQ(layout.Values.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i)
    {
        EXPECT_EQ(layout.Values[i].Name, values[i].Name);
        EXPECT_EQ(layout.Values[i].Slot, values[i].Std140Offset) << values[i].Name;
        EXPECT_EQ(layout.Values[i].StructOffset, values[i].StructOffset) << values[i].Name;
    }
    EXPECT_EQ(layout.BlockSize, 48u);
    EXPECT_EQ(layout.BlockBinding, 1u);
    ASSERT_EQ(layout.Textures.size(), 2u);
    EXPECT_EQ(layout.Textures[0].Name, "Source");
    EXPECT_EQ(layout.Textures[0].Slot, PixelStageFirstUnit);
    EXPECT_EQ(layout.Textures[1].Name, "Extra") << "an included struct's members at the top level";
    EXPECT_EQ(layout.Textures[1].Slot, PixelStageFirstUnit + 1);
    ASSERT_EQ(layout.Samplers.size(), 1u);
    EXPECT_EQ(layout.RenderTargetsOffset,
              static_cast<std::int64_t>(offsetof(Probe::FProbeParameters, RenderTargets)));

    // OpenGL shares texture units and uniform block bindings between the stages of a pipeline. The
    // vertex stage therefore counts from 0 while the pixel stage starts at PixelStageFirstUnit and
    // block binding 1.
    const FShaderBindingLayout vertex =
        MakeShaderBindingLayout(Probe::FProbeParameters::GetMetadata(), EShaderStage::Vertex);
    EXPECT_EQ(vertex.Textures[0].Slot, 0u);
    EXPECT_EQ(vertex.BlockBinding, 0u);
}

TEST(ShaderParameters, TheGlslDeclarations)
{
    const std::string text = DeclareShaderParametersGlsl(
        MakeShaderBindingLayout(Probe::FProbeParameters::GetMetadata(), EShaderStage::Pixel));
    // Each line is searched for separately, so their order is not checked. The four leading spaces
    // belong to the expected text of the block's members.
    for (const char* line :
         {"layout(binding = 16) uniform usampler2D Source;", "layout(binding = 17) uniform sampler2D Extra;",
          "layout(std140, binding = 1) uniform FProbeParameters", "    uint Offset;", "    vec3 Tint;",
          "    float Gain;", "    ivec2 Corner;"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // A GLSL identifier cannot hold colons, and two underscores in a row are reserved, so the
    // whole "::" becomes a single underscore.
    EXPECT_EQ(ShaderBlockName({"FShader::FParameters", 0, {}}), "FShader_FParameters");
}

TEST(ShaderParameters, TheUniformBlockTakesEachValueAtItsOffset)
{
    Probe::FProbeParameters parameters;
    // Four different bytes, so that a swapped or shifted copy cannot give the same word.
    parameters.Offset = 0x01020304;
    parameters.Tint = {1.0f, 2.0f, 3.0f};
    parameters.Inner.Gain = 4.0f;
    parameters.Corner = {-5, 6};
    const std::vector<std::uint8_t> bytes = PackUniformBlock(
        MakeShaderBindingLayout(Probe::FProbeParameters::GetMetadata(), EShaderStage::Pixel), &parameters);
    ASSERT_EQ(bytes.size(), 48u);
    // Copies four bytes out instead of casting the pointer, which would break the aliasing rules.
    // The size asserted above keeps each read below in range.
    const auto word = [&](std::size_t at)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    const auto real = [&](std::size_t at)
    {
        float value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    EXPECT_EQ(word(0), 0x01020304u);
    EXPECT_EQ(word(4), 0u) << "padding stays zero";
    EXPECT_EQ(real(16), 1.0f);
    // The third component of Tint, at 16 + 2 * 4. Gain follows it directly, so a vec3 written as
    // four floats would spill into Gain's place.
    EXPECT_EQ(real(24), 3.0f);
    EXPECT_EQ(real(28), 4.0f);
    // The word is read unsigned, where -5 is 0xFFFFFFFB; the cast restores the sign.
    EXPECT_EQ(static_cast<std::int32_t>(word(32)), -5);
    EXPECT_EQ(word(36), 6u);
}

TEST(ShaderParameters, AssembledVariantsCarryStageEntryAndPermutation)
{
    const std::string text =
        AssembleShaderVariant(Probe::BrokenShader(), 1, "// prelude\n", "void MainPS() {}\n");
    // Searching backwards from position 0 can match only at the very start. GLSL allows nothing
    // but comments and white space before #version.
    EXPECT_EQ(text.rfind("#version 450 core\n", 0), 0u);
    for (const char* line : {"#define VARNOTH_PIXEL_SHADER 1\n", "#define VARNOTH_ENTRY_MainPS 1\n",
                             "#define PROBE_BROKEN 1\n", "// prelude\n", "#line 1 1\n", "    MainPS();\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    const std::string vertex =
        AssembleShaderVariant(FullscreenTriangleVS(), 0, "", "void FullscreenVS() {}\n");
    EXPECT_NE(vertex.find("out gl_PerVertex"), std::string::npos)
        << "separable vertex shaders declare their output";
}

} // namespace
} // namespace Varnoth::Gpu
