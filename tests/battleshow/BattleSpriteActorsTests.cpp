// The battle's sprite actors: the five steppers and their releases, the camera sprites' slots, actor
// creation and slots, snapshots and framing, the engine's host slots (floor, records, points, sounds,
// writable blocks), bundles, targets and part record conversion.

#include "core/battleshow/BattleSpriteActors.h"

#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/battleshow/ActorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::FActorRig;

// One whole unit in 16.16 fixed point. Sprite positions, speeds and camera points carry this
// fraction, while camera goals, rules places and Words are whole numbers, so expectations multiply
// by it: a place of 150 becomes 150 * 65536 = 9830400.
constexpr std::int32_t Unit = 65536;

// An effect sprite whose wait stays far from 0 during a test: its steps only count the wait down and move
// it by its speeds.
FSprite& WaitingSprite(FActorRig& rig, std::uint32_t flags = 0)
{
    FSprite& sprite = rig.SpriteRunning(rig.AddProgram({0x80}));
    // A step takes 1 off the wait, so 100 outlasts the few ticks a test runs and the program
    // behind the sprite has no part in the result.
    sprite.Wait = 100;
    sprite.AnimFlags |= flags;
    // One step moves X by exactly one unit, so X counts the steps made just as the wait does, and
    // a test can check the two against each other.
    sprite.SpeedX = Unit;
    // The landing test clears this flag again, as it needs the floor to stop its sprite.
    sprite.Flags |= SpriteFlags::FreeMotion;
    return sprite;
}

// A camera sprite of the mode, taken by the host slot.
FSprite& CameraSprite(FActorRig& rig, std::uint32_t mode)
{
    FSprite& sprite = WaitingSprite(rig);
    // Swaps in the mode bits and keeps the other build flags. This must come before the set-up
    // call, which reads the mode to choose the camera slot.
    sprite.BuildFlags = (sprite.BuildFlags & ~ActorSpriteMode::Mask) | mode;
    rig.Actors.SetUpSpecialSprite(sprite, sprite.Kind());
    return sprite;
}

// Splits a slot number as ActorSlotOf joins it: the low two bits go to the top of StepFlags, the
// rest to the bottom of AnimFlags. Slot 13 (binary 1101) gives 1 in StepFlags bits 30-31 and 3 in
// AnimFlags bits 0-1. The slot must stay below 16, since slot >> 2 is not masked and a larger
// number would spill into other animation flags.
void PutInSlot(FSprite& sprite, std::uint32_t slot)
{
    sprite.StepFlags = (sprite.StepFlags & 0x3FFFFFFFu) | ((slot & 3) << 30);
    sprite.AnimFlags = (sprite.AnimFlags & ~3u) | (slot >> 2);
}

// Passes is the number of steps a single tick should make. It serves both expectations, since one
// step lowers the wait by 1 and adds one unit to X.
struct FStepRow
{
    const char* Name;
    std::uint32_t Flags;
    std::uint8_t Freeze;
    std::int32_t Passes;
};

TEST(BattleSpriteActorsTest, PlainStepperStepsOnceTwiceOrNotAtAll)
{
    // The frozen row keeps the StepTwice flag on, so it also shows that Freeze wins over doubling:
    // no step at all, not one.
    const FStepRow rows[] = {
        {"single", 0, 0, 1},
        {"double", SpriteAnimFlags::StepTwice, 0, 2},
        {"frozen", SpriteAnimFlags::StepTwice, 1, 0},
    };
    for (const FStepRow& row : rows)
    {
        FActorRig rig;
        FSprite& sprite = WaitingSprite(rig, row.Flags);
        rig.Actors.Freeze = row.Freeze;
        rig.Tick();
        // For the double row this is 100 - 2 = 98, with X at 2 * 65536 = 131072 below.
        EXPECT_EQ(sprite.Wait, 100 - row.Passes) << row.Name;
        EXPECT_EQ(sprite.X, row.Passes * Unit) << row.Name;
    }
}

// A follower asks for its object's position and then stands there, whatever its own motion did.
// Without an answer the whole tick is skipped for it, steps included, so its wait stays at 100.
TEST(BattleSpriteActorsTest, SlotFollowerStandsOnItsObjectAfterItsSteps)
{
    struct FRow
    {
        const char* Name;
        bool Answer;
        std::uint16_t Wait;
        std::uint32_t Flags;
        std::uint16_t WaitAfter;
        std::int32_t X;
        bool Stopped;
    };
    // The double step takes 2 off the wait but still asks for the position once. A wait already at
    // 0 stops the sequence, yet the sprite is placed on its object all the same.
    const FRow rows[] = {
        {"no object", false, 100, 0, 100, 0, false},
        {"one step", true, 100, 0, 99, 5 * Unit, false},
        {"double step", true, 100, SpriteAnimFlags::StepTwice, 98, 5 * Unit, false},
        {"wait 0 stops", true, 0, 0, 0, 5 * Unit, true},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        rig.Services.ObjectPositionAnswer = row.Answer;
        // Whole units, which the stepper scales: 5 here is expected as 5 * 65536 in X.
        rig.Services.ObjectPositionValue = {5, -6, 7};
        FSprite* sprite = rig.Actors.CreateSlotActor(6, 40);
        ASSERT_NE(sprite, nullptr);
        // The created actor must look as if a sequence is running, since a stop is read below as
        // Pc falling back to 0.
        sprite->Pc = 1;
        sprite->Wait = row.Wait;
        sprite->AnimFlags |= row.Flags;
        sprite->Flags |= SpriteFlags::FreeMotion;
        rig.Tick();
        // Compares the complete call list, so a second query in the double row would fail here as
        // well.
        EXPECT_EQ(rig.Services.Calls, std::vector<std::string>{"ObjectPosition 6"}) << row.Name;
        EXPECT_EQ(sprite->Wait, row.WaitAfter) << row.Name;
        EXPECT_EQ(sprite->X, row.X) << row.Name;
        EXPECT_EQ(sprite->Pc == 0, row.Stopped) << row.Name;
        if (row.Answer)
        {
            EXPECT_EQ(FLongVector(sprite->X, sprite->Y, sprite->Z),
                      FLongVector(5 * Unit, -6 * Unit, 7 * Unit))
                << row.Name;
        }
    }
}

// The actor is released through the engine, not through the actors object, so it is the follower's
// release hook that has to clear the slot, the owned slot and the current actor.
TEST(BattleSpriteActorsTest, SlotFollowerReleaseForgetsItsSlots)
{
    FActorRig rig;
    FSprite* sprite = rig.Actors.CreateSlotActor(4, 40);
    ASSERT_NE(sprite, nullptr);
    // The handle goes empty when its sprite is gone. The raw pointer must not be read after the
    // release, so life and death are asked of the handle.
    const FSpriteHandle handle = sprite;
    rig.Actors.CurrentActor = sprite;
    rig.Engine.Release(*sprite);
    EXPECT_FALSE(handle);
    EXPECT_EQ(rig.Actors.ActorSprite(4), nullptr);
    EXPECT_FALSE(rig.Actors.OwnedSlots[4]);
    EXPECT_FALSE(rig.Actors.CurrentActor);
}

