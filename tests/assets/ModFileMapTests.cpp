/*
 * Checks how replacement files supplied by mods are laid over a disc's file index and how their
 * bytes are delivered. Most tests start from a synthetic index or a temporary file, make a list of
 * FModFile entries, and then either build a map and ask it by start sector or call the reading
 * functions directly. A map query ends in the same kind of result as ReadModFile: the true size
 * beside bytes filled up to whole 2048-byte sectors. Describe turns such a result into one line of
 * text, so that a replacement, its absence and an error can be compared in the same way. The last
 * group covers scripts written into a field map, whose own header says where they go.
 */
#include "core/assets/ModFileMap.h"

#include "core/base/ByteSource.h"
#include "core/base/Path.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using Test::FTempFolder;

using Varnoth::Test::PatternBytes;

// Offset, Length, ScriptsPath and Bytes keep their defaults, which the tests rely on to mean the
// whole file with no scripts. Tests that need a range or scripts set those fields afterwards.
FModFile FileEntry(std::int32_t record, const fs::path& path)
{
    FModFile file;
    file.RecordNumber = record;
    file.FilePath = path;
    return file;
}

// The path names a file that does not exist, so a read that went to the path instead of Bytes
// would show up as an error and not as a plausible result.
FModFile MemoryEntry(std::int32_t record, FBytes bytes)
{
    FModFile file;
    file.RecordNumber = record;
    file.FilePath = "/nonexistent/never-read.bin";
    file.Bytes = std::make_shared<const FBytes>(std::move(bytes));
    return file;
}

// A file index of eight records: record r starts at sector 1000 + 10 r with 3000 bytes; records 3 and 6
// hold no file.
std::vector<FDiscFileRecord> Records()
{
    std::vector<FDiscFileRecord> records;
    for (std::uint32_t r = 0; r < 8; ++r)
        records.push_back(FDiscFileRecord{1000 + 10 * r, 3000});
    // Zero and a negative size both mean that the record has no file. Having one of each keeps a
    // check for zero alone from passing the tests.
    records[3].Size = 0;
    records[6].Size = -2;
    return records;
}

// Must follow the same formula as Records(): record 7, for example, starts at sector 1070. The
// tests look replacements up by this number.
std::uint32_t SectorOf(std::uint32_t record)
{
    return 1000 + 10 * record;
}

// The bytes a found replacement delivers, or the error text, or "none".
std::string Describe(const TResult<std::optional<FFileOverride>>& found)
{
    if (found.HasError())
        return "error: " + found.Error().What();
    if (!found.Value())
        return "none";
    // Size is the true length and Bytes.size() the padded one, so 10 bytes of 0x01 read "size 10
    // bytes 2048 first 1". The -1 makes the conditional an int, which prints the first byte as a
    // number and keeps empty bytes apart from a first byte of 0.
    return "size " + std::to_string(found.Value()->Size) + " bytes " +
           std::to_string(found.Value()->Bytes.size()) + " first " +
           std::to_string(found.Value()->Bytes.empty() ? -1 : found.Value()->Bytes[0]);
}

FBytes Padded(FBytes bytes)
{
    // Rounds up to the next multiple of 2048: 2049 + 2047 is 4096, which gives two sectors, while
    // 2048 + 2047 still gives one. Empty input stays empty.
    bytes.resize((bytes.size() + 2047) / 2048 * 2048, 0);
    return bytes;
}

// A field map of `size` bytes whose header words at 324 and 328 bound the scripts place.
FBytes FieldMap(std::size_t size, std::uint32_t start, std::uint32_t end)
{
    // The filler is not zero, so bytes left alone can be told from bytes that were cleared. The
    // size must be at least 332, because the second header word takes up bytes 328 to 331.
    FBytes map(size, 0xAB);
    StoreU32Le(map.data() + 324, start);
    StoreU32Le(map.data() + 328, end);
    return map;
}

