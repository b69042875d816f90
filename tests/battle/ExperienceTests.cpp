// Experience after a won battle: the split between members and tracks, the level-ups and their growth,
// the stat and HP growth rules at their edges, the learning of techniques, ethers and gear links, and the
// write-back of the party's values.

#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/GrowthTable.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/GrowthTableWriter.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::BuildGrowthTable;
using Test::CharacterRecordOf;
using Test::DrawsBetween;
using Test::FRoll;
using Test::FRulesFixture;
using Test::FTestGrowthRow;
using Test::SeedDrawing;
using Test::SeedRolling;

constexpr std::uint32_t Far = 1'000'000; // a to-next value no test's gain uses up
// This is a status of a combatant, whereas the two constants below are bits of the state word that
// SetFlags8891 writes. It has the same value as LateTechniques, but the two are not
// interchangeable.
constexpr std::uint16_t DownStatus = 0x4000;
constexpr std::uint16_t HoldLevels = 0x8000;
constexpr std::uint16_t LateTechniques = 0x4000;

// A rules state with a growth table and every character's record far from its next levels, its growth
// row its own number.
class ExperienceTest : public testing::Test
{
  protected:
    // Offsets 68 and 72 hold what is left to the next level on the first and second track. Both
    // start at Far so that a test sees a level-up only where it lowers one itself. Byte 86 picks
    // the growth row; with each character on its own number, row n of a test's table belongs to
    // character n.
    ExperienceTest()
    {
        for (std::uint8_t c = 0; c < 11; ++c)
        {
            SetLong(c, 68, Far);
            SetLong(c, 72, Far);
            SetByte(c, 86, c);
        }
        UseTable(BuildGrowthTable({}, {}));
    }

    // The bytes are kept in the fixture before GrowthTable is set from them, so they last as long
    // as the test does. Both assignments are needed on each call: a test that swaps tables inside
    // a loop must point the rules at the new bytes.
    void UseTable(FBytes table)
    {
        Table = std::move(table);
        F->GrowthTable = Table;
    }

    std::uint8_t Byte(std::uint8_t c, std::size_t at) { return CharacterRecordOf(F.Game, c)[at]; }
    void SetByte(std::uint8_t c, std::size_t at, std::uint8_t v) { CharacterRecordOf(F.Game, c)[at] = v; }
    std::uint16_t Word(std::uint8_t c, std::size_t at)
    {
        return LoadU16Le(CharacterRecordOf(F.Game, c).data() + at);
    }
    void SetWord(std::uint8_t c, std::size_t at, std::uint16_t v)
    {
        StoreU16Le(CharacterRecordOf(F.Game, c).data() + at, v);
    }
    std::uint32_t Long(std::uint8_t c, std::size_t at)
    {
        return LoadU32Le(CharacterRecordOf(F.Game, c).data() + at);
    }
    void SetLong(std::uint8_t c, std::size_t at, std::uint32_t v)
    {
        StoreU32Le(CharacterRecordOf(F.Game, c).data() + at, v);
    }
    // Reads a word of the party record, which is separate from the character record behind Byte,
    // Word and Long. The tests use word 0 for learned techniques, 2 for ethers, 4 for gear
    // techniques and 6 for gear ethers.
    std::uint16_t PartyWord(std::uint8_t c, std::uint64_t w)
    {
        return ReadStateWord(&F.Game, PartyRecordOffset(c, w));
    }
    void SetPartyWord(std::uint8_t c, std::uint64_t w, std::uint16_t v)
    {
        WriteStateWord(&F.Game, PartyRecordOffset(c, w), v);
    }

    // Kind and PartyMembers must name the same character, so both are set here. A test that wants
    // an empty slot writes 255 to PartyMembers afterwards, since this call would overwrite it. The
    // character number is not checked, which lets tests pass 11, one past the last.
    FCombatant& Member(std::uint8_t slot, std::uint8_t c, std::uint16_t status = 0)
    {
        FCombatant& m = F.Place(slot);
        m.Kind = c;
        m.Status() = status;
        F->PartyMembers[slot] = c;
        return m;
    }

    FRulesFixture F;
    FBytes Table;
};

// Advances the seed by a known number of draws, to check how many a rule consumed. The arithmetic
// is unsigned, so overflow wraps modulo 2^32 as the generator needs.
std::uint32_t Stepped(std::uint32_t seed, int draws)
{
    for (int i = 0; i < draws; ++i)
        seed = seed * 1103515245u + 12345u;
    return seed;
}

