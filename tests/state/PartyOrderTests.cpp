// The party order: its packed form, the member comparison by canonical numbers (9 as 2, 10 as 6), the
// slot order with the slots rearranged by it and within groups, the replacement of a member and the
// order the menu stores for an arrangement.

#include "core/state/GameRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnoth
{
namespace
{

using FSlots = FPartyOrder::FSlots;

// Builds an order exactly as listed, without checking for repeats or turning 9 and 10 into 2 and
// 6. The list must not be longer than Members, since the index is not checked.
FPartyOrder Order(std::initializer_list<std::uint8_t> members)
{
    FPartyOrder order;
    std::size_t i = 0;
    for (const std::uint8_t m : members)
        order.Members[i++] = m;
    order.Count = static_cast<std::int32_t>(members.size());
    return order;
}

// An order with a byte past its count, as a hand-made value may hold.
FPartyOrder WithStrayByte(FPartyOrder order, std::uint8_t stray)
{
    // Index 2 lies past the count only for an order of two members; with three it would replace a
    // real one.
    order.Members[2] = stray;
    return order;
}

TEST(PartyOrderTest, SlotOrderAndOrderedSlotsFollowTheStoredOrder)
{
    // SlotOrder holds slot indexes and Ordered the member bytes found in those slots. In both, 255
    // fills the places left over by empty slots.
    struct FCase
    {
        const char* Name;
        FPartyOrder Order;
        FSlots Slots;
        FSlots SlotOrder;
        FSlots Ordered;
    };
    // In the first case member 2 sits in slot 2 and member 0 in slot 0, so the indexes are {2, 0,
    // 255}. Members match by canonical number, but the slot's own byte is returned: order 6, 1, 4
    // over slots {4, 1, 10} gives {10, 1, 4}. When the members differ or no order is stored, the
    // slots keep their places, and an empty slot then keeps its index instead of 255.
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

TEST(PartyOrderTest, ArrangeSlotsMovesMembersOnlyWithinTheirGroup)
{
    // Groups gives one value per slot. Members trade places only among slots that share group 0 or
    // share group 1; a slot with another value is left alone.
    struct FCase
    {
        const char* Name;
        FPartyOrder Order;
        FSlots Slots;
        FSlots Groups;
        FSlots Arranged;
    };
    // With groups {7, 0, 0} member 1 stays in slot 0, while slots 1 and 2 hold 2 and 3 and take
    // them in stored order, giving {1, 3, 2}. Empty slots keep their position, unlike in
    // OrderedSlots: {0, 255, 2} becomes {2, 255, 0} here but {2, 0, 255} there.
    const FCase cases[] = {
        {"one group follows the order", Order({3, 2, 1}), {1, 2, 3}, {0, 0, 0}, {3, 2, 1}},
        {"group 1 alike", Order({3, 2, 1}), {1, 2, 3}, {1, 1, 1}, {3, 2, 1}},
        {"two groups keep apart", Order({3, 2, 1}), {1, 2, 3}, {1, 0, 1}, {3, 2, 1}},
        {"a slot alone in its group stays", Order({3, 2, 1}), {1, 2, 3}, {0, 1, 0}, {3, 2, 1}},
        {"order within group 1 only", Order({2, 1, 3}), {1, 2, 3}, {1, 1, 0}, {2, 1, 3}},
        {"another group value keeps its member", Order({3, 2, 1}), {1, 2, 3}, {0, 7, 0}, {3, 2, 1}},
        {"another group value, two moving", Order({3, 2, 1}), {1, 2, 3}, {7, 0, 0}, {1, 3, 2}},
        {"an empty slot stays empty", Order({2, 0}), {0, 255, 2}, {0, 0, 0}, {2, 255, 0}},
        {"9 counts as 2", Order({2, 0}), {9, 0, 255}, {0, 0, 0}, {9, 0, 255}},
        {"an empty order leaves the slots", FPartyOrder{}, {255, 4, 3}, {0, 0, 0}, {255, 4, 3}},
        {"other members leave the slots", Order({1, 0}), {0, 255, 5}, {1, 0, 1}, {0, 255, 5}},
        {"an empty slot in group 1 with the default order",
         FPartyOrder{},
         {255, 4, 3},
         {1, 1, 0},
         {255, 4, 3}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(c.Order.ArrangeSlots(c.Slots, c.Groups), c.Arranged) << c.Name;
}

TEST(PartyOrderTest, ParseTakesOnlyWholeOrdersOfDistinctMembers)
{
    // The packed form is a count byte followed by three member bytes.
    struct FCase
    {
        FPartyOrder::FPacked Packed;
        FPartyOrder Parsed;
    };
    // A count other than 2 or 3 gives the empty order, and so does a bad or repeated member within
    // the count. The third member byte matters only for a count of 3: 255 there is ignored after a
    // count of 2, while 200 spoils an order of three.
    const FCase cases[] = {
        {{1, 3, 0, 0}, {}}, // a count of 1
        {{3, 2, 2, 5}, {}}, // a repeated member
        {{2, 9, 1, 0}, {}}, // 9 is no stored member
        {{3, 0, 1, 8}, Order({0, 1, 8})},
        {{2, 4, 1, 7}, Order({4, 1})}, // the byte past the count is not read
        {{2, 4, 1, 255}, Order({4, 1})},
        {{3, 4, 1, 200}, {}},
        {{4, 0, 1, 2}, {}},
        {{0, 0, 0, 0}, {}},
        {{0, 1, 2, 3}, {}},
        {{255, 1, 2, 3}, {}},
    };
    // The bytes are cast to int because a stream would print them as characters.
    for (const FCase& c : cases)
        EXPECT_EQ(FPartyOrder::Parse(c.Packed), c.Parsed) << int(c.Packed[0]) << " " << int(c.Packed[1]);
}

TEST(PartyOrderTest, SerializeWritesTheCountThenTheMembersAndReadsBack)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(FPartyOrder{}.Serialize(), (FPartyOrder::FPacked{0, 0, 0, 0}));
    EXPECT_EQ(Order({4, 1}).Serialize(), (FPartyOrder::FPacked{2, 4, 1, 0}));
    EXPECT_EQ(Order({8, 0, 3}).Serialize(), (FPartyOrder::FPacked{3, 8, 0, 3}));
    // The stray 6 lies past the count and must be written as 0, so equal orders pack to equal
    // bytes.
    EXPECT_EQ(WithStrayByte(Order({4, 1}), 6).Serialize(), (FPartyOrder::FPacked{2, 4, 1, 0}));
    // The empty order packs to four zeros, and Parse turns a count of 0 back into the empty order.
    for (const FPartyOrder& order : {FPartyOrder{}, Order({4, 1}), Order({2, 0, 1}), Order({8, 7, 6})})
        EXPECT_EQ(FPartyOrder::Parse(order.Serialize()), order);
}

TEST(PartyOrderTest, HoldsSameMembersComparesCanonicalMemberSets)
{
    struct FCase
    {
        const char* Name;
        FPartyOrder Order;
        FSlots Slots;
        bool Same;
    };
    // Position plays no part, but the sets must match in full: an order of 1, 0, 5 is not the same
    // as slots holding just 0 and 1. An empty order does not match even an empty party.
    const FCase cases[] = {
        {"the same three", Order({2, 0, 1}), {0, 1, 2}, true},
        {"two and an empty slot", Order({2, 0}), {0, 255, 2}, true},
        {"9 counts as 2", Order({2, 0}), {9, 0, 255}, true},
        {"10 counts as 6", Order({6, 3, 4}), {4, 10, 3}, true},
        {"another member", Order({1, 0}), {0, 1, 5}, false},
        {"a member short", Order({1, 0, 5}), {0, 1, 255}, false},
        {"no order stored", FPartyOrder{}, {255, 255, 255}, false},
        {"a byte without a number takes no part", Order({5, 2}), {2, 77, 5}, true},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(c.Order.HoldsSameMembers(c.Slots), c.Same) << c.Name;
}

TEST(PartyOrderTest, ReplaceMemberPutsTheNewMemberInTheOldOnesPlace)
{
    struct FCase
    {
        const char* Name;
        FPartyOrder Order;
        std::uint8_t Old;
        std::uint8_t New;
        FPartyOrder After;
    };
    // Both arguments are compared by canonical number and the new member is stored that way, so
    // replacing 9 by 4 in {2, 0, 1} gives {4, 0, 1}, and a new 10 is stored as 6. The order stays
    // as it was when the new member is already in it, which would make a repeat, when the old one
    // is not found within the count, or when either has no canonical number.
    const FCase cases[] = {
        {"in place", Order({2, 0, 1}), 0, 5, Order({2, 5, 1})},
        {"old given as 9", Order({2, 0, 1}), 9, 4, Order({4, 0, 1})},
        {"new given as 10", Order({2, 0}), 0, 10, Order({2, 6})},
        {"new already in the order", Order({2, 0, 1}), 0, 1, Order({2, 0, 1})},
        {"new as another form of a member", Order({2, 0}), 0, 9, Order({2, 0})},
        {"old not in the order", Order({2, 0}), 3, 4, Order({2, 0})},
        {"old past the count", WithStrayByte(Order({2, 0}), 7), 7, 4, WithStrayByte(Order({2, 0}), 7)},
        {"new without a number", Order({2, 0}), 0, 255, Order({2, 0})},
        {"old without a number", Order({2, 0}), 11, 4, Order({2, 0})},
        {"empty order", FPartyOrder{}, 0, 4, FPartyOrder{}},
    };
    for (const FCase& c : cases)
    {
        // ReplaceMember changes the order in place, so it works on a copy and the case stays
        // const.
        FPartyOrder order = c.Order;
        order.ReplaceMember(c.Old, c.New);
        EXPECT_EQ(order, c.After) << c.Name;
    }
}

TEST(PartyOrderTest, MakePartyOrderStoresOnlyAnArrangementThatDiffers)
{
    // Arranged is a vector because the list may be longer than the party, with repeats or members
    // the slots lack.
    struct FCase
    {
        const char* Name;
        FSlots Slots;
        std::vector<std::uint8_t> Arranged;
        FPartyOrder Order;
    };
    // An empty order is expected when the result equals the slots' own order or the party has
    // fewer than two members. For slots {0, 1, 2} and the list {1, 1, 9, 2}, 1 is taken once, 9
    // counts as 2, the last 2 is a repeat, and the unlisted 0 follows, giving {1, 2, 0}. Arranging
    // only 3 in {3, 5, 1} leaves 5 and 1 to follow in slot order, which changes nothing, so no
    // order is stored.
    const FCase cases[] = {
        {"the slots' own order", {0, 1, 2}, {0, 1, 2}, {}},
        {"rearranged", {0, 1, 2}, {2, 0, 1}, Order({2, 0, 1})},
        {"a member the slots lack is left out", {0, 4, 255}, {4, 7, 0}, Order({4, 0})},
        {"members not arranged follow in slot order", {3, 5, 1}, {1}, Order({1, 3, 5})},
        {"only the first member arranged", {3, 5, 1}, {3}, {}},
        {"forms compared canonically", {9, 0, 10}, {6, 10, 2, 0}, Order({6, 2, 0})},
        {"repeats taken once", {0, 1, 2}, {1, 1, 9, 2}, Order({1, 2, 0})},
        {"nothing arranged", {4, 255, 3}, {}, {}},
        {"an empty party", {255, 255, 255}, {0, 1}, {}},
        {"a single member", {255, 6, 255}, {6}, {}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(MakePartyOrder(c.Slots, c.Arranged), c.Order) << c.Name;
}

} // namespace
} // namespace Varnoth
