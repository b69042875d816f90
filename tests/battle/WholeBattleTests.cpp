// Whole battles through the rules host: created from a fixture disc, stepped one frame at a time with the
// player's presses queued on the console's pad queue, until the result or a frame cap. The test plays the
// show's part where the show answers the rules (the recording show is ready, idle and over its waits).

#include "core/battle/BattleRules.h"
#include "core/state/BalanceScales.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/AiScriptAssembler.h"
#include "tests/support/battle/BattleInputFixture.h"
#include "tests/support/battle/EventScriptAssembler.h"
#include "tests/support/battle/RulesHostFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FRulesHostFixture;
using Support::FRulesHostWorld;

constexpr int FrameCap = 20000;
constexpr std::uint64_t RecordExperience = 60;
constexpr std::uint64_t RecordToNext = 68;
constexpr std::uint64_t RecordSecondToNext = 72;
constexpr std::uint64_t RecordLevel = 98;
constexpr std::uint64_t PartyPointsPerTurn = 23;
// The ring's state once the HUD has opened it, and the one the member's command sets while it opens.
constexpr std::uint8_t RingOpen = 1;
constexpr std::uint8_t RingOpening = 3;
// The turn step that waits for the show to announce an enemy's action.
constexpr std::uint8_t WaitAnnouncedStep = 25;
constexpr std::uint8_t EnemySlot = 3;

// A scene whose eight enemy types have scripts that end at once; type 0 is the battle's enemy.
Support::FBattleSceneSpec OneEnemyScene(std::uint16_t hp, std::uint16_t status, std::uint32_t experience,
                                        std::uint16_t money)
{
    Support::FBattleSceneSpec spec;
    const FBytes body{0xFF, 0, 0, 0};
    for (std::size_t k = 0; k < BattleEnemyTypeCount; ++k)
        spec.Scripts[k] = Support::MakeEnemyScript({8, 8, 0xFFFF, 0xFFFF}, body);
    FCombatant& enemy = spec.Enemies[0];
    enemy.Hp = hp;
    enemy.HpMax = hp == 0 ? 1 : hp;
    enemy.Status() = status;
    enemy.RewardExperience = experience;
    enemy.RewardMoney = money;
    enemy.Char88[2] = 5; // speed
    return spec;
}

FRulesHostWorld OneEnemyWorld(std::uint16_t hp, std::uint16_t status, std::uint32_t experience = 0,
                              std::uint16_t money = 0)
{
    FRulesHostWorld world;
    world.Scene = OneEnemyScene(hp, status, experience, money);
    world.EnemyTypes[0] = 0;
    world.LevelRequirements = {10, 20, 40, 80, 160};
    return world;
}

std::unique_ptr<FBattleRules> CreateHost(FRulesHostFixture& f)
{
    TResult<std::unique_ptr<FBattleRules>> host = f.Create();
    if (!host)
    {
        ADD_FAILURE() << host.ErrorText();
        return nullptr;
    }
    return std::move(host).Value();
}

// Steps until phase 10 or the cap; `beforeFrame` plays the show's part before each frame. During the
// battle end every frame carries a confirm press for the result screen. The frames stepped.
int RunBattle(FRulesHostFixture& f, FBattleRules& r,
              const std::function<void(FBattleRules&)>& beforeFrame = {})
{
    int frames = 0;
    while (r.Phase != FBattleRules::FinalPhase && frames < FrameCap)
    {
        if (beforeFrame)
            beforeFrame(r);
        if (r.Phase == 8)
            Support::PushPadPress(f.Pads, GameButtons::Cross);
        r.Step();
        ++frames;
    }
    return frames;
}

std::uint32_t CharacterLong(const FGameState& game, std::uint64_t field)
{
    const std::uint64_t at = CharacterRecordOffset(FRulesHostFixture::Member, field);
    return std::uint32_t{ReadStateWord(&game, at)} | std::uint32_t{ReadStateWord(&game, at + 2)} << 16;
}

std::uint8_t StockInGame(const FGameState& game)
{
    return GetStateSpanAlt(game, 0)[0];
}

