/*
 * Converts bones between the skeleton's fixed-point form and float quaternions with translations,
 * and blends, samples and edits poses in between. Poses are read from the bones' angles or from
 * their composed world matrices, and go back through ApplyPoseToSkeleton. The joint functions
 * share two helpers that climb from a joint towards the root, with 0 meaning that the climb is
 * over. No state is kept between calls, so the caller must pass the table that matches its pose.
 */
#include "core/gear/Pose.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/GearModelPack.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{
namespace
{

FFloatVector ToFloats(const FLongVector& v) noexcept
{
    return {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}

// A joint the walks may stand on: inside the pose and the table, and not the root.
bool IsWalkJoint(const FPose& pose, std::span<const std::uint32_t> entries, std::int32_t joint) noexcept
{
    // Joint j uses pose[j] and entries[j - 1], hence < for the pose but <= for the table.
    return joint > 0 && static_cast<std::size_t>(joint) < pose.size() &&
           static_cast<std::size_t>(joint) <= entries.size();
}

// The joint above `joint` (1 <= joint <= entries). A parent that does not come before its entry (which
// the pack's reader refuses) ends the walk at the root like none does, so that no walk goes round.
std::int32_t JointParent(std::span<const std::uint32_t> entries, std::int32_t joint) noexcept
{
    const std::uint16_t parent = GearSkeletonParent(entries[static_cast<std::size_t>(joint) - 1]);
    // joint - 1 is the entry's own index. Joint 5 reads entry 4: a parent of 2 leads to joint 3,
    // while 4 or more gives 0. The result is thus smaller than `joint`, which is what makes the
    // climbs end.
    if (parent == GearNoParent || parent >= joint - 1)
        return 0;
    return parent + 1;
}

FFloatVector Add(const FFloatVector& a, const FFloatVector& b) noexcept
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

} // namespace

FPose MakeRestPose(std::size_t bones)
{
    return FPose(bones);
}

// The result turns by b first and then by a, so the order of the arguments matters; the chain
// walks put parents on the left.
FQuaternion MultiplyQuaternions(const FQuaternion& a, const FQuaternion& b) noexcept
{
    return {a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
            a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
}

FQuaternion ConjugateQuaternion(const FQuaternion& q) noexcept
{
    return {-q.X, -q.Y, -q.Z, q.W};
}

FQuaternion NormalizeQuaternion(const FQuaternion& q) noexcept
{
    const float length = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W);
    // Negating the test also catches a NaN. Components near 1e20 overflow when squared, and the
    // infinite length would otherwise divide them down to zeros.
    if (!(length > 0.0f) || !std::isfinite(length))
        return {};
    return {q.X / length, q.Y / length, q.Z / length, q.W / length};
}

FFloatVector RotateVectorByQuaternion(const FQuaternion& q, const FFloatVector& v) noexcept
{
    // The conjugate is the inverse only at length 1; a q of length 2 would also stretch v four
    // times.
    const FQuaternion turned =
        MultiplyQuaternions(MultiplyQuaternions(q, {v[0], v[1], v[2], 0.0f}), ConjugateQuaternion(q));
    return {turned.X, turned.Y, turned.Z};
}

FQuaternion MatrixToQuaternion(const FFixedTransform& m) noexcept
{
    const auto e = [&m](int row, int column) { return static_cast<float>(m.At(row, column)); };
    const auto sum = [&m](int r0, int c0, int r1, int c1)
    { return static_cast<float>(m.At(r0, c0) + m.At(r1, c1)); };
    const auto difference = [&m](int r0, int c0, int r1, int c1)
    { return static_cast<float>(m.At(r0, c0) - m.At(r1, c1)); };
    // For a rotation the trace is 4 * W * W - 1, so a positive one means W is large enough to
    // divide by. Identity gives 12288 / 4096 = 3, s = 2 and W = 1.
    const float trace = static_cast<float>(m.At(0, 0) + m.At(1, 1) + m.At(2, 2)) / 4096.0f;
    FQuaternion q;
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        const float k = 4096.0f * s;
        q = {difference(2, 1, 1, 2) * 0.5f / k, difference(0, 2, 2, 0) * 0.5f / k,
             difference(1, 0, 0, 1) * 0.5f / k, s / 2.0f};
        return NormalizeQuaternion(q);
    }
    const float a = e(0, 0) / 4096.0f;
    const float b = e(1, 1) / 4096.0f;
    const float c = e(2, 2) / 4096.0f;
    // W may be near 0 here, so the largest diagonal element picks the component to divide by, and
    // r is twice that component. A half turn about x has the diagonal 1, -1, -1, giving r = 2 and
    // X = 1.
    if (a > b && a > c)
    {
        // A true rotation has r of about 1 or more here; the clamp and the zero test serve
        // matrices that are not rotations.
        const float r = std::sqrt(std::max(0.0f, 1.0f + a - b - c));
        if (!(r > 0.0f))
            return {};
        const float k = 4096.0f * r;
        q = {r / 2.0f, sum(0, 1, 1, 0) * 0.5f / k, sum(2, 0, 0, 2) * 0.5f / k,
             difference(2, 1, 1, 2) * 0.5f / k};
    }
    else if (b > c)
    {
        const float r = std::sqrt(std::max(0.0f, 1.0f + b - a - c));
        if (!(r > 0.0f))
            return {};
        const float k = 4096.0f * r;
        q = {sum(0, 1, 1, 0) * 0.5f / k, r / 2.0f, sum(1, 2, 2, 1) * 0.5f / k,
             difference(0, 2, 2, 0) * 0.5f / k};
    }
    else
    {
        const float r = std::sqrt(std::max(0.0f, 1.0f + c - a - b));
        if (!(r > 0.0f))
            return {};
        const float k = 4096.0f * r;
        q = {sum(2, 0, 0, 2) * 0.5f / k, sum(1, 2, 2, 1) * 0.5f / k, r / 2.0f,
             difference(1, 0, 0, 1) * 0.5f / k};
    }
    return NormalizeQuaternion(q);
}

