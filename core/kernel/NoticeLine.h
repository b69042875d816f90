#pragma once

// One line of text in the game's message font over the game picture: the notices of the shell, the
// chapter card's title and the program caption. The line is drawn into two small images of a video
// memory of its own, an outline image and a letter image, which textured quads then lay over the
// picture: the outline darkening what lies under it, the letters lightening it. A line is drawn again
// only when its text changes.

#include "core/graphics/DrawList.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FMesFont;

inline constexpr std::int32_t NoticeLineWidth = 320;  // texels
inline constexpr std::int32_t NoticeLineHeight = 13;  // rows
inline constexpr std::int32_t NoticeLetterRow = 16;   // where the letter image lies; the outline at row 0
inline constexpr std::int32_t NoticeGlyphCell = 12;   // a glyph's cell is 12 pixels wide
inline constexpr std::int32_t NoticeStripWidth = 256; // the widest quad: one texture page
inline constexpr std::uint8_t NoticeOutlineBlend = 2; // subtracted from the picture
inline constexpr std::uint8_t NoticeLetterBlend = 1;  // added to it
inline constexpr std::uint16_t NoticeLitTexel = 0xFFFF;

// The clip rectangle of the notice line and the program caption: the console's screen.
inline constexpr FScreenClipRect ScreenClipRect{0, 0, 320, 224};

class FNoticeLine
{
  public:
    FVram Image;
    std::string Text; // the text last rendered
    std::int32_t Width = 0;

    // The line's width in pixels (12 to 320). A text that is not empty and equals the last one is not drawn
    // again. Glyphs advance by the font's widths; the first glyph that would pass column 320 ends the line.
    std::int32_t Render(std::string_view text, const FMesFont& font);

    // Appends the quads of the line last rendered at (x, y): the outline strips, then the letter strips,
    // in the brightness (clamped to 0 to 255) and with the clip rectangle.
    void Draw(std::int32_t x, std::int32_t y, std::int32_t brightness, const FScreenClipRect& clip,
              std::vector<FScreenPrimitive>& list) const;
};

// One image of a notice line as strips of at most 256 pixels: at (x + offset, y), offset 0, 256, ..., as
// wide as what is left of `width` and 13 high, textured from texel (offset, textureRow) of the line's own
// video memory (15-bit colour), all three colour bytes `brightness`, semi-transparent by `blend`.
void DrawNoticeStrips(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t textureRow,
                      std::uint8_t brightness, std::uint8_t blend, const FScreenClipRect& clip,
                      std::vector<FScreenPrimitive>& list);

} // namespace Varnoth
