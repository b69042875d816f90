/*
 * Drives single voices one sample at a time and checks envelope, interpolation, pitch, block
 * changes and key-on after chosen numbers of steps. The fixture's processor supplies the sound
 * RAM, Place puts encoded blocks there, and Voice returns a keyed-on voice that Step then
 * advances. Many tests overwrite the voice's fields after key-on, because KeyOn resets them. The
 * last test mixes whole frames through the processor instead, since modulation needs neighbouring
 * voices.
 */
#include "core/sound/SoundProcessor.h"
#include "tests/support/sound/AdpcmWriter.h"
#include "tests/support/sound/SoundFixtures.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using EPhase = ESoundEnvelopePhase;

// A block of one repeated nibble at filter 0.
Support::FAdpcmBlock Constant(std::uint8_t nibble, std::uint8_t shift = 0, std::uint8_t flags = 0)
{
    Support::FAdpcmBlock block;
    block.Shift = shift;
    block.Flags = flags;
    block.Nibbles.fill(nibble);
    return block;
}

// Holds the processor whose RAM the voices read; the voices themselves are plain values local to
// each test.
class SoundVoiceTest : public ::testing::Test
{
  protected:
    FSoundProcessor Processor;
    const FSoundRam& Ram() { return Processor.State().SoundRam; }

    void Place(std::uint32_t unit, std::initializer_list<Support::FAdpcmBlock> blocks)
    {
        // Voice addresses count units of 8 bytes, so unit 0x200 is byte 0x1000. A block takes 16
        // bytes, which is why the next one lies at 0x202.
        const std::vector<Support::FAdpcmBlock> list(blocks);
        Support::StoreInSoundRam(Processor, unit * 8, Support::WriteAdpcmBlocks(list));
    }

    // A voice keyed on at `unit` with the envelope registers given.
    static FSoundVoice Voice(std::uint16_t unit, std::uint16_t pitch = 0x1000,
                             std::uint16_t envelope1 = 0x000F, std::uint16_t envelope2 = 0)
    {
        // The registers must be set before KeyOn, which takes the current address from
        // StartAddress. The default envelope climbs by 0x3800 a sample, reaches 0x7FFF on the
        // third and holds there.
        FSoundVoice voice;
        voice.StartAddress = unit;
        voice.Pitch = pitch;
        voice.Envelope1 = envelope1;
        voice.Envelope2 = envelope2;
        voice.KeyOn();
        return voice;
    }

    std::int32_t Step(FSoundVoice& voice, FVoiceNoiseInput noise = {}, FVoiceModulationInput modulation = {})
    {
        return voice.Step(Ram(), noise, modulation, Ended, 1u << 5);
    }

    // Gathers the bits of voices that reached a loop end. Step passes bit 5, so a finished block
    // must set that bit and no other; it stays set until a test clears it.
    std::uint32_t Ended = 0;
};

TEST_F(SoundVoiceTest, EnvelopeRunsAttackDecaySustainAndRelease)
{
    // Attack linear at shift 0 (+0x3800 a sample), decay at shift 0 (the level halves) to sustain level 5
    // (0x3000), sustain decreasing at the slowest rate, release linear at shift 0.
    Place(0x200, {Constant(1)});
    FSoundVoice voice = Voice(0x200, 0x1000, 0x0005, 0x5F00);
    struct FExpected
    {
        EPhase Phase;
        std::int16_t Level;
    };
    // The third step would reach 28672 + 14336 = 43008, so the level clamps at 0x7FFF and decay
    // begins. Halving rounds down to 0x3FFF and then 0x1FFF, which is below the target of 0x3000
    // and so starts sustain.
    const FExpected expected[] = {
        {EPhase::Attack, 14336}, {EPhase::Attack, 28672},   {EPhase::Decay, 0x7FFF},
        {EPhase::Decay, 0x3FFF}, {EPhase::Sustain, 0x1FFF}, {EPhase::Sustain, 0x1FFF},
    };
    for (const FExpected& e : expected)
    {
        Step(voice);
        EXPECT_EQ(voice.Phase, e.Phase);
        EXPECT_EQ(voice.EnvelopeLevel, e.Level);
    }
    EXPECT_EQ(voice.PhaseTarget, 0x3000);
    voice.KeyOff();
    EXPECT_EQ(voice.Phase, EPhase::Release);
    Step(voice);
    EXPECT_EQ(voice.EnvelopeLevel, 0);
    Step(voice);
    EXPECT_EQ(voice.EnvelopeLevel, 0) << "release ends at 0 and stays there";
}

