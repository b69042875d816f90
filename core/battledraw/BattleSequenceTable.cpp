// The battle sequence interpreter's handler table, built once per process by its four families.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

void BuildBattleSequenceTable(FBattleSequenceTable& table)
{
    table = FBattleSequenceTable{};
    AddBattleFlowOps(table);
    AddBattleMotionOps(table);
    AddBattleAnimationOps(table);
    AddBattleStageOps(table);
}

const FBattleSequenceTable& GetBattleSequenceTable()
{
    // A function-local static is initialised once, and other threads wait for it.
    static const FBattleSequenceTable table = []
    {
        FBattleSequenceTable built;
        BuildBattleSequenceTable(built);
        return built;
    }();
    return table;
}

} // namespace Varnoth
