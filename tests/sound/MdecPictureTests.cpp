/*
 * Checks the steps that turn a movie frame into the console's 15-bit pixels: bitstream to codes,
 * codes to dequantised blocks, blocks through the inverse DCT into Y, Cb and Cr planes, and planes
 * to colours. The bitstream and code words of most picture tests are encoded from the same
 * generated blocks, so each step can be entered on its own. Results are held against worked
 * numbers, against Support::ReferenceInverseDct, or, for DecodeMoviePicture, against
 * DecodeMovieFrame followed by DecodeMdecPicture. Block order matters throughout: macroblocks run
 * down each column, and each holds Cr, Cb and four luma blocks. The random blocks come from fixed
 * seeds, and the tests share nothing but the constant tables of GetMdecTables.
 */
#include "core/sound/MdecPicture.h"

#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecInverseDct.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/sound/MovieFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Packs a code word: six high bits, which are the scale in a block's first code and the count of
// skipped coefficients in later ones, then a ten-bit two's complement level. Masking keeps a
// negative level out of the high bits: Code(0, -7) is 0x3F9. Code(63, -512) comes out as 0xFE00,
// the end-of-block code, so that pair cannot be used as data.
constexpr std::uint16_t Code(unsigned high, int level)
{
    return static_cast<std::uint16_t>((high << 10) | (static_cast<unsigned>(level) & 0x3FF));
}

TEST(MdecTables, HoldTheCosineMatrixTheQuantisationTableAndTheZigzag)
{
    const FMdecTables& tables = GetMdecTables();
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
        {
            const long double pi = 3.14159265358979323846264338327950288L;
            // Row 0 is the constant 32768 / sqrt(2) = 23170.47, stored as 23170. Rounding is down,
            // not toward zero, so mirrored entries differ by one in size: row 1 starts with 32138
            // and ends with -32139, from 32138.37 and -32138.37.
            const long double exact =
                u == 0 ? 32768.0L / std::sqrt(2.0L) : 32768.0L * std::cos((2 * x + 1) * u * pi / 16);
            EXPECT_EQ(tables.InverseDctMatrix[u * 8 + x], static_cast<std::int16_t>(std::floor(exact)))
                << "u " << u << " x " << x;
        }
    EXPECT_EQ(tables.LumaQuantization, tables.ChromaQuantization);
    // The first entry scales the DC, which is why a DC level comes out doubled in the cases below.
    EXPECT_EQ(tables.LumaQuantization.front(), 2);
    EXPECT_EQ(tables.LumaQuantization.back(), 83);
    EXPECT_TRUE(std::is_sorted(tables.LumaQuantization.begin() + 1, tables.LumaQuantization.begin() + 4));

    // The zigzag visits every index once, anti-diagonal by anti-diagonal, alternating direction.
    std::array<std::uint8_t, 64> sorted = MdecZigzag;
    std::sort(sorted.begin(), sorted.end());
    std::array<std::uint8_t, 64> identity;
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(sorted, identity);
    const std::uint8_t start[] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), MdecZigzag.begin()));
    for (std::size_t k = 1; k < 64; ++k)
    {
        // Row plus column numbers the anti-diagonal. It may stay or grow by one from entry to
        // entry: 16 and 9 both give 2, and the step from 2 to 3 goes from diagonal 2 to 3.
        const int before = MdecZigzag[k - 1] / 8 + MdecZigzag[k - 1] % 8;
        const int now = MdecZigzag[k] / 8 + MdecZigzag[k] % 8;
        EXPECT_TRUE(now == before || now == before + 1) << k;
    }
}

// One run of ReadBlock over a list of codes. Where Complete is false, Scale and Values are not
// looked at, since a block that ran out of codes has no defined result here.
struct FReadCase
{
    const char* Name;
    std::vector<std::uint16_t> Codes;
    bool Complete;
    std::int32_t Scale;
    std::vector<std::pair<int, int>> Values; // natural index, value; every other coefficient is 0
    std::size_t Position;                    // codes read
};

