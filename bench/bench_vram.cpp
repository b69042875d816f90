// A frame's worth of sprite-cell uploads into video memory: 500 cells of 16 units x 32 rows (64 x 32
// texels of 4 bits), each written with its edge flags and tile numbers and tracked in the source map with
// its CRC and texel statistics; beside the same bytes copied with memcpy and summed with zlib's crc32,
// the least any upload could do. The ratio says what the tracking costs.

#include "core/assets/TexturePacks.h"
#include "core/assets/TextureReplacementMatcher.h"
#include "core/assets/TextureReplacementTables.h"
#include "core/graphics/ContentKeys.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"
#include "tests/support/graphics/SpriteCellFrame.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace
{

using namespace Varnoth;

constexpr int CellsPerFrame = Test::SpriteCellsPerFrame;
constexpr int CellWidth = Test::SpriteCellWidth;
constexpr int CellHeight = Test::SpriteCellHeight;

struct FFrame
{
    std::vector<FVramImage> Cells;

    FFrame() : Cells(Test::MakeSpriteCellFrame(42, 4)) {}
};

const FFrame& Frame()
{
    static const FFrame frame;
    return frame;
}

void UploadFrame(FVram& vram, const FFrame& frame)
{
    for (const FVramImage& cell : frame.Cells)
        vram.Upload(cell);
}

// The peer: each cell's rows copied into a plain 1,024 x 512 plane, and zlib's CRC of its bytes.
std::uint32_t CopyAndCrcFrame(std::vector<std::uint16_t>& plane, const FFrame& frame)
{
    std::uint32_t sum = 0;
    for (const FVramImage& cell : frame.Cells)
    {
        for (int row = 0; row < cell.Height; ++row)
            std::memcpy(&plane[static_cast<std::size_t>(cell.Y + row) * 1024 + cell.X],
                        cell.Units.data() + static_cast<std::size_t>(row) * CellWidth,
                        CellWidth * sizeof(std::uint16_t));
        sum ^=
            static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(cell.Units.data()),
                                             static_cast<uInt>(cell.Units.size() * sizeof(std::uint16_t))));
    }
    return sum;
}

void SetFrameCounters(benchmark::State& state)
{
    const double bytes = static_cast<double>(state.iterations()) * CellsPerFrame * CellWidth * CellHeight * 2;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * CellsPerFrame);
}

void BM_VramCellFrame(benchmark::State& state)
{
    const FFrame& frame = Frame();
    FVram vram;
    for (auto _ : state)
    {
        UploadFrame(vram, frame);
        benchmark::DoNotOptimize(vram.WriteCount);
    }
    SetFrameCounters(state);
    state.counters["pieces"] = static_cast<double>(vram.SourceMap.Pieces.size());
}
BENCHMARK(BM_VramCellFrame);

void BM_MemcpyCrcFrame(benchmark::State& state)
{
    const FFrame& frame = Frame();
    std::vector<std::uint16_t> plane(1024 * 512);
    for (auto _ : state)
        benchmark::DoNotOptimize(CopyAndCrcFrame(plane, frame));
    SetFrameCounters(state);
}
BENCHMARK(BM_MemcpyCrcFrame);

// Both in turn, timed separately, so that their ratio comes from the same conditions; the frame is to take
// at most twice the peer's time.
constexpr double VramFrameGoalRatio = 2.0;

