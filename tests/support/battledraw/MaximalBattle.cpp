#include "tests/support/battledraw/MaximalBattle.h"

#include "core/gear/SequenceReads.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/SequenceAssembler.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Varnoth::Test
{
namespace
{

constexpr std::int32_t CombatantObjects = 11;
constexpr std::int32_t CloneObjects = LastCloneSlot - FirstCloneSlot + 1;
constexpr std::int32_t ClonedBone = 2; // half of the tree
constexpr std::size_t AheadBone = 1;
constexpr std::uint8_t UnhandledOpcode = 118;
constexpr FModelPlacement ObjectPlacement{640, 0, 0, 480};

// Stage record fields.
constexpr std::size_t StageScaleField = 836;
constexpr std::size_t TrackPoolField = 840;
constexpr std::size_t TrailCountField = 842;
constexpr std::size_t SoundByteField = 863;
constexpr std::int16_t StageScale = 4096;
constexpr std::int16_t TrackPool = 4096; // 24 objects of 63 bones with two tracks each, and room to spare
constexpr std::int16_t TrailSegments = 16;
constexpr std::uint8_t StageSoundByte = 2;

// The floor: 16 x 8 squares of 512 at height 0.
constexpr std::int32_t FloorColumns = 16;
constexpr std::int32_t FloorRows = 8;
constexpr std::int16_t FloorSide = 512;

[[noreturn]] void Refuse(std::string_view why)
{
    throw std::runtime_error("the maximal battle does not build: " + std::string(why));
}

void Put16(FBytes& out, std::int32_t value)
{
    AppendU16Le(out, static_cast<std::uint16_t>(value));
}

// A model pack whose skeleton has Bones bones: the root the skeleton adds, then an entry per part in a
// binary tree (entry i's parent is entry (i - 1) / 2; entry 0 hangs from the root), without cloth.
FGearModelPackSpec ManyBonePackSpec(std::uint32_t seed)
{
    constexpr std::size_t entries = FMaximalBattle::Bones - 1;
    FGearModelPackSpec spec = MakeTestGearModelPackSpec(seed, entries);
    spec.Skeleton = {GearSkeletonEntry(0, GearNoParent)};
    for (std::size_t entry = 1; entry < entries; ++entry)
        spec.Skeleton.push_back(
            GearSkeletonEntry(static_cast<std::int16_t>(entry), static_cast<std::uint16_t>((entry - 1) / 2)));
    spec.Header.ClothCount = 0;
    spec.Cloths.clear();
    spec.Meshes.clear();
    return spec;
}

// Sequence 0 of every object: two instructions that do nothing, then a wait while the tracks of the
// playing key run (the object parks there while its looping record plays), a wait while any track runs,
// and an opcode without a handler.
FBytes WaitingSequence()
{
    namespace Op = SequenceOpcode;
    FSequenceAssembler code;
    code.Op(Op::NoOp).Op(Op::NoOp).Op(Op::WaitKeyDone, FMaximalBattle::TrackKey).Op(Op::WaitTracksDone);
    code.Op(UnhandledOpcode);
    TResult<FBytes> bytes = code.Finish();
    if (!bytes)
        Refuse(bytes.ErrorText());
    return std::move(bytes).Value();
}

// The key-event track of the object in slot n: frame 0 lights point light n mod 2 on the object and shows
// ShownBone, frame 1 plays two sounds, frame 2 hides the bone, frame 3 puts the light out.
FBytes KeyEventTrack(std::int32_t slot)
{
    const auto light = static_cast<std::uint8_t>(slot & 1);
    FBytes out;
    const auto head = [&out](std::int32_t frame, std::uint8_t kind)
    {
        Put16(out, frame);
        out.push_back(kind);
    };
    // Point light on: light, on, fixed, bone, red, green, blue, x, y, z, strength.
    head(0, 2);
    for (const std::uint8_t b : {light, std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{8},
                                 std::uint8_t{4}, std::uint8_t{2}})
        out.push_back(b);
    for (const std::int32_t w : {0, -200, static_cast<std::int32_t>(10 * slot), 2048})
        Put16(out, w);
    // Bone shown: a spare byte, the bone, shown.
    head(0, 7);
    for (const std::uint8_t b : {std::uint8_t{0}, FMaximalBattle::ShownBone, std::uint8_t{1}})
        out.push_back(b);
    // Sounds: sound, mask (every target), set, second sound, mode.
    head(1, 5);
    for (const std::uint8_t b : {static_cast<std::uint8_t>(1 + slot), std::uint8_t{0}, std::uint8_t{0},
                                 static_cast<std::uint8_t>(40 + slot), std::uint8_t{0}})
        out.push_back(b);
    head(2, 7);
    for (const std::uint8_t b : {std::uint8_t{0}, FMaximalBattle::ShownBone, std::uint8_t{0}})
        out.push_back(b);
    // Point light off: light, off, a spare byte.
    head(3, 2);
    for (const std::uint8_t b : {light, std::uint8_t{0}, std::uint8_t{0}})
        out.push_back(b);
    return out;
}

// The motion pack of combatant n: the looping record, the waiting sequence and the key-event track as
// its sequences 0 and 1, and sound effects long enough to hold an effect set id.
FGearMotionPack CombatantMotion(std::uint32_t seed, std::int32_t slot)
{
    FGearMotionPackSpec spec;
    spec.Records = {WriteLoopingStreamRecord(FMaximalBattle::Bones, FMaximalBattle::StreamFrames)};
    spec.Scripts = {WaitingSequence(), KeyEventTrack(slot)};
    const std::uint32_t s = seed + 100 * static_cast<std::uint32_t>(slot);
    spec.Sounds = {FBytes{}, PatternBytes(24, s), PatternBytes(26, s + 1)};
    TResult<FGearMotionPack> pack = ParseGearMotionPack(WriteGearMotionPack(spec));
    if (!pack)
        Refuse(pack.ErrorText());
    return std::move(pack).Value();
}

std::shared_ptr<const FGearModelPack> CombatantParts(std::uint32_t seed)
{
    TResult<FGearModelPack> pack = ParseGearModelPack(WriteGearModelPack(ManyBonePackSpec(seed)));
    if (!pack)
        Refuse(pack.ErrorText());
    return std::make_shared<const FGearModelPack>(std::move(pack).Value());
}

} // namespace

FMaximalStageFiles MakeMaximalStageFiles(std::uint32_t seed)
{
    FStageModelSpec model;
    model.Pack = ManyBonePackSpec(seed + 7);
    for (std::size_t bone = 0; bone < model.Pack.Skeleton.size(); ++bone)
    {
        const auto at = static_cast<std::int16_t>(40 * bone);
        model.BonePlaces.push_back(
            {at, 0, static_cast<std::int16_t>(-at), static_cast<std::int16_t>(bone % 3)});
    }
    FStageRecordSpec record = MakeTestStageRecordSpec(seed, 0);
    WriteStageI16(record.FixedPart, StageScaleField, StageScale);
    WriteStageI16(record.FixedPart, TrackPoolField, TrackPool);
    WriteStageI16(record.FixedPart, TrailCountField, TrailSegments);
    record.FixedPart[SoundByteField] = StageSoundByte;
    record.Obstacles = {{7800, 0, 3800}};
    record.Sequences = {WaitingSequence(), KeyEventTrack(StageObjectSlot)};
    return {std::move(model), std::move(record)};
}

FBattleStageGraphics ReadMaximalStage(const FMaximalStageFiles& files)
{
    TResult<FBattleStageModel> readModel = ReadBattleStageModel(BuildStageModelFile(files.Model));
    if (!readModel)
        Refuse(readModel.ErrorText());
    TResult<FBattleStageRecord> readRecord = ReadBattleStageRecord(BuildStageRecordFile(files.Record));
    if (!readRecord)
        Refuse(readRecord.ErrorText());
    return {std::move(*readModel), std::move(*readRecord)};
}

namespace
{

// Where combatant n stands: the party in a row near the front, the enemies in a row at the back, far
// enough apart that the performer pushes nobody.
FLongVector CombatantPlace(std::int32_t slot)
{
    if (slot < static_cast<std::int32_t>(PartySlotCount))
        return {1500 + 1200 * slot, 0, 800};
    return {500 + 1000 * (slot - static_cast<std::int32_t>(PartySlotCount)), 0, 3000};
}

} // namespace

FBytes WriteLoopingStreamRecord(std::size_t bones, std::int16_t frames)
{
    FBytes table;
    FBytes streams;
    for (std::size_t h = 0; h < bones; ++h)
    {
        if (h == 0)
        {
            Put16(table, 0xFFFF);
            Put16(table, 0xFFFF);
            Put16(table, 0);
            continue;
        }
        Put16(table, static_cast<std::int32_t>(streams.size()));
        for (std::int16_t f = 0; f < frames; ++f)
            for (std::size_t axis = 0; axis < 3; ++axis)
                Put16(streams, static_cast<std::int32_t>(
                                   (h * 37 + static_cast<std::size_t>(f) * (11 + axis * 5)) & 0xFFF));
        Put16(table, static_cast<std::int32_t>(streams.size()));
        for (std::int16_t f = 0; f < frames; ++f)
            for (const std::int32_t t : {f % 7 - 3, 30 + f % 5, static_cast<std::int32_t>(h % 3)})
                Put16(streams, t);
        Put16(table, 0); // both absolute streams
    }
    FGearRecordSpec spec{.Duration = frames,
                         .Flags = ModelRecordFlags::NoRotationKeys | ModelRecordFlags::NoTranslationKeys,
                         .RotationKeys = static_cast<std::int16_t>(bones - 1)};
    spec.Body = table;
    spec.Body.insert(spec.Body.end(), streams.begin(), streams.end());
    return WriteGearRecord(spec);
}

FMaximalBattle::FMaximalBattle(std::uint32_t seed)
    : FBattleObjectsFixture(seed), Arctangents(MakeTestArctangentTable())
{
    Stage = ReadMaximalStage(MakeMaximalStageFiles(seed));
    const FStageFloorBuilder floor = MakeGridFloor(FloorColumns, FloorRows, FloorSide);
    if (!Floor.Assign(floor.Vertices, floor.Triangles))
        Refuse("the grid floor is refused");
    Objects.ArctangentTable = &Arctangents;
    Objects.SetUpStage(Stage);
    Objects.LoadStageSequences(Stage);
    BuildMaximalBattle(Objects, Rules, seed);
}

void BuildMaximalBattle(FBattleObjects& objects, FRulesFixture& rules, std::uint32_t seed)
{
    const std::shared_ptr<const FGearModelPack> parts = CombatantParts(seed);
    for (std::int32_t slot = 0; slot < CombatantObjects && !objects.HasFault(); ++slot)
    {
        rules.Place(static_cast<std::uint8_t>(slot));
        FGearMotionPack* motion = objects.AddMotionRecord(CombatantMotion(seed, slot));
        objects.MakeObject(slot, 0, motion, parts, ObjectPlacement);
        if (!objects.IsInUse(slot))
            break;
        FBattleObject& object = *objects.Slots[static_cast<std::size_t>(slot)];
        object.Skeleton[0].Translation = CombatantPlace(slot);
        object.Skeleton[0].Angles.Y = static_cast<std::int16_t>(slot < 3 ? 2048 : 0);
    }
    for (std::int32_t clone = 0; clone < CloneObjects && !objects.HasFault(); ++clone)
        objects.CloneObject(clone % CombatantObjects, ClonedBone, 0);

    // Every bone of every object under the looping record of its motion pack (the stage, whose archive has
    // no records, plays combatant 0's); the clones took their bones' tracks from their sources, so every
    // model starts its record afresh.
    for (const std::int32_t slot : FMaximalBattle::FilledSlots())
    {
        if (objects.HasFault() || !objects.IsInUse(slot) || !objects.IsInUse(0))
            break;
        FBattleObject& object = *objects.Slots[static_cast<std::size_t>(slot)];
        FGearMotionPack& records = slot == StageObjectSlot ? *objects.Slots[0]->Motion : *object.Motion;
        objects.StartRecordTracks(object, FindPackRecord(objects, records, 0), 1, FMaximalBattle::TrackKey);
        // Every track of the record restarts on the same frame, which no track reports as running: one track
        // runs half a loop ahead, so that some track of the key runs on every frame.
        if (FModelTrack* ahead = objects.Tracks.At(object.Skeleton[AheadBone].RotationTrack))
            ahead->Frame = FMaximalBattle::StreamFrames / 2;

        const std::optional<std::uint32_t> events = object.Motion->ScriptOffset(1);
        if (!events)
            Refuse("an object's motion pack lacks its key-event track");
        FObjectSequenceState& state = object.Sequence;
        state.KeyEventFrame = 0;
        state.KeyEventLimit = FMaximalBattle::KeyEventLoop;
        state.KeyEventIndex = 0;
        state.KeyEventCount = FMaximalBattle::KeyEvents;
        state.KeyEventReader = {object.Motion, *events};
        state.LoopReader = state.KeyEventReader;
    }
}

std::vector<std::int32_t> FMaximalBattle::FilledSlots()
{
    std::vector<std::int32_t> slots;
    for (std::int32_t slot = 0; slot < CombatantObjects; ++slot)
        slots.push_back(slot);
    for (std::int32_t slot = FirstCloneSlot; slot <= LastCloneSlot; ++slot)
        slots.push_back(slot);
    slots.push_back(StageObjectSlot);
    return slots;
}

FSequenceReader FMaximalBattle::ParkedAt(std::int32_t slot) const
{
    const FBattleObject& object = *Objects.Slots[static_cast<std::size_t>(slot)];
    if (object.Motion == nullptr)
        return {};
    const std::optional<std::uint32_t> start = object.Motion->ScriptOffset(0);
    return start ? FSequenceReader{object.Motion, *start + ParkedOffset} : FSequenceReader{};
}

} // namespace Varnoth::Test
