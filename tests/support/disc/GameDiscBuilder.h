#pragma once

// A whole fixture disc of the game, on top of the ISO builder: SYSTEM.CNF naming a boot executable, and
// that executable carrying the game's file index, so that tests place files at chosen directory and file
// numbers.
//
// The executable (FGameExecutableBuilder) is a PS-X EXE whose loaded text holds, at console addresses:
//   0x80010004  the index records, 7 bytes each (24-bit start sector, 32-bit signed size), then the end
//               mark 0xFFFFFF unless asked for none
//   0x80018004  61 16-bit directory starts (the 1-based record number of the directory's file 1)
//   0x80010A74  the movie frame base word (when set; it lies inside the records' area, behind the end
//               mark of a short table)
//   0x80017208  the movies' subtitle list (8-byte entries: header address, movie number + 1), its headers
//               and cue records placed from 0x80020000 on
//   0x8001C76C  the target marker's model (by default DefaultMarkerModel's, when the text reaches there)
// Raw writes (Write, WriteU32) are applied last, over everything else.
//
// The disc (FGameDiscBuilder) puts each indexed file into the ISO tree as "DATA/Ddd/Fnnnn.BIN" and the
// movies of directory 25 as "MOVIE/Mnnn.STR"; file 1 of directory 25 holds minus the number of movies.
// Directories get consecutive record ranges in directory order, each as long as its highest file
// number. The layout is computed once with a stand-in executable of the same size, so the start sectors
// in the index are those of the final image.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscFileRecord.h"
#include "core/disc/Iso9660.h"
#include "tests/support/disc/DiscImageBuilder.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

inline constexpr std::uint32_t GameLoadAddress = 0x80010000;
// Enough text to hold every table and the end of text that the layout digest blanks (0x8004EABC).
inline constexpr std::uint32_t GameTextBytes = 0x40000;
inline constexpr std::uint32_t GameRecordsAddress = 0x80010004;
inline constexpr std::uint32_t GameDirectoriesAddress = 0x80018004;
inline constexpr std::uint32_t GameMovieFrameBaseAddress = 0x80010A74;
inline constexpr std::uint32_t GameSubtitleListAddress = 0x80017208;
inline constexpr std::uint32_t GameSubtitleDataAddress = 0x80020000;
inline constexpr std::uint32_t GameTextTailAddress = 0x8004EABC;
inline constexpr std::uint32_t GameMarkerModelAddress = 0x8001C76C;

// One cue record as stored (24 bytes), in the executable's own words.
struct FSubtitleCueRecord
{
    std::uint32_t FileOffset = 64;
    std::uint16_t HeightWord = 8 * 16; // 16 lines
    std::uint16_t TopWord = 48 * 200;  // line 200
    std::uint16_t FirstColumn = 2;
    std::uint16_t EndColumn = 18;
    std::uint16_t StartFrame = 0;
    std::uint16_t EndFrame = 30;
};

// One entry of the subtitle list: its header and cue records. The cue range can be overridden to make
// malformed headers; a header address of 0 in the list ends it.
struct FSubtitleEntrySpec
{
    std::uint32_t MovieNumberPlusOne = 1;
    std::uint32_t FileNumber = 1; // relative to the frame base: 1 is the base
    std::vector<FSubtitleCueRecord> Cues;
    std::optional<std::uint32_t> HeaderAddress;    // instead of the next free place
    std::optional<std::uint32_t> CueStartOverride; // written into the header instead of the true range
    std::optional<std::uint32_t> CueEndOverride;
};

// The target marker's model as the executable holds it: a model header (id 0x41, flags 0, one object), one
// object entry (vertex offset, vertex count, normal offset, normal count, primitive offset, primitive
// count, scale; the offsets counted from the entry), the vertices (x, y, z and a pad word) and the
// primitives back to back after it. Each primitive is its 4-byte header and its words.
struct FMarkerPrimitiveSpec
{
    std::uint8_t OutputWords = 4;
    std::uint8_t InputWords = 3; // the words after the header; Body is padded or cut to them
    std::uint8_t Flag = 1;       // bit 0: no light
    std::uint8_t Mode = 0x21;
    FBytes Body;
};

struct FMarkerModelSpec
{
    std::vector<std::array<std::int16_t, 3>> Vertices;
    std::vector<FMarkerPrimitiveSpec> Primitives;
    // Written instead of the true values.
    std::optional<std::uint32_t> VertexOffset;
    std::optional<std::uint32_t> VertexCount;
    std::optional<std::uint32_t> PrimitiveOffset;
    std::optional<std::uint32_t> PrimitiveCount;
};

// An unlit flat triangle (one colour) and an unlit gouraud triangle (a colour per vertex).
FMarkerPrimitiveSpec FlatMarkerTriangle(std::array<std::uint8_t, 3> colour,
                                        std::array<std::uint16_t, 3> indices);
FMarkerPrimitiveSpec GouraudMarkerTriangle(std::array<std::array<std::uint8_t, 3>, 3> colours,
                                           std::array<std::uint16_t, 3> indices);
FBytes WriteMarkerModel(const FMarkerModelSpec& spec);
// Three vertices and one flat triangle.
FMarkerModelSpec DefaultMarkerModel();

