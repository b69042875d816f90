/*
 * Checks a port to the sound processor by the exact register traffic it makes. The fixture builds
 * driver tables with known contents and puts the port on a processor that records reads, writes
 * and data transfers in order; Traffic returns what one operation recorded. The lists are compared
 * whole, so an extra read or two swapped writes fail just as a wrong value does. Control register
 * contents are set beforehand without being recorded, because several operations read that
 * register, change some bits and write it back.
 */
#include "core/sound/SoundProcessorPort.h"
#include "tests/support/sound/AdpcmWriter.h"
#include "tests/support/sound/RecordingSoundProcessor.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FSoundAccess;
using Access = std::vector<FSoundAccess>;

FSoundAccess W(std::uint32_t address, std::uint16_t value)
{
    return FSoundAccess::Write(address, value);
}
// The value is what the read must return, so an expected list also fixes what the port saw before
// it wrote back.
FSoundAccess R(std::uint32_t address, std::uint16_t value)
{
    return FSoundAccess::Read(address, value);
}

// GoogleTest makes a new fixture for each test, so register contents and the port's reverb mode do
// not carry over from one test to the next.
class SoundProcessorPortTest : public ::testing::Test
{
  protected:
    SoundProcessorPortTest()
        : Builder(Support::NumberedPresets()), Tables(MakeTables(Builder)), Port(Processor, Tables)
    {
    }

    // Changes the builder it is given rather than a copy, so the start-up block in Builder stays
    // equal to the one in the tables and can serve as the expected data later.
    static FSoundDriverTableBytes MakeTables(Support::FSoundDriverTableBuilder& builder)
    {
        builder.Filler = 0xEE;
        for (std::size_t i = 0; i < builder.StartupBlock.size(); ++i)
            builder.StartupBlock[i] = static_cast<std::uint8_t>(0x10 + i);
        builder.StartupBlock[1] = 0; // no flags: the voices run on past it
        return builder.Build();
    }

    // Control register contents, without traffic.
    void SetControl(std::uint16_t value) { Processor.FSoundProcessor::WriteRegister(SoundControl, value); }

    // The traffic of one operation.
    template <class F> Access Traffic(F&& operation)
    {
        // Drops what earlier calls recorded, such as a SetReverbMode made as preparation, so the
        // result holds this operation alone.
        Processor.Accesses.clear();
        operation();
        return Processor.Accesses;
    }

    // The declaration order is the initialisation order: Tables is built from Builder, and Port
    // needs both Processor and Tables. Moving Port up would hand it members that are not yet
    // constructed.
    Support::FSoundDriverTableBuilder Builder;
    FSoundDriverTableBytes Tables;
    Support::FRecordingSoundProcessor Processor;
    FSoundProcessorPort Port;
};

TEST_F(SoundProcessorPortTest, ConstructionMakesNoTraffic)
{
    EXPECT_TRUE(Processor.Accesses.empty());
    EXPECT_EQ(Port.ReverbMode(), 0);
    // The numbered presets make a word tell its own place: the high byte is the mode plus 1, the
    // low byte the word index plus 1. Mode 9, word 32 gives 0x0A00 + 0x21 = 0xA21.
    EXPECT_EQ(Port.PresetWord(0, 0), 0x101);
    EXPECT_EQ(Port.PresetWord(9, 32), 0xA21);
}

