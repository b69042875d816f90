// The smallest map entered from a disc and run frame by frame with the field drawing's fakes: the entry's
// phases, the input freeze, the player walking into a wall with the stored location behind it, the frame
// parity, and two runs of the same input ending in the same field.

#include "core/field/FieldSession.h"

#include "core/graphics/SpriteEngine.h"
#include "tests/support/field/SessionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint16_t HoldRight = 0x2000; // the game's pad word
constexpr std::uint16_t HoldLeft = 0x8000;

// A smallest-map session entered with the effect; the entry's fault fails the test.
struct FSmallestRun
{
    explicit FSmallestRun(FFieldEntryEffect effect = {0, 0, 1}, bool console = false)
        : Fixture(Support::MakeSmallestMapArchive())
    {
        if (console)
            Fixture.WithConsole();
        const FOptionalError entered = Fixture.Enter(effect);
        EXPECT_FALSE(entered) << entered.ErrorText();
    }

    // A frame with the buttons held; its fault, the script fault left behind or the sprite engine's
    // fault fails the test.
    void Step(std::uint16_t buttons = 0)
    {
        const FOptionalError error = Fixture.Step(buttons);
        ASSERT_FALSE(error) << "frame " << Frames << ": " << error.ErrorText();
        EXPECT_FALSE(Fixture.State().Fault.IsSet()) << "frame " << Frames;
        ASSERT_FALSE(Fixture.Session().ActorModels == nullptr);
        EXPECT_EQ(Fixture.Session().ActorModels->Engine().FaultCode, 0) << "frame " << Frames;
        ++Frames;
    }

    Support::FFieldSessionFixture Fixture;
    int Frames = 0;
};

TEST(FieldSessionRunTest, AnEntryWithoutEffectFadesInForThirtyTwoFramesThenRuns)
{
    FSmallestRun run;
    FFieldSession& session = run.Fixture.Session();
    EXPECT_EQ(session.Phase, EFieldPhase::EntryFade);
    EXPECT_EQ(session.PhaseFrames, 32);
    EXPECT_EQ(session.BlendLevel, 0x800000);
    EXPECT_EQ(session.State.Screen.BlendZoom, 4096);
    for (int frame = 1; frame <= 32; ++frame)
    {
        ASSERT_EQ(session.FrameLengthInVblanks(), 2) << "frame " << frame;
        run.Step();
        if (HasFatalFailure())
            return;
        // The blend runs down a step of 4.0 a frame and its zoom grows by 32.
        EXPECT_EQ(session.BlendLevel, 0x800000 - frame * 0x40000) << "frame " << frame;
        EXPECT_EQ(session.State.Screen.BlendZoom, 4096 + 32 * frame) << "frame " << frame;
        EXPECT_EQ(session.Phase, frame < 32 ? EFieldPhase::EntryFade : EFieldPhase::Running)
            << "frame " << frame;
    }
    EXPECT_TRUE(session.State.Entered);
    EXPECT_FALSE(session.State.Entering);
    run.Step();
    EXPECT_EQ(session.Phase, EFieldPhase::Running);
}

