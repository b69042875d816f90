#include "core/battle/BattleRules.h"

namespace Varnoth
{

FTextCodeOptions BattleCharacterOptions(const FTextCodeOptions* options,
                                        const FBattleFormation& formation) noexcept
{
    if (options == nullptr)
        return {};
    FTextCodeOptions result = *options;
    if ((formation.Flags() & (FBattleFormation::FixedCompanionsFlag | FBattleFormation::EventScriptFlag)) !=
        0)
        result.A = result.B = 0;
    return result;
}

bool IsAltLookSlot(const FBattleRulesState& state, const FTextCodeOptions& options, std::uint8_t slot,
                   std::uint8_t kind) noexcept
{
    return slot < PartySlotCount && kind == 1 && state.Combatants[slot].GearNumber() == 15 && options.D != 0;
}

} // namespace Varnoth