TEST(WholeBattleTest, TheEnemyDownAtTheStartIsAWinWithRewardsAndTheResultScreen)
{
    // The enemy enters the battle down: the able check of the opening ends it as won, and the rewards,
    // the level rise and the result screen's pages run to the result.
    constexpr std::uint32_t Experience = 30;
    constexpr std::uint16_t Money = 50;
    for (const std::uint8_t rate : {0, 2})
    {
        SCOPED_TRACE(int{rate});
        FRulesHostFixture f(OneEnemyWorld(40, 0x8000, Experience, Money));
        f.Setup.SetBalance(1, rate); // "balance.gold"
        WriteStateQuad(&f.Game, CharacterRecordOffset(FRulesHostFixture::Member, RecordToNext), 10);
        WriteStateQuad(&f.Game, CharacterRecordOffset(FRulesHostFixture::Member, RecordSecondToNext), 100000);
        const std::uint32_t gold = GetGold(f.Game);
        const std::unique_ptr<FBattleRules> host = CreateHost(f);
        ASSERT_NE(host, nullptr);
        FBattleRules& r = *host;

        const int frames = RunBattle(f, r,
                                     [](FBattleRules& rules)
                                     {
                                         // The battle used one of the item's three.
                                         if (rules.Phase >= 1 && rules.Phase < 8)
                                             rules.State.ItemLists[1][0] = FRulesHostFixture::ItemCount - 1;
                                     });
        EXPECT_LT(frames, FrameCap);
        EXPECT_EQ(r.State.FaultCode, 0);
        ASSERT_EQ(r.ResultTaken, 1);
        EXPECT_EQ(r.Result[0], 1);
        EXPECT_EQ(r.Result[3], 0);
        EXPECT_EQ(r.State.RewardsGiven, 1);
        EXPECT_EQ(GetGold(f.Game), gold + ScaleBattleReward(Money, rate));
        EXPECT_EQ(r.State.MoneyGained, ScaleBattleReward(Money, rate));
        EXPECT_GT(CharacterLong(f.Game, RecordExperience), 0u);
        EXPECT_EQ(ReadStateByte(&f.Game, CharacterRecordOffset(FRulesHostFixture::Member, RecordLevel)), 2);
        EXPECT_EQ(StockInGame(f.Game), FRulesHostFixture::ItemCount - 1);
        EXPECT_EQ(r.State.EndRunning, 0);
        EXPECT_FALSE(r.IsRunning());
    }
}

