// The item lists' adding rule and the New Game+ categories carried from a clear save into a new game.

#include "core/kernel/GameState.h"
#include "core/kernel/StateCategories.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnoth
{
namespace
{

// A place in a list: At indexes the item span and the count span alike, so the two stay in step.
struct FEntry
{
    std::size_t At;
    std::uint8_t Item;
    std::uint8_t Count;
};

// List `list` with every entry taken (item 200, count 1), then the given entries.
FGameState ListState(std::int32_t list, const std::vector<FEntry>& entries)
{
    FGameState state;
    // Item 200 with count 1 leaves no place free and none holding the items under test, so a
    // case's Before alone decides where an add can go.
    std::fill(GetStateSpan(state, list).begin(), GetStateSpan(state, list).end(), std::uint8_t{200});
    std::fill(GetStateSpanAlt(state, list).begin(), GetStateSpanAlt(state, list).end(), std::uint8_t{1});
    for (const FEntry& e : entries)
    {
        GetStateSpan(state, list)[e.At] = e.Item;
        GetStateSpanAlt(state, list)[e.At] = e.Count;
    }
    return state;
}

TEST(StateCategoriesTest, AddToStateListAddsToTheHeldEntryElseTheFirstFreeOneCappedAt99)
{
    struct FCase
    {
        const char* Name;
        std::int32_t List;
        std::vector<FEntry> Before;
        std::uint8_t Item;
        std::uint8_t Count;
        std::vector<FEntry> After; // the entries that change
    };
    // A zero in either the item or the count makes an entry free, so item 7 with count 0 is not
    // held: the third case passes entry 1 and adds to entry 5. 50 + 60 = 110 is cut to 99.
    const FCase cases[] = {
        {"50 and 60 make 99", 0, {{4, 7, 50}}, 7, 60, {{4, 7, 99}}},
        {"a sum below the cap", 1, {{9, 7, 5}, {2, 0, 0}}, 7, 2, {{9, 7, 7}}},
        {"a held entry before a free one", 4, {{1, 7, 0}, {5, 7, 3}}, 7, 1, {{5, 7, 4}}},
        {"the first free entry by count 0", 2, {{6, 9, 0}, {8, 0, 0}}, 7, 3, {{6, 7, 3}}},
        {"the first free entry by item 0", 3, {{3, 0, 5}, {8, 9, 0}}, 7, 3, {{3, 7, 3}}},
        {"a new entry capped", 0, {{149, 0, 0}}, 7, 150, {{149, 7, 99}}},
        {"a full list stays", 0, {}, 7, 3, {}},
        {"the last entry of list 2", 2, {{199, 0, 0}}, 9, 1, {{199, 9, 1}}},
    };
    for (const FCase& c : cases)
    {
        FGameState state = ListState(c.List, c.Before);
        // Starting from a copy of the whole state lets the comparison catch a write to another
        // entry or list too.
        FGameState expected = state;
        for (const FEntry& e : c.After)
        {
            GetStateSpan(expected, c.List)[e.At] = e.Item;
            GetStateSpanAlt(expected, c.List)[e.At] = e.Count;
        }
        AddToStateList(state, c.List, c.Item, c.Count);
        EXPECT_EQ(state, expected) << c.Name;
    }
    // A list number outside 0-4 must leave the state untouched.
    for (const std::int32_t list : {-1, 5, 1 << 30})
    {
        FGameState state;
        AddToStateList(state, list, 7, 3);
        EXPECT_EQ(state, FGameState{}) << list;
    }
}

} // namespace
} // namespace Varnoth
