/*
 * Checks how the battle objects module sets up a stage, hands out and frees its 32 object slots,
 * and keeps the motion and extension records the objects point at. Most tests build a fixture
 * whose module is linked to a geometry state and a host that records its calls, fill slots through
 * Place, make one call and compare the slots left, the fault text, the let-go list and the host
 * calls. Two ways of emptying slots are held apart: SetUpStage forgets them without touching what
 * they hold, while FreeSlot releases tracks, sound effects, motion and gear places. Stage values
 * are written straight into a copy of the fixture's stage record at fixed byte offsets.
 */
#include "core/battledraw/BattleObjects.h"

#include "core/graphics/GeometryState.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleObjectsFixture;
using Test::FRecordedHostCall;

// Byte offsets into the stage record. The two counts are neighbouring 16-bit words, the light
// direction and colour are three words each, and the ambient colour is three single bytes at 1140
// to 1142.
constexpr std::size_t TrackCountField = 840;
constexpr std::size_t TrailCountField = 842;
constexpr std::size_t LightDirectionField = 1124;
constexpr std::size_t LightColourField = 1132;
constexpr std::size_t AmbientField = 1140;

// A stored fault carries the module name and a colon before its message, so expected texts are
// built the same way and compared whole.
std::string Fault(const char* message)
{
    return std::string(BattleObjectsModuleName) + ": " + message;
}

// The slot must be in range. The cast turns -1 into a huge index, so callers that try bad slots
// must not come through here.
FBattleObject& Place(FBattleObjects& objects, std::int32_t slot)
{
    return objects.Slots[static_cast<std::size_t>(slot)].Make();
}

// Slots come out in ascending order, so the result can be compared directly with a sorted list.
std::vector<std::int32_t> SlotsInUse(const FBattleObjects& objects)
{
    std::vector<std::int32_t> used;
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(BattleObjectSlotCount); ++slot)
        if (objects.IsInUse(slot))
            used.push_back(slot);
    return used;
}

// Ascending like SlotsInUse, whatever order the freed slots are named in. An empty list gives
// every slot, which is what a refused call should leave.
std::vector<std::int32_t> AllSlotsBut(std::initializer_list<std::int32_t> freed)
{
    std::vector<std::int32_t> used;
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(BattleObjectSlotCount); ++slot)
        if (std::find(freed.begin(), freed.end(), slot) == freed.end())
            used.push_back(slot);
    return used;
}

// Negative values go in as their two's complement, so -3 is stored as 65533. A write that does not
// fit the record fails the test here instead of showing up later as a wrong result.
void PutWord(FBattleStageGraphics& stage, std::size_t offset, std::int16_t value)
{
    EXPECT_TRUE(WriteU16Le(stage.Record.Bytes, offset, static_cast<std::uint16_t>(value)));
}

// Three words without gaps: a point at 1124 fills 1124, 1126 and 1128.
void PutPoint(FBattleStageGraphics& stage, std::size_t offset, const FShortVector& point)
{
    PutWord(stage, offset, point.X);
    PutWord(stage, offset + 2, point.Y);
    PutWord(stage, offset + 4, point.Z);
}