// --- Building the map ----------------------------------------------------------------------------------

TEST(ModFileMapTest, EntriesAreKeyedByTheReplacedRecordsStartSector)
{
    // Six entries go in and two come out. An entry that cannot be matched to a record with a file
    // is dropped without an error, so one bad number does not cost the player the others.
    const std::vector<FDiscFileRecord> records = Records();
    const std::vector<FModFile> files = {
        MemoryEntry(1, FBytes(10, 0x01)),  MemoryEntry(2, FBytes(20, 0x02)),
        MemoryEntry(3, FBytes(30, 0x03)),  // a record without a file: skipped
        MemoryEntry(6, FBytes(40, 0x06)),  // negative size: skipped
        MemoryEntry(8, FBytes(50, 0x08)),  // past the index: skipped
        MemoryEntry(-1, FBytes(60, 0x09)), // below 0: skipped
    };
    const std::shared_ptr<const FModFileMap> map = MakeModFileMap(records, 1, files, {0, 0, 0});
    EXPECT_EQ(map->GetReplacements().size(), 2u);
    EXPECT_EQ(Describe(map->Find(SectorOf(1))), "size 10 bytes 2048 first 1");
    EXPECT_EQ(Describe(map->Find(SectorOf(2))), "size 20 bytes 2048 first 2");
    // Records 3 and 6 had entries that were dropped, while 0 and 7 have files on the disc but no
    // entry. Both cases must look the same to a caller.
    for (const std::uint32_t record : {0u, 3u, 6u, 7u})
        EXPECT_EQ(Describe(map->Find(SectorOf(record))), "none") << "record " << record;
    // 1 is the number of a replaced record but not its start sector, so a map keyed by record
    // number would find something here.
    EXPECT_EQ(Describe(map->Find(1)), "none");
}

TEST(ModFileMapTest, SecondDiscNumbersLieFiveBelowTheFirstDiscs)
{
    // On disc 2 the entry's number less 5 is the position in the index: 5 becomes 0, 12 becomes 7,
    // and 13 becomes 8, one past the end. The smallest 32-bit number stands in the list because
    // taking 5 from it does not fit in 32 bits; it has to be skipped like any other number out of
    // range.
    const std::vector<FDiscFileRecord> records = Records();
    const std::vector<FModFile> files = {
        MemoryEntry(4, FBytes(10, 0x04)),  // record -1 on disc 2: skipped
        MemoryEntry(5, FBytes(20, 0x05)),  // record 0
        MemoryEntry(12, FBytes(30, 0x0C)), // record 7
        MemoryEntry(13, FBytes(40, 0x0D)), // record 8: past the index
        MemoryEntry(std::numeric_limits<std::int32_t>::min(), FBytes(1, 0)),
    };
    const std::shared_ptr<const FModFileMap> second = MakeModFileMap(records, 2, files, {0, 0, 0});
    EXPECT_EQ(second->GetReplacements().size(), 2u);
    EXPECT_EQ(Describe(second->Find(SectorOf(0))), "size 20 bytes 2048 first 5");
    EXPECT_EQ(Describe(second->Find(SectorOf(7))), "size 30 bytes 2048 first 12");
    // Records 4 and 5 would be found if the numbers were taken as they stand, without the shift.
    EXPECT_EQ(Describe(second->Find(SectorOf(4))), "none");
    EXPECT_EQ(Describe(second->Find(SectorOf(5))), "none");

    // The same list on the first disc.
    const std::shared_ptr<const FModFileMap> first = MakeModFileMap(records, 1, files, {0, 0, 0});
    // With no shift, 4 and 5 name their own records, and 12 and 13 now lie past the index. The
    // same list therefore serves either disc, and only the disc number passed in decides what it
    // hits.
    EXPECT_EQ(Describe(first->Find(SectorOf(4))), "size 10 bytes 2048 first 4");
    EXPECT_EQ(Describe(first->Find(SectorOf(5))), "size 20 bytes 2048 first 5");
    EXPECT_EQ(Describe(first->Find(SectorOf(0))), "none");
}

