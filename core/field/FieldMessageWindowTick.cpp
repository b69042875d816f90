// The field's message windows frame by frame: the close step before the scripts run, and after them the
// tick that hands the player's confirm and choice input to the windows, types their text and places the
// box, the wait arrow, the choice cursor and the face picture that the drawing reads.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

namespace
{

constexpr std::uint16_t ConfirmButton = 0x20;
constexpr std::uint16_t ChoiceDownButton = 0x4000;
constexpr std::uint16_t ChoiceUpButton = 0x1000;
constexpr std::uint16_t NoWaitArrowFlag = 0x40;
constexpr std::uint16_t FaceOnRightFlag = 0x20;
constexpr std::int16_t WaitArrowFrames = 2;
constexpr std::uint8_t HiddenCursorLine = 255;
constexpr std::int32_t BlinkPhases = 5;

bool TextEnded(const FFieldMessageWindow& window) noexcept
{
    return !window.Text || (window.Text->Flags & WindowShown) == 0;
}

bool FaceOnLeft(const FFieldMessageWindow& window) noexcept
{
    return window.FaceShown && (window.Flags & FaceOnRightFlag) == 0;
}

// The face picture's side for a box side: the box less its border while the box is small, else 64.
std::int32_t FaceSide(std::int32_t boxSide) noexcept
{
    return boxSide < 68 ? boxSide - 8 : 64;
}

} // namespace

void FFieldState::StepMessageWindowClosing()
{
    for (std::int32_t i = 0; i < FieldMessageWindowCount; ++i)
    {
        FFieldMessageWindow& window = MessageWindows[static_cast<std::size_t>(i)];
        if (!window.InUse)
            continue;
        if (window.OpenFrames == 0 && TextEnded(window))
            ReleaseMessageWindow(i);
        if (window.Closing)
            ReleaseMessageWindow(i);
        if (window.OpenFrames != 0)
            window.OpenFrames = Sub16(window.OpenFrames, 1);
    }
}

void FFieldState::TickMessageWindows(std::uint16_t pressed, std::uint16_t repeat, std::int32_t frameLength)
{
    // The player's windows are "typing" while each one that takes input waits in its text with no
    // choice; the auto-advance then confirms for the player after a time that grows with their glyphs.
    bool typing = true;
    std::int32_t glyphs = 0;
    for (const FFieldMessageWindow& window : MessageWindows)
    {
        if (!window.InUse || !(window.Pinned || window.Order == 0))
            continue;
        if (window.OpenFrames == 0 && window.Text && (window.Text->Flags & WindowWaiting) != 0 &&
            !window.ChoiceActive)
            glyphs = Add32(glyphs, window.Text->CountGlyphs());
        else
            typing = false;
    }
    if (AdvanceAutoTimer(TextOptions.AutoTimer, TextOptions.AutoAdvance, typing, glyphs, frameLength))
        pressed = static_cast<std::uint16_t>(pressed | ConfirmButton);

    WindowBlinkCounter = Add32(WindowBlinkCounter, 1);
    if ((WindowBlinkCounter & 3) == 0)
    {
        WindowBlinkPhase = Add32(WindowBlinkPhase, 1);
        if (WindowBlinkPhase >= BlinkPhases || WindowBlinkPhase < 0)
            WindowBlinkPhase = 0;
    }

    // Pinned windows take input first; the last of them is left out of the pass by age below.
    std::int32_t lastPinned = -1;
    for (std::int32_t i = 0; i < FieldMessageWindowCount; ++i)
    {
        FFieldMessageWindow& window = MessageWindows[static_cast<std::size_t>(i)];
        if (window.InUse && window.Pinned)
        {
            UpdateMessageWindow(window, true, pressed, repeat);
            lastPinned = i;
        }
    }

    // By age, newest first (on equal ages the lower index first), each window's Order renumbered from 0
    // just before its frame, so that the oldest left after a release becomes the newest at once.
    std::array<std::int32_t, FieldMessageWindowCount> sequence{};
    std::int32_t count = 0;
    for (std::int16_t order = 0; order < FieldMessageWindowCount; ++order)
        for (std::int32_t i = 0; i < FieldMessageWindowCount; ++i)
            if (MessageWindows[static_cast<std::size_t>(i)].Order == order)
                sequence[static_cast<std::size_t>(count++)] = i;
    for (std::int32_t k = 0; k < count; ++k)
    {
        const std::int32_t i = sequence[static_cast<std::size_t>(k)];
        FFieldMessageWindow& window = MessageWindows[static_cast<std::size_t>(i)];
        window.Order = static_cast<std::int16_t>(k);
        if (window.InUse && i != lastPinned)
            UpdateMessageWindow(window, false, pressed, repeat);
    }
}

