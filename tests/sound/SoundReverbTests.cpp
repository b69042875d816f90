/*
 * Checks the reverb from its parts upwards: how addresses wrap, how the FIR weighs the input
 * history, and what state a single sample leaves behind. Process is first held to fixed values and
 * then serves as the reference for ProcessRun. Position, phase and histories carry over from call
 * to call, so samples have to go in in order, and two reverbs can be compared only from equal
 * state and equal RAM.
 */
#include "core/sound/SoundReverb.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace Varnoth
{
namespace
{

TEST(ReverbAddress, WrapsIntoTheWorkArea)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Start;   // work-area start, 8-byte units
        std::uint32_t Current; // byte address
        std::int32_t Units;
        std::int32_t Offset;
        std::uint32_t Address;
    };
    // The area runs from Start * 8 up to 0x80000, and addresses wrap by its length. With start
    // 0x7000 that is 0x38000 and a length of 0x48000, so 0x7FFFE + 0x38000 = 0xB7FFE comes back as
    // 0x6FFFE. In the last case the length is 0x40008 and the sum is -0x40000, so two lengths must
    // be added to reach 0x40010; a single correction would not do.
    const FCase cases[] = {
        {"start 0: the whole of sound RAM", 0, 0, 0, 0, 0},
        {"start 0, one sample before 0: the top", 0, 0, 0, -2, 0x7FFFE},
        {"start 0, past the end: round to the bottom", 0, 0x10, 0xFFFF, 0, 0x8},
        {"a register relative to the present position", 0x7000, 0x38000, 0x100, 0, 0x38800},
        {"register 0 at the area's start", 0x7000, 0x38000, 0, 0, 0x38000},
        {"below the area's start: the top of sound RAM", 0x7000, 0x38000, 0, -2, 0x7FFFE},
        {"a negative difference of registers", 0x7000, 0x38000, -16, 0, 0x7FF80},
        {"a register as large as the start", 0x7000, 0x38000, 0x7000, 0, 0x70000},
        {"past the top: the remainder", 0x7000, 0x7FFFE, 0x7000, 0, 0x6FFFE},
        {"bit 0 cleared", 0x7000, 0x38000, 0, 1, 0x38000},
        {"a remainder of more than one round below", 0x7FFF, 0x3FFF8, -0xFFFF, 0, 0x40010},
    };
    for (const FCase& c : cases)
    {
        FSoundReverb reverb;
        reverb.SetBase(c.Start);
        // Set after SetBase, so the case's position stands whatever SetBase leaves there.
        reverb.CurrentAddress = c.Current;
        EXPECT_EQ(reverb.Address(c.Units, c.Offset), c.Address) << c.Name;
    }
}

TEST(ReverbFir, WeighsTheNewestEntryLast)
{
    // An impulse in the history at entry j (and j + 64) gives tap k where i + 26 + k reaches it.
    for (std::uint32_t i : {0u, 1u, 37u, 63u})
        for (std::uint32_t k = 0; k < SoundReverbFirTaps; ++k)
        {
            std::array<std::int16_t, 128> history{};
            // At phase 63, tap 0 falls on index 89, so j is 25 and the copy at 25 + 64 is the one
            // read. The second copy lets the filter read straight on past entry 63 without
            // wrapping.
            const std::uint32_t j = (i + 26 + k) % 64;
            history[j] = history[j + 64] = 3;
            EXPECT_EQ(ReverbFir(history, i), 3 * SoundReverbFirTable[k]) << "phase " << i << " tap " << k;
        }
    std::array<std::int16_t, 128> loud;
    // With equal entries the phase makes no difference, and the result is the sum of the taps
    // times the sample. It is about -2^30, so it fits 32 bits unscaled.
    loud.fill(-0x8000);
    EXPECT_EQ(ReverbFir(loud, 5), -0x8000 * 32766) << "the taps add up to 32,766";
}

TEST(ReverbProcess, TheAddressMovesEverySecondSampleAndWrapsToTheStart)
{
    auto ram = std::make_unique<FSoundRam>();
    for (const auto& [start, from, to] :
         {std::tuple{std::uint16_t{0}, 0x7FFFEu, 0u}, std::tuple{std::uint16_t{0x7000}, 0x7FFFEu, 0x38000u},
          std::tuple{std::uint16_t{0x7000}, 0x40000u, 0x40002u}})
    {
        FSoundReverb reverb;
        reverb.SetBase(start);
        reverb.CurrentAddress = from;
        reverb.Process(0, 0, *ram, false);
        EXPECT_EQ(reverb.CurrentAddress, from) << "phase 0 is even";
        reverb.Process(0, 0, *ram, false);
        EXPECT_EQ(reverb.CurrentAddress, to);
        EXPECT_EQ(reverb.Phase, 2);
    }
    FSoundReverb reverb;
    // One full turn of the 64-entry history brings the phase back to 0.
    for (int i = 0; i < 64; ++i)
        reverb.Process(0, 0, *ram, false);
    EXPECT_EQ(reverb.Phase, 0);
}