// Bytes 0, 1, 2, ... of the given length.
FBytes Counting(std::size_t size)
{
    // The values wrap after 255, but the sizes used here stay at 64 or less, so a byte's value is
    // its position and a compared range shows exactly where it was cut.
    FBytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

// A motion record whose sound effects lie at [start, end) of bytes 0, 1, 2, ...
FGearMotionPack SoundMotion(std::size_t size, std::uint32_t start, std::uint32_t end)
{
    // The range is not checked against the size, which lets the tests build records whose sound
    // effects end or even start past their bytes.
    FGearMotionPack motion;
    motion.Bytes = Counting(size);
    motion.HasSoundEffects = true;
    motion.SoundStart = start;
    motion.SoundEnd = end;
    return motion;
}

// Half open: end is left out, so 4 to 30 gives 26 bytes. Both ends must lie within the bytes, with
// start not past end.
FBytes Slice(const FBytes& bytes, std::size_t start, std::size_t end)
{
    return FBytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                  bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// Many defaults are not zero, so clearing this memory to zero would not give a fresh module. A
// const object is used because nothing but construction may have set the values.
TEST(BattleObjectsTests, ConstructionLeavesEveryMemberAtItsDefault)
{
    const FBattleObjects objects;
    EXPECT_FALSE(objects.HasFault());
    EXPECT_STREQ(objects.ModuleName(), BattleObjectsModuleName);
    EXPECT_EQ(objects.Rules, nullptr);
    EXPECT_EQ(objects.Stage, nullptr);
    EXPECT_EQ(objects.Host, nullptr);
    EXPECT_EQ(objects.FixSwitches, nullptr);
    EXPECT_EQ(objects.SetupByte, 0);
    EXPECT_EQ(objects.GearByte, 1);

    const FStagePulse& pulse = objects.StagePulse;
    EXPECT_EQ(pulse.StepPhase, 0);
    EXPECT_EQ(pulse.LightAngle, 0);
    EXPECT_EQ(pulse.GlowAngle, 0);
    EXPECT_EQ(pulse.StageReady, 1);
    EXPECT_EQ(pulse.Value, 2);
    EXPECT_EQ(objects.SceneClutAnimation.Active, 0);
    EXPECT_EQ(objects.SceneClutAnimation.Link, -1);
    EXPECT_EQ(objects.SceneClutAnimation.LastLevel, -1);

    // Track handles start at 0, so an unset handle has to be -1; a zero would name a real track.
    for (std::int16_t track : objects.ModelCamera.Tracks)
        EXPECT_EQ(track, -1);
    EXPECT_EQ(objects.ModelCamera.FloorTriangle, -1);
    EXPECT_EQ(objects.ModelCamera.FloorHeight, 32000);
    EXPECT_EQ(objects.ModelCamera.FloorKey, -1);
    EXPECT_EQ(objects.LightMatrix, (std::array<std::int16_t, 9>{}));
    EXPECT_EQ(objects.ColourMatrix, (std::array<std::int16_t, 9>{}));
    EXPECT_EQ(objects.GearLoadsQueued, 0);
    EXPECT_EQ(objects.GearFilesWaiting, 0);
    EXPECT_EQ(objects.GearPlaceBits, 0);
    EXPECT_EQ(objects.PartyGearPlaces, (std::array<std::int8_t, 3>{-1, -1, -1}));
    EXPECT_TRUE(SlotsInUse(objects).empty());

    // These are the values a slot's object starts from, and the next test expects Reset to bring
    // them back.
    const FBattleObject record;
    EXPECT_EQ(record.CurrentKey, 255);
    EXPECT_EQ(record.Animated, 1);
    EXPECT_EQ(record.AnswerBit, 0);
    EXPECT_EQ(record.DepthShade, 107);
    EXPECT_EQ(record.Sequence.AttachParent, 255);
    EXPECT_EQ(record.Motion, nullptr);
    EXPECT_EQ(record.Extension, nullptr);
}

// Reset must restore the non-zero defaults as well as empty the vectors. The skeleton's capacity
// has to survive, so assigning a fresh record over the old one would not be enough.
TEST(BattleObjectsTests, ResetGivesANewRecordButKeepsTheSkeletonsStorage)
{
    FBattleObject object;
    object.Skeleton.resize(8);
    object.Trails.resize(2);
    object.Animated = 0;
    object.AnswerBit = 1;
    object.DepthShade = 3;
    object.CurrentKey = 4;
    object.HeaderValue = 300;
    object.Sequence.AttachParent = 1;
    // Taken after the resize, because the vector may reserve more than the eight bones asked for.
    const std::size_t capacity = object.Skeleton.capacity();

    object.Reset();
    EXPECT_TRUE(object.Skeleton.empty());
    EXPECT_EQ(object.Skeleton.capacity(), capacity);
    EXPECT_TRUE(object.Trails.empty());
    EXPECT_EQ(object.Animated, 1);
    EXPECT_EQ(object.AnswerBit, 0);
    EXPECT_EQ(object.DepthShade, 107);
    EXPECT_EQ(object.CurrentKey, 255);
    EXPECT_EQ(object.HeaderValue, 0);
    EXPECT_EQ(object.Sequence.AttachParent, 255);
}

// The count is a signed word: 65533 reads as -3 and is refused like 0. The pool starts as a
// growable one of 7, so a refused count shows as 7 and still growable, and an accepted 1 as a
// fixed pool of 1.
TEST(BattleObjectsTests, SetUpStageResetsTheTrackPoolOnlyForAPositiveCount)
{
    struct FCase
    {
        std::uint16_t Stored;
        std::optional<std::string> Fault;
        std::size_t PoolSize;
    };
    const FCase cases[] = {
        {0, Fault("the stage asks for a track pool of 0"), 7},
        {65533, Fault("the stage asks for a track pool of -3"), 7},
        {1, std::nullopt, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Stored);
        FBattleObjectsFixture f;
        f.Objects.Tracks.Reset(7, true);
        FBattleStageGraphics stage = f.Stage;
        PutWord(stage, TrackCountField, static_cast<std::int16_t>(c.Stored));
        f.Objects.SetUpStage(stage);
        EXPECT_EQ(f.Objects.Fault(), c.Fault);
        EXPECT_EQ(f.Objects.Tracks.Size(), c.PoolSize);
        EXPECT_EQ(f.Objects.Tracks.Growable(), c.Fault.has_value());
        // The stage is linked even when its track count is refused, so a fault here does not mean
        // that the module has no stage.
        EXPECT_EQ(f.Objects.Stage, &stage);
    }
}

// The list holds the count plus one, with negative counts taken as 0: 5 gives 6 records, and -2,
// -1 and 0 all give 1. The list is therefore never empty after set-up.
TEST(BattleObjectsTests, SetUpStageKeepsATrailSinkRecordWhateverTheCount)
{
    struct FCase
    {
        std::int16_t Count;
        std::size_t Size;
    };
    for (const FCase& c : {FCase{-2, 1}, FCase{-1, 1}, FCase{0, 1}, FCase{5, 6}})
    {
        SCOPED_TRACE(c.Count);
        FBattleObjectsFixture f;
        FBattleStageGraphics stage = f.Stage;
        PutWord(stage, TrailCountField, c.Count);
        f.Objects.SetUpStage(stage);
        ASSERT_EQ(f.Objects.TrailSegments.size(), c.Size);
        for (const FTrailSegment& segment : f.Objects.TrailSegments)
        {
            // The age and pair are checked by value as well, because the comparison with a default
            // segment would still pass if the defaults themselves changed.
            EXPECT_EQ(segment.Age, -1);
            EXPECT_EQ(segment.Pair, 1);
            EXPECT_EQ(segment, FTrailSegment{});
        }
    }
}

// Set-up drops the objects but not what they point at: no record is let go, no sound effects are
// unloaded and the host is not called. Code that needs those releases must free the slots before
// setting up a stage.
TEST(BattleObjectsTests, SetUpStageForgetsTheSlotsWithoutReleasingTheirRecords)
{
    FBattleObjectsFixture f;
    FGearMotionPack* motion = f.Objects.AddMotionRecord({});
    FExtensionRecord* extension = f.Objects.AddExtensionRecord({});
    for (std::int32_t slot : {0, 4, 20, 31})
    {
        // Each object claims to own the motion record, so freeing any of them would put it on the
        // let-go list. The empty list checked below proves that set-up did not go through
        // FreeSlot.
        FBattleObject& object = Place(f.Objects, slot);
        object.Motion = motion;
        object.OwnsMotion = 1;
        object.Extension = extension;
    }
    f.Objects.ModelCamera.Tracks.fill(3);
    f.Objects.TrailWord = 9;
    f.Objects.PointLights[0].Strength = 5;
    f.Objects.PointLights[1].Strength = 6;
    // Filled by member order, so a member added or moved in FStagePulse changes this line's
    // meaning. The 3, 4 and 10 are found again below in LightWave, Glow and PerformingObject,
    // which set-up keeps, while the phase, angles and flags return to their starting values.
    f.Objects.StagePulse = {7, 1, 2, 3, 4, {5, 6, 7}, 0, 8, 9, 10, 11, 12};

    FBattleStageGraphics stage = f.Stage;
    // The count has to be positive, or set-up would record a fault and leave the pool alone.
    PutWord(stage, TrackCountField, 16);
    f.Objects.SetUpStage(stage);
    ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
    EXPECT_EQ(f.Objects.Tracks.Size(), 16u);
    EXPECT_TRUE(SlotsInUse(f.Objects).empty());
    EXPECT_TRUE(f.Objects.LetGo.empty());
    EXPECT_TRUE(f.Objects.IsOwnModel(motion));
    EXPECT_TRUE(f.Host.Calls.empty());
    for (std::int16_t track : f.Objects.ModelCamera.Tracks)
        EXPECT_EQ(track, -1);
    EXPECT_EQ(f.Objects.TrailWord, 0);
    EXPECT_EQ(f.Objects.PointLights[0].Strength, 0);
    EXPECT_EQ(f.Objects.PointLights[1].Strength, 0);

    const FStagePulse& pulse = f.Objects.StagePulse;
    EXPECT_EQ(pulse.StepPhase, 0);
    EXPECT_EQ(pulse.LightAngle, 0);
    EXPECT_EQ(pulse.GlowAngle, 0);
    EXPECT_EQ(pulse.LightWave, 3);
    EXPECT_EQ(pulse.Glow, 4);
    EXPECT_EQ(pulse.StageReady, 1);
    EXPECT_EQ(pulse.PerformSignalledFlag, 0);
    EXPECT_EQ(pulse.SpareFlag, 0);
    EXPECT_EQ(pulse.PerformingObject, 10);
}

// The direction fills the first row of the light matrix and the colour the first column of the
// colour matrix. That makes a single light: its one direction result scales all three colour
// channels.
TEST(BattleObjectsTests, SetUpStageSetsTheLightsAndTheGeometrysColours)
{
    FBattleObjectsFixture f;
    FBattleStageGraphics stage = f.Stage;
    PutPoint(stage, LightDirectionField, {100, -200, 300});
    PutPoint(stage, LightColourField, {4096, 2048, -1});
    EXPECT_TRUE(WriteU8(stage.Record.Bytes, AmbientField, 1));
    EXPECT_TRUE(WriteU8(stage.Record.Bytes, AmbientField + 1, 128));
    EXPECT_TRUE(WriteU8(stage.Record.Bytes, AmbientField + 2, 255));
    // Filled with 77 so that the six entries the stage does not supply are seen to be cleared, not
    // just left at zero.
    f.Objects.LightMatrix.fill(77);
    f.Objects.ColourMatrix.fill(77);

    f.Objects.SetUpStage(stage);
    const std::array<std::int16_t, 9> lights{100, -200, 300, 0, 0, 0, 0, 0, 0};
    const std::array<std::int16_t, 9> colours{4096, 0, 0, 2048, 0, 0, -1, 0, 0};
    EXPECT_EQ(f.Objects.LightMatrix, lights);
    EXPECT_EQ(f.Objects.ColourMatrix, colours);
    EXPECT_EQ(f.Geometry.ColourMatrix.Matrix, colours);
    // Ambient bytes are scaled by 16 for the geometry: 1 becomes 16, 128 becomes 2048 and 255
    // becomes 4080.
    EXPECT_EQ(f.Geometry.BackColour, (std::array<std::int32_t, 3>{16, 2048, 4080}));

    // Without a geometry state only the module's matrices change.
    FBattleObjectsFixture unlinked;
    unlinked.Objects.Geometry = nullptr;
    const FGeometryState before = unlinked.Geometry;
    unlinked.Objects.SetUpStage(stage);
    EXPECT_EQ(unlinked.Objects.ColourMatrix, colours);
    EXPECT_EQ(unlinked.Geometry.ColourMatrix.Matrix, before.ColourMatrix.Matrix);
    EXPECT_EQ(unlinked.Geometry.BackColour, before.BackColour);
}

// Party slot n takes its two sub-objects with it, at 13 + 2n and 14 + 2n: slot 2 frees 17 and 18.
// Freeing a sub-object such as 15 leaves its party slot alone. A slot outside 0 to 31 frees
// nothing and records a fault.
TEST(BattleObjectsTests, FreeSlotFreesAPartySlotsSubObjectsAndRefusesSlotsPastTheObjects)
{
    struct FCase
    {
        std::int32_t Slot;
        std::vector<std::int32_t> InUse;
        std::optional<std::string> Fault;
    };
    const FCase cases[] = {
        {0, AllSlotsBut({0, 13, 14}), std::nullopt},
        {1, AllSlotsBut({1, 15, 16}), std::nullopt},
        {2, AllSlotsBut({2, 17, 18}), std::nullopt},
        {3, AllSlotsBut({3}), std::nullopt},
        {15, AllSlotsBut({15}), std::nullopt},
        {31, AllSlotsBut({31}), std::nullopt},
        {32, AllSlotsBut({}), Fault("the objects free slot 32, past their slots")},
        {-1, AllSlotsBut({}), Fault("the objects free slot -1, past their slots")},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Slot);
        FBattleObjectsFixture f;
        for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(BattleObjectSlotCount); ++slot)
            Place(f.Objects, slot);
        f.Objects.FreeSlot(c.Slot);
        EXPECT_EQ(SlotsInUse(f.Objects), c.InUse);
        EXPECT_EQ(f.Objects.Fault(), c.Fault);
    }
}

