/*
 * Checks the packets drawn for a menu list and the images uploaded for a text window. A list is
 * built by MakeList and changed per test; DrawListLines appends to a packet list and to a list of
 * packet indexes, so the tests clear or replace those lists where counts matter. For windows,
 * DrawTextLines draws runs of glyphs into one band of pixels that outlives the call and appends an
 * upload per finished line. The expected bands come from the same glyph drawing routine, called
 * directly. In both halves two text rows share one 13-row band: even rows use one palette or bit
 * pair, odd rows the other.
 */
#include "core/menu/MenuListLines.h"

#include "core/menu/MenuBase.h"
#include "core/text/MesFont.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// --- Lists -------------------------------------------------------------------------------------------

// A list of three lines over an image at (709, 286) in video memory: u (709 % 64) x 4 = 20, v from row 30
// of the page at (704, 256) (page word 11 | 0x10). Line 1, selected, is 70 units (280 pixels) wide, so it
// runs on into the next page (768, 256).
FMenuListLines MakeList()
{
    FMenuListLines list;
    list.Shown = true;
    list.ImageX = 709;
    list.ImageY = 286;
    list.ScreenX = 24;
    list.ScreenY = 40;
    list.Columns = 72;
    list.LineCount = 3;
    list.Cluts = {0x7800, 0x7801};
    list.Red = 200;
    list.Green = 150;
    list.Blue = 10;
    list.Selected = 1;
    list.Lines = {{10, 0, false}, {70, 1, false}, {5, 3, false}};
    return list;
}

struct FExpectedLine
{
    std::uint8_t Code;
    std::int16_t X;
    std::int16_t Y;
    std::uint8_t V;
    std::uint16_t Clut;
    std::int16_t Width;
};

// U is 20 for the parts on both pages: the second part starts 256 pixels further on, which is
// exactly one page, so it has the same place within its own page.
void ExpectLine(const FGpuPacket& packet, const FExpectedLine& line, const FMenuListLines& list)
{
    EXPECT_EQ(packet.Code, line.Code);
    EXPECT_EQ(packet.Vertices[0].X, line.X);
    EXPECT_EQ(packet.Vertices[0].Y, line.Y);
    EXPECT_EQ(packet.Vertices[0].U, 20);
    EXPECT_EQ(packet.Vertices[0].V, line.V);
    EXPECT_EQ(packet.Clut, line.Clut);
    EXPECT_EQ(packet.RectWidth, line.Width);
    EXPECT_EQ(packet.RectHeight, 13);
    // Only the selected line, code 0x64, carries the list's colour. The colour of the others is
    // left unchecked.
    if (line.Code == 0x64)
    {
        EXPECT_EQ(packet.Vertices[0].Red, list.Red);
        EXPECT_EQ(packet.Vertices[0].Green, list.Green);
        EXPECT_EQ(packet.Vertices[0].Blue, list.Blue);
    }
}

TEST(MenuListLines, LinesAreDrawnLastFirstOnTwoTexturePages)
{
    const FMenuListLines list = MakeList();
    std::vector<FGpuPacket> packets;
    std::vector<std::size_t> buttons;
    DrawListLines(list, packets, buttons);

    ASSERT_EQ(packets.size(), 7u);
    EXPECT_EQ(packets[0].Code, 0xE1);
    EXPECT_EQ(packets[0].DrawMode, 0xE100001Bu);
    EXPECT_EQ(packets[1].Code, 0x62);
    // The first page, lines 2, 1 and 0: the band of row 3 is 13 rows further down and read with the odd
    // palette.
    ExpectLine(packets[2], {0x65, 24, 68, 43, 0x7801, 20}, list);
    ExpectLine(packets[3], {0x64, 24, 54, 30, 0x7801, 256}, list);
    ExpectLine(packets[4], {0x65, 24, 40, 30, 0x7800, 40}, list);
    // The next page and what is left of the wide line, 256 pixels further right.
    EXPECT_EQ(packets[5].Code, 0xE1);
    EXPECT_EQ(packets[5].DrawMode, 0xE100001Cu);
    ExpectLine(packets[6], {0x64, 280, 54, 30, 0x7801, 24}, list);
    EXPECT_TRUE(buttons.empty());
}