void BM_VramBesideMemcpyCrc(benchmark::State& state)
{
    const FFrame& frame = Frame();
    FVram vram;
    std::vector<std::uint16_t> plane(1024 * 512);
    using FClock = std::chrono::steady_clock;
    FClock::duration vramTime{}, peerTime{};
    for (auto _ : state)
    {
        const auto t0 = FClock::now();
        UploadFrame(vram, frame);
        benchmark::DoNotOptimize(vram.WriteCount);
        const auto t1 = FClock::now();
        benchmark::DoNotOptimize(CopyAndCrcFrame(plane, frame));
        const auto t2 = FClock::now();
        vramTime += t1 - t0;
        peerTime += t2 - t1;
    }
    const double frames = static_cast<double>(state.iterations());
    const double vramSeconds = std::chrono::duration<double>(vramTime).count();
    const double peerSeconds = std::chrono::duration<double>(peerTime).count();
    state.counters["vram_us_per_frame"] = vramSeconds / frames * 1e6;
    state.counters["memcpy_crc32_us_per_frame"] = peerSeconds / frames * 1e6;
    const double ratio = vramSeconds / peerSeconds;
    state.counters["vram_over_memcpy_crc32"] = ratio;
    state.counters["frame_share_at_60hz"] = vramSeconds / frames * 60.0;
    state.counters["goal_ratio"] = VramFrameGoalRatio;
    state.SetLabel(ratio <= VramFrameGoalRatio ? "goal (at most 2.0x memcpy + crc32): goal met"
                                               : "goal (at most 2.0x memcpy + crc32): short by " +
                                                     std::to_string(ratio - VramFrameGoalRatio) + "x");
}
BENCHMARK(BM_VramBesideMemcpyCrc);

// --- The texture replacement tables ----------------------------------------------------------------------
// One update of the tables on the game thread for a scene of 64 viewed texture keys of 4 regions each, in
// which one view's two whole-page regions swap places from one output to the next: that view's map of
// 65,536 values is rebuilt and copied for the render thread, and nothing else changes. Measured against
// the 4.17 ms display frame (240 Hz).

constexpr int ReplacementViews = 64;
constexpr int RegionsPerView = 4;
constexpr double DisplayFrameSeconds = 1.0 / 240.0;

struct FReplacementScene
{
    std::vector<FTextureReplacementMatch> Outputs[2];

    FReplacementScene()
    {
        std::vector<std::shared_ptr<const FReplacementPicture>> pictures;
        for (int i = 0; i < 8; ++i)
        {
            std::shared_ptr<FReplacementPicture> picture = MakeReplacementPicture();
            picture->Width = 256;
            picture->Height = 256;
            picture->Pixels.assign(256 * 256 * 4, static_cast<std::uint8_t>(i));
            pictures.push_back(std::move(picture));
        }
        std::vector<FTextureReplacementMatch> matches;
        for (int view = 0; view < ReplacementViews; ++view)
        {
            for (int region = 0; region < RegionsPerView; ++region)
            {
                const auto u = static_cast<std::uint8_t>(region * 64);
                FTextureReplacementMatch match;
                match.Region = FTextureRegion(static_cast<TextureKey>(view * 16 + 3), u, 0,
                                              static_cast<std::uint8_t>(u + 63), 63);
                match.Picture = pictures[static_cast<std::size_t>((view + region) % 8)];
                matches.push_back(std::move(match));
            }
        }
        FTextureReplacementMatch page;
        page.Region = FTextureRegion::WholePage(3);
        page.Picture = pictures[0];
        FTextureReplacementMatch inset = page;
        inset.Region = FTextureRegion(3, 32, 32, 223, 223);
        inset.Picture = pictures[1];
        Outputs[0] = matches;
        Outputs[0].insert(Outputs[0].begin(), {page, inset});
        Outputs[1] = matches;
        Outputs[1].insert(Outputs[1].begin(), {inset, page});
    }
};

void BM_ReplacementTablesOneViewChanged(benchmark::State& state)
{
    const FReplacementScene scene;
    FTextureReplacementTables tables;
    tables.Update(scene.Outputs[0], 16384);
    tables.Update(scene.Outputs[1], 16384);
    using FClock = std::chrono::steady_clock;
    FClock::duration updateTime{};
    std::size_t turn = 0;
    for (auto _ : state)
    {
        const auto t0 = FClock::now();
        FTextureReplacementUpload upload = tables.Update(scene.Outputs[turn], 16384);
        const auto t1 = FClock::now();
        updateTime += t1 - t0;
        if (upload.MapUpdates.size() != 1 || upload.RegionsChanged || upload.ViewsChanged)
        {
            state.SkipWithError("the update changed more than one view's map");
            break;
        }
        benchmark::DoNotOptimize(upload.MapUpdates.data());
        turn ^= 1;
    }
    const double updates = static_cast<double>(state.iterations());
    const double seconds = std::chrono::duration<double>(updateTime).count();
    state.counters["us_per_update"] = seconds / updates * 1e6;
    state.counters["display_frame_share"] = seconds / updates / DisplayFrameSeconds;
    state.counters["views"] = static_cast<double>(tables.Views.size());
}
BENCHMARK(BM_ReplacementTablesOneViewChanged);

