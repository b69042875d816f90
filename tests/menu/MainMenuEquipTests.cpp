/*
 * Exercises the main menu's equipment screen, from exchanges in the inventory lists up to whole
 * runs through frames. The earlier groups call the menu's methods directly, mostly on a bench
 * whose menu idles; the last group runs the screen as a coroutine and presses buttons at fixed
 * frame numbers. The path under test is a snapshot of the equipped bytes, a candidate list built
 * from an inventory list, a preview written into the live record, then a restore or a commit. A
 * commit needs the snapshot for the old item and the record for the new one, so the snapshot must
 * come first.
 */
#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/menu/MenuServices.h"
#include "core/state/EquipmentTables.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/menu/CharacterCodeFixtures.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// One bit per button, in the form that Pad.Hold takes.
constexpr std::uint16_t PadCircle = 0x0020;
constexpr std::uint16_t PadCross = 0x0040;
constexpr std::uint16_t PadDown = 0x4000;
constexpr std::uint16_t PadR1 = 0x0008;

// An item record of the equipment tables: who may equip it, the weapon kind (byte 6) and the accessory
// group (bytes 14-15).
struct FTestItem
{
    // The index of the record in the table. When two items of one list share a number, the later
    // one overwrites the earlier.
    std::uint8_t Number = 0;
    // Bit n admits character n: 0x0010 is character 4 alone, 0x0003 characters 0 and 1.
    std::uint16_t Members = 0;
    std::uint8_t Kind = 0;
    // A bit mask too. Two accessories collide when their masks share a bit, so 0 collides with
    // nothing and 0x0003 collides with both 0x0001 and 0x0002.
    std::uint16_t Group = 0;
};

// Records that no item names stay zero, which admits no character. A smaller record count leaves
// high item numbers without a record, a case the second page's test needs.
FBytes BuildItemTable(std::initializer_list<FTestItem> items, std::size_t records = 256)
{
    FBytes table(records * EquipmentRecordBytes, 0);
    for (const FTestItem& item : items)
    {
        const std::size_t at = std::size_t{item.Number} * EquipmentRecordBytes;
        // An item whose record would pass the end is left out silently, so a test that asks for
        // item 250 in a table of 200 records gets no entry and no error.
        if (at + EquipmentRecordBytes > table.size())
            continue;
        // Masks are stored low byte first: 0x0102 becomes 02 01. The group at bytes 14-15 follows
        // the same order.
        table[at] = static_cast<std::uint8_t>(item.Members & 0xFF);
        table[at + 1] = static_cast<std::uint8_t>(item.Members >> 8);
        table[at + 6] = item.Kind;
        table[at + 14] = static_cast<std::uint8_t>(item.Group & 0xFF);
        table[at + 15] = static_cast<std::uint8_t>(item.Group >> 8);
    }
    return table;
}

// Every weapon and accessory 1-199 may be equipped by everyone: kind 0, no group.
FEquipmentTables OpenTables()
{
    // Only the member masks are set, so kind and group stay 0 and accessories never collide. The
    // limit of item 50 between the two pages does not come from the table and still holds with
    // these tables.
    FBytes weapons(256 * EquipmentRecordBytes, 0);
    FBytes accessories(256 * EquipmentRecordBytes, 0);
    for (std::size_t n = 0; n < 256; ++n)
    {
        weapons[n * EquipmentRecordBytes] = accessories[n * EquipmentRecordBytes] = 0xFF;
        weapons[n * EquipmentRecordBytes + 1] = accessories[n * EquipmentRecordBytes + 1] = 0xFF;
    }
    return MakeEquipmentTables(weapons, accessories);
}

// The screen's tables in a menu data of its own: label rows 20 + 16 i, slot cursor rows 30 + 10 e.
FMenuData MakeEquipMenuData()
{
    FMenuData data;
    // The fixture's sheet: frame 264, the slot cursor, among its frames.
    if (FMenuHarness::SharedMenuData())
        data.Sheet = FMenuHarness::SharedMenuData().Value().Sheet;
    // Stores a value as four bytes, low byte first, whatever the byte order of the host. The cast
    // to unsigned comes before the shift so that a negative value would shift as plain bits.
    auto put = [&](std::size_t at, std::int32_t value)
    {
        for (std::size_t k = 0; k < 4; ++k)
            data.MainTables.Bytes[at + k] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k));
    };
    // Labels and cursor rows use different steps, 16 and 10, so a mix-up of the two tables shows
    // in a coordinate: row 1 is 36 for a label and 40 for the cursor.
    for (std::size_t i = 0; i < 6; ++i)
        put(MainTablePlaces::EquipLabelRows + 4 * i, 20 + 16 * static_cast<std::int32_t>(i));
    for (std::size_t e = 0; e < 8; ++e)
        put(MainTablePlaces::EquipCursorRows + 4 * e, 30 + 10 * static_cast<std::int32_t>(e));
    return data;
}

// Switches drawing and sound on and then waits frame after frame without end. The menu stays open
// while a test calls its methods directly, and nothing in the flow changes the state between those
// calls.
FMenuTask Idle(FTestMainMenu& menu)
{
    menu.DrawingOn = true;
    menu.SoundOn = true;
    for (;;)
        co_await AwaitMenuFrame(menu);
}

// A bench: the harness's party (characters 0-2 piloting gears 0-2) or one of the test's, the screen's
// menu data and the open tables, the main Menu idle after a frame.
struct FEquipBench
{
    // Declared before the harness because the harness's services point at it: members are
    // destroyed in reverse order, so the data outlives the harness.
    FMenuData Data = MakeEquipMenuData();
    FMenuHarness Harness;
    // The character in each party slot; 255 marks an empty slot.
    std::array<std::uint8_t, 3> Slots{0, 1, 2};
    // Null until Open has run; each constructor calls Open, so tests may use it without a check.
    FTestMainMenu* Menu = nullptr;

    explicit FEquipBench(FTestMainMenu::FFlow flow = Idle) { Open(std::move(flow)); }
    // With the kernel's tables and the picture font, so that the rows draw their texts.
    explicit FEquipBench(const FMessageTableSet& tables)
    {
        // Only the address is kept, so the caller's tables must live longer than the bench. Both
        // services are filled in before Open creates the menu.
        Harness.Services.MessageTables = &tables;
        Harness.Services.Font = &MenuPictureFont();
        Open(Idle);
    }
    FEquipBench(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots,
                FTestMainMenu::FFlow flow = Idle)
        : Harness(members, slots), Slots(slots)
    {
        Open(std::move(flow));
    }

    // The order matters: the menu data goes into the services before the menu is created, while
    // the tables and slots are members of the menu and can only be set afterwards. They are in
    // place before the first frame, in which a flow may already use them.
    void Open(FTestMainMenu::FFlow flow)
    {
        Harness.Services.MenuData = &Data;
        Menu = &OpenTestMainMenu(Harness, std::move(flow));
        Menu->Equipment = OpenTables();
        for (std::size_t k = 0; k < Slots.size(); ++k)
        {
            Menu->SlotMember(k) = Slots[k];
            // Every occupied slot counts as having a gear here; the gear itself comes from byte
            // 160 of the character's record.
            Menu->SlotHasGear(k) = Slots[k] != 255 ? 1 : 0;
        }
        // One frame is already spent when a constructor returns. What a test writes into the
        // record or the lists therefore comes after that frame, and button presses are planned for
        // frame 4 or later.
        Harness.StepFrame();
    }

    FGameState& State() { return Harness.Record.State; }
    FMutableByteSpan Character(std::int32_t k) { return CharacterRecordOf(State(), k); }
    FMutableByteSpan Gear(std::int32_t g) { return GearRecordOf(State(), g); }
    // A list is two parallel spans, items and counts, matched by entry number. Both must be read
    // or cleared together, since an item with count 0 is treated as a free entry.
    std::uint8_t Item(std::int32_t list, std::size_t entry) { return GetStateSpan(State(), list)[entry]; }
    std::uint8_t Count(std::int32_t list, std::size_t entry) { return GetStateSpanAlt(State(), list)[entry]; }
    void ClearList(std::int32_t list)
    {
        const FMutableByteSpan items = GetStateSpan(State(), list);
        const FMutableByteSpan counts = GetStateSpanAlt(State(), list);
        std::fill(items.begin(), items.end(), std::uint8_t{0});
        std::fill(counts.begin(), counts.end(), std::uint8_t{0});
    }
    // Every entry of the list holds an item (from `first` on, one each) with the count.
    void FillList(std::int32_t list, std::uint8_t first, std::uint8_t count)
    {
        const FMutableByteSpan items = GetStateSpan(State(), list);
        // Entry e gets item first + e in eight bits. From 1, a list of 200 entries ends on item
        // 200; a start above 56 would wrap to item 0 in such a list and leave a free entry.
        for (std::size_t e = 0; e < items.size(); ++e)
            SetStateItem(State(), list, e, static_cast<std::uint8_t>(first + e), count);
    }
};

// Copies just the valid part of the candidate array. Entries from CandidateCount on may be left
// over from an earlier, longer list and mean nothing.
std::vector<std::uint8_t> Candidates(const FMainMenu& menu)
{
    const FEquipScreen& screen = menu.EquipScreen;
    return {screen.Candidates.begin(), screen.Candidates.begin() + screen.CandidateCount};
}

// --- ExchangeInventoryItems --------------------------------------------------------------------------------

