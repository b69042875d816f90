/*
 * Checks how the weapon and accessory tables are taken from the menu data, how a character's
 * equipment is worked into its record, and how stats are summed from that record. The tests of
 * ApplyEquipment copy a state, change the copy by hand as the call should, and compare whole
 * states, so a stray write fails too. Plain numbers such as 40 or 126 are byte offsets from the
 * start of one character's record. ComputeCharacterStats reads fields that ApplyEquipment writes,
 * but its own cases set those bytes directly and need no tables.
 */
#include "core/state/EquipmentTables.h"
#include "core/state/GameState.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Fields follow the record's number, so a weapon read from the wrong record gives other bytes:
// weapon 0 is word 0x0100 and bytes 0, 1, 0. Weapons 30 and 41 are zero but for byte 12, which
// tells the first weapon from the second in form 4.
std::vector<Support::FTestWeapon> TestWeapons()
{
    std::vector<Support::FTestWeapon> weapons(100);
    for (std::size_t n = 0; n < weapons.size(); ++n)
        weapons[n] = {static_cast<std::uint16_t>(0x0100 + n), static_cast<std::uint8_t>(n),
                      static_cast<std::uint8_t>(n + 1), static_cast<std::uint8_t>(2 * n)};
    weapons[7] = {0x0004, 9, 100, 12}; // byte 11 of 100 flags the weapon's word into 142
    weapons[30] = {0, 0, 0, 30};
    weapons[41] = {0, 0, 0, 41};
    return weapons;
}

// Records 1 and 2 are of kind 1 with values that share no bit. Record 3 has kind 0 but gives 3 by
// its byte 8 and 5 through bonus bits 0x81. The zero records, 0 among them, add nothing.
std::vector<Support::FTestAccessory> TestAccessories()
{
    std::vector<Support::FTestAccessory> accessories(100);
    accessories[1] = {0, 1, 0x0001, 0, 0};
    accessories[2] = {0, 1, 0x0100, 0, 0};
    accessories[3] = {3, 0, 0, 5, 0x81};
    return accessories;
}

FEquipmentTables TestTables()
{
    return MakeEquipmentTables(Support::BuildWeaponTable(TestWeapons()),
                               Support::BuildAccessoryTable(TestAccessories()));
}

TEST(EquipmentTablesTest, TheTablesAreSectionsTwoAndThreeOfTheMenuData)
{
    const FBytes weapons = Support::BuildWeaponTable(TestWeapons());
    const FBytes accessories = Support::BuildAccessoryTable(TestAccessories());
    const TResult<FEquipmentTables> tables =
        ReadEquipmentTables(Support::BuildEquipmentFile(weapons, accessories));
    ASSERT_TRUE(tables) << tables.ErrorText();
    EXPECT_EQ(tables->Weapons, weapons);
    EXPECT_EQ(tables->Accessories, accessories);

    const FByteSpan weapon = tables->GetWeapon(7);
    ASSERT_EQ(weapon.size(), 16u);
    // Records are 16 bytes, so weapon 7 starts at 7 x 16 = 112. Equal addresses show that the span
    // looks into the table and is no copy, so it must not outlive the table's bytes.
    EXPECT_EQ(weapon.data(), tables->Weapons.data() + 112);
    EXPECT_EQ(tables->GetWeapon(0).data(), tables->Weapons.data()); // record 0 is a record like any other
    EXPECT_EQ(tables->GetAccessory(99).size(), 16u);
    EXPECT_TRUE(tables->GetAccessory(100).empty());
    EXPECT_TRUE(tables->GetAccessory(255).empty());

    // A record that does not lie wholly inside its table is absent.
    const FEquipmentTables cut = MakeEquipmentTables(FBytes(16 * 3 + 15, 1), {});
    // The 63 bytes hold records 0 to 2 whole; record 3 would take bytes 48 to 63 and is one byte
    // short.
    EXPECT_EQ(cut.GetWeapon(2).size(), 16u);
    EXPECT_TRUE(cut.GetWeapon(3).empty());
    EXPECT_TRUE(cut.GetAccessory(0).empty());
}