TEST(ModFileMapTest, LaterEntryForTheSameSectorWins)
{
    std::vector<FDiscFileRecord> records = Records();
    // Records 2 and 4 now both start at sector 1020, so their entries compete for one key although
    // their record numbers differ.
    records[4].StartSector = records[2].StartSector; // two records that start at the same sector
    const std::vector<FModFile> files = {
        MemoryEntry(2, FBytes(10, 0x0A)),
        MemoryEntry(4, FBytes(20, 0x0B)),
        MemoryEntry(1, FBytes(30, 0x0C)),
        MemoryEntry(1, FBytes(40, 0x0D)),
    };
    const std::shared_ptr<const FModFileMap> map = MakeModFileMap(records, 1, files, {0, 0, 0});
    // 11 is 0x0B, the fill of the entry for record 4. The entry for record 2 came earlier in the
    // list and is replaced. The two entries for record 1 show the same for a repeated record
    // number.
    EXPECT_EQ(Describe(map->Find(SectorOf(2))), "size 20 bytes 2048 first 11");
    EXPECT_EQ(Describe(map->Find(SectorOf(1))), "size 40 bytes 2048 first 13");
}

TEST(ModFileMapTest, CarriesItsOptionBytes)
{
    // The option bytes do not depend on there being any replacement: an empty index and an empty
    // list still give a map that carries them. The three values differ, so getters that mixed up
    // their positions would be noticed.
    const std::shared_ptr<const FModFileMap> map = MakeModFileMap({}, 1, {}, {1, 0, 2});
    EXPECT_EQ(map->GetOptionBytes(), (FModFileMap::FOptionBytes{1, 0, 2}));
    EXPECT_EQ(map->GetDialogueWindowsOption(), 1);
    EXPECT_EQ(map->GetRebalancedPartyOption(), 0);
    EXPECT_EQ(map->GetArenaModeOption(), 2);
}

TEST(ModFileMapTest, IndexRecordQueriesNeedAPositiveSize)
{
    // FindForIndexRecord takes a whole index record instead of a sector. Its size acts as a gate
    // before the lookup by start sector.
    const std::vector<FDiscFileRecord> records = Records();
    const std::shared_ptr<const FModFileMap> map =
        MakeModFileMap(records, 1, std::vector<FModFile>{MemoryEntry(2, FBytes(100, 0x22))}, {0, 0, 0});
    // The declared size has no say in what is delivered, only in whether the record is asked at all.
    EXPECT_EQ(Describe(map->FindForIndexRecord(FDiscFileRecord{SectorOf(2), 3000})),
              "size 100 bytes 2048 first 34");
    EXPECT_EQ(Describe(map->FindForIndexRecord(FDiscFileRecord{SectorOf(2), 1})),
              "size 100 bytes 2048 first 34");
    // This sector does have a replacement, yet a record of size 0 or less counts as having no file
    // and gets none.
    EXPECT_EQ(Describe(map->FindForIndexRecord(FDiscFileRecord{SectorOf(2), 0})), "none");
    EXPECT_EQ(Describe(map->FindForIndexRecord(FDiscFileRecord{SectorOf(2), -5})), "none");
    EXPECT_EQ(Describe(map->FindForIndexRecord(FDiscFileRecord{SectorOf(1), 3000})), "none");
}

// --- Reading replacements ------------------------------------------------------------------------------

