// Stage layouts and formations: every accessor's place and its last place inside the layout, the places
// past it that formation bytes can name, the stage count in the file index (its most negative size
// too), the layout files' sizes, and the packed formation record.

#include "core/battle/BattleFormation.h"
#include "core/battle/BattleStage.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// One row pairs an accessor call with the byte offset its point must come from. The call is
// wrapped in a function so that accessors taking one index and accessors taking two can share a
// single table.
struct FPlaceCase
{
    std::string Name;
    std::function<std::optional<FStagePoint>(const FBattleStageLayout&)> Read;
    std::optional<std::uint32_t> Offset; // none: the place lies past the layout
};

// Builds the expected point straight from the record's bytes, as two little-endian 16-bit words
// turned signed, so it doesn't depend on the accessors under test. It checks no bounds: offset + 3
// must lie inside the record, which makes 832 the last usable offset of its 836 bytes.
FStagePoint PointAt(const FBattleStageLayout& layout, std::uint32_t offset)
{
    const FByteSpan bytes = layout.Record();
    return {static_cast<std::int16_t>(LoadU16Le(bytes.data() + offset)),
            static_cast<std::int16_t>(LoadU16Le(bytes.data() + offset + 2))};
}

TEST(BattleStageLayoutTest, PointsComeFromTheirPlacesAndNeverFromPastTheLayout)
{
    const FBattleStageLayout layout = Support::MakeTestStageLayout(12);
    using L = FBattleStageLayout;
    // The offsets follow five formulas: route 4i, party variant 32v + 4m + 4, enemy variant 32v +
    // 4m + 16, fixed party 256 + 8i, fixed enemy 260 + 8i. Party 1/2 is 32 + 8 + 4 = 44. A point
    // takes four bytes, so 832 is the last offset that fits and 836 the first that doesn't. Each
    // group has a row on either side of its limit.
    const std::vector<FPlaceCase> cases = {
        {"route 0", [](const L& l) { return l.GetPlacementPair(0); }, 0},
        {"route 7", [](const L& l) { return l.GetPlacementPair(7); }, 28},
        {"route 208", [](const L& l) { return l.GetPlacementPair(208); }, 832},
        {"route 209", [](const L& l) { return l.GetPlacementPair(209); }, std::nullopt},
        {"party 0/0", [](const L& l) { return l.GetPartyVariantPlacement(0, 0); }, 4},
        {"party 1/2", [](const L& l) { return l.GetPartyVariantPlacement(1, 2); }, 44},
        {"party 7/7", [](const L& l) { return l.GetPartyVariantPlacement(7, 7); }, 256},
        {"party 25/7", [](const L& l) { return l.GetPartyVariantPlacement(25, 7); }, 832},
        {"party 26/0", [](const L& l) { return l.GetPartyVariantPlacement(26, 0); }, std::nullopt},
        {"party 127/127", [](const L& l) { return l.GetPartyVariantPlacement(127, 127); }, std::nullopt},
        {"party 0/max", [](const L& l) { return l.GetPartyVariantPlacement(0, 0xFFFFFFFF); }, std::nullopt},
        {"enemy 0/0", [](const L& l) { return l.GetEnemyVariantPlacement(0, 0); }, 16},
        {"enemy 7/7", [](const L& l) { return l.GetEnemyVariantPlacement(7, 7); }, 268},
        {"enemy 25/4", [](const L& l) { return l.GetEnemyVariantPlacement(25, 4); }, 832},
        {"enemy 25/5", [](const L& l) { return l.GetEnemyVariantPlacement(25, 5); }, std::nullopt},
        {"enemy max/max", [](const L& l) { return l.GetEnemyVariantPlacement(0xFFFFFFFF, 0xFFFFFFFF); },
         std::nullopt},
        {"party fixed 0", [](const L& l) { return l.GetPartyPlacement(0); }, 256},
        {"party fixed 7", [](const L& l) { return l.GetPartyPlacement(7); }, 312},
        {"party fixed 72", [](const L& l) { return l.GetPartyPlacement(72); }, 832},
        {"party fixed 73", [](const L& l) { return l.GetPartyPlacement(73); }, std::nullopt},
        {"enemy fixed 0", [](const L& l) { return l.GetEnemyPlacement(0); }, 260},
        {"enemy fixed 7", [](const L& l) { return l.GetEnemyPlacement(7); }, 316},
        {"enemy fixed 71", [](const L& l) { return l.GetEnemyPlacement(71); }, 828},
        {"enemy fixed 72", [](const L& l) { return l.GetEnemyPlacement(72); }, std::nullopt},
        // The largest entry a formation byte gives would read 1,276 bytes in.
        {"enemy fixed 127", [](const L& l) { return l.GetEnemyPlacement(127); }, std::nullopt},
        {"enemy fixed max", [](const L& l) { return l.GetEnemyPlacement(0xFFFFFFFF); }, std::nullopt},
    };
    // The rows with 0xFFFFFFFF also catch offsets that wrap at 32 bits. Party 0/max would wrap to
    // 4 - 4 = 0 and fixed enemy max to 260 - 8 = 252, both places inside the layout, so a wrapped
    // sum would return a point instead of none.
    for (const FPlaceCase& c : cases)
    {
        const std::optional<FStagePoint> point = c.Read(layout);
        if (c.Offset)
        {
            // The assertion ends the test on an empty result, because the next line dereferences
            // it.
            ASSERT_TRUE(point) << c.Name;
            EXPECT_EQ(*point, PointAt(layout, *c.Offset)) << c.Name;
        }
        else
        {
            EXPECT_FALSE(point) << c.Name;
        }
    }
}

