#pragma once

// The disc-image builder that tests stand on: an ISO 9660 volume (primary volume descriptor with the
// fields outside readers need, the set terminator, path tables, nested directories, files, optional
// CD-ROM XA attribute fields), SYSTEM.CNF, a PS-X EXE, written as a 2,048-byte image, as raw 2,352-byte
// sectors, as 2,448-byte frames, and described by cue sheets.
//
// Layout of a volume: sectors 0-15 the system area (zeros), 16 the primary volume descriptor, 17 the set
// terminator, then the L path table and the M path table, then the directories in path-table order (each
// as many sectors as its records need; a record never crosses a sector boundary), then the files in the
// order they were added. A file given a start sector is put there and the others flow around it.

#include "core/base/Bytes.h"
#include "tests/support/base/CdSector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// XA attribute words: permissions 0x0555 with the kind bits.
inline constexpr std::uint16_t XaAttributeFile = 0x0D55;      // Form 1 file
inline constexpr std::uint16_t XaAttributeDirectory = 0x8D55; // directory
inline constexpr std::uint16_t XaAttributeForm2 = 0x1000;
inline constexpr std::uint16_t XaAttributeInterleaved = 0x2000;

struct FIsoFileOptions
{
    // Place the file's first sector here (it must not overlap the descriptors, path tables, directories or
    // another placed file); otherwise the next free sector.
    std::optional<std::uint32_t> StartSector = std::nullopt;
    // Write the CD-ROM XA system-use field with this attribute word (0x0D55 is a plain Form 1 file,
    // 0x2000 interleaved, 0x1000 Form 2). Without it the record has no XA field unless the volume asks
    // for XA fields on every record.
    std::optional<std::uint16_t> XaAttributes = std::nullopt;
    // The XA field's file number (the one the subheaders of an interleaved file carry).
    std::uint8_t XaFileNumber = 0;
    // The version written after ";" (0 writes no version).
    std::uint32_t Version = 1;
    // A data length to write in the record instead of the content's size (malformed fixtures, or a Form 2
    // file whose sectors come from raw overrides). The sectors reserved follow the content's size unless
    // ReservedSectors says otherwise.
    std::optional<std::uint32_t> RecordedSize = std::nullopt;
    // Sectors to reserve for the file instead of the content's size rounded up (for files whose raw
    // sectors are supplied with AddRawSector / AddForm2Sector).
    std::optional<std::uint32_t> ReservedSectors = std::nullopt;
};

// One sector that the raw writer stores as it is given (2,352 bytes: an XA audio or movie sector, say).
struct FRawSectorOverride
{
    std::uint32_t Sector = 0;
    FBytes Bytes; // 2,352 bytes
};

// The fields of one directory record, for hand-made records (AddDirectoryRecord, MakeDirectoryRecord).
struct FDirectoryRecordFields
{
    std::string Identifier; // as stored: "NAME.EXT;1", a directory name, or "\0" / "\1" for "." and ".."
    std::uint32_t StartSector = 0;
    std::uint32_t Size = 0;
    bool IsDirectory = false;
    std::optional<std::uint16_t> XaAttributes = std::nullopt; // a 14-byte XA system-use field when set
    std::uint8_t XaFileNumber = 0;
};

// The record bytes: length, extent and size both-endian, the recording date, flags (0x02 for a directory),
// volume sequence number 1, the identifier with its padding byte, and the XA field when asked for.
FBytes MakeDirectoryRecord(const FDirectoryRecordFields& fields);

class FIsoBuilder
{
  public:
    explicit FIsoBuilder(std::string volumeId = "VARNOTH_TEST");

    // The system identifier of the volume descriptor ("PLAYSTATION" by default).
    void SetSystemId(std::string systemId) { SystemId = std::move(systemId); }

    // Every record gets an XA system-use field (attribute 0x8D55 for directories, 0x0D55 for files, unless a
    // file names its own), and the descriptor carries "CD-XA001" at byte 1,024.
    void SetXaFields(bool enabled) { XaFields = enabled; }

    // Paths use "/" and are stored in the case given; parents are made as needed.
    void AddDirectory(std::string_view path);
    void AddFile(std::string_view path, FBytes content, FIsoFileOptions options = {});

    // A hand-made record written after a directory's own sorted records ("" is the root), for malformed or
    // odd fixtures (a record that names its own parent, one that claims more bytes than are left, ...).
    void AddDirectoryRecord(std::string_view directoryPath, FBytes record);

