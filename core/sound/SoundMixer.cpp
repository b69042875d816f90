// The processor's output: the voices, the CD-audio input and the reverb mixed into 44,100 Hz stereo.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundProcessor.h"
#include "core/sound/SoundVoiceRun.h"

#include <algorithm>
#include <array>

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

// What the control register and the volume registers say at the start of a call; they hold for the whole
// call.
struct FMixSettings
{
    std::int32_t ReverbVolumeLeft;
    std::int32_t ReverbVolumeRight;
    std::int32_t CdVolumeLeft;
    std::int32_t CdVolumeRight;
    std::uint32_t NoiseClock;
    bool VoicesAudible;
    bool CdAudio;
    bool CdReverb;
    bool ReverbWrites;
};

FMixSettings ReadSettings(const FSoundProcessorState& state) noexcept
{
    const std::uint16_t control = state.Register(SoundControl);
    FMixSettings s;
    s.ReverbVolumeLeft = static_cast<std::int16_t>(state.Register(SoundReverbVolumeLeft));
    s.ReverbVolumeRight = static_cast<std::int16_t>(state.Register(SoundReverbVolumeRight));
    s.CdVolumeLeft = static_cast<std::int16_t>(state.Register(SoundCdVolumeLeft));
    s.CdVolumeRight = static_cast<std::int16_t>(state.Register(SoundCdVolumeRight));
    s.NoiseClock = (control & SoundControlNoiseClock) >> 8;
    s.VoicesAudible = (control & SoundControlVoicesAudible) != 0;
    s.CdAudio = (control & SoundControlCdAudio) != 0;
    s.CdReverb = (control & SoundControlCdReverb) != 0;
    s.ReverbWrites = (control & SoundControlReverbWrites) != 0;
    return s;
}

// The next CD frame; the ring drains whatever the control bits say, and an empty ring gives silence.
FStereoSample TakeCdFrame(FSoundCdInput& cd) noexcept
{
    if (cd.Count == 0)
        return {};
    const FStereoSample frame{cd.Frames[std::size_t{cd.ReadPosition} * 2],
                              cd.Frames[std::size_t{cd.ReadPosition} * 2 + 1]};
    cd.ReadPosition = cd.ReadPosition + 1 == cd.Capacity ? 0 : cd.ReadPosition + 1;
    --cd.Count;
    return frame;
}

// The sums of one frame's voices: all of them and those that feed the reverb.
struct FVoiceSums
{
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t ReverbLeft = 0;
    std::int32_t ReverbRight = 0;
};

// Voice v's step for one frame, added to the sums; returns its output for the next voice's modulation.
inline std::int32_t MixVoice(FSoundProcessorState& state, std::uint32_t v, std::int16_t noiseLevel,
                             std::int32_t previous, FVoiceSums& sums) noexcept
{
    FSoundVoice& voice = state.Voices[v];
    const std::uint32_t bit = std::uint32_t{1} << v;
    const FVoiceNoiseInput noise{noiseLevel, (state.Noise & bit) != 0};
    const FVoiceModulationInput modulation{previous, v != 0 && (state.PitchModulation & bit) != 0};
    const std::int32_t out = voice.Step(state.SoundRam, noise, modulation, state.VoiceEnded, bit);
    const std::int32_t gain = state.OutputGains[v];
    // The levels as they were before this frame's sweep tick.
    const std::int32_t left = Scale(Scale(out, voice.VolumeLeft.Level), gain);
    const std::int32_t right = Scale(Scale(out, voice.VolumeRight.Level), gain);
    sums.Left += left;
    sums.Right += right;
    if (state.ReverbOn & bit)
    {
        sums.ReverbLeft += left;
        sums.ReverbRight += right;
    }
    voice.VolumeLeft.Tick();
    voice.VolumeRight.Tick();
    return out;
}