TEST(MainMenuEquipExchange, TakesAndGivesByTheFirstEntries)
{
    // Before and After may be shorter than the list; only the entries named in After are compared.
    // Item 0 as Take or Give means that this half of the exchange is skipped.
    struct FCase
    {
        const char* Name;
        std::vector<std::array<std::uint8_t, 2>> Before; // entries 0.. of list 2 (item, count)
        std::uint8_t Take;
        std::uint8_t Give;
        std::vector<std::array<std::uint8_t, 2>> After;
    };
    // The take runs before the give, and both look for the first matching entry. In the third case
    // item 7 goes from one to none, entry 1 becomes free, and item 8 lands there and not in entry
    // 2. The last case shows that a call with nothing to move still tidies the list: 150 becomes
    // 99, and an item with count 0 is cleared.
    const std::vector<FCase> cases{
        {"take one, give into the first free", {{7, 2}, {0, 0}, {9, 1}}, 7, 8, {{7, 1}, {8, 1}, {9, 1}}},
        {"give to the entry holding it", {{7, 2}, {8, 3}, {0, 0}}, 7, 8, {{7, 1}, {8, 4}, {0, 0}}},
        {"an emptied entry is freed before giving", {{5, 5}, {7, 1}, {0, 0}}, 7, 8, {{5, 5}, {8, 1}, {0, 0}}},
        {"a count of 99 stays 99", {{8, 99}, {0, 0}}, 0, 8, {{8, 99}, {0, 0}}},
        {"the second entry of an item is not touched",
         {{8, 1}, {8, 4}, {0, 0}},
         8,
         0,
         {{0, 0}, {8, 4}, {0, 0}}},
        {"an emptied slot of item 255 is free", {{255, 0}, {7, 1}}, 0, 8, {{8, 1}, {7, 1}}},
        {"nothing to take changes nothing", {{7, 1}, {0, 0}}, 9, 0, {{7, 1}, {0, 0}}},
        {"counts above 99 and empty counts settle",
         {{7, 150}, {6, 0}, {0, 0}},
         0,
         0,
         {{7, 99}, {0, 0}, {0, 0}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGameState state = MakePartyState({}, {255, 255, 255});
        for (std::size_t e = 0; e < c.Before.size(); ++e)
            SetStateItem(state, 2, e, c.Before[e][0], c.Before[e][1]);
        // Taking an item that the list does not hold counts as success too; the result is false
        // only when a given item finds no place.
        EXPECT_TRUE(ExchangeInventoryItems(state, 2, c.Take, c.Give));
        for (std::size_t e = 0; e < c.After.size(); ++e)
        {
            EXPECT_EQ(GetStateSpan(state, 2)[e], c.After[e][0]) << "entry " << e;
            EXPECT_EQ(GetStateSpanAlt(state, 2)[e], c.After[e][1]) << "entry " << e;
        }
    }
}

// The exchange is all or nothing: a give that fails must not leave the take behind, or an item
// would vanish from the list.
TEST(MainMenuEquipExchange, AFullListTakesTheGivenItemOnlyIntoAnEntryTheTakeEmpties)
{
    FGameState state = MakePartyState({}, {255, 255, 255});
    const std::size_t size = GetStateSpan(state, 1).size();
    ASSERT_EQ(size, 100u);
    // Entry e holds item e + 1, so item 41 is in entry 40, the only entry with a single piece.
    // Item 150 is nowhere in the list and needs a free entry.
    for (std::size_t e = 0; e < size; ++e)
        SetStateItem(state, 1, e, static_cast<std::uint8_t>(1 + e), e == 40 ? 1 : 2);

    // The take leaves two of item 1: no room for item 150, nothing changes.
    const FGameState before = state;
    EXPECT_FALSE(ExchangeInventoryItems(state, 1, 1, 150));
    // The whole record is compared, not just list 1, so a stray write elsewhere would show as
    // well.
    EXPECT_TRUE(std::equal(state.Record().begin(), state.Record().end(), before.Record().begin()));

    // The take empties entry 40: item 150 takes it.
    EXPECT_TRUE(ExchangeInventoryItems(state, 1, 41, 150));
    EXPECT_EQ(GetStateSpan(state, 1)[40], 150);
    EXPECT_EQ(GetStateSpanAlt(state, 1)[40], 1);
}

TEST(MainMenuEquipExchange, ListsThatDoNotExistTakeNothing)
{
    FGameState state = MakePartyState({}, {255, 255, 255});
    const FGameState before = state;
    // With an item to give there is nowhere to put it, so the call fails. The call on list 7 gives
    // nothing and succeeds although the list does not exist either.
    EXPECT_FALSE(ExchangeInventoryItems(state, 5, 1, 2));
    EXPECT_FALSE(ExchangeInventoryItems(state, -1, 0, 2));
    EXPECT_TRUE(ExchangeInventoryItems(state, 7, 3, 0));
    EXPECT_TRUE(std::equal(state.Record().begin(), state.Record().end(), before.Record().begin()));
}

// --- Snapshot, restore, preview
// ------------------------------------------------------------------------------

TEST(MainMenuEquipSnapshot, CrossPutsBackSetsAAndBAndTheFirstThreeOfC)
{
    // A, B and C are the first bytes of three sets in the record: 106, 111 and 116 for a character
    // with five bytes each, 12, 4 and 9 for a gear with four.
    struct FCase
    {
        bool Gear;
        std::uint32_t A, B, C;
        std::size_t Count;
    };
    for (const FCase& c : {FCase{false, 106, 111, 116, 5}, FCase{true, 12, 4, 9, 4}})
    {
        SCOPED_TRACE(c.Gear ? "gear" : "character");
        FEquipBench bench;
        FMainMenu& menu = *bench.Menu;
        FMutableByteSpan record = c.Gear ? bench.Gear(0) : bench.Character(0);
        // A gear's set C ends on byte 12, the first of its set A: set A's value stands there.
        for (std::uint32_t k = 0; k < c.Count; ++k)
            record[c.C + k] = static_cast<std::uint8_t>(30 + k);
        // Sets A and B are written after set C on purpose. For a gear, byte 12 first gets 33 as
        // the fourth byte of C and then 10 as the first of A, and setC below expects the 10.
        for (std::uint32_t k = 0; k < c.Count; ++k)
        {
            record[c.A + k] = static_cast<std::uint8_t>(10 + k);
            record[c.B + k] = static_cast<std::uint8_t>(20 + k);
        }
        const auto setC = [&](std::uint32_t k) -> std::uint32_t { return c.Gear && k == 3 ? 10 : 30 + k; };
        // Seven distinct values, so that the copy into CompareValues is seen to keep their order.
        // They become the old values that a preview is compared with.
        menu.StatValues = {1, 2, 3, 4, 5, 6, 7};
        menu.SnapshotEquipment(0, c.Gear);
        EXPECT_EQ(menu.CompareValues, menu.StatValues);
        for (std::uint32_t k = 0; k < c.Count; ++k)
        {
            // The snapshot gives each set five places, A from 0, B from 5 and C from 10, even for
            // a gear that fills four of them.
            EXPECT_EQ(menu.EquipScreen.Snapshot[k], 10 + k);
            EXPECT_EQ(menu.EquipScreen.Snapshot[5 + k], 20 + k);
            EXPECT_EQ(menu.EquipScreen.Snapshot[10 + k], setC(k));
        }
        // 99 occurs in none of the sets, so a byte that the restore leaves alone can be told from
        // one it puts back.
        for (std::uint32_t k = 0; k < c.Count; ++k)
            record[c.A + k] = record[c.B + k] = record[c.C + k] = 99;
        menu.RestoreEquipment(0, c.Gear);
        for (std::uint32_t k = 0; k < c.Count; ++k)
        {
            EXPECT_EQ(record[c.A + k], 10 + k);
            EXPECT_EQ(record[c.B + k], 20 + k);
            // Set C gets back its first three bytes, the accessory rows. Its fourth byte stays 99
            // for a character, but for a gear it is byte 12, which returns to 10 through set A.
            EXPECT_EQ(record[c.C + k], k < 3 ? setC(k) : (c.Gear ? 10u : 99u)) << "set C byte " << k;
        }
        // The character's fifth bytes of sets A and B go back too.
        if (!c.Gear)
        {
            EXPECT_EQ(record[110], 14);
            EXPECT_EQ(record[115], 24);
        }
    }
}

// The candidate is Top + Cursor. A sum at or past CandidateCount means an empty row, and the
// slot's byte becomes 0.
TEST(MainMenuEquipSnapshot, PreviewWritesTheCandidateOrZeroBelowTheLast)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    menu.EquipScreen.Candidates[0] = 40;
    menu.EquipScreen.Candidates[3] = 43;
    menu.EquipScreen.CandidateCount = 4;
    struct FCase
    {
        std::int32_t Page, Row, Cursor, Top;
        bool Gear;
        std::uint32_t Offset;
        std::uint8_t Expected;
    };
    // For a character, page 0 maps row 0 to byte 106 and rows from 1 on to 115 + row; page 1 maps
    // to 111 + row. For a gear these are 12, 8 + row and 4 + row. In the second case cursor 1 and
    // top 2 give candidate 3, which is 43, in byte 117.
    for (const FCase& c : {FCase{0, 0, 0, 0, false, 106, 40}, FCase{0, 2, 1, 2, false, 117, 43},
                           FCase{1, 3, 0, 0, false, 114, 40}, FCase{0, 1, 4, 0, false, 116, 0},
                           FCase{0, 0, 3, 0, true, 12, 43}, FCase{0, 3, 0, 0, true, 11, 40},
                           FCase{1, 1, 0, 0, true, 5, 40}, FCase{1, 1, 7, 0, true, 5, 0}})
    {
        FMutableByteSpan record = c.Gear ? bench.Gear(0) : bench.Character(0);
        // Neither a candidate nor 0, so that writing 0 for an empty row is visible as a change.
        record[c.Offset] = 77;
        menu.PreviewCandidate(0, c.Row, c.Cursor, c.Top, c.Page, c.Gear);
        EXPECT_EQ(record[c.Offset], c.Expected) << "page " << c.Page << " row " << c.Row;
    }
}

// --- The candidates
// -----------------------------------------------------------------------------------------

TEST(MainMenuEquipCandidates, TheFirstSlotListsWeaponsOfTheMemberBelowKindFiveAndItemFifty)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    // Each record fails or passes for one reason: 4 belongs to character 1, 6 has kind 5, 50 is
    // the first number that belongs to the second page. 5 and 49 are the last values that still
    // pass.
    menu.Equipment = MakeEquipmentTables(BuildItemTable({{3, 0x0001, 0},
                                                         {4, 0x0002, 0},
                                                         {5, 0x0001, 4},
                                                         {6, 0x0001, 5},
                                                         {49, 0x0003, 1},
                                                         {50, 0x0001, 0},
                                                         {9, 0xFFFF, 2}}),
                                         FBytes{});
    bench.ClearList(1);
    const std::array<std::uint8_t, 8> items{3, 4, 5, 6, 49, 50, 9, 200};
    // Entry 0 stays free, so the builder has to skip a gap. Item 200 has a zero record and is
    // admitted for no character.
    for (std::size_t e = 0; e < items.size(); ++e)
        SetStateItem(bench.State(), 1, e + 1, items[e], 1);
    // The arguments are slot, top row, row, page and gear. The result is the number of candidates
    // beyond the eight visible rows, so 0 for four candidates, which keep the order of the
    // inventory list.
    EXPECT_EQ(menu.BuildEquipCandidates(0, 0, 0, 0, false), 0);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{3, 5, 49, 9}));
    // Character 1 of slot 1.
    menu.BuildEquipCandidates(1, 0, 0, 0, false);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{4, 49, 9}));
}