class FGameExecutableBuilder
{
  public:
    explicit FGameExecutableBuilder(std::uint32_t loadAddress = GameLoadAddress,
                                    std::uint32_t textBytes = GameTextBytes);

    std::uint32_t LoadAddress() const noexcept { return Load; }
    std::uint32_t TextBytes() const noexcept { return Text; }

    void SetRecords(std::vector<FDiscFileRecord> records, bool endMark = true);
    const std::vector<FDiscFileRecord>& Records() const noexcept { return IndexRecords; }
    void SetDirectoryStart(std::uint32_t directory, std::uint16_t start);
    std::uint16_t DirectoryStart(std::uint32_t directory) const { return Starts.at(directory); }
    void SetMovieFrameBase(std::uint32_t base) { FrameBase = base; }
    void AddSubtitleEntry(FSubtitleEntrySpec entry) { Subtitles.push_back(std::move(entry)); }
    // The model's bytes at 0x8001C76C; none leaves the text there as it is.
    void SetMarkerModel(std::optional<FBytes> bytes) { MarkerModel = std::move(bytes); }

    // Bytes at a console address inside the text, applied after the tables.
    void Write(std::uint32_t address, FBytes bytes);
    void WriteU32(std::uint32_t address, std::uint32_t value);

    FBytes BuildText() const;
    FBytes Build(const FPsxExeOptions& options = {}) const;

  private:
    std::uint32_t Load;
    std::uint32_t Text;
    std::vector<FDiscFileRecord> IndexRecords;
    bool EndMark = true;
    std::array<std::uint16_t, 61> Starts{};
    std::optional<std::uint32_t> FrameBase;
    std::vector<FSubtitleEntrySpec> Subtitles;
    std::optional<FBytes> MarkerModel = WriteMarkerModel(DefaultMarkerModel());
    std::vector<std::pair<std::uint32_t, FBytes>> Writes;
};

struct FIndexedFileOptions
{
    std::optional<std::uint32_t> StartSector; // on the disc; otherwise the next free sector
    std::optional<std::int32_t> RecordedSize; // in the index instead of the content's size
};

class FGameDiscBuilder
{
  public:
    explicit FGameDiscBuilder(std::string executableName = "QZRT_314.15");

    const std::string& ExecutableName() const noexcept { return Name; }
    void SetExecutableName(std::string name) { Name = std::move(name); }
    void SetExecutableOptions(FPsxExeOptions options) { ExeOptions = std::move(options); }

    // The executable's tables other than the index (movie frame base, subtitle entries, raw writes). Its
    // records and directory starts are replaced by the disc's own when the disc is built.
    FGameExecutableBuilder& Executable() noexcept { return Exe; }

    // The ISO tree, for files beside the game's (added before the game's files).
    FIsoBuilder& Iso() noexcept { return Tree; }

    // A file of the disc at file N (from 1) of directory D.
    void AddIndexedFile(std::int32_t directory, std::int32_t file, FBytes content,
                        FIndexedFileOptions options = {});

    // A record without a file of the disc (an empty or hand-made record).
    void SetIndexRecord(std::int32_t directory, std::int32_t file, FDiscFileRecord record);

    // A movie of directory 25 (movie 0 is the first added): `sectors` sectors on the disc and a record of
    // sectors x 2,336 + extraBytes bytes.
    void AddMovie(std::uint32_t sectors, std::uint32_t extraBytes = 0);

    // The executable with the final index, as the disc holds it.
    FBytes BuildExecutable() const;
    FBytes BuildUserData() const;
    FBytes BuildRawSectors() const;
    std::uint32_t SectorCount() const;

    // The record of (D, N) in the final index; (0, 0) when none was given.
    FDiscFileRecord RecordOf(std::int32_t directory, std::int32_t file) const;

  private:
    struct FIndexedFile
    {
        FBytes Content;
        FIndexedFileOptions Options;
        std::optional<FDiscFileRecord> Record; // a record only: no file of the disc
    };
    struct FLayout
    {
        FIsoBuilder Iso;
        std::vector<FDiscFileRecord> Records;
        std::array<std::uint16_t, 61> Starts{};
        std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> RecordIndex;
    };

    FIsoBuilder MakeIso(const FBytes& executable) const;
    FLayout Layout() const;
    FBytes ExecutableFor(const FLayout& layout) const;

    std::string Name;
    FPsxExeOptions ExeOptions;
    FGameExecutableBuilder Exe;
    FIsoBuilder Tree;
    std::map<std::pair<std::int32_t, std::int32_t>, FIndexedFile> Files;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Movies; // sectors, extra bytes
};

// A disc over image bytes in memory (2,048-byte sectors, or raw 2,352-byte ones), its tree read.
TResult<FIso9660> OpenMemoryDisc(FBytes image, std::uint32_t sectorSize = CdUserDataBytes);

// A built game disc opened as the system opens one: its tree, its boot executable and the file index.
struct FOpenedGameDisc
{
    FIso9660 Disc;
    FBootExecutable Executable;
    FDiscFileIndex Index;
};
TResult<FOpenedGameDisc> OpenGameDisc(const FGameDiscBuilder& builder);

// "DATA/Ddd/Fnnnn.BIN", the tree path of an indexed file.
std::string IndexedFilePath(std::int32_t directory, std::int32_t file);

} // namespace Varnoth::Test
