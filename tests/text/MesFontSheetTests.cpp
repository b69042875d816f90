// The player's font sheet: "font.tsv" line by line with its warnings, the picture's grid at every scale,
// glyph pixels from blocks of alpha, the export's files read back as the same font, and the sheet's
// glyphs and widths put into fonts of both modes.

#include "core/text/MesFontSheet.h"

#include "core/text/MessageOverrides.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr FGlyphCode One(std::uint8_t code)
{
    return FGlyphCode::OneByte(code);
}
constexpr FGlyphCode Fe(std::uint8_t code)
{
    return {0xFE, code};
}

// Keeps the sheet's own order and its repeats, so a comparison with this list also checks which
// line came first and that a code named twice stays listed twice.
std::vector<FGlyphCode> GlyphCodes(const FMesFontSheet& sheet)
{
    std::vector<FGlyphCode> codes;
    for (const FFontSheetGlyph& glyph : sheet.Glyphs)
        codes.push_back(glyph.Code);
    return codes;
}

// Runs the reader and turns a refusal into a failed expectation with its text. That expectation
// does not end the test, so the result can be null and callers assert it before use. A null
// picture is allowed: the sheet then holds characters and widths but no glyphs.
std::shared_ptr<const FMesFontSheet> Read(std::string_view table, const FRgbaImage* picture,
                                          const Support::FWarningCollector& warnings)
{
    TResult<std::shared_ptr<const FMesFontSheet>> sheet = ReadMesFontSheet(table, picture, warnings.Sink());
    EXPECT_TRUE(sheet) << sheet.ErrorText();
    return sheet ? *sheet : nullptr;
}

TEST(FontSheetCodes, CellsCodesAndTheirHexadecimalForm)
{
    // The grid's order is one-byte codes first: cell 237 is 0x10 + 237 = 0xFD. Cell 238 starts the
    // FE codes, so cell 298 is FE with 298 - 238 = 60 = 0x3C, and cell 299 is the extra glyph
    // FFFF. Each pair sits on an edge between these ranges, where an offset wrong by one would
    // show.
    const std::vector<std::pair<std::int32_t, FGlyphCode>> cells = {{0, One(0x10)},   {80, One(0x60)},
                                                                    {237, One(0xFD)}, {238, Fe(0x00)},
                                                                    {298, Fe(0x3C)},  {299, {0xFF, 0xFF}}};
    for (const auto& [cell, code] : cells)
        EXPECT_EQ(FontSheetCellCode(cell), code) << cell;

    // Two digits are a one-byte code, four a two-byte one, in either case of letters. The refused
    // ones are the near misses: 0F is just below 10, FE is a lead byte without its code, FE3D is
    // one past the last, 0041 has no valid lead byte, and a blank in front is not skipped.
    const std::vector<std::pair<std::string, std::optional<FGlyphCode>>> texts = {
        {"10", One(0x10)},      {"41", One(0x41)},        {"fd", One(0xFD)},      {"FE00", Fe(0x00)},
        {"fe3c", Fe(0x3C)},     {"FFFF", {{0xFF, 0xFF}}}, {"0F", std::nullopt},   {"FE", std::nullopt},
        {"FE3D", std::nullopt}, {"FF00", std::nullopt},   {"0041", std::nullopt}, {"4", std::nullopt},
        {"041", std::nullopt},  {"4G", std::nullopt},     {"", std::nullopt},     {" 41", std::nullopt},
    };
    for (const auto& [text, code] : texts)
        EXPECT_EQ(ParseFontSheetCode(text), code) << text;

    // Formatting does not check the range: 0A is no code of the sheet, yet it is written, with its
    // leading zero.
    EXPECT_EQ(FormatGlyphCodeHex(One(0x0A)), "0A");
    EXPECT_EQ(FormatGlyphCodeHex(One(0xFD)), "FD");
    EXPECT_EQ(FormatGlyphCodeHex(Fe(0x3C)), "FE3C");
    EXPECT_EQ(FormatGlyphCodeHex({0xFF, 0xFF}), "FFFF");
    // 96 is 0x60 and 97 is 0x61, so the default changes between them. Two-byte codes are wide by
    // default whatever their second byte.
    EXPECT_TRUE(IsNarrowByDefault(One(96)));
    EXPECT_FALSE(IsNarrowByDefault(One(97)));
    EXPECT_FALSE(IsNarrowByDefault(Fe(0x05)));
}