TEST(MdecCodeReader, DequantisesClampsAndOrdersEachBlock)
{
    // A run is added to the current index plus one, so after the DC a run of 1 lands on k = 2, and
    // a run of 63 on 64, past the end. With a nonzero scale a value is (level x table entry x
    // scale + 4) / 8, clamped to -1024..1023. In the clamping case 511 x 83 x 63 is 2,672,019, far
    // above the limit, while the DC is simply 511 x 2 = 1022.
    const std::vector<FReadCase> cases = {
        {"scale 0 keeps level x 2 in natural order",
         {Code(0, 5), Code(1, 3), Code(0, -7), 0xFE00},
         true,
         0,
         {{0, 10}, {2, 6}, {3, -14}},
         4},
        {"a scale puts the levels in zigzag order",
         {Code(1, 5), Code(1, 3), Code(0, 1), 0xFE00},
         true,
         1,
         // k 2 (zigzag 8): (3 x 16 + 4) / 8; k 3 (zigzag 16): (1 x 19 + 4) / 8
         {{0, 10}, {8, 6}, {16, 2}},
         4},
        {"the division rounds toward zero",
         {Code(1, 0), Code(0, -1), Code(0, -3), Code(0, 2), 0xFE00},
         true,
         1,
         // (-16 + 4) / 8 = -1, (-48 + 4) / 8 = -5, (2 x 19 + 4) / 8 = 5
         {{1, -1}, {8, -5}, {16, 5}},
         5},
        // (Scale 63 with level -512 would be the end-of-block code 0xFE00.)
        {"the DC takes the table's first entry whatever the scale",
         {Code(62, -512), 0xFE00},
         true,
         62,
         {{0, -1024}},
         2},
        // Both reach the last coefficient, so the end-of-block code after them stays unread.
        {"values clamp to -1024..1023",
         {Code(63, 511), Code(62, 511), 0xFE00},
         true,
         63,
         {{0, 1022}, {63, 1023}},
         2},
        {"negative values clamp too", {Code(63, 0), Code(62, -512), 0xFE00}, true, 63, {{63, -1024}}, 2},
        {"end-of-block codes before the first are skipped",
         {0xFE00, 0xFE00, Code(2, 1), 0xFE00},
         true,
         2,
         {{0, 2}},
         4},
        {"a run past the block's end closes it without storing",
         {Code(1, 1), Code(63, 5), Code(0, 1)},
         true,
         1,
         {{0, 2}},
         2},
        {"codes that end before the first run out", {0xFE00, 0xFE00}, false, 0, {}, 2},
        {"no codes at all", {}, false, 0, {}, 0},
        {"codes that end inside the block run out", {Code(1, 1), Code(0, 1)}, false, 1, {}, 2},
    };
    for (const FReadCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMdecCodeReader reader(c.Codes);
        std::array<std::int16_t, 64> coefficients;
        // The filler shows whether the reader writes the zeros as well: any 77 left over would
        // differ from the expected block.
        coefficients.fill(77);
        std::int32_t scale = -1;
        // Fatal, so that the rest is skipped when the reader and the case disagree on whether the
        // block is complete.
        ASSERT_EQ(reader.ReadBlock(GetMdecTables().LumaQuantization, coefficients, scale), c.Complete);
        EXPECT_EQ(reader.Position(), c.Position);
        if (!c.Complete)
            continue;
        EXPECT_EQ(scale, c.Scale);
        std::array<std::int16_t, 64> expected{};
        for (auto [index, value] : c.Values)
            expected[index] = static_cast<std::int16_t>(value);
        EXPECT_EQ(coefficients, expected);

        // Skipping must end on the same code as reading. If the two drifted apart, whatever
        // follows a skipped block would be read from the wrong place.
        FMdecCodeReader skipping(c.Codes);
        EXPECT_TRUE(skipping.SkipBlock());
        EXPECT_EQ(skipping.Position(), c.Position);
    }
}

// A block closes by itself at its 64th coefficient, before any end-of-block code is seen. The code
// left behind must then not be taken for the next block's first one.
TEST(MdecCodeReader, AFullBlockLeavesItsEndOfBlockUnread)
{
    std::vector<std::uint16_t> codes = {Code(0, 1)};
    // Every seventh level is 0, as at k = 3. Such a code still uses up a coefficient, so 63 codes
    // with run 0 reach exactly k = 63.
    for (int k = 1; k < 64; ++k)
        codes.push_back(Code(0, k % 7 - 3));
    codes.push_back(0xFE00);
    codes.push_back(Code(0, 9));
    codes.push_back(0xFE00);

    FMdecCodeReader reader(codes);
    std::array<std::int16_t, 64> coefficients;
    std::int32_t scale = 0;
    ASSERT_TRUE(reader.ReadBlock(GetMdecTables().LumaQuantization, coefficients, scale));
    // One code for the DC and 63 for the rest. The end-of-block code at index 64 is still waiting.
    EXPECT_EQ(reader.Position(), 64u);
    // The first code has scale 0, so values are level x 2 and k is the natural index, with no
    // zigzag.
    for (int k = 1; k < 64; ++k)
        EXPECT_EQ(coefficients[k], 2 * (k % 7 - 3)) << k;
    // The next block skips that end-of-block code.
    ASSERT_TRUE(reader.ReadBlock(GetMdecTables().LumaQuantization, coefficients, scale));
    // The level 9 of the second block's first code, doubled.
    EXPECT_EQ(coefficients[0], 18);
    EXPECT_EQ(reader.Position(), codes.size());
}

TEST(DecodeMdecPicture, RefusesSizesThatAreNotWholeMacroblocks)
{
    // Codes for 20 x 15 macroblocks are more than any of the refused sizes could use, so a failure
    // cannot come from codes running out. 232 lines would be 14 and a half rows.
    const auto codes = Support::ExpectedCodeWords(Support::MakeTestBlocks(6 * 20 * 15, 2400), 1);
    for (auto [width, height] :
         {std::pair{320, 232}, {0, 16}, {16, 0}, {-16, 16}, {16, -16}, {24, 16}, {16, 8}})
    {
        const auto picture = DecodeMdecPicture(codes, width, height, GetMdecTables());
        ASSERT_TRUE(picture.HasError()) << width << "x" << height;
        EXPECT_EQ(picture.ErrorText(), "an MDEC picture is made of whole 16x16 macroblocks");
    }
    // 240 lines are 15 rows of macroblocks.
    const auto picture = DecodeMdecPicture(codes, 320, 240, GetMdecTables());
    ASSERT_TRUE(picture) << picture.ErrorText();
    EXPECT_EQ(picture->Y.size(), 320u * 240);
}

// One DC-only block's constant sample.
std::int16_t DcSample(int level)
{
    std::array<std::int16_t, 64> coefficients{};
    // The DC is level x 2 at any scale, so this helper needs none.
    coefficients[0] = static_cast<std::int16_t>(level * 2);
    // With no other coefficient the samples are all equal, and the first stands for the block.
    return Support::ReferenceInverseDct(coefficients, GetMdecTables().InverseDctMatrix)[0];
}