TEST(MenuListLines, TheBackdropFramesTheListUnlessTheFlagsSayNone)
{
    FMenuListLines list = MakeList();
    std::vector<FGpuPacket> packets;
    std::vector<std::size_t> buttons;
    DrawListLines(list, packets, buttons);
    ASSERT_GE(packets.size(), 2u);
    const FGpuPacket& backdrop = packets[1];
    EXPECT_EQ(backdrop.Code, 0x62);
    // The frame reaches 7 pixels left of the list's X (24 - 7) and 5 above its Y (40 - 5). Its
    // size follows from the 72 columns of 4 pixels and the three lines of 14.
    EXPECT_EQ(backdrop.Vertices[0].X, 17);
    EXPECT_EQ(backdrop.Vertices[0].Y, 35);
    EXPECT_EQ(backdrop.RectWidth, 72 * 4 + 13);
    EXPECT_EQ(backdrop.RectHeight, 3 * 14 + 10);
    EXPECT_EQ(backdrop.Vertices[0].Red, 0);
    EXPECT_EQ(backdrop.Vertices[0].Green, 0);
    EXPECT_EQ(backdrop.Vertices[0].Blue, 0);

    // Only the backdrop may go missing; the page packet then comes first and the rest keeps its
    // number.
    list.Flags = MenuListFlags::NoBackdrop;
    std::vector<FGpuPacket> bare;
    DrawListLines(list, bare, buttons);
    ASSERT_EQ(bare.size(), packets.size() - 1);
    EXPECT_EQ(bare[0].Code, 0xE1);
    for (const FGpuPacket& packet : bare)
        EXPECT_NE(packet.Code, 0x62);
}

TEST(MenuListLines, AWideFontCountsWidthsInPixels)
{
    FMenuListLines list = MakeList();
    list.WideFont = true;
    list.Selected = MenuListNoSelection;
    list.Lines = {{300, 0, false}, {256, 2, false}, {0, 1, false}};
    std::vector<FGpuPacket> packets;
    std::vector<std::size_t> buttons;
    DrawListLines(list, packets, buttons);
    ASSERT_EQ(packets.size(), 6u);
    // Line 2 is empty; line 1 fills the first page exactly, so only line 0 goes on.
    ExpectLine(packets[2], {0x65, 24, 54, 43, 0x7800, 256}, list);
    ExpectLine(packets[3], {0x65, 24, 40, 30, 0x7800, 256}, list);
    EXPECT_EQ(packets[4].Code, 0xE1);
    ExpectLine(packets[5], {0x65, 280, 40, 30, 0x7800, 44}, list);
}

TEST(MenuListLines, Line255IsNeverTakenForTheSelection)
{
    FMenuListLines list = MakeList();
    list.LineCount = 256;
    list.Lines.assign(256, FMenuListLine{2, 0, false});
    const struct
    {
        std::uint8_t Selected;
        std::size_t Tinted;
    } cases[] = {{MenuListNoSelection, 0}, {254, 1}, {0, 1}};
    for (const auto& c : cases)
    {
        list.Selected = c.Selected;
        std::vector<FGpuPacket> packets;
        std::vector<std::size_t> buttons;
        DrawListLines(list, packets, buttons);
        std::size_t tinted = 0;
        for (const FGpuPacket& packet : packets)
            tinted += packet.Code == 0x64 ? 1 : 0;
        EXPECT_EQ(tinted, c.Tinted) << int{c.Selected};
    }
}

TEST(MenuListLines, ThePacketsOfLinesShowingButtonsAreRecorded)
{
    FMenuListLines list = MakeList();
    list.Lines[1].ShowsButtons = true;
    list.Lines[2].ShowsButtons = true;
    // Packets already in the list count: the indexes are the packets' own.
    std::vector<FGpuPacket> packets(3);
    std::vector<std::size_t> buttons{99};
    DrawListLines(list, packets, buttons);
    ASSERT_EQ(packets.size(), 10u);
    EXPECT_EQ(buttons, (std::vector<std::size_t>{99, 5, 6, 9}));
}

