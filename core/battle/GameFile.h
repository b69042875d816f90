#pragma once

// The exact bytes of file F of directory D, through the file index (external assets and mod files
// first). Battle scenes and stages are read this way, once per battle.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// "the disc lacks file F of directory D" when the index has no record for it, the record holds no file
// (a size of 0 or less), or the number lies past what the index can name.
TResult<FBytes> ReadGameFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                             std::int64_t file);

} // namespace Varnoth
