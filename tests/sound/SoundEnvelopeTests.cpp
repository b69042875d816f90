#include "core/sound/SoundEnvelope.h"
#include "core/sound/SoundNoiseGenerator.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

TEST(VolumeSweep, FixedVolumesAreTwiceTheValueReadAsSigned)
{
    struct FCase
    {
        std::uint16_t Value;
        std::int16_t Level;
    };
    const FCase cases[] = {
        {0x0000, 0}, {0x0001, 2}, {0x3FFF, 0x7FFE}, {0x4000, -0x8000}, {0x7FFF, -2},
    };
    for (const FCase& c : cases)
    {
        FVolumeSweep sweep;
        sweep.Level = 1234;
        sweep.Sweeping = true;
        sweep.Write(c.Value);
        EXPECT_EQ(sweep.Level, c.Level) << std::hex << c.Value;
        EXPECT_FALSE(sweep.Sweeping);
        sweep.Tick();
        EXPECT_EQ(sweep.Level, c.Level) << "a fixed volume does not move";
    }
}

TEST(VolumeSweep, ASweepKeepsItsLevelAndMovesFromTheNextTick)
{
    struct FCase
    {
        std::uint16_t Value;
        FEnvelopeStepState Step;
    };
    const FCase cases[] = {
        {0x8000, FEnvelopeStepState::Make(false, false, false, 0, 0, false)},
        {0xC07F, FEnvelopeStepState::Make(true, false, false, 31, 3, true)},
        {0xB0AA, FEnvelopeStepState::Make(false, true, true, 10, 2, false)},
        {0xA07C, FEnvelopeStepState::Make(false, true, false, 31, 0, false)},
    };
    for (const FCase& c : cases)
    {
        FVolumeSweep sweep;
        sweep.Level = 0x1000;
        sweep.Counter = 77;
        sweep.Write(c.Value);
        EXPECT_TRUE(sweep.Sweeping);
        EXPECT_EQ(sweep.Step, c.Step) << std::hex << c.Value;
        EXPECT_EQ(sweep.Level, 0x1000);
        EXPECT_EQ(sweep.Counter, 0);
    }
    // Linear increase at the fastest rate: +0x3800 a tick, up to the top.
    FVolumeSweep sweep;
    sweep.Write(0x8000);
    sweep.Tick();
    EXPECT_EQ(sweep.Level, 0x3800);
    sweep.Tick();
    sweep.Tick();
    EXPECT_EQ(sweep.Level, 0x7FFF);
}

FEnvelopeStepState Rate(bool exponential, bool decreasing, bool negative, std::uint8_t shift,
                        std::uint8_t step, bool fastest = false)
{
    return FEnvelopeStepState::Make(exponential, decreasing, negative, shift, step, fastest);
}

TEST(StepEnvelope, TheDefaultStateIsTheOneMadeFromZeros)
{
    EXPECT_EQ(FEnvelopeStepState{}, Rate(false, false, false, 0, 0));
}