// --- The split ----------------------------------------------------------------------------------------

TEST_F(ExperienceTest, SplitSharesBetweenStandingMembersAndTracks)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Total;
        std::uint8_t Penalty;
        std::uint16_t Flags;
        std::uint16_t SecondAndThirdStatus;
        std::uint8_t Weight0;
        std::uint8_t Weight1;
        std::uint8_t Accessory;
        std::uint32_t First;
        std::uint32_t Second;
    };
    // With three standing, 1200 / 3 = 400 is a member's share, and weights 1:3 cut it into 100 and
    // 300. With one standing the share is 1200, hence 300 and 900. The accessory halves are each
    // taken from the plain value and then added: 0x30 gives 300 + 150 + 150 = 600 on the second
    // track, not 300 * 1.5 * 1.5 = 675.
    const std::vector<FCase> cases = {
        {"three share, weights 1:3", 1200, 0, 0, 0, 1, 3, 0, 100, 300},
        {"two down: the whole share", 1200, 0, 0, DownStatus, 1, 3, 0, 300, 900},
        {"two down, levels held: both tracks unsplit", 1200, 0, HoldLevels, DownStatus, 1, 3, 0, 1200, 1200},
        {"a penalty takes a quarter", 1200, 1, 0, 0, 1, 3, 0, 75, 225},
        {"more quarters than there are leave 1 each", 1200, 5, 0, 0, 1, 3, 0, 1, 1},
        {"weights of 0 count as 1", 1200, 0, 0, 0, 0, 0, 0, 200, 200},
        {"each track at least 1", 2, 0, 0, 0, 1, 3, 0, 1, 1},
        {"accessory 0x20: half more on both", 1200, 0, 0, 0, 1, 3, 0x20, 150, 450},
        {"accessory 0x10: half more on the second", 1200, 0, 0, 0, 1, 3, 0x10, 100, 450},
        {"accessory 0x30: both halves", 1200, 0, 0, 0, 1, 3, 0x30, 150, 600},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture& f = F;
        // The cases share one fixture, so gains and totals are put back before each. The to-next
        // values are not: the gains of all cases together stay far below Far, so no level rises
        // here.
        for (std::uint8_t k = 0; k < 3; ++k)
        {
            f->GainedExperience[k] = 0;
            f->GainedSecondExperience[k] = 0;
            SetLong(k, 60, 1000);
            SetLong(k, 64, 2000);
        }
        SetFlags8891(f.Game, c.Flags);
        FCombatant& first = Member(0, 0);
        first.Extra16[0] = c.Weight0;
        first.Extra16[1] = c.Weight1;
        // Only the first member's weights vary. The other two get even weights, and their status
        // decides how many members the total is divided between.
        Member(1, 1, c.SecondAndThirdStatus).Extra16 = {1, 1, 0};
        Member(2, 2, c.SecondAndThirdStatus).Extra16 = {1, 1, 0};
        SetByte(0, 51, c.Accessory);
        f->TotalExperience = c.Total;
        f->EndPenalty = c.Penalty;

        f->SplitExperience();

        EXPECT_EQ(f->FaultCode, 0);
        EXPECT_EQ(f->GainedExperience[0], c.First);
        EXPECT_EQ(f->GainedSecondExperience[0], c.Second);
        EXPECT_EQ(Long(0, 60), 1000 + c.First);
        EXPECT_EQ(Long(0, 64), 2000 + c.Second);
        // A down member must get nothing, neither as a recorded gain nor in the stored totals. The
        // checks take the first track of one member and the second track of the other.
        if (c.SecondAndThirdStatus >= DownStatus)
        {
            EXPECT_EQ(f->GainedExperience[1], 0u);
            EXPECT_EQ(Long(1, 60), 1000u);
            EXPECT_EQ(Long(2, 64), 2000u);
        }
    }
}

