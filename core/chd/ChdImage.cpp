// Opening a CHD file (header, hunk map, metadata chain) and reading its logical data.

#include "core/chd/ChdImage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <unordered_set>

namespace Varnoth
{

std::string_view ChdErrorText(EChdError error) noexcept
{
    switch (error)
    {
    case EChdError::ReadFailed:
        return "the CHD cannot be read";
    case EChdError::NotChd:
    case EChdError::Contradictory:
        return "a damaged CHD: what it says of itself does not hold";
    case EChdError::OldVersion:
        return "a CHD of an old version (chdman's copy command makes a new one of it)";
    case EChdError::UnknownCodec:
        return "a CHD packed in a way the game cannot unpack";
    case EChdError::NeedsParent:
        return "a CHD that holds only its differences from another CHD, where the game needs a whole one";
    case EChdError::Truncated:
        return "the CHD ends too soon: still being copied, or a copy cut short";
    }
    return "a damaged CHD: what it says of itself does not hold";
}

namespace Chd
{
namespace
{

constexpr std::uint32_t MaxHunkSize = 16777216;

// Kinds of the compressed map's stream (beyond the in-memory kinds 0 to 5).
constexpr std::uint32_t MapParentCopy = 6;
constexpr std::uint32_t MapRunShort = 7;
constexpr std::uint32_t MapRunLong = 8;
constexpr std::uint32_t MapSameCopy = 9;
constexpr std::uint32_t MapNextCopy = 10;
constexpr std::uint32_t MapParentSelf = 11;
constexpr std::uint32_t MapParentLast = 13;

std::uint64_t HunkCountOf(const FChdHeader& header) noexcept
{
    return header.LogicalSize / header.HunkSize + (header.LogicalSize % header.HunkSize != 0 ? 1 : 0);
}

TChdResult<std::vector<FChdMapEntry>> ReadCompressedMap(const IByteSource& source, const FChdHeader& header)
{
    const std::uint64_t fileSize = source.Size();
    const std::uint64_t hunkCount = HunkCountOf(header);
    if (!RangeInside(fileSize, header.MapOffset, 16))
        return EChdError::Truncated;
    std::array<std::uint8_t, 16> mapHeader{};
    if (!source.ReadAt(header.MapOffset, mapHeader))
        return EChdError::ReadFailed;
    const std::uint32_t streamLength = LoadU32Be(mapHeader.data());
    const std::uint64_t firstOffset =
        (std::uint64_t{LoadU16Be(mapHeader.data() + 4)} << 32) | LoadU32Be(mapHeader.data() + 6);
    const std::uint16_t expectedCrc = LoadU16Be(mapHeader.data() + 10);
    const int lengthBits = mapHeader[12];
    const int selfBits = mapHeader[13];
    if (lengthBits > 24 || selfBits > 32)
        return EChdError::Contradictory;
    if (!RangeInside(fileSize, header.MapOffset + 16, streamLength))
        return EChdError::Truncated;
    FBytes stream(streamLength);
    if (!source.ReadAt(header.MapOffset + 16, stream))
        return EChdError::ReadFailed;

    FChdBitReader reader(stream);
    FChdHuffmanDecoder tree(16, 8);
    if (!tree.ImportTreeRle(reader))
        return EChdError::Contradictory;

    // One kind per hunk, with runs of the previous kind.
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(hunkCount));
    std::uint8_t previous = 0;
    for (std::uint64_t hunk = 0; hunk < hunkCount;)
    {
        const int symbol = tree.DecodeOne(reader);
        if (symbol < 0)
            return EChdError::Contradictory;
        std::uint64_t repeat = 1;
        if (symbol == MapRunShort || symbol == MapRunLong)
        {
            const int high = tree.DecodeOne(reader);
            if (high < 0)
                return EChdError::Contradictory;
            if (symbol == MapRunShort)
            {
                repeat = 3 + static_cast<std::uint64_t>(high);
            }
            else
            {
                const int low = tree.DecodeOne(reader);
                if (low < 0)
                    return EChdError::Contradictory;
                repeat = 3 + 16 + 16 * static_cast<std::uint64_t>(high) + static_cast<std::uint64_t>(low);
            }
        }
        else
        {
            previous = static_cast<std::uint8_t>(symbol);
        }
        // Zero bits past the end of the stream would otherwise describe any number of hunks for free.
        if (reader.Overflowed())
            return EChdError::Contradictory;
        repeat = std::min(repeat, hunkCount - hunk);
        std::fill_n(kinds.begin() + static_cast<std::ptrdiff_t>(hunk), repeat, previous);
        hunk += repeat;
    }

