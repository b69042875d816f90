// Combatant records: a source record whose every byte differs, read back through every field, every role
// name and every property, with the source places written here as numbers. Bytes that no field takes
// never reach the combatant.

#include "core/battle/Combatant.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleRecordWriters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The field, role and property tests parse this one record and take their expected values from the
// same bytes. None of them states what the pattern holds at a place. A wrong source place shows
// only where the bytes at the two places differ.
FBytes SourceRecord()
{
    return Support::PatternBytes(FCombatant::SourceBytes, 5);
}

// The little-endian value of `width` source bytes from `at`.
std::uint64_t SourceValue(const FBytes& source, std::uint32_t at, std::uint32_t width)
{
    // The sum is kept in 64 bits so one helper serves the one-, two- and four-byte fields and its
    // result compares directly with FFieldRow::Read. Bytes 0x34, 0x12 at `at` with width 2 give
    // 0x34 | 0x12 << 8 = 0x1234.
    std::uint64_t value = 0;
    // Nothing checks the range here: `at + width` must stay within the source. The cast to 64 bits
    // comes before the shift, so a high byte of a four-byte field is not shifted into the sign bit
    // of an int.
    for (std::uint32_t i = 0; i < width; ++i)
        value |= std::uint64_t{source[at + i]} << (8 * i);
    return value;
}

// The length handed on is the constant, not source.size(), so the caller must pass at least
// FCombatant::SourceBytes bytes. That is why WrittenRecordsReadBack checks the size before it
// parses.
FCombatant Parse(const FBytes& source)
{
    return ParseCombatantRecord(FCombatantSource(source.data(), FCombatant::SourceBytes));
}

// A row ties one readable value to the source bytes it must come from. The same type serves the
// plain fields, the elements of array fields and the role names, so each group is checked by the
// same short loop.
struct FFieldRow
{
    // Printed when the comparison fails. It is the only thing that tells which row of the loop
    // went wrong.
    std::string Name;
    // Counted in bytes from the start of the source record, also for two- and four-byte values.
    std::uint32_t Source;
    std::uint32_t Width;
    // The result is widened to 64 bits whatever the field's type. A negative signed value would be
    // sign-extended and would not match SourceValue, which fills with zeros, so signed readings
    // need a check of their own, as GearAccuracy has.
    std::function<std::uint64_t(const FCombatant&)> Read;
};

