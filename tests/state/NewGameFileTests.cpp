/*
 * These tests build small disc images holding a new-game file under index record (16, 3) and read
 * it back with ReadNewGameFile. The file's first 9048 bytes become the state's block, and its name
 * fields are turned from glyph numbers into text through the test glyph map. ExpectedRecord works
 * out the same result independently, and the tests compare whole records against it. The same read
 * is repeated with false sizes, with replaced files and with files that must fail.
 */
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/state/NewGameFile.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/SparseByteSource.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The largest 32-bit signed value, 2,147,483,647, which is one byte short of 2 GiB.
constexpr std::int32_t TwoGiB = std::numeric_limits<std::int32_t>::max();

// Covers a plain name, one with a digit and a space, an empty one, and one of ten letters that is
// built without the value 15 the others are given. ExpectedRecord lists the same four texts in the
// same order, so the two must be changed together.
std::vector<FBytes> TestNames()
{
    return {
        Support::GlyphNameField(Support::TestGlyphsOf("Adam"), 15),
        Support::GlyphNameField(Support::TestGlyphsOf("R2 d"), 15),
        Support::GlyphNameField({}, 15),
        Support::GlyphNameField(Support::TestGlyphsOf("Abcdefghij"), {}),
    };
}

// What a record read from TestNames' file holds: the file's bytes, the names as text, header byte 6.
FGameRecord ExpectedRecord(const FBytes& file)
{
    // The file must hold at least 9048 bytes, because the copy does not check its length.
    FGameRecord expected;
    std::copy_n(file.begin(), 9048, expected.State.Block().begin());
    const char* texts[] = {"Adam", "R2 d", "", "Abcdefghij"};
    for (std::size_t name = 0; name < 31; ++name)
    {
        // The 31 fields of 20 bytes take up record bytes 5 to 624. Each is cleared first, because
        // the copy above left glyph numbers there and a text need not overwrite all of them.
        // Fields from the fifth on are expected to stay zero.
        const FMutableByteSpan field = expected.State.Record().subspan(5 + 20 * name, 20);
        std::fill(field.begin(), field.end(), std::uint8_t{0});
        if (name < 4)
        {
            const FBytes text = Support::TestNameTextOf(texts[name]);
            std::copy(text.begin(), text.end(), field.begin());
        }
    }
    SetHeaderByte(expected.State, 6);
    return expected;
}

// An error from opening the disc is passed on like one from reading the file, so callers see a
// single error text whichever step failed.
TResult<FGameRecord> ReadFromDisc(const Support::FGameDiscBuilder& builder)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    if (!opened)
        return std::move(opened).Error();
    return ReadNewGameFile(opened->Disc, opened->Index, Support::MakeTestGlyphMap());
}

TEST(NewGameFileTest, TheFileFillsANewRecord)
{
    const FBytes file = Support::BuildNewGameFile(TestNames());
    const TResult<FGameRecord> record = ReadFromDisc(Support::MakeNewGameDisc(file));
    ASSERT_TRUE(record) << record.ErrorText();
    EXPECT_EQ(*record, ExpectedRecord(file));
    // The file's bytes start at record byte 5, so these header values do not come from it and must
    // be 0 in a new record.
    EXPECT_EQ(GetResumeKind(record->State), 0);
    EXPECT_EQ(GetHeaderWord(record->State), 0);
    EXPECT_EQ(record->State.Record()[1], 0);
    // The bytes after the names are the file's own, unchanged.
    EXPECT_EQ(record->State.Record()[625], Support::NewGamePatternByte(620));
    // The block's last byte: file byte 9047 plus the 5 bytes ahead of the block is 9052.
    EXPECT_EQ(record->State.Record()[9052], Support::NewGamePatternByte(9047));
}

TEST(NewGameFileTest, BytesPastTheBlockAreNeitherUsedNorRead)
{
    FBytes file = Support::BuildNewGameFile(TestNames(), 9048 + 5000);
    const FGameRecord expected = ExpectedRecord(file);
    const TResult<FGameRecord> longer = ReadFromDisc(Support::MakeNewGameDisc(file));
    ASSERT_TRUE(longer) << longer.ErrorText();
    EXPECT_EQ(*longer, expected);

    // An index record that claims 2 GiB of a 6 GiB image: only the block's sectors are read.
    Support::FGameDiscBuilder builder =
        Support::MakeNewGameDisc(file, {.StartSector = std::nullopt, .RecordedSize = TwoGiB});
    // The source reports 6 GiB while the test supplies only the image's real bytes. The shift is
    // done in 64 bits because 6 << 30 does not fit in 32.
    auto source =
        std::make_shared<Support::FSparseByteSource>(builder.BuildUserData(), std::uint64_t{6} << 30);
    const TResult<FIso9660> disc = FIso9660(source, 2048, 0).ReadDirectoryTree();
    ASSERT_TRUE(disc) << disc.ErrorText();
    const TResult<FBootExecutable> executable = ReadBootExecutable(*disc);
    ASSERT_TRUE(executable) << executable.ErrorText();
    const TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable);
    ASSERT_TRUE(index) << index.ErrorText();
    // Makes sure the index kept the claimed size; otherwise the check on the largest read would
    // prove nothing.
    ASSERT_EQ(index->Find(16, 3)->Size, TwoGiB);
    const TResult<FGameRecord> claimed = ReadNewGameFile(*disc, *index, Support::MakeTestGlyphMap());
    ASSERT_TRUE(claimed) << claimed.ErrorText();
    EXPECT_EQ(*claimed, expected);
    // The boot executable is read from the same source, so its size serves as the limit. A read
    // sized by the 2 GiB claim would go far beyond it.
    EXPECT_LE(source->LargestRead(), executable->Bytes.size());
}

