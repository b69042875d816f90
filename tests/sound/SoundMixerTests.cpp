#include "core/sound/SoundProcessor.h"
#include "tests/support/sound/AdpcmWriter.h"
#include "tests/support/sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A block of one repeated nibble at filter 0, looping on itself.
Support::FAdpcmBlock ConstantLoop(std::uint8_t nibble)
{
    Support::FAdpcmBlock block;
    block.Flags = SoundBlockLoopStart | SoundBlockLoopEnd | SoundBlockRepeat;
    block.Nibbles.fill(nibble);
    return block;
}

// CD volume and main volume of -0x8000 each: a CD sample comes out unchanged.
void PassCdThrough(FSoundProcessor& processor, std::uint16_t control)
{
    processor.WriteRegister(SoundControl, control);
    processor.WriteRegister(SoundCdVolumeLeft, 0x8000);
    processor.WriteRegister(SoundCdVolumeRight, 0x8000);
    processor.WriteRegister(SoundMainVolumeLeft, 0x4000);
    processor.WriteRegister(SoundMainVolumeRight, 0x4000);
}

std::vector<std::int16_t> Frames(std::size_t count, std::int16_t first)
{
    std::vector<std::int16_t> samples(count * 2);
    for (std::size_t i = 0; i < count; ++i)
    {
        samples[2 * i] = static_cast<std::int16_t>(first + static_cast<std::int16_t>(i % 1000));
        samples[2 * i + 1] = static_cast<std::int16_t>(-samples[2 * i]);
    }
    return samples;
}

TEST(SoundMix, CountsBelowTwoAndOddCounts)
{
    FSoundProcessor processor;
    PassCdThrough(processor, 0xC001);
    const auto cd = Frames(10, 100);
    processor.PushCdInput(cd);

    std::int16_t one[1] = {0x1234};
    processor.Mix(one);
    EXPECT_EQ(one[0], 0x1234);
    processor.Mix({});
    EXPECT_EQ(processor.CdInputCount(), 10u) << "no frame was mixed";

    std::int16_t five[5] = {1, 2, 3, 4, 0x5678};
    processor.Mix(five);
    EXPECT_EQ(five[0], 100);
    EXPECT_EQ(five[1], -100);
    EXPECT_EQ(five[2], 101);
    EXPECT_EQ(five[3], -101);
    EXPECT_EQ(five[4], 0x5678) << "the last odd value is left untouched";
    EXPECT_EQ(processor.CdInputCount(), 8u);
}

TEST(SoundMix, CdInputRing)
{
    FSoundProcessor processor;
    PassCdThrough(processor, 0xC001);
    // An empty ring is silence.
    for (std::int16_t s : Support::MixFrames(processor, 8))
        EXPECT_EQ(s, 0);

    // With CD audio off the ring still drains, one frame per output frame.
    processor.WriteRegister(SoundControl, 0xC000);
    const auto first = Frames(SoundCdInputCapacity, 0);
    EXPECT_EQ(processor.PushCdInput(first), SoundCdInputCapacity);
    for (std::int16_t s : Support::MixFrames(processor, SoundCdInputCapacity - 100))
        ASSERT_EQ(s, 0);
    EXPECT_EQ(processor.CdInputCount(), 100u);

    // Frames pushed now go round the end of the ring and come out after the old ones, in order.
    const auto second = Frames(200, 5000);
    EXPECT_EQ(processor.PushCdInput(second), 200u);
    EXPECT_EQ(processor.CdInputCount(), 300u);
    processor.WriteRegister(SoundControl, 0xC001);
    const auto out = Support::MixFrames(processor, 301);
    const std::vector<std::int16_t> expectedOld(first.end() - 200, first.end());
    EXPECT_TRUE(std::equal(expectedOld.begin(), expectedOld.end(), out.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin() + 200));
    EXPECT_EQ(out[600], 0);
    EXPECT_EQ(out[601], 0);
    EXPECT_EQ(processor.CdInputCount(), 0u);
}

