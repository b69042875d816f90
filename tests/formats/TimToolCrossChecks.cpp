// ImageMagick reads the console's TIM format on its own: its pixels of the TIMs our writer makes equal
// ours (through the palette for 4- and 8-bit pictures), compared at the console's 5-bit colour precision
// because converters widen 5-bit colours to 8 bits in different ways.

#include "core/formats/TimImage.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/formats/TimWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Equality compares plain channel numbers, so both sides must first be brought to the same
// precision: 0 to 31 for the console's colours, 0 to 255 for 24-bit pictures.
struct FRgb
{
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const FRgb&, const FRgb&) = default;
};

// Red is in the lowest five bits, then green, then blue; bit 15 is dropped. 0x7C1F gives red 31,
// green 0, blue 31.
FRgb FromConsoleColour(std::uint16_t colour)
{
    return {static_cast<std::uint8_t>(colour & 31), static_cast<std::uint8_t>((colour >> 5) & 31),
            static_cast<std::uint8_t>((colour >> 10) & 31)};
}

// Our reading of a TIM as pixels: 5-bit channels for 4, 8 and 16 bits a pixel, 8-bit ones for 24.
std::vector<FRgb> OurPixels(const FTimImage& tim, int& width, int& height)
{
    const FVramImage& picture = tim.Picture;
    height = picture.Height;
    std::vector<FRgb> out;
    switch (tim.PixelMode)
    {
    case 4:
    case 8:
    {
        // A block's width counts 16-bit units, each holding four 4-bit or two 8-bit pixels: 15
        // units are 30 pixels at 8 bits. Padding pixels would be counted too, so the compared
        // pictures need widths that fill their units.
        width = picture.Width * (tim.PixelMode == 4 ? 4 : 2);
        // Needs a picture that came with a CLUT; without one the palette pointer is null.
        const auto& palette = *picture.PaletteView->Palette;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const std::uint8_t index =
                    tim.GetIndex(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                // A short palette gives black for the indices past its end instead of a read
                // outside the vector.
                out.push_back(FromConsoleColour(index < palette.size() ? palette[index] : 0));
            }
        break;
    }
    case 16:
        width = picture.Width;
        for (std::uint16_t unit : picture.Units)
            out.push_back(FromConsoleColour(unit));
        break;
    default:
    {
        // Ten pixels take 30 bytes, or 15 units, and 15 * 2 / 3 gives 10 again. The division
        // rounds down, so a padding byte is dropped: 9 pixels need 27 bytes, stored as 14 units,
        // and 28 / 3 is 9.
        width = picture.Width * 2 / 3;
        const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                std::uint8_t rgb[3];
                for (int c = 0; c < 3; ++c)
                {
                    // Pixels straddle units, hence the count in bytes: pixel 1 of a row has bytes
                    // 3 to 5, the high half of unit 1 and both halves of unit 2.
                    const std::size_t byte =
                        static_cast<std::size_t>(y) * rowBytes + 3 * static_cast<std::size_t>(x) + c;
                    rgb[c] = static_cast<std::uint8_t>(picture.Units[byte / 2] >> (8 * (byte & 1)));
                }
                out.push_back({rgb[0], rgb[1], rgb[2]});
            }
        break;
    }
    }
    return out;
}

struct FCase
{
    const char* Name;
    Support::FTimPicture Picture;
};

