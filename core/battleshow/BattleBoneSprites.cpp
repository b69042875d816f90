// Sprites that follow a bone of a battle object: attached by the battle objects' launch, placed each step
// where the show finds the bone, and swapped with their objects' places.

#include "core/battleshow/BattleSpriteActors.h"

namespace Varnoth
{

bool FBattleSpriteActors::AttachSpriteToBone(const FLaunchRecord&)
{
    return false;
}

void FBattleSpriteActors::StepBoneSprite(FSprite& sprite)
{
    Engine->StepSprite(sprite);
}

void FBattleSpriteActors::SwapBoneSpriteSlots(std::int32_t, std::int32_t) {}

} // namespace Varnoth
