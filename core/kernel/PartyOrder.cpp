/*
 * Sorts the three party slots by the stored member list, provided both name the same set of
 * members; otherwise the slots keep their order. SlotOrder works in slot indices, and OrderedSlots
 * turns those into slot values.
 */
#include "core/kernel/GameRecord.h"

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
    // Duplicates fall together and empty slots add nothing, so only membership is compared, not
    // order or number.
    std::uint32_t set = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (const std::optional<std::uint8_t> member = CanonicalMember(bytes[i]))
            set |= 1u << *member;
    return set;
}

} // namespace

FPartyOrder::FSlots FPartyOrder::SlotOrder(const FSlots& slots) const noexcept
{
    const std::size_t count = static_cast<std::size_t>(std::clamp<std::int32_t>(Count, 0, 3));
    if (count == 0 || MemberSet(Members.data(), count) != MemberSet(slots.data(), slots.size()))
        return {0, 1, 2};

    // Filled slots move to the front and the rest stay 255: {255, 3, 255} starts as {1, 255, 255}.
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
        return count;
    };
    // With members {4, 0, 2} and slots {0, 9, 4} the positions are 1, 2 and 0, giving {2, 0, 1}.
    // Equal positions keep slot order.
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(used),
                     [&](std::uint8_t a, std::uint8_t b) { return position(a) < position(b); });
    return order;
}

FPartyOrder::FSlots FPartyOrder::OrderedSlots(const FSlots& slots) const noexcept
{
    const FSlots order = SlotOrder(slots);
    FSlots result{};
    // The slot's own form is kept, so that example yields {4, 0, 9}; index 255 stays an empty
    // slot.
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = order[i] < slots.size() ? slots[order[i]] : NoSlot;
    return result;
}

} // namespace Varnoth
