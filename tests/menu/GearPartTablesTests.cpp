/*
 * Checks how the gear part tables are read and how gear records in the game state are rebuilt from
 * them. The first two tests cover record lookup, pilot assignment and listing the tables from a
 * file and a menu program. The refresh tests put part numbers into a gear's bytes, call one
 * refresh or the whole computation, and read the results back at fixed offsets in the gear and
 * pilot records. Most of them share a small set of tables holding one record each, so part number
 * 0 is found and 1 is missing. The last test runs the same rules through loading a memory card
 * save.
 */
#include "core/formats/SectionedFile.h"
#include "core/state/GameState.h"
#include "core/saves/MemoryCardSave.h"
#include "core/menu/GearPartTables.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/saves/SaveBlockFixtures.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/menu/GearPartFixtures.h"

#include <gtest/gtest.h>

#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// One record of each table, numbered 0, and pilot 1 for every gear.
FGearPartTables SmallTables(const Support::FTestDRecord& d = {})
{
    // Because table D holds a single record, a gear whose bytes 9, 10 and 11 are all 0 counts that
    // record three times. Sums expected in the tests are therefore three times the record's value.
    FGearPartTables tables;
    const Support::FTestARecord a{.Value = 5000, .Word8 = 0x0304, .Tail = {20, 21, 22, 23}};
    const Support::FTestBRecord b{.Bytes8 = {8, 9, 10, 11}};
    const Support::FTestCRecord c{.Fuel = 900, .Bytes12 = {12, 13, 14}};
    tables.A = Support::BuildARecords({&a, 1});
    tables.B = Support::BuildBRecords({&b, 1});
    tables.C = Support::BuildCRecords({&c, 1});
    tables.D = Support::BuildDRecords({&d, 1});
    tables.Pilots.fill(1);
    return tables;
}

TEST(GearPartTablesTest, RecordsAreFoundByTheLowByteOfTheirNumber)
{
    FGearPartTables tables = SmallTables();
    // 55 bytes are 28 + 27, one byte short of a second record, so GetD(1) must come back empty
    // instead of giving a partial span.
    tables.D.resize(55); // one whole record and part of another
    EXPECT_EQ(tables.GetD(0).size(), 28u);
    EXPECT_TRUE(tables.GetD(1).empty());
    // The low byte of 256 is 0, so both numbers must lead to the very same bytes.
    EXPECT_EQ(tables.GetA(256).data(), tables.GetA(0).data());
    EXPECT_EQ(tables.GetA(0).size(), 24u);
    EXPECT_EQ(tables.GetB(0).size(), 20u);
    EXPECT_EQ(tables.GetC(0).size(), 16u);
    EXPECT_TRUE(tables.GetC(1).empty());

    struct FCase
    {
        std::uint32_t Gear;
        std::uint32_t Character;
        bool Set;
    };
    // The limits are gear 19 and character 50; 20 and 51 are the first values refused.
    for (const FCase c : {FCase{19, 50, true}, FCase{0, 0, true}, FCase{20, 3, false}, FCase{3, 51, false}})
    {
        // A fresh copy for each case keeps an accepted pilot from showing up in the next one, and
        // lets a refusal be compared with the untouched list.
        FGearPartTables copy = tables;
        EXPECT_EQ(copy.SetPilot(c.Gear, c.Character), c.Set) << c.Gear << " " << c.Character;
        if (c.Set)
            EXPECT_EQ(copy.Pilots[c.Gear], c.Character);
        else
            EXPECT_EQ(copy.Pilots, tables.Pilots);
    }
}

