// The rules state: its defaults, what a reset keeps, restores and clears, and copies of a state whose
// event window is open.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/RecordingBattleShow.h"

#include <gtest/gtest.h>

#include <memory>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Checks a rules state against one of two sets of expected values, chosen by afterReset. The
// slots, performance kinds, marker slots, FlowChoice and FlowTail differ between a state just made
// and one that went through Reset; all later checks hold for both. A new field belongs in the
// first group only if construction and Reset leave different values in it.
void ExpectDefaults(const FBattleRulesState& state, bool afterReset)
{
    const std::uint8_t character = afterReset ? 0 : 127;
    for (const FBattleSlot& slot : state.Slots)
        EXPECT_EQ(slot.Character, character);
    // Only Kind depends on the path here: 255 when made, 0 after a reset. AfterKind goes back to
    // 255 even then, so a reset can't simply zero these records.
    for (const FPerformanceRecord& record : state.Performances)
    {
        EXPECT_EQ(record.Kind, afterReset ? 0 : 255);
        EXPECT_EQ(record.AfterKind, 255);
        EXPECT_EQ(record.Actor, 0);
    }
    for (const FRouteWaypoint& waypoint : state.MarkerSlots)
    {
        // A waypoint at -1, -1 counts as unused and one at 0, 0 does not, so after a reset the
        // marker slots no longer read as unused.
        EXPECT_EQ(waypoint.IsUnused(), !afterReset);
        EXPECT_EQ(waypoint.X, afterReset ? 0 : -1);
        EXPECT_EQ(waypoint.Z, afterReset ? 0 : -1);
    }
    EXPECT_EQ(state.Flow.FlowChoice, afterReset ? 0 : 255);
    EXPECT_EQ(state.FlowTail.First, afterReset ? 0 : 255);

    EXPECT_EQ(state.PartyMembers, (std::array<std::uint8_t, 3>{127, 127, 127}));
    EXPECT_EQ(state.Flow.Head, 0);
    EXPECT_EQ(state.Flow.StartValue64, 8u);
    EXPECT_EQ(state.Flow.StartValue32, 0xFF000008u);
    EXPECT_EQ(state.Flow.StartValue8, 255);
    EXPECT_EQ(state.Flow.StartValue32b, 512u);
    EXPECT_EQ(state.Flow.StartValue16, 0xFE00);
    EXPECT_EQ(state.Events.WindowX, 0x7FFF);
    EXPECT_EQ(state.Events.WindowY, 0x7FFF);
    EXPECT_EQ(state.Events.WindowWidth, 16);
    EXPECT_EQ(state.Events.WindowLines, 8);
    EXPECT_EQ(state.Events.WindowFlags, 496);
    // Window and Messages are optionals, and they must be empty rather than hold a default object.
    EXPECT_FALSE(state.Events.Window.has_value());
    EXPECT_FALSE(state.Events.Messages.has_value());
    EXPECT_EQ(state.StatAttacker, 255);
    EXPECT_EQ(state.GearAttacker, 255);
    EXPECT_EQ(state.StatDefender, 255);
    EXPECT_EQ(state.GearDefender, 255);
    EXPECT_EQ(state.DefenderCopy, 255);
    EXPECT_EQ(state.ActionSlotSpare, 255);
    EXPECT_EQ(state.ActionAbility, 0xFFFF);

    // Everything else 0.
    EXPECT_TRUE(state.GrowthTable.empty());
    EXPECT_EQ(state.PartyCount, 0);
    // Comparing with a value-initialized array checks every element, so one leftover field in a
    // single combatant fails the test.
    EXPECT_EQ(state.Combatants, (std::array<FCombatant, 11>{}));
    EXPECT_EQ(state.Abilities, (std::array<FAbilityRecord, 440>{}));
    EXPECT_EQ(state.EventVariables, (std::array<std::uint16_t, 512>{}));
    EXPECT_EQ(state.Events.Mode, 0);
    EXPECT_EQ(state.Events.Actors, (std::array<FBattleEventActor, 16>{}));
    EXPECT_EQ(state.Flow.FlowDepth, 0);
    EXPECT_EQ(state.Flow.FlowTasks, (std::array<FBattleFlowTask, 4>{}));
    EXPECT_EQ(state.Flow.InputMode, 0);
    EXPECT_EQ(state.Countdown, (std::array<std::int16_t, 11>{}));
    EXPECT_EQ(state.PendingMessage, 0);
    EXPECT_EQ(state.Attacker, 0);
    EXPECT_EQ(state.PerformanceCount, 0);
    EXPECT_EQ(state.EndFlags, 0);
    EXPECT_EQ(state.FaultCode, 0);
    EXPECT_FALSE(state.HasFault());
}