TEST(BattleStageLayoutTest, RouteCellsAndAdjustmentBytes)
{
    const FBattleStageLayout layout = Support::MakeTestStageLayout(13);
    const FByteSpan bytes = layout.Record();
    struct FCellCase
    {
        std::uint32_t From;
        std::uint32_t To;
        std::uint32_t Step;
        std::optional<std::uint32_t> Offset;
    };
    // A cell lies at 320 + 64 * From + 8 * To + Step, and the one limit is the layout's end. From
    // 8 therefore still reads with steps 0 to 3, at 832 to 835, and fails at step 4. With all
    // three at 0xFFFFFFFF a 32-bit sum would wrap to 320 - 73 = 247, which is why that row expects
    // nothing.
    const FCellCase cases[] = {
        {0, 0, 0, 320},
        {1, 2, 3, 320 + 64 + 16 + 3},
        {7, 7, 7, 831},
        {8, 0, 3, 835},
        {8, 0, 4, std::nullopt},
        {127, 127, 127, std::nullopt},
        {0, 0, 0xFFFFFFFF, std::nullopt},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, std::nullopt},
    };
    for (const FCellCase& c : cases)
    {
        // No assertion is needed before the comparison: an empty optional compares unequal to
        // every byte value.
        const std::optional<std::uint8_t> cell = layout.GetStageCell(c.From, c.To, c.Step);
        if (c.Offset)
            EXPECT_EQ(cell, bytes[*c.Offset]) << c.From << " " << c.To << " " << c.Step;
        else
            EXPECT_FALSE(cell) << c.From << " " << c.To << " " << c.Step;
    }
    // The adjustment bytes are the layout's last four, the same ones that cells 8/0/0 to 8/0/3
    // reach.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(layout.AdjustmentByte(i), bytes[832 + i]) << i;
    // Past its four bytes this accessor gives 0, where the point and cell accessors give an empty
    // optional.
    EXPECT_EQ(layout.AdjustmentByte(4), 0);
}

TEST(BattleStageLayoutTest, PointsAreSignedWords)
{
    FBattleStageLayout layout;
    // The two words stand at the first fixed party place, 256. 0xFFFE must read as -2 and 0x8000
    // as -32768, the lowest value a signed word holds; unsigned reading would give 65534 and
    // 32768.
    StoreU16Le(layout.Record().data() + 256, 0xFFFE);
    StoreU16Le(layout.Record().data() + 258, 0x8000);
    EXPECT_EQ(layout.GetPartyPlacement(0), (FStagePoint{-2, -32768}));
}

