// The disc's sector layer: sector counts, the five reads, the replacements consulted first, the movie
// patch's range, and attachments swapped while other threads read.

#include "core/disc/Iso9660.h"
#include "core/disc/PpfPatch.h"
#include "tests/support/base/CdSector.h"
#include "tests/support/base/FaultyByteSource.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/disc/FakeAttachments.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Varnoth
{
namespace
{

// Inside a test body "Test" names GoogleTest's class, so the fixture builders go by another name.
namespace Fixture = Varnoth::Test;
using Fixture::FFakeExternalAssets;
using Fixture::FFakeModFiles;
using Fixture::FFaultyByteSource;

using Varnoth::Test::PatternBytes;

// Joins the parts in the order given, with nothing between them. The tests lay out an image by
// listing its sectors, so a sector's number is its place in the list as long as the parts before
// it are whole sectors. An empty list gives no bytes.
FBytes Concat(const std::vector<FBytes>& parts)
{
    FBytes out;
    for (const FBytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A 2,048-byte image whose sector n holds PatternBytes(2048, n).
FBytes UserDataImage(std::uint32_t sectors)
{
    FBytes image;
    for (std::uint32_t n = 0; n < sectors; ++n)
    {
        // The sector number is also the pattern's second argument, so a test can rebuild the bytes
        // it expects from the number alone, without looking into the image it passed in.
        const FBytes sector = PatternBytes(2048, n);
        image.insert(image.end(), sector.begin(), sector.end());
    }
    return image;
}

// A raw image of mode 2 Form 1 sectors whose user data is PatternBytes(2048, n).
FBytes RawImage(std::uint32_t sectors)
{
    std::vector<FBytes> parts;
    // The number goes in twice: once as the sector's own number and once as the pattern argument.
    // Sector n of the result starts at byte n x 2352, which the byte positions in the patch and
    // error tests count on.
    for (std::uint32_t n = 0; n < sectors; ++n)
        parts.push_back(Fixture::MakeMode2Form1Sector(n, PatternBytes(2048, n)));
    return Concat(parts);
}

// Moves the image into a memory source that the disc holds through a shared pointer, so the disc
// can outlive the caller's bytes. Tests that must reach the source afterwards, to count reads or
// make a range fail, build the disc by hand instead.
FIso9660 DiscOver(FBytes image, std::uint32_t sectorSize, std::uint64_t offset = 0)
{
    return FIso9660(std::make_shared<FMemoryByteSource>(std::move(image)), sectorSize, offset);
}

// Copies length bytes beginning at from. The range must lie inside bytes: the iterators are moved
// without a check, so callers keep from + length at or below the size.
FBytes Slice(const FBytes& bytes, std::size_t from, std::size_t length)
{
    return FBytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// The count is the whole sectors left after the offset. For 10,340 bytes behind an offset of 100
// that is 10,240 / 2,048 = 5, and 7,055 bytes at 2,352 give 2 with 2,351 bytes left over. An
// offset of 12,288 into 10,240 bytes must give 0; subtracting unsigned numbers without comparing
// them first would wrap to a huge count.
TEST(SectorCount, CountsWholeSectorsBehindTheFirstSectorOffset)
{
    struct FCase
    {
        std::uint64_t SourceBytes;
        std::uint32_t SectorSize;
        std::uint64_t Offset;
        std::uint32_t Expected;
    };
    const FCase cases[] = {
        {2352 * 3, 2352, 0, 3},
        {2352 * 3 - 1, 2352, 0, 2}, // a last sector cut short does not count
        {2048 * 5 + 100, 2048, 100, 5},
        {2048 * 5, 2048, 2048 * 6, 0}, // the offset lies past the source's end
        {2048 * 5, 2048, 2048 * 5, 0},
        {0, 2352, 0, 0},
        {2336 * 4, 2336, 0, 0}, // a sector size this reader does not know holds nothing
    };
    for (const FCase& c : cases)
    {
        // The count depends on the source's length, so zero-filled bytes are enough. They hold no
        // valid raw sector header, which shows that counting does not look into the sectors.
        const FIso9660 disc = DiscOver(FBytes(c.SourceBytes), c.SectorSize, c.Offset);
        EXPECT_EQ(disc.GetSectorCount(), c.Expected) << c.SourceBytes << " bytes, offset " << c.Offset;
    }
    // A disc without a source counts 0 sectors, and its reads must come back as errors instead of
    // following the null pointer.
    const FIso9660 noSource(nullptr, 2048, 0);
    EXPECT_EQ(noSource.GetSectorCount(), 0u);
    EXPECT_TRUE(noSource.ReadSectors(0, 1).HasError());
    EXPECT_TRUE(noSource.ReadStoredSector(0).HasError());
}

TEST(ReadSectors, ReadsTheUserDataOfWholeSectorsOfEachLayout)
{
    // Mode 1 sectors have no subheader, so their user data starts at byte 16 instead of 24. A
    // reader that used one fixed position for raw images would fail one of the two raw rows.
    std::vector<FBytes> mode1Sectors;
    for (std::uint32_t n = 0; n < 4; ++n)
        mode1Sectors.push_back(Fixture::MakeMode1Sector(n, PatternBytes(2048, n)));
    struct FCase
    {
        const char* Name;
        FIso9660 Disc;
    };
    // The 100 leading bytes put sector 1 at byte 100 + 2,048 = 2,148. A read that forgot the
    // offset would begin at 2,048, inside the tail of sector 0, and the comparison would fail.
    const FCase cases[] = {
        {"2,048-byte image", DiscOver(UserDataImage(4), 2048)},
        {"2,048-byte image behind an offset",
         DiscOver(Concat({FBytes(100, 0xEE), UserDataImage(4)}), 2048, 100)},
        {"mode 2 raw image", DiscOver(RawImage(4), 2352)},
        {"mode 1 raw image", DiscOver(Concat(mode1Sectors), 2352)},
    };
    // The expected data begins at sector 1 because the reads below start there; a read that
    // ignored its start sector would return sector 0's pattern instead.
    const FBytes expected = Concat({PatternBytes(2048, 1), PatternBytes(2048, 2), PatternBytes(2048, 3)});
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // One byte still needs a whole sector from the image, but the result is cut to the length
        // asked for. The ASSERT before the dereference matters: a failed result has no value to
        // compare, and the ASSERT leaves the test with the error text.
        const TResult<FBytes> one = c.Disc.ReadSectors(1, 1);
        ASSERT_TRUE(one) << one.ErrorText();
        EXPECT_EQ(*one, Slice(expected, 0, 1));
        // 2,049 bytes is one more than a sector, so the read has to go on into sector 2 and take a
        // single byte of it.
        const TResult<FBytes> twoSectors = c.Disc.ReadSectors(1, 2049);
        ASSERT_TRUE(twoSectors) << twoSectors.ErrorText();
        EXPECT_EQ(*twoSectors, Slice(expected, 0, 2049));
        // An exact multiple of 2,048 must not ask for a further sector. Sectors 1 to 3 are also
        // the last of the four, so rounding up once too often would run out of the image and fail.
        const TResult<FBytes> three = c.Disc.ReadSectors(1, 3 * 2048);
        ASSERT_TRUE(three) << three.ErrorText();
        EXPECT_EQ(*three, expected);
    }
}

TEST(ReadSectors, RangesThatLeaveTheImageFailBeforeAnythingIsRead)
{
    // The test keeps its own pointer to the source so that it can compare the read counter before
    // and after, while the disc shares the same object.
    auto source = std::make_shared<FFaultyByteSource>(UserDataImage(1000));
    const FIso9660 disc(source, 2048, 0);
    struct FCase
    {
        std::uint32_t Start;
        std::uint64_t Bytes;
        const char* Error; // empty for success
        std::size_t Size;
    };
    // The error names the first sector that is missing: the start if it lies outside already,
    // otherwise 1000. 4,096 bytes from sector 999 need 999 and 1000. 2^42 bytes are 2^31 sectors,
    // and sector 4,294,967,295 plus one sector wraps to 0 in 32 bits, so the end has to be worked
    // out in a wider type to be refused.
    const FCase cases[] = {
        {999, 4096, "cannot read sector 1000", 0},
        {1200, 1, "cannot read sector 1200", 0},
        {1000, 1, "cannot read sector 1000", 0},
        {1200, 0, "", 0}, // nothing asked for: no check at all
        {999, 2048, "", 2048},
        {0, 1000 * 2048, "", 1000 * 2048},
        {0, 1000 * 2048 + 1, "cannot read sector 1000", 0},
        {0, std::uint64_t{1} << 42, "cannot read sector 1000", 0}, // a claimed extent of 4 TiB
        {0xFFFFFFFFu, 1, "cannot read sector 4294967295", 0},
        {1, 0xFFFFFFFFu, "cannot read sector 1000", 0},
    };
    for (const FCase& c : cases)
    {
        // The rows share one source and the successful ones do read it, so the counter is taken
        // afresh for each row instead of being compared with zero.
        const std::uint64_t readsBefore = source->Reads();
        const TResult<FBytes> result = disc.ReadSectors(c.Start, c.Bytes);
        if (*c.Error)
        {
            EXPECT_EQ(result.ErrorText(), c.Error) << c.Start << " + " << c.Bytes;
            // An unchanged counter shows that the range is checked before the first read, so a bad
            // extent from a directory entry costs neither a partial read nor a buffer of the
            // claimed size being filled.
            EXPECT_EQ(source->Reads(), readsBefore) << "the image was read for a range outside it";
        }
        else
        {
            ASSERT_TRUE(result) << result.ErrorText();
            EXPECT_EQ(result->size(), c.Size);
        }
    }
}

TEST(ReadSectors, AFailedSourceReadNamesTheRun)
{
    auto source = std::make_shared<FFaultyByteSource>(RawImage(8));
    // The end of the failing range is exclusive, so a single byte inside sector 4 fails. One bad
    // byte is enough to fail the whole run that contains it, and the message gives the run's range
    // instead of that byte.
    source->FailRange(4 * 2352 + 500, 4 * 2352 + 501);
    const FIso9660 disc(source, 2352, 0);
    // The source's own error follows: which bytes, and what the medium answered.
    EXPECT_EQ(disc.ReadSectors(3, 4096).ErrorText(),
              "cannot read sectors 3 to 4: bytes 7056 to 11759 cannot be read: Input/output error");
    // 2,048 x 3 + 1 bytes round up to four sectors, 2 to 5. Their raw bytes run from 2 x 2,352 =
    // 4,704 to 6 x 2,352 - 1 = 14,111, the range in the message.
    EXPECT_EQ(disc.ReadSectors(2, 2048 * 3 + 1).ErrorText(),
              "cannot read sectors 2 to 5: bytes 4704 to 14111 cannot be read: Input/output error");
    EXPECT_TRUE(disc.ReadSectors(5, 2048)); // a failed read leaves the disc usable
}

// A run gives exactly 2,048 bytes per sector whatever the sector's form. Of the 2,324 bytes in the
// Form 2 sector the last 276 are dropped; if they were kept, the data of sector 2 would begin at
// 4,372 instead of 4,096 and file offsets behind it would no longer match.
TEST(ReadSectors, AForm2SectorInsideARunIsReadAsFormOneData)
{
    const FBytes form2Data = PatternBytes(2324, 77);
    const FBytes image = Concat({Fixture::MakeMode2Form1Sector(0, PatternBytes(2048, 0)),
                                 Fixture::MakeMode2Form2Sector(1, form2Data, {1, 1, CdSubmodeForm2, 0}),
                                 Fixture::MakeMode2Form1Sector(2, PatternBytes(2048, 2))});
    const FIso9660 disc = DiscOver(image, 2352);
    const TResult<FBytes> run = disc.ReadSectors(0, 3 * 2048);
    ASSERT_TRUE(run) << run.ErrorText();
    EXPECT_EQ(Slice(*run, 2048, 2048), Slice(form2Data, 0, 2048));
    EXPECT_EQ(Slice(*run, 4096, 2048), PatternBytes(2048, 2));
}

// Unlike the multi-sector read, this one looks at the kind of the sector and returns its full user
// data, so the length varies: 2,324 bytes for Form 2, 2,048 for Form 1 and for mode 1. Callers
// cannot assume 2,048.
TEST(ReadSectorUserData, GivesEachSectorKindItsOwnUserData)
{
    const FBytes form2 = PatternBytes(2324, 5);
    FBytes mode1 = Fixture::MakeMode1Sector(2, PatternBytes(2048, 9));
    const FBytes image =
        Concat({Fixture::MakeMode2Form2Sector(0, form2, {0, 0, CdSubmodeForm2, 0}),
                Fixture::MakeMode2Form1Sector(1, PatternBytes(2048, 6), {0, 0, CdSubmodeData, 0}), mode1});
    const FIso9660 disc = DiscOver(image, 2352);

    const TResult<FBytes> form2Read = disc.ReadSectorUserData(0);
    ASSERT_TRUE(form2Read) << form2Read.ErrorText();
    EXPECT_EQ(*form2Read, form2);
    const TResult<FBytes> form1Read = disc.ReadSectorUserData(1);
    ASSERT_TRUE(form1Read) << form1Read.ErrorText();
    EXPECT_EQ(*form1Read, PatternBytes(2048, 6));
    const TResult<FBytes> mode1Read = disc.ReadSectorUserData(2);
    ASSERT_TRUE(mode1Read) << mode1Read.ErrorText();
    EXPECT_EQ(*mode1Read, PatternBytes(2048, 9));
    EXPECT_EQ(disc.ReadSectorUserData(3).ErrorText(), "cannot read sector 3: the image holds 3 sectors");

    // A 2,048-byte image stores no headers, so there is no kind to look up and the stored sector
    // is the user data. The range check and its message are the same as for a raw image.
    const FIso9660 plain = DiscOver(UserDataImage(3), 2048);
    const TResult<FBytes> plainRead = plain.ReadSectorUserData(2);
    ASSERT_TRUE(plainRead) << plainRead.ErrorText();
    EXPECT_EQ(*plainRead, PatternBytes(2048, 2));
    EXPECT_EQ(plain.ReadSectorUserData(3).ErrorText(), "cannot read sector 3: the image holds 3 sectors");
}

TEST(ReadSectorHeader, ReportsTheModeAndTheMode2Subheader)
{
    FBytes mode1 = Fixture::MakeMode1Sector(1, PatternBytes(2048, 1)); // bytes 16 to 19 are user data here
    // The four subheader values are 3, 4, the submode and 5. They come back in the same order
    // behind the mode, so distinct numbers show two fields that were swapped.
    const FBytes image = Concat(
        {Fixture::MakeMode2Form2Sector(0, PatternBytes(2324, 0), {3, 4, CdSubmodeForm2 | CdSubmodeAudio, 5}),
         mode1});
    auto source = std::make_shared<FFaultyByteSource>(image);
    // Only the first 24 bytes of a sector are read for its header.
    source->FailRange(24, 2352);
    const FIso9660 disc(source, 2352, 0);

    const TResult<FSectorHeader> form2 = disc.ReadSectorHeader(0);
    ASSERT_TRUE(form2) << form2.ErrorText();
    EXPECT_EQ(*form2, (FSectorHeader{2, 3, 4, CdSubmodeForm2 | CdSubmodeAudio, 5}));
    const TResult<FSectorHeader> plain = disc.ReadSectorHeader(1);
    ASSERT_TRUE(plain) << plain.ErrorText();
    // In a mode 1 sector bytes 16 to 19 belong to the data, so the subheader fields must not be
    // taken from them. The reader fills in fixed values instead: 0, 0, 8, 0.
    EXPECT_EQ(*plain, (FSectorHeader{1, 0, 0, 8, 0}));
    EXPECT_EQ(disc.ReadSectorHeader(2).ErrorText(), "cannot read sector 2: the image holds 2 sectors");

    const FIso9660 userData = DiscOver(UserDataImage(2), 2048);
    const TResult<FSectorHeader> stored = userData.ReadSectorHeader(1);
    ASSERT_TRUE(stored) << stored.ErrorText();
    // Without stored headers the image is reported with the same values as a mode 1 sector, so
    // callers need no separate case for it. The range error has its own wording here, which the
    // next check pins down.
    EXPECT_EQ(*stored, (FSectorHeader{1, 0, 0, 8, 0}));
    EXPECT_EQ(userData.ReadSectorHeader(2).ErrorText(), "sector 2 is outside the image");
}

TEST(ExternalSectors, AReplacedSectorIsNotReadFromTheImage)
{
    auto source = std::make_shared<FFaultyByteSource>(RawImage(4));
    source->FailRange(2 * 2352, 3 * 2352); // sector 2 is unreadable on the image
    FIso9660 disc(source, 2352, 0);
    auto assets = std::make_shared<FFakeExternalAssets>();
    // The replacement is a Form 2 sector while the image holds a Form 1 sector at that place.
    // Getting 2,324 bytes back shows that the kind is judged from the replacement's own bytes, not
    // from the sector it stands in for.
    const FBytes replacement =
        Fixture::MakeMode2Form2Sector(2, PatternBytes(2324, 40), {1, 2, CdSubmodeForm2, 0});
    assets->ReplaceSector(2, replacement);
    assets->FailSector(3, "movie replacement has an invalid sector count: movies/m.str");
    disc.SetExternalAssets(assets);

    // Sector 2 lies in the source's failing range, so these two reads can succeed only if the
    // assets answer before the image is touched.
    const TResult<FBytes> userData = disc.ReadSectorUserData(2);
    ASSERT_TRUE(userData) << userData.ErrorText();
    EXPECT_EQ(*userData, PatternBytes(2324, 40));
    const TResult<FSectorHeader> header = disc.ReadSectorHeader(2);
    ASSERT_TRUE(header) << header.ErrorText();
    EXPECT_EQ(*header, (FSectorHeader{2, 1, 2, CdSubmodeForm2, 0}));

    // Sectors the assets do not replace come from the image; their errors pass through unchanged.
    const TResult<FBytes> fromDisc = disc.ReadSectorUserData(1);
    ASSERT_TRUE(fromDisc) << fromDisc.ErrorText();
    EXPECT_EQ(*fromDisc, PatternBytes(2048, 1));
    EXPECT_EQ(disc.ReadSectorUserData(3).ErrorText(),
              "movie replacement has an invalid sector count: movies/m.str");
    EXPECT_EQ(disc.ReadSectorHeader(3).ErrorText(),
              "movie replacement has an invalid sector count: movies/m.str");

    // The stored and multi-sector reads never consult the assets.
    const std::uint64_t queries = assets->SectorQueries();
    // These errors come from the failing source, which shows that the reads went past the
    // replacement to the image. The counter, taken after the earlier reads had raised it, confirms
    // that the assets were not asked.
    EXPECT_EQ(disc.ReadStoredSector(2).ErrorText(),
              "cannot read sector 2: bytes 4704 to 7055 cannot be read: Input/output error");
    EXPECT_EQ(disc.ReadSectors(2, 1).ErrorText(),
              "cannot read sectors 2 to 2: bytes 4704 to 7055 cannot be read: Input/output error");
    EXPECT_EQ(assets->SectorQueries(), queries);
}

// Three patch records: one in sector 1, one across the end of sector 2 and the start of sector 3, one in
// sector 4.
FBytes ThreeRecordPatch()
{
    Fixture::FPpfPatchSpec spec;
    spec.Records.push_back({1 * 2352 + 100, {0xA1, 0xA2}, {}});
    // The record starts at byte 7,054, two bytes before sector 3. 0xB1 and 0xB2 land in bytes 2350
    // and 2351 of sector 2, 0xB3 and 0xB4 in bytes 0 and 1 of sector 3, so a read of either sector
    // has to apply just its own half.
    spec.Records.push_back({3 * 2352 - 2, {0xB1, 0xB2, 0xB3, 0xB4}, {}});
    spec.Records.push_back({4 * 2352 + 30, {0xC1}, {}});
    return Fixture::MakePpfPatchBytes(spec);
}

TEST(MoviePatch, AppliesOnlyInsideItsRangeAndOnlyToStoredReads)
{
    const FBytes image = RawImage(6);
    FIso9660 disc = DiscOver(image, 2352);
    TResult<std::shared_ptr<FPpfPatch>> patch = Fixture::MakeMemoryPpfPatch(ThreeRecordPatch());
    ASSERT_TRUE(patch) << patch.ErrorText();
    // The end of the range is exclusive. The patch also has records for sectors 1 and 4, right
    // outside both ends, so a range that is off by one shows up as a changed byte in the loop
    // below.
    disc.SetMoviePatch(*patch, 2, 4); // sectors 2 and 3

    for (std::uint32_t sector : {1u, 4u})
    {
        const TResult<FBytes> stored = disc.ReadStoredSector(sector);
        ASSERT_TRUE(stored) << stored.ErrorText();
        EXPECT_EQ(*stored, Slice(image, sector * 2352, 2352)) << "sector " << sector;
    }
    const TResult<FBytes> two = disc.ReadStoredSector(2);
    ASSERT_TRUE(two) << two.ErrorText();
    FBytes expectedTwo = Slice(image, 2 * 2352, 2352);
    expectedTwo[2350] = 0xB1;
    expectedTwo[2351] = 0xB2;
    EXPECT_EQ(*two, expectedTwo);
    const TResult<FBytes> three = disc.ReadStoredSector(3);
    ASSERT_TRUE(three) << three.ErrorText();
    FBytes expectedThree = Slice(image, 3 * 2352, 2352);
    expectedThree[0] = 0xB3;
    expectedThree[1] = 0xB4;
    EXPECT_EQ(*three, expectedThree);

    // A span over several sectors is patched piece by piece.
    FBytes span(3 * 2352);
    // The buffer's length sets how far the read goes: three raw sectors from sector 1 on. Sector 1
    // stays as stored although the patch has a record for it, so the range is applied per sector
    // and not to the span as a whole.
    ASSERT_EQ(disc.ReadStoredBytes(1, span).ErrorText(), "");
    EXPECT_EQ(span, Concat({Slice(image, 2352, 2352), expectedTwo, expectedThree}));

    // The multi-sector read returns the image as stored.
    const TResult<FBytes> asStored = disc.ReadSectors(2, 2048);
    ASSERT_TRUE(asStored) << asStored.ErrorText();
    EXPECT_EQ(*asStored, PatternBytes(2048, 2));

    // Clearing the slot brings the stored bytes back, since the patch changes the bytes handed out
    // and not the image itself.
    disc.SetMoviePatch(nullptr, 0, 0);
    const TResult<FBytes> released = disc.ReadStoredSector(3);
    ASSERT_TRUE(released) << released.ErrorText();
    EXPECT_EQ(*released, Slice(image, 3 * 2352, 2352));
}

// The records' positions count bytes of a raw image with 2,352-byte sectors. The first one, byte
// 2,452, would fall on byte 404 of sector 1 in this image and spoil its data, so the patch has to
// be ignored here even though its range covers the six sectors.
TEST(MoviePatch, ChangesNothingOnAUserDataImage)
{
    const FBytes image = UserDataImage(6);
    FIso9660 disc = DiscOver(image, 2048);
    TResult<std::shared_ptr<FPpfPatch>> patch = Fixture::MakeMemoryPpfPatch(ThreeRecordPatch());
    ASSERT_TRUE(patch) << patch.ErrorText();
    disc.SetMoviePatch(*patch, 0, 6);
    for (std::uint32_t sector = 0; sector < 6; ++sector)
    {
        const TResult<FBytes> stored = disc.ReadStoredSector(sector);
        ASSERT_TRUE(stored) << stored.ErrorText();
        EXPECT_EQ(*stored, PatternBytes(2048, sector));
    }
}

TEST(MoviePatch, APatchThatCannotBeReadFailsTheSectorRead)
{
    // The last record's data is cut off by the end of the file: the record is indexed, but its bytes
    // cannot be read when sector 3 is.
    Fixture::FPpfPatchSpec cut;
    // The data covers bytes 10 to 29 of sector 3, which reaches into the first 24 bytes that a
    // header read takes. That way the header read meets the broken record as well.
    cut.Records.push_back({3 * 2352 + 10, FBytes(20, 0xDD), {}});
    FBytes cutBytes = Fixture::MakePpfPatchBytes(cut);
    // The message below puts the end of the cut file at byte 84, so whole it would end at 89. The
    // record starts at byte 60 and its last five data bytes are gone.
    cutBytes.erase(cutBytes.end() - 5, cutBytes.end());
    TResult<std::shared_ptr<FPpfPatch>> patch = Fixture::MakeMemoryPpfPatch(cutBytes);
    ASSERT_TRUE(patch) << patch.ErrorText();
    FIso9660 disc = DiscOver(RawImage(6), 2352);
    disc.SetMoviePatch(*patch, 0, 6);
    const std::string cause =
        ": the record at byte 60 of the movie patch runs past the end of its records at byte 84";
    // The user data and header reads fail with the same text as the stored read, so they see the
    // patched sector too. A patch that cannot be read is an error and is not passed over, which
    // would hand out unpatched bytes unnoticed.
    EXPECT_EQ(disc.ReadStoredSector(3).ErrorText(), "cannot read sector 3" + cause);
    EXPECT_EQ(disc.ReadSectorUserData(3).ErrorText(), "cannot read sector 3" + cause);
    EXPECT_EQ(disc.ReadSectorHeader(3).ErrorText(), "cannot read sector 3" + cause);
    EXPECT_TRUE(disc.ReadStoredSector(2)); // untouched sectors still read
}

TEST(RecordOverride, AssetsComeFirstAndGiveTheRecordsOwnSize)
{
    FIso9660 disc = DiscOver(UserDataImage(4), 2048);
    const FDiscFileRecord withAsset{10, 10000};
    const FDiscFileRecord negative{11, -3};
    const FDiscFileRecord withMod{12, 500};
    const FDiscFileRecord failing{13, 100};
    const FDiscFileRecord empty{14, 0};

    // Without attachments nothing replaces anything.
    EXPECT_FALSE(disc.FindRecordOverride(withAsset).Value());
    EXPECT_FALSE(disc.FindModFile(12).Value());

    auto assets = std::make_shared<FFakeExternalAssets>();
    // The asset is 2,048 bytes long while the record says 10,000. The two numbers differ on
    // purpose, to show below which of them becomes the size.
    assets->ReplaceRecord(withAsset, FBytes(2048, 0x11));
    assets->ReplaceRecord(negative, FBytes(4096, 0x22));
    assets->FailRecord(failing, "external asset has an invalid size: /assets/files/13.bin");
    auto mods = std::make_shared<FFakeModFiles>();
    mods->Replace(10, FBytes(2048, 0x99), 7); // loses to the asset
    mods->ReplacePadded(12, FBytes(100, 0x33));
    mods->Replace(13, FBytes(2048, 0x44), 5); // never reached: the asset's error comes first
    mods->Replace(14, FBytes(2048, 0x55), 9);
    mods->Fail(20, "cannot read a mod's file: /mods/x.bin");
    disc.SetExternalAssets(assets);
    disc.SetModFiles(mods);

    // The result has two layers: whether the lookup worked, and whether it found a replacement.
    // Both must be tested before Value() is followed, since a lookup that finds nothing is a
    // success with an empty value.
    const auto asset = disc.FindRecordOverride(withAsset);
    ASSERT_TRUE(asset && asset.Value()) << asset.ErrorText();
    EXPECT_EQ(asset.Value()->Bytes, FBytes(2048, 0x11));
    EXPECT_EQ(asset.Value()->Size, 10000u); // the record's size, not the asset file's

    const auto negativeAsset = disc.FindRecordOverride(negative);
    ASSERT_TRUE(negativeAsset && negativeAsset.Value()) << negativeAsset.ErrorText();
    // The record's size of -3 becomes 0. Converted to an unsigned number as it is, it would be
    // close to 4 GiB.
    EXPECT_EQ(negativeAsset.Value()->Size, 0u);

    // No asset is registered for this record, so the mod's file is used, and here the size is the
    // file's own 100 bytes and not the record's 500. The bytes are padded to a full sector.
    const auto mod = disc.FindRecordOverride(withMod);
    ASSERT_TRUE(mod && mod.Value()) << mod.ErrorText();
    EXPECT_EQ(mod.Value()->Size, 100u);
    EXPECT_EQ(mod.Value()->Bytes.size(), 2048u);

    EXPECT_EQ(disc.FindRecordOverride(failing).ErrorText(),
              "external asset has an invalid size: /assets/files/13.bin");
    EXPECT_FALSE(disc.FindRecordOverride(empty).Value()); // a record without a file has no mod replacement

    // This lookup takes only the start sector and does not see the record's size of 0, so it finds
    // the mod's file that the record lookup left out.
    const auto byStart = disc.FindModFile(14);
    ASSERT_TRUE(byStart && byStart.Value()) << byStart.ErrorText();
    EXPECT_EQ(byStart.Value()->Size, 9u);
    EXPECT_EQ(disc.FindModFile(20).ErrorText(), "cannot read a mod's file: /mods/x.bin");
    EXPECT_FALSE(disc.FindModFile(21).Value());
}

TEST(ExternalQueries, ForwardToTheAssetsAndAreEmptyWithoutThem)
{
    FIso9660 disc = DiscOver(UserDataImage(1), 2048);
    EXPECT_EQ(disc.GetExternalFont(), nullptr);
    EXPECT_EQ(disc.GetExternalText(), nullptr);
    EXPECT_FALSE(disc.FindExternalMusic(0x0123456789ABCDEFull).Value());

    // The font and text types belong to the message text; only their identity matters here.
    auto owner = std::make_shared<int>(0);
    // The aliasing constructor shares ownership of the int while pointing at it under another
    // type. The test compares these pointers and never reads through them. The text pointer below
    // takes the next address so that the two differ.
    const std::shared_ptr<const FMesFontSheet> font(owner,
                                                    reinterpret_cast<const FMesFontSheet*>(owner.get()));
    const std::shared_ptr<const FMessageOverrides> text(
        owner, reinterpret_cast<const FMessageOverrides*>(owner.get() + 1));
    auto assets = std::make_shared<FFakeExternalAssets>();
    assets->SetFontSheet(font);
    assets->SetMessageOverrides(text);
    assets->SetMusic(0x0123456789ABCDEFull, {'R', 'I', 'F', 'F'});
    assets->FailMusic(7, "cannot read music replacement");
    disc.SetExternalAssets(assets);

    EXPECT_EQ(disc.GetExternalFont(), font);
    EXPECT_EQ(disc.GetExternalText(), text);
    const auto music = disc.FindExternalMusic(0x0123456789ABCDEFull);
    ASSERT_TRUE(music && music.Value()) << music.ErrorText();
    EXPECT_EQ(*music.Value(), (FBytes{'R', 'I', 'F', 'F'}));
    // An unknown key is a success without a value, while key 7 reports its error. Callers can
    // therefore fall back to the disc's music in the first case without hiding the second.
    EXPECT_FALSE(disc.FindExternalMusic(8).Value());
    EXPECT_EQ(disc.FindExternalMusic(7).ErrorText(), "cannot read music replacement");
}

TEST(DiscCopies, ShareSourceAndAttachmentsButKeepTheirOwnSlots)
{
    FIso9660 disc = DiscOver(RawImage(3), 2352);
    auto mods = std::make_shared<FFakeModFiles>();
    mods->Replace(1, FBytes(2048, 1), 1);
    auto assets = std::make_shared<FFakeExternalAssets>();
    disc.SetModFiles(mods);
    disc.SetExternalAssets(assets);

    FIso9660 copy(disc);
    EXPECT_EQ(copy.GetSource(), disc.GetSource());
    EXPECT_EQ(copy.GetModFiles(), mods);
    EXPECT_EQ(copy.GetExternalAssets(), assets);

    // A copy whose slots are cleared reads the image's own data; the original keeps its attachments.
    copy.SetModFiles(nullptr);
    copy.SetExternalAssets(nullptr);
    EXPECT_FALSE(copy.FindModFile(1).Value());
    EXPECT_TRUE(disc.FindModFile(1).Value());

    // The target starts out as a 2,048-byte disc with another source, so a sector size of 2,352
    // afterwards shows that assignment replaces the layout along with the source and attachments.
    FIso9660 assigned = DiscOver(UserDataImage(1), 2048);
    assigned = disc;
    EXPECT_EQ(assigned.GetSectorSize(), 2352u);
    EXPECT_EQ(assigned.GetModFiles(), mods);

    FIso9660 moved(std::move(assigned));
    EXPECT_EQ(moved.GetSectorCount(), 3u);
    EXPECT_TRUE(moved.ReadStoredSector(2));
    // The moved-from disc is left without sectors, so its reads fail instead of touching a released source.
    EXPECT_EQ(assigned.GetSectorCount(), 0u); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(assigned.ReadStoredSector(0).ErrorText(), "cannot read sector 0: the image holds 0 sectors");
}

TEST(AttachmentSwaps, ReadsOnOtherThreadsSeeTheOldAttachmentOrTheNew)
{
    const FBytes image = RawImage(6);
    FIso9660 disc = DiscOver(image, 2352);
    TResult<std::shared_ptr<FPpfPatch>> patch = Fixture::MakeMemoryPpfPatch(ThreeRecordPatch());
    ASSERT_TRUE(patch) << patch.ErrorText();

    // The readers count mismatches in an atomic and leave the check to the main thread, after the
    // joins. They hold references to this test's locals, so nothing between starting and joining
    // them may leave the test early; the patch is asserted before they start for that reason.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    // Sector 4 is either as stored or patched at byte 30; sector 5 is never touched.
                    const TResult<FBytes> four = disc.ReadStoredSector(4);
                    if (!four || ((*four)[30] != image[4 * 2352 + 30] && (*four)[30] != 0xC1))
                        ++wrong;
                    const TResult<FBytes> user = disc.ReadSectorUserData(5);
                    // The sector is either the image's pattern or 0x77 throughout. A mix of the
                    // two would mean that one read used both the old and the new attachment.
                    if (!user || (*user != PatternBytes(2048, 5) && *user != FBytes(2048, 0x77)))
                        ++wrong;
                    const auto mod = disc.FindModFile(3);
                    if (!mod || (mod.Value() && mod.Value()->Size != 3))
                        ++wrong;
                }
            });

    for (int i = 0; i < 300; ++i)
    {
        // New objects are made in every round and filled before they are attached. Replacing them
        // can drop the disc's last reference while a reader is still using the old one, so a read
        // has to hold its own reference until it is done.
        auto assets = std::make_shared<FFakeExternalAssets>();
        FBytes replaced = Fixture::MakeMode2Form1Sector(5, FBytes(2048, 0x77));
        assets->ReplaceSector(5, replaced);
        auto mods = std::make_shared<FFakeModFiles>();
        mods->Replace(3, FBytes(2048, 3), 3);
        // The remainders make the combinations repeat every six rounds: round 0 clears the three
        // slots, round 1 fills them, round 2 has only the mods, and round 3 has the assets and the
        // patch without mods.
        disc.SetExternalAssets(i % 2 ? assets : nullptr);
        disc.SetModFiles(i % 3 ? mods : nullptr);
        disc.SetMoviePatch(i % 2 ? *patch : nullptr, 0, 6);
        FIso9660 copy(disc); // copying while others read and swap is safe too
        (void)copy.GetModFiles();
    }
    // The flag ends the readers' loops, and the joins must follow before the counter is read and
    // before the locals they refer to go away.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace Varnoth
