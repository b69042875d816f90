/*
 * Runs an object's key event track against a recording host and checks what each kind of event
 * does to the object, the lights, the targets and the host. FKeyEvent builds the bytes of one
 * event, and FKeyEventBench::Arm joins several into the first script of a motion pack and points
 * the object's sequence state at it. Each Run plays one frame: the events due are applied, the
 * reader and the index move past them, and the frame counts on. The tests then compare that state,
 * the bytes consumed and the recorded host calls. Faults are sticky text on the objects, so each
 * case builds a fresh bench.
 */
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/gear/GearMotionPack.h"

#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedHostCall;

// Comes before each fault text the objects report, so the fault table below lists only what
// follows it.
constexpr char Prefix[] = "the battle's objects: ";
constexpr std::int32_t Self = 1; // the object whose track runs: a party gear, its own combatant
// The slot whose bit Arm puts into the object's target mask, 1 << 4 = 0x10. No object is made
// there unless a test asks for one.
constexpr std::int32_t FirstTarget = 4;

// One key event: the frame word, the kind byte and the kind's bytes (zero unless set).
class FKeyEvent
{
  public:
    // The length counts the whole event, including the frame word and the kind. It is raised to at
    // least 3 so that the kind byte has a place.
    FKeyEvent(std::uint16_t frame, std::uint8_t kind, std::size_t length)
        : Bytes(std::max<std::size_t>(length, 3))
    {
        StoreU16Le(Bytes.data(), frame);
        Bytes[2] = kind;
    }
    // The position counts from the start of the event, not from its kind's own bytes. at() throws
    // when a test writes past the length it gave, which would otherwise spoil the event that
    // follows.
    FKeyEvent& Byte(std::size_t at, std::uint8_t value)
    {
        Bytes.at(at) = value;
        return *this;
    }
    // Stores the low 16 bits, low byte first, so negative values go in as two's complement: -60
    // becomes 0xC4, 0xFF.
    FKeyEvent& Word(std::size_t at, std::int32_t value)
    {
        Byte(at, static_cast<std::uint8_t>(value & 0xFF));
        return Byte(at + 1, static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }

    FBytes Bytes;
};

// Putting a light on takes 18 bytes, as place, colour and strength follow; putting it out takes 6.
// The track has to step by the matching length or the next event is read from the wrong place.
FKeyEvent Light(std::uint16_t frame, std::uint8_t light, bool on)
{
    return FKeyEvent(frame, 2, on ? 18 : 6).Byte(3, light).Byte(4, on ? 1 : 0);
}
FKeyEvent ShowNumbers(std::uint16_t frame)
{
    return FKeyEvent(frame, 6, 4);
}
// The bone is at byte 4 and the shown value at byte 5; byte 3 stays zero.
FKeyEvent Bone(std::uint16_t frame, std::uint8_t bone, std::uint8_t shown)
{
    return FKeyEvent(frame, 7, 6).Byte(4, bone).Byte(5, shown);
}

// A host that keeps the whole launch records and lets a test act inside two of its calls; every call is
// passed on to the recording host.
class FKeyEventHost final : public IBattleObjectsHost
{
  public:
    Test::FRecordingBattleObjectsHost Recorded;
    // Kept beside the recorded calls so that a test can compare a launch field by field.
    std::vector<FLaunchRecord> Launches;
    // Runs before the call is passed on, so a test can free the running object in the middle of an
    // event that asks for the performance.
    std::function<void()> OnCurrentPerformance;
    std::function<void()> OnShowNumbers;

    std::int32_t CurrentPerformance() override
    {
        if (OnCurrentPerformance)
            OnCurrentPerformance();
        return Recorded.CurrentPerformance();
    }
    void ShowPerformanceNumbers() override
    {
        // The call is recorded first and the hook runs after it, so what the hook does to the
        // objects takes effect when the event's handler gets control back.
        Recorded.ShowPerformanceNumbers();
        if (OnShowNumbers)
            OnShowNumbers();
    }
    bool HasActiveTasks() override { return Recorded.HasActiveTasks(); }
    void ClearActiveTasks() override { Recorded.ClearActiveTasks(); }
    void MarkSlot(std::uint8_t slot) override { Recorded.MarkSlot(slot); }
    void CountPendingRecord() override { Recorded.CountPendingRecord(); }
    void PerformEvent(std::int32_t a, std::int32_t b) override { Recorded.PerformEvent(a, b); }
    void LaunchEffect(const FLaunchRecord& record) override
    {
        Launches.push_back(record);
        Recorded.LaunchEffect(record);
    }
    void SwapBoneSprites(std::int32_t a, std::int32_t b) override { Recorded.SwapBoneSprites(a, b); }
    void SetPendingEffect(std::uint16_t effect) override { Recorded.SetPendingEffect(effect); }
    bool IsPendingEffectDone() override { return Recorded.IsPendingEffectDone(); }
    bool CountSignal() override { return Recorded.CountSignal(); }
    void LoadEventSprites(const FSpriteSourceRecord& source) override { Recorded.LoadEventSprites(source); }
    bool HasEffectSet(std::uint16_t setId) override { return Recorded.HasEffectSet(setId); }
    void LoadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b) override
    {
        Recorded.LoadEffectSet(file, a, b);
    }
    void UnloadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b) override
    {
        Recorded.UnloadEffectSet(file, a, b);
    }
    std::int32_t SoundSetBase() override { return Recorded.SoundSetBase(); }
    std::int32_t EventSoundSetBase() override { return Recorded.EventSoundSetBase(); }
    void PlaySound(std::int32_t effectId) override { Recorded.PlaySound(effectId); }
    void SetEffectVolume(std::int32_t effectId, std::int32_t volume) override
    {
        Recorded.SetEffectVolume(effectId, volume);
    }
    void FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks) override
    {
        Recorded.FadeEffectVolume(effectId, volume, ticks);
    }
    void UploadImage(const FVramImage& image, std::int16_t x, std::int16_t y) override
    {
        Recorded.UploadImage(image, x, y);
    }
    void WriteImage(const FVramImage& image, std::int16_t x, std::int16_t y) override
    {
        Recorded.WriteImage(image, x, y);
    }
    void CopyVramRect(const FVramRect& rect, std::int16_t x, std::int16_t y) override
    {
        Recorded.CopyVramRect(rect, x, y);
    }
    std::int32_t ReadVram(const FVramRect& rect, std::span<std::uint16_t> output) override
    {
        return Recorded.ReadVram(rect, output);
    }
    void UploadTexels(const FVramRect& rect, std::span<const std::uint16_t> texels) override
    {
        Recorded.UploadTexels(rect, texels);
    }
    TResult<FBattleModel> ReadGearVariant(std::int32_t gear, std::int32_t variant) override
    {
        return Recorded.ReadGearVariant(gear, variant);
    }
    TResult<FBattleModel> ReadSpecialModel(std::int32_t model) override
    {
        return Recorded.ReadSpecialModel(model);
    }
    TResult<FSequenceExtension> ReadSequenceExtension(std::int32_t file) override
    {
        return Recorded.ReadSequenceExtension(file);
    }
    TResult<FBattleModel> ReadSceneModels(std::int32_t scene, std::int64_t entry) override
    {
        return Recorded.ReadSceneModels(scene, entry);
    }
    void Spare() override { Recorded.Spare(); }
    FSprite* CreateSlotActor(std::uint8_t slot) override { return Recorded.CreateSlotActor(slot); }
};

