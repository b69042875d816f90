#pragma once

// The button glyph pictures that the game screen's glyph cache draws in place of the game's own button
// pictures: key caps with their labels, gamepad buttons in their controllers' colours, the d-pad, the
// View and Menu icons, the PlayStation symbols, the face-button diamond and the chord's plus sign, drawn
// in code from a few shapes, fixed colours and two pixel fonts, in the console's 16-bit colour.

#include "core/input/GlyphNames.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnoth
{

// What the caller asks for; the face-button kinds fall back to a square picture for names they do not
// cover.
enum class EGlyphPictureKind : std::uint8_t
{
    Square = 0,       // 24 by 24, wider for long labels
    WideKey = 1,      // 32 by 18, wider for long labels
    LargeFace = 2,    // 24 by 24: a letter or PlayStation symbol without a button behind it
    FaceDiamond = 3,  // 24 by 24: the four face buttons with one lit
};

// Pixels row by row from the top, Width per row: red in bits 0-4, green 5-9, blue 10-14, bit 15 set on
// every drawn pixel; 0 is transparent.
struct FGlyphPicture
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint16_t> Pixels;

    friend bool operator==(const FGlyphPicture&, const FGlyphPicture&) = default;
};

// The picture of a display name (or an engine key name without "Gamepad_", such as "DPad_Up") in a style.
FGlyphPicture MakePadGlyphPicture(EGlyphStyle style, std::string_view name, EGlyphPictureKind kind);

} // namespace Varnoth