TEST(NewGameFileTest, ReplacementsAreReadAsFarAsTheBlock)
{
    const FBytes disc = Support::BuildNewGameFile(TestNames());
    std::vector<FBytes> otherNames = TestNames();
    otherNames[0] = Support::GlyphNameField(Support::TestGlyphsOf("Eve"), 15);
    FBytes replacement = Support::BuildNewGameFile(otherNames, 9048 + 100);
    FGameRecord expected = ExpectedRecord(replacement);
    // ExpectedRecord wrote "Adam" here. The whole field is cleared before the shorter "Eve" goes
    // in, so that no old letter is left behind it.
    std::fill_n(expected.State.Record().begin() + 5, 20, std::uint8_t{0});
    const FBytes eve = Support::TestNameTextOf("Eve");
    std::copy(eve.begin(), eve.end(), expected.State.Record().begin() + 5);

    // The first size is the replacement's true length, the second a false claim; both must give
    // the same record.
    for (const std::int32_t recordedSize : {9048 + 100, TwoGiB})
    {
        SCOPED_TRACE(recordedSize);
        const Support::FGameDiscBuilder builder =
            Support::MakeNewGameDisc(disc, {.StartSector = std::nullopt, .RecordedSize = recordedSize});
        TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
        ASSERT_TRUE(opened) << opened.ErrorText();
        const FDiscFileRecord record = *opened->Index.Find(16, 3);

        auto assets = std::make_shared<Support::FFakeExternalAssets>();
        assets->ReplaceRecord(record, replacement);
        FIso9660 withAsset = opened->Disc;
        withAsset.SetExternalAssets(assets);
        const TResult<FGameRecord> fromAsset =
            ReadNewGameFile(withAsset, opened->Index, Support::MakeTestGlyphMap());
        ASSERT_TRUE(fromAsset) << fromAsset.ErrorText();
        EXPECT_EQ(*fromAsset, expected);

        // A mod file that reports more bytes than it has is zero-filled, and no more than the block is made.
        auto mods = std::make_shared<Support::FFakeModFiles>();
        // Supplies 9000 bytes but reports 2^40, so the reader can't size its buffer by the report.
        mods->Replace(record.StartSector, FBytes(replacement.begin(), replacement.begin() + 9000),
                      std::uint64_t{1} << 40);
        FIso9660 withMod = opened->Disc;
        withMod.SetModFiles(mods);
        const TResult<FGameRecord> fromMod =
            ReadNewGameFile(withMod, opened->Index, Support::MakeTestGlyphMap());
        ASSERT_TRUE(fromMod) << fromMod.ErrorText();
        FGameRecord zeroFilled = expected;
        // The missing file bytes 9000 to 9047 are record bytes 9005 to 9052, 48 in all.
        std::fill_n(zeroFilled.State.Record().begin() + 5 + 9000, 48, std::uint8_t{0});
        EXPECT_EQ(*fromMod, zeroFilled);
    }
}

TEST(NewGameFileTest, FaultsOfTheFileAndItsNames)
{
    // Two names hold glyphs the map lacks, 64 in the third and 70 in the fourth. The expected
    // error names 64, so the first bad name in field order is the one reported.
    std::vector<FBytes> badNames = TestNames();
    badNames[2] = Support::GlyphNameField(std::vector<std::uint16_t>{3, 64}, 15);
    badNames[3] = Support::GlyphNameField(std::vector<std::uint16_t>{70}, 15);

    // File (16, 2) exists and has the right length, so a lookup that ignored the second number
    // would wrongly succeed.
    Support::FGameDiscBuilder withoutFile;
    withoutFile.AddIndexedFile(16, 2, FBytes(9048, 1));
    Support::FGameDiscBuilder emptyRecord;
    // A record of size 0 is present but empty, and gives a different error from a missing record.
    emptyRecord.SetIndexRecord(16, 3, FDiscFileRecord{40, 0});

    // 9047 bytes is one short of the block, the closest length that must still fail.
    const std::pair<Support::FGameDiscBuilder, std::string> cases[] = {
        {Support::MakeNewGameDisc(Support::BuildNewGameFile(TestNames(), 9047)),
         "the new-game file is too short"},
        {Support::MakeNewGameDisc({15}), "the new-game file is too short"},
        {withoutFile, "the disc lacks the new-game file"},
        {Support::FGameDiscBuilder(), "the disc lacks the new-game file"},
        {emptyRecord, "index record at sector 40 holds no file"},
        {Support::MakeNewGameDisc(Support::BuildNewGameFile(badNames)),
         "a name uses glyph 64, which the glyph map lacks"},
    };
    for (const auto& [builder, error] : cases)
        EXPECT_EQ(ReadFromDisc(builder).ErrorText(), error);
}

} // namespace
} // namespace Varnoth
