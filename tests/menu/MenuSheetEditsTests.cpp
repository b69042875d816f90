/*
 * Checks the edits made to a menu's sprite sheet: a word composed from parts of two frames, frames
 * copied and shifted by table distances, and a later pass that swaps the word for known art or
 * draws it with a font. Small fixtures build sheets, tables and video memory images, and the
 * expected results are mostly worked out here by independent arithmetic. The second pass relies on
 * EditMenuSheet having run, so its fixture does that before the test body. Art is recognised by
 * rendering parts to texel indices and comparing SHA-1 digests. The last group decodes a 16-colour
 * save icon, from bytes and through a built disc.
 */
#include "core/menu/MenuSheetEdits.h"

#include "core/base/Checksums.h"
#include "core/base/ConsoleMath.h"
#include "core/text/MesFont.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/menu/MenuSheetFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Copies the parts out of the sheet, since a span has no equality operator and would go on viewing
// storage that a later edit may change.
std::vector<FSheetPart> FrameOf(const FSpriteSheet& sheet, std::int32_t frame)
{
    const std::span<const FSheetPart> parts = sheet.GetFrameParts(frame);
    return {parts.begin(), parts.end()};
}

// Works on its own copy of the parts, so the caller's list keeps its places. The distances are
// 64-bit so that a sum such as 7 plus the smallest 32-bit number is formed in full before Wrap16
// cuts it to 16 bits.
std::vector<FSheetPart> ShiftedBy(std::vector<FSheetPart> parts, std::int64_t dx, std::int64_t dy)
{
    for (FSheetPart& part : parts)
    {
        part.X = Wrap16(part.X + dx);
        part.Y = Wrap16(part.Y + dy);
    }
    return parts;
}

FSheetPart At(FSheetPart part, std::int64_t x, std::int64_t y)
{
    part.X = Wrap16(x);
    part.Y = Wrap16(y);
    return part;
}

// The catalogue entries below are filled with this hex text, so a digest here must be spelt the
// way the code under test spells its own.
std::string DigestOf(const FBytes& bytes)
{
    return Sha1ToHex(ComputeSha1(bytes));
}

// A 4-bit part of the art page without a CLUT of its own.
FSheetPart TexelPart(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height)
{
    FSheetPart part;
    // U and V count texels while the page and the images count 16-bit words. Four 4-bit texels
    // share a word, so on a page at x 640 the texel u = 4 is the lowest nibble of word 641.
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    part.PageX = Support::MenuArtPageX;
    part.PageY = Support::MenuArtPageY;
    return part;
}

// The units run row by row from the top left. Their number is not checked against width x height,
// which lets a test build an image that has fewer units than its rectangle.
FVramImage ImageAt(std::uint16_t x, std::uint16_t y, std::int16_t width, std::int16_t height,
                   std::vector<std::uint16_t> units)
{
    FVramImage image;
    image.X = x;
    image.Y = y;
    image.Width = width;
    image.Height = height;
    image.Units = std::move(units);
    return image;
}

// --- ComposeOptionsWord -------------------------------------------------------------------------------

TEST(MenuSheetEdits, ComposesTheWordFromFrames316And299)
{
    const FSpriteSheet sheet = Support::MakeMenuSheet();
    const std::vector<FSheetPart> word = FrameOf(sheet, 316);
    FSheetPart ending = sheet.GetFrameParts(299)[0];
    // The ending is a slice of frame 299's first part: it begins 26 texels further right and is 6
    // texels wide. The part is a copy, so the sheet keeps its own.
    ending.U = static_cast<std::int16_t>(ending.U + 26);
    ending.Width = 6;
    // The order is parts 2, 0 and 1 of frame 316, then the ending. Relative to the given place
    // they sit at (0, 0), (6, 2), (11, 0) and (30, 0), so with -85, 49 the second part lands on
    // -79, 51.
    const std::vector<FSheetPart> expected = {At(word[2], -85, 49), At(word[0], -79, 51),
                                              At(word[1], -74, 49), At(ending, -55, 49)};
    EXPECT_EQ(ComposeOptionsWord(sheet, -85, 49), expected);

    // Places are 16-bit: far ones wrap rather than overflow.
    const std::vector<FSheetPart> far =
        ComposeOptionsWord(sheet, std::numeric_limits<std::int32_t>::max(), 32767);
    ASSERT_EQ(far.size(), 4u);
    // The largest 32-bit number has 0xFFFF as its low 16 bits, which is -1. The ending's offset of
    // 30 then gives 29, and 32767 + 2 = 32769 wraps to -32767.
    EXPECT_EQ(far[0].X, -1);
    EXPECT_EQ(far[3].X, 29);
    EXPECT_EQ(far[1].Y, -32767);
}

TEST(MenuSheetEdits, ComposesNothingWithoutTheWordsArt)
{
    // Three parts of frame 316 are the least the word needs, as parts 0 to 2 are used. With fewer
    // the result is empty rather than a shortened word.
    EXPECT_TRUE(ComposeOptionsWord(Support::MakeMenuSheet(2), 0, 0).empty()) << "frame 316 of 2 parts";
    EXPECT_EQ(ComposeOptionsWord(Support::MakeMenuSheet(3), 0, 0).size(), 4u) << "frame 316 of 3 parts";

    FSpriteSheet noEnding = Support::MakeMenuSheet();
    noEnding.Frames[299].clear();
    EXPECT_TRUE(ComposeOptionsWord(noEnding, 0, 0).empty()) << "frame 299 empty";

    FSpriteSheet shortSheet = Support::MakeMenuSheet();
    // Leaves frames 0 to 298, so both source frames lie past the end of the list instead of being
    // present and empty.
    shortSheet.Frames.resize(299);
    EXPECT_TRUE(ComposeOptionsWord(shortSheet, 0, 0).empty()) << "frames 299 and 316 missing";
}

// --- MoveParts -----------------------------------------------------------------------------------------

