// Battle sequence opcodes of the run's flow: waits, branches, loops, starts and flags. So far the
// handlers the gear scripts share.
#include "core/battledraw/BattleObjects.h"
#include "core/gear/SequenceSharedOps.h"

namespace Varnoth
{

void AddBattleFlowOps(FBattleSequenceTable& table)
{
    table.Set(32, &SequenceOps::WaitTracksDone);
    table.Set(33, &SequenceOps::WaitKeyDone);
    table.Set(48, &SequenceOps::LoopStart);
    table.Set(108, &SequenceOps::NoOp);
}

} // namespace Varnoth
