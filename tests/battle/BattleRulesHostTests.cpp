// The rules host: its creation, the two openings and their set-up frames, the stop chord, the show's
// stop, the waits between logic steps and the phases around the turn loop.

#include "core/battle/BattleRules.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/RulesHostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FRulesHostFixture;
using Support::StepWhilePhase;

// The host keeps pointers into the fixture, such as the growth table, and the fixture's show
// points back at the host's state. The fixture must therefore outlive the host; tests declare it
// first so that it is destroyed last.
std::unique_ptr<FBattleRules> CreateHost(FRulesHostFixture& f)
{
    TResult<std::unique_ptr<FBattleRules>> host = f.Create();
    if (!host)
    {
        // A fatal assertion can't be used in a function that returns a value, so the failure is
        // recorded here and null is returned. Callers must stop on null themselves, which is why
        // ASSERT_NE follows each use.
        ADD_FAILURE() << host.ErrorText();
        return nullptr;
    }
    return std::move(host).Value();
}

std::size_t CountCalls(const Support::FRecordingBattleShow& show, const std::string& slot)
{
    // Counts every call since the show was made, including those from Create, so a test that cares
    // about one step takes the count before and compares after.
    const std::vector<std::string> slots = show.SlotsCalled();
    return static_cast<std::size_t>(std::count(slots.begin(), slots.end(), slot));
}

// A host of kind 3 stepped into phase 1 (the opening done).
std::unique_ptr<FBattleRules> HostInPhaseOne(FRulesHostFixture& f)
{
    // Creation already runs the first opening frame; the rest are stepped until the phase leaves
    // 0. A failed creation passes through as null.
    std::unique_ptr<FBattleRules> host = CreateHost(f);
    if (host != nullptr)
        StepWhilePhase(*host, 0);
    return host;
}

TEST(BattleRulesHostTest, KindsOneToFourOpenWithTheWaveAndSetUpOnTheFirstFourFrames)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint8_t Mode;
    };
    // The mode is not the kind less one: kinds 1, 2, 3 and 4 give modes 0, 2, 3 and 1, so each
    // pair is spelt out.
    for (const FCase c : {FCase{1, 0}, FCase{2, 2}, FCase{3, 3}, FCase{4, 1}})
    {
        SCOPED_TRACE(int{c.Kind});
        FRulesHostFixture f(c.Kind);
        const std::unique_ptr<FBattleRules> host = CreateHost(f);
        ASSERT_NE(host, nullptr);
        FBattleRules& r = *host;
        // Exactly one of the two openings exists in a host. The wave fills IntroEffect and leaves
        // the grid null; the shatter does the reverse.
        ASSERT_NE(r.IntroEffect, nullptr);
        EXPECT_EQ(r.IntroGrid, nullptr);
        EXPECT_EQ(r.IntroEffect->Mode, c.Mode);
        EXPECT_EQ(r.BattleKind, c.Kind);
        EXPECT_EQ(f.Show.LinkedState, &r.State);
        EXPECT_EQ(r.State.GrowthTable.data(), f.Growth.data());

        // Frame 1 (in Create): the party; frame 2: the stage; frame 4: the items.
        EXPECT_EQ(r.IntroCountdown, 81);
        // After frame n the countdown stands at 82 - n: 81 after the frame run by Create and 0
        // after frame 82.
        EXPECT_EQ(r.IntroFrame, 1);
        EXPECT_EQ(r.State.PartyMembers[0], FRulesHostFixture::Member);
        // The stage must not be set yet. Checking what is still missing as well as what has
        // arrived pins the spread of the set-up over the frames.
        EXPECT_NE(r.State.Stage, f.Stage);
        r.Step();
        EXPECT_EQ(r.State.Stage, f.Stage);
        r.Step();
        // Frame 3 leaves the item lists empty; they fill one frame later.
        EXPECT_EQ(r.State.ItemLists[0][0], 0);
        r.Step();
        EXPECT_EQ(r.State.ItemLists[0][0], FRulesHostFixture::Item);
        // The step counter has moved past the four set-up frames, so the remaining frames have no
        // more set-up to do.
        EXPECT_EQ(r.IntroStep, 5);
        EXPECT_EQ(r.State.FaultCode, 0);

        // Frames 5-82 count the rest down; the phases begin on the frame after.
        EXPECT_EQ(StepWhilePhase(r, 0), 79);
        EXPECT_EQ(r.Phase, 1);
        EXPECT_EQ(r.IntroCountdown, 0);
        EXPECT_EQ(r.IntroFrame, 82);
        EXPECT_EQ(r.State.Flow.InputMode, 2);
        EXPECT_EQ(r.State.ClockRunning, 1);
        // 82 opening frames have passed but StepFrame was called once, so the opening does not
        // call it per frame.
        EXPECT_EQ(CountCalls(f.Show, "StepFrame"), 1u);
    }
}