TEST(MenuSheetEdits, MovesTheSmallestPlacesToTheGivenOnes)
{
    std::vector<FSheetPart> parts(3);
    parts[0].X = 5;
    parts[0].Y = 2;
    parts[1].X = -3;
    parts[1].Y = 10;
    parts[2].X = 7;
    parts[2].Y = 4;
    // A field other than the place, to show that the move carries it along unchanged.
    parts[2].U = 9;
    // The minima are taken separately: X from part 1, Y from part 0.
    const std::vector<FSheetPart> moved = MoveParts(parts, 100, -20);
    // The smallest X is -3 and the smallest Y is 2, so the shared distance is 100 + 3 = 103 and
    // -20 - 2 = -22. One distance for the whole list keeps the parts' arrangement.
    EXPECT_EQ(moved, ShiftedBy(parts, 103, -22));
    EXPECT_TRUE(MoveParts({}, 1, 1).empty());

    // 16-bit wrapping of the result.
    const std::vector<FSheetPart> wrapped = MoveParts(parts, 32767, std::numeric_limits<std::int32_t>::min());
    // The distance is 32767 + 3, so the part at X 7 goes to 32777, ten past the target, and wraps
    // to -32759.
    EXPECT_EQ(wrapped[2].X, Wrap16(std::int64_t{32767} + 10));
    // The smallest 32-bit number has 16 zero bits at its low end, so the topmost part lands on 0
    // and the part 8 lines below it on 8.
    EXPECT_EQ(wrapped[0].Y, 0);
    EXPECT_EQ(wrapped[1].Y, 8);
}

// --- EditMenuSheet -------------------------------------------------------------------------------------

struct FCopiedFrame
{
    // The number of the written frame; Source is the frame whose parts it takes, and Dx and Dy are
    // how far they are shifted.
    std::int32_t Frame;
    std::int32_t Source;
    std::int32_t Dx;
    std::int32_t Dy;
};

TEST(MenuSheetEdits, FirstPassWritesEveryFrame)
{
    const FSpriteSheet original = Support::MakeMenuSheet();
    FSpriteSheet sheet = original;
    const FMenuModuleTables tables = Support::MakeMenuSheetTables();
    EditMenuSheet(sheet, tables);

    // T[k] = 100 + k x k, T[11 + k] = 50 - 3 k; rows' frames 10 to 15, last row 30 and 31.
    const FCopiedFrame copies[] = {
        {513, 271, -10, -16}, {526, 284, -10, -16}, {515, 10, 1, -3},  {528, 23, 1, -3},  {518, 11, 1, -3},
        {516, 12, 3, -3},     {529, 25, 3, -3},     {519, 13, 3, -3},  {517, 14, 5, -3},  {530, 27, 5, -3},
        {520, 15, 5, -3},     {522, 30, 19, -3},    {535, 43, 19, -3}, {523, 31, 19, -3},
    };
    // A row's distance is the difference of neighbouring table entries. For 515 it is T[1] - T[0]
    // = 101 - 100 = 1 and T[12] - T[11] = 47 - 50 = -3; for 522 it is T[10] - T[9] = 200 - 181 =
    // 19. Where a frame has a highlighted form, both numbers go up by 13: 515 from 10, 528 from
    // 23.
    for (const FCopiedFrame& copy : copies)
    {
        SCOPED_TRACE(copy.Frame);
        EXPECT_EQ(FrameOf(sheet, copy.Frame), ShiftedBy(FrameOf(original, copy.Source), copy.Dx, copy.Dy));
        // Without this, two empty frames would compare equal above and a copy that was not made
        // would pass.
        EXPECT_FALSE(sheet.GetFrameParts(copy.Frame).empty());
    }
    EXPECT_EQ(FrameOf(sheet, 512), ComposeOptionsWord(original, -85, 49));
    EXPECT_EQ(FrameOf(sheet, 514), ComposeOptionsWord(original, -145, -71));
    // Frame 521 holds the word at its usual place moved by the first row's distance of 1 and -3,
    // the same distance that 515 uses.
    EXPECT_EQ(FrameOf(sheet, 521), ComposeOptionsWord(original, 1 - 85, -3 + 49));
    // The list has to reach frame 535, the highest one written.
    EXPECT_EQ(sheet.Frames.size(), 536u);
    // Frames 525, 527 and 531 to 534 lie 13 past 512, 514 and 518 to 521, which have no
    // highlighted copy. Growing the list must leave such gaps empty.
    for (const std::int32_t untouched : {524, 525, 527, 531, 532, 533, 534})
        EXPECT_TRUE(sheet.GetFrameParts(untouched).empty()) << untouched;
    // Written frames are new ones; the source frames have to come through the pass unchanged. The
    // assertion stops at the first difference, which keeps a general failure from printing
    // hundreds of frames.
    for (std::int32_t frame = 0; frame < Support::MenuSheetFrameCount; ++frame)
        ASSERT_EQ(FrameOf(sheet, frame), FrameOf(original, frame)) << "source frame " << frame;
}

TEST(MenuSheetEdits, FirstPassLeavesFramesOfMissingSourcesEmpty)
{
    FSpriteSheet sheet = Support::MakeMenuSheet(2);
    FMenuModuleTables tables = Support::MakeMenuSheetTables();
    // Word 22 names the source of 515 and, 13 further on, that of 528. A number past the end of
    // the sheet therefore empties both.
    Support::SetMenuTableWord(tables, 22, 5000);
    Support::SetMenuTableWord(tables, 25, -1);
    Support::SetMenuTableWord(tables, 110, -13); // the plain form is missing, its highlighted form is frame 0
    // Near the top of the 32-bit range, a source number must be rejected by its value without
    // being used as an index.
    Support::SetMenuTableWord(tables, 111, std::numeric_limits<std::int32_t>::max());
    // Frame 284 is the source of 526 alone, so 513, copied from 271, still has to be filled.
    sheet.Frames[284].clear();
    EditMenuSheet(sheet, tables);

    // The three word frames 512, 514 and 521 are empty because frame 316 has two parts here. The
    // other six follow from the table words and the cleared frame above.
    for (const std::int32_t empty : {512, 514, 521, 515, 528, 519, 522, 523, 526})
        EXPECT_TRUE(sheet.GetFrameParts(empty).empty()) << empty;
    // A source of -13 is no frame, but its highlighted form is -13 + 13 = 0, which is one. The two
    // sources are judged separately, so 535 is filled while 522 stays empty.
    EXPECT_EQ(FrameOf(sheet, 535), ShiftedBy(FrameOf(Support::MakeMenuSheet(), 0), 19, -3));
    EXPECT_FALSE(sheet.GetFrameParts(513).empty());
    EXPECT_FALSE(sheet.GetFrameParts(518).empty());
}