TEST(MainMenuEquipCandidates, AnAccessoryCollidingWithAnotherEquippedOneIsNotListed)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    menu.Equipment = MakeEquipmentTables(FBytes{}, BuildItemTable({{1, 0xFFFF, 0, 0x0001},
                                                                   {2, 0xFFFF, 0, 0x0002},
                                                                   {3, 0xFFFF, 0, 0x0004},
                                                                   {10, 0xFFFF, 0, 0x0001},
                                                                   {11, 0xFFFF, 0, 0x0002},
                                                                   {12, 0xFFFF, 0, 0x0008},
                                                                   {13, 0xFFFF, 0, 0x0000},
                                                                   {14, 0xFFFF, 0, 0x0003}}));
    // Equipped in rows 1-3: groups 1, 2 and 4.
    bench.Character(0)[116] = 1;
    bench.Character(0)[117] = 2;
    bench.Character(0)[118] = 3;
    // Taken after the three bytes are set, so that the record and the snapshot agree on what is
    // worn when the list is built.
    menu.SnapshotEquipment(0, false);
    bench.ClearList(2);
    const std::array<std::uint8_t, 5> items{10, 11, 12, 13, 14};
    for (std::size_t e = 0; e < items.size(); ++e)
        SetStateItem(bench.State(), 2, e, items[e], 1);

    struct FCase
    {
        std::int32_t Row;
        std::vector<std::uint8_t> Listed;
    };
    // Row 1 replaces the group-1 item: 10 (group 1) and 14 (groups 1 and 2) collide only with it or with
    // it too; 11 collides with row 2's item alone; 12 and 13 collide with nothing.
    for (const FCase& c : {FCase{1, {10, 12, 13, 14}}, FCase{2, {11, 12, 13, 14}}, FCase{3, {12, 13}}})
    {
        // An item that shares a group with the one being replaced is listed even if it also meets
        // another row. Row 2 holds group 2, so 11 and 14 stay while 10 meets row 1. Row 3 holds
        // group 4, which neither 10, 11 nor 14 shares, so their clashes with rows 1 and 2 keep
        // them out.
        menu.BuildEquipCandidates(0, 0, c.Row, 0, false);
        EXPECT_EQ(Candidates(menu), c.Listed) << "row " << c.Row;
    }
}

// A row of page 1 takes its kind from the item in the same row of set A, that is byte 106 + row.
// It then lists the items from 50 on that have this kind and admit the member.
TEST(MainMenuEquipCandidates, TheSecondPageListsItemsOfTheRowsKindFromFifty)
{
    const std::array<FTestMember, 1> members{{{.Character = 4, .Gear = 4}}};
    FEquipBench bench(members, {4, 255, 255});
    FMainMenu& menu = *bench.Menu;
    // 200 records: item 250 has none.
    menu.Equipment = MakeEquipmentTables(BuildItemTable({{7, 0x0010, 2},
                                                         {8, 0x0010, 3},
                                                         {60, 0x0010, 2},
                                                         {61, 0x0010, 3},
                                                         {62, 0x0010, 2},
                                                         {20, 0x0010, 2},
                                                         {63, 0x0001, 2}},
                                                        200),
                                         FBytes{});
    bench.Character(4)[106] = 7;   // kind 2
    bench.Character(4)[107] = 8;   // kind 3
    bench.Character(4)[109] = 250; // no record
    menu.SnapshotEquipment(0, false);
    bench.ClearList(1);
    const std::array<std::uint8_t, 5> items{60, 61, 62, 20, 63};
    for (std::size_t e = 0; e < items.size(); ++e)
        SetStateItem(bench.State(), 1, e, items[e], 1);
    // Item 7 in byte 106 has kind 2. 60 and 62 match; 61 has kind 3, 20 is below 50 and 63 admits
    // character 0 only.
    menu.BuildEquipCandidates(0, 0, 0, 1, false);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{60, 62}));
    menu.BuildEquipCandidates(0, 0, 1, 1, false);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{61}));
    // Item 250 lies past the 200 records, so no kind is known for the row and nothing can match.
    // The lookup must stop at the table's end.
    menu.BuildEquipCandidates(0, 0, 3, 1, false);
    EXPECT_TRUE(Candidates(menu).empty());
}

TEST(MainMenuEquipCandidates, TheListStopsAtTwoHundredAndSkipsFreeEntries)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    bench.FillList(2, 1, 3);
    ASSERT_EQ(GetStateSpan(bench.State(), 2).size(), 200u);
    // 200 candidates minus the 8 visible rows leave 192, the highest top row to which the list can
    // scroll.
    EXPECT_EQ(menu.BuildEquipCandidates(0, 0, 1, 0, false), 192);
    EXPECT_EQ(menu.EquipScreen.CandidateCount, 200);

    // Item 0, count 0 and the emptied 255 are free entries.
    SetStateItem(bench.State(), 2, 0, 0, 5);
    SetStateItem(bench.State(), 2, 1, 9, 0);
    SetStateItem(bench.State(), 2, 2, 255, 0);
    // Three entries are now free: 197 candidates, minus 8, are 189. Entry 3 with item 4 becomes
    // the first candidate, since free entries leave no gap in the candidates.
    EXPECT_EQ(menu.BuildEquipCandidates(0, 0, 1, 0, false), 189);
    EXPECT_EQ(menu.EquipScreen.Candidates[0], 4);
}