// A disc whose stage count record has the size field and whose stages 0, 1, 2 and `extra` are files of
// the given sizes.
TResult<Support::FOpenedGameDisc> StageDisc(std::optional<std::int32_t> sizeField, std::size_t extraBytes = 0,
                                            std::int32_t extra = 5)
{
    Support::FGameDiscBuilder builder;
    // With no size field the count record is left unset, which is a different disc from one whose
    // record holds 0.
    if (sizeField)
        Support::SetBattleStageCountRecord(builder, *sizeField);
    // The stage files are placed whatever the size field says, so a refused stage can be told
    // apart from a stage whose file is absent.
    for (const std::int32_t stage : {0, 1, 2, extra})
        Support::PlaceBattleStage(
            builder, stage,
            Support::BuildStageFile(Support::MakeTestStageLayout(static_cast<std::uint32_t>(stage)),
                                    extraBytes));
    return Support::OpenGameDisc(builder);
}

TEST(BattleStageTest, TheStageCountIsMinusHalfTheSizeField)
{
    struct FCase
    {
        std::optional<std::int32_t> SizeField;
        std::int64_t Count;
    };
    // A size of zero or more counts no stages, and an odd negative size rounds down: -7 gives 3.
    // The lowest 32-bit value, -2^31, has no positive counterpart in 32 bits, so it must be
    // widened before it is negated; half of 2^31 is then 2^30.
    const FCase cases[] = {
        {std::nullopt, 0},
        {0, 0},
        {100, 0},
        {-1, 0},
        {-2, 1},
        {-6, 3},
        {-7, 3},
        {std::numeric_limits<std::int32_t>::min(), std::int64_t{1} << 30}, // no 32-bit negation
        {std::numeric_limits<std::int32_t>::min() + 1, (std::int64_t{1} << 30) - 1},
    };
    for (const FCase& c : cases)
    {
        const TResult<Support::FOpenedGameDisc> disc = StageDisc(c.SizeField);
        ASSERT_TRUE(disc) << disc.ErrorText();
        EXPECT_EQ(CountBattleStages(disc->Index), c.Count) << c.SizeField.value_or(0);
    }
}

TEST(BattleStageTest, StagesBelowTheCountAreRead)
{
    const TResult<Support::FOpenedGameDisc> disc = StageDisc(-6); // three stages
    ASSERT_TRUE(disc) << disc.ErrorText();
    for (const std::int32_t stage : {0, 1, 2})
    {
        const TResult<FBattleStageLayout> layout = ReadBattleStage(disc->Disc, disc->Index, stage);
        ASSERT_TRUE(layout) << stage << ": " << layout.ErrorText();
        EXPECT_EQ(*layout, Support::MakeTestStageLayout(static_cast<std::uint32_t>(stage))) << stage;
    }
    // Stage N equal to the count is not a stage, though its file is there.
    for (const std::int32_t stage : {3, 5, -1, std::numeric_limits<std::int32_t>::min()})
        EXPECT_EQ(ReadBattleStage(disc->Disc, disc->Index, stage).ErrorText(),
                  "the disc has no battle stage " + std::to_string(stage));

    // Stage 0 has its file on both of these discs. It is refused because an unset count record and
    // a positive size each count no stages.
    const TResult<Support::FOpenedGameDisc> uncounted = StageDisc(std::nullopt);
    ASSERT_TRUE(uncounted);
    EXPECT_EQ(ReadBattleStage(uncounted->Disc, uncounted->Index, 0).ErrorText(),
              "the disc has no battle stage 0");
    const TResult<Support::FOpenedGameDisc> positive = StageDisc(6);
    ASSERT_TRUE(positive);
    EXPECT_EQ(ReadBattleStage(positive->Disc, positive->Index, 0).ErrorText(),
              "the disc has no battle stage 0");
}

TEST(BattleStageTest, CountedStagesNeedTheirFiles)
{
    // The most negative size counts 2^30 stages; stage 5 is there, 4 and the last ones are not.
    const TResult<Support::FOpenedGameDisc> disc = StageDisc(std::numeric_limits<std::int32_t>::min());
    ASSERT_TRUE(disc) << disc.ErrorText();
    EXPECT_EQ(*ReadBattleStage(disc->Disc, disc->Index, 5), Support::MakeTestStageLayout(5));
    // Stage N's layout is file 2N + 7 of directory 15, so stage 4 needs file 15, while stage 5
    // above is file 17. A counted stage without its file gets this error, not the one for a stage
    // past the count.
    EXPECT_EQ(ReadBattleStage(disc->Disc, disc->Index, 4).ErrorText(),
              "the disc lacks file 15 of directory 15");
    // 2N + 7 passes what the index can name.
    EXPECT_EQ(ReadBattleStage(disc->Disc, disc->Index, (1 << 30) - 1).ErrorText(),
              "the disc lacks file 2147483653 of directory 15");
    // 2^30 equals the count, so the stage itself is refused and no file number appears in the
    // error. One stage lower the number is 2^31 + 5, more than a signed 32-bit value can hold.
    EXPECT_EQ(ReadBattleStage(disc->Disc, disc->Index, 1 << 30).ErrorText(),
              "the disc has no battle stage 1073741824");
}

