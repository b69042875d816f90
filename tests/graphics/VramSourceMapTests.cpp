// The source map: which tracked upload's data lies where after overlapping uploads, copies, untracked
// writes and reads written back; the CRCs and statistics of uploads against zlib over bytes assembled
// here; and the sources a texture region finds, also across the 1,024-unit wrap.

#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"
#include "tests/graphics/VramTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace Varnoth
{
namespace
{

using namespace VramTest;

// SourceX and SourceY are the place inside the upload where the top-left texel of Rect came from,
// in units.
struct FExpectedPiece
{
    FVramRect Rect;
    std::int16_t SourceX, SourceY;
    const FVramSourceInfo* Source;
};

// Pieces are compared by index, so the order of the list is part of what the tests pin down. A
// failed size assertion leaves this helper only, and the calling test goes on.
void ExpectPieces(const FVram& vram, const std::vector<FExpectedPiece>& expected, const char* what)
{
    ASSERT_EQ(vram.SourceMap.Pieces.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const FVramSourcePiece& piece = vram.SourceMap.Pieces[i];
        const FVramRect& r = piece.Rect;
        EXPECT_EQ(r, expected[i].Rect)
            << what << " piece " << i << ": " << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
        EXPECT_EQ(piece.SourceX, expected[i].SourceX) << what << " piece " << i;
        EXPECT_EQ(piece.SourceY, expected[i].SourceY) << what << " piece " << i;
        // Compares the pointer and not the contents: two uploads of equal data are still different
        // sources.
        EXPECT_EQ(piece.Source.get(), expected[i].Source) << what << " piece " << i;
    }
}

// The newest upload's piece stands at the back. The list must not be empty, which rules out a call
// right after an upload of the whole console area. The pointer owns nothing and is good only while
// some piece or noted read still holds the source.
const FVramSourceInfo* LastSource(const FVram& vram)
{
    return vram.SourceMap.Pieces.back().Source.get();
}

// The texels a read of the rectangle hands out, row by row, wrapping as the console's memory does.
std::vector<std::uint16_t> ReadBack(const FVram& vram, const FVramRect& rect)
{
    // TexelAt takes the row before the column. Mod brings negative places into range, so column -3
    // is read as 1021.
    std::vector<std::uint16_t> texels;
    for (std::int32_t i = 0; i < rect.Height; ++i)
        for (std::int32_t j = 0; j < rect.Width; ++j)
            texels.push_back(TexelAt(vram, Mod(rect.Y + i, 512), Mod(rect.X + j, 1024)));
    return texels;
}

// A negative position is stored as its 16-bit pattern, -24 as 65512, while the sizes stay signed.
// The texels must be row by row and Width * Height in number.
FVramImage ImageOf(const FVramRect& rect, std::vector<std::uint16_t> texels)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(rect.X);
    image.Y = static_cast<std::uint16_t>(rect.Y);
    image.Width = rect.Width;
    image.Height = rect.Height;
    image.Units = std::move(texels);
    return image;
}

// ---- Pieces after overlapping uploads ----

TEST(VramSourceMap, OverlappingUploadsCarveTheOlderPieces)
{
    FVram vram;
    vram.Upload(MakePatternImage(0, 0, 64, 64, 1));
    const FVramSourceInfo* a = LastSource(vram);
    // The new upload takes columns 32 to 95 and rows 16 to 31. What is left of the older piece is
    // listed as top, bottom, left and right strip; here there is no right strip, as the new data
    // reaches past column 63. The top and bottom strips keep the full width.
    vram.Upload(MakePatternImage(32, 16, 64, 16, 2));
    const FVramSourceInfo* b = LastSource(vram);
    ExpectPieces(vram,
                 {{{0, 0, 64, 16}, 0, 0, a},
                  {{0, 32, 64, 32}, 0, 32, a},
                  {{0, 16, 32, 16}, 0, 16, a},
                  {{32, 16, 64, 16}, 0, 0, b}},
                 "after b");

    // Columns 16 to 23 miss b, so b keeps its piece and moves to the front, while each of the
    // three pieces of a is cut in turn. The piece at rows 0 to 15 leaves no bottom strip, because
    // the new data runs on to row 47.
    vram.Upload(MakePatternImage(16, 8, 8, 40, 3));
    const FVramSourceInfo* c = LastSource(vram);
    ExpectPieces(vram,
                 {{{32, 16, 64, 16}, 0, 0, b},
                  {{0, 0, 64, 8}, 0, 0, a},
                  {{0, 8, 16, 8}, 0, 8, a},
                  {{24, 8, 40, 8}, 24, 8, a},
                  {{0, 48, 64, 16}, 0, 48, a},
                  {{0, 32, 16, 16}, 0, 32, a},
                  {{24, 32, 40, 16}, 24, 32, a},
                  {{0, 16, 16, 16}, 0, 16, a},
                  {{24, 16, 8, 16}, 24, 16, a},
                  {{16, 8, 8, 40}, 0, 0, c}},
                 "after c");
    // Carving changes the pieces only; the source still describes the whole upload.
    EXPECT_EQ(a->Width, 64);
    EXPECT_EQ(b->Height, 16);
}

TEST(VramSourceMap, UploadsAcrossTheWrapAreCarvedOnBothSides)
{
    FVram vram;
    vram.Upload(MakePatternImage(-24, 510, 80, 4, 1)); // columns 1000-1023 and 0-55, rows 510, 511, 0, 1
    const FVramSourceInfo* a = LastSource(vram);
    ExpectPieces(vram, {{{1000, 510, 80, 4}, 0, 0, a}}, "one piece, not wrapped");

    // Columns 8 to 15 and row 0 are columns 1032 to 1039 and row 512 in the unwrapped coordinates
    // of a. That is why the left strip is 32 wide and the right one starts at 1040 with SourceX
    // 40, while b itself is recorded at 8, 0.
    vram.Upload(MakePatternImage(8, 0, 8, 1, 2)); // inside a, across both wraps from its corner
    const FVramSourceInfo* b = LastSource(vram);
    ExpectPieces(vram,
                 {{{1000, 510, 80, 2}, 0, 0, a},
                  {{1000, 513, 80, 1}, 0, 3, a},
                  {{1000, 512, 32, 1}, 0, 2, a},
                  {{1040, 512, 40, 1}, 40, 2, a},
                  {{8, 0, 8, 1}, 0, 0, b}},
                 "b carves a where a stands for columns 0-55 and rows 0-1");

    vram.UploadUntracked(MakeFilledImage(1010, 511, 30, 2, 7)); // rows 511 and 0, columns 1010-1039
    // Checks texel by texel and not against a list of pieces, so it holds however the rest is cut
    // up. All of b lies in the overwritten area and must be gone too.
    for (const FVramSourcePiece& piece : vram.SourceMap.Pieces)
        for (std::int32_t r = 0; r < piece.Rect.Height; ++r)
            for (std::int32_t c = 0; c < piece.Rect.Width; ++c)
            {
                const std::int32_t row = Mod(piece.Rect.Y + r, 512), column = Mod(piece.Rect.X + c, 1024);
                const bool forgotten = (row == 511 || row == 0) && (column >= 1010 || column < 16);
                EXPECT_FALSE(forgotten) << "a piece still claims " << column << "," << row;
            }
}

TEST(VramSourceMap, ImagesLargerThanTheMemoryAreTrackedByWhatStays)
{
    FVram vram;
    // The image is 6 columns and 8 rows larger than the memory, and the later texels overwrite the
    // first ones as they wrap. What stays starts 6 columns and 8 rows into the image, at 1006,
    // 508.
    vram.Upload(MakePatternImage(1000, 500, 1030, 520, 4));
    ExpectPieces(vram, {{{1006, 508, 1024, 512}, 6, 8, LastSource(vram)}},
                 "the last 1,024 columns and 512 rows");
    // The source keeps the full size of the upload, although the piece is clipped.
    EXPECT_EQ(LastSource(vram)->Width, 1030);
    EXPECT_EQ(LastSource(vram)->Height, 520);
}

TEST(VramSourceMap, AWholeConsoleAreaUploadClearsThePieces)
{
    FVram vram;
    vram.Upload(MakePatternImage(0, 0, 16, 16, 1));
    vram.NoteRead({0, 0, 4, 4});
    // An upload of exactly the console area at 0, 0 drops the older pieces and adds none for
    // itself, unlike the larger image in the test above.
    vram.Upload(MakePatternImage(0, 0, 1024, 512, 2));
    EXPECT_TRUE(vram.SourceMap.Pieces.empty());
    EXPECT_EQ(vram.SourceMap.Reads.size(), 1u) << "reads stay";
    // This read lies in data with no piece, so it is remembered with an empty list.
    vram.NoteRead({100, 100, 8, 8});
    ASSERT_EQ(vram.SourceMap.Reads.size(), 2u);
    EXPECT_TRUE(vram.SourceMap.Reads.back().Pieces.empty());
}

TEST(VramSourceMap, TagsComeFromTheImageOrTheDefault)
{
    FVram vram;
    // Applies to images that bring no tag of their own; the second upload below shows that the
    // image's tag wins over it.
    vram.DefaultTag = 5;
    vram.Upload(MakePatternImage(0, 0, 4, 4));
    EXPECT_EQ(LastSource(vram)->Tag, 5);
    FVramImage tagged = MakePatternImage(8, 0, 4, 4);
    tagged.Tag = 2;
    vram.Upload(tagged);
    EXPECT_EQ(LastSource(vram)->Tag, 2);
}

TEST(VramSourceMap, CopiesMoveTheirPiecesAndUntrackedWritesForgetThem)
{
    FVram vram;
    vram.Upload(MakePatternImage(0, 0, 32, 32, 1));
    const FVramSourceInfo* a = LastSource(vram);
    const FVramRect from{8, 8, 16, 16};
    // The image carries the target position and the texels, the rectangle says where they came
    // from. The copy makes no new source: its piece names a again, with the offset 8, 8.
    vram.CopyRect(ImageOf({200, 100, 16, 16}, ReadBack(vram, from)), from);
    ExpectPieces(vram, {{{0, 0, 32, 32}, 0, 0, a}, {{200, 100, 16, 16}, 8, 8, a}}, "copied");

    // A copy over its own source's pieces, from a rectangle only half covered.
    const FVramRect half{16, 0, 32, 8};
    // The source rectangle covers columns 16 to 47, but a ends at 31. Only the left 16 columns of
    // the copy get a piece, and the rest stays without a source.
    vram.CopyRect(ImageOf({0, 40, 32, 8}, ReadBack(vram, half)), half);
    ExpectPieces(vram, {{{0, 0, 32, 32}, 0, 0, a}, {{200, 100, 16, 16}, 8, 8, a}, {{0, 40, 16, 8}, 16, 0, a}},
                 "half");

    // Columns 4 to 11 and rows 4 to 27 are cut out of the first piece, leaving all four strips.
    // The pieces it does not meet come first in the list, and the write adds no piece of its own.
    vram.UploadUntracked(MakeFilledImage(4, 4, 8, 24, 1));
    ExpectPieces(vram,
                 {{{200, 100, 16, 16}, 8, 8, a},
                  {{0, 40, 16, 8}, 16, 0, a},
                  {{0, 0, 32, 4}, 0, 0, a},
                  {{0, 28, 32, 4}, 0, 28, a},
                  {{0, 4, 4, 24}, 0, 4, a},
                  {{12, 4, 20, 24}, 12, 4, a}},
                 "forgotten");
    // An empty copy leaves the list as it was.
    vram.CopyRect(MakeFilledImage(600, 0, 0, 0, 0), {0, 0, 0, 4});
    EXPECT_EQ(vram.SourceMap.Pieces.size(), 6u);
}

TEST(VramSourceMap, PiecesChangedFromOutsideAreTakenAsTheyAre)
{
    FVram vram;
    vram.Upload(MakePatternImage(0, 0, 16, 16, 1));
    vram.Upload(MakePatternImage(32, 0, 16, 16, 2));
    // Removes a piece behind the map's back. The next upload must work from the list as it now is;
    // anything remembered about positions in it would point at the wrong piece.
    vram.SourceMap.Pieces.pop_front();
    vram.Upload(MakePatternImage(40, 8, 16, 16, 3));
    ASSERT_EQ(vram.SourceMap.Pieces.size(), 3u);
    EXPECT_EQ(vram.SourceMap.Pieces[0].Rect, (FVramRect{32, 0, 16, 8}));
    EXPECT_EQ(vram.SourceMap.Pieces[1].Rect, (FVramRect{32, 8, 8, 8}));
    EXPECT_EQ(vram.SourceMap.Pieces[2].Rect, (FVramRect{40, 8, 16, 16}));
}

// ---- Reads written back ----

TEST(VramSourceMap, DataReadOutAndWrittenBackGetsItsSourcesBack)
{
    FVram vram;
    vram.Upload(MakePatternImage(100, 100, 16, 8, 1));
    const FVramSourceInfo* a = LastSource(vram);
    const FVramRect rect{100, 100, 16, 8};
    const std::vector<std::uint16_t> read = ReadBack(vram, rect);
    // Has to come before the next upload, because the read records the sources that lie there at
    // this moment. Once the other data covers a completely, the noted read is what still knows it.
    vram.NoteRead(rect);
    vram.Upload(MakePatternImage(96, 96, 32, 16, 2)); // other data over it
    const FVramSourceInfo* other = LastSource(vram);

    // Both outcomes are tried on copies of the same state. The copies share their sources with the
    // first memory, so the pointers a and other can still be compared.
    FVram sameSpot = vram;
    sameSpot.Upload(ImageOf(rect, read));
    ExpectPieces(sameSpot,
                 {{{96, 96, 32, 4}, 0, 0, other},
                  {{96, 108, 32, 4}, 0, 12, other},
                  {{96, 100, 4, 8}, 0, 4, other},
                  {{116, 100, 12, 8}, 20, 4, other},
                  {{100, 100, 16, 8}, 0, 0, a}},
                 "restored");

    FVram moved = vram;
    // The same texels at a different place are not taken for the read data. They get a new source,
    // whose CRC equals the old one because it covers the texels and not the position.
    moved.Upload(ImageOf({101, 100, 16, 8}, read));
    EXPECT_NE(LastSource(moved), a) << "one unit to the right makes a new piece";
    EXPECT_EQ(LastSource(moved)->Crc, a->Crc);
}

TEST(VramSourceMap, ARestoreForgetsWhatWasWrittenWhereTheReadFoundNoSource)
{
    FVram vram;
    vram.Upload(MakePatternImage(0, 0, 8, 8, 1)); // covers the left half of the read only
    const FVramSourceInfo* a = LastSource(vram);
    const FVramRect rect{0, 0, 16, 8};
    const std::vector<std::uint16_t> read = ReadBack(vram, rect);
    vram.NoteRead(rect);
    // Covers both halves, so the restore has to take this source away on the right as well, where
    // the read has nothing to put in its place.
    vram.Upload(MakePatternImage(0, 0, 16, 8, 2));
    vram.Upload(ImageOf(rect, read));
    ExpectPieces(vram, {{{0, 0, 8, 8}, 0, 0, a}},
                 "the right half holds the read data, which came from nowhere known");
}

TEST(VramSourceMap, KeepsTheLast32ReadsAndReplacesOverlappedOnes)
{
    FVram vram;
    vram.Upload(MakePatternImage(0, 0, 1024, 4, 1));
    // 33 reads, one more than are kept. They are 10 wide and 20 apart, so none meets another, and
    // the first one, at column 0, drops out.
    for (std::int16_t i = 0; i < 33; ++i)
        vram.NoteRead({static_cast<std::int16_t>(i * 20), 0, 10, 2});
    ASSERT_EQ(vram.SourceMap.Reads.size(), 32u);
    EXPECT_EQ(vram.SourceMap.Reads.front().Rect, (FVramRect{20, 0, 10, 2}));
    EXPECT_EQ(vram.SourceMap.Reads.back().Rect, (FVramRect{640, 0, 10, 2}));
    ASSERT_EQ(vram.SourceMap.Reads.back().Pieces.size(), 1u);
    EXPECT_EQ(vram.SourceMap.Reads.back().Pieces[0].Rect, (FVramRect{640, 0, 10, 2}));
    EXPECT_EQ(vram.SourceMap.Reads.back().Pieces[0].SourceX, 640);

    // Columns 25 to 44 and row 1 touch the reads at 20 to 29 and 40 to 49. Both go and one comes,
    // 32 - 2 + 1 = 31. Its piece is 3 rows high and not 4, as the upload ends at row 3.
    vram.NoteRead({25, 1, 20, 4}); // meets the reads at 20 and 40
    ASSERT_EQ(vram.SourceMap.Reads.size(), 31u);
    EXPECT_EQ(vram.SourceMap.Reads.front().Rect, (FVramRect{60, 0, 10, 2}));
    EXPECT_EQ(vram.SourceMap.Reads.back().Rect, (FVramRect{25, 1, 20, 4}));
    ASSERT_EQ(vram.SourceMap.Reads.back().Pieces.size(), 1u);
    EXPECT_EQ(vram.SourceMap.Reads.back().Pieces[0].Rect, (FVramRect{25, 1, 20, 3}));

    vram.NoteRead({1030, 515, 4, 4}); // reduced to (6, 3): meets (0..20) no, (25, 1, 20, 4) no
    EXPECT_EQ(vram.SourceMap.Reads.back().Rect, (FVramRect{6, 3, 4, 4}));
    EXPECT_EQ(vram.SourceMap.Reads.size(), 32u);
    // Its place would meet other reads if it had a width, so the unchanged count also shows that
    // it removes none.
    vram.NoteRead({0, 0, 0, 5});
    EXPECT_EQ(vram.SourceMap.Reads.size(), 32u) << "an empty read is not remembered";
}

// ---- CRCs and statistics ----

TEST(VramSourceInfo, CrcAndStatisticsMatchIndependentlyAssembledBytes)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint16_t> Texels;
        std::uint8_t LowNibble, HighNibble, LowByte, HighByte;
    };
    // The byte range cannot be worked out from the digit range: 0x0180 and 0x7F02 hold the bytes
    // 0x01, 0x80, 0x7F and 0x02, so bytes run from 0x01 to 0x80 while the digits run from 0 to 15.
    // With no texels all four values are 0.
    const FCase cases[] = {
        {"no texels", {}, 0, 0, 0, 0},
        {"one texel", {0x1234}, 1, 4, 0x12, 0x34},
        {"zeros", {0, 0, 0}, 0, 0, 0, 0},
        {"all ones", {0xFFFF, 0xFFFF}, 15, 15, 0xFF, 0xFF},
        {"digits 2 to 5", {0x5432, 0x2345, 0x3333}, 2, 5, 0x23, 0x54},
        {"bytes apart", {0x0180, 0x7F02}, 0, 15, 0x01, 0x80},
        {"high byte alone", {0xA0A0}, 0, 10, 0xA0, 0xA0},
    };
    for (const FCase& c : cases)
    {
        // The rectangle is 3 x 1 whatever the number of texels. The sizes come from the rectangle,
        // the CRC and the ranges from the texels alone.
        const FVramSourceInfo info = MakeVramSourceInfo({0, 0, 3, 1}, c.Texels);
        EXPECT_EQ(info.Crc, ZlibCrcOfUnits(c.Texels)) << c.Name;
        EXPECT_EQ(info.LowNibble, c.LowNibble) << c.Name;
        EXPECT_EQ(info.HighNibble, c.HighNibble) << c.Name;
        EXPECT_EQ(info.LowByte, c.LowByte) << c.Name;
        EXPECT_EQ(info.HighByte, c.HighByte) << c.Name;
        EXPECT_EQ(info.Width, 3);
    }

    std::mt19937 random(11);
    // 4097 is 17 * 241, the size of the upload below, whose rows run past 511 and wrap. The CRC
    // must follow the order of the image and not that of the memory.
    std::vector<std::uint16_t> texels(4097);
    for (std::uint16_t& texel : texels)
        texel = static_cast<std::uint16_t>(random());
    FVram vram;
    vram.Upload(ImageOf({-30, 500, 17, 241}, texels));
    EXPECT_EQ(LastSource(vram)->Crc, ZlibCrcOfUnits(texels));
}

