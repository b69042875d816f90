/*
 * Turns the sound driver's requests into register writes on the processor, from a full reset to
 * reverb settings and uploads into sound RAM. Control bits are changed by reading the register,
 * altering the bits concerned and writing it back, so that the rest survive; only Reset writes it
 * outright. SetReverbMode loads a preset and records its number, and SetReverbDelay then works
 * from that preset's values.
 */
#include "core/sound/SoundProcessorPort.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{

FSoundProcessorPort::FSoundProcessorPort(FSoundProcessor& processor,
                                         std::span<const std::uint8_t, SoundDriverTableBytes> tables)
    : Processor(processor)
{
    std::copy(tables.begin(), tables.end(), Tables.begin());
}

std::uint16_t FSoundProcessorPort::PresetWord(std::int32_t mode, std::size_t word) const noexcept
{
    // A preset is a work-area start in word 0 followed by the reverb registers, so register k is
    // word k + 1. The mode isn't checked here; SetReverbMode refuses one out of range before it
    // gets this far.
    const std::size_t at =
        SoundReverbPresetsOffset + (static_cast<std::size_t>(mode) * SoundReverbPresetWords + word) * 2;
    return LoadU16Le(Tables.data() + at);
}

void FSoundProcessorPort::WriteControl(std::uint16_t value)
{
    Processor.WriteRegister(SoundControl, value);
}

std::uint16_t FSoundProcessorPort::ReadControl()
{
    return Processor.ReadRegister(SoundControl);
}

// Mutes the output, points each voice at the startup block, keys them all on and off, and turns
// the processor on. The main volume is left at 0, so nothing is heard until it is set.
void FSoundProcessorPort::Reset()
{
    FSoundProcessor& p = Processor;
    p.WriteRegister(SoundMainVolumeLeft, 0);
    p.WriteRegister(SoundMainVolumeRight, 0);
    p.WriteRegister(SoundControl, 0);
    p.WriteRegister(SoundMainVolumeLeft, 0);
    p.WriteRegister(SoundMainVolumeRight, 0);
    p.WriteRegister(SoundTransferControl, 4);

    p.WriteRegister(SoundReverbVolumeLeft, 0);
    p.WriteRegister(SoundReverbVolumeRight, 0);
    p.WriteRegister(SoundKeyOffLow, 0xFFFF);
    p.WriteRegister(SoundKeyOffHigh, 0xFFFF);

    for (std::uint32_t reg : {SoundReverbOnLow, SoundReverbOnHigh, SoundPitchModulationLow,
                              SoundPitchModulationHigh, SoundNoiseLow, SoundNoiseHigh})
        p.WriteRegister(reg, 0);

    for (std::uint32_t reg :
         {SoundCdVolumeLeft, SoundCdVolumeRight, SoundExternalVolumeLeft, SoundExternalVolumeRight})
        p.WriteRegister(reg, 0);

    p.WriteRegister(SoundTransferAddress, SoundStartupBlockAddress / 8);
    for (std::size_t i = 0; i < SoundBlockBytes; i += 2)
        p.WriteRegister(SoundTransferData, LoadU16Le(Tables.data() + SoundStartupBlockOffset + i));

    WriteControl(
        static_cast<std::uint16_t>((ReadControl() & ~SoundControlTransferDma) | SoundControlTransferWrite));
    WriteControl(static_cast<std::uint16_t>(ReadControl() & ~SoundControlTransferMode));

    for (std::uint32_t voice = 0; voice < SoundVoiceCount; ++voice)
    {
        p.WriteRegister(SoundVoiceRegister(voice, SoundVoiceVolumeLeft), 0);
        p.WriteRegister(SoundVoiceRegister(voice, SoundVoiceVolumeRight), 0);
        p.WriteRegister(SoundVoiceRegister(voice, SoundVoicePitch), 0x3FFF);
        p.WriteRegister(SoundVoiceRegister(voice, SoundVoiceStartAddress), SoundStartupBlockAddress / 8);
        p.WriteRegister(SoundVoiceRegister(voice, SoundVoiceEnvelope1), 0);
        p.WriteRegister(SoundVoiceRegister(voice, SoundVoiceEnvelope2), 0);
    }

    // Key on comes after the voices have their start address and zero volume, so that they begin
    // on the startup block unheard. 0xFF in the high register covers voices 16-23.
    p.WriteRegister(SoundKeyOnLow, 0xFFFF);
    p.WriteRegister(SoundKeyOnHigh, 0xFF);
    p.WriteRegister(SoundKeyOffLow, 0xFFFF);
    p.WriteRegister(SoundKeyOffHigh, 0xFF);

    // Written outright, this clears the other control bits too, among them the noise clock, the
    // interrupt and reverb writes.
    WriteControl(SoundControlProcessorOn | SoundControlVoicesAudible);

    p.WriteRegister(SoundReverbWorkAreaStart, PresetWord(0, 0));
    Mode = 0;
}

void FSoundProcessorPort::DisableIrq()
{
    WriteControl(static_cast<std::uint16_t>(ReadControl() & ~SoundControlInterrupt));
}

void FSoundProcessorPort::EnableReverb()
{
    WriteControl(static_cast<std::uint16_t>(ReadControl() | SoundControlReverbWrites));
}

std::uint16_t FSoundProcessorPort::GetVoiceEnvelopeLevel(std::uint32_t voice)
{
    return Processor.ReadRegister(voice * SoundVoiceRegisterStride + SoundVoiceEnvelopeLevel);
}

