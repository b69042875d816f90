// The party order's slot order and ordered slots: members compared by their canonical numbers, empty
// slots kept last, an order that holds other members leaving the slots as they are.

#include "core/kernel/GameRecord.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using FSlots = FPartyOrder::FSlots;

FPartyOrder Order(std::initializer_list<std::uint8_t> members)
{
    FPartyOrder order;
    std::size_t i = 0;
    for (const std::uint8_t m : members)
        order.Members[i++] = m;
    order.Count = static_cast<std::int32_t>(members.size());
    return order;
}

TEST(PartyOrderTest, SlotOrderAndOrderedSlotsFollowTheStoredOrder)
{
    struct FCase
    {
        const char* Name;
        FPartyOrder Order;
        FSlots Slots;
        FSlots SlotOrder;
        FSlots Ordered;
    };
    const FCase cases[] = {
        {"two members, an empty slot between", Order({2, 0}), {0, 255, 2}, {2, 0, 255}, {2, 0, 255}},
        {"9 counts as 2", Order({2, 0}), {9, 0, 255}, {0, 1, 255}, {9, 0, 255}},
        {"10 counts as 6", Order({6, 1, 4}), {4, 1, 10}, {2, 1, 0}, {10, 1, 4}},
        {"other members: the default", Order({1, 0}), {0, 1, 5}, {0, 1, 2}, {0, 1, 5}},
        {"no order stored: the default", FPartyOrder{}, {4, 255, 3}, {0, 1, 2}, {4, 255, 3}},
        {"three members reversed", Order({3, 2, 1}), {1, 2, 3}, {2, 1, 0}, {3, 2, 1}},
        // A slot byte with no canonical number is no member and takes no part in the comparison.
        {"a byte above 10", Order({5, 2}), {2, 77, 5}, {2, 0, 1}, {5, 2, 77}},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(c.Order.SlotOrder(c.Slots), c.SlotOrder) << c.Name;
        EXPECT_EQ(c.Order.OrderedSlots(c.Slots), c.Ordered) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
