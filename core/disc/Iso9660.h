#pragma once

// The opened disc that every part of the game reads from: a byte source, the bytes per stored sector
// (2,352 or 2,048) and the offset of sector 0, the attachments that reads consult first (the player's
// external assets, the mods' file replacements, the movie patch), and the ISO 9660 directory tree.
//
// Copies of a disc share its source and its attachments. The attachment setters may run while other
// threads read: each slot is swapped as a whole, so a read sees the old attachment or the new one.

#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/base/CdSectorGeometry.h"
#include "core/base/Result.h"
#include "core/base/SharedSlot.h"
#include "core/disc/DiscAttachments.h"
#include "core/disc/DiscFileRecord.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

struct FPpfPatch;

// The mode byte and mode 2 subheader of a sector.
struct FSectorHeader
{
    std::uint8_t Mode = 0;
    std::uint8_t FileNumber = 0;
    std::uint8_t Channel = 0;
    std::uint8_t Submode = 0;
    std::uint8_t CodingInfo = 0;

    friend bool operator==(const FSectorHeader&, const FSectorHeader&) = default;
};

// One file or directory of the ISO 9660 tree.
struct FIsoEntry
{
    std::string Path; // names from the root down, joined with "/", each cut before its ";"
    std::uint32_t StartSector = 0;
    std::uint32_t Size = 0;
    bool IsDirectory = false;
    std::uint16_t XaAttributes = 0; // 0x1000 Form 2 sectors, 0x2000 interleaved

    friend bool operator==(const FIsoEntry&, const FIsoEntry&) = default;
};

class FIso9660
{
  public:
    static constexpr std::uint32_t UserDataBytes = CdUserDataBytes;
    static constexpr std::uint32_t RawSectorBytes = CdRawSectorBytes;
    static constexpr std::uint32_t Form2UserDataBytes = CdForm2UserDataBytes;

    FIso9660(std::shared_ptr<const IByteSource> source, std::uint32_t sectorSize,
             std::uint64_t firstSectorOffset);
    FIso9660(const FIso9660& other);
    FIso9660& operator=(const FIso9660& other);
    FIso9660(FIso9660&& other) noexcept;
    FIso9660& operator=(FIso9660&& other) noexcept;
    ~FIso9660();

    const std::shared_ptr<const IByteSource>& GetSource() const noexcept { return Source; }
    std::uint32_t GetSectorSize() const noexcept { return SectorSize; }
    std::uint64_t GetFirstSectorOffset() const noexcept { return FirstSectorOffset; }
    std::uint32_t GetSectorCount() const noexcept { return SectorCount; }
    const std::vector<FIsoEntry>& GetEntries() const noexcept { return Entries; }

    // --- Sector reads ---------------------------------------------------------------------------------

    // The user data of the sectors from `start` on, exactly byteCount bytes, read from the image as
    // stored: no patch and no replacement applies.
    TResult<FBytes> ReadSectors(std::uint32_t start, std::uint64_t byteCount) const;

    // The stored bytes of the sector and those after it, movie patch applied. The error says why the
    // image or the patch could not give them.
    FOptionalError ReadStoredBytes(std::uint32_t sector, FMutableByteSpan span) const;

    // One sector as stored (SectorSize bytes), movie patch applied, no external replacement.
    TResult<FBytes> ReadStoredSector(std::uint32_t sector) const;

    // The sector's user data after the external assets' replacement and the movie patch: 2,048 bytes, or
    // 2,324 for a mode 2 Form 2 sector.
    TResult<FBytes> ReadSectorUserData(std::uint32_t sector) const;

    TResult<FSectorHeader> ReadSectorHeader(std::uint32_t sector) const;

    // --- Replacements ---------------------------------------------------------------------------------

    TResult<std::optional<FFileOverride>> FindModFile(std::uint32_t startSector) const;
    TResult<std::optional<FFileOverride>> FindRecordOverride(const FDiscFileRecord& record) const;
    std::shared_ptr<const FMesFontSheet> GetExternalFont() const;
    std::shared_ptr<const FMessageOverrides> GetExternalText() const;
    TResult<std::optional<FBytes>> FindExternalMusic(std::uint64_t songKey) const;

    void SetExternalAssets(std::shared_ptr<const IExternalAssets> assets);
    void SetModFiles(std::shared_ptr<const IModFiles> modFiles);
    // Applies the patch to stored 2,352-byte sectors in [firstSector, endSector).
    void SetMoviePatch(std::shared_ptr<const FPpfPatch> patch, std::uint32_t firstSector,
                       std::uint32_t endSector);

    std::shared_ptr<const IExternalAssets> GetExternalAssets() const;
    std::shared_ptr<const IModFiles> GetModFiles() const;

    // --- ISO 9660 file system -------------------------------------------------------------------------

    // A new disc over the same sector layer (sharing source and attachments) with the tree's entries. The
    // walk is bounded: at most 4,096 directories, at most the image's own size and at most 16 MiB in
    // directory bytes, and a bounded amount of path text, so a cyclic or hostile tree ends with an error.
    TResult<FIso9660> ReadDirectoryTree() const;

    // The whole file of that name (compared as by NormaliseIsoPath), or its mod replacement. A file
    // larger than maxBytes fails before anything is read, for files that cannot be large on a sound disc.
    TResult<FBytes> ReadFile(std::string_view name,
                             std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max()) const;

    // Bytes [position, position + length) of the entry's file, or of its mod replacement.
    TResult<FBytes> ReadFileRange(const FIsoEntry& entry, std::uint64_t position, std::uint64_t length) const;

  private:
    // Reads a range of an entry's file, from the replacement when there is one.
    TResult<FBytes> ReadEntryRange(const FIsoEntry& entry, std::uint64_t position, std::uint64_t length,
                                   const std::optional<FFileOverride>& replacement) const;

    struct FMoviePatchSlot
    {
        std::shared_ptr<const FPpfPatch> Patch;
        std::uint32_t First = 0;
        std::uint32_t End = 0;
    };

    std::shared_ptr<const IByteSource> Source;
    std::uint32_t SectorSize = 0;
    std::uint64_t FirstSectorOffset = 0;
    std::uint32_t SectorCount = 0;
    TSharedSlot<const IExternalAssets> ExternalAssets;
    TSharedSlot<const IModFiles> ModFiles;
    TSharedSlot<const FMoviePatchSlot> MoviePatch; // the patch and its range swap together
    std::vector<FIsoEntry> Entries;
};

// One directory record: the entry it names, or none for "." and "..", and for a record too short to hold
// its name.
std::optional<FIsoEntry> ParseDirectoryRecord(FByteSpan record, std::string_view parentPath);

// The key under which names are compared: before the first ";", backslashes as "/", ASCII upper case, no
// leading "/".
std::string NormaliseIsoPath(std::string_view name);

} // namespace Varnoth
