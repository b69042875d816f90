#pragma once

// The battle's skeletal models as read from their files: a model pack and its motion pack, and for a
// gear of the Battle program's table the variant in use. Gear a's entry (f, c) of the table names files
// of disc directory 41: the model pack f + 1, its motion pack f + 2 and variant v (1 to c) f + 2 + v.
//
// A variant archive is a section container of at least two sections. Section 0 is the parts' list: a
// signed 16-bit count, two bytes, then count records of four 16-bit words. With parts the container has
// a third section: section 1 is a motion pack running to section 2, section 2 a model pack running to the
// file's end. Without parts section 1 is a texture list: the variant only swaps textures.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearMotionPack.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

inline constexpr std::int32_t BattleGearDirectory = 41;

// One sub-object of a variant: four words the battle's objects keep with it.
struct FGearVariantPart
{
    std::array<std::uint16_t, 4> Words{};

    friend bool operator==(const FGearVariantPart&, const FGearVariantPart&) = default;
};

struct FGearVariantParts
{
    std::vector<FGearVariantPart> Parts;
    std::optional<FGearModelPack> ModelPack;   // with parts
    std::optional<FGearMotionPack> MotionPack; // with parts
    std::vector<FModelTexture> Textures;       // without parts

    friend bool operator==(const FGearVariantParts&, const FGearVariantParts&) = default;
};

// The gear another gear performs with; the loaders leave it empty, the battle's objects fill it.
struct FPerformerPartner
{
    std::uint8_t GearA = 0;
    std::uint8_t GearB = 0;
    FGearModelPack ModelPack;
    FGearMotionPack MotionPack;
    std::uint8_t SelfPairing = 0;

    friend bool operator==(const FPerformerPartner&, const FPerformerPartner&) = default;
};

struct FBattleModel
{
    FGearModelPack ModelPack;
    FGearMotionPack MotionPack;
    std::optional<FGearVariantParts> Variant;
    std::optional<FPerformerPartner> Partner;

    friend bool operator==(const FBattleModel&, const FBattleModel&) = default;
};

// The whole 2,048-byte sectors of file F of directory D (the bytes may run past the file's size); "the
// disc lacks file F of directory D" when the index has no record of it or the record holds no file.
TResult<FBytes> ReadGearDiscFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                 std::int64_t file);

// The model pack, then the motion pack; the first fault as it is.
TResult<FBattleModel> ParseBattleModel(FByteSpan modelPack, FBytes motionPack);

// The model pack of file F and the motion pack of file F + 1; a parse fault behind "directory D file F: ".
TResult<FBattleModel> ReadModelFilePair(const FIso9660& disc, const FDiscFileIndex& index,
                                        std::int32_t directory, std::int64_t file);

TResult<FGearVariantParts> ParseGearVariantParts(FByteSpan archive);

// Gear a (0-18) of the table with variant b: b past the gear's variant count reads the base model, as
// 0 does, and so does a negative b (which on the console would read another gear's files).
TResult<FBattleModel> ReadGearVariant(const FIso9660& disc, const FDiscFileIndex& index,
                                      const FBattleObjectTables& tables, std::int32_t gear,
                                      std::int32_t variant);

} // namespace Varnoth
