// A gear slot's frame: the timeline's event sizes and the events it does not advance past, its loop and
// its faults; the floor height and the scaled bones of the slot step; the drawing record with its part
// entries and shadow; the cloths pinned, stepped and refused.

#include "core/gear/GearModels.h"
#include "core/gear/SequenceReads.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr FModelPlacement Placed{320, 256, 0, 480};

// A module with the test gear in slot 0, its motion pack's record 0 the given one.
class FFrameFixture
{
  public:
    // An empty record keeps the motion spec's own record 0, so tests that do not care about the
    // timeline can leave it out. The spec can be changed before it is passed in, as the files are
    // built from it here.
    explicit FFrameFixture(FBytes record = {},
                           Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(1))
    {
        // The module has to be prepared with its arctangent table before a model is placed in it.
        Support::PrepareTestGearModels(Models, Table);
        Support::FGearMotionPackSpec motion = Support::MakeTestPlacedGearMotionSpec(1);
        if (!record.empty())
            motion.Records[0] = std::move(record);
        TResult<FGearModel> files = Support::MakeTestGearFiles(spec, motion);
        if (!files)
        {
            ADD_FAILURE() << files.ErrorText();
            return;
        }
        // Keeps the error of the placing, with nullopt for success, so that a test can check it
        // before using the slot; a constructor cannot use a fatal assertion itself.
        Placing = Models.PlaceModel(0, std::move(files->ModelPack), std::move(files->MotionPack), Placed, {});
    }

    // Dereferences the slot without a check, so it needs a gear that was placed.
    FGearModelSlot& Slot() { return *Models.Slot(0); }

    // Looks the record up anew on each call. The repeat flag is an output that the look-up demands
    // and these tests do not use.
    FModelRecord Record()
    {
        bool repeat = false;
        return FindModelRecord(Models, &Slot().Motion, 0, 0, repeat);
    }

    // The reader at the record's first event.
    FSequenceReader FirstEvent() { return AdvancedReader(Record().Reader, ModelRecordHeaderBytes); }

    // Declared before the module, so that it is built first and destroyed last while the module
    // refers to it.
    FArctangentTable Table = Support::MakeTestArctangentTable();
    FGearModels Models;
    std::optional<std::string> Placing;
};

TEST(GearSlotFrameTest, EventSizesFollowTheTypeAndFlag)
{
    struct FCase
    {
        std::uint8_t Type;
        std::uint32_t Plain;
        std::uint32_t Flagged;
    };
    // A flag enlarges four types: 2 grows from 6 to 18 bytes, and 3, 4 and 9 grow from 6 to 28.
    // Types 0, 10 and 255 have size 0, which the timeline treats as an event it cannot step over.
    const FCase cases[] = {{0, 0, 0}, {1, 20, 20}, {2, 6, 18},  {3, 6, 28}, {4, 6, 28}, {5, 8, 8},
                           {6, 4, 4}, {7, 6, 6},   {8, 10, 10}, {9, 6, 28}, {10, 0, 0}, {255, 0, 0}};
    for (const FCase& c : cases)
    {
        EXPECT_EQ(GearTimelineEventSize(c.Type, 0), c.Plain) << int(c.Type);
        EXPECT_EQ(GearTimelineEventSize(c.Type, 1), c.Flagged) << int(c.Type);
        // 0x80 has bit 0 clear, so this shows that the larger size does not hang on that bit
        // alone.
        EXPECT_EQ(GearTimelineEventSize(c.Type, 0x80), c.Flagged) << int(c.Type);
    }
}