TEST(SoundMix, PushesAreCutToTheRoomLeft)
{
    FSoundProcessor processor;
    const auto many = Frames(100000, 0);
    EXPECT_EQ(processor.PushCdInput(many), 88200u);
    EXPECT_EQ(processor.CdInputCount(), 88200u);
    EXPECT_EQ(processor.PushCdInput(many), 0u);
    Support::MixFrames(processor, 10);
    EXPECT_EQ(processor.PushCdInput(many), 10u);
    const std::int16_t odd[3] = {1, 2, 3};
    processor.ClearCdInput();
    EXPECT_EQ(processor.CdInputCount(), 0u);
    EXPECT_EQ(processor.PushCdInput(odd), 1u) << "a trailing half frame is not taken";
}

TEST(SoundMix, GainsAreClampedAndOutOfRangeVoicesIgnored)
{
    FSoundProcessor processor;
    const auto& gains = processor.State().OutputGains;
    struct FCase
    {
        std::int32_t Voice;
        std::int32_t Gain;
        std::int32_t Stored; // in gains[Voice], or nothing changes
    };
    const FCase cases[] = {
        {0, 0x4000, 0x4000}, {23, 40000, 32768}, {5, -7, 0}, {24, 0x100, -1}, {-1, 0x100, -1}, {1000, 0, -1},
    };
    for (const FCase& c : cases)
    {
        const auto before = gains;
        processor.SetVoiceGain(c.Voice, c.Gain);
        if (c.Stored < 0)
            EXPECT_EQ(gains, before) << "voice " << c.Voice;
        else
            EXPECT_EQ(gains[static_cast<std::size_t>(c.Voice)], c.Stored) << "voice " << c.Voice;
    }
    processor.SetCdGain(40000);
    EXPECT_EQ(gains[24], 32768);
    processor.SetCdGain(-1);
    EXPECT_EQ(gains[24], 0);
}

TEST(SoundMix, VoiceAndCdArithmetic)
{
    // A voice of constant 4,096 interpolates to 4,077; at envelope level 0x7FFF it gives 4,076. Then the
    // voice volume, the gain and the main volume each scale by value >> 15.
    struct FCase
    {
        const char* Name;
        std::int32_t VoiceGain;
        std::int32_t CdGain;
        std::int16_t CdLeft;
        std::int16_t Left;
        std::int16_t Right;
    };
    const FCase cases[] = {
        {"voice alone", 0x8000, 0x8000, 0, 4074, 2037},
        {"voice at half gain", 0x4000, 0x8000, 0, 2036, 1018},
        {"voice and CD", 0x8000, 0x8000, 10000, 4074 + 9998 + 1, 2037},
        {"CD at half gain", 0, 0x4000, 10000, 4998, 0},
        {"voice and CD past the top", 0x8000, 0x8000, 30000, 32765, 2037},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSoundProcessor processor;
        Support::StoreInSoundRam(processor, 0x1000, Support::WriteAdpcmBlock(ConstantLoop(1)));
        processor.WriteRegister(SoundControl, 0xC001);
        processor.WriteRegister(SoundMainVolumeLeft, 0x3FFF);
        processor.WriteRegister(SoundMainVolumeRight, 0x3FFF);
        processor.WriteRegister(SoundCdVolumeLeft, 0x7FFF);
        processor.WriteRegister(SoundCdVolumeRight, 0x7FFF);
        processor.SetVoiceGain(0, c.VoiceGain);
        processor.SetCdGain(c.CdGain);
        Support::StartVoice(processor, 0,
                            {.StartAddress = 0x200, .VolumeLeft = 0x3FFF, .VolumeRight = 0x2000});
        const auto cd = std::vector<std::int16_t>(40, c.CdLeft);
        std::vector<std::int16_t> stereo;
        for (std::int16_t s : cd)
        {
            stereo.push_back(s);
            stereo.push_back(0);
        }
        processor.PushCdInput(stereo);
        const auto out = Support::MixFrames(processor, 8);
        EXPECT_EQ(out[2 * 6], c.Left);
        EXPECT_EQ(out[2 * 6 + 1], c.Right);
    }
}