TEST(MenuSheetEdits, FirstPassCopiesFramesInItsOrder)
{
    // A row may name a frame that the pass wrote just before: 518 copies 515 as set, 516 copies 518.
    const FSpriteSheet original = Support::MakeMenuSheet();
    FSpriteSheet sheet = original;
    FMenuModuleTables tables = Support::MakeMenuSheetTables();
    // Words 23, 24 and 111 name the sources of 518, 516 and 523. Pointing them at frames of the
    // pass itself makes the order of writing visible in the results.
    Support::SetMenuTableWord(tables, 23, 515);
    Support::SetMenuTableWord(tables, 24, 518);
    Support::SetMenuTableWord(tables, 111, 522);
    EditMenuSheet(sheet, tables);
    // Distances add up along the chain: 515 is frame 10 moved by 1, -3; 518 moves that again to 2,
    // -6; and 516 adds its own 3, -3 to reach 5, -9. This needs the order 515, 518, 516.
    EXPECT_EQ(FrameOf(sheet, 518), ShiftedBy(FrameOf(original, 10), 2, -6));
    EXPECT_EQ(FrameOf(sheet, 516), ShiftedBy(FrameOf(original, 10), 5, -9));
    EXPECT_EQ(FrameOf(sheet, 523), ShiftedBy(FrameOf(original, 30), 38, -6));

    // The highlighted forms come before the second frames: 528 and 535 copy 518 and 523 unwritten.
    FSpriteSheet early = original;
    FMenuModuleTables earlyTables = Support::MakeMenuSheetTables();
    // With the source of 515 set to 505, its highlighted form 528 is to copy 505 + 13 = 518, a
    // frame the pass has not reached by then.
    Support::SetMenuTableWord(earlyTables, 22, 518 - 13);
    Support::SetMenuTableWord(earlyTables, 110, 523 - 13);
    EditMenuSheet(early, earlyTables);
    // Writing 518 before 528, or 523 before 535, would fill these two frames. Their emptiness
    // fixes the order.
    EXPECT_TRUE(early.GetFrameParts(528).empty());
    EXPECT_TRUE(early.GetFrameParts(535).empty());
    EXPECT_EQ(FrameOf(early, 518), ShiftedBy(FrameOf(original, 11), 1, -3));
    EXPECT_EQ(FrameOf(early, 523), ShiftedBy(FrameOf(original, 31), 19, -3));
}

TEST(MenuSheetEdits, FirstPassWrapsPlacesAndDistances)
{
    FSpriteSheet sheet = Support::MakeMenuSheet();
    // Close to both ends of the 16-bit range, so that the first row's distance of 20, -20 set
    // below carries the part across them.
    sheet.Frames[10][0].X = 32760;
    sheet.Frames[10][0].Y = -32760;
    FMenuModuleTables tables = Support::MakeMenuSheetTables();
    Support::SetMenuTableWord(tables, 0, 0);
    Support::SetMenuTableWord(tables, 1, 20);
    Support::SetMenuTableWord(tables, 11, 0);
    Support::SetMenuTableWord(tables, 12, -20);
    // The distances of the last row wrap as 32-bit numbers: 0x7FFFFFFF - (-1) is -0x80000000.
    Support::SetMenuTableWord(tables, 9, -1);
    Support::SetMenuTableWord(tables, 10, std::numeric_limits<std::int32_t>::max());
    // The vertical distance is 1 - (-0x80000000), which wraps to -0x7FFFFFFF. Its low 16 bits are
    // 1, so the row moves by one line.
    Support::SetMenuTableWord(tables, 20, std::numeric_limits<std::int32_t>::min());
    Support::SetMenuTableWord(tables, 21, 1);
    const FSpriteSheet original = sheet;
    EditMenuSheet(sheet, tables);

    ASSERT_EQ(sheet.GetFrameParts(515).size(), 1u);
    // 32760 + 20 = 32780 wraps to -32756, and -32760 - 20 = -32780 wraps to 32756.
    EXPECT_EQ(sheet.GetFrameParts(515)[0].X, -32756);
    EXPECT_EQ(sheet.GetFrameParts(515)[0].Y, 32756);
    // The horizontal distance of -0x80000000 has 16 low zero bits, so it leaves X where it was.
    EXPECT_EQ(FrameOf(sheet, 522), ShiftedBy(FrameOf(original, 30), 0, 1));
    EXPECT_EQ(FrameOf(sheet, 521), ComposeOptionsWord(original, 20 - 85, -20 + 49));
}

// --- RenderPartIndices ---------------------------------------------------------------------------------

