/*
 * Builds game states by writing test values straight into the state's record bytes, and counts
 * steps of the random generator. The record helpers return views into the state, so a write
 * through them changes it at once. MakePartyState writes the members first, then the masks and
 * slots; the draw helpers share no state with it and work on seeds passed by value.
 */
#include "tests/support/state/PartyFixtures.h"

#include "core/base/Bytes.h"
#include "core/state/GameRandom.h"
#include "tests/support/state/StateFixtures.h"

#include <limits>

namespace Varnoth::Test
{

namespace
{

void Put16(FMutableByteSpan record, std::size_t at, std::uint16_t value)
{
    // Low byte first, whatever the host's byte order.
    record[at] = static_cast<std::uint8_t>(value);
    record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(FMutableByteSpan record, std::size_t at, std::uint32_t value)
{
    Put16(record, at, static_cast<std::uint16_t>(value));
    Put16(record, at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace

FMutableByteSpan GearRecordOf(FGameState& state, std::int32_t gear)
{
    // The index is not checked here, so callers pass a valid gear; WriteTestMember tests it
    // beforehand.
    const std::size_t at =
        StateLayout::GearRecords + StateLayout::GearRecordBytes * static_cast<std::size_t>(gear);
    return state.Record().subspan(at, StateLayout::GearRecordBytes);
}

FMutableByteSpan PartyRecordOf(FGameState& state, std::int32_t character)
{
    const std::size_t at =
        StateLayout::PartyRecords + StateLayout::PartyRecordBytes * static_cast<std::size_t>(character);
    return state.Record().subspan(at, StateLayout::PartyRecordBytes);
}

void WriteTestMember(FGameState& state, const FTestMember& m)
{
    const FMutableByteSpan character = CharacterRecordOf(state, m.Character);
    Put16(character, 76, m.Hp);
    Put16(character, 78, m.HpMax);
    Put16(character, 80, m.Ep);
    Put16(character, 82, m.EpMax);
    character[86] = m.Character;
    for (std::size_t i = 0; i < m.Stats.size(); ++i)
        character[88 + i] = m.Stats[i];
    character[98] = m.Level;
    character[99] = m.SecondLevel;
    character[StateLayout::CharacterGear] = m.Gear;
    // A number from GearCount up, such as 255 for none, is still stored in the character but has
    // no record to fill. Two members with the same gear write the same record, and the later one's
    // values remain.
    if (m.Gear < StateLayout::GearCount)
    {
        const FMutableByteSpan gear = GearRecordOf(state, m.Gear);
        Put16(gear, 56, m.Fuel);
        Put16(gear, 58, m.FuelMax);
        Put32(gear, 96, m.GearHp);
        Put32(gear, 100, m.GearHpMax);
        gear[152] = m.GearSpeed;
    }
    const FMutableByteSpan party = PartyRecordOf(state, m.Character);
    Put16(party, 2, m.LearnedEthers);
    Put16(party, 4, m.RankWord);
    party[23] = m.StageByte;
}

FGameState MakePartyState(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots)
{
    FGameState state;
    std::uint16_t mask = 0;
    for (const FTestMember& m : members)
    {
        WriteTestMember(state, m);
        // Characters 2 and 5 give 0x0024. The AND keeps the shift within the 16 bits of the mask.
        mask = static_cast<std::uint16_t>(mask | (1u << (m.Character & 15)));
    }
    SetMemberMaskA(state, mask);
    SetMemberMaskB(state, mask);
    SetPartySlots(state, slots);
    return state;
}

void SetStateItem(FGameState& state, std::int32_t list, std::size_t entry, std::uint8_t item,
                  std::uint8_t count)
{
    // Item numbers and counts lie in two parallel spans, so both writes must use the same list and
    // entry.
    GetStateSpan(state, list)[entry] = item;
    GetStateSpanAlt(state, list)[entry] = count;
}

std::uint32_t SeedAfterDraws(std::uint32_t seed, std::uint32_t draws)
{
    for (std::uint32_t i = 0; i < draws; ++i)
        AdvanceRandomSeed(seed);
    return seed;
}

std::uint32_t NthDraw(std::uint32_t seed, std::uint32_t n)
{
    // The draw is taken from the seed after its n-th step: a seed of 0x8001ABCD gives 1, as bit 31
    // is dropped.
    return (SeedAfterDraws(seed, n) >> 16) & 0x7FFF;
}

std::uint32_t DrawsBetween(std::uint32_t from, std::uint32_t to, std::uint32_t limit)
{
    // Compares before advancing, so equal seeds give 0 even with a limit of 0; the limit itself is
    // still tried.
    for (std::uint32_t n = 0; n <= limit; ++n)
    {
        if (from == to)
            return n;
        AdvanceRandomSeed(from);
    }
    return std::numeric_limits<std::uint32_t>::max();
}

} // namespace Varnoth::Test