TEST_F(ExperienceTest, CharactersOutsideThePartyGetThreeQuartersOfAThird)
{
    Member(0, 4).Extra16 = {1, 1, 0};
    F->PartyMembers[1] = 255;
    F->TotalExperience = 1000;

    F->SplitExperience();

    EXPECT_EQ(F->GainedExperience[0], 500u); // alone in the party: the whole 1000, halved by the weights
    // The division by 3 comes first and rounds down: 1000 / 3 = 333, 999 / 4 = 249. Taking three
    // quarters first would give 250. The weights play no part, so both tracks get the full 249.
    // The three characters include the lowest and the highest number.
    for (const std::uint8_t away : {0, 3, 10})
    {
        EXPECT_EQ(Long(away, 60), 249u) << int{away}; // 1000 / 3 * 3 / 4
        EXPECT_EQ(Long(away, 64), 249u) << int{away};
    }
}

TEST_F(ExperienceTest, SplitRecordsLevelRisesAndResultValues)
{
    // Twenty steps of 50 cover the levels from 1 up to 21, enough for the rise from level 10
    // below.
    UseTable(BuildGrowthTable({}, std::vector<std::uint32_t>(20, 50)));
    // Row 4 is the special case for the first result value: it adds byte 28 to byte 4, where row 0
    // adds byte 88.
    for (const std::uint8_t row : {0, 4})
    {
        SCOPED_TRACE(row);
        Member(0, 3).Extra16 = {1, 1, 0};
        SetByte(3, 86, row);
        SetByte(3, 98, 10);
        SetByte(3, 99, 7);
        SetLong(3, 68, 10);
        // Each source byte gets a different value from 1 to 10, so a result value taken from the
        // wrong offset shows up. Bytes 4, 28 and 45 become 1, 2 and 3, the constants used in the
        // expected sums below.
        const std::vector<std::uint8_t> bytes{4, 28, 45, 88, 89, 90, 91, 92, 94, 95};
        for (std::size_t i = 0; i < bytes.size(); ++i)
            SetByte(3, bytes[i], static_cast<std::uint8_t>(i + 1));
        F->TotalExperience = 240; // 120 on the first track: the 10 left, then three levels of 50 (40 over)

        F->SplitExperience();

        ASSERT_EQ(F->FaultCode, 0);
        EXPECT_EQ(F->LevelsBefore[0][0], 10);
        EXPECT_EQ(F->LevelsBefore[0][1], 7);
        // The 120 is spent as 10 to reach level 11, 50 to reach 12 and 50 to reach 13. The last 10
        // go towards level 14 and leave 40 of its 50. The second track also gains 120 but is still
        // at Far, so it does not rise.
        EXPECT_EQ(F->LevelRises[0][0], 3);
        EXPECT_EQ(F->LevelRises[0][1], 0);
        // The stat bytes are read back after the split, so the result values must match the record
        // as it stands after the level-ups and not as it was filled above.
        const std::uint16_t firstValue = row == 4 ? 1 + 2 : 1 + Byte(3, 88);
        const std::array<std::uint16_t, 7> expected{
            firstValue,  Byte(3, 94), static_cast<std::uint16_t>(3 + Byte(3, 89)), Byte(3, 95), Byte(3, 91),
            Byte(3, 92), Byte(3, 90)};
        EXPECT_EQ(F->ResultValues[0], expected);
    }
}

// Character 0 is outside the party and would otherwise get 900 / 3 * 3 / 4 = 225. Its total of 0
// shows that the fault ends the split before the outsiders are credited.
TEST_F(ExperienceTest, MemberAboveTheLastCharacterEndsTheSplit)
{
    Member(0, 11);
    F->TotalExperience = 900;

    F->SplitExperience();

    EXPECT_EQ(F->FaultCode, static_cast<std::uint8_t>(EBattleFault::StackOrRange));
    EXPECT_EQ(Long(0, 60), 0u);
}

// --- Level-ups ----------------------------------------------------------------------------------------

// The experience from level L to L + 1 is 20, from 100 on 30.
std::vector<std::uint32_t> LevelSteps()
{
    // Entry i is the step from level i + 1 to i + 2, so entry 99 is the first from level 100 and
    // the 254 entries end with the step to 255.
    std::vector<std::uint32_t> steps(254, 20);
    for (std::size_t i = 99; i < steps.size(); ++i)
        steps[i] = 30;
    return steps;
}

