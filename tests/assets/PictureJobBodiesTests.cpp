// The texture packs' picture jobs: single pictures and sheets read from a pack folder and held to the
// size rules and the pixel budget (counted in 64 bits on the size the header states, before any pixel
// is decoded), outside-layout pictures of every format read with red and blue in their places, the
// composition of such pictures over a region's own image, the matching of a region's uploads against
// the outside layout's names, and the cache of decoded files the compositions share.

#include "core/assets/ReplacementPictures.h"

#include "core/assets/PngImage.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "tests/support/assets/PictureFileWriters.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

namespace fs = std::filesystem;

// Pixel (x, y) is (x, y, 9, 255) in its low bytes, so that a sample tells where it was taken.
FRgbaImage MakeGradient(std::int32_t width, std::int32_t height)
{
    FRgbaImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Rows are stored top to bottom, four bytes a pixel. Coordinates are cut to a byte, so in a
    // picture 300 wide the pixel at x 256 has red 0 again.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            image.Pixels.push_back(static_cast<std::uint8_t>(x));
            image.Pixels.push_back(static_cast<std::uint8_t>(y));
            image.Pixels.push_back(9);
            image.Pixels.push_back(255);
        }
    return image;
}

FRgbaImage MakeSolid(std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a)
{
    FRgbaImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const std::uint8_t pixel[4] = {r, g, b, a};
    for (std::size_t i = 0; i < image.Pixels.size(); i += 4)
        std::memcpy(image.Pixels.data() + i, pixel, 4);
    return image;
}

// A failed encode is recorded as a test failure and gives empty bytes. It has to be EXPECT here,
// since ASSERT returns without a value and compiles only in functions returning void.
FBytes PngOf(const FRgbaImage& image)
{
    TResult<FBytes> png = EncodePng(image);
    EXPECT_TRUE(png) << png.ErrorText();
    return png ? std::move(png).Value() : FBytes{};
}

// A PNG whose header states the size; its one row of image data is that of a 1 x 1 picture, so that only
// a reader that believes the header would take memory for its pixels.
FBytes PngClaiming(std::uint32_t width, std::uint32_t height)
{
    FBytes png = PngOf(MakeSolid(1, 1, 1, 2, 3, 255));
    // After the 8-byte signature and the header chunk's length and type, the width stands at byte
    // 16 and the height at 20, both big-endian.
    StoreU32Be(png.data() + 16, width);
    StoreU32Be(png.data() + 20, height);
    // The chunk's checksum covers its 4-byte type and 13 bytes of data, 17 bytes from offset 12,
    // and is stored right behind them at 29. It must be computed after both sizes are written, or
    // a reader would refuse the file for its checksum and not for its size.
    StoreU32Be(png.data() + 29, Crc32(FByteSpan(png).subspan(12, 17)));
    return png;
}

// Copies the four bytes of one pixel. The position is not checked, so callers first make sure of
// the picture and its size: (9, 7) in a picture 10 wide starts at byte (7 x 10 + 9) x 4 = 316.
std::vector<std::uint8_t> PixelAt(const FReplacementPicture& picture, std::int32_t x, std::int32_t y)
{
    const auto at = picture.Pixels.begin() + (static_cast<std::ptrdiff_t>(y) * picture.Width + x) * 4;
    return {at, at + 4};
}

FLoggedLine Warning(const std::string& text)
{
    return {ELogLevel::Warning, text};
}

// Each test gets its own folder and its own log capture. Log.Take hands over the lines gathered so
// far and empties the capture, so a check sees only what was logged since the previous one.
class PackPictureJobs : public ::testing::Test
{
  protected:
    FTempFolder Folder;
    // Initialised from Folder, so it has to be declared after it.
    fs::path Canonical = MakeCanonicalPath(Folder.Path());
    FScopedLogCapture Log;

    // Returns the path below the canonical folder, the form the loaders are given together with
    // Canonical and the one the expected warnings spell out.
    fs::path Write(const std::string& name, const FBytes& bytes)
    {
        Folder.Write(name, bytes);
        return Canonical / name;
    }
    std::string Text(const fs::path& path) const { return PathToText(path); }
};

