// The CRC-16 of CHD maps and hunks, and the rebuilding of a CD-ROM sector's sync pattern and parity that
// the CD codecs leave out of their streams. Both run over every byte of every hunk a CD image holds, so
// both are written for throughput: the CRC eight bytes a step, the parity on all code words at once.

#include "core/chd/ChdCodecs.h"

#include <cstring>

namespace Varnoth
{
namespace
{

// CRC-16 tables for eight bytes a step: Entries[k][b] is the CRC of the byte b followed by k zero bytes.
struct FCrc16Tables
{
    std::array<std::array<std::uint16_t, 256>, 8> Entries{};
    FCrc16Tables()
    {
        for (std::uint32_t byte = 0; byte < 256; ++byte)
        {
            std::uint32_t crc = byte << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
            Entries[0][byte] = static_cast<std::uint16_t>(crc);
        }
        for (std::size_t k = 1; k < Entries.size(); ++k)
        {
            for (std::uint32_t byte = 0; byte < 256; ++byte)
            {
                const std::uint16_t previous = Entries[k - 1][byte];
                Entries[k][byte] = static_cast<std::uint16_t>((previous << 8) ^ Entries[0][previous >> 8]);
            }
        }
    }
};

// GF(2^8) of the CD-ROM Reed-Solomon code (x^8 + x^4 + x^3 + x^2 + 1): doubling, and the inverse of
// "a value plus its double" that turns the running sums into the two parity bytes.
struct FEccTables
{
    std::array<std::uint8_t, 256> Forward{};
    std::array<std::uint8_t, 256> Backward{};
    FEccTables()
    {
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            const std::uint32_t doubled = (i << 1) ^ ((i & 0x80) != 0 ? 0x11D : 0);
            Forward[i] = static_cast<std::uint8_t>(doubled);
            Backward[i ^ Forward[i]] = static_cast<std::uint8_t>(i);
        }
    }
};

const FEccTables& EccTables()
{
    static const FEccTables tables;
    return tables;
}

// Eight bytes of the field at once: each byte of the word doubled.
inline std::uint64_t DoubleEachByte(std::uint64_t bytes) noexcept
{
    const std::uint64_t carries = (bytes >> 7) & 0x0101010101010101u;
    return ((bytes & 0x7F7F7F7F7F7F7F7Fu) << 1) ^ (carries * 0x1D);
}

// The P parity covers bytes 12 to 2,075 as 24 rows of 86 bytes: column m is a code word of 24 bytes. The
// Q parity covers bytes 12 to 2,247 (the P parity included) as 1,118 16-bit words; its 26 diagonals of
// each byte lane take 43 words, diagonal j's k-th word being word 43 x ((j + k) mod 26) + k. Both run on
// every code word at once, byte w of a row in bits 8 (w mod 8) up of 64-bit word w / 8.
constexpr std::size_t PWords = 86;
constexpr std::size_t PRows = 24;
constexpr std::size_t PLanes = (PWords + 7) / 8;
constexpr std::size_t QDiagonals = 26;
constexpr std::size_t QWords = 52; // the diagonals of both byte lanes
constexpr std::size_t QSteps = 43;
constexpr std::size_t QLanes = (QWords + 7) / 8;

// The byte offsets (from byte 12) of the pairs of bytes that the Q diagonals take at each step; the
// diagonals past the last take pair 0 and are not used.
struct FQOffsets
{
    std::array<std::array<std::uint16_t, QLanes * 4>, QSteps> Offsets{};
    FQOffsets()
    {
        for (std::size_t k = 0; k < QSteps; ++k)
            for (std::size_t j = 0; j < QDiagonals; ++j)
                Offsets[k][j] = static_cast<std::uint16_t>(2 * (QSteps * ((j + k) % QDiagonals) + k));
    }
};

// The two parity bytes of each of `count` code words from their running sums: a (each byte doubled after
// it was added) and b (the plain sum), in lanes of eight bytes.
void FinishParity(const std::uint64_t* aLanes, const std::uint64_t* bLanes, std::size_t count,
                  std::uint8_t* destination) noexcept
{
    const FEccTables& tables = EccTables();
    for (std::size_t word = 0; word < count; ++word)
    {
        const auto a = static_cast<std::uint8_t>(aLanes[word / 8] >> (8 * (word % 8)));
        const auto b = static_cast<std::uint8_t>(bLanes[word / 8] >> (8 * (word % 8)));
        const std::uint8_t first = tables.Backward[tables.Forward[a] ^ b];
        destination[word] = first;
        destination[word + count] = static_cast<std::uint8_t>(first ^ b);
    }
}

// From byte 12 of a whole sector: the last row's lanes read two bytes past it, which the parity of the
// 86 words leaves out.
void ComputePParity(const std::uint8_t* source, std::uint8_t* destination) noexcept
{
    std::array<std::uint64_t, PLanes> a{};
    std::array<std::uint64_t, PLanes> b{};
    for (std::size_t row = 0; row < PRows; ++row, source += PWords)
    {
        for (std::size_t lane = 0; lane < PLanes; ++lane)
        {
            const std::uint64_t value = LoadU64Le(source + 8 * lane);
            a[lane] = DoubleEachByte(a[lane] ^ value);
            b[lane] ^= value;
        }
    }
    FinishParity(a.data(), b.data(), PWords, destination);
}

void ComputeQParity(const std::uint8_t* source, std::uint8_t* destination) noexcept
{
    static const FQOffsets offsets;
    std::array<std::uint64_t, QLanes> a{};
    std::array<std::uint64_t, QLanes> b{};
    for (std::size_t k = 0; k < QSteps; ++k)
    {
        const std::uint16_t* pairs = offsets.Offsets[k].data();
        for (std::size_t lane = 0; lane < QLanes; ++lane, pairs += 4)
        {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < 4; ++i)
                value |= std::uint64_t{LoadU16Le(source + pairs[i])} << (16 * i);
            a[lane] = DoubleEachByte(a[lane] ^ value);
            b[lane] ^= value;
        }
    }
    FinishParity(a.data(), b.data(), QWords, destination);
}

} // namespace

std::uint16_t ChdCrc16(FByteSpan bytes, std::uint16_t start) noexcept
{
    static const FCrc16Tables tables;
    const auto& t = tables.Entries;
    std::uint32_t crc = start;
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, data += 8)
    {
        crc = t[7][data[0] ^ (crc >> 8)] ^ t[6][data[1] ^ (crc & 0xFF)] ^ t[5][data[2]] ^ t[4][data[3]] ^
              t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
    }
    for (; left > 0; --left, ++data)
        crc = ((crc << 8) & 0xFFFF) ^ t[0][((crc >> 8) ^ *data) & 0xFF];
    return static_cast<std::uint16_t>(crc);
}

void RegenerateCdSectorEcc(std::uint8_t* sector) noexcept
{
    std::memcpy(sector, CdSyncPattern.data(), CdSyncPattern.size());

    // For mode 2 the parity counts the address and mode bytes as zeros.
    std::uint8_t header[4] = {};
    const bool mode2 = sector[CdModeOffset] == 2;
    if (mode2)
    {
        std::memcpy(header, sector + CdHeaderOffset, 4);
        std::memset(sector + CdHeaderOffset, 0, 4);
    }
    ComputePParity(sector + CdHeaderOffset, sector + CdPParityOffset);
    ComputeQParity(sector + CdHeaderOffset, sector + CdQParityOffset);
    if (mode2)
        std::memcpy(sector + CdHeaderOffset, header, 4);
}

} // namespace Varnoth
