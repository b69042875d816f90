// One battle frame of the show over the maximal battle: three party gears and eight enemies of 64 bones,
// twelve clones and the stage, each under a looping record with a key-event track and a sequence that
// waits on its tracks, loaded and begun through the show as the rules prepare it (the stage, the scene's
// graphics and the effect set read from a game disc). Each frame is the show's frame step (the camera,
// the stage's palette animations, the objects' frame and drawing, the draw order, the sprite engine's
// frames and ticks, the HUD's list) and its end of frame (the sprites' cells into video memory, the sorted
// draw order, the objects' frame lists handed over and the snapshots swapped). The median frame is printed
// as a fraction of a 240 Hz display frame (4.17 ms); it should stay below 0.25.
//
// Beside it, the sprite actors' engine tick on its own: 11 actors and 40 effect sprites running looping
// byte-code (frame steps, speeds, turns, aims and sub-commands), with 32 trails and 16 anchor links live
// over a stage floor, as a share of the same display frame.

#include "bench/BenchTiming.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/battleshow/ActorRig.h"
#include "tests/support/battleshow/BattleShowFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Varnoth;

constexpr double DisplayFrameMs = 1000.0 / 240.0; // 4.17 ms
constexpr double FrameGoal = 0.25;

std::unique_ptr<Test::FBattleShowFixture> BegunBattle()
{
    auto fixture = std::make_unique<Test::FBattleShowFixture>();
    fixture->BeginMaximalBattle();
    return fixture;
}

// One frame of the show; the recording HUD and sound set forget their calls so that they do not grow.
void RunFrame(Test::FBattleShowFixture& fixture)
{
    fixture.Show->StepFrame(0, 0, 0);
    benchmark::DoNotOptimize(fixture.Show->EndFrameSlot());
    fixture.Hud.Clear();
    fixture.Sound.Clear();
}

bool Faulted(const Test::FBattleShowFixture& fixture)
{
    return fixture.Show->State.FaultCode != 0;
}

void BM_BattleShowFrame(benchmark::State& state)
{
    const std::unique_ptr<Test::FBattleShowFixture> fixture = BegunBattle();
    for (auto _ : state)
        RunFrame(*fixture);
    if (Faulted(*fixture))
        state.SkipWithError("the show faulted");
}
BENCHMARK(BM_BattleShowFrame)->Unit(benchmark::kMicrosecond);

// The median of 600 timed calls after 30 untimed ones, in milliseconds.
template <class F> double MedianMilliseconds(F&& step)
{
    for (int i = 0; i < 30; ++i)
        step();
    using FClock = std::chrono::steady_clock;
    return Bench::MedianSeconds(
        600,
        [&step]
        {
            const auto start = FClock::now();
            step();
            return std::chrono::duration<double, std::milli>(FClock::now() - start).count();
        });
}

constexpr std::int32_t ActorCount = 11;
constexpr std::int32_t EffectSpriteCount = 40;
constexpr std::int32_t TrailCount = 32;
constexpr std::int32_t LinkCount = 16;

// A sequence that never ends: speeds, a turn, an aim at the target point, frame steps and waits.
FBytes LoopingProgram(bool trail, bool link)
{
    Test::FActorAssembler program;
    if (trail)
        program.Sub(1, {0x80}); // the trail's length and selector bytes from the data table
    if (link)
        program.Sub(3, {0x00}); // the target pinned by its anchor 0 to this sprite's anchor 0
    program.Label("loop")
        .Sub(40, {2})
        .Sub(42, {0})
        .Op(0x31)
        .Sub(9)
        .Sub(28)
        .Op(0x32)
        .Sub(13, {4})
        .Op(0x30)
        .ToLabel(0xE1, "loop");
    return program.Finish();
}

// The actors ticking: the sprites made as the performance machine makes them, their tasks started by
// their own byte-code in the first ticks.
struct FActorTickBench
{
    std::unique_ptr<Test::FActorRig> Rig = std::make_unique<Test::FActorRig>();