TEST_F(PackPictureJobs, DecodeAPictureWithinTheSizeRulesAndTheBudget)
{
    struct FCase
    {
        const char* Name;
        FBytes File;
        // The size of the texture to be replaced, to which the sixteen-times rule is applied;
        // ResultWidth and ResultHeight are those of the replacement.
        std::int32_t Width, Height;
        std::uint64_t Budget;
        // Two flags because there are three outcomes: a picture, a failure, or neither, when the
        // file is sound but too large for the budget and only its size is reported.
        bool Failed, HasPicture;
        std::int32_t ResultWidth, ResultHeight;
        const char* Warning; // followed by the path
    };
    // The limits are tried from both sides. 256 x 16 for a 16 x 1 texture is exactly sixteen times
    // each way and passes, while 300 exceeds 16 x 16 = 256. 64 x 64 is 4096 pixels against a
    // budget of 4095. The claimed 65,536 is 16 x 4096, so it passes the size rule and reaches the
    // budget, where 2^32 pixels would count as 0 in 32 bits.
    const FCase cases[] = {
        {"four times the texture", PngOf(MakeGradient(64, 32)), 16, 8, PicturePixelBudget, false, true, 64,
         32, nullptr},
        {"exactly sixteen times", PngOf(MakeGradient(256, 16)), 16, 1, PicturePixelBudget, false, true, 256,
         16, nullptr},
        {"300 x 300 for a 16 x 16 texture", PngOf(MakeGradient(300, 300)), 16, 16, PicturePixelBudget, true,
         false, 0, 0, "Texture replacement must be at most 16 times 16 x 16 pixels: "},
        {"over the pixel budget: sized, not failed", PngOf(MakeGradient(64, 64)), 16, 16, 64 * 64 - 1, false,
         false, 64, 64, nullptr},
        {"a header of 65,536 x 65,536 is over the budget in 64 bits", PngClaiming(65536, 65536), 4096, 4096,
         PicturePixelBudget, false, false, 65536, 65536, nullptr},
        {"a header of 65,536 x 65,536 under a budget of 2^32 - 1", PngClaiming(65536, 65536), 4096, 4096,
         0xFFFFFFFFu, false, false, 65536, 65536, nullptr},
        {"an empty file",
         {},
         16,
         16,
         PicturePixelBudget,
         true,
         false,
         0,
         0,
         "Cannot read texture replacement: "},
        {"not a PNG", WriteBmp(MakeGradient(4, 4)), 16, 16, PicturePixelBudget, true, false, 0, 0,
         "Cannot read texture replacement: "},
    };
    for (const FCase& c : cases)
    {
        // Every case reuses one file name, which works because DecodePackPicture is given no cache
        // and reads the file anew.
        const fs::path path = Write("pack/picture.png", c.File);
        const FPictureJobResult result =
            DecodePackPicture(Canonical, path, 0x1234, c.Width, c.Height, c.Budget);
        EXPECT_EQ(result.Key, 0x1234u) << c.Name;
        EXPECT_EQ(result.Failed, c.Failed) << c.Name;
        // Fatal, because the block below dereferences the picture when there is one.
        ASSERT_EQ(result.Picture != nullptr, c.HasPicture) << c.Name;
        EXPECT_EQ(result.Width, c.ResultWidth) << c.Name;
        EXPECT_EQ(result.Height, c.ResultHeight) << c.Name;
        EXPECT_TRUE(result.Extras.empty()) << c.Name;
        if (result.Picture)
        {
            const FRgbaImage expected = MakeGradient(c.ResultWidth, c.ResultHeight);
            EXPECT_EQ(result.Picture->Width, c.ResultWidth) << c.Name;
            EXPECT_EQ(result.Picture->Height, c.ResultHeight) << c.Name;
            EXPECT_EQ(result.Picture->Pixels, expected.Pixels) << c.Name;
            EXPECT_FALSE(result.Picture->Composed) << c.Name;
        }
        // A null Warning stands for an empty log: going over the budget is expected to pass
        // without a message.
        std::vector<FLoggedLine> expectedLog;
        if (c.Warning)
            expectedLog.push_back(Warning(c.Warning + Text(path)));
        EXPECT_EQ(Log.Take(), expectedLog) << c.Name;
    }
}

TEST_F(PackPictureJobs, RefuseFilesThatAreMissingOrBehindALink)
{
    FTempFolder outside;
    // The file behind the link is a valid picture of the size asked for, so the link alone is the
    // reason to refuse it.
    outside.Write("picture.png", PngOf(MakeGradient(16, 16)));
    fs::create_directory_symlink(outside.Path(), Canonical / "linked");
    const fs::path linked = Canonical / "linked" / "picture.png";
    const fs::path missing = Canonical / "missing.png";

    EXPECT_TRUE(DecodePackPicture(Canonical, linked, 1, 16, 16, PicturePixelBudget).Failed);
    EXPECT_EQ(LoadBeetlePicture(Canonical, linked), nullptr);
    EXPECT_TRUE(DecodePackPicture(Canonical, missing, 1, 16, 16, PicturePixelBudget).Failed);
    EXPECT_EQ(OpenPackPicture(Canonical, missing), std::nullopt);
    const std::string linkedWarning =
        "Texture replacement inside a linked folder, which is not read (copy the folder instead): " +
        Text(linked);
    // One line for each of the four calls, in the order of the calls: the single-picture reader,
    // the outside-layout loader and the opener each report a refusal themselves.
    EXPECT_EQ(Log.Take(),
              (std::vector<FLoggedLine>{Warning(linkedWarning), Warning(linkedWarning),
                                        Warning("Cannot read texture replacement: " + Text(missing)),
                                        Warning("Cannot read texture replacement: " + Text(missing))}));
}

