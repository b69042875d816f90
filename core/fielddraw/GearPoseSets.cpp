// The gear performers' pose sets: each gear's base pose, walking track, held poses and heights, read once
// from its motion pack (or its pairing's) and measured on the slot model placed for it.

#include "core/base/ConsoleMath.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/gear/GearModelPack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

// Pose kind, blend, locomotion and keep joints of gears 0 to 16.
constexpr std::array<FPerformerGearRow, PerformerGearRows> GearRows{{
    {1, 0.3f, 1, {-1, -1}},
    {1, 0.5f, 1, {-1, -1}},
    {4, 0.5f, 1, {-1, -1}},
    {4, 0.5f, 1, {-1, -1}},
    {1, 1.0f, 0, {-1, -1}},
    {4, 0.5f, 1, {-1, -1}},
    {1, 1.0f, 0, {-1, -1}},
    {1, 1.0f, 2, {-1, -1}},
    {1, 1.0f, 1, {-1, -1}},
    {4, 1.0f, 0, {-1, -1}},
    {6, 0.7f, 1, {-1, -1}},
    {4, 0.3f, 0, {6, 16}},
    {4, 0.7f, 0, {-1, -1}},
    {1, 1.0f, 1, {-1, -1}},
    {1, 1.0f, 0, {-1, -1}},
    {4, 0.7f, 0, {-1, -1}},
    {4, 0.5f, 1, {-1, -1}},
}};

// The records a pose set reads besides its single base pose.
constexpr std::int32_t WalkRecord = 2;
constexpr std::int32_t HeldRecord = 25;
constexpr std::int32_t StrideEndRecord = 3;
// Every track is read over the base pose, so that the bones a track leaves alone stand as at rest.
constexpr std::int32_t BaseRecord = 0;
// How far the walking keys are blended in from the base pose for the walk (motion kind 2).
constexpr float WalkBlend = 0.625f;
constexpr float Pi = 3.14159265f;

std::int32_t Saturate32(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>(Clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}

// The bone above `bone` in a table of skeleton entries (0 for none), as the pose's joint walks take it: a
// parent that does not come before its entry counts as none.
std::size_t EntryParent(std::span<const std::uint32_t> entries, std::size_t bone) noexcept
{
    const std::uint16_t parent = GearSkeletonParent(entries[bone - 1]);
    return parent == GearNoParent || parent >= bone - 1 ? 0 : std::size_t{parent} + 1;
}

// Per bone of the slot's skeleton, whether it is one of the joints or lies below one (every bone lies below
// the root, joint 0). Parents come before their bones in a built skeleton, so one pass in order marks every
// bone.
std::vector<std::uint8_t> BonesUnder(const FSkeleton& skeleton, std::span<const std::int16_t> joints)
{
    const auto isJoint = [&](std::size_t bone)
    { return std::find(joints.begin(), joints.end(), static_cast<std::int64_t>(bone)) != joints.end(); };
    const bool all = isJoint(0);
    std::vector<std::uint8_t> under(skeleton.size(), 0);
    for (std::size_t b = 1; b < skeleton.size(); ++b)
    {
        const std::int16_t parent = skeleton[b].Parent;
        under[b] = all || isJoint(b) ||
                   (parent > 0 && static_cast<std::size_t>(parent) < b &&
                    under[static_cast<std::size_t>(parent)] != 0);
    }
    return under;
}

// Each vertex of every visible part of the posed skeleton, placed as the model draw list places it:
// through the root's local transform carrying the bone's world one.
template <class TVisit>
void VisitPartPoints(const FSkeleton& skeleton, const FMdlModel& parts, std::span<const std::uint8_t> only,
                     TVisit&& visit)
{
    if (skeleton.empty())
        return;
    const FFixedTransform& root = skeleton[0].Local;
    for (std::size_t b = 1; b < skeleton.size(); ++b)
    {
        const FBone& bone = skeleton[b];
        if (bone.Part == 0xFFFF || bone.Part >= parts.size() || bone.Shown == 0)
            continue;
        if (!only.empty() && (b >= only.size() || only[b] == 0))
            continue;
        const FFixedTransform placed = ComposeTransforms(root, bone.World);
        for (const FShortVector& vertex : parts[bone.Part].Vertices)
            visit(RotateTranslate(placed, vertex));
    }
}

std::pair<std::int32_t, std::int32_t> ExtentOver(const FGearModelSlot& model,
                                                 std::span<const std::uint8_t> only)
{
    if (model.Parts == nullptr)
        return {0, 0};
    bool any = false;
    std::int64_t top = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    VisitPartPoints(model.Skeleton, *model.Parts, only,
                    [&](const FLongVector& p)
                    {
                        any = true;
                        top = std::max(top, -std::int64_t{p.Y});
                        bottom = std::max(bottom, std::int64_t{p.Y});
                    });
    return any ? std::pair{Saturate32(top), Saturate32(bottom)} : std::pair{0, 0};
}

void PoseAndCompose(const FPose& pose, FGearModelSlot& model)
{
    ApplyPoseToSkeleton(pose, model.Skeleton);
    ComposeSkeletonMatrices(model.Skeleton, model.ModelScale);
}

} // namespace

