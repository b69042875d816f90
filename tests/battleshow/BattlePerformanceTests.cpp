// The battle performance machine on the begun show: routines that wait across frames, re-step and nest
// to the stacks' room, the turn watcher, faults that empty a stack, the next turn's preparation, the
// playback's start and end, the records and the actors' aim, the special record codes, the notices and
// the effect files kept while a sprite uses them. Records are written straight into the rules state.

#include "core/battle/BattleRulesState.h"
#include "core/battleshow/BattlePerformance.h"
#include "core/battleshow/BattleShow.h"
#include "tests/support/battleshow/BattleShowFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleShowFixture;
using Test::FRecordedCall;

// Routine frames hold the kind as a plain byte, so the scoped enum's values are cast once here and
// can then stand in brace-initialised frames and in the calls that push them.
constexpr std::uint8_t AwaitSlotAnimationKind = static_cast<std::uint8_t>(ERoutineKind::AwaitSlotAnimation);
constexpr std::uint8_t PrepareNextTurnKind = static_cast<std::uint8_t>(ERoutineKind::PrepareNextTurn);
// An AwaitSlotAnimation routine goes on waiting while the waited slot's actor shows this
// animation. Any test that needs a waiting stack depends on it, and changing the actor to 26 ends
// the wait.
constexpr std::int32_t AwaitedAnimation = 27;
// A target showing this animation keeps its own Facing when an actor aims at it, whereas a target
// showing animation 0 is turned round.
constexpr std::int32_t CollapsedAnimation = 21;

void SetAnimation(FSprite& sprite, std::int32_t animation)
{
    // The animation number sits in the top byte of AnimFlags. The mask keeps the lower 24 bits, so
    // 27 (0x1B) replaces the top byte with 0x1B and leaves the other flags as they were.
    sprite.AnimFlags = (sprite.AnimFlags & 0x00FFFFFFu) | (static_cast<std::uint32_t>(animation) << 24);
}

// The fixture's show begun, with its parts at hand.
struct FPerformanceBench
{
    // A constructor cannot use the ASSERT macros, which return from the function they stand in. A
    // show that fails to begin is therefore reported by an exception, which fails the test before
    // its body runs against a half-built bench.
    FPerformanceBench()
    {
        Fixture.Prepare();
        if (!Show.Begun || Show.State.FaultCode != 0)
            throw std::runtime_error("the show does not begin");
    }

    // A slot's actor at (x, 0, z) in whole units.
    FSprite& Actor(std::int32_t slot, std::int32_t x = 0, std::int32_t z = 0)
    {
        FSprite* sprite = Show.State.SpriteActors.CreateSlotActor(slot, 64);
        // The method returns a reference, so a null result has to stop here and not be
        // dereferenced below.
        if (sprite == nullptr)
            throw std::runtime_error("no slot actor");
        // Sprite positions are fixed point with 16 fraction bits, so x 5 is stored as 327,680.
        sprite->X = x * 65536;
        sprite->Z = z * 65536;
        return *sprite;
    }

    // An actor of slot 4 showing animation 27 as the slot every AwaitSlotAnimation waits for, and `count`
    // of those routines waiting on the command stack.
    FSprite& Waiting(std::int32_t count)
    {
        FSprite& sprite = Actor(4);
        // The animation and the waited slot must be set before the first push. PushRoutineNow
        // steps the new routine at once, and without them the routine would not find its wait and
        // could finish inside the loop.
        SetAnimation(sprite, AwaitedAnimation);
        Performance.WaitedSlot = 4;
        // The loop index goes in as the routine's first argument, which makes the otherwise equal
        // frames distinguishable. PushRoutineNow returns true when the routine has finished, hence
        // the throw on true.
        for (std::int32_t i = 0; i < count; ++i)
            if (Performance.PushRoutineNow(AwaitSlotAnimationKind, i, 0))
                throw std::runtime_error("a waiting routine finished");
        return sprite;
    }

