/*
 * Checks the file index that a game executable carries, from its bytes to the files it leads to.
 * FDiscFileIndex::Build reads a table of records (start sector and size) and a table of directory
 * starts, and for executables whose text digest is in the catalogue also subtitles and a movie
 * frame base. Find turns a directory and file number into a record, and Locate goes the other way.
 * ReadIndexedFile and ReadIndexedFileSectors then fetch a record's bytes, asking external assets
 * first, then mod files, then the disc. Most fixtures come from builders that write a synthetic
 * executable or disc image, while the lookup tests fill an index by hand.
 */
#include "core/disc/DiscFileIndex.h"

#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/Iso9660.h"
#include "tests/support/base/AddressSpaceLimit.h"
#include "tests/support/base/FaultyByteSource.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

FBootExecutable ParseFixture(const FBytes& bytes)
{
    TResult<FBootExecutable> exe = ParsePsxExecutable(bytes);
    EXPECT_TRUE(exe.HasValue()) << exe.ErrorText();
    // After a failed parse the test is already marked as failed, and an empty executable lets the
    // caller run on. ASSERT_TRUE cannot be used here, because it returns without a value.
    return exe.HasValue() ? std::move(exe).Value() : FBootExecutable{};
}

// The SHA-1 of an executable's loaded text, as the known-layout table keeps it.
std::string TextDigest(const FBytes& exe)
{
    // The text begins behind the 2,048-byte header, so the input has to be at least that long, and
    // header fields do not change the digest.
    return Sha1ToHex(ComputeSha1(FByteSpan(exe).subspan(2048)));
}

// Makes records that can be told apart by position: record 4 is {1004, 2055}. Sizes run through 7,
// 2055 and 4103, all above 0, so none of them looks like a record without a file.
std::vector<FDiscFileRecord> NumberedRecords(std::size_t count)
{
    std::vector<FDiscFileRecord> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(
            {static_cast<std::uint32_t>(1000 + i), static_cast<std::int32_t>(2048 * (i % 3) + 7)});
    return records;
}

TEST(FileIndexBuild, ReadsRecordsUpToTheEndMarkAndTheDirectoryStarts)
{
    Support::FGameExecutableBuilder exe;
    // Neither a record of zeros nor a negative size ends the table; only the end mark does.
    // 0xFFFFFE is the largest start a record can have, one below the mark.
    exe.SetRecords({{0x123456, 10}, {0, 0}, {0xFFFFFE, -5}, {7, std::numeric_limits<std::int32_t>::min()}});
    exe.SetDirectoryStart(0, 1);
    exe.SetDirectoryStart(1, 0xFFFF);
    exe.SetDirectoryStart(60, 3);
    const TResult<FDiscFileIndex> index = FDiscFileIndex::Build(ParseFixture(exe.Build()));
    ASSERT_TRUE(index.HasValue()) << index.ErrorText();
    const std::vector<FDiscFileRecord> expected = {
        {0x123456, 10}, {0, 0}, {0xFFFFFE, -5}, {7, std::numeric_limits<std::int32_t>::min()}};
    EXPECT_EQ(index->Records, expected);
    EXPECT_EQ(index->DirectoryStarts[0], 1);
    EXPECT_EQ(index->DirectoryStarts[1], 0xFFFF);
    EXPECT_EQ(index->DirectoryStarts[60], 3);
    // A directory that was never set reads as 0, which Find takes as no directory.
    EXPECT_EQ(index->DirectoryStarts[30], 0);
    // The default catalogue matches no executable here, so the parts that depend on a known layout
    // stay empty.
    EXPECT_TRUE(index->Subtitles.empty());
    EXPECT_FALSE(index->MovieFrameBase);
}

TEST(FileIndexBuild, AnEndMarkFirstGivesAnEmptyIndex)
{
    Support::FGameExecutableBuilder exe;
    exe.SetRecords({});
    // Every directory gets a valid start, so the null results below come from the missing records
    // and not from missing directories. The loops also step one past both ends of the directory
    // numbers 0 to 60.
    for (std::uint32_t d = 0; d < 61; ++d)
        exe.SetDirectoryStart(d, 1);
    const TResult<FDiscFileIndex> index = FDiscFileIndex::Build(ParseFixture(exe.Build()));
    ASSERT_TRUE(index.HasValue());
    EXPECT_TRUE(index->Records.empty());
    for (std::int32_t d = -1; d <= 61; ++d)
        for (std::int32_t n = -1; n <= 3; ++n)
            EXPECT_EQ(index->Find(d, n), nullptr) << d << " " << n;
}