TEST(GearSlotFrameTest, StartingTakesTheRecordsCountOffsetAndDuration)
{
    FFrameFixture f(Support::WriteGearTimelineRecord(
        5, {Support::WriteGearTimelineEvent(0, 1, 0, 0), Support::WriteGearTimelineEvent(2, 1, 0, 0)}));
    ASSERT_EQ(f.Placing, std::nullopt);
    const FModelRecord record = f.Record();
    ASSERT_TRUE(record.Present);
    // The last argument asks for a loop: true takes the record's duration, 5, as the loop frame,
    // and false stores -1, which a counter running up from 0 does not meet.
    StartGearTimeline(f.Models, f.Slot(), record, true);
    const FGearTimeline& timeline = f.Slot().Timeline;
    EXPECT_EQ(timeline.Frame, 0);
    EXPECT_EQ(timeline.LoopFrame, 5);
    EXPECT_EQ(timeline.EventIndex, 0);
    EXPECT_EQ(timeline.EventCount, 2);
    EXPECT_EQ(timeline.Reader, f.FirstEvent());
    // The start reader is kept apart because a loop has to go back to the first event after the
    // reader has moved on.
    EXPECT_EQ(timeline.StartReader, timeline.Reader);
    // The scripts' key-event track is the same state.
    EXPECT_EQ(f.Slot().KeyLimit, 5);
    EXPECT_EQ(&f.Slot().KeyReader, &timeline.Reader);
    StartGearTimeline(f.Models, f.Slot(), record, false);
    EXPECT_EQ(timeline.LoopFrame, -1);

    // A record without events has no timeline.
    FFrameFixture none(Support::WriteGearTimelineRecord(5, {}));
    StartGearTimeline(none.Models, none.Slot(), none.Record(), true);
    // A frame of -1 marks a slot without a timeline, and stepping has to leave it at -1 rather
    // than count it up to 0.
    EXPECT_EQ(none.Slot().Timeline.Frame, -1);
    none.Models.StepTimeline(none.Slot());
    EXPECT_EQ(none.Slot().Timeline.Frame, -1);
}

TEST(GearSlotFrameTest, EventsOfNoSizeAreNotAdvancedPast)
{
    // The second event of frame 0 would hide bone 2; it runs only when the first is stepped over.
    struct FCase
    {
        std::uint8_t Type;
        bool Advanced;
    };
    for (const FCase c :
         {FCase{0, false}, FCase{10, false}, FCase{255, false}, FCase{1, true}, FCase{6, true}})
    {
        SCOPED_TRACE(int(c.Type));
        const FBytes first = Support::WriteGearTimelineEvent(0, c.Type, 0, 0);
        // An event is written as frame, type, index, one more byte and then its data. For type 7
        // that byte is the bone, here 2, and the data 0 hides it. The third event belongs to frame
        // 1, so it shows where a normal step has to stop.
        FFrameFixture f(
            Support::WriteGearTimelineRecord(0, {first, Support::WriteGearTimelineEvent(0, 7, 0, 2, {0}),
                                                 Support::WriteGearTimelineEvent(1, 1, 0, 0)}));
        ASSERT_EQ(f.Placing, std::nullopt);
        StartGearTimeline(f.Models, f.Slot(), f.Record(), false);
        f.Models.StepTimeline(f.Slot());
        const FGearTimeline& timeline = f.Slot().Timeline;
        // An unknown type is no fault: the step carries on and the frame counter still goes from 0
        // to 1.
        EXPECT_FALSE(f.Models.HasFault());
        EXPECT_EQ(timeline.Frame, 1);
        if (c.Advanced)
        {
            // Both events of frame 0 were used and the one of frame 1 is waiting. The reader has
            // moved by the first event's own size, 20 bytes for type 1 or 4 for type 6, plus 6 for
            // the type 7 event.
            EXPECT_EQ(timeline.EventIndex, 2);
            EXPECT_EQ(timeline.Reader.Position, f.FirstEvent().Position + first.size() + 6);
            EXPECT_EQ(f.Slot().Skeleton[2].Shown, 0);
        }
        else
        {
            // Every index reads the first event again, whose frame is 0: all three are used up on frame 0.
            EXPECT_EQ(timeline.EventIndex, 3);
            EXPECT_EQ(timeline.Reader, f.FirstEvent());
            EXPECT_EQ(f.Slot().Skeleton[2].Shown, 1);
        }
    }
}

