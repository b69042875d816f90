// PPF 3.0 movie patches: the header and its failures, the sector index, applying records to sectors, the
// block check against a disc, and patches read from several threads.

#include "core/disc/Iso9660.h"
#include "core/disc/PpfPatch.h"
#include "tests/support/base/CdSector.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace Varnoth
{
namespace
{

// Inside a test body "Test" names GoogleTest's class, so the fixture builders go by another name.
namespace Fixture = Varnoth::Test;
using Fixture::FPpfPatchSpec;
using Fixture::FPpfRecordSpec;

// Builds the patch file's bytes from the spec and opens them from memory. A failed load marks the
// test as failed but still returns null, so each caller asserts the pointer before it uses it.
std::shared_ptr<FPpfPatch> LoadFromMemory(const FPpfPatchSpec& spec)
{
    TResult<std::shared_ptr<FPpfPatch>> patch = Fixture::MakeMemoryPpfPatch(Fixture::MakePpfPatchBytes(spec));
    EXPECT_TRUE(patch) << patch.ErrorText();
    return patch ? *patch : nullptr;
}

// Hands out a reference rather than a copy, so callers keep the patch alive for as long as they
// read its index.
const FPpfSectorIndex& IndexOf(const FPpfPatch& patch)
{
    return patch.Index.get();
}

// Turns the index into plain pairs in their stored order, so that one comparison checks the
// sectors, the file offsets and the order together.
std::vector<std::pair<std::uint32_t, std::uint64_t>> Pairs(const FPpfSectorIndex& index)
{
    std::vector<std::pair<std::uint32_t, std::uint64_t>> pairs;
    for (const FPpfSectorEntry& entry : index.Entries)
        pairs.emplace_back(entry.Sector, entry.FirstRecordOffset);
    return pairs;
}

TEST(ReadPpfPatch, AHeaderAloneIsAValidPatchWithNoRecords)
{
    Fixture::FTempFolder folder;
    const auto path = folder.Write("empty.ppf", Fixture::MakePpfPatchBytes({}));
    // 60 bytes is the whole header when there is no block check, so the body starts and ends at
    // 60.
    ASSERT_EQ(std::filesystem::file_size(path), 60u);
    const TResult<std::shared_ptr<FPpfPatch>> patch = ReadPpfPatch(path);
    ASSERT_TRUE(patch) << patch.ErrorText();
    EXPECT_EQ((*patch)->BodyStart, 60u);
    EXPECT_EQ((*patch)->BodyEnd, 60u);
    EXPECT_TRUE((*patch)->BlockCheck.empty());
    EXPECT_TRUE(IndexOf(**patch).Valid);
    EXPECT_TRUE(IndexOf(**patch).Entries.empty());
    // A fill other than zero shows both a stray write and a sector that was cleared. An empty
    // error text means success.
    FBytes sector(2352, 9);
    EXPECT_EQ(ApplyPpfPatches(**patch, 0, sector).ErrorText(), "");
    EXPECT_EQ(sector, FBytes(2352, 9));
}

// Each case spoils one thing in an otherwise valid input, so that the error can be tied to that
// one check.
TEST(ReadPpfPatch, NamesThePathOfAFileItCannotUse)
{
    Fixture::FTempFolder folder;
    const auto write = [&](const char* name, FBytes bytes) { return folder.Write(name, bytes); };
    FBytes magic = Fixture::MakePpfPatchBytes({});
    // The fifth byte belongs to the magic at the start of the file; the length and all other bytes
    // stay valid.
    magic[4] = '2';
    FPpfPatchSpec method;
    method.EncodingMethod = 1;
    FPpfPatchSpec binImage;
    binImage.ImageType = 1;
    FPpfPatchSpec checked;
    checked.BlockCheck = FBytes(1024, 7);
    FBytes cutCheck = Fixture::MakePpfPatchBytes(checked);
    // 600 bytes is past the 60-byte header but inside the 1024-byte block check, which would end
    // at 1084. The file is therefore reported as cut short and not as something other than a PPF
    // patch.
    cutCheck.erase(cutCheck.begin() + 600, cutCheck.end());
    FBytes shortHeader = Fixture::MakePpfPatchBytes({});
    // 59 bytes, one less than the smallest valid patch.
    shortHeader.pop_back();

    // A FILE_ID.DIZ end marker whose length reaches before the body's start, and one whose block does not
    // begin with its start marker.
    FPpfPatchSpec diz;
    diz.FileIdDiz = "Varnoth";
    FBytes dizTooLong = Fixture::MakePpfPatchBytes(diz);
    // The last two bytes of the file hold the length of the DIZ text, low byte first.
    StoreU16Le(dizTooLong.data() + dizTooLong.size() - 2, 500);
    FBytes dizNoBegin = Fixture::MakePpfPatchBytes(diz);
    // With no block check and no records the DIZ block starts at 60, so this changes the second
    // byte of its start marker.
    dizNoBegin[60 + 1] = 'X';

    struct FCase
    {
        std::filesystem::path Path;
        const char* Error;
        std::string Cause = {}; // what follows the path
    };
    // The operating system cases name the path twice, once after the prefix and once inside the
    // cause, so the cause has to be built at run time.
    const std::string missing = (folder / "missing.ppf").string();
    const std::string folderName = folder.Path().string();
    const FCase cases[] = {
        {folder / "missing.ppf", "cannot open a movie patch: ",
         ": cannot read the size of " + missing + ": No such file or directory"},
        {folder.Path(),
         "cannot open a movie patch: ", ": cannot read the size of " + folderName + ": Is a directory"},
        {write("short.ppf", shortHeader), "not a PPF 3.0 patch: "},
        {write("magic.ppf", magic), "not a PPF 3.0 patch: "},
        {write("method.ppf", Fixture::MakePpfPatchBytes(method)), "not a PPF 3.0 patch: "},
        {write("bin.ppf", Fixture::MakePpfPatchBytes(binImage)),
         "a PPF patch of another kind of image than a plain one: "},
        {write("cut.ppf", cutCheck), "a PPF patch cut short: "},
        {write("diz-long.ppf", dizTooLong), "a PPF patch's FILE_ID.DIZ is malformed: "},
        {write("diz-begin.ppf", dizNoBegin), "a PPF patch's FILE_ID.DIZ is malformed: "},
    };
    // Compares the full text: prefix, path, then cause. For the cases without a cause the message
    // must end right after the path.
    for (const FCase& c : cases)
        EXPECT_EQ(ReadPpfPatch(c.Path).ErrorText(), c.Error + c.Path.string() + c.Cause);
}

TEST(ReadPpfPatch, TheRecordsEndWhereTheFileIdDizBegins)
{
    FPpfPatchSpec spec;
    spec.BlockCheck = FBytes(1024, 3);
    spec.Records.push_back({100, {1, 2, 3}, {}});
    spec.FileIdDiz = "A patch for tests.\r\n";
    const std::shared_ptr<FPpfPatch> patch = LoadFromMemory(spec);
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->BlockCheck, FBytes(1024, 3));
    // The block check moves the body: 60 bytes of header + 1024 of check = 1084.
    EXPECT_EQ(patch->BodyStart, 1084u);
    // One record takes 8 bytes of offset, 1 of length and 3 of data, 12 in all. The DIZ block
    // behind it is not part of the body.
    EXPECT_EQ(patch->BodyEnd, 1084u + 12);
    EXPECT_TRUE(IndexOf(*patch).Valid);
    // Index offsets count from the start of the file, not from the body, so the first record is at
    // 1084 and not at 0.
    EXPECT_EQ(Pairs(IndexOf(*patch)), (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{0, 1084}}));

    // A DIZ block that fills the whole body leaves no records.
    FPpfPatchSpec onlyDiz;
    onlyDiz.FileIdDiz = "";
    const std::shared_ptr<FPpfPatch> empty = LoadFromMemory(onlyDiz);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->BodyEnd, 60u);
    EXPECT_TRUE(IndexOf(*empty).Entries.empty());
}

