#pragma once

// The gear shop's table of the 17 gears it shows, read from the shop's code file (directory 16, file 10,
// whole sectors). The code keeps it as four arrays at fixed places:
//   73,084  17 16-bit words: the gear's motion pack as a file of directory 4 (1722 + 2N for gear model
//           N), 0 for none
//   73,120  17 bytes: the script the gear plays
//   73,140  17 16-bit words: the ground height
//   73,176  17 16-bit words: the model scale (4,096 = 1.0)
// so the code must run past byte 73,209.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

inline constexpr std::int32_t GearShopCodeDirectory = 16;
inline constexpr std::int32_t GearShopCodeFile = 10;
inline constexpr std::size_t GearShopEntryCount = 17;
inline constexpr std::uint64_t GearShopModelFilesOffset = 73084;
inline constexpr std::uint64_t GearShopScriptsOffset = 73120;
inline constexpr std::uint64_t GearShopGroundHeightsOffset = 73140;
inline constexpr std::uint64_t GearShopScalesOffset = 73176;
// A code of this many bytes or fewer cannot hold the table.
inline constexpr std::uint64_t GearShopCodeShortBytes = 73209;

struct FGearShopEntry
{
    std::int32_t Model = -1;       // gear model number, -1 none
    std::int16_t GroundHeight = 0; // the word's bits, as the slot's floor height keeps them
    std::int16_t ModelScale = 0;   // 4.12; the word's bits, as the slot's model scale keeps them
    std::uint8_t Script = 0;

    friend bool operator==(const FGearShopEntry&, const FGearShopEntry&) = default;
};

using FGearShopTable = std::array<FGearShopEntry, GearShopEntryCount>;

// The table in the code's bytes: "the gear shop's code is too short for its gears' table" at 73,209
// bytes or fewer; "the gear shop's gear I reads file W, no gear model's first" for a word that is neither
// 0 nor a motion pack's file of gear models 0 to 71.
TResult<FGearShopTable> ParseGearShopTable(FByteSpan code);

// The code from the disc, then its table: "the gear shop's code is not on the disc" when the index has no
// file 10 of directory 16 (or its record holds none); a read error as it comes.
TResult<FGearShopTable> ReadGearShopTable(const FIso9660& disc, const FDiscFileIndex& index);

} // namespace Varnoth