// A motion pack of the module whose first script holds the bytes (and whose sound section 1 carries the
// effect set id 0x0042), and one whose scripts 0-9 each wait at once on an unknown opcode.
FGearMotionPack* AddTrackPack(FBattleObjects& objects, const FBytes& track)
{
    // The id sits at byte 20 of sound section 1 and becomes the upper half of the sound ids of set
    // 1: 0x42 << 16 = 0x420000. The sound test expects its stage cues on that base.
    FBytes sounds(24, 0);
    StoreU16Le(sounds.data() + 20, 0x0042);
    const FBytes bytes = Test::WriteGearMotionPack(
        {.Records = {FBytes(4, 0)}, .Scripts = {track}, .Sounds = {{}, sounds, {}}});
    TResult<FGearMotionPack> pack = ParseGearMotionPack(bytes);
    EXPECT_TRUE(pack) << pack.ErrorText();
    // The pack is moved into the objects, and the pointer returned is what readers and tests
    // compare, so two packs with equal bytes still count as different tables.
    return objects.AddMotionRecord(std::move(*pack));
}

FGearMotionPack* AddWaitingSequencesPack(FBattleObjects& objects)
{
    // Ten scripts allow the sequence numbers 0 to 9. As each one stops on its first opcode, a
    // started sequence still points at its script's offset, which tells a test which sequence was
    // chosen.
    const std::vector<FBytes> scripts(10, FBytes{0xFF, 0xFF});
    TResult<FGearMotionPack> pack = ParseGearMotionPack(
        Test::WriteGearMotionPack({.Records = {FBytes(4, 0)}, .Scripts = scripts, .Sounds = {{}, {}, {}}}));
    EXPECT_TRUE(pack) << pack.ErrorText();
    return objects.AddMotionRecord(std::move(*pack));
}

// The objects with the host above, the test stage linked and the host playing performance record 1 (record 0
// of the rules).
class FKeyEventBench
{
  public:
    FKeyEventBench()
    {
        // The objects keep pointers to the bench's own host and fixture stage, so a bench has to
        // stay where it was built.
        F.Objects.Host = &Host;
        F.Objects.Stage = &F.Stage;
        Host.Recorded.Performance = 1;
    }

    FBattleObject& MakeObject(std::int32_t slot, std::size_t bones)
    {
        FBattleObject& object = F.Objects.Slots[static_cast<std::size_t>(slot)].Make();
        object.Sequence.OwnNumber = static_cast<std::uint8_t>(slot);
        object.Skeleton.resize(bones);
        // Identity matrices leave positions unchanged, so a test needs to set only the
        // translations and scales it is about.
        for (FBone& bone : object.Skeleton)
        {
            bone.Local = FFixedTransform::Identity();
            bone.World = FFixedTransform::Identity();
        }
        return object;
    }

    // The object (made with three bones) runs the events from frame 0; its first target is slot 4.
    FBattleObject& Arm(const std::vector<FKeyEvent>& events, std::int16_t loop = -1,
                       std::optional<std::int16_t> count = std::nullopt)
    {
        FBattleObject& object = MakeObject(Self, 3);
        FBytes track;
        for (const FKeyEvent& event : events)
            track.insert(track.end(), event.Bytes.begin(), event.Bytes.end());
        FGearMotionPack* pack = AddTrackPack(F.Objects, track);
        object.Motion = pack;
        // The same target bit goes into the object's mask and into the stage's pulse value. An
        // event that asks for the first target then finds slot 4.
        object.Sequence.StartedMask = 1u << FirstTarget;
        F.Objects.StagePulse.PerformValue = 1u << FirstTarget;
        FObjectSequenceState& s = object.Sequence;
        s.KeyEventFrame = 0;
        s.KeyEventLimit = loop;
        s.KeyEventIndex = 0;
        // The count may be set higher than the number of events, for a track whose event does not
        // move the reader.
        s.KeyEventCount = count.value_or(static_cast<std::int16_t>(events.size()));
        s.KeyEventReader = {pack, *pack->ScriptOffset(0)};
        // The loop reader marks where the track starts. A restart returns to it, and Start and
        // Moved measure from it.
        s.LoopReader = s.KeyEventReader;
        return object;
    }

    // Tests also call this after the slot was freed, so it relies on the slot's state staying
    // readable then.
    FObjectSequenceState& Track() { return F.Objects.Slots[Self]->Sequence; }
    std::uint32_t Start() const { return F.Objects.Slots[Self]->Sequence.LoopReader.Position; }
    // The bytes consumed since the track's start. It means something only after Arm, which sets
    // the loop reader.
    std::uint32_t Moved() { return Track().KeyEventReader.Position - Start(); }
    void Run() { F.Objects.RunKeyEvents(Self); }
    std::string Fault() const { return F.Objects.Fault().value_or(""); }
    // The slot here is the number of a host call, not of an object: 2 shows the numbers, 19 plays
    // a sound, 20 sets its volume, 25 reads VRAM and 26 writes a palette back.
    std::vector<FRecordedHostCall> Calls(std::int32_t slot) const { return Host.Recorded.CallsOf(slot); }

