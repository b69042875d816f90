// Feeds arbitrary bytes to the message font: the bytes are the font file (the first 22 also the extra
// glyph, the last 512 the width tables of a proportional font). Every glyph code of both kinds is looked
// up, outlined and drawn in both modes into a small picture at several columns; nothing may be written
// outside the picture.

#include "core/text/MesFont.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::uint16_t Guard = 0xA5C3;

void DrawEverywhere(const FMesFont& font, std::uint16_t code)
{
    // Four units a row, 13 rows, with guards on either side.
    std::vector<std::uint16_t> units(16 + 4 * 13 + 16, Guard);
    const std::span<std::uint16_t> picture(units.data() + 16, 4 * 13);
    for (const std::int32_t x : {-9, -1, 0, 1, 3, 7, 13, 16})
        for (const int layer : {0, 1})
            DrawGlyphToVram(&font, code, picture, 4, x, layer, x & 15);
    for (std::size_t i = 0; i < 16; ++i)
        Check(units[i] == Guard && units[units.size() - 1 - i] == Guard);
}

void Exercise(const FMesFont& font)
{
    std::vector<std::uint16_t> codes;
    for (int c = 0; c < 256; ++c)
    {
        codes.push_back(FGlyphCode::OneByte(static_cast<std::uint8_t>(c)).FontValue());
        codes.push_back(FGlyphCode{0xFE, static_cast<std::uint8_t>(c)}.FontValue());
        codes.push_back(FGlyphCode{0xFF, static_cast<std::uint8_t>(c)}.FontValue());
    }
    for (const std::uint16_t code : codes)
    {
        (void)font.GlyphWidthClass(code);
        (void)font.ButtonOfGlyph(code);
        (void)font.GlyphRowsOfByte(static_cast<std::uint8_t>(code >> 8));
        const std::optional<FGlyphRows> rows = font.GlyphRows(code);
        Check(rows.has_value() == font.GlyphBitmap(code).has_value());
        if (!rows)
            continue;
        const FGlyphOutline outline = font.GlyphOutline(code);
        for (std::size_t r = 0; r < OutlineRowCount; ++r)
            for (std::size_t c = 0; c < GlyphColumnCount; ++c)
            {
                // A cell shows the glyph pixel up and left of it; the last cell row lies below the glyph.
                const bool pixel = r >= 1 && r - 1 < GlyphRowCount && c >= 1 &&
                                   ((*rows)[r - 1] & (0x8000u >> (c - 1))) != 0;
                const std::uint8_t value = outline[r * GlyphColumnCount + c];
                Check(value <= 3 && ((value & 1) != 0) == pixel);
            }
    }
    Check(font.GlyphOutline(FGlyphCode::OneByte(0).FontValue()) == FGlyphOutline{} ||
          font.GlyphBitmap(FGlyphCode::OneByte(0).FontValue()).has_value());
    for (const std::uint16_t code : {std::uint16_t{0x1000}, std::uint16_t{0x6E00}, std::uint16_t{0xFD00},
                                     std::uint16_t{0x00FE}, std::uint16_t{0x2AFE}, std::uint16_t{0xFFFF}})
        DrawEverywhere(font, code);
    DrawGlyphToVram(&font, 0x4000, {}, 0, 0, 0, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FBytes file(data, data + size);
    const FByteSpan extra(data, std::min<std::size_t>(size, GlyphBytes));
    FMesFontCatalogue catalogue;
    if (size >= 30)
    {
        catalogue.ButtonGlyphCrcs[data[24] % 4] = LoadU32Le(data + 24);
        catalogue.MarkedSymbolCrc = LoadU32Le(data + 26);
    }
    TResult<FMesFont> font = FMesFont::Parse(file, extra, catalogue);
    if (!font)
        return 0;
    Check(font->HeaderBytes().size() + font->GlyphData().size() == size);
    Exercise(*font);

    std::array<std::uint8_t, 256> widths{};
    std::array<std::uint8_t, 256> drawWidths{};
    for (std::size_t i = 0; i < 256 && size > 0; ++i)
    {
        widths[i] = data[(size - 1 - i % size)];
        drawWidths[i] = data[(i * 7) % size];
    }
    font->SetProportionalWidths(widths, drawWidths);
    Exercise(*font);
    return 0;
}
