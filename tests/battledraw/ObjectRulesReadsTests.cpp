/*
 * Tests how the battle objects read the rules' state: combatant bytes, slot and performance
 * records, position cells, record kinds, sound bases and animation records. Most tests run a table
 * of cases through a fixture built anew for the case, so a fault raised by one case can't show in
 * the next. The helpers fill state with values computed from their position, so a wrong offset,
 * slot or record gives a wrong number instead of passing by luck. Readers are checked on two
 * channels, the returned value and the fault text, and the last cases cut the links to the rules
 * or the host.
 */
#include "core/battledraw/BattleObjects.h"

#include "core/battle/BattleRulesState.h"
#include "core/gear/GearMotionPack.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleObjectsFixture;
using Test::FRecordedHostCall;
using Test::FRulesFixture;

// Expected fault texts in the tables leave out the module name. This adds it in one place, so a
// table entry must hold just the words after the colon.
std::string Fault(const std::string& message)
{
    return std::string(BattleObjectsModuleName) + ": " + message;
}

// Source byte i of slot s's record: each byte and each slot tells itself apart.
std::uint8_t SourceByte(std::int32_t i, std::int32_t slot = 0)
{
    // 7 is odd, so 256 neighbouring bytes of one record all differ; bytes 256 apart repeat.
    // Example: byte 257 of slot 2 is 1799 + 3 + 22 = 1824, which the mask cuts to 0x20.
    return static_cast<std::uint8_t>((i * 7 + 3 + slot * 11) & 0xFF);
}

// A whole source record for one slot. Its length comes from FCombatant, so the pattern covers the
// full record even if that size changes.
FBytes CombatantSource(std::int32_t slot = 0)
{
    FBytes source(FCombatant::SourceBytes);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = SourceByte(static_cast<std::int32_t>(i), slot);
    return source;
}

// Makes the object in the given slot and numbers it after that slot. Tests that need the two told
// apart overwrite OwnNumber afterwards.
FBattleObject& Place(FBattleObjects& objects, std::int32_t slot)
{
    FBattleObject& object = objects.Slots[static_cast<std::size_t>(slot)].Make();
    object.Sequence.OwnNumber = static_cast<std::uint8_t>(slot);
    return object;
}

// A pack whose bank holds `count` records, record n lasting base + n steps.
FGearMotionPack BankPack(std::int16_t base, std::int16_t count)
{
    // The durations serve as labels: BankPack(200, 70) gives records 0 to 69 the durations 200 to
    // 269, so a found duration names both bank and record.
    Test::FGearMotionPackSpec spec;
    for (std::int16_t n = 0; n < count; ++n)
        spec.Records.push_back(Test::WriteGearRecord({.Duration = static_cast<std::int16_t>(base + n)}));
    spec.Sounds = {FBytes(4), FBytes(8), FBytes(8)};
    // The pack goes through the writer and the real parser, so the tests use a pack of the shape
    // the parser yields. A parse failure is reported here but does not stop the test; the empty
    // pack returned then makes later lookups fail too.
    TResult<FGearMotionPack> pack = ParseGearMotionPack(Test::WriteGearMotionPack(spec));
    EXPECT_TRUE(pack) << pack.ErrorText();
    return pack ? std::move(*pack) : FGearMotionPack{};
}

TEST(ObjectRulesReads, CombatantBytesAreTheSourceBytesWhereKept)
{
    FRulesFixture rules;
    const FCombatant& combatant = rules.PlaceFromSource(0, CombatantSource());

    // Each row of kept bytes at its first and last byte; the byte after each row is not kept.
    struct FRow
    {
        std::int32_t First;
        std::int32_t Last;
    };
    // A byte is named by its offset in the source record. The rows must stay sorted apart with a
    // gap of at least one byte, because the loop expects the byte after a row's last to be unkept:
    // 346 ends a row, 347 is not kept, and 348 starts the next.
    const std::vector<FRow> rows{
        {0, 4},     {8, 12},    {16, 20},   {24, 28},   {40, 103},  {111, 111}, {114, 114},
        {122, 157}, {160, 161}, {166, 168}, {171, 171}, {180, 185}, {188, 193}, {196, 201},
        {220, 235}, {238, 238}, {240, 248}, {250, 251}, {260, 269}, {272, 281}, {288, 317},
        {320, 323}, {328, 329}, {332, 346}, {348, 361},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.First);
        EXPECT_EQ(ReadCombatantRecordByte(combatant, row.First), (FKeptByte{SourceByte(row.First), true}));
        EXPECT_EQ(ReadCombatantRecordByte(combatant, row.Last), (FKeptByte{SourceByte(row.Last), true}));
        EXPECT_EQ(ReadCombatantRecordByte(combatant, row.Last + 1), FKeptByte{});
    }
    // Bytes the rules parse that the objects cannot read, and bytes outside the record.
    for (const std::int32_t c : {32, 36, 112, 113, 194, 195, 256, 259, 7, 362, 367, 368, -1})
        EXPECT_EQ(ReadCombatantRecordByte(combatant, c), FKeptByte{}) << c;
}