TEST(GearPartTablesTest, ListingReadsTheFourSectionsAndThePilots)
{
    const Support::FTestDRecord d{};
    const FBytes file =
        Support::BuildGearPartFile(Support::BuildARecords({}), Support::BuildBRecords({}),
                                   Support::BuildCRecords({}), Support::BuildDRecords({&d, 1}));
    std::array<std::uint8_t, 20> pilots{};
    // Each gear gets its own number as pilot, so a list read from a shifted position would not
    // match.
    for (std::size_t g = 0; g < pilots.size(); ++g)
        pilots[g] = static_cast<std::uint8_t>(g);
    // 50 is the highest pilot the listing accepts; 51 below is the first it rejects.
    pilots[7] = 50;

    const TResult<FGearPartTables> listed = ListGearPilots(file, Support::BuildMenuProgram(pilots));
    ASSERT_TRUE(listed) << listed.ErrorText();
    EXPECT_EQ(listed->Pilots, pilots);
    EXPECT_EQ(listed->D.size(), 28u);
    EXPECT_EQ(listed->ModFlag, 0);

    pilots[7] = 51;
    EXPECT_EQ(ListGearPilots(file, Support::BuildMenuProgram(pilots)).ErrorText(),
              "gear pilot 51 has no record in the game state");
    // The list still holds the bad pilot 51, so this also shows that the length failure is the one
    // reported when both apply.
    EXPECT_EQ(ListGearPilots(file, Support::BuildMenuProgram(pilots, 149531)).ErrorText(),
              "the menu program is too short to list the gears' pilots");
    // A file without section 20 fails with the section reader's own text.
    const FBytes shorter = FBytes(file.begin(), file.begin() + 4 + 4 * 19);
    // The expected text is taken from the section reader itself, so the test doesn't depend on its
    // wording. It must not be empty, or the comparison below could match without any message.
    // Pilot 51 is still in the list, so the file's failure is reported ahead of the pilot's.
    const std::string reason(ReadLzssSection(shorter, 17).ErrorText());
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(ListGearPilots(shorter, Support::BuildMenuProgram(pilots)).ErrorText(), reason);
}

TEST(GearRefreshTest, TablesABAndCCopyTheirRecords)
{
    const FGearPartTables tables = SmallTables();
    FGameState state;
    FMutableByteSpan gear = Support::GearRecordOf(state, 4);
    // Bytes 56 and 58 hold the current and the maximum fuel. Table C writes 900 as the maximum and
    // must lower the current 1000 to it.
    StoreU16Le(gear.data() + 56, 1000); // fuel above the record's 900
    gear[2] = 0;
    ASSERT_TRUE(RefreshGearFromTableA(state, 4, tables));
    ASSERT_TRUE(RefreshGearFromTableB(state, 4, tables));
    ASSERT_TRUE(RefreshGearFromTableC(state, 4, tables));
    // Table A's value goes to both the current value at 96 and the maximum at 100, so this form
    // fills the gear up.
    EXPECT_EQ(LoadU32Le(gear.data() + 96), 5000u);
    EXPECT_EQ(LoadU32Le(gear.data() + 100), 5000u);
    // The tail is not copied in order: its second byte goes to 158 and its third to 157.
    EXPECT_EQ((std::array{gear[152], gear[158], gear[157], gear[159]}),
              (std::array<std::uint8_t, 4>{20, 21, 22, 23}));
    EXPECT_EQ((std::array{gear[112], gear[113], gear[114], gear[115]}),
              (std::array<std::uint8_t, 4>{8, 9, 10, 11}));
    EXPECT_EQ(LoadU16Le(gear.data() + 58), 900);
    EXPECT_EQ(LoadU16Le(gear.data() + 56), 900);
    // Three bytes of the record fill four of the gear; the last one, 14, is written to both 62 and
    // 63.
    EXPECT_EQ((std::array{gear[60], gear[61], gear[62], gear[63]}),
              (std::array<std::uint8_t, 4>{12, 13, 14, 14}));

    // Fuel below the new maximum stays.
    StoreU16Le(gear.data() + 56, 800);
    ASSERT_TRUE(RefreshGearFromTableC(state, 4, tables));
    EXPECT_EQ(LoadU16Le(gear.data() + 56), 800);

    // The gear shop's form of A keeps a current value below the maximum.
    StoreU32Le(gear.data() + 96, 4000);
    ASSERT_TRUE(RefreshGearFromTableAAlt(state, 4, tables));
    EXPECT_EQ(LoadU32Le(gear.data() + 96), 4000u);
    EXPECT_EQ(LoadU16Le(gear.data() + 104), 0x0304);
    // With 6000 above the maximum, the same call has to cut the current value to 5000.
    StoreU32Le(gear.data() + 96, 6000);
    ASSERT_TRUE(RefreshGearFromTableAAlt(state, 4, tables));
    EXPECT_EQ(LoadU32Le(gear.data() + 96), 5000u);

    // A missing record, or a gear past the state, writes nothing.
    gear[2] = 1;
    gear[3] = 1;
    gear[8] = 1;
    const FGameState before = state;
    EXPECT_FALSE(RefreshGearFromTableA(state, 4, tables));
    EXPECT_FALSE(RefreshGearFromTableAAlt(state, 4, tables));
    EXPECT_FALSE(RefreshGearFromTableB(state, 4, tables));
    EXPECT_FALSE(RefreshGearFromTableC(state, 4, tables));
    EXPECT_FALSE(RefreshGearFromTableA(state, 41, tables));
    EXPECT_FALSE(RefreshGearFromTableA(state, -1, tables));
    EXPECT_EQ(state, before);
}

