// Gear script opcodes outside the run's flow and the bones: VRAM copies for the owner, riders on the
// slot's bones, the model scale and the values the owner reads.
#include "core/base/ConsoleMath.h"
#include "core/gear/GearScriptOps.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceReads.h"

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
    FGearModelSlot& slot = SlotOf(model);
    std::int16_t w[6];
    for (std::uint32_t n = 0; n < 6; ++n)
        w[n] = SignedSequenceOperand(module, operands, n + 1);
    ContinueAfter(step, 6);
    std::int16_t x = w[0], y = w[1], toX = w[2], toY = w[3];
    if ((step.OperandByte & 1) != 0)
    {
        if (slot.ScreenX < 0)
            return;
        x = Add16(x, slot.ScreenX);
        y = Add16(y, slot.ScreenY);
        toX = Add16(toX, slot.ScreenX);
        toY = Add16(toY, slot.ScreenY);
    }
    const std::int16_t width = Wrap16((std::int32_t{w[4]} + 1) / 2 * 2);
    Gears(module).CopyRequests.push_back({x, y, width, w[5], toX, toY});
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
    ForEachMaskSlot(
        gears, riderBit,
        [&](std::int32_t, FGearModelSlot& rider)
        {
            rider.AttachBone = HighByte(w1);
            rider.AttachParent = static_cast<std::uint8_t>(step.CurrentObject);
            rider.FloorFree = 1;
            rider.AttachKind = step.OperandByte & 2;
            if ((step.OperandByte & 1) == 0)
            {
                rider.AttachOffset = given;
                return;
            }
            const FBone* bone = FindModelBone(module, self, HighByte(w1));
            if (bone == nullptr || rider.Skeleton.empty())
                return;
            const FLongVector& at = rider.Skeleton[0].Translation;
            const FLongVector from{Sub32(at.X, bone->World.Translation.X),
                                   Sub32(at.Y, bone->World.Translation.Y),
                                   Sub32(at.Z, bone->World.Translation.Z)};
            const auto row = [&](int r) {
                return FLongVector{bone->World.At(r, 0), bone->World.At(r, 1), bone->World.At(r, 2)};
            };
            const auto across = [&](int u, int v)
            { return Wrap16(ModelPlaneDistance(module, from, row(u), row(v), self.ModelScale)); };
            rider.AttachOffset = {across(1, 0), across(0, 2), across(2, 1)};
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

// 94, 95, 100: the model scale, value A and value B := w1.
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
    table.Set(94, &SetSlotWord<&FGearModelSlot::ModelScale>);
    table.Set(95, &SetSlotWord<&FGearModelSlot::ValueA>);
    table.Set(100, &SetSlotWord<&FGearModelSlot::ValueB>);
}

} // namespace Varnoth
