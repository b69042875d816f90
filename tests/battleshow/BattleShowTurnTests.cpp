// Whole turns on the show over the maximal battle, driven frame by frame as the rules drive it (the command
// stack's run after an end of frame that finished, the frame step, the end of frame): a playback walks its
// performer out along the route, plays records on sprites and on a model slot's actor, walks it home,
// collapses the fallen and readies the next turn. Records are written straight into the rules state.

#include "core/battle/BattleRulesState.h"
#include "core/battleshow/BattlePerformance.h"
#include "core/battleshow/BattleShow.h"
#include "tests/support/battleshow/BattleShowFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleShowFixture;

constexpr std::int32_t Whole = 65536;

// The fixture's battle begun and stood ready (the sprite load job done), every character's attacks read
// from the battle sprite file the fixture places.
struct FTurnBench
{
    FTurnBench()
    {
        for (FCharacterSpriteFiles& files : Fixture.SpriteFiles.Characters)
            files.Attacks = FBattleShowFixture::CharacterSpriteFile;
        Fixture.BeginMaximalBattle();
        for (std::int32_t frame = 0; frame < 100 && !Show.IsReady(); ++frame)
            Frame();
        if (!Show.IsReady() || Show.State.FaultCode != 0)
            throw std::runtime_error("the battle does not stand ready");
        Rules.MarkerSlots.fill(FRouteWaypoint{});
    }

    // One frame as the rules run it: the command stack once the last end of frame finished, the frame
    // step, the end of frame.
    void Frame()
    {
        if (LastEnd)
            Show.RunRoutines();
        Show.StepFrame(0, 0, 0);
        LastEnd = Show.EndFrameSlot();
        ++Count;
    }

    FSprite* Actor(std::int32_t slot)
    {
        return Show.State.SpriteActors.ActorSprite(static_cast<std::uint32_t>(slot));
    }

    FBattleShowFixture Fixture;
    FBattleShow& Show = *Fixture.Show;
    FBattlePerformance& Performance = Show.State.Performance;
    FBattleRulesState& Rules = Fixture.Rules.Rules();
    bool LastEnd = true;
    std::int32_t Count = 0;
};

std::uint16_t Bit(std::int32_t n)
{
    return static_cast<std::uint16_t>(1u << n);
}

std::array<std::int16_t, 3> Point(std::int16_t x, std::int16_t z)
{
    return {x, 0, z};
}