const FPerformerGearRow* PerformerGearRow(std::int32_t gear) noexcept
{
    return gear >= 0 && gear < PerformerGearRows ? &GearRows[static_cast<std::size_t>(gear)] : nullptr;
}

FGearPoseSet& FindPoseSet(FGearPerformers& performers, FGearRecord& first, const FKnownGearSprite* row,
                          std::int32_t gear, FGearRecord* second)
{
    std::int32_t a = gear;
    if (second != nullptr)
        a = second->Key.A;
    if (row != nullptr && row->PartyGear == 0)
        a = row->Gear;
    const FPerformerGearRow* gearRow = PerformerGearRow(a);
    std::uint8_t poseKind = gearRow != nullptr ? static_cast<std::uint8_t>(gearRow->PoseKind) : 0;
    float blend = gearRow != nullptr ? gearRow->Blend : 0.0f;
    std::array<std::int16_t, 2> bendJoints{-1, -1};
    std::int16_t bendAngle = 0;
    std::uint8_t extraPose = 0;
    if (row != nullptr)
    {
        if (row->PoseKind != -1)
        {
            poseKind = static_cast<std::uint8_t>(row->PoseKind);
            blend = row->Blend;
        }
        bendJoints = row->BendJoints;
        bendAngle = row->BendAngle;
        extraPose = row->ExtraPose;
    }

    for (const std::unique_ptr<FGearPoseSet>& cached : performers.PoseSets)
        if (cached->First == &first && cached->Second == second && cached->PoseKind == poseKind &&
            cached->Blend == blend && cached->BendJoints == bendJoints && cached->BendAngle == bendAngle &&
            cached->ExtraPose == extraPose)
            return *cached;

    auto set = std::make_unique<FGearPoseSet>();
    set->First = &first;
    set->Second = second;
    set->PoseKind = poseKind;
    set->Blend = blend;
    set->BendJoints = bendJoints;
    set->BendAngle = bendAngle;
    set->ExtraPose = extraPose;
    // A battle scene's model drawn on its own walks as no gear of the table does.
    if (first.Key.Source != 1 || second != nullptr)
        if (const FPerformerGearRow* own = PerformerGearRow(second != nullptr ? second->Key.A : first.Key.A))
        {
            set->Locomotion = own->Locomotion;
            set->KeepJoints = own->KeepJoints;
        }
    performers.PoseSets.push_back(std::move(set));
    return *performers.PoseSets.back();
}

