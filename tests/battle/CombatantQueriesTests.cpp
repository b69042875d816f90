// Combatant queries: the character a slot shows, the learnable mask, the guard stance, the escape roll and
// the party's write-back, the automatic action's choice, the able check, whether the party is down, and
// the battle's result record.

#include "core/battle/BattleRules.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/LearningProgress.h"
#include "core/state/StateLayout.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::DrawsBetween;
using Test::Exactly;
using Test::FRoll;
using Test::FRulesFixture;
using Test::SeedDrawing;
using Test::SeedRolling;

// A fixture with party slots 0-2 and enemy slots 3 and 4 present, all able (HP 100).
void PlaceSides(FRulesFixture& f)
{
    for (std::uint8_t s : {0, 1, 2, 3, 4})
        f.Place(s).Hp = 100;
}

// Gives the property as a reference, so cases can both assign and compare it. The pointer isn't
// checked for null, so the combatant must have a property 15.
std::uint16_t& WordProperty15(FCombatant& c)
{
    return *CombatantWordProperty(c, 15);
}

// --- The character a slot shows and the learnable mask -------------------------------------------------

TEST(CombatantQueriesTest, SlotCharacterMapsPartySlotsThroughTheOptions)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Slot;
        std::uint8_t Character;
        FTextCodeOptions Options;
        std::uint8_t FormationFlags;
        std::uint8_t Expected;
    };
    // Option byte 0 turns character 9 into 2 and option byte 1 turns 10 into 6. The second row
    // sets every option byte except byte 0 to show that the others leave 9 alone. Either formation
    // flag switches the mapping off, and an enemy slot shows its number unmapped. A slot past the
    // last gives NoCharacter.
    const std::vector<FCase> cases = {
        {"9 with option byte 0", 0, 9, {1, 0, 0, 0}, 0, 2},
        {"9 without it", 1, 9, {0, 1, 1, 1}, 0, 9},
        {"10 with option byte 1", 2, 10, {0, 1, 0, 0}, 0, 6},
        {"9 with fixed companions", 0, 9, {1, 1, 0, 0}, FBattleFormation::FixedCompanionsFlag, 9},
        {"10 with an event script", 0, 10, {1, 1, 0, 0}, FBattleFormation::EventScriptFlag, 10},
        {"an enemy slot is not mapped", 3, 9, {1, 1, 0, 0}, 0, 9},
        {"past slot 10", 11, 9, {1, 1, 0, 0}, 0, NoCharacter},
    };
    for (const FCase& c : cases)
    {
        FBattleRulesLinks links;
        // The rules get a pointer to the row's options, so the table has to outlive them.
        links.CharacterOptions = &c.Options;
        const auto rules = std::make_unique<FBattleRules>(links);
        // Byte 1 of the packed formation record holds its flags.
        rules->State.Formation.Record()[1] = c.FormationFlags;
        // A slot number past the array has no entry to fill, and writing it would go out of
        // bounds; the query is still made with that number below.
        if (c.Slot < BattleSlotCount)
            rules->State.Slots[c.Slot].Character = c.Character;
        EXPECT_EQ(rules->SlotCharacter(c.Slot), c.Expected) << c.Name;
    }
}

TEST(CombatantQueriesTest, MaskLearnableKeepsTheMaskWithoutAGrowthTable)
{
    const auto rules = std::make_unique<FBattleRules>(FBattleRulesLinks{});
    EXPECT_EQ(rules->MaskLearnable(1, 0xABCD), 0xABCD);

    // Member 1 has three learnable entries: the top three bits.
    FBytes table(2 * LearningRecordBytes, 0);
    // The table holds two records, for members 0 and 1, so this is where member 1's list begins.
    // The 0xFF at index 3 ends the list after three entries.
    const std::size_t list = LearningRecordBytes + LearnableListOffset;
    table[list + 3] = 0xFF;
    rules->State.GrowthTable = table;
    // Three entries allow bits 15 to 13, the mask 0xE000, and 0xABCD & 0xE000 is 0xA000. A table
    // too short for the member gives 0, whereas having no table at all leaves the mask as it was.
    EXPECT_EQ(rules->MaskLearnable(1, 0xABCD), 0xA000);
    // Member 2's record lies past the table: nothing is learnable.
    EXPECT_EQ(rules->MaskLearnable(2, 0xABCD), 0);
}