TEST_F(ExperienceTest, LevelCapOfNinetyNine)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        std::uint8_t Level;
        std::uint32_t Gain;
        std::uint8_t Expected;
        std::uint32_t ToNext;
    };
    // Level 99 stops a gain that starts there, but not one that passes through it. From 98, 45 -
    // 10 = 35 reaches 99, 35 - 20 = 15 reaches 100, and 15 of the next 30 remain. When levels are
    // held, the 35 are spent at 99 instead: one full step of 20, then 15 of another, which leaves
    // 5.
    const std::vector<FCase> cases = {
        {"at 99 the total grows, the level does not", 0, 99, 1000, 99, 10},
        {"held: at 99 no change either", HoldLevels, 99, 1000, 99, 10},
        {"from 98 past 99 towards 200", 0, 98, 45, 100, 15},
        {"held: from 98 it stops at 99", HoldLevels, 98, 45, 99, 5},
    };
    UseTable(BuildGrowthTable({}, LevelSteps()));
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SetFlags8891(F.Game, c.Flags);
        SetLong(0, 60, 5);
        SetByte(0, 98, c.Level);
        SetLong(0, 68, 10);

        F->AddExperience(0, c.Gain, 0);

        EXPECT_EQ(F->FaultCode, 0);
        EXPECT_EQ(Long(0, 60), 5 + c.Gain);
        EXPECT_EQ(Byte(0, 98), c.Expected);
        EXPECT_EQ(Long(0, 68), c.ToNext);
    }
}

TEST_F(ExperienceTest, LargeGainRaisesSeveralLevelsEachWithItsGrowth)
{
    FTestGrowthRow row;
    row.HpTarget99 = 999;
    row.StatTargets[0] = {99, 200}; // far above: grows at each level
    row.StatTargets[1] = {30, 200}; // reached: stays
    UseTable(BuildGrowthTable(std::vector<FTestGrowthRow>{row}, LevelSteps()));
    SetByte(0, 98, 10);
    SetLong(0, 68, 10);
    SetWord(0, 78, 100);
    SetByte(0, 88, 10);
    SetByte(0, 89, 30);
    // The HP draws (first of each level's five) low enough that the HP rises by 2 alone.
    F.Seed = SeedRolling({FRoll{0, 8}, {}, {}, {}, {}, FRoll{0, 8}});
    const std::uint32_t before = F.Seed;

    F->AddExperience(0, 30, 0); // 10 to level 11, 20 to level 12, none left over

    EXPECT_EQ(F->FaultCode, 0);
    EXPECT_EQ(Byte(0, 98), 12);
    // The gain is used up exactly, so the last level still counts and the whole step of 20 to
    // level 13 lies ahead.
    EXPECT_EQ(Long(0, 68), 20u);
    EXPECT_EQ(Word(0, 78), 104);
    EXPECT_EQ(Byte(0, 88), 12);
    EXPECT_EQ(Byte(0, 89), 30);
    // Two levels take five draws each, although the second stat has reached its target and does
    // not grow. The number of draws must not depend on the outcome, or every later roll would
    // shift.
    EXPECT_EQ(DrawsBetween(before, F.Seed), 10u);
}

TEST_F(ExperienceTest, FaultyLevelTablesEndTheRises)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint32_t> Steps;
        std::uint16_t Flags;
        std::uint8_t Level;
        std::uint8_t Expected;
    };
    // In the first two cases the level rises to 1 before the next requirement is looked up and
    // found missing or 0. In the last two the table has an entry for each level up to 255, so it
    // is not a short table that ends the rises: the level byte is full, or the held level would
    // spend 1000 in steps of 1 without rising.
    const std::vector<FCase> cases = {
        {"a table of 2,992 bytes has no requirement", {}, 0, 0, 1},
        {"a requirement of 0", {0, 20}, 0, 0, 1},
        {"level 255 does not wrap", std::vector<std::uint32_t>(255, 1), 0, 250, 255},
        {"a held level does not rise for ever", std::vector<std::uint32_t>(255, 1), HoldLevels, 99, 99},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        UseTable(BuildGrowthTable({}, c.Steps));
        // The code has to be cleared for each case, because a fault left by the one before would
        // satisfy the check below.
        F->FaultCode = 0;
        SetFlags8891(F.Game, c.Flags);
        SetByte(0, 98, c.Level);
        SetLong(0, 68, 0);

        // Called directly because AddExperience leaves a character who is already at 99 unchanged,
        // so the held case would never get this far. 98 and 68 are the record offsets of the level
        // and of the to-next value.
        F->RaiseLevels(0, 98, 68, 1000, FBattleRulesState::EGrowthTrack::First);

        EXPECT_EQ(F->FaultCode, static_cast<std::uint8_t>(EBattleFault::OutsideTable));
        EXPECT_EQ(Byte(0, 98), c.Expected);
    }
    EXPECT_EQ(BuildGrowthTable({}, {}).size(), GrowthTableLayout::MinimumBytes);
}

