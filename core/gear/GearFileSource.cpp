/*
 * Binds the disc, its file index and the object tables into one source: each read hands them on to
 * the free function of the same name, so results and faults pass through unchanged.
 */
#include "core/gear/GearFileSource.h"

namespace Varnoth
{

TResult<FBattleModel> FGearFileSource::ReadGearVariant(std::int32_t gear, std::int32_t variant) const
{
    // Without the qualifier, name look-up would stop at this member, whose parameters differ.
    return Varnoth::ReadGearVariant(*Disc, *Index, Tables, gear, variant);
}

TResult<FBattleModel> FGearFileSource::ReadSceneModels(std::int32_t scene, std::int64_t entry) const
{
    return Varnoth::ReadSceneModels(*Disc, *Index, scene, entry);
}

TResult<FBattleModel> FGearFileSource::ReadSpecialModel(std::int32_t model) const
{
    return Varnoth::ReadSpecialModel(*Disc, *Index, model);
}

TResult<FSequenceExtension> FGearFileSource::ReadSequenceExtension(std::int32_t file) const
{
    return Varnoth::ReadSequenceExtension(*Disc, *Index, file);
}

TResult<FGearFileSource> OpenGearFileSource(const FIso9660& disc, const FDiscFileIndex& index)
{
    TResult<FBattleObjectTables> tables = ReadBattleObjectTables(disc, index);
    // No source exists without its tables; their fault is moved out as it is.
    if (!tables)
        return std::move(tables).Error();
    return FGearFileSource(disc, index, *tables);
}

} // namespace Varnoth
