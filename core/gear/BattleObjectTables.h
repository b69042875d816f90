#pragma once

// Three small tables the console game's Battle program (file 16 of disc directory 1, LZSS-packed) keeps
// for its 3D objects, at byte offsets of the unpacked file:
//   342552  38 bytes  the gear model table: for gears 0-18 two bytes, the first file (in directory 41)
//                     and the variant count
//   342592  17 bytes  the extension groups: one byte per group 0-16, added to a base file number
//   342904  12 bytes  three VRAM places for gear textures: 16-bit x then 16-bit y each

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/ModelTexture.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

namespace BattleObjectTablesImage
{
inline constexpr std::uint64_t GearModels = 342552;
inline constexpr std::uint64_t ExtensionGroups = 342592;
inline constexpr std::uint64_t GearPlaces = 342904;
inline constexpr std::uint64_t GearModelsBytes = 38;
inline constexpr std::uint64_t ExtensionGroupsBytes = 17;
inline constexpr std::uint64_t GearPlacesBytes = 12;
} // namespace BattleObjectTablesImage

struct FGearModelEntry
{
    std::uint8_t FirstFile = 0;
    std::uint8_t VariantCount = 0;

    friend bool operator==(const FGearModelEntry&, const FGearModelEntry&) = default;
};

struct FBattleObjectTables
{
    static constexpr std::size_t GearCount = 19;
    static constexpr std::size_t ExtensionGroupCount = 17;
    static constexpr std::size_t PlacementCount = 3;

    std::array<FGearModelEntry, GearCount> GearModels{};
    // The image place of each is the table's; its CLUT place is (0, 0) until the battle's objects put
    // their own there.
    std::array<FModelPlacement, PlacementCount> GearPlacements{};
    std::array<std::uint8_t, ExtensionGroupCount> ExtensionGroups{};

    friend bool operator==(const FBattleObjectTables&, const FBattleObjectTables&) = default;
};

// "the Battle program is too short to hold its objects' tables" when the unpacked program ends before
// any of the three tables ends.
TResult<FBattleObjectTables> ParseBattleObjectTables(FByteSpan program);

// Reads directory 1 file 16 (whole sectors), unpacks it and parses the tables; each step's fault as it is.
TResult<FBattleObjectTables> ReadBattleObjectTables(const FIso9660& disc, const FDiscFileIndex& index);

// The file a sequence extension of `group` lies in: base + the group's byte; none for a group past 16
// (taken as unsigned) or a sum past what a file number holds.
std::optional<std::int32_t> ExtensionFileNumber(const FBattleObjectTables& tables, std::int32_t base,
                                                std::uint32_t group);

} // namespace Varnoth
