/*
 * Queues pages of encoded text and plays them through a ring of lines. Each Update takes a new
 * page if none is shown, clears the ring when asked, copies it into display order and only then
 * types, so glyphs typed in one update reach ShownLines in the next. Flags, Delay and EndPending
 * carry the state between calls: typing sets them to stop, and the owner's calls such as
 * Acknowledge and ClearEdgeFlags release them. LayOutText and DrawText skip the queue and run a
 * single typing step over the caller's text.
 */
#include "core/text/MessageWindow.h"

#include "core/base/ConsoleMath.h"
#include "core/text/MessageCodec.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{

namespace
{

// The lowest bit is always set, so the width is odd and at least 1: 0 gives 1, 30 gives 31, 31
// stays.
std::int16_t WindowWidthOf(std::int32_t width) noexcept
{
    return static_cast<std::int16_t>(Clamp<std::int32_t>(width, 0, FMessageWindow::MaxWidth) | 1);
}

// At least one line, because Lines[0] is used without a check and the line count serves as a
// divisor.
std::int16_t LineCountOf(std::int32_t count) noexcept
{
    return static_cast<std::int16_t>(Clamp<std::int32_t>(count, 1, std::numeric_limits<std::int16_t>::max()));
}

} // namespace

FMessageWindow::FMessageWindow(std::int32_t width, std::int32_t lineCount)
    : Width(WindowWidthOf(width)), LineCount(LineCountOf(lineCount))
{
    ResetLines(LineCount);
}

void FMessageWindow::ResetLines(std::int32_t lineCount)
{
    Lines.assign(static_cast<std::size_t>(lineCount), FMessageLine{});
    ShownLines.assign(static_cast<std::size_t>(lineCount), FMessageLine{});
    for (std::size_t i = 0; i < Lines.size(); ++i)
        Lines[i].LineId = static_cast<std::uint8_t>(i);
}

// The cursor and the ring's top are left alone: with Flags at 0 the next page taken clears the
// lines and sets them back, and TypeStep pulls them into a smaller ring.
void FMessageWindow::Reinitialize(std::int32_t width, std::int32_t lineCount)
{
    Width = WindowWidthOf(width);
    LineCount = LineCountOf(lineCount);
    Flags = 0;
    Delay = 0;
    Pages.clear();
    Speed = 1;
    StepBudget = 1;
    SavedSpeed = 0;
    StopKind = WindowStopNone;
    EndPending = 0;
    Mark = 0;
    FixedSpeed = false;
    Highlight = 0xFF;
    ResetLines(LineCount);
    NewGlyphs.clear();
    NewRuns.clear();
    EventUpdated = false;
    EventTyped = false;
}

int FMessageWindow::QueueText(FByteSpan text)
{
    // The window keeps its own copy, so the caller's bytes may go away. The count returned leaves
    // out the page being typed, which has already left the queue.
    Pages.emplace_back(text.begin(), text.end());
    return static_cast<int>(Pages.size());
}

std::int32_t FMessageWindow::LinesInUse() const noexcept
{
    // LineCount may be lower than the ring's size after SetLineCount; ring positions wrap at this
    // number and not at Lines.size().
    return Clamp<std::int32_t>(LineCount, 1,
                               static_cast<std::int32_t>(std::max<std::size_t>(Lines.size(), 1)));
}

std::int32_t FMessageWindow::LineLimit(const FMessageContext& context) const noexcept
{
    // Proportional text counts in pixels, four to a width unit: a width of 31 gives a limit of
    // 124.
    return context.Proportional() ? 4 * std::int32_t{Width} : std::int32_t{Width};
}

FByteSpan FMessageWindow::TextOf(const FWindowTextRef& text) const noexcept
{
    // The reference names a buffer instead of pointing into it, so pages and copies are looked up
    // anew on each call.
    switch (text.Source)
    {
    case EWindowText::Page:
        return PageText;
    case EWindowText::Span:
        return text.Span;
    case EWindowText::Copy0:
        return InsertedCopies[0];
    case EWindowText::Copy1:
        return InsertedCopies[1];
    }
    return {};
}