// The position read is 257 + K counted from the owner's record, with records 368 bytes apart. K =
// 111 therefore lands on 368, byte 0 of the next slot, and K = 479 on 736, byte 0 of the slot
// after that.
TEST(ObjectRulesReads, GearEffectBytesRunFromByte257IntoTheNextSlots)
{
    struct FCase
    {
        std::int32_t Owner;
        // Offset from byte 257, not from the start of the record. It may be negative: for owner 0,
        // -258 gives position -1, which has to count as slot -1 and not round towards slot 0.
        std::int32_t K;
        FKeptByte Read;
        std::optional<std::string> Fault;
    };
    // Bytes 347 and 367 lie inside a valid slot but are not kept, so they fault with the byte's
    // number, while leaving the slots at either end faults with the slot's number.
    const std::vector<FCase> cases{
        {2, 0, {SourceByte(257, 2), true}, std::nullopt},   // the gear effect word's second byte
        {2, 2, {SourceByte(259, 2), true}, std::nullopt},   // its last byte
        {2, 3, {SourceByte(260, 2), true}, std::nullopt},   // on into the record's kept bytes
        {2, 111, {SourceByte(0, 3), true}, std::nullopt},   // byte 0 of the next slot's record
        {2, 479, {SourceByte(0, 4), true}, std::nullopt},   // and of the one after
        {2, 367, {SourceByte(256, 3), true}, std::nullopt}, // the next slot's gear effect word
        {2, 90, {}, "key event 1 reads byte 347 of a combatant's record, which the port does not keep"},
        {2, 110, {}, "key event 1 reads byte 367 of a combatant's record, which the port does not keep"},
        {10, 111, {}, "the objects read a gear effect's byte of slot 11, past the combatants"},
        {0, -258, {}, "the objects read a gear effect's byte of slot -1, before the combatants"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.K);
        FBattleObjectsFixture f;
        // All slots are filled, since a read may run on into later records. The slot term in the
        // pattern then shows which record the byte came from.
        for (std::uint8_t slot = 0; slot < BattleSlotCount; ++slot)
            f.Rules.PlaceFromSource(slot, CombatantSource(slot));
        EXPECT_EQ(f.Objects.ReadGearEffectByte(c.Owner, c.K), c.Read);
        EXPECT_EQ(f.Objects.Fault(), c.Fault ? std::optional(Fault(*c.Fault)) : std::nullopt);
    }
}

// Slot s's record and record r's fields hold values that name their place.
void FillSlotsAndRecords(FBattleRulesState& rules)
{
    for (std::size_t s = 0; s < BattleSlotCount; ++s)
    {
        // Slot s starts at 16 * s, so in a byte field the high digit is the slot and the low digit
        // the field: 0x32 is field 2 of slot 3. The two place words follow their own pattern,
        // 0x3311 and -0x322 for that slot.
        const auto v = static_cast<std::uint8_t>(16 * s);
        rules.Slots[s] = {v,
                          static_cast<std::uint8_t>(v + 1),
                          static_cast<std::uint8_t>(v + 2),
                          static_cast<std::uint8_t>(v + 3),
                          static_cast<std::uint8_t>(v + 4),
                          static_cast<std::uint8_t>(v + 5),
                          static_cast<std::uint8_t>(v + 6),
                          static_cast<std::uint8_t>(v + 7),
                          static_cast<std::int16_t>(0x1100 * s + 0x11),
                          static_cast<std::int16_t>(-0x100 * static_cast<std::int16_t>(s) - 0x22)};
    }
    for (std::size_t r = 0; r < PerformanceRecordCount; ++r)
    {
        FPerformanceRecord& record = rules.Performances[r];
        for (std::size_t n = 0; n < BattleSlotCount; ++n)
        {
            // Amounts carry the record number plus one in the high byte and the slot in the low
            // byte, so 0x020A is slot 10 of record 1. The two bytes differ, which also shows a
            // swapped byte order.
            record.Amount16[n] = static_cast<std::int16_t>(0x0100 * (r + 1) + n);
            record.ResultKind[n] = static_cast<std::uint8_t>(0x40 + n + r);
            record.Total16[n] = static_cast<std::int16_t>(0x8000 + 0x0100 * r + 0x20 + n);
            record.Total16Kind[n] = static_cast<std::uint8_t>(0x60 + n + r);
            // The 32-bit amounts and Wide have no place in the 72-byte layout. They get values
            // that stand out, so one of them slipping into the byte view would change an expected
            // byte.
            record.Amount32[n] = -1;
            record.Total32[n] = -1;
        }
        record.TargetBits = static_cast<std::uint16_t>(0x0700 + r);
        record.Actor = static_cast<std::uint8_t>(0x30 + r);
        record.Message = static_cast<std::uint16_t>(0x0900 + r);
        record.Kind = static_cast<std::uint8_t>(0xA0 + r);
        record.Wide = 0xEE;
    }
}

