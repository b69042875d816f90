/*
 * Checks the accessors of the game state, a record of 9,053 bytes, and the larger game record that
 * holds it. Most tests fill the record with a known byte or pattern, call one accessor or
 * operation, and compare with byte offsets or an expected state worked out here, so a change of
 * layout or a stray write shows up. Two kinds of access differ in how they refuse an index: the
 * bounded ones return no value or false, while the unchecked ones read 0 and write nothing. The
 * last test covers the default values, copying and comparison of the whole game record.
 */
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string_view>
#include <utility>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// Filling with a nonzero byte lets a real read be told from the 0 that an outside read gives.
FGameState FilledState(std::uint8_t value)
{
    FGameState state;
    for (std::uint8_t& b : state.Record())
        b = value;
    return state;
}

TEST(GameStateTest, BoundedAccessorsGiveNothingOutsideTheirBounds)
{
    const FGameState state = FilledState(0x5A);
    // The byte lies 160 into a 164-byte record: 625 + 50 x 164 + 160 = 8,985. For index 51 it
    // would be at 9,149, past the last byte, 9,052.
    EXPECT_EQ(GetCharacterByte(state, 50), 0x5A); // byte 8,985
    for (const std::int32_t n : {51, -1, Min32, Max32})
        EXPECT_EQ(GetCharacterByte(state, n), std::nullopt) << n;
    // The limit here is the number of party records, not the end of the state: record 11 would
    // start at 5,829 + 11 x 32 = 6,181, still inside, and is refused all the same.
    EXPECT_EQ(GetPartyRecordFlags(state, 10), 0x5A5A);
    for (const std::int32_t n : {11, -1, Min32})
        EXPECT_EQ(GetPartyRecordFlags(state, n), std::nullopt) << n;
    // Gears are also limited by their count of 20, although the next one would start at 5,709,
    // inside the state.
    EXPECT_EQ(GetGearCurrent(state, 19), 0x5A5A5A5Au);
    for (const std::int32_t n : {20, -1})
    {
        EXPECT_EQ(GetGearCurrent(state, n), std::nullopt) << n;
        EXPECT_EQ(GetGearMaximum(state, n), std::nullopt) << n;
    }

    // Comparing the whole state after the refused writes also catches a write that landed in some
    // other field.
    FGameState written = state;
    for (const std::int32_t n : {51, -1})
        EXPECT_FALSE(SetCharacterByte(written, n, 1)) << n;
    for (const std::int32_t n : {11, -1})
        EXPECT_FALSE(SetPartyRecordFlags(written, n, 1)) << n;
    for (const std::int32_t n : {20, -1})
        EXPECT_FALSE(SetGearCurrent(written, n, 1)) << n;
    EXPECT_EQ(written, state);
}

// One accessor pair with its index already bound, so that byte and word fields of different areas
// can share one loop. Read widens its result to 32 bits for that reason.
struct FUncheckedCase
{
    std::string_view Name;
    std::function<std::uint32_t(const FGameState&)> Read;
    std::function<void(FGameState&)> Write; // writes 0x1234 (or its low byte)
    std::optional<std::uint32_t> Offset;    // the field's place when it lies inside the record
};