TEST(SoundMix, MainVolumeClampsTheMixFirst)
{
    // Eight loud voices add up past 16 bits; the mix is clamped before the main volume scales it, and
    // a phase-inverted main volume of the clamped bottom is clamped again.
    for (const auto& [mainVolume, expected] : {std::pair{0x3FFF, 32765}, std::pair{0x4000, -32767}})
    {
        FSoundProcessor processor;
        Support::StoreInSoundRam(processor, 0x1000, Support::WriteAdpcmBlock(ConstantLoop(6)));
        processor.WriteRegister(SoundControl, 0xC000);
        processor.WriteRegister(SoundMainVolumeLeft, static_cast<std::uint16_t>(mainVolume));
        for (std::uint32_t v = 0; v < 8; ++v)
            Support::StartVoice(processor, v, {.StartAddress = 0x200});
        const auto out = Support::MixFrames(processor, 8);
        EXPECT_EQ(out[12], expected) << std::hex << mainVolume;
    }
    FSoundProcessor processor;
    Support::StoreInSoundRam(processor, 0x1000, Support::WriteAdpcmBlock(ConstantLoop(10))); // -6 << 12
    processor.WriteRegister(SoundControl, 0xC000);
    processor.WriteRegister(SoundMainVolumeLeft, 0x4000);
    for (std::uint32_t v = 0; v < 8; ++v)
        Support::StartVoice(processor, v, {.StartAddress = 0x200});
    EXPECT_EQ(Support::MixFrames(processor, 8)[12], 0x7FFF) << "-0x8000 × -0x8000 clamps";
}

// A work area of 0x48000 bytes from 0x38000, every sample 0x4000, and all reverb registers 0: both
// all-passes then pass on the work area's sample, so the reverb's output settles at 0x4000 on even
// phases and 0x4000 × 16,382 >> 14 on odd ones (the filter's taps other than the middle one).
void ConstantWorkArea(FSoundProcessor& processor, std::uint16_t control)
{
    processor.WriteRegister(SoundReverbWorkAreaStart, 0x7000);
    Support::FillSoundRam(processor, 0x38000, SoundRamBytes, 0x4000);
    processor.WriteRegister(SoundControl, control);
    processor.WriteRegister(SoundReverbVolumeLeft, 0x7FFF);
    processor.WriteRegister(SoundReverbVolumeRight, 0x4000);
    processor.WriteRegister(SoundMainVolumeLeft, 0x3FFF);
    processor.WriteRegister(SoundMainVolumeRight, 0x3FFF);
}

TEST(SoundMix, ReverbWithWritesOffReadsTheWorkAreaAndMovesOn)
{
    FSoundProcessor processor;
    ConstantWorkArea(processor, 0xC000);
    const FSoundRam before = processor.State().SoundRam;
    const auto out = Support::MixFrames(processor, 200);
    EXPECT_EQ(out[2 * 130], 16382);
    EXPECT_EQ(out[2 * 130 + 1], 8191);
    EXPECT_EQ(out[2 * 131], 16380);
    EXPECT_EQ(out[2 * 131 + 1], 8190);
    EXPECT_TRUE(processor.State().SoundRam == before) << "nothing is written";
    EXPECT_EQ(processor.State().Reverb.CurrentAddress, 0x38000u + 200) << "two bytes every second sample";
    EXPECT_EQ(processor.State().Reverb.Phase, 200 % 64);
}

