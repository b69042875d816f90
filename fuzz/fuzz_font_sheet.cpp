// Feeds arbitrary text to the font-sheet table reader, with a picture of a valid size whose alphas come
// from the same bytes. The sheet always builds; its glyphs are the lines it kept, its widths classes 2 or
// 3 that differ from their glyph's default, and putting it into fonts of both modes stays inside them.
//
// The first byte chooses the picture's scale (1 to 3) and how its alphas are drawn from the input.

#include "core/text/MesFontSheet.h"
#include "tests/support/text/WindowFixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const FMesFont& Font(bool proportional)
{
    return proportional ? Test::ProportionalWindowFont() : Test::WindowFont();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::int32_t scale = 1 + data[0] % 3;
    FRgbaImage picture;
    picture.Width = FontSheetWidth * scale;
    picture.Height = FontSheetHeight * scale;
    picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) *
                          4);
    for (std::size_t i = 0; i < picture.Pixels.size(); i += 4)
        picture.Pixels[i + 3] =
            (data[0] & 0x80) != 0 ? data[(i / 4) % size] : static_cast<std::uint8_t>(i * 31 >> 3);

    const std::string_view table(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t warnings = 0;
    const TResult<std::shared_ptr<const FMesFontSheet>> read =
        ReadMesFontSheet(table, &picture, [&warnings](const std::string&) { ++warnings; });
    Check(read.HasValue());
    const FMesFontSheet& sheet = **read;
    Check(sheet.Scale == scale);
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n'));
    Check(table.empty() ? sheet.Glyphs.size() == FontSheetCellCount : sheet.Glyphs.size() <= lines);
    for (const FFontSheetGlyph& glyph : sheet.Glyphs)
    {
        Check(ParseFontSheetCode(FormatGlyphCodeHex(glyph.Code)) == glyph.Code);
        for (const std::uint16_t row : glyph.Rows)
            Check((row & 0x000F) == 0);
    }
    for (const auto& [code, widthClass] : sheet.Widths)
        Check((widthClass == 2 || widthClass == 3) &&
              (widthClass == 2) != IsNarrowByDefault(FGlyphCode::FromCodecValue(code)));
    Check(warnings <= 3 * lines + sheet.Glyphs.size());

    for (const bool proportional : {false, true})
    {
        FMesFont font = Font(proportional);
        sheet.ApplyTo(font);
        for (const auto& [code, widthClass] : sheet.Widths)
            Check(font.GlyphWidthClass(FGlyphCode::FromCodecValue(code).FontValue()) ==
                  (proportional ? 4 * widthClass : widthClass));
    }
    return 0;
}
