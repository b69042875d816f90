#pragma once

// XA ADPCM sound groups for fixtures: 128-byte groups of eight 4-bit or four 8-bit sound units with their
// parameters laid out as the CD-ROM XA standard does (each parameter byte written twice), and random
// sectors' worth of groups for cross-checks.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <random>
#include <span>

namespace Varnoth::Test
{

struct FXaUnit
{
    std::uint8_t Filter = 0;               // 0 to 3 (the upper four bits of the parameter byte)
    std::uint8_t Shift = 0;                // 0 to 15
    std::array<std::uint8_t, 28> Values{}; // 4-bit values (0 to 15) or 8-bit ones
};

// One group of 8 units (4-bit) or 4 units (8-bit).
FBytes WriteXaSoundGroup(std::span<const FXaUnit> units, bool eightBit);

// A sector's 18 groups of random units: values at random, shifts and filters from the ranges given.
FBytes RandomXaSoundGroups(std::mt19937& random, bool eightBit, unsigned lowestShift = 0,
                           unsigned highestShift = 12);

// One sector of 8-bit stereo sound (coding info 0x11) holding a sine of that frequency at 37,800 Hz on
// both sides: filter 0 and shift 0, so each sample decodes to its byte × 256 exactly. The sine's phase
// is that of sound frame `firstFrame` on; a sector holds 1,008 frames.
inline constexpr std::uint64_t XaEightBitStereoFrames = 1008;
FBytes SineXaSoundGroups(std::uint64_t firstFrame, double frequency, double amplitude);

} // namespace Varnoth::Test
