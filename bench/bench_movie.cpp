// Movie pictures at speed. A 320 x 224 movie of 300 frames, made by the fixture encoder, goes from each
// frame's bitstream to its picture (DecodeMoviePicture: the codes dequantised and transformed into the
// planes) on one thread; ffmpeg decodes the same file with its psxstr demuxer and mdec decoder to the null
// muxer on one thread in the same run, timed by its own -benchmark figure (its real time, start-up left
// out). Five runs each, taking turns, and their medians; the ratio ffmpeg / ours has a goal of at least
// 1.5, and the run says whether it is met or by how much it falls short. The decoder's one-pass form
// before its loop was reworked (the reference in tests/support), the two steps through the code words
// (DecodeMovieFrame, then DecodeMdecPicture) and the post-filters (deblocking and deringing) of one
// picture are timed apart.

#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecPicture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/sound/MovieFixtures.h"
#include "tests/support/sound/MoviePictureReference.h"

#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace
{

using namespace Varnoth;

constexpr std::uint16_t Width = 320;
constexpr std::uint16_t Height = 224;
constexpr std::uint32_t Frames = 300;

const Test::FTestMovie& Movie()
{
    static const Test::FTestMovie movie = Test::MakeTestMovie(Width, Height, Frames, 9000);
    return movie;
}

FMovieFrame DecodePicture(const FBytes& bitstream)
{
    auto picture = DecodeMoviePicture(bitstream, Width, Height, GetMdecTables());
    if (!picture)
    {
        std::fprintf(stderr, "picture: %s\n", picture.Error().What().c_str());
        std::abort();
    }
    return std::move(*picture);
}

// The same through the decoder's one-pass form before its loop was reworked (the reference in
// tests/support), for the gain of the rework in the same run.
FMovieFrame DecodePictureByReference(const FBytes& bitstream)
{
    auto picture = Test::DecodeMoviePictureReference(bitstream, Width, Height, GetMdecTables());
    if (!picture)
    {
        std::fprintf(stderr, "picture: %s\n", picture.Error().What().c_str());
        std::abort();
    }
    return std::move(*picture);
}

// The same through the code words, as the two steps.
FMovieFrame DecodePictureInTwoSteps(const FBytes& bitstream)
{
    auto codes = DecodeMovieFrame(bitstream, Width, Height);
    if (!codes)
    {
        std::fprintf(stderr, "bitstream: %s\n", codes.Error().What().c_str());
        std::abort();
    }
    auto picture = DecodeMdecPicture(*codes, Width, Height, GetMdecTables());
    if (!picture)
    {
        std::fprintf(stderr, "picture: %s\n", picture.Error().What().c_str());
        std::abort();
    }
    return std::move(*picture);
}

double DecodeAll(FMovieFrame (*decode)(const FBytes&) = DecodePicture)
{
    const auto start = std::chrono::steady_clock::now();
    for (const FBytes& bitstream : Movie().Bitstreams)
    {
        FMovieFrame picture = decode(bitstream);
        benchmark::DoNotOptimize(picture.Y.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeMovie(benchmark::State& state)
{
    for (auto _ : state)
        DecodeAll();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Frames);
}
BENCHMARK(BM_DecodeMovie)->Unit(benchmark::kMillisecond);

void BM_DecodeMovieByReference(benchmark::State& state)
{
    for (auto _ : state)
        DecodeAll(DecodePictureByReference);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Frames);
}
BENCHMARK(BM_DecodeMovieByReference)->Unit(benchmark::kMillisecond);

void BM_DecodeMovieInTwoSteps(benchmark::State& state)
{
    for (auto _ : state)
        DecodeAll(DecodePictureInTwoSteps);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Frames);
}
BENCHMARK(BM_DecodeMovieInTwoSteps)->Unit(benchmark::kMillisecond);

void BM_DeblockPicture(benchmark::State& state)
{
    const FMovieFrame decoded = DecodePicture(Movie().Bitstreams[5]);
    for (auto _ : state)
    {
        state.PauseTiming();
        FMovieFrame picture = decoded;
        state.ResumeTiming();
        picture.Deblock();
        benchmark::DoNotOptimize(picture.Y.data());
    }
}
BENCHMARK(BM_DeblockPicture)->Unit(benchmark::kMicrosecond);

using Bench::MedianSeconds;

void PrintComparisons()
{
    const double twoSteps = MedianSeconds(5, [] { return DecodeAll(DecodePictureInTwoSteps); });
    std::printf("movie of %u frames through the code words (bitstream, then picture): %.1f ms\n", Frames,
                twoSteps * 1e3);
    const double deblock = MedianSeconds(
        5,
        []
        {
            FMovieFrame picture = DecodePicture(Movie().Bitstreams[5]);
            const auto start = std::chrono::steady_clock::now();
            picture.Deblock();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    std::printf("deblocking and deringing of one %ux%u picture: %.3f ms\n", Width, Height, deblock * 1e3);

    const auto ffmpeg = Test::FindTool("ffmpeg");
    if (!ffmpeg)
    {
        const double ours = MedianSeconds(5, [] { return DecodeAll(); });
        std::printf("movie of %u frames, %ux%u: varnoth %.1f ms (%.1f us a frame; ffmpeg not installed)\n",
                    Frames, Width, Height, ours * 1e3, ours * 1e6 / Frames);
        return;
    }
    Test::FTempFolder folder;
    const auto path = folder.Write("movie.str", Movie().Sectors);
    // Ours and ffmpeg's runs take turns, so that both meet the same load of the machine.
    const Bench::FMovieComparison compared =
        Bench::CompareWithFfmpegMovie(*ffmpeg, path, 5, [] { return DecodeAll(); });
    if (!compared.Peer)
    {
        std::printf("movie of %u frames, %ux%u: varnoth %.1f ms; ffmpeg gave no benchmark figure\n", Frames,
                    Width, Height, compared.Ours * 1e3);
        return;
    }
    const double mine = compared.Ours;
    const double peer = *compared.Peer;
    constexpr double Goal = 1.5;
    const double ratio = peer / mine;
    std::printf(
        "movie of %u frames, %ux%u: varnoth %.1f ms, ffmpeg psxstr/mdec %.1f ms (one thread each), ratio "
        "ffmpeg/varnoth %.2f (goal >= %.1f): ",
        Frames, Width, Height, mine * 1e3, peer * 1e3, ratio, Goal);
    if (ratio >= Goal)
        std::printf("goal met\n");
    else
        std::printf("short of the goal by %.2f (varnoth would need %.1f ms)\n", Goal - ratio,
                    peer / Goal * 1e3);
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
