// Boarding a gear: the gear place a member takes (the first free one when its own is in use, none at
// all when every place is), the values it takes into the gear, what finishing the boarding marks in the
// battle and in the game state, and the BoardGear task over frames.

#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;
using Test::FTestMember;
using Test::MakePartyState;

constexpr std::uint8_t Member = 0;
// Gear place p is entry 16 + p of PositionCells, so the eight places take entries 16 to 23. The
// foot cells used here share the same array at lower indexes: foot cell 2 and gear place 2 are
// entries 2 and 18.
constexpr std::size_t FirstGearPlace = 16;
constexpr std::uint8_t BoardGear = static_cast<std::uint8_t>(EBattleFlowTask::BoardGear);

// Member 0 on foot at cell 2, place 1 of it, with the show linked and a distinct placement point for
// each of the eight gear places.
struct FBoardingFixture
{
    FBoardingFixture()
    {
        f.Place(Member);
        f.LinkShow();
        f->Slots[Member].Cell = 2;
        f->Slots[Member].CellPlace = 1;
        // An occupied cell holds a count of its occupants and a mask with bit n set for place n.
        // One member at place 1 therefore gives a count of 1 and the mask 0b0010, which has to
        // agree with the Slots values above.
        f->PositionCells[2] = {1, 0b0010};
        // Entry e gets the point (100 + e, -200 - e), so the coordinates found in a slot
        // afterwards tell which entry was read.
        for (std::uint32_t e = 0; e < 8; ++e)
            SetGearPoint(e, static_cast<std::int16_t>(100 + e), static_cast<std::int16_t>(-200 - e));
    }

    // Writes one placement point into the raw stage record: entries are 8 bytes apart from byte
    // 256, with x in the first two bytes and z in the next two, little-endian. The other four
    // bytes stay as they were. Entry 7 starts at 256 + 56 = 312.
    void SetGearPoint(std::uint32_t entry, std::int16_t x, std::int16_t z)
    {
        std::uint8_t* at = f->Stage.Record().data() + 256 + 8 * entry;
        // The cast keeps the bit pattern of a negative coordinate: -200 is stored as 0xFF38.
        StoreU16Le(at, static_cast<std::uint16_t>(x));
        StoreU16Le(at + 2, static_cast<std::uint16_t>(z));
    }

    // Marks the places as occupied in PositionCells alone; no slot is made to stand there. The
    // value is the same count and mask that a boarded gear leaves.
    void TakePlaces(std::initializer_list<std::uint8_t> places)
    {
        for (const std::uint8_t p : places)
            f->PositionCells[FirstGearPlace + p] = {1, 1};
    }

    bool Called(const std::string& slot, std::int64_t first) const
    {
        // Compares just the slot name and the first argument, so later arguments may hold
        // anything, and a call recorded without arguments never matches.
        for (const FRecordedCall& call : f.Show.Calls)
            if (call.Slot == slot && !call.Arguments.empty() && call.Arguments[0] == first)
                return true;
        return false;
    }

    FRulesFixture f;
};