class PackSheetJobs : public PackPictureJobs
{
  protected:
    // 256 x 16 units drawn into 512 x 32 pixels; blue holds the high bits of x.
    FTexturePackSheet MakeSheet(const FBytes& png, std::int32_t unitsWide = 256, std::int32_t unitsHigh = 16)
    {
        FTexturePackSheet sheet;
        sheet.PngPath = Write("sheets/sheet.png", png);
        sheet.Index.Width = unitsWide;
        sheet.Index.Height = unitsHigh;
        // Each entry is key, x, y, width and height in sheet units, not pixels. 0xCC is the very
        // last unit of a 256 x 16 sheet, so it tests the far edge, and 0xDD begins one unit beyond
        // it.
        sheet.Index.Pictures = {{0xAA, 10, 0, 5, 4},
                                {0xBB, 0, 8, 8, 8},
                                {0xCC, 255, 15, 1, 1},
                                {0xDD, 256, 0, 1, 1}}; // starts past the picture
        return sheet;
    }
    // Red alone repeats after 256 pixels, so blue tells the halves of the sheet apart: x 511 gives
    // red 255 and blue 1, x 255 gives red 255 and blue 0.
    static FBytes SheetPng()
    {
        FRgbaImage image = MakeGradient(512, 32);
        // The remainder is taken before the shift, so i / 4 is first reduced to the column x and
        // then to x >> 8.
        for (std::size_t i = 0; i < image.Pixels.size(); i += 4)
            image.Pixels[i + 2] = static_cast<std::uint8_t>((i / 4) % 512 >> 8);
        return PngOf(image);
    }
};

TEST_F(PackSheetJobs, CutEveryEntryScaledToThePicturesPixels)
{
    const FTexturePackSheet sheet = MakeSheet(SheetPng());
    // The sheet has two pixels to a unit both ways, 512 / 256 and 32 / 16. The key asked for comes
    // back as Picture, and the other entries that lie inside the sheet come back as Extras in
    // index order.
    const FPictureJobResult result = CutSheetPictures(Canonical, sheet, 0xAA, 5, 4, PicturePixelBudget);
    EXPECT_EQ(result.Key, 0xAAu);
    EXPECT_FALSE(result.Failed);
    ASSERT_NE(result.Picture, nullptr);
    // x 10, width 5 of 256 units are pixels 20 to 29 of 512.
    EXPECT_EQ(result.Picture->Width, 10);
    EXPECT_EQ(result.Picture->Height, 8);
    EXPECT_EQ(PixelAt(*result.Picture, 0, 0), (std::vector<std::uint8_t>{20, 0, 0, 255}));
    EXPECT_EQ(PixelAt(*result.Picture, 9, 7), (std::vector<std::uint8_t>{29, 7, 0, 255}));

    // 0xBB and 0xCC; 0xDD is left out without a warning and without failing the job.
    ASSERT_EQ(result.Extras.size(), 2u);
    EXPECT_EQ(result.Extras[0].first, 0xBBu);
    EXPECT_EQ(result.Extras[0].second->Width, 16);
    EXPECT_EQ(result.Extras[0].second->Height, 16);
    // Unit row 8 begins at pixel row 16.
    EXPECT_EQ(PixelAt(*result.Extras[0].second, 0, 0), (std::vector<std::uint8_t>{0, 16, 0, 255}));
    EXPECT_EQ(result.Extras[1].first, 0xCCu);
    EXPECT_EQ(result.Extras[1].second->Width, 2);
    EXPECT_EQ(result.Extras[1].second->Height, 2);
    // Unit (255, 15) covers pixels 510 to 511 of rows 30 to 31, so its lower right pixel is (511,
    // 31), whose red is 255 and blue 1.
    EXPECT_EQ(PixelAt(*result.Extras[1].second, 1, 1), (std::vector<std::uint8_t>{255, 31, 1, 255}));
    EXPECT_TRUE(Log.Take().empty());
}

TEST_F(PackSheetJobs, AnEntryOfAnotherSizeFailsItsKeyButIsCutForOthers)
{
    const FTexturePackSheet sheet = MakeSheet(SheetPng());
    // The index holds 0xAA as 5 x 4 units. Asking for it at 8 x 8 fails that key alone; the two
    // other usable entries are still delivered.
    const FPictureJobResult asked = CutSheetPictures(Canonical, sheet, 0xAA, 8, 8, PicturePixelBudget);
    EXPECT_TRUE(asked.Failed);
    EXPECT_EQ(asked.Picture, nullptr);
    EXPECT_EQ(asked.Extras.size(), 2u);
    EXPECT_EQ(Log.Take(), (std::vector<FLoggedLine>{
                              Warning("Texture sheet " + Text(sheet.PngPath) +
                                      " holds key 00000000000000aa at 5 x 4, where it is drawn 8 x 8")}));

    const FPictureJobResult other = CutSheetPictures(Canonical, sheet, 0xBB, 8, 8, PicturePixelBudget);
    EXPECT_FALSE(other.Failed);
    ASSERT_NE(other.Picture, nullptr);
    // 0xAA is cut at its own size of 5 units, 10 pixels, and nothing is logged, since its size is
    // compared only when it is the key asked for.
    ASSERT_EQ(other.Extras.size(), 2u);
    EXPECT_EQ(other.Extras[0].first, 0xAAu);
    EXPECT_EQ(other.Extras[0].second->Width, 10);
    EXPECT_TRUE(Log.Take().empty());

    // A key the index does not hold fails, yet all three usable entries come back as extras.
    const FPictureJobResult absent = CutSheetPictures(Canonical, sheet, 0xEE, 8, 8, PicturePixelBudget);
    EXPECT_TRUE(absent.Failed);
    EXPECT_EQ(absent.Extras.size(), 3u);
}