// One row per field element, in the order of the record.
std::vector<FFieldRow> FieldRows()
{
    // The number in a Char name is its source byte, in a Gear name the source byte less 164, and
    // in an Extra name the source byte less 328. So Gear92 is read from 256 and Extra0 from 328.
    // Names without a number have only the place given here.
    std::vector<FFieldRow> rows = {
        {"Char0", 0, 2, [](const FCombatant& c) { return c.Char0; }},
        {"Char2", 2, 1, [](const FCombatant& c) { return c.Char2; }},
        {"Char3", 3, 1, [](const FCombatant& c) { return c.Char3; }},
        {"Char4", 4, 1, [](const FCombatant& c) { return c.Char4; }},
        {"Char8", 8, 2, [](const FCombatant& c) { return c.Char8; }},
        {"Char10", 10, 1, [](const FCombatant& c) { return c.Char10; }},
        {"Char11", 11, 1, [](const FCombatant& c) { return c.Char11; }},
        {"Char12", 12, 1, [](const FCombatant& c) { return c.Char12; }},
        {"Char16", 16, 2, [](const FCombatant& c) { return c.Char16; }},
        {"Char18", 18, 1, [](const FCombatant& c) { return c.Char18; }},
        {"Char19", 19, 1, [](const FCombatant& c) { return c.Char19; }},
        {"Char20", 20, 1, [](const FCombatant& c) { return c.Char20; }},
        {"Char24", 24, 2, [](const FCombatant& c) { return c.Char24; }},
        {"Char26", 26, 1, [](const FCombatant& c) { return c.Char26; }},
        {"Char27", 27, 1, [](const FCombatant& c) { return c.Char27; }},
        {"Char28", 28, 1, [](const FCombatant& c) { return c.Char28; }},
        {"Char40", 40, 1, [](const FCombatant& c) { return c.Char40; }},
        {"Char41", 41, 1, [](const FCombatant& c) { return c.Char41; }},
        {"Char50", 50, 2, [](const FCombatant& c) { return c.Char50; }},
        {"Char52", 52, 2, [](const FCombatant& c) { return c.Char52; }},
        {"Char54", 54, 2, [](const FCombatant& c) { return c.Char54; }},
        {"Char56", 56, 2, [](const FCombatant& c) { return c.Char56; }},
        {"Char58", 58, 2, [](const FCombatant& c) { return c.Char58; }},
        {"Char60", 60, 4, [](const FCombatant& c) { return c.Char60; }},
        {"Char64", 64, 4, [](const FCombatant& c) { return c.Char64; }},
        {"Char68", 68, 4, [](const FCombatant& c) { return c.Char68; }},
        {"Char72", 72, 4, [](const FCombatant& c) { return c.Char72; }},
        {"Hp", 76, 2, [](const FCombatant& c) { return c.Hp; }},
        {"HpMax", 78, 2, [](const FCombatant& c) { return c.HpMax; }},
        {"Char80", 80, 2, [](const FCombatant& c) { return c.Char80; }},
        {"Char82", 82, 2, [](const FCombatant& c) { return c.Char82; }},
        {"Char84", 84, 1, [](const FCombatant& c) { return c.Char84; }},
        {"Char85", 85, 1, [](const FCombatant& c) { return c.Char85; }},
        {"Kind", 86, 1, [](const FCombatant& c) { return c.Kind; }},
        {"Char87", 87, 1, [](const FCombatant& c) { return c.Char87; }},
        {"Char111", 111, 1, [](const FCombatant& c) { return c.Char111; }},
        {"Char114", 114, 1, [](const FCombatant& c) { return c.Char114; }},
        {"Char112", 112, 1, [](const FCombatant& c) { return c.Char112; }},
        {"Char113", 113, 1, [](const FCombatant& c) { return c.Char113; }},
        {"CommandBits", 122, 2, [](const FCombatant& c) { return c.CommandBits; }},
        {"Char160", 160, 1, [](const FCombatant& c) { return c.Char160; }},
        {"Char161", 161, 1, [](const FCombatant& c) { return c.Char161; }},
        {"Gear2", 166, 1, [](const FCombatant& c) { return c.Gear2; }},
        {"Gear3", 167, 1, [](const FCombatant& c) { return c.Gear3; }},
        {"Gear4", 168, 1, [](const FCombatant& c) { return c.Gear4; }},
        {"Gear7", 171, 1, [](const FCombatant& c) { return c.Gear7; }},
        {"Gear16", 180, 2, [](const FCombatant& c) { return c.Gear16; }},
        {"Gear24", 188, 2, [](const FCombatant& c) { return c.Gear24; }},
        {"Gear32", 196, 2, [](const FCombatant& c) { return c.Gear32; }},
        {"Gear56", 220, 2, [](const FCombatant& c) { return c.Gear56; }},
        {"Gear58", 222, 2, [](const FCombatant& c) { return c.Gear58; }},
        {"Gear74", 238, 1, [](const FCombatant& c) { return c.Gear74; }},
        {"Gear86", 250, 1, [](const FCombatant& c) { return c.Gear86; }},
        {"Gear87", 251, 1, [](const FCombatant& c) { return c.Gear87; }},
        {"Gear92", 256, 4, [](const FCombatant& c) { return c.Gear92; }},
        {"GearHp", 260, 4, [](const FCombatant& c) { return c.GearHp; }},
        {"GearHpMax", 264, 4, [](const FCombatant& c) { return c.GearHpMax; }},
        {"Gear104", 268, 2, [](const FCombatant& c) { return c.Gear104; }},
        {"Gear108", 272, 2, [](const FCombatant& c) { return c.Gear108; }},
        {"Gear116", 280, 1, [](const FCombatant& c) { return c.Gear116; }},
        {"Gear117", 281, 1, [](const FCombatant& c) { return c.Gear117; }},
        {"Gear152", 316, 1, [](const FCombatant& c) { return c.Gear152; }},
        {"Gear153", 317, 1, [](const FCombatant& c) { return c.Gear153; }},
        {"Extra0", 328, 1, [](const FCombatant& c) { return c.Extra0; }},
        {"Extra1", 329, 1, [](const FCombatant& c) { return c.Extra1; }},
        {"RewardExperience", 332, 4, [](const FCombatant& c) { return c.RewardExperience; }},
        {"RewardMoney", 342, 2, [](const FCombatant& c) { return c.RewardMoney; }},
    };
    // The array fields: name, first source byte, element width, element count, element.
    struct FArrayField
    {
        std::string Name;
        // The source byte of element 0; the later elements follow without gaps.
        std::uint32_t Source;
        std::uint32_t Width;
        std::uint32_t Count;
        // Takes the element index as a second argument, so one entry serves the whole array until
        // the loop below binds the index.
        std::function<std::uint64_t(const FCombatant&, std::size_t)> Read;
    };
    // Together with the plain rows and the runs in UnusedSourceBytes these cover bytes 0 to 367
    // once each. Char124, for example, has 13 words at 124 to 149, Char150 goes on with 4 words at
    // 150 to 157, and the unused run 158 to 159 comes next. A changed count has to be matched
    // there.
    const std::vector<FArrayField> arrays = {
        {"Char32", 32, 1, 5, [](const FCombatant& c, std::size_t i) { return c.Char32[i]; }},
        {"Char42", 42, 1, 8, [](const FCombatant& c, std::size_t i) { return c.Char42[i]; }},
        {"Char88", 88, 1, 10, [](const FCombatant& c, std::size_t i) { return c.Char88[i]; }},
        {"Char98", 98, 1, 6, [](const FCombatant& c, std::size_t i) { return c.Char98[i]; }},
        {"Char124", 124, 2, 13, [](const FCombatant& c, std::size_t i) { return c.Char124[i]; }},
        {"Char150", 150, 2, 4, [](const FCombatant& c, std::size_t i) { return c.Char150[i]; }},
        {"Gear18", 182, 1, 4, [](const FCombatant& c, std::size_t i) { return c.Gear18[i]; }},
        {"Gear26", 190, 1, 4, [](const FCombatant& c, std::size_t i) { return c.Gear26[i]; }},
        {"Gear34", 198, 1, 4, [](const FCombatant& c, std::size_t i) { return c.Gear34[i]; }},
        {"Gear60", 224, 1, 4, [](const FCombatant& c, std::size_t i) { return c.Gear60[i]; }},
        {"Gear64", 228, 2, 4, [](const FCombatant& c, std::size_t i) { return c.Gear64[i]; }},
        {"Gear76", 240, 1, 9, [](const FCombatant& c, std::size_t i) { return c.Gear76[i]; }},
        {"Gear110", 274, 2, 3, [](const FCombatant& c, std::size_t i) { return c.Gear110[i]; }},
        {"Gear124", 288, 2, 6, [](const FCombatant& c, std::size_t i) { return c.Gear124[i]; }},
        {"Gear136", 300, 1, 16, [](const FCombatant& c, std::size_t i) { return c.Gear136[i]; }},
        {"Gear156", 320, 1, 4, [](const FCombatant& c, std::size_t i) { return c.Gear156[i]; }},
        {"RewardBytes", 336, 1, 6, [](const FCombatant& c, std::size_t i) { return c.RewardBytes[i]; }},
        {"Extra16", 344, 1, 3, [](const FCombatant& c, std::size_t i) { return c.Extra16[i]; }},
        {"Extra20", 348, 1, 14, [](const FCombatant& c, std::size_t i) { return c.Extra20[i]; }},
    };
    // Each element becomes a row of its own, so a failure names the element: Char124[3] is read
    // from 124 + 2 * 3 = 130 with width 2. The lambda copies the reader and the index, because
    // `arrays` and `i` are gone by the time the caller uses the returned rows.
    for (const FArrayField& field : arrays)
        for (std::uint32_t i = 0; i < field.Count; ++i)
            rows.push_back({field.Name + "[" + std::to_string(i) + "]", field.Source + field.Width * i,
                            field.Width, [read = field.Read, i](const FCombatant& c) { return read(c, i); }});
    return rows;
}

