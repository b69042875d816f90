#pragma once

// The sound processor's ADPCM blocks for fixtures: blocks laid out from their fields (any filter, shift
// and flags, the raw values included that the processor reads otherwise), a plain waveform encoder, and
// VAG files, the container in which other programs (ffmpeg) read the same blocks.

#include "core/base/Bytes.h"
#include "core/sound/SoundAdpcm.h"

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace Varnoth::Test
{

struct FAdpcmBlock
{
    std::uint8_t Filter = 0; // 0 to 7, bits 4-6 of byte 0 (5 to 7 act as 4)
    std::uint8_t Shift = 0;  // 0 to 15, bits 0-3 of byte 0 (13 to 15 act as 9)
    std::uint8_t Flags = 0;  // byte 1: loop end, repeat, loop start (SoundRam.h)
    std::array<std::uint8_t, SoundBlockSamples> Nibbles{}; // 0 to 15, sample order
};

FSoundBlock WriteAdpcmBlock(const FAdpcmBlock& block);
FBytes WriteAdpcmBlocks(std::span<const FAdpcmBlock> blocks);

// Encodes samples into whole blocks (the last padded with zeros), choosing for each block the filter
// (0 to `highestFilter`) and shift (0 to 12) whose decoding, from the history the decoder will have,
// lies closest to the samples. Flags are left 0.
std::vector<FAdpcmBlock> EncodeAdpcm(std::span<const std::int16_t> samples, unsigned highestFilter = 4,
                                     FAdpcmHistory history = {});

// A loop: blocks encoded from the history the decoder has when the loop comes round (the loop's own
// last two samples), found by encoding again until that history stands still. After the first round,
// which starts from whatever history the voice had, every round decodes the same.
struct FAdpcmLoop
{
    std::vector<FAdpcmBlock> Blocks;
    FAdpcmHistory History; // the decoder's history at the start of every later round
    bool Settled = false;  // false when the history kept moving
};
FAdpcmLoop EncodeAdpcmLoop(std::span<const std::int16_t> samples, unsigned highestFilter = 4);

// Blocks with random nibbles, the given filter and shifts drawn from lowest to highest.
std::vector<FAdpcmBlock> RandomAdpcmBlocks(std::mt19937& random, std::size_t count, std::uint8_t filter,
                                           unsigned lowestShift, unsigned highestShift);

// A mono VAG file: "VAGp", version 0x20, the data size and the rate big-endian at bytes 12 and 16, the
// blocks from byte 0x30.
FBytes WriteVagFile(FByteSpan blocks, std::uint32_t rate);

} // namespace Varnoth::Test
