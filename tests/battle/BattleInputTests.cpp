// The battle's input wait: pad events from the console's pad queue turned into one input code a frame,
// the player's pause toggle and the hold while the first pad is absent, both keeping the play time; the
// input codes' sounds and remembered directions; and the relays the input and the ring share.

#include "core/battle/BattleInput.h"
#include "core/battle/BattleRules.h"
#include "core/input/PadQueue.h"
#include "core/state/GameStateBytes.h"
#include "core/state/LearningProgress.h"
#include "core/state/StateLayout.h"
#include "tests/support/battle/BattleInputFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleInputFixture;
using Test::PushPadPress;
using Test::PushPadRepeat;

// A frame ends with this code when the queue runs out without a mapped event, after an overflow,
// and when R2 is read. The last case still uses up the frame, so 8 alone does not tell an empty
// queue from a read R2.
constexpr std::uint8_t NoInput = 8;
// Start gives this code whether it pauses, resumes or is refused, so the tests tell the three
// apart by the return value, Paused and the SetPaused calls.
constexpr std::uint8_t PauseToggle = 14;
// Stored in place of a code that EndFlags or TurnAnnounced refuses, and on a result screen that is
// not waiting for input and gets no press. It differs from 8, which is still a normal answer.
constexpr std::uint8_t NoChoice = 255;

// The arguments of every call of one slot, in order.
std::vector<std::vector<std::int64_t>> CallsOf(const FBattleInputFixture& f, const std::string& slot)
{
    std::vector<std::vector<std::int64_t>> calls;
    for (const Test::FRecordedCall& call : f.Show.Calls)
    {
        if (call.Slot == slot)
            calls.push_back(call.Arguments);
    }
    return calls;
}

// Keeps the first argument of each PlayEffect call, in play order. The at(0) makes a call recorded
// without arguments throw instead of reading past the end.
std::vector<std::int64_t> EffectsPlayed(const FBattleInputFixture& f)
{
    std::vector<std::int64_t> effects;
    for (const std::vector<std::int64_t>& args : CallsOf(f, "PlayEffect"))
        effects.push_back(args.at(0));
    return effects;
}

// Plays the host's part: the play time moves on without the wait being run, so a test can let time
// pass during a hold and then check that the wait puts the old value back.
void Advance(FPlayTime& time, int frames)
{
    for (int i = 0; i < frames; ++i)
        AdvancePlayTime(time);
}

// --- One code a frame ------------------------------------------------------------------------------------

TEST(BattleInputTest, TheMappingGivesOneCodeInItsOrder)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Pressed; // pushed as newly pressed (and so repeated)
        std::uint16_t Repeat;  // pushed as a repeat beat of buttons held earlier
        std::uint8_t Code;
        // Directions 0 to 3 sound 76, codes 4, 6 and 7 sound 77 and circle's 5 sounds 78. Codes 8,
        // 12 and 13 are silent, so their lists are empty.
        std::vector<std::int64_t> Effects;
    };
    // The pairs pin the order of the tests within one event: directions, then cross, square, L2,
    // R2, select and start. Up with cross gives 3 and the cross is lost, as one event yields one
    // code. R2 with select gives 8, because R2 ends the search before select is looked at.
    const std::vector<FCase> cases = {
        {"right repeats", 0, GameButtons::Right, 0, {76}},
        {"down repeats", 0, GameButtons::Down, 1, {76}},
        {"left repeats", 0, GameButtons::Left, 2, {76}},
        {"up repeats", 0, GameButtons::Up, 3, {76}},
        {"a newly pressed direction", GameButtons::Left, 0, 2, {76}},
        {"cross", GameButtons::Cross, 0, 4, {77}},
        {"circle", GameButtons::Circle, 0, 5, {78}},
        {"triangle", GameButtons::Triangle, 0, 6, {77}},
        {"square", GameButtons::Square, 0, 7, {77}},
        {"L2", GameButtons::L2, 0, 12, {}},
        {"R2 gives no input", GameButtons::R2, 0, NoInput, {}},
        {"select", GameButtons::Select, 0, 13, {}},
        {"a held button on a repeat beat is no press", 0, GameButtons::Cross, NoInput, {}},
        {"unmapped bits", GameButtons::L1 | GameButtons::R1 | GameButtons::L3, 0, NoInput, {}},
        {"right before up", 0, GameButtons::Right | GameButtons::Up, 0, {76}},
        {"a direction before a button", GameButtons::Up | GameButtons::Cross, 0, 3, {76}},
        {"cross before square", GameButtons::Square | GameButtons::Cross, 0, 4, {77}},
        {"square before L2", GameButtons::Square | GameButtons::L2, 0, 7, {77}},
        {"L2 before R2", GameButtons::L2 | GameButtons::R2, 0, 12, {}},
        {"R2 before select", GameButtons::R2 | GameButtons::Select, 0, NoInput, {}},
        {"select before start", GameButtons::Select | GameButtons::Start, 0, 13, {}},
        {"a button before start", GameButtons::Triangle | GameButtons::Start, 0, 6, {77}},
    };
    for (const FCase& c : cases)
    {
        FBattleInputFixture f;
        f.State().Flow.InputMode = 1;
        // Without this the codes would be the same but no effect would be recorded, and the
        // Effects column could not be checked.
        f.State().SoundAllowed = 1;
        if (c.Pressed != 0)
            PushPadPress(f.Pads, c.Pressed);
        if (c.Repeat != 0)
            PushPadRepeat(f.Pads, c.Repeat);

        EXPECT_TRUE(f.Wait().Begin(f.Rules())) << c.Name;
        EXPECT_EQ(f.Wait().Code, c.Code) << c.Name;
        EXPECT_EQ(f.State().Flow.FlowChoice, c.Code) << c.Name;
        EXPECT_EQ(EffectsPlayed(f), c.Effects) << c.Name;
        EXPECT_EQ(f.Wait().Paused, 0) << c.Name;
        EXPECT_EQ(f.Wait().State, 0) << c.Name;
        // The event is taken from the queue even when it gives no code, as for unmapped bits or a
        // button on a repeat beat.
        EXPECT_EQ(f.Pads.Count(), 0) << c.Name;
    }
}

