// The movie player at speed. A 320 x 224 movie of 150 frames with XA sound (a sine, as the fixtures make
// it) on a fixture disc is played game frame by game frame through Update, the host rendering one game
// frame of output after each, as the audio device would. The median and the worst Update are held against
// one game frame (16.68 ms, the limit), and the worst against its goal of at most 1 ms for every Update of
// the movie, beside the worst of the same movie played with the read-ahead all at once (the player's first
// form) in the same run; the whole movie's Updates against ffmpeg decoding the same file with its psxstr
// demuxer and mdec decoder to the null muxer on one thread in the same run (its -benchmark real time),
// five runs each taking turns, and their medians: the ratio ffmpeg / ours is printed.

#include "core/disc/DiscFileIndex.h"
#include "core/sound/GameSoundSession.h"
#include "core/sound/MoviePlayer.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/sound/MovieFixtures.h"
#include "tests/support/sound/SoundDiscFixture.h"

#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Varnoth;

constexpr double GameFrameSeconds = 1.0 / 59.94; // 16.68 ms
constexpr double WorstUpdateGoalSeconds = 1e-3;

Test::FSoundMovieSpec Spec()
{
    Test::FSoundMovieSpec spec;
    spec.Width = 320;
    spec.Height = 224;
    spec.Frames = 150;
    return spec;
}

struct FRig
{
    std::unique_ptr<Test::FSoundDisc> Disc;
    std::unique_ptr<FGameSoundSession> Session;
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
};

FRig& Rig()
{
    static FRig rig = []
    {
        FRig made;
        const Test::FSoundMovieSpec spec = Spec();
        Test::FSoundDiscContents contents;
        contents.Movies.push_back({Test::SoundMovieSectorCount(spec), [spec](std::uint32_t lba)
                                   { return Test::MakeSoundMovie(spec, lba).Sectors; }});
        made.Disc = Test::MakeSoundDisc(contents);
        auto session = FGameSoundSession::Start(made.Disc->Disc, made.Disc->Options());
        if (!session)
        {
            std::fprintf(stderr, "session: %s\n", std::string(session.ErrorText()).c_str());
            std::abort();
        }
        made.Session = std::move(*session);
        made.Session->Host()->OutputLatency = 2048;
        const auto movie = FindDiscMovie(made.Session->FileIndex(), 0);
        made.First = movie->first;
        made.Count = movie->second;
        return made;
    }();
    return rig;
}

// One whole play: each Update's seconds.
std::vector<double> PlayMovie(EMovieReadAhead readAhead = EMovieReadAhead::Spread)
{
    FRig& rig = Rig();
    FMovieParameters parameters;
    parameters.FirstShownFrame = 1;
    parameters.LastFrame = 233;
    parameters.Audio = 1;
    parameters.ReadAhead = readAhead;
    FMoviePlayer player(rig.Disc->Disc, rig.First, rig.Count, parameters, rig.Session->Host());
    FSoundDriverHost& host = *rig.Session->Host();
    std::vector<std::int16_t> output;
    std::vector<double> updates;
    for (std::int64_t n = 0;; ++n)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto playing = player.Update(FPadSample{});
        updates.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!playing)
        {
            std::fprintf(stderr, "update: %s\n", std::string(playing.ErrorText()).c_str());
            std::abort();
        }
        if (!*playing)
            break;
        // One game frame of output: the audio device's pull, the driver's ticks and the CD input drained.
        const std::int64_t frames = (n + 1) * MovieClockUnitsPerGameFrame / MovieClockUnitsPerSample -
                                    n * MovieClockUnitsPerGameFrame / MovieClockUnitsPerSample;
        output.resize(static_cast<std::size_t>(2 * frames));
        host.Render(output);
    }
    return updates;
}

constexpr int LeastOfPlays = 5;

