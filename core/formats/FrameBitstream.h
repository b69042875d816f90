#pragma once

// The bitstream of one movie frame, version 2 of the console's motion-decoder format, turned into the
// decoder's run-length code words. After an 8-byte header (0x3800 in bytes 2-3, the quantiser in byte 4,
// the version in bytes 6-7) the bits are read as 16-bit little-endian words, each from its most
// significant bit down. The picture is made of 16x16 macroblocks of six 8x8 blocks; each block is a
// 10-bit DC value, then coefficient codes with a sign bit each, escapes (000001 and a 16-bit code word)
// and the end of block (10).
//
// Code words: a block's first is (quantiser << 10) | DC; each coefficient gives (run << 10) | (level &
// 0x3FF), the level a 10-bit two's complement number; the end of a block gives 0xFE00.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// The kinds of a lookup entry.
inline constexpr std::uint8_t MovieCodeNone = 0;
inline constexpr std::uint8_t MovieCodeCoefficient = 1;
inline constexpr std::uint8_t MovieCodeEndOfBlock = 2;
inline constexpr std::uint8_t MovieCodeEscape = 3;

inline constexpr std::uint16_t MovieEndOfBlockWord = 0xFE00;

// Each entry: bits 0-7 the kind, bits 8-15 the bits the code takes (with its sign), bits 16-31 the code
// word. The main table is indexed by the next 13 bits; codes that begin with eight zero bits are looked up
// in the long table by the 9 bits after those eight.
struct FMovieCodeTables
{
    std::array<std::uint32_t, 8192> Main{};
    std::array<std::uint32_t, 512> Long{};
};

// Builds both tables from the DCT-coefficient codes.
FMovieCodeTables BuildMovieCodeTables();

// The process's tables, built once on first use (thread-safe).
const FMovieCodeTables& GetMovieCodeTables();

// The code words of a frame of width x height pixels.
TResult<std::vector<std::uint16_t>> DecodeMovieFrame(FByteSpan bitstream, std::int32_t width,
                                                     std::int32_t height);

} // namespace Varnoth