TEST(SoundMix, VoicesOffSilencesTheVoicesButNotTheCdOrTheReverb)
{
    const auto run = [](std::uint16_t control, bool voice)
    {
        FSoundProcessor processor;
        ConstantWorkArea(processor, control);
        Support::StoreInSoundRam(processor, 0x1000, Support::WriteAdpcmBlock(ConstantLoop(3)));
        if (voice)
            Support::StartVoice(processor, 0, {.StartAddress = 0x200});
        processor.WriteRegister(SoundReverbOnLow, 1);
        PassCdThrough(processor, control);
        processor.WriteRegister(SoundReverbVolumeLeft, 0x7FFF);
        processor.PushCdInput(Frames(400, -3000));
        return Support::MixFrames(processor, 300);
    };
    const auto silenced = run(0x8001, true);
    EXPECT_EQ(silenced, run(0x8001, false)) << "with bit 14 clear the voice is not heard";
    EXPECT_NE(silenced, run(0xC001, true));
    EXPECT_NE(silenced, run(0x8000, false)) << "the CD input still sounds";
    // Frame 200 (an even phase): the CD frame (-2,800, 2,800) comes out as it went in (its volume and the
    // main volume are both -0x8000); the work area's reverb (0x4000 × 0x7FFF >> 15 on the left, 0x4000 ×
    // 0x4000 >> 15 on the right) only goes through the main volume's inversion.
    EXPECT_EQ(silenced[2 * 200], -2800 - 16383);
    EXPECT_EQ(silenced[2 * 200 + 1], 2800 - 8192);
}

TEST(SoundMix, ReverbWritesLandAtTheRegistersAddresses)
{
    // Registers relative to a work area from 0x38000 at its start: unit m is byte 0x38000 + 8m. One body
    // step (the second sample) writes both reflections and both all-passes of each side.
    FSoundProcessor processor;
    processor.WriteRegister(SoundReverbWorkAreaStart, 0x7000);
    Support::FillSoundRam(processor, 0x38000, SoundRamBytes, 0x1000);
    processor.WriteRegister(SoundControl, 0xC080);
    const std::pair<int, std::uint16_t> registers[] = {
        {ReverbReflectionVolume, 0x4000},
        {ReverbAllPassVolume1, 0x4000},
        {ReverbAllPassVolume2, 0x4000},
        {ReverbAllPass1Offset, 0x8},
        {ReverbAllPass2Offset, 0x4},
        {ReverbSameReflectionAddressLeft, 0x100},
        {ReverbSameReflectionAddressLeft + 1, 0x110},
        {ReverbCrossReflectionAddressLeft, 0x120},
        {ReverbCrossReflectionAddressLeft + 1, 0x130},
        {ReverbAllPass1AddressLeft, 0x140},
        {ReverbAllPass1AddressLeft + 1, 0x150},
        {ReverbAllPass2AddressLeft, 0x160},
        {ReverbAllPass2AddressLeft + 1, 0x170},
    };
    for (const auto& [k, value] : registers)
        processor.WriteRegister(SoundReverbRegisters + 2 * static_cast<std::uint32_t>(k), value);
    const FSoundRam before = processor.State().SoundRam;
    Support::MixFrames(processor, 2);
    // Reflections: 0x1000 + (0x4000 × (0 - 0x1000) >> 15); all-pass 1: 0 - 0x800; all-pass 2:
    // 0xC00 - 0x800.
    const std::map<std::uint32_t, std::int16_t> expected = {
        {0x38800, 0x800},  {0x38880, 0x800},  {0x38900, 0x800}, {0x38980, 0x800},
        {0x38A00, -0x800}, {0x38A80, -0x800}, {0x38B00, 0x400}, {0x38B80, 0x400},
    };
    const FSoundRam& ram = processor.State().SoundRam;
    for (std::uint32_t at = 0; at < SoundRamBytes; at += 2)
    {
        const auto it = expected.find(at);
        const std::int16_t wanted = it != expected.end() ? it->second : LoadI16Le(before.data() + at);
        ASSERT_EQ(LoadI16Le(ram.data() + at), wanted) << std::hex << "at 0x" << at;
    }
}