TEST(ModFileMapTest, FileReplacementIsPaddedToWholeSectorsWithItsTrueSize)
{
    FTempFolder temp;
    struct FCase
    {
        std::size_t Size;
        std::uint64_t Padded;
    };
    // The sizes lie around the sector bounds: 2048 must not gain an extra sector, 2049 must take a
    // second one, and 5000 needs three, which is 6144.
    for (const FCase& test : std::vector<FCase>{{100, 2048}, {2048, 2048}, {2049, 4096}, {5000, 6144}})
    {
        SCOPED_TRACE("size " + std::to_string(test.Size));
        const FBytes content = PatternBytes(test.Size, 1);
        const fs::path path = temp.Write("mod/file.bin", content);
        const TResult<FFileOverride> read = ReadModFile(FileEntry(0, path));
        ASSERT_TRUE(read.HasValue()) << read.ErrorText();
        EXPECT_EQ(read.Value().Size, test.Size);
        // Checked against the written-out number before the comparison with Padded(), so that a
        // mistake in that helper cannot hide a wrong length.
        ASSERT_EQ(read.Value().Bytes.size(), test.Padded);
        EXPECT_EQ(read.Value().Bytes, Padded(content));
    }
}

TEST(ModFileMapTest, ByteRangeOfALargerFile)
{
    FTempFolder temp;
    // The range starts and ends off any sector bound, at 3000 and 5500. Padding applies to the
    // bytes taken and not to their place in the file: 2500 bytes are delivered as 4096, starting
    // with byte 3000.
    const FBytes content = PatternBytes(10000, 2);
    FModFile file = FileEntry(0, temp.Write("mod/pack.bin", content));
    file.Offset = 3000;
    file.Length = 2500;
    const TResult<FFileOverride> read = ReadModFile(file);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_EQ(read.Value().Size, 2500u);
    EXPECT_EQ(read.Value().Bytes, Padded(FBytes(content.begin() + 3000, content.begin() + 5500)));

    // Length 0: up to the end of the file.
    file.Length = 0;
    const TResult<FFileOverride> rest = ReadModFile(file);
    ASSERT_TRUE(rest.HasValue()) << rest.ErrorText();
    EXPECT_EQ(rest.Value().Size, 7000u);
}

TEST(ModFileMapTest, BytesInMemoryStandForTheFile)
{
    const FBytes content = PatternBytes(3000, 3);
    const TResult<FFileOverride> read = ReadModFile(MemoryEntry(0, content));
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_EQ(read.Value().Size, 3000u);
    EXPECT_EQ(read.Value().Bytes, Padded(content));

    // Empty bytes in memory are a valid replacement of size 0 and gain no padding sector. This
    // differs from an empty range of a file, which is refused as an invalid size.
    const TResult<FFileOverride> empty = ReadModFile(MemoryEntry(0, {}));
    ASSERT_TRUE(empty.HasValue()) << empty.ErrorText();
    EXPECT_EQ(empty.Value().Size, 0u);
    EXPECT_TRUE(empty.Value().Bytes.empty());
}

TEST(ModFileMapTest, ReadModFileRangeChecksTheRangeAgainstTheFile)
{
    FTempFolder temp;
    const FBytes content = PatternBytes(10, 4);
    const fs::path path = temp.Write("mod/ten.bin", content);
    const std::string invalid = "a mod's file has an invalid size: " + PathToText(path);

    struct FCase
    {
        std::uint64_t Offset;
        std::uint64_t Length;
        std::optional<FBytes> Expected; // none: the invalid-size error
    };
    // The file has 10 bytes, so 6 + 4 just fits and 6 + 5 does not. The last case guards against
    // overflow: the largest 64-bit offset plus 2 wraps round to 1, which a check of the plain sum
    // against the file's size would let through.
    const std::vector<FCase> cases = {
        {0, 0, content},
        {3, 4, FBytes(content.begin() + 3, content.begin() + 7)},
        {9, 0, FBytes{content[9]}},
        {6, 4, FBytes(content.begin() + 6, content.end())},
        {10, 0, std::nullopt}, // length 0 at the end: nothing to take
        {11, 0, std::nullopt},
        {10, 1, std::nullopt},
        {6, 5, std::nullopt},
        {11, 1, std::nullopt},
        {0, std::numeric_limits<std::uint64_t>::max(), std::nullopt},
        {std::numeric_limits<std::uint64_t>::max(), 2, std::nullopt},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE("offset " + std::to_string(test.Offset) + " length " + std::to_string(test.Length));
        const TResult<FBytes> read = ReadModFileRange(path, test.Offset, test.Length);
        if (test.Expected)
        {
            ASSERT_TRUE(read.HasValue()) << read.ErrorText();
            EXPECT_EQ(read.Value(), *test.Expected);
        }
        else
        {
            ASSERT_TRUE(read.HasError());
            // The message names the path but neither offset nor length, so a single expected text
            // serves every refused range.
            EXPECT_EQ(read.Error().What(), invalid);
        }
    }
}

