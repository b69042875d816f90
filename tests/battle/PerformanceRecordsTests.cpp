// Performance records: appending and finishing records, pointing them at a slot, the turn's running
// totals, the amounts applied to the combatants, the merge of a technique chain and the turn-end losses.

#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;

// Marks a slot for which an action or record has no result. It can't be 0, since kind 0 is damage.
// A cleared record also reads this value as its actor.
constexpr std::uint8_t None = 255;

// One slot's outcome within an action. Kind takes the result kinds that ApplyRecordAmounts tells
// apart, for example 0 and 5 for damage, 2 for healing and 3 for points restored.
struct FHit
{
    std::uint8_t Slot;
    std::uint8_t Kind;
    std::int32_t Amount;
};

// The action's results: the hits given, every other slot untouched.
void SetAction(FRulesFixture& f, std::initializer_list<FHit> hits)
{
    // Both arrays are wiped first, so a slot hit by the previous action but missing from this list
    // can't carry its old amount into the next record. If a slot is listed twice, its last entry
    // stands.
    f->ActionAmount.fill(0);
    f->ActionResult.fill(None);
    for (const FHit& hit : hits)
    {
        f->ActionAmount[hit.Slot] = hit.Amount;
        f->ActionResult[hit.Slot] = hit.Kind;
    }
}

// HP starts at its maximum, so healing that comes first changes the running total but not HP. In
// the combo test, slot 0 is healed by 50 at 1000/1000 and then loses 30, which leaves 970 and not
// 1020.
FCombatant Healthy(std::uint16_t hp = 1000)
{
    FCombatant c;
    c.Hp = hp;
    c.HpMax = hp;
    return c;
}

TEST(PerformanceRecordsTest, AppendingFillsTheNextRecordAndFinishingDoesNotCountIt)
{
    FRulesFixture f;
    // Set to 1 beforehand, so that the 0 checked at the end can only come from the calls under
    // test.
    f->SoundAllowed = 1;
    f->AllocRecord(4, 248, 0x1234);
    f->AllocRecord(5, 245, 7);
    ASSERT_EQ(f->PerformanceCount, 2);
    EXPECT_EQ(f->Performances[0].Actor, 4);
    EXPECT_EQ(f->Performances[0].Kind, 248);
    EXPECT_EQ(f->Performances[0].Message, 0x1234);
    EXPECT_EQ(f->Performances[1].Kind, 245);
    // The current record is the one just past the counted ones: with records 0 and 1 in use, it is
    // record 2.
    EXPECT_EQ(f->CurrentRecord(), &f->Performances[2]);

    // The closing record, kind 254, goes into the current record, index 2, while the count stays
    // at 2. Code that walks the records by PerformanceCount alone therefore doesn't reach it.
    f->FinishAttackRecords(6);
    EXPECT_EQ(f->PerformanceCount, 2);
    EXPECT_EQ(f->Performances[2].Kind, 254);
    EXPECT_EQ(f->Performances[2].Actor, 6);
    EXPECT_EQ(f->SoundAllowed, 0);
    EXPECT_EQ(f->FaultCode, 0);
}

TEST(PerformanceRecordsTest, WithAllThirtyTwoInUseEveryWriteFaultsAndWritesNothing)
{
    // Wrapping each call in the same function type lets one loop check the shared outcome.
    // CurrentRecord has an extra condition, a null result, which is checked inside its own lambda.
    const std::vector<std::pair<std::string, std::function<void(FBattleRulesState&)>>> writes{
        {"AllocRecord", [](FBattleRulesState& s) { s.AllocRecord(9, 3, 99); }},
        {"FinishAttackRecords", [](FBattleRulesState& s) { s.FinishAttackRecords(9); }},
        {"ClearRecord", [](FBattleRulesState& s) { s.ClearRecord(); }},
        {"CurrentRecord", [](FBattleRulesState& s) { EXPECT_EQ(s.CurrentRecord(), nullptr); }},
    };
    for (const auto& [name, write] : writes)
    {
        SCOPED_TRACE(name);
        FRulesFixture f;
        // Each record gets different contents, so a write that landed on any of them would show in
        // the comparison below. The 32 appends use indices 0 to 31 and raise no fault; only the
        // next write, at index 32, does.
        for (std::uint8_t n = 0; n < PerformanceRecordCount; ++n)
            f->AllocRecord(n, n, n);
        ASSERT_EQ(f->PerformanceCount, 32);
        ASSERT_EQ(f->FaultCode, 0);
        f->SoundAllowed = 1;
        // A copy of the whole array, not a reference, since it has to keep the state from before
        // the write.
        const auto before = f->Performances;
        write(f.Rules());
        EXPECT_EQ(f->FaultCode, 16);
        EXPECT_EQ(f->PerformanceCount, 32);
        EXPECT_TRUE(f->Performances == before);
    }
}

