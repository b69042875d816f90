#pragma once

// A disc's asset folder as the disc reader sees it. When the player switches external assets on, the
// files of the folder stand in for the disc: a record file replaces the record's sectors, a movie file
// replaces the movie's sectors, and the font sheet and text overrides handed in by the assets subsystem
// become visible to the game. The disc holds it through a shared pointer and asks it before it reads the
// image; a file that is absent from the folder leaves the disc's own data in use.

#include "core/assets/MusicReplacements.h"
#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscAttachments.h"
#include "core/disc/DiscFileRecord.h"
#include "core/disc/Iso9660.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

// One file of a disc's asset folder.
struct FDiscAssetEntry
{
    std::uint32_t StartSector = 0;      // the record's first sector on the disc
    std::int32_t DeclaredBytes = 0;     // the size that the file index gives
    std::filesystem::path RelativePath; // below the folder's root, "/"-separated
    std::uint64_t StoredBytes = 0;      // the size of the file in the folder
    bool Movie = false;

    friend bool operator==(const FDiscAssetEntry&, const FDiscAssetEntry&) = default;
};

class FExternalAssets final : public IExternalAssets
{
  public:
    // The largest record file that stands in for a disc file.
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{512} << 20;

    // root: the resolved path of the disc's asset folder; entries: one per file index record with a size
    // above 0, in record order; movieTable: each movie's start sector to its entry; disc: the disc reader,
    // kept as a copy without its external assets, mod files and movie patch, so that it reads the image's
    // own sectors; manifest: the folder's manifest text. The assets start not in use, with no font sheet
    // and no text overrides.
    FExternalAssets(std::filesystem::path root, std::vector<FDiscAssetEntry> entries,
                    std::map<std::uint32_t, FDiscAssetEntry> movieTable, const FIso9660& disc,
                    std::string manifest);

    // The same over an empty image and with no manifest, for callers that never dump the folder.
    FExternalAssets(std::filesystem::path root, std::vector<FDiscAssetEntry> entries,
                    std::map<std::uint32_t, FDiscAssetEntry> movieTable);

    FExternalAssets(const FExternalAssets&) = delete;
    FExternalAssets& operator=(const FExternalAssets&) = delete;

    const std::filesystem::path& GetRoot() const noexcept { return Root; }
    const std::vector<FDiscAssetEntry>& GetEntries() const noexcept { return Entries; }
    const std::map<std::uint32_t, FDiscAssetEntry>& GetMovieTable() const noexcept { return MovieTable; }
    const FIso9660& GetDisc() const noexcept { return Disc; }
    const std::string& GetManifest() const noexcept { return Manifest; }

    bool IsInUse() const;

    // Switches the replacements on or off. A change forgets the opened movie files, so that switching off
    // and on again opens them afresh at their next use.
    void SetInUse(bool inUse);

    // The player's font sheet and text overrides (taken over; the old ones are released).
    void SetFontSheet(std::shared_ptr<const FMesFontSheet> fontSheet);
    void SetMessageOverrides(std::shared_ptr<const FMessageOverrides> overrides);

    // The record file that replaces an index record (matched by start sector and declared size), or none.
    // Nothing is cached: every call looks at the folder again. The file must be a whole number of 2,048-byte
    // sectors, not empty, and at most 512 MiB; its size may differ from the entry's stored bytes.
    TResult<std::optional<FBytes>> ReadFile(const FDiscFileRecord& record) const override;

    // True when the sector lies inside a movie whose ".str" file is in the folder: the span (one stored
    // sector) is then filled from that file, which holds the movie's sectors exactly as the image stores
    // them. The file is opened on first use and kept until the switch changes.
    TResult<bool> ReadSectors(std::uint32_t sector, FMutableByteSpan span) const override;

    std::shared_ptr<const FMesFontSheet> GetFontSheet() const override;
    std::shared_ptr<const FMessageOverrides> GetMessageOverrides() const override;

    // The music replacements listed from the player's music folder (taken over; none: no replacements).
    void SetMusicReplacements(std::shared_ptr<const FMusicReplacementMap> replacements);
    std::shared_ptr<const FMusicReplacementMap> GetMusicReplacements() const;

    // The song's replacement recording while the assets are in use and hold a replacement map, read afresh
    // on every call; else no value.
    TResult<std::optional<FBytes>> FindMusic(std::uint64_t songKey) const override;

  private:
    // The movie's opened replacement (empty for a movie with no file), looked up and remembered on first
    // use. Called with the lock held.
    TResult<std::shared_ptr<const IByteSource>> OpenMovieReplacement(std::uint32_t startSector,
                                                                     const FDiscAssetEntry& movie) const;

    std::filesystem::path Root;
    std::vector<FDiscAssetEntry> Entries;
    std::map<std::uint32_t, FDiscAssetEntry> MovieTable;
    FIso9660 Disc;
    std::string Manifest;

    // Sector reads run on whichever thread reads the disc (the game, the movie player, export jobs) while
    // the settings switch the assets on the game thread: the switch, the shared pointers and the table of
    // opened movie files are kept under one lock.
    mutable std::mutex Lock;
    bool InUse = false;
    std::shared_ptr<const FMesFontSheet> FontSheet;
    std::shared_ptr<const FMessageOverrides> MessageOverrides;
    std::shared_ptr<const FMusicReplacementMap> MusicReplacements;
    // Start sector of a movie to its opened file, or to an empty pointer when the movie has none.
    mutable std::map<std::uint32_t, std::shared_ptr<const IByteSource>> OpenedMovies;
};

} // namespace Varnoth
