// Texture sheets: the shelf layout (rows, gaps, repeated keys, and a new sheet where one would grow past
// what an index may describe), the sheet picture composed from the layout, the index text written and read
// with every fault the reader refuses, and the picture checked by pngcheck and ImageMagick.

#include "core/assets/TextureSheet.h"

#include "core/assets/PngImage.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// A picture whose every pixel tells its key and place apart from the pixels of any other picture.
FRgbaImage MakePicture(std::int32_t width, std::int32_t height, std::uint8_t seed = 1)
{
    FRgbaImage image;
    image.Width = width;
    image.Height = height;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            // The column and row are cut to eight bits, so they tell places apart up to 256 pixels
            // each way. The last byte is alpha: seed 1 gives 254, and the seeds used here keep it
            // above 0, so a copied pixel differs from an untouched one.
            image.Pixels.push_back(seed);
            image.Pixels.push_back(static_cast<std::uint8_t>(x));
            image.Pixels.push_back(static_cast<std::uint8_t>(y));
            image.Pixels.push_back(static_cast<std::uint8_t>(255 - seed));
        }
    return image;
}

struct FSize
{
    std::uint64_t Key;
    std::int32_t Width, Height;
};

// Keeps the order and the repeats of sizes, because the layout depends on both. Pixels stays
// empty, which is enough for the layout; the tests that compose a sheet use MakePicture instead.
std::vector<FKeyedPicture> MakePictures(const std::vector<FSize>& sizes)
{
    std::vector<FKeyedPicture> pictures;
    for (const FSize& size : sizes)
    {
        FRgbaImage image;
        image.Width = size.Width;
        image.Height = size.Height;
        pictures.emplace_back(size.Key, std::move(image));
    }
    return pictures;
}

