/*
 * Assembles the GLSL text of each shader variant, compiles it and keeps the result for lookup by
 * raster passes. Compile fills Variants and Layouts together, and the Find functions only read
 * them. Both maps are keyed by the declaration's address, not its contents, so a lookup needs the
 * very object that was given to Compile, and that object must outlive the map.
 */
#include "platform/Gpu/ShaderMap.h"

namespace Varnoth::Gpu
{
namespace
{

// The corners (-1, 1), (3, 1) and (-1, -3) get the coordinates (0, 0), (2, 0) and (0, 2). The
// triangle reaches past the viewport, and interpolation gives exactly (1, 1) at clip position (1,
// -1). Positions come from gl_VertexID alone, so no vertex buffer is read.
constexpr std::string_view FullscreenSource = R"glsl(
// The engine's full-screen pass: one triangle that covers the viewport, with texture coordinates running
// from (0, 0) at its top-left to (1, 1) at its bottom-right (clip space has y up and its top on row 0).
layout(location = 0) out vec2 FullscreenUv;

void FullscreenVS()
{
    const vec2 corners[3] = vec2[3](vec2(-1.0, 1.0), vec2(3.0, 1.0), vec2(-1.0, -3.0));
    const vec2 corner = corners[gl_VertexID % 3];
    FullscreenUv = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)glsl";

const FShaderDeclaration FullscreenDeclaration{"FFullscreenTriangleVS",
                                               "/Engine/Private/FullscreenTriangle.glsl",
                                               "FullscreenVS",
                                               EShaderStage::Vertex,
                                               1,
                                               nullptr,
                                               nullptr};

std::string VariantName(const FShaderDeclaration& declaration, std::uint32_t permutation)
{
    return JoinText("shader ", declaration.ClassName, " (file ", declaration.File, ", entry point ",
                    declaration.EntryPoint, ", permutation ", permutation, ")");
}

} // namespace

const FShaderDeclaration& FullscreenTriangleVS()
{
    return FullscreenDeclaration;
}

// The order of the pieces matters: #version must come before any other statement, and the defines
// must precede the prelude and the file so that both can test them. One file may hold several
// entry points, and the stage and entry defines let it tell which one is being built.
std::string AssembleShaderVariant(const FShaderDeclaration& declaration, std::uint32_t permutation,
                                  std::string_view prelude, std::string_view fileSource)
{
    const bool vertex = declaration.Stage == EShaderStage::Vertex;
    std::string text = "#version 450 core\n";
    text += vertex ? "#define VARNOTH_VERTEX_SHADER 1\n" : "#define VARNOTH_PIXEL_SHADER 1\n";
    text += JoinText("#define VARNOTH_ENTRY_", declaration.EntryPoint, " 1\n");
    if (declaration.PermutationDefine)
        text += JoinText("#define ", declaration.PermutationDefine, " ", permutation, "\n");
    // Redeclaring the built-in block limits it to gl_Position, so a vertex entry point cannot
    // write other members such as gl_PointSize. It has to stand before the first use of
    // gl_Position.
    if (vertex)
        text += "out gl_PerVertex\n{\n    vec4 gl_Position;\n};\n";
    text += prelude;
    text += "\n";
    if (declaration.Parameters)
        text +=
            DeclareShaderParametersGlsl(MakeShaderBindingLayout(*declaration.Parameters, declaration.Stage));
    // The file's own lines are numbered from 1 in the compiler's messages (source string 1).
    text += "#line 1 1\n";
    text += fileSource;
    // GLSL starts at main, so a generated one calls the entry point, which must therefore take no
    // arguments. The leading line break closes a last source line that has none.
    text += JoinText("\nvoid main()\n{\n    ", declaration.EntryPoint, "();\n}\n");
    return text;
}

TResult<FShaderMap> FShaderMap::Compile(IGpuDevice& device,
                                        std::span<const FShaderDeclaration* const> declarations,
                                        const FShaderSources& sources)
{
    FShaderMap map;
    std::vector<const FShaderDeclaration*> all(declarations.begin(), declarations.end());
    // Put first, so the full-screen triangle is in every map that compiles, even when the caller
    // passes no declarations.
    all.insert(all.begin(), &FullscreenDeclaration);
    for (const FShaderDeclaration* declaration : all)
    {
        // Stays empty when the sources have no Find function or Find does not know the path; both
        // end in the error below. An empty text that was found still counts as a file.
        std::optional<std::string_view> file;
        if (declaration == &FullscreenDeclaration)
            file = FullscreenSource;
        else if (sources.Find)
            file = sources.Find(declaration->File);
        if (!file)
            return MakeError(VariantName(*declaration, 0), " has no source file");
        if (declaration->PermutationCount == 0 || declaration->PermutationCount > 2)
            return MakeError(VariantName(*declaration, 0), " declares ", declaration->PermutationCount,
                             " permutations, not 1 or 2");
        // One layout serves all permutations of a declaration. A shader without parameters gets an
        // empty layout rather than none, because FindPair takes a null layout for a missing
        // shader.
        if (declaration->Parameters)
            map.Layouts.emplace(declaration,
                                MakeShaderBindingLayout(*declaration->Parameters, declaration->Stage));
        else
            map.Layouts.emplace(declaration, FShaderBindingLayout{});
        // With a count of 2 the define is set to 0 and then to 1, giving labels such as
        // "FTextureDoublePS#0" and "FTextureDoublePS#1". The first failure ends the whole
        // compilation, and no partial map is returned.
        for (std::uint32_t permutation = 0; permutation < declaration->PermutationCount; ++permutation)
        {
            const std::string text = AssembleShaderVariant(*declaration, permutation, sources.Prelude, *file);
            const std::string label = JoinText(declaration->ClassName, "#", permutation);
            TResult<FGpuShaderRef> shader = device.CompileShader(declaration->Stage, label, text);
            if (!shader)
                return MakeError(VariantName(*declaration, permutation),
                                 " does not compile: ", shader.Error());
            // A declaration listed twice is compiled twice, but emplace keeps the first result.
            map.Variants.emplace(std::make_pair(declaration, permutation), std::move(*shader));
        }
    }
    return map;
}

// The pointer is borrowed from the map's entry, so it must not be used after the map is gone.
const FGpuShader* FShaderMap::Find(const FShaderDeclaration& declaration,
                                   std::uint32_t permutation) const noexcept
{
    const auto it = Variants.find({&declaration, permutation});
    return it == Variants.end() ? nullptr : it->second.get();
}

const FShaderBindingLayout* FShaderMap::FindLayout(const FShaderDeclaration& declaration) const noexcept
{
    const auto it = Layouts.find(&declaration);
    return it == Layouts.end() ? nullptr : &it->second;
}

// The permutation applies to the pixel shader only; the vertex shader is looked up as permutation
// 0. Leaving it out also selects pixel permutation 0, but keeps the number out of the error
// message.
TResult<FShaderMap::FPair> FShaderMap::FindPair(const FShaderDeclaration& vertex, const FShaderDeclaration& pixel,
                                               std::optional<std::uint32_t> permutation) const
{
    FPair pair{Find(vertex), Find(pixel, permutation.value_or(0)), FindLayout(vertex), FindLayout(pixel)};
    if (pair.Vertex && pair.Pixel && pair.VertexLayout && pair.PixelLayout)
        return pair;
    // When both shaders are missing, the vertex shader is the one named.
    const char* name = pair.Vertex ? pixel.ClassName : vertex.ClassName;
    if (!permutation)
        return MakeError("shader ", name, " is not in the shader map");
    return MakeError("shader ", name, " permutation ", pair.Vertex ? *permutation : 0u, " is not in the shader map");
}

} // namespace Varnoth::Gpu
