// The enemy AI's turn: the command list carried out into performance records, the messages and the
// formation moves, the three scripts' entry rules, the hit record the scripts read, and the turn order
// as the AI sees it. Command lists are written as bytes; the script tests run tiny scripts.
//
// The records come from the performance-record rules (AllocRecord, ClearRecord, FinishAttackRecords) and
// the script tests from the script machine (RunAiScript).

#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;

// Slot 4 goes with index 1 in the per-enemy arrays: the party holds slots 0 to 2, so the index is
// slot - 3. Tests that pass this slot therefore check EnemyScripts[1], AiHasReaction[1] or
// AiLeftBattle[1].
constexpr std::uint8_t Enemy = 4; // enemy 1's slot

// Entry n of the command list: kind, A, B, C, Word1, Word2.
void WriteCommand(FBattleRulesState& s, std::size_t n, std::uint8_t kind, std::uint8_t a, std::uint8_t b,
                  std::uint8_t c, std::uint16_t word1, std::uint16_t word2)
{
    // An entry is eight bytes, so entry n starts at byte 8n: the script tests that look at byte 16
    // read the kind of entry 2, and byte 12 lies in entry 1. n is not checked here; the tests keep
    // it between 0 and 31.
    std::uint8_t* p = s.EnemyScriptExtra.data() + 8 * n;
    p[0] = kind;
    p[1] = a;
    p[2] = b;
    p[3] = c;
    StoreU16Le(p + 4, word1);
    StoreU16Le(p + 6, word2);
}

// What a test reads of a record.
struct FRecordView
{
    // 255 is the kind an unused record carries, so a default view never looks like a shown
    // performance.
    std::uint8_t Kind = 255;
    std::uint8_t Actor = 0;
    std::uint16_t Message = 0;
    std::uint16_t TargetBits = 0;

    // Lets EXPECT_EQ compare whole record vectors. A field added to the view joins each of these
    // comparisons, and the expected lists below must then supply it.
    friend bool operator==(const FRecordView&, const FRecordView&) = default;
};

// GoogleTest finds this operator through the namespace of the view and uses it to print a
// mismatch. The int{} casts matter: a std::uint8_t would stream as a character, not as a number.
std::ostream& operator<<(std::ostream& out, const FRecordView& r)
{
    return out << "{kind " << int{r.Kind} << ", actor " << int{r.Actor} << ", message " << r.Message
               << ", targets " << r.TargetBits << "}";
}

// The counted records.
std::vector<FRecordView> Counted(const FBattleRulesState& s)
{
    std::vector<FRecordView> out;
    // The second bound keeps the loop inside the array if a count is ever too large. Records at or
    // past the count are left out, so a test that cares about them has to read Performances
    // itself.
    for (std::size_t i = 0; i < s.PerformanceCount && i < s.Performances.size(); ++i)
    {
        const FPerformanceRecord& r = s.Performances[i];
        out.push_back({r.Kind, r.Actor, r.Message, r.TargetBits});
    }
    return out;
}

// Writes a stage point at a layout offset.
void PutPoint(FBattleRulesState& s, std::size_t offset, std::int16_t x, std::int16_t z)
{
    // A point is two little-endian words, x and then z two bytes on. The cast keeps the two's
    // complement bits, so a negative coordinate is stored unchanged.
    StoreU16Le(s.Stage.Record().data() + offset, static_cast<std::uint16_t>(x));
    StoreU16Le(s.Stage.Record().data() + offset + 2, static_cast<std::uint16_t>(z));
}

