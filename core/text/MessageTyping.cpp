// The typing step: the line break at its start, the layout codes, the glyphs, and the controls through
// their table.

#include "core/text/MessageTyping.h"
#include "core/base/ConsoleMath.h"
#include "core/text/MessageCodec.h"

#include <limits>

namespace Varnoth
{

namespace
{

using Typing::ByteAt;
using Typing::EStepFlow;

std::int16_t Saturate16(std::int64_t value) noexcept
{
    return static_cast<std::int16_t>(Clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                         std::numeric_limits<std::int16_t>::max()));
}

// x after a line break: past the limit, so that the next step breaks the line. The console set 100 (1,024
// in pixels), which a window wider than 99 units never passes; the larger of the two always breaks.
std::int16_t BrokenLineX(bool proportional, std::int32_t limit) noexcept
{
    return Saturate16(std::max<std::int64_t>(proportional ? 1024 : 100, std::int64_t{limit} + 1));
}

// A control from index 16 on has no arguments and means nothing to a window: it is stepped over like a
// code that goes on, as the text codec measures it (two bytes).
EStepFlow UnknownControl(Typing::FTypingStep& step, const Typing::FControlBytes&)
{
    step.Window.TextPos += 2;
    return EStepFlow::GoOn;
}

} // namespace

void FMessageWindow::BreakLine()
{
    const std::int32_t inUse = LinesInUse();
    CurrentLine = Add16(CurrentLine, 1);
    LineNumber = Add16(LineNumber, 1);
    CursorX = 0;
    if (CurrentLine >= inUse)
    {
        Flags = static_cast<std::uint16_t>(Flags | WindowRingFull);
        CurrentLine = 0;
    }
    if ((Flags & WindowRingFull) != 0)
    {
        ++ScrollsThisPage;
        Lines[static_cast<std::size_t>(TopLine)].X = 0;
        TopLine = static_cast<std::int16_t>(TopLine + 1 >= inUse ? 0 : TopLine + 1);
    }
    FMessageLine& line = Lines[static_cast<std::size_t>(CurrentLine)];
    line.Glyphs.clear();
    line.LineId = static_cast<std::uint8_t>(ConsoleRemainder(LineNumber, inUse + 1));
}

