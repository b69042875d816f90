#pragma once

// The game's file index. The game does not find its data files by name: its boot executable carries a
// table of start sectors and sizes grouped into 61 numbered directories, and every part of the game asks
// for file N of directory D.
//
// In the executable (console addresses of the loaded text, little-endian):
//   0x80010004  32,764 bytes: records of 7 bytes, a 24-bit start sector (0xFFFFFF ends the table) and a
//               32-bit signed size (0 or less: no file)
//   0x80018004  122 bytes: 61 16-bit directory starts, the 1-based number of the record of the
//               directory's file 1 (0 and 0xFFFF: no such directory)
//
// Six boot executables of the real releases have a known layout, recognised by the SHA-1 of their loaded
// text; their digests are data of the real discs and live in a catalogue that Build receives. The built-in
// catalogue keeps the six rows with empty digests, which match nothing.

#include "core/base/Bytes.h"
#include "core/base/CdSectorGeometry.h"
#include "core/base/Result.h"
#include "core/disc/DiscFileRecord.h"
#include "core/disc/MovieSubtitles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{

struct FBootExecutable;
class FIso9660;

// One known boot executable: the SHA-1 of its loaded text as 40 lowercase hex characters (empty when
// unknown), and whether its layout keeps the movie frame base at 0x80010A74.
struct FKnownExecutableLayout
{
    std::string TextDigest;
    bool HasMovieFrameBase = false;
};

struct FFileIndexCatalogue
{
    std::vector<FKnownExecutableLayout> Layouts;
};

// The six known layouts in their fixed order (the first two without a movie frame base), every digest
// empty.
const FFileIndexCatalogue& BuiltInFileIndexCatalogue();

class FDiscFileIndex
{
  public:
    static constexpr std::uint32_t RecordsAddress = 0x80010004;
    static constexpr std::uint32_t RecordsBytes = 32764;
    static constexpr std::uint32_t DirectoriesAddress = 0x80018004;
    static constexpr std::uint32_t DirectoryCount = 61;
    static constexpr std::uint32_t RecordBytes = 7;
    static constexpr std::uint32_t EndMark = 0xFFFFFF;
    static constexpr std::uint32_t MovieFrameBaseAddress = 0x80010A74;
    // Directory 25 holds the movies: file 1 counts them, movie N is file N + 2.
    static constexpr std::int32_t MovieDirectory = 25;
    // A movie's record gives its size as sectors of 2,336 bytes: mode 2 sectors behind sync and header.
    static constexpr std::uint32_t MovieSectorBytes = CdMode2SectorBytes;

    std::vector<FDiscFileRecord> Records; // in table order
    std::array<std::uint16_t, DirectoryCount> DirectoryStarts{};
    FMovieSubtitles Subtitles; // only for an executable of a known layout
    std::optional<std::uint32_t> MovieFrameBase;

    static TResult<FDiscFileIndex> Build(const FBootExecutable& executable,
                                         const FFileIndexCatalogue& catalogue = BuiltInFileIndexCatalogue());

    // The record of file N (from 1) of directory D (0 to 60), or null. The record may hold no file.
    const FDiscFileRecord* Find(std::int32_t directory, std::int32_t file) const;

    // The directory and file number of a record (0-based record index), or none when the index names no
    // record or no directory holds it.
    std::optional<std::pair<std::int32_t, std::int32_t>> Locate(std::uint64_t recordIndex) const;
};

// The record's bytes, its size in bytes from the disc, or a replacement's bytes (an external asset first,
// then a mod file) cut or zero-filled to the length the replacement reports. A record whose sectors pass
// the image's end fails as FIso9660::ReadSectors does ("cannot read sector N"), before anything is read or
// allocated; a replacement is not bounded by the image.
TResult<FBytes> ReadIndexedFile(const FIso9660& disc, const FDiscFileRecord& record);

// The whole 2,048-byte sectors that the record covers, or a replacement's bytes as they are; past the
// image's end, the same fault as ReadIndexedFile.
TResult<FBytes> ReadIndexedFileSectors(const FIso9660& disc, const FDiscFileRecord& record);

// Movie N (from 0) of directory 25 as its start sector and its count of 2,336-byte movie sectors, or none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> FindDiscMovie(const FDiscFileIndex& index,
                                                                     std::int32_t movie);

} // namespace Varnoth