TEST(FileIndexBuild, AFullTableWithoutEndMarkEndsAtItsLastWholeRecord)
{
    Support::FGameExecutableBuilder exe;
    // The second argument leaves out the end mark, so the reader has to stop by itself. A record
    // takes 7 bytes, which puts the end of 4680 records 32760 bytes behind the table's start at
    // 0x80010004.
    exe.SetRecords(NumberedRecords(4680), false);
    // The 4 bytes behind the last whole record would read as an end mark if they were taken.
    exe.WriteU32(0x80010004 + 4680 * 7, 0xFFFFFFFF);
    const TResult<FDiscFileIndex> index = FDiscFileIndex::Build(ParseFixture(exe.Build()));
    ASSERT_TRUE(index.HasValue());
    ASSERT_EQ(index->Records.size(), 4680u);
    EXPECT_EQ(index->Records.back(), NumberedRecords(4680).back());
}

TEST(FileIndexBuild, FailsWhenTheTextDoesNotHoldBothTables)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Load;
        std::uint32_t TextBytes;
    };
    // The records begin at 0x80010004 and the directory starts at 0x80018004. The latter take 61 *
    // 2 = 122 bytes, so text loaded at 0x80010000 must be at least 0x8004 + 122 bytes long. The
    // cases miss one end or the other, two of them by a single byte.
    const FCase cases[] = {
        {"text ends one byte short of the directory starts", 0x80010000, 0x8004 + 121},
        {"text ends inside the records", 0x80010000, 0x4000},
        {"text starts one byte after the records", 0x80010005, 0x40000},
        {"text starts after the records", 0x80018004, 0x1000},
        {"no text", 0x80010000, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const Support::FGameExecutableBuilder exe(c.Load, c.TextBytes);
        EXPECT_EQ(FDiscFileIndex::Build(ParseFixture(exe.Build())).ErrorText(),
                  "the executable holds no file index");
    }
    // Exactly both tables is enough.
    const Support::FGameExecutableBuilder exact(0x80010004, 0x8000 + 122);
    // This text begins with the first record and ends with the last directory start, so neither
    // bound asks for a byte more than the tables need.
    EXPECT_TRUE(FDiscFileIndex::Build(ParseFixture(exact.Build())).HasValue());
}

// An executable with 400 records, a movie frame base and one subtitle entry.
Support::FGameExecutableBuilder KnownLayoutExecutable(std::size_t records)
{
    Support::FGameExecutableBuilder exe;
    exe.SetRecords(NumberedRecords(records));
    exe.SetDirectoryStart(0, 1);
    // The frame base lies inside record 381 and the first bytes of record 382; its high half is 0, so
    // record 382 reads with a start sector whose low 16 bits are 0.
    exe.SetMovieFrameBase(0x42);
    Support::FSubtitleEntrySpec entry;
    // The entry stores the movie number plus one, so 4 is read back as movie 3.
    entry.MovieNumberPlusOne = 4;
    entry.FileNumber = 2;
    entry.Cues = {Support::FSubtitleCueRecord{}};
    exe.AddSubtitleEntry(entry);
    return exe;
}

TEST(FileIndexBuild, KnownLayoutsEmptyTheUnusedRecordsAndKeepTheSubtitles)
{
    const FBytes exe = KnownLayoutExecutable(400).Build();
    for (std::size_t row = 0; row < 6; ++row)
    {
        SCOPED_TRACE(row);
        // Each round changes its own copy of the catalogue and gives one row the fixture's digest.
        // That way all six layouts are tried on the same executable.
        FFileIndexCatalogue catalogue = BuiltInFileIndexCatalogue();
        catalogue.Layouts[row].TextDigest = TextDigest(exe);
        const TResult<FDiscFileIndex> index = FDiscFileIndex::Build(ParseFixture(exe), catalogue);
        ASSERT_TRUE(index.HasValue());
        ASSERT_EQ(index->Records.size(), 400u);
        const std::vector<FDiscFileRecord> numbered = NumberedRecords(400);
        for (std::size_t r = 0; r < 400; ++r)
        {
            // A known layout reads records 280 to 376 and record 381 as empty, 98 in all, while
            // 377 to 380 keep their values. Record 382 is left out of both checks because the
            // frame base overwrites part of it.
            if ((r >= 280 && r <= 376) || r == 381)
            {
                EXPECT_EQ(index->Records[r], FDiscFileRecord{}) << r;
            }
            else if (r != 382)
            {
                EXPECT_EQ(index->Records[r], numbered[r]) << r;
            }
        }
        ASSERT_EQ(index->Subtitles.size(), 1u);
        EXPECT_EQ(index->Subtitles[0].MovieNumber, 3);
        // The entry's file number 2 comes out as 0x43, one above the frame base. This holds for
        // the first two rows as well, although they report no base.
        EXPECT_EQ(index->Subtitles[0].FileIndexNumber, 0x42u + 1);
        // The first two layouts keep no movie frame base.
        if (row < 2)
        {
            EXPECT_FALSE(index->MovieFrameBase);
        }
        else
        {
            EXPECT_EQ(index->MovieFrameBase, 0x42u);
        }
    }
}

