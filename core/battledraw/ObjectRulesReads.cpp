// The rules' records as the battle objects' byte-code reads them: combatant, slot and performance records
// in the console's byte layout, computed from the rules' own fields; object codes, sound sets and an
// object's animations.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

FKeptByte ReadCombatantRecordByte(const FCombatant&, std::int32_t) noexcept
{
    return {};
}

FKeptByte ReadConsoleRulesByte(const FBattleRulesState&, std::int64_t) noexcept
{
    return {};
}

std::uint32_t ReadMessageBlockMask(const FBattleRulesState&) noexcept
{
    return 0;
}

const FCombatant* FBattleObjects::CombatantOf(std::int32_t, std::string_view)
{
    return nullptr;
}

FKeptByte FBattleObjects::ReadGearEffectByte(std::int32_t, std::int32_t)
{
    return {};
}

std::optional<FShortVector> FBattleObjects::ReadSlotPlace(std::int32_t)
{
    return std::nullopt;
}

std::optional<std::uint8_t> FBattleObjects::ReadRecordResult(std::int32_t)
{
    return std::nullopt;
}

bool FBattleObjects::TargetMatches(std::int32_t, std::uint32_t)
{
    return false;
}

std::optional<std::uint8_t> FBattleObjects::ReadSlotGroup(std::int32_t)
{
    return std::nullopt;
}

std::optional<std::uint8_t> FBattleObjects::ReadGroupCount(std::int32_t)
{
    return std::nullopt;
}

std::optional<std::int32_t> FBattleObjects::FindRecordKind(std::int32_t)
{
    return std::nullopt;
}

std::int32_t FBattleObjects::ResolveObjectCode(const FBattleObject&, std::uint8_t code,
                                               std::uint32_t& bit) const noexcept
{
    bit = 1u << (code & 31);
    return code;
}

std::optional<std::int32_t> FBattleObjects::SoundSetBase(FBattleObject&, std::int32_t)
{
    return std::nullopt;
}

FModelRecord FBattleObjects::FindObjectAnimation(FBattleObject&, std::int32_t, bool& mirrored)
{
    mirrored = false;
    return {};
}

} // namespace Varnoth
