// The item lists' adding rule and the New Game+ categories carried from a clear save into a new game.

#include "core/state/GameState.h"
#include "core/state/StateCategories.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace Varnoth
{
namespace
{

// One slot of a list. Items and counts live in two parallel spans, and At indexes both.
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
    // With item 200 and count 1 everywhere, no slot is free and none holds the items 7 and 9 that
    // the cases add. A case therefore controls exactly which slots can be chosen.
    std::fill(GetStateSpan(state, list).begin(), GetStateSpan(state, list).end(), std::uint8_t{200});
    std::fill(GetStateSpanAlt(state, list).begin(), GetStateSpanAlt(state, list).end(), std::uint8_t{1});
    for (const FEntry& e : entries)
    {
        GetStateSpan(state, list)[e.At] = e.Item;
        GetStateSpanAlt(state, list)[e.At] = e.Count;
    }
    return state;
}

// A slot is held when it has the item and a count above 0, and free when either its item or its
// count is 0. A held slot wins over any free one, wherever the two stand in the list.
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
    // In the third case slot 1 names item 7 but has count 0, so it is free and slot 5 goes from 3
    // to 4. In the fifth, slot 3 has item 0 with a stale count of 5, which is replaced by 3 rather
    // than added to.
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
        // The copy is made before the call and changed only in the slots of After. Comparing whole
        // states then also catches a write to another slot or list.
        FGameState expected = state;
        for (const FEntry& e : c.After)
        {
            GetStateSpan(expected, c.List)[e.At] = e.Item;
            GetStateSpanAlt(expected, c.List)[e.At] = e.Count;
        }
        AddToStateList(state, c.List, c.Item, c.Count);
        EXPECT_EQ(state, expected) << c.Name;
    }
    // Lists run from 0 to 4. Numbers on either side of that, and one far beyond, must leave the
    // state untouched.
    for (const std::int32_t list : {-1, 5, 1 << 30})
    {
        FGameState state;
        AddToStateList(state, list, 7, 3);
        EXPECT_EQ(state, FGameState{}) << list;
    }
}

namespace Support = Varnoth::Test;

// The count of an item over all entries of a list.
int CountOf(const FGameState& state, std::int32_t list, std::uint8_t item)
{
    // An int, because several slots of the same item could add up to more than a byte holds.
    int count = 0;
    for (std::size_t k = 0; k < GetStateSpan(state, list).size(); ++k)
        if (GetStateSpan(state, list)[k] == item)
            count += GetStateSpanAlt(state, list)[k];
    return count;
}

// Choices with a single category switched on, named by a pointer to member. The others keep their
// defaults, so whatever else changes in a test was carried by mistake.
FCarriedCategories Only(std::uint8_t FCarriedCategories::*choice)
{
    FCarriedCategories choices;
    choices.*choice = 1;
    return choices;
}

// A finished game: characters 0, 2, 6 and 9 with what they wear, 0 and 2 piloting gear 3, 6 gear 5, and
// a few entries of every list.
FGameRecord ClearSave(std::uint16_t flags)
{
    const Support::FTestMember members[] = {{.Character = 0, .Gear = 3},
                                            {.Character = 2, .Gear = 3},
                                            {.Character = 6, .Gear = 5},
                                            {.Character = 9}};
    FGameRecord record;
    // Character 9 has a record but is not among the three given here. Its weapon 19 and accessory
    // 29 are expected to be carried all the same.
    record.State = Support::MakePartyState(members, {0, 2, 6});
    const auto wear =
        [&](std::int32_t character, std::uint8_t weapon, std::array<std::uint8_t, 3> accessories)
    {
        // A view into the record, so the writes below change the state itself.
        const FMutableByteSpan bytes = Support::CharacterRecordOf(record.State, character);
        bytes[StateLayout::CharacterWeapon] = weapon;
        std::copy(accessories.begin(), accessories.end(), bytes.begin() + StateLayout::CharacterAccessory);
    };
    // The 0 and the 255 mean that nothing is worn in those two places, and neither may turn up as
    // an item in the new game.
    wear(0, 10, {20, 0, 255});
    wear(2, 12, {22, 22, 0});
    wear(6, 16, {26, 0, 0});
    wear(9, 19, {29, 0, 0});
    for (const auto& [gear, weapon, accessory] : {std::tuple{3, 33, 43}, std::tuple{5, 35, 45}})
    {
        const FMutableByteSpan bytes = Support::GearRecordOf(record.State, gear);
        bytes[StateLayout::GearWeapon] = static_cast<std::uint8_t>(weapon);
        bytes[StateLayout::GearAccessory] = static_cast<std::uint8_t>(accessory);
        // The first and third accessory places get the same item, so one gear carries its
        // accessory twice.
        bytes[StateLayout::GearAccessory + 2] = static_cast<std::uint8_t>(accessory);
    }
    Support::SetStateItem(record.State, 1, 0, 10, 2);  // the worn weapon once more, in the list
    Support::SetStateItem(record.State, 1, 1, 0, 5);   // item 0 carries nothing
    Support::SetStateItem(record.State, 2, 0, 255, 5); // nor does 255
    Support::SetStateItem(record.State, 3, 4, 60, 0);  // nor an entry of count 0
    Support::SetStateItem(record.State, 4, 9, 61, 3);
    SetFlags8891(record.State, flags);
    // A sum that no new game starts with, so gold that crosses over unasked is noticed.
    SetGold(record.State, 123456);
    return record;
}

