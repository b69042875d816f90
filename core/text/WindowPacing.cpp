// Pacing at raised text speeds and the automatic advance.
//
// The player's text speeds type faster, but a window must not scroll, nor end a {close} page, earlier
// than the same page did at normal speed, or scenes timed by the game's writers run ahead of their
// music and motion. Taking a page, the window types it in a scratch window at normal speed and keeps,
// for each part of the text (between two waits), the updates the part took (PageTimes, kept only for a
// text that ends with {close}) and the frames at which it scrolled (LineTimes). It then holds each scroll
// until its frame and stretches the {close} delay by the updates it is ahead.
//
// The measure runs inside one game frame, so its work is bounded by the page: the scratch window keeps
// no glyphs and shows no lines (each update costs the codes it reads and little else), and the measure
// is given up after PacingMeasureRounds updates or once the scratch window has read more codes than the
// page's bytes allow. A given-up measure keeps the scrolls it saw and no PageTimes, as for a page that
// never waits: the window then holds those scrolls and stretches no {close}.

#include "core/base/ConsoleMath.h"
#include "core/text/MessageWindow.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{

void FMessageWindow::MeasurePacing(const FMessageContext& context)
{
    PageTimes.clear();
    LineTimes.clear();
    PageIndex = 0;
    PageFrames = 0;
    PacingDelay = 0;
    ScrollsThisPage = 0;
    PacingWork = {};
    if (context.TextSpeed == TextSpeedNormal)
        return;

    FMessageContext scratchContext = context;
    scratchContext.TextSpeed = TextSpeedNormal;
    FMessageWindow scratch(Width, LinesInUse());
    scratch.Scratch = true;
    scratch.Speed = Speed;
    scratch.ItemCode = ItemCode;
    scratch.Numbers = Numbers;
    scratch.QueueText(PageText);
    const std::uint64_t mostReads = PacingReadsPerPage + PacingReadsPerByte * std::uint64_t{PageText.size()};

    LineTimes.emplace_back();
    std::int32_t count = 0;
    for (int round = 0;; ++round)
    {
        if (round == PacingMeasureRounds || scratch.Reads > mostReads)
        {
            PageTimes.clear();
            return;
        }
        const std::int16_t lineNumber = scratch.LineNumber;
        scratch.Update(scratchContext);
        PacingWork = {static_cast<std::uint64_t>(round) + 1, scratch.Reads};
        ++count;
        if (Sub16(scratch.LineNumber, lineNumber) > 0 && (scratch.Flags & WindowRingFull) != 0)
            LineTimes.back().push_back(scratch.PageFrames);
        if (scratch.EndPending != 0 && (scratch.Flags & WindowWaiting) == 0)
        {
            // The page ends by itself: {close} keeps its time, {auto} none.
            if ((scratch.Flags & WindowAutoEnd) == 0)
                PageTimes.push_back(count);
            else
                PageTimes.clear();
            return;
        }
        if ((scratch.Flags & WindowShown) == 0)
        {
            PageTimes.clear();
            return;
        }
        if ((scratch.Flags & WindowWaiting) != 0)
        {
            if (scratch.WaitKind() == WindowStopEnd)
            {
                PageTimes.clear();
                return;
            }
            PageTimes.push_back(count);
            scratch.ClearEdgeFlags();
            count = 0;
            LineTimes.emplace_back();
        }
    }
}

bool FMessageWindow::HoldsForPacing(const FMessageContext& context) const noexcept
{
    // The typing step's own limit: in pixels in proportional mode, so a line there is held only once it
    // is full, as in fixed mode.
    if (CursorX <= LineLimit(context))
        return false;
    if ((Flags & WindowRingFull) == 0 && CurrentLine + 1 < LinesInUse())
        return false;
    if (PageIndex >= LineTimes.size())
        return false;
    const std::vector<std::int32_t>& scrolls = LineTimes[static_cast<std::size_t>(PageIndex)];
    if (ScrollsThisPage >= scrolls.size())
        return false;
    return PageFrames < scrolls[static_cast<std::size_t>(ScrollsThisPage)];
}

std::int16_t FMessageWindow::PacingExtra() const noexcept
{
    if (PageIndex >= PageTimes.size())
        return 0;
    const std::int64_t ahead = std::int64_t{PageTimes[static_cast<std::size_t>(PageIndex)]} - PageFrames;
    return Wrap16(2 * std::max<std::int64_t>(0, ahead));
}

void FMessageWindow::DropPacingDelay() noexcept
{
    Delay = static_cast<std::int16_t>(
        Clamp<std::int32_t>(std::int32_t{Delay} - PacingDelay, 0, std::numeric_limits<std::int16_t>::max()));
    PacingDelay = 0;
}

bool AdvanceAutoTimer(std::int32_t& timer, std::uint8_t mode, bool ready, std::int32_t glyphs,
                      std::int32_t frames) noexcept
{
    if (mode == 0 || !ready)
    {
        timer = 0;
        return false;
    }
    const std::int64_t counted = std::int64_t{timer} + std::max(frames, 1);
    timer =
        static_cast<std::int32_t>(std::min<std::int64_t>(counted, std::numeric_limits<std::int32_t>::max()));
    std::int64_t base = 0;
    std::int64_t perGlyph = 0;
    switch (mode)
    {
    case 1:
        base = 120;
        perGlyph = 5;
        break;
    case 2:
        base = 90;
        perGlyph = 4;
        break;
    case 3:
        base = 60;
        perGlyph = 3;
        break;
    default:
        break; // at once
    }
    if (timer < base + perGlyph * std::max(glyphs, 0))
        return false;
    timer = 0;
    return true;
}

} // namespace Varnoth
