#pragma once

// Opening a player's disc image: a cue sheet, a raw image of 2,352-byte sectors or 2,448-byte frames, a
// 2,048-byte ISO or IMG image, or a CHD file. Only the extension ".cue" is looked at; every other file is
// judged by its content.

#include "core/base/Result.h"
#include "core/base/ByteSource.h"
#include "core/disc/Iso9660.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace Varnoth
{

// The opened disc, with no attachments and no directory entries.
TResult<FIso9660> OpenDiscImage(const std::filesystem::path& path);

// Whether the 12 bytes at the offset are the CD sync pattern; a failed read counts as no pattern.
bool HasSyncPattern(const IByteSource& source, std::uint64_t offset);

} // namespace Varnoth
