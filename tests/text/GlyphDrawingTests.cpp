/*
 * Draws single glyphs into small pictures in memory and compares them pixel by pixel with what the
 * font should give. A picture row is made of 16-bit units of four pixels, and a pixel holds two
 * independent 2-bit layers, so the tests also check that drawing in one layer spares the other.
 * Fixed fonts count x in units and are compared with the font's own outline cells. Proportional
 * fonts count x in pixels and are compared with a plain reference drawing built here from the
 * glyph's rows. Both kinds are also drawn at extreme positions and row widths between guard
 * values, to show that nothing is written outside the span.
 */
#include "core/text/MesFont.h"

#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr auto One = Support::OneByteFontCode;

// A picture of 4-bit pixels, 2-bit layers.
struct FPicture
{
    // Length of a row in 16-bit units, not pixels: 6 units are 24 pixels.
    std::uint32_t RowUnits;
    std::vector<std::uint16_t> Units;

    // A fill other than 0 lets a test tell units that were cleared from units that were never
    // touched.
    FPicture(std::uint32_t rowUnits, std::size_t rows, std::uint16_t fill = 0)
        : RowUnits(rowUnits), Units(rowUnits * rows, fill)
    {
    }

    // The leftmost pixel of a unit is in its lowest four bits, with layer 0 below layer 1. Pixel
    // 13 of row 0 in layer 1 is in unit 3, shifted right by 4 * 1 + 2 = 6 bits.
    int Layer(std::size_t pixel, std::size_t row, int layer) const
    {
        const std::uint16_t unit = Units[row * RowUnits + pixel / 4];
        return (unit >> (4 * (pixel % 4) + 2 * layer)) & 3;
    }
    std::size_t Rows() const { return Units.size() / RowUnits; }
    std::size_t Pixels() const { return RowUnits * std::size_t{4}; }
};

FMesFont FixedFont(const Support::FFontFileLayout& layout)
{
    TResult<FMesFont> font = Support::MakeTestFont(layout);
    EXPECT_TRUE(font) << font.ErrorText();
    return std::move(*font);
}

// Expects one layer of the picture to hold the outline at unit column x, and nothing elsewhere.
void ExpectFixedCell(const FPicture& picture, const FGlyphOutline& outline, std::size_t x, int layer)
{
    for (std::size_t row = 0; row < picture.Rows(); ++row)
        for (std::size_t pixel = 0; pixel < picture.Pixels(); ++pixel)
        {
            // The cell is 12 pixels wide and 13 rows high and starts at pixel 4 * x. With x = 1,
            // pixel 5 of row 2 is outline entry 2 * 12 + 5 - 4 = 25. Any pixel outside the cell
            // must be 0, which also catches writes beside it.
            int expected = 0;
            if (row < 13 && pixel >= 4 * x && pixel < 4 * x + 12)
                expected = outline[row * 12 + pixel - 4 * x];
            // Ends this helper at the first wrong pixel, which avoids a flood of failures; the
            // calling test still goes on.
            ASSERT_EQ(picture.Layer(pixel, row, layer), expected) << "pixel " << pixel << ", row " << row;
        }
}

TEST(FixedGlyphDrawing, OutlineCellsGoIntoOneLayer)
{
    Support::FFontFileLayout layout;
    layout.Glyphs[One(40)] = Support::GlyphWithPixels({{0, 0}, {4, 4}, {10, 11}});
    const FMesFont font = FixedFont(layout);
    for (const int layer : {0, 1})
    {
        SCOPED_TRACE(layer);
        // The cell at unit 1 covers pixels 4 to 15 and rows 0 to 12, so there is room on the left,
        // on the right and below for a stray write to show.
        FPicture picture(6, 14);
        DrawGlyphToVram(&font, One(40), picture.Units, picture.RowUnits, 1, layer, 0);
        ExpectFixedCell(picture, font.GlyphOutline(One(40)), 1, layer);
        // With an empty outline the whole layer has to be 0, whatever column is given.
        ExpectFixedCell(picture, FGlyphOutline{}, 0, 1 - layer);
    }
}