TEST(VramSourceInfo, ReadCrcsFollowTheWrapRowByRow)
{
    FVram vram;
    std::mt19937 random(3);
    // Random texels make a wrong order of rows or columns change the CRC, which a plain fill would
    // hide.
    vram.UploadUntracked(MakeImage(
        0, 0, 1024, 512, [&](std::int32_t, std::int32_t) { return static_cast<std::uint16_t>(random()); }));
    // The last rectangle is wider than the memory, so its first 76 columns count a second time at
    // the end of each row.
    const FVramRect rects[] = {{1020, 509, 9, 5}, {-3, -2, 5, 4}, {0, 0, 1, 1}, {500, 200, 1100, 2}};
    for (const FVramRect& rect : rects)
    {
        vram.NoteRead(rect);
        EXPECT_EQ(vram.SourceMap.Reads.back().Crc, ZlibCrcOfUnits(ReadBack(vram, rect)))
            << rect.X << "," << rect.Y;
    }
}

// ---- Sources of texture regions ----

class VramRegionSources : public testing::Test
{
  protected:
    static constexpr std::int32_t ClutRow = 480;
    FVram Vram;
    std::vector<std::uint16_t> Palette;
    std::vector<std::uint16_t> Texels;

    void SetUp() override
    {
        // All 256 colours differ, so a CRC over the wrong part of the palette does not match by
        // chance of equal entries.
        for (std::int32_t i = 0; i < 256; ++i)
            Palette.push_back(static_cast<std::uint16_t>(0x0100 + i * 3));
        // Untracked, so the palette leaves no piece and the upload below is the only source the
        // tests can find.
        Vram.UploadUntracked(ImageOf({0, ClutRow, 256, 1}, Palette));
        // Every digit 2 to 5, every byte 0x32 to 0x54.
        Texels.assign(80 * 4, 0x5432);
        // This unit brings in the bytes 0x23 and 0x45. It lowers the smallest byte to 0x23 and
        // leaves the digits at 2 to 5, so the 4-bit and the 8-bit case expect different parts of
        // the palette.
        Texels[7] = 0x2345;
        // The 80 columns split at the wrap: units 0 to 23 lie in columns 1000 to 1023, units 24 to
        // 79 in columns 0 to 55.
        FVramImage image = ImageOf({-24, 10, 80, 4}, Texels);
        image.Tag = 6;
        Vram.Upload(image);
    }