TEST(StepEnvelope, MovesByStepWhenTheCounterReachesBitFifteen)
{
    struct FCase
    {
        const char* Name;
        FEnvelopeStepState State;
        std::int16_t Level;
        int Calls;              // calls until the level moves
        std::int16_t NextLevel; // the level after that call
    };
    const FCase cases[] = {
        {"linear increase, shift 0: every sample by 7 << 11", Rate(false, false, false, 0, 0), 100, 1,
         100 + 14336},
        {"linear increase, shift 11, step 3: by 4", Rate(false, false, false, 11, 3), 100, 1, 104},
        {"shift 12 halves the increment", Rate(false, false, false, 12, 0), 100, 2, 107},
        {"shift 13 quarters it", Rate(false, false, false, 13, 0), 100, 4, 107},
        {"increase clamps at 0x7FFF", Rate(false, false, false, 0, 0), 0x7000, 1, 0x7FFF},
        {"linear decrease, shift 0: by -8 << 11, not below 0", Rate(false, true, false, 0, 0), 100, 1, 0},
        {"linear decrease, shift 11, step 1: by -7", Rate(false, true, false, 11, 1), 100, 1, 93},
        {"exponential decrease scales the step by the level", Rate(true, true, false, 0, 0), 0x4000, 1,
         0x2000},
        {"decrease with negative steps up to at most 0", Rate(false, true, true, 0, 0), -100, 1, 0},
        {"increase with negative steps down to at least -0x8000", Rate(false, false, true, 0, 0), -0x7000, 1,
         -0x8000},
        {"exponential attack at exactly 0x6000 is not slowed", Rate(true, false, false, 9, 0), 0x6000, 1,
         0x6000 + 28},
        {"exponential attack above 0x6000, shift below 10: step / 4", Rate(true, false, false, 9, 0), 0x6001,
         1, 0x6001 + 7},
        {"exponential attack at 0x6000, shift 10", Rate(true, false, false, 10, 0), 0x6000, 1, 0x6000 + 14},
        {"exponential attack above 0x6000, shift 10: step and increment halved",
         Rate(true, false, false, 10, 0), 0x6001, 2, 0x6001 + 7},
        {"exponential attack above 0x6000, shift 11: increment / 4", Rate(true, false, false, 11, 0), 0x6001,
         4, 0x6001 + 7},
        {"shift 31 moves after 0x8000 samples", Rate(false, false, false, 31, 0), 100, 0x8000, 100 + 7},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::int32_t counter = 0;
        std::int16_t level = c.Level;
        for (int call = 1; call < c.Calls; ++call)
        {
            level = StepEnvelope(level, c.State, counter);
            ASSERT_EQ(level, c.Level) << "moved at call " << call;
        }
        level = StepEnvelope(level, c.State, counter);
        EXPECT_EQ(level, c.NextLevel);
        EXPECT_EQ(counter, 0) << "the counter restarts when the level moves";
    }
}

TEST(StepEnvelope, TheFastestSettingOfTheSlowestRateNeverMoves)
{
    // Shift 31 gives an increment of 0; only the rate fields' all-ones setting keeps it 0.
    std::int32_t counter = 0;
    std::int16_t level = 0x1234;
    for (int i = 0; i < 0x20000; ++i)
        level = StepEnvelope(level, Rate(false, false, false, 31, 3, true), counter);
    EXPECT_EQ(level, 0x1234);
    EXPECT_EQ(counter, 0);
}

// The mixer passes over runs of steps that leave the level where it is: the run's length and the counter
// after it must be what stepping one by one gives, and the step after a run cut short must move the level
// (or the mixer would cut runs for nothing, and a wrong count would move a level too late).
TEST(StepEnvelope, QuietRunsAreTheStepsThatLeaveTheLevel)
{
    constexpr std::uint32_t limit = 700;
    for (const bool exponential : {false, true})
        for (const bool decreasing : {false, true})
            for (const bool negative : {false, true})
                for (std::uint32_t shift = 0; shift < 32; ++shift)
                    for (const std::uint32_t step : {0u, 3u})
                        for (const bool fastest : {false, true})
                        {
                            const FEnvelopeStepState state =
                                Rate(exponential, decreasing, negative, static_cast<std::uint8_t>(shift),
                                     static_cast<std::uint8_t>(step), fastest);
                            for (const std::int16_t level :
                                 {std::int16_t{0}, std::int16_t{0x100}, std::int16_t{0x6000},
                                  std::int16_t{0x6001}, std::int16_t{0x7FFF}, std::int16_t{-0x8000}})
                            {
                                const std::int32_t increment =
                                    EnvelopeSlowed(level, state) ? state.SlowedIncrement : state.Increment;
                                for (const std::int32_t start :
                                     {0, 1, 0x4000, 0x7FFF - increment, 0x7FFF - 2 * increment, 0x7FFF,
                                      0x8000, -1, 0x10000})
                                {
                                    SCOPED_TRACE(testing::Message()
                                                 << "exponential " << exponential << " decreasing "
                                                 << decreasing << " negative " << negative << " shift "
                                                 << shift << " step " << step << " fastest " << fastest
                                                 << " level " << level << " counter " << start);
                                    const std::uint32_t quiet =
                                        QuietEnvelopeSteps(level, state, start, limit);
                                    ASSERT_LE(quiet, limit);
                                    std::int32_t counter = start;
                                    for (std::uint32_t i = 0; i < quiet; ++i)
                                        ASSERT_EQ(StepEnvelope(level, state, counter), level) << "step " << i;
                                    EXPECT_EQ(CounterAfterQuietSteps(level, state, start, quiet), counter);
                                    // Counters the processor's own steps leave (0 to 0x7FFF, or anything
                                    // with no increment) get whole runs.
                                    const bool ownCounter = increment == 0 || (start >= 0 && start <= 0x7FFF);
                                    if (quiet < limit && ownCounter)
                                    {
                                        EXPECT_NE(StepEnvelope(level, state, counter), level)
                                            << "the run stopped before a step that leaves the level";
                                    }
                                }
                            }
                        }
}

