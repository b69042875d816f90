// The sprite actors' tasks and motion: the watches, anchor links, trails, pools, the screen shatter task,
// jumps, arcs, homing, landing heights, anchor points and directions.

#include "core/base/ConsoleMath.h"
#include "core/battle/ScreenEffectGrid.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/battleshow/ActorRig.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Varnoth
{
namespace
{

using Test::FActorRig;
using Test::FSpriteAnimationSpec;
using Test::FSpriteFileSpec;
using Test::FStageFloorBuilder;
using Test::MakeGridFloor;
using Test::MakeTestArctangentTable;
using Test::WriteSpriteFile;

// Bit 5 of a sprite's AnimFlags, value 32. Starting a distance watch or an approach watch sets it,
// and the tests look for it after both; starting a trail must leave it clear.
constexpr std::uint32_t WatchedBit = 1u << 5;

// Builds a 16.16 number by placing the fraction bits under the shifted whole part, so the fraction
// must lie in 0 to 0xFFFF or it would spill into the whole units. Fixed(100, 0x1234) is
// 0x00641234. With a negative whole part the fraction still adds upward: Fixed(-3, 0x8000) means
// -2.5.
std::int32_t Fixed(std::int32_t whole, std::int32_t fraction = 0)
{
    return ShiftLeft32(whole, 16) | fraction;
}

// Drops the 16 fraction bits so that an expectation can ignore them, then narrows to the 16-bit
// range in which points are stored.
std::int16_t WholeOf(std::int32_t fixed)
{
    return static_cast<std::int16_t>(FixedIntegerPart(fixed));
}

// A sprite of the rig's engine at a point, scale 1.0, with its target point.
FSprite& MakeSprite(FActorRig& rig, FShortVector at = {}, FShortVector target = {})
{
    // The engine keeps the sprite and the reference is borrowed, so it must not be used once the
    // rig is gone or the engine has forgotten the sprite.
    FSprite& sprite = *rig.Engine.CreateSprite();
    sprite.X = Fixed(at.X);
    sprite.Y = Fixed(at.Y);
    sprite.Z = Fixed(at.Z);
    // The first three words hold the target point that the watches, the jump, the arc, the aiming
    // and the landing height all work from. Tests that need another target overwrite them
    // directly.
    sprite.Words = {target.X, target.Y, target.Z};
    sprite.Scale = 4096;
    return sprite;
}

// Parts, part kind 1 and a valid pose.
void GivePose(FSprite& sprite)
{
    // These are the three conditions the anchor code checks before it reads an anchor; dropping
    // one of them makes an anchor link fault. The part kind is OR-ed in, so other flag bits stay,
    // but a sprite already given kind 2 would end up with kind 3. The anchor offsets themselves
    // are left for the test to fill.
    sprite.HasRotation = 1;
    sprite.Flags |= 1;
    sprite.AnchorsPresent = 1;
}

// Gives each test its own rig, with pools just filled and no fault recorded. Tests that walk a
// table of cases often build a local rig per row instead, so that index 0 of a pool is that row's
// task and a fault cannot carry over to the next row.
class BattleActorTasksTest : public ::testing::Test
{
  protected:
    FActorRig Rig;
    // Both references point into Rig, so Rig has to stay declared above them: members are
    // initialised in declaration order.
    FBattleSpriteActors& Actors = Rig.Actors;
    FSpriteEngine& Engine = Rig.Engine;
};

// --- Pools and kinds --------------------------------------------------------------------------------------

TEST_F(BattleActorTasksTest, ResetFillsThePoolsAndStartsReuseTheFirstInactiveTask)
{
    EXPECT_EQ(Actors.DistanceWatches.size(), 32u);
    EXPECT_EQ(Actors.AnchorLinks.size(), 16u);
    EXPECT_EQ(Actors.Trails.size(), 8u);
    EXPECT_TRUE(Actors.ApproachWatches.empty());
    EXPECT_TRUE(Actors.ScreenEffects.empty());

    FSprite& sprite = MakeSprite(Rig, {}, {50, 0, 0});
    // One start more than the pool's 32 tasks. No task goes inactive in between, so the last start
    // finds none to reuse and has to add one.
    for (int i = 0; i < 33; ++i)
        Actors.StartDistanceWatch(sprite, 0, 0);
    ASSERT_EQ(Actors.DistanceWatches.size(), 33u); // the pool grows past its start
    for (const auto& watch : Actors.DistanceWatches)
    {
        EXPECT_EQ(watch->Active, 1);
        EXPECT_TRUE(Engine.HasTask(*watch));
    }

    // A task the engine has released (its active byte clear) is the next one taken.
    FActorDistanceWatch& freed = *Actors.DistanceWatches[4];
    // The task must leave the engine's list as well as lose its active byte. If it stayed listed,
    // the HasTask check after the restart would pass even when the start had failed to add it.
    Engine.RemoveTask(freed);
    freed.Release();
    Actors.StartDistanceWatch(sprite, 7, 9);
    EXPECT_EQ(Actors.DistanceWatches.size(), 33u);
    EXPECT_EQ(freed.Active, 1);
    // Every earlier start used threshold 0, so a 7 here proves that this very task was taken again
    // and its fields rewritten.
    EXPECT_EQ(freed.Threshold, 7);
    EXPECT_TRUE(Engine.HasTask(freed));

    for (int i = 0; i < 3; ++i)
        Actors.StartApproachWatch(sprite, 0);
    EXPECT_EQ(Actors.ApproachWatches.size(), 3u); // made on demand

    // Reset also cuts the grown pool back from 33 to 32, so references to pooled tasks taken
    // before this call are not used after it.
    Actors.Reset();
    EXPECT_EQ(Actors.DistanceWatches.size(), 32u);
    EXPECT_EQ(Actors.AnchorLinks.size(), 16u);
    EXPECT_EQ(Actors.Trails.size(), 8u);
    EXPECT_TRUE(Actors.ApproachWatches.empty());
    for (const auto& watch : Actors.DistanceWatches)
        EXPECT_EQ(watch->Active, 0);
}

TEST_F(BattleActorTasksTest, TaskKindOfNamesEachPooledTask)
{
    // A task type the actors do not know. It must give kind 0, the same answer as a null pointer,
    // rather than be taken for one of the pooled kinds.
    class FOtherTask final : public ISpriteTask
    {
      public:
        void Tick() override {}
        void Release() override {}
    } other;
    // These two are built by hand because their pools start empty, so there is no element 0 to ask
    // about as there is for the other three kinds.
    FActorApproachWatch approach(Actors);
    FScreenEffectTask effect(Actors);
    EXPECT_EQ(FBattleSpriteActors::TaskKindOf(Actors.DistanceWatches[0].get()), 1);
    EXPECT_EQ(FBattleSpriteActors::TaskKindOf(Actors.AnchorLinks[0].get()), 2);
    EXPECT_EQ(FBattleSpriteActors::TaskKindOf(Actors.Trails[0].get()), 3);
    EXPECT_EQ(FBattleSpriteActors::TaskKindOf(&effect), 4);
    EXPECT_EQ(FBattleSpriteActors::TaskKindOf(&approach), 5);
    EXPECT_EQ(FBattleSpriteActors::TaskKindOf(&other), 0);
    EXPECT_EQ(FBattleSpriteActors::TaskKindOf(nullptr), 0);
}

TEST_F(BattleActorTasksTest, DistanceToTargetIsTheRootOfTheWrappedSquares)
{
    struct FCase
    {
        FShortVector At;
        FShortVector Target;
        std::int32_t Distance;
    };
    // The distance is the root of the summed squares in 32-bit arithmetic: 9 + 16 + 144 = 169
    // gives 13. In the last row the x difference is 65,535, whose square 4,294,836,225 reads as
    // -131,071 in a signed 32-bit word, and the root of a negative sum is 0. A very distant target
    // can therefore look as if it had been reached.
    const FCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{10, 20, 30}, {13, 24, 42}, 13},   // 3, 4, 12
        {{-3, 0, 0}, {-3, 0, -5}, 5},       // whole units only
        {{-32768, 0, 0}, {32767, 0, 0}, 0}, // 65,535 squared wraps negative: no root
    };
    for (const FCase& c : cases)
    {
        FSprite& sprite = MakeSprite(Rig, c.At, c.Target);
        // Sets all fraction bits, which moves the sprite almost a whole unit. The whole part is
        // rounded down, so -3 with a full fraction still counts as -3 and the third row stays at
        // 5.
        sprite.X |= 0xFFFF; // fractions do not count
        EXPECT_EQ(FBattleSpriteActors::DistanceToTarget(sprite), c.Distance)
            << c.Target.X << " " << c.Target.Z;
    }
}

