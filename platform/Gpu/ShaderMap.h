#pragma once

// The global shader map of our stand-in: every shader the program declares, compiled for every one of
// its permutations when the device starts. A shader is a GLSL 4.50 source file holding one function per
// entry point; a variant is that file assembled with its stage, its entry point, its permutation and the
// declarations of its parameter struct. A variant that does not compile names its file, entry point,
// permutation and the compiler's log, and the start fails.

#include "core/base/Result.h"
#include "platform/Gpu/GpuDevice.h"
#include "platform/Gpu/ShaderParameters.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth::Gpu
{

struct FShaderDeclaration
{
    const char* ClassName;  // "FTextureDoublePS"
    const char* File;       // "/Varnoth/Private/TextureUpscale.usf"
    const char* EntryPoint; // "DoublePS"
    EShaderStage Stage;
    std::uint32_t PermutationCount; // 1, or 2 for one boolean dimension
    const char* PermutationDefine;  // the define of that dimension, or none
    const FShaderParameterMetadata* Parameters;
};

// Where the sources come from: the text put before every variant (shared element types) and each file's
// text by its virtual path.
struct FShaderSources
{
    std::string_view Prelude;
    std::function<std::optional<std::string_view>(std::string_view file)> Find;
};

// The text of one variant as it goes to the compiler.
std::string AssembleShaderVariant(const FShaderDeclaration& declaration, std::uint32_t permutation,
                                  std::string_view prelude, std::string_view fileSource);

// The vertex shader of full-screen passes: one triangle over the viewport.
const FShaderDeclaration& FullscreenTriangleVS();

class FShaderMap
{
  public:
    // Compiles every permutation of every declaration (and the full-screen triangle).
    static TResult<FShaderMap> Compile(IGpuDevice& device,
                                       std::span<const FShaderDeclaration* const> declarations,
                                       const FShaderSources& sources);

    // The compiled variant, or none when the map lacks it.
    const FGpuShader* Find(const FShaderDeclaration& declaration,
                           std::uint32_t permutation = 0) const noexcept;
    const FShaderBindingLayout* FindLayout(const FShaderDeclaration& declaration) const noexcept;
    std::size_t VariantCount() const noexcept { return Variants.size(); }

    // A raster pass's two shaders (the pixel shader's permutation given) with their binding layouts, or
    // "shader " name [" permutation " N] " is not in the shader map".
    struct FPair
    {
        const FGpuShader* Vertex = nullptr;
        const FGpuShader* Pixel = nullptr;
        const FShaderBindingLayout* VertexLayout = nullptr;
        const FShaderBindingLayout* PixelLayout = nullptr;
    };
    TResult<FPair> FindPair(const FShaderDeclaration& vertex, const FShaderDeclaration& pixel,
                            std::optional<std::uint32_t> permutation = std::nullopt) const;

  private:
    std::map<std::pair<const FShaderDeclaration*, std::uint32_t>, FGpuShaderRef> Variants;
    std::map<const FShaderDeclaration*, FShaderBindingLayout> Layouts;
};

} // namespace Varnoth::Gpu
