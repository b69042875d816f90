/*
 * Builds font files from small layouts and checks what the parsed font answers: header fields,
 * glyph rows, widths, button and symbol codes, and outlines. Most tests go through one helper that
 * writes the layout as bytes and parses it, and take the expected glyphs from the same layout, so
 * file and expectation change together. The glyph FFFF comes from bytes of its own, beside the
 * file. Pictures are recognised by checksums in a catalogue, which is empty unless a test fills
 * it. Outlines are compared with a slow, plain calculation kept here.
 */
#include "core/text/MesFont.h"

#include "core/base/Checksums.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr auto One = Support::OneByteFontCode;
// The font's key for a two-byte code has the lead byte low: FE 05 becomes 0x05FE.
constexpr std::uint16_t Two(std::uint8_t lead, std::uint8_t code)
{
    return FGlyphCode{lead, code}.FontValue();
}

// Built once and kept for the whole run, so the reference stays valid. The seed 0xFFFF is repeated
// where the lookup test expects this glyph.
const FGlyphBitmap& ExtraBitmap()
{
    static const FGlyphBitmap extra = Support::ToGlyphBitmap(Support::MakeTestGlyph(0xFFFF));
    return extra;
}

// For layouts that must parse, as the font is taken out of the result. Tests of refusals call the
// parser themselves.
FMesFont ParseSpec(const Support::FFontFileLayout& layout, const FMesFontCatalogue& catalogue = {})
{
    TResult<FMesFont> font = FMesFont::Parse(Support::BuildMesFontFile(layout), ExtraBitmap(), catalogue);
    EXPECT_TRUE(font) << font.ErrorText();
    return std::move(*font);
}

TEST(MesFontParse, RefusesShortFontsAndHeadersPastTheFile)
{
    const FBytes good = Support::BuildMesFontFile();
    struct FCase
    {
        const char* Name;
        FBytes File;
        std::size_t ExtraBytes;
        std::string Error;
    };
    FBytes past = good;
    // The header's size is the 16-bit number at byte 2, low byte first. One more than the file's
    // length is the smallest value that must be refused.
    StoreU16Le(past.data() + 2, static_cast<std::uint16_t>(std::min<std::size_t>(past.size() + 1, 0xFFFF)));
    FBytes headerOnly(16, 0);
    StoreU16Le(headerOnly.data() + 2, 16);
    // The limits are 14 bytes for the file and 22 for the extra glyph, which is 11 rows of 2
    // bytes. A header that fills the whole file is accepted and leaves no glyph data, and a header
    // size of 0 is accepted too. An empty error text means that the font was parsed.
    const std::vector<FCase> cases = {
        {"13 bytes", FBytes(13, 0), 22, "the message font is too short"},
        {"no extra glyph", good, 21, "the message font is too short"},
        {"a header past the file", past, 22, "the message font's glyphs lie outside it"},
        {"a header as long as the file", headerOnly, 22, ""},
        {"fourteen bytes and no header size", FBytes(14, 0), 22, ""},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FBytes extra(c.ExtraBytes, 0x55);
        EXPECT_EQ(FMesFont::Parse(c.File, extra).ErrorText(), c.Error);
    }
}

TEST(MesFontParse, ReadsTheHeaderFields)
{
    // The numbers set here all differ from one another, so two header fields read in each other's
    // place would be noticed.
    Support::FFontFileLayout layout;
    layout.HeaderSize = 20;
    layout.NarrowCount = 70;
    layout.NarrowLimit = 40;
    layout.FirstCode = 12;
    const FBytes file = Support::BuildMesFontFile(layout);
    const FMesFont font = ParseSpec(layout);
    EXPECT_EQ(font.FirstLead(), 0xFE);
    EXPECT_EQ(font.TwoByteOffset(), Support::TwoByteOffsetOf(layout));
    EXPECT_EQ(font.NarrowCount(), 70u);
    EXPECT_EQ(font.NarrowLimit(), 40u);
    EXPECT_EQ(font.FirstCode(), 12u);
    // Header and glyph data together are the whole file, split at byte 20, with nothing dropped
    // between them.
    EXPECT_EQ(font.HeaderBytes(), FBytes(file.begin(), file.begin() + 20));
    EXPECT_EQ(font.GlyphData(), FBytes(file.begin() + 20, file.end()));
    EXPECT_EQ(font.ExtraGlyph(), ExtraBitmap());
    EXPECT_FALSE(font.IsProportional());
    EXPECT_EQ(font.ButtonGlyphFlags(), 0);
    EXPECT_EQ(font.MarkedCode(), std::nullopt);
    EXPECT_TRUE(font.WidthOverrides().empty());
}

