// Message windows: opening, waiting, choices, closing and the window settings. The field runtime opens,
// places, steps and closes the four windows (FFieldState::OpenMessageWindow, FindMessageWindow,
// CloseMessageWindowOf); these handlers choose the window kind, keep the actor's layout overrides in its
// script state (WindowX, WindowY, WindowWidth, WindowLines, WindowFlags, MessageFace) and turn a window's
// state into the thread's behaviour: a message waits for a free window, a choice waits for its text to
// end, and a wait for the window's close hands the chosen line to variable word 10.

#include "core/field/FieldMessageWindow.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"

#include <array>
#include <cstddef>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::uint32_t AutoClosingOwnerFlag = 0x200; // of the owner's status flags
constexpr std::uint32_t KeepOpenWindowFlag = 0x1;     // of the effective window flags
constexpr std::uint8_t NoChoiceResult = 255;
constexpr std::size_t ChoiceResultWord = 10;
constexpr std::array<std::uint8_t, 3> ChoiceTagBytes{239, 30, 240};

// The window flags a message uses: the message's own (the high half) once a message with a flags byte
// stored them, else the layout's (the low half).
std::uint32_t EffectiveWindowFlags(std::uint32_t word) noexcept
{
    return word >= 0x10000 ? word >> 16 : word & 0xFFFF;
}

// Message, MessageFixed, MessageBox, MessageCentered m b: a window of the kind for the current actor;
// without a free window the instruction runs again in a later frame.
template <std::int32_t Kind> void Message(FFieldState& state)
{
    if (!state.OpenMessageWindow(state.CurrentActor, Kind))
        YieldRun(state);
}

// A kind-0 window for the actor: the pc steps over the actor byte so that the message number and the
// flags byte read as Message's, and steps back to the opcode while the window cannot open.
void OpenAtActor(FFieldState& state, std::int32_t actor)
{
    Advance(state, 1);
    if (!state.OpenMessageWindow(actor, 0))
    {
        JumpTo(state, static_cast<std::uint16_t>(RunningPc(state) - 1));
        YieldRun(state);
    }
}

// MessageAtActor a m b: a window at actor a; no actor (an empty party slot) skips the instruction.
void MessageAtActor(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor == NoActor)
    {
        Advance(state, 5);
        return;
    }
    OpenAtActor(state, actor);
}

// MessageAtActorPortrait a m b: the current actor shows actor a's face, then as MessageAtActor.
void MessageAtActorPortrait(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor == NoActor)
    {
        Advance(state, 5);
        return;
    }
    const FFieldActorScript* named = ScriptOfActor(state, actor);
    if (named == nullptr)
        return;
    state.CurrentScript->SetMessageFace(named->MessageFace());
    OpenAtActor(state, actor);
}

// A window's text is ready for a choice once it waits at its end, or while a {close} delay runs.
bool ReadyForChoice(const FMessageWindow& text) noexcept
{
    return text.WaitKind() == WindowStopEnd || (text.Delay != 0 && text.EndPending != 0);
}

// MessageChoice b: lines b >> 4 to b AND 15 of the current actor's open message become a choice, once its
// text is ready; without a window the instruction is skipped.
void MessageChoice(FFieldState& state)
{
    const std::int32_t index = FindMessageWindow(state.MessageWindows, state.CurrentActor);
    if (index < 0)
    {
        Advance(state, 2);
        YieldRun(state);
        return;
    }
    ExtendRunBudget(state, 8);
    FFieldMessageWindow& window = state.MessageWindows[static_cast<std::size_t>(index)];
    if (!window.Text || !ReadyForChoice(*window.Text))
    {
        YieldRun(state);
        return;
    }
    const std::uint8_t lines = OperandByte(state, 1);
    const std::int32_t first = lines >> 4;
    window.Text->DropPacingDelay();
    window.ChoiceActive = true;
    state.CurrentScript->SetChoiceResult(NoChoiceResult);
    window.ChoiceIndex = 0;
    window.ChoiceFirstLine = static_cast<std::int16_t>(first);
    // A last line before the first gives a count of -1 or less, kept as the console's 16 bits.
    window.ChoiceCount = static_cast<std::int16_t>((lines & 15) - first + 1);
    window.Text->ChoiceTag = ChoiceTagBytes;
    Advance(state, 2);
    YieldRun(state);
}

