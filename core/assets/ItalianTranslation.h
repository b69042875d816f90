#pragma once

// The Italian fan translation, a patch for the USA discs: an ".xpt" container with the translated boot
// executable and game files of each variant of the translation, and optional PPF 3.0 movie patches
// (".ppf") beside it that put subtitled movies onto the discs. The images are never written: the
// translated files are read straight out of the ".xpt" file through the disc's mod file map, and a movie
// patch is applied to the movie sectors as they are read.
//
// The ".xpt" container, little-endian: a 16-byte header (entry count, not 0; version 1; two words of 0),
// then the entries, 16 bytes each (16-bit record number, 32-bit data offset, 32-bit data size, not 0,
// 32-bit variant flags, 2 bytes unread). An entry's data must lie wholly inside the file. Record 0 is no
// file, record 22 is the boot executable, any other number is the file index record (numbered as on
// disc 1) that the data replace. An entry serves a variant when it has all three of the variant's bits:
// voices (0x01 Japanese, 0x02 English), disc (0x04 disc 1, 0x08 disc 2), commands (0x10 English, 0x20
// Japanese).

#include "core/assets/ModFileMap.h"
#include "core/assets/ModState.h"
#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/GamesFolderScan.h"
#include "core/disc/PpfPatch.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Varnoth
{

class FIso9660;

struct FXptEntry
{
    std::int32_t RecordNumber = 0;
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint32_t Flags = 0;

    friend bool operator==(const FXptEntry&, const FXptEntry&) = default;
};

// The record number of the translated boot executable.
inline constexpr std::int32_t XptExecutableRecord = 22;

// The variant bits that the settings and the disc number (1 or 2) choose.
std::uint32_t TranslationVariantBits(const FTranslationSettings& settings, int discNumber);

// The entries of an ".xpt" container, checked as above against the source's size; none when the
// container is refused. The count is checked against the size before anything is allocated.
std::optional<std::vector<FXptEntry>> ReadXptEntries(const IByteSource& source);

// What a ".ppf" file's header says when it is one of the translation's movie patches.
struct FMoviePatchDescription
{
    int DiscNumber = 1;
    bool JapaneseSound = false;

    friend bool operator==(const FMoviePatchDescription&, const FMoviePatchDescription&) = default;
};

// From the first 56 bytes of a PPF 3.0 file ("PPF30", encoding method 2, a 50-byte description padded
// with blanks or NUL bytes): none unless the description, its padding cut, is at least 29 characters,
// begins "Calderune: Traduzione filmati" and ends "CD1" or "CD2". "audio jap" anywhere in it means
// Japanese sound.
std::optional<FMoviePatchDescription> DescribeMoviePatchHeader(FByteSpan header);
// The same from the file; none when it cannot be read or is shorter than 56 bytes.
std::optional<FMoviePatchDescription> ReadMoviePatchDescription(const std::filesystem::path& path);

// The slot of MoviePatchPaths for a disc (below 1 counts as 1, above 2 as 2) and sound.
std::size_t MoviePatchSlot(int discNumber, bool japaneseSound);

class FItalianTranslation
{
  public:
    std::filesystem::path XptPath;
    std::vector<FXptEntry> Entries;
    // Disc 1 English, disc 1 Japanese, disc 2 English, disc 2 Japanese (MoviePatchSlot).
    std::array<std::optional<std::filesystem::path>, 4> MoviePatchPaths;
    // Opened on first use and kept, so that every application shares one opened patch.
    std::array<std::shared_ptr<const FPpfPatch>, 4> MoviePatches;

    // The movie patch for the disc with "mods.italian.movies" at that value: none (a null pointer) for 0
    // or an empty slot (2 is Japanese sound, any other value English); ReadPpfPatch's error unchanged.
    TResult<std::shared_ptr<const FPpfPatch>> GetMoviePatch(int discNumber, std::uint8_t movies);

    // The data of the first executable entry that serves the variant; "the Italian translation's patch
    // has no executable for disc N" when there is none (or it is larger than a boot executable can be).
    TResult<FBytes> GetTranslatedExecutable(const FTranslationSettings& settings, int discNumber) const;

    // One FModFile per entry serving the variant, in file order, records 0 and 22 left out: the ".xpt"
    // file with the entry's range.
    std::vector<FModFile> ListTranslationFiles(const FTranslationSettings& settings, int discNumber) const;
};

// Reads and checks the container and finds its movie patches among the regular files of its folder (the
// first in name order wins a slot); the patches are not opened yet. None when the file is refused.
std::optional<FItalianTranslation> ReadXptPatch(const std::filesystem::path& path);

// The first ".xpt" file (extension in any case) that ReadXptPatch accepts, looking through the Mods
// folder's directories in name order and each one's regular files in name order.
std::optional<FItalianTranslation> FindItalianTranslation(const std::filesystem::path& modsFolder);

// The movie sectors of a disc: from the lowest start sector to the highest start + size / 2,336 over the
// movie records 1 up to the movie count (record 0's size negated, no further than the last record) whose
// size is positive; 0 to 0 when record 0's size is not negative.
std::pair<std::uint32_t, std::uint32_t> MovieSectorRange(const FDiscFileIndex& index);

// Applies the translation to one found disc: a disc whose release does not take the patch (or cannot be
// identified) is left alone without error. Otherwise its mod files become the translated files and the
// translated executable (carrying this disc's own file-index table), and a movie patch whose block check
// matches the disc is applied to its movie sectors. The errors name the file and the cause.
FOptionalError ApplyItalianTranslation(FIso9660& disc, int discNumber, FItalianTranslation& translation,
                                       const FTranslationSettings& settings,
                                       const FDiscCatalogues& catalogues = {});

} // namespace Varnoth
