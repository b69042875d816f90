// The screen fade, the screen shake and the stage tint as sprite-engine tasks: their values step by step,
// when they join and leave the engine, whether the engine counts them as busy, starts over a running mover,
// the tint's colour record and its notices to the stage effect host.

#include "core/battleshow/ScreenFade.h"
#include "core/battleshow/StageEffectHost.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using FColour = std::array<std::uint8_t, 3>;

FColour Grey(std::uint8_t value)
{
    return {value, value, value};
}

TEST(ScreenFadeTest, FadeFromBlackRisesInPairsOfTicksAndHoldsItsTarget)
{
    FSpriteEngine engine;
    engine.NewEntriesActive = 1;
    FScreenFadeTask task(engine);
    task.Start(4, 2, 255, 255, 255, 1);
    EXPECT_EQ(task.Fade.Current, Grey(64));
    EXPECT_EQ(task.Fade.BlendMode, 2);
    EXPECT_EQ(task.Fade.Flag, 1);
    EXPECT_TRUE(engine.HasTask(task));
    EXPECT_EQ(engine.ActiveEntries, 0); // never a task the engine waits for
    const std::uint8_t expected[] = {64, 128, 128, 192, 192, 255, 255, 255, 255, 255};
    for (std::size_t tick = 0; tick < std::size(expected); ++tick)
    {
        engine.Tick();
        EXPECT_EQ(task.Fade.Current, Grey(expected[tick])) << "tick " << tick + 1;
        EXPECT_EQ(task.Fade.Active, 1) << "tick " << tick + 1;
        EXPECT_TRUE(engine.HasTask(task)) << "tick " << tick + 1;
        EXPECT_EQ(engine.ActiveEntries, 0) << "tick " << tick + 1;
    }
}

TEST(ScreenFadeTest, FirstValueOfAFadeFromBlack)
{
    struct FCase
    {
        std::int32_t Duration;
        FColour Target;
        FColour First;
    };
    const FCase cases[] = {
        {4, {255, 128, 0}, {64, 32, 0}},
        {1, {255, 10, 1}, {255, 10, 1}},  // no whole step left: the target at once
        {200, {255, 100, 0}, {92, 1, 0}}, // 255 x 199 is held to 32767 before the division
        {-3, {255, 255, 255}, {0, 0, 0}}, // a negative count runs no steps
    };
    for (const FCase& c : cases)
    {
        FSpriteEngine engine;
        FScreenFadeTask task(engine);
        task.Start(c.Duration, 0, c.Target[0], c.Target[1], c.Target[2], 0);
        EXPECT_EQ(task.Fade.Current, c.First) << "duration " << c.Duration;
        engine.Tick();
        if (c.Duration < 0)
        {
            EXPECT_EQ(task.Fade.Current, c.Target) << "duration " << c.Duration;
        }
    }
}

TEST(ScreenFadeTest, DurationZeroSetsTheTargetAndOnlyANonBlackOneKeepsTheTask)
{
    struct FCase
    {
        std::int32_t Duration;
        FColour Target;
        bool Kept;
    };
    const FCase cases[] = {
        {0, {0, 0, 0}, false},
        {INT32_MIN, {0, 0, 0}, false}, // its doubled count wraps to 0
        {0, {10, 0, 0}, true},
        {0, {0, 0, 1}, true},
    };
    for (const FCase& c : cases)
    {
        FSpriteEngine engine;
        FScreenFadeTask task(engine);
        task.Start(c.Duration, 0, c.Target[0], c.Target[1], c.Target[2], 0);
        for (int tick = 0; tick < 3; ++tick)
        {
            EXPECT_EQ(task.Fade.Current, c.Target);
            EXPECT_EQ(task.Fade.Active, c.Kept ? 1 : 0);
            EXPECT_EQ(engine.HasTask(task), c.Kept);
            EXPECT_EQ(engine.EntryCount(), c.Kept ? 1u : 0u);
            engine.Tick();
        }
    }
}