TEST(FixedGlyphDrawing, TwoLayersShareAPicture)
{
    const Support::FFontFileLayout layout;
    const FMesFont font = FixedFont(layout);
    // Exactly one cell in size, so both glyphs lie on the same units.
    FPicture picture(3, 13);
    DrawGlyphToVram(&font, One(40), picture.Units, picture.RowUnits, 0, 0, 0);
    DrawGlyphToVram(&font, One(41), picture.Units, picture.RowUnits, 0, 1, 0);
    ExpectFixedCell(picture, font.GlyphOutline(One(40)), 0, 0);
    ExpectFixedCell(picture, font.GlyphOutline(One(41)), 0, 1);
    // A second glyph in the same layer must replace the first rather than mix with it, while layer
    // 1 keeps glyph 41.
    DrawGlyphToVram(&font, One(42), picture.Units, picture.RowUnits, 0, 0, 0);
    ExpectFixedCell(picture, font.GlyphOutline(One(42)), 0, 0);
    ExpectFixedCell(picture, font.GlyphOutline(One(41)), 0, 1);

    // Without a font, or for a code without a glyph, the cell is cleared in its layer only.
    DrawGlyphToVram(nullptr, One(42), picture.Units, picture.RowUnits, 0, 0, 0);
    ExpectFixedCell(picture, FGlyphOutline{}, 0, 0);
    DrawGlyphToVram(&font, One(3), picture.Units, picture.RowUnits, 0, 1, 0);
    ExpectFixedCell(picture, FGlyphOutline{}, 0, 1);
}

TEST(FixedGlyphDrawing, TheNextGlyphClearsTheUnitTheyShare)
{
    // A narrow glyph advances two units but writes three; the glyph to its right clears its layer in the
    // unit they share.
    Support::FFontFileLayout layout;
    FGlyphRows full{};
    // Sets the leftmost 12 bits of each row, so the outline reaches the cell's third unit, the one
    // the next glyph shares.
    full.fill(0xFFF0);
    layout.Glyphs[One(40)] = full;
    layout.Glyphs[One(41)] = Support::GlyphWithPixels({{5, 0}});
    const FMesFont font = FixedFont(layout);
    FPicture picture(5, 13);
    DrawGlyphToVram(&font, One(40), picture.Units, picture.RowUnits, 0, 0, 0);
    // Makes sure the first glyph really left something in unit 2 (pixels 8 to 11); otherwise the
    // check below could pass without any clearing.
    EXPECT_NE(picture.Layer(9, 6, 0), 0);
    DrawGlyphToVram(&font, One(41), picture.Units, picture.RowUnits, 2, 0, 0);
    const FGlyphOutline second = font.GlyphOutline(One(41));
    // Pixels 8 to 11 are columns 0 to 3 of the second cell, and they must match it exactly, with
    // nothing left of the full glyph.
    for (std::size_t row = 0; row < 13; ++row)
        for (std::size_t pixel = 8; pixel < 12; ++pixel)
            EXPECT_EQ(picture.Layer(pixel, row, 0), second[row * 12 + pixel - 8]) << pixel << ", " << row;
}

TEST(FixedGlyphDrawing, WritesOnlyInsideTheSpan)
{
    const FMesFont font = FixedFont({});
    // The drawing gets the middle 32 units; the 16 on each side hold a marker that must survive.
    std::vector<std::uint16_t> guarded(64, 0xBEEF);
    const std::span<std::uint16_t> inside(guarded.data() + 16, 32);
    // A row width of 8 gives only 4 rows in 32 units, so the lower rows of a cell run past the
    // end. The extreme values of x and of the row width would wrap around in 32-bit index
    // arithmetic.
    for (const std::int32_t x : {-5, -1, 0, 6, 7, 100, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()})
        for (const std::uint32_t rowUnits : {0u, 8u, 0xFFFFFFFFu})
            DrawGlyphToVram(&font, One(50), inside, rowUnits, x, 1, 0);
    for (std::size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(guarded[i], 0xBEEF);
        EXPECT_EQ(guarded[48 + i], 0xBEEF);
    }
    // With an empty span there is nothing to compare; the call only has to return.
    DrawGlyphToVram(&font, One(50), {}, 4, 0, 0, 0);
}