TEST(DecodeMdecPicture, TakesMacroblocksColumnByColumnAndTheirBlocksInOrder)
{
    // 320 x 224: 20 columns of 14 macroblocks. Each block is DC-only, its level naming the macroblock and
    // the block, so every 8 x 8 square of the planes shows which codes it was made of.
    constexpr int Columns = 20;
    constexpr int Rows = 14;
    // Levels lie in -498..498 and repeat after 997 blocks: block 0 of macroblock 0 has -498, and
    // so has block 1 of macroblock 166. The 1680 blocks cannot all differ, but neighbours do, so a
    // swap of two blocks or of rows and columns shows.
    const auto level = [](int macroblock, int block) { return (macroblock * 6 + block) % 997 - 498; };
    std::vector<Support::FCodedBlock> blocks;
    for (int m = 0; m < Columns * Rows; ++m)
        for (int b = 0; b < 6; ++b)
            blocks.push_back({static_cast<std::uint16_t>(level(m, b) & 0x3FF), {}});
    // Scale 3 for all blocks; with DC-only blocks it changes no sample and shows up just in
    // LargestScale.
    const auto codes = Support::ExpectedCodeWords(blocks, 3);

    const auto picture = DecodeMdecPicture(codes, 320, 224, GetMdecTables());
    ASSERT_TRUE(picture) << picture.ErrorText();
    ASSERT_EQ(picture->Width, 320);
    ASSERT_EQ(picture->Height, 224);
    ASSERT_EQ(picture->Y.size(), 320u * 224);
    ASSERT_EQ(picture->Cb.size(), 160u * 112);
    ASSERT_EQ(picture->Cr.size(), 160u * 112);
    EXPECT_EQ(picture->LargestScale, 3);

    // Copies an 8 x 8 square out of a plane, row by row. The width is the plane's own: 160 for
    // chroma, 320 for luma.
    const auto square = [](const std::vector<std::int16_t>& plane, int width, int top, int left)
    {
        std::vector<std::int16_t> samples;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                samples.push_back(plane[std::size_t(top + r) * width + left + c]);
        return samples;
    };
    for (int x = 0; x < Columns; ++x)
        for (int y = 0; y < Rows; ++y)
        {
            SCOPED_TRACE(testing::Message() << "macroblock " << x << "," << y);
            // Codes run down a column before moving right, so macroblock (1, 0) is number 14, not
            // 1.
            const int m = x * Rows + y;
            // Chroma has one sample for 2 x 2 luma samples, so a macroblock covers one 8 x 8
            // square in each chroma plane. Cr comes first in the codes.
            EXPECT_EQ(square(picture->Cr, 160, 8 * y, 8 * x),
                      std::vector<std::int16_t>(64, DcSample(level(m, 0))));
            EXPECT_EQ(square(picture->Cb, 160, 8 * y, 8 * x),
                      std::vector<std::int16_t>(64, DcSample(level(m, 1))));
            // Luma blocks go left to right, then down: n = 1 is the top right square and n = 2 the
            // bottom left.
            for (int n = 0; n < 4; ++n)
                EXPECT_EQ(square(picture->Y, 320, 16 * y + 8 * (n / 2), 16 * x + 8 * (n & 1)),
                          std::vector<std::int16_t>(64, DcSample(level(m, 2 + n))))
                    << "luma block " << n;
        }
}

TEST(DecodeMdecPicture, TransformsEachBlockAsTheFormulaDoes)
{
    // Blocks with coefficients, through the bitstream, against the formula applied block by block.
    const auto blocks = Support::MakeTestBlocks(6 * 4 * 2, 2501);
    const auto codes = Support::ExpectedCodeWords(blocks, 5);
    const FBytes bitstream = Support::EncodeMovieFrame(blocks, {.Quantiser = 5});
    const auto decoded = DecodeMovieFrame(bitstream, 64, 32);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    // Settles the bitstream step first, so that a difference further down belongs to the picture
    // step.
    ASSERT_EQ(*decoded, codes);

    const auto picture = DecodeMdecPicture(*decoded, 64, 32, GetMdecTables());
    ASSERT_TRUE(picture) << picture.ErrorText();
    // One reader runs through all the blocks and keeps its place between calls. The loops below
    // must therefore visit them in the order of the codes: column, row, block.
    FMdecCodeReader reader(codes);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            for (int b = 0; b < 6; ++b)
            {
                std::array<std::int16_t, 64> coefficients;
                std::int32_t scale = 0;
                ASSERT_TRUE(reader.ReadBlock(b < 2 ? GetMdecTables().ChromaQuantization
                                                   : GetMdecTables().LumaQuantization,
                                             coefficients, scale));
                const auto expected =
                    Support::ReferenceInverseDct(coefficients, GetMdecTables().InverseDctMatrix);
                const std::vector<std::int16_t>& plane = b == 0   ? picture->Cr
                                                         : b == 1 ? picture->Cb
                                                                  : picture->Y;
                const int width = b < 2 ? 32 : 64;
                // For b = 4 in macroblock row 1 this is 16 + 8 x 1 = 24, the lower half of the
                // macroblock.
                const int top = b < 2 ? 8 * y : 16 * y + 8 * ((b - 2) / 2);
                const int left = b < 2 ? 8 * x : 16 * x + 8 * ((b - 2) & 1);
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c)
                        ASSERT_EQ(plane[std::size_t(top + r) * width + left + c], expected[r * 8 + c])
                            << "macroblock " << x << "," << y << " block " << b;
            }
}

TEST(DecodeMdecPicture, KeepsTheLargestScaleOfAnyBlock)
{
    std::vector<std::uint16_t> codes;
    // Six DC-only blocks make one macroblock. The largest scale is third, so keeping the first or
    // the last one seen would fail.
    for (unsigned scale : {4, 0, 17, 9, 3, 1})
    {
        codes.push_back(Code(scale, 10));
        codes.push_back(0xFE00);
    }
    const auto picture = DecodeMdecPicture(codes, 16, 16, GetMdecTables());
    ASSERT_TRUE(picture) << picture.ErrorText();
    EXPECT_EQ(picture->LargestScale, 17);
}