TEST(ScreenFadeTest, ASecondFadeStartsFromTheCurrentColourAndAnEndAtBlackLeavesTheEngine)
{
    FSpriteEngine engine;
    FScreenFadeTask task(engine);
    task.Start(4, 0, 255, 255, 255, 0);
    engine.Tick();
    engine.Tick();
    ASSERT_EQ(task.Fade.Current, Grey(128));
    task.Start(2, 1, 0, 0, 0, 0);
    EXPECT_EQ(task.Fade.From, Grey(128));
    EXPECT_EQ(task.Fade.Current, Grey(64));
    EXPECT_EQ(engine.EntryCount(), 1u); // the running task is not added twice
    const std::uint8_t expected[] = {64, 0, 0};
    for (const std::uint8_t value : expected)
    {
        engine.Tick();
        EXPECT_EQ(task.Fade.Current, Grey(value));
        EXPECT_TRUE(engine.HasTask(task));
    }
    engine.Tick();
    EXPECT_EQ(task.Fade.Active, 0);
    EXPECT_FALSE(engine.HasTask(task));
    // Ended, the next fade starts from black again.
    task.Start(2, 0, 255, 255, 255, 0);
    EXPECT_EQ(task.Fade.Current, Grey(128));
}

TEST(ScreenFadeTest, ALockedFadeIgnoresStarts)
{
    FSpriteEngine engine;
    FScreenFadeTask task(engine);
    task.Fade.Lock = 1;
    task.Start(0, 1, 50, 50, 50, 1);
    EXPECT_EQ(task.Fade.Active, 0);
    EXPECT_EQ(task.Fade.Current, Grey(0));
    EXPECT_FALSE(engine.HasTask(task));

    task.Fade.Lock = 0;
    task.Start(4, 0, 255, 255, 255, 0);
    task.Fade.Lock = 1;
    task.Start(0, 3, 0, 0, 0, 1); // would end the fade at once
    EXPECT_EQ(task.Fade.Current, Grey(64));
    EXPECT_EQ(task.Fade.Target, Grey(255));
    EXPECT_EQ(task.Fade.BlendMode, 0);
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(task.Fade.Current, Grey(128));
    EXPECT_TRUE(engine.HasTask(task));
}

TEST(ScreenShakeTest, OutputSignChangesEveryTwoFramesWhileTheTaskCountsAsBusy)
{
    struct FCase
    {
        FShortVector Amplitude;
        FShortVector Negated;
    };
    const FCase cases[] = {
        {{100, -50, 10}, {-100, 50, -10}},
        {{-32768, 32767, 0}, {-32768, -32767, 0}}, // the most negative value stays itself
        {{0, 0, 5}, {0, 0, -5}},                   // z alone keeps the shake running
    };
    const bool negated[] = {false, true, true, false, false, true, true, false};
    for (const FCase& c : cases)
    {
        FSpriteEngine engine;
        engine.NewEntriesActive = 1;
        FScreenShakeTask task(engine);
        task.Start(c.Amplitude, 0);
        for (std::size_t frame = 0; frame < std::size(negated); ++frame)
        {
            if (frame > 0)
                engine.Tick();
            EXPECT_EQ(task.Shake.FrameCounter, static_cast<std::int32_t>(frame + 1));
            EXPECT_EQ(task.Shake.Output, negated[frame] ? c.Negated : c.Amplitude) << "frame " << frame + 1;
            EXPECT_EQ(engine.ActiveEntries, 1) << "frame " << frame + 1;
            EXPECT_TRUE(engine.HasTask(task));
        }
    }
}

TEST(ScreenShakeTest, AShakeEasedToRestEndsAndLeavesTheEngine)
{
    FSpriteEngine engine;
    engine.NewEntriesActive = 1;
    FScreenShakeTask task(engine);
    task.Start({0, 0, 0}, 0);
    EXPECT_EQ(task.Shake.Active, 0);
    EXPECT_FALSE(engine.HasTask(task));

    task.Start({10000, -8, 0}, 10); // 10000 x 9 is held to 32767 before the division
    EXPECT_EQ(task.Shake.Current, (FShortVector{6724, -1, 0}));
    engine.Tick();
    engine.Tick();
    task.Start({0, 0, 0}, 1); // from the current amplitude; the frames go on
    EXPECT_EQ(task.Shake.FrameCounter, 4);
    EXPECT_EQ(task.Shake.Current, (FShortVector{0, 0, 0}));
    EXPECT_EQ(task.Shake.Active, 1); // a step remains
    EXPECT_EQ(engine.ActiveEntries, 1);
    engine.Tick();
    EXPECT_EQ(task.Shake.Active, 0);
    EXPECT_EQ(task.Shake.Output, (FShortVector{0, 0, 0}));
    EXPECT_FALSE(engine.HasTask(task));
    EXPECT_EQ(engine.ActiveEntries, 0);

    task.Start({3, 0, 0}, 2); // a fresh start counts its frames from the beginning
    EXPECT_EQ(task.Shake.FrameCounter, 1);
    EXPECT_EQ(task.Shake.From, (FShortVector{0, 0, 0}));
}

