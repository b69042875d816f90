/*
 * These tests check how far a party member has come towards an entry's requirements, and which
 * entries the member can learn. Each test builds a table in memory with BuildLearningTable. The
 * percent tests also put counters into a game state, either through SetCounters or by filling the
 * whole record. GetRequirementPercent needs both the table and the state, while GetLearnableMask
 * works from the table alone. Shortened spans and out-of-range numbers pin down that both answer 0
 * when the data they need is not there.
 */
#include "core/state/GameState.h"
#include "core/state/LearningProgress.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Writes a member's counters straight into the record, 164 bytes per member and two bytes per
// counter: member 1's first two land at 933 and 935. Nothing checks the bounds, so member and
// count must stay inside the record. Counters not listed keep the value they had.
void SetCounters(FGameState& state, std::int32_t member, std::initializer_list<std::uint16_t> counters)
{
    std::uint32_t k = 0;
    for (const std::uint16_t counter : counters)
        StoreU16Le(state.Record().data() + 769 + 164 * member + 2 * k++, counter);
}

TEST(LearningProgressTest, RequirementPercentIsTheMeanOfTheCappedShares)
{
    struct FCase
    {
        std::string_view Name;
        std::array<std::uint16_t, 7> Requirements;
        std::initializer_list<std::uint16_t> Counters;
        std::uint32_t Percent;
    };
    // The divisor is the number of nonzero requirements, not 7. A requirement of 0xFFFF still
    // counts in it but its share stays 0: 60000 of 65535 would otherwise give 91 and lift that
    // mean from 50 to 95. In the last case 65533 * 100 / 65534 is 99, and (100 + 99) / 2 rounds
    // down to 99; the product 6,553,300 does not fit in 16 bits.
    const FCase cases[] = {
        {"half of one requirement", {10}, {5}, 50},
        {"a share is capped at 100", {10}, {25}, 100},
        {"a required counter at 0 has a share of 0", {10, 20}, {10, 0}, 50},
        {"0xFFFF counts, never met", {0xFFFF, 10}, {60000, 10}, 50},
        {"0 is not required", {0, 0, 0, 0, 0, 0, 40}, {9, 9, 9, 9, 9, 9, 10}, 25},
        {"nothing required", {}, {5, 5}, 0},
        {"whole-number division", {3, 3, 3}, {1, 1, 2}, 44}, // (33 + 33 + 66) / 3
        {"large counters", {1, 65534}, {65535, 65533}, 99},
    };
    for (const FCase& c : cases)
    {
        // Member 1 and entry 4 are used instead of zeros, so a wrong record, entry or counter
        // stride would read other bytes.
        Support::FTestLearningRecord member;
        member.Requirements[4] = c.Requirements;
        const FBytes table = Support::BuildLearningTable(std::vector{Support::FTestLearningRecord{}, member});
        FGameState state;
        SetCounters(state, 1, c.Counters);
        EXPECT_EQ(GetRequirementPercent(state, 1, 4, table), c.Percent) << c.Name;
    }
}

