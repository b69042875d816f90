// The screen fade and the screen shake as sprite-engine tasks: their values step by step, when they join and
// leave the engine, whether the engine counts them as busy, and starts over a running mover.

#include "core/battleshow/ScreenFade.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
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

} // namespace
} // namespace Varnoth
