// The disc reader with both attachments: the player's asset folder first, then the mods' files, then
// the image.

#include "core/assets/ExternalAssets.h"
#include "core/assets/ModFileMap.h"
#include "core/base/ByteSource.h"
#include "core/base/Path.h"
#include "core/disc/Iso9660.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using Test::FTempFolder;
using Test::PatternBytes;

constexpr std::uint32_t RawBytes = 2352;
constexpr std::uint32_t ImageSectors = 20;
constexpr std::uint32_t MovieStart = 10;
constexpr std::uint32_t MovieSectors = 3;

// A raw mode 2 sector: mode byte 15, subheader at 16 (submode at 18) and its copy, user data from 24.
FBytes RawSector(std::uint8_t submode, std::uint8_t seed)
{
    FBytes sector(RawBytes, 0);
    sector[15] = 2;
    for (const std::size_t at : {std::size_t{16}, std::size_t{20}})
    {
        sector[at] = 1;
        sector[at + 1] = 0;
        sector[at + 2] = submode;
    }
    for (std::size_t i = 24; i < RawBytes; ++i)
        sector[i] = static_cast<std::uint8_t>(seed + i * 3);
    return sector;
}

FBytes Range(const FBytes& bytes, std::size_t from, std::size_t count)
{
    return FBytes(bytes.begin() + from, bytes.begin() + from + count);
}

class DiscAttachmentsTest : public ::testing::Test
{
  protected:
    DiscAttachmentsTest() : Root(fs::weakly_canonical(Temp.Path()) / "usa.disc1")
    {
        for (std::uint32_t s = 0; s < ImageSectors; ++s)
        {
            const FBytes sector = RawSector(0x08, static_cast<std::uint8_t>(s));
            Image.insert(Image.end(), sector.begin(), sector.end());
        }
        Disc = std::make_unique<FIso9660>(std::make_shared<FMemoryByteSource>(Image), RawBytes, 0);

        // The file index: record 1 at sector 5 (an asset and a mod), record 2 at sector 7 (a mod only),
        // record 3 at sector 8 (neither), and the movie at sector 10.
        Records = {{0, -1}, {5, 3000}, {7, 100}, {8, 200}, {MovieStart, 2336 * MovieSectors}};
        FDiscAssetEntry movie{MovieStart, 2336 * MovieSectors, "movies/00.str", RawBytes * MovieSectors,
                              true};
        std::vector<FDiscAssetEntry> entries = {
            {5, 3000, "files/01/0001.bin", 4096, false},
            {7, 100, "files/01/0002.bin", 2048, false},
            {8, 200, "files/01/0003.bin", 2048, false},
            movie,
        };
        Assets = std::make_shared<FExternalAssets>(
            Root, std::move(entries), std::map<std::uint32_t, FDiscAssetEntry>{{MovieStart, movie}});

        AssetFile = PatternBytes(4096, 0x40);
        Temp.Write("usa.disc1/files/01/0001.bin", AssetFile);
        for (std::uint32_t i = 0; i < MovieSectors; ++i)
        {
            const FBytes sector = RawSector(0x20, static_cast<std::uint8_t>(0x80 + i)); // Form 2
            MovieFile.insert(MovieFile.end(), sector.begin(), sector.end());
        }
        Temp.Write("usa.disc1/movies/00.str", MovieFile);

        ModFirst = PatternBytes(700, 0x10);
        ModSecond = PatternBytes(100, 0x20);
        std::vector<FModFile> files(2);
        files[0].RecordNumber = 1;
        files[0].FilePath = Temp.Write("mods/0001", ModFirst);
        files[1].RecordNumber = 2;
        files[1].FilePath = Temp.Write("mods/0002", ModSecond);
        ModFiles = MakeModFileMap(Records, 1, files, {0, 0, 0});

        // Both attach through the disc's own interfaces.
        Disc->SetExternalAssets(Assets);
        Disc->SetModFiles(ModFiles);
    }

    static FBytes Padded(FBytes bytes)
    {
        bytes.resize((bytes.size() + 2047) / 2048 * 2048, 0);
        return bytes;
    }

    FTempFolder Temp;
    fs::path Root;
    FBytes Image;
    std::unique_ptr<FIso9660> Disc;
    std::vector<FDiscFileRecord> Records;
    std::shared_ptr<FExternalAssets> Assets;
    std::shared_ptr<const FModFileMap> ModFiles;
    FBytes AssetFile;
    FBytes MovieFile;
    FBytes ModFirst;
    FBytes ModSecond;
};

// What an override holds, to compare in one line: its size and bytes, or "none", or the error.
struct FSeen
{
    std::string Error;
    bool Found = false;
    std::uint64_t Size = 0;
    FBytes Bytes;

    friend bool operator==(const FSeen&, const FSeen&) = default;
};

FSeen Seen(const TResult<std::optional<FFileOverride>>& result)
{
    FSeen seen;
    if (result.HasError())
        seen.Error = result.Error().What();
    else if (result.Value())
        seen = FSeen{"", true, result.Value()->Size, result.Value()->Bytes};
    return seen;
}