bool BuildPoseSet(FGearPerformers&, FGearPoseSet& set, FGearModelSlot& model)
{
    if (set.First == nullptr || model.Skeleton.empty())
        return false;
    // A pairing's tracks are the performer's, read on its own skeleton and mapped onto the drawn model.
    FGearRecord& source = set.Second != nullptr ? *set.Second : *set.First;
    FGearMotionPack& motion = set.Second != nullptr ? set.Second->Files.MotionPack : model.Motion;
    const std::span<const std::uint32_t> entries = source.Files.ModelPack.Skeleton;

    TResult<FPose> rest = ReadGearPose(entries, motion, BaseRecord);
    if (!rest)
        return false;
    std::array<FGearPoseTrack, 5> tracks;
    const std::array<std::int32_t, 5> records{set.PoseKind, WalkRecord, HeldRecord, StrideEndRecord,
                                              set.ExtraPose};
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        TResult<FGearPoseTrack> read = ReadGearPoseTrack(entries, motion, records[i], BaseRecord);
        if (!read || read->Track.empty())
            return false;
        tracks[i] = std::move(read).Value();
    }
    if (tracks[1].Value == 0)
        return false;

    BlendPoses(*rest, tracks[0].Track.front(), set.Blend, set.BasePose);
    for (const std::int16_t joint : set.BendJoints)
        BendJoint(set.BasePose, entries, joint, static_cast<float>(set.BendAngle) * Pi / 180.0f);

    set.Track25Pose = tracks[2].Track.back();
    for (const std::int16_t joint : set.KeepJoints)
        CopyJointPose(set.BasePose, entries, joint, set.Track25Pose);
    set.Track3Pose = tracks[3].Track.back();
    set.PoseKindTrack = std::move(tracks[0]);
    set.Track2 = std::move(tracks[1]);
    set.ExtraTrack = std::move(tracks[4]);
    set.Stride = static_cast<float>(set.Track2.Value) * static_cast<float>(model.ModelScale) / 4096.0f;

    if (set.Second != nullptr && !BuildPairedPoses(set, model.ModelScale))
        return false;

    FBone& root = model.Skeleton[0];
    root.Angles = {};
    root.Translation = {};
    root.RotationChanged = 1;
    root.WorldChanged = 1;
    PoseAndCompose(set.BasePose, model);
    const auto [top, bottom] = ModelExtent(model, {});
    set.Height = set.HeightOverride > 0 ? set.HeightOverride : Saturate32(std::int64_t{top} + bottom);
    set.Bottom = bottom;
    if (set.BendJoints[0] != -1)
        set.JointExtent = ModelExtent(model, set.BendJoints).first;

    set.BlendedBottomMost = std::numeric_limits<std::int32_t>::min();
    set.StrideBottomMost = std::numeric_limits<std::int32_t>::min();
    FPose blended;
    for (const FPose& key : set.Track2.Track)
    {
        PoseAndCompose(key, model);
        set.StrideBottomMost = std::max(set.StrideBottomMost, ModelExtent(model, {}).second);
        BlendPoses(set.BasePose, key, WalkBlend, blended);
        PoseAndCompose(blended, model);
        set.BlendedBottomMost = std::max(set.BlendedBottomMost, ModelExtent(model, {}).second);
    }

    set.Built = 1;
    return set.Height > 0;
}

bool BuildPairedPoses(FGearPoseSet& set, std::int16_t scale)
{
    if (set.First == nullptr || set.Second == nullptr)
        return false;
    FGearRecord& first = *set.First;
    FGearRecord& second = *set.Second;
    const FGearPairing* pairing = nullptr;
    if (first.Key.Source != 1)
        pairing = FindGearPairing(second.Key.A, first.Key.A);
    else
    {
        pairing = FindSingleGearPairing(second.Key.A);
        if (pairing != nullptr && (pairing->Scene != first.Key.A || pairing->SceneEntry != first.Key.B))
            pairing = nullptr;
    }
    if (pairing == nullptr)
        return false;

    // Only the poses are taken from the performer: the slot draws the drawn model's own parts, so it is
    // built without a texture place.
    TResult<FGearPerformer> built =
        BuildGearPerformer(*pairing, second.Files.ModelPack, second.Files.MotionPack, first.Files.ModelPack,
                           first.Files.MotionPack, std::nullopt);
    if (!built)
        return false;
    set.Paired = std::move(built).Value();
    const FGearPerformer& performer = *set.Paired;

    FSkeleton bones;
    BuildSkeleton(second.Files.ModelPack.Skeleton, bones);
    ApplyHiddenParts(second.ModelRecord, bones);
    std::vector<std::uint8_t> visible(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i)
        visible[i] = bones[i].Shown;
    if (pairing->GearA == pairing->GearB)
        set.HeightOverride = PairedModelHeight(second.Files, set.BasePose, visible, scale);

    set.BasePose = ApplyPose(performer, set.BasePose, visible, &set.BoneVisibility);
    set.Track25Pose = ApplyPose(performer, set.Track25Pose, visible, nullptr);
    set.Track3Pose = ApplyPose(performer, set.Track3Pose, visible, nullptr);
    for (FPoseTrack* track : {&set.Track2.Track, &set.PoseKindTrack.Track, &set.ExtraTrack.Track})
        for (FPose& key : *track)
            key = ApplyPose(performer, key, visible, nullptr);
    return true;
}

