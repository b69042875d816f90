/*
 * Supplies the shaders that the tests compile and draw with, as GLSL text and as declarations that
 * refer to it by path. A declaration gives the path, entry point, stage, number of permutations
 * and parameter metadata; the lookup from Sources turns the same path into text. The path is
 * written in both places and has to match exactly, since an unknown one yields no source. Texts
 * and declarations are static, so the views and references handed out stay valid.
 */
#include "tests/platform/Gpu/ProbeShaders.h"

namespace Varnoth::Gpu::Probe
{

VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FInnerParameters, VARNOTH_PROBE_INNER_PARAMETERS)
VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FProbeParameters, VARNOTH_PROBE_PARAMETERS)

namespace
{

// Corner and Extra are read but multiplied by zero, so they add nothing. Tint.z and Gain are
// summed before the cut to an integer: a texel of 5, Offset 2, Tint.z 1.5 and Gain 0.5 give 5 + 2
// + 2 = 9.
constexpr std::string_view AddSource = R"glsl(
layout(location = 0) out uint OutValue;

void AddPS()
{
    const ivec2 p = ivec2(gl_FragCoord.xy);
    OutValue = texelFetch(Source, p, 0).r + Offset + uint(Tint.z + Gain) + uint(Corner.x * 0) +
               uint(texelFetch(Extra, ivec2(0), 0).a * 0.0);
}
)glsl";

// The name undefinedThing is declared nowhere, so the text compiles only while PROBE_BROKEN is
// zero or not defined.
constexpr std::string_view BrokenSource = R"glsl(
layout(location = 0) out vec4 OutColor;

void MainPS()
{
#if PROBE_BROKEN
    OutColor = undefinedThing;
#else
    OutColor = vec4(0.0);
#endif
}
)glsl";

} // namespace

const FShaderDeclaration& AddShader()
{
    static const FShaderDeclaration declaration{"FProbeAddPS",
                                                "/Probe/Add.usf",
                                                "AddPS",
                                                EShaderStage::Pixel,
                                                1,
                                                nullptr,
                                                &FProbeParameters::GetMetadata()};
    return declaration;
}

const FShaderDeclaration& BrokenShader()
{
    static const FShaderDeclaration declaration{
        "FProbeBrokenPS", "/Probe/Broken.usf", "MainPS", EShaderStage::Pixel, 2, "PROBE_BROKEN", nullptr};
    return declaration;
}

FShaderSources Sources()
{
    FShaderSources sources;
    sources.Find = [](std::string_view path) -> std::optional<std::string_view>
    {
        if (path == "/Probe/Add.usf")
            return AddSource;
        if (path == "/Probe/Broken.usf")
            return BrokenSource;
        return std::nullopt;
    };
    return sources;
}

} // namespace Varnoth::Gpu::Probe
