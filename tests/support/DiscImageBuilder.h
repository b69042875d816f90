#pragma once

// The disc-image builder that tests stand on: an ISO 9660 volume (primary volume descriptor with the
// fields outside readers need, the set terminator, nested directories, files, optional CD-ROM XA
// attribute fields), SYSTEM.CNF, a PS-X EXE, written as a 2,048-byte image, as raw 2,352-byte sectors, as
// 2,448-byte frames, and described by cue sheets.

#include "core/base/Bytes.h"
#include "tests/support/CdSector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

struct FIsoFileOptions
{
    // Place the file's first sector here (it must not overlap what is laid out before it); otherwise the
    // next free sector.
    std::optional<std::uint32_t> StartSector;
    // Write the CD-ROM XA system-use field with this attribute word (0x0D55 is a plain Form 1 file,
    // 0x2000 interleaved, 0x1000 Form 2). Without it the record has no XA field unless the volume asks
    // for XA fields on every record.
    std::optional<std::uint16_t> XaAttributes;
    // The version written after ";" (0 writes no version).
    std::uint32_t Version = 1;
    // A data length to write in the record instead of the content's size (malformed fixtures).
    std::optional<std::uint32_t> RecordedSize;
};

// One sector that the raw writer stores as it is given (2,352 bytes: an XA audio or movie sector, say).
struct FRawSectorOverride
{
    std::uint32_t Sector = 0;
    FBytes Bytes; // 2,352 bytes
};

class FIsoBuilder
{
public:
    explicit FIsoBuilder(std::string volumeId = "VARNOTH_TEST");

    // Every record gets an XA system-use field (attribute 0x8D55 for directories, 0x0D55 for files).
    void SetXaFields(bool enabled) { XaFields = enabled; }

    // Paths use "/" and are upper case on the disc as given; parents are made as needed.
    void AddDirectory(std::string_view path);
    void AddFile(std::string_view path, FBytes content, FIsoFileOptions options = {});

    // Pads the volume to at least this many sectors.
    void SetMinimumSectors(std::uint32_t sectors) { MinimumSectors = sectors; }

    // Raw sectors that replace the laid-out sector in raw output (Form 2 movie or audio sectors).
    void AddRawSector(FRawSectorOverride sector) { RawSectors.push_back(std::move(sector)); }

    // The volume as 2,048-byte sectors.
    FBytes BuildUserData() const;

    // The volume as raw 2,352-byte Mode 2 Form 1 sectors (raw overrides taken as given).
    FBytes BuildRawSectors() const;

    // Where a file was placed; valid after a Build call. Throws std::out_of_range for an unknown path.
    std::uint32_t StartSectorOf(std::string_view path) const;

private:
    struct FNode;
    void Layout() const;

    std::string VolumeId;
    bool XaFields = false;
    std::uint32_t MinimumSectors = 0;
    std::vector<FRawSectorOverride> RawSectors;
    struct FPendingFile
    {
        std::string Path;
        FBytes Content;
        FIsoFileOptions Options;
    };
    std::vector<std::string> Directories;
    std::vector<FPendingFile> Files;
    mutable std::vector<std::pair<std::string, std::uint32_t>> Placed;
};

// Wraps 2,048-byte user-data sectors into raw Mode 2 Form 1 sectors (submode data, EDC, ECC).
FBytes WrapUserDataAsRawSectors(FByteSpan userData, std::uint32_t firstLba = 0);

// Appends 96 bytes of subcode (zeros) behind each 2,352-byte sector.
FBytes RawSectorsToFrames(FByteSpan rawSectors);

// "BOOT = cdrom:\<path>;1" with the usual companion lines, CR LF line ends.
std::string MakeSystemCnf(std::string_view exePath);

struct FPsxExeOptions
{
    std::uint32_t EntryPoint = 0x80010000;
    std::uint32_t GlobalPointer = 0;
    std::optional<std::uint32_t> RecordedTextSize; // header text size other than the text's length
};

// A PS-X EXE: a 2,048-byte header ("PS-X EXE", entry point, global pointer, load address, text size)
// followed by the text.
FBytes MakePsxExe(std::uint32_t loadAddress, FByteSpan text, FPsxExeOptions options = {});

struct FCueFile
{
    std::string FileName;
    struct FTrack
    {
        std::uint32_t Number = 1;
        std::string Mode = "MODE2/2352";
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Indexes = {{1, 0}}; // (index, frame)
    };
    std::vector<FTrack> Tracks;
};

// A cue sheet naming the files and their tracks, with MM:SS:FF times.
std::string MakeCueSheet(const std::vector<FCueFile>& files);

// "MM:SS:FF" of a frame count.
std::string FormatCueTime(std::uint32_t frames);

} // namespace Varnoth::Test
