// Gear script opcodes that move and turn the root: its velocities and accelerations, turns, the target
// point, the distance threshold and the waits on distances.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/GearScriptOps.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceReads.h"

namespace Varnoth
{

namespace
{

using namespace GearScript;

FShortVector OperandVector(FNamedModule& module, const FSequenceReader& operands)
{
    return {SignedSequenceOperand(module, operands, 1), SignedSequenceOperand(module, operands, 2),
            SignedSequenceOperand(module, operands, 3)};
}

// 12: every velocity and acceleration of the root's motion stops.
void StopMotion(FNamedModule&, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    FGearModelSlot& slot = SlotOf(model);
    slot.RotationVelocity = {};
    slot.RotationAcceleration = {};
    slot.MoveVelocity = {};
    slot.MoveAcceleration = {};
}

// 40, 41: waits until the track of bone w1 low byte (its rotation track, else its translation track)
// reaches frame w1 high byte while the target distance in thresholds is below (at least) b. A missing bone
// goes on (with the look-up's fault).
template <bool AtLeast>
void WaitArrival(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FGearModelSlot& slot = SlotOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    if (slot.DistanceThreshold == 0)
        slot.DistanceThreshold = 1;
    const FBone* bone = FindModelBone(module, model, LowByte(w1));
    if (bone == nullptr)
    {
        ContinueAfter(step, 1);
        return;
    }
    const FModelTrack* track =
        module.Tracks.At(bone->RotationTrack != NoTrack ? bone->RotationTrack : bone->TranslationTrack);
    if (track != nullptr && track->Frame == HighByte(w1))
    {
        const std::int32_t thresholds =
            ModelDivide(module, ModelTargetDistance(module, model), slot.DistanceThreshold);
        if (AtLeast ? thresholds >= step.OperandByte : thresholds < step.OperandByte)
        {
            ContinueAfter(step, 1);
            return;
        }
    }
    YieldHere(step);
}

// 42: waits until the target is nearer than the distance threshold; 43: until it is farther.
template <bool Far>
void WaitDistance(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    const std::int32_t distance = ModelTargetDistance(module, model);
    const std::int32_t threshold = SlotOf(model).DistanceThreshold;
    if (Far ? distance <= threshold : distance >= threshold)
        YieldHere(step);
}

// 46: arms (b non-zero) or disarms the distance wait at the present threshold: within it the script
// resumes at J.
void ArmDistanceWait(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                     FSequenceReader operands)
{
    FGearModelSlot& slot = SlotOf(model);
    const std::uint16_t offset = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    slot.DistanceWaitThreshold = slot.DistanceThreshold;
    slot.DistanceWait = step.OperandByte != 0 ? JumpTarget(step, offset) : FSequenceReader{};
}

// 64: turns the root to the angles w1-w3 over b frames; 65: by them.
template <bool By>
void TurnRoot(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FShortVector angles = OperandVector(module, operands);
    ContinueAfter(step, 3);
    step.EventBits = -1;
    if (By && !model.Skeleton.empty())
    {
        const FShortVector& now = model.Skeleton[0].Angles;
        angles = {Add16(now.X, angles.X), Add16(now.Y, angles.Y), Add16(now.Z, angles.Z)};
    }
    module.TurnRoot(model, step.OperandByte, angles.X, angles.Y, angles.Z);
}

// 68-71, 75-78: one of the four motion vectors := (or +=) w1-w3.
template <FShortVector FGearModelSlot::*Vector, bool Add>
void SetMotionVector(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                     FSequenceReader operands)
{
    const FShortVector value = OperandVector(module, operands);
    ContinueAfter(step, 3);
    FShortVector& v = SlotOf(model).*Vector;
    v = Add ? FShortVector{Add16(v.X, value.X), Add16(v.Y, value.Y), Add16(v.Z, value.Z)} : value;
}

// 73: the root stands at w1-w3.
void PlaceRoot(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const FShortVector place = OperandVector(module, operands);
    ContinueAfter(step, 3);
    if (FBone* root = RootOf(SlotOf(model)))
        root->Translation = {place.X, place.Y, place.Z};
}

// 74 with b = 251: the root moves along its line to the target point until it stands the distance
// threshold away from it. The battle's other forms place the root on a combatant, which a gear has none of.
void ApproachTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBone* root = RootOf(SlotOf(model));
    if (step.OperandByte != 251 || root == nullptr)
        return;
    const std::int32_t d = Add32(ModelTargetDistance(module, model), 1);
    const std::int32_t threshold = SlotOf(model).DistanceThreshold;
    const FShortVector& target = model.TargetPoint;
    const auto toward = [&](std::int32_t at, std::int32_t goal)
    { return Add32(goal, ModelDivide(module, Mul32(Sub32(at, goal), threshold), d)); };
    root->Translation = {toward(root->Translation.X, target.X), toward(root->Translation.Y, target.Y),
                         toward(root->Translation.Z, target.Z)};
}

// 79: a forward speed that reaches the target in b frames (0 counts as 1), backwards when the target lies
// behind the root's yaw.
void SpeedToTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FGearModelSlot& slot = SlotOf(model);
    const FBone root = slot.Skeleton.empty() ? FBone{} : slot.Skeleton[0];
    const std::int32_t frames = step.OperandByte == 0 ? 1 : step.OperandByte;
    const std::int32_t perFrame = ModelDivide(module, ModelTargetDistance(module, model), frames);
    const std::int32_t scale = ShiftRightArithmetic(slot.ModelScale * root.Scale.Z, 12);
    std::int16_t speed = Wrap16(ModelDivide(module, ShiftLeft32(perFrame, 12), scale) / 2);
    const std::int32_t yaw = ModelAtan2(module, Sub32(root.Translation.X, model.TargetPoint.X),
                                        Sub32(root.Translation.Z, model.TargetPoint.Z));
    if ((Add32(Sub32(yaw, root.Angles.Y), 1024) & 0x800) == 0)
        speed = Wrap16(-std::int32_t{speed});
    slot.MoveVelocity.Z = speed;
}