    std::vector<FChdMapEntry> map;
    map.reserve(static_cast<std::size_t>(hunkCount));
    std::uint64_t dataOffset = firstOffset;
    std::uint64_t lastCopy = 0;
    std::uint16_t crc = 0xFFFF;
    for (std::uint64_t hunk = 0; hunk < hunkCount; ++hunk)
    {
        const std::uint32_t kind = kinds[static_cast<std::size_t>(hunk)];
        // The hunk as the format's flat map would hold it, for the map's CRC.
        std::array<std::uint8_t, 12> flat{};
        if (kind <= FChdMapEntry::Stored)
        {
            std::uint32_t length = header.HunkSize;
            if (kind != FChdMapEntry::Stored)
            {
                length = reader.Read(lengthBits);
                if (header.Codecs[kind] == 0)
                {
                    return EChdError::Contradictory;
                }
            }
            const auto hunkCrc = static_cast<std::uint16_t>(reader.Read(16));
            if (!RangeInside(fileSize, dataOffset, length))
                return EChdError::Truncated;
            map.push_back(FChdMapEntry::Make(static_cast<std::uint8_t>(kind), dataOffset, length, hunkCrc));
            flat[0] = static_cast<std::uint8_t>(kind);
            flat[1] = static_cast<std::uint8_t>(length >> 16);
            StoreU16Be(flat.data() + 2, static_cast<std::uint16_t>(length));
            StoreU16Be(flat.data() + 4, static_cast<std::uint16_t>(dataOffset >> 32));
            StoreU32Be(flat.data() + 6, static_cast<std::uint32_t>(dataOffset));
            StoreU16Be(flat.data() + 10, hunkCrc);
            dataOffset += length;
        }
        else if (kind == FChdMapEntry::Copy || kind == MapSameCopy || kind == MapNextCopy)
        {
            if (kind == FChdMapEntry::Copy)
                lastCopy = reader.Read(selfBits);
            else if (kind == MapNextCopy)
                ++lastCopy;
            if (lastCopy >= hunk)
                return EChdError::Contradictory;
            const FChdMapEntry& target = map[static_cast<std::size_t>(lastCopy)];
            const std::uint64_t source = target.Kind() == FChdMapEntry::Copy ? target.Offset() : lastCopy;
            map.push_back(FChdMapEntry::Make(FChdMapEntry::Copy, source, 0, 0));
            flat[0] = FChdMapEntry::Copy;
            StoreU16Be(flat.data() + 4, static_cast<std::uint16_t>(lastCopy >> 32));
            StoreU32Be(flat.data() + 6, static_cast<std::uint32_t>(lastCopy));
        }
        else if (kind == MapParentCopy || (kind >= MapParentSelf && kind <= MapParentLast))
        {
            return EChdError::NeedsParent;
        }
        else
        {
            return EChdError::Contradictory;
        }
        crc = ChdCrc16(flat, crc);
        if (reader.Overflowed())
            return EChdError::Contradictory;
    }
    if (crc != expectedCrc)
        return EChdError::Contradictory;
    return map;
}

TChdResult<std::vector<FChdMapEntry>> ReadUncompressedMap(const IByteSource& source, const FChdHeader& header)
{
    const std::uint64_t fileSize = source.Size();
    const std::uint64_t hunkCount = HunkCountOf(header);
    if (!RangeInside(fileSize, header.MapOffset, hunkCount * 4))
        return EChdError::Truncated;
    FBytes raw(static_cast<std::size_t>(hunkCount * 4));
    if (!source.ReadAt(header.MapOffset, raw))
        return EChdError::ReadFailed;
    std::vector<FChdMapEntry> map;
    map.reserve(static_cast<std::size_t>(hunkCount));
    for (std::uint64_t hunk = 0; hunk < hunkCount; ++hunk)
    {
        const std::uint64_t number = LoadU32Be(raw.data() + hunk * 4);
        if (number == 0)
        {
            map.push_back(FChdMapEntry::Make(FChdMapEntry::Zeros, 0, 0, 0));
            continue;
        }
        const std::uint64_t offset = number * header.HunkSize;
        if (!RangeInside(fileSize, offset, header.HunkSize))
            return EChdError::Truncated;
        map.push_back(FChdMapEntry::Make(FChdMapEntry::StoredRaw, offset, header.HunkSize, 0));
    }
    return map;
}

TChdResult<std::vector<FChdMetadataEntry>> ReadMetadataChain(const IByteSource& source,
                                                             const FChdHeader& header)
{
    const std::uint64_t fileSize = source.Size();
    std::vector<FChdMetadataEntry> entries;
    std::unordered_set<std::uint64_t> seen;
    // A chain that comes back to an entry, or entries that overlap, could make a small file read far more
    // than it holds: the whole chain may read no more bytes than the file has.
    std::uint64_t totalRead = 0;
    for (std::uint64_t offset = header.MetadataOffset; offset != 0;)
    {
        if (entries.size() >= FImage::MaxMetadataEntries || !seen.insert(offset).second)
            return EChdError::Contradictory;
        if (!RangeInside(fileSize, offset, 16))
            return EChdError::Truncated;
        std::array<std::uint8_t, 16> fields{};
        if (!source.ReadAt(offset, fields))
            return EChdError::ReadFailed;
        const std::uint32_t length = (std::uint32_t{fields[5]} << 16) | LoadU16Be(fields.data() + 6);
        if (!RangeInside(fileSize, offset + 16, length))
            return EChdError::Truncated;
        totalRead += 16 + std::uint64_t{length};
        if (totalRead > fileSize)
            return EChdError::Contradictory;
        FChdMetadataEntry entry;
        entry.Tag = LoadU32Be(fields.data());
        entry.Flags = fields[4];
        entry.Data.resize(length);
        if (!source.ReadAt(offset + 16, entry.Data))
            return EChdError::ReadFailed;
        entries.push_back(std::move(entry));
        offset = LoadU64Be(fields.data() + 8);
    }
    return entries;
}

std::uint32_t HardwareThreads() noexcept
{
    static const std::uint32_t threads = std::max(1u, std::thread::hardware_concurrency());
    return threads;
}

} // namespace

TChdResult<FChdHeader> FImage::ReadHeader(const IByteSource& source)
{
    const std::uint64_t fileSize = source.Size();
    if (fileSize < 16)
        return EChdError::NotChd;
    std::array<std::uint8_t, FChdHeader::Length> raw{};
    if (!source.ReadAt(0, FMutableByteSpan(raw.data(), 16)))
        return EChdError::ReadFailed;
    if (std::memcmp(raw.data(), "MComprHD", 8) != 0)
        return EChdError::NotChd;
    if (LoadU32Be(raw.data() + 12) != FChdHeader::Version)
        return EChdError::OldVersion;
    if (LoadU32Be(raw.data() + 8) != FChdHeader::Length)
        return EChdError::Contradictory;
    if (fileSize < FChdHeader::Length)
        return EChdError::Truncated;
    if (!source.ReadAt(0, raw))
        return EChdError::ReadFailed;

    FChdHeader header;
    for (std::size_t slot = 0; slot < 4; ++slot)
        header.Codecs[slot] = LoadU32Be(raw.data() + 16 + 4 * slot);
    header.LogicalSize = LoadU64Be(raw.data() + 32);
    header.MapOffset = LoadU64Be(raw.data() + 40);
    header.MetadataOffset = LoadU64Be(raw.data() + 48);
    header.HunkSize = LoadU32Be(raw.data() + 56);
    header.UnitSize = LoadU32Be(raw.data() + 60);
    std::memcpy(header.RawSha1.data(), raw.data() + 64, 20);
    std::memcpy(header.Sha1.data(), raw.data() + 84, 20);
    std::memcpy(header.ParentSha1.data(), raw.data() + 104, 20);

    if (header.HunkSize == 0 || header.HunkSize >= MaxHunkSize)
        return EChdError::Contradictory;
    if (header.UnitSize == 0 || header.HunkSize % header.UnitSize != 0 ||
        header.LogicalSize / header.HunkSize >= 0xFFFFFFFFu)
        return EChdError::Contradictory;
    if (header.LogicalSize > MaxLogicalSize || HunkCountOf(header) > MaxHunkCount)
        return EChdError::Contradictory;
    for (const std::uint32_t codec : header.Codecs)
    {
        if (codec != 0 && !IsKnownChdCodec(codec))
            return EChdError::UnknownCodec;
    }
    if (std::any_of(header.ParentSha1.begin(), header.ParentSha1.end(),
                    [](std::uint8_t b) { return b != 0; }))
        return EChdError::NeedsParent;
    return header;
}

TChdResult<std::unique_ptr<FImage>> FImage::Open(std::shared_ptr<const IByteSource> source)
{
    if (!source)
        return EChdError::ReadFailed;
    TChdResult<FChdHeader> header = ReadHeader(*source);
    if (!header)
        return header.Error();
    TChdResult<std::vector<FChdMapEntry>> map = header.Value().Codecs[0] != 0
                                                    ? ReadCompressedMap(*source, header.Value())
                                                    : ReadUncompressedMap(*source, header.Value());
    if (!map)
        return map.Error();
    TChdResult<std::vector<FChdMetadataEntry>> metadata = ReadMetadataChain(*source, header.Value());
    if (!metadata)
        return metadata.Error();
    return std::unique_ptr<FImage>(new FImage(std::move(source), std::move(header).Value(),
                                              std::move(map).Value(), std::move(metadata).Value()));
}

FImage::FImage(std::shared_ptr<const IByteSource> source, FChdHeader header, std::vector<FChdMapEntry> map,
               std::vector<FChdMetadataEntry> metadata)
    : Source(std::move(source)), HeaderFields(header), Map(std::move(map)),
      MetadataEntries(std::move(metadata))
{
}

FImage::~FImage() = default;

bool FImage::DecodeHunk(FChdHunkDecoder& decoder, std::uint32_t tag, FByteSpan input, FMutableByteSpan output)
{
    return decoder.Decode(tag, input, output);
}

bool FImage::ReadHunk(std::uint32_t hunk, FMutableByteSpan span, FChdHunkDecoder& decoder) const
{
    if (hunk >= Map.size() || span.size() != HeaderFields.HunkSize)
        return false;
    const FChdMapEntry& entry = Map[hunk];
    const std::uint8_t kind = entry.Kind();
    switch (kind)
    {
    case FChdMapEntry::Copy:
    {
        // The map resolved every copy to an earlier hunk that is not itself a copy.
        const std::uint64_t target = entry.Offset();
        if (target >= hunk || Map[target].Kind() == FChdMapEntry::Copy)
            return false;
        return ReadHunk(static_cast<std::uint32_t>(target), span, decoder);
    }
    case FChdMapEntry::StoredRaw:
        return Source->ReadAt(entry.Offset(), span);
    case FChdMapEntry::Zeros:
        std::fill(span.begin(), span.end(), std::uint8_t{0});
        return true;
    case FChdMapEntry::Stored:
        if (!Source->ReadAt(entry.Offset(), span))
            return false;
        break;
    case FChdMapEntry::Codec0:
    case FChdMapEntry::Codec1:
    case FChdMapEntry::Codec2:
    case FChdMapEntry::Codec3:
    {
        FBytes& scratch = decoder.Scratch();
        scratch.resize(entry.Length());
        if (!Source->ReadAt(entry.Offset(), scratch))
            return false;
        if (!DecodeHunk(decoder, HeaderFields.Codecs[kind], scratch, span))
            return false;
        break;
    }
    default:
        return false;
    }
    return ChdCrc16(span) == entry.Crc;
}

const FImage::FCacheEntry* FImage::FindCached(std::uint32_t hunk) const noexcept
{
    for (const FCacheEntry& entry : Cache)
    {
        if (entry.Hunk >= 0 && static_cast<std::uint32_t>(entry.Hunk) == hunk)
            return &entry;
    }
    return nullptr;
}

bool FImage::FillHunk(std::uint32_t hunk, FMutableByteSpan span, FChdHunkDecoder& decoder) const
{
    if (const FCacheEntry* cached = FindCached(hunk))
    {
        std::memcpy(span.data(), cached->Bytes.data(), span.size());
        return true;
    }
    return ReadHunk(hunk, span, decoder);
}

std::uint32_t FImage::WorkerCount(std::uint32_t count) const noexcept
{
    const std::uint64_t byBytes = std::uint64_t{HeaderFields.HunkSize} * count / BytesPerWorker;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>({HardwareThreads(), static_cast<std::uint64_t>(MaxWorkers), byBytes}));
}