// Checks the parser in one direction, from source place to field. The expectations do not stop the
// test, so one run lists every field that is read from a wrong place or with a wrong width.
TEST(CombatantTest, EveryFieldComesFromItsSourceBytes)
{
    const FBytes source = SourceRecord();
    const FCombatant combatant = Parse(source);
    for (const FFieldRow& row : FieldRows())
        EXPECT_EQ(row.Read(combatant), SourceValue(source, row.Source, row.Width)) << row.Name;
}

// The bytes of the source record that no field takes, written out from the layout.
std::vector<std::uint32_t> UnusedSourceBytes()
{
    // This list is the complement of FieldRows, written by hand and not computed from it, so the
    // two can check each other through the record writer.
    std::vector<std::uint32_t> bytes;
    // Both ends of a run belong to it: {5, 7} is three bytes and {239, 239} is one. A field added
    // over one of these places must be taken out of the runs, or BytesNoFieldTakesAreNotKept
    // fails.
    const std::pair<std::uint32_t, std::uint32_t> runs[] = {
        {5, 7},     {13, 15},   {21, 23},   {29, 31},   {37, 39},   {104, 110}, {115, 121},
        {158, 159}, {162, 165}, {169, 170}, {172, 179}, {186, 187}, {194, 195}, {202, 219},
        {236, 237}, {239, 239}, {249, 249}, {252, 255}, {270, 271}, {282, 287}, {318, 319},
        {324, 327}, {330, 331}, {347, 347}, {362, 367}};
    // The comparison is `<=` because the last byte is included; with `<` the one-byte runs 239,
    // 249 and 347 would vanish from the list.
    for (const auto& [first, last] : runs)
        for (std::uint32_t b = first; b <= last; ++b)
            bytes.push_back(b);
    return bytes;
}

