#pragma once

// The motion opcodes that the battle objects' sequences and the gear slots' scripts have in common: the
// root's turns and place, the target point, the model scale, the four vectors of the root's motion, the
// distance threshold, the waits on the target's distance and the speed toward the target. The two records
// keep the motion's fields under their own names; a table hands them over through FSequenceMotionFields
// and takes its handlers from TSequenceMotionHandlers, so that one piece of code serves both.

#include "core/gear/SequenceSharedOps.h"
#include "core/graphics/FixedTransform.h"

#include <cstdint>

namespace Varnoth
{

// The four vectors of the root's motion (three int16 each: x, y, z).
enum class EMotionVector : std::uint8_t
{
    RotationVelocity,
    RotationAcceleration,
    MoveVelocity,
    MoveAcceleration,
};

// The fields of a record that the motion opcodes read and write.
struct FSequenceMotionFields
{
    FShortVector& RotationVelocity;
    FShortVector& RotationAcceleration;
    FShortVector& MoveVelocity;
    FShortVector& MoveAcceleration;
    std::int16_t& DistanceThreshold;     // what the distance tests compare with
    std::int16_t& DistanceWaitThreshold; // the distance wait's, taken when it is armed
    FSequenceReader& DistanceWait;       // none: not armed

    FShortVector& Vector(EMotionVector which) const noexcept;
};

namespace SequenceMotion
{

// 12: every velocity and acceleration of the root's motion stops.
void StopMotion(const FSequenceMotionFields& fields) noexcept;

// 40, 41: waits until the track of bone w1 low byte (its rotation track, else its translation track) is at
// frame w1 high byte while the target's distance in thresholds is below (at least) b. A threshold of 0
// becomes 1 first; a missing bone goes on (with the look-up's fault).
void WaitArrival(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, std::int16_t& threshold,
                 const FSequenceReader& operands, bool atLeast);

// 42-45: yields here while the distance is at least the threshold (near), or at most it (far).
void WaitWhileDistance(FSequenceStep& step, std::int32_t distance, std::int32_t threshold, bool far) noexcept;
// 42, 43: the same for the target's distance (`ModelTargetDistance`).
void WaitTargetDistance(FNamedModule& module, FSequenceStep& step, const FSequencedModel& model,
                        std::int32_t threshold, bool far);

// 46: arms (b non-zero) or disarms the distance wait at the present threshold: within it the sequence
// resumes at J.
void ArmDistanceWait(FNamedModule& module, FSequenceStep& step, const FSequenceMotionFields& fields,
                     const FSequenceReader& operands);

// 68-71, 75-78: a motion vector := (or +=, wrapping in 16 bits) w1-w3.
void SetMotionVector(FNamedModule& module, FSequenceStep& step, FShortVector& vector, bool add,
                     const FSequenceReader& operands);

// 74 with b = 251: the root moves along its line to the target point until it stands the threshold away
// from it: each coordinate := target + (root - target) x threshold / (the target's distance + 1).
void ApproachTarget(FNamedModule& module, FSequencedModel& model, std::int32_t threshold);

// 79: a forward speed (movement velocity z) that reaches the target in b frames (0 counts as 1), backwards
// when the target lies behind the root's yaw.
void SpeedToTarget(FNamedModule& module, const FSequenceStep& step, FSequencedModel& model,
                   FShortVector& moveVelocity);

// 84: the threshold := w1 in the model's scale; 85: += that; 86: += w1 as it stands (16-bit stores).
void SetDistance(FNamedModule& module, FSequenceStep& step, const FSequencedModel& model,
                 std::int16_t& threshold, bool add, bool scaled, const FSequenceReader& operands);

// Handlers both tables hold as they are: they touch only the step and the shared part of the record.
// 64: turns the root to the angles w1-w3 over b frames; 65: by them.
void TurnTo(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
void TurnBy(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 73: the root stands at w1-w3.
void PlaceRoot(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 80: the target point := w1-w3.
void SetTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 94: the model scale := w1.
void SetModelScale(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                   FSequenceReader operands);

} // namespace SequenceMotion

// The shared motion handlers of a table whose records give their fields through FieldsOf.
template <FSequenceMotionFields (*FieldsOf)(FSequencedModel&)> struct TSequenceMotionHandlers
{
    static void StopMotion(FNamedModule&, FSequenceStep&, FSequencedModel& model, FSequenceReader)
    {
        SequenceMotion::StopMotion(FieldsOf(model));
    }

    template <bool AtLeast>
    static void WaitArrival(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                            FSequenceReader operands)
    {
        SequenceMotion::WaitArrival(module, step, model, FieldsOf(model).DistanceThreshold, operands,
                                    AtLeast);
    }

    // 42: waits until the target is nearer than the threshold; 43: until it is farther.
    template <bool Far>
    static void WaitTargetDistance(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                                   FSequenceReader)
    {
        SequenceMotion::WaitTargetDistance(module, step, model, FieldsOf(model).DistanceThreshold, Far);
    }

    static void ArmDistanceWait(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                                FSequenceReader operands)
    {
        SequenceMotion::ArmDistanceWait(module, step, FieldsOf(model), operands);
    }

    template <EMotionVector Which, bool Add>
    static void SetMotionVector(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                                FSequenceReader operands)
    {
        SequenceMotion::SetMotionVector(module, step, FieldsOf(model).Vector(Which), Add, operands);
    }

    static void SpeedToTarget(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                              FSequenceReader)
    {
        SequenceMotion::SpeedToTarget(module, step, model, FieldsOf(model).MoveVelocity);
    }

    template <bool Add, bool Scaled>
    static void SetDistance(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                            FSequenceReader operands)
    {
        SequenceMotion::SetDistance(module, step, model, FieldsOf(model).DistanceThreshold, Add, Scaled,
                                    operands);
    }
};

} // namespace Varnoth
