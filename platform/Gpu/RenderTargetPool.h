#pragma once

// Pooled render targets, as the engine keeps them: a texture handed out by shared pointer and taken back
// by the pool for the next request of the same shape as soon as only the pool holds it. Render thread
// only.

#include "core/base/Result.h"
#include "platform/Gpu/GpuDevice.h"

#include <memory>
#include <vector>

namespace Varnoth::Gpu
{

class FPooledRenderTarget
{
  public:
    explicit FPooledRenderTarget(FGpuTextureRef texture) : Texture(std::move(texture)) {}
    const FGpuTextureRef& GetTexture() const noexcept { return Texture; }
    const FGpuTextureDesc& GetDesc() const noexcept { return Texture->GetDesc(); }

  private:
    FGpuTextureRef Texture;
};
using FPooledRenderTargetRef = std::shared_ptr<FPooledRenderTarget>;

class FRenderTargetPool
{
  public:
    // A free target of the description's shape, or a new one.
    TResult<FPooledRenderTargetRef> FindFreeElement(IGpuDevice& device, const FGpuTextureDesc& desc);
    // Frees the targets that nobody else holds.
    void FreeUnused();
    std::size_t Size() const noexcept { return Elements.size(); }
    std::size_t CountInUse() const noexcept;

  private:
    std::vector<FPooledRenderTargetRef> Elements;
};

} // namespace Varnoth::Gpu
