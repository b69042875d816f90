// Gear script opcodes that move and turn the root: its velocities and accelerations, turns, the target
// point, the distance threshold and the waits on distances. The battle objects' sequences share their
// logic (SequenceSharedMotion.h).
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/GearScriptOps.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/SequenceSharedMotion.h"

namespace Varnoth
{

namespace
{

using namespace GearScript;

FSequenceMotionFields MotionOf(FSequencedModel& model) noexcept
{
    FGearModelSlot& slot = SlotOf(model);
    return {slot.RotationVelocity,  slot.RotationAcceleration,  slot.MoveVelocity, slot.MoveAcceleration,
            slot.DistanceThreshold, slot.DistanceWaitThreshold, slot.DistanceWait};
}

using FMotion = TSequenceMotionHandlers<&MotionOf>;

// 74 with b = 251: the root moves along its line to the target point until it stands the distance
// threshold away from it. The battle's other forms place the root on a combatant, which a gear has none of.
void ApproachTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    if (step.OperandByte == 251)
        SequenceMotion::ApproachTarget(module, model, SlotOf(model).DistanceThreshold);
}

// 87: the distance threshold grows by slot b's extent.
void AddSlotExtent(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FGearModels& gears = Gears(module);
    std::uint16_t bit = 0;
    const std::int32_t n = ResolveOperand(module, step, step.OperandByte, bit);
    if (n >= GearModelSlotCount)
    {
        module.Fail(JoinText("a gear's script measures slot ", n, ", past the models' slots"));
        return;
    }
    FGearModelSlot& slot = SlotOf(model);
    slot.DistanceThreshold = Wrap16(Add32(slot.DistanceThreshold, gears.ScaledExtent(n)));
}

} // namespace

void AddGearMotionOps(FGearScriptTable& table)
{
    table.Set(12, &FMotion::StopMotion);
    table.Set(40, &FMotion::WaitArrival<false>);
    table.Set(41, &FMotion::WaitArrival<true>);
    table.Set(42, &FMotion::WaitTargetDistance<false>);
    table.Set(43, &FMotion::WaitTargetDistance<true>);
    table.Set(46, &FMotion::ArmDistanceWait);
    table.Set(64, &SequenceMotion::TurnTo);
    table.Set(65, &SequenceMotion::TurnBy);
    table.Set(66, &SequenceOps::TurnToTarget);
    table.Set(67, &SequenceOps::YawToTarget);
    table.Set(68, &FMotion::SetMotionVector<EMotionVector::RotationVelocity, false>);
    table.Set(69, &FMotion::SetMotionVector<EMotionVector::RotationVelocity, true>);
    table.Set(70, &FMotion::SetMotionVector<EMotionVector::RotationAcceleration, false>);
    table.Set(71, &FMotion::SetMotionVector<EMotionVector::RotationAcceleration, true>);
    table.Set(73, &SequenceMotion::PlaceRoot);
    table.Set(74, &ApproachTarget);
    table.Set(75, &FMotion::SetMotionVector<EMotionVector::MoveVelocity, false>);
    table.Set(76, &FMotion::SetMotionVector<EMotionVector::MoveVelocity, true>);
    table.Set(77, &FMotion::SetMotionVector<EMotionVector::MoveAcceleration, false>);
    table.Set(78, &FMotion::SetMotionVector<EMotionVector::MoveAcceleration, true>);
    table.Set(79, &FMotion::SpeedToTarget);
    table.Set(80, &SequenceMotion::SetTarget);
    table.Set(84, &FMotion::SetDistance<false, true>);
    table.Set(85, &FMotion::SetDistance<true, true>);
    table.Set(86, &FMotion::SetDistance<true, false>);
    table.Set(87, &AddSlotExtent);
}

} // namespace Varnoth
