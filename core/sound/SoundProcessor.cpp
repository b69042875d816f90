/*
 * Carries out the sound processor's register accesses through one table of address ranges. A write
 * goes into the register file and then to its range's handler, which may key voices, change a
 * voice set, set up the reverb or store into sound RAM; a read comes from its range's handler, or
 * from the register file where there is none. The data port and the bulk upload share one transfer
 * address, so each goes on where the other stopped.
 */
#include "core/sound/SoundProcessor.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// Effects of writes.

void WriteVoice(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value)
{
    state.Voices[offset / SoundVoiceRegisterStride].WriteRegister(offset % SoundVoiceRegisterStride, value);
}

void WriteMainVolume(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value)
{
    (offset == SoundMainVolumeLeft ? state.MainVolumeLeft : state.MainVolumeRight).Write(value);
}

// The voices of a key register's set bits: 0-15 for the low register, 16-23 for the high one.
template <class F> void ForEachKeyedVoice(std::uint32_t offset, std::uint16_t value, F&& f)
{
    // Bit 1 of the offset tells the high register from the low one. A high value of 0x0101 yields
    // voice 16 alone, as bit 8 would be voice 24.
    const std::uint32_t first = (offset & 2) ? 16 : 0;
    for (std::uint32_t bit = 0; bit < 16; ++bit)
        if ((value >> bit) & 1)
        {
            const std::uint32_t voice = first + bit;
            // Bits 8-15 of the high register name no voice; without this test a write of 0xFFFF
            // there would index past the voice array.
            if (voice < SoundVoiceCount)
                f(voice);
        }
}

void WriteKeyOn(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value)
{
    ForEachKeyedVoice(offset, value,
                      [&](std::uint32_t voice)
                      {
                          state.Voices[voice].KeyOn();
                          // The ended bit thus tells of a loop end passed since the voice's last
                          // key on; key off leaves it as it is.
                          state.VoiceEnded &= ~(std::uint32_t{1} << voice);
                      });
}

void WriteKeyOff(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value)
{
    ForEachKeyedVoice(offset, value, [&](std::uint32_t voice) { state.Voices[voice].KeyOff(); });
}

// Replaces the low or high half of a voice set; bits 24-31 stay clear.
void ReplaceHalf(std::uint32_t& set, std::uint32_t offset, std::uint16_t value)
{
    // The other half is kept: with 0x00120034 in the set, 0xFFFF written to the high register
    // gives 0x00FF0034. A read of that register still returns 0xFFFF, since it comes from the
    // register file.
    if (offset & 2)
        set = (set & 0xFFFF) | (std::uint32_t{value} << 16);
    else
        set = (set & 0xFFFF0000u) | value;
    set &= 0x00FFFFFFu;
}

void WritePitchModulation(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value)
{
    ReplaceHalf(state.PitchModulation, offset, value);
}

void WriteNoise(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value)
{
    ReplaceHalf(state.Noise, offset, value);
}

void WriteReverbOn(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value)
{
    ReplaceHalf(state.ReverbOn, offset, value);
}

void WriteReverbWorkAreaStart(FSoundProcessorState& state, std::uint32_t, std::uint16_t value)
{
    state.Reverb.SetBase(value);
}

void WriteTransferAddress(FSoundProcessorState& state, std::uint32_t, std::uint16_t value)
{
    // The register counts units of 8 bytes, so its largest value, 0xFFFF, gives 0x7FFF8 and stays
    // inside sound RAM. Later transfers move this address but not the register's stored value.
    state.TransferAddress = std::uint32_t{value} * 8;
}

// Both bytes' indices wrap: an odd WriteData may have left the address at 0x7FFFF.
void WriteTransferData(FSoundProcessorState& state, std::uint32_t, std::uint16_t value)
{
    state.SoundRam[WrapSoundRamIndex(state.TransferAddress)] = static_cast<std::uint8_t>(value);
    state.SoundRam[WrapSoundRamIndex(state.TransferAddress + 1)] = static_cast<std::uint8_t>(value >> 8);
    state.TransferAddress = WrapSoundRamIndex(state.TransferAddress + 2);
}

void WriteReverbRegister(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value)
{
    state.Reverb.Registers[(offset - SoundReverbRegisters) / 2] = value;
}

// Sources of reads.

std::uint16_t ReadVoice(const FSoundProcessorState& state, std::uint32_t offset)
{
    const FSoundVoice& voice = state.Voices[offset / SoundVoiceRegisterStride];
    // Envelope level and repeat address come from the voice itself, so a read gives their present
    // values and not the last ones written; the other voice registers read back as written.
    switch (offset % SoundVoiceRegisterStride)
    {
    case SoundVoiceEnvelopeLevel:
        return static_cast<std::uint16_t>(voice.EnvelopeLevel);
    case SoundVoiceRepeatAddress:
        return voice.RepeatAddress;
    default:
        return state.Register(offset);
    }
}

std::uint16_t ReadVoiceEnded(const FSoundProcessorState& state, std::uint32_t offset)
{
    return static_cast<std::uint16_t>((offset & 2) ? state.VoiceEnded >> 16 : state.VoiceEnded);
}

std::uint16_t ReadStatus(const FSoundProcessorState& state, std::uint32_t)
{
    // Mirrors the low six bits of the control register; a value written to the status register is
    // stored but not seen here.
    return state.Register(SoundControl) & 0x3F;
}

