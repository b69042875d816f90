#pragma once

// The combatant slots of a battle: 0-2 the party, 3-10 the eight enemies.

#include <cstddef>

namespace Varnoth
{

inline constexpr std::size_t BattleSlotCount = 11;
inline constexpr std::size_t PartySlotCount = 3;
inline constexpr std::size_t EnemySlotCount = 8;
inline constexpr std::size_t FirstEnemySlot = PartySlotCount;

} // namespace Varnoth