// An orbit places its sprite afresh from a target point, a radius and an angle, so the position
// expected here holds no trace of ordinary motion by speed.
TEST(BattleSpriteActorsTest, OrbitCirclesItsTargetPointAndEndsWithItsSequence)
{
    struct FRow
    {
        const char* Name;
        std::uint16_t SizeFactor;
        std::uint32_t Pc;
        FLongVector Position;
    };
    // Radius 100 turned a quarter about y: (0, 0, -100) from the target point (10, 20, 30).
    const FRow rows[] = {
        {"radius 100", 0, 1, {10 * Unit, 20 * Unit, -70 * Unit}},
        {"half speed factor", 512, 1, {10 * Unit, 20 * Unit, -20 * Unit}},
        {"sequence ended", 0, 0, {}},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        FSprite& sprite = WaitingSprite(rig);
        const FSpriteHandle handle = &sprite;
        rig.Actors.SetStepper(sprite, EActorStepperKind::Orbit);
        sprite.Words = {10, 20, 30};
        // An orbit reads SpeedX as its radius and SpeedY as its angle, both with 8192 standing for
        // one. The angle 1024 is a quarter of the 4096 that make a full turn.
        sprite.SpeedX = 100 * 8192;
        sprite.SpeedY = 1024 * 8192;
        sprite.SizeFactor = row.SizeFactor;
        sprite.Pc = row.Pc;
        rig.Tick();
        // With Pc at 0 the orbit releases its sprite during the tick. The row must leave before
        // the checks below, which would read a sprite that no longer exists.
        if (row.Pc == 0)
        {
            EXPECT_FALSE(handle) << row.Name;
            continue;
        }
        EXPECT_EQ(sprite.Wait, 99) << row.Name;
        EXPECT_EQ(FLongVector(sprite.X, sprite.Y, sprite.Z), row.Position) << row.Name;
    }
}

// The kind is a number that different steppers can share: an orbit and a camera sprite both answer
// 4, so 4 alone does not tell them apart. A sprite fresh from the engine has no stepper of the
// actors and answers 0.
TEST(BattleSpriteActorsTest, StepperKinds)
{
    FActorRig rig;
    FSprite& plain = WaitingSprite(rig);
    EXPECT_EQ(rig.Actors.StepperKind(plain), 2);
    FSprite* follower = rig.Actors.CreateSlotActor(3, 40);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(rig.Actors.StepperKind(*follower), 3);
    FSprite& orbit = WaitingSprite(rig);
    rig.Actors.SetStepper(orbit, EActorStepperKind::Orbit);
    EXPECT_EQ(rig.Actors.StepperKind(orbit), 4);
    EXPECT_EQ(rig.Actors.StepperKind(CameraSprite(rig, ActorSpriteMode::Eye)), 4);
    FSprite* bare = rig.Engine.CreateSprite();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(rig.Actors.StepperKind(*bare), 0);
}

// Set-up turns an overriding mode into its plain form and keeps the difference in FrameWord, so
// code that looks at the mode bits later sees just Eye or Target.
TEST(BattleSpriteActorsTest, CameraSpriteTakesItsSlotAndStartsAtTheCameraPoint)
{
    struct FRow
    {
        // Mode is what the sprite asks for, Lowered what its mode bits hold afterwards, and
        // FrameWord is 1 for a sprite that came in as overriding.
        std::uint32_t Mode;
        std::size_t Slot;
        std::uint32_t Lowered;
        std::uint16_t FrameWord;
        FLongVector Position;
    };
    const FLongVector eye{1 * Unit, 2 * Unit, 3 * Unit};
    const FLongVector target{4 * Unit, 5 * Unit, 6 * Unit};
    const FRow rows[] = {
        {ActorSpriteMode::Eye, 0, ActorSpriteMode::Eye, 0, eye},
        {ActorSpriteMode::Target, 1, ActorSpriteMode::Target, 0, target},
        {ActorSpriteMode::OverridingEye, 0, ActorSpriteMode::Eye, 1, eye},
        // The overriding target sprite starts at the eye point, as its plain form does not.
        {ActorSpriteMode::OverridingTarget, 1, ActorSpriteMode::Target, 1, eye},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        // The goals have to be in place before set-up, which copies them twice: scaled into the
        // sprite's position, and unscaled into SavedGoals for the release to put back.
        rig.Camera.EyeGoal = {1, 2, 3};
        rig.Camera.TargetGoal = {4, 5, 6};
        FSprite& sprite = WaitingSprite(rig, SpriteAnimFlags::FacingMirrored);
        sprite.BuildFlags = (sprite.BuildFlags & ~ActorSpriteMode::Mask) | row.Mode;
        rig.Actors.SetUpSpecialSprite(sprite, sprite.Kind());
        EXPECT_EQ(rig.Actors.CameraSprites[row.Slot], &sprite) << row.Mode;
        EXPECT_FALSE(rig.Actors.CameraSprites[1 - row.Slot]) << row.Mode;
        EXPECT_EQ(sprite.BuildFlags & ActorSpriteMode::Mask, row.Lowered) << row.Mode;
        EXPECT_EQ(sprite.FrameWord, row.FrameWord) << row.Mode;
        EXPECT_EQ(rig.Actors.CameraSpriteCount, 1) << row.Mode;
        // The saved goal goes by slot, not by start position: the overriding target sprite starts
        // at the eye point but still saves the target goal.
        EXPECT_EQ(rig.Actors.SavedGoals[row.Slot],
                  row.Slot == 0 ? rig.Camera.EyeGoal : rig.Camera.TargetGoal);
        EXPECT_EQ(rig.Camera.Mode, BattleCameraMode::FixedGoals) << row.Mode;
        // The mirrored flag given at creation turns the sprite half way round, 2048 out of 4096.
        EXPECT_EQ(sprite.MoveDirection, 2048) << row.Mode;
        EXPECT_EQ(FLongVector(sprite.X, sprite.Y, sprite.Z), row.Position) << row.Mode;
    }
}

// One camera slot has one holder. A plain newcomer finds the slot taken and is stopped; an
// overriding one pushes out a plain holder but not another overriding one, which is recognised
// although its mode bits were lowered.
TEST(BattleSpriteActorsTest, CameraSpriteSlotHolding)
{
    struct FRow
    {
        const char* Name;
        std::uint32_t Holder;
        std::uint32_t Newcomer;
        bool HolderStays;
        bool NewcomerStopped;
        std::int32_t Count;
    };
    // Count takes in a stopped newcomer, which is why "eye over eye" gives 2 while the slot still
    // has its first holder. Where the holder is pushed out, its release takes one off and the
    // count ends at 1.
    const FRow rows[] = {
        {"eye over eye", ActorSpriteMode::Eye, ActorSpriteMode::Eye, true, true, 2},
        {"overriding eye over eye", ActorSpriteMode::Eye, ActorSpriteMode::OverridingEye, false, false, 1},
        {"overriding eye over overriding eye", ActorSpriteMode::OverridingEye, ActorSpriteMode::OverridingEye,
         true, true, 2},
        {"eye over overriding eye", ActorSpriteMode::OverridingEye, ActorSpriteMode::Eye, true, true, 2},
        {"overriding target over target", ActorSpriteMode::Target, ActorSpriteMode::OverridingTarget, false,
         false, 1},
        {"target beside eye", ActorSpriteMode::Eye, ActorSpriteMode::Target, true, false, 2},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        FSprite& holder = CameraSprite(rig, row.Holder);
        const FSpriteHandle holderHandle = &holder;
        FSprite& newcomer = WaitingSprite(rig);
        const FSpriteHandle newcomerHandle = &newcomer;
        newcomer.BuildFlags = (newcomer.BuildFlags & ~ActorSpriteMode::Mask) | row.Newcomer;
        rig.Actors.SetUpSpecialSprite(newcomer, newcomer.Kind());
        // The newcomer has to be alive even when refused, as its Pc and Wait are read next; it is
        // stopped here and released later.
        ASSERT_TRUE(newcomerHandle) << row.Name;
        EXPECT_EQ(static_cast<bool>(holderHandle), row.HolderStays) << row.Name;
        EXPECT_EQ(newcomer.Pc == 0 && newcomer.Wait == 0, row.NewcomerStopped) << row.Name;
        EXPECT_EQ(rig.Actors.CameraSpriteCount, row.Count) << row.Name;
        // Bit 0x2000 of the mode tells the two slots apart: clear for the eye forms, set for the
        // target forms. Equal bits in holder and newcomer mean that they compete.
        const bool sameSlot = ((row.Holder ^ row.Newcomer) & 0x2000) == 0;
        const std::size_t slot = (row.Newcomer & 0x2000) == 0 ? 0 : 1;
        // The holder is expected here just when it competes and stays. In "target beside eye" it
        // stays too, but in slot 0, so slot 1 has the newcomer.
        EXPECT_EQ(rig.Actors.CameraSprites[slot], sameSlot && row.HolderStays ? &holder : &newcomer)
            << row.Name;
        EXPECT_EQ(rig.Camera.Mode, BattleCameraMode::FixedGoals) << row.Name;
        // A stopped newcomer goes at its first step; the holder stays in its slot.
        rig.Tick();
        EXPECT_EQ(static_cast<bool>(newcomerHandle), !row.NewcomerStopped) << row.Name;
    }
}