TEST(IndexPpfPatch, ListsEachPatchedSectorWithItsFirstRecord)
{
    FPpfPatchSpec spec;
    spec.Records.push_back({2350, {1, 2, 3, 4}, {}});       // the end of sector 0 and the start of sector 1
    // Starts at 2354, exactly where the record before it ends (2350 + 4). Records may touch, just
    // not overlap.
    spec.Records.push_back({2354, {5}, {}});                // sector 1 again: its first record stays
    spec.Records.push_back({10 * 2352, {}, {}});            // no data: touches nothing
    spec.Records.push_back({5 * 2352 + 2351, {6, 7}, {}});  // sectors 5 and 6
    // 255 bytes is the most that a record's one-byte length can state.
    spec.Records.push_back({9 * 2352, FBytes(255, 8), {}}); // sector 9
    const std::shared_ptr<FPpfPatch> patch = LoadFromMemory(spec);
    ASSERT_TRUE(patch);
    EXPECT_TRUE(IndexOf(*patch).Valid);
    // Each record takes 9 bytes plus its data: 13, 10, 9 and 11 for the first four. The one for
    // sectors 5 and 6 therefore starts at 60 + 32 = 92, and the one for sector 9 at 103. A record
    // that crosses a border is listed under both sectors.
    EXPECT_EQ(
        Pairs(IndexOf(*patch)),
        (std::vector<std::pair<std::uint32_t, std::uint64_t>>{
            {0, 60}, {1, 60}, {5, 60 + 13 + 10 + 9}, {6, 60 + 13 + 10 + 9}, {9, 60 + 13 + 10 + 9 + 11}}));
}