TEST_F(SoundProcessorPortTest, StartUpSequence)
{
    SetControl(0x0123); // whatever was there: the sequence clears it before reading it back
    // The order matters as much as the values. The last entry sets the transfer address in units
    // of 8 bytes: 512 * 8 = 0x1000, where the start-up block must land.
    Access expected = {W(0x180, 0), W(0x182, 0), W(0x1AA, 0),      W(0x180, 0),      W(0x182, 0), W(0x1AC, 4),
                       W(0x184, 0), W(0x186, 0), W(0x18C, 0xFFFF), W(0x18E, 0xFFFF), W(0x198, 0), W(0x19A, 0),
                       W(0x190, 0), W(0x192, 0), W(0x194, 0),      W(0x196, 0),      W(0x1B0, 0), W(0x1B2, 0),
                       W(0x1B4, 0), W(0x1B6, 0), W(0x1A6, 512)};
    // The 16 bytes go through the data register as eight little-endian words, not as one data
    // transfer. The first is 0x0010, the second 0x1312.
    for (std::size_t i = 0; i < 16; i += 2)
        expected.push_back(W(0x1A8, LoadU16Le(Builder.StartupBlock.data() + i)));
    // Two separate read-modify-writes: bit 4 is switched on after the words are written, then off
    // again.
    for (const FSoundAccess& a : {R(0x1AA, 0), W(0x1AA, 0x10), R(0x1AA, 0x10), W(0x1AA, 0)})
        expected.push_back(a);
    // Voice registers lie 16 bytes apart, so voice 23 starts at 0x170. The two registers at 0xC
    // and 0xE of a voice are not written. The start address 512 is again the block at 0x1000.
    for (std::uint32_t v = 0; v < 24; ++v)
        for (const FSoundAccess& a : {W(v * 16 + 0x0, 0), W(v * 16 + 0x2, 0), W(v * 16 + 0x4, 0x3FFF),
                                      W(v * 16 + 0x6, 512), W(v * 16 + 0x8, 0), W(v * 16 + 0xA, 0)})
            expected.push_back(a);
    // Key on comes before key off for the same 24 voices, 16 in the low half and 8 in the high
    // half. That leaves every voice pointing at the block but in its release phase.
    for (const FSoundAccess& a : {W(0x188, 0xFFFF), W(0x18A, 0xFF), W(0x18C, 0xFFFF), W(0x18E, 0xFF),
                                  W(0x1AA, 0xC000), W(0x1A2, 0x101)})
        expected.push_back(a);

    const Access traffic = Traffic([&] { Port.Reset(); });
    // Stops here on a different length, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(traffic.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(traffic[i], expected[i]) << "access " << i;

    const FSoundProcessorState& state = Processor.State();
    EXPECT_TRUE(std::equal(Builder.StartupBlock.begin(), Builder.StartupBlock.end(),
                           state.SoundRam.begin() + 0x1000));
    // Looks at the effect on the processor, which the list of writes alone does not prove.
    for (const FSoundVoice& voice : state.Voices)
    {
        EXPECT_EQ(voice.CurrentAddress, 0x200u) << "every voice points at the start-up block";
        EXPECT_EQ(voice.Phase, ESoundEnvelopePhase::Release);
        EXPECT_EQ(voice.Pitch, 0x3FFF);
    }
    EXPECT_EQ(state.Reverb.WorkAreaStart, 0x101);
    EXPECT_EQ(Port.ReverbMode(), 0);
}

// Bit 6 goes off and bit 7 goes on, with the other bits kept: 0xC0C5 becomes 0xC085. EnableReverb
// writes the register back even when bit 7 was already on.
TEST_F(SoundProcessorPortTest, ControlBitOperations)
{
    SetControl(0xC0C5);
    EXPECT_EQ(Traffic([&] { Port.DisableIrq(); }), (Access{R(0x1AA, 0xC0C5), W(0x1AA, 0xC085)}));
    EXPECT_EQ(Traffic([&] { Port.EnableReverb(); }), (Access{R(0x1AA, 0xC085), W(0x1AA, 0xC085)}));
    SetControl(0xC000);
    EXPECT_EQ(Traffic([&] { Port.EnableReverb(); }), (Access{R(0x1AA, 0xC000), W(0x1AA, 0xC080)}));
}

TEST_F(SoundProcessorPortTest, VoiceEnvelopeLevelIsTheLiveRead)
{
    // Set directly in the voice, with no register write, so the value can only come from the live
    // level. Voice 5 reads at 5 * 16 + 0xC = 0x5C.
    Processor.State().Voices[5].EnvelopeLevel = 0x2345;
    std::uint16_t level = 0;
    EXPECT_EQ(Traffic([&] { level = Port.GetVoiceEnvelopeLevel(5); }), (Access{R(0x5C, 0x2345)}));
    EXPECT_EQ(level, 0x2345);
}

