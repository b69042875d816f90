/*
 * Checks the register side of the sound processor: what a write stores, what it changes in the
 * voices, reverb and sound RAM, and what a read returns. Values go in through WriteRegister or
 * WriteData and are compared with ReadRegister and with State(). The register file and the live
 * state are separate, so for some registers a read differs from the last write. Where a live value
 * has to move, a voice is started on a block in sound RAM and some frames are mixed.
 */
#include "core/sound/SoundProcessor.h"
#include "tests/support/sound/AdpcmWriter.h"
#include "tests/support/sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Turns the processor on with one block of the given flags at 0x1000 (unit 0x200).
void PlaceBlock(FSoundProcessor& processor, std::uint8_t flags)
{
    // Addresses given to voices count in units of 8 bytes, so the block at 0x1000 is started with
    // 0x200.
    Support::FAdpcmBlock block;
    block.Flags = flags;
    Support::StoreInSoundRam(processor, 0x1000, Support::WriteAdpcmBlock(block));
    processor.WriteRegister(SoundControl, 0xC000);
}

TEST(SoundRegisterMap, CoversEveryRegisterOnce)
{
    // The first offset not yet covered. Last is the final register of a range, not the end past
    // it, hence the step of 2. Equality with First rules out gaps and overlaps, and the final
    // 0x400 shows that the map is complete.
    std::uint32_t next = 0;
    for (const FSoundRegisterRange& range : SoundRegisterMap())
    {
        EXPECT_EQ(range.First, next) << range.Name;
        EXPECT_LE(range.First, range.Last) << range.Name;
        EXPECT_EQ(range.First % 2, 0u);
        EXPECT_EQ(range.Last % 2, 0u);
        next = range.Last + 2;
    }
    EXPECT_EQ(next, 0x400u);
}

