/*
 * Builds small game discs in memory and a release table whose digests are computed from those same
 * discs, so a scan given FixtureCatalogues knows them. The digests come from BuildExecutable
 * alone, so a disc matches by its executable name and marker word, not by its indexed files.
 * WriteBinCue puts a disc on the file system as an image and a cue sheet.
 */
#include "tests/support/disc/RecognisedDiscs.h"

#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "core/disc/DiscFileIndex.h"
#include "tests/support/disc/DiscImageBuilder.h"

namespace Varnoth::Test
{

FGameDiscBuilder MakeGameDisc(const char* executable, std::uint32_t marker)
{
    FGameDiscBuilder builder(executable);
    builder.Executable().WriteU32(0x80030000, marker);
    builder.AddIndexedFile(1, 1, FBytes(3000, 0x11));
    builder.AddIndexedFile(1, 2, FBytes(5000, 0x22));
    return builder;
}

const FDiscIdentityCatalogue& FixtureReleases()
{
    // Built once, on the first call; being static, it outlives the pointers that FixtureCatalogues
    // hands out.
    static const FDiscIdentityCatalogue releases = []
    {
        FDiscIdentityCatalogue r = BuiltInDiscIdentityCatalogue();
        const auto digest = [](const FGameDiscBuilder& b)
        { return Sha1ToHex(ComputeSha1(b.BuildExecutable())); };
        r.KnownReleases[0].Digest = digest(MakeGameDisc(UsaDisc1Exe, UsaOne));
        r.KnownReleases[1].Digest = digest(MakeGameDisc(UsaDisc2Exe, UsaTwo));
        r.KnownReleases[4].Digest = digest(MakeGameDisc(JpnDisc1Exe, JapanOne));
        // A patched build is known by a layout digest, not by the SHA-1 used for the releases
        // above.
        r.PatchedBuilds[0].Digest =
            ComputeLayoutDigest(MakeGameDisc(UsaDisc1Exe, PatchedOne).BuildExecutable());
        return r;
    }();
    return releases;
}

FDiscCatalogues FixtureCatalogues()
{
    return FDiscCatalogues{&FixtureReleases(), &BuiltInFileIndexCatalogue()};
}

std::filesystem::path WriteBinCue(const FTempFolder& folder, const std::string& name,
                                  const FGameDiscBuilder& disc)
{
    const std::filesystem::path bin = folder.Write(name + ".bin", disc.BuildRawSectors());
    FCueFile file;
    // The sheet names the image without its folder, so the two files must stay side by side.
    file.FileName = PathToText(bin.filename());
    file.Tracks.push_back({});
    return folder.WriteText(name + ".cue", MakeCueSheet({file}));
}

} // namespace Varnoth::Test