void ApplyPoseToSkeleton(const FPose& pose, FSkeleton& skeleton)
{
    const std::size_t count = std::min(pose.size(), skeleton.size());
    for (std::size_t i = 1; i < count; ++i)
    {
        const FQuaternion& q = pose[i].Rotation;
        const float x = q.X, y = q.Y, z = q.Z, w = q.W;
        // This expansion gives a rotation only for a unit quaternion. A quarter turn about z (Z
        // and W near 0.7071) makes rows[1] = -1 and rows[3] = 1, stored as -4096 and 4096.
        const float rows[9] = {
            1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * w),        2.0f * (x * z + y * w),
            2.0f * (x * y + z * w),        1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * w),
            2.0f * (x * z - y * w),        2.0f * (y * z + x * w),        1.0f - 2.0f * (x * x + y * y)};
        FBone& bone = skeleton[i];
        for (std::size_t k = 0; k < 9; ++k)
            bone.Local.Matrix[k] = Wrap16(RoundToInt32(rows[k] * 4096.0f));
        const FFloatVector& t = pose[i].Translation;
        bone.Translation = {RoundToInt32(t[0]), RoundToInt32(t[1]), RoundToInt32(t[2])};
        bone.WorldChanged = 1;
        bone.RotationChanged = 0;
    }
}