    // The sound calls (slots 19 and 20) in order.
    std::vector<FRecordedHostCall> SoundCalls() const
    {
        // Both calls are gathered in one list, since their order relative to each other is part of
        // what is checked.
        std::vector<FRecordedHostCall> calls;
        for (const FRecordedHostCall& call : Host.Recorded.Calls)
            if (call.Slot == 19 || call.Slot == 20)
                calls.push_back(call);
        return calls;
    }

    Test::FBattleObjectsFixture F;
    FKeyEventHost Host;
};

// --- The track ---------------------------------------------------------------------------------------------

TEST(KeyEventsTests, AnEventWaitsForItsFrameAndTheEventsOfOneFrameRunInOrder)
{
    FKeyEventBench b;
    // Three events on frame 0 and one on frame 2, with lengths 18, 4, 6 and 6. The first run takes
    // 28 bytes and stops at the fourth event, the second finds nothing due, and the third takes
    // the last 6 and ends at 34.
    FBattleObject& object = b.Arm(
        {Light(0, 0, true).Word(10, 7).Word(16, 500), ShowNumbers(0), Light(0, 0, false), Bone(2, 2, 1)});

    b.Run();
    // On, then off: the light keeps the on event's place with no strength.
    EXPECT_EQ(b.F.Objects.PointLights[0].Offset, (FShortVector{7, 0, 0}));
    EXPECT_EQ(b.F.Objects.PointLights[0].Strength, 0);
    EXPECT_EQ(b.Calls(2).size(), 1u);
    EXPECT_EQ(object.Skeleton[2].Shown, 0);
    EXPECT_EQ(b.Track().KeyEventIndex, 3);
    EXPECT_EQ(b.Moved(), 18u + 4u + 6u);
    EXPECT_EQ(b.Track().KeyEventFrame, 1);

    b.Run();
    EXPECT_EQ(object.Skeleton[2].Shown, 0);
    EXPECT_EQ(b.Track().KeyEventIndex, 3);
    EXPECT_EQ(b.Track().KeyEventFrame, 2);

    b.Run();
    EXPECT_EQ(object.Skeleton[2].Shown, 1);
    EXPECT_EQ(b.Track().KeyEventIndex, 4);
    EXPECT_EQ(b.Moved(), 34u);
    EXPECT_EQ(b.Track().KeyEventFrame, 3);
    EXPECT_FALSE(b.F.Objects.HasFault());
}

