#include "core/battledraw/BattleSpriteCells.h"

namespace Varnoth
{

std::string CellsName(std::int32_t)
{
    return {};
}

std::string AttacksCellsName(std::int32_t)
{
    return {};
}

FCellNamer SectionCellsName(std::int32_t)
{
    return CellsName;
}

void VisitCells(const FSpriteFile&, const FSpriteFilePlace&, const FCellNamer&, const FCellVisit&, const FVram*,
                bool)
{
}

FOptionalError ForEachBattleCharacterCell(const FBattleSpriteFiles&, std::int32_t, const FCellVisit&)
{
    return FError("not built");
}

FOptionalError ForEachBattleCommonEffectCell(const FBattleSpriteFiles&, const FCellVisit&)
{
    return FError("not built");
}

FOptionalError ForEachBattleEffectCell(const FBattleSpriteFiles&, std::int32_t, const FCellVisit&)
{
    return FError("not built");
}

FOptionalError ForEachBattleSceneSpriteCell(const FBattleSceneGraphics&, const FCellVisit&)
{
    return FError("not built");
}

} // namespace Varnoth
