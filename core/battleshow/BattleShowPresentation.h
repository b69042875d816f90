#pragma once

// The show's side of the Battle program host's presentation: it builds the show from the host's links with
// the HUD it is given (owned; may be none), takes the values the host writes before every frame, shares
// the request's camera through the show's geometry state and reports the show's and the HUD's faults with
// their kept texts. The HUD's library, above the show's, builds the HUD and hands the host the creator.

#include "core/battle/BattlePresentation.h"
#include "core/battleshow/BattleShow.h"

#include <memory>

namespace Varnoth
{

class FBattleShowPresentation final : public IBattlePresentation
{
  public:
    FBattleShowPresentation(const FBattlePresentationLinks& links, std::unique_ptr<IBattleHud> hud);
    ~FBattleShowPresentation() override;
    FBattleShowPresentation(const FBattleShowPresentation&) = delete;
    FBattleShowPresentation& operator=(const FBattleShowPresentation&) = delete;

    FBattleShow& Show() noexcept { return *ShowObject; }
    const FBattleShow& Show() const noexcept { return *ShowObject; }

    IBattleShow& Listener() override;
    // Culling for the battle objects, the lighting word's four bytes (little-endian) as the fix switches,
    // the sprite-frames byte into the sprite engine.
    void SetFrameSettings(std::uint8_t culling, std::uint32_t lighting, std::uint8_t spriteFrames) override;
    void SetSharedCamera(const FFixedTransform& camera) override;
    FFixedTransform SharedCamera() const override;
    FBattleShowFault Fault() const override;
    FBattleHudDrawList HudDrawList() const override;
    void ReleaseHud() override;

  private:
    // The HUD outlives the show that calls it.
    std::unique_ptr<IBattleHud> HudObject;
    std::unique_ptr<FBattleShow> ShowObject;
};

} // namespace Varnoth
