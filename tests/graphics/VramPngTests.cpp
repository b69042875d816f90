// Pictures of video memory as PNG files: written through libpng, read back by ImageMagick and by libpng,
// pixel for pixel against colours worked out here from the texels put into the memory.

#include "tests/graphics/VramTestSupport.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/graphics/VramPng.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using namespace VramTest;

// A console colour as the pictures show it, worked out here: 5 bits widened to 8 by repeating the top
// bits, alpha 0 for colour 0 and 128 for the semi-transparency bit.
void AppendExpected(std::vector<std::uint8_t>& out, std::uint16_t colour)
{
    // The lowest five bits go out first, so 0x801F becomes 255, 0, 0 and then alpha 128.
    for (int shift : {0, 5, 10})
    {
        const unsigned c = (colour >> shift) & 31u;
        // Repeating the top three bits makes the range reach both ends: 0 stays 0, 16 gives 128 |
        // 4 = 132 and 31 gives 248 | 7 = 255.
        out.push_back(static_cast<std::uint8_t>((c << 3) | (c >> 2)));
    }
    // The test for 0 looks at the whole colour and not just its three fields, so 0x8000 is a black
    // with alpha 128 while 0x0000 is fully transparent.
    out.push_back(colour == 0 ? 0 : (colour & 0x8000) ? 128 : 255);
}

// SetUp and Pictures both draw on Direct, Index4, Index8 and Palette. The expected bytes therefore
// come from the formulas and never from Vram, and a change to a formula changes the memory and the
// expectation together.
class VramPng : public testing::Test
{
  protected:
    Support::FTempFolder Folder;
    FVram Vram;
    std::vector<std::uint16_t> Palette;

    void SetUp() override
    {
        // A 15-bit picture of 40 x 24 at (1010, 100), across the last column.
        Vram.UploadUntracked(
            MakeImage(1010, 100, 40, 24, [](std::int32_t i, std::int32_t j) { return Direct(i, j); }));
        // 4-bit indices i + j at (200, 300), 8-bit indices at (300, 300); a palette of 256 colours in row
        // 500.
        Vram.UploadUntracked(MakeImage(200, 300, 8, 16,
                                       [](std::int32_t i, std::int32_t j)
                                       {
                                           // Four indices share one unit, the leftmost in the
                                           // lowest four bits: the unit at row 0, column 0 holds
                                           // indices 0, 1, 2, 3 and is 0x3210.
                                           std::uint16_t unit = 0;
                                           for (std::int32_t k = 0; k < 4; ++k)
                                               unit = static_cast<std::uint16_t>(
                                                   unit | ((Index4(i, 4 * j + k) & 15) << (4 * k)));
                                           return unit;
                                       }));
        // Two indices share one unit, the left one in the low byte: the first unit holds indices 0
        // and 1 and is 0x0100.
        Vram.UploadUntracked(
            MakeImage(300, 300, 16, 16,
                      [](std::int32_t i, std::int32_t j)
                      { return static_cast<std::uint16_t>(Index8(i, 2 * j) | Index8(i, 2 * j + 1) << 8); }));
        // Entry 0 is transparent and entry 1 has the top bit set. The products reach 255 * 0x83 =
        // 0x827D, so they fit 16 bits, and entries from 251 on carry the top bit too. The 8-bit
        // picture thus meets all three alpha values.
        for (std::int32_t k = 0; k < 256; ++k)
            Palette.push_back(k == 0 ? 0 : k == 1 ? 0x801F : static_cast<std::uint16_t>(k * 0x0083));
        // The same colours go into the memory, so that a picture made with the CLUT position {0,
        // 500} must equal one made with Palette.
        Vram.UploadUntracked(MakeImage(0, 500, 256, 1,
                                       [&](std::int32_t, std::int32_t j)
                                       { return Palette[static_cast<std::size_t>(j)]; }));
    }

    static std::uint16_t Direct(std::int32_t i, std::int32_t j)
    {
        // The first four texels are the alpha cases: transparent, black with the top bit, opaque
        // white, and a colour with the top bit. The formula below fills 15 bits only and could not
        // produce the top bit.
        if (i == 0 && j < 4)
            return j == 0 ? 0 : j == 1 ? 0x8000 : j == 2 ? 0x7FFF : 0x801F;
        return static_cast<std::uint16_t>((j % 32) | ((i % 32) << 5) | (((i + j) % 32) << 10));
    }
    // The column counts indices and not memory units, so a row of 8 units has columns 0 to 31.
    static std::uint16_t Index4(std::int32_t i, std::int32_t column)
    {
        return static_cast<std::uint16_t>((i + column) % 16);
    }
    // Sixteen rows of sixteen steps run through all 256 values, so each palette entry shows up in
    // the 8-bit picture.
    static std::uint16_t Index8(std::int32_t i, std::int32_t column)
    {
        return static_cast<std::uint16_t>((i * 16 + column) % 256);
    }

    // Rect is in memory units, while Width and Height are in pixels: 8 units of 4-bit indices make
    // 32 pixels, and 16 units of 8-bit indices make 32 as well.
    struct FPicture
    {
        const char* Name;
        FVramRect Rect;
        std::uint8_t PixelKind;
        std::int32_t Width, Height;
        std::vector<std::uint8_t> Expected;
    };

