// The sequencer at its bounds and at work. A runaway song: 32 tracks that each run 65,535 commands and
// a one-tick rest every sequencer tick, with a look-ahead that walks its whole 65,536 commands after each
// rest (a loop left open around the loop point sends it round and round), at tempo 255 and the normal
// rate (one sequencer tick a driver tick at most) and at tempo and rate 255 (the cap of 32 sequencer
// ticks a driver tick); and a song whose 32 tracks loop without waiting on the costliest command, 0xB8
// (the reverb settings, which move the reverb's work area again while the song's preset is 0). The
// driver tick's share of SoundCommandsPerDriverTick commands ends such tracks in the driver tick that
// passes it. The render hook holds the driver's lock for one driver tick and at most 184 frames, 4.17 ms
// of sound: the median and worst driver-tick times are printed against that, beside the figures measured
// on the same machine before the share.
//
// Beside it, an ordinary busy song (24 tracks of notes with vibrato, tremolo and pan slides, effects
// coming and going) rendered through the sound host as the audio thread does: the real-time factor.

#include "core/sound/SoundDriverHost.h"
#include "tests/support/sound/BusySongFixture.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Varnoth;
using Asm = Test::FCommandStreamAssembler;

constexpr double LockBudgetMs = 184.0 / 44100 * 1000; // 4.17 ms

// Measured before the driver tick's share of commands, by this program on the development machine
// (Release; each figure the median of three runs).
struct FBefore
{
    double MedianMs;
    double WorstMs;
};
constexpr FBefore RunawayBefore{19.17, 28.66};
constexpr FBefore CappedBefore{758.76, 824.75};
constexpr FBefore CostliestBefore{0.0, 237.21}; // the cut-off of 65,536 commands ended it in one tick
constexpr double BusySongFactorBefore = 75;

// After the prelude's own step, each run: 0x90, 0x91, 0x98 and 12 passes of 5,460 × 0x8A and 0x99, then
// the rest: 65,536 commands, the rest the last that the cut-off allows (the first run has 0x98 0 in the
// place of 0x90).
std::shared_ptr<FSoundSong> RunawaySong(FBytes prelude)
{
    FBytes stream = std::move(prelude);
    const FBytes head = Asm().Rest(1).Command(0x98, {0}).LoopPoint().Command(0x98, {12});
    stream.insert(stream.end(), head.begin(), head.end());
    stream.insert(stream.end(), 5460, 0x8A);
    const FBytes tail = Asm().Command(0x99).Rest(1).End();
    stream.insert(stream.end(), tail.begin(), tail.end());
    return Test::SongOfOneStream(std::move(stream), 32, 5);
}

// 4,000 × 0xB8 10 3 4 and the loop back.
std::shared_ptr<FSoundSong> CostliestCommandSong()
{
    Asm a;
    a.LoopPoint();
    for (int i = 0; i < 4000; ++i)
        a.Command(0xB8, {10, 3, 4});
    return Test::SongOfOneStream(a.End().Take(), 32, 5);
}

struct FTickTimes
{
    double MedianMs = 0;
    double WorstMs = 0;
};

FTickTimes TimeDriverTicks(const std::shared_ptr<FSoundSong>& song, int driverTicks)
{
    FSoundProcessor processor;
    std::unique_ptr<FSoundDriver> driver =
        FSoundDriver::Create(processor, Test::FullDriverTables().BuildTables(), {1, 1});
    const FInstrumentBank bank = Test::SineBank(5);
    driver->LoadInstrumentBank(bank, 0);
    FSoundPlayer* player = driver->AddSong(song);
    driver->PlaySequence(*player, 127, 0);
    std::vector<double> times;
    FTickTimes result;
    for (int i = 0; i < driverTicks; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        driver->Advance();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (player->ActiveMask != 0xFFFFFFFE && player->ActiveMask != 0xFFFFFFFF)
        std::printf("  (the runaway tracks ended: active mask 0x%08x)\n", player->ActiveMask);
    std::sort(times.begin(), times.end());
    result.MedianMs = times[times.size() / 2];
    result.WorstMs = times.back();
    return result;
}

void BM_RunawayTempo255(benchmark::State& state)
{
    const std::shared_ptr<FSoundSong> song = RunawaySong(Asm().Command(0xA0, {255}));
    for (auto _ : state)
        benchmark::DoNotOptimize(TimeDriverTicks(song, 20));
}
BENCHMARK(BM_RunawayTempo255)->Unit(benchmark::kMillisecond)->Iterations(1);

double RenderBusySong(double seconds)
{
    Test::FBusySongHost busy;
    std::array<std::int16_t, 2 * Test::FBusySongHost::BlockFrames> block{};
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < frames; done += Test::FBusySongHost::BlockFrames)
    {
        busy.RenderBlock(block);
        benchmark::DoNotOptimize(block.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RenderBusySong(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state)
        seconds += RenderBusySong(30);
    state.counters["realtime_factor"] = 30 * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_RenderBusySong)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void PrintTicks(const char* name, const FTickTimes& now, const FBefore& before)
{
    std::printf("%s: driver tick median %.3f ms, worst %.3f ms, worst/budget %.3f against the %.2f ms of "
                "sound one hold of the lock covers; before the share: median %.3f ms, worst %.3f ms, "
                "worst/budget %.3f\n",
                name, now.MedianMs, now.WorstMs, now.WorstMs / LockBudgetMs, LockBudgetMs, before.MedianMs,
                before.WorstMs, before.WorstMs / LockBudgetMs);
}

void PrintComparisons()
{
    std::printf("share of a driver tick: %u commands\n", SoundCommandsPerDriverTick);
    PrintTicks("runaway song at tempo 255, rate 256 (200 driver ticks)",
               TimeDriverTicks(RunawaySong(Asm().Command(0xA0, {255})), 200), RunawayBefore);
    PrintTicks(
        "runaway song at tempo and rate 255, capped at 32 sequencer ticks a driver tick (20 driver ticks)",
        TimeDriverTicks(RunawaySong(Asm().Command(0xA0, {255}).Command(0xFD, {255})), 20), CappedBefore);
    PrintTicks("runaway song of the costliest command, 0xB8 (20 driver ticks)",
               TimeDriverTicks(CostliestCommandSong(), 20), CostliestBefore);
    const double busy = RenderBusySong(60);
    std::printf("busy song (24 tracks with modulators, effects) through the host: 60 s of sound in %.0f ms, "
                "real-time factor %.0fx (before the share: %.0fx)\n",
                busy * 1e3, 60 / busy, BusySongFactorBefore);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparisons();
    return 0;
}
