// The battle end: its preparation and event pass with the show's end stages, the end machine's frames
// and HUD commands, the rewards, the drops into the state's lists, the item stocks and the tallies.

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "core/battle/GrowthTable.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/StateLayout.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::Exactly;
using Test::FRulesFixture;
using Test::SeedRolling;

using FCall = std::vector<std::int64_t>;

// Frame writes one of these two values before each step of the machine, so a frame carries either
// a confirm or no answer at all.
constexpr std::uint8_t Confirm = 4;
constexpr std::uint8_t NoInput = 255;

// Picks the calls made through one slot of the show, in the order they were made, and keeps just
// their arguments. Expectations built on it say nothing about how calls through different slots
// interleave; a test that needs that order has to look at Show.Calls itself.
std::vector<FCall> CallsOf(const Test::FRecordingBattleShow& show, const char* slot)
{
    std::vector<FCall> calls;
    for (const Test::FRecordedCall& call : show.Calls)
        if (call.Slot == slot)
            calls.push_back(call.Arguments);
    return calls;
}

// A party of characters 0-2, standing, whose experience cannot raise a level (large to-next values for
// every character) and whose learned words are full (nothing new to learn or show); a zero growth table.
class FEndFixture
{
  public:
    FEndFixture()
    {
        F.LinkShow();
        // Eleven records, characters 0 to 10, are filled and not just the three of the party, so a
        // test that puts another character in a slot still gets no level-up by accident. Character
        // 11 is the first one past them, which the all-fallen test uses.
        for (std::uint8_t c = 0; c <= 10; ++c)
        {
            WriteStateQuad(&F.Game, CharacterRecordOffset(c, 68), 1'000'000);
            WriteStateQuad(&F.Game, CharacterRecordOffset(c, 72), 1'000'000);
        }
        for (std::uint8_t s = 0; s < PartySlotCount; ++s)
        {
            FCombatant& c = F.Place(s);
            c.Kind = s;
            c.Hp = 100;
            c.HpMax = 100;
            // The record's two words and the slot's PartyPositions pair must agree here: the
            // learned pages show the bits that the record has and PartyPositions has not. Full
            // words on both sides leave no difference, so a test gets such pages only by changing
            // both.
            WriteStateWord(&F.Game, PartyRecordOffset(s, 0), 0xFFFF);
            WriteStateWord(&F.Game, PartyRecordOffset(s, 2), 0xFFFF);
            F->PartyPositions[s] = {0xFFFF, 0xFFFF};
        }
        // A won battle is the default; tests of other endings overwrite this before they call
        // BeginBattleEnd or RunToEnd.
        F->EndFlags = 1;
    }

    // A defeated enemy with its rewards.
    FCombatant& Enemy(std::uint8_t slot, std::uint32_t experience, std::uint16_t money)
    {
        // Returned by reference so that a test can go on to change the enemy, for example to give
        // it a Status of 0x4000 and so take it out of the count, or to fill its RewardBytes.
        FCombatant& e = F.Place(slot);
        e.Status() = 0x8000;
        e.RewardExperience = experience;
        e.RewardMoney = money;
        return e;
    }

    // Runs one frame of the machine and returns true while it yields, false once it has stopped.
    // FlowChoice is written anew each time, so a confirm from one frame cannot leak into the next.
    bool Frame(bool confirm, std::uint8_t mode = 0)
    {
        F->Flow.FlowChoice = confirm ? Confirm : NoInput;
        return F->RunBattleEnd(Growth, mode);
    }

    // BeginBattleEnd, then frames (confirming on every one when asked) until the machine stops; the
    // frames that yielded.
    int RunToEnd(bool confirm, std::uint8_t mode = 0)
    {
        F->BeginBattleEnd();
        int frames = 0;
        // The frame that returns false is not counted: a result of 3 means three yields and a
        // fourth call that stopped. The bound of 300 turns a machine that never stops into a
        // failed count instead of a hanging test.
        while (frames < 300 && Frame(confirm, mode))
            ++frames;
        return frames;
    }

    FRulesFixture F;
    // Zero bytes throughout, sized to the smallest valid table plus 800 bytes. Tests write single
    // thresholds into it, and the fault test empties it so that the first lookup falls outside.
    std::vector<std::uint8_t> Growth = std::vector<std::uint8_t>(GrowthTableLayout::MinimumBytes + 4 * 200);
};

// --- PrepareBattleEnd and the end pass ----------------------------------------------------------------

struct FPrepareCase
{
    // The cases fill this struct by position, so the field order is part of the table below: five
    // inputs first, then the seven values expected after PrepareBattleEnd.
    std::uint8_t EndFlags;
    bool Script;
    bool DefeatScripted;
    bool Fix;
    // Goes into Events.EventEndsBattle. On a won battle with a script it turns the expected step
    // from 1, the end pass, into 2.
    bool EndsWithoutPass;
    std::uint8_t Kind;
    std::uint8_t Byte0;
    std::uint8_t FlagsAfter;
    // Where EndFlags go while the end pass runs; EndFlags themselves then read 0. It stays 0 in
    // the rows that go straight to step 2.
    std::uint8_t KeptFlags;
    std::uint8_t Argument;
    std::uint8_t Step;
    std::uint16_t Variable0;
};