// Field scripts and saves pass any index: inside the record the console's result, outside 0 and no write.
TEST(GameStateTest, UncheckedIndexesOutsideTheRecordReadZeroAndWriteNothing)
{
    // Character word w of character n lies at 625 + 164n + 76 + 2w, so word 75 of 50 is at 9,051
    // and word 0 of -1 at 537, a negative index that is still inside. State word n lies at 6,453 +
    // 2n and flag byte n at 8,886 + n. The extreme indexes guard against 32-bit wrapping: the
    // lowest index times 164 wraps to 0, which would put word 255 at 1,211, inside the record,
    // where the case expects nothing.
    const std::vector<FUncheckedCase> cases = {
        {"character word 255 of 50", [](const FGameState& s) { return GetCharacterWord(s, 50, 255); },
         [](FGameState& s) { SetCharacterWord(s, 50, 255, 0x1234); }, std::nullopt},
        {"character word 75 of 50", [](const FGameState& s) { return GetCharacterWord(s, 50, 75); },
         [](FGameState& s) { SetCharacterWord(s, 50, 75, 0x1234); }, 9051},
        {"character word 76 of 50", [](const FGameState& s) { return GetCharacterWord(s, 50, 76); },
         [](FGameState& s) { SetCharacterWord(s, 50, 76, 0x1234); }, std::nullopt},
        {"character word 0 of -1", [](const FGameState& s) { return GetCharacterWord(s, -1, 0); },
         [](FGameState& s) { SetCharacterWord(s, -1, 0, 0x1234); }, 537},
        {"character word 0 of -5", [](const FGameState& s) { return GetCharacterWord(s, -5, 0); },
         [](FGameState& s) { SetCharacterWord(s, -5, 0, 0x1234); }, std::nullopt},
        {"character word of the lowest index",
         [](const FGameState& s) { return GetCharacterWord(s, Min32, 255); },
         [](FGameState& s) { SetCharacterWord(s, Min32, 255, 0x1234); }, std::nullopt},
        {"character byte 119 of 51",
         [](const FGameState& s) { return GetCharacterByte119(s, 51); },
         {},
         std::nullopt},
        {"character byte 120 of 50", [](const FGameState& s) { return GetCharacterByte120(s, 50); },
         [](FGameState& s) { SetCharacterByte120(s, 50, 0x34); }, 8945},
        {"character byte 120 of 51", [](const FGameState& s) { return GetCharacterByte120(s, 51); },
         [](FGameState& s) { SetCharacterByte120(s, 51, 0x34); }, std::nullopt},
        {"character byte 120 of the highest index",
         [](const FGameState& s) { return GetCharacterByte120(s, Max32); },
         [](FGameState& s) { SetCharacterByte120(s, Max32, 0x34); }, std::nullopt},
        {"state word 1299", [](const FGameState& s) { return GetStateWord(s, 1299); },
         [](FGameState& s) { SetStateWord(s, 1299, 0x1234); }, 9051},
        {"state word 1300", [](const FGameState& s) { return GetStateWord(s, 1300); },
         [](FGameState& s) { SetStateWord(s, 1300, 0x1234); }, std::nullopt},
        {"state word -3226", [](const FGameState& s) { return GetStateWord(s, -3226); },
         [](FGameState& s) { SetStateWord(s, -3226, 0x1234); }, 1},
        {"state word -3227", [](const FGameState& s) { return GetStateWord(s, -3227); },
         [](FGameState& s) { SetStateWord(s, -3227, 0x1234); }, std::nullopt},
        {"state word of the highest index", [](const FGameState& s) { return GetStateWord(s, Max32); },
         [](FGameState& s) { SetStateWord(s, Max32, 0x1234); }, std::nullopt},
        {"flag byte 166", [](const FGameState& s) { return GetStateFlagByte(s, 166); },
         [](FGameState& s) { SetStateFlagByte(s, 166, 0x34); }, 9052},
        {"flag byte 167", [](const FGameState& s) { return GetStateFlagByte(s, 167); },
         [](FGameState& s) { SetStateFlagByte(s, 167, 0x34); }, std::nullopt},
        {"flag byte -8887", [](const FGameState& s) { return GetStateFlagByte(s, -8887); },
         [](FGameState& s) { SetStateFlagByte(s, -8887, 0x34); }, std::nullopt},
        {"flag byte of the lowest index", [](const FGameState& s) { return GetStateFlagByte(s, Min32); },
         [](FGameState& s) { SetStateFlagByte(s, Min32, 0x34); }, std::nullopt},
    };
    // No byte is 0, so a 0 can only mean that the read was refused.
    const FGameState filled = FilledState(0xA5);
    for (const FUncheckedCase& c : cases)
    {
        if (c.Offset)
            EXPECT_NE(c.Read(filled), 0u) << c.Name;
        else
            EXPECT_EQ(c.Read(filled), 0u) << c.Name;
        // The case for byte 119 has no Write, and calling an empty std::function would throw.
        if (!c.Write)
            continue;
        FGameState written = filled;
        c.Write(written);
        if (!c.Offset)
            EXPECT_EQ(written, filled) << c.Name;
        else
        {
            // Words are stored low byte first, so 0x1234 and the single byte 0x34 leave the same
            // value at the offset.
            EXPECT_EQ(written.Record()[*c.Offset], 0x34) << c.Name;
            EXPECT_NE(written, filled) << c.Name;
        }
    }
}