TEST(MainMenuEquipCandidates, RowsShowTheirNameAndCountCells)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    bench.ClearList(1);
    // The counts cover one digit, a tens digit, the limit 99 and a value above it. Ten entries are
    // two more than the visible rows.
    const std::array<std::array<std::uint8_t, 2>, 10> entries{
        {{1, 5}, {2, 10}, {3, 42}, {4, 99}, {5, 150}, {6, 1}, {7, 2}, {8, 3}, {9, 4}, {10, 7}}};
    for (std::size_t e = 0; e < entries.size(); ++e)
        SetStateItem(bench.State(), 1, e, entries[e][0], entries[e][1]);
    EXPECT_EQ(menu.BuildEquipCandidates(0, 0, 0, 0, false), 2);
    const FEquipScreen& screen = menu.EquipScreen;
    // A digit d has code 16 + d: 42 becomes 20, 18. Below ten, the code 195 stands in the tens
    // place, and 150 is shown as 99.
    const std::array<std::array<std::uint16_t, 2>, 5> codes{
        {{195, 21}, {17, 16}, {20, 18}, {25, 25}, {25, 25}}};
    for (std::size_t k = 0; k < codes.size(); ++k)
        EXPECT_EQ(screen.CountCodes[k], codes[k]) << "row " << k;
    for (std::size_t k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(screen.RowShown[k], 1);
        // Camera vertices are measured from the screen point (160, 112). Row 1 stands at 18 + 13 =
        // 31 on the screen, so its y here is -81.
        const auto y = static_cast<std::int16_t>(18 + 13 * static_cast<std::int32_t>(k) - 112);
        EXPECT_EQ(screen.NameCells[k].A.CameraVertices[0][0], 168 - 160);
        EXPECT_EQ(screen.NameCells[k].A.CameraVertices[0][1], y);
        EXPECT_EQ(screen.CountCells[k].A.CameraVertices[0][0], 268 - 160);
        // Two rows share one line of images, the even row on the left and the odd row on the
        // right. Rows 4 and 5 are pair 2, at 128 + 26 = 154.
        const int pair = static_cast<int>(k / 2);
        EXPECT_EQ(screen.NameCells[k].X, (k % 2 == 0) ? 384 : 408);
        EXPECT_EQ(screen.NameCells[k].Y, 128 + 13 * pair);
        EXPECT_EQ(static_cast<int>(screen.NameCells[k].A.Vertices[0].V), 128 + 13 * pair);
        // U counts texels of four bits while the image's X counts units of 16 bits, so the step
        // from 384 to 408 is 24 x 4 = 96 texels.
        EXPECT_EQ(static_cast<int>(screen.NameCells[k].A.Vertices[0].U), (k % 2 == 0) ? 0 : 96);
        // Name and count lie in different planes of one image, so each needs a palette of its own
        // to show its plane and not the other.
        EXPECT_EQ(screen.NameCells[k].A.Clut, 0x7440);
        EXPECT_EQ(screen.CountCells[k].A.Clut, 0x7441);
    }
    EXPECT_TRUE(menu.IsLayerShown(76));
    // From top 2 only rows 0-7 hold candidates 2-9; with three candidates the other rows are hidden.
    EXPECT_EQ(menu.BuildEquipCandidates(0, 2, 0, 0, false), 2);
    // Row 0 now shows the third candidate, item 3 with 42 pieces. The result above stays 2,
    // because it depends on the number of candidates and not on the top row.
    EXPECT_EQ(screen.CountCodes[0], (std::array<std::uint16_t, 2>{20, 18}));
    bench.ClearList(1);
    // The only item sits in entry 4, yet it must appear in row 0. The seven other rows have to be
    // hidden again after the fuller list before.
    SetStateItem(bench.State(), 1, 4, 3, 1);
    EXPECT_EQ(menu.BuildEquipCandidates(0, 0, 0, 0, false), 0);
    EXPECT_EQ(screen.RowShown, (std::array<std::uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
}

// A row's count goes into plane 1 of the row's image as the character table draws its codes, beside the
// name in plane 0.
TEST(MainMenuEquipCandidates, CountsAreDrawnAsCharacterCodes)
{
    // Declared before the bench, which keeps a pointer to the tables.
    const FMessageTableSet tables = MakeCharacterCodeTables();
    FEquipBench bench(tables);
    FTestMainMenu& menu = *bench.Menu;
    menu.VramObserver = &bench.Harness.Observer;
    bench.ClearList(1);
    SetStateItem(bench.State(), 1, 0, 1, 5);
    SetStateItem(bench.State(), 1, 1, 2, 42);
    // Drops what was uploaded before the build, so that the search below cannot find an older
    // image at the same place.
    bench.Harness.Observer.Uploads.clear();
    menu.BuildEquipCandidates(0, 0, 0, 0, false);
    const FEquipScreen& screen = menu.EquipScreen;

    const std::array<std::array<std::uint16_t, 2>, 2> codes{{{195, 21}, {20, 18}}};
    for (std::size_t k = 0; k < codes.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(screen.CountCodes[k], codes[k]);
        const std::uint16_t x = k == 0 ? 384 : 408;
        const auto upload =
            std::find_if(bench.Harness.Observer.Uploads.begin(), bench.Harness.Observer.Uploads.end(),
                         [x](const FVramImage& image) { return image.X == x && image.Y == 128; });
        ASSERT_NE(upload, bench.Harness.Observer.Uploads.end());

        // The expected image starts blank and gets the count alone, drawn by the menu's own
        // routine into plane 1. The check is thus about plane and codes, not about the shape of
        // the digits.
        FVramImage expected;
        expected.Width = upload->Width;
        expected.Height = upload->Height;
        expected.Units.assign(upload->Units.size(), 0);
        const std::int32_t width = menu.DrawCharacterCodes(menu.SmallLayout, expected, codes[k], 1);
        EXPECT_GT(width, 0);
        EXPECT_EQ(screen.CountCells[k].Width, width);
        // Guards against an empty comparison: two blank images would match unit for unit, so
        // something must have been drawn.
        bool countDrawn = false;
        bool nameDrawn = false;
        for (std::size_t u = 0; u < expected.Units.size(); ++u)
        {
            // A unit holds four pixels of four bits. The mask 0xCCCC keeps the upper two bits of
            // each, plane 1, and 0x3333 the lower two, plane 0, where the name is.
            ASSERT_EQ(upload->Units[u] & 0xCCCC, expected.Units[u]) << "unit " << u;
            countDrawn = countDrawn || expected.Units[u] != 0;
            nameDrawn = nameDrawn || (upload->Units[u] & 0x3333) != 0;
        }
        EXPECT_TRUE(countDrawn);
        // The tables name item 1 only ("Alias 23"); item 2 has no name.
        EXPECT_EQ(nameDrawn, k == 0);
    }
}

TEST(MainMenuEquipCandidates, GearsListTheirGameDataItemsAndParts)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    // Game-data records 0-5: may-mount bits at 4-7, kind at 15; record 5 is cut by the table's end.
    bench.Data.GameDataFile43.assign(20 * 5 + 10, 0);
    // Fills one record of 20 bytes. Bit g of the mask admits gear g, stored low byte first in
    // bytes 4-7.
    const auto gameData = [&](std::size_t n, std::uint32_t gears, std::uint8_t kind)
    {
        for (std::size_t k = 0; k < 4; ++k)
            bench.Data.GameDataFile43[20 * n + 4 + k] = static_cast<std::uint8_t>(gears >> (8 * k));
        bench.Data.GameDataFile43[20 * n + 15] = kind;
    };
    gameData(1, 0x1, 0);
    gameData(2, 0x2, 0);
    gameData(3, 0x1, 7);
    gameData(4, 0xFFFFFFFF, 4);
    // Items 1-6 go into the list. Record 5 starts at byte 100 of 110, so its kind at byte 115 is
    // out of reach, and item 6 starts past the end; both must be passed over without reading
    // beyond the table.
    bench.ClearList(3);
    for (std::uint8_t e = 0; e < 6; ++e)
        SetStateItem(bench.State(), 3, e, static_cast<std::uint8_t>(e + 1), 1);
    // Gear 0 gets 1 and 4: item 2 is for gear 1, and item 3 is refused for its kind 7 although its
    // mask fits.
    menu.BuildEquipCandidates(0, 0, 0, 0, true);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{1, 4}));
    menu.BuildEquipCandidates(1, 0, 0, 0, true);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{2, 4}));

    // Parts of table D: may-mount bits at 0-3, groups at 8-9.
    menu.GearParts.D.assign(28 * 4, 0);
    menu.GearParts.D[28 * 1] = 0x1;
    menu.GearParts.D[28 * 2] = 0x1;
    menu.GearParts.D[28 * 2 + 8] = 0x1;
    menu.GearParts.D[28 * 3] = 0x1;
    menu.GearParts.D[28 * 3 + 8] = 0x2;
    bench.Gear(0)[9] = 0;
    bench.Gear(0)[10] = 3; // group 2
    bench.Gear(0)[11] = 0;
    menu.SnapshotEquipment(0, true);
    bench.ClearList(4);
    for (std::uint8_t e = 0; e < 5; ++e)
        SetStateItem(bench.State(), 4, e, static_cast<std::uint8_t>(e + 1), 1);
    // Row 1 belongs to gear byte 9. Part 3 shares group 2 with the part in byte 10, another row,
    // and is left out; part 1 has no group and part 2 has group 1. Items 4 and 5 lie past the four
    // records.
    menu.BuildEquipCandidates(0, 0, 1, 0, true);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{1, 2}));
    // Row 2 is byte 10 itself, so part 3 would replace its own group and is listed again.
    menu.BuildEquipCandidates(0, 0, 2, 0, true);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{1, 2, 3}));

    // A member without a gear, or with a gear byte above 19, admits nothing.
    for (const std::uint8_t gearByte : {std::uint8_t{255}, std::uint8_t{20}, std::uint8_t{200}})
    {
        bench.Character(0)[160] = gearByte;
        EXPECT_EQ(menu.BuildEquipCandidates(0, 0, 1, 0, true), 0);
        EXPECT_TRUE(Candidates(menu).empty());
        // Has no result to check. The call must simply return, since there is no gear record to
        // write to.
        menu.PreviewCandidate(0, 1, 0, 0, 0, true);
    }
}

TEST(MainMenuEquipCandidates, NoStateAndNoMenuDataListNothing)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    // Without a game state each call below must return without touching a record: the list is
    // empty, the snapshot all zeros and the commit false.
    menu.Services.GameState = nullptr;
    EXPECT_EQ(menu.BuildEquipCandidates(0, 0, 0, 0, false), 0);
    EXPECT_EQ(menu.EquipScreen.CandidateCount, 0);
    menu.SnapshotEquipment(0, false);
    EXPECT_EQ(menu.EquipScreen.Snapshot, (std::array<std::uint8_t, 15>{}));
    EXPECT_FALSE(menu.CommitEquipment(0, 0, 0, false));
    menu.RestoreEquipment(0, false);
    menu.ReturnSecondPageFirst(0, false);
    menu.RefreshGearValues(0);
    // Now the menu data is gone too. The label, cursor and description calls have nothing to read
    // their places from and must still return.
    menu.MenuData = nullptr;
    menu.ShowEquipSlotLabels(1);
    menu.PlaceEquipSlotCursor(1, 3);
    menu.ShowEquipDescription(0, 0, 0, 0, false, true, 0);
    menu.InitEquipScreen(true);
    // Slot, top, row and page are all out of range at once; the answer is an empty list and no
    // lookup with a bad index.
    EXPECT_EQ(menu.BuildEquipCandidates(-1, -5, 9, 7, true), 0);
}

// --- Committing
// ------------------------------------------------------------------------------------------------

struct FCommitCase
{
    const char* Name;
    std::int32_t Page;
    std::int32_t Row;
    std::uint8_t Old;
    std::uint8_t New;
    // Differs from New when the commit refuses an empty row and puts the old item back.
    std::uint8_t SlotAfter;
    std::vector<std::array<std::uint8_t, 2>> ListAfter; // entries 0-2
};