TEST(DecodeMdecPicture, NamesTheMacroblockWhereTheCodesEnd)
{
    struct FCase
    {
        std::int32_t Width;
        std::int32_t Height;
        std::size_t Blocks;   // whole blocks of codes given
        bool CutLastEnd;      // the last block loses its end-of-block code as well
        const char* Expected; // the macroblock named
    };
    // The number of whole blocks divided by six gives the macroblock that lacks codes: 282 blocks
    // fill macroblocks 0 to 46, and the next, 47, is column 3, row 5. Without its last
    // end-of-block code, block 281 never closes, and the error moves back to macroblock 46. At
    // 65520 x 16 there are 4095 columns, of which 4090 are filled.
    const FCase cases[] = {
        // Column 3, row 5 of a 320 x 224 picture is macroblock 3 x 14 + 5 in decoding order.
        {320, 224, (3 * 14 + 5) * 6 + 2, false, "3,5"},
        {320, 224, (3 * 14 + 5) * 6, false, "3,5"},
        {320, 224, (3 * 14 + 5) * 6, true, "3,4"},
        {320, 224, 20 * 14 * 6 - 1, false, "19,13"},
        {16, 16, 0, false, "0,0"},
        // A header's largest size with a handful of codes fails before any plane is allocated.
        {65520, 65520, 3, false, "0,0"},
        {65520, 16, 4090 * 6, false, "4090,0"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << ", " << c.Blocks << " blocks");
        auto codes = Support::ExpectedCodeWords(Support::MakeTestBlocks(c.Blocks, 77), 2);
        // Takes off the last block's end-of-block code, so that the block stays open when the
        // codes run out.
        if (c.CutLastEnd)
            codes.pop_back();
        const auto picture = DecodeMdecPicture(codes, c.Width, c.Height, GetMdecTables());
        ASSERT_TRUE(picture.HasError());
        EXPECT_EQ(picture.ErrorText(), std::string("the codes end inside macroblock ") + c.Expected);
    }
}

TEST(DecodeMdecPicture, TakesCodesLeftOverAfterTheLastBlock)
{
    auto codes = Support::ExpectedCodeWords(Support::MakeTestBlocks(6, 78), 2);
    // One whole extra block and a lone code that closes nothing: neither is an error once the
    // picture is full.
    codes.insert(codes.end(), {Code(1, 5), 0xFE00, 0x1234});
    EXPECT_TRUE(DecodeMdecPicture(codes, 16, 16, GetMdecTables()));
}

// The two steps, for holding the direct decoding against.
TResult<FMovieFrame> InTwoSteps(FByteSpan bitstream, std::int32_t width, std::int32_t height)
{
    auto codes = DecodeMovieFrame(bitstream, width, height);
    // The first step's error is handed on as it is, because ExpectSameResult compares the texts.
    if (codes.HasError())
        return std::move(codes).Error();
    return DecodeMdecPicture(*codes, width, height, GetMdecTables());
}

// Both must succeed or both fail. Failures have to agree in wording, so the direct decoder must
// name the same macroblock or cause as the two steps.
void ExpectSameResult(const TResult<FMovieFrame>& direct, const TResult<FMovieFrame>& twoSteps)
{
    // Fatal, since what follows reads either both errors or both pictures.
    ASSERT_EQ(direct.HasValue(), twoSteps.HasValue()) << direct.ErrorText() << " / " << twoSteps.ErrorText();
    if (direct.HasError())
    {
        EXPECT_EQ(direct.ErrorText(), twoSteps.ErrorText());
        return;
    }
    EXPECT_EQ(direct->Width, twoSteps->Width);
    EXPECT_EQ(direct->Height, twoSteps->Height);
    EXPECT_EQ(direct->LargestScale, twoSteps->LargestScale);
    // Compared inside EXPECT_TRUE, so a mismatch does not print whole planes.
    EXPECT_TRUE(direct->Y == twoSteps->Y && direct->Cb == twoSteps->Cb && direct->Cr == twoSteps->Cr);
}

TEST(DecodeMoviePicture, GivesThePictureOfTheTwoSteps)
{
    // Quantiser 0 takes the path without zigzag or table, 63 is the largest that six bits hold,
    // and 1 and 7 lie between them.
    for (std::uint8_t quantiser : {0, 1, 7, 63})
        for (std::uint32_t seed : {1u, 2u, 3u})
        {
            SCOPED_TRACE(testing::Message() << "quantiser " << int(quantiser) << ", seed " << seed);
            const auto blocks = Support::MakeTestBlocks(6 * 5 * 3, 2600 + seed);
            const FBytes bitstream = Support::EncodeMovieFrame(blocks, {.Quantiser = quantiser});
            ExpectSameResult(DecodeMoviePicture(bitstream, 80, 48, GetMdecTables()),
                             InTwoSteps(bitstream, 80, 48));
        }
}