TEST(SoundMix, CdAndVoicesReachTheReverbWhenAsked)
{
    // With writes on and the reflections listening to the input, what reaches the reverb changes the work
    // area; the CD input only with control bit 2, a voice only with its reverb bit.
    const auto workArea = [](std::uint16_t control, std::uint16_t reverbVoices)
    {
        FSoundProcessor processor;
        processor.WriteRegister(SoundReverbWorkAreaStart, 0x7000);
        for (const auto& [k, value] :
             {std::pair{int(ReverbReflectionVolume), std::uint16_t{0x7FFF}},
              std::pair{int(ReverbInputVolumeLeft), std::uint16_t{0x7FFF}},
              std::pair{int(ReverbInputVolumeLeft) + 1, std::uint16_t{0x7FFF}},
              std::pair{int(ReverbSameReflectionAddressLeft), std::uint16_t{0x100}},
              std::pair{int(ReverbSameReflectionAddressLeft) + 1, std::uint16_t{0x200}}})
            processor.WriteRegister(SoundReverbRegisters + 2 * static_cast<std::uint32_t>(k), value);
        Support::StoreInSoundRam(processor, 0x1000, Support::WriteAdpcmBlock(ConstantLoop(3)));
        Support::StartVoice(processor, 4, {.StartAddress = 0x200});
        processor.WriteRegister(SoundReverbOnLow, reverbVoices);
        PassCdThrough(processor, control);
        processor.PushCdInput(Frames(400, 2000));
        Support::MixFrames(processor, 300);
        return processor.State().SoundRam;
    };
    const FSoundRam quiet = workArea(0xC081, 0);
    FSoundRam untouched{};
    const FSoundBlock block = Support::WriteAdpcmBlock(ConstantLoop(3));
    std::copy(block.begin(), block.end(), untouched.begin() + 0x1000);
    EXPECT_TRUE(quiet == untouched) << "nothing reached the reverb";
    EXPECT_FALSE(workArea(0xC085, 0) == quiet) << "the CD input with bit 2";
    EXPECT_FALSE(workArea(0xC081, 1u << 4) == quiet) << "voice 4 with its reverb bit";
    EXPECT_TRUE(workArea(0xC084, 0) == quiet) << "bit 2 without CD audio on";
}