// The byte view is 11 slot records of 28 bytes, then 32 performance records of 72 bytes: 308 +
// 2304 = 2612 bytes, so 2611 is the last index that can be read.
TEST(ObjectRulesReads, SlotAndPerformanceRecordsLieInTheConsoleLayout)
{
    FRulesFixture rules;
    FillSlotsAndRecords(rules.Rules());
    // The mask has a reader of its own, checked after the byte cases.
    rules->MessageBlockMask = 0xBEEF;

    struct FCase
    {
        std::int64_t Index;
        FKeptByte Read;
    };
    // Start of performance record 1, at byte 380: the 11 slot records take 308 bytes and record 0
    // takes 72. Using record 1 instead of 0 also checks the step between records.
    constexpr std::int64_t Record1 = 308 + 72;
    // A kept zero and an empty result are different answers. Bytes of a slot record that hold no
    // field, such as 14 and 27, read as zero and count as kept; indices outside the 2612 bytes
    // give an empty result. Words are little-endian: amount 0 of record 1 is 0x0200, so its bytes
    // are 0x00, then 0x02.
    const std::vector<FCase> cases{
        {0, {0x00, true}},
        {6, {0x06, true}},
        {7, {0, true}}, // Byte7 is not among them
        {8, {0, true}},
        {10, {0x11, true}},
        {11, {0x00, true}},
        {12, {0xDE, true}},
        {13, {0xFF, true}},
        {14, {0, true}},
        {27, {0, true}},
        {28 * 3 + 2, {0x32, true}},
        {28 * 3 + 11, {0x33, true}},
        {307, {0, true}},
        {Record1, {0x00, true}},
        {Record1 + 1, {0x02, true}},
        {Record1 + 21, {0x02, true}},
        {Record1 + 20, {0x0A, true}},
        {Record1 + 22, {0x01, true}},
        {Record1 + 23, {0x07, true}},
        {Record1 + 24, {0x41, true}},
        {Record1 + 34, {0x4B, true}},
        {Record1 + 35, {0x31, true}},
        {Record1 + 36, {0x20, true}},
        {Record1 + 37, {0x81, true}},
        {Record1 + 57, {0x81, true}},
        {Record1 + 58, {0x01, true}},
        {Record1 + 59, {0x09, true}},
        {Record1 + 60, {0x61, true}},
        {Record1 + 70, {0x6B, true}},
        {Record1 + 71, {0xA1, true}},
        {2611, {0xBF, true}},
        {2612, {}},
        {-1, {}},
        {std::numeric_limits<std::int64_t>::max(), {}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadConsoleRulesByte(rules.Rules(), c.Index), c.Read) << c.Index;
    EXPECT_EQ(ReadMessageBlockMask(rules.Rules()), 0xBEEFu);
}

// A place is three words at 28 * slot + 10. The first and third components come from bytes 10 and
// 12 and the middle one from bytes 14 and 15, which is why slot 11 gives its amounts in the order
// 5, 7, 6.
TEST(ObjectRulesReads, SlotPlacesReadThePlaceWordsAndTheRecordsBehindThem)
{
    FBattleObjectsFixture f;
    FillSlotsAndRecords(f.Rules.Rules());
    EXPECT_EQ(f.Objects.ReadSlotPlace(0), (FShortVector{0x11, 0, -0x22}));
    // The cast is needed because 0x1100 * 10 + 0x11 is 0xAA11, which is negative as a 16-bit
    // value.
    EXPECT_EQ(f.Objects.ReadSlotPlace(10), (FShortVector{static_cast<std::int16_t>(0xAA11), 0, -0xA22}));
    // Slot 11 reads bytes 10-15 of the first performance record: its amounts 5, 7 and 6.
    EXPECT_EQ(f.Objects.ReadSlotPlace(11), (FShortVector{0x0105, 0x0107, 0x0106}));
    // Slot numbers past the 11 real ones are valid while all six bytes fit. Slot 92 reads bytes
    // 2586 to 2591; slot 93 would start at 2614, beyond the 2612 bytes, and faults.
    EXPECT_EQ(f.Objects.ReadSlotPlace(92).has_value(), true); // its last word ends at byte 2,591
    EXPECT_FALSE(f.Objects.HasFault());

    struct FCase
    {
        std::int32_t Slot;
        std::string Fault;
    };
    // The largest slot number would overflow 32 bits when multiplied by 28, so the offset needs
    // wider arithmetic to end in this fault and not at some wrapped position.
    const std::vector<FCase> cases{
        {-1, "the objects read the place of slot -1, before the slot records"},
        {93, "the objects read the place of slot 93, past the performance records after the slot records"},
        {std::numeric_limits<std::int32_t>::max(), "the objects read the place of slot 2147483647, past the "
                                                   "performance records after the slot records"},
    };
    for (const FCase& c : cases)
    {
        FBattleObjectsFixture g;
        EXPECT_EQ(g.Objects.ReadSlotPlace(c.Slot), std::nullopt);
        EXPECT_EQ(g.Objects.Fault(), Fault(c.Fault));
    }
}

// The host's performance number counts from 1, so record p - 1 is read, at byte 308 + 72 * (p - 1)
// + 24 + slot. Reads follow the byte layout and are not bounded to the result array: performance 0
// with slot 2 gives byte 262, which is slot 9's byte 10.
TEST(ObjectRulesReads, RecordResultsReadTheHostsRecord)
{
    struct FCase
    {
        std::int32_t Performance;
        std::int32_t Slot;
        std::optional<std::uint8_t> Result;
        std::optional<std::string> Fault;
    };
    // Faults name the record after subtracting one. For the smallest 32-bit number that is
    // -2147483649, so the subtraction must be done in a wider type. Numbers too far below the
    // records use the same words as those past them: performance -4 with slot 0 gives byte -28.
    const std::vector<FCase> cases{
        {1, 0, 0x40, std::nullopt},
        {2, 10, 0x40 + 10 + 1, std::nullopt},
        {32, 3, 0x40 + 3 + 31, std::nullopt},
        {1, 11, 0x30, std::nullopt}, // the record's actor byte
        {0, 2, 0x11, std::nullopt},  // before the first record: slot 9's place x
        {33, 0, std::nullopt, "the objects read the result of record 32, past the records"},
        {-4, 0, std::nullopt, "the objects read the result of record -5, past the records"},
        {std::numeric_limits<std::int32_t>::min(), 5, std::nullopt,
         "the objects read the result of record -2147483649, past the records"},
        {std::numeric_limits<std::int32_t>::max(), 5, std::nullopt,
         "the objects read the result of record 2147483646, past the records"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Performance);
        FBattleObjectsFixture f;
        FillSlotsAndRecords(f.Rules.Rules());
        f.Host.Performance = c.Performance;
        EXPECT_EQ(f.Objects.ReadRecordResult(c.Slot), c.Result);
        EXPECT_EQ(f.Objects.Fault(), c.Fault ? std::optional(Fault(*c.Fault)) : std::nullopt);
        // The host must be asked exactly once for each read, whether the read succeeds or faults.
        EXPECT_EQ(f.Host.CallsOf(1).size(), 1u);
    }
}

// A set mask bit leaves results out, it does not pick them: bit 0 drops kinds 0 and 1, bit 1 kind
// 5, bit 2 kind 4, bit 3 kinds 2 and 3. Kind 3 passes mask 7, as bit 3 is clear. Bits above these
// drop nothing, yet any nonzero mask refuses a kind past 5.
TEST(ObjectRulesReads, TargetsMatchWhenTheMaskLeavesTheirResultIn)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint32_t Mask;
        bool Matches;
    };
    const std::vector<FCase> cases{
        {0, 0, true},  {3, 0, true},     {6, 0, true},  {255, 0, true},         // mask 0 takes every result
        {0, 1, false}, {1, 1, false},    {2, 1, true},  {5, 1, true},           // bit 0: kinds 0 and 1
        {5, 2, false}, {4, 2, true},     {4, 4, false}, {5, 4, true},           // bit 1: 5; bit 2: 4
        {2, 8, false}, {3, 8, false},    {3, 7, true},  {0, 0xFFFFFFF0u, true}, // bit 3: 2 and 3
        {6, 1, false}, {6, 0x10, false},                                        // past 5: only mask 0
    };
    for (const FCase& c : cases)
    {
        FBattleObjectsFixture f;
        f.Rules->Performances[0].ResultKind[4] = c.Kind;
        f.Host.Performance = 1;
        EXPECT_EQ(f.Objects.TargetMatches(4, c.Mask), c.Matches) << int(c.Kind) << " " << c.Mask;
        EXPECT_FALSE(f.Objects.HasFault());
    }

    // Mask 0 takes every result, but the result must be readable first: performance 40 names
    // record 39, so the answer is false with a fault.
    FBattleObjectsFixture f;
    f.Host.Performance = 40;
    EXPECT_FALSE(f.Objects.TargetMatches(4, 0));
    EXPECT_EQ(f.Objects.Fault(), Fault("the objects read the result of record 39, past the records"));
}

