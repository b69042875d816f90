#pragma once

// Gear model N (0 to 71) of disc directory 4: its motion pack is file 1722 + 2N and its model pack file
// 1723 + 2N, both read as whole 2,048-byte sectors. The field's gears, the gear shop and the texture
// catalogue load them here.

#include "core/base/Result.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearMotionPack.h"

#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

inline constexpr std::int32_t GearModelDirectory = 4;
inline constexpr std::int32_t GearModelFirstFile = 1722;
inline constexpr std::int32_t GearModelCount = 72;

struct FGearModel
{
    FGearModelPack ModelPack;
    FGearMotionPack MotionPack;

    friend bool operator==(const FGearModel&, const FGearModel&) = default;
};

// "there is no gear model N" past 71 (and below 0, which would name other files of the directory)
// without touching the disc; "gear model N's files are not on the disc"; "gear model N's files cannot
// be read"; a pack's fault behind "gear model N: ".
TResult<FGearModel> LoadGearModel(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t model);

} // namespace Varnoth
