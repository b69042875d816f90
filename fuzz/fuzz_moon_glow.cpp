// The moon glow fix over random video memory: a texture and palette of the input at one of the two maps'
// places, at a place of the input (across the memory's edges too), or for a map number of the input.
// Nothing may crash or read out of bounds. Checked: without a transparent colour in the palette, a lit
// centre and a transparent corner, or for a map the fix does not mend, nothing is written; otherwise one
// write covers the texture's rectangle alone, a texel within 58 texels of the centre or of a red colour
// keeps its value, every other one takes a colour without red, and from 64 texels out the first
// transparent colour.
//
// Input: see fuzz/AttachedModelsFuzzing.h.

#include "fuzz/AttachedModelsFuzzing.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint16_t UnitAt(const FVram& vram, std::int32_t row, std::int32_t column)
{
    return vram.Texels[static_cast<std::size_t>(WrapConsoleRow(row)) * VramWidth +
                       static_cast<std::size_t>(WrapVramColumn(column))];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FMoonGlowFuzzInput input = ReadMoonGlowFuzzInput(data, size);
    // One memory for every run: the input's texture and palette cover all the fix reads.
    static auto vram = std::make_unique<FVram>();
    WriteMoonGlowFuzzInput(input, *vram);
    // What the fix reads: the texels and palette as they lie in memory (the palette may cover the texture).
    const FMoonGlowPlace& place = input.Place;
    std::array<std::array<std::uint8_t, 128>, 128> old{};
    for (std::int32_t r = 0; r < 128; ++r)
        for (std::int32_t c = 0; c < 128; ++c)
        {
            const std::uint16_t unit = UnitAt(*vram, place.TextureY + r, place.TextureX + c / 2);
            old[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>((c & 1) == 0 ? unit & 0xFF : unit >> 8);
        }
    std::array<std::uint16_t, 256> palette{};
    std::optional<std::uint8_t> clear;
    for (std::int32_t k = 0; k < 256; ++k)
    {
        palette[static_cast<std::size_t>(k)] = UnitAt(*vram, place.PaletteY, place.PaletteX + k);
        if (!clear && palette[static_cast<std::size_t>(k)] == 0)
            clear = static_cast<std::uint8_t>(k);
    }
    bool mended = (input.Selector & 3) == 2;
    for (const FMoonGlowPlace& known : MoonGlowPlaces)
        mended = mended || known.Map == input.Map;
    mended = mended && clear && (palette[old[64][64]] & 0x1F) != 0 && palette[old[0][0]] == 0;

    vram->Recording = true;
    vram->RecordedRects.clear();
    ApplyMoonGlowFuzzInput(input, *vram);
    vram->Recording = false;
    if (mended)
    {
        Check(vram->RecordedRects.size() == 1);
        const FVramRect& written = vram->RecordedRects[0];
        Check(written.X == static_cast<std::int16_t>(place.TextureX) &&
              written.Y == static_cast<std::int16_t>(place.TextureY) && written.Width == 64 &&
              written.Height == 128);
    }
    else
    {
        Check(vram->RecordedRects.empty());
        return 0;
    }
    for (std::int32_t r = 0; r < 128; ++r)
        for (std::int32_t c = 0; c < 128; ++c)
        {
            const std::uint16_t unit = UnitAt(*vram, place.TextureY + r, place.TextureX + c / 2);
            const std::uint8_t now = static_cast<std::uint8_t>((c & 1) == 0 ? unit & 0xFF : unit >> 8);
            const std::uint8_t was = old[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const double e = std::hypot(c - 63.5, r - 63.5);
            if (e < 58 || (palette[was] & 0x1F) != 0)
                Check(now == was);
            else if (e >= 64)
                Check(now == *clear);
            else
                Check((palette[now] & 0x1F) == 0);
        }
    return 0;
}