// Slot 0 performs against slot 3 (the enemy whose actor follows the scene's model): it runs along the
// route's one waypoint (40, 30) to the stop point 80 short of its goal at (500, 3000), plays its attack
// file's animation 4, slot 1 plays its own animation 6, slot 3's actor takes next animation 5 (code 252),
// then the performer walks home (code 254); slot 1 has fallen and collapses as the turn ends, and slot 1 is
// readied for the next turn. The fixture's animations hold at once, so every animation's end handler is
// told on the frame it starts and the walk home moves no one.
TEST(BattleShowTurnTest, AWholeTurnWalksOutPerformsWalksHomeCollapsesAndReadiesTheNextTurn)
{
    FTurnBench bench;
    FBattleShow& show = bench.Show;
    FBattleShowState& state = show.State;
    FBattlePerformance& performance = bench.Performance;
    FBattleSpriteActors& actors = state.SpriteActors;
    FBattleRulesState& rules = bench.Rules;
    rules.MarkerSlots[1] = {40, 30, 0, 0};
    const auto record = [&rules](std::size_t n, std::uint8_t actor, std::uint16_t targets, std::uint8_t kind,
                                 std::uint16_t value = 0)
    {
        FPerformanceRecord& r = rules.Performances[n];
        r = {};
        r.Actor = actor;
        r.TargetBits = targets;
        r.Kind = kind;
        r.Message = value;
    };
    record(0, 0, Bit(3), 4);
    record(1, 1, Bit(0), 6);
    record(2, 3, Bit(0), 252, 5);
    record(3, 0, Bit(3), 254);
    rules.MessageBlockMask = Bit(1); // the fallen
    // The party stands at its idle (animation 1) before the turn.
    for (std::int32_t slot : {0, 1, 2})
        state.SpriteEngine.PlayAnimation(*bench.Actor(slot), 1);
    FSprite& performer = *bench.Actor(0);
    FSprite& second = *bench.Actor(1);
    FSprite& model = *bench.Actor(3);
    ASSERT_EQ(model.File, nullptr); // the slot's actor follows its battle object
    EXPECT_EQ(model.X, 500 * Whole);
    EXPECT_EQ(model.Z, 3000 * Whole);
    const std::vector<FShowDrawOrderEntry> withFade{
        {ShowDrawKind::Boundary, 0, 4095}, {ShowDrawKind::Fade, 0, 2}, {ShowDrawKind::Hud, 0, 1}};

    // The playback waits two frames before it is set up; its performer's attack file is read then.
    EXPECT_FALSE(show.StartPlayback(0, 0, 0, 1));
    bench.Frame();
    ASSERT_EQ(performance.CommandStack.Count, 1);
    EXPECT_EQ(performance.CommandStack.Frames[0].Kind,
              static_cast<std::uint8_t>(ERoutineKind::BeginPlayback));
    EXPECT_FALSE(performance.PlaybackActive);

    // The walk out: on the waypoint, then running for the stop point.
    bench.Frame();
    EXPECT_TRUE(performance.PlaybackActive);
    EXPECT_EQ(actors.Performer.Get(), &performer);
    EXPECT_EQ(performer.Link.Get(), &model);
    EXPECT_EQ(performance.EffectSlot, 0);
    ASSERT_NE(performance.CurrentEffect, nullptr);
    EXPECT_EQ(performer.X, 40 * Whole);
    EXPECT_EQ(performer.Z, 30 * Whole);
    EXPECT_EQ(performer.Words, Point(420, 3000));
    EXPECT_EQ(performer.AnimationNumber(), 3);
    EXPECT_EQ(performance.WalkState, static_cast<std::int32_t>(EWalkState::Approach));
    EXPECT_EQ(performance.RouteIndex, 2);

    // Arrived, the two face each other and record 0 plays the attack file's animation 4 (as ~4).
    bench.Frame();
    EXPECT_EQ(performer.X, 420 * Whole);
    EXPECT_EQ(performer.Z, 3000 * Whole);
    EXPECT_EQ(model.Facing, 2048);
    EXPECT_EQ(performer.AnimationNumber(), ~4);
    EXPECT_EQ(actors.CurrentPerformance, 1);
    EXPECT_EQ(performance.WalkState, static_cast<std::int32_t>(EWalkState::AwaitArrival));
    EXPECT_EQ(state.Published.DrawOrder, withFade);

    // Record 1 on the second sprite, its own animation 6; the performer back at its default.
    bench.Frame();
    EXPECT_EQ(second.AnimationNumber(), 6);
    EXPECT_EQ(performer.AnimationNumber(), performer.DefaultAnimation());
    EXPECT_EQ(actors.CurrentPerformance, 2);

    // Record 2 on the model slot's actor: its next animation byte.
    bench.Frame();
    EXPECT_EQ(model.DefaultAnimation(), 5);
    EXPECT_EQ(actors.CurrentPerformance, 3);
    EXPECT_TRUE(performance.Arrived);

    // Record 3: the walk home toward slot 0's place (0, 0).
    bench.Frame();
    EXPECT_EQ(performance.WalkState, static_cast<std::int32_t>(EWalkState::ReturnHome));
    EXPECT_EQ(performer.Words, Point(0, 0));
    EXPECT_EQ(performer.AnimationNumber(), 4);
    EXPECT_EQ(performer.Listener, &performance.ArrivalNotice);
    EXPECT_EQ(actors.CurrentPerformance, 3); // the walk home is no record of its own

    // Home: the turn is over and its end begins on the turn stack; the fallen collapses.
    bench.Frame();
    EXPECT_EQ(performance.WalkState, static_cast<std::int32_t>(EWalkState::TurnOver));
    EXPECT_FALSE(bench.LastEnd);
    ASSERT_EQ(performance.TurnStack.Count, 4);
    EXPECT_EQ(performance.TurnStack.Frames[2].Kind, static_cast<std::uint8_t>(ERoutineKind::EndTurn));
    EXPECT_EQ(performance.TurnStack.Frames[3].Kind, static_cast<std::uint8_t>(ERoutineKind::Collapse));
    EXPECT_EQ(second.AnimationNumber(), 21);
    EXPECT_EQ(performance.CollapsedMask, Bit(1));
    EXPECT_TRUE(performance.PlaybackActive);

    // The end of the turn: the playback over and slot 1 (the playback's tail) readied with its attacks.
    bench.Frame();
    EXPECT_TRUE(bench.LastEnd);
    EXPECT_EQ(performance.TurnStack.Count, 0);
    EXPECT_EQ(performance.CommandStack.Count, 0);
    EXPECT_FALSE(performance.PlaybackActive);
    EXPECT_EQ(state.Popups.Enabled, 0);
    EXPECT_EQ(state.Camera.Pitch, 192);
    EXPECT_EQ(performance.EffectSlot, 1);
    EXPECT_EQ(second.AnimationNumber(), 21);
    EXPECT_EQ(state.Published.DrawOrder, withFade);
    EXPECT_EQ(state.FaultCode, 0) << state.FaultText;

    // Quiet frames follow: nothing more is performed and the opening fade ends.
    for (std::int32_t frame = 0; frame < 12; ++frame)
        bench.Frame();
    EXPECT_EQ(actors.CurrentPerformance, 3);
    EXPECT_EQ(performance.TurnStack.Count, 0);
    EXPECT_EQ(state.Published.DrawOrder, (std::vector<FShowDrawOrderEntry>{{ShowDrawKind::Boundary, 0, 4095},
                                                                           {ShowDrawKind::Hud, 0, 1}}));
    EXPECT_EQ(state.FaultCode, 0) << state.FaultText;
}

} // namespace
} // namespace Varnoth
