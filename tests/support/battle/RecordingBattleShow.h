#pragma once

// A stand-in for the battle's show as the rules call it: it records every call in order, with its
// arguments, and answers the show's questions with values a test sets.

#include "core/battle/BattleShow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth::Test
{

struct FRecordedCall
{
    std::string Slot;                    // the method's name
    std::vector<std::int64_t> Arguments; // in order; a show command's kind and five arguments

    friend bool operator==(const FRecordedCall&, const FRecordedCall&) = default;
};

class FRecordingBattleShow : public IBattleShow
{
  public:
    // The answers.
    std::uint16_t FramingDistance = 0;
    bool PlaybackResult = false;
    bool NumbersResult = false;
    bool Performing = false;
    bool ScreenEffectRunning = false;
    std::int32_t ExtraTickCount = 0;
    bool EvenFrame = false;
    bool FrameEnded = true;
    bool RoutinesDone = true;
    bool Ready = true;
    bool Stopped = false;

    std::vector<FRecordedCall> Calls;
    std::vector<FBattleShowCommand> Commands; // every DispatchCommand's command
    FBattleRulesState* LinkedState = nullptr;

    // The slots called, in order.
    std::vector<std::string> SlotsCalled() const;
    void Clear();

    std::uint16_t FrameCombatants(std::uint16_t slots) override;
    void ShowMessage(std::uint8_t window, std::uint16_t message) override;
    void ShowBattleMessage(std::uint16_t message) override;
    bool StartPlayback(std::uint32_t flags, std::uint8_t slot, std::uint8_t sequence,
                       std::uint8_t tail) override;
    void ReturnMemberToPlace() override;
    void MarkTargets(std::uint16_t slots) override;
    void PlayEffect(std::uint16_t effect) override;
    void CallMemberGear(std::uint8_t slot) override;
    bool ShowNumbers(std::uint8_t slot, const FTurnEndLosses& numbers) override;
    void BeginBattleEvent() override;
    void LoadSoundBank() override;
    void DispatchCommand(const FBattleShowCommand& command, std::uint32_t value) override;
    bool IsPerforming() override;
    void Notify(std::uint8_t kind, std::uint32_t a) override;
    void RunHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b) override;
    void Cue(std::uint8_t kind, std::uint32_t a) override;
    void SetRulesState(FBattleRulesState* state) override;
    void Prepare(std::uint8_t kind, std::uint32_t a, std::uint32_t b) override;
    void StepFrame(std::uint32_t pad, std::uint32_t unused, std::uint32_t b) override;
    bool IsScreenEffectRunning() override;
    void StepScreenEffect() override;
    std::int32_t ExtraTicks() override;
    bool IsEvenFrame() override;
    bool EndFrameSlot() override;
    bool RunRoutines() override;
    bool IsReady() override;
    void AnimateCursor(std::uint8_t kind) override;
    void SetPaused(std::uint32_t flag) override;
    bool HasStopped() override;

  private:
    void Record(std::string slot, std::vector<std::int64_t> arguments = {});
};

} // namespace Varnoth::Test
