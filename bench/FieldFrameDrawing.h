#pragma once

// The field frame benchmark's stage of the whole drawn frame; included once, by bench_field_frame.cpp.
//
// FFieldDrawing::DrawFrame on the heavy drawn map of the test support (tests/support/fielddraw/
// HeavyDrawnMap.h): the heavy map's session (64 walkers, two followers, four message windows open) with
// 4,000 textured scenery polygons in 64 parts, its 66 actors sprite actors of the field's own sprites on a
// floor that shows a shadow, whose walk spawns small model children, 32 line scrolls, 64 particle effects
// of 8 emitters x 32 particles and face portraits in the windows; eight of the walkers drawn as gear
// performers (one model set of eight posed and animated gears in the frame's gear model list), and the
// party drawn through the party looks with the four look options on (the leader as the pilot persona's
// sprite, character 1 recoloured, each a copy in a look slot). The drawing is a real one (its tables
// filled with what the frame reads), both the session's drawing services and the step's sink, and fills the
// host's two frame buffers in turn; the leader walks right and left under the player's pad as in the session
// stage, and each frame goes on from the last. The median DrawFrame is printed as a share of the 4.17 ms
// display frame (240 Hz) beside the goal of 1 ms or less, and as a ratio to the session's StepFrame alone,
// timed on an identical second session (the same map, disc and pads, stepped with the fixture's recording
// sink) taking turns with the drawn one, a block of frames each, in the same run.