// Keeping member 1 also keeps its sub-objects 15 and 16. Slot 5 is no party member, so nothing
// matches it and the whole party goes without a fault. Slot 3 lies past the party and stays in
// both cases.
TEST(BattleObjectsTests, FreePartySlotsExceptFreesTheOtherMembersAndTheirSubObjects)
{
    struct FCase
    {
        std::int32_t Kept;
        std::vector<std::int32_t> InUse;
    };
    const FCase cases[] = {
        {1, {1, 3, 15, 16}},
        {5, {3}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Kept);
        FBattleObjectsFixture f;
        for (std::int32_t slot : {0, 1, 2, 3, 13, 14, 15, 16, 17, 18})
            Place(f.Objects, slot);
        f.Objects.FreePartySlotsExcept(c.Kept);
        EXPECT_EQ(SlotsInUse(f.Objects), c.InUse);
        EXPECT_FALSE(f.Objects.HasFault());
    }
}

// Slots 4 and 0 let their extension go; 19 and 30 leave it, though their objects are filled in
// just the same. The slot number alone makes the difference, since no field of the object marks
// it.
TEST(BattleObjectsTests, FreeSlotReleasesInOrderAndKeepsAClonesExtension)
{
    struct FCase
    {
        std::int32_t Slot;
        bool ExtensionLetGo;
    };
    for (const FCase& c : {FCase{4, true}, FCase{0, true}, FCase{19, false}, FCase{30, false}})
    {
        SCOPED_TRACE(c.Slot);
        FBattleObjectsFixture f;
        f.Objects.Tracks.Reset(4, false);
        FGearMotionPack* motion = f.Objects.AddMotionRecord(SoundMotion(40, 4, 30));
        FExtensionRecord extensionRecord;
        extensionRecord.Extension.MotionPack.Bytes = Counting(64);
        extensionRecord.Extension.SoundOffsets = {0, 0, 8, 40, 0, 0};
        // The module keeps the record and returns its address, so it can still be read after the
        // slot is freed.
        FExtensionRecord* extension = f.Objects.AddExtensionRecord(std::move(extensionRecord));

        FBattleObject& object = Place(f.Objects, c.Slot);
        object.Motion = motion;
        object.OwnsMotion = 1;
        object.EffectsLoaded = 1;
        object.Extension = extension;
        object.ExtensionEffectsLoaded = 1;
        object.ExtensionEffectSetPresent = 1;
        object.Skeleton.resize(2);
        // The two tracks carry different owner keys, 255 and 3, and both must be given back: the
        // release goes by the bones' handles and not by the key.
        for (auto [bone, key] : {std::pair{0, std::uint8_t{255}}, std::pair{1, std::uint8_t{3}}})
        {
            std::int16_t& handle = object.Skeleton[static_cast<std::size_t>(bone)].RotationTrack;
            handle = f.Objects.AcquireTrack();
            // Stops the test before the handle is followed, since At can answer null.
            ASSERT_NE(f.Objects.Tracks.At(handle), nullptr);
            f.Objects.Tracks.At(handle)->InUse = 1;
            f.Objects.Tracks.At(handle)->OwnerKey = key;
        }
        FClutAnimation& animation = object.ClutAnimations.emplace_back();
        animation.Active = 1;
        animation.Kind = ClutFade;
        animation.Width = 2;
        animation.Rows = 1;
        animation.ColourCount = 2;
        animation.FirstColours = {0x1234, 0x5678};
        animation.HasFirst = 1;
        object.ClutAnimations.emplace_back(); // inactive: nothing to write back

        f.Objects.FreeSlot(c.Slot);
        ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
        EXPECT_FALSE(f.Objects.IsInUse(c.Slot));
        // With a fresh pool of four, the two handles taken above are 0 and 1.
        EXPECT_EQ(f.Objects.Tracks.At(0)->InUse, 0);
        EXPECT_EQ(f.Objects.Tracks.At(1)->InUse, 0);

        std::vector<std::int32_t> slots;
        for (const FRecordedHostCall& call : f.Host.Calls)
            slots.push_back(call.Slot);
        // The motion's sound effects are unloaded first, then the extension's if it is let go, and
        // the call at 26 comes last. A clone's object makes one unload fewer, but the order is
        // otherwise the same.
        const std::vector<std::int32_t> order =
            c.ExtensionLetGo ? std::vector<std::int32_t>{16, 16, 26} : std::vector<std::int32_t>{16, 26};
        EXPECT_EQ(slots, order);
        ASSERT_FALSE(f.Host.Calls.empty());
        EXPECT_EQ(f.Host.Calls[0].Bytes, Slice(motion->Bytes, 4, 30));

        // The extension is let go through its embedded motion pack, whose address stands for the
        // whole record in the list, and it follows the object's own motion.
        const FGearMotionPack* extensionPack = &extension->Extension.MotionPack;
        std::vector<const FGearMotionPack*> letGo{motion};
        if (c.ExtensionLetGo)
            letGo.push_back(extensionPack);
        EXPECT_EQ(f.Objects.LetGo, letGo);
        // Once let go, the motion is no longer the module's own, while the extension still counts
        // as such even when it is on the same list.
        EXPECT_FALSE(f.Objects.IsOwnModel(motion));
        EXPECT_TRUE(f.Objects.IsOwnModel(extensionPack));
    }
}

