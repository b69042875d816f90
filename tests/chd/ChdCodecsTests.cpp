// The CHD hunk codecs: bit reader, canonical Huffman trees, CRC-16, CD sector parity, and every codec's
// contract on well-formed, short, overlong and damaged input.

#include "core/chd/ChdCodecs.h"
#include "core/chd/ChdImage.h"

#include "tests/support/base/CdSector.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/chd/ChdWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = ::Varnoth::Test;
using Support::FChdBitWriter;
using Support::PackFlatHuffHunk;

using Support::MakeGameLikeContent;

// CD frames: sectors with a valid header, EDC and parity, then subcode.
FBytes CdFrames(std::size_t frames, std::uint32_t seed)
{
    // Each frame is 2448 bytes, a 2352-byte sector and then 96 bytes of subcode; the offsets in
    // the CD tests below rest on that. Content and address both move with the seed and the frame
    // number, so no two neighbouring frames are alike.
    FBytes out;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const FBytes user = MakeGameLikeContent(2048, seed + static_cast<std::uint32_t>(i));
        const FBytes sector = Support::MakeMode1Sector(static_cast<std::uint32_t>(i + seed), user);
        out.insert(out.end(), sector.begin(), sector.end());
        // The mask keeps subcode bytes below 64 and i * 7 shifts the pattern from frame to frame:
        // frame 1 starts at 7, reaches 63 at k = 56 and wraps to 0 at k = 57. A decoder that mixed
        // up the subcode of two frames would show.
        for (std::size_t k = 0; k < 96; ++k)
            out.push_back(static_cast<std::uint8_t>((i * 7 + k) & 0x3F));
    }
    return out;
}

// Runs one hunk through the image's decode entry point with a fresh decoder, so nothing a failed
// hunk leaves behind can reach the next check. The size of output on entry is the hunk size the
// codec has to fill, so callers must size it first.
bool Decode(std::uint32_t tag, FByteSpan input, FBytes& output)
{
    FChdHunkDecoder decoder;
    return Chd::FImage::DecodeHunk(decoder, tag, input, output);
}

// --- Bit reader ------------------------------------------------------------------------------------------

