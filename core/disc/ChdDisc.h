#pragma once

// CHD disc images: the CHD's data, or its first data track, opened as a disc.

#include "core/base/Result.h"
#include "core/base/ByteSource.h"
#include "core/disc/Iso9660.h"

#include <memory>

namespace Varnoth
{

// Whether the source begins with the 8 bytes "MComprHD".
bool LooksLikeChd(const IByteSource& source);

// The disc in a CHD file: all of the logical data of a CHD of 2,048-byte units, or the first data track
// of a CHD of a CD (2,352 or 2,048 bytes a sector), with its first sector at byte 0.
TResult<FIso9660> OpenChdDisc(std::shared_ptr<const IByteSource> source);

} // namespace Varnoth
