#pragma once

// CHD files (compressed hunks of data, version 5, as chdman writes them): the header, the hunk map, the
// metadata chain, and reads of the logical (uncompressed) data. Hunks are decoded on demand through a
// small cache; long reads decode their whole hunks straight into the caller's buffer on up to eight
// threads.
//
// A CHD is untrusted: everything the header, the map and the metadata say is checked against the file
// when the image is opened, so that reads never reach outside the file or the hunk.

#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/chd/ChdCodecs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace Varnoth
{

// The reason a CHD cannot be opened. An error of Chd::FImage::Open (and of ReadChdTracks) carries its
// code, which ChdErrorCode reads back; its message is the code's text followed by the cause.
enum class EChdError : std::uint8_t
{
    ReadFailed = 0,    // a read of the source failed
    NotChd = 1,        // shorter than 16 bytes, or the wrong magic
    OldVersion = 2,    // a version other than 5
    UnknownCodec = 3,  // a codec tag outside the nine
    NeedsParent = 4,   // the CHD holds only its differences from a parent CHD
    Truncated = 5,     // the file ends before what the header, map or metadata says
    Contradictory = 6, // the CHD contradicts itself
};

std::string_view ChdErrorText(EChdError error) noexcept;

// The code as a std::error_code of the CHD's own category.
std::error_code MakeChdErrorCode(EChdError error) noexcept;

// The CHD code that the error carries; none for an error of any other kind.
std::optional<EChdError> ChdErrorCode(const FError& error) noexcept;

// An error of the code: its text, then the cause behind a colon.
template <class... TPieces> FError MakeChdError(EChdError error, const TPieces&... cause)
{
    return FError(JoinText(ChdErrorText(error), ": ", cause...), MakeChdErrorCode(error));
}

using FSha1Bytes = std::array<std::uint8_t, 20>;

struct FChdHeader
{
    static constexpr std::uint32_t Length = 124;
    static constexpr std::uint32_t Version = 5;

    std::array<std::uint32_t, 4> Codecs{}; // four-character codes, 0 = empty slot
    std::uint64_t LogicalSize = 0;
    std::uint64_t MapOffset = 0;
    std::uint64_t MetadataOffset = 0;
    std::uint32_t HunkSize = 0;
    std::uint32_t UnitSize = 0;
    FSha1Bytes RawSha1{};
    FSha1Bytes Sha1{};
    FSha1Bytes ParentSha1{};
};

// What the map says of one hunk.
struct FChdMapEntry
{
    enum EKind : std::uint8_t
    {
        Codec0 = 0, // 0-3: compressed with the codec of header slot 0-3
        Codec1 = 1,
        Codec2 = 2,
        Codec3 = 3,
        Stored = 4,    // stored as it is, with a CRC
        Copy = 5,      // the same data as the hunk whose number the offset holds (never itself a copy)
        StoredRaw = 6, // stored as it is, no CRC (uncompressed maps)
        Zeros = 7,     // never written: reads as zeros (uncompressed maps)
    };

    std::uint32_t OffsetLow = 0;
    std::uint16_t OffsetHigh = 0;
    std::uint16_t Crc = 0;
    std::uint32_t KindAndLength = 0; // kind in the top 8 bits, length in the low 24

    std::uint64_t Offset() const noexcept { return (std::uint64_t{OffsetHigh} << 32) | OffsetLow; }
    std::uint8_t Kind() const noexcept { return static_cast<std::uint8_t>(KindAndLength >> 24); }
    std::uint32_t Length() const noexcept { return KindAndLength & 0xFFFFFF; }

    static FChdMapEntry Make(std::uint8_t kind, std::uint64_t offset, std::uint32_t length, std::uint16_t crc)
    {
        FChdMapEntry entry;
        entry.OffsetLow = static_cast<std::uint32_t>(offset);
        entry.OffsetHigh = static_cast<std::uint16_t>(offset >> 32);
        entry.Crc = crc;
        entry.KindAndLength = (std::uint32_t{kind} << 24) | (length & 0xFFFFFF);
        return entry;
    }
};

struct FChdMetadataEntry
{
    std::uint32_t Tag = 0;
    std::uint8_t Flags = 0;
    FBytes Data;
};

namespace Chd
{

class FImage
{
  public:
    static constexpr std::uint32_t MaxMetadataEntries = 4096;
    // A disc image is at most a dual-layer DVD: larger claims, and maps of millions of hunks that cost a
    // small file no bytes (copies and runs), are refused before anything is allocated for them.
    static constexpr std::uint64_t MaxLogicalSize = std::uint64_t{8} << 30;
    static constexpr std::uint64_t MaxHunkCount = std::uint64_t{1} << 22;
    static constexpr int MaxWorkers = 8;
    // A read starts another worker for each 65,536 bytes of whole hunks.
    static constexpr std::uint64_t BytesPerWorker = 65536;

    FImage(const FImage&) = delete;
    FImage& operator=(const FImage&) = delete;
    ~FImage();

    static TResult<std::unique_ptr<FImage>> Open(std::shared_ptr<const IByteSource> source);

    // Only the header, with all of its own checks (no map, no metadata).
    static TResult<FChdHeader> ReadHeader(const IByteSource& source);

    const FChdHeader& Header() const noexcept { return HeaderFields; }
    std::uint64_t LogicalSize() const noexcept { return HeaderFields.LogicalSize; }
    std::uint32_t HunkSize() const noexcept { return HeaderFields.HunkSize; }
    std::uint32_t UnitSize() const noexcept { return HeaderFields.UnitSize; }
    std::uint32_t HunkCount() const noexcept { return static_cast<std::uint32_t>(Map.size()); }
    const std::vector<FChdMapEntry>& MapEntries() const noexcept { return Map; }
    const std::vector<FChdMetadataEntry>& Metadata() const noexcept { return MetadataEntries; }

    // The logical bytes from the offset. An error when the range leaves the logical size or a hunk cannot
    // be decoded (the span is then partly written); it names the hunk and why: its CRC, its codec, or
    // the file's own read error. Reads are serialised by the image's mutex.
    FOptionalError Read(std::uint64_t offset, FMutableByteSpan span);

    // One whole hunk into a span of exactly one hunk, with the given decoder. Touches no shared state of
    // the image (not the cache), so any thread may call it with a decoder of its own.
    FOptionalError ReadHunk(std::uint32_t hunk, FMutableByteSpan span, FChdHunkDecoder& decoder) const;

    // Whole hunks first to first + count - 1 into a destination of exactly count hunks, in parallel. Each
    // hunk's data is decoded once per read: copies of it are copied from where it was decoded, so hunks
    // that all copy one hunk cost one decoding. Of several failing hunks the error names the first.
    FOptionalError ReadHunks(std::uint32_t first, std::uint32_t count, FMutableByteSpan destination);

    // Decodes one hunk's compressed bytes with the codec of the tag into a span of exactly one hunk.
    static bool DecodeHunk(FChdHunkDecoder& decoder, std::uint32_t tag, FByteSpan input,
                           FMutableByteSpan output);

    // The number of threads a read of count whole hunks decodes on.
    std::uint32_t WorkerCount(std::uint32_t count) const noexcept;

  private:
    struct FCacheEntry
    {
        std::int32_t Hunk = -1; // a data hunk (never a copy), -1 when empty
        std::uint64_t LastUse = 0;
        FBytes Bytes;
    };

    FImage(std::shared_ptr<const IByteSource> source, FChdHeader header, std::vector<FChdMapEntry> map,
           std::vector<FChdMetadataEntry> metadata);

    FOptionalError ReadHunksLocked(std::uint32_t first, std::uint32_t count, FMutableByteSpan destination);
    // A cached copy of the hunk, else a decoding with the decoder.
    FOptionalError FillHunk(std::uint32_t hunk, FMutableByteSpan span, FChdHunkDecoder& decoder) const;
    // The hunk whose data the hunk holds: the one it copies, or itself. The cache keeps hunks under
    // this number, so that copies of one hunk share one entry.
    std::uint32_t DataHunk(std::uint32_t hunk) const noexcept;
    const FCacheEntry* FindCached(std::uint32_t dataHunk) const noexcept;

    std::shared_ptr<const IByteSource> Source;
    FChdHeader HeaderFields;
    std::vector<FChdMapEntry> Map;
    std::vector<FChdMetadataEntry> MetadataEntries;

    std::mutex Mutex;
    FChdHunkDecoder Decoder;
    std::array<FCacheEntry, 4> Cache;
    std::uint64_t UseCounter = 0;
    std::vector<std::unique_ptr<FChdHunkDecoder>> WorkerDecoders;
};

} // namespace Chd

} // namespace Varnoth