// --- The guard stance --------------------------------------------------------------------------------

TEST(CombatantQueriesTest, GuardStanceSetsBitZeroAndInAGearClearsTheHeldBits)
{
    struct FCase
    {
        const char* Name;
        bool InGear;
        std::uint16_t Word18;
        std::uint8_t SavedLevel;
        std::uint16_t Word15After;
        std::uint16_t StatusAfter;
        std::uint8_t Message;
    };
    // The held bits go only when the member is in a gear and property 18 has bit 4. Property 15
    // then loses 0x01B0 (0xFFFF becomes 0xFE4F) and the status loses 0x1000. The second row sets
    // the low twelve bits of property 18 except bit 4, to show that no other of them triggers it.
    const std::vector<FCase> cases = {
        {"on foot", false, 0x0010, 0, 0xFFFF, 0xFFFF, 0},
        {"in a gear without bit 4", true, 0x0FEF, 0, 0xFFFF, 0xFFFF, 0},
        {"in a gear with bit 4", true, 0x0010, 0, 0xFE4F, 0xEFFF, 0},
        {"level 4 gives message 61", false, 0, 4, 0xFFFF, 0xFFFF, 61},
    };
    for (const FCase& c : cases)
    {
        FRulesFixture f;
        FCombatant& m = f.Place(5);
        f.SetInGear(5, c.InGear);
        // Property 15 and the status start with every bit set, so each bit the stance clears shows
        // up in the comparison.
        WordProperty15(m) = 0xFFFF;
        *CombatantWordProperty(m, 18) = c.Word18;
        m.Status() = 0xFFFF;
        f->SavedGearLevel = c.SavedLevel;
        // A nonzero index makes the reset to 0 visible.
        f->ActionIndex = 9;
        f->BeginGuard(5);
        EXPECT_EQ(f->ActionIndex, 0) << c.Name;
        EXPECT_EQ(m.GearState() & 0x01, 0x01) << c.Name;
        EXPECT_EQ(WordProperty15(m), c.Word15After) << c.Name;
        EXPECT_EQ(m.Status(), c.StatusAfter) << c.Name;
        EXPECT_EQ(f->PendingMessage, c.Message) << c.Name;
        f->EndGuard(5);
        // Ending the guard clears bit 0 only. Bit 0x80, which marks the member as in a gear, must
        // survive it.
        EXPECT_EQ(m.GearState(), c.InGear ? 0x80 : 0x00) << c.Name;
        EXPECT_FALSE(f->HasFault()) << c.Name;
    }
}

// --- The escape roll and the write-back ----------------------------------------------------------------

TEST(CombatantQueriesTest, EscapeSucceedsBelowFiftyWithOneDraw)
{
    // 49 is the highest roll that escapes and 50 the lowest that fails.
    for (const std::uint32_t roll : {49u, 50u})
    {
        const std::uint32_t seed = SeedDrawing(roll);
        FRulesFixture f(seed);
        FCombatant& m = f.Place(0);
        m.Kind = 2;
        m.Hp = 40;
        // Word 78 is the character's maximum HP, which caps what the write-back stores in word 76.
        // At 100 it lets the slot's 40 HP through unchanged.
        WriteStateWord(&f.Game, CharacterRecordOffset(2, 78), 100);
        f->ActionIndex = 3;
        EXPECT_EQ(f->TryEscape(), roll < 50) << roll;
        // The single draw is checked for the failed escape too, since the number of draws decides
        // where the shared random sequence goes on.
        EXPECT_EQ(DrawsBetween(seed, f.Seed), 1u) << roll;
        EXPECT_EQ(f->ActionIndex, 0) << roll;
        // Only a successful escape writes the party back.
        EXPECT_EQ(ReadStateWord(&f.Game, CharacterRecordOffset(2, 76)), roll < 50 ? 40 : 0) << roll;
    }
}