// --- Watches ----------------------------------------------------------------------------------------------

TEST_F(BattleActorTasksTest, DistanceWatchFiresOnMovingAwayOrComingWithinTheThreshold)
{
    struct FCase
    {
        const char* Name;
        std::int16_t NewDistance;
        std::uint16_t Wait;
        bool TagChanged;
        bool Fires;
        // Firing also ends the watch, but a watch can end without firing: when the wait has run
        // out or the sprite plays another animation, the program counter is left alone.
        bool Ends;
    };
    // All rows start 128 units away with a threshold of 20. The watch fires when the new distance
    // is greater than the last one or less than the threshold. Both comparisons are strict: 128
    // after 128 and exactly 20 do nothing, while 144 and 16 fire.
    const FCase cases[] = {
        {"closing above the threshold", 120, 5, false, false, false},
        {"standing still", 128, 5, false, false, false},
        {"moving away above the threshold", 144, 5, false, true, true},
        {"within the threshold", 16, 5, false, true, true},
        {"at the threshold", 20, 5, false, false, false},
        {"the wait ran out", 120, 0, false, false, true},
        {"another animation", 120, 5, true, false, true},
    };
    // Distances whose roots the console's table gives exactly.
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FSprite& sprite = MakeSprite(rig, {0, 0, 0}, {128, 0, 0});
        sprite.SetAnimationNumber(3);
        // A marker value, so that a row which must not fire can show that the program counter was
        // left as it was.
        sprite.Pc = 77;
        rig.Actors.StartDistanceWatch(sprite, 20, 1234);
        FActorDistanceWatch& watch = *rig.Actors.DistanceWatches[0];
        EXPECT_EQ(watch.LastDistance, 128) << c.Name;
        EXPECT_EQ(watch.Tag, 3) << c.Name;
        EXPECT_NE(sprite.AnimFlags & WatchedBit, 0u) << c.Name;

        // Puts the sprite at the wanted distance along x from the target at 128. For 144 that is x
        // = -16, a step back from the start at 0.
        sprite.X = Fixed(128 - c.NewDistance);
        sprite.Wait = c.Wait;
        if (c.TagChanged)
            sprite.SetAnimationNumber(4);
        watch.Tick();
        EXPECT_EQ(sprite.Pc, c.Fires ? 1234u : 77u) << c.Name;
        // Firing replaces the wait of 5 with 1 along with the new program counter; otherwise the
        // tick leaves the wait as the row set it.
        EXPECT_EQ(sprite.Wait, c.Fires ? 1 : c.Wait) << c.Name;
        // The last distance is updated in every row, including those where the watch ends on this
        // tick.
        EXPECT_EQ(watch.LastDistance, c.NewDistance) << c.Name;
        EXPECT_EQ(watch.Active, c.Ends ? 0 : 1) << c.Name;
        EXPECT_EQ(rig.Engine.HasTask(watch), !c.Ends) << c.Name;
    }
}

TEST_F(BattleActorTasksTest, ApproachWatchWaitsWhileClosingAndPlaysTheNextAnimationOtherwise)
{
    // Three default animations, numbers 0 to 2, so that both animations the rows expect, 1 and 2,
    // exist in the file.
    FSpriteFileSpec spec;
    spec.Animations = {FSpriteAnimationSpec{}, FSpriteAnimationSpec{}, FSpriteAnimationSpec{}};
    // Parsed once outside the loop. Each row's sprite is given a pointer to this file, so the file
    // has to outlive every rig built below.
    TResult<FSpriteFile> file = ParseSpriteFile(WriteSpriteFile(spec).Bytes);
    ASSERT_TRUE(file);

    struct FCase
    {
        const char* Name;
        std::int16_t NewDistance;
        std::int8_t NextAnimation;
        bool Waits;
        // Compared only in the rows that stop waiting; the 0 in the waiting rows is a filler.
        std::int32_t Played;
    };
    // The watch starts at 128 with a minimum of 32 and waits while the distance has not grown and
    // is not below the minimum. Standing still counts as waiting, and so does exactly 32, while 28
    // and 144 start an animation. A next animation of -1 means none was named, and number 1 is
    // played instead.
    const FCase cases[] = {
        {"standing still", 128, 2, true, 0}, {"closing", 96, 2, true, 0},
        {"at the minimum", 32, 2, true, 0},  {"below the minimum", 28, 2, false, 2},
        {"moving away", 144, 2, false, 2},   {"no next animation", 144, -1, false, 1},
    };
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FSprite& sprite = *rig.Actors.CreateEffectSprite(&*file, {});
        sprite.Words = {0, 0, 128};
        // The next animation travels in the ReleaseFlags byte. The cast stores -1 as 0xFF, and the
        // watch has to read that as "none" rather than as animation 255.
        sprite.ReleaseFlags = static_cast<std::uint8_t>(c.NextAnimation);
        EXPECT_EQ(rig.Actors.StartApproachWatch(sprite, 32), 128) << c.Name;
        EXPECT_NE(sprite.AnimFlags & WatchedBit, 0u) << c.Name;
        FActorApproachWatch& watch = *rig.Actors.ApproachWatches[0];

        sprite.Z = Fixed(128 - c.NewDistance);
        watch.Tick();
        EXPECT_EQ(watch.Active, c.Waits ? 1 : 0) << c.Name;
        EXPECT_EQ(rig.Engine.HasTask(watch), c.Waits) << c.Name;
        // The animation number alone would not reveal a restart of the animation already playing,
        // so the number of starts is checked too: none while waiting, exactly one at the end.
        EXPECT_EQ(sprite.AnimationStarts, c.Waits ? 0u : 1u) << c.Name;
        if (c.Waits)
        {
            EXPECT_EQ(watch.LastDistance, c.NewDistance) << c.Name;
        }
        else
        {
            EXPECT_EQ(sprite.AnimationNumber(), c.Played) << c.Name;
        }
    }
}