// The proportional picture as the drawing's rules describe it, pixel by pixel: a glyph pixel gives 1,
// and a shadow of 2 falls one pixel right, one down and both; the first half shows its first
// min(width, 8) pixels (8 with a width hint from 9), the second min(width - 8, 8); rows start one below
// the top.
std::map<std::pair<std::int64_t, std::size_t>, int>
ReferenceProportional(const FGlyphRows& rows, std::uint32_t width, int hint, std::int32_t x)
{
    // Twelve rows for eleven glyph rows, because the shadow of the last row falls one row lower.
    std::array<std::array<int, 16>, 12> value{};
    // Pixel 0 is the top bit of a row. Positions outside the glyph read as unset, so the shadow
    // can ask for row or pixel -1 without checks of its own.
    const auto glyph = [&rows](int r, int p) {
        return r >= 0 && r < 11 && p >= 0 && p < 16 &&
               (rows[static_cast<std::size_t>(r)] & (0x8000u >> p)) != 0;
    };
    // The two parts are combined as bits: a glyph pixel that also lies in a shadow becomes 3.
    for (int r = 0; r < 12; ++r)
        for (int p = 0; p < 16; ++p)
            value[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)] =
                (glyph(r, p) ? 1 : 0) | (glyph(r, p - 1) || glyph(r - 1, p) || glyph(r - 1, p - 1) ? 2 : 0);
    // A glyph 3 pixels wide shows 3 pixels of its first half with hint 0, but all 8 with hint 12.
    const std::uint32_t first = hint < 9 ? std::min(width, 8u) : 8u;
    // Width 10 shows pixels 8 and 9 of the second half, so a shadow at pixel 10 is cut off. The
    // comparison with 8 keeps the unsigned subtraction from wrapping.
    const std::uint32_t second = width > 8 ? std::min(width - 8, 8u) : 0u;
    // Holds only pixels that are not 0; the callers read a missing key as 0. The 64-bit column
    // allows for a glyph that starts left of the picture, at a negative x.
    std::map<std::pair<std::int64_t, std::size_t>, int> pixels;
    for (int r = 0; r < 12; ++r)
        for (std::uint32_t p = 0; p < 16; ++p)
        {
            const bool shown = p < 8 ? p < first : p - 8 < second;
            if (shown && value[static_cast<std::size_t>(r)][p] != 0)
                pixels[{std::int64_t{x} + p, static_cast<std::size_t>(r + 1)}] =
                    value[static_cast<std::size_t>(r)][p];
        }
    return pixels;
}