TEST(EquipmentTablesTest, EachSectionsFaultIsNamed)
{
    const FBytes packed = Support::PackForDisc(FBytes(32, 7));
    const std::vector<FBytes> one = {packed};
    const std::vector<FBytes> two = {packed, packed};
    FBytes broken = Support::BuildSectionedFile(std::vector<FBytes>{packed, packed, packed});
    // Offset 12 of the file holds where section 3 starts. Setting it to the file's size tries the
    // lowest value that counts as past the end.
    StoreU32Le(broken.data() + 12, static_cast<std::uint32_t>(broken.size()));
    const std::pair<FBytes, std::string> cases[] = {
        {Support::BuildSectionedFile(two), "the accessories cannot be read: the file lacks section 3"},
        {Support::BuildSectionedFile(one), "the weapons cannot be read: the file lacks section 2"},
        {{}, "the weapons cannot be read: the file lacks section 2"},
        {broken, "the accessories cannot be read: section 3 starts past the file's end"},
    };
    for (const auto& [file, error] : cases)
        EXPECT_EQ(ReadEquipmentTables(file).ErrorText(), error);
}

struct FApplyCase
{
    std::string_view Name;
    std::function<void(FMutableByteSpan)> Equip;  // sets the record's equipment before the call
    std::function<void(FMutableByteSpan)> Expect; // changes the record as the call should, from before
};

// A record of junk where the call writes, and the equipment of each case.
FGameState StateWithJunk()
{
    FGameState state;
    // 29 is odd, so the bytes run through all 256 values before they repeat, and few are 0 by
    // chance where the call should store a 0.
    for (std::size_t i = 0; i < state.Record().size(); ++i)
        state.Record()[i] = static_cast<std::uint8_t>(i * 29 + 11);
    return state;
}

// What step 1 clears, and an empty slot everywhere else.
void ClearedEquipment(FMutableByteSpan r)
{
    // The expectations run this first, because the bonuses and words they store afterwards land on
    // fields zeroed here. Bytes 0 to 4 are left to each case, which puts a weapon or zeros there.
    for (std::size_t i = 40; i <= 49; ++i)
        r[i] = 0;
    r[161] = 0;
    for (const std::size_t w : {50, 126, 130, 134, 138, 142})
        StoreU16Le(r.data() + w, 0);
}

// 255 lies past the 100 records of the test tables, so it reads as an absent weapon or accessory.
// Without this the junk in these bytes could name real records.
void NoEquipment(FMutableByteSpan r)
{
    r[86] = 0;
    r[106] = 255;
    r[116] = r[117] = r[118] = 255;
}

// The weapon takes five bytes: its word, then its bytes 10, 11 and 12. The first weapon goes to 0
// and form 4's second to 24, so their byte 12 ends up at 4 and 28, where ComputeCharacterStats
// reads it.
void WeaponInto(FMutableByteSpan r, std::size_t at, const Support::FTestWeapon& w)
{
    StoreU16Le(r.data() + at, w.Word);
    r[at + 2] = w.Byte10;
    r[at + 3] = w.Byte11;
    r[at + 4] = w.Byte12;
}

TEST(EquipmentTablesTest, ApplyEquipmentRewritesTheEquipmentFields)
{
    const std::vector<Support::FTestWeapon> weapons = TestWeapons();
    const std::vector<FApplyCase> cases = {
        {"an empty accessory slot adds nothing", [](FMutableByteSpan r) { NoEquipment(r); },
         [](FMutableByteSpan r)
         {
             ClearedEquipment(r);
             std::fill_n(r.begin(), 5, std::uint8_t{0}); // weapon 255 is absent
         }},
        {"bonus bits 0x81 raise bytes 40 and 45, byte 8 raises 45 again",
         [](FMutableByteSpan r)
         {
             NoEquipment(r);
             r[117] = 3;
         },
         [](FMutableByteSpan r)
         {
             ClearedEquipment(r);
             std::fill_n(r.begin(), 5, std::uint8_t{0});
             // Bits 0x81 reach bytes 40 and 45, not 40 and 47, so the bits do not follow the order
             // of the bytes. Byte 45 gets 5 from the bits and 3 from byte 8.
             r[40] = 5;
             r[45] = 8;
         }},
        {"two accessories of kind 1 OR their values",
         [](FMutableByteSpan r)
         {
             NoEquipment(r);
             r[116] = 1;
             r[118] = 2;
         },
         [](FMutableByteSpan r)
         {
             ClearedEquipment(r);
             std::fill_n(r.begin(), 5, std::uint8_t{0});
             StoreU16Le(r.data() + 126, 0x0101);
         }},
        {"a weapon with byte 11 of 100 flags its word into 142",
         [](FMutableByteSpan r)
         {
             NoEquipment(r);
             r[106] = 7;
         },
         [&](FMutableByteSpan r)
         {
             ClearedEquipment(r);
             WeaponInto(r, 0, weapons[7]);
             StoreU16Le(r.data() + 142, 0x0004);
         }},
        {"weapon 0 is read like any other",
         [](FMutableByteSpan r)
         {
             NoEquipment(r);
             r[106] = 0;
         },
         [&](FMutableByteSpan r)
         {
             ClearedEquipment(r);
             WeaponInto(r, 0, weapons[0]);
         }},
        {"form 4 takes its two weapons from 111 and 114",
         [](FMutableByteSpan r)
         {
             NoEquipment(r);
             r[86] = 4;
             // Weapon 7 in 106 is a decoy: form 4 must not read it, or its word 0x0004 would turn
             // up in 142.
             r[106] = 7;
             r[111] = 30;
             r[114] = 41;
         },
         [&](FMutableByteSpan r)
         {
             ClearedEquipment(r);
             WeaponInto(r, 0, weapons[30]);
             WeaponInto(r, 24, weapons[41]);
         }},
        {"form 4 with an absent second weapon",
         [](FMutableByteSpan r)
         {
             NoEquipment(r);
             r[86] = 4;
             r[111] = 30;
             r[114] = 200;
         },
         [&](FMutableByteSpan r)
         {
             ClearedEquipment(r);
             WeaponInto(r, 0, weapons[30]);
             std::fill_n(r.begin() + 24, 5, std::uint8_t{0});
         }},
    };
    const FEquipmentTables tables = TestTables();
    for (const FApplyCase& c : cases)
    {
        FGameState state = StateWithJunk();
        c.Equip(Support::CharacterRecordOf(state, 2));
        // The copy is made after Equip and before the call, so it holds the same equipment and
        // none of the call's changes.
        FGameState expected = state;
        c.Expect(Support::CharacterRecordOf(expected, 2));
        ApplyEquipment(state, 2, tables);
        EXPECT_EQ(state, expected) << c.Name;
    }
}