TEST(DecodeMoviePicture, FollowsTheMotionDecodersBlocksWhereTheyLeaveTheBitstreams)
{
    // Blocks the motion decoder reads otherwise than the bitstream divides them, and faulty streams: the
    // result (picture or error text) is that of the two steps.
    const auto full = []
    {
        // Coefficients 1 to 63 all present with run 0 and levels from -2 to 2, where 0 is replaced
        // by 1. The motion decoder closes such a block at its last coefficient, while the
        // bitstream still has an end of block to come.
        Support::FCodedBlock block{5, {}};
        for (int k = 1; k < 64; ++k)
            block.Coefficients.push_back({0, static_cast<std::int16_t>(k % 5 - 2 == 0 ? 1 : k % 5 - 2)});
        return block;
    }();
    struct FCase
    {
        const char* Name;
        std::vector<Support::FCodedBlock> Blocks; // the first of six; the other five are plain
        Support::FFrameEncoding Encoding;
        std::size_t CutBytes = 0; // bytes taken off the end of the bitstream
    };
    // Where the two views part: after {2, 1} the index is 3, and a run of 63 leads to 67, past the
    // end. {61, 9} then {0, 2} reach 62 and 63 exactly. {63, -512} packs to 0xFE00, and so does a
    // first word 0x200 at quantiser 63, so the motion decoder sees an end of block where the
    // bitstream has data.
    const std::vector<FCase> cases = {
        {"a block that fills its 64 coefficients", {full}, {}},
        {"a full block followed by more codes",
         {[&]
          {
              auto b = full;
              b.Coefficients.push_back({0, 3});
              return b;
          }()},
         {}},
        {"an escape that runs past the block's end", {{7, {{2, 1}, {63, 4, true}, {0, 2}}}}, {}},
        {"an escape that reaches the last coefficient", {{7, {{61, 9, true}, {0, 2, true}}}}, {}},
        {"an escape word that is an end of block", {{7, {{63, -512, true}, {0, 1}}}}, {}},
        {"a first word that is an end of block", {{0x200, {{0, 1}}}}, {.Quantiser = 63}},
        {"the end marker before the last block", {{0x1FF, {}}}, {}},
        {"data that ends inside the frame", {{3, {}}}, {}, 40},
        {"a wrong header", {{3, {}}}, {.Magic = 0x3801}},
        {"another version", {{3, {}}}, {.Version = 3}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::vector<Support::FCodedBlock> blocks = c.Blocks;
        // Each case gives one block, so 11 are added: 12 in all, the two macroblocks of a 32 x 16
        // picture. Trouble in the first block can thus carry over into later ones.
        const auto rest = Support::MakeTestBlocks(6 - blocks.size() + 6, 2700);
        blocks.insert(blocks.end(), rest.begin(), rest.end());
        FBytes bitstream = Support::EncodeMovieFrame(blocks, c.Encoding);
        // The cut leaves at least eight bytes, whatever CutBytes says.
        bitstream.resize(bitstream.size() - std::min(c.CutBytes, bitstream.size() - 8));
        ExpectSameResult(DecodeMoviePicture(bitstream, 32, 16, GetMdecTables()),
                         InTwoSteps(bitstream, 32, 16));
    }
    // Sizes that are not whole macroblocks, and one far too large for six blocks of data. The
    // direct decoder has to refuse them with the same words.
    for (auto [width, height] : {std::pair{0, 16}, {16, 24}, {-32, 16}, {65520, 65520}})
    {
        const FBytes bitstream = Support::EncodeMovieFrame(Support::MakeTestBlocks(6, 2800));
        ExpectSameResult(DecodeMoviePicture(bitstream, width, height, GetMdecTables()),
                         InTwoSteps(bitstream, width, height));
    }
    ExpectSameResult(DecodeMoviePicture({}, 16, 16, GetMdecTables()), InTwoSteps({}, 16, 16));
}

// Runs the transform under test at stride 8, which packs the block without gaps. The output starts
// as 0x5555, so a sample that is never written shows up as a difference.
std::array<std::int16_t, 64> Fast(const std::array<std::int16_t, 64>& coefficients,
                                  const std::array<std::int16_t, 64>& matrix)
{
    std::array<std::int16_t, 64> out;
    out.fill(0x5555);
    InverseDctBlock(coefficients, matrix, out, 8);
    return out;
}

TEST(InverseDctBlock, GivesTheFormulasResultsOnRandomBlocks)
{
    const auto& matrix = GetMdecTables().InverseDctMatrix;
    std::mt19937 random(1100);
    std::uniform_int_distribution<int> level(-1024, 1023);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int trial = 0; trial < 30000; ++trial)
    {
        // Sparse blocks as movies have them and dense ones; then other matrices of random entries, with
        // the decoder's coefficients and (for the last third) with 16-bit ones, where the sums are at their
        // largest.
        const bool otherMatrix = trial >= 10000;
        const bool wide = trial >= 20000;
        std::array<std::int16_t, 64> m = matrix;
        // Odd trials use the full 16-bit range, even ones half of it, so sums of different sizes
        // are met.
        if (otherMatrix)
            for (auto& entry : m)
                entry = static_cast<std::int16_t>(trial % 2 ? any(random) : any(random) / 2);
        std::array<std::int16_t, 64> c{};
        // Every third trial draws 64 positions. They may repeat, so the block is dense but seldom
        // full. The others draw 0 to 7, which includes the empty block.
        const int filled = trial % 3 == 0 ? 64 : static_cast<int>(random() % 8);
        for (int i = 0; i < filled; ++i)
            c[random() % 64] = static_cast<std::int16_t>(wide ? any(random) : level(random));
        // The same matrix goes to both sides, so the random matrices check the arithmetic itself
        // and not just the decoder's table.
        ASSERT_EQ(Fast(c, m), Support::ReferenceInverseDct(c, m)) << "trial " << trial;
    }
}