// Character 3 in slot 0 with record maxima HP 300, EP 50; its gear 4 with maxima HP 9,000, fuel 800.
struct FWriteBackCase
{
    // Arrange changes a fixture that already holds the usual values, and the remaining fields are
    // what the records must hold after the write-back.
    const char* Name;
    std::function<void(FRulesFixture&, FCombatant&)> Arrange;
    std::uint16_t Hp;
    std::uint16_t Ep;
    std::uint32_t GearHp;
    std::uint16_t Fuel;
};

TEST(CombatantQueriesTest, WriteBackCapsAtTheRecordsMaxima)
{
    // HP, EP, gear HP and fuel are each capped at their own maximum. A down member, with status
    // 0x4000 or 0x8000, gets 1 HP whatever the slot holds. A wrecked gear gets a tenth of its
    // maximum, 9000 / 10 = 900, and its current 5000 is ignored.
    const std::vector<FWriteBackCase> cases = {
        {"within the maxima", [](FRulesFixture&, FCombatant&) {}, 120, 30, 5000, 700},
        {"above the maxima",
         [](FRulesFixture&, FCombatant& m)
         {
             m.Hp = 301;
             m.Ep() = 51;
             m.GearHp = 9001;
             m.GearFuel() = 801;
         },
         300, 50, 9000, 800},
        {"a down member keeps 1 HP", [](FRulesFixture&, FCombatant& m) { m.Status() = 0x4000; }, 1, 30, 5000,
         700},
        {"a down member with a record maximum of 0",
         [](FRulesFixture& f, FCombatant& m)
         {
             m.Status() = 0x8000;
             // With a maximum of 0, a cap applied last would store 0. Expecting 1 shows that the
             // floor for a down member wins over the cap.
             WriteStateWord(&f.Game, CharacterRecordOffset(3, 78), 0);
         },
         1, 30, 5000, 700},
        {"a wrecked gear keeps a tenth", [](FRulesFixture&, FCombatant& m) { WordProperty15(m) = 0x8000; },
         120, 30, 900, 700},
        {"character 7 in its gear takes HP from it",
         [](FRulesFixture& f, FCombatant& m)
         {
             m.Kind = 7;
             // The shared setup fills in maxima for character 3 only. Character 7 has a record of
             // its own, which needs the same maxima or the caps would use whatever stands there.
             WriteStateWord(&f.Game, CharacterRecordOffset(7, 78), 300);
             WriteStateWord(&f.Game, CharacterRecordOffset(7, 82), 50);
             f.SetInGear(0, true);
             m.GearHp = 149; // (149 + 1) / 50
         },
         3, 30, 149, 700},
        {"character 7 in a gear with 0 HP keeps 1",
         [](FRulesFixture& f, FCombatant& m)
         {
             m.Kind = 7;
             WriteStateWord(&f.Game, CharacterRecordOffset(7, 78), 300);
             WriteStateWord(&f.Game, CharacterRecordOffset(7, 82), 50);
             f.SetInGear(0, true);
             // (0 + 1) / 50 is 0 in whole numbers, and the result is raised to 1 so that the
             // member isn't stored with no HP. The gear's own 0 is written back unchanged.
             m.GearHp = 0;
         },
         1, 30, 0, 700},
    };
    for (const FWriteBackCase& c : cases)
    {
        FRulesFixture f;
        FCombatant& m = f.Place(0);
        m.Kind = 3;
        m.Hp = 120;
        m.Ep() = 30;
        m.FelledCount() = 12;
        // Every counter gets its own value, so counters stored in the wrong order or at the wrong
        // step would be noticed.
        for (std::uint32_t i = 0; i < FCombatant::UsageCounterCount; ++i)
            *m.UsageCounter(i) = static_cast<std::uint16_t>(1000 + i);
        m.GearNumber() = 4;
        m.GearHp = 5000;
        m.GearFuel() = 700;
        WriteStateWord(&f.Game, CharacterRecordOffset(3, 78), 300);
        WriteStateWord(&f.Game, CharacterRecordOffset(3, 82), 50);
        // The stored gear HP starts at 1, a value no row expects, so a write-back that skipped the
        // gear would fail.
        ASSERT_TRUE(SetGearCurrent(f.Game, 4, 1));
        WriteStateWord(&f.Game, GearRecordOffset(4, 100), 9000);
        WriteStateWord(&f.Game, GearRecordOffset(4, 58), 800);
        // This runs after the defaults so that a row can override any of them, and before the
        // write-back that reads them.
        c.Arrange(f, m);
        f->WriteBackParty();

        // Read only now, because two rows change the character to 7 and the results then stand in
        // that record.
        const std::uint8_t ch = m.Kind;
        EXPECT_FALSE(f->HasFault()) << c.Name;
        EXPECT_EQ(ReadStateWord(&f.Game, CharacterRecordOffset(ch, 76)), c.Hp) << c.Name;
        EXPECT_EQ(ReadStateWord(&f.Game, CharacterRecordOffset(ch, 80)), c.Ep) << c.Name;
        EXPECT_EQ(ReadStateWord(&f.Game, CharacterRecordOffset(ch, 58)), 12) << c.Name;
        // The counters are consecutive words from byte 144 of the character's record, hence two
        // bytes a step.
        for (std::uint32_t i = 0; i < FCombatant::UsageCounterCount; ++i)
            EXPECT_EQ(ReadStateWord(&f.Game, CharacterRecordOffset(ch, 144 + 2 * i)), 1000 + i) << c.Name;
        EXPECT_EQ(GetGearCurrent(f.Game, 4), c.GearHp) << c.Name;
        EXPECT_EQ(ReadStateWord(&f.Game, GearRecordOffset(4, 56)), c.Fuel) << c.Name;
    }
}

