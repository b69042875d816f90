// Gear script opcodes of the run's flow: waits, branches, loops, starts on other slots, held starts, slot
// switches, the freeing of a slot, and the flags the slot's frame step reads.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/GearScriptOps.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedAnimation.h"
#include "core/gear/SequenceSharedFlow.h"

namespace Varnoth
{
namespace
{

using namespace GearScript;

// 1: waits until the frames counted reach w1; the step's frames are then used up.
void WaitFrames(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    SequenceFlow::WaitFrames(module, step, SlotOf(model).WaitFrames, operands);
}

// 20: starts script (w1 high byte) on slot b's occupied slot among 0-7, of the owner w1 low byte names
// (255: each slot its own owner). The starts run at once; the starting slot's held count is as before
// afterwards. b = 253 restarts the running slot's own script: its held count is cleared first so that the
// start is not held, and the run that started it ends.
void StartOn(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FGearModels& gears = Gears(module);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    std::uint16_t targets = 0;
    (void)ResolveOperand(module, step, step.OperandByte, targets);
    const auto starts = [&]
    {
        ForEachMaskSlot(gears, targets,
                        [&](std::int32_t target, FGearModelSlot&)
                        {
                            if (gears.HasFault())
                                return;
                            std::int32_t owner = target;
                            if (LowByte(w1) != 255)
                            {
                                std::uint16_t ownerBit = 0;
                                owner = ResolveOperand(module, step, LowByte(w1), ownerBit);
                            }
                            gears.StartScript(target, owner, HighByte(w1));
                        });
    };
    // The starts may have freed the running slot.
    const auto runningHeldCount = [&]() -> std::uint8_t*
    {
        FGearModelSlot* still = gears.Slot(step.CurrentObject);
        return still != nullptr ? &still->HeldCount : nullptr;
    };
    SequenceFlow::StartsKeepingHeldCount(step, SlotOf(model).HeldCount, starts, runningHeldCount);
}

// 21, 22: a clone of part of the model, or its merging back.
void Clone(FNamedModule& module, FSequenceStep&, FSequencedModel&, FSequenceReader)
{
    module.Fail(
        "a gear's script clones part of its model, whose clone shares scale channels its model frees");
}

// 23: frees the running slot; the run ends without touching it.
void FreeSelf(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    Gears(module).FreeModel(step.CurrentObject);
    step.Abort = true;
}

// 30
void SetScaledBones(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    SlotOf(model).ScaledBones = step.OperandByte;
}

// 31: the handlers go on with the slot b names (resolved against the run's first slot), when it is
// occupied; at a yield that slot's script carries on.
void SwitchSlot(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    FGearModels& gears = Gears(module);
    if (gears.Slot(step.HomeObject) == nullptr)
    {
        module.Fail("a gear's script switches models after its first is freed");
        return;
    }
    std::uint16_t bit = 0;
    const std::int32_t slot = gears.ResolveSlotOperand(step.HomeObject, step.OperandByte, bit);
    if (slot > GearModelSlotCount - 1)
    {
        module.Fail(JoinText("a gear's script switches to slot ", slot, ", past the models' slots"));
        return;
    }
    if (gears.Slot(slot) != nullptr)
        step.CurrentObject = slot;
}

// 34: counts the loops of the tracks of key b (255: of any key) until w1.
void WaitLoops(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    SequenceFlow::WaitLoops(module, step, model, SlotOf(model).LoopCounter, operands);
}

// 36
void SetVisible(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    SlotOf(model).Visible = step.OperandByte & 1;
}

// 51, 52, 59: branches on the battle's set-up, skip flag and occupancy, which a gear has none of.
void NeverBranch(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    SequenceFlow::BranchIf(module, step, operands, false);
}

// 53: one draw of the console's generator; jumps on the upper half of its values.
void BranchRandom(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    SequenceFlow::BranchRandom(module, step, operands, "the gears' module has no random numbers to draw");
}

// 54: arms (b non-zero) or disarms the timer wait: after w1 frames the script resumes at w2.
void ArmTimerWait(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FGearModelSlot& slot = SlotOf(model);
    SequenceFlow::ArmTimerWait(module, step, operands, slot.TimerCount, slot.TimerLimit, slot.TimerWait);
}

// 55: arms (b non-zero) or disarms the landing wait: when the root is below the floor the script resumes
// at J.
void ArmLandingWait(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                    FSequenceReader operands)
{
    SequenceFlow::ArmLandingWait(module, step, operands, SlotOf(model).LandingWait);
}

// 60
void FadeSoundEffect(FNamedModule& module, FSequenceStep&, FSequencedModel&, FSequenceReader)
{
    module.Fail("a gear's script fades a sound effect, which the port's gears do not play");
}

// 61: releases the held starts when one of them is of script b.
void ReleaseIfHeld(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FGearModelSlot& slot = SlotOf(model);
    if (SequenceFlow::HoldsStartOf(slot.HeldCount, slot.HeldScripts, step.OperandByte))
        Gears(module).ReleaseHeldScriptStarts(step, slot, slot.HeldCount);
}

// 72
void SetFloorFree(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    SlotOf(model).FloorFree = step.OperandByte;
}

// 91: b = 0 stops holding (the held starts are dropped), 1 holds the starts made on this slot from now
// (nothing while some are held already), 2 starts the held ones.
void HoldStarts(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FGearModelSlot& slot = SlotOf(model);
    SequenceFlow::HoldStarts(step, slot.HeldCount, 255,
                             [&](std::uint8_t held)
                             { Gears(module).ReleaseHeldScriptStarts(step, slot, held); });
}

// 99: a key-event track of b events written in the script after this instruction; the script goes on at
// J, past them.
void InlineKeyEvents(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                     FSequenceReader operands)
{
    SequenceAnimation::ArmInlineKeyEvents(module, step, KeyEventTrackOf(SlotOf(model).Timeline), operands);
}

// 109
void SetActing(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    SlotOf(model).Acting = step.OperandByte & 1;
}

// 110: waits while slot b is occupied and its acting flag equals w1 bit 0.
void WaitActing(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    FGearModels& gears = Gears(module);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    std::uint16_t bit = 0;
    const std::int32_t n = ResolveOperand(module, step, step.OperandByte, bit);
    if (n >= GearModelSlotCount)
    {
        module.Fail(JoinText("a gear's script waits on slot ", n, ", past the models' slots"));
        return;
    }
    if (const FGearModelSlot* other = gears.Slot(n); other != nullptr && other->Acting == (w1 & 1))
        YieldHere(step);
}

// 111: keeps the module's slot mask (b non-zero) or -1.
void StoreTargets(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    SlotOf(model).StoredMask = step.OperandByte != 0 ? Gears(module).SlotMask : std::int16_t{-1};
}

// 112: while the module's slot mask is the one kept, the script yields and resumes at J.
void YieldToIfSameTargets(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                          FSequenceReader operands)
{
    SequenceFlow::YieldToIf(module, step, operands, SlotOf(model).StoredMask == Gears(module).SlotMask);
}

} // namespace

void AddGearFlowOps(FGearScriptTable& table)
{
    table.Set(1, &WaitFrames);
    table.Set(2, &SequenceOps::NoOp);
    table.Set(3, &SequenceOps::NoOp);
    table.Set(20, &StartOn);
    table.Set(21, &Clone);
    table.Set(22, &Clone);
    table.Set(23, &FreeSelf);
    table.Set(30, &SetScaledBones);
    table.Set(31, &SwitchSlot);
    table.Set(32, &SequenceOps::WaitTracksDone);
    table.Set(33, &SequenceOps::WaitKeyDone);
    table.Set(34, &WaitLoops);
    table.Set(36, &SetVisible);
    table.Set(48, &SequenceOps::LoopStart);
    table.Set(49, &SequenceFlow::LoopEnd);
    table.Set(50, &SequenceFlow::Jump);
    table.Set(51, &NeverBranch);
    table.Set(52, &NeverBranch);
    table.Set(53, &BranchRandom);
    table.Set(54, &ArmTimerWait);
    table.Set(55, &ArmLandingWait);
    table.Set(59, &NeverBranch);
    table.Set(60, &FadeSoundEffect);
    table.Set(61, &ReleaseIfHeld);
    table.Set(72, &SetFloorFree);
    table.Set(91, &HoldStarts);
    table.Set(92, &SequenceFlow::BranchIfAtTarget);
    table.Set(99, &InlineKeyEvents);
    table.Set(108, &SequenceOps::NoOp);
    table.Set(109, &SetActing);
    table.Set(110, &WaitActing);
    table.Set(111, &StoreTargets);
    table.Set(112, &YieldToIfSameTargets);
}

} // namespace Varnoth
