#pragma once

// The battle HUD as the show calls it, in the order of the HUD's slots (slot 0 is the destructor), and the
// fault number the host reports when it stops. The HUD lies above the show and implements this; the show
// relays the rules' HUD calls to it and does nothing without one.

#include "core/battle/BattlePresentation.h"
#include "core/graphics/TextureRegion.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

class FBattleRulesState;
class FBattleShowCommand;
class FVram;
struct FBattleHudQuads; // the frame's HUD quads, defined with the HUD's drawing

class IBattleHud
{
  public:
    virtual ~IBattleHud() = default;

    // 1: starts the HUD for a battle, drawing into the show's video memory.
    virtual void Begin(FBattleRulesState* state, FVram& vram) = 0;
    // 2: the message boxes and lines made ready.
    virtual void ResetWindows() = 0;
    // 3: flips the HUD's double buffer.
    virtual void ToggleFlag() = 0;
    // 4: the frame's quads into the list; the hide byte is the sprite actors' HUD mode.
    virtual void BuildDrawList(FBattleHudQuads& list, std::uint8_t hide) = 0;
    // 5: 1 steps the counters, the cursor blink and the palette cycle; 2 only the palette cycle.
    virtual void AnimateCursor(std::uint8_t kind) = 0;
    // 6: scene message N into message line L (0 to 7).
    virtual void ShowMessage(std::uint8_t line, std::uint8_t message) = 0;
    // 7: battle message N into message line 7.
    virtual void ShowMessageKind7(std::uint8_t message) = 0;
    // 8: scene message N into line 0 with the battle-message box shown.
    virtual void ShowBattleMessage(std::uint8_t message) = 0;
    // 9: message line N's shown flag (and the message box's).
    virtual void SetSlotFlag(std::uint8_t line, std::uint8_t flag) = 0;
    // 10: every message line and both message boxes hidden.
    virtual void ClearEntries() = 0;
    // 11: HUD commands 0 to 55.
    virtual void RunCommand(std::uint8_t command, std::uint8_t a, std::uint8_t b) = 0;
    // 12: the show's commands 26, 27, 29, 30 and 31 (positions, panels, the message box, portraits).
    virtual void ShowPortrait(const FBattleShowCommand& command) = 0;
    // 13: whether the HUD has stopped.
    virtual bool HasStopped() = 0;

    // The HUD's fault number (0 none), for the host's stop message.
    virtual std::uint8_t FaultCode() const = 0;
    // The texture regions of the sheet the HUD draws from, for the picture builder; none when not loaded.
    virtual std::span<const FTextureRegion> SheetRegions() const noexcept = 0;
    // The button records of the last list built (start and count); empty when not loaded.
    virtual FBattleHudDrawList DrawList() const noexcept = 0;
    // Lets the loaded state go (before the show that drew with it).
    virtual void Release() noexcept = 0;
};

} // namespace Varnoth