// Unloading depends on the loaded flag and on the range: the end is cut to the bytes, so 4 to 100
// of 40 becomes 4 to 40, and at least 22 bytes must remain, so 4 to 26 is unloaded and 4 to 25 is
// not. Owning the motion plays no part in it.
TEST(BattleObjectsTests, FreeSlotUnloadsTheSoundEffectsTheObjectLoaded)
{
    struct FCase
    {
        const char* Name;
        std::size_t Size;
        std::uint32_t Start;
        std::uint32_t End;
        std::uint8_t Loaded;
        bool OwnsMotion;
        std::optional<std::pair<std::size_t, std::size_t>> Unloaded;
    };
    const FCase cases[] = {
        {"loaded", 40, 4, 30, 1, true, std::pair{4u, 30u}},
        {"not owning its motion", 40, 4, 30, 1, false, std::pair{4u, 30u}},
        {"end past the bytes", 40, 4, 100, 1, true, std::pair{4u, 40u}},
        {"22 bytes from the start", 26, 4, 26, 1, true, std::pair{4u, 26u}},
        {"21 bytes from the start", 25, 4, 25, 1, true, std::nullopt},
        {"start past the bytes", 40, 50, 60, 1, true, std::nullopt},
        {"loaded by another", 40, 4, 30, 0, true, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        FGearMotionPack* motion = f.Objects.AddMotionRecord(SoundMotion(c.Size, c.Start, c.End));
        FBattleObject& object = Place(f.Objects, 5);
        object.Motion = motion;
        object.OwnsMotion = c.OwnsMotion ? 1 : 0;
        object.EffectsLoaded = c.Loaded;
        f.Objects.FreeSlot(5);

        const std::vector<FRecordedHostCall> unloads = f.Host.CallsOf(16);
        if (c.Unloaded)
        {
            ASSERT_EQ(unloads.size(), 1u);
            EXPECT_EQ(unloads[0].Bytes, Slice(motion->Bytes, c.Unloaded->first, c.Unloaded->second));
        }
        else
            EXPECT_TRUE(unloads.empty());
        // Letting go follows ownership alone: an owned record goes on the list even if its sound
        // effects were too short to unload, and a borrowed one stays off it although they were
        // unloaded.
        EXPECT_EQ(f.Objects.LetGo.size(), c.OwnsMotion ? 1u : 0u);
        EXPECT_FALSE(f.Objects.HasFault());
    }

    // Without a motion record nothing is unloaded.
    FBattleObjectsFixture f;
    Place(f.Objects, 5).EffectsLoaded = 1;
    f.Objects.FreeSlot(5);
    EXPECT_TRUE(f.Host.CallsOf(16).empty());
    EXPECT_TRUE(f.Objects.LetGo.empty());
}

// A member's entry names its gear place and the bits mark the places taken. The places are crossed
// on purpose: member 1 holds place 2, so freeing it clears bit 2 and leaves 0b011, whereas
// clearing by member number would leave 0b101.
TEST(BattleObjectsTests, FreeingAPartySlotGivesItsGearPlaceBack)
{
    FBattleObjectsFixture f;
    f.Objects.GearPlaceBits = 0b111;
    f.Objects.PartyGearPlaces = {0, 2, 1};
    for (std::int32_t slot : {0, 1, 2})
        Place(f.Objects, slot);

    f.Objects.FreeSlot(1);
    EXPECT_EQ(f.Objects.GearPlaceBits, 0b011);
    EXPECT_EQ(f.Objects.PartyGearPlaces, (std::array<std::int8_t, 3>{0, -1, 1}));

    // Member 0 gives back place 0. Member 1 is already free and has no place, so freeing it again
    // must not clear another bit. Member 2's place 1 remains, as 0b010.
    f.Objects.FreePartySlotsExcept(2);
    EXPECT_EQ(f.Objects.GearPlaceBits, 0b010);
    EXPECT_EQ(f.Objects.PartyGearPlaces, (std::array<std::int8_t, 3>{-1, -1, 1}));

    // Slots past the party leave the places alone.
    f.Objects.FreeSlot(3);
    EXPECT_EQ(f.Objects.GearPlaceBits, 0b010);
    EXPECT_FALSE(f.Objects.HasFault());
}

// The height is multiplied by both scales, where 4096 stands for one: 300 at half scale gives 150.
// In the last row 32767 * 32767 >> 12 is 262,128; times 32767 that wraps in 32 bits to -786,416,
// and >> 12 rounds down to -192. A division would give -191, and 64-bit arithmetic a large
// positive size.
TEST(BattleObjectsTests, ObjectSizeIsTheScaledHeaderValue)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Slot;
        bool InUse;
        std::int16_t ScaleY;
        std::int16_t ModelScale;
        std::int16_t HeaderValue;
        std::int32_t Size;
    };
    const FCase cases[] = {
        {"free slot", 4, false, 4096, 4096, 300, 0},
        {"slot 32", 32, true, 4096, 4096, 300, 0},
        {"slot -1", -1, true, 4096, 4096, 300, 0},
        {"unit scales", 4, true, 4096, 4096, 300, 300},
        {"half the root's scale", 4, true, 2048, 4096, 300, 150},
        {"negative scale", 4, true, -4096, 4096, 300, -300},
        {"negative height", 4, true, 4096, 4096, -300, -300},
        {"a product past 32 bits wraps", 4, true, 32767, 32767, 32767, -192},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        // Rows with slots 32 and -1 place nothing, because Place cannot take them; ObjectSize has
        // to answer 0 for them by itself.
        if (c.InUse && c.Slot >= 0 && c.Slot < static_cast<std::int32_t>(BattleObjectSlotCount))
        {
            FBattleObject& object = Place(f.Objects, c.Slot);
            object.Skeleton.resize(1);
            object.Skeleton[0].Scale.Y = c.ScaleY;
            object.ModelScale = c.ModelScale;
            object.HeaderValue = c.HeaderValue;
        }
        EXPECT_EQ(f.Objects.ObjectSize(c.Slot), c.Size);
    }

    FBattleObjectsFixture f;
    // The scale is read from the root bone, so an object in use but without a skeleton has to
    // answer 0 before that bone is touched.
    Place(f.Objects, 4).HeaderValue = 300; // no bones
    EXPECT_EQ(f.Objects.ObjectSize(4), 0);
}