void FFieldState::UpdateMessageWindow(FFieldMessageWindow& window, bool takesInput, std::uint16_t pressed,
                                      std::uint16_t repeat)
{
    const bool newest = window.Order == 0;
    if (window.OpenFrames == 0 && window.Text)
    {
        FMessageWindow& text = *window.Text;
        window.WaitingForInput = text.WaitKind() != WindowStopNone && !window.ChoiceActive;
        if ((pressed & ConfirmButton) != 0 && (takesInput || newest))
        {
            const std::int16_t chosen = Add16(window.ChoiceIndex, window.ChoiceFirstLine);
            window.ChoiceActive = false;
            if (window.Owner >= 0 && static_cast<std::size_t>(window.Owner) < ActorScripts.size())
                ActorScripts[static_cast<std::size_t>(window.Owner)].SetChoiceResult(
                    static_cast<std::uint8_t>(chosen));
            text.ClearEdgeFlags();
        }
        if (text.Pages.empty())
            text.QueueText(window.Message);
        text.Update(TextOptions);
    }
    else if (window.OpenFrames == 0)
        window.WaitingForInput = false;

    UpdateMessageWindowGeometry(window);

    // The newest fully open window's choice moves with the repeat word and wraps at both ends; an older
    // window's choice hides its cursor line.
    if (!window.ChoiceActive)
        return;
    if (window.OpenFrames == 0 && newest)
    {
        if ((repeat & ChoiceDownButton) != 0)
        {
            window.ChoiceIndex = Add16(window.ChoiceIndex, 1);
            if (window.ChoiceIndex >= window.ChoiceCount)
                window.ChoiceIndex = 0;
        }
        if ((repeat & ChoiceUpButton) != 0)
        {
            window.ChoiceIndex = Sub16(window.ChoiceIndex, 1);
            if (window.ChoiceIndex < 0)
                window.ChoiceIndex = Sub16(window.ChoiceCount, 1);
        }
        if (window.Text)
            window.Text->Highlight =
                static_cast<std::uint8_t>(Add16(window.ChoiceIndex, window.ChoiceFirstLine));
    }
    else if (!newest && window.Text)
        window.Text->Highlight = HiddenCursorLine;
}

void FFieldState::UpdateMessageWindowGeometry(FFieldMessageWindow& window)
{
    const bool newest = window.Order == 0;
    const bool open = window.OpenFrames == 0;
    std::int32_t x = window.X;
    std::int32_t y = window.Y;
    std::int32_t w = window.BoxWidth;
    std::int32_t h = window.BoxHeight;
    if (window.OpenFrames > 0)
    {
        // The box grows from the speaker: its size the part of the opening done, centred on the final box
        // and carried along the opening path. A save state may bring any speed, 0 too.
        window.StartOffsetX = Add32(window.StartOffsetX, window.StepX);
        window.StartOffsetY = Add32(window.StartOffsetY, window.StepY);
        const std::int32_t done = Sub32(MessageSpeed, window.OpenFrames);
        w = std::max(ConsoleDivide(Mul32(window.BoxWidth, done), MessageSpeed), 16);
        h = std::max(ConsoleDivide(Mul32(window.BoxHeight, done), MessageSpeed), 16);
        x = Add32(Add32(x, ConsoleDivide(Sub32(window.BoxWidth, w), 2)), window.StartOffsetX >> 16);
        y = Add32(Add32(y, ConsoleDivide(Sub32(window.BoxHeight, h), 2)), window.StartOffsetY >> 16);
    }
    window.Box = {Wrap16(x), Wrap16(y), Wrap16(w), Wrap16(h)};
    window.WaitArrowShown = false;

    const bool proportional = TextOptions.Proportional();
    if (window.WaitingForInput && open && newest && (window.Flags & NoWaitArrowFlag) == 0 &&
        !window.ChoiceActive)
    {
        if (window.WaitArrowDelay > 0)
            window.WaitArrowDelay = Sub16(window.WaitArrowDelay, 1);
        else
        {
            const std::int32_t column = window.Text ? window.Text->CursorX : 0;
            const std::int32_t lines = window.Text ? window.Text->LinesShown() : 0;
            window.WaitArrowShown = true;
            window.WaitArrowX = Wrap16(std::int64_t{window.TextX} + (proportional ? column + 4 : column * 4));
            window.WaitArrowY = Wrap16(std::int64_t{14} * lines + window.TextY + 4);
        }
    }
    else
        window.WaitArrowDelay = WaitArrowFrames;

    // The face picture: from the box's left edge, or mirrored from its right edge.
    const std::int32_t side = FaceSide(w);
    if ((window.Flags & FaceOnRightFlag) == 0)
    {
        window.FaceArea[0] = Wrap16(std::int64_t{x} + 3);
        window.FaceArea[1] = Wrap16(std::int64_t{x} + side + 3);
    }
    else
    {
        window.FaceArea[0] = Wrap16(std::int64_t{x} + w - 4);
        window.FaceArea[1] = Wrap16(std::int64_t{x} + w - side - 4);
    }
    window.FaceArea[2] = Wrap16(std::int64_t{y} + 4);
    window.FaceArea[3] = Wrap16(std::int64_t{y} + 4 + FaceSide(h));

    window.CursorShown = window.ChoiceActive && newest && open;
    if (window.CursorShown)
    {
        const std::int32_t cursorX = (FaceOnLeft(window) ? 90 : 22) - (proportional ? 12 : 0);
        window.CursorX = Wrap16(std::int64_t{x} + cursorX);
        window.CursorY =
            Wrap16((std::int64_t{window.ChoiceIndex} + window.ChoiceFirstLine) * 14 + std::int64_t{y} + 8);
    }
}

} // namespace Varnoth
