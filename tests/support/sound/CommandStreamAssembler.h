#pragma once

// Command streams for fixture songs and effect sets, written note by note and command by command. The
// assembler writes exactly what it is given, so that tests can build broken streams as easily as whole
// ones; SoundCommandStream.h says what is whole.

#include "core/base/Bytes.h"

#include <cstdint>
#include <initializer_list>

namespace Varnoth::Test
{

class FCommandStreamAssembler
{
  public:
    // A note: the note's volume byte (0-127), the key within the octave (0-11) and a length index (1-18)
    // of the note length table.
    FCommandStreamAssembler& Note(std::uint8_t volume, std::uint8_t key, std::uint8_t lengthIndex);
    // A note with length index 0 and an explicit length byte.
    FCommandStreamAssembler& NoteOfLength(std::uint8_t volume, std::uint8_t key, std::uint8_t ticks);
    // A note of `ticks`: by the length table's index when it holds that length, else explicitly.
    FCommandStreamAssembler& NoteTicks(std::uint8_t volume, std::uint8_t key, std::uint8_t ticks);
    // A note's two bytes as they are (the second need not be a valid key and length).
    FCommandStreamAssembler& RawNote(std::uint8_t volume, std::uint8_t keyAndLength);

    // A command byte and its operands, as many as given.
    FCommandStreamAssembler& Command(std::uint8_t command, std::initializer_list<std::uint8_t> operands = {});
    FCommandStreamAssembler& Rest(std::uint8_t ticks) { return Command(0x80, {ticks}); }
    FCommandStreamAssembler& Tie(std::uint8_t ticks) { return Command(0x81, {ticks}); }
    FCommandStreamAssembler& LoopPoint() { return Command(0x91); }
    FCommandStreamAssembler& End() { return Command(0x90); }

    FCommandStreamAssembler& Bytes(FByteSpan bytes);

    std::size_t Size() const noexcept { return Stream.size(); }
    const FBytes& Written() const noexcept { return Stream; }
    FBytes Take() { return std::move(Stream); }
    operator FBytes() const { return Stream; }

  private:
    FBytes Stream;
};

} // namespace Varnoth::Test