struct FActing
{
    std::int32_t Slot;
    std::uint8_t Animated;
    std::uint8_t AnswerBit;
};

// Either Animated or AnswerBit is enough to count as acting. The member itself is left out, as are
// slots past the party such as 3 and 13. Member 5 is not in the party, so all three party slots
// are looked at.
TEST(BattleObjectsTests, OtherMemberActingLooksAtTheOtherPartySlots)
{
    struct FCase
    {
        std::int32_t Member;
        std::vector<FActing> Objects;
        bool Acting;
    };
    const FCase cases[] = {
        {1, {{1, 1, 1}}, false},
        {1, {{0, 1, 0}}, true},
        {1, {{2, 0, 1}}, true},
        {1, {{0, 0, 0}, {2, 0, 0}}, false},
        {1, {{3, 1, 1}, {13, 1, 1}}, false},
        {5, {{1, 1, 0}}, true},
        {5, {{0, 0, 1}}, true},
        {5, {}, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Member);
        FBattleObjectsFixture f;
        for (const FActing& acting : c.Objects)
        {
            FBattleObject& object = Place(f.Objects, acting.Slot);
            object.Animated = acting.Animated;
            object.AnswerBit = acting.AnswerBit;
        }
        EXPECT_EQ(f.Objects.OtherMemberActing(c.Member), c.Acting);
    }
}