void FMessageWindow::Update(FMessageContext& context)
{
    EventUpdated = false;
    EventTyped = false;
    EventPageTaken = false;
    EventLinesCleared = false;
    NewGlyphs.clear();
    NewRuns.clear();

    if ((Flags & WindowShown) == 0)
    {
        if (Pages.empty())
        {
            for (FMessageLine& line : ShownLines)
            {
                line.X = 0;
                line.Glyphs.clear();
            }
            return;
        }
        // Swapped rather than moved, so the old page's bytes serve the next page taken.
        PageText.swap(Pages.front());
        Pages.pop_front();
        EventPageTaken = true;
        // Only the owner's bit outlives a page change. WindowClearLines is acted on further down
        // in this same update.
        Flags = static_cast<std::uint16_t>((Flags & WindowOwnerBit) | WindowClearLines | WindowShown);
        Typed = {};
        Outer = {};
        TextPos = 0;
        // A speed set inside a page lasts only for that page: after {speed 4} at speed 1,
        // SavedSpeed is 1 and the next page starts at 1 again.
        if (SavedSpeed != 0)
        {
            Speed = SavedSpeed;
            SavedSpeed = 0;
        }
        SkipCountdown = 0;
        SkipInterval = 0;
        FixedSpeed = false;
        InsertionsWithoutGlyph = 0;
        MeasurePacing(context);
    }

    if ((Flags & WindowWaiting) == 0 && PageFrames < std::numeric_limits<std::int32_t>::max())
        ++PageFrames;
    StepBudget = (Flags & WindowFast) != 0 ? static_cast<std::uint8_t>(3 * Speed) : Speed;
    // A page break still waiting keeps its lines readable; they are cleared only once
    // ClearEdgeFlags has dropped WindowWaiting.
    if ((Flags & (WindowPageBreak | WindowWaiting)) == WindowPageBreak)
        Flags = static_cast<std::uint16_t>((Flags & ~WindowPageBreak) | WindowClearLines);
    if ((Flags & WindowClearLines) != 0)
    {
        TopLine = 0;
        LineNumber = 0;
        CursorX = 0;
        CurrentLine = 0;
        if (!Scratch)
            for (FMessageLine& line : Lines)
            {
                line.X = 0;
                line.Glyphs.clear();
            }
        Lines[0].LineId = 0;
        EventLinesCleared = true;
        Flags = static_cast<std::uint16_t>(Flags & ~(WindowRingFull | WindowClearLines));
    }

    // The lines in display order. Assignment keeps each shown line's glyph storage, so no frame after
    // the first allocates here.
    const std::int32_t inUse = LinesInUse();
    const std::int32_t top = TopLine;
    for (std::int32_t i = 0; i < (Scratch ? 0 : inUse); ++i)
    {
        const std::int32_t ring = ConsoleRemainder(Add32(i, top), inUse);
        const FMessageLine& from = Lines[static_cast<std::size_t>(ring < 0 ? ring + inUse : ring)];
        FMessageLine& to = ShownLines[static_cast<std::size_t>(i)];
        to.Glyphs = from.Glyphs;
        to.X = from.X;
        to.LineId = from.LineId;
    }
    ShownLineCount = static_cast<std::int16_t>(inUse);
    EventUpdated = true;

    // The skip countdown stands still while a delay runs. A delay of 1 reaches 0 here, and the
    // second test below keeps it from going on to -1.
    if (Delay != 0)
        Delay = Sub16(Delay, 1);
    else if (SkipCountdown != 0)
        SkipCountdown = Sub16(SkipCountdown, 1);
    else
    {
        // With an interval of 2, typing happens now, the next two updates only count down, and the
        // third types again.
        SkipCountdown = SkipInterval;
        RunTypingSteps(context);
    }
    // A delay that was running when the update began thus falls by 2; one set by this update's typing
    // falls by 1 at once.
    if (Delay != 0)
        Delay = Sub16(Delay, 1);
    Flags = static_cast<std::uint16_t>(Flags & ~WindowFast);
}

void FMessageWindow::RunTypingSteps(FMessageContext& context)
{
    constexpr std::uint16_t blocked = WindowWaiting | WindowHeld | WindowPageBreak;
    const std::uint64_t readsBefore = Reads;
    if ((Flags & blocked) == 0 && !HoldsForPacing(context))
    {
        TypeStep(context);
        EventTyped = true;
    }
    // FixedSpeed is tested after the first step because that step may itself have read a {delay
    // n}.
    if (context.TextSpeed != TextSpeedInstant || FixedSpeed)
        return;
    for (int repeat = 0; repeat < 256; ++repeat)
    {
        // A pending end stops the repeats, or the next step would hide the page at once. Reads are
        // compared between steps, so the last step may pass the limit.
        if (Delay != 0 || (Flags & blocked) != 0 || (Flags & WindowShown) == 0 || EndPending != 0 ||
            HoldsForPacing(context) || Reads - readsBefore >= MaxReadsPerUpdate)
            return;
        TypeStep(context);
    }
}

std::uint8_t FMessageWindow::WaitKind() const noexcept
{
    // StopKind keeps its old value after the wait is over, so the flag decides.
    return (Flags & WindowWaiting) != 0 ? StopKind : WindowStopNone;
}

void FMessageWindow::Acknowledge() noexcept
{
    if (Delay != 0)
        return;
    Flags = static_cast<std::uint16_t>(Flags & WindowOwnerBit);
    // A pending end left standing would make the first typing step of the next page hide it.
    EndPending = 0;
}

void FMessageWindow::ClearEdgeFlags() noexcept
{
    // Read before the flag is dropped, so the page counters move on only for a window that had
    // really stopped.
    const bool waited = (Flags & WindowWaiting) != 0;
    Flags = static_cast<std::uint16_t>(Flags & ~WindowWaiting);
    if (waited)
    {
        ++PageIndex;
        PageFrames = 0;
        ScrollsThisPage = 0;
    }
    if ((Flags & WindowAutoEnd) != 0)
    {
        Flags = static_cast<std::uint16_t>(Flags & ~(WindowAutoEnd | WindowWaiting));
        Delay = 0;
        EndPending = 0;
    }
}

