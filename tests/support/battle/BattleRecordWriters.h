#pragma once

// The battle's console records written from the rules' form (ability and item records of the battle
// data, combatant source records of scenes and of the party), and records whose fields differ from each
// other and from seed to seed, for fixtures that must show a misplaced field.

#include "core/base/Bytes.h"
#include "core/battle/BattleDataFile.h"
#include "core/battle/Combatant.h"

#include <cstdint>

namespace Varnoth::Test
{

// The disc forms: 40, 16 and 368 bytes, the bytes no field takes 0.
FBytes WriteAbilityRecord(const FAbilityRecord& record);
FBytes WriteItemRecord(const FItemRecord& record);
FBytes WriteCombatantRecord(const FCombatant& combatant);

// Records whose every field holds a value of the seed's pattern (spare bytes stay 0).
FAbilityRecord MakeTestAbility(std::uint32_t seed);
FItemRecord MakeTestItem(std::uint32_t seed);
FCombatant MakeTestCombatant(std::uint32_t seed);

} // namespace Varnoth::Test