// A random scene: sound RAM of random blocks, every voice keyed on with random registers (sweeps, noise
// and modulation among them), a random work area and reverb registers with writes on, and the CD input.
// `blocksInWorkArea` puts the voices' blocks inside the reverb's work area, where its writes reach them;
// `slowRates` gives the envelopes and the right volumes' sweeps slow rates, whose steps fall within blocks.
void RandomScene(FSoundProcessor& processor, std::uint32_t seed, bool blocksInWorkArea,
                 bool slowRates = false)
{
    std::mt19937 random(seed);
    const auto word = [&] { return static_cast<std::uint16_t>(random()); };
    FSoundRam& ram = processor.State().SoundRam;
    for (std::size_t i = 0; i < ram.size(); i += 16)
    {
        for (std::size_t k = 0; k < 16; ++k)
            ram[i + k] = static_cast<std::uint8_t>(random());
        ram[i] &= 0x4C; // gentle filters and shifts, so that the sums do not just clamp
        ram[i + 1] &= random() % 8 == 0 ? 0x07 : 0x04;
    }
    const std::uint16_t workArea = blocksInWorkArea ? 0x2000 : 0xE000;
    processor.WriteRegister(SoundReverbWorkAreaStart, workArea);
    for (std::uint32_t k = 0; k < SoundReverbRegisterCount; ++k)
        processor.WriteRegister(SoundReverbRegisters + 2 * k, k < 10 || k >= 30 ? word() : word() % 0x800);
    for (std::uint32_t v = 0; v < SoundVoiceCount; ++v)
    {
        const std::uint16_t start = blocksInWorkArea ? static_cast<std::uint16_t>(0x2000 + word() % 0x200)
                                                     : static_cast<std::uint16_t>(word() % 0x1000);
        std::uint16_t envelope1 = word();
        std::uint16_t envelope2 = word();
        std::uint16_t volumeRight = word();
        if (slowRates)
        {
            envelope1 |= 0x6000 | 0x00C0; // attack and decay shifts of 24 and 12 up
            envelope2 |= 0x1400 | 0x0014; // sustain and release shifts of 20 and 20 up
            volumeRight = static_cast<std::uint16_t>(volumeRight | 0x8000 | 0x0050);
        }
        Support::StartVoice(
            processor, v,
            {.StartAddress = start,
             .Pitch = static_cast<std::uint16_t>(word() % 0x5000),
             .Envelope1 = envelope1,
             .Envelope2 = envelope2,
             .VolumeLeft = static_cast<std::uint16_t>(random() % 2 ? word() & 0x3FFF : word() | 0x8000),
             .VolumeRight = volumeRight});
        processor.WriteRegister(SoundVoiceRegister(v, SoundVoiceRepeatAddress), start);
    }
    processor.WriteRegister(SoundPitchModulationLow, word());
    processor.WriteRegister(SoundPitchModulationHigh, word());
    processor.WriteRegister(SoundNoiseLow, word() & word());
    processor.WriteRegister(SoundReverbOnLow, word());
    processor.WriteRegister(SoundReverbOnHigh, word());
    processor.WriteRegister(SoundMainVolumeLeft, 0x3FFF);
    processor.WriteRegister(SoundMainVolumeRight, 0x8000 | 0x40 | 0x3);
    processor.WriteRegister(SoundReverbVolumeLeft, word());
    processor.WriteRegister(SoundReverbVolumeRight, word());
    processor.WriteRegister(SoundCdVolumeLeft, word());
    processor.WriteRegister(SoundCdVolumeRight, word());
    processor.WriteRegister(SoundControl, static_cast<std::uint16_t>(0xC085 | (word() & 0x3F00)));
    processor.SetVoiceGain(3, 0x3000);
    std::vector<std::int16_t> cd(2 * 3000);
    for (std::int16_t& sample : cd)
        sample = static_cast<std::int16_t>(word());
    processor.PushCdInput(cd);
}

TEST(SoundMix, VoiceByVoiceGivesTheProcessorsOwnFrameByFrameOutput)
{
    for (const bool slowRates : {false, true})
        for (const bool inWorkArea : {false, true})
            for (std::uint32_t seed = 1; seed <= 3; ++seed)
            {
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << (inWorkArea ? ", blocks in the work area" : "")
                             << (slowRates ? ", slow rates" : ""));
                FSoundProcessor fast, plain;
                RandomScene(fast, seed, inWorkArea, slowRates);
                RandomScene(plain, seed, inWorkArea, slowRates);
                std::vector<std::int16_t> fastOut(2 * 4000), plainOut(2 * 4000);
                for (std::size_t at = 0; at < 4000; at += 184)
                {
                    const std::size_t n = std::min<std::size_t>(184, 4000 - at);
                    fast.Mix(std::span(fastOut).subspan(2 * at, 2 * n));
                    plain.Mix(std::span(plainOut).subspan(2 * at, 2 * n), ESoundMixOrder::FrameByFrame);
                }
                EXPECT_EQ(fastOut, plainOut);
                EXPECT_TRUE(fast.State().SoundRam == plain.State().SoundRam);
                EXPECT_EQ(fast.State().VoiceEnded, plain.State().VoiceEnded);
                EXPECT_EQ(fast.State().NoiseGenerator.Level, plain.State().NoiseGenerator.Level);
                EXPECT_EQ(fast.CdInputCount(), plain.CdInputCount());
                for (std::uint32_t v = 0; v < SoundVoiceCount; ++v)
                {
                    const FSoundVoice& a = fast.State().Voices[v];
                    const FSoundVoice& b = plain.State().Voices[v];
                    EXPECT_EQ(a.EnvelopeLevel, b.EnvelopeLevel) << v;
                    EXPECT_EQ(a.CurrentAddress, b.CurrentAddress) << v;
                    EXPECT_EQ(a.PitchCounter, b.PitchCounter) << v;
                    EXPECT_EQ(a.RepeatAddress, b.RepeatAddress) << v;
                    EXPECT_EQ(a.VolumeLeft.Level, b.VolumeLeft.Level) << v;
                    EXPECT_EQ(a.VolumeRight.Level, b.VolumeRight.Level) << v;
                    EXPECT_EQ(a.VolumeRight.Counter, b.VolumeRight.Counter) << v;
                    EXPECT_EQ(a.Phase, b.Phase) << v;
                    EXPECT_EQ(a.EnvelopeCounter, b.EnvelopeCounter) << v;
                    EXPECT_EQ(a.Samples, b.Samples) << v;
                }
            }
}

