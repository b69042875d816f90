#pragma once

// Fixtures of the gears' model records and of the gear shop's table: skeletons of given parents, the
// shop's code file with its four arrays, and the fuzz inputs of both readers, which the fuzz targets and
// the seed program share.

#include "core/base/Bytes.h"
#include "core/gear/Skeleton.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

// One bone per parent as given (any value: a parent after its bone too), every bone shown, draw kind 0,
// bone 0 holding the bone count.
FSkeleton MakeSkeletonOfParents(std::span<const std::int16_t> parents);

// One gear of the shop's table as its code holds it.
struct FGearShopGearSpec
{
    std::uint16_t ModelFile = 0; // 0 none, 1722 + 2N gear model N
    std::uint8_t Script = 0;
    std::uint16_t GroundHeight = 0;
    std::uint16_t ModelScale = 4096;
};

// The shop's code: `length` bytes of pattern with the first 17 gears' words in their arrays (the gears
// after the 17th dropped, the words past `length` cut off).
inline constexpr std::uint64_t GearShopCodeSectorBytes = 36 * 2048;
FBytes WriteGearShopCode(const std::vector<FGearShopGearSpec>& gears,
                         std::uint64_t length = GearShopCodeSectorBytes);

// The model records' input: a 16-bit bone count (at most MaxFuzzRecordBones taken), that many 16-bit
// parents, then the motion pack's bytes.
inline constexpr std::size_t MaxFuzzRecordBones = 2048;
struct FGearModelRecordFuzzInput
{
    std::vector<std::int16_t> Parents;
    FBytes Pack;
};
FGearModelRecordFuzzInput SplitGearModelRecordFuzzInput(FByteSpan input);
FBytes MakeGearModelRecordFuzzInput(const FGearModelRecordFuzzInput& input);

// The shop table's input: a mode byte (bit 0: through a fixture disc), a 16-bit length selector (the
// code holds 73,080 + selector % 256 bytes, around the table's end) and the code's bytes from the table's
// first array on; the bytes before it are zero.
inline constexpr std::uint64_t GearShopFuzzLengthBase = 73080;
inline constexpr std::uint64_t GearShopFuzzLengthRange = 256;
struct FGearShopFuzzInput
{
    bool ThroughDisc = false;
    FBytes Code;
};
FGearShopFuzzInput SplitGearShopFuzzInput(FByteSpan input);
// The input that gives the code back (a code of a length the selector reaches, zero before the table).
FBytes MakeGearShopFuzzInput(const FGearShopFuzzInput& input);

} // namespace Varnoth::Test
