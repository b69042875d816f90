// A performer's frame: gear A's posed skeleton turned into the drawn model's. Each drawn bone takes the
// rotation of the performer bone it follows, the drawn bones are placed along the drawn model's own bone
// lengths, the feet are planted where the performer's feet stand by a two-bone leg solver (the whole
// model lowered when a leg cannot reach), and the limb ends of the red Varnoth's model are closed again.
//
// Three things the console program left to chance are made safe here: a foot target on its hip (or one
// that is not a number) leaves that leg as it was instead of dividing by zero; a direction of no length
// turns nothing instead of giving a rotation of NaNs; and a performer skeleton shorter than the pack it
// was built from reads its missing bones as hidden and at rest instead of past its end.

#include "core/gear/GearPerformer.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/PerformerMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varnoth
{
using namespace PerformerMath;

namespace
{

FVector3 Scaled(const FVector3& v, double s) noexcept
{
    return {v[0] * s, v[1] * s, v[2] * s};
}

FVector3 Cross(const FVector3& a, const FVector3& b) noexcept
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// v of length 1; false for a vector of no length (or not a number).
bool Normalised(const FVector3& v, FVector3& out) noexcept
{
    const double length = Length(v);
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    out = {v[0] / length, v[1] / length, v[2] / length};
    return true;
}

// A performer bone as the frame reads it: a bone past the skeleton it was given is hidden and at rest.
struct FPerformerBone
{
    FMatrix3 Rotation = IdentityMatrix3;
    FVector3 Translation{};
    bool Visible = false;
};

FPerformerBone ReadPerformerBone(const FSkeleton& skeleton, std::size_t bone) noexcept
{
    FPerformerBone read;
    if (bone >= skeleton.size())
        return read;
    const FFixedTransform& world = skeleton[bone].World;
    for (std::size_t k = 0; k < 9; ++k)
        read.Rotation[k] = world.Matrix[k] / 4096.0;
    read.Translation = {double(world.Translation.X), double(world.Translation.Y),
                        double(world.Translation.Z)};
    read.Visible = skeleton[bone].Shown != 0;
    return read;
}

bool IsVisible(const FSkeleton& skeleton, std::size_t bone) noexcept
{
    return bone < skeleton.size() && skeleton[bone].Shown != 0;
}

const FMatrix3& RotationAt(std::span<const FMatrix3> rotations, std::size_t bone) noexcept
{
    return bone < rotations.size() ? rotations[bone] : IdentityMatrix3;
}

struct FFootTarget
{
    FVector3 Position{};
    double Weight = 0.0;
};

FFootTarget FindFootTarget(const FGearPerformer& performer, const FSkeleton& performerSkeleton,
                           const FFootRig& rig, const FFootRecord& foot, std::span<const FMatrix3> rotations,
                           const std::vector<FVector3>& positions)
{
    const double s = performer.FootScale;
    const FPerformerBone ankle = ReadPerformerBone(performerSkeleton, rig.PerformerAnkle);
    const FMatrix3 turn = MultiplyMatrix3(ankle.Rotation, TransposeMatrix3(foot.PerformerAnkleRest));
    const FVector3 offset = MultiplyMatrixVector3(turn, foot.RestOffset);
    double sole = NoHeight;
    for (std::size_t k = 0; k < 2; ++k)
    {
        const FPerformerBone bone = ReadPerformerBone(performerSkeleton, rig.PerformerSoles[k]);
        sole = std::max(sole, LowestPoint(foot.PerformerSolePoints[k], bone.Rotation, bone.Translation[1]));
    }
    const double drawnSole = LowestPoint(foot.SolePoints, RotationAt(rotations, rig.Sole), 0.0);
    FFootTarget target;
    target.Position = {offset[0] + s * ankle.Translation[0],
                       s * sole + foot.SoleLift -
                           (drawnSole + positions[rig.Sole][1] - positions[rig.Ankle][1]),
                       offset[2] + s * ankle.Translation[2]};
    // Full weight while the performer's sole is at -100 or below it (y points down), none from -300 up.
    const double v = 0.005 * sole;
    target.Weight = v + 1.5 > 1.0 ? 1.0 : (v >= -1.5 ? v + 1.5 : 0.0);
    return target;
}

// The two-bone solve of one leg: the thigh and shin turned so that the ankle lands on the target, or as
// near as the leg reaches. False, with nothing turned, for a target on the hip or one that is not a
// number.
bool SolveLeg(const FFootRig& rig, const FFootRecord& foot, const FVector3& target,
              const std::vector<FVector3>& positions, std::vector<FMatrix3>& rotations)
{
    const FVector3& hip = positions[rig.Hip];
    const FVector3& knee = positions[rig.Knee];
    const FVector3& ankle = positions[rig.Ankle];
    const FVector3 thigh = Difference(knee, hip);
    const FVector3 shin = Difference(ankle, knee);
    const double lt = Length(thigh);
    const double ls = Length(shin);
    const double longest = foot.LegReach <= lt + ls ? foot.LegReach : lt + ls;
    const double shortest = std::abs(lt - ls) + 1.0;
    const FVector3 toTarget = Difference(target, hip);
    const double d = Length(toTarget);
    if (!(d > 0.0) || !std::isfinite(d))
        return false;
    const double reach = d > longest ? longest : (d >= shortest ? d : shortest);
    if (!(reach > 0.0))
        return false;
    const FVector3 dir = Scaled(toTarget, 1.0 / d);
    const double a = (lt * lt - ls * ls + reach * reach) * (0.5 / reach);
    const double k = std::sqrt(std::max(lt * lt - a * a, 0.0));
    FVector3 bend = Difference(thigh, Scaled(dir, Dot(dir, thigh)));
    const double bendLength = Length(bend);
    bend = bendLength > 0.000001 ? Scaled(bend, 1.0 / bendLength) : FVector3{0.0, 0.0, 1.0};
    const FVector3 newKnee = Sum(Sum(hip, Scaled(dir, a)), Scaled(bend, k));
    const FVector3 newAnkle = Sum(hip, Scaled(dir, reach));
    const FMatrix3 thighTurn = RotationBetween(thigh, Difference(newKnee, hip));
    const FMatrix3 shinTurn =
        RotationBetween(MultiplyMatrixVector3(thighTurn, shin), Difference(newAnkle, newKnee));
    const FMatrix3 legTurn = MultiplyMatrix3(shinTurn, thighTurn);
    for (const std::uint8_t bone : rig.ThighBones)
        if (bone != 0 && bone < rotations.size())
            rotations[bone] = MultiplyMatrix3(thighTurn, rotations[bone]);
    for (const std::uint8_t bone : rig.ShinBones)
        if (bone != 0 && bone < rotations.size())
            rotations[bone] = MultiplyMatrix3(legTurn, rotations[bone]);
    return true;
}

// Whether the rig's drawn bones lie inside the drawn skeleton (always for the built pairings).
bool RigFits(const FFootRig& rig, std::size_t bones) noexcept
{
    return rig.Hip < bones && rig.Knee < bones && rig.Ankle < bones && rig.Sole < bones;
}

} // namespace

FVector3 RotateByFixedMatrix(const FFixedTransform& m, const FVector3& v) noexcept
{
    FVector3 out{};
    for (int row = 0; row < 3; ++row)
        out[static_cast<std::size_t>(row)] =
            (m.At(row, 0) * v[0] + m.At(row, 1) * v[1] + m.At(row, 2) * v[2]) / 4096.0;
    return out;
}

FMatrix3 RotationBetween(const FVector3& a, const FVector3& b) noexcept
{
    FVector3 from, to;
    if (!Normalised(a, from) || !Normalised(b, to))
        return IdentityMatrix3;
    const double c = Dot(from, to);
    if (c < -0.999999)
    {
        const FVector3 across =
            std::abs(from[0]) >= 0.9 ? Cross(from, {0.0, 1.0, 0.0}) : Cross(from, {1.0, 0.0, 0.0});
        FVector3 n;
        if (!Normalised(across, n))
            return IdentityMatrix3;
        FMatrix3 half{};
        for (std::size_t row = 0; row < 3; ++row)
            for (std::size_t column = 0; column < 3; ++column)
                half[row * 3 + column] = 2.0 * n[row] * n[column] - (row == column ? 1.0 : 0.0);
        return half;
    }
    const FVector3 v = Cross(from, to);
    const FMatrix3 k{0.0, -v[2], v[1], v[2], 0.0, -v[0], -v[1], v[0], 0.0};
    const FMatrix3 kk = MultiplyMatrix3(k, k);
    FMatrix3 out{};
    for (std::size_t e = 0; e < 9; ++e)
        out[e] = IdentityMatrix3[e] + k[e] + kk[e] / (1.0 + c);
    return out;
}

std::vector<FVector3> PlaceBones(const FGearPerformer& performer, const FSkeleton& performerSkeleton,
                                 std::span<const FMatrix3> rotations, double lift)
{
    const std::size_t n = performer.Follows.size();
    std::vector<FVector3> positions(n, FVector3{});
    const std::vector<std::uint32_t>& entries = performer.DrawnPack().Skeleton;
    for (std::size_t i = 1; i < n; ++i)
    {
        const std::uint16_t parent =
            i - 1 < entries.size() ? GearSkeletonParent(entries[i - 1]) : GearNoParent;
        if (parent == GearNoParent && i == 1)
        {
            const FPerformerBone root = ReadPerformerBone(performerSkeleton, 1);
            const double ratio = performer.HeightRatio;
            positions[1] = {root.Translation[0] * ratio,
                            root.Translation[1] * ratio + performer.HeightOffset + lift,
                            root.Translation[2] * ratio};
        }
        else if (parent == GearNoParent)
            positions[i] = performer.Follows[i].LocalOffset;
        else
        {
            const std::size_t p = std::size_t{parent} + 1;
            const FVector3 origin = p < n ? positions[p] : FVector3{};
            positions[i] = Sum(
                MultiplyMatrixVector3(RotationAt(rotations, p), performer.Follows[i].LocalOffset), origin);
        }
    }
    return positions;
}

void FGearPerformer::BuildFrameGeometry(const FSkeleton& performerSkeleton, FSkeleton& drawnSkeleton) const
{
    const std::size_t n = Follows.size();
    if (Pairing == nullptr || n == 0)
        return;
    if (drawnSkeleton.size() != n)
        BuildSkeleton(DrawnPack().Skeleton, drawnSkeleton);
    const std::size_t bones = std::min(n, drawnSkeleton.size());
    const std::span<const FBoneFollow> table = Pairing->FollowTable;

    std::vector<FMatrix3> rotations(n, IdentityMatrix3);
    for (std::size_t i = 1; i < n && i < table.size(); ++i)
    {
        const FBoneFollow& follow = table[i];
        const bool useAlternative = follow.AltBone != 0 && !IsVisible(performerSkeleton, follow.Bone);
        const FPerformerBone followed =
            ReadPerformerBone(performerSkeleton, useAlternative ? follow.AltBone : follow.Bone);
        rotations[i] = MultiplyMatrix3(followed.Rotation, useAlternative ? Follows[i].AltFollowRotation
                                                                         : Follows[i].FollowRotation);
        if (i < bones)
            drawnSkeleton[i].Shown =
                follow.Hidden == 0 && (IsVisible(performerSkeleton, follow.Bone) ||
                                       (follow.AltBone != 0 && IsVisible(performerSkeleton, follow.AltBone)));
    }
    std::vector<FVector3> positions = PlaceBones(*this, performerSkeleton, rotations, 0.0);

    const std::size_t feet = std::min(Pairing->FeetTable.size(), Feet.size());
    std::vector<FFootTarget> targets;
    for (std::size_t f = 0; f < feet; ++f)
        targets.push_back(RigFits(Pairing->FeetTable[f], n)
                              ? FindFootTarget(*this, performerSkeleton, Pairing->FeetTable[f], Feet[f],
                                               rotations, positions)
                              : FFootTarget{});

    // Lowered (y down) as far as the leg that reaches least needs, weighted by how firmly its foot stands.
    double lift = 0.0;
    for (std::size_t f = 0; f < feet; ++f)
    {
        const FFootRig& rig = Pairing->FeetTable[f];
        if (!RigFits(rig, n))
            continue;
        const FVector3& hip = positions[rig.Hip];
        const FVector3& target = targets[f].Position;
        const double reach = Feet[f].LegReach;
        const double dx = target[0] - hip[0];
        const double dz = target[2] - hip[2];
        const double across = dx * dx + dz * dz;
        if (across < reach * reach && reach < Length(Difference(target, hip)))
            lift =
                std::max(lift, (target[1] - hip[1] - std::sqrt(reach * reach - across)) * targets[f].Weight);
    }
    if (lift != 0.0)
        positions = PlaceBones(*this, performerSkeleton, rotations, lift);

    for (std::size_t f = 0; f < feet; ++f)
    {
        const FFootRig& rig = Pairing->FeetTable[f];
        if (RigFits(rig, n) && SolveLeg(rig, Feet[f], targets[f].Position, positions, rotations))
            positions = PlaceBones(*this, performerSkeleton, rotations, lift);
    }

    for (std::size_t i = 1; i < bones; ++i)
        drawnSkeleton[i].World = ToFixedTransform(rotations[i], positions[i]);
    ApplyLimbEndFixups(*this, drawnSkeleton);
}

void ApplyLimbEndFixups(const FGearPerformer& performer, FSkeleton& drawnSkeleton)
{
    for (const FLimbEndFixup& fixup : performer.LimbEnds)
    {
        if (fixup.BoneA >= drawnSkeleton.size() || fixup.BoneB >= drawnSkeleton.size())
            continue;
        const FFixedTransform& a = drawnSkeleton[fixup.BoneA].World;
        const FFixedTransform& b = drawnSkeleton[fixup.BoneB].World;
        const auto at = [](const FFixedTransform& t, const FVector3& centre)
        {
            return Sum({double(t.Translation.X), double(t.Translation.Y), double(t.Translation.Z)},
                       RotateByFixedMatrix(t, centre));
        };
        const FVector3 endA = at(a, fixup.CentreA);
        const FVector3 endB = at(b, fixup.CentreB);
        const FVector3 directionA = RotateByFixedMatrix(a, fixup.DownA);
        const FVector3 directionB = RotateByFixedMatrix(b, fixup.DownB);
        // Directions of no length count as parallel: nothing opens.
        FVector3 unitA, unitB;
        const double cos = Normalised(directionA, unitA) && Normalised(directionB, unitB)
                               ? Clamp(Dot(unitA, unitB), -1.0, 1.0)
                               : 1.0;
        if (fixup.MovedBones.empty())
            continue;
        const double w = std::sqrt((1.0 - cos) * 0.5) * fixup.Radius;
        const FVector3 shift = Scaled(directionB, w);
        const FVector3 gap = Difference(endA, endB);
        const FVector3 move = fixup.Reverse == 1 ? Difference(shift, gap) : Difference(gap, shift);
        const FLongVector step{RoundToInt32(move[0]), RoundToInt32(move[1]), RoundToInt32(move[2])};
        for (const std::uint8_t bone : fixup.MovedBones)
        {
            if (bone >= drawnSkeleton.size())
                continue;
            FLongVector& t = drawnSkeleton[bone].World.Translation;
            t = {Add32(t.X, step.X), Add32(t.Y, step.Y), Add32(t.Z, step.Z)};
        }
    }
}

FPose ApplyPose(const FGearPerformer& performer, const FPose& pose, std::span<const std::uint8_t> visibility,
                std::vector<std::uint8_t>* drawnVisibility)
{
    FSkeleton skeleton;
    BuildSkeleton(performer.PerformerSkeleton, skeleton);
    for (std::size_t i = 1; i < visibility.size() && i < skeleton.size(); ++i)
        skeleton[i].Shown = visibility[i];
    ApplyPoseToSkeleton(pose, skeleton);
    ComposeSkeletonMatrices(skeleton, 4096);
    FSkeleton drawn;
    performer.BuildFrameGeometry(skeleton, drawn);
    if (drawnVisibility != nullptr)
    {
        drawnVisibility->resize(drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i)
            (*drawnVisibility)[i] = drawn[i].Shown;
    }
    return PoseFromWorldMatrices(drawn);
}

} // namespace Varnoth