TEST(BattleInputTest, TheFirstCodeGivingEventCountsAndLaterOnesStayQueued)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint16_t> Presses;
        // The length of this list sets how many times Begin runs for the case, so a trailing 8
        // checks that nothing was left over for one more frame.
        std::vector<std::uint8_t> Codes; // one frame each
    };
    // L1 then cross gives 4 in the first frame, as L1 is skipped and reading goes on. R2 then
    // cross gives 8 first and 4 in the second frame, as R2 stops the reading although its code
    // means no input.
    const std::vector<FCase> cases = {
        {"no event", {}, {NoInput}},
        {"two buttons", {GameButtons::Cross, GameButtons::Circle}, {4, 5, NoInput}},
        {"a direction then a button", {GameButtons::Up, GameButtons::Square}, {3, 7}},
        {"an event without a mapped bit is passed over", {GameButtons::L1, GameButtons::Cross}, {4, NoInput}},
        {"R2 counts as the frame's code", {GameButtons::R2, GameButtons::Cross}, {NoInput, 4}},
    };
    for (const FCase& c : cases)
    {
        FBattleInputFixture f;
        f.State().Flow.InputMode = 1;
        for (const std::uint16_t press : c.Presses)
            PushPadPress(f.Pads, press);
        for (std::size_t frame = 0; frame < c.Codes.size(); ++frame)
        {
            EXPECT_TRUE(f.Wait().Begin(f.Rules())) << c.Name << " frame " << frame;
            EXPECT_EQ(f.State().Flow.FlowChoice, c.Codes[frame]) << c.Name << " frame " << frame;
        }
    }

    // The event left for the next frame is the very one pushed.
    FBattleInputFixture f;
    f.State().Flow.InputMode = 1;
    PushPadPress(f.Pads, GameButtons::Cross);
    PushPadPress(f.Pads, GameButtons::Circle | GameButtons::Right);
    EXPECT_TRUE(f.Wait().Begin(f.Rules()));
    ASSERT_EQ(f.Pads.Count(), 1);
    EXPECT_EQ(f.Pads.Peek(0)->Port1.Pressed, GameButtons::Circle | GameButtons::Right);
}

TEST(BattleInputTest, AnEndedBattleOrAnAnnouncedTurnGives255)
{
    for (const bool announced : {false, true})
    {
        FBattleInputFixture f;
        f.State().Flow.InputMode = 1;
        f.State().SoundAllowed = 1;
        // The pushed Right has code 0, so starting from 2 makes a direction remembered in spite of
        // the refusal show up.
        f.State().LastDirection = 2;
        (announced ? f.State().TurnAnnounced : f.State().EndFlags) = announced ? 1 : 64;
        // The refusal comes after the event is read: Right is taken and answered with 255, and the
        // cross stays for the next frame. A refused code therefore still counts as the frame's
        // code.
        PushPadPress(f.Pads, GameButtons::Right);
        PushPadPress(f.Pads, GameButtons::Cross);

        EXPECT_TRUE(f.Wait().Begin(f.Rules()));
        EXPECT_EQ(f.State().Flow.FlowChoice, NoChoice) << announced;
        EXPECT_TRUE(EffectsPlayed(f).empty()) << announced;
        EXPECT_EQ(f.State().LastDirection, 2) << announced;
        EXPECT_EQ(f.Pads.Count(), 1) << announced; // reading stopped at the first event
    }
}

