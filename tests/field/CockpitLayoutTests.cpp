/*
 * Exercises the reader that turns a Field program's bytes into the cockpit layout, and the builder
 * that turns a layout into quads. The first test writes a synthetic program, reads it back, then
 * spoils one property per case and compares the error text. The remaining tests bypass the reader:
 * LayoutOf makes a layout of one image and identical pieces, and QuadsOf runs the builder on it.
 * Scrolling, flipping, mode carry-over and blinking depend on the piece's index, so those tests
 * pick their pieces by number.
 */
#include "core/field/CockpitLayout.h"

#include "core/field/FieldDrawingTables.h"
#include "tests/support/field/FieldProgramWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FPoints = std::array<std::array<std::uint8_t, 2>, 4>;

// A compact row: the cockpit's images first, its pieces behind them.
FFieldDrawingCatalogue CockpitCatalogue()
{
    FFieldDrawingRow row;
    row.CockpitImages = 16;
    row.CockpitPieces = 1000;
    // The single row answers for both UsaUndubDisc1 and UsaDisc1 in the test below, while JpnDisc1
    // finds none.
    return {{row}};
}

TEST(CockpitLayoutTest, TheLayoutReadsBackAndItsFaultsAreNamed)
{
    const FFieldDrawingCatalogue catalogue = CockpitCatalogue();
    const FFieldDrawingRow& row = catalogue.Rows[0];
    // The buffer ends exactly with the last piece: byte 1000 plus 872 bytes of pieces gives 1,872,
    // so one byte less must already be refused.
    Support::FFieldProgramWriter program(row, row.CockpitPieces + CockpitPieceCount * CockpitPieceBytes);
    // The mask clears bits 2 and 3, turning 0x1234 into 0x1230, because a low nibble of 4 would be
    // refused. The bits above the nibble must survive the reading.
    program.SetCockpitPiece(5, {-7, 300, 20, 0x1234 & 0xFFF3});
    program.SetCockpitImage(20, {1, 2, 3, 4});

    const TResult<FCockpitLayout> layout =
        ReadCockpitInstrumentLayout(program.Bytes(), EDiscIdentity::UsaUndubDisc1, catalogue);
    ASSERT_TRUE(layout) << layout.ErrorText();
    EXPECT_EQ(layout->Pieces[5], (FCockpitPiece{-7, 300, 20, 0x1230}));
    // Piece 108 was not set here, so it shows the writer's default pattern: 108, 2 x 108 = 216,
    // image 108 % 8 = 4, mode 0.
    EXPECT_EQ(layout->Pieces[108], (FCockpitPiece{108, 216, 108 % 8, 0}));
    // The largest image number (20) gives 21 images.
    ASSERT_EQ(layout->Images.size(), 21u);
    EXPECT_EQ(layout->Images[3], (FCockpitImage{48, 24, 8, 4}));
    EXPECT_EQ(layout->Images[20], (FCockpitImage{1, 2, 3, 4}));

    struct FCase
    {
        const char* Name;
        std::uint64_t Size;
        std::uint16_t Mode;  // of piece 60
        std::uint16_t Image; // of piece 60
        EDiscIdentity Identity;
        std::string Error;
    };
    const std::uint64_t whole = row.CockpitPieces + CockpitPieceCount * CockpitPieceBytes;
    const std::vector<FCase> cases = {
        {"mode nibble 3", whole, 0x00F3, 0, EDiscIdentity::UsaDisc1, ""},
        {"mode nibble 4", whole, 0x0004, 0, EDiscIdentity::UsaDisc1,
         "a cockpit instrument's piece has a texel mapping the field never sets"},
        {"pieces one byte short", whole - 1, 0, 0, EDiscIdentity::UsaDisc1,
         "the Field program is too short to hold the cockpit instruments' layout"},
        // 232 images from byte 16 end with the program's 1,872 bytes (they may overlap the pieces).
        {"images up to the program's end", whole, 0, 231, EDiscIdentity::UsaDisc1, ""},
        {"images past the program's end", whole, 0, 232, EDiscIdentity::UsaDisc1,
         "the Field program is too short to hold the cockpit instruments' images"},
        {"the largest image number", whole, 0, 0xFFFF, EDiscIdentity::UsaDisc1,
         "the Field program is too short to hold the cockpit instruments' images"},
        {"a release without a row", whole, 0, 0, EDiscIdentity::JpnDisc1,
         "no cockpit instruments' layout is known for this release"},
    };
    for (const FCase& test : cases)
    {
        Support::FFieldProgramWriter broken(row, whole);
        // The other pieces keep default image numbers below 8, so a larger number in piece 60
        // alone decides how many images are read. Number 231 asks for 232 images of 8 bytes: 16 +
        // 1,856 = 1,872.
        broken.SetCockpitPiece(60, {0, 0, test.Image, test.Mode});
        // The cut comes after the writing, so piece 60 is written into a buffer of full size.
        broken.Bytes().resize(test.Size);
        const TResult<FCockpitLayout> read =
            ReadCockpitInstrumentLayout(broken.Bytes(), test.Identity, catalogue);
        EXPECT_EQ(read.ErrorText(), test.Error) << test.Name;
    }
}