TEST(IndexPpfPatch, UndoDataDoublesEachRecordsBody)
{
    FPpfPatchSpec spec;
    spec.HasUndo = true;
    spec.Records.push_back({0, FBytes(10, 1), FBytes(10, 2)});
    spec.Records.push_back({3 * 2352, FBytes(2, 3), FBytes(2, 4)});
    const std::shared_ptr<FPpfPatch> patch = LoadFromMemory(spec);
    ASSERT_TRUE(patch);
    // The first record takes 8 + 1 + 10 bytes of data + 10 of undo = 29. A walk that left out the
    // undo bytes would look for the second record at 79 instead of 89.
    EXPECT_EQ(Pairs(IndexOf(*patch)),
              (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{0, 60}, {3, 60 + 29}}));

    // The undo bytes are never applied.
    FBytes sector(2352, 0);
    ASSERT_EQ(ApplyPpfPatches(*patch, 0, sector).ErrorText(), "");
    // The eleventh byte must still be 0, which shows that the undo bytes are not written behind
    // the data either.
    EXPECT_EQ(FBytes(sector.begin(), sector.begin() + 11), (FBytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
}

TEST(IndexPpfPatch, ABodyThatCannotBeWalkedGivesAnEmptyIndex)
{
    FPpfPatchSpec overlapping;
    overlapping.Records.push_back({100, FBytes(10, 1), {}});
    overlapping.Records.push_back({5000, FBytes(1, 1), {}});
    // The previous record covers only byte 5000, so 4999 goes backwards.
    overlapping.Records.push_back({4999, FBytes(1, 1), {}}); // before the end of the previous record
    FPpfPatchSpec inside;
    inside.Records.push_back({100, FBytes(10, 1), {}});
    inside.Records.push_back({105, FBytes(1, 1), {}}); // inside the previous record's data
    FPpfPatchSpec stray;
    stray.Records.push_back({100, FBytes(10, 1), {}});

    FBytes strayBytes = Fixture::MakePpfPatchBytes(stray);
    // Eight bytes are too few for even the 9 bytes of offset and length that start a record, so
    // the walk cannot end exactly at the body's end.
    strayBytes.insert(strayBytes.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    const FBytes cases[] = {Fixture::MakePpfPatchBytes(overlapping), Fixture::MakePpfPatchBytes(inside),
                            strayBytes};
    for (const FBytes& bytes : cases)
    {
        TResult<std::shared_ptr<FPpfPatch>> patch = Fixture::MakeMemoryPpfPatch(bytes);
        // Loading still succeeds: a bad body shows up only in the index, through Valid, and not as
        // a load error.
        ASSERT_TRUE(patch) << patch.ErrorText();
        EXPECT_FALSE(IndexOf(**patch).Valid);
        EXPECT_TRUE(IndexOf(**patch).Entries.empty());
        // The patch then changes nothing.
        FBytes sector(2352, 0xEE);
        EXPECT_EQ(ApplyPpfPatches(**patch, 0, sector).ErrorText(), "");
        EXPECT_EQ(sector, FBytes(2352, 0xEE));
    }

    // A record of no data does not count as the previous record for the order check.
    // Nor does it end the walk of a sector: the record behind it is still applied.
    FPpfPatchSpec empties;
    empties.Records.push_back({100, FBytes(10, 1), {}});
    // This offset is 23520. If it counted as the previous record, the next one at 110 would be
    // rejected as out of order; it also lies beyond sector 0, where a walk of that sector could
    // stop too early.
    empties.Records.push_back({10 * 2352, {}, {}});
    empties.Records.push_back({110, FBytes(1, 2), {}});
    const std::shared_ptr<FPpfPatch> patch = LoadFromMemory(empties);
    ASSERT_TRUE(patch);
    EXPECT_TRUE(IndexOf(*patch).Valid);
    FBytes sector(2352, 0);
    ASSERT_EQ(ApplyPpfPatches(*patch, 0, sector).ErrorText(), "");
    // Byte 109 is the last one of the first record and 110 the only one of the third, so both
    // sides of the empty record were applied.
    EXPECT_EQ(sector[109], 1);
    EXPECT_EQ(sector[110], 2);

    // A record of no data is still checked against the end of the one before it.
    FPpfPatchSpec emptyBefore;
    emptyBefore.Records.push_back({100, FBytes(10, 1), {}});
    // 50 lies before 110, the end of the record above, so the whole index is refused although this
    // record would write nothing.
    emptyBefore.Records.push_back({50, {}, {}});
    const std::shared_ptr<FPpfPatch> rejected = LoadFromMemory(emptyBefore);
    ASSERT_TRUE(rejected);
    EXPECT_FALSE(IndexOf(*rejected).Valid);

    // Bounds that do not fit the source give an empty index.
    const FMemoryByteSource source(FBytes(100, 0));
    // The source has 100 bytes: an end of 101 is past it, and a start of 70 lies behind an end of
    // 60. Start and end both at 100 is an empty body, which is valid.
    EXPECT_FALSE(IndexPpfPatch(source, 60, 101, false).Valid);
    EXPECT_FALSE(IndexPpfPatch(source, 70, 60, false).Valid);
    EXPECT_TRUE(IndexPpfPatch(source, 100, 100, false).Valid);
}

TEST(IndexPpfPatch, RecordsAtTheTopOfTheOffsetRangeNeitherWrapNorIndexUnreadableSectors)
{
    FPpfPatchSpec spec;
    // The first byte is the last one of sector 0xFFFFFFFF. The second falls into a sector whose
    // number no longer fits 32 bits, so it gets no entry.
    spec.Records.push_back({0xFFFFFFFFull * 2352 + 2351, {1, 2}, {}}); // the last 32-bit sector and past it
    // Starts at 2^64 - 2 and has three bytes, so a plain 64-bit sum for its end would come out as
    // 1 and look like an early offset.
    spec.Records.push_back({~0ull - 1, {3, 4, 5}, {}});                // its end would wrap past 2^64
    const std::shared_ptr<FPpfPatch> patch = LoadFromMemory(spec);
    ASSERT_TRUE(patch);
    EXPECT_TRUE(IndexOf(*patch).Valid);
    EXPECT_EQ(Pairs(IndexOf(*patch)),
              (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{0xFFFFFFFFu, 60}}));
    FBytes sector(2352, 0);
    ASSERT_EQ(ApplyPpfPatches(*patch, 0xFFFFFFFFu, sector).ErrorText(), "");
    EXPECT_EQ(sector[2351], 1);
}

TEST(ApplyPpfPatches, CopiesTheRecordBytesThatFallInsideTheSector)
{
    FPpfPatchSpec spec;
    spec.Records.push_back({2350, {0xA1, 0xA2, 0xA3, 0xA4}, {}});
    spec.Records.push_back({2352 + 10, {0xB1}, {}});
    spec.Records.push_back({2352 + 2000, {0xC1, 0xC2}, {}});
    spec.Records.push_back({2 * 2352 + 5, {0xD1}, {}});
    const std::shared_ptr<FPpfPatch> patch = LoadFromMemory(spec);
    ASSERT_TRUE(patch);

    FBytes zero(2352, 0);
    // The record at 2350 has two bytes left in this sector; its other two belong at the start of
    // sector 1.
    ASSERT_EQ(ApplyPpfPatches(*patch, 0, zero).ErrorText(), "");
    FBytes expectedZero(2352, 0);
    expectedZero[2350] = 0xA1;
    expectedZero[2351] = 0xA2;
    EXPECT_EQ(zero, expectedZero);

    FBytes one(2352, 0);
    // Sector 1 takes data from three records. The first starts in sector 0, so copying begins 2
    // bytes into its data (2352 - 2350), and the record in sector 2 must leave no trace.
    ASSERT_EQ(ApplyPpfPatches(*patch, 1, one).ErrorText(), "");
    FBytes expectedOne(2352, 0);
    expectedOne[0] = 0xA3;
    expectedOne[1] = 0xA4;
    expectedOne[10] = 0xB1;
    expectedOne[2000] = 0xC1;
    expectedOne[2001] = 0xC2;
    EXPECT_EQ(one, expectedOne);

    // A span of only the first bytes of the sector gets only what falls inside it.
    FBytes head(24, 0);
    // The span is 24 bytes long, so the record at byte 2000 of the sector must be left out rather
    // than written past the end.
    ASSERT_EQ(ApplyPpfPatches(*patch, 1, head).ErrorText(), "");
    EXPECT_EQ(head[0], 0xA3);
    EXPECT_EQ(head[10], 0xB1);

    FBytes untouched(2352, 0x55);
    ASSERT_EQ(ApplyPpfPatches(*patch, 7, untouched).ErrorText(), "");
    EXPECT_EQ(untouched, FBytes(2352, 0x55));
}

TEST(ApplyPpfPatches, FailsWhenARecordThatTouchesTheSectorCannotBeRead)
{
    FPpfPatchSpec spec;
    spec.Records.push_back({10, FBytes(40, 1), {}});
    FBytes cut = Fixture::MakePpfPatchBytes(spec);
    cut.erase(cut.end() - 20, cut.end()); // the record's data runs past the end of the file
    TResult<std::shared_ptr<FPpfPatch>> patch = Fixture::MakeMemoryPpfPatch(cut);
    ASSERT_TRUE(patch) << patch.ErrorText();
    // The cut record is still indexed, so the missing data comes to light only when its sector is
    // patched.
    EXPECT_EQ(Pairs(IndexOf(**patch)), (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{0, 60}}));
    FBytes sector(2352, 0);
    EXPECT_NE(ApplyPpfPatches(**patch, 0, sector).ErrorText(), "");

    // A patch put together without an index cannot be applied.
    FPpfPatch unindexed;
    // Has a source but no index. The call must return an error instead of treating the patch as
    // one without records.
    unindexed.Source = std::make_unique<FMemoryByteSource>(FBytes(60, 0));
    EXPECT_NE(ApplyPpfPatches(unindexed, 0, sector).ErrorText(), "");
}