TEST(BattleInputTest, OverflowClearsTheQueueAndTheFrameHasNoInput)
{
    FBattleInputFixture f;
    f.State().Flow.InputMode = 1;
    // The bound is inclusive, so this pushes one press more than the capacity, which is what sets
    // the overflow mark.
    for (int i = 0; i <= PadQueueCapacity; ++i)
        PushPadPress(f.Pads, GameButtons::Cross);
    ASSERT_TRUE(f.Pads.Overflowed());

    // None of the queued crosses may come through as code 4. The whole queue is dropped together
    // with its mark, and the circle pushed afterwards is read as usual, so an overflow costs one
    // frame of input.
    EXPECT_TRUE(f.Wait().Begin(f.Rules()));
    EXPECT_EQ(f.State().Flow.FlowChoice, NoInput);
    EXPECT_EQ(f.Pads.Count(), 0);
    EXPECT_FALSE(f.Pads.Overflowed());

    PushPadPress(f.Pads, GameButtons::Circle);
    EXPECT_TRUE(f.Wait().Begin(f.Rules()));
    EXPECT_EQ(f.State().Flow.FlowChoice, 5);
}

// --- The pause toggle --------------------------------------------------------------------------------------

TEST(BattleInputTest, StartPausesOnlyWhileTheShowIsReadyButAlwaysOnTheResultScreen)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        bool Ready;
        bool Pauses;
    };
    // Modes 1 and 2 need a ready show to pause, while mode 0 pauses either way. Both halves
    // matter: dropping the check would pause a busy turn, and applying it everywhere would block
    // the pause on a busy result screen.
    const std::vector<FCase> cases = {
        {"turn, ready", 1, true, true},   {"turn, busy", 1, false, false},  {"event, ready", 2, true, true},
        {"event, busy", 2, false, false}, {"result, ready", 0, true, true}, {"result, busy", 0, false, true},
    };
    for (const FCase& c : cases)
    {
        FBattleInputFixture f;
        f.State().Flow.InputMode = c.Mode;
        // No input code has the value 77, so finding it afterwards proves that nothing was stored.
        f.State().Flow.FlowChoice = 77;
        // A result screen that is not waiting gets 255 as its choice when no press comes, which
        // would overwrite the 77.
        f.State().ResultWaitsForInput = 1;
        f.State().Events.AwaitingAdvance = 1; // an event page waits: its timers keep the choice
        f.Show.Ready = c.Ready;
        f.Clock = {10, 20, 30, 1, 0};
        PushPadPress(f.Pads, GameButtons::Start);
        // The second event shows how far the reading went. A pause keeps reading and eats the
        // circle, leaving none queued; a refused Start ends the frame and leaves the circle there.
        PushPadPress(f.Pads, GameButtons::Circle);

        EXPECT_EQ(f.Wait().Begin(f.Rules()), !c.Pauses) << c.Name;
        EXPECT_EQ(f.Wait().Paused, c.Pauses ? 1 : 0) << c.Name;
        // The code is 14 on both paths, and the circle eaten after a pause does not replace it.
        EXPECT_EQ(f.Wait().Code, PauseToggle) << c.Name;
        EXPECT_EQ(CallsOf(f, "SetPaused"), c.Pauses ? std::vector<std::vector<std::int64_t>>{{1}}
                                                     : std::vector<std::vector<std::int64_t>>{})
            << c.Name;
        if (c.Pauses)
        {
            EXPECT_EQ(f.Wait().SavedPlayWord, f.Clock) << c.Name;
            EXPECT_EQ(f.Pads.Count(), 0) << c.Name; // the paused wait reads on
            // A nonzero State marks a wait that is still held and must be carried on with Resume;
            // a wait that is over has gone back to 0.
            EXPECT_EQ(f.Wait().State, 2) << c.Name;
        }
        else
        {
            EXPECT_EQ(f.Pads.Count(), 1) << c.Name; // the refused toggle is the frame's event
        }
        // Only the turn stores its code; a refused pause in a turn is a code of no use to the ring.
        EXPECT_EQ(f.State().Flow.FlowChoice, c.Mode == 1 && !c.Pauses ? PauseToggle : 77) << c.Name;
    }
}