TEST(GearRefreshTest, ComputedValuesSumTheThreePartsAndTheModReadsWords)
{
    const Support::FTestDRecord d{.Word6 = 80,
                                  .Word12 = 0x0102,
                                  .Word14 = 0x0304,
                                  .Bytes16 = {1, 2, 3, 4},
                                  .Byte20 = 5,
                                  .Byte24 = 6,
                                  .Byte27 = 7};
    for (const bool mod : {false, true})
        for (const bool option : {false, true})
        {
            FGearPartTables tables = SmallTables(d);
            tables.ModFlag = mod ? 1 : 0;
            FGameState state;
            FMutableByteSpan gear = Support::GearRecordOf(state, 2);
            // Stale bytes of 0xEE would spoil every sum if the computation added to them without
            // clearing first.
            std::fill(gear.begin() + 64, gear.begin() + 152, std::uint8_t{0xEE}); // cleared first
            // Bytes 135 and 117 lie inside the filled range, so they must be set after the fill.
            // Byte 117 is an input that lowers byte 74, and 0 keeps it out of this case.
            gear[135] = 0xAB;
            gear[117] = 0;
            ASSERT_TRUE(ComputeGearValues(state, 2, tables, 1, option));
            // Without the mod only the high byte of Word12 and the low byte of Word14 are summed,
            // giving 3 and 12. With it the whole words are, giving 774 and 2316.
            EXPECT_EQ(LoadU16Le(gear.data() + 64), mod ? 3 * 0x0102 : 3 * 0x01) << mod;
            EXPECT_EQ(LoadU16Le(gear.data() + 66), mod ? 3 * 0x0304 : 3 * 0x04) << mod; // byte 14 alone
            EXPECT_EQ(LoadU16Le(gear.data() + 68), 240);
            EXPECT_EQ(gear[76], 18);
            EXPECT_EQ(gear[77], 15);
            // The option leaves Byte27 out, and the 0 also shows that the old 0xEE was cleared.
            EXPECT_EQ(gear[84], option ? 0 : 21);
            EXPECT_EQ((std::array{gear[80], gear[81], gear[82], gear[83]}),
                      (std::array<std::uint8_t, 4>{3, 6, 9, 12}));
            EXPECT_EQ(gear[74], 1); // 240 / 120 = 2, halved
            // Only the low nibble of byte 135 is cleared; the high nibble, 0xA, has to survive
            // because RefreshGearFromGameData deals with it.
            EXPECT_EQ(gear[135], 0xA0);
            EXPECT_EQ(gear[110], 0);
            EXPECT_EQ(gear[151], 0);
        }

    struct FCase
    {
        std::uint16_t Sum68; // the three parts' words at 6 together
        std::uint8_t Byte117;
        std::uint8_t Byte74;
    };
    // Byte 74 is the sum divided by 120, less byte 117, then halved. For 1200 and 2 that is 10 - 2
    // = 8, halved to 4; halving first would give 3. For 240 and 5 the difference is below zero and
    // the result must be 0, not a wrapped byte. 119 doesn't reach the first step.
    for (const FCase c : {FCase{119, 0, 0}, FCase{240, 0, 1}, FCase{240, 5, 0}, FCase{1200, 2, 4}})
    {
        const Support::FTestDRecord part{.Word6 = static_cast<std::uint16_t>(c.Sum68 / 3)};
        FGearPartTables tables = SmallTables(part);
        tables.D.resize(28 * 2);
        // The third part takes what the division leaves over, so the total is exact: 119 is split
        // into 39, 39 and 41.
        const Support::FTestDRecord rest{.Word6 = static_cast<std::uint16_t>(c.Sum68 - 2 * (c.Sum68 / 3))};
        const FBytes second = Support::BuildDRecords({&rest, 1});
        std::copy(second.begin(), second.end(), tables.D.begin() + 28);
        FGameState state;
        FMutableByteSpan gear = Support::GearRecordOf(state, 0);
        // Byte 11 picks the second D record, while bytes 9 and 10 stay on the first.
        gear[11] = 1;
        gear[117] = c.Byte117;
        ASSERT_TRUE(ComputeGearValues(state, 0, tables, 1, false));
        EXPECT_EQ(LoadU16Le(gear.data() + 68), c.Sum68);
        EXPECT_EQ(gear[74], c.Byte74) << c.Sum68 << " " << int{c.Byte117};
    }
}