// Builds a raw image of 20 sectors with the check bytes in sector 16. The other sectors are filled
// with their own number, so a comparison against the wrong sector does not match by chance.
FBytes RawImageWithSector16(const FBytes& checkBytes)
{
    FBytes image;
    for (std::uint32_t n = 0; n < 20; ++n)
    {
        FBytes user(2048, static_cast<std::uint8_t>(n));
        // A raw Mode 2 Form 1 sector has 24 bytes before its user data: 12 of sync, 4 of header
        // and 8 of subheader. User byte 8 is thus sector byte 32, and at most 2040 check bytes fit
        // behind it.
        if (n == 16)
            std::copy(checkBytes.begin(), checkBytes.end(), user.begin() + 8); // sector byte 32 = user byte 8
        const FBytes sector = Fixture::MakeMode2Form1Sector(n, user);
        image.insert(image.end(), sector.begin(), sector.end());
    }
    return image;
}

TEST(PpfBlockCheckMatches, ComparesSector16FromItsByte32)
{
    FBytes check(1024);
    // Neighbouring bytes differ, so a comparison that starts one byte off fails.
    for (std::size_t i = 0; i < check.size(); ++i)
        check[i] = static_cast<std::uint8_t>(i * 3);
    FPpfPatchSpec spec;
    spec.BlockCheck = check;
    const std::shared_ptr<FPpfPatch> patch = LoadFromMemory(spec);
    const std::shared_ptr<FPpfPatch> unchecked = LoadFromMemory({});
    ASSERT_TRUE(patch && unchecked);

    const FIso9660 matching(std::make_shared<FMemoryByteSource>(RawImageWithSector16(check)), 2352, 0);
    EXPECT_TRUE(PpfBlockCheckMatches(*patch, matching));
    FBytes other = check;
    // Flips one bit in the last byte, so the comparison has to cover all 1024 bytes to notice it.
    other[1023] ^= 1;
    const FIso9660 differing(std::make_shared<FMemoryByteSource>(RawImageWithSector16(other)), 2352, 0);
    EXPECT_FALSE(PpfBlockCheckMatches(*patch, differing));
    // A patch without a block check has nothing to compare and matches any disc.
    EXPECT_TRUE(PpfBlockCheckMatches(*unchecked, differing));

    // A 2,048-byte image keeps no raw sector to compare, and a short image has no sector 16.
    FBytes userData(20 * 2048, 0);
    // Puts the check bytes at byte 32 of sector 16's user data, where a reader that took it for a
    // raw sector would find them. The answer must still be no.
    std::copy(check.begin(), check.end(), userData.begin() + 16 * 2048 + 32);
    const FIso9660 plain(std::make_shared<FMemoryByteSource>(userData), 2048, 0);
    EXPECT_FALSE(PpfBlockCheckMatches(*patch, plain));
    // 16 sectors are numbered 0 to 15, so the image ends just before the one to compare.
    const FIso9660 shortImage(std::make_shared<FMemoryByteSource>(FBytes(16 * 2352)), 2352, 0);
    EXPECT_FALSE(PpfBlockCheckMatches(*patch, shortImage));
}