TEST(MenuSheetEdits, RendersNibblesLowFirstInPartRowColumnOrder)
{
    // Read low nibble first, row 0 holds 1 to 8 and row 1 holds 9 to 15 and then 0, so an expected
    // index tells which texel it came from.
    const std::vector<FVramImage> images = {ImageAt(640, 256, 2, 2, {0x4321, 0x8765, 0xCBA9, 0x0FED})};
    const FSheetPart parts[] = {TexelPart(1, 0, 2, 1), TexelPart(3, 0, 3, 2)};
    // The first part gives 2, 3. The second gives its whole upper row 4, 5, 6 before its lower row
    // 12, 13, 14. The parts' output is joined with nothing between them.
    EXPECT_EQ(RenderPartIndices(parts, images), (FBytes{2, 3, 4, 5, 6, 12, 13, 14}));

    // Only the page bits 0xFFC0 of page x and 0xFF00 of page y count.
    FSheetPart paged = TexelPart(4, 1, 4, 1);
    // 640 | 0x3F is 703 and 256 | 0xFF is 511. Masking brings them back to 640 and 256, so the
    // part still reads row 1 of the image, texels 4 to 7.
    paged.PageX = static_cast<std::int16_t>(640 | 0x3F);
    paged.PageY = static_cast<std::int16_t>(256 | 0xFF);
    EXPECT_EQ(RenderPartIndices({&paged, 1}, images), (FBytes{0xD, 0xE, 0xF, 0x0}));

    // Negative and zero sizes render nothing for their part.
    const FSheetPart sized[] = {TexelPart(0, 0, -4, 2), TexelPart(0, 0, 1, 1), TexelPart(0, 0, 3, 0),
                                TexelPart(0, 0, 2, -1)};
    // A part without an area adds no bytes but does not spoil the others, unlike a wrong depth or
    // a missing texel, which empties the whole result.
    EXPECT_EQ(RenderPartIndices(sized, images), (FBytes{1}));
    EXPECT_TRUE(RenderPartIndices({}, images).empty());
}

TEST(MenuSheetEdits, RendersEachTexelFromTheLastImageThatHoldsIt)
{
    const std::vector<FVramImage> images = {
        ImageAt(640, 256, 2, 1, {0x1111, 0x2222}), ImageAt(641, 256, 1, 1, {0x3333}),
        ImageAt(600, 200, 100, 10, std::vector<std::uint16_t>(1000, 0x4444))};
    const FSheetPart part = TexelPart(2, 0, 4, 1);
    EXPECT_EQ(RenderPartIndices({&part, 1}, images), (FBytes{1, 1, 3, 3}));
}

TEST(MenuSheetEdits, RendersNothingForOtherDepthsOrMissingTexels)
{
    const std::vector<FVramImage> images = {ImageAt(640, 256, 2, 2, {1, 2, 3, 4})};
    FSheetPart eightBit = TexelPart(0, 0, 1, 1);
    eightBit.Depth = 1;
    // The sound part comes first, so a result that kept the texels rendered before the bad part
    // would show up as not empty.
    const FSheetPart laterDepth[] = {TexelPart(0, 0, 2, 2), eightBit};
    EXPECT_TRUE(RenderPartIndices(laterDepth, images).empty()) << "a mode word not 0 in a later part";

    // The second part asks for texels 4 to 8 of row 1. Texel 8 belongs to word 642, one past the
    // image's two words, and that single texel empties the result for both parts.
    const FSheetPart outside[] = {TexelPart(0, 0, 4, 1), TexelPart(4, 1, 5, 1)};
    EXPECT_TRUE(RenderPartIndices(outside, images).empty()) << "a texel past the image";
    EXPECT_TRUE(RenderPartIndices(outside, {}).empty()) << "no image";

    // An image whose units fall short of its rectangle holds only what they cover.
    const std::vector<FVramImage> shortImage = {ImageAt(640, 256, 2, 2, {0x0021, 0x0043, 0x0065})};
    // Three units fill row 0 and the first word of row 1. Texel 0 of row 1 is the low nibble of
    // 0x0065, while texel 4 would need the absent fourth unit.
    const FSheetPart covered = TexelPart(0, 1, 1, 1);
    const FSheetPart uncovered = TexelPart(4, 1, 1, 1);
    EXPECT_EQ(RenderPartIndices({&covered, 1}, shortImage), (FBytes{5}));
    EXPECT_TRUE(RenderPartIndices({&uncovered, 1}, shortImage).empty());
}

TEST(MenuSheetEdits, RendersNoMoreThanAWholeVideoMemory)
{
    // A video memory of 1,024 x 512 words holds 2,097,152 texels; one part shows them all.
    const std::vector<FVramImage> images = {
        ImageAt(0, 0, 1024, 512, std::vector<std::uint16_t>(1024 * 512, 0x7531))};
    // 4096 texels make 1024 words, so this part's area is 4096 x 512 = 2,097,152 texels, exactly
    // the limit, which is still allowed.
    FSheetPart whole = TexelPart(0, 0, 4096, 512);
    whole.PageX = 0;
    whole.PageY = 0;
    const FBytes all = RenderPartIndices({&whole, 1}, images);
    ASSERT_EQ(all.size(), 2097152u);
    // With 4096 texels to a row, index 4097 is texel 1 of row 1: the second nibble of 0x7531.
    EXPECT_EQ(all[4097], 3);

    // One texel more passes the limit.
    FSheetPart one = whole;
    one.Width = 1;
    one.Height = 1;
    const FSheetPart past[] = {whole, one};
    EXPECT_TRUE(RenderPartIndices(past, images).empty());

    // Parts that ask for far more are refused before anything is rendered.
    FSheetPart huge = whole;
    // One such part asks for 1,073,676,289 texels and a thousand of them for about 10^12, more
    // than a 32-bit count can hold.
    huge.Width = 32767;
    huge.Height = 32767;
    const std::vector<FSheetPart> hugeParts(1000, huge);
    EXPECT_TRUE(RenderPartIndices(hugeParts, images).empty());
}

// --- PickWordColours -----------------------------------------------------------------------------------

