#pragma once

// Pad-button names in message lines. The game's texts name the pad's buttons with the font's pictures
// of the face buttons, or in words: a button's name followed by "button", or two names joined by "and"
// and followed by "buttons". The port draws the player's own controller's pictures over those places;
// once a line has been drawn into a picture, its owner (message windows, the dialogue log, the arena)
// asks here where on that picture the pictures go. Nothing is drawn here.
//
// A glyph's x counts units of 4 pixels with a fixed font or no font, and pixels with a proportional
// font. The x offset and the visible width (pixels) describe the part of the line that the owner's draw
// entry shows: an owner that cuts a wide line into pictures of 256 pixels asks with offset 0, then 256.

#include "core/text/MesFont.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Varnoth
{

struct FButtonName
{
    std::string_view Name;
    EPadButton Button;
    std::uint8_t Directional = 0;
};

// The names in the order they are tried.
inline constexpr std::array<FButtonName, 7> ButtonNameTable = {{
    {"L1", EPadButton::L1, 0},
    {"L2", EPadButton::L2, 0},
    {"R1", EPadButton::R1, 0},
    {"R2", EPadButton::R2, 0},
    {"Start", EPadButton::Start, 0},
    {"Select", EPadButton::Select, 0},
    {"Directional", EPadButton::DirectionalPad, 1},
}};

// The glyph that joins a line to the glyphs of the next one; it reads as a line feed.
inline constexpr FGlyphCode ButtonLineSeparator{0xFF, 0xFF};

struct FButtonNameMatch
{
    std::uint64_t FirstGlyph = 0; // in the line object's glyphs
    std::uint64_t GlyphCount = 0;
    std::int16_t XAfter = 0; // x of the glyph after the name; 0 when there is none
    EPadButton Button = EPadButton::Select;
    std::uint8_t Directional = 0;

    friend bool operator==(const FButtonNameMatch&, const FButtonNameMatch&) = default;
};

// What the owner keeps for a line: the line's glyphs followed by a separator and those of its
// continuation, and what was found in them. Its vectors are reused from call to call.
struct FButtonLine
{
    std::vector<FButtonNameMatch> Matches;
    std::vector<FTypedGlyph> Glyphs;
    std::vector<std::int16_t> Upcoming; // codes in the font's layout, as UpcomingGlyphs gives them
};

struct FButtonGlyphPlace
{
    std::int32_t Entry = 0; // the owner's draw entry that shows the line
    std::int16_t X = 0;     // pixels from that entry's left edge
    std::int16_t Width = 0; // pixels
    EPadButton Button = EPadButton::Select;
    std::uint8_t Directional = 0;
    std::int32_t SecondEntry = 0; // for the owner to fill in (a menu's second entry)
    std::int32_t OwnerValue = 0;

    friend bool operator==(const FButtonGlyphPlace&, const FButtonGlyphPlace&) = default;
};

// Shown line `lineIndex` of a window, joined to the next shown line or to the glyphs about to be typed.
void LayoutLineWithButtons(FButtonLine& line, const FMessageWindow& window, std::int32_t lineIndex,
                           std::int32_t xOffset, std::int32_t visibleWidth, const FMesFont* font,
                           std::int32_t entry, std::vector<FButtonGlyphPlace>& out);

// A line given as its glyphs followed by the codes of the next line (font layout), as the dialogue log
// keeps them.
void LayoutJoinedLineWithButtons(FButtonLine& line, std::span<const FTypedGlyph> glyphs,
                                 std::span<const std::int16_t> nextCodes, std::int32_t xOffset,
                                 std::int32_t visibleWidth, const FMesFont* font, std::int32_t entry,
                                 std::vector<FButtonGlyphPlace>& out);

// Glyphs alone, from the left edge (the arena's two lines).
void LayoutGlyphsWithButtons(FButtonLine& line, std::span<const FTypedGlyph> glyphs,
                             std::int32_t visibleWidth, const FMesFont* font, std::int32_t entry,
                             std::vector<FButtonGlyphPlace>& out);

// The second half of the three: face-button glyphs among the line's own glyphs, then the names found in
// the line object that start among them.
void PlaceButtonGlyphs(FButtonLine& line, std::span<const FTypedGlyph> ownGlyphs, std::int32_t xOffset,
                       std::int32_t visibleWidth, const FMesFont* font, std::int32_t entry,
                       std::vector<FButtonGlyphPlace>& out);

// The names of the line object's glyphs that count: followed by the word "button" or "buttons", or
// joined by "and" to a second name that is.
void FindButtonNames(FButtonLine& line);

// The ASCII character of a one-byte glyph, 127 for a glyph that stands for none.
char GlyphAsciiCharacter(std::uint8_t code) noexcept;

} // namespace Varnoth
