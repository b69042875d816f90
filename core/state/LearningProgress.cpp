/*
 * Measures learning by setting a member's counters in the game state against the learning table
 * the caller passes in. One function averages the seven requirements of an entry into a
 * percentage, the other turns the length of a member's learnable list into a bit mask. Neither
 * keeps anything between calls, and bytes missing from either source lower the result instead of
 * failing.
 */
#include "core/state/LearningProgress.h"

#include "core/state/GameState.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint16_t NeverMet = 0xFFFF;
constexpr std::uint8_t ListEnd = 0xFF;

// Counter k of member m: 0 when it does not lie inside the state.
std::uint32_t MemberCounter(const FGameState& state, std::int64_t member, std::uint32_t k) noexcept
{
    const std::int64_t offset = std::int64_t{StateLayout::CharacterRecords} +
                                std::int64_t{StateLayout::CharacterRecordBytes} * member +
                                StateLayout::CharacterCounters + 2 * std::int64_t{k};
    if (offset < 0)
        return 0;
    return ReadU16Le(state.Record(), static_cast<std::uint64_t>(offset)).value_or(0);
}

} // namespace

std::uint32_t GetRequirementPercent(const FGameState& state, std::int32_t member, std::int32_t entry,
                                    FByteSpan table) noexcept
{
    if (entry >= FirstGatedLearningEntry && (GetFlags8891(state) & LearningGateFlag) == 0)
        return 0;
    if (member < 0 || entry < 0)
        return 0; // no requirement of such an entry lies inside the table
    std::uint32_t sum = 0;
    std::uint32_t count = 0;
    for (std::uint32_t k = 0; k < LearningRequirementCount; ++k)
    {
        // 64-bit terms keep a large member or entry from wrapping back into the table.
        const std::uint64_t at = std::uint64_t{LearningRecordBytes} * static_cast<std::uint64_t>(member) +
                                 std::uint64_t{LearningEntryBytes} * static_cast<std::uint64_t>(entry) +
                                 2 * k;
        const std::optional<std::uint16_t> requirement = ReadU16Le(table, at);
        if (!requirement || *requirement == 0)
            continue;
        // Counted before the counter is looked at, so an unmet requirement still pulls the mean
        // down. Requirements 10, 20 and 0xFFFF with counters 5, 40 and 9 give (50 + 100 + 0) / 3 =
        // 50.
        ++count;
        const std::uint32_t counter = MemberCounter(state, member, k);
        if (counter != 0 && *requirement != NeverMet)
            sum += std::min<std::uint32_t>(100, counter * 100 / *requirement);
    }
    return count == 0 ? 0 : sum / count;
}

std::uint16_t GetLearnableMask(std::int32_t member, FByteSpan table) noexcept
{
    if (member < 0)
        return 0;
    const std::uint64_t list =
        std::uint64_t{LearningRecordBytes} * static_cast<std::uint64_t>(member) + LearnableListOffset;
    if (!RangeInside(table.size(), list, LearnableListBytes))
        return 0;
    const FByteSpan entries = table.subspan(static_cast<std::size_t>(list), LearnableListBytes);
    // Without an end byte the search stops at the span's end and gives 13.
    const auto learnable =
        static_cast<std::uint32_t>(std::find(entries.begin(), entries.end(), ListEnd) - entries.begin());
    // Three entries shift by 13 and leave 0xE000. With none the shift is 16, defined because the
    // operand is 32 bits wide, and the cast leaves 0.
    return static_cast<std::uint16_t>(0xFFFFu << (16 - learnable));
}

} // namespace Varnoth