// An event that reports no length leaves the reader where it is, but the index still counts up.
// The same event is therefore read again until the index reaches the count, which is what ends the
// loop.
TEST(KeyEventsTests, AnEventOfLengthZeroHoldsTheTrackUntilTheCountRunsOut)
{
    struct FCase
    {
        const char* Name;
        FKeyEvent Event;
    };
    const std::vector<FCase> cases{
        {"kind 0", FKeyEvent(0, 0, 4)},
        {"kind 10", FKeyEvent(0, 10, 4)},
        {"kind 255", FKeyEvent(0, 255, 4)},
        {"a palette-relative CLUT start on an object without a palette place",
         FKeyEvent(0, 9, 28).Byte(3, 0).Byte(4, 1).Byte(6, 0x81)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FKeyEventBench b;
        // With a count of 3 the first event is read three times, and the ShowNumbers behind it is
        // not reached. No fault is raised and the frame moves on to 1.
        FBattleObject& object = b.Arm({c.Event, ShowNumbers(0)}, -1, 3);
        object.ClutAnimations.resize(1);
        b.Run();
        EXPECT_EQ(b.Track().KeyEventIndex, 3);
        EXPECT_EQ(b.Moved(), 0u);
        EXPECT_TRUE(b.Calls(2).empty());
        EXPECT_EQ(object.ClutAnimations[0].Active, 0);
        EXPECT_EQ(b.Track().KeyEventFrame, 1);
        EXPECT_FALSE(b.F.Objects.HasFault());
    }
}

TEST(KeyEventsTests, TheLoopLengthRestartsTheTrackOrLetsTheFrameCountOn)
{
    // After three runs of a track of one event on frame 0.
    struct FCase
    {
        std::int16_t Loop;
        std::int16_t Frame;
        std::size_t Shows;
        std::int16_t Index;
        std::uint32_t Moved;
    };
    // A limit of 0 or more sends the track back to its start once the frame reaches it; a negative
    // one lets the frame run on. With 2, the first run shows and leaves frame 1, the second
    // reaches 2 and restarts, and the third shows again: two shows, frame 1, index 1 and 4 bytes.
    // With 0 each run restarts, so there are three shows.
    for (const FCase& c :
         {FCase{0, 0, 3, 0, 0}, FCase{-1, 3, 1, 1, 4}, FCase{-5, 3, 1, 1, 4}, FCase{2, 1, 2, 1, 4}})
    {
        SCOPED_TRACE(c.Loop);
        FKeyEventBench b;
        b.Arm({ShowNumbers(0)}, c.Loop);
        for (int run = 0; run < 3; ++run)
            b.Run();
        EXPECT_EQ(b.Track().KeyEventFrame, c.Frame);
        EXPECT_EQ(b.Calls(2).size(), c.Shows);
        EXPECT_EQ(b.Track().KeyEventIndex, c.Index);
        EXPECT_EQ(b.Moved(), c.Moved);
    }
}

TEST(KeyEventsTests, NothingRunsPastTheSlotsOnAFreeSlotOrWithoutATrack)
{
    FKeyEventBench b;
    b.Arm({ShowNumbers(0)});
    // Slot numbers on either side of the table and a slot without an object are ignored without a
    // fault, and the armed object's own track stays where it was.
    b.F.Objects.RunKeyEvents(32);
    b.F.Objects.RunKeyEvents(-1);
    b.F.Objects.RunKeyEvents(Self + 1);
    EXPECT_EQ(b.Track().KeyEventFrame, 0);

    // A frame of -1 means that no track is running. It must not count up, or the track would come
    // alive at frame 0 on the next run.
    b.Track().KeyEventFrame = -1;
    b.Run();
    EXPECT_EQ(b.Track().KeyEventFrame, -1);

    b.Track().KeyEventFrame = 0;
    // A freed slot is skipped even though its track is still due: the frame stays at 0 and the
    // host gets no call.
    b.F.Objects.Slots[Self].Free();
    b.Run();
    EXPECT_EQ(b.Track().KeyEventFrame, 0);
    EXPECT_TRUE(b.Host.Recorded.Calls.empty());
    EXPECT_FALSE(b.F.Objects.HasFault());
}

// --- The kinds ---------------------------------------------------------------------------------------------

TEST(KeyEventsTests, LaunchesCarryTheOffsetByTheSourcesBonesAndGoToTheHostWhenTheTargetMatches)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Number;
        std::uint8_t Mask;
        std::uint8_t Bone;
        std::uint8_t Mode;
        std::uint8_t KeepDirection;
        bool TargetObject;
        bool Launched;
        std::int32_t ExpectedNumber;
        FShortVector Position;
        std::uint16_t Direction;
    };
    // The object: root 4.12 x 0.5 at (1000, -100, 0) facing 512, bone 2 at (0, 100, 0) from it; its first
    // target's object: root at (5000, 0, 600); the target's slot place (700, 0, -800); the offset
    // (40, 20, -60), direction word 100.
    const std::vector<FCase> cases{
        {"at bone 2", 3, 0, 2, 0, 0, false, true, 3, {1020, -40, -30}, 1636},
        {"at the root for bone 0", 3, 0, 0, 0, 0, false, true, 3, {1020, -90, -30}, 1636},
        {"at the root for a bone past the skeleton", 3, 0, 9, 0, 0, false, true, 3, {1020, -90, -30}, 1636},
        {"keeping the direction", 3, 0, 2, 0, 1, false, true, 3, {1020, -40, -30}, 100},
        {"on the object's floor", 3, 0, 2, 1, 0, false, true, 3, {1020, -77, -30}, 1636},
        {"at the stage's origin on the floor", 3, 0, 2, 2, 0, false, true, 3, {256, -300, 300}, 1636},
        {"at the target's object", 3, 0, 2, 0x80, 0, true, true, 3, {5040, 20, 540}, 1124},
        {"at the target's place", 3, 0, 2, 0x80, 0, false, true, 3, {720, 10, -830}, 1636},
        {"numbered from the gear's effect", 1, 0x80, 0, 0, 0, true, true, 1 + 6 - 1, {5040, 20, 540}, 1124},
        {"with no gear effect", 0, 0x80, 0, 0, 0, true, false, 0, {}, 0},
        {"past the mask", 3, 0x01, 2, 0, 0, false, false, 0, {}, 0},
    };
    // Worked for bone 2: the offset (40, 20, -60) halves to (20, 10, -30), the bone's (0, 100, 0)
    // to (0, 50, 0), and with the root at (1000, -100, 0) that makes (1020, -40, -30). The
    // direction is 100 + 512 + 1024 = 1636, or the plain 100 when kept. At the target's object,
    // which faces 0 and has no scaling, it is 1124. When the target has no object, its place is
    // used with this object's rotation and scale: 700 + 20, 10 and -800 - 30.
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FKeyEventBench b;
        FBattleObject& object = b.Arm({FKeyEvent(0, 1, 20)
                                           .Byte(3, c.Number)
                                           .Byte(4, c.Mask)
                                           .Byte(5, c.Bone)
                                           .Word(6, 40)
                                           .Word(8, 20)
                                           .Word(10, -60)
                                           .Byte(12, c.Mode)
                                           .Byte(13, c.KeepDirection)
                                           .Word(14, 100)
                                           .Word(16, 300)
                                           .Byte(18, 1)});
        object.ModelScale = 2048;
        object.FloorHeight = -77;
        object.Skeleton[0].Local.Matrix = {2048, 0, 0, 0, 2048, 0, 0, 0, 2048};
        object.Skeleton[0].Local.Translation = {1000, -100, 0};
        object.Skeleton[0].Angles.Y = 512;
        object.Skeleton[2].World.Translation = {0, 100, 0};
        if (c.TargetObject)
            b.MakeObject(FirstTarget, 1).Skeleton[0].Local.Translation = {5000, 0, 600};
        b.F.Rules->Slots[FirstTarget].PlaceX = 700;
        b.F.Rules->Slots[FirstTarget].PlaceZ = -800;
        // With bit 7 of the mask set, the effect number comes from byte 257 + Number of the
        // combatant's record. Number 1 reads byte 258, which is 6, and launches 6 + 1 - 1 = 6;
        // number 0 reads a zero and launches nothing. The same bit places the launch at the
        // target.
        b.F.Rules->Combatants[Self].Gear92 = 0x00060000; // console bytes 256-259: 0, 0, 6, 0
        StoreU16Le(b.F.Stage.Record.Bytes.data() + 1244, 256);
        StoreU16Le(b.F.Stage.Record.Bytes.data() + 1248, 300);
        // The floor lies at -300, which differs from the object's own floor height of -77, so the
        // expected y shows which of the two floors was used.
        const Varnoth::Test::FStageFloorBuilder floor = Varnoth::Test::MakeGridFloor(2, 2, 512, -300);
        ASSERT_TRUE(b.F.Floor.Assign(floor.Vertices, floor.Triangles));
        // Copied before the run, because the launch has to carry the place where its event begins,
        // while the run moves the track's reader 20 bytes on.
        const FSequenceReader event = b.Track().KeyEventReader;

        b.Run();
        ASSERT_FALSE(b.F.Objects.HasFault()) << b.Fault();
        // The event keeps its length even when the mask or a missing gear effect stops the launch,
        // so the events behind it stay in step.
        EXPECT_EQ(b.Moved(), 20u);
        ASSERT_EQ(b.Host.Launches.size(), c.Launched ? 1u : 0u);
        if (!c.Launched)
            continue;
        const FLaunchRecord& launch = b.Host.Launches[0];
        EXPECT_EQ(launch.Number, c.ExpectedNumber);
        EXPECT_EQ(launch.Position, c.Position);
        EXPECT_EQ(launch.Direction, c.Direction);
        EXPECT_EQ(launch.ThirdFlag, c.Mode != 0 ? 1 : 0);
        EXPECT_EQ(launch.FirstFlag, 1);
        EXPECT_EQ(launch.SecondFlag, 0);
        EXPECT_EQ(launch.Speed, 2048 * 300 >> 8);
        EXPECT_EQ(launch.Cursor, event);
        EXPECT_EQ(launch.Object, Self);
        EXPECT_EQ(launch.Bone, c.Bone);
        EXPECT_EQ(launch.Offset, (FShortVector{40, 20, -60}));
    }
}

