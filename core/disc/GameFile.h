#pragma once

// The game's files read by directory and file number through the file index (external assets and mod
// files first), with the message every caller gives for a file the disc lacks.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <string_view>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// The exact bytes of file F of directory D (battle scenes and stages, effect sets); "the
// disc lacks file F of directory D" when the index has no record for it, the record holds no file
// (a size of 0 or less), or the number lies past what the index can name.
TResult<FBytes> ReadGameFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                             std::int64_t file);

// The whole 2,048-byte sectors of file F of directory D (the packed battle files are read this way);
// `missing` is the error when the index has no record for it or the record holds no file.
TResult<FBytes> ReadGameFileSectors(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                    std::int32_t file, std::string_view missing);

// Directory 1 holds the game's programs (Field, Battle, Movie, ...), the message font and the kernel's name
// tables, each packed with LZSS.
inline constexpr std::int32_t PackedProgramDirectory = 1;

// File F of directory 1 read as whole sectors and unpacked: `missing` when the index has no record for it
// or the record holds no file ("the disc lacks file F of directory 1" when none is given), the unpacker's
// fault as it is.
TResult<FBytes> ReadPackedProgram(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file,
                                  std::string_view missing);
TResult<FBytes> ReadPackedProgram(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file);

// The missing text of the readers of the Field program (its drawing tables, song table and movie cues).
inline constexpr std::string_view FieldProgramMissing = "the disc lacks the Field program";

} // namespace Varnoth