TEST(WholeBattleTest, AFoughtBattleEndsWhenTheEnemyIsDown)
{
    // The member attacks on foot with the cheapest button (one point a press, three points a turn); the
    // enemy's action script acts on the member every turn. The enemy's eight points of hp fall over
    // several turns.
    Support::FAiScriptAssembler ai;
    ai.Op(Support::AiOp::CommandByte, 1, 15).Op(Support::AiOp::CommandWord, 6, 1, 0);
    ai.Op(Support::AiOp::CommandByte, 0, 1).End();
    FRulesHostWorld world = OneEnemyWorld(8, 0, 30, 50);
    world.Scene->Scripts[0] = ai.Script();
    world.OpenRoutes = true;
    FRulesHostFixture f(world);
    WriteStateByte(&f.Game, PartyRecordOffset(FRulesHostFixture::Member, PartyPointsPerTurn), 3);
    WriteStateQuad(&f.Game, CharacterRecordOffset(FRulesHostFixture::Member, RecordToNext), 10);
    WriteStateQuad(&f.Game, CharacterRecordOffset(FRulesHostFixture::Member, RecordSecondToNext), 100000);
    const std::uint32_t gold = GetGold(f.Game);
    const std::unique_ptr<FBattleRules> host = CreateHost(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;

    int enemyTurns = 0;
    int memberTurns = 0;
    bool pressNow = true;
    const int frames = RunBattle(f, r,
                                 [&](FBattleRules& rules)
                                 {
                                     FBattleRulesState& s = rules.State;
                                     if (s.Flow.RingState[0] == RingOpening)
                                     {
                                         s.Flow.RingState[0] = RingOpen;
                                         ++memberTurns;
                                     }
                                     if (rules.Phase == 6 && s.PartyTurn != 0 && s.TurnAnnounced == 0)
                                     {
                                         if (s.ComboFinished != 0)
                                             s.AnnounceActiveMember();
                                         else if (pressNow)
                                             Support::PushPadPress(f.Pads, GameButtons::Triangle);
                                         pressNow = !pressNow;
                                     }
                                     if (s.TurnStep == WaitAnnouncedStep && s.TurnAnnounced == 0)
                                     {
                                         EXPECT_EQ(s.TurnSlot, EnemySlot);
                                         EXPECT_EQ(s.TargetMask, 1);
                                         s.AnnounceActiveMember();
                                         ++enemyTurns;
                                     }
                                 });
    EXPECT_LT(frames, FrameCap);
    EXPECT_EQ(r.State.FaultCode, 0);
    EXPECT_GE(memberTurns, 2);
    EXPECT_GE(enemyTurns, 1);
    EXPECT_EQ(r.State.Combatants[EnemySlot].Hp, 0);
    ASSERT_EQ(r.ResultTaken, 1);
    EXPECT_EQ(r.Result[0], 1);
    EXPECT_EQ(r.State.RewardsGiven, 1);
    EXPECT_EQ(GetGold(f.Game), gold + r.State.MoneyGained);
    EXPECT_GT(r.State.MoneyGained, 0u);
    EXPECT_GT(CharacterLong(f.Game, RecordExperience), 0u);
    EXPECT_EQ(ReadStateByte(&f.Game, CharacterRecordOffset(FRulesHostFixture::Member, RecordLevel)), 2);
    EXPECT_EQ(StockInGame(f.Game), FRulesHostFixture::ItemCount);
}

TEST(WholeBattleTest, AnEventEndsTheBattleAndChainsAnotherWithoutRewards)
{
    Support::FEventScriptAssembler script;
    script.AddActor({0, 0});
    // Passes repeat until a countdown is set: 34 ends the sequence with this pass (55's stop of the events
    // is only looked at when a sequence begins).
    script.Op(34);
    script.Op(36).Immediate(4).Immediate(2); // the chained formation 4 of kind 2
    script.Op(55);
    script.Op(0);
    FRulesHostWorld world = OneEnemyWorld(40, 0, 30, 50);
    world.Events = {{script.Build(), {}}};
    FRulesHostFixture f(world);
    f.SetEventScript(0);
    const std::uint32_t gold = GetGold(f.Game);
    const std::unique_ptr<FBattleRules> host = CreateHost(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;

    EXPECT_LT(RunBattle(f, r), FrameCap);
    EXPECT_EQ(r.State.FaultCode, 0);
    ASSERT_EQ(r.ResultTaken, 1);
    EXPECT_EQ(r.Result[0], 1);
    EXPECT_EQ(r.Result[1], 5);
    EXPECT_EQ(r.Result[2], 2);
    EXPECT_EQ(r.Result[3], 1);
    EXPECT_EQ(r.State.RewardsGiven, 0);
    EXPECT_EQ(GetGold(f.Game), gold);
    EXPECT_EQ(CharacterLong(f.Game, RecordExperience), 0u);
}

TEST(WholeBattleTest, AnEscapeWritesTheStocksBackWithoutRewards)
{
    // The escape is set once the turn loop runs (the ring's escape entry needs the show's HUD).
    FRulesHostFixture f(OneEnemyWorld(40, 0, 30, 50));
    const std::uint32_t gold = GetGold(f.Game);
    const std::unique_ptr<FBattleRules> host = CreateHost(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;

    EXPECT_LT(RunBattle(f, r,
                        [](FBattleRules& rules)
                        {
                            if (rules.Phase == 5 && rules.State.EndFlags == 0)
                            {
                                rules.State.ItemLists[1][0] = 1;
                                rules.State.EndFlags = 64;
                            }
                        }),
              FrameCap);
    EXPECT_EQ(r.State.FaultCode, 0);
    ASSERT_EQ(r.ResultTaken, 1);
    EXPECT_EQ(r.Result[0], 64);
    EXPECT_EQ(r.State.RewardsGiven, 0);
    EXPECT_EQ(GetGold(f.Game), gold);
    EXPECT_EQ(CharacterLong(f.Game, RecordExperience), 0u);
    EXPECT_EQ(StockInGame(f.Game), 1);
}

TEST(WholeBattleTest, ThePartyDownIsADefeat)
{
    // The member is set down once the set-up has placed it, before the opening ends.
    FRulesHostFixture f(OneEnemyWorld(40, 0, 30, 50));
    const std::uint32_t gold = GetGold(f.Game);
    const std::unique_ptr<FBattleRules> host = CreateHost(f);
    ASSERT_NE(host, nullptr);
    FBattleRules& r = *host;
    r.State.Combatants[0].Status() = 0x8000;

    EXPECT_LT(RunBattle(f, r), FrameCap);
    EXPECT_EQ(r.State.FaultCode, 0);
    ASSERT_EQ(r.ResultTaken, 1);
    EXPECT_EQ(r.Result[0], 129);
    EXPECT_EQ(r.State.RewardsGiven, 0);
    EXPECT_EQ(GetGold(f.Game), gold);
}

} // namespace
} // namespace Varnoth