TEST(GameStateTest, TheFiveListsLieWhereTheStoredTableSays)
{
    // Each list is two parallel arrays, one of counts and one of items, joined by slot number.
    struct FListCase
    {
        std::int32_t List;
        std::uint32_t CountsAt;
        std::uint32_t ItemsAt;
        std::size_t Slots;
    };
    // The items follow straight after the counts: 8,085 + 150 = 8,235 for list 0. The lists do not
    // lie in index order; by offset they run 1, 2, 0, 3, 4.
    const FListCase cases[] = {
        {0, 8085, 8235, 150}, {1, 7485, 7585, 100}, {2, 7685, 7885, 200},
        {3, 8385, 8485, 100}, {4, 8585, 8735, 150},
    };
    FGameState state;
    std::size_t total = 0;
    for (const FListCase& c : cases)
    {
        // GetStateSpan gives the items and GetStateSpanAlt the counts. The const view picks the
        // read-only overloads; the calls without it below must reach the same bytes.
        const FByteSpan items = GetStateSpan(std::as_const(state), c.List);
        const FByteSpan counts = GetStateSpanAlt(std::as_const(state), c.List);
        EXPECT_EQ(items.data(), state.Record().data() + c.ItemsAt) << c.List;
        EXPECT_EQ(counts.data(), state.Record().data() + c.CountsAt) << c.List;
        EXPECT_EQ(items.size(), c.Slots) << c.List;
        EXPECT_EQ(counts.size(), c.Slots) << c.List;
        EXPECT_EQ(GetStateSpan(state, c.List).data(), items.data()) << c.List;
        EXPECT_EQ(GetStateSpanAlt(state, c.List).data(), counts.data()) << c.List;
        total += 2 * c.Slots;
    }
    EXPECT_EQ(total, 1400u); // the lists fill 7,485 to 8,884 between them
    // An unknown list gives an empty span, so a loop over its slots does nothing.
    for (const std::int32_t n : {-1, 5, Min32})
    {
        EXPECT_TRUE(GetStateSpan(std::as_const(state), n).empty()) << n;
        EXPECT_TRUE(GetStateSpanAlt(state, n).empty()) << n;
    }
}

TEST(GameStateTest, TakeOneFromStateListTakesTheFirstSlotThatHoldsTheItem)
{
    struct FTakeCase
    {
        // The item and the list are chosen against the same four slots, all in list 2. A list
        // number that does not exist must fail even though list 2 holds the item.
        std::string_view Name;
        std::int32_t List;
        std::uint8_t Item;
        bool Taken;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> After; // item and count of slots 0 to 3
    };
    // Slots 0 to 3 of the list before: item 7 count 0, item 9 count 1, item 7 count 2, item 7 count 5.
    const std::vector<FTakeCase> cases = {
        {"a slot with count 0 is passed over", 2, 7, true, {{7, 0}, {9, 1}, {7, 1}, {7, 5}}},
        {"the last one empties the slot", 2, 9, true, {{7, 0}, {255, 0}, {7, 2}, {7, 5}}},
        {"an item no slot holds", 2, 8, false, {{7, 0}, {9, 1}, {7, 2}, {7, 5}}},
        {"no list 5", 5, 7, false, {{7, 0}, {9, 1}, {7, 2}, {7, 5}}},
        {"no list -1", -1, 7, false, {{7, 0}, {9, 1}, {7, 2}, {7, 5}}},
    };
    // Taking item 7 skips slot 0, whose count is 0, and lowers slot 2 from 2 to 1 without touching
    // slot 3. Taking the only item 9 lowers its count to 0 and also sets the item byte to 255,
    // which marks the slot as empty.
    for (const FTakeCase& c : cases)
    {
        FGameState state;
        const std::pair<std::uint8_t, std::uint8_t> before[] = {{7, 0}, {9, 1}, {7, 2}, {7, 5}};
        for (std::size_t slot = 0; slot < 4; ++slot)
        {
            GetStateSpan(state, 2)[slot] = before[slot].first;
            GetStateSpanAlt(state, 2)[slot] = before[slot].second;
        }
        const FGameState original = state;
        EXPECT_EQ(TakeOneFromStateList(state, c.List, c.Item), c.Taken) << c.Name;
        for (std::size_t slot = 0; slot < 4; ++slot)
        {
            EXPECT_EQ(GetStateSpan(state, 2)[slot], c.After[slot].first) << c.Name << " slot " << slot;
            EXPECT_EQ(GetStateSpanAlt(state, 2)[slot], c.After[slot].second) << c.Name << " slot " << slot;
        }
        if (!c.Taken)
        {
            // The slots above cover only part of the list; this shows that a failed take changed
            // nothing anywhere in the state.
            EXPECT_EQ(state, original) << c.Name;
        }
    }
}