    // The page position is in memory units, and each key uses the palette at column 0 of ClutRow.
    TextureKey Key(std::int32_t pageX, std::uint8_t depth, std::int32_t pageY = 0) const
    {
        return EncodeTextureKey({pageX, pageY, depth, 0}, {0, ClutRow});
    }

    // The range must lie inside the 256 colours. With (2, 4) it covers entries 2 to 5, the ones
    // the 4-bit texels use.
    std::uint32_t PaletteCrc(std::size_t first, std::size_t count) const
    {
        return ZlibCrcOfUnits(std::span<const std::uint16_t>(Palette).subspan(first, count));
    }
};

TEST_F(VramRegionSources, FindUploadsFromBothSidesOfTheWrap)
{
    struct FCase
    {
        const char* Name;
        FTextureRegion Region;
        FRegionSource Expected;
    };
    const std::uint32_t crc = ZlibCrcOfUnits(Texels);
    // 160 pixels are 40 units, so the wide box starts at column 1000, where the upload does, and
    // its 320 pixels are all 80 units. It starts at row 5, which puts the upload's row 10 at
    // region row 5.
    FTextureRegion wide = FTextureRegion::WholePage(Key(960, ColourDepthIndex4));
    wide.WideX = 160;
    wide.WideY = 5;
    wide.WideWidth = 320;
    wide.WideHeight = 10;
    // The upload's size stays in units, 80 x 4, but the places and sizes after it are in pixels of
    // the page's depth. Page 0 starts at unit 24, which is pixel 96 at 4 bits, 48 at 8 bits and 24
    // in direct colour. Region places count from the box's corner: the box at 10, 11 finds its
    // source at 96 + 10 = 106, row 1, and region 0, 0.
    const FCase cases[] = {
        {"4-bit page at 0 sees the part across the wrap",
         FTextureRegion::WholePage(Key(0, ColourDepthIndex4)),
         {crc, PaletteCrc(0, 16), PaletteCrc(2, 4), 80, 4, 96, 0, 0, 10, 224, 4, 6}},
        {"4-bit page at 960 sees the part before the wrap",
         FTextureRegion::WholePage(Key(960, ColourDepthIndex4)),
         {crc, PaletteCrc(0, 16), PaletteCrc(2, 4), 80, 4, 0, 0, 160, 10, 96, 4, 6}},
        {"a box inside the page",
         FTextureRegion(Key(0, ColourDepthIndex4), 10, 11, 19, 12),
         {crc, PaletteCrc(0, 16), PaletteCrc(2, 4), 80, 4, 106, 1, 0, 0, 10, 2, 6}},
        {"the wide form reaches past the page",
         wide,
         {crc, PaletteCrc(0, 16), PaletteCrc(2, 4), 80, 4, 0, 0, 0, 5, 320, 4, 6}},
        {"8-bit pages use the byte range",
         FTextureRegion::WholePage(Key(0, ColourDepthIndex8)),
         {crc, PaletteCrc(0, 256), PaletteCrc(0x23, 0x54 - 0x23 + 1), 80, 4, 48, 0, 0, 10, 112, 4, 6}},
        {"direct pages have no palette",
         FTextureRegion::WholePage(Key(0, ColourDepthDirect)),
         {crc, 0, 0, 80, 4, 24, 0, 0, 10, 56, 4, 6}},
    };
    for (const FCase& c : cases)
    {
        const std::vector<FRegionSource> found = Vram.FindRegionSources(c.Region);
        ASSERT_EQ(found.size(), 1u) << c.Name;
        const FRegionSource& s = found[0];
        EXPECT_EQ(s, c.Expected) << c.Name << ": sourceX " << s.SourceX << " sourceY " << s.SourceY
                                 << " region " << s.RegionX << "," << s.RegionY << " size " << s.Width << "x"
                                 << s.Height;
    }
}