TEST(GearSlotFrameTest, ALoopRestartsWhenItsCounterReachesTheDuration)
{
    const FBytes record =
        Support::WriteGearTimelineRecord(3, {Support::WriteGearTimelineEvent(1, 7, 0, 2, {0})});
    FFrameFixture f(record);
    ASSERT_EQ(f.Placing, std::nullopt);
    StartGearTimeline(f.Models, f.Slot(), f.Record(), true);
    FGearTimeline& timeline = f.Slot().Timeline;
    FBone& bone = f.Slot().Skeleton[2];
    // A step first runs the events of the current frame and then counts up. The third step brings
    // the counter to 3, the duration, and sets it back to 0 at once, so 3 is not seen and the
    // event index returns to 0 as well.
    const std::int16_t frames[] = {1, 2, 0, 1, 2, 0};
    const std::int16_t indices[] = {0, 1, 0, 0, 1, 0};
    for (int step = 0; step < 6; ++step)
    {
        // Shown again before each step, so a hidden bone afterwards means that the event ran in
        // this very step.
        bone.Shown = 1;
        f.Models.StepTimeline(f.Slot());
        EXPECT_EQ(timeline.Frame, frames[step]) << step;
        EXPECT_EQ(timeline.EventIndex, indices[step]) << step;
        // The event of frame 1 runs on the second step of each loop.
        EXPECT_EQ(bone.Shown, step % 3 == 1 ? 0 : 1) << step;
    }
    // The sixth step has just closed the second loop, so the reader is back at the first event.
    EXPECT_EQ(timeline.Reader, timeline.StartReader);

    // Played once, the counter runs on past the duration and the event is not met again.
    FFrameFixture once(record);
    StartGearTimeline(once.Models, once.Slot(), once.Record(), false);
    for (int step = 0; step < 5; ++step)
        once.Models.StepTimeline(once.Slot());
    // Five steps count to 5, beyond the duration of 3, and the index stays at 1 because the single
    // event was used up.
    EXPECT_EQ(once.Slot().Timeline.Frame, 5);
    EXPECT_EQ(once.Slot().Timeline.EventIndex, 1);
}

