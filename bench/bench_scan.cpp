// The games-folder scan over a folder of twenty fixture images (raw images with cue sheets, loose raw
// images and ISO images of both discs, the Japanese disc, patched copies and duplicates), made once in a
// temporary folder: every image is opened, its tree read, its executable hashed and its file index built.

#include "core/base/Path.h"
#include "core/base/Checksums.h"
#include "core/disc/GamesFolderScan.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/base/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

} // namespace

BENCHMARK_MAIN();