TEST_F(BattleActorTasksTest, TasksWhoseSpriteIsGoneLeaveTheEngine)
{
    FSprite& sprite = MakeSprite(Rig, {}, {10, 0, 0});
    // These settings take away the other reasons for a task to end: a stack pointer inside the
    // registers for the trail's bytes, a running state for the trail and the link, and a wait left
    // for the distance watch. The ticks below then end the tasks because the sprite is gone.
    sprite.StackPointer = 0;
    sprite.StepFlags = SpriteStepFlags::Running;
    sprite.Wait = 5;
    Actors.StartDistanceWatch(sprite, 0, 0);
    Actors.StartApproachWatch(sprite, 0);
    Actors.StartTrail(sprite, 0);
    FSprite& target = MakeSprite(Rig);
    // The link target and the pose must be in place before the link starts, since starting one
    // already places the target and would fault without them.
    sprite.Link = &target;
    GivePose(sprite);
    Actors.StartAnchorLink(sprite, 0x00);
    std::vector<FActorTask*> tasks{Actors.DistanceWatches[0].get(), Actors.ApproachWatches[0].get(),
                                   Actors.Trails[0].get(), Actors.AnchorLinks[0].get()};
    for (FActorTask* task : tasks)
        ASSERT_EQ(task->Active, 1);

    Engine.Forget(sprite); // released without its group: the tasks stay behind
    for (FActorTask* task : tasks)
    {
        task->Tick();
        EXPECT_EQ(task->Active, 0);
        EXPECT_FALSE(Engine.HasTask(*task));
    }
    // Losing the sprite is a quiet end for every kind of task, unlike a missing target or pose,
    // which the anchor link reports as a fault.
    EXPECT_EQ(Engine.FaultCode, 0);
}

// --- Anchor links -----------------------------------------------------------------------------------------

TEST_F(BattleActorTasksTest, AnchorLinkPinsTheTargetByItsAnchorToTheSpritesAnchor)
{
    struct FCase
    {
        const char* Name;
        // The low four bits choose the sprite's own anchor and the high four bits the target's:
        // 0x32 joins own anchor 2 to target anchor 3.
        std::uint8_t Operand;
        bool Mirrored;
        bool TargetMirrored;
        std::int16_t Scale;
        // The target moves so that the two scaled anchors meet. For 0x32, own anchor 2 is (3, -4),
        // doubled to (6, -8), and target anchor 3 is (-3, 3), times 1.5 and cut toward zero to
        // (-4, 4). That gives x = 100 + 6 + 4 = 110 and y = 50 - 8 - 4 = 38. Mirroring either
        // sprite flips the sign of its x offset and leaves y as it is.
        std::int16_t X, Y; // the target's whole units after the link
    };
    // Sprite at (100, 50), anchors n = (n + 1, -2n); target anchors n = (-3, n), target scale 6,144.
    const FCase cases[] = {
        {"anchors 2 and 3", 0x32, false, false, 8192, 100 + 6 - (-4), 50 - 8 - 4},
        {"mirrored sprite", 0x32, true, false, 8192, 100 - 6 - (-4), 50 - 8 - 4},
        {"mirrored target", 0x32, false, true, 8192, 100 + 6 - 4, 50 - 8 - 4},
        {"anchors 0 and 0", 0x00, false, false, 4096, 100 + 1 - (-4), 50},
        {"anchors 7 and 7", 0x77, false, false, 2048, 100 + 4 - (-4), 50 - 7 - 10},
    };
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FSprite& sprite = MakeSprite(rig, {100, 50, 7});
        FSprite& target = MakeSprite(rig, {1, 2, 3});
        GivePose(sprite);
        GivePose(target);
        sprite.Scale = c.Scale;
        target.Scale = 6144;
        for (std::int8_t n = 0; n < 8; ++n)
        {
            sprite.Anchors[static_cast<std::size_t>(n)] = {.Dx = static_cast<std::int8_t>(n + 1),
                                                           .Dy = static_cast<std::int8_t>(-2 * n)};
            target.Anchors[static_cast<std::size_t>(n)] = {.Dx = -3, .Dy = n};
        }
        if (c.Mirrored)
            sprite.AnimFlags |= SpriteAnimFlags::FacingMirrored;
        if (c.TargetMirrored)
            target.AnimFlags |= SpriteAnimFlags::FacingMirrored;
        // Fractions the link must carry through: it replaces the whole units of x and y only, and
        // the target's z is not touched.
        target.X |= 0x1234;
        target.Y |= 0x8000;
        sprite.Link = &target;
        sprite.StepFlags = SpriteStepFlags::Running;
        // Starting the link places the target at once, so the checks that follow need no tick.
        rig.Actors.StartAnchorLink(sprite, c.Operand);
        EXPECT_EQ(rig.Engine.FaultCode, 0) << c.Name;
        EXPECT_EQ(target.X, Fixed(c.X, 0x1234)) << c.Name;
        EXPECT_EQ(target.Y, Fixed(c.Y, 0x8000)) << c.Name;
        EXPECT_EQ(target.Z, Fixed(3)) << c.Name;
        EXPECT_EQ(rig.Actors.AnchorLinks[0]->Active, 1) << c.Name;

        // It follows the sprite on each tick.
        sprite.X = Fixed(-20);
        // Moving the sprite from x = 100 to x = -20 must shift the target by the same -120,
        // because the anchor offsets have not changed.
        rig.Actors.AnchorLinks[0]->Tick();
        EXPECT_EQ(WholeOf(target.X), c.X - 120) << c.Name;
    }
}

TEST_F(BattleActorTasksTest, AnchorLinkFaultsWithoutATargetAPoseOrAnAnchorBelowEight)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Operand;
        bool Target;
        std::uint8_t HasRotation;
        std::uint32_t PartClass;
        std::uint8_t AnchorsPresent;
        bool Faults;
    };
    // Each faulting row breaks a single condition. The anchor rows cover both halves of the
    // operand, and the last row shows that 7 is the highest anchor accepted in either half.
    const FCase cases[] = {
        {"no target sprite", 0x00, false, 1, 1, 1, true}, {"no parts", 0x00, true, 0, 1, 1, true},
        {"part kind 2", 0x00, true, 1, 2, 1, true},       {"no valid pose", 0x00, true, 1, 1, 0, true},
        {"own anchor 8", 0x08, true, 1, 1, 1, true},      {"own anchor 15", 0x0F, true, 1, 1, 1, true},
        {"parent anchor 8", 0x80, true, 1, 1, 1, true},   {"anchors 7", 0x77, true, 1, 1, 1, false},
    };
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FSprite& sprite = MakeSprite(rig, {100, 50, 0});
        FSprite& target = MakeSprite(rig, {1, 2, 3});
        sprite.HasRotation = c.HasRotation;
        sprite.Flags = c.PartClass;
        sprite.AnchorsPresent = c.AnchorsPresent;
        GivePose(target);
        if (c.Target)
            sprite.Link = &target;
        sprite.StepFlags = SpriteStepFlags::Running;
        rig.Actors.StartAnchorLink(sprite, c.Operand);
        EXPECT_EQ(rig.Engine.FaultCode, c.Faults ? SpriteFault::Unsupported : 0) << c.Name;
        EXPECT_EQ(rig.Engine.FaultValue, c.Faults ? ActorFault::AnchorLink : 0u) << c.Name;
        if (c.Faults)
        {
            EXPECT_EQ(target.X, Fixed(1)) << c.Name; // nothing more
        }
        // A fault stops the placing but does not end the task: the link still holds its place in
        // the pool afterwards.
        EXPECT_EQ(rig.Actors.AnchorLinks[0]->Active, 1) << c.Name;
    }
}