// Four voices looping two blocks each at filter 0, whose samples do not depend on the history: from the
// second round on, every block comes round with the same history, so the voice-by-voice order finds its
// samples among the blocks it decoded before. The reverb (off at first) has its work area over the loops.
constexpr std::uint32_t LoopUnit = 0x2000; // 8-byte units
void LoopScene(FSoundProcessor& processor, std::uint32_t seed)
{
    std::mt19937 random(seed);
    for (std::uint32_t voice = 0; voice < 4; ++voice)
    {
        auto blocks = Support::RandomAdpcmBlocks(random, 2, 0, 4, 8);
        blocks[0].Flags = SoundBlockLoopStart;
        blocks[1].Flags = SoundBlockLoopEnd | SoundBlockRepeat;
        Support::StoreInSoundRam(processor, (LoopUnit + 4 * voice) * 8, Support::WriteAdpcmBlocks(blocks));
        Support::StartVoice(processor, voice,
                            {.StartAddress = static_cast<std::uint16_t>(LoopUnit + 4 * voice),
                             .Pitch = static_cast<std::uint16_t>(0x0C00 + 0x500 * voice)});
    }
    processor.WriteRegister(SoundReverbOnLow, 0x000F);
    processor.WriteRegister(SoundReverbWorkAreaStart, LoopUnit);
    // The reflections write a few samples from the present position on, where the loops lie.
    for (const std::uint32_t k :
         {std::uint32_t{ReverbSameReflectionAddressLeft}, std::uint32_t{ReverbSameReflectionAddressLeft} + 1,
          std::uint32_t{ReverbCrossReflectionAddressLeft},
          std::uint32_t{ReverbCrossReflectionAddressLeft} + 1})
        processor.WriteRegister(SoundReverbRegisters + 2 * k, static_cast<std::uint16_t>(k % 4));
    for (const std::uint32_t k :
         {std::uint32_t{ReverbWallVolume}, std::uint32_t{ReverbReflectionVolume},
          std::uint32_t{ReverbInputVolumeLeft}, std::uint32_t{ReverbInputVolumeLeft} + 1})
        processor.WriteRegister(SoundReverbRegisters + 2 * k, 0x6000);
    processor.WriteRegister(SoundMainVolumeLeft, 0x3FFF);
    processor.WriteRegister(SoundMainVolumeRight, 0x3FFF);
    processor.WriteRegister(SoundControl, 0xC000);
}