TEST(CombatantQueriesTest, WriteBackLeavesGearsSevenAndAboveSixteenAndEmptyPartySlots)
{
    for (const std::uint8_t gear : {7, 17, 19})
    {
        FRulesFixture f;
        FCombatant& m = f.Place(0);
        m.Kind = 1;
        m.GearNumber() = gear;
        m.GearHp = 5;
        m.GearFuel() = 5;
        WriteStateWord(&f.Game, CharacterRecordOffset(1, 78), 100);
        // The record holds 77 HP and 66 fuel while the slot holds 5 of each, so a write-back that
        // wrongly took in this gear would change both.
        ASSERT_TRUE(SetGearCurrent(f.Game, gear, 77));
        WriteStateWord(&f.Game, GearRecordOffset(gear, 56), 66);
        f->WriteBackParty();
        EXPECT_EQ(GetGearCurrent(f.Game, gear), 77u) << int{gear};
        EXPECT_EQ(ReadStateWord(&f.Game, GearRecordOffset(gear, 56)), 66) << int{gear};
    }

    FRulesFixture f;
    f.Place(1).Kind = 1;
    f->Combatants[1].Hp = 9;
    WriteStateWord(&f.Game, CharacterRecordOffset(1, 78), 100);
    // The combatant still has a character number and 9 HP, but its party entry is empty. That
    // alone must keep it out of the write-back, so the whole state is compared and not just one
    // record.
    f->PartyMembers[1] = NoCharacter;
    const FGameState before = f.Game;
    f->WriteBackParty();
    EXPECT_EQ(f.Game, before);
}