TEST(MainMenuEquipCommit, TheFirstPagesSlotsExchangeWithTheList)
{
    // A weapon and a second-page item cannot be taken off by choosing an empty row, but an
    // accessory can. In the third case 5 goes into entry 2, the first free one. In the first case
    // taking 7 empties entry 0, and the old 5 moves into that same entry.
    const std::vector<FCommitCase> cases{
        {"a new weapon", 0, 0, 5, 7, 7, {{5, 1}, {8, 1}, {0, 0}}},
        {"an empty row keeps the old weapon", 0, 0, 5, 0, 5, {{7, 1}, {8, 1}, {0, 0}}},
        {"an empty row takes the accessory off", 0, 2, 5, 0, 0, {{7, 1}, {8, 1}, {5, 1}}},
        {"a new accessory", 0, 3, 0, 8, 8, {{7, 1}, {0, 0}, {0, 0}}},
        {"an empty second-page row keeps the old item", 1, 1, 5, 0, 5, {{7, 1}, {8, 1}, {0, 0}}},
    };
    for (const FCommitCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FEquipBench bench;
        FMainMenu& menu = *bench.Menu;
        // Accessories, rows 1 and up of page 0, live in list 2; the first slot and the whole
        // second page draw from list 1.
        const std::int32_t list = c.Page == 0 && c.Row != 0 ? 2 : 1;
        const std::uint32_t offset = c.Page == 1 ? 111 + c.Row : (c.Row == 0 ? 106 : 115 + c.Row);
        bench.ClearList(list);
        SetStateItem(bench.State(), list, 0, 7, 1);
        SetStateItem(bench.State(), list, 1, 8, 1);
        bench.Character(0)[offset] = c.Old;
        menu.SnapshotEquipment(0, false);
        // Stands in for the preview: at the time of a commit the new item is already in the
        // record, and the old one is known only from the snapshot.
        bench.Character(0)[offset] = c.New;
        EXPECT_FALSE(menu.CommitEquipment(0, c.Row, c.Page, false));
        EXPECT_EQ(bench.Character(0)[offset], c.SlotAfter);
        for (std::size_t e = 0; e < c.ListAfter.size(); ++e)
        {
            EXPECT_EQ(bench.Item(list, e), c.ListAfter[e][0]) << "entry " << e;
            EXPECT_EQ(bench.Count(list, e), c.ListAfter[e][1]) << "entry " << e;
        }
    }
}

TEST(MainMenuEquipCommit, AFullListRefusesASwapWithoutRoomForTheOldItem)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    // Items 1-100 with two pieces each, so no entry is free and 150 is not among them.
    bench.FillList(1, 1, 2);
    SetStateItem(bench.State(), 1, 30, 31, 1);
    bench.Character(0)[106] = 150;
    menu.SnapshotEquipment(0, false);

    // Taking item 1 leaves one of it: no room for 150.
    bench.Character(0)[106] = 1;
    bench.Harness.Sound.Calls.clear();
    EXPECT_FALSE(menu.CommitEquipment(0, 0, 0, false));
    // A refused swap undoes the preview: the old item returns to the record and the list keeps
    // both pieces of item 1. The player hears sound effect 4.
    EXPECT_EQ(bench.Character(0)[106], 150);
    EXPECT_EQ(bench.Count(1, 0), 2);
    EXPECT_EQ(bench.Harness.Sound.Effects(), (std::vector<std::uint32_t>{4}));

    // Taking item 31 empties its entry: 150 goes there and both items are kept.
    bench.Character(0)[106] = 31;
    bench.Harness.Sound.Calls.clear();
    EXPECT_FALSE(menu.CommitEquipment(0, 0, 0, false));
    EXPECT_EQ(bench.Character(0)[106], 31);
    // Item 31 was in entry 30 with a single piece. The take comes first, so the swap succeeds even
    // though the list was full when it began.
    EXPECT_EQ(bench.Item(1, 30), 150);
    EXPECT_EQ(bench.Count(1, 30), 1);
    EXPECT_TRUE(bench.Harness.Sound.Effects().empty());
}

struct FSecondPageCase
{
    const char* Name;
    // The value of the AmmunitionKept flag for the case; 0 and 1 select different rules for
    // counters and returned items.
    std::uint8_t Fix27;
    std::uint8_t Old;
    std::uint8_t New;
    // The counter belongs to the item number, not to the equipped row, which is why an item used
    // in a second row needs special care.
    std::uint8_t NewCounter;
    std::uint8_t OldCounter;
    std::uint8_t OtherRow; // the item of page 1 row 2
    std::uint8_t NewCounterAfter;
    std::uint8_t NewCountAfter; // entry 0 holds 3 of the new item (60 or the old one)
    std::uint8_t OldCountAfter; // count of the old item in the list (entry 1, or 0 when not there)
};

// With the flag off, an item with a counter below 100 is refilled to 100 and the old one is not
// returned. With the flag on, the counter is kept unless it is 0, and the old item returns only if
// its own counter is not 0 and no other row uses it.
TEST(MainMenuEquipCommit, TheSecondPageFollowsTheItemCounters)
{
    // The list: entry 0 three of item 60, entry 1 one of item 70 (another item).
    const std::vector<FSecondPageCase> cases{
        {"switch off, counter below 100: taken, the old item lost", 0, 61, 60, 40, 40, 0, 100, 2, 0},
        {"switch off, counter at 100: the old item back", 0, 61, 60, 100, 40, 0, 100, 2, 1},
        {"switch on, the old item back", 1, 61, 60, 40, 40, 0, 40, 2, 1},
        {"switch on, a counter of 0 fills", 1, 61, 60, 0, 40, 0, 100, 2, 1},
        {"switch on, an old item with no counter is not given back", 1, 61, 60, 40, 0, 0, 40, 2, 0},
        {"switch on, an old item used in another row stays", 1, 61, 60, 40, 40, 61, 40, 2, 0},
        {"switch on, a new item used in another row is not taken", 1, 61, 60, 40, 40, 60, 40, 3, 1},
        {"switch on, the same item is neither taken nor given", 1, 60, 60, 40, 40, 0, 40, 3, 0},
    };
    for (const FSecondPageCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FEquipBench bench;
        FMainMenu& menu = *bench.Menu;
        menu.Services.FixFlags[MenuFixFlags::AmmunitionKept - MenuFixFlags::First] = c.Fix27;
        bench.ClearList(1);
        // Entry 1 is left free between 60 and 70. A returned item must land there, and item 70 in
        // entry 2 must not move.
        SetStateItem(bench.State(), 1, 0, 60, 3);
        SetStateItem(bench.State(), 1, 2, 70, 1);
        ASSERT_TRUE(SetItemStock(bench.State(), 60, c.NewCounter));
        // When old and new are the same item they share one counter, so a second store would
        // overwrite the first.
        if (c.Old != c.New)
        {
            ASSERT_TRUE(SetItemStock(bench.State(), c.Old, c.OldCounter));
        }
        bench.Character(0)[111] = c.Old;
        bench.Character(0)[113] = c.OtherRow;
        menu.SnapshotEquipment(0, false);
        // Set after the snapshot, as the preview would do; in the case of one item in both places
        // the record does not change, and the commit must then leave the list alone.
        bench.Character(0)[111] = c.New;
        EXPECT_FALSE(menu.CommitEquipment(0, 0, 1, false));
        EXPECT_EQ(bench.Character(0)[111], c.New);
        EXPECT_EQ(GetItemStock(bench.State(), 60).value_or(0), c.NewCounterAfter);
        EXPECT_EQ(bench.Count(1, 0), c.NewCountAfter);
        // Entry 1 is both the place where the old item should appear and the proof, when it is 0,
        // that nothing was given back.
        EXPECT_EQ(bench.Item(1, 1), c.OldCountAfter != 0 ? c.Old : 0);
        EXPECT_EQ(bench.Count(1, 1), c.OldCountAfter);
        EXPECT_EQ(bench.Item(1, 2), 70);
    }
}

// A gear's second page uses list 3 and a counter store separate from the characters'. Row 1 is
// gear byte 5.
TEST(MainMenuEquipCommit, GearsUseTheirAmmunitionCounters)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    menu.Services.FixFlags[MenuFixFlags::AmmunitionKept - MenuFixFlags::First] = 0;
    bench.ClearList(3);
    SetStateItem(bench.State(), 3, 0, 60, 1);
    ASSERT_TRUE(SetGearAmmunitionStock(bench.State(), 60, 5));
    bench.Gear(0)[5] = 61;
    menu.SnapshotEquipment(0, true);
    bench.Gear(0)[5] = 60;
    EXPECT_FALSE(menu.CommitEquipment(0, 1, 1, true));
    // With the flag off, the counter goes from 5 to 100. The single piece of 60 is used up, which
    // empties entry 0, and the old 61 does not come back, so entry 1 stays empty as well.
    EXPECT_EQ(GetGearAmmunitionStock(bench.State(), 60).value_or(0), 100);
    EXPECT_EQ(bench.Item(3, 0), 0);
    EXPECT_EQ(bench.Item(3, 1), 0);
}

TEST(MainMenuEquipCommit, CharacterFourKeepingAFirstSlotItemOpensTheSecondPage)
{
    const std::array<FTestMember, 2> members{{{.Character = 4, .Gear = 4}, {.Character = 1, .Gear = 1}}};
    FEquipBench bench(members, {4, 1, 255});
    FMainMenu& menu = *bench.Menu;
    bench.ClearList(1);
    SetStateItem(bench.State(), 1, 0, 7, 1);
    bench.Character(4)[106] = 5;
    bench.Character(4)[111] = 66;
    menu.SnapshotEquipment(0, false);
    bench.Character(4)[106] = 7;
    // True tells the caller to go on to the second page. This is the only commit in these direct
    // tests that returns it: character 4, page 0, row 0, with a new item kept.
    EXPECT_TRUE(menu.CommitEquipment(0, 0, 0, false));
    // Puts the first item of the second page back into the list and clears its byte. It runs after
    // the commit, so 5 already fills the entry that 7 left, and 66 takes the next one.
    menu.ReturnSecondPageFirst(0, false);
    EXPECT_EQ(bench.Character(4)[111], 0);
    EXPECT_EQ(bench.Item(1, 0), 5);
    EXPECT_EQ(bench.Item(1, 1), 66);
    EXPECT_EQ(bench.Count(1, 1), 1);
    // Another member, or another slot, stays on its page.
    bench.ClearList(1);
    SetStateItem(bench.State(), 1, 0, 7, 1);
    menu.SnapshotEquipment(1, false);
    bench.Character(1)[106] = 7;
    // Slot 1 holds character 1. The same kind of exchange succeeds, but the result is false
    // because the second page opens for character 4 only.
    EXPECT_FALSE(menu.CommitEquipment(1, 0, 0, false));
}