// --- Growth rules ---------------------------------------------------------------------------------------

TEST_F(ExperienceTest, GrowStatAtItsEdges)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Value;
        std::uint16_t Target;
        std::uint32_t Cap;
        std::uint32_t Level;
        std::uint32_t Roll;
        std::uint16_t Expected;
    };
    // The cases fit a quotient of (target - value) * 100 / (cap - level), with growth of 1 when
    // quotient plus roll reaches 100. In the first, 8900 / 89 = 100 grows at roll 0. At the cap
    // the divisor is 0 and the quotient becomes 1 above the target and -1 below it, the reverse of
    // what one expects. Past the cap both signs are negative: -5000 / -50 = 100. The limit of 200
    // applies even when nothing grows, as with 230.
    const std::vector<FCase> cases = {
        {"far below the target grows even at roll 0", 10, 99, 100, 11, 0, 11},
        {"at the cap, above the target: q 1, roll 99 grows", 150, 100, 200, 200, 99, 151},
        {"at the cap, above the target: roll 98 does not", 150, 100, 200, 200, 98, 150},
        {"at the cap, below the target: q -1", 100, 150, 200, 200, 99, 100},
        {"past the cap the quotient turns over", 150, 100, 200, 250, 0, 151},
        {"never above 200", 200, 255, 200, 150, 99, 200},
        {"a value above 200 comes down to it", 230, 230, 200, 150, 0, 200},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        F.Seed = SeedDrawing(c.Roll);
        EXPECT_EQ(F->GrowStat(c.Value, c.Target, c.Cap, c.Level), c.Expected);
        EXPECT_EQ(F->FaultCode, 0);
    }
}

TEST_F(ExperienceTest, GrowMaxHpAtItsEdges)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Target99;
        std::uint16_t Target200;
        std::uint16_t Value;
        std::uint32_t Level;
        std::uint32_t Roll;
        std::uint16_t Expected;
    };
    // The target that does not apply is 0 in each case. Taking the wrong one would put the value
    // above its target, where HP does not grow at all, not even by the 2. At level 99 the gain
    // fits 499 * 50 / 100 = 249 plus 2. At level 201 a quotient of -1 leaves the HP as it is and
    // does not lower it.
    const std::vector<FCase> cases = {
        {"low roll: 2 alone", 999, 0, 100, 11, 0, 102},
        {"level 99", 999, 0, 500, 99, 50, 751},
        {"at most 999", 999, 0, 998, 50, 99, 999},
        {"above the target: no growth", 100, 0, 900, 50, 99, 900},
        {"level 200", 0, 999, 500, 200, 10, 582},
        {"level 201 below the target: quotient 1", 0, 999, 500, 201, 10, 522},
        {"level 201 above the target: quotient -1", 0, 400, 500, 201, 10, 500},
        {"level 255", 0, 999, 500, 255, 10, 502},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTestGrowthRow row;
        row.HpTarget99 = c.Target99;
        row.HpTarget200 = c.Target200;
        // The row is given twice because the call below uses character 1, whose growth row is 1.
        UseTable(BuildGrowthTable(std::vector<FTestGrowthRow>{row, row}, {}));
        F.Seed = SeedDrawing(c.Roll);
        EXPECT_EQ(F->GrowMaxHp(1, c.Value, c.Level), c.Expected);
        EXPECT_EQ(F->FaultCode, 0);
    }
}