TEST(ModFileMapTest, RangesAbove512MiBAreRefusedBeforeAnythingIsRead)
{
    FTempFolder temp;
    // The empty file has to exist first, because resize_file only changes a file that is already
    // there.
    const fs::path path = temp.Write("mod/huge.bin", {});
    fs::resize_file(path, (std::uint64_t{512} << 20) + 1); // sparse
    const std::string invalid = "a mod's file has an invalid size: " + PathToText(path);
    // The limit holds for the length that results, so it is tested both ways: length 0, which
    // comes to the whole file, and the same size asked for outright. Both ranges lie within the
    // file, so only the limit can refuse them.
    TResult<FBytes> read = ReadModFileRange(path, 0, 0);
    ASSERT_TRUE(read.HasError());
    EXPECT_EQ(read.Error().What(), invalid);
    read = ReadModFileRange(path, 0, (std::uint64_t{512} << 20) + 1);
    ASSERT_TRUE(read.HasError());
    EXPECT_EQ(read.Error().What(), invalid);
}

TEST(ModFileMapTest, MissingFileGivesTheByteSourcesError)
{
    FTempFolder temp;
    const fs::path path = temp / "mod/missing.bin";
    const TResult<FBytes> read = ReadModFileRange(path, 0, 0);
    ASSERT_TRUE(read.HasError());
    // rfind with position 0 tests for a prefix. What follows the path in the message is left open.
    EXPECT_EQ(read.Error().What().rfind("cannot read the size of " + PathToText(path), 0), 0u)
        << read.Error().What();

    // Through the map, the error becomes the error of the read that asked.
    const std::vector<FDiscFileRecord> records = Records();
    // Building the map does not look at the file, so a missing one is no obstacle here. The error
    // appears only when the sector is asked for, and is not turned into "none", which would mean
    // that the disc's own file is to be used.
    const std::shared_ptr<const FModFileMap> map =
        MakeModFileMap(records, 1, std::vector<FModFile>{FileEntry(1, path)}, {0, 0, 0});
    const TResult<std::optional<FFileOverride>> found = map->Find(SectorOf(1));
    ASSERT_TRUE(found.HasError());
    EXPECT_EQ(found.Error().What(), read.Error().What());
}

TEST(ModFileMapTest, FilesAreReadAgainAtEveryRequest)
{
    FTempFolder temp;
    const fs::path path = temp.Write("mod/file.bin", FBytes(100, 0x01));
    const std::vector<FDiscFileRecord> records = Records();
    const std::shared_ptr<const FModFileMap> map =
        MakeModFileMap(records, 1, std::vector<FModFile>{FileEntry(1, path)}, {0, 0, 0});
    // The map keeps the path and not the content, so the rewritten file below is seen through the
    // same map, with its new size and a second sector.
    EXPECT_EQ(Describe(map->Find(SectorOf(1))), "size 100 bytes 2048 first 1");
    temp.Write("mod/file.bin", FBytes(3000, 0x02));
    EXPECT_EQ(Describe(map->Find(SectorOf(1))), "size 3000 bytes 4096 first 2");
}

