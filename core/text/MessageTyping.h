#pragma once

// Inside the typewriter (not for owners of windows): one typing step's state, and the handlers of the
// sixteen controls (0F, index, arguments) as a table of functions, in two families: the timing controls
// (MessageTimingControls.cpp) and the insertions (MessageInsertionControls.cpp).

#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>

namespace Varnoth::Typing
{

// What the step does after a code.
enum class EStepFlow : std::uint8_t
{
    GoOn,     // one unit is used and typing goes on
    GoOnFree, // typing goes on without using a unit (a text was inserted)
    EndStep,  // the step is over
};

struct FTypingStep
{
    FMessageWindow& Window;
    FMessageContext& Context;
    std::int32_t Units = 0; // units the step may still use
    int Reads = 0;          // codes read so far, at most MaxReadsPerStep

    void UseUnit() noexcept { --Units; }
};

// A control as the text holds it; bytes past the text's end read 0.
struct FControlBytes
{
    std::uint64_t At = 0; // the position of its 0F
    std::uint8_t Index = 0;
    std::uint8_t Argument = 0;
    std::uint8_t Second = 0; // the byte after the argument
};

using FControlHandler = EStepFlow (*)(FTypingStep&, const FControlBytes&);

// The byte at a position of a text, 0 at and past its end.
constexpr std::uint8_t ByteAt(FByteSpan text, std::uint64_t at) noexcept
{
    return at < text.size() ? text[static_cast<std::size_t>(at)] : 0;
}

// --- Timing and marks ---------------------------------------------------------------------------------
EStepFlow ControlWait(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlSpeed(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlClose(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlMark(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlAuto(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlDelay(FTypingStep& step, const FControlBytes& control);

// --- Insertions ---------------------------------------------------------------------------------------
EStepFlow ControlTable(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlItem(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlName(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlWeapon(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlTable24(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlTable25(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlNumber(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlDigits(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlSigned(FTypingStep& step, const FControlBytes& control);
EStepFlow ControlButton(FTypingStep& step, const FControlBytes& control);

// The handlers by control index.
inline constexpr std::array<FControlHandler, 16> ControlHandlers = {
    ControlWait,   ControlSpeed,   ControlClose,   ControlTable,  ControlItem,   ControlName,
    ControlWeapon, ControlTable24, ControlTable25, ControlNumber, ControlDigits, ControlMark,
    ControlSigned, ControlAuto,    ControlDelay,   ControlButton,
};

} // namespace Varnoth::Typing