TEST(ScreenShakeTest, TasksLeaveTheEngineWhenDestroyed)
{
    FSpriteEngine engine;
    {
        FScreenFadeTask fade(engine);
        FScreenShakeTask shake(engine);
        fade.Start(0, 0, 1, 1, 1, 0);
        shake.Start({1, 1, 1}, 0);
        ASSERT_EQ(engine.EntryCount(), 2u);
    }
    EXPECT_EQ(engine.EntryCount(), 0u);
    engine.Tick();
}

// The tint's two notices, in order.
class FRecordingStageHost final : public IStageEffectHost
{
  public:
    std::vector<std::string> Calls;
    void StartStageEffects() override { Calls.push_back("start"); }
    void StopStageEffects() override { Calls.push_back("stop"); }
};

TEST(StageTintTest, WeightsFromAFreshStartTruncateTowardZero)
{
    struct FCase
    {
        std::int32_t Target;
        std::int32_t Duration;
        std::vector<std::int16_t> Weights; // after the start, then after each step
    };
    const FCase cases[] = {
        {32, 1, {16, 32, 32}},
        {32, 4, {4, 8, 12, 16, 20, 24, 28, 32, 32}},
        // (32 - 192) / 6 = -26, -26 x 20 / 32 = -16; then -21, -16, -10 and -5 sixths of the way.
        {20, 3, {4, 7, 10, 14, 17, 20, 20}},
        {32, 200, {1}}, // (32 - 12,800) / 400 = -31
        {-16, 2, {-4, -8, -12, -16, -16}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "target " << c.Target << " duration " << c.Duration);
        FStageEffectChannels records;
        FStageTint tint;
        EXPECT_TRUE(tint.Start(c.Target, c.Duration, 0, 0, 0, 0, records));
        EXPECT_EQ(tint.Total, 2 * c.Duration);
        EXPECT_EQ(tint.Remaining, 2 * c.Duration - 1);
        std::vector<std::int16_t> weights{tint.Current};
        for (std::size_t step = 1; step < c.Weights.size(); ++step)
        {
            tint.Step();
            weights.push_back(tint.Current);
        }
        EXPECT_EQ(weights, c.Weights);
        EXPECT_EQ(tint.Active, 1);
    }
}

TEST(StageTintTest, RetargetStartsFromTheCurrentWeightAndZeroEndsIt)
{
    FStageEffectChannels records;
    records.Channels[0].Active = 1;
    records.Channels[3].Active = 1;
    FStageTint tint;
    ASSERT_TRUE(tint.Start(32, 4, 1, 0, 0, 0, records));
    EXPECT_EQ(records.Channels[0].Active, 0); // a fresh start clears all four records
    EXPECT_EQ(records.Channels[3].Active, 0);
    tint.Step();
    tint.Step();
    ASSERT_EQ(tint.Current, 12);

    records.Channels[2].Active = 1;
    EXPECT_FALSE(tint.Start(0, 2, 1, 0, 0, 0, records)); // running: no fresh start
    EXPECT_EQ(records.Channels[2].Active, 1);
    EXPECT_EQ(tint.From, 12);
    // (32 - 128) / 4 = -24 and -24 x -12 / 32 = 9; the steps take -16, -8 and 0 in place of -24.
    const std::int16_t expected[] = {6, 3, 0, 0};
    EXPECT_EQ(tint.Current, 9);
    for (const std::int16_t weight : expected)
    {
        EXPECT_EQ(tint.Active, 1);
        tint.Step();
        EXPECT_EQ(tint.Current, weight);
    }
    EXPECT_EQ(tint.Active, 0); // no step left at weight 0

    // Duration 0 ends only a tint that starts from weight 0; otherwise it holds where it stands.
    EXPECT_TRUE(tint.Start(32, 0, 0, 0, 0, 0, records));
    EXPECT_EQ(tint.Active, 0);
    ASSERT_TRUE(tint.Start(32, 1, 0, 0, 0, 0, records));
    EXPECT_FALSE(tint.Start(0, 0, 0, 0, 0, 0, records));
    EXPECT_EQ(tint.Active, 1);
    EXPECT_EQ(tint.Current, 16);
    tint.Step();
    EXPECT_EQ(tint.Active, 1);
}

