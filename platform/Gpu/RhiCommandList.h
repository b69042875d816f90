#pragma once

// What a render command works with on the render thread: the device, the pool of render targets and the
// global shader map (the engine's immediate command list).

#include "platform/Gpu/GpuDevice.h"
#include "platform/Gpu/RenderTargetPool.h"
#include "platform/Gpu/ShaderMap.h"

namespace Varnoth::Gpu
{

class FRhiCommandList
{
  public:
    FRhiCommandList(IGpuDevice& device, FRenderTargetPool& pool, const FShaderMap& shaders) noexcept
        : DevicePointer(&device), PoolPointer(&pool), ShadersPointer(&shaders)
    {
    }

    IGpuDevice& Device() const noexcept { return *DevicePointer; }
    FRenderTargetPool& Pool() const noexcept { return *PoolPointer; }
    const FShaderMap& Shaders() const noexcept { return *ShadersPointer; }

  private:
    IGpuDevice* DevicePointer;
    FRenderTargetPool* PoolPointer;
    const FShaderMap* ShadersPointer;
};

} // namespace Varnoth::Gpu