// The state holds character records 0-10 only: a larger number (11-50 too) would write into gear
// records, party records or item lists, so it stops the write-back with fault 12 and writes nothing more.
TEST(CombatantQueriesTest, WriteBackRefusesCharacterNumbersAboveTen)
{
    struct FCase
    {
        std::uint8_t Character;
        std::uint8_t Fault;
    };
    // 10 is the last character with a record and 11 the first refused. 255 is the largest number
    // the byte can hold.
    const std::vector<FCase> cases = {{10, 0}, {11, 12}, {30, 12}, {50, 12}, {51, 12}, {255, 12}};
    for (const FCase& c : cases)
    {
        FRulesFixture f;
        FCombatant& first = f.Place(0);
        first.Kind = c.Character;
        first.Hp = 1;
        first.Ep() = 1;
        first.FelledCount() = 0x1234;
        // Gear numbers above 16 aren't written back, so 255 keeps both members' gears out of the
        // comparison.
        first.GearNumber() = 255;
        FCombatant& second = f.Place(1);
        // A valid member follows the refused one. Its HP would change word 76 of record 2 if the
        // write-back went on after the fault.
        second.Kind = 2;
        second.Hp = 5;
        second.GearNumber() = 255;
        WriteStateWord(&f.Game, CharacterRecordOffset(2, 78), 100);
        // Fills everything from where record 11 would start to the end of the state with ones. The
        // refused member's small values would then leave a visible mark wherever they landed.
        for (std::uint64_t at = CharacterRecordOffset(11); at < StateLayout::RecordBytes; at += 2)
            WriteStateWord(&f.Game, at, 0xFFFF);
        const FGameState before = f.Game;
        f->WriteBackParty();
        EXPECT_EQ(f->FaultCode, c.Fault) << int{c.Character};
        if (c.Fault != 0)
        {
            // Comparing the whole state covers both members at once: nothing stored for the
            // refused one, and nothing for the one after it.
            EXPECT_EQ(f.Game, before) << int{c.Character};
        }
        else
        {
            EXPECT_EQ(ReadStateWord(&f.Game, CharacterRecordOffset(10, 58)), 0x1234);
            EXPECT_EQ(ReadStateWord(&f.Game, CharacterRecordOffset(2, 76)), 5);
        }
    }
}

// --- The automatic action ------------------------------------------------------------------------------

TEST(CombatantQueriesTest, AutoActionDrawsInOrder)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Character;
        bool InGear;
        std::uint16_t CommandBits;
        std::uint16_t Blocked5;
        std::uint16_t Learned; // the party record's word at +2
        // The draws the choice is expected to make, in order. Their number is checked as well as
        // their effect.
        std::vector<FRoll> Rolls;
        std::uint8_t Kind;
        std::uint8_t Index;
    };
    const FRoll any{0, 99};
    const FRoll noWait{10, 99};
    const FRoll ether{0, 24};
    const FRoll noEther{25, 99};
    const FRoll two{80, 99};   // index 2
    const FRoll notTwo{0, 79}; // then a second draw
    const FRoll one{60, 99};
    const FRoll zero{0, 59};
    // On foot, a first roll below 10 waits (kind 4) and a second below 25 tries an ether (kind 2),
    // picked by the third. A refused wait or ether still uses up its roll. Otherwise a roll of 80
    // or more gives index 2, and failing that a further roll gives index 1 from 60 up, else 0.
    // Character 8 on foot skips these last rolls and ends with kind 0. In a gear only the last
    // rolls are made.
    const std::vector<FCase> cases = {
        {"roll 9 waits", 3, false, 0, 0, 0, {Exactly(9)}, 4, 0},
        {"command bit 8 refuses the wait", 3, false, 0x0100, 0, 0, {Exactly(0), noEther, two}, 1, 2},
        {"a blocked command 5 refuses the wait", 3, false, 0, 1, 0, {Exactly(5), noEther, two}, 1, 2},
        // Character 3: ten ethers, mask 0xC3C0; g mod 10 = 1 is bit 0x4000, 2 is 0x2000 (outside it).
        {"a learned ether", 3, false, 0, 0, 0x4000, {noWait, Exactly(24), Exactly(41)}, 2, 1},
        {"an ether outside the mask",
         3,
         false,
         0,
         0,
         0xFFFF,
         {noWait, ether, Exactly(42), notTwo, zero},
         1,
         0},
        {"an ether not learned", 3, false, 0, 0, 0xBFFF, {noWait, ether, Exactly(41), notTwo, one}, 1, 1},
        {"command bit 5 refuses ethers", 3, false, 0x0020, 0, 0xFFFF, {noWait, Exactly(0), two}, 1, 2},
        {"roll 25 takes no ether", 3, false, 0, 0, 0xFFFF, {Exactly(10), Exactly(25), notTwo, zero}, 1, 0},
        {"character 8 without an ether", 8, false, 0, 0, 0, {noWait, Exactly(25)}, 0, 0},
        {"character 8's ether not learned", 8, false, 0, 0, 0, {noWait, ether, any}, 0, 0},
        {"character 8's learned ether", 8, false, 0, 0, 0x8000, {noWait, ether, Exactly(2)}, 2, 0},
        {"in a gear: 80 is index 2", 3, true, 0, 0, 0, {Exactly(80)}, 1, 2},
        {"in a gear: 79 then 60 is index 1", 8, true, 0, 0, 0, {Exactly(79), Exactly(60)}, 1, 1},
        {"in a gear: 79 then 59 is index 0", 3, true, 0, 0, 0, {Exactly(79), Exactly(59)}, 1, 0},
    };
    for (const FCase& c : cases)
    {
        // Finds a seed whose successive draws fall into the row's ranges, so the rules run with
        // their real generator.
        const std::uint32_t seed = SeedRolling(c.Rolls);
        FRulesFixture f(seed);
        FCombatant& m = f.Place(1);
        m.Kind = c.Character;
        m.CommandBits = c.CommandBits;
        f.SetInGear(1, c.InGear);
        f->CommandBlocked[1][5] = c.Blocked5;
        WriteStateWord(&f.Game, PartyRecordOffset(c.Character, 2), c.Learned);
        // 99 is no valid kind or index, so a field the choice fails to set can't pass by chance.
        f->AutoActionKind = f->AutoActionIndex = 99;
        f->ChooseAutoAction(1);
        EXPECT_EQ(f->AutoActionKind, c.Kind) << c.Name;
        // A wait has no index to compare, so only its kind is checked.
        if (c.Kind != 4)
        {
            EXPECT_EQ(f->AutoActionIndex, c.Index) << c.Name;
        }
        // An extra or missing draw would shift every later roll of the battle, even where the
        // choice itself came out right.
        EXPECT_EQ(DrawsBetween(seed, f.Seed), c.Rolls.size()) << c.Name;
        EXPECT_FALSE(f->HasFault()) << c.Name;
    }
}

