// The moon glow fix of two maps' textures: their moon's glow, drawn out to the texture's square edge,
// is pulled in so that it fades inside the circle the texture holds.

#include "core/base/ConsoleMath.h"
#include "core/fielddraw/AttachedModels.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cmath>
#include <optional>

namespace Varnoth
{
namespace
{

// Rebuilds the outer ring of one 128 x 128 texture of 8-bit texels directly in video memory. The
// entry method picks the place listed for the map; the worker copies the texels and palette out,
// checks that they look as expected, resamples the ring and uploads the whole square again.
// Samples come from the untouched copy, so texels already rewritten cannot feed into later ones.
constexpr std::int32_t MoonTexels = 128;           // texels a side
constexpr std::int32_t MoonUnits = MoonTexels / 2; // two 8-bit texels a unit
constexpr std::int32_t PaletteColours = 256;
constexpr double MoonCentre = 63.5;
constexpr double GlowStart = 58.0; // the ring from here out is drawn again
// Spreads the ring from 58 to 64 over 22 texels of source, as 6 x 3.6667 = 22, so the glow runs
// out at radius 64.
constexpr double GlowStretch = 3.6666666666666665;
constexpr double GlowReach = 22.0; // stretched past this, the ring is clear
constexpr std::uint16_t RedBits = 0x1F;

using FMoonTexels = std::array<std::uint8_t, MoonTexels * MoonTexels>;

// Both coordinates are wrapped before the row-major index is formed.
std::uint16_t UnitAt(const FVram& vram, std::int32_t row, std::int32_t column) noexcept
{
    return vram.Texels[static_cast<std::size_t>(WrapConsoleRow(row)) * VramWidth +
                       static_cast<std::size_t>(WrapVramColumn(column))];
}

std::uint8_t& TexelAt(FMoonTexels& texels, std::int32_t row, std::int32_t column) noexcept
{
    return texels[static_cast<std::size_t>(row * MoonTexels + column)];
}

} // namespace

void ApplyMoonGlowFixAt(const FMoonGlowPlace& place, FVram& vram)
{
    FMoonTexels old{};
    for (std::int32_t r = 0; r < MoonTexels; ++r)
        for (std::int32_t c = 0; c < MoonTexels; ++c)
        {
            const std::uint16_t unit = UnitAt(vram, place.TextureY + r, place.TextureX + c / 2);
            // An even column is the low byte of its unit, an odd one the high byte.
            TexelAt(old, r, c) = static_cast<std::uint8_t>((c & 1) == 0 ? unit & 0xFF : unit >> 8);
        }
    std::array<std::uint16_t, PaletteColours> palette{};
    std::optional<std::uint8_t> clear;
    for (std::int32_t k = 0; k < PaletteColours; ++k)
    {
        palette[static_cast<std::size_t>(k)] = UnitAt(vram, place.PaletteY, place.PaletteX + k);
        // The first palette entry of value 0 serves as the fill; the console does not draw such
        // texels.
        if (!clear && palette[static_cast<std::size_t>(k)] == 0)
            clear = static_cast<std::uint8_t>(k);
    }
    if (!clear)
        return;
    const auto colour = [&palette](std::uint8_t texel) { return palette[texel]; };
    const std::int32_t middle = MoonTexels / 2;
    // The middle must have red and the corner must be clear, or the texture is left as it is.
    if ((colour(TexelAt(old, middle, middle)) & RedBits) == 0 || colour(TexelAt(old, 0, 0)) != 0)
        return;

    FMoonTexels fixed = old;
    for (std::int32_t r = 0; r < MoonTexels; ++r)
        for (std::int32_t c = 0; c < MoonTexels; ++c)
        {
            const double dx = c - MoonCentre;
            const double dy = r - MoonCentre;
            const double distance = std::hypot(dx, dy);
            // Texels with red keep their place even in the ring. Past this test the distance is at
            // least 58, so the divisions below never meet zero.
            if (distance < GlowStart || (colour(TexelAt(old, r, c)) & RedBits) != 0)
                continue;
            // At distance 60 the stretch is 7.33, so the texel takes its sample from radius 65.33
            // in the same direction.
            const double stretch = (distance - GlowStart) * GlowStretch;
            const double reach = GlowStart + stretch;
            const std::int32_t sx = RoundToInt32(MoonCentre + reach * dx / distance);
            const std::int32_t sy = RoundToInt32(MoonCentre + dy * reach / distance);
            const bool outside = sx < 0 || sx >= MoonTexels || sy < 0 || sy >= MoonTexels;
            // The bounds are tested first because TexelAt checks none.
            const std::uint8_t sample = stretch >= GlowReach || outside ? *clear : TexelAt(old, sy, sx);
            // A sample with red in it becomes clear, so red texels are not copied into the ring.
            TexelAt(fixed, r, c) = (colour(sample) & RedBits) == 0 ? sample : *clear;
        }

    FVramImage image;
    image.X = static_cast<std::uint16_t>(place.TextureX);
    image.Y = static_cast<std::uint16_t>(place.TextureY);
    image.Width = MoonUnits;
    image.Height = MoonTexels;
    image.Units.resize(static_cast<std::size_t>(MoonUnits * MoonTexels));
    // Packs the texels in the order they were read, even columns in the low byte.
    for (std::int32_t r = 0; r < MoonTexels; ++r)
        for (std::int32_t u = 0; u < MoonUnits; ++u)
            image.Units[static_cast<std::size_t>(r * MoonUnits + u)] =
                static_cast<std::uint16_t>(TexelAt(fixed, r, 2 * u) | (TexelAt(fixed, r, 2 * u + 1) << 8));
    vram.Upload(image);
}

void ApplyMoonGlowFix(std::int32_t map, FVram& vram)
{
    // The first place listed for the map ends the search; a map without one leaves video memory
    // alone.
    for (const FMoonGlowPlace& place : MoonGlowPlaces)
        if (place.Map == map)
            return ApplyMoonGlowFixAt(place, vram);
}

} // namespace Varnoth
