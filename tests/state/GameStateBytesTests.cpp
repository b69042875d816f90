// The record helpers that every area names the state's bytes with: offsets written here as numbers, reads
// and writes that never leave the record, and record spans that are none unless wholly inside it.

#include "core/state/GameStateBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace Varnoth
{
namespace
{

TEST(GameStateBytes, RecordOffsetsCountFromTheHeader)
{
    EXPECT_EQ(CharacterRecordOffset(0), 625u);
    EXPECT_EQ(CharacterRecordOffset(2, 144), 625u + 2 * 164 + 144);
    EXPECT_EQ(GearRecordOffset(0), 2429u);
    EXPECT_EQ(GearRecordOffset(19, 116), 2429u + 19 * 164 + 116);
    EXPECT_EQ(PartyRecordOffset(0), 5829u);
    EXPECT_EQ(PartyRecordOffset(10, 23), 5829u + 10 * 32 + 23);
}

TEST(GameStateBytes, ReadsAndWritesStayInsideTheRecord)
{
    FGameState state;
    const std::uint64_t last = StateLayout::RecordBytes - 1;

    WriteStateWord(&state, 100, 0xBEEF);
    EXPECT_EQ(ReadStateWord(&state, 100), 0xBEEF);
    EXPECT_EQ(ReadStateByte(&state, 100), 0xEF);

    // The word at the last byte keeps its low byte only; past the record nothing is written or read.
    WriteStateWord(&state, last, 0x1234);
    EXPECT_EQ(ReadStateByte(&state, last), 0x34);
    EXPECT_EQ(ReadStateWord(&state, last), 0x0034);
    for (const std::uint64_t outside : {std::uint64_t{StateLayout::RecordBytes}, std::uint64_t{1} << 40,
                                        std::numeric_limits<std::uint64_t>::max()})
    {
        WriteStateByte(&state, outside, 0xAA);
        EXPECT_EQ(ReadStateByte(&state, outside), 0);
        EXPECT_EQ(ReadStateWord(&state, outside), 0);
    }

    // Without a state, reads give 0 and writes do nothing.
    EXPECT_EQ(ReadStateByte(nullptr, 100), 0);
    EXPECT_EQ(ReadStateWord(nullptr, 100), 0);
    WriteStateByte(nullptr, 100, 1);
    WriteStateWord(nullptr, 100, 1);
}

TEST(GameStateBytes, RecordSpansAreNoneUnlessWhollyInside)
{
    FGameState state;
    const FMutableByteSpan record = state.Record();
    const FByteSpan view = state.Record();

    // Character 50's record is the last to end inside the state (character 11 onwards lies over the
    // gears, as the console's arithmetic has it); gear 39's is the last of the gears.
    struct FCase
    {
        std::int32_t Index;
        std::optional<std::uint64_t> CharacterAt;
        std::optional<std::uint64_t> GearAt;
    };
    const FCase cases[] = {
        {0, 625, 2429},
        {11, 625 + 11 * 164, 2429 + 11 * 164},
        {39, 625 + 39 * 164, 2429 + 39 * 164},
        {40, 625 + 40 * 164, std::nullopt},
        {50, 625 + 50 * 164, std::nullopt},
        {51, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
        {std::numeric_limits<std::int32_t>::min(), std::nullopt, std::nullopt},
        {std::numeric_limits<std::int32_t>::max(), std::nullopt, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Index);
        const std::optional<FMutableByteSpan> character = CharacterRecordIn(record, c.Index);
        const std::optional<FByteSpan> gear = GearRecordIn(view, c.Index);
        ASSERT_EQ(character.has_value(), c.CharacterAt.has_value());
        ASSERT_EQ(gear.has_value(), c.GearAt.has_value());
        if (character)
        {
            EXPECT_EQ(character->data(), record.data() + *c.CharacterAt);
            EXPECT_EQ(character->size(), StateLayout::CharacterRecordBytes);
        }
        if (gear)
        {
            EXPECT_EQ(gear->data(), view.data() + *c.GearAt);
            EXPECT_EQ(gear->size(), StateLayout::GearRecordBytes);
        }
    }

    // A record shorter than the state (a block copied in part) holds fewer whole records.
    EXPECT_FALSE(CharacterRecordIn(view.first(625 + 164 - 1), 0));
    EXPECT_TRUE(CharacterRecordIn(view.first(625 + 164), 0));
}

} // namespace
} // namespace Varnoth
