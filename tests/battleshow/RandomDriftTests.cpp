// The random drift: when a glide starts and when a picked target leaves it resting, the glide's 8.8 steps
// on the major and minor axes in both directions, its arrival a little past the target, and the twenty
// digits drawn again only in the frames that move.

#include "core/battleshow/RandomDrift.h"
#include "core/state/GameRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

// The draws that start a glide, in their order: the chance (0-99), the target's x and y places (0-4) and
// the steps per call (1-8); a seed gives them.
struct FStartDraws
{
    std::uint8_t Chance = 0;
    std::uint8_t XPlace = 0;
    std::uint8_t YPlace = 0;
    std::uint8_t Steps = 0;
};

FStartDraws DrawsOf(std::uint32_t seed)
{
    FStartDraws draws;
    draws.Chance = RandomBetween(seed, 0, 99);
    draws.XPlace = RandomBetween(seed, 0, 4);
    draws.YPlace = RandomBetween(seed, 0, 4);
    draws.Steps = RandomBetween(seed, 1, 8);
    return draws;
}

// The first seed whose draws start a glide to places (xPlace, yPlace) (of 160, 190, 130, 100, 220 and
// 100, 110, 90, 80, 120) with the given steps per call (0: any).
std::uint32_t SeedFor(std::uint8_t xPlace, std::uint8_t yPlace, std::uint8_t steps)
{
    for (std::uint32_t seed = 1; seed < 1000000; ++seed)
    {
        const FStartDraws draws = DrawsOf(seed);
        if (draws.Chance > 95 && draws.XPlace == xPlace && draws.YPlace == yPlace &&
            (steps == 0 || draws.Steps == steps))
            return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

// The seed after n draws.
std::uint32_t Advanced(std::uint32_t seed, int n)
{
    for (int i = 0; i < n; ++i)
        AdvanceRandomSeed(seed);
    return seed;
}

std::array<std::uint8_t, 20> DigitsDrawnFrom(std::uint32_t seed)
{
    std::array<std::uint8_t, 20> digits{};
    for (std::uint8_t& digit : digits)
        digit = RandomBetween(seed, 0, 9);
    return digits;
}

TEST(RandomDrift, ALostChanceDrawsOnceAndRests)
{
    std::uint32_t seed = 1;
    while (DrawsOf(seed).Chance > 95)
        ++seed;
    const std::uint32_t first = seed;
    FRandomDrift drift;
    EXPECT_FALSE(StepRandomFlicker(drift, seed));
    EXPECT_EQ(seed, Advanced(first, 1));
    EXPECT_EQ(drift.Idle, 1);
    EXPECT_EQ(drift.X, 160);
    EXPECT_EQ(drift.Y, 100);
}

// x place 0 is 160, the drift's own x; y place 0 is 100, its own y: either keeps it resting, after the
// chance and the two places were drawn (no steps drawn).
TEST(RandomDrift, ATargetOnTheCurrentXOrYLeavesItResting)
{
    struct FCase
    {
        std::uint8_t XPlace;
        std::uint8_t YPlace;
    };
    for (const FCase c : {FCase{0, 3}, FCase{2, 0}, FCase{0, 0}})
    {
        std::uint32_t seed = SeedFor(c.XPlace, c.YPlace, 0);
        const std::uint32_t first = seed;
        FRandomDrift drift;
        drift.Digits.fill(7);
        EXPECT_FALSE(StepRandomFlicker(drift, seed)) << int{c.XPlace} << ", " << int{c.YPlace};
        EXPECT_EQ(seed, Advanced(first, 3));
        EXPECT_EQ(drift.Idle, 1);
        EXPECT_EQ(drift.X, 160);
        EXPECT_EQ(drift.Y, 100);
        EXPECT_EQ(drift.Digits,
                  (std::array<std::uint8_t, 20>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
    }
}

// From (160, 100) to (220, 90), 3 steps a call: x is the major axis (60 against 10), stepping 256; y
// steps 10 x 256 / 60 = 42 down. Twenty calls reach x 220 exactly, which is not yet past it; the 21st
// goes to 223 and ends the glide (false, the digits kept).
TEST(RandomDrift, GlidesThreeStepsACallAndRestsOncePastTheTarget)
{
    std::uint32_t seed = SeedFor(4, 2, 3);
    FRandomDrift drift;
    const std::uint32_t afterStart = Advanced(seed, 4);
    ASSERT_TRUE(StepRandomFlicker(drift, seed));
    EXPECT_EQ(drift.Idle, 0);
    EXPECT_EQ(drift.TargetX, 220);
    EXPECT_EQ(drift.TargetY, 90);
    EXPECT_EQ(drift.BaseX, 160);
    EXPECT_EQ(drift.BaseY, 100);
    EXPECT_EQ(drift.StepX, 256);
    EXPECT_EQ(drift.StepY, 42);
    EXPECT_EQ(drift.NegativeX, 0);
    EXPECT_EQ(drift.NegativeY, 1);
    EXPECT_EQ(drift.StepsPerCall, 3);
    EXPECT_EQ(drift.AccumulatorX, 768);
    EXPECT_EQ(drift.AccumulatorY, -126);
    EXPECT_EQ(drift.X, 163);
    EXPECT_EQ(drift.Y, 100); // -126 / 256 is 0 toward zero
    EXPECT_EQ(drift.Digits, DigitsDrawnFrom(afterStart));
    EXPECT_EQ(seed, Advanced(afterStart, 20));

    for (int call = 2; call <= 20; ++call)
    {
        const std::uint32_t before = seed;
        ASSERT_TRUE(StepRandomFlicker(drift, seed)) << "call " << call;
        EXPECT_EQ(drift.X, 160 + 3 * call);
        EXPECT_EQ(drift.Y, 100 - 42 * 3 * call / 256) << "call " << call;
        EXPECT_EQ(drift.Digits, DigitsDrawnFrom(before)) << "call " << call;
    }
    EXPECT_EQ(drift.X, 220);
    EXPECT_EQ(drift.Y, 91);

    const std::array<std::uint8_t, 20> digits = drift.Digits;
    const std::uint32_t before = seed;
    EXPECT_FALSE(StepRandomFlicker(drift, seed));
    EXPECT_EQ(drift.Idle, 1);
    EXPECT_EQ(drift.X, 223);
    EXPECT_EQ(drift.Y, 90); // -2646 / 256 = -10
    EXPECT_EQ(drift.Digits, digits);
    EXPECT_EQ(seed, before);
}

// The other signs and the other major axis: from (160, 100) to (100, 120) x falls 60 (major) while y
// rises 20 (85 a step); from (125, 100) to (130, 80) y falls 20 (major) while x rises 5 (64 a step). A
// single step a call: the position moves one pixel a call on the major axis.
TEST(RandomDrift, StepsTowardSmallerXOrAlongAMajorY)
{
    struct FCase
    {
        std::int16_t StartX;
        std::uint8_t XPlace;
        std::uint8_t YPlace;
        std::int32_t StepX;
        std::int32_t StepY;
        std::uint8_t NegativeX;
        std::uint8_t NegativeY;
        std::int16_t ArrivalX; // after the call that passes the target
        std::int16_t ArrivalY;
        int Calls;
    };
    const FCase cases[] = {
        {160, 3, 4, 256, 85, 1, 0, 99, 120, 61},
        {125, 2, 3, 64, 256, 0, 1, 130, 79, 21},
    };
    for (const FCase& c : cases)
    {
        std::uint32_t seed = SeedFor(c.XPlace, c.YPlace, 1);
        FRandomDrift drift;
        drift.X = c.StartX;
        ASSERT_TRUE(StepRandomFlicker(drift, seed));
        EXPECT_EQ(drift.StepX, c.StepX);
        EXPECT_EQ(drift.StepY, c.StepY);
        EXPECT_EQ(drift.NegativeX, c.NegativeX);
        EXPECT_EQ(drift.NegativeY, c.NegativeY);
        int calls = 1;
        while (StepRandomFlicker(drift, seed))
            ASSERT_LT(++calls, 200);
        EXPECT_EQ(calls + 1, c.Calls) << "from x " << c.StartX;
        EXPECT_EQ(drift.X, c.ArrivalX) << "from x " << c.StartX;
        EXPECT_EQ(drift.Y, c.ArrivalY) << "from x " << c.StartX;
        EXPECT_EQ(drift.Idle, 1);
    }
}

} // namespace
} // namespace Varnoth
