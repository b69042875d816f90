// CRC-32 and SHA-1 throughput on one 64 MiB buffer of noise, side by side with zlib's crc32 and with
// sha1sum.

#include "core/base/Checksums.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

namespace
{

using namespace Varnoth;

const FBytes& Buffer()
{
    static const FBytes bytes = Test::RandomBytes(64u << 20, 1);
    return bytes;
}

void BM_Crc32(benchmark::State& state)
{
    const FBytes& bytes = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32(benchmark::State& state)
{
    const FBytes& bytes = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

void BM_Sha1(benchmark::State& state)
{
    const FBytes& bytes = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeSha1(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond);

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// The best times of two runs taken in turn, so that a burst of load on a shared machine falls on both.
std::pair<double, double> BestOfEach(int rounds, const std::function<void()>& ours,
                                     const std::function<void()>& peer)
{
    double bestOurs = 1e30, bestPeer = 1e30;
    for (int i = 0; i < rounds; ++i)
    {
        // Each goes first in every other round.
        if (i % 2 == 0)
            bestOurs = std::min(bestOurs, Seconds(ours));
        bestPeer = std::min(bestPeer, Seconds(peer));
        if (i % 2 == 1)
            bestOurs = std::min(bestOurs, Seconds(ours));
    }
    return {bestOurs, bestPeer};
}

// The ratios are printed after the table, each as the peer's time over ours (above 1: we are faster).
void PrintRatios()
{
    const FBytes& bytes = Buffer();
    const auto [crc, zlib] = BestOfEach(
        25, [&] { benchmark::DoNotOptimize(Crc32(bytes)); },
        [&] { benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))); });
    std::printf("crc32 64 MiB: varnoth %.1f ms, zlib crc32 %.1f ms, ratio zlib/varnoth %.2f\n", crc * 1e3,
                zlib * 1e3, zlib / crc);

    const auto tool = Test::FindTool("sha1sum");
    if (!tool)
    {
        const double sha = Seconds([&] { benchmark::DoNotOptimize(ComputeSha1(bytes)); });
        std::printf("sha1 64 MiB: varnoth %.1f ms (sha1sum not installed: no ratio)\n", sha * 1e3);
        return;
    }
    Test::FTempFolder folder;
    const auto path = folder.Write("buffer.bin", bytes);
    Test::RunTool(*tool, {path.string()}); // warm the page cache
    const auto [sha, peer] = BestOfEach(
        5, [&] { benchmark::DoNotOptimize(ComputeSha1(bytes)); },
        [&] { Test::RunTool(*tool, {path.string()}); });
    std::printf("sha1 64 MiB: varnoth %.1f ms, sha1sum %.1f ms (whole process, file in page cache), ratio "
                "sha1sum/varnoth %.2f\n",
                sha * 1e3, peer * 1e3, peer / sha);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