TEST(ChdBitReader, TakesBitsMostSignificantFirst)
{
    const FBytes bytes = {0b1011'0011, 0b0101'1110, 0xFF};
    FChdBitReader reader(bytes);
    // Peek must leave the position alone, or the Read(3) after it would return the next three
    // bits.
    EXPECT_EQ(reader.Peek(3), 0b101u);
    EXPECT_EQ(reader.Read(3), 0b101u);
    EXPECT_EQ(reader.Read(7), 0b1'0011'01u);
    // A read of no bits returns 0 and takes nothing; the 14-bit read after it still starts at bit
    // 10.
    EXPECT_EQ(reader.Read(0), 0u);
    EXPECT_EQ(reader.Read(14), 0b01'1110'1111'1111u);
    // 3 + 7 + 14 = 24 bits, exactly the three bytes. Reaching the end is not an overflow; only
    // going beyond it is.
    EXPECT_FALSE(reader.Overflowed());
    // Past the end the bits are zero, and the reader remembers that it went there.
    EXPECT_EQ(reader.Read(32), 0u);
    EXPECT_TRUE(reader.Overflowed());
}

TEST(ChdBitReader, PeekingPastTheEndIsNoOverflow)
{
    const FBytes bytes = {0xA5};
    FChdBitReader reader(bytes);
    // The 24 bits that are missing are filled in as zeros below the real byte. A decoder may thus
    // look ahead by a fixed width near the end of its input; only Take counts as use.
    EXPECT_EQ(reader.Peek(32), 0xA5000000u);
    EXPECT_FALSE(reader.Overflowed());
    reader.Take(8);
    EXPECT_FALSE(reader.Overflowed());
    // The eight real bits are gone by now, so this single bit is the first one past the end.
    reader.Take(1);
    EXPECT_TRUE(reader.Overflowed());
}

// --- Huffman trees ---------------------------------------------------------------------------------------

struct FBuildCase
{
    const char* Name;
    // One entry for each symbol, holding its code length in bits; 0 means the symbol has no code.
    std::vector<std::uint8_t> Lengths;
    int MaxBits;
    bool Builds;
};

TEST(ChdHuffmanDecoder, BuildAcceptsPrefixCodesOnly)
{
    // Codes of one length pair up into codes one bit shorter. {1, 2, 2}: the two 2-bit codes make
    // one 1-bit prefix, which with the 1-bit symbol fills both places. {2, 2, 2, 2, 2, 0}: five
    // codes leave one without a partner. A lone 1-bit code is the exception that still builds, as
    // is a tree with no codes.
    const std::vector<FBuildCase> cases = {
        {"one short, two long", {1, 2, 2}, 8, true},
        {"three of one bit", {1, 1, 1}, 8, false},
        {"a single 2-bit code cannot pair up", {2, 0, 0}, 8, false},
        {"a length above the maximum", {1, 9, 9}, 8, false},
        {"a single 1-bit code", {0, 1, 0}, 8, true},
        {"no codes at all", {0, 0, 0}, 8, true},
        {"four of two bits", {2, 2, 2, 2}, 8, true},
        {"five of two bits", {2, 2, 2, 2, 2, 0}, 8, false},
    };
    for (const FBuildCase& c : cases)
    {
        FChdHuffmanDecoder decoder(static_cast<int>(c.Lengths.size()), c.MaxBits);
        // The lengths are written in place through the reference, and Build then turns them into
        // codes. The vector must keep one entry for each symbol the decoder was made with.
        decoder.CodeLengths() = c.Lengths;
        EXPECT_EQ(decoder.Build(), c.Builds) << c.Name;
    }
}

TEST(ChdHuffmanDecoder, LongerCodesTakeTheSmallerValues)
{
    // Lengths {1, 2, 2}: the 1-bit symbol has code 1, the 2-bit symbols 00 and 01.
    FChdHuffmanDecoder decoder(3, 8);
    decoder.CodeLengths() = {1, 2, 2};
    ASSERT_TRUE(decoder.Build());
    FChdBitWriter bits;
    // The stream is 1 00 01 1 01, which is symbols 0, 1, 2, 0, 2 in exactly one byte.
    for (const auto& [code, width] : std::vector<std::pair<int, int>>{{1, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 2}})
        bits.Write(static_cast<std::uint64_t>(code), width);
    const FBytes bytes = bits.Finish();
    FChdBitReader reader(bytes);
    EXPECT_EQ(decoder.DecodeOne(reader), 0);
    EXPECT_EQ(decoder.DecodeOne(reader), 1);
    EXPECT_EQ(decoder.DecodeOne(reader), 2);
    EXPECT_EQ(decoder.DecodeOne(reader), 0);
    EXPECT_EQ(decoder.DecodeOne(reader), 2);
    // Decoding may look at more bits than a code has, but must take only the code's own: 1 + 2 + 2
    // + 1 + 2 = 8.
    EXPECT_EQ(reader.BitsTaken(), 8u);
}

TEST(ChdHuffmanDecoder, CodesLongerThanTheLookupTableAreFound)
{
    // Symbol i has length i + 1 up to 15, and two symbols have 16 bits: each code of length L is L - 1
    // zeros and a one (the two 16-bit codes are 0...0 and 0...01).
    FChdHuffmanDecoder decoder(256, 16);
    // The lengths fill the code space exactly: 1/2 + 1/4 + ... + 1/32768 + 2/65536 = 1. With only
    // one of the two 16-bit symbols, the longest codes would not pair up and Build would fail.
    std::vector<std::uint8_t>& lengths = decoder.CodeLengths();
    for (int i = 0; i < 15; ++i)
        lengths[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    // Both symbols have the same length, so the lower symbol number gets the lower code: 200 gets
    // 0 and 201 gets 1.
    lengths[200] = 16;
    lengths[201] = 16;
    ASSERT_TRUE(decoder.Build());
    FChdBitWriter bits;
    // Short and long codes are mixed so that a long code which took too many or too few bits would
    // put the symbols after it out of step. The final 5 checks the position after the two longest
    // codes.
    const std::vector<int> symbols = {0, 3, 10, 11, 12, 14, 200, 201, 5};
    for (const int symbol : symbols)
    {
        if (symbol == 200)
            bits.Write(0, 16);
        else if (symbol == 201)
            bits.Write(1, 16);
        else
            bits.Write(1, symbol + 1);
    }
    const FBytes bytes = bits.Finish();
    FChdBitReader reader(bytes);
    for (const int symbol : symbols)
        EXPECT_EQ(decoder.DecodeOne(reader), symbol);
    EXPECT_FALSE(reader.Overflowed());
}

TEST(ChdHuffmanDecoder, BitsThatAreNoCodeFail)
{
    // Only symbol 0 has a code (0, one bit): a 1 bit is no code.
    FChdHuffmanDecoder decoder(4, 8);
    decoder.CodeLengths() = {1, 0, 0, 0};
    ASSERT_TRUE(decoder.Build());
    // 0x7F is 0111'1111: the leading 0 is symbol 0, and the 1 after it matches nothing, which
    // DecodeOne reports as -1.
    const FBytes bytes = {0x7F};
    FChdBitReader reader(bytes);
    EXPECT_EQ(decoder.DecodeOne(reader), 0);
    EXPECT_EQ(decoder.DecodeOne(reader), -1);
}

TEST(ChdHuffmanDecoder, RunLengthTreeItems)
{
    // 16 codes of at most 8 bits take 4-bit items. Items 1, 1 give one length 1 (code 0); 1, 3, 2 give
    // five lengths 3 (codes 1-5) -- not a tree yet, so the rest come as items: 3 then 0 ... 0.
    {
        // An item of 1 is an escape. Followed by another 1 it means a plain length of 1; followed
        // by a different length it takes a third item, the repeat count less three. Here 1, 3, 2
        // gives 2 + 3 = 5 lengths of 3, then come a plain 3, a plain 2 and nine zeros, 16 in all.
        // Six 3-bit codes and one 2-bit code fill the code space: 6/8 + 1/4 = 1.
        FChdBitWriter bits;
        for (const int item : {1, 3, 2, 3, 2})
            bits.Write(static_cast<std::uint64_t>(item), 4);
        for (int i = 0; i < 9; ++i)
            bits.Write(0, 4);
        const FBytes bytes = bits.Finish();
        FChdBitReader reader(bytes);
        FChdHuffmanDecoder decoder(16, 8);
        ASSERT_TRUE(decoder.ImportTreeRle(reader));
        const std::vector<std::uint8_t> expected = {3, 3, 3, 3, 3, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(decoder.CodeLengths(), expected);
    }
    {
        // 1, 1 is the escaped single length 1, and 1, 3, 2 again gives five lengths of 3; ten
        // zeros complete the 16. The sum is 1/2 + 5/8, more than 1, so the import reads all items
        // and then fails when it builds the codes.
        FChdBitWriter bits;
        for (const int item : {1, 1, 1, 3, 2})
            bits.Write(static_cast<std::uint64_t>(item), 4);
        for (int i = 0; i < 10; ++i)
            bits.Write(0, 4);
        const FBytes bytes = bits.Finish();
        FChdBitReader reader(bytes);
        FChdHuffmanDecoder decoder(16, 8);
        // One length 1 and five lengths 3 do not make a tree, but the lengths are as the items say.
        EXPECT_FALSE(decoder.ImportTreeRle(reader));
        const std::vector<std::uint8_t> expected = {1, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(decoder.CodeLengths(), expected);
    }
}

TEST(ChdHuffmanDecoder, RunLengthTreeRunPastTheLastCodeFails)
{
    FChdBitWriter bits;
    for (int i = 0; i < 14; ++i)
        bits.Write(0, 4);
    // The item 2 is the length and 0 the repeat count less three, so the run is three long.
    // Fourteen codes are already set and the tree has 16, so the run must be refused rather than
    // written past the last code.
    for (const int item : {1, 2, 0}) // three more codes where two are left
        bits.Write(static_cast<std::uint64_t>(item), 4);
    const FBytes bytes = bits.Finish();
    FChdBitReader reader(bytes);
    FChdHuffmanDecoder decoder(16, 8);
    EXPECT_FALSE(decoder.ImportTreeRle(reader));
}

TEST(ChdHuffmanDecoder, RunLengthTreeFromTooFewBytesFails)
{
    // All-zero lengths would build, but the stream ran out.
    const FBytes bytes = {0x00, 0x00};
    // Two bytes hold four of the sixteen 4-bit items; the other twelve are read as zeros past the
    // end. Only the overflow check tells this from a complete tree with no codes.
    FChdBitReader reader(bytes);
    FChdHuffmanDecoder decoder(16, 8);
    EXPECT_FALSE(decoder.ImportTreeRle(reader));
}

// --- The huff codec ----------------------------------------------------------------------------------------

TEST(ChdHuffCodec, DecodesEveryByte)
{
    const FBytes data = MakeGameLikeContent(4096, 11);
    FBytes output(data.size());
    EXPECT_TRUE(Decode(ChdCodecHuff, PackFlatHuffHunk(data), output));
    EXPECT_EQ(output, data);
}

TEST(ChdHuffCodec, LastCodePastTheInputFailsOnOverflow)
{
    // The last byte's code runs past the end: it is read from zero bits, then the overflow fails the hunk.
    FBytes data = MakeGameLikeContent(64, 12);
    // 0x80 has its only set bit in front. The bits lost from the last code are all zeros, just
    // what the reader supplies past the end, so the byte still decodes to the right value and the
    // overflow alone has to fail the hunk.
    data.back() = 0x80;
    const FBytes hunk = PackFlatHuffHunk(data, 7);
    // Of 28 + 512 = 540 bits, 533 are written and padded to 67 bytes, or 536 bits. The last code
    // starts at bit 532, so four of its eight bits are in the input and four lie past the end.
    ASSERT_EQ(hunk.size(), (28 + 64 * 8 - 7 + 7) / 8);
    FBytes output(data.size());
    EXPECT_FALSE(Decode(ChdCodecHuff, hunk, output));
}

TEST(ChdHuffCodec, BadSmallTreeFails)
{
    // Small code 0 has length 1, and so do codes 8 to 10: three 1-bit codes.
    FChdBitWriter bits;
    // The fields are 3 bits wide: the length of small code 0, then 7 for a first listed code of 7
    // + 1 = 8, then the lengths of codes 8, 9 and 10, then 7 to end the list. At most two 1-bit
    // codes can exist, so the small tree cannot be built and the main tree is never reached.
    bits.Write(1, 3);
    bits.Write(7, 3);
    bits.Write(1, 3);
    bits.Write(1, 3);
    bits.Write(1, 3);
    bits.Write(7, 3);
    FBytes output(16);
    EXPECT_FALSE(Decode(ChdCodecHuff, bits.Finish(), output));
}

// --- CRC-16 and CD parity ----------------------------------------------------------------------------------

TEST(ChdCrc16, MatchesTheCcittCheckValueAndTheBitwiseReference)
{
    const std::string check = "123456789";
    // 0x29B1 is the standard check value for these nine digits with polynomial 0x1021 and a start
    // value of 0xFFFF, so it also pins down the default start value.
    EXPECT_EQ(ChdCrc16(FByteSpan(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())), 0x29B1);
    // Every length of tail behind whole steps of eight bytes, and a CD hunk.
    for (const std::size_t size : {0u, 1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 255u, 2352u, 19584u, 19587u})
    {
        const FBytes data = MakeGameLikeContent(size, static_cast<std::uint32_t>(size));
        EXPECT_EQ(ChdCrc16(data), Support::ReferenceCrc16(data)) << size;
        // A start value other than the default shows that the second argument is really used, in
        // the eight-byte steps as well as in the tail.
        EXPECT_EQ(ChdCrc16(data, 0x1234), Support::ReferenceCrc16(data, 0x1234)) << size;
    }
    // Chaining continues a CRC.
    const FBytes data = MakeGameLikeContent(100, 3);
    const FByteSpan all(data);
    // The CRC of the first 40 bytes is the start value for the other 60. The result needs no final
    // step, or the two parts would not join up.
    EXPECT_EQ(ChdCrc16(all.subspan(40), ChdCrc16(all.first(40))), ChdCrc16(all));
}

TEST(RegenerateCdSectorEcc, RebuildsSyncAndParityOfMode1AndMode2Sectors)
{
    const FBytes user = MakeGameLikeContent(2048, 5);
    // In both layouts the parity starts at byte 2076: 16 + 2048 + 4 + 8 in mode 1, with eight
    // reserved bytes after the EDC, and 16 + 8 + 2048 + 4 in mode 2 form 1, with the subheader in
    // front of the data.
    const std::vector<std::pair<const char*, FBytes>> sectors = {
        {"mode 1", Support::MakeMode1Sector(1234, user)},
        {"mode 2 form 1", Support::MakeMode2Form1Sector(77, user)},
    };
    for (const auto& [name, good] : sectors)
    {
        FBytes damaged = good;
        // Only the 12 sync bytes and the 276 parity bytes are spoiled. Header, user data and EDC
        // stay good, because the parity is computed from them and the function does not rebuild
        // them.
        std::fill(damaged.begin(), damaged.begin() + 12, std::uint8_t{0x55});
        std::fill(damaged.begin() + 2076, damaged.end(), std::uint8_t{0xAA});
        RegenerateCdSectorEcc(damaged.data());
        EXPECT_EQ(damaged, good) << name;
    }
}

// Every byte of every code word counts: sectors of noise in every position, of each mode byte, get the
// parity of the independent sector writer.
TEST(RegenerateCdSectorEcc, ParityOfAnyBytesMatchesTheSectorWriter)
{
    // The fixed seed gives the same noise on each run, so a failing round can be repeated.
    std::mt19937 random(11);
    for (const std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{0}, std::uint8_t{0xFF}})
    {
        for (int round = 0; round < 50; ++round)
        {
            FBytes sector(CdRawSectorBytes);
            for (std::uint8_t& byte : sector)
                byte = static_cast<std::uint8_t>(random());
            // The mode byte decides whether the address counts in the parity, so it is set after
            // the noise. Values 0 and 0xFF check modes that are neither 1 nor 2.
            sector[CdModeOffset] = mode;
            // The copy is taken before anything is rebuilt, so both sides share the same noise
            // outside sync and parity. Comparing whole sectors then also shows that the bytes
            // between the two are left as they were.
            FBytes expected = sector;
            std::copy(CdSyncPattern.begin(), CdSyncPattern.end(), expected.begin());
            Support::WriteSectorEcc(expected);
            RegenerateCdSectorEcc(sector.data());
            ASSERT_EQ(sector, expected) << "mode " << int{mode} << ", round " << round;
        }
    }
}

TEST(RegenerateCdSectorEcc, Mode2ParityIgnoresTheHeader)
{
    // In a mode 2 sector the address bytes count as zero: two sectors that differ only in their address
    // get the same parity, and the address itself is kept.
    const FBytes user = MakeGameLikeContent(2048, 6);
    FBytes a = Support::MakeMode2Form1Sector(10, user);
    FBytes b = Support::MakeMode2Form1Sector(20000, user);
    RegenerateCdSectorEcc(a.data());
    RegenerateCdSectorEcc(b.data());
    // The user data is equal and the addresses are not, so equal parity means that the address
    // took no part in it.
    EXPECT_TRUE(std::equal(a.begin() + 2076, a.end(), b.begin() + 2076));
    // The sector was good before the call, so rebuilding it must change nothing at all.
    EXPECT_EQ(a, Support::MakeMode2Form1Sector(10, user));
}

// --- Library codecs ----------------------------------------------------------------------------------------

TEST(ChdZlibCodec, FillsTheHunkExactly)
{
    const FBytes data = MakeGameLikeContent(19584, 21);
    const FBytes packed = Support::DeflateRaw(data);
    FBytes output(data.size());
    ASSERT_TRUE(Decode(ChdCodecZlib, packed, output));
    EXPECT_EQ(output, data);

    // The same stream is now tried with hunks one byte too long and one too short. Raw deflate
    // data does not state its unpacked size, so the decoder itself has to compare the end of the
    // stream with the end of the hunk.
    FBytes longer(data.size() + 1);
    EXPECT_FALSE(Decode(ChdCodecZlib, packed, longer)) << "the stream ends before the hunk is full";
    FBytes shorter(data.size() - 1);
    EXPECT_FALSE(Decode(ChdCodecZlib, packed, shorter)) << "the stream runs on past the hunk";
    const FBytes cut(packed.begin(), packed.end() - 4);
    EXPECT_FALSE(Decode(ChdCodecZlib, cut, output)) << "the final block is missing";
    FBytes garbage = packed;
    // The low three bits of the first byte are a deflate block's header. In 0xFF they mark a final
    // block of type 3, which deflate reserves, so decoding fails at once.
    garbage[0] = 0xFF;
    EXPECT_FALSE(Decode(ChdCodecZlib, garbage, output));
    EXPECT_FALSE(Decode(ChdCodecZlib, FBytes{}, output));
}

TEST(ChdLzmaCodec, AcceptsStreamsWithAndWithoutEndMarker)
{
    const FBytes data = MakeGameLikeContent(8192, 31);
    // Without an end marker the stream does not say where it ends, and the hunk size has to. With
    // one, the marker must come exactly where the hunk is full.
    for (const bool marker : {false, true})
    {
        const FBytes packed = Support::LzmaRaw(data, marker);
        FBytes output(data.size());
        ASSERT_TRUE(Decode(ChdCodecLzma, packed, output)) << marker;
        EXPECT_EQ(output, data);

        FBytes longer(data.size() + 16);
        EXPECT_FALSE(Decode(ChdCodecLzma, packed, longer)) << marker;
        FBytes shorter(data.size() - 16);
        EXPECT_FALSE(Decode(ChdCodecLzma, packed, shorter)) << marker;
        FBytes trailing = packed;
        trailing.push_back(0);
        EXPECT_FALSE(Decode(ChdCodecLzma, trailing, output)) << "every input byte must be used";
        const FBytes cut(packed.begin(), packed.end() - 3);
        EXPECT_FALSE(Decode(ChdCodecLzma, cut, output)) << marker;
    }
}

TEST(ChdLzmaCodec, FirstByteMustBeZero)
{
    const FBytes data = MakeGameLikeContent(4096, 32);
    FBytes packed = Support::LzmaRaw(data);
    // An LZMA range coder stream starts with a zero byte. This makes sure that the change below is
    // the only thing wrong with the stream.
    ASSERT_EQ(packed[0], 0);
    packed[0] = 1;
    FBytes output(data.size());
    EXPECT_FALSE(Decode(ChdCodecLzma, packed, output));
    EXPECT_FALSE(Decode(ChdCodecLzma, FBytes{}, output));
}

TEST(ChdZstdCodec, FramesAndSkippableFramesFillTheHunk)
{
    const FBytes data = MakeGameLikeContent(16384, 41);
    const FByteSpan all(data);
    // The input is a skippable frame, a frame with bytes 0 to 4999, another skippable frame and a
    // frame with the other 11,384. The decoder has to step over the skippable ones and go on
    // writing where the last data frame stopped.
    FBytes packed = Support::ZstdSkippableFrame(Support::ToBytes("ignored"), 3);
    const FBytes first = Support::ZstdFrame(all.first(5000));
    const FBytes skip = Support::ZstdSkippableFrame(FBytes(100, 0xEE), 15);
    const FBytes second = Support::ZstdFrame(all.subspan(5000));
    for (const FBytes* piece : {&first, &skip, &second})
        packed.insert(packed.end(), piece->begin(), piece->end());
    FBytes output(data.size());
    ASSERT_TRUE(Decode(ChdCodecZstd, packed, output));
    EXPECT_EQ(output, data);

    FBytes longer(data.size() + 1);
    EXPECT_FALSE(Decode(ChdCodecZstd, packed, longer));
    FBytes shorter(data.size() - 1);
    EXPECT_FALSE(Decode(ChdCodecZstd, packed, shorter));
    FBytes trailing = packed;
    // Three bytes are too few even for the 4-byte magic number that opens a zstd frame, and the
    // hunk is already full by then.
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_FALSE(Decode(ChdCodecZstd, trailing, output)) << "the frames must take up the whole input";
    const FBytes cut(packed.begin(), packed.end() - 1);
    EXPECT_FALSE(Decode(ChdCodecZstd, cut, output));
}

TEST(ChdFlacCodec, SamplesInEitherByteOrder)
{
    // A sample pair is 4 bytes, two 16-bit samples, so this hunk is 4096 pairs.
    const FBytes data = MakeGameLikeContent(4096 * 4, 51);
    for (const bool bigEndian : {false, true})
    {
        const FBytes packed = Support::PackFlacHunk(data, bigEndian, 1024);
        // The first byte names the byte order of the samples in the hunk. The output must be the
        // same bytes either way, so the decoder has to undo the order the packer chose.
        ASSERT_EQ(packed[0], bigEndian ? 'B' : 'L');
        FBytes output(data.size());
        ASSERT_TRUE(Decode(ChdCodecFlac, packed, output)) << bigEndian;
        EXPECT_EQ(output, data);
    }
}

TEST(ChdFlacCodec, RefusesWhatIsNotExactlyTheHunk)
{
    const FBytes data = MakeGameLikeContent(4096, 52);
    // 4096 bytes are 1024 sample pairs, which in blocks of 256 make four FLAC frames. The wrong
    // sizes below are chosen around that.
    const FBytes packed = Support::PackFlacHunk(data, false, 256);
    FBytes output(data.size());

    FBytes badMarker = packed;
    badMarker[0] = 'X';
    EXPECT_FALSE(Decode(ChdCodecFlac, badMarker, output)) << "a first byte other than L or B";
    FBytes odd(data.size() - 2);
    EXPECT_FALSE(Decode(ChdCodecFlac, packed, odd)) << "a hunk that is not whole sample pairs";
    FBytes longer(data.size() + 256 * 4);
    EXPECT_FALSE(Decode(ChdCodecFlac, packed, longer)) << "the frames end before the hunk is full";
    // This hunk has room for 896 pairs. Three frames fill 768, and the fourth would end at 1024,
    // so it crosses the end of the hunk in its middle.
    FBytes shorter(data.size() - 128 * 4);
    EXPECT_FALSE(Decode(ChdCodecFlac, packed, shorter)) << "the last frame runs past the hunk";
    FBytes damaged = packed;
    // One flipped bit in the middle of the input lands in the FLAC data, well away from the byte
    // order marker at the start.
    damaged[damaged.size() / 2] ^= 0x10;
    EXPECT_FALSE(Decode(ChdCodecFlac, damaged, output)) << "a frame whose CRC does not match";
    EXPECT_FALSE(Decode(ChdCodecFlac, FBytes{}, output));
}

// --- CD codecs ---------------------------------------------------------------------------------------------

struct FCdCodecCase
{
    const char* Name;
    std::uint32_t Codec;
};

// These codecs pack a hunk as flag bytes, a length, one stream with all the sectors and one with
// all the subcode. cdfl is not listed because it has neither flags nor a length, and has its own
// test below.
const std::vector<FCdCodecCase> SplitCodecs = {
    {"cdzl", ChdCodecCdZlib},
    {"cdlz", ChdCodecCdLzma},
    {"cdzs", ChdCodecCdZstd},
};

TEST(ChdCdCodecs, SplitCodecsRebuildTheFrames)
{
    for (const FCdCodecCase& c : SplitCodecs)
    {
        // The two sizes lie on either side of 65,536 bytes, where the length field grows from two
        // bytes to three.
        for (const std::size_t frames : {std::size_t{8}, std::size_t{32}})
        {
            const FBytes data = CdFrames(frames, 100);
            const FBytes packed = Support::PackCdHunk(c.Codec, data);
            FBytes output(data.size());
            ASSERT_TRUE(Decode(c.Codec, packed, output)) << c.Name << " " << frames;
            EXPECT_EQ(output, data) << c.Name << " " << frames;
        }
    }
}

TEST(ChdCdCodecs, FlagAndLengthFieldSizesFollowTheHunk)
{
    // 8 frames (19,584 bytes): 1 byte of flags and a 2-byte length; 32 frames (78,336 bytes): 4 bytes of
    // flags and a 3-byte length.
    for (const auto& [frames, flagBytes, lengthBytes] :
         std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>{{8, 1, 2}, {32, 4, 3}})
    {
        const FBytes data = CdFrames(frames, 7);
        const FBytes packed = Support::PackCdHunk(ChdCodecCdZlib, data);
        // Builds the sector stream on its own for comparison: the first 2352 bytes of each
        // 2448-byte frame, in order, without the subcode. The byte-for-byte check below relies on
        // the packer deflating with the same settings as this helper.
        const FBytes sectorStream = Support::DeflateRaw(FBytes(
            [&]
            {
                FBytes sectors;
                for (std::size_t i = 0; i < frames; ++i)
                    sectors.insert(sectors.end(), data.begin() + static_cast<std::ptrdiff_t>(i * 2448),
                                   data.begin() + static_cast<std::ptrdiff_t>(i * 2448 + 2352));
                return sectors;
            }()));
        // The length is stored high byte first: 0x12, 0x34 reads as 0x1234. It covers the sector
        // stream only; the subcode stream takes what is left of the input.
        std::size_t length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i)
            length = (length << 8) | packed[flagBytes + i];
        EXPECT_EQ(length, sectorStream.size()) << frames;
        EXPECT_TRUE(std::equal(sectorStream.begin(), sectorStream.end(),
                               packed.begin() + static_cast<std::ptrdiff_t>(flagBytes + lengthBytes)))
            << frames;
    }
}

TEST(ChdCdCodecs, FlaggedFramesGetSyncAndParityRebuilt)
{
    for (const FCdCodecCase& c : SplitCodecs)
    {
        const FBytes data = CdFrames(8, 300);
        // The stream holds garbage where the flagged frames' sync and parity belong.
        FBytes garbled = data;
        for (const std::size_t frame : {1u, 6u})
        {
            // Frame 6, for example, starts at byte 14,688; its sync is the first 12 bytes and its
            // parity runs from 16,764 up to 17,040. The subcode behind it is not touched, since no
            // flag could bring it back.
            std::fill(garbled.begin() + frame * 2448, garbled.begin() + frame * 2448 + 12,
                      std::uint8_t{0x33});
            std::fill(garbled.begin() + frame * 2448 + 2076, garbled.begin() + frame * 2448 + 2352,
                      std::uint8_t{0x77});
        }
        // The index is the frame number, so the flags match the two frames spoiled above.
        const std::vector<bool> flags = {false, true, false, false, false, false, true, false};
        const FBytes packed = Support::PackCdHunk(c.Codec, garbled, flags, true);
        FBytes output(data.size());
        ASSERT_TRUE(Decode(c.Codec, packed, output)) << c.Name;
        EXPECT_EQ(output, data) << c.Name;

        // Without its flag the garbage stays.
        const FBytes unflagged = Support::PackCdHunk(c.Codec, garbled);
        ASSERT_TRUE(Decode(c.Codec, unflagged, output)) << c.Name;
        EXPECT_EQ(output, garbled) << c.Name;
    }
}

TEST(ChdCdCodecs, DamagedSplitHunksFail)
{
    const FBytes data = CdFrames(8, 400);
    for (const FCdCodecCase& c : SplitCodecs)
    {
        const FBytes packed = Support::PackCdHunk(c.Codec, data);
        FBytes output(data.size());
        // Eight frames need one flag byte and two length bytes, so two bytes end inside the
        // length.
        EXPECT_FALSE(Decode(c.Codec, FByteSpan(packed).first(2), output))
            << c.Name << ": shorter than its fields";
        FBytes longLength = packed;
        // Bytes 1 and 2 are the length field, which now claims 65,535 bytes. It must be checked
        // against the input before the subcode stream is looked for behind it.
        longLength[1] = 0xFF;
        longLength[2] = 0xFF;
        EXPECT_FALSE(Decode(c.Codec, longLength, output)) << c.Name << ": a length beyond the input";
        const FBytes noSubcode(packed.begin(), packed.end() - 4);
        EXPECT_FALSE(Decode(c.Codec, noSubcode, output)) << c.Name << ": the subcode stream cut";
        // 19,580 bytes are not a multiple of 2448, so the hunk cannot be divided into frames,
        // however good the input is.
        FBytes notFrames(data.size() - 4);
        EXPECT_FALSE(Decode(c.Codec, packed, notFrames)) << c.Name << ": a hunk of partial frames";
    }
}

// The sector data is decoded straight into its frames: a stream that holds a byte less or a byte more than
// the frames' sectors must still fail the hunk, with either end marker setting of LZMA.
TEST(ChdCdCodecs, SectorStreamsOfTheWrongLengthFail)
{
    // The subcode is valid and of the right length, 768 bytes, so only the sector stream can make
    // these hunks fail.
    const FBytes subcodeStream = Support::DeflateRaw(FBytes(8 * 96, 0));
    for (const FCdCodecCase& c : SplitCodecs)
    {
        for (const std::ptrdiff_t change : {std::ptrdiff_t{-1}, std::ptrdiff_t{1}})
        {
            // Eight sectors are 18,816 bytes. The stream holds 18,815, which leaves the last
            // sector one byte short, or 18,817, which has one byte with no place to go.
            const FBytes sectors = MakeGameLikeContent(static_cast<std::size_t>(8 * 2352 + change), 8);
            std::vector<FBytes> streams;
            if (c.Codec == ChdCodecCdZlib)
                streams = {Support::DeflateRaw(sectors)};
            else if (c.Codec == ChdCodecCdLzma)
                streams = {Support::LzmaRaw(sectors, false), Support::LzmaRaw(sectors, true)};
            else
                streams = {Support::ZstdFrame(sectors)};
            for (const FBytes& stream : streams)
            {
                // The header is built by hand: one flag byte with no frame flagged, then the
                // stream's size, high byte first. Two bytes are enough because the hunk is below
                // 65,536 bytes.
                FBytes packed = {0x00, static_cast<std::uint8_t>(stream.size() >> 8),
                                 static_cast<std::uint8_t>(stream.size())};
                packed.insert(packed.end(), stream.begin(), stream.end());
                // cdzs packs its subcode with zstd as well, while the other two use deflate. The
                // wrong kind here would fail the hunk for a reason this test is not about.
                const FBytes subcode =
                    c.Codec == ChdCodecCdZstd ? Support::ZstdFrame(FBytes(8 * 96, 0)) : subcodeStream;
                packed.insert(packed.end(), subcode.begin(), subcode.end());
                FBytes output(8 * 2448);
                EXPECT_FALSE(Decode(c.Codec, packed, output)) << c.Name << " " << change;
            }
        }
    }
}

TEST(ChdCdCodecs, CdFlacDecodesSamplesThenSubcode)
{
    FBytes data = CdFrames(8, 500);
    const FBytes packed = Support::PackCdFlacHunk(data);
    FBytes output(data.size());
    ASSERT_TRUE(Decode(ChdCodecCdFlac, packed, output));
    EXPECT_EQ(output, data);

    // No ECC is rebuilt by cdfl, whatever the sectors hold.
    const FBytes cut(packed.begin(), packed.end() - 2);
    EXPECT_FALSE(Decode(ChdCodecCdFlac, cut, output)) << "the subcode stream cut";
    // Room for a ninth frame that the input does not hold: the samples run out before the hunk is
    // full.
    FBytes longer(data.size() + 2448);
    EXPECT_FALSE(Decode(ChdCodecCdFlac, packed, longer));
}

TEST(ChdHunkDecoder, OneDecoderServesEveryCodecInTurn)
{
    // Contexts are kept between hunks: a decoder that failed a hunk still decodes the next one.
    FChdHunkDecoder decoder;
    // 19,584 bytes suit all the plain codecs here; FLAC needs a multiple of 4, and this is 4896
    // sample pairs.
    const FBytes data = MakeGameLikeContent(19584, 61);
    const FBytes frames = CdFrames(8, 61);
    struct FStep
    {
        std::uint32_t Codec;
        FBytes Packed;
        // Points to data or frames above, which must outlive the steps.
        const FBytes* Expected;
    };
    std::vector<FStep> steps = {
        {ChdCodecZlib, Support::DeflateRaw(data), &data},
        {ChdCodecCdLzma, Support::PackCdHunk(ChdCodecCdLzma, frames), &frames},
        {ChdCodecFlac, Support::PackFlacHunk(data, true), &data},
        {ChdCodecZstd, Support::ZstdFrame(data), &data},
        {ChdCodecCdFlac, Support::PackCdFlacHunk(frames), &frames},
        {ChdCodecLzma, Support::LzmaRaw(data), &data},
        {ChdCodecCdZstd, Support::PackCdHunk(ChdCodecCdZstd, frames), &frames},
        {ChdCodecCdZlib, Support::PackCdHunk(ChdCodecCdZlib, frames), &frames},
        {ChdCodecHuff, PackFlatHuffHunk(data), &data},
    };
    // The second round comes back to each codec after the others have run and after it has itself
    // failed a hunk, so anything left over in a kept context would show.
    for (int round = 0; round < 2; ++round)
    {
        for (const FStep& step : steps)
        {
            FBytes output(step.Expected->size());
            ASSERT_TRUE(decoder.Decode(step.Codec, step.Packed, output)) << ChdTagText(step.Codec);
            EXPECT_EQ(output, *step.Expected) << ChdTagText(step.Codec);
            FBytes damaged = step.Packed;
            // Half of the input is a failure in mid-stream, after the codec has started work. The
            // next step then runs on the decoder in that state.
            damaged.resize(damaged.size() / 2);
            EXPECT_FALSE(decoder.Decode(step.Codec, damaged, output)) << ChdTagText(step.Codec);
        }
    }
    FBytes output(16);
    EXPECT_FALSE(decoder.Decode(MakeChdTag("abcd"), FBytes(16), output)) << "an unknown codec";
}

} // namespace
} // namespace Varnoth
