#pragma once

// Small shaders of the tests' own, to drive the device and the render graph.

#include "platform/Gpu/ShaderMap.h"
#include "platform/Gpu/ShaderParameters.h"

namespace Varnoth::Gpu::Probe
{

// clang-format off
#define VARNOTH_PROBE_INNER_PARAMETERS(Member, Include) \
    Member(Value, Gain, Float) \
    Member(Texture, Extra, Texture2D)
VARNOTH_SHADER_PARAMETER_STRUCT(FInnerParameters, VARNOTH_PROBE_INNER_PARAMETERS)

#define VARNOTH_PROBE_PARAMETERS(Member, Include) \
    Member(GraphTexture, Source, Texture2DUint) \
    Member(Value, Offset, Uint) \
    Member(Value, Tint, Float3) \
    Include(Inner, FInnerParameters) \
    Member(Value, Corner, Int2) \
    Member(Sampler, Smooth, SamplerState) \
    Member(RenderTargets, RenderTargets, None)
VARNOTH_SHADER_PARAMETER_STRUCT(FProbeParameters, VARNOTH_PROBE_PARAMETERS)
// clang-format on

// "/Probe/Add.usf", entry point "AddPS": the source texel at the same place plus Offset.
const FShaderDeclaration& AddShader();
// "/Probe/Broken.usf", entry point "MainPS", two permutations; the second does not compile.
const FShaderDeclaration& BrokenShader();
FShaderSources Sources();

} // namespace Varnoth::Gpu::Probe
