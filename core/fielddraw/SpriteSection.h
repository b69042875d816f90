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

// One parsed file per entry of the section's offsets table, in table order. A file runs from its offset
// to the next greater offset or the section's end; files that name the same offset share one parse.
TResult<std::vector<FSpriteFile>> ParseSpriteSection(FByteSpan section);

// Sprite file `file` of disc directory `directory`: parsed as it is when its first word is 3 (and it holds
// 4 bytes), else unpacked first.
TResult<FSpriteFile> LoadSpriteFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                    std::int32_t file);

} // namespace Varnoth