TEST(CombatantQueriesTest, AutoActionRefusesCharacterNumbersAboveTen)
{
    // 50 is too high to wait, so the choice goes on to the part that needs a character record. The
    // fault comes after this first draw and before a second.
    const std::uint32_t seed = SeedDrawing(50);
    FRulesFixture f(seed);
    f.Place(0).Kind = 11;
    f->ChooseAutoAction(0);
    EXPECT_EQ(f->FaultCode, 17);
    EXPECT_EQ(DrawsBetween(seed, f.Seed), 1u);
}

// --- The able check and whether the party is down ------------------------------------------------------

TEST(CombatantQueriesTest, AbleCheckDecidesWhoCanFightAndHowTheBattleEnds)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FRulesFixture&)> Arrange;
        std::uint16_t AbleMask;
        std::uint8_t EndFlags;
    };
    // Bit s of the mask stands for slot s, so 0x07 is the party and 0x1F everyone. End value 1
    // means no enemy is able. 129 means no party member is, and it is expected even when the
    // enemies are out too.
    const std::vector<FCase> cases = {
        {"everyone able", [](FRulesFixture&) {}, 0x1F, 0},
        {"every enemy hidden, with HP left",
         [](FRulesFixture& f) { f->Slots[3].Hidden = f->Slots[4].Hidden = 1; }, 0x07, 1},
        {"an enemy that left and one hidden",
         [](FRulesFixture& f)
         {
             // This array counts enemies from 0, so entry 0 is slot 3.
             f->AiLeftBattle[0] = 1;
             f->Slots[4].Hidden = 0x80;
         },
         0x07, 1},
        {"a hidden party member is not able", [](FRulesFixture& f) { f->Slots[1].Hidden = 1; }, 0x1D, 0},
        {"every party member down: 129 overrides 1",
         [](FRulesFixture& f)
         {
             for (std::uint8_t s : {0, 1, 2})
                 f->Combatants[s].Status() = 0x4000;
             f->Slots[3].Hidden = f->Slots[4].Hidden = 1;
         },
         0x00, 129},
        {"a downed enemy kept able",
         [](FRulesFixture& f)
         {
             f->Combatants[3].Status() = 0x8000;
             f->Combatants[4].Status() = 0x4000;
             // Bit 3 keeps slot 3 able although its status is 0x8000. Slot 4 is down without such
             // a bit and drops out, which leaves 0x0F.
             f->KeepAbleMask = 0x0008;
         },
         0x0F, 0},
        {"an enemy in a gear goes by word property 15",
         [](FRulesFixture& f)
         {
             f->Slots[3].GearFlag = f->Slots[4].GearFlag = 1;
             // In a gear the status isn't what counts: slot 3 stays able with 0xC000 there, while
             // slot 4 drops out through 0x4000 in property 15.
             f->Combatants[3].Status() = 0xC000;
             WordProperty15(f->Combatants[4]) = 0x4000;
         },
         0x0F, 0},
        {"an absent slot counts for nothing",
         [](FRulesFixture& f) { f->SlotPresent[3] = f->SlotPresent[4] = 0; }, 0x07, 1},
        {"an earlier end stays", [](FRulesFixture& f) { f->EndFlags = 64; }, 0x1F, 64},
    };
    for (const FCase& c : cases)
    {
        FRulesFixture f;
        PlaceSides(f);
        c.Arrange(f);
        // The able check is reached through the opening's preparation, so every value a row
        // depends on must be set before this call.
        f->PrepareOpening();
        EXPECT_EQ(f->AbleMask, c.AbleMask) << c.Name;
        EXPECT_EQ(f->EndFlags, c.EndFlags) << c.Name;
    }
}

