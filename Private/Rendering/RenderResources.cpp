/*
 * Builds texture descriptions and data textures, and carries shared render resources through
 * initialisation and release. A resource's first InitResource runs its InitRHI, and the shared
 * deleter later queues the matching release and the delete as one command. The Initialized flag
 * pairs the two hooks, so a repeated call does nothing.
 */
#include "Private/Rendering/RenderResources.h"

#include "platform/Gpu/CommandLine.h"

#include <algorithm>
#include <cstring>

namespace Varnoth
{

Gpu::FGpuTextureDesc MakeTextureDesc(std::string name, Gpu::FIntPoint extent, Gpu::EPixelFormat format)
{
    Gpu::FGpuTextureDesc desc;
    desc.Name = std::move(name);
    desc.Extent = extent;
    desc.Format = format;
    desc.Mips = 1;
    desc.Samples = 1;
    desc.Depth = 1;
    desc.ArraySize = 1;
    desc.Flags = 0;
    desc.InitialState = Gpu::EResourceState::Unknown;
    desc.Clear = {};
    desc.GpuMask = ~0u;
    desc.FastMemoryShare = 255;
    return desc;
}

TResult<Gpu::FGpuTextureRef> CreateDataTexture(Gpu::IGpuDevice& device, const std::string& name,
                                               std::uint32_t width, Gpu::EPixelFormat format,
                                               std::span<const std::uint8_t> data, std::uint64_t count,
                                               std::uint32_t bytesPerElement)
{
    // Refused first because the row count below divides by the width.
    if (width == 0)
        return MakeError("data texture ", name, " is 0 elements wide");
    if (bytesPerElement == 0 || bytesPerElement != Gpu::BytesPerTexel(format))
        return MakeError("data texture ", name, " has elements of ", bytesPerElement, " bytes, not the ",
                         Gpu::BytesPerTexel(format), " of a ", Gpu::PixelFormatName(format), " texel");
    const std::uint64_t largest = static_cast<std::uint64_t>(std::max(device.MaxTextureSize(), 0));
    // Rounds up without adding the width to the count, which could overflow: 600 elements at width
    // 256 give 599 / 256 + 1 = 3 rows. A count of 0 still gets one row, since count - 1 would wrap
    // around.
    const std::uint64_t rows = count == 0 ? 1 : (count - 1) / width + 1;
    if (width > largest || rows > largest)
        return MakeError("data texture ", name, " of ", count, " elements ", width, " wide needs ", rows,
                         " rows; the device's largest texture has ", largest);
    // count x bytes fits 64 bits here: count is at most width x rows, each below 2^32.
    const std::uint64_t bytes = count * bytesPerElement;
    if (data.size() < bytes)
        return MakeError("data texture ", name, " of ", count, " elements of ", bytesPerElement,
                         " bytes is given ", data.size(), " bytes of the ", bytes);
    const std::uint64_t pitch = std::uint64_t{width} * bytesPerElement;
    // The buffer covers whole rows and starts zeroed, so the copy may stop partway through the
    // last row.
    std::vector<std::uint8_t> rowsData(static_cast<std::size_t>(pitch * rows), 0);
    if (bytes > 0)
        std::memcpy(rowsData.data(), data.data(), static_cast<std::size_t>(bytes));
    Gpu::FGpuTextureDesc desc =
        MakeTextureDesc(name, {static_cast<std::int32_t>(width), static_cast<std::int32_t>(rows)}, format);
    desc.Flags = Gpu::TextureShaderResource;
    desc.InitialState = Gpu::EResourceState::ShaderRead;
    const Gpu::FTextureData contents{rowsData, pitch};
    return device.CreateTexture(desc, &contents);
}

void FRenderResource::InitResource(Gpu::FRhiCommandList& commandList)
{
    if (Initialized)
        return;
    // The flag is set after the hook returns, so the hook itself still sees the resource as
    // uninitialised.
    InitRHI(commandList);
    Initialized = true;
}

void FRenderResource::ReleaseResource()
{
    if (!Initialized)
        return;
    ReleaseRHI();
    // Clearing the flag lets a later InitResource run InitRHI again.
    Initialized = false;
}

void ReleaseSharedRenderResource(FRenderResource* resource)
{
    if (!resource)
        return;
    // The queue is read here, on the releasing thread, while the resource is certain to exist; the
    // command may delete it at any time after it is queued.
    Gpu::FRenderCommandQueue* queue = resource->RenderQueue();
    const auto release = [resource](Gpu::FRhiCommandList&)
    {
        // ReleaseRHI has to run before the delete because the base destructor does not call it.
        resource->ReleaseResource();
        delete resource;
    };
    if (queue)
        queue->Enqueue("ReleaseSharedRenderResource", release);
    else
        delete resource; // never shared with a render thread, so never initialised there
}

bool IsRenderingEnabledFor(const std::vector<std::string>& arguments, bool runningCommandlet) noexcept
{
    return !runningCommandlet && !Gpu::HasSwitch(arguments, "nullrhi");
}

bool IsRenderingEnabled()
{
    // The switch is kept from the first call, while the commandlet state is asked for again on
    // each call.
    static const bool nullRhi = Gpu::HasSwitch(Gpu::GetCommandLine(), "nullrhi");
    return !Gpu::IsRunningCommandlet() && !nullRhi;
}

} // namespace Varnoth