TEST_F(SoundProcessorPortTest, CommonAttributesByMask)
{
    FSoundCommonAttributes a;
    // Both main volumes have bit 15 set so that its removal shows: 0xFFFF is written as 0x7FFF and
    // 0x8123 as 0x0123. The CD volumes go out unchanged, 0x9000 included.
    a.MainVolumeLeft = 0xFFFF;
    a.MainVolumeRight = 0x8123;
    a.CdVolumeLeft = 0x9000;
    a.CdVolumeRight = 0x1234;
    struct FCase
    {
        std::uint32_t Mask;
        std::uint8_t CdReverb;
        std::uint8_t CdOn;
        std::uint16_t Control;
        Access Expected;
    };
    // CdReverb drives control bit 2 and CdOn bit 0, where any nonzero value counts as on: 7 sets
    // just bit 0. With both selected there are two read-modify-writes, and the second must read
    // the first one's result, 0xC004.
    const FCase cases[] = {
        {0, 0, 0, 0xC000, {}},
        {0x1, 0, 0, 0xC000, {W(0x180, 0x7FFF)}},
        {0x2, 0, 0, 0xC000, {W(0x182, 0x0123)}},
        {0x40 | 0x80, 0, 0, 0xC000, {W(0x1B0, 0x9000), W(0x1B2, 0x1234)}},
        {0x100, 1, 0, 0xC000, {R(0x1AA, 0xC000), W(0x1AA, 0xC004)}},
        {0x100, 0, 0, 0xC005, {R(0x1AA, 0xC005), W(0x1AA, 0xC001)}},
        {0x200, 0, 7, 0xC000, {R(0x1AA, 0xC000), W(0x1AA, 0xC001)}},
        {0x200, 0, 0, 0xC005, {R(0x1AA, 0xC005), W(0x1AA, 0xC004)}},
        {0x3C3,
         1,
         1,
         0xC000,
         {W(0x180, 0x7FFF), W(0x182, 0x0123), W(0x1B0, 0x9000), W(0x1B2, 0x1234), R(0x1AA, 0xC000),
          W(0x1AA, 0xC004), R(0x1AA, 0xC004), W(0x1AA, 0xC005)}},
        {0x3C, 1, 1, 0xC000, {}}, // bits the operation does not know
    };
    for (const FCase& c : cases)
    {
        SetControl(c.Control);
        a.Mask = c.Mask;
        a.CdReverb = c.CdReverb;
        a.CdOn = c.CdOn;
        EXPECT_EQ(Traffic([&] { Port.SetCommonAttributes(a); }), c.Expected) << std::hex << "mask " << c.Mask;
    }
}

TEST_F(SoundProcessorPortTest, NoiseClockIsClampedIntoBitsEightToThirteen)
{
    struct FCase
    {
        std::int32_t Clock;
        std::uint16_t Before;
        std::uint16_t After;
    };
    // The clock is limited to 0-63 and replaces bits 8-13 alone. For 5 over 0xFFFF: 0xFFFF without
    // 0x3F00 is 0xC0FF, plus 0x0500 gives 0xC5FF. 100 counts as 63, which is 0x3F00.
    const FCase cases[] = {
        {5, 0xFFFF, 0xC5FF},  {-5, 0xFFFF, 0xC0FF}, {100, 0x0000, 0x3F00},
        {63, 0x8001, 0xBF01}, {0, 0x3F00, 0x0000},
    };
    for (const FCase& c : cases)
    {
        SetControl(c.Before);
        EXPECT_EQ(Traffic([&] { Port.SetNoiseClock(c.Clock); }),
                  (Access{R(0x1AA, c.Before), W(0x1AA, c.After)}))
            << "clock " << c.Clock;
    }
}

