#include "core/base/ConsoleMath.h"
#include "core/formats/DctCoefficientTable.h"
#include "core/formats/FrameBitstream.h"
#include "tests/support/formats/BitstreamEncoder.h"

#include <gtest/gtest.h>

#include <thread>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FCodedBlock;
using Support::FCoefficient;

FBytes Header(std::uint16_t magic = 0x3800, std::uint16_t version = 2, std::uint8_t quantiser = 1)
{
    FBytes out;
    AppendU16Le(out, 0);
    AppendU16Le(out, magic);
    AppendU16Le(out, quantiser);
    AppendU16Le(out, version);
    return out;
}

// A frame's header followed by hand-written bits.
FBytes FrameOfBits(std::initializer_list<std::pair<std::uint32_t, unsigned>> pieces,
                   std::uint8_t quantiser = 1)
{
    Support::FBitWriter writer;
    for (const auto& [bits, count] : pieces)
        writer.Put(bits, count);
    FBytes out = Header(0x3800, 2, quantiser);
    const FBytes bits = writer.Finish();
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

// --- The header -------------------------------------------------------------------------------------

TEST(FrameBitstreamHeader, Faults)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::int32_t Width;
        std::int32_t Height;
        const char* Error;
    };
    FBytes sevenBytes = Header();
    sevenBytes.pop_back();
    const FCase cases[] = {
        {"seven bytes", sevenBytes, 16, 16, "not a movie frame bitstream"},
        {"wrong magic", Header(0x3801), 16, 16, "not a movie frame bitstream"},
        {"version 3", Header(0x3800, 3), 16, 16, "unsupported movie bitstream version 3"},
        {"version 1", Header(0x3800, 1), 16, 16, "unsupported movie bitstream version 1"},
        {"width 0", Header(), 0, 16, "a movie picture is made of whole 16x16 macroblocks"},
        {"negative height", Header(), 16, -16, "a movie picture is made of whole 16x16 macroblocks"},
        {"320x216", Header(), 320, 216, "a movie picture is made of whole 16x16 macroblocks"},
        {"width 8", Header(), 8, 16, "a movie picture is made of whole 16x16 macroblocks"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(DecodeMovieFrame(c.Bytes, c.Width, c.Height).ErrorText(), c.Error) << c.Name;
}

// --- Blocks -------------------------------------------------------------------------------------------

TEST(FrameBitstreamBlocks, DcAndEndOfBlockGiveTwoWords)
{
    // Six blocks of a 16x16 picture, each only a DC value and 10; quantiser 5.
    const std::vector<FCodedBlock> blocks = {{0x123, {}}, {0, {}}, {0x3FF, {}},
                                             {0x200, {}}, {1, {}}, {0x1FE, {}}};
    Support::FFrameEncoding encoding;
    encoding.Quantiser = 5;
    auto words = DecodeMovieFrame(Support::EncodeMovieFrame(blocks, encoding), 16, 16);
    ASSERT_TRUE(words) << words.ErrorText();
    EXPECT_EQ(*words, Support::ExpectedCodeWords(blocks, 5));
    EXPECT_EQ((*words)[0], (5 << 10) | 0x123);
    EXPECT_EQ((*words)[1], 0xFE00);
    EXPECT_EQ(words->size(), 12u);
}

TEST(FrameBitstreamBlocks, QuantiserKeepsSixBits)
{
    const std::vector<FCodedBlock> blocks(6, FCodedBlock{7, {}});
    Support::FFrameEncoding encoding;
    encoding.Quantiser = 0xFF;
    auto words = DecodeMovieFrame(Support::EncodeMovieFrame(blocks, encoding), 16, 16);
    ASSERT_TRUE(words) << words.ErrorText();
    EXPECT_EQ((*words)[0], 0xFC07);
}

TEST(FrameBitstreamBlocks, EscapeWordIsUsedUnchanged)
{
    // DC 0, escape, 0x0BFF (run 2, level -1), end of block; five more empty blocks.
    auto words = DecodeMovieFrame(FrameOfBits({{0, 10},
                                               {0b000001, 6},
                                               {0x0BFF, 16},
                                               {0b10, 2},
                                               {0, 10},
                                               {0b10, 2},
                                               {0, 10},
                                               {0b10, 2},
                                               {0, 10},
                                               {0b10, 2},
                                               {0, 10},
                                               {0b10, 2},
                                               {0, 10},
                                               {0b10, 2}}),
                                  16, 16);
    ASSERT_TRUE(words) << words.ErrorText();
    ASSERT_GE(words->size(), 3u);
    EXPECT_EQ((*words)[0], 1 << 10);
    EXPECT_EQ((*words)[1], 0x0BFF);
    EXPECT_EQ((*words)[2], 0xFE00);
    EXPECT_EQ(words->size(), 13u);
}

TEST(FrameBitstreamBlocks, EveryCodeWithEitherSign)
{
    // One block per code and sign, in a picture of 4 x 10 macroblocks (240 blocks), the rest empty.
    std::vector<FCodedBlock> blocks;
    for (const FDctCoefficientCode& code : DctCoefficientCodes())
        for (int sign : {1, -1})
            blocks.push_back({static_cast<std::uint16_t>(blocks.size()),
                              {{code.Run, static_cast<std::int16_t>(sign * code.Level), false}}});
    blocks.resize(240, FCodedBlock{3, {}});
    auto words = DecodeMovieFrame(Support::EncodeMovieFrame(blocks), 64, 160);
    ASSERT_TRUE(words) << words.ErrorText();
    EXPECT_EQ(*words, Support::ExpectedCodeWords(blocks, 1));
    // Run 0, level -1: 0x03FF; run 31, level 1: 0x7C01.
    EXPECT_EQ((*words)[4], 0x03FF);
}

TEST(FrameBitstreamBlocks, A320x224FrameHas1680Blocks)
{
    const auto blocks = Support::MakeTestBlocks(1680, 5);
    const FBytes frame = Support::EncodeMovieFrame(blocks);
    auto words = DecodeMovieFrame(frame, 320, 224);
    ASSERT_TRUE(words) << words.ErrorText();
    EXPECT_EQ(*words, Support::ExpectedCodeWords(blocks, 1));
    std::size_t ends = 0;
    for (std::uint16_t word : *words)
        ends += word == 0xFE00;
    EXPECT_EQ(ends, 1680u);
}

TEST(FrameBitstreamBlocks, EscapesForWhatTheTableLacksAndForcedOnes)
{
    std::vector<FCodedBlock> blocks(6, FCodedBlock{0, {}});
    blocks[0].Coefficients = {
        {0, 41, false}, {32, 1, false}, {1, -19, false}, {63, -512, false}, {0, 511, false}};
    blocks[1].Coefficients = {{0, 1, true}, {5, -2, true}};
    auto words = DecodeMovieFrame(Support::EncodeMovieFrame(blocks), 16, 16);
    ASSERT_TRUE(words) << words.ErrorText();
    EXPECT_EQ(*words, Support::ExpectedCodeWords(blocks, 1));
    // An escaped run 63, level -512 is the word 0xFE00, yet does not end the block.
    EXPECT_EQ((*words)[4], 0xFE00);
    EXPECT_EQ((*words)[5], 511);
}

// --- The end of the data ----------------------------------------------------------------------------

TEST(FrameBitstreamEnd, DcEndMarkerBeforeTheLastBlock)
{
    // Two blocks, then the end marker, in a picture of six blocks.
    const std::vector<FCodedBlock> blocks = {{1, {}}, {2, {}}};
    EXPECT_EQ(DecodeMovieFrame(Support::EncodeMovieFrame(blocks), 16, 16).ErrorText(),
              "the frame's data ends after 2 blocks");
    EXPECT_EQ(DecodeMovieFrame(FrameOfBits({{0x1FF, 10}}), 16, 16).ErrorText(),
              "the frame's data ends after 0 blocks");
}

TEST(FrameBitstreamEnd, InvalidCodes)
{
    // Twelve zero bits begin no code; past the end the reader supplies zeros.
    EXPECT_EQ(DecodeMovieFrame(FrameOfBits({{5, 10}, {0, 12}, {0xFFFF, 16}}), 16, 16).ErrorText(),
              "invalid coefficient code in block 0");
    EXPECT_EQ(DecodeMovieFrame(FrameOfBits({{5, 10}, {0b10, 2}, {7, 10}, {0b11, 3}}), 16, 16).ErrorText(),
              "invalid coefficient code in block 1");
    EXPECT_EQ(DecodeMovieFrame(Header(), 16, 16).ErrorText(), "invalid coefficient code in block 0");
}

TEST(FrameBitstreamEnd, ABlockThatReadsPastTheData)
{
    // Six blocks of 12 bits and two codes of 5 and 4 bits: 81 bits, of which the last (the end of block's
    // final 0) lies past 10 bytes of data.
    std::vector<FCodedBlock> blocks(6, FCodedBlock{0x155, {}});
    blocks[5].Coefficients = {{0, 2, false}, {1, 1, false}};
    Support::FFrameEncoding encoding;
    encoding.EndMarker = false;
    encoding.PadTo = 1;
    FBytes frame = Support::EncodeMovieFrame(blocks, encoding);
    frame.resize(8 + 10);
    EXPECT_EQ(DecodeMovieFrame(frame, 16, 16).ErrorText(), "the frame's data ends inside block 5");
    frame.push_back(0);
    auto words = DecodeMovieFrame(frame, 16, 16);
    ASSERT_TRUE(words) << words.ErrorText();
    EXPECT_EQ(*words, Support::ExpectedCodeWords(blocks, 1));

    // An odd last byte is the low half of its 16-bit word: read after eight missing (zero) bits.
    FBytes odd = FrameOfBits({{0x3FF, 10}});
    odd.resize(9);
    odd[8] = 0xFF;
    EXPECT_EQ(DecodeMovieFrame(odd, 16, 16).ErrorText(), "invalid coefficient code in block 0");
}

TEST(FrameBitstreamEnd, AHugePictureReservesOnlyWhatTheDataHolds)
{
    // 65,520 x 65,520 pixels claim 100 million blocks; the data holds one, and the decoder fails on the
    // second without reserving for the rest.
    const std::vector<FCodedBlock> blocks = {{1, {}}};
    EXPECT_EQ(DecodeMovieFrame(Support::EncodeMovieFrame(blocks), 65520, 65520).ErrorText(),
              "the frame's data ends after 1 blocks");
}

// --- The lookup tables -------------------------------------------------------------------------------

struct FExpectedCode
{
    std::uint8_t Kind;
    unsigned Length;
    std::uint16_t Word;
};

// The code that begins the bit pattern `bits` of `width` bits (at least 6), by search over the table.
FExpectedCode ExpectedCodeOf(std::uint32_t bits, unsigned width)
{
    if ((bits >> (width - 2)) == 0b10)
        return {MovieCodeEndOfBlock, 2, 0xFE00};
    if ((bits >> (width - 6)) == 0b000001)
        return {MovieCodeEscape, 6, 0};
    for (const FDctCoefficientCode& code : DctCoefficientCodes())
    {
        const unsigned length = code.Length + 1u;
        if (length > width || (bits >> (width - code.Length)) != code.Code)
            continue;
        const bool negative = (bits >> (width - length)) & 1;
        const int level = negative ? -code.Level : code.Level;
        return {MovieCodeCoefficient, length,
                static_cast<std::uint16_t>((code.Run << 10) | (static_cast<unsigned>(level) & 0x3FF))};
    }
    return {MovieCodeNone, 0, 0};
}

TEST(MovieCodeTables, EveryEntryHoldsTheCodeItBeginsWith)
{
    const FMovieCodeTables tables = BuildMovieCodeTables();
    for (std::uint32_t i = 0; i < 8192; ++i)
    {
        const FExpectedCode e = ExpectedCodeOf(i, 13);
        const std::uint32_t entry = tables.Main[i];
        ASSERT_EQ(entry & 0xFF, e.Kind) << i;
        if (e.Kind == MovieCodeNone)
        {
            EXPECT_EQ(i >> 5, 0u) << "only patterns of eight zero bits go on to the long table";
            continue;
        }
        EXPECT_EQ((entry >> 8) & 0xFF, e.Length) << i;
        EXPECT_EQ(entry >> 16, e.Word) << i;
    }
    for (std::uint32_t i = 0; i < 512; ++i)
    {
        const FExpectedCode e = ExpectedCodeOf(i, 17); // eight zero bits, then these nine
        const std::uint32_t entry = tables.Long[i];
        ASSERT_EQ(entry & 0xFF, e.Kind) << i;
        if (e.Kind == MovieCodeNone)
        {
            EXPECT_EQ(i >> 5, 0u) << "only twelve zero bits begin no code";
            continue;
        }
        EXPECT_EQ((entry >> 8) & 0xFF, e.Length - 8) << i;
        EXPECT_EQ(entry >> 16, e.Word) << i;
    }
}

// The groups: from each pattern of the look, the coefficient codes of small levels that end within it, at
// most two, then an end of block that fits; what follows the look is unknown, so a code must end inside it.
TEST(MovieCodeTables, EveryGroupHoldsTheShortCodesItsBitsBeginWith)
{
    const FMovieCodeTables tables = BuildMovieCodeTables();
    for (std::uint32_t i = 0; i < tables.Groups.size(); ++i)
    {
        FMovieCodeGroup expected;
        unsigned taken = 0;
        for (std::size_t slot = 0; slot < 3 && taken + 2 <= MovieCodeGroupBits; ++slot)
        {
            const unsigned width = MovieCodeGroupBits - taken;
            const std::uint32_t rest = i & ((1u << width) - 1);
            const FExpectedCode e = ExpectedCodeOf(rest << (13 - width), 13);
            if (e.Length > width)
                break;
            if (e.Kind == MovieCodeEndOfBlock)
            {
                expected.End = 1;
                taken += 2;
                break;
            }
            const int level = SignExtend(e.Word, 10);
            if (slot == 2 || e.Kind != MovieCodeCoefficient || level < -MovieCodeGroupLargestLevel ||
                level > MovieCodeGroupLargestLevel)
                break;
            expected.Steps[slot] = static_cast<std::uint8_t>((e.Word >> 10) + 1);
            expected.Levels[slot] = static_cast<std::int16_t>(level);
            taken += e.Length;
        }
        expected.Bits = static_cast<std::uint8_t>(taken);
        ASSERT_EQ(tables.Groups[i], expected) << i;
        // A group read at the last position of a block reaches no further than the picture decoder's spare
        // positions (127).
        EXPECT_LE(expected.Steps[0] + expected.Steps[1], 64) << i;
    }
}

TEST(MovieCodeTables, BuiltOnceForAllThreads)
{
    const FMovieCodeTables* seen[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&seen, t] { seen[t] = &GetMovieCodeTables(); });
    for (auto& thread : threads)
        thread.join();
    for (const FMovieCodeTables* tables : seen)
        EXPECT_EQ(tables, &GetMovieCodeTables());
    EXPECT_EQ(GetMovieCodeTables().Main, BuildMovieCodeTables().Main);
}

} // namespace
} // namespace Varnoth
