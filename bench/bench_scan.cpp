// The games-folder scan over a folder of twenty fixture images (raw images with cue sheets, loose raw
// images and ISO images of both discs, the Japanese disc, patched copies and duplicates), made once in a
// temporary folder: every image is opened, its tree read, its executable hashed and its file index built.
//
// Beside it, the dump of a disc into its asset folder over a 64 MiB ISO image read from its file: one step
// of the assets subsystem's tick budget (1 MiB) as a share of a 240 Hz display frame (4.17 ms), and the
// whole dump against `cp` of the same image file (cp_ratio: cp's time over the dump's; it should stay at
// 0.5 or above).

#include "core/assets/DiscAssetFolder.h"
#include "core/base/ByteSource.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/GamesFolderScan.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Varnoth;
namespace Support = Varnoth::Test;

struct FScanFixture
{
    Support::FTempFolder Folder;
    FDiscIdentityCatalogue Identities = BuiltInDiscIdentityCatalogue();

    FScanFixture()
    {
        struct FRelease
        {
            const char* Executable;
            std::size_t Row; // of the known releases
        };
        const FRelease releases[] = {{"QZRT_314.15", 0},
                                     {"QZRT_314.16", 1},
                                     {"QZRT_314.15", 2},
                                     {"QZPJ_271.82", 4},
                                     {"QZRT_314.15", 6}};
        for (int image = 0; image < 20; ++image)
        {
            const FRelease& release = releases[image % 5];
            Support::FGameDiscBuilder builder(release.Executable);
            builder.Executable().WriteU32(0x80030000, static_cast<std::uint32_t>(release.Row + 1));
            for (std::int32_t file = 1; file <= 40; ++file)
                builder.AddIndexedFile(1 + file % 4, file,
                                       FBytes(static_cast<std::size_t>(1000 + 300 * file), 0x5A));
            builder.AddMovie(20);
            Identities.KnownReleases[release.Row].Digest = Sha1ToHex(ComputeSha1(builder.BuildExecutable()));

            const std::string name = "disc" + std::to_string(image);
            switch (image % 3)
            {
            case 0:
            {
                const std::filesystem::path bin =
                    Folder.Write(name + "/" + name + ".bin", builder.BuildRawSectors());
                Support::FCueFile file;
                file.FileName = PathToText(bin.filename());
                file.Tracks.push_back({});
                Folder.WriteText(name + "/" + name + ".cue", Support::MakeCueSheet({file}));
                break;
            }
            case 1:
                Folder.Write(name + ".bin", builder.BuildRawSectors());
                break;
            default:
                Folder.Write(name + ".iso", builder.BuildUserData());
                break;
            }
        }
    }
};

const FScanFixture& Fixture()
{
    static const FScanFixture fixture;
    return fixture;
}

void BM_ScanKnownReleases(benchmark::State& state)
{
    const FScanFixture& fixture = Fixture();
    const FDiscCatalogues catalogues{&fixture.Identities, &BuiltInFileIndexCatalogue()};
    for (auto _ : state)
    {
        FFoundDiscs found = ScanGamesFolder(fixture.Folder.Path(), catalogues);
        benchmark::DoNotOptimize(found.Discs.size());
    }
    state.counters["images"] = 20;
}
BENCHMARK(BM_ScanKnownReleases)->Unit(benchmark::kMillisecond);

// With the built-in tables no release is known: each image is still opened, read and hashed.
void BM_ScanUnknownReleases(benchmark::State& state)
{
    const FScanFixture& fixture = Fixture();
    for (auto _ : state)
    {
        FFoundDiscs found = ScanGamesFolder(fixture.Folder.Path());
        benchmark::DoNotOptimize(found.Notes.size());
    }
}
BENCHMARK(BM_ScanUnknownReleases)->Unit(benchmark::kMillisecond);

// --- The asset folder's dump ---------------------------------------------------------------------------

constexpr double DisplayFrameMs = 1000.0 / 240.0; // 4.17 ms

// A 64 MiB ISO image of sixteen 4 MiB files and a movie, written once and read back from its file.
struct FDumpFixture
{
    Support::FTempFolder Folder;
    std::filesystem::path Image;
    std::optional<FIso9660> Disc;
    FDiscFileIndex Index;
    std::string Error;

