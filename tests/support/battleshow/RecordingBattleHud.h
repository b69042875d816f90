#pragma once

// A stand-in for the battle HUD as the show calls it: it records every call in order, with its arguments
// (a show command as its kind and five arguments), and answers with values a test sets.

#include "core/battleshow/BattleHudInterface.h"
#include "tests/support/battle/RecordingBattleShow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth::Test
{

class FRecordingBattleHud final : public IBattleHud
{
  public:
    // The answers.
    bool Stopped = false;
    std::uint8_t Fault = 0;

    std::vector<FRecordedCall> Calls;
    FBattleRulesState* BegunWith = nullptr;
    FVram* BegunVram = nullptr;

    std::vector<std::string> SlotsCalled() const;
    void Clear() { Calls.clear(); }

    void Begin(FBattleRulesState* state, FVram& vram) override;
    void ResetWindows() override;
    void ToggleFlag() override;
    void BuildDrawList(FBattleHudQuads& list, std::uint8_t hide) override;
    void AnimateCursor(std::uint8_t kind) override;
    void ShowMessage(std::uint8_t line, std::uint8_t message) override;
    void ShowMessageKind7(std::uint8_t message) override;
    void ShowBattleMessage(std::uint8_t message) override;
    void SetSlotFlag(std::uint8_t line, std::uint8_t flag) override;
    void ClearEntries() override;
    void RunCommand(std::uint8_t command, std::uint8_t a, std::uint8_t b) override;
    void ShowPortrait(const FBattleShowCommand& command) override;
    bool HasStopped() override;
    std::uint8_t FaultCode() const override { return Fault; }
    std::span<const FTextureRegion> SheetRegions() const noexcept override { return Regions; }
    FBattleHudDrawList DrawList() const noexcept override { return ButtonList; }
    void Release() noexcept override { ++Releases; }

    std::vector<FTextureRegion> Regions;
    FBattleHudDrawList ButtonList;
    int Releases = 0;

  private:
    void Record(std::string slot, std::vector<std::int64_t> arguments = {});
};

} // namespace Varnoth::Test