// Worn things go to the list of their kind: weapons of characters to list 1, their accessories to
// 2, weapons of gears to 3 and their accessories to 4. What a departed character wore stays
// behind, and a gear comes along as long as one of its pilots does.
TEST(StateCategoriesTest, EquipmentCarriesListsWornItemsAndEachGearOnce)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        int Twelve;    // character 2's weapon
        int TwentyTwo; // character 2's accessory, worn twice
        int Sixteen;   // character 6's weapon
        int GearFive;  // the weapon of gear 5, piloted by character 6 alone
    };
    // Bit 0x2000 marks character 2 as gone and bit 0x1000 character 6. Without character 2, gear 3
    // still comes, since character 0 pilots it too; without character 6 nobody is left to bring
    // gear 5.
    const FCase cases[] = {
        {"everyone", 0x0000, 1, 2, 1, 1},
        {"character 2 left", 0x2000, 0, 0, 1, 1},
        {"character 6 left", 0x1000, 1, 2, 0, 0},
        {"both left", 0x3000, 0, 0, 0, 0},
    };
    for (const FCase& c : cases)
    {
        const FGameRecord source = ClearSave(c.Flags);
        FGameRecord destination;
        // The new game already owns 98 of weapon 33, which must be added to and not overwritten.
        Support::SetStateItem(destination.State, 3, 0, 33, 98);
        CopyStateCategories(source, destination, Only(&FCarriedCategories::Equipment), {});
        const FGameState& d = destination.State;
        EXPECT_EQ(CountOf(d, 1, 10), 3) << c.Name; // two listed and one worn
        EXPECT_EQ(CountOf(d, 1, 19), 1) << c.Name; // character 9 is another form of 2, never left out
        EXPECT_EQ(CountOf(d, 1, 12), c.Twelve) << c.Name;
        EXPECT_EQ(CountOf(d, 1, 16), c.Sixteen) << c.Name;
        EXPECT_EQ(CountOf(d, 2, 20), 1) << c.Name;
        EXPECT_EQ(CountOf(d, 2, 22), c.TwentyTwo) << c.Name;
        EXPECT_EQ(CountOf(d, 2, 29), 1) << c.Name;
        EXPECT_EQ(CountOf(d, 3, 33), 99) << c.Name; // gear 3 once, though two pilot it: 98 + 1
        // Counting gear 3 once for each of its two pilots would give 4 here.
        EXPECT_EQ(CountOf(d, 4, 43), 2) << c.Name;  // its two accessory slots that hold one
        EXPECT_EQ(CountOf(d, 3, 35), c.GearFive) << c.Name;
        EXPECT_EQ(CountOf(d, 4, 61), 3) << c.Name;
        for (const std::uint8_t never : {0, 60, 255})
            for (std::int32_t list = 1; list <= 4; ++list)
                EXPECT_EQ(CountOf(d, list, never), 0) << c.Name << " " << int(never);
        // The source holds 123456, but Money was not chosen.
        EXPECT_EQ(GetGold(d), 0u) << c.Name;
        EXPECT_EQ(destination.ExtensionKind, ExtensionNewGamePlus) << c.Name;
    }
}

