#pragma once

// The field frame benchmark's stages of the scenery's drawing; included once, by bench_field_frame.cpp.
//
// The scenery is a busy map's: 64 parts of 62 or 63 textured quads each (4,000 polygons), laid on the
// ground in eight rows of eight under a camera that looks down on them from above and behind, so that the
// parts at the sides fall off the screen and are culled. A quarter of the parts are lit by the map's
// lights (relit every frame), a quarter sort by their far vertex, a quarter are drawn in the actor's flat
// colour through the fog, and four are drawn before the rest. FSceneryModel::DrawFrame's median frame is
// printed as a share of the 4.17 ms display frame (240 Hz), the refresh in which the renderer wants the
// scenery's arrays; OrderSceneryPolygons's two-group counting sort is timed beside a std::stable_sort of
// the same keys in the same run (group, then depth from the back, then index from the back, for every
// visible polygon of the drawn frame), and the ratio of the two is printed.

#include "bench/BenchTiming.h"
#include "core/field/FieldCamera.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "tests/support/fielddraw/SceneryFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Bench
{

namespace SceneryDrawingStage
{

inline constexpr double DisplayFrameMs = 1000.0 / 240.0;
inline constexpr int Parts = 64;
inline constexpr int Polygons = 4000;
inline constexpr int GridColumns = 9; // quads across a part; 7 rows, the last quad left out of odd parts
inline constexpr int GridRows = 7;
inline constexpr int QuadSize = 16; // map units
inline constexpr int PartSpacing = 200;

// A part of a 9 x 7 grid of quads on the ground (y = 0), seen from above, 62 or 63 of them.
inline FMdlPart GroundGridPart(int quads, std::uint8_t kind, std::uint16_t texpage, std::uint16_t clut)
{
    FMdlPart part;
    part.LightData = 1;
    for (int row = 0; row <= GridRows; ++row)
        for (int column = 0; column <= GridColumns; ++column)
        {
            part.Vertices.push_back({static_cast<std::int16_t>((column - GridColumns / 2) * QuadSize), 0,
                                     static_cast<std::int16_t>((GridRows / 2 - row) * QuadSize)});
            part.Normals.push_back({0, -4096, 0});
        }
    const auto vertex = [](int row, int column)
    { return static_cast<std::uint16_t>(row * (GridColumns + 1) + column); };
    for (int q = 0; q < quads; ++q)
    {
        const int row = q / GridColumns;
        const int column = q % GridColumns;
        FMdlPrimitive quad;
        quad.Kind = kind;
        quad.Code = kind == 9 ? 0x2C : 0x2D;
        quad.Red = quad.Green = quad.Blue = 128;
        // Far edge first, so that the quad faces the eye above it.
        quad.Indices = {vertex(row, column), vertex(row, column + 1), vertex(row + 1, column),
                        vertex(row + 1, column + 1)};
        quad.Uvs = {0, 0, 15, 0, 0, 15, 15, 15};
        quad.Texpage = texpage;
        quad.Clut = clut;
        part.Primitives.push_back(quad);
    }
    part.BoundsMin = {static_cast<std::int16_t>(-GridColumns / 2 * QuadSize), 0,
                      static_cast<std::int16_t>((GridRows / 2 - GridRows) * QuadSize)};
    part.BoundsMax = {static_cast<std::int16_t>((GridColumns - GridColumns / 2) * QuadSize), 0,
                      static_cast<std::int16_t>(GridRows / 2 * QuadSize)};
    return part;
}

struct FScene
{
    FSceneryModel Model;
    FFieldView View;
    std::optional<std::string> Setup;
};

inline FScene MakeScene()
{
    FScene scene;
    FSceneryModel& model = scene.Model;
    model.Lights.SetLight(0, {-2000, 3000, 1000}, {3000, 2800, 2600});
    model.Lights.SetLight(1, {1500, 1000, -2000}, {800, 900, 1400});
    model.Lights.SetBackColour({0x300, 0x300, 0x380});
    model.Screen.FogOn = 1;
    model.Screen.FogNear = 3000;
    model.Screen.FogFar = 9000;
    for (int k = 0; k < Parts; ++k)
    {
        const int quads = k % 2 == 0 ? 63 : 62;
        const int style = k % 4; // 0 plain, 1 lit, 2 far-vertex sorting, 3 flat colour
        const std::uint16_t texpage = static_cast<std::uint16_t>((8 + k % 4) | (k % 3 == 0 ? 0x20 : 0));
        const std::uint16_t clut = static_cast<std::uint16_t>((480 + k % 16) << 6);
        const FMdlPart modelPart = GroundGridPart(quads, style == 1 ? 9 : 13, texpage, clut);
        FSceneryPart part;
        part.Transform = MakeRotationMatrixXyz({0, static_cast<std::int16_t>(k * 64), 0});
        part.Transform.Translation = {(k % 8 - 4) * PartSpacing + PartSpacing / 2, 0,
                                      (k / 8 - 4) * PartSpacing + PartSpacing / 2};
        // The centre and size of the part's box as the map loader gives them: (8, 0, -8) and 2 x 144 + 1.
        part.CentreX = 8;
        part.CentreZ = -8;
        part.Extent = 2 * GridColumns * QuadSize + 1;
        part.DrawKind = static_cast<std::uint8_t>(style == 1 ? 1 : style == 2 ? 2 : 0);
        part.FlatColour = static_cast<std::uint8_t>(style == 3 ? 1 : 0);
        part.DrawnFirst = static_cast<std::uint8_t>(k % 16 == 5 ? 1 : 0);
        const TResult<std::size_t> added = Test::AppendSceneryPart(model, modelPart, part);
        if (!added)
        {
            scene.Setup = "part " + std::to_string(k) + ": " + std::string(added.ErrorText());
            return scene;
        }
    }
    if (model.Polygons.size() != static_cast<std::size_t>(Polygons))
        scene.Setup = "the scenery has " + std::to_string(model.Polygons.size()) + " polygons";

    // The camera 1,000 units behind and 700 above the middle of the ground, as the field builds its
    // views.
    FFieldCamera camera;
    camera.Eye = {0, -700 * 65536, -1000 * 65536};
    camera.Target = {0, 0, 0};
    camera.Distance = 300;
    BuildCameraViews(camera, FieldLookAt(camera.Eye, camera.Target));
    scene.View.DerivedViews = camera.DerivedViews;
    scene.View.Distance = camera.DerivedDistance;
    return scene;
}

inline std::size_t CulledParts(const FSceneryFrame& frame)
{
    return static_cast<std::size_t>(std::count_if(frame.PartViews.begin(), frame.PartViews.end(),
                                                  [](const FSceneryPartView& v) { return v.Culled != 0; }));
}

// The same order by std::stable_sort: every visible polygon's key (group, then depth from the back),
// gathered from the last polygon to the first so that equal keys keep the higher index first.
inline void StableSortOrder(const FSceneryModel& model, const FSceneryFrame& frame,
                            std::vector<std::pair<std::uint32_t, std::uint32_t>>& keys,
                            std::vector<std::uint32_t>& order)
{
    keys.clear();
    const std::uint32_t last = std::min<std::uint32_t>(model.Screen.Word12, 4095);
    for (std::size_t j = frame.PolygonDraws.size(); j-- > 0;)
    {
        const FSceneryPolygonDraw& draw = frame.PolygonDraws[j];
        if (draw.Visible == 0 || draw.Depth > last)
            continue;
        const std::uint32_t group = model.Parts[model.Polygons[j].PartIndex].DrawnFirst != 0 ? 0 : 1;
        keys.emplace_back(group * 4096 + (4095 - draw.Depth), static_cast<std::uint32_t>(j));
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    order.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].second;
}

template <class F> double MilliSeconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline void DrawFrameOf4000Polygons(benchmark::State& state)
{
    FScene scene = MakeScene();
    if (scene.Setup)
    {
        state.SkipWithError(scene.Setup->c_str());
        return;
    }
    FSceneryFrame frame;
    std::vector<double> times;
    for (auto _ : state)
    {
        const double ms =
            MilliSeconds([&] { scene.Model.DrawFrame(scene.View, FieldCulling::Original, frame); });
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        benchmark::DoNotOptimize(frame.DrawOrder.data());
    }
    state.counters["display_frame_share_percent"] = 100.0 * Median(std::move(times)) / DisplayFrameMs;
    state.counters["visible_polygons"] = static_cast<double>(frame.DrawOrder.size());
}
BENCHMARK(DrawFrameOf4000Polygons)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The scene drawn once, for the stages that order its polygons; false (the benchmark skipped) when the
// scene cannot be made.
inline bool DrawSceneOnce(benchmark::State& state, FScene& scene, FSceneryFrame& frame)
{
    scene = MakeScene();
    if (scene.Setup)
    {
        state.SkipWithError(scene.Setup->c_str());
        return false;
    }
    scene.Model.DrawFrame(scene.View, FieldCulling::Original, frame);
    return true;
}

inline void OrderSceneryPolygonsOf4000(benchmark::State& state)
{
    FScene scene;
    FSceneryFrame frame;
    if (!DrawSceneOnce(state, scene, frame))
        return;
    for (auto _ : state)
    {
        OrderSceneryPolygons(scene.Model, frame);
        benchmark::DoNotOptimize(frame.DrawOrder.data());
    }
}
BENCHMARK(OrderSceneryPolygonsOf4000)->Unit(benchmark::kMicrosecond);

inline void StableSortOfTheSameKeys(benchmark::State& state)
{
    FScene scene;
    FSceneryFrame frame;
    if (!DrawSceneOnce(state, scene, frame))
        return;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
    std::vector<std::uint32_t> order;
    for (auto _ : state)
    {
        StableSortOrder(scene.Model, frame, keys, order);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(StableSortOfTheSameKeys)->Unit(benchmark::kMicrosecond);

} // namespace SceneryDrawingStage

// Prints this stage's comparison lines after the registered benchmarks ran.
inline void PrintSceneryDrawingComparison()
{
    using namespace SceneryDrawingStage;
    FScene scene = MakeScene();
    if (scene.Setup)
    {
        std::printf("scenery drawing: %s\n", scene.Setup->c_str());
        return;
    }
    FSceneryFrame frame;
    for (int i = 0; i < 50; ++i) // warm up
        scene.Model.DrawFrame(scene.View, FieldCulling::Original, frame);
    std::vector<double> draws;
    for (int i = 0; i < 2000; ++i)
        draws.push_back(
            MilliSeconds([&] { scene.Model.DrawFrame(scene.View, FieldCulling::Original, frame); }));
    const double draw = Median(std::move(draws));
    std::printf("scenery DrawFrame of %d textured polygons in %d parts (%zu visible, %zu parts culled, %zu "
                "vertices): median %.4f ms, %.2f%% of the %.2f ms display frame\n",
                Polygons, Parts, frame.DrawOrder.size(), CulledParts(frame), frame.Vertices.size(), draw,
                100.0 * draw / DisplayFrameMs, DisplayFrameMs);

    // Taking turns, so that the machine's load falls on both alike.
    const std::vector<std::uint32_t> counted = frame.DrawOrder;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
    std::vector<std::uint32_t> sorted;
    StableSortOrder(scene.Model, frame, keys, sorted);
    if (sorted != counted)
    {
        std::printf("scenery ordering: the stable sort's order differs from the counting sort's\n");
        return;
    }
    std::vector<double> counting;
    std::vector<double> stable;
    for (int i = 0; i < 4000; ++i)
    {
        counting.push_back(MilliSeconds([&] { OrderSceneryPolygons(scene.Model, frame); }));
        stable.push_back(MilliSeconds([&] { StableSortOrder(scene.Model, frame, keys, sorted); }));
    }
    const double ours = Median(std::move(counting));
    const double peer = Median(std::move(stable));
    std::printf("OrderSceneryPolygons of %zu visible polygons: median %.2f us; std::stable_sort of the same "
                "keys: %.2f us; counting sort / stable sort = %.2f\n",
                counted.size(), 1000.0 * ours, 1000.0 * peer, ours / peer);
}

} // namespace Varnoth::Bench