TEST_F(BattleActorTasksTest, AnchorLinkSetsTheWholeUnitsOfATargetWithoutAPoseToZero)
{
    FSprite& sprite = MakeSprite(Rig, {100, 50, 0});
    FSprite& target = MakeSprite(Rig, {77, -9, 3});
    GivePose(sprite);
    target.HasRotation = 1;
    target.Flags |= 1; // parts but no valid pose
    target.X |= 0x4321;
    target.Y |= 0x00FF;
    sprite.Link = &target;
    sprite.StepFlags = SpriteStepFlags::Running;
    // Parent anchor 8 would fault if the target had a pose. Here it passes because the missing
    // pose is noticed first and the target is simply sent to zero.
    Actors.StartAnchorLink(sprite, 0x80); // the parent anchor is not read
    EXPECT_EQ(Engine.FaultCode, 0);
    // Only the fraction is left: 77 with 0x4321 becomes 0x00004321, and -9 with 0x00FF becomes
    // 0x000000FF.
    EXPECT_EQ(target.X, 0x4321);
    EXPECT_EQ(target.Y, 0x00FF);
    EXPECT_EQ(target.Z, Fixed(3));
}

TEST_F(BattleActorTasksTest, AnchorLinkEndsOnRunStateZeroOrOneOrAnotherAnimation)
{
    struct FCase
    {
        // The run state sits in StepFlags from bit 28 upward. States 2 and 3 keep the link alive,
        // 0 and 1 end it, and a changed animation number ends it even in state 2.
        std::uint32_t RunState;
        bool TagChanged;
        bool Ends;
    };
    const FCase cases[] = {
        {0, false, true}, {1, false, true}, {2, false, false}, {3, false, false}, {2, true, true}};
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FSprite& sprite = MakeSprite(rig, {100, 50, 0});
        FSprite& target = MakeSprite(rig);
        GivePose(sprite);
        GivePose(target);
        sprite.Link = &target;
        sprite.SetAnimationNumber(5);
        sprite.StepFlags = 2u << 28;
        rig.Actors.StartAnchorLink(sprite, 0x11);
        FActorAnchorLink& link = *rig.Actors.AnchorLinks[0];
        ASSERT_EQ(link.Active, 1);
        EXPECT_EQ(link.OwnAnchor, 1);
        EXPECT_EQ(link.ParentAnchor, 1);
        EXPECT_EQ(link.Tag, 5);
        // Changed only after the start, so that the link begins from a running sprite and the tick
        // below is the first to see the new state.
        sprite.StepFlags = c.RunState << 28;
        if (c.TagChanged)
            sprite.SetAnimationNumber(6);
        // Moves the target away from where the start put it. Without this the next check could not
        // tell whether the tick placed it again; no anchor offsets are set, so it must return to
        // the sprite's own x of 100.
        target.X = 0;
        link.Tick();
        EXPECT_EQ(WholeOf(target.X), 100) << c.RunState; // placed on its last tick too
        EXPECT_EQ(link.Active, c.Ends ? 0 : 1) << c.RunState << c.TagChanged;
        EXPECT_EQ(rig.Engine.HasTask(link), !c.Ends) << c.RunState << c.TagChanged;
    }
}

TEST_F(BattleActorTasksTest, EndAnchorLinksRemovesEveryLinkAndNothingElse)
{
    FSprite& sprite = MakeSprite(Rig, {100, 50, 0});
    FSprite& target = MakeSprite(Rig);
    GivePose(sprite);
    GivePose(target);
    sprite.Link = &target;
    sprite.StepFlags = SpriteStepFlags::Running;
    sprite.StackPointer = 0;
    for (int i = 0; i < 3; ++i)
        Actors.StartAnchorLink(sprite, 0x00);
    Actors.StartTrail(sprite, 0);
    Actors.StartDistanceWatch(sprite, 0, 0);
    Actors.EndAnchorLinks();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Actors.AnchorLinks[static_cast<std::size_t>(i)]->Active, 0);
        EXPECT_FALSE(Engine.HasTask(*Actors.AnchorLinks[static_cast<std::size_t>(i)]));
    }
    EXPECT_TRUE(Engine.HasTask(*Actors.Trails[0]));
    EXPECT_TRUE(Engine.HasTask(*Actors.DistanceWatches[0]));
    // There were seven entries before the call. The three links are gone, and nothing else has
    // left the engine's list.
    EXPECT_EQ(Engine.EntryCount(), 4u); // two sprites, the trail and the watch
}

// --- Trails -----------------------------------------------------------------------------------------------

class BattleActorTrailTest : public BattleActorTasksTest
{
  protected:
    // A sprite with a pose at scale 2.0 (its anchor points are its anchor offsets), running, whose first
    // three work bytes are the trail's three bytes.
    FSprite& TrailSprite(std::uint8_t length = 0)
    {
        FSprite& sprite = MakeSprite(Rig, {300, 40, 0});
        GivePose(sprite);
        // Trail points are the anchor offset times the scale over 8,192, half of what an anchor
        // link would use, so at this scale they come out as the raw offsets.
        sprite.Scale = 8192;
        sprite.StackPointer = 0;
        sprite.Work[0] = length;
        sprite.Work[1] = 0x5A;
        sprite.Work[2] = 0x77;
        sprite.StepFlags = SpriteStepFlags::Running;
        sprite.Frame = 3;
        sprite.Depth = 900;
        // The trail takes its colour mode from the blend field of the sprite's flags, so the
        // checks below expect 6.
        sprite.Flags |= 6u << SpriteFlags::BlendShift;
        sprite.SetAnimationNumber(9);
        for (std::int8_t n = 0; n < 8; ++n)
            sprite.Anchors[static_cast<std::size_t>(n)] = {.Dx = static_cast<std::int8_t>(10 * n),
                                                           .Dy = static_cast<std::int8_t>(-n)};
        return sprite;
    }
};

TEST_F(BattleActorTrailTest, StartRecordsTheSpriteAndBothPointSetsFromTheAnchors)
{
    FSprite& sprite = TrailSprite();
    Actors.StartTrail(sprite, 0);
    FActorTrail& trail = *Actors.Trails[0];
    ASSERT_EQ(trail.Active, 1);
    EXPECT_TRUE(Engine.HasTask(trail));
    EXPECT_EQ(trail.Sprite, &sprite);
    EXPECT_EQ(trail.Length, 4); // 0 reads as 4
    EXPECT_EQ(trail.Selector, 0);
    EXPECT_EQ(trail.ColourMode, 6);
    EXPECT_EQ(trail.Tag, 9);
    EXPECT_EQ(trail.LastFrame, 3);
    const std::array<FShortVector, 5> points{
        {{10, -1, 0}, {20, -2, 0}, {30, -3, 0}, {50, -5, 0}, {60, -6, 0}}}; // anchors 1, 2, 3, 5, 6
    EXPECT_EQ(trail.Points, points);
    // The lagging points begin on top of the current ones, so a new trail has no stretch until the
    // anchors move.
    EXPECT_EQ(trail.Lagging, points);
    EXPECT_EQ(sprite.AnimFlags & WatchedBit, 0u);

    FSprite& other = TrailSprite(12);
    Actors.StartTrail(other, 0);
    // The first trail is still active, so the second start takes the next task in the pool.
    EXPECT_EQ(Actors.Trails[1]->Length, 12);
}