    FActorTickBench()
    {
        const Test::FStageFloorBuilder floor = Test::MakeGridFloor(8, 8, 256);
        Rig->Floor.Assign(floor.Vertices, floor.Triangles);
        const FBytes data = {6, 0, 0, 0};
        Test::FActorProgramFile& plain = Rig->AddProgram(LoopingProgram(false, false), data);
        Test::FActorProgramFile& trailing = Rig->AddProgram(LoopingProgram(true, false), data);
        Test::FActorProgramFile& linking = Rig->AddProgram(LoopingProgram(false, true), data);
        Test::FActorProgramFile& both = Rig->AddProgram(LoopingProgram(true, true), data);
        std::vector<FSprite*> sprites;
        for (std::int32_t i = 0; i < ActorCount + EffectSpriteCount; ++i)
        {
            const bool trail = i < TrailCount;
            const bool link = i >= ActorCount + EffectSpriteCount - LinkCount;
            const Test::FActorProgramFile& file = trail && link ? both
                                                  : trail       ? trailing
                                                  : link        ? linking
                                                                : plain;
            FSprite& sprite = Rig->SpriteRunning(
                file, {static_cast<std::int16_t>(24 * i), -64, static_cast<std::int16_t>(16 * i)});
            // Parts of kind 1 with a pose, as the links need; the frame steps keep the frame.
            sprite.Flags = (sprite.Flags & ~SpriteFlags::ClassMask) | 1;
            sprite.HasDataBlock = 1;
            sprite.DataBlockPos = static_cast<std::int32_t>(file.File.AnimationTable + 4);
            sprite.Words = {static_cast<std::int16_t>(512 - 8 * i), -32, static_cast<std::int16_t>(8 * i)};
            sprite.Speed = 4096;
            sprite.Wait = 1; // runs at the first tick
            sprites.push_back(&sprite);
            if (i < ActorCount)
            {
                Rig->Actors.Slots[static_cast<std::size_t>(i)] = &sprite;
                Rig->Actors.OwnedSlots[static_cast<std::size_t>(i)] = &sprite;
            }
        }
        for (std::size_t i = 0; i < sprites.size(); ++i)
            sprites[i]->Link = sprites[(i + 1) % sprites.size()];
    }

    void Tick()
    {
        Rig->Engine.Tick();
        Rig->Services.Calls.clear();
    }
    bool Faulted() const { return Rig->Engine.FaultCode != 0; }
    // The live tasks besides the sprites.
    std::int32_t LiveTasks(const auto& pool) const
    {
        std::int32_t live = 0;
        for (const auto& task : pool)
            live += task->Active;
        return live;
    }
};

void BM_ActorTick(benchmark::State& state)
{
    FActorTickBench bench;
    for (auto _ : state)
        bench.Tick();
    if (bench.Faulted())
        state.SkipWithError("the actors' engine faulted");
}
BENCHMARK(BM_ActorTick)->Unit(benchmark::kMicrosecond);

void PrintActorTick()
{
    FActorTickBench bench;
    const double median = MedianMilliseconds([&bench] { bench.Tick(); });
    const FBattleSpriteActors& actors = bench.Rig->Actors;
    std::printf(
        "sprite actors' engine tick (%d actors and %d effect sprites running byte-code, %d trails and "
        "%d anchor links live): median %.4f ms, %.4f of a %.2f ms display frame%s\n",
        ActorCount, EffectSpriteCount, bench.LiveTasks(actors.Trails), bench.LiveTasks(actors.AnchorLinks),
        median, median / DisplayFrameMs, DisplayFrameMs,
        bench.Faulted() ? " -- the actors' engine faulted" : "");
}

void PrintComparison()
{
    const std::unique_ptr<Test::FBattleShowFixture> fixture = BegunBattle();
    const double median = MedianMilliseconds([&fixture] { RunFrame(*fixture); });
    std::printf("battle show frame (step and end of frame) of the maximal battle (24 objects of 64 bones and "
                "the stage): median %.3f ms, %.3f of a %.2f ms display frame (goal below %.2f)%s\n",
                median, median / DisplayFrameMs, DisplayFrameMs, FrameGoal,
                Faulted(*fixture) ? " -- the show faulted" : "");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparison();
    PrintActorTick();
    return 0;
}