TEST(MesFontGlyphs, LooksCodesUpByLeadAndCodeByte)
{
    Support::FFontFileLayout layout;
    // FE takes the first 256 and FF the remaining 2, so FF 01 is the last glyph and FF 02 lies
    // just past the data.
    layout.TwoByteGlyphs = 258; // FE 00 to FF 01
    const FMesFont font = ParseSpec(layout);
    struct FCase
    {
        const char* Name;
        std::uint16_t Code;
        bool Present;
    };
    const std::vector<FCase> cases = {
        {"code 0 00", One(0), false},
        {"below the first code", One(15), false},
        {"the first code", One(16), true},
        {"the last one-byte code", One(253), true},
        {"FE 00", Two(0xFE, 0x00), true},
        {"FE 3C", Two(0xFE, 0x3C), true},
        {"FF 01, a two-byte code", Two(0xFF, 0x01), true},
        {"FF 02, past the glyph data", Two(0xFF, 0x02), false},
        {"a lead below the first lead", Two(0xFD, 0x00), false},
        {"the extra glyph", 0xFFFF, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::optional<FGlyphRows> rows = font.GlyphRows(c.Code);
        ASSERT_EQ(rows.has_value(), c.Present);
        // Rows and bitmap are two forms of the same lookup and must agree on which codes exist.
        ASSERT_EQ(font.GlyphBitmap(c.Code).has_value(), c.Present);
        if (c.Present)
        {
            EXPECT_EQ(*rows, c.Code == 0xFFFF ? Support::MakeTestGlyph(0xFFFF)
                                              : Support::GlyphOfLayout(layout, c.Code));
            EXPECT_EQ(*font.GlyphBitmap(c.Code), Support::ToGlyphBitmap(*rows));
        }
    }

    // With one-byte glyphs only up to 99, code 100 lies past the data.
    Support::FFontFileLayout small;
    // 84 glyphs from code 16 on end at 16 + 84 - 1 = 99.
    small.OneByteGlyphs = 84;
    small.TwoByteGlyphs = 0;
    const FMesFont few = ParseSpec(small);
    EXPECT_TRUE(few.GlyphRows(One(99)));
    EXPECT_FALSE(few.GlyphRows(One(100)));
    EXPECT_TRUE(few.GlyphRows(0xFFFF)) << "the extra glyph is always there";
}

TEST(MesFontGlyphs, RowsOfAByteReadTheHeaderBelowTheFirstCode)
{
    Support::FFontFileLayout layout;
    // A glyph takes 22 bytes and code 16 starts at byte 30. So code 15 starts at 30 - 22 = 8, and
    // code 14 at 30 - 44 = -14.
    layout.HeaderSize = 30; // bytes 14 to 29 are A0 to AF
    layout.OneByteGlyphs = 10;
    layout.TwoByteGlyphs = 0;
    const FMesFont font = ParseSpec(layout);
    // Ten glyphs from code 16 on: 20 is among them, and 26 is the first one after the last.
    EXPECT_EQ(font.GlyphRowsOfByte(20), Support::GlyphOfLayout(layout, One(20)));
    EXPECT_EQ(font.GlyphRowsOfByte(26), FGlyphRows{}) << "past the glyph data";
    // Code 15 reads the file's bytes 8 to 29: header fields, then A0 to AF.
    const FBytes file = Support::BuildMesFontFile(layout);
    // The rows are expected exactly as the bytes stand, high byte first, with the four bits past
    // column 11 kept.
    FGlyphRows expected{};
    for (std::size_t r = 0; r < 11; ++r)
        expected[r] = LoadU16Be(file.data() + 8 + 2 * r);
    EXPECT_EQ(font.GlyphRowsOfByte(15), expected);
    // Code 14 starts 14 bytes before the file: those read as 0.
    FGlyphRows before{};
    // The 14 bytes before the file are rows 0 to 6. Row 7 is the first with real bytes, at 2 x 7 -
    // 14 = 0.
    for (std::size_t r = 7; r < 11; ++r)
        before[r] = LoadU16Be(file.data() + 2 * r - 14);
    EXPECT_EQ(font.GlyphRowsOfByte(14), before);
    EXPECT_EQ(font.GlyphRowsOfByte(0), FGlyphRows{});
    EXPECT_FALSE(font.GlyphBitmap(One(15))) << "yet the code has no glyph";
}

// A row holds its 12 columns in the upper bits, so 0xFFFF is stored as 0xFFF0. Codes without a
// glyph, below the first code or past the data, return false.
TEST(MesFontGlyphs, SettingRowsClearsTheUnusedColumns)
{
    FMesFont font = ParseSpec({});
    FGlyphRows rows{};
    rows.fill(0xFFFF);
    EXPECT_TRUE(font.SetGlyphRows(One(40), rows));
    FGlyphRows stored{};
    stored.fill(0xFFF0);
    EXPECT_EQ(font.GlyphRows(One(40)), stored);
    EXPECT_TRUE(font.SetGlyphRows(0xFFFF, rows));
    EXPECT_EQ(font.GlyphRows(0xFFFF), stored);
    EXPECT_FALSE(font.SetGlyphRows(One(10), rows));
    EXPECT_FALSE(font.SetGlyphRows(Two(0xFE, 0x80), rows));
}

TEST(MesFontWidths, NarrowAndWideInFixedMode)
{
    Support::FFontFileLayout layout;
    layout.NarrowLimit = 40;
    FMesFont font = ParseSpec(layout);
    struct FCase
    {
        std::uint16_t Code;
        int Width;
    };
    // One-byte codes are narrow up to 96, also below the first code, as 3 shows. For the lead FE
    // the second byte is compared with the limit 40: 0x27 is 39 and narrow, 0x28 is 40 and wide.
    // FF 05 is wide although 5 is below the limit, so the limit belongs to FE alone.
    for (const FCase& c :
         {FCase{One(16), 2}, FCase{One(96), 2}, FCase{One(97), 3}, FCase{One(253), 3}, FCase{One(3), 2},
          FCase{Two(0xFE, 0x27), 2}, FCase{Two(0xFE, 0x28), 3}, FCase{Two(0xFF, 0x05), 3}, FCase{0xFFFF, 3}})
    {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(font.GlyphWidthClass(c.Code), c.Width);
    }
    // An override goes before the header's rule in both directions, narrow to wide and wide to
    // narrow.
    font.SetWidthOverride(One(16), 3);
    font.SetWidthOverride(Two(0xFE, 0x28), 2);
    EXPECT_EQ(font.GlyphWidthClass(One(16)), 3);
    EXPECT_EQ(font.GlyphWidthClass(Two(0xFE, 0x28)), 2);
    EXPECT_EQ(font.WidthOverrides().size(), 2u);
}

TEST(MesFontButtons, EachButtonRowByItsPictureCrc)
{
    const Support::FFontFileLayout layout;
    // Checksums of the layout's own glyphs at the four button codes, so each of them matches.
    const FMesFontCatalogue all = Support::MakeTestCatalogue(layout, std::nullopt);
    const FMesFont font = ParseSpec(layout, all);
    EXPECT_EQ(font.ButtonGlyphFlags(), 0x0F);
    EXPECT_EQ(font.ButtonOfGlyph(One(110)), EPadButton::Circle);
    EXPECT_EQ(font.ButtonOfGlyph(One(111)), EPadButton::Square);
    EXPECT_EQ(font.ButtonOfGlyph(One(112)), EPadButton::Triangle);
    EXPECT_EQ(font.ButtonOfGlyph(One(127)), EPadButton::Cross);
    // The neighbours of the button codes have no button, and neither has FE with the second byte
    // 110: the whole code counts, not its last byte.
    for (const std::uint16_t other : {One(113), One(126), Two(0xFE, 110), One(0)})
        EXPECT_EQ(font.ButtonOfGlyph(other), std::nullopt);

    for (std::size_t row = 0; row < ButtonGlyphs.size(); ++row)
    {
        SCOPED_TRACE(row);
        FMesFontCatalogue one;
        one.ButtonGlyphCrcs[row] = all.ButtonGlyphCrcs[row];
        const FMesFont single = ParseSpec(layout, one);
        // Bit n of the flags stands for row n of the button table, so a single known picture sets
        // a single bit.
        EXPECT_EQ(single.ButtonGlyphFlags(), 1u << row);
        for (std::size_t other = 0; other < ButtonGlyphs.size(); ++other)
            EXPECT_EQ(single.ButtonOfGlyph(One(ButtonGlyphs[other].Code)).has_value(), other == row);
        // A disc whose picture differs from the standard one has no button glyph there.
        FMesFontCatalogue wrong;
        // One changed bit in the checksum is enough for no match.
        wrong.ButtonGlyphCrcs[row] = *all.ButtonGlyphCrcs[row] ^ 1;
        EXPECT_EQ(ParseSpec(layout, wrong).ButtonGlyphFlags(), 0);
    }

    EXPECT_EQ(ParseSpec(layout).ButtonGlyphFlags(), 0) << "the built-in catalogue knows no picture";

    // A button code below the first code, or past the glyph data, is not compared.
    Support::FFontFileLayout late = layout;
    // Of 110, 111, 112 and 127 only 111 and 112 lie within 111 to 125. They are rows 1 and 2,
    // which gives the flags 2 + 4 = 6.
    late.FirstCode = 111;
    late.OneByteGlyphs = 15; // 111 to 125
    late.TwoByteGlyphs = 0;
    EXPECT_EQ(ParseSpec(late, Support::MakeTestCatalogue(late, std::nullopt)).ButtonGlyphFlags(), 0x06);
}

TEST(MesFontMarkedSymbol, TheFirstCodeWithThePicture)
{
    Support::FFontFileLayout layout;
    const FGlyphRows symbol = Support::MakeTestGlyph(777);
    // The same picture at two codes: the search goes upwards and stops at 180.
    layout.Glyphs[One(180)] = symbol;
    layout.Glyphs[One(200)] = symbol;
    FMesFontCatalogue catalogue;
    catalogue.MarkedSymbolCrc = Crc32(Support::ToGlyphBitmap(symbol));
    EXPECT_EQ(ParseSpec(layout, catalogue).MarkedCode(), 180);

    Support::FFontFileLayout lowLead = layout;
    // Both copies lie above 150, where bytes are lead bytes and no codes of their own.
    lowLead.FirstLead = 150;
    EXPECT_EQ(ParseSpec(lowLead, catalogue).MarkedCode(), std::nullopt) << "only codes below the first lead";

    Support::FFontFileLayout noLead = layout;
    // A first lead of 0 sets no upper end to the search. With the copy at 180 gone, it must go on
    // to 200.
    noLead.FirstLead = 0;
    noLead.Glyphs.erase(One(180));
    EXPECT_EQ(ParseSpec(noLead, catalogue).MarkedCode(), 200);

    EXPECT_EQ(ParseSpec(layout).MarkedCode(), std::nullopt);
}

// The outline as the cell's definition reads: bit 0 the glyph pixel up and left of the cell, bit 1 any
// of that pixel's eight neighbours.
FGlyphOutline ReferenceOutline(const FGlyphRows& rows)
{
    // Pixels outside the 11 x 12 glyph read as blank, so the loops below need no special case at
    // the edges.
    const auto pixel = [&rows](int r, int c) {
        return r >= 0 && r < 11 && c >= 0 && c < 12 &&
               (rows[static_cast<std::size_t>(r)] & (0x8000u >> c)) != 0;
    };
    // 13 rows hold the glyph's 11 and one line of outline above and below. The 12 columns leave no
    // such room: with the shift by one, glyph column 11 would fall on cell column 12.
    FGlyphOutline cells{};
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 12; ++c)
        {
            bool around = false;
            // The pixel itself is left out, so a lone pixel gives 1 and one with a neighbour gives
            // 3.
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    around = around || ((dr != 0 || dc != 0) && pixel(r - 1 + dr, c - 1 + dc));
            cells[static_cast<std::size_t>(r * 12 + c)] =
                static_cast<std::uint8_t>((pixel(r - 1, c - 1) ? 1 : 0) | (around ? 2 : 0));
        }
    return cells;
}

