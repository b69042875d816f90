// PNG files through the assets' PNG layer: pictures written and read back, every kind of PNG that
// players' editors write (made here chunk by chunk, and by ImageMagick) read as the same RGBA, and the
// files that must be refused refused with their reason.

#include "core/assets/PngImage.h"

#include "core/base/Checksums.h"
#include "tests/support/assets/PictureFileWriters.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;

constexpr FPngLimits Small{64, 64};

// PNG files built chunk by chunk, so that every colour type, depth and broken form can be made exactly.
void AppendChunk(FBytes& file, const char* type, const FBytes& body)
{
    // PNG takes a chunk's CRC over its type and body but not its length, so those two are joined
    // first and the length goes to the file on its own. Exactly four characters of the type are
    // copied, so it must have at least that many.
    FBytes chunk(4 + body.size());
    std::copy_n(type, 4, chunk.begin());
    std::copy(body.begin(), body.end(), chunk.begin() + 4);
    const std::uint32_t crc = Crc32(chunk);
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(body.size() >> shift));
    file.insert(file.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(crc >> shift));
}

FBytes BigEndian32(std::uint32_t a, std::uint32_t b)
{
    FBytes bytes;
    for (std::uint32_t v : {a, b})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    return bytes;
}

// The tests fill this by position, as in {3, 1, 1, 0, 0, {}, {}, {0, 0b10100000}}, so the order of
// the fields must not change. Nothing checks that the fields agree with each other, which lets a
// test state a wrong height or leave out a palette.
struct FHandMadePng
{
    std::uint32_t Width = 1;
    std::uint32_t Height = 1;
    // Bits of one sample, not of one pixel: depth 16 with colour type 6 takes eight bytes a pixel.
    std::uint8_t Depth = 8;
    std::uint8_t ColourType = 6;
    std::uint8_t Interlace = 0;
    FBytes Palette;
    // Its form depends on the colour type: one alpha byte for a palette entry, but two-byte
    // samples for the one clear colour of a grey or RGB picture. So the clear colour 1, 2, 3 is
    // written 0, 1, 0, 2, 0, 3 even at depth 8.
    FBytes Transparency;
    // Rows with their filter byte, before compression.
    FBytes Rows;
};

FBytes Compress(const FBytes& raw)
{
    // compress reads size as the room in the buffer and writes back the length it used. The buffer
    // starts at zlib's worst case and is cut afterwards, or the IDAT chunk would carry unused
    // bytes behind the compressed stream.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    FBytes packed(size);
    EXPECT_EQ(compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(size);
    return packed;
}

FBytes BuildPng(const FHandMadePng& png)
{
    FBytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    FBytes header = BigEndian32(png.Width, png.Height);
    header.insert(header.end(), {png.Depth, png.ColourType, 0, 0, png.Interlace});
    AppendChunk(file, "IHDR", header);
    // PNG wants the palette before tRNS and both before the image data. An empty field leaves its
    // chunk out altogether, which is how the palette picture without a palette is made.
    if (!png.Palette.empty())
        AppendChunk(file, "PLTE", png.Palette);
    if (!png.Transparency.empty())
        AppendChunk(file, "tRNS", png.Transparency);
    AppendChunk(file, "IDAT", Compress(png.Rows));
    AppendChunk(file, "IEND", {});
    return file;
}

// The byte count is not checked against the sides; PicturesThatCannotBeWritten relies on that to
// make pictures whose count is wrong.
FRgbaImage Rgba(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> pixels)
{
    return FRgbaImage{width, height, std::move(pixels)};
}

TEST(PngImage, WrittenPicturesReadBackUnchanged)
{
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {17, 9}, {64, 1}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const FRgbaImage picture = Support::MakePicture(width, height);
        const TResult<FBytes> file = EncodePng(picture);
        ASSERT_TRUE(file) << file.ErrorText();
        const TResult<FRgbaImage> read = DecodePng(*file, Small);
        ASSERT_TRUE(read) << read.ErrorText();
        EXPECT_EQ(*read, picture);
    }
}