void FMessageWindow::Reset() noexcept
{
    Flags = static_cast<std::uint16_t>(Flags & WindowOwnerBit);
    Delay = 0;
    EndPending = 0;
    Pages.clear();
}

void FMessageWindow::DropQueuedText() noexcept
{
    if (Delay == 0)
        Pages.clear();
}

void FMessageWindow::SetLineCount(std::int32_t count) noexcept
{
    const auto ring = static_cast<std::int32_t>(Lines.size());
    // The ring is never enlarged here: with 4 lines in it, 6 gives 4 and 0 gives 1.
    LineCount = static_cast<std::int16_t>(count > ring ? ring : std::max(count, 1));
}

int FMessageWindow::LinesShown() const noexcept
{
    const std::int32_t shown = std::int32_t{CurrentLine} - TopLine;
    // A negative distance means the current line has wrapped round behind the top: with 4 lines,
    // top 3 and current 2, the result is 3.
    return shown < 0 ? LineCount - 1 : shown;
}

const FMessageLine& FMessageWindow::GetLine(std::int32_t index) const noexcept
{
    static const FMessageLine empty;
    if (index < 0 || static_cast<std::size_t>(index) >= ShownLines.size())
        return empty;
    return ShownLines[static_cast<std::size_t>(index)];
}

int FMessageWindow::CountGlyphs() const noexcept
{
    // Rows behind the lines in use may still hold glyphs from before the count was lowered, so
    // they are left out.
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(LinesInUse()), ShownLines.size());
    std::size_t glyphs = 0;
    for (std::size_t i = 0; i < count; ++i)
        glyphs += ShownLines[i].Glyphs.size();
    return static_cast<int>(std::min<std::size_t>(glyphs, std::numeric_limits<int>::max()));
}

// Overwrites the window's typing state. Just one step runs, so everything lands in Lines[0], and a
// line break, a wait or a spent budget ends the layout.
const FMessageLine& FMessageWindow::LayOutText(FMessageContext& context, FByteSpan text, std::uint8_t budget)
{
    CursorX = 0;
    CurrentLine = 0;
    Flags = 0;
    Typed = {EWindowText::Span, text};
    Outer = {};
    TextPos = 0;
    Speed = 1;
    StepBudget = budget;
    SavedSpeed = 0;
    EndPending = 0;
    Delay = 0;
    FixedSpeed = false;
    InsertionsWithoutGlyph = 0;
    Lines[0].Glyphs.clear();
    Lines[0].X = 0;
    NewGlyphs.clear();
    NewRuns.clear();
    TypeStep(context);
    // The caller's text lives only for this call; nothing types from it afterwards.
    if (Typed.Source == EWindowText::Span)
        Typed.Span = {};
    if (Outer.Source == EWindowText::Span)
        Outer.Span = {};
    return Lines[0];
}

int FMessageWindow::DrawText(FMessageContext& context, FByteSpan text, FVramImage& target, int layer)
{
    const FMessageLine& line = LayOutText(context, text, 100);
    const auto rowUnits = static_cast<std::uint32_t>(std::max<std::int32_t>(target.Width, 0));
    for (const FTypedGlyph& glyph : line.Glyphs)
        DrawGlyphToVram(context.Font, glyph.Code().FontValue(), target.Units, rowUnits, glyph.X, layer,
                        glyph.Order);
    // Taken from the line and not from CursorX, which a line break pushes past the limit.
    // Fixed-width units become pixels: 6 gives 24.
    return line.X * (context.Proportional() ? 1 : 4);
}

void FMessageWindow::UpcomingGlyphs(std::uint8_t leadByte, std::size_t most, std::vector<std::int16_t>& out,
                                    bool allowLineBreak) const
{
    out.clear();
    if ((Flags & (WindowShown | WindowWaiting)) != WindowShown)
        return;
    // These go in whatever `most` says; only the look-ahead below is held to it.
    for (const FTypedGlyph& glyph : NewGlyphs)
        out.push_back(static_cast<std::int16_t>(glyph.Code().FontValue()));
    const FByteSpan text = TypedText();
    for (std::uint64_t at = TextPos; out.size() < most && at < text.size();)
    {
        const std::uint8_t byte = text[at];
        if (byte == MessageNewLine)
        {
            if (!allowLineBreak)
                return;
            // One break is let through, marked by -1; a second one ends the list.
            allowLineBreak = false;
            out.push_back(-1);
            ++at;
            continue;
        }
        // What a control inserts is not known here, so the look-ahead ends at it.
        if (byte < 0x04 || byte == MessageControlByte)
            return;
        FGlyphCode code = FGlyphCode::OneByte(byte);
        // A font without two-byte glyphs has a lead byte of 0: every byte is a glyph of its own.
        if (leadByte != 0 && byte >= leadByte && at + 1 < text.size())
        {
            code = {byte, text[at + 1]};
            ++at;
        }
        ++at;
        out.push_back(static_cast<std::int16_t>(code.FontValue()));
    }
}

} // namespace Varnoth
