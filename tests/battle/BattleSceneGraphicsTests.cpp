// Battle scene graphics: the header and kept data at their limits, entries whose offsets name nothing,
// lie at the edges of the kept data or past the file, the file read exactly from a fixture disc, and the
// scenes a disc's index lists.

#include "core/battle/BattleSceneGraphics.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Builds just the 8 header bytes: the entry count, three zero bytes and the little-endian offset
// where the kept data ends. It adds no room for entries, which take 12 bytes each, so a caller
// that wants a file that parses must append or resize. For two entries that means 8 + 24, so their
// data can start at 32.
FBytes Header(std::uint8_t count, std::uint32_t kept)
{
    FBytes file{count, 0, 0, 0};
    AppendU32Le(file, kept);
    return file;
}

TEST(BattleSceneGraphicsTest, TheHeaderAndKeptDataLieInsideTheFile)
{
    const std::string runPast = "a scene's graphics entries or kept data run past the file";
    struct FCase
    {
        const char* Name;
        FBytes File;
        std::string Error;
    };
    // Header and one entry fill 8 + 12 = 20 bytes, so the kept data ends where the entries do and
    // is empty. That is allowed.
    FBytes oneEntry = Header(1, 20);
    oneEntry.resize(20, 0);
    // The kept data's end must lie between the end of the entries and the end of the file. With no
    // entries in an 8-byte file only 8 fits: 7 falls inside the header and 9 lies past the file.
    // One entry would need 20 bytes, so the bare header that counts one fails as well.
    const FCase cases[] = {
        {"count 0, kept data at 8", Header(0, 8), ""},
        {"kept data at 7", Header(0, 7), runPast},
        {"kept data at 9", Header(0, 9), runPast},
        {"seven bytes", FBytes(7, 0), "a scene's graphics file is shorter than its header"},
        {"an entry past the file", Header(1, 8), runPast},
        {"one entry of offsets that name nothing", oneEntry, ""},
        {"255 entries, the most a byte counts",
         []
         {
             // 8 + 12 * 255 is 3068 bytes, so the entry area's size does not fit in the byte that
             // holds the count and must be worked out in a wider type.
             FBytes file = Header(255, 8 + 12 * 255);
             file.resize(8 + 12 * 255, 0);
             return file;
         }(),
         ""},
    };
    // A result that succeeded has an empty error text, so "" in a case means the file parses.
    for (const FCase& c : cases)
        EXPECT_EQ(ParseBattleSceneGraphics(c.File).ErrorText(), c.Error) << c.Name;
    EXPECT_TRUE(ParseBattleSceneGraphics(Header(0, 8))->Entries.empty());
}

