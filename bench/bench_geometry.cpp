// Vertex throughput of the console geometry kernel: a model vertex placed by RotateTranslate, projected
// by ProjectToScreen and lit by ComputeLitColour, beside a plain float projection and lighting of the
// same vertices: once one call per vertex, and once through the span forms (RotateTranslateSpan,
// ProjectToScreenSpan, ComputeLitColourSpan) that the model drawing uses. The goal is the span pass at
// least half as fast as the float pass. The console managed about two million vertices a second.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace
{

using namespace Varnoth;

constexpr std::size_t VertexCount = 4096;

struct FScene
{
    FFixedTransform Model;   // model into the world
    FGeometryState Geometry; // world into view, projection and lights
    std::vector<FShortVector> Vertices;
    std::vector<FShortVector> Normals;
    FRgbCode Colour{200, 160, 120, 0x34};

    // The same scene in floats.
    float ModelF[12];
    float ViewF[12];
    float LightF[3];
    float BackF[3];
    float ColourF[3];
    float H;

    FScene()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> coordinate(-1500, 1500);
        for (std::size_t i = 0; i < VertexCount; ++i)
        {
            Vertices.push_back({static_cast<std::int16_t>(coordinate(random)),
                                static_cast<std::int16_t>(coordinate(random)),
                                static_cast<std::int16_t>(coordinate(random))});
            Normals.push_back(
                NormalizeVectorShort({coordinate(random), coordinate(random), coordinate(random)}));
        }
        Model = MakeRotationMatrixYxz({100, 700, -300});
        Model.Translation = {200, -100, 300};
        Geometry.Transform = MakeRotationMatrixXyz({-200, 150, 0});
        Geometry.Transform.Translation = {0, 0, 6000};
        Geometry.ScreenOffsetX = 160 << 16;
        Geometry.ScreenOffsetY = 112 << 16;
        Geometry.ProjectionDistance = 512;
        SetDepthCueRange(Geometry, 1000, 12000, 512);
        FLightSetup lights;
        lights.SetLight(0, {1000, -3000, 2000}, {3000, 2800, 2400});
        lights.SetBackColour({1024, 1024, 1280});
        lights.LoadIntoGeometry(Geometry, Model);

        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                ModelF[r * 4 + c] = Model.At(r, c) / 4096.0f;
                ViewF[r * 4 + c] = Geometry.Transform.At(r, c) / 4096.0f;
            }
            LightF[r] = Geometry.LightMatrix.At(0, r) / 4096.0f;
            BackF[r] = Geometry.BackColour[static_cast<std::size_t>(r)] / 4096.0f;
        }
        ModelF[3] = static_cast<float>(Model.Translation.X);
        ModelF[7] = static_cast<float>(Model.Translation.Y);
        ModelF[11] = static_cast<float>(Model.Translation.Z);
        ViewF[3] = static_cast<float>(Geometry.Transform.Translation.X);
        ViewF[7] = static_cast<float>(Geometry.Transform.Translation.Y);
        ViewF[11] = static_cast<float>(Geometry.Transform.Translation.Z);
        ColourF[0] = Geometry.ColourMatrix.At(0, 0) / 4096.0f;
        ColourF[1] = Geometry.ColourMatrix.At(1, 0) / 4096.0f;
        ColourF[2] = Geometry.ColourMatrix.At(2, 0) / 4096.0f;
        H = Geometry.ProjectionDistance;
    }
};

const FScene& Scene()
{
    static const FScene scene;
    return scene;
}

// One pass over the vertices through the console kernel; returns a checksum so nothing is optimised away.
std::uint32_t FixedPass(const FScene& s)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < VertexCount; ++i)
    {
        std::uint32_t flags = 0;
        const FLongVector world = RotateTranslate(s.Model, s.Vertices[i], &flags);
        const FShortVector placed{Saturate16(world.X), Saturate16(world.Y), Saturate16(world.Z)};
        const FProjectedVertex p = ProjectToScreen(s.Geometry, placed);
        const FRgbCode lit = ComputeLitColour(s.Geometry, s.Normals[i], s.Colour);
        sum += static_cast<std::uint32_t>(p.ScreenX) ^ (static_cast<std::uint32_t>(p.ScreenY) << 11) ^
               p.Depth ^ p.Flags ^ lit.R ^ (lit.G << 8) ^ (lit.B << 16);
    }
    return sum;
}

// The buffers of the span pass, kept between passes as a model's draw keeps them between frames.
struct FSpanBuffers
{
    std::vector<FLongVector> World = std::vector<FLongVector>(VertexCount);
    std::vector<std::uint32_t> WorldFlags = std::vector<std::uint32_t>(VertexCount);
    std::vector<FShortVector> Placed = std::vector<FShortVector>(VertexCount);
    std::vector<FProjectedVertex> Projected = std::vector<FProjectedVertex>(VertexCount);
    std::vector<FRgbCode> Lit = std::vector<FRgbCode>(VertexCount);
};

// The same pass through the span forms, which take the whole model with one matrix at a time; its
// checksum equals FixedPass's.
std::uint32_t FixedSpanPass(const FScene& s, FSpanBuffers& b)
{
    RotateTranslateSpan(s.Model, s.Vertices, b.World, b.WorldFlags);
    for (std::size_t i = 0; i < VertexCount; ++i)
        b.Placed[i] = {Saturate16(b.World[i].X), Saturate16(b.World[i].Y), Saturate16(b.World[i].Z)};
    ProjectToScreenSpan(s.Geometry, b.Placed, b.Projected);
    ComputeLitColourSpan(s.Geometry, s.Normals, s.Colour, b.Lit);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < VertexCount; ++i)
    {
        const FProjectedVertex& p = b.Projected[i];
        const FRgbCode& lit = b.Lit[i];
        sum += static_cast<std::uint32_t>(p.ScreenX) ^ (static_cast<std::uint32_t>(p.ScreenY) << 11) ^
               p.Depth ^ p.Flags ^ lit.R ^ (lit.G << 8) ^ (lit.B << 16);
    }
    return sum;
}