TEST_F(SoundProcessorPortTest, ReverbDepth)
{
    // Unlike the main volumes, the depths keep their top bit: 0xF000 arrives whole.
    EXPECT_EQ(Traffic([&] { Port.SetReverbDepth(0x1234, 0xF000); }),
              (Access{W(0x184, 0x1234), W(0x186, 0xF000)}));
}

// The writes shared by every accepted mode change: depth to zero first, then preset words 1 to 32
// into the registers from 0x1C0 to 0x1FE, and word 0, the work-area start, last. The values come
// from the port itself, so this list proves order and addresses.
Access PresetWrites(const FSoundProcessorPort& port, std::int32_t mode)
{
    Access out = {W(0x184, 0), W(0x186, 0)};
    for (std::uint32_t k = 0; k < 32; ++k)
        out.push_back(W(0x1C0 + 2 * k, port.PresetWord(mode, k + 1)));
    out.push_back(W(0x1A2, port.PresetWord(mode, 0)));
    return out;
}

TEST_F(SoundProcessorPortTest, ReverbModeWithReverbWritesOff)
{
    SetControl(0xC000);
    // With bit 7 off, control is read once and not written.
    Access expected = {R(0x1AA, 0xC000)};
    for (const FSoundAccess& a : PresetWrites(Port, 3))
        expected.push_back(a);
    EXPECT_EQ(Traffic([&] { Port.SetReverbMode(3); }), expected);
    EXPECT_EQ(Port.ReverbMode(), 3);
    EXPECT_EQ(Processor.State().Register(SoundControl), 0xC000) << "bit 7 stays off";
    EXPECT_EQ(Processor.State().Reverb.Registers[0], 0x402);
    EXPECT_EQ(Processor.State().Reverb.WorkAreaStart, 0x401);
}

TEST_F(SoundProcessorPortTest, ReverbModeWithReverbWritesOnTurnsThemOffMeanwhile)
{
    // Bit 0 is on as well, to show that switching bit 7 off and back on leaves the other bits
    // alone.
    SetControl(0xC081);
    const Access traffic = Traffic([&] { Port.SetReverbMode(9); });
    Access expected = {R(0x1AA, 0xC081), W(0x1AA, 0xC001)};
    for (const FSoundAccess& a : PresetWrites(Port, 9))
        expected.push_back(a);
    expected.push_back(R(0x1AA, 0xC001));
    expected.push_back(W(0x1AA, 0xC081));
    EXPECT_EQ(traffic, expected);
    EXPECT_EQ(Port.ReverbMode(), 9);
}

TEST_F(SoundProcessorPortTest, ReverbModesOutsideThePresetsAreRefused)
{
    // A mode other than the initial 0, so a refusal that reset the mode would be noticed.
    Port.SetReverbMode(4);
    for (std::int32_t mode : {10, -1, 1000})
    {
        EXPECT_TRUE(Traffic([&] { Port.SetReverbMode(mode); }).empty()) << mode;
        EXPECT_EQ(Port.ReverbMode(), 4);
    }
}

