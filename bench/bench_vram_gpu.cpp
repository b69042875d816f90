// The GPU copy of video memory after a frame of 500 sprite-cell uploads (16 units x 32 rows each, with
// edge flags): FollowVram and its "FollowVram" command (the snapshot's copy and the upload of the whole
// 2 MiB of texels, and of the 1 MiB of edge flags when upscaling is on), beside the least that could do
// the same, memcpy of the planes and glTexSubImage2D of them whole; and AddVramUpscalePasses at four
// times the resolution for that frame's changes and for a full rebuild, as a share of a 240 Hz frame
// (4.17 ms). Also one "UploadTextureReplacements" of a changed view (its 128 KiB map and the region and
// palette tables) and a new 256 x 256 picture into the atlas, beside the same bytes sent with
// glTextureSubImage2D into textures of the peer's own, as a share of that frame. Runs on the headless
// Mesa context (llvmpipe on a machine without a GPU).

#include "Private/Rendering/TextureReplacementGpu.h"
#include "Private/Rendering/VramTexture.h"
#include "bench/BenchGpuQueue.h"
#include "platform/Gpu/GlDevice.h"
#include "platform/Gpu/RenderCommands.h"
#include "tests/support/graphics/SpriteCellFrame.h"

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

constexpr int CellsPerFrame = Test::SpriteCellsPerFrame;
constexpr double FrameAt240Hz = 1.0 / 240.0;

std::vector<FVramImage> MakeCells(std::uint32_t seed)
{
    return Test::MakeSpriteCellFrame(seed);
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

// One frame's texture-replacement upload after a picture changed: the new picture's 16 tiles, its view's
// map, and the region records and palettes of 64 regions.
void BM_TextureReplacementUpload(benchmark::State& state)
{
    Gpu::FRenderCommandQueue* queue = Queue();
    if (!queue)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    constexpr std::int32_t Side = 256;
    constexpr std::int32_t Regions = 64;
    std::mt19937 random(11);
    auto picture = std::make_shared<FReplacementPicture>();
    picture->Width = Side;
    picture->Height = Side;
    picture->Pixels.resize(static_cast<std::size_t>(Side) * Side * 4);
    for (std::uint8_t& byte : picture->Pixels)
        byte = static_cast<std::uint8_t>(random());
    std::vector<std::uint16_t> map(ReplacementMapValues);
    for (std::uint16_t& value : map)
        value = static_cast<std::uint16_t>(random() % (Regions + 1));

    FTextureReplacementResources resources;
    FTextureReplacementUpload first;
    first.AtlasRows = AtlasFirstRows;
    first.AtlasResized = true;
    first.MapRows = 1;
    first.MapsRecreated = true;
    first.ViewSlots.assign(ViewSlotsMin, {EmptyViewSlotKey, 0, 0, 0});
    first.ViewSlots[0] = {0x1234, 0, 0, 0};
    first.ViewCount = 1;
    first.ViewsChanged = true;
    queue->Enqueue("Init",
                   [&](Gpu::FRhiCommandList& list)
                   {
                       resources.InitRHI(list);
                       UploadTextureReplacements(list, resources, first);
                   });
    Finish();
    if (resources.FirstFault)
    {
        state.SkipWithError(resources.FirstFault->What().c_str());
        return;
    }

    FTextureReplacementUpload changed;
    changed.AtlasRows = AtlasFirstRows;
    changed.OldAtlasRows = AtlasFirstRows;
    changed.MapRows = 1;
    changed.MapUpdates = {{0, map}};
    changed.RegionRecords.assign(2 * Regions, {0, Side << 16 | Side, 0xFFFF0000, NoRegionPalette});
    changed.RegionPalettes.assign(static_cast<std::size_t>(Regions) * RegionPaletteColours, 0x7FFF);
    changed.RegionsChanged = true;

    // The peer: the same bytes into textures of its own, one call each.
    GLuint atlas = 0, maps = 0, records = 0, palettes = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &atlas);
    glTextureStorage2D(atlas, 1, GL_RGBA8, AtlasWidth, AtlasFirstRows * AtlasTileTexels);
    glCreateTextures(GL_TEXTURE_2D, 1, &maps);
    glTextureStorage2D(maps, 1, GL_R16UI, ReplacementMapsWidth, ReplacementMapSide);
    glCreateTextures(GL_TEXTURE_2D, 1, &records);
    glTextureStorage2D(records, 1, GL_RGBA32UI, RegionsTextureWidth, 1);
    glCreateTextures(GL_TEXTURE_2D, 1, &palettes);
    glTextureStorage2D(palettes, 1, GL_R16UI, RegionPaletteColours, Regions);

    FClock::duration uploadTime{}, peerTime{};
    std::int32_t tile = 0;
    for (auto _ : state)
    {
        changed.NewPlacements = {{picture, tile}};
        tile = (tile + 4) % (AtlasFirstRows * AtlasTilesPerRow - 4 * AtlasTilesPerRow);
        Finish();
        const auto t0 = FClock::now();
        queue->Enqueue("UploadTextureReplacements", [&](Gpu::FRhiCommandList& list)
                       { UploadTextureReplacements(list, resources, changed); });
        Finish();
        const auto t1 = FClock::now();
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTextureSubImage2D(atlas, 0, 0, 0, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, picture->Pixels.data());
        glTextureSubImage2D(maps, 0, 0, 0, ReplacementMapSide, ReplacementMapSide, GL_RED_INTEGER,
                            GL_UNSIGNED_SHORT, map.data());
        glTextureSubImage2D(records, 0, 0, 0, 2 * Regions, 1, GL_RGBA_INTEGER, GL_UNSIGNED_INT,
                            changed.RegionRecords.data());
        glTextureSubImage2D(palettes, 0, 0, 0, RegionPaletteColours, Regions, GL_RED_INTEGER,
                            GL_UNSIGNED_SHORT, changed.RegionPalettes.data());
        Finish();
        const auto t2 = FClock::now();
        uploadTime += t1 - t0;
        peerTime += t2 - t1;
    }
    glDeleteTextures(1, &atlas);
    glDeleteTextures(1, &maps);
    glDeleteTextures(1, &records);
    glDeleteTextures(1, &palettes);
    if (resources.FirstFault)
        state.SkipWithError(resources.FirstFault->What().c_str());
    const double frames = static_cast<double>(state.iterations());
    const double upload = std::chrono::duration<double>(uploadTime).count() / frames;
    const double peer = std::chrono::duration<double>(peerTime).count() / frames;
    state.counters["upload_us"] = upload * 1e6;
    state.counters["texsubimage_us"] = peer * 1e6;
    state.counters["upload_over_peer"] = upload / peer;
    state.counters["share_of_240hz_frame"] = upload / FrameAt240Hz;
}
BENCHMARK(BM_TextureReplacementUpload)->Unit(benchmark::kMillisecond);