TEST(KeyEventsTests, PointLightsTakeTheEventsPlaceColoursAndFollowedObject)
{
    FKeyEventBench b;
    // Byte 5 decides whether the light follows the object: 0 stores this object and the bone from
    // byte 6, and 1 stores -1 as the object. Word 16 is the strength, and bytes 7 to 9 are the
    // colour before it is multiplied by 16, so 0x13 becomes 0x130 and keeps 0x30.
    b.Arm({Light(0, 1, true)
               .Byte(5, 0)
               .Byte(6, 3)
               .Byte(7, 0x13)
               .Byte(8, 0xFF)
               .Byte(9, 2)
               .Word(10, -5)
               .Word(12, 6)
               .Word(14, 7)
               .Word(16, 900),
           Light(0, 0, true).Byte(5, 1).Word(16, 40), Light(0, 2, true).Word(16, 77)});
    b.Run();
    const FPointLight& followed = b.F.Objects.PointLights[1];
    EXPECT_EQ(followed.Strength, 900);
    EXPECT_EQ(followed.Offset, (FShortVector{-5, 6, 7}));
    EXPECT_EQ(followed.Object, Self);
    EXPECT_EQ(followed.Bone, 3);
    // Times 16, wrapped in a byte.
    EXPECT_EQ(followed.Colour, (std::array<std::uint8_t, 3>{0x30, 0xF0, 0x20}));
    EXPECT_EQ(b.F.Objects.PointLights[0].Object, -1);
    EXPECT_EQ(b.F.Objects.PointLights[0].Strength, 40);
    // A third light is not there to put on; the event still has its length.
    EXPECT_EQ(b.Moved(), 3u * 18u);
    EXPECT_FALSE(b.F.Objects.HasFault());
}

TEST(KeyEventsTests, TrailsStartWithTheEventsPointsColoursAndFadeAndStopByTheirBone)
{
    FKeyEventBench b;
    // Byte 3 picks the trail, byte 5 its bone and byte 7 its life. Byte 6 asks for a width of 9,
    // which has to be cut to 7. Bytes 8 to 10 hold the first colour, 11 to 13 the last.
    FKeyEvent start = FKeyEvent(0, 4, 28).Byte(3, 1).Byte(4, 1).Byte(5, 6).Byte(6, 9).Byte(7, 7).Byte(26, 5);
    const std::array<std::uint8_t, 6> colours{10, 200, 0, 13, 100, 255};
    for (std::size_t i = 0; i < colours.size(); ++i)
        start.Byte(8 + i, colours[i]);
    // The six words are -20, -10, 0, 10, 20 and 30: three for each of the trail's two points.
    for (std::size_t i = 0; i < 6; ++i)
        start.Word(14 + 2 * i, static_cast<std::int32_t>(i) * 10 - 20);
    // A stop takes 6 bytes and a start 28. The stop for trail 0 comes first, and the last event
    // starts a trail the object does not have.
    FBattleObject& object =
        b.Arm({FKeyEvent(0, 3, 6).Byte(3, 0), start, FKeyEvent(0, 3, 28).Byte(3, 2).Byte(4, 1)});
    object.Trails.resize(2);
    object.Trails[0].Bone = 4;
    b.Run();

    EXPECT_EQ(object.Trails[0].Bone, -1);
    const FObjectTrail& trail = object.Trails[1];
    EXPECT_EQ(trail.Bone, 6);
    EXPECT_EQ(trail.ThreeD, 1);
    EXPECT_EQ(trail.SegmentFrames, 5);
    // The counters start at -1, so a restarted trail does not go on from the segments of an
    // earlier one.
    EXPECT_EQ(trail.FrameCounter, -1);
    EXPECT_EQ(trail.Segment, -1);
    EXPECT_EQ(trail.RingIndex, 7); // the width, at most 7
    EXPECT_EQ(trail.SegmentLifetime, 7);
    EXPECT_EQ(trail.PointA, (FShortVector{-20, -10, 0}));
    EXPECT_EQ(trail.PointB, (FShortVector{10, 20, 30}));
    // Colours are held times 64, so 10 becomes 640. The first fade is (10 - 13) * 64 / 7 = -192 /
    // 7, which is cut to -27; rounding down would give -28.
    EXPECT_EQ(trail.Colour, (std::array<std::int16_t, 3>{640, 12800, 0}));
    // (start - end) x 64 / life, towards 0.
    EXPECT_EQ(trail.Fade, (std::array<std::int16_t, 3>{-27, 914, -2331}));
    // Trail 2 is past the object's two: the start still moves on by its length.
    EXPECT_EQ(b.Moved(), 6u + 28u + 28u);
    EXPECT_FALSE(b.F.Objects.HasFault());
}

