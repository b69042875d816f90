#pragma once

// The battle's rules host: the links the battle program hands it and the rules state it owns. So far it
// answers the questions of the set-up and the HUD about how characters are shown; its phases come with
// the rest of the battle's rules.

#include "core/battle/BattleInput.h"
#include "core/battle/BattleRulesLinks.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameRecord.h"

#include <cstdint>

namespace Varnoth
{

// The character options as the battle reads them: the console context's four bytes, with bytes 0 and 1
// read as 0 while the formation has fixed companions or an event script (flag bits 4 and 5); all 0
// without them.
FTextCodeOptions BattleCharacterOptions(const FTextCodeOptions* options,
                                        const FBattleFormation& formation) noexcept;

// True only for a party slot 0-2 asked with kind 1 whose gear is 15 while option byte 3 is set.
bool IsAltLookSlot(const FBattleRulesState& state, const FTextCodeOptions& options, std::uint8_t slot,
                   std::uint8_t kind) noexcept;

class FBattleRules
{
  public:
    explicit FBattleRules(const FBattleRulesLinks& links) noexcept : Links(links)
    {
        State.CharacterOptionBytes = links.CharacterOptions;
    }

    FTextCodeOptions GetCharacterOptions() const noexcept { return State.GetCharacterOptions(); }
    bool IsAltLookSlot(std::uint8_t slot, std::uint8_t kind) const noexcept
    {
        return Varnoth::IsAltLookSlot(State, GetCharacterOptions(), slot, kind);
    }
    // The character a slot shows: an enemy slot's own; a party slot's passed through the character options
    // (character 9 shows as 2 while option byte 0 is set, 10 as 6 while byte 1 is); 127 past slot 10.
    std::uint8_t SlotCharacter(std::uint8_t slot) const noexcept;
    // The mask limited to the member's learnable entries of the growth table; unchanged without a table.
    std::uint16_t MaskLearnable(std::int32_t member, std::uint16_t mask) const noexcept;
    // The show's answers to the battle events: instruction 35's exchange is done (actor n's Handshake 1),
    // and what an event asked of slot n is finished (its SlotBusy entry cleared); n of 16 or more is
    // ignored.
    static void MarkSlot(FBattleRulesState& state, std::uint32_t n) noexcept;
    static void ClearSlotFlag(FBattleRulesState& state, std::uint32_t n) noexcept;
    // What the set-up takes of the console context.
    FBattlePartyContext PartyContext() const noexcept
    {
        return {GetCharacterOptions(), Links.PartyOrder != nullptr ? *Links.PartyOrder : FPartyOrder{}};
    }

    FBattleRulesLinks Links;
    FBattleRulesState State;
    FBattleInputWait InputWait;
};

} // namespace Varnoth