TEST(BattleRulesHostTest, OtherKindsOpenWithTheShatterWhoseCountersEndTheOpening)
{
    for (const bool linked : {true, false})
    {
        SCOPED_TRACE(linked);
        FRulesHostFixture f(0);
        // Taken before creation because Create itself draws from the seed; a copy made afterwards
        // would already hold the changed value.
        const std::uint32_t seed = f.Seed;
        TResult<std::unique_ptr<FBattleRules>> created =
            linked ? f.Create()
                   : FBattleRules::Create(f.Setup,
                                          [&]
                                          {
                                              FBattleRulesLinks links = f.Links();
                                              // A null seed is allowed: the host is still created
                                              // and opens with the shatter, and the fixture's seed
                                              // stays as it was.
                                              links.RandomSeed = nullptr;
                                              return links;
                                          }());
        ASSERT_TRUE(created) << created.ErrorText();
        FBattleRules& r = **created;
        ASSERT_NE(r.IntroGrid, nullptr);
        EXPECT_EQ(r.IntroEffect, nullptr);
        EXPECT_EQ(f.Seed != seed, linked); // the shatter draws from the linked seed only
        EXPECT_EQ(r.GetIntroFrame(), r.IntroGrid->Frame);
        EXPECT_EQ(r.GetIntroGrid(), r.IntroGrid.get());
        EXPECT_EQ(r.State.PartyMembers[0], FRulesHostFixture::Member);

        const std::int32_t timer = r.IntroGrid->Timer;
        // The timer needs one step per count, and one more step then moves the host to phase 1.
        // The length is read from the grid after Create, so the frame already run there isn't
        // counted again.
        EXPECT_EQ(StepWhilePhase(r, 0), timer + 1);
        EXPECT_EQ(r.Phase, 1);
        EXPECT_EQ(r.IntroGrid->Timer, 0);
        EXPECT_EQ(r.IntroGrid->Phase, 5);
        EXPECT_EQ(r.State.Stage, f.Stage);
        EXPECT_EQ(r.State.ItemLists[0][0], FRulesHostFixture::Item);
        // The grid getter answers only during the opening, though the grid itself still exists.
        // The frame getter goes on reading the grid's counter after the phase has changed.
        EXPECT_EQ(r.GetIntroGrid(), nullptr);
        EXPECT_EQ(r.GetIntroFrame(), r.IntroGrid->Frame);
    }
}