TEST(KeyEventsTests, SoundsPlayFromTheSetsBaseAtTheObjectsLevelAsTheStagesSoundByteAsks)
{
    using FCalls = std::vector<FRecordedHostCall>;
    const auto play = [](std::int64_t id) { return FRecordedHostCall{19, {id}, {}}; };
    const auto level = [](std::int64_t id, std::int64_t volume) {
        return FRecordedHostCall{20, {id, volume}, {}};
    };
    struct FCase
    {
        const char* Name;
        std::uint8_t StageSound;
        std::uint8_t Mode;
        std::uint8_t Set;
        std::uint8_t Second;
        std::uint8_t Mask;
        FCalls Expected;
    };
    // The object's level is 90; set 0's base 0x100, set 3's 0x300, set 1's 0x42 << 16, set 2's 0x17 << 16.
    const std::vector<FCase> cases{
        {"set 0, both sounds", 0, 0, 0, 9, 0, {play(0x105), play(0x109), level(0x105, 90), level(0x109, 90)}},
        {"set 3, one sound", 1, 0, 3, 0, 0, {play(0x305), level(0x305, 90)}},
        {"set 2", 0, 0, 2, 0, 0, {play(0x170005), level(0x170005, 90)}},
        {"past the sets: base 3", 0, 0, 7, 0, 0, {play(8), level(8, 90)}},
        {"stage byte 3 at 60/107", 3, 0, 0, 0, 0, {play(0x105), level(0x105, 50)}},
        {"stage byte 3, mode 2: the second bank at full level",
         3,
         2,
         0,
         0,
         0,
         {play(0x10D), level(0x10D, 90)}},
        {"mode 1 plays the stage's cue first",
         2,
         1,
         0,
         0,
         0,
         {play(0x42000C), play(0x105), level(0x105, 90)}},
        {"mode 1 without a stage cue", 0, 1, 0, 0, 0, {play(0x105), level(0x105, 90)}},
        {"stage byte 3, mode 1", 3, 1, 0, 0, 0, {play(0x42000D), play(0x105), level(0x105, 50)}},
        {"past the mask", 0, 0, 0, 9, 0x01, {}},
    };
    // Sound 5 is added to the set's base, so set 0 gives 0x105 and a set past the known ones gives
    // 3 + 5 = 8. Mode 2 under stage byte 3 adds another 8, giving 0x10D, and leaves the level at
    // 90. Otherwise stage byte 3 lowers it to 90 * 60 / 107 = 50. A second sound of 0 means none.
    // The stage's cue in mode 1 gets no volume call.
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FKeyEventBench b;
        FBattleObject& object = b.Arm(
            {FKeyEvent(0, 5, 8).Byte(3, 5).Byte(4, c.Mask).Byte(5, c.Set).Byte(6, c.Second).Byte(7, c.Mode)});
        object.DepthShade = 90;
        // Set 2 takes its base from the object's extension: 0x17 << 16 plus sound 5 is 0x170005.
        // Without the extension the same event is a fault, as the fault table shows.
        object.ExtensionEffectSet = 0x17;
        object.ExtensionEffectSetPresent = 1;
        b.Host.Recorded.SoundBase = 0x100;
        b.Host.Recorded.EventSoundBase = 0x300;
        b.F.Stage.Record.Bytes[863] = c.StageSound;
        b.Run();
        ASSERT_FALSE(b.F.Objects.HasFault()) << b.Fault();
        EXPECT_EQ(b.SoundCalls(), c.Expected);
        EXPECT_EQ(b.Moved(), 8u);
    }
}

TEST(KeyEventsTests, BonesAreShownByBitZeroOfTheirEvent)
{
    FKeyEventBench b;
    FBattleObject& object = b.Arm({Bone(0, 0, 0), Bone(0, 1, 3), Bone(0, 2, 2)});
    // The bones start out shown, so that hiding bones 0 and 2 is visible. The value 2 hides its
    // bone, since bit 0 is clear, and 3 keeps its bone shown.
    for (FBone& bone : object.Skeleton)
        bone.Shown = 1;
    b.Run();
    EXPECT_EQ(object.Skeleton[0].Shown, 0);
    EXPECT_EQ(object.Skeleton[1].Shown, 1);
    EXPECT_EQ(object.Skeleton[2].Shown, 0);
    EXPECT_EQ(b.Moved(), 18u);
}

