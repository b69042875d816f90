#pragma once

// The growth table (section 1 of directory 16 file 15, LZSS-packed): eleven 272-byte character rows, then
// from byte 2,988 + 4 L (L from 1) the 32-bit experience needed to go from level L to L + 1, shared by
// both level tracks. A row:
//
//   0      technique requirements: per technique 0-12 seven 16-bit minimums of the technique counters
//   184    16-bit maximum-HP targets at level 99 and at level 200 (186)
//   188    per stat k (0-5) the target at level 99 (188 + 2k) and at level 200 (189 + 2k)
//   200    maximum-points targets at level 99 and 200 (201)
//   204    3 levels at which the stage byte rises from 3, 4 and 5
//   208    9 gear-technique links (on-foot technique 1-16 opening gear technique 3 + i; 255 ends; for
//          character 8 nine level thresholds)
//   224    13 gear-ether links (ether 1-16 opening gear ether i; 0 ends)
//   240    12 ether levels (255 ends)
//   256    13 technique levels

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

namespace GrowthTableLayout
{
inline constexpr std::int32_t Directory = 16;
inline constexpr std::int32_t File = 15;
inline constexpr std::uint32_t Section = 1;
inline constexpr std::uint64_t RowBytes = 272;
inline constexpr std::uint64_t RowCount = 11;
inline constexpr std::uint64_t MinimumBytes = 2992;
inline constexpr std::uint64_t LevelTableBase = 2988; // + 4 L
inline constexpr std::uint64_t RequirementBytes = 14;
inline constexpr std::uint64_t HpTarget99 = 184;
inline constexpr std::uint64_t HpTarget200 = 186;
inline constexpr std::uint64_t StatTargets = 188;
inline constexpr std::uint64_t PointsTarget99 = 200;
inline constexpr std::uint64_t PointsTarget200 = 201;
inline constexpr std::uint64_t StageLevels = 204;
inline constexpr std::uint64_t GearTechniqueLinks = 208;
inline constexpr std::uint64_t GearEtherLinks = 224;
inline constexpr std::uint64_t EtherLevels = 240;
inline constexpr std::uint64_t TechniqueLevels = 256;
} // namespace GrowthTableLayout

// Where field `field` of character row `row` lies in the table.
constexpr std::uint64_t GrowthRowOffset(std::uint64_t row, std::uint64_t field = 0) noexcept
{
    return GrowthTableLayout::RowBytes * row + field;
}

// "the disc lacks the growth table's file", the read's and the unpacker's errors, "the growth table is
// too short".
TResult<FBytes> ReadGrowthTable(const FIso9660& disc, const FDiscFileIndex& index);

} // namespace Varnoth
