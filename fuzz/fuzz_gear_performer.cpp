// Builds a performer of one of the five pairings over model and motion packs from the input, with or
// without a placement, then runs frames over posed performer skeletons from the input (angles,
// translations, world matrices written as they come, hidden bones, skeletons cut short, drawn skeletons
// of the wrong size) and turns poses of any quaternions (none, huge, not numbers) into the drawn model's.
// Every frame keeps the drawn skeleton at the follow records' count, and UBSan stops at any conversion of
// a double that an integer cannot hold.

#include "core/gear/GearPerformer.h"
#include "fuzz/FuzzReader.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearPairFixtures.h"

#include <bit>

using namespace Varnoth;

namespace
{

namespace Operation
{
enum : std::uint32_t
{
    Frame,     // a posed performer skeleton through BuildFrameGeometry
    Pose,      // a pose through ApplyPose
    FixedPose, // ApplyPose with every quaternion zero, or huge
    Count,
};
}

float Float(FFuzzReader& in)
{
    return std::bit_cast<float>(in.Long());
}

void RunFrame(const FGearPerformer& performer, FFuzzReader& in)
{
    FSkeleton skeleton;
    BuildSkeleton(performer.PerformerSkeleton, skeleton);
    const std::uint32_t changes = in.Byte();
    for (std::uint32_t c = 0; c < changes && !in.Empty(); ++c)
    {
        FBone& bone = skeleton[in.Word() % skeleton.size()];
        const std::uint32_t what = in.Byte();
        if (what & 1)
            bone.Angles = {std::int16_t(in.Word()), std::int16_t(in.Word()), std::int16_t(in.Word())};
        if (what & 2)
            bone.Translation = {in.Signed(), in.Signed(), in.Signed()};
        if (what & 4)
            bone.Shown = static_cast<std::uint8_t>(in.Byte());
        bone.RotationChanged = 1;
        bone.WorldChanged = 1;
    }
    ComposeSkeletonMatrices(skeleton, 4096);
    // World matrices as they come, which no composition gives.
    const std::uint32_t written = in.Byte() % 4;
    for (std::uint32_t w = 0; w < written; ++w)
    {
        FBone& bone = skeleton[in.Word() % skeleton.size()];
        for (std::int16_t& e : bone.World.Matrix)
            e = std::int16_t(in.Word());
        bone.World.Translation = {in.Signed(), in.Signed(), in.Signed()};
    }
    const std::uint32_t cut = in.Byte();
    if (cut & 0x80)
        skeleton.resize((cut & 0x7F) % (skeleton.size() + 1));
    FSkeleton drawn(in.Byte() % 4 == 0 ? performer.Follows.size() + 1 : 0);
    performer.BuildFrameGeometry(skeleton, drawn);
    FuzzCheck(drawn.size() == performer.Follows.size());
    // A second frame over the same drawn skeleton, as the callers run them.
    performer.BuildFrameGeometry(skeleton, drawn);
    FuzzCheck(drawn.size() == performer.Follows.size());
}

void RunPose(const FGearPerformer& performer, FPose pose, std::span<const std::uint8_t> visibility)
{
    std::vector<std::uint8_t> drawnVisibility;
    const FPose drawn = ApplyPose(performer, pose, visibility, &drawnVisibility);
    FuzzCheck(drawn.size() == performer.Follows.size() && drawnVisibility.size() == drawn.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearPerformerFuzzInput input = Test::SplitGearPerformerFuzzInput(FByteSpan(data, size));
    TResult<FGearModelPack> packA = ParseGearModelPack(input.ModelA);
    TResult<FGearMotionPack> motionA = ParseGearMotionPack(input.MotionA);
    TResult<FGearModelPack> packB = ParseGearModelPack(input.ModelB);
    TResult<FGearMotionPack> motionB = ParseGearMotionPack(input.MotionB);
    if (!packA || !motionA || !packB || !motionB)
        return 0;
    const FGearPairing& pairing = GearPairings()[input.Pairing % GearPairings().size()];
    FFuzzReader in{input.Operations.data(), input.Operations.size()};

    std::optional<FModelPlacement> placement;
    if (in.Byte() & 1)
        placement = FModelPlacement{std::int16_t(in.Word()), std::int16_t(in.Word()), std::int16_t(in.Word()),
                                    std::int16_t(in.Word())};
    // The header flag the kept pieces refuse, whatever the pack says.
    if (in.Byte() & 1)
        packA->Header.Flags ^= GearModelFlags::OwnTexturePlaces;
    TResult<FGearPerformer> built =
        BuildGearPerformer(pairing, *packA, *motionA, *packB, *motionB, placement);
    if (!built)
    {
        FuzzCheck(!built.ErrorText().empty());
        return 0;
    }
    const FGearPerformer& performer = *built;
    FuzzCheck(performer.Follows.size() == pairing.FollowTable.size() &&
              performer.Feet.size() == pairing.FeetTable.size());
    FuzzCheck(placement.has_value() == (performer.TextureRecords != nullptr));

    for (int op = 0; op < 16 && !in.Empty(); ++op)
        switch (in.Byte() % Operation::Count)
        {
        case Operation::Frame:
            RunFrame(performer, in);
            break;
        case Operation::Pose:
        {
            FPose pose = MakeRestPose(in.Byte() % (performer.PerformerSkeleton.size() + 3));
            const std::uint32_t bones = in.Byte();
            for (std::uint32_t b = 0; b < bones && !pose.empty() && !in.Empty(); ++b)
            {
                FPoseBone& bone = pose[in.Word() % pose.size()];
                bone.Rotation = {Float(in), Float(in), Float(in), Float(in)};
                bone.Translation = {Float(in), Float(in), Float(in)};
            }
            std::vector<std::uint8_t> visibility(in.Byte());
            for (std::uint8_t& v : visibility)
                v = static_cast<std::uint8_t>(in.Byte());
            RunPose(performer, std::move(pose), visibility);
            break;
        }
        case Operation::FixedPose:
        {
            const float value = (in.Byte() & 1) ? 3.0e38f : 0.0f;
            FPose pose = MakeRestPose(performer.PerformerSkeleton.size() + 1);
            for (FPoseBone& bone : pose)
            {
                bone.Rotation = {value, -value, value, value};
                bone.Translation = {value, value, -value};
            }
            RunPose(performer, std::move(pose), {});
            break;
        }
        }
    return 0;
}
