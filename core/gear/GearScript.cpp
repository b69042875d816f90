// Placeholder bodies until the gear script interpreter lands.
#include "core/gear/GearModels.h"

namespace Varnoth
{

void FGearModels::RunScript(std::int32_t, std::int32_t, std::int32_t) {}
void FGearModels::StartScript(std::int32_t, std::int32_t, std::int32_t) {}
void FGearModels::ReleaseHeldScriptStarts(FSequenceStep&, FGearModelSlot& record, std::uint8_t)
{
    record.HeldCount = 0;
}
void StepGearModelMotion(FGearModelSlot&, std::int32_t) {}

} // namespace Varnoth
