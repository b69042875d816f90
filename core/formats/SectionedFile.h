#pragma once

// Sectioned files: a 32-bit count N, N 32-bit offsets from the file's start, then the LZSS streams that
// the offsets point at. Sections are numbered from 1 and have no end of their own: a section runs to the
// file's end and its stream stops at its own size word.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{

// The section count when the bytes have the shape of a sectioned file (1 to 64 sections, the offset table
// inside the file, offsets that never decrease, start after the table and lie inside the file); nothing
// otherwise. The texture-capture catalogue tries every section of a file whose kind it does not know.
std::optional<std::uint32_t> CountLzssSections(FByteSpan bytes);

// Section k (from 1) decompressed. Unlike CountLzssSections this accepts any count and unordered offsets,
// as the game's own loaders do.
TResult<FBytes> ReadLzssSection(FByteSpan bytes, std::uint32_t section);

} // namespace Varnoth
