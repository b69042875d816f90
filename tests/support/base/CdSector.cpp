#include "tests/support/base/CdSector.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Varnoth::Test
{

namespace
{

// The reflected form of the EDC polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1).
constexpr std::uint32_t EdcPolynomial = 0xD8018001u;

const std::array<std::uint32_t, 256>& EdcTable()
{
    static const std::array<std::uint32_t, 256> table = []
    {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ ((crc & 1u) ? EdcPolynomial : 0u);
            t[i] = crc;
        }
        return t;
    }();
    return table;
}

// GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1, in which the CD's Reed-Solomon product
// code works; alpha is the element x (2).
struct FGaloisField
{
    std::array<std::uint8_t, 256> Exp{};
    std::array<std::uint8_t, 256> Log{};

    FGaloisField()
    {
        unsigned value = 1;
        for (unsigned i = 0; i < 255; ++i)
        {
            Exp[i] = static_cast<std::uint8_t>(value);
            Log[value] = static_cast<std::uint8_t>(i);
            value <<= 1;
            if (value & 0x100u)
                value ^= 0x11Du;
        }
        Exp[255] = Exp[0];
    }

    std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) const
    {
        if (a == 0 || b == 0)
            return 0;
        return Exp[(Log[a] + Log[b]) % 255];
    }

    std::uint8_t Divide(std::uint8_t a, std::uint8_t b) const
    {
        if (a == 0)
            return 0;
        return Exp[(Log[a] + 255 - Log[b]) % 255];
    }
};

const FGaloisField& Field()
{
    static const FGaloisField field;
    return field;
}

// The ECC covers bytes 12 to 2351 as 1,170 16-bit words; the low and high bytes of the words form two
// planes of 1,170 bytes each that are encoded alike. Byte n of a plane lies at sector byte 12 + 2n + plane.
std::size_t PlaneByte(std::size_t index, std::size_t plane)
{
    return CdHeaderOffset + 2 * index + plane;
}

// Fills the two parity bytes of one codeword of n bytes whose last two bytes are the parity, so that
// both parity checks hold: the sum of the bytes is 0, and the sum of byte i times alpha^(n-1-i) is 0.
// `position(i)` gives the sector byte of codeword byte i.
template <class TPosition> void EncodeCodeword(std::uint8_t* sector, std::size_t n, TPosition position)
{
    const FGaloisField& gf = Field();
    std::uint8_t sum = 0;      // sum of the data bytes
    std::uint8_t weighted = 0; // sum of data byte i times alpha^(n-1-i), by Horner's rule
    for (std::size_t i = 0; i + 2 < n; ++i)
    {
        const std::uint8_t byte = sector[position(i)];
        sum ^= byte;
        weighted = static_cast<std::uint8_t>(gf.Multiply(weighted, 2) ^ byte);
    }
    // Horner's rule stopped at alpha^(n-3) for the last data byte; the data's weights are alpha^2 times that.
    weighted = gf.Multiply(gf.Multiply(weighted, 2), 2);
    // p0 (weight alpha) and p1 (weight 1): p0 + p1 = sum, alpha p0 + p1 = weighted.
    const std::uint8_t p0 = gf.Divide(static_cast<std::uint8_t>(sum ^ weighted), 3); // alpha + 1 = 3
    const std::uint8_t p1 = static_cast<std::uint8_t>(sum ^ p0);
    sector[position(n - 2)] = p0;
    sector[position(n - 1)] = p1;
}

void EncodeParity(std::uint8_t* sector)
{
    for (std::size_t plane = 0; plane < 2; ++plane)
    {
        // P: 43 columns of 26 bytes (24 data, 2 parity); byte m of column c is plane byte 43 m + c.
        for (std::size_t column = 0; column < 43; ++column)
            EncodeCodeword(sector, 26, [&](std::size_t m) { return PlaneByte(43 * m + column, plane); });
        // Q: 26 diagonals of 45 bytes (43 data, 2 parity); byte m of diagonal d is plane byte
        // (44 m + 43 d) mod 1118 for the data, and 1118 + d and 1144 + d for the parity.
        for (std::size_t diagonal = 0; diagonal < 26; ++diagonal)
            EncodeCodeword(sector, 45,
                           [&](std::size_t m)
                           {
                               if (m < 43)
                                   return PlaneByte((44 * m + 43 * diagonal) % 1118, plane);
                               return PlaneByte(1118 + 26 * (m - 43) + diagonal, plane);
                           });
    }
}

std::uint8_t ToBcd(std::uint32_t value)
{
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

void WriteSubheaderTwice(std::uint8_t* sector, const FSubheader& subheader)
{
    for (std::size_t copy = 0; copy < 2; ++copy)
    {
        std::uint8_t* p = sector + CdSubheaderOffset + 4 * copy;
        p[0] = subheader.FileNumber;
        p[1] = subheader.Channel;
        p[2] = subheader.Submode;
        p[3] = subheader.CodingInfo;
    }
}

void CopyUserData(std::uint8_t* destination, std::size_t capacity, FByteSpan userData)
{
    const std::size_t count = std::min(capacity, userData.size());
    if (count > 0)
        std::memcpy(destination, userData.data(), count);
}

} // namespace

