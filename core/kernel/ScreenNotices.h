#pragma once

// The kernel's small screen overlays besides the boot notice: the chapter card that the field and the
// world map raise when the story enters a new chapter or a new part of one, the notice line that the
// shell shows for a moment at the top left, and the program caption of the title screen. Each draws into
// a list of screen primitives in the console's 320 x 224 screen, its text through a notice line of the
// picture builder's.

#include "core/graphics/ScreenPrimitive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FMesFont;
class FNoticeLine;

// The clip rectangle of the chapter card: the screen's rows, unbounded across.
inline constexpr FScreenClipRect ChapterCardClipRect{-8192, 0, 16704, 224};
inline constexpr std::int32_t ChapterCardFrames = 300;
inline constexpr std::int32_t ChapterCardRiseFrames = 40;
inline constexpr std::int32_t ChapterCardFallFrames = 60;
inline constexpr std::int32_t ChapterCardFullBrightness = 128;

// The card state that the console context keeps; all zero in a new context and after a new game.
struct FChapterCard
{
    std::int32_t ShownChapter = 0;   // the last chapter whose card was raised
    std::int32_t ShownWayBack = 0;   // the last way-back value whose card was raised
    std::int32_t ReachedChapter = 0; // the highest chapter the field says the story has reached
    std::int32_t CardChapter = 0;    // the chapter of the showing card; 0 no card
    std::int32_t CardWayBack = 0;    // the way-back value it names; 0 a plain chapter card
    std::int32_t Timer = 0;          // frames since the card was raised

    // Once a frame, with the current chapter, its way-back value, whether the player wants cards and the
    // frames that passed. A showing card only ages (and is dropped after 300 frames); otherwise a card is
    // raised for a reached chapter the player has not seen (whatever the setting), for the current
    // chapter, or for a new way-back part of it.
    void Update(std::int32_t chapter, std::int32_t wayBack, bool allowed, std::int32_t frames) noexcept;

    // 0 to 128: rising over 40 frames, holding, falling over the last 60; 0 without a card.
    std::int32_t Brightness() const noexcept;

    // After a state is loaded: the current chapter and way back count as seen, the rest is cleared.
    void SetSeen(std::int32_t chapter, std::int32_t wayBack) noexcept;

    // Three shaded bands across the screen and the title in them, rendered through the line; nothing
    // below brightness 1.
    static void Draw(std::string_view title, std::int32_t brightness, const FMesFont& font, FNoticeLine& line,
                     std::vector<FScreenPrimitive>& list);

    friend bool operator==(const FChapterCard&, const FChapterCard&) = default;
};

// A text of the shell and how long it has been shown.
struct FNotice
{
    std::string Text;
    double Seconds = 0.0;
};

inline constexpr double NoticeHoldSeconds = 2.0;
inline constexpr double NoticeGoneSeconds = 2.5;

// The opacity of a notice that has been shown for so long: 255 up to 2 seconds, then falling to 0 at 2.5.
std::int32_t NoticeOpacity(double seconds) noexcept;

// The notice at (12, 10) in its opacity; nothing for an empty text, from 2.5 seconds on, or at opacity 0.
void DrawNoticeLine(const FNotice& notice, const FMesFont& font, FNoticeLine& line,
                    std::vector<FScreenPrimitive>& list);

inline constexpr std::string_view ProgramCaptionPrefix = "Varnoth ";

// "Varnoth " and the text, right-aligned at x 326 on row 134 in half the opacity; nothing below 1.
void DrawProgramCaption(std::string_view text, std::int32_t opacity, const FMesFont& font, FNoticeLine& line,
                        std::vector<FScreenPrimitive>& list);

} // namespace Varnoth