TEST(ModFileMapTest, LinksAreNotFollowed)
{
    FTempFolder temp;
    // The file behind the link and the real map are both valid field maps, so nothing but the link
    // can be the reason for a refusal.
    const fs::path map = temp.Write("mod/map.bin", FieldMap(3000, 400, 1000));
    const fs::path outside = temp.Write("elsewhere/file.bin", FieldMap(3000, 400, 1000));
    const fs::path link = temp / "mod/link.bin";
    fs::create_symlink(outside, link);
    // Takes the expected message from the byte source itself, so the test does not depend on its
    // wording. The check that it is not empty makes sure the link really was refused there.
    const std::string refused(OpenFileByteSource(link, EFileLinks::Refuse).ErrorText());
    ASSERT_FALSE(refused.empty());
    ASSERT_TRUE(ReadModFileRange(outside, 0, 0).HasValue());

    const TResult<FBytes> read = ReadModFileRange(link, 0, 0);
    ASSERT_TRUE(read.HasError());
    EXPECT_EQ(read.ErrorText(), refused);

    // As the replacement's file and as its scripts file.
    const TResult<FFileOverride> asFile = ReadModFile(FileEntry(7, link));
    ASSERT_TRUE(asFile.HasError());
    EXPECT_EQ(asFile.ErrorText(), refused);
    // The map itself is a real file here, so the error can only come from the scripts path. Both
    // paths must refuse links.
    FModFile withScripts = FileEntry(7, map);
    withScripts.ScriptsPath = link;
    const TResult<FFileOverride> asScripts = ReadModFile(withScripts);
    ASSERT_TRUE(asScripts.HasError());
    EXPECT_EQ(asScripts.ErrorText(), refused);
}

// --- Scripts of field maps -----------------------------------------------------------------------------

TEST(ModFileMapTest, ScriptsFillTheirPlaceAndZerosTheRest)
{
    // 332 bytes is the smallest map that holds both header words, and the place from 100 to 332
    // covers those words themselves. The bounds therefore have to be read before anything is
    // written. Ten script bytes are followed by 222 zeros, the last eight of them over the header
    // words.
    FBytes map = FieldMap(332, 100, 332);
    const FBytes scripts = PatternBytes(10, 5);
    ASSERT_FALSE(PlaceModScripts(map, scripts, "map.bin"));
    EXPECT_EQ(map.size(), 332u);
    EXPECT_EQ(FBytes(map.begin(), map.begin() + 100), FBytes(100, 0xAB));
    EXPECT_EQ(FBytes(map.begin() + 100, map.begin() + 110), scripts);
    EXPECT_EQ(FBytes(map.begin() + 110, map.end()), FBytes(222, 0));
}

TEST(ModFileMapTest, LongerScriptsAreCutToThePlace)
{
    // The place from 340 to 400 holds 60 bytes, so the last 40 of the 100 script bytes are
    // dropped. The map must not grow, and the bytes from 400 on must keep their 0xAB, since they
    // belong to whatever follows the scripts.
    FBytes map = FieldMap(600, 340, 400);
    const FBytes scripts = PatternBytes(100, 6);
    ASSERT_FALSE(PlaceModScripts(map, scripts, "map.bin"));
    EXPECT_EQ(FBytes(map.begin() + 340, map.begin() + 400), FBytes(scripts.begin(), scripts.begin() + 60));
    EXPECT_EQ(FBytes(map.begin() + 400, map.end()), FBytes(200, 0xAB));

    // An empty place takes nothing.
    FBytes empty = FieldMap(600, 400, 400);
    const FBytes before = empty;
    ASSERT_FALSE(PlaceModScripts(empty, scripts, "map.bin"));
    EXPECT_EQ(empty, before);
}

