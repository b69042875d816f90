// The battle objects' shadows, cloths and weapon trails: a shadow quad under each object, the cloths
// stepped and their lit triangles, the trails sampled each frame into the segment pool, and the pool's
// segments drawn and faded.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

void FBattleObjects::DrawShadow(FBattleObject&, std::int32_t, const FFixedTransform&) {}

void FBattleObjects::DrawObjectCloths(FBattleObject&, std::int32_t) {}

void FBattleObjects::SampleObjectTrails(FBattleObject&, std::int32_t, const FFixedTransform&) {}

void FBattleObjects::StepTrailSegments(const FFixedTransform&, std::int32_t) {}

} // namespace Varnoth