// Views the characters as bytes without a copy. The length comes from the view, so no closing zero
// is needed, but text has to live until the call returns.
TResult<FTextureSheet> ReadIndex(std::string_view text)
{
    return ReadTextureSheetIndex(FByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Each expected sheet is its width, its height and its pictures as key, x, y, width and height. A
// sheet reaches just to the far edges of its pictures, with no gap after the last.
struct FLayoutCase
{
    const char* Name;
    std::vector<FSize> Pictures;
    std::vector<FTextureSheet> Expected;
};

// A row takes pictures while they end at 256 or less, with one clear pixel between neighbours and
// between rows. In the first case the second picture lies at x 101 and ends at 201; the third
// would end at 202 + 100 = 302, so it goes to y 10 + 1 = 11 and the sheet becomes 201 by 21. In
// the second case 129 + 127 = 256 still fits.
const FLayoutCase LayoutCases[] = {
    {"three 100 wide: the third starts a row",
     {{1, 100, 10}, {2, 100, 10}, {3, 100, 10}},
     {{201, 21, {{1, 0, 0, 100, 10}, {2, 101, 0, 100, 10}, {3, 0, 11, 100, 10}}}}},
    {"a row fills exactly 256",
     {{1, 128, 5}, {2, 127, 5}, {3, 1, 1}},
     {{256, 7, {{1, 0, 0, 128, 5}, {2, 129, 0, 127, 5}, {3, 0, 6, 1, 1}}}}},
    {"300 wide first gets a row of its own",
     {{7, 300, 20}, {8, 50, 10}},
     {{300, 31, {{7, 0, 0, 300, 20}, {8, 0, 21, 50, 10}}}}},
    {"the row is as high as its tallest picture",
     {{1, 10, 30}, {2, 10, 5}, {3, 250, 4}},
     {{250, 35, {{1, 0, 0, 10, 30}, {2, 11, 0, 10, 5}, {3, 0, 31, 250, 4}}}}},
    {"the same key again is passed over",
     {{5, 20, 20}, {6, 20, 20}, {5, 40, 40}},
     {{41, 20, {{5, 0, 0, 20, 20}, {6, 21, 0, 20, 20}}}}},
    {"a row ending on 4096 stays",
     {{1, 256, 4000}, {2, 10, 95}},
     {{256, 4096, {{1, 0, 0, 256, 4000}, {2, 0, 4001, 10, 95}}}}},
    {"a new row past 4096 starts a sheet",
     {{1, 256, 4000}, {2, 10, 96}, {3, 10, 10}},
     {{256, 4000, {{1, 0, 0, 256, 4000}}}, {21, 96, {{2, 0, 0, 10, 96}, {3, 11, 0, 10, 10}}}}},
    {"a picture joining a row past 4096 starts a sheet",
     {{1, 256, 4000}, {2, 10, 50}, {3, 10, 100}},
     {{256, 4051, {{1, 0, 0, 256, 4000}, {2, 0, 4001, 10, 50}}}, {10, 100, {{3, 0, 0, 10, 100}}}}},
    {"a picture larger than a sheet lies alone",
     {{1, 64, 64}, {2, 5000, 10}, {3, 64, 64}, {1, 8, 8}},
     {{64, 64, {{1, 0, 0, 64, 64}}}, {5000, 10, {{2, 0, 0, 5000, 10}}}, {64, 64, {{3, 0, 0, 64, 64}}}}},
    {"a key of an earlier sheet is passed over",
     {{1, 256, 4096}, {2, 10, 10}, {1, 10, 10}, {3, 10, 10}},
     {{256, 4096, {{1, 0, 0, 256, 4096}}}, {21, 10, {{2, 0, 0, 10, 10}, {3, 11, 0, 10, 10}}}}},
    {"empty pictures are not placed", {{1, 0, 10}, {2, 10, 0}, {3, 5, 5}}, {{5, 5, {{3, 0, 0, 5, 5}}}}},
    {"no pictures, no sheets", {}, {}},
};

class TextureSheetLayout : public testing::TestWithParam<FLayoutCase>
{
};

// After a picture 4000 high the next row starts at 4001: a height of 95 ends on 4096 and stays, 96
// ends on 4097 and opens a sheet. A sheet once left is not filled again, so after the picture 5000
// wide key 3 starts a third sheet. The keys already seen hold for all sheets, which is why the
// second key 1 is dropped there.
TEST_P(TextureSheetLayout, PacksShelvesWithOnePixelGaps)
{
    const FLayoutCase& c = GetParam();
    SCOPED_TRACE(c.Name);
    const std::vector<FKeyedPicture> pictures = MakePictures(c.Pictures);
    EXPECT_EQ(LayOutTextureSheets(pictures), c.Expected);
}

// GoogleTest allows only letters, digits and underscores in these names, so the index is used and
// the readable Name goes into the trace. A case put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, TextureSheetLayout, testing::ValuesIn(LayoutCases),
                         [](const testing::TestParamInfo<FLayoutCase>& info)
                         { return "case" + std::to_string(info.index); });

TEST(TextureSheetLayoutLimits, ManyPicturesFillSheetsThatEachReadBack)
{
    std::vector<FSize> sizes;
    // Multiplying by an odd constant modulo 2 to the 64th is one to one, so all keys differ. A
    // repeated key would be passed over and upset the counts below.
    for (std::uint64_t i = 0; i < 5000; ++i)
        sizes.push_back({0x9E3779B97F4A7C15ull * (i + 1), 64, 64});
    const std::vector<FKeyedPicture> pictures = MakePictures(sizes);
    const std::vector<FTextureSheet> sheets = LayOutTextureSheets(pictures);

    // Three pictures a row (195 + 64 passes 256), 63 rows a sheet (the last at 62 x 65 = 4030).
    ASSERT_EQ(sheets.size(), 27u);
    ASSERT_EQ(sheets[0].Pictures.size(), 189u);
    EXPECT_EQ(sheets[0].Pictures[2], (FTextureSheetPicture{sizes[2].Key, 130, 0, 64, 64}));
    EXPECT_EQ(sheets[0].Pictures[3], (FTextureSheetPicture{sizes[3].Key, 0, 65, 64, 64}));
    // Index 188 is 62 x 3 + 2, the third picture of the last row. Another row would start at 63 x
    // 65 = 4095 and end at 4159, past 4096, so picture 189 opens the second sheet.
    EXPECT_EQ(sheets[0].Pictures[188], (FTextureSheetPicture{sizes[188].Key, 130, 4030, 64, 64}));
    EXPECT_EQ(sheets[1].Pictures[0], (FTextureSheetPicture{sizes[189].Key, 0, 0, 64, 64}));
    EXPECT_EQ(sheets[0].Width, 194);
    EXPECT_EQ(sheets[0].Height, 4094);

    std::size_t next = 0;
    for (std::size_t s = 0; s < sheets.size(); ++s)
    {
        SCOPED_TRACE(testing::Message() << "sheet " << s);
        const FTextureSheet& sheet = sheets[s];
        EXPECT_LE(sheet.Width, MaxTextureSheetSize);
        EXPECT_LE(sheet.Height, MaxTextureSheetSize);
        for (const FTextureSheetPicture& picture : sheet.Pictures)
            ASSERT_EQ(picture.Key, sizes[next++].Key) << "every picture once, in order";
        const TResult<FTextureSheet> read = ReadIndex(WriteTextureSheetIndex(sheet));
        ASSERT_TRUE(read) << read.ErrorText();
        EXPECT_EQ(*read, sheet);
    }
    // The loop sees only placed pictures; this catches any left out at the end.
    EXPECT_EQ(next, sizes.size());
}

TEST(TextureSheetCompose, CopiesEachPlacedPictureAndLeavesTheRestClear)
{
    std::vector<FKeyedPicture> pictures = {
        {10, MakePicture(5, 3, 10)}, {20, MakePicture(250, 2, 20)}, {30, MakePicture(4, 4, 30)}};
    pictures.emplace_back(10, MakePicture(5, 3, 99)); // a later pair of a key gives nothing
    // The first two pictures share a row, as 5 + 1 + 250 = 256, and the third starts at y 3 + 1 =
    // 4. The sheet is 256 by 8, with clear pixels around them.
    const std::vector<FTextureSheet> sheets = LayOutTextureSheets(pictures);
    ASSERT_EQ(sheets.size(), 1u);
    // A copy, so that an entry can be added which the layout would not give. That entry covers
    // columns 200 to 202 and rows 3 to 5, which are free and must stay zero.
    FTextureSheet sheet = sheets[0];
    sheet.Pictures.push_back({77, 200, 3, 3, 3}); // no pair has this key
    const FRgbaImage image = ComposeTextureSheetImage(sheet, pictures);
    ASSERT_EQ(image.Width, sheet.Width);
    ASSERT_EQ(image.Height, sheet.Height);
    ASSERT_TRUE(image.HasConsistentSize());

    // Each pixel of the sheet from the picture that covers it, else transparent black.
    std::vector<std::uint8_t> expected(image.Pixels.size(), 0);
    // One index fits both lists for the first three, since the layout keeps the input order. The
    // fourth entry is key 77 without a source, and the fourth pair is the repeated key 10.
    for (std::size_t p = 0; p < 3; ++p)
    {
        const FTextureSheetPicture& placed = sheet.Pictures[p];
        const FRgbaImage& source = pictures[p].second;
        // Finds each byte's place apart from the code under test: the first pixel of the third
        // picture, at x 0 and y 4, starts at byte 4 x 256 x 4 = 4096.
        for (std::int32_t y = 0; y < placed.Height; ++y)
            for (std::int32_t x = 0; x < placed.Width; ++x)
                for (std::int32_t k = 0; k < 4; ++k)
                    expected[static_cast<std::size_t>(((placed.Y + y) * sheet.Width + placed.X + x) * 4 +
                                                      k)] =
                        source.Pixels[static_cast<std::size_t>((y * source.Width + x) * 4 + k)];
    }
    EXPECT_EQ(image.Pixels, expected);
}

TEST(TextureSheetIndex, WritesTheCommentTheSheetAndOneLinePerPicture)
{
    const FTextureSheet sheet{
        201, 21, {{0x0123456789ABCDEFull, 0, 0, 100, 10}, {~0ull, 101, 0, 100, 10}, {1, 0, 11, 100, 10}}};
    // Compared in full, as the format is fixed to the byte: keys are 16 lower case hex digits
    // padded with zeros, fields are parted by one TAB, and the last line ends with a line feed
    // too.
    EXPECT_EQ(WriteTextureSheetIndex(sheet),
              "# The pictures of the PNG beside this file: each one's key, then its x, y, width and height.\n"
              "sheet\t201\t21\n"
              "0123456789abcdef\t0\t0\t100\t10\n"
              "ffffffffffffffff\t101\t0\t100\t10\n"
              "0000000000000001\t0\t11\t100\t10\n");
}

TEST(TextureSheetIndex, WrittenSheetsReadBackEqual)
{
    // Takes in the smallest and largest key, and a picture as wide as a sheet may be. Key 42 would
    // end at 2 + 255 = 257 beside key 0, so it starts a row.
    const std::vector<FKeyedPicture> pictures =
        MakePictures({{3, 17, 9}, {0xFFFFFFFFFFFFFFFFull, 300, 2}, {0, 1, 1}, {42, 255, 30}, {7, 4096, 12}});
    const std::vector<FTextureSheet> sheets = LayOutTextureSheets(pictures);
    ASSERT_EQ(sheets.size(), 1u);
    // The layout gives no sheet without pictures, but the index allows one: the sheet line alone
    // reads back, at the smallest and the largest size.
    for (const FTextureSheet& sheet : {sheets[0], FTextureSheet{1, 1, {}}, FTextureSheet{4096, 4096, {}}})
    {
        const TResult<FTextureSheet> read = ReadIndex(WriteTextureSheetIndex(sheet));
        ASSERT_TRUE(read) << read.ErrorText();
        EXPECT_EQ(*read, sheet);
    }
}

struct FReadCase
{
    const char* Name;
    const char* Text;
    const char* Error; // empty when the text reads
    FTextureSheet Expected;
};

constexpr const char* Missing = "the sheet's size is missing";
// One message covers both a wrong form and a size outside 1 to 4096, so 4097, 0, -5 and +8 all
// give it.
constexpr const char* SheetLine1 = "line 1: a sheet starts with \"sheet\", its width and its height";
// Given when the line cannot be taken apart: a wrong number of fields, a key that is not 16 hex
// digits, or a number such as +1, a lone minus or 2147483648.
constexpr const char* PictureLine2 = "line 2: a picture is its key, x, y, width and height";
// Given when the fields can be read but the rectangle does not fit. An x of -1 therefore ends here
// and not at PictureLine2, as does a width of 0.
constexpr const char* Outside2 = "line 2: the picture lies outside the sheet";

// The right edge may touch the sheet's: x 4000 with width 96 ends on 4096 and reads, with 97 it
// ends on 4097 and fails. With x 2147483647 and width 1 the sum passes 32 bits and must not wrap
// into the sheet. One CR at a line's end is dropped; a second stays in the last field and spoils
// its number. The keys with 0x or a sign are 16 characters long, so a check of length alone would
// let them through.
const FReadCase ReadCases[] = {
    {"the largest sheet and picture",
     "sheet\t4096\t4096\n0123456789abcdef\t0\t0\t4096\t4096\n",
     "",
     {4096, 4096, {{0x0123456789ABCDEFull, 0, 0, 4096, 4096}}}},
    {"a sheet 4097 wide", "sheet\t4097\t16\n", SheetLine1, {}},
    {"a sheet 4097 high", "sheet\t16\t4097\n", SheetLine1, {}},
    {"a sheet 0 wide", "sheet\t0\t16\n", SheetLine1, {}},
    {"a negative sheet", "sheet\t-5\t16\n", SheetLine1, {}},
    {"x 4000 and width 97", "sheet\t4096\t4096\n0000000000000001\t4000\t0\t97\t1\n", Outside2, {}},
    {"x 4000 and width 96",
     "sheet\t4096\t4096\n0000000000000001\t4000\t0\t96\t1\n",
     "",
     {4096, 4096, {{1, 4000, 0, 96, 1}}}},
    {"y past the bottom", "sheet\t8\t8\n0000000000000001\t0\t7\t1\t2\n", Outside2, {}},
    {"a negative x", "sheet\t8\t8\n0000000000000001\t-1\t0\t1\t1\n", Outside2, {}},
    {"a width of 0", "sheet\t8\t8\n0000000000000001\t0\t0\t0\t1\n", Outside2, {}},
    {"a height of 0", "sheet\t8\t8\n0000000000000001\t0\t0\t1\t0\n", Outside2, {}},
    {"the largest x does not overflow", "sheet\t8\t8\n0000000000000001\t2147483647\t0\t1\t1\n", Outside2, {}},
    {"a number past 32 bits", "sheet\t8\t8\n0000000000000001\t2147483648\t0\t1\t1\n", PictureLine2, {}},
    {"CR LF ends", "sheet\t8\t4\r\n00000000000000aB\t1\t2\t3\t2\r\n", "", {8, 4, {{0xAB, 1, 2, 3, 2}}}},
    {"no end on the last line",
     "sheet\t8\t4\n00000000000000ab\t1\t2\t3\t2",
     "",
     {8, 4, {{0xAB, 1, 2, 3, 2}}}},
    {"two CRs: one stays in the field", "sheet\t8\t4\r\r\n", SheetLine1, {}},
    {"spaces between the fields", "sheet 8 4\n", SheetLine1, {}},
    {"a space after a number", "sheet\t8 \t4\n", SheetLine1, {}},
    {"a plus sign on the sheet", "sheet\t+8\t4\n", SheetLine1, {}},
    {"a plus sign on a picture", "sheet\t8\t4\n0000000000000001\t+1\t0\t1\t1\n", PictureLine2, {}},
    {"a lone minus", "sheet\t8\t4\n0000000000000001\t-\t0\t1\t1\n", PictureLine2, {}},
    {"leading zeros", "sheet\t0008\t04\n0000000000000001\t00\t01\t002\t3\n", "", {8, 4, {{1, 0, 1, 2, 3}}}},
    {"a key of 15 digits", "sheet\t8\t4\n000000000000001\t0\t0\t1\t1\n", PictureLine2, {}},
    {"a key of 17 digits", "sheet\t8\t4\n00000000000000001\t0\t0\t1\t1\n", PictureLine2, {}},
    {"a key with a g", "sheet\t8\t4\n000000000000000g\t0\t0\t1\t1\n", PictureLine2, {}},
    {"a key with 0x", "sheet\t8\t4\n0x00000000000001\t0\t0\t1\t1\n", PictureLine2, {}},
    {"a key with a sign", "sheet\t8\t4\n-000000000000001\t0\t0\t1\t1\n", PictureLine2, {}},
    {"four fields", "sheet\t8\t4\n0000000000000001\t0\t0\t1\n", PictureLine2, {}},
    {"six fields", "sheet\t8\t4\n0000000000000001\t0\t0\t1\t1\t\n", PictureLine2, {}},
    {"an empty field", "sheet\t8\t4\n0000000000000001\t0\t\t1\t1\n", PictureLine2, {}},
    {"a trailing TAB on the sheet", "sheet\t8\t4\t\n", SheetLine1, {}},
    {"a sheet word in capitals", "Sheet\t8\t4\n", SheetLine1, {}},
    {"a picture before the sheet", "0000000000000001\t0\t0\t1\t1\nsheet\t8\t4\n", SheetLine1, {}},
    {"a second sheet line", "sheet\t8\t4\nsheet\t8\t4\n", PictureLine2, {}},
    {"only comments", "# one\n#two\n\n", Missing, {}},
    {"empty", "", Missing, {}},
    {"only empty lines and CRs", "\n\r\n\n", Missing, {}},
    {"a comment needs # first", "sheet\t8\t4\n #\n", PictureLine2, {}},
    {"lines count comments and empty ones",
     "# a\n\r\nsheet\t4\t4\n\n# b\n0000000000000001\t0\t0\t5\t1\n",
     "line 6: the picture lies outside the sheet",
     {}},
    {"the first picture of a key wins",
     "sheet\t8\t8\n0000000000000001\t0\t0\t1\t1\n0000000000000002\t1\t0\t1\t1\n0000000000000001\t2\t2\t3\t3"
     "\n",
     "",
     {8, 8, {{1, 0, 0, 1, 1}, {2, 1, 0, 1, 1}}}},
    {"a repeated key is checked too",
     "sheet\t8\t8\n0000000000000001\t0\t0\t1\t1\n0000000000000001\t8\t0\t1\t1\n",
     "line 3: the picture lies outside the sheet",
     {}},
    {"a repeated key in another case is the same key",
     "sheet\t8\t8\n00000000000000ab\t0\t0\t1\t1\n00000000000000AB\t1\t1\t1\t1\n",
     "",
     {8, 8, {{0xAB, 0, 0, 1, 1}}}},
};

class TextureSheetIndexRead : public testing::TestWithParam<FReadCase>
{
};

// A picture line is checked before its key is looked up among the earlier ones: a correct repeat
// is dropped, but one at x 8 in a sheet 8 wide ends on 9 and fails the whole text.
TEST_P(TextureSheetIndexRead, ReadsTheSheetOrGivesTheFirstFault)
{
    const FReadCase& c = GetParam();
    SCOPED_TRACE(c.Name);
    const TResult<FTextureSheet> read = ReadIndex(c.Text);
    if (*c.Error != '\0')
    {
        ASSERT_TRUE(read.HasError());
        EXPECT_EQ(read.ErrorText(), c.Error);
        return;
    }
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(*read, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextureSheetIndexRead, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<FReadCase>& info)
                         { return "case" + std::to_string(info.index); });

TEST(TextureSheetToolCrossChecks, TheComposedSheetIsAPngWithAlphaThatTheToolsAccept)
{
    // The pictures have alpha 254, 253 and 252 and the gaps 0, so there is transparency for the
    // tool to report. The third picture starts a second row, which gives 201 by 21.
    const std::vector<FKeyedPicture> pictures = {
        {1, MakePicture(100, 10, 1)}, {2, MakePicture(100, 10, 2)}, {3, MakePicture(100, 10, 3)}};
    const std::vector<FTextureSheet> sheets = LayOutTextureSheets(pictures);
    ASSERT_EQ(sheets.size(), 1u);
    const TResult<FBytes> png = EncodePng(ComposeTextureSheetImage(sheets[0], pictures));
    ASSERT_TRUE(png) << png.ErrorText();
    FTempFolder folder;
    const std::filesystem::path path = folder.Write("sheet.png", *png);

    const std::optional<FImageMagick> magick = FindImageMagick();
    const std::optional<std::filesystem::path> pngcheck = FindTool("pngcheck");
    if (magick)
    {
        const FToolRun run = magick->RunIdentify({"-format", "%w %h %A", path.string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_TRUE(run.Output == "201 21 True" || run.Output == "201 21 Blend") << run.Output;
    }
    if (pngcheck)
    {
        const FToolRun run = RunTool(*pngcheck, {path.string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
    }
    // GTEST_SKIP leaves the test, so the skips come after both checks: when one tool is missing,
    // the other has still run. With both missing only this first message appears.
    if (!magick)
        GTEST_SKIP() << "ImageMagick is missing";
    if (!pngcheck)
        GTEST_SKIP() << "pngcheck is missing";
}

} // namespace
} // namespace Varnoth