// The same change through the tables: 64 regions of one view, one of which gets a new 256 x 256 picture
// each frame; the game thread's update and the render thread's upload.
void BM_TextureReplacementFrame(benchmark::State& state)
{
    Gpu::FRenderCommandQueue* queue = Queue();
    if (!queue)
    {
        state.SkipWithError("no headless OpenGL context");
        return;
    }
    constexpr std::int32_t Side = 256;
    std::mt19937 random(13);
    const auto makePicture = [&random]
    {
        auto picture = std::make_shared<FReplacementPicture>();
        picture->Width = Side;
        picture->Height = Side;
        picture->Pixels.resize(static_cast<std::size_t>(Side) * Side * 4);
        for (std::uint8_t& byte : picture->Pixels)
            byte = static_cast<std::uint8_t>(random());
        return picture;
    };
    const TextureKey key = EncodeTextureKey({320, 0, ColourDepthDirect, 0}, {0, 0});
    std::vector<FTextureReplacementMatch> matches;
    for (std::int32_t i = 0; i < 64; ++i)
    {
        const auto u = static_cast<std::uint8_t>((i % 8) * 32);
        const auto v = static_cast<std::uint8_t>((i / 8) * 32);
        matches.push_back(
            {FTextureRegion(key, u, v, static_cast<std::uint8_t>(u + 31), static_cast<std::uint8_t>(v + 31)),
             makePicture(), nullptr});
    }
    FTextureReplacementResources resources;
    FTextureReplacementUpload first;
    queue->Enqueue("Init",
                   [&](Gpu::FRhiCommandList& list)
                   {
                       resources.InitRHI(list);
                       first = resources.Tables.Update(matches, resources.LargestTextureSize.load());
                       UploadTextureReplacements(list, resources, first);
                   });
    Finish();
    // New pictures made ahead, so that the timing holds no picture making.
    std::vector<std::shared_ptr<FReplacementPicture>> fresh;
    for (int i = 0; i < 16; ++i)
        fresh.push_back(makePicture());

    FClock::duration updateTime{}, uploadTime{};
    std::size_t frame = 0;
    for (auto _ : state)
    {
        // A new picture object each frame (the 16 repeat, but a picture evicted meanwhile is new again).
        auto picture = std::make_shared<FReplacementPicture>(*fresh[frame % fresh.size()]);
        matches[frame % matches.size()].Picture = std::move(picture);
        ++frame;
        Finish();
        const auto t0 = FClock::now();
        const FTextureReplacementUpload upload =
            resources.Tables.Update(matches, resources.LargestTextureSize.load());
        const auto t1 = FClock::now();
        queue->Enqueue("UploadTextureReplacements", [&](Gpu::FRhiCommandList& list)
                       { UploadTextureReplacements(list, resources, upload); });
        Finish();
        const auto t2 = FClock::now();
        updateTime += t1 - t0;
        uploadTime += t2 - t1;
    }
    if (resources.FirstFault)
        state.SkipWithError(resources.FirstFault->What().c_str());
    const double frames = static_cast<double>(state.iterations());
    const double update = std::chrono::duration<double>(updateTime).count() / frames;
    const double upload = std::chrono::duration<double>(uploadTime).count() / frames;
    state.counters["update_us"] = update * 1e6;
    state.counters["upload_us"] = upload * 1e6;
    state.counters["share_of_240hz_frame"] = (update + upload) / FrameAt240Hz;
}
BENCHMARK(BM_TextureReplacementFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