TEST(BattleStageTest, LayoutFilesHoldAtLeast840Bytes)
{
    // Each value is the distance from 840 bytes, which covers one byte short, the exact size, one
    // byte over and a much longer file.
    for (const std::ptrdiff_t change : {-1, 0, 1, 3000})
    {
        Support::FGameDiscBuilder builder;
        Support::SetBattleStageCountRecord(builder, -2);
        FBytes file =
            Support::BuildStageFile(Support::MakeTestStageLayout(3), change > 0 ? std::size_t(change) : 0);
        // The builder's second argument can only lengthen the file, so the short one is made by
        // dropping the last byte, which leaves 839.
        if (change < 0)
            file.pop_back();
        ASSERT_EQ(file.size(), std::size_t(840 + change));
        Support::PlaceBattleStage(builder, 0, file);
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
        ASSERT_TRUE(disc) << disc.ErrorText();
        const TResult<FBattleStageLayout> layout = ReadBattleStage(disc->Disc, disc->Index, 0);
        if (change < 0)
        {
            EXPECT_EQ(layout.ErrorText(), "a battle stage's layout file is too short");
            continue;
        }
        ASSERT_TRUE(layout) << layout.ErrorText();
        // The record is bytes 4 to 839 of the file, 836 in all. The first four bytes and whatever
        // follows byte 839 are left out, so a file with 3000 extra bytes gives the same layout.
        EXPECT_EQ(FBytes(layout->Record().begin(), layout->Record().end()),
                  FBytes(file.begin() + 4, file.begin() + 840));
    }
}

TEST(BattleFormationTest, TheKernelRecordLosesItsByteSeven)
{
    const FBytes kernel = Support::PatternBytes(32, 21);
    const FBattleFormation formation = CopyFormationRecord(kernel);
    const FByteSpan packed = formation.Record();
    ASSERT_EQ(packed.size(), 31u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(packed[i], kernel[i]) << i;
    // Bytes 0 to 6 keep their places and each later byte moves down by one: kernel byte 8 becomes
    // packed byte 7, and byte 31 becomes byte 30.
    for (std::size_t i = 7; i < 31; ++i)
        EXPECT_EQ(packed[i], kernel[i + 1]) << i;

    EXPECT_EQ(formation.SceneNumber(), kernel[0]);
    EXPECT_EQ(formation.Flags(), kernel[1]);
    EXPECT_EQ(formation.StageNumber(), kernel[2]);
    EXPECT_EQ(formation.EventScript(), kernel[3]);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(formation.PartyEntry(k), kernel[4 + k]) << k;
    // Three runs of eight bytes follow each other, one for each enemy property. They start at 8,
    // 16 and 24 in the kernel record, so at 7, 15 and 23 once packed.
    for (std::size_t k = 0; k < 8; ++k)
    {
        EXPECT_EQ(formation.EnemyType(k), kernel[8 + k]) << k;
        EXPECT_EQ(formation.EnemyFlags(k), kernel[16 + k]) << k;
        EXPECT_EQ(formation.EnemyEntry(k), kernel[24 + k]) << k;
    }
    // An index past its own list gives 0 and doesn't run into the next list. Party entry 3 would
    // otherwise read packed byte 7, which is enemy type 0.
    EXPECT_EQ(formation.PartyEntry(3), 0);
    EXPECT_EQ(formation.EnemyType(8), 0);
    EXPECT_EQ(formation.EnemyEntry(8), 0);

    // A short record reads 0 for what it lacks.
    const FBattleFormation partial = CopyFormationRecord(FByteSpan(kernel).first(9));
    EXPECT_EQ(partial.EnemyType(0), kernel[8]);
    EXPECT_EQ(partial.EnemyType(1), 0);
    EXPECT_EQ(CopyFormationRecord({}), FBattleFormation{});
}

} // namespace
} // namespace Varnoth