TEST_F(BattleActorTrailTest, AnchorPointsScaleByAnEighthAndMirrorTowardZero)
{
    FSprite& sprite = MakeSprite(Rig);
    EXPECT_FALSE(Actors.AnchorPointsOf(sprite)); // no pose
    GivePose(sprite);
    sprite.Scale = 3000;
    sprite.Anchors[1] = {.Dx = 11, .Dy = -11};   // 4.03 -> 4, -4.03 -> -4
    sprite.Anchors[6] = {.Dx = -128, .Dy = 127}; // -46.9 -> -46, 46.5 -> 46
    sprite.AnimFlags |= SpriteAnimFlags::FacingMirrored;
    const auto points = Actors.AnchorPointsOf(sprite);
    ASSERT_TRUE(points);
    // Index 0 holds anchor 1 and index 4 holds anchor 6. Scaling cuts toward zero: -128 x 3,000 /
    // 8,192 is -46.875 and becomes -46, which the mirroring turns into 46. Rounding down would
    // have given 47.
    EXPECT_EQ((*points)[0], (FShortVector{-4, -4, 0}));
    EXPECT_EQ((*points)[4], (FShortVector{46, 46, 0}));
    sprite.AnchorsPresent = 0;
    EXPECT_FALSE(Actors.AnchorPointsOf(sprite));
}

TEST_F(BattleActorTrailTest, TickMovesTheLastFourLaggingPointsHalfwayAndTheFirstOntoItsPoint)
{
    FSprite& sprite = TrailSprite(6);
    Actors.StartTrail(sprite, 0);
    FActorTrail& trail = *Actors.Trails[0];
    // Clearing the current points shows whether the tick reads the anchors again. As the frame is
    // still 3, the zeros must survive it.
    trail.Points = {};
    trail.Lagging = {{{1, 1, 1}, {5, -5, 0}, {-5, 5, 3}, {100, 0, -100}, {7, -7, 1}}};

    // The frame has not changed: the current points stay.
    trail.Tick();
    EXPECT_EQ(trail.Points, (std::array<FShortVector, 5>{}));
    // Each lagging point adds half of its difference, cut toward zero: 5 + (0 - 5) / 2 = 3 and -5
    // + 5 / 2 = -3. A difference of one halves to nothing, so the last z stays at 1 and a lagging
    // point can stop one unit short for good.
    const std::array<FShortVector, 5> halfway{{{0, 0, 0}, {3, -3, 0}, {-3, 3, 2}, {50, 0, -50}, {4, -4, 1}}};
    EXPECT_EQ(trail.Lagging, halfway); // differences / 2 truncated toward zero
    // A tick publishes the trail's depth, length, colour mode and identity on the shared actors
    // object, from where TrailOf later describes the ribbon.
    EXPECT_EQ(Actors.TrailDepth, 900);
    EXPECT_EQ(Actors.TrailLength, 6);
    EXPECT_EQ(Actors.TrailColourMode, 6);
    EXPECT_EQ(Actors.CurrentTrail, &trail);

    // A new frame: the current points from the anchors again.
    sprite.Frame = 4;
    trail.Tick();
    EXPECT_EQ(trail.LastFrame, 4);
    EXPECT_EQ(trail.Points[0], (FShortVector{10, -1, 0}));
    EXPECT_EQ(trail.Lagging[0], (FShortVector{10, -1, 0}));
    // The current points are refreshed before the lagging ones move, so this tick already heads
    // for the new anchors: x is 3 + 17 / 2 = 11, and y is -3 + 1 / 2 = -3.
    EXPECT_EQ(trail.Lagging[1], (FShortVector{3 + (20 - 3) / 2, -3 + (-2 + 3) / 2, 0}));
    EXPECT_EQ(trail.Lagging[4], (FShortVector{4 + (60 - 4) / 2, -4 + (-6 + 4) / 2, 1 + (0 - 1) / 2}));
    EXPECT_EQ(trail.Active, 1);
}

TEST_F(BattleActorTrailTest, TrailEndsWhenItsRunBitClearsOrItsAnimationChanges)
{
    struct FCase
    {
        std::uint32_t StepFlags;
        std::int32_t Tag;
        bool Ends;
    };
    // The running bit alone decides: a sprite that is both running and stopped keeps its trail,
    // while stopped without running loses it. A changed animation number ends the trail even on a
    // running sprite.
    const FCase cases[] = {
        {SpriteStepFlags::Running, 9, false}, {SpriteStepFlags::Running | SpriteStepFlags::Stopped, 9, false},
        {SpriteStepFlags::Stopped, 9, true},  {0, 9, true},
        {SpriteStepFlags::Running, 10, true},
    };
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FSprite& sprite = MakeSprite(rig);
        GivePose(sprite);
        sprite.StackPointer = 0;
        sprite.SetAnimationNumber(9);
        rig.Actors.StartTrail(sprite, 0);
        FActorTrail& trail = *rig.Actors.Trails[0];
        sprite.StepFlags = c.StepFlags;
        sprite.SetAnimationNumber(c.Tag);
        trail.Tick();
        EXPECT_EQ(trail.Active, c.Ends ? 0 : 1) << c.StepFlags << " " << c.Tag;
        EXPECT_EQ(rig.Engine.HasTask(trail), !c.Ends) << c.StepFlags << " " << c.Tag;
    }
}

TEST_F(BattleActorTrailTest, TrailWhoseSelectorReadFailsStartsNothing)
{
    FSprite& sprite = TrailSprite();
    sprite.HasDataBlock = 0;
    // The trail's bytes are read before anything is started, so a failed read leaves no
    // half-started task in the pool or the engine's list, just the fault.
    Actors.StartTrail(sprite, 0x80); // a data selector without a data block
    for (const auto& trail : Actors.Trails)
        EXPECT_EQ(trail->Active, 0);
    EXPECT_EQ(Engine.EntryCount(), 1u); // the sprite alone
    EXPECT_EQ(Engine.FaultCode, SpriteFault::OwnData);

    // Clears the fault of the failed read so that the starts below do not run with it still
    // recorded.
    Engine.ClearFault();
    sprite.StackPointer = 14; // registers 14-16: inside the register file
    Actors.StartTrail(sprite, 0);
    EXPECT_EQ(Actors.Trails[0]->Active, 1);
    sprite.StackPointer = 40; // past it
    // The first trail is still active, so a trail started here would have landed in slot 1, which
    // must remain inactive.
    Actors.StartTrail(sprite, 0);
    EXPECT_EQ(Actors.Trails[1]->Active, 0);
}