// Slots 0 to 10 are looked at, and 11 and above are passed over even when their state is the same.
TEST(BattleObjectsTests, BusyAndAnimatingLookAtTheCombatantSlots)
{
    struct FCase
    {
        std::int32_t Slot;
        bool Expected;
    };
    for (const FCase& c : {FCase{0, true}, FCase{10, true}, FCase{11, false}, FCase{19, false}})
    {
        SCOPED_TRACE(c.Slot);
        FBattleObjectsFixture f;
        FExtensionRecord* extension = f.Objects.AddExtensionRecord({});
        FBattleObject& busy = Place(f.Objects, c.Slot);
        busy.Extension = extension;
        busy.AnswerBit = 1;
        EXPECT_EQ(f.Objects.AnyObjectBusy(), c.Expected);
        EXPECT_EQ(f.Objects.AnyObjectAnimating(), c.Expected);

        // Without its extension the object is no longer busy, yet it still counts as animating,
        // because that goes by AnswerBit.
        busy.Extension = nullptr;
        EXPECT_FALSE(f.Objects.AnyObjectBusy());
        EXPECT_EQ(f.Objects.AnyObjectAnimating(), c.Expected);
        // The object keeps Animated at its default of 1, so this also shows that Animated alone
        // does not make it count here.
        busy.AnswerBit = 0;
        EXPECT_FALSE(f.Objects.AnyObjectAnimating());
    }
}

