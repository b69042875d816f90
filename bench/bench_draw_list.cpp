// Building and sorting a draw list of 5,000 primitives, as the world map, the arena and the battle gears
// build one every game frame: Begin, an instance every 50 primitives, AddPrimitive for each, Finish's
// counting sort back to front. Beside it, std::sort of the same keys alone (depth, then the order added,
// into the same order), and std::sort of the whole primitives by those keys. Depths over 16 bits and
// over 0-255.
//
// Printed at the end per depth range: "ratio std::sort keys/draw list: X" (above 1 means the whole build
// and counting sort takes less time than sorting the keys alone) and the same for the primitives.

#include "core/graphics/DrawList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace
{

using namespace Varnoth;

constexpr std::size_t Primitives = 5000;

std::vector<std::uint16_t> Depths(std::int64_t range)
{
    std::mt19937 random(7);
    std::vector<std::uint16_t> depths(Primitives);
    for (std::uint16_t& d : depths)
        d = static_cast<std::uint16_t>(random() % static_cast<std::uint32_t>(range));
    return depths;
}

// Seconds a run of each kind took, per depth range, for the ratio printed at the end.
struct FTimes
{
    double DrawList[2] = {};
    double Keys[2] = {};
    double Records[2] = {};
    ~FTimes()
    {
        const char* names[2] = {"depths 0-65535", "depths 0-255"};
        for (int r = 0; r < 2; ++r)
            if (DrawList[r] > 0 && Keys[r] > 0 && Records[r] > 0)
                std::printf(
                    "%s: draw list %.1f us, std::sort keys %.1f us, std::sort primitives %.1f us\n"
                    "ratio std::sort keys/draw list: %.2f\nratio std::sort primitives/draw list: %.2f\n",
                    names[r], DrawList[r] * 1e6, Keys[r] * 1e6, Records[r] * 1e6, Keys[r] / DrawList[r],
                    Records[r] / DrawList[r]);
    }
} Times;

std::int64_t RangeOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? 65536 : 256;
}

void BM_DrawListBuildAndFinish(benchmark::State& state)
{
    const std::vector<std::uint16_t> depths = Depths(RangeOf(state));
    FDrawList list;
    FDrawListBuilder builder;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        builder.Begin(list);
        for (std::size_t i = 0; i < Primitives; ++i)
        {
            if (i % 50 == 0)
                builder.AddInstance(2, static_cast<std::int32_t>(i), FFixedTransform::Identity(), {});
            FDrawListPrimitive& p = builder.AddPrimitive(depths[i]);
            p.ScreenX[0] = static_cast<std::int16_t>(i);
        }
        builder.Finish();
        benchmark::DoNotOptimize(list.Primitives.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Times.DrawList[state.range(0)] = seconds / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Primitives));
}
BENCHMARK(BM_DrawListBuildAndFinish)->Arg(0)->Arg(1);

void BM_StdSortOfTheKeys(benchmark::State& state)
{
    const std::vector<std::uint16_t> depths = Depths(RangeOf(state));
    std::vector<std::uint32_t> keys(Primitives);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < Primitives; ++i)
            keys[i] = (std::uint32_t{depths[i]} << 16) | static_cast<std::uint32_t>(i);
        // Deepest first, and the later-added first among equals: the draw list's order.
        std::sort(keys.begin(), keys.end(), [](std::uint32_t a, std::uint32_t b) { return a > b; });
        benchmark::DoNotOptimize(keys.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Times.Keys[state.range(0)] = seconds / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Primitives));
}
BENCHMARK(BM_StdSortOfTheKeys)->Arg(0)->Arg(1);

void BM_StdSortOfThePrimitives(benchmark::State& state)
{
    const std::vector<std::uint16_t> depths = Depths(RangeOf(state));
    std::vector<FDrawListPrimitive> primitives(Primitives);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < Primitives; ++i)
        {
            primitives[i].Depth = depths[i];
            primitives[i].ScreenX[0] = static_cast<std::int16_t>(i);
        }
        std::sort(primitives.begin(), primitives.end(),
                  [](const FDrawListPrimitive& a, const FDrawListPrimitive& b)
                  {
                      return a.Depth != b.Depth ? a.Depth > b.Depth
                                                : static_cast<std::uint16_t>(a.ScreenX[0]) >
                                                      static_cast<std::uint16_t>(b.ScreenX[0]);
                  });
        benchmark::DoNotOptimize(primitives.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Times.Records[state.range(0)] = seconds / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Primitives));
}
BENCHMARK(BM_StdSortOfThePrimitives)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