TEST(KeyEventsTests, TargetsReactWithTheSequenceTheirResultChoosesFromTheTablesTheEventNames)
{
    // Results of slots 3-10 (slot 9 has no object); slot 4 reacts with its alternative sequence.
    const std::array<std::uint8_t, 8> results{0, 1, 2, 4, 5, 6, 0, 3};
    struct FExpected
    {
        std::int32_t Sequence = 0; // 0 none
        bool SelfTables = false;
    };
    struct FCase
    {
        const char* Name;
        std::uint8_t FromOwnTables;
        std::uint8_t Mask;
        std::array<FExpected, 8> Expected;
    };
    const std::vector<FCase> cases{
        {"the targets' tables",
         0,
         0,
         {{{1, false}, {2, false}, {5, false}, {4, false}, {3, false}, {}, {}, {5, false}}}},
        {"this object's tables unless the target has its alternative",
         1,
         0,
         {{{1, true}, {2, false}, {5, true}, {4, true}, {3, true}, {}, {}, {5, true}}}},
        {"the mask leaves results 2 and 3 out",
         0,
         0x08,
         {{{1, false}, {2, false}, {}, {4, false}, {3, false}, {}, {}, {}}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FKeyEventBench b;
        FBattleObject& object = b.Arm({FKeyEvent(0, 8, 10)
                                           .Byte(3, c.Mask)
                                           .Byte(4, c.FromOwnTables)
                                           .Byte(5, 1)
                                           .Byte(6, 2)
                                           .Byte(7, 3)
                                           .Byte(8, 4)
                                           .Byte(9, 5)});
        // Two packs with the same bytes make the choice of tables visible: the expected reader
        // names the pack as well as the offset.
        FGearMotionPack* selfTables = AddWaitingSequencesPack(b.F.Objects);
        FGearMotionPack* ownTables = AddWaitingSequencesPack(b.F.Objects);
        object.Motion = selfTables;
        object.Sequence.StartedMask = 0x7F8; // slots 3-10
        for (std::int32_t slot = 3; slot <= 10; ++slot)
        {
            b.F.Rules->Performances[0].ResultKind[static_cast<std::size_t>(slot)] = results[slot - 3];
            // Slot 9 is in the target mask but gets no object, so the event has to pass over it
            // without a fault.
            if (slot == 9)
                continue;
            FBattleObject& target = b.MakeObject(slot, 1);
            target.Motion = ownTables;
            // Bit 1 of the header flags marks the alternative sequence. Slot 4 then uses its own
            // tables even when the event asks for this object's.
            target.HeaderFlags = slot == 4 ? 0x2 : 0;
        }
        // The performer and the pulse value get values of their own, because starting a reaction
        // may change them. Both have to read the same after the event as before it.
        b.F.Objects.StagePulse.PerformingObject = 12;
        b.F.Objects.StagePulse.PerformValue = 0x0ABC;

        b.Run();
        ASSERT_FALSE(b.F.Objects.HasFault()) << b.Fault();
        for (std::int32_t slot = 3; slot <= 10; ++slot)
        {
            SCOPED_TRACE(slot);
            const FExpected& expected = c.Expected[static_cast<std::size_t>(slot - 3)];
            if (slot == 9)
                continue;
            const FObjectSequenceState& target = b.F.Objects.Slots[static_cast<std::size_t>(slot)]->Sequence;
            if (expected.Sequence == 0)
            {
                // The reader of a target that does not react still has no pack. That holds for
                // result 6 and for the results the mask leaves out.
                EXPECT_EQ(target.Main.Pack, nullptr);
                continue;
            }
            FGearMotionPack* tables = expected.SelfTables ? selfTables : ownTables;
            EXPECT_EQ(target.Main, (FSequenceReader{tables, *tables->ScriptOffset(expected.Sequence)}));
            // Started with the bit of the object that was performing.
            EXPECT_EQ(target.StartedMask, 1u << 12);
        }
        EXPECT_EQ(b.F.Objects.StagePulse.PerformingObject, 12);
        EXPECT_EQ(b.F.Objects.StagePulse.PerformValue, 0x0ABC);
        EXPECT_EQ(b.Moved(), 10u);
    }
}

TEST(KeyEventsTests, ClutAnimationsStartFromTheEventsDescriptorAndStop)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::uint8_t Mode;
        std::uint8_t Link;
        std::uint8_t Curve;
        std::int16_t Link16;
        std::uint8_t CurveKept;
        FShortVector First;                        // the rectangle read, and the animation's place
        std::optional<FShortVector> SecondRead;    // a second rectangle read
        std::optional<std::uint16_t> SecondColour; // or a second colour of the three values
    };
    // Words 8-16: 40, 480, 5, 490, 3; the palette place (16, 8) when relative.
    const std::vector<FCase> cases{
        {"absolute", 1, 0x11, 1, 2, 1, 2, {40, 480, 0}, FShortVector{5, 490, 0}, std::nullopt},
        {"relative, both sources",
         0x81,
         0x11,
         255,
         5,
         -1,
         0,
         {56, 488, 0},
         FShortVector{21, 498, 0},
         std::nullopt},
        {"relative, the second source absolute past mode 31",
         0x81,
         0x21,
         7,
         3,
         -1,
         3,
         {56, 488, 0},
         std::nullopt,
         static_cast<std::uint16_t>(3 << 10 | 10 << 5 | 5)},
    };
    // A kind with bit 7 set adds the palette place (16, 8): (40, 480) becomes (56, 488) and (5,
    // 490) becomes (21, 498). In mode 0x21 the second source is one colour made of the low five
    // bits of 5, 490 and 3, and 490 & 31 is 10. A link of 255 or 7, past the three entries, is
    // kept as -1, and a curve of 5 as 0.
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FKeyEventBench b;
        FBattleObject& object = b.Arm({FKeyEvent(0, 9, 28)
                                           .Byte(3, 2)
                                           .Byte(4, 1)
                                           .Byte(5, c.Link)
                                           .Byte(6, c.Kind)
                                           .Byte(7, c.Curve)
                                           .Word(8, 40)
                                           .Word(10, 480)
                                           .Word(12, 5)
                                           .Word(14, 490)
                                           .Word(16, 3)
                                           .Byte(18, c.Mode)
                                           .Byte(19, 3)
                                           .Byte(20, 2)
                                           .Word(22, 64)
                                           .Word(24, 16)
                                           .Word(26, -4),
                                       FKeyEvent(0, 9, 28).Byte(3, 3).Byte(4, 1)});
        // Entries 0 to 2 exist. The first event starts the last of them, and the second asks for
        // entry 3.
        object.ClutAnimations.resize(3);
        object.Placement = {0, 0, 16, 8};
        b.Run();
        ASSERT_FALSE(b.F.Objects.HasFault()) << b.Fault();
        const FClutAnimation& animation = object.ClutAnimations[2];
        EXPECT_EQ(animation.Active, 1);
        EXPECT_EQ(animation.Kind, 1);
        EXPECT_EQ(animation.Link, c.Link16);
        EXPECT_EQ(animation.Curve, c.CurveKept);
        EXPECT_EQ(animation.MatrixFeed, 0);
        EXPECT_EQ(animation.X, c.First.X);
        EXPECT_EQ(animation.Y, c.First.Y);
        EXPECT_EQ(animation.Width, 4); // 3 colours, even for a VRAM kind
        EXPECT_EQ(animation.Rows, 2);
        EXPECT_EQ(animation.Speed, 64);
        EXPECT_EQ(animation.Divisor, 16);
        EXPECT_EQ(animation.BaseLevel, -4);
        EXPECT_EQ(animation.HasOutput, 1);
        // The host's VRAM reads show which rectangles were fetched. The arguments are x, y, a
        // width of 4, 2 rows and the 8 colours of the output.
        std::vector<std::vector<std::int64_t>> reads;
        for (const FRecordedHostCall& call : b.Calls(25))
            reads.push_back(call.Args);
        std::vector<std::vector<std::int64_t>> expectedReads{{c.First.X, c.First.Y, 4, 2, 8}};
        if (c.SecondRead)
            expectedReads.push_back({c.SecondRead->X, c.SecondRead->Y, 4, 2, 8});
        EXPECT_EQ(reads, expectedReads);
        if (c.SecondColour)
        {
            EXPECT_EQ(animation.SecondColours, std::vector<std::uint16_t>(8, *c.SecondColour));
        }
        // Entry 3 is past the object's three: nothing, with the start's length.
        EXPECT_EQ(b.Moved(), 56u);
    }
}