TEST(BattleObjectsTests, IsOwnModelRefusesLetGoMotionRecordsButNotExtensions)
{
    FBattleObjects objects;
    FGearMotionPack* kept = objects.AddMotionRecord({});
    FGearMotionPack* given = objects.AddMotionRecord({});
    FExtensionRecord* extension = objects.AddExtensionRecord({});
    const FGearMotionPack foreign;
    // Found while still kept, then let go: the pack found last is not taken as kept after it goes.
    EXPECT_TRUE(objects.IsOwnModel(given));
    EXPECT_TRUE(objects.IsOwnModel(given));

    // Letting a record go puts it on a list but does not destroy it, so the pointers stay valid
    // for the questions below. The null is ignored, which leaves two entries and not three.
    objects.LetGoModel(given);
    objects.LetGoModel(&extension->Extension.MotionPack);
    objects.LetGoModel(nullptr);
    EXPECT_EQ(objects.LetGo.size(), 2u);

    EXPECT_TRUE(objects.IsOwnModel(kept));
    EXPECT_FALSE(objects.IsOwnModel(given));
    EXPECT_TRUE(objects.IsOwnModel(&extension->Extension.MotionPack));
    EXPECT_FALSE(objects.IsOwnModel(&foreign));
    EXPECT_FALSE(objects.IsOwnModel(nullptr));
    // A record added after others were found is found too.
    FGearMotionPack* added = objects.AddMotionRecord({});
    EXPECT_TRUE(objects.IsOwnModel(kept));
    EXPECT_TRUE(objects.IsOwnModel(added));
    EXPECT_TRUE(objects.IsOwnModel(kept));
}

