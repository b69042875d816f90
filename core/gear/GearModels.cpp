// Placeholder bodies until the module lands: enough for the scripts to find, free and measure slots.
#include "core/gear/GearModels.h"

#include "core/gear/GearPerformer.h"

namespace Varnoth
{

FGearModels::FGearModels() : FNamedModule(GearModelsModuleName) {}
FGearModels::~FGearModels() = default;

bool FGearModels::IsOwnModel(const FGearMotionPack* pack) const
{
    for (const auto& slot : Slots)
        if (slot && pack == &slot->Motion)
            return true;
    return false;
}

FGearModelSlot* FGearModels::Slot(std::int32_t n) noexcept
{
    return n >= 0 && n < GearModelSlotCount ? Slots[static_cast<std::size_t>(n)].get() : nullptr;
}

const FGearModelSlot* FGearModels::Slot(std::int32_t n) const noexcept
{
    return n >= 0 && n < GearModelSlotCount ? Slots[static_cast<std::size_t>(n)].get() : nullptr;
}

void FGearModels::FreeModel(std::int32_t n)
{
    FGearModelSlot* slot = Slot(n);
    if (slot == nullptr)
        return;
    ReleaseUnpinnedTracks(*slot);
    --LoadedCount;
    Slots[static_cast<std::size_t>(n)].reset();
    ResetSlotDrawState(n);
    ++ChangeCounter;
}

std::int32_t FGearModels::ScaledExtent(std::int32_t) const { return 0; }

std::int32_t FGearModels::ResolveSlotOperand(std::int32_t slot, std::uint8_t operand, std::uint16_t& bit)
{
    std::int32_t resolved = operand;
    bit = static_cast<std::uint16_t>(1u << (resolved & 15));
    (void)slot;
    return resolved;
}

} // namespace Varnoth