TEST(FileIndexBuild, UnknownLayoutsAndShortIndexesKeepEveryRecord)
{
    struct FCase
    {
        const char* Name;
        std::size_t Records;
        bool Known;
    };
    // With 381 records the last one is number 380, so the index ends just before record 381. Such
    // a short index is left as it is even when the digest matches.
    const FCase cases[] = {
        {"unknown digest", 400, false},
        {"known, 381 records", 381, true},
        {"known, no records", 0, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FBytes exe = KnownLayoutExecutable(c.Records).Build();
        FFileIndexCatalogue catalogue = BuiltInFileIndexCatalogue();
        // Row 3 is a layout with a movie frame base, so a base missing below is due to the case
        // and not to the row.
        catalogue.Layouts[3].TextDigest = c.Known ? TextDigest(exe) : std::string(40, '0');
        const TResult<FDiscFileIndex> index = FDiscFileIndex::Build(ParseFixture(exe), catalogue);
        ASSERT_TRUE(index.HasValue());
        // A short table ends at its end mark, before the frame base; the unknown one reads all 400.
        ASSERT_EQ(index->Records.size(), c.Records);
        // Walks the records that a known layout would have emptied, as far as the index reaches.
        // With no records the bound is 0 and the loop does not run.
        for (std::size_t r = 280; r < std::min<std::size_t>(c.Records, 377); ++r)
            EXPECT_EQ(index->Records[r], NumberedRecords(c.Records)[r]) << r;
        EXPECT_TRUE(index->Subtitles.empty());
        EXPECT_FALSE(index->MovieFrameBase);
    }
    // The built-in table, whose digests are empty, knows no layout.
    const TResult<FDiscFileIndex> builtIn =
        FDiscFileIndex::Build(ParseFixture(KnownLayoutExecutable(400).Build()));
    ASSERT_TRUE(builtIn.HasValue());
    EXPECT_EQ(builtIn->Records[300], NumberedRecords(400)[300]);
    EXPECT_TRUE(builtIn->Subtitles.empty());
}

TEST(FileIndexCatalogue, BuiltInHasSixLayoutsWithoutDigests)
{
    const FFileIndexCatalogue& catalogue = BuiltInFileIndexCatalogue();
    ASSERT_EQ(catalogue.Layouts.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(catalogue.Layouts[i].TextDigest.empty()) << i;
        // The tests above pick layouts by row number and rely on this order: rows 0 and 1 without
        // a frame base, rows 2 to 5 with one.
        EXPECT_EQ(catalogue.Layouts[i].HasMovieFrameBase, i >= 2) << i;
    }
}

// An index built by hand: directory D starts at the given record numbers.
FDiscFileIndex MakeIndex(std::size_t records, const std::map<std::uint32_t, std::uint16_t>& starts)
{
    FDiscFileIndex index;
    // Directory starts count from 1 while Records counts from 0, so a start of 1 means Records[0].
    // Directories that are not in the map hold no files.
    index.Records = NumberedRecords(records);
    for (const auto& [directory, start] : starts)
        index.DirectoryStarts[directory] = start;
    return index;
}

TEST(FileIndexFind, AddressesFileNOfDirectoryD)
{
    const FDiscFileIndex index = MakeIndex(10, {{0, 1}, {5, 4}, {7, 0}, {8, 0xFFFF}, {60, 10}, {59, 11}});
    struct FCase
    {
        std::int32_t Directory;
        std::int32_t File;
        std::optional<std::size_t> Record;
    };
    // File N of a directory is Records[start + N - 2]: directory 5 starts at 4, so its file 7 is
    // Records[9], the last of ten. Directory 60 starts at 10, and its file 2 would be Records[10],
    // one too far. File numbers start at 1, and extreme numbers must give null instead of wrapping
    // round into the table.
    const FCase cases[] = {
        {0, 1, 0},
        {0, 10, 9},
        {0, 11, std::nullopt}, // the record index equals the record count
        {5, 1, 3},
        {5, 7, 9},
        {60, 1, 9},
        {60, 2, std::nullopt},
        {59, 1, std::nullopt},
        {61, 1, std::nullopt},
        {-1, 1, std::nullopt},
        {std::numeric_limits<std::int32_t>::min(), 1, std::nullopt},
        {0, 0, std::nullopt},
        {0, -1, std::nullopt},
        {0, std::numeric_limits<std::int32_t>::max(), std::nullopt},
        {7, 1, std::nullopt},
        {8, 1, std::nullopt},
        {1, 1, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Directory << ", " << c.File);
        const FDiscFileRecord* record = index.Find(c.Directory, c.File);
        // Pointers are compared, not values: Find has to return the element inside Records. Such a
        // pointer is good only while the index lives and its records are not changed.
        const FDiscFileRecord* expected = c.Record ? &index.Records[*c.Record] : nullptr;
        EXPECT_EQ(record, expected);
    }
}

TEST(FileIndexLocate, NamesTheDirectoryWithTheNearestStart)
{
    // Directory 9 starts at 0 and would be the nearest one for the first four records if 0 counted
    // as a start. 0xFFFF lies behind all 20 records, so directory 10 never matches either.
    const FDiscFileIndex index = MakeIndex(20, {{3, 5}, {4, 5}, {2, 10}, {9, 0}, {10, 0xFFFF}, {1, 18}});
    using FPlace = std::pair<std::int32_t, std::int32_t>;
    struct FCase
    {
        std::uint64_t Record;
        std::optional<FPlace> Place;
    };
    // Record R has the number R + 1 and belongs to the directory with the largest start not above
    // that. Its file number is R + 2 - start: record 8 is number 9, the nearest start is 5, so it
    // is file 5 of directory 3.
    const FCase cases[] = {
        {0, std::nullopt}, // before the first file of every directory
        {3, std::nullopt},
        {4, FPlace{3, 1}}, // two directories start here: the lower number wins
        {8, FPlace{3, 5}},
        {9, FPlace{2, 1}},
        {16, FPlace{2, 8}},
        {17, FPlace{1, 1}},
        {19, FPlace{1, 3}},
        {20, std::nullopt}, // past the records
        {std::numeric_limits<std::uint64_t>::max(), std::nullopt},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(index.Locate(c.Record), c.Place) << c.Record;

    // Find and Locate agree on every record that a directory holds.
    for (std::uint64_t r = 4; r < 20; ++r)
    {
        // The loop begins at record 4 because the lowest start is 5, and earlier records belong to
        // no directory.
        const auto place = index.Locate(r);
        ASSERT_TRUE(place);
        EXPECT_EQ(index.Find(place->first, place->second), &index.Records[r]);
    }
    EXPECT_EQ(MakeIndex(5, {}).Locate(0), std::nullopt);
}

using Varnoth::Test::PatternBytes;

// A disc together with the index read from its own executable. The builder is kept because it
// knows where it placed the files, which the tests compare with what the index says.
struct FIndexedDisc
{
    Support::FGameDiscBuilder Builder;
    FIso9660 Disc;
    FDiscFileIndex Index;
};

// A game disc with files at chosen places, opened as 2,048-byte or raw sectors, and its index.
std::unique_ptr<FIndexedDisc> MakeIndexedDisc(bool raw)
{
    Support::FGameDiscBuilder builder;
    // 2,049 bytes are one more than a sector holds, so this file takes two sectors and shows the
    // difference between reading bytes and reading sectors. File 2 of the directory is left out on
    // purpose, to leave a record without a file.
    builder.AddIndexedFile(2, 1, PatternBytes(2049, 1));
    builder.AddIndexedFile(2, 3, PatternBytes(100, 2));
    builder.AddIndexedFile(7, 2, PatternBytes(4096, 3), Support::FIndexedFileOptions{400, std::nullopt});
    // A size of zero and a negative size both mean that the record holds no file, whatever its
    // start sector says.
    builder.SetIndexRecord(3, 1, {500, 0});
    builder.SetIndexRecord(3, 2, {501, -4});
    builder.SetIndexRecord(3, 3, {100000, 10}); // beyond the image
    TResult<FIso9660> disc = raw ? Support::OpenMemoryDisc(builder.BuildRawSectors(), 2352)
                                 : Support::OpenMemoryDisc(builder.BuildUserData());
    EXPECT_TRUE(disc.HasValue()) << disc.ErrorText();
    TResult<FBootExecutable> exe = ReadBootExecutable(*disc);
    EXPECT_TRUE(exe.HasValue()) << exe.ErrorText();
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*exe);
    EXPECT_TRUE(index.HasValue()) << index.ErrorText();
    return std::make_unique<FIndexedDisc>(
        FIndexedDisc{std::move(builder), std::move(*disc), std::move(*index)});
}

TEST(ReadIndexedFile, ReadsTheRecordsBytesFromTheDisc)
{
    // The same files are read from both kinds of image, so the results must not depend on the
    // sector size.
    for (const bool raw : {false, true})
    {
        SCOPED_TRACE(raw ? "raw sectors" : "user data");
        const std::unique_ptr<FIndexedDisc> fixture = MakeIndexedDisc(raw);
        const FDiscFileRecord* record = fixture->Index.Find(2, 1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(*record, fixture->Builder.RecordOf(2, 1));

        const TResult<FBytes> bytes = ReadIndexedFile(fixture->Disc, *record);
        ASSERT_TRUE(bytes.HasValue()) << bytes.ErrorText();
        EXPECT_EQ(*bytes, PatternBytes(2049, 1));

        const TResult<FBytes> sectors = ReadIndexedFileSectors(fixture->Disc, *record);
        ASSERT_TRUE(sectors.HasValue());
        // The sector form rounds up: 2,049 bytes give 2 * 2048 = 4096, with the file's bytes at
        // the front.
        ASSERT_EQ(sectors->size(), 4096u);
        EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), sectors->begin()));

        const FDiscFileRecord* placed = fixture->Index.Find(7, 2);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->StartSector, 400u);
        EXPECT_EQ(ReadIndexedFile(fixture->Disc, *placed).Value(), PatternBytes(4096, 3));
        // 4,096 bytes fill two sectors exactly, so both forms return the same bytes.
        EXPECT_EQ(ReadIndexedFileSectors(fixture->Disc, *placed).Value(), PatternBytes(4096, 3));

        // The file between them was never given: its record holds nothing.
        ASSERT_NE(fixture->Index.Find(2, 2), nullptr);
        EXPECT_EQ(ReadIndexedFile(fixture->Disc, *fixture->Index.Find(2, 2)).ErrorText(),
                  "index record at sector 0 holds no file");
    }
}

