#pragma once

// The command streams that song tracks and effect channels play: notes (bytes 0x00-0x7F, each followed by
// a key-and-length byte and, for length index 0, an explicit length) and 97 commands (0x80-0xFF) with a
// fixed number of operand bytes each. The sound files are checked stream by stream before anything plays
// them, so that the sequencer never reads past the end of a file.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

// Commands that end a stream: the end of a track (which may loop back) and the jump into an effect
// channel. A stream is whole when it reaches one of them.
inline constexpr std::uint8_t SoundCommandEnd = 0x90;
inline constexpr std::uint8_t SoundCommandJumpToChannel = 0x9E;
inline constexpr std::uint8_t SoundCommandTimeSignature = 0x97;

// A note's second byte is key × 19 + length index, the key 0-11 within the octave.
inline constexpr std::uint32_t SoundNoteLengthCount = 19;
inline constexpr std::uint8_t SoundHighestKeyAndLength = 12 * SoundNoteLengthCount - 1; // 227

// The note lengths in sequencer ticks (48 make a quarter note), by length index; index 0 means that an
// explicit length byte follows the note.
inline constexpr std::array<std::uint8_t, SoundNoteLengthCount> SoundNoteLengths = {
    0, 192, 144, 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 9, 8, 6, 4, 3, 2};

// The operand bytes of command `command` (0x80-0xFF), or none for a byte that is no command (and for a
// byte below 0x80, which is a note).
std::optional<std::uint32_t> SoundCommandOperandCount(std::uint8_t command) noexcept;

// Whether the command stream that starts at `start` reaches 0x90 or 0x9E with every note and command
// whole inside the bytes: no byte that is no command, no key-and-length byte above 227, no last operand
// at or past the end, no time signature with a note value of 0.
bool IsWholeCommandStream(FByteSpan bytes, std::uint64_t start);

// The same answer for many starts in one file, each byte's verdict worked out once: a file whose channels
// all start in one long stream is checked in time proportional to its size, not to size × channels.
class FCommandStreamChecker
{
  public:
    explicit FCommandStreamChecker(FByteSpan bytes);

    bool IsWhole(std::uint64_t start);

  private:
    enum class EVerdict : std::uint8_t
    {
        Unknown,
        Whole,
        Broken,
    };

    FByteSpan Bytes;
    std::vector<EVerdict> Verdicts; // by start position
    std::vector<std::size_t> Path;  // positions met on the walk that is being decided
};

} // namespace Varnoth
