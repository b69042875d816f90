#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

FBattleObjects::FBattleObjects() : FNamedModule(BattleObjectsModuleName) {}

FBattleObjects::~FBattleObjects() = default;

bool FBattleObjects::IsOwnModel(const FGearMotionPack*) const
{
    return false;
}

void FBattleObject::Reset() {}

} // namespace Varnoth
