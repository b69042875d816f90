#include "core/sound/CdAudioResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace Varnoth
{
namespace
{

std::vector<std::int16_t> Stereo(std::size_t frames, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::int16_t> samples(2 * frames);
    for (auto& s : samples)
        s = static_cast<std::int16_t>(random());
    return samples;
}

TEST(CdAudioResamplerTaps, HaveTheShapeOfAnInterpolatingFilter)
{
    for (std::size_t phase = 0; phase < CdResamplerPhases; ++phase)
    {
        const auto& taps = CdResamplerPhaseTaps[phase];
        // Every phase passes a constant at the same gain, a little below unity.
        const int sum = std::accumulate(taps.begin(), taps.end(), 0);
        EXPECT_GE(sum, 29600) << phase;
        EXPECT_LE(sum, 29800) << phase;
        // One main tap carries most of the sum.
        const auto main = std::max_element(taps.begin(), taps.end());
        EXPECT_GT(*main, 15000) << phase;
    }
    // The middle phase is symmetric, the phases on either side of it mirror each other, and so do the last
    // two within their first 23 taps.
    const auto& middle = CdResamplerPhaseTaps[2];
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), middle.rbegin()));
    EXPECT_TRUE(std::equal(CdResamplerPhaseTaps[1].begin(), CdResamplerPhaseTaps[1].end(),
                           CdResamplerPhaseTaps[3].rbegin()));
    EXPECT_TRUE(std::equal(CdResamplerPhaseTaps[5].begin(), CdResamplerPhaseTaps[5].begin() + 23,
                           CdResamplerPhaseTaps[6].rbegin() + 6));
}

TEST(CdAudioResampler, MakesSevenOutputFramesOfEverySixInputFrames)
{
    struct FCase
    {
        std::size_t InputFrames;
        std::size_t OutputSamples;
    };
    for (const FCase& c : {FCase{0, 0}, FCase{1, 0}, FCase{5, 0}, FCase{6, 14}, FCase{11, 14}, FCase{12, 28},
                           FCase{6000, 14000}})
    {
        FCdAudioResampler resampler;
        std::vector<std::int16_t> output;
        resampler.Push(Stereo(c.InputFrames, 1), 2, output);
        EXPECT_EQ(output.size(), c.OutputSamples) << c.InputFrames << " frames";
    }

    // The count carries from push to push.
    FCdAudioResampler whole;
    FCdAudioResampler pieces;
    const auto input = Stereo(40, 2);
    std::vector<std::int16_t> expected;
    whole.Push(input, 2, expected);
    std::vector<std::int16_t> output;
    for (std::size_t at = 0, piece = 1; at < input.size(); at += 2 * piece, piece = piece % 7 + 1)
        pieces.Push(std::span(input).subspan(at, std::min(2 * piece, input.size() - at)), 2, output);
    EXPECT_EQ(output, expected);
    EXPECT_EQ(pieces.Countdown, whole.Countdown);
    EXPECT_EQ(pieces.WriteIndex, 40u % 32);
}

TEST(CdAudioResampler, DuplicatesMonoIntoBothChannels)
{
    std::mt19937 random(3);
    std::vector<std::int16_t> mono(60);
    for (auto& s : mono)
        s = static_cast<std::int16_t>(random());
    std::vector<std::int16_t> stereo;
    for (std::int16_t s : mono)
        stereo.insert(stereo.end(), {s, s});

    FCdAudioResampler fromMono;
    FCdAudioResampler fromStereo;
    std::vector<std::int16_t> monoOutput;
    std::vector<std::int16_t> stereoOutput;
    fromMono.Push(mono, 1, monoOutput);
    fromStereo.Push(stereo, 2, stereoOutput);
    ASSERT_EQ(monoOutput.size(), 140u);
    EXPECT_EQ(monoOutput, stereoOutput);
    for (std::size_t i = 0; i < monoOutput.size(); i += 2)
        EXPECT_EQ(monoOutput[i], monoOutput[i + 1]);
}

TEST(CdAudioResampler, ReadsTheNewestSampleWithTapZero)
{
    // An impulse followed by five silent frames: at the burst it is the sixth newest sample, under tap 5 of
    // each phase; the left and right channels keep apart.
    FCdAudioResampler resampler;
    std::vector<std::int16_t> input(12, 0);
    input[0] = 32767;
    input[1] = -32768;
    std::vector<std::int16_t> output;
    resampler.Push(input, 2, output);
    ASSERT_EQ(output.size(), 14u);
    for (std::size_t phase = 0; phase < CdResamplerPhases; ++phase)
    {
        const std::int32_t tap = CdResamplerPhaseTaps[phase][5];
        EXPECT_EQ(output[2 * phase], (32767 * tap) >> 15) << phase;
        EXPECT_EQ(output[2 * phase + 1], (-32768 * tap) >> 15) << phase;
    }
}

TEST(CdAudioResampler, ClampsWhereTheTapsAddUpBeyondSixteenBits)
{
    // Samples whose signs follow the middle phase's taps: the sum of the taps' magnitudes exceeds 32,768.
    std::array<std::int16_t, CdResamplerRingSize> ring{};
    const auto& taps = CdResamplerPhaseTaps[2];
    for (std::uint32_t k = 0; k < CdResamplerTaps; ++k)
        ring[(0u - 1u - k) & 31] = taps[k] < 0 ? std::int16_t{-32768} : std::int16_t{32767};
    EXPECT_EQ(FCdAudioResampler::Interpolate(ring, 0, 2), 32767);
    for (auto& s : ring)
        s = static_cast<std::int16_t>(s == 32767 ? -32768 : 32767);
    EXPECT_EQ(FCdAudioResampler::Interpolate(ring, 0, 2), -32768);
    EXPECT_EQ(FCdAudioResampler::Interpolate(ring, 0, 7), 0);
}

TEST(CdAudioResampler, IgnoresAnIncompleteFrameAndAStrideOfZero)
{
    FCdAudioResampler resampler;
    std::vector<std::int16_t> output;
    resampler.Push(Stereo(6, 4), 0, output);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(resampler.Countdown, 6);

    auto odd = Stereo(6, 5);
    odd.pop_back(); // five and a half frames
    resampler.Push(odd, 2, output);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(resampler.Countdown, 1);
    resampler.Push(std::vector<std::int16_t>{1}, 2, output);
    EXPECT_TRUE(output.empty());
}

} // namespace
} // namespace Varnoth
