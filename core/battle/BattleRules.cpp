/*
 * Decides which character options count in this battle and which character a slot shows. The
 * options are worked out anew from the linked bytes and the formation on each request, and the
 * static SlotCharacter lets a holder of the rules state alone get the same answer as the host.
 */
#include "core/battle/BattleRules.h"

#include "core/state/TextCodeOptions.h"

namespace Varnoth
{

FTextCodeOptions BattleCharacterOptions(const FTextCodeOptions* options,
                                        const FBattleFormation& formation) noexcept
{
    if (options == nullptr)
        return {};
    FTextCodeOptions result = *options;
    // Either flag is enough. The caller's options stay as they are, and C and D pass through
    // unchanged.
    if ((formation.Flags() & (FBattleFormation::FixedCompanionsFlag | FBattleFormation::EventScriptFlag)) !=
        0)
        result.A = result.B = 0;
    return result;
}

bool IsAltLookSlot(const FBattleRulesState& state, const FTextCodeOptions& options, std::uint8_t slot,
                   std::uint8_t kind) noexcept
{
    // The slot test comes first so that Combatants is not indexed by a slot outside the party.
    return slot < PartySlotCount && kind == 1 && state.Combatants[slot].GearNumber() == 15 && options.D != 0;
}

std::uint8_t FBattleRules::SlotCharacter(std::uint8_t slot) const noexcept
{
    return SlotCharacter(State, slot);
}

std::uint8_t FBattleRules::SlotCharacter(const FBattleRulesState& state, std::uint8_t slot) noexcept
{
    if (slot >= BattleSlotCount)
        return NoCharacter;
    const std::uint8_t character = state.Slots[slot].Character;
    // Enemy slots return before the mapping, so an enemy numbered 9 stays 9 whatever the options
    // say.
    if (slot >= PartySlotCount)
        return character;
    return MapTextControlCode(state.GetCharacterOptions(), character);
}

FTextCodeOptions FBattleRulesState::GetCharacterOptions() const noexcept
{
    return BattleCharacterOptions(CharacterOptionBytes, Formation);
}

std::uint16_t FBattleRules::MaskLearnable(std::int32_t member, std::uint16_t mask) const noexcept
{
    return State.MaskLearnable(member, mask);
}

} // namespace Varnoth