std::uint32_t CdEdc(FByteSpan bytes)
{
    const auto& table = EdcTable();
    std::uint32_t crc = 0;
    for (const std::uint8_t byte : bytes)
        crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFFu];
    return crc;
}

void WriteSectorHeader(FMutableByteSpan sector, std::uint32_t lba, std::uint8_t mode)
{
    std::uint8_t* p = sector.data();
    std::copy(CdSyncPattern.begin(), CdSyncPattern.end(), p);
    const std::uint32_t frames = lba + CdAddressLeadInSectors;
    p[CdHeaderOffset] = ToBcd(frames / (60 * CdSectorsPerSecond));
    p[CdHeaderOffset + 1] = ToBcd((frames / CdSectorsPerSecond) % 60);
    p[CdHeaderOffset + 2] = ToBcd(frames % CdSectorsPerSecond);
    p[CdModeOffset] = mode;
}

void WriteSectorEcc(FMutableByteSpan sector)
{
    std::uint8_t* p = sector.data();
    if (p[CdModeOffset] != 2)
    {
        EncodeParity(p);
        return;
    }
    // Mode 2 Form 1: the address and mode take no part in the parity, so that a sector keeps its ECC
    // wherever it is written; they are cleared while the parity is computed and put back afterwards.
    std::uint8_t header[4];
    std::memcpy(header, p + CdHeaderOffset, 4);
    std::memset(p + CdHeaderOffset, 0, 4);
    EncodeParity(p);
    std::memcpy(p + CdHeaderOffset, header, 4);
}

FBytes MakeMode1Sector(std::uint32_t lba, FByteSpan userData)
{
    FBytes sector(CdRawSectorBytes, 0);
    WriteSectorHeader(sector, lba, 1);
    CopyUserData(sector.data() + CdMode1UserDataOffset, CdUserDataBytes, userData);
    StoreU32Le(sector.data() + CdMode1EdcOffset, CdEdc(FByteSpan(sector.data(), CdMode1EdcOffset)));
    // Bytes 2068 to 2075 stay zero.
    WriteSectorEcc(sector);
    return sector;
}

FBytes MakeMode2Form1Sector(std::uint32_t lba, FByteSpan userData, FSubheader subheader)
{
    FBytes sector(CdRawSectorBytes, 0);
    WriteSectorHeader(sector, lba, 2);
    subheader.Submode = static_cast<std::uint8_t>(subheader.Submode & ~CdSubmodeForm2);
    WriteSubheaderTwice(sector.data(), subheader);
    CopyUserData(sector.data() + CdMode2UserDataOffset, CdUserDataBytes, userData);
    StoreU32Le(sector.data() + CdForm1EdcOffset,
               CdEdc(FByteSpan(sector.data() + CdSubheaderOffset, CdForm1EdcOffset - CdSubheaderOffset)));
    WriteSectorEcc(sector);
    return sector;
}

FBytes MakeMode2Form2Sector(std::uint32_t lba, FByteSpan userData, FSubheader subheader)
{
    FBytes sector(CdRawSectorBytes, 0);
    WriteSectorHeader(sector, lba, 2);
    subheader.Submode = static_cast<std::uint8_t>(subheader.Submode | CdSubmodeForm2);
    WriteSubheaderTwice(sector.data(), subheader);
    CopyUserData(sector.data() + CdMode2UserDataOffset, CdForm2UserDataBytes, userData);
    StoreU32Le(sector.data() + CdForm2EdcOffset,
               CdEdc(FByteSpan(sector.data() + CdSubheaderOffset, CdForm2EdcOffset - CdSubheaderOffset)));
    return sector;
}

bool SectorChecksMatch(FByteSpan sector)
{
    if (sector.size() < CdRawSectorBytes)
        return false;
    const std::uint8_t mode = sector[CdModeOffset];
    std::size_t edcBegin = 0;
    std::size_t edcOffset = 0;
    bool hasEcc = true;
    if (mode == 1)
    {
        edcBegin = 0;
        edcOffset = CdMode1EdcOffset;
    }
    else if (mode == 2)
    {
        edcBegin = CdSubheaderOffset;
        if (sector[CdSubmodeOffset] & CdSubmodeForm2)
        {
            edcOffset = CdForm2EdcOffset;
            hasEcc = false;
        }
        else
        {
            edcOffset = CdForm1EdcOffset;
        }
    }
    else
    {
        return false;
    }
    const std::uint32_t edc = CdEdc(sector.subspan(edcBegin, edcOffset - edcBegin));
    if (LoadU32Le(sector.data() + edcOffset) != edc)
        return false;
    if (!hasEcc)
        return true;
    FBytes copy(sector.begin(), sector.begin() + CdRawSectorBytes);
    WriteSectorEcc(copy);
    return std::equal(copy.begin() + CdPParityOffset, copy.end(), sector.begin() + CdPParityOffset);
}

} // namespace Varnoth::Test