TEST(BattleSceneGraphicsTest, EntriesPointInsideTheirData)
{
    // Two entries (entries end at 32), 16 bytes of kept data (to 48), 8 more bytes (to 56).
    const auto withEntry = [](std::uint32_t data, std::uint32_t images)
    {
        FBytes file = Header(2, 48);
        // Three words make an entry. The first entry takes the offsets under test; the second has
        // data 0 and image set 7, which both name nothing, so an error can come only from entry 0.
        for (const std::uint32_t value : {data, images, 0x01000000u, 0u, 7u, 0u})
            AppendU32Le(file, value);
        file.resize(56, 0x33);
        return file;
    };
    const std::string pointsPast = "a scene's graphics entry 0 points past the file";
    struct FCase
    {
        const char* Name;
        std::uint32_t Data;
        std::uint32_t Images;
        std::string Error;
    };
    // Data must start inside the kept data, from 32 up to 47, while an image set may also start in
    // the bytes after it, up to 55. Offsets 0 and 7 lie inside the header and mean that there is
    // none. 0xFFFFFFFF has to be compared unsigned: as -1 it would slip under an upper limit.
    const FCase cases[] = {
        {"data 7 and image set 0 name nothing", 7, 0, ""},
        {"data at the entries' end", 32, 55, ""},
        {"data inside the entries", 31, 0, pointsPast},
        {"data at the kept data's end", 48, 0, pointsPast},
        {"data just inside the kept data", 47, 0, ""},
        {"an image set at the file's end", 0, 56, pointsPast},
        {"an image set past 32 bits of the file", 0, 0xFFFFFFFFu, pointsPast},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseBattleSceneGraphics(withEntry(c.Data, c.Images)).ErrorText(), c.Error) << c.Name;

    const TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(withEntry(40, 50));
    ASSERT_TRUE(graphics) << graphics.ErrorText();
    EXPECT_EQ(graphics->KeptDataEnd, 48u);
    ASSERT_EQ(graphics->Entries.size(), 2u);
    EXPECT_EQ(graphics->Entries[0].DataOffset(), 40u);
    EXPECT_EQ(graphics->Entries[0].ImageSetOffset(), 50u);
    EXPECT_EQ(graphics->Entries[0].ModelFlag(), 0);
    // The entry's third word is 0x01000000, stored as the bytes 0, 0, 0, 1, so the palette byte is
    // the last of them.
    EXPECT_EQ(graphics->Entries[0].PaletteByte(), 1);
    // The parsed result holds the whole file, not just the 48 bytes up to the end of the kept
    // data.
    EXPECT_EQ(graphics->Bytes.size(), 56u);
}

TEST(BattleSceneGraphicsTest, TheWriterPlacesEachEntrysBytes)
{
    Support::FSceneGraphicsSpec spec;
    spec.FirstColumnByte = 4;
    spec.Entries.push_back(
        {.Data = Support::PatternBytes(10, 1), .Images = Support::PatternBytes(6, 2), .PaletteByte = 9});
    // This entry has no data, only images, so the writer must give it a data offset of 0.
    spec.Entries.push_back({.Images = Support::PatternBytes(5, 3), .ModelFlag = 1});
    const FBytes file = Support::BuildSceneGraphics(spec);
    const TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(file);
    ASSERT_TRUE(graphics) << graphics.ErrorText();
    EXPECT_EQ(graphics->FirstColumnByte(), 4);
    // All data comes before all images: the first entry's 10 bytes take 32 to 41, its 6 image
    // bytes 42 to 47, and the second entry's 5 image bytes 48 to 52, which makes 53 bytes in all.
    EXPECT_EQ(graphics->KeptDataEnd, 8u + 24 + 10);
    EXPECT_EQ(graphics->Entries[0].DataOffset(), 32u);
    EXPECT_EQ(graphics->Entries[0].ImageSetOffset(), 42u);
    EXPECT_EQ(graphics->Entries[0].PaletteByte(), 9);
    EXPECT_EQ(graphics->Entries[1].DataOffset(), 0u);
    EXPECT_EQ(graphics->Entries[1].ImageSetOffset(), 48u);
    EXPECT_EQ(graphics->Entries[1].ModelFlag(), 1);
    EXPECT_EQ(file.size(), 53u);
}

