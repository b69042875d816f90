// Battle sequence opcodes of the bones: bone tracks, records and poses. So far the handlers the gear
// scripts share.
#include "core/battledraw/BattleObjects.h"
#include "core/gear/SequenceSharedOps.h"

namespace Varnoth
{

void AddBattleAnimationOps(FBattleSequenceTable& table)
{
    table.Set(10, &SequenceOps::StopBoneTracks);
    table.Set(11, &SequenceOps::ResetBones);
    table.Set(13, &SequenceOps::StopBoneRotation);
    table.Set(14, &SequenceOps::StopBoneTranslation);
}

} // namespace Varnoth