TEST(BattleRulesHostTest, GettersFollowThePhase)
{
    FRulesHostFixture f;
    const std::unique_ptr<FBattleRules> host = CreateHost(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;
    for (const std::uint8_t phase : {0, 1, 5, 10})
    {
        SCOPED_TRACE(int{phase});
        // The phase is set by hand without a step, so the getters are shown to depend on it
        // directly. Phase 0 asks for 2 vertical blanks a frame and the later ones for 1.
        r.Phase = phase;
        EXPECT_EQ(r.GetFrameVBlanks(), phase == 0 ? 2u : 1u);
        EXPECT_EQ(r.GetIntroEffect(), phase == 0 ? r.IntroEffect.get() : nullptr);
        EXPECT_EQ(r.GetIntroGrid(), nullptr);
        EXPECT_EQ(r.GetIntroFrame(), r.IntroFrame);
    }
}

TEST(BattleRulesHostTest, IsRunningByPhaseAndTheParty)
{
    FRulesHostFixture f;
    const std::unique_ptr<FBattleRules> host = CreateHost(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;
    // With a single slot present, that combatant's status alone decides whether the party still
    // stands.
    r.State.SlotPresent = {1, 0, 0};
    for (const bool down : {false, true})
    {
        r.State.Combatants[0].Status() = down ? 0x8000 : 0;
        for (std::uint8_t phase = 0; phase <= FBattleRules::FinalPhase; ++phase)
        {
            r.Phase = phase;
            // Phases 0 to 4 count as running even with the party down, phases 5 to 7 only while
            // someone stands, and 8 to 10 not at all. So phase 6 with status 0x8000 is not
            // running, while phase 4 with the same status is.
            EXPECT_EQ(r.IsRunning(), phase <= 4 || (phase <= 7 && !down)) << int{phase} << " " << down;
        }
    }
}

TEST(BattleRulesHostTest, TheStopChordEndsTheBattleWithoutAResult)
{
    enum class EWhen
    {
        FirstFrame,
        OpeningFrame,
        BeforeWait
    };
    for (const EWhen when : {EWhen::FirstFrame, EWhen::OpeningFrame, EWhen::BeforeWait})
    {
        SCOPED_TRACE(static_cast<int>(when));
        FRulesHostFixture f;
        // The chord must be held before creation, because Create runs the first frame and reads
        // the pad there.
        if (when == EWhen::FirstFrame)
            f.PadButtons = FBattleRules::StopChord;
        const std::unique_ptr<FBattleRules> host =
            when == EWhen::BeforeWait ? HostInPhaseOne(f) : CreateHost(f);
        ASSERT_NE(host, nullptr);
        FBattleRules& r = *host;
        // The count is taken before the chord's step, as reaching phase 1 has already called the
        // show.
        const std::size_t shown = CountCalls(f.Show, "StepFrame");
        if (when == EWhen::OpeningFrame)
        {
            f.PadButtons = FBattleRules::StopChord;
            r.Step();
            EXPECT_EQ(r.IntroFrame, 2); // the frame itself ran
        }
        if (when == EWhen::BeforeWait)
        {
            f.Show.Ready = false; // phase 2 waits for the show
            f.PadButtons = FBattleRules::StopChord;
            r.Step();
            // The chord is seen before the wait starts, so the show isn't stepped again for a
            // battle that is over.
            EXPECT_EQ(CountCalls(f.Show, "StepFrame"), shown);
        }
        EXPECT_EQ(r.StopRequested, 1);
        EXPECT_EQ(r.Phase, FBattleRules::FinalPhase);
        // A stop is neither a fault nor an ending: no result is taken, and a caller must look at
        // StopRequested to tell it from a finished battle.
        EXPECT_EQ(r.ResultTaken, 0);
        EXPECT_EQ(r.State.FaultCode, 0);

        const std::size_t calls = f.Show.Calls.size();
        r.Step();
        EXPECT_EQ(f.Show.Calls.size(), calls); // phase 10 does nothing
    }
}

TEST(BattleRulesHostTest, TheEventNumberMustNameAnEventOfTheArchive)
{
    struct FCase
    {
        bool Flag;
        std::uint8_t Number;
        bool Archive;
        bool Created;
    };
    // Two events are four entries: numbers 2 and 3 would still lie below the entries.
    const FCase cases[] = {
        {true, 0, true, true},    {true, 1, true, true},   {true, 2, true, false},   {true, 3, true, false},
        {true, 255, true, false}, {true, 0, false, false}, {false, 200, true, true},
    };
    // The number matters only with the flag set: 200 without it is accepted. With the flag set,
    // even number 0 fails when no archive is linked, as there is then no event to name.
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Flag << " " << int{c.Number} << " " << c.Archive);
        FRulesHostFixture f;
        if (c.Flag)
            f.SetEventScript(c.Number);
        else
            f.Setup.Record()[3] = c.Number;
        f.LinkArchive = c.Archive;
        const TResult<std::unique_ptr<FBattleRules>> host = f.Create();
        EXPECT_EQ(static_cast<bool>(host), c.Created);
        if (!c.Created)
        {
            EXPECT_EQ(host.ErrorText(), "the battle's event script " + std::to_string(c.Number) +
                                            " is past the event archive's");
            // The refusal comes before the show is called at all, so a failed creation leaves
            // nothing to undo there.
            EXPECT_TRUE(f.Show.Calls.empty());
        }
    }
}

