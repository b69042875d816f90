/*
 * Builds a four-bone gear in memory and wires it into a gear performer set, so that poses and
 * motion can be tested without a disc. The model and motion specs become packs, the packs become a
 * gear record, and the last constructor copies that record into the set, places its packs in slot
 * 0 and adds the one entry pointing there. Tests vary the motion by swapping rest poses for height
 * tracks. Build() comes after construction and gives the entry its pose set; until then Set is
 * null.
 */
#include "tests/support/fielddraw/GearPoseFixtures.h"

#include "core/gear/GearModelRecord.h"
#include "core/gear/SequenceReads.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

namespace Varnoth::Test
{
namespace
{

// The default tracks reach record 25, so a smaller count would silently drop that one.
constexpr std::int32_t PoseGearRecords = 26;
constexpr FModelPlacement PoseGearPlacement{640, 0, 0, 480};
// Bone 1's translation stream, y only (the x and z axes skipped), of absolute values.
constexpr std::uint8_t TranslationYStream = 0x50;

// Bones 1 to 4 at rest: translations from their parents.
FBytes WriteRestRecord()
{
    FGearRecordSpec spec{.Duration = 1, .SinglePose = 1, .RotationKeys = 4, .TranslationKeys = 4};
    // Row k is bone k + 1, relative to its parent. The foot stands at -100 + 50 + 45 = -5 and its
    // triangle ends 10 lower, at PoseGearBottom; the head at -100 - 30 = -130 gives PoseGearTop.
    // Those constants must follow any change of these heights.
    const std::int16_t rest[4][3] = {{0, PoseGearRestHeight, 0}, {10, 50, 0}, {0, 45, 0}, {-10, -30, 0}};
    for (const auto& t : rest)
    {
        for (int axis = 0; axis < 3; ++axis)
            AppendU16Le(spec.Body, 0); // no turn
        for (const std::int16_t value : t)
            AppendU16Le(spec.Body, static_cast<std::uint16_t>(value));
    }
    return WriteGearRecord(spec);
}

} // namespace

// Each bone takes a six-byte entry, so the heights start at body byte 12, two bytes a key: four
// keys make a body of 20 bytes. The duration is the number of keys.
FBytes WriteLiftTrackRecord(const std::vector<std::int16_t>& heights, std::int16_t length)
{
    FGearRecordSpec spec{.Duration = static_cast<std::int16_t>(heights.size()),
                         .Flags = ModelRecordFlags::NoRotationKeys | ModelRecordFlags::NoTranslationKeys,
                         .RotationKeys = 1,
                         .Length = length};
    // Per bone: the rotation stream's offset, the translation stream's offset and their kinds; bone 0 has
    // neither, bone 1 a translation stream at the streams' start.
    for (const std::uint16_t word : {0xFFFF, 0xFFFF})
        AppendU16Le(spec.Body, word);
    spec.Body.insert(spec.Body.end(), {0, 0});
    for (const std::uint16_t word : {0xFFFF, 0x0000})
        AppendU16Le(spec.Body, word);
    spec.Body.insert(spec.Body.end(), {0, TranslationYStream});
    for (const std::int16_t height : heights)
        AppendU16Le(spec.Body, static_cast<std::uint16_t>(height));
    return WriteGearRecord(spec);
}

FGearModelPackSpec MakePoseGearModelSpec(std::uint32_t seed)
{
    FGearModelPackSpec spec = MakeTestPlacedGearSpec(seed, 4);
    for (FMdlPartSpec& part : spec.Model.Parts)
        part.Vertices = {{-2, 0, 0}, {2, 0, 0}, {0, 10, 0}};
    // Parents are counted from 0 in this list, while the pose records count bones from 1: the
    // third entry's parent 1 is bone 2, the leg.
    spec.Skeleton = {GearSkeletonEntry(0, GearNoParent), GearSkeletonEntry(1, 0), GearSkeletonEntry(2, 1),
                     GearSkeletonEntry(3, 0)};
    spec.SkeletonStop = 4;
    return spec;
}

FGearMotionPackSpec MakePoseGearMotionSpec(const FPoseGearOptions& options)
{
    FGearMotionPackSpec spec = MakeTestPlacedGearMotionSpec(1);
    spec.Records.assign(PoseGearRecords, WriteRestRecord());
    // Tracks apply in order, so the later of two for one record wins; numbers outside 0 to 25 are
    // ignored.
    for (const auto& [record, track] : options.Tracks)
        if (record >= 0 && record < PoseGearRecords)
            spec.Records[static_cast<std::size_t>(record)] =
                WriteLiftTrackRecord(track.Heights, track.Length);
    return spec;
}

FGearRecord MakePoseGearRecord(const FGearRecordKey& key, const FGearModelPackSpec& model,
                               const FGearMotionPackSpec& motion)
{
    FGearRecord record;
    record.Key = key;
    TResult<FGearModel> files = MakeTestGearFiles(model, motion);
    // On failure the caller gets a record with nothing but its key filled in.
    if (!files)
        return record;
    record.Files.ModelPack = std::move(files->ModelPack);
    record.Files.MotionPack = std::move(files->MotionPack);
    // Read from the record's own pack, since the one in files has been moved from.
    record.ModelRecord = ReadGearModelRecord(record.Files.MotionPack);
    record.Failed = 0;
    record.TexturePlace = 0;
    return record;
}

FPoseGearPerformers::FPoseGearPerformers(const FPoseGearOptions& options, std::int16_t gear)
    : FPoseGearPerformers(MakePoseGearModelSpec(), MakePoseGearMotionSpec(options), gear)
{
}

FPoseGearPerformers::FPoseGearPerformers(const FGearModelPackSpec& model, const FGearMotionPackSpec& motion,
                                         std::int16_t gear)
    : FPoseGearPerformers(MakePoseGearRecord({0, gear, 0}, model, motion), gear)
{
}

FPoseGearPerformers::FPoseGearPerformers(const FGearRecord& record, std::int16_t gear)
    : Table(MakeTestArctangentTable()), Gear(gear)
{
    // Held by pointer, so Record stays valid if Records grows.
    Performers.Records.push_back(std::make_unique<FGearRecord>(record));
    Record = Performers.Records.back().get();
    Record->Key = {0, gear, 0};

    FPerformerModelSet set;
    set.Models = std::make_unique<FGearModels>();
    // The models point into this fixture; Table is declared before Performers and so outlives
    // them.
    set.Models->ArctangentTable = &Table;
    set.Tints.fill({128, 128, 128});
    (void)set.Models->Begin(1, 0);
    (void)set.Models->PlaceModelPack(0, Record->Files.ModelPack, Record->Files.MotionPack, PoseGearPlacement);
    set.Models->ClearPendingUploads();
    Performers.ModelSets.push_back(std::move(set));
    if (FGearModelSlot* slot = Models().Slot(0))
    {
        slot->StateWord |= 1;
        slot->Visible = 0;
    }

    FGearPerformerEntry& entry = Performers.AddEntry(7);
    entry.ModelSet = 0;
    entry.Slot = 0;
    entry.NotReady = 0;
    entry.GearByte = gear;
    entry.DrawnThisFrame = 1;
    entry.DrawnLastFrame = 1;
    entry.MotionKind = 1;
    entry.Scale = 1.0f;
}

bool FPoseGearPerformers::Build(const FKnownGearSprite* row)
{
    FGearModelSlot* slot = Models().Slot(0);
    if (slot == nullptr)
        return false;
    // Set is assigned before the build, so after a failed one it still leads to the set marked
    // Failed.
    Set = &FindPoseSet(Performers, *Record, row, Gear, nullptr);
    if (!BuildPoseSet(Performers, *Set, *slot))
    {
        Set->Failed = 1;
        return false;
    }
    Entry().PoseSet = Set;
    return true;
}

} // namespace Varnoth::Test