// A slot's Cell is its group, and the group's count lies in position cell 24 + group. A group of 8
// or more is still returned by ReadSlotGroup without a fault; it is the count that faults.
TEST(ObjectRulesReads, GroupsAndTheirCountsComeFromTheSlotsCells)
{
    struct FCase
    {
        std::int32_t Slot;
        std::uint8_t Cell;
        std::optional<std::uint8_t> Group;
        std::optional<std::uint8_t> Count;
        std::optional<std::string> Fault;
    };
    const std::vector<FCase> cases{
        {4, 3, 3, 0x43, std::nullopt},
        {0, 0, 0, 0x40, std::nullopt},
        {10, 7, 7, 0x47, std::nullopt},
        {5, 8, 8, std::nullopt, "the objects read the count of group 8, past the occupancy"},
        {5, 255, 255, std::nullopt, "the objects read the count of group 255, past the occupancy"},
        {11, 0, std::nullopt, std::nullopt, "the objects read the group of slot 11, past the slot records"},
        {-1, 0, std::nullopt, std::nullopt, "the objects read the group of slot -1, before the slot records"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Slot);
        FBattleObjectsFixture f;
        // Subtracting 24 makes the count of group g equal 0x40 + g, so group 3 gives 0x43. A read
        // from another block of cells gives a different number.
        for (std::size_t n = 0; n < f.Rules->PositionCells.size(); ++n)
            f.Rules->PositionCells[n].Count = static_cast<std::uint8_t>(0x40 + n - 24);
        // Slots 11 and -1 have no record to write, so the test must not index the array with them.
        if (c.Slot >= 0 && c.Slot < 11)
            f.Rules->Slots[static_cast<std::size_t>(c.Slot)].Cell = c.Cell;
        EXPECT_EQ(f.Objects.ReadSlotGroup(c.Slot), c.Group);
        EXPECT_EQ(f.Objects.ReadGroupCount(c.Slot), c.Count);
        EXPECT_EQ(f.Objects.Fault(), c.Fault ? std::optional(Fault(*c.Fault)) : std::nullopt);
    }
}