TEST(StateCategoriesTest, ItemsLeaveStoryKeyItemsBehindButCarryItemsPastTheTable)
{
    // The lists of equipment, the worn things and the gold in this save must all stay behind,
    // which the comparison of whole states below checks.
    FGameRecord source = ClearSave(0);
    Support::SetStateItem(source.State, 0, 0, 5, 3);
    Support::SetStateItem(source.State, 0, 1, 6, 1);   // a story key item
    Support::SetStateItem(source.State, 0, 2, 40, 2);  // beyond the table
    Support::SetStateItem(source.State, 0, 3, 9, 4);   // the table's last record, whole
    Support::SetStateItem(source.State, 0, 4, 10, 1);  // a record cut short counts as beyond the table
    Support::SetStateItem(source.State, 0, 5, 255, 7); // no item
    // Ten whole records and 8 bytes of an eleventh. Those 8 bytes reach as far as the flags, so
    // the last line of this block can mark item 10 as a story key item, and it must still be
    // carried because its record is incomplete.
    FBytes table(10 * ItemRecordBytes + 8, 0);
    table[5 * ItemRecordBytes + ItemRecordFlags] = 0xEF; // every flag but the key item's
    table[6 * ItemRecordBytes + ItemRecordFlags] = StoryKeyItem;
    table[10 * ItemRecordBytes + ItemRecordFlags] = StoryKeyItem;

    FGameRecord destination;
    // 98 and the 3 carried make 101, which the cap brings down to 99.
    Support::SetStateItem(destination.State, 0, 0, 5, 98);
    const FGameRecord before = destination;
    CopyStateCategories(source, destination, Only(&FCarriedCategories::Items), table);

    FGameState expected = before.State;
    Support::SetStateItem(expected, 0, 0, 5, 99);
    // Items are added one after another to the first free slot. The key item left behind makes no
    // gap, so item 40 moves from slot 2 to slot 1 and the later ones follow.
    Support::SetStateItem(expected, 0, 1, 40, 2);
    Support::SetStateItem(expected, 0, 2, 9, 4);
    Support::SetStateItem(expected, 0, 3, 10, 1);
    EXPECT_EQ(destination.State, expected);
    EXPECT_EQ(destination.ExtensionKind, ExtensionNewGamePlus);
}

// A state whose every byte differs from its neighbours', from a seed of its own.
FGameRecord Patterned(std::uint8_t seed)
{
    FGameRecord record;
    std::uint8_t value = seed;
    // Each byte is the one before times 5 plus 3, cut to 8 bits: seed 1 gives 8, 43, 218. Two
    // seeds that differ by 1 give records that differ at every position, since the gap is
    // multiplied by 5 at each step, stays odd and so never reaches 0. A byte copied or missed by
    // mistake therefore always shows.
    for (std::uint8_t& b : record.State.Record())
        b = value = static_cast<std::uint8_t>(value * 5 + 3);
    return record;
}

// A run of bytes, its start counted from the beginning of the state's record.
struct FRange
{
    std::size_t At;
    std::size_t Bytes;
};

// Takes the expected state by value and hands back the changed copy, so calls can be chained while
// a test builds up its expectation range by range.
FGameState WithSourceBytes(FGameState expected, const FGameState& source,
                           std::initializer_list<FRange> ranges)
{
    for (const FRange& r : ranges)
        std::copy_n(source.Record().begin() + static_cast<std::ptrdiff_t>(r.At), r.Bytes,
                    expected.Record().begin() + static_cast<std::ptrdiff_t>(r.At));
    return expected;
}

// Offset of a byte within character record i, counted from the start of the whole state. PartyAt
// does the same for the party records.
std::size_t CharacterAt(std::size_t i, std::size_t field)
{
    return StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * i + field;
}
std::size_t PartyAt(std::size_t i, std::size_t field)
{
    return StateLayout::PartyRecords + StateLayout::PartyRecordBytes * i + field;
}
std::uint16_t Word(const FGameState& state, std::size_t at)
{
    return LoadU16Le(state.Record().data() + at);
}
void PutWord(FGameState& state, std::size_t at, std::uint16_t value)
{
    StoreU16Le(state.Record().data() + at, value);
}
// Takes the bits under the mask from one word and leaves the rest of the other alone. With 0xABCD
// kept, 0x1234 taken and the mask 0x1FF0, the result is 0xA00D | 0x1230 = 0xB23D.
std::uint16_t Merged(std::uint16_t kept, std::uint16_t taken, std::uint16_t mask)
{
    return static_cast<std::uint16_t>((kept & ~mask) | (taken & mask));
}

TEST(StateCategoriesTest, DeathblowsCarryLearnedBytesBitsAndCounters)
{
    const FGameRecord source = Patterned(1);
    FGameRecord destination = Patterned(2);
    FGameState expected = destination.State;
    for (std::size_t i = 0; i < 11; ++i)
    {
        expected = WithSourceBytes(expected, source.State, {{PartyAt(i, 0), 2}, {CharacterAt(i, 144), 14}});
        // Record 8 keeps its whole word here. Its bits 4 to 12 go with Levels instead, where its
        // mask is 0x1FFE and not 0x000E.
        if (i != 8)
            PutWord(expected, PartyAt(i, 4),
                    Merged(Word(expected, PartyAt(i, 4)), Word(source.State, PartyAt(i, 4)), 0x1FF0));
    }
    CopyStateCategories(source, destination, Only(&FCarriedCategories::Deathblows), {});
    EXPECT_EQ(destination.State, expected);
}