TEST(GearSlotFrameTest, EventsFaultOnWhatThePortDoesNotHave)
{
    struct FCase
    {
        const char* Name;
        FBytes Event;
        bool Placed;
        bool Advance;
        // The expected text leaves out the module's name, which is put in front when it is
        // compared.
        const char* Fault; // after the module's name; null for none
    };
    const char* light = "a gear's timeline sets a point light, which the port does not light";
    const char* texture = "a gear's timeline runs a texture animation, which the port does not have";
    const char* playMask =
        "a gear's timeline starts animations on the play mask's models, choosing how by a word the "
        "original never writes";
    // The test gear has 2 trails and 1 texture animation.
    const FCase cases[] = {
        {"point light 1", Support::WriteGearTimelineEvent(0, 2, 1, 0), true, true, nullptr},
        {"point light 2", Support::WriteGearTimelineEvent(0, 2, 2, 0), true, true, light},
        {"flagged point light", Support::WriteGearTimelineEvent(0, 2, 0, 1), true, true, light},
        {"trail 1", Support::WriteGearTimelineEvent(0, 3, 1, 0), true, true, nullptr},
        {"trail 2", Support::WriteGearTimelineEvent(0, 4, 2, 1), true, true,
         "a gear's timeline stops trail 2, which it does not have"},
        {"bone 9", Support::WriteGearTimelineEvent(0, 7, 0, 9, {1}), true, true,
         "a model's script names bone 9, which its skeleton does not have"},
        {"texture animation 0", Support::WriteGearTimelineEvent(0, 9, 0, 0), true, true, nullptr},
        {"texture animation 1", Support::WriteGearTimelineEvent(0, 9, 1, 0), true, true, texture},
        {"flagged texture animation 0", Support::WriteGearTimelineEvent(0, 9, 0, 1), true, true, texture},
        {"flagged texture animation 1", Support::WriteGearTimelineEvent(0, 9, 1, 1), true, true, nullptr},
        {"flagged, marked, unplaced", Support::WriteGearTimelineEvent(0, 9, 0, 1, {0, 0x80}), false, false,
         nullptr},
        {"flagged, marked, placed", Support::WriteGearTimelineEvent(0, 9, 0, 1, {0, 0x80}), true, true,
         texture},
        {"play mask, word 0", Support::WriteGearTimelineEvent(0, 8, 0, 0, {0}), true, true, nullptr},
        {"play mask, word 1", Support::WriteGearTimelineEvent(0, 8, 0, 0, {1}), true, true, playMask},
        {"no size", Support::WriteGearTimelineEvent(0, 12, 0, 0), true, false, nullptr},
        {"no effect", Support::WriteGearTimelineEvent(0, 5, 0, 0), true, true, nullptr},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case has its own fixture, since a fault stays with its module and would show up in
        // the next case.
        FFrameFixture f(Support::WriteGearTimelineRecord(0, {c.Event}));
        ASSERT_EQ(f.Placing, std::nullopt);
        f.Slot().StartedWith = 0x0001; // slot 0, which is present
        // An ImageX of -1 makes the slot count as unplaced.
        if (!c.Placed)
            f.Slot().Placement.ImageX = -1;
        // The event is run directly, without a started timeline. The result says whether the
        // reader may move past it; a faulting event still returns true in these cases, so the
        // fault has to be checked separately.
        EXPECT_EQ(f.Models.RunTimelineEvent(f.Slot(), f.FirstEvent()), c.Advance);
        if (c.Fault == nullptr)
            EXPECT_EQ(f.Models.Fault(), std::nullopt);
        else
            EXPECT_EQ(f.Models.Fault(), std::string("the gears' models: ") + c.Fault);
    }

    // The play mask's faults want a model present in a slot of the mask.
    FFrameFixture absent(
        Support::WriteGearTimelineRecord(0, {Support::WriteGearTimelineEvent(0, 8, 0, 0, {1})}));
    // Bits 1 and 2 name slots 1 and 2, while the fixture's gear is in slot 0. The same word of 1
    // that faults above therefore finds no model to act on.
    absent.Slot().StartedWith = 0x0006;
    EXPECT_TRUE(absent.Models.RunTimelineEvent(absent.Slot(), absent.FirstEvent()));
    EXPECT_FALSE(absent.Models.HasFault());

    // A timeline that reads past its pack stops with the read's fault.
    FFrameFixture past(Support::WriteGearTimelineRecord(0, {Support::WriteGearTimelineEvent(0, 1, 0, 0)}));
    StartGearTimeline(past.Models, past.Slot(), past.Record(), false);
    // One byte before the pack's end, the event's fields can no longer be read in full.
    past.Slot().Timeline.Reader.Position = static_cast<std::uint32_t>(past.Slot().Motion.Bytes.size()) - 1;
    past.Models.StepTimeline(past.Slot());
    // Checked before the fault is dereferenced. The comparison stops at the start of the text
    // because the position that follows depends on the pack.
    ASSERT_TRUE(past.Models.Fault());
    EXPECT_TRUE(
        past.Models.Fault()->starts_with("the gears' models: a model reads past its motion pack, at "));
}

