// Battle sequence opcodes of the root's motion: turns, velocities and distances. So far the handlers the
// gear scripts share.
#include "core/battledraw/BattleObjects.h"
#include "core/gear/SequenceSharedOps.h"

namespace Varnoth
{

void AddBattleMotionOps(FBattleSequenceTable& table)
{
    table.Set(66, &SequenceOps::TurnToTarget);
    table.Set(67, &SequenceOps::YawToTarget);
}

} // namespace Varnoth
