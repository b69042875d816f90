#include "core/battledraw/HudSheet.h"

namespace Varnoth
{

std::optional<std::int32_t> FBattleHudSheet::AppendFrameSprites(std::int32_t, std::int16_t, std::int16_t,
                                                                std::vector<FSheetSprite>&) const
{
    return std::nullopt;
}

TResult<FBattleHudSheet> ParseHudSheet(FBytes)
{
    return FError("not built");
}

TResult<FBattleHudSheet> ReadHudSheet(const FIso9660&, const FDiscFileIndex&)
{
    return FError("not built");
}

} // namespace Varnoth