TEST_F(BattleActorTrailTest, EndOwnTrailEndsTheSpritesNewestTrailAndLeavesOtherSprites)
{
    FSprite& a = TrailSprite();
    FSprite& b = TrailSprite();
    Actors.StartTrail(a, 0);
    Actors.StartTrail(b, 0);
    // The starts alternate so that the list, newest first, reads a, b, a. The second
    // EndOwnTrail(a) then has to pass over b's trail to reach the sprite's older one.
    Actors.StartTrail(a, 0);
    FActorTrail& first = *Actors.Trails[0];
    FActorTrail& others = *Actors.Trails[1];
    FActorTrail& newest = *Actors.Trails[2];

    Actors.EndOwnTrail(a);
    EXPECT_EQ(newest.Active, 0); // the first in the engine's list: new entries go to its front
    EXPECT_FALSE(Engine.HasTask(newest));
    EXPECT_EQ(first.Active, 1);
    EXPECT_EQ(others.Active, 1);

    Actors.EndOwnTrail(a);
    EXPECT_EQ(first.Active, 0);
    EXPECT_FALSE(Engine.HasTask(first));
    Actors.EndOwnTrail(a); // none left: nothing happens
    EXPECT_EQ(others.Active, 1);
    EXPECT_TRUE(Engine.HasTask(others));
}

TEST_F(BattleActorTrailTest, TrailOfDescribesTheRibbonWithTheCurrentTrailsSideBytes)
{
    FSprite& sprite = TrailSprite(6);
    Actors.StartTrail(sprite, 0);
    FActorTrail& trail = *Actors.Trails[0];
    // The tick makes this the current trail and fills the shared depth, length and colour mode.
    // TrailOf needs that state, so the tick has to come first.
    trail.Tick();
    sprite.Work[0] = 0x21; // read again at each draw
    sprite.Work[1] = 0x43;

    const std::optional<FActorRibbon> ribbon = Actors.TrailOf(trail);
    ASSERT_TRUE(ribbon);
    EXPECT_EQ(ribbon->Sprite, &sprite);
    EXPECT_EQ(ribbon->Points, trail.Lagging);
    EXPECT_EQ(ribbon->DepthBase, 900);
    // The half width is still the length of 6 taken at the start, although the first work byte now
    // reads 0x21. Only the flags follow the changed bytes, and their third entry is 0 even though
    // the third work byte is 0x77.
    EXPECT_EQ(ribbon->HalfWidth, 6);
    EXPECT_EQ(ribbon->PaletteChoice, 6);
    EXPECT_EQ(ribbon->Flags, (std::array<std::uint8_t, 3>{0x21, 0x43, 0}));

    // Once the current trail has ended, the side bytes last read stay.
    sprite.StepFlags = 0;
    trail.Tick();
    sprite.Work[0] = 0x99;
    const std::optional<FActorRibbon> later = Actors.TrailOf(trail);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->Flags, (std::array<std::uint8_t, 3>{0x21, 0x43, 0}));

    // A task that is not a trail gives an empty result, so a caller can ask about any task in the
    // engine's list.
    EXPECT_FALSE(Actors.TrailOf(*Actors.DistanceWatches[0]));
}

// --- The screen shatter and the orbit -------------------------------------------------------------------

TEST_F(BattleActorTasksTest, ScreenEffectTaskDrawsItsPiecesFromTheSeedAndStepsWithTheFrameParity)
{
    Rig.Seed = 0x1234567;
    std::uint32_t seed = Rig.Seed;
    // The reference pieces come from a copy of the seed. If the task draws in the same order, both
    // its pieces and the rig's advanced seed match this copy.
    FScreenEffectCells expected;
    FScreenEffectGrid::InitCells(expected, seed, Rig.Table);

    Actors.StartScreenEffect();
    ASSERT_EQ(Actors.ScreenEffects.size(), 1u);
    FScreenEffectTask& task = *Actors.ScreenEffects[0];
    EXPECT_EQ(task.Active, 1);
    EXPECT_TRUE(Engine.HasTask(task));
    EXPECT_EQ(Rig.Seed, seed);
    EXPECT_EQ(task.Cells.Frame, 0);
    EXPECT_EQ(task.Cells.Pieces, expected.Pieces);

    // The sequence repeats a 1 on purpose: a task that flipped a parity of its own, instead of
    // reading FrameParity at each tick, would drift from the expected pieces on the last step.
    for (std::int32_t parity : {1, 0, 1, 1})
    {
        Actors.FrameParity = static_cast<std::uint8_t>(parity);
        Engine.Tick();
        FScreenEffectGrid::StepCellsOfTask(expected, parity);
    }
    EXPECT_EQ(task.Cells.Frame, 4);
    EXPECT_EQ(task.Cells.Pieces, expected.Pieces);
    EXPECT_EQ(task.Active, 1); // no end of its own
    EXPECT_TRUE(Engine.HasTask(task));

    // The first effect never ends by itself, so its task is not free for reuse and a second one is
    // made.
    Actors.StartScreenEffect();
    EXPECT_EQ(Actors.ScreenEffects.size(), 2u);
}

TEST_F(BattleActorTasksTest, ScreenEffectWithoutASeedOrATableStartsNothing)
{
    Actors.Seed = nullptr;
    Actors.StartScreenEffect();
    // The seed is put back before the table is taken away, so that each start lacks exactly one of
    // the two.
    Actors.Seed = &Rig.Seed;
    Actors.ArctangentTable = nullptr;
    Actors.StartScreenEffect();
    EXPECT_TRUE(Actors.ScreenEffects.empty());
    EXPECT_EQ(Engine.EntryCount(), 0u);
}

TEST_F(BattleActorTasksTest, StartOrbitMarksTheFrameWordAndGivesTheLeaderTheOrbitStepper)
{
    FSprite& leader = MakeSprite(Rig);
    FSprite& sprite = MakeSprite(Rig);
    sprite.Leader = &leader;
    Actors.StartOrbit(sprite);
    EXPECT_EQ(sprite.FrameWord, 1);
    // The mark goes on the sprite itself, but the stepper and the release hook go on its leader,
    // both being the same orbit object.
    EXPECT_EQ(leader.Stepper, &Actors.StepperOf(EActorStepperKind::Orbit));
    EXPECT_EQ(leader.ReleaseHook, &Actors.StepperOf(EActorStepperKind::Orbit));
    EXPECT_EQ(sprite.Stepper, nullptr);

    FSprite& alone = MakeSprite(Rig);
    // Without a leader there is nothing to steer: the frame word is still written and no fault is
    // raised.
    alone.Leader.Reset();
    Actors.StartOrbit(alone);
    EXPECT_EQ(alone.FrameWord, 1);
    EXPECT_EQ(alone.Stepper, nullptr);
    EXPECT_EQ(Engine.FaultCode, 0);

    FSprite& detached = MakeSprite(Rig);
    detached.TaskDetached = 1;
    Actors.StartOrbit(detached);
    // The frame word is written even in the case that faults, so it does not tell whether an orbit
    // was really started.
    EXPECT_EQ(detached.FrameWord, 1);
    EXPECT_EQ(detached.Stepper, nullptr);
    EXPECT_EQ(Engine.FaultCode, SpriteFault::TaskDetached);
    EXPECT_EQ(Engine.FaultValue, 32u);
}

// --- Motion -----------------------------------------------------------------------------------------------

