// The module's shaders: the list, every variant compiling when the device starts, each parameter block's
// offsets against the driver's reflection, the permutations' use of their members, and glslangValidator
// on every variant as assembled.

#include "Private/Rendering/ModuleShaders.h"
#include "platform/Gpu/ShaderMap.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Gpu::EShaderStage;
using Gpu::FShaderDeclaration;

// Rows and declarations are compared by index, so this test fixes the order of the list as well as
// its contents. A new or moved shader needs its row at the same place here, and the totals of
// files and variants further down have to follow.
TEST(ModuleShaders, TheListOfShaders)
{
    struct FRow
    {
        const char* Class;
        const char* File;
        const char* Entry;
        EShaderStage Stage;
        std::uint32_t Permutations;
    };
    const FRow rows[] = {
        {"FScreenDrawListVS", "ScreenDrawList", "MainVS", EShaderStage::Vertex, 1},
        {"FScreenDrawListPS", "ScreenDrawList", "MainPS", EShaderStage::Pixel, 2},
        {"FFieldSceneVS", "FieldScene", "MainVS", EShaderStage::Vertex, 1},
        {"FFieldScenePS", "FieldScene", "MainPS", EShaderStage::Pixel, 2},
        {"FFieldSceneResolvePS", "FieldScene", "ResolvePS", EShaderStage::Pixel, 1},
        {"FFieldPictureVS", "FieldPicture", "MainVS", EShaderStage::Vertex, 1},
        {"FFieldPicturePS", "FieldPicture", "MainPS", EShaderStage::Pixel, 1},
        {"FFieldScreenUnitsVS", "FieldScreenUnits", "MainVS", EShaderStage::Vertex, 1},
        {"FFieldScreenUnitsPS", "FieldScreenUnits", "MainPS", EShaderStage::Pixel, 1},
        {"FBattlingTrailsPS", "BattlingTrails", "MainPS", EShaderStage::Pixel, 1},
        {"FScreenBlurPS", "ScreenBlur", "MainPS", EShaderStage::Pixel, 1},
        {"FCrtSignalPS", "Crt", "SignalPS", EShaderStage::Pixel, 1},
        {"FCrtLinesPS", "Crt", "LinesPS", EShaderStage::Pixel, 1},
        {"FCrtGlowAcrossPS", "Crt", "GlowAcrossPS", EShaderStage::Pixel, 1},
        {"FCrtGlowDownPS", "Crt", "GlowDownPS", EShaderStage::Pixel, 1},
        {"FCrtScreenPS", "Crt", "ScreenPS", EShaderStage::Pixel, 1},
        {"FMovieGuidePS", "MovieUpscale", "GuidePS", EShaderStage::Pixel, 1},
        {"FMovieKeepColourPS", "MovieUpscale", "KeepColourPS", EShaderStage::Pixel, 1},
        {"FMovieDiagonalsPS", "MovieUpscale", "DiagonalsPS", EShaderStage::Pixel, 1},
        {"FMovieRestPS", "MovieUpscale", "RestPS", EShaderStage::Pixel, 1},
        {"FMovieEdgesPS", "MovieUpscale", "EdgesPS", EShaderStage::Pixel, 1},
        {"FMovieBlurPS", "MovieUpscale", "BlurPS", EShaderStage::Pixel, 1},
        {"FMovieWarpPS", "MovieUpscale", "WarpPS", EShaderStage::Pixel, 1},
        {"FMovieDisplayPS", "MovieUpscale", "DisplayPS", EShaderStage::Pixel, 1},
        {"FScreenMoviePS", "ScreenMovie", "MainPS", EShaderStage::Pixel, 1},
        {"FTextureDoublePS", "TextureUpscale", "DoublePS", EShaderStage::Pixel, 1},
        {"FTouchControlsPS", "TouchControls", "MainPS", EShaderStage::Pixel, 1},
    };
    const auto declarations = ModuleShaderDeclarations();
    // The loop indexes the declarations by row number, so a list of another length has to stop the
    // test here or it would be read past its end.
    ASSERT_EQ(declarations.size(), std::size(rows));
    std::set<std::string> files;
    std::uint32_t variants = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const FShaderDeclaration& d = *declarations[i];
        EXPECT_STREQ(d.ClassName, rows[i].Class);
        // The row holds only the bare name: "Crt" becomes "/Varnoth/Private/Crt.usf". Both sides
        // are strings, so the text is compared and not the pointers.
        EXPECT_EQ(std::string(d.File), std::string("/Varnoth/Private/") + rows[i].File + ".usf")
            << d.ClassName;
        EXPECT_STREQ(d.EntryPoint, rows[i].Entry) << d.ClassName;
        EXPECT_EQ(d.Stage, rows[i].Stage) << d.ClassName;
        EXPECT_EQ(d.PermutationCount, rows[i].Permutations) << d.ClassName;
        // The define is what tells two variants of one source apart, so it must be set for a
        // shader with two permutations and null for a shader with one.
        EXPECT_EQ(d.PermutationDefine != nullptr, rows[i].Permutations == 2) << d.ClassName;
        // The tests below dereference Parameters without looking, so a shader that has no values
        // or textures of its own still needs a parameter struct.
        ASSERT_NE(d.Parameters, nullptr);
        // The set folds shaders that share a source into one entry: the five Crt entry points add
        // one file.
        files.insert(d.File);
        variants += d.PermutationCount;
    }
    EXPECT_EQ(files.size(), 11u);
    // 25 shaders with one permutation and 2 with two give 25 + 4 = 29. The count of variants on
    // the device below uses the same number.
    EXPECT_EQ(variants, 29u);
    for (const std::string& file : files)
        EXPECT_TRUE(ModuleShaderSources().Find(file)) << file << " is built into the program";
    // The list of files has as many entries as there are distinct files in the declarations, so a
    // source added to it with no shader declared from it fails here.
    EXPECT_EQ(ModuleShaderFiles().size(), 11u);
}