TEST_F(VramRegionSources, FindNothingInThePortsRowsOrWithoutPieces)
{
    // Wrapped at 512, this page would be the one at row 0, which does find the upload. Rows from
    // 512 on must not be treated that way here.
    EXPECT_TRUE(Vram.FindRegionSources(FTextureRegion::WholePage(Key(0, ColourDepthIndex4, 512))).empty());
    // Columns 128 to 191 lie beside the upload, and the next box starts at row 20, below its last
    // row 13.
    EXPECT_TRUE(Vram.FindRegionSources(FTextureRegion::WholePage(Key(128, ColourDepthIndex4))).empty());
    EXPECT_TRUE(Vram.FindRegionSources(FTextureRegion(Key(0, ColourDepthIndex4), 0, 20, 255, 255)).empty());
    FVram empty;
    EXPECT_TRUE(empty.FindRegionSources(FTextureRegion::WholePage(Key(0, ColourDepthIndex4))).empty());
}

TEST_F(VramRegionSources, FollowDataThatWasCopiedElsewhere)
{
    const FVramRect from{0, 10, 32, 4};
    // Columns 0 to 31 are units 24 to 55 of the upload. The copy lands at row 300, which is row 44
    // of the page at 256, and its 32 units are 128 pixels wide.
    Vram.CopyRect(ImageOf({512, 300, 32, 4}, ReadBack(Vram, from)), from);
    const std::vector<FRegionSource> found =
        Vram.FindRegionSources(FTextureRegion::WholePage(Key(512, ColourDepthIndex4, 256)));
    ASSERT_EQ(found.size(), 1u);
    // The CRC is that of the whole upload, although only a part of it was copied.
    EXPECT_EQ(found[0].SourceCrc, ZlibCrcOfUnits(Texels));
    EXPECT_EQ(found[0].SourceX, 96) << "column 0 was unit 24 of the upload";
    EXPECT_EQ(found[0].RegionX, 0);
    EXPECT_EQ(found[0].RegionY, 44);
    EXPECT_EQ(found[0].Width, 128);
}

