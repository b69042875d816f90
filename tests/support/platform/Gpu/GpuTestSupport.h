#pragma once

// Render queues for the tests: over the recording device (no GPU), or over a headless OpenGL 4.5 context
// on Mesa. A test whose GPU is missing skips with the reason the context gave.

#include "platform/Gpu/GlDevice.h"
#include "platform/Gpu/RecordingDevice.h"
#include "platform/Gpu/RenderCommands.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

struct FTestQueue
{
    std::unique_ptr<Gpu::FRenderCommandQueue> Queue;
    Gpu::FRecordingDevice* Recording = nullptr; // the device, when it records
    std::string SkipReason;                     // why there is no queue
};

// Over the recording device; `threaded` gives it a render thread.
FTestQueue StartRecordingQueue(bool threaded, std::span<const Gpu::FShaderDeclaration* const> shaders = {},
                               const Gpu::FShaderSources& sources = {});
// Over OpenGL; without an EGL display the queue is empty and SkipReason says why. Other failures (a
// shader that does not compile) fail the calling test.
FTestQueue StartGlQueue(bool threaded, std::span<const Gpu::FShaderDeclaration* const> shaders = {},
                        const Gpu::FShaderSources& sources = {});

// The calls the device recorded of one kind ("command", "draw", ...), in order.
std::vector<Gpu::FRecordedCall> CallsOfKind(const Gpu::FRecordingDevice& device, std::string_view kind);

// Whether a text is the headless context's answer that no display opens.
bool IsMissingDisplay(const std::string& error);

} // namespace Varnoth::Test

// Skips the calling test when the queue could not be made for want of a display.
#define VARNOTH_SKIP_WITHOUT_GPU(testQueue)                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        if (!(testQueue).Queue)                                                                              \
        {                                                                                                    \
            if (::Varnoth::Test::IsMissingDisplay((testQueue).SkipReason))                                   \
                GTEST_SKIP() << (testQueue).SkipReason;                                                      \
            FAIL() << (testQueue).SkipReason;                                                                \
        }                                                                                                    \
    } while (false)
