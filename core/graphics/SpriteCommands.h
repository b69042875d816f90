#pragma once

// The sprite sequence machine's commands 0x80-0xFF: one plain table of handler functions, filled by the
// families in SpriteCommands*.cpp. The stepper (FSpriteEngine::StepOwnSequence) and RunCommand both
// dispatch through it; a handler learns from its context which of the two called it, because the
// stepper's own commands (jumps, calls, waits, ends) act only there.

#include "core/graphics/SpriteEngine.h"

#include <array>
#include <cstdint>

namespace Varnoth::SpriteCommands
{

// What the stepper does after a command.
enum class EFlow : std::uint8_t
{
    Advance,  // the command's length is added to Pc; the program goes on while the sprite does not wait
    Continue, // the command set Pc itself; the program goes on while the sprite does not wait
    Stop,     // the step ends
};

struct FContext
{
    FSpriteEngine& Engine;
    FSprite& Sprite;
    std::uint8_t Code;
    const FSpriteOperands& Operands;
    bool Stepping; // called by the engine's own stepper, not through RunCommand

    std::int32_t O0s() const noexcept { return static_cast<std::int8_t>(Operands.O0); }
    std::int32_t O1s() const noexcept { return static_cast<std::int8_t>(Operands.O1); }
    std::int32_t O2s() const noexcept { return static_cast<std::int8_t>(Operands.O2); }
    std::int32_t S16() const noexcept { return static_cast<std::int16_t>(Operands.O0 | (Operands.O1 << 8)); }
    std::int32_t S24() const noexcept
    {
        return static_cast<std::int32_t>(
            Operands.O0 | (Operands.O1 << 8) |
            (static_cast<std::uint32_t>(static_cast<std::int8_t>(Operands.O2)) << 16));
    }
    // Fault 1 with the command's code: a command without what it needs.
    EFlow Unsupported() const
    {
        Engine.SetFault(SpriteFault::Unsupported, Code);
        return EFlow::Advance;
    }
};

using FHandler = EFlow (*)(FContext&);
using FTable = std::array<FHandler, 128>;

// The table, built once on first use.
const FTable& Table();

inline FHandler& Slot(FTable& table, std::uint8_t code)
{
    return table[static_cast<std::size_t>(code - 0x80)];
}

// A command's length by its range: 0x80-0x9F one byte, 0xA0-0xC7 two, 0xC8-0xF0 three, 0xF1-0xFF four.
constexpr std::uint32_t CommandLength(std::uint8_t code) noexcept
{
    return code < 0xA0 ? 1 : code < 0xC8 ? 2 : code < 0xF1 ? 3 : 4;
}

// The families.
void AddFlowCommands(FTable& table);       // ends, holds, restarts, jumps, calls, loops, waits, frames
void AddMotionCommands(FTable& table);     // speeds, gravity, moves, random steps, positions
void AddAppearanceCommands(FTable& table); // files, colours, blending, rotations, scales, models
void AddArithmeticCommands(FTable& table); // the register file, the stack and data blocks
void AddLinkCommands(FTable& table);       // spawns, groups, links, reference points, sounds

} // namespace Varnoth::SpriteCommands
