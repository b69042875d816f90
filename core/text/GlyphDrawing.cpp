// Drawing message glyphs into a picture of 4-bit pixels that is then uploaded into video memory. Each
// pixel holds two 2-bit layers, so two texts can share one picture; the text palettes show a layer's
// values 0 (empty), 1 (glyph), 2 (outline or shadow) and 3 (both).

#include "core/base/ConsoleMath.h"
#include "core/text/MesFont.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t PixelsPerHalf = 8;
constexpr std::size_t HalfRows = 12;
constexpr std::size_t UnitsPerFixedGlyph = 3;

// The picture, written only inside its span.
class FGlyphTarget
{
  public:
    FGlyphTarget(std::span<std::uint16_t> units, std::uint32_t rowUnits) : Units(units), RowUnits(rowUnits) {}

    std::uint16_t* Unit(std::size_t row, std::int64_t column) const noexcept
    {
        if (column < 0)
            return nullptr;
        const std::uint64_t at = std::uint64_t{row} * RowUnits + static_cast<std::uint64_t>(column);
        return at < Units.size() ? &Units[static_cast<std::size_t>(at)] : nullptr;
    }

    // Eight pixels: the two units from `column` on, the lower unit in the low 16 bits.
    void Update(std::size_t row, std::int64_t column, std::uint32_t keep, std::uint32_t add) const noexcept
    {
        for (int i = 0; i < 2; ++i)
            if (std::uint16_t* unit = Unit(row, column + i))
                *unit = static_cast<std::uint16_t>((*unit & (keep >> (16 * i))) | (add >> (16 * i)));
    }

  private:
    std::span<std::uint16_t> Units;
    std::uint32_t RowUnits;
};

void DrawFixedGlyph(const FMesFont* font, std::uint16_t code, const FGlyphTarget& target, std::int32_t x,
                    int layer)
{
    const FGlyphOutline outline = font ? font->GlyphOutline(code) : FGlyphOutline{};
    const std::uint16_t keep = layer == 0 ? 0xCCCC : 0x3333;
    for (std::size_t k = 0; k < OutlineRowCount; ++k)
        for (std::size_t j = 0; j < UnitsPerFixedGlyph; ++j)
        {
            std::uint16_t* unit = target.Unit(k, std::int64_t{x} + static_cast<std::int64_t>(j));
            if (!unit)
                continue;
            std::uint32_t value = *unit & keep;
            for (std::size_t m = 0; m < 4; ++m)
                value |= std::uint32_t{outline[k * GlyphColumnCount + 4 * j + m]} << (2 * layer + 4 * m);
            *unit = static_cast<std::uint16_t>(value);
        }
}

// The two halves of a proportional glyph (pixels 0-7 and 8-15), 12 rows of eight 4-bit pixels each: the
// glyph in the layer's value 1, and a drop shadow of value 2 one pixel right, one pixel down and both.
using FGlyphHalf = std::array<std::uint32_t, HalfRows>;

std::array<FGlyphHalf, 2> ExpandProportionalGlyph(const FGlyphRows& rows, int layer)
{
    const std::uint32_t glyph = 1u << (2 * layer);
    const std::uint32_t shadow = 2u << (2 * layer);
    std::array<FGlyphHalf, 2> halves{};
    for (std::size_t i = 0; i < GlyphRowCount; ++i)
        for (std::size_t h = 0; h < 2; ++h)
        {
            FGlyphHalf& half = halves[h];
            for (std::uint32_t p = 0; p < PixelsPerHalf; ++p)
            {
                if ((rows[i] & (0x8000u >> (PixelsPerHalf * h + p))) == 0)
                    continue;
                half[i] |= glyph << (4 * p);
                half[i + 1] |= shadow << (4 * p);
                if (p + 1 < PixelsPerHalf)
                {
                    half[i] |= shadow << (4 * (p + 1));
                    half[i + 1] |= shadow << (4 * (p + 1));
                }
            }
            // The shadow of the first half's last pixel falls on the second half's first.
            if (h == 1 && (rows[i] & 0x0100u) != 0)
            {
                half[i] |= shadow;
                half[i + 1] |= shadow;
            }
        }
    return halves;
}

// One half at a unit column and a pixel offset inside it, its first `count` pixels drawn. Row 0 is
// cleared; with no offset the half's units are cleared in the layer first, otherwise the half is laid
// over what the glyph to its left left there. Pixels pushed past the eight go to the next two units.
void DrawGlyphHalf(const FGlyphHalf& half, const FGlyphTarget& target, std::int64_t column,
                   std::uint32_t offset, std::uint32_t count, int layer)
{
    const std::uint32_t keep = layer == 0 ? 0xCCCCCCCCu : 0x33333333u;
    const std::uint32_t shown = count >= PixelsPerHalf ? 0xFFFFFFFFu : (1u << (4 * count)) - 1;
    const bool spills = offset + count > PixelsPerHalf;
    target.Update(0, column, 0, 0);
    if (spills)
        target.Update(0, column + 2, 0, 0);
    for (std::size_t r = 1; r <= HalfRows; ++r)
    {
        const std::uint64_t shifted = std::uint64_t{half[r - 1] & shown} << (4 * offset);
        target.Update(r, column, offset == 0 ? keep : 0xFFFFFFFFu, static_cast<std::uint32_t>(shifted));
        if (spills)
            target.Update(r, column + 2, keep, static_cast<std::uint32_t>(shifted >> 32));
    }
}

void DrawProportionalGlyph(const FMesFont& font, std::uint16_t code, const FGlyphTarget& target,
                           std::int32_t x, int layer, int widthHint)
{
    const std::uint8_t byte = FGlyphCode::FromFontValue(code).Code;
    const std::array<FGlyphHalf, 2> halves = ExpandProportionalGlyph(font.GlyphRowsOfByte(byte), layer);
    const std::uint32_t width = font.DrawWidthTable()[byte];
    const std::int64_t column = 2 * std::int64_t{ShiftRightArithmetic(x, 3)};
    const auto offset = static_cast<std::uint32_t>(x & 7);
    DrawGlyphHalf(halves[0], target, column, offset,
                  widthHint < 9 ? std::min(width, PixelsPerHalf) : PixelsPerHalf, layer);
    if (width > PixelsPerHalf)
        DrawGlyphHalf(halves[1], target, column + 2, offset, std::min(width - PixelsPerHalf, PixelsPerHalf),
                      layer);
}

} // namespace

void DrawGlyphToVram(const FMesFont* font, std::uint16_t code, std::span<std::uint16_t> target,
                     std::uint32_t rowUnits, std::int32_t x, int layer, int widthHint)
{
    const FGlyphTarget picture(target, rowUnits);
    const int chosen = layer == 0 ? 0 : 1;
    if (font && font->IsProportional())
        DrawProportionalGlyph(*font, code, picture, x, chosen, widthHint);
    else
        DrawFixedGlyph(font, code, picture, x, chosen);
}

} // namespace Varnoth