    // Fixture must stay the first member. The three references below are initialised from it in
    // declaration order, and they bind before the constructor's body calls Prepare().
    FBattleShowFixture Fixture;
    FBattleShow& Show = *Fixture.Show;
    FBattlePerformance& Performance = Show.State.Performance;
    FBattleRulesState& Rules = Fixture.Rules.Rules();
};

TEST(BattlePerformanceTest, RoutinesWaitAcrossFramesAndFillTheStackToItsRoom)
{
    FPerformanceBench bench;
    FBattlePerformance& performance = bench.Performance;
    bench.Waiting(FRoutineStack::Capacity);
    EXPECT_TRUE(bench.Show.IsPerforming());
    // The literal pins the capacity itself. Comparing with FRoutineStack::Capacity alone would
    // still hold if that constant changed.
    EXPECT_EQ(performance.CommandStack.Count, 16);
    // A frame holds the kind, the step, then the two arguments of the push. Frame i must still
    // carry i, so the order of the pushes is kept, and its step is still 0 because waiting does
    // not advance it.
    for (std::int32_t i = 0; i < FRoutineStack::Capacity; ++i)
        EXPECT_EQ(performance.CommandStack.Frames[static_cast<std::size_t>(i)],
                  (FRoutineFrame{AwaitSlotAnimationKind, 0, i, 0}));
    // Every frame the top routine waits again; the stack keeps its frames.
    EXPECT_FALSE(bench.Show.RunRoutines());
    EXPECT_EQ(performance.CommandStack.Count, 16);

    // A seventeenth routine is refused: nothing is pushed and nothing runs.
    const FRoutineStack before = performance.CommandStack;
    // False is also what a push returns when its routine waits, so the result alone does not tell
    // a refusal from a wait. The unchanged count and frames and the fault text do.
    EXPECT_FALSE(performance.PushRoutineNow(PrepareNextTurnKind, 0, 0));
    EXPECT_EQ(performance.CommandStack.Count, before.Count);
    EXPECT_EQ(performance.CommandStack.Frames, before.Frames);
    EXPECT_EQ(bench.Show.State.FaultCode, ShowFault::Text);
    EXPECT_EQ(bench.Show.State.FaultText, "the show's routines nest past their room");

    // The fault empties the stack at the run's first step.
    EXPECT_TRUE(bench.Show.RunRoutines());
    EXPECT_FALSE(bench.Show.IsPerforming());
}

TEST(BattlePerformanceTest, WaitingRoutinesFinishTogetherOnceTheirWaitEnds)
{
    FPerformanceBench bench;
    FSprite& waiting = bench.Waiting(FRoutineStack::Capacity);
    // One change to the shared actor ends all sixteen waits, because the routines look at the same
    // waited slot.
    SetAnimation(waiting, 26);
    // A single run empties the whole stack: when the top routine finishes, the run goes on with
    // the frame beneath it and does not leave that one for the next frame.
    EXPECT_TRUE(bench.Show.RunRoutines());
    EXPECT_EQ(bench.Performance.CommandStack.Count, 0);
    // A fault would empty the stack as well, so a zero code is what shows that the routines
    // finished by themselves.
    EXPECT_EQ(bench.Show.State.FaultCode, 0);
}

