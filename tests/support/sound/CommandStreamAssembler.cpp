/*
 * Appends notes and commands to one byte vector, each call returning the assembler so that calls
 * chain. The note writers all go through RawNote, which holds the two-byte layout; a third byte
 * follows when the length is explicit. Nothing is checked: a key and length too large for their
 * shared byte are cut to its low eight bits.
 */
#include "tests/support/sound/CommandStreamAssembler.h"

#include "core/sound/SoundCommandStream.h"

#include <algorithm>

namespace Varnoth::Test
{

FCommandStreamAssembler& FCommandStreamAssembler::RawNote(std::uint8_t volume, std::uint8_t keyAndLength)
{
    Stream.push_back(volume);
    Stream.push_back(keyAndLength);
    return *this;
}

FCommandStreamAssembler& FCommandStreamAssembler::Note(std::uint8_t volume, std::uint8_t key,
                                                       std::uint8_t lengthIndex)
{
    // Key 0 with index 9 gives 9, and each further key adds SoundNoteLengthCount.
    return RawNote(volume, static_cast<std::uint8_t>(key * SoundNoteLengthCount + lengthIndex));
}

FCommandStreamAssembler& FCommandStreamAssembler::NoteOfLength(std::uint8_t volume, std::uint8_t key,
                                                               std::uint8_t ticks)
{
    RawNote(volume, static_cast<std::uint8_t>(key * SoundNoteLengthCount));
    Stream.push_back(ticks);
    return *this;
}

FCommandStreamAssembler& FCommandStreamAssembler::NoteTicks(std::uint8_t volume, std::uint8_t key,
                                                            std::uint8_t ticks)
{
    // The search skips entry 0, because index 0 announces an explicit length byte; the index is
    // still counted from the table's start, so a match gives 1 or more.
    const auto at = std::find(SoundNoteLengths.begin() + 1, SoundNoteLengths.end(), ticks);
    if (ticks == 0 || at == SoundNoteLengths.end())
        return NoteOfLength(volume, key, ticks);
    return Note(volume, key, static_cast<std::uint8_t>(at - SoundNoteLengths.begin()));
}

FCommandStreamAssembler& FCommandStreamAssembler::Command(std::uint8_t command,
                                                          std::initializer_list<std::uint8_t> operands)
{
    Stream.push_back(command);
    Stream.insert(Stream.end(), operands.begin(), operands.end());
    return *this;
}

FCommandStreamAssembler& FCommandStreamAssembler::Bytes(FByteSpan bytes)
{
    Stream.insert(Stream.end(), bytes.begin(), bytes.end());
    return *this;
}

} // namespace Varnoth::Test
