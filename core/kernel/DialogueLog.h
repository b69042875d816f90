#pragma once

// The dialogue log: an overlay in which the player reads back the messages the game has shown. The shell
// opens it over a running game, which does not advance while it is open, and hands it each frame's pad
// sample instead. The log lays the messages out as lines once, renders the (at most 18) visible lines
// into a small 4-bit image of a video memory of its own, and draws a full-screen background in the
// window colour, the lines as textured sprites and a scroll bar, in the console's 320 x 224 screen.
// Scrolling is by line, by page and by held-button repeat, shown through a smoothed position.

#include "core/graphics/DrawList.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/graphics/Vram.h"
#include "core/input/PadQueue.h"
#include "core/text/ButtonNames.h"
#include "core/text/MessageLog.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace Varnoth
{

class FMesFont;

// One laid-out line: a line of a message, or the gap before a message (line -1).
struct FDialogueLine
{
    std::int32_t Message = 0;
    std::int32_t Line = 0;
    std::int64_t Y = 0; // pixels from the top of the content
    std::int32_t Height = 0;

    friend bool operator==(const FDialogueLine&, const FDialogueLine&) = default;
};

inline constexpr std::int32_t DialogueLineHeight = 14;
inline constexpr std::int32_t DialogueGapHeight = 7;
inline constexpr std::int32_t DialogueViewTop = 12;
inline constexpr std::int32_t DialogueViewHeight = 200;
inline constexpr std::size_t DialogueVisibleLines = 18;
inline constexpr std::int32_t DialogueImageWords = 80; // 320 pixels of 4 bits
inline constexpr std::int32_t DialogueImageRows = 117; // nine pairs of lines, 13 rows each
inline constexpr std::int32_t DialogueGlyphRows = 13;
inline constexpr std::int32_t DialogueGlyphLimit = 312; // glyphs from this pixel column on are not drawn
inline constexpr std::int32_t DialogueLineWidthLimit = 320;
inline constexpr std::uint16_t DialoguePaletteY = 496;
inline constexpr std::size_t DialoguePaletteBytes = 64; // two palettes of 16 colours
inline constexpr FRgb DialogueNameColour{140, 126, 84};
inline constexpr FRgb DialogueNeutralColour{128, 128, 128};
inline constexpr std::size_t DialogueNameGlyphLimit = 24;
inline constexpr FScreenClipRect DialogueTextClipRect{16, 12, 288, 200};
inline constexpr FScreenClipRect DialogueNoClipRect{-8192, -8192, 16704, 16608};
inline constexpr std::int32_t DialoguePageLines = 13;
inline constexpr double DialogueRepeatDelay = 0.35;
inline constexpr double DialogueRepeatPeriod = 0.05;
inline constexpr std::string_view DialogueEmptyText = "No dialogue yet.";

class FDialogueLog
{
  public:
    // Over the messages logged so far (copied: their lines of typed glyphs, the chosen line, which takes
    // the colour of the choice's three tag bytes), the font (borrowed: it must outlive the log), the
    // 32-colour palette of the glyph image and the window colour. Without messages the log shows the one
    // line "No dialogue yet.".
    FDialogueLog(const FMessageLog& messages, const FMesFont& font,
                 std::span<const std::uint8_t, DialoguePaletteBytes> palette, const FRgb& windowColour);

    // One frame of the open log with the elapsed seconds and the frame's pad sample; false when the player
    // closes it with a new press of Circle or Cross. Up and down scroll a line and repeat 20 lines a second
    // after 0.35 s held; L1 or left pages back, R1 or right forward.
    bool HandlePad(double elapsed, const FPadSample& sample);

    // Positive: back to older lines; negative: forward to newer ones.
    void Scroll(std::int32_t lines);

    // Clears both lists and fills them: the background twice, the visible lines, the scroll bar; the
    // button pictures of the lines into the overlays, each naming the sprite it lies on.
    void Draw(std::vector<FScreenPrimitive>& list, std::vector<FButtonGlyphPlace>& overlays);

    // Renders the glyph image for the visible lines (indices into the line table) and uploads it, unless
    // they are the lines rendered last.
    void RenderVisibleLines(std::span<const std::int32_t> visible);

    // The line-table indices of the lines inside the view at the displayed position, at most 18.
    std::vector<std::int32_t> VisibleLines() const;

    const std::vector<FMessageLogEntry>& Messages() const noexcept { return History; }
    const std::vector<FDialogueLine>& Lines() const noexcept { return Table; }
    std::int64_t ContentHeight() const noexcept { return Height; }
    std::int64_t ScrollPosition() const noexcept { return Position; }
    double DisplayedPosition() const noexcept { return Displayed; }
    const FVram& Vram() const noexcept { return Memory; }
    std::span<const std::uint16_t> GlyphImage() const noexcept { return Image; }
    // Raised by every render of the glyph image.
    std::uint32_t RenderCount() const noexcept { return Renders; }

  private:
    std::int64_t MaxScroll() const noexcept;
    void ScrollOneLine(bool back);
    std::int32_t LineWidth(const std::vector<FTypedGlyph>& glyphs) const;
    FRgb LineColour(const FDialogueLine& line) const;

    const FMesFont* Font;
    std::vector<FMessageLogEntry> History;
    FRgb WindowColour;
    std::vector<FDialogueLine> Table;
    std::int64_t Height = 0;
    std::int64_t Position = 0;
    double Displayed = 0.0;
    std::uint16_t PreviousButtons = 0;
    bool FirstCall = true;
    std::int32_t HeldDirection = 0;
    double RepeatTimer = 0.0;
    FVram Memory;
    std::vector<std::int32_t> RenderedLines;
    bool Rendered = false;
    std::uint32_t Renders = 0;
    FButtonLine ButtonState;
    std::vector<std::uint16_t> Image;
};

} // namespace Varnoth