TEST_F(BattleActorTasksTest, LandingHeightIsTheHigherOfTheTargetPointAndTheFloorUnderIt)
{
    const FStageFloorBuilder grid = MakeGridFloor(4, 4, 100, 20);
    ASSERT_TRUE(Rig.Floor.Assign(grid.Vertices, grid.Triangles));
    struct FCase
    {
        const char* Name;
        FShortVector Target;
        std::int32_t Hint;
        // y grows downward, so the higher point is the smaller y: a target at 50 over a floor at
        // 20 lands at 20, and a target at 0 stays at 0. Where no floor lies underneath, the
        // target's own height is the answer.
        std::int16_t Height;
    };
    const FCase cases[] = {
        {"above the floor", {150, 0, 150}, 0, 0},
        {"below the floor", {150, 50, 150}, 0, 20},
        {"at the floor", {150, 20, 150}, 0, 20},
        {"off the floor", {-50, 50, 150}, 0, 50},
        {"a hint past the triangles", {150, 50, 150}, 999, 20},
        {"a negative hint", {150, 50, 150}, -1, 20},
        {"a hint far from the point", {10, 50, 10}, 31, 20},
    };
    for (const FCase& c : cases)
    {
        FSprite& sprite = MakeSprite(Rig, {}, c.Target);
        // The hint only suggests where the floor search may begin. A value outside the triangles
        // or far from the point must not change the height found.
        sprite.FloorHint = c.Hint;
        EXPECT_EQ(Actors.LandingHeight(sprite), c.Height) << c.Name;
        // The landing height is only returned; the stored target point must keep its own y.
        EXPECT_EQ(sprite.Words[1], c.Target.Y) << c.Name;
    }

    FStageFloor empty;
    Actors.Floor = &empty;
    FSprite& sprite = MakeSprite(Rig, {}, {150, 50, 150});
    EXPECT_EQ(Actors.LandingHeight(sprite), 50);
    // The empty floor is a local that is destroyed before the fixture, so the pointer must not be
    // left aimed at it.
    Actors.Floor = &Rig.Floor;
}

TEST_F(BattleActorTasksTest, JumpToTargetSpreadsTheDistanceOverTheFlightTime)
{
    struct FCase
    {
        const char* Name;
        FShortVector Target;
        std::int32_t SpeedY, Gravity;
        // For the first row T is 2 x -262,144 / 32,768 = -16. The speed is 64 x 65,536 / 16 =
        // 0x40000 and the y speed becomes -0x40000 + 0x20000 = -0x20000. The vertical step then
        // moves y by that speed first and adds gravity after, which is why Y shows -0x20000 and
        // the final speed is 0x8000 more.
        std::int32_t Speed, SpeedX, SpeedZ, SpeedYAfter, Y;
        std::int16_t Direction;
    };
    // From (0, 0, 0), 16.16 speeds, free of the floor, 64 units from the target; the flight time
    // T = 2 x y speed / gravity = -16 for the first rows: the speed is 64 x 65,536 / 16 and the y speed
    // gains (32 x 65,536 - 0) / 16 before one vertical step.
    const FCase cases[] = {
        {"along +x", {64, 32, 0}, -0x40000, 0x8000, 0x40000, 0x40000, 0, -0x20000 + 0x8000, -0x20000, 0},
        {"along +z", {0, 32, 64}, -0x40000, 0x8000, 0x40000, 0, 0x40000, -0x20000 + 0x8000, -0x20000, -1024},
        {"along -x",
         {-64, 32, 0},
         -0x40000,
         0x8000,
         0x40000,
         -0x40000,
         0,
         -0x20000 + 0x8000,
         -0x20000,
         -2048},
        // No gravity: T is 2 x y speed / 0 = +1 for a rising sprite.
        {"no gravity", {64, 0, 0}, -0x40000, 0, -64 * 65536, -64 * 65536, 0, -0x40000, -0x40000, 0},
        // y speed 0: T = 0, no speed at all.
        {"y speed 0", {64, 32, 0}, 0, 0x8000, 0, 0, 0, 0x8000, 0, 0},
    };
    for (const FCase& c : cases)
    {
        FSprite& sprite = MakeSprite(Rig, {}, c.Target);
        sprite.Flags |= SpriteFlags::FreeMotion;
        sprite.X |= 0xABCD;
        sprite.Z |= 0x0001;
        // A leftover speed that the jump must replace, even in the row where the new speed is
        // zero.
        sprite.Speed = 12345;
        sprite.SpeedY = c.SpeedY;
        sprite.Gravity = c.Gravity;
        Actors.StartJumpToTarget(sprite);
        EXPECT_EQ(sprite.X, 0) << c.Name; // fractions cleared
        EXPECT_EQ(sprite.Z, 0) << c.Name;
        EXPECT_EQ(sprite.Speed, c.Speed) << c.Name;
        EXPECT_EQ(sprite.SpeedX, c.SpeedX) << c.Name;
        EXPECT_EQ(sprite.SpeedZ, c.SpeedZ) << c.Name;
        EXPECT_EQ(sprite.MoveDirection, c.Direction) << c.Name;
        EXPECT_EQ(sprite.SpeedY, c.SpeedYAfter) << c.Name;
        EXPECT_EQ(sprite.Y, c.Y) << c.Name;
    }
    EXPECT_EQ(Engine.FaultCode, 0);
}

TEST_F(BattleActorTasksTest, JumpWithYSpeedZeroOnlyRefreshesTheLandingHeight)
{
    const FStageFloorBuilder grid = MakeGridFloor(2, 2, 100, 20);
    ASSERT_TRUE(Rig.Floor.Assign(grid.Vertices, grid.Triangles));
    FSprite& sprite = MakeSprite(Rig, {10, 0, 10}, {150, 50, 150});
    sprite.Flags |= SpriteFlags::FreeMotion;
    sprite.Speed = 99999;
    sprite.Gravity = 0x4000;
    // The floor's generation changes when it is searched, which makes the lookup visible although
    // a jump with no y speed leaves no other trace of the landing height.
    const std::uint8_t generation = Rig.Floor.Generation();
    Actors.StartJumpToTarget(sprite);
    EXPECT_NE(Rig.Floor.Generation(), generation); // the floor was searched
    EXPECT_EQ(sprite.Speed, 0);
    EXPECT_EQ(sprite.SpeedX, 0);
    EXPECT_EQ(sprite.SpeedZ, 0);
    EXPECT_EQ(sprite.SpeedY, 0x4000);
    EXPECT_EQ(sprite.Y, 0);
}

TEST_F(BattleActorTasksTest, ArcToTargetRisesByTheDistanceOverTheSpeedAndDropsToTheLanding)
{
    struct FCase
    {
        const char* Name;
        FShortVector Target;
        std::int32_t Speed;
        // With speed 0x20000 the divisor is 64, so the rise is 64 x 32,768 x -16 / 64 = -524,288
        // and the drop is 131,072 x 32 / 64 = 65,536. Division by zero does not trap: a negative
        // dividend gives +1 and a positive one -1, as the second and last rows show.
        std::int32_t SpeedY;
    };
    // From (0, 0, 0) with gravity 32,768, 64 units from a landing height of 32: rise = 64 x g x -16 /
    // (speed / 2,048), drop = speed x 32 / 64.
    const FCase cases[] = {
        {"speed 2.0", {64, 32, 0}, 0x20000, -524288 + 65536},
        {"speed below 2,048", {64, 32, 0}, 1000, 1 + 500},    // the rise divides by zero: +1
        {"speed 2,048", {64, 32, 0}, 2048, -33554432 + 1024}, // speed / 2,048 = 1
        {"a negative speed", {64, 32, 0}, -2048, -16 - 1024}, // taken unsigned: 2,097,151
        {"no distance", {0, 32, 0}, 4096, 0 - 1},             // the drop divides by zero: -1
    };
    for (const FCase& c : cases)
    {
        FSprite& sprite = MakeSprite(Rig, {}, c.Target);
        sprite.Speed = c.Speed;
        sprite.Gravity = 0x8000;
        Actors.StartArcToTarget(sprite);
        EXPECT_EQ(sprite.SpeedY, c.SpeedY) << c.Name;
        // Unlike the jump, the arc only sets the speeds; the first vertical move is left to a
        // later step.
        EXPECT_EQ(sprite.Y, 0) << c.Name; // no step yet
    }

    FSprite& sprite = MakeSprite(Rig, {}, {0, 32, -64});
    sprite.Speed = 0x20000;
    sprite.Gravity = 0x8000;
    Actors.StartArcToTarget(sprite);
    EXPECT_EQ(sprite.MoveDirection, 1024);
    EXPECT_EQ(sprite.SpeedX, 0);
    EXPECT_EQ(sprite.SpeedZ, -0x20000);
}