// Each case runs one command, in entry 0, on a fresh state. It goes through
// CarryOutReactionCommands because that path adds no closing records, so the counted records are
// exactly those of the command.
TEST(EnemyAiCommandsTest, EachCommandKindAppendsItsRecords)
{
    struct FCase
    {
        const char* Name;
        std::array<std::uint8_t, 4> Bytes; // kind, A, B, C
        std::uint16_t Word1;
        std::uint16_t Word2;
        // Tail[0] before the run. It is also the number of the next window: at 0 a message opens
        // window 0 and the count becomes 1, at 8 it opens the last one, and at 9 no window is
        // left.
        std::uint8_t MessagesBefore;
        std::vector<FRecordView> Records;
        std::uint8_t MessagesAfter;
        std::vector<FRecordedCall> Calls;
    };
    // Kind 4 takes the record's kind from the low byte of Word1: 0x0142 gives kind 0x42 and
    // message 0x0142. Kind 13 with two messages open uses window 2: 250 opens it, 247 carries 30,
    // 248 names window 2 again, and 244 carries Word1, 99. Kind 16 names window count - 1, so 2
    // gives window 1, and it leaves the count alone.
    const FCase cases[] = {
        {"3 shows a performance", {3, 0, 0, 0}, 0x1234, 0x00FF, 0, {{252, Enemy, 0x1234, 0}}, 0, {}},
        {"4 shows its own", {4, 0, 0, 0}, 0x0142, 0, 0, {{0x42, Enemy, 0x0142, 0}}, 0, {}},
        {"5 only sets the request", {5, 0, 0, 0}, 0, 0x0077, 0, {}, 0, {}},
        {"12 opens window 0 with message C",
         {12, 0, 0, 7},
         0,
         0,
         0,
         {{250, Enemy, 0, 0}},
         1,
         {{"ShowMessage", {0, 7}}}},
        {"12 opens the ninth window",
         {12, 0, 0, 7},
         0,
         0,
         8,
         {{250, Enemy, 8, 0}},
         9,
         {{"ShowMessage", {8, 7}}}},
        {"12 past the ninth window does nothing", {12, 0, 0, 7}, 0, 0, 9, {}, 9, {}},
        {"13 times the message, then 244",
         {13, 0, 0, 7},
         99,
         0,
         2,
         {{250, Enemy, 2, 0}, {247, Enemy, 30, 0}, {248, Enemy, 2, 0}, {244, Enemy, 99, 0}},
         3,
         {{"ShowMessage", {2, 7}}}},
        {"13 without a message is 244 alone", {13, 0, 0, 0}, 99, 0, 0, {{244, Enemy, 99, 0}}, 0, {}},
        {"14 shows the low byte", {14, 0, 0, 0}, 0x1234, 0, 0, {{247, Enemy, 0x34, 0}}, 0, {}},
        {"15 shows with targets", {15, 0, 0, 0}, 5, 0x0003, 0, {{246, Enemy, 5, 0x0003}}, 0, {}},
        {"16 closes the last window", {16, 0, 0, 0}, 0, 0, 2, {{248, Enemy, 1, 0}}, 2, {}},
        {"16 with no window does nothing", {16, 0, 0, 0}, 0, 0, 0, {}, 0, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.LinkShow();
        f.Place(Enemy);
        f->SlotByteBlock.Tail[0] = c.MessagesBefore;
        WriteCommand(f.Rules(), 0, c.Bytes[0], c.Bytes[1], c.Bytes[2], c.Bytes[3], c.Word1, c.Word2);

        f->CarryOutReactionCommands(Enemy);

        EXPECT_EQ(Counted(f.Rules()), c.Records);
        EXPECT_EQ(f->SlotByteBlock.Tail[0], c.MessagesAfter);
        EXPECT_EQ(f.Show.Calls, c.Calls);
        // Only kind 5 may write the request. The kind 3 and kind 15 cases also carry a nonzero
        // Word2, so a request leaking out of another kind would show here.
        EXPECT_EQ(f->AiRequest, c.Bytes[0] == 5 ? c.Word2 : 0);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(EnemyAiCommandsTest, AnUnknownKindMarksEveryRecordUnused)
{
    // 17 is the first kind above the known ones, which end at 16; 128 is the kind byte of a raw
    // entry.
    for (const std::uint8_t kind : {std::uint8_t{17}, std::uint8_t{128}})
    {
        SCOPED_TRACE(int{kind});
        FRulesFixture f;
        f.Place(Enemy);
        // Kind 3 goes into all the records, not just the two counted ones, so the loop at the end
        // can tell that the reset also reaches the records past the count.
        for (FPerformanceRecord& r : f->Performances)
            r.Kind = 3;
        f->PerformanceCount = 2;
        WriteCommand(f.Rules(), 0, kind, 98, 1, 2, 0, 0); // what a raw entry holds: 128, opcode, A, B, C

        f->CarryOutReactionCommands(Enemy);

        for (const FPerformanceRecord& r : f->Performances)
            EXPECT_EQ(r.Kind, 255);
        // The records are marked but the count is not taken back: two counted records remain, both
        // of kind 255.
        EXPECT_EQ(f->PerformanceCount, 2);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(EnemyAiCommandsTest, PropertyCommandsSetOrAddWithWrapping)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::uint8_t Property;
        std::uint16_t Word1;
        std::uint16_t Before;
        std::uint16_t After;
        std::uint8_t Fault;
    };
    // The sums wrap in the width of the property: 250 + 10 = 260 is kept as 4 in a byte, and
    // 0xFFF0 + 0x20 = 0x10010 as 0x0010 in a word. Setting a byte property drops the high byte of
    // Word1. Property number 24 is refused with fault 17 and the value stays at 9.
    const FCase cases[] = {
        {"8 sets byte property 1 to the low byte", 8, 1, 0x1234, 9, 0x34, 0},
        {"9 adds and wraps", 9, 1, 0x000A, 250, 4, 0},
        {"10 sets word property 1", 10, 1, 0xBEEF, 9, 0xBEEF, 0},
        {"11 adds and wraps", 11, 1, 0x0020, 0xFFF0, 0x0010, 0},
        {"8 with byte property 24 is fault 17", 8, 24, 1, 9, 9, 17},
        {"11 with word property 24 is fault 17", 11, 24, 1, 9, 9, 17},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        FCombatant& e = f.Place(Enemy);
        // Kinds 8 and 9 work on byte properties, 10 and 11 on word properties. Property 1 is the
        // combatant's Kind in the byte set and its Hp in the word set, so this flag picks the
        // field that is seeded and later checked.
        const bool word = c.Kind >= 10;
        if (word)
            e.Hp = c.Before;
        else
            e.Kind = static_cast<std::uint8_t>(c.Before);
        WriteCommand(f.Rules(), 0, c.Kind, c.Property, 0, 0, c.Word1, 0);

        f->CarryOutReactionCommands(Enemy);

        EXPECT_EQ(word ? e.Hp : std::uint16_t{e.Kind}, c.After);
        EXPECT_EQ(f->FaultCode, c.Fault);
    }
}

TEST(EnemyAiCommandsTest, AListWithoutAnEmptyEntryFaultsAfterAllThirtyTwo)
{
    // Each non-empty entry adds 1 to the enemy's byte property 1, so the property counts the entries run.
    struct FCase
    {
        const char* Name;
        std::vector<std::size_t> Empty; // the entries left empty
        std::uint8_t Run;
        std::uint8_t Fault;
    };
    // An empty entry is passed over and does not end the list, which is why 31 commands still run
    // when entry 0 is empty. The fault depends only on whether an empty entry exists somewhere:
    // with none, all 32 commands take effect first and fault 15 follows.
    const FCase cases[] = {
        {"32 non-empty entries", {}, 32, 15},
        {"the last entry empty", {31}, 31, 0},
        {"the first entry empty: the others still run", {0}, 31, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        FCombatant& e = f.Place(Enemy);
        // The list is filled completely before the chosen entries are emptied; in the other order
        // the fill would overwrite the empty ones.
        for (std::size_t n = 0; n < 32; ++n)
            WriteCommand(f.Rules(), n, 9, 1, 0, 0, 1, 0);
        for (const std::size_t n : c.Empty)
            WriteCommand(f.Rules(), n, 0, 0, 0, 0, 0, 0);

        f->CarryOutAiCommands(Enemy);

        EXPECT_EQ(e.Kind, c.Run);
        EXPECT_EQ(f->FaultCode, c.Fault);
    }
}

TEST(EnemyAiCommandsTest, TheTurnClosesItsRecordsAndTheReactionDoesNot)
{
    struct FCase
    {
        const char* Name;
        bool Turn;
        bool InGear;
        std::vector<FRecordView> Records;
        // The kind of the record just past the counted ones. A turn writes its end record, 254,
        // there without raising the count, so Counted does not show it; after a reaction that
        // record is still unused, 255.
        std::uint8_t KindAtCount;
    };
    // The same single command runs in all three cases, so any difference comes from the closing
    // step. A turn adds record 27 only for an enemy in a gear, then writes the end record and
    // clears SoundAllowed. A reaction does none of this, even in a gear.
    const FCase cases[] = {
        {"turn on foot", true, false, {{252, Enemy, 6, 0}}, 254},
        {"turn in a gear", true, true, {{252, Enemy, 6, 0}, {27, Enemy, 0, 0}}, 254},
        {"reaction in a gear", false, true, {{252, Enemy, 6, 0}}, 255},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.Place(Enemy);
        f.SetInGear(Enemy, c.InGear);
        f->SoundAllowed = 1;
        WriteCommand(f.Rules(), 0, 3, 0, 0, 0, 6, 0);

        if (c.Turn)
            f->CarryOutAiCommands(Enemy);
        else
            f->CarryOutReactionCommands(Enemy);

        EXPECT_EQ(Counted(f.Rules()), c.Records);
        const FPerformanceRecord& end = f->Performances[f->PerformanceCount];
        EXPECT_EQ(end.Kind, c.KindAtCount);
        if (c.Turn)
        {
            EXPECT_EQ(end.Actor, Enemy);
        }
        EXPECT_EQ(f->SoundAllowed, c.Turn ? 0 : 1);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(EnemyAiCommandsTest, AFullRecordListStopsTheCommandsWithFault16)
{
    FRulesFixture f;
    FCombatant& e = f.Place(Enemy);
    // With 32 records counted the list has no room left. The check comes before the first command
    // is carried out, so even commands that write no record, like these two additions, do not run:
    // the property stays 0, where one run would have made it 1.
    f->PerformanceCount = 32;
    WriteCommand(f.Rules(), 0, 9, 1, 0, 0, 1, 0);
    WriteCommand(f.Rules(), 1, 9, 1, 0, 0, 1, 0);

    f->CarryOutAiCommands(Enemy);

    EXPECT_EQ(e.Kind, 0); // nothing carried out
    EXPECT_EQ(f->PerformanceCount, 32);
    EXPECT_EQ(f->FaultCode, 16);
}

TEST(EnemyAiCommandsTest, ActShowsItsMessageSetsUpTheActionAndRetargetsTheAttackRecord)
{
    // The enemy (StatusB 0x0020) aims at member 0; the forced target turns the mask to member 2 (kind 3).
    // Entry 0 moves without leaving its cell (Word1 low byte 1), writing record 253 for member 0.
    struct FCase
    {
        const char* Name;
        std::uint8_t Message;
        std::vector<FRecordView> Records;
    };
    // Both commands aim at member 0, Word2 0x0001. The act command changes the mask to 1 << 2 =
    // 0x0004, and the 253 record that entry 0 had already written is changed with it, so it shows
    // 0x0004 too. With a message, its three records stand between the move and the action, and the
    // window number is 0 because none was open.
    const FCase cases[] = {
        {"no message", 0, {{253, Enemy, 0x0101, 0x0004}, {0x21, Enemy, 0x0055, 0x0004}}},
        {"a timed message",
         5,
         {{253, Enemy, 0x0101, 0x0004},
          {250, Enemy, 0, 0},
          {247, Enemy, 30, 0},
          {248, Enemy, 0, 0},
          {0x21, Enemy, 0x0055, 0x0004}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.LinkShow();
        f.Place(Enemy).StatusB() = 0x0020;
        f.Place(0);
        f.Place(1);
        f.Place(2).Kind = 3;
        // The act command's A is 2 and the test prepares ability 240 + 2 = 242 for it, while
        // ActionIndex is expected to hold the plain 2.
        FAbilityRecord& q = f->Abilities[240 + 2];
        q.ActionKind() = 1; // heals by power 0: no draw
        WriteCommand(f.Rules(), 0, 2, 0, 0, 0, 0x0101, 0x0001);
        WriteCommand(f.Rules(), 1, 1, 2, 0x21, c.Message, 0x0055, 0x0001);

        f->CarryOutReactionCommands(Enemy);

        EXPECT_EQ(Counted(f.Rules()), c.Records);
        EXPECT_EQ(f->TargetMask, 0x0004);
        EXPECT_EQ(f->ComboTechnique, 3);
        EXPECT_EQ(f->ActionIndex, 2);
        EXPECT_EQ(f->ActionActor, Enemy);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// The stage of the move tests: route (0, 2) is point 3 with the flag, then point 5, then the end.
struct FMoveStage
{
    explicit FMoveStage(FRulesFixture& f)
    {
        FBattleRulesState& s = f.Rules();
        // A route takes eight bytes from offset 320 on, and its point numbers start at the second
        // byte. 0x83 is point 3 with the flag 0x80, and 255 ends the list.
        s.Stage.Record()[320 + 8 * 2 + 1] = 0x83;
        s.Stage.Record()[320 + 8 * 2 + 2] = 5;
        s.Stage.Record()[320 + 8 * 2 + 3] = 255;
        // A route point is four bytes, so point 3 lies at offset 12 and point 5 at 20. All
        // coordinates on this stage differ, so a wrong offset shows up as a wrong number in the
        // move test.
        PutPoint(s, 4 * 3, 30, 31);
        PutPoint(s, 4 * 5, 50, 51);
        // A cell on foot has eight places of four bytes, after the first four bytes of the record:
        // cell 2, place 1 is at 4 + 4 * 17 = 72. A gear cell has a single point here, and the
        // cells are eight bytes apart from 256: cell 2 is at 272.
        PutPoint(s, 4 + 4 * (8 * 2 + 1), 210, 211); // party cell 2, place 1
        PutPoint(s, 256 + 8 * 2, 220, 221);         // party gear cell 2
    }
};

TEST(EnemyAiCommandsTest, MoveRecordsTheRouteAndTakesAPlaceBesideItsTarget)
{
    // Enemy slot 4 stands alone in enemy cell 0 (on foot, or in gear cell 0); member 1 is in cell 2.
    struct FCase
    {
        const char* Name;
        bool InGear;
        std::uint16_t Word1;
        // The first number counts who stands in the cell, the second has one bit for each place.
        // {1, 0x01} means place 0 is taken, so a newcomer gets place 1 and the cell becomes {2,
        // 0x03}; {4, 0x0F} is full.
        FPositionCell TargetBefore;
        bool Moves;
        FPositionCell TargetAfter;
        std::array<std::int16_t, 2> Point;
        std::uint8_t Place;
    };
    const FCase cases[] = {
        {"on foot beside member 1", false, 0x0010, {1, 0x01}, true, {2, 0x03}, {210, 211}, 1},
        {"on foot, the cell full", false, 0x0010, {4, 0x0F}, false, {4, 0x0F}, {7, 8}, 0},
        {"on foot, Word1 low byte 1 stays", false, 0x0101, {1, 0x01}, false, {1, 0x01}, {7, 8}, 0},
        {"in a gear to the free gear cell", true, 0x0010, {0, 0}, true, {1, 0x01}, {220, 221}, 0},
        {"in a gear, the gear cell taken", true, 0x0010, {1, 0x01}, false, {1, 0x01}, {7, 8}, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.LinkShow();
        FMoveStage stage(f);
        f.Place(Enemy);
        f.Place(1);
        f.SetInGear(Enemy, c.InGear);
        // A starting point found nowhere on the stage. It must come back as the first waypoint of
        // the route, and it must still be the enemy's point when the move is refused.
        f->Slots[Enemy].PlaceX = 7;
        f->Slots[Enemy].PlaceZ = 8;
        f->Slots[1].Cell = 2;
        // The cells stand in four groups of eight: party on foot from 0, enemies on foot from 8,
        // party gears from 16, enemy gears from 24. The enemy leaves cell 0 of its own group and
        // enters cell 2 of the party group that matches how it stands.
        const std::size_t own = c.InGear ? 24 : 8;
        const std::size_t target = c.InGear ? 16 + 2 : 2;
        f->PositionCells[own] = {1, 0x01};
        f->PositionCells[target] = c.TargetBefore;
        WriteCommand(f.Rules(), 0, 2, 0, 0, 0, c.Word1, 0x0002);

        f->CarryOutReactionCommands(Enemy);

        // The record, the framing call and the route are the same in all five cases, whether or
        // not the enemy changes its cell. The framing mask 0x0012 is bit 4 for the mover and bit 1
        // for its target.
        EXPECT_EQ(Counted(f.Rules()), (std::vector<FRecordView>{{253, Enemy, c.Word1, 0x0002}}));
        EXPECT_EQ(f.Show.Calls, (std::vector<FRecordedCall>{{"FrameCombatants", {0x0012}}}));
        // The route begins where the mover stands, then lists the stage points with the flag kept
        // apart from the number: 0x83 becomes point 3 with 0x80, and point 5 has 0. Unused
        // waypoints are -1, -1 with 0xFF, so nothing from an earlier route is left behind.
        const std::array<FRouteWaypoint, 9> route = {
            FRouteWaypoint{7, 8, 0xFF, 0xFF},   FRouteWaypoint{30, 31, 0x80, 0xFF},
            FRouteWaypoint{50, 51, 0, 0xFF},    FRouteWaypoint{-1, -1, 0xFF, 0xFF},
            FRouteWaypoint{-1, -1, 0xFF, 0xFF}, FRouteWaypoint{-1, -1, 0xFF, 0xFF},
            FRouteWaypoint{-1, -1, 0xFF, 0xFF}, FRouteWaypoint{-1, -1, 0xFF, 0xFF},
            FRouteWaypoint{-1, -1, 0xFF, 0xFF}};
        EXPECT_EQ(f->MarkerSlots, route);
        EXPECT_EQ(f->PositionCells[target], c.TargetAfter);
        // The old place is given up only when a new one was found. A refused enemy keeps its own
        // cell, so the counts still match who stands where.
        const FPositionCell ownAfter = c.Moves ? FPositionCell{0, 0} : FPositionCell{1, 0x01};
        EXPECT_EQ(f->PositionCells[own], ownAfter);
        EXPECT_EQ(f->Slots[Enemy].Cell, c.Moves ? 2 : 0);
        EXPECT_EQ(f->Slots[Enemy].CellPlace, c.Place);
        EXPECT_EQ(f->Slots[Enemy].PlaceX, c.Point[0]);
        EXPECT_EQ(f->Slots[Enemy].PlaceZ, c.Point[1]);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(EnemyAiCommandsTest, TheRouteOfACharacterFourMemberIsMarked)
{
    FRulesFixture f;
    f.Place(0);
    f.Place(Enemy);
    EXPECT_FALSE(f->BuildMoveRoute(0, Enemy));
    f->PartyMembers[0] = 4;
    EXPECT_TRUE(f->BuildMoveRoute(0, Enemy));
    // The mark depends on the mover, the first argument. Member 0 is character 4 by now, but as
    // the target it does not mark the enemy's route. Slot 11 in the next call is one past the last
    // slot, 10.
    EXPECT_FALSE(f->BuildMoveRoute(Enemy, 0));
    EXPECT_FALSE(f->BuildMoveRoute(Enemy, 11));
    EXPECT_EQ(f->FaultCode, 11);
}

TEST(EnemyAiCommandsTest, LeaveBattleTakesTheSlotOutOfTheTurns)
{
    FRulesFixture f;
    FCombatant& e = f.Place(Enemy);
    e.Status() = 0x8403;
    f->Ready[Enemy] = 1;
    WriteCommand(f.Rules(), 0, 6, 0, 0, 0, 9, 0);

    f->CarryOutReactionCommands(Enemy);

    EXPECT_EQ(Counted(f.Rules()), (std::vector<FRecordView>{{249, Enemy, 9, 0}}));
    EXPECT_EQ(f->Ready[Enemy], 255);
    EXPECT_EQ(f->AiLeftBattle, (std::array<std::uint8_t, 8>{0, 1, 0, 0, 0, 0, 0, 0}));
    // 0x8403 ends as 0x8000: the bits 0x0403 are cleared and 0x8000 stands alone.
    EXPECT_EQ(e.Status(), 0x8000);
}

TEST(EnemyAiCommandsTest, BecomeCopyTakesAnotherEnemysScriptsAndRecord)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Mask;
        std::uint8_t Fault;
    };
    // 0x01C0 holds bits 6, 7 and 8, and the lowest names the slot. An empty mask runs through
    // slots 0 to 10 without a match and ends at 11, which is no slot. Both faulting cases stop
    // before anything is copied or recorded.
    const FCase cases[] = {
        {"enemy slot 6, the lowest bit of 0x1C0", 0x01C0, 0},
        {"a party slot", 0x0002, 11},
        {"an empty mask names slot 11", 0x0000, 11},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.Place(Enemy).Hp = 10;
        FCombatant& source = f.Place(6);
        source.Hp = 66;
        source.Kind = 9;
        f->SlotByteBlock.SlotAiTag[6] = 3;
        f->EnemyScripts[3].ActionEntry = 100;
        f->EnemyScripts[3].SpareEntry = 101;
        f->EnemyScripts[3].ReactionEntry = 102;
        f->EnemyScripts[3].CounterEntry = 103;
        f->EnemyScripts[3].Variables[0] = 5;
        f->AiHasReaction[3] = 1;
        f->AiHasCounter[3] = 1;
        WriteCommand(f.Rules(), 0, 7, 0, 0, 0, 0, c.Mask);

        f->CarryOutReactionCommands(Enemy);

        EXPECT_EQ(f->FaultCode, c.Fault);
        if (c.Fault != 0)
        {
            EXPECT_EQ(f->Combatants[Enemy].Hp, 10);
            EXPECT_EQ(f->PerformanceCount, 0);
            continue;
        }
        EXPECT_EQ(f->Combatants[Enemy], source);
        EXPECT_EQ(f->SlotByteBlock.SlotAiTag[Enemy], 3);
        // The copied script entries and flags land at the enemy's own index, 1, although its tag
        // now reads 3 like that of the source.
        const FEnemyAiMemory& copy = f->EnemyScripts[1];
        EXPECT_EQ(copy.ActionEntry, 100u);
        EXPECT_EQ(copy.SpareEntry, 101u);
        EXPECT_EQ(copy.ReactionEntry, 102u);
        EXPECT_EQ(copy.CounterEntry, 103u);
        EXPECT_EQ(copy.Variables[0], 0); // the variables stay its own
        EXPECT_EQ(f->AiHasReaction[1], 1);
        EXPECT_EQ(f->AiHasCounter[1], 1);
        EXPECT_EQ(Counted(f.Rules()), (std::vector<FRecordView>{{251, Enemy, 6, 0}}));
    }
}

TEST(EnemyAiCommandsTest, LeavePositionFreesThePlaceOfItsSide)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Slot;
        bool InGear;
        std::uint8_t Cell;
        std::uint8_t Place;
        std::size_t Index;
        FPositionCell Before;
        FPositionCell After;
        std::uint8_t Fault;
    };
    // For the first case the cell is 8 + 3 = 11; place 2 is bit 0x04, so 0x07 becomes 0x03 and the
    // count goes from 3 to 2. A count of 0 stays 0 instead of wrapping to 255. Cell 24 for an
    // enemy on foot gives 8 + 24 = 32, just past cells 0 to 31: fault 8, with the watched cell 0
    // untouched.
    const FCase cases[] = {
        {"enemy on foot", Enemy, false, 3, 2, 8 + 3, {3, 0x07}, {2, 0x03}, 0},
        {"enemy in a gear", Enemy, true, 3, 0, 24 + 3, {1, 0x01}, {0, 0x00}, 0},
        {"member on foot", 1, false, 5, 1, 5, {2, 0x03}, {1, 0x01}, 0},
        {"member in a gear", 1, true, 5, 0, 16 + 5, {1, 0x01}, {0, 0x00}, 0},
        {"a second leave keeps the count at 0", Enemy, false, 3, 0, 8 + 3, {0, 0x00}, {0, 0x00}, 0},
        {"a cell past the table", Enemy, false, 24, 0, 0, {1, 0x01}, {1, 0x01}, 8},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.Place(c.Slot);
        f.SetInGear(c.Slot, c.InGear);
        f->Slots[c.Slot].Cell = c.Cell;
        f->Slots[c.Slot].CellPlace = c.Place;
        f->PositionCells[c.Index] = c.Before;

        f->LeavePosition(c.Slot);

        EXPECT_EQ(f->PositionCells[c.Index], c.After);
        EXPECT_EQ(f->FaultCode, c.Fault);
    }
}

TEST(EnemyAiCommandsTest, RecordAiHitWritesTheHitVariables)
{
    // Attacker 1 aims at Target[1]; byte variable 14 tells whether that slot's bit is in ReactionMark.
    struct FCase
    {
        const char* Name;
        std::uint8_t Slot;
        std::uint8_t AttackerTarget;
        std::uint16_t ReactionMark;
        bool Written;
        std::uint8_t Marked;
        std::uint8_t Fault;
    };
    // The bit is not always the slot number: target 5 is bit 5, 0x0020, but target 17 is bit 14,
    // 0x4000. With 255 the result is 0 even when all the marks are set. Target 40 faults, yet the
    // other hit variables are still written and variable 14 is 0.
    const FCase cases[] = {
        {"target 5 marked", 5, 5, 0x0020, true, 1, 0},
        {"target 5 not marked", 5, 5, 0x0010, true, 0, 0},
        {"no target", 5, 255, 0xFFFF, true, 0, 0},
        {"target 17 is bit 0x4000", 5, 17, 0x4000, true, 1, 0},
        {"target 40 is fault 17", 5, 40, 0xFFFF, true, 0, 17},
        {"a party slot records nothing", 2, 5, 0x0020, false, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        // The filler makes a stray write visible: the whole block of 48 bytes is compared, not
        // just the hit variables.
        f->EnemyScripts[2].Variables.fill(0xEE);
        f->Target[1] = c.AttackerTarget;
        f->ReactionMark = c.ReactionMark;
        f->LastAbilityBytes = {0x11, 0x22, 0x33, 0x44};
        f->LastActionIndex = 9;

        f->RecordAiHit(1, c.Slot);

        std::array<std::uint8_t, 48> expected{};
        expected.fill(0xEE);
        if (c.Written)
        {
            // Word variables start at byte 16 and byte variables at 32: word 7 is at 16 + 2 * 7 =
            // 30, low byte first, and byte variable 9 is at 32 + 9 = 41. Attacker 1 gives 1 << 1 =
            // 2.
            expected[30] = 0x02; // word variable 7 = 1 << attacker
            expected[31] = 0x00;
            expected[41] = 0x11; // byte variables 9-12
            expected[42] = 0x22;
            expected[43] = 0x33;
            expected[44] = 0x44;
            expected[45] = 9; // byte variable 13
            expected[46] = c.Marked;
        }
        EXPECT_EQ(f->EnemyScripts[2].Variables, expected);
        EXPECT_EQ(f->FaultCode, c.Fault);
    }
}

TEST(EnemyAiCommandsTest, NextInTurnOrderTakesTheLowestCountdownFirstOfEquals)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Position;
        std::vector<std::pair<std::uint8_t, std::int16_t>> Countdowns; // all others 1000
        std::uint8_t Excluded;
        std::uint8_t Chosen;
    };
    // The scan starts at the position, wraps round, and replaces its best only with a strictly
    // lower countdown, so from position 5 slot 7 is met before slot 3 and keeps the tie. The best
    // starts at 255 with nobody chosen, which is why 256 and 300 lose. -5 beats it but is kept as
    // 251, so a later 250 wins and a later 251 does not.
    const FCase cases[] = {
        {"the first of equals from position 0", 0, {{3, 40}, {7, 40}}, 255, 3},
        {"the first of equals from position 5", 5, {{3, 40}, {7, 40}}, 255, 7},
        {"the excluded slot is passed over", 0, {{3, 40}, {7, 40}}, 3, 7},
        {"counters above 255 never replace the start", 0, {{2, 300}, {4, 256}}, 255, 255},
        {"the best is kept as a byte: -5 becomes 251", 0, {{2, -5}, {4, 250}}, 255, 4},
        {"251 does not replace 251", 0, {{2, -5}, {4, 251}}, 255, 2},
        {"a position past the order starts at 0", 200, {{3, 40}, {7, 40}}, 255, 3},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.LinkShow();
        for (std::uint8_t s = 0; s < 11; ++s)
            f->TurnOrder[s] = s;
        // 1000 is above the starting best of 255, so the slots a case does not list can never be
        // chosen.
        f->Countdown.fill(1000);
        for (const auto& [slot, value] : c.Countdowns)
            f->Countdown[slot] = value;
        f->TurnOrderPos = c.Position;

        EXPECT_EQ(f->NextInTurnOrder(c.Excluded), c.Chosen);
        EXPECT_EQ(f->NextInTurnOrderForShow(c.Excluded), c.Chosen);
        // One call in the list after both functions ran: only the ForShow form starts a playback,
        // while the choice itself is the same.
        EXPECT_EQ(f.Show.Calls,
                  (std::vector<FRecordedCall>{{"StartPlayback", {1, c.Excluded, 0, c.Chosen}}}));
    }
}

TEST(EnemyAiCommandsTest, NextInTurnOrderSkipsEntriesThatNameNoSlot)
{
    FRulesFixture f;
    // 255 names no slot and must be skipped before it is used as an index into Countdown. Only
    // position 6 names a slot, so excluding slot 9 leaves nobody and the answer is 255.
    f->TurnOrder.fill(255);
    f->TurnOrder[6] = 9;
    f->Countdown.fill(1000);
    f->Countdown[9] = 12;
    EXPECT_EQ(f->NextInTurnOrder(255), 9);
    EXPECT_EQ(f->NextInTurnOrder(9), 255);
}

TEST(EnemyAiCommandsTest, TheActingSlotIsSavedAndTakenBack)
{
    FRulesFixture f;
    f->ActingSlot = 6;
    f->SlotByteBlock.Head[0] = 4;
    f->SaveActingSlot();
    // Saving puts the slot in Head[1] and also sets Head[0] to 0. Head[0] is the command count the
    // scripts write on from, so a count held before the save is lost.
    EXPECT_EQ(f->SlotByteBlock.Head, (std::array<std::uint8_t, 2>{0, 6}));
    f->ActingSlot = 2;
    f->RestoreActingSlot();
    EXPECT_EQ(f->ActingSlot, 6);
}

TEST(EnemyAiCommandsTest, BeginEnemyTurnStartsTheRecordsAndTotals)
{
    FRulesFixture f;
    f->PerformanceCount = 5;
    f->Performances[0].Kind = 3;
    f->Performances[0].Amount16[4] = 7;
    f->RunningTotal16[4] = 9;
    // 0 is seeded because the cleared value is 255; an untouched total kind would otherwise go
    // unnoticed.
    f->RunningTotal16Kind[4] = 0;

    f->BeginEnemyTurn(Enemy);

    EXPECT_EQ(f->PerformanceCount, 0);
    EXPECT_EQ(f->Performances[0].Kind, 255);
    EXPECT_EQ(f->Performances[0].Amount16[4], 0);
    EXPECT_EQ(f->Performances[0].Actor, Enemy);
    EXPECT_EQ(f->RunningTotal16[4], 0);
    EXPECT_EQ(f->RunningTotal16Kind[4], 255);
}

// --- The scripts ---------------------------------------------------------------------------------------

// A rules state whose scene bytes are the script, every entry of enemy 1 (slot 4) at offset 0.
struct FScriptFixture
{
    // Opens all the entry conditions: a hit enemy with a reaction and a counter script. A test
    // then closes the one it is about. The records get kind 3 so that a reset to 255 can be seen.
    explicit FScriptFixture(FBytes script) : Script(std::move(script))
    {
        f.Place(Enemy);
        // Reads the member, not the parameter, which was already moved from in the initializer.
        f->SceneBytes = Script;
        f->AiHasReaction[1] = 1;
        f->AiHasCounter[1] = 1;
        f->EnemyHit[1] = 1;
        for (FPerformanceRecord& r : f->Performances)
            r.Kind = 3;
    }

    FRulesFixture f;
    FBytes Script;
};

TEST(EnemyAiCommandsTest, TheCounterScriptRunsOnlyForAHitEnemyThatCanAct)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Hit;
        std::uint8_t HasCounter;
        std::uint16_t Status;
        std::uint16_t Property21;
        std::uint8_t ActingSlot;
        bool Runs;
    };
    // The acting slot shows the order of the checks. Without a hit or a script it stays 0, but for
    // a fallen enemy it is already 4, so it is set before the status is tested. Status 0x8000
    // stops the script unless the property has 0x0800; status 0x4000 does not stop it.
    const FCase cases[] = {
        {"not hit", 0, 1, 0, 0, 0, false},
        {"no counter script", 1, 0, 0, 0, 0, false},
        {"fallen", 1, 1, 0x8000, 0, Enemy, false},
        {"fallen but acting", 1, 1, 0x8000, 0x0800, Enemy, true},
        {"status 0x4000", 1, 1, 0x4000, 0, Enemy, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FScriptFixture s({0xFF, 0, 0, 0});
        FRulesFixture& f = s.f;
        f->EnemyHit[1] = c.Hit;
        f->AiHasCounter[1] = c.HasCounter;
        f->Combatants[Enemy].Status() = c.Status;
        f->Combatants[Enemy].Char52 = c.Property21;
        f->SlotByteBlock.Head[0] = 2;
        // A mark inside entry 1. It turns to 0 only when the script runs, because the command list
        // is cleared before the script writes to it.
        f->EnemyScriptExtra[9] = 7;

        EXPECT_EQ(f->RunEnemyCounterScript(1), c.Runs);

        EXPECT_EQ(f->ActingSlot, c.ActingSlot);
        EXPECT_EQ(f->EnemyScriptExtra[9], c.Runs ? 0 : 7);
        EXPECT_EQ(f->Performances[31].Kind, c.Runs ? 255 : 3);
        EXPECT_EQ(f->SlotByteBlock.Head[0], 2); // a lone end byte keeps the count
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// The scripts below need the script machine's instructions.
TEST(EnemyAiCommandsTest, TheCounterScriptWritesOnFromTheCommandCount)
{
    // Op 1: byte 0 of the current entry = 3 (ShowPerformance); the count steps to 3.
    FScriptFixture s({1, 0, 3, 0, 0xFF, 0, 0, 0});
    // With two commands counted, the script writes to entry 2, at byte 8 * 2 = 16, and entry 0
    // stays empty.
    s.f->SlotByteBlock.Head[0] = 2;
    EXPECT_TRUE(s.f->RunEnemyCounterScript(1));
    EXPECT_EQ(s.f->SlotByteBlock.Head[0], 3);
    EXPECT_EQ(s.f->EnemyScriptExtra[16], 3);
    EXPECT_EQ(s.f->EnemyScriptExtra[0], 0);

    FScriptFixture past({1, 0, 3}); // three bytes: a read past the script
    EXPECT_FALSE(past.f->RunEnemyCounterScript(1));
    EXPECT_EQ(past.f->FaultCode, 14);
}

TEST(EnemyAiCommandsTest, TheActionScriptStartsAFreshListAndReturnsItsCount)
{
    // Opcode 61 stores the word 0x1234 at byte 4 of the current entry, its Word1. Opcode 1 then
    // stores the kind and steps the count, so it has to come last: a word written after it would
    // land in entry 1.
    FScriptFixture s({61, 4, 0x34, 0x12, 1, 0, 3, 0, 0xFF, 0, 0, 0});
    s.f->EnemyScriptExtra[12] = 7;
    EXPECT_EQ(s.f->RunEnemyActionScript(Enemy), 1);
    EXPECT_EQ(s.f->EnemyScriptExtra[0], 3);
    EXPECT_EQ(LoadU16Le(s.f->EnemyScriptExtra.data() + 4), 0x1234);
    EXPECT_EQ(s.f->EnemyScriptExtra[12], 0);
    EXPECT_EQ(s.f->Performances[0].Kind, 255);
    EXPECT_EQ(s.f->PerformanceCount, 0);
    EXPECT_EQ(s.f->FaultCode, 0);
}

TEST(EnemyAiCommandsTest, TheReactionScriptReportsOpcode98AndCarriesItsCommandsOut)
{
    struct FCase
    {
        const char* Name;
        FBytes Script;
        std::uint8_t HasReaction;
        std::uint16_t Status;
        std::uint8_t Flag;
        std::vector<FRecordView> Records;
        std::uint8_t ListByteOne; // byte 1 of the list, 9 before
    };
    // The list shows how far each call got. A script that runs has the whole list cleared first,
    // so byte 1 is 0; without a script only byte 0 is cleared; a fallen enemy leaves both bytes as
    // they were. Opcode 98 raises the flag only when execution reaches it: in the third case 143
    // opens a block that is skipped up to 0x80, with the 98 inside it.
    const FCase cases[] = {
        {"opcode 98 passed", {98, 0, 0, 0, 0xFF, 0, 0, 0}, 1, 0, 1, {}, 0},
        {"a lone end byte", {0xFF, 0, 0, 0}, 1, 0, 0, {}, 0},
        {"98 inside a false block is not passed",
         {143, 0, 0, 0, 98, 0, 0, 0, 0x80, 0, 0, 0, 0xFF, 0, 0, 0},
         1,
         0,
         0,
         {},
         0},
        {"a command carried out at once",
         {61, 4, 6, 0, 98, 0, 0, 0, 1, 0, 3, 0, 0xFF, 0, 0, 0},
         1,
         0,
         1,
         {{252, Enemy, 6, 0}},
         0},
        {"no reaction script: only byte 0 cleared", {98, 0, 0, 0, 0xFF, 0, 0, 0}, 0, 0, 0, {}, 9},
        {"fallen: nothing", {98, 0, 0, 0, 0xFF, 0, 0, 0}, 1, 0x8000, 0, {}, 9},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FScriptFixture s(c.Script);
        FRulesFixture& f = s.f;
        f->AiHasReaction[1] = c.HasReaction;
        f->Combatants[Enemy].Status() = c.Status;
        f->EnemyScriptExtra[0] = 5;
        f->EnemyScriptExtra[1] = 9;

        EXPECT_EQ(f->RunEnemyReactionScript(Enemy), c.Flag);

        EXPECT_EQ(Counted(f.Rules()), c.Records);
        // Byte 0 stays 5 for a fallen enemy, is 0 when no command was written, and is 3 after the
        // script's ShowPerformance: carrying the commands out does not empty the list.
        EXPECT_EQ(f->EnemyScriptExtra[0], c.Status != 0 ? 5 : (c.Records.empty() ? 0 : 3));
        EXPECT_EQ(f->EnemyScriptExtra[1], c.ListByteOne);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

} // namespace
} // namespace Varnoth
