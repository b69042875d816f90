// The show's side of the Battle program host: the show made from the host's links, the per-frame settings
// written into its state, the shared camera and the faults gathered for the host's stop message.

#include "core/battleshow/BattleShowPresentation.h"

#include <cstddef>
#include <string>
#include <utility>

namespace Varnoth
{

FBattleShowPresentation::FBattleShowPresentation(const FBattlePresentationLinks& links,
                                                 std::unique_ptr<IBattleHud> hud)
    // Without a HUD every HUD relay of the show does nothing.
    : HudObject(std::move(hud)),
      ShowObject(std::make_unique<FBattleShow>(links.Show, links.Sound, HudObject.get()))
{
}

FBattleShowPresentation::~FBattleShowPresentation() = default;

IBattleShow& FBattleShowPresentation::Listener()
{
    return *ShowObject;
}

void FBattleShowPresentation::SetFrameSettings(std::uint8_t culling, std::uint32_t lighting,
                                               std::uint8_t spriteFrames)
{
    FBattleShowState& state = ShowObject->State;
    state.Culling = culling;
    for (std::size_t k = 0; k < state.FixSwitches.size(); ++k)
        state.FixSwitches[k] = static_cast<std::uint8_t>((lighting >> (8 * k)) & 0xFF);
    state.SpriteEngine.SpriteFramesFix = spriteFrames;
}

void FBattleShowPresentation::SetSharedCamera(const FFixedTransform& camera)
{
    ShowObject->State.Geometry.Transform = camera;
}

FFixedTransform FBattleShowPresentation::SharedCamera() const
{
    return ShowObject->State.Geometry.Transform;
}

FBattleShowFault FBattleShowPresentation::Fault() const
{
    const FBattleShow& show = *ShowObject;
    FBattleShowFault fault;
    fault.ShowCode = show.GetFaultCode(show.RulesState);
    if (show.Hud != nullptr)
        fault.HudCode = show.Hud->FaultCode();
    if (fault.ShowCode == ShowFault::SpriteEngine)
    {
        if (const FOptionalError description = show.State.SpriteEngine.DescribeFault())
            fault.SpriteStop = std::string(description.ErrorText());
    }
    if (fault.ShowCode == ShowFault::Objects && show.State.Objects.HasFault())
        fault.ObjectsFault = *show.State.Objects.Fault();
    fault.Detail = show.State.FaultText;
    return fault;
}

FBattleHudDrawList FBattleShowPresentation::HudDrawList() const
{
    return HudObject ? HudObject->DrawList() : FBattleHudDrawList{};
}

void FBattleShowPresentation::ReleaseHud()
{
    if (HudObject)
        HudObject->Release();
}

} // namespace Varnoth