TEST(GearRefreshTest, PartEffectsByKind)
{
    struct FCase
    {
        std::string_view Name;
        Support::FTestDRecord Part;
        bool Mod;
        std::uint16_t Word1Before;
        std::vector<std::pair<std::size_t, std::uint8_t>> GearBytes; // gear bytes after one part
        std::uint16_t Word1After;
    };
    // Kind 4 stores its 16-bit mask at 110 and adds V to byte 136 + n for each bit n: 0x8001 has
    // bits 0 and 15, so bytes 136 and 151 get 3 and 137 stays 0. Kinds 6, 7 and 8 set a bit in the
    // pilot's word only if both bits of a pair are there: 0x1800 gives 0x0400, 0x0300 gives
    // 0x0080, 0x0060 gives 0x0010. In the mod's row, Hi 0x05 asks for two of these rules, so
    // 0x1860 gains 0x0400 and 0x0010 and becomes 0x1C70.
    const FCase cases[] = {
        {"kind 1", {.Kind = 1, .Lo = 0x34, .Hi = 0x12}, false, 0, {{126, 0x34}, {127, 0x12}}, 0},
        {"kind 2", {.Kind = 2, .Lo = 0x34, .Hi = 0x12}, false, 0, {{130, 0x34}, {131, 0x12}}, 0},
        {"kind 3", {.Kind = 3, .Lo = 0x34, .Hi = 0x02}, false, 0, {{134, 0x34}, {135, 0x02}}, 0},
        {"kind 4 adds v for each bit",
         {.Kind = 4, .Lo = 0x01, .Hi = 0x80, .V = 3},
         false,
         0,
         {{110, 0x01}, {111, 0x80}, {136, 3}, {151, 3}, {137, 0}},
         0},
        {"kind 5", {.Kind = 5, .Lo = 9}, false, 0, {{79, 9}}, 0},
        {"kind 6 with both bits", {.Kind = 6}, false, 0x1800, {}, 0x1C00},
        {"kind 6 with one bit", {.Kind = 6}, false, 0x0800, {}, 0x0800},
        {"kind 7", {.Kind = 7}, false, 0x0300, {}, 0x0380},
        {"kind 8", {.Kind = 8}, false, 0x0060, {}, 0x0070},
        {"kind 9", {.Kind = 9, .Lo = 2, .Hi = 1}, false, 0, {{72, 2}, {73, 1}, {86, 2}}, 0},
        {"kind 10", {.Kind = 10, .Lo = 4}, false, 0, {{86, 4}}, 0},
        {"kind 11", {.Kind = 11, .Lo = 4}, false, 0, {{87, 4}}, 0},
        {"kind 12 does nothing", {.Kind = 12, .Lo = 4, .Hi = 4}, false, 0x1800, {{72, 0}, {86, 0}}, 0x1800},
        {"the mod's kind 7 tests the bits of hi, then does kind 9",
         {.Kind = 7, .Lo = 1, .Hi = 0x05},
         true,
         0x1860,
         {{72, 1}, {73, 5}, {86, 1}},
         0x1C70},
    };
    for (const FCase& c : cases)
    {
        FGameState state;
        FMutableByteSpan gear = Support::GearRecordOf(state, 0);
        const FBytes part = Support::BuildDRecords({&c.Part, 1});
        // The effect takes the word's offset within the state's record, not a pointer: party
        // records are 32 bytes long, and this is byte 4 of record 1.
        const std::uint32_t word = StateLayout::PartyRecords + 32 * 1 + 4;
        StoreU16Le(state.Record().data() + word, c.Word1Before);
        ApplyGearPartEffect(gear, part, state, word, c.Mod);
        for (const auto& [at, value] : c.GearBytes)
            EXPECT_EQ(gear[at], value) << c.Name << " byte " << at;
        EXPECT_EQ(LoadU16Le(state.Record().data() + word), c.Word1After) << c.Name;
    }

    // Kinds 7 and 8 in the whole computation: the pilot's bits are cleared, then the rule sets them.
    for (const auto& [kind, both, bit] : {std::tuple{7, 0x0300, 0x0080}, std::tuple{8, 0x0060, 0x0010}})
    {
        const Support::FTestDRecord part{.Kind = static_cast<std::uint8_t>(kind)};
        FGearPartTables tables = SmallTables(part);
        FGameState state;
        StoreU16Le(Support::PartyRecordOf(state, 1).data() + 4, static_cast<std::uint16_t>(both | bit));
        ASSERT_TRUE(ComputeGearValues(state, 0, tables, 1, false));
        EXPECT_EQ(LoadU16Le(Support::PartyRecordOf(state, 1).data() + 4), both | bit) << kind;
        // The result bit alone is not enough: it is cleared, and without its pair the rule doesn't
        // set it again, so nothing remains of an earlier build.
        StoreU16Le(Support::PartyRecordOf(state, 1).data() + 4, static_cast<std::uint16_t>(bit));
        ASSERT_TRUE(ComputeGearValues(state, 0, tables, 1, false));
        EXPECT_EQ(LoadU16Le(Support::PartyRecordOf(state, 1).data() + 4), 0) << kind;
    }
}

