// The replacement recordings of songs, mixed into the output in place of the songs' own voices. A song
// with a recording still runs in the sequencer (its timing, loops, markers and end behave as before) while
// its voices sound at volume 0; the recording follows the song's rate, pitch, volume and pan and the
// driver's output mode.

#include "core/base/ConsoleMath.h"
#include "core/formats/WaveMusic.h"
#include "core/sound/SoundDriver.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{

namespace
{

// 12 semitones of the pitch offset (1/256 semitone × 65,536 a unit).
constexpr double PitchOffsetOctave = 201326592.0;
constexpr double NormalRate = 16777216.0; // 256 × 65,536
constexpr double FullPlayerVolume = 127.0 * 16777216.0;
constexpr double FullMainVolume = 16383.0;
constexpr double PanOffsetFull = 1073741824.0; // 2^30
constexpr double OutputRate = 44100.0;

double Limit(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

// The output sample plus the value, rounded half away from zero and limited to 16 bits before it becomes an
// integer.
std::int16_t AddToSample(std::int16_t sample, double value)
{
    return RoundToInt<std::int16_t>(Limit(static_cast<double>(sample) + value, -32768.0, 32767.0));
}

} // namespace

void FSoundDriver::MixReplacements(std::span<std::int16_t> block, std::int32_t musicGain)
{
    if ((Flags & SoundDriverPaused) != 0)
        return;
    const std::size_t blockFrames = block.size() / 2;
    for (std::uint32_t i = 0; i < PlayingCount; ++i)
    {
        FSoundPlayer* player = PlayingList[i];
        if (!player || !player->Song || (!player->IsPlaying() && player->ReplacementContinues == 0))
            continue;
        if (player->IsPlaying())
            player->PlayedSamples += blockFrames;
        const FWaveMusic* music = player->Song->Replacement.get();
        if (!music || (music->Channels != 1 && music->Channels != 2))
            continue;
        const std::uint64_t channels = music->Channels;
        const std::uint64_t frames = music->Samples.size() / channels;
        if (frames == 0)
            continue;
        // The loop as the file gives it, when it lies inside the recording and is not empty; otherwise the
        // whole recording, so that no loop point can lead a read past the samples.
        std::uint64_t loopStart = 0;
        std::uint64_t loopEnd = frames;
        if (music->HasLoop && music->LoopStart < music->LoopEnd && music->LoopEnd <= frames)
        {
            loopStart = music->LoopStart;
            loopEnd = music->LoopEnd;
        }
        const double start = static_cast<double>(loopStart);
        const double end = static_cast<double>(loopEnd);

        const double speed = std::exp2(static_cast<double>(player->PitchOffset.Value) / PitchOffsetOctave) *
                             static_cast<double>(music->SampleRate) *
                             std::max(static_cast<double>(player->Rate.Value) / NormalRate, 0.0) / OutputRate;
        const double volume = Limit(static_cast<double>(player->Volume.Value) / FullPlayerVolume, 0.0, 1.0) *
                              Limit(static_cast<double>(MainVolume) / FullMainVolume, 0.0, 1.0) *
                              static_cast<double>(musicGain);
        const double pan = Limit(static_cast<double>(player->PanOffset.Value) / PanOffsetFull, -1.0, 1.0);
        // With tracks muted the song's own voices sound, and the recording only keeps its place.
        const bool audible = player->MuteMask == 0;
        const double scale = volume / 32768.0;
        const double leftScale = (Flags & SoundDriverInvertLeft) != 0 ? -scale : scale;
        const double rightScale = (Flags & SoundDriverInvertRight) != 0 ? -scale : scale;
        const bool twoSides = (Flags & SoundDriverTwoSides) != 0;
        const std::int16_t* samples = music->Samples.data();

        double position = player->ReplacementPosition;
        for (std::size_t frame = 0; frame < blockFrames; ++frame)
        {
            if (player->ReplacementContinues != 0 && position >= static_cast<double>(frames))
            {
                player->ReplacementContinues = 0; // played out after its song ended
                break;
            }
            if (position >= end)
                position = std::fmod(position - start, end - start) + start;
            if (audible)
            {
                // Rounding at the top of a very long loop must not reach its end.
                const std::uint64_t k = std::min(static_cast<std::uint64_t>(position), loopEnd - 1);
                std::uint64_t next = k + 1;
                if (next >= loopEnd)
                    next = player->ReplacementContinues != 0 ? k : loopStart;
                const double f = position - static_cast<double>(k);
                const std::uint64_t last = channels - 1;
                const double left0 = samples[k * channels];
                const double right0 = samples[k * channels + last];
                const double left = left0 + (samples[next * channels] - left0) * f;
                const double right = right0 + (samples[next * channels + last] - right0) * f;
                double leftValue = 0;
                double rightValue = 0;
                if (twoSides)
                {
                    leftValue = (1.0 - std::max(pan, 0.0)) * left;
                    rightValue = (1.0 + std::min(pan, 0.0)) * right;
                }
                else
                {
                    leftValue = rightValue = (left + right) / 2.0;
                }
                block[2 * frame] = AddToSample(block[2 * frame], leftValue * leftScale);
                block[2 * frame + 1] = AddToSample(block[2 * frame + 1], rightValue * rightScale);
            }
            position += speed;
        }
        player->ReplacementPosition = position;
    }
}

} // namespace Varnoth