TEST(BattleSceneGraphicsTest, ScenesAreReadExactlyFromTheirFile)
{
    Support::FSceneGraphicsSpec spec;
    spec.Entries.push_back({.Data = Support::PatternBytes(30, 5), .Images = Support::PatternBytes(40, 6)});
    const FBytes file = Support::BuildSceneGraphics(spec);
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleSceneGraphics(builder, 4, file);
    Support::PlaceBattleScene(builder, 4, FBytes(64, 1)); // the scene's own file beside it
    // Scene 5 has a record in the index, but its size is 0. Reading it must give the same error as
    // a scene with no record.
    builder.SetIndexRecord(13, 2 * 5 + 3, FDiscFileRecord{40, 0});
    Support::PlaceBattleSceneGraphics(builder, 6, FBytes(5, 0));
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();

    const TResult<FBattleSceneGraphics> graphics = ReadBattleSceneGraphics(disc->Disc, disc->Index, 4);
    ASSERT_TRUE(graphics) << graphics.ErrorText();
    // The file is 8 + 12 + 30 + 40 = 90 bytes, far less than a sector, so any padding read along
    // with it would show here.
    EXPECT_EQ(graphics->Bytes, file); // exact: not rounded to its sector
    // The file number is 2N + 3. Scene -1 gives file 1, where nothing was placed, and for
    // 2147483647 the sum does not fit in 32 bits, so it must not wrap round to some other file.
    for (const std::int32_t scene : {-1, 5, 7, 2147483647})
        EXPECT_EQ(ReadBattleSceneGraphics(disc->Disc, disc->Index, scene).ErrorText(),
                  "the disc lacks scene " + std::to_string(scene) + "'s graphics")
            << scene;
    // Scene 6 is on the disc with 5 bytes, so the read succeeds and the parser's error comes
    // through instead of the one for a lacking scene.
    EXPECT_EQ(ReadBattleSceneGraphics(disc->Disc, disc->Index, 6).ErrorText(),
              "a scene's graphics file is shorter than its header");
}

TEST(BattleSceneGraphicsTest, TheListSkipsEmptyFilesAndEndsWithDirectory13)
{
    // A file of directory 13 (a scene's graphics at 2N + 3 or a hand-made record) or of another directory.
    struct FPlaced
    {
        std::int32_t Directory;
        std::int32_t File;
        std::optional<std::int32_t> EmptySize = std::nullopt; // a record without a file, of this size
    };
    // Scene 0 is file 3, scene 1 file 5 and scene 4 file 11; the even numbers between them are not
    // graphics.
    const auto graphics = [](std::int32_t scene) { return FPlaced{13, 2 * scene + 3, std::nullopt}; };
    struct FCase
    {
        const char* Name;
        std::vector<FPlaced> Files;
        std::vector<std::uint16_t> Scenes;
    };
    // Files 7 and 9 stand for scenes 2 and 3, so the first case leaves a gap in the list without
    // ending it. In the second, file 4 is the directory's last, and the number that scene 1 would
    // use already belongs to directory 14: a list that ran on would add a scene that does not
    // exist.
    const FCase cases[] = {
        {"an empty file and a negative size are skipped; directory 14's records end the list",
         {graphics(0), graphics(1), {13, 7, 0}, {13, 9, -4}, graphics(4), {14, 1}, {14, 2}, {14, 3}, {14, 4}},
         {0, 1, 4}},
        {"directory 13 ends on a scene's own file: the next number is directory 14's first record",
         {graphics(0), {13, 4}, {14, 1}, {14, 2}},
         {0}},
        {"the last record of the index ends the list", {graphics(0), graphics(1)}, {0, 1}},
        {"scene 0 empty, the next ones listed", {{13, 3, 0}, graphics(1)}, {1}},
        {"no directory 13", {{14, 1}}, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FGameDiscBuilder builder;
        for (const FPlaced& file : c.Files)
        {
            // The empty size is tested first because such records also use odd numbers of
            // directory 13. For the others (File - 3) / 2 turns the file number back into its
            // scene, 11 into 4.
            if (file.EmptySize)
                builder.SetIndexRecord(file.Directory, file.File, FDiscFileRecord{40, *file.EmptySize});
            else if (file.Directory == 13 && file.File % 2 == 1)
                Support::PlaceBattleSceneGraphics(builder, (file.File - 3) / 2,
                                                  Support::BuildSceneGraphics({}));
            else
                builder.AddIndexedFile(file.Directory, file.File, Support::PatternBytes(20, 7));
        }
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
        ASSERT_TRUE(disc) << disc.ErrorText();
        // Only the index is passed, so the list is made from the records alone. The scenes must
        // come in rising order.
        EXPECT_EQ(ListBattleScenes(disc->Index), c.Scenes);
    }
}

} // namespace
} // namespace Varnoth