TEST(ReadIndexedFile, RecordsWithoutAFileOrOutsideTheImageFail)
{
    const std::unique_ptr<FIndexedDisc> fixture = MakeIndexedDisc(false);
    const FDiscFileRecord empty = *fixture->Index.Find(3, 1);
    const FDiscFileRecord negative = *fixture->Index.Find(3, 2);
    EXPECT_EQ(ReadIndexedFile(fixture->Disc, empty).ErrorText(), "index record at sector 500 holds no file");
    EXPECT_EQ(ReadIndexedFileSectors(fixture->Disc, negative).ErrorText(),
              "index record at sector 501 holds no file");

    const FDiscFileRecord outside = *fixture->Index.Find(3, 3);
    // The disc's own message for that sector comes through unchanged.
    EXPECT_EQ(ReadIndexedFile(fixture->Disc, outside).ErrorText(),
              fixture->Disc.ReadSectors(100000, 10).ErrorText());
    EXPECT_TRUE(ReadIndexedFileSectors(fixture->Disc, outside).HasError());
    // A record claiming the largest size is refused before anything is allocated.
    EXPECT_TRUE(ReadIndexedFile(fixture->Disc, {30, std::numeric_limits<std::int32_t>::max()}).HasError());
}

TEST(ReadIndexedFile, ReplacementsAreConsultedFirst)
{
    const std::unique_ptr<FIndexedDisc> fixture = MakeIndexedDisc(false);
    const FDiscFileRecord big = *fixture->Index.Find(2, 1);   // 2,049 bytes
    const FDiscFileRecord small = *fixture->Index.Find(2, 3); // 100 bytes

    // Attachments are set on a copy, which leaves the fixture's disc without any.
    FIso9660 disc = fixture->Disc;
    // The assets get their replacements now but are attached only further down, so the first
    // checks see the mods alone. Assets are looked up by record, mods by start sector.
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    auto mods = std::make_shared<Support::FFakeModFiles>();
    assets->ReplaceRecord(big, PatternBytes(4096, 9)); // whole sectors, more than the record's size
    assets->ReplaceRecord(small, PatternBytes(10, 8)); // fewer bytes than the record's size
    // The last argument is the size the mod reports for its file. It can differ from the bytes it
    // delivers, as it does for the small file: 30 bytes, reported as 40.
    mods->Replace(big.StartSector, PatternBytes(50, 5), 50);
    mods->Replace(small.StartSector, PatternBytes(30, 6), 40);
    disc.SetModFiles(mods);

    // A mod file alone: cut or filled to the size it reports.
    FBytes filled = PatternBytes(30, 6);
    filled.resize(40, 0);
    // The mod's 40 bytes count here and not the record's 100; the missing 10 are zeros. The sector
    // form ignores the reported size and returns the 30 bytes as they are.
    EXPECT_EQ(ReadIndexedFile(disc, small).Value(), filled);
    EXPECT_EQ(ReadIndexedFileSectors(disc, small).Value(), PatternBytes(30, 6));
    EXPECT_EQ(ReadIndexedFile(disc, big).Value(), PatternBytes(50, 5));

    // The external assets before the mods: delivered at the record's size.
    disc.SetExternalAssets(assets);
    FBytes cut = PatternBytes(4096, 9);
    // An external asset has no size of its own to report, so the record decides: 4,096 bytes are
    // cut to 2,049, and below 10 bytes are filled with zeros to 100. The sector form again returns
    // what it was given.
    cut.resize(2049);
    EXPECT_EQ(ReadIndexedFile(disc, big).Value(), cut);
    EXPECT_EQ(ReadIndexedFileSectors(disc, big).Value(), PatternBytes(4096, 9));
    FBytes padded = PatternBytes(10, 8);
    padded.resize(100, 0);
    EXPECT_EQ(ReadIndexedFile(disc, small).Value(), padded);
    EXPECT_EQ(ReadIndexedFileSectors(disc, small).Value(), PatternBytes(10, 8));

    // Errors of the lookup are passed on unchanged.
    assets->FailRecord(big, "the asset file cannot be read");
    // A failing asset ends the read, although a mod file and the disc could both still supply this
    // record.
    EXPECT_EQ(ReadIndexedFile(disc, big).ErrorText(), "the asset file cannot be read");
    EXPECT_EQ(ReadIndexedFileSectors(disc, big).ErrorText(), "the asset file cannot be read");
    // Assets that know nothing of a record pass it on to the mods, whose error then ends the read
    // in turn, with no fallback to the disc.
    disc.SetExternalAssets(std::make_shared<Support::FFakeExternalAssets>());
    mods->Fail(big.StartSector, "the mod file is gone");
    EXPECT_EQ(ReadIndexedFile(disc, big).ErrorText(), "the mod file is gone");

    // A record without a file is refused before any lookup.
    EXPECT_EQ(ReadIndexedFile(disc, {big.StartSector, 0}).ErrorText(),
              "index record at sector " + std::to_string(big.StartSector) + " holds no file");
}

