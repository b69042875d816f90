#pragma once

// The sound driver's tables, built in code. The reverb presets and the start-up block are what the port
// reads; the pitch, octave, command-length and work-area tables complete what the driver reads. Parts
// left unset are a filler of one's choosing (so that a reader of the wrong bytes shows).
//
// The tables go either straight into the driver's 7,116-byte copy (Build) or into a fixture executable
// at the console addresses where the game's executable holds them (WriteTo), with the same result: the
// console's octave table is 128 bytes long and its last 8 lie under the first 8 of the pitch table, and
// Build lays the parts over each other in the same order as the executable does.

#include "core/sound/SoundDriverTables.h"
#include "core/sound/SoundProcessorPort.h"
#include "core/sound/SoundReverb.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth::Test
{

class FGameExecutableBuilder;

struct FReverbPreset
{
    std::uint16_t WorkAreaStart = 0; // 8-byte units
    std::array<std::uint16_t, SoundReverbRegisterCount> Registers{};
};

// Text enough, from the fixture executables' load address, to hold every table.
inline constexpr std::uint32_t SoundDriverTextBytes = 0x4A000;

using FPitchTable = std::array<std::uint16_t, SoundPitchTableRows * SoundPitchTableColumns>;

struct FSoundDriverTableBuilder
{
    std::array<FReverbPreset, SoundReverbPresetCount> Presets{};
    FSoundBlock StartupBlock{};
    std::uint8_t Filler = 0;
    std::optional<FPitchTable> PitchTable; // row-major: semitone, then 1/256 step
    std::optional<std::array<std::uint8_t, SoundOctaveTableBytes>> OctaveTable;
    std::optional<std::array<std::uint8_t, 128>> CommandLengths;
    std::optional<std::array<std::int32_t, SoundReverbPresetCount>> WorkAreaSizes;

    FSoundDriverTableBytes Build() const;
    FSoundDriverTables BuildTables() const { return FSoundDriverTables(Build()); }
    // Writes every part (and the filler between them) into the executable's text, as far as it reaches.
    void WriteTo(FGameExecutableBuilder& executable) const;
};

// Presets whose words all differ from each other and from every other preset's (preset p's word w is
// 0x100 × (p + 1) + w + 1), for checking which word goes where.
FSoundDriverTableBuilder NumberedPresets();

// Every part set: numbered presets, a silent looping start-up block, an equal-tempered pitch table
// (0x1000 at semitone 0 of the octave whose shift is 0), the octave table of semitones 0-127, command
// lengths of one plus their operands (1 for the bytes that are no command) and work areas of our own
// choosing (preset 0 the smallest).
FSoundDriverTableBuilder FullDriverTables();

// A room reverb whose every register is in use: both reflections, four combs and two all-passes on each
// side, in a 0x6000-byte work area at the top of sound RAM, with audible volumes.
FReverbPreset BusyReverbPreset();

} // namespace Varnoth::Test
