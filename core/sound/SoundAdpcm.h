#pragma once

// Decoding of the sound processor's 4-bit ADPCM blocks. Each sample is its nibble, placed in the top four
// bits of a 16-bit value and shifted right by the block's shift, plus a prediction from the two samples
// decoded before it by one of five filters; the two samples carry from block to block.

#include "core/sound/SoundRam.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace Varnoth
{

// The decoder's filter state: the last and the second-to-last decoded samples.
struct FAdpcmHistory
{
    std::int16_t Last = 0;
    std::int16_t SecondToLast = 0;

    friend bool operator==(const FAdpcmHistory&, const FAdpcmHistory&) = default;
};

// The filter pairs (positive, negative), in 64ths; filters 5 to 7 act as filter 4.
inline constexpr std::int32_t AdpcmFilterPositive[5] = {0, 60, 115, 98, 122};
inline constexpr std::int32_t AdpcmFilterNegative[5] = {0, 0, -52, -55, -60};

// The filter and shift a block's byte 0 selects, as the processor reads them: filters above 4 act as 4,
// shifts 13 to 15 as 9.
constexpr std::uint32_t AdpcmBlockFilter(std::uint8_t header) noexcept
{
    const std::uint32_t filter = (header >> 4) & 7;
    return filter > 4 ? 4 : filter;
}
constexpr std::uint32_t AdpcmBlockShift(std::uint8_t header) noexcept
{
    const std::uint32_t shift = header & 0xF;
    return shift > 12 ? 9 : shift;
}

// Decodes the 28 samples of one block into `out`, carrying `history`.
void DecodeAdpcmBlock(const FSoundBlock& block, FAdpcmHistory& history,
                      std::span<std::int16_t, SoundBlockSamples> out) noexcept;

// Blocks decoded before, remembered by everything decoding reads: the block's 16 bytes and the history
// it starts from. A looping instrument plays the same blocks from the same history loop after loop (once
// its loop has settled), and several voices often play one instrument, so most fetches find their
// samples here. Nothing needs forgetting when sound RAM changes: a block rewritten by an upload, the data
// port or the reverb has other bytes, and so another key. The history after a block is its last two
// samples, so the samples are all an entry keeps.
class FAdpcmBlockCache
{
  public:
    // What DecodeAdpcmBlock(block, history, out) gives, to the last bit.
    void Decode(const FSoundBlock& block, FAdpcmHistory& history,
                std::span<std::int16_t, SoundBlockSamples> out) noexcept
    {
        std::uint64_t low;
        std::uint64_t high;
        std::memcpy(&low, block.data(), 8);
        std::memcpy(&high, block.data() + 8, 8);
        // The history as 32 bits, and bit 32 set so that no key matches an entry never filled.
        const std::uint64_t start = std::uint64_t{static_cast<std::uint16_t>(history.Last)} |
                                    std::uint64_t{static_cast<std::uint16_t>(history.SecondToLast)} << 16 |
                                    std::uint64_t{1} << 32;
        const std::uint64_t mixed =
            (low ^ (high * 0x9E3779B97F4A7C15ull) ^ (start * 0xC2B2AE3D27D4EB4Full)) * 0xD6E8FEB86659FD93ull;
        FEntry& entry = Entries[mixed >> (64 - EntryBits)];
        if (entry.Low != low || entry.High != high || entry.Start != start)
        {
            entry.Low = low;
            entry.High = high;
            entry.Start = start;
            FAdpcmHistory decoding = history;
            DecodeAdpcmBlock(block, decoding, entry.Samples);
        }
        std::memcpy(out.data(), entry.Samples.data(), sizeof(entry.Samples));
        history.Last = entry.Samples[SoundBlockSamples - 1];
        history.SecondToLast = entry.Samples[SoundBlockSamples - 2];
    }

  private:
    static constexpr unsigned EntryBits = 9;
    struct FEntry
    {
        std::uint64_t Low = 0;   // bytes 0-7 of the block
        std::uint64_t High = 0;  // bytes 8-15
        std::uint64_t Start = 0; // the history before it (Last, then SecondToLast) | 1 << 32; 0: empty
        std::array<std::int16_t, SoundBlockSamples> Samples{};
    };
    std::array<FEntry, std::size_t{1} << EntryBits> Entries{};
};

} // namespace Varnoth