TEST(ReadIndexedFile, AReplacementIsNotFilledBeyondTheLargestRecord)
{
    const std::unique_ptr<FIndexedDisc> fixture = MakeIndexedDisc(false);
    FIso9660 disc = fixture->Disc;
    auto mods = std::make_shared<Support::FFakeModFiles>();
    const FDiscFileRecord record = *fixture->Index.Find(2, 3);
    // The mod delivers 30 bytes but reports 2^40, far above 2^31 - 1, the largest size a record
    // can hold. Filling up to that would need a terabyte, so the byte form has to fail, while the
    // sector form never uses the reported size.
    mods->Replace(record.StartSector, PatternBytes(30, 6), std::uint64_t{1} << 40);
    disc.SetModFiles(mods);
    EXPECT_TRUE(ReadIndexedFile(disc, record).HasError());
    EXPECT_EQ(ReadIndexedFileSectors(disc, record).Value(), PatternBytes(30, 6));
}

// A disc over a source that counts its reads, its tree read and the count then cleared.
struct FCountedDisc
{
    std::shared_ptr<Support::FFaultyByteSource> Source;
    FIso9660 Disc;
};

FCountedDisc OpenCountedDisc(FBytes image, std::uint32_t sectorSize)
{
    auto source = std::make_shared<Support::FFaultyByteSource>(std::move(image));
    TResult<FIso9660> disc = FIso9660(source, sectorSize, 0).ReadDirectoryTree();
    EXPECT_TRUE(disc.HasValue()) << disc.ErrorText();
    // Reading the directory tree has used the source already. Taking the count here sets it back
    // to zero, so the tests see only the reads they cause.
    source->TakeReads();
    // If the tree could not be read, a disc without a source is returned so that the function can
    // end; the failure is already recorded.
    return {source, disc.HasValue() ? std::move(disc).Value() : FIso9660(nullptr, sectorSize, 0)};
}

