/*
 * Checks four ways of getting pictures out of raw bytes: a TIM archive with an offset table, TIMs
 * laid back to back, a scan for TIMs at unknown places, and a list of tagged image blocks. The
 * archive, sequence and list readers return flat upload records or one error for the whole input,
 * while the scan passes over what it does not accept and returns whole images. The inputs come
 * from the support writers and are then cut or patched by hand. Most TIMs carry a mark in their
 * units, so the first unit of each record shows which block it came from and in which order.
 */
#include "core/formats/TimImage.h"
#include "tests/support/formats/TimWriter.h"

#include <gtest/gtest.h>

#include <numeric>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FImageListBlock;
using Support::FTimBlockSpec;

std::vector<std::uint16_t> Filled(std::size_t count, std::uint16_t value)
{
    return std::vector<std::uint16_t>(count, value);
}

// A TIM with a CLUT whose units are all `mark`, and a picture of 2 x 2 units all `mark` + 1.
FBytes MarkedTim(std::uint16_t mark, bool clut = true)
{
    // The CLUT and the picture get neighbouring values, so MarkedTim(0x10) yields 0x10 for its
    // CLUT and 0x11 for its picture. Without a CLUT only 0x11 is left. The sizes matter to tests
    // that patch bytes: 8 for the header, 12 + 32 = 44 for the CLUT block and 12 + 8 = 20 for the
    // picture block.
    const FTimBlockSpec picture{100,          0, 2, 2, Filled(4, static_cast<std::uint16_t>(mark + 1)),
                                std::nullopt, 0};
    if (!clut)
        return Support::WriteTim(0x02, std::nullopt, picture);
    return Support::WriteTim(0x08, FTimBlockSpec{0, 500, 16, 1, Filled(16, mark), std::nullopt, 0}, picture);
}

std::vector<std::uint16_t> FirstUnits(const std::vector<FVramImage>& records)
{
    std::vector<std::uint16_t> out;
    // A record without units stands as 0, since indexing an empty vector would be undefined.
    for (const FVramImage& record : records)
        out.push_back(record.Units.empty() ? 0 : record.Units[0]);
    return out;
}

// --- Archives ------------------------------------------------------------------------------------------

