#pragma once

// Loading a sound-effect set from the disc, shared by the sound session (the resident set, file 168 of
// directory 4), the world map (file N + 6 of directory 36) and the field movies' cue effects (file
// N + 277 of directory 28).

#include "core/base/Result.h"
#include "core/sound/SoundFiles.h"

#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// File N of directory D read exactly (external assets and mod files first) and parsed as a seds effect
// set. "the disc lacks file N of directory D" when the index has no record for it or the record holds no
// bytes; otherwise the read's or the parser's error.
TResult<FSoundSequence> LoadSedsFile(const FIso9660& disc, const FDiscFileIndex& index,
                                     std::int32_t directory, std::int32_t file);

} // namespace Varnoth