TEST_F(ExperienceTest, MaximumPointsGrowOnTheSecondTrack)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Level;
        std::uint16_t Points;
        bool GrowsAtLastLevel;
        std::uint16_t Expected;
    };
    // No seed is chosen because the outcome does not hang on the roll: a quotient of -1 is too low
    // for the highest roll, and the whole difference of 30 is enough for the lowest. In the last
    // case the target is 200, yet points stop at 99.
    const std::vector<FCase> cases = {
        {"at the cap 99 the quotient is -1", 99, 50, false, 50},
        {"at the cap with the fix: the whole difference", 99, 50, true, 51},
        {"held at 99", 150, 99, false, 99},
    };
    FTestGrowthRow row;
    row.PointsTarget99 = 80;
    row.PointsTarget200 = 200;
    UseTable(BuildGrowthTable(std::vector<FTestGrowthRow>{row}, {}));
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Set for each case, so that the fix turned on by the second does not carry over into the
        // third.
        F.SetBattleSwitch(BattleFix::EpGrowsAtLastLevel, c.GrowsAtLastLevel ? 1 : 0);
        SetByte(0, 99, c.Level);
        SetWord(0, 82, c.Points);
        const std::uint32_t before = F.Seed;

        F->GrowSecondTrack(0);

        EXPECT_EQ(Word(0, 82), c.Expected);
        EXPECT_EQ(F.Seed, Stepped(before, 3)); // the points, then stats +91 and +92
    }
}

// --- Learning -----------------------------------------------------------------------------------------

TEST_F(ExperienceTest, TechniqueLearningTakesTheFirstMetOnly)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint8_t> Levels;
        std::uint16_t Learned;
        std::uint16_t Flags;
        std::uint8_t Expected;
        std::uint16_t After;
    };
    // Technique n has the bit 0x8000 >> n, so 2 is 0x2000 and 7 is 0x0100; 0xFE00 means 0 to 6 are
    // learned. An unmet usage requirement only skips a technique, as 0 and 1 show, but a level
    // above the character's ends the search: with 9 at technique 2, technique 3 is not reached
    // even though it is met.
    const std::vector<FCase> cases = {
        {"2 and 3 met: 2", {1, 1, 1, 1}, 0, 0, 2, 0x2000},
        {"2 learned: 3", {1, 1, 1, 1}, 0x2000, 0, 3, 0x3000},
        {"technique 2 above the level stops the search", {1, 1, 9, 1}, 0, 0, 0, 0},
        {"technique 7 closed", {1, 1, 1, 1, 1, 1, 1, 1}, 0xFE00, 0, 0, 0xFE00},
        {"technique 7 open", {1, 1, 1, 1, 1, 1, 1, 1}, 0xFE00, LateTechniques, 7, 0xFF00},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTestGrowthRow row;
        row.Learning.Learnable = c.Levels;
        for (auto& requirement : row.Learning.Requirements)
            requirement.fill(5);
        row.Learning.Requirements[0].fill(0xFFFF);
        // The counters are all set to 10 below, so technique 1 fails on this single requirement
        // while its other six are met. One miss is enough.
        row.Learning.Requirements[1][6] = 11;
        std::vector<FTestGrowthRow> rows(3);
        // Only row 2, that of character 2, holds the learning data, so reading another row would
        // not give the expected technique.
        rows[2] = row;
        UseTable(BuildGrowthTable(rows, {}));
        SetFlags8891(F.Game, c.Flags);
        SetByte(2, 98, 5);
        SetPartyWord(2, 0, c.Learned);
        F->LearnedTechnique[0] = 0;
        FCombatant& m = Member(0, 2);
        for (std::uint32_t j = 0; j < 7; ++j)
            *m.UsageCounter(j) = 10;

        F->LearnAfterBattle();

        EXPECT_EQ(F->FaultCode, 0);
        EXPECT_EQ(F->LearnedTechnique[0], c.Expected);
        EXPECT_EQ(PartyWord(2, 0), c.After);
    }
}

TEST_F(ExperienceTest, EthersAreLearnedOneALevelListAtATime)
{
    FTestGrowthRow row;
    row.EtherLevels = {3, 5, 255, 1};
    UseTable(BuildGrowthTable(std::vector<FTestGrowthRow>{row}, {}));
    SetByte(0, 98, 5);

    // Each call learns one ether at most and stores its bit, which is how the next call gets past
    // it. At level 5 the entries 3 and 5 are met in turn; 255 then ends the list, so the entry of
    // 1 after it is never reached. Numbers here count from 1: ether 1 is 0x8000 and ether 2 is
    // 0x4000, unlike the techniques.
    EXPECT_EQ(F->LearnEtherByLevel(0), 1);
    EXPECT_EQ(F->LearnEtherByLevel(0), 2);
    EXPECT_EQ(F->LearnEtherByLevel(0), 0);
    EXPECT_EQ(PartyWord(0, 2), 0xC000);
}