TEST(FontSheetTable, LinesAndTheirWarnings)
{
    // The tail shared by each warning about a line left out. The cases put "font.tsv line N"
    // before it, so the wording is kept in one place.
    const std::string cellProblem =
        ": a cell is a glyph's code (10 to FD, FE00 to FE3C, FFFF) and its number in the "
        "sheet: the line is left out";
    struct FCase
    {
        const char* Name;
        std::string Table;
        std::vector<FGlyphCode> Glyphs;
        std::vector<std::string> Warnings;
        // Holds only widths that differ from the default, keyed with the lead byte high (0xFE05)
        // and counted in units of four pixels: 2 for 8 pixels, 3 for 12.
        FGlyphWidthMap Widths;
    };
    // Cells run from 0 to 303, as the grid has 16 x 19 = 304 of them, so 304 is the first one
    // refused and "0303" is still 303. In the widths case 41 is narrow by default and 12 is stored
    // as 3, while 42 with 8 states the default and is not stored; FE05 and 61 are wide by default
    // and 8 is stored as 2. A wrong width or character costs only that field: the line's glyph
    // stays in the list, unlike a line with a wrong code or cell.
    const std::vector<FCase> cases = {
        {"a code and a cell only", "41\t49", {One(0x41)}, {}, {}},
        {"the export's header and a line with its uses",
         "code\tcell\twidth\tcharacter\tuses\n41\t49\t\t\t3\n",
         {One(0x41)},
         {},
         {}},
        {"codes and cells that are none",
         "0F\t1\nFE3D\t1\nFF00\t1\n41\t304\n41\n41\t\n41\t12345\n41\tx\n10\t-1\n",
         {},
         {"font.tsv line 1" + cellProblem, "font.tsv line 2" + cellProblem, "font.tsv line 3" + cellProblem,
          "font.tsv line 4" + cellProblem, "font.tsv line 5" + cellProblem, "font.tsv line 6" + cellProblem,
          "font.tsv line 7" + cellProblem, "font.tsv line 8" + cellProblem, "font.tsv line 9" + cellProblem},
         {}},
        {"the spare cells of the grid's last row",
         "41\t300\n42\t301\n43\t302\nFFFF\t0303\n",
         {One(0x41), One(0x42), One(0x43), {0xFF, 0xFF}},
         {},
         {}},
        {"empty lines count", "\n\n0F\t1\n\n41\t2", {One(0x41)}, {"font.tsv line 3" + cellProblem}, {}},
        {"widths: stored where they differ from the glyph's default",
         "41\t1\t12\n42\t2\t8\nFE05\t243\t8\nFE06\t244\t12\n61\t3\t8\n",
         {One(0x41), One(0x42), Fe(0x05), Fe(0x06), One(0x61)},
         {},
         {{0x41, 3}, {0xFE05, 2}, {0x61, 2}}},
        {"a width of neither 8 nor 12",
         "41\t1\t10\nFE05\t2\t8px",
         {One(0x41), Fe(0x05)},
         {"font.tsv line 1: a glyph is 8 or 12 pixels wide: 41 keeps its own width",
          "font.tsv line 2: a glyph is 8 or 12 pixels wide: FE05 keeps its own width"},
         {}},
        {"line ends of carriage return and line feed",
         "41\t1\t12\r\n0F\t1\r\n42\t2\r\n",
         {One(0x41), One(0x42)},
         {"font.tsv line 2" + cellProblem},
         {{0x41, 3}}},
        {"a byte order mark before the header",
         "\xEF\xBB\xBF"
         "code\tcell\n41\t1\n",
         {One(0x41)},
         {},
         {}},
        {"characters that are not one",
         "41\t1\t\tab\n42\t2\t\t{\n45\t5\t\t}\n46\t6\t\t\xC3\n",
         {One(0x41), One(0x42), One(0x45), One(0x46)},
         {"font.tsv line 1: a glyph stands for one character: 41 keeps its own",
          "font.tsv line 2: a glyph stands for one character: 42 keeps its own",
          "font.tsv line 3: a glyph stands for one character: 45 keeps its own",
          "font.tsv line 4: a glyph stands for one character: 46 keeps its own"},
         {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FWarningCollector warnings;
        // A picture is needed even though it is blank, because without one the sheet lists no
        // glyphs and the comparison of codes would have nothing to look at.
        const FRgbaImage picture = Support::BlankFontSheetPicture(1);
        const std::shared_ptr<const FMesFontSheet> sheet = Read(c.Table, &picture, warnings);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(GlyphCodes(*sheet), c.Glyphs);
        // The whole list is compared, so a missing warning, an extra one or a changed order fails
        // as well.
        EXPECT_EQ(warnings.Take(), c.Warnings);
        EXPECT_EQ(sheet->Widths, c.Widths);
        EXPECT_EQ(sheet->Scale, 1);
    }
}

// A character column changes the map in both directions: the code gets the new text, and the old
// text no longer leads to a code. Without the second half, a message could still be written with a
// character whose picture has been replaced.
TEST(FontSheetTable, CharactersReplaceTheirCodesPairs)
{
    Support::FWarningCollector warnings;
    // 0x41 is "e", 0x43 "g", 0x61 the full-width digit zero.
    const std::shared_ptr<const FMesFontSheet> sheet =
        Read("41\t1\t\t\xC3\xA9\n43\t3\t\t \n61\t4\t\t\xEF\xBC\xA1\n", nullptr, warnings);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(warnings.Take().empty());
    const FGlyphCharacterMap& map = sheet->CharacterMap;
    // The replaced characters take two and three bytes in UTF-8, so one character is counted by
    // its code point and not by its bytes.
    EXPECT_EQ(map.TextOfCode(One(0x41)), "\xC3\xA9");
    EXPECT_EQ(map.CodeOfText("\xC3\xA9")->Code, One(0x41));
    EXPECT_FALSE(map.CodeOfText("e")) << "the code's former character is dropped";
    EXPECT_EQ(map.TextOfCode(One(0x43)), "g") << "a single blank changes nothing";
    EXPECT_EQ(map.TextOfCode(One(0x61)), "\xEF\xBC\xA1") << "a three-byte character";
    EXPECT_FALSE(map.CodeOfText("\xEF\xBC\x90")) << "the full-width zero lost its glyph";
    EXPECT_TRUE(sheet->Glyphs.empty()) << "no picture: characters and widths only";
    EXPECT_EQ(sheet->Scale, 0);
    EXPECT_EQ(GetGlyphCharacterMap().TextOfCode(One(0x41)), "e") << "the process-wide map is untouched";
}

TEST(FontSheetPicture, OnlyTheExportsGridAtScalesOneToSixteen)
{
    // Builds the refusal's text from the tested size, so the message must name the picture's real
    // width and height, also where they are zero or negative.
    const auto sizeError = [](std::int64_t width, std::int64_t height)
    {
        return JoinText("the font sheet's picture is ", width, " x ", height,
                        " pixels: it is the export's grid of 192 x 209, or that grid 2 to 16 times as large");
    };
    struct FCase
    {
        std::int32_t Width, Height;
        std::int32_t Scale; // 0: refused
    };
    // Both sides must be the same whole multiple of 192 and 209: 3072 x 3344 is 16 times the grid,
    // and 3264 x 3553 is 17 times and refused. 384 x 419 is one row too many, and 192 x 418 has
    // scale 1 across but 2 down.
    const std::vector<FCase> cases = {
        {192, 209, 1}, {384, 418, 2}, {3072, 3344, 16}, {384, 419, 0},   {191, 209, 0},
        {192, 418, 0}, {0, 0, 0},     {3264, 3553, 0},  {-192, -209, 0}, {192, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(JoinText(c.Width, " x ", c.Height));
        // A refused case sets only the size and leaves the pixels empty. Its expected error is the
        // one about the size, so the size has to be checked before the number of bytes.
        FRgbaImage picture;
        picture.Width = c.Width;
        picture.Height = c.Height;
        // An accepted size needs its real pixels, or the check of the byte count would refuse it.
        if (c.Scale != 0)
            picture = Support::BlankFontSheetPicture(c.Scale);
        Support::FWarningCollector warnings;
        const TResult<std::shared_ptr<const FMesFontSheet>> sheet =
            ReadMesFontSheet("41\t1", &picture, warnings.Sink());
        if (c.Scale == 0)
            EXPECT_EQ(sheet.ErrorText(), sizeError(c.Width, c.Height));
        else
        {
            ASSERT_TRUE(sheet) << sheet.ErrorText();
            EXPECT_EQ((*sheet)->Scale, c.Scale);
        }
    }

    // Four bytes a pixel give 192 x 209 x 4 = 160512. The count must match exactly: five bytes
    // fewer is refused, and so is one whole pixel more below. The empty table does not spare the
    // picture this check.
    FRgbaImage short1 = Support::BlankFontSheetPicture(1);
    short1.Pixels.resize(short1.Pixels.size() - 5);
    EXPECT_EQ(ReadMesFontSheet("", &short1, {}).ErrorText(),
              "the font sheet's picture holds 160507 bytes where its 192 x 209 pixels take 160512");
    FRgbaImage longer = Support::BlankFontSheetPicture(1);
    longer.Pixels.resize(longer.Pixels.size() + 4);
    EXPECT_EQ(ReadMesFontSheet("", &longer, {}).ErrorText(),
              "the font sheet's picture holds 160516 bytes where its 192 x 209 pixels take 160512");
}

// A block counts as set when its alphas add up to at least 128 times its number of pixels. The sum
// is compared, not each pixel, so a few strong pixels can carry weak ones.
TEST(FontSheetPicture, AGlyphPixelIsABlockWhoseAlphasReachHalf)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Scale;
        std::vector<std::uint8_t> Alphas; // the block's pixels, row by row
        bool Set;
    };
    // At scale 2 the limit is 4 x 128 = 512: 255 + 255 is 510 and stays blank, and two more alphas
    // of 1 reach it. At scale 3 it is 9 x 128 = 1152, and one 127 among the 128s gives 1151. An
    // average rounded to a whole number could hide such a miss.
    const std::vector<FCase> cases = {
        {"127 at scale 1", 1, {127}, false},
        {"128 at scale 1", 1, {128}, true},
        {"255, 255, 0, 0 at scale 2: 510 of the 512 needed", 2, {255, 255, 0, 0}, false},
        {"255, 255, 1, 1 at scale 2", 2, {255, 255, 1, 1}, true},
        {"nine of 128 at scale 3", 3, std::vector<std::uint8_t>(9, 128), true},
        {"one pixel short at scale 3", 3, {127, 128, 128, 128, 128, 128, 128, 128, 128}, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Cell 17 is not on the grid's edge, so a mistake in its row, its column or the scale
        // moves the block to another place. At scale 1 the tested pixel is x 12 + 7 = 19, y 11 + 4
        // = 15.
        FRgbaImage picture = Support::BlankFontSheetPicture(c.Scale);
        // Cell 17 (the grid's second row and column), glyph row 4, column 7.
        for (std::int32_t dy = 0; dy < c.Scale; ++dy)
            for (std::int32_t dx = 0; dx < c.Scale; ++dx)
                Support::SetFontSheetBlockPixel(picture, c.Scale, 17, 4, 7, dx, dy,
                                                c.Alphas[static_cast<std::size_t>(dy * c.Scale + dx)]);
        // The blocks around it are full and count for themselves only.
        for (const auto& [row, column] : std::vector<std::pair<int, int>>{{3, 7}, {5, 7}, {4, 6}, {4, 8}})
            Support::SetFontSheetPixel(picture, c.Scale, 17, row, column, 255);
        Support::FWarningCollector warnings;
        // Code 61 is wide by default, so pixels in columns 6 to 8 are within its width.
        const std::shared_ptr<const FMesFontSheet> sheet = Read("61\t17", &picture, warnings);
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->Glyphs.size(), 1u);
        // Column c is the bit 0x8000 >> c. Rows 3 and 5 are 0x0100, and row 4 is 0x0280 from the
        // two side neighbours, or 0x0380 when the tested block is set.
        FGlyphRows expected{};
        expected[3] = expected[5] = 0x8000 >> 7;
        expected[4] = (0x8000 >> 6) | (0x8000 >> 8) | (c.Set ? 0x8000 >> 7 : 0);
        EXPECT_EQ(sheet->Glyphs[0].Rows, expected);
    }
}

// The drawn cell places the glyph one pixel to the right to make room for its outline. Column 5
// then has its outline's right edge at pixel 7, the last of the 8 the glyph advances; column 6 has
// it at pixel 8, which belongs to the next glyph.
TEST(FontSheetPicture, NarrowGlyphsDrawnPastSixColumnsAreUsedWithAWarning)
{
    struct FCase
    {
        const char* Name;
        std::string Table;
        std::int32_t Column;
        std::vector<std::string> Warnings;
    };
    const std::string past41 =
        "font.png: glyph 41 draws past its first 6 columns: the game advances it 8 pixels, "
        "and the next glyph cuts its outline's right edge";
    // The width that counts is the one left after the whole table is read. In the last case the
    // first line alone would earn a warning, as 41 is narrow by default, but the second line makes
    // it 12 pixels wide. So the check cannot be made line by line.
    const std::vector<FCase> cases = {
        {"a narrow code, column 5", "41\t20", 5, {}},
        {"a narrow code, column 6", "41\t20", 6, {past41}},
        {"a narrow code made wide", "41\t20\t12", 11, {}},
        {"a wide code", "61\t20", 11, {}},
        {"a two-byte code made narrow",
         "FE05\t20\t8",
         9,
         {"font.png: glyph FE05 draws past its first 6 columns: the game advances it 8 pixels, and the next "
          "glyph cuts its outline's right edge"}},
        {"made wide by a later line", "41\t20\n41\t20\t12", 11, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRgbaImage picture = Support::BlankFontSheetPicture(2);
        // One pixel in row 0 of cell 20 is enough, as the warning depends on the rightmost column
        // drawn.
        Support::SetFontSheetPixel(picture, 2, 20, 0, c.Column);
        Support::FWarningCollector warnings;
        const std::shared_ptr<const FMesFontSheet> sheet = Read(c.Table, &picture, warnings);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(warnings.Take(), c.Warnings);
        ASSERT_FALSE(sheet->Glyphs.empty());
        // The last entry is taken because one case names the code twice; both entries read the
        // same cell.
        EXPECT_EQ(sheet->Glyphs.back().Rows[0], 0x8000 >> c.Column) << "the glyph is used all the same";
    }
}

// Repeats are no error: two codes may share a cell, and a code may be named again. The sheet keeps
// the entries in the order of the lines, and applying them in that order settles which one a font
// ends up with.
TEST(FontSheetPicture, CellsAndCodesNamedTwice)
{
    FRgbaImage picture = Support::BlankFontSheetPicture(1);
    // Cells 5 and 6 get different pixels, so the rows show which cell an entry was read from.
    Support::SetFontSheetPixel(picture, 1, 5, 0, 0);
    Support::SetFontSheetPixel(picture, 1, 6, 1, 1);
    Support::FWarningCollector warnings;
    const std::shared_ptr<const FMesFontSheet> sheet = Read("61\t5\n62\t5\n61\t6\n", &picture, warnings);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(GlyphCodes(*sheet), (std::vector<FGlyphCode>{One(0x61), One(0x62), One(0x61)}));
    EXPECT_EQ(sheet->Glyphs[0].Rows, sheet->Glyphs[1].Rows) << "one cell, one glyph";
    EXPECT_EQ(sheet->Glyphs[1].Rows[0], 0x8000);

    TResult<FMesFont> font = Support::MakeTestFont({});
    ASSERT_TRUE(font) << font.ErrorText();
    // Both entries for 61 are written, first cell 5's glyph and then cell 6's. Applying them in
    // another order would leave the wrong picture in the font.
    sheet->ApplyTo(*font);
    EXPECT_EQ(font->GlyphRows(One(0x61).FontValue()), sheet->Glyphs[2].Rows) << "the later line wins";
}

// A font whose narrow glyphs differ from the sheet's defaults: one-byte codes 86 to 96 wide, and FE 00 to
// FE 0F narrow.
Support::FFontFileLayout UnusualWidths()
{
    Support::FFontFileLayout layout;
    // Counted from the first code 16, so codes 16 to 85 are narrow. The sheet's default goes on to
    // 96, which leaves 11 codes that differ.
    layout.NarrowCount = 70;
    // A limit on the second byte: FE 00 to FE 0F lie below it. The sheet takes two-byte codes as
    // wide, so these are 16 more differences.
    layout.NarrowLimit = 0x10;
    return layout;
}

// The export and the reader must agree on the order of the cells, the columns and the default
// widths, or an unedited export would change the font. The font's unusual widths make sure that
// the width column has something to carry.
TEST(FontSheetExport, ItsFilesReadBackAsTheSameGlyphsWidthsAndCharacters)
{
    TResult<FMesFont> font = Support::MakeTestFont(UnusualWidths());
    ASSERT_TRUE(font) << font.ErrorText();
    const FRgbaImage picture = MakeFontSheetPicture(*font);
    ASSERT_EQ(picture.Width, 192);
    ASSERT_EQ(picture.Height, 209);
    // The empty use counts make the last column 0 throughout; the reader takes nothing from it.
    const std::string table = WriteFontSheetText(*font, MakeFontSheetCells(GetGlyphCharacterMap()), {});

    Support::FWarningCollector warnings;
    const std::shared_ptr<const FMesFontSheet> sheet = Read(table, &picture, warnings);
    ASSERT_TRUE(sheet);
    // The test glyphs are drawn without regard to their widths, so narrow ones pass column 6 and
    // are warned about. Warnings about the table start with "font.tsv" and would fail here.
    for (const std::string& warning : warnings.Take())
        EXPECT_EQ(warning.rfind("font.png: glyph ", 0), 0u)
            << "only the test glyphs' wide drawing: " << warning;
    ASSERT_EQ(sheet->Glyphs.size(), 300u);
    // Built from the font itself by the rule the reader follows: a width is listed only if it
    // differs from the code's default.
    FGlyphWidthMap expectedWidths;
    for (std::int32_t cell = 0; cell < FontSheetCellCount; ++cell)
    {
        const FGlyphCode code = FontSheetCellCode(cell);
        EXPECT_EQ(sheet->Glyphs[static_cast<std::size_t>(cell)].Code, code);
        // The sheet's list is indexed by cell, while the font is asked by the code's font value.
        // This holds because the export writes one line for each cell, in order.
        EXPECT_EQ(sheet->Glyphs[static_cast<std::size_t>(cell)].Rows, font->GlyphRows(code.FontValue()))
            << cell;
        EXPECT_EQ(sheet->CharacterMap.TextOfCode(code), GetGlyphCharacterMap().TextOfCode(code)) << cell;
        const int widthClass = font->GlyphWidthClass(code.FontValue());
        if (widthClass != (IsNarrowByDefault(code) ? 2 : 3))
            expectedWidths[code.CodecValue()] = widthClass;
    }
    EXPECT_EQ(sheet->Widths, expectedWidths);
    // Codes 86 to 96 and FE 00 to FE 0F. The count guards against both maps being empty and so
    // equal.
    EXPECT_EQ(sheet->Widths.size(), 11u + 16u);
    // The same size as the built-in map: reading back each character as itself neither drops an
    // entry nor adds one.
    EXPECT_EQ(sheet->CharacterMap.Size(), GetGlyphCharacterMap().Size());

    // Put into a font of other glyphs and the default widths, the sheet gives the exported font back.
    Support::FFontFileLayout other;
    // Seeds from 7000 up give the target glyphs of its own, so a glyph that is not copied over
    // shows as a difference.
    for (std::int32_t cell = 0; cell < FontSheetCellCount; ++cell)
        other.Glyphs[FontSheetCellCode(cell).FontValue()] =
            Support::MakeTestGlyph(7000 + static_cast<std::uint32_t>(cell));
    TResult<FMesFont> target = Support::MakeTestFont(other);
    ASSERT_TRUE(target) << target.ErrorText();
    sheet->ApplyTo(*target);
    for (std::int32_t cell = 0; cell < FontSheetCellCount; ++cell)
    {
        const std::uint16_t code = FontSheetCellCode(cell).FontValue();
        EXPECT_EQ(target->GlyphRows(code), font->GlyphRows(code)) << cell;
        EXPECT_EQ(target->GlyphWidthClass(code), font->GlyphWidthClass(code)) << cell;
    }
}

// An empty table stands for the grid's full order, cell by cell, with no widths or characters
// changed. It is not the same as a table whose lines are all left out, which gives no glyphs.
TEST(FontSheetExport, AnEmptyTableWithTheExportsPictureGivesTheDiscsFontBack)
{
    TResult<FMesFont> font = Support::MakeTestFont({});
    ASSERT_TRUE(font) << font.ErrorText();
    const FRgbaImage picture = MakeFontSheetPicture(*font);
    Support::FWarningCollector warnings;
    const std::shared_ptr<const FMesFontSheet> sheet = Read("", &picture, warnings);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->Glyphs.size(), 300u);
    for (std::int32_t cell = 0; cell < FontSheetCellCount; ++cell)
        EXPECT_EQ(sheet->Glyphs[static_cast<std::size_t>(cell)].Rows,
                  font->GlyphRows(FontSheetCellCode(cell).FontValue()));
    // No stored width means that the font's own widths stay, also where they differ from the
    // sheet's defaults.
    EXPECT_TRUE(sheet->Widths.empty());
    EXPECT_EQ(sheet->CharacterMap.TextOfCode(One(0x61)), GetGlyphCharacterMap().TextOfCode(One(0x61)));
}

TEST(FontSheetExport, TheTableLinesAndThePictureOfAFont)
{
    // The cells cover a blank as the character, a code whose character differs from the built-in
    // map, and a code with no character, which leaves its field empty.
    const std::vector<FFontSheetCell> cells = {
        {One(0x10), 0, " "}, {One(0x61), 81, "x"}, {Fe(0x00), 238, ""}};
    // Listed in another order than the cells, so counts must be found by code; 10 has none and is
    // written as 0. The large count does not fit into 32 bits, whose highest value is 4294967295.
    const FGlyphUseCounts uses = {{Fe(0x00), 7}, {One(0x61), 12345678901ull}};
    TResult<FMesFont> fixed = Support::MakeTestFont({});
    ASSERT_TRUE(fixed) << fixed.ErrorText();
    // The width column comes from the font and not from the sheet's default: FE00 is written as 8
    // because this font has it narrow.
    EXPECT_EQ(WriteFontSheetText(*fixed, cells, uses), "code\tcell\twidth\tcharacter\tuses\n"
                                                       "10\t0\t8\t \t0\n"
                                                       "61\t81\t12\tx\t12345678901\n"
                                                       "FE00\t238\t8\t\t7\n");

    const Support::FFontFileLayout layout;
    const Support::FProportionalTables tables = Support::MakeTestProportionalTables(layout.FirstCode);
    TResult<FMesFont> proportional = Support::MakeTestFont(layout, &tables);
    ASSERT_TRUE(proportional) << proportional.ErrorText();
    ASSERT_TRUE(proportional->IsProportional());
    // In a proportional font the width is the table's own number of pixels, so it need not be 8 or
    // 12. Only the two one-byte cells are written here.
    EXPECT_EQ(WriteFontSheetText(*proportional, std::span(cells).first(2), {}),
              JoinText("code\tcell\twidth\tcharacter\tuses\n10\t0\t", tables.Widths[0x10], "\t \t0\n61\t81\t",
                       tables.Widths[0x61], "\tx\t0\n"));

    // The picture: white, opaque pixels where the glyph has them.
    Support::FFontFileLayout drawn;
    // Row and column of two opposite corners, the first and the last pixel of an 11 x 12 glyph. A
    // glyph shifted or cut by one pixel loses one of them.
    drawn.Glyphs[One(0x11).FontValue()] = Support::GlyphWithPixels({{0, 0}, {10, 11}});
    TResult<FMesFont> font = Support::MakeTestFont(drawn);
    ASSERT_TRUE(font) << font.ErrorText();
    const FRgbaImage picture = MakeFontSheetPicture(*font);
    // Four bytes a pixel, row after row, with 192 pixels in each row. The result is a copy of the
    // pixel's red, green, blue and alpha.
    const auto pixel = [&picture](std::int32_t x, std::int32_t y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * 192 + static_cast<std::size_t>(x)) * 4;
        return std::vector<std::uint8_t>(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                         picture.Pixels.begin() + static_cast<std::ptrdiff_t>(at + 4));
    };
    // Code 0x11 is cell 1: x 12 to 23, y 0 to 10.
    EXPECT_EQ(pixel(12, 0), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(23, 10), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(13, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // The picture's last pixel lies in cell 303, the last of the four cells after FFFF.
    EXPECT_EQ(pixel(191, 208), (std::vector<std::uint8_t>{0, 0, 0, 0})) << "the spare cells stay empty";
}

TEST(FontSheetApply, GlyphsAndWidthsGoIntoFontsOfBothModes)
{
    Support::FFontFileLayout layout;
    // Leaves out FE 3C, which the sheet names, to show that applying goes on past a code the font
    // has no glyph for: the widths on the lines after it still arrive.
    layout.TwoByteGlyphs = 10; // FE 00 to FE 09
    FRgbaImage picture = Support::BlankFontSheetPicture(1);
    Support::SetFontSheetPixel(picture, 1, 3, 2, 2);
    Support::FWarningCollector warnings;
    // 41 and FE3C share the drawn cell 3. FE05 and 42 bring widths that differ from their
    // defaults, so both are stored and applied.
    const std::shared_ptr<const FMesFontSheet> sheet =
        Read("41\t3\nFE3C\t3\nFE05\t4\t8\n42\t5\t12\n", &picture, warnings);
    ASSERT_TRUE(sheet);

    TResult<FMesFont> fixed = Support::MakeTestFont(layout);
    ASSERT_TRUE(fixed) << fixed.ErrorText();
    sheet->ApplyTo(*fixed);
    EXPECT_EQ((*fixed->GlyphRows(One(0x41).FontValue()))[2], 0x8000 >> 2);
    EXPECT_FALSE(fixed->GlyphRows(Fe(0x3C).FontValue())) << "a code the font lacks is passed over";
    EXPECT_EQ(fixed->GlyphWidthClass(Fe(0x05).FontValue()), 2);
    EXPECT_EQ(fixed->GlyphWidthClass(One(0x42).FontValue()), 3);

    const Support::FProportionalTables tables = Support::MakeTestProportionalTables(layout.FirstCode);
    TResult<FMesFont> proportional = Support::MakeTestFont(layout, &tables);
    ASSERT_TRUE(proportional) << proportional.ErrorText();
    sheet->ApplyTo(*proportional);
    // The same stored widths in the other mode: a proportional font counts in pixels, so 2 becomes
    // 8 and 3 becomes 12. Passing the stored number on unchanged would make glyphs 2 or 3 pixels
    // wide.
    EXPECT_EQ(proportional->GlyphWidthClass(Fe(0x05).FontValue()), 8);
    EXPECT_EQ(proportional->GlyphWidthClass(One(0x42).FontValue()), 12);
}

// One stored width is looked up by two readers with opposite byte orders, 0x05FE for the font and
// 0xFE05 for the codec. If the sheet's key were turned for only one of them, the other would
// silently fall back to the default width.
TEST(FontSheetApply, TheFontAndTheTextOverridesBothFindAWidthTheSheetSets)
{
    // FE 05 is wide by default; the sheet makes it narrow.
    Support::FWarningCollector warnings;
    const std::shared_ptr<const FMesFontSheet> sheet = Read("FE05\t243\t8\n", nullptr, warnings);
    ASSERT_TRUE(sheet);

    // The font's reader: its key has the lead byte low. Its two-byte glyphs are all wide.
    Support::FFontFileLayout layout;
    // No two-byte code is narrow then, so the class 3 below is the font's own and the later 2 can
    // only come from the sheet.
    layout.NarrowLimit = 0;
    TResult<FMesFont> font = Support::MakeTestFont(layout);
    ASSERT_TRUE(font) << font.ErrorText();
    EXPECT_EQ(font->GlyphWidthClass(Fe(0x05).FontValue()), 3);
    sheet->ApplyTo(*font);
    EXPECT_EQ(font->GlyphWidthClass(Fe(0x05).FontValue()), 2);

    // The codec's measure, as the overrides size their windows: its key has the lead byte high.
    const FBytes twoGlyphs = {0xFE, 0x05, 0xFE, 0x05, 0x00};
    EXPECT_EQ(MeasureMessageWindow(twoGlyphs).Widest, 6u);
    EXPECT_EQ(MeasureMessageWindowWith(twoGlyphs, sheet->Widths).Widest, 4u);

    // And through the overrides: a field message of two FE 05 replaced by four needs 8 units, not 12.
    const std::vector<FOverrideFile> files = {
        {"a.txt", "message field/1/0\n{\n{FE05}{FE05}{FE05}{FE05}\n}\n"}};
    // Takes the character map and the widths of the same sheet, so the replacement text is read
    // and measured as the changed font will show it.
    const std::shared_ptr<const FMessageOverrides> overrides =
        ParseOverrideFiles(files, sheet->CharacterMap, warnings.Sink(), sheet->Widths);
    const FBytes table = *MakeMessageTable(std::vector<FEncodedMessage>{{twoGlyphs, 6, 1}});
    const std::optional<FOverriddenTable> rebuilt =
        FMessageOverrides::ApplyToTable(overrides, "field/1", table, EOverrideFit::FieldWindow);
    ASSERT_TRUE(rebuilt);
    const TResult<FMessageTable> parsed = FMessageTable::Parse(rebuilt->TableBytes);
    ASSERT_TRUE(parsed);
    // The stored width 6, plus the new text's 8, less the old text's 6, is 8. The old text counts
    // at its default width, as its window was made for that: with the sheet's width it would be 4
    // and the window 10. Without the sheet's widths the new text would be 12 and the window 12.
    EXPECT_EQ(parsed->WindowWidth(0), 6 + 8 - 6);
    // The collector served both the sheet and the overrides, so this covers the warnings of both.
    EXPECT_TRUE(warnings.Take().empty());
}

} // namespace
} // namespace Varnoth