// The same Cell value also serves as the gear place, whose mark is position cell 16 + place. As
// with groups, place 8 is returned as it stands and only reading its mark faults.
TEST(ObjectRulesReads, GearPlacesAndOccupancyComeFromTheSlotsAndTheGearCells)
{
    struct FCase
    {
        std::int32_t Slot;
        std::uint8_t Cell;
        std::optional<std::uint8_t> Place;
        std::optional<bool> Marked;
        std::optional<std::string> Fault;
    };
    const std::vector<FCase> cases{
        {0, 2, 2, true, std::nullopt},
        {1, 3, 3, false, std::nullopt},
        {10, 7, 7, true, std::nullopt},
        {4, 8, 8, std::nullopt, "the objects read the mark of gear place 8, past the occupancy"},
        {11, 0, std::nullopt, std::nullopt, "the objects read the gear place of slot 11, past the slot records"},
        {-1, 0, std::nullopt, std::nullopt, "the objects read the gear place of slot -1, before the slot records"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Slot);
        FBattleObjectsFixture f;
        // The party's gear places are cells 16-23; even places are taken.
        for (std::size_t n = 0; n < f.Rules->PositionCells.size(); ++n)
            f.Rules->PositionCells[n].Count = n >= 16 && n < 24 && n % 2 == 1 ? 0 : 1;
        // Place 7 is odd and was cleared by the loop, so it is set again here. The last valid
        // place then expects a mark, while odd place 3 still expects none.
        f.Rules->PositionCells[23].Count = 1;
        if (c.Slot >= 0 && c.Slot < 11)
            f.Rules->Slots[static_cast<std::size_t>(c.Slot)].Cell = c.Cell;
        EXPECT_EQ(f.Objects.GearPlaceIndex(c.Slot), c.Place);
        // Cleared so that the fault checked below is the one GearPlaceFlag raises by itself, not
        // one left by GearPlaceIndex.
        f.Objects.ClearFault();
        EXPECT_EQ(f.Objects.GearPlaceFlag(c.Slot), c.Marked);
        EXPECT_EQ(f.Objects.Fault(), c.Fault ? std::optional(Fault(*c.Fault)) : std::nullopt);
    }

    // The occupancy word: a bit for each slot that holds a combatant; none without the rules.
    FBattleObjectsFixture f;
    f.Rules->SlotPresent.fill(0);
    f.Rules->SlotPresent[0] = 1;
    // Any nonzero value counts as present, not just 1. Slots 0, 4 and 10 give 1 + 16 + 1024 =
    // 0x0411.
    f.Rules->SlotPresent[4] = 2;
    f.Rules->SlotPresent[10] = 1;
    EXPECT_EQ(f.Objects.OccupancyBits(), 0x0411);
    f.Objects.Rules = nullptr;
    EXPECT_EQ(f.Objects.OccupancyBits(), 0);
}

// Codes outside the range give 0. Code 255 shows that the range is compared and not masked, since
// its low two bits alone would give 3.
TEST(ObjectRulesReads, APaletteSourceCodeGivesItsCurveOnlyFrom1To3)
{
    const std::uint8_t codes[] = {0, 1, 2, 3, 4, 255};
    const std::uint8_t curves[] = {0, 1, 2, 3, 0, 0};
    for (std::size_t n = 0; n < std::size(codes); ++n)
        EXPECT_EQ(PaletteSourceValue(codes[n]), curves[n]) << int{codes[n]};
}