// A camera sprite steps first, then hands its position to its camera point, then is released if
// its sequence has ended. Releasing before the hand-over would lose the last movement.
TEST(BattleSpriteActorsTest, CameraSpriteStepDrivesItsPointAndReleasesAtTheEnd)
{
    FActorRig rig;
    FSprite& eye = CameraSprite(rig, ActorSpriteMode::Eye);
    FSprite& target = CameraSprite(rig, ActorSpriteMode::Target);
    // Two steps in one tick: the target goes from -3 to -1, while the eye makes one step from 7 to
    // 8.
    target.AnimFlags |= SpriteAnimFlags::StepTwice;
    eye.X = 7 * Unit;
    target.X = -3 * Unit;
    rig.Tick();
    EXPECT_EQ(rig.Camera.EyePoint.X, 8 * Unit);
    EXPECT_EQ(rig.Camera.TargetPoint.X, -1 * Unit);
    EXPECT_EQ(target.Wait, 98);

    const FSpriteHandle handle = &eye;
    eye.Pc = 0;
    rig.Tick();
    EXPECT_FALSE(handle);
    EXPECT_EQ(rig.Camera.EyePoint.X, 9 * Unit); // its last step still moves the point
    EXPECT_FALSE(rig.Actors.CameraSprites[0]);
    EXPECT_EQ(rig.Actors.CameraSpriteCount, 1);
}

// Each release puts its own slot's goal back, but the camera mode changes when the count reaches
// 0. Until then the remaining camera sprite still needs the fixed goals.
TEST(BattleSpriteActorsTest, CameraSpriteReleaseRestoresGoalsAndTheLastOneTheAutoMode)
{
    struct FRow
    {
        const char* Name;
        std::uint8_t Lock;
        std::int32_t AutoFlag;
        FShortVector EyeGoal;
    };
    // Lock holds back the goal and nothing else: in the locked row the mode still goes to the auto
    // mode after the last release.
    const FRow rows[] = {
        {"unlocked", 0, BattleCameraMode::Framing, {1, 2, 3}},
        {"locked", 1, BattleCameraMode::Framing, {9, 9, 9}},
        {"auto idle", 0, BattleCameraMode::Idle, {1, 2, 3}},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        // Must be set before the camera sprites are made, since set-up saves this value; the later
        // {9, 9, 9} is there so that a restore can be told from an untouched goal.
        rig.Camera.EyeGoal = {1, 2, 3};
        rig.Camera.AutoFlag = row.AutoFlag;
        FSprite& eye = CameraSprite(rig, ActorSpriteMode::Eye);
        FSprite& target = CameraSprite(rig, ActorSpriteMode::Target);
        rig.Camera.EyeGoal = {9, 9, 9};
        rig.Camera.Lock = row.Lock;
        rig.Engine.Release(eye);
        EXPECT_EQ(rig.Camera.EyeGoal, row.EyeGoal) << row.Name;
        EXPECT_EQ(rig.Actors.CameraSpriteCount, 1) << row.Name;
        EXPECT_EQ(rig.Camera.Mode, BattleCameraMode::FixedGoals) << row.Name;
        rig.Engine.Release(target);
        EXPECT_EQ(rig.Actors.CameraSpriteCount, 0) << row.Name;
        EXPECT_EQ(rig.Camera.Mode, row.AutoFlag) << row.Name;
        EXPECT_FALSE(rig.Actors.CameraSprites[0]) << row.Name;
        EXPECT_FALSE(rig.Actors.CameraSprites[1]) << row.Name;
    }
}

// For a camera sprite the children go along just when ReleaseGroup is set. A plain sprite differs:
// its release takes the group without this flag.
TEST(BattleSpriteActorsTest, CameraSpriteReleaseTakesItsGroupWhenWatched)
{
    for (const bool watched : {false, true})
    {
        FActorRig rig;
        FSprite& eye = CameraSprite(rig, ActorSpriteMode::Eye);
        if (watched)
            eye.AnimFlags |= SpriteAnimFlags::ReleaseGroup;
        FSprite* child = rig.Engine.CreateChild(&eye);
        ASSERT_NE(child, nullptr);
        const FSpriteHandle childHandle = child;
        rig.Engine.Release(eye);
        EXPECT_EQ(static_cast<bool>(childHandle), !watched) << watched;
    }
}

TEST(BattleSpriteActorsTest, FramingReleasesBothCameraSprites)
{
    FActorRig rig;
    const FSpriteHandle eye = &CameraSprite(rig, ActorSpriteMode::Eye);
    const FSpriteHandle target = &CameraSprite(rig, ActorSpriteMode::OverridingTarget);
    FSprite* actor = rig.Actors.CreateSlotActor(2, 40);
    ASSERT_NE(actor, nullptr);
    // The mask has one bit per actor slot, so 1 << 2 frames slot 2.
    rig.Actors.FrameCamera(1 << 2);
    EXPECT_FALSE(eye);
    EXPECT_FALSE(target);
    EXPECT_EQ(rig.Actors.CameraSpriteCount, 0);
    // Releasing the last camera sprite writes the auto mode, so FrameCamera has to set its own
    // mode after both releases for Framing to remain.
    EXPECT_EQ(rig.Camera.Mode, BattleCameraMode::Framing);
    EXPECT_EQ(rig.Camera.Mask, 1 << 2);
}