// --- The texture replacement matcher ---------------------------------------------------------------------
// A frame that draws 2,000 texture regions of 64 x 8 texels (4-bit, each one VRAM tile), through 16
// palettes, with texture packs on over an empty pack folder: the matcher's own work of a frame, with none
// of the regions written since the last frame, and with 5% of them written each frame (hashed again). Both
// as a share of the 4.17 ms display frame (240 Hz). Beside them, the hashing of the written regions
// (HashTextureRegion) against memcpy of the same texels.

constexpr int MatcherRegions = 2000;
constexpr int MatcherWrittenRegions = MatcherRegions / 20;
constexpr int MatcherRegionUnits = 16; // units a row: 64 texels of 4 bits
constexpr int MatcherRegionRows = 8;

struct FMatcherScene
{
    FVram Vram;
    std::vector<FTextureRegion> Regions;
    std::vector<FVramImage> Writes; // two sets of texels for every region, written by turns
    std::filesystem::path PackFolder;

    FMatcherScene()
    {
        std::mt19937 random(7);
        for (int palette = 0; palette < 16; ++palette)
        {
            FVramImage clut;
            clut.X = static_cast<std::uint16_t>(palette * 16);
            clut.Y = 480;
            clut.Width = 16;
            clut.Height = 1;
            for (int i = 0; i < 16; ++i)
                clut.Units.push_back(static_cast<std::uint16_t>(random() | 1u));
            Vram.Upload(clut);
        }
        for (int i = 0; i < MatcherRegions; ++i)
        {
            const int x = (i % 64) * MatcherRegionUnits;
            const int y = (i / 64) * MatcherRegionRows;
            const TextureKey key = EncodeTextureKey({.X = x / 64 * 64, .ColourDepth = ColourDepthIndex4},
                                                    {.X = (i % 16) * 16, .Y = 480});
            const auto u = static_cast<std::uint8_t>((x % 64) * 4);
            const auto v = static_cast<std::uint8_t>(y);
            Regions.emplace_back(key, u, v, static_cast<std::uint8_t>(u + 63),
                                 static_cast<std::uint8_t>(v + MatcherRegionRows - 1));
            for (int turn = 0; turn < 2; ++turn)
            {
                FVramImage image;
                image.X = static_cast<std::uint16_t>(x);
                image.Y = static_cast<std::uint16_t>(y);
                image.Width = MatcherRegionUnits;
                image.Height = MatcherRegionRows;
                image.Units.resize(MatcherRegionUnits * MatcherRegionRows);
                for (std::uint16_t& unit : image.Units)
                    unit = static_cast<std::uint16_t>(random());
                Writes.push_back(std::move(image));
            }
            Vram.Upload(Writes.back());
        }
        PackFolder = std::filesystem::temp_directory_path() / "varnoth-bench-matcher-packs";
        std::filesystem::create_directories(PackFolder);
        ConfigureTexturePacks(PackFolder, true, false, 0xFF);
    }
    ~FMatcherScene()
    {
        ConfigureTexturePacks({}, false, false, 0xFF);
        std::error_code error;
        std::filesystem::remove_all(PackFolder, error);
    }

    // Writes the next 5% of the regions with the texels they do not hold now.
    void WriteSome()
    {
        for (int i = 0; i < MatcherWrittenRegions; ++i)
        {
            Vram.Upload(Writes[static_cast<std::size_t>(NextWritten) * 2 + Pass % 2]);
            if (++NextWritten == MatcherRegions)
            {
                NextWritten = 0;
                ++Pass;
            }
        }
    }