TEST(KeyEventsTests, AMatrixClutAnimationFeedsAndAStopEndsItsEntry)
{
    FKeyEventBench b;
    FBattleObject& object =
        b.Arm({FKeyEvent(0, 9, 28).Byte(3, 0).Byte(4, 1).Byte(6, 5).Byte(18, 0).Byte(19, 3).Byte(20, 1),
               FKeyEvent(0, 9, 6).Byte(3, 1).Byte(4, 0)});
    object.ClutAnimations.resize(2);
    // Entry 1 is started directly rather than by an event, so that the stop has a running
    // animation to end.
    b.F.Objects.StartClutAnimation(object.ClutAnimations[1],
                                   {.Kind = 0, .Flags = ClutFlag::First, .Width = 2, .Rows = 1});
    ASSERT_EQ(object.ClutAnimations[1].Active, 1);
    b.Run();
    ASSERT_FALSE(b.F.Objects.HasFault()) << b.Fault();
    EXPECT_EQ(object.ClutAnimations[0].Active, 1);
    EXPECT_EQ(object.ClutAnimations[0].Kind, 5);
    EXPECT_EQ(object.ClutAnimations[0].MatrixFeed, 1);
    EXPECT_EQ(object.ClutAnimations[1].Active, 0);
    EXPECT_EQ(b.Calls(26).size(), 1u); // the stopped palette written back
    EXPECT_EQ(b.Moved(), 34u);
}

// --- Faults ------------------------------------------------------------------------------------------------

TEST(KeyEventsTests, EachFaultEndsTheCallWithoutAdvancingTheFrameOrTheCursor)
{
    struct FCase
    {
        const char* Name;
        FKeyEvent Event;
        // Runs after Arm and before the run, so it can take away the stage or host, or add the
        // entries the event needs to get as far as its own fault.
        std::function<void(FKeyEventBench&)> Setup;
        std::string Text;
    };
    const auto none = [](FKeyEventBench&) {};
    // Each text names the first check the event fails. The gear effect case follows from its
    // number: 257 + 13 = 270. Putting out light 2 is a fault, though putting it on is ignored, and
    // the same holds for stopping a CLUT animation past the object's entries.
    const std::vector<FCase> cases{
        {"a third light put out", Light(0, 2, false), none,
         "key event 2 puts out point light 2, past the two"},
        {"a trail without life", FKeyEvent(0, 3, 28).Byte(3, 0).Byte(4, 1).Byte(7, 0),
         [](FKeyEventBench& t) { t.F.Objects.Slots[Self]->Trails.resize(1); },
         "a trail starts with no life, which its fade divides by"},
        {"a bone past the skeleton", Bone(0, 3, 1), none,
         "key event 7 shows bone 3, which its object does not have"},
        {"a CLUT stop past the entries", FKeyEvent(0, 9, 6).Byte(3, 1).Byte(4, 0),
         [](FKeyEventBench& t) { t.F.Objects.Slots[Self]->ClutAnimations.resize(1); },
         "key event 9 stops CLUT animation 1, past its object's"},
        {"a gear effect byte the port does not keep", FKeyEvent(0, 1, 20).Byte(3, 13).Byte(4, 0x80), none,
         "key event 1 reads byte 270 of a combatant's record, which the port does not keep"},
        {"a launch at the stage's origin without the stage", FKeyEvent(0, 1, 20).Byte(12, 2),
         [](FKeyEventBench& t) { t.F.Objects.Stage = nullptr; },
         "key event 1 launches an effect at the stage's origin without the stage"},
        {"a launch without the host", FKeyEvent(0, 1, 20),
         [](FKeyEventBench& t) { t.F.Objects.Host = nullptr; },
         "the objects read the result of slot 4 without the rules or the host"},
        {"sounds without the stage", FKeyEvent(0, 5, 8),
         [](FKeyEventBench& t) { t.F.Objects.Stage = nullptr; },
         "key event 5 plays sounds without the stage"},
        {"a sound set the object has none of", FKeyEvent(0, 5, 8).Byte(5, 2), none,
         "object 1 plays sound set 2, which it has none of"},
        {"the numbers without the host", ShowNumbers(0),
         [](FKeyEventBench& t) { t.F.Objects.Host = nullptr; },
         "key event 6 shows the performance's numbers without the host"},
        {"the object freed by the show", ShowNumbers(0),
         [](FKeyEventBench& t) { t.Host.OnShowNumbers = [&t] { t.F.Objects.Slots[Self].Free(); }; },
         "an object is freed while its key events run"},
        {"the object freed while its targets react", FKeyEvent(0, 8, 10).Byte(5, 1),
         [](FKeyEventBench& t)
         {
             // Slots 3 and 4 are both targets. The hook frees the object when the performance is
             // asked for, while the event is still working through its targets.
             t.F.Objects.Slots[Self]->Sequence.StartedMask = 0x18;
             t.Host.OnCurrentPerformance = [&t] { t.F.Objects.Slots[Self].Free(); };
         },
         "an object is freed while its key event starts its targets' reactions"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FKeyEventBench b;
        b.Arm({c.Event});
        c.Setup(b);
        b.Run();
        EXPECT_EQ(b.Fault(), Prefix + c.Text);
        // A fault leaves the frame, the index and the reader on the event that caused it. These
        // reads also go to objects that were freed during the run.
        EXPECT_EQ(b.Track().KeyEventFrame, 0);
        EXPECT_EQ(b.Track().KeyEventIndex, 0);
        EXPECT_EQ(b.Moved(), 0u);
    }
}

TEST(KeyEventsTests, AnEventCutShortByThePacksEndFaultsTheRead)
{
    FKeyEventBench b;
    FBattleObject& object = b.MakeObject(Self, 3);
    // The pack is filled by hand, as its bytes are just one event and not a whole pack. The reader
    // therefore starts at byte 0 and not at a script's offset.
    FGearMotionPack cut;
    cut.Bytes = Bone(0, 1, 1).Bytes;
    cut.Bytes.resize(5); // the shown byte is missing
    FGearMotionPack* pack = b.F.Objects.AddMotionRecord(std::move(cut));
    object.Sequence.KeyEventFrame = 0;
    object.Sequence.KeyEventCount = 1;
    object.Sequence.KeyEventReader = {pack, 0};
    b.Run();
    // The event's six bytes are 0 to 5, and the pack ends after byte 4, so the read of the shown
    // value at 5 is the one that faults.
    EXPECT_EQ(b.Fault(), std::string(Prefix) + "a model reads past its motion pack, at 5");
    EXPECT_EQ(object.Sequence.KeyEventFrame, 0);
    // The event is not applied in part: the bone it names stays hidden.
    EXPECT_EQ(object.Skeleton[1].Shown, 0);
}

} // namespace
} // namespace Varnoth
