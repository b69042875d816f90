#pragma once

// Reads and writes of the game state at offsets that the named accessors do not cover (counting the
// state's 5-byte header), and where each character's, gear's and party record lies: the one set of
// record helpers for every area that names the state's bytes by offset. The byte helpers reach only bytes
// inside the record: a read outside it (or without a state) gives 0 and a write there does nothing.

#include "core/base/Bytes.h"
#include "core/state/GameState.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{

std::uint8_t ReadStateByte(const FGameState* state, std::uint64_t offset) noexcept;
void WriteStateByte(FGameState* state, std::uint64_t offset, std::uint8_t value) noexcept;
std::uint16_t ReadStateWord(const FGameState* state, std::uint64_t offset) noexcept;
void WriteStateWord(FGameState* state, std::uint64_t offset, std::uint16_t value) noexcept;
// A 32-bit value as two words, low word first.
std::uint32_t ReadStateQuad(const FGameState* state, std::uint64_t offset) noexcept;
void WriteStateQuad(FGameState* state, std::uint64_t offset, std::uint32_t value) noexcept;

// Where field `field` of character k's, gear g's and party record k's bytes lies, in 64-bit arithmetic
// that wraps: an index taken from a negative number lands far past the record, where every range check
// refuses it.
constexpr std::uint64_t CharacterRecordOffset(std::uint64_t character, std::uint64_t field = 0) noexcept
{
    return StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * character + field;
}
constexpr std::uint64_t GearRecordOffset(std::uint64_t gear, std::uint64_t field = 0) noexcept
{
    return StateLayout::GearRecords + StateLayout::GearRecordBytes * gear + field;
}
constexpr std::uint64_t PartyRecordOffset(std::uint64_t character, std::uint64_t field = 0) noexcept
{
    return StateLayout::PartyRecords + StateLayout::PartyRecordBytes * character + field;
}

// Character k's or gear g's whole record inside a state record's bytes (an FByteSpan or an
// FMutableByteSpan), or none when the index is negative or the record does not lie wholly inside them.
template <class TSpan> std::optional<TSpan> CharacterRecordIn(TSpan record, std::int32_t character) noexcept
{
    if (character < 0)
        return std::nullopt;
    const std::uint64_t at = CharacterRecordOffset(static_cast<std::uint64_t>(character));
    if (!RangeInside(record.size(), at, StateLayout::CharacterRecordBytes))
        return std::nullopt;
    return record.subspan(static_cast<std::size_t>(at), StateLayout::CharacterRecordBytes);
}
template <class TSpan> std::optional<TSpan> GearRecordIn(TSpan record, std::int32_t gear) noexcept
{
    if (gear < 0)
        return std::nullopt;
    const std::uint64_t at = GearRecordOffset(static_cast<std::uint64_t>(gear));
    if (!RangeInside(record.size(), at, StateLayout::GearRecordBytes))
        return std::nullopt;
    return record.subspan(static_cast<std::size_t>(at), StateLayout::GearRecordBytes);
}

} // namespace Varnoth