TEST_F(SoundVoiceTest, KeyOffInReleaseKeepsTheReleaseGoing)
{
    FSoundVoice voice = Voice(0x200, 0x1000, 0x000F, 0x0014); // release linear at shift 20
    // The level is set by hand so that the release has something to fall from.
    voice.EnvelopeLevel = 0x4000;
    voice.KeyOff();
    for (int i = 0; i < 10; ++i)
        Step(voice);
    const std::int32_t counter = voice.EnvelopeCounter;
    // The counter must be part way through its wait, or the comparison after the second KeyOff
    // could pass with both values at 0.
    ASSERT_GT(counter, 0);
    voice.KeyOff();
    EXPECT_EQ(voice.EnvelopeCounter, counter);
    EXPECT_EQ(voice.Phase, EPhase::Release);
}

TEST_F(SoundVoiceTest, ExponentialAttackSlowsAboveButNotAt0x6000)
{
    // Attack exponential at shift 9, step 0: +28 a sample, a quarter of it above 0x6000.
    for (const auto& [level, next] : {std::pair{0x6000, 0x6000 + 28}, std::pair{0x6001, 0x6001 + 7}})
    {
        // Bit 15 selects the exponential curve and bits 10 to 14 hold the shift. The step is 7 <<
        // (11 - 9) = 28, and a quarter of that is 7.
        FSoundVoice voice = Voice(0x200, 0x1000, 0x8000 | (9 << 10));
        voice.EnvelopeLevel = static_cast<std::int16_t>(level);
        Step(voice);
        EXPECT_EQ(voice.EnvelopeLevel, next) << std::hex << level;
    }
}

TEST_F(SoundVoiceTest, OutputIsTheInterpolatedSampleScaledByTheLevelBeforeItsStep)
{
    // Four source samples weighted by the gaussian table, each product shifted on its own; a level of
    // -0x8000 gives the sample back negated.
    struct FCase
    {
        std::array<std::int16_t, 4> Window; // array[i] .. array[i + 3]
        std::uint32_t Fraction;             // g
        std::int32_t Sample;
    };
    const FCase cases[] = {
        {{100, 100, 100, 100}, 0, 97}, // 14 + 70 + 14 - 1: one sum shifted once would give 99
        {{100, 100, 100, 100}, 128, 98},
        {{0, 0, 0, 1000}, 0, -1},
        {{0, 0, 0, 1000}, 255, 146},
        {{-1000, -1000, -1000, -1000}, 0, -997},
        {{32767, 32767, 32767, 32767}, 0, 32637},
        {{-32768, -32768, -32768, -32768}, 128, -32639},
    };
    for (const FCase& c : cases)
    {
        // Pitch 0 keeps the voice in place, so both steps below read the same four samples.
        FSoundVoice voice = Voice(0x200, 0);
        // Marks the block as decoded, so that Step plays the window filled in here instead of
        // reading one from RAM.
        voice.BlockDecoded = 1;
        // The index 5 sits from bit 12 up and the table fraction in bits 4 to 11. The low four
        // bits are set to show that they do not affect the sample.
        voice.PitchCounter = (5u << 12) | (c.Fraction << 4) | 0xF;
        std::copy(c.Window.begin(), c.Window.end(), voice.Samples.begin() + 5);
        voice.EnvelopeLevel = -0x8000;
        EXPECT_EQ(Step(voice), -c.Sample) << c.Window[0] << " at " << c.Fraction;
        // The level has to be set again because the first step moved it. At 0x4000 a sample of 97
        // gives 48, and -1 stays -1 because the shift rounds down.
        voice.EnvelopeLevel = 0x4000;
        EXPECT_EQ(Step(voice), c.Sample >> 1);
    }
}

TEST_F(SoundVoiceTest, PitchSteps)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Pitch;
        FVoiceModulationInput Modulation;
        std::uint32_t Step;
    };
    // A flagged modulator m turns the pitch p into p * (0x8000 + m) >> 15, as in 0x1000 * 0xC000
    // >> 15 = 0x1800. Pitch 0x8000 read as negative gives -0x8000, which is 0x8000 in 16 bits and
    // so meets the cap of 0x4000.
    const FCase cases[] = {
        {"one source sample per output sample", 0x1000, {}, 0x1000},
        {"0x3FFF", 0x3FFF, {}, 0x3FFF},
        {"0xFFFF plays at 0x4000, not faster", 0xFFFF, {}, 0x4000},
        {"0x4001 likewise", 0x4001, {}, 0x4000},
        {"a modulator of 0 leaves the pitch", 0x1000, {0, true}, 0x1000},
        {"a modulator of 0x4000 adds half", 0x1000, {0x4000, true}, 0x1800},
        {"a modulator of -0x8000 stops the voice", 0x1000, {-0x8000, true}, 0},
        {"a modulator of 0x7FFF nearly doubles it", 0x1000, {0x7FFF, true}, 0x1FFF},
        {"the modulated step is capped", 0x2000, {0x8000, true}, 0x4000},
        {"a pitch with bit 15 reads as negative when modulated", 0x8000, {0, true}, 0x4000},
        {"pitch 0xFFFF modulated by 0 is -1 kept to 16 bits, capped", 0xFFFF, {0, true}, 0x4000},
        {"the modulator is ignored when not flagged", 0x1000, {0x4000, false}, 0x1000},
    };
    for (const FCase& c : cases)
    {
        FSoundVoice voice = Voice(0x200, c.Pitch);
        // With no block to decode and the counter starting at 0, the counter after one step is the
        // step itself. Even 0x4000 stays inside the block.
        voice.BlockDecoded = 1;
        Step(voice, {}, c.Modulation);
        EXPECT_EQ(voice.PitchCounter, c.Step) << c.Name;
    }
}