TEST(LearningProgressTest, EntriesOutsideTheTableAndGatedEntriesGiveNothing)
{
    Support::FTestLearningRecord member;
    member.Requirements[2] = {10, 10};
    member.Requirements[7] = {10};
    const FBytes table = Support::BuildLearningTable(std::vector{member, member});
    FGameState state;
    SetCounters(state, 0, {5, 10});
    SetCounters(state, 1, {10, 10});

    EXPECT_EQ(GetRequirementPercent(state, 0, 2, table), 75);
    // Requirements are read only while their two bytes lie inside the table.
    EXPECT_EQ(GetRequirementPercent(state, 1, 2, FByteSpan(table).first(272 + 28 + 2)), 100);
    // Entry 2 starts at byte 28, after two entries of 7 two-byte requirements. With 30 bytes only
    // its first requirement is left, so the result is 5 of 10 alone; with 29 not even that one is
    // whole.
    EXPECT_EQ(GetRequirementPercent(state, 0, 2, FByteSpan(table).first(28 + 2)), 50);
    EXPECT_EQ(GetRequirementPercent(state, 0, 2, FByteSpan(table).first(28 + 1)), 0);
    EXPECT_EQ(GetRequirementPercent(state, 2, 2, table), 0);
    EXPECT_EQ(GetRequirementPercent(state, -1, 2, table), 0);
    EXPECT_EQ(GetRequirementPercent(state, 0, -1, table), 0);
    // The largest member number must be turned down without its table offset overflowing 32 bits.
    EXPECT_EQ(GetRequirementPercent(state, std::numeric_limits<std::int32_t>::max(), 2, table), 0);
    EXPECT_EQ(GetRequirementPercent(state, 0, 2, {}), 0);

    // Entry 7 and above count only while bit 0x4000 of the flag word at 8,891 is set.
    EXPECT_EQ(GetRequirementPercent(state, 0, 7, table), 0);
    // 0xBFFF sets all bits of the word except 0x4000, so no other flag opens the entry.
    SetFlags8891(state, 0xBFFF);
    EXPECT_EQ(GetRequirementPercent(state, 0, 7, table), 0);
    SetFlags8891(state, 0x4000);
    EXPECT_EQ(GetRequirementPercent(state, 0, 7, table), 50);
    EXPECT_EQ(state.Record()[8892], 0x40);                   // the same bit as bit 0x40 of byte 8,892
    EXPECT_EQ(GetRequirementPercent(state, 0, 6, table), 0); // nothing required there
}

TEST(LearningProgressTest, CountersPastTheStateReadZero)
{
    // Member 50's counters lie at the block's end; member 51's past it.
    std::vector<Support::FTestLearningRecord> members(52);
    members[50].Requirements[0] = {10};
    members[51].Requirements[0] = {10};
    const FBytes table = Support::BuildLearningTable(members);
    FGameState state;
    for (std::uint8_t& b : state.Record())
        b = 0xFF;
    // Counter 0 reads 0xFFFF here, far above the 10 required, so the share is capped at 100. The
    // table holds 52 records, so the 0 for member 51 comes from its counter and not from a missing
    // record.
    EXPECT_EQ(GetRequirementPercent(state, 50, 0, table), 100); // counter 0 at 8,969
    EXPECT_EQ(GetRequirementPercent(state, 51, 0, table), 0);   // required, counter read as 0
}

TEST(LearningProgressTest, LearnableMaskSetsOneTopBitPerEntry)
{
    struct FCase
    {
        std::vector<std::uint8_t> Learnable;
        std::uint16_t Mask;
    };
    // The mask depends on how many entries the list has, not on their values: three entries set
    // the top three bits, 0xE000, and a lone entry of value 0 still sets 0x8000. Thirteen entries
    // leave the low three bits clear.
    const FCase cases[] = {
        {{}, 0},
        {{3, 5, 9}, 0xE000},
        {{0}, 0x8000},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0xFFF8}, // 13 entries without an end byte
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0xFFF0},
    };
    for (const FCase& c : cases)
    {
        Support::FTestLearningRecord member;
        member.Learnable = c.Learnable;
        const FBytes table = Support::BuildLearningTable(std::vector{Support::FTestLearningRecord{}, member});
        EXPECT_EQ(GetLearnableMask(1, table), c.Mask) << c.Learnable.size();
        EXPECT_EQ(GetLearnableMask(1, FByteSpan(table).first(272 + 269)), c.Mask) << c.Learnable.size();
        // One byte less in the record gives 0 even for a list of one entry, so a cut list is not
        // read in part.
        EXPECT_EQ(GetLearnableMask(1, FByteSpan(table).first(272 + 268)), 0) << c.Learnable.size();
    }
    EXPECT_EQ(GetLearnableMask(-1, Support::BuildLearningTable(std::vector<Support::FTestLearningRecord>(2))),
              0);
    EXPECT_EQ(GetLearnableMask(0, {}), 0);
}

} // namespace
} // namespace Varnoth
