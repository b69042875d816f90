// The game's container formats at speed: LZSS decoding of a 2 MiB file of game-like content in MB/s,
// beside a memcpy of the same output (the counter memcpy_ratio says how many times longer decoding takes),
// and movie frame bitstreams decoded per second.

#include "core/formats/FrameBitstream.h"
#include "core/formats/Lzss.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/formats/LzssPacker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace
{

using namespace Varnoth;

constexpr std::size_t FileBytes = 2 << 20;

const FBytes& PackedFile()
{
    static const FBytes packed = []
    {
        const FBytes content = Test::MakeGameLikeContent(FileBytes, 2024);
        return Test::PackLzss(content).Bytes;
    }();
    return packed;
}

void LzssDecode(benchmark::State& state)
{
    const FBytes& packed = PackedFile();
    double decodeSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto decoded = DecompressLzss(packed);
        decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!decoded)
            state.SkipWithError(std::string(decoded.ErrorText()).c_str());
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));

    // The same number of copies of the output, for the ratio.
    FBytes from(FileBytes, 1);
    FBytes to(FileBytes);
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i)
    {
        std::memcpy(to.data(), from.data(), FileBytes);
        benchmark::ClobberMemory();
    }
    const double copySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["memcpy_ratio"] = copySeconds > 0 ? decodeSeconds / copySeconds : 0;
    state.counters["packed_ratio"] = static_cast<double>(packed.size()) / FileBytes;
}
BENCHMARK(LzssDecode)->Unit(benchmark::kMillisecond);

void MemcpyOfTheOutput(benchmark::State& state)
{
    FBytes from(FileBytes, 1);
    FBytes to(FileBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), FileBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(MemcpyOfTheOutput)->Unit(benchmark::kMillisecond);

void MovieFrameDecode(benchmark::State& state)
{
    // A 320 x 224 frame: 1,680 blocks.
    static const FBytes frame = Test::EncodeMovieFrame(Test::MakeTestBlocks(1680, 7));
    for (auto _ : state)
    {
        auto words = DecodeMovieFrame(frame, 320, 224);
        if (!words)
            state.SkipWithError(std::string(words.ErrorText()).c_str());
        benchmark::DoNotOptimize(words);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(MovieFrameDecode)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