// The voices' sums after the silencing, with the CD input added (into the reverb's too when asked).
FVoiceSums AddCdInput(const FSoundProcessorState& state, const FMixSettings& s, FVoiceSums sums,
                      FStereoSample cd) noexcept
{
    // Voices silenced; the CD input and the reverb's tail stay.
    if (!s.VoicesAudible)
        sums = {};
    if (s.CdAudio)
    {
        const std::int32_t gain = state.OutputGains[SoundCdGainIndex];
        const std::int32_t left = Scale(Scale(cd.Left, s.CdVolumeLeft), gain);
        const std::int32_t right = Scale(Scale(cd.Right, s.CdVolumeRight), gain);
        sums.Left += left;
        sums.Right += right;
        if (s.CdReverb)
        {
            sums.ReverbLeft += left;
            sums.ReverbRight += right;
        }
    }
    return sums;
}

// The frame's output: the sums with the reverb's output, through the main volumes.
void WriteFrame(FSoundProcessorState& state, const FMixSettings& s, std::int32_t left, std::int32_t right,
                FStereoSample wet, std::int16_t* out) noexcept
{
    const std::int32_t mixedLeft = left + Scale(wet.Left, s.ReverbVolumeLeft);
    const std::int32_t mixedRight = right + Scale(wet.Right, s.ReverbVolumeRight);
    out[0] = static_cast<std::int16_t>(Clamp16(Scale(Clamp16(mixedLeft), state.MainVolumeLeft.Level)));
    out[1] = static_cast<std::int16_t>(Clamp16(Scale(Clamp16(mixedRight), state.MainVolumeRight.Level)));
    state.MainVolumeLeft.Tick();
    state.MainVolumeRight.Tick();
}

// Everything after the voices: the silencing, the CD input, the reverb and the main volumes.
void FinishFrame(FSoundProcessorState& state, const FMixSettings& s, FVoiceSums sums, FStereoSample cd,
                 std::int16_t* out) noexcept
{
    sums = AddCdInput(state, s, sums, cd);
    const FStereoSample wet = state.Reverb.Process(Clamp16(sums.ReverbLeft), Clamp16(sums.ReverbRight),
                                                   state.SoundRam, s.ReverbWrites);
    WriteFrame(state, s, sums.Left, sums.Right, wet, out);
}

// Frame by frame, as the processor itself works: the CD frame, the voices in order, the noise generator,
// then the rest.
void MixFrameByFrame(FSoundProcessorState& state, const FMixSettings& s, std::int16_t* out,
                     std::size_t frames) noexcept
{
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        const FStereoSample cd = TakeCdFrame(state.CdInput);
        FVoiceSums sums;
        std::int32_t previous = 0;
        const auto noiseLevel = static_cast<std::int16_t>(state.NoiseGenerator.Level);
        for (std::uint32_t v = 0; v < SoundVoiceCount; ++v)
            previous = MixVoice(state, v, noiseLevel, previous, sums);
        state.NoiseGenerator.Step(s.NoiseClock);
        FinishFrame(state, s, sums, cd, out + frame * 2);
    }
}

// Voice by voice over a stretch of frames. The voices meet only through the previous voice's output
// (kept per frame), the noise generator's level (which depends on nothing else and is worked out first)
// and sound RAM, which the reverb writes after the voices of each frame: so this order gives the same
// output as frame by frame as long as no voice fetches, during the stretch, a block the reverb may write.
constexpr std::size_t StretchFrames = 256;

// Whether the reverb may write into a block a voice could fetch within `frames` frames. A voice moves on
// by at most 0x4000 / 4096 source samples a frame, so it fetches at most frames / 7 + 2 blocks, going on
// from its current address or (after a loop end) from its repeat address; a loop start on the way only
// moves the repeat address to a block of these runs.
bool ReverbMayReachVoices(const FSoundProcessorState& state, const FMixSettings& s,
                          std::size_t frames) noexcept
{
    if (!s.ReverbWrites)
        return false;
    const std::uint64_t workArea = std::uint64_t{state.Reverb.WorkAreaStart} * 8;
    const std::uint64_t runBytes = (frames / 7 + 2) * SoundBlockBytes + SoundBlockBytes;
    for (const FSoundVoice& voice : state.Voices)
        for (const std::uint32_t unit : {voice.CurrentAddress, std::uint32_t{voice.RepeatAddress}})
        {
            // The work area runs to the top of sound RAM, so a run that reaches the top meets it too.
            const std::uint64_t end = std::uint64_t{unit} * 8 + runBytes;
            if (end > workArea)
                return true;
        }
    return false;
}

