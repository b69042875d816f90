// Music at speed. The host's Render of a busy song (16 tracks of the sine bank, each a looping run of
// notes) for 10 s of output, with a one-second stereo replacement recording playing against the same song
// without one: the ratio with / without is printed. And one song's export (a looping song of about 8 s
// that the export records to its loop end) against the real time of the music: the factor is printed,
// goal >= 20x.

#include "core/formats/WaveMusic.h"
#include "core/sound/MusicExport.h"
#include "core/sound/SoundDriverHost.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/FieldSongFixtures.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{

using namespace Varnoth;
using Asm = Test::FCommandStreamAssembler;
using Clock = std::chrono::steady_clock;

constexpr double RenderedSeconds = 10;

std::shared_ptr<FSoundSong> BusySong()
{
    std::vector<FBytes> tracks;
    for (std::uint8_t t = 0; t < 16; ++t)
    {
        Asm stream;
        stream.LoopPoint();
        for (std::uint8_t n = 0; n < 8; ++n)
            stream.NoteOfLength(100, static_cast<std::uint8_t>((t + n) % 12), 12);
        tracks.push_back(stream.End());
    }
    return Test::SongOfStreams(std::move(tracks), 5);
}

std::shared_ptr<const FWaveMusic> Recording()
{
    auto music = std::make_shared<FWaveMusic>();
    music->SampleRate = 44100;
    music->Channels = 2;
    for (int i = 0; i < 44100; ++i)
    {
        const double v = 12000 * std::sin(2 * 3.14159265358979 * 441 * i / 44100.0);
        music->Samples.push_back(static_cast<std::int16_t>(v));
        music->Samples.push_back(static_cast<std::int16_t>(-v));
    }
    music->HasLoop = true;
    music->LoopEnd = 44100;
    return music;
}

// Seconds to render the song for RenderedSeconds.
double RenderSong(bool withReplacement)
{
    auto host = FSoundDriverHost::Create(Test::FullDriverTables().BuildTables(), {1, 1});
    const FInstrumentBank bank = Test::SineBank(5);
    std::shared_ptr<FSoundSong> song = BusySong();
    if (withReplacement)
        song->Replacement = Recording();
    {
        FSoundDriverLock lock = host->Lock();
        lock.Driver().LoadInstrumentBank(bank, 0);
        lock.Driver().PlaySequence(*lock.Driver().AddSong(song), 127, 0);
    }
    std::vector<std::int16_t> block(2 * 512);
    const auto frames = static_cast<std::uint64_t>(RenderedSeconds * 44100);
    const Clock::time_point start = Clock::now();
    for (std::uint64_t done = 0; done < frames; done += 512)
        host->Render(block);
    benchmark::DoNotOptimize(block.data());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_RenderWithReplacement(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(RenderSong(state.range(0) != 0));
}
BENCHMARK(BM_RenderWithReplacement)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

// One song of about 8 s (a loop of 8 notes of 96 ticks) exported: seconds taken and seconds of music.
std::pair<double, double> ExportOneSong()
{
    Test::FFieldSongDiscOptions options;
    options.Table = {{FieldSongNoBank, 2}};
    Test::FSmdsWriter writer;
    writer.SongId = Test::FixtureSongId(0);
    writer.BankId = 0x21;
    for (std::uint8_t t = 0; t < 8; ++t)
    {
        Asm stream;
        stream.LoopPoint();
        for (std::uint8_t n = 0; n < 8; ++n)
            stream.NoteOfLength(100, static_cast<std::uint8_t>((t + n) % 12), 96);
        writer.Tracks.push_back(stream.End());
    }
    options.Songs[0] = writer.Build();
    const auto disc = Test::MakeFieldSongDisc(options);
    Test::FTempFolder temp;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(temp.Path());
    auto job = FDiscAudio::Create(disc->Disc, disc->Index(), folder, disc->Options());
    if (!job)
    {
        std::fprintf(stderr, "export: %s\n", std::string(job.ErrorText()).c_str());
        return {0, 0};
    }
    const Clock::time_point start = Clock::now();
    for (;;)
    {
        TResult<bool> step = ExportSong(**job);
        if (!step)
        {
            std::fprintf(stderr, "export: %s\n", std::string(step.ErrorText()).c_str());
            return {0, 0};
        }
        if (*step)
            break;
    }
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "original"))
        bytes = entry.file_size();
    return {taken, double(bytes) / (4.0 * 44100)};
}

void PrintComparisons()
{
    const double without = Bench::MedianSeconds(3, [] { return RenderSong(false); });
    const double with = Bench::MedianSeconds(3, [] { return RenderSong(true); });
    std::printf("render of %g s of a busy song: %.1f ms without a replacement, %.1f ms with one, ratio "
                "with / without %.2f\n",
                RenderedSeconds, without * 1e3, with * 1e3, with / without);
    const auto [taken, music] = ExportOneSong();
    if (taken > 0)
        std::printf("export of one song (%.1f s of music): %.1f ms, real-time factor %.0fx (goal >= 20x)\n",
                    music, taken * 1e3, music / taken);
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
