// The sequencer at its bounds and at work. A runaway song: 32 tracks that each run 65,535 commands and
// a one-tick rest every sequencer tick, with a look-ahead that walks its whole 65,536 commands after each
// rest (a loop left open around the loop point sends it round and round), at tempo 255 and the normal
// rate (one sequencer tick a driver tick at most) and at tempo and rate 255 (the cap of 32 sequencer
// ticks a driver tick). The render hook holds the driver's lock for one driver tick and at most 184
// frames, 4.17 ms of sound: the median and worst driver-tick times are printed against that.
//
// Beside it, an ordinary busy song (24 tracks of notes with vibrato, tremolo and pan slides, effects
// coming and going) rendered through the sound host as the audio thread does: the real-time factor.

#include "core/sound/SoundDriverHost.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Varnoth;
using Asm = Test::FCommandStreamAssembler;

constexpr double LockBudgetMs = 184.0 / 44100 * 1000; // 4.17 ms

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
    Test::FSmdsWriter writer;
    writer.BankId = 5;
    writer.Tracks.assign(32, {});
    writer.Tracks[0] = stream;
    const std::uint16_t offset = writer.TrackOffsets()[0];
    for (std::size_t i = 1; i < 32; ++i)
        writer.RawTrackOffsets[i] = offset; // every track plays the one stream
    return std::make_shared<FSoundSong>(Test::ParseSongFixture(writer));
}

struct FTickTimes
{
    double MedianMs = 0;
    double WorstMs = 0;
    std::uint64_t SequencerTicks = 0;
};

FTickTimes TimeDriverTicks(FBytes prelude, int driverTicks)
{
    FSoundProcessor processor;
    std::unique_ptr<FSoundDriver> driver =
        FSoundDriver::Create(processor, Test::FullDriverTables().BuildTables(), {1, 1});
    const FInstrumentBank bank = Test::SineBank(5);
    driver->LoadInstrumentBank(bank, 0);
    FSoundPlayer* player = driver->AddSong(RunawaySong(std::move(prelude)));
    driver->PlaySequence(*player, 127, 0);
    std::vector<double> times;
    FTickTimes result;
    for (int i = 0; i < driverTicks; ++i)
    {
        const std::uint32_t loops = player->Tracks[5].LoopCount;
        const auto start = std::chrono::steady_clock::now();
        driver->Advance();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        result.SequencerTicks += player->Tracks[5].LoopCount - loops;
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
    for (auto _ : state)
        benchmark::DoNotOptimize(TimeDriverTicks(Asm().Command(0xA0, {255}), 20));
}
BENCHMARK(BM_RunawayTempo255)->Unit(benchmark::kMillisecond)->Iterations(1);

// A busy ordinary song: 24 tracks, each a loop of notes of its own with modulators and pan slides.
std::shared_ptr<FSoundSong> BusySong()
{
    Test::FSmdsWriter writer;
    writer.BankId = 5;
    writer.Tracks.push_back({});
    for (std::uint8_t i = 0; i < 24; ++i)
    {
        Asm a;
        a.Command(0xA0, {140}).Command(0x94, {static_cast<std::uint8_t>(3 + i % 4)});
        a.Command(0xD8, {static_cast<std::uint8_t>(6 + i % 5), 3, 4}).Command(0xE4, {12, 2, 0});
        a.Command(0xE8, {static_cast<std::uint8_t>(0x10 + 4 * i)}).LoopPoint();
        for (std::uint8_t n = 0; n < 8; ++n)
            a.Note(static_cast<std::uint8_t>(0x40 + n * 4), static_cast<std::uint8_t>((n * 5 + i) % 12),
                   static_cast<std::uint8_t>(9 + (n + i) % 5));
        a.Command(0xEA, {24, static_cast<std::uint8_t>(0x70 - 4 * i)}).Rest(12).End();
        writer.Tracks.push_back(a.Take());
    }
    return std::make_shared<FSoundSong>(Test::ParseSongFixture(writer));
}

double RenderBusySong(double seconds)
{
    auto host = FSoundDriverHost::Create(Test::FullDriverTables().BuildTables(), {1, 1});
    const FInstrumentBank bank = Test::SineBank(5, 6000);
    const FSoundSequence effects = Test::EffectSetOfStreams(
        1, {{Asm().Note(0x60, 3, 9).Note(0x50, 7, 9).End(), Asm().Command(0xB6).Note(0x30, 0, 6).End()}}, 5);
    {
        FSoundDriverLock lock = host->Lock();
        lock.Driver().LoadInstrumentBank(bank, 0);
        lock.Driver().AddSequence(effects);
        lock.Driver().PlaySequence(*lock.Driver().AddSong(BusySong()), 127, 0);
    }
    std::vector<std::int16_t> buffer(2 * 1024);
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < frames; done += 1024)
    {
        if (done % (44100 / 4) < 1024)
            host->Lock().Driver().PlayEffectAuto(1 << 16);
        host->Render(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    host->Lock().Driver().RemoveSequence(effects);
    return elapsed;
}

void BM_RenderBusySong(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state)
        seconds += RenderBusySong(30);
    state.counters["realtime_factor"] = 30 * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_RenderBusySong)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void PrintComparisons()
{
    const FTickTimes normal = TimeDriverTicks(Asm().Command(0xA0, {255}), 200);
    std::printf("runaway song at tempo 255, rate 256: %llu sequencer ticks in 200 driver ticks; driver tick "
                "median %.2f ms, worst %.2f ms, against the %.2f ms of sound one hold of the lock covers "
                "(worst/budget %.2f)\n",
                static_cast<unsigned long long>(normal.SequencerTicks), normal.MedianMs, normal.WorstMs,
                LockBudgetMs, normal.WorstMs / LockBudgetMs);
    const FTickTimes capped = TimeDriverTicks(Asm().Command(0xA0, {255}).Command(0xFD, {255}), 20);
    std::printf("runaway song at tempo and rate 255 (capped at %u sequencer ticks a driver tick): %llu "
                "sequencer ticks in 20 driver ticks; driver tick median %.1f ms, worst %.1f ms (worst/budget "
                "%.0f)\n",
                SoundSequencerTicksPerDriverTick, static_cast<unsigned long long>(capped.SequencerTicks),
                capped.MedianMs, capped.WorstMs, capped.WorstMs / LockBudgetMs);
    const double busy = RenderBusySong(60);
    std::printf("busy song (24 tracks with modulators, effects) through the host: 60 s of sound in %.0f ms, "
                "real-time factor %.0fx\n",
                busy * 1e3, 60 / busy);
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