TEST_F(ExperienceTest, LinksNameBitsOneToSixteenOnly)
{
    FTestGrowthRow row;
    row.GearTechniqueLinks = {0, 17, 2, 255, 1};
    row.GearEtherLinks = {16, 1, 1, 1, 1, 1, 1, 1};
    UseTable(BuildGrowthTable(std::vector<FTestGrowthRow>{row}, {}));
    // A link names a bit counted from 1 at the top: 1 is 0x8000 and 16 is 0x0001. These words
    // therefore satisfy links 1 and 2 for techniques, and links 1 and 16 for ethers.
    SetPartyWord(0, 0, 0xC000);
    SetPartyWord(0, 2, 0x8001);

    // The last argument is the position of the first target bit, so link f sets 0x8000 >> (3 + f),
    // and f 2 gives 0x0400. In the second call the base is 10: f 0 to 5 set 0x0020 down to 0x0001,
    // together 0x003F.
    F->LinkLearned(0, 208, 9, 255, 0, 4, 3);
    F->LinkLearned(0, 224, 13, 0, 2, 6, 10); // links 6 and 7 would name bits past the word

    EXPECT_EQ(F->FaultCode, 0);
    EXPECT_EQ(PartyWord(0, 4), 0x0400); // link 2 (f 2) only: 0 and 17 name nothing, 1 comes after the end
    EXPECT_EQ(PartyWord(0, 6), 0x003F);
}

TEST_F(ExperienceTest, CharacterEightOpensGearTechniquesByLevel)
{
    std::vector<FTestGrowthRow> rows(9);
    // For this character the links are compared with the level instead of with learned techniques.
    // At level 15 the entries 10 and 12 are met and give 0x1000 and 0x0400, 20 is passed over
    // without ending the list, and 255 ends it before the 1.
    rows[8].GearTechniqueLinks = {10, 20, 12, 255, 1};
    rows[8].EtherLevels = {30};
    UseTable(BuildGrowthTable(rows, {}));
    SetByte(8, 98, 15);
    SetPartyWord(8, 4, 0x0001);
    FCombatant& m = Member(0, 8);
    for (std::uint32_t j = 0; j < 7; ++j)
        *m.UsageCounter(j) = 100;

    F->LearnAfterBattle();

    EXPECT_EQ(F->FaultCode, 0);
    // The word is read at its fixed offset instead of through PartyWord, which also pins down
    // where PartyRecordOffset puts it. The 0x0001 set above must survive, since new bits are added
    // to the word.
    EXPECT_EQ(ReadStateWord(&F.Game, 6089), 0x1000 | 0x0400 | 0x0001);
    EXPECT_EQ(PartyWord(8, 0), 0); // character 8 learns no techniques
    EXPECT_EQ(F->LearnedLevelEntry[0], 0);
}

TEST_F(ExperienceTest, DownMembersLearnNothing)
{
    std::vector<FTestGrowthRow> rows(1);
    rows[0].EtherLevels = {1};
    UseTable(BuildGrowthTable(rows, {}));
    Member(0, 0, DownStatus);

    F->LearnAfterBattle();

    EXPECT_EQ(PartyWord(0, 0), 0);
    EXPECT_EQ(PartyWord(0, 2), 0);
}

// --- The write-back -------------------------------------------------------------------------------------

TEST_F(ExperienceTest, StorePartyValuesSkipsEmptySlotsAndFaultsPastTheLastCharacter)
{
    SetWord(0, 78, 80);
    SetWord(1, 76, 33);
    Member(0, 0).Hp = 50;
    Member(1, 1).Hp = 40;
    // Emptied after Member, which would write the character number back. The combatant with 40 HP
    // is still in the slot, so only the 255 keeps its HP out of the record, where 33 must remain.
    F->PartyMembers[1] = 255;

    F->StorePartyValues();

    EXPECT_EQ(F->FaultCode, 0);
    EXPECT_EQ(Word(0, 76), 50);
    EXPECT_EQ(Word(1, 76), 33);
    EXPECT_EQ(F->PartyMembers[1], 255);

    // Number 11 gives OutsideTable here, while SplitExperience reports StackOrRange for the same
    // number.
    Member(2, 11);
    F->StorePartyValues();
    EXPECT_EQ(F->FaultCode, static_cast<std::uint8_t>(EBattleFault::OutsideTable));
}

} // namespace
} // namespace Varnoth
