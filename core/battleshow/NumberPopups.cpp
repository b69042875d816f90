// The number pop-ups and the target markers.

#include "core/battleshow/NumberPopups.h"

namespace Varnoth
{

void FNumberPopups::ShowNumber(FSprite&, std::int32_t, std::uint8_t) {}
void FNumberPopups::ShowRecordNumbers(FPerformanceRecord&, const std::array<FSprite*, 11>&, const FSprite*) {}
void FNumberPopups::ShowSlotNumber(FPerformanceRecord&, std::int32_t, FSprite*) {}

std::int32_t FNumberPopups::ActiveTasks() const noexcept
{
    return Engine->ActiveEntries;
}

void FNumberPopups::RemovePanel() {}
void FNumberPopups::ReserveParts() {}

void FTargetMarkers::MarkTargets(std::uint16_t mask, std::int32_t, const std::array<FSprite*, 11>&)
{
    Mask = mask;
}

void FTargetMarkers::Reset()
{
    Mask = 0;
}

} // namespace Varnoth
