// Battle sequence opcodes of the root's motion: turns, velocities and accelerations, the root's place, the
// target point and the objects it follows, the distance threshold and the waits on distances. What the
// gear scripts do the same comes from SequenceSharedMotion.h.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleSequenceOps.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceSharedMotion.h"
#include "core/gear/SequenceSharedOps.h"

#include <optional>

namespace Varnoth
{
namespace
{

using namespace BattleSequence;

FSequenceMotionFields MotionOf(FSequencedModel& model) noexcept
{
    FObjectSequenceState& state = ObjectOf(model).Sequence;
    return {state.RotationVelocity,     state.RotationAcceleration, state.MovementVelocity,
            state.MovementAcceleration, state.DistanceThreshold,    state.DistanceWaitThreshold,
            state.DistanceWait};
}

using FMotion = TSequenceMotionHandlers<&MotionOf>;

// 44: waits until the point w1-w3 is nearer to the root than the distance threshold; 45: until it is
// farther.
template <bool Far>
void WaitPointDistance(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                       FSequenceReader operands)
{
    FBattleObject& self = ObjectOf(model);
    const FShortVector point{SignedSequenceOperand(module, operands, 1),
                             SignedSequenceOperand(module, operands, 2),
                             SignedSequenceOperand(module, operands, 3)};
    ContinueAfter(step, 3);
    const FBone* root = RootOf(self);
    const FLongVector at = root != nullptr ? root->Translation : FLongVector{};
    const std::int32_t distance =
        ModelDistance(module, Sub32(point.X, at.X), Sub32(point.Y, at.Y), Sub32(point.Z, at.Z));
    SequenceMotion::WaitWhileDistance(step, distance, self.Sequence.DistanceThreshold, Far);
}

// 72: the floor-free flag := b (while it is clear the objects' step keeps the root on the floor).
void SetFloorFree(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    ObjectOf(model).Sequence.FloorFree = step.OperandByte;
}

// 74: b = 251 moves the root along its line to the target point until it stands the distance threshold
// away; any other b sets the root's x and z to the place of the combatant b names, whose 16-bit values the
// console widens without sign.
void ApproachTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObject& self = ObjectOf(model);
    if (step.OperandByte == 251)
    {
        SequenceMotion::ApproachTarget(module, model, self.Sequence.DistanceThreshold);
        return;
    }
    FBattleObjects& objects = ObjectsOf(module);
    const std::optional<FShortVector> place =
        objects.ReadSlotPlace(ResolveRef(objects, self, step.OperandByte));
    FBone* root = RootOf(self);
    if (!place || root == nullptr)
        return;
    root->Translation.X = static_cast<std::uint16_t>(place->X);
    root->Translation.Z = static_cast<std::uint16_t>(place->Z);
}

// 80: the target point := w1-w3, and it follows nothing.
void SetTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    SequenceMotion::SetTarget(module, step, model, operands);
    ObjectOf(model).Sequence.FollowedObject = 0;
}

// 81: the target point follows nothing and becomes the place of the combatant b names, when it is known.
void TargetObject(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    self.Sequence.FollowedObject = 0;
    if (const std::optional<FShortVector> place =
            objects.ReadSlotPlace(ResolveRef(objects, self, step.OperandByte)))
        self.TargetPoint = *place;
}

// 82: the target point follows object b (0 none) at the offset w2-w4 from its bone w1; 88: from its root
// without an offset. With an object to follow the follow step runs at once.
void FollowWith(FBattleObjects& objects, FBattleObject& self, std::uint8_t followed, std::int16_t bone,
                const FShortVector& offset)
{
    FObjectSequenceState& state = self.Sequence;
    state.FollowedObject = followed;
    state.FollowBone = bone;
    state.FollowOffset = offset;
    if (followed != 0)
        objects.FollowTarget(self);
}

void FollowObject(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const std::int16_t bone = SignedSequenceOperand(module, operands, 1);
    const FShortVector offset{SignedSequenceOperand(module, operands, 2),
                              SignedSequenceOperand(module, operands, 3),
                              SignedSequenceOperand(module, operands, 4)};
    ContinueAfter(step, 4);
    FollowWith(ObjectsOf(module), ObjectOf(model), step.OperandByte, bone, offset);
}

void FollowRoot(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FollowWith(ObjectsOf(module), ObjectOf(model), step.OperandByte, 0, {});
}

// 87: the distance threshold grows by the extent of the object b names.
void AddObjectExtent(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::int32_t n = ResolveRef(objects, self, step.OperandByte);
    if (n < 0 || n >= static_cast<std::int32_t>(BattleObjectSlotCount))
    {
        module.Fail(JoinText("a sequence measures slot ", n, ", past the objects' slots"));
        return;
    }
    self.Sequence.DistanceThreshold = Wrap16(Add32(self.Sequence.DistanceThreshold, objects.ObjectExtent(n)));
}

} // namespace

void AddBattleMotionOps(FBattleSequenceTable& table)
{
    table.Set(12, &FMotion::StopMotion);
    table.Set(40, &FMotion::WaitArrival<false>);
    table.Set(41, &FMotion::WaitArrival<true>);
    table.Set(42, &FMotion::WaitTargetDistance<false>);
    table.Set(43, &FMotion::WaitTargetDistance<true>);
    table.Set(44, &WaitPointDistance<false>);
    table.Set(45, &WaitPointDistance<true>);
    table.Set(46, &FMotion::ArmDistanceWait);
    table.Set(64, &SequenceMotion::TurnTo);
    table.Set(65, &SequenceMotion::TurnBy);
    table.Set(66, &SequenceOps::TurnToTarget);
    table.Set(67, &SequenceOps::YawToTarget);
    table.Set(68, &FMotion::SetMotionVector<EMotionVector::RotationVelocity, false>);
    table.Set(69, &FMotion::SetMotionVector<EMotionVector::RotationVelocity, true>);
    table.Set(70, &FMotion::SetMotionVector<EMotionVector::RotationAcceleration, false>);
    table.Set(71, &FMotion::SetMotionVector<EMotionVector::RotationAcceleration, true>);
    table.Set(72, &SetFloorFree);
    table.Set(73, &SequenceMotion::PlaceRoot);
    table.Set(74, &ApproachTarget);
    table.Set(75, &FMotion::SetMotionVector<EMotionVector::MoveVelocity, false>);
    table.Set(76, &FMotion::SetMotionVector<EMotionVector::MoveVelocity, true>);
    table.Set(77, &FMotion::SetMotionVector<EMotionVector::MoveAcceleration, false>);
    table.Set(78, &FMotion::SetMotionVector<EMotionVector::MoveAcceleration, true>);
    table.Set(79, &FMotion::SpeedToTarget);
    table.Set(80, &SetTarget);
    table.Set(81, &TargetObject);
    table.Set(82, &FollowObject);
    table.Set(84, &FMotion::SetDistance<false, true>);
    table.Set(85, &FMotion::SetDistance<true, true>);
    table.Set(86, &FMotion::SetDistance<true, false>);
    table.Set(87, &AddObjectExtent);
    table.Set(88, &FollowRoot);
    table.Set(94, &SequenceMotion::SetModelScale);
}

} // namespace Varnoth