TEST(PerformanceRecordsTest, PointingTheRecordsAtASlot)
{
    struct FCase
    {
        std::uint32_t Slot;
        std::uint16_t Bits;
        std::uint8_t Fault;
    };
    // Slots 0 and 10 map to the bit of their own number, 1 << 10 being 0x0400, but slot 20 maps to
    // bit 11, 0x0800. Slot 255 means no target and is accepted, whereas 32 and 254 also give no
    // bits but raise fault 17.
    const FCase cases[] = {{0, 0x0001, 0}, {10, 0x0400, 0}, {20, 0x0800, 0},
                           {255, 0, 0},    {32, 0, 17},     {254, 0, 17}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Slot);
        FRulesFixture f;
        // Gives record 0 an actor and a kind of its own, so the checks below show that
        // PointRecordsAt overwrites used records too.
        f->AllocRecord(1, 2, 3);
        f->PointRecordsAt(7, c.Slot);
        EXPECT_EQ(f->FaultCode, c.Fault);
        // The whole array is checked, not just the counted part. Even when the slot is refused,
        // the records still get the new actor, have both kinds reset to 255 and lose their target
        // bits.
        for (const FPerformanceRecord& r : f->Performances)
        {
            EXPECT_EQ(r.Kind, 255);
            EXPECT_EQ(r.AfterKind, 255);
            EXPECT_EQ(r.Actor, 7);
            EXPECT_EQ(r.TargetBits, c.Bits);
        }
    }
}

TEST(PerformanceRecordsTest, ClearingTheCurrentRecordAndTheTurnTotals)
{
    FRulesFixture f;
    // Setting the count by hand makes record 3 the current one without appending anything, which
    // leaves record 2 untouched for the neighbour check below.
    f->PerformanceCount = 3;
    FPerformanceRecord& r = f->Performances[3];
    r.Amount16.fill(5);
    r.Amount32.fill(6);
    r.Total16.fill(7);
    r.Total32.fill(8);
    r.ResultKind.fill(2);
    r.Total16Kind.fill(2);
    // Kind 0 is a real result, damage, so it too must turn into None. A clear that filled the
    // kinds with zeros would leave every slot marked as damaged.
    r.Total32Kind.fill(0);
    r.TargetBits = 0x10;
    r.Actor = 4;
    r.Kind = 12;
    r.AfterKind = 0;
    r.LastByte = 9;
    r.Message = 77;
    f->ClearRecord();
    EXPECT_EQ(f->PerformanceCount, 3);
    for (std::size_t i = 0; i < BattleSlotCount; ++i)
    {
        EXPECT_EQ(r.Amount16[i], 0);
        EXPECT_EQ(r.Amount32[i], 0);
        EXPECT_EQ(r.Total16[i], 0);
        EXPECT_EQ(r.Total32[i], 0);
        EXPECT_EQ(r.ResultKind[i], None);
        EXPECT_EQ(r.Total16Kind[i], None);
        EXPECT_EQ(r.Total32Kind[i], None);
    }
    EXPECT_EQ(r.TargetBits, 0);
    EXPECT_EQ(r.Actor, None);
    // The record's last four bytes read 0x00FFFFFF.
    EXPECT_EQ(r.Kind, 0xFF);
    EXPECT_EQ(r.AfterKind, 0xFF);
    EXPECT_EQ(r.LastByte, 0);
    // The record before the current one still equals a default record, so the clear didn't reach
    // backwards.
    EXPECT_EQ(f->Performances[2], FPerformanceRecord{});

    // The running totals are kept in the rules state, outside the records, and each
    // AccumulateRecord folds its action into them. They need ResetTurnTotals before a new
    // sequence, or its first record would continue the old sums.
    f->RunningTotal16.fill(3);
    f->RunningTotal32.fill(4);
    f->RunningTotal16Kind.fill(0);
    f->RunningTotal32Kind.fill(2);
    f->ResetTurnTotals();
    for (std::size_t i = 0; i < BattleSlotCount; ++i)
    {
        EXPECT_EQ(f->RunningTotal16[i], 0);
        EXPECT_EQ(f->RunningTotal32[i], 0);
        EXPECT_EQ(f->RunningTotal16Kind[i], None);
        EXPECT_EQ(f->RunningTotal32Kind[i], None);
    }
}