TEST(InverseDctBlock, GivesTheFormulasResultsForExtremeBlocks)
{
    const auto& matrix = GetMdecTables().InverseDctMatrix;
    // A single +1,024 or -1,024 in each position.
    for (int position = 0; position < 64; ++position)
        for (int value : {1024, -1024})
        {
            std::array<std::int16_t, 64> c{};
            c[position] = static_cast<std::int16_t>(value);
            ASSERT_EQ(Fast(c, matrix), Support::ReferenceInverseDct(c, matrix)) << position << " " << value;
        }
    // Every coefficient at ±1,024, the signs following the matrix so that the sums reach their extremes (and
    // clamp), and other patterns.
    std::vector<std::array<std::int16_t, 64>> blocks;
    // For each of the 64 output samples, one block drives its sum as high as it goes and one as
    // low: 128 blocks.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int sign : {1, -1})
            {
                std::array<std::int16_t, 64> c;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u)
                    {
                        // A coefficient's share in sample (y, x) is its value times matrix[v * 8 +
                        // y] times matrix[u * 8 + x]. The sign is chosen from the sign of that
                        // product, so the 64 shares add up and none cancel.
                        const bool positive = (matrix[v * 8 + y] >= 0) == (matrix[u * 8 + x] >= 0);
                        c[v * 8 + u] = static_cast<std::int16_t>(positive == (sign > 0) ? 1024 : -1024);
                    }
                blocks.push_back(c);
            }
    for (std::int16_t value : {std::int16_t{1024}, std::int16_t{-1024}, std::int16_t{1023},
                               std::int16_t{32767}, std::int16_t{-32768}})
    {
        std::array<std::int16_t, 64> c;
        c.fill(value);
        blocks.push_back(c);
        // A checkerboard of the value and its bitwise opposite. -value - 1 stays within 16 bits
        // even for -32768, where it gives 32767; plain negation would not.
        for (int i = 0; i < 64; ++i)
            c[i] = static_cast<std::int16_t>((i + i / 8) % 2 ? value : -value - 1);
        blocks.push_back(c);
    }
    // Keeps the test from passing without ever meeting the limit: at least one sample must come
    // out as 32767.
    bool clamped = false;
    for (const auto& c : blocks)
    {
        const auto expected = Support::ReferenceInverseDct(c, matrix);
        ASSERT_EQ(Fast(c, matrix), expected);
        clamped = clamped || std::count(expected.begin(), expected.end(), 32767) > 0;
    }
    EXPECT_TRUE(clamped) << "the extreme blocks reach the clamp";
}

// The decoder's own path: coefficients within -1,024..1,024, their row mask, the SSE2 form and the widest
// the processor has (the same one where it lacks AVX2), every row shape the mask can take.
TEST(FMdecInverseDct, GivesTheFormulasResultsInEveryVectorWidth)
{
    const auto& matrix = GetMdecTables().InverseDctMatrix;
    const FMdecInverseDct widest(matrix);
    const FMdecInverseDct narrow(matrix, EMdecVectorWidth::Sse2);
    std::mt19937 random(2500);
    std::uniform_int_distribution<int> level(-1024, 1024);
    for (int trial = 0; trial < 20000; ++trial)
    {
        std::array<std::int16_t, 64> c{};
        // The low eight bits of the trial number say which rows may hold something, so all 256
        // combinations come round again and again, including the one with no rows.
        const std::uint32_t rows = trial % 256;
        const int filled = 1 + static_cast<int>(random() % (trial % 5 == 0 ? 64 : 6));
        for (int i = 0; i < filled; ++i)
        {
            const std::uint32_t row = random() % 8;
            // A draw that falls on a barred row is dropped. Every third trial stays in columns 0
            // to 3, which gives blocks with an empty right half.
            if ((rows >> row & 1) != 0)
                c[row * 8 + (trial % 3 == 0 ? random() % 4 : random() % 8)] = static_cast<std::int16_t>(
                    random() % 7 == 0 ? (random() % 2 ? 1024 : -1024) : level(random));
        }
        const auto expected = Support::ReferenceInverseDct(c, matrix);
        for (const FMdecInverseDct* transform : {&widest, &narrow})
        {
            // A stride wider than the block: what lies between its rows is left alone.
            std::array<std::int16_t, 8 * 11> out;
            // With stride 11 three cells after each row of eight belong to nobody. They must still
            // hold 0x5555 afterwards.
            out.fill(0x5555);
            transform->ApplyClamped(c.data(), FMdecInverseDct::RowMask(c.data()), out.data(), 11);
            for (int i = 0; i < 8 * 11; ++i)
                ASSERT_EQ(out[i], i % 11 < 8 ? expected[(i / 11) * 8 + i % 11] : 0x5555)
                    << "trial " << trial << (transform == &narrow ? " (SSE2)" : "") << " at " << i;
            // The picture decoder's form gives the same samples and leaves its coefficients all 0 for the
            // next block.
            auto cleared = c;
            std::array<std::int16_t, 8 * 11> again;
            again.fill(0x5555);
            transform->ApplyClampedAndClear(cleared.data(), FMdecInverseDct::RowMask(c.data()), again.data(),
                                            11);
            ASSERT_EQ(again, out) << "trial " << trial << (transform == &narrow ? " (SSE2)" : "");
            ASSERT_EQ(cleared, (std::array<std::int16_t, 64>{}))
                << "trial " << trial << (transform == &narrow ? " (SSE2)" : "");
            // The same told the block's shape (its rows, and whether columns 4 to 7 hold anything, as the
            // bitstream decoder knows), a third of the blocks having nothing there.
            bool upper = false;
            // True as soon as one coefficient in columns 4 to 7 is not 0.
            for (int i = 0; i < 64; ++i)
                upper = upper || (i % 8 >= 4 && c[i] != 0);
            cleared = c;
            again.fill(0x5555);
            transform->ApplyClampedAndClearShaped(cleared.data(),
                                                  FMdecInverseDct::RowMask(c.data()) |
                                                      (upper ? FMdecInverseDct::UpperColumnsBit : 0),
                                                  again.data(), 11);
            ASSERT_EQ(again, out) << "trial " << trial << (transform == &narrow ? " (SSE2)" : "")
                                  << " shaped";
            ASSERT_EQ(cleared, (std::array<std::int16_t, 64>{}))
                << "trial " << trial << (transform == &narrow ? " (SSE2)" : "") << " shaped";
            // The same told the compact shape: the rows up to the last that holds anything.
            const std::uint32_t rowMask = FMdecInverseDct::RowMask(c.data());
            // Turns the row mask into a solid run of bits up to the last used row, then drops the
            // bit of row 0, which goes without saying. Rows 2 and 5 give mask 0x24, width 6, 63 >>
            // 1 = 31, that is rows 1 to 5. An empty block and one with row 0 alone both give 0.
            const std::uint32_t compact = ((1u << std::bit_width(rowMask)) - 1) >> 1 |
                                          (upper ? FMdecInverseDct::CompactUpperColumns : 0);
            cleared = c;
            again.fill(0x5555);
            transform->ApplyClampedAndClearCompact(cleared.data(), compact, again.data(), 11);
            ASSERT_EQ(again, out) << "trial " << trial << (transform == &narrow ? " (SSE2)" : "")
                                  << " compact";
            ASSERT_EQ(cleared, (std::array<std::int16_t, 64>{}))
                << "trial " << trial << (transform == &narrow ? " (SSE2)" : "") << " compact";
        }
    }
}