TEST(GearBoardingTest, AllocGearPlaceTakesItsOwnPlaceOrTheFirstFreeOne)
{
    struct FCase
    {
        const char* Name;
        // The member's foot cell number is also the number of the gear place it asks for first.
        std::uint8_t Cell;
        std::initializer_list<std::uint8_t> Taken;
        std::uint8_t Place;
    };
    // When the wanted place is taken the search starts from place 0, not from the next one up:
    // cell 2 with just place 2 taken yields place 0. Cell 9 is past the eight places, so it goes
    // straight to the search.
    const FCase cases[] = {
        {"own place free", 2, {}, 2},
        {"own place free, others taken", 7, {0, 1, 2}, 7},
        {"own place taken", 2, {2}, 0},
        {"own and the first places taken", 2, {0, 1, 2}, 3},
        {"only the last place free", 0, {0, 1, 2, 3, 4, 5, 6}, 7},
        {"a cell naming no gear place", 9, {0}, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBoardingFixture s;
        s.f->Slots[Member].Cell = c.Cell;
        s.TakePlaces(c.Taken);
        s.f->AllocGearPlace(Member);

        EXPECT_EQ(s.f->FaultCode, 0);
        const FBattleSlot& slot = s.f->Slots[Member];
        EXPECT_EQ(slot.Cell, c.Place);
        EXPECT_EQ(slot.CellPlace, 0);
        EXPECT_EQ(slot.PlaceX, 100 + c.Place);
        EXPECT_EQ(slot.PlaceZ, -200 - c.Place);
        EXPECT_EQ(s.f->PositionCells[FirstGearPlace + c.Place], (FPositionCell{1, 1}));
        // The slot's Cell and CellPlace have been overwritten with the gear place by now, so the
        // foot position survives in these two fields alone.
        EXPECT_EQ(s.f->BoardingFootCell, c.Cell);
        EXPECT_EQ(s.f->BoardingFootPlace, 1);
    }
}

TEST(GearBoardingTest, AllEightPlacesInUseIsFault19AndChangesNothing)
{
    FBoardingFixture s;
    s.TakePlaces({0, 1, 2, 3, 4, 5, 6, 7});
    FCombatant& member = s.f->Combatants[Member];
    // The status and ActionIndex start nonzero because a successful PrepareBoarding clears them;
    // from zero, a clear made before the fault would go unnoticed.
    member.Status() = 0x0004;
    s.f->ActionIndex = 9;
    const FBattleSlot slotBefore = s.f->Slots[Member];
    const auto cellsBefore = s.f->PositionCells;
    const FCombatant memberBefore = member;

    s.f->PrepareBoarding(Member);

    EXPECT_EQ(s.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::NoGearPlace));
    EXPECT_EQ(s.f->Slots[Member], slotBefore);
    EXPECT_EQ(s.f->PositionCells, cellsBefore);
    EXPECT_EQ(member, memberBefore);
    EXPECT_EQ(s.f->ActionIndex, 9);
    EXPECT_TRUE(s.f.Show.Calls.empty());
}

TEST(GearBoardingTest, CharacterSevenTakesItsHpIntoThirtyTwoBits)
{
    struct FCase
    {
        std::uint16_t Hp;
        std::uint16_t HpMax;
        std::uint32_t GearHp;
        std::uint32_t GearHpMax;
    };
    // Both values are multiplied by 50 and capped at 99999, each on its own: 1999 gives 99950,
    // while 2000 would give 100000 and is cut to 99999. Results such as 99950 do not fit in
    // sixteen bits.
    const FCase cases[] = {
        {1999, 1999, 99950, 99950}, {100, 1999, 5000, 99950},   {0, 1, 0, 50},
        {1999, 2000, 99950, 99999}, {2000, 2000, 99999, 99999}, {1500, 9999, 75000, 99999},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "HP " << c.Hp << " of " << c.HpMax);
        FBoardingFixture s;
        FCombatant& member = s.f->Combatants[Member];
        member.Kind = 7;
        member.Hp = c.Hp;
        member.HpMax = c.HpMax;
        s.f->PrepareBoarding(Member);
        EXPECT_EQ(member.GearHp, c.GearHp);
        EXPECT_EQ(member.GearHpMax, c.GearHpMax);
        EXPECT_EQ(member.Hp, c.Hp);
    }

    // Any other character keeps the gear's own values.
    FBoardingFixture s;
    FCombatant& member = s.f->Combatants[Member];
    member.Kind = 6;
    // Converted, 1999 would become 99950, so the unrelated gear values set below show whether a
    // conversion took place.
    member.Hp = member.HpMax = 1999;
    member.GearHp = 1234;
    member.GearHpMax = 5678;
    s.f->PrepareBoarding(Member);
    EXPECT_EQ(member.GearHp, 1234u);
    EXPECT_EQ(member.GearHpMax, 5678u);
}