TEST(MenuSheetEdits, PicksTheBrightestAndDarkestClutColours)
{
    const FSpriteSheet sheet = Support::MakeMenuSheet();
    // Sums: 0x0421 3, 0x0C63 9, 0x7C00 31, 0x03E0 31, 0x001F 31, 0x7FFF 93, 0x0001 1, 0x739C 84, ...
    EXPECT_EQ(PickWordColours(sheet, Support::MakeMenuImages()),
              (std::array<std::uint16_t, 4>{0, 0x7FFF, 0x0001, 0x7FFF}));

    // Entries left at 0 must be passed over; otherwise 0 would win as the darkest colour.
    std::array<std::uint16_t, 16> ties{};
    ties[2] = 0x0021; // sum 2, the first darkest
    ties[3] = 0x7C00; // sum 31, the first brightest
    ties[4] = 0x0002; // sum 2
    ties[6] = 0x03E0; // sum 31
    ties[8] = 0x001F; // sum 31
    ties[9] = 0x8421; // sum 3: the mask bit does not count
    // The result is 0, the brightest, the darkest and the brightest again. A colour's brightness
    // is the sum of its three 5-bit channels, and on equal sums the lower entry wins.
    EXPECT_EQ(PickWordColours(sheet, std::vector<FVramImage>{Support::MakeMenuClutImage(ties)}),
              (std::array<std::uint16_t, 4>{0, 0x7C00, 0x0021, 0x7C00}));

    // The later image supplies the colour; words no image holds are skipped.
    std::vector<FVramImage> layered = {
        Support::MakeMenuClutImage(ties),
        ImageAt(Support::MenuArtClutX + 3, Support::MenuArtClutY, 1, 1, {0x0C00})};
    // Entry 3 now reads 0x0C00 with sum 3, so the first colour with sum 31 is 0x03E0 at entry 6.
    // The darkest is still entry 2.
    EXPECT_EQ(PickWordColours(sheet, layered), (std::array<std::uint16_t, 4>{0, 0x03E0, 0x0021, 0x03E0}));
    // The image covers entries 14 and 15 and two words beyond the 16 colours. Those two hold
    // 0x7FFF, which would be the brightest if the search ran past the CLUT.
    const std::vector<FVramImage> partial = {
        ImageAt(Support::MenuArtClutX + 14, Support::MenuArtClutY, 4, 1, {0x0010, 0x0008, 0x7FFF, 0x7FFF})};
    EXPECT_EQ(PickWordColours(sheet, partial), (std::array<std::uint16_t, 4>{0, 0x0010, 0x0008, 0x0010}));
}

TEST(MenuSheetEdits, PicksDefaultColoursWithoutUsableOnes)
{
    // White and black with the mask bit set, used when no colour other than 0 can be found or when
    // frame 299 gives no part to name a CLUT.
    const std::array<std::uint16_t, 4> defaults = {0, 0xFFFF, 0x8000, 0xFFFF};
    const FSpriteSheet sheet = Support::MakeMenuSheet();
    EXPECT_EQ(PickWordColours(sheet, std::vector<FVramImage>{Support::MakeMenuClutImage({})}), defaults)
        << "all colours 0";
    EXPECT_EQ(PickWordColours(sheet, {}), defaults) << "no image";
    FSpriteSheet noEnding = sheet;
    noEnding.Frames[299].clear();
    EXPECT_EQ(PickWordColours(noEnding, Support::MakeMenuImages()), defaults) << "frame 299 empty";
    noEnding.Frames.resize(299);
    EXPECT_EQ(PickWordColours(noEnding, Support::MakeMenuImages()), defaults) << "frame 299 missing";
}

// --- The second pass -----------------------------------------------------------------------------------

struct FMenuSheetSecondPass : testing::Test
{
    FSpriteSheet Sheet = Support::MakeMenuSheet();
    FMenuModuleTables Tables = Support::MakeMenuSheetTables();
    std::vector<FVramImage> Images = Support::MakeMenuImages();

    // Runs before each test body, so frames 512, 514 and 521 start out holding the composed word
    // that the second pass may replace.
    void SetUp() override { EditMenuSheet(Sheet, Tables); }

    std::string ComposedDigest() const
    {
        // The place 0, 0 is arbitrary: rendering reads where the texels come from, not where a
        // part is shown, so the digest is the same for the word at any place.
        return DigestOf(RenderPartIndices(ComposeOptionsWord(Sheet, 0, 0), Images));
    }
    std::string WordDigest(std::size_t parts) const
    {
        // Taking the first parts of a span requires that many to be there, so the count must not
        // exceed the size of frame 316.
        const std::span<const FSheetPart> word = Sheet.GetFrameParts(316).first(parts);
        return DigestOf(RenderPartIndices(word, Images));
    }
    // The three frames that show the word, in the order that MovedWordFrames also uses, so the two
    // lists can be compared directly.
    std::vector<std::vector<FSheetPart>> WordFrames() const
    {
        return {FrameOf(Sheet, 512), FrameOf(Sheet, 514), FrameOf(Sheet, 521)};
    }
    std::vector<std::vector<FSheetPart>> MovedWordFrames(std::size_t parts) const
    {
        const std::span<const FSheetPart> word = Sheet.GetFrameParts(316).first(parts);
        // These are the places of the first pass. MoveParts puts the smallest X and Y of the word
        // there; the third place again includes the first row's distance of 1, -3.
        return {MoveParts(word, -85, 49), MoveParts(word, -145, -71), MoveParts(word, 1 - 85, -3 + 49)};
    }
};

TEST_F(FMenuSheetSecondPass, KnowsTheComposedWordByItsDigest)
{
    FMenuCatalogue catalogue;
    catalogue.ComposedWordDigest = ComposedDigest();
    // If the word rendered to nothing, its digest would equal that of no bytes and the match below
    // would prove little.
    EXPECT_NE(catalogue.ComposedWordDigest, DigestOf({})) << "the fixture's word renders";
    EXPECT_TRUE(HasComposedOptionsWord(Sheet, Images, catalogue));

    EXPECT_FALSE(HasComposedOptionsWord(Sheet, Images, FMenuCatalogue{}))
        << "an empty digest matches nothing";
    FMenuCatalogue other;
    // A digest of real art, but of frame 316 as it stands rather than of the composed word, so it
    // must not match in this field.
    other.ComposedWordDigest = WordDigest(4);
    EXPECT_FALSE(HasComposedOptionsWord(Sheet, Images, other));

    // An empty rendering never matches, not even the digest of no bytes.
    FMenuCatalogue empty;
    empty.ComposedWordDigest = DigestOf({});
    EXPECT_FALSE(HasComposedOptionsWord(Sheet, {}, empty));
    EXPECT_FALSE(HasComposedOptionsWord(Support::MakeMenuSheet(2), Images, empty));
}