TEST(FieldSessionRunTest, AnEffectWithItsHighByteSetBlendsFirst)
{
    struct FCase
    {
        const char* Name;
        FFieldEntryEffect Effect;
        // The frames of the blend (phase 1, two blanks each), then of the fade (phase 0) before the field
        // runs.
        int BlendFrames;
        int FadeFrames;
    };
    const FCase cases[] = {
        // The blend runs down from 128.0 in steps of 4.0 and ends when it falls below 0; with the low byte
        // 0 the field runs at once.
        {"high byte alone", {0, 1, 1}, 33, 0},
        {"high byte 0x80", {0, 0x80, 1}, 33, 0},
        // With the low byte the entry goes on to the short fade of eight frames.
        {"both bytes", {1, 1, 1}, 33, 8},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSmallestRun run(c.Effect);
        FFieldSession& session = run.Fixture.Session();
        EXPECT_EQ(session.Phase, EFieldPhase::EntryBlend);
        for (int frame = 1; frame <= c.BlendFrames; ++frame)
        {
            ASSERT_EQ(session.Phase, EFieldPhase::EntryBlend) << "frame " << frame;
            EXPECT_EQ(session.FrameLengthInVblanks(), 2);
            run.Step();
            if (HasFatalFailure())
                return;
        }
        for (int frame = 1; frame <= c.FadeFrames; ++frame)
        {
            ASSERT_EQ(session.Phase, EFieldPhase::EntryFade) << "fade frame " << frame;
            run.Step();
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(session.Phase, EFieldPhase::Running);
    }
}

TEST(FieldSessionRunTest, TheInputFreezeEndsAfterFourTicks)
{
    FSmallestRun run;
    FFieldState& state = run.Fixture.State();
    const std::int32_t expected[] = {4, 3, 2, 1, 0, 0, 0};
    for (std::size_t tick = 0; tick < std::size(expected); ++tick)
    {
        EXPECT_EQ(state.InputFreeze, expected[tick]) << "after " << tick << " ticks";
        run.Step(HoldRight);
        if (HasFatalFailure())
            return;
    }
}

TEST(FieldSessionRunTest, FrameParityAlternates)
{
    FSmallestRun run;
    const std::uint8_t first = run.Fixture.State().FrameParity;
    for (int frame = 1; frame <= 40; ++frame)
    {
        run.Step();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(run.Fixture.State().FrameParity, (first + frame) & 1) << "frame " << frame;
    }
}

TEST(FieldSessionRunTest, HoldingRightWalksEvenlyIntoTheWallAndTheStoredLocationFollows)
{
    // Right on the pad is +x under the entry's camera. The four frames of the input freeze hold the actor;
    // then every frame moves it by the walk's pace, until the step onto the wall at x = 256 is refused at
    // the last whole pace before it, 252, where it stays.
    constexpr std::int32_t Frozen = 4;
    constexpr std::int16_t Stop = Support::SmallestMapSide - Support::SessionWalkPace;
    const auto expectedX = [](int frame)
    {
        const int walked = frame > Frozen ? frame - Frozen : 0;
        return static_cast<std::int16_t>(
            std::min<int>(Support::SmallestMapStartX + Support::SessionWalkPace * walked, Stop));
    };
    // The samples go to the pad queue, or through a console context as the Field program host gives
    // them: the walk is the same.
    for (const bool console : {false, true})
    {
        SCOPED_TRACE(console ? "a console context" : "a pad queue");
        FSmallestRun run({0, 0, 1}, console);
        FShortVector before = run.Fixture.LeaderPosition();
        EXPECT_EQ(before, (FShortVector{Support::SmallestMapStartX, 0, Support::SmallestMapStartZ}));
        for (int frame = 1; frame <= 60; ++frame)
        {
            run.Step(HoldRight);
            if (HasFatalFailure())
                return;
            const FShortVector after = run.Fixture.LeaderPosition();
            EXPECT_EQ(after, (FShortVector{expectedX(frame), 0, Support::SmallestMapStartZ}))
                << "frame " << frame;
            // The tick stores the leader's x, z and y in variables 15 to 17 before the actors move: after a
            // frame they hold where the leader stood at its start.
            const auto& variables = run.Fixture.State().Variables;
            EXPECT_EQ(variables[15], static_cast<std::uint16_t>(before.X)) << "frame " << frame;
            EXPECT_EQ(variables[16], static_cast<std::uint16_t>(before.Z)) << "frame " << frame;
            EXPECT_EQ(variables[17], static_cast<std::uint16_t>(before.Y)) << "frame " << frame;
            before = after;
        }
        EXPECT_EQ(before.X, Stop) << "the walk reached the wall within the frames";
        // Two blanks a frame, each one of the pad-event counter's ticks.
        EXPECT_EQ(run.Fixture.Environment.GameRecord->TickCounter, 120);
    }
}

TEST(FieldSessionRunTest, TwoRunsOfTheSameInputEndInTheSameField)
{
    // Walk right into the wall, stand, walk back left, through the fade and the running phase.
    std::vector<std::uint16_t> input;
    for (int frame = 0; frame < 90; ++frame)
        input.push_back(frame < 40 ? HoldRight : frame < 50 ? 0 : HoldLeft);
    FSmallestRun first;
    FSmallestRun second;
    for (const std::uint16_t buttons : input)
    {
        first.Step(buttons);
        second.Step(buttons);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(Support::FirstFieldStateDifference(first.Fixture.State(), second.Fixture.State()),
              std::nullopt);
    EXPECT_EQ(first.Fixture.Session().Phase, second.Fixture.Session().Phase);
    EXPECT_EQ(first.Fixture.Session().BlendLevel, second.Fixture.Session().BlendLevel);
    EXPECT_EQ(first.Fixture.Seed, second.Fixture.Seed);
    EXPECT_EQ(first.Fixture.Record, second.Fixture.Record);
    EXPECT_EQ(first.Fixture.PlayTime, second.Fixture.PlayTime);
    // One frame held otherwise ends elsewhere.
    FSmallestRun other;
    for (std::size_t frame = 0; frame < input.size(); ++frame)
    {
        other.Step(frame == 60 ? HoldRight : input[frame]);
        if (HasFatalFailure())
            return;
    }
    EXPECT_NE(Support::FirstFieldStateDifference(first.Fixture.State(), other.Fixture.State()), std::nullopt);
    // The run went somewhere: the leader left its start and came back part of the way.
    EXPECT_NE(first.Fixture.LeaderPosition(),
              (FShortVector{Support::SmallestMapStartX, 0, Support::SmallestMapStartZ}));
}

} // namespace
} // namespace Varnoth
