#pragma once

// How the renderer's GPU objects are made and let go. The game thread builds pictures and the render
// thread draws them: an object made on one must die on the other, after the last command that reads it.
// So every GPU object the two threads share is handed out only by a thread-safe shared pointer whose
// deleter sends it to the render thread in a named render command, queued behind every command that
// might still read it. Render resources (FRenderResource) are also initialised on the render thread,
// before any command that uses them; holders of pooled targets have no initialisation.

#include "core/base/Result.h"
#include "platform/Gpu/GpuDevice.h"
#include "platform/Gpu/RenderCommands.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{

// A 2-D texture description with one level, one sample, depth 1, one layer, no flags, clear colour
// (0, 0, 0, 0), all GPUs and the full fast-memory share; callers add flags and the first state.
Gpu::FGpuTextureDesc MakeTextureDesc(std::string name, Gpu::FIntPoint extent, Gpu::EPixelFormat format);

// A shader-readable texture `width` elements wide holding `count` elements of `bytesPerElement` bytes
// (one texel each) row after row, max(1, ceil(count / width)) rows high; the rest of the last row is zero.
// A width of 0, elements that do not match the format, rows or a width past the device's largest texture
// and data shorter than the count are refused before anything reaches the device.
TResult<Gpu::FGpuTextureRef> CreateDataTexture(Gpu::IGpuDevice& device, const std::string& name,
                                               std::uint32_t width, Gpu::EPixelFormat format,
                                               std::span<const std::uint8_t> data, std::uint64_t count,
                                               std::uint32_t bytesPerElement);

// A GPU object with the engine's render-resource life: InitRHI makes its textures on the render thread,
// ReleaseRHI lets them go there.
class FRenderResource
{
  public:
    virtual ~FRenderResource() = default;
    virtual void InitRHI(Gpu::FRhiCommandList& commandList) { (void)commandList; }
    virtual void ReleaseRHI() {}

    void InitResource(Gpu::FRhiCommandList& commandList);
    void ReleaseResource();
    bool IsInitialized() const noexcept { return Initialized; }

    // The queue its commands go to; set when it is shared.
    Gpu::FRenderCommandQueue* RenderQueue() const noexcept { return Queue; }
    void SetRenderQueue(Gpu::FRenderCommandQueue* queue) noexcept { Queue = queue; }

  private:
    bool Initialized = false;
    Gpu::FRenderCommandQueue* Queue = nullptr;
};

// The deleter of every shared render resource: queues "ReleaseSharedRenderResource", which releases the
// resource (its ReleaseRHI) and deletes it on the render thread.
void ReleaseSharedRenderResource(FRenderResource* resource);

// Queues the resource's initialisation ("InitRenderResource") and hands it out shared, with
// ReleaseSharedRenderResource as its deleter.
template <class T>
std::shared_ptr<T> MakeSharedRenderResource(Gpu::FRenderCommandQueue& queue, std::unique_ptr<T> resource)
{
    T* raw = resource.release();
    raw->SetRenderQueue(&queue);
    queue.Enqueue("InitRenderResource", [raw](Gpu::FRhiCommandList& list) { raw->InitResource(list); });
    return std::shared_ptr<T>(raw, [](T* r) { ReleaseSharedRenderResource(r); });
}

// The names of the release commands of the shared holders of pooled targets.
inline constexpr const char* ReleaseBattleScreenWaveBuffersCommand = "ReleaseBattleScreenWaveBuffers";
inline constexpr const char* ReleaseBattlingTrailsCommand = "ReleaseBattlingTrails";
inline constexpr const char* ReleaseFieldCoverPictureCommand = "ReleaseFieldCoverPicture";
inline constexpr const char* ReleaseFieldStillFrameCommand = "ReleaseFieldStillFrame";

// A holder (pooled targets and the shared references it keeps) handed out shared; its deleter queues the
// named command, which deletes it on the render thread (so its targets go back to the pool there).
template <class T>
std::shared_ptr<T> MakeSharedGpuHolder(Gpu::FRenderCommandQueue& queue, const char* releaseCommand,
                                       std::unique_ptr<T> holder)
{
    return std::shared_ptr<T>(
        holder.release(), [queue = &queue, releaseCommand](T* raw)
        { queue->Enqueue(releaseCommand, [raw](Gpu::FRhiCommandList&) { delete raw; }); });
}

// Whether the program draws at all: false while a commandlet runs, or when the command line carries
// "-nullrhi" (looked at once, on the first call).
bool IsRenderingEnabled();
// The same rule on given arguments.
bool IsRenderingEnabledFor(const std::vector<std::string>& arguments, bool runningCommandlet) noexcept;

} // namespace Varnoth
