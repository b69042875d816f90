#pragma once

// The fan patches' file replacements. The recognised fan patches replace disc files with files of their
// own; each replacement is an FModFile, and MakeModFileMap keys the list by the disc sector where the
// replaced file starts. The disc holds the map through a shared pointer and asks it for every file it
// reads: by file index record after the external assets found nothing, and for files read by ISO 9660
// name directly. The map never changes after it is built, so any thread may read it; the files it names
// are read afresh at every request.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscAttachments.h"
#include "core/disc/DiscFileRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

namespace Varnoth
{

// One replacement of a disc file.
struct FModFile
{
    // The file index record that it replaces, numbered as on the first disc.
    std::int32_t RecordNumber = 0;
    // The file that holds the replacement's bytes.
    std::filesystem::path FilePath;
    // A second file whose bytes go into the scripts place of the first one (a field map); empty for none.
    std::filesystem::path ScriptsPath;
    // Where the bytes start in the file, and how many there are (0: up to the end of the file).
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
    // When set, these bytes stand for the file's bytes and the file is not read.
    std::shared_ptr<const FBytes> Bytes;
};

class FModFileMap final : public IModFiles
{
  public:
    // The three option bytes that the fan build sets and that the game's battle, rules and arena code read:
    // byte 0 is 1 when the build's battle dialogue windows are in use, byte 1 is 1 when its rebalanced party
    // and items are in use, byte 2 is the arena mode (0 none, 1 basic, 2 expert). The map only carries them.
    using FOptionBytes = std::array<std::uint8_t, 3>;

    FModFileMap(std::unordered_map<std::uint32_t, FModFile> replacements, FOptionBytes optionBytes);

    // The replacement of the disc file that begins at the sector: its bytes padded with zeros to whole
    // 2,048-byte sectors, and their true count as the size readers deliver. None when no mod replaces it;
    // an error when the mod's files cannot be read.
    TResult<std::optional<FFileOverride>> Find(std::uint32_t startSector) const override;

    // The same for a record's start sector; none for a record whose declared size is 0 or below.
    TResult<std::optional<FFileOverride>> FindForIndexRecord(const FDiscFileRecord& record) const override;

    const std::unordered_map<std::uint32_t, FModFile>& GetReplacements() const noexcept
    {
        return Replacements;
    }

    const FOptionBytes& GetOptionBytes() const noexcept { return OptionBytes; }
    std::uint8_t GetDialogueWindowsOption() const noexcept { return OptionBytes[0]; }
    std::uint8_t GetRebalancedPartyOption() const noexcept { return OptionBytes[1]; }
    std::uint8_t GetArenaModeOption() const noexcept { return OptionBytes[2]; }

  private:
    std::unordered_map<std::uint32_t, FModFile> Replacements;
    FOptionBytes OptionBytes;
};

// Builds the map of a disc (number 1 or 2) from the file index's records. Record numbers count as on the
// first disc and are lowered by 5 on the second; an entry naming no record of the index, or a record of
// size 0 or below, is skipped. A later entry for the same start sector replaces an earlier one.
std::shared_ptr<const FModFileMap> MakeModFileMap(std::span<const FDiscFileRecord> records, int discNumber,
                                                  std::span<const FModFile> files,
                                                  FModFileMap::FOptionBytes optionBytes);

// The replacement's bytes (with its scripts placed) padded to whole sectors, and their true count.
TResult<FFileOverride> ReadModFile(const FModFile& file);

// Bytes [offset, offset + length) of a file; a length of 0 means the rest of the file. At most 512 MiB.
TResult<FBytes> ReadModFileRange(const std::filesystem::path& path, std::uint64_t offset,
                                 std::uint64_t length);

// Puts a scripts file into the scripts place of a field map: the place runs from the 32-bit word at byte
// 324 to the one at 328; the scripts fill it from its start (cut to it when longer) and zeros the rest.
FOptionalError PlaceModScripts(FMutableByteSpan map, FByteSpan scripts, const std::filesystem::path& mapPath);

} // namespace Varnoth
