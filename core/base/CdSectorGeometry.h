#pragma once

// The sector geometry of a CD-ROM, as ECMA-130 and the CD-ROM XA standard fix it: the sizes of a sector
// in each form in which images store it, the sync pattern that begins a raw sector, where the fields of
// a raw sector lie, and the submode bits of a mode 2 subheader. Every reader and writer of sectors takes
// these numbers from here.
//
// A raw sector (2,352 bytes):
//   0-11     sync pattern
//   12-14    address (minutes, seconds, frame, in BCD)
//   15       mode (1 or 2)
//   mode 1:  16-2063 user data, 2064-2067 EDC, 2068-2075 zeros, 2076-2351 P and Q parity
//   mode 2:  16-19 subheader (file number, channel, submode, coding information), 20-23 its copy, then
//            Form 1: 24-2071 user data, 2072-2075 EDC, 2076-2351 P and Q parity
//            Form 2: 24-2347 user data, 2348-2351 EDC

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

// Sizes in bytes.
inline constexpr std::size_t CdUserDataBytes = 2048;      // mode 1 or Form 1 user data; a sector of an .iso
inline constexpr std::size_t CdForm2UserDataBytes = 2324; // Form 2 user data
inline constexpr std::size_t CdMode2SectorBytes = 2336;   // a mode 2 sector behind its sync and header
inline constexpr std::size_t CdRawSectorBytes = 2352;     // the whole sector
inline constexpr std::size_t CdSubcodeBytes = 96;         // the subcode that follows a sector on the disc
inline constexpr std::size_t CdRawFrameBytes = 2448;      // a sector and its subcode

// Sectors pass at 75 a second; the address in a sector's header counts from two seconds before sector
// 0 of the data, so sector N carries the address of frame N + 150.
inline constexpr std::uint32_t CdSectorsPerSecond = 75;
inline constexpr std::uint32_t CdAddressLeadInSectors = 2 * CdSectorsPerSecond;

// The 12 bytes that begin every raw sector.
inline constexpr std::array<std::uint8_t, 12> CdSyncPattern = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Positions inside a raw sector.
inline constexpr std::size_t CdHeaderOffset = 12; // the address and the mode
inline constexpr std::size_t CdModeOffset = 15;
inline constexpr std::size_t CdSubheaderOffset = 16; // mode 2: four bytes, then the same four again
inline constexpr std::size_t CdSubheaderBytes = 4;
inline constexpr std::size_t CdSubmodeOffset = CdSubheaderOffset + 2;
inline constexpr std::size_t CdCodingInfoOffset = CdSubheaderOffset + 3;
inline constexpr std::size_t CdMode1UserDataOffset = 16;
inline constexpr std::size_t CdMode2UserDataOffset = 24;
inline constexpr std::size_t CdMode1EdcOffset = 2064;
inline constexpr std::size_t CdForm1EdcOffset = 2072;
inline constexpr std::size_t CdForm2EdcOffset = 2348;
inline constexpr std::size_t CdPParityOffset = 2076;
inline constexpr std::size_t CdQParityOffset = 2248;

// Submode bits of the mode 2 subheader.
inline constexpr std::uint8_t CdSubmodeEndOfRecord = 0x01;
inline constexpr std::uint8_t CdSubmodeVideo = 0x02;
inline constexpr std::uint8_t CdSubmodeAudio = 0x04;
inline constexpr std::uint8_t CdSubmodeData = 0x08;
inline constexpr std::uint8_t CdSubmodeTrigger = 0x10;
inline constexpr std::uint8_t CdSubmodeForm2 = 0x20;
inline constexpr std::uint8_t CdSubmodeRealTime = 0x40;
inline constexpr std::uint8_t CdSubmodeEndOfFile = 0x80;

static_assert(CdRawFrameBytes == CdRawSectorBytes + CdSubcodeBytes);
static_assert(CdRawSectorBytes == CdSubheaderOffset + CdMode2SectorBytes);
static_assert(CdMode1UserDataOffset + CdUserDataBytes == CdMode1EdcOffset);
static_assert(CdMode2UserDataOffset + CdUserDataBytes == CdForm1EdcOffset);
static_assert(CdMode2UserDataOffset + CdForm2UserDataBytes == CdForm2EdcOffset);
static_assert(CdForm2EdcOffset + 4 == CdRawSectorBytes);
static_assert(CdMode2UserDataOffset == CdSubheaderOffset + 2 * CdSubheaderBytes);

} // namespace Varnoth