TEST(PngImage, EveryColourTypeAndDepthBecomesRgba)
{
    struct FCase
    {
        const char* Name;
        FHandMadePng Png;
        FRgbaImage Expected;
    };
    // Each case is one row that starts with filter byte 0, and small samples are packed from the
    // high bits down. Grey is stretched to 255: the 2-bit byte 0b01110000 holds 1 and 3, so 1 x
    // 255 / 3 gives 85 and 3 gives 255; the 4-bit 0x3C gives 3 x 17 = 51 and 12 x 17 = 204. The
    // 2-bit palette byte 0b00011000 holds the indices 0, 1, 2 and two bits of padding; with alphas
    // for the first two entries, the third stays opaque.
    const std::vector<FCase> cases = {
        {"grey of 1 bit: 1 0 1",
         {3, 1, 1, 0, 0, {}, {}, {0, 0b10100000}},
         Rgba(3, 1, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255})},
        {"grey of 1 bit with a tRNS key of 0 (ImageMagick's scaled sheet)",
         {3, 1, 1, 0, 0, {}, {0, 0}, {0, 0b10100000}},
         Rgba(3, 1, {255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255})},
        {"grey of 2 bits",
         {2, 1, 2, 0, 0, {}, {}, {0, 0b01110000}},
         Rgba(2, 1, {85, 85, 85, 255, 255, 255, 255, 255})},
        {"grey of 4 bits",
         {2, 1, 4, 0, 0, {}, {}, {0, 0x3C}},
         Rgba(2, 1, {51, 51, 51, 255, 204, 204, 204, 255})},
        {"grey of 16 bits, scaled",
         {1, 1, 16, 0, 0, {}, {}, {0, 0x80, 0x80}},
         Rgba(1, 1, {128, 128, 128, 255})},
        {"grey with alpha", {1, 1, 8, 4, 0, {}, {}, {0, 90, 40}}, Rgba(1, 1, {90, 90, 90, 40})},
        {"grey with alpha of 16 bits",
         {1, 1, 16, 4, 0, {}, {}, {0, 0xFF, 0xFF, 0x00, 0x00}},
         Rgba(1, 1, {255, 255, 255, 0})},
        {"RGB, opaque", {1, 1, 8, 2, 0, {}, {}, {0, 1, 2, 3}}, Rgba(1, 1, {1, 2, 3, 255})},
        {"RGB with a tRNS colour",
         {2, 1, 8, 2, 0, {}, {0, 1, 0, 2, 0, 3}, {0, 1, 2, 3, 4, 5, 6}},
         Rgba(2, 1, {1, 2, 3, 0, 4, 5, 6, 255})},
        {"RGBA of 16 bits (PNG64)",
         {1, 1, 16, 6, 0, {}, {}, {0, 0xFF, 0xFF, 0, 0, 0x80, 0x00, 0x00, 0x00}},
         Rgba(1, 1, {255, 0, 128, 0})},
        {"palette of 2 bits with palette alphas",
         {3, 1, 2, 3, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 200}, {0, 0b00011000}},
         Rgba(3, 1, {10, 20, 30, 0, 40, 50, 60, 200, 70, 80, 90, 255})},
        {"palette of 8 bits without alphas",
         {2, 1, 8, 3, 0, {1, 2, 3, 4, 5, 6}, {}, {0, 1, 0}},
         Rgba(2, 1, {4, 5, 6, 255, 1, 2, 3, 255})},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TResult<FRgbaImage> read = DecodePng(BuildPng(c.Png), Small);
        ASSERT_TRUE(read) << read.ErrorText();
        EXPECT_EQ(*read, c.Expected);
    }
}