TEST(BattleInputTest, WhilePausedInputIsIgnoredAndTheResumingFrameGives14)
{
    FBattleInputFixture f;
    f.State().Flow.InputMode = 1;
    f.State().SoundAllowed = 1;
    f.State().LastDirection = 1;
    f.Clock = {5, 6, 7, 0, 0};
    PushPadPress(f.Pads, GameButtons::Start);
    EXPECT_FALSE(f.Wait().Begin(f.Rules()));
    const FPlayTime atPause = f.Clock;
    // A value that no press in this test can give, so a paused frame that stored a code would be
    // noticed.
    f.State().Flow.FlowChoice = 99;

    // Paused frames: the host goes on counting the play time; directions and buttons are eaten.
    for (const std::uint16_t press : {GameButtons::Right, GameButtons::Cross, GameButtons::L2})
    {
        Advance(f.Clock, 25);
        PushPadPress(f.Pads, press);
        EXPECT_FALSE(f.Wait().Resume(f.Rules())) << press;
        EXPECT_EQ(f.Pads.Count(), 0) << press;
    }
    EXPECT_TRUE(EffectsPlayed(f).empty());
    EXPECT_EQ(f.State().LastDirection, 1);
    EXPECT_EQ(f.State().Flow.FlowChoice, 99);

    // Start resumes even while the show is busy; the event after it waits for the next frame.
    f.Show.Ready = false;
    Advance(f.Clock, 25);
    PushPadPress(f.Pads, GameButtons::Start);
    PushPadPress(f.Pads, GameButtons::Up);
    // Drops the SetPaused call of the pause itself, so that the later check sees the resume's call
    // alone.
    f.Show.Clear();
    EXPECT_FALSE(f.Wait().Resume(f.Rules())); // busy: Start is refused, still paused
    EXPECT_EQ(f.Wait().Paused, 1);
    f.Show.Ready = true;
    // A fresh pair is needed because the refused Start does not stay queued, and an Up read during
    // the pause is eaten. The one event left after the resume is this second Up.
    PushPadPress(f.Pads, GameButtons::Start);
    PushPadPress(f.Pads, GameButtons::Up);
    EXPECT_TRUE(f.Wait().Resume(f.Rules()));
    EXPECT_EQ(f.Wait().Paused, 0);
    EXPECT_EQ(f.State().Flow.FlowChoice, PauseToggle);
    EXPECT_EQ(CallsOf(f, "SetPaused"), (std::vector<std::vector<std::int64_t>>{{0}}));
    // The host counted 100 frames since the pause, three times 25 in the loop and 25 after it. The
    // resume writes the saved time back, so the clock reads 5, 6, 7 again and the pause costs no
    // play time.
    EXPECT_EQ(f.Clock, atPause);
    EXPECT_EQ(f.Pads.Count(), 1);

    EXPECT_TRUE(f.Wait().Begin(f.Rules()));
    EXPECT_EQ(f.State().Flow.FlowChoice, 3);
}

TEST(BattleInputTest, APauseAndItsEndInOneFrameReadsOnToTheResumingStart)
{
    // The four events trace one Begin: Start pauses, Left is eaten, the second Start resumes with
    // 14 and ends the frame, and the cross stays queued. The return value is true because the
    // pause was already over when the call ended.
    FBattleInputFixture f;
    f.State().Flow.InputMode = 1;
    PushPadPress(f.Pads, GameButtons::Start);
    PushPadPress(f.Pads, GameButtons::Left);
    PushPadPress(f.Pads, GameButtons::Start);
    PushPadPress(f.Pads, GameButtons::Cross);

    EXPECT_TRUE(f.Wait().Begin(f.Rules()));
    EXPECT_EQ(f.State().Flow.FlowChoice, PauseToggle);
    EXPECT_EQ(f.State().LastDirection, 0); // the paused direction was not taken
    EXPECT_EQ(CallsOf(f, "SetPaused"), (std::vector<std::vector<std::int64_t>>{{1}, {0}}));
    ASSERT_EQ(f.Pads.Count(), 1);
    EXPECT_EQ(f.Pads.Peek(0)->Port1.Pressed, GameButtons::Cross);
}

// --- The result screen and the battle events -------------------------------------------------------------