TEST(GearRefreshTest, ThePilotsWordsAndItsLimits)
{
    const Support::FTestDRecord plain{};
    const Support::FTestDRecord effect{.Kind = 5, .Lo = 1};
    struct FCase
    {
        std::string_view Name;
        Support::FTestDRecord Part;
        std::uint8_t PilotsGear;
        std::uint16_t Word2Before;
        std::uint16_t Word2After;
    };
    // The mark is bit 0x8000 of the pilot's word at 26. A nonzero byte 79 sets it. With byte 79
    // zero it is removed only if the pilot's own gear is the computed one, 6; for a pilot in gear
    // 2 it stays. The low bit, 0x0001, must survive in all three cases.
    const FCase cases[] = {
        {"byte 79 set marks the pilot", effect, 255, 0x0001, 0x8001},
        {"the pilot in this gear is unmarked", plain, 6, 0x8001, 0x0001},
        {"a pilot elsewhere keeps the mark", plain, 2, 0x8001, 0x8001},
    };
    for (const FCase& c : cases)
    {
        FGearPartTables tables = SmallTables(c.Part);
        FGameState state;
        ASSERT_TRUE(SetCharacterByte(state, 3, c.PilotsGear));
        StoreU16Le(Support::PartyRecordOf(state, 3).data() + 26, c.Word2Before);
        StoreU16Le(Support::PartyRecordOf(state, 3).data() + 4, 0xFFFF);
        ASSERT_TRUE(ComputeGearValues(state, 6, tables, 3, false)) << c.Name;
        EXPECT_EQ(LoadU16Le(Support::PartyRecordOf(state, 3).data() + 26), c.Word2After) << c.Name;
        // 0x0490 is 0x0400, 0x0080 and 0x0010 together, the bits kinds 6, 7 and 8 can set. They
        // are cleared even though no part here has such a kind, and all other bits stay.
        EXPECT_EQ(LoadU16Le(Support::PartyRecordOf(state, 3).data() + 4), 0xFFFF & ~0x0490) << c.Name;
    }

    FGearPartTables tables = SmallTables();
    FGameState state;
    EXPECT_TRUE(ComputeGearValues(state, 0, tables, 50, true));
    const FGameState before = state;
    EXPECT_FALSE(ComputeGearValues(state, 0, tables, 51, false));
    Support::GearRecordOf(state, 0)[10] = 1; // no such D record
    // Taken after the part number changes, so equality means the failed computation wrote nothing,
    // not even the cleared range.
    const FGameState withPart = state;
    EXPECT_FALSE(ComputeGearValues(state, 0, tables, 1, false));
    EXPECT_EQ(state, withPart);
    (void)before;

    // The tables' pilot decides E.
    tables.Pilots[1] = 51;
    FGameState fresh;
    EXPECT_FALSE(RefreshGearFromTableE(fresh, 1, tables));
    // Gear 20 is past the twenty entries of the pilot list, so there is no pilot to look up.
    EXPECT_FALSE(RefreshGearFromTableE(fresh, 20, tables));
    tables.Pilots[1] = 50;
    EXPECT_TRUE(RefreshGearFromTableE(fresh, 1, tables));
}

