// The modulators' waveforms, call by call, their random generator, delay and fade-in, and how their
// values reach the track's offsets.

#include "core/sound/SoundDriver.h"
#include "tests/support/sound/SequencerFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Steps modulator 0 of a fresh track, with no delay, and collects what each call returns. Every
// wave so starts from its beginning; what carries over from one Wave to the next is the driver's
// own state, such as RandomState.
std::vector<std::int32_t> Wave(FSoundDriver& driver, std::uint8_t kind, std::int32_t depth,
                               std::uint16_t period, std::size_t calls)
{
    FSoundTrack track;
    track.SetModulator(0, kind, 0, SoundModulatorOn, 0, depth, period);
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < calls; ++i)
        out.push_back(driver.StepModulator(track.Modulators[0]));
    return out;
}

TEST(SoundModulators, Waveforms)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::int32_t Depth;
        std::uint16_t Period;
        std::vector<std::int32_t> Values;
    };
    // The depth goes in raw here, so for the triangles and sawtooths it is the step per call, not
    // the peak: the sawtooth with step 5 and period 3 tops out at 10, two steps up, before it
    // falls back to 0.
    const FCase cases[] = {
        {"square between 0 and the depth", 0, 100, 2, {100, 100, 0, 0, 100, 100}},
        {"square around 0", 1, 100, 2, {100, 100, -100, -100, 100, 100}},
        {"triangle from 0", 2, 10, 2, {10, 20, 10, 0, 10, 20}},
        {"triangle from the centre", 3, 10, 2, {10, 20, 10, 0, -10, -20, -10, 0, 10, 20}},
        {"sawtooth", 4, 5, 3, {0, 5, 10, 0, 5, 10}},
        {"the second sawtooth", 5, 5, 2, {0, 5, 0, 5}},
        {"period 1 ends every call", 1, 7, 1, {7, -7, 7, -7}},
    };
    Support::FSequencerFixture f;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Wave(*f.Driver, c.Kind, c.Depth, c.Period, c.Values.size()), c.Values);
    }
}

// The driver's generator, written out here: x ^= x << 17, then x ^= x >> 15 (arithmetic), from
// 0x12345678.
std::int32_t Next(std::int32_t& x)
{
    // The left shift is done unsigned, so bits past the top just drop out; the right shift below
    // needs the signed value, to copy the sign bit down.
    x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) ^ (static_cast<std::uint32_t>(x) << 17));
    x = x ^ (x >> 15);
    return x;
}

TEST(SoundModulators, RandomKindsDrawFromTheDriversState)
{
    Support::FSequencerFixture f;
    ASSERT_EQ(f.Driver->RandomState, 0x12345678);
    // With this depth, depth >> 15 is 6 and depth >> 14 is 12. A 15-bit draw then gives 0 to
    // 196,602 for kind 6, and -196,608 to 196,596 for kind 7.
    const std::int32_t depth = 3 << 16;
    std::int32_t x = 0x12345678;

    // Kind 6: a step every call, another at each period's end.
    const std::vector<std::int32_t> six = Wave(*f.Driver, 6, depth, 2, 4);
    std::vector<std::int32_t> expected;
    std::int32_t value = 0;
    // The first call already ends a period, so with period 2 calls 0 and 2 draw twice and calls 1
    // and 3 once. The first draw of each call never shows in the value, but it moves the generator
    // on.
    for (int call = 0; call < 4; ++call)
    {
        Next(x);
        if (call % 2 == 0)
            value = (Next(x) & 0x7FFF) * (depth >> 15);
        expected.push_back(value);
    }
    EXPECT_EQ(six, expected);
    // Comparing the state as well catches a draw too many or too few that the values alone would
    // not show. Kind 7 below goes on from this same x.
    EXPECT_EQ(f.Driver->RandomState, x);

    // Kind 7: a step only at the period's end, around 0.
    const std::vector<std::int32_t> seven = Wave(*f.Driver, 7, depth, 3, 6);
    expected.clear();
    for (int call = 0; call < 6; ++call)
    {
        if (call % 3 == 0)
            value = (Next(x) & 0x7FFF) * (depth >> 14) - depth;
        expected.push_back(value);
    }
    EXPECT_EQ(seven, expected);
    EXPECT_EQ(f.Driver->RandomState, x);
}

TEST(SoundModulators, KindEightAndAboveStopsTheModulator)
{
    Support::FSequencerFixture f;
    FSoundTrack track;
    // Kind 11 is stored as 8, with the number asked for kept in NominalKind. ModulatorsOn is a bit
    // mask, so modulator 1 alone gives 2. The modulator is still on until its first step clears
    // the flag.
    track.SetModulator(1, 11, 0, SoundModulatorOn, 0, 100, 2);
    EXPECT_EQ(track.Modulators[1].Kind, 8);
    EXPECT_EQ(track.Modulators[1].NominalKind, 11);
    EXPECT_EQ(track.ModulatorsOn, 2);
    f.Driver->StepModulator(track.Modulators[1]);
    EXPECT_EQ(track.Modulators[1].Flags & SoundModulatorOn, 0);
}