TEST(BattleInputTest, CrossConfirmsOnTheResultScreenAndInBattleEvents)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        std::uint8_t WaitsForInput;
        bool Paused;
        std::vector<std::uint16_t> Presses;
        // What Begin returns: false means the wait goes on into another frame. It is separate from
        // Choice, since a paused result screen stores 4 for a cross and still returns false.
        bool Over;
        std::uint8_t Choice;
        int Left; // events left queued
    };
    // The result screen takes a cross even while paused, but a battle event does not. With two
    // crosses only the first is read, which leaves one queued. In an event the circle gives no
    // choice and is passed over, so the cross behind it counts in the same frame.
    const std::vector<FCase> cases = {
        {"result, cross", 0, 1, false, {GameButtons::Cross, GameButtons::Cross}, true, 4, 1},
        {"result, no event", 0, 1, false, {}, true, 50, 0},
        {"result not waiting: no choice", 0, 0, false, {}, true, NoChoice, 0},
        {"result not waiting, cross", 0, 0, false, {GameButtons::Cross}, true, 4, 0},
        {"result, paused: cross counts, the pause holds", 0, 1, true, {GameButtons::Cross}, false, 4, 0},
        {"event, cross", 2, 0, false, {GameButtons::Circle, GameButtons::Cross}, true, 4, 0},
        {"event, paused: cross is eaten", 2, 0, true, {GameButtons::Cross}, false, 50, 0},
        {"event, directions do nothing", 2, 0, false, {GameButtons::Right, GameButtons::Up}, true, 50, 0},
    };
    for (const FCase& c : cases)
    {
        FBattleInputFixture f;
        f.State().Flow.InputMode = c.Mode;
        f.State().Flow.FlowChoice = 50;
        f.State().ResultWaitsForInput = c.WaitsForInput;
        f.State().Events.AwaitingAdvance = 1; // an event page waits: its timers keep the choice
        // Sets the pause without a Start press, which relies on Begin leaving Paused as it finds
        // it. A Begin that cleared it would end the two paused cases in their first frame.
        f.Wait().Paused = c.Paused ? 1 : 0;
        for (const std::uint16_t press : c.Presses)
            PushPadPress(f.Pads, press);

        EXPECT_EQ(f.Wait().Begin(f.Rules()), c.Over) << c.Name;
        EXPECT_EQ(f.State().Flow.FlowChoice, c.Choice) << c.Name;
        EXPECT_EQ(f.Pads.Count(), c.Left) << c.Name;
        EXPECT_TRUE(EffectsPlayed(f).empty()) << c.Name;
    }
}

TEST(BattleInputTest, EachModeRelaysItsShowSteps)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        bool Ready;
        // The show calls in the order they must come. A turn asks IsReady before it animates the
        // cursor, whatever the answer is; an event animates without asking, and a result screen
        // calls neither.
        std::vector<std::string> Slots;
    };
    const std::vector<FCase> cases = {
        {"turn, ready", 1, true, {"IsReady", "AnimateCursor"}},
        {"turn, busy", 1, false, {"IsReady", "AnimateCursor"}},
        {"event", 2, true, {"AnimateCursor"}},
        {"result", 0, true, {}},
        {"nothing to wait for", 3, true, {}},
    };
    for (const FCase& c : cases)
    {
        FBattleInputFixture f;
        f.State().Flow.InputMode = c.Mode;
        f.Show.Ready = c.Ready;
        f.State().ClockRunning = 1;
        f.State().SlotPresent[0] = 1;
        // One tick takes this from 5 to 4. The running clock and the present slot are set in all
        // cases, so the mode and the show's readiness alone decide whether it moves.
        f.State().Countdown[0] = 5;
        f.Wait().State = 0;

        EXPECT_TRUE(f.Wait().Begin(f.Rules())) << c.Name;
        EXPECT_EQ(f.Show.SlotsCalled(), c.Slots) << c.Name;
        // The clocks tick in a turn while the show is ready, and nowhere else.
        EXPECT_EQ(f.State().Countdown[0], c.Mode == 1 && c.Ready ? 4 : 5) << c.Name;
        if (c.Mode == 1 || c.Mode == 2)
        {
            EXPECT_EQ(CallsOf(f, "AnimateCursor"), (std::vector<std::vector<std::int64_t>>{{c.Mode}}))
                << c.Name;
        }
    }

    // Past mode 2 Begin reads nothing: the queue keeps its event and the code is not reset.
    FBattleInputFixture f;
    f.State().Flow.InputMode = 3;
    // 5 is neither the cross's 4 nor the 8 of a frame without input, so both a read event and a
    // reset code would be seen.
    f.Wait().Code = 5;
    PushPadPress(f.Pads, GameButtons::Cross);
    EXPECT_TRUE(f.Wait().Begin(f.Rules()));
    EXPECT_EQ(f.Wait().Code, 5);
    EXPECT_EQ(f.Pads.Count(), 1);
}