TEST(TimArchive, TakesTheTimsFromTheLastToTheFirst)
{
    const FBytes tims[] = {MarkedTim(0x10), MarkedTim(0x20)};
    auto records = ReadTimArchive(Support::BuildTimArchive(tims));
    ASSERT_TRUE(records) << records.ErrorText();
    // Only the order of the TIMs is reversed. Inside each one the CLUT still comes before its
    // picture.
    EXPECT_EQ(FirstUnits(*records), (std::vector<std::uint16_t>{0x20, 0x21, 0x10, 0x11}));
    // The records carry no palette view, mark no edges and keep the default tag.
    for (const FVramImage& record : *records)
    {
        EXPECT_FALSE(record.MarkEdges);
        EXPECT_EQ(record.Tag, 0);
    }

    const FBytes mixed[] = {MarkedTim(0x10, false), MarkedTim(0x20), MarkedTim(0x30, false)};
    auto mixedRecords = ReadTimArchive(Support::BuildTimArchive(mixed));
    ASSERT_TRUE(mixedRecords) << mixedRecords.ErrorText();
    EXPECT_EQ(FirstUnits(*mixedRecords), (std::vector<std::uint16_t>{0x31, 0x20, 0x21, 0x11}));

    // A count of 0 is a valid archive with no records, not an error.
    auto empty = ReadTimArchive(FBytes{0, 0, 0, 0});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(TimArchive, OffsetsLoseTheirTwoLowBits)
{
    FBytes archive;
    AppendU32Le(archive, 1);
    // 0x103 with its two low bits cleared is 0x100, where the TIM is placed below. Read as it
    // stands, the offset would miss the TIM's first three bytes.
    AppendU32Le(archive, 0x103);
    archive.resize(0x100, 0);
    const FBytes tim = MarkedTim(0x40);
    archive.insert(archive.end(), tim.begin(), tim.end());
    auto records = ReadTimArchive(archive);
    ASSERT_TRUE(records) << records.ErrorText();
    EXPECT_EQ(FirstUnits(*records), (std::vector<std::uint16_t>{0x40, 0x41}));
}

TEST(TimArchive, Faults)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        const char* Error;
    };
    auto archive = [](std::initializer_list<std::uint32_t> words, const FBytes& tail = {})
    {
        FBytes out;
        for (std::uint32_t w : words)
            AppendU32Le(out, w);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    FBytes badFirst = MarkedTim(0x10);
    // Byte 4 is the low byte of the flags word. The value 4 in its low three bits is no known
    // pixel mode, and the CLUT bit (8) is cleared with it.
    badFirst[4] = 0x04;
    const FBytes pair[] = {badFirst, MarkedTim(0x20)};
    // The errors number TIMs by their place in the table, from 0, although reading starts at the
    // last. An offset equal to the size passes the range check and then fails for want of bytes,
    // unlike 0x1000. In the last case the offset 4 points back into the table, where the word 12
    // is no TIM header. The huge count matters because 4 + 4 x 0xFFFFFFFF is 0 in 32 bits, which
    // would seem to fit.
    const FCase cases[] = {
        {"no count", FBytes{1, 0, 0}, "a TIM archive without its count"},
        {"offsets run past", archive({3, 12, 12}), "a TIM archive's offsets run past it"},
        {"huge count", archive({0xFFFFFFFF, 8}), "a TIM archive's offsets run past it"},
        {"offset past the archive", archive({1, 0x1000}), "a TIM of an archive lies past it"},
        {"offset at the end", archive({1, 8}), "TIM 0 of an archive: not a TIM image"},
        {"first TIM refused", Support::BuildTimArchive(pair),
         "TIM 0 of an archive: TIM pixel mode is not 4, 8, 16 or 24-bit"},
        {"second TIM refused", archive({2, 12, 4}, MarkedTim(0x10)), "TIM 1 of an archive: not a TIM image"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadTimArchive(c.Bytes).ErrorText(), c.Error) << c.Name;
}

TEST(TimArchive, RepeatedOffsetsCannotMultiplyTheImagesWithoutBound)
{
    // One 128 KiB picture named 300 times would hand out 38 MiB of copies.
    const FTimBlockSpec picture{0, 0, 256, 256, Filled(65536, 7), std::nullopt, 0};
    const FBytes tim = Support::WriteTim(0x02, std::nullopt, picture);
    FBytes bytes;
    AppendU32Le(bytes, 300);
    // All the offsets name the same TIM, just behind the 300-entry table. They stay right when the
    // count is lowered to 200 below, because the unused entries keep their room.
    for (int k = 0; k < 300; ++k)
        AppendU32Le(bytes, 4 + 4 * 300);
    bytes.insert(bytes.end(), tim.begin(), tim.end());
    // Each image is 256 x 256 x 2 = 131072 bytes, so the limit is reached at 256 of them. The
    // total is counted over the records handed out, not over the bytes of the file.
    EXPECT_EQ(ReadTimArchive(bytes).ErrorText(),
              "a TIM archive's images hold more than 33554432 bytes in all");

    // 200 repeats (25 MiB) are still read.
    StoreU32Le(bytes.data(), 200);
    auto records = ReadTimArchive(bytes);
    ASSERT_TRUE(records) << records.ErrorText();
    EXPECT_EQ(records->size(), 200u);
}

// --- TIMs back to back --------------------------------------------------------------------------------

TEST(TimSequence, ReadsTimsBackToBack)
{
    FBytes bytes = MarkedTim(0x10);
    const FBytes second = MarkedTim(0x20);
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Zeros are no TIM header, so they end the sequence without an error.
    bytes.insert(bytes.end(), 16, 0);
    auto records = ReadTimSequence(bytes);
    ASSERT_TRUE(records) << records.ErrorText();
    EXPECT_EQ(FirstUnits(*records), (std::vector<std::uint16_t>{0x10, 0x11, 0x20, 0x21}));

    // The reader does not search ahead: the first word is not 0x10, so the 0x10 at byte 8 is never
    // reached. A lone header word, as in the next input, also gives an empty result and no error.
    auto none = ReadTimSequence(FBytes{0x11, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto tiny = ReadTimSequence(FBytes{0x10, 0, 0, 0});
    ASSERT_TRUE(tiny);
    EXPECT_TRUE(tiny->empty());
}

TEST(TimSequence, BlocksAdvanceByTheirLengthRoundedDown)
{
    // A picture block of 2 x 1 units with two spare bytes (length 18): the next TIM starts at 8 + 16.
    FBytes bytes =
        Support::WriteTim(0x02, std::nullopt, FTimBlockSpec{0, 0, 2, 1, Filled(2, 5), std::nullopt, 2});
    // The writer's output is 8 + 18 = 26 bytes. Dropping the last two puts the second TIM at 24,
    // the place reached when the length 18 is rounded down to 16.
    bytes.resize(8 + 16);
    const FBytes second = MarkedTim(0x30, false);
    bytes.insert(bytes.end(), second.begin(), second.end());
    auto records = ReadTimSequence(bytes);
    ASSERT_TRUE(records) << records.ErrorText();
    EXPECT_EQ(FirstUnits(*records), (std::vector<std::uint16_t>{5, 0x31}));
}

TEST(TimSequence, ABadBlockFailsTheWholeRead)
{
    FBytes bytes = MarkedTim(0x10);
    // The CLUT rectangle has width 0. The sound TIM in front of it is not returned either, as the
    // result is one error.
    const FBytes bad =
        Support::WriteTim(0x08, FTimBlockSpec{0, 0, 0, 1, {}, std::nullopt, 0}, FTimBlockSpec{});
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    EXPECT_EQ(ReadTimSequence(bytes).ErrorText(), "TIM block has an empty rectangle");

    // The pixel mode is not examined, only the CLUT flag.
    const FBytes oddMode = Support::WriteTim(0x0F, FTimBlockSpec{0, 0, 2, 1, Filled(2, 3), std::nullopt, 0},
                                             FTimBlockSpec{0, 0, 2, 1, Filled(2, 4), std::nullopt, 0});
    // 0x0F has the CLUT bit set and 7 in the mode bits. Both blocks are still read, CLUT first,
    // whereas the archive reader refuses a mode it does not know.
    auto records = ReadTimSequence(oddMode);
    ASSERT_TRUE(records) << records.ErrorText();
    EXPECT_EQ(FirstUnits(*records), (std::vector<std::uint16_t>{3, 4}));

    FBytes cut = MarkedTim(0x10);
    // The picture block still states 20 bytes, but only 18 are left.
    cut.resize(cut.size() - 2);
    EXPECT_EQ(ReadTimSequence(cut).ErrorText(), "TIM block length is impossible");
}

// --- The scan -----------------------------------------------------------------------------------------

TEST(TimScan, FindsPlausibleTims)
{
    FBytes bytes(12, 0xAA);
    const FBytes first = MarkedTim(0x10); // 4-bit with CLUT
    const FBytes noClut =
        Support::WriteTim(0x00, std::nullopt, FTimBlockSpec{0, 0, 2, 2, Filled(4, 9), std::nullopt, 0});
    const FBytes direct = MarkedTim(0x20, false); // 16-bit
    FBytes tooLong = MarkedTim(0x30);             // picture length word one unit too long
    // The picture's length word lies behind the header (8) and the CLUT block (44). It now says
    // 22, while a rectangle of 2 x 2 units needs 20.
    StoreU32Le(tooLong.data() + 8 + 44, 12 + 8 + 2);
    // Two more bytes make the longer block fit in the data, so the mismatch with the rectangle is
    // the only ground for refusing it.
    tooLong.insert(tooLong.end(), {0, 0});
    const FBytes second =
        Support::WriteTim(0x09, FTimBlockSpec{0, 480, 256, 1, Filled(256, 0x40), std::nullopt, 0},
                          FTimBlockSpec{320, 0, 4, 2, Filled(8, 0x41), std::nullopt, 0});
    for (const FBytes* part :
         std::initializer_list<const FBytes*>{&first, &noClut, &direct, &tooLong, &second})
    {
        bytes.insert(bytes.end(), part->begin(), part->end());
        // The scan looks only at multiples of four, so each part is padded to the next one; the 74
        // bytes of `tooLong` become 76.
        bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
    }
    bytes.insert(bytes.end(), 5, 0);

    const auto found = FindTimImages(bytes);
    // The 4-bit TIM without a CLUT and the one with the wrong length are passed over, and the scan
    // goes on to find those behind them. The results stand in file order.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Picture.Units[0], 0x11);
    EXPECT_EQ(found[1].PixelMode, 16);
    EXPECT_EQ(found[1].Picture.Units[0], 0x21);
    EXPECT_EQ(found[2].PixelMode, 8);
    EXPECT_EQ(found[2].Picture.Units[0], 0x41);
    EXPECT_EQ(found[2].Picture.PaletteView->Palette->size(), 256u);
}

TEST(TimScan, RefusesImplausibleHeaders)
{
    struct FCase
    {
        const char* Name;
        FTimBlockSpec Picture;
    };
    // Each case breaks one limit by the smallest step, apart from the spare bytes. Those make the
    // length 18 where the rectangle needs 14; the sequence reader allows such spare bytes, the
    // scan does not.
    const FCase cases[] = {
        {"x at 1024", {1024, 0, 1, 1, Filled(1, 1), std::nullopt, 0}},
        {"y at 512", {0, 512, 1, 1, Filled(1, 1), std::nullopt, 0}},
        {"width 1025", {0, 0, 1025, 1, Filled(1025, 1), std::nullopt, 0}},
        {"height 513", {0, 0, 1, 513, Filled(513, 1), std::nullopt, 0}},
        {"spare bytes", {0, 0, 1, 1, Filled(1, 1), std::nullopt, 4}},
    };
    for (const FCase& c : cases)
        EXPECT_TRUE(FindTimImages(Support::WriteTim(0x02, std::nullopt, c.Picture)).empty()) << c.Name;

    // The largest plausible rectangle is found, at the video memory's last column and row.
    const FBytes widest =
        Support::WriteTim(0x02, std::nullopt, {1023, 511, 1024, 1, Filled(1024, 1), std::nullopt, 0});
    // Position and size are checked apart: 1023 + 1024 runs past column 1024, and the TIM is still
    // found.
    EXPECT_EQ(FindTimImages(widest).size(), 1u);
    // A flags word of 16 or more, and one TIM cut short, are not taken.
    FBytes flags16 = MarkedTim(0x20, false);
    // Byte 5 is the second byte of the little-endian flags word, which becomes 0x0102. The low
    // byte still looks like a good 16-bit TIM, so the whole word has to be examined.
    flags16[5] = 1;
    EXPECT_TRUE(FindTimImages(flags16).empty());
    FBytes cut = MarkedTim(0x20, false);
    cut.pop_back();
    EXPECT_TRUE(FindTimImages(cut).empty());
    EXPECT_TRUE(FindTimImages(FBytes{}).empty());
    // Seven bytes are one short of a TIM header; a bound reckoned as the size minus 8 in unsigned
    // numbers would wrap here.
    EXPECT_TRUE(FindTimImages(FBytes(7, 0x10)).empty());
}

TEST(TimScan, OnlyMultiplesOfFourAreTried)
{
    FBytes bytes(2, 0);
    const FBytes tim = MarkedTim(0x20, false);
    bytes.insert(bytes.end(), tim.begin(), tim.end());
    EXPECT_TRUE(FindTimImages(bytes).empty());
    // Two more bytes in front move the same TIM from offset 2 to offset 4, and it is found.
    bytes.insert(bytes.begin(), 2, 0);
    EXPECT_EQ(FindTimImages(bytes).size(), 1u);
}

// --- Image lists -------------------------------------------------------------------------------------

TEST(ImageList, ReadsBlocksUntilAnotherTag)
{
    // A block holds a tag, a base position, an offset added to it, a signed size and the units.
    // Tags 0x1100 and 0x1101 are read. 0x1102 ends the list, so the sixth block is left out
    // although its tag is a good one and the count includes it.
    const FImageListBlock blocks[] = {
        {0x1100, 640, 256, 16, 8, 2, 2, Filled(4, 1)},
        {0x1101, 0xFFF0, 0xFFFF, 0x20, 0x02, 1, 3, Filled(3, 2)},
        {0x1100, 0, 0, 0, 0, -2, -3, Filled(6, 3)},
        {0x1100, 0, 0, 0, 0, 0, 5, {}},
        {0x1102, 0, 0, 0, 0, 1, 1, Filled(1, 9)},
        {0x1100, 0, 0, 0, 0, 1, 1, Filled(1, 9)},
    };
    auto records = ReadImageList(Support::BuildImageList(blocks));
    ASSERT_TRUE(records) << records.ErrorText();
    ASSERT_EQ(records->size(), 4u);
    // The position is the sum of base and offset: 640 + 16 = 656 and 256 + 8 = 264. In the second
    // block 0xFFF0 + 0x20 = 0x10010 keeps only its low 16 bits.
    EXPECT_EQ((*records)[0].X, 656);
    EXPECT_EQ((*records)[0].Y, 264);
    EXPECT_EQ((*records)[0].Units, Filled(4, 1));
    EXPECT_EQ((*records)[1].X, 0x0010); // 16-bit wrap
    EXPECT_EQ((*records)[1].Y, 0x0001);
    // Negative sizes are kept as they are, and their product, -2 x -3 = 6, gives the number of
    // units to read.
    EXPECT_EQ((*records)[2].Width, -2);
    EXPECT_EQ((*records)[2].Height, -3);
    EXPECT_EQ((*records)[2].Units, Filled(6, 3));
    EXPECT_TRUE((*records)[3].Units.empty());
    for (const FVramImage& record : *records)
    {
        EXPECT_FALSE(record.PaletteView);
        EXPECT_FALSE(record.MarkEdges);
    }

    auto none = ReadImageList(FBytes{0, 0, 0, 0});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(ImageList, Faults)
{
    const FImageListBlock one[] = {{0x1100, 0, 0, 0, 0, 2, 2, Filled(4, 1)}};
    FBytes unitsCut = Support::BuildImageList(one);
    unitsCut.pop_back();
    FBytes headerCut = Support::BuildImageList(one);
    // The count and one table word take 8 bytes, so the first block starts there and is left with
    // 15 bytes, one too few for its header.
    headerCut.resize(8 + 15);
    const FImageListBlock two[] = {{0x1100, 0, 0, 0, 0, 2, 2, Filled(4, 1)}};
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        const char* Error;
    };
    // The fourth case writes a single block under a count of 2, so the reader runs out of bytes at
    // the second. In the last case -32768 x -32768 is 2^30 units, or 2^31 bytes, one more than a
    // signed 32-bit number can hold.
    const FCase cases[] = {
        {"no count", FBytes{1, 0, 0}, "an image list is cut short"},
        {"block header cut", headerCut, "an image list's block is cut short"},
        {"units cut", unitsCut, "an image list's units are cut short"},
        {"fewer blocks than counted", Support::BuildImageList(two, 2), "an image list's block is cut short"},
        {"huge rectangle",
         Support::BuildImageList(std::vector<FImageListBlock>{{0x1100, 0, 0, 0, 0, -32768, -32768, {}}}),
         "an image list's units are cut short"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadImageList(c.Bytes).ErrorText(), c.Error) << c.Name;

    // A count of 2^32 - 1 puts the first block 16 GiB in (reckoned in 64 bits), not at 0 after a wrap.
    FBytes hugeCount;
    AppendU32Le(hugeCount, 0xFFFFFFFF);
    hugeCount.insert(hugeCount.end(), 64, 0);
    // A good tag near the front, with zeros behind it, would let a reader that starts there
    // succeed. The error therefore shows that the far position was used.
    StoreU32Le(hugeCount.data() + 4, 0x1100);
    EXPECT_EQ(ReadImageList(hugeCount).ErrorText(), "an image list's block is cut short");
}

} // namespace
} // namespace Varnoth
