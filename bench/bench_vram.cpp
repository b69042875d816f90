// A frame's worth of sprite-cell uploads into video memory: 500 cells of 16 units x 32 rows (64 x 32
// texels of 4 bits), each written with its edge flags and tile numbers and tracked in the source map with
// its CRC and texel statistics; beside the same bytes copied with memcpy and summed with zlib's crc32,
// the least any upload could do. The ratio says what the tracking costs.

#include "core/graphics/Vram.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using namespace Varnoth;

constexpr int CellsPerFrame = 500;
constexpr int CellWidth = 16;  // units
constexpr int CellHeight = 32; // rows

struct FFrame
{
    std::vector<FVramImage> Cells;

    FFrame()
    {
        std::mt19937 random(42);
        for (int i = 0; i < CellsPerFrame; ++i)
        {
            // Cells in the sprite area (x 512-1023, y 256-511), on a grid of 32 x 8 slots that later cells of
            // the frame write over again, as the game refreshes its cells.
            const int slot = i % 256;
            FVramImage cell;
            cell.X = static_cast<std::uint16_t>(512 + (slot % 32) * CellWidth);
            cell.Y = static_cast<std::uint16_t>(256 + (slot / 32) * CellHeight);
            cell.Width = CellWidth;
            cell.Height = CellHeight;
            cell.MarkEdges = true;
            cell.Tag = 4;
            cell.Units.resize(CellWidth * CellHeight);
            for (std::uint16_t& unit : cell.Units)
                unit = static_cast<std::uint16_t>(random());
            Cells.push_back(std::move(cell));
        }
    }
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

// Both in turn, timed separately, so that their ratio comes from the same conditions.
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
    state.counters["vram_over_memcpy_crc32"] = vramSeconds / peerSeconds;
    state.counters["frame_share_at_60hz"] = vramSeconds / frames * 60.0;
}
BENCHMARK(BM_VramBesideMemcpyCrc);

} // namespace

BENCHMARK_MAIN();