TEST(ReadIndexedFile, RecordsPastTheImageFailBeforeAnythingIsRead)
{
    constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(2, 1, PatternBytes(100, 1));
    const std::uint32_t sectors = builder.SectorCount();
    struct FCase
    {
        const char* What;
        FDiscFileRecord Record;
        std::uint32_t Failing; // the sector the error names
    };
    // The error names the first sector that cannot be read. That is the image's sector count when
    // the record starts inside the image or right at its end, and the record's own start when that
    // lies further out. In the second case 2,049 bytes from the last sector need one sector more
    // than there is.
    const FCase cases[] = {
        {"the largest size from sector 0", {0, Largest}, sectors},
        {"the last sector and one byte past it", {sectors - 1, 2049}, sectors},
        {"a start at the image's end", {sectors, 1}, sectors},
        // 0xFFFFFF ends the table, so 0xFFFFFE is the last start a record names.
        {"the largest size from the last start", {0xFFFFFE, Largest}, 0xFFFFFE},
    };
    for (const bool raw : {false, true})
    {
        SCOPED_TRACE(raw ? "raw sectors" : "user data");
        const FCountedDisc counted =
            raw ? OpenCountedDisc(builder.BuildRawSectors(), FIso9660::RawSectorBytes)
                : OpenCountedDisc(builder.BuildUserData(), FIso9660::UserDataBytes);
        ASSERT_EQ(counted.Disc.GetSectorCount(), sectors);
        auto mods = std::make_shared<Support::FFakeModFiles>();
        // The mods go on a copy, so every record can be read both with and without them in the
        // same round.
        FIso9660 modded = counted.Disc;
        modded.SetModFiles(mods);
        for (const FCase& c : cases)
        {
            SCOPED_TRACE(c.What);
            // The text of the sector read that the record asks for, given before the image is read.
            const std::string text = "cannot read sector " + std::to_string(c.Failing);
            EXPECT_EQ(ReadIndexedFile(counted.Disc, c.Record).ErrorText(), text);
            EXPECT_EQ(ReadIndexedFileSectors(counted.Disc, c.Record).ErrorText(), text);
            // The count covers both calls above: the record is measured against the sector count
            // alone, before the source is touched.
            EXPECT_EQ(counted.Source->TakeReads(), 0u);

            // A mod's file is not bounded by the image: it is delivered for a record past it.
            mods->Replace(c.Record.StartSector, PatternBytes(300, 5), 300);
            // The mod's 300 bytes are returned whatever the record claims, even 2^31 - 1 bytes,
            // and the image is still not read.
            EXPECT_EQ(ReadIndexedFile(modded, c.Record).Value(), PatternBytes(300, 5));
            EXPECT_EQ(ReadIndexedFileSectors(modded, c.Record).Value(), PatternBytes(300, 5));
            EXPECT_EQ(counted.Source->TakeReads(), 0u);
        }

        // The image's last sector is the last a record may reach.
        const TResult<FBytes> last = ReadIndexedFile(counted.Disc, {sectors - 1, 2048});
        ASSERT_TRUE(last.HasValue()) << last.ErrorText();
        EXPECT_EQ(last->size(), 2048u);
        // One byte in the last sector still gives that whole sector, and rounding up does not
        // reach past the image.
        EXPECT_EQ(ReadIndexedFileSectors(counted.Disc, {sectors - 1, 1}).Value().size(), 2048u);
    }
}