// A combo that heals one slot and damages another keeps a running total per slot.
TEST(PerformanceRecordsTest, ACombosRunningTotalsPerSlot)
{
    FRulesFixture f;
    f.LinkShow();
    f.SetBattleSwitch(BattleFix::WholeAmounts, 1);
    f.Place(0, Healthy());
    f.Place(4, Healthy());
    f->ResetTurnTotals();

    // Slot 0 goes from 50 healed to 50 - 30 = 20, still healing. Slot 4 goes from 50 healed to 50
    // - 70 = -20, which is stored as 20 with the kind turned to damage. A total is thus a size
    // plus a kind, never a negative number here.
    SetAction(f, {{0, 2, 50}, {4, 2, 50}});
    f->AccumulateRecord(0);
    SetAction(f, {{0, 0, 30}, {4, 5, 70}});
    f->AccumulateRecord(1);

    const FPerformanceRecord& r = f->Performances[1];
    EXPECT_EQ(r.Total16[0], 20);
    EXPECT_EQ(r.Total16Kind[0], 2);
    EXPECT_EQ(r.Total32[0], 20);
    EXPECT_EQ(r.Total32Kind[0], 2);
    EXPECT_EQ(r.Total16[4], 20);
    // When healing turns into damage, the total's kind becomes 0 even though the hit that turned
    // it was kind 5. The record's own ResultKind keeps the 5.
    EXPECT_EQ(r.Total16Kind[4], 0);
    EXPECT_EQ(r.Total32[4], 20);
    EXPECT_EQ(r.Total32Kind[4], 0);
    EXPECT_EQ(r.ResultKind[4], 5);
    EXPECT_EQ(r.Amount16[4], 70);
    EXPECT_EQ(r.ResultKind[1], None);
    EXPECT_EQ(r.Total16Kind[1], None);
    // Wide follows the WholeAmounts switch, which this test turns on; the fold cases below leave
    // the switch alone and expect 0.
    EXPECT_EQ(r.Wide, 1);
    // The state's totals match those in the latest record, ready for the next action to fold into.
    EXPECT_EQ(f->RunningTotal16[0], 20);
    EXPECT_EQ(f->RunningTotal32Kind[4], 0);
    // The amounts were applied, and the HUD told once per record.
    EXPECT_EQ(f->Combatants[0].Hp, 970);
    EXPECT_EQ(f->Combatants[4].Hp, 930);
    const FRecordedCall hud{"RunHudCommand", {35, 0, 0}};
    EXPECT_EQ(f.Show.Calls, (std::vector<FRecordedCall>{hud, hud}));
}

