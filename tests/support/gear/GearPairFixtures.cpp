/*
 * Builds two gears that fit a pairing's tables, and a small one-legged performer whose bones a
 * test places by hand. MakeGearPairSpecs derives parents and rest positions from the feet table,
 * PairPack and PairMotion turn them into pack specs, and ReadGearPair writes and parses all four
 * packs. Bone numbers here count the root as 0, while skeleton entries and rest records start at
 * bone 1, so indices shift by one between the two. The last two functions take a fuzz input apart
 * and put it together in the same order.
 */
#include "tests/support/gear/GearPairFixtures.h"

#include <algorithm>

namespace Varnoth::Test
{
namespace
{

void AppendShortVector(FBytes& out, const FShortVector& v)
{
    // The cast keeps the bit pattern of negative values: -200 is written as the bytes 38 FF.
    for (const std::int16_t c : {v.X, v.Y, v.Z})
        AppendU16Le(out, static_cast<std::uint16_t>(c));
}

FMdlPartSpec PairPiece(std::size_t vertices)
{
    FMdlPartSpec part;
    // At least three vertices are made, whatever was asked for, because the triangle below uses
    // indices 0, 1 and 2.
    for (std::size_t v = 0; v < std::max<std::size_t>(vertices, 3); ++v)
    {
        const auto c = static_cast<std::int16_t>(v);
        part.Vertices.push_back({c, static_cast<std::int16_t>(2 * c), static_cast<std::int16_t>(-c)});
    }
    part.Groups = {{0, {FMdlPrimitiveSpec{{0, 1, 2, 0}, {1, 2, 3, 0x20}}}}};
    return part;
}

// A pack of `bones` bones (root included), every bone with a piece of its own, parents as given (bone
// numbers, 0 for none).
FGearModelPackSpec PairPack(std::uint32_t seed, const std::vector<std::size_t>& parents, std::size_t vertices)
{
    FGearModelPackSpec spec;
    spec.Textures = MakeTestGearModelPackSpec(seed, 0).Textures;
    for (std::size_t bone = 1; bone < parents.size(); ++bone)
    {
        spec.Model.Parts.push_back(PairPiece(vertices));
        const std::size_t parent = parents[bone];
        // The root has no entry, so bone and parent numbers both drop by one: bone 3 under bone 2
        // becomes part 2 with parent 1. Parent 0 means no parent.
        spec.Skeleton.push_back(
            GearSkeletonEntry(static_cast<std::int16_t>(bone - 1),
                              parent == 0 ? GearNoParent : static_cast<std::uint16_t>(parent - 1)));
    }
    // Parts run from 0 to the count less one, so the count itself can end the list without
    // matching a real part.
    spec.SkeletonStop = static_cast<std::int16_t>(spec.Model.Parts.size());
    spec.Header = {.ModelScale = 4096};
    return spec;
}

FGearMotionPackSpec PairMotion(std::uint32_t seed, const std::vector<FGearRestBone>& rest)
{
    FGearMotionPackSpec spec = MakeTestGearMotionPackSpec(seed);
    // The root's element is dropped, so the record's first pose belongs to bone 1. The list must
    // hold at least that root element.
    spec.Records = {WriteGearRestRecord(std::vector<FGearRestBone>(rest.begin() + 1, rest.end()))};
    return spec;
}

} // namespace

// Each bone takes 12 bytes, three angles and then three translation values, and both key counts
// equal the number of bones. Two bones give a body of 24 bytes.
FBytes WriteGearRestRecord(const std::vector<FGearRestBone>& bones)
{
    FGearRecordSpec spec{.Duration = 1,
                         .SinglePose = 1,
                         .RotationKeys = static_cast<std::int16_t>(bones.size()),
                         .TranslationKeys = static_cast<std::int16_t>(bones.size())};
    for (const FGearRestBone& bone : bones)
    {
        AppendShortVector(spec.Body, bone.Angles);
        AppendShortVector(spec.Body, bone.Translation);
    }
    return WriteGearRecord(spec);
}

FGearPairSpecs MakeGearPairSpecs(const FGearPairing& pairing, const FGearPairOptions& options)
{
    const std::size_t bonesA = static_cast<std::size_t>(pairing.PerformerBones);
    const std::size_t bonesB = pairing.FollowTable.size();
    std::vector<std::size_t> parentsA(bonesA, 1), parentsB(bonesB, 1);
    // Every bone starts as a child of bone 1, which itself has no parent. Both gears therefore
    // need at least two bones, root included.
    parentsA[1] = parentsB[1] = 0;
    std::vector<FGearRestBone> restA(bonesA), restB(bonesB);
    restA[1].Translation = {0, static_cast<std::int16_t>(-options.HeightA), 0};
    restB[1].Translation = {0, static_cast<std::int16_t>(-options.HeightB), 0};
    // Thigh and shin share HeightB so that their sum is exact after rounding: a height of 301
    // gives 150 and 151. Bone 1 sits at -HeightB, so without rotation the ankle comes to Y 0.
    const auto upper = static_cast<std::int16_t>(options.HeightB / 2);
    for (std::size_t f = 0; f < pairing.FeetTable.size(); ++f)
    {
        const FFootRig& rig = pairing.FeetTable[f];
        const auto side = static_cast<std::int16_t>(f == 0 ? options.Stride : -options.Stride);
        restB[rig.Hip].Translation = {side, 0, 0};
        parentsB[rig.Knee] = rig.Hip;
        restB[rig.Knee].Translation = {0, upper, 0};
        parentsB[rig.Ankle] = rig.Knee;
        restB[rig.Ankle].Translation = {0, static_cast<std::int16_t>(options.HeightB - upper), 0};
        // Where sole and ankle are the same bone, setting the parent would make that bone its own
        // parent.
        if (rig.Sole != rig.Ankle)
            parentsB[rig.Sole] = rig.Ankle;
        // Gear A's bones hang straight from bone 1, so the full HeightA brings ankle and soles to
        // Y 0, at the same sideways Stride as gear B's foot.
        for (const std::uint8_t bone : {rig.PerformerAnkle, rig.PerformerSoles[0], rig.PerformerSoles[1]})
            restA[bone].Translation = {side, options.HeightA, 0};
    }
    // Bones outside gear A are passed over. Angles for bone 0 are accepted here but go no further,
    // as PairMotion leaves the root out.
    for (const auto& [bone, angles] : options.TurnedA)
        if (bone < bonesA)
            restA[bone].Angles = angles;

    FGearPairSpecs specs;
    specs.PackA = PairPack(pairing.GearA, parentsA, options.Vertices);
    specs.MotionA = PairMotion(pairing.GearA, restA);
    // The offset gives gear B another seed even when a gear is paired with itself: gear 5 uses 5
    // and 105.
    specs.PackB = PairPack(pairing.GearB + 100u, parentsB, options.Vertices);
    specs.MotionB = PairMotion(pairing.GearB + 100u, restB);
    return specs;
}

TResult<FGearPair> ReadGearPair(const FGearPairSpecs& specs)
{
    TResult<FGearModelPack> packA = ParseGearModelPack(WriteGearModelPack(specs.PackA));
    TResult<FGearMotionPack> motionA = ParseGearMotionPack(WriteGearMotionPack(specs.MotionA));
    TResult<FGearModelPack> packB = ParseGearModelPack(WriteGearModelPack(specs.PackB));
    TResult<FGearMotionPack> motionB = ParseGearMotionPack(WriteGearMotionPack(specs.MotionB));
    // All four packs have been read by now; with several failures the first in this order is
    // returned.
    if (!packA)
        return std::move(packA).Error();
    if (!motionA)
        return std::move(motionA).Error();
    if (!packB)
        return std::move(packB).Error();
    if (!motionB)
        return std::move(motionB).Error();
    return FGearPair{std::move(*packA), std::move(*motionA), std::move(*packB), std::move(*motionB)};
}

TResult<FGearPair> MakeGearPair(const FGearPairing& pairing, const FGearPairOptions& options)
{
    return ReadGearPair(MakeGearPairSpecs(pairing, options));
}

FTestLegPerformer::FTestLegPerformer(double thigh, double shin)
    : Follow{{0}, {1}, {1}, {1}, {1}}, Feet{{2, 3, 4, 4, {2, 0, 0}, {3, 4, 0, 0}, 2, {2, 2}}}
{
    Pairing.PerformerBones = 3;
    Pairing.FollowTable = Follow;
    Pairing.FeetTable = Feet;
    FGearModelPack drawn;
    // Entries 0 to 3 are bones 1 to 4, a single chain. With the root that makes five bones,
    // matching the five Follow rows and the five follow records below.
    drawn.Skeleton = {GearSkeletonEntry(-1, GearNoParent), GearSkeletonEntry(-1, 0), GearSkeletonEntry(-1, 1),
                      GearSkeletonEntry(-1, 2)};
    // Performer keeps the address of this object's own Pairing, so the fixture has to stay where
    // it was built for as long as Performer is used.
    Performer.Pairing = &Pairing;
    Performer.PerformerSkeleton = {GearSkeletonEntry(-1, GearNoParent), GearSkeletonEntry(-1, GearNoParent)};
    Performer.Pack = std::make_shared<const FGearModelPack>(std::move(drawn));
    Performer.Follows.resize(5);
    for (FFollowRecord& record : Performer.Follows)
        record.FollowRotation = record.AltFollowRotation = IdentityMatrix3;
    Performer.Follows[3].LocalOffset = {0.0, thigh, 0.0};
    Performer.Follows[4].LocalOffset = {0.0, shin, 0.0};
    FFootRecord foot;
    foot.PerformerAnkleRest = IdentityMatrix3;
    // The reach is the length of the straight leg, the sum of the two offsets given to bones 3 and
    // 4 above.
    foot.LegReach = thigh + shin;
    foot.SolePoints = {{0.0, 0.0, 0.0}};
    foot.PerformerSolePoints = {std::vector<FVector3>{{0.0, 0.0, 0.0}},
                                std::vector<FVector3>{{0.0, 0.0, 0.0}}};
    Performer.Feet = {foot};
    BuildSkeleton(Performer.PerformerSkeleton, PerformerSkeleton);
    for (FBone& bone : PerformerSkeleton)
        bone.World = FFixedTransform::Identity();
    // This has to follow the loop, which would reset the bone. Bone 2 stays at identity, 200 from
    // bone 1 along Y.
    Place(1, {0, -200, 0});
}

void FTestLegPerformer::Place(std::size_t bone, const FLongVector& translation)
{
    // Only the world translation changes, and no other bone moves with it. The index is not
    // checked; bones 0 to 2 exist.
    PerformerSkeleton[bone].World.Translation = translation;
}

FSkeleton FTestLegPerformer::Frame() const
{
    FSkeleton drawn;
    Performer.BuildFrameGeometry(PerformerSkeleton, drawn);
    return drawn;
}

FGearPerformerFuzzInput SplitGearPerformerFuzzInput(FByteSpan input)
{
    FGearPerformerFuzzInput out;
    // The selector byte and the subspan behind it both need at least one byte; an empty input
    // gives the default structure.
    if (input.empty())
        return out;
    out.Pairing = input[0];
    // Five pieces come back even from a short input, the late ones empty, so the fixed indices
    // below hold.
    std::vector<FBytes> pieces = SplitLengthPrefixedPieces(input.subspan(1), 5, out.Operations);
    out.ModelA = std::move(pieces[0]);
    out.MotionA = std::move(pieces[1]);
    out.ModelB = std::move(pieces[2]);
    out.MotionB = std::move(pieces[3]);
    out.ModelRecord = std::move(pieces[4]);
    return out;
}

FBytes MakeGearPerformerFuzzInput(const FGearPerformerFuzzInput& input)
{
    // The braces make a one-byte vector holding the selector. Five empty pieces and two operation
    // bytes then give 1 + 5 * 4 + 2 = 23 bytes.
    FBytes out{input.Pairing};
    const FBytes rest = JoinLengthPrefixedPieces(
        {input.ModelA, input.MotionA, input.ModelB, input.MotionB, input.ModelRecord}, input.Operations);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

} // namespace Varnoth::Test