// The sums of a stretch's frames, apart for the voices that feed the reverb (wet) and the others (dry), so
// that each voice adds to one pair; padded for the vector loops.
struct FStretchSums
{
    alignas(32) std::array<std::int32_t, StretchFrames + 8> DryLeft;
    alignas(32) std::array<std::int32_t, StretchFrames + 8> DryRight;
    alignas(32) std::array<std::int32_t, StretchFrames + 8> WetLeft;
    alignas(32) std::array<std::int32_t, StretchFrames + 8> WetRight;
};

// One voice over a stretch, in runs where nothing but its pitch counter and rate counters move.
void MixVoiceInRuns(FSoundVoice& voice, const FSoundRam& ram, FAdpcmBlockCache& cache,
                    const std::int16_t* noise, bool noiseOn, std::int32_t gain, std::int32_t* output,
                    std::int32_t* left, std::int32_t* right, std::uint32_t& ended, std::uint32_t bit,
                    std::size_t frames) noexcept
{
    constexpr std::uint32_t blockEnd = SoundBlockSamples << 12;
    for (std::size_t f = 0; f < frames;)
    {
        voice.FetchBlock(ram, &cache);
        const std::uint32_t step = voice.PlainPitchStep();
        // The run goes up to the frame whose step leaves the block, or the stretch's end.
        std::size_t count = frames - f;
        if (voice.PitchCounter >= blockEnd)
            count = 1;
        else if (step != 0)
            count = std::min<std::size_t>(count, (blockEnd - 1 - voice.PitchCounter) / step + 1);
        // Before its last frame, no step may change the envelope's level or phase or a volume.
        auto quiet = static_cast<std::uint32_t>(count - 1);
        if (voice.PhaseEndsAt(voice.EnvelopeLevel))
            quiet = 0;
        quiet = QuietEnvelopeSteps(voice.EnvelopeLevel, voice.EnvelopeStep, voice.EnvelopeCounter, quiet);
        quiet = voice.VolumeLeft.QuietTicks(quiet);
        quiet = voice.VolumeRight.QuietTicks(quiet);
        count = std::size_t{quiet} + 1;

        FVoiceRun run;
        run.Samples = voice.Samples.data();
        run.Noise = noiseOn ? noise + f : nullptr;
        run.PitchCounter = voice.PitchCounter;
        run.PitchStep = step;
        run.Level = voice.EnvelopeLevel;
        run.VolumeLeft = voice.VolumeLeft.Level;
        run.VolumeRight = voice.VolumeRight.Level;
        run.Gain = gain;
        run.Output = output + f;
        run.Left = left + f;
        run.Right = right + f;
        run.Count = count;
        MixVoiceRun(run);

        // The quiet frames' steps at once, then the last frame's as the voice takes it.
        voice.EnvelopeCounter =
            CounterAfterQuietSteps(voice.EnvelopeLevel, voice.EnvelopeStep, voice.EnvelopeCounter, quiet);
        voice.VolumeLeft.TickQuietly(quiet);
        voice.VolumeRight.TickQuietly(quiet);
        voice.PitchCounter += quiet * step;
        voice.Advance(noiseOn, {}, ended, bit);
        voice.VolumeLeft.Tick();
        voice.VolumeRight.Tick();
        f += count;
    }
}