TEST(StateCategoriesTest, LevelsCarryValuesRefillHpAndCapTheStage)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Limiter;
        std::uint8_t SourceStage;
        std::uint8_t Stage;
    };
    // The cap is 6, or 7 when the limiter is chosen too. A stage at or under the cap passes
    // unchanged, and a higher one is lowered to it.
    const FCase cases[] = {
        {"below the cap", 0, 5, 5},
        {"capped at 6", 0, 9, 6},
        {"capped at 7 with the limiter", 1, 9, 7},
        {"7 stays with the limiter", 1, 7, 7},
        {"7 becomes 6 without", 0, 7, 6},
    };
    for (const FCase& c : cases)
    {
        FGameRecord source = Patterned(3);
        for (std::size_t i = 0; i < 11; ++i)
            source.State.Record()[PartyAt(i, 23)] = c.SourceStage;
        // Real numbers for one character, with HP and EP well below their maximum so that the
        // refill can be seen. The stage byte repeats the case's own, or this write would undo the
        // loop above for record 4.
        const Support::FTestMember finished = {.Character = 4,
                                               .Hp = 12,
                                               .HpMax = 900,
                                               .Ep = 1,
                                               .EpMax = 80,
                                               .Level = 41,
                                               .RankWord = 0x3FFF,
                                               .StageByte = c.SourceStage};
        Support::WriteTestMember(source.State, finished);
        FGameRecord destination = Patterned(4);

        FGameState expected = destination.State;
        for (std::size_t i = 0; i < 11; ++i)
        {
            expected = WithSourceBytes(expected, source.State,
                                       {{CharacterAt(i, 60), 24},
                                        {CharacterAt(i, 88), 8},
                                        {CharacterAt(i, 98), 2},
                                        {PartyAt(i, 2), 2},
                                        {PartyAt(i, 6), 2}});
            // Has to follow the range copy, which covers bytes 60 to 83 and so brings the current
            // values of the source along. The words at 76 and 80 are then replaced by the maximums
            // at 78 and 82.
            PutWord(expected, CharacterAt(i, 76), Word(source.State, CharacterAt(i, 78)));
            PutWord(expected, CharacterAt(i, 80), Word(source.State, CharacterAt(i, 82)));
            PutWord(expected, PartyAt(i, 4),
                    Merged(Word(expected, PartyAt(i, 4)), Word(source.State, PartyAt(i, 4)),
                           i == 8 ? 0x1FFE : 0x000E));
            expected.Record()[PartyAt(i, 23)] = c.Stage;
        }
        FCarriedCategories choices = Only(&FCarriedCategories::Levels);
        choices.Limiter = c.Limiter;
        CopyStateCategories(source, destination, choices, {});
        // The limiter also carries its flag, bit 0x4000. It is combined by OR, so it can be set in
        // the new game but never cleared.
        if (c.Limiter != 0)
            SetFlags8891(expected, static_cast<std::uint16_t>(GetFlags8891(expected) |
                                                              (GetFlags8891(source.State) & 0x4000)));
        EXPECT_EQ(destination.State, expected) << c.Name;
        // Checked once more by plain numbers, which do not depend on the offsets used to build the
        // expected state.
        EXPECT_EQ(GetCharacterWord(destination.State, 4, 0), 900) << c.Name;
        EXPECT_EQ(GetCharacterWord(destination.State, 4, 2), 80) << c.Name;
    }
}

TEST(StateCategoriesTest, MoneyLimiterAndReturnAloneTouchOnlyTheirOwn)
{
    struct FCase
    {
        const char* Name;
        FCarriedCategories Choices;
        std::uint32_t Gold;
        std::uint16_t Flags;
        std::uint8_t Kind;
    };
    // The kind changes even when nothing is chosen. Return moves no data and shows only in the
    // kind.
    const FCase cases[] = {
        {"nothing chosen", {}, 77, 0x8001, ExtensionNewGamePlus},
        {"money", Only(&FCarriedCategories::Money), 123456, 0x8001, ExtensionNewGamePlus},
        {"limiter", Only(&FCarriedCategories::Limiter), 77, 0xC001, ExtensionNewGamePlus},
        {"return", Only(&FCarriedCategories::Return), 77, 0x8001, ExtensionNewGamePlusCategoryChosen},
    };
    for (const FCase& c : cases)
    {
        // 0x7FFE is the exact complement of the 0x8001 in the destination, so a stray bit in
        // either direction would be seen. Only 0x4000 may cross, giving 0xC001.
        const FGameRecord source = ClearSave(0x7FFE); // the limiter bit and more
        FGameRecord destination;
        SetGold(destination.State, 77);
        SetFlags8891(destination.State, 0x8001);
        // Starts from another kind than any case expects, so the kind has to be written by the
        // call.
        destination.ExtensionKind = ExtensionClearSave;
        FGameRecord expected = destination;
        SetGold(expected.State, c.Gold);
        SetFlags8891(expected.State, c.Flags);
        expected.ExtensionKind = c.Kind;
        CopyStateCategories(source, destination, c.Choices, {});
        EXPECT_EQ(destination, expected) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
