#pragma once

// How the battle's rules drive the battle's show. The show lies above the rules (it reads their state and
// performs what they ask), so the rules declare the interface they call and the show implements it; the
// rules skip every call while no listener is linked. Tests record the calls with
// tests/support/battle/RecordingRulesListener.h.
//
// A show command is the 12-byte record the rules hand to RunCommand:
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

// The show as the rules call it, in the order of its slots.
class IBattleRulesListener
{
  public:
    virtual ~IBattleRulesListener() = default;

    // Focus the camera and markers on the slots of the mask (0 none).
    virtual void SetFocusMask(std::uint16_t slots) = 0;
    // Open an enemy's message in AI window 0 to 8.
    virtual void OpenAiMessage(std::uint8_t window, std::uint16_t message) = 0;
    // Show a battle message in the HUD's battle-message window.
    virtual void ShowBattleMessage(std::uint16_t message) = 0;
    // Start the approach or action playback of the actor; the result is not used.
    virtual std::int32_t StartPlayback(std::uint8_t kind, std::uint8_t actor, std::uint8_t target,
                                       std::uint16_t performance) = 0;
    // Undo the approach of an attack cancelled before any hit.
    virtual void CancelApproach() = 0;
    // Mark the current targets (0 clears).
    virtual void SetTargetMarker(std::uint16_t slots) = 0;
    // A battle system sound effect.
    virtual void PlaySoundEffect(std::uint16_t effect) = 0;
    // The member's boarding of its gear.
    virtual void StartBoarding(std::uint8_t slot) = 0;
    // The turn-end losses of a slot; the record is read during the call.
    virtual void ShowTurnEndEffects(std::uint8_t slot, const FTurnEndLosses& losses) = 0;
    // The battle-event machine has been reset.
    virtual void BattleEventsReset() = 0;
    // Stop the show's performances.
    virtual void StopPerformances() = 0;
    // Carry out one show command.
    virtual void RunCommand(const FBattleShowCommand& command) = 0;
    // True while the show still performs; the rules yield until it is false.
    virtual bool IsBusy() = 0;
    // A turn event: 0 show battle message value, 1 hold (1) or release (0) the message window, 2 clear the
    // HUD's slot entries, 3 start the action's playback with performance code value, 4 end it.
    virtual void SendTurnEvent(std::uint8_t kind, std::uint16_t value) = 0;
    // A HUD command (0 to 55), relayed unchanged.
    virtual void SendHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b) = 0;
    // A sound request: (4, n) plays effect n on a free channel, (5, 0) stops the effect channels; the
    // battle end asks for kinds 0 to 3.
    virtual void SoundRequest(std::uint8_t kind, std::uint16_t value) = 0;
    // Links the rules state.
    virtual void SetRulesState(FBattleRulesState* state) = 0;
    // Begins a stage of the battle's presentation.
    virtual void BeginStage(std::uint8_t stage, std::uint8_t value) = 0;
    virtual void StepShow() = 0;
    // True while an effect runs.
    virtual bool IsEffectRunning() = 0;
    virtual void StepScreenEffect() = 0;
    // Extra logic steps to make this frame.
    virtual std::uint32_t ExtraSteps() = 0;
    // The show's answer after the battle end.
    virtual bool AfterBattleEnd() = 0;
    // True unless one of the show's parts still works.
    virtual bool IsWaitOver() = 0;
    // Whether the rules may run their phases this frame.
    virtual bool CanRunPhases() = 0;
    // The show's ready byte: the clocks tick and the pause toggle works only while it is true.
    virtual bool IsReady() = 0;
    // The HUD's cursor animation step.
    virtual void AnimateHudCursor(std::uint8_t value) = 0;
    // Non-zero pauses the battle's sound set, 0 resumes it.
    virtual void PauseSound(std::uint8_t pause) = 0;
    // True when the show or the HUD stopped.
    virtual bool HasStopped() = 0;
};

} // namespace Varnoth
