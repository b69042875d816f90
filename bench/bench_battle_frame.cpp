// One battle frame of the show over the maximal battle: three party gears and eight enemies of 64 bones,
// twelve clones and the stage, each under a looping record with a key-event track and a sequence that
// waits on its tracks, loaded and begun through the show as the rules prepare it (the stage, the scene's
// graphics and the effect set read from a game disc). Each frame is the show's frame step (the camera,
// the stage's palette animations, the objects' frame and drawing, the draw order, the sprite engine's
// frames and ticks, the HUD's list) and its end of frame (the sprites' cells into video memory, the sorted
// draw order, the objects' frame lists handed over and the snapshots swapped). The median frame is printed
// as a fraction of a 240 Hz display frame (4.17 ms); it should stay below 0.25.

#include "bench/BenchTiming.h"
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

void PrintComparison()
{
    const std::unique_ptr<Test::FBattleShowFixture> fixture = BegunBattle();
    for (int i = 0; i < 30; ++i)
        RunFrame(*fixture);
    using FClock = std::chrono::steady_clock;
    std::vector<double> times;
    for (int i = 0; i < 600; ++i)
    {
        const auto start = FClock::now();
        RunFrame(*fixture);
        times.push_back(std::chrono::duration<double, std::milli>(FClock::now() - start).count());
    }
    const double median = Bench::Median(std::move(times));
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
    return 0;
}
