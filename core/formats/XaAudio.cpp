/*
 * Turns XA sound groups into 16-bit PCM. The sector decoder chooses each unit's channel history
 * and output position, and the unit decoder runs the prediction filter over its 28 samples. Since
 * every sample depends on the two before it, units and sectors must be decoded in playing order
 * with the same state objects.
 */
#include "core/formats/XaAudio.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <array>

namespace Varnoth
{

namespace
{
// The published CD-ROM XA prediction pairs; only filters 0 to 3 exist.
constexpr std::int32_t FilterK0[4] = {0, 60, 115, 98};
// Both tables are in 64ths: the prediction below is shifted down by 6, so 60 weighs the last
// sample by 0.9375.
constexpr std::int32_t FilterK1[4] = {0, 0, -52, -55};
} // namespace

// Each setting is a two-bit field that counts as set only at the value 1; the values 2 and 3 read
// as false.
FXaCodingInfo DecodeXaCodingInfo(std::uint8_t codingInfo)
{
    FXaCodingInfo info;
    info.Stereo = (codingInfo & 0x03) == 0x01;
    info.HalfRate = (codingInfo & 0x0C) == 0x04;
    info.EightBit = (codingInfo & 0x30) == 0x10;
    return info;
}

void DecodeXaSoundUnit(const std::uint8_t* group, unsigned unit, bool eightBit, FXaChannelState& state,
                       std::int16_t* out, std::size_t stride)
{
    const std::uint8_t parameter = group[4 + unit];
    const unsigned filter = (parameter >> 4) & 3;
    unsigned shift = parameter & 0x0F;
    // Shifts 13 to 15 are not defined by the standard; the console's decoder takes them as 9.
    if (shift > 12)
        shift = 9;
    const std::int32_t k0 = FilterK0[filter];
    const std::int32_t k1 = FilterK1[filter];
    std::int32_t last = state.Last;
    std::int32_t beforeLast = state.BeforeLast;
    const std::uint8_t* words = group + 16;
    for (unsigned n = 0; n < 28; ++n, out += stride)
    {
        // The raw value goes to the top of the 16-bit word so that its sign bit becomes the
        // word's. A nibble of 0xF becomes 0xF000, or -4096, and a shift of 12 brings it down to
        // -1.
        std::int16_t d;
        if (eightBit)
            d = static_cast<std::int16_t>(words[4 * n + unit] << 8);
        else
            d = static_cast<std::int16_t>(((words[4 * n + unit / 2] >> (4 * (unit & 1))) & 0x0F) << 12);
        // Adding 32 rounds the prediction to the nearest whole: with filter 1 and a last sample of
        // 100, (6000 + 32) >> 6 is 94.
        const std::int32_t x =
            ShiftRightArithmetic(d, shift) + ShiftRightArithmetic(last * k0 + beforeLast * k1 + 32, 6);
        const std::int32_t clamped = std::clamp(x, -32768, 32767);
        // The history takes the clamped value, so later predictions build on what was really
        // output.
        beforeLast = last;
        last = clamped;
        *out = static_cast<std::int16_t>(clamped);
    }
    state.Last = static_cast<std::int16_t>(last);
    state.BeforeLast = static_cast<std::int16_t>(beforeLast);
}

void DecodeXaSector(FByteSpan soundGroups, const FXaCodingInfo& info, FXaChannelState& left,
                    FXaChannelState& right, std::vector<std::int16_t>& output)
{
    // A short span is read as if zeros followed it, so a cut sector never reads past its bytes.
    std::array<std::uint8_t, XaSectorSoundBytes> padded{};
    const std::uint8_t* groups = soundGroups.data();
    if (soundGroups.size() < XaSectorSoundBytes)
    {
        std::copy(soundGroups.begin(), soundGroups.end(), padded.begin());
        groups = padded.data();
    }

    const unsigned units = info.EightBit ? 4 : 8;
    const std::size_t perGroup = 28 * units;
    std::size_t base = output.size();
    // Growing the vector may move its storage, so it is done once, before any pointer into it is
    // taken.
    output.resize(base + perGroup * XaSoundGroupsPerSector);
    for (std::size_t g = 0; g < XaSoundGroupsPerSector; ++g, base += perGroup)
    {
        const std::uint8_t* group = groups + XaSoundGroupBytes * g;
        for (unsigned u = 0; u < units; ++u)
        {
            // In stereo, even units are left and odd ones right, and each pair fills 56
            // interleaved samples. Unit 3 starts at 1 + 56 = 57 and writes every second place.
            // Mono units follow one another and use only the left history.
            if (info.Stereo)
                DecodeXaSoundUnit(group, u, info.EightBit, (u & 1) ? right : left,
                                  output.data() + base + (u & 1) + 56 * (u / 2), 2);
            else
                DecodeXaSoundUnit(group, u, info.EightBit, left, output.data() + base + 28 * u, 1);
        }
    }
}

} // namespace Varnoth
