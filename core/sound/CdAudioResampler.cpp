/*
 * Stores incoming frames in two channel rings and filters them into output bursts. Push counts
 * frames down and, on every sixth, has Interpolate run once per phase and channel, so a burst
 * appends 14 samples. Rings, write index and countdown persist between calls, so a stream may
 * arrive in pieces cut at frame boundaries.
 */
#include "core/sound/CdAudioResampler.h"

#include "core/base/ConsoleMath.h"

namespace Varnoth
{

// The largest tap moves from index 16 in phase 0 to index 11 in phase 5, and phase 6 leans further
// towards newer samples, so the outputs of a burst advance in time. Reordering the rows would put
// the frames out of sequence.
const std::array<std::array<std::int16_t, CdResamplerTaps>, CdResamplerPhases> CdResamplerPhaseTaps = {{
    {0,    0,     0,     0,    0,     -2,  10,   -34, 65, -84, 52, 9,  -266, 1024, -2680,
     9036, 26516, -6016, 3021, -1571, 848, -365, 107, 10, -16, 17, -8, 3,    -1},
    {0,     0,     0,    -2,    0,   3,    -19, 60,  -75, 162, -227, 306, -67, -615, 3229,
     29883, -4532, 2488, -1471, 882, -424, 166, -27, 5,   6,   -8,   3,   -1,  0},
    {0,     0,    -1,   3,   -2,   -5,  31,  -74, 179, -402, 689, -926, 1272, -1446, 31033,
     -1446, 1272, -926, 689, -402, 179, -74, 31,  -5,  -2,   3,   -1,   0,    0},
    {0,    -1,  3,   -8,   6,   5,   -27, 166, -424, 882, -1471, 2488, -4532, 29883, 3229,
     -615, -67, 306, -227, 162, -75, 60,  -19, 3,    0,   -2,    0,    0,     0},
    {-1,   3,    -8, 17, -16, 10, 107, -365, 848, -1571, 3021, -6016, 26516, 9036, -2680,
     1024, -266, 9,  52, -84, 65, -34, 10,   -1,  0,     1,    0,     0,     0},
    {2,    -8,  16,  -35, 43, 26,  -235, 635, -1352, 2810, -5882, 21472, 15367, -4681, 2062,
     -839, 347, -68, -23, 70, -35, 17,   -5,  0,     0,    0,     0,     0,     0},
    {-5,  17,   -35, 70, -23, -68, 347, -839, 2062, -4681, 15367, 21472, -5882, 2810, -1352,
     635, -235, 26,  43, -35, 16,  -8,  2,    0,    0,     0,     0,     0,     0},
}};

std::int16_t FCdAudioResampler::Interpolate(const std::array<std::int16_t, CdResamplerRingSize>& ring,
                                            std::uint32_t writeIndex, std::uint32_t phase) noexcept
{
    if (phase >= CdResamplerPhases)
        return 0;
    const std::array<std::int16_t, CdResamplerTaps>& taps = CdResamplerPhaseTaps[phase];
    std::int32_t sum = 0; // 29 terms of at most 32,768 in magnitude
    // The unsigned subtraction may wrap, yet the mask still finds the right slot because the ring
    // size is a power of two: writeIndex 0 with k 0 reads slot 31.
    for (std::uint32_t k = 0; k < CdResamplerTaps; ++k)
        sum += ShiftRightArithmetic(ring[(writeIndex - 1 - k) & (CdResamplerRingSize - 1)] * taps[k], 15);
    // Clamped before narrowing: a sum of 40,000 becomes 32,767, where a bare cast would wrap to
    // -25,536.
    return static_cast<std::int16_t>(Clamp(sum, -0x8000, 0x7FFF));
}

void FCdAudioResampler::Push(std::span<const std::int16_t> samples, std::size_t stride,
                             std::vector<std::int16_t>& output)
{
    if (stride == 0)
        return;
    for (std::size_t i = 0; i + stride <= samples.size(); i += stride)
    {
        const std::uint32_t at = WriteIndex & (CdResamplerRingSize - 1);
        Left[at] = samples[i];
        Right[at] = samples[i + stride - 1];
        // Advanced before the burst, since Interpolate takes writeIndex - 1 as the newest sample.
        WriteIndex = (at + 1) & (CdResamplerRingSize - 1);
        // The countdown steps down by one; at 0 or below the seven output frames follow.
        if (Countdown > 1)
        {
            --Countdown;
            continue;
        }
        Countdown = CdResamplerInputFramesPerBurst;
        for (std::uint32_t phase = 0; phase < CdResamplerPhases; ++phase)
        {
            output.push_back(Interpolate(Left, WriteIndex, phase));
            output.push_back(Interpolate(Right, WriteIndex, phase));
        }
    }
}

} // namespace Varnoth