void FMessageWindow::TypeStep(FMessageContext& context)
{
    // A window re-made with fewer lines keeps its cursor until a page clears it; the step never types
    // outside the ring.
    const std::int32_t inUse = LinesInUse();
    if (CurrentLine < 0 || CurrentLine >= inUse)
        CurrentLine = 0;
    if (TopLine < 0 || TopLine >= inUse)
        TopLine = 0;

    const std::int32_t limit = LineLimit(context);
    if (CursorX > limit)
        BreakLine();
    if (EndPending != 0)
    {
        EndPending = 0;
        Flags = static_cast<std::uint16_t>(Flags & ~WindowShown);
        return;
    }

    std::int32_t factor = 1;
    if (!FixedSpeed && context.TextSpeed == TextSpeedDouble)
        factor = 2;
    else if (!FixedSpeed && context.TextSpeed == TextSpeedQuadruple)
        factor = 4;
    Typing::FTypingStep step{*this, context, std::int32_t{StepBudget} * factor, 0};
    const bool proportional = context.Proportional();

    while (step.Units > 0 && step.Reads < MaxReadsPerStep)
    {
        ++step.Reads;
        ++Reads;
        const FByteSpan text = TypedText();
        const std::uint8_t byte = ByteAt(text, TextPos);
        if (TextPos >= text.size() || byte == MessageEndByte)
        {
            if ((Flags & WindowInserting) != 0)
            {
                Typed = Outer;
                TextPos = OuterPos + 1;
                Flags = static_cast<std::uint16_t>(Flags & ~WindowInserting);
                step.UseUnit();
                continue;
            }
            Flags = static_cast<std::uint16_t>(Flags | WindowWaiting);
            StopKind = WindowStopEnd;
            EndPending = 1;
            return;
        }
        if (byte == MessageMore)
        {
            Flags = static_cast<std::uint16_t>(Flags | WindowWaiting);
            StopKind = WindowStopMore;
            ++TextPos;
            return;
        }
        if (byte == MessageNewPage)
        {
            Flags = static_cast<std::uint16_t>(Flags | WindowWaiting | WindowPageBreak);
            StopKind = WindowStopPage;
            ++TextPos;
            if (ByteAt(text, TextPos) == MessageNewLine)
                ++TextPos;
            return;
        }
        if (byte == MessageNewLine)
        {
            CursorX = BrokenLineX(proportional, limit);
            ++TextPos;
            return;
        }
        if (byte == MessageControlByte)
        {
            const Typing::FControlBytes control{TextPos, ByteAt(text, TextPos + 1), ByteAt(text, TextPos + 2),
                                                ByteAt(text, TextPos + 3)};
            const Typing::FControlHandler handler = control.Index < Typing::ControlHandlers.size()
                                                        ? Typing::ControlHandlers[control.Index]
                                                        : UnknownControl;
            switch (handler(step, control))
            {
            case EStepFlow::GoOn:
                step.UseUnit();
                continue;
            case EStepFlow::GoOnFree:
                continue;
            case EStepFlow::EndStep:
                return;
            }
            return;
        }

        // A glyph.
        FGlyphCode code = FGlyphCode::OneByte(byte);
        std::uint64_t length = 1;
        if (context.Font != nullptr && context.Font->FirstLead() != 0 && byte >= context.Font->FirstLead())
        {
            code = {byte, ByteAt(text, TextPos + 1)};
            length = 2;
        }
        std::int32_t width = 3;
        if (proportional && context.FixedAdvance != 0)
            width = code.IsTwoByte() ? 7 : 8;
        else if (context.Font != nullptr)
            width = context.Font->GlyphWidthClass(code.FontValue());
        // A glyph that does not fit waits for the next line; one that fits no line at all is typed on an
        // empty line all the same, or the page would never end.
        if (!proportional && CursorX > 0 && std::int64_t{CursorX} + width > Width)
        {
            CursorX = Saturate16(std::int64_t{CursorX} + width);
            return;
        }
        const std::int16_t after = Saturate16(std::int64_t{CursorX} + width);
        if (!Scratch)
        {
            FMessageLine& line = Lines[static_cast<std::size_t>(CurrentLine)];
            const FTypedGlyph glyph{code.Lead, code.Code, CursorX,
                                    static_cast<std::uint8_t>(Clamp<std::int32_t>(step.Units - 1, 0, 255))};
            line.Glyphs.push_back(glyph);
            if (NewRuns.empty() || NewRuns.back().LineId != line.LineId)
                NewRuns.push_back({static_cast<std::int32_t>(NewGlyphs.size()), 0, line.LineId,
                                   static_cast<std::uint16_t>(LineNumber)});
            ++NewRuns.back().Count;
            NewGlyphs.push_back(glyph);
            line.X = after;
        }
        CursorX = after;
        TextPos += length;
        InsertionsWithoutGlyph = 0;
        step.UseUnit();
    }
}

void FMessageWindow::FormatNumber(FMessageContext& context, std::int32_t value, std::uint8_t digitSet,
                                  bool withSign)
{
    constexpr std::int32_t minusEntry = 26;
    constexpr std::int32_t plusEntry = 27;
    auto magnitude = static_cast<std::uint32_t>(value);
    FBytes& out = context.NumberText;
    out.clear();
    const auto append = [&context, &out](std::int32_t entry)
    {
        const FByteSpan bytes = context.Tables ? context.Tables->GetNameEntry(entry) : FByteSpan{};
        if (bytes.size() != 2)
            return;
        if (bytes[0] != 0)
            out.push_back(bytes[0]);
        out.push_back(bytes[1]);
    };
    if (withSign)
    {
        // Negated in 32 unsigned bits: the most negative value is the ten digits of 2147483648.
        if (value < 0)
            magnitude = 0u - magnitude;
        append(value < 0 ? minusEntry : plusEntry);
    }
    bool leading = true;
    for (std::uint32_t power = 1'000'000'000u; power != 0; power /= 10)
    {
        const std::uint32_t digit = magnitude / power % 10;
        if (digit == 0 && leading && power != 1)
            continue;
        leading = false;
        append(static_cast<std::int32_t>(digitSet + digit));
    }
    out.push_back(MessageEndByte);
}

} // namespace Varnoth