// Matrices whose rows mirror as the console's floored cosines do (M(v, 7 - y) = M(v, y) for even v and
// -M(v, y) - c for odd v; c is 1 for the console's), whose output rows the decoder's form works out in
// mirrored pairs: every number of rows, with and without the upper columns, coefficients up to +-1,024, and
// matrices that break the mirror in one entry (which must take the plain form).
TEST(FMdecInverseDct, GivesTheFormulasResultsForMirroredMatrices)
{
    std::mt19937 random(3300);
    std::uniform_int_distribution<int> entry(-20000, 20000);
    std::uniform_int_distribution<int> level(-1024, 1024);
    // 1 is the console's own difference; 0 is an exact mirror, and the others show that c is not
    // taken for granted.
    for (const int c : {1, 0, -1, 7, 300, -300})
        for (int variant = 0; variant < 6; ++variant)
        {
            std::array<std::int16_t, 64> matrix{};
            for (int v = 0; v < 8; ++v)
                for (int y = 0; y < 4; ++y)
                {
                    // Entries stay within 20000, so -e - c is at most 20300 in size and fits 16
                    // bits. In an odd row with e = 5 and c = 1 the mirrored entry is -6.
                    const int e = entry(random);
                    matrix[v * 8 + y] = static_cast<std::int16_t>(e);
                    matrix[v * 8 + 7 - y] = static_cast<std::int16_t>(v % 2 == 0 ? e : -e - c);
                }
            // Changing a single entry breaks its pair, and the result must still be that of the
            // formula.
            if (variant == 5)
                matrix[random() % 64] += 1;
            const FMdecInverseDct transform(matrix);
            for (int trial = 0; trial < 800; ++trial)
            {
                std::array<std::int16_t, 64> coefficients{};
                // Last row and half width together give 16 shapes, each met 50 times in the 800
                // trials of a matrix.
                const std::uint32_t lastRow = trial % 8;
                const bool upper = trial % 16 >= 8;
                const int filled = 1 + static_cast<int>(random() % (trial % 5 == 0 ? 64 : 6));
                for (int i = 0; i < filled; ++i)
                    coefficients[(random() % (lastRow + 1)) * 8 + random() % (upper ? 8 : 4)] =
                        static_cast<std::int16_t>(random() % 4 == 0 ? (random() % 2 ? 1024 : -1024)
                                                                    : level(random));
                // Built from the limits and not from the coefficients drawn, so the last rows or
                // the right half may be empty although the shape names them. The shape is an upper
                // bound: naming too much must not change the samples. Last row 2 gives 7 >> 1 = 3.
                const std::uint32_t compact =
                    ((1u << (lastRow + 1)) - 1) >> 1 | (upper ? FMdecInverseDct::CompactUpperColumns : 0);
                auto cleared = coefficients;
                std::array<std::int16_t, 8 * 11> out;
                out.fill(0x5555);
                transform.ApplyClampedAndClearCompact(cleared.data(), compact, out.data(), 11);
                // Worked out from the untouched coefficients, as cleared holds zeros by now.
                const auto expected = Support::ReferenceInverseDct(coefficients, matrix);
                for (int i = 0; i < 8 * 11; ++i)
                    ASSERT_EQ(out[i], i % 11 < 8 ? expected[(i / 11) * 8 + i % 11] : 0x5555)
                        << "c " << c << " variant " << variant << " trial " << trial << " at " << i;
                ASSERT_EQ(cleared, (std::array<std::int16_t, 64>{})) << "c " << c << " trial " << trial;
            }
        }
}