TEST(GameStateTest, RecordCopiesMoveWholeRecordsWithinTheirCounts)
{
    FGameState state;
    // The pattern makes a character's bytes differ between records: the same byte of records 2 and
    // 10 is 1,312 apart, and 1,312 x 31 is 224 modulo 256, not 0.
    for (std::size_t i = 0; i < state.Record().size(); ++i)
        state.Record()[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const FGameState original = state;

    FGameState copied = original;
    // The source index comes first, then the destination.
    ASSERT_TRUE(CopyCharacterRecord(copied, 2, 10));
    FGameState expected = original;
    std::copy_n(original.Record().begin() + 625 + 164 * 2, 164, expected.Record().begin() + 625 + 164 * 10);
    std::copy_n(original.Record().begin() + 5829 + 32 * 2, 32, expected.Record().begin() + 5829 + 32 * 10);
    EXPECT_EQ(copied, expected);

    copied = original;
    ASSERT_TRUE(CopyGearRecord(copied, 19, 0));
    expected = original;
    std::copy_n(original.Record().begin() + 2429 + 164 * 19, 164, expected.Record().begin() + 2429);
    EXPECT_EQ(copied, expected);

    // Copying a record onto itself succeeds and changes nothing. The copies accept characters 0 to
    // 10 and gears 0 to 19, a narrower range than the character byte accessor, which reaches 50.
    copied = original;
    EXPECT_TRUE(CopyCharacterRecord(copied, 4, 4));
    EXPECT_TRUE(CopyGearRecord(copied, 4, 4));
    for (const auto& [a, b] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{11, 0}, {0, 11}, {-1, 0}, {0, -1}})
        EXPECT_FALSE(CopyCharacterRecord(copied, a, b)) << a << " " << b;
    for (const auto& [a, b] : std::vector<std::pair<std::int32_t, std::int32_t>>{{20, 0}, {0, 20}, {-1, 0}})
        EXPECT_FALSE(CopyGearRecord(copied, a, b)) << a << " " << b;
    // This one comparison covers both the copies onto themselves and all the refused ones.
    EXPECT_EQ(copied, original);
}

TEST(GameStateTest, RestoreAllGearsRaisesEveryCurrentValueToItsMaximum)
{
    FGameState state;
    for (std::size_t i = 0; i < state.Record().size(); ++i)
        state.Record()[i] = static_cast<std::uint8_t>(i * 17 + 3);
    // The expected state must be taken before the call, while the old current values are still
    // there.
    FGameState expected = state;
    for (std::size_t gear = 0; gear < 20; ++gear)
    {
        const std::size_t base = 2429 + 164 * gear;
        // The maximum overwrites the current value whatever the two hold: in gear 0 the byte at
        // 2,528 goes from 227 to 39. The four bytes at 100 go to 96, and the two at 58 go to 56.
        std::copy_n(state.Record().begin() + base + 100, 4, expected.Record().begin() + base + 96);
        std::copy_n(state.Record().begin() + base + 58, 2, expected.Record().begin() + base + 56);
    }
    RestoreAllGears(state);
    EXPECT_EQ(state, expected);
    EXPECT_EQ(GetGearCurrent(state, 19), GetGearMaximum(state, 19));
}

TEST(GameStateTest, StartPointAndLocationKind)
{
    FGameState state;
    // Word 2 is set first as a guard, since the start point may write words 0 and 1 but not the
    // one after them.
    SetStateWord(state, 2, 0x7777);
    SetStartPoint(state, 290, 3, 340);
    EXPECT_EQ(GetLocationMap(state), 290);
    EXPECT_EQ(GetLocationParam(state), 3);
    // The location parameter and state word 1 both read back the second argument, 3.
    EXPECT_EQ(GetStateWord(state, 1), 3);
    EXPECT_EQ(GetStateWord(state, 0), 340);
    EXPECT_EQ(GetStateWord(state, 2), 0x7777);
    EXPECT_EQ(GetLocationAngle(state), 0);

    // The kind is 3 when any of bits 10 to 13 (0x3C00) is set and 1 otherwise. 0xC3FF has every
    // other bit set and still gives 1.
    const std::pair<std::uint16_t, std::int32_t> kinds[] = {
        {0, 1}, {0x03FF, 1}, {0x0400, 3}, {0x2000, 3}, {0x3C00, 3}, {0xC3FF, 1}, {0xFFFF, 3},
    };
    for (const auto& [map, kind] : kinds)
    {
        SetLocationMap(state, map);
        EXPECT_EQ(GetLocationKind(state), kind) << map;
    }
}