// The search starts at First and passes over records whose kind is 247. The first other kind is
// returned, with 255 turned into -2. It does not wrap round: with kinds 9, 247 and a start at 1,
// the 9 before the start is not found and the search faults.
TEST(ObjectRulesReads, RecordKindsSkipRecordsNotInUse)
{
    struct FCase
    {
        std::vector<std::uint8_t> Kinds; // records 0 on; the rest 247
        std::int32_t First;
        std::optional<std::int32_t> Kind;
    };
    // Kind 0 is a real answer, so callers must test whether a value is there and not whether it is
    // nonzero.
    const std::vector<FCase> cases{
        {{247, 247, 5}, 0, 5}, {{247, 247, 255}, 0, -2},    {{9, 247, 0}, 1, 0},     {{9}, 0, 9},
        {{}, 0, std::nullopt}, {{9, 247}, 1, std::nullopt}, {{9}, 32, std::nullopt}, {{9}, -1, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        FBattleObjectsFixture f;
        // All records are first marked unused, so a case finds only the kinds it sets itself.
        for (FPerformanceRecord& record : f.Rules->Performances)
            record.Kind = 247;
        for (std::size_t n = 0; n < c.Kinds.size(); ++n)
            f.Rules->Performances[n].Kind = c.Kinds[n];
        EXPECT_EQ(f.Objects.FindRecordKind(c.First), c.Kind) << c.First;
        if (c.Kind)
            EXPECT_FALSE(f.Objects.HasFault());
        else
            EXPECT_EQ(f.Objects.Fault(),
                      Fault(c.First < 0 ? "the objects look for a record's code before the records"
                                        : "the objects look for a record's code past the records"));
    }
    FBattleObjectsFixture f;
    // Record 31 is the last one and must still be searched; a start at 32 already faults.
    f.Rules->Performances[31].Kind = 12;
    EXPECT_EQ(f.Objects.FindRecordKind(31), 12);
}

// Codes 247 to 250 and 252 to 255 are looked up, and the others, 251 among them, stand for
// themselves. Code 255 takes the lowest set target bit: 0x58 has bits 3, 4 and 6, so it gives 3.
// With no target bit set it gives 13.
TEST(ObjectRulesReads, ObjectCodesNameObjectsAndTheirBits)
{
    struct FCase
    {
        std::uint8_t Code;
        std::uint16_t Performer;
        std::uint16_t Targets;
        std::int32_t Number;
    };
    const std::vector<FCase> cases{
        {247, 7, 0x58, 16}, {248, 7, 0x58, 15},  {249, 7, 0x58, 1},    {253, 7, 0x58, 1},
        {250, 7, 0x58, 31}, {252, 7, 0x58, 9},   {254, 7, 0x58, 7},    {254, 200, 0, 200},
        {255, 7, 0x58, 3},  {255, 7, 0, 13},     {255, 7, 0xE000, 13}, {0, 7, 0x58, 0},
        {40, 7, 0x58, 40},  {251, 7, 0x58, 251}, {246, 7, 0x58, 246},
    };
    FBattleObjectsFixture f;
    // The object sits in slot 20 but has own number 1 and owner number 9, so an answer taken from
    // the slot instead of the numbers would show.
    FBattleObject& record = Place(f.Objects, 20);
    record.Sequence.OwnNumber = 1;
    record.Sequence.OwnerNumber = 9;
    for (const FCase& c : cases)
    {
        f.Objects.StagePulse.PerformingObject = c.Performer;
        f.Objects.StagePulse.PerformValue = c.Targets;
        std::uint32_t bit = 0;
        EXPECT_EQ(f.Objects.ResolveObjectCode(record, c.Code, bit), c.Number) << int(c.Code);
        // The bit uses the number modulo 32, so numbers of 32 or more share bits with lower ones:
        // 200 gives bit 8 and 251 gives bit 27.
        EXPECT_EQ(bit, 1u << (c.Number & 31)) << int(c.Code);
    }
}

// Set 0 and set 3 ask the host, set 1 reads the motion pack and set 2 uses the object's own id.
// The two ids are moved into the upper 16 bits of the base. Any other set, negative ones included,
// gives 3 without asking the host.
TEST(ObjectRulesReads, SoundSetBasesComeFromTheHostTheModelOrTheObject)
{
    struct FCase
    {
        std::int32_t Set;
        bool HasMotion;
        std::size_t MotionBytes;
        bool OwnSetPresent;
        std::optional<std::int32_t> Base;
        std::vector<std::int32_t> HostSlots;
        std::optional<std::string> Fault;
    };
    // With SoundStart 4 the id takes bytes 24 and 25, so 26 bytes are the least that work. Those
    // bytes hold 0x18 and 0x19, read as 0x1918; with 25 bytes the second is absent and the set
    // faults. The own id 0xFEDC gives a negative base once shifted, hence the cast.
    const std::vector<FCase> cases{
        {0, false, 0, false, 1200, {17}, std::nullopt},
        {3, false, 0, false, 3400, {18}, std::nullopt},
        {1, true, 26, false, 0x1918 << 16, {}, std::nullopt},
        {1, true, 25, true, std::nullopt, {}, "object 4 plays sound set 1, which it has none of"},
        {1, false, 0, true, std::nullopt, {}, "object 4 plays sound set 1, which it has none of"},
        {2, true, 26, true, static_cast<std::int32_t>(0xFEDCu << 16), {}, std::nullopt},
        {2, true, 26, false, std::nullopt, {}, "object 4 plays sound set 2, which it has none of"},
        {7, false, 0, false, 3, {}, std::nullopt},
        {-1, false, 0, false, 3, {}, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Set);
        FBattleObjectsFixture f;
        f.Host.SoundBase = 1200;
        f.Host.EventSoundBase = 3400;
        FBattleObject& record = Place(f.Objects, 4);
        if (c.HasMotion)
        {
            // The effect set id lies at the sound start + 20.
            FGearMotionPack motion;
            for (std::size_t i = 0; i < c.MotionBytes; ++i)
                motion.Bytes.push_back(static_cast<std::uint8_t>(i));
            motion.SoundStart = 4;
            record.Motion = f.Objects.AddMotionRecord(std::move(motion));
        }
        record.ExtensionEffectSet = 0xFEDC;
        record.ExtensionEffectSetPresent = c.OwnSetPresent ? 1 : 0;
        EXPECT_EQ(f.Objects.SoundSetBase(record, c.Set), c.Base);
        EXPECT_EQ(f.Objects.Fault(), c.Fault ? std::optional(Fault(*c.Fault)) : std::nullopt);
        // The slots of all recorded host calls are compared, so a set that should not ask the host
        // fails if it makes any call.
        std::vector<std::int32_t> slots;
        for (const FRecordedHostCall& call : f.Host.Calls)
            slots.push_back(call.Slot);
        EXPECT_EQ(slots, c.HostSlots);
    }
}

// An object in slot 5 owned by combatant 2, with 30 motion records and 70 extension records.
// Object points into this fixture's own F, so a copy of the fixture would still point at the first
// one's object.
struct FAnimationFixture
{
    FAnimationFixture()
    {
        Object = &Place(F.Objects, 5);
        Object->Sequence.OwnNumber = 2;
        Object->Motion = F.Objects.AddMotionRecord(BankPack(100, 30));
        FExtensionRecord extension;
        extension.Extension.MotionPack = BankPack(200, 70);
        Object->Extension = F.Objects.AddExtensionRecord(std::move(extension));
    }
    FBattleObjectsFixture F;
    FBattleObject* Object = nullptr;
};

// The duration of the found record, which tells the bank (100 on: the motion pack's, 200 on: the
// extension's) and the record; none when absent.
std::optional<std::int16_t> Found(const FModelRecord& record)
{
    return record.Present ? std::optional(record.Duration) : std::nullopt;
}

// Animation 255 works out the stance anew and stores it before the lookup. Gear level 4 with its
// flag gives 27, else weak with its flag gives 6, else the keep flag leaves the old stance, else
// it is 1. The top bit of the stored byte is the mirror; the low seven bits are the record.
TEST(ObjectRulesReads, TheStanceComesFromTheOwnersCombatant)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t GearLevel;
        std::uint32_t GearHp;
        std::uint16_t Char54;
        bool MirrorBit;
        std::int16_t Flags;
        std::uint8_t Before;
        std::uint8_t After;
        bool Mirrored;
        std::optional<std::int16_t> Record;
    };
    constexpr std::int16_t Level = 1 << 8;
    constexpr std::int16_t Weak = 1 << 7;
    constexpr std::int16_t Keep = 1 << 10;
    // Weak means below an eighth of the maximum, here 80 / 8 = 10, so 9 is weak and 10 is not. A
    // nonzero Char54 spares the combatant. A kept stance keeps its mirror bit too, and a kept 70
    // goes on to extension record 6, duration 206.
    const std::vector<FCase> cases{
        {"gear level 4", 4, 9, 0, false, Level | Weak, 3, 27, false, 127},
        {"gear level 4 without its flag", 4, 9, 0, false, Weak, 3, 6, false, 106},
        {"weak", 0, 9, 0, false, Weak | Keep, 3, 6, false, 106},
        {"weak but spared", 0, 9, 1, false, Weak, 3, 1, false, 101},
        {"at an eighth is not weak", 0, 10, 0, false, Weak, 3, 1, false, 101},
        {"weak without its flag", 0, 9, 0, false, 0, 3, 1, false, 101},
        {"kept", 0, 50, 0, false, Keep, 0x85, 0x85, true, 105},
        {"kept past the motion bank", 0, 50, 0, false, Keep, 70, 70, false, 206},
        {"mirrored", 0, 50, 0, true, 0, 3, 0x81, true, 101},
        {"mirrored gear level 4", 4, 50, 0, true, Level, 3, 0x9B, true, 127},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAnimationFixture a;
        FCombatant& owner = a.F.Rules.Place(2);
        owner.GearLevel() = c.GearLevel;
        owner.GearHp = c.GearHp;
        owner.GearHpMax = 80;
        owner.Char54 = c.Char54;
        // Without the mirror every other bit is set, which proves that only 0x0400 counts.
        owner.Gear124[0] = c.MirrorBit ? 0x0400 : 0xFBFF;
        a.Object->HeaderFlags = c.Flags;
        a.Object->Sequence.StanceRecord = c.Before;
        // Starts as the opposite of the expected value, so the test fails if the call leaves the
        // flag unwritten.
        bool mirrored = !c.Mirrored;
        EXPECT_EQ(Found(a.F.Objects.FindObjectAnimation(*a.Object, 255, mirrored)), c.Record);
        EXPECT_EQ(a.Object->Sequence.StanceRecord, c.After);
        EXPECT_EQ(mirrored, c.Mirrored);
        EXPECT_FALSE(a.F.Objects.HasFault());
    }

    FAnimationFixture a;
    // Own number 12 has no combatant. The call must still clear the mirror flag, and must leave
    // the stored stance as it was.
    a.Object->Sequence.OwnNumber = 12;
    a.Object->Sequence.StanceRecord = 3;
    bool mirrored = true;
    EXPECT_FALSE(a.F.Objects.FindObjectAnimation(*a.Object, 255, mirrored).Present);
    EXPECT_FALSE(mirrored);
    EXPECT_EQ(a.Object->Sequence.StanceRecord, 3);
    EXPECT_EQ(a.F.Objects.Fault(), Fault("the objects read the stance of slot 12, past the combatants"));
}