TEST(BattleInputTest, ExtraStepsTickTheTurnAndReadThePadElsewhere)
{
    // A turn's extra step ticks, animates the cursor and leaves the pad to the frame's wait.
    FBattleInputFixture f;
    f.State().Flow.InputMode = 1;
    f.State().ClockRunning = 1;
    f.State().SlotPresent[2] = 1;
    f.State().Countdown[2] = 2;
    PushPadPress(f.Pads, GameButtons::Cross);
    // The step takes the countdown from 2 to 1 but must not read the cross. If it did, the frame's
    // own wait would find the queue empty and the press would be lost to the turn.
    EXPECT_TRUE(f.Wait().StepFrame(f.Rules()));
    EXPECT_EQ(f.State().Countdown[2], 1);
    EXPECT_EQ(CallsOf(f, "AnimateCursor"), (std::vector<std::vector<std::int64_t>>{{1}}));
    EXPECT_EQ(f.Pads.Count(), 1);

    // A battle event's extra step reads the pad as a wait of its own.
    f.State().Flow.InputMode = 2;
    // Starts from a value other than 4, so the confirm below is known to come from this step.
    f.State().Flow.FlowChoice = 0;
    EXPECT_TRUE(f.Wait().StepFrame(f.Rules()));
    EXPECT_EQ(f.Wait().Mode, 2);
    EXPECT_EQ(f.State().Flow.FlowChoice, 4);
    EXPECT_EQ(f.Pads.Count(), 0);

    // Past mode 2 nothing happens.
    f.State().Flow.InputMode = 9;
    PushPadPress(f.Pads, GameButtons::Cross);
    f.Show.Clear();
    EXPECT_TRUE(f.Wait().StepFrame(f.Rules()));
    EXPECT_TRUE(f.Show.Calls.empty());
    EXPECT_EQ(f.Pads.Count(), 1);
}

// --- The absent pad ----------------------------------------------------------------------------------------

TEST(BattleInputTest, APulledPadHoldsTheBattleItsSoundAndThePlayTime)
{
    FBattleInputFixture f;
    f.State().Flow.InputMode = 1;
    f.Clock = {58, 59, 59, 2, 0};
    const FPlayTime atPull = f.Clock;
    f.PortOnePresent = 0;
    // Pushed with the pad already marked absent. It has to outlast the hold and be read in the
    // frame where the pad returns.
    PushPadPress(f.Pads, GameButtons::Cross);
    f.State().Flow.FlowChoice = 60;

    EXPECT_FALSE(f.Wait().Begin(f.Rules()));
    EXPECT_EQ(f.Wait().PadLostPause, 1);
    EXPECT_EQ(f.Wait().SavedPlayWord, atPull);
    for (int frame = 0; frame < 3; ++frame)
    {
        // The three rounds add 120 frames to the clock, and all of them are taken back once the
        // pad is present again.
        Advance(f.Clock, 40);
        EXPECT_FALSE(f.Wait().Resume(f.Rules())) << frame;
    }
    EXPECT_NE(f.Clock, atPull);
    // Begin and three Resumes held the battle, yet the show was told once. The pause is sent on
    // the change and not repeated in each held frame.
    EXPECT_EQ(CallsOf(f, "SetPaused"), (std::vector<std::vector<std::int64_t>>{{1}}));
    EXPECT_EQ(f.Pads.Count(), 1); // nothing is read while the pad is away
    EXPECT_EQ(f.State().Flow.FlowChoice, 60);

    f.PortOnePresent = 1;
    // The returning frame does two things in one call: it ends the hold, restoring time and sound,
    // and then reads the pad, so the queued cross gives 4 at once.
    EXPECT_TRUE(f.Wait().Resume(f.Rules()));
    EXPECT_EQ(f.Wait().PadLostPause, 0);
    EXPECT_EQ(f.Clock, atPull);
    EXPECT_EQ(CallsOf(f, "SetPaused"), (std::vector<std::vector<std::int64_t>>{{1}, {0}}));
    EXPECT_EQ(f.State().Flow.FlowChoice, 4);
}

TEST(BattleInputTest, APadPulledDuringThePlayersPauseKeepsThatPausesTimeAndSound)
{
    FBattleInputFixture f;
    f.State().Flow.InputMode = 0;
    f.State().ResultWaitsForInput = 1;
    f.Clock = {1, 2, 3, 0, 0};
    const FPlayTime atPause = f.Clock;
    PushPadPress(f.Pads, GameButtons::Start);
    EXPECT_FALSE(f.Wait().Begin(f.Rules()));

    // At the pull the clock is already 100 frames past the player's pause. Saving the time again
    // there would lose the earlier value, and the final resume would come out 100 frames late.
    Advance(f.Clock, 100);
    f.PortOnePresent = 0;
    EXPECT_FALSE(f.Wait().StepFrame(f.Rules()));
    Advance(f.Clock, 100);
    f.PortOnePresent = 1;
    EXPECT_FALSE(f.Wait().StepFrame(f.Rules())); // still paused by the player
    // The pull sends its own 1, but the pad's return sends no 0, because the player's pause still
    // holds. Sending it would let the sound go on under a paused battle.
    EXPECT_EQ(CallsOf(f, "SetPaused"), (std::vector<std::vector<std::int64_t>>{{1}, {1}}));

    Advance(f.Clock, 100);
    PushPadPress(f.Pads, GameButtons::Start);
    EXPECT_TRUE(f.Wait().Resume(f.Rules()));
    // All 300 frames counted since the first Start are gone, including those before and after the
    // pad was away.
    EXPECT_EQ(f.Clock, atPause);
    EXPECT_EQ(CallsOf(f, "SetPaused"), (std::vector<std::vector<std::int64_t>>{{1}, {1}, {0}}));
}

