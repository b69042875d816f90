#pragma once

// The rules' reads and writes of the game state at the console's offsets (counting the state's 5-byte
// header). The rules name offsets that the accessors of the kernel do not; these reach only bytes inside
// the record: a read outside it (or without a linked state) gives 0 and a write there does nothing.

#include "core/state/GameState.h"

#include <cstdint>

namespace Varnoth
{

std::uint8_t ReadStateByte(const FGameState* state, std::uint64_t offset) noexcept;
void WriteStateByte(FGameState* state, std::uint64_t offset, std::uint8_t value) noexcept;
std::uint16_t ReadStateWord(const FGameState* state, std::uint64_t offset) noexcept;
void WriteStateWord(FGameState* state, std::uint64_t offset, std::uint16_t value) noexcept;

// Where the rules find a character's, a gear's and a party record's bytes.
constexpr std::uint64_t CharacterRecordOffset(std::uint64_t character) noexcept
{
    return StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * character;
}
constexpr std::uint64_t GearRecordOffset(std::uint64_t gear) noexcept
{
    return StateLayout::GearRecords + StateLayout::GearRecordBytes * gear;
}
constexpr std::uint64_t PartyRecordOffset(std::uint64_t character) noexcept
{
    return StateLayout::PartyRecords + StateLayout::PartyRecordBytes * character;
}

} // namespace Varnoth
