#pragma once

// The battle's head-up display: the command lists, the party's panels, message entries and windows,
// portraits and the result screen, all drawn as console-primitive quads. The presentation builds one per
// battle next to the show and hands it to the show, which relays the rules' HUD calls to it; everything it
// needs from the disc was loaded beforehand into the game's FBattleHudData. Its working state is built
// anew by every Begin.

#include "core/battle/BattlePresentation.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battleshow/BattleHudInterface.h"
#include "core/text/MessageTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Varnoth
{

struct FBattleEventProgram;
class FConsoleContext;

class FBattleHud final : public IBattleHud
{
  public:
    // The notice added (once) when a message starts past its table.
    static constexpr const char* PastTableNotice =
        "a battle message that starts past its table, typed as none";

    FBattleHud(const FBattleHudData& data, const FHudTextLinks& text,
               const std::array<std::uint8_t, 6>& options, const FBattleEventProgram* portraits,
               FConsoleContext* notices);
    ~FBattleHud() override;
    FBattleHud(const FBattleHud&) = delete;
    FBattleHud& operator=(const FBattleHud&) = delete;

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
    std::uint8_t FaultCode() const override;

    // The texture regions of the sheet in use: none when not loaded, the result sheet's while it is
    // current, else the HUD sheet's.
    std::span<const FTextureRegion> SheetRegions() const noexcept override;
    // Message N of the scene's (battleTable false) or the battle's message table; empty (and fault 5) when
    // it is missing.
    FByteSpan GetMessage(bool battleTable, std::uint8_t message);
    // The button records of the last list built: start 0 and their count; empty when not loaded.
    FBattleHudDrawList DrawList() const noexcept override;
    // Destroys the loaded state (the host's release before the show goes).
    void Release() noexcept override;

    bool IsLoaded() const noexcept { return State.has_value(); }
    FBattleHudState* GetState() noexcept { return State ? &*State : nullptr; }
    const FBattleHudState* GetState() const noexcept { return State ? &*State : nullptr; }
    std::uint8_t OwnFault() const noexcept { return Fault; }

  private:
    const FBattleHudData* Data = nullptr;
    FHudTextLinks Text;
    std::array<std::uint8_t, 6> Options{};
    const FBattleEventProgram* Portraits = nullptr;
    FConsoleContext* Notices = nullptr;
    FBattleRulesState* RulesState = nullptr;
    std::optional<FBattleHudState> State;
    // The scene table views a copy of the scene file's bytes: it is kept across battles, while the rules'
    // scene bytes belong to the battle that gave them.
    FBytes SceneMessageBytes;
    std::optional<FMessageTable> SceneMessages;
    std::optional<FMessageTable> BattleMessages;
    std::uint8_t Fault = 0;
    std::uint32_t LastButtonCount = 0;
};

} // namespace Varnoth
