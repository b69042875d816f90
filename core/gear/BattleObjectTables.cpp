/*
 * Copies three fixed-place tables out of the unpacked Battle program into a plain structure, and
 * works out extension file numbers from one of them. Reading from disc only adds the unpacking in
 * front of the same parser.
 */
#include "core/gear/BattleObjectTables.h"

#include "core/battle/BattleProgram.h"
#include "core/disc/GameFile.h"

#include <limits>

namespace Varnoth
{

TResult<FBattleObjectTables> ParseBattleObjectTables(FByteSpan program)
{
    using namespace BattleObjectTablesImage;
    const std::uint64_t size = program.size();
    // All three ranges are checked before anything is read, so the loops below can index the
    // program without further tests.
    if (!RangeInside(size, GearModels, GearModelsBytes) ||
        !RangeInside(size, ExtensionGroups, ExtensionGroupsBytes) ||
        !RangeInside(size, GearPlaces, GearPlacesBytes))
        return FError("the Battle program is too short to hold its objects' tables");
    FBattleObjectTables tables;
    // Two bytes per gear: gear 3 takes its first file from byte 342558 and its variant count from
    // 342559.
    for (std::size_t gear = 0; gear < FBattleObjectTables::GearCount; ++gear)
        tables.GearModels[gear] = {program[GearModels + 2 * gear], program[GearModels + 2 * gear + 1]};
    for (std::size_t group = 0; group < FBattleObjectTables::ExtensionGroupCount; ++group)
        tables.ExtensionGroups[group] = program[ExtensionGroups + group];
    for (std::size_t place = 0; place < FBattleObjectTables::PlacementCount; ++place)
    {
        // Places are 4 bytes apart, so place 2 has its x at 342912 and its y at 342914.
        tables.GearPlacements[place].ImageX = LoadI16Le(program.data() + GearPlaces + 4 * place);
        tables.GearPlacements[place].ImageY = LoadI16Le(program.data() + GearPlaces + 4 * place + 2);
    }
    return tables;
}

TResult<FBattleObjectTables> ReadBattleObjectTables(const FIso9660& disc, const FDiscFileIndex& index)
{
    TResult<FBytes> program = ReadPackedProgram(disc, index, BattleProgramFileNumber);
    if (!program)
        return std::move(program).Error();
    return ParseBattleObjectTables(*program);
}

std::optional<std::int32_t> ExtensionFileNumber(const FBattleObjectTables& tables, std::int32_t base,
                                                std::uint32_t group)
{
    if (group >= FBattleObjectTables::ExtensionGroupCount)
        return std::nullopt;
    // The sum is made in 64 bits so that a base near the 32-bit limit cannot overflow before the
    // test. The added byte is never negative, so only the upper limit needs checking.
    const std::int64_t file = std::int64_t{base} + tables.ExtensionGroups[group];
    if (file > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(file);
}

} // namespace Varnoth