TEST(CombatantQueriesTest, AbleCheckTakesTheDownedOutOfTheTurns)
{
    FRulesFixture f;
    PlaceSides(f);
    f->Combatants[0].Status() = 0x4000; // down with HP left
    f->Combatants[1].Status() = 0x8000; // dead
    f->Combatants[3].Status() = 0x4000;
    f->Slots[4].GearFlag = 1;
    WordProperty15(f->Combatants[4]) = 0x8000;
    f->Combatants[4].GearHp = 500;
    f->PrepareOpening();
    EXPECT_EQ(f->AbleMask, 0x0004);
    EXPECT_EQ(f->EndFlags, 1);
    // One pair a slot, HP then readiness; 255 takes a slot out of the turns. Status 0x4000 leaves
    // a party member's HP at 100 but sets an enemy's to 0. Slot 2 is the only one still able and
    // keeps readiness 0.
    const std::vector<std::pair<std::uint16_t, std::uint8_t>> hpAndReady = {
        {100, 255}, {0, 255}, {100, 0}, {0, 255}, {100, 255}};
    for (std::size_t s = 0; s < hpAndReady.size(); ++s)
    {
        EXPECT_EQ(f->Combatants[s].Hp, hpAndReady[s].first) << s;
        EXPECT_EQ(f->Ready[s], hpAndReady[s].second) << s;
    }
    // For a combatant in a gear the loss falls on the gear's HP, and its own 100 HP stay.
    EXPECT_EQ(f->Combatants[4].GearHp, 0u);
}

