// The one-time build of a performer: the pairing's checks, both models' rest skeletons measured in
// doubles, the follow, foot and height records, the drawn model's parts and texture records (and the
// performer's kept pieces), and the limb ends of the red Varnoth's model.

#include "core/gear/GearPerformer.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/PerformerMath.h"
#include "core/gear/PoseTrackRead.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varnoth
{
using namespace PerformerMath;

namespace
{

// The drawn gear comes first, as in the pairing tables: GearA 2 with GearB 10 gives "gear 10 over
// gear 2". The numbers are bytes, so they are widened to int before they are joined, lest they be
// taken for characters.
std::string PairingLabel(const FGearPairing& pairing)
{
    return JoinText("gear ", int{pairing.GearB}, " over gear ", int{pairing.GearA});
}

// The part that skeleton entry bone - 1 names, when the pack has it.
const FMdlPart* BonePart(const FGearModelPack& pack, std::int64_t bone) noexcept
{
    // Bones count from 1 and 0 is the root, which has no skeleton entry, so the last valid bone
    // equals Skeleton.size(). The sign test comes first because a negative bone would turn into a
    // huge number in the cast.
    if (bone < 1 || static_cast<std::uint64_t>(bone) > pack.Skeleton.size())
        return nullptr;
    // The entry may name a part past the end of the pack, which counts as having no piece. The
    // pointer returned leads into pack.Parts and lasts no longer than that vector's storage.
    const std::uint16_t part = GearSkeletonPart(pack.Skeleton[static_cast<std::size_t>(bone - 1)]);
    return part < pack.Parts.size() ? &pack.Parts[part] : nullptr;
}

// Row-major matrix that turns column vectors. The quaternion must have unit length, since nothing
// is normalised here. A quarter turn about z (z = w = 0.7071, x = y = 0) gives the rows (0, -1,
// 0), (1, 0, 0), (0, 0, 1).
FMatrix3 QuaternionMatrix(const FQuaternion& q) noexcept
{
    const double x = q.X, y = q.Y, z = q.Z, w = q.W;
    return {1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - w * z),       2.0 * (x * z + w * y),
            2.0 * (x * y + w * z),       1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - w * x),
            2.0 * (x * z - w * y),       2.0 * (y * z + w * x),       1.0 - 2.0 * (x * x + y * y)};
}

// All zeros, and marked as the light to shade with.
FModelLightState ZeroLight()
{
    FModelLightState light;
    light.Given = true;
    return light;
}

constexpr std::int16_t PlacementRowsBelow = 512;

// The centre of the listed vertices of the bone's piece and their largest distance from it; false when
// the piece or a vertex is missing.
bool LimbEndCentre(const FGearModelPack& pack, std::uint8_t bone, std::span<const std::uint8_t> vertices,
                   FVector3& centre, double& radius)
{
    // The outputs are cleared before the first test, and the indices are all tested before
    // anything is summed, so a false result leaves a zero centre and a zero radius.
    centre = {};
    radius = 0.0;
    const FMdlPart* part = BonePart(pack, bone);
    if (part == nullptr)
        return false;
    for (const std::uint8_t v : vertices)
        if (v >= part->Vertices.size())
            return false;
    // An empty list succeeds with the zero centre; going on would divide by a count of 0.
    if (vertices.empty())
        return true;
    for (const std::uint8_t v : vertices)
    {
        const FShortVector& p = part->Vertices[v];
        centre = {centre[0] + p.X, centre[1] + p.Y, centre[2] + p.Z};
    }
    const double count = static_cast<double>(vertices.size());
    centre = {centre[0] / count, centre[1] / count, centre[2] / count};
    // A second pass, because distances can be taken only from the finished centre. Vertices at (0,
    // 0, 0) and (4, 0, 0) give the centre (2, 0, 0) and the radius 2.
    for (const std::uint8_t v : vertices)
    {
        const FShortVector& p = part->Vertices[v];
        radius = std::max(radius, Length(Difference({double(p.X), double(p.Y), double(p.Z)}, centre)));
    }
    return true;
}

// Row 1 of the 4.12 rotation: the world's down axis seen from the bone.
FVector3 DownAxis(const FFixedTransform& rest) noexcept
{
    // Row 1 of a rotation is its transpose times (0, 1, 0), and y points down. An unrotated bone
    // gives (0, 1, 0).
    return {rest.At(1, 0) / 4096.0, rest.At(1, 1) / 4096.0, rest.At(1, 2) / 4096.0};
}

