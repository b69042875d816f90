#pragma once

// The sound driver's tables, copied out of the game's own boot executable at the console addresses where
// the console driver keeps them: the pitch table, the octave table, the command lengths, the reverb
// work-area sizes, the ten reverb presets and the silent block. They are never typed in here; a disc
// whose executable does not hold them has no sound.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/sound/SoundProcessorPort.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

struct FBootExecutable;

// Where each part lies in the 7,116-byte copy.
inline constexpr std::size_t SoundPitchTableOffset = 0;
inline constexpr std::size_t SoundPitchTableRows = 12;     // semitone within the octave
inline constexpr std::size_t SoundPitchTableColumns = 256; // 1/256-semitone steps
inline constexpr std::size_t SoundPitchTableBytes = 2 * SoundPitchTableRows * SoundPitchTableColumns;
inline constexpr std::size_t SoundOctaveTableOffset = 6144;
inline constexpr std::size_t SoundOctaveTableBytes = 128;
inline constexpr std::size_t SoundCommandLengthsOffset = 6272;
inline constexpr std::size_t SoundWorkAreaSizesOffset = 6400;

// Where the console driver keeps them.
inline constexpr std::uint32_t SoundPitchTableAddress = 0x80050BF0;
inline constexpr std::uint32_t SoundOctaveTableAddress = 0x80050B78;
inline constexpr std::uint32_t SoundCommandLengthsAddress = 0x80050824;
inline constexpr std::uint32_t SoundWorkAreaSizesAddress = 0x800508E8;
// A preset's work-area start is the low 16 bits of its 4-byte entry here; its 32 registers follow the
// first 4 bytes of its 68-byte record at the second address.
inline constexpr std::uint32_t SoundPresetWorkAreaStartsAddress = 0x80058E70;
inline constexpr std::uint32_t SoundPresetRecordsAddress = 0x80058EC0;
inline constexpr std::uint32_t SoundPresetRecordBytes = 68;
inline constexpr std::uint32_t SoundStartupBlockSourceAddress = 0x80058E48;

class FSoundDriverTables
{
  public:
    FSoundDriverTables() = default;
    explicit FSoundDriverTables(const FSoundDriverTableBytes& bytes) : Data(bytes) {}

    // Row `semitone` (0-11), column `fraction` (0-255): the pitch register value for the octave whose
    // shift is 0.
    std::uint16_t PitchEntry(std::uint32_t semitone, std::uint32_t fraction) const noexcept
    {
        return LoadU16Le(Data.data() + SoundPitchTableOffset +
                         2 * ((semitone % SoundPitchTableRows) * SoundPitchTableColumns + (fraction & 0xFF)));
    }
    // Octave × 16 + semitone within the octave, for semitone numbers 0-127.
    std::uint8_t OctaveByte(std::uint32_t semitone) const noexcept
    {
        return Data[SoundOctaveTableOffset + (semitone & 0x7F)];
    }
    // The whole length, opcode included, of command 0x80-0xFF.
    std::uint8_t CommandLength(std::uint8_t command) const noexcept
    {
        return Data[SoundCommandLengthsOffset + (command & 0x7F)];
    }
    // The reverb work area of preset 0-9, in bytes, as the executable holds it (signed).
    std::int32_t WorkAreaSize(std::uint32_t preset) const noexcept
    {
        return LoadI32Le(Data.data() + SoundWorkAreaSizesOffset + 4 * (preset % SoundReverbPresetCount));
    }

    const FSoundDriverTableBytes& Bytes() const noexcept { return Data; }

  private:
    FSoundDriverTableBytes Data{};
};

// The seven parts out of the executable: "the executable holds no sound driver" when any of them lies
// outside its loaded text, "the sound driver's octave table is not the one this port knows" when an
// octave byte names a semitone above 11.
TResult<FSoundDriverTables> ReadSoundDriverTables(const FBootExecutable& executable);

} // namespace Varnoth
