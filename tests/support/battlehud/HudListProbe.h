#pragma once

// Reads of what the HUD's lists leave in video memory and in their quads, for the list tests: a block of
// video memory, the digit a number place shows, the row image a name makes, and a quad's corners and
// texture rectangle.

#include "core/battlehud/BattleHudState.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

inline std::vector<std::uint16_t> ReadVramBlock(const FVram& vram, std::int32_t x, std::int32_t y,
                                                std::int32_t width, std::int32_t height)
{
    FVramImage image;
    vram.ReadRectInto({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                       static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)},
                      image);
    return image.Units;
}

// A number place shows the first 2 words (8 pixels) of the digit image placed there; later places
// cover the rest.
inline constexpr std::int32_t ShownDigitWords = 2;
inline constexpr std::int32_t BlankPlace = -1;
inline constexpr std::int32_t UnknownPlace = -2;

// The first 2 words of each of the 13 lines of a 6-word digit image.
inline std::vector<std::uint16_t> ShownDigitPart(const FVramImage& digit)
{
    std::vector<std::uint16_t> part;
    for (std::int32_t line = 0; line < 13; ++line)
        for (std::int32_t word = 0; word < ShownDigitWords; ++word)
            part.push_back(digit.Units.at(static_cast<std::size_t>(line * digit.Width + word)));
    return part;
}

// The digit (0 to 9) shown at (x, y), BlankPlace for a blank place, UnknownPlace for anything else.
inline std::int32_t DigitShownAt(const FBattleHudState& state, const FVram& vram, std::int32_t x,
                                 std::int32_t y)
{
    const std::vector<std::uint16_t> shown = ReadVramBlock(vram, x, y, ShownDigitWords, 13);
    for (std::size_t d = 0; d < state.Digits.size(); ++d)
        if (shown == ShownDigitPart(state.Digits[d]))
            return static_cast<std::int32_t>(d);
    for (const std::uint16_t word : shown)
        if (word != 0)
            return UnknownPlace;
    return BlankPlace;
}

// Whether the ten digit images tell apart by what a place shows of them (and none is blank).
inline bool DigitsAreDistinct(const FBattleHudState& state)
{
    for (std::size_t a = 0; a < state.Digits.size(); ++a)
    {
        const std::vector<std::uint16_t> part = ShownDigitPart(state.Digits[a]);
        if (part == std::vector<std::uint16_t>(part.size(), 0))
            return false;
        for (std::size_t b = a + 1; b < state.Digits.size(); ++b)
            if (part == ShownDigitPart(state.Digits[b]))
                return false;
    }
    return true;
}

// A name row image is 30 words wide; the row clear before it covers its first 27 words, of which the
// list's quads show at most 24: a name place is compared by those 27 words of its 13 lines.
inline constexpr std::int32_t ShownNameWords = 27;

inline std::vector<std::uint16_t> NameShownAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return ReadVramBlock(vram, x, y, ShownNameWords, 13);
}

inline std::vector<std::uint16_t> BlankName()
{
    return std::vector<std::uint16_t>(ShownNameWords * 13, 0);
}

// The row image a text makes with the list layout (plane 0), as a name place shows it.
inline std::vector<std::uint16_t> ListRowOf(FBattleHudState& state, FByteSpan text)
{
    FVramImage row = MakeBlankHudImage(30);
    state.DrawTextInto(state.ListLayout, text, row, 0);
    std::vector<std::uint16_t> shown;
    for (std::int32_t line = 0; line < 13; ++line)
        for (std::int32_t word = 0; word < ShownNameWords; ++word)
            shown.push_back(row.Units.at(static_cast<std::size_t>(line * 30 + word)));
    return shown;
}

// A quad's first and last corners with their texture coordinates: x0, y0, x1, y1, u0, v0, u1, v1.
using FQuadPlace = std::array<std::int32_t, 8>;
inline FQuadPlace QuadPlaceOf(const FGpuPacket& packet)
{
    const auto& v = packet.Vertices;
    return {v[0].X, v[0].Y, v[3].X, v[3].Y, v[0].U, v[0].V, v[3].U, v[3].V};
}

// Video memory from (x, y) filled with a pattern, so that a test sees what a list clears.
inline void FillVram(FVram& vram, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint16_t unit)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.Units.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), unit);
    vram.Upload(image);
}

} // namespace Varnoth::Test