TEST(GearSlotFrameTest, TheStepKeepsTheRootOnTheFloorUnlessFree)
{
    FFrameFixture f;
    ASSERT_EQ(f.Placing, std::nullopt);
    f.Slot().FloorHeight = 120;
    f.Slot().Skeleton[0].Translation.Y = -500;
    ASSERT_EQ(f.Models.Advance(1), std::nullopt);
    EXPECT_EQ(f.Slot().Skeleton[0].Translation.Y, 120);
    // The movement is the previous root less the new one: -500 - 120 = -620.
    EXPECT_EQ(f.Slot().RootMovement.Y, -500 - 120); // the previous root was taken before the step

    // With FloorFree set, the floor height of 120 is still stored but no longer applied.
    f.Slot().FloorFree = 1;
    f.Slot().Skeleton[0].Translation.Y = -500;
    ASSERT_EQ(f.Models.Advance(1), std::nullopt);
    EXPECT_EQ(f.Slot().Skeleton[0].Translation.Y, -500);

    // A slot that does not animate keeps its place and its old matrices.
    f.Slot().FloorFree = 0;
    // The floor applies again here, so a root that stays at -500 shows that the whole slot step is
    // left out, not just the matrices.
    f.Slot().Animated = 0;
    // The root is moved so that a rebuilt local matrix would differ from the saved one; without
    // this the comparison would pass either way.
    f.Slot().Skeleton[0].Translation.X = 777;
    const FFixedTransform local = f.Slot().Skeleton[0].Local;
    ASSERT_EQ(f.Models.Advance(1), std::nullopt);
    EXPECT_EQ(f.Slot().Skeleton[0].Translation.Y, -500);
    EXPECT_EQ(f.Slot().Skeleton[0].Local, local);
    EXPECT_EQ(f.Models.DrawStates[0].Animated, 0);
    EXPECT_EQ(f.Models.DrawStates[0].Shadow, 0);
}

TEST(GearSlotFrameTest, ScaledBonesOfAZeroScaleFault)
{
    FFrameFixture f;
    ASSERT_EQ(f.Placing, std::nullopt);
    f.Slot().ScaledBones = 1;
    // A first step with the gear's own scales has to pass, which shows that scaled bones are no
    // fault in themselves.
    ASSERT_EQ(f.Models.Advance(1), std::nullopt);
    // A zero on one axis is enough. The fault speaks of a parent's scale, so it arises at a bone
    // hanging from bone 1. RotationChanged is raised by hand because the test writes to the bone
    // directly.
    f.Slot().Skeleton[1].Scale = {0, 4096, 4096};
    f.Slot().Skeleton[1].RotationChanged = 1;
    EXPECT_EQ(f.Models.Advance(1),
              "the gears' models: a gear's scaled bones divide by a parent's scale of 0");
}

TEST(GearSlotFrameTest, TheDrawingRecordTakesTheRootsBonesAndLinks)
{
    FFrameFixture f;
    ASSERT_EQ(f.Placing, std::nullopt);
    FGearModelSlot& slot = f.Slot();
    // These values are set before the step so that the record can match them only by taking them
    // from the slot.
    slot.Skeleton[0].Angles = {0, 300, 0};
    slot.Skeleton[3].Shown = 0;
    slot.Skeleton[3].DrawKind = 3;
    slot.DisplayGroups[1][5] = 9;
    slot.DisplayValue = 0x12345;
    ASSERT_EQ(f.Models.Advance(1), std::nullopt);
    const FGearSlotDrawState& state = f.Models.DrawStates[0];
    EXPECT_EQ(state.Drawn, 1);
    EXPECT_EQ(state.Animated, 1);
    EXPECT_EQ(state.ModelScale, slot.ModelScale);
    EXPECT_EQ(state.RootLocal, slot.Skeleton[0].Local);
    EXPECT_EQ(state.RootWorld, slot.Skeleton[0].World);
    EXPECT_EQ(state.DisplayGroups, slot.DisplayGroups);
    // The value needs more than 16 bits, so a record that cut it to a short would be caught.
    EXPECT_EQ(state.DisplayValue, 0x12345);
    // The links point at the slot's own data and are not copies, so they are good only as long as
    // the slot keeps its gear. The matrices and display groups above are compared by value.
    EXPECT_EQ(state.PartsLink, slot.Parts.get());
    EXPECT_EQ(state.LitPartsLink, &slot.LitParts);
    EXPECT_EQ(state.ClothsLink, &slot.Cloths);
    ASSERT_EQ(state.Parts.size(), 3u);
    // Entries are matched through the bone they name, since there are fewer parts than bones and
    // the two are not numbered alike.
    for (const FGearSlotPartEntry& entry : state.Parts)
    {
        const FBone& bone = slot.Skeleton[entry.Bone];
        EXPECT_EQ(entry.World, bone.World);
        EXPECT_EQ(entry.Shown, bone.Shown);
        EXPECT_EQ(entry.DrawKind, bone.DrawKind);
    }
    EXPECT_EQ(state.Parts[1].Bone, 3);
    // A hidden part keeps its entry and is marked as not shown, so the positions of the entries do
    // not shift.
    EXPECT_EQ(state.Parts[1].Shown, 0);
    EXPECT_EQ(state.Parts[1].DrawKind, 3);
}