TEST(SoundRegisterMap, FindsRegistersByTheLowAddressBits)
{
    struct FCase
    {
        std::uint32_t Address;
        const char* Name;
    };
    // A full bus address is reduced to its low bits, so 0x1F801D88 finds 0x188, and an odd address
    // finds the register it lies in: 0x18B belongs to 0x18A.
    const FCase cases[] = {
        {0x000, "voice registers"},
        {0x17E, "voice registers"},
        {0x180, "main volume"},
        {0x1F801D88, "key on"},
        {0x18B, "key on"},
        {0x18E, "key off"},
        {0x192, "pitch modulation"},
        {0x196, "noise"},
        {0x19A, "reverb"},
        {0x19E, "voice ended"},
        {0x1A2, "reverb work-area start"},
        {0x1A6, "transfer address"},
        {0x1A8, "transfer data"},
        {0x1AA, "control"},
        {0x1AE, "status"},
        {0x1B2, "CD-audio volume"},
        {0x1C0, "reverb registers"},
        {0x1FE, "reverb registers"},
        {0x200, "unnamed"},
        {0x7FE, "unnamed"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(std::string(FindSoundRegister(c.Address).Name), c.Name) << std::hex << c.Address;
}

TEST(SoundProcessor, StartsSilent)
{
    FSoundProcessor processor;
    const FSoundProcessorState& state = processor.State();
    for (const FSoundVoice& voice : state.Voices)
    {
        EXPECT_EQ(voice.Phase, ESoundEnvelopePhase::Release);
        EXPECT_TRUE(voice.EnvelopeStep.Decreasing);
        EXPECT_EQ(voice.EnvelopeLevel, 0);
    }
    // The gains are not zero, so the silence checked below is not owed to them.
    for (std::int32_t gain : state.OutputGains)
        EXPECT_EQ(gain, 0x8000);
    EXPECT_EQ(processor.CdInputCount(), 0u);
    EXPECT_EQ(state.CdInput.Capacity, 88200u);
    std::vector<std::int16_t> out = Support::MixFrames(processor, 64);
    for (std::int16_t s : out)
        EXPECT_EQ(s, 0);
}

TEST(SoundProcessor, ReadsGiveTheRegisterFileExceptTheLiveRegisters)
{
    FSoundProcessor processor;
    // Every register keeps what was written, as long as nothing live stands behind it.
    for (std::uint32_t offset = 0; offset < 0x400; offset += 2)
    {
        // Left out are registers whose reads come from live state and the key registers, whose
        // writes start or release voices. The last condition covers the envelope level at 0xC and
        // the repeat address at 0xE of every voice.
        if (offset == SoundKeyOnLow || offset == SoundKeyOnHigh || offset == SoundKeyOffLow ||
            offset == SoundKeyOffHigh || offset == SoundStatus || offset == SoundVoiceEndedLow ||
            offset == SoundVoiceEndedHigh || (offset < 0x180 && offset % 16 >= 0xC))
            continue;
        // Differs from register to register, so a value left from the previous one would not pass.
        const auto value = static_cast<std::uint16_t>(0x1357 + offset);
        processor.WriteRegister(offset, value);
        EXPECT_EQ(processor.ReadRegister(offset), value) << std::hex << offset;
        EXPECT_EQ(processor.State().RegisterFile[offset / 2], value);
    }
}

TEST(SoundProcessor, StatusReadsGiveTheControlRegistersLowBits)
{
    FSoundProcessor processor;
    // The stored value has to differ from what reads give: they take bits 0-5 of control instead,
    // so 0xFFFF reads as 0x3F and 0xC0C0 as 0.
    processor.WriteRegister(SoundStatus, 0x1234);
    EXPECT_EQ(processor.State().Register(SoundStatus), 0x1234) << "the write is stored";
    struct FCase
    {
        std::uint16_t Control;
        std::uint16_t Status;
    };
    for (const FCase& c : {FCase{0xFFFF, 0x3F}, FCase{0xC0C0, 0x00}, FCase{0x0015, 0x15}})
    {
        processor.WriteRegister(SoundControl, c.Control);
        EXPECT_EQ(processor.ReadRegister(SoundStatus), c.Status) << std::hex << c.Control;
    }
}

TEST(SoundProcessor, VoiceEnvelopeLevelAndRepeatAddressReadLive)
{
    FSoundProcessor processor;
    PlaceBlock(processor, SoundBlockLoopStart);
    Support::StartVoice(processor, 3, {.StartAddress = 0x200});
    // Written after the voice is started and before any frame is mixed, so the first read shows
    // the written level itself.
    processor.WriteRegister(SoundVoiceRegister(3, SoundVoiceEnvelopeLevel), 0x1234);
    processor.WriteRegister(SoundVoiceRegister(3, SoundVoiceRepeatAddress), 0x0777);
    EXPECT_EQ(processor.ReadRegister(SoundVoiceRegister(3, SoundVoiceEnvelopeLevel)), 0x1234)
        << "a write reaches the live level at once";
    // One frame is enough for the envelope to move the level and for the block's loop-start flag
    // to set the repeat address to the block, unit 0x200.
    Support::MixFrames(processor, 1);
    const FSoundVoice& voice = processor.State().Voices[3];
    EXPECT_NE(voice.EnvelopeLevel, 0x1234);
    EXPECT_EQ(processor.ReadRegister(SoundVoiceRegister(3, SoundVoiceEnvelopeLevel)),
              static_cast<std::uint16_t>(voice.EnvelopeLevel));
    EXPECT_EQ(processor.ReadRegister(SoundVoiceRegister(3, SoundVoiceRepeatAddress)), 0x200)
        << "the loop-start flag moved the repeat address";
    // The register file still holds the written value: playback moves the voice's repeat address
    // but not the stored register.
    EXPECT_EQ(processor.State().Register(SoundVoiceRegister(3, SoundVoiceRepeatAddress)), 0x0777);
}

TEST(SoundProcessor, VoiceRegistersReachTheirVoice)
{
    FSoundProcessor processor;
    const std::uint32_t v = 17;
    // A fixed volume is doubled into a signed 16-bit level. 0x4000 becomes 0x8000, which is
    // -0x8000, while 0x3FFF becomes 0x7FFE, the highest level.
    processor.WriteRegister(SoundVoiceRegister(v, SoundVoiceVolumeLeft), 0x4000);
    processor.WriteRegister(SoundVoiceRegister(v, SoundVoiceVolumeRight), 0x3FFF);
    processor.WriteRegister(SoundVoiceRegister(v, SoundVoicePitch), 0x1234);
    processor.WriteRegister(SoundVoiceRegister(v, SoundVoiceStartAddress), 0x2345);
    processor.WriteRegister(SoundVoiceRegister(v, SoundVoiceEnvelope1), 0x3456);
    processor.WriteRegister(SoundVoiceRegister(v, SoundVoiceEnvelope2), 0x4567);
    const FSoundVoice& voice = processor.State().Voices[v];
    EXPECT_EQ(voice.VolumeLeft.Level, -0x8000);
    EXPECT_EQ(voice.VolumeRight.Level, 0x7FFE);
    EXPECT_EQ(voice.Pitch, 0x1234);
    EXPECT_EQ(voice.StartAddress, 0x2345);
    EXPECT_EQ(voice.Envelope1, 0x3456);
    EXPECT_EQ(voice.Envelope2, 0x4567);
    processor.WriteRegister(SoundMainVolumeLeft, 0x4000);
    // With bit 15 set, the value describes a sweep instead of a fixed level.
    processor.WriteRegister(SoundMainVolumeRight, 0x8000 | 0x7F);
    EXPECT_EQ(processor.State().MainVolumeLeft.Level, -0x8000);
    EXPECT_TRUE(processor.State().MainVolumeRight.Sweeping);
}

TEST(SoundProcessor, VoiceSetsReplaceOneHalfAndStayWithinTwentyFourVoices)
{
    struct FCase
    {
        std::uint32_t Low;
        // A member pointer lets the same steps run on three different voice sets.
        std::uint32_t FSoundProcessorState::*Set;
    };
    for (const FCase& c : {FCase{SoundPitchModulationLow, &FSoundProcessorState::PitchModulation},
                           FCase{SoundNoiseLow, &FSoundProcessorState::Noise},
                           FCase{SoundReverbOnLow, &FSoundProcessorState::ReverbOn}})
    {
        FSoundProcessor processor;
        // The high half is written first. Of its 16 bits the lower 8 stand for voices 16 to 23 and
        // the rest are dropped, so 0xFFFF gives 0x00FF0000.
        processor.WriteRegister(c.Low + 2, 0xFFFF);
        EXPECT_EQ(processor.State().*c.Set, 0x00FF0000u);
        processor.WriteRegister(c.Low, 0x1234);
        EXPECT_EQ(processor.State().*c.Set, 0x00FF1234u);
        // A write replaces its half rather than adding to it: 0xFF becomes 0x01 and the low half
        // keeps 0x1234.
        processor.WriteRegister(c.Low + 2, 0x0001);
        EXPECT_EQ(processor.State().*c.Set, 0x00011234u);
        processor.WriteRegister(c.Low, 0);
        EXPECT_EQ(processor.State().*c.Set, 0x00010000u);
    }
}

TEST(SoundProcessor, KeyOnClearsTheVoiceEndedBitAndTheHighHalfReadsVoicesSixteenUp)
{
    FSoundProcessor processor;
    PlaceBlock(processor, SoundBlockLoopEnd);
    // One voice from the low half and three from the high half, among them the first and last of
    // the latter.
    for (std::uint32_t v : {2u, 16u, 17u, 23u})
        Support::StartVoice(processor, v, {.StartAddress = 0x200});
    // 28 frames take the voices to the end of the block, whose loop-end flag puts them in the set.
    Support::MixFrames(processor, 28);
    EXPECT_EQ(processor.State().VoiceEnded, (1u << 2) | (1u << 16) | (1u << 17) | (1u << 23));
    EXPECT_EQ(processor.ReadRegister(SoundVoiceEndedLow), 0x0004);
    // The high half shifts down by 16: voices 16, 17 and 23 become bits 0, 1 and 7, which is 0x83.
    // Keying on voice 17 then clears bit 1 and leaves 0x81.
    EXPECT_EQ(processor.ReadRegister(SoundVoiceEndedHigh), 0x0083);
    processor.WriteRegister(SoundKeyOnHigh, 0x0002); // voice 17
    EXPECT_EQ(processor.ReadRegister(SoundVoiceEndedHigh), 0x0081);
    EXPECT_EQ(processor.State().Voices[17].Phase, ESoundEnvelopePhase::Attack);
    processor.WriteRegister(SoundVoiceEndedLow, 0);
    EXPECT_EQ(processor.ReadRegister(SoundVoiceEndedLow), 0x0004) << "a write does not clear the set";
}

TEST(SoundProcessor, KeyRegistersReachOnlyTheTwentyFourVoices)
{
    FSoundProcessor processor;
    processor.WriteRegister(SoundKeyOnLow, 0xFFFF);
    // Bits 8 to 15 of this half have no voice behind them.
    processor.WriteRegister(SoundKeyOnHigh, 0xFFFF);
    for (const FSoundVoice& voice : processor.State().Voices)
        EXPECT_EQ(voice.Phase, ESoundEnvelopePhase::Attack);
    processor.WriteRegister(SoundKeyOffHigh, 0x0100); // bit 8 would be voice 24
    processor.WriteRegister(SoundKeyOffLow, 0x8001);  // voices 0 and 15
    // Voices 0 and 15 are the two ends of the low half. No other voice may be released, so the
    // key-off for bit 8 must not land on a voice by wrapping round.
    for (std::uint32_t v = 0; v < SoundVoiceCount; ++v)
        EXPECT_EQ(processor.State().Voices[v].Phase == ESoundEnvelopePhase::Release, v == 0 || v == 15) << v;
}

TEST(SoundProcessor, DataPort)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Unit;  // 0x1A6
        // The address register counts in units of 8 bytes, so the places in between are reached by
        // sending bytes first: 0xFFFF is 0x7FFF8, and 7 more bytes lead to 0x7FFFF.
        std::size_t Leading; // bytes through WriteData first
        std::uint16_t Word;  // then one word through 0x1A8
        std::uint32_t Low;   // where its bytes land
        std::uint32_t High;
        std::uint32_t After; // the transfer address afterwards
    };
    // The low byte of the word is stored first, and the address wraps between the two bytes as
    // well as after them. At 0x7FFFF, 0xAA stays there, 0xBB goes to 0 and the address ends at 1.
    const FCase cases[] = {
        {"an ordinary word", 0x0200, 0, 0xBBAA, 0x1000, 0x1001, 0x1002},
        {"at 0x7FFFE the address wraps to 0", 0xFFFF, 6, 0xBBAA, 0x7FFFE, 0x7FFFF, 0},
        {"at 0x7FFFF the high byte goes to 0", 0xFFFF, 7, 0xBBAA, 0x7FFFF, 0, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSoundProcessor processor;
        processor.WriteRegister(SoundTransferAddress, c.Unit);
        EXPECT_EQ(processor.State().TransferAddress, std::uint32_t{c.Unit} * 8);
        const FBytes leading(c.Leading, 0x11);
        processor.WriteData(leading);
        // Must follow WriteData, because both use and advance the same transfer address.
        processor.WriteRegister(SoundTransferData, c.Word);
        const FSoundRam& ram = processor.State().SoundRam;
        EXPECT_EQ(ram[c.Low], 0xAA);
        EXPECT_EQ(ram[c.High], 0xBB);
        EXPECT_EQ(processor.State().TransferAddress, c.After);
    }
}

TEST(SoundProcessor, WriteDataWrapsAfterTheLastByte)
{
    FSoundProcessor processor;
    // Starts at 0x7FFF8, which leaves room for 8 of the 10 bytes; the ninth and tenth go to 0 and
    // 1.
    processor.WriteRegister(SoundTransferAddress, 0xFFFF);
    FBytes bytes(10);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    processor.WriteRegister(SoundControl, 0x0000); // the transfer mode is not consulted
    processor.WriteData(bytes);
    const FSoundRam& ram = processor.State().SoundRam;
    EXPECT_EQ(ram[0x7FFF8], 1);
    EXPECT_EQ(ram[0x7FFFF], 8);
    EXPECT_EQ(ram[0], 9);
    EXPECT_EQ(ram[1], 10);
    EXPECT_EQ(processor.State().TransferAddress, 2u);
    // A transfer longer than sound RAM goes round and ends where it would.
    FBytes whole(SoundRamBytes + 3, 0x5A);
    // Continues from address 2 without setting it again: a full round of sound RAM leads back to
    // 2, and the 3 extra bytes lead to 5.
    processor.WriteData(whole);
    EXPECT_EQ(processor.State().TransferAddress, 5u);
}

TEST(SoundProcessor, ReverbRegistersAndWorkAreaStart)
{
    FSoundProcessor processor;
    // The reverb registers lie 2 bytes apart, and each gets its own value, so one stored in the
    // wrong slot is noticed.
    for (std::uint32_t k = 0; k < SoundReverbRegisterCount; ++k)
        processor.WriteRegister(SoundReverbRegisters + 2 * k, static_cast<std::uint16_t>(0xA000 + k));
    for (std::uint32_t k = 0; k < SoundReverbRegisterCount; ++k)
        EXPECT_EQ(processor.State().Reverb.Registers[k], 0xA000 + k);
    // Writing the start also moves the current address there, converted from units of 8 bytes:
    // 0x7000 * 8 = 0x38000.
    processor.WriteRegister(SoundReverbWorkAreaStart, 0x7000);
    EXPECT_EQ(processor.State().Reverb.WorkAreaStart, 0x7000);
    EXPECT_EQ(processor.State().Reverb.CurrentAddress, 0x38000u);
}

} // namespace
} // namespace Varnoth