    // Needs the palette that SetUp fills, as the two indexed pictures look their colours up in it.
    std::vector<FPicture> Pictures() const
    {
        std::vector<FPicture> pictures;
        FPicture direct{"15-bit", {1010, 100, 40, 24}, PixelKindDirect, 40, 24, {}};
        for (std::int32_t i = 0; i < 24; ++i)
            for (std::int32_t j = 0; j < 40; ++j)
                AppendExpected(direct.Expected, Direct(i, j));
        pictures.push_back(std::move(direct));
        FPicture four{"4-bit", {200, 300, 8, 16}, PixelKindIndex4, 32, 16, {}};
        for (std::int32_t i = 0; i < 16; ++i)
            for (std::int32_t x = 0; x < 32; ++x)
                AppendExpected(four.Expected, Palette[Index4(i, x)]);
        pictures.push_back(std::move(four));
        FPicture eight{"8-bit", {300, 300, 16, 16}, PixelKindIndex8, 32, 16, {}};
        for (std::int32_t i = 0; i < 16; ++i)
            for (std::int32_t x = 0; x < 32; ++x)
                AppendExpected(eight.Expected, Palette[Index8(i, x)]);
        pictures.push_back(std::move(eight));
        return pictures;
    }
};

TEST_F(VramPng, PicturesReadBackThroughLibpng)
{
    for (const FPicture& picture : Pictures())
    {
        const std::filesystem::path path = Folder / (std::string(picture.Name) + ".png");
        // An empty result means success, which is why the assertion expects false and may call
        // What() only when it fails.
        const FOptionalError written =
            Support::WriteVramPng(path, Vram, picture.Rect, picture.PixelKind, Palette);
        ASSERT_FALSE(written) << written->What();
        const TResult<FRgbaImage> read = Support::ReadPngRgba(path);
        ASSERT_TRUE(read.HasValue()) << read.ErrorText();
        EXPECT_EQ(read->Width, picture.Width) << picture.Name;
        EXPECT_EQ(read->Height, picture.Height) << picture.Name;
        EXPECT_EQ(read->Pixels, picture.Expected) << picture.Name;

        // The palette taken from the memory's own CLUT row gives the same picture.
        const std::filesystem::path fromClut = Folder / (std::string(picture.Name) + "-clut.png");
        // For the 15-bit picture the palette argument must make no difference, as its expected
        // bytes use no palette.
        ASSERT_FALSE(
            Support::WriteVramPng(fromClut, Vram, picture.Rect, picture.PixelKind, FClutPosition{0, 500}));
        EXPECT_EQ(Support::ReadPngRgba(fromClut)->Pixels, picture.Expected) << picture.Name;
    }
}

// A second reader outside the test program catches a mistake that the writer and ReadPngRgba might
// share, such as swapped channels.
TEST_F(VramPng, PicturesReadBackThroughImageMagick)
{
    const std::optional<Support::FImageMagick> magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick is missing";
    for (const FPicture& picture : Pictures())
    {
        const std::filesystem::path path = Folder / (std::string(picture.Name) + ".png");
        ASSERT_FALSE(Support::WriteVramPng(path, Vram, picture.Rect, picture.PixelKind, Palette));

        const Support::FToolRun size = magick->RunIdentify({"-format", "%w %h", path.string()});
        ASSERT_EQ(size.ExitCode, 0) << size.Errors;
        EXPECT_EQ(size.Output, std::to_string(picture.Width) + " " + std::to_string(picture.Height))
            << picture.Name;

        // "rgba:-" puts the bare pixel bytes on standard output, four per pixel without a header,
        // so they compare directly with the expected bytes. The depth of 8 keeps it at one byte
        // per channel.
        const Support::FToolRun pixels = magick->RunConvert({path.string(), "-depth", "8", "rgba:-"});
        ASSERT_EQ(pixels.ExitCode, 0) << pixels.Errors;
        const std::vector<std::uint8_t> bytes(pixels.Output.begin(), pixels.Output.end());
        EXPECT_EQ(bytes, picture.Expected) << picture.Name;
    }
}

TEST_F(VramPng, TexturesAndRectanglesThatCannotBePictures)
{
    // A whole texture window as the renderer samples it.
    const FRgbaImage window = ReadTextureWindow(Vram, {192, 256, ColourDepthIndex4, 0}, {0, 500});
    const std::filesystem::path path = Folder / "window.png";
    ASSERT_FALSE(Support::WriteRgbaPng(path, window));
    const TResult<FRgbaImage> read = Support::ReadPngRgba(path);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_EQ(read->Pixels, window.Pixels);

    // One empty side is enough to make the whole picture empty: the rectangle is 0 x 4, yet the
    // message speaks of 0 x 0 pixels.
    const FOptionalError empty = Support::WriteVramPng(Folder / "empty.png", Vram, {0, 0, 0, 4});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->What(), "cannot write the picture " + (Folder / "empty.png").string() +
                                 ": a picture of 0 x 0 pixels with 0 bytes cannot be written as a PNG");
    // The writer makes missing folders, but not below a file.
    const std::filesystem::path file = Folder.WriteText("file", "a file, not a folder");
    const FOptionalError nowhere = Support::WriteVramPng(file / "a.png", Vram, {0, 0, 4, 4});
    ASSERT_TRUE(nowhere);
    // rfind with position 0 tests for a prefix. Only the start of the message is fixed here, and
    // the reason after the colon is left open.
    EXPECT_EQ(nowhere->What().rfind("cannot write the picture " + (file / "a.png").string() + ": ", 0), 0u)
        << nowhere->What();
    const TResult<FRgbaImage> notPng =
        Support::ReadPngRgba(Folder.Write("not.png", Support::ToBytes("not a picture")));
    EXPECT_TRUE(notPng.HasError());
}

} // namespace
} // namespace Varnoth
