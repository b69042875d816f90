#pragma once

// The field's sprite files: a map's sprite section split into its parsed files, and one sprite file read
// from the disc (plain, or packed with LZSS). Both are pure functions of their input.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/graphics/SpriteFile.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// Each file of the answer owns a copy of its bytes, so files that name one offset copy its bytes again:
// a section may claim as many files of its last bytes as its table has room for. The answer holds at most
// this many copies of the section's bytes, which leaves room for every one of the field's 32 sprite slots
// to name the same file.
inline constexpr std::uint64_t SpriteSectionCopyLimit = 32;

// One parsed file per entry of the section's offsets table, in table order. A file runs from its offset
// to the next greater offset or the section's end; files that name the same offset share one parse (they
// are copies of the first file parsed there). A section whose files would hold more than
// SpriteSectionCopyLimit copies of its bytes is refused.
TResult<std::vector<FSpriteFile>> ParseSpriteSection(FByteSpan section);

// Whether a stored sprite file is plain: at least 4 bytes whose first word is 3. Otherwise it is packed.
bool IsPlainSpriteFile(FByteSpan bytes) noexcept;

// Sprite file `file` of disc directory `directory`: parsed as it is when its first word is 3 (and it holds
// 4 bytes), else unpacked first.
TResult<FSpriteFile> LoadSpriteFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                    std::int32_t file);

} // namespace Varnoth
