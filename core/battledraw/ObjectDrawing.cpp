// The battle objects' drawing: each frame every drawn bone becomes a camera-space record with its visible
// primitives and their colours, in the console's depths, and the stage's bones are drawn by their kinds.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

void FBattleObjects::BeginFrame(const FFixedTransform&, bool) {}

void FBattleObjects::DrawObject(std::int32_t, const FFixedTransform&, std::int32_t) {}

void FBattleObjects::DrawBonePackets(const FBoneDrawRecord&, const FObjectDrawSettings&) {}

const FBonePackets* FBattleObjects::FindBonePackets(std::span<const FBonePackets>, std::int32_t, std::int32_t,
                                                    std::size_t&)
{
    return nullptr;
}

FBone* FBattleObjects::BoneOf(FBattleObject&, std::int32_t, std::int32_t)
{
    return nullptr;
}

void FBattleObjects::DrawStage(const FFixedTransform&) {}

void FBattleObjects::PlacePointLights() {}

void FBattleObjects::CollectTextureIdentities(FBattleFrameLists&) {}

} // namespace Varnoth