TEST(GearRefreshTest, GameDataRecordsOfTheParts)
{
    FBytes records(20 * 4);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = static_cast<std::uint8_t>(i);
    // Without this the byte would be 57, its place in the run; 100 makes gear byte 20 stand out
    // from its neighbours.
    records[20 * 2 + 17] = 100; // record 2 gives gear byte 20 the value 100
    FGameState state;
    FMutableByteSpan gear = Support::GearRecordOf(state, 1);
    gear[12] = 2;
    StoreU16Le(gear.data() + 134, 0xF123);
    ASSERT_TRUE(RefreshGearFromGameData(state, 1, records));
    // Record 2 starts at 40, so the values show the order of copying: record bytes 18, 19, 14, 16
    // and 17 go to gear bytes 16 to 20.
    EXPECT_EQ((std::array{gear[16], gear[17], gear[18], gear[19], gear[20]}),
              (std::array<std::uint8_t, 5>{58, 59, 54, 56, 100}));
    EXPECT_EQ(LoadU32Le(gear.data() + 92), LoadU32Le(records.data() + 40));
    // The top nibble is dropped before the record's word is merged in by OR: 0x0123 with 0x3B3A
    // gives 0x3B3B. The lower twelve bits must stay, since part effects of kind 3 write to this
    // word.
    EXPECT_EQ(LoadU16Le(gear.data() + 134), (0xF123 & 0x0FFF) | (59 << 8 | 58));

    // Gears 5 and 13 take three records more, and need them.
    FMutableByteSpan five = Support::GearRecordOf(state, 5);
    five[12] = 0;
    five[4] = 1;
    five[5] = 2;
    // Four records exist, 0 to 3, so number 4 in any of the extra bytes makes the whole call fail.
    five[7] = 4;
    EXPECT_FALSE(RefreshGearFromGameData(state, 5, records));
    five[7] = 3;
    ASSERT_TRUE(RefreshGearFromGameData(state, 5, records));
    // Bytes 4, 5 and 7 number the extra records, whose values go to groups 8 bytes apart: byte 14
    // of records 1, 2 and 3 lands at 18, 26 and 34. The first group replaces what byte 12's record
    // would give, 14 here. Bytes 93, 94 and 95 take byte 1 of the first, byte 2 of the second and
    // byte 3 of the third: 21, 42 and 63.
    EXPECT_EQ(five[18], 34);
    EXPECT_EQ(five[93], 21);
    EXPECT_EQ(five[26], 54);
    EXPECT_EQ(five[94], 42);
    EXPECT_EQ(five[34], 74);
    EXPECT_EQ(five[95], 63);
    gear[12] = 4;
    EXPECT_FALSE(RefreshGearFromGameData(state, 1, records));
}

TEST(GearRefreshTest, LoadingASaveWithAPartTheGameLacksFails)
{
    FGameRecord record = Support::MakeSaveRecord();
    // All six part bytes of every gear are set to 0, the one number SmallTables has, so that gear
    // 6 below is the only cause of failure.
    for (std::int32_t g = 0; g < 20; ++g)
    {
        FMutableByteSpan gear = Support::GearRecordOf(record.State, g);
        for (const std::size_t part : {2, 3, 8, 9, 10, 11})
            gear[part] = 0;
    }
    Support::GearRecordOf(record.State, 6)[9] = 1; // gear 6 names D record 1
    const FMemoryCardSave save =
        BuildMemoryCardSave(record, 0, 0, Support::MakeTestGlyphMap(), Support::TestLeadThreshold, {});
    const FGearPartTables tables = SmallTables();
    EXPECT_EQ(LoadMemoryCardSave(save, record, tables, Support::MakeTestGlyphMap(), false, false, false)
                  .ErrorText(),
              "the save's gear 6 is built of a part the game lacks");

    Support::GearRecordOf(record.State, 6)[9] = 0;
    const FMemoryCardSave whole =
        BuildMemoryCardSave(record, 0, 0, Support::MakeTestGlyphMap(), Support::TestLeadThreshold, {});
    // Loading starts from a blank record here, so the current value compared at the end has to
    // come out of the save.
    const TResult<FGameRecord> loaded =
        LoadMemoryCardSave(whole, FGameRecord(), tables, Support::MakeTestGlyphMap(), false, true, false);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    // The maximum comes from table A, the current value from the save.
    EXPECT_EQ(GetGearMaximum(loaded->State, 3), 5000u);
    EXPECT_EQ(GetGearCurrent(loaded->State, 3), GetGearCurrent(record.State, 3));
}

} // namespace
} // namespace Varnoth