// The byte is cleared only once the list has accepted the item; clearing it first would lose the
// item when the list is full.
TEST(MainMenuEquipCommit, AFullListKeepsTheSecondPagesFirstItemInTheRecord)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    bench.FillList(1, 1, 2);
    bench.Character(0)[111] = 150;
    menu.ReturnSecondPageFirst(0, false);
    EXPECT_EQ(bench.Character(0)[111], 150);
    // Gives item 150 an entry with 98 pieces, the last count that can still grow before the limit
    // of 99. No free entry is needed now.
    SetStateItem(bench.State(), 1, 10, 150, 98);
    menu.ReturnSecondPageFirst(0, false);
    EXPECT_EQ(bench.Character(0)[111], 0);
    EXPECT_EQ(bench.Count(1, 10), 99);
}

// The arguments are slot, gear, row and item. The row asked about is left out of the search, so
// byte 111 answers for item 9 in row 1 but not in row 0.
TEST(MainMenuEquipCommit, IsEquippedInOtherRowLooksAtTheOtherSecondPageRows)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    bench.Character(0)[111] = 9;
    bench.Character(0)[114] = 12;
    EXPECT_FALSE(menu.IsEquippedInOtherRow(0, false, 0, 9));
    EXPECT_TRUE(menu.IsEquippedInOtherRow(0, false, 1, 9));
    EXPECT_TRUE(menu.IsEquippedInOtherRow(0, false, 0, 12));
    EXPECT_FALSE(menu.IsEquippedInOtherRow(0, false, 3, 12));
    bench.Gear(0)[6] = 9;
    EXPECT_TRUE(menu.IsEquippedInOtherRow(0, true, 0, 9));
    EXPECT_FALSE(menu.IsEquippedInOtherRow(0, true, 2, 9));
}

// --- The gear values
// -----------------------------------------------------------------------------------------

TEST(MainMenuEquipGearValues, LinkedGearsTakeTheGearsParts)
{
    // Two gear numbers that belong together; the second gets copies of some bytes of the first on
    // each refresh.
    struct FCase
    {
        std::uint8_t Gear;
        std::uint8_t Linked;
        std::vector<std::uint32_t> Copied;
    };
    // Bytes 9-11 go to the linked gear in each pair. Gear 4 adds byte 12, and gear 5 adds bytes
    // 12, 15, 4 and 7.
    for (const FCase& c : {FCase{0, 1, {9, 10, 11}}, FCase{4, 12, {9, 10, 11, 12}},
                           FCase{5, 13, {9, 10, 11, 12, 15, 4, 7}}, FCase{6, 14, {9, 10, 11}}})
    {
        SCOPED_TRACE(static_cast<int>(c.Gear));
        FEquipBench bench;
        FMainMenu& menu = *bench.Menu;
        bench.Character(0)[160] = c.Gear;
        // Each byte gets its own value, 100 + offset, so a copy into the wrong place would show.
        for (const std::uint32_t offset : {4u, 7u, 9u, 10u, 11u, 12u, 15u})
            bench.Gear(c.Gear)[offset] = static_cast<std::uint8_t>(100 + offset);
        menu.RefreshGearValues(0);
        for (const std::uint32_t offset : {4u, 7u, 9u, 10u, 11u, 12u, 15u})
        {
            const bool copied = std::find(c.Copied.begin(), c.Copied.end(), offset) != c.Copied.end();
            // Bytes outside the pair's list must stay 0 in the linked gear, so a copy of too much
            // fails as well.
            EXPECT_EQ(bench.Gear(c.Linked)[offset], copied ? 100 + offset : 0) << "byte " << offset;
        }
    }
}

// The refresh is asked for slot 0, whose member has gear 0, and still updates gear 7 from
// character 7. The derivation does not depend on who is in the party.
TEST(MainMenuEquipGearValues, GearSevenFollowsCharacterSeven)
{
    FEquipBench bench;
    FMainMenu& menu = *bench.Menu;
    FMutableByteSpan seven = bench.Character(7);
    seven[76] = 0x10;
    seven[77] = 0x02; // word 0 = 528
    seven[78] = 0xFF;
    seven[79] = 0xFF; // word 1 = 65535
    seven[88] = 200;
    seven[40] = 100; // 300 wraps to 44
    seven[89] = 10;
    seven[41] = 5;
    seven[92] = 7;
    seven[44] = 3;
    seven[90] = 20;
    seven[42] = 2;
    menu.RefreshGearValues(0);
    FMutableByteSpan gear = bench.Gear(7);
    EXPECT_EQ(ReadU32Le(gear, 96).value_or(0), 528u * 50u);
    // 65535 x 50 is 3276750, which does not fit into 16 bits; the product must be formed and
    // stored in 32.
    EXPECT_EQ(ReadU32Le(gear, 100).value_or(0), 65535u * 50u);
    // 200 + 100 is 300, and the byte keeps 300 - 256 = 44. The sum wraps and is not capped at 255.
    EXPECT_EQ(gear[60], 44);
    // Bytes 89 and 41 give 10 + 5, times 12 is 180. The next value takes bytes 92 and 44, 7 + 3,
    // times 6 is 60.
    EXPECT_EQ(ReadU16Le(gear, 112).value_or(0), 15 * 12);
    EXPECT_EQ(ReadU16Le(gear, 114).value_or(0), 10 * 6);
    EXPECT_EQ(gear[152], 22);
}

TEST(MainMenuEquipGearValues, TheSixValuesOfAGear)
{
    struct FCase
    {
        std::uint8_t Gear;
        std::uint16_t Value0;
    };
    // a = byte 18 (30), or (18 + 34) x 6 / 10 = (30 + 25) x 6 / 10 = 33 for gears 5 and 13; then
    // (116 + 86) x 60 = (2 + 3) x 4 = 20.
    for (const FCase& c : {FCase{3, 50}, FCase{13, 53}})
    {
        SCOPED_TRACE(static_cast<int>(c.Gear));
        FEquipBench bench;
        FMainMenu& menu = *bench.Menu;
        bench.Character(0)[160] = c.Gear;
        // The pilot table decides whose bytes enter the gear's values: character 6 here, although
        // the slot's member is character 0.
        menu.GearParts.Pilots[c.Gear] = 6;
        FMutableByteSpan gear = bench.Gear(c.Gear);
        gear[18] = 30;
        gear[34] = 25;
        gear[116] = 2;
        gear[86] = 3;
        gear[60] = 4;
        ASSERT_TRUE(WriteU16Le(gear, 112, 1000));
        ASSERT_TRUE(WriteU16Le(gear, 64, 234));
        ASSERT_TRUE(WriteU16Le(gear, 114, 500));
        ASSERT_TRUE(WriteU16Le(gear, 66, 6));
        gear[159] = 200;
        gear[77] = 100; // 300 wraps to 44
        gear[152] = 5;
        gear[74] = 10; // -5 wraps to 251
        gear[158] = 7;
        gear[84] = 8;
        bench.Character(6)[92] = 11;
        bench.Character(6)[44] = 12;
        menu.RefreshGearValues(0);
        EXPECT_EQ(menu.StatValues[0], c.Value0);
        EXPECT_EQ(menu.StatValues[1], 1234);
        // Words 114 and 66 of the gear give 506, and bytes 92 and 44 of the pilot add 11 + 12,
        // which makes 529.
        EXPECT_EQ(menu.StatValues[2], 529);
        EXPECT_EQ(menu.StatValues[3], 44);
        // Byte 152 minus byte 74 is 5 - 10; the value is kept as an unsigned byte, so -5 reads
        // 251.
        EXPECT_EQ(menu.StatValues[4], 251);
        EXPECT_EQ(menu.StatValues[5], 15);
    }
}

TEST(MainMenuEquipGearValues, TheStoryFlagGivesGearNineItsLaterPilot)
{
    for (const bool flag : {false, true})
    {
        FEquipBench bench;
        FMainMenu& menu = *bench.Menu;
        menu.GearParts.Pilots[9] = 3;
        // 0xEF sets every bit except 0x10, so the second pilot must depend on that single bit and
        // not on the byte being nonzero.
        bench.State().Record()[8892] = flag ? 0x10 : 0xEF;
        menu.RefreshGearValues(0);
        EXPECT_EQ(menu.GearParts.Pilots[9], flag ? 10 : 3);
    }
}

TEST(MainMenuEquipGearValues, AMemberWithoutAGearChangesNothing)
{
    for (const std::uint8_t gearByte : {std::uint8_t{255}, std::uint8_t{20}})
    {
        FEquipBench bench;
        FMainMenu& menu = *bench.Menu;
        bench.Character(0)[160] = gearByte;
        // Would change byte 60 of gear 7 if the refresh went on. The comparison of the whole
        // record therefore shows that a missing gear stops it before gear 7 is derived.
        bench.Character(7)[88] = 9;
        menu.StatValues = {1, 2, 3, 4, 5, 6, 7};
        // Copied after the test's own writes, so any difference found later comes from the
        // refresh.
        const FGameState before = bench.State();
        menu.RefreshGearValues(0);
        // Slot 3 is past the three party slots and must be turned away like a member without a
        // gear.
        menu.RefreshGearValues(3);
        EXPECT_EQ(menu.StatValues, (std::array<std::uint16_t, 7>{1, 2, 3, 4, 5, 6, 7}));
        EXPECT_TRUE(std::equal(bench.State().Record().begin(), bench.State().Record().end(),
                               before.Record().begin()));
    }
}

// --- The screen through frames
// -------------------------------------------------------------------------------

