#include "core/battledraw/SceneModelEntry.h"

#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

FSceneModelResult LoadSceneModelEntry(FBattleObjects&, const FBattleSceneGraphics&, std::int32_t, std::int16_t,
                                      std::array<std::uint8_t, 11>&)
{
    return {};
}

} // namespace Varnoth
