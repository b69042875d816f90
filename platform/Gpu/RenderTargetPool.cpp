/*
 * Lends textures through shared pointers and keeps no separate record of who is using them. A
 * count of 1 means that only the pool's own reference is left, so the target can be lent again or
 * dropped, while a higher count means that a caller still holds it.
 */
#include "platform/Gpu/RenderTargetPool.h"

#include <algorithm>

namespace Varnoth::Gpu
{

TResult<FPooledRenderTargetRef> FRenderTargetPool::FindFreeElement(IGpuDevice& device,
                                                                   const FGpuTextureDesc& desc)
{
    for (const FPooledRenderTargetRef& element : Elements)
        if (element.use_count() == 1 && element->GetDesc().SameShape(desc))
            return element;
    TResult<FGpuTextureRef> texture = device.CreateTexture(desc);
    if (!texture)
        return std::move(texture).Error();
    // Added only after the creation succeeded, so a failure leaves the pool as it was.
    Elements.push_back(std::make_shared<FPooledRenderTarget>(std::move(*texture)));
    return Elements.back();
}

void FRenderTargetPool::FreeUnused()
{
    std::erase_if(Elements, [](const FPooledRenderTargetRef& element) { return element.use_count() == 1; });
}

std::size_t FRenderTargetPool::CountInUse() const noexcept
{
    return static_cast<std::size_t>(std::count_if(
        Elements.begin(), Elements.end(), [](const FPooledRenderTargetRef& e) { return e.use_count() > 1; }));
}

} // namespace Varnoth::Gpu
