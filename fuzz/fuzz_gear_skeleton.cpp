// Builds a skeleton from a random table, then composes it with random angles, translations, scales and
// flags, turns it into poses and back, blends and samples them, and runs the joint operations at random
// joints. Nothing may read outside the bones or the pose, no walk may go round for ever, and the bones
// keep the shape the table gave them.

#include "core/gear/Pose.h"
#include "core/gear/Skeleton.h"
#include "fuzz/FuzzReader.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearFileWriters.h"

#include <bit>
#include <cmath>

using namespace Varnoth;

namespace
{

// Takes the 32 bits as they are, so NaN and infinities come through too.
float Float(FFuzzReader& in)
{
    return std::bit_cast<float>(in.Long());
}

// Nothing scales the result to unit length, so a rotation from here may have length zero or hold
// NaN.
FQuaternion Quaternion(FFuzzReader& in)
{
    const float x = Float(in), y = Float(in), z = Float(in), w = Float(in);
    return {x, y, z, w};
}

// Compares the squared length with 1, in doubles because the square of a large float would
// overflow a float. A NaN fails the comparison.
bool IsUnitOrRest(const FQuaternion& q)
{
    const double length = double(q.X) * q.X + double(q.Y) * q.Y + double(q.Z) * q.Z + double(q.W) * q.W;
    return std::abs(length - 1.0) < 1e-3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearSkeletonFuzzInput input = Test::SplitGearSkeletonFuzzInput(FByteSpan(data, size));
    FSkeleton skeleton;
    BuildSkeleton(input.Entries, skeleton);
    // Bone 0 comes on top of the table's entries, and its Index holds the bone count: 5 entries
    // give 6 bones and an Index of 6.
    FuzzCheck(skeleton.size() == std::min<std::size_t>(input.Entries.size(), MaxGearSkeletonEntries) + 1);
    FuzzCheck(skeleton[0].Index == skeleton.size());
    // A parent is -1 or an earlier bone other than bone 0, so a walk up the parents reaches a
    // lower number at each step and must end. Bone 3 may name only -1, 1 or 2.
    for (std::size_t i = 1; i < skeleton.size(); ++i)
        FuzzCheck(skeleton[i].Parent == -1 ||
                  (skeleton[i].Parent >= 1 && std::size_t(skeleton[i].Parent) < i));

    FPose pose = PoseFromSkeleton(skeleton);
    FPose other = MakeRestPose(skeleton.size());
    FFuzzReader in{input.Operations.data(), input.Operations.size()};
    // Bone 0 exists even for an empty table, so the divisor is at least 1. With 6 bones, word 17
    // picks bone 5.
    const auto boneOf = [&](std::uint32_t word) { return word % skeleton.size(); };
    for (int steps = 0; !in.Empty() && steps < 64; ++steps)
    {
        switch (in.Byte() % Test::GearSkeletonFuzzOperation::Count)
        {
        case Test::GearSkeletonFuzzOperation::SetBone:
        {
            FBone& bone = skeleton[boneOf(in.Word())];
            // Elements in braces are evaluated left to right, so the same input sets the same bone
            // with any compiler.
            bone.Angles = {std::int16_t(in.Word()), std::int16_t(in.Word()), std::int16_t(in.Word())};
            bone.Translation = {in.Signed(), in.Signed(), in.Signed()};
            bone.Scale = {std::int16_t(in.Word()), std::int16_t(in.Word()), std::int16_t(in.Word())};
            const std::uint32_t flags = in.Byte();
            bone.WorldChanged = flags & 1;
            bone.RotationChanged = (flags >> 1) & 1;
            bone.RotationOrder = (flags >> 2) & 1;
            break;
        }
        case Test::GearSkeletonFuzzOperation::Compose:
            ComposeSkeletonMatrices(skeleton, std::int16_t(in.Word()));
            break;
        case Test::GearSkeletonFuzzOperation::ComposeScaled:
            (void)ComposeScaledSkeletonMatrices(skeleton, std::int16_t(in.Word()));
            break;
        case Test::GearSkeletonFuzzOperation::PoseFromBones:
            pose = PoseFromSkeleton(skeleton);
            FuzzCheck(pose.size() == skeleton.size());
            // This holds only straight after the pose is built from the bones, since SetPoseBone
            // may store any quaternion in it.
            for (const FPoseBone& bone : pose)
                FuzzCheck(IsUnitOrRest(bone.Rotation));
            ApplyPoseToSkeleton(pose, skeleton);
            break;
        case Test::GearSkeletonFuzzOperation::PoseFromWorld:
            other = PoseFromWorldMatrices(skeleton);
            FuzzCheck(other.size() == skeleton.size());
            ApplyPoseToSkeleton(other, skeleton);
            break;
        case Test::GearSkeletonFuzzOperation::SetPoseBone:
        {
            // The number is not wrapped into range. The rotation and translation are read before
            // the test below, so a bone past the pose uses up the same input and later operations
            // stay in step.
            const std::uint32_t bone = in.Word();
            const FQuaternion q = Quaternion(in);
            const FFloatVector t{Float(in), Float(in), Float(in)};
            if (bone < pose.size())
                pose[bone] = {q, t};
            ApplyPoseToSkeleton(pose, skeleton);
            break;
        }
        case Test::GearSkeletonFuzzOperation::Joints:
        {
            // Joint numbers go in as signed 16-bit values, so the joint operations must cope with
            // negative ones, zero and ones past the table.
            const std::int32_t joint = std::int16_t(in.Word());
            const std::int32_t ancestor = std::int16_t(in.Word());
            const FQuaternion turn = Quaternion(in);
            const FQuaternion world = JointWorldRotation(pose, input.Entries, joint);
            const FFloatVector position = JointWorldPosition(pose, input.Entries, joint);
            (void)world;
            (void)position;
            RotateJointInWorld(pose, input.Entries, joint, turn);
            CopyJointPose(pose, input.Entries, joint, other);
            const bool under = IsBoneUnder(input.Entries, joint, ancestor);
            FuzzCheck(!under || joint >= 1);
            // A joint counts as under itself exactly when the table holds it: with 5 entries, 1
            // and 5 do, 0 and 6 do not.
            FuzzCheck(IsBoneUnder(input.Entries, joint, joint) ==
                      (joint >= 1 && std::size_t(joint) <= input.Entries.size()));
            break;
        }
        case Test::GearSkeletonFuzzOperation::Blend:
        {
            const std::size_t before = other.size();
            // The same pose is both an input and the result, so blending must work in place, with
            // any float as its weight.
            BlendPoses(pose, other, Float(in), other);
            FuzzCheck(other.size() == before);
            break;
        }
        case Test::GearSkeletonFuzzOperation::Sample:
        {
            const FPoseTrack track = {pose, other, PoseFromSkeleton(skeleton)};
            FPose sampled;
            // The position may be any signed number, negative or far past the three poses, and
            // must still give a pose.
            SamplePoseTrack(track, in.Signed(), sampled);
            FuzzCheck(!sampled.empty());
            break;
        }
        case Test::GearSkeletonFuzzOperation::Quaternion:
        {
            FFixedTransform m;
            for (std::int16_t& element : m.Matrix)
                element = std::int16_t(in.Word());
            // The elements are random, so the matrix need not be a rotation and may be all zeros;
            // the quaternion must have unit length all the same.
            FuzzCheck(IsUnitOrRest(MatrixToQuaternion(m)));
            break;
        }
        }
    }
    return 0;
}
