// PPF 3.0 patches: the header, the sector index built on its own task, and the patching of one stored
// sector as it is read. The patch file is never trusted: every record head, length and offset is checked
// against the body's end in 64-bit arithmetic, and every walk advances by at least one record head.

#include "core/disc/PpfPatch.h"

#include "core/base/CdSectorGeometry.h"
#include "core/base/Path.h"
#include "core/disc/Iso9660.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <system_error>

namespace Varnoth
{

namespace
{

constexpr std::uint64_t HeaderBytes = 60;
constexpr std::uint64_t BlockCheckBytes = 1024;
constexpr std::uint64_t BlockCheckEnd = HeaderBytes + BlockCheckBytes;
constexpr std::size_t EncodingMethodOffset = 5;
constexpr std::size_t ImageTypeOffset = 56;
constexpr std::size_t BlockCheckFlagOffset = 57;
constexpr std::size_t UndoFlagOffset = 58;
constexpr std::size_t BlockCheckSectorOffset = 32; // sector 16 from its byte 32: image bytes 37,664 on

constexpr std::string_view DizBegin = "@BEGIN_FILE_ID.DIZ";
constexpr std::string_view DizEnd = "@END_FILE_ID.DIZ";
constexpr std::uint64_t DizTrailerBytes = 18; // the end marker and the 16-bit text length
constexpr std::uint64_t DizFrameBytes = 36;   // both markers and the length

constexpr std::uint64_t RecordHeadBytes = 9; // image offset (8 bytes) and data length (1 byte)
constexpr std::size_t IndexBufferBytes = 1 << 20;
constexpr std::size_t ApplyBufferBytes = 16384;

constexpr std::uint64_t MaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t MaxSector = std::numeric_limits<std::uint32_t>::max();

// Reads patch records through a window of the patch file that is refilled at the wanted position
// whenever the wanted bytes are not wholly inside it. Nothing is read past the body's end.
class FRecordReader
{
  public:
    FRecordReader(const IByteSource& source, std::uint64_t bodyEnd, FMutableByteSpan buffer)
        : Source(source), BodyEnd(bodyEnd), Buffer(buffer)
    {
    }

    // The bytes [position, position + length), or none when they pass the body's end or cannot be read
    // (Error() then says which). `length` is at most the buffer's size.
    const std::uint8_t* Fetch(std::uint64_t position, std::uint64_t length)
    {
        if (position >= WindowStart && position - WindowStart <= WindowLength &&
            length <= WindowLength - (position - WindowStart))
            return Buffer.data() + (position - WindowStart);
        if (position > BodyEnd || length > BodyEnd - position || length > Buffer.size())
        {
            LastError = MakeError("the record at byte ", position,
                                  " of the movie patch runs past the end of its records at byte ", BodyEnd);
            return nullptr;
        }
        const std::uint64_t fill = std::min<std::uint64_t>(Buffer.size(), BodyEnd - position);
        WindowStart = position;
        WindowLength = 0;
        if (FOptionalError error = Source.ReadAt(position, Buffer.first(static_cast<std::size_t>(fill))))
        {
            LastError =
                MakeError("the record at byte ", position, " of the movie patch cannot be read: ", *error);
            return nullptr;
        }
        WindowLength = fill;
        return Buffer.data();
    }

    // Why the last fetch that gave none failed.
    const FError& Error() const noexcept { return LastError; }