// Checks the unused list from both sides. The first half fails when a listed byte does reach a
// field, the second when a byte missing from the list is lost on the way through the combatant.
TEST(CombatantTest, BytesNoFieldTakesAreNotKept)
{
    // The bytes that fields do take stay zero, so the parsed record can equal a default combatant
    // only if none of the marked bytes got through. This also needs a record of zeros to parse to
    // the default combatant.
    FBytes source(FCombatant::SourceBytes, 0);
    // A non-zero mark is needed: a zero would leave no trace in a field that wrongly took the
    // byte.
    for (const std::uint32_t b : UnusedSourceBytes())
        source[b] = 0xA5;
    EXPECT_EQ(Parse(source), FCombatant{});

    // And every other byte reaches a field: the fields' bytes and the unused ones make the whole record.
    const FBytes pattern = SourceRecord();
    // The expected record is the pattern with the unused places cleared, since the writer can only
    // put back what the combatant holds and leaves zeros elsewhere.
    FBytes withoutUnused = pattern;
    for (const std::uint32_t b : UnusedSourceBytes())
        withoutUnused[b] = 0;
    // Goes from bytes to combatant and back to bytes. A field the parser or the writer forgets
    // leaves a difference here at its place, unless the pattern happens to be zero there.
    EXPECT_EQ(Support::WriteCombatantRecord(Parse(pattern)), withoutUnused);
}