// Numbers below 64 index the motion pack and those from 64 to 253 the extension, less 64: 133 is
// extension record 69, duration 269. 254 takes number and mirror from the stored stance, so 0x45
// is 69 and gives extension record 5. A record that isn't there is an absent result, not a fault.
TEST(ObjectRulesReads, AnimationsComeFromTheMotionPackOrTheExtension)
{
    struct FCase
    {
        std::int32_t Animation;
        std::uint8_t State;
        bool HasMotion;
        bool HasExtension;
        std::optional<std::int16_t> Record;
        bool Mirrored;
    };
    // Plain numbers ignore the stance's mirror bit, as the first case shows with 0x80. Under 254
    // the mirror is set even when no record is found, as 0xC5 without an extension shows.
    const std::vector<FCase> cases{
        {0, 0x80, true, true, 100, false},
        {29, 0, true, true, 129, false},
        {30, 0, true, true, std::nullopt, false}, // past the motion bank
        {63, 0, true, true, std::nullopt, false},
        {64, 0, true, true, 200, false},
        {133, 0, true, true, 269, false}, // the extension's bank reaches past 64 records
        {134, 0, true, true, std::nullopt, false},
        {253, 0, true, true, std::nullopt, false},
        {254, 0x83, true, true, 103, true},
        {254, 0x45, true, true, 205, false},
        {254, 0xC5, true, false, std::nullopt, true},
        {5, 0, false, true, std::nullopt, false},
        {70, 0, true, false, std::nullopt, false},
        {-1, 0, true, true, std::nullopt, false},
        {300, 0, true, true, std::nullopt, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Animation);
        FAnimationFixture a;
        a.Object->Sequence.StanceRecord = c.State;
        if (!c.HasMotion)
            a.Object->Motion = nullptr;
        if (!c.HasExtension)
            a.Object->Extension = nullptr;
        bool mirrored = !c.Mirrored;
        const FModelRecord record = a.F.Objects.FindObjectAnimation(*a.Object, c.Animation, mirrored);
        EXPECT_EQ(Found(record), c.Record);
        EXPECT_EQ(mirrored, c.Mirrored);
        // Unlike 255, these lookups must not change the stored stance.
        EXPECT_EQ(a.Object->Sequence.StanceRecord, c.State);
        EXPECT_FALSE(a.F.Objects.HasFault());
        const std::int32_t named = c.Animation >= 254 ? c.State & 0x7F : c.Animation;
        if (record.Present)
        {
            // Compares addresses, not contents: the reader must refer to the pack held by the
            // object's motion or extension record, not to a copy. That pack therefore has to
            // outlive the reader.
            EXPECT_EQ(record.Reader.Pack,
                      named >= 64 ? &a.Object->Extension->Extension.MotionPack : a.Object->Motion);
        }
    }
}