TEST_F(FMenuSheetSecondPass, RebuildsTheWordFromTheWholeFrame)
{
    FMenuCatalogue catalogue;
    // Both entries match this sheet, so the resulting frames reveal which is tried first: four
    // parts mean the whole frame, three the shorter form.
    catalogue.WholeFrameDigest = WordDigest(4);
    catalogue.FirstThreePartsDigest = WordDigest(3);
    ASSERT_NE(catalogue.WholeFrameDigest, catalogue.FirstThreePartsDigest);
    EXPECT_TRUE(ApplyKnownOptionsFrames(Sheet, Tables, Images, catalogue));
    EXPECT_EQ(WordFrames(), MovedWordFrames(4)) << "the whole frame is tried first";
}

TEST_F(FMenuSheetSecondPass, RebuildsTheWordFromTheFirstThreeParts)
{
    FMenuCatalogue catalogue;
    // The composed word's digest differs from that of the whole frame, so this entry fails and the
    // search has to go on to the three-part one.
    catalogue.WholeFrameDigest = ComposedDigest();
    catalogue.FirstThreePartsDigest = WordDigest(3);
    EXPECT_TRUE(ApplyKnownOptionsFrames(Sheet, Tables, Images, catalogue));
    EXPECT_EQ(WordFrames(), MovedWordFrames(3));
}

TEST_F(FMenuSheetSecondPass, LeavesTheFramesForArtItDoesNotKnow)
{
    const auto before = WordFrames();
    FMenuCatalogue catalogue;
    // Each field gets the digest of a different selection of parts: the composed word that of all
    // four, the whole frame that of three, the three parts that of two. A digest has to match in
    // its own field.
    catalogue.ComposedWordDigest = WordDigest(4);
    catalogue.WholeFrameDigest = WordDigest(3);
    catalogue.FirstThreePartsDigest = WordDigest(2);
    EXPECT_FALSE(HasComposedOptionsWord(Sheet, Images, catalogue));
    EXPECT_FALSE(ApplyKnownOptionsFrames(Sheet, Tables, Images, catalogue));
    EXPECT_FALSE(ApplyKnownOptionsFrames(Sheet, Tables, Images, FMenuCatalogue{}));
    // A refusal must leave the composed word of the first pass in place, with none of the three
    // frames cleared or half replaced.
    EXPECT_EQ(WordFrames(), before);
}

TEST_F(FMenuSheetSecondPass, SkipsTheThreePartEntryForAShortFrame)
{
    FSpriteSheet sheet = Support::MakeMenuSheet(2);
    EditMenuSheet(sheet, Tables);
    for (const std::int32_t frame : {512, 514, 521})
        EXPECT_TRUE(sheet.GetFrameParts(frame).empty()) << frame;
    // This span views frame 316 inside the sheet and is read again after the edits below, so they
    // must leave that frame's storage alone.
    const std::span<const FSheetPart> two = sheet.GetFrameParts(316);
    const std::string twoDigest = DigestOf(RenderPartIndices(two, Images));

    FMenuCatalogue composed;
    composed.ComposedWordDigest = twoDigest;
    EXPECT_FALSE(HasComposedOptionsWord(sheet, Images, composed));

    FMenuCatalogue threeParts;
    threeParts.FirstThreePartsDigest = twoDigest;
    // The digest is what the two parts render to, so cutting the selection short to what is there
    // would match. The entry has to be skipped when the frame has fewer than three parts.
    EXPECT_FALSE(ApplyKnownOptionsFrames(sheet, Tables, Images, threeParts));
    EXPECT_TRUE(sheet.GetFrameParts(512).empty());

    FMenuCatalogue whole;
    whole.WholeFrameDigest = twoDigest;
    // The whole-frame entry has no least number of parts, so it can fill word frames that the
    // first pass had to leave empty.
    EXPECT_TRUE(ApplyKnownOptionsFrames(sheet, Tables, Images, whole));
    EXPECT_EQ(FrameOf(sheet, 514), MoveParts(two, -145, -71));
}

TEST_F(FMenuSheetSecondPass, DrawsTheWordWithTheFont)
{
    TResult<FMesFont> font = Support::MakeTestFont({});
    ASSERT_TRUE(font) << font.ErrorText();
    // An empty picture takes index 0, so the drawn one becomes index 1 and a part that kept
    // picture 0 would be noticed.
    Sheet.AddPicture(FSheetPicture{});
    const std::array<std::uint16_t, 4> colours = PickWordColours(Sheet, Images);
    FSheetPicture expected = BuildTextSheetFrame(*font, colours, "Options");
    ASSERT_GT(expected.Width, 0);
    ASSERT_GT(expected.Height, 0);
    // The sheet stores a picture together with its hash, so the expected one needs it too before
    // the two are compared.
    expected.Hash = AddPictureHash(expected);

    ASSERT_TRUE(DrawOptionsWord(Sheet, Tables, *font, Images));
    ASSERT_EQ(Sheet.Pictures.size(), 2u);
    EXPECT_EQ(Sheet.Pictures[1], expected);

    FSheetPart part;
    part.Width = static_cast<std::int16_t>(expected.Width);
    part.Height = static_cast<std::int16_t>(expected.Height);
    part.Picture = 1;
    // The drawn word is one part per frame, placed one to the left and one above the composed
    // word: -86, 48 instead of -85, 49.
    const std::vector<std::vector<FSheetPart>> frames = {
        {At(part, -86, 48)}, {At(part, -146, -72)}, {At(part, 1 - 86, -3 + 48)}};
    EXPECT_EQ(WordFrames(), frames);
}

TEST_F(FMenuSheetSecondPass, DrawsNothingIntoAFullSheet)
{
    TResult<FMesFont> font = Support::MakeTestFont({});
    ASSERT_TRUE(font) << font.ErrorText();
    // Fills the sheet up to its limit, so adding one more picture has to fail.
    Sheet.Pictures.resize(MostSheetPictures);
    const auto before = WordFrames();
    EXPECT_FALSE(DrawOptionsWord(Sheet, Tables, *font, Images));
    EXPECT_EQ(Sheet.Pictures.size(), MostSheetPictures);
    // The frames must not be pointed at a picture that was never added, so the failure has to come
    // before they are changed.
    EXPECT_EQ(WordFrames(), before);
}

