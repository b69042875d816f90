// Gear script opcodes outside the run's flow and the bones: VRAM copies for the owner, riders on the
// slot's bones, the model scale and the values the owner reads.
#include "core/base/ConsoleMath.h"
#include "core/gear/GearScriptOps.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedAnimation.h"
#include "core/gear/SequenceSharedMotion.h"
#include "core/gear/SequenceSharedStage.h"

#include <optional>

namespace Varnoth
{
namespace
{

using namespace GearScript;

// 26: queues a VRAM copy of (w1, w2) sized w5 (rounded up to even) by w6 to (w3, w4); with b bit 0 the
// four positions are relative to the slot's screen place, and a place off the screen's left cancels it.
void QueueRectCopy(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                   FSequenceReader operands)
{
    const FGearModelSlot& slot = SlotOf(model);
    if (const std::optional<FVramCopyRequest> copy =
            ReadSequenceRectCopy(module, step, operands, slot.ScreenX, slot.ScreenY))
        Gears(module).CopyRequests.push_back(*copy);
}

// 37: the rider slot w1 low byte names (among 0-7) rides on bone w1 high byte of this slot: with b bit 0 at
// the offset where it stands now, measured in the bone's axes and this model's scale, else at w2-w4; b bit
// 1 makes it follow the bone's rotation too.
void AttachToBone(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FGearModels& gears = Gears(module);
    FGearModelSlot& self = SlotOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const FShortVector given{SignedSequenceOperand(module, operands, 2),
                             SignedSequenceOperand(module, operands, 3),
                             SignedSequenceOperand(module, operands, 4)};
    ContinueAfter(step, 4);
    std::uint16_t riderBit = 0;
    (void)ResolveOperand(module, step, LowByte(w1), riderBit);
    ForEachMaskSlot(gears, riderBit,
                    [&](std::int32_t, FGearModelSlot& rider)
                    {
                        SequenceAnimation::AttachRider(module, self,
                                                       static_cast<std::uint8_t>(step.CurrentObject), rider,
                                                       rider, step.OperandByte, HighByte(w1), given);
                    });
}

// 38: the occupied slots among 0-7 that b names ride on nothing.
void DetachRiders(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    std::uint16_t bit = 0;
    (void)ResolveOperand(module, step, step.OperandByte, bit);
    ForEachMaskSlot(Gears(module), bit,
                    [](std::int32_t, FGearModelSlot& rider) { rider.AttachParent = GearSlotNotAttached; });
}

// 95, 100: value A and value B := w1.
template <auto Field>
void SetSlotWord(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    SlotOf(model).*Field = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
}

} // namespace

void AddGearExtraOps(FGearScriptTable& table)
{
    table.Set(26, &QueueRectCopy);
    table.Set(37, &AttachToBone);
    table.Set(38, &DetachRiders);
    table.Set(94, &SequenceMotion::SetModelScale);
    table.Set(95, &SetSlotWord<&FGearModelSlot::ValueA>);
    table.Set(100, &SetSlotWord<&FGearModelSlot::ValueB>);
}

} // namespace Varnoth