// Each case feeds its hits in as successive records and reads the totals from the last one. Damage
// kinds add up under the first kind seen, the opposite kind subtracts, and kinds 1, 3 and 4 leave
// the total alone. In the low-half case 70000 becomes 70000 - 65536 = 4464, and adding 5 gives
// 4469, while the 32-bit total reaches 70005.
TEST(PerformanceRecordsTest, RunningTotalFolds)
{
    struct FCase
    {
        const char* Name;
        std::vector<FHit> Hits; // all on slot 6
        std::int16_t Total16;
        std::uint8_t Kind16;
        std::int32_t Total32;
        std::uint8_t Kind32;
    };
    const std::vector<FCase> cases{
        {"healing 50 then damage 30", {{6, 2, 50}, {6, 0, 30}}, 20, 2, 20, 2},
        {"healing 50 then damage 70", {{6, 2, 50}, {6, 5, 70}}, 20, 0, 20, 0},
        {"damage meeting an equal healing turns over", {{6, 5, 40}, {6, 2, 40}}, 0, 2, 0, 2},
        {"damage of both kinds adds under the first", {{6, 5, 30}, {6, 0, 20}}, 50, 5, 50, 5},
        {"points and nothing leave the total", {{6, 2, 50}, {6, 3, 10}, {6, 4, 9}, {6, 1, 8}}, 50, 2, 50, 2},
        {"points only: no total", {{6, 3, 10}}, 0, None, 0, None},
        {"the 16-bit total folds the low half", {{6, 0, 70000}, {6, 0, 5}}, 4469, 0, 70005, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        // The high HP keeps the slot standing through the largest case, where the 16-bit amounts
        // alone take 4469.
        f.Place(6, Healthy(60000));
        f->ResetTurnTotals();
        for (std::uint32_t n = 0; n < c.Hits.size(); ++n)
        {
            SetAction(f, {c.Hits[n]});
            f->AccumulateRecord(n);
        }
        // Hit n goes into record n, so the last record's index is the number of hits minus one. A
        // case without hits would make this subtraction wrap around, so every case needs at least
        // one.
        const FPerformanceRecord& last = f->Performances[c.Hits.size() - 1];
        EXPECT_EQ(last.Total16[6], c.Total16);
        EXPECT_EQ(last.Total16Kind[6], c.Kind16);
        EXPECT_EQ(last.Total32[6], c.Total32);
        EXPECT_EQ(last.Total32Kind[6], c.Kind32);
        EXPECT_EQ(last.Wide, 0);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// Each case applies one record to the same combatant and checks every value it might touch, so a
// kind that changes the wrong one fails. GearFlag sends HP amounts to GearHp. Force16 brings
// healing back to Hp and lets points be restored, but damage ignores it. HP and fuel kinds set
// MemberChanged; point kinds don't.
TEST(PerformanceRecordsTest, AmountsAppliedByKindAndWidth)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::int32_t Amount; // Amount32; Amount16 its low half
        bool GearFlag;
        bool Force16;
        bool Whole;
        // Expected.
        std::uint16_t Hp;
        std::uint32_t GearHp;
        std::uint16_t Points;
        std::uint16_t Fuel;
        bool Down;
        bool Changed;
    };
    // Before: Hp 80/100, GearHp 100000/200000, points 20/50, fuel 90/100.
    const std::vector<FCase> cases{
        {"points lost, not below 0", 1, 30, false, false, false, 80, 100000, 0, 90, false, false},
        {"points lost again", 9, 5, false, false, false, 80, 100000, 15, 90, false, false},
        {"healing up to the maximum", 2, 30, false, false, false, 100, 100000, 20, 90, false, true},
        {"32-bit healing, whole amounts", 2, 70000, true, false, true, 80, 170000, 20, 90, false, true},
        {"32-bit healing, low halves", 2, 70000, true, false, false, 80, 104464, 20, 90, false, true},
        {"32-bit healing capped", 2, 150000, true, false, true, 80, 200000, 20, 90, false, true},
        {"forced 16-bit healing", 2, 10, true, true, true, 90, 100000, 20, 90, false, true},
        {"points restored up to the maximum", 3, 60, false, false, false, 80, 100000, 50, 90, false, false},
        {"points restored: nothing with 32-bit HP", 3, 10, true, false, false, 80, 100000, 20, 90, false,
         false},
        {"points restored with Force16", 3, 10, true, true, false, 80, 100000, 30, 90, false, false},
        {"nothing (4)", 4, 10, false, false, false, 80, 100000, 20, 90, false, false},
        {"nothing (6)", 6, 10, false, false, false, 80, 100000, 20, 90, false, false},
        {"fuel lost, not below 0", 10, 95, false, false, false, 80, 100000, 20, 0, false, true},
        {"fuel gained up to the maximum", 11, 30, false, false, false, 80, 100000, 20, 100, false, true},
        {"an unknown kind", 12, 10, false, false, false, 80, 100000, 20, 90, false, false},
        {"damage", 0, 30, false, false, false, 50, 100000, 20, 90, false, true},
        {"damage 7", 7, 79, false, false, false, 1, 100000, 20, 90, false, true},
        {"damage equal to HP downs", 5, 80, false, false, false, 0, 100000, 20, 90, true, true},
        {"damage above HP downs", 8, 500, false, false, false, 0, 100000, 20, 90, true, true},
        {"32-bit damage, whole amounts", 0, 70000, true, false, true, 80, 30000, 20, 90, false, true},
        {"32-bit damage, low halves", 0, 70000, true, false, false, 80, 95536, 20, 90, false, true},
        {"32-bit damage ignores Force16", 5, 1000, true, true, true, 80, 99000, 20, 90, false, true},
        {"32-bit damage to 0 downs", 0, 100000, true, false, true, 80, 0, 20, 90, true, true},
        {"32-bit damage below 0 downs", 8, 100001, true, false, true, 80, 0, 20, 90, true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        FCombatant& m = f.Place(1);
        m.Hp = 80;
        m.HpMax = 100;
        m.GearHp = 100000;
        m.GearHpMax = 200000;
        m.Char80 = 20;
        m.Char82 = 50;
        m.Gear56 = 90;
        m.Gear58 = 100;
        f->Slots[1].GearFlag = c.GearFlag ? 1 : 0;
        f->Force16 = c.Force16 ? 1 : 0;
        f.SetBattleSwitch(BattleFix::WholeAmounts, c.Whole ? 1 : 0);
        // ApplyRecordAmounts takes the record by its index and doesn't need it to be counted:
        // nothing has been appended here.
        FPerformanceRecord& r = f->Performances[2];
        r.ResultKind.fill(None);
        r.ResultKind[1] = c.Kind;
        r.Amount32[1] = c.Amount;
        // The cast through the unsigned type keeps the low 16 bits and then reads them as signed,
        // so 70000 is stored as 4464 and 100000 as -31072.
        r.Amount16[1] = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.Amount));
        f->ApplyRecordAmounts(2);

        EXPECT_EQ(m.Hp, c.Hp);
        EXPECT_EQ(m.GearHp, c.GearHp);
        EXPECT_EQ(m.Char80, c.Points);
        EXPECT_EQ(m.Gear56, c.Fuel);
        EXPECT_EQ((m.Status() & 0x8000) != 0, c.Down);
        // The mask has one bit per slot, so 0x0002 is slot 1. It is set together with the down bit
        // 0x8000 in Status; a slot felled with GearFlag set gets 0x8000 in the first Gear124 word
        // as well.
        EXPECT_EQ((f->MessageBlockMask & 0x0002) != 0, c.Down);
        EXPECT_EQ((m.Gear124[0] & 0x8000) != 0, c.Down && c.GearFlag);
        EXPECT_EQ(f->MemberChanged[1], c.Changed ? 1 : 0);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(PerformanceRecordsTest, ADownSlotIsBlockedAndAnAbsentOneSkipped)
{
    FRulesFixture f;
    FCombatant& down = f.Place(2);
    down.Status() = 0x8000;
    // Leaves room for the healing. With a maximum of 0 the HP would stay at 0 anyway, and the
    // check couldn't tell a skipped slot from a capped one. The same goes for slot 5 below.
    down.HpMax = 100;
    FPerformanceRecord& r = f->Performances[0];
    r.ResultKind.fill(2);
    r.Amount16.fill(40);
    r.Amount32.fill(40);
    f->Combatants[5].HpMax = 100; // slot 5 is not present
    f->ApplyRecordAmounts(0);
    EXPECT_EQ(down.Hp, 0);
    EXPECT_EQ(f->MemberChanged[2], 0);
    EXPECT_EQ(f->Combatants[5].Hp, 0);
    EXPECT_EQ(f->MemberChanged[5], 0);
    // Only bit 2 is set: the slot that is already down gets blocked although nothing is applied to
    // it, while the absent slot 5 is passed over without a trace.
    EXPECT_EQ(f->MessageBlockMask, 0x0004);
}

// The felled enemy leaves its formation place as LeavePosition takes it out; a felled party member keeps
// its place.
TEST(PerformanceRecordsTest, AFelledEnemyLeavesItsPlace)
{
    // Both fixtures start from the same formation, in which the enemy in slot 5 and the party
    // member in slot 1 have the same cell and place. Each has 10 HP, so the 10 damage below fells
    // both.
    const auto setUp = [](FRulesFixture& f)
    {
        f.Place(5).Hp = 10;
        f->Slots[5].Cell = 1;
        f->Slots[5].CellPlace = 2;
        f.Place(1).Hp = 10;
        f->Slots[1].Cell = 1;
        f->Slots[1].CellPlace = 2;
        f->PositionCells.fill(FPositionCell{2, 0xFF});
    };
    FRulesFixture expected;
    setUp(expected);
    // The expected cells come from calling LeavePosition directly for slot 5 only, so this test
    // stays valid if the layout that LeavePosition produces changes.
    expected->LeavePosition(5);

    FRulesFixture f;
    setUp(f);
    FPerformanceRecord& r = f->Performances[0];
    r.ResultKind.fill(None);
    r.ResultKind[5] = 0;
    r.Amount16[5] = 10;
    r.ResultKind[1] = 0;
    r.Amount16[1] = 10;
    f->ApplyRecordAmounts(0);
    // Bits 1 and 5: both felled slots are blocked, though only the enemy gives up its place.
    EXPECT_EQ(f->MessageBlockMask, 0x0022);
    EXPECT_EQ(f->Combatants[5].Status(), 0x8000);
    EXPECT_EQ(f->Combatants[1].Status(), 0x8000);
    EXPECT_TRUE(f->PositionCells == expected->PositionCells);
    EXPECT_EQ(f->FaultCode, expected->FaultCode);
}

// A record with a kind and, for slot 2, a result and amounts (Total = the running total).
FPerformanceRecord MakeRecord(std::uint8_t kind, std::uint16_t bits = 0)
{
    FPerformanceRecord r;
    r.Kind = kind;
    r.TargetBits = bits;
    // Untouched slots need None explicitly, because a kind of 0 would make the merge treat them as
    // damaged.
    r.ResultKind.fill(None);
    r.Total16Kind.fill(None);
    r.Total32Kind.fill(None);
    return r;
}

// Fills both widths of the amount and the total, the 16-bit ones with the low half. The kinds of
// the totals are left as they are, so in the merge test below they stay None and the merged damage
// has to be recognised by ResultKind.
void SetSlot(FPerformanceRecord& r, std::size_t slot, std::uint8_t kind, std::int32_t amount,
             std::int32_t total = 0)
{
    r.ResultKind[slot] = kind;
    r.Amount32[slot] = amount;
    r.Amount16[slot] = static_cast<std::int16_t>(amount);
    r.Total32[slot] = total;
    r.Total16[slot] = static_cast<std::int16_t>(total);
}

// Records 2 and 5 are the chain. The merge keeps the counter record before it, puts the merged
// record next and then the unlisted item, and drops the counters at 3 and 6, so seven records
// become four. Record 0 lies before the first argument, 1, and keeps its position.
TEST(PerformanceRecordsTest, AMergedChainWithCounterRecordsBeforeAndAfterIt)
{
    FRulesFixture f;
    FPerformanceRecord early = MakeRecord(248);
    FPerformanceRecord counterBefore = MakeRecord(243, 0x0100);
    counterBefore.Message = 1;
    FPerformanceRecord hitA = MakeRecord(17, 0x0010);
    SetSlot(hitA, 4, 0, 30, 30);
    SetSlot(hitA, 6, 1, 5);
    SetSlot(hitA, 7, 9, 4);
    FPerformanceRecord counterBetween = MakeRecord(243, 0x0200);
    FPerformanceRecord item = MakeRecord(245, 0x0001);
    FPerformanceRecord hitB = MakeRecord(18, 0x0020);
    SetSlot(hitB, 4, 0, 20, 50);
    SetSlot(hitB, 5, 3, 7);
    SetSlot(hitB, 6, 1, 6);
    SetSlot(hitB, 7, 4, 100);
    hitB.Message = 99;
    FPerformanceRecord counterAfter = MakeRecord(243, 0x0400);
    const FPerformanceRecord records[] = {early, counterBefore, hitA,        counterBetween,
                                          item,  hitB,          counterAfter};
    std::copy(std::begin(records), std::end(records), f->Performances.begin());
    f->PerformanceCount = 7;

    const std::uint8_t list[] = {2, 5};
    f->MergeChainRecords(1, list, 30);

    ASSERT_EQ(f->PerformanceCount, 4);
    EXPECT_EQ(f->Performances[0], early);
    EXPECT_EQ(f->Performances[1], counterBefore);
    EXPECT_EQ(f->Performances[3], item);
    const FPerformanceRecord& m = f->Performances[2];
    EXPECT_EQ(m.Kind, 30);
    // The target bits of the listed records are combined, 0x0010 | 0x0020, although the other
    // plain fields come from the last one.
    EXPECT_EQ(m.TargetBits, 0x0030);
    EXPECT_EQ(m.Message, 99); // the rest is the last listed record's
    // Slot 4: damage, the amounts the last record's totals.
    EXPECT_EQ(m.ResultKind[4], 0);
    EXPECT_EQ(m.Amount32[4], 50);
    EXPECT_EQ(m.Amount16[4], 50);
    // Slots 5-7: the sums of the records that did something there, with the last such kind.
    EXPECT_EQ(m.ResultKind[5], 3);
    EXPECT_EQ(m.Amount32[5], 7);
    EXPECT_EQ(m.ResultKind[6], 1);
    EXPECT_EQ(m.Amount32[6], 11);
    EXPECT_EQ(m.Amount16[6], 11);
    // The later hit has kind 4, which does nothing, so its 100 isn't added and it doesn't replace
    // the kind 9 of the first hit.
    EXPECT_EQ(m.ResultKind[7], 9);
    EXPECT_EQ(m.Amount32[7], 4);
    EXPECT_EQ(m.ResultKind[0], None);
    EXPECT_EQ(m.Amount32[0], 0);
    EXPECT_EQ(f->FaultCode, 0);
}

TEST(PerformanceRecordsTest, WhichRecordsAMergeKeeps)
{
    // Only a marker in the tables below. Marked records are really given kind 40, so a listed hit
    // left behind by the merge would show up as 40 in the result.
    constexpr std::uint8_t L = 0; // a listed hit
    struct FCase
    {
        const char* Name;
        std::vector<std::uint8_t> Kinds; // from record 0 on
        std::vector<std::uint8_t> Left;  // the kinds after the merge
    };
    // The order after a merge from record 0 is the first counter (243) ahead of the chain, if
    // there is one, then the merged record, then the unlisted records in their old order. So {250,
    // 243, L} becomes {243, 31, 250}: the 250 moves behind the merged record. Later counters are
    // dropped.
    const std::vector<FCase> cases{
        {"only the first counter before the chain", {243, 243, L, 243, L}, {243, 31}},
        {"unlisted records follow in order", {250, L, 251, 243, L, 252}, {31, 250, 251, 252}},
        {"a counter before with other records", {250, 243, L}, {243, 31, 250}},
        {"no counter before", {L, 243, L, 243}, {31}},
        {"a lone hit", {L}, {31}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        std::vector<std::uint8_t> list;
        for (std::uint8_t n = 0; n < c.Kinds.size(); ++n)
        {
            f->Performances[n] = MakeRecord(c.Kinds[n] == L ? 40 : c.Kinds[n]);
            if (c.Kinds[n] == L)
                list.push_back(n);
        }
        f->PerformanceCount = static_cast<std::uint8_t>(c.Kinds.size());
        f->MergeChainRecords(0, list, 31);
        std::vector<std::uint8_t> left;
        for (std::uint8_t n = 0; n < f->PerformanceCount; ++n)
            left.push_back(f->Performances[n].Kind);
        EXPECT_EQ(left, c.Left);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(PerformanceRecordsTest, AMergeOfRecordsPastTheListFaults)
{
    FRulesFixture f;
    f->PerformanceCount = 2;
    const auto before = f->Performances;
    // Index 1 is valid and 32 is one past the last record. The list has to be checked in full
    // before anything is written, or the valid first entry would already have changed the records.
    const std::uint8_t list[] = {1, 32};
    f->MergeChainRecords(0, list, 29);
    EXPECT_EQ(f->FaultCode, 16);
    EXPECT_EQ(f->PerformanceCount, 2);
    EXPECT_TRUE(f->Performances == before);
}

TEST(PerformanceRecordsTest, TurnEndLosses)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Status;
        std::uint16_t StatusB;
        std::uint16_t GearStatus;
        std::uint16_t Booster;     // Gear124 word 2
        std::uint16_t GearBooster; // Gear124 word 3
        bool InGear;
        std::uint8_t Release;
        // Expected: the losses shown (none: no call), HP, points and fuel after.
        bool Shown;
        FTurnEndLosses Losses;
        std::uint16_t Hp;
        std::uint16_t Points;
        std::uint16_t Fuel;
    };
    // Before: HP 50/100 (h 5), points 30/60 (p 3), fuel 300/400 (f 8).
    const std::vector<FCase> cases{
        {"no status, no booster", 0, 0, 0, 0, 0, false, 0, false, {}, 50, 30, 300},
        {"HP loss", 0x0800, 0, 0, 0, 0, false, 0, true, {5, 0, 0}, 45, 30, 300},
        {"point loss by status B", 0, 0x0200, 0, 0, 0, false, 0, true, {0, 3, 0}, 50, 27, 300},
        {"point loss in the gear", 0, 0, 0x0200, 0, 0, false, 0, true, {0, 3, 0}, 50, 27, 300},
        {"fuel loss", 0, 0, 0x0080, 0, 0, false, 0, true, {0, 0, 8}, 50, 30, 292},
        {"all three", 0x0800, 0x0200, 0x0080, 0, 0, false, 0, true, {5, 3, 8}, 45, 27, 292},
        {"booster by word 2", 0, 0, 0, 0x8000, 0, false, 0, true, {0, 0, 8}, 50, 30, 292},
        {"booster word 2 off", 0, 0, 0, 0x7FFF, 0x0001, true, 0, false, {}, 50, 30, 300},
        {"released booster in the gear", 0, 0, 0x0080, 0, 0x0100, true, 1, true, {0, 0, 16}, 50, 30, 284},
        {"released booster on foot is off", 0, 0, 0, 0x8000, 0x0100, false, 1, false, {}, 50, 30, 300},
        {"booster bit 2 costs nothing", 0, 0, 0x0080, 0, 0x0004, true, 1, true, {0, 0, 0}, 50, 30, 300},
        {"booster bits 0 and 1: a quarter off",
         0,
         0,
         0x0080,
         0,
         0x0003,
         true,
         1,
         true,
         {0, 0, 12},
         50,
         30,
         288},
        {"booster bit 1: half off", 0, 0, 0x0080, 0, 0x0002, true, 1, true, {0, 0, 8}, 50, 30, 292},
        {"already down", 0x8800, 0x0200, 0x0080, 0x8000, 0, false, 0, false, {}, 50, 30, 300},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.LinkShow();
        f.SetReleaseByte(c.Release);
        FCombatant& m = f.Place(1);
        m.Hp = 50;
        m.HpMax = 100;
        m.Char80 = 30;
        m.Char82 = 60;
        m.Gear56 = 300;
        m.Gear58 = 400;
        m.Status() = c.Status;
        m.StatusB() = c.StatusB;
        m.Gear124[0] = c.GearStatus;
        m.Gear124[2] = c.Booster;
        m.Gear124[3] = c.GearBooster;
        f.SetInGear(1, c.InGear);
        // A count other than 0, so the checks can tell whether the turn end reset it. When losses
        // are applied the count goes back to 0, so records appended earlier are no longer counted.
        f->PerformanceCount = 5;
        f->ApplyTurnEndEffects(1);

        // Stays empty when no call is expected, so the comparison also catches a call that
        // shouldn't have been made.
        std::vector<FRecordedCall> shown;
        if (c.Shown)
            shown.push_back({"ShowNumbers", {1, c.Losses.Hp, c.Losses.Points, c.Losses.Fuel}});
        EXPECT_EQ(f.Show.Calls, shown);
        EXPECT_EQ(m.Hp, c.Hp);
        EXPECT_EQ(m.Char80, c.Points);
        EXPECT_EQ(m.Gear56, c.Fuel);
        // Shown and applied are different things: booster bit 2 still calls ShowNumbers, with
        // three zeros, but nothing is applied and the count stays at 5.
        const bool applied = c.Losses.Hp != 0 || c.Losses.Points != 0 || c.Losses.Fuel != 0;
        EXPECT_EQ(f->PerformanceCount, applied ? 0 : 5);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// The HP loss of 100 / 20 = 5 is applied first and fells a slot with 4 HP. The point loss is still
// written, but then finds the slot down and changes nothing.
TEST(PerformanceRecordsTest, TurnEndLossesInOrderUntilTheSlotIsDown)
{
    FRulesFixture f;
    f.LinkShow();
    FCombatant& m = f.Place(0);
    m.Hp = 4;
    m.HpMax = 100;
    m.Char80 = 30;
    m.Char82 = 60;
    m.Status() = 0x0800;
    m.StatusB() = 0x0200;
    f->ApplyTurnEndEffects(0);
    EXPECT_EQ(m.Hp, 0);
    EXPECT_EQ(m.Status(), 0x8800);
    EXPECT_EQ(m.Char80, 30); // the point loss came after the fall
    EXPECT_EQ(f->MessageBlockMask, 0x0001);
    // Record 0 is reused for each loss in turn, so at the end it holds the last one, the 3 points
    // of kind 9, even though they were not taken.
    EXPECT_EQ(f->Performances[0].ResultKind[0], 9);
    EXPECT_EQ(f->Performances[0].Amount16[0], 3);
    // The numbers shown are the computed losses, not what was taken: 5 where only 4 HP were left,
    // and 3 points that were never removed.
    EXPECT_EQ(f.Show.Calls, (std::vector<FRecordedCall>{{"ShowNumbers", {0, 5, 3, 0}}}));
}

TEST(PerformanceRecordsTest, TurnEndHpLossOf32BitHp)
{
    struct FCase
    {
        bool Whole;
        std::uint32_t GearHp;
        FTurnEndLosses Shown;
    };
    // GearHpMax 2,000,000: h = 100,000 (low half 34,464, as a signed amount -31,072).
    const FCase cases[] = {{true, 1900000, {100000, 0, 0}}, {false, 2031072, {34464, 0, 0}}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Whole);
        FRulesFixture f;
        f.LinkShow();
        f.SetBattleSwitch(BattleFix::WholeAmounts, c.Whole ? 1 : 0);
        FCombatant& m = f.Place(6);
        m.GearHp = 2000000;
        m.GearHpMax = 2000000;
        m.Status() = 0x0800;
        // Makes the loss go to GearHp and be computed from GearHpMax instead of the 16-bit HP.
        f->Slots[6].GearFlag = 1;
        f->ApplyTurnEndEffects(6);
        EXPECT_EQ(m.GearHp, c.GearHp);
        EXPECT_EQ(f.Show.Calls, (std::vector<FRecordedCall>{
                                    {"ShowNumbers", {6, c.Shown.Hp, c.Shown.Points, c.Shown.Fuel}}}));
    }
}

} // namespace
} // namespace Varnoth