bool FImage::ReadHunks(std::uint32_t first, std::uint32_t count, FMutableByteSpan destination)
{
    const std::lock_guard lock(Mutex);
    return ReadHunksLocked(first, count, destination);
}

bool FImage::ReadHunksLocked(std::uint32_t first, std::uint32_t count, FMutableByteSpan destination)
{
    const std::uint64_t hunkSize = HeaderFields.HunkSize;
    if (first > Map.size() || count > Map.size() - first || destination.size() != hunkSize * count)
        return false;
    const std::uint32_t workers = WorkerCount(count);
    if (workers < 2)
    {
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (!FillHunk(first + i, destination.subspan(i * hunkSize, hunkSize), Decoder))
                return false;
        }
        return true;
    }

    while (WorkerDecoders.size() < workers - 1)
        WorkerDecoders.push_back(std::make_unique<FChdHunkDecoder>());

    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&](FChdHunkDecoder& decoder)
    {
        while (!failed.load(std::memory_order_relaxed))
        {
            const std::uint32_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count)
                break;
            if (!FillHunk(first + index, destination.subspan(index * hunkSize, hunkSize), decoder))
                failed.store(true, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (std::uint32_t i = 0; i + 1 < workers; ++i)
    {
        // A thread that cannot be started leaves its share to the others: the caller works through the
        // same counter until every hunk is taken.
        try
        {
            threads.emplace_back(work, std::ref(*WorkerDecoders[i]));
        }
        catch (...)
        {
            break;
        }
    }
    work(Decoder);
    for (std::thread& thread : threads)
        thread.join();
    return !failed.load();
}

bool FImage::Read(std::uint64_t offset, FMutableByteSpan span)
{
    const std::uint64_t logical = HeaderFields.LogicalSize;
    if (!RangeInside(logical, offset, span.size()))
        return false;
    const std::lock_guard lock(Mutex);
    const std::uint64_t hunkSize = HeaderFields.HunkSize;
    std::uint64_t done = 0;
    while (done < span.size())
    {
        const std::uint64_t position = offset + done;
        const auto hunk = static_cast<std::uint32_t>(position / hunkSize);
        const std::uint64_t inHunk = position % hunkSize;
        const std::uint64_t wanted = span.size() - done;
        if (inHunk == 0 && wanted >= hunkSize)
        {
            const auto whole = static_cast<std::uint32_t>(wanted / hunkSize);
            if (!ReadHunksLocked(hunk, whole, span.subspan(done, whole * hunkSize)))
                return false;
            done += whole * hunkSize;
            continue;
        }

        const std::uint64_t piece = std::min(hunkSize - inHunk, wanted);
        FCacheEntry* entry = nullptr;
        for (FCacheEntry& candidate : Cache)
        {
            if (candidate.Hunk >= 0 && static_cast<std::uint32_t>(candidate.Hunk) == hunk)
            {
                entry = &candidate;
                break;
            }
        }
        if (!entry)
        {
            entry = &Cache[0];
            for (FCacheEntry& candidate : Cache)
            {
                if (candidate.LastUse < entry->LastUse)
                    entry = &candidate;
            }
        }
        entry->LastUse = ++UseCounter;
        if (entry->Hunk < 0 || static_cast<std::uint32_t>(entry->Hunk) != hunk)
        {
            entry->Bytes.resize(hunkSize);
            if (!ReadHunk(hunk, entry->Bytes, Decoder))
            {
                entry->Hunk = -1;
                return false;
            }
            entry->Hunk = static_cast<std::int32_t>(hunk);
        }
        std::memcpy(span.data() + done, entry->Bytes.data() + inHunk, piece);
        done += piece;
    }
    return true;
}

} // namespace Chd

} // namespace Varnoth
