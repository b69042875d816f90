// The battle data file: ability and item records read field by field from records whose every byte
// differs, the sections' sizes, the weapons table, and the file read from a fixture disc.

#include "core/battle/BattleDataFile.h"
#include "core/disc/DiscFileIndex.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battle/BattleRecordWriters.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Checks that the battle data parser puts every disc byte where it belongs, and that short,
// missing or misplaced data ends in a definite error. The record tests parse pattern bytes and
// recompute each expected value with the little-endian helper here, so the parser is never
// compared with itself. The whole-file tests let a writer build a file, sometimes alter single
// sections of it first, and compare the parsed result with the lists the writer says it holds. The
// last tests go through a built disc and its index. Results are tested for success before they are
// dereferenced, because a failed one carries only its error text.
std::uint64_t LittleEndian(const FBytes& bytes, std::uint32_t at, std::uint32_t width)
{
    std::uint64_t value = 0;
    // The lowest address holds the lowest bits: bytes 0x34, 0x12 give 0x34 | 0x12 << 8 = 0x1234.
    // Each byte is widened to 64 bits before the shift; as a promoted int, a top byte of 0x80 or
    // more shifted by 24 would reach the sign bit and spoil the upper half of the value.
    for (std::uint32_t i = 0; i < width; ++i)
        value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

// One row of a field table: where a value lies on the disc and how to get it back out of the
// parsed record.
template <class TRecord> struct TFieldRow
{
    std::string Name;
    std::uint32_t DiscByte;
    // In bytes; the rows use 1, 2 and 4.
    std::uint32_t Width;
    // Returns 64 bits unsigned so that fields and accessors of different widths fit one table. A
    // signed accessor does not fit: a negative value would be sign-extended and no longer equal
    // its disc byte.
    std::function<std::uint64_t(const TRecord&)> Read;
};

// Since the pattern's bytes differ, a field read from a neighbouring offset or with its bytes
// swapped gives another number and fails its row.
TEST(BattleDataRecordsTest, AbilityFieldsAndRolesComeFromTheirDiscBytes)
{
    const FBytes disc = Support::PatternBytes(FAbilityRecord::DiscBytes, 9);
    const FAbilityRecord r = ParseAbilityRecord(
        std::span<const std::uint8_t, FAbilityRecord::DiscBytes>(disc.data(), disc.size()));
    using FRow = TFieldRow<FAbilityRecord>;
    // The plain fields come first, then the named accessors over the same bytes. Several accessors
    // share an offset on purpose: TargetingFlags and LockWord both return the word at 0. Those
    // from 19 to 24 reach into Bytes19, so SpecialChance at 20 is its element 1 and ChanceSource
    // at 24 its element 5.
    const std::vector<FRow> rows = {
        {"Word0", 0, 2, [](const FAbilityRecord& x) { return x.Word0; }},
        {"Word2", 2, 2, [](const FAbilityRecord& x) { return x.Word2; }},
        {"Long4", 4, 4, [](const FAbilityRecord& x) { return x.Long4; }},
        {"Word8", 8, 2, [](const FAbilityRecord& x) { return x.Word8; }},
        {"Word10", 10, 2, [](const FAbilityRecord& x) { return x.Word10; }},
        {"Byte16", 16, 1, [](const FAbilityRecord& x) { return x.Byte16; }},
        {"Byte17", 17, 1, [](const FAbilityRecord& x) { return x.Byte17; }},
        {"Byte18", 18, 1, [](const FAbilityRecord& x) { return x.Byte18; }},
        {"Bytes19[0]", 19, 1, [](const FAbilityRecord& x) { return x.Bytes19[0]; }},
        {"Bytes19[5]", 24, 1, [](const FAbilityRecord& x) { return x.Bytes19[5]; }},
        {"Byte26", 26, 1, [](const FAbilityRecord& x) { return x.Byte26; }},
        {"Byte27", 27, 1, [](const FAbilityRecord& x) { return x.Byte27; }},
        {"Byte28", 28, 1, [](const FAbilityRecord& x) { return x.Byte28; }},
        {"Byte29", 29, 1, [](const FAbilityRecord& x) { return x.Byte29; }},
        {"Word30", 30, 2, [](const FAbilityRecord& x) { return x.Word30; }},
        {"Byte32", 32, 1, [](const FAbilityRecord& x) { return x.Byte32; }},
        {"Byte33", 33, 1, [](const FAbilityRecord& x) { return x.Byte33; }},
        {"Byte34", 34, 1, [](const FAbilityRecord& x) { return x.Byte34; }},
        {"Byte35", 35, 1, [](const FAbilityRecord& x) { return x.Byte35; }},
        {"Word36", 36, 2, [](const FAbilityRecord& x) { return x.Word36; }},
        {"Byte39", 39, 1, [](const FAbilityRecord& x) { return x.Byte39; }},
        // The roles.
        {"TargetingFlags", 0, 2, [](const FAbilityRecord& x) { return x.TargetingFlags(); }},
        {"LockWord", 0, 2, [](const FAbilityRecord& x) { return x.LockWord(); }},
        {"ShownNumber", 2, 2, [](const FAbilityRecord& x) { return x.ShownNumber(); }},
        {"TypeBits", 8, 2, [](const FAbilityRecord& x) { return x.TypeBits(); }},
        {"Flags", 10, 2, [](const FAbilityRecord& x) { return x.Flags(); }},
        {"StatMask", 16, 1, [](const FAbilityRecord& x) { return x.StatMask(); }},
        {"Power", 17, 1, [](const FAbilityRecord& x) { return x.Power(); }},
        {"StatusTurns", 18, 1, [](const FAbilityRecord& x) { return x.StatusTurns(); }},
        {"EtherCost", 19, 1, [](const FAbilityRecord& x) { return x.EtherCost(); }},
        {"SpecialChance", 20, 1, [](const FAbilityRecord& x) { return x.SpecialChance(); }},
        {"ActionKind", 22, 1, [](const FAbilityRecord& x) { return x.ActionKind(); }},
        {"TechniqueCost", 23, 1, [](const FAbilityRecord& x) { return x.TechniqueCost(); }},
        {"ChanceSource", 24, 1, [](const FAbilityRecord& x) { return x.ChanceSource(); }},
        {"Formula", 26, 1, [](const FAbilityRecord& x) { return x.Formula(); }},
        {"DefenceFormula", 27, 1, [](const FAbilityRecord& x) { return x.DefenceFormula(); }},
        {"Chance", 28, 1, [](const FAbilityRecord& x) { return x.Chance(); }},
        {"StatusGroup", 29, 1, [](const FAbilityRecord& x) { return x.StatusGroup(); }},
        {"StatusBits", 30, 2, [](const FAbilityRecord& x) { return x.StatusBits(); }},
        {"Element", 34, 1, [](const FAbilityRecord& x) { return x.Element(); }},
        {"SpecialFuelCost", 36, 2, [](const FAbilityRecord& x) { return x.SpecialFuelCost(); }},
    };
    for (const FRow& row : rows)
        EXPECT_EQ(row.Read(r), LittleEndian(disc, row.DiscByte, row.Width)) << row.Name;
    // These two accessors are signed, so they are compared apart from the table: a disc byte of
    // 0xF0 must come back as -16, not 240.
    EXPECT_EQ(r.HitBonus(), static_cast<std::int8_t>(disc[21]));
    EXPECT_EQ(r.SpeedModifier(), static_cast<std::int8_t>(disc[39]));
    EXPECT_EQ(r.LastAbilityBytes(), (std::array<std::uint8_t, 4>{disc[32], disc[33], disc[34], disc[35]}));
    // The spare members have no disc byte behind them and must stay zero whatever the record
    // holds.
    EXPECT_EQ(r.SpareAfter29, 0);
    EXPECT_EQ(r.SpareAfter39, 0);

    // The unused disc bytes 12-15, 25 and 38 reach no field.
    FBytes unused(FAbilityRecord::DiscBytes, 0);
    for (const std::uint32_t b : {12u, 13u, 14u, 15u, 25u, 38u})
        unused[b] = 0xFF;
    // All other bytes are zero, so the result equals a default record only if none of the 0xFF
    // bytes was picked up. The 40 must equal DiscBytes, as a span of fixed extent requires exactly
    // that many elements.
    EXPECT_EQ(ParseAbilityRecord(std::span<const std::uint8_t, FAbilityRecord::DiscBytes>(unused.data(), 40)),
              FAbilityRecord{});
}

TEST(BattleDataRecordsTest, ItemFieldsComeFromTheirDiscBytes)
{
    const FBytes disc = Support::PatternBytes(FItemRecord::DiscBytes, 10);
    const FItemRecord r =
        ParseItemRecord(std::span<const std::uint8_t, FItemRecord::DiscBytes>(disc.data(), disc.size()));
    EXPECT_EQ(r.Word4, LittleEndian(disc, 4, 2));
    EXPECT_EQ(r.Byte8, disc[8]);
    EXPECT_EQ(r.Byte9, disc[9]);
    EXPECT_EQ(r.Word10, LittleEndian(disc, 10, 2));
    EXPECT_EQ(r.Word12, LittleEndian(disc, 12, 2));
    EXPECT_EQ(r.Word14, LittleEndian(disc, 14, 2));

    FBytes unused(FItemRecord::DiscBytes, 0);
    // Bytes 0-3, 6 and 7 are the ones no item field is read from; together with the fields checked
    // above they account for all 16 bytes.
    for (const std::uint32_t b : {0u, 1u, 2u, 3u, 6u, 7u})
        unused[b] = 0xFF;
    EXPECT_EQ(ParseItemRecord(std::span<const std::uint8_t, FItemRecord::DiscBytes>(unused.data(), 16)),
              FItemRecord{});
}

TEST(BattleDataFileTest, EverySectionLandsInItsMember)
{
    const Support::FBattleDataWriter writer(3);
    const TResult<FBattleDataFile> data = ParseBattleDataFile(writer.Build());
    ASSERT_TRUE(data) << data.ErrorText();
    EXPECT_EQ(data->Items, writer.Expected().Items);
    EXPECT_EQ(data->CommonAbilities, writer.Expected().CommonAbilities);
    // Compared one list at a time so that a failure names the character or gear whose section went
    // wrong.
    for (std::size_t c = 0; c < BattleCharacterCount; ++c)
        EXPECT_EQ(data->CharacterAbilities[c], writer.Expected().CharacterAbilities[c]) << "character " << c;
    for (std::size_t g = 0; g < BattleGearCount; ++g)
        EXPECT_EQ(data->GearAbilities[g], writer.Expected().GearAbilities[g]) << "gear " << g;
    EXPECT_EQ(data->WeaponTable, writer.Expected().WeaponTable);
    // The records differ from each other, so a list read from the wrong section would show.
    EXPECT_NE(data->CharacterAbilities[0][0], data->CharacterAbilities[1][0]);
    // The last record of the last gear: index 18 comes from section 17 + 18 = 35, and 40 is the
    // last of its 41 records.
    EXPECT_NE(data->GearAbilities[18][40], data->GearAbilities[17][40]);
}

// One section cut or padded to a given length, with the outcome expected of the whole file.
struct FSectionSizeCase
{
    std::uint32_t Section;
    std::size_t Bytes;
    std::string Error; // empty: the file reads
};

TEST(BattleDataFileTest, SectionsHoldAtLeastTheirRecords)
{
    // The limits are record count times record size: 48 * 16 = 768 for items, and 98, 38 and 41
    // times 40 for the ability lists, giving 3920, 1520 and 1640. Most limits are tried one byte
    // short and exact. The weapons table needs 1568 bytes although its last byte read is at 1564,
    // so 1567 still fails.
    const FSectionSizeCase cases[] = {
        {3, 767, "section 3 of the battle's data holds fewer than 48 records"},
        {3, 768, ""},
        {4, 3919, "section 4 of the battle's data holds fewer than 98 records"},
        {4, 3920, ""},
        {5, 1519, "section 5 of the battle's data holds fewer than 38 records"},
        {15, 1519, "section 15 of the battle's data holds fewer than 38 records"},
        {15, 1520, ""},
        {17, 1639, "section 17 of the battle's data holds fewer than 41 records"},
        {35, 1639, "section 35 of the battle's data holds fewer than 41 records"},
        {35, 1640, ""},
        {37, 1567, "the battle's weapons table ends before the weapons it copies"},
        {37, 0, "the battle's weapons table ends before the weapons it copies"},
        {37, 1568, ""},
        // Longer sections are read no further than their records.
        {4, 3920 + 400, ""},
        {37, 4000, ""},
    };
    for (const FSectionSizeCase& c : cases)
    {
        // A fresh writer for each case, so that one altered section never carries over into the
        // next.
        Support::FBattleDataWriter writer;
        FBytes& section = writer.Section(c.Section);
        // Filler is made only when the case asks for more than the section has; a section of 3920
        // bytes asked for 4320 gains 400. Otherwise it is empty and the resize below does the
        // cutting. The original bytes stay in front, so the expected records still hold.
        const FBytes extra =
            Support::MakeGameLikeContent(c.Bytes > section.size() ? c.Bytes - section.size() : 0, 1);
        section.resize(std::min(section.size(), c.Bytes));
        section.insert(section.end(), extra.begin(), extra.end());
        const TResult<FBattleDataFile> data = ParseBattleDataFile(writer.Build());
        if (c.Error.empty())
        {
            ASSERT_TRUE(data) << c.Section << " of " << c.Bytes << ": " << data.ErrorText();
            // The whole file is compared, so filler read as an extra record or into another list
            // would show.
            EXPECT_EQ(*data, writer.Expected()) << c.Section << " of " << c.Bytes;
        }
        else
        {
            EXPECT_EQ(data.ErrorText(), c.Error) << c.Section << " of " << c.Bytes;
        }
    }
}

TEST(BattleDataFileTest, WeaponTableTakesEverySixteenthByteFrom812)
{
    Support::FBattleDataWriter writer;
    FBytes& weapons = writer.Section(37);
    weapons.assign(1568, 0);
    // Entry k comes from byte 812 + 16 * k and gets the value k + 1, which makes a wrong stride or
    // start visible. The last entry, at 812 + 16 * 47 = 1564, is overwritten next.
    for (std::size_t k = 0; k < 48; ++k)
        weapons[812 + 16 * k] = static_cast<std::uint8_t>(k + 1);
    weapons[1564] = 0xAB; // the last byte read
    // Marks right beside the first and last bytes read, and at the table's final byte; a read off
    // by one would return 0xEE.
    weapons[811] = weapons[813] = weapons[1565] = weapons[1567] = 0xEE;
    const TResult<FBattleDataFile> data = ParseBattleDataFile(writer.Build());
    ASSERT_TRUE(data) << data.ErrorText();
    for (std::size_t k = 0; k < 47; ++k)
        EXPECT_EQ(data->WeaponTable[k], k + 1) << k;
    EXPECT_EQ(data->WeaponTable[47], 0xAB);
}

TEST(BattleDataFileTest, TheFirstFailingSectionIsTheResult)
{
    {
        // Sections 3 and 4 both short: the items come first.
        Support::FBattleDataWriter writer;
        // Sixteen bytes are one whole item but less than one ability, so both sections fail and
        // only the order of reading decides which text comes back.
        writer.Section(3).resize(16);
        writer.Section(4).resize(16);
        EXPECT_EQ(ParseBattleDataFile(writer.Build()).ErrorText(),
                  "section 3 of the battle's data holds fewer than 48 records");
    }
    {
        // Without section 37 the reader's own text.
        Support::FBattleDataWriter writer;
        // With 36 sections the ability lists up to section 35 can still be read, so the failure
        // comes from the weapons table.
        writer.SetSectionCount(36);
        EXPECT_EQ(ParseBattleDataFile(writer.Build()).ErrorText(), "the file lacks section 37");
    }
    {
        // Section 16 and the HUD's sections are not read.
        Support::FBattleDataWriter writer;
        writer.Section(16) = Support::MakeGameLikeContent(5000, 16);
        writer.Section(1).clear();
        const TResult<FBattleDataFile> data = ParseBattleDataFile(writer.Build());
        ASSERT_TRUE(data) << data.ErrorText();
        EXPECT_EQ(*data, writer.Expected());
    }
    // Empty, three-byte and eight-byte files must fail too; only the failure is checked, not its
    // text.
    for (const FBytes& file : {FBytes{}, FBytes{1, 0, 0}, FBytes{2, 0, 0, 0, 12, 0, 0, 0}})
        EXPECT_FALSE(ParseBattleDataFile(file)) << file.size();
}

TEST(BattleDataFileTest, AFailedSectionLeavesItsOutputAlone)
{
    Support::FBattleDataWriter writer;
    // Forty bytes hold one complete ability, so a reader that stored records before checking the
    // length would already have overwritten out[0].
    writer.Section(5).resize(40);
    const FBytes file = writer.Build();
    FCharacterAbilities out;
    out[0].Word0 = 0x5151;
    EXPECT_EQ(ReadBattleDataSection(file, 5, out).ErrorText(),
              "section 5 of the battle's data holds fewer than 38 records");
    EXPECT_EQ(out[0].Word0, 0x5151);
    // No value here means no error. The same output is then filled from section 6, which belongs
    // to character 1, and the full comparison shows that the marker 0x5151 is gone.
    EXPECT_FALSE(ReadBattleDataSection(file, 6, out).has_value());
    EXPECT_EQ(out, writer.Expected().CharacterAbilities[1]);
}

// The parser's result must survive the trip through the disc: the file is placed, the disc opened
// with its index, and the file found and read through both.
TEST(BattleDataFileTest, TheFileIsReadFromTheDisc)
{
    const Support::FBattleDataWriter writer(7);
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleDataFile(builder, writer.Build());
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();
    const TResult<FBattleDataFile> data = ReadBattleDataFile(disc->Disc, disc->Index);
    ASSERT_TRUE(data) << data.ErrorText();
    EXPECT_EQ(*data, writer.Expected());
}

TEST(BattleDataFileTest, ADiscWithoutTheFileSaysSo)
{
    // Three ways to lack the file, all answered with the same text: no record at all, a record at
    // 12, 3 whose second value is 0, and well-formed battle data filed under 12, 2, which shows
    // that the place counts and not the content.
    Support::FGameDiscBuilder without;
    Support::FGameDiscBuilder emptyRecord;
    emptyRecord.SetIndexRecord(12, 3, FDiscFileRecord{20, 0});
    Support::FGameDiscBuilder otherFile;
    otherFile.AddIndexedFile(12, 2, Support::FBattleDataWriter().Build());
    for (const Support::FGameDiscBuilder* builder : {&without, &emptyRecord, &otherFile})
    {
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(*builder);
        ASSERT_TRUE(disc) << disc.ErrorText();
        EXPECT_EQ(ReadBattleDataFile(disc->Disc, disc->Index).ErrorText(),
                  "the disc lacks the battle's data file");
    }
}

} // namespace
} // namespace Varnoth