std::int32_t PairedModelHeight(const FBattleModel& files, const FPose& pose,
                               std::span<const std::uint8_t> visibility, std::int16_t scale)
{
    FSkeleton bones;
    BuildSkeleton(files.ModelPack.Skeleton, bones);
    ApplyPoseToSkeleton(pose, bones);
    for (std::size_t i = 1; i < visibility.size() && i < bones.size(); ++i)
        bones[i].Shown = visibility[i];
    ComposeSkeletonMatrices(bones, scale);
    bool any = false;
    std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    VisitPartPoints(bones, files.ModelPack.Parts, {},
                    [&](const FLongVector& p)
                    {
                        any = true;
                        lowest = std::max(lowest, std::int64_t{p.Y});
                        highest = std::min(highest, std::int64_t{p.Y});
                    });
    return any ? Saturate32(lowest - highest) : 0;
}

std::pair<std::int32_t, std::int32_t> ModelExtent(const FGearModelSlot& model,
                                                  std::span<const std::int16_t> joints)
{
    if (joints.empty())
        return ExtentOver(model, {});
    const std::vector<std::uint8_t> under = BonesUnder(model.Skeleton, joints);
    if (std::find(under.begin(), under.end(), std::uint8_t{1}) == under.end())
        return {0, 0};
    return ExtentOver(model, under);
}

void BendJoint(FPose& pose, std::span<const std::uint32_t> entries, std::int32_t joint, float angle)
{
    if (joint < 1 || static_cast<std::size_t>(joint) >= pose.size() ||
        static_cast<std::size_t>(joint) > entries.size())
        return;
    const auto j = static_cast<std::size_t>(joint);
    const std::size_t last = std::min(pose.size() - 1, entries.size());

    // The positions of the joint and of the bones below it, each its parent's plus its own turned term: the
    // sums JointWorldPosition makes, without walking each bone's chain again from the root.
    std::vector<FFloatVector> positions(last + 1, FFloatVector{0.0f, 0.0f, 0.0f});
    std::vector<std::uint8_t> under(last + 1, 0);
    positions[j] = JointWorldPosition(pose, entries, joint);
    under[j] = 1;
    const FFloatVector& at = positions[j];
    std::size_t farthest = j;
    float farthestDistance = 0.0f;
    for (std::size_t b = j + 1; b <= last; ++b)
    {
        const std::size_t parent = EntryParent(entries, b);
        if (parent == 0 || under[parent] == 0)
            continue;
        under[b] = 1;
        const FFloatVector term = RotateVectorByQuaternion(
            JointWorldRotation(pose, entries, static_cast<std::int32_t>(parent)), pose[b].Translation);
        const FFloatVector& from = positions[parent];
        positions[b] = {from[0] + term[0], from[1] + term[1], from[2] + term[2]};
        const float dx = positions[b][0] - at[0];
        const float dy = positions[b][1] - at[1];
        const float dz = positions[b][2] - at[2];
        const float distance = dx * dx + dy * dy + dz * dz;
        if (distance > farthestDistance)
        {
            farthest = b;
            farthestDistance = distance;
        }
    }
    const float dy = positions[farthest][1] - at[1];
    const float side = at[0] >= 0.0f ? -1.0f : 1.0f;
    const float sign = dy * side >= 0.0f ? 1.0f : -1.0f;
    const float half = angle / 2.0f;
    RotateJointInWorld(pose, entries, joint, FQuaternion{0.0f, 0.0f, std::sin(half) * sign, std::cos(half)});
}

} // namespace Varnoth