    // Pads the volume to at least this many sectors.
    void SetMinimumSectors(std::uint32_t sectors) { MinimumSectors = sectors; }

    // Raw sectors that replace the laid-out sector in raw output (Form 2 movie or audio sectors). A sector
    // past the laid-out volume extends it.
    void AddRawSector(FRawSectorOverride sector) { RawSectors.push_back(std::move(sector)); }
    // The same for a Mode 2 Form 2 sector made from its user data (2,324 bytes at most) and subheader.
    void AddForm2Sector(std::uint32_t sector, FByteSpan userData, FSubheader subheader);

    // The volume as 2,048-byte sectors.
    FBytes BuildUserData() const;

    // The volume as raw 2,352-byte Mode 2 Form 1 sectors (raw overrides taken as given). The last sector of
    // each directory and file, and the terminator, carry the end-of-record and end-of-file submode bits.
    FBytes BuildRawSectors() const;

    // The volume as raw Mode 1 sectors (raw overrides taken as given).
    FBytes BuildMode1Sectors() const;

    // The raw Mode 2 sectors as 2,448-byte frames.
    FBytes BuildFrames() const;

    // The number of sectors of the volume (the volume space size).
    std::uint32_t SectorCount() const;

    // Where a file or directory was placed ("" is the root). "PATH;2" names one version of a file; a path
    // without a version names the first file of that path that was added. Throws std::out_of_range for an
    // unknown path.
    std::uint32_t StartSectorOf(std::string_view path) const;

    // The data length in the record of a file or directory (directories: whole sectors).
    std::uint32_t RecordedSizeOf(std::string_view path) const;

  private:
    struct FLayout;
    FLayout Layout() const;

    std::string VolumeId;
    std::string SystemId = "PLAYSTATION";
    bool XaFields = false;
    std::uint32_t MinimumSectors = 0;
    std::vector<FRawSectorOverride> RawSectors;
    struct FPendingFile
    {
        std::string Path;
        FBytes Content;
        FIsoFileOptions Options;
    };
    struct FExtraRecord
    {
        std::string Directory;
        FBytes Record;
    };
    std::vector<std::string> Directories;
    std::vector<FPendingFile> Files;
    std::vector<FExtraRecord> ExtraRecords;
};

// Wraps 2,048-byte user-data sectors into raw Mode 2 Form 1 sectors (submode data, EDC, ECC); a partial
// last sector is padded with zeros.
FBytes WrapUserDataAsRawSectors(FByteSpan userData, std::uint32_t firstLba = 0);

// The same as raw Mode 1 sectors.
FBytes WrapUserDataAsMode1Sectors(FByteSpan userData, std::uint32_t firstLba = 0);

// Appends 96 bytes of subcode (zeros) behind each 2,352-byte sector.
FBytes RawSectorsToFrames(FByteSpan rawSectors);

// "BOOT = cdrom:\<path>;1" with the usual companion lines, CR LF line ends; "/" in the path is written as
// "\".
std::string MakeSystemCnf(std::string_view exePath);

struct FPsxExeOptions
{
    std::uint32_t EntryPoint = 0x80010000;
    std::uint32_t GlobalPointer = 0;
    std::optional<std::uint32_t> RecordedTextSize =
        std::nullopt; // header text size other than the text's length
    std::string RegionMarker = "Sony Computer Entertainment Inc. for North America area";
};

// A PS-X EXE: a 2,048-byte header ("PS-X EXE", entry point at 16, global pointer at 20, load address at 24,
// text size at 28, the stack top at 48, the region marker at 76) followed by the text.
FBytes MakePsxExe(std::uint32_t loadAddress, FByteSpan text, FPsxExeOptions options = {});

struct FCueFile
{
    std::string FileName;
    struct FTrack
    {
        std::uint32_t Number = 1;
        std::string Mode = "MODE2/2352";
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Indexes = {{1, 0}}; // (index, frame in the file)
    };
    std::vector<FTrack> Tracks;
};

// A cue sheet naming the files and their tracks, with MM:SS:FF times:
//   FILE "name" BINARY / TRACK 01 MODE2/2352 / INDEX 01 00:00:00, one per line, LF line ends.
std::string MakeCueSheet(const std::vector<FCueFile>& files);

// "MM:SS:FF" of a frame count (75 frames a second).
std::string FormatCueTime(std::uint32_t frames);

} // namespace Varnoth::Test