TEST(BattleRulesStateTest, TheRecordIsMadeWithItsDefaults)
{
    const auto state = std::make_unique<FBattleRulesState>();
    ExpectDefaults(*state, false);
    // The fix switches start with five 32-bit words of 0x01010101.
    FBytes switches(26, 0);
    // Five words of four bytes make 20 bytes of 1; the last 6 of the 26 stay 0. As all four bytes
    // of a word are equal, byte order plays no part.
    std::fill_n(switches.begin(), 20, std::uint8_t{1});
    EXPECT_EQ(FBytes(state->FixSwitches.Record().begin(), state->FixSwitches.Record().end()), switches);
    EXPECT_EQ(state->GameState, nullptr);
    EXPECT_EQ(state->Show, nullptr);
}

TEST(BattleRulesStateTest, AResetKeepsTheLinksAndRebuildsTheRest)
{
    // The state holds plain pointers to these locals. They are declared before it, so they are
    // destroyed after it.
    FGameState game;
    std::uint32_t seed = 5;
    Support::FRecordingBattleShow show;
    const FBattleProgram program;
    const FArctangentTable arctangents{};
    const FBytes growth = Support::PatternBytes(64, 1);
    FBattleSetup setup;
    const FBytes setupBytes = Support::PatternBytes(61, 2);
    // std::copy checks no bounds, so the setup's record must have room for all 61 bytes.
    std::copy(setupBytes.begin(), setupBytes.end(), setup.Record().begin());

    const auto state = std::make_unique<FBattleRulesState>();
    state->GameState = &game;
    state->Random = &seed;
    state->Show = &show;
    state->Program = &program;
    state->ArctangentTable = &arctangents;
    state->GrowthTable = growth;
    state->OpeningByte = 3;
    state->FromHost = 1;
    state->FixSwitches = FBattleFixSwitches(setup);
    // What a battle leaves behind.
    state->PartyMembers = {1, 2, 3};
    state->Combatants[4].Hp = 900;
    state->Slots[2].PlaceX = -40;
    // This is the last of the 512 variables, as 439 is the last of the 440 abilities below: a
    // reset that stops short of an array's end is caught.
    state->EventVariables[511] = 7;
    state->Events.Mode = 2;
    // Some defaults are not 0, so zeroing is not enough: this width must go from 30 back to 16,
    // StartValue8 from 0 to 255 and StatAttacker from 2 to 255.
    state->Events.WindowWidth = 30;
    state->Events.Window.emplace(15, 3);
    state->Abilities[439].Word0 = 0x8000;
    state->Flow.FlowDepth = 4;
    state->Flow.StartValue8 = 0;
    state->StatAttacker = 2;
    state->Performances[31].Kind = 12;
    state->Performances[31].AfterKind = 0;
    state->PerformanceCount = 32;
    state->MarkerSlots[8] = {100, 200, 1, 0};
    state->FaultCode = 16;
    state->EndFlags = 1;

    const FBattleFormation formation = CopyFormationRecord(Support::PatternBytes(32, 6));
    const FBytes scene = Support::PatternBytes(3000, 7);
    // The scene's bytes are not copied by the reset, so they must outlive the state's use of them.
    state->Reset(formation, scene);

    EXPECT_EQ(state->GameState, &game);
    EXPECT_EQ(state->Random, &seed);
    EXPECT_EQ(state->Show, &show);
    EXPECT_EQ(state->Program, &program);
    EXPECT_EQ(state->ArctangentTable, &arctangents);
    EXPECT_EQ(state->OpeningByte, 3);
    EXPECT_EQ(state->FromHost, 1);
    // Building the switches again from the same setup gives the expected value; the reset must not
    // put back the defaults of a state made without a setup.
    EXPECT_EQ(state->FixSwitches, FBattleFixSwitches(setup));
    EXPECT_EQ(state->Formation, formation);
    // Equal addresses, not just equal contents, show that the state refers to the caller's buffer.
    EXPECT_EQ(state->SceneBytes.data(), scene.data());
    EXPECT_EQ(state->SceneBytes.size(), scene.size());
    // The growth table's link is empty until the rules host sets it.
    EXPECT_TRUE(state->GrowthTable.empty());
    ExpectDefaults(*state, true);
    EXPECT_EQ(state->HostBlock, nullptr);

    // A second reset gives the same record.
    state->Reset(formation, scene);
    // The first reset turned the slots' 127 into 0. The second must leave that 0 and not bring
    // back the values of construction.
    ExpectDefaults(*state, true);
    EXPECT_EQ(state->FixSwitches, FBattleFixSwitches(setup));
}