void MixVoiceByVoice(FSoundProcessorState& state, const FMixSettings& s, std::int16_t* out,
                     std::size_t frames) noexcept
{
    std::array<FStereoSample, StretchFrames> cd;
    // Zeroed whole, padding too: the vector loops read past a voice's last run.
    std::array<std::int16_t, StretchFrames + 8> noise{};
    FStretchSums sums{};
    alignas(32) std::array<std::int32_t, StretchFrames + 8> previous;
    for (std::size_t f = 0; f < frames; ++f)
    {
        cd[f] = TakeCdFrame(state.CdInput);
        noise[f] = static_cast<std::int16_t>(state.NoiseGenerator.Level);
        state.NoiseGenerator.Step(s.NoiseClock);
    }
    const FSoundRam& ram = state.SoundRam;
    FAdpcmBlockCache& cache = state.DecodedBlocks;
    for (std::uint32_t v = 0; v < SoundVoiceCount; ++v)
    {
        // The voice and what it reads of the state as locals, so that they stay in registers.
        FSoundVoice voice = state.Voices[v];
        const std::uint32_t bit = std::uint32_t{1} << v;
        const bool noiseOn = (state.Noise & bit) != 0;
        const bool modulated = v != 0 && (state.PitchModulation & bit) != 0;
        const bool reverbOn = (state.ReverbOn & bit) != 0;
        const std::int32_t gain = state.OutputGains[v];
        std::int32_t* left = reverbOn ? sums.WetLeft.data() : sums.DryLeft.data();
        std::int32_t* right = reverbOn ? sums.WetRight.data() : sums.DryRight.data();
        std::uint32_t ended = 0;
        if (!modulated)
            MixVoiceInRuns(voice, ram, cache, noise.data(), noiseOn, gain, previous.data(), left, right,
                           ended, bit, frames);
        else
            for (std::size_t f = 0; f < frames; ++f)
            {
                voice.FetchBlock(ram, &cache);
                const std::int32_t output =
                    voice.Step(ram, {noise[f], noiseOn}, {previous[f], modulated}, ended, bit);
                previous[f] = output;
                left[f] += Scale(Scale(output, voice.VolumeLeft.Level), gain);
                right[f] += Scale(Scale(output, voice.VolumeRight.Level), gain);
                voice.VolumeLeft.Tick();
                voice.VolumeRight.Tick();
            }
        state.Voices[v] = voice;
        state.VoiceEnded |= ended;
    }
    // The rest a step at a time over the stretch, the reverb as one run; the sums' arrays take the
    // finished sums in place.
    for (std::size_t f = 0; f < frames; ++f)
    {
        FVoiceSums frame;
        frame.ReverbLeft = sums.WetLeft[f];
        frame.ReverbRight = sums.WetRight[f];
        frame.Left = sums.DryLeft[f] + frame.ReverbLeft;
        frame.Right = sums.DryRight[f] + frame.ReverbRight;
        frame = AddCdInput(state, s, frame, cd[f]);
        sums.DryLeft[f] = frame.Left;
        sums.DryRight[f] = frame.Right;
        sums.WetLeft[f] = Clamp16(frame.ReverbLeft);
        sums.WetRight[f] = Clamp16(frame.ReverbRight);
    }
    std::array<FStereoSample, StretchFrames> wet;
    state.Reverb.ProcessRun(sums.WetLeft.data(), sums.WetRight.data(), wet.data(), frames, state.SoundRam,
                            s.ReverbWrites);
    for (std::size_t f = 0; f < frames; ++f)
        WriteFrame(state, s, sums.DryLeft[f], sums.DryRight[f], wet[f], out + f * 2);
}

} // namespace

void FSoundProcessor::Mix(std::span<std::int16_t> samples, ESoundMixOrder order) noexcept
{
    FSoundProcessorState& state = *Data;
    const FMixSettings settings = ReadSettings(state);
    const std::size_t frames = samples.size() / 2;
    for (std::size_t done = 0; done < frames;)
    {
        const std::size_t n = std::min(StretchFrames, frames - done);
        std::int16_t* out = samples.data() + done * 2;
        if (order == ESoundMixOrder::FrameByFrame || ReverbMayReachVoices(state, settings, n))
            MixFrameByFrame(state, settings, out, n);
        else
            MixVoiceByVoice(state, settings, out, n);
        done += n;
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
