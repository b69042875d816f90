#pragma once

// A small encoder of the console's version 2 movie-frame bitstream (see core/formats/FrameBitstream.h): DC
// values, coefficient codes from the DCT-coefficient table with their sign bits, escapes for what the
// table lacks, and the end of block. It also gives the code words that a decoder must make of the blocks.

#include "core/base/Bytes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

// Bits written most significant first into 16-bit little-endian words.
class FBitWriter
{
  public:
    void Put(std::uint32_t bits, unsigned count);
    std::uint64_t BitCount() const { return Count; }
    // The words so far, the last one padded with zero bits.
    FBytes Finish() const;

  private:
    std::vector<std::uint16_t> Words;
    std::uint64_t Count = 0;
};

struct FCoefficient
{
    std::uint8_t Run = 0;   // zero coefficients before this one, 0 to 63
    std::int16_t Level = 0; // -512 to 511, not 0
    bool ForceEscape = false;
};

struct FCodedBlock
{
    std::uint16_t Dc = 0; // 10 bits (0x1FF marks the end of the data)
    std::vector<FCoefficient> Coefficients;
};

struct FFrameEncoding
{
    std::uint8_t Quantiser = 1;
    std::uint16_t Version = 2;
    std::uint16_t Magic = 0x3800;
    // Writes the DC value 0x1FF after the last block, as the console's encoder ends a frame.
    bool EndMarker = true;
    // Pads the bitstream with zero bytes to a multiple of this many bytes (4 keeps whole 32-bit words).
    std::size_t PadTo = 4;
};

// The bits of one block: DC, codes or escapes, end of block.
void EncodeBlock(FBitWriter& writer, const FCodedBlock& block);

// A whole frame: the 8-byte header and the blocks.
FBytes EncodeMovieFrame(std::span<const FCodedBlock> blocks, const FFrameEncoding& encoding = {});

// The code words a decoder makes of the blocks.
std::vector<std::uint16_t> ExpectedCodeWords(std::span<const FCodedBlock> blocks, std::uint8_t quantiser);

// Blocks of a plausible picture: a DC value and a few coefficients each, some beyond the table (escapes).
std::vector<FCodedBlock> MakeTestBlocks(std::size_t count, std::uint32_t seed);

} // namespace Varnoth::Test