// Measures each rig's two ends in the rest pose and lists the bones to be moved with it. The
// fixups are stored in the rigs' order, which is the order they are applied in.
FOptionalError BuildLimbEnds(FGearPerformer& performer, const FGearModelPack& packB,
                             const FRestSkeleton& restB)
{
    const std::size_t bones = restB.Rotations.size();
    std::vector<FFixedTransform> rest(bones);
    for (std::size_t j = 1; j < bones; ++j)
        rest[j] = ToFixedTransform(restB.Rotations[j], restB.Positions[j]);
    // Each bone's parent as the skeleton builder takes it: none unless it is an earlier entry.
    const std::size_t entries = packB.Skeleton.size();
    std::vector<std::size_t> parent(entries + 1, 0);
    for (std::size_t i = 1; i <= entries; ++i)
    {
        const std::uint16_t p = GearSkeletonParent(packB.Skeleton[i - 1]);
        // The table holds entry numbers and this array holds bone numbers, one higher. For bone 5,
        // a stored parent of 2 becomes bone 3, while a stored 4 would be bone 5 itself and becomes
        // 0. Parents are therefore lower than their children, which is what makes the walk up the
        // chain below end.
        parent[i] = p == GearNoParent || p + 1u >= i ? 0 : p + 1u;
    }
    bool complete = true;
    for (const FLimbEndRig& rig : LimbEndRigs())
    {
        FLimbEndFixup fixup;
        fixup.BoneA = rig.BoneA;
        fixup.BoneB = rig.BoneB;
        fixup.Reverse = rig.Reverse;
        double radiusA = 0.0, radiusB = 0.0;
        // The call stands left of && so that it still runs once an earlier end has failed.
        complete = LimbEndCentre(packB, rig.BoneA, rig.VerticesA, fixup.CentreA, radiusA) && complete;
        complete = LimbEndCentre(packB, rig.BoneB, rig.VerticesB, fixup.CentreB, radiusB) && complete;
        fixup.Radius = std::min(radiusA, radiusB);
        if (rig.BoneA < bones)
            fixup.DownA = DownAxis(rest[rig.BoneA]);
        if (rig.BoneB < bones)
            fixup.DownB = DownAxis(rest[rig.BoneB]);
        // Bone numbers are stored as bytes, hence the stop at 255. The list comes out ascending,
        // so a parent precedes its children.
        for (std::size_t i = 1; i <= entries && i <= 0xFF; ++i)
        {
            // The walk starts at the bone itself, so the rig's root belongs to its own subtree. It
            // stops at the root bone or at 0; the rigs' roots are all nonzero, so reaching 0 means
            // the bone lies outside.
            std::size_t b = i;
            while (b != 0 && b != rig.Root)
                b = parent[b];
            if (b == rig.Root)
                fixup.MovedBones.push_back(static_cast<std::uint8_t>(i));
        }
        performer.LimbEnds.push_back(std::move(fixup));
    }
    if (!complete)
        return FError("the red Varnoth's model lacks a limb end");
    return {};
}

} // namespace

const FGearModelPack& FGearPerformer::DrawnPack() const
{
    // A performer that was never built has no pack; the static empty one gives the returned
    // reference something lasting to refer to.
    static const FGearModelPack empty;
    return Pack ? *Pack : empty;
}

const std::vector<FModelLitPart>& FGearPerformer::DrawnParts() const
{
    return PartInstances;
}

std::shared_ptr<const std::vector<FTextureUse>> FGearPerformer::SharedTextureRecords() const
{
    return TextureRecords;
}

FFixedTransform ToFixedTransform(const FMatrix3& rotation, const FVector3& position) noexcept
{
    FFixedTransform t;
    // 4,096 stands for 1.0, so 0.5 becomes 2048. An element of 8.0 would become 32768, one more
    // than 16 bits hold, and is clamped to 32767. Positions are only rounded, neither scaled nor
    // clamped.
    for (std::size_t k = 0; k < 9; ++k)
        t.Matrix[k] = static_cast<std::int16_t>(Clamp(RoundToInt32(rotation[k] * 4096.0), -32768, 32767));
    t.Translation = {RoundToInt32(position[0]), RoundToInt32(position[1]), RoundToInt32(position[2])};
    return t;
}