void PrintTo(const FSeen& seen, std::ostream* out)
{
    if (!seen.Error.empty())
        *out << "error " << seen.Error;
    else if (!seen.Found)
        *out << "none";
    else
        *out << "size " << seen.Size << " with " << seen.Bytes.size() << " bytes";
}

TEST_F(DiscAttachmentsTest, RecordReadsAskTheAssetsFirstThenTheMods)
{
    const FSeen none;
    const FSeen assetFirst{"", true, 3000, AssetFile};
    const FSeen modFirst{"", true, 700, Padded(ModFirst)};
    const FSeen modSecond{"", true, 100, Padded(ModSecond)};

    // Not in use: the mods answer.
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[1])), modFirst);
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[2])), modSecond);
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[3])), none);

    // In use: the asset file stands for record 1 with the record's own size; records without a file in
    // the folder fall through to the mods, then to the image.
    Assets->SetInUse(true);
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[1])), assetFirst);
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[2])), modSecond);
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[3])), none);
    // A record without a file is never replaced.
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[0])), none);

    // A read by start sector asks the mods alone.
    EXPECT_EQ(Seen(Disc->FindModFile(5)), modFirst);
    EXPECT_EQ(Seen(Disc->FindModFile(8)), none);
}

TEST_F(DiscAttachmentsTest, AssetErrorsBecomeTheReadsErrorWithoutAskingTheMods)
{
    Assets->SetInUse(true);
    const fs::path bad = Temp.Write("usa.disc1/files/01/0002.bin", FBytes(2049, 0));
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[2])).Error,
              "external asset has an invalid size: " + PathToText(bad));

    // A mod whose file has gone fails the read too.
    fs::remove(Temp / "mods/0001");
    Assets->SetInUse(false);
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[1])).Error.rfind("cannot read the size of ", 0), 0u);
}

TEST_F(DiscAttachmentsTest, MovieSectorsComeFromTheReplacementWhileInUse)
{
    // Off: the image's Form 1 sector.
    TResult<FBytes> data = Disc->ReadSectorUserData(MovieStart + 1);
    ASSERT_TRUE(data.HasValue()) << data.ErrorText();
    EXPECT_EQ(data.Value(), Range(Image, (MovieStart + 1) * RawBytes + 24, 2048));

    Assets->SetInUse(true);
    for (std::uint32_t i = 0; i < MovieSectors; ++i)
    {
        SCOPED_TRACE("movie sector " + std::to_string(i));
        // The replacement's sectors are Form 2: 2,324 bytes of user data, and the header says so.
        data = Disc->ReadSectorUserData(MovieStart + i);
        ASSERT_TRUE(data.HasValue()) << data.ErrorText();
        EXPECT_EQ(data.Value(), Range(MovieFile, i * RawBytes + 24, 2324));
        const TResult<FSectorHeader> header = Disc->ReadSectorHeader(MovieStart + i);
        ASSERT_TRUE(header.HasValue()) << header.ErrorText();
        EXPECT_EQ(header.Value().Submode, 0x20);
    }

    // Sectors around the movie come from the image.
    for (const std::uint32_t sector : {MovieStart - 1, MovieStart + MovieSectors})
    {
        data = Disc->ReadSectorUserData(sector);
        ASSERT_TRUE(data.HasValue()) << data.ErrorText();
        EXPECT_EQ(data.Value(), Range(Image, sector * RawBytes + 24, 2048));
    }

    // The stored-sector and multi-sector reads take the image as stored.
    const TResult<FBytes> stored = Disc->ReadStoredSector(MovieStart);
    ASSERT_TRUE(stored.HasValue()) << stored.ErrorText();
    EXPECT_EQ(stored.Value(), Range(Image, MovieStart * RawBytes, RawBytes));
    const TResult<FBytes> run = Disc->ReadSectors(MovieStart, 2048);
    ASSERT_TRUE(run.HasValue()) << run.ErrorText();
    EXPECT_EQ(run.Value(), Range(Image, MovieStart * RawBytes + 24, 2048));
}

TEST_F(DiscAttachmentsTest, MovieReplacementErrorsBecomeTheReadsError)
{
    Temp.Write("usa.disc1/movies/00.str", FBytes(MovieFile.begin(), MovieFile.end() - RawBytes));
    Assets->SetInUse(true);
    const TResult<FBytes> data = Disc->ReadSectorUserData(MovieStart);
    ASSERT_TRUE(data.HasError());
    EXPECT_EQ(data.Error().What(), "movie replacement has an invalid sector count: movies/00.str");
}

TEST_F(DiscAttachmentsTest, CopyWithoutAttachmentsReadsTheImage)
{
    Assets->SetInUse(true);
    FIso9660 copy = *Disc;
    copy.SetExternalAssets(nullptr);
    copy.SetModFiles(nullptr);
    const TResult<FBytes> data = copy.ReadSectorUserData(MovieStart);
    ASSERT_TRUE(data.HasValue()) << data.ErrorText();
    EXPECT_EQ(data.Value(), Range(Image, MovieStart * RawBytes + 24, 2048));
    EXPECT_EQ(Seen(copy.FindRecordOverride(Records[1])), FSeen{});

    // The original keeps its attachments.
    EXPECT_EQ(Seen(Disc->FindRecordOverride(Records[1])).Size, 3000u);
}

} // namespace
} // namespace Varnoth
