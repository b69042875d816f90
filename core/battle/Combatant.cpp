/*
 * Loads a 368-byte source record into an FCombatant and gives numbered access to its fields. Each
 * lookup is one template used by both the const and the mutable overload, so the two cannot drift
 * apart, and it hands out a pointer or reference into the combatant itself. A number outside a
 * table gives null from the pointer lookups and 0 from the value readers, while the status word
 * lookup falls back to a fixed word. No fault is raised here, so callers have to notice a bad
 * number themselves.
 */
#include "core/battle/Combatant.h"

#include "core/battle/RecordFields.h"

#include <type_traits>

namespace Varnoth
{

namespace
{

template <class TCombatant> auto* AmmoOf(TCombatant& c, std::uint32_t action) noexcept
{
    using TByte = std::remove_reference_t<decltype((c.Char112))>;
    // The double parentheses in decltype make the type follow the constness of c. The typed null
    // then has the same pointer type as the other results, which the conditional and the auto
    // return type need.
    TByte* none = nullptr;
    return action == 4 ? &c.Char112 : action == 5 ? &c.Char113 : none;
}

template <class TCombatant> auto* UsageCounterOf(TCombatant& c, std::uint32_t k) noexcept
{
    using TWord = std::remove_reference_t<decltype((c.Char124[0]))>;
    TWord* none = nullptr;
    // Counters 0-2 give Char124 words 10-12; counter 3 starts at Char150[0] and counter 6 ends at
    // Char150[3].
    if (k < 3)
        return &c.Char124[10 + k];
    return k < FCombatant::UsageCounterCount ? &c.Char150[k - 3] : none;
}

template <class TCombatant> auto* GearStatusTurnsOf(TCombatant& c, std::uint32_t k) noexcept
{
    using TByte = std::remove_reference_t<decltype((c.Extra20[0]))>;
    TByte* none = nullptr;
    if (k < 6)
        return &c.Extra20[k];
    // Counter 6 gives byte 11 and counter 7 byte 12. Bytes 6-10 are skipped; byte 6 is
    // GearLevelTurns.
    return k < FCombatant::GearStatusTurnCount ? &c.Extra20[k + 5] : none;
}

template <class TCombatant> auto* BytePropertyOf(TCombatant& c, std::uint32_t p) noexcept
{
    using TByte = std::remove_reference_t<decltype((c.Kind))>;
    TByte* none = nullptr;
    switch (p)
    {
    case 0:
        return &c.Char4;
    case 1:
        return &c.Kind;
    case 2:
        return &c.Gear60[0];
    case 3:
        return &c.Gear60[3];
    case 4:
    case 5:
    case 6:
        return &c.Char88[p - 4];
    case 7:
        return &c.Char42[3];
    case 8:
        return &c.Char88[5];
    case 9:
    case 10:
        // Property 8 has already taken Char88[5], so 9 and 10 step back to elements 3 and 4, and
        // 11 resumes at element 6.
        return &c.Char88[p - 6];
    case 11:
    case 12:
    case 13:
    case 14:
        return &c.Char88[p - 5];
    case 15:
    case 16:
    case 17:
    case 18:
        return &c.Char98[p - 13];
    case 19:
        return &c.Gear152;
    case 20:
        return &c.Gear18[0];
    case 21:
    case 22:
    case 23:
        return &c.Gear156[p - 21];
    default:
        return none;
    }
}

template <class TCombatant> auto* WordPropertyOf(TCombatant& c, std::uint32_t p) noexcept
{
    using TWord = std::remove_reference_t<decltype((c.Hp))>;
    TWord* none = nullptr;
    if (p == 0)
        return &c.HpMax;
    if (p == 1)
        return &c.Hp;
    // Each test relies on the ones before it: only 2-11 arrive here, so the index runs from 0 to
    // 9.
    if (p <= 11)
        return &c.Char124[p - 2];
    if (p == 12)
        return &c.Gear108;
    if (p <= 14)
        return &c.Gear110[p - 12];
    if (p <= 20)
        return &c.Gear124[p - 15];
    if (p == 21)
        return &c.Char52;
    if (p == 22)
        return &c.Char54;
    if (p == 23)
        return &c.Char56;
    return none;
}

template <class TCombatant> auto& StatusWordOf(TCombatant& c, std::uint32_t selector) noexcept
{
    if (selector == 122)
        return c.CommandBits;
    // Selector 126 gives word 1 and 140 gives word 8. An odd or outside selector is no error and
    // shares word 9.
    if (selector >= 124 && selector <= 140 && selector % 2 == 0)
        return c.Char124[(selector - 124) / 2];
    return c.Char124[9];
}

} // namespace

std::uint8_t* FCombatant::AmmoOfAction(std::uint32_t action) noexcept
{
    return AmmoOf(*this, action);
}
const std::uint8_t* FCombatant::AmmoOfAction(std::uint32_t action) const noexcept
{
    return AmmoOf(*this, action);
}
std::uint16_t* FCombatant::UsageCounter(std::uint32_t k) noexcept
{
    return UsageCounterOf(*this, k);
}
const std::uint16_t* FCombatant::UsageCounter(std::uint32_t k) const noexcept
{
    return UsageCounterOf(*this, k);
}
std::uint8_t* FCombatant::GearStatusTurns(std::uint32_t k) noexcept
{
    return GearStatusTurnsOf(*this, k);
}
const std::uint8_t* FCombatant::GearStatusTurns(std::uint32_t k) const noexcept
{
    return GearStatusTurnsOf(*this, k);
}

FCombatant ParseCombatantRecord(FCombatantSource source) noexcept
{
    FCombatant combatant;
    // The combatant starts zeroed and the visitor supplies each source position. The span's fixed
    // length covers the last field, which ends at byte 361.
    VisitCombatantFields(combatant, [&source](std::size_t at, auto& field)
                         { RecordFields::LoadField(source.data(), at, field); });
    return combatant;
}

std::uint8_t* CombatantByteProperty(FCombatant& combatant, std::uint32_t property) noexcept
{
    return BytePropertyOf(combatant, property);
}
const std::uint8_t* CombatantByteProperty(const FCombatant& combatant, std::uint32_t property) noexcept
{
    return BytePropertyOf(combatant, property);
}
std::uint16_t* CombatantWordProperty(FCombatant& combatant, std::uint32_t property) noexcept
{
    return WordPropertyOf(combatant, property);
}
const std::uint16_t* CombatantWordProperty(const FCombatant& combatant, std::uint32_t property) noexcept
{
    return WordPropertyOf(combatant, property);
}

std::uint16_t& CombatantStatusWord(FCombatant& combatant, std::uint32_t selector) noexcept
{
    return StatusWordOf(combatant, selector);
}
std::uint16_t CombatantStatusWord(const FCombatant& combatant, std::uint32_t selector) noexcept
{
    return StatusWordOf(combatant, selector);
}

std::uint8_t CombatantByteValue(const FCombatant& combatant, std::uint32_t property) noexcept
{
    const std::uint8_t* value = CombatantByteProperty(combatant, property);
    // A 0 from here may be a stored 0 or a bad number; only the pointer lookup tells them apart.
    return value != nullptr ? *value : std::uint8_t{0};
}

std::uint16_t CombatantWordValue(const FCombatant& combatant, std::uint32_t property) noexcept
{
    const std::uint16_t* value = CombatantWordProperty(combatant, property);
    return value != nullptr ? *value : std::uint16_t{0};
}

} // namespace Varnoth
