// The CRC-16 of CHD maps and hunks, and the rebuilding of a CD-ROM sector's sync pattern and parity that
// the CD codecs leave out of their streams.

#include "core/chd/ChdCodecs.h"

#include <cstring>

namespace Varnoth
{
namespace
{

struct FCrc16Table
{
    std::array<std::uint16_t, 256> Entries{};
    FCrc16Table()
    {
        for (std::uint32_t byte = 0; byte < 256; ++byte)
        {
            std::uint32_t crc = byte << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
            Entries[byte] = static_cast<std::uint16_t>(crc);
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

// One of the two parity passes over bytes 12 on of the sector: `majorCount` code words of `minorCount`
// bytes, taken with the given strides through the 16-bit words of the sector; two parity bytes per word.
void ComputeParity(const std::uint8_t* source, std::size_t majorCount, std::size_t minorCount,
                   std::size_t majorMultiplier, std::size_t minorIncrement,
                   std::uint8_t* destination) noexcept
{
    const FEccTables& tables = EccTables();
    const std::size_t size = majorCount * minorCount;
    for (std::size_t major = 0; major < majorCount; ++major)
    {
        std::size_t index = (major >> 1) * majorMultiplier + (major & 1);
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        for (std::size_t minor = 0; minor < minorCount; ++minor)
        {
            const std::uint8_t value = source[index];
            index += minorIncrement;
            if (index >= size)
                index -= size;
            a ^= value;
            b ^= value;
            a = tables.Forward[a];
        }
        a = tables.Backward[tables.Forward[a] ^ b];
        destination[major] = a;
        destination[major + majorCount] = static_cast<std::uint8_t>(a ^ b);
    }
}

} // namespace

std::uint16_t ChdCrc16(FByteSpan bytes, std::uint16_t start) noexcept
{
    static const FCrc16Table table;
    std::uint16_t crc = start;
    for (const std::uint8_t byte : bytes)
        crc = static_cast<std::uint16_t>((crc << 8) ^ table.Entries[((crc >> 8) ^ byte) & 0xFF]);
    return crc;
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
    // P parity: 86 columns of 24 bytes over bytes 12 to 2,075, written at 2,076. Q parity: 52 diagonals
    // of 43 bytes over bytes 12 to 2,247 (the P parity included), written at 2,248.
    ComputeParity(sector + CdHeaderOffset, 86, 24, 2, 86, sector + CdPParityOffset);
    ComputeParity(sector + CdHeaderOffset, 52, 43, 86, 88, sector + CdQParityOffset);
    if (mode2)
        std::memcpy(sector + CdHeaderOffset, header, 4);
}

} // namespace Varnoth