TEST(MenuListLines, NothingIsDrawnOfAHiddenListOrOfLinesItDoesNotHave)
{
    FMenuListLines list = MakeList();
    list.Shown = false;
    std::vector<FGpuPacket> packets;
    std::vector<std::size_t> buttons;
    DrawListLines(list, packets, buttons);
    EXPECT_TRUE(packets.empty());

    // Lines past the records given are skipped (the backdrop still spans the count); a negative count
    // draws none.
    const struct
    {
        std::int32_t Count;
        std::size_t Packets;
        std::int16_t BackdropHeight;
    } cases[] = {{9, 7, 9 * 14 + 10}, {2000000000, 7, 6154}, {-2, 3, -18}, {0, 3, 10}};
    for (const auto& c : cases)
    {
        list = MakeList();
        list.LineCount = c.Count;
        packets.clear();
        DrawListLines(list, packets, buttons);
        ASSERT_EQ(packets.size(), c.Packets) << c.Count;
        EXPECT_EQ(packets[1].RectHeight, c.BackdropHeight) << c.Count;
    }
}

// --- Text windows ---------------------------------------------------------------------------------------

const FMesFont& Font()
{
    // The font is parsed on the first call and kept until the program ends, so the reference and
    // the pointers taken from it stay valid across tests.
    static const FMesFont font = []
    {
        TResult<FMesFont> parsed = FMesFont::Parse(BuildMesFontFile(), FGlyphBitmap{});
        if (!parsed)
            ADD_FAILURE() << parsed.ErrorText();
        return std::move(*parsed);
    }();
    return font;
}

FTypedGlyph Glyph(std::uint8_t code, std::int16_t x)
{
    return {0, code, x, 0};
}

// The band as the glyphs would leave it when drawn straight into a fresh one.
std::vector<std::uint16_t> Band(std::size_t rowUnits,
                                std::initializer_list<std::pair<FTypedGlyph, int>> glyphs)
{
    // Starts zeroed and draws in the order given, with 13 rows per band. The second member of each
    // pair picks the bit pair: 0 for an even line, 1 for an odd one.
    std::vector<std::uint16_t> units(rowUnits * 13, 0);
    for (const auto& [glyph, layer] : glyphs)
        DrawGlyphToVram(&Font(), glyph.Code().FontValue(), units, static_cast<std::uint32_t>(rowUnits),
                        glyph.X, layer, glyph.Order);
    return units;
}

TEST(MenuTextLines, EachRunOnAnotherLineIsUploadedThenTheCurrentLine)
{
    const FTypedGlyph glyphs[] = {Glyph(40, 0), Glyph(41, 3), Glyph(50, 6), Glyph(51, 9), Glyph(52, 12)};
    // Line 0, then line 3 (the current one, in the odd bit pair of band 1) to the end, then line 2.
    const FMenuTextRun runs[] = {{0, 2, 0}, {2, MenuTextRunToEnd, 3}, {0, 1, 2}};
    FMenuTextLines window;
    window.Shown = true;
    window.ImageX = 320;
    window.ImageY = 100;
    window.ImageWidth = 20;
    window.Glyphs = glyphs;
    window.Runs = runs;
    window.CurrentLine = 3;

    std::vector<std::uint16_t> pixels;
    std::vector<FVramImage> uploads;
    DrawTextLines(pixels, &Font(), window, uploads);
    // The row is three units wider than the image: 20 + 3 = 23. The empty buffer is grown to that
    // size.
    EXPECT_EQ(pixels.size(), 23u * 13u);
    ASSERT_EQ(uploads.size(), 3u);

    const struct
    {
        std::uint16_t Y;
        std::vector<std::uint16_t> Units;
    } expected[] = {
        {100, Band(23, {{glyphs[0], 0}, {glyphs[1], 0}})},
        {113, Band(23, {{glyphs[0], 0},
                        {glyphs[1], 0},
                        {glyphs[2], 1},
                        {glyphs[3], 1},
                        {glyphs[4], 1},
                        {glyphs[0], 0}})},
        {113, Band(23, {{glyphs[0], 0},
                        {glyphs[1], 0},
                        {glyphs[2], 1},
                        {glyphs[3], 1},
                        {glyphs[4], 1},
                        {glyphs[0], 0}})},
    };
    for (std::size_t k = 0; k < uploads.size(); ++k)
    {
        EXPECT_EQ(uploads[k].X, 320) << k;
        EXPECT_EQ(uploads[k].Y, expected[k].Y) << k;
        EXPECT_EQ(uploads[k].Width, 23) << k;
        EXPECT_EQ(uploads[k].Height, 13) << k;
        EXPECT_EQ(uploads[k].Tag, MenuImageTag::TextLines) << k;
        EXPECT_EQ(uploads[k].Units, expected[k].Units) << k;
    }
    // The odd line's glyphs went into bit pair 1 only.
    bool oddPair = false;
    for (std::size_t u = 6; u < 15; ++u)
        for (std::size_t row = 0; row < 13; ++row)
            oddPair = oddPair || (pixels[row * 23 + u] & 0xCCCC) != 0;
    EXPECT_TRUE(oddPair);
}

