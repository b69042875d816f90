#include "core/sound/SoundVoice.h"

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundInterpolationTable.h"

#include <algorithm>

namespace Varnoth
{

void FSoundVoice::WriteRegister(std::uint32_t offset, std::uint16_t value) noexcept
{
    switch (offset & 0xE)
    {
    case SoundVoiceVolumeLeft:
        VolumeLeft.Write(value);
        break;
    case SoundVoiceVolumeRight:
        VolumeRight.Write(value);
        break;
    case SoundVoicePitch:
        Pitch = value;
        break;
    case SoundVoiceStartAddress:
        StartAddress = value;
        break;
    case SoundVoiceEnvelope1:
        Envelope1 = value;
        break;
    case SoundVoiceEnvelope2:
        Envelope2 = value;
        break;
    case SoundVoiceEnvelopeLevel:
        EnvelopeLevel = static_cast<std::int16_t>(value);
        break;
    case SoundVoiceRepeatAddress:
        RepeatAddress = value;
        break;
    }
}

void FSoundVoice::KeyOn() noexcept
{
    CurrentAddress = StartAddress;
    PitchCounter = 0;
    BlockDecoded = 0;
    Samples.fill(0);
    History = {};
    EnvelopeLevel = 0;
    SetEnvelopePhase(ESoundEnvelopePhase::Attack);
}

void FSoundVoice::KeyOff() noexcept
{
    if (Phase != ESoundEnvelopePhase::Release)
        SetEnvelopePhase(ESoundEnvelopePhase::Release);
}

void FSoundVoice::SetEnvelopePhase(ESoundEnvelopePhase phase) noexcept
{
    Phase = phase;
    EnvelopeCounter = 0;
    FEnvelopeStepState& s = EnvelopeStep;
    s.Negative = false;
    const std::uint32_t r1 = Envelope1;
    const std::uint32_t r2 = Envelope2;
    switch (phase)
    {
    case ESoundEnvelopePhase::Attack:
        s.Exponential = (r1 & 0x8000) != 0;
        s.Decreasing = false;
        s.Shift = static_cast<std::uint8_t>((r1 >> 10) & 0x1F);
        s.Step = static_cast<std::uint8_t>((r1 >> 8) & 3);
        s.Fastest = (r1 & 0x7F00) == 0x7F00;
        PhaseTarget = 0x7FFF;
        break;
    case ESoundEnvelopePhase::Decay:
        s.Exponential = true;
        s.Decreasing = true;
        s.Shift = static_cast<std::uint8_t>((r1 >> 4) & 0xF);
        s.Step = 0;
        s.Fastest = false;
        PhaseTarget = static_cast<std::int32_t>((r1 & 0xF) + 1) * 0x800;
        break;
    case ESoundEnvelopePhase::Sustain:
        s.Exponential = (r2 & 0x8000) != 0;
        s.Decreasing = (r2 & 0x4000) != 0;
        s.Shift = static_cast<std::uint8_t>((r2 >> 8) & 0x1F);
        s.Step = static_cast<std::uint8_t>((r2 >> 6) & 3);
        s.Fastest = (r2 & 0x1FC0) == 0x1FC0;
        break;
    case ESoundEnvelopePhase::Release:
        s.Exponential = (r2 & 0x20) != 0;
        s.Decreasing = true;
        s.Shift = static_cast<std::uint8_t>(r2 & 0x1F);
        s.Step = 0;
        s.Fastest = (r2 & 0x1F) == 0x1F;
        PhaseTarget = 0;
        break;
    }
}

std::int32_t FSoundVoice::Step(const FSoundRam& ram, FVoiceNoiseInput noise, FVoiceModulationInput modulation,
                               std::uint32_t& voiceEnded, std::uint32_t voiceBit) noexcept
{
    // 1. Fetch and decode the block at the current address, keeping the previous block's last three
    // samples in front for the interpolation.
    if (BlockDecoded == 0)
    {
        Samples[0] = Samples[SoundBlockSamples];
        Samples[1] = Samples[SoundBlockSamples + 1];
        Samples[2] = Samples[SoundBlockSamples + 2];
        const FSoundBlock block = ReadSoundBlock(ram, CurrentAddress);
        BlockFlags = block[1];
        if (BlockFlags & SoundBlockLoopStart)
            RepeatAddress = static_cast<std::uint16_t>(CurrentAddress);
        DecodeAdpcmBlock(block, History, std::span<std::int16_t, SoundBlockSamples>(Samples.data() + 3, 28));
        BlockDecoded = 1;
    }

    // 2. The sample: the noise generator, or four source samples weighted by the gaussian table, each
    // product shifted on its own as the hardware does.
    std::int32_t sample;
    if (noise.Enabled)
        sample = noise.Level;
    else
    {
        static const std::array<std::int32_t, SoundInterpolationTableSize>& G = SoundInterpolationTable();
        const std::uint32_t i = PitchCounter >> 12;
        const std::uint32_t g = (PitchCounter >> 4) & 0xFF;
        const std::int16_t* s = Samples.data() + i;
        sample = ShiftRightArithmetic(G[255 - g] * s[0], 15) + ShiftRightArithmetic(G[511 - g] * s[1], 15) +
                 ShiftRightArithmetic(G[256 + g] * s[2], 15) + ShiftRightArithmetic(G[g] * s[3], 15);
    }

    // 3. Scaled by the level before this sample's envelope step. |level| <= 0x8000 and |sample| stays
    // below 0x8100 (the four weights' magnitudes add up to little more than 32,641), so the product fits.
    const std::int32_t output = ShiftRightArithmetic(EnvelopeLevel * sample, 15);

    // 4. The envelope moves on; attack and decay end at their targets.
    EnvelopeLevel = StepEnvelope(EnvelopeLevel, EnvelopeStep, EnvelopeCounter);
    if (Phase == ESoundEnvelopePhase::Attack && EnvelopeLevel >= PhaseTarget)
        SetEnvelopePhase(ESoundEnvelopePhase::Decay);
    else if (Phase == ESoundEnvelopePhase::Decay && EnvelopeLevel <= PhaseTarget)
        SetEnvelopePhase(ESoundEnvelopePhase::Sustain);

    // 5. The pitch step, modulated by the previous voice's output, never above four source samples.
    std::uint32_t step = Pitch;
    if (modulation.Enabled)
    {
        const std::int64_t product =
            (std::int64_t{modulation.Output} + 0x8000) * static_cast<std::int16_t>(Pitch);
        step = static_cast<std::uint16_t>(ShiftRightArithmetic64(product, 15));
    }
    step = std::min<std::uint32_t>(step, 0x4000);
    PitchCounter += step;

    // 6. The next block, and the loop end's jump or release.
    if ((PitchCounter >> 12) >= SoundBlockSamples)
    {
        PitchCounter -= SoundBlockSamples << 12;
        BlockDecoded = 0;
        CurrentAddress = (CurrentAddress + 2) & 0xFFFF;
        if (BlockFlags & SoundBlockLoopEnd)
        {
            voiceEnded |= voiceBit;
            CurrentAddress = RepeatAddress;
            if ((BlockFlags & SoundBlockRepeat) == 0 && !noise.Enabled)
            {
                SetEnvelopePhase(ESoundEnvelopePhase::Release);
                EnvelopeLevel = 0;
            }
        }
    }
    return output;
}

} // namespace Varnoth
