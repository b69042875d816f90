#pragma once

// The codecs of CHD hunks: deflate, LZMA, CHD Huffman, FLAC and zstd on their own, and the CD codecs that
// keep a hunk of 2,448-byte CD frames as a stream of sector data and a stream of subcode, rebuilding the
// sectors' sync pattern and error-correction data where the compressor left them out.
//
// Also the bit reader and the canonical Huffman decoder that the hunk map and the Huffman codec share,
// and the CRC-16 that guards the map and every hunk.

#include "core/base/Bytes.h"
#include "core/base/CdSectorGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{

// A four-character code as the CHD header stores it (big-endian).
constexpr std::uint32_t MakeChdTag(const char (&text)[5]) noexcept
{
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

inline constexpr std::uint32_t ChdCodecZlib = MakeChdTag("zlib");
inline constexpr std::uint32_t ChdCodecLzma = MakeChdTag("lzma");
inline constexpr std::uint32_t ChdCodecHuff = MakeChdTag("huff");
inline constexpr std::uint32_t ChdCodecFlac = MakeChdTag("flac");
inline constexpr std::uint32_t ChdCodecZstd = MakeChdTag("zstd");
inline constexpr std::uint32_t ChdCodecCdZlib = MakeChdTag("cdzl");
inline constexpr std::uint32_t ChdCodecCdLzma = MakeChdTag("cdlz");
inline constexpr std::uint32_t ChdCodecCdZstd = MakeChdTag("cdzs");
inline constexpr std::uint32_t ChdCodecCdFlac = MakeChdTag("cdfl");

// Whether the tag names one of the nine codecs that can be decoded.
bool IsKnownChdCodec(std::uint32_t tag) noexcept;

// The four characters of a tag, for messages and tests.
std::string ChdTagText(std::uint32_t tag);

// The CD codecs' units: 2,448-byte frames of a 2,352-byte sector and 96 bytes of subcode.
inline constexpr std::size_t ChdCdFrameBytes = CdRawFrameBytes;
inline constexpr std::size_t ChdCdSectorBytes = CdRawSectorBytes;
inline constexpr std::size_t ChdCdSubcodeBytes = CdSubcodeBytes;

// CRC-16 of the CCITT polynomial 0x1021, most significant bit first, starting at 0xFFFF (or `start`), no
// final inversion.
std::uint16_t ChdCrc16(FByteSpan bytes, std::uint16_t start = 0xFFFF) noexcept;

// Bits taken most significant first. Reading past the end yields zero bits and is remembered, so a
// decoder can run to its natural end and then ask whether the input was long enough.
class FChdBitReader
{
  public:
    explicit FChdBitReader(FByteSpan bytes) noexcept : Data(bytes.data()), Length(bytes.size()) {}

    // The next n bits (n at most 32) without taking them.
    std::uint32_t Peek(int n) noexcept
    {
        if (n <= 0)
            return 0;
        while (Held < n)
        {
            const std::uint64_t byte = Position < Length ? Data[Position] : 0;
            ++Position;
            Accumulator |= byte << (56 - Held);
            Held += 8;
        }
        return static_cast<std::uint32_t>(Accumulator >> (64 - n));
    }

    void Take(int n) noexcept
    {
        if (n <= 0)
            return;
        Accumulator <<= n;
        Held -= n;
    }

    std::uint32_t Read(int n) noexcept
    {
        const std::uint32_t value = Peek(n);
        Take(n);
        return value;
    }

    // Whether more bits were taken than the input holds.
    bool Overflowed() const noexcept
    {
        return Position * 8 - static_cast<std::uint64_t>(Held) > static_cast<std::uint64_t>(Length) * 8;
    }

    // The bits handed out so far (those peeked at but not taken do not count).
    std::uint64_t BitsTaken() const noexcept { return Position * 8 - static_cast<std::uint64_t>(Held); }

  private:
    const std::uint8_t* Data;
    std::uint64_t Length;
    std::uint64_t Position = 0;
    std::uint64_t Accumulator = 0;
    int Held = 0;
};

// A canonical Huffman decoder for one alphabet: the codes follow from the code lengths alone, longer
// codes taking the numerically smaller values. Short codes are found through a lookup table of at most
// 11 bits; longer ones by a search per code length.
class FChdHuffmanDecoder
{
  public:
    FChdHuffmanDecoder(int numCodes, int maxBits);

    int NumCodes() const noexcept { return static_cast<int>(Lengths.size()); }
    int MaxBits() const noexcept { return MaxCodeBits; }

    // The code length of each symbol (0: the symbol has no code), for Build.
    std::vector<std::uint8_t>& CodeLengths() noexcept { return Lengths; }

    // The tree as the hunk map stores it: code lengths in items of 3, 4 or 5 bits, with runs.
    bool ImportTreeRle(FChdBitReader& reader);
    // The tree as the Huffman codec stores it: code lengths coded by a small Huffman tree of their own.
    bool ImportTreeHuffman(FChdBitReader& reader);
    // Builds the canonical codes and the lookup table from the code lengths.
    bool Build();
    // The next symbol, or -1 when the bits are no code.
    int DecodeOne(FChdBitReader& reader) noexcept;

  private:
    int MaxCodeBits;
    int LookupBits;
    std::vector<std::uint8_t> Lengths;
    std::array<std::uint32_t, 33> FirstCode{};
    std::array<std::uint32_t, 33> CodeCount{};
    std::array<std::uint32_t, 33> FirstPosition{};
    std::vector<std::uint16_t> Sorted;
    std::vector<std::uint16_t> Lookup;
};

// Writes the sync pattern and the P and Q parity (ECMA-130) of a 2,352-byte CD-ROM sector. For a mode 2
// sector (byte 15 is 2) the four header bytes count as zero in the parity, as the standard asks.
void RegenerateCdSectorEcc(std::uint8_t* sector) noexcept;

// The state that decoding hunks needs, made once per decoding thread and reused for every hunk: the
// library contexts, the scratch buffer that holds a hunk's compressed bytes, and the CD codecs' subcode
// buffer. Used by one thread at a time.
class FChdHunkDecoder
{
  public:
    FChdHunkDecoder();
    ~FChdHunkDecoder();
    FChdHunkDecoder(const FChdHunkDecoder&) = delete;
    FChdHunkDecoder& operator=(const FChdHunkDecoder&) = delete;

    // The compressed bytes of one hunk are read here before decoding.
    FBytes& Scratch() noexcept { return ScratchBytes; }

    // Decodes the input with the codec of the tag into the output, which is exactly one hunk. True only
    // when the codec produced exactly the output's length from the input.
    bool Decode(std::uint32_t tag, FByteSpan input, FMutableByteSpan output);

  private:
    struct FState;

    bool DecodeZlib(FByteSpan input, FMutableByteSpan output);
    bool DecodeLzma(FByteSpan input, FMutableByteSpan output);
    // LZMA into `pieces` pieces of `pieceBytes`, `stride` bytes apart.
    bool DecodeLzmaPieces(FByteSpan input, std::uint8_t* output, std::size_t pieceBytes, std::size_t stride,
                          std::size_t pieces);
    bool DecodeHuff(FByteSpan input, FMutableByteSpan output);
    bool DecodeZstd(FByteSpan input, FMutableByteSpan output);
    bool DecodeFlac(FByteSpan input, FMutableByteSpan output);
    // FLAC frames from the start of the input into 16-bit stereo samples; `used` gets the input bytes
    // that the frames took.
    bool DecodeFlacFrames(FByteSpan input, FMutableByteSpan output, bool bigEndian, std::size_t& used);
    bool DecodeCdSplit(std::uint32_t tag, FByteSpan input, FMutableByteSpan output);
    bool DecodeCdFlac(FByteSpan input, FMutableByteSpan output);
    // Makes whole frames of the sector data (in its frames' places already, or else packed at the start
    // when `spread`) and the subcode buffer.
    void PlaceCdFrames(FMutableByteSpan output, std::size_t frames, bool spread) noexcept;

    std::unique_ptr<FState> State;
    FBytes ScratchBytes;
    FBytes SubcodeBytes;
    FChdHuffmanDecoder Huffman;
};

} // namespace Varnoth