TEST(CombatantQueriesTest, AbleCheckReleasesTheLowestWhenEveryoneIsHeld)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint8_t> Held;
        std::uint8_t EndFlags;
        std::uint16_t HeldAfter; // the slots whose StatusB keeps bit 12
    };
    // A release happens only when every able slot is held and the battle goes on, and it frees
    // just the lowest one: 0x1F becomes 0x1E. With slot 0 hidden the lowest able slot is 1, so
    // 0x1E becomes 0x1C.
    const std::vector<FCase> cases = {
        {"all held", {0, 1, 2, 3, 4}, 0, 0x1E},
        {"all able held, slot 0 hidden", {1, 2, 3, 4}, 0, 0x1C},
        {"one free", {0, 1, 2, 3}, 0, 0x0F},
        {"the battle has ended", {0, 1, 2, 3, 4}, 64, 0x1F},
    };
    for (const FCase& c : cases)
    {
        FRulesFixture f;
        PlaceSides(f);
        // A row whose list doesn't begin with slot 0 means that slot to be hidden, and therefore
        // not able.
        if (c.Held.front() != 0)
            f->Slots[0].Hidden = 1;
        // Bit 12 is the hold. Bit 0 is set beside it to show that the release clears nothing else.
        for (const std::uint8_t s : c.Held)
            f->Combatants[s].StatusB() = 0x1001;
        f->EndFlags = c.EndFlags;
        f->PrepareOpening();
        std::uint16_t held = 0;
        // Collects the slots that still have bit 12 into a mask laid out like the able mask.
        for (std::uint8_t s = 0; s < 5; ++s)
            if ((f->Combatants[s].StatusB() & 0x1000) != 0)
                held = static_cast<std::uint16_t>(held | 1u << s);
        EXPECT_EQ(held, c.HeldAfter) << c.Name;
        for (const std::uint8_t s : c.Held)
            EXPECT_EQ(f->Combatants[s].StatusB() & 0x0001, 1) << c.Name;
    }
}

TEST(CombatantQueriesTest, PartyIsDownWhenEveryVisibleMemberIsDown)
{
    struct FCase
    {
        const char* Name;
        std::array<std::uint16_t, 3> Status;
        std::array<std::uint8_t, 3> Present;
        std::array<std::uint8_t, 3> Hidden;
        bool Down;
    };
    // Either of the top two status bits counts as down; 0x3FFF has all the others and still
    // stands. Hidden and absent members are passed over, but at least one member must be seen:
    // with nobody in view the answer is false, not true for want of a counterexample.
    const std::vector<FCase> cases = {
        {"all down", {0x4000, 0x8000, 0xC000}, {1, 1, 1}, {0, 0, 0}, true},
        {"one standing", {0x4000, 0x3FFF, 0x8000}, {1, 1, 1}, {0, 0, 0}, false},
        {"the standing one hidden", {0x4000, 0, 0}, {1, 1, 1}, {0, 1, 1}, true},
        {"the standing one absent", {0, 0x4000, 0}, {0, 1, 0}, {0, 0, 0}, true},
        {"nobody seen", {0x4000, 0x4000, 0x4000}, {1, 0, 1}, {1, 0, 1}, false},
    };
    for (const FCase& c : cases)
    {
        FRulesFixture f;
        for (std::uint8_t s = 0; s < 3; ++s)
        {
            f->Combatants[s].Status() = c.Status[s];
            f->SlotPresent[s] = c.Present[s];
            f->Slots[s].Hidden = c.Hidden[s];
        }
        EXPECT_EQ(f->IsPartyDown(), c.Down) << c.Name;
    }
}

// --- The battle result ---------------------------------------------------------------------------------

TEST(CombatantQueriesTest, BattleResultBytes)
{
    FRulesFixture f;
    // With nothing set, all sixteen bytes are 0.
    EXPECT_EQ(f->MakeBattleResult(), (std::array<std::uint8_t, 16>{}));

    f->EndFlags = 33;
    FBattleEventMachine& e = f->Events;
    e.ChainedBattle = {12, 3};
    e.ChainedBattleSet = 1;
    e.ExitRequestBytes = {0x41, 0x42, 0x43, 0x44};
    e.ExitRequestWord = 0x5678;
    e.ExitRequestSet = 1;
    e.GameStateWordsSet = 1;
    e.AfterBattleValue = 0x9A;
    e.AfterBattleValueSet = 1;
    // The end flags come first, then the chained battle's two bytes and a set flag. Next are the
    // four exit bytes and the exit word, low byte first, so 0x5678 is stored as 0x78, 0x56. The
    // after-battle value is byte 13, followed by its flag. Bytes 11 and 15 stay 0 even with
    // everything set.
    const std::array<std::uint8_t, 16> wanted = {33,   12,   3, 1, 0x41, 0x42, 0x43, 0x44,
                                                 0x78, 0x56, 1, 0, 1,    0x9A, 1,    0};
    EXPECT_EQ(f->MakeBattleResult(), wanted);
}

} // namespace
} // namespace Varnoth