TEST(InverseDctBlock, WritesEightSamplesARowAtTheStrideOnly)
{
    std::array<std::int16_t, 64> c{};
    c[0] = 100;
    c[9] = -50;
    const auto expected = Support::ReferenceInverseDct(c, GetMdecTables().InverseDctMatrix);
    // Seven strides of 20 and a last row of 8 are the least the block needs, 148 samples; three
    // more show that nothing is written past its end.
    std::vector<std::int16_t> plane(7 * 20 + 8 + 3, 1234);
    InverseDctBlock(c, GetMdecTables().InverseDctMatrix, plane, 20);
    for (std::size_t i = 0; i < plane.size(); ++i)
    {
        // Index 47 is row 2, column 7, the last sample of its row; 48 already lies in the gap and
        // must keep 1234.
        const std::size_t row = i / 20;
        const std::size_t column = i % 20;
        if (row < 8 && column < 8)
            EXPECT_EQ(plane[i], expected[row * 8 + column]) << i;
        else
            EXPECT_EQ(plane[i], 1234) << i;
    }
    // A destination too short for the block is left alone.
    std::vector<std::int16_t> shortPlane(7 * 20 + 7, 1234);
    InverseDctBlock(c, GetMdecTables().InverseDctMatrix, shortPlane, 20);
    EXPECT_EQ(shortPlane, std::vector<std::int16_t>(7 * 20 + 7, 1234));
}

// A picture with one value in each plane. The chroma planes have half the width and height, so a
// 16 x 16 picture has 64 samples in each.
FMovieFrame FlatPicture(int width, int height, std::int16_t y, std::int16_t cb, std::int16_t cr)
{
    FMovieFrame picture;
    picture.Width = width;
    picture.Height = height;
    picture.Y.assign(std::size_t(width) * height, y);
    picture.Cb.assign(std::size_t(width / 2) * (height / 2), cb);
    picture.Cr.assign(std::size_t(width / 2) * (height / 2), cr);
    return picture;
}

TEST(ConvertMdecPictureToRgb15, ConvertsEachSampleToTheConsolesColour)
{
    struct FCase
    {
        std::int16_t Y, Cb, Cr;
        std::uint16_t Pixel;
    };
    // A pixel holds red in its low five bits, then green, then blue. For Cr 1000 red is (88 + 128)
    // >> 3 = 27, green (-45 + 128) >> 3 = 10 and blue 16, so 27 + (10 << 5) + (16 << 10) = 0x415B.
    const FCase cases[] = {
        {0, 0, 0, 0x4210},      // each component 0 + 128 = 128, 16 in five bits
        {2032, 0, 0, 0x7FFF},   // 127 + 128
        {-2048, 0, 0, 0x0000},  // -128 + 128
        {32767, 0, 0, 0x7FFF},  // clamped at 127
        {-32768, 0, 0, 0x0000}, // clamped at -128
        // R = ((359000 + 128) >> 8 + 8) >> 4 = 88; G = (-715 + 8) >> 4 = -45; B = 8 >> 4 = 0.
        {0, 0, 1000, 0x415B},
        // B = ((-45400 + 128) >> 8 + 8) >> 4 = -11; G = ((8800 + 128) >> 8 + 8) >> 4 = 2; R = 0.
        {0, -100, 0, 0x3A10},
    };
    for (const FCase& c : cases)
    {
        const FMovieFrame picture = FlatPicture(16, 16, c.Y, c.Cb, c.Cr);
        // The filler has the top bit set, which none of the expected pixels has, so an unwritten
        // pixel is noticed.
        std::vector<std::uint16_t> pixels(256, 0xFFFF);
        ConvertMdecPictureToRgb15(picture, pixels);
        EXPECT_EQ(pixels, std::vector<std::uint16_t>(256, c.Pixel))
            << "Y " << c.Y << " Cb " << c.Cb << " Cr " << c.Cr << ": 0x" << std::hex << pixels[0];
    }
}

TEST(ConvertMdecPictureToRgb15, SharesEachChromaSampleAmongFourPixelsAndStopsAtTheOutputsEnd)
{
    FMovieFrame picture = FlatPicture(16, 16, 0, 0, 0);
    // Each of the 64 samples gets its own value, 0 to 1008 in steps of 16, so that using a wrong
    // neighbour can change the colour.
    for (std::size_t i = 0; i < picture.Cr.size(); ++i)
        picture.Cr[i] = static_cast<std::int16_t>(16 * i);
    std::vector<std::uint16_t> pixels(256);
    ConvertMdecPictureToRgb15(picture, pixels);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
        {
            // A pixel must look as it would in a picture filled with its chroma sample: row 5,
            // column 3 takes sample 2 x 8 + 1 = 17, which is 272.
            FMovieFrame one = FlatPicture(16, 16, 0, 0, picture.Cr[(r / 2) * 8 + c / 2]);
            std::vector<std::uint16_t> flat(256);
            ConvertMdecPictureToRgb15(one, flat);
            EXPECT_EQ(pixels[r * 16 + c], flat[0]) << r << "," << c;
        }

    std::vector<std::uint16_t> shortOutput(100, 0xFFFF);
    // 37 pixels end five into the third row, so the conversion has to stop in the middle of a row
    // and leave the other 63 alone.
    ConvertMdecPictureToRgb15(picture, std::span(shortOutput).first(37));
    EXPECT_TRUE(std::equal(shortOutput.begin(), shortOutput.begin() + 37, pixels.begin()));
    EXPECT_EQ(std::count(shortOutput.begin() + 37, shortOutput.end(), 0xFFFF), 63);
}

TEST(MovieFilterStrengths, FollowTheQuantiserValue)
{
    // The two ends of the six-bit scale, 0 to 63. Both strengths grow with it, and neither is 0 at
    // the lower end.
    EXPECT_EQ(MovieGuidedStrength(0), 288);
    EXPECT_EQ(MovieGuidedStrength(63), 18432);
    EXPECT_EQ(MovieColourKeptStrength(0), 16);
    EXPECT_EQ(MovieColourKeptStrength(63), 3040);
}

} // namespace
} // namespace Varnoth
