#pragma once

// The movies' sound comes at the CD's XA rate of 37,800 Hz; the sound processor's CD input takes 44,100 Hz.
// The resampler keeps the last 32 input frames of each channel in a ring and, after every sixth input
// frame, makes seven output frames, each a 29-tap filter over the newest samples, one filter per phase:
// 37,800 x 7 / 6 = 44,100.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

inline constexpr std::size_t CdResamplerRingSize = 32;
inline constexpr std::size_t CdResamplerTaps = 29;
inline constexpr std::size_t CdResamplerPhases = 7;
inline constexpr std::int32_t CdResamplerInputFramesPerBurst = 6;

// Tap k of a phase multiplies the (k + 1)-th newest sample.
extern const std::array<std::array<std::int16_t, CdResamplerTaps>, CdResamplerPhases> CdResamplerPhaseTaps;

struct FCdAudioResampler
{
    std::array<std::int16_t, CdResamplerRingSize> Left{};
    std::array<std::int16_t, CdResamplerRingSize> Right{};
    std::uint32_t WriteIndex = 0; // 0 to 31, where the next sample goes
    std::int32_t Countdown = CdResamplerInputFramesPerBurst;

    // Takes input frames of `stride` samples (1: mono, into both channels; 2: stereo, left first) and
    // appends the output frames, stereo interleaved, to `output`. A last incomplete frame is ignored.
    void Push(std::span<const std::int16_t> samples, std::size_t stride, std::vector<std::int16_t>& output);

    // One output sample of a phase (0 to 6) from a ring whose newest sample is at (writeIndex - 1) & 31: the
    // sum over the taps of (sample x tap) >> 15, each product shifted on its own, clamped to 16 bits.
    static std::int16_t Interpolate(const std::array<std::int16_t, CdResamplerRingSize>& ring,
                                    std::uint32_t writeIndex, std::uint32_t phase) noexcept;
};

} // namespace Varnoth