TEST(GameStateTest, TheTextViewReachesNamesAndCodeBytesToTheBlocksEnd)
{
    FGameState state;
    for (std::size_t i = 0; i < state.Record().size(); ++i)
        state.Record()[i] = static_cast<std::uint8_t>(i * 11 + 5);
    // The view keeps the pointer and copies nothing, so it sees the party slots set further down,
    // and the state must outlive it.
    const FStateTextView view(&state);
    const FStateTextView& asBase = view;

    struct FNameCase
    {
        std::int32_t N;
        std::size_t Offset;
        std::size_t Size;
    };
    // Name n starts at 5 + 20n and its span runs to the end of the record, not to the end of the
    // name: 452 starts at 9,045 and has 8 bytes left. Name 453 would start at 9,065, outside.
    for (const FNameCase& c : {FNameCase{0, 5, 9048}, FNameCase{1, 25, 9028}, FNameCase{452, 9045, 8}})
    {
        const FByteSpan name = asBase.GetNameSpan(c.N);
        EXPECT_EQ(name.data(), state.Record().data() + c.Offset) << c.N;
        EXPECT_EQ(name.size(), c.Size) << c.N;
    }
    for (const std::int32_t n : {453, -1, Min32, Max32})
        EXPECT_TRUE(view.GetNameSpan(n).empty()) << n;

    // Codes 128 to 130 read the three party slots. The middle slot really holds 255, the same
    // value that a code out of range gives, so a caller cannot tell the two apart.
    SetPartySlots(state, {4, 255, 1});
    EXPECT_EQ(view.GetCodeByte(128), 4);
    EXPECT_EQ(view.GetCodeByte(129), 255);
    EXPECT_EQ(view.GetCodeByte(130), 1);
    // The last code reaches the last byte of the state, where the pattern holds 249, so this
    // cannot pass by way of the out-of-range answer.
    EXPECT_EQ(view.GetCodeByte(1699), state.Record()[9052]);
    for (const std::int32_t code : {127, 1700, -1, Min32, Max32})
        EXPECT_EQ(view.GetCodeByte(code), 255) << code;

    // A view without a state answers as if every index were out of range.
    const FStateTextView none(nullptr);
    EXPECT_TRUE(none.GetNameSpan(0).empty());
    EXPECT_EQ(none.GetCodeByte(128), 255);
}

TEST(GameRecordTest, ANewRecordIsZeroAndACopyKeepsEveryMember)
{
    const FGameRecord empty;
    // ASSERT stops at the first byte that is not 0 instead of reporting thousands.
    for (const std::uint8_t b : empty.State.Record())
        ASSERT_EQ(b, 0);
    EXPECT_EQ(empty.TickCounter, 0);
    EXPECT_TRUE(empty.TextName.empty());
    EXPECT_EQ(empty.PartyOrder, FPartyOrder());
    EXPECT_EQ(empty.TextCodeOptions, FTextCodeOptions());

    // Members get values unlike their defaults, so one that the copy left out would show as
    // unequal.
    FGameRecord record;
    SetGold(record.State, 9999999);
    record.ScriptWords[15] = 0xBEEF;
    record.TickCounter = -2;
    record.TextMode = TextModeExpansion;
    record.TextName = "Second Voyage";
    record.PartyOrder = {{3, 1, 0}, 2};
    record.TextCodeOptions.C = 1;
    record.ExtensionKind = ExtensionNewGamePlus;
    const FGameRecord copy = record;
    EXPECT_EQ(copy, record);

    // Each change alters one member only, so the comparison fails to notice it if that member is
    // left out of it. The first flips a bit of the last state byte, which shows that the state is
    // compared to its end.
    const std::vector<std::function<void(FGameRecord&)>> changes = {
        [](FGameRecord& r) { r.State.Record()[9052] ^= 1; },
        [](FGameRecord& r) { r.ScriptWords[15] = 0; },
        [](FGameRecord& r) { r.TextName += "!"; },
        [](FGameRecord& r) { r.PartyOrder.Count = 3; },
        [](FGameRecord& r) { r.ExtensionKind = ExtensionClearSave; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        // Every change starts from a fresh copy, so an earlier one cannot hide a later one that
        // goes unnoticed.
        FGameRecord changed = copy;
        changes[i](changed);
        EXPECT_NE(changed, record) << "change " << i;
    }
}

} // namespace
} // namespace Varnoth
