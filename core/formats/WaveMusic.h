#pragma once

// RIFF WAVE files of 16-bit integer PCM with an optional sampler loop, as the player's music replacements
// and the music export use them. The reader walks the chunks (skipping those it does not know and the pad
// byte after an odd-sized one); the writer writes "fmt ", "data" and, with a loop, "smpl".
//
// Both are pure functions; their error texts are whole sentences, shown to the player.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FWaveMusic
{
    std::uint32_t SampleRate = 0;      // Hz
    std::uint16_t Channels = 0;        // 1 or 2
    std::vector<std::int16_t> Samples; // interleaved by channel
    std::uint32_t LoopStart = 0;       // in frames (one sample per channel)
    std::uint32_t LoopEnd = 0;         // in frames, exclusive
    bool HasLoop = false;

    friend bool operator==(const FWaveMusic&, const FWaveMusic&) = default;
};

TResult<FWaveMusic> ReadWaveMusic(FByteSpan bytes);

TResult<FBytes> WriteWaveMusic(const FWaveMusic& music);

} // namespace Varnoth