TEST_F(PackSheetJobs, SheetsOverTheSizeRuleOrTheBudgetAreNotDecoded)
{
    struct FCase
    {
        const char* Name;
        FBytes Png;
        std::int32_t UnitsWide, UnitsHigh;
        std::uint64_t Budget;
        bool Warned;
        // Over the budget the sheet's size is kept and the key is not failed, as for a single picture.
        std::int32_t SizedWidth = 0, SizedHeight = 0;
    };
    // 300 pixels exceed 16 x 16 = 256, which fails the key with a warning. 512 x 32 is 16,384
    // pixels against a budget of 16,383, which keeps the size and stays silent. The last two pass
    // the size rule at exactly sixteen times 4096 and are stopped by a count of 2^32.
    const FCase cases[] = {
        {"more than sixteen times the sheet", PngOf(MakeGradient(300, 300)), 16, 16, PicturePixelBudget,
         true},
        {"one pixel over the budget", SheetPng(), 256, 16, 512 * 32 - 1, false, 512, 32},
        {"a header of 65,536 x 65,536 in 64 bits", PngClaiming(65536, 65536), 4096, 4096, PicturePixelBudget,
         false, 65536, 65536},
        {"a header of 65,536 x 65,536 under a budget of 2^32 - 1", PngClaiming(65536, 65536), 4096, 4096,
         0xFFFFFFFFu, false, 65536, 65536},
    };
    for (const FCase& c : cases)
    {
        const FTexturePackSheet sheet = MakeSheet(c.Png, c.UnitsWide, c.UnitsHigh);
        const FPictureJobResult result = CutSheetPictures(Canonical, sheet, 0xAA, 5, 4, c.Budget);
        // A size left at 0 marks the case that fails, so the flag is derived from it and needs no
        // field of its own.
        EXPECT_EQ(result.Failed, c.SizedWidth == 0) << c.Name;
        EXPECT_EQ(result.Width, c.SizedWidth) << c.Name;
        EXPECT_EQ(result.Height, c.SizedHeight) << c.Name;
        EXPECT_EQ(result.Picture, nullptr) << c.Name;
        // A sheet that is not decoded yields no extras either, whatever its index lists.
        EXPECT_TRUE(result.Extras.empty()) << c.Name;
        std::vector<FLoggedLine> expectedLog;
        if (c.Warned)
            expectedLog.push_back(Warning("Texture sheet must be at most 16 times " +
                                          std::to_string(c.UnitsWide) + " x " + std::to_string(c.UnitsHigh) +
                                          " pixels: " + Text(sheet.PngPath)));
        EXPECT_EQ(Log.Take(), expectedLog) << c.Name;
    }
}

TEST_F(PackPictureJobs, LoadOutsideLayoutPicturesOfEveryFormatOrSayWhyNot)
{
    // Red on the left, blue on the right, half-transparent green below.
    FRgbaImage colours = MakeSolid(2, 2, 0, 0, 0, 255);
    colours.Pixels = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 128, 10, 20, 30, 255};
    FRgbaImage opaque = colours;
    // Byte 11 is the alpha of the third pixel, the green one: 2 x 4 + 3. The BMP is written from
    // this copy and compared with it, so all its pixels are opaque.
    opaque.Pixels[11] = 255;

    const FBytes colourPng = PngOf(colours);
    // The signature and the whole header chunk take 33 bytes, so 40 leave the size readable and
    // end inside the next chunk's length and type.
    const FBytes cutShort(colourPng.begin(), colourPng.begin() + 40);
    const fs::path png = Write("a.png", colourPng);
    const fs::path bmp = Write("b.bmp", WriteBmp(opaque));
    FTgaOptions runLength;
    runLength.RunLength = true;
    const fs::path tga = Write("c.tga", WriteTga(colours, runLength));
    // Red and blue differ in the first two pixels, so a reader that swapped the channels of any of
    // the formats would fail the comparison.
    for (const auto& [path, expected] :
         {std::pair{png, colours}, std::pair{bmp, opaque}, std::pair{tga, colours}})
    {
        const std::shared_ptr<const FReplacementPicture> picture = LoadBeetlePicture(Canonical, path);
        ASSERT_NE(picture, nullptr) << Text(path);
        EXPECT_EQ(picture->Width, 2);
        EXPECT_EQ(picture->Height, 2);
        EXPECT_EQ(picture->Pixels, expected.Pixels) << Text(path);
    }
    EXPECT_TRUE(Log.Take().empty());

    struct FCase
    {
        const char* Name;
        FBytes File;
        const char* Warning;
    };
    // An empty file counts as unreadable, the others as undecodable, and the warnings differ.
    // 0x20000 x 0x1000 is 0x20000000, one pixel past the limit; 65,536 x 65,536 is 2^32, which in
    // 32 bits would be 0 and slip under it.
    const FCase refused[] = {
        {"an empty file", {}, "Cannot read texture replacement: "},
        {"no picture format", ToBytes("not a picture at all"), "Cannot decode texture replacement: "},
        {"more than 0x1FFFFFFF pixels counted in 64 bits", PngClaiming(65536, 65536),
         "Cannot decode texture replacement: "},
        {"just over 0x1FFFFFFF pixels", PngClaiming(0x20000, 0x1000), "Cannot decode texture replacement: "},
        {"a PNG cut short", cutShort, "Cannot decode texture replacement: "},
    };
    for (const FCase& c : refused)
    {
        const fs::path path = Write("refused.png", c.File);
        EXPECT_EQ(LoadBeetlePicture(Canonical, path), nullptr) << c.Name;
        EXPECT_EQ(Log.Take(), (std::vector<FLoggedLine>{Warning(c.Warning + Text(path))})) << c.Name;
    }
}

