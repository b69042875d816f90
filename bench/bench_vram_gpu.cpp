// The GPU copy of video memory after a frame of 500 sprite-cell uploads (16 units x 32 rows each, with
// edge flags): FollowVram and its "FollowVram" command (the snapshot's copy and the upload of the whole
// 2 MiB of texels, and of the 1 MiB of edge flags when upscaling is on), beside the least that could do
// the same, memcpy of the planes and glTexSubImage2D of them whole; and AddVramUpscalePasses at four
// times the resolution for that frame's changes and for a full rebuild, as a share of a 240 Hz frame
// (4.17 ms). Runs on the headless Mesa context (llvmpipe on a machine without a GPU).

#include "Private/Rendering/VramTexture.h"
#include "bench/BenchGpuQueue.h"
#include "platform/Gpu/GlDevice.h"
#include "platform/Gpu/RenderCommands.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using namespace Varnoth;
using FClock = std::chrono::steady_clock;

constexpr int CellsPerFrame = 500;
constexpr double FrameAt240Hz = 1.0 / 240.0;

std::vector<FVramImage> MakeCells(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<FVramImage> cells;
    for (int i = 0; i < CellsPerFrame; ++i)
    {
        const int slot = i % 256;
        FVramImage cell;
        cell.X = static_cast<std::uint16_t>(512 + (slot % 32) * 16);
        cell.Y = static_cast<std::uint16_t>(256 + (slot / 32) * 32);
        cell.Width = 16;
        cell.Height = 32;
        cell.MarkEdges = true;
        cell.Units.resize(16 * 32);
        for (std::uint16_t& unit : cell.Units)
            unit = static_cast<std::uint16_t>(random());
        cells.push_back(std::move(cell));
    }
    return cells;
}

// One render side for every benchmark: commands run at once on this thread, where the context is.
Gpu::FRenderCommandQueue* Queue()
{
    static std::unique_ptr<Gpu::FRenderCommandQueue> queue = []
    {
        TResult<std::unique_ptr<Gpu::FRenderCommandQueue>> made = Bench::StartBenchRenderQueue();
        if (!made)
        {
            std::fprintf(stderr, "no render queue: %s\n", made.Error().What().c_str());
            return std::unique_ptr<Gpu::FRenderCommandQueue>();
        }
        return std::move(*made);
    }();
    return queue.get();
}

void Finish()
{
    glFinish();
}

void FollowBesidePeer(benchmark::State& state, bool edges)
{
    Gpu::FRenderCommandQueue* queue = Queue();
    if (!queue)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*queue);
    SetVramUpscaling(*texture, edges);
    FVram vram;
    const std::vector<FVramImage> cells = MakeCells(7);
    FollowVram(*texture, vram);

    // The peer's own textures and plane copies.
    GLuint texels = 0, flags = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texels);
    glTextureStorage2D(texels, 1, GL_R16UI, 1024, 1024);
    glCreateTextures(GL_TEXTURE_2D, 1, &flags);
    glTextureStorage2D(flags, 1, GL_R8UI, 1024, 1024);
    std::vector<std::uint16_t> texelCopy(VramTexelCount);
    std::vector<std::uint8_t> flagCopy(VramTexelCount);

    FClock::duration followTime{}, peerTime{};
    for (auto _ : state)
    {
        for (const FVramImage& cell : cells)
            vram.Upload(cell);
        Finish();
        const auto t0 = FClock::now();
        benchmark::DoNotOptimize(FollowVram(*texture, vram));
        Finish();
        const auto t1 = FClock::now();
        std::memcpy(texelCopy.data(), vram.Texels.Data(), VramTexelCount * 2);
        glTextureSubImage2D(texels, 0, 0, 0, 1024, 1024, GL_RED_INTEGER, GL_UNSIGNED_SHORT, texelCopy.data());
        if (edges)
        {
            std::memcpy(flagCopy.data(), vram.EdgeFlags.Data(), VramTexelCount);
            glTextureSubImage2D(flags, 0, 0, 0, 1024, 1024, GL_RED_INTEGER, GL_UNSIGNED_BYTE,
                                flagCopy.data());
        }
        Finish();
        const auto t2 = FClock::now();
        followTime += t1 - t0;
        peerTime += t2 - t1;
    }
    glDeleteTextures(1, &texels);
    glDeleteTextures(1, &flags);
    const double frames = static_cast<double>(state.iterations());
    const double follow = std::chrono::duration<double>(followTime).count();
    const double peer = std::chrono::duration<double>(peerTime).count();
    state.counters["follow_us"] = follow / frames * 1e6;
    state.counters["memcpy_texsubimage_us"] = peer / frames * 1e6;
    state.counters["follow_over_peer"] = follow / peer;
    state.SetBytesProcessed(static_cast<std::int64_t>(frames * VramTexelCount * (edges ? 3 : 2)));
}

void BM_FollowVramBesideMemcpyTexSubImage(benchmark::State& state)
{
    FollowBesidePeer(state, false);
}
BENCHMARK(BM_FollowVramBesideMemcpyTexSubImage)->Unit(benchmark::kMillisecond);

void BM_FollowVramWithEdgesBesideMemcpyTexSubImage(benchmark::State& state)
{
    FollowBesidePeer(state, true);
}
BENCHMARK(BM_FollowVramWithEdgesBesideMemcpyTexSubImage)->Unit(benchmark::kMillisecond);

// The upscale passes for a frame of cell uploads (range 0) or for the whole memory (range 1).
void BM_VramUpscalePasses(benchmark::State& state)
{
    Gpu::FRenderCommandQueue* queue = Queue();
    if (!queue)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    const bool whole = state.range(0) == 1;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*queue);
    SetVramUpscaling(*texture, true);
    FVram vram;
    const std::vector<FVramImage> cells = MakeCells(9);
    const auto upscale = [&]
    {
        queue->Enqueue("Upscale",
                       [&](Gpu::FRhiCommandList& list)
                       {
                           Gpu::FRenderGraphBuilder graph(list);
                           AddVramUpscalePasses(*texture, graph);
                           benchmark::DoNotOptimize(graph.Execute());
                       });
        Finish();
    };
    FollowVram(*texture, vram);
    upscale(); // the copies exist from here on
    FClock::duration passTime{};
    for (auto _ : state)
    {
        for (const FVramImage& cell : cells)
            vram.Upload(cell);
        if (whole)
            texture->ForceFull = true;
        FollowVram(*texture, vram);
        Finish();
        const auto t0 = FClock::now();
        upscale();
        passTime += FClock::now() - t0;
    }
    const double seconds =
        std::chrono::duration<double>(passTime).count() / static_cast<double>(state.iterations());
    state.counters["passes_ms"] = seconds * 1e3;
    state.counters["share_of_240hz_frame"] = seconds / FrameAt240Hz;
}
BENCHMARK(BM_VramUpscalePasses)->Arg(0)->Arg(1)->ArgName("whole")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
