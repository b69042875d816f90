#pragma once

// The sound processor's 512 KiB of sound RAM and its sound blocks. Sound RAM holds the 4-bit ADPCM blocks
// the voices play, the reverb's work area and whatever the driver uploads. Every byte index into it wraps
// at 0x80000: voice addresses count 8-byte units in 16 bits, so a block that starts at unit 0xFFFF runs
// past the end and goes on at address 0, as the transfer port does.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

inline constexpr std::uint32_t SoundRamBytes = 0x80000;
inline constexpr std::uint32_t SoundRamIndexMask = SoundRamBytes - 1;

using FSoundRam = std::array<std::uint8_t, SoundRamBytes>;

// A sound block: byte 0 holds the shift (bits 0-3) and the filter (bits 4-6), byte 1 the flags, bytes 2-15
// the 28 samples of 4 bits (sample 2k in the low nibble of byte 2 + k, 2k + 1 in the high nibble).
inline constexpr std::size_t SoundBlockBytes = 16;
inline constexpr std::size_t SoundBlockSamples = 28;

using FSoundBlock = std::array<std::uint8_t, SoundBlockBytes>;

// Flags of a sound block (its byte 1).
inline constexpr std::uint8_t SoundBlockLoopEnd = 0x01;   // the voice goes on at its repeat address
inline constexpr std::uint8_t SoundBlockRepeat = 0x02;    // with loop end: keep sounding (else release)
inline constexpr std::uint8_t SoundBlockLoopStart = 0x04; // the repeat address becomes this block

constexpr std::uint32_t WrapSoundRamIndex(std::uint64_t index) noexcept
{
    return static_cast<std::uint32_t>(index & SoundRamIndexMask);
}

// The 16 bytes of the block at `unitAddress` (8-byte units), each byte's index wrapped into sound RAM.
inline FSoundBlock ReadSoundBlock(const FSoundRam& ram, std::uint32_t unitAddress) noexcept
{
    FSoundBlock block;
    const std::uint64_t start = std::uint64_t{unitAddress} * 8;
    if (start + SoundBlockBytes <= SoundRamBytes)
    {
        for (std::size_t i = 0; i < SoundBlockBytes; ++i)
            block[i] = ram[start + i];
        return block;
    }
    for (std::size_t i = 0; i < SoundBlockBytes; ++i)
        block[i] = ram[WrapSoundRamIndex(start + i)];
    return block;
}

} // namespace Varnoth