TEST(GearBoardingTest, PrepareBoardingClearsTheStatusesAndCharacterThreeLiftsTheEnemiesBit)
{
    for (const std::uint8_t character : {std::uint8_t{3}, std::uint8_t{2}})
    {
        SCOPED_TRACE(testing::Message() << "character " << int{character});
        FBoardingFixture s;
        FCombatant& member = s.f->Combatants[Member];
        member.Kind = character;
        // Each word is distinct and nonzero, so a cleared or misplaced word shows up. Word 2 has
        // all its bits set to reveal exactly which ones survive.
        member.Char124 = {0x0102, 0x0304, 0xFFFF, 0x0506, 0x0708, 0x090A, 0x0B0C,
                          0x0D0E, 0x0F10, 0x1112, 0x1314, 0x1516, 0x1718};
        s.f->ActionIndex = 12;
        for (std::size_t e = FirstEnemySlot; e < BattleSlotCount; ++e)
            s.f->Combatants[e].StatusB() = 0x00A1;

        s.f->PrepareBoarding(Member);

        EXPECT_EQ(s.f->FaultCode, 0);
        EXPECT_EQ(s.f->ActionIndex, 0);
        // Words 0, 4, 6 and 8 are cleared, word 2 keeps bit 0x2000 alone, and the rest are
        // unchanged.
        const std::array<std::uint16_t, 13> words{0,      0x0304, 0x2000, 0x0506, 0,      0x090A, 0,
                                                  0x0D0E, 0,      0x1112, 0x1314, 0x1516, 0x1718};
        EXPECT_EQ(member.Char124, words);
        // Character 3 removes bit 0x0020 from the enemies: 0x00A1 becomes 0x0081. The other bits
        // must stay.
        const std::uint16_t enemyStatusB = character == 3 ? 0x0081 : 0x00A1;
        for (std::size_t e = FirstEnemySlot; e < BattleSlotCount; ++e)
            EXPECT_EQ(s.f->Combatants[e].StatusB(), enemyStatusB) << "slot " << e;
        EXPECT_TRUE(s.Called("CallMemberGear", Member));
    }
}