TEST(MenuTextLines, TheBufferKeepsWhatItHeldAndRunsStayInsideTheGlyphs)
{
    const FTypedGlyph glyphs[] = {Glyph(40, 0), Glyph(41, 3)};
    // A run starting past the glyphs draws nothing; counts past the end stop there.
    const FMenuTextRun runs[] = {{7, 3, 1}, {-4, 99, 1}};
    FMenuTextLines window;
    window.Shown = true;
    window.ImageWidth = 5;
    window.Glyphs = glyphs;
    window.Runs = runs;
    window.CurrentLine = 1;

    // Already the size that a width of 5 needs (5 + 3 units by 13 rows), so the call keeps the
    // contents and the mark in the last unit must survive.
    std::vector<std::uint16_t> pixels(8 * 13, 0);
    pixels.back() = 0xABCD; // outside every glyph of this window
    std::vector<FVramImage> uploads;
    DrawTextLines(pixels, &Font(), window, uploads);
    ASSERT_EQ(uploads.size(), 1u);
    std::vector<std::uint16_t> expected = Band(8, {{glyphs[0], 1}, {glyphs[1], 1}});
    expected.back() = 0xABCD;
    EXPECT_EQ(uploads[0].Units, expected);
    EXPECT_EQ(uploads[0].Y, 0);
}

TEST(MenuTextLines, AHiddenWindowOrAnImageWithoutWidthUploadsNothing)
{
    const FTypedGlyph glyphs[] = {Glyph(40, 0)};
    const FMenuTextRun runs[] = {{0, 1, 0}};
    FMenuTextLines window;
    window.Glyphs = glyphs;
    window.Runs = runs;
    window.ImageWidth = 20;
    std::vector<std::uint16_t> pixels(4, 7);
    std::vector<FVramImage> uploads;
    DrawTextLines(pixels, &Font(), window, uploads);
    EXPECT_TRUE(uploads.empty());
    // A hidden window returns before the buffer is resized: the four units keep both their number
    // and their value.
    EXPECT_EQ(pixels, std::vector<std::uint16_t>(4, 7));

    // A width that leaves the band no unit: nothing to draw into and nothing to upload.
    window.Shown = true;
    // -3 is the edge, as -3 + 3 leaves 0 units. The smallest 32-bit value is written as a
    // subtraction because 2147483648 does not fit a 32-bit int before the minus sign applies.
    for (const std::int32_t width : {-3, -40, -2147483647 - 1})
    {
        window.ImageWidth = width;
        DrawTextLines(pixels, &Font(), window, uploads);
        EXPECT_TRUE(uploads.empty()) << width;
        EXPECT_TRUE(pixels.empty()) << width;
    }
}

} // namespace
