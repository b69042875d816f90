// A whole set-up of a synthetic battle through its four steps and the battle-start fix-ups, checked
// against values worked out by hand; and the set-up's faults and edge cases.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleScene.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FRulesFixture;
using Support::FTestMember;

constexpr std::uint32_t Seed = 4321;

struct FSetUpWorld
{
    std::unique_ptr<FRulesFixture> Fixture = std::make_unique<FRulesFixture>(Seed);
    std::unique_ptr<FBattleDataFile> Data = std::make_unique<FBattleDataFile>();
    FBattleSceneFile Scene;
    FBattleProgram Program;
    FBattlePartyContext Context;
};

// Members 1 (gear 2) and 9 (no gear) in slots 0 and 1; two enemies of type 0 on formation entry 3, the
// second hidden; command 7 for every member by the formation's flag 0x40.
FSetUpWorld MakeWorld()
{
    FSetUpWorld w;
    FTestMember a;
    a.Character = 1;
    a.Gear = 2;
    a.Hp = 100;
    a.HpMax = 990;
    a.Ep = 10;
    a.EpMax = 90;
    a.Stats[2] = 14;
    a.Level = 50;
    a.GearHpMax = 1000;
    a.GearSpeed = 10;
    a.RankWord = 0x0010;
    a.StageByte = 3;
    FTestMember b;
    b.Character = 9;
    b.Hp = 50;
    b.HpMax = 60;
    b.Stats[2] = 7;
    const FTestMember members[] = {a, b};
    FRulesFixture& f = *w.Fixture;
    f.Game = Support::MakePartyState(members, {1, 9, 255});
    const FMutableByteSpan one = Support::CharacterRecordOf(f.Game, 1);
    one[42] = 4;     // speed bonus: 18, held at 16
    one[48] = 2;     // HP percentage
    one[49] = 5;     // points percentage
    one[122] = 0xF0; // command-lock word
    const FMutableByteSpan gear2 = Support::GearRecordOf(f.Game, 2);
    gear2[79] = 45; // the special-cost percentage
    gear2[80] = 1;  // replaces the stage's first adjustment
    SetHeaderWord(f.Game, 0x1234);

    Support::SetStateItem(f.Game, 0, 0, 5, 150);
    Support::SetStateItem(f.Game, 0, 1, 7, 0);
    Support::SetStateItem(f.Game, 0, 2, 60, 4);
    Support::SetStateItem(f.Game, 0, 3, 48, 2);
    Support::SetStateItem(f.Game, 1, 0, 55, 3);
    Support::SetStateItem(f.Game, 1, 1, 80, 1);
    Support::SetStateItem(f.Game, 1, 2, 50, 9);

    const FMutableByteSpan formation = f->Formation.Record();
    formation[1] = 0x40;
    formation[4] = 1;
    formation[5] = 1;
    for (std::size_t k = 0; k < 8; ++k)
        formation[7 + k] = k < 2 ? 0 : 0x7F;
    formation[16] = 0x81;
    formation[23] = 3;
    formation[24] = 3;
    f->FromHost = 1;
    f->Stage = Support::MakeTestStageLayout(5);
    const FMutableByteSpan stage = f->Stage.Record();
    stage[320 + 64 * 1 + 8 * 3] = 0; // place 1 reaches place 3
    stage[320 + 64 * 3 + 8 * 1] = 0; // and back
    for (std::size_t i = 0; i < 4; ++i)
        stage[832 + i] = i == 0 ? 12 : 0;

    Support::FBattleSceneSpec spec = Support::MakeTestSceneSpec(3);
    spec.Enemies[0].Char52 = 0;
    spec.Enemies[0].Char88[2] = 5;
    spec.Enemies[0].Char124[0] = 0;
    spec.Enemies[0].Extra16[2] = 0;
    w.Scene = ReadBattleSceneEnemies(Support::BuildBattleScene(spec)).Value();

    w.Data->CharacterAbilities[9][5].Flags() = 1;
    w.Data->CharacterAbilities[9][5].ShownNumber() = 20;
    for (std::size_t j = 0; j < 16; ++j)
        StoreU16Le(w.Program.Record().data() + FBattleProgram::Words16At + 2 * j, j == 7   ? 0x8000
                                                                                  : j == 8 ? 0x4000
                                                                                           : 0xFFFF);
    f->Program = &w.Program;
    w.Context.CharacterOptions.A = 1; // 9 is shown as 2
    return w;
}

