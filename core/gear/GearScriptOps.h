#pragma once

// What the gear script handler families share: the gear interpreter hands every handler the gears'
// module and the current slot's record, which the handlers take back as their own types; slot operands;
// the slots of a mask; and the key-event track.

#include "core/gear/GearModels.h"
#include "core/gear/SequenceSharedOps.h"

#include <cstdint>

namespace Varnoth::GearScript
{

// The gear interpreter is the only caller of these handlers: its module is the gears' module and its
// records are gear slots.
inline FGearModels& Gears(FNamedModule& module) noexcept
{
    return static_cast<FGearModels&>(module);
}
inline FGearModelSlot& SlotOf(FSequencedModel& model) noexcept
{
    return static_cast<FGearModelSlot&>(model);
}

// The slot that operand `operand` names for the step's current slot, and its bit.
inline std::int32_t ResolveOperand(FNamedModule& module, const FSequenceStep& step, std::uint8_t operand,
                                   std::uint16_t& bit)
{
    return Gears(module).ResolveSlotOperand(step.CurrentObject, operand, bit);
}

// The occupied slots 0-7 among the bits of `mask`, in order. The handler may free or start slots: each
// slot is looked up when its turn comes.
template <class TVisit> void ForEachMaskSlot(FGearModels& gears, std::uint16_t mask, TVisit visit)
{
    for (std::int32_t n = 0; n < 8; ++n)
        if ((mask & (1u << n)) != 0)
            if (FGearModelSlot* slot = gears.Slot(n))
                visit(n, *slot);
}

// The root bone; null for a record without bones.
inline FBone* RootOf(FGearModelSlot& slot) noexcept
{
    return slot.Skeleton.empty() ? nullptr : &slot.Skeleton[0];
}

inline void StopKeyEvents(FGearModelSlot& slot) noexcept
{
    slot.Timeline.Frame = -1;
}

} // namespace Varnoth::GearScript