void BlendPoses(const FPose& from, const FPose& to, float fraction, FPose& out)
{
    // Different sizes must leave here, because the loop below indexes both poses by the size of
    // `from`. A NaN fraction fails this comparison and the next one, ending as f = 0.
    if (from.size() != to.size() || fraction >= 1.0f)
    {
        if (&to != &out)
            out = to;
        return;
    }
    const float f = fraction > 0.0f ? fraction : 0.0f;
    out.resize(from.size());
    for (std::size_t i = 0; i < from.size(); ++i)
    {
        // Copies: `out` may be either pose.
        const FPoseBone a = from[i];
        FQuaternion b = to[i].Rotation;
        const FFloatVector bt = to[i].Translation;
        const FQuaternion& aq = a.Rotation;
        // q and -q are the same rotation, but mixing opposite signs would turn the long way. After
        // the flip two unit quaternions cannot cancel out, so the blend has a length to normalise
        // by.
        if (aq.X * b.X + aq.Y * b.Y + aq.Z * b.Z + aq.W * b.W < 0.0f)
            b = {-b.X, -b.Y, -b.Z, -b.W};
        out[i].Rotation = NormalizeQuaternion({aq.X + (b.X - aq.X) * f, aq.Y + (b.Y - aq.Y) * f,
                                               aq.Z + (b.Z - aq.Z) * f, aq.W + (b.W - aq.W) * f});
        for (std::size_t k = 0; k < 3; ++k)
            out[i].Translation[k] = a.Translation[k] + (bt[k] - a.Translation[k]) * f;
    }
}

void SamplePoseTrack(const FPoseTrack& track, std::int32_t time, FPose& out)
{
    if (track.empty())
    {
        out.clear();
        return;
    }
    const std::int64_t keys = static_cast<std::int64_t>(track.size());
    // 64 bits are needed: 524,288 keys already give 2,147,483,648, one past the 32-bit range.
    const std::int64_t period = keys * PoseTrackKeyTime;
    std::int64_t t = time % period;
    // % keeps the sign of `time`. With 3 keys, time -1 becomes 12287: key 2 at fraction 4095/4096,
    // blended towards key 0 because the next key wraps round.
    if (t < 0)
        t += period;
    const std::int64_t key = t / PoseTrackKeyTime;
    const float fraction = static_cast<float>(t % PoseTrackKeyTime) / 4096.0f;
    BlendPoses(track[static_cast<std::size_t>(key)], track[static_cast<std::size_t>((key + 1) % keys)],
               fraction, out);
}

FPose PoseFromSkeleton(const FSkeleton& skeleton)
{
    FPose pose = MakeRestPose(skeleton.size());
    for (std::size_t i = 1; i < skeleton.size(); ++i)
    {
        const FBone& bone = skeleton[i];
        // The angles are read, not Local, so a rotation written by ApplyPoseToSkeleton, which
        // leaves the angles alone, does not come back here.
        pose[i].Rotation = MatrixToQuaternion(MakeBoneRotation(bone.Angles, bone.RotationOrder));
        pose[i].Translation = ToFloats(bone.Translation);
    }
    return pose;
}

FPose PoseFromWorldMatrices(const FSkeleton& skeleton)
{
    FPose pose = MakeRestPose(skeleton.size());
    std::vector<FQuaternion> world(skeleton.size());
    // All world rotations are converted before any is used, so a bone may name a parent that comes
    // after it.
    for (std::size_t i = 1; i < skeleton.size(); ++i)
        world[i] = MatrixToQuaternion(skeleton[i].World);
    for (std::size_t i = 1; i < skeleton.size(); ++i)
    {
        const FFloatVector t = ToFloats(skeleton[i].World.Translation);
        const std::int16_t parent = skeleton[i].Parent;
        if (parent < 0 || static_cast<std::size_t>(parent) >= skeleton.size())
        {
            pose[i] = {world[i], t};
            continue;
        }
        const std::size_t p = static_cast<std::size_t>(parent);
        // Bone 0 is nobody's parent in a built skeleton; one that names it is taken at its world matrix.
        const FQuaternion parentWorld = p == 0 ? MatrixToQuaternion(skeleton[0].World) : world[p];
        // World is parent times local, so the parent's inverse on the left leaves the local part.
        // For a parent at (10, 0, 0) turned a quarter about z and a bone at (10, 5, 0), the offset
        // (0, 5, 0) becomes (5, 0, 0).
        const FQuaternion inverse = ConjugateQuaternion(parentWorld);
        const FFloatVector tp = ToFloats(skeleton[p].World.Translation);
        pose[i].Rotation = NormalizeQuaternion(MultiplyQuaternions(inverse, world[i]));
        pose[i].Translation = RotateVectorByQuaternion(inverse, {t[0] - tp[0], t[1] - tp[1], t[2] - tp[2]});
    }
    return pose;
}

