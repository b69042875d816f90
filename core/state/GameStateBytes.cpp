/*
 * Reads and writes bytes, 16-bit words and 32-bit values of the state at a given offset, low part
 * first. The wider helpers are built from the narrower ones, so the byte pair holds the one check
 * for a missing state and for the record's end.
 */
#include "core/state/GameStateBytes.h"

namespace Varnoth
{

std::uint8_t ReadStateByte(const FGameState* state, std::uint64_t offset) noexcept
{
    if (state == nullptr || offset >= StateLayout::RecordBytes)
        return 0;
    return state->Record()[offset];
}

void WriteStateByte(FGameState* state, std::uint64_t offset, std::uint8_t value) noexcept
{
    if (state != nullptr && offset < StateLayout::RecordBytes)
        state->Record()[offset] = value;
}

std::uint16_t ReadStateWord(const FGameState* state, std::uint64_t offset) noexcept
{
    // Each half is checked by itself: a word at the record's last byte reads that byte as its low
    // half and 0 as its high half.
    return static_cast<std::uint16_t>(ReadStateByte(state, offset) | ReadStateByte(state, offset + 1) << 8);
}

void WriteStateWord(FGameState* state, std::uint64_t offset, std::uint16_t value) noexcept
{
    WriteStateByte(state, offset, static_cast<std::uint8_t>(value));
    WriteStateByte(state, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

std::uint32_t ReadStateQuad(const FGameState* state, std::uint64_t offset) noexcept
{
    return static_cast<std::uint32_t>(ReadStateWord(state, offset)) |
           static_cast<std::uint32_t>(ReadStateWord(state, offset + 2)) << 16;
}

void WriteStateQuad(FGameState* state, std::uint64_t offset, std::uint32_t value) noexcept
{
    WriteStateWord(state, offset, static_cast<std::uint16_t>(value));
    WriteStateWord(state, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace Varnoth