TEST(ReadIndexedFileDeathTest, ARecordOfTheLargestSizeFailsInALimitedAddressSpace)
{
    // Run in a child process whose address space takes 256 MiB more than it maps: a read that allocated
    // the record's 2 GiB before weighing them against the image could not get them there.
    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(2, 1, PatternBytes(100, 1));
    // The record starts at sector 0, which exists, so only its length takes it out of the image.
    // The error therefore names the first sector behind the end.
    const FDiscFileRecord largest{0, std::numeric_limits<std::int32_t>::max()};
    for (const bool raw : {false, true})
    {
        SCOPED_TRACE(raw ? "raw sectors" : "user data");
        const TResult<FIso9660> disc =
            raw ? Support::OpenMemoryDisc(builder.BuildRawSectors(), FIso9660::RawSectorBytes)
                : Support::OpenMemoryDisc(builder.BuildUserData());
        ASSERT_TRUE(disc.HasValue()) << disc.ErrorText();
        const std::string text = "cannot read sector " + std::to_string(disc->GetSectorCount());
        // Checks made in the child are not seen by the parent, so the outcome travels in the exit
        // code. A crash there or a wrong error text fails the expectation without ending the test
        // program. The empty pattern accepts whatever the child prints.
        EXPECT_EXIT(Support::ExitUnderAddressSpaceLimit(
                        [&]
                        {
                            return ReadIndexedFile(*disc, largest).ErrorText() == text &&
                                   ReadIndexedFileSectors(*disc, largest).ErrorText() == text;
                        }),
                    testing::ExitedWithCode(0), "");
    }
}