TEST(ApplyPpfPatches, AFilePatchServesSectorReadsOnSeveralThreads)
{
    FPpfPatchSpec spec;
    // Sector n gets the bytes n and 0xFF at its own byte n, so data that came from another
    // sector's record is noticed. In sector 0 the first byte equals the zero fill, and the 0xFF
    // alone proves the write.
    for (std::uint32_t sector = 0; sector < 64; ++sector)
        spec.Records.push_back({sector * 2352ull + sector, {static_cast<std::uint8_t>(sector), 0xFF}, {}});
    Fixture::FTempFolder folder;
    const auto path = folder.Write("movies.ppf", Fixture::MakePpfPatchBytes(spec));
    const TResult<std::shared_ptr<FPpfPatch>> loaded = ReadPpfPatch(path);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    const std::shared_ptr<const FPpfPatch> patch = *loaded;

    // Several threads may count a mismatch at once, so the counter is atomic; the expectation runs
    // on the main thread.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Each thread copies t, which the loop goes on changing. The patch and the counter are shared
    // by reference and outlive the threads because of the joins below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Threads 0 and 2 walk the even sectors and 1 and 3 the odd ones, so the same
                // records are read through one patch by two threads at a time.
                for (int round = 0; round < 20; ++round)
                    for (std::uint32_t sector = static_cast<std::uint32_t>(t); sector < 64; sector += 2)
                    {
                        FBytes bytes(2352, 0);
                        // The result of ApplyPpfPatches is true when there is an error, the
                        // opposite of TResult, which is true on success.
                        if (ApplyPpfPatches(*patch, sector, bytes) || bytes[sector] != sector ||
                            bytes[sector + 1] != 0xFF)
                            ++wrong;
                    }
            });
    // All threads must have ended before the count is read and before the locals they refer to go
    // away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace Varnoth