// The value 0x8421 goes whole into a word, while kinds 8, 9 and 10 add its low byte, 0x21, to a
// byte. Wearing the accessory twice tells OR from adding: a 16-bit sum would leave 0x0842 in the
// word. Kinds 0, 6, 11 and 255 write nothing.
TEST(EquipmentTablesTest, AccessoryKindsEachReachTheirOwnField)
{
    struct FKindCase
    {
        std::uint8_t Kind;
        std::size_t Field; // the record's byte or word that the kind changes, or 0 for none
        bool Word;
    };
    const FKindCase cases[] = {
        {1, 126, true}, {2, 130, true}, {3, 134, true},  {4, 138, true},   {5, 50, true},
        {7, 142, true}, {8, 48, false}, {9, 48, false},  {10, 161, false}, {6, 0, false},
        {0, 0, false},  {11, 0, false}, {255, 0, false},
    };
    for (const FKindCase& c : cases)
    {
        std::vector<Support::FTestAccessory> accessories(3);
        accessories[1] = {0, c.Kind, 0x8421, 0, 0};
        const FEquipmentTables tables = MakeEquipmentTables(Support::BuildWeaponTable(TestWeapons()),
                                                            Support::BuildAccessoryTable(accessories));
        FGameState state = StateWithJunk();
        FMutableByteSpan r = Support::CharacterRecordOf(state, 0);
        NoEquipment(r);
        r[116] = r[117] = 1; // twice: words OR to the same value, bytes add up
        FGameState expected = state;
        FMutableByteSpan e = Support::CharacterRecordOf(expected, 0);
        ClearedEquipment(e);
        std::fill_n(e.begin(), 5, std::uint8_t{0});
        if (c.Field != 0 && c.Word)
            StoreU16Le(e.data() + c.Field, 0x8421);
        else if (c.Field != 0)
            e[c.Field] = 0x42; // 0x21 twice
        ApplyEquipment(state, 0, tables);
        EXPECT_EQ(state, expected) << "kind " << int(c.Kind);
    }
}

// Three accessories of 100 make 300, kept as 44. Byte 45 also takes byte 8 of each, 200 three
// times, so 900 is kept as 132. Byte 48 stays 0, as the eight bonus bits reach only bytes 40 to
// 47.
TEST(EquipmentTablesTest, BonusesWrapAtEightBits)
{
    std::vector<Support::FTestAccessory> accessories(2);
    accessories[1] = {200, 0, 0, 100, 0xFF};
    const FEquipmentTables tables = MakeEquipmentTables(Support::BuildWeaponTable(TestWeapons()),
                                                        Support::BuildAccessoryTable(accessories));
    FGameState state;
    FMutableByteSpan r = Support::CharacterRecordOf(state, 10);
    NoEquipment(r);
    r[116] = r[117] = r[118] = 1;
    ApplyEquipment(state, 10, tables);
    for (const std::size_t byte : {40, 41, 42, 43, 44, 46, 47})
        EXPECT_EQ(r[byte], 300 % 256) << byte;
    EXPECT_EQ(r[45], (3 * 200 + 3 * 100) % 256);
    EXPECT_EQ(r[48], 0);
}

