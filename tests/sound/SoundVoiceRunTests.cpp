/*
 * Checks the block mixer against a slow reference that steps a single voice sample by sample.
 * Mixed runs the mixer on fresh buffers, and Expected rebuilds the same output and sums from
 * FSoundVoice::Sample. The random test feeds both the same run and starting sums and demands equal
 * vectors for each vector unit that the processor offers. A second test pins down the silent case
 * with fixed numbers.
 */
#include "core/sound/SoundVoice.h"
#include "core/sound/SoundVoiceRun.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Varnoth
{
namespace
{

// A run's outputs and sums as the voice's own sample, level and volume arithmetic gives them.
struct FRunResult
{
    std::vector<std::int32_t> Output;
    std::vector<std::int32_t> Left;
    std::vector<std::int32_t> Right;
};

constexpr std::size_t Padding = 8; // the room the mixer's arrays leave past a run

FRunResult Mixed(const FVoiceRun& shape, ESoundVectorUnit unit, const std::vector<std::int32_t>& sums)
{
    // Left and Right start as copies of the caller's sums, so each unit adds to the same values.
    // Output starts at -7, which shows up if a sample is skipped.
    FRunResult result{std::vector<std::int32_t>(shape.Count + Padding, -7), sums, sums};
    FVoiceRun run = shape;
    run.Output = result.Output.data();
    run.Left = result.Left.data();
    run.Right = result.Right.data();
    MixVoiceRun(run, unit);
    // Only Count outputs are compared, so a unit may write into the padding of Output. Left and
    // Right keep their padding and must match there too.
    result.Output.resize(shape.Count);
    return result;
}

FRunResult Expected(const FVoiceRun& run, const FSoundVoice& window, const std::vector<std::int32_t>& sums)
{
    FRunResult result{{}, sums, sums};
    // The window is copied because the loop moves PitchCounter along.
    FSoundVoice voice = window;
    voice.EnvelopeLevel = static_cast<std::int16_t>(run.Level);
    voice.PitchCounter = run.PitchCounter;
    // Each product is shifted on its own and rounds towards minus infinity, so the nesting of the
    // calls below matters. The largest product, -0x8000 times -0x8000, is 0x40000000 and still
    // fits 32 bits.
    const auto scale = [](std::int32_t a, std::int32_t b) { return ShiftRightArithmetic(a * b, 15); };
    for (std::size_t j = 0; j < run.Count; ++j)
    {
        const FVoiceNoiseInput noise{run.Noise ? run.Noise[j] : std::int16_t{0}, run.Noise != nullptr};
        const std::int32_t output = scale(voice.EnvelopeLevel, voice.Sample(noise));
        result.Output.push_back(output);
        result.Left[j] += scale(scale(output, run.VolumeLeft), run.Gain);
        result.Right[j] += scale(scale(output, run.VolumeRight), run.Gain);
        voice.PitchCounter += run.PitchStep;
    }
    return result;
}

// Every unit gives the voice's own arithmetic, to the last bit: extreme samples, levels, volumes and gains,
// runs of every length around the vector width, noise voices, and the sums past the run left alone.
TEST(SoundVoiceRun, EveryUnitGivesTheVoicesOwnArithmetic)
{
    std::vector<ESoundVectorUnit> units = {ESoundVectorUnit::Plain};
    if (SoundVectorUnitAvailable(ESoundVectorUnit::Avx2))
        units.push_back(ESoundVectorUnit::Avx2);
    else
        std::printf("AVX2 is not available on this processor: only the plain loop is checked\n");

    // The fixed seed makes a failing trial number repeatable.
    std::mt19937 random(22);
    const auto pick = [&](std::initializer_list<std::int32_t> values)
    { return *(values.begin() + random() % values.size()); };
    for (int trial = 0; trial < 3000; ++trial)
    {
        FSoundVoice window;
        for (std::int16_t& sample : window.Samples)
            sample =
                static_cast<std::int16_t>(trial % 5 == 0 ? pick({-0x8000, 0x7FFF}) : std::int32_t(random()));
        std::vector<std::int16_t> noise(SoundBlockSamples * 20 + Padding);
        for (std::int16_t& level : noise)
            level = static_cast<std::int16_t>(random());

        FVoiceRun run;
        run.Samples = window.Samples.data();
        // One trial in four plays noise; the others interpolate the window.
        run.Noise = trial % 4 == 3 ? noise.data() : nullptr;
        run.PitchStep =
            static_cast<std::uint32_t>(pick({0, 1, 0x1000, 0x3FFF, 0x4000, 0x800 + int(random() % 0x2000)}));
        run.PitchCounter = random() % (SoundBlockSamples << 12);
        // As many samples as stay within the block, at most 40.
        const std::size_t room =
            run.PitchStep == 0 ? 40 : ((SoundBlockSamples << 12) - 1 - run.PitchCounter) / run.PitchStep + 1;
        // With 28 samples to a block, counter 0 and step 0x4000 give a room of 0x1BFFF / 0x4000 +
        // 1 = 7, the last sample being read at 0x18000. Room is at least 1, so Count is never 0.
        run.Count = 1 + random() % std::min<std::size_t>(room, 40);
        run.Level = pick({-0x8000, -1, 1, 0x7FFF, std::int16_t(random())});
        run.VolumeLeft = pick({-0x8000, 0x7FFF, 0x7FFE, std::int16_t(random())});
        run.VolumeRight = pick({-0x8000, 0, 0x4000, std::int16_t(random())});
        // A gain of 0x8000 leaves a value unchanged, since it multiplies by 32768 and shifts by
        // 15.
        run.Gain = pick({0, 1, 0x3000, 0x7FFF, 0x8000});

        // The entries past Count are random too, so a unit that adds to them is caught.
        std::vector<std::int32_t> sums(run.Count + Padding);
        for (std::int32_t& sum : sums)
            sum = static_cast<std::int32_t>(random() % 0x40000) - 0x20000;
        const FRunResult expected = Expected(run, window, sums);
        for (const ESoundVectorUnit unit : units)
        {
            SCOPED_TRACE(testing::Message()
                         << "trial " << trial << " unit " << int(unit) << " count " << run.Count
                         << " counter " << run.PitchCounter << " step " << run.PitchStep);
            const FRunResult got = Mixed(run, unit, sums);
            ASSERT_EQ(got.Output, expected.Output);
            ASSERT_EQ(got.Left, expected.Left);
            ASSERT_EQ(got.Right, expected.Right);
        }
    }
}

TEST(SoundVoiceRun, ASilentVoiceWritesZerosAndAddsNothing)
{
    FSoundVoice window;
    // Samples, volumes and gain are all at the top, so only the level of 0 can silence the voice.
    window.Samples.fill(0x7FFF);
    FVoiceRun run;
    run.Samples = window.Samples.data();
    run.PitchStep = 0x1000;
    run.Level = 0;
    run.VolumeLeft = run.VolumeRight = 0x7FFF;
    run.Gain = 0x8000;
    run.Count = 20;
    const std::vector<std::int32_t> sums(run.Count + Padding, 5);
    const FRunResult got = Mixed(run, ESoundVectorUnit::Plain, sums);
    // Mixed filled the output with -7, so the zeros must really have been written.
    EXPECT_EQ(got.Output, std::vector<std::int32_t>(20, 0));
    EXPECT_EQ(got.Left, sums);
    EXPECT_EQ(got.Right, sums);
}

} // namespace
} // namespace Varnoth