// Needs no GPU: the binding layout is worked out from the parameter struct and the stage alone.
// The names are matched exactly, so a member whose layout name gained a prefix would not be found.
TEST(ModuleShaders, ReplacementMembersAppearAtTheTopLevelOfBothStructs)
{
    for (const FShaderDeclaration* d : {&FScreenDrawListPS::Declaration(), &FFieldScenePS::Declaration()})
    {
        const Gpu::FShaderBindingLayout layout = Gpu::MakeShaderBindingLayout(*d->Parameters, d->Stage);
        // Textures and plain values go into one set because the replacement members are looked up
        // by name whatever their kind. Storage buffers are not collected, so a member turned into
        // a buffer would fail the check.
        std::set<std::string> names;
        for (const auto& member : layout.Textures)
            names.insert(member.Name);
        for (const auto& member : layout.Values)
            names.insert(member.Name);
        for (const char* name :
             {"ReplacementViews", "ReplacementRegionMaps", "ReplacementRegions", "ReplacementPalettes",
              "ReplacementAtlas", "ReplacementMask", "ReplacementCount"})
            EXPECT_TRUE(names.contains(name)) << d->ClassName << " lacks " << name;
    }
}

// One shared start on the GPU for the tests below: every variant compiles when the device starts.
class ModuleShadersOnGpu : public testing::Test
{
  protected:
    // GoogleTest calls this once, before the first test of the suite. The pointer refers to a
    // queue that is kept to the end of the program, so there is no matching teardown and nothing
    // here may delete it.
    static void SetUpTestSuite() { Started = &RenderingTest::ModuleShaderGlQueue(); }
    static Support::FTestQueue* Started;
};
Support::FTestQueue* ModuleShadersOnGpu::Started = nullptr;

TEST_F(ModuleShadersOnGpu, EveryVariantCompilesWhenTheDeviceStarts)
{
    // Has to come before Queue is used: without an EGL display the start is empty and carries only
    // the reason for the skip.
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    Started->Queue->Enqueue(
        "Count", [](Gpu::FRhiCommandList& list)
        { EXPECT_EQ(list.Shaders().VariantCount(), 29u + 1u) << "and the full-screen triangle"; });
}