// --- Compositions -----------------------------------------------------------------------------------------

FBeetleMatch MatchOf(const fs::path& path, std::int32_t regionX, std::int32_t width)
{
    // SourceWidth counts units, while the X positions and Width count texels. SourceX and RegionX
    // are equal, so a texel of the region shows the texel of the same number in the upload:
    // regionX 8 and width 8 cover texels 8 to 15 of both.
    FRegionSource source;
    source.SourceWidth = 16; // units of an 8-bit upload: 32 texels
    source.SourceHeight = 16;
    source.SourceX = regionX;
    source.RegionX = regionX;
    source.Width = width;
    source.Height = 16;
    return {path, source};
}

// Texel (x, y) of the region's own image is (100 + x, 200, y, 128).
FRgbaImage MakeBase()
{
    FRgbaImage base = MakeGradient(16, 16);
    for (std::size_t i = 0; i < base.Pixels.size(); i += 4)
    {
        // Blue has to take y from green before green is overwritten with 200.
        base.Pixels[i + 2] = base.Pixels[i + 1];
        base.Pixels[i] = static_cast<std::uint8_t>(base.Pixels[i] + 100);
        base.Pixels[i + 1] = 200;
        base.Pixels[i + 3] = 128;
    }
    return base;
}

TEST_F(PackPictureJobs, ComposeAtTheScaleThePictureGivesUnlessTheBudgetForbids)
{
    // 64 x 64 pixels for 16 x 16 units of 2 texels: 2.0 pixels a texel across, 4 down. Row 0 is
    // transparent and row 1 half-transparent.
    FRgbaImage gradient = MakeGradient(64, 64);
    for (std::int32_t x = 0; x < 64; ++x)
    {
        gradient.Pixels[static_cast<std::size_t>(x) * 4 + 3] = 0;
        // Index 64 + x is row 1, as the picture is 64 pixels wide.
        gradient.Pixels[static_cast<std::size_t>(64 + x) * 4 + 3] = 100;
    }
    const fs::path path = Write("beetle/00000001-00000002.png", PngOf(gradient));
    struct FSample
    {
        std::int32_t X, Y;
        std::vector<std::uint8_t> Pixel;
    };
    struct FCase
    {
        std::uint64_t Budget;
        std::int32_t Scale;
        std::vector<FSample> Samples;
    };
    // The scale is the larger of 2 across and 4 down, lowered until the result fits the budget: 64
    // x 64 is exactly 4096, one less leaves 48 x 48 at scale 3. It never drops below 1, so a
    // budget of 100 still gives 16 x 16. Samples are taken at pixel centres: at scale 3, pixel (5,
    // 7) reads x 5.5 / 3 x 2 = 3.67 and y 7.5 / 3 x 4 = 10, which is (3, 10). Alpha 0 clears the
    // colour too, and alpha 100 becomes 128.
    const FCase cases[] = {
        {PicturePixelBudget,
         4,
         {{5, 7, {2, 7, 9, 255}}, {63, 63, {31, 63, 9, 255}}, {5, 0, {0, 0, 0, 0}}, {5, 1, {2, 1, 9, 128}}}},
        {16 * 16 * 16, 4, {{5, 7, {2, 7, 9, 255}}}},
        {16 * 16 * 16 - 1, 3, {{5, 7, {3, 10, 9, 255}}, {47, 47, {31, 63, 9, 255}}}},
        {16 * 16 * 4, 2, {{5, 7, {5, 15, 9, 255}}}},
        {100, 1, {{5, 7, {11, 30, 9, 255}}, {15, 15, {31, 62, 9, 255}}}},
    };
    FTexturePackPictureCache cache;
    for (const FCase& c : cases)
    {
        // The 2 is the number of texels in a unit, which turns the upload's 16 units into 32
        // texels.
        const std::shared_ptr<const FReplacementPicture> picture =
            ComposeBeetlePicture(Canonical, cache, MakeBase(), {MatchOf(path, 0, 16)}, 2, c.Budget);
        ASSERT_NE(picture, nullptr) << c.Budget;
        EXPECT_TRUE(picture->Composed);
        EXPECT_EQ(picture->Width, 16 * c.Scale) << c.Budget;
        EXPECT_EQ(picture->Height, 16 * c.Scale) << c.Budget;
        ASSERT_EQ(picture->Pixels.size(), static_cast<std::size_t>(16 * 16 * 4 * c.Scale * c.Scale));
        for (const FSample& s : c.Samples)
            EXPECT_EQ(PixelAt(*picture, s.X, s.Y), s.Pixel) << c.Budget << " at " << s.X << "," << s.Y;
    }
    // Five compositions shared one decoded file.
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_TRUE(Log.Take().empty());
}

