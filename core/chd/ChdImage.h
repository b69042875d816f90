#pragma once

// CHD files (compressed hunks of data, version 5, as chdman writes them): the header, the hunk map, the
// metadata chain, and reads of the logical (uncompressed) data. Hunks are decoded on demand through a
// small cache; long reads decode their whole hunks straight into the caller's buffer on up to eight
// threads, and readers that move forward through the image find the hunks ahead of them decoded already.
//
// A CHD is untrusted: everything the header, the map and the metadata say is checked against the file
// when the image is opened, so that reads never reach outside the file or the hunk.

#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/chd/ChdCodecs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

// Where the bytes of a read go when they are not wanted in one buffer: each piece with its logical offset.
// The pieces of one read never overlap and together cover it; they may come in any order and from
// several threads at once. A sink must not call the image.
using FPieceSink = std::function<void(std::uint64_t offset, FByteSpan bytes)>;

// What the read-ahead of an image has done so far.
struct FReadAheadCounts
{
    std::uint64_t Queued = 0;    // hunks queued to be decoded ahead of a reader
    std::uint64_t Decoded = 0;   // hunks decoded ahead
    std::uint64_t Used = 0;      // hunks that reads found decoded ahead
    std::uint64_t Cancelled = 0; // queued hunks never decoded: their reader jumped, or a read took them over
    std::uint64_t Dropped = 0;   // hunks decoded ahead whose room was needed before a read took them
    std::uint64_t Failed = 0;    // decodings ahead that failed (the read that wants the hunk tries again)
};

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
    // Read-ahead: a reader whose reads move forward through the image (the next bytes after its last
    // read, or a skip of at most ShortSkipBytes or two hunks) has the hunks after its last read decoded
    // on the workers, as many as it has read in its run so far, from MinReadAheadHunks up to the hunks of
    // ReadAheadBytes (at most MaxReadAheadHunks). Up to ReadStreams readers at once are told apart by
    // where they read, and a reading thread that reads elsewhere drops the hunks still queued for it.
    static constexpr std::uint64_t ReadAheadBytes = 1 << 20;
    static constexpr std::uint32_t MinReadAheadHunks = 2;
    static constexpr std::uint32_t MaxReadAheadHunks = 64;
    static constexpr std::uint64_t ShortSkipBytes = 65536;
    static constexpr std::uint32_t ReadStreams = 4;

    FImage(const FImage&) = delete;
    FImage& operator=(const FImage&) = delete;
    // Waits for the hunks being decoded ahead and drops those still queued, so that no decoding outlives
    // the image.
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
    // the file's own read error. Several threads may read at once; no read holds up another while it
    // decodes, and a hunk that one is decoding, another waits for rather than decodes again.
    FOptionalError Read(std::uint64_t offset, FMutableByteSpan span);

    // The same read, handed to the sink piece by piece: whole hunks as they are decoded, from whichever
    // thread decoded them, so that a caller that wants only parts of them needs no buffer of the read.
    FOptionalError ReadPieces(std::uint64_t offset, std::uint64_t length, const FPieceSink& sink);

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

    // The threads that may decode for one read, the reading thread among them: at first the machine's
    // hardware threads, at most MaxWorkers; 1 decodes on the reading thread alone and reads nothing ahead.
    // Wakes the idle workers, which take up any hunks queued to be decoded ahead.
    void SetDecodingThreads(std::uint32_t threads);
    std::uint32_t DecodingThreads() const noexcept;
    // Read-ahead is on unless turned off here (or there is a single decoding thread).
    void SetReadAhead(bool enabled);
    // The most hunks decoded ahead of one reader.
    std::uint32_t ReadAheadHunks() const noexcept;
    // Returns once no hunk is queued or being decoded ahead.
    void WaitForReadAhead();
    FReadAheadCounts ReadAheadCounts() const;

    // The number of threads a read of count whole hunks decodes on.
    std::uint32_t WorkerCount(std::uint32_t count) const noexcept;

  private:
    // The cache, the workers and the read-ahead (ChdImageReads.cpp).
    struct FReads;

    FImage(std::shared_ptr<const IByteSource> source, FChdHeader header, std::vector<FChdMapEntry> map,
           std::vector<FChdMetadataEntry> metadata);

    // The hunk whose data the hunk holds: the one it copies, or itself. The cache keeps hunks under
    // this number, so that copies of one hunk share one entry.
    std::uint32_t DataHunk(std::uint32_t hunk) const noexcept;

    std::shared_ptr<const IByteSource> Source;
    FChdHeader HeaderFields;
    std::vector<FChdMapEntry> Map;
    std::vector<FChdMetadataEntry> MetadataEntries;
    std::unique_ptr<FReads> Reads;
};

} // namespace Chd

} // namespace Varnoth
