#pragma once

// One of the sound processor's 24 voices: it plays ADPCM blocks from sound RAM at its pitch, interpolates
// between source samples with the gaussian table, shapes them with its ADSR envelope and follows the
// blocks' loop flags.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundAdpcm.h"
#include "core/sound/SoundEnvelope.h"
#include "core/sound/SoundInterpolationTable.h"
#include "core/sound/SoundRam.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Varnoth
{

// Envelope phases.
enum class ESoundEnvelopePhase : std::uint8_t
{
    Attack = 0,
    Decay = 1,
    Sustain = 2,
    Release = 3,
};

// Registers within a voice's 16 bytes (byte offsets).
inline constexpr std::uint32_t SoundVoiceVolumeLeft = 0x0;
inline constexpr std::uint32_t SoundVoiceVolumeRight = 0x2;
inline constexpr std::uint32_t SoundVoicePitch = 0x4;
inline constexpr std::uint32_t SoundVoiceStartAddress = 0x6;
inline constexpr std::uint32_t SoundVoiceEnvelope1 = 0x8;
inline constexpr std::uint32_t SoundVoiceEnvelope2 = 0xA;
inline constexpr std::uint32_t SoundVoiceEnvelopeLevel = 0xC;
inline constexpr std::uint32_t SoundVoiceRepeatAddress = 0xE;

// The noise generator's level for this sample, and whether the voice is in the noise set.
struct FVoiceNoiseInput
{
    std::int16_t Level = 0;
    bool Enabled = false;
};

// The previous voice's output for this sample, and whether this voice's pitch follows it.
struct FVoiceModulationInput
{
    std::int32_t Output = 0;
    bool Enabled = false;
};

struct FSoundVoice
{
    FVolumeSweep VolumeLeft;
    FVolumeSweep VolumeRight;
    std::int16_t EnvelopeLevel = 0;
    std::uint16_t RepeatAddress = 0;  // 8-byte units
    std::uint16_t Pitch = 0;          // 0x1000: one source sample per output sample
    std::uint16_t StartAddress = 0;   // 8-byte units
    std::uint16_t Envelope1 = 0;      // attack and decay
    std::uint16_t Envelope2 = 0;      // sustain and release
    std::uint32_t CurrentAddress = 0; // 8-byte units, kept to 16 bits
    std::uint32_t PitchCounter = 0;   // bits 12 up: sample within the block; bits 4-11: interpolation index
    std::uint8_t BlockDecoded = 0;
    std::uint8_t BlockFlags = 0;
    // The previous block's last three samples, then the current block's 28.
    std::array<std::int16_t, 3 + SoundBlockSamples> Samples{};
    FAdpcmHistory History;
    ESoundEnvelopePhase Phase = ESoundEnvelopePhase::Attack;
    FEnvelopeStepState EnvelopeStep;
    std::int32_t EnvelopeCounter = 0;
    std::int32_t PhaseTarget = 0;

    // Stores a register within the voice (`offset` 0 to 0xE).
    void WriteRegister(std::uint32_t offset, std::uint16_t value) noexcept;
    void KeyOn() noexcept;
    void KeyOff() noexcept;
    // Enters a phase with the step state the envelope registers give for it.
    void SetEnvelopePhase(ESoundEnvelopePhase phase) noexcept;

    // The voice's output for one output sample: its sample scaled by the envelope. Sets `voiceBit` in
    // `voiceEnded` when the voice passes a block with the loop-end flag.
    std::int32_t Step(const FSoundRam& ram, FVoiceNoiseInput noise, FVoiceModulationInput modulation,
                      std::uint32_t& voiceEnded, std::uint32_t voiceBit) noexcept;

    // Step's parts, which the mixer also takes on their own over runs of samples.
    // 1. Fetches and decodes the block at the current address when the voice has moved on to it, through
    // `cache` where one is given (the same samples, found faster).
    void FetchBlock(const FSoundRam& ram, FAdpcmBlockCache* cache = nullptr) noexcept;
    // 2. The sample at the pitch counter, before the envelope.
    std::int32_t Sample(FVoiceNoiseInput noise) const noexcept;
    // 4-6. After the output: the envelope's step, the pitch counter's and the next block's.
    void Advance(bool noise, FVoiceModulationInput modulation, std::uint32_t& voiceEnded,
                 std::uint32_t voiceBit) noexcept;
    // The pitch counter's step without modulation.
    std::uint32_t PlainPitchStep() const noexcept { return std::min<std::uint32_t>(Pitch, 0x4000); }
    // Whether the envelope's phase ends at this level: attack and decay end at their targets.
    bool PhaseEndsAt(std::int32_t level) const noexcept
    {
        return (Phase == ESoundEnvelopePhase::Attack && level >= PhaseTarget) ||
               (Phase == ESoundEnvelopePhase::Decay && level <= PhaseTarget);
    }
};

// The four source samples from `s` weighted by the gaussian table for the interpolation index `g`, each
// product shifted on its own as the hardware does.
inline std::int32_t InterpolateSamples(const std::int16_t* s, std::uint32_t g) noexcept
{
    const std::array<std::int32_t, 4>& w = SoundInterpolationWeights[g];
    return ShiftRightArithmetic(w[0] * s[0], 15) + ShiftRightArithmetic(w[1] * s[1], 15) +
           ShiftRightArithmetic(w[2] * s[2], 15) + ShiftRightArithmetic(w[3] * s[3], 15);
}

// Inline: the mixer steps every voice once an output sample.
inline void FSoundVoice::FetchBlock(const FSoundRam& ram, FAdpcmBlockCache* cache) noexcept
{
    // The previous block's last three samples stay in front for the interpolation.
    if (BlockDecoded != 0)
        return;
    Samples[0] = Samples[SoundBlockSamples];
    Samples[1] = Samples[SoundBlockSamples + 1];
    Samples[2] = Samples[SoundBlockSamples + 2];
    const FSoundBlock block = ReadSoundBlock(ram, CurrentAddress);
    BlockFlags = block[1];
    if (BlockFlags & SoundBlockLoopStart)
        RepeatAddress = static_cast<std::uint16_t>(CurrentAddress);
    const std::span<std::int16_t, SoundBlockSamples> samples(Samples.data() + 3, SoundBlockSamples);
    if (cache != nullptr)
        cache->Decode(block, History, samples);
    else
        DecodeAdpcmBlock(block, History, samples);
    BlockDecoded = 1;
}

inline std::int32_t FSoundVoice::Sample(FVoiceNoiseInput noise) const noexcept
{
    // The noise generator, or four source samples weighted by the gaussian table. A silent voice (level 0,
    // as every voice in its release is soon) needs no interpolation: its output is 0 whatever the sample.
    if (noise.Enabled)
        return noise.Level;
    if (EnvelopeLevel == 0)
        return 0;
    return InterpolateSamples(Samples.data() + (PitchCounter >> 12), (PitchCounter >> 4) & 0xFF);
}

inline void FSoundVoice::Advance(bool noise, FVoiceModulationInput modulation, std::uint32_t& voiceEnded,
                                 std::uint32_t voiceBit) noexcept
{
    // 4. The envelope moves on; attack and decay end at their targets.
    EnvelopeLevel = StepEnvelope(EnvelopeLevel, EnvelopeStep, EnvelopeCounter);
    if (PhaseEndsAt(EnvelopeLevel))
        SetEnvelopePhase(Phase == ESoundEnvelopePhase::Attack ? ESoundEnvelopePhase::Decay
                                                              : ESoundEnvelopePhase::Sustain);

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
            if ((BlockFlags & SoundBlockRepeat) == 0 && !noise)
            {
                SetEnvelopePhase(ESoundEnvelopePhase::Release);
                EnvelopeLevel = 0;
            }
        }
    }
}

inline std::int32_t FSoundVoice::Step(const FSoundRam& ram, FVoiceNoiseInput noise,
                                      FVoiceModulationInput modulation, std::uint32_t& voiceEnded,
                                      std::uint32_t voiceBit) noexcept
{
    FetchBlock(ram);
    // 3. Scaled by the level before this sample's envelope step. |level| <= 0x8000 and |sample| stays
    // below 0x8100 (the four weights' magnitudes add up to little more than 32,641), so the product fits.
    const std::int32_t output = ShiftRightArithmetic(EnvelopeLevel * Sample(noise), 15);
    Advance(noise.Enabled, modulation, voiceEnded, voiceBit);
    return output;
}

} // namespace Varnoth