TEST(StageTintTest, ColourRecordOnlyOnAChangedWeight)
{
    FStageEffectChannels records;
    FStageTint tint;
    tint.Start(32, 4, 3, -5, 7, -128, records);
    tint.ToColourRecord(records);
    EXPECT_EQ(records.Channels[0], (FStageEffectChannel{1, 3, 28, -5, 7, -128}));
    EXPECT_EQ(records.Changed, 1);
    EXPECT_EQ(tint.Last, 4);

    // The same weight again writes nothing.
    records.Changed = 0;
    records.Channels[0].Factor = 99;
    tint.ToColourRecord(records);
    EXPECT_EQ(records.Changed, 0);
    EXPECT_EQ(records.Channels[0].Factor, 99);

    tint.Step();
    tint.ToColourRecord(records);
    EXPECT_EQ(records.Channels[0].Factor, 24);
    EXPECT_EQ(records.Changed, 1);

    // A negative mode only switches the record off.
    FStageEffectChannels other;
    other.Channels[0] = {1, 2, 5, 1, 1, 1};
    FStageTint none;
    none.Start(32, 4, -1, 9, 9, 9, other);
    other.Channels[0] = {1, 2, 5, 1, 1, 1};
    none.ToColourRecord(other);
    EXPECT_EQ(other.Channels[0], (FStageEffectChannel{0, 2, 5, 1, 1, 1}));
    EXPECT_EQ(other.Changed, 0);
    EXPECT_EQ(none.Last, 4);
}

TEST(StageTintTest, TaskTellsTheHostWhenATintStartsAndEnds)
{
    FSpriteEngine engine;
    engine.NewEntriesActive = 1;
    FStageEffectChannels records;
    FRecordingStageHost host;
    {
        FStageTintTask task(engine, records);
        task.Host = &host;
        task.Start(0, 0, 0, 0, 0, 0); // ends at once: both notices, no task
        EXPECT_EQ(host.Calls, (std::vector<std::string>{"start", "stop"}));
        EXPECT_FALSE(engine.HasTask(task));

        host.Calls.clear();
        task.Start(32, 1, 0, 0, 0, 0);
        EXPECT_EQ(host.Calls, (std::vector<std::string>{"start"}));
        EXPECT_TRUE(engine.HasTask(task));
        EXPECT_EQ(engine.ActiveEntries, 1);
        engine.Tick();
        engine.Tick();
        EXPECT_EQ(task.Tint.Current, 32);
        EXPECT_TRUE(engine.HasTask(task)); // holds a weight that is not 0

        task.Start(0, 1, 0, 0, 0, 0); // a retarget: no second start notice
        EXPECT_EQ(host.Calls, (std::vector<std::string>{"start"}));
        EXPECT_EQ(engine.EntryCount(), 1u);
        engine.Tick();
        EXPECT_EQ(task.Tint.Current, 0);
        EXPECT_TRUE(engine.HasTask(task));
        engine.Tick();
        EXPECT_EQ(host.Calls, (std::vector<std::string>{"start", "stop"}));
        EXPECT_FALSE(engine.HasTask(task));

        task.Start(8, 3, 0, 0, 0, 0);
        ASSERT_TRUE(engine.HasTask(task));
    }
    EXPECT_EQ(engine.EntryCount(), 0u); // a destroyed task leaves the engine
    engine.Tick();

    // Without a host the tint runs all the same.
    FStageTintTask bare(engine, records);
    bare.Start(16, 1, 0, 0, 0, 0);
    engine.Tick();
    EXPECT_EQ(bare.Tint.Current, 16);
}

} // namespace
} // namespace Varnoth