TEST(BattleRulesHostTest, CreateFailsWithoutItsFiles)
{
    FRulesHostFixture f;
    // Links are taken afresh for each case, so a pointer cleared for one check doesn't carry over
    // to the next.
    FBattleRulesLinks links = f.Links();
    links.BattleData = nullptr;
    EXPECT_EQ(FBattleRules::Create(f.Setup, links).ErrorText(), "the battle's data is not loaded");
    links = f.Links();
    links.Disc = nullptr;
    EXPECT_EQ(FBattleRules::Create(f.Setup, links).ErrorText(), "the battle's disc is not open");
    f.Setup.Record()[2] = 1; // stage 1 is not on the disc
    EXPECT_EQ(f.Create().ErrorText(), "the disc has no battle stage 1");
    // The stage goes back to one the disc has, which leaves the missing file as the single fault.
    f.Setup.Record()[2] = 0;
    f.Setup.Record()[0] = 1;
    EXPECT_EQ(f.Create().ErrorText(), "the disc lacks file 4 of directory 13");
}

TEST(BattleRulesHostTest, TheBattleEventComesFromTheArchive)
{
    FRulesHostFixture f;
    f.SetEventScript(1);
    const std::unique_ptr<FBattleRules> host = CreateHost(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;
    r.LoadBattleEvent(1);
    // The pointers are compared, not the bytes: the script is a view into the archive and isn't
    // copied, so the archive must stay alive and unmoved while the event runs.
    EXPECT_EQ(r.State.Events.Script.data(), f.Archive.Scripts[1].data());
    EXPECT_EQ(r.State.Events.Script.size(), f.Archive.Scripts[1].size());
    EXPECT_EQ(r.State.Events.TextVariant, 1);
    EXPECT_EQ(r.State.Events.MessageOverride, nullptr);
    EXPECT_TRUE(r.EventMessages.empty());

    // A number past the archive loads an empty script, which faults when it starts.
    r.LoadBattleEvent(7);
    EXPECT_TRUE(r.State.Events.Script.empty());
}

TEST(BattleRulesHostTest, AFaultInTheOpeningPhasesEndsTheLoopInTheSameCall)
{
    FRulesHostFixture f;
    f.SetEventScript(0); // a script without its header
    const std::unique_ptr<FBattleRules> host = HostInPhaseOne(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;
    ASSERT_EQ(r.Phase, 1);
    ASSERT_EQ(r.State.HasEventScript, 1);

    std::uint8_t made = 1;
    int calls = 0;
    // RunPhases returns non-zero when a logic step was made and 0 when the loop has ended. The cap
    // of 10 calls keeps a host that never ends from hanging the test.
    while (made != 0 && calls < 10)
    {
        made = r.RunPhases();
        ++calls;
    }
    EXPECT_EQ(made, 0);
    EXPECT_EQ(r.Phase, FBattleRules::FinalPhase);
    EXPECT_EQ(r.State.FaultCode, static_cast<std::uint8_t>(EBattleFault::EventScriptEnd));
    // A fault goes to the final phase without taking a result, so Result must not be read after
    // one.
    EXPECT_EQ(r.ResultTaken, 0);
    EXPECT_EQ(CountCalls(f.Show, "Prepare"), 5u); // stages 0-4; nothing past phase 4

    // A fault already set ends the phases on entry.
    FRulesHostFixture g;
    const std::unique_ptr<FBattleRules> other = HostInPhaseOne(g);
    ASSERT_NE(other, nullptr);
    // The fault is set from outside between calls, and no phase work may follow it: the very next
    // call returns 0 with the phase already final.
    other->State.SetFault(EBattleFault::StackOrRange);
    EXPECT_EQ(other->RunPhases(), 0);
    EXPECT_EQ(other->Phase, FBattleRules::FinalPhase);
}

TEST(BattleRulesHostTest, PhaseFourTakesThePartyPositionsAndPhaseFiveChecksTheAiRequest)
{
    FRulesHostFixture f;
    const std::unique_ptr<FBattleRules> host = HostInPhaseOne(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;
    // Written after the opening, so finding these values later shows that the positions are read
    // from the game state during the phases and not kept from creation. The words at offsets 0 and
    // 2 of the member's record form the pair.
    WriteStateWord(&f.Game, PartyRecordOffset(FRulesHostFixture::Member, 0), 0x1234);
    WriteStateWord(&f.Game, PartyRecordOffset(FRulesHostFixture::Member, 2), 0x5678);
    r.State.EndFlags = 0;
    // A request still set when phase 5 looks at it is a fault. It also ends the run in this one
    // call, which lets the test see the positions from phase 4 without going through the turn
    // loop.
    r.State.AiRequest = 1;

    EXPECT_EQ(r.RunPhases(), 0);
    EXPECT_EQ(r.State.PartyPositions[0], (std::array<std::uint16_t, 2>{0x1234, 0x5678}));
    // A slot without a member keeps zeros.
    EXPECT_EQ(r.State.PartyPositions[1], (std::array<std::uint16_t, 2>{}));
    EXPECT_EQ(r.State.Flow.InputMode, 1);
    EXPECT_EQ(r.State.FaultCode, static_cast<std::uint8_t>(EBattleFault::AiRequestSet));
    EXPECT_EQ(r.Phase, FBattleRules::FinalPhase);
}

TEST(BattleRulesHostTest, TheShowStoppingIsFault28)
{
    for (const bool atCreate : {true, false})
    {
        SCOPED_TRACE(atCreate);
        FRulesHostFixture f;
        // A show that has stopped before creation does not make Create fail: a host is still
        // returned, already in its final phase, with the fault set. Callers have to check the
        // fault code as well as the result.
        f.Show.Stopped = atCreate;
        const std::unique_ptr<FBattleRules> host = CreateHost(f);
        ASSERT_NE(host, nullptr);
        FBattleRules& r = *host;
        if (!atCreate)
        {
            // One ordinary step first, to show that the fault comes from the change in the show
            // and not from stepping.
            r.Step();
            EXPECT_EQ(r.Phase, 0);
            f.Show.Stopped = true;
            r.Step();
        }
        EXPECT_EQ(r.State.FaultCode, static_cast<std::uint8_t>(EBattleFault::ShowStopped));
        EXPECT_EQ(r.Phase, FBattleRules::FinalPhase);
        EXPECT_EQ(r.ResultTaken, 0);
    }
}

TEST(BattleRulesHostTest, WaitsHoldForTheEffectTheInputAndTheExtraSteps)
{
    FRulesHostFixture f;
    const std::unique_ptr<FBattleRules> host = HostInPhaseOne(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;
    ASSERT_EQ(r.WaitMode, 0);

    // Phase 2 waits for the show; the wait begins with the effect running and two extra steps.
    f.Show.Ready = false;
    f.Show.ScreenEffectRunning = true;
    f.Show.ExtraTickCount = 2;
    r.Step();
    EXPECT_EQ(r.Phase, 2);
    EXPECT_EQ(r.WaitMode, 1);
    // The count of extra steps is taken from the show when the wait begins and is kept until the
    // effect and the input waits are over.
    EXPECT_EQ(r.WaitCount, 2);
    r.Step();
    EXPECT_EQ(r.WaitMode, 1);
    // One call over both steps: while the effect runs, the host advances it and leaves the phases
    // alone.
    EXPECT_EQ(CountCalls(f.Show, "StepScreenEffect"), 1u);

    // The effect ends while the first pad is absent: the input wait holds the battle.
    f.Show.ScreenEffectRunning = false;
    f.PortOnePresent = 0;
    r.Step();
    // A single step sees the effect end and moves on to the input wait, mode 3, since the first
    // pad is missing.
    EXPECT_EQ(r.WaitMode, 3);
    r.Step();
    EXPECT_EQ(r.WaitMode, 3);
    // The two extra steps are still owed; waiting for the pad uses none of them.
    EXPECT_EQ(r.WaitCount, 2);

    // The pad back: the extra steps run and the show's answer is taken.
    f.PortOnePresent = 1;
    f.Show.FrameEnded = false;
    // One step clears the input wait, works off both extra steps (2 down to 0) and reads
    // FrameEnded. As that is false, the wait is over but ShowReady stays 0, which holds back the
    // phases on the next step.
    r.Step();
    EXPECT_EQ(r.WaitMode, 0);
    EXPECT_EQ(r.WaitCount, 0);
    EXPECT_EQ(r.ShowReady, 0);

    // While the show is not ready, a step only waits again.
    f.Show.Ready = true;
    f.Show.ExtraTickCount = 0;
    const std::size_t shown = CountCalls(f.Show, "StepFrame");
    r.Step();
    // Ready is now true, yet the phase stands still: the gate is ShowReady as stored at the end of
    // the last wait. The step runs the show's routines and frame once more.
    EXPECT_EQ(r.Phase, 2);
    EXPECT_EQ(CountCalls(f.Show, "RunRoutines"), 1u);
    EXPECT_EQ(CountCalls(f.Show, "StepFrame"), shown + 1);

    // Once it is, the phases go on (the phases may also be held by CanRunPhases).
    f.Show.FrameEnded = true;
    // This step also starts with ShowReady at 0, so it only waits again, but its wait now ends
    // with a positive answer that the next step can use.
    r.Step();
    EXPECT_EQ(r.ShowReady, 1);
    f.Show.RoutinesDone = false;
    r.Step();
    // ShowReady alone isn't enough: with the routines unfinished the phase holds at 2.
    EXPECT_EQ(r.Phase, 2);
    f.Show.RoutinesDone = true;
    r.Step();
    // A lower bound, because one step may pass through several phases before it stops.
    EXPECT_GE(r.Phase, 3);
}

TEST(BattleRulesHostTest, AnExtraStepCountWithBit31SetAsksForNoSteps)
{
    for (const std::uint32_t count : {0x80000000u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(count);
        FRulesHostFixture f;
        const std::unique_ptr<FBattleRules> host = HostInPhaseOne(f);
        ASSERT_NE(host, nullptr);
        FBattleRules& r = *host;
        f.Show.ExtraTickCount = count;
        f.Show.FrameEnded = false;
        // The count is held as a signed number: 0x80000000 becomes -2147483648 and 0xFFFFFFFF
        // becomes -1. Neither is above zero, so no extra step is run and the wait ends within this
        // call. Treated as unsigned, they would ask for billions of steps.
        r.StartWait();
        EXPECT_EQ(r.WaitMode, 0);
        // The negative count is left as it was and not reset to 0, so WaitCount below zero also
        // means that nothing is owed.
        EXPECT_EQ(r.WaitCount, static_cast<std::int32_t>(count));
        EXPECT_EQ(r.ShowReady, 0);
    }
}

TEST(BattleRulesHostTest, TheEndPhasesRunToTheResult)
{
    for (const bool afterEnd : {false, true})
    {
        SCOPED_TRACE(afterEnd);
        FRulesHostFixture f;
        const std::unique_ptr<FBattleRules> host = HostInPhaseOne(f);
        ASSERT_NE(host, nullptr);
        FBattleRules& r = *host;
        // Starts at the head of the turn loop with the end flag already set, so no turn is played
        // and the first call goes from 5 straight to 8.
        r.Phase = 5;
        r.State.EndFlags = 64; // escaped: no rewards and no result screen
        f.Show.EvenFrame = afterEnd;

        // Every call but the last makes a logic step; with the show's after-end answer phase 9 waits once.
        std::vector<std::uint8_t> phases;
        // Records the phase after each call, the final one included. The limit of 100 stops a run
        // that would never return 0.
        while (phases.size() < 100)
        {
            const std::uint8_t made = r.RunPhases();
            phases.push_back(r.Phase);
            if (made == 0)
                break;
        }
        // Also guards the index below: the size is unsigned, and size() - 2 would wrap round for
        // fewer than two entries.
        ASSERT_GE(phases.size(), 3u);
        EXPECT_EQ(phases[0], 8); // phase 7's end events end in one call while the show is idle
        // The entry before the last is the phase in which the last logic step was made. It is 9
        // only when the show's answer makes phase 9 wait; otherwise phase 9 is passed inside a
        // call and never recorded.
        EXPECT_EQ(phases[phases.size() - 2] == 9, afterEnd);
        EXPECT_EQ(r.Phase, FBattleRules::FinalPhase);
        EXPECT_EQ(r.State.FaultCode, 0);
        EXPECT_EQ(r.ResultTaken, 1);
        // The stored result equals one built afresh from the state, so nothing changed the state
        // after it was taken. Its first byte carries the end flags, here 64.
        EXPECT_EQ(r.Result, r.State.MakeBattleResult());
        EXPECT_EQ(r.Result[0], 64);
        EXPECT_FALSE(r.IsRunning());
    }
}

} // namespace
} // namespace Varnoth
