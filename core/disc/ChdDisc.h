#pragma once

// CHD disc images: the CHD's data, or its first data track, opened as a disc.

#include "core/base/Result.h"
#include "core/disc/ByteSource.h"
#include "core/disc/Iso9660.h"

#include <memory>

namespace Varnoth
{

// Whether the source begins with the 8 bytes "MComprHD".
bool LooksLikeChd(const IByteSource& source);

TResult<FIso9660> OpenChdDisc(std::shared_ptr<const IByteSource> source);

} // namespace Varnoth