void FSoundProcessorPort::SetCommonAttributes(const FSoundCommonAttributes& a)
{
    FSoundProcessor& p = Processor;
    // Bit 15 of a volume register selects a sweep, so the mask keeps the main volume a fixed
    // level.
    if (a.Mask & SoundAttributeMainVolumeLeft)
        p.WriteRegister(SoundMainVolumeLeft, a.MainVolumeLeft & 0x7FFF);
    if (a.Mask & SoundAttributeMainVolumeRight)
        p.WriteRegister(SoundMainVolumeRight, a.MainVolumeRight & 0x7FFF);
    if (a.Mask & SoundAttributeCdVolumeLeft)
        p.WriteRegister(SoundCdVolumeLeft, a.CdVolumeLeft);
    if (a.Mask & SoundAttributeCdVolumeRight)
        p.WriteRegister(SoundCdVolumeRight, a.CdVolumeRight);
    const auto setControlBit = [&](std::uint16_t bit, bool on)
    {
        const std::uint16_t control = ReadControl();
        WriteControl(static_cast<std::uint16_t>(on ? control | bit : control & ~bit));
    };
    if (a.Mask & SoundAttributeCdReverb)
        setControlBit(SoundControlCdReverb, a.CdReverb != 0);
    if (a.Mask & SoundAttributeCdOn)
        setControlBit(SoundControlCdAudio, a.CdOn != 0);
}

void FSoundProcessorPort::SetNoiseClock(std::int32_t clock)
{
    // Clock 40 becomes 0x2800, and 100 is held at 63, giving 0x3F00. The mask 0xC0FF clears just
    // bits 8-13.
    const auto bits = static_cast<std::uint16_t>(Clamp(clock, 0, 63) << 8);
    WriteControl(static_cast<std::uint16_t>((ReadControl() & 0xC0FF) | bits));
}

void FSoundProcessorPort::SetReverbDepth(std::uint16_t left, std::uint16_t right)
{
    Processor.WriteRegister(SoundReverbVolumeLeft, left);
    Processor.WriteRegister(SoundReverbVolumeRight, right);
}

void FSoundProcessorPort::SetReverbMode(std::int32_t mode)
{
    if (mode < 0 || mode >= SoundReverbPresetCount)
        return;
    const std::uint16_t control = ReadControl();
    const bool writesOn = (control & SoundControlReverbWrites) != 0;
    // Reverb writes stay off while the registers change, so that the reverb can't write to sound
    // RAM with half of one preset and half of another. The output volume is left at 0, so the
    // depth has to be set again afterwards.
    if (writesOn)
        WriteControl(static_cast<std::uint16_t>(control & ~SoundControlReverbWrites));
    Processor.WriteRegister(SoundReverbVolumeLeft, 0);
    Processor.WriteRegister(SoundReverbVolumeRight, 0);
    for (std::size_t k = 0; k < SoundReverbRegisterCount; ++k)
        Processor.WriteRegister(static_cast<std::uint32_t>(SoundReverbRegisters + 2 * k),
                                PresetWord(mode, k + 1));
    Processor.WriteRegister(SoundReverbWorkAreaStart, PresetWord(mode, 0));
    if (writesOn)
        WriteControl(static_cast<std::uint16_t>(ReadControl() | SoundControlReverbWrites));
    Mode = mode;
}

void FSoundProcessorPort::SetReverbDelay(std::int32_t delay)
{
    if (!DelayModeActive())
        return;
    // Truncating divisions, in 64 bits: delays outside 0-127 are not refused.
    const std::int64_t half = std::int64_t{delay} * 4096 / 127;
    // Worked out on its own because twice the truncated half can differ: delay 2 gives 64 and 129.
    // Delay 127 gives 4,096 and 8,192.
    const std::int64_t full = std::int64_t{delay} * 8192 / 127;
    // Offsets start from the preset's values, not the registers' current ones, so repeated calls
    // don't add up.
    const auto presetRegister = [&](std::size_t k) { return std::int64_t{PresetWord(Mode, k + 1)}; };
    const auto write = [&](std::size_t k, std::int64_t value)
    {
        Processor.WriteRegister(static_cast<std::uint32_t>(SoundReverbRegisters + 2 * k),
                                static_cast<std::uint16_t>(Wrap16(value)));
    };
    write(ReverbSameReflectionAddressLeft, full - presetRegister(0));
    write(ReverbSameReflectionAddressLeft + 1, half - presetRegister(1));
    write(ReverbComb1AddressLeft, half + presetRegister(13));
    write(ReverbSameReflectionSourceLeft, half + presetRegister(17));
    write(ReverbAllPass1AddressLeft, half + presetRegister(28));
    write(ReverbAllPass1AddressLeft + 1, half + presetRegister(29));
}

void FSoundProcessorPort::SetReverbFeedback(std::int32_t feedback)
{
    if (!DelayModeActive())
        return;
    // Feedback 64 gives 16,642 and 127 gives 0x8100; 64 bits keep the product from overflowing for
    // any argument.
    const std::int64_t wall = std::int64_t{feedback} * 0x8100 / 127;
    Processor.WriteRegister(SoundReverbRegisters + 2 * ReverbWallVolume,
                            static_cast<std::uint16_t>(Wrap16(wall)));
}

void FSoundProcessorPort::Upload(std::uint32_t address, FByteSpan bytes)
{
    // The register counts units of 8 bytes, so the low three address bits are lost: 0x1014 stores
    // from 0x1010. It has to be written before the data, which goes where it points.
    Processor.WriteRegister(SoundTransferAddress, static_cast<std::uint16_t>(address >> 3));
    WriteControl(
        static_cast<std::uint16_t>((ReadControl() & ~SoundControlTransferWrite) | SoundControlTransferDma));
    // Bytes past the limit are dropped without notice.
    Processor.WriteData(bytes.first(std::min(bytes.size(), SoundUploadLimit)));
    WriteControl(static_cast<std::uint16_t>(ReadControl() & ~SoundControlTransferMode));
}

} // namespace Varnoth