TEST(MesFontOutline, OnePixelAroundTheGlyph)
{
    Support::FFontFileLayout layout;
    layout.Glyphs[One(40)] = Support::GlyphWithPixels({{0, 0}});
    layout.Glyphs[One(41)] = Support::GlyphWithPixels({{0, 11}});
    layout.Glyphs[One(42)] = Support::GlyphWithPixels({{10, 0}, {5, 5}, {5, 6}});
    FGlyphRows low{};
    low.fill(0x000F); // columns 12 to 15 are not the glyph's
    layout.Glyphs[One(43)] = low;
    const FMesFont font = ParseSpec(layout);

    const FGlyphOutline corner = font.GlyphOutline(One(40));
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 12; ++c)
        {
            // The pixel at row 0, column 0 lands in cell row 1, column 1, and the eight cells
            // around it hold the outline.
            const int expected = (r == 1 && c == 1) ? 1 : (r <= 2 && c <= 2) ? 2 : 0;
            EXPECT_EQ(corner[static_cast<std::size_t>(r * 12 + c)], expected) << r << ", " << c;
        }
    // The twelfth column is cut; its outline still shows.
    const FGlyphOutline edge = font.GlyphOutline(One(41));
    // The pixel would be in cell row 1, column 12, outside the cell. Of its outline only the left
    // side remains, column 11 in rows 0 to 2.
    EXPECT_EQ(edge[0 * 12 + 11], 2);
    EXPECT_EQ(edge[1 * 12 + 11], 2);
    EXPECT_EQ(edge[2 * 12 + 11], 2);
    EXPECT_EQ(std::count(edge.begin(), edge.end(), 1), 0);
    // Bits past column 11 make neither pixels nor outline.
    EXPECT_EQ(font.GlyphOutline(One(43)), FGlyphOutline{});
    EXPECT_EQ(font.GlyphOutline(One(3)), FGlyphOutline{}) << "no glyph, an empty cell";

    for (const std::uint16_t code : {One(42), One(16), One(200), Two(0xFE, 0x10), std::uint16_t{0xFFFF}})
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(font.GlyphOutline(code), ReferenceOutline(*font.GlyphRows(code)));
    }
    // A fixed seed makes each run draw the same glyphs, so a failure can be repeated.
    std::mt19937 random(7);
    FMesFont scratch = ParseSpec({});
    for (int round = 0; round < 200; ++round)
    {
        FGlyphRows rows{};
        // Two random values joined by "and" set about a quarter of the pixels. That leaves gaps,
        // so cells with a pixel only, an outline only, both and neither can all appear.
        for (std::uint16_t& row : rows)
            row = static_cast<std::uint16_t>(random() & random() & 0xFFF0);
        ASSERT_TRUE(scratch.SetGlyphRows(One(50), rows));
        ASSERT_EQ(scratch.GlyphOutline(One(50)), ReferenceOutline(rows));
    }
}

} // namespace
} // namespace Varnoth