TEST(SoundModulators, DepthPerTick)
{
    struct FCase
    {
        std::int32_t Depth;
        std::uint16_t Period;
        std::uint8_t Kind;
        std::int32_t Expected;
    };
    // Kinds 2 and 3 divide by the period (900 / 9 = 100). Kind 4 starts at 0 and reaches its top
    // after one step fewer, so it divides by period - 1 (900 / (10 - 1) = 100). Where the divisor
    // would be 0, and for kinds 1 and 5, the depth stays whole.
    const FCase cases[] = {
        {900, 9, 2, 100}, {900, 9, 3, 100}, {900, 10, 4, 100}, {900, 1, 4, 900},   {900, 9, 5, 900},
        {900, 9, 1, 900}, {900, 0, 2, 900}, {0, 9, 2, 0},      {-900, 9, 2, -100},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ModulatorDepthPerTick(c.Depth, c.Period, c.Kind), c.Expected)
            << c.Depth << " over " << c.Period << ", kind " << int(c.Kind);
}

// Once per driver tick: the delay first, then the fade-in, then the offset of the target.
TEST(SoundModulators, DelayFadeAndTargets)
{
    // Depths are 16.16 fixed point here, and the track's offsets take the whole part.
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({Support::FCommandStreamAssembler().Rest(100).End()});
    FSoundTrack& t = player.Tracks[0];
    t.SetModulator(0, 1, 0, SoundModulatorOn, 2, 3 << 16, 4);  // pitch, square ±3
    t.SetModulator(1, 0, 1, SoundModulatorOn, 0, 8 << 16, 1);  // volume, 0 or 8
    t.SetModulator(2, 1, 2, SoundModulatorOn, 0, -5 << 16, 4); // pan, ∓5
    t.Modulators[2].Fade = t.Modulators[2].FadeStep = 256;
    t.Requests = 0;

    f.Driver->StepModulators(player);
    EXPECT_EQ(t.PitchModulation, 0) << "delayed";
    EXPECT_EQ(t.Modulators[0].DelayCounter, 1);
    EXPECT_EQ(t.VolumeModulation, 8);
    // Faded: (v / 1,024) × the fade before it grew, a quarter of -5.
    EXPECT_EQ(t.PanModulation, -1);
    // The first pan value is -5 × 256 / 1,024 = -1.25, cut to -1; only then does Fade grow by
    // FadeStep.
    EXPECT_EQ(t.Modulators[2].Fade, 512);
    // The pan offset moved too, yet the volume bit is the only one set. The delayed pitch asks for
    // nothing.
    EXPECT_EQ(t.Requests, SoundRequestVolume);

    f.Driver->StepModulators(player);
    f.Driver->StepModulators(player);
    EXPECT_EQ(t.PitchModulation, 3);
    EXPECT_EQ(t.VolumeModulation, 8) << "period 1: 0, then the depth, ...";
    EXPECT_TRUE(t.Requests & SoundRequestPitch);

    // With every modulator off, the offsets fall to 0 and nothing is asked for.
    t.ModulatorsOn = 0;
    // Cleared again, because bits left from the earlier steps would hide whether this one raises
    // any.
    t.Requests = 0;
    f.Driver->StepModulators(player);
    EXPECT_EQ(t.PitchModulation, 0);
    EXPECT_EQ(t.VolumeModulation, 0);
    EXPECT_EQ(t.PanModulation, 0);
    EXPECT_EQ(t.Requests, 0);
}

TEST(SoundModulators, ANoteRestartsTheModulatorsThatRestartWithIt)
{
    Support::FSequencerFixture f;
    FSoundPlayer& player = f.Play({Support::FCommandStreamAssembler().Note(0x40, 0, 6).Rest(4).End()});
    FSoundTrack& t = player.Tracks[0];
    t.SetModulator(0, 3, 0, SoundModulatorOn | SoundModulatorRestartWithNote, 6, 100, 4);
    t.SetModulator(1, 3, 1, SoundModulatorOn, 6, 100, 4);
    for (FSoundModulator& m : t.Modulators)
    {
        // Each field gets a mid-run value that differs from its restart value, so a field the
        // restart missed would show.
        m.Value = 55;
        m.DelayCounter = 0;
        m.PeriodCounter = 3;
        m.Fade = 1024;
        m.FadeStep = 64;
        m.Flags |= SoundModulatorPastFirstHalf | SoundModulatorNegativeHalf;
    }
    // Runs the track's commands without StepModulators, so the checks see the restart values
    // before any step changes them: the delay back at 6, the fade back at its step of 64, and a
    // period counter of 1, which makes the first step end a period.
    f.Driver->RunTracks(player);
    EXPECT_EQ(t.Modulators[0].Value, 0);
    EXPECT_EQ(t.Modulators[0].DelayCounter, 6);
    EXPECT_EQ(t.Modulators[0].PeriodCounter, 1);
    EXPECT_EQ(t.Modulators[0].Fade, 64);
    EXPECT_EQ(t.Modulators[0].Flags, SoundModulatorOn | SoundModulatorRestartWithNote);
    EXPECT_EQ(t.Modulators[1].Value, 55) << "not restarted";
}

} // namespace
} // namespace Varnoth
