#pragma once

// The render side of the GPU benchmarks: a queue whose commands run at once on the calling thread, where
// the headless OpenGL context is, with the module's shaders.

#include "Private/Rendering/ModuleShaders.h"
#include "core/base/Result.h"
#include "platform/Gpu/GlDevice.h"
#include "platform/Gpu/RenderCommands.h"

#include <memory>

namespace Varnoth::Bench
{

inline TResult<std::unique_ptr<Gpu::FRenderCommandQueue>> StartBenchRenderQueue()
{
    Gpu::FRenderStart start;
    start.MakeDevice = [] { return Gpu::FGlDevice::CreateHeadless(); };
    const auto shaders = ModuleShaderDeclarations();
    start.Shaders.assign(shaders.begin(), shaders.end());
    start.Sources = ModuleShaderSources();
    return Gpu::FRenderCommandQueue::StartInline(start);
}

} // namespace Varnoth::Bench
