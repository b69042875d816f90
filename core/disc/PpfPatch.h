#pragma once

// PPF 3.0 patches against a raw image of 2,352-byte sectors. A fan translation ships its movies this
// way; the system never rewrites the image but patches each sector in memory as it is read.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/ByteSource.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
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

struct FPpfPatch
{
    std::unique_ptr<FFileByteSource> Source;
    FBytes BlockCheck; // image bytes 37,664 to 38,687; empty when the patch has none
    std::uint64_t BodyStart = 0;
    std::uint64_t BodyEnd = 0;
    bool HasUndo = false;
    std::shared_future<FPpfSectorIndex> Index;
};

TResult<std::shared_ptr<FPpfPatch>> ReadPpfPatch(const std::filesystem::path& path);
FPpfSectorIndex IndexPpfPatch(const IByteSource& source, std::uint64_t bodyStart, std::uint64_t bodyEnd,
                              bool hasUndo);
bool PpfBlockCheckMatches(const FPpfPatch& patch, const FIso9660& disc);

// Applies every record that touches the sector to the span of that sector's stored bytes (the span
// starts at the sector's first byte and may be shorter than a sector). False when the patch cannot be
// read or was not indexed.
bool ApplyPpfPatches(const FPpfPatch& patch, std::uint32_t sector, FMutableByteSpan sectorBytes);

} // namespace Varnoth
