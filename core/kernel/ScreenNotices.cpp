/*
 * Times and draws the chapter card, the notice line and the program caption. FChapterCard::Update
 * ages the card or picks the next one, Brightness turns its timer into a level, and Draw is static
 * and works only from the level and title it is given. Each drawing function clears its list
 * first, so an overlay that isn't due leaves the list empty. Text is rendered before it is drawn,
 * since the width that Render returns decides where centred and right-aligned text starts.
 */
#include "core/kernel/ScreenNotices.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/DrawList.h"
#include "core/kernel/NoticeLine.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{

void FChapterCard::Update(std::int32_t chapter, std::int32_t wayBack, bool allowed,
                          std::int32_t frames) noexcept
{
    // Marks the chapter as shown at the moment its card is raised, so the next calls don't raise
    // it again. ShownWayBack is left alone.
    const auto raise = [this](std::int32_t raised)
    {
        ShownChapter = raised;
        CardChapter = raised;
        CardWayBack = 0;
        Timer = 0;
    };
    // A showing card holds back the others. Nothing is queued: once it is gone, a later call
    // compares the values afresh.
    if (CardChapter != 0)
    {
        Timer = Add32(Timer, frames);
        if (Timer >= ChapterCardFrames)
        {
            CardChapter = 0;
            CardWayBack = 0;
        }
        return;
    }
    // The reached chapter wins over the current one and ignores the setting. With 3 shown, 5
    // reached and 4 current, card 5 is raised, and 4 gets none afterwards because ShownChapter is
    // already 5.
    if (ShownChapter < ReachedChapter)
        raise(ReachedChapter);
    else if (allowed && ShownChapter < chapter)
        raise(chapter);
    else if (allowed && chapter != 0 && ShownWayBack < wayBack)
    {
        ShownWayBack = wayBack;
        CardWayBack = wayBack;
        CardChapter = chapter;
        Timer = 0;
    }
}

std::int32_t FChapterCard::Brightness() const noexcept
{
    if (CardChapter == 0)
        return 0;
    // 64-bit and clamped: a timer that a caller wound back below 0 gives no negative brightness.
    const std::int64_t timer = Timer;
    // Timer 20 gives 20 * 128 / 40 = 64. From 40 to 240 the inner minimum stays at 60, which gives
    // the full 128, and timer 270 leaves 30 frames, so 30 * 128 / 60 = 64.
    const std::int64_t level =
        timer < ChapterCardRiseFrames
            ? timer * ChapterCardFullBrightness / ChapterCardRiseFrames
            : std::min<std::int64_t>(ChapterCardFallFrames,
                                     std::max<std::int64_t>(0, ChapterCardFrames - timer)) *
                  ChapterCardFullBrightness / ChapterCardFallFrames;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(level, 0, ChapterCardFullBrightness));
}

void FChapterCard::SetSeen(std::int32_t chapter, std::int32_t wayBack) noexcept
{
    *this = {};
    ShownChapter = chapter;
    ShownWayBack = wayBack;
}

void FChapterCard::Draw(std::string_view title, std::int32_t brightness, const FMesFont& font,
                        FNoticeLine& line, std::vector<FScreenPrimitive>& list)
{
    list.clear();
    if (brightness < 1)
        return;
    // The bands are dimmer than the title: full brightness 128 gives a grey of 88, while the
    // title's opacity below becomes 255.
    const auto band =
        static_cast<std::uint8_t>(Clamp<std::int64_t>(std::int64_t{brightness} * 88 / 128, 0, 255));
    const FRgb dark{0, 0, 0};
    const FRgb lit{band, band, band};
    // The three bands must meet without a gap: 92 + 12 = 104, 104 + 16 = 120, and the last ends at
    // 132. The outer two shade to black, the middle one is even.
    const struct
    {
        std::int16_t Top;
        std::int16_t Height;
        FRgb Upper;
        FRgb Lower;
    } bands[] = {{92, 12, dark, lit}, {104, 16, lit, lit}, {120, 12, lit, dark}};
    for (const auto& b : bands)
    {
        FScreenPrimitive& quad = list.emplace_back();
        InitGouraudQuad(quad, {ChapterCardClipRect.X, b.Top, ChapterCardClipRect.Width, b.Height},
                        {b.Upper, b.Upper, b.Lower, b.Lower});
        SetClipRect(quad, ChapterCardClipRect);
    }
    // Centred on x 166: a title 100 wide starts at (332 - 100) / 2 = 116.
    const std::int32_t width = line.Render(title, font);
    line.Draw((332 - width) / 2, 105, static_cast<std::int32_t>(std::int64_t{brightness} * 255 / 128),
              ChapterCardClipRect, list);
}

std::int32_t NoticeOpacity(double seconds) noexcept
{
    if (seconds <= NoticeHoldSeconds)
        return 255;
    // NaN gives 0 here: nothing is drawn.
    return Clamp(FloatToInt32(255.0 - (seconds * 510.0 - 1020.0)), 0, 255);
}

void DrawNoticeLine(const FNotice& notice, const FMesFont& font, FNoticeLine& line,
                    std::vector<FScreenPrimitive>& list)
{
    list.clear();
    if (notice.Text.empty() || notice.Seconds >= NoticeGoneSeconds)
        return;
    const std::int32_t opacity = NoticeOpacity(notice.Seconds);
    if (opacity == 0)
        return;
    line.Render(notice.Text, font);
    line.Draw(12, 10, opacity, ScreenClipRect, list);
}

void DrawProgramCaption(std::string_view text, std::int32_t opacity, const FMesFont& font, FNoticeLine& line,
                        std::vector<FScreenPrimitive>& list)
{
    list.clear();
    if (opacity < 1)
        return;
    // The prefix is joined on before rendering, so the measured width covers it and the right edge
    // stays at 326.
    std::string caption(ProgramCaptionPrefix);
    caption.append(text);
    const std::int32_t width = line.Render(caption, font);
    line.Draw(326 - width, 134, opacity / 2, ScreenClipRect, list);
}

} // namespace Varnoth