// --- The save icon -------------------------------------------------------------------------------------

std::array<std::uint8_t, 4> PixelOf(const FSaveIconPixels& pixels, std::size_t n)
{
    // Four bytes per pixel in the order red, green, blue, alpha. The number n has to be below 256.
    return {pixels[4 * n], pixels[4 * n + 1], pixels[4 * n + 2], pixels[4 * n + 3]};
}

TEST(MenuSaveIcon, DecodesColoursThroughTheClut)
{
    std::vector<std::uint8_t> indices(256);
    // In row r and column c the index is (7 c + r) % 16. As 7 is odd, a row shows all 16 colours,
    // and the next row is shifted by one, so swapped nibbles or mixed-up rows change the picture.
    for (std::size_t n = 0; n < indices.size(); ++n)
        indices[n] = static_cast<std::uint8_t>((n * 7 + n / 16) % 16);
    const std::array<std::uint16_t, 16> colours = Support::SaveIconFixtureColours();
    const TResult<FSaveIconPixels> icon = DecodeSaveIcon(Support::MakeSaveIconTim(colours, indices));
    ASSERT_TRUE(icon) << icon.ErrorText();
    for (std::size_t n = 0; n < 256; ++n)
    {
        const std::uint16_t c = colours[indices[n]];
        // Red sits in the lowest five bits, then green, then blue. The division drops the
        // fraction: 16 x 255 / 31 is 131. Alpha is 0 for the word 0x0000 alone.
        const std::array<std::uint8_t, 4> expected = {static_cast<std::uint8_t>((c & 31) * 255 / 31),
                                                      static_cast<std::uint8_t>(((c >> 5) & 31) * 255 / 31),
                                                      static_cast<std::uint8_t>(((c >> 10) & 31) * 255 / 31),
                                                      static_cast<std::uint8_t>(c == 0 ? 0 : 255)};
        ASSERT_EQ(PixelOf(*icon, n), expected) << "pixel " << n;
    }

    // Pixel n shows index n % 16 by default: colours 0, 1, 7, 14 and 15 spelt out.
    const TResult<FSaveIconPixels> plain = DecodeSaveIcon(Support::MakeSaveIconTim(colours));
    ASSERT_TRUE(plain) << plain.ErrorText();
    using FPixel = std::array<std::uint8_t, 4>;
    EXPECT_EQ(PixelOf(*plain, 16), (FPixel{0, 0, 0, 0})) << "0x0000";
    EXPECT_EQ(PixelOf(*plain, 1), (FPixel{8, 0, 0, 255})) << "0x0001";
    EXPECT_EQ(PixelOf(*plain, 7), (FPixel{131, 131, 131, 255})) << "0x4210";
    // Black with its top bit set is opaque, although its red, green and blue equal those of the
    // transparent 0x0000.
    EXPECT_EQ(PixelOf(*plain, 14), (FPixel{0, 0, 0, 255})) << "0x8000";
    EXPECT_EQ(PixelOf(*plain, 255), (FPixel{255, 255, 255, 255})) << "0x7FFF";
}

// The fit icon's picture, 16 x 16 pixels of 4 bits with 16 colours, for the unfit ones to change.
Support::FTimPicture IconPicture()
{
    Support::FTimPicture picture;
    picture.BitsPerPixel = 4;
    picture.Width = 16;
    picture.Height = 16;
    // One index throughout is enough, as these pictures are tested for being accepted or refused,
    // not for their colours.
    picture.Pixels.assign(256, 3);
    const std::array<std::uint16_t, 16> colours = Support::SaveIconFixtureColours();
    picture.Palette.assign(colours.begin(), colours.end());
    picture.ClutY = 480;
    return picture;
}

TEST(MenuSaveIcon, RefusesPicturesThatAreNotA16ColourIcon)
{
    Support::FTimPicture eightBit = IconPicture();
    eightBit.BitsPerPixel = 8;
    eightBit.Palette.assign(256, 0x1234);
    Support::FTimPicture noClut = IconPicture();
    noClut.Palette.clear();
    Support::FTimPicture shortClut = IconPicture();
    shortClut.Palette.resize(15);
    Support::FTimPicture shortPixels = IconPicture();
    // Height and pixel count shrink together, so the TIM agrees with itself and the size is what
    // makes it unfit.
    shortPixels.Height = 15;
    shortPixels.Pixels.resize(16 * 15);
    Support::FTimPicture direct = IconPicture();
    direct.BitsPerPixel = 16;
    // Direct colours take the place of indices, so the palette goes as well.
    direct.Colours.assign(256, 0x7FFF);
    direct.Palette.clear();

    const struct
    {
        const char* Name;
        FBytes Tim;
    } cases[] = {
        {"8-bit", Support::WriteTimPicture(eightBit)},
        {"no CLUT", Support::WriteTimPicture(noClut)},
        {"short CLUT", Support::WriteTimPicture(shortClut)},
        {"short pixels", Support::WriteTimPicture(shortPixels)},
        {"16-bit", Support::WriteTimPicture(direct)},
        {"not a TIM", FBytes(200, 0x10)},
        {"nothing", FBytes{}},
    };
    for (const auto& c : cases)
    {
        const TResult<FSaveIconPixels> icon = DecodeSaveIcon(c.Tim);
        // The cases share one message whatever the cause, be it a wrong depth, CLUT or size, or
        // bytes that are no TIM.
        EXPECT_EQ(icon.ErrorText(), "the save icon is not a 16-colour TIM of 16 x 16 pixels") << c.Name;
    }
    // Shows that the unchanged picture is accepted, so a refusal above comes from the change made
    // to it and not from a flaw in the common base.
    EXPECT_TRUE(DecodeSaveIcon(Support::WriteTimPicture(IconPicture()))) << "the picture they are made from";
}

