// Reading a CHD disc image: a few hundred MB of raw Mode 2 sectors of mixed content (zeros, text-like
// data, noise) packed by `chdman createcd` with its default codecs in a temporary folder at start-up, then
// read through OpenDiscImage sequentially in 1 MiB reads, in single sectors (in order and at random), and
// whole. `chdman extractcd` of the same file is timed beside the whole read, and the ratio of the two times
// is printed at the end ("ratio chdman/varnoth: X"; above 1 means we are faster).
//
// VARNOTH_BENCH_CHD_MB sets the size of the image in MB (default 300).

#include "core/disc/DiscImage.h"
#include "tests/support/base/CdSector.h"
#include "tests/support/disc/DiscImageBuilder.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace
{

using namespace Varnoth;
namespace Support = ::Varnoth::Test;

constexpr std::size_t SectorBytes = CdRawSectorBytes;

std::uint32_t ImageSectors()
{
    std::uint64_t megabytes = 300;
    if (const char* text = std::getenv("VARNOTH_BENCH_CHD_MB"))
        megabytes = std::max<std::uint64_t>(1, std::strtoull(text, nullptr, 10));
    return static_cast<std::uint32_t>(megabytes * 1000000 / SectorBytes);
}

// User data of one sector: runs of 64 sectors of zeros, of text, of a slowly changing table, of noise.
void FillUserData(std::uint32_t sector, std::mt19937& random, FBytes& data)
{
    static constexpr std::string_view Text =
        "The gear stood in the snow. \"Again?\" she asked, and the river answered. ";
    switch ((sector / 64) % 5)
    {
    case 0:
        std::fill(data.begin(), data.end(), std::uint8_t{0});
        break;
    case 1:
    case 3:
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(Text[(i * 3 + sector * 7 + i / 97) % Text.size()]);
        break;
    case 2:
        for (std::size_t i = 0; i < data.size(); i += 4)
            StoreU32Le(data.data() + i, static_cast<std::uint32_t>(sector * 16 + i / 64));
        break;
    default:
        for (std::size_t i = 0; i < data.size(); i += 4)
            StoreU32Le(data.data() + i, static_cast<std::uint32_t>(random()));
        break;
    }
}

struct FFixture
{
    Support::FTempFolder Folder;
    std::filesystem::path Chdman;
    std::filesystem::path Chd;
    std::optional<FIso9660> Disc;
    std::uint32_t Sectors = 0;
    std::string Problem;
};

FFixture& Fixture()
{
    // Destroyed at exit, which removes the temporary folder with the CHD.
    static const std::unique_ptr<FFixture> fixture = []
    {
        auto made = std::make_unique<FFixture>();
        const auto chdman = Support::FindTool("chdman");
        if (!chdman)
        {
            made->Problem = "chdman is not installed";
            return made;
        }
        made->Chdman = *chdman;
        made->Sectors = ImageSectors();
        std::fprintf(stderr, "writing a raw image of %u sectors (%.0f MB) and packing it with chdman...\n",
                     made->Sectors, made->Sectors * double(SectorBytes) / 1e6);
        {
            std::ofstream bin(made->Folder / "image.bin", std::ios::binary);
            std::mt19937 random(1);
            FBytes user(CdUserDataBytes);
            for (std::uint32_t sector = 0; sector < made->Sectors; ++sector)
            {
                FillUserData(sector, random, user);
                const FBytes raw = Support::MakeMode2Form1Sector(sector, user);
                bin.write(reinterpret_cast<const char*>(raw.data()),
                          static_cast<std::streamsize>(raw.size()));
            }
        }
        const auto cue = made->Folder.WriteText(
            "image.cue", Support::MakeCueSheet({{"image.bin", {{1, "MODE2/2352", {{1, 0}}}}}}));
        made->Chd = made->Folder / "image.chd";
        const auto started = std::chrono::steady_clock::now();
        const Support::FToolRun run =
            Support::RunTool(made->Chdman, {"createcd", "-f", "-i", cue.string(), "-o", made->Chd.string()});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::filesystem::remove(made->Folder / "image.bin");
        if (run.ExitCode != 0)
        {
            made->Problem = "chdman createcd failed: " + run.Errors;
            return made;
        }
        std::fprintf(stderr, "chdman createcd took %.1f s; the CHD has %.1f MB\n", seconds,
                     std::filesystem::file_size(made->Chd) / 1e6);
        auto disc = OpenDiscImage(made->Chd);
        if (!disc)
        {
            made->Problem = "the CHD does not open: " + std::string(disc.ErrorText());
            return made;
        }
        made->Disc.emplace(std::move(disc).Value());
        return made;
    }();
    return *fixture;
}

// The times behind the ratio printed at the end.
struct FRatio
{
    double VarnothSeconds = 0;
    double ChdmanSeconds = 0;
    ~FRatio()
    {
        if (VarnothSeconds > 0 && ChdmanSeconds > 0)
            std::printf("whole image: varnoth %.3f s, chdman extractcd %.3f s\nratio chdman/varnoth: %.2f\n",
                        VarnothSeconds, ChdmanSeconds, ChdmanSeconds / VarnothSeconds);
    }
} Ratio;

bool Ready(benchmark::State& state)
{
    FFixture& fixture = Fixture();
    if (!fixture.Problem.empty())
    {
        state.SkipWithError(fixture.Problem.c_str());
        return false;
    }
    return true;
}

// The next 1 MiB of the data track, wrapping round at its end.
void BM_Chd1MiBReads(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const IByteSource& source = *Fixture().Disc->GetSource();
    FBytes buffer(1 << 20);
    std::uint64_t offset = 0;
    for (auto _ : state)
    {
        if (offset + buffer.size() > source.Size())
            offset = 0;
        if (const FOptionalError error = source.ReadAt(offset, buffer))
            state.SkipWithError(error->What().c_str());
        offset += buffer.size();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_Chd1MiBReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// One sector at a time, in order, as the game reads a file.
void BM_ChdSingleSectors(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const FIso9660& disc = *Fixture().Disc;
    std::uint32_t sector = 0;
    for (auto _ : state)
    {
        const TResult<FBytes> bytes = disc.ReadStoredSector(sector);
        if (!bytes)
            state.SkipWithError(bytes.Error().What().c_str());
        benchmark::DoNotOptimize(bytes);
        if (++sector == disc.GetSectorCount())
            sector = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ChdSingleSectors)->UseRealTime();

// One sector at a time, anywhere on the disc: nearly every read decodes a hunk.
void BM_ChdRandomSectors(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const FIso9660& disc = *Fixture().Disc;
    std::mt19937 random(9);
    for (auto _ : state)
    {
        const TResult<FBytes> bytes =
            disc.ReadStoredSector(static_cast<std::uint32_t>(random() % disc.GetSectorCount()));
        if (!bytes)
            state.SkipWithError(bytes.Error().What().c_str());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ChdRandomSectors)->UseRealTime();

// The whole data track in 1 MiB reads: the time the ratio is made of.
void BM_ChdWholeImage(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const IByteSource& source = *Fixture().Disc->GetSource();
    FBytes buffer(1 << 20);
    double best = 0;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        for (std::uint64_t offset = 0; offset < source.Size(); offset += buffer.size())
        {
            const std::uint64_t length = std::min<std::uint64_t>(buffer.size(), source.Size() - offset);
            if (const FOptionalError error = source.ReadAt(offset, FMutableByteSpan(buffer.data(), length)))
                state.SkipWithError(error->What().c_str());
            benchmark::DoNotOptimize(buffer.data());
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        best = best == 0 ? seconds : std::min(best, seconds);
    }
    Ratio.VarnothSeconds = best;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.Size()));
}
BENCHMARK(BM_ChdWholeImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// chdman extracting the same CHD to a bin and cue, timed around the program.
void BM_ChdmanExtractCd(benchmark::State& state)
{
    if (!Ready(state))
        return;
    FFixture& fixture = Fixture();
    const auto cue = fixture.Folder / "extracted.cue";
    const auto bin = fixture.Folder / "extracted.bin";
    double best = 0;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        const Support::FToolRun run =
            Support::RunTool(fixture.Chdman, {"extractcd", "-f", "-i", fixture.Chd.string(), "-o",
                                              cue.string(), "-ob", bin.string()});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (run.ExitCode != 0)
            state.SkipWithError("chdman extractcd failed");
        state.SetIterationTime(seconds);
        best = best == 0 ? seconds : std::min(best, seconds);
        std::filesystem::remove(bin);
    }
    Ratio.ChdmanSeconds = best;
}
BENCHMARK(BM_ChdmanExtractCd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