TEST(VolumeSweep, QuietTicksOfAFixedVolumeAndOfASweep)
{
    FVolumeSweep fixed;
    fixed.Write(0x1234);
    EXPECT_EQ(fixed.QuietTicks(500), 500u);
    fixed.TickQuietly(500);
    EXPECT_EQ(fixed.Level, 0x2468);

    // A slow linear increase (shift 17: the counter moves by 0x200 a tick and fires on the 64th).
    FVolumeSweep sweep;
    sweep.Write(0x8000 | (17 << 2));
    sweep.Level = 0x100;
    FVolumeSweep stepped = sweep;
    const std::uint32_t quiet = sweep.QuietTicks(500);
    EXPECT_EQ(quiet, 63u);
    for (std::uint32_t i = 0; i < quiet; ++i)
        stepped.Tick();
    sweep.TickQuietly(quiet);
    EXPECT_EQ(sweep.Counter, stepped.Counter);
    EXPECT_EQ(sweep.Level, 0x100);
    stepped.Tick();
    EXPECT_NE(stepped.Level, 0x100);
}

TEST(NoiseGenerator, ShiftsInTheFeedbackOfItsTaps)
{
    // At clock 63 the register shifts every sample. From 0 the taps stay clear until bit 10 comes up.
    FNoiseGenerator noise;
    std::vector<std::uint16_t> levels;
    for (int i = 0; i < 14; ++i)
    {
        noise.Step(63);
        levels.push_back(noise.Level);
    }
    const std::vector<std::uint16_t> expected = {0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F,
                                                 0x00FF, 0x01FF, 0x03FF, 0x07FF, 0x0FFE, 0x1FFD, 0x3FFA};
    EXPECT_EQ(levels, expected);
}

TEST(NoiseGenerator, ClocksSetTheShiftRate)
{
    // The timer counts down by step + 4 a sample and is refilled by 0x20000 >> shift when it goes below 0;
    // the register shifts at most once a sample.
    struct FCase
    {
        std::uint32_t Clock;
        int Samples;
        int Shifts;
    };
    const FCase cases[] = {
        {0, 32768 * 3, 3}, // 4 a sample against 0x20000: at once, then every 32,768 samples
        {3, 28672, 2},     // 7 a sample: every 18,724.6 samples
        {32, 16384, 128},  // shift 8: 0x200 / 4, every 128 samples
        {56, 1000, 500},   // shift 14: every second sample
        {63, 100, 100},    // shift 15, step 3: 7 a sample against 4, yet once a sample
    };
    for (const FCase& c : cases)
    {
        FNoiseGenerator noise;
        noise.Level = 0x5A5A; // its sequence never stands still
        int shifts = 0;
        for (int i = 0; i < c.Samples; ++i)
        {
            const std::uint16_t before = noise.Level;
            noise.Step(c.Clock);
            shifts += noise.Level != before ? 1 : 0;
        }
        EXPECT_EQ(shifts, c.Shifts) << "clock " << c.Clock;
    }
}

} // namespace
} // namespace Varnoth