// 80: the target point := w1-w3.
void SetTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    model.TargetPoint = OperandVector(module, operands);
    ContinueAfter(step, 3);
}

// 84: the distance threshold := w1 in the model's scale; 85: += that; 86: += w1 as it stands.
template <bool Add, bool Scaled>
void SetDistance(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FGearModelSlot& slot = SlotOf(model);
    const std::int16_t w1 = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    const std::int32_t length = Scaled ? ScaledLength(slot, w1) : w1;
    slot.DistanceThreshold = Wrap16(Add ? Add32(slot.DistanceThreshold, length) : length);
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
    table.Set(12, &StopMotion);
    table.Set(40, &WaitArrival<false>);
    table.Set(41, &WaitArrival<true>);
    table.Set(42, &WaitDistance<false>);
    table.Set(43, &WaitDistance<true>);
    table.Set(46, &ArmDistanceWait);
    table.Set(64, &TurnRoot<false>);
    table.Set(65, &TurnRoot<true>);
    table.Set(66, &SequenceOps::TurnToTarget);
    table.Set(67, &SequenceOps::YawToTarget);
    table.Set(68, &SetMotionVector<&FGearModelSlot::RotationVelocity, false>);
    table.Set(69, &SetMotionVector<&FGearModelSlot::RotationVelocity, true>);
    table.Set(70, &SetMotionVector<&FGearModelSlot::RotationAcceleration, false>);
    table.Set(71, &SetMotionVector<&FGearModelSlot::RotationAcceleration, true>);
    table.Set(73, &PlaceRoot);
    table.Set(74, &ApproachTarget);
    table.Set(75, &SetMotionVector<&FGearModelSlot::MoveVelocity, false>);
    table.Set(76, &SetMotionVector<&FGearModelSlot::MoveVelocity, true>);
    table.Set(77, &SetMotionVector<&FGearModelSlot::MoveAcceleration, false>);
    table.Set(78, &SetMotionVector<&FGearModelSlot::MoveAcceleration, true>);
    table.Set(79, &SpeedToTarget);
    table.Set(80, &SetTarget);
    table.Set(84, &SetDistance<false, true>);
    table.Set(85, &SetDistance<true, true>);
    table.Set(86, &SetDistance<true, false>);
    table.Set(87, &AddSlotExtent);
}

} // namespace Varnoth