FCockpitLayout LayoutOf(const FCockpitImage& image, std::uint16_t mode = 0)
{
    FCockpitLayout layout;
    layout.Images = {image};
    for (std::size_t k = 0; k < CockpitPieceCount; ++k)
        layout.Pieces[k] = {10, 20, 0, mode};
    return layout;
}

std::array<FCockpitQuad, CockpitPieceCount> QuadsOf(const FCockpitLayout& layout,
                                                    const FCockpitInstruments& on)
{
    std::array<FCockpitQuad, CockpitPieceCount> quads{};
    BuildCockpitInstrumentQuads(layout, on, quads);
    return quads;
}

TEST(CockpitLayoutTest, ScrolledPiecesTakeTheHeadingPitchAndPhaseUpsideDown)
{
    const FCockpitLayout layout = LayoutOf({100, 50, 8, 4});
    // The nibbles of heading and pitch all differ, so a piece that takes the wrong one shows a
    // wrong offset. The previous counter 0x2C is 44, and 44 >> 2 = 11 = 0xB.
    FCockpitInstruments on;
    on.On = 1;
    on.Heading = 0xABC;
    on.Pitch = 0x987;
    on.Phase = 2;
    on.PreviousCounter = 0x2C;
    const auto quads = QuadsOf(layout, on);

    // Texture points of an image at (u, v), 8 x 4, scrolled by (du, dv) and mapped upside down.
    const auto upsideDown = [](int u, int v)
    {
        return FPoints{{{std::uint8_t(u), std::uint8_t(v + 3)},
                        {std::uint8_t(u + 8), std::uint8_t(v + 3)},
                        {std::uint8_t(u), std::uint8_t(v - 1)},
                        {std::uint8_t(u + 8), std::uint8_t(v - 1)}}};
    };
    struct FCase
    {
        std::size_t Piece;
        int Du;
        int Dv;
    };
    const std::vector<FCase> cases = {
        {0, 0xB, 0},      {15, 0xB, 0},                       // (heading >> 4) & 15
        {16, 0, 0x8},     {28, 0, 0x8},                       // (pitch >> 4) & 15
        {29, 0xC * 8, 0}, {31, 0xB * 8, 0}, {33, 0xA * 8, 0}, // heading's nibbles
        {34, 0x7 * 8, 0}, {36, 0x8 * 8, 0}, {38, 0x9 * 8, 0}, // pitch's nibbles
        {39, 0, 16},                                          // phase x 8
        {40, 0xB, 0},     {41, 0xB, 0},                       // (previous counter >> 2) & 15
    };
    for (const FCase& test : cases)
    {
        // The layout's mode is 0, so the flip comes from the piece's number. Piece 0 has u = 100 +
        // 11 = 111, and its v runs from 53 at the top to 49 at the bottom.
        EXPECT_EQ(quads[test.Piece].TexturePoints, upsideDown(100 + test.Du, 50 + test.Dv)) << test.Piece;
        EXPECT_TRUE(quads[test.Piece].Shown) << test.Piece;
    }
    EXPECT_EQ(quads[0].Corners,
              (std::array<std::array<std::int16_t, 2>, 4>{{{10, 20}, {18, 20}, {10, 24}, {18, 24}}}));
    // Piece 42 onward keeps the image unscrolled and upright.
    EXPECT_EQ(quads[42].TexturePoints, (FPoints{{{100, 50}, {108, 50}, {100, 54}, {108, 54}}}));
}