#include "bench/BenchTiming.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "tests/support/fielddraw/HeavyDrawnMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Bench
{

namespace FieldDrawingStage
{

inline constexpr double DisplayFrameMs = 1000.0 / 240.0;
inline constexpr double GoalMs = 1.0;
// Past the entry's fade and the four windows' opening, and the particles' first births one a frame,
// into their steady cycle.
inline constexpr int RunUpFrames = 100;

// The leader walks right for 100 frames and then left for 100 (the game's pad word).
inline std::uint16_t LeaderButtons(std::int32_t frame) noexcept
{
    return (frame / 100) % 2 == 0 ? std::uint16_t{0x2000} : std::uint16_t{0x8000};
}

// A session on the heavy drawn map whose frames are either drawn (DrawFrame into the host's two frame
// buffers in turn) or only stepped (StepFrame with the fixture's sink). Prepare makes the frame's pad
// samples and does the host's work between frames (the written rectangles taken, the fakes' records
// forgotten; for a stepped session also the sprite engine's cells taken into video memory, which a drawn
// frame does itself); Step is the timed frame.
class FDrawnHeavyField
{
  public:
    explicit FDrawnHeavyField(bool drawn) : Drawn(drawn)
    {
        for (std::unique_ptr<FFieldFrameBuffer>& frame : Frames)
            frame = std::make_unique<FFieldFrameBuffer>();
        if (FOptionalError entered = Field.Enter())
        {
            Setup = "the heavy drawn map: " + std::string(entered.ErrorText());
            return;
        }
        for (int frame = 0; frame < RunUpFrames && !Setup; ++frame)
        {
            Prepare();
            Setup = Step();
        }
        if (Setup)
            return;
        const Test::FHeavyDrawnFieldCounts counts = Test::CountHeavyDrawnField(Field.Session());
        const FSceneryModel* scenery = Field.Drawing->Scenery ? &*Field.Drawing->Scenery : nullptr;
        if (Field.Session().Phase != EFieldPhase::Running)
            Setup = "the heavy drawn map does not reach its running phase";
        else if (counts.OpenWindows != 4)
            Setup = "the heavy drawn map has " + std::to_string(counts.OpenWindows) +
                    " message windows open, not 4";
        else if (scenery == nullptr || scenery->Parts.size() != Test::HeavyDrawnMapSceneryParts ||
                 scenery->Polygons.size() != Test::HeavyDrawnMapSceneryPolygons)
            Setup = "the heavy drawn map's scenery is not 4000 polygons in 64 parts";
        else if (counts.RunningEffects != Test::HeavyDrawnMapParticleEffects)
            Setup = "the heavy drawn map runs " + std::to_string(counts.RunningEffects) +
                    " particle effects, not 64";
        else if (counts.LineScrolls != Test::HeavyDrawnMapLineScrolls)
            Setup = "the heavy drawn map has " + std::to_string(counts.LineScrolls) + " line scrolls, not 32";
        if (Setup || !Drawn)
            return;
        const Test::FHeavyDrawnFrameCounts drawnCounts = Test::CountHeavyDrawnFrame(*Field.Drawing);
        if (drawnCounts.GearPerformers != Test::HeavyDrawnMapGearPerformers)
            Setup = "the heavy drawn map draws " + std::to_string(drawnCounts.GearPerformers) +
                    " gear performers, not 8";
        else if (drawnCounts.LookCopies != Test::HeavyDrawnMapLookCopies)
            Setup = "the heavy drawn map draws " + std::to_string(drawnCounts.LookCopies) +
                    " party look copies, not 2";
    }

    const std::optional<std::string>& SetupError() const { return Setup; }

    void Prepare()
    {
        Field.AfterStep();
        Samples = Field.Samples(LeaderButtons(Frame));
        Current = static_cast<std::size_t>(Frame % 2);
    }

    std::optional<std::string> Step()
    {
        const FOptionalError error = Drawn ? Field.Draw(Samples, *Frames[Current]) : Field.Step(Samples);
        ++Frame;
        if (error)
            return std::string(error.ErrorText());
        return std::nullopt;
    }

    // The frame buffer filled last.
    const FFieldFrameBuffer& LastFrame() const { return *Frames[Current]; }
    Test::FHeavyDrawnField& DrawnField() { return Field; }

  private:
    bool Drawn;
    Test::FHeavyDrawnField Field;
    std::array<std::unique_ptr<FFieldFrameBuffer>, 2> Frames;
    std::size_t Current = 0;
    std::vector<FPadSample> Samples;
    std::int32_t Frame = 0;
    std::optional<std::string> Setup;
};

template <class F> double MilliSecondsOfFrame(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline void RunHeavyFieldFrames(benchmark::State& state, bool drawn)
{
    FDrawnHeavyField field(drawn);
    if (field.SetupError())
    {
        state.SkipWithError(field.SetupError()->c_str());
        return;
    }
    std::vector<double> times;
    std::optional<std::string> error;
    for (auto _ : state)
    {
        field.Prepare();
        const double ms = MilliSecondsOfFrame([&] { error = field.Step(); });
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        if (error)
        {
            state.SkipWithError(error->c_str());
            return;
        }
    }
    state.counters["display_frame_share_percent"] = 100.0 * Median(std::move(times)) / DisplayFrameMs;
    state.counters["goal_share_percent"] = 100.0 * GoalMs / DisplayFrameMs;
    if (drawn)
    {
        const FFieldFrameBuffer& frame = field.LastFrame();
        state.counters["scenery_polygons"] = static_cast<double>(frame.SceneryOutput.DrawOrder.size());
        state.counters["sprite_parts"] = static_cast<double>(frame.SpriteParts.size());
        state.counters["particle_quads"] = static_cast<double>(frame.ParticleQuads.size());
        state.counters["gear_model_pieces"] = static_cast<double>(frame.GearModels.Pieces.size());
        state.counters["draw_order"] = static_cast<double>(frame.DrawOrder.size());
        state.counters["layer_primitives"] = static_cast<double>(frame.Layer.size());
    }
}

inline void DrawFrameOfTheHeavyDrawnMap(benchmark::State& state)
{
    RunHeavyFieldFrames(state, true);
}
inline void StepFrameOfTheHeavyDrawnMap(benchmark::State& state)
{
    RunHeavyFieldFrames(state, false);
}
BENCHMARK(DrawFrameOfTheHeavyDrawnMap)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(StepFrameOfTheHeavyDrawnMap)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace FieldDrawingStage

// Prints this stage's comparison lines after the registered benchmarks ran.
inline void PrintFieldDrawingComparison()
{
    using namespace FieldDrawingStage;
    FDrawnHeavyField drawn(true);
    FDrawnHeavyField stepped(false);
    for (const FDrawnHeavyField* field : {&drawn, &stepped})
        if (field->SetupError())
        {
            std::printf("field DrawFrame: %s\n", field->SetupError()->c_str());
            return;
        }

    // Taking turns a block of frames each, so that the machine's load falls on both alike while each
    // runs from its own warm caches (frame by frame, each session's step would run after the other's
    // frame had taken the caches); the two sessions go through the same frames.
    constexpr int Rounds = 20;
    constexpr int BlockFrames = 100;
    constexpr int WarmUpFrames = 60;
    std::vector<double> draws;
    std::vector<double> steps;
    std::optional<std::string> error;
    const auto timeBlock = [&error](FDrawnHeavyField& field, int frames, std::vector<double>* times)
    {
        for (int i = 0; i < frames && !error; ++i)
        {
            field.Prepare();
            const double ms = MilliSecondsOfFrame([&] { error = field.Step(); });
            if (times != nullptr)
                times->push_back(ms);
        }
    };
    timeBlock(drawn, WarmUpFrames, nullptr);
    timeBlock(stepped, WarmUpFrames, nullptr);
    for (int round = 0; round < Rounds && !error; ++round)
    {
        timeBlock(drawn, BlockFrames, &draws);
        timeBlock(stepped, BlockFrames, &steps);
    }
    if (error)
    {
        std::printf("field DrawFrame: %s\n", error->c_str());
        return;
    }
    const double draw = Median(std::move(draws));
    const double step = Median(std::move(steps));

    const FFieldFrameBuffer& frame = drawn.LastFrame();
    const Test::FHeavyDrawnFieldCounts counts = Test::CountHeavyDrawnField(drawn.DrawnField().Session());
    const Test::FHeavyDrawnFrameCounts drawnCounts = Test::CountHeavyDrawnFrame(*drawn.DrawnField().Drawing);
    const std::size_t shadows =
        static_cast<std::size_t>(std::count_if(frame.SpriteInstances.begin(), frame.SpriteInstances.end(),
                                               [](const FSpriteInstance& i) { return i.Shadow != 0; }));
    std::printf(
        "field DrawFrame of the heavy drawn map (%d scenery polygons in %d parts, %d sprite actors of which "
        "%d on screen and %d drawn as gear performers, %d party look copies, %d spawned children, %d message "
        "windows, %d line scrolls queuing %d copies, %d particle effects with %d particles drawn): median "
        "%.4f ms, %.2f%% of the %.2f ms display frame; goal: 1 ms or less (%.2f%%), %s\n",
        Test::HeavyDrawnMapSceneryPolygons, Test::HeavyDrawnMapSceneryParts, Test::HeavyMapActors,
        counts.OnScreenSpriteActors, drawnCounts.GearPerformers, drawnCounts.LookCopies,
        counts.SpawnedChildren, counts.OpenWindows, counts.LineScrolls, counts.LineScrollCopies,
        counts.RunningEffects, counts.DrawnParticles, draw, 100.0 * draw / DisplayFrameMs, DisplayFrameMs,
        100.0 * GoalMs / DisplayFrameMs, draw <= GoalMs ? "met" : "not met");
    std::printf(
        "  StepFrame alone on the same map: median %.4f ms; DrawFrame / StepFrame = %.2f (the drawing's own "
        "work beside the step about %.4f ms)\n",
        step, draw / step, draw - step);
    std::printf(
        "  the last drawn frame: %zu visible scenery polygons, %zu sprite instances (%zu shadows), %zu "
        "sprite parts, %zu child model primitives, %zu gear model pieces with %zu primitives, %zu particle "
        "quads, %zu draw-order entries, %zu layer primitives\n",
        frame.SceneryOutput.DrawOrder.size(), frame.SpriteInstances.size(), shadows, frame.SpriteParts.size(),
        frame.SpriteModelOutput.Primitives.size(), frame.GearModels.Pieces.size(),
        frame.GearModels.Primitives.size(), frame.ParticleQuads.size(), frame.DrawOrder.size(),
        frame.Layer.size());
}

} // namespace Varnoth::Bench