// The flow of the screen's tests: the slot cursor set up, the screen for slot 0, then a mark.
struct FEquipRun
{
    // Read when the flow starts, which can be in the bench's first frame, so a test sets it before
    // it builds the bench.
    bool Gear = false;
    std::uint8_t Slide = 0;
    // Set when StartEquip has returned, that is, after the screen has closed.
    bool Ended = false;
};

// Both parameters are references kept in the coroutine's frame, so the run must live as long as
// the flow does. After the mark the flow keeps waiting for frames, and a test can still look at
// the open menu.
FMenuTask RunEquipFlow(FTestMainMenu& menu, FEquipRun& run)
{
    menu.DrawingOn = true;
    co_await menu.StartEquip(0, run.Slide, run.Gear);
    run.Ended = true;
    for (;;)
        co_await AwaitMenuFrame(menu);
}

FTestMainMenu::FFlow EquipFlow(FEquipRun& run)
{
    // The lambda is not a coroutine itself; it only starts one and passes the run by reference.
    // The coroutine thus never relies on the lambda's capture after the lambda is gone.
    return [&run](FTestMainMenu& menu) { return RunEquipFlow(menu, run); };
}

// The command's flow, then the screen's closing.
FMenuTask RunEquipCommandFlow(FTestMainMenu& menu, std::uint8_t& result, bool& ended)
{
    menu.DrawingOn = true;
    menu.SoundOn = true;
    // This flow is used without a bench, so it fills the party slots itself before the command
    // looks them up.
    for (std::size_t k = 0; k < 3; ++k)
        menu.SlotMember(k) = static_cast<std::uint8_t>(k);
    result = co_await menu.StartEquipCommand(0);
    co_await menu.StartCloseEquip();
    ended = true;
    for (;;)
        co_await AwaitMenuFrame(menu);
}

// Frames until the given frame number has run.
void RunTo(FMenuHarness& harness, std::uint32_t frame)
{
    // The frame number is absolute. The call does nothing if that frame has already run, and
    // afterwards the press planned for it has been handled.
    while (harness.FrameIndex() <= frame)
        harness.StepFrame();
}

TEST(MainMenuEquipScreen, MovingThroughTheListChangesTheRecordAndCrossPutsItBack)
{
    FEquipRun run;
    FMenuHarness* harness = nullptr;
    FEquipBench bench(EquipFlow(run));
    harness = &bench.Harness;
    FMainMenu& menu = *bench.Menu;
    bench.ClearList(1);
    SetStateItem(bench.State(), 1, 0, 3, 1);
    SetStateItem(bench.State(), 1, 1, 4, 2);
    bench.Character(0)[106] = 2;
    // Byte 107 is not the slot being edited. It is here to show that a restore covers all of set A
    // and not just the slot under the cursor.
    bench.Character(0)[107] = 30;

    // Each press lasts one frame, with three idle frames before the next one. The checks below
    // stand between two presses, when the earlier one has taken effect.
    harness->Pad.Hold(4, 1, PadCircle).Hold(8, 1, PadDown).Hold(12, 1, PadDown).Hold(16, 1, PadDown);
    harness->Pad.Hold(20, 1, PadCross).Hold(24, 1, PadCross);
    RunTo(*harness, 6);
    EXPECT_TRUE(menu.IsLayerShown(80));
    // Opening the list does not yet write its first candidate, 3, into the record; the first move
    // does.
    EXPECT_EQ(bench.Character(0)[106], 2);
    RunTo(*harness, 10);
    // One step down reaches candidate 1, item 4. The preview writes into the real record, so the
    // values shown can be worked out from it.
    EXPECT_EQ(bench.Character(0)[106], 4);
    RunTo(*harness, 14);
    EXPECT_EQ(bench.Character(0)[106], 0); // a row below the last candidate
    RunTo(*harness, 18);
    EXPECT_EQ(bench.Character(0)[106], 0);
    // Changes the other byte while the list is open. The restore has to bring back 30 from the
    // snapshot.
    bench.Character(0)[107] = 31;
    RunTo(*harness, 22);
    EXPECT_EQ(bench.Character(0)[106], 2);
    EXPECT_EQ(bench.Character(0)[107], 30);
    EXPECT_FALSE(menu.IsLayerShown(80));
    // Browsing and cancelling leave the inventory alone: items move only in a commit. The first
    // cross closes the list, the second one the screen.
    EXPECT_EQ(bench.Item(1, 0), 3);
    EXPECT_EQ(bench.Count(1, 1), 2);
    EXPECT_FALSE(run.Ended);
    RunTo(*harness, 26);
    EXPECT_TRUE(run.Ended);
    EXPECT_FALSE(menu.IsLayerShown(47));
}

TEST(MainMenuEquipScreen, CircleKeepsTheCandidateAndTheListGivesTheOldItemBack)
{
    FEquipRun run;
    FEquipBench bench(EquipFlow(run));
    FMainMenu& menu = *bench.Menu;
    bench.ClearList(2);
    SetStateItem(bench.State(), 2, 0, 3, 1);
    SetStateItem(bench.State(), 2, 1, 4, 2);
    bench.ClearList(1);
    SetStateItem(bench.State(), 1, 0, 5, 1);
    bench.Character(0)[116] = 9;
    // Down to row 1, open its list, down to the second candidate, keep it.
    bench.Harness.Pad.Hold(4, 1, PadDown).Hold(8, 1, PadCircle).Hold(12, 1, PadDown).Hold(16, 1, PadCircle);
    // The list follows the slot the cursor stands on: the weapons, then the accessories of row 1.
    RunTo(bench.Harness, 3);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{5}));
    RunTo(bench.Harness, 7);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{3, 4}));
    RunTo(bench.Harness, 20);
    EXPECT_EQ(bench.Character(0)[116], 4);
    // One of the two pieces of item 4 is now worn. The old 9 had no entry of its own and went into
    // entry 2, the first free one.
    EXPECT_EQ(bench.Count(2, 1), 1);
    EXPECT_EQ(bench.Item(2, 2), 9);
    EXPECT_EQ(bench.Count(2, 2), 1);
    EXPECT_FALSE(menu.IsLayerShown(80));
    EXPECT_EQ(menu.MarkerShown[0], 1);
    // The slot cursor stands on row 1 of page 0.
    EXPECT_EQ(menu.MarkerLists[0].front().Vertices[0].X, 140);
    // The cursor row table gives 30 + 10 x 1 = 40 for row 1, and the cursor is 16 high, so its
    // lower edge is at 56.
    EXPECT_EQ(menu.MarkerLists[0].front().Vertices[0].Y, 40);
    EXPECT_EQ(menu.MarkerLists[0].front().Vertices[3].Y, 56);
}

TEST(MainMenuEquipScreen, AScreenOpenedBeforeAnyOtherStillShowsItsSlotCursor)
{
    // The fixture's own menu data (its sheet has the cursor frame); no marker list set up before.
    FMenuHarness harness;
    ASSERT_NE(harness.Services.MenuData, nullptr);
    FEquipRun run;
    FTestMainMenu& menu = OpenTestMainMenu(harness, EquipFlow(run));
    menu.Equipment = OpenTables();
    for (std::size_t k = 0; k < 3; ++k)
        menu.SlotMember(k) = static_cast<std::uint8_t>(k);
    // The starting condition of the test: the marker list must still be empty, or the screen's own
    // set-up would not be put to the test.
    ASSERT_TRUE(menu.MarkerLists[0].empty());
    RunTo(harness, 3);
    ASSERT_EQ(menu.MarkerLists[0].size(), 1u);
    EXPECT_EQ(menu.MarkerShown[0], 1);
    EXPECT_TRUE(menu.IsLayerShown(47));
    EXPECT_EQ(menu.MarkerLists[0].front().Vertices[0].X, 140);
    EXPECT_EQ(menu.MarkerLists[0].front().Vertices[1].X, 156);
    // Checks the draw list too, since a marker that is flagged as shown could still fail to reach
    // the packets.
    const std::vector<FGpuPacket> packets = harness.StepFrame().Packets;
    EXPECT_TRUE(std::any_of(packets.begin(), packets.end(),
                            [](const FGpuPacket& packet)
                            { return packet.Vertices[0].X == 140 && packet.Vertices[1].X == 156; }));
}

TEST(MainMenuEquipScreen, CharacterFourFlipsToTheSecondPageAndOpensItsFirstList)
{
    const std::array<FTestMember, 1> members{{{.Character = 4, .Gear = 4}}};
    FEquipRun run;
    FEquipBench bench(members, {4, 255, 255}, EquipFlow(run));
    FMainMenu& menu = *bench.Menu;
    // Only 3, 5 and 7 lie below 50 and fit the first slot. Keeping 7 makes kind 2 the one that
    // counts on the second page, which lets in 60 and 66 but not 61 with kind 1.
    menu.Equipment = MakeEquipmentTables(BuildItemTable({{3, 0x0010, 1},
                                                         {5, 0x0010, 1},
                                                         {7, 0x0010, 2},
                                                         {60, 0x0010, 2},
                                                         {61, 0x0010, 1},
                                                         {66, 0x0010, 2}}),
                                         FBytes{});
    bench.ClearList(1);
    SetStateItem(bench.State(), 1, 0, 60, 1);
    SetStateItem(bench.State(), 1, 1, 3, 1);
    SetStateItem(bench.State(), 1, 2, 7, 1);
    SetStateItem(bench.State(), 1, 3, 61, 1);
    bench.Character(4)[106] = 5;
    bench.Character(4)[111] = 66;
    // Into the first slot's list (3, 7), down to 7, kept.
    bench.Harness.Pad.Hold(4, 1, PadCircle).Hold(8, 1, PadDown).Hold(12, 1, PadCircle);
    RunTo(bench.Harness, 16);
    EXPECT_EQ(bench.Character(4)[106], 7);
    EXPECT_EQ(bench.Character(4)[111], 0);
    EXPECT_EQ(bench.Item(1, 2), 5);
    // Item 5 already took the entry that 7 left, so 66 goes into entry 4, the next free one.
    EXPECT_EQ(bench.Item(1, 4), 66);
    // The second page's first list is open: weapons of kind 2 from item 50.
    EXPECT_TRUE(menu.IsLayerShown(80));
    // 66 is a candidate because it went back into the inventory before this list was built.
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{60, 66}));
    EXPECT_EQ(menu.MarkerShown[0], 0);
    // Place 5 is the first byte of set B. The snapshot must be taken again after 66 went back to
    // the list; otherwise a cancel would restore 66 to the record and the item would exist twice.
    EXPECT_EQ(menu.EquipScreen.Snapshot[5], 0);
}