TEST(BattlePerformanceTest, ARoutineWhosePushIsRefusedFinishesAndLeavesTheStack)
{
    FPerformanceBench bench;
    FBattlePerformance& performance = bench.Performance;
    // Fifteen waiting routines take frames 0 to 14, which leaves index 15 free for the frame
    // written by hand below.
    bench.Waiting(FRoutineStack::Capacity - 1);
    // A next-turn routine as the sixteenth frame: its first step pushes onto the full stack.
    FRoutineStack& stack = performance.CommandStack;
    // The frame is written directly because PushRoutineNow would also run it, and the test needs
    // the result of one StepRoutine call on its own.
    stack.Frames[15] = {PrepareNextTurnKind, 0, 1, 0};
    stack.Count = 16;
    const FRoutineStack before = stack;
    // StepRoutine reports Finished after the refused push but does not take the frame off, so
    // Count stays 16 here. Removing a finished frame is left to whoever runs the stack.
    EXPECT_EQ(performance.StepRoutine(stack.Frames[15]), RoutineResult::Finished);
    EXPECT_EQ(stack.Count, 16);
    EXPECT_EQ(stack.Frames, before.Frames); // its Step too
    EXPECT_EQ(bench.Show.State.FaultText, "the show's routines nest past their room");
}

TEST(BattlePerformanceTest, AFaultEmptiesTheStackAtItsNextStep)
{
    struct FCase
    {
        const char* Name;
        // A plain function pointer is enough, since the lambdas below capture nothing and convert
        // to it.
        void (*Act)(FPerformanceBench&);
        std::uint8_t Code;
        std::string Text;
    };
    const std::vector<FCase> cases = {
        {"the waited slot loses its actor",
         [](FPerformanceBench& b)
         {
             // Waiting() creates an actor for slot 4 and for no other, so pointing the wait at
             // slot 2 makes the top routine look up an actor that does not exist.
             b.Performance.WaitedSlot = 2;
             b.Performance.RunRoutines();
         },
         ShowFault::NoActor, ""},
        {"no slot for the next turn", [](FPerformanceBench& b) { b.Show.Notify(3, 0x10B); }, ShowFault::Text,
         "no slot is ready as the next turn is prepared"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPerformanceBench bench;
        bench.Waiting(3);
        // The first case reaches the fault through RunRoutines, the second inside Notify itself.
        // In both, the three waiting routines are gone by the time the call returns.
        c.Act(bench);
        EXPECT_EQ(bench.Performance.CommandStack.Count, 0);
        EXPECT_EQ(bench.Show.State.FaultCode, c.Code);
        // Faults with a code of their own, such as NoActor, leave the text empty. The text is
        // filled when the code is ShowFault::Text.
        EXPECT_EQ(bench.Show.State.FaultText, c.Text);
        // Every later run returns at once, whatever it was given.
        EXPECT_TRUE(bench.Performance.PushRoutineNow(AwaitSlotAnimationKind, 0, 0));
        EXPECT_TRUE(bench.Performance.RunTurnRoutines());
        EXPECT_EQ(bench.Performance.TurnStack.Count, 0);
    }
}

TEST(BattlePerformanceTest, NextTurnPreparationBySlot)
{
    struct FCase
    {
        const char* Name;
        // This is the number handed to Notify. Its low byte is the slot, and one row sets a bit
        // above it.
        std::uint32_t Slot;
        bool Model;
        bool Actor;
        bool BankLoaded;
        std::uint8_t Fault;
        // The routine's last step sets the pitch to 192. A pitch still at 0 therefore shows that
        // the routine stopped before that step.
        std::int16_t Pitch;
    };
    // The common bank is not on the fixture's disc: loading it is fault 2, which stops the routine before
    // its last step.
    const std::vector<FCase> cases = {
        {"a party slot without an actor", 0, false, false, false, 0, 192},
        {"an enemy slot", 4, false, true, false, 0, 192},
        {"a model slot re-stepped after the bank", 5, true, true, true, 0, 192},
        {"a model slot loads the bank", 0x105, true, true, false, ShowFault::MissingFile, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPerformanceBench bench;
        FBattleShowState& state = bench.Show.State;
        // Both 5 and 0x105 give slot 5 here, so the last two rows prepare the same model slot and
        // differ in whether the common bank is already loaded.
        const std::size_t slot = c.Slot & 0xFF;
        bench.Rules.Slots[slot].GearFlag = c.Model ? 1 : 0;
        if (c.Actor)
            bench.Actor(static_cast<std::int32_t>(slot));
        state.SpriteActors.CommonBankLoaded = c.BankLoaded ? 1 : 0;
        // The pitch and NewEntriesActive start at values other than those expected from a full
        // run, so that a routine which did nothing could not pass.
        state.Camera.Pitch = 0;
        state.SpriteEngine.ActiveEntries = 0;
        state.SpriteEngine.NewEntriesActive = 1;
        bench.Show.Notify(3, c.Slot);
        // No RunRoutines call stands between, so Notify has to carry the preparation through to
        // its end or to its fault within the one call.
        EXPECT_FALSE(bench.Show.IsPerforming());
        EXPECT_EQ(state.FaultCode, c.Fault);
        EXPECT_EQ(state.Camera.Pitch, c.Pitch);
        // This holds in the faulting row too, so the flag is cleared before the step that loads
        // the bank.
        EXPECT_EQ(state.SpriteEngine.NewEntriesActive, 0);
    }
}

TEST(BattlePerformanceTest, APlaybackCannotBeginWhileOnePlays)
{
    FPerformanceBench bench;
    FBattleShowState& state = bench.Show.State;
    // The flag is raised before both starts so that clearing it can be seen, once for an accepted
    // playback and once for a refused one.
    state.Camera.AutoFlag = 1;
    bench.Show.StartPlayback(1, 2, 3, 4);
    EXPECT_EQ(state.Camera.AutoFlag, 0);
    EXPECT_EQ(state.FaultCode, 0);

    state.Camera.AutoFlag = 1;
    // Set by hand so that the second start meets an active playback without the first having to be
    // run through its waiting frames.
    bench.Performance.PlaybackActive = true;
    EXPECT_FALSE(bench.Show.StartPlayback(1, 2, 3, 4));
    // The camera's flag is dropped even though the playback is refused, so a false result does not
    // mean that the call left the state untouched.
    EXPECT_EQ(state.Camera.AutoFlag, 0);
    // Only the first playback, which waits two frames before it is set up, is on the stack.
    EXPECT_EQ(bench.Performance.CommandStack.Count, 1);
    EXPECT_EQ(state.FaultCode, ShowFault::Text);
    EXPECT_EQ(state.FaultText, "a playback begins while one plays");
}

TEST(BattlePerformanceTest, AWaitingTurnRoutineKeepsTheWatcherFromRunningAgain)
{
    FPerformanceBench bench;
    FBattlePerformance& performance = bench.Performance;
    FBattleShowState& state = bench.Show.State;
    // The gear models are ready while a sprite task still runs: the watcher waits for the objects.
    state.Objects.GearModelsReady = 1;
    state.SpriteEngine.ActiveEntries = 1;
    // Three frames are run because a watcher stepped again under its waiting routine would show up
    // as a third frame on the stack or as a changed step.
    for (std::int32_t frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(performance.RunTurnRoutines());
        ASSERT_EQ(performance.TurnStack.Count, 2);
        // The bottom frame, the watcher, stays at step 3 while the routine above it waits. A step
        // that moved on from frame to frame would mean that it ran again too early.
        EXPECT_EQ(performance.TurnStack.Frames[0], (FRoutineFrame{0, 3, 0, 0}));
        EXPECT_EQ(performance.TurnStack.Frames[1],
                  (FRoutineFrame{static_cast<std::uint8_t>(ERoutineKind::AwaitObjects), 1, 0, 0}));
        // The ready flag is taken in the first frame, so it cannot start the same work twice.
        EXPECT_EQ(state.Objects.GearModelsReady, 0);
    }
    // With the last active entry gone, the wait and the watcher beneath it both finish in the next
    // run.
    state.SpriteEngine.ActiveEntries = 0;
    EXPECT_TRUE(performance.RunTurnRoutines());
    EXPECT_EQ(performance.TurnStack.Count, 0);

    // An effect asked for by a sequence is taken once.
    performance.PendingEffect = 7;
    performance.RunTurnRoutines();
    // Zero means that nothing is pending. Clearing the request as it is taken keeps a later run
    // from starting effect 7 again.
    EXPECT_EQ(performance.PendingEffect, 0);
}

TEST(BattlePerformanceTest, CurrentRecordStaysInsideTheTable)
{
    struct FCase
    {
        std::int32_t Performance;
        std::size_t Record;
        bool Fault;
    };
    // The table has 32 records, so 31 is the last valid index. Both 32 and -1 raise the fault and
    // fall back to record 0, which means callers get a usable reference even then.
    const std::vector<FCase> cases = {{0, 0, false}, {31, 31, false}, {32, 0, true}, {-1, 0, true}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Performance);
        FPerformanceBench bench;
        bench.Show.State.SpriteActors.CurrentPerformance = c.Performance;
        // Addresses are compared and not contents, because untouched records could be equal and
        // would hide a wrong index.
        EXPECT_EQ(&bench.Performance.CurrentRecord(), &bench.Rules.Performances[c.Record]);
        EXPECT_EQ(bench.Show.State.FaultText, c.Fault ? "a record lies past the performances' table" : "");
    }
}

TEST(BattlePerformanceTest, AnEmptyMaskMakesTheActorItsOwnTarget)
{
    FPerformanceBench bench;
    FBattlePerformance& performance = bench.Performance;
    FBattleSpriteActors& actors = bench.Show.State.SpriteActors;
    FSprite& actor = bench.Actor(1);
    bench.Actor(4);
    std::array<FSpriteHandle, ActorTargetCapacity> list{};
    // The list starts full of non-null handles, so the null in the first place can only come from
    // the call. It marks the end of a list that turned out empty.
    list.fill(&actor);
    EXPECT_EQ(performance.CollectSlotActors(0, list, &actor), 0);
    EXPECT_EQ(list[0].Get(), nullptr);

    actors.CurrentPerformance = 3;
    bench.Rules.Performances[3].TargetBits = 0;
    // An actor that aims at itself has no direction to turn to, so this arbitrary value must
    // survive the call.
    actor.Facing = 123;
    performance.AimAtTargets(actor);
    // The actor stands in as its own target without its bit being added: the mask stays 0 and does
    // not become 1 << 1.
    EXPECT_EQ(actors.TargetMask, 0);
    EXPECT_EQ(actors.TargetCount, 1);
    EXPECT_EQ(actors.Targets[0].Get(), &actor);
    EXPECT_EQ(actors.Targets[1].Get(), nullptr);
    EXPECT_EQ(actor.Link.Get(), &actor);
    EXPECT_EQ(actor.Facing, 123);
}

TEST(BattlePerformanceTest, TargetsAreTheMasksActorsInSlotOrderFacingTheActor)
{
    for (const bool collapsed : {false, true})
    {
        SCOPED_TRACE(collapsed);
        FPerformanceBench bench;
        FBattlePerformance& performance = bench.Performance;
        FBattleSpriteActors& actors = bench.Show.State.SpriteActors;
        FSprite& actor = bench.Actor(1);
        // The first target lies along +z and the second along +x, so the actor's facing also tells
        // which of the two it turned to.
        FSprite& first = bench.Actor(4, 0, 100);
        FSprite& second = bench.Actor(6, 100, 0);
        SetAnimation(first, collapsed ? CollapsedAnimation : 0);
        // A starting value that differs from the expected 1024 makes it visible whether the target
        // was turned.
        first.Facing = 5;
        // Slot 7 has no actor and bit 12 names no slot.
        actors.CurrentPerformance = 0;
        // Four bits are set but two actors are found. Bits without an actor are skipped without a
        // fault and leave no gap in the list, so the null end mark is at index 2.
        bench.Rules.Performances[0].TargetBits = (1u << 4) | (1u << 6) | (1u << 7) | (1u << 12);
        performance.AimAtTargets(actor);
        EXPECT_EQ(actors.TargetCount, 2);
        EXPECT_EQ(actors.Targets[0].Get(), &first);
        EXPECT_EQ(actors.Targets[1].Get(), &second);
        EXPECT_EQ(actors.Targets[2].Get(), nullptr);
        EXPECT_EQ(actor.Link.Get(), &first);
        // Each of the two targets links back to the actor, while the actor links to the first of
        // them.
        EXPECT_EQ(first.Link.Get(), &actor);
        EXPECT_EQ(second.Link.Get(), &actor);
        // The actor at the origin faces +z; the first target faces back unless it lies collapsed.
        EXPECT_EQ(actor.Facing, 3072);
        // Aiming turns the direction of movement along with the facing. A full turn is 4096, so
        // 3072 and the target's 1024 are half a turn apart.
        EXPECT_EQ(actor.MoveDirection, 3072);
        EXPECT_EQ(first.Facing, collapsed ? 5 : 1024);
    }
}

TEST(BattlePerformanceTest, SpecialRecordCodes)
{
    struct FCase
    {
        std::uint8_t Code;
        std::int32_t Result;
        bool Arrived;
        bool ListenerKept;
        std::int32_t Delay;
        // The expected DownSlots value. Code 243 adds the message's bits to those already set,
        // 0x0135 | 0x0200 = 0x0335, and the other codes leave 0x0200 alone.
        std::uint16_t Down;
        std::vector<FRecordedCall> Hud;
    };
    const std::vector<FCase> cases = {
        {243, 0x0135, true, true, 0, 0x0135 | 0x0200, {}},
        {247, 0, true, false, 0x0135, 0x0200, {}},
        {248, 0, true, false, 0, 0x0200, {{"SetSlotFlag", {0x35, 0}}}},
        {250, 0, true, false, 0, 0x0200, {{"SetSlotFlag", {0x35, 1}}}},
        {100, 0, false, true, 0, 0x0200, {}},
    };
    for (const FCase& c : cases)
    {
        // The code is widened because an 8-bit value would be printed in the trace as a character.
        SCOPED_TRACE(int{c.Code});
        FPerformanceBench bench;
        FBattlePerformance& performance = bench.Performance;
        FSprite& actor = bench.Actor(2);
        actor.Listener = &performance.ArrivalNotice;
        bench.Show.State.SpriteActors.CurrentPerformance = 2;
        // The message has bits above its low byte on purpose. Code 247 takes the whole value as
        // its delay, 309 frames, while 248 and 250 pass on just the low byte, 0x35.
        bench.Rules.Performances[2].Message = 0x0135;
        bench.Rules.DownSlots = 0x0200;
        performance.Arrived = false;
        // Preparing the fixture may already have left calls in the recorder, and the comparison
        // below is with the full list.
        bench.Fixture.Hud.Clear();
        EXPECT_EQ(performance.DoSpecialCode(actor, c.Code, 1), c.Result);
        EXPECT_EQ(performance.Arrived, c.Arrived);
        // Codes 247, 248 and 250 detach the listener. Code 243 reports the arrival but leaves it
        // attached, and 100, which is no special code, touches neither.
        EXPECT_EQ(actor.Listener, c.ListenerKept ? &performance.ArrivalNotice : nullptr);
        EXPECT_EQ(performance.DelayFrames, c.Delay);
        EXPECT_EQ(bench.Rules.DownSlots, c.Down);
        EXPECT_EQ(bench.Fixture.Hud.Calls, c.Hud);
        EXPECT_EQ(bench.Show.State.FaultCode, 0);
    }
}

TEST(BattlePerformanceTest, TheMemberReturnsToItsPlaceOnceAPlaybackEnds)
{
    FPerformanceBench bench;
    FBattlePerformance& performance = bench.Performance;
    FBattleShowState& state = bench.Show.State;
    bench.Rules.Slots[1].PlaceX = 30;
    // Places are held in whole units, unlike the sprite's position, so -40 has to come back as -40
    // * 65536.
    bench.Rules.Slots[1].PlaceZ = -40;
    FSprite& actor = bench.Actor(1, 5, 7);
    actor.Listener = &performance.ArrivalNotice;
    // The slot to return is taken from here. It is set before the first call, so that only the
    // missing playback can keep that call from acting.
    performance.PlaybackSlot = 1;
    state.Popups.Enabled = 1;
    state.SpriteEngine.ActiveEntries = 3;
    state.SpriteEngine.NewEntriesActive = 1;

    // Without a playback nothing moves.
    bench.Show.ReturnMemberToPlace();
    // The position stays, and so do the popups. Without an active playback the call leaves before
    // any of its clean-up.
    EXPECT_EQ(actor.X, 5 * 65536);
    EXPECT_EQ(state.Popups.Enabled, 1);

    performance.PlaybackActive = true;
    bench.Show.ReturnMemberToPlace();
    EXPECT_EQ(actor.X, 30 * 65536);
    EXPECT_EQ(actor.Z, -40 * 65536);
    EXPECT_EQ(actor.Listener, nullptr);
    EXPECT_EQ(state.SpriteActors.Performer.Get(), &actor);
    EXPECT_FALSE(performance.PlaybackActive);
    EXPECT_EQ(state.Popups.Enabled, 0);
    EXPECT_EQ(state.SpriteEngine.ActiveEntries, 0);
    EXPECT_EQ(state.SpriteEngine.NewEntriesActive, 0);
}

TEST(BattlePerformanceTest, NoticesSetArrivalCountEndsAndClearTheSlotFlag)
{
    FPerformanceBench bench;
    FBattlePerformance& performance = bench.Performance;
    FSprite& actor = bench.Actor(4);
    performance.Arrived = false;
    // An arrival copies the current walk state into ArrivalState, and 6 is a value that can be
    // recognised there.
    performance.WalkState = 6;
    performance.ArrivalNotice.SequenceEvent(actor, 0);
    EXPECT_TRUE(performance.Arrived);
    EXPECT_EQ(performance.ArrivalState, 6);

    performance.AnimationEndNotice.SequenceEvent(actor, 0);
    performance.AnimationEndNotice.AnimationEvent(actor);
    // Both kinds of event count as an end, so a sequence event followed by an animation event
    // gives 2.
    EXPECT_EQ(performance.AnimationEnds, 2);

    bench.Rules.Events.SlotBusy[4] = 1;
    // A second busy slot shows that the notice clears the flag of its own actor's slot and not the
    // whole table.
    bench.Rules.Events.SlotBusy[5] = 1;
    actor.Listener = &performance.SlotFlagNotice;
    // The notice clears the actor's Listener while it is being called through that very pointer.
    // It is a member of the performance and not owned by the sprite, so it outlives the detaching.
    actor.Listener->SequenceEvent(actor, 0);
    EXPECT_EQ(bench.Rules.Events.SlotBusy[4], 0);
    EXPECT_EQ(bench.Rules.Events.SlotBusy[5], 1);
    EXPECT_EQ(actor.Listener, nullptr);
}

TEST(BattlePerformanceTest, TheNumbersToShowAreKept)
{
    FPerformanceBench bench;
    EXPECT_TRUE(bench.Show.ShowNumbers(2, FTurnEndLosses{5, -6, 7}));
    // The three losses are kept in order and with their signs.
    EXPECT_EQ(bench.Performance.NumberValues, (std::array<std::int32_t, 3>{5, -6, 7}));
}

// An effect file of two sub-file places, the first in use.
std::unique_ptr<FBattleSpriteFile> MakeEffect()
{
    auto effect = std::make_unique<FBattleSpriteFile>();
    effect->Sprite.Bytes.assign(16, 0xAB);
    effect->Sections = {{BattleSpriteSectionKind::Nested, 4, 4}, {BattleSpriteSectionKind::SoundBank, 8, 4}};
    effect->NestedSprites.emplace_back(FSpriteFile{});
    // The list of nested sprites runs parallel to the sections. The second section is a sound bank
    // and no sprite, so its place stays empty, and registering the sources must pass over it.
    effect->NestedSprites.emplace_back(std::nullopt);
    return effect;
}

TEST(BattlePerformanceTest, EffectFilesAreKeptWhileASpriteUsesThem)
{
    FPerformanceBench bench;
    FBattlePerformance& performance = bench.Performance;
    FBattleSpriteActors& actors = bench.Show.State.SpriteActors;
    FSpriteFile other;
    // These entries, one of them null, belong to others. Dropping an effect's sources must leave
    // both in place and in order.
    actors.SpriteSources = {nullptr, &other};

    // A plays in a sprite through its sub-file.
    std::unique_ptr<FBattleSpriteFile> a = MakeEffect();
    // The address is noted before ownership moves, so that the kept file can later be recognised
    // as the same object and not a copy.
    const FBattleSpriteFile* rawA = a.get();
    FSprite& sprite = bench.Actor(3);
    // The sprite points into the effect's own storage. Moving the unique_ptr does not move the
    // file, so this pointer stays valid as long as the effect is kept.
    sprite.ProgramFile = &*a->NestedSprites[0];
    performance.CurrentEffect = std::move(a);
    performance.RegisterEffectSources(*performance.CurrentEffect);
    EXPECT_EQ(actors.SpriteSources,
              (std::vector<FSpriteFile*>{nullptr, &other, &performance.CurrentEffect->Sprite,
                                         &*performance.CurrentEffect->NestedSprites[0]}));
    performance.EventSpritePending = true;
    // The sprite still runs A's nested file, so A moves to the kept list. Its two sources leave
    // the table even though the file itself lives on.
    performance.KeepCurrentEffect();
    EXPECT_FALSE(performance.EventSpritePending);
    EXPECT_EQ(performance.CurrentEffect.get(), nullptr);
    EXPECT_EQ(actors.SpriteSources, (std::vector<FSpriteFile*>{nullptr, &other}));
    ASSERT_EQ(performance.KeptEffects.size(), 1u);
    EXPECT_EQ(performance.KeptEffects[0].get(), rawA);

    // B, bound but used by no sprite, goes at the quiet that follows its effect.
    performance.CurrentEffect = MakeEffect();
    performance.EffectBound = true;
    bench.Show.Cue(0, 0);
    EXPECT_FALSE(performance.EffectBound);
    EXPECT_EQ(performance.CurrentEffect.get(), nullptr);
    ASSERT_EQ(performance.KeptEffects.size(), 1u);
    EXPECT_EQ(performance.KeptEffects[0].get(), rawA);

    // Once the sprite lets A go, the next keep destroys it; C stays while the actors' bundle record binds it.
    sprite.ProgramFile = nullptr;
    std::unique_ptr<FBattleSpriteFile> c = MakeEffect();
    const FBattleSpriteFile* rawC = c.get();
    // This binding goes through the effect's own sprite file, not a nested one, and no sprite
    // actor is involved. It must be enough to keep C.
    actors.Bundle.File = &c->Sprite;
    performance.CurrentEffect = std::move(c);
    performance.KeepCurrentEffect();
    // A size of 1 shows both halves of the step: C was added and A was removed. With A still held
    // it would be 2.
    ASSERT_EQ(performance.KeptEffects.size(), 1u);
    EXPECT_EQ(performance.KeptEffects[0].get(), rawC);
    EXPECT_EQ(bench.Show.State.FaultCode, 0);
}

} // namespace
} // namespace Varnoth