TEST(CockpitLayoutTest, MirroredPiecesClampTheirTexturePoints)
{
    struct FCase
    {
        FCockpitImage Image;
        std::uint16_t Mode;
        FPoints Points;
    };
    // Mode bit 0 mirrors in u and bit 1 in v. Piece 60 is neither scrolled nor flipped by its
    // number, so the points show the mode alone.
    const std::vector<FCase> cases = {
        // Mirrored in u at u 0: the right edge is -1, stored as 0.
        {{0, 10, 8, 4}, 0x1, {{{7, 10}, {0, 10}, {7, 14}, {0, 14}}}},
        {{0, 10, 8, 4}, 0x2, {{{0, 13}, {8, 13}, {0, 9}, {8, 9}}}},
        {{0, 0, 8, 4}, 0x3, {{{7, 3}, {0, 3}, {7, 0}, {0, 0}}}},
        // Past the page: 255.
        {{250, 254, 16, 8}, 0x0, {{{250, 254}, {255, 254}, {250, 255}, {255, 255}}}},
    };
    FCockpitInstruments on;
    on.On = 1;
    for (const FCase& test : cases)
    {
        EXPECT_EQ(QuadsOf(LayoutOf(test.Image, test.Mode), on)[60].TexturePoints, test.Points) << test.Mode;
    }

    // An upside-down piece at v 0 reads row -1, stored as 0.
    EXPECT_EQ(QuadsOf(LayoutOf({0, 0, 4, 2}), on)[3].TexturePoints,
              (FPoints{{{0, 1}, {4, 1}, {0, 0}, {4, 0}}}));
}

TEST(CockpitLayoutTest, ModesCarryOverAndPiece42Blinks)
{
    // A mode word without a bit of 0xE0 gives its bits 4-7 plus one, hence 1 or 2, and a word with
    // such a bit repeats the mode of the piece before. The quads therefore have to be built in
    // piece order.
    FCockpitLayout layout = LayoutOf({0, 0, 1, 1});
    layout.Pieces[0].Mode = 0x20;  // a mode word with a bit of 0xE0 before any other: 0
    layout.Pieces[1].Mode = 0x10;  // (1) + 1
    layout.Pieces[2].Mode = 0xF0;  // keeps 2
    layout.Pieces[3].Mode = 0x103; // (0) + 1: bits above 0xFF do not count
    FCockpitInstruments on;
    on.On = 1;
    auto quads = QuadsOf(layout, on);
    EXPECT_EQ(quads[0].Mode, 0);
    EXPECT_EQ(quads[1].Mode, 2);
    EXPECT_EQ(quads[2].Mode, 2);
    EXPECT_EQ(quads[3].Mode, 1);
    EXPECT_EQ(quads[4].Mode, 1);

    // Bit 4 of the counter hides piece 42 for 16 counts and shows it for the next 16: 16 and 31
    // hide it, 32 shows it, 48 hides it again. Its neighbours 41 and 43 must not blink along.
    for (const std::int32_t counter : {0, 15, 16, 31, 32, 48})
    {
        on.PreviousCounter = counter;
        quads = QuadsOf(layout, on);
        EXPECT_EQ(quads[42].Shown, (counter & 16) == 0) << counter;
        EXPECT_TRUE(quads[41].Shown && quads[43].Shown) << counter;
    }
    on.On = 0;
    for (const FCockpitQuad& quad : QuadsOf(layout, on))
        EXPECT_FALSE(quad.Shown);
}

} // namespace
} // namespace Varnoth
