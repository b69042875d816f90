/*
 * Does the fixed-point work behind scaled lengths and root motion, reads operand words, and holds
 * the handlers for tracks, waits, loops and turns toward the target. The handlers steer a run
 * through the step: a wait sets Yield and Resume, LoopStart moves Next past its counter, and the
 * others leave Next at the following word. A turn also sets EventBits to -1, which a wait later in
 * the same run sees. StepRootMotion is no handler; it keeps the velocities from call to call in
 * the caller's vectors.
 */
#include "core/gear/SequenceSharedOps.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceReads.h"

namespace Varnoth
{

// Both scales have 12 fraction bits, hence a shift after each multiplication. Root scale 4096 and
// model scale 2048 give 2048, and a value of 100 becomes 50. The shift rounds down, not toward
// zero: -1 becomes -2048 >> 12 = -1. Without bones a default bone's scale is used.
std::int32_t ScaledLength(const FSequencedModel& model, std::int32_t value) noexcept
{
    const std::int32_t rootScale = model.Skeleton.empty() ? FBone{}.Scale.Z : model.Skeleton[0].Scale.Z;
    const std::int32_t scale = ShiftRightArithmetic(rootScale * model.ModelScale, 12);
    return ShiftRightArithmetic(Mul32(scale, value), 12);
}

// Acceleration is added before the velocity is used, so the first step from rest already feels it.
// Zero or negative steps change nothing.
void StepRootMotion(FSequencedModel& model, FShortVector& rotationVelocity,
                    const FShortVector& rotationAcceleration, FShortVector& moveVelocity,
                    const FShortVector& moveAcceleration, std::int32_t steps) noexcept
{
    if (model.Skeleton.empty())
        return;
    FBone& root = model.Skeleton[0];
    const auto grow = [](FShortVector& v, const FShortVector& by) {
        v = {Add16(v.X, by.X), Add16(v.Y, by.Y), Add16(v.Z, by.Z)};
    };
    for (std::int32_t step = 0; step < steps; ++step)
    {
        grow(rotationVelocity, rotationAcceleration);
        grow(moveVelocity, moveAcceleration);
        const FShortVector& turn = rotationVelocity;
        // The shift drops the remainder at each step and rounds down: a velocity of 20 turns by 2,
        // 7 by 0, but -1 by -1.
        grow(root.Angles, {static_cast<std::int16_t>(turn.X >> 3), static_cast<std::int16_t>(turn.Y >> 3),
                           static_cast<std::int16_t>(turn.Z >> 3)});
        const FShortVector& move = moveVelocity;
        const FShortVector local{Wrap16((root.Scale.X * move.X) >> 12), Wrap16((root.Scale.Y * move.Y) >> 12),
                                 Wrap16((root.Scale.Z * move.Z) >> 12)};
        // The loop changes Angles but not World, so the steps of one call share the direction
        // World had at its start.
        const FLongVector turned = ApplyMatrix(root.World, local);
        const auto scaled = [&model](std::int32_t v)
        { return ShiftRightArithmetic(Mul32(v, model.ModelScale), 12); };
        root.Translation = {Add32(root.Translation.X, scaled(turned.X)),
                            Add32(root.Translation.Y, scaled(turned.Y)),
                            Add32(root.Translation.Z, scaled(turned.Z))};
    }
}

// Operands begin 2 bytes after the opcode word, so word 3 is read at operands + 4, which is the
// instruction + 6.
std::uint16_t SequenceOperand(FNamedModule& module, const FSequenceReader& operands, std::uint32_t word)
{
    return ReadSequenceU16(module, OffsetReader(operands, static_cast<std::int32_t>(2 * (word - 1))));
}

namespace SequenceOps
{
namespace
{

// The root's translation; a model without bones stands at 0.
FLongVector RootOf(const FSequencedModel& model) noexcept
{
    return model.Skeleton.empty() ? FLongVector{} : model.Skeleton[0].Translation;
}

// Yields while the event bits are -1 or have any of `bits`.
void WaitWhile(FSequenceStep& step, std::int32_t bits) noexcept
{
    if (step.EventBits == -1 || (step.EventBits & bits) != 0)
        YieldHere(step);
}

// The yaw from the root toward the target point.
std::int32_t YawToward(FNamedModule& module, const FLongVector& root, const FShortVector& target)
{
    return ModelAtan2(module, Sub32(root.X, target.X), Sub32(root.Z, target.Z));
}

} // namespace

void StopBoneTracks(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    // 7 joins the track bits: 1 for rotation and 2 for translation, which the two handlers below
    // pass alone, and 4 for scale.
    module.ReleaseBoneTracks(model, step.OperandByte, 7);
}

void ResetBones(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    module.ReleaseUnpinnedTracks(model);
    // Starts at 1 so that the root keeps its place and facing; with no bones the loop does not
    // run. Scales stay as they are.
    for (std::size_t b = 1; b < model.Skeleton.size(); ++b)
    {
        FBone& bone = model.Skeleton[b];
        bone.Angles = {};
        bone.Translation = {};
        bone.WorldChanged = 1;
        bone.RotationChanged = 1;
    }
}

void StopBoneRotation(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    module.ReleaseBoneTracks(model, step.OperandByte, 1);
}

void StopBoneTranslation(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    module.ReleaseBoneTracks(model, step.OperandByte, 2);
}

void WaitTracksDone(FNamedModule&, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    WaitWhile(step, TrackEvent::Running);
}

void WaitKeyDone(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    // Stored again on each try of the wait. It does not alter step.EventBits, so this run still
    // tests the bits it came with.
    model.CurrentKey = step.OperandByte;
    WaitWhile(step, TrackEvent::OwnRunning);
}

void LoopStart(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    // The counter lies in the operand word itself and so outlasts the step; the run must skip it,
    // or it would execute as an opcode.
    WriteSequenceU16(module, operands, 0);
    ContinueAfter(step, 1);
}

void TurnToTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    const FLongVector root = RootOf(model);
    const FShortVector& target = model.TargetPoint;
    // The distance in the ground plane, with y left out, is the base of the pitch triangle.
    const std::int32_t across = ModelDistance(module, Sub32(target.X, root.X), 0, Sub32(target.Z, root.Z));
    const std::int32_t pitch = ModelAtan2(module, Sub32(target.Y, root.Y), across);
    const std::int32_t yaw = YawToward(module, root, target);
    // On the target there is no direction to turn to. Returning before EventBits is set lets a
    // following wait test the real bits.
    if (root.X == target.X && root.Y == target.Y && root.Z == target.Z)
        return;
    step.EventBits = -1;
    module.TurnRoot(model, step.OperandByte, Wrap16(pitch), Wrap16(yaw), 0);
}

// Height plays no part: a target straight above or below causes no turn. Otherwise pitch and roll
// are turned to 0 along with the yaw.
void YawToTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    const FLongVector root = RootOf(model);
    const std::int32_t yaw = YawToward(module, root, model.TargetPoint);
    if (root.X == model.TargetPoint.X && root.Z == model.TargetPoint.Z)
        return;
    step.EventBits = -1;
    module.TurnRoot(model, step.OperandByte, 0, Wrap16(yaw), 0);
}

void NoOp(FNamedModule&, FSequenceStep&, FSequencedModel&, FSequenceReader) {}

} // namespace SequenceOps
} // namespace Varnoth