TEST(EquipmentTablesTest, CharactersPastTheStateAreLeftAlone)
{
    const FEquipmentTables tables = TestTables();
    const FGameState junk = StateWithJunk();
    // Records start at 625 + 164 x k, a product that does not fit 32 bits for the extreme numbers,
    // so k has to be checked before it is used.
    for (const std::int32_t k : {51, 52, 1000, -1, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()})
    {
        FGameState state = junk;
        ApplyEquipment(state, k, tables);
        EXPECT_EQ(state, junk) << k;
        EXPECT_EQ(ComputeCharacterStats(state, k, true, true), FCharacterStats{}) << k;
    }
    // Character 50's record ends at the block's last bytes, as the console's arithmetic puts it.
    FGameState state = junk;
    ApplyEquipment(state, 50, tables);
    EXPECT_NE(state, junk);
    EXPECT_EQ(
        std::equal(state.Record().begin(), state.Record().begin() + 625 + 164 * 50, junk.Record().begin()),
        true);
    EXPECT_NE(ComputeCharacterStats(state, 50, false, false), FCharacterStats{});
}

// Each stat is a sum of two or three bytes, among them the bonuses in 40 to 47: in the first case
// 1 + 2 + 3 gives 6 and 6 + 7 + 8 gives 21. Form 4 takes its first stat from bytes 4 and 28 alone:
// (30 + 41) x 6 / 10 is 42, and 255 twice gives 306, held to 250.
TEST(EquipmentTablesTest, CharacterStatsSumTheirBytesUnderTheirCeilings)
{
    struct FStatsCase
    {
        std::string_view Name;
        std::vector<std::pair<std::size_t, std::uint8_t>> Bytes;
        bool First = false;
        bool Second = false;
        FCharacterStats Stats;
    };
    // Value 6 has the ceiling 16 without the first flag and 20 with both. With the first flag
    // alone a sum up to 20 passes, but a larger one falls to 16: 20 stays 20 and 25 becomes 16.
    const FStatsCase cases[] = {
        {"each sum",
         {{4, 1},
          {88, 2},
          {40, 3},
          {94, 4},
          {46, 5},
          {45, 6},
          {89, 7},
          {41, 8},
          {95, 9},
          {47, 10},
          {91, 11},
          {43, 12},
          {92, 13},
          {44, 14},
          {90, 6},
          {42, 7}},
         false,
         false,
         {6, 9, 21, 19, 23, 27, 13}},
        {"the ceilings",
         {{4, 255},
          {94, 60},
          {46, 60},
          {45, 255},
          {95, 99},
          {47, 1},
          {91, 250},
          {43, 1},
          {92, 255},
          {90, 200}},
         true,
         true,
         {250, 99, 250, 99, 250, 250, 20}},
        {"form 4: six tenths of both weapons, the base unused",
         {{86, 4}, {4, 30}, {28, 41}, {88, 200}, {40, 9}},
         false,
         false,
         {42, 0, 0, 0, 0, 0, 0}},
        {"form 4 under its ceiling", {{86, 4}, {4, 255}, {28, 255}}, false, false, {250, 0, 0, 0, 0, 0, 0}},
        {"value 6 of 25 without the first flag", {{90, 20}, {42, 5}}, false, false, {0, 0, 0, 0, 0, 0, 16}},
        {"value 6 of 25 with both flags", {{90, 20}, {42, 5}}, true, true, {0, 0, 0, 0, 0, 0, 20}},
        {"value 6 of 25 with the first flag alone", {{90, 20}, {42, 5}}, true, false, {0, 0, 0, 0, 0, 0, 16}},
        {"value 6 of 18 with the first flag alone", {{90, 18}}, true, false, {0, 0, 0, 0, 0, 0, 18}},
        {"value 6 of 20 with the first flag alone", {{90, 20}}, true, false, {0, 0, 0, 0, 0, 0, 20}},
        {"value 6 of 18 without the first flag", {{90, 18}}, false, true, {0, 0, 0, 0, 0, 0, 16}},
    };
    for (const FStatsCase& c : cases)
    {
        FGameState state;
        FMutableByteSpan r = Support::CharacterRecordOf(state, 6);
        for (const auto& [at, value] : c.Bytes)
            r[at] = value;
        EXPECT_EQ(ComputeCharacterStats(state, 6, c.First, c.Second), c.Stats) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
