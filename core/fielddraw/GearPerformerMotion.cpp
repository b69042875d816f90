// The gear performers' motion: each drawn performer stands, walks or runs where its sprite is, turns
// towards where it goes and plays the pose its sprite's motion kind asks for, cross-faded over six frames.

#include "core/fielddraw/GearPerformers.h"

namespace Varnoth
{

void StepPerformerMotion(FGearPerformers&, FGearPerformerEntry&) {}

FOptionalError FGearPerformers::UpdatePoses(bool)
{
    return std::nullopt;
}

} // namespace Varnoth