TEST(FindDiscMovie, FindsMoviesOfDirectory25)
{
    Support::FGameDiscBuilder builder;
    // The first argument is the movie's length in sectors of 2,336 bytes, and the second adds
    // bytes that do not fill a sector. The last movie has 2,335 of them, one short of a second
    // sector.
    builder.AddMovie(4);
    builder.AddMovie(10, 100);
    builder.AddMovie(1, 2335);
    TResult<FIso9660> disc = Support::OpenMemoryDisc(builder.BuildUserData());
    ASSERT_TRUE(disc.HasValue());
    const TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*ReadBootExecutable(*disc));
    ASSERT_TRUE(index.HasValue());
    // The first file of directory 25 is no file but the number of movies, stored as a negative
    // size: -3 for three movies.
    ASSERT_EQ(index->Find(25, 1)->Size, -3);

    using FMovie = std::pair<std::uint32_t, std::uint32_t>;
    // Movie N is therefore file N + 2 of the directory. The result is its start sector and its
    // number of whole sectors, rounded down.
    EXPECT_EQ(FindDiscMovie(*index, 0), FMovie(builder.RecordOf(25, 2).StartSector, 4));
    EXPECT_EQ(FindDiscMovie(*index, 1), FMovie(builder.RecordOf(25, 3).StartSector, 10));
    EXPECT_EQ(FindDiscMovie(*index, 2), FMovie(builder.RecordOf(25, 4).StartSector, 1));
    // Movies count from 0, so with three of them number 3 is the first one out of range.
    EXPECT_EQ(FindDiscMovie(*index, 3), std::nullopt);
    EXPECT_EQ(FindDiscMovie(*index, -1), std::nullopt);
    EXPECT_EQ(FindDiscMovie(*index, std::numeric_limits<std::int32_t>::min()), std::nullopt);
}

TEST(FindDiscMovie, NeedsACountAndARecordWithAFile)
{
    struct FCase
    {
        const char* Name;
        std::vector<FDiscFileRecord> Records; // directory 25 from record 0
        std::int32_t Movie;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> Expected;
    };
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    // The count must be negative: 5 would be the size of a real file, and 0 means no movies. The
    // count is not enough by itself, as -2 with a single movie record still leaves movie 1
    // unfound. A movie shorter than a sector is found with 0 sectors, and 2336 * 10 + 100 bytes
    // give 10.
    const FCase cases[] = {
        {"count record with a file", {{0, 5}, {10, 2336}}, 0, std::nullopt},
        {"count of zero", {{0, 0}, {10, 2336}}, 0, std::nullopt},
        {"movie record without a file", {{0, -2}, {10, 0}}, 0, std::nullopt},
        {"movie record missing", {{0, -2}, {10, 2336}}, 1, std::nullopt},
        {"size below one sector", {{0, -1}, {10, 100}}, 0, std::make_pair(10u, 0u)},
        {"ten sectors and 100 bytes", {{0, -1}, {77, 2336 * 10 + 100}}, 0, std::make_pair(77u, 10u)},
        // The count of the most negative size has no 32-bit negation.
        {"most negative count, first movie", {{0, Min}, {5, 2336}}, 0, std::make_pair(5u, 1u)},
        {"most negative count, last movie number",
         {{0, Min}, {5, 2336}},
         std::numeric_limits<std::int32_t>::max(),
         std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FDiscFileIndex index;
        index.Records = c.Records;
        // With a start of 1, Records[0] is the count and Records[1] is movie 0.
        index.DirectoryStarts[25] = 1;
        EXPECT_EQ(FindDiscMovie(index, c.Movie), c.Expected);
    }
    // In an empty index the count record is already missing, so this must return nothing rather
    // than read from it.
    EXPECT_EQ(FindDiscMovie(FDiscFileIndex{}, 0), std::nullopt); // no directory 25
}

} // namespace
} // namespace Varnoth