TEST(MainMenuEquipScreen, AGearsScreenPreviewsItsPartsAndShowsItsValues)
{
    FEquipRun run;
    run.Gear = true;
    FEquipBench bench(EquipFlow(run));
    FMainMenu& menu = *bench.Menu;
    // Records 3, 4 and 8 (gear 0 may mount 3 and 4, kind 0); the refresh copies each record's byte 14 into
    // the gear's byte 18, value 0 of the gear's bars.
    bench.Data.GameDataFile43.assign(20 * 10, 0);
    for (const auto& [n, value] :
         std::vector<std::pair<std::size_t, std::uint8_t>>{{3, 30}, {4, 40}, {8, 25}})
    {
        // Item 8 is worn but has an empty mask, so it can never be a candidate; it only supplies
        // the old value 25.
        bench.Data.GameDataFile43[20 * n + 4] = n == 8 ? 0 : 0x1;
        bench.Data.GameDataFile43[20 * n + 14] = value;
    }
    bench.ClearList(3);
    SetStateItem(bench.State(), 3, 0, 3, 1);
    SetStateItem(bench.State(), 3, 1, 4, 1);
    bench.Gear(0)[12] = 8;
    bench.Harness.Pad.Hold(4, 1, PadCircle).Hold(8, 1, PadDown).Hold(12, 1, PadCross);
    RunTo(bench.Harness, 10);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{3, 4}));
    EXPECT_EQ(bench.Gear(0)[12], 4);
    // The other parts of value 0 are zero here, so it equals byte 14 of the record of item 4.
    // CompareValues keeps the 25 from the snapshot.
    EXPECT_EQ(menu.StatValues[0], 40);
    EXPECT_EQ(menu.CompareValues[0], 25);
    RunTo(bench.Harness, 14);
    EXPECT_EQ(bench.Gear(0)[12], 8);
    // After a cancel the values must be worked out again as well, not just the gear's byte put
    // back.
    EXPECT_EQ(menu.StatValues[0], 25);
    // A gear's screen must leave the pilot's own weapon byte alone.
    EXPECT_EQ(bench.Character(0)[106], 0);
}

TEST(MainMenuEquipScreen, TheShoulderButtonsGoToTheNextMember)
{
    FEquipRun run;
    FEquipBench bench(EquipFlow(run));
    FMainMenu& menu = *bench.Menu;
    bench.ClearList(1);
    // Item 3 admits character 1 alone and item 4 character 0 alone, so the list tells which member
    // it was built for.
    menu.Equipment = MakeEquipmentTables(BuildItemTable({{3, 0x0002, 0}, {4, 0x0001, 0}}), FBytes{});
    SetStateItem(bench.State(), 1, 0, 3, 1);
    SetStateItem(bench.State(), 1, 1, 4, 1);
    bench.Harness.Pad.Hold(4, 1, PadR1);
    RunTo(bench.Harness, 3);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{4}));
    RunTo(bench.Harness, 6);
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{3}));
}

TEST(MainMenuEquipScreen, TheNextMembersAccessoriesAreListedByTheirOwnGroups)
{
    FEquipRun run;
    FEquipBench bench(EquipFlow(run));
    FMainMenu& menu = *bench.Menu;
    menu.Equipment = MakeEquipmentTables(
        FBytes{}, BuildItemTable({{1, 0xFFFF, 0, 0x0001}, {2, 0xFFFF, 0, 0x0001}, {10, 0xFFFF, 0, 0x0001}}));
    // Member 0 wears group-1 accessories in rows 2 and 3; member 1 wears none.
    bench.Character(0)[117] = 1;
    bench.Character(0)[118] = 2;
    // The bytes were set after the bench's first frame, so the snapshot is taken again by hand to
    // match them.
    menu.SnapshotEquipment(0, false);
    bench.ClearList(2);
    SetStateItem(bench.State(), 2, 0, 10, 1);
    bench.Harness.Pad.Hold(4, 1, PadDown).Hold(8, 1, PadR1).Hold(12, 1, PadCircle);
    RunTo(bench.Harness, 6);
    // Row 1 is empty and offers no group of its own, while item 10 shares group 1 with rows 2 and
    // 3 of member 0.
    EXPECT_TRUE(Candidates(menu).empty());
    RunTo(bench.Harness, 16);
    // Member 1 wears nothing, so 10 is allowed. This fails if the snapshot of member 0 is still
    // used after the change of member.
    EXPECT_EQ(Candidates(menu), (std::vector<std::uint8_t>{10}));
    EXPECT_TRUE(menu.IsLayerShown(80));
}

TEST(MainMenuEquipScreen, TheClosingTakesTheScrollThumbAway)
{
    FMenuHarness harness;
    bool ended = false;
    std::uint8_t result = 0;
    OpenTestMainMenu(harness, [&](FTestMainMenu& menu) { return RunEquipCommandFlow(menu, result, ended); });
    harness.Pad.Hold(40, 1, PadCross);
    for (int frame = 0; frame < 30; ++frame)
        harness.StepFrame();
    // The cast to a reference throws if the open menu is of another type, so the test cannot go on
    // with a wrong object.
    FMainMenu& menu = dynamic_cast<FMainMenu&>(harness.Host().GetMenu());
    EXPECT_TRUE(menu.IsLayerShown(73));
    // The limit of 40 frames turns a screen that never closes into a failed test instead of an
    // endless loop.
    for (int frame = 0; frame < 40 && !ended; ++frame)
        harness.StepFrame();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(menu.IsLayerShown(73));
    EXPECT_FALSE(menu.IsLayerShown(ValueBarCompareLayer));
    EXPECT_FALSE(menu.IsLayerShown(76));
}

TEST(MainMenuEquipScreen, TheOpeningSlidesThePanelsAndTheCommandEndsWithOne)
{
    FMenuHarness harness;
    FMenuData data = MakeEquipMenuData();
    harness.Services.MenuData = &data;
    std::uint8_t result = 0;
    bool ended = false;
    FTestMainMenu& menu =
        OpenTestMainMenu(harness, [&](FTestMainMenu& m) { return RunEquipCommandFlow(m, result, ended); });
    harness.Pad.Hold(60, 1, PadCross);
    std::vector<std::uint32_t> sounds;
    // Gathers the sounds of all 40 opening frames, because the test asks only that sound 91 is
    // heard, not in which frame. The cross at frame 60 comes well after them.
    for (std::uint32_t f = 0; f < 40; ++f)
        for (const FMenuSoundCall& call : harness.StepFrame().Sounds)
            sounds.push_back(call.Value);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 91u), sounds.end());
    EXPECT_TRUE(menu.IsWindowShown(2));
    EXPECT_TRUE(menu.IsWindowShown(3));
    EXPECT_TRUE(menu.IsWindowShown(4));
    EXPECT_TRUE(menu.IsWindowShown(5));
    EXPECT_FALSE(menu.IsLayerShown(33));
    EXPECT_FALSE(menu.IsLayerShown(6));
    EXPECT_TRUE(menu.IsLayerShown(76));
    EXPECT_TRUE(menu.IsLayerShown(64));
    EXPECT_TRUE(menu.IsLayerShown(65));
    EXPECT_FALSE(menu.IsLayerShown(66));
    // Six frames after the cross the closing must be complete, with the list and its panels'
    // layers hidden again.
    while (harness.FrameIndex() < 66)
        harness.StepFrame();
    EXPECT_TRUE(ended);
    // The command reports 1 when the player leaves its screen.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(menu.IsLayerShown(76));
    EXPECT_FALSE(menu.IsLayerShown(64));
    EXPECT_FALSE(menu.IsLayerShown(65));
}

TEST(MainMenuEquipScreen, TheListRowsAreDrawnWhereTheyStand)
{
    FEquipRun run;
    FEquipBench bench(EquipFlow(run));
    bench.ClearList(1);
    SetStateItem(bench.State(), 1, 0, 3, 1);
    SetStateItem(bench.State(), 1, 1, 4, 1);
    RunTo(bench.Harness, 4);
    const std::vector<FGpuPacket>& packets = bench.Harness.Host().GetDrawList().Packets;
    // Counts the cells by their first corner, so a cell drawn twice is noticed as well as one not
    // drawn.
    std::map<std::pair<int, int>, int> cells;
    for (const FGpuPacket& packet : packets)
        if (packet.Texpage == 6 && packet.Space == MenuProjection::FixedCamera)
            ++cells[{packet.Vertices[0].X, packet.Vertices[0].Y}];
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
    // Names stand at x 168 and counts at 268, with 13 lines from row to row.
    EXPECT_EQ((cells[{168, 18}]), 1);
    EXPECT_EQ((cells[{268, 18}]), 1);
    EXPECT_EQ((cells[{168, 31}]), 1);
    EXPECT_EQ((cells[{268, 31}]), 1);
    // Two candidates fill rows 0 and 1; looking up row 2 creates a count of 0, which shows that
    // nothing was drawn there.
    EXPECT_EQ((cells[{168, 44}]), 0);
}

} // namespace