// The same work in plain floats: two affine transforms, a division and one light.
float FloatPass(const FScene& s)
{
    float sum = 0;
    for (std::size_t i = 0; i < VertexCount; ++i)
    {
        const float x = s.Vertices[i].X, y = s.Vertices[i].Y, z = s.Vertices[i].Z;
        const float* m = s.ModelF;
        const float wx = m[0] * x + m[1] * y + m[2] * z + m[3];
        const float wy = m[4] * x + m[5] * y + m[6] * z + m[7];
        const float wz = m[8] * x + m[9] * y + m[10] * z + m[11];
        const float* v = s.ViewF;
        const float vx = v[0] * wx + v[1] * wy + v[2] * wz + v[3];
        const float vy = v[4] * wx + v[5] * wy + v[6] * wz + v[7];
        const float vz = v[8] * wx + v[9] * wy + v[10] * wz + v[11];
        const float q = s.H / std::max(vz, 1.0f);
        const float sx = std::clamp(vx * q + 160.0f, -1024.0f, 1023.0f);
        const float sy = std::clamp(vy * q + 112.0f, -1024.0f, 1023.0f);
        const float nx = s.Normals[i].X / 4096.0f, ny = s.Normals[i].Y / 4096.0f,
                    nz = s.Normals[i].Z / 4096.0f;
        const float intensity = std::max(0.0f, s.LightF[0] * nx + s.LightF[1] * ny + s.LightF[2] * nz);
        const float r = std::min(255.0f, s.Colour.R * (s.BackF[0] + s.ColourF[0] * intensity));
        const float g = std::min(255.0f, s.Colour.G * (s.BackF[1] + s.ColourF[1] * intensity));
        const float b = std::min(255.0f, s.Colour.B * (s.BackF[2] + s.ColourF[2] * intensity));
        sum += sx + sy + vz + r + g + b;
    }
    return sum;
}

// The single-vertex forms, one call per vertex.
void BM_FixedVertices(benchmark::State& state)
{
    const FScene& scene = Scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(FixedPass(scene));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VertexCount));
}
BENCHMARK(BM_FixedVertices);

// The span forms over the whole model.
void BM_FixedSpanVertices(benchmark::State& state)
{
    const FScene& scene = Scene();
    FSpanBuffers buffers;
    if (FixedSpanPass(scene, buffers) != FixedPass(scene))
    {
        state.SkipWithError("the span pass's checksum differs from the single-vertex pass's");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FixedSpanPass(scene, buffers));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VertexCount));
}
BENCHMARK(BM_FixedSpanVertices);

void BM_FloatVertices(benchmark::State& state)
{
    const FScene& scene = Scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(FloatPass(scene));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VertexCount));
}
BENCHMARK(BM_FloatVertices);

char SummaryLine[256] = "";

// The span pass, the single-vertex pass and the float pass in turn, timed separately, so their rates and
// ratios come from the same conditions. The goal: the span pass at least half as fast as the float pass
// (float_over_fixed at most 2.0).
void BM_FixedBesideFloat(benchmark::State& state)
{
    constexpr double Goal = 2.0;
    const FScene& scene = Scene();
    FSpanBuffers buffers;
    using FClock = std::chrono::steady_clock;
    FClock::duration fixedTime{}, singleTime{}, floatTime{};
    std::int64_t passes = 0;
    for (auto _ : state)
    {
        const auto t0 = FClock::now();
        benchmark::DoNotOptimize(FixedSpanPass(scene, buffers));
        const auto t1 = FClock::now();
        benchmark::DoNotOptimize(FixedPass(scene));
        const auto t2 = FClock::now();
        benchmark::DoNotOptimize(FloatPass(scene));
        const auto t3 = FClock::now();
        fixedTime += t1 - t0;
        singleTime += t2 - t1;
        floatTime += t3 - t2;
        ++passes;
    }
    const double vertices = static_cast<double>(passes) * VertexCount;
    const double fixedRate = vertices / std::chrono::duration<double>(fixedTime).count();
    const double singleRate = vertices / std::chrono::duration<double>(singleTime).count();
    const double floatRate = vertices / std::chrono::duration<double>(floatTime).count();
    const double ratio = floatRate / fixedRate;
    state.counters["fixed_vertices_per_s"] = fixedRate;
    state.counters["single_vertices_per_s"] = singleRate;
    state.counters["float_vertices_per_s"] = floatRate;
    state.counters["float_over_fixed"] = ratio;
    state.counters["float_over_single"] = floatRate / singleRate;
    state.counters["fixed_over_console"] = fixedRate / 2.0e6;
    char verdict[64];
    if (ratio <= Goal)
        std::snprintf(verdict, sizeof verdict, "goal met");
    else
        std::snprintf(verdict, sizeof verdict, "short by %.2f", ratio - Goal);
    // Benchmark calls this once per trial run; the line of the last (the measured) run is printed at the end.
    std::snprintf(
        SummaryLine, sizeof SummaryLine,
        "span fixed %.1f M vertices/s, single fixed %.1f M/s, float %.1f M/s: float_over_fixed %.2f "
        "(goal <= %.1f): %s\n",
        fixedRate / 1e6, singleRate / 1e6, floatRate / 1e6, ratio, Goal, verdict);
    state.SetLabel(verdict);
}
BENCHMARK(BM_FixedBesideFloat);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fputs(SummaryLine, stdout);
    return 0;
}