  private:
    const IByteSource& Source;
    std::uint64_t BodyEnd;
    FMutableByteSpan Buffer;
    std::uint64_t WindowStart = 0;
    std::uint64_t WindowLength = 0;
    FError LastError;
};

std::uint64_t RecordStep(std::uint8_t length, bool hasUndo) noexcept
{
    return RecordHeadBytes + std::uint64_t{length} * (hasUndo ? 2 : 1);
}

// offset + length without wrapping: a record near the top of the 64-bit range ends at its top.
std::uint64_t RecordEnd(std::uint64_t offset, std::uint8_t length) noexcept
{
    return offset > MaxU64 - length ? MaxU64 : offset + length;
}

} // namespace

FPpfSectorIndex IndexPpfPatch(const IByteSource& source, std::uint64_t bodyStart, std::uint64_t bodyEnd,
                              bool hasUndo)
{
    FPpfSectorIndex invalid;
    invalid.Valid = false;
    if (bodyStart > bodyEnd || bodyEnd > source.Size())
        return invalid;

    FBytes storage(static_cast<std::size_t>(std::min<std::uint64_t>(IndexBufferBytes, bodyEnd - bodyStart)));
    FRecordReader reader(source, bodyEnd, storage);

    FPpfSectorIndex index;
    std::uint64_t position = bodyStart;
    std::optional<std::uint64_t> previousEnd;
    while (bodyEnd - position >= RecordHeadBytes)
    {
        const std::uint8_t* head = reader.Fetch(position, RecordHeadBytes);
        if (!head)
            return invalid;
        const std::uint64_t offset = LoadU64Le(head);
        const std::uint8_t length = head[8];
        // Records must come in image order without overlapping: the walk of one sector relies on it.
        if (previousEnd && offset < *previousEnd)
            return invalid;
        if (length != 0)
        {
            previousEnd = RecordEnd(offset, length);
            // A record past the last 32-bit sector can touch no sector that is ever read.
            const std::uint64_t first = offset / CdRawSectorBytes;
            const std::uint64_t last = std::min((*previousEnd - 1) / CdRawSectorBytes, MaxSector);
            for (std::uint64_t sector = first; sector <= last; ++sector)
                if (index.Entries.empty() || sector > index.Entries.back().Sector)
                    index.Entries.push_back({static_cast<std::uint32_t>(sector), position});
        }
        const std::uint64_t step = RecordStep(length, hasUndo);
        if (step >= bodyEnd - position)
            return index; // the last record reaches or passes the body's end
        position += step;
    }
    // 1 to 8 stray bytes before the end are not a record.
    return position == bodyEnd ? index : invalid;
}

TResult<std::shared_ptr<FPpfPatch>> OpenPpfPatch(std::unique_ptr<const IByteSource> source,
                                                 std::unique_ptr<const IByteSource> indexSource,
                                                 std::string_view name)
{
    if (!source || !indexSource)
        return MakeError("cannot open a movie patch: ", name);

    const std::uint64_t size = source->Size();
    std::array<std::uint8_t, HeaderBytes> header{};
    if (size < HeaderBytes)
        return MakeError("not a PPF 3.0 patch: ", name);
    if (FOptionalError error = source->ReadAt(0, header))
        return MakeError("not a PPF 3.0 patch: ", name, ": ", *error);
    if (std::memcmp(header.data(), "PPF30", 5) != 0 || header[EncodingMethodOffset] != 2)
        return MakeError("not a PPF 3.0 patch: ", name);
    if (header[ImageTypeOffset] != 0)
        return MakeError("a PPF patch of another kind of image than a plain one: ", name);

    auto patch = std::make_shared<FPpfPatch>();
    patch->HasUndo = header[UndoFlagOffset] != 0;
    patch->BodyStart = HeaderBytes;
    if (header[BlockCheckFlagOffset] != 0)
    {
        patch->BlockCheck.resize(BlockCheckBytes);
        if (size < BlockCheckEnd)
            return MakeError("a PPF patch cut short: ", name);
        if (FOptionalError error = source->ReadAt(HeaderBytes, patch->BlockCheck))
            return MakeError("a PPF patch cut short: ", name, ": ", *error);
        patch->BodyStart = BlockCheckEnd;
    }

    // An optional FILE_ID.DIZ block closes the file; the records end where it begins.
    patch->BodyEnd = size;
    if (size - patch->BodyStart >= DizTrailerBytes)
    {
        std::array<std::uint8_t, DizTrailerBytes> trailer{};
        if (FOptionalError error = source->ReadAt(size - DizTrailerBytes, trailer))
            return MakeError("not a PPF 3.0 patch: ", name, ": ", *error);
        if (std::memcmp(trailer.data(), DizEnd.data(), DizEnd.size()) == 0)
        {
            const std::uint64_t blockBytes =
                std::uint64_t{LoadU16Le(trailer.data() + DizEnd.size())} + DizFrameBytes;
            std::array<std::uint8_t, DizBegin.size()> begin{};
            if (size - patch->BodyStart < blockBytes)
                return MakeError("a PPF patch's FILE_ID.DIZ is malformed: ", name);
            if (FOptionalError error = source->ReadAt(size - blockBytes, begin))
                return MakeError("a PPF patch's FILE_ID.DIZ is malformed: ", name, ": ", *error);
            if (std::memcmp(begin.data(), DizBegin.data(), DizBegin.size()) != 0)
                return MakeError("a PPF patch's FILE_ID.DIZ is malformed: ", name);
            patch->BodyEnd = size - blockBytes;
        }
    }

    // The index is built at once on another thread, while the game may already read the disc; the task
    // owns its own source of the patch file and closes it when it ends.
    const std::uint64_t bodyStart = patch->BodyStart;
    const std::uint64_t bodyEnd = patch->BodyEnd;
    const bool hasUndo = patch->HasUndo;
    auto task = [indexSource = std::shared_ptr<const IByteSource>(std::move(indexSource)), bodyStart, bodyEnd,
                 hasUndo]() mutable
    {
        FPpfSectorIndex index = IndexPpfPatch(*indexSource, bodyStart, bodyEnd, hasUndo);
        indexSource.reset();
        return index;
    };
    try
    {
        patch->Index = std::async(std::launch::async, task).share();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the index is built by the first read that needs it.
        patch->Index = std::async(std::launch::deferred, std::move(task)).share();
    }
    patch->Source = std::move(source);
    return patch;
}

TResult<std::shared_ptr<FPpfPatch>> ReadPpfPatch(const std::filesystem::path& path)
{
    TResult<std::unique_ptr<FFileByteSource>> source = OpenFileByteSource(path);
    if (source.HasError())
        return MakeError("cannot open a movie patch: ", PathToText(path), ": ", source.Error());
    TResult<std::unique_ptr<FFileByteSource>> indexSource = OpenFileByteSource(path);
    if (indexSource.HasError())
        return MakeError("cannot open a movie patch: ", PathToText(path), ": ", indexSource.Error());
    return OpenPpfPatch(std::move(source).Value(), std::move(indexSource).Value(), PathToText(path));
}

bool PpfBlockCheckMatches(const FPpfPatch& patch, const FIso9660& disc)
{
    if (patch.BlockCheck.empty())
        return true;
    if (disc.GetSectorSize() != FIso9660::RawSectorBytes)
        return false;
    const TResult<FBytes> sector = disc.ReadStoredSector(16);
    if (sector.HasError() || !RangeInside(sector->size(), BlockCheckSectorOffset, patch.BlockCheck.size()))
        return false;
    return std::equal(patch.BlockCheck.begin(), patch.BlockCheck.end(),
                      sector->begin() + BlockCheckSectorOffset);
}

FOptionalError ApplyPpfPatches(const FPpfPatch& patch, std::uint32_t sector, FMutableByteSpan sectorBytes)
{
    if (!patch.Source || !patch.Index.valid())
        return MakeError("the movie patch has no records to apply");
    const FPpfSectorIndex& index = patch.Index.get();
    const auto found = std::lower_bound(index.Entries.begin(), index.Entries.end(), sector,
                                        [](const FPpfSectorEntry& entry, std::uint32_t wanted)
                                        { return entry.Sector < wanted; });
    if (found == index.Entries.end() || found->Sector != sector)
        return std::nullopt;

    const std::uint64_t sectorStart = std::uint64_t{sector} * CdRawSectorBytes;
    const std::uint64_t sectorEnd = sectorStart + sectorBytes.size();
    // The buffer lives on this call's stack, so reads of several threads never share it.
    std::array<std::uint8_t, ApplyBufferBytes> storage;
    FRecordReader reader(*patch.Source, patch.BodyEnd, storage);

    std::uint64_t position = found->FirstRecordOffset;
    while (position < patch.BodyEnd)
    {
        if (patch.BodyEnd - position < RecordHeadBytes)
            return MakeError("the record at byte ", position,
                             " of the movie patch runs past the end of its records at byte ", patch.BodyEnd);
        const std::uint8_t* head = reader.Fetch(position, RecordHeadBytes);
        if (!head)
            return reader.Error();
        const std::uint64_t offset = LoadU64Le(head);
        const std::uint8_t length = head[8];
        // Records with data come in image order (the index checks it), so the first one past the sector
        // ends the walk. A record without data changes nothing and may lie anywhere; stopping at it would
        // skip the records behind it.
        if (length != 0 && offset >= sectorEnd)
            return std::nullopt;
        const std::uint8_t* record = reader.Fetch(position, RecordHeadBytes + length);
        if (!record)
            return reader.Error();
        const std::uint64_t from = std::max(offset, sectorStart);
        const std::uint64_t to = std::min(RecordEnd(offset, length), sectorEnd);
        if (from < to)
            std::memcpy(sectorBytes.data() + (from - sectorStart), record + RecordHeadBytes + (from - offset),
                        static_cast<std::size_t>(to - from));
        const std::uint64_t step = RecordStep(length, patch.HasUndo);
        if (step >= patch.BodyEnd - position)
            break;
        position += step;
    }
    return std::nullopt;
}

} // namespace Varnoth