TEST(PngImage, InterlacedPicturesReadWhole)
{
    // An 8 x 8 grey picture in the seven passes of Adam7, each pass's pixels its pass number x 30.
    constexpr int passStartX[] = {0, 4, 0, 2, 0, 1, 0};
    // Rows and columns start and step separately: pass 3 takes columns 0 and 4 of row 4, while
    // pass 7 takes all eight columns of rows 1, 3, 5 and 7.
    constexpr int passStartY[] = {0, 0, 4, 0, 2, 0, 1};
    constexpr int passStepX[] = {8, 8, 4, 4, 2, 2, 1};
    constexpr int passStepY[] = {8, 8, 8, 4, 4, 2, 2};
    FHandMadePng png{8, 8, 8, 0, 1, {}, {}, {}};
    std::vector<std::uint8_t> expected(8 * 8 * 4);
    for (int pass = 0; pass < 7; ++pass)
        for (int y = passStartY[pass]; y < 8; y += passStepY[pass])
        {
            // In an interlaced file every row of every pass has a filter byte of its own, so this
            // picture has 15 of them beside its 64 pixels.
            png.Rows.push_back(0);
            for (int x = passStartX[pass]; x < 8; x += passStepX[pass])
            {
                const auto value = static_cast<std::uint8_t>(30 * (pass + 1));
                png.Rows.push_back(value);
                const std::size_t at = static_cast<std::size_t>(y * 8 + x) * 4;
                expected[at] = expected[at + 1] = expected[at + 2] = value;
                expected[at + 3] = 255;
            }
        }
    const TResult<FRgbaImage> read = DecodePng(BuildPng(png), Small);
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(*read, Rgba(8, 8, expected));
}

