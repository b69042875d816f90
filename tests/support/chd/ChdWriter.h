#pragma once

// A small CHD writer for the fixtures that chdman does not make: version 4 headers, unknown codec tags,
// parent digests and parent references, CD track metadata with any type name, a map whose CRC is wrong,
// metadata chains that loop, copies of later hunks, hunks packed with zstd (this chdman has no zstd), and
// any mix of the map's kinds. It writes version 5 files with a compressed map (every kind coded in 4 bits,
// runs of one kind folded) or an uncompressed map, everything big-endian as the format asks.
//
// The writer computes its map CRC and hunk CRCs itself, independently of the reader.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// A four-character code, big-endian, as the CHD header stores it.
std::uint32_t ChdTag(std::string_view fourCharacters);

// CRC-16 (CCITT, 0x1021, start 0xFFFF), from a table that is computed bit by bit.
std::uint16_t ReferenceCrc16(FByteSpan bytes, std::uint16_t start = 0xFFFF);

// Bits most significant first, as the CHD map and the Huffman codec read them.
class FChdBitWriter
{
  public:
    void Write(std::uint64_t value, int bits);
    // The bytes so far, the last one padded with zero bits.
    FBytes Finish() const;

  private:
    FBytes Bytes;
    std::uint8_t Current = 0;
    int Held = 0;
};

// Compressors for the codecs that the writer packs itself.
FBytes DeflateRaw(FByteSpan bytes, int level = 9);
// Raw LZMA (literal context bits 3, literal position bits 0, position bits 2), with or without end marker.
FBytes LzmaRaw(FByteSpan bytes, bool endMarker = false);
// One zstd frame.
FBytes ZstdFrame(FByteSpan bytes, int level = 3);
// A skippable zstd frame around the payload.
FBytes ZstdSkippableFrame(FByteSpan payload, std::uint32_t magicLow = 0);

// FLAC frames (2 channels, 16 bits) of interleaved samples, with no stream marker or metadata before them.
FBytes FlacFrames(const std::vector<std::int16_t>& interleaved, std::uint32_t blockSize);
// A flac hunk: 'L' or 'B' and the FLAC frames of the bytes read as 16-bit samples of that byte order.
FBytes PackFlacHunk(FByteSpan bytes, bool bigEndian, std::uint32_t blockSize = 1024);
// A cdfl hunk: the sectors' samples (big-endian, as the image keeps CD audio) as FLAC frames, then the
// subcode by deflate.
FBytes PackCdFlacHunk(FByteSpan frames, std::uint32_t blockSize = 588);

// A huff hunk whose tree gives every byte an 8-bit code (the code of a byte is the byte), leaving out the
// last `cutBits` bits of the data.
FBytes PackFlatHuffHunk(FByteSpan data, std::size_t cutBits = 0);

// A hunk of 2,448-byte CD frames packed as cdzl, cdlz or cdzs: ECC flags, the length of the sector-data
// stream, the sector data and the subcode. Frames whose flag is set have their sync pattern and parity
// rebuilt by the reader, so the writer zeroes them in the stream unless `keepEccBytes` is set.
FBytes PackCdHunk(std::uint32_t codec, FByteSpan frames, const std::vector<bool>& eccFlags = {},
                  bool keepEccBytes = false);

// The text of a CD track entry as chdman writes it (CHT2 form).
std::string MakeChdTrackText(std::uint32_t number, std::string_view type, std::uint32_t frames,
                             std::uint32_t pregap = 0, std::string_view pregapType = "MODE1");

class FChdWriter
{
  public:
    FChdWriter(std::uint32_t hunkSize, std::uint32_t unitSize);

    // Header fields. The logical size defaults to the hunks' count times the hunk size.
    std::array<std::uint32_t, 4> Codecs{};
    std::optional<std::uint64_t> LogicalSize;
    std::uint32_t Version = 5;
    std::uint32_t HeaderLength = 124;
    std::array<std::uint8_t, 20> RawSha1{};
    std::array<std::uint8_t, 20> Sha1{};
    std::array<std::uint8_t, 20> ParentSha1{};

    // Map options.
    bool UncompressedMap = false;
    bool CorruptMapCrc = false;
    bool UseRuns = true; // fold runs of one kind into the short and long run codes
    std::optional<int> LengthBits;
    std::optional<int> SelfBits;
    // Cut the file short by this many bytes after it is built.
    std::uint64_t TruncateBy = 0;

    std::uint32_t HunkSize() const noexcept { return HunkBytes; }

    // Hunks, in order; each returns the hunk's number.
    std::size_t AddCompressed(int slot, FBytes packed, FByteSpan decoded);
    // Packs the hunk with the codec of the slot (zlib, lzma, zstd, flac, huff with a flat tree, cdzl, cdlz,
    // cdzs, cdfl).
    std::size_t AddPacked(int slot, FByteSpan decoded);
    std::size_t AddStored(FByteSpan decoded);
    std::size_t AddCopy(std::uint64_t target); // kind 5: may name any hunk, even a later one
    std::size_t AddSameCopy();                 // kind 9: the same hunk as the last copy
    std::size_t AddNextCopy();                 // kind 10: the hunk after the last copy
    // Any other kind of the map stream (6 and 11-13 parent references, 14-15 undefined), with the value
    // that follows it in the stream for kind 6 (a parent unit, `bits` wide).
    std::size_t AddMapKind(std::uint8_t kind, std::uint64_t value = 0, int bits = 0);
    // A hunk the uncompressed map says was never written (number 0).
    std::size_t AddZeros();

    // Metadata entries, chained in order unless linked otherwise.
    std::size_t AddMetadata(std::uint32_t tag, FByteSpan data, std::uint8_t flags = 0);
    std::size_t AddMetadataText(std::uint32_t tag, std::string_view text, bool terminatingZero = true);
    // The entry's next pointer goes to entry `to` (an earlier one makes a loop).
    void LinkMetadata(std::size_t from, std::size_t to);

    // The decoded data of every hunk in order (copies resolved), cut to the logical size.
    FBytes LogicalData() const;

    FBytes Build() const;

  private:
    struct FHunk
    {
        std::uint8_t Kind = 4;
        FBytes Data;    // packed bytes (kinds 0-3) or the hunk (4)
        FBytes Decoded; // for LogicalData
        std::uint16_t Crc = 0;
        std::uint64_t Value = 0; // copy target, or the value behind kind 6
        int ValueBits = 0;
    };
    struct FMetadata
    {
        std::uint32_t Tag = 0;
        std::uint8_t Flags = 0;
        FBytes Data;
        std::optional<std::size_t> Next;
    };

    FBytes BuildCompressedMap(std::uint64_t firstOffset) const;
    FBytes BuildHeader(std::uint64_t mapOffset, std::uint64_t metadataOffset) const;
    // Appends the metadata chain, which starts at the file offset `metadataOffset`, to the body.
    void AppendMetadata(FBytes& body, std::uint64_t metadataOffset) const;

    std::uint32_t HunkBytes;
    std::uint32_t UnitBytes;
    std::vector<FHunk> Hunks;
    std::vector<FMetadata> Metadata;
};

// A version 4 header (108 bytes, as chdman 0.145 wrote them) with no map behind it.
FBytes MakeChdVersion4Header(std::uint32_t hunkSize, std::uint64_t logicalSize);

} // namespace Varnoth::Test
