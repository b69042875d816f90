#pragma once

// The field frame benchmark's stages of the scenery's seam closing; included once, by bench_field_frame.cpp.
//
// CloseScenerySeams runs once per scenery build, inside the game frame in which a map entry builds the
// scenery, so its median is printed as a share of the 16.7 ms game frame. Two sceneries of 2,500 square
// tiles (64 units, each a part of its own under its own translation, every other one split into two
// triangles, corners jittered by a unit so that the seams between neighbours snap) give 10,000 boundary
// edges each: one lies on the ground, the other stands in the plane x = 0, where every edge shares one x,
// the worst case of a sweep along x (every pair of edges meets in the sweep). The search sweeps along the
// axis on which the edges' boxes meet least, bucket by bucket along the next; the search swept along x over
// all edges, as the rule's own form reads, is timed beside it on the standing scenery, with the same snaps
// chosen.

#include "bench/BenchTiming.h"
#include "core/fielddraw/ScenerySeams.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Bench
{

namespace ScenerySeamsStage
{

inline constexpr double GameFrameMs = 1000.0 / 59.94;
inline constexpr int TilesAcross = 50;
inline constexpr int TileSize = 64;
inline constexpr std::size_t BoundaryEdges = 10000;

// A tile of the grid, in the ground plane (x, z) or standing in the plane x = 0 (y, z); its corners
// jittered by 0 or 1 unit along the plane's two axes.
inline FMdlPart Tile(bool standing, bool split, std::uint32_t& state)
{
    const auto jitter = [&]
    {
        state = state * 1103515245u + 12345u;
        return static_cast<std::int16_t>((state >> 16) % 2);
    };
    FMdlPart part;
    for (const auto& [a, b] :
         {std::pair{0, 0}, std::pair{TileSize, 0}, std::pair{0, TileSize}, std::pair{TileSize, TileSize}})
    {
        const auto u = static_cast<std::int16_t>(a + jitter());
        const auto v = static_cast<std::int16_t>(b + jitter());
        part.Vertices.push_back(standing ? FShortVector{0, u, v} : FShortVector{u, 0, v});
    }
    const auto polygon = [&](std::uint8_t kind, std::array<std::uint16_t, 4> indices)
    {
        FMdlPrimitive& primitive = part.Primitives.emplace_back();
        primitive.Kind = kind;
        primitive.Indices = indices;
    };
    if (split)
    {
        polygon(0, {0, 1, 2, 0});
        polygon(0, {1, 3, 2, 0});
    }
    else
        polygon(8, {0, 1, 2, 3});
    return part;
}

struct FSeamScene
{
    FSceneryModel Model;
    std::optional<std::string> Setup;
};

inline FSeamScene MakeTiles(bool standing)
{
    FSeamScene scene;
    FSceneryModel& model = scene.Model;
    std::uint32_t state = standing ? 2u : 1u;
    for (int row = 0; row < TilesAcross; ++row)
        for (int column = 0; column < TilesAcross; ++column)
        {
            model.Models.push_back({Tile(standing, (row + column) % 2 == 1, state)});
            FSceneryPart& part = model.Parts.emplace_back();
            part.ModelIndex = static_cast<std::uint16_t>(model.Models.size() - 1);
            part.Transform = FFixedTransform::Identity();
            const std::int32_t a = column * TileSize, b = row * TileSize;
            part.Transform.Translation = standing ? FLongVector{0, a, b} : FLongVector{a, 0, b};
            part.Placement = part.Transform;
            part.PolygonCount = static_cast<std::uint32_t>(model.Models.back().front().Primitives.size());
        }
    const std::vector<SeamDetail::FSeamPart> parts = SeamDetail::CollectSeamParts(model);
    const std::size_t edges = SeamDetail::CollectBoundaryEdges(model, parts).size();
    if (edges != BoundaryEdges)
        scene.Setup = "the tiles have " + std::to_string(edges) + " boundary edges";
    return scene;
}

template <class F> double MilliSecondsOf(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline void CloseSeamsOfTiles(benchmark::State& state, bool standing)
{
    FSeamScene scene = MakeTiles(standing);
    if (scene.Setup)
    {
        state.SkipWithError(scene.Setup->c_str());
        return;
    }
    std::vector<double> times;
    std::size_t entries = 0;
    for (auto _ : state)
    {
        const double ms = MilliSecondsOf([&] { entries = CloseScenerySeams(scene.Model).size(); });
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["game_frame_share_percent"] = 100.0 * Median(std::move(times)) / GameFrameMs;
    state.counters["seam_entries"] = static_cast<double>(entries);
}
inline void CloseScenerySeamsOf10000GroundEdges(benchmark::State& state)
{
    CloseSeamsOfTiles(state, false);
}
inline void CloseScenerySeamsOf10000EdgesOfOneX(benchmark::State& state)
{
    CloseSeamsOfTiles(state, true);
}
BENCHMARK(CloseScenerySeamsOf10000GroundEdges)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CloseScenerySeamsOf10000EdgesOfOneX)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace ScenerySeamsStage

// Prints this stage's comparison lines after the registered benchmarks ran.
inline void PrintScenerySeamsComparison()
{
    using namespace ScenerySeamsStage;
    for (const bool standing : {false, true})
    {
        FSeamScene scene = MakeTiles(standing);
        const char* name = standing ? "standing in the plane x = 0 (every edge at one x)" : "on the ground";
        if (scene.Setup)
        {
            std::printf("scenery seams %s: %s\n", name, scene.Setup->c_str());
            continue;
        }
        std::size_t entries = CloseScenerySeams(scene.Model).size(); // warm up
        std::vector<double> times;
        for (int i = 0; i < 40; ++i)
            times.push_back(MilliSecondsOf([&] { entries = CloseScenerySeams(scene.Model).size(); }));
        const double median = Median(std::move(times));
        std::printf("CloseScenerySeams of %d tiles %s, %zu boundary edges, %zu seam entries: median %.3f ms, "
                    "%.2f%% of the %.1f ms game frame\n",
                    TilesAcross * TilesAcross, name, BoundaryEdges, entries, median,
                    100.0 * median / GameFrameMs, GameFrameMs);
        if (!standing)
            continue;

        // The candidate search alone, along the axes chosen and over all edges along x, taking turns.
        using namespace SeamDetail;
        const std::vector<FSeamPart> parts = CollectSeamParts(scene.Model);
        const std::vector<FBoundaryEdge> edges = CollectBoundaryEdges(scene.Model, parts);
        const FSweepAxes axes = ChooseSweepAxes(edges);
        const FSweepAxes alongX{0, -1};
        if (ChooseSeamSnaps(parts, FindSeamCandidates(parts, edges, axes)) !=
            ChooseSeamSnaps(parts, FindSeamCandidates(parts, edges, alongX)))
        {
            std::printf("scenery seams: the sweeps along the axes chosen and along x choose differently\n");
            continue;
        }
        std::vector<double> chosen;
        std::vector<double> plain;
        for (int i = 0; i < 7; ++i)
        {
            chosen.push_back(
                MilliSecondsOf([&] { benchmark::DoNotOptimize(FindSeamCandidates(parts, edges, axes)); }));
            plain.push_back(
                MilliSecondsOf([&] { benchmark::DoNotOptimize(FindSeamCandidates(parts, edges, alongX)); }));
        }
        const double ours = Median(std::move(chosen));
        const double x = Median(std::move(plain));
        std::printf(
            "seam candidates of the edges at one x: swept along axis %d in buckets along axis %d median "
            "%.3f ms; swept along x over all edges %.3f ms, %.1f%% of the game frame; along x / chosen = "
            "%.0f\n",
            axes.Sweep, axes.Bucket, ours, x, 100.0 * x / GameFrameMs, x / ours);
    }
}

} // namespace Varnoth::Bench