TEST_F(SoundVoiceTest, BlocksAndLoopFlags)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t FirstFlags;
        bool Noise;
        std::uint32_t Address; // after the first block
        bool Ended;
        bool Released;
    };
    const FCase cases[] = {
        {"no flags: the next block", 0, false, 0x202, false, false},
        {"loop end with repeat: to the repeat address, still sounding", SoundBlockLoopEnd | SoundBlockRepeat,
         false, 0x300, true, false},
        {"loop end alone: silent", SoundBlockLoopEnd, false, 0x300, true, true},
        {"loop end alone on a noise voice: still sounding", SoundBlockLoopEnd, true, 0x300, true, false},
        {"loop start makes the block the repeat address",
         SoundBlockLoopStart | SoundBlockLoopEnd | SoundBlockRepeat, false, 0x200, true, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Place(0x200, {Constant(1, 0, c.FirstFlags), Constant(2)});
        FSoundVoice voice = Voice(0x200);
        // Set after key-on to an address unlike the next block's, so the final address tells which
        // way the voice went. A loop start flag replaces it with 0x200.
        voice.RepeatAddress = 0x300;
        // The cases share this field, so a bit left by one would spoil the next.
        Ended = 0;
        const FVoiceNoiseInput noise{0x1234, c.Noise};
        // At 0x1000 a step the voice stands on the block's last sample after 27 steps. The 28th
        // leaves it with the counter at exactly 0, and the new block is not decoded until a
        // further step.
        for (int i = 0; i < 27; ++i)
            Step(voice, noise);
        EXPECT_EQ(voice.CurrentAddress, 0x200u) << "the block lasts 28 samples";
        Step(voice, noise);
        EXPECT_EQ(voice.CurrentAddress, c.Address);
        EXPECT_EQ(voice.BlockDecoded, 0);
        EXPECT_EQ(voice.PitchCounter, 0u);
        EXPECT_EQ(Ended, c.Ended ? 1u << 5 : 0u);
        EXPECT_EQ(voice.Phase == EPhase::Release, c.Released);
        // A voice that stops at a loop end drops to 0 at once and does not fade at its release
        // rate.
        if (c.Released)
            EXPECT_EQ(voice.EnvelopeLevel, 0);
        else
            EXPECT_EQ(voice.EnvelopeLevel, 0x7FFF);
    }
}

TEST_F(SoundVoiceTest, TheNextBlockKeepsThePreviousBlocksLastThreeSamplesInFront)
{
    // At filter 0 and shift 12 a nibble from 0 to 7 decodes to its own value, so the samples can
    // be read straight off the window.
    Support::FAdpcmBlock first = Constant(0, 12);
    first.Nibbles[25] = 1;
    first.Nibbles[26] = 2;
    first.Nibbles[27] = 3;
    Place(0x200, {first, Constant(4, 12)});
    FSoundVoice voice = Voice(0x200, 0x4000);
    // Each step covers four source samples, so seven steps use up the block's 28. The eighth
    // decodes the second block and the ninth brings the counter to 0x8000.
    for (int i = 0; i < 8; ++i)
        Step(voice);
    ASSERT_EQ(voice.CurrentAddress, 0x202u);
    Step(voice);
    // The first three entries are carried over so that interpolation can reach across the block
    // boundary; the new block's samples start at index 3.
    EXPECT_EQ(voice.Samples[0], 1);
    EXPECT_EQ(voice.Samples[1], 2);
    EXPECT_EQ(voice.Samples[2], 3);
    EXPECT_EQ(voice.Samples[3], 4);
    EXPECT_EQ(voice.PitchCounter, 0x4000u + 0x4000u);
}

