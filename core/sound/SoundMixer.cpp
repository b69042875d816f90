// The processor's output: the voices, the CD-audio input and the reverb mixed into 44,100 Hz stereo.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundProcessor.h"

namespace Varnoth
{

namespace
{

constexpr std::int32_t Clamp16(std::int32_t v) noexcept
{
    return Clamp(v, -0x8000, 0x7FFF);
}

// A 16-bit level (or volume) times a sample, shifted back; both factors stay within 17 bits.
constexpr std::int32_t Scale(std::int32_t level, std::int32_t sample) noexcept
{
    return ShiftRightArithmetic(level * sample, 15);
}

} // namespace

void FSoundProcessor::Mix(std::span<std::int16_t> samples) noexcept
{
    FSoundProcessorState& state = *Data;
    // The control bits and the volumes hold for the whole call.
    const std::uint16_t control = state.Register(SoundControl);
    const std::int32_t reverbVolumeLeft = static_cast<std::int16_t>(state.Register(SoundReverbVolumeLeft));
    const std::int32_t reverbVolumeRight = static_cast<std::int16_t>(state.Register(SoundReverbVolumeRight));
    const std::int32_t cdVolumeLeft = static_cast<std::int16_t>(state.Register(SoundCdVolumeLeft));
    const std::int32_t cdVolumeRight = static_cast<std::int16_t>(state.Register(SoundCdVolumeRight));
    const std::uint32_t noiseClock = (control & SoundControlNoiseClock) >> 8;
    const bool voicesAudible = (control & SoundControlVoicesAudible) != 0;
    const bool cdAudio = (control & SoundControlCdAudio) != 0;
    const bool cdReverb = (control & SoundControlCdReverb) != 0;
    const bool reverbWrites = (control & SoundControlReverbWrites) != 0;
    FSoundCdInput& cd = state.CdInput;

    const std::size_t frames = samples.size() / 2;
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        // 1. The CD frame; the ring drains whatever the control bits say.
        std::int32_t cdLeft = 0;
        std::int32_t cdRight = 0;
        if (cd.Count > 0)
        {
            cdLeft = cd.Frames[std::size_t{cd.ReadPosition} * 2];
            cdRight = cd.Frames[std::size_t{cd.ReadPosition} * 2 + 1];
            cd.ReadPosition = cd.ReadPosition + 1 == cd.Capacity ? 0 : cd.ReadPosition + 1;
            --cd.Count;
        }

        // 2. The voices, each modulated by the one before it.
        std::int32_t sumLeft = 0;
        std::int32_t sumRight = 0;
        std::int32_t reverbLeft = 0;
        std::int32_t reverbRight = 0;
        std::int32_t previous = 0;
        const auto noiseLevel = static_cast<std::int16_t>(state.NoiseGenerator.Level);
        for (std::uint32_t v = 0; v < SoundVoiceCount; ++v)
        {
            FSoundVoice& voice = state.Voices[v];
            const std::uint32_t bit = std::uint32_t{1} << v;
            const FVoiceNoiseInput noise{noiseLevel, (state.Noise & bit) != 0};
            const FVoiceModulationInput modulation{previous, v != 0 && (state.PitchModulation & bit) != 0};
            const std::int32_t out = voice.Step(state.SoundRam, noise, modulation, state.VoiceEnded, bit);
            previous = out;
            const std::int32_t gain = state.OutputGains[v];
            const std::int32_t left = Scale(Scale(out, voice.VolumeLeft.Level), gain);
            const std::int32_t right = Scale(Scale(out, voice.VolumeRight.Level), gain);
            sumLeft += left;
            sumRight += right;
            if (state.ReverbOn & bit)
            {
                reverbLeft += left;
                reverbRight += right;
            }
            voice.VolumeLeft.Tick();
            voice.VolumeRight.Tick();
        }

        // 3. The noise generator moves on after the voices.
        state.NoiseGenerator.Step(noiseClock);

        // 4. Voices silenced; the CD input and the reverb's tail stay.
        if (!voicesAudible)
            sumLeft = sumRight = reverbLeft = reverbRight = 0;

        // 5. The CD input, into the reverb too when asked.
        if (cdAudio)
        {
            const std::int32_t gain = state.OutputGains[SoundCdGainIndex];
            const std::int32_t left = Scale(Scale(cdLeft, cdVolumeLeft), gain);
            const std::int32_t right = Scale(Scale(cdRight, cdVolumeRight), gain);
            sumLeft += left;
            sumRight += right;
            if (cdReverb)
            {
                reverbLeft += left;
                reverbRight += right;
            }
        }

        // 6.-8. The reverb, then the main volumes.
        const FStereoSample wet =
            state.Reverb.Process(Clamp16(reverbLeft), Clamp16(reverbRight), state.SoundRam, reverbWrites);
        const std::int32_t mixedLeft = sumLeft + Scale(wet.Left, reverbVolumeLeft);
        const std::int32_t mixedRight = sumRight + Scale(wet.Right, reverbVolumeRight);
        samples[frame * 2] =
            static_cast<std::int16_t>(Clamp16(Scale(Clamp16(mixedLeft), state.MainVolumeLeft.Level)));
        samples[frame * 2 + 1] =
            static_cast<std::int16_t>(Clamp16(Scale(Clamp16(mixedRight), state.MainVolumeRight.Level)));

        // 9. The main volume sweeps.
        state.MainVolumeLeft.Tick();
        state.MainVolumeRight.Tick();
    }
}

void FSoundProcessor::SetVoiceGain(std::int32_t voice, std::int32_t gain) noexcept
{
    if (voice < 0 || voice >= static_cast<std::int32_t>(SoundVoiceCount))
        return;
    Data->OutputGains[static_cast<std::size_t>(voice)] = Clamp(gain, 0, SoundUnityGain);
}

void FSoundProcessor::SetCdGain(std::int32_t gain) noexcept
{
    Data->OutputGains[SoundCdGainIndex] = Clamp(gain, 0, SoundUnityGain);
}

std::uint32_t FSoundProcessor::PushCdInput(std::span<const std::int16_t> samples) noexcept
{
    FSoundCdInput& cd = Data->CdInput;
    const std::uint64_t offered = samples.size() / 2;
    const auto taken = static_cast<std::uint32_t>(std::min<std::uint64_t>(cd.Capacity - cd.Count, offered));
    for (std::uint32_t i = 0; i < taken; ++i)
    {
        const std::size_t at = (std::size_t{cd.ReadPosition} + cd.Count + i) % cd.Capacity;
        cd.Frames[at * 2] = samples[std::size_t{i} * 2];
        cd.Frames[at * 2 + 1] = samples[std::size_t{i} * 2 + 1];
    }
    cd.Count += taken;
    return taken;
}

void FSoundProcessor::ClearCdInput() noexcept
{
    Data->CdInput.Count = 0;
}

std::uint32_t FSoundProcessor::CdInputCount() const noexcept
{
    return Data->CdInput.Count;
}

} // namespace Varnoth
