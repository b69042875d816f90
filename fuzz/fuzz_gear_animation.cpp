// Animates a model and motion pack from the input: tracks started from random records and directly, then
// stepped 64 times; a pose track read; the parts relit; the cloths built, stepped and emitted 16 times;
// the model instantiated into a VRAM image. Every read stays inside the pack, every handle a bone keeps
// names a track in use, and every walk ends.

#include "core/gear/Cloth.h"
#include "core/gear/GearModelInstance.h"
#include "core/gear/ModelRelight.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/PoseTrackRead.h"
#include "core/gear/SequenceReads.h"
#include "fuzz/FuzzReader.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/TestModelModule.h"
#include "tests/support/graphics/ArctangentFixture.h"

using namespace Varnoth;

namespace
{

namespace Operation
{
// The values run on from 0 and Count closes them, so the remainder by Count always names an
// operation. A new one belongs before Count, and inserting it changes what stored inputs do.
enum : std::uint32_t
{
    RecordTracks,
    KeyPoseTracks,
    RecordPose,
    TurnRoot,
    BoneTrack,
    AimTrack,
    BonePose,
    ShowBone,
    Release,
    Count,
};
}

// Run after every operation and step. Whatever frees a track must also clear the handle its bone
// keeps; a handle left behind points at a track no longer in use, and aborts here.
void CheckHandles(const FNamedModule& module, const FSequencedModel& model)
{
    for (const FBone& bone : model.Skeleton)
        for (const std::int16_t handle : {bone.RotationTrack, bone.TranslationTrack, bone.ScaleTrack})
            FuzzCheck(handle == NoTrack ||
                      (module.Tracks.At(handle) != nullptr && module.Tracks.At(handle)->InUse == 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearAnimationFuzzInput input = Test::SplitGearAnimationFuzzInput(FByteSpan(data, size));
    // The rest needs both packs, so an input where either does not parse ends early.
    TResult<FGearModelPack> parsed = ParseGearModelPack(input.ModelPack);
    TResult<FGearMotionPack> motionParsed = ParseGearMotionPack(input.MotionPack);
    if (!parsed || !motionParsed)
        return 0;
    const FGearModelPack& pack = *parsed;
    // Not const, because the module is handed its address as an owned pack. It and the arctangent
    // table are declared before the module and so outlive it.
    FGearMotionPack& motion = *motionParsed;
    FFuzzReader in{input.Operations.data(), input.Operations.size()};

    const FArctangentTable table = Test::MakeTestArctangentTable();
    Test::FTestModelModule module;
    module.Owned = {&motion};
    module.ArctangentTable = &table;
    // Three tracks for each bone, one per kind of handle, and three over: 10 bones give 33.
    module.Tracks.Reset(3 * static_cast<std::uint32_t>(pack.Skeleton.size()) + 3, (in.Byte() & 1) != 0);
    FSequencedModel model;
    BuildSkeleton(pack.Skeleton, model.Skeleton);
    model.ModelScale = pack.Header.ModelScale;
    model.CurrentKey = static_cast<std::uint8_t>(in.Byte());
    model.TargetPoint = {std::int16_t(in.Word()), std::int16_t(in.Word()), std::int16_t(in.Word())};
    // Each call draws one more byte, so the record number runs from 0 to 255 whether or not the
    // pack has that many. The repeat answer is not used.
    const auto record = [&]
    {
        bool repeat = false;
        return FindModelRecord(module, &motion, pack.Header.DefaultRecord, std::int32_t(in.Byte()), repeat);
    };
    // Bones a little past the skeleton too, for the faults of the look-up.
    const auto bone = [&] { return std::int32_t(in.Word() % (model.Skeleton.size() + 2)) - 1; };

    // Stops at the first fault, since every later check is about a module that still works.
    for (int op = 0; op < 24 && !in.Empty() && !module.HasFault(); ++op)
    {
        switch (in.Byte() % Operation::Count)
        {
        case Operation::RecordTracks:
        {
            // Drawn in a statement of its own, so its byte is read before those of the arguments
            // below, whose order C++ leaves open.
            const FModelRecord r = record();
            module.StartRecordTracks(model, r, std::uint8_t(in.Byte()), std::uint8_t(in.Byte()));
            break;
        }
        case Operation::KeyPoseTracks:
        {
            const FModelRecord r = record();
            module.StartKeyPoseTracks(model, r, std::int32_t(in.Word()), std::uint8_t(in.Byte()),
                                      std::uint8_t(in.Byte()), std::uint8_t(in.Byte()));
            break;
        }
        case Operation::RecordPose:
            module.ApplyRecordPose(model, record());
            break;
        case Operation::TurnRoot:
            module.TurnRoot(model, std::int16_t(in.Word()), std::int16_t(in.Word()), std::int16_t(in.Word()),
                            std::int16_t(in.Word()));
            break;
        case Operation::BoneTrack:
        {
            // With 10 bones this gives -1 to 10: one below the skeleton, the ten bones and one
            // past it.
            const std::int32_t b = bone();
            const std::uint8_t flags = std::uint8_t(in.Byte());
            // The remainder keeps the mode within 0 to 3, while flags and key take any byte.
            const std::uint8_t mode = std::uint8_t(in.Byte() % 4);
            const std::uint8_t key = std::uint8_t(in.Byte());
            const std::uint8_t repeat = std::uint8_t(in.Byte() & 1);
            // The six values are read in order before the call, so the last word of the operation
            // is the one passed after them.
            std::int16_t values[6];
            for (std::int16_t& v : values)
                v = std::int16_t(in.Word());
            module.StartBoneTrack(model, b, flags, mode, key, repeat, values, std::int16_t(in.Word()));
            break;
        }
        case Operation::AimTrack:
            module.StartAimTrack(model, (in.Byte() & 1) != 0, std::int16_t(in.Word()),
                                 std::int16_t(in.Word()), std::int16_t(in.Word()));
            break;
        case Operation::BonePose:
        {
            const std::int32_t b = bone();
            const std::uint8_t flags = std::uint8_t(in.Byte());
            module.SetBonePose(model, b, flags, std::int16_t(in.Word()), std::int16_t(in.Word()),
                               std::int16_t(in.Word()));
            break;
        }
        case Operation::ShowBone:
        {
            const std::int32_t b = bone();
            module.ShowBone(model, b, std::uint8_t(in.Byte()));
            break;
        }
        case Operation::Release:
        {
            // One byte picks among the three ways to release: by bone, by key, or all that are not
            // pinned.
            const std::uint32_t which = in.Byte();
            if (which % 3 == 0)
                module.ReleaseBoneTracks(model, bone(), std::uint8_t(in.Byte()));
            else if (which % 3 == 1)
                module.ReleaseTracksOfKey(model, std::uint8_t(in.Byte()));
            else
                module.ReleaseUnpinnedTracks(model);
            break;
        }
        }
        CheckHandles(module, model);
    }
    for (int step = 0; step < 64 && !module.HasFault(); ++step)
    {
        (void)StepModelTracks(module, model);
        // Composed after the step, so the matrices follow the pose the tracks have just written.
        ComposeSkeletonMatrices(model.Skeleton, model.ModelScale);
        // Checked on every step, because tracks can also end here and not only through a release.
        CheckHandles(module, model);
    }

    // The pose record runs from -8 to 247 and the base record from -128 to 127, so negative
    // numbers reach the reader as well.
    const std::int32_t poseRecord = std::int32_t(in.Byte()) - 8;
    const std::int32_t baseRecord = std::int32_t(in.Byte()) - 128;
    // Reads from the pack's own skeleton, so the tracks played above have no bearing on the
    // result.
    const TResult<FGearPoseTrack> track = ReadGearPoseTrack(pack.Skeleton, motion, poseRecord, baseRecord);
    if (track)
        for (const FPose& pose : track->Track)
            FuzzCheck(pose.size() == pack.Skeleton.size() + 1);
    else
        FuzzCheck(track.ErrorText().starts_with("a gear's pose track: "));

    // The mask keeps each value within 0 to 1023; 0xFFFF becomes 1023.
    const FModelPlacement placement{std::int16_t(in.Word() & 0x3FF), std::int16_t(in.Word() & 0x3FF),
                                    std::int16_t(in.Word() & 0x3FF), std::int16_t(in.Word() & 0x3FF)};
    FModelLightState light;
    light.Given = (in.Byte() & 1) != 0;
    light.Block.LightMatrix.At(0, 2) = 4096;
    light.Block.ColourMatrix.At(0, 0) = 4096;
    // May come back empty, which is accepted. A result has to name existing parts, and the part
    // number is tested first because the second half of the check indexes with it.
    const auto lit = RelightModelPolygons(pack.Parts, model.Skeleton, 2, placement, light);
    if (lit)
        for (const FModelLitPart& part : *lit)
            FuzzCheck(part.Part < pack.Parts.size() &&
                      part.TextureWords.size() == pack.Parts[part.Part].Primitives.size());

    std::optional<std::vector<FCloth>> cloths = BuildGearCloths(pack, placement);
    if (cloths)
    {
        FGeometryState state;
        state.Transform = FFixedTransform::Identity();
        // The remainder keeps its sign, so both values lie between -4095 and 4095; the third is
        // fixed.
        state.Transform.Translation = {in.Signed() % 4096, in.Signed() % 4096, 600};
        state.ProjectionDistance = 256;
        state.AverageZFactor3 = 0x155;
        // Never cleared, so the triangles of all cloths and frames pile up in it.
        std::vector<FLitTriangle> out;
        for (int frame = 0; frame < 16; ++frame)
            for (std::size_t c = 0; c < cloths->size(); ++c)
            {
                FCloth& cloth = (*cloths)[c];
                // Marks where this cloth's triangles begin, so that the checks below look only at
                // what this call adds.
                const std::size_t before = out.size();
                (void)cloth.Step({std::int16_t(in.Word()), std::int16_t(in.Word()), std::int16_t(in.Word())},
                                 std::int32_t(in.Word()), std::int16_t(in.Word()));
                EmitClothTriangles(cloth, state, std::uint8_t(in.Byte() & 1), 0xFFFF, 0, 1, std::uint8_t(c),
                                   out);
                // A cloth may emit fewer triangles than it has, but never more.
                FuzzCheck(out.size() - before <= cloth.Triangles.size());
                for (std::size_t t = before; t < out.size(); ++t)
                    for (const std::uint32_t id : out[t].Ids)
                        FuzzCheck((id & 0xFFFF) < cloth.Points.size());
            }
    }

    FVram vram;
    const auto identities = InstantiateGearModel(vram, pack, placement, pack.Textures, placement);
    // A texture may come without a palette; one that is there has 16 or 256 entries.
    for (const FTextureUse& identity : identities)
        FuzzCheck(identity.Palette == nullptr || identity.Palette->size() == 16 ||
                  identity.Palette->size() == 256);
    return 0;
}