// ---- Every piece tells the truth, whatever the order of writes ----

using FUploads =
    std::map<const FVramSourceInfo*, std::pair<std::shared_ptr<const FVramSourceInfo>, FVramImage>>;

// The first piece that overlaps another or names data other than what lies beneath it; empty when none.
std::string CheckPieces(const FVram& vram, const FUploads& uploads)
{
    // One counter for each texel of the console area, so that two pieces that reach the same texel
    // through different wrapped coordinates are still noticed.
    std::vector<std::uint8_t> claimed(512 * 1024);
    for (const FVramSourcePiece& piece : vram.SourceMap.Pieces)
    {
        const std::string where = std::to_string(piece.Rect.X) + "," + std::to_string(piece.Rect.Y) + " " +
                                  std::to_string(piece.Rect.Width) + "x" + std::to_string(piece.Rect.Height);
        const auto found = uploads.find(piece.Source.get());
        if (found == uploads.end())
            return "the piece at " + where + " names an unknown upload";
        const FVramImage& image = found->second.second;
        // A larger piece would wrap onto itself; this gives a clearer message than the double
        // claim it would cause.
        if (piece.Rect.Width > 1024 || piece.Rect.Height > 512)
            return "the piece at " + where + " is larger than the memory";
        for (std::int32_t r = 0; r < piece.Rect.Height; ++r)
            for (std::int32_t c = 0; c < piece.Rect.Width; ++c)
            {
                const std::int32_t row = Mod(piece.Rect.Y + r, 512), column = Mod(piece.Rect.X + c, 1024);
                const std::string cell = std::to_string(column) + "," + std::to_string(row);
                // The count is raised after the comparison, so the first claim sees 0 and passes.
                if (claimed[static_cast<std::size_t>(row) * 1024 + static_cast<std::size_t>(column)]++ != 0)
                    return "the piece at " + where + " claims " + cell + " a second time";
                // The stride is the width of the upload and not that of the memory, since the
                // offset points into the image as it was uploaded.
                const std::size_t at =
                    static_cast<std::size_t>(piece.SourceY + r) * static_cast<std::size_t>(image.Width) +
                    static_cast<std::size_t>(piece.SourceX + c);
                // The range is tested first, so a wrong source offset ends in a message and not in
                // a read past the image.
                if (at >= image.Units.size() || TexelAt(vram, row, column) != image.Units[at])
                    return "the piece at " + where + " misnames the data at " + cell;
            }
    }
    return {};
}

