// Battle sequence opcodes that call the show, drive the model camera and read the stage. None is built
// yet: their slots stay empty, and a run parks on them.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

void AddBattleStageOps(FBattleSequenceTable&) {}

} // namespace Varnoth
