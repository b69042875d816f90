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

// The next codes of a block in one look at its next MovieCodeGroupBits bits: up to two coefficient codes
// that end within them, then the end of block if it follows and fits too.
struct FMovieCodeGroup
{
    // The bits the group takes, signs included; 0 when the first code is not in the group table (an escape,
    // a code longer than the look, or bits that are no code): ReadCode takes it.
    std::uint8_t Bits = 0;
    // 1 when the block's end of block follows the codes (its bits counted in Bits).
    std::uint8_t End = 0;
    // Each code's run of zero coefficients plus one, and its level; 0 and 0 for a code the group lacks.
    std::array<std::uint8_t, 2> Steps{};
    std::array<std::int16_t, 2> Levels{};

    friend bool operator==(const FMovieCodeGroup&, const FMovieCodeGroup&) = default;
};

inline constexpr unsigned MovieCodeGroupBits = 11;
// The largest magnitude of a grouped code's level (longer codes, of larger levels, are read one by one).
inline constexpr int MovieCodeGroupLargestLevel = 7;

// Each entry of Main and Long: bits 0-7 the kind, bits 8-15 the bits the code takes (with its sign), bits
// 16-31 the code word. The main table is indexed by the next 13 bits; codes that begin with eight zero bits
// are looked up in the long table by the 9 bits after those eight. The group table is indexed by the next
// MovieCodeGroupBits bits.
struct FMovieCodeTables
{
    std::array<std::uint32_t, 8192> Main{};
    std::array<std::uint32_t, 512> Long{};
    std::array<FMovieCodeGroup, 1u << MovieCodeGroupBits> Groups{};
};

// Builds both tables from the DCT-coefficient codes.
FMovieCodeTables BuildMovieCodeTables();

// The process's tables, built once on first use (thread-safe).
const FMovieCodeTables& GetMovieCodeTables();

// The codes of a frame's bits (those after its 8-byte header): a block's DC value, then its coefficient
// codes up to its end of block, one at a time or in groups. Bits are pulled into a 64-bit buffer, most
// significant first, before each read: while eight bytes remain, as many whole 16-bit words as fit (the
// buffer then holds 48 bits at least; the bits below those counted are the stream's next ones or zeros),
// near the end two words at a time while it holds 32 bits or fewer, and past the end of the bytes zero bits
// (a lone last byte is the low half of its word). The longest code (an escape and its 16-bit word) takes 22
// bits, so one top-up before each read is enough. A copy reads on from the same place (a loop keeps its own
// in registers).
class FMovieFrameCodeReader
{
  public:
    explicit FMovieFrameCodeReader(FByteSpan bits) noexcept : Bits(bits), Tables(&GetMovieCodeTables()) {}

    // A block's 10-bit DC value (0x1FF marks the end of the frame's data).
    std::uint32_t ReadDc() noexcept
    {
        Refill();
        return Take(10);
    }

    // The next code of a block: its kind (MovieCodeNone for bits that are no code) and its code word, the
    // escape's own 16-bit word for an escape.
    std::uint8_t ReadCode(std::uint16_t& word) noexcept
    {
        Refill();
        std::uint32_t entry = Tables->Main[Peek(13)];
        if ((entry & 0xFF) == MovieCodeNone)
        {
            // Codes that begin with eight zero bits are looked up by the nine bits after them.
            if (Peek(8) != 0)
                return MovieCodeNone;
            Drop(8);
            entry = Tables->Long[Peek(9)];
            if ((entry & 0xFF) == MovieCodeNone)
                return MovieCodeNone;
        }
        Drop((entry >> 8) & 0xFF);
        const std::uint8_t kind = entry & 0xFF;
        word = kind == MovieCodeEscape ? static_cast<std::uint16_t>(Take(16))
                                       : static_cast<std::uint16_t>(entry >> 16);
        return kind;
    }

    // The group of codes the next bits begin with; Skip(group.Bits) takes them.
    const FMovieCodeGroup& PeekGroup() noexcept
    {
        Refill();
        return Tables->Groups[Peek(MovieCodeGroupBits)];
    }
    // Takes bits after a PeekGroup (at most MovieCodeGroupBits).
    void Skip(unsigned count) noexcept { Drop(count); }

    // The bits taken so far, zero bits past the end included.
    std::uint64_t BitsConsumed() const noexcept { return 8 * std::uint64_t{Position} - Held; }

  private:
    std::uint32_t Peek(unsigned count) const noexcept
    {
        return static_cast<std::uint32_t>(Buffer >> (64 - count));
    }
    void Drop(unsigned count) noexcept
    {
        Buffer <<= count;
        Held -= count;
    }
    std::uint32_t Take(unsigned count) noexcept
    {
        const std::uint32_t value = Peek(count);
        Drop(count);
        return value;
    }
    void Refill() noexcept
    {
        if (Held > 32)
            return;
        if (Position + 8 <= Bits.size())
        {
            // Four words, the first at the top, below the bits held; as many as fit whole are counted. The
            // part of a word that does not fit is put in again, the same bits at the same place, next time.
            std::uint64_t words = LoadU64Le(Bits.data() + Position);
            words = words << 32 | words >> 32;
            words = (words & 0x0000FFFF0000FFFFu) << 16 | (words >> 16 & 0x0000FFFF0000FFFFu);
            Buffer |= words >> Held;
            const unsigned count = (63 - Held) >> 4;
            Position += 2 * count;
            Held += 16 * count;
            return;
        }
        if (Position + 4 <= Bits.size())
        {
            const std::uint64_t words = std::uint64_t{LoadU16Le(Bits.data() + Position)} << 16 |
                                        LoadU16Le(Bits.data() + Position + 2);
            Buffer |= words << (32 - Held);
            Held += 32;
            Position += 4;
            return;
        }
        // The last bytes, a word at a time (inline, so that a loop's copy can stay in registers).
        while (Held <= 48)
        {
            std::uint64_t word = 0;
            if (Position + 1 < Bits.size())
                word = LoadU16Le(Bits.data() + Position);
            else if (Position < Bits.size())
                word = Bits[Position];
            Position += 2;
            Buffer |= word << (48 - Held);
            Held += 16;
        }
    }

    FByteSpan Bits;
    const FMovieCodeTables* Tables;
    std::size_t Position = 0; // bytes loaded into the buffer (past the end: as zeros)
    std::uint64_t Buffer = 0;
    unsigned Held = 0;
};

// The code words of a frame of width x height pixels.
TResult<std::vector<std::uint16_t>> DecodeMovieFrame(FByteSpan bitstream, std::int32_t width,
                                                     std::int32_t height);

} // namespace Varnoth