TEST_F(PackPictureJobs, ComposeOverTheOwnImageWithLaterMatchesOnTop)
{
    const fs::path first = Write("beetle/first.png", PngOf(MakeGradient(64, 64)));
    const fs::path second = Write("beetle/second.bmp", WriteBmp(MakeSolid(64, 64, 1, 2, 3, 255)));
    // Eight pixels for 16 units is too narrow. The match spans the whole region and comes after
    // first, so it would show in the samples below if it were drawn.
    const fs::path small = Write("beetle/small.png", PngOf(MakeGradient(8, 64)));
    const fs::path missing = Canonical / "beetle" / "missing.png";
    FTexturePackPictureCache cache;
    // Matches are drawn in list order, and an unusable one is skipped without stopping the rest.
    // At scale 4, first covers pixels 32 to 63 and second covers 48 to 63 on top of it.
    const std::shared_ptr<const FReplacementPicture> picture = ComposeBeetlePicture(
        Canonical, cache, MakeBase(),
        {MatchOf(missing, 0, 16), MatchOf(first, 8, 8), MatchOf(small, 0, 16), MatchOf(second, 12, 4)}, 2,
        PicturePixelBudget);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Width, 64);
    EXPECT_EQ(PixelAt(*picture, 0, 0), (std::vector<std::uint8_t>{100, 200, 0, 128}));
    // Pixel (31, 20) is texel (7, 5), the last column no match covers, so the region's own 100 +
    // 7, 200, 5 and half alpha remain.
    EXPECT_EQ(PixelAt(*picture, 31, 20), (std::vector<std::uint8_t>{107, 200, 5, 128}));
    // Texel 8 of the upload, sampled half a pixel in: (8 + 0.125) x 2.
    EXPECT_EQ(PixelAt(*picture, 32, 8), (std::vector<std::uint8_t>{16, 8, 9, 255}));
    EXPECT_EQ(PixelAt(*picture, 47, 63), (std::vector<std::uint8_t>{23, 63, 9, 255}));
    EXPECT_EQ(PixelAt(*picture, 48, 8), (std::vector<std::uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(PixelAt(*picture, 63, 63), (std::vector<std::uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(Log.Take(), (std::vector<FLoggedLine>{
                              Warning("Cannot read texture replacement: " + Text(missing)),
                              Warning("Texture pack picture is smaller than its upload's 16 x 16 units: " +
                                      Text(small))}));

    // With no usable match the result is null and not a copy of the region's own image.
    EXPECT_EQ(ComposeBeetlePicture(Canonical, cache, MakeBase(),
                                   {MatchOf(missing, 0, 16), MatchOf(small, 0, 16)}, 2, PicturePixelBudget),
              nullptr);
    // The cache remembers the missing file as failed. The small one decodes well and is refused by
    // each composition anew, so its warning comes again.
    EXPECT_EQ(Log.Take(),
              (std::vector<FLoggedLine>{Warning(
                  "Texture pack picture is smaller than its upload's 16 x 16 units: " + Text(small))}))
        << "the missing file is not tried again";
}

// --- Matching uploads ---------------------------------------------------------------------------------

void AppendLe(FBytes& bytes, std::uint64_t value, int count)
{
    // Writes the low count bytes, lowest first, whatever the byte order of the machine: 0x5432
    // with count 2 becomes 0x32, 0x54.
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

FBytes UnitBytes(const std::vector<std::uint16_t>& units)
{
    FBytes bytes;
    for (const std::uint16_t unit : units)
        AppendLe(bytes, unit, 2);
    return bytes;
}

// A 4-bit upload of 4 x 4 units at (64, 0) whose digits are 2 to 5, and a 16-colour palette at (0, 480).
class BeetleMatching : public ::testing::Test
{
  protected:
    std::vector<std::uint16_t> Texels = std::vector<std::uint16_t>(16, 0x5432);
    // Empty until MakeVram fills it. WholeCrc, UsedCrc and the table keys built from them are
    // meaningful only after that call, and UsedCrc would reach past the end of an empty vector.
    std::vector<std::uint16_t> Palette;
    TextureKey Key = EncodeTextureKey({64, 0, ColourDepthIndex4, 0}, {0, 480});
    // The last two numbers are the far corner, inclusive: texels 0 to 15 across, which are 4 units
    // of four 4-bit texels, and rows 0 to 3.
    FTextureRegion Region{Key, 0, 0, 15, 3};
    FTexturePackTables Tables;
    FScopedLogCapture Log;

    std::uint32_t TexelCrc() const { return Crc32(UnitBytes(Texels)); }
    std::uint32_t WholeCrc() const { return Crc32(UnitBytes(Palette)); }
    // Entries 2 to 5, the end being exclusive: the span from the lowest to the highest digit found
    // in the texels.
    std::uint32_t UsedCrc() const { return Crc32(UnitBytes({Palette.begin() + 2, Palette.begin() + 6})); }

    std::unique_ptr<FVram> MakeVram(std::uint8_t tag)
    {
        Palette.clear();
        // All sixteen colours differ.
        for (std::uint16_t i = 0; i < 16; ++i)
            Palette.push_back(static_cast<std::uint16_t>(0x1000 + i * 33));
        auto vram = std::make_unique<FVram>();
        FVramImage clut;
        clut.Y = 480;
        clut.Width = 16;
        clut.Height = 1;
        clut.Units = Palette;
        vram->UploadUntracked(clut);
        FVramImage upload;
        upload.X = 64;
        upload.Width = 4;
        upload.Height = 4;
        upload.Units = Texels;
        // Only the texel upload carries the kind under test; the palette is placed separately,
        // without a tag.
        upload.Tag = tag;
        vram->Upload(upload);
        return vram;
    }

    // Rebuilds the combined key independently of the code under test: 48 bytes in little-endian
    // order, made of the content key, both checksums and eight 32-bit fields, are hashed with
    // SHA-1, and the first eight digest bytes are read big-endian. A change to the order or width
    // of any field changes every key.
    std::uint64_t ExpectedKey(std::uint64_t contentKey, std::uint32_t paletteCrc) const
    {
        FBytes fed;
        AppendLe(fed, contentKey, 8);
        AppendLe(fed, TexelCrc(), 4);
        AppendLe(fed, paletteCrc, 4);
        for (const std::uint32_t field : {4, 4, 0, 0, 0, 0, 16, 4})
            AppendLe(fed, field, 4);
        return LoadU64Be(ComputeSha1(fed).data());
    }
};

TEST_F(BeetleMatching, MatchByTheWholePaletteThenTheUsedPartAndTheKindOfUpload)
{
    // Values are bits, so Keys can hold both names at once, while Matched holds the one expected
    // to win.
    enum EKeys
    {
        Whole = 1,
        Used = 2,
    };
    struct FCase
    {
        const char* Name;
        std::uint8_t Tag;
        std::uint8_t KindMask;
        int Keys;
        std::optional<int> Matched;
    };
    // 0xF7 has only bit 3 clear and 0x08 only bit 3 set, which pins kind 3 to that bit. A full
    // mask still does not admit kind 8. Kinds 40 and 33 behave as 8 and 1, with 32 taken off.
    const FCase cases[] = {
        {"the whole palette's name", 0, 0xFF, Whole, Whole},
        {"the used colours' name when the whole palette's is absent", 0, 0xFF, Used, Used},
        {"the whole palette's name first", 0, 0xFF, Whole | Used, Whole},
        {"no name", 0, 0xFF, 0, std::nullopt},
        {"the kind's bit clear", 3, 0xF7, Whole, std::nullopt},
        {"the kind's bit set", 3, 0x08, Whole, Whole},
        {"kinds from 8 never match", 8, 0xFF, Whole, std::nullopt},
        {"kind 40 is bit 8", 40, 0xFF, Whole, std::nullopt},
        {"kind 33 is bit 1", 33, 0x02, Whole, Whole},
    };
    const fs::path wholePath = "/pack/whole.png";
    const fs::path usedPath = "/pack/used.png";
    for (const FCase& c : cases)
    {
        // Must come before the checksums below, as it fills Palette.
        const std::unique_ptr<FVram> vram = MakeVram(c.Tag);
        // Clears the names of the previous case, which would otherwise still match.
        Tables = {};
        Tables.KindMask = c.KindMask;
        // A name is the texels' checksum in the high 32 bits and the palette's in the low ones.
        // The value is widened before the shift, since shifting a 32-bit value by 32 is undefined.
        const std::uint64_t texels = std::uint64_t{TexelCrc()} << 32;
        if (c.Keys & Whole)
            Tables.BeetlePictures[texels | WholeCrc()] = {wholePath, 0};
        if (c.Keys & Used)
            Tables.BeetlePictures[texels | UsedCrc()] = {usedPath, 1};

        const auto found = FindBeetleMatches(Tables, *vram, Region, 0x0102030405060708);
        ASSERT_EQ(found.has_value(), c.Matched.has_value()) << c.Name;
        if (!found)
            continue;
        const bool whole = *c.Matched == Whole;
        // The combined key contains the palette checksum that matched, so a match by the used
        // colours has another key than one by the whole palette.
        EXPECT_EQ(found->first, ExpectedKey(0x0102030405060708, whole ? WholeCrc() : UsedCrc())) << c.Name;
        ASSERT_EQ(found->second.size(), 1u) << c.Name;
        EXPECT_EQ(found->second[0].Path, whole ? wholePath : usedPath) << c.Name;
        const FRegionSource& s = found->second[0].Source;
        EXPECT_EQ(s.SourceCrc, TexelCrc()) << c.Name;
        // The source is measured in units, 4 x 4, and the part of the region it covers in texels,
        // 16 x 4.
        EXPECT_EQ(std::vector<std::int32_t>({s.SourceWidth, s.SourceHeight, s.Width, s.Height}),
                  std::vector<std::int32_t>({4, 4, 16, 4}))
            << c.Name;
        Log.Take();
    }
}

TEST_F(BeetleMatching, LogEachPicturesFirstUseOnce)
{
    const std::unique_ptr<FVram> vram = MakeVram(0);
    const std::uint64_t key = std::uint64_t{TexelCrc()} << 32 | WholeCrc();
    // Tables keeps its default kind mask here, and the test relies on that admitting kind 0.
    Tables.BeetlePictures[key] = {"/pack/whole.png", 0};
    const auto first = FindBeetleMatches(Tables, *vram, Region, 5);
    const auto again = FindBeetleMatches(Tables, *vram, Region, 6);
    // Both results are dereferenced next, so a missing one has to end the test.
    ASSERT_TRUE(first && again);
    EXPECT_NE(first->first, again->first) << "the content key goes into the combination";
    EXPECT_EQ(Log.Take(),
              (std::vector<FLoggedLine>{
                  {ELogLevel::Verbose, "Texture pack picture in use: " + PathToText("/pack/whole.png")}}));
    // The record of use lives in the tables, not in the result, which is how the second call knows
    // to stay silent.
    EXPECT_TRUE(Tables.PicturesInUse.contains(key));
}

// --- The cache ------------------------------------------------------------------------------------------

TEST_F(PackPictureJobs, TheCacheDecodesAFileOnceWhateverTheCaseOfItsName)
{
    const fs::path path = Write("Beetle/Picture.PNG", PngOf(MakeGradient(8, 4)));
    FTexturePackPictureCache cache;
    const std::shared_ptr<const FReplacementPicture> first = cache.GetOrLoad(Canonical, path);
    ASSERT_NE(first, nullptr);
    // With the file gone, the answers below can come only from memory.
    fs::remove(path);
    EXPECT_EQ(cache.GetOrLoad(Canonical, path), first) << "not read again";
    // Folder and file name both differ in case from what was written, and still no second entry
    // appears.
    EXPECT_EQ(cache.GetOrLoad(Canonical, Canonical / "beetle" / "picture.png"), first);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.GetHeldBytes(), 8u * 4u * 4u);
    EXPECT_TRUE(Log.Take().empty());
}

TEST_F(PackPictureJobs, TheCacheDoesNotReadAFailedFileAgain)
{
    const fs::path path = Canonical / "late.png";
    FTexturePackPictureCache cache;
    EXPECT_EQ(cache.GetOrLoad(Canonical, path), nullptr);
    // The file now exists and is valid, but the remembered failure wins for the life of this
    // cache.
    Write("late.png", PngOf(MakeGradient(4, 4)));
    EXPECT_EQ(cache.GetOrLoad(Canonical, path), nullptr);
    EXPECT_EQ(Log.Take(),
              (std::vector<FLoggedLine>{Warning("Cannot read texture replacement: " + Text(path))}));
    // A failure takes an entry of 0 bytes.
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.GetHeldBytes(), 0u);
    EXPECT_NE(FTexturePackPictureCache().GetOrLoad(Canonical, path), nullptr) << "a new cache reads it";
}

TEST_F(PackPictureJobs, TheCacheEvictsTheLeastRecentlyUsedAboveItsBudgetButNeverTheNewest)
{
    // 100 MiB each: two of them pass the 192 MiB budget.
    const FBytes large = PngOf(MakeSolid(5120, 5120, 1, 2, 3, 255));
    const fs::path oldest = Write("old.png", large);
    const fs::path small = Write("small.png", PngOf(MakeGradient(4, 4)));
    const fs::path newest = Write("new.png", large);
    {
        // The inner scope frees this cache and the picture it handed out before the still larger
        // one is made.
        FTexturePackPictureCache cache;
        ASSERT_NE(cache.GetOrLoad(Canonical, oldest), nullptr);
        ASSERT_NE(cache.GetOrLoad(Canonical, small), nullptr);
        const std::shared_ptr<const FReplacementPicture> kept = cache.GetOrLoad(Canonical, newest);
        ASSERT_NE(kept, nullptr);
        // Adding the second large picture brings the total to 200 MiB and 64 bytes. Dropping
        // old.png, the least recently used, is enough, so the small one survives.
        EXPECT_EQ(cache.GetEntryCount(), 2u);
        EXPECT_EQ(cache.GetHeldBytes(), 5120u * 5120u * 4u + 4u * 4u * 4u);
        EXPECT_EQ(cache.GetOrLoad(Canonical, newest), kept);
    }
    // A single picture over the budget stays; everything else goes.
    const fs::path huge = Write("huge.png", PngOf(MakeSolid(7100, 7100, 4, 5, 6, 255)));
    FTexturePackPictureCache cache;
    ASSERT_NE(cache.GetOrLoad(Canonical, small), nullptr);
    const std::shared_ptr<const FReplacementPicture> kept = cache.GetOrLoad(Canonical, huge);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.GetHeldBytes(), 7100u * 7100u * 4u);
    // The same pointer shows that the oversized picture is held and not decoded again for each
    // request.
    EXPECT_EQ(cache.GetOrLoad(Canonical, huge), kept);
    EXPECT_TRUE(Log.Take().empty());
}

} // namespace
} // namespace Varnoth
