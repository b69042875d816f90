#pragma once

// The skeletal models the battle draws besides the gears of the Battle program's table:
// - scene models, kept in a battle scene's graphics file: for a model entry the motion pack runs from its
//   first offset up to the kept-data end, the model pack from its second offset to the file's end;
// - special models k = 0, 1, 2: the model pack in disc directory 40 file 2k + 1, its motion pack in 2k + 2;
// - sequence extensions, the motion packs of disc directory 42 that the battle's model sequences load by
//   extension group; their sound container has at least six sections.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/BattleModel.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FBattleSceneGraphics;

inline constexpr std::int32_t SpecialModelDirectory = 40;
inline constexpr std::int32_t SequenceExtensionDirectory = 42;

struct FSequenceExtension
{
    FGearMotionPack MotionPack; // the whole file
    // Absolute offsets of the sound container's sections 0, 1, 1, 2, 4 and 5, in this order.
    std::array<std::uint32_t, 6> SoundOffsets{};

    friend bool operator==(const FSequenceExtension&, const FSequenceExtension&) = default;
};

// Entry i of a scene's graphics as a model with its own archives.
TResult<FBattleModel> ReadSceneModelEntry(const FBattleSceneGraphics& graphics, std::int64_t entry);
// Scene a's graphics read from the disc, then entry b; the entry's fault behind "scene a: ".
TResult<FBattleModel> ReadSceneModels(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t scene,
                                      std::int64_t entry);

TResult<FBattleModel> ReadSpecialModel(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t model);

TResult<FSequenceExtension> ParseSequenceExtension(FByteSpan bytes);
// File n of directory 42; a parse fault behind "directory 42 file n: ".
TResult<FSequenceExtension> ReadSequenceExtension(const FIso9660& disc, const FDiscFileIndex& index,
                                                  std::int32_t file);

} // namespace Varnoth
