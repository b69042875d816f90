#pragma once

// Gear performers: one gear's model shown moving with another gear's skeleton and motions. Gear A, the
// performer, supplies the skeleton that motions and scripts pose every frame; gear B, the drawn gear,
// supplies the model that is seen. Every drawn bone follows a performer bone, the drawn feet are planted
// where the performer's feet stand by a two-bone leg solver, and a pairing may keep some of the
// performer's own pieces in the picture. How two models are joined is fixed by five pairing records.
//
// The geometry is worked in doubles and turned into 4.12 transforms at the end. It uses only + - x / and
// square roots and the library is built without fused multiply-adds, so one pose gives the same skeleton
// on every build and machine.

#include "core/base/Result.h"
#include "core/gear/GearModelInstance.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearMotionPack.h"
#include "core/gear/ModelRelight.h"
#include "core/gear/Pose.h"
#include "core/gear/Skeleton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

// The performer bone a drawn bone follows (1 or more), the one followed while that is hidden (0 none),
// and whether the drawn bone is always hidden.
struct FBoneFollow
{
    std::uint8_t Bone = 0;
    std::uint8_t AltBone = 0;
    std::uint8_t Hidden = 0;

    friend bool operator==(const FBoneFollow&, const FBoneFollow&) = default;
};

// One foot to plant: drawn bones, then the performer bones that carry its target and make its sole.
struct FFootRig
{
    std::uint8_t Hip = 0;
    std::uint8_t Knee = 0;
    std::uint8_t Ankle = 0;
    std::uint8_t Sole = 0;                    // carries the piece that touches the ground
    std::array<std::uint8_t, 3> ThighBones{}; // turned with the thigh, 0 none
    std::array<std::uint8_t, 4> ShinBones{};  // turned with the shin, 0 none
    std::uint8_t PerformerAnkle = 0;
    std::array<std::uint8_t, 2> PerformerSoles{};

    friend bool operator==(const FFootRig&, const FFootRig&) = default;
};

struct FGearPairing
{
    std::uint8_t GearA = 0;  // the performer
    std::uint8_t GearB = 0;  // the drawn gear
    std::int16_t Scene = -1; // -1: gear B's own model; else scene model entry SceneEntry
    std::uint8_t SceneEntry = 0;
    std::uint64_t PerformerBones = 0;         // the performer's skeleton entries plus one
    std::span<const FBoneFollow> FollowTable; // the drawn model's skeleton entries plus one (the root)
    std::span<const FFootRig> FeetTable;      // 0 or 2
    std::uint8_t OffsetMode = 0; // 1: the drawn model keeps its own height, lifted by the roots' difference
    std::uint8_t ScaleFeet = 0;  // 1: the foot targets are scaled by the height ratio
    std::span<const std::uint8_t> KeptBones; // performer bones whose own pieces are drawn too
};

// The five records, in the order the searches take them: 11 over 3, 10 over 2, 0 over 0, 1 over 1 and
// 15 over 15 (the drawn gear over the performer).
std::span<const FGearPairing> GearPairings() noexcept;

// Where bending opens a gap between two pieces of the red Varnoth's model (the drawn model of the pairings
// drawn from the scene model of scene 74): the two bones, the vertices of each bone's piece whose centre
// marks the limb end, the bone whose subtree is moved to close the gap, and whether the gap closes the
// other way round.
struct FLimbEndRig
{
    std::uint8_t BoneA = 0;
    std::span<const std::uint8_t> VerticesA;
    std::uint8_t BoneB = 0;
    std::span<const std::uint8_t> VerticesB;
    std::uint8_t Root = 0;
    std::uint8_t Reverse = 0;
};

// The eight rigs, in the order they are applied.
std::span<const FLimbEndRig> LimbEndRigs() noexcept;
inline constexpr std::int16_t LimbEndScene = 74;

// Row-major 3 x 3 rotations and three-component positions in the model's units (y points down).
using FMatrix3 = std::array<double, 9>;
using FVector3 = std::array<double, 3>;