TEST(BattleInputTest, MissingLinksReadAsAnEmptyQueueAPresentPadAndNoShow)
{
    FBattleRulesLinks links;
    auto rules = std::make_unique<FBattleRules>(links);
    rules->State.Flow.InputMode = 1;
    rules->State.SoundAllowed = 1;
    // A true result also shows that a missing port link counts as a present pad; otherwise this
    // Begin would hold as it does for a pulled pad.
    EXPECT_TRUE(rules->InputWait.Begin(*rules));
    EXPECT_EQ(rules->State.Flow.FlowChoice, NoInput);

    // Without a show or a play time the pause still toggles.
    FPadQueue pads;
    PushPadPress(pads, GameButtons::Start);
    // The queue is linked after the rules were built, so the wait has to look it up through Links
    // when it runs.
    rules->Links.PadQueue = &pads;
    // In a turn Start pauses only if the show is ready, so this pause shows that a missing show
    // counts as ready.
    EXPECT_FALSE(rules->InputWait.Begin(*rules));
    EXPECT_EQ(rules->InputWait.Paused, 1);
    PushPadPress(pads, GameButtons::Start);
    EXPECT_TRUE(rules->InputWait.Resume(*rules));
    EXPECT_EQ(rules->State.Flow.FlowChoice, PauseToggle);
}

TEST(BattleInputTest, ResumeIsOverOnceTheWaitIsIdle)
{
    FBattleInputFixture f;
    f.State().Flow.InputMode = 1;
    f.State().Flow.FlowChoice = 33;
    PushPadPress(f.Pads, GameButtons::Cross);
    // State 0 means no wait is held. Resume then answers true without reading the pad or storing a
    // choice, so the cross stays queued and 33 is kept.
    f.Wait().State = 0;
    EXPECT_TRUE(f.Wait().Resume(f.Rules()));
    EXPECT_EQ(f.Pads.Count(), 1);
    EXPECT_EQ(f.State().Flow.FlowChoice, 33);
    // A state byte that names no step ends the wait as well.
    f.Wait().State = 7;
    EXPECT_TRUE(f.Wait().Resume(f.Rules()));
    EXPECT_EQ(f.Wait().State, 0);
}

// --- The codes the rules take ------------------------------------------------------------------------------

TEST(BattleInputTest, AcceptInputCodePlaysItsSoundAndRemembersDirections)
{
    // Last and Previous are the two remembered directions after the call. An accepted direction
    // moves the old one down: from 2 and 1, code 3 leaves 3 and 2. Other codes leave both alone,
    // and so does a direction answered with 255. Code 8 passes even with both refusal bytes set,
    // and the unmapped 200 comes back unchanged without a sound.
    struct FCase
    {
        std::uint8_t Code;
        std::uint8_t EndFlags;
        std::uint8_t Announced;
        std::uint8_t Result;
        std::vector<std::int64_t> Effects;
        std::uint8_t Last;
        std::uint8_t Previous;
    };
    // Before each: LastDirection 2, PreviousDirection 1.
    const std::vector<FCase> cases = {
        {0, 0, 0, 0, {76}, 0, 2},      {3, 0, 0, 3, {76}, 3, 2},   {4, 0, 0, 4, {77}, 2, 1},
        {5, 0, 0, 5, {78}, 2, 1},      {6, 0, 0, 6, {77}, 2, 1},   {7, 0, 0, 7, {77}, 2, 1},
        {12, 0, 0, 12, {}, 2, 1},      {13, 0, 0, 13, {}, 2, 1},   {14, 0, 0, 14, {}, 2, 1},
        {8, 0, 0, 8, {}, 2, 1},        {8, 1, 1, 8, {}, 2, 1},     {1, 1, 0, NoChoice, {}, 2, 1},
        {4, 0, 1, NoChoice, {}, 2, 1}, {200, 0, 0, 200, {}, 2, 1},
    };
    for (const FCase& c : cases)
    {
        FBattleInputFixture f;
        FBattleRulesState& s = f.State();
        s.SoundAllowed = 1;
        s.LastDirection = 2;
        s.PreviousDirection = 1;
        s.EndFlags = c.EndFlags;
        s.TurnAnnounced = c.Announced;
        EXPECT_EQ(s.AcceptInputCode(c.Code), c.Result) << int{c.Code};
        EXPECT_EQ(EffectsPlayed(f), c.Effects) << int{c.Code};
        EXPECT_EQ(s.LastDirection, c.Last) << int{c.Code};
        EXPECT_EQ(s.PreviousDirection, c.Previous) << int{c.Code};
    }

    // Without SoundAllowed the code is the same and the direction is remembered, silently.
    FBattleInputFixture f;
    EXPECT_EQ(f.State().AcceptInputCode(1), 1);
    EXPECT_EQ(f.State().LastDirection, 1);
    EXPECT_TRUE(EffectsPlayed(f).empty());
}

