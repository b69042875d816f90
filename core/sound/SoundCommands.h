#pragma once

// The command-stream interpreter's 97 commands (0x80-0xFF): one plain table of handler functions, filled
// by the families in SoundCommands*.cpp. FSoundDriver::RunCommand carries out the commands of flow,
// time, song volume, gate and modes and the player-wide voice switches itself and passes every other
// byte to FSoundDriver::RunVoiceCommand, which carries out the instrument, envelope, pitch, volume, pan
// and modulator commands; each entry says which of the two owns it.

#include "core/sound/SoundDriver.h"

#include <array>
#include <cstdint>

namespace Varnoth::SoundCommands
{

// Byte i past the cursor. The streams were checked whole, so every operand lies inside the bytes; a read
// past them gives 0 all the same.
inline std::uint8_t OperandAt(const FSoundCursor& cursor, std::uint32_t i) noexcept
{
    const std::uint64_t at = std::uint64_t{cursor.Position} + i;
    return cursor.Data && at < cursor.Size ? cursor.Data[at] : 0;
}

// A modulator's period operand p as the modulators count it: p + p² / 64 driver ticks.
inline std::uint16_t ModulatorPeriodOf(std::uint8_t p) noexcept
{
    return static_cast<std::uint16_t>(p + p * p / 64);
}

struct FContext
{
    FSoundDriver& Driver;
    FSoundPlayer& Player;
    FSoundTrack& Track;
    FSoundCursor Cursor; // after the opcode
    std::uint8_t Code;

    std::uint8_t Operand(std::uint32_t i) const noexcept { return OperandAt(Cursor, i); }
    std::int32_t SignedOperand(std::uint32_t i) const noexcept
    {
        return static_cast<std::int8_t>(Operand(i));
    }
    // The cursor past `operands` operand bytes.
    FSoundCursor After(std::uint32_t operands) const noexcept
    {
        FSoundCursor next = Cursor;
        next.Position += operands;
        return next;
    }
    // The track ends (FSoundDriver::EndTrack); the cursor stays where the command left it.
    FSoundCursor EndTrack(std::uint32_t operands = 0) const
    {
        Driver.EndTrack(Track);
        return After(operands);
    }
};

using FHandler = FSoundCursor (*)(FContext&);

struct FEntry
{
    FHandler Handler = nullptr;
    bool VoiceCommand = false; // carried out by RunVoiceCommand
};

using FTable = std::array<FEntry, 128>;

// The table, built once on first use.
const FTable& Table();

inline void Set(FTable& table, std::uint8_t code, FHandler handler, bool voiceCommand = false)
{
    table[static_cast<std::size_t>(code - 0x80)] = {handler, voiceCommand};
}

// The families.
void AddFlowCommands(FTable& table);      // rests, ties, loops, ends, jumps, effects from a stream
void AddTimeCommands(FTable& table);      // time signature, position, tempo, rate, markers, song volume
void AddNoteCommands(FTable& table);      // octaves, gate, legato, percussion, instruments, voices
void AddEnvelopeCommands(FTable& table);  // envelope modes, rates and sustain level
void AddPitchCommands(FTable& table);     // detune, slides, portamento; track volume and pan
void AddModulatorCommands(FTable& table); // vibrato, tremolo, pan modulation and the general modulators

// Values shared by the families.
inline constexpr std::uint32_t LoopFrames = 4;

} // namespace Varnoth::SoundCommands