inline constexpr FMatrix3 IdentityMatrix3{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

// A model's skeleton in its rest pose, one entry per bone (root included).
struct FRestSkeleton
{
    std::vector<FMatrix3> Rotations;    // world rotations; identity for the root and unreached bones
    std::vector<FVector3> Positions;    // world positions
    std::vector<FVector3> LocalOffsets; // the bone's translation in its pose record
};

struct FFollowRecord
{
    FMatrix3 FollowRotation{};    // the drawn bone's rest rotation seen from performer bone Bone
    FMatrix3 AltFollowRotation{}; // the same seen from AltBone (a copy when there is none)
    FVector3 LocalOffset{};       // the drawn bone's rest local offset
};

struct FFootRecord
{
    FVector3 RestOffset{};
    FMatrix3 PerformerAnkleRest{};
    double LegReach = 0.0;
    std::vector<FVector3> SolePoints;
    std::array<std::vector<FVector3>, 2> PerformerSolePoints;
    double SoleLift = 0.0;
};

struct FLimbEndFixup
{
    std::uint8_t BoneA = 0;
    std::uint8_t BoneB = 0;
    FVector3 CentreA{};
    FVector3 CentreB{};
    FVector3 DownA{};
    FVector3 DownB{};
    double Radius = 0.0;
    std::uint8_t Reverse = 0;
    std::vector<std::uint8_t> MovedBones;
};

// A performer may be copied; copies share the pack and the texture records. It holds nothing of its
// callers and may outlive the models it was built from.
class FGearPerformer
{
  public:
    virtual ~FGearPerformer() = default;

    // The drawn model's pack.
    virtual const FGearModelPack& DrawnPack() const;
    // The drawn model's built parts (empty when built without a placement).
    virtual const std::vector<FModelLitPart>& DrawnParts() const;
    // The drawn model's texture records followed by those of the kept pieces (null without a placement).
    virtual std::shared_ptr<const std::vector<FTextureUse>> SharedTextureRecords() const;
    // Turns the performer's posed and composed skeleton into the drawn model's (rebuilt from the drawn pack
    // when its bone count is not the follow records'); cannot fail. Performer bones past the skeleton given
    // count as hidden and at rest.
    virtual void BuildFrameGeometry(const FSkeleton& performerSkeleton, FSkeleton& drawnSkeleton) const;

    const FGearPairing* Pairing = nullptr;        // not owned: one of GearPairings()
    std::vector<std::uint32_t> PerformerSkeleton; // a copy of gear A's skeleton table
    std::shared_ptr<const FGearModelPack> Pack;   // the performer's own copy of gear B's model
    std::vector<FModelLitPart> PartInstances;
    std::shared_ptr<const std::vector<FTextureUse>> TextureRecords;
    std::vector<FModelLitPart> KeptInstances;
    FModelPlacement KeptPlacement{}; // the placement's two places, 512 rows lower
    std::vector<FModelTexture> KeptTextures;
    std::vector<FFollowRecord> Follows;
    std::vector<FFootRecord> Feet;
    std::vector<FLimbEndFixup> LimbEnds;
    double HeightRatio = 1.0;
    double HeightOffset = 0.0;
    double FootScale = 1.0;
};

// The first of 11 over 3 and 10 over 2 whose gears are the low bytes of a and b; none otherwise.
const FGearPairing* FindGearPairing(std::int32_t a, std::int32_t b) noexcept;
// The first of 0 over 0, 1 over 1 and 15 over 15 whose performer is the low byte of a.
const FGearPairing* FindSingleGearPairing(std::int32_t a) noexcept;

TResult<FGearPerformer> BuildGearPerformer(const FGearPairing& pairing, const FGearModelPack& packA,
                                           FGearMotionPack& motionA, const FGearModelPack& packB,
                                           FGearMotionPack& motionB,
                                           const std::optional<FModelPlacement>& placement);
// The rest pose (record 0 of the motion pack) measured bone by bone in doubles.
TResult<FRestSkeleton> MeasureRestSkeleton(const FGearModelPack& pack, FGearMotionPack& motion);
// The performer's own pieces of the pairing's kept bones, lit and placed 512 rows below the placement; their
// texture records appended to `records`. Fails with the lighting's text.
FOptionalError BuildKeptPieces(FGearPerformer& performer, const FGearPairing& pairing,
                               const FGearModelPack& packA, const FModelPlacement& placement,
                               std::vector<FTextureUse>& records);

// Each rotation element times 4,096 and each position component rounded half away from zero; rotation
// elements clamped to 16 bits. Values that are not numbers give 0.
FFixedTransform ToFixedTransform(const FMatrix3& rotation, const FVector3& position) noexcept;
FMatrix3 MultiplyMatrix3(const FMatrix3& l, const FMatrix3& r) noexcept;
FMatrix3 TransposeMatrix3(const FMatrix3& m) noexcept;
FVector3 MultiplyMatrixVector3(const FMatrix3& m, const FVector3& v) noexcept;
// The vertices of the part skeleton entry bone - 1 names; empty when there is no such part.
std::vector<FVector3> PieceVertices(const FGearModelPack& pack, std::int32_t bone);

// Gear A posed by `pose` (and the visibility bytes), turned into gear B's pose (relative to each bone's
// parent, from the drawn skeleton's world matrices); gear B's visibility bytes into `drawnVisibility` when
// given.
FPose ApplyPose(const FGearPerformer& performer, const FPose& pose, std::span<const std::uint8_t> visibility,
                std::vector<std::uint8_t>* drawnVisibility);
// Each drawn bone placed along the drawn model's own bone lengths under the rotations; the model's first
// bone where the performer's stands (scaled by the height ratio, raised by the offset and lowered by `lift`).
std::vector<FVector3> PlaceBones(const FGearPerformer& performer, const FSkeleton& performerSkeleton,
                                 std::span<const FMatrix3> rotations, double lift);
// The rotation that turns direction a into direction b; the identity when either has no length.
FMatrix3 RotationBetween(const FVector3& a, const FVector3& b) noexcept;
// Moves the subtrees of the limb-end rigs so that the two pieces of each limb end meet again.
void ApplyLimbEndFixups(const FGearPerformer& performer, FSkeleton& drawnSkeleton);
// Each row of the 4.12 rotation times v, divided by 4,096.
FVector3 RotateByFixedMatrix(const FFixedTransform& m, const FVector3& v) noexcept;

} // namespace Varnoth