// Both ends of a range are inclusive, and a null handler means plain storage. The ranges have to
// cover each offset from 0x000 to 0x3FE: RangeByRegister leaves an uncovered register at entry 0,
// whose handlers would take it for a voice past the last one.
constexpr FSoundRegisterRange RegisterMap[] = {
    {0x000, 0x17E, "voice registers", WriteVoice, ReadVoice},
    {SoundMainVolumeLeft, SoundMainVolumeRight, "main volume", WriteMainVolume, nullptr},
    {SoundReverbVolumeLeft, SoundReverbVolumeRight, "reverb output volume", nullptr, nullptr},
    {SoundKeyOnLow, SoundKeyOnHigh, "key on", WriteKeyOn, nullptr},
    {SoundKeyOffLow, SoundKeyOffHigh, "key off", WriteKeyOff, nullptr},
    {SoundPitchModulationLow, SoundPitchModulationHigh, "pitch modulation", WritePitchModulation, nullptr},
    {SoundNoiseLow, SoundNoiseHigh, "noise", WriteNoise, nullptr},
    {SoundReverbOnLow, SoundReverbOnHigh, "reverb", WriteReverbOn, nullptr},
    {SoundVoiceEndedLow, SoundVoiceEndedHigh, "voice ended", nullptr, ReadVoiceEnded},
    {0x1A0, 0x1A0, "unnamed", nullptr, nullptr},
    {SoundReverbWorkAreaStart, SoundReverbWorkAreaStart, "reverb work-area start", WriteReverbWorkAreaStart,
     nullptr},
    {0x1A4, 0x1A4, "unnamed", nullptr, nullptr},
    {SoundTransferAddress, SoundTransferAddress, "transfer address", WriteTransferAddress, nullptr},
    {SoundTransferData, SoundTransferData, "transfer data", WriteTransferData, nullptr},
    {SoundControl, SoundControl, "control", nullptr, nullptr},
    {SoundTransferControl, SoundTransferControl, "transfer control", nullptr, nullptr},
    {SoundStatus, SoundStatus, "status", nullptr, ReadStatus},
    {SoundCdVolumeLeft, SoundCdVolumeRight, "CD-audio volume", nullptr, nullptr},
    {SoundExternalVolumeLeft, SoundExternalVolumeRight, "external volume", nullptr, nullptr},
    {0x1B8, 0x1BE, "unnamed", nullptr, nullptr},
    {SoundReverbRegisters, 0x1FE, "reverb registers", WriteReverbRegister, nullptr},
    {0x200, 0x3FE, "unnamed", nullptr, nullptr},
};

// Range number by register (offset / 2), built once from the map.
const std::array<std::uint8_t, SoundRegisterCount>& RangeByRegister()
{
    static const std::array<std::uint8_t, SoundRegisterCount> index = []
    {
        std::array<std::uint8_t, SoundRegisterCount> out{};
        for (std::size_t r = 0; r < std::size(RegisterMap); ++r)
            for (std::uint32_t offset = RegisterMap[r].First; offset <= RegisterMap[r].Last; offset += 2)
                out[offset / 2] = static_cast<std::uint8_t>(r);
        return out;
    }();
    return index;
}

} // namespace

std::span<const FSoundRegisterRange> SoundRegisterMap()
{
    return RegisterMap;
}

const FSoundRegisterRange& FindSoundRegister(std::uint32_t address)
{
    // The mask takes full addresses as well as offsets: 0x1F801D88 becomes 0x188. It also clears
    // bit 0, so an odd address finds the register it lies in.
    return RegisterMap[RangeByRegister()[(address & SoundRegisterOffsetMask) / 2]];
}

FSoundProcessor::FSoundProcessor() : Data(std::make_unique<FSoundProcessorState>())
{
    FSoundProcessorState& state = *Data;
    for (FSoundVoice& voice : state.Voices)
    {
        voice.SetEnvelopePhase(ESoundEnvelopePhase::Release);
        voice.EnvelopeLevel = 0;
    }
    // Two samples a frame, 176,400 in all, zeroed by make_unique. The size has to match the ring's
    // Capacity, which starts from the same constant.
    state.CdInput.Frames = std::make_unique<std::int16_t[]>(std::size_t{SoundCdInputCapacity} * 2);
    state.OutputGains.fill(SoundUnityGain);
}

FSoundProcessor::~FSoundProcessor() = default;

void FSoundProcessor::WriteRegister(std::uint32_t address, std::uint16_t value)
{
    const std::uint32_t offset = address & SoundRegisterOffsetMask;
    Data->RegisterFile[offset / 2] = value;
    const FSoundRegisterRange& range = FindSoundRegister(offset);
    if (range.Write)
        range.Write(*Data, offset, value);
}

std::uint16_t FSoundProcessor::ReadRegister(std::uint32_t address)
{
    const std::uint32_t offset = address & SoundRegisterOffsetMask;
    const FSoundRegisterRange& range = FindSoundRegister(offset);
    return range.Read ? range.Read(*Data, offset) : Data->RegisterFile[offset / 2];
}

void FSoundProcessor::WriteData(FByteSpan bytes)
{
    FSoundProcessorState& state = *Data;
    std::uint32_t address = state.TransferAddress & SoundRamIndexMask;
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // Each run stops at the end of sound RAM. Six bytes at 0x7FFFE go out as two there and
        // four from address 0, leaving the address at 4. Input longer than sound RAM overwrites
        // its own first bytes.
        const std::size_t run = std::min<std::size_t>(bytes.size() - done, SoundRamBytes - address);
        std::copy_n(bytes.data() + done, run, state.SoundRam.data() + address);
        done += run;
        address = WrapSoundRamIndex(std::uint64_t{address} + run);
    }
    state.TransferAddress = address;
}

} // namespace Varnoth
