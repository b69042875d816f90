/*
 * Converts a font sheet both ways between its table and picture and the glyph rows, widths and
 * characters they stand for. Reading takes the table first: each accepted line may change the new
 * sheet's widths and character map and yields a cell. Only then are the picture's blocks reduced
 * to rows for those cells, because the warning about narrow glyphs needs the finished widths.
 * Writing walks the cells in their fixed order and takes rows and widths from the font. Both
 * directions share the cell arithmetic and the bit order of a row, so a change on one side must be
 * matched on the other.
 */
#include "core/text/MesFontSheet.h"

#include "core/base/Text.h"
#include "core/text/TextLines.h"

#include <array>

namespace Varnoth
{

namespace
{

// 238 + 61 = 299 codes fill cells 0 to 298 and leave cell 299 to ExtraCode, so these counts have
// to agree with the code bounds below and with FontSheetCellCount.
constexpr std::int32_t OneByteCells = 238; // codes 16 to 253
constexpr std::int32_t TwoByteCells = 61;  // FE 00 to FE 3C
constexpr std::uint8_t FirstSheetCode = 0x10;
constexpr std::uint8_t LastSheetCode = 0xFD;
constexpr std::uint8_t TwoByteLead = 0xFE;
constexpr std::uint8_t LastTwoByteCode = 0x3C;
constexpr FGlyphCode ExtraCode{0xFF, 0xFF};

constexpr int NarrowClass = 2;
constexpr int WideClass = 3;

constexpr std::string_view CellProblem = "a cell is a glyph's code (10 to FD, FE00 to FE3C, FFFF) and its "
                                         "number in the sheet: the line is left out";

constexpr char HexDigitsUpper[] = "0123456789ABCDEF";

// An empty sink is allowed and simply drops the text, so callers need no test of their own.
void Warn(const FTextWarningSink& sink, const std::string& text)
{
    if (sink)
        sink(text);
}

// Gives at least one field, even for an empty line, which is why ReadSheetTable may read fields[0]
// unchecked. Empty fields are kept, so a blank width does not shift the character into its place.
// The fields are views into the line and live only as long as its text.
std::vector<std::string_view> SplitAtTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;)
    {
        const std::size_t tab = line.find('\t');
        // Without a further tab, substr takes the whole rest, so the last field is stored before
        // the loop returns.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

// This range check keeps ReadCellRows inside the picture and the index into `read` inside its 304
// entries: "303" passes, "304" does not.
std::optional<std::int32_t> ParseCellNumber(std::string_view text) noexcept
{
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    const std::optional<std::uint32_t> value = ParseDecimalDigits(text);
    if (!value || *value >= static_cast<std::uint32_t>(FontSheetGridCells))
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// Reads "font.tsv" into the sheet's widths and characters and the list of cells.
std::vector<FFontSheetCell> ReadSheetTable(std::string_view table, FMesFontSheet& sheet,
                                           const FTextWarningSink& sink)
{
    std::vector<FFontSheetCell> cells;
    table = WithoutByteOrderMark(table);
    std::int64_t lineNumber = 0;
    while (!table.empty())
    {
        const std::string_view line = TakeTextLine(table);
        // Counted before the skip below, so that warnings number the lines as a text editor does,
        // header and empty lines included.
        ++lineNumber;
        if (line.empty() || line.starts_with("code"))
            continue;
        const std::string prefix = JoinText("font.tsv line ", lineNumber, ": ");

        const std::vector<std::string_view> fields = SplitAtTabs(line);
        const std::optional<FGlyphCode> code = ParseFontSheetCode(fields[0]);
        const std::optional<std::int32_t> cell =
            fields.size() >= 2 ? ParseCellNumber(fields[1]) : std::nullopt;
        // Without both a code and a cell there is nothing to attach a width or character to, so
        // the whole line goes; a problem in a later field costs only that field.
        if (!code || !cell)
        {
            Warn(sink, prefix + std::string(CellProblem));
            continue;
        }

        if (fields.size() >= 3 && !fields[2].empty())
        {
            const std::string_view width = fields[2];
            if (width == "8" || width == "12")
            {
                const int widthClass = width == "8" ? NarrowClass : WideClass;
                // Only a width that differs from the default is stored. For code 41 (65, narrow by
                // default) a width of 8 adds nothing, while 12 stores class 3.
                const int defaultClass = IsNarrowByDefault(*code) ? NarrowClass : WideClass;
                if (widthClass != defaultClass)
                    sheet.Widths[code->CodecValue()] = widthClass;
            }
            else
                Warn(sink, prefix + "a glyph is 8 or 12 pixels wide: " + FormatGlyphCodeHex(*code) +
                               " keeps its own width");
        }

        // Fields after the fourth are not looked at, so the export's column of use counts can stay
        // in an edited table.
        std::string_view character = fields.size() >= 4 ? fields[3] : std::string_view();
        if (!character.empty() && character != " ")
        {
            // The first character has to fill the whole field: "AB" has a first character of 1
            // byte but a size of 2 and is refused. Braces are refused because they enclose codes
            // in message text.
            const std::optional<std::size_t> length = Utf8CharacterLength(character);
            if (length && *length == character.size() && character != "{" && character != "}")
                sheet.CharacterMap.Set(*code, std::string(character));
            else
            {
                Warn(sink, prefix + "a glyph stands for one character: " + FormatGlyphCodeHex(*code) +
                               " keeps its own");
            }
        }
        // Recorded even when the width or character was refused, so the glyph is still drawn from
        // its cell.
        cells.push_back({*code, *cell, std::string(character)});
    }
    return cells;
}

// The rows of one cell of the picture at scale k: a glyph pixel is set where its block's alphas add up
// to at least 128 k^2.
FGlyphRows ReadCellRows(const FRgbaImage& picture, std::int32_t scale, std::int32_t cell)
{
    // Relies on the caller having checked the picture's size and on a cell from 0 to 303. Cell 303
    // begins at x = 180, y = 198, so its block ends exactly at the grid's edge of 192 x 209.
    FGlyphRows rows{};
    const std::uint64_t width = static_cast<std::uint64_t>(picture.Width);
    const std::uint64_t k = static_cast<std::uint64_t>(scale);
    // At scale 2 this is 512: three opaque pixels of a block (765) set the glyph pixel, two (510)
    // do not.
    const std::uint64_t threshold = 128 * k * k;
    const std::uint64_t cellX =
        static_cast<std::uint64_t>(FontSheetCellWidth * (cell % FontSheetCellsPerRow));
    const std::uint64_t cellY =
        static_cast<std::uint64_t>(FontSheetCellHeight * (cell / FontSheetCellsPerRow));
    for (std::size_t r = 0; r < GlyphRowCount; ++r)
        for (std::size_t c = 0; c < GlyphColumnCount; ++c)
        {
            const std::uint64_t x = k * (cellX + c);
            const std::uint64_t y = k * (cellY + r);
            std::uint64_t sum = 0;
            // Only the fourth byte of each pixel, its alpha, is added up; the colour a player
            // draws in makes no difference.
            for (std::uint64_t dy = 0; dy < k; ++dy)
                for (std::uint64_t dx = 0; dx < k; ++dx)
                    sum += picture.Pixels[static_cast<std::size_t>(((y + dy) * width + x + dx) * 4 + 3)];
            if (sum >= threshold)
                rows[r] = static_cast<std::uint16_t>(rows[r] | (0x8000u >> c));
        }
    return rows;
}

bool DrawsPastNarrowColumns(const FGlyphRows& rows) noexcept
{
    // Columns 6 to 11 are bits 9 to 4.
    constexpr std::uint16_t pastSix = 0x03F0;
    for (const std::uint16_t row : rows)
        if ((row & pastSix) != 0)
            return true;
    return false;
}

} // namespace

void FMesFontSheet::ApplyTo(FMesFont& font) const
{
    for (const FFontSheetGlyph& glyph : Glyphs)
        font.SetGlyphRows(glyph.Code.FontValue(), glyph.Rows);
    // The key is turned from the codec's byte order into the font's: FE 02 is 0xFE02 in Widths and
    // 0x02FE for the font.
    for (const auto& [codecValue, widthClass] : Widths)
        font.SetWidthOverride(FGlyphCode::FromCodecValue(codecValue).FontValue(),
                              font.IsProportional() ? 4 * widthClass : widthClass);
}

// Cell 49 gives 49 + 16 = 65, code 41; cell 240 gives FE 02. Any number outside 0 to 298, negative
// ones included, gives FF FF, so callers keep to the sheet's 300 cells.
FGlyphCode FontSheetCellCode(std::int32_t cell) noexcept
{
    if (cell >= 0 && cell < OneByteCells)
        return FGlyphCode::OneByte(static_cast<std::uint8_t>(cell + FirstSheetCode));
    if (cell >= OneByteCells && cell < OneByteCells + TwoByteCells)
        return {TwoByteLead, static_cast<std::uint8_t>(cell - OneByteCells)};
    return ExtraCode;
}

std::optional<FGlyphCode> ParseFontSheetCode(std::string_view text) noexcept
{
    if (text.size() != 2 && text.size() != 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text)
    {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (text.size() == 2)
    {
        // FE and FF fall outside this range because alone they are only the lead of a two-byte
        // code.
        if (value < FirstSheetCode || value > LastSheetCode)
            return std::nullopt;
        return FGlyphCode::OneByte(static_cast<std::uint8_t>(value));
    }
    const FGlyphCode code = FGlyphCode::FromCodecValue(static_cast<std::uint16_t>(value));
    // "0041" ends up here with lead 0 and is refused: a one-byte code has to be written with two
    // digits.
    if ((code.Lead == TwoByteLead && code.Code <= LastTwoByteCode) || code == ExtraCode)
        return code;
    return std::nullopt;
}

std::string FormatGlyphCodeHex(FGlyphCode code)
{
    std::string text;
    const auto append = [&text](std::uint8_t byte)
    {
        text.push_back(HexDigitsUpper[byte >> 4]);
        text.push_back(HexDigitsUpper[byte & 15]);
    };
    if (code.Lead != 0)
        append(code.Lead);
    append(code.Code);
    return text;
}

TResult<std::shared_ptr<const FMesFontSheet>>
ReadMesFontSheet(std::string_view table, const FRgbaImage* picture, const FTextWarningSink& sink)
{
    auto sheet = std::make_shared<FMesFontSheet>();
    // Has to come before the table is read: ReadSheetTable replaces single entries of this copy,
    // and MakeFontSheetCells takes its characters from it.
    sheet->CharacterMap = GetGlyphCharacterMap();
    const std::vector<FFontSheetCell> cells =
        table.empty() ? MakeFontSheetCells(sheet->CharacterMap) : ReadSheetTable(table, *sheet, sink);
    // Such a sheet has no glyphs and scale 0, so ApplyTo changes widths only.
    if (!picture)
        return std::shared_ptr<const FMesFontSheet>(std::move(sheet));

    const std::int64_t width = picture->Width;
    const std::int64_t height = picture->Height;
    const std::int64_t scale = width / FontSheetWidth;
    // A picture of 384 x 418 has scale 2 and passes. The test for a width of 0 is needed because 0
    // x 0 would satisfy the other conditions with scale 0.
    if (width <= 0 || width % FontSheetWidth != 0 || scale > FontSheetMaxScale ||
        height != scale * FontSheetHeight)
        return MakeError("the font sheet's picture is ", width, " x ", height,
                         " pixels: it is the export's grid of ", FontSheetWidth, " x ", FontSheetHeight,
                         ", or that grid 2 to ", FontSheetMaxScale, " times as large");
    // ReadCellRows indexes the pixels without bounds checks, so the byte count has to agree with
    // the stated size first.
    if (!picture->HasConsistentSize())
        return MakeError("the font sheet's picture holds ", picture->Pixels.size(), " bytes where its ",
                         width, " x ", height, " pixels take ", width * height * 4);
    sheet->Scale = static_cast<std::int32_t>(scale);

    // Each cell's rows are read once, however many lines name it.
    std::array<std::optional<FGlyphRows>, FontSheetGridCells> read;
    for (const FFontSheetCell& cell : cells)
    {
        std::optional<FGlyphRows>& rows = read[static_cast<std::size_t>(cell.Cell)];
        if (!rows)
            rows = ReadCellRows(*picture, sheet->Scale, cell.Cell);
        // Looked up by code and not by cell: two codes may share a cell and its rows, yet only the
        // narrow one draws the warning.
        const auto set = sheet->Widths.find(cell.Code.CodecValue());
        const bool narrow =
            set != sheet->Widths.end() ? set->second == NarrowClass : IsNarrowByDefault(cell.Code);
        if (narrow && DrawsPastNarrowColumns(*rows))
            Warn(sink,
                 JoinText("font.png: glyph ", FormatGlyphCodeHex(cell.Code), " draws past its first ",
                          NarrowGlyphColumns,
                          " columns: the game advances it 8 pixels, and the next glyph cuts its outline's "
                          "right edge"));
        sheet->Glyphs.push_back({cell.Code, *rows});
    }
    return std::shared_ptr<const FMesFontSheet>(std::move(sheet));
}

std::vector<FFontSheetCell> MakeFontSheetCells(const FGlyphCharacterMap& map)
{
    // An entry's index equals its cell number, and the characters are copied so that the list does
    // not depend on the map's lifetime.
    std::vector<FFontSheetCell> cells;
    cells.reserve(FontSheetCellCount);
    for (std::int32_t i = 0; i < FontSheetCellCount; ++i)
    {
        const FGlyphCode code = FontSheetCellCode(i);
        cells.push_back({code, i, std::string(map.TextOfCode(code))});
    }
    return cells;
}

std::string WriteFontSheetText(const FMesFont& font, std::span<const FFontSheetCell> cells,
                               const FGlyphUseCounts& uses)
{
    std::string text = "code\tcell\twidth\tcharacter\tuses\n";
    for (const FFontSheetCell& cell : cells)
    {
        // The column is in pixels in both modes: a proportional font's value is taken as it is,
        // otherwise class 3 becomes 3 x 4 = 12.
        const int width = font.GlyphWidthClass(cell.Code.FontValue()) * (font.IsProportional() ? 1 : 4);
        const auto used = uses.find(cell.Code);
        text += JoinText(FormatGlyphCodeHex(cell.Code), '\t', cell.Cell, '\t', width, '\t', cell.Character,
                         '\t', used == uses.end() ? std::uint64_t{0} : used->second, '\n');
    }
    return text;
}

FRgbaImage MakeFontSheetPicture(const FMesFont& font)
{
    FRgbaImage picture;
    picture.Width = FontSheetWidth;
    picture.Height = FontSheetHeight;
    // The zero fill is the clear background. It is also what remains in cells 300 to 303 and in
    // the cell of a code the font lacks.
    picture.Pixels.assign(static_cast<std::size_t>(FontSheetWidth * FontSheetHeight * 4), 0);
    for (std::int32_t i = 0; i < FontSheetCellCount; ++i)
    {
        const std::optional<FGlyphRows> rows = font.GlyphRows(FontSheetCellCode(i).FontValue());
        if (!rows)
            continue;
        const std::int32_t cellX = FontSheetCellWidth * (i % FontSheetCellsPerRow);
        const std::int32_t cellY = FontSheetCellHeight * (i / FontSheetCellsPerRow);
        for (std::size_t r = 0; r < GlyphRowCount; ++r)
            for (std::size_t c = 0; c < GlyphColumnCount; ++c)
                if (((*rows)[r] & (0x8000u >> c)) != 0)
                {
                    // The byte offset of the pixel, row by row at 4 bytes each. The top left pixel
                    // of cell 17 is at x = 12, y = 11, so at (11 x 192 + 12) x 4 = 8496.
                    const std::size_t at =
                        (static_cast<std::size_t>(cellY + static_cast<std::int32_t>(r)) * FontSheetWidth +
                         static_cast<std::size_t>(cellX) + c) *
                        4;
                    std::fill_n(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(at), 4,
                                std::uint8_t{0xFF});
                }
    }
    return picture;
}

} // namespace Varnoth