// WaitMessageClosed: waits while the current actor's window is open, then variable word 10 = the line
// chosen last. A window whose owner closes its windows by itself (status 0x200) and whose message did not
// ask to stay open (bit 0 of the effective flags) closes, and ends the waiting thread unless it is the
// actor's main loop (level 7).
void WaitMessageClosed(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::int32_t index = FindMessageWindow(state.MessageWindows, state.CurrentActor);
    if (index < 0)
    {
        ExtendRunBudget(state, 8);
        state.Variables[ChoiceResultWord] = script.ChoiceResult();
        Advance(state, 1);
        return;
    }
    FFieldMessageWindow& window = state.MessageWindows[static_cast<std::size_t>(index)];
    const FFieldActorScript* owner = ScriptOfActor(state, window.Owner);
    if (owner == nullptr)
        return;
    if ((owner->StatusFlags() & AutoClosingOwnerFlag) != 0 &&
        (EffectiveWindowFlags(script.WindowFlags()) & KeepOpenWindowFlag) == 0)
    {
        const std::int32_t slot = script.CurrentSlot();
        if (SlotLevel(script, slot) != BaseThreadLevel)
        {
            EndSlot(script, slot);
            state.InInitPass = false;
        }
        window.Closing = true;
    }
    YieldRun(state);
}

// CloseWindow b: 0 closes the current actor's window; any other value clears its layout overrides but
// the line count.
void CloseWindow(FFieldState& state)
{
    if (OperandByte(state, 1) == 0)
        CloseMessageWindowOf(state.MessageWindows, state.CurrentActor);
    else
    {
        FFieldActorScript& script = *state.CurrentScript;
        script.SetWindowWidth(0);
        script.SetWindowFlags(0);
        script.SetWindowX(0);
        script.SetWindowY(0);
    }
    Advance(state, 2);
    YieldRun(state);
}

// SetWindowLayout b b b b: the point (2 x first, second), the width 3 x third and the line count fourth,
// each kept in its field's size.
void SetWindowLayout(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    script.SetWindowX(static_cast<std::uint16_t>(2 * OperandByte(state, 1)));
    script.SetWindowY(OperandByte(state, 2));
    script.SetWindowWidth(static_cast<std::uint8_t>(3 * OperandByte(state, 3)));
    script.SetWindowLines(OperandByte(state, 4));
    Advance(state, 5);
}

// SetWindowLayoutVar v v v v v: the point, the width (3 x the third), the line count and the flags word,
// read in order and each kept in its field's size.
void SetWindowLayoutVar(FFieldState& state)
{
    const std::int32_t x = OperandValue(state, 1);
    const std::int32_t y = OperandValue(state, 3);
    const std::int32_t width = OperandValue(state, 5);
    const std::int32_t lines = OperandValue(state, 7);
    const std::int32_t flags = OperandValue(state, 9);
    FFieldActorScript& script = *state.CurrentScript;
    script.SetWindowX(static_cast<std::uint16_t>(x));
    script.SetWindowY(static_cast<std::uint16_t>(y));
    script.SetWindowWidth(static_cast<std::uint8_t>(3 * width)); // |width| <= 32,768: no overflow
    script.SetWindowLines(static_cast<std::uint8_t>(lines));
    script.SetWindowFlags(static_cast<std::uint32_t>(flags));
    Advance(state, 11);
}

// SetFrameRate v: the frame's length setting; 0, 1 and 2 also open windows in 8, 6 and 4 frames.
void SetFrameRate(FFieldState& state)
{
    const std::int32_t setting = OperandValue(state, 1);
    state.ExtraVblanks = setting;
    if (setting >= 0 && setting <= 2)
        state.MessageSpeed = static_cast<std::int16_t>(8 - 2 * setting);
    Advance(state, 3);
}

} // namespace

void RegisterMessageOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xD2, &Message<0>);
    registry.Set(0xD3, &Message<1>);
    registry.Set(0x03, &Message<2>);
    registry.Set(0xF5, &Message<3>);
    registry.Set(0xD4, &MessageAtActor);
    registry.Set(0xFC, &MessageAtActorPortrait);
    registry.Set(0xA9, &MessageChoice);
    registry.Set(0x9C, &WaitMessageClosed);
    registry.Set(0xF4, &CloseWindow);
    registry.Set(0xCF, &SetWindowLayout);
    registry.Set(0xD0, &SetWindowLayoutVar);
    registry.Set(0xD6, &SetFrameRate);
}

} // namespace Varnoth