// A snapshot joins two sources: whether an actor stands in the slot, its position and size, and
// the flags in the rules state. The flags are taken even for a slot without an actor, as slot 2
// shows.
TEST(BattleSpriteActorsTest, SnapshotTakesTheSlotsSpritesAndTheRulesFlags)
{
    FActorRig rig;
    rig.Rules->Slots[2].Hidden = 1;
    rig.Rules->Slots[3].GearFlag = 1;
    rig.Rules->Slots[3].PlaceX = 12;
    rig.Rules->Slots[3].PlaceZ = -34;
    FSprite* actor = rig.Actors.CreateSlotActor(3, 56);
    ASSERT_NE(actor, nullptr);
    // The odd 3 in the fraction shows that the height is taken over in full, not rounded to whole
    // units.
    actor->Y = -5 * Unit + 3;
    const FActorSnapshots snapshots = rig.Actors.TakeSnapshot();
    EXPECT_EQ(snapshots[3], (FActorSnapshot{1, 0, 1, {12 * Unit, -5 * Unit + 3, -34 * Unit}, 56}));
    EXPECT_EQ(snapshots[2], (FActorSnapshot{0, 1, 0, {}, 0}));
    // Slot 10 is the last one and has neither actor nor flags, so its entry keeps the default
    // values.
    EXPECT_EQ(snapshots[10], FActorSnapshot{});
}