TEST(ModFileMapTest, MapsWithoutAPlaceForScriptsAreRefused)
{
    const fs::path path = "/mods/field/map.bin";
    struct FCase
    {
        FBytes Map;
        std::string Error;
    };
    const std::string tooShort = "a mod's map is too short for its sections: /mods/field/map.bin";
    const std::string noPlace = "a mod's map has no place for its scripts: /mods/field/map.bin";
    // 331 bytes end one short of the second header word. In the last case start is below end, so
    // only the comparison with the map's size can refuse it.
    const std::vector<FCase> cases = {
        {FBytes(331, 0), tooShort},
        {FBytes{}, tooShort},
        {FieldMap(400, 200, 100), noPlace}, // end below start
        {FieldMap(400, 100, 401), noPlace}, // end past the map
        {FieldMap(400, 0xFFFFFFF0u, 0xFFFFFFFFu), noPlace},
    };
    for (const FCase& test : cases)
    {
        // Works on a copy so that the original is there to compare with: a refused map must come
        // back unchanged, with no scripts half written.
        FBytes map = test.Map;
        const FOptionalError error = PlaceModScripts(map, FBytes(10, 1), path);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->What(), test.Error);
        EXPECT_EQ(map, test.Map);
    }
}

TEST(ModFileMapTest, ReplacementWithAScriptsFileGetsItPlaced)
{
    FTempFolder temp;
    const FBytes map = FieldMap(3000, 400, 1000);
    const FBytes scripts = PatternBytes(50, 7);
    FModFile file = FileEntry(7, temp.Write("mod/map.bin", map));
    file.ScriptsPath = temp.Write("mod/map_5", scripts);
    const TResult<FFileOverride> read = ReadModFile(file);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_EQ(read.Value().Size, 3000u);
    // The scripts take bytes 400 to 449 and zeros fill 450 to 999. The bytes before and after stay
    // as they were, and the size stays 3000, because scripts are placed inside the map and not
    // added to it.
    FBytes expected = map;
    std::copy(scripts.begin(), scripts.end(), expected.begin() + 400);
    std::fill(expected.begin() + 450, expected.begin() + 1000, 0);
    EXPECT_EQ(read.Value().Bytes, Padded(expected));

    // Scripts placed into bytes held in memory as well.
    FModFile inMemory = MemoryEntry(7, map);
    inMemory.ScriptsPath = file.ScriptsPath;
    const TResult<FFileOverride> fromMemory = ReadModFile(inMemory);
    ASSERT_TRUE(fromMemory.HasValue()) << fromMemory.ErrorText();
    EXPECT_EQ(fromMemory.Value().Bytes, Padded(expected));
}

TEST(ModFileMapTest, ScriptsErrorsBecomeTheReplacementsError)
{
    FTempFolder temp;
    const fs::path mapPath = temp.Write("mod/map.bin", FieldMap(3000, 400, 1000));
    FModFile file = FileEntry(7, mapPath);

    // A missing scripts file.
    file.ScriptsPath = temp / "mod/missing_5";
    TResult<FFileOverride> read = ReadModFile(file);
    ASSERT_TRUE(read.HasError());
    EXPECT_EQ(read.Error().What().rfind("cannot read the size of ", 0), 0u) << read.Error().What();

    // An empty scripts file has no bytes to take.
    file.ScriptsPath = temp.Write("mod/empty_5", {});
    read = ReadModFile(file);
    ASSERT_TRUE(read.HasError());
    EXPECT_EQ(read.Error().What(), "a mod's file has an invalid size: " + PathToText(file.ScriptsPath));

    // A map too short for its sections, named by the map's path.
    file.FilePath = temp.Write("mod/short.bin", FBytes(100, 0));
    file.ScriptsPath = temp.Write("mod/map_5", FBytes(10, 1));
    read = ReadModFile(file);
    ASSERT_TRUE(read.HasError());
    EXPECT_EQ(read.Error().What(), "a mod's map is too short for its sections: " + PathToText(file.FilePath));
}

} // namespace
} // namespace Varnoth
