#pragma once

// The drawing beneath MakePadGlyphPicture: the two pixel fonts, the fixed colours, the shapes a glyph
// picture is made of and the labels drawn on key caps and buttons. Every operation draws into a picture
// already made and skips, pixel by pixel, whatever falls outside it.

#include "core/input/GlyphPictures.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Varnoth
{

// A colour as three components of 0 to 31, clamped when packed.
struct FGlyphColour
{
    std::int32_t R = 0;
    std::int32_t G = 0;
    std::int32_t B = 0;

    friend constexpr bool operator==(const FGlyphColour&, const FGlyphColour&) = default;
};

constexpr FGlyphColour GlyphGrey(std::int32_t n) noexcept
{
    return {n, n, n};
}

// The console's 16-bit colour with bit 15 set, each component clamped to 0 to 31 first.
constexpr std::uint16_t PackGlyphColour(const FGlyphColour& colour) noexcept
{
    const auto clamp = [](std::int32_t c) { return static_cast<std::uint16_t>(c < 0 ? 0 : c > 31 ? 31 : c); };
    return static_cast<std::uint16_t>(0x8000u | clamp(colour.R) | (clamp(colour.G) << 5) |
                                      (clamp(colour.B) << 10));
}

namespace GlyphColours
{
inline constexpr FGlyphColour PlayStationCross{6, 13, 26};
inline constexpr FGlyphColour PlayStationCircle{26, 6, 5};
inline constexpr FGlyphColour PlayStationSquare{24, 12, 25};
inline constexpr FGlyphColour PlayStationTriangle{10, 26, 17};
inline constexpr FGlyphColour XboxA{9, 25, 7};
inline constexpr FGlyphColour XboxB{29, 7, 6};
inline constexpr FGlyphColour XboxX{7, 15, 31};
inline constexpr FGlyphColour XboxY{31, 26, 5};
// The letters and buttons of the styles without colours of their own.
inline constexpr FGlyphColour LightLetter = GlyphGrey(29);
} // namespace GlyphColours

enum class EPixelFont : std::uint8_t
{
    Small, // 5 rows high, for labels and symbols
    Large, // 5 by 7, for the face-button letters
};

// One character of a pixel font: Height rows of Width pixels, '#' set.
struct FPixelGlyph
{
    char Character = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::array<std::string_view, 7> Rows{};

    bool IsSet(std::int32_t column, std::int32_t row) const noexcept
    {
        return row >= 0 && row < Height && column >= 0 && column < Width &&
               Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == '#';
    }
};

// The character's glyph, or null when the font has none.
const FPixelGlyph* FindSmallGlyph(char character) noexcept;
const FPixelGlyph* FindLargeGlyph(char character) noexcept;
const FPixelGlyph* FindGlyph(EPixelFont font, char character) noexcept;
// The glyph's width, 0 for a character without one.
std::int32_t GlyphWidth(EPixelFont font, char character) noexcept;

// A width by height picture with every pixel transparent (sizes below 0 taken as 0).
FGlyphPicture MakeBlankGlyphPicture(std::int32_t width, std::int32_t height);
// Sets one pixel; nothing outside the picture.
void SetGlyphPixel(FGlyphPicture& picture, std::int64_t x, std::int64_t y,
                   const FGlyphColour& colour) noexcept;

// Draws the text once in the shadow colour at (x + offset, y + offset) when the offset is not 0, then in
// the colour at (x, y): every set pixel a scale by scale block; a character advances the cursor by scale
// x (glyph width + 1), or by scale without a glyph.
void DrawPixelText(FGlyphPicture& picture, std::string_view text, std::int32_t x, std::int32_t y,
                   std::int32_t scale, EPixelFont font, const FGlyphColour& colour,
                   const FGlyphColour& shadowColour, std::int32_t shadowOffset);

// The label centred across the picture in the band, at scale 2 when it fits the width and the band is at
// least 10 high, else at scale 1, with a shadow one scale unit down and right.
void DrawCentredLabel(FGlyphPicture& picture, std::string_view label, std::int32_t top,
                      std::int32_t bandHeight, std::int32_t maximumWidth, const FGlyphColour& colour,
                      const FGlyphColour& shadowColour);

// Shapes over the whole picture.
void DrawRoundedPlate(FGlyphPicture& picture);
void DrawRoundButton(FGlyphPicture& picture);
void DrawKeyboardKeyCap(FGlyphPicture& picture);
// The four face buttons of a 24 by 24 picture with button n (1 bottom, 2 right, 3 left, 4 top) lit.
void DrawFaceButtonDiamond(FGlyphPicture& picture, EGlyphStyle style, int lit);

// Icons in a size by size box at (x, y).
// code 'u', 'd', 'l' or 'r' lights that arm; '+' (or anything else) none.
void DrawDPadIcon(FGlyphPicture& picture, char code, std::int32_t x, std::int32_t y, std::int32_t size);
// "View" or "Menu"; nothing for another name.
void DrawViewMenuIcon(FGlyphPicture& picture, std::string_view name, std::int32_t x, std::int32_t y,
                      std::int32_t size);
// "Cross", "Circle", "Triangle" or "Square", every pixel whose centre lies within halfThickness of the
// shape; nothing for another name.
void DrawPlayStationSymbol(FGlyphPicture& picture, std::string_view name, std::int32_t x, std::int32_t y,
                           std::int32_t size, float halfThickness);

struct FLetterButton
{
    char Letter = 0;
    FGlyphColour Colour;

    friend constexpr bool operator==(const FLetterButton&, const FLetterButton&) = default;
};

// "A", "B", "X" or "Y" in a style that draws letters (not the keyboard's, not PlayStation's), with its
// colour.
std::optional<FLetterButton> GetLetterButtonColour(EGlyphStyle style, std::string_view name) noexcept;
bool IsPlayStationSymbolName(EGlyphStyle style, std::string_view name) noexcept;
// 'u', 'd', 'l' or 'r' for "Up", "Down", "Left" or "Right" (the rest of a name after "DPad_").
std::optional<char> DPadDirectionCode(std::string_view rest) noexcept;

// The label drawn on a gamepad button (at most 7 characters).
std::string PadButtonLabel(std::string_view name);

// The widest picture the glyph cache takes: no name draws a wider one.
inline constexpr std::int32_t MaxGlyphPictureWidth = 256;

// The label drawn on a key cap. The parts of a name joined by "|" are labelled one by one and joined, as
// long as the key cap stays at most MaxGlyphPictureWidth wide.
std::string KeyboardKeyLabel(std::string_view name);

// The larger of the base width and the label's width at scale 1 with room round it, rounded down to an
// even number.
std::int32_t LabelPictureWidth(std::string_view label, std::int32_t baseWidth) noexcept;

} // namespace Varnoth
