#pragma once

// The float form of a skeleton's pose, for smooth blending: one unit quaternion and one translation per
// bone, indexed like the skeleton (record 0 stays at rest). Cross-fades and looping pose tracks are
// blended here and written back into the skeleton's 4.12 matrices. Everything is single precision and
// uses only + - x / and square roots, in the order written here; the library is built without fast-math
// and without fused multiply-adds, so a pose has the same bits on every build.
//
// The joint operations work on a pose and the model pack's skeleton table: joint j is bone j and table
// entry j - 1, and the walk to a parent reads entry j - 1's parent (none ends at 0, else parent + 1).
// Joints outside the pose or the table give the rest value or do nothing.

#include "core/gear/Skeleton.h"
#include "core/graphics/FloatTransform.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FQuaternion
{
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 1.0f;

    friend bool operator==(const FQuaternion&, const FQuaternion&) = default;
};

struct FPoseBone
{
    FQuaternion Rotation;
    FFloatVector Translation{0.0f, 0.0f, 0.0f}; // model units

    friend bool operator==(const FPoseBone&, const FPoseBone&) = default;
};

using FPose = std::vector<FPoseBone>;
// Keys played as a loop, 4,096 time units a key.
using FPoseTrack = std::vector<FPose>;

inline constexpr std::int32_t PoseTrackKeyTime = 4096;

// `bones` records at rest: the unit quaternion (0, 0, 0, 1) and no translation.
FPose MakeRestPose(std::size_t bones);

FQuaternion MultiplyQuaternions(const FQuaternion& a, const FQuaternion& b) noexcept;
FQuaternion ConjugateQuaternion(const FQuaternion& q) noexcept;
// q scaled to length 1; (0, 0, 0, 1) for a length of 0 (or one that is not a number).
FQuaternion NormalizeQuaternion(const FQuaternion& q) noexcept;
// q . v . q*
FFloatVector RotateVectorByQuaternion(const FQuaternion& q, const FFloatVector& v) noexcept;
// The unit quaternion of a 4.12 rotation (its translation is not read).
FQuaternion MatrixToQuaternion(const FFixedTransform& m) noexcept;

// Writes bones 1 to min(pose, skeleton) - 1: the quaternion's matrix and the translation, each rounded
// half away from zero (a value past 32 bits saturates, one that is not a number gives 0; matrix elements
// keep their low 16 bits as the 4.12 matrix stores them). The bone's world is to be recomposed but its
// angles stay, so the pose survives composition.
void ApplyPoseToSkeleton(const FPose& pose, FSkeleton& skeleton);
// From `from` toward `to` by `fraction`, the short way round: poses of different sizes and a fraction of
// 1 or more copy `to`; a fraction below 0 (or not a number) gives `from`. `out` may be either pose.
void BlendPoses(const FPose& from, const FPose& to, float fraction, FPose& out);
// The pose at `time` of a looping track (negative times wrap backwards); an empty track empties `out`.
void SamplePoseTrack(const FPoseTrack& track, std::int32_t time, FPose& out);

// The bones' local rotations (from their angles) and translations.
FPose PoseFromSkeleton(const FSkeleton& skeleton);
// The bones relative to their parents, from the composed world matrices.
FPose PoseFromWorldMatrices(const FSkeleton& skeleton);

// The normalised product of the pose's rotations from the joint up its chain.
FQuaternion JointWorldRotation(const FPose& pose, std::span<const std::uint32_t> entries, std::int32_t joint);
// The joint's position: each bone's translation turned by its parent's world rotation, summed from the
// root down.
FFloatVector JointWorldPosition(const FPose& pose, std::span<const std::uint32_t> entries,
                                std::int32_t joint);
// Turns the joint by `rotation` given in world space.
void RotateJointInWorld(FPose& pose, std::span<const std::uint32_t> entries, std::int32_t joint,
                        const FQuaternion& rotation);
// Copies the records of the joint and of every joint below it from one pose into another of its size.
void CopyJointPose(const FPose& from, std::span<const std::uint32_t> entries, std::int32_t joint, FPose& to);
// Whether `bone` is `ancestor` or lies below it.
bool IsBoneUnder(std::span<const std::uint32_t> entries, std::int32_t bone, std::int32_t ancestor);

} // namespace Varnoth