// Role names are accessors over the numbered fields. They are compared with the source bytes and
// not with the fields, so a role bound to a wrong element is found without trusting the field
// names.
TEST(CombatantTest, RoleNamesAreTheirFields)
{
    const FBytes source = SourceRecord();
    // Not const, because the end of the test writes through the role names.
    FCombatant c = Parse(source);
    // Several roles are single elements of an array field: GearStatusChance at 183 is Gear18[1],
    // GearRepairTenths at 243 is Gear76[3] and GearLevelTurns at 354 is Extra20[6]. The lambdas
    // take a const combatant, so this table exercises the const accessors; the non-const ones are
    // used further down.
    const std::vector<FFieldRow> roles = {
        {"AddedStatusBits", 0, 2, [](const FCombatant& x) { return x.AddedStatusBits(); }},
        {"AddedStatusChance", 2, 1, [](const FCombatant& x) { return x.AddedStatusChance(); }},
        {"AddedStatusGroup", 3, 1, [](const FCombatant& x) { return x.AddedStatusGroup(); }},
        {"PowerA", 4, 1, [](const FCombatant& x) { return x.PowerA(); }},
        {"PowerB", 12, 1, [](const FCombatant& x) { return x.PowerB(); }},
        {"PowerC", 20, 1, [](const FCombatant& x) { return x.PowerC(); }},
        {"PowerD", 28, 1, [](const FCombatant& x) { return x.PowerD(); }},
        {"HitFlags", 50, 2, [](const FCombatant& x) { return x.HitFlags(); }},
        {"FelledCount", 58, 2, [](const FCombatant& x) { return x.FelledCount(); }},
        {"Ep", 80, 2, [](const FCombatant& x) { return x.Ep(); }},
        {"EpMax", 82, 2, [](const FCombatant& x) { return x.EpMax(); }},
        {"GearGauge", 84, 1, [](const FCombatant& x) { return x.GearGauge(); }},
        {"UsageStepB", 85, 1, [](const FCombatant& x) { return x.UsageStepB(); }},
        {"AmmoPrimary", 111, 1, [](const FCombatant& x) { return x.AmmoPrimary(); }},
        {"AmmoSecondary", 114, 1, [](const FCombatant& x) { return x.AmmoSecondary(); }},
        {"AmmoOfAction 4", 112, 1, [](const FCombatant& x) { return *x.AmmoOfAction(4); }},
        {"AmmoOfAction 5", 113, 1, [](const FCombatant& x) { return *x.AmmoOfAction(5); }},
        {"Status", 124, 2, [](const FCombatant& x) { return x.Status(); }},
        {"StatusB", 128, 2, [](const FCombatant& x) { return x.StatusB(); }},
        {"GearNumber", 160, 1, [](const FCombatant& x) { return x.GearNumber(); }},
        {"UsageStepA", 161, 1, [](const FCombatant& x) { return x.UsageStepA(); }},
        {"GearAmmoPrimary", 168, 1, [](const FCombatant& x) { return x.GearAmmoPrimary(); }},
        {"GearAmmoSecondary", 171, 1, [](const FCombatant& x) { return x.GearAmmoSecondary(); }},
        {"GearStatusBits", 180, 2, [](const FCombatant& x) { return x.GearStatusBits(); }},
        {"GearStatusChance", 183, 1, [](const FCombatant& x) { return x.GearStatusChance(); }},
        {"GearStatusGroup", 184, 1, [](const FCombatant& x) { return x.GearStatusGroup(); }},
        {"GearPowerB", 190, 1, [](const FCombatant& x) { return x.GearPowerB(); }},
        {"GearPowerC", 198, 1, [](const FCombatant& x) { return x.GearPowerC(); }},
        {"GearFuel", 220, 2, [](const FCombatant& x) { return x.GearFuel(); }},
        {"GearFuelMax", 222, 2, [](const FCombatant& x) { return x.GearFuelMax(); }},
        {"GearRepairTenths", 243, 1, [](const FCombatant& x) { return x.GearRepairTenths(); }},
        {"GearChargeRate", 251, 1, [](const FCombatant& x) { return x.GearChargeRate(); }},
        {"GearResist[0]", 300, 1, [](const FCombatant& x) { return x.GearResist()[0]; }},
        {"GearResist[15]", 315, 1, [](const FCombatant& x) { return x.GearResist()[15]; }},
        {"GearDefenceLoss", 317, 1, [](const FCombatant& x) { return x.GearDefenceLoss(); }},
        {"GearLevel", 328, 1, [](const FCombatant& x) { return x.GearLevel(); }},
        {"GearLevelMax", 329, 1, [](const FCombatant& x) { return x.GearLevelMax(); }},
        {"GearState", 346, 1, [](const FCombatant& x) { return x.GearState(); }},
        {"GearLevelTurns", 354, 1, [](const FCombatant& x) { return x.GearLevelTurns(); }},
    };
    for (const FFieldRow& row : roles)
        EXPECT_EQ(row.Read(c), SourceValue(source, row.Source, row.Width)) << row.Name;
    // Kept out of the table because the accuracy is signed: a byte of 0xFD reads as -3, which as a
    // 64-bit value would not equal the unsigned 0xFD of SourceValue.
    EXPECT_EQ(c.GearAccuracy(), static_cast<std::int8_t>(source[323]));

    // The counters that take parts of fields.
    const std::uint32_t usage[] = {144, 146, 148, 150, 152, 154, 156};
    for (std::uint32_t k = 0; k < 7; ++k)
        EXPECT_EQ(*c.UsageCounter(k), SourceValue(source, usage[k], 2)) << "usage counter " << k;
    // The first number past the counters gives null, so a caller with an unchecked number must
    // test the pointer before using it.
    EXPECT_EQ(c.UsageCounter(7), nullptr);
    // The places are not one run. Numbers 0 to 5 are Extra20[0] to Extra20[5], while 6 and 7 jump
    // to Extra20[11] and Extra20[12]; 354, the next byte after the first six, is GearLevelTurns.
    const std::uint32_t turns[] = {348, 349, 350, 351, 352, 353, 359, 360};
    for (std::uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(*c.GearStatusTurns(k), source[turns[k]]) << "gear status turns " << k;
    EXPECT_EQ(c.GearStatusTurns(8), nullptr);
    // Actions 4 and 5 have ammunition in the table above. Their neighbours 3 and 6 catch a range
    // that is one too wide, and 0 and 255 stand for the ends of a byte.
    for (const std::uint32_t action : {0u, 3u, 6u, 255u})
        EXPECT_EQ(c.AmmoOfAction(action), nullptr) << action;

    // Writing through a role name writes its field.
    c.GearLevel() = 4;
    // Stores the two's complement byte, so -3 is found as 0xFD in the unsigned Gear156[3], which
    // is source byte 320 + 3.
    c.SetGearAccuracy(-3);
    *c.UsageCounter(4) = 0x1234;
    EXPECT_EQ(c.Extra0, 4);
    EXPECT_EQ(c.Gear156[3], 0xFD);
    // Usage counter 4 is source byte 152, the second word of Char150.
    EXPECT_EQ(c.Char150[1], 0x1234);

    // InGear looks at the top bit alone: 0x80 has only that bit, 0x7F has all the others. The low
    // bit of the same byte can therefore change without moving the member in or out of a gear.
    c.GearState() = 0x80;
    EXPECT_TRUE(c.InGear());
    c.GearState() = 0x7F;
    EXPECT_FALSE(c.InGear());
}

// Properties are fields reached by number, for bytes and for words apart. The numbering does not
// follow the record, so the whole mapping is written out and each number is checked.
TEST(CombatantTest, PropertiesNameTheirSourceBytes)
{
    const FBytes source = SourceRecord();
    FCombatant c = Parse(source);
    // The index is the property number. The order has jumps that must be kept: property 7 is byte
    // 45, which is Char42[3], and property 8 is 93, ahead of 91 and 92.
    const std::uint32_t byteSources[FCombatant::BytePropertyCount] = {4,   86,  224, 227, 88,  89,  90,  45,
                                                                      93,  91,  92,  94,  95,  96,  97,  100,
                                                                      101, 102, 103, 316, 182, 320, 321, 322};
    for (std::uint32_t p = 0; p < FCombatant::BytePropertyCount; ++p)
    {
        // Must be an ASSERT: the next line reads through the pointer, and a null would end the
        // whole test program.
        ASSERT_NE(CombatantByteProperty(c, p), nullptr) << p;
        EXPECT_EQ(*CombatantByteProperty(c, p), source[byteSources[p]]) << "byte property " << p;
    }
    // Word property 0 is HpMax at 78 and 1 is Hp at 76, the reverse of their order in the record.
    // Properties 12 to 14 are 272, 276 and 278, leaving out 274, the first word of Gear110.
    const std::uint32_t wordSources[FCombatant::WordPropertyCount] = {78,  76,  124, 126, 128, 130, 132, 134,
                                                                      136, 138, 140, 142, 272, 276, 278, 288,
                                                                      290, 292, 294, 296, 298, 52,  54,  56};
    for (std::uint32_t p = 0; p < FCombatant::WordPropertyCount; ++p)
    {
        ASSERT_NE(CombatantWordProperty(c, p), nullptr) << p;
        EXPECT_EQ(*CombatantWordProperty(c, p), SourceValue(source, wordSources[p], 2))
            << "word property " << p;
    }
    // Both kinds have 24 properties, so 24 is the first number past the end. The largest 32-bit
    // number also catches a check that adds to the number and wraps around.
    for (const std::uint32_t past : {24u, 25u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(CombatantByteProperty(c, past), nullptr) << past;
        EXPECT_EQ(CombatantWordProperty(c, past), nullptr) << past;
        // The const overload has its own bound check to get right, so it is asked as well.
        EXPECT_EQ(CombatantByteProperty(std::as_const(c), past), nullptr) << past;
    }

    // A property is its field: a write through it is the field's.
    *CombatantByteProperty(c, 1) = 9;
    *CombatantWordProperty(c, 2) = 0x8000;
    *CombatantWordProperty(c, 14) = 0x4321;
    // Byte property 1 is source byte 86, the Kind. Word property 2 is 124, the first word of
    // Char124, which is also Status, and word property 14 is 278, which is Gear110[2] since 274 +
    // 2 * 2 = 278.
    EXPECT_EQ(c.Kind, 9);
    EXPECT_EQ(c.Status(), 0x8000);
    EXPECT_EQ(c.Gear110[2], 0x4321);
}

// The selector is a byte place and not an index. Six places are recognised, and any other selector
// falls back to the word at 142 without an error.
TEST(CombatantTest, StatusWordSelectorsNameCharacterBytes)
{
    const FBytes source = SourceRecord();
    FCombatant c = Parse(source);
    // selector -> the character bytes of the word it names
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {122, 122}, {124, 124}, {126, 126}, {130, 130}, {138, 138}, {140, 140},        // the named words
        {142, 142}, {141, 142}, {123, 142}, {144, 142}, {0, 142},   {0xFFFFFFFF, 142}, // everything else
    };
    // The odd selectors 123 and 141 are not rounded down to the word that holds them, and 144,
    // though a word of the record, is not recognised either; all three give 142. The const cast
    // picks the reading overload.
    for (const auto& [selector, bytes] : cases)
        EXPECT_EQ(CombatantStatusWord(std::as_const(c), selector), SourceValue(source, bytes, 2)) << selector;

    // On a non-const combatant the call gives a reference, so assigning to it changes the field.
    // Selector 7 is unknown and so writes to 142, which is Char124[9] because 124 + 2 * 9 = 142.
    CombatantStatusWord(c, 122) = 0xBEEF;
    CombatantStatusWord(c, 7) = 0xCAFE;
    EXPECT_EQ(c.CommandBits, 0xBEEF);
    EXPECT_EQ(c.Char124[9], 0xCAFE);
}

// The opposite round trip to BytesNoFieldTakesAreNotKept: it starts from a combatant, not from
// bytes. A field that the writer and the parser place differently comes back changed.
TEST(CombatantTest, WrittenRecordsReadBack)
{
    for (const std::uint32_t seed : {0u, 1u, 77u})
    {
        const FCombatant made = Support::MakeTestCombatant(seed);
        const FBytes written = Support::WriteCombatantRecord(made);
        // Stops here on a wrong size, since Parse would read SourceBytes bytes whatever the vector
        // holds.
        ASSERT_EQ(written.size(), FCombatant::SourceBytes);
        EXPECT_EQ(Parse(written), made) << seed;
    }
}

} // namespace
} // namespace Varnoth