TEST(ReverbProcess, InputsAreClampedIntoBothCopiesOfTheHistory)
{
    auto ram = std::make_unique<FSoundRam>();
    FSoundReverb reverb;
    // Phase 10 selects entry 10 and its copy at 10 + 64 = 74.
    reverb.Phase = 10;
    reverb.Process(100000, -100000, *ram, false);
    EXPECT_EQ(reverb.InputHistory[0][10], 0x7FFF);
    EXPECT_EQ(reverb.InputHistory[0][74], 0x7FFF);
    EXPECT_EQ(reverb.InputHistory[1][10], -0x8000);
    EXPECT_EQ(reverb.InputHistory[1][74], -0x8000);
}

// A run works out where the taps lie once and follows the present position from there: it must read and
// write where Process does, sample by sample, whatever the registers (any 16-bit value, differences of
// registers below 0), the work-area start (0, the top, between) and the present position hold, one
// outside the work area too.
TEST(ReverbProcess, ARunGivesWhatProcessGivesSampleBySample)
{
    // The fixed seed makes a failing scene repeatable; adding or moving a draw changes the data of
    // everything after it.
    std::mt19937 random(1701);
    auto ramOne = std::make_unique<FSoundRam>();
    auto ramRun = std::make_unique<FSoundRam>();
    for (int scene = 0; scene < 60; ++scene)
    {
        SCOPED_TRACE(scene);
        for (std::uint8_t& b : *ramOne)
            b = static_cast<std::uint8_t>(random());
        *ramRun = *ramOne;
        FSoundReverb one;
        const std::uint16_t starts[] = {0, 0xFFFF, 0xFFFE, 0x8000, static_cast<std::uint16_t>(random())};
        one.SetBase(starts[scene % 5]);
        // Even scenes keep registers below 0x400, within 8 KB of the present position; odd scenes
        // use the full 16 bits, so taps wrap far more often.
        for (std::uint16_t& r : one.Registers)
            r = static_cast<std::uint16_t>(scene % 2 ? random() : random() % 0x400);
        // Scene 3 draws an even address inside sound RAM, which may lie below the area's start;
        // scene 10 draws up to 0xFFFFFF, far past its end and possibly odd.
        if (scene % 7 == 3)
            one.CurrentAddress = static_cast<std::uint32_t>(random()) & (scene % 2 ? 0x7FFFE : 0xFFFFFF);
        one.Phase = static_cast<std::int32_t>(random() % 64);
        // Copied before any sample is processed, so both reverbs start from the same registers,
        // position, phase and histories.
        FSoundReverb run = one;
        const bool writesOn = scene % 3 != 0;
        std::vector<std::int32_t> left(300), right(300);
        for (std::size_t k = 0; k < left.size(); ++k)
        {
            // Inputs span -98,304 to 98,303, beyond 16 bits, so the clamp is exercised too.
            left[k] = static_cast<std::int32_t>(random() % 0x30000) - 0x18000;
            right[k] = static_cast<std::int32_t>(random() % 0x30000) - 0x18000;
        }
        std::vector<FStereoSample> expected(left.size()), out(left.size());
        for (std::size_t k = 0; k < left.size(); ++k)
            expected[k] = one.Process(left[k], right[k], *ramOne, writesOn);
        // Two calls of unequal length check that state carries over between runs; both exceed 64
        // samples, so the phase also wraps within a run.
        run.ProcessRun(left.data(), right.data(), out.data(), 100, *ramRun, writesOn);
        run.ProcessRun(left.data() + 100, right.data() + 100, out.data() + 100, 200, *ramRun, writesOn);
        ASSERT_EQ(out, expected);
        // Compared as a bool, so a mismatch does not print the whole of both RAMs.
        ASSERT_TRUE(*ramRun == *ramOne);
        EXPECT_EQ(run.CurrentAddress, one.CurrentAddress);
        EXPECT_EQ(run.Phase, one.Phase);
        EXPECT_EQ(run.OutputHistory, one.OutputHistory);
    }
}

} // namespace
} // namespace Varnoth
