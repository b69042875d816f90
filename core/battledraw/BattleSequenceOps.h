#pragma once

// What the battle sequence handler families share: the battle interpreter hands every handler the
// objects' module and the current object's record, which the handlers take back as their own types; the
// objects that operand bytes name; and the root bone.

#include "core/battledraw/BattleObjects.h"
#include "core/gear/SequenceSharedOps.h"

#include <cstdint>

namespace Varnoth::BattleSequence
{

// The battle interpreter is the only caller of these handlers: its module is the battle's objects and its
// records are object records.
inline FBattleObjects& ObjectsOf(FNamedModule& module) noexcept
{
    return static_cast<FBattleObjects&>(module);
}
inline FBattleObject& ObjectOf(FSequencedModel& model) noexcept
{
    return static_cast<FBattleObject&>(model);
}

// The object an operand byte names for the record (249 and 253 itself, 252 its owner, 250 the stage,
// 247 and 248 its sub-objects, 254 the performer, 255 the first target), and its bit.
inline std::int32_t ResolveRef(const FBattleObjects& objects, const FBattleObject& self, std::uint8_t code,
                               std::uint32_t& bit) noexcept
{
    return objects.ResolveObjectCode(self, code, bit);
}
inline std::int32_t ResolveRef(const FBattleObjects& objects, const FBattleObject& self,
                               std::uint8_t code) noexcept
{
    std::uint32_t bit = 0;
    return objects.ResolveObjectCode(self, code, bit);
}

// The objects that ref operands may act on: the combatants, the special model and slot 12.
inline constexpr std::int32_t LastRefObject = 12;

// The root bone; null for a record without bones.
inline FBone* RootOf(FBattleObject& object) noexcept
{
    return object.Skeleton.empty() ? nullptr : &object.Skeleton[0];
}

} // namespace Varnoth::BattleSequence