// The product l x r: applied to a column vector, r acts first and l second, so swapping the
// arguments gives a different rotation.
FMatrix3 MultiplyMatrix3(const FMatrix3& l, const FMatrix3& r) noexcept
{
    FMatrix3 out{};
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            out[row * 3 + column] =
                l[row * 3] * r[column] + l[row * 3 + 1] * r[3 + column] + l[row * 3 + 2] * r[6 + column];
    return out;
}

// For a pure rotation the transpose is also the inverse, and the follow records below rely on
// that.
FMatrix3 TransposeMatrix3(const FMatrix3& m) noexcept
{
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

FVector3 MultiplyMatrixVector3(const FMatrix3& m, const FVector3& v) noexcept
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The points stay in the piece's own space; a caller that needs heights has to apply the bone's
// rotation and position itself.
std::vector<FVector3> PieceVertices(const FGearModelPack& pack, std::int32_t bone)
{
    std::vector<FVector3> points;
    if (const FMdlPart* part = BonePart(pack, bone))
        for (const FShortVector& v : part->Vertices)
            points.push_back({double(v.X), double(v.Y), double(v.Z)});
    return points;
}

TResult<FRestSkeleton> MeasureRestSkeleton(const FGearModelPack& pack, FGearMotionPack& motion)
{
    TResult<FPose> read = ReadGearPose(pack.Skeleton, motion, 0);
    if (!read)
        return std::move(read).Error();
    const FPose& pose = *read;
    const std::size_t n = pack.Skeleton.size() + 1;
    FRestSkeleton rest;
    // The three arrays are filled to full length first, so any bone below n can be indexed even
    // when the pose holds fewer records; such bones keep the identity and zero positions.
    rest.Rotations.assign(n, IdentityMatrix3);
    rest.Positions.assign(n, FVector3{});
    rest.LocalOffsets.assign(n, FVector3{});
    for (std::size_t i = 1; i < n && i < pose.size(); ++i)
    {
        const auto joint = static_cast<std::int32_t>(i);
        rest.Rotations[i] = QuaternionMatrix(JointWorldRotation(pose, pack.Skeleton, joint));
        const FFloatVector position = JointWorldPosition(pose, pack.Skeleton, joint);
        rest.Positions[i] = {position[0], position[1], position[2]};
        const FFloatVector& offset = pose[i].Translation;
        rest.LocalOffsets[i] = {offset[0], offset[1], offset[2]};
    }
    return rest;
}

// Lights all of the performer's parts, then keeps the instances whose bone is in the pairing's
// list. A failure leaves the performer partly filled, so the caller has to discard it.
FOptionalError BuildKeptPieces(FGearPerformer& performer, const FGearPairing& pairing,
                               const FGearModelPack& packA, const FModelPlacement& placement,
                               std::vector<FTextureUse>& records)
{
    // Image and palette both move down by the same 512 rows, which keeps these textures apart from
    // the drawn model's at the original placement: image row 0 becomes row 512.
    performer.KeptPlacement = {placement.ImageX, Add16(placement.ImageY, PlacementRowsBelow), placement.ClutX,
                               Add16(placement.ClutY, PlacementRowsBelow)};
    performer.KeptTextures = packA.Textures;
    FSkeleton skeleton;
    BuildSkeleton(packA.Skeleton, skeleton);
    TResult<std::vector<FModelLitPart>> lit =
        RelightModelPolygons(packA.Parts, skeleton, 2, performer.KeptPlacement, ZeroLight());
    if (!lit)
        return std::move(lit).Error();
    FMdlModel keptParts;
    for (FModelLitPart& instance : *lit)
    {
        // The part number is tested here because it indexes packA.Parts just below.
        if (instance.Bone > 0xFF || instance.Part >= packA.Parts.size() ||
            std::find(pairing.KeptBones.begin(), pairing.KeptBones.end(), instance.Bone) ==
                pairing.KeptBones.end())
            continue;
        // The part is copied before the instance is moved away. Both lists grow together, so entry
        // k of one belongs to entry k of the other.
        keptParts.push_back(packA.Parts[instance.Part]);
        performer.KeptInstances.push_back(std::move(instance));
    }
    // Regions are gathered from the kept parts alone, so textures used only by the performer's
    // other pieces are not asked for.
    const std::vector<FTextureRegion> regions =
        CollectGearModelTextureRegions(keptParts, nullptr, performer.KeptPlacement);
    const std::vector<FTextureUse> kept =
        IdentifyGearModelTextures(packA, performer.KeptPlacement, regions, {}, std::nullopt);
    records.insert(records.end(), kept.begin(), kept.end());
    return {};
}

TResult<FGearPerformer> BuildGearPerformer(const FGearPairing& pairing, const FGearModelPack& packA,
                                           FGearMotionPack& motionA, const FGearModelPack& packB,
                                           FGearMotionPack& motionB,
                                           const std::optional<FModelPlacement>& placement)
{
    const std::string label = PairingLabel(pairing);
    const std::uint64_t nA = packA.Skeleton.size() + 1;
    const std::uint64_t nB = packB.Skeleton.size() + 1;
    // The tables' bone numbers index the rest arrays further down without another test, so both
    // counts must match exactly. Pairing 10 over 2 needs 69 skeleton entries in gear A (70 with
    // the root) and 59 in gear B.
    if (nA != pairing.PerformerBones || nB != pairing.FollowTable.size())
        return MakeError(label, ": the skeletons are not the ones the pairing was drawn up for");
    for (std::uint64_t i = 1; i < nB; ++i)
    {
        const FBoneFollow& follow = pairing.FollowTable[i];
        // Bone 0 is refused as the followed bone, but as the alternative it means there is none.
        if (follow.Bone == 0 || follow.Bone >= nA || (follow.AltBone != 0 && follow.AltBone >= nA))
            return MakeError(label, ": bone ", i, " follows a bone the performer lacks");
    }
    for (const std::uint8_t k : pairing.KeptBones)
        if (k == 0 || k >= nA || BonePart(packA, k) == nullptr)
            return MakeError(label, ": the performer's bone ", int{k}, " has no piece to keep");
    if (!pairing.KeptBones.empty() && (packA.Header.Flags & GearModelFlags::OwnTexturePlaces) != 0)
        return MakeError(label,
                         ": the performer's textures go where its file says, not into the port's rows");
    // Both sole entries are looked up even when they name the same bone, as in 10 over 2. Passing
    // here means PieceVertices finds a part for each sole later on.
    for (const FFootRig& foot : pairing.FeetTable)
        if (BonePart(packB, foot.Sole) == nullptr || BonePart(packA, foot.PerformerSoles[0]) == nullptr ||
            BonePart(packA, foot.PerformerSoles[1]) == nullptr)
            return MakeError(label, ": a foot has no piece to stand on");

    TResult<FRestSkeleton> measuredA = MeasureRestSkeleton(packA, motionA);
    if (!measuredA)
        return std::move(measuredA).Error();
    TResult<FRestSkeleton> measuredB = MeasureRestSkeleton(packB, motionB);
    if (!measuredB)
        return std::move(measuredB).Error();
    const FRestSkeleton& restA = *measuredA;
    const FRestSkeleton& restB = *measuredB;

    FGearPerformer performer;
    // Only the address is kept, so the pairing must outlive the performer; the records from
    // GearPairings() last for the whole program.
    performer.Pairing = &pairing;
    performer.PerformerSkeleton = packA.Skeleton;
    performer.Follows.resize(static_cast<std::size_t>(nB));
    for (std::size_t j = 1; j < nB; ++j)
    {
        const FBoneFollow& follow = pairing.FollowTable[j];
        FFollowRecord& record = performer.Follows[j];
        // Inverse of the performer's rest rotation times the drawn bone's. About one shared axis,
        // rests of 30 and 50 degrees store 20; a performer bone later at 90 degrees then puts the
        // drawn bone at 110. At rest the product gives back the drawn bone's own rest rotation.
        record.FollowRotation =
            MultiplyMatrix3(TransposeMatrix3(restA.Rotations[follow.Bone]), restB.Rotations[j]);
        record.AltFollowRotation =
            follow.AltBone != 0
                ? MultiplyMatrix3(TransposeMatrix3(restA.Rotations[follow.AltBone]), restB.Rotations[j])
                : record.FollowRotation;
        record.LocalOffset = restB.LocalOffsets[j];
    }

    const double yA = restA.Positions[1][1];
    const double yB = restB.Positions[1][1];
    // One of the two values is set and the other keeps its neutral default. With bone 1 at y -200
    // in A and -300 in B, mode 1 stores the offset -100 (upwards, as y points down); otherwise the
    // ratio is 1.5. A yA of 0 leaves the ratio at 1 rather than dividing by it.
    if (pairing.OffsetMode == 1)
        performer.HeightOffset = yB - yA;
    else if (yA != 0.0)
        performer.HeightRatio = yB / yA;
    // Must come after the ratio is settled. The offset, rest and sole figures of each foot below
    // all use this one scale.
    performer.FootScale = pairing.ScaleFeet != 0 ? performer.HeightRatio : 1.0;

    const double s = performer.FootScale;
    for (const FFootRig& rig : pairing.FeetTable)
    {
        FFootRecord foot;
        const FVector3& ankleA = restA.Positions[rig.PerformerAnkle];
        const FVector3& ankleB = restB.Positions[rig.Ankle];
        // What has to be added to the scaled performer ankle to reach the drawn ankle at rest.
        // With s = 1.5 and ankles at y -20 and -36, it is -36 + 30 = -6.
        foot.RestOffset = {ankleB[0] - s * ankleA[0], ankleB[1] - s * ankleA[1], ankleB[2] - s * ankleA[2]};
        foot.PerformerAnkleRest = restA.Rotations[rig.PerformerAnkle];
        // The straight distance from hip to ankle at rest, not thigh plus shin, so a leg that
        // rests bent measures shorter than its bones.
        foot.LegReach = Length(Difference(ankleB, restB.Positions[rig.Hip]));
        foot.SolePoints = PieceVertices(packB, rig.Sole);
        double performerSole = NoHeight;
        for (std::size_t k = 0; k < 2; ++k)
        {
            const std::uint8_t bone = rig.PerformerSoles[k];
            foot.PerformerSolePoints[k] = PieceVertices(packA, bone);
            // With y pointing down the lowest point has the largest y, so max picks whichever of
            // the two soles reaches further down.
            performerSole =
                std::max(performerSole, LowestPoint(foot.PerformerSolePoints[k], restA.Rotations[bone],
                                                    restA.Positions[bone][1]));
        }
        // A drawn sole at y 12 over a performer sole at 10 with s = 1.5 gives 12 - 15 = -3: at
        // rest the drawn sole ends 3 units above the scaled one.
        foot.SoleLift =
            LowestPoint(foot.SolePoints, restB.Rotations[rig.Sole], restB.Positions[rig.Sole][1]) -
            s * performerSole;
        performer.Feet.push_back(std::move(foot));
    }

    // Without a placement the parts, the kept pieces and the texture records are all left out,
    // while the follow, foot and limb-end data are still built.
    if (placement)
    {
        FSkeleton skeleton;
        BuildSkeleton(packB.Skeleton, skeleton);
        const std::optional<FModelPlacement> texturePlacement = PackTexturePlacement(packB, placement);
        TResult<std::vector<FModelLitPart>> lit =
            RelightModelPolygons(packB.Parts, skeleton, 2, texturePlacement, ZeroLight());
        if (!lit)
            return MakeError(label, "'s parts: ", lit.ErrorText());
        performer.PartInstances = std::move(*lit);
        const std::vector<FTextureRegion> regions =
            CollectGearModelTextureRegions(packB.Parts, nullptr, texturePlacement);
        std::vector<FTextureUse> records =
            IdentifyGearModelTextures(packB, texturePlacement, regions, {}, std::nullopt);
        // Has to run before the records are moved into their shared, constant vector, as it
        // appends to them. It takes the caller's placement, not the one worked out for the drawn
        // pack.
        if (!pairing.KeptBones.empty())
            if (FOptionalError kept = BuildKeptPieces(performer, pairing, packA, *placement, records))
                return MakeError(label, "'s own pieces: ", kept->What());
        performer.TextureRecords =
            std::make_shared<const std::vector<FTextureUse>>(std::move(records));
    }

    if (pairing.Scene == LimbEndScene)
        if (FOptionalError ends = BuildLimbEnds(performer, packB, restB))
            return std::move(*ends);

    // The drawn pack is copied, so the caller's may go away afterwards. This comes last, so a
    // build that fails never makes the copy.
    performer.Pack = std::make_shared<const FGearModelPack>(packB);
    return performer;
}

} // namespace Varnoth