// Builds a proportional font whose glyphs 40 to 44 have chosen draw widths, and keeps the tables
// it was built from, so the tests take their expected widths from the input and not from the
// drawing.
class ProportionalGlyphDrawing : public testing::Test
{
  protected:
    void SetUp() override
    {
        Layout.Glyphs[One(40)] = Support::MakeTestGlyph(1);
        FGlyphRows full{};
        full.fill(0xFFFF);
        Layout.Glyphs[One(41)] = full;
        Layout.Glyphs[One(42)] = Support::GlyphWithPixels({{0, 7}, {3, 15}, {10, 8}});
        // The chosen widths have to be written into the tables before the font is made from them.
        Tables = Support::MakeTestProportionalTables(Layout.FirstCode);
        // Draw widths by code: 40 is 10 pixels wide, 41 16, 42 8, 43 3, 44 0.
        for (const auto& [code, width] : std::map<int, int>{{40, 10}, {41, 16}, {42, 8}, {43, 3}, {44, 0}})
            Tables.Widths[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(width);
        TResult<FMesFont> font = Support::MakeTestFont(Layout, &Tables);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use Font
        // without a null check.
        ASSERT_TRUE(font) << font.ErrorText();
        ASSERT_TRUE(font->IsProportional());
        Font = std::make_unique<FMesFont>(std::move(*font));
    }

    Support::FFontFileLayout Layout;
    Support::FProportionalTables Tables;
    std::unique_ptr<FMesFont> Font;
};

TEST_F(ProportionalGlyphDrawing, GlyphsAndDropShadowsAtAnyPixel)
{
    // The positions cover offsets 0, 5 and 7 within a group of 8 pixels. Hint 12 matters for
    // widths 3 and 0: the first half is then drawn in full, while width 0 with hint 0 draws
    // nothing.
    for (const std::uint8_t code : {40, 41, 42, 43, 44})
        for (const std::int32_t x : {0, 5, 8, 13, 16, 23})
            for (const int hint : {0, 12})
                for (const int layer : {0, 1})
                {
                    SCOPED_TRACE(testing::Message() << "code " << int(code) << " at " << x << ", hint "
                                                    << hint << ", layer " << layer);
                    // A new blank picture for each combination, 64 pixels wide: the widest glyph
                    // at x = 23 ends at pixel 38, so nothing is cut off at the edge.
                    FPicture picture(16, 14);
                    DrawGlyphToVram(Font.get(), One(code), picture.Units, picture.RowUnits, x, layer, hint);
                    const auto expected =
                        ReferenceProportional(Font->GlyphRowsOfByte(code), Tables.Widths[code], hint, x);
                    for (std::size_t row = 0; row < picture.Rows(); ++row)
                        for (std::size_t pixel = 0; pixel < picture.Pixels(); ++pixel)
                        {
                            const auto found = expected.find({static_cast<std::int64_t>(pixel), row});
                            ASSERT_EQ(picture.Layer(pixel, row, layer),
                                      found == expected.end() ? 0 : found->second)
                                << "pixel " << pixel << ", row " << row;
                            ASSERT_EQ(picture.Layer(pixel, row, 1 - layer), 0);
                        }
                }
}

TEST_F(ProportionalGlyphDrawing, WidthTenAtPixelThirteenSpillsIntoTheNextUnits)
{
    // Every layer-0 bit set beforehand: the units a half clears show where it wrote.
    FPicture picture(8, 13, 0x5555);
    // Pixel 13 is 5 pixels into units 2 and 3. The first half covers pixels 13 to 20 and so spills
    // into units 4 and 5; the second half shows its two pixels at 21 and 22.
    DrawGlyphToVram(Font.get(), One(40), picture.Units, picture.RowUnits, 13, 0, 0);
    for (std::size_t row = 1; row < 13; ++row)
    {
        SCOPED_TRACE(row);
        // Units 2-3 (pixels 8-15) are laid over, not cleared: pixels 8-12 keep their 1s.
        for (std::size_t pixel = 8; pixel < 13; ++pixel)
            EXPECT_EQ(picture.Layer(pixel, row, 0) & 1, 1);
        // Units 4-5 take the pixels pushed out of units 2-3 and are cleared first; the second half is
        // then laid over them from pixel 21.
        const auto expected = ReferenceProportional(Font->GlyphRowsOfByte(40), 10, 0, 13);
        for (std::size_t pixel = 16; pixel < 24; ++pixel)
        {
            const auto found = expected.find({static_cast<std::int64_t>(pixel), row});
            EXPECT_EQ(picture.Layer(pixel, row, 0), found == expected.end() ? 0 : found->second) << pixel;
        }
        EXPECT_EQ(picture.Layer(24, row, 0), 1) << "units 6-7 are not touched";
        EXPECT_EQ(picture.Layer(7, row, 0), 1);
    }
    // Whole units are compared here, so in row 0 the bits of both layers must be gone from units 2
    // to 5.
    for (std::size_t pixel = 8; pixel < 24; ++pixel)
        EXPECT_EQ(picture.Units[pixel / 4], 0) << "the top row of every unit written is cleared";
    // The units on either side of the written ones keep their fill even in the top row.
    EXPECT_EQ(picture.Units[1], 0x5555);
    EXPECT_EQ(picture.Units[6], 0x5555);

    // At a pixel offset of 0 the half's units are cleared in the layer first.
    FPicture aligned(8, 13, 0xFFFF);
    DrawGlyphToVram(Font.get(), One(43), aligned.Units, aligned.RowUnits, 8, 0, 0);
    // With width 3 only pixels 8 to 10 can be set, so pixels 11 to 15 must drop from 3 to 0: the
    // clearing covers the whole half, not just the glyph's width.
    const auto expected = ReferenceProportional(Font->GlyphRowsOfByte(43), 3, 0, 8);
    for (std::size_t row = 1; row < 13; ++row)
        for (std::size_t pixel = 8; pixel < 16; ++pixel)
        {
            const auto found = expected.find({static_cast<std::int64_t>(pixel), row});
            EXPECT_EQ(aligned.Layer(pixel, row, 0), found == expected.end() ? 0 : found->second)
                << pixel << ", " << row;
            EXPECT_EQ(aligned.Layer(pixel, row, 1), 3) << "the other layer stays";
        }
}

TEST_F(ProportionalGlyphDrawing, CodesBelowTheFirstCodeTakeTheirDrawWidthFromBelow)
{
    // Code 5 is below the first code: its rows are the header's, its draw width the table's low part.
    const std::uint8_t code = 5;
    // Confirms that the draw width comes from LowWidths before the picture is judged by it.
    ASSERT_EQ(Font->DrawWidthTable()[code], Tables.LowWidths[code]);
    FPicture picture(8, 13);
    DrawGlyphToVram(Font.get(), One(code), picture.Units, picture.RowUnits, 0, 1, 0);
    const auto expected = ReferenceProportional(Font->GlyphRowsOfByte(code), Tables.LowWidths[code], 0, 0);
    for (std::size_t row = 0; row < 13; ++row)
        for (std::size_t pixel = 0; pixel < 32; ++pixel)
        {
            const auto found = expected.find({static_cast<std::int64_t>(pixel), row});
            EXPECT_EQ(picture.Layer(pixel, row, 1), found == expected.end() ? 0 : found->second);
        }
    // One code can have two widths: the picture above was cut by the low table, while the width
    // class comes from the ordinary one.
    EXPECT_EQ(Font->GlyphWidthClass(One(code)), Tables.Widths[code]) << "advances by the width table";
}

TEST_F(ProportionalGlyphDrawing, WritesOnlyInsideTheSpan)
{
    // The middle 32 units are drawable, with 32 marker units on each side. Glyph 41 has all 16
    // pixels set in each row, so a write that strays is likely to change a marker.
    std::vector<std::uint16_t> guarded(96, 0xBEEF);
    const std::span<std::uint16_t> inside(guarded.data() + 32, 32);
    for (const std::int32_t x : {-13, -8, -1, 0, 27, 29, 1000, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()})
        for (const std::uint32_t rowUnits : {0u, 4u, 0xFFFFFFFFu})
            DrawGlyphToVram(Font.get(), One(41), inside, rowUnits, x, 0, 12);
    for (std::size_t i = 0; i < 32; ++i)
    {
        EXPECT_EQ(guarded[i], 0xBEEF);
        EXPECT_EQ(guarded[64 + i], 0xBEEF);
    }

    // A glyph that starts left of the picture still draws the part that lies inside it.
    FPicture picture(8, 13);
    // Glyph pixel p lands at p - 3: pixels 0 to 2 are lost and 3 to 15 appear at 0 to 12, which is
    // why the check ends before pixel 13.
    DrawGlyphToVram(Font.get(), One(41), picture.Units, picture.RowUnits, -3, 0, 0);
    const auto expected = ReferenceProportional(Font->GlyphRowsOfByte(41), 16, 0, -3);
    for (std::size_t row = 1; row < 13; ++row)
        for (std::size_t pixel = 0; pixel < 13; ++pixel)
        {
            const auto found = expected.find({static_cast<std::int64_t>(pixel), row});
            EXPECT_EQ(picture.Layer(pixel, row, 0), found == expected.end() ? 0 : found->second) << pixel;
        }
}

} // namespace
} // namespace Varnoth