TEST(BattleEndPrepare, SetsResultKindGameStateByteAndEndPassByEndFlags)
{
    // In the first row the 1 moves from EndFlags to the kept flags because the step is 1. The lost
    // battle that is handed to the event keeps 1 and not 129, so after its pass it goes on as a
    // won one. Variable 0 reads 255 for a won battle with a script and for that handed-over loss,
    // and 0 in the other rows.
    const std::vector<FPrepareCase> cases = {
        // Won: the end pass with a script, none without, none when the events ended the battle.
        {1, true, false, false, false, 0, 0, 0, 1, 0, 1, 255},
        {1, false, false, false, false, 0, 0, 1, 0, 0, 2, 0},
        {1, true, false, false, true, 0, 0, 1, 0, 0, 2, 255},
        // Escaped.
        {64, true, false, false, false, 1, 2, 64, 0, 2, 2, 0},
        // Lost: handed to the event, left to it, lost by the fix, lost without a script.
        {129, true, true, false, false, 3, 3, 0, 1, 1, 1, 255},
        {129, true, false, false, false, 255, 9, 129, 0, 1, 2, 0},
        {129, true, false, true, false, 2, 1, 129, 0, 1, 2, 0},
        {129, false, true, false, false, 2, 1, 129, 0, 1, 2, 0},
    };
    for (const FPrepareCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << int{c.EndFlags} << " script " << c.Script
                                        << " won by event " << c.DefeatScripted << " fix " << c.Fix);
        FRulesFixture f;
        FBattleSetup setup;
        // The switch has to be set before FBattleFixSwitches is built from the setup on the next
        // line, since that object is what the rules are given.
        setup.SetEventSwitch(1, c.Fix ? 1 : 0);
        f->FixSwitches = FBattleFixSwitches(setup);
        // No row writes 9 as its result, so a row that expects 9 shows that the byte was left
        // alone. That is the lost battle with a script, without the fix and not handed to the
        // event.
        WriteStateByte(&f.Game, 0, 9);
        f->EndFlags = c.EndFlags;
        f->HasEventScript = c.Script ? 1 : 0;
        f->Events.DefeatScripted = c.DefeatScripted ? 1 : 0;
        f->Events.EventEndsBattle = c.EndsWithoutPass ? 1 : 0;
        // Preset to 1 so that a clearing can be seen; with 0 here the last check would pass
        // whatever PrepareBattleEnd did.
        f->Events.EventsStopped = 1;

        f->PrepareBattleEnd();

        EXPECT_EQ(f->EndResultKind, c.Kind);
        EXPECT_EQ(ReadStateByte(&f.Game, 0), c.Byte0);
        EXPECT_EQ(f->EndFlags, c.FlagsAfter);
        EXPECT_EQ(f->EndPassKeptFlags, c.KeptFlags);
        EXPECT_EQ(f->EndShowArgument, c.Argument);
        EXPECT_EQ(f->EndStep, c.Step);
        EXPECT_EQ(f->EndStepRunning, 1);
        EXPECT_EQ(f->AfterEventFlag, 0);
        EXPECT_EQ(f->EventVariables[0], c.Variable0);
        // Only the end pass clears the stopped byte.
        EXPECT_EQ(f->Events.EventsStopped, c.Step == 1 ? 0 : 1);
    }
}

// Each party slot s answers in variable 16 + s with 0x8000 or 0. The three members cover a status
// bit that does not count, the fallen bit with another bit beside it, and a fallen gear.
TEST(BattleEndPrepare, EndPassMarksThePartysFallenMembersInVariables16To18)
{
    FRulesFixture f;
    for (std::uint8_t s = 0; s < PartySlotCount; ++s)
        f.Place(s);
    f->Combatants[0].Status() = 0x4000; // down but not fallen
    // The extra low bit must not reach the variable: 0x8001 is expected to come out as 0x8000, so
    // the value is the masked bit and not a copy of the status.
    f->Combatants[1].Status() = 0x8001;
    f->Combatants[2].Gear124[0] = 0x8000; // fallen in its gear
    f->HasEventScript = 1;
    f->Events.EventEndsBattle = 1;
    // EventEndsBattle alone sends a won battle to step 2, as the table above shows. With
    // EndPassWanted beside it the pass runs after all, and without this line the variables would
    // not be expected.
    f->Events.EndPassWanted = 1;
    f->EndFlags = 1;

    f->PrepareBattleEnd();

    EXPECT_EQ(f->EndStep, 1);
    EXPECT_EQ(f->EventVariables[16], 0);
    EXPECT_EQ(f->EventVariables[17], 0x8000);
    EXPECT_EQ(f->EventVariables[18], 0x8000);
}

// --- RunEndEvents ---------------------------------------------------------------------------------------

struct FEndEventsCase
{
    std::uint8_t Step;
    std::uint8_t EndFlags;
    bool Script;
    std::uint8_t FormationFlags;
    bool NoResultScreen;
    bool AfterValueSet;
    // The expected Cue calls in order, each a stage number and its argument.
    std::vector<FCall> Sounds;
};