// The worst over the movie of each Update's least time in LeastOfPlays plays, for the spread read-ahead
// and for the one all at once, their plays taking turns.
struct FWorstUpdates
{
    double Spread = 0;
    double AtOnce = 0;
    std::size_t SpreadUpdate = 0; // which Update it is, from 1
    double SecondSpread = 0;      // the worst among the others
};
FWorstUpdates WorstOfLeastUpdates()
{
    std::vector<double> least[2];
    for (int play = 0; play < LeastOfPlays; ++play)
        for (int form = 0; form < 2; ++form)
        {
            const std::vector<double> updates =
                PlayMovie(form == 0 ? EMovieReadAhead::Spread : EMovieReadAhead::AllAtOnce);
            if (least[form].empty())
                least[form] = updates;
            for (std::size_t n = 0; n < std::min(least[form].size(), updates.size()); ++n)
                least[form][n] = std::min(least[form][n], updates[n]);
        }
    FWorstUpdates worst;
    const auto spread = std::max_element(least[0].begin(), least[0].end());
    worst.Spread = *spread;
    worst.SpreadUpdate = static_cast<std::size_t>(spread - least[0].begin()) + 1;
    *spread = 0;
    worst.SecondSpread = *std::max_element(least[0].begin(), least[0].end());
    worst.AtOnce = *std::max_element(least[1].begin(), least[1].end());
    return worst;
}

double Sum(const std::vector<double>& times)
{
    double total = 0;
    for (double t : times)
        total += t;
    return total;
}

void BM_PlayMovie(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayMovie().size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Spec().Frames);
}
BENCHMARK(BM_PlayMovie)->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintComparisons()
{
    std::vector<double> updates = PlayMovie();
    std::sort(updates.begin(), updates.end());
    const double median = updates[updates.size() / 2];
    const double worst = updates.back();
    std::printf(
        "movie player Update, %zu game frames of a %ux%u movie with sound: median %.1f us (%.2f%% of a "
        "game frame), worst %.3f ms (%.1f%% of the 16.68 ms limit)\n",
        updates.size(), Spec().Width, Spec().Height, median * 1e6, 100 * median / GameFrameSeconds,
        worst * 1e3, 100 * worst / GameFrameSeconds);
    // The machine's other work only ever adds to an Update's time: each Update's least over five plays,
    // taking turns with the read-ahead all at once, and the worst of those.
    const FWorstUpdates worstUpdates = WorstOfLeastUpdates();
    const double spreadWorst = worstUpdates.Spread;
    const double atOnceWorst = worstUpdates.AtOnce;
    char verdict[64];
    if (spreadWorst <= WorstUpdateGoalSeconds)
        std::snprintf(verdict, sizeof verdict, "goal met");
    else
        std::snprintf(verdict, sizeof verdict, "short by %.3f ms",
                      (spreadWorst - WorstUpdateGoalSeconds) * 1e3);
    std::printf(
        "worst Update (each Update's least of %d plays) %.3f ms, at Update %zu (the next worst %.3f ms); "
        "reading all ahead at once %.3f ms; ratio at once/spread %.2f (goal: every Update at most %.1f "
        "ms): %s\n",
        LeastOfPlays, spreadWorst * 1e3, worstUpdates.SpreadUpdate, worstUpdates.SecondSpread * 1e3,
        atOnceWorst * 1e3, atOnceWorst / spreadWorst, WorstUpdateGoalSeconds * 1e3, verdict);

    const auto ffmpeg = Test::FindTool("ffmpeg");
    if (!ffmpeg)
    {
        std::printf("whole movie: varnoth %.1f ms (ffmpeg not installed)\n", Sum(PlayMovie()) * 1e3);
        return;
    }
    Test::FTempFolder folder;
    const auto path = folder.Write("movie.str", Test::MakeSoundMovie(Spec()).Sectors);
    const Bench::FMovieComparison compared =
        Bench::CompareWithFfmpegMovie(*ffmpeg, path, 5, [] { return Sum(PlayMovie()); });
    if (!compared.Peer)
    {
        std::printf("whole movie: varnoth %.1f ms; ffmpeg gave no benchmark figure\n", compared.Ours * 1e3);
        return;
    }
    const double mine = compared.Ours;
    const double peer = *compared.Peer;
    std::printf(
        "whole movie of %u frames with sound: varnoth's Updates %.1f ms, ffmpeg -threads 1 psxstr %.1f ms, "
        "ratio ffmpeg/varnoth %.2f\n",
        Spec().Frames, mine * 1e3, peer * 1e3, peer / mine);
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
