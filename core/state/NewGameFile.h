#pragma once

// The new-game file: file 3 of directory 16, whose first 9,048 bytes are the state block a new game
// starts from, its names written as glyph codes ended by code 15.

#include "core/base/Result.h"
#include "core/state/GameRecord.h"

#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FMessageTableSet;

inline constexpr std::int32_t NewGameFileDirectory = 16;
inline constexpr std::int32_t NewGameFileNumber = 3;
inline constexpr std::uint16_t NewGameNameEndCode = 15;
inline constexpr std::uint8_t NewGameHeaderByte = 6;

// A new record (all zero) whose block is the file's first 9,048 bytes, its names turned into text
// through the glyph map, and its header byte 6. No more than 9,048 bytes are read, whatever size the
// index gives the file. Fails with "the disc lacks the new-game file", "the new-game file is too short",
// the read's own fault or the first name's glyph fault.
TResult<FGameRecord> ReadNewGameFile(const FIso9660& disc, const FDiscFileIndex& index,
                                     const FMessageTableSet& glyphMap);

} // namespace Varnoth