void SetUpWholly(FSetUpWorld& w)
{
    FBattleRulesState& rules = w.Fixture->Rules();
    for (std::uint8_t kind = 0; kind < 3; ++kind)
        rules.SetUpStep(kind, *w.Data, w.Scene, w.Context);
    rules.BeginBattleFixups();
}

TEST(BattleSetUpStepsTest, AWholeSetUpAgainstValuesWorkedByHand)
{
    FSetUpWorld w = MakeWorld();
    SetUpWholly(w);
    FRulesFixture& f = *w.Fixture;
    const FBattleRulesState& s = f.Rules();
    ASSERT_EQ(s.FaultCode, 0);

    // The party.
    EXPECT_EQ(s.PartyMembers, (std::array<std::uint8_t, 3>{1, 9, 127}));
    EXPECT_EQ(s.PartyCount, 2);
    const FCombatant& a = s.Combatants[0];
    EXPECT_EQ(a.Hp, 199);     // 100 + 2 x 990 / 20
    EXPECT_EQ(a.HpMax, 999);  // 1,089 held at 999
    EXPECT_EQ(a.Ep(), 32);    // 10 + 5 x 90 / 20
    EXPECT_EQ(a.EpMax(), 99); // 112 held at 99
    EXPECT_EQ(a.Char88[2], 16);
    EXPECT_EQ(a.Extra16, (std::array<std::uint8_t, 3>{5, 5, 0}));
    EXPECT_EQ(a.Extra1, 3);
    EXPECT_EQ(s.DisplayBlocks[0].HpMax, 990);
    EXPECT_EQ(s.DisplayBlocks[0].PointsMax, 90);
    EXPECT_EQ(s.DisplayBlocks[0].Stats[6], 14);
    EXPECT_EQ(s.Abilities[114 + 37].SpecialFuelCost(), 1000); // (2 x 45 x 100) / 9 in whole tens
    EXPECT_EQ(Support::PartyRecordOf(f.Game, 1)[4], 0x18);    // level 50 sets bit 3
    EXPECT_EQ(s.SlotRecords[0].PointsPerTurn, 3);
    EXPECT_EQ(s.SlotRecords[0].MemberBytes, (std::array<std::uint8_t, 2>{50, 1}));
    EXPECT_EQ(s.AbilityRemaps[0].Engaged, 0);
    EXPECT_EQ(s.AbilityRemaps[1].Engaged, 1);
    EXPECT_EQ(s.AbilityRemaps[1].Map[20], 5);
    EXPECT_EQ(s.AbilityRemaps[1].Map[6], 6);
    EXPECT_EQ(s.Abilities[38 + 5].ShownNumber(), 20);

    // Placements: two members on entry 1 and two enemies on entry 3 take variants 0 and 1.
    EXPECT_EQ(s.SlotPresent, (std::array<std::uint8_t, 11>{1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
    const auto expectPlace = [&](std::size_t slot, std::optional<FStagePoint> point, std::uint8_t variant)
    {
        ASSERT_TRUE(point);
        EXPECT_EQ(s.Slots[slot].CellPlace, variant) << slot;
        EXPECT_EQ(s.Slots[slot].PlaceX, point->X) << slot;
        EXPECT_EQ(s.Slots[slot].PlaceZ, point->Z) << slot;
    };
    expectPlace(0, s.Stage.GetPartyVariantPlacement(1, 0), 0);
    expectPlace(1, s.Stage.GetPartyVariantPlacement(1, 1), 1);
    expectPlace(3, s.Stage.GetEnemyVariantPlacement(3, 0), 0);
    expectPlace(4, s.Stage.GetEnemyVariantPlacement(3, 1), 1);
    EXPECT_EQ(s.PositionCells[1], (FPositionCell{2, 3}));
    EXPECT_EQ(s.PositionCells[11], (FPositionCell{2, 3}));
    EXPECT_EQ(s.Slots[4].Hidden, 0x80);
    EXPECT_EQ(s.Slots[4].Flag, 1);
    EXPECT_EQ(s.Slots[2].Character, 127);
    EXPECT_EQ(s.SlotByteBlock.SlotAiTag[3], 1);
    EXPECT_EQ(s.SlotByteBlock.SlotAiTag[5], 0x80);
    EXPECT_EQ(GetHeaderWord(f.Game), 0);

    // The enemies and their scripts.
    const std::uint32_t o = w.Scene.ScriptOffsets[0];
    EXPECT_EQ(s.EnemyScripts[0].ActionEntry, o + GetEnemyScriptWord(w.Scene, 0, 0).value());
    EXPECT_EQ(s.EnemyScripts[0].SpareEntry, o + GetEnemyScriptWord(w.Scene, 0, 1).value());
    EXPECT_EQ(s.AiHasReaction[0], GetEnemyScriptWord(w.Scene, 0, 2) != 0xFFFF);
    EXPECT_EQ(s.Combatants[3].Char88[2], 5);

    // Items: a count of 150 is 99 in the state and the list; an empty entry's number becomes 0.
    EXPECT_EQ(GetStateSpanAlt(f.Game, 0)[0], 99);
    EXPECT_EQ(GetStateSpan(f.Game, 0)[1], 0);
    const auto list = [&](std::size_t n, std::size_t count)
    { return std::vector<std::uint8_t>(s.ItemLists[n].begin(), s.ItemLists[n].begin() + count); };
    EXPECT_EQ(list(0, 3), (std::vector<std::uint8_t>{5, 48, 0}));
    EXPECT_EQ(list(1, 3), (std::vector<std::uint8_t>{99, 2, 0}));
    EXPECT_EQ(list(2, 3), (std::vector<std::uint8_t>{5, 48, 0}));
    EXPECT_EQ(list(3, 3), (std::vector<std::uint8_t>{55, 50, 0}));
    EXPECT_EQ(list(4, 3), (std::vector<std::uint8_t>{3, 9, 0}));

    // Command masks: the program's words AND the lock word; command 7 by the formation's flag.
    EXPECT_EQ(s.Flow.CommandMasks[0][0], 0x00F0);
    EXPECT_EQ(s.Flow.CommandMasks[0][7], 0x8000);
    EXPECT_EQ(s.Flow.CommandMasks[0][8], 0x0000);
    EXPECT_EQ(s.SavedCommandBits[0], 0x80F0);

    // The turn order and the counters: four waits (slots 0, 1, 3, 4), then draws of RandomBetween (0,
    // 10), bits 16 to 23 mod 11, until an unused slot comes up.
    std::uint32_t draws = 4;
    std::array<bool, 11> used{};
    for (std::size_t i = 0; i < 11; ++i)
    {
        std::uint8_t slot = 0;
        do
            slot =
                static_cast<std::uint8_t>(((Varnoth::Test::SeedAfterDraws(Seed, ++draws) >> 16) & 0xFF) % 11);
        while (used[slot]);
        used[slot] = true;
        EXPECT_EQ(s.TurnOrder[i], slot) << i;
    }
    EXPECT_EQ(f.Seed, Varnoth::Test::SeedAfterDraws(Seed, draws));
    EXPECT_EQ(s.TurnOrderPos, 0);
    const auto r = [&](std::uint32_t n)
    { return static_cast<std::int16_t>(Varnoth::Test::NthDraw(Seed, n) & 7); };
    const std::int16_t waits[] = {static_cast<std::int16_t>(25 - r(1)), static_cast<std::int16_t>(106 - r(2)),
                                  static_cast<std::int16_t>(124 - r(3)),
                                  static_cast<std::int16_t>(124 - r(4))};
    const std::int16_t shift = static_cast<std::int16_t>(1 - waits[0]);
    EXPECT_EQ(s.Countdown[0], 1);
    EXPECT_EQ(s.Countdown[1], waits[1] + shift);
    EXPECT_EQ(s.Countdown[3], waits[2] + shift);
    EXPECT_EQ(s.Countdown[4], waits[3] + shift);
    EXPECT_EQ(s.CountdownStart[0], waits[0]);
    EXPECT_EQ(s.Countdown[2], 255);

    // Targets: the member aims at the one enemy it sees; the enemy at the weaker member.
    EXPECT_EQ(s.Target[0], 3);
    EXPECT_EQ(s.Target[3], 1);

    // The fix-ups: 10 - 12 + 1 is 255 in a byte, then 16; the gear records' byte 116 for an early story.
    EXPECT_EQ(a.Gear152, 16);
    EXPECT_EQ(s.Combatants[1].Gear152, 16);
    EXPECT_EQ(s.StatAttacker, 1);
    EXPECT_EQ(f.Game.Record()[2027], 7);
    EXPECT_EQ(Support::GearRecordOf(f.Game, 0)[116], 10);
    EXPECT_EQ(Support::GearRecordOf(f.Game, 13)[116], 8);
    EXPECT_EQ(f.Game.Record()[4563], 88);
}

TEST(BattleSetUpStepsTest, FixedCompanionsAndThePartyOrder)
{
    FSetUpWorld w = MakeWorld();
    FRulesFixture& f = *w.Fixture;
    f->Formation.Record()[1] = 0x10;
    SetUpWholly(w);
    ASSERT_EQ(f->FaultCode, 0);
    EXPECT_EQ(f->PartyMembers, (std::array<std::uint8_t, 3>{1, 10, 10}));
    EXPECT_EQ(f->FixedCompanions, 1);
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(f->SlotRecords[k].SlotInGear, 1) << k;
        EXPECT_TRUE(f->Combatants[k].InGear()) << k;
        EXPECT_EQ(f->Slots[k].Cell, k);
    }
    EXPECT_EQ(f->Combatants[1].Hp, 100); // the placeholders
    EXPECT_EQ(f->Combatants[2].CommandBits, 0x1FBF);

    // The player's order puts member 9 first; its boarding flag comes from its own state slot.
    FSetUpWorld v = MakeWorld();
    v.Context.PartyOrder.Members = {2, 1, 0};
    v.Context.PartyOrder.Count = 2;
    v.Fixture->Game.Record()[8886 + 1] = 1;
    SetUpWholly(v);
    ASSERT_EQ(v.Fixture->Rules().FaultCode, 0);
    EXPECT_EQ(v.Fixture->Rules().PartyMembers, (std::array<std::uint8_t, 3>{9, 1, 127}));
    EXPECT_EQ(v.Fixture->Rules().Slots[0].GearFlag, 1);
    EXPECT_EQ(v.Fixture->Rules().Slots[1].GearFlag, 0);
}

TEST(BattleSetUpStepsTest, ACharacterByteOf255TakesGearZero)
{
    FSetUpWorld w = MakeWorld();
    SetUpWholly(w);
    // Member 9 pilots no gear (255): gear record 0 is its gear part.
    EXPECT_EQ(w.Fixture->Rules().Combatants[1].GearNumber(), 255);
    EXPECT_EQ(w.Fixture->Rules().Flow.CommandMasks[1][7], 0x8000);
}

TEST(BattleSetUpStepsTest, TheSetUpsFaults)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FSetUpWorld&)> Arrange;
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {"a gear above 18", [](FSetUpWorld& w) { Support::CharacterRecordOf(w.Fixture->Game, 1)[160] = 19; },
         10},
        {"a member above 10",
         [](FSetUpWorld& w)
         {
             SetPartySlots(w.Fixture->Game, {12, 255, 255});
             SetMemberMaskA(w.Fixture->Game, 0xFFFF);
             SetMemberMaskB(w.Fixture->Game, 0xFFFF);
         },
         0}, // not in the 0x7FF mask: no member at all
        {"a fixed companion above 10",
         [](FSetUpWorld& w)
         {
             w.Fixture->Rules().Formation.Record()[1] = 0x10;
             SetPartySlots(w.Fixture->Game, {12, 255, 255});
         },
         10},
        {"a formation entry above 7", [](FSetUpWorld& w) { w.Fixture->Rules().Formation.Record()[23] = 8; },
         8},
        {"an enemy type above 7", [](FSetUpWorld& w) { w.Fixture->Rules().Formation.Record()[7] = 8; }, 9},
        {"a character byte above 50",
         [](FSetUpWorld& w) { Support::CharacterRecordOf(w.Fixture->Game, 1)[86] = 51; }, 12},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSetUpWorld w = MakeWorld();
        c.Arrange(w);
        SetUpWholly(w);
        EXPECT_EQ(w.Fixture->Rules().FaultCode, c.Fault);
    }
}