TEST(GearBoardingTest, FinishBoardingMarksTheGearAndTheBoardingFlagsOnlyWithoutAnOpening)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Opening;
        std::uint8_t Character;
        std::array<std::uint8_t, 3> Flags;
    };
    // The flag index is the character's position in the game state's party, not the battle slot.
    // The boarding member is in battle slot 0 throughout, yet character 2 sets flag 2 because it
    // stands third in 5, 1, 2.
    const FCase cases[] = {
        {"first party slot", 0, 5, {1, 0, 0}},
        {"third party slot", 0, 2, {0, 0, 1}},
        {"with an opening", 1, 5, {0, 0, 0}},
        {"not in the game state's party", 0, 6, {0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBoardingFixture s;
        const FTestMember members[] = {{.Character = 5}, {.Character = 1}, {.Character = 2}};
        s.f.Game = MakePartyState(members, {5, 1, 2});
        s.f->OpeningByte = c.Opening;
        s.f->PartyMembers[Member] = c.Character;

        s.f->PrepareBoarding(Member);
        s.f->FinishBoarding(Member);

        EXPECT_EQ(s.f->FaultCode, 0);
        // These marks are expected in all four cases; an opening or a character absent from the
        // party holds back the flag bytes alone.
        EXPECT_TRUE(s.f->Combatants[Member].InGear());
        EXPECT_EQ(s.f->SlotRecords[Member].SlotInGear, 2);
        EXPECT_EQ(s.f->Slots[Member].GearFlag, 1);
        EXPECT_EQ(s.f->MemberChanged[Member], 1);
        EXPECT_TRUE(s.Called("RunHudCommand", 38));
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(GetStateFlagByte(s.f.Game, i), c.Flags[static_cast<std::size_t>(i)]) << "flag " << i;
    }
}

TEST(GearBoardingTest, FinishBoardingLeavesTheFootPositionTheMemberStoodAt)
{
    // The member stands at place 3 of foot cell 2 beside another at place 0; its own gear place is taken,
    // so it boards at gear place 0, whose number names another foot cell.
    FBoardingFixture s;
    s.f->Slots[Member].CellPlace = 3;
    s.f->PositionCells[2] = {2, 0b1001};
    // Foot cell 0 is occupied because the slot's Cell will read 0 after boarding. Freeing the foot
    // position by that number, instead of by the remembered foot cell, would remove this occupant.
    s.f->PositionCells[0] = {1, 0b0001};
    s.TakePlaces({2});

    s.f->PrepareBoarding(Member);
    s.f->FinishBoarding(Member);

    EXPECT_EQ(s.f->FaultCode, 0);
    // Place 3 is given up and its neighbour stays: the count goes from 2 to 1 and the mask from
    // 0b1001 to 0b0001.
    EXPECT_EQ(s.f->PositionCells[2], (FPositionCell{1, 0b0001}));
    EXPECT_EQ(s.f->PositionCells[0], (FPositionCell{1, 0b0001}));
    EXPECT_EQ(s.f->PositionCells[FirstGearPlace + 0], (FPositionCell{1, 1}));
    EXPECT_EQ(s.f->Slots[Member].Cell, 0);
    EXPECT_EQ(s.f->Slots[Member].CellPlace, 0);
}

TEST(GearBoardingTest, BoardGearWaitsForTheShowBeforeFinishing)
{
    FBoardingFixture s;
    s.f.Show.Performing = true;
    s.f->StartMemberFlow(Member, BoardGear);
    // The first run happens inside StartMemberFlow: it prepares the boarding, calls the gear and
    // moves the task to state 1, where it waits.
    EXPECT_TRUE(s.Called("CallMemberGear", Member));
    EXPECT_EQ(s.f->Flow.FlowDepth, 1);
    EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 1);

    // Forgetting the first frame's calls lets the checks below see what the later frames do by
    // themselves.
    s.f.Show.Clear();
    s.f->RunFlowTasks();
    EXPECT_EQ(s.f->Flow.FlowDepth, 1);
    // A waiting frame asks whether the show is still performing and does nothing else.
    EXPECT_EQ(s.f.Show.SlotsCalled(), std::vector<std::string>{"IsPerforming"});
    EXPECT_EQ(s.f->SlotRecords[Member].SlotInGear, 0);
    EXPECT_EQ(s.f->CommandDone, 0);

    s.f.Show.Performing = false;
    s.f->RunFlowTasks();
    EXPECT_EQ(s.f->Flow.FlowDepth, 0);
    EXPECT_EQ(s.f->SlotRecords[Member].SlotInGear, 2);
    EXPECT_EQ(s.f->CommandDone, 1);
    EXPECT_EQ(s.f->FaultCode, 0);
    EXPECT_FALSE(s.Called("CallMemberGear", Member)); // once, on the first frame
}

TEST(GearBoardingTest, BoardGearWithoutAFreePlaceStopsAtFault19)
{
    FBoardingFixture s;
    s.TakePlaces({0, 1, 2, 3, 4, 5, 6, 7});
    s.f->StartMemberFlow(Member, BoardGear);
    EXPECT_EQ(s.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::NoGearPlace));
    // The faulted task stays on the stack and CommandDone stays 0, so the command does not count
    // as carried out.
    EXPECT_EQ(s.f->Flow.FlowDepth, 1);
    EXPECT_EQ(s.f->SlotRecords[Member].SlotInGear, 0);
    EXPECT_FALSE(s.f->Combatants[Member].InGear());
    EXPECT_EQ(s.f->CommandDone, 0);
}

TEST(GearBoardingTest, ASlotPastThePartyIsFault11)
{
    FBoardingFixture s;
    // Slot 3 is the first one past the three party slots.
    s.f->FinishBoarding(3);
    EXPECT_EQ(s.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadSlot));
    // All three calls expect the same code, so without this reset the next check would pass on the
    // fault left by the previous call.
    s.f->FaultCode = 0;
    s.f->PrepareBoarding(200);
    EXPECT_EQ(s.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadSlot));
    s.f->FaultCode = 0;
    s.f->StartMemberFlow(11, BoardGear);
    EXPECT_EQ(s.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadSlot));
}

} // namespace
} // namespace Varnoth
