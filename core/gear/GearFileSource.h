#pragma once

// The source through which the battle, its show and the field's gear drawing read the battle's skeletal
// models: the opened disc and its file index (neither owned; both must outlive the source) and the
// Battle program's object tables.

#include "core/base/Result.h"
#include "core/gear/BattleModel.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/SceneModels.h"

#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

class FGearFileSource
{
  public:
    FGearFileSource(const FIso9660& disc, const FDiscFileIndex& index, FBattleObjectTables tables)
        : Disc(&disc), Index(&index), Tables(tables)
    {
    }

    const FBattleObjectTables& ObjectTables() const noexcept { return Tables; }

    TResult<FBattleModel> ReadGearVariant(std::int32_t gear, std::int32_t variant) const;
    TResult<FBattleModel> ReadSceneModels(std::int32_t scene, std::int64_t entry) const;
    TResult<FBattleModel> ReadSpecialModel(std::int32_t model) const;
    TResult<FSequenceExtension> ReadSequenceExtension(std::int32_t file) const;

  private:
    const FIso9660* Disc;
    const FDiscFileIndex* Index;
    FBattleObjectTables Tables;
};

// The tables read from the disc (ReadBattleObjectTables), their fault as it is.
TResult<FGearFileSource> OpenGearFileSource(const FIso9660& disc, const FDiscFileIndex& index);

} // namespace Varnoth