// A null rules or host link must end in a fault and an empty answer, not a crash. Readers built on
// others pass on the inner reader's fault: TargetMatches reports the result, ReadGroupCount the
// group.
TEST(ObjectRulesReads, ReadersWithoutTheirLinksFault)
{
    struct FCase
    {
        const char* Name;
        bool Rules;
        bool Host;
        // Takes the objects and the object in slot 6, and checks the returned value itself,
        // because the readers return different types. The loop checks just the fault text.
        std::function<void(FBattleObjects&, FBattleObject&)> Read;
        std::string Fault;
    };
    const std::vector<FCase> cases{
        {"combatant", false, true,
         [](FBattleObjects& o, FBattleObject&) { EXPECT_EQ(o.CombatantOf(3, "x"), nullptr); },
         "the objects read x of slot 3 without the rules"},
        {"gear effect", false, true,
         [](FBattleObjects& o, FBattleObject&) { EXPECT_EQ(o.ReadGearEffectByte(1, 0), FKeptByte{}); },
         "the objects read a gear effect's byte of slot 1 without the rules"},
        {"place", false, true,
         [](FBattleObjects& o, FBattleObject&) { EXPECT_EQ(o.ReadSlotPlace(2), std::nullopt); },
         "the objects read the place of slot 2 without the rules"},
        {"result without the rules", false, true,
         [](FBattleObjects& o, FBattleObject&) { EXPECT_EQ(o.ReadRecordResult(2), std::nullopt); },
         "the objects read the result of slot 2 without the rules or the host"},
        {"result without the host", true, false,
         [](FBattleObjects& o, FBattleObject&) { EXPECT_FALSE(o.TargetMatches(2, 0)); },
         "the objects read the result of slot 2 without the rules or the host"},
        {"group", false, true,
         [](FBattleObjects& o, FBattleObject&) { EXPECT_EQ(o.ReadGroupCount(2), std::nullopt); },
         "the objects read the group of slot 2 without the rules"},
        {"record kind", false, true,
         [](FBattleObjects& o, FBattleObject&) { EXPECT_EQ(o.FindRecordKind(0), std::nullopt); },
         "the objects look for a record's code without the rules"},
        {"show's sound set", true, false,
         [](FBattleObjects& o, FBattleObject& r) { EXPECT_EQ(o.SoundSetBase(r, 0), std::nullopt); },
         "object 6 plays sound set 0 without the host"},
        {"event sound set", true, false,
         [](FBattleObjects& o, FBattleObject& r) { EXPECT_EQ(o.SoundSetBase(r, 3), std::nullopt); },
         "object 6 plays sound set 3 without the host"},
        {"stance", false, true,
         [](FBattleObjects& o, FBattleObject& r)
         {
             bool mirrored = true;
             EXPECT_FALSE(o.FindObjectAnimation(r, 255, mirrored).Present);
             EXPECT_FALSE(mirrored);
         },
         "the objects read the stance of slot 6 without the rules"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        FBattleObject& record = Place(f.Objects, 6);
        // The links are cut only after Place, so the object exists and the missing link is the one
        // thing wrong in the case.
        if (!c.Rules)
            f.Objects.Rules = nullptr;
        if (!c.Host)
            f.Objects.Host = nullptr;
        c.Read(f.Objects, record);
        EXPECT_EQ(f.Objects.Fault(), Fault(c.Fault));
    }
}

} // namespace
} // namespace Varnoth
