// The show's side of the Battle program host: the show made from the host's links, the per-frame settings
// written into its state, the shared camera and the faults gathered for the host's stop message.

#include "core/battleshow/BattleShowPresentation.h"

#include <cstddef>
#include <string>

namespace Varnoth
{

FBattleShowPresentation::FBattleShowPresentation(const FBattlePresentationLinks& links)
    // The show starts without a HUD: the HUD joins the presentation later, and until then every HUD relay
    // of the show does nothing.
    : ShowObject(std::make_unique<FBattleShow>(links.Show, links.Sound, nullptr))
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
    // Empty until the HUD joins the presentation.
    return {};
}

void FBattleShowPresentation::ReleaseHud()
{
    // Nothing is loaded for a HUD until it joins the presentation.
}

FBattlePresentationCreator MakeBattlePresentationCreator()
{
    return [](const FBattlePresentationLinks& links) -> TResult<std::unique_ptr<IBattlePresentation>>
    { return std::unique_ptr<IBattlePresentation>(std::make_unique<FBattleShowPresentation>(links)); };
}

} // namespace Varnoth
