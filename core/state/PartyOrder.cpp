/*
 * Keeps the order in which the player arranged the party and applies it to the three party slots.
 * MakePartyOrder builds an order from the slots, and Parse and Serialize carry it through a packed
 * form of a count and three members. Members are stored in canonical form, so an order still fits
 * when a slot holds the other form of the same member. SlotOrder, on which OrderedSlots and
 * ArrangeSlots rest, falls back to plain slot order unless order and slots hold the same set of
 * members.
 */
#include "core/state/GameRecord.h"

#include <algorithm>
#include <optional>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t NoSlot = 255;

// 9 is another form of 2 and 10 of 6; 0 to 8 are themselves; anything else has no number.
std::optional<std::uint8_t> CanonicalMember(std::uint8_t slot) noexcept
{
    if (slot == 9)
        return 2;
    if (slot == 10)
        return 6;
    if (slot <= 8)
        return slot;
    return std::nullopt;
}

// The set of canonical members as bits 0 to 8.
std::uint32_t MemberSet(const std::uint8_t* bytes, std::size_t count) noexcept
{
    std::uint32_t set = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (const std::optional<std::uint8_t> member = CanonicalMember(bytes[i]))
            set |= 1u << *member;
    return set;
}

// The stored members: the first Count of them, Count held to 0 to 3.
std::size_t StoredCount(const FPartyOrder& order) noexcept
{
    return static_cast<std::size_t>(std::clamp<std::int32_t>(order.Count, 0, 3));
}

} // namespace

// Takes all or nothing: a count other than 2 or 3, a member above 8 or a repeated one gives the
// empty order. 9 and 10 are refused too, since a stored order holds canonical numbers.
FPartyOrder FPartyOrder::Parse(const FPacked& packed) noexcept
{
    const std::uint8_t count = packed[0];
    if (count != 2 && count != 3)
        return {};
    FPartyOrder order;
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t member = packed[1 + i];
        // The range test comes first and keeps the shift below the width of the set.
        if (member >= 9 || (seen >> member & 1) != 0)
            return {};
        seen |= 1u << member;
        order.Members[i] = member;
    }
    order.Count = count;
    return order;
}

FPartyOrder::FPacked FPartyOrder::Serialize() const noexcept
{
    FPacked packed{static_cast<std::uint8_t>(Count), 0, 0, 0};
    std::copy_n(Members.begin(), StoredCount(*this), packed.begin() + 1);
    return packed;
}

// Compares sets, so sequence, empty slots and alternate forms do not matter: members 4, 2 match
// slots {9, 255, 4}.
bool FPartyOrder::HoldsSameMembers(const FSlots& slots) const noexcept
{
    return !IsEmpty() &&
           MemberSet(Members.data(), StoredCount(*this)) == MemberSet(slots.data(), slots.size());
}

void FPartyOrder::ReplaceMember(std::uint8_t oldMember, std::uint8_t newMember) noexcept
{
    const std::optional<std::uint8_t> from = CanonicalMember(oldMember);
    const std::optional<std::uint8_t> to = CanonicalMember(newMember);
    if (!from || !to)
        return;
    const auto stored = Members.begin() + static_cast<std::ptrdiff_t>(StoredCount(*this));
    const auto place = std::find(Members.begin(), stored, *from);
    // The new member takes over the old one's place. Nothing changes if it is already stored,
    // which keeps members unique.
    if (place != stored && std::find(Members.begin(), stored, *to) == stored)
        *place = *to;
}

// Gives slot indexes, not members, with 255 after the last used one. Members 4, 2 over slots {2,
// 255, 4} give {2, 0, 255}.
FPartyOrder::FSlots FPartyOrder::SlotOrder(const FSlots& slots) const noexcept
{
    const std::size_t count = StoredCount(*this);
    if (count == 0 || MemberSet(Members.data(), count) != MemberSet(slots.data(), slots.size()))
        return {0, 1, 2};

    FSlots order{NoSlot, NoSlot, NoSlot};
    std::size_t used = 0;
    for (std::uint8_t i = 0; i < slots.size(); ++i)
        if (slots[i] != NoSlot)
            order[used++] = i;

    const auto position = [&](std::uint8_t index)
    {
        const std::optional<std::uint8_t> member = CanonicalMember(slots[index]);
        for (std::size_t p = 0; member && p < count; ++p)
            if (Members[p] == *member)
                return p;
        // A slot byte without a canonical number sorts behind the stored members.
        return count;
    };
    // Only the used indexes are sorted, as position would read past the slots for a 255. Stability
    // keeps slot order between equal positions.
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(used),
                     [&](std::uint8_t a, std::uint8_t b) { return position(a) < position(b); });
    return order;
}

FPartyOrder::FSlots FPartyOrder::OrderedSlots(const FSlots& slots) const noexcept
{
    const FSlots order = SlotOrder(slots);
    FSlots result{};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = order[i] < slots.size() ? slots[order[i]] : NoSlot;
    return result;
}

// Reorders members only among slots of the same group; empty slots and slots of a group other than
// 0 or 1 stay as they are. Slots {2, 4, 6} in groups {1, 0, 1} with order 4, 6, 2 become {6, 4,
// 2}: 6 and 2 share the group 1 slots and 4 keeps its own.
FPartyOrder::FSlots FPartyOrder::ArrangeSlots(const FSlots& slots, const FSlots& groups) const noexcept
{
    const FSlots order = SlotOrder(slots);
    FSlots result = slots;
    for (const std::uint8_t group : {std::uint8_t{1}, std::uint8_t{0}})
    {
        std::size_t next = 0;
        for (std::size_t s = 0; s < slots.size(); ++s)
        {
            if (slots[s] == NoSlot || groups[s] != group)
                continue;
            // The default order names empty slots too, and a short one ends in 255: neither gives a member.
            while (next < order.size() && (order[next] >= slots.size() || slots[order[next]] == NoSlot ||
                                           groups[order[next]] != group))
                ++next;
            if (next == order.size())
                break;
            result[s] = slots[order[next++]];
        }
    }
    return result;
}

FPartyOrder MakePartyOrder(const FPartyOrder::FSlots& slots, std::span<const std::uint8_t> arranged) noexcept
{
    const std::uint32_t members = MemberSet(slots.data(), slots.size());
    // Adds a byte's member only if the party holds it and the list does not yet, so three slots
    // can never yield more than three entries.
    const auto collect = [members](FPartyOrder& list, std::uint8_t byte)
    {
        const std::optional<std::uint8_t> member = CanonicalMember(byte);
        const auto end = list.Members.begin() + list.Count;
        if (member && (members >> *member & 1) != 0 && std::find(list.Members.begin(), end, *member) == end)
            list.Members[static_cast<std::size_t>(list.Count++)] = *member;
    };
    FPartyOrder player;
    for (const std::uint8_t byte : arranged)
        collect(player, byte);
    FPartyOrder own;
    // Party members the arrangement leaves out follow in slot order: slots {0, 9, 6} arranged as
    // {6} give 6, 0, 2.
    for (const std::uint8_t byte : slots)
    {
        collect(player, byte);
        collect(own, byte);
    }
    // An arrangement equal to plain slot order is returned as the empty order.
    return player == own ? FPartyOrder{} : player;
}

} // namespace Varnoth
