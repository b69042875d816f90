#include "core/battledraw/GearPlaceCopies.h"

namespace Varnoth
{

void CopyGearPlaces(FVram&, const FBattleObjectTables&, std::int32_t, FVramImage&) {}

} // namespace Varnoth