FQuaternion JointWorldRotation(const FPose& pose, std::span<const std::uint32_t> entries, std::int32_t joint)
{
    FQuaternion product;
    // The climb goes upwards, so each rotation is put on the left: joint 3 under joint 1 gives
    // pose[1] times pose[3]. A joint outside the pose leaves the rest rotation.
    for (std::int32_t j = joint; IsWalkJoint(pose, entries, j); j = JointParent(entries, j))
        product = MultiplyQuaternions(pose[static_cast<std::size_t>(j)].Rotation, product);
    return NormalizeQuaternion(product);
}

FFloatVector JointWorldPosition(const FPose& pose, std::span<const std::uint32_t> entries, std::int32_t joint)
{
    // The position is the parent's position plus the joint's term; a mod's chain of 32,766 bones is too
    // deep to recurse, so the chain is walked first and the terms added from the root down, in the order
    // the recursion adds them.
    std::vector<std::int32_t> chain;
    for (std::int32_t j = joint; IsWalkJoint(pose, entries, j); j = JointParent(entries, j))
        chain.push_back(j);
    FFloatVector position{0.0f, 0.0f, 0.0f};
    for (auto j = chain.rbegin(); j != chain.rend(); ++j)
    {
        // A joint directly under the root gets parent 0, whose rotation is the rest value, so its
        // translation is added unturned. Each link climbs again, so the work grows with the square
        // of the depth.
        const FQuaternion parentRotation = JointWorldRotation(pose, entries, JointParent(entries, *j));
        position = Add(position, RotateVectorByQuaternion(parentRotation,
                                                          pose[static_cast<std::size_t>(*j)].Translation));
    }
    return position;
}

void RotateJointInWorld(FPose& pose, std::span<const std::uint32_t> entries, std::int32_t joint,
                        const FQuaternion& rotation)
{
    if (!IsWalkJoint(pose, entries, joint))
        return;
    const FQuaternion parent = JointWorldRotation(pose, entries, JointParent(entries, joint));
    FQuaternion& own = pose[static_cast<std::size_t>(joint)].Rotation;
    // Put behind the parent's rotation, the leading conjugate cancels and leaves `rotation` times
    // the old world rotation. The translation is untouched, so the joint turns in place and those
    // below swing with it.
    own = NormalizeQuaternion(MultiplyQuaternions(
        MultiplyQuaternions(MultiplyQuaternions(ConjugateQuaternion(parent), rotation), parent), own));
}

void CopyJointPose(const FPose& from, std::span<const std::uint32_t> entries, std::int32_t joint, FPose& to)
{
    if (!IsWalkJoint(to, entries, joint) || from.size() != to.size())
        return;
    // Parents come before their joints, so one pass in order marks every joint whose chain holds `joint`.
    const std::size_t last = std::min(to.size() - 1, entries.size());
    std::vector<std::uint8_t> under(last + 1, 0);
    for (std::size_t i = 1; i <= last; ++i)
    {
        const std::int32_t parent = JointParent(entries, static_cast<std::int32_t>(i));
        // With joints 2 and 3 under 1, and 4 under 2, copying joint 2 marks 2 and 4.
        under[i] =
            static_cast<std::int32_t>(i) == joint || (parent != 0 && under[static_cast<std::size_t>(parent)]);
        if (under[i])
            to[i] = from[i];
    }
}

// Ancestor 0 holds for a bone inside the table, since its climb ends at 0; bone 0 itself gives
// false even for ancestor 0.
bool IsBoneUnder(std::span<const std::uint32_t> entries, std::int32_t bone, std::int32_t ancestor)
{
    if (bone <= 0)
        return false;
    for (std::int32_t b = bone; static_cast<std::size_t>(b) <= entries.size();)
    {
        if (b == ancestor)
            return true;
        if (b == 0)
            break;
        b = JointParent(entries, b);
    }
    return false;
}

} // namespace Varnoth