// Sets two independent accounts of each variant side by side: the layout computed from the C++
// parameter struct, and what the driver reports for the linked program. If they differed, values
// would be uploaded to the wrong offsets or resources bound to the wrong slots, with no error from
// GL.
TEST_F(ModuleShadersOnGpu, BlockOffsetsAndBindingsMatchTheDriversReflection)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    Started->Queue->Enqueue(
        "Reflect",
        [](Gpu::FRhiCommandList& list)
        {
            for (const FShaderDeclaration* d : ModuleShaderDeclarations())
                for (std::uint32_t permutation = 0; permutation < d->PermutationCount; ++permutation)
                {
                    const Gpu::FGpuShader* shader = list.Shaders().Find(*d, permutation);
                    // An ASSERT in this lambda leaves the lambda, so the first variant that is not
                    // found also ends the check of those after it.
                    ASSERT_NE(shader, nullptr) << d->ClassName;
                    const GLuint program = shader->GetHandle();
                    const Gpu::FShaderBindingLayout layout =
                        Gpu::MakeShaderBindingLayout(*d->Parameters, d->Stage);
                    const std::string where =
                        std::string(d->ClassName) + " permutation " + std::to_string(permutation);
                    // A shader with textures or buffers but no plain values has a block size of 0
                    // and no uniform block to ask the driver for.
                    if (layout.BlockSize > 0)
                    {
                        const std::string block = Gpu::ShaderBlockName(*d->Parameters);
                        const GLuint blockIndex =
                            glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, block.c_str());
                        ASSERT_NE(blockIndex, GL_INVALID_INDEX) << where;
                        // The driver writes its answers in the order of this array: blockValues[0]
                        // is the size in bytes, blockValues[1] the binding point.
                        const GLenum blockProperties[] = {GL_BUFFER_DATA_SIZE, GL_BUFFER_BINDING};
                        GLint blockValues[2] = {};
                        glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, blockIndex, 2, blockProperties, 2,
                                               nullptr, blockValues);
                        EXPECT_EQ(static_cast<std::uint32_t>(blockValues[0]), layout.BlockSize) << where;
                        EXPECT_EQ(static_cast<std::uint32_t>(blockValues[1]), layout.BlockBinding) << where;
                    }
                    for (const Gpu::FShaderBoundMember& value : layout.Values)
                    {
                        // GL lists a block's members under their bare names only when the block
                        // has no instance name; with one, the name would start with the block's.
                        // An array member is found without its "[0]".
                        const GLuint index =
                            glGetProgramResourceIndex(program, GL_UNIFORM, value.Name.c_str());
                        ASSERT_NE(index, GL_INVALID_INDEX) << where << " " << value.Name;
                        const GLenum property = GL_OFFSET;
                        // GL also reports an offset of -1 for a uniform outside any block. Cast to
                        // unsigned, that is 4294967295, so it cannot pass for a real slot.
                        GLint offset = -1;
                        glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &offset);
                        EXPECT_EQ(static_cast<std::uint32_t>(offset), value.Slot)
                            << where << " " << value.Name;
                    }
                    // The screen draw list reads the array of decoded textures in its first permutation and
                    // video memory with the replacement tables in its second.
                    const auto isRead = [&](const std::string& name)
                    {
                        // For the other shaders each declared texture must be in use in each
                        // permutation.
                        if (d != &FScreenDrawListPS::Declaration())
                            return true;
                        // Equal truth values mean the texture is read: "Vram" in permutation 0
                        // gives true == false, so it must be absent, and in permutation 1 true ==
                        // true, so it must be present.
                        const bool vramSide = name == "Vram" || name.starts_with("Replacement");
                        return vramSide == (permutation == 1);
                    };
                    for (const Gpu::FShaderBoundMember& texture : layout.Textures)
                    {
                        // The linker drops a sampler the code does not use, and its location is
                        // then -1. That makes the location a test of what a permutation really
                        // reads.
                        const GLint location = glGetUniformLocation(program, texture.Name.c_str());
                        if (!isRead(texture.Name))
                        {
                            EXPECT_EQ(location, -1) << where << " must not read " << texture.Name;
                            continue;
                        }
                        ASSERT_NE(location, -1) << where << " reads " << texture.Name;
                        GLint unit = -1;
                        // The value of a sampler uniform is its texture unit, and it is stored in
                        // the program, so no texture needs to be bound to ask for it.
                        glGetUniformiv(program, location, &unit);
                        EXPECT_EQ(static_cast<std::uint32_t>(unit), texture.Slot)
                            << where << " " << texture.Name;
                    }
                    for (const Gpu::FShaderBoundMember& buffer : layout.Buffers)
                    {
                        // Each storage buffer is a block of its own, named after the parameter
                        // block, an underscore and the member, so two members of one struct cannot
                        // collide.
                        const std::string block = Gpu::ShaderBlockName(*d->Parameters) + "_" + buffer.Name;
                        const GLuint index =
                            glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK, block.c_str());
                        ASSERT_NE(index, GL_INVALID_INDEX) << where << " " << buffer.Name;
                        const GLenum property = GL_BUFFER_BINDING;
                        GLint binding = -1;
                        glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, index, 1, &property, 1,
                                               nullptr, &binding);
                        EXPECT_EQ(static_cast<std::uint32_t>(binding), buffer.Slot)
                            << where << " " << buffer.Name;
                    }
                }
        });
}

// Checks the final text with a second compiler and without a GPU, so an error that one driver lets
// through can still be found, also on a machine where the tests above are skipped.
TEST(ModuleShaders, GlslangValidatesEveryVariantAsAssembled)
{
    const std::string validator = VARNOTH_GLSLANG;
    if (validator.empty())
        GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
    Support::FTempFolder folder;
    const Gpu::FShaderSources sources = ModuleShaderSources();
    for (const FShaderDeclaration* d : ModuleShaderDeclarations())
        for (std::uint32_t permutation = 0; permutation < d->PermutationCount; ++permutation)
        {
            // Find is dereferenced unchecked. It relies on each declared file being built in,
            // which TheListOfShaders verifies.
            const std::string text =
                Gpu::AssembleShaderVariant(*d, permutation, sources.Prelude, *sources.Find(d->File));
            // glslangValidator takes the stage from the extension, so a vertex shader must end in
            // .vert and a pixel shader in .frag. The permutation in the name keeps variants apart,
            // as in "FScreenDrawListPS_1.frag".
            const std::filesystem::path path =
                folder.Path() / (std::string(d->ClassName) + "_" + std::to_string(permutation) +
                                 (d->Stage == EShaderStage::Vertex ? ".vert" : ".frag"));
            // The unnamed stream is destroyed at the end of this statement, which writes out and
            // closes the file. A named one could still hold the text in its buffer when the tool
            // opens the file.
            std::ofstream(path) << text;
            const Support::FToolRun run = Support::RunTool(validator, {path.string()});
            EXPECT_EQ(run.ExitCode, 0) << d->ClassName << " permutation " << permutation << ":\n"
                                       << run.Output << run.Errors;
        }
}

} // namespace
} // namespace Varnoth
