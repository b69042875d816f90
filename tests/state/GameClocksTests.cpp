/*
 * Checks two clocks: the play time, which carries frames up to hours and then stops, and the
 * vblank clock, which turns elapsed seconds into whole display periods. The vblank tests pass
 * Advance an elapsed time and a speed multiplier and compare the count it returns. Whatever is
 * left of a period waits in Remainder for the next call, so results depend on the order of calls
 * on one clock. Tests therefore make a new clock where earlier calls must not matter.
 */
#include "core/state/GameClocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

TEST(PlayTimeTest, TicksCarryIntoSecondsMinutesAndHoursAndStopAtOneHundredHours)
{
    struct FCase
    {
        // Both are written as frames, seconds, minutes, hours, then the stop flag.
        FPlayTime Before;
        FPlayTime After;
    };
    const FCase cases[] = {
        {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {{58, 59, 59, 0, 0}, {59, 59, 59, 0, 0}},
        {{59, 0, 0, 0, 0}, {0, 1, 0, 0, 0}},
        {{59, 59, 0, 7, 0}, {0, 0, 1, 7, 0}},
        {{59, 59, 59, 0, 0}, {0, 0, 0, 1, 0}},
        {{59, 59, 59, 99, 0}, {0, 0, 0, 100, 1}},
        {{0, 0, 0, 100, 1}, {0, 0, 0, 100, 1}},
        {{12, 34, 56, 78, 1}, {12, 34, 56, 78, 1}}, // stopped stays stopped wherever it stands
    };
    for (const FCase& c : cases)
    {
        FPlayTime time = c.Before;
        AdvancePlayTime(time);
        EXPECT_EQ(time, c.After) << int(c.Before.Frames) << ":" << int(c.Before.Seconds) << ":"
                                 << int(c.Before.Minutes) << ":" << int(c.Before.Hours);
    }
    // The first tick reaches 100 hours and sets the flag; the other 999 must change nothing.
    FPlayTime end{59, 59, 59, 99, 0};
    for (int i = 0; i < 1000; ++i)
        AdvancePlayTime(end);
    EXPECT_EQ(end, (FPlayTime{0, 0, 0, 100, 1}));
}

TEST(VblankClockTest, CountsWholePeriodsAndCarriesTheFraction)
{
    const double period = ConsoleVblankPeriod;
    EXPECT_DOUBLE_EQ(period, 897619.0 / 53693175.0);

    FVblankClock clock;
    EXPECT_EQ(clock.Advance(1.0, 1.0), 4); // 59 are due; the cap is 4
    EXPECT_GE(clock.Remainder, 0.0);
    EXPECT_LT(clock.Remainder, period);

    // Halving a double is exact, so the halves add up to one period, and reaching the period must
    // already count.
    FVblankClock halves;
    EXPECT_EQ(halves.Advance(period / 2, 1.0), 0);
    EXPECT_EQ(halves.Advance(period / 2, 1.0), 1);

    // The multiplier scales the time and the cap: 1.5 seconds hold 89 periods, cut to 4 x 1.5 = 6.
    // At 4.0, 3.5 periods become 14, under a cap of 16.
    FVblankClock faster;
    EXPECT_EQ(faster.Advance(1.0, 1.5), 6);
    EXPECT_EQ(faster.Advance(period, 2.0), 2);
    EXPECT_EQ(FVblankClock().Advance(period * 3.5, 4.0), 14);

    FVblankClock idle;
    // Starting from a nonzero remainder shows that an unusable argument leaves it exactly as it
    // was.
    idle.Remainder = period * 0.75;
    for (const auto& [elapsed, multiplier] : {std::pair{0.0, 1.0},
                                              {-1.0, 1.0},
                                              {NotANumber, 1.0},
                                              {1.0, 0.0},
                                              {1.0, -2.0},
                                              {1.0, NotANumber},
                                              {-Infinity, 1.0}})
    {
        EXPECT_EQ(idle.Advance(elapsed, multiplier), 0) << elapsed << " x " << multiplier;
        EXPECT_EQ(idle.Remainder, period * 0.75) << elapsed << " x " << multiplier;
    }
}

TEST(VblankClockTest, AnHourOfSixtiethsStaysWithinOneOfTheExactCount)
{
    FVblankClock clock;
    std::int64_t total = 0;
    // A tick of 0.01667 s is shorter than the period of 0.01672 s, so without the carried
    // remainder the total would stay 0.
    for (int i = 0; i < 216000; ++i)
        total += clock.Advance(1.0 / 60.0, 1.0);
    // 3,600 seconds of 53,693,175 clocks a second, 263 x 3,413 clocks a field.
    const std::int64_t exact = std::int64_t{3600} * 53693175 / (263 * 3413);
    // The quotient is about 215,342.4; integer division drops the fraction.
    EXPECT_EQ(exact, 215342);
    EXPECT_LE(std::abs(total - exact), 1);
}

TEST(VblankClockTest, EndlessStallsAndBrokenRemaindersLeaveTheClockCounting)
{
    const double period = ConsoleVblankPeriod;
    for (const double elapsed : {Infinity, 1e300, std::numeric_limits<double>::max(), 1e18})
    {
        FVblankClock clock;
        EXPECT_EQ(clock.Advance(elapsed, 1.0), 4) << elapsed;
        EXPECT_EQ(clock.Advance(elapsed, 2.0), 8) << elapsed;
        // Written as two comparisons, this fails for NaN too.
        EXPECT_TRUE(clock.Remainder >= 0.0 && clock.Remainder < period) << elapsed << ": " << clock.Remainder;
        // The next ordinary tick counts as on a fresh clock, give or take the carried fraction.
        const std::int32_t next = clock.Advance(period, 1.0);
        EXPECT_TRUE(next == 1 || next == 2) << elapsed << ": " << next;
    }
    for (const double broken : {NotANumber, Infinity, -Infinity})
    {
        FVblankClock clock;
        // A remainder that is not finite counts as 0, so half a period gives no count and the
        // second half completes one.
        clock.Remainder = broken;
        EXPECT_EQ(clock.Advance(period / 2, 1.0), 0) << broken;
        EXPECT_DOUBLE_EQ(clock.Remainder, period / 2) << broken;
        EXPECT_EQ(clock.Advance(period / 2, 1.0), 1) << broken;
    }
}

} // namespace
} // namespace Varnoth
