#pragma once

// The arena menus' text lists and text windows. A list shows lines of text that were drawn into a 4-bit
// text image in video memory: two text lines share one band of 13 image rows, the even line in bit pair
// 0 and the odd one in bit pair 1, each read through its own palette. DrawListLines turns a list record
// into textured rectangles over that image (a line wider than one texture page continues from the next
// page, 256 pixels further right); DrawTextLines draws a window's newly typed glyphs into the image's
// pixels and hands back the bands to upload.

#include "core/formats/TimImage.h"
#include "core/graphics/GpuPacket.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

class FMesFont;

namespace MenuListFlags
{
inline constexpr std::uint8_t NoBackdrop = 0x02; // no black rectangle behind the lines
} // namespace MenuListFlags

inline constexpr std::uint8_t MenuListNoSelection = 255;
// Screen pixels between two lines of a list, and the image rows of one band of two lines.
inline constexpr std::int32_t MenuListLineSpacing = 14;
inline constexpr std::int32_t MenuTextBandRows = 13;

// One line of a list.
struct FMenuListLine
{
    std::int32_t Width = 0;    // in glyph units of 4 pixels; in pixels with the wide font
    std::int32_t ImageRow = 0; // the line's text in the image: band ImageRow / 2, bit pair ImageRow % 2
    // The line shows pad-button pictures: its packets are recorded for the button-glyph replacement.
    bool ShowsButtons = false;
};

// A list of text lines on the screen.
struct FMenuListLines
{
    bool Shown = false;
    std::uint8_t Flags = 0;   // MenuListFlags
    bool WideFont = false;    // line widths are pixels (the proportional font), not 4-pixel units
    std::int32_t ImageX = 0;  // the text image in video memory: 16-bit units
    std::int32_t ImageY = 0;  // and rows
    std::int32_t ScreenX = 0; // the first line's top-left corner on the screen
    std::int32_t ScreenY = 0;
    std::int32_t Columns = 0; // the list's width in glyph units, for the backdrop
    std::int32_t LineCount = 0;
    std::array<std::uint16_t, 2> Cluts{}; // palette words of the even and the odd image rows
    // The selected line's tint.
    std::uint8_t Red = 0x80;
    std::uint8_t Green = 0x80;
    std::uint8_t Blue = 0x80;
    std::uint8_t Selected = MenuListNoSelection;
    std::vector<FMenuListLine> Lines; // lines past its end are not drawn
};

// Appends the list's packets: the draw mode of the image's texture page, the backdrop (unless the flags
// say none), every line from the last to the first as it shows on that page (the selected one tinted),
// then the next page's draw mode and the lines' parts past 256 pixels. The index in `packets` of every
// rectangle of a line that shows buttons is appended to `buttonPackets`. Nothing unless the list is shown.
void DrawListLines(const FMenuListLines& list, std::vector<FGpuPacket>& packets,
                   std::vector<std::size_t>& buttonPackets);

// A stretch of a window's glyphs that was typed on one line.
struct FMenuTextRun
{
    std::int32_t First = 0; // index in the window's glyphs
    std::int32_t Count = 0; // MenuTextRunToEnd: every glyph from First on
    std::uint8_t Line = 0;  // band Line / 2 of the image, bit pair Line % 2
};
inline constexpr std::int32_t MenuTextRunToEnd = -1;

// A text window of an arena menu and what it typed since it was last drawn.
struct FMenuTextLines
{
    bool Shown = false;
    std::int32_t ImageX = 0;     // the window's text image in video memory: 16-bit units
    std::int32_t ImageY = 0;     // and rows
    std::int32_t ImageWidth = 0; // units; a band's upload is 3 units wider, for a glyph at its edge
    std::span<const FTypedGlyph> Glyphs;
    std::span<const FMenuTextRun> Runs;
    std::uint8_t CurrentLine = 0; // the line the window types on
};

// Draws each run's glyphs with the font into the pixel buffer (resized to one band of (ImageWidth + 3) x
// 13 units; what it held stays, so the caller keeps it from frame to frame while a band fills up), in the
// bit pair of the run's line, and appends the band as an image to upload after every run on another line
// than the current one, then once more for the current line. Nothing unless the window is shown and its
// band has a unit.
void DrawTextLines(std::vector<std::uint16_t>& pixels, const FMesFont* font, const FMenuTextLines& window,
                   std::vector<FVramImage>& uploads);

} // namespace Varnoth
