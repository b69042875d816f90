#pragma once

// CD-ROM XA ADPCM, the sound of the game's movies. A sound sector carries 18 sound groups of 128 bytes:
// 16 bytes of parameters (byte 4 + u is sound unit u's filter in the upper four bits and shift in the
// lower four) and 28 words of 4 bytes, each holding one sample of every unit (eight 4-bit units or four
// 8-bit ones). Each sample is the shifted value plus a prediction from the two samples before it, by the
// published CD-ROM XA filter pairs; the channels' last two samples carry from sector to sector.

#include "core/base/Bytes.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

inline constexpr std::size_t XaSoundGroupBytes = 128;
inline constexpr std::size_t XaSoundGroupsPerSector = 18;
inline constexpr std::size_t XaSectorSoundBytes = XaSoundGroupBytes * XaSoundGroupsPerSector; // 2,304

// The sector's coding-information byte (its subheader's fourth byte), split.
struct FXaCodingInfo
{
    bool Stereo = false;
    bool HalfRate = false; // 18,900 Hz instead of 37,800 Hz
    bool EightBit = false;

    friend bool operator==(const FXaCodingInfo&, const FXaCodingInfo&) = default;
};

// One channel's decoder history, kept by the caller from sector to sector.
struct FXaChannelState
{
    std::int16_t Last = 0;
    std::int16_t BeforeLast = 0;
};

FXaCodingInfo DecodeXaCodingInfo(std::uint8_t codingInfo);

// Appends one sector's samples (4,032 for 4-bit sound, 2,016 for 8-bit; stereo interleaved left, right).
// The sector should hand over its 2,304 bytes of sound groups; bytes missing from a shorter span decode as
// zeros, and bytes after the 2,304 are not read.
void DecodeXaSector(FByteSpan soundGroups, const FXaCodingInfo& info, FXaChannelState& left,
                    FXaChannelState& right, std::vector<std::int16_t>& output);

// The 28 samples of sound unit `unit` of one 128-byte group, written at out, out + stride, ...
void DecodeXaSoundUnit(const std::uint8_t* group, unsigned unit, bool eightBit, FXaChannelState& state,
                       std::int16_t* out, std::size_t stride);

} // namespace Varnoth