TEST(PngImage, RefusedFilesSayWhy)
{
    const FBytes good = *EncodePng(Support::MakePicture(4, 3));
    FBytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    FBytes badCrc = good;
    // IEND fills the last 12 bytes and the CRC of the chunk before it four more, so 20 from the
    // end is in that chunk's data. Flipping a bit there leaves the stored CRC unmatched.
    badCrc[good.size() - 20] ^= 0x40; // inside the image data
    // Four rows of image data behind a header that states two: more than the picture holds.
    const FHandMadePng tall{2, 4, 8, 0, 0, {}, {}, {0, 1, 2, 0, 3, 4, 0, 5, 6, 0, 7, 8}};
    FHandMadePng stated = tall;
    stated.Height = 2;
    // Shows that the four rows are sound by themselves, so the refusal below can come from the
    // stated height alone.
    ASSERT_TRUE(DecodePng(BuildPng(tall), Small)) << "the four rows as a picture of four";

    struct FCase
    {
        const char* Name;
        FBytes File;
        FPngLimits Limits;
        std::string Error; // whole, or the start of one ending in libpng's text
        bool Prefix = false;
    };
    // The 66 zero bytes are a filter byte and 65 pixels, so that file is whole and just its width
    // is too much. The 3345-row file carries no rows at all and must still get the size message,
    // so the limits have to be checked before the image data is read.
    const std::vector<FCase> cases = {
        {"nothing", {}, Small, "the picture is not a PNG"},
        {"a text file", Support::ToBytes("font.png is not here"), Small, "the picture is not a PNG"},
        {"wider than the limits", BuildPng({65, 1, 8, 0, 0, {}, {}, FBytes(66, 0)}), Small,
         "the PNG is 65 x 1 pixels, more than the 64 x 64 it may be"},
        {"taller than the limits", BuildPng({1, 3345, 1, 0, 0, {}, {}, {}}), FPngLimits{3072, 3344},
         "the PNG is 1 x 3345 pixels, more than the 3072 x 3344 it may be"},
        {"a zero width", BuildPng({0, 1, 8, 0, 0, {}, {}, {0}}), Small, "the PNG is damaged: ", true},
        {"cut in half", cut, Small, "the PNG is damaged: ", true},
        {"a broken CRC in the image data", badCrc, Small, "the PNG is damaged: ", true},
        {"image data past the stated size", BuildPng(stated), Small, "the PNG is damaged: ", true},
        {"a palette picture without its palette", BuildPng({1, 1, 8, 3, 0, {}, {}, {0, 0}}), Small,
         "the PNG is damaged: ", true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TResult<FRgbaImage> read = DecodePng(c.File, c.Limits);
        ASSERT_TRUE(read.HasError());
        if (c.Prefix)
        {
            EXPECT_EQ(read.ErrorText().substr(0, c.Error.size()), c.Error) << read.ErrorText();
            // A bare prefix would pass the comparison above; the length shows that a reason comes
            // after it.
            EXPECT_GT(read.ErrorText().size(), c.Error.size()) << "libpng's reason follows";
        }
        else
            EXPECT_EQ(read.ErrorText(), c.Error);
    }
}

TEST(PngImage, PicturesThatCannotBeWritten)
{
    // The needed count is width x height x 4, so 2 x 1 wants 8 bytes and 1 x 1 wants 4: too few
    // and too many are both refused. For -1 x -4 the product is 16 and matches the bytes, so the
    // sign of the sides has to be checked apart from the count.
    const std::vector<std::pair<FRgbaImage, std::string>> cases = {
        {Rgba(0, 13, {}), "a picture of 0 x 13 pixels with 0 bytes cannot be written as a PNG"},
        {Rgba(2, 1, {1, 2, 3, 4}), "a picture of 2 x 1 pixels with 4 bytes cannot be written as a PNG"},
        {Rgba(1, 1, {1, 2, 3, 4, 5}), "a picture of 1 x 1 pixels with 5 bytes cannot be written as a PNG"},
        {Rgba(-1, -4, std::vector<std::uint8_t>(16)),
         "a picture of -1 x -4 pixels with 16 bytes cannot be written as a PNG"},
    };
    for (const auto& [image, error] : cases)
        EXPECT_EQ(EncodePng(image).ErrorText(), error);
}

TEST(PngImageFiles, WrittenAndReadWithTheirPathInEveryError)
{
    Support::FTempFolder folder;
    const fs::path path = folder / "font" / "font.png";
    const FRgbaImage picture = Support::MakePicture(5, 7);
    // This result is true when it holds an error, the other way round from TResult, which is true
    // when it holds a value.
    ASSERT_FALSE(WritePngFile(path, picture));
    const TResult<FRgbaImage> read = ReadPngFile(path, Small);
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(*read, picture);
    EXPECT_FALSE(fs::exists(path.string() + ".new"));

    EXPECT_EQ(ReadPngFile(folder / "none.png", Small).ErrorText(),
              "cannot read the picture " + (folder / "none.png").string() + ": there is no such file");
    const fs::path text = folder.WriteText("text.png", "hello");
    EXPECT_EQ(ReadPngFile(text, Small).ErrorText(),
              "cannot read the picture " + text.string() + ": the picture is not a PNG");

    // A sparse file past the bound is refused before anything is read.
    const fs::path huge = folder / "huge.png";
    folder.Write("huge.png", *EncodePng(picture));
    // 64 << 20 is 67,108,864, so the file is one byte past the bound. It still begins with a real
    // PNG, so the size is what gets it refused and not its first bytes.
    fs::resize_file(huge, (std::uint64_t{64} << 20) + 1);
    EXPECT_EQ(ReadPngFile(huge, Small).ErrorText(), "cannot read the picture " + huge.string() +
                                                        ": the file " + huge.string() +
                                                        " is too large: 67108865 bytes, more than 67108864");

    EXPECT_EQ(WritePngFile(folder / "empty.png", FRgbaImage{}).ErrorText(),
              "cannot write the picture " + (folder / "empty.png").string() +
                  ": a picture of 0 x 0 pixels with 0 bytes cannot be written as a PNG");
}

// What ImageMagick makes of a file: its pixels as 8-bit RGBA.
std::vector<std::uint8_t> MagickRgba(const Support::FImageMagick& magick, const fs::path& path)
{
    // The rgba:- output is bare samples on standard output with no header, and depth 8 brings
    // 16-bit forms down to one byte a sample, so it compares directly with the Pixels of an
    // FRgbaImage.
    const Support::FToolRun run = magick.RunConvert({path.string(), "-depth", "8", "rgba:-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    return std::vector<std::uint8_t>(run.Output.begin(), run.Output.end());
}

TEST(PngToolCrossChecks, ImageMagicksFormsReadAsImageMagickReadsThem)
{
    const std::optional<Support::FImageMagick> magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick is missing";
    Support::FTempFolder folder;
    // Opaque and clear pixels in few colours, so that every form below can hold the picture.
    FRgbaImage picture = Support::MakePicture(13, 11);
    for (std::size_t i = 0; i < picture.Pixels.size(); i += 4)
    {
        // The colours repeat every five pixels: 0 and 1 are opaque white, 2 and 3 clear black, 4
        // opaque black. Rows of 13 shift the pattern by three from one row to the next.
        const bool ink = (i / 4) % 5 < 2;
        for (std::size_t k = 0; k < 3; ++k)
            picture.Pixels[i + k] = ink ? 255 : 0;
        picture.Pixels[i + 3] = ink ? 255 : (i / 4) % 5 == 4 ? 255 : 0;
    }
    const fs::path source = folder / "source.png";
    ASSERT_FALSE(WritePngFile(source, picture));

    // The last string of a form is the output prefix and those before it are options, so a form
    // must not be empty.
    const std::vector<std::vector<std::string>> forms = {
        {"PNG8:"},
        {"PNG24:"},
        {"PNG32:"},
        {"PNG48:"},
        {"PNG64:"},
        {"-define", "png:color-type=0", "-define", "png:bit-depth=1", "PNG:"},
        {"-define", "png:color-type=4", "PNG:"},
        {"-interlace", "PNG", "PNG:"},
        {"-sample", "200%", "PNG:"},
        {"-colorspace", "Gray", "PNG:"},
    };
    for (std::size_t i = 0; i < forms.size(); ++i)
    {
        std::vector<std::string> arguments = {source.string()};
        arguments.insert(arguments.end(), forms[i].begin(), forms[i].end() - 1);
        const fs::path made = folder / ("form" + std::to_string(i) + ".png");
        arguments.push_back(forms[i].back() + made.string());
        SCOPED_TRACE(arguments.back());
        const Support::FToolRun run = magick->RunConvert(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const TResult<FRgbaImage> read = ReadPngFile(made, Small);
        ASSERT_TRUE(read) << read.ErrorText();
        // The comparison is with ImageMagick's reading of the made file, not with the source,
        // since a form may change the picture: the 200% sample has 26 x 22 pixels, still within
        // Small.
        EXPECT_EQ(read->Pixels, MagickRgba(*magick, made));
    }
}

TEST(PngToolCrossChecks, WrittenFilesPassPngcheckAndImageMagick)
{
    Support::FTempFolder folder;
    const fs::path path = folder / "picture.png";
    const FRgbaImage picture = Support::MakePicture(31, 7);
    ASSERT_FALSE(WritePngFile(path, picture));

    const std::optional<fs::path> pngcheck = Support::FindTool("pngcheck");
    const std::optional<Support::FImageMagick> magick = Support::FindImageMagick();
    if (!pngcheck && !magick)
        GTEST_SKIP() << "pngcheck and ImageMagick are missing";
    if (pngcheck)
    {
        const Support::FToolRun run = Support::RunTool(*pngcheck, {"-v", path.string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
        EXPECT_NE(run.Output.find("No errors detected"), std::string::npos) << run.Output;
    }
    if (magick)
    {
        const Support::FToolRun size = magick->RunIdentify({"-format", "%w %h %A", path.string()});
        ASSERT_EQ(size.ExitCode, 0) << size.Errors;
        EXPECT_EQ(size.Output, "31 7 True");
        EXPECT_EQ(MagickRgba(*magick, path), picture.Pixels);
    }
    // The skip comes after the checks of the tool that was found, so a failure there still counts.
    // With both tools missing the test has already returned above.
    if (!pngcheck)
        GTEST_SKIP() << "pngcheck is missing: only ImageMagick read the file";
    if (!magick)
        GTEST_SKIP() << "ImageMagick is missing: only pngcheck read the file";
}

} // namespace
} // namespace Varnoth