// --- The relays ----------------------------------------------------------------------------------------

TEST(BattleInputTest, TheInputSoundPlaysOnlyWhileAllowed)
{
    FBattleInputFixture f;
    f.State().PlayInputSound(90);
    // The 90 asked for above is dropped and not kept for later, so the recorded list starts with
    // 79.
    f.State().SoundAllowed = 1;
    f.State().PlayInputSound(79);
    f.State().PlaySoundEffect(12); // the plain relay plays regardless
    f.State().SoundAllowed = 0;
    f.State().PlaySoundEffect(13);
    EXPECT_EQ(EffectsPlayed(f), (std::vector<std::int64_t>{79, 12, 13}));

    // Unlinks the show from the rules only. The fixture's recorder keeps its three calls, which
    // lets the count below prove that the fourth sound went nowhere.
    f.State().Show = nullptr;
    f.State().SoundAllowed = 1;
    f.State().PlayInputSound(80); // nothing linked: skipped
    EXPECT_EQ(EffectsPlayed(f).size(), 3u);
}

TEST(BattleInputTest, PartyCommandWordsReadTheRecordAndMaskWordZero)
{
    FBattleInputFixture f;
    FBattleRulesState& s = f.State();
    WriteStateWord(&f.Game, PartyRecordOffset(1, 0), 0xABCD);
    WriteStateWord(&f.Game, PartyRecordOffset(1, 6), 0x1234);
    // The last word of the block, at the end of a record far past the party.
    const std::uint32_t lastOffset = StateLayout::RecordBytes - 2 - StateLayout::PartyRecords;
    WriteStateWord(&f.Game, StateLayout::RecordBytes - 2, 0x5A5A);

    EXPECT_EQ(s.ReadPartyCommandWord(1, 6), 0x1234);
    EXPECT_EQ(s.ReadPartyCommandWord(1, 0), 0xABCD); // no growth table: unmasked
    // The offset is checked against the end of the whole block and not against the length of one
    // record, so character 0 can reach the last word. One byte further, as in the fault cases
    // below, the word would no longer fit.
    EXPECT_EQ(s.ReadPartyCommandWord(0, lastOffset), 0x5A5A);
    EXPECT_EQ(s.FaultCode, 0);

    // Member 1 with three learnable entries keeps the top three bits of word 0 only.
    FBytes table(2 * LearningRecordBytes, 0);
    // Ends the second record's list after three entries, 0 to 2. That gives a mask of 0xE000 for
    // word 0, and 0xABCD masked with it is 0xA000.
    table[LearningRecordBytes + LearnableListOffset + 3] = 0xFF;
    s.GrowthTable = table;
    EXPECT_EQ(s.ReadPartyCommandWord(1, 0), 0xA000);
    EXPECT_EQ(s.ReadPartyCommandWord(1, 6), 0x1234); // other words are not masked
    EXPECT_EQ(s.FaultCode, 0);

    struct FCase
    {
        std::uint32_t Character;
        std::uint32_t Offset;
    };
    for (const FCase& c :
         {FCase{0, lastOffset + 1}, FCase{200, 0}, FCase{0xFFFFFFFF, 0}, FCase{0, 0xFFFFFFFF}})
    {
        // Cleared for each case, so that a 12 left by the case before cannot pass for this one's
        // fault.
        s.FaultCode = 0;
        // The two 0xFFFFFFFF cases guard against wrapping: in 32-bit arithmetic, adding that
        // offset to the records' start lands one byte before it, inside the block. The range check
        // must refuse such values, answering 0 and setting fault 12.
        EXPECT_EQ(s.ReadPartyCommandWord(c.Character, c.Offset), 0) << c.Character << " " << c.Offset;
        EXPECT_EQ(s.FaultCode, 12) << c.Character << " " << c.Offset;
    }
}

} // namespace
} // namespace Varnoth