TEST(BattleSetUpStepsTest, TheStoryCatchUpRunsOnce)
{
    FSetUpWorld w = MakeWorld();
    FGameState& game = w.Fixture->Game;
    SetStateWord(game, 0, 231);
    SetUpWholly(w);
    EXPECT_EQ(game.Record()[2207], 39);
    EXPECT_EQ(game.Record()[2105], 30);
    EXPECT_EQ(game.Record()[9050] & 0x80, 0x80);
    EXPECT_EQ(game.Record()[4563], 0); // a later story keeps the gears' bytes
    game.Record()[2207] = 1;
    game.Record()[2105] = 2;
    w.Fixture->Rules().SetUpPartyValues(w.Context.CharacterOptions);
    EXPECT_EQ(game.Record()[2207], 1);
    EXPECT_EQ(game.Record()[2105], 2);
}

TEST(BattleSetUpStepsTest, PartyValuesAtTheirLimits)
{
    FRulesFixture f;
    FCombatant m;
    m.HpMax = 990;
    m.Hp = 990;
    m.Char42[6] = 2;
    m.Char82 = 99;
    m.Char80 = 98;
    m.Char42[7] = 20;
    m.Char88[6] = 200;
    m.Char42[4] = 100; // 300 keeps its low byte: 44, then a quarter more: 55
    m.Char50 = 0x0100;
    m.Char52 = 0xFFFF;
    f->ApplyEquipment(m, 0);
    EXPECT_EQ(m.Hp, 999);
    EXPECT_EQ(m.HpMax, 999);
    EXPECT_EQ(m.Char80, 99);
    EXPECT_EQ(m.Char82, 99);
    EXPECT_EQ(m.Char88[6], 55);
    EXPECT_EQ(m.Char52, 0);

    // Bonuses only with the flag.
    FCombatant n;
    n.Char32 = {1, 2, 3, 4, 5};
    f->ApplyEquipment(n, 0);
    EXPECT_EQ(n.Char88[0], 0);
    f->ApplyEquipment(n, 1);
    EXPECT_EQ(n.Char88[0], 1);
    EXPECT_EQ(n.Char88[2], 5);
    EXPECT_EQ(n.Char88[4], 4);

    // A special-cost percentage of 0 leaves the first gear special's cost.
    FSetUpWorld w = MakeWorld();
    Support::GearRecordOf(w.Fixture->Game, 2)[79] = 0;
    w.Data->GearAbilities[2][37].SpecialFuelCost() = 777;
    SetUpWholly(w);
    EXPECT_EQ(w.Fixture->Rules().Abilities[114 + 37].SpecialFuelCost(), 777);
}

TEST(BattleSetUpStepsTest, TheCountersAfterTheFirstWaits)
{
    // An enemy whose flags word has 0x200 starts at 1 (with its flag word); the smallest counter is
    // brought to 1.
    FRulesFixture f(17);
    f.Place(0).Char88[2] = 16; // 25 - r
    f.Place(5).Char52 = 0x200;
    f.Place(6).Char88[2] = 1; // 160 - r
    f->SetUpTurnOrder();
    EXPECT_EQ(f->Countdown[5], 1);
    EXPECT_EQ(f->SlowPhase[5], 1);
    EXPECT_EQ(f->Countdown[0], f->CountdownStart[0]);
    EXPECT_EQ(f->Countdown[6], f->CountdownStart[6]);

    // With slot 0 absent the search starts from 0xFFFF, read signed: every counter moves by 2.
    FRulesFixture g(17);
    g.Place(6).Char88[2] = 1;
    g->SetUpTurnOrder();
    EXPECT_EQ(g->Countdown[6], g->CountdownStart[6] + 2);
    EXPECT_EQ(g->Countdown[0], 255);
}

} // namespace
} // namespace Varnoth