TResult<FSaveIconPixels> ReadIconFrom(const Support::FGameDiscBuilder& builder)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    // The prefix keeps a disc that could not be built or opened apart from the errors of
    // ReadSaveIcon that the tests compare word for word.
    if (!opened)
        return FError("fixture disc: " + std::string(opened.ErrorText()));
    // The opened disc ends with this function, so the returned pixels must not refer to it.
    return ReadSaveIcon(opened->Disc, opened->Index);
}

TEST(MenuSaveIcon, ReadsTheIconFromTheDisc)
{
    const FBytes tim = Support::MakeSaveIconTim(Support::SaveIconFixtureColours());
    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(16, 1, Support::BuildSaveIconFile(tim));
    // A neighbouring file of filler bytes, so that reading the wrong number would not yield the
    // icon.
    builder.AddIndexedFile(16, 2, FBytes(64, 1));
    const TResult<FSaveIconPixels> icon = ReadIconFrom(builder);
    ASSERT_TRUE(icon) << icon.ErrorText();
    const TResult<FSaveIconPixels> direct = DecodeSaveIcon(tim);
    ASSERT_TRUE(direct) << direct.ErrorText();
    EXPECT_EQ(*icon, *direct);
}

TEST(MenuSaveIcon, ReportsWhatKeepsTheIconFromBeingRead)
{
    const FBytes tim = Support::MakeSaveIconTim(Support::SaveIconFixtureColours());
    {
        Support::FGameDiscBuilder builder;
        // The icon is on the disc but under number 2, so the reader must not go looking for it
        // elsewhere.
        builder.AddIndexedFile(16, 2, Support::BuildSaveIconFile(tim));
        EXPECT_EQ(ReadIconFrom(builder).ErrorText(), "the disc lacks the Menu's files") << "no file 1";
    }
    {
        Support::FGameDiscBuilder builder;
        // The index has an entry for file 1, but a default record that names no file. It counts
        // the same as a missing entry.
        builder.SetIndexRecord(16, 1, FDiscFileRecord{});
        builder.AddIndexedFile(16, 2, Support::BuildSaveIconFile(tim));
        EXPECT_EQ(ReadIconFrom(builder).ErrorText(), "the disc lacks the Menu's files")
            << "a record of no file";
    }
    {
        Support::FGameDiscBuilder builder;
        builder.AddIndexedFile(16, 1, FBytes(16, 0));
        EXPECT_EQ(ReadIconFrom(builder).ErrorText(),
                  "the save icon cannot be read: the file lacks section 1");
    }
    {
        Support::FGameDiscBuilder builder;
        // The section is there and unpacks, but to 64 filler bytes. This gets past the section
        // check and fails in the decoder, whose message comes back without a prefix.
        const std::array<FBytes, 1> sections = {Support::PackForDisc(FBytes(64, 0x5A))};
        builder.AddIndexedFile(16, 1, Support::BuildSectionedFile(sections));
        EXPECT_EQ(ReadIconFrom(builder).ErrorText(),
                  "the save icon is not a 16-colour TIM of 16 x 16 pixels");
    }
    {
        // The disc's own fault passes on as it is.
        Support::FGameDiscBuilder builder;
        Support::FIndexedFileOptions options;
        // The recorded size reaches far beyond the small file really stored, so reading runs into
        // sectors the disc cannot supply.
        options.RecordedSize = 50'000'000;
        builder.AddIndexedFile(16, 1, Support::BuildSaveIconFile(tim), options);
        const TResult<FSaveIconPixels> icon = ReadIconFrom(builder);
        // Searching backwards from position 0 finds the text only at the very start, which makes
        // this a prefix test. The sector number after it depends on the disc's layout.
        EXPECT_EQ(icon.ErrorText().rfind("cannot read sector ", 0), 0u) << icon.ErrorText();
    }
}

TEST(MenuSaveIcon, ImageMagickSeesTheSameColours)
{
    const auto magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick (magick or /usr/bin/convert) is not installed";
    std::vector<std::uint8_t> indices(256);
    // Row r and column c get (5 c + 3 r) % 16, so each row shows all 16 colours in an order that
    // moves from row to row.
    for (std::size_t n = 0; n < indices.size(); ++n)
        indices[n] = static_cast<std::uint8_t>((n * 5 + n / 16 * 3) % 16);
    const FBytes tim = Support::MakeSaveIconTim(Support::SaveIconFixtureColours(), indices);
    const TResult<FSaveIconPixels> ours = DecodeSaveIcon(tim);
    ASSERT_TRUE(ours) << ours.ErrorText();

    Support::FTempFolder folder;
    // The folder object has to outlive the conversion and the reading of its output, as both files
    // lie in it.
    const auto input = folder.Write("icon.tim", tim);
    const auto output = folder / "icon.rgba";
    // ImageMagick widens 5-bit channels by copying bits (0x10 becomes 132) where we scale by 255 / 31 (131),
    // hence the tolerance of 1. Its TIM reader makes every pixel opaque, colour 0 too, so only red, green
    // and blue are compared; the alpha of colour 0 is checked in DecodesColoursThroughTheClut.
    const Support::FToolRun run =
        magick->RunConvert({"tim:" + input.string(), "-depth", "8", "rgba:" + output.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const FBytes theirs = Support::ReadFileBytes(output);
    // Equal sizes are needed before the loop, which indexes both buffers with the same offsets.
    ASSERT_EQ(theirs.size(), ours->size());
    int mismatches = 0;
    // The limit keeps a general mismatch from flooding the log. It is checked between pixels, so a
    // pixel begun at four mismatches may still bring the total to seven.
    for (std::size_t n = 0; n < 256 && mismatches < 5; ++n)
        for (std::size_t channel = 0; channel < 3; ++channel)
        {
            // Widened to int so that the difference can be negative before its absolute value is
            // taken.
            const int a = (*ours)[4 * n + channel];
            const int b = theirs[4 * n + channel];
            if (std::abs(a - b) > 1)
            {
                ++mismatches;
                ADD_FAILURE() << "pixel " << n << " channel " << channel << ": ours " << a
                              << ", ImageMagick's " << b;
            }
        }
}

} // namespace
} // namespace Varnoth