TEST_F(SoundProcessorPortTest, ReverbDelayOnlyInModesSevenAndEight)
{
    struct FCase
    {
        std::int32_t Mode;
        std::int32_t Delay;
        std::int32_t Half;
        std::int32_t Full;
    };
    // Half is Delay * 4096 / 127 and Full is Delay * 8192 / 127, both cut towards zero: -1 gives
    // -32 and -64. Full is not twice Half: 300 gives 9675 and 19351.
    const FCase cases[] = {
        {3, 127, 0, 0}, {0, 64, 0, 0},     {9, 64, 0, 0},         {7, 127, 4096, 8192}, {8, 64, 2064, 4128},
        {7, 0, 0, 0},   {8, -1, -32, -64}, {7, 300, 9675, 19351}, // not refused: proportionally larger
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " delay " << c.Delay);
        // Set outside Traffic so that the preset writes stay out of the comparison.
        Port.SetReverbMode(c.Mode);
        const Access traffic = Traffic([&] { Port.SetReverbDelay(c.Delay); });
        if (c.Mode != 7 && c.Mode != 8)
        {
            EXPECT_TRUE(traffic.empty());
            continue;
        }
        // Preset register k is word k + 1.
        const auto p = [&](std::size_t k) { return std::int32_t{Port.PresetWord(c.Mode, k + 1)}; };
        // Differences below zero wrap to 16 bits. In mode 7 with delay 0, 0 - 0x802 is written as
        // 0xF7FE.
        const auto u16 = [](std::int32_t v) { return static_cast<std::uint16_t>(v); };
        // The register written is not the one whose preset is used: 0x1D4 is register 10 but takes
        // preset register 0. Mode 7 with delay 127 gives 8192 - 0x802 = 0x17FE there.
        EXPECT_EQ(traffic, (Access{W(0x1D4, u16(c.Full - p(0))), W(0x1D6, u16(c.Half - p(1))),
                                   W(0x1D8, u16(c.Half + p(13))), W(0x1E0, u16(c.Half + p(17))),
                                   W(0x1F4, u16(c.Half + p(28))), W(0x1F6, u16(c.Half + p(29)))}));
    }
}

TEST_F(SoundProcessorPortTest, ReverbFeedbackOnlyInModesSevenAndEight)
{
    struct FCase
    {
        std::int32_t Mode;
        std::int32_t Feedback;
        std::uint16_t Wall;
    };
    // The value is Feedback * 0x8100 / 127, rounded down: 64 gives 16642. 200 is not limited and
    // gives 52006, which still fits 16 bits.
    const FCase cases[] = {
        {7, 127, 0x8100}, {8, 64, 16642}, {7, 0, 0}, {2, 127, 0}, {8, 200, static_cast<std::uint16_t>(52006)},
    };
    for (const FCase& c : cases)
    {
        Port.SetReverbMode(c.Mode);
        const Access traffic = Traffic([&] { Port.SetReverbFeedback(c.Feedback); });
        if (c.Mode == 7 || c.Mode == 8)
            EXPECT_EQ(traffic, (Access{W(0x1CE, c.Wall)})) << c.Feedback;
        else
            EXPECT_TRUE(traffic.empty());
    }
}

TEST_F(SoundProcessorPortTest, UploadsAreCutTo520176Bytes)
{
    struct FCase
    {
        std::uint32_t Address;
        std::size_t Bytes;
        std::size_t Written;
    };
    // The limit is sound RAM less 0x1010 bytes and does not depend on the address. So 0x2000 bytes
    // at 0x7F000 are not cut but wrap round to the start of sound RAM, and an empty upload still
    // makes the full register traffic.
    const FCase cases[] = {
        {0x1010, 64, 64}, {0x1000, 600000, 520176}, {0x7F000, 0x2000, 0x2000}, {0x2000, 0, 0}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Bytes);
        FBytes bytes(c.Bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        SetControl(0xC0B5);
        const Access traffic = Traffic([&] { Port.Upload(c.Address, bytes); });
        // Bits 4 and 5 of control go from 3 to 2 before the data and to 0 after it, while the
        // other bits stay: 0xC0B5, 0xC0A5, 0xC085.
        EXPECT_EQ(traffic, (Access{W(0x1A6, static_cast<std::uint16_t>(c.Address >> 3)), R(0x1AA, 0xC0B5),
                                   W(0x1AA, 0xC0A5), FSoundAccess::Data(c.Written), R(0x1AA, 0xC0A5),
                                   W(0x1AA, 0xC085)}));
        const FSoundRam& ram = Processor.State().SoundRam;
        // A sample of the bytes. The data repeats every 256 bytes and 997 is odd, so successive
        // samples fall on different places in the pattern.
        for (std::size_t i = 0; i < c.Written; i += 997)
            ASSERT_EQ(ram[WrapSoundRamIndex(c.Address + i)], bytes[i]) << i;
        EXPECT_EQ(Processor.State().TransferAddress, WrapSoundRamIndex(c.Address + c.Written));
    }
}

} // namespace
} // namespace Varnoth
