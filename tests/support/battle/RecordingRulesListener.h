#pragma once

// A stand-in for the battle's show as the rules call it: it records every call in order, with its
// arguments, and answers the show's questions with values a test sets.

#include "core/battle/BattleRulesListener.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth::Test
{

struct FListenerCall
{
    std::string Slot;                    // the method's name
    std::vector<std::int64_t> Arguments; // in order; a show command's kind and five arguments

    friend bool operator==(const FListenerCall&, const FListenerCall&) = default;
};

class FRecordingRulesListener : public IBattleRulesListener
{
  public:
    // The answers.
    std::int32_t PlaybackResult = 0;
    bool Busy = false;
    bool EffectRunning = false;
    std::uint32_t ExtraStepCount = 0;
    bool AfterBattleEndAnswer = false;
    bool WaitOver = true;
    bool PhasesAllowed = true;
    bool Ready = true;
    bool Stopped = false;

    std::vector<FListenerCall> Calls;
    std::vector<FBattleShowCommand> Commands; // every RunCommand's command
    FBattleRulesState* LinkedState = nullptr;

    // The slots called, in order.
    std::vector<std::string> SlotsCalled() const;
    void Clear();

    void SetFocusMask(std::uint16_t slots) override;
    void OpenAiMessage(std::uint8_t window, std::uint16_t message) override;
    void ShowBattleMessage(std::uint16_t message) override;
    std::int32_t StartPlayback(std::uint8_t kind, std::uint8_t actor, std::uint8_t target,
                               std::uint16_t performance) override;
    void CancelApproach() override;
    void SetTargetMarker(std::uint16_t slots) override;
    void PlaySoundEffect(std::uint16_t effect) override;
    void StartBoarding(std::uint8_t slot) override;
    void ShowTurnEndEffects(std::uint8_t slot, const FTurnEndLosses& losses) override;
    void BattleEventsReset() override;
    void StopPerformances() override;
    void RunCommand(const FBattleShowCommand& command) override;
    bool IsBusy() override;
    void SendTurnEvent(std::uint8_t kind, std::uint16_t value) override;
    void SendHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b) override;
    void SoundRequest(std::uint8_t kind, std::uint16_t value) override;
    void SetRulesState(FBattleRulesState* state) override;
    void BeginStage(std::uint8_t stage, std::uint8_t value) override;
    void StepShow() override;
    bool IsEffectRunning() override;
    void StepScreenEffect() override;
    std::uint32_t ExtraSteps() override;
    bool AfterBattleEnd() override;
    bool IsWaitOver() override;
    bool CanRunPhases() override;
    bool IsReady() override;
    void AnimateHudCursor(std::uint8_t value) override;
    void PauseSound(std::uint8_t pause) override;
    bool HasStopped() override;

  private:
    void Record(std::string slot, std::vector<std::int64_t> arguments = {});
};

} // namespace Varnoth::Test