// Both lists draw numbers from one running count: motion 0, extension 1, motion 2, extension 3.
// The number is set when a record is added, so the 40 given to the first one is replaced by 0.
TEST(BattleObjectsTests, ModelNumbersCountBothListsAndRecordsKeepTheirAddresses)
{
    FBattleObjects objects;
    FGearMotionPack first;
    first.Bytes = {1, 2, 3};
    first.OwnerSlot = 40;
    FGearMotionPack* motion = objects.AddMotionRecord(std::move(first));
    FExtensionRecord* extension = objects.AddExtensionRecord({});
    FGearMotionPack* secondMotion = objects.AddMotionRecord({});
    FExtensionRecord* secondExtension = objects.AddExtensionRecord({});
    EXPECT_EQ(motion->OwnerSlot, 0);
    EXPECT_EQ(extension->ModelNumber, 1);
    EXPECT_EQ(secondMotion->OwnerSlot, 2);
    EXPECT_EQ(secondExtension->ModelNumber, 3);

    FBattleObject* object = &Place(objects, 3);
    // Objects hold plain pointers to these records, so the lists must not move their elements as
    // they grow. Storage that reallocates would break the address checks below. With 4 + 2,000
    // records the last number is 2,003.
    for (int i = 0; i < 1000; ++i)
    {
        objects.AddMotionRecord({});
        objects.AddExtensionRecord({});
    }
    for (std::int32_t slot = 4; slot < static_cast<std::int32_t>(BattleObjectSlotCount); ++slot)
        Place(objects, slot);

    EXPECT_EQ(motion, &objects.MotionRecords.front());
    EXPECT_EQ(motion->Bytes, (FBytes{1, 2, 3}));
    EXPECT_EQ(extension, &objects.ExtensionRecords.front());
    EXPECT_EQ(secondMotion, &objects.MotionRecords[1]);
    // Filling the other slots must not move an object either, since callers keep references to it.
    EXPECT_EQ(object, &*objects.Slots[3]);
    EXPECT_EQ(objects.ExtensionRecords.back().ModelNumber, 2003);
    EXPECT_TRUE(objects.IsOwnModel(motion));
}

} // namespace
} // namespace Varnoth