    FDumpFixture()
    {
        Support::FGameDiscBuilder builder;
        for (std::int32_t file = 1; file <= 15; ++file)
            builder.AddIndexedFile(2, file, FBytes(std::size_t{4} << 20, static_cast<std::uint8_t>(file)));
        builder.AddIndexedFile(3, 1, FBytes((std::size_t{4} << 20) - 200 * 2048, 0x33));
        builder.AddMovie(100);
        Image = Folder.Write("disc.iso", builder.BuildUserData());

        TResult<std::unique_ptr<FFileByteSource>> source = OpenFileByteSource(Image);
        if (!source)
        {
            Error = std::string(source.ErrorText());
            return;
        }
        const FIso9660 raw(std::shared_ptr<const IByteSource>(std::move(*source)), CdUserDataBytes, 0);
        TResult<FIso9660> disc = raw.ReadDirectoryTree();
        TResult<FBootExecutable> executable =
            disc ? ReadBootExecutable(*disc) : TResult<FBootExecutable>(disc.Error());
        TResult<FDiscFileIndex> index =
            executable ? FDiscFileIndex::Build(*executable) : TResult<FDiscFileIndex>(executable.Error());
        if (!index)
        {
            Error = std::string(index.ErrorText());
            return;
        }
        Disc.emplace(std::move(*disc));
        Index = std::move(*index);
    }

    // A fresh asset folder's assets and dump (the last one's files removed).
    std::optional<std::string> StartDump(FDiscAssetDumpPointer& dump) const
    {
        dump.reset();
        std::error_code ignored;
        std::filesystem::remove_all(Folder / "assets", ignored);
        std::filesystem::create_directories(Folder / "assets");
        TResult<std::shared_ptr<FExternalAssets>> assets =
            OpenExternalAssets(Folder / "assets", "usa.disc1", *Disc, Index);
        if (!assets)
            return std::string(assets.ErrorText());
        TResult<FDiscAssetDumpPointer> created = FDiscAssetDump::Create(**assets);
        if (!created)
            return std::string(created.ErrorText());
        dump = std::move(*created);
        return std::nullopt;
    }
};

const FDumpFixture& DumpFixture()
{
    static const FDumpFixture fixture;
    return fixture;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One tick of the assets subsystem: a step with a budget of 1 MiB.
void BM_DumpStep(benchmark::State& state)
{
    const FDumpFixture& fixture = DumpFixture();
    if (!fixture.Error.empty())
    {
        state.SkipWithError(fixture.Error.c_str());
        return;
    }
    FDiscAssetDumpPointer dump;
    std::vector<double> times;
    bool finished = true;
    for (auto _ : state)
    {
        if (finished)
        {
            state.PauseTiming();
            if (const std::optional<std::string> error = fixture.StartDump(dump))
            {
                state.SkipWithError(error->c_str());
                return;
            }
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        const TResult<bool> step = dump->Step(DiscAssetDumpTickBudget);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!step)
        {
            state.SkipWithError(std::string(step.ErrorText()).c_str());
            return;
        }
        finished = *step;
    }
    const double median = Median(std::move(times));
    state.counters["step_ms"] = median;
    state.counters["frame_share_percent"] = 100.0 * median / DisplayFrameMs;
}
BENCHMARK(BM_DumpStep)->Unit(benchmark::kMicrosecond);

// The whole dump of the image in ticks of 1 MiB, against `cp` of the image file into the same folder.
void BM_DumpWholeImage(benchmark::State& state)
{
    const FDumpFixture& fixture = DumpFixture();
    if (!fixture.Error.empty())
    {
        state.SkipWithError(fixture.Error.c_str());
        return;
    }
    const std::optional<std::filesystem::path> cp = Support::FindTool("cp");
    FDiscAssetDumpPointer dump;
    std::vector<double> dumpTimes;
    std::vector<double> copyTimes;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (const std::optional<std::string> error = fixture.StartDump(dump))
        {
            state.SkipWithError(error->c_str());
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            const TResult<bool> step = dump->Step(DiscAssetDumpTickBudget);
            if (!step)
            {
                state.SkipWithError(std::string(step.ErrorText()).c_str());
                return;
            }
            if (*step)
                break;
        }
        dumpTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        if (cp)
        {
            state.PauseTiming();
            const std::filesystem::path target = fixture.Folder / "assets/copy.iso";
            const auto copyStart = std::chrono::steady_clock::now();
            const Support::FToolRun run =
                Support::RunTool(*cp, {PathToText(fixture.Image), PathToText(target)});
            copyTimes.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count());
            if (run.ExitCode != 0)
            {
                state.SkipWithError(("cp failed: " + run.Errors).c_str());
                return;
            }
            state.ResumeTiming();
        }
    }
    const double dumpSeconds = Median(std::move(dumpTimes));
    const double imageMib = static_cast<double>(std::filesystem::file_size(fixture.Image)) / (1 << 20);
    state.counters["image_mib"] = imageMib;
    state.counters["dump_mib_per_s"] = dumpSeconds > 0 ? imageMib / dumpSeconds : 0;
    if (cp)
    {
        const double copySeconds = Median(std::move(copyTimes));
        state.counters["cp_mib_per_s"] = copySeconds > 0 ? imageMib / copySeconds : 0;
        state.counters["cp_ratio"] = dumpSeconds > 0 ? copySeconds / dumpSeconds : 0;
    }
}
BENCHMARK(BM_DumpWholeImage)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