TEST(BattleRulesStateTest, CopiesTakeTheEventWindowAlong)
{
    const auto state = std::make_unique<FBattleRulesState>();
    state->Events.Window.emplace(21, 4);
    // The queued text gives the window one page, so the copy can be checked for the window's
    // contents and not only for its presence.
    state->Events.Window->QueueText(FBytes{0x21, 0});
    state->Combatants[0].Hp = 12;
    const auto copy = std::make_unique<FBattleRulesState>(*state);
    ASSERT_TRUE(copy->Events.Window.has_value());
    EXPECT_EQ(copy->Events.Window->Width, state->Events.Window->Width);
    EXPECT_EQ(copy->Events.Window->Pages.size(), 1u);
    EXPECT_EQ(copy->Combatants[0].Hp, 12);

    const auto other = std::make_unique<FBattleRulesState>();
    *other = *copy;
    // Assignment has to create a window in a state that had none, and below remove it again when
    // the source has none.
    EXPECT_TRUE(other->Events.Window.has_value());
    *other = FBattleRulesState();
    EXPECT_FALSE(other->Events.Window.has_value());
}

TEST(BattleRulesStateTest, AbilityIndicesAndFaults)
{
    EXPECT_TRUE(FBattleRulesState::IsAbilityIndexInList(0));
    EXPECT_TRUE(FBattleRulesState::IsAbilityIndexInList(439));
    // 440 is the number of abilities, so it is the first index outside the list. 0xFFFFFFFF is
    // what -1 becomes as an unsigned value and must fail too.
    EXPECT_FALSE(FBattleRulesState::IsAbilityIndexInList(440));
    EXPECT_FALSE(FBattleRulesState::IsAbilityIndexInList(0xFFFFFFFF));
    // The sums pin the layout of the ability list: two gear strides past GearFirst is 198, and
    // CommonFirst is 240, so both results stay below 440.
    EXPECT_EQ(BattleAbilities::GearFirst + 2 * BattleAbilities::GearStride + 40, 238u);
    EXPECT_EQ(BattleAbilities::CommonFirst + 97, 337u);

    const auto state = std::make_unique<FBattleRulesState>();
    state->SetFault(EBattleFault::BadFormationPlace);
    // The codes are checked as plain numbers, so renumbering the enumeration fails here. 0 is kept
    // for no fault, which HasFault relies on.
    EXPECT_EQ(state->FaultCode, 8);
    EXPECT_TRUE(state->HasFault());
    state->SetFault(EBattleFault::ShowStopped); // a later fault overwrites an earlier one
    EXPECT_EQ(state->FaultCode, 28);
}

} // namespace
} // namespace Varnoth
