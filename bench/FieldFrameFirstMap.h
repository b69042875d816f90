#pragma once

// The field frame benchmark's stage of the first field map on the synthetic game disc; included once, by
// bench_field_frame.cpp.
//
// The console started on the disc the tests build (tests/support/programs/SyntheticGameDisc.h) as the shell
// starts it, the runner at the disc's map with the shell's program creators, and the leader walking right
// and left across the room under the pad. One game frame is the runner's frame (the field's logic and
// drawing into the frame buffer), then the game screen's field picture builder: one Update and four
// GetPicture calls (a 240 Hz display's pictures of the game frame), their render commands going to the
// recording device on a render thread of its own. Against it, in the same run: a copy (memcpy) of the
// bytes of the frame's draw lists (the screen primitives, the sprite parts and instances, the particle
// quads, the draw order), the least any frame could do with them. Printed: the median frame as a share of
// the 16.7 ms game frame, the copy's likewise, and their ratio.

#include "Private/Screens/FieldPictureBuilder.h"
#include "bench/BenchTiming.h"
#include "core/kernel/GameRunner.h"
#include "core/programs/FieldGameProgram.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"
#include "tests/support/programs/FieldCaptureFixtures.h"
#include "tests/support/programs/SyntheticGameDisc.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth::Bench
{

namespace FirstMapStage
{

inline constexpr double GameFrameMs = 1000.0 / 60.0;
inline constexpr int WarmFrames = 120;
inline constexpr int TimedFrames = 600;
inline constexpr int StrideFrames = 90; // the leader turns after this many frames
inline constexpr std::uint16_t PadRight = 0x2000;
inline constexpr std::uint16_t PadLeft = 0x8000;

template <class T> void CopyBytes(const std::vector<T>& from, std::vector<std::uint8_t>& into, std::size_t& at)
{
    const std::size_t bytes = from.size() * sizeof(T);
    if (bytes == 0)
        return;
    std::memcpy(into.data() + at, from.data(), bytes);
    at += bytes;
}

template <class T> std::size_t BytesOf(const std::vector<T>& list)
{
    return list.size() * sizeof(T);
}

// The frame's draw lists copied into `into` (grown to fit); the bytes copied.
inline std::size_t CopyDrawLists(const FFieldFrameBuffer& frame, std::vector<std::uint8_t>& into)
{
    const std::size_t total = BytesOf(frame.Layer) + BytesOf(frame.SpriteParts) + BytesOf(frame.SpriteInstances) +
                              BytesOf(frame.ParticleQuads) + BytesOf(frame.DrawOrder);
    if (into.size() < total)
        into.resize(total);
    std::size_t at = 0;
    CopyBytes(frame.Layer, into, at);
    CopyBytes(frame.SpriteParts, into, at);
    CopyBytes(frame.SpriteInstances, into, at);
    CopyBytes(frame.ParticleQuads, into, at);
    CopyBytes(frame.DrawOrder, into, at);
    return at;
}

inline double ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace FirstMapStage

inline void PrintFirstMapComparison()
{
    using namespace FirstMapStage;
    std::unique_ptr<Test::FSyntheticConsole> console;
    std::unique_ptr<FGameRunner> runner;
    try
    {
        console = Test::StartSyntheticConsole();
        TResult<std::unique_ptr<FGameRunner>> started =
            StartGameAtMap(*console->Context, static_cast<std::uint16_t>(Test::FirstFieldMap),
                           Test::SyntheticProgramCreators());
        if (!started)
        {
            std::printf("first field map: the runner does not start: %s\n", std::string(started.ErrorText()).c_str());
            return;
        }
        runner = std::move(*started);
    }
    catch (const std::exception& error)
    {
        std::printf("first field map: %s\n", error.what());
        return;
    }
    Test::FTestQueue queue = Test::StartRecordingQueue(true);
    if (!queue.Queue)
    {
        std::printf("first field map: no render queue: %s\n", queue.SkipReason.c_str());
        return;
    }

    std::vector<double> frames;
    std::vector<double> copies;
    std::vector<std::uint8_t> copied;
    std::size_t copiedBytes = 0;
    std::string error;
    {
        FFieldPictureBuilder builder(*queue.Queue);
        builder.ApplySettings(console->Context->Settings);
        bool first = true;
        for (int frame = 0; frame < WarmFrames + TimedFrames && error.empty(); ++frame)
        {
            const std::uint16_t buttons = (frame / StrideFrames) % 2 == 0 ? PadRight : PadLeft;
            const auto start = std::chrono::steady_clock::now();
            if (const FOptionalError fault = Test::StepGameRunner(*runner, buttons))
            {
                error = fault->What();
                break;
            }
            const auto* field = dynamic_cast<const FFieldGameProgram*>(runner->GetFieldProgram());
            if (field == nullptr)
            {
                error = "the Field program does not run";
                break;
            }
            builder.Update(*field, first, nullptr);
            first = false;
            for (const float fraction : {0.25f, 0.5f, 0.75f, 1.0f})
                if (std::shared_ptr<FFieldPicture> picture = builder.GetPicture(*field, fraction))
                    picture.reset();
            const double frameMs = ElapsedMs(start);
            queue.Queue->SyncFrame();

            const FFieldFrameBuffer* current = field->GetCurrentFrameBuffer();
            if (frame < WarmFrames || current == nullptr)
                continue;
            const auto copyStart = std::chrono::steady_clock::now();
            copiedBytes = CopyDrawLists(*current, copied);
            copies.push_back(ElapsedMs(copyStart));
            frames.push_back(frameMs);
        }
    }
    queue.Queue->Flush();
    if (!error.empty() || frames.empty())
    {
        std::printf("first field map: %s\n", error.empty() ? "no frame was drawn" : error.c_str());
        return;
    }
    const double frame = Median(std::move(frames));
    const double copy = Median(std::move(copies));
    std::printf("first field map frame of the synthetic disc (the runner's frame with the field's logic and "
                "drawing, then the picture builder's Update and four GetPicture calls; the leader walking): "
                "median %.4f ms, %.2f%% of the %.1f ms game frame; floor: a copy of the frame's %zu bytes of "
                "draw lists, median %.5f ms, %.3f%%; frame / copy = %.0f\n",
                frame, 100.0 * frame / GameFrameMs, GameFrameMs, copiedBytes, copy, 100.0 * copy / GameFrameMs,
                copy > 0.0 ? frame / copy : 0.0);
}

} // namespace Varnoth::Bench
