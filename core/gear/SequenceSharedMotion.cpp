/*
 * Carries out the motion opcodes: it turns, places and scales a model, sets the velocities and the
 * distance threshold, and holds a run until the target's distance fits. Fields that the two kinds
 * of record name differently arrive as references, so a write here lands in the record itself.
 * Opcodes with operand words point step.Next behind them when they go on, while a wait that is not
 * over yields and is tried again from its own opcode word. The velocities are only stored here;
 * StepRootMotion applies them to the root.
 */
#include "core/gear/SequenceSharedMotion.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/NamedModule.h"
#include "core/gear/SequenceReads.h"

namespace Varnoth
{

// Const, yet it hands out a writable vector, because the members are references. MoveAcceleration
// leaves the switch by break, so that each path returns a vector.
FShortVector& FSequenceMotionFields::Vector(EMotionVector which) const noexcept
{
    switch (which)
    {
    case EMotionVector::RotationVelocity:
        return RotationVelocity;
    case EMotionVector::RotationAcceleration:
        return RotationAcceleration;
    case EMotionVector::MoveVelocity:
        return MoveVelocity;
    case EMotionVector::MoveAcceleration:
        break;
    }
    return MoveAcceleration;
}

namespace SequenceMotion
{
namespace
{

// Stands in for the root of a model without bones: at 0, unturned, unscaled.
const FBone NoRoot{};

const FBone& RootBone(const FSequencedModel& model) noexcept
{
    return model.Skeleton.empty() ? NoRoot : model.Skeleton[0];
}

// Operand words 1-3, signed.
FShortVector OperandVector(FNamedModule& module, const FSequenceReader& operands)
{
    return {SignedSequenceOperand(module, operands, 1), SignedSequenceOperand(module, operands, 2),
            SignedSequenceOperand(module, operands, 3)};
}

// By false takes the operands as the final angles; By true adds them to the root's present angles,
// wrapping in 16 bits: 32767 + 1 gives -32768. Without bones there is nothing to add to, and the
// operands are passed on unchanged.
template <bool By>
void TurnRoot(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
              const FSequenceReader& operands)
{
    FShortVector angles = OperandVector(module, operands);
    ContinueAfter(step, 3);
    // The bits in the step date from before this turn; -1 makes a wait later in the same run yield
    // instead of passing on them.
    step.EventBits = -1;
    if (By && !model.Skeleton.empty())
    {
        const FShortVector& now = model.Skeleton[0].Angles;
        angles = {Add16(now.X, angles.X), Add16(now.Y, angles.Y), Add16(now.Z, angles.Z)};
    }
    module.TurnRoot(model, step.OperandByte, angles.X, angles.Y, angles.Z);
}

} // namespace

void StopMotion(const FSequenceMotionFields& fields) noexcept
{
    fields.RotationVelocity = {};
    fields.RotationAcceleration = {};
    fields.MoveVelocity = {};
    fields.MoveAcceleration = {};
}

void WaitArrival(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, std::int16_t& threshold,
                 const FSequenceReader& operands, bool atLeast)
{
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    // The 1 is stored in the record, not just used here, and keeps the division below from a zero
    // divisor.
    if (threshold == 0)
        threshold = 1;
    const FBone* bone = FindModelBone(module, model, LowByte(w1));
    if (bone == nullptr)
    {
        ContinueAfter(step, 1);
        return;
    }
    const FModelTrack* track =
        module.Tracks.At(bone->RotationTrack != NoTrack ? bone->RotationTrack : bone->TranslationTrack);
    // The frame must equal the high byte at the moment of the run; without a track the wait
    // yields.
    if (track != nullptr && track->Frame == HighByte(w1))
    {
        // At distance 900 and threshold 300 the quotient is 3: with b = 3 the at-least form goes
        // on and the below form yields.
        const std::int32_t thresholds = ModelDivide(module, ModelTargetDistance(module, model), threshold);
        if (atLeast ? thresholds >= step.OperandByte : thresholds < step.OperandByte)
        {
            ContinueAfter(step, 1);
            return;
        }
    }
    YieldHere(step);
}

// Equality waits in both forms: with a threshold of 100 the near form goes on at 99 and the far
// form at 101. Going on needs no write, since step.Next already lies behind the opcode word and
// there are no operands.
void WaitWhileDistance(FSequenceStep& step, std::int32_t distance, std::int32_t threshold, bool far) noexcept
{
    if (far ? distance <= threshold : distance >= threshold)
        YieldHere(step);
}

void WaitTargetDistance(FNamedModule& module, FSequenceStep& step, const FSequencedModel& model,
                        std::int32_t threshold, bool far)
{
    WaitWhileDistance(step, ModelTargetDistance(module, model), threshold, far);
}

void ArmDistanceWait(FNamedModule& module, FSequenceStep& step, const FSequenceMotionFields& fields,
                     const FSequenceReader& operands)
{
    const std::uint16_t offset = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    // A copy, so that a later SetDistance does not shift a wait already armed. The jump offset
    // counts from this instruction, so it is resolved now, while the step still holds that
    // position.
    fields.DistanceWaitThreshold = fields.DistanceThreshold;
    fields.DistanceWait = step.OperandByte != 0 ? JumpTarget(step, offset) : FSequenceReader{};
}

void SetMotionVector(FNamedModule& module, FSequenceStep& step, FShortVector& vector, bool add,
                     const FSequenceReader& operands)
{
    const FShortVector value = OperandVector(module, operands);
    ContinueAfter(step, 3);
    vector = add ? FShortVector{Add16(vector.X, value.X), Add16(vector.Y, value.Y), Add16(vector.Z, value.Z)}
                 : value;
}

// One divisor d serves all three axes, which keeps the root on its line to the target, and the
// added 1 keeps it from being 0 at distance 0. Along a single axis, a distance of 99 and a
// threshold of 200 give 99 x 200 / 100 = 198, so a root that is too near is moved outward.
void ApproachTarget(FNamedModule& module, FSequencedModel& model, std::int32_t threshold)
{
    if (model.Skeleton.empty())
        return;
    FBone& root = model.Skeleton[0];
    const std::int32_t d = Add32(ModelTargetDistance(module, model), 1);
    const FShortVector& target = model.TargetPoint;
    const auto toward = [&](std::int32_t at, std::int32_t goal)
    { return Add32(goal, ModelDivide(module, Mul32(Sub32(at, goal), threshold), d)); };
    root.Translation = {toward(root.Translation.X, target.X), toward(root.Translation.Y, target.Y),
                        toward(root.Translation.Z, target.Z)};
}

// Only z is written; x and y keep their speeds. Dividing by the combined scale counters the
// scaling that StepRootMotion applies to the velocity. With both scales at 4096 (that is, 1), a
// distance of 1000 and b = 10 give 100 a frame, 100 x 4096 / 4096 = 100, halved to 50.
void SpeedToTarget(FNamedModule& module, const FSequenceStep& step, FSequencedModel& model,
                   FShortVector& moveVelocity)
{
    const FBone& root = RootBone(model);
    const std::int32_t frames = step.OperandByte == 0 ? 1 : step.OperandByte;
    const std::int32_t perFrame = ModelDivide(module, ModelTargetDistance(module, model), frames);
    const std::int32_t scale = ShiftRightArithmetic(model.ModelScale * root.Scale.Z, 12);
    std::int16_t speed = Wrap16(ModelDivide(module, ShiftLeft32(perFrame, 12), scale) / 2);
    // The bit test below ignores whole turns of 4096. A difference from the root's yaw of -1024 to
    // 1023 leaves bit 11 clear and the speed is negated; 1024 to 3071 sets it and the speed stays.
    const std::int32_t yaw = ModelAtan2(module, Sub32(root.Translation.X, model.TargetPoint.X),
                                        Sub32(root.Translation.Z, model.TargetPoint.Z));
    // Bit 11 of the turn toward the target, a quarter turn on: clear when the target lies behind.
    if ((Add32(Sub32(yaw, root.Angles.Y), 1024) & 0x800) == 0)
        speed = Wrap16(-std::int32_t{speed});
    moveVelocity.Z = speed;
}

// The sum is formed in 32 bits and its low 16 are kept: 32000 + 1000 is stored as -32536.
void SetDistance(FNamedModule& module, FSequenceStep& step, const FSequencedModel& model,
                 std::int16_t& threshold, bool add, bool scaled, const FSequenceReader& operands)
{
    const std::int16_t w1 = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    const std::int32_t length = scaled ? ScaledLength(model, w1) : w1;
    threshold = Wrap16(add ? Add32(threshold, length) : length);
}

void TurnTo(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    TurnRoot<false>(module, step, model, operands);
}

void TurnBy(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    TurnRoot<true>(module, step, model, operands);
}

void PlaceRoot(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const FShortVector place = OperandVector(module, operands);
    // The operand words are passed over even when there is no bone to place, or they would run as
    // opcodes.
    ContinueAfter(step, 3);
    if (!model.Skeleton.empty())
        model.Skeleton[0].Translation = {place.X, place.Y, place.Z};
}

void SetTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    model.TargetPoint = OperandVector(module, operands);
    ContinueAfter(step, 3);
}

// The scale has 12 fraction bits: 4096 leaves lengths as they are, 2048 halves them. A threshold
// that SetDistance scaled earlier is not scaled again.
void SetModelScale(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                   FSequenceReader operands)
{
    model.ModelScale = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
}

} // namespace SequenceMotion
} // namespace Varnoth