TEST_F(BattleActorTasksTest, AimAtTargetTurnsTheSpeedByAtMostFourNTheShortWay)
{
    const auto angleOf = [&](std::int32_t y, std::int32_t x) { return Atan2Fixed(y, x, Rig.Table); };
    struct FCase
    {
        const char* Name;
        std::int16_t From; // yaw of the speed
        FShortVector Target;
        std::int32_t N;
        std::int16_t Yaw; // of the new speed
    };
    // Angles run 4,096 to a turn, and one call turns by at most 4 x N. With N = 255 the limit is
    // 1,020, just short of the quarter turn of 1,024, while a target 512 away is reached exactly
    // and not overshot. In the half-turn row the limit of 400 covers the 296 units needed.
    const FCase cases[] = {
        {"on course", 0, {1000, 0, 0}, 10, 0},
        {"a quarter turn, 64 steps", 0, {0, 0, 1000}, 64, 256},
        {"a quarter turn, 255 steps", 0, {0, 0, 1000}, 255, 1020},
        {"within reach", 0, {1000, 0, 1000}, 255, 512},
        {"across the half turn", 1900, {-1000, 0, -231}, 100, -1900}, // -3,800 is +296 the short way
        {"no turn", 300, {1000, 0, 0}, 0, 300},
    };
    for (const FCase& c : cases)
    {
        FSprite& sprite = MakeSprite(Rig, {}, c.Target);
        sprite.SpeedX = CosFixed(c.From) * 32; // length about 1,024 after the division by 128
        sprite.SpeedZ = SinFixed(c.From) * 32;
        Actors.AimAtTarget(sprite, c.N);
        EXPECT_NEAR(angleOf(sprite.SpeedZ, sprite.SpeedX), c.Yaw, 3) << c.Name;
        EXPECT_EQ(sprite.SpeedY, 0) << c.Name;
        // Aiming must turn the speed without changing its length. The division by 128 keeps the
        // squares within 32 bits: 131,072 squared would overflow, while 1,024 squared is
        // 1,048,576.
        EXPECT_NEAR(SquareRootFixed(Add32(Mul32(sprite.SpeedX / 128, sprite.SpeedX / 128),
                                          Mul32(sprite.SpeedZ / 128, sprite.SpeedZ / 128))),
                    1024, 16) // the console's roots come from a table
            << c.Name;
    }

    // Pitch: up toward a target above (y grows downward).
    FSprite& sprite = MakeSprite(Rig, {}, {128, -128, 0});
    sprite.SpeedX = 1024 * 128;
    // The target is 45 degrees up, which is -512 because up is negative y. That is within the
    // reach of 1,020, so one call is enough.
    Actors.AimAtTarget(sprite, 255);
    EXPECT_NEAR(angleOf(sprite.SpeedY, sprite.SpeedX), -512, 3);
    EXPECT_EQ(sprite.SpeedZ, 0);

    FSprite& exact = MakeSprite(Rig, {}, {1000, 0, 0});
    // A speed already on course has to come back bit for bit, without the small tolerance the rows
    // above allow.
    exact.SpeedX = 128 * 128;
    Actors.AimAtTarget(exact, 3);
    EXPECT_EQ(exact.SpeedX, 128 * 128);
}

TEST_F(BattleActorTasksTest, DirectionToIsTheWayTheSecondSpriteFacesTheFirst)
{
    struct FCase
    {
        FShortVector A, B;
        std::int32_t Direction;
    };
    // The angle runs from the second sprite to the first and is wrapped into 0 to 4,095: an offset
    // along +z gives 3,072, where the jump's MoveDirection would say -1,024. The diagonal (100,
    // 100) is -512, which becomes 3,584.
    const FCase cases[] = {
        {{100, 0, 0}, {0, 0, 0}, 0},         {{0, 0, 100}, {0, 0, 0}, 3072},  {{-100, 0, 0}, {0, 0, 0}, 2048},
        {{0, 0, -100}, {0, 0, 0}, 1024},     {{10, 5, 10}, {10, -90, 10}, 0}, // no offset: angle 0
        {{50, 0, 50}, {-50, 70, -50}, 3584},                                  // y does not count
    };
    for (const FCase& c : cases)
    {
        FSprite& a = MakeSprite(Rig, c.A);
        FSprite& b = MakeSprite(Rig, c.B);
        // Moves the second sprite by almost a unit. In the row with equal positions this must
        // still count as no offset and give 0.
        b.X |= 0xFFFF; // whole units only
        EXPECT_EQ(Actors.DirectionTo(a, b), c.Direction) << c.A.X << " " << c.A.Z;
    }
}

// --- The shatter grid's task form -----------------------------------------------------------------------

TEST(BattleActorScreenCellsTest, TaskCellsAreTheHostShattersMainPiecesAndStepAlike)
{
    const FArctangentTable table = MakeTestArctangentTable();
    for (std::uint32_t start : {1u, 0xDEADBEEFu})
    {
        std::uint32_t hostSeed = start;
        std::uint32_t taskSeed = start;
        auto grid = std::make_unique<FScreenShatterGrid>();
        auto cells = std::make_unique<FScreenEffectCells>();
        // A stale frame number, so that the zero checked below can only come from InitCells.
        cells->Frame = 55;
        FScreenEffectGrid::Build(*grid, hostSeed, table);
        FScreenEffectGrid::InitCells(*cells, taskSeed, table);
        EXPECT_EQ(taskSeed, hostSeed); // the host's extra shards come from a copy of the seed
        EXPECT_EQ(cells->Frame, 0);
        EXPECT_EQ(cells->Pieces, grid->Pieces);

        // The host's step flips its parity first: 1, 0, 1, ...
        for (std::int32_t tick = 0; tick < 40; ++tick)
        {
            FScreenEffectGrid::StepCells(*grid);
            // The parity is read after the host's step because that step flips it first. Reading
            // it earlier would hand the task the previous tick's parity, and the two sets of
            // pieces would part.
            FScreenEffectGrid::StepCellsOfTask(*cells, grid->Parity);
        }
        EXPECT_EQ(cells->Frame, 40);
        EXPECT_EQ(cells->Pieces, grid->Pieces);
    }
}

} // namespace
} // namespace Varnoth