// Valid slots run from 0 to 10. Anything else is turned away quietly: lookups and creation answer
// null, detach and release change nothing.
TEST(BattleSpriteActorsTest, SlotsAboveTenAreIgnored)
{
    FActorRig rig;
    FSprite* last = rig.Actors.CreateSlotActor(10, 40);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(rig.Actors.CreateSlotActor(11, 40), nullptr);
    EXPECT_EQ(rig.Actors.CreateSlotActor(-1, 40), nullptr);
    EXPECT_EQ(rig.Actors.CreatePartyActor(11, nullptr, {}), nullptr);
    const std::size_t entries = rig.Engine.EntryCount();
    // 0xFFFFFFFF is -1 read as unsigned, the same value the signed creation call gets above.
    for (const std::uint32_t slot : {11u, 12u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(rig.Actors.ActorSprite(slot), nullptr) << slot;
        rig.Actors.DetachActor(slot);
        rig.Actors.ReleaseActorGroup(slot);
    }
    EXPECT_EQ(rig.Engine.EntryCount(), entries);
    EXPECT_EQ(rig.Actors.ActorSprite(10), last);
}

// Detaching and releasing both empty the slot, but they treat the sprite differently: a detached
// one loses its engine entry and lives on, a released one goes together with its children.
TEST(BattleSpriteActorsTest, DetachAndReleaseOfActorSlots)
{
    FActorRig rig;
    FSprite* detached = rig.Actors.CreateSlotActor(4, 40);
    FSprite* released = rig.Actors.CreateSlotActor(5, 40);
    ASSERT_NE(detached, nullptr);
    ASSERT_NE(released, nullptr);
    const FSpriteHandle detachedHandle = detached;
    const FSpriteHandle releasedHandle = released;
    FSprite* child = rig.Engine.CreateChild(released);
    ASSERT_NE(child, nullptr);
    const FSpriteHandle childHandle = child;
    // Counted after the child is made, so that the drop by one below can come from the detach
    // alone.
    const std::size_t entries = rig.Engine.EntryCount();

    rig.Actors.DetachActor(4);
    EXPECT_EQ(rig.Actors.ActorSprite(4), nullptr);
    EXPECT_FALSE(rig.Actors.OwnedSlots[4]);
    EXPECT_TRUE(detachedHandle); // out of the engine's entries, alive until its entries are all released
    EXPECT_EQ(rig.Engine.EntryCount(), entries - 1);

    rig.Actors.ReleaseActorGroup(5);
    EXPECT_FALSE(releasedHandle);
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(rig.Actors.ActorSprite(5), nullptr);

    // An effect sprite's release takes its group and the sprite.
    FSprite& effect = WaitingSprite(rig);
    FSprite* spawned = rig.Engine.CreateChild(&effect);
    ASSERT_NE(spawned, nullptr);
    const FSpriteHandle effectHandle = &effect;
    const FSpriteHandle spawnedHandle = spawned;
    // The effect sprite has no ReleaseGroup flag, yet its child goes too: a plain sprite's release
    // takes the group in any case.
    rig.Actors.ReleaseSprite(effect);
    EXPECT_FALSE(effectHandle);
    EXPECT_FALSE(spawnedHandle);
}

TEST(BattleSpriteActorsTest, CreateSlotActorMakesAnEnemyActorOnceAtItsHome)
{
    FActorRig rig;
    rig.Rules->Slots[9].PlaceX = -200;
    rig.Rules->Slots[9].PlaceZ = 300;
    FSprite* sprite = rig.Actors.CreateSlotActor(9, -2);
    ASSERT_NE(sprite, nullptr);
    // A second request for a taken slot gives back the sprite already there and ignores the new
    // size: the size checked below is still -2, not 50.
    EXPECT_EQ(rig.Actors.CreateSlotActor(9, 50), sprite);
    EXPECT_EQ(rig.Actors.ActorSprite(9), sprite);
    EXPECT_EQ(rig.Actors.OwnedSlots[9], sprite);
    EXPECT_EQ(FBattleSpriteActors::ActorSlotOf(*sprite), 9u);
    // Enemy actors share the one enemy record and have no file of their own, unlike party actors,
    // which get a binding made from their placement.
    EXPECT_EQ(sprite->ActiveBinding(), &rig.Actors.EnemyRecord);
    EXPECT_EQ(sprite->OwnFile, nullptr);
    EXPECT_EQ(FLongVector(sprite->X, sprite->Y, sprite->Z), FLongVector(-200 * Unit, 0, 300 * Unit));
    EXPECT_EQ(sprite->Size, -2);
    // As 16 bits -2 is 0xFFFE, and half of that is 0x7FFF; signed halving would give -1.
    EXPECT_EQ(sprite->HalfSize, 0x7FFF); // halved unsigned
    EXPECT_EQ(sprite->Scale, 8192);
    EXPECT_EQ(sprite->MotionUnit, 8192);
    EXPECT_EQ(rig.Actors.StepperKind(*sprite), 3);
}

TEST(BattleSpriteActorsTest, CreatePartyActorFromItsPlacement)
{
    // The loop value drives both the placement's Flip and the slot's Hidden flag, so the second
    // pass checks two effects at once: the turned direction from Flip and the wait of 0 from
    // Hidden.
    for (const bool flip : {false, true})
    {
        FActorRig rig;
        rig.Rules->Slots[2].PlaceX = 150;
        rig.Rules->Slots[2].PlaceZ = -60;
        rig.Rules->Slots[2].Hidden = flip ? 1 : 0;
        const Support::FActorProgramFile& file = rig.AddProgram({0x80});
        FActorPlacement placement;
        // The first two words become the palette position. The cell area comes from StartWords, so
        // the 640 and 256 here must not turn up in it.
        placement.VramWords = {16, 450, 640, 256};
        placement.PaletteNibble = 3;
        placement.NextAnimation = 5;
        placement.Animation = 0;
        placement.StartWords = {704, 128};
        placement.Flip = flip ? 1 : 0;
        FSprite* sprite = rig.Actors.CreatePartyActor(2, &file.File, placement);
        ASSERT_NE(sprite, nullptr) << flip;
        EXPECT_EQ(rig.Actors.ActorSprite(2), sprite) << flip;
        EXPECT_EQ(rig.Actors.OwnedSlots[2], sprite) << flip;
        EXPECT_EQ(FBattleSpriteActors::ActorSlotOf(*sprite), 2u) << flip;
        EXPECT_EQ(sprite->Leader, sprite) << flip;
        EXPECT_EQ(sprite->OwnFile, &file.File) << flip;
        EXPECT_EQ(sprite->OwnBinding.PaletteX, 16) << flip;
        EXPECT_EQ(sprite->OwnBinding.PaletteY, 450) << flip;
        EXPECT_EQ(sprite->OwnBinding.CellAreaX, 704) << flip;
        EXPECT_EQ(sprite->OwnBinding.CellAreaY, 128) << flip;
        EXPECT_EQ((sprite->Flags >> SpriteFlags::PaletteSetShift) & 15, 3u) << flip;
        EXPECT_NE(sprite->Flags & 4u, 0u) << flip;
        EXPECT_EQ(sprite->DefaultAnimation(), 5) << flip;
        EXPECT_EQ(sprite->Scale, 8192) << flip;
        EXPECT_EQ(sprite->MotionUnit, 8192) << flip;
        EXPECT_EQ(sprite->FloorHint, 0) << flip;
        // Creation has already started an animation, so the sequence position is no longer 0.
        EXPECT_NE(sprite->Pc, 0u) << flip;
        EXPECT_EQ(FLongVector(sprite->X, sprite->Y, sprite->Z), FLongVector(150 * Unit, 0, -60 * Unit))
            << flip;
        EXPECT_EQ(sprite->MoveDirection, flip ? 2048 : 0) << flip;
        EXPECT_EQ(sprite->Facing, flip ? 2048 : 0) << flip;
        EXPECT_EQ(sprite->FacingMirrored(), flip) << flip;
        EXPECT_EQ(sprite->Wait, flip ? 0 : 1) << flip; // the hidden slot's actor stands still
        EXPECT_EQ(rig.Actors.StepperKind(*sprite), 2) << flip;
        EXPECT_EQ(rig.Engine.FaultCode, 0) << flip;
    }
}

TEST(BattleSpriteActorsTest, EffectSpriteDefaults)
{
    FActorRig rig;
    const Support::FActorProgramFile& file = rig.AddProgram({0x80});
    // Set to 1 so that two things show: the new entry is inactive, because creation clears the
    // flag while it works, and the caller's value is back afterwards.
    rig.Engine.NewEntriesActive = 1;
    FSprite* sprite = rig.Actors.CreateEffectSprite(&file.File, {3, -4, 5});
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(rig.Engine.NewEntriesActive, 1);
    EXPECT_EQ(rig.Engine.EntryAt(0).Active, 0); // made while the spawn flag was cleared
    EXPECT_EQ(FLongVector(sprite->X, sprite->Y, sprite->Z), FLongVector(3 * Unit, -4 * Unit, 5 * Unit));
    EXPECT_EQ(sprite->ActiveBinding(), &sprite->OwnBinding);
    EXPECT_EQ(sprite->File, &file.File);
    // -1 means that the sprite has no sound set of its own, the case in which HostPlaySound makes
    // no call.
    EXPECT_EQ(sprite->SoundBank, -1);
    EXPECT_EQ(sprite->PrimitiveCode, 45);
    EXPECT_EQ(sprite->AnimFlags, 0x8000u);
    EXPECT_EQ(sprite->BuildFlags, 0x8000u);
    EXPECT_EQ(sprite->Scale, 8192);
    EXPECT_EQ(sprite->MotionUnit, 8192);
    EXPECT_EQ(rig.Actors.StepperKind(*sprite), 2);
}

// Forgetting and releasing are separate steps. ForgetSprite drops the references held by the
// actors object and leaves the sprite alive; the engine's release afterwards ends it and its
// group.
TEST(BattleSpriteActorsTest, ReleasedPlainSpriteIsForgottenEverywhere)
{
    FActorRig rig;
    FSprite& sprite = WaitingSprite(rig);
    FSprite& other = WaitingSprite(rig);
    rig.Actors.CurrentActor = &sprite;
    rig.Actors.Performer = &sprite;
    rig.Actors.PendingPerformer = &sprite;
    rig.Actors.Targets = {&other, &sprite};
    rig.Actors.Slots[1] = &sprite;
    rig.Actors.OwnedSlots[1] = &sprite;
    FSprite* child = rig.Engine.CreateChild(&sprite);
    ASSERT_NE(child, nullptr);
    const FSpriteHandle childHandle = child;
    rig.Actors.ForgetSprite(sprite);
    EXPECT_FALSE(rig.Actors.CurrentActor);
    EXPECT_FALSE(rig.Actors.Performer);
    EXPECT_FALSE(rig.Actors.PendingPerformer);
    // The target list is not closed up: the entry before stays where it is and the forgotten one
    // leaves a gap, so indices into the list keep their meaning.
    EXPECT_EQ(rig.Actors.Targets[0], &other);
    EXPECT_FALSE(rig.Actors.Targets[1]);
    EXPECT_FALSE(rig.Actors.Slots[1]);
    EXPECT_FALSE(rig.Actors.OwnedSlots[1]);

    const FSpriteHandle handle = &sprite;
    rig.Engine.Release(sprite);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(childHandle); // its group goes with it
}

TEST(BattleSpriteActorsTest, ResetReleasesTheLastBattleThroughItsOwnSteppers)
{
    FActorRig rig;
    // The engine releases its newest entries first: a group member older than its leader goes with the
    // leader's group, through the member's release hook.
    FSprite& member = WaitingSprite(rig);
    FSprite& leader = WaitingSprite(rig, SpriteAnimFlags::ReleaseGroup);
    // The membership is written by hand because a child made through the engine would be newer
    // than its leader, and this case needs an older member.
    member.Spawner = &leader;
    member.OwnerGroup = leader.GroupId();
    const FSpriteHandle memberHandle = &member;
    rig.Actors.CurrentActor = &member;
    // A camera sprite and a slot actor join the plain sprites, so Reset has to work through
    // several steppers with different release rules.
    CameraSprite(rig, ActorSpriteMode::Eye);
    rig.Actors.CreateSlotActor(7, 40);
    rig.Actors.Reset();
    EXPECT_FALSE(memberHandle);
    EXPECT_FALSE(rig.Actors.CurrentActor);
    EXPECT_EQ(rig.Engine.EntryCount(), 0u);
    // Reset also ties the actors object to the engine as host and to the camera as listener, and
    // Stop below undoes both.
    EXPECT_EQ(rig.Engine.Host, &rig.Actors);
    EXPECT_EQ(rig.Camera.Listener, &rig.Actors);
    EXPECT_EQ(rig.Actors.ActorSprite(7), nullptr);
    EXPECT_FALSE(rig.Actors.CameraSprites[0]);
    EXPECT_EQ(rig.Actors.CameraSpriteCount, 0);
    // These tables stand at their full size after a reset.
    EXPECT_EQ(rig.Actors.DistanceWatches.size(), 32u);
    EXPECT_EQ(rig.Actors.AnchorLinks.size(), 16u);
    EXPECT_EQ(rig.Actors.Trails.size(), 8u);

    rig.Actors.Stop();
    EXPECT_EQ(rig.Engine.Host, nullptr);
    EXPECT_EQ(rig.Camera.Listener, nullptr);
}

// HostFloorHeight returns the height and also writes it to the sprite's Floor, and it leaves the
// triangle found in FloorHint as the start for the next search.
TEST(BattleSpriteActorsTest, FloorHeightFromTheSpritesLastTriangle)
{
    FActorRig rig;
    rig.Floor = Support::MakeGridFloor(4, 4, 100, -30).Build();
    struct FRow
    {
        const char* Name;
        std::int32_t X, Y, Z;
        std::int32_t Hint;
        std::int16_t Height;
        bool Found;
    };
    // The second row starts from a triangle far from the point, so the search has to find its way
    // there. Off the floor the sprite's own Y, here 44, is the answer and the hint becomes -1.
    const FRow rows[] = {
        {"near the hint", 150, 0, 250, 18, -30, true},
        {"far from the hint", 350, 0, 350, 0, -30, true},
        {"off the floor", 900, 44, 900, 3, 44, false},
    };
    for (const FRow& row : rows)
    {
        FSprite& sprite = WaitingSprite(rig);
        sprite.X = row.X * Unit;
        sprite.Y = row.Y * Unit;
        sprite.Z = row.Z * Unit;
        sprite.FloorHint = row.Hint;
        EXPECT_EQ(rig.Actors.HostFloorHeight(sprite), row.Height) << row.Name;
        EXPECT_EQ(sprite.Floor, row.Height) << row.Name;
        const FShortVector point{static_cast<std::int16_t>(row.X), 0, static_cast<std::int16_t>(row.Z)};
        if (row.Found)
        {
            // No triangle number is expected; it is enough that the one remembered contains the
            // point.
            EXPECT_TRUE(rig.Floor.Contains(sprite.FloorHint, point)) << row.Name;
        }
        else
        {
            EXPECT_EQ(sprite.FloorHint, -1) << row.Name;
        }
    }

    // A falling plain sprite lands on the floor.
    FSprite& falling = WaitingSprite(rig);
    falling.Flags &= ~SpriteFlags::FreeMotion;
    falling.X = 120 * Unit;
    falling.Y = -100 * Unit;
    falling.Z = 120 * Unit;
    falling.SpeedX = 0;
    // Y grows downwards: from -100 a speed of 200 carries the sprite past the floor at -30 in one
    // step, so the expected -30 can come from the floor alone.
    falling.SpeedY = 200 * Unit;
    rig.Tick();
    EXPECT_EQ(falling.Y, -30 * Unit);
}

// Kind 5 uses the enemy record; the other kinds tried, from both ends of the range 0 to 15, use
// the loaded bundle.
TEST(BattleSpriteActorsTest, SequenceRecordsByKind)
{
    FActorRig rig;
    EXPECT_EQ(rig.Actors.BindingForKind(5), &rig.Actors.EnemyRecord);
    for (const std::uint32_t kind : {0u, 4u, 6u, 15u})
        EXPECT_EQ(rig.Actors.BindingForKind(kind), &rig.Actors.Bundle) << kind;
}

TEST(BattleSpriteActorsTest, HostPointsByKind)
{
    FActorRig rig;
    FSprite& a = WaitingSprite(rig);
    FSprite& b = WaitingSprite(rig);
    FSprite& c = WaitingSprite(rig);
    FSprite& self = WaitingSprite(rig);
    a.X = 10 * Unit, a.Y = 20 * Unit, a.Z = 30 * Unit;
    b.X = 20 * Unit, b.Y = -41 * Unit, b.Z = -30 * Unit;
    c.X = 1000 * Unit;
    // The extra 0x8000 is half a unit, so Z is 30.5; rows that use this sprite expect the fraction
    // to be gone from the result.
    self.X = 30 * Unit, self.Y = 0, self.Z = 30 * Unit + 0x8000;
    // Camera points lose their fraction downwards: 1.5 becomes 1 and -0.5 becomes -1, not 0.
    rig.Camera.EyePoint = {0x18000, -0x8000, 7 * Unit};
    rig.Camera.TargetPoint = {-2 * Unit, 0, 0x7FFF};
    rig.Geometry.ScreenOffsetX = 160 * Unit;
    rig.Geometry.ScreenOffsetY = 164 * Unit + 0x8000;
    rig.Rules->Slots[4].PlaceX = 100;
    rig.Rules->Slots[4].PlaceZ = -50;

    using FPoint = std::optional<FShortVector>;
    struct FRow
    {
        const char* Name;
        std::int32_t Kind;
        std::array<FSprite*, 3> Targets;
        std::int32_t RunStatus;
        std::uint32_t Slot;
        FPoint Expected;
    };
    // Means divide with truncation towards 0: for a and b the y sum 20 - 41 = -21 gives -10. Kind
    // 4 adds the sprite itself: x (10 + 20 + 30) / 3 = 20, y -21 / 3 = -7, z 30 / 3 = 10. The list
    // is read up to its first empty entry, so a gap hides c, and an empty first entry leaves a
    // count of 0, which yields -1 on each axis.
    const FRow rows[] = {
        {"mean of two", 2, {&a, &b, nullptr}, 0, 0, FShortVector{15, -10, 0}},
        {"mean stops at an empty entry", 2, {&a, nullptr, &c}, 0, 0, FShortVector{10, 20, 30}},
        {"mean of none divides by zero", 2, {nullptr, &a, &b}, 0, 0, FShortVector{-1, -1, -1}},
        {"mean with the sprite", 4, {&a, &b, nullptr}, 0, 0, FShortVector{20, -7, 10}},
        {"the sprite alone", 4, {nullptr, nullptr, nullptr}, 0, 0, FShortVector{30, 0, 30}},
        {"run status 0", 5, {}, 0, 0, FShortVector{-1, -1, -1}},
        {"run status 1", 5, {}, 1, 0, FShortVector{0, 0, 0}},
        {"camera eye", 6, {}, 0, 0, FShortVector{1, -1, 7}},
        {"camera target", 7, {}, 0, 0, FShortVector{-2, 0, 0}},
        {"screen corner", 23, {}, 0, 0, FShortVector{0, -104, 30}},
        {"home of slot 4", 38, {}, 0, 4, FShortVector{100, 0, -50}},
        {"home past the slots", 38, {}, 0, 13, std::nullopt},
        {"other kind", 3, {}, 0, 0, std::nullopt},
    };
    for (const FRow& row : rows)
    {
        // Cleared for each row, so that targets of the row before cannot enter the next mean.
        rig.Actors.Targets = {};
        for (std::size_t i = 0; i < row.Targets.size(); ++i)
            rig.Actors.Targets[i] = row.Targets[i];
        rig.Actors.RunStatus = row.RunStatus;
        // The home row finds its slot through the bits of the sprite that asks. Slot 13 can be
        // written into these bits but is past slot 10, so there is no point for it.
        PutInSlot(self, row.Slot);
        EXPECT_EQ(rig.Actors.HostPoint(row.Kind, self), row.Expected) << row.Name;
    }
}

// The transform is handed out as a pointer to the camera's own view, not as a copy, so later
// changes to the view are seen through it.
TEST(BattleSpriteActorsTest, ReferenceTransformIsTheCameraView)
{
    FActorRig rig;
    EXPECT_EQ(rig.Actors.ReferenceTransform(), &rig.Camera.View);
    FSprite& actor = WaitingSprite(rig);
    rig.Actors.CurrentActor = &actor;
    EXPECT_EQ(rig.Actors.ReferenceSprite(), &actor);
}

TEST(BattleSpriteActorsTest, PlaySoundPicksTheSoundSet)
{
    struct FRow
    {
        const char* Name;
        std::int32_t Current;
        std::int32_t Own;
        std::int32_t Flag;
        std::int32_t Result;
        std::vector<std::string> Calls;
    };
    // The effect number has the set in its upper half and the sound in its lower: 2 * 65536 + 5 =
    // 131077 and 3 * 65536 + 5 = 196613. A flag of 0x100 has a low byte of 0 and therefore picks
    // the sprite's own set.
    const FRow rows[] = {
        {"current set", 2, 3, 1, 0, {"SoundEffect 131077"}},
        {"only the low byte counts", 2, 3, 0x100, 0, {"SoundEffect 196613"}},
        {"own set", 2, 3, 0, 0, {"SoundEffect 196613"}},
        {"no current set", -1, 3, 1, 5, {}},
        {"no own set", 2, -1, 0, 5, {}},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        FSprite& sprite = WaitingSprite(rig);
        rig.Actors.SoundSetNumber = row.Current;
        sprite.SoundBank = row.Own;
        EXPECT_EQ(rig.Actors.HostPlaySound(sprite, 5, row.Flag), row.Result) << row.Name;
        EXPECT_EQ(rig.Services.Calls, row.Calls) << row.Name;
    }

    // The engine's slot: the host's bank is the current set.
    FActorRig rig;
    FSprite& sprite = WaitingSprite(rig);
    rig.Actors.SoundSetNumber = 1;
    sprite.SoundBank = 4;
    rig.Actors.PlaySound(sprite, 200, true);
    rig.Actors.PlaySound(sprite, 200, false);
    // The true call uses the current set, 1 * 65536 + 200 = 65736, the false call the sprite's
    // own, 4 * 65536 + 200 = 262344.
    EXPECT_EQ(rig.Services.Calls, (std::vector<std::string>{"SoundEffect 65736", "SoundEffect 262344"}));
}

TEST(BattleSpriteActorsTest, WritableBlocksAndModelMarksGoToTheirOwners)
{
    FActorRig rig;
    FSpriteFile source;
    const FSpriteFile other;
    // The empty first entry shows that the search goes on past a gap, and that asking for a null
    // file does not match such a gap.
    rig.Actors.SpriteSources = {nullptr, &source};
    // The block is the source file's own byte store, so writes through it change the file itself.
    // Files are matched by address: the other file has equal contents but no entry.
    EXPECT_EQ(rig.Actors.WritableBlock(&source), &source.Bytes);
    EXPECT_EQ(rig.Actors.WritableBlock(&other), nullptr);
    EXPECT_EQ(rig.Actors.WritableBlock(nullptr), nullptr);
    rig.Actors.ModelColourChanged(WaitingSprite(rig));
    EXPECT_EQ(rig.Services.Calls, std::vector<std::string>{"MarkInstances"});
}

// Being last and not being in the list are different cases: after the last target there is none,
// while a sprite whose target is not listed starts at the first one. TargetListIndex marks the
// second case by returning the count.
TEST(BattleSpriteActorsTest, NextTargetWalksTheListAndEndsPastItsLast)
{
    FActorRig rig;
    FSprite& a = WaitingSprite(rig);
    FSprite& b = WaitingSprite(rig);
    FSprite& c = WaitingSprite(rig);
    FSprite& outsider = WaitingSprite(rig);
    FSprite& sprite = WaitingSprite(rig);
    rig.Actors.Targets = {&a, &b, &c};
    rig.Actors.TargetCount = 3;
    struct FRow
    {
        const char* Name;
        FSprite* Target;
        std::int32_t Index;
        FSprite* Next;
    };
    const FRow rows[] = {
        {"first", &a, 0, &b},          {"middle", &b, 1, &c},
        {"last", &c, 2, nullptr},      {"not in the list", &outsider, 3, &a},
        {"no target", nullptr, 3, &a},
    };
    for (const FRow& row : rows)
    {
        sprite.Link = row.Target;
        EXPECT_EQ(rig.Actors.TargetListIndex(sprite), row.Index) << row.Name;
        rig.Actors.NextTarget(sprite);
        EXPECT_EQ(sprite.Link, row.Next) << row.Name;
    }

    // Entries past the count are not in the list.
    rig.Actors.TargetCount = 2;
    sprite.Link = &c;
    EXPECT_EQ(rig.Actors.TargetListIndex(sprite), 2);
    rig.Actors.NextTarget(sprite);
    EXPECT_EQ(sprite.Link, &a);
    // A released entry does not stand for a sprite without a target.
    rig.Actors.Targets[0].Reset();
    rig.Actors.TargetCount = 3;
    // An empty target must not match the emptied entry 0; the answer is the count, 3, and not
    // index 0.
    sprite.Link.Reset();
    EXPECT_EQ(rig.Actors.TargetListIndex(sprite), 3);
    // With a negative count there is no first entry to begin at, so the target ends up empty.
    rig.Actors.TargetCount = -2;
    sprite.Link = &a;
    rig.Actors.NextTarget(sprite);
    EXPECT_FALSE(sprite.Link);
}

// A part record at position 8: its entries at offset 32 from it, two of them, the flag byte at 33.
FSpriteFile MakePartRecordFile(std::uint32_t count = 2)
{
    FSpriteFile file;
    file.Bytes.assign(64, 0);
    // Writes the low byte first, the order in which the file's 16-bit values are read back.
    const auto put16 = [&](std::size_t at, std::uint16_t v)
    {
        file.Bytes[at] = static_cast<std::uint8_t>(v);
        file.Bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // The offset counts from the record, not from the file's start: 8 + 32 puts the entries at
    // byte 40. An entry is 8 bytes long, three values and one word that is left alone.
    put16(8, 32);
    // The count is 32 bits wide, written as two halves so that a test can ask for a count far
    // beyond the file.
    put16(12, static_cast<std::uint16_t>(count));
    put16(14, static_cast<std::uint16_t>(count >> 16));
    put16(40, 1);
    put16(42, 0xFFFE); // -2
    // Times 8 this gives -16, and the 0x3000 after it gives 0x18000, of which 16 bits keep 0x8000,
    // that is -32768: the scaling wraps and does not clamp.
    put16(44, 0x3000);
    put16(46, 0x7777); // not a value
    put16(48, 3);
    put16(50, 4);
    put16(52, 5);
    return file;
}

// Conversion multiplies by 8 in place and marks the record with 0x80 in its flag byte, 25 bytes
// after the record's start. The second pass sees the mark and must leave the values as they are;
// otherwise 8 would become 64.
TEST(BattleSpriteActorsTest, ConvertPartRecordsScalesOnce)
{
    FActorRig rig;
    FSpriteFile file = MakePartRecordFile();
    rig.Actors.SpriteSources = {&file};
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_TRUE(rig.Actors.ConvertPartRecords(&file, 8)) << pass;
        EXPECT_EQ(file.U8(33), 0x80) << pass;
        const std::vector<std::int16_t> values{file.I16(40), file.I16(42), file.I16(44), file.I16(46),
                                               file.I16(48), file.I16(50), file.I16(52)};
        EXPECT_EQ(values, (std::vector<std::int16_t>{8, -16, -32768, 0x7777, 24, 32, 40})) << pass;
    }
    EXPECT_EQ(rig.Engine.FaultCode, 0);
}

TEST(BattleSpriteActorsTest, ConvertPartRecordsFaults)
{
    struct FRow
    {
        const char* Name;
        bool Source;
        std::uint32_t Position;
        std::uint32_t Count;
        std::uint8_t Code;
        std::uint32_t Value;
    };
    // The fault value is the last address needed, in 32 bits. Four entries need byte 40 + 3 * 8 +
    // 5 = 69 of 64. The count 0x20000001 wraps to 40 + 0 + 5 = 0x2D, and the far position wraps to
    // 0xFFFFFFF0 + 25 = 9; both lie inside the file, and a fault is still expected. A record at 40
    // has its flag byte at 65.
    const FRow rows[] = {
        {"not a sprite source", false, 8, 2, 1, 0xF3},
        {"entries past the file", true, 8, 4, 2, 69},
        {"a count that wraps", true, 8, 0x20000001, 2, 0x2D},
        {"flag byte past the file", true, 40, 2, 2, 65},
        {"position far past the file", true, 0xFFFFFFF0, 2, 2, 9},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        FSpriteFile file = MakePartRecordFile(row.Count);
        const FBytes before = file.Bytes;
        if (row.Source)
            rig.Actors.SpriteSources = {&file};
        EXPECT_FALSE(rig.Actors.ConvertPartRecords(&file, row.Position)) << row.Name;
        // The range is checked before the first write, so a refused record stays whole and is not
        // left half scaled.
        EXPECT_EQ(file.Bytes, before) << row.Name;
        EXPECT_EQ(rig.Engine.FaultCode, row.Code) << row.Name;
        EXPECT_EQ(rig.Engine.FaultValue, row.Value) << row.Name;
    }

    // Records marked converted need no source.
    FActorRig rig;
    FSpriteFile file = MakePartRecordFile();
    file.Bytes[33] = 0x80;
    // The flag is looked at before the source is searched for, so this file passes although it is
    // in no source list.
    EXPECT_TRUE(rig.Actors.ConvertPartRecords(&file, 8));
    EXPECT_FALSE(rig.Actors.ConvertPartRecords(nullptr, 8));
    EXPECT_EQ(rig.Engine.FaultValue, 0xF3u);
}

TEST(BattleSpriteActorsTest, LoadSpriteBundleInOrder)
{
    FActorRig rig;
    const Support::FActorProgramFile& sequences = rig.AddProgram({0x80});
    FBytes bytes(25, 0);
    bytes[20] = 0x34;
    bytes[21] = 0x12;
    bytes[24] = 0x56; // the second set's number has no high byte
    FSpriteBundle bundle;
    // The bundle is 25 bytes long, so the set number that begins at byte 24 has its upper byte
    // past the end, which reads as 0.
    bundle.Bytes = bytes;
    bundle.BankFlag = 1;
    // The last two numbers of an entry are its position and size. Kind 0 loads a sound bank and
    // kind 1 an effect set, whose number lies 20 bytes in: position 0 reads bytes 20 and 21 as
    // 0x1234, position 4 reads byte 24 as 0x56. The later set wins, so 0x56 is returned.
    bundle.Entries = {{0, 0, 10}, {1, 0, 24}, {2, 0, 0}, {1, 4, 21}, {3, 0, 0}};
    // The list runs parallel to the entries: entry 2, the one of kind 2, takes the file at index
    // 2.
    bundle.Sequences = {nullptr, nullptr, &sequences.File, nullptr, nullptr};
    // Both flags start at 1, so that the zeros expected later can be put down to the load.
    rig.Actors.CommonBankLoaded = 1;
    rig.Actors.CryBankLoaded = 1;
    EXPECT_EQ(rig.Actors.LoadSpriteBundle(bundle), 0x56);
    EXPECT_EQ(rig.Services.Calls,
              (std::vector<std::string>{"LoadBundleSoundBank 0 10 1", "LoadBundleEffectSet 0 24",
                                        "LoadBundleEffectSet 4 21"}));
    EXPECT_EQ(rig.Actors.CommonBankLoaded, 0);
    EXPECT_EQ(rig.Actors.CryBankLoaded, 0);
    EXPECT_EQ(rig.Actors.EffectSetId, 0x56);
    const FSequenceBinding& record = rig.Actors.Bundle;
    EXPECT_EQ(record.File, &sequences.File);
    EXPECT_EQ(record.AnimationTable, sequences.File.AnimationTable);
    EXPECT_EQ(record.CellAreaX, 896);
    EXPECT_EQ(record.CellAreaY, 256);
    EXPECT_EQ(record.PaletteX, 0);
    EXPECT_EQ(record.PaletteY, 500);
    EXPECT_EQ(rig.Engine.FaultCode, 0);
}

// Entries are worked through in order, and what was loaded before an invalid sequence record stays
// loaded. The result is the last effect set's number, or -1 if there was none.
TEST(BattleSpriteActorsTest, LoadSpriteBundleStopsAtAnInvalidSequenceRecord)
{
    struct FRow
    {
        const char* Name;
        std::vector<FSpriteBundleEntry> Entries;
        std::int32_t Result;
        std::size_t Calls;
        std::uint8_t Fault;
    };
    // In the third row the second effect set comes after the bad record and is not loaded, hence
    // one call. In the last row the sequence entry has index 3 while the list holds three files,
    // so it counts as invalid just like an empty entry.
    const FRow rows[] = {
        {"nothing loaded", {{0, 0, 4}}, -1, 1, 0},
        {"invalid record first", {{2, 0, 0}, {1, 0, 24}}, -1, 0, 1},
        {"invalid record after a set", {{1, 0, 24}, {2, 0, 0}, {1, 0, 24}}, 0x1234, 1, 1},
        {"sequences list short", {{1, 0, 24}, {1, 0, 24}, {1, 0, 24}, {2, 0, 0}}, 0x1234, 3, 1},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        FBytes bytes(24, 0);
        bytes[20] = 0x34;
        bytes[21] = 0x12;
        FSpriteBundle bundle;
        bundle.Bytes = bytes;
        bundle.Entries = row.Entries;
        // Cut to three at most, which makes the list too short for the row with four entries.
        bundle.Sequences.assign(std::min<std::size_t>(row.Entries.size(), 3), nullptr);
        EXPECT_EQ(rig.Actors.LoadSpriteBundle(bundle), row.Result) << row.Name;
        EXPECT_EQ(rig.Services.Calls.size(), row.Calls) << row.Name;
        EXPECT_EQ(rig.Engine.FaultCode, row.Fault) << row.Name;
        EXPECT_EQ(rig.Engine.FaultValue, row.Fault != 0 ? 0xC0FAu : 0u) << row.Name;
    }
}

TEST(BattleSpriteActorsTest, PerformanceNumbersNeedACurrentPerformance)
{
    // Performances count from 1, so 0 and negative numbers mean that none is running; these raise
    // a fault, while 1 and above pass without one.
    for (const std::int32_t performance : {0, -1, 1, 5})
    {
        FActorRig rig;
        rig.Actors.CurrentPerformance = performance;
        rig.Actors.ShowPerformanceNumbers();
        EXPECT_EQ(rig.Engine.FaultCode, performance < 1 ? 1 : 0) << performance;
        EXPECT_EQ(rig.Engine.FaultValue, performance < 1 ? 0x8Bu : 0u) << performance;
    }
}

TEST(BattleSpriteActorsTest, ActorSlotOfReadsBothWords)
{
    FActorRig rig;
    FSprite& sprite = WaitingSprite(rig);
    // The 16 numbers fill the four bits that the two words share between them. Using one sprite
    // throughout also shows that old slot bits are replaced: going from 7 to 8 has to clear both
    // low bits.
    for (std::uint32_t slot = 0; slot < 16; ++slot)
    {
        PutInSlot(sprite, slot);
        EXPECT_EQ(FBattleSpriteActors::ActorSlotOf(sprite), slot);
    }
    rig.Actors.ReportFault(0x1234);
    EXPECT_EQ(rig.Engine.FaultCode, 1);
    EXPECT_EQ(rig.Engine.FaultValue, 0x1234u);
}

} // namespace
} // namespace Varnoth