std::vector<FCase> Cases()
{
    // The fixed seed gives the same pictures in each run. The cases share this generator, so
    // adding one in the middle changes the data of those after it.
    std::mt19937 random(11);
    auto colours = [&](std::size_t count)
    {
        std::vector<std::uint16_t> out(count);
        for (auto& c : out)
            c = static_cast<std::uint16_t>(random() & 0x7FFF);
        return out;
    };
    auto indices = [&](std::size_t count, unsigned limit)
    {
        std::vector<std::uint8_t> out(count);
        // The limit equals the palette's size for palette pictures, so no index falls past the
        // colours.
        for (auto& i : out)
            i = static_cast<std::uint8_t>(random() % limit);
        return out;
    };
    std::vector<FCase> cases;
    cases.push_back({"4-bit, 16 colours", {4, 32, 9, indices(32 * 9, 16), {}, colours(16), 640, 0, 0, 480}});
    // ImageMagick takes exactly 16 or 256 colours from the CLUT and refuses others, which the console
    // reads: only full palettes are compared.
    cases.push_back(
        {"4-bit, 16 colours, 8 pixels", {4, 8, 2, indices(8 * 2, 16), {}, colours(16), 0, 0, 0, 500}});
    cases.push_back(
        {"8-bit, 256 colours", {8, 30, 11, indices(30 * 11, 256), {}, colours(256), 320, 0, 0, 481}});
    cases.push_back(
        {"8-bit, 256 colours, 2 pixels", {8, 2, 1, indices(2, 256), {}, colours(256), 320, 0, 0, 481}});
    cases.push_back({"16-bit", {16, 17, 5, {}, colours(17 * 5), {}, 0, 0, 0, 0}});
    // Here the indices are raw colour bytes, three per pixel.
    cases.push_back({"24-bit", {24, 10, 6, indices(10 * 6 * 3, 256), {}, {}, 0, 0, 0, 0}});
    return cases;
}

TEST(TimToolCrossCheck, ImageMagickSeesTheSamePixels)
{
    const auto magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick (magick or /usr/bin/convert) is not installed";
    Support::FTempFolder folder;
    for (const FCase& c : Cases())
    {
        SCOPED_TRACE(c.Name);
        const FBytes file = Support::WriteTimPicture(c.Picture);
        auto tim = ReadTimImage(file);
        ASSERT_TRUE(tim) << tim.ErrorText();
        int width = 0;
        int height = 0;
        const std::vector<FRgb> ours = OurPixels(*tim, width, height);
        EXPECT_EQ(width, c.Picture.Width);
        EXPECT_EQ(height, c.Picture.Height);

        const auto input = folder.Write("picture.tim", file);
        const auto output = folder / "picture.rgb";
        // The cases reuse one file name. Without this, a conversion that wrote nothing could leave
        // the previous case's pixels to be compared.
        std::filesystem::remove(output);
        // The "tim:" prefix names the input format outright, and "rgb:" with a depth of 8 gives
        // bare pixels of three bytes without a header.
        const auto run =
            magick->RunConvert({"tim:" + input.string(), "-depth", "8", "rgb:" + output.string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const FBytes theirs = Support::ReadFileBytes(output);
        // Guards the indexing below, which reads three bytes for each of our pixels.
        ASSERT_EQ(theirs.size(), ours.size() * 3);
        const bool fiveBit = c.Picture.BitsPerPixel != 24;
        // Stops after five differences per case, so a wrong palette does not flood the output.
        int mismatches = 0;
        for (std::size_t i = 0; i < ours.size() && mismatches < 5; ++i)
        {
            FRgb other{theirs[3 * i], theirs[3 * i + 1], theirs[3 * i + 2]};
            // The top five bits survive either common way of widening: 31 may become 248 or 255,
            // and both shift back to 31.
            if (fiveBit)
                other = {static_cast<std::uint8_t>(other.R >> 3), static_cast<std::uint8_t>(other.G >> 3),
                         static_cast<std::uint8_t>(other.B >> 3)};
            if (!(other == ours[i]))
            {
                ++mismatches;
                ADD_FAILURE() << "pixel " << i % width << "," << i / width << ": ours " << int(ours[i].R)
                              << " " << int(ours[i].G) << " " << int(ours[i].B) << ", ImageMagick's "
                              << int(other.R) << " " << int(other.G) << " " << int(other.B);
            }
        }
    }
}

} // namespace
} // namespace Varnoth
