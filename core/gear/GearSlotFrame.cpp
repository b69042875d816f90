// Placeholder bodies until the slots' frame work lands.
#include "core/gear/GearModels.h"

namespace Varnoth
{

void FGearModels::StepSlot(std::int32_t, std::int32_t) {}
void FGearModels::FillSlotDrawState(std::int32_t) {}
void FGearModels::ResetSlotDrawState(std::int32_t n)
{
    if (n >= 0 && n < GearModelSlotCount)
        DrawStates[static_cast<std::size_t>(n)] = FGearSlotDrawState{};
}
void FGearModels::StepSlotCloth(FGearModelSlot&, FCloth&) {}
void FGearModels::StepTimeline(FGearModelSlot&) {}
bool FGearModels::RunTimelineEvent(FGearModelSlot&, const FSequenceReader&) { return false; }
void StartGearTimeline(FGearModels&, FGearModelSlot& slot, const FModelRecord&, bool) { slot.Timeline.Frame = -1; }
std::uint32_t GearTimelineEventSize(std::uint8_t, std::uint8_t) noexcept { return 0; }

} // namespace Varnoth
