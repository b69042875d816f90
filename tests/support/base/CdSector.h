#pragma once

// Raw CD-ROM sectors as ECMA-130 and the CD-ROM XA standard lay them out: the 12-byte sync pattern, the
// BCD address (minutes, seconds, frame of lba + 150), the mode byte, the mode 2 subheader written twice,
// the user data, the EDC and, for mode 1 and mode 2 Form 1, the P and Q parity (ECC).

#include "core/base/Bytes.h"
#include "core/base/CdSectorGeometry.h"

#include <cstdint>

namespace Varnoth::Test
{

struct FSubheader
{
    std::uint8_t FileNumber = 0;
    std::uint8_t Channel = 0;
    std::uint8_t Submode = CdSubmodeData;
    std::uint8_t CodingInfo = 0;
};

// The CD-ROM EDC (CRC-32 with polynomial 0xD8018001, reflected, no inversion) over the bytes.
std::uint32_t CdEdc(FByteSpan bytes);

// Writes the sync pattern and the BCD address of the logical block (lba + 150 frames) with the mode byte.
void WriteSectorHeader(FMutableByteSpan sector, std::uint32_t lba, std::uint8_t mode);

// Computes the P and Q parity bytes (2076-2247 and 2248-2351) of a mode 1 or mode 2 Form 1 sector in place.
// For mode 2 the address bytes count as zero, as the standard asks.
void WriteSectorEcc(FMutableByteSpan sector);

// Full sectors (2,352 bytes). The user data is padded with zeros or cut to its size. Mode 1: EDC over bytes
// 0-2063 at 2064, zeros at 2068-2075, ECC. Mode 2 Form 1: EDC over 16-2071 at 2072, ECC with the address
// counted as zero. Mode 2 Form 2 (the submode's Form 2 bit is set for it): EDC over 16-2347 at 2348, no ECC.
FBytes MakeMode1Sector(std::uint32_t lba, FByteSpan userData);
FBytes MakeMode2Form1Sector(std::uint32_t lba, FByteSpan userData, FSubheader subheader = {});
FBytes MakeMode2Form2Sector(std::uint32_t lba, FByteSpan userData, FSubheader subheader);

// Whether a sector's EDC and ECC agree with its content (mode 1 and mode 2 Form 1; the EDC alone for mode 2
// Form 2), for self-checks. False for any other mode and for fewer than 2,352 bytes.
bool SectorChecksMatch(FByteSpan sector);

} // namespace Varnoth::Test
