// The controls that time a page: timed pauses, typing speeds, the page's own end, and the mark.

#include "core/base/ConsoleMath.h"
#include "core/text/MessageTyping.h"

namespace Varnoth::Typing
{

// {wait n}: pause for n updates (a running delay falls by 2 an update).
EStepFlow ControlWait(FTypingStep& step, const FControlBytes& control)
{
    step.Window.Delay = control.Argument;
    step.Window.TextPos += 3;
    return EStepFlow::EndStep;
}

// {speed n}: n glyphs a step from here to the end of the page, this step included; {speed 00} goes back
// to the speed before. A {speed 00} with no speed saved keeps the speed: the console took 0, and a
// window that types 0 glyphs a step never ends its page, nor any page after it.
EStepFlow ControlSpeed(FTypingStep& step, const FControlBytes& control)
{
    FMessageWindow& window = step.Window;
    if (control.Argument != 0)
    {
        window.SavedSpeed = window.Speed;
        window.Speed = control.Argument;
        window.StepBudget = control.Argument;
        step.Units += control.Argument;
    }
    else if (window.SavedSpeed != 0)
    {
        window.Speed = window.SavedSpeed;
        window.StepBudget = window.SavedSpeed;
        window.SavedSpeed = 0;
    }
    window.TextPos += 3;
    return EStepFlow::GoOn;
}

// {close n}: the page ends by itself after n updates, stretched at a raised text speed by as much as
// this part of the page is ahead of the normal-speed window.
EStepFlow ControlClose(FTypingStep& step, const FControlBytes& control)
{
    FMessageWindow& window = step.Window;
    window.EndPending = 1;
    window.TextPos += 3;
    const std::int16_t extra = window.PacingExtra();
    window.PacingDelay = extra;
    window.Delay = Add16(control.Argument, extra);
    return EStepFlow::EndStep;
}

// {mark n}: kept for the owner; typing goes on at the argument byte itself, which reads as text.
EStepFlow ControlMark(FTypingStep& step, const FControlBytes& control)
{
    step.Window.Mark = control.Argument;
    step.Window.TextPos += 2;
    return EStepFlow::GoOn;
}

// {auto n}: like {close}, unstretched, and the player's confirm may end the page at once.
EStepFlow ControlAuto(FTypingStep& step, const FControlBytes& control)
{
    FMessageWindow& window = step.Window;
    window.EndPending = 1;
    window.Flags = static_cast<std::uint16_t>(window.Flags | WindowAutoEnd);
    window.Delay = control.Argument;
    window.TextPos += 3;
    return EStepFlow::EndStep;
}

// {delay n}: one glyph every n + 1 updates to the end of the page, whatever the text speed.
EStepFlow ControlDelay(FTypingStep& step, const FControlBytes& control)
{
    FMessageWindow& window = step.Window;
    window.SavedSpeed = window.Speed;
    window.SkipInterval = control.Argument;
    window.SkipCountdown = control.Argument;
    window.Speed = 1;
    window.StepBudget = 1;
    window.FixedSpeed = true;
    window.TextPos += 3;
    return EStepFlow::EndStep;
}

} // namespace Varnoth::Typing