TEST(BattleEndEvents, RunsTheShowsEndStagesInOneCallWhileTheShowIsIdle)
{
    // Stage 2 follows stage 1 for a won battle, and is left out by formation flag 0x08, by an
    // escape (64) and by a loss with a script. NoResultScreen does not remove it but changes the
    // argument of stage 1 from 0 to 1. A loss without a script gets both stage 2 and stage 3. Step
    // 7 cues nothing, yet the run still has to end.
    const std::vector<FEndEventsCase> cases = {
        {2, 1, false, 0, false, false, {{0, 0}, {1, 0}, {2, 0}}},
        {2, 1, false, 0x08, false, false, {{0, 0}, {1, 0}}},
        {2, 64, false, 0, false, false, {{0, 0}, {1, 0}}},
        {2, 1, false, 0, true, false, {{0, 0}, {1, 1}, {2, 0}}},
        // The defeat stage follows a lost battle unless the event left its after-battle value.
        {2, 129, false, 0, false, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {2, 129, true, 0, false, false, {{0, 0}, {1, 0}, {3, 0}}},
        {2, 129, true, 0, false, true, {{0, 0}, {1, 0}}},
        // After the end pass the kept EndFlags come back (129 here).
        {1, 0, false, 0, false, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {7, 129, false, 0, false, false, {}},
    };
    for (const FEndEventsCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "step " << int{c.Step} << " flags " << int{c.EndFlags} << " script " << c.Script);
        FRulesFixture f;
        f.LinkShow();
        f->EndStepRunning = 1;
        f->EndStep = c.Step;
        f->EndFlags = c.EndFlags;
        // Set in every row, but it matters only at step 1, where EndFlags start at 0 and the 129
        // brings stages 2 and 3. In the step 2 rows with flags 1 the absence of stage 3 shows that
        // the kept value is not taken up there.
        f->EndPassKeptFlags = 129;
        f->HasEventScript = c.Script ? 1 : 0;
        f->Formation.Record()[1] = c.FormationFlags;
        f->Events.NoResultScreen = c.NoResultScreen ? 1 : 0;
        f->Events.AfterBattleValueSet = c.AfterValueSet ? 1 : 0;

        // The recording show is idle, so one call passes through all the stages and reports that
        // nothing is left to wait for.
        EXPECT_FALSE(f->RunEndEvents());

        EXPECT_EQ(CallsOf(f.Show, "Cue"), c.Sounds);
        EXPECT_EQ(f->EndStepRunning, 0);
        EXPECT_EQ(f->AfterEventFlag, c.Script && c.AfterValueSet ? 1 : 0);
    }
}

// The show turns busy after the preparation, so the first call cues stage 0 and yields, and the
// second yields without cueing it again. Once the show is idle, stage 1 goes out with argument 2,
// the value that PrepareBattleEnd left for an escape, and the run ends because an escape has no
// stage 2.
TEST(BattleEndEvents, YieldsWhileTheShowIsBusy)
{
    FRulesFixture f;
    f.LinkShow();
    f->EndFlags = 64;
    f->PrepareBattleEnd();
    f.Show.Performing = true;

    EXPECT_TRUE(f->RunEndEvents());
    EXPECT_TRUE(f->RunEndEvents());
    EXPECT_EQ(CallsOf(f.Show, "Cue"), (std::vector<FCall>{{0, 0}}));
    f.Show.Performing = false;
    EXPECT_FALSE(f->RunEndEvents());
    EXPECT_EQ(CallsOf(f.Show, "Cue"), (std::vector<FCall>{{0, 0}, {1, 2}}));
    EXPECT_FALSE(f->RunEndEvents()); // stopped: nothing more
    EXPECT_EQ(CallsOf(f.Show, "Cue").size(), 2u);
}

// --- The end machine ----------------------------------------------------------------------------------

TEST(BattleEndMachine, WonBattleRunsTheResultScreenPageByPage)
{
    // A confirm on every frame takes the shortest way through the pages. The 25 yields and the
    // exact command list pin the order of the states, so a state that is added, dropped or merged
    // shows up here first.
    FEndFixture e;
    e.Enemy(3, 10, 5);
    const int frames = e.RunToEnd(true);

    EXPECT_EQ(frames, 25);
    EXPECT_EQ(e.F->EndRunning, 0);
    EXPECT_EQ(e.F->BattleEnded, 1);
    EXPECT_EQ(e.F->RewardsGiven, 1);
    EXPECT_EQ(e.F->EndFlags, 1); // kept aside during the screen and given back
    EXPECT_EQ(e.F->ResultScreenUp, 0);
    EXPECT_EQ(e.F->PanelShown, (std::array<std::uint8_t, 3>{}));
    // Commands 41 and 42 at the front and the pair {24, 0, 5}, {24, 0, 4} at the end are also what
    // a battle without the result screen sends. Everything between them belongs to the pages.
    const std::vector<FCall> hud = {
        {41, 0, 0}, {42, 0, 0}, {43, 0, 0}, {44, 0, 0}, {45, 0, 0}, {46, 0, 0}, {47, 0, 0},
        {48, 0, 0}, {49, 0, 0}, {48, 0, 0}, {49, 0, 0}, {47, 0, 1}, {50, 1, 0}, {51, 1, 0},
        {51, 1, 0}, {51, 1, 0}, {51, 1, 0}, {50, 0, 0}, {50, 2, 0}, {55, 0, 0}, {51, 0, 0},
        {51, 1, 0}, {51, 2, 0}, {24, 0, 0}, {24, 0, 1}, {24, 0, 2}, {24, 0, 5}, {24, 0, 4},
    };
    EXPECT_EQ(CallsOf(e.F.Show, "RunHudCommand"), hud);
    EXPECT_EQ(CallsOf(e.F.Show, "LoadSoundBank").size(), 1u);
    EXPECT_EQ(CallsOf(e.F.Show, "PlayEffect"), (std::vector<FCall>{{91}}));
    // The tally's request {4, 91} is absent because every frame here carries a confirm. The next
    // test lets the tally run on frames without one and gets two such requests.
    EXPECT_EQ(CallsOf(e.F.Show, "Cue"), (std::vector<FCall>{{5, 0}}));
}

TEST(BattleEndMachine, WaitsForConfirmBetweenPages)
{
    FEndFixture e;
    e.Enemy(3, 10, 5);
    e.F->BeginBattleEnd();
    // Nine frames without input are enough to reach the first waiting page, state 7. The twenty
    // after them must change nothing, which rules out a page that times out by itself.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(e.Frame(false));
    ASSERT_EQ(e.F->EndState, 7);
    EXPECT_EQ(e.F->ResultWaitsForInput, 1);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(e.Frame(false));
    EXPECT_EQ(e.F->EndState, 7);

    // Confirm, then the tally runs (requesting its sound each frame) until the next confirm.
    ASSERT_TRUE(e.Frame(true));
    ASSERT_TRUE(e.Frame(false));
    ASSERT_TRUE(e.Frame(false));
    EXPECT_EQ(e.F->EndState, 9);
    EXPECT_EQ(e.F->TallyRunning, 1);
    EXPECT_EQ(CallsOf(e.F.Show, "Cue"), (std::vector<FCall>{{4, 91}, {4, 91}}));
}

TEST(BattleEndMachine, ConfirmDuringTheCountUpSetsTheFinalValues)
{
    FEndFixture e;
    // The numbers fit together: 100 shown plus 400 gained is the record's 500, and 200 plus 100 is
    // its 300. A case with other figures has to keep these sums, or the expected end values no
    // longer follow.
    WriteStateQuad(&e.F.Game, CharacterRecordOffset(1, 60), 500);
    WriteStateQuad(&e.F.Game, CharacterRecordOffset(1, 64), 300);
    // The machine is entered in the middle, at state 8, without BeginBattleEnd, so the test sets
    // by hand the fields that the earlier states would have left.
    e.F->BattleEnded = 1;
    e.F->EndRunning = 1;
    e.F->EndState = 8;
    e.F->ResultHeaderShown = 1;
    e.F->DisplayBlocks[1].Experience = 100;
    e.F->DisplayBlocks[1].SecondExperience = 200;
    e.F->GainedExperience[1] = 400;
    e.F->GainedSecondExperience[1] = 100;

    ASSERT_TRUE(e.Frame(false));
    // The counting is done by StepTallies and not by the machine's own frame: after one frame and
    // one tally step the display has gone from 100 to 101.
    EXPECT_TRUE(e.F->StepTallies());
    EXPECT_EQ(e.F->DisplayBlocks[1].Experience, 101u);
    ASSERT_TRUE(e.Frame(true));

    EXPECT_EQ(e.F->EndState, 10);
    EXPECT_EQ(e.F->TallyRunning, 0);
    // One unit is already counted, so adding the full gain of 400 to the 101 shown would overshoot
    // to 501. The display has to land on the record's 500, and the gains go to 0 so that nothing
    // is added a second time.
    EXPECT_EQ(e.F->DisplayBlocks[1].Experience, 500u);
    EXPECT_EQ(e.F->DisplayBlocks[1].SecondExperience, 300u);
    EXPECT_EQ(e.F->GainedExperience[1], 0u);
    EXPECT_EQ(e.F->GainedSecondExperience[1], 0u);
    EXPECT_EQ(CallsOf(e.F.Show, "RunHudCommand"), (std::vector<FCall>{{48, 0, 0}, {49, 0, 0}, {47, 0, 1}}));
}

// Both tracks count one unit a call, and ShowSecondCounters decides whether the second one is
// waited for. With gains of 2 and 3, the first track alone ends on the second call, leaving the
// second track at 2 of 3. With both, a third call is needed.
TEST(BattleEndMachine, TalliesFinishWithTheFirstCountersOrBothTracks)
{
    for (const bool second : {false, true})
    {
        SCOPED_TRACE(second);
        FRulesFixture f;
        f->ResultHeaderShown = 1;
        f->TallyRunning = 1;
        f->ShowSecondCounters = second ? 1 : 0;
        f->GainedExperience[0] = 2;
        f->GainedSecondExperience[2] = 3;
        int frames = 0;
        while (f->StepTallies())
            ++frames;
        // The loop counts the calls that returned true. The call that finishes the tally already
        // returns false, so two calls give 1 and three give 2.
        EXPECT_EQ(frames, second ? 2 : 1);
        EXPECT_EQ(f->TallyRunning, 0);
        EXPECT_EQ(f->DisplayBlocks[0].Experience, 2u);
        EXPECT_EQ(f->DisplayBlocks[2].SecondExperience, second ? 3u : 2u);
        EXPECT_FALSE(f->StepTallies()); // not running any more: nothing counts
        EXPECT_EQ(f->DisplayBlocks[0].Experience, 2u);
    }
}

TEST(BattleEndMachine, NoRewardEndsWriteStocksBackAndSkipTheScreen)
{
    struct FCase
    {
        std::uint8_t EndFlags;
        bool EventEnds;
        std::uint8_t Mode;
    };
    // Bit 0 of EndFlags is not enough for a reward: 129 and 33 both contain it and pay nothing.
    // The last two cases have the plain flags 1 and are stopped by the event or by mode 3.
    for (const FCase c : {FCase{64, false, 0}, FCase{129, false, 0}, FCase{33, false, 0}, FCase{1, true, 0},
                          FCase{1, false, 3}})
    {
        SCOPED_TRACE(testing::Message() << "flags " << int{c.EndFlags} << " mode " << int{c.Mode});
        FEndFixture e;
        e.Enemy(3, 10, 50);
        // The state holds 10 of item 5 at entry 3, while the battle's own list has 7 of it at
        // entry 0. The expected 7 at entry 3 shows that the stocks are matched by item and not by
        // position.
        GetStateSpan(e.F.Game, 0)[3] = 5;
        GetStateSpanAlt(e.F.Game, 0)[3] = 10;
        e.F->ItemLists[0][0] = 5;
        e.F->ItemLists[1][0] = 7;
        e.F->ItemLists[2][0] = 5;
        e.F->EndFlags = c.EndFlags;
        e.F->Events.EventEndsBattle = c.EventEnds ? 1 : 0;

        EXPECT_EQ(e.RunToEnd(false, c.Mode), 3);

        EXPECT_EQ(GetStateSpanAlt(e.F.Game, 0)[3], 7);
        // The enemy was worth 50, so a total of 0 proves that the rewards were passed over and not
        // merely left undisplayed.
        EXPECT_EQ(GetGold(e.F.Game), 0u);
        EXPECT_EQ(e.F->RewardsGiven, 0);
        EXPECT_EQ(e.F->EndFlags, c.EndFlags);
        EXPECT_EQ(CallsOf(e.F.Show, "RunHudCommand"),
                  (std::vector<FCall>{{41, 0, 0}, {42, 0, 0}, {24, 0, 5}, {24, 0, 4}}));
        EXPECT_TRUE(CallsOf(e.F.Show, "LoadSoundBank").empty());
    }
}

TEST(BattleEndMachine, EventsOrTheFormationCanSkipTheScreenAfterTheRewards)
{
    for (const bool byEvent : {false, true})
    {
        FEndFixture e;
        e.Enemy(3, 10, 50);
        if (byEvent)
            e.F->Events.NoResultScreen = 1;
        else
            e.F->Formation.Record()[1] = 0x08;
        EXPECT_EQ(e.RunToEnd(false), 3);
        EXPECT_EQ(GetGold(e.F.Game), 50u);
        // RewardsGiven reads 0 although the 50 were paid, while the run with the result screen
        // ends with 1. It therefore cannot be used to tell whether the money has been added.
        EXPECT_EQ(e.F->RewardsGiven, 0);
    }
}

TEST(BattleEndMachine, LevelUpPageWaitsForConfirmAndPlaysTheSoundsOnce)
{
    FEndFixture e;
    // Forgets what the setup recorded, so the lists compared at the end start with the machine's
    // own first call.
    e.F.Show.Clear();
    e.F->EndRunning = 1;
    e.F->EndState = 12;
    e.F->Slots[1].Character = NoCharacter; // skipped
    // Member 0 rises by one on the first track and member 2 by two on the second, so a page is
    // expected for a rise on either track alone.
    e.F->LevelRises[0] = {1, 0};
    e.F->LevelRises[2] = {0, 2};

    ASSERT_TRUE(e.Frame(false)); // member 0's page
    EXPECT_EQ(e.F->LevelUpShown, 1);
    ASSERT_TRUE(e.Frame(false));
    ASSERT_TRUE(e.Frame(false));
    // State 15 holds the page until a confirm. It stays up over frames without input, and each of
    // the three sounds is still requested once in the whole test.
    EXPECT_EQ(e.F->EndState, 15);
    ASSERT_TRUE(e.Frame(true));
    EXPECT_EQ(e.F->LevelUpShown, 0);
    ASSERT_TRUE(e.Frame(false)); // on to member 2's page
    EXPECT_EQ(e.F->EndMember, 2);
    EXPECT_EQ(e.F->LevelUpShown, 1);

    const std::vector<FCall> hud = {{50, 1, 0}, {51, 1, 0}, {51, 1, 1}, {52, 0, 0},
                                    {51, 1, 0}, {51, 1, 1}, {52, 2, 0}};
    // The number after 52 is the member, 0 and then 2, with no page for the empty slot 1. Command
    // 50 appears once at the head, while 51 and 52 are sent again for the second page.
    EXPECT_EQ(CallsOf(e.F.Show, "RunHudCommand"), hud);
    EXPECT_EQ(CallsOf(e.F.Show, "Cue"), (std::vector<FCall>{{4, 92}, {4, 93}, {4, 94}}));
}

TEST(BattleEndMachine, ShowsEachNewlyLearnedBitOfBothWords)
{
    FEndFixture e;
    e.F.Show.Clear();
    e.F->EndRunning = 1;
    e.F->EndState = 16;
    e.F->EndMember = 1;
    // Raw words: word 0 gains bits 2 and 5 (0x2000, 0x0400), word 2 bit 0 (0x8000).
    e.F->PartyPositions[1] = {0x0001, 0x0000};
    WriteStateWord(&e.F.Game, PartyRecordOffset(1, 0), 0x2401);
    WriteStateWord(&e.F.Game, PartyRecordOffset(1, 2), 0x8000);

    ASSERT_TRUE(e.Frame(false)); // the panel opens
    ASSERT_TRUE(e.Frame(false)); // bit 2
    // Without a confirm the page for bit 2 stays, and its command is not sent again.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(e.Frame(false));
    ASSERT_TRUE(e.Frame(true)); // bit 5
    ASSERT_TRUE(e.Frame(true)); // the second word's bit 0
    ASSERT_TRUE(e.Frame(true)); // done; member 2's (empty) level-up step
    EXPECT_EQ(e.F->LearnedShown, 0);
    ASSERT_TRUE(e.Frame(false)); // member 2 has nothing new: the pages end

    const std::vector<FCall> hud = {{50, 1, 0},    {53, 1, 0}, {54, 1, 2}, {54, 1, 5},
                                    {54, 1, 0x80}, {51, 1, 0}, {51, 1, 0}};
    // The last argument of command 54 is the bit's number, with 0x80 added for the second word;
    // its bit 0 is therefore 0x80.
    EXPECT_EQ(CallsOf(e.F.Show, "RunHudCommand"), hud);
    EXPECT_EQ(e.F->EndState, 23);
}

TEST(BattleEndMachine, FaultEndsTheMachineAtOnce)
{
    FEndFixture e;
    e.Enemy(3, 10, 5);
    e.F->BeginBattleEnd();
    ASSERT_TRUE(e.Frame(true));
    ASSERT_TRUE(e.Frame(true));
    e.F->SetFault(EBattleFault::OutsideTable);
    // The fault is noticed at the start of the next frame or within it, and that frame already
    // reports the end, so a caller that loops on the result stops without checking the fault
    // itself.
    EXPECT_FALSE(e.Frame(true));
    EXPECT_EQ(e.F->EndRunning, 0);

    // A stage byte whose threshold lies in a missing growth table faults within the rewards.
    FEndFixture g;
    g.Growth.clear();
    // The stage byte is what makes the rewards look up a threshold. The first frame still passes;
    // the second reaches the lookup, and the fault ends the machine in that same frame.
    WriteStateByte(&g.F.Game, PartyRecordOffset(0, 23), 3);
    g.F->BeginBattleEnd();
    ASSERT_TRUE(g.Frame(true));
    EXPECT_FALSE(g.Frame(true));
    EXPECT_EQ(g.F->FaultCode, static_cast<std::uint8_t>(EBattleFault::OutsideTable));
    EXPECT_EQ(g.F->EndRunning, 0);
}

// --- Rewards --------------------------------------------------------------------------------------------

TEST(BattleEndRewards, MoneyIsScaledAndHeldAtTheLimit)
{
    struct FCase
    {
        std::uint32_t Gold;
        std::uint16_t Reward;
        std::uint8_t Rate;
        std::uint32_t Paid;
        std::uint32_t After;
    };
    // A rate of 0 leaves the amount as it is. In the first case 9,999,990 + 20 is held at
    // 9,999,999 while MoneyGained still reports 20, so the amount shown can be more than the
    // amount added. In the last, 65535 * 4 = 262140 no longer fits the 16-bit reward, so the
    // product needs a wider type.
    for (const FCase c : {FCase{9'999'990, 20, 0, 20, 9'999'999}, FCase{100, 20, 2, 40, 140},
                          FCase{9'999'999, 65535, 4, 262140, 9'999'999}})
    {
        SCOPED_TRACE(c.Gold);
        FEndFixture e;
        FBattleSetup setup;
        setup.SetBalance(1, c.Rate);
        e.F->FixSwitches = FBattleFixSwitches(setup);
        SetGold(e.F.Game, c.Gold);
        e.Enemy(3, 0, c.Reward);
        EXPECT_TRUE(e.F->GiveRewards(e.Growth));
        EXPECT_EQ(e.F->MoneyGained, c.Paid);
        EXPECT_EQ(GetGold(e.F.Game), c.After);
    }
}

TEST(BattleEndRewards, CountsOnlyPresentVisibleFallenEnemiesThatStayed)
{
    FEndFixture e;
    // The money amounts are powers of two, so the sum names the enemies that paid: 1 + 2 = 3 means
    // slots 3 and 4. Their experience together passes 32 bits and must stop at 0xFFFFFFFF instead
    // of wrapping.
    e.Enemy(3, 0xFFFF'FFF0, 1);
    e.Enemy(4, 0xFFFF'FFF0, 2);
    e.Enemy(5, 100, 4).Status() = 0x4000; // down, not fallen
    e.Enemy(6, 100, 8);
    e.F->Slots[6].Hidden = 1;
    e.Enemy(7, 100, 16);
    // AiLeftBattle counts from the first enemy, so index 4 is slot 7, whereas Hidden and
    // SlotPresent go by the slot itself. The same offset gives DefeatedMask its bits: slots 3 and
    // 4 are bits 0 and 1.
    e.F->AiLeftBattle[4] = 1;
    e.Enemy(8, 100, 32);
    e.F->SlotPresent[8] = 0;
    e.F->FixedCompanions = 1;
    e.F->PartyMembers[0] = NoCharacter;

    e.F->GiveRewards(e.Growth);

    EXPECT_EQ(e.F->TotalExperience, 0xFFFF'FFFFu);
    EXPECT_EQ(e.F->DefeatedMask, 0x03);
    EXPECT_EQ(e.F->MoneyGained, 3u);
    EXPECT_EQ(e.F->PartyMembers, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(e.F->Slots[1].Character, NoCharacter);
    EXPECT_EQ(e.F->Slots[2].Character, NoCharacter);
    EXPECT_EQ(CallsOf(e.F.Show, "MarkTargets"), (std::vector<FCall>{{0}}));
}

TEST(BattleEndRewards, EventEndedBattlePaysNothing)
{
    FEndFixture e;
    e.Enemy(3, 100, 100);
    e.F->Events.EventEndsBattle = 1;
    e.F->GiveRewards(e.Growth);
    EXPECT_EQ(e.F->TotalExperience, 0u);
    EXPECT_EQ(e.F->DefeatedMask, 0);
    EXPECT_EQ(GetGold(e.F.Game), 0u);
}

TEST(BattleEndRewards, AfterBattleRaisesStagesAndLevelBits)
{
    FEndFixture e;
    const auto level = [&e](std::uint8_t c, std::uint8_t value)
    { WriteStateByte(&e.F.Game, CharacterRecordOffset(c, 98), value); };
    const auto stage = [&e](std::uint8_t c) { return ReadStateByte(&e.F.Game, PartyRecordOffset(c, 23)); };
    // Character 4 at stage 3 has level 20 against a threshold of 20 and rises, so reaching the
    // threshold is enough. Character 5 at stage 5 has 29 against 30 and stays.
    e.Growth[GrowthRowOffset(4, 204)] = 20;
    e.Growth[GrowthRowOffset(5, 206)] = 30;
    WriteStateByte(&e.F.Game, PartyRecordOffset(4, 23), 3);
    level(4, 20);
    WriteStateByte(&e.F.Game, PartyRecordOffset(5, 23), 5);
    level(5, 29);
    WriteStateByte(&e.F.Game, PartyRecordOffset(6, 23), 6);
    level(6, 50);
    SetFlags8891(e.F.Game, 0x4000);
    level(0, 49);
    level(1, 60);
    level(2, 70);
    WriteStateByte(&e.F.Game, 785 + 3 * 164, 18);
    WriteStateByte(&e.F.Game, 4476, 1);
    // GiveRewards and RunBattleEnd take the table as an argument, but AfterBattle reads it from
    // the state, so a direct call needs it set first.
    e.F->GrowthTable = e.Growth;

    e.F->AfterBattle();

    EXPECT_FALSE(e.F->HasFault());
    EXPECT_EQ(stage(4), 4);
    EXPECT_EQ(stage(5), 5);
    EXPECT_EQ(stage(6), 7);
    // Bits 1-3 of word 4 come from the levels alone.
    const auto levelBits = [&e](std::uint8_t c)
    { return ReadStateWord(&e.F.Game, PartyRecordOffset(c, 4)) & 0x000E; };
    // Level 49 gives none of the three bits, 60 gives two and 70 all three. The mask 0x000E keeps
    // other bits of the word out of the comparison.
    EXPECT_EQ(levelBits(0), 0);
    EXPECT_EQ(levelBits(1), 0x000C);
    EXPECT_EQ(levelBits(2), 0x000E);
    EXPECT_EQ(ReadStateWord(&e.F.Game, 5951), 0xC000);
}

TEST(BattleEndRewards, AfterBattleSkipsAnAllFallenPartyButSplitsForAnyStandingMember)
{
    for (const bool standing : {false, true})
    {
        SCOPED_TRACE(standing);
        FEndFixture e;
        for (std::uint8_t s = 0; s < PartySlotCount; ++s)
            e.F->Combatants[s].Status() = 0x8000;
        // A standing member past the records still takes part: the split faults on it.
        e.F->PartyMembers = {11, 255, 255};
        e.F->Combatants[0].Kind = 11;
        e.F->Combatants[0].Status() = standing ? 0 : 0x8000;
        e.F->GrowthTable = e.Growth;

        e.F->AfterBattle();

        // The fault serves as a probe. It appears when the split reaches character 11, and its
        // absence for the fallen party shows that no record was touched.
        EXPECT_EQ(e.F->FaultCode, standing ? static_cast<std::uint8_t>(EBattleFault::StackOrRange) : 0);
    }
}

// --- Drops and the state's lists ------------------------------------------------------------------------

TEST(BattleEndDrops, SameDropsOfTwoEnemiesMakeOneEntry)
{
    FEndFixture e;
    // RewardBytes hold two chances, then the two items, then the two kinds. Here the first chance
    // is 100 and gives item 7 of kind 0; the enemy in slot 6 has 100 as its second chance and
    // gives item 9 of kind 3.
    e.Enemy(3, 0, 0).RewardBytes = {100, 0, 7, 0, 0, 0};
    e.Enemy(5, 0, 0).RewardBytes = {100, 0, 7, 0, 0, 0};
    e.Enemy(6, 0, 0).RewardBytes = {0, 100, 0, 9, 0, 3}; // the second draw's drop
    e.F->GiveRewards(e.Growth);
    EXPECT_EQ(e.F->DropItem, (std::array<std::uint8_t, 8>{7, 0, 7, 9, 0, 0, 0, 0}));

    // Has to follow GiveRewards, which fills DropItem and DropKind by enemy. This step merges
    // equal drops into the summary and adds them to the state's lists.
    e.F->CollectDrops();

    EXPECT_EQ(e.F->DropSummary[0], (FBattleRulesState::FDropEntry{0, 7, 2}));
    EXPECT_EQ(e.F->DropSummary[1], (FBattleRulesState::FDropEntry{3, 9, 1}));
    EXPECT_EQ(e.F->DropSummary[2].Count, 0);
    EXPECT_EQ(GetStateSpan(e.F.Game, 1)[0], 7);
    EXPECT_EQ(GetStateSpanAlt(e.F.Game, 1)[0], 2);
    EXPECT_EQ(GetStateSpan(e.F.Game, 3)[0], 9);
    EXPECT_EQ(GetStateSpanAlt(e.F.Game, 3)[0], 1);
}

TEST(BattleEndDrops, EachKindGoesToItsList)
{
    // Indexed by kind: kind 2 goes to list 0, and kinds 0 and 1 move up by one. Kind 5 has no
    // list, and the loop expects every list to stay empty for it.
    const std::array<std::int32_t, 5> lists = {1, 2, 0, 3, 4};
    for (std::uint8_t kind = 0; kind < 6; ++kind)
    {
        SCOPED_TRACE(int{kind});
        FRulesFixture f;
        f->DropItem[2] = 11;
        f->DropKind[2] = kind;
        f->CollectDrops();
        for (std::int32_t list = 0; list < 5; ++list)
            EXPECT_EQ(GetStateSpan(f.Game, list)[0], kind < 5 && lists[kind] == list ? 11 : 0);
    }
}

TEST(BattleEndDrops, DrawsDecideAndForcedDropsTakeTheFirst)
{
    // r = 30 misses chance 1 of 30; then r = 10 hits chance 2 of 11.
    FEndFixture e;
    // A draw hits when it is below the chance, so 30 against 30 misses and 10 against 11 hits.
    // These are the values right at the border.
    e.F.Seed = SeedRolling({Exactly(30), Exactly(10)});
    e.Enemy(3, 0, 0).RewardBytes = {30, 11, 1, 2, 3, 4};
    e.F->GiveRewards(e.Growth);
    EXPECT_EQ(e.F->DropItem[0], 2);
    EXPECT_EQ(e.F->DropKind[0], 4);

    FEndFixture forced;
    // This bit on one party member is enough to force the first drop, even with a first chance of
    // 0 and a second of 100.
    forced.F->Combatants[2].Char50 = 0x0800;
    forced.Enemy(3, 0, 0).RewardBytes = {0, 100, 1, 2, 3, 4};
    const std::uint32_t seed = forced.F.Seed;
    forced.F->GiveRewards(forced.Growth);
    EXPECT_EQ(forced.F->DropItem[0], 1);
    EXPECT_EQ(forced.F->DropKind[0], 3);
    // A forced drop still spends its draw. Leaving it out would shift every later random result,
    // so the seed is compared with exactly one step, in wrapping 32-bit arithmetic.
    EXPECT_EQ(forced.F.Seed, seed * 1103515245u + 12345u); // one draw only
}

struct FListCase
{
    std::uint8_t HeldCount; // 0: the item is not held
    std::uint8_t Added;
    bool Full;
    std::uint8_t Count; // the item's count afterwards (0 not taken)
};

TEST(BattleEndDrops, AddToStateListStacksToNinetyNineAndTakesTheFirstFreeEntry)
{
    for (const FListCase c : {FListCase{98, 5, false, 99}, FListCase{3, 4, false, 7},
                              FListCase{0, 5, false, 5}, FListCase{0, 5, true, 0}})
    {
        SCOPED_TRACE(testing::Message() << int{c.HeldCount} << " + " << int{c.Added} << " full " << c.Full);
        FRulesFixture f;
        const FMutableByteSpan items = GetStateSpan(f.Game, 2);
        const FMutableByteSpan counts = GetStateSpanAlt(f.Game, 2);
        items[0] = 255; // not free: only an item byte of 0 is
        items[1] = 8;
        counts[1] = 1;
        if (c.Full)
            for (std::size_t k = 2; k < items.size(); ++k)
                items[k] = 30;
        if (c.HeldCount != 0)
        {
            // The held stack lies behind the free entry 2, so the test fails if the search takes
            // the first free entry before it has looked for the item. For 98 + 5 the count stops
            // at 99.
            items[5] = 40;
            counts[5] = c.HeldCount;
        }

        f->AddToStateList(2, 40, c.Added);

        const std::size_t at = c.HeldCount != 0 ? 5 : 2;
        EXPECT_EQ(items[at] == 40 ? counts[at] : 0, c.Count);
        EXPECT_EQ(items[0], 255);
        EXPECT_EQ(counts[1], 1);
        // A full list is no fault: the item is simply not taken, and the caller gets no sign of it
        // through the fault code.
        EXPECT_FALSE(f->HasFault());
    }
}

TEST(BattleEndDrops, ListOutsideTheStateFaults)
{
    FRulesFixture f;
    // The lists are numbered 0 to 4, so 5 is the first number outside.
    f->AddToStateList(5, 1, 1);
    EXPECT_EQ(f->FaultCode, static_cast<std::uint8_t>(EBattleFault::OutsideTable));
}

} // namespace
} // namespace Varnoth
