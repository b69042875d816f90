#pragma once

// A disc's asset folder: the folder below the Assets folder, named after the disc's identity, that holds a
// copy of every file of the disc. The player dumps the disc into it, may edit the files there, and the
// external assets read them back in place of the disc.
//
// Layout below the folder's root:
//   manifest.tsv          the manifest, which ties the folder to one disc layout
//   files/DD/FFFF.bin     file FFFF (from 1) of directory DD of the game's file index
//   records/NNNNNN.bin    index record NNNNNN that no directory places
//   movies/NN.str         movie NN, its sectors as the image stores them
// Numbers are zero-padded decimal (2, 4, 6 and 2 digits at least).
//
// The manifest is tab-separated text, one line feed after every line: a "layout-sha1" line with the SHA-1
// of everything after it, the format version, the source name, the stored sector size, the image's
// sector count, a header and one line per index record (record, start sector, declared size, stored size,
// path; "-" and 0 for a record without a file). Folders of the same disc layout have identical manifests,
// and a folder whose manifest differs is never filled or read.

#include "core/assets/ExternalAssets.h"
#include "core/base/Result.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

struct FDiscAssetProgress
{
    std::uint32_t FilesDone = 0;
    std::uint32_t FilesTotal = 0;
    std::uint64_t BytesDone = 0;
    std::uint64_t BytesTotal = 0;

    friend bool operator==(const FDiscAssetProgress&, const FDiscAssetProgress&) = default;
};

// The path of an index record's file below the folder's root: "files/DD/FFFF.bin" when a directory of the
// index places the record, else "records/NNNNNN.bin".
std::filesystem::path DiscAssetRecordPath(const FDiscFileIndex& index, std::uint64_t record);

// False when the folder holds no manifest, true when its manifest is exactly the expected text; a
// manifest of any other content is an error.
TResult<bool> CheckAssetManifest(const std::filesystem::path& root, std::string_view expected);

// Puts the manifest into the folder (made when missing) unless the same one is there already; a different
// manifest there is an error and is left unchanged.
TResult<bool> WriteAssetManifest(const std::filesystem::path& root, std::string_view text);

// Plans the asset folder of one disc: the folder named sourceName below the Assets folder, its entries,
// movie table and manifest. An existing folder whose manifest belongs to another layout is refused.
// Nothing is written.
TResult<std::shared_ptr<FExternalAssets>> OpenExternalAssets(const std::filesystem::path& assetsFolder,
                                                             std::string_view sourceName,
                                                             const FIso9660& disc,
                                                             const FDiscFileIndex& index);

class FDiscAssetDump;

// Cancels an unfinished dump (its partial file is removed) and destroys it.
void DestroyDiscAssetDump(FDiscAssetDump* dump) noexcept;

struct FDiscAssetDumpDeleter
{
    void operator()(FDiscAssetDump* dump) const noexcept { DestroyDiscAssetDump(dump); }
};

using FDiscAssetDumpPointer = std::unique_ptr<FDiscAssetDump, FDiscAssetDumpDeleter>;

// Writes every entry of a disc's asset folder in budgeted steps, on the game thread. Files that exist are
// kept and skipped, so a dump started again continues where the last one stopped. Every file is written
// to its ".partial" sibling and published under its final name when complete.
class FDiscAssetDump
{
  public:
    // Writes the manifest (an error makes no dump) and prepares the dump of every entry.
    static TResult<FDiscAssetDumpPointer> Create(const FExternalAssets& assets);

    FDiscAssetDump(const FDiscAssetDump&) = delete;
    FDiscAssetDump& operator=(const FDiscAssetDump&) = delete;

    // Writes about `budget` bytes (at least one sector, at most the budget plus one sector) and completes
    // at most 64 files. True when the dump has finished or was cancelled. After an error the dump keeps its
    // state; the caller cancels it.
    TResult<bool> Step(std::uint64_t budget);

    // Stops the dump: the partial file of the current entry is removed. Nothing for a finished dump.
    void Cancel();

    const FDiscAssetProgress& GetProgress() const noexcept { return Progress; }

  private:
    friend void DestroyDiscAssetDump(FDiscAssetDump* dump) noexcept;

    FDiscAssetDump(std::filesystem::path root, const FIso9660& disc, std::vector<FDiscAssetEntry> entries);
    ~FDiscAssetDump() = default;

    // Opens the next entry's partial file, or skips the entry when its final file exists.
    TResult<bool> StartEntry(std::uint32_t& filesCompleted);

    std::filesystem::path Root;
    FIso9660 Disc;
    std::vector<FDiscAssetEntry> Entries;
    FDiscAssetProgress Progress;
    bool Finished = false;
    bool Closed = false;
    std::string CurrentPathText; // generic form, for messages
    std::size_t NextEntry = 0;
    std::uint64_t EntryBytesWritten = 0;
    std::filesystem::path PartialPath; // empty when no output is open
    std::ofstream Output;
};

// The byte budget of one tick of the assets subsystem.
inline constexpr std::uint64_t DiscAssetDumpTickBudget = 1048576;

} // namespace Varnoth
