#pragma once

// The combatant slots of a battle: 0-2 the party, 3-10 the eight enemies.

#include <cstddef>
#include <cstdint>

namespace Varnoth
{

inline constexpr std::size_t BattleSlotCount = 11;
inline constexpr std::size_t PartySlotCount = 3;
inline constexpr std::size_t EnemySlotCount = 8;
inline constexpr std::size_t FirstEnemySlot = PartySlotCount;

// Whether a slot number names a combatant (0-10).
constexpr bool IsCombatantSlot(std::int32_t slot) noexcept
{
    return slot >= 0 && slot < static_cast<std::int32_t>(BattleSlotCount);
}

} // namespace Varnoth
