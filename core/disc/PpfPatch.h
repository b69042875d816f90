#pragma once

// PPF 3.0 patches against a raw image of 2,352-byte sectors. A fan translation ships its movies this
// way; the system never rewrites the image but patches each sector in memory as it is read.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/base/ByteSource.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth
{

class FIso9660;

// One pair of the sector index: a patched sector and the patch-file offset of the first record that
// touches it.
struct FPpfSectorEntry
{
    std::uint32_t Sector = 0;
    std::uint64_t FirstRecordOffset = 0;
};

// The outcome of indexing a patch's records.
struct FPpfSectorIndex
{
    std::vector<FPpfSectorEntry> Entries; // increasing sector order, one per patched sector
    bool Valid = true;                    // false when the records could not be walked
};

// A loaded patch, shared by the disc it is attached to and the mods subsystem. The index is built on its
// own task; the first sector read that needs it waits for it.
struct FPpfPatch
{
    std::unique_ptr<const IByteSource> Source; // the patch file, read by ApplyPpfPatches
    FBytes BlockCheck;                         // image bytes 37,664 to 38,687; empty when the patch has none
    std::uint64_t BodyStart = 0;
    std::uint64_t BodyEnd = 0;
    bool HasUndo = false;
    std::shared_future<FPpfSectorIndex> Index;
};

// Opens the patch file twice (one source for the patch, one for its indexing task), reads its header and
// starts indexing it on another thread.
TResult<std::shared_ptr<FPpfPatch>> ReadPpfPatch(const std::filesystem::path& path);

// The same over two sources of the same patch bytes; `name` stands for the path in error texts.
TResult<std::shared_ptr<FPpfPatch>> OpenPpfPatch(std::unique_ptr<const IByteSource> source,
                                                 std::unique_ptr<const IByteSource> indexSource,
                                                 std::string_view name);

// The sector index of the records in [bodyStart, bodyEnd). Records out of order, a failed read or stray
// bytes before the end give an empty, invalid index: the patch then changes nothing.
FPpfSectorIndex IndexPpfPatch(const IByteSource& source, std::uint64_t bodyStart, std::uint64_t bodyEnd,
                              bool hasUndo);

// True when the patch has no block check, or the disc stores 2,352-byte sectors and its sector 16 holds
// the block check from its byte 32.
bool PpfBlockCheckMatches(const FPpfPatch& patch, const FIso9660& disc);

// Applies every record that touches the sector to the span of that sector's stored bytes (the span
// starts at the sector's first byte and may be shorter than a sector). Waits for the index. A sector the
// index does not list (or an index that could not be built) is left as it is. An error when a record that
// touches the sector cannot be read (it names the record's offset and the cause), or when the patch has
// no index at all.
FOptionalError ApplyPpfPatches(const FPpfPatch& patch, std::uint32_t sector, FMutableByteSpan sectorBytes);

} // namespace Varnoth