TEST(GearSlotFrameTest, ShadowsFollowTheRootAndShrinkWithHeight)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Floor;
        std::int32_t RootY;
        std::int16_t Yaw; // the root's
        std::int16_t Size;
        std::int16_t ShadowYaw;
    };
    // Y grows downwards, so a negative root is above the floor. The size is 4096 plus a quarter of
    // the root's Y less the floor: -4000 gives 4096 - 1000 = 3096, and 400 below the floor gives
    // 4196. At -20000 the result would be -904 and is held at 0. The shadow's yaw is the root's
    // less 1024, so 2048 gives 1024.
    const FCase cases[] = {
        {"on the floor", 100, 100, 0, 4096, -1024},  {"a little high", 0, -4000, 0, 3096, -1024},
        {"high above", 0, -20000, 0, 0, -1024},      {"just at the model scale", 0, -16384, 0, 0, -1024},
        {"below the floor", 0, 400, 0, 4196, -1024}, {"turned about", 0, 0, 2048, 4096, 1024},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FFrameFixture f;
        ASSERT_EQ(f.Placing, std::nullopt);
        FGearModelSlot& slot = f.Slot();
        // Without this the step would set the root to the floor height, and the cases above and
        // below the floor would all give the full size.
        slot.FloorFree = 1;
        slot.FloorHeight = c.Floor;
        slot.Skeleton[0].Translation = {300, c.RootY, -700};
        slot.Skeleton[0].Angles.Y = c.Yaw;
        ASSERT_EQ(f.Models.Advance(1), std::nullopt);
        const FGearSlotDrawState& state = f.Models.DrawStates[0];
        EXPECT_EQ(state.Shadow, 1);
        EXPECT_EQ(state.ShadowX, 300);
        EXPECT_EQ(state.ShadowZ, -700);
        EXPECT_EQ(state.ShadowFloor, c.Floor);
        EXPECT_EQ(state.ShadowSize, c.Size);
        EXPECT_EQ(state.ShadowYaw, c.ShadowYaw);
        EXPECT_EQ(state.ShadowHalfWidth, slot.HalfWidth);
        EXPECT_EQ(state.ShadowHalfDepth, slot.HalfDepth);
    }

    // No shadow for a model that says so, nor for a root alone.
    Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(1);
    // The rest of the spec is unchanged, so the missing shadow can be put down to this flag.
    spec.Header.Flags = GearModelFlags::NoShadow;
    FFrameFixture none({}, spec);
    ASSERT_EQ(none.Placing, std::nullopt);
    ASSERT_EQ(none.Models.Advance(1), std::nullopt);
    EXPECT_EQ(none.Models.DrawStates[0].Shadow, 0);

    FFrameFixture root;
    ASSERT_EQ(root.Placing, std::nullopt);
    root.Slot().Skeleton.resize(1);
    root.Slot().Skeleton[0].Index = 1;
    // The cloth hangs from bone 1, which the cut has just removed; left in place, it would fault
    // on the missing bone before the shadow could be tested.
    root.Slot().Cloths.clear();
    ASSERT_EQ(root.Models.Advance(1), std::nullopt);
    EXPECT_EQ(root.Models.DrawStates[0].Shadow, 0);
    EXPECT_EQ(root.Models.DrawStates[0].Drawn, 1);
    // Its part entries name bones it no longer has: none is drawn.
    for (const FGearSlotPartEntry& entry : root.Models.DrawStates[0].Parts)
        EXPECT_EQ(entry.Shown, 0);
}