TEST(VramSourceMap, PiecesNeverOverlapAndAlwaysNameTheDataBeneathThem)
{
    // A fixed seed repeats the same run, but uniform_int_distribution may give other numbers with
    // another standard library, so a failing step is tied to the library in use.
    std::mt19937 random(2024);
    const auto pick = [&](std::int32_t lo, std::int32_t hi)
    { return std::uniform_int_distribution<std::int32_t>(lo, hi)(random); };
    FVram vram;
    FUploads uploads;
    std::vector<std::pair<FVramRect, std::vector<std::uint16_t>>> reads;
    const auto randomRect = [&]
    {
        // About one rectangle in 41 is large, with sizes on both sides of 1024 and 512. The
        // positions reach past all four edges, so wrapping is common.
        const bool large = pick(0, 40) == 0;
        return FVramRect{static_cast<std::int16_t>(pick(-100, 1100)),
                         static_cast<std::int16_t>(pick(-60, 560)),
                         static_cast<std::int16_t>(large ? pick(1000, 1100) : pick(1, 90)),
                         static_cast<std::int16_t>(large ? pick(500, 530) : pick(1, 40))};
    };
    const auto randomTexels = [&](const FVramRect& rect)
    {
        std::vector<std::uint16_t> texels(static_cast<std::size_t>(rect.Width) *
                                          static_cast<std::size_t>(rect.Height));
        for (std::uint16_t& texel : texels)
            texel = static_cast<std::uint16_t>(random());
        return texels;
    };
    const auto upload = [&](FVramImage image)
    {
        vram.Upload(image);
        // An upload of the whole area leaves no piece, and then there is no source to record.
        if (vram.SourceMap.Pieces.empty())
            return;
        const std::shared_ptr<const FVramSourceInfo>& last = vram.SourceMap.Pieces.back().Source;
        // A restored read puts an old source at the back. That one must keep its first image,
        // because the piece offsets refer to it. The map also holds the shared pointer, so an
        // address cannot be used again for a later source and be mistaken for the old one.
        if (!uploads.contains(last.get()))
            uploads.emplace(last.get(), std::pair{last, std::move(image)});
    };

    for (int step = 0; step < 400; ++step)
    {
        const int kind = pick(0, 9);
        const FVramRect rect = randomRect();
        if (kind <= 4)
            upload(ImageOf(rect, randomTexels(rect)));
        else if (kind == 5)
        {
            // The source gets the size of the target, since the image handed to CopyRect is filled
            // from it. ReadBack takes the texels before anything is written, so overlapping
            // rectangles do no harm.
            FVramRect from = randomRect();
            from.Width = rect.Width;
            from.Height = rect.Height;
            vram.CopyRect(ImageOf(rect, ReadBack(vram, from)), from);
        }
        else if (kind == 6)
            vram.UploadUntracked(ImageOf(rect, randomTexels(rect)));
        else if (kind == 7)
        {
            vram.NoteRead(rect);
            // The texels are kept next to the rectangle, so that a later step can write back
            // exactly what the noted read saw.
            reads.emplace_back(rect, ReadBack(vram, rect));
        }
        else if (!reads.empty())
        {
            // The choice is among all reads so far, also those the memory has dropped or replaced.
            // Some of these uploads may be recognised and others become new sources, and the
            // pieces must be right either way. Before the first read, such a step does nothing.
            const auto& [readRect, texels] =
                reads[static_cast<std::size_t>(pick(0, static_cast<std::int32_t>(reads.size()) - 1))];
            upload(ImageOf(readRect, texels));
        }

        // CheckPieces visits each claimed texel and is costly, so it runs after every eighth step.
        // A failure therefore names the step where it was noticed, and the cause may lie up to
        // seven steps earlier.
        if (step % 8 == 7 || step == 399)
        {
            const std::string problem = CheckPieces(vram, uploads);
            ASSERT_TRUE(problem.empty()) << "step " << step << ": " << problem;
        }
    }
}

} // namespace
} // namespace Varnoth