TEST_F(SoundVoiceTest, NoiseVoicesPlayTheGeneratorsLevel)
{
    FSoundVoice voice = Voice(0x200);
    // A level of -0x8000 negates the sample exactly, so 1234 shows that the noise level replaced
    // the interpolated sample.
    voice.EnvelopeLevel = -0x8000;
    voice.Phase = EPhase::Sustain;
    voice.EnvelopeStep = {};
    EXPECT_EQ(Step(voice, {-1234, true}), 1234);
    EXPECT_EQ(voice.PitchCounter, 0x1000u) << "the voice still moves through its blocks";
}

TEST_F(SoundVoiceTest, KeyOnStartsAfresh)
{
    Place(0x200, {Constant(3), Constant(5)});
    FSoundVoice voice = Voice(0x200, 0x3000);
    // Twenty steps of three source samples cover 60, past the 56 in both blocks, so the counter
    // and level have left their starting values before the second key-on.
    for (int i = 0; i < 20; ++i)
        Step(voice);
    voice.StartAddress = 0x204;
    voice.KeyOn();
    EXPECT_EQ(voice.CurrentAddress, 0x204u);
    EXPECT_EQ(voice.PitchCounter, 0u);
    EXPECT_EQ(voice.BlockDecoded, 0);
    EXPECT_EQ(voice.History, FAdpcmHistory{});
    for (std::int16_t s : voice.Samples)
        EXPECT_EQ(s, 0);
    EXPECT_EQ(voice.EnvelopeLevel, 0);
    EXPECT_EQ(voice.Phase, EPhase::Attack);
    EXPECT_EQ(voice.PhaseTarget, 0x7FFF);
}

TEST_F(SoundVoiceTest, ABlockAtTheLastUnitGoesOnAtAddressZero)
{
    // Unit 0xFFFF is byte 0x7FFF8: the block's last eight bytes lie at 0 to 7.
    Support::FAdpcmBlock block = Constant(0, 4, SoundBlockLoopStart);
    for (std::size_t i = 0; i < block.Nibbles.size(); ++i)
        block.Nibbles[i] = static_cast<std::uint8_t>(i % 16);
    const FSoundBlock bytes = Support::WriteAdpcmBlock(block);
    Support::StoreInSoundRam(Processor, 0x7FFF8, bytes);
    // Confirms that the helper itself wrapped the block round the end of RAM, so that a later
    // mismatch points to the voice.
    ASSERT_EQ(Ram()[0], bytes[8]);
    FSoundVoice voice = Voice(0xFFFF);
    Step(voice);
    // The reference decodes the contiguous bytes with an empty history, which is also what a voice
    // has just after key-on.
    std::array<std::int16_t, SoundBlockSamples> expected;
    FAdpcmHistory history;
    DecodeAdpcmBlock(bytes, history, expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), voice.Samples.begin() + 3));
    EXPECT_EQ(voice.BlockFlags, SoundBlockLoopStart);
    EXPECT_EQ(voice.RepeatAddress, 0xFFFF);
    for (int i = 0; i < 27; ++i)
        Step(voice);
    // A block advances the address by two units: 0xFFFF + 2 = 0x10001, which keeps 0x0001.
    EXPECT_EQ(voice.CurrentAddress, 0x0001u) << "the unit address wraps in 16 bits";
}

TEST_F(SoundVoiceTest, VoiceZeroIsNeverModulated)
{
    // Voice 23 sounds loudly; voice 0's modulation bit is set, voice 1's too. Voice 0 keeps its pitch,
    // voice 1 follows voice 0.
    std::vector<Support::FAdpcmBlock> blocks(40, Constant(6));
    // Byte 0x1000 is unit 0x200. Forty blocks hold 1120 samples, more than the 400 that 100 frames
    // could use at the highest step.
    Support::StoreInSoundRam(Processor, 0x1000, Support::WriteAdpcmBlocks(blocks));
    Processor.WriteRegister(SoundControl, 0xC000);
    // Voice 23 is the one that voice 0 would follow if the previous voice were found by wrapping
    // round.
    for (std::uint32_t v : {0u, 1u, 23u})
        Support::StartVoice(Processor, v, {.StartAddress = 0x200});
    Processor.WriteRegister(SoundPitchModulationLow, 0x0003);
    Support::MixFrames(Processor, 100);
    // Turns address and counter into the distance travelled since the start. After 100 samples the
    // voice is three blocks on at 0x206 with 16 samples in the counter, and 3 * 28 + 16 = 100.
    const auto position = [&](std::uint32_t v)
    {
        const FSoundVoice& voice = Processor.State().Voices[v];
        return (voice.CurrentAddress - 0x200) / 2 * (28u << 12) + voice.PitchCounter;
    };
    EXPECT_EQ(position(0), 100u * 0x1000);
    EXPECT_EQ(position(23), 100u * 0x1000);
    EXPECT_GT(position(1), 100u * 0x1000) << "voice 1 follows voice 0's positive output";
}

} // namespace
} // namespace Varnoth
