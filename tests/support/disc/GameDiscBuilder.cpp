/*
 * Builds game discs in memory in two passes, because the executable must list start sectors that
 * are known only once the image is laid out. Layout puts an executable without the final index
 * into a trial ISO, asks it where each file landed, and turns the answers into records and
 * directory starts. ExecutableFor writes these into a copy of the configured executable, and
 * MakeIso then lays out the same files again around it. This works only while both executables
 * have the same size and MakeIso adds files in the same order. OpenGameDisc goes the other way and
 * reads a built image back through the production readers.
 */
#include "tests/support/disc/GameDiscBuilder.h"

#include "core/base/ByteSource.h"
#include "core/base/CdSectorGeometry.h"
#include "tests/support/base/TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Varnoth::Test
{

namespace
{

constexpr std::int32_t MovieDirectory = 25;
constexpr std::uint32_t MovieSectorBytes = CdMode2SectorBytes;
constexpr std::uint32_t UserBytes = CdUserDataBytes;
constexpr std::uint32_t EndMarkValue = 0xFFFFFF;

void Put(FBytes& text, std::uint32_t load, std::uint32_t address, FByteSpan bytes)
{
    // The lower bound is tested first so that the subtraction cannot wrap, and the sum is 64-bit
    // so that it cannot overflow. With load 0x80010000 and 0x40000 bytes of text, the last 4-byte
    // write accepted is at 0x8004FFFC.
    if (address < load || std::uint64_t{address - load} + bytes.size() > text.size())
        throw std::out_of_range("fixture write outside the executable's text");
    std::copy(bytes.begin(), bytes.end(), text.begin() + (address - load));
}

void PutU32(FBytes& text, std::uint32_t load, std::uint32_t address, std::uint32_t value)
{
    std::uint8_t word[4];
    StoreU32Le(word, value);
    Put(text, load, address, word);
}

// Stores the low 24 bits of the start, then the size in two's complement, without alignment. Start
// 0x012345 with size -2 becomes 45 23 01 FE FF FF FF.
void PutRecord(FBytes& text, std::uint32_t load, std::uint32_t address, std::uint32_t start,
               std::int32_t size)
{
    std::uint8_t record[7];
    record[0] = static_cast<std::uint8_t>(start);
    record[1] = static_cast<std::uint8_t>(start >> 8);
    record[2] = static_cast<std::uint8_t>(start >> 16);
    StoreU32Le(record + 3, static_cast<std::uint32_t>(size));
    Put(text, load, address, record);
}

// Numbers movies from 0, so the first is "MOVIE/M000.STR". MakeIso adds movies under this path and
// Layout looks them up by it, so both must keep using this function.
std::string MoviePath(std::size_t movie)
{
    char name[32];
    std::snprintf(name, sizeof name, "MOVIE/M%03zu.STR", movie);
    return name;
}

} // namespace

TResult<FIso9660> OpenMemoryDisc(FBytes image, std::uint32_t sectorSize)
{
    const FIso9660 disc(std::make_shared<FMemoryByteSource>(std::move(image)), sectorSize, 0);
    return disc.ReadDirectoryTree();
}

// Directory 3, file 12 gives "DATA/D03/F0012.BIN". The widths are minimums, so larger numbers
// lengthen the name and are not cut.
std::string IndexedFilePath(std::int32_t directory, std::int32_t file)
{
    char name[40];
    std::snprintf(name, sizeof name, "DATA/D%02d/F%04d.BIN", static_cast<int>(directory),
                  static_cast<int>(file));
    return name;
}

// --- Marker model ----------------------------------------------------------------------------------

FMarkerPrimitiveSpec FlatMarkerTriangle(std::array<std::uint8_t, 3> colour,
                                        std::array<std::uint16_t, 3> indices)
{
    FMarkerPrimitiveSpec primitive;
    primitive.Body = {colour[0], colour[1], colour[2], primitive.Mode};
    for (const std::uint16_t index : indices)
        AppendU16Le(primitive.Body, index);
    // The pad halfword completes the last word: 4 bytes of colour and mode, 6 of indices and 2 of
    // padding make 12 bytes, the default InputWords of 3.
    AppendU16Le(primitive.Body, 0);
    return primitive;
}

FMarkerPrimitiveSpec GouraudMarkerTriangle(std::array<std::array<std::uint8_t, 3>, 3> colours,
                                           std::array<std::uint16_t, 3> indices)
{
    // InputWords must match the body built below: three 4-byte colours, three 2-byte indices and a
    // 2-byte pad are 20 bytes, or 5 words.
    FMarkerPrimitiveSpec primitive{.OutputWords = 6, .InputWords = 5, .Flag = 1, .Mode = 0x31, .Body = {}};
    for (const std::array<std::uint8_t, 3>& colour : colours)
        primitive.Body.insert(primitive.Body.end(), {colour[0], colour[1], colour[2], primitive.Mode});
    for (const std::uint16_t index : indices)
        AppendU16Le(primitive.Body, index);
    AppendU16Le(primitive.Body, 0);
    return primitive;
}

// Overrides change only the offset and count words; the vertices and primitives in the lists are
// still written in full at their true places. That lets a test make a header that disagrees with
// its data.
FBytes WriteMarkerModel(const FMarkerModelSpec& spec)
{
    constexpr std::uint32_t ObjectEntryBytes = 28;
    const auto vertexCount = static_cast<std::uint32_t>(spec.Vertices.size());
    // Counted from the object entry, not from the start of the model. Three vertices give 28 + 3 x
    // 8 = 52, which is byte 64 of the model after its 12-byte header.
    const std::uint32_t primitives = ObjectEntryBytes + 8 * vertexCount;
    FBytes bytes;
    AppendU32Le(bytes, 0x41);
    AppendU32Le(bytes, 0);
    AppendU32Le(bytes, 1);
    AppendU32Le(bytes, spec.VertexOffset.value_or(ObjectEntryBytes));
    AppendU32Le(bytes, spec.VertexCount.value_or(vertexCount));
    // The normal table is empty: its offset is where the primitives begin and its count is 0.
    AppendU32Le(bytes, primitives);
    AppendU32Le(bytes, 0);
    AppendU32Le(bytes, spec.PrimitiveOffset.value_or(primitives));
    AppendU32Le(bytes, spec.PrimitiveCount.value_or(static_cast<std::uint32_t>(spec.Primitives.size())));
    AppendU32Le(bytes, 0);
    for (const std::array<std::int16_t, 3>& vertex : spec.Vertices)
    {
        for (const std::int16_t coordinate : vertex)
            AppendU16Le(bytes, static_cast<std::uint16_t>(coordinate));
        AppendU16Le(bytes, 0);
    }
    for (const FMarkerPrimitiveSpec& primitive : spec.Primitives)
    {
        bytes.insert(bytes.end(),
                     {primitive.OutputWords, primitive.InputWords, primitive.Flag, primitive.Mode});
        FBytes body = primitive.Body;
        // The body must fill exactly the words its header announces, or the next primitive's
        // header would not be where a reader stepping by InputWords looks for it.
        body.resize(std::size_t{4} * primitive.InputWords);
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    return bytes;
}

FMarkerModelSpec DefaultMarkerModel()
{
    FMarkerModelSpec spec;
    spec.Vertices = {{0, -48, 0}, {-24, 0, 0}, {24, 0, 0}};
    spec.Primitives = {FlatMarkerTriangle({255, 224, 0}, {0, 1, 2})};
    return spec;
}

// --- Executable --------------------------------------------------------------------------------------

FGameExecutableBuilder::FGameExecutableBuilder(std::uint32_t loadAddress, std::uint32_t textBytes)
    : Load(loadAddress), Text(textBytes)
{
}

void FGameExecutableBuilder::SetRecords(std::vector<FDiscFileRecord> records, bool endMark)
{
    IndexRecords = std::move(records);
    EndMark = endMark;
}

void FGameExecutableBuilder::SetDirectoryStart(std::uint32_t directory, std::uint16_t start)
{
    // The bounds-checked access throws for a directory above 60.
    Starts.at(directory) = start;
}

void FGameExecutableBuilder::Write(std::uint32_t address, FBytes bytes)
{
    // Writes are kept in call order, so the later of two overlapping ones wins. The address is not
    // checked until BuildText applies it.
    Writes.emplace_back(address, std::move(bytes));
}

void FGameExecutableBuilder::WriteU32(std::uint32_t address, std::uint32_t value)
{
    FBytes word(4);
    StoreU32Le(word.data(), value);
    Write(address, std::move(word));
}

// Starts from zeroed text on each call and changes no member, so it can be repeated. Later steps
// overwrite earlier ones, so their order is part of the result.
FBytes FGameExecutableBuilder::BuildText() const
{
    FBytes text(Text, 0);
    // The 122 bytes are the 61 two-byte directory starts. A text that does not hold the whole
    // index area gets no index, where Put would otherwise throw.
    const bool hasIndexArea = Load <= GameRecordsAddress &&
                              std::uint64_t{GameDirectoriesAddress} + 122 <= std::uint64_t{Load} + Text;
    if (hasIndexArea)
    {
        // Records as far as they fit into the records' area; the end mark when there is room for it.
        constexpr std::uint32_t AreaBytes = 32764;
        std::uint32_t offset = 0;
        for (const FDiscFileRecord& record : IndexRecords)
        {
            // Records beyond the area are dropped silently. 4,680 records take 32,760 bytes and
            // leave no room for an end mark; 4,679 still do.
            if (offset + 7 > AreaBytes)
                break;
            PutRecord(text, Load, GameRecordsAddress + offset, record.StartSector, record.Size);
            offset += 7;
        }
        if (EndMark && offset + 7 <= AreaBytes)
            PutRecord(text, Load, GameRecordsAddress + offset, EndMarkValue, 0);
        for (std::uint32_t d = 0; d < Starts.size(); ++d)
        {
            std::uint8_t start[2];
            StoreU16Le(start, Starts[d]);
            Put(text, Load, GameDirectoriesAddress + 2 * d, start);
        }
    }
    // Must follow the records, because its address lies 2,672 bytes into their area and a long
    // table would otherwise overwrite it. Unlike the index, it is not skipped when the text is too
    // small: Put throws.
    if (FrameBase)
        PutU32(text, Load, GameMovieFrameBaseAddress, *FrameBase);

    std::uint32_t data = GameSubtitleDataAddress;
    std::uint32_t list = GameSubtitleListAddress;
    for (const FSubtitleEntrySpec& entry : Subtitles)
    {
        // A header is followed directly by its cues. With two cues and no override, the first
        // header is at 0x80020000, its cues run from 0x80020010 to 0x80020040, and the next header
        // goes there.
        const std::uint32_t header = entry.HeaderAddress.value_or(data);
        const std::uint32_t cues = header + 16;
        const std::uint32_t cuesEnd = cues + static_cast<std::uint32_t>(entry.Cues.size()) * 24;
        PutU32(text, Load, list, header);
        PutU32(text, Load, list + 4, entry.MovieNumberPlusOne);
        list += 8;
        // The zero address and the movie number are already in the list, so an entry meant as the
        // list's end needs no header or cues.
        if (header == 0)
            continue;
        // Only headers placed automatically advance the free position. One at a chosen address
        // reserves nothing, so keeping it clear of the others is up to the test.
        if (!entry.HeaderAddress)
            data = cuesEnd;
        if (header < Load || std::uint64_t{header - Load} + 16 > Text)
            continue; // a header outside the text: the list points nowhere
        PutU32(text, Load, header, entry.FileNumber);
        PutU32(text, Load, header + 4, entry.CueStartOverride.value_or(cues));
        PutU32(text, Load, header + 8, entry.CueEndOverride.value_or(cuesEnd));
        // Cues go behind the header even when the range written into it is overridden.
        std::uint32_t at = cues;
        for (const FSubtitleCueRecord& cue : entry.Cues)
        {
            // Zeroed first, since bytes 8-9, 14-15 and 20-23 are not set below.
            FBytes record(24, 0);
            StoreU32Le(record.data(), cue.FileOffset);
            StoreU16Le(record.data() + 4, cue.HeightWord);
            StoreU16Le(record.data() + 6, cue.TopWord);
            StoreU16Le(record.data() + 10, cue.FirstColumn);
            StoreU16Le(record.data() + 12, cue.EndColumn);
            StoreU16Le(record.data() + 16, cue.StartFrame);
            StoreU16Le(record.data() + 18, cue.EndFrame);
            Put(text, Load, at, record);
            at += 24;
        }
    }
    // A model is present by default, so one that does not fit is left out; otherwise every builder
    // with a short text would throw.
    if (MarkerModel && Load <= GameMarkerModelAddress &&
        std::uint64_t{GameMarkerModelAddress} + MarkerModel->size() <= std::uint64_t{Load} + Text)
        Put(text, Load, GameMarkerModelAddress, *MarkerModel);
    for (const auto& [address, bytes] : Writes)
        Put(text, Load, address, bytes);
    return text;
}

FBytes FGameExecutableBuilder::Build(const FPsxExeOptions& options) const
{
    return MakePsxExe(Load, BuildText(), options);
}

// --- Disc --------------------------------------------------------------------------------------------

FGameDiscBuilder::FGameDiscBuilder(std::string executableName) : Name(std::move(executableName)) {}

void FGameDiscBuilder::AddIndexedFile(std::int32_t directory, std::int32_t file, FBytes content,
                                      FIndexedFileOptions options)
{
    if (directory < 0 || directory > 60 || file < 1)
        throw std::out_of_range("no such place in the file index");
    // One map holds both files and bare records, so the last call for a place replaces whatever
    // either method put there.
    Files[{directory, file}] = FIndexedFile{std::move(content), options, std::nullopt};
}

void FGameDiscBuilder::SetIndexRecord(std::int32_t directory, std::int32_t file, FDiscFileRecord record)
{
    if (directory < 0 || directory > 60 || file < 1)
        throw std::out_of_range("no such place in the file index");
    Files[{directory, file}] = FIndexedFile{{}, {}, record};
}

void FGameDiscBuilder::AddMovie(std::uint32_t sectors, std::uint32_t extraBytes)
{
    Movies.emplace_back(sectors, extraBytes);
}

FIsoBuilder FGameDiscBuilder::MakeIso(const FBytes& executable) const
{
    // Works on a copy, so the caller's tree stays unchanged and each pass starts from the same
    // state.
    FIsoBuilder iso = Tree;
    iso.AddFile("SYSTEM.CNF", ToBytes(MakeSystemCnf(Name)));
    iso.AddFile(Name, executable);
    for (const auto& [place, file] : Files)
        if (!file.Record)
        {
            FIsoFileOptions options;
            options.StartSector = file.Options.StartSector;
            iso.AddFile(IndexedFilePath(place.first, place.second), file.Content, options);
        }
    for (std::size_t m = 0; m < Movies.size(); ++m)
    {
        FIsoFileOptions options;
        options.ReservedSectors = Movies[m].first;
        // The tree counts 2,048 bytes per sector while the index record made in Layout counts
        // 2,336: a 10-sector movie is 20,480 bytes here and 23,360 there, plus any extra bytes.
        options.RecordedSize = Movies[m].first * UserBytes;
        iso.AddFile(MoviePath(m), FBytes{}, options);
    }
    return iso;
}

FGameDiscBuilder::FLayout FGameDiscBuilder::Layout() const
{
    // Every place of the index, movies included: directory 25's file 1 counts the movies.
    std::map<std::pair<std::int32_t, std::int32_t>, FDiscFileRecord> places;
    // BuildText returns the same number of bytes whatever its tables hold, so filling in the index
    // later does not move the files.
    FBytes standIn = Exe.Build(ExeOptions);
    FIsoBuilder probe = MakeIso(standIn);
    for (const auto& [place, file] : Files)
    {
        if (file.Record)
            places[place] = *file.Record;
        else
            places[place] = FDiscFileRecord{
                probe.StartSectorOf(IndexedFilePath(place.first, place.second)),
                file.Options.RecordedSize.value_or(static_cast<std::int32_t>(file.Content.size()))};
    }
    if (!Movies.empty())
    {
        // Movies are entered after the files and replace entries at the same places. Three movies
        // give file 1 the size -3 and occupy files 2 to 4.
        places[{MovieDirectory, 1}] = FDiscFileRecord{0, -static_cast<std::int32_t>(Movies.size())};
        for (std::size_t m = 0; m < Movies.size(); ++m)
            places[{MovieDirectory, static_cast<std::int32_t>(m) + 2}] = FDiscFileRecord{
                probe.StartSectorOf(MoviePath(m)),
                static_cast<std::int32_t>(Movies[m].first * MovieSectorBytes + Movies[m].second)};
    }

    FLayout layout{MakeIso(standIn), {}, {}, {}};
    for (std::int32_t d = 0; d <= 60; ++d)
    {
        std::int32_t highest = 0;
        for (const auto& [place, record] : places)
            if (place.first == d)
                highest = std::max(highest, place.second);
        // A directory without entries takes no records and keeps start 0.
        if (highest == 0)
            continue;
        const std::size_t first = layout.Records.size();
        // Starts count from 1. If directory 0 has files 1 and 3 and directory 2 has file 1, their
        // starts are 1 and 4, and record 2 stays a default one for the gap.
        layout.Starts[static_cast<std::size_t>(d)] = static_cast<std::uint16_t>(first + 1);
        layout.Records.resize(first + static_cast<std::size_t>(highest));
        for (const auto& [place, record] : places)
            if (place.first == d)
            {
                layout.Records[first + static_cast<std::size_t>(place.second) - 1] = record;
                layout.RecordIndex[place] = first + static_cast<std::size_t>(place.second) - 1;
            }
    }
    return layout;
}

FBytes FGameDiscBuilder::ExecutableFor(const FLayout& layout) const
{
    // The copy keeps the subtitles, frame base and raw writes; only the index is replaced, with an
    // end mark. Raw writes still come last and can alter the final index.
    FGameExecutableBuilder exe = Exe;
    exe.SetRecords(layout.Records);
    for (std::uint32_t d = 0; d < 61; ++d)
        exe.SetDirectoryStart(d, layout.Starts[d]);
    return exe.Build(ExeOptions);
}

FBytes FGameDiscBuilder::BuildExecutable() const
{
    return ExecutableFor(Layout());
}

FBytes FGameDiscBuilder::BuildUserData() const
{
    const FLayout layout = Layout();
    return MakeIso(ExecutableFor(layout)).BuildUserData();
}

FBytes FGameDiscBuilder::BuildRawSectors() const
{
    const FLayout layout = Layout();
    return MakeIso(ExecutableFor(layout)).BuildRawSectors();
}

std::uint32_t FGameDiscBuilder::SectorCount() const
{
    // The trial image suffices here, as the final executable has the same size.
    return Layout().Iso.SectorCount();
}

FDiscFileRecord FGameDiscBuilder::RecordOf(std::int32_t directory, std::int32_t file) const
{
    const FLayout layout = Layout();
    // Gaps below a directory's highest file are not in this map, so they give the default record
    // just as places past the end do.
    const auto found = layout.RecordIndex.find({directory, file});
    return found == layout.RecordIndex.end() ? FDiscFileRecord{} : layout.Records[found->second];
}

TResult<FOpenedGameDisc> OpenGameDisc(const FGameDiscBuilder& builder)
{
    // Uses the user-data image because OpenMemoryDisc assumes 2,048-byte sectors by default. Each
    // step needs the previous one's result, so the first error is returned at once.
    TResult<FIso9660> disc = OpenMemoryDisc(builder.BuildUserData());
    if (!disc)
        return std::move(disc).Error();
    TResult<FBootExecutable> executable = ReadBootExecutable(*disc);
    if (!executable)
        return std::move(executable).Error();
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable);
    if (!index)
        return std::move(index).Error();
    return FOpenedGameDisc{std::move(*disc), std::move(*executable), std::move(*index)};
}

} // namespace Varnoth::Test
