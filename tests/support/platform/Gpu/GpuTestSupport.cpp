/*
 * Starts render command queues over a recording device or a headless OpenGL one, inline or with a
 * render thread. Both ways fill in a start description and go through one helper, which turns a
 * failed start into a reason text instead of a queue.
 */
#include "tests/support/platform/Gpu/GpuTestSupport.h"

namespace Varnoth::Test
{
namespace
{

FTestQueue Start(bool threaded, Gpu::FRenderStart start)
{
    FTestQueue made;
    TResult<std::unique_ptr<Gpu::FRenderCommandQueue>> queue =
        threaded ? Gpu::FRenderCommandQueue::StartThread(std::move(start))
                 : Gpu::FRenderCommandQueue::StartInline(std::move(start));
    // Either Queue or SkipReason is filled, which lets a test decide by Queue alone.
    if (!queue)
        made.SkipReason = queue.Error().What();
    else
        made.Queue = std::move(*queue);
    return made;
}

} // namespace

FTestQueue StartRecordingQueue(bool threaded, std::span<const Gpu::FShaderDeclaration* const> shaders,
                               const Gpu::FShaderSources& sources)
{
    // The factory runs inside the queue's start and gives the device away, so this shared slot
    // carries its address back out.
    auto recording = std::make_shared<Gpu::FRecordingDevice*>(nullptr);
    Gpu::FRenderStart start;
    start.MakeDevice = [recording]() -> TResult<std::unique_ptr<Gpu::IGpuDevice>>
    {
        // The address is taken before the move, which leaves `device` null.
        auto device = std::make_unique<Gpu::FRecordingDevice>();
        *recording = device.get();
        return std::unique_ptr<Gpu::IGpuDevice>(std::move(device));
    };
    start.Shaders.assign(shaders.begin(), shaders.end());
    start.Sources = sources;
    FTestQueue made = Start(threaded, std::move(start));
    made.Recording = *recording;
    return made;
}

FTestQueue StartGlQueue(bool threaded, std::span<const Gpu::FShaderDeclaration* const> shaders,
                        const Gpu::FShaderSources& sources)
{
    Gpu::FRenderStart start;
    start.MakeDevice = [] { return Gpu::FGlDevice::CreateHeadless(); };
    start.Shaders.assign(shaders.begin(), shaders.end());
    start.Sources = sources;
    return Start(threaded, std::move(start));
}

bool IsMissingDisplay(const std::string& error)
{
    // Matches the start of the message only; a failure worded otherwise makes
    // VARNOTH_SKIP_WITHOUT_GPU fail the test, not skip it.
    return error.starts_with("no EGL display opens");
}

std::vector<Gpu::FRecordedCall> CallsOfKind(const Gpu::FRecordingDevice& device, std::string_view kind)
{
    std::vector<Gpu::FRecordedCall> out;
    for (const Gpu::FRecordedCall& call : device.Calls())
        if (call.Kind == kind)
            out.push_back(call);
    return out;
}

} // namespace Varnoth::Test
