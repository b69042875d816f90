#pragma once

// How the battle's rules drive the battle's show. The show lies above the rules (it reads their state and
// performs what they ask), so the rules declare the interface they call and the show implements it; the
// rules skip every call while no show is linked. Tests record the calls with
// tests/support/battle/RecordingBattleShow.h.
//
// A show command is the 12-byte record the rules hand to DispatchCommand:
//   0      kind
//   1      a spare byte
//   2-11   five 16-bit arguments, little-endian; arguments not given are 0

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace Varnoth
{

class FBattleRulesState;

class FBattleShowCommand
{
  public:
    static constexpr std::size_t Bytes = 12;
    static constexpr std::size_t ArgumentCount = 5;

    // All zero.
    FBattleShowCommand() = default;
    FBattleShowCommand(std::uint8_t kind, std::initializer_list<std::uint16_t> arguments) noexcept;

    FByteSpan Record() const noexcept { return Data; }

    std::uint8_t Kind() const noexcept { return Data[0]; }
    void SetKind(std::uint8_t kind) noexcept { Data[0] = kind; }
    std::uint8_t Spare() const noexcept { return Data[1]; }
    void SetSpare(std::uint8_t value) noexcept { Data[1] = value; }
    // Argument i (0 to 4); 0 and nothing written past the fifth.
    std::uint16_t Argument(std::size_t i) const noexcept;
    void SetArgument(std::size_t i, std::uint16_t value) noexcept;

    friend bool operator==(const FBattleShowCommand&, const FBattleShowCommand&) = default;

  private:
    std::array<std::uint8_t, Bytes> Data{};
};

// The losses a combatant's turn-end statuses cost it, handed to the show while it is read.
struct FTurnEndLosses
{
    std::int32_t Hp = 0;
    std::int32_t Points = 0;
    std::int32_t Fuel = 0;

    friend bool operator==(const FTurnEndLosses&, const FTurnEndLosses&) = default;
};

// The battle's show as the rules and the rules host call it, in the order of its slots (slot 0 is the
// destructor). The rules skip every call while no show is linked. "As the HUD's" means the show relays
// the arguments to the HUD's operation of that name, which takes bytes (the show passes their low bytes),
// and does nothing without a HUD.
class IBattleShow
{
  public:
    virtual ~IBattleShow() = default;

    // 1: frame the camera on the slots of the mask (bit N = slot N; the AI's Move command passes the target
    // mask with the mover's bit); returns the framing distance, which the rules do not use.
    virtual std::uint16_t FrameCombatants(std::uint16_t slots) = 0;
    // 2: an enemy's message in AI window 0 to 8 (as the HUD's ShowMessage: line, message).
    virtual void ShowMessage(std::uint8_t window, std::uint16_t message) = 0;
    // 3: a battle message in the HUD's battle-message window.
    virtual void ShowBattleMessage(std::uint16_t message) = 0;
    // 4: start a playback: the flags (the rules pass the route kind), the performer's slot, the sequence
    // (the rules pass the target slot) and the tail (the slot that acts next); the result is not used.
    virtual bool StartPlayback(std::uint32_t flags, std::uint8_t slot, std::uint8_t sequence,
                               std::uint8_t tail) = 0;
    // 5: put the party member that stepped out for a command back at its place (an attack cancelled
    // before any hit).
    virtual void ReturnMemberToPlace() = 0;
    // 6: mark the target slots of the mask (0 clears; the battle events pass 0 at the start of every
    // pass).
    virtual void MarkTargets(std::uint16_t slots) = 0;
    // 7: a battle system sound effect of the current effect set (low 8 bits used: 76 direction, 77 confirm
    // or attack, 78 input code 5, 79 refusal, 90 ring opening, 91 drops and tally).
    virtual void PlayEffect(std::uint16_t effect) = 0;
    // 8: the member calls its gear (the boarding).
    virtual void CallMemberGear(std::uint8_t slot) = 0;
    // 9: pop up the three numbers of the slot (the turn-end losses); the record is read during the call.
    // Returns the result of the show's command stack, which the rules do not use.
    virtual bool ShowNumbers(std::uint8_t slot, const FTurnEndLosses& numbers) = 0;
    // 10: told once the battle-event machine has been reset; the show takes up the battle's event program.
    virtual void BeginBattleEvent() = 0;
    // 11: load the battle's common sound bank (before the rewards, and at the start of every event pass).
    virtual void LoadSoundBank() = 0;
    // 12: carry out one show command; the value is not used.
    virtual void DispatchCommand(const FBattleShowCommand& command, std::uint32_t value) = 0;
    // 13: true while the show still performs; the rules yield until it is false.
    virtual bool IsPerforming() = 0;
    // 14: 0 show battle message a in the HUD's message line 7, 1 hold (a = 1) or release (0) the message
    // window, 2 clear the HUD's message lines, 3 prepare the next turn of slot a, 4 restore the
    // combatants' looks.
    virtual void Notify(std::uint8_t kind, std::uint32_t a) = 0;
    // 15: a HUD command (0 to 55), relayed unchanged.
    virtual void RunHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b) = 0;
    // 16: 0 await quiet, 1 end the battle with a, 2 fade the screen to grey, 3 fade the music out,
    // 4 play effect a on a free channel, 5 stop the effect channels (the battle end asks for 0 to 3).
    virtual void Cue(std::uint8_t kind, std::uint32_t a) = 0;
    // 17: links the rules state.
    virtual void SetRulesState(FBattleRulesState* state) = 0;
    // 18: 0 the battle start sounds of kind a, 1 begin the HUD, 2 load and begin (a: keep the screen
    // white), 3 reset the HUD's windows, 4 unload the effect set (a: stop its effects first).
    virtual void Prepare(std::uint8_t kind, std::uint32_t a, std::uint32_t b) = 0;
    // 19: step the show's frame.
    virtual void StepFrame(std::uint32_t pad, std::uint32_t unused, std::uint32_t b) = 0;
    // 20: true while the screen effect runs; the rules then step it (21) in place of their logic.
    virtual bool IsScreenEffectRunning() = 0;
    virtual void StepScreenEffect() = 0;
    // 22: the extra sprite ticks of this frame; the rules run their logic once more for each.
    virtual std::int32_t ExtraTicks() = 0;
    // 23: whether the frame is an even one.
    virtual bool IsEvenFrame() = 0;
    // 24: end the frame; true unless one of the show's parts still works (the rules host's waits end on
    // it).
    virtual bool EndFrameSlot() = 0;
    // 25: run the show's routines; whether the rules may run their phases this frame.
    virtual bool RunRoutines() = 0;
    // 26: the show's ready byte: the clocks tick and the pause toggle works only while it is set.
    virtual bool IsReady() = 0;
    // 27: the HUD's cursor animation step.
    virtual void AnimateCursor(std::uint8_t kind) = 0;
    // 28: a set low byte pauses the battle's sound set, 0 resumes it.
    virtual void SetPaused(std::uint32_t flag) = 0;
    // 29: true when the show or the HUD stopped.
    virtual bool HasStopped() = 0;
};

} // namespace Varnoth
