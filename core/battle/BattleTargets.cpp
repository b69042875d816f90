// Which combatants a combatant can aim at, and its default target.

#include "core/battle/BattleRulesState.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint16_t OutOfReach = 0xC001; // down (bits 14 and 15) or bit 0
constexpr std::uint8_t NoTarget = 255;

} // namespace

bool FBattleRulesState::IsValidTarget(std::uint8_t actor, std::uint8_t slot) const noexcept
{
    if (actor >= BattleSlotCount || slot >= BattleSlotCount)
        return false;
    if (SlotPresent[slot] == 0 || Slots[slot].Hidden != 0)
        return false;
    const FCombatant& c = Combatants[slot];
    if (c.InGear())
        return (c.Gear124[0] & OutOfReach) == 0;
    // On foot, the stage's route between the two places must be open; a place past the stage's table
    // counts as closed.
    const std::optional<std::uint8_t> route = Stage.GetStageCell(Slots[actor].Cell, Slots[slot].Cell, 0);
    if (!route || *route != 0)
        return false;
    return (c.Status() & OutOfReach) == 0;
}

std::uint8_t FBattleRulesState::OrderDefaultTargets(std::uint8_t slot)
{
    DefaultTargets.fill(NoTarget);
    DefaultTargetCount = 0;
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return NoTarget;
    }
    const bool party = slot < FirstEnemySlot;
    const std::size_t first = party ? FirstEnemySlot : 0;
    const std::size_t last = party ? BattleSlotCount : FirstEnemySlot;
    const std::uint8_t place = Slots[slot].Cell;

    // Those on the slot's own place first, each group in slot order.
    std::size_t count = 0;
    for (const bool samePlace : {true, false})
        for (std::size_t s = first; s < last && count < DefaultTargets.size(); ++s)
        {
            const auto candidate = static_cast<std::uint8_t>(s);
            if (IsValidTarget(slot, candidate) && (Slots[s].Cell == place) == samePlace)
                DefaultTargets[count++] = candidate;
        }
    DefaultTargetCount = static_cast<std::uint8_t>(count);
    if (count == 0)
        return NoTarget;

    // The weakest of those sharing the place goes first (of all when the first does not share it); the
    // earlier one wins a tie.
    const bool shared = Slots[DefaultTargets[0]].Cell == place;
    std::size_t weakest = 0;
    for (std::size_t i = 1; i < count; ++i)
    {
        const std::uint8_t s = DefaultTargets[i];
        if (shared && Slots[s].Cell != place)
            break;
        if (Combatants[s].Hp < Combatants[DefaultTargets[weakest]].Hp)
            weakest = i;
    }
    std::swap(DefaultTargets[0], DefaultTargets[weakest]);
    return DefaultTargets[0];
}

std::uint16_t FBattleRulesState::SlotBit(std::uint32_t slot) noexcept
{
    if (slot < 16)
        return static_cast<std::uint16_t>(1u << slot);
    if (slot < 32)
        return static_cast<std::uint16_t>(0x8000u >> (slot - 16));
    if (slot != 255)
        SetFault(EBattleFault::StackOrRange);
    return 0;
}

} // namespace Varnoth