    int NextWritten = 0;
    int Pass = 0;
};

void SetMatcherCounters(benchmark::State& state, std::chrono::steady_clock::duration matchTime,
                        const FTextureReplacementMatcher& matcher, std::uint64_t hashesBefore)
{
    const double seconds =
        std::chrono::duration<double>(matchTime).count() / static_cast<double>(state.iterations());
    state.counters["match_us_per_frame"] = seconds * 1e6;
    state.counters["display_frame_share"] = seconds / DisplayFrameSeconds;
    state.counters["hashes_per_frame"] = static_cast<double>(matcher.GetRegionHashes() - hashesBefore) /
                                         static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * MatcherRegions);
}

// Range 0: every frame draws the same regions unchanged; range 1: 5% of them are written before each frame.
void BM_MatcherFrame(benchmark::State& state)
{
    const bool writeSome = state.range(0) == 1;
    FMatcherScene scene;
    FTextureReplacementMatcher matcher;
    matcher.Match(scene.Vram, scene.Regions, {}, {});
    const std::uint64_t hashesBefore = matcher.GetRegionHashes();
    using FClock = std::chrono::steady_clock;
    FClock::duration matchTime{};
    for (auto _ : state)
    {
        if (writeSome)
            scene.WriteSome();
        const auto t0 = FClock::now();
        benchmark::DoNotOptimize(matcher.Match(scene.Vram, scene.Regions, {}, {}));
        matchTime += FClock::now() - t0;
    }
    SetMatcherCounters(state, matchTime, matcher, hashesBefore);
}
BENCHMARK(BM_MatcherFrame)->ArgName("five_percent_written")->Arg(0)->Arg(1);

// The regions a frame writes hashed whole, beside memcpy of their texels row by row, timed by turns.
void BM_RegionHashBesideMemcpy(benchmark::State& state)
{
    FMatcherScene scene;
    std::vector<std::uint16_t> copy(MatcherRegionUnits * MatcherRegionRows);
    using FClock = std::chrono::steady_clock;
    FClock::duration hashTime{}, copyTime{};
    int first = 0;
    for (auto _ : state)
    {
        const auto t0 = FClock::now();
        for (int i = 0; i < MatcherWrittenRegions; ++i)
            benchmark::DoNotOptimize(
                HashTextureRegion(scene.Vram, scene.Regions[static_cast<std::size_t>(first + i)]));
        const auto t1 = FClock::now();
        for (int i = 0; i < MatcherWrittenRegions; ++i)
        {
            const FVramRect rect = scene.Regions[static_cast<std::size_t>(first + i)].VramRect();
            for (int row = 0; row < rect.Height; ++row)
                std::memcpy(copy.data() + static_cast<std::size_t>(row) * MatcherRegionUnits,
                            scene.Vram.Texels.Data() + static_cast<std::size_t>(rect.Y + row) * VramWidth +
                                rect.X,
                            MatcherRegionUnits * sizeof(std::uint16_t));
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        const auto t2 = FClock::now();
        hashTime += t1 - t0;
        copyTime += t2 - t1;
        first = (first + MatcherWrittenRegions) % MatcherRegions;
    }
    const double frames = static_cast<double>(state.iterations());
    const double hashSeconds = std::chrono::duration<double>(hashTime).count();
    const double copySeconds = std::chrono::duration<double>(copyTime).count();
    state.counters["hash_us_per_frame"] = hashSeconds / frames * 1e6;
    state.counters["memcpy_us_per_frame"] = copySeconds / frames * 1e6;
    state.counters["hash_over_memcpy"] = hashSeconds / copySeconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(frames * MatcherWrittenRegions * MatcherRegionUnits *
                                                      MatcherRegionRows * sizeof(std::uint16_t)));
}
BENCHMARK(BM_RegionHashBesideMemcpy);

} // namespace

BENCHMARK_MAIN();
