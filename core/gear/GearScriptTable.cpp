/*
 * Builds the opcode-to-handler table once, on first use, and hands every caller the same constant
 * instance, which the script interpreter indexes with the low byte of each script word.
 */
#include "core/gear/GearScriptTable.h"

#include "core/gear/SequenceSharedOps.h"

namespace Varnoth
{

void BuildGearScriptTable(FGearScriptTable& table)
{
    table = FGearScriptTable{};
    for (const std::uint8_t opcode : DoNothingOpcodeList)
        table.Set(opcode, &SequenceOps::NoOp);
    AddGearAnimationOps(table);
    AddGearFlowOps(table);
    AddGearMotionOps(table);
    AddGearExtraOps(table);
}

const FGearScriptTable& GetGearScriptTable()
{
    static const FGearScriptTable table = []
    {
        FGearScriptTable built;
        BuildGearScriptTable(built);
        return built;
    }();
    return table;
}

} // namespace Varnoth