TEST(GearSlotFrameTest, ClothsArePinnedToTheirBonesAndStepped)
{
    FFrameFixture f;
    ASSERT_EQ(f.Placing, std::nullopt);
    FGearModelSlot& slot = f.Slot();
    // Moving and turning the root makes the pinned points differ from where they would be under a
    // root at rest.
    slot.Skeleton[0].Translation = {100, 0, 50};
    slot.Skeleton[0].Angles.Y = 512;
    ASSERT_EQ(f.Models.Advance(1), std::nullopt);
    const FCloth& cloth = slot.Cloths[0];
    ASSERT_EQ(cloth.Bone, 1);
    // The expected place is worked out from the matrices the step has left behind, with the root's
    // local transform applied over the bone's world matrix.
    const FFixedTransform bone = ComposeTransforms(slot.Skeleton[0].Local, slot.Skeleton[1].World);
    for (std::size_t s = 0; s < cloth.Anchors.size(); ++s)
    {
        const FLongVector at = RotateTranslate(bone, cloth.Anchors[s]);
        // Anchor s belongs to strand s, whose first point is found through StrandStarts, as the
        // points of all strands share one array.
        const FClothPoint& first = cloth.Points[cloth.StrandStarts[s]];
        EXPECT_EQ((FLongVector{first.X, first.Y, first.Z}), at) << s;
    }
    for (const FClothSphere& sphere : cloth.Spheres)
    {
        // A sphere names its own bone, which may differ from the cloth's, so the matrix is
        // composed again for each.
        const FFixedTransform m = ComposeTransforms(slot.Skeleton[0].Local, slot.Skeleton[sphere.Bone].World);
        const FLongVector at = RotateTranslate(m, {sphere.OffsetX, sphere.OffsetY, sphere.OffsetZ});
        EXPECT_EQ((FLongVector{sphere.WorldX, sphere.WorldY, sphere.WorldZ}), at);
    }
    // The points below the anchors hang on.
    EXPECT_NE(cloth.Points[1].TriangleCount, 0);
}

TEST(GearSlotFrameTest, ClothFaultsStopTheModule)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Bone;
        FGearClothMesh Mesh;
        const char* Fault;
    };
    // The first and last cases use the same mesh. It faults on bone 1 but not on bone -1, which
    // shows that a cloth without a bone is passed over before its mesh is used.
    const FCase cases[] = {
        {"a strand in no triangle", 1, Support::MakeTestEvenClothMesh(1, 1, 3),
         "the gears' models: a gear's cloth has a point in no triangle, whose normal divides by zero"},
        {"a bone the skeleton lacks", 9, Support::MakeTestEvenClothMesh(1, 2, 2),
         "the gears' models: a model's script names bone 9, which its skeleton does not have"},
        {"no bone: skipped", -1, Support::MakeTestEvenClothMesh(1, 1, 3), nullptr},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(1);
        spec.Cloths[0].Bone = c.Bone;
        spec.Meshes[0] = c.Mesh;
        FFrameFixture f({}, spec);
        // Placing accepts all three specs; the bad bone and the bad mesh come to light only when
        // the cloth is stepped.
        ASSERT_EQ(f.Placing, std::nullopt);
        if (c.Fault == nullptr)
            EXPECT_EQ(f.Models.Advance(1), std::nullopt);
        else
            EXPECT_EQ(f.Models.Advance(1), std::string(c.Fault));
    }

    // A sphere on a missing bone ends the step with the look-up's fault.
    Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(1);
    // The cloth's own bone stays valid, so the fault can come only from the look-up for its second
    // sphere.
    spec.Cloths[0].Spheres[1].Bone = 30;
    FFrameFixture sphere({}, spec);
    ASSERT_EQ(sphere.Placing, std::nullopt);
    EXPECT_EQ(sphere.Models.Advance(1),
              "the gears' models: a model's script names bone 30, which its skeleton does not have");
}

} // namespace
} // namespace Varnoth