// A looping block rewritten in sound RAM (through the data port, by an upload, by a store without register
// traffic, by the reverb's writes) sounds as rewritten from its next fetch on in the voice-by-voice order,
// as in the processor's own: samples kept from before the write are never played again.
TEST(SoundMix, LoopingBlocksRewrittenInSoundRamSoundAsRewritten)
{
    enum class EWrite : std::uint8_t
    {
        DataPort,
        Upload,
        Store,
        Reverb,
        SameBytes,
    };
    const std::pair<EWrite, const char*> cases[] = {
        {EWrite::DataPort, "data port"},
        {EWrite::Upload, "upload"},
        {EWrite::Store, "store"},
        {EWrite::Reverb, "reverb writes"},
        {EWrite::SameBytes, "the same bytes again"},
    };
    for (const auto& [write, name] : cases)
    {
        SCOPED_TRACE(name);
        FSoundProcessor fast, plain, unwritten;
        for (FSoundProcessor* p : {&fast, &plain, &unwritten})
            LoopScene(*p, 7);
        const auto mix = [&](std::size_t frames)
        {
            std::vector<std::int16_t> a(frames * 2), b(frames * 2), c(frames * 2);
            for (std::size_t at = 0; at < frames; at += 184)
            {
                const std::size_t n = std::min<std::size_t>(184, frames - at);
                fast.Mix(std::span(a).subspan(2 * at, 2 * n));
                plain.Mix(std::span(b).subspan(2 * at, 2 * n), ESoundMixOrder::FrameByFrame);
                unwritten.Mix(std::span(c).subspan(2 * at, 2 * n), ESoundMixOrder::FrameByFrame);
            }
            EXPECT_EQ(a, b);
            return a != c;
        };
        mix(3000); // every block decoded, and found again round after round
        const auto loops = [&]
        {
            const auto first = fast.State().SoundRam.begin() + LoopUnit * 8;
            return std::vector<std::uint8_t>(first, first + 4 * 32);
        };
        const std::vector<std::uint8_t> before = loops();

        // Voice 1's second block: other nibbles, the same flags.
        std::mt19937 random(99);
        auto rewritten = Support::RandomAdpcmBlocks(random, 1, 0, 4, 8);
        rewritten[0].Flags = SoundBlockLoopEnd | SoundBlockRepeat;
        const std::uint32_t at = (LoopUnit + 4 + 2) * 8;
        FBytes bytes = Support::WriteAdpcmBlocks(rewritten);
        if (write == EWrite::SameBytes)
            bytes.assign(fast.State().SoundRam.begin() + at, fast.State().SoundRam.begin() + at + 16);
        for (FSoundProcessor* p : {&fast, &plain})
            switch (write)
            {
            case EWrite::DataPort:
                p->WriteRegister(SoundTransferAddress, static_cast<std::uint16_t>(at / 8));
                for (std::size_t k = 0; k < bytes.size(); k += 2)
                    p->WriteRegister(SoundTransferData, LoadU16Le(bytes.data() + k));
                break;
            case EWrite::Upload:
            case EWrite::SameBytes:
                p->WriteRegister(SoundTransferAddress, static_cast<std::uint16_t>(at / 8));
                p->WriteData(bytes);
                break;
            case EWrite::Store:
                Support::StoreInSoundRam(*p, at, bytes);
                break;
            case EWrite::Reverb:
                // The present position back at the work area's start, over the loops.
                p->WriteRegister(SoundReverbWorkAreaStart, LoopUnit);
                p->WriteRegister(SoundControl, 0xC080);
                break;
            }
        if (write == EWrite::Reverb)
        {
            // With writes on, the voices' stretches are mixed frame by frame; then off again, so that the
            // voices go on voice by voice over the rewritten blocks.
            mix(400);
            for (FSoundProcessor* p : {&fast, &plain})
                p->WriteRegister(SoundControl, 0xC000);
            EXPECT_NE(loops(), before) << "the reverb wrote into the loops";
        }
        EXPECT_EQ(mix(3000), write != EWrite::SameBytes);
        EXPECT_TRUE(fast.State().SoundRam == plain.State().SoundRam);
        for (std::uint32_t v = 0; v < 4; ++v)
            EXPECT_EQ(fast.State().Voices[v].Samples, plain.State().Voices[v].Samples) << v;
    }
}

} // namespace
} // namespace Varnoth
