// The picture files of texture packs: each format told from its bytes, BMP and TGA files of every form
// read back as their picture, damaged and lying files refused with their reason (and huge ones before any
// pixel memory is taken), and ImageMagick's PNG, JPEG, BMP and TGA files read as ImageMagick reads them.

#include "core/assets/PackPictureFormats.h"

#include "core/assets/PngImage.h"
#include "tests/support/assets/PictureFileWriters.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;
namespace fs = std::filesystem;

// The pixel limit handed to the decoders: 65536, the number that the "more than 65536" errors
// below repeat. Changing it changes those texts.
constexpr std::uint64_t Budget = std::uint64_t{1} << 16;

// The expected result for forms that store no alpha. The picture is taken by value, so the
// caller's own keeps its alpha; the loop starts at byte 3 and steps by 4 to touch alpha bytes
// only.
FRgbaImage Opaque(FRgbaImage image)
{
    for (std::size_t i = 3; i < image.Pixels.size(); i += 4)
        image.Pixels[i] = 255;
    return image;
}

// A picture of few colours in runs, for palettes and run-length packets.
FRgbaImage MakeBands(std::int32_t width, std::int32_t height)
{
    FRgbaImage image{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            // Three neighbouring pixels share a band and each row starts one band later: row 0
            // goes 0, 0, 0, 1, 1, 1, 2 and row 2 starts with band 2. That gives at most four
            // colours, and band 2 is the clear one.
            const auto band = static_cast<std::uint8_t>((x / 3 + y) % 4);
            image.Pixels.insert(image.Pixels.end(), {static_cast<std::uint8_t>(band * 80), 40,
                                                     static_cast<std::uint8_t>(255 - band * 60),
                                                     static_cast<std::uint8_t>(band == 2 ? 0 : 255)});
        }
    return image;
}

// The header of a baseline JPEG up to its first scan: enough for its size to be read.
FBytes JpegHeader(std::uint16_t width, std::uint16_t height, std::uint8_t components)
{
    // JPEG stores its numbers high byte first and the height before the width. The segment length
    // counts its own two bytes: 8 + 3 * 3 = 17 for three components.
    FBytes file = {0xFF,
                   0xD8,
                   0xFF,
                   0xC0,
                   0,
                   static_cast<std::uint8_t>(8 + 3 * components),
                   8,
                   static_cast<std::uint8_t>(height >> 8),
                   static_cast<std::uint8_t>(height),
                   static_cast<std::uint8_t>(width >> 8),
                   static_cast<std::uint8_t>(width),
                   components};
    // Each component has its number, sampling factors of 1 x 1 and quantisation table 0. That
    // table is never defined here, so the size can be read but the pixels cannot be decoded.
    for (std::uint8_t c = 1; c <= components; ++c)
        file.insert(file.end(), {c, 0x11, 0});
    // The scan header also counts its own length bytes, 6 + 2 * 3 = 12 for three components. It
    // names Huffman tables that are not in the file either.
    file.insert(file.end(), {0xFF, 0xDA, 0, static_cast<std::uint8_t>(6 + 2 * components), components});
    for (std::uint8_t c = 1; c <= components; ++c)
        file.insert(file.end(), {c, 0});
    // The scan covers coefficients 0 to 63, and the end marker follows at once with no picture
    // data between.
    file.insert(file.end(), {0, 63, 0, 0xFF, 0xD9});
    return file;
}

// A function that returns a value cannot use ASSERT, so a failed encode is recorded by EXPECT and
// empty bytes are returned, which the calling test then trips over as well.
FBytes PngOf(const FRgbaImage& image)
{
    TResult<FBytes> png = EncodePng(image);
    EXPECT_TRUE(png) << png.ErrorText();
    return png ? *png : FBytes{};
}

// Returns a changed copy, so one good file can serve many cases and calls can be nested to change
// two fields. The value is written low byte first, as BMP and TGA store theirs; for a PNG field
// the caller has to pass it byte-swapped.
FBytes Patched(FBytes bytes, std::size_t at, std::uint32_t value, std::size_t width = 4)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// A success gives the word "decoded", which matches no expected error, so a damaged file that is
// accepted shows up as a plain text mismatch.
std::string DecodeError(const FBytes& bytes, EPackPictureFormat format, std::uint64_t maxPixels = Budget)
{
    const TResult<FRgbaImage> image = DecodePackPictureBytes(bytes, format, maxPixels);
    return image ? std::string("decoded") : std::string(image.ErrorText());
}

TEST(PackPictureFormats, EachFormatIsToldFromItsBytes)
{
    const FRgbaImage picture = MakePicture(3, 2);
    // The starting point for most of the TGA cases: they change one header field each, so the
    // field named in the case decides the answer.
    const FBytes tga = WriteTga(picture, {.Bits = 24, .RunLength = true});
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::optional<EPackPictureFormat> Format;
    };
    // TGA has no signature at its start, so it can be recognised only by header fields that make
    // sense together. The near misses matter for that reason: a type, depth or side that the
    // decoder would refuse must give no format at all, or other data could be taken for a TGA.
    const std::vector<FCase> cases = {
        {"PNG", PngOf(picture), EPackPictureFormat::Png},
        {"JPEG", JpegHeader(4, 4, 3), EPackPictureFormat::Jpeg},
        {"BMP", WriteBmp(picture), EPackPictureFormat::Bmp},
        {"TGA raw 32-bit", WriteTga(picture), EPackPictureFormat::Tga},
        {"TGA run-length 24-bit", tga, EPackPictureFormat::Tga},
        {"TGA with an unused colour map", Patched(tga, TgaColourMapTypeAt, 1, 1), EPackPictureFormat::Tga},
        {"nothing", {}, std::nullopt},
        {"a PNG signature cut short", {0x89, 'P', 'N', 'G'}, std::nullopt},
        {"FF D8 without FF", {0xFF, 0xD8, 0x00, 0x00}, std::nullopt},
        {"text", ToBytes("not a picture, just words"), std::nullopt},
        {"TGA header of 17 bytes", FBytes(tga.begin(), tga.begin() + 17), std::nullopt},
        {"TGA colour-mapped (type 1)", Patched(tga, TgaImageTypeAt, 1, 1), std::nullopt},
        {"TGA grey (type 3)", Patched(tga, TgaImageTypeAt, 3, 1), std::nullopt},
        {"TGA colour map type 2", Patched(tga, TgaColourMapTypeAt, 2, 1), std::nullopt},
        {"TGA of 16 bits", Patched(tga, TgaDepthAt, 16, 1), std::nullopt},
        {"TGA of width 0", Patched(tga, TgaWidthAt, 0, 2), std::nullopt},
        {"TGA of height 0", Patched(tga, TgaHeightAt, 0, 2), std::nullopt},
    };
    // EXPECT and the case name let the remaining cases run after a mismatch.
    for (const FCase& c : cases)
        EXPECT_EQ(DetectPackPictureFormat(c.Bytes), c.Format) << c.Name;
}

TEST(PackPictureFormats, BmpFilesOfEveryFormReadBack)
{
    struct FCase
    {
        const char* Name;
        FBmpOptions Options;
        FRgbaImage Picture;
    };
    // Widths of 1, 5 and 7 pad the 24- and 8-bit rows.
    const std::vector<FCase> cases = {
        {"24-bit bottom-up", {.Bits = 24}, Opaque(MakePicture(5, 3))},
        {"24-bit top-down", {.Bits = 24, .TopDown = true}, Opaque(MakePicture(7, 4))},
        {"24-bit of one pixel", {.Bits = 24}, Opaque(MakePicture(1, 1))},
        {"24-bit with a V5 header", {.Bits = 24, .InfoHeaderBytes = 124}, Opaque(MakePicture(5, 2))},
        {"32-bit bottom-up", {.Bits = 32}, MakePicture(5, 3)},
        {"32-bit top-down", {.Bits = 32, .TopDown = true}, MakePicture(3, 5)},
        {"32-bit masks after a 40-byte header", {.Bits = 32, .BitFields = true}, Opaque(MakePicture(4, 3))},
        {"32-bit masks in a V4 header, top-down",
         {.Bits = 32, .TopDown = true, .InfoHeaderBytes = 108, .BitFields = true},
         MakePicture(4, 3)},
        {"32-bit masks in a V5 header",
         {.Bits = 32, .InfoHeaderBytes = 124, .BitFields = true},
         MakePicture(6, 2)},
        {"8-bit palette bottom-up", {.Bits = 8}, Opaque(MakeBands(7, 3))},
        {"8-bit palette top-down", {.Bits = 8, .TopDown = true}, Opaque(MakeBands(5, 4))},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FBytes file = WriteBmp(c.Picture, c.Options);
        // A top-down BMP states its height as a negative number. The size must still come out
        // positive, as 3 x 5 and not 3 x -5, and agree with the decoded picture.
        EXPECT_EQ(ReadPackPictureSize(file, EPackPictureFormat::Bmp).Value(),
                  (FPictureSize{c.Picture.Width, c.Picture.Height}));
        const TResult<FRgbaImage> read = DecodePackPictureBytes(file, EPackPictureFormat::Bmp, Budget);
        ASSERT_TRUE(read) << read.ErrorText();
        EXPECT_EQ(*read, c.Picture);
    }
}

TEST(PackPictureFormats, BmpStoresBlueGreenRedAndAnAllClearAlphaMeansOpaque)
{
    const FRgbaImage red{1, 1, {255, 0, 0, 255}};
    const FBytes file = WriteBmp(red, {.Bits = 24});
    // The pixels start at 54, after 14 bytes of file header and 40 of information header. Reading
    // the bytes themselves matters, since a writer and a reader that both swapped red and blue
    // would still agree with each other.
    EXPECT_EQ(FBytes(file.begin() + 54, file.begin() + 57), (FBytes{0, 0, 255}));
    EXPECT_EQ(DecodeBmp(file, Budget).Value(), red);

    // A 32-bit file whose fourth bytes are all 0 is opaque; one with any alpha keeps its clear pixels.
    const FRgbaImage unused{2, 1, {10, 20, 30, 0, 40, 50, 60, 0}};
    EXPECT_EQ(DecodeBmp(WriteBmp(unused, {.Bits = 32}), Budget).Value(),
              (FRgbaImage{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}}));
    // A single alpha of 1 is enough to make the fourth bytes count as alpha, so the first pixel
    // stays clear.
    const FRgbaImage mixed{2, 1, {10, 20, 30, 0, 40, 50, 60, 1}};
    EXPECT_EQ(DecodeBmp(WriteBmp(mixed, {.Bits = 32}), Budget).Value(), mixed);
    // Masks without an alpha mask make every pixel opaque, whatever the fourth byte holds.
    FBytes noAlphaMask = WriteBmp(mixed, {.Bits = 32, .InfoHeaderBytes = 124, .BitFields = true});
    // The masks are four bytes each in the order red, green, blue, alpha, so the alpha mask is 12
    // bytes after the first.
    noAlphaMask = Patched(noAlphaMask, BmpMasksAt + 12, 0);
    EXPECT_EQ(DecodeBmp(noAlphaMask, Budget).Value(), (FRgbaImage{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}}));
}

TEST(PackPictureFormats, DamagedAndLyingBmpFilesAreRefused)
{
    // Five pixels of 3 bytes are 15, padded to rows of 16. With the 54 bytes of headers the file
    // is 54 + 3 * 16 = 102 bytes long, the end that the errors below name.
    const FBytes bmp24 = WriteBmp(Opaque(MakePicture(5, 3)), {.Bits = 24});
    // The four band colours take 16 bytes of palette and each row of 5 is padded to 8, so the file
    // is 54 + 16 + 3 * 8 = 94 bytes long. Stating 200 colours would need 800 bytes of palette.
    const FBytes bmp8 = WriteBmp(Opaque(MakeBands(5, 3)), {.Bits = 8});
    // The headers take 14 + 124 = 138 bytes and the masks lie inside them, so a cut at byte 60
    // must be caught before any mask is read.
    const FBytes v5 = WriteBmp(MakePicture(2, 2), {.Bits = 32, .InfoHeaderBytes = 124, .BitFields = true});
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::string Error;
    };
    // The texts also fix the order of the checks: the sides of 100000 are refused by the budget
    // although their rows would pass the end of the file too. A pixel offset of 60 fails because
    // 60 + 48 is 108, past 102. The offset 0xFFFFFFF0 plus 48 would wrap round to 32 in 32 bits
    // and look valid, so the sum needs a wider type. The most negative height has no positive
    // counterpart in 32 bits and is refused as a size instead of being taken as top-down.
    const std::vector<FCase> cases = {
        {"no BM", Patched(bmp24, 0, 'X', 1), "the picture is not a BMP"},
        {"an OS/2 header", Patched(bmp24, BmpInfoHeaderBytesAt, 12),
         "the BMP has an information header of 12 bytes, not one of 40, 52, 56, 108 or 124"},
        {"cut inside the information header", FBytes(bmp24.begin(), bmp24.begin() + 40),
         "the BMP ends at byte 40 inside its headers of 54 bytes"},
        {"cut inside the V5 masks", FBytes(v5.begin(), v5.begin() + 60),
         "the BMP ends at byte 60 inside its headers of 138 bytes"},
        {"width 0", Patched(bmp24, BmpWidthAt, 0), "the BMP states a size of 0 x 3 pixels"},
        {"negative width", Patched(bmp24, BmpWidthAt, static_cast<std::uint32_t>(-5)),
         "the BMP states a size of -5 x 3 pixels"},
        {"height 0", Patched(bmp24, BmpHeightAt, 0), "the BMP states a size of 5 x 0 pixels"},
        {"the most negative height", Patched(bmp24, BmpHeightAt, 0x80000000u),
         "the BMP states a size of 5 x -2147483648 pixels"},
        {"2 planes", Patched(bmp24, BmpPlanesAt, 2, 2), "the BMP has 2 planes, not 1"},
        {"16 bits", Patched(bmp24, BmpBitsAt, 16, 2), "the BMP has 16 bits a pixel, not 1, 4, 8, 24 or 32"},
        {"run-length 8-bit", Patched(bmp8, BmpCompressionAt, 1),
         "the BMP is compressed (method 1), which is not read"},
        {"masks of 24 bits", Patched(bmp24, BmpCompressionAt, 3),
         "the BMP is compressed (method 3), which is not read"},
        {"masks of 5-6-5", Patched(v5, BmpMasksAt, 0xF800),
         "the BMP's colour masks are not of 8-bit samples in the order blue, green, red, alpha"},
        {"a palette of 300 colours", Patched(bmp8, BmpColoursUsedAt, 300),
         "the BMP's palette has 300 colours, more than 256"},
        {"a palette past the end", Patched(bmp8, BmpColoursUsedAt, 200),
         "the BMP ends at byte 94 inside its palette of 200 colours"},
        {"a colour past the palette", Patched(bmp8, BmpColoursUsedAt, 1),
         "the BMP's pixel 0, 2 is colour 2 of a palette of 1"},
        {"pixels past the end", Patched(bmp24, BmpPixelOffsetAt, 60),
         "the BMP's 3 rows of 16 bytes from byte 60 pass its end at byte 102"},
        {"pixels from past the end", Patched(bmp24, BmpPixelOffsetAt, 0xFFFFFFF0u),
         "the BMP's 3 rows of 16 bytes from byte 4294967280 pass its end at byte 102"},
        {"a height that lies", Patched(bmp24, BmpHeightAt, 4),
         "the BMP's 4 rows of 16 bytes from byte 54 pass its end at byte 102"},
        {"the last row cut", FBytes(bmp24.begin(), bmp24.end() - 1),
         "the BMP's 3 rows of 16 bytes from byte 54 pass its end at byte 101"},
        {"huge sides refused by the budget", Patched(Patched(bmp24, BmpWidthAt, 100000), BmpHeightAt, 100000),
         "the picture is 100000 x 100000 pixels, more than 65536"},
    };
    for (const FCase& c : cases)
    {
        // The entry that takes a format and the BMP decoder itself must give the same text, so
        // neither may add to the reason or check in another order.
        EXPECT_EQ(DecodeError(c.Bytes, EPackPictureFormat::Bmp), c.Error) << c.Name;
        EXPECT_EQ(DecodeBmp(c.Bytes, Budget).ErrorText(), c.Error) << c.Name;
    }

    // Every cut of the file is refused, whichever field it ends in.
    for (const FBytes& file : {bmp24, bmp8, v5})
        for (std::size_t size = 0; size < file.size(); ++size)
            EXPECT_FALSE(
                DecodeBmp(FBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)), Budget))
                << size;

    // Sides whose rows would need more than 2^64 bytes, and a budget of everything: refused by the count
    // of what the file holds, with no pixel memory taken.
    const FBytes widest = Patched(Patched(bmp24, BmpWidthAt, 0x7FFFFFFF), BmpHeightAt, 0x7FFFFFFF);
    // The budget is the largest 64-bit number and refuses nothing, so this error comes from a
    // separate limit on what can be held.
    EXPECT_EQ(DecodeBmp(widest, std::numeric_limits<std::uint64_t>::max()).ErrorText(),
              "the picture is 2147483647 x 2147483647 pixels, more than can be held");
    const FBytes wide = Patched(bmp24, BmpWidthAt, 0x7FFFFFFF);
    // A row is 2147483647 * 3 = 6442450941 bytes, rounded up to 6442450944 for the padding. That
    // does not fit 32 bits, so a narrower row size would wrap and could pass the check against the
    // file's end.
    EXPECT_EQ(DecodeBmp(wide, std::numeric_limits<std::uint64_t>::max()).ErrorText(),
              "the BMP's 3 rows of 6442450944 bytes from byte 54 pass its end at byte 102");
}

TEST(PackPictureFormats, TgaFilesOfEveryFormReadBack)
{
    const FRgbaImage picture = MakePicture(7, 5);
    // Runs of three equal pixels give the run-length writer something to pack; a width of 9 makes
    // each row three whole bands.
    const FRgbaImage bands = MakeBands(9, 4);
    struct FCase
    {
        const char* Name;
        FTgaOptions Options;
        FRgbaImage Picture;
    };
    // The id text stands between the header and the pixels, so the cases with an id fail if the
    // reader takes byte 18 as the start of the pixels regardless.
    const std::vector<FCase> cases = {
        {"32-bit raw from the bottom", {.Bits = 32}, picture},
        {"32-bit raw from the top", {.Bits = 32, .TopDown = true}, picture},
        {"24-bit raw from the bottom", {.Bits = 24}, picture},
        {"24-bit raw from the top, with an id",
         {.Bits = 24, .TopDown = true, .Id = "made by a test"},
         picture},
        {"32-bit runs from the bottom", {.Bits = 32, .RunLength = true}, bands},
        {"32-bit runs from the top", {.Bits = 32, .RunLength = true, .TopDown = true}, bands},
        {"24-bit runs from the bottom, with an id", {.Bits = 24, .RunLength = true, .Id = "x"}, bands},
        {"24-bit runs of raw pixels from the top", {.Bits = 24, .RunLength = true, .TopDown = true}, picture},
        {"one run of 128 pixels over many rows",
         {.Bits = 32, .RunLength = true},
         FRgbaImage{16, 8,
                    []
                    {
                        // A packet's count byte has seven bits for the count less one, so 128 is
                        // the longest run. With rows of 16 pixels it covers all eight rows, and a
                        // reader that ends packets at the end of a row would lose its place.
                        std::vector<std::uint8_t> p;
                        for (int i = 0; i < 128; ++i)
                            p.insert(p.end(), {1, 2, 3, 4});
                        return p;
                    }()}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FBytes file = WriteTga(c.Picture, c.Options);
        EXPECT_EQ(ReadPackPictureSize(file, EPackPictureFormat::Tga).Value(),
                  (FPictureSize{c.Picture.Width, c.Picture.Height}));
        const TResult<FRgbaImage> read = DecodePackPictureBytes(file, EPackPictureFormat::Tga, Budget);
        ASSERT_TRUE(read) << read.ErrorText();
        // The table holds pictures with their alpha, and a 24-bit file drops it, so the expected
        // picture is made opaque here.
        EXPECT_EQ(*read, c.Options.Bits == 24 ? Opaque(c.Picture) : c.Picture);
    }
}

TEST(PackPictureFormats, TgaOriginsColourMapsAndAlphaBits)
{
    const FRgbaImage picture{3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    // Descriptor bit 4: the rows run from the right.
    const FBytes fromRight = Patched(WriteTga(picture), TgaDescriptorAt, 0x08 | 0x10, 1);
    EXPECT_EQ(DecodeTga(fromRight, Budget).Value(),
              (FRgbaImage{3, 1, {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}}));

    // An unused colour map of two 24-bit entries comes before the pixels and is skipped.
    FBytes mapped = WriteTga(picture);
    mapped[TgaColourMapTypeAt] = 1;
    // Bytes 5 and 6 hold the number of map entries and byte 7 the bits of each, so 2 entries of 24
    // bits take 6 bytes, just what is inserted after the header. If these numbers and the
    // insertion disagree, the pixels are read from the wrong place.
    mapped = Patched(mapped, 5, 2, 2);
    mapped[7] = 24;
    // The filler value is in none of the picture's samples, so any of it read as a pixel shows in
    // the comparison.
    mapped.insert(mapped.begin() + TgaHeaderBytes, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    EXPECT_EQ(DecodeTga(mapped, Budget).Value(), picture);

    // Alphas all clear: kept when the descriptor states 8 alpha bits, opaque when it states none.
    const FRgbaImage clear{2, 1, {1, 2, 3, 0, 4, 5, 6, 0}};
    EXPECT_EQ(DecodeTga(WriteTga(clear), Budget).Value(), clear);
    // The file's bytes are the same as above but for the descriptor, so the stated number of alpha
    // bits alone decides between clear and opaque.
    EXPECT_EQ(DecodeTga(Patched(WriteTga(clear), TgaDescriptorAt, 0, 1), Budget).Value(), Opaque(clear));
}

TEST(PackPictureFormats, DamagedAndLyingTgaFilesAreRefused)
{
    // The file is 18 + 4 * 3 * 3 = 54 bytes long. An id of 255 bytes moves the start of the pixels
    // to 18 + 255 = 273, and a height of 4 asks for 48 bytes of pixels where 36 are left.
    const FBytes raw = WriteTga(MakePicture(4, 3), {.Bits = 24});
    // Two 32-bit pixels: a run of 2 pixels.
    const FBytes runs = WriteTga(FRgbaImage{2, 1, {1, 2, 3, 4, 1, 2, 3, 4}}, {.Bits = 32, .RunLength = true});
    // The cases below rely on this layout: one count byte at 18 and one pixel of four bytes after
    // it, 23 bytes in all. If the writer packed the pixels in another way, the bytes changed next
    // would mean something else, so the test stops here.
    ASSERT_EQ(runs.size(), TgaHeaderBytes + 5);
    FBytes runPastTheEnd = runs;
    // The top bit marks a run and the other seven hold the count less one: 0x82 is a run of 3
    // pixels in a picture that has room for 2.
    runPastTheEnd[TgaHeaderBytes] = 0x82;
    FBytes rawPacketPastTheInput = runs;
    // Without the top bit the packet holds raw pixels: 0x01 promises 2 of them, 8 bytes, and only
    // 4 bytes follow.
    rawPacketPastTheInput[TgaHeaderBytes] = 0x01;
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::string Error;
    };
    // Stating a width of 3 leaves the run of 2 pixels whole but the picture unfinished, which must
    // be an error and not a picture with a blank rest.
    const std::vector<FCase> cases = {
        {"colour-mapped", Patched(raw, TgaImageTypeAt, 1, 1), "a colour-mapped TGA is not read"},
        {"run-length colour-mapped", Patched(raw, TgaImageTypeAt, 9, 1), "a colour-mapped TGA is not read"},
        {"grey", Patched(raw, TgaImageTypeAt, 3, 1),
         "the TGA has pictures of type 3, not 2 or 10 (true colour)"},
        {"colour map type 2", Patched(raw, TgaColourMapTypeAt, 2, 1),
         "the TGA has a colour map of type 2, not 0 or 1"},
        {"16 bits", Patched(raw, TgaDepthAt, 16, 1), "the TGA has 16 bits a pixel, not 24 or 32"},
        {"width 0", Patched(raw, TgaWidthAt, 0, 2), "the TGA states a size of 0 x 3 pixels"},
        {"height 0", Patched(raw, TgaHeightAt, 0, 2), "the TGA states a size of 4 x 0 pixels"},
        {"interleaved rows", Patched(raw, TgaDescriptorAt, 0x40, 1),
         "the TGA's rows are interleaved, which is not read"},
        {"an id past the end", Patched(raw, TgaIdBytesAt, 255, 1),
         "the TGA ends at byte 54 before its pixels at byte 273"},
        {"a height that lies", Patched(raw, TgaHeightAt, 4, 2),
         "the TGA's 16 pixels of 3 bytes from byte 18 pass its end at byte 54"},
        {"a run past the end of the picture", runPastTheEnd,
         "the TGA's packet of 3 pixels at byte 18 passes the end of its 2 pixels"},
        {"a raw packet past the end of the file", rawPacketPastTheInput,
         "the TGA ends at byte 23 inside the packet at byte 18"},
        {"runs that stop short", Patched(runs, TgaWidthAt, 3, 2),
         "the TGA ends at byte 23 after 2 of its 3 pixels"},
        {"huge sides refused by the budget",
         Patched(Patched(runs, TgaWidthAt, 0xFFFF, 2), TgaHeightAt, 0xFFFF, 2),
         "the picture is 65535 x 65535 pixels, more than 65536"},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(DecodeError(c.Bytes, EPackPictureFormat::Tga), c.Error) << c.Name;
        // The TGA decoder called directly must give the same reason as the entry that takes a
        // format.
        EXPECT_EQ(DecodeTga(c.Bytes, Budget).ErrorText(), c.Error) << c.Name;
    }
    // With a budget that lets them through, huge run-length sides are refused by what the packets there
    // are could hold, before any pixel memory is taken.
    EXPECT_EQ(DecodeTga(Patched(Patched(runs, TgaWidthAt, 0xFFFF, 2), TgaHeightAt, 0xFFFF, 2),
                        std::numeric_limits<std::uint64_t>::max())
                  .ErrorText(),
              "the TGA's 5 bytes of packets cannot hold its 4294836225 pixels");

    // Several packets in a row, so that the cuts below fall between packets as well as inside
    // them.
    const FBytes longRuns = WriteTga(MakeBands(9, 4), {.Bits = 32, .RunLength = true});
    // Nothing follows the pixels in these files, so even a cut of the last byte takes picture
    // data. The loop stops before the full length, at which the file would decode.
    for (const FBytes& file : {raw, runs, longRuns})
        for (std::size_t size = 0; size < file.size(); ++size)
            EXPECT_FALSE(
                DecodeTga(FBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)), Budget))
                << size;
}

TEST(PackPictureFormats, PngAndJpegHeadersGiveTheSizeFirst)
{
    const FBytes png = PngOf(MakePicture(6, 4));
    EXPECT_EQ(ReadPngSize(png).Value(), (std::pair<std::uint32_t, std::uint32_t>{6, 4}));
    // The sides come from the PNG's header as unsigned 32-bit numbers and are turned into the
    // picture size type, so both readers are held to the same 6 x 4.
    EXPECT_EQ(ReadPackPictureSize(png, EPackPictureFormat::Png).Value(), (FPictureSize{6, 4}));
    EXPECT_EQ(DecodePackPictureBytes(png, EPackPictureFormat::Png, Budget).Value(), MakePicture(6, 4));
    // The file has no tables and no scan data, so this succeeds only if the size is read without
    // starting to decode.
    EXPECT_EQ(ReadPackPictureSize(JpegHeader(640, 480, 3), EPackPictureFormat::Jpeg).Value(),
              (FPictureSize{640, 480}));

    // PNG numbers are stored high byte first and Patched writes low byte first, so the values
    // below are swapped: 0x0E000000 puts a length of 14 in the file instead of 13, 0x80 puts 2^31,
    // 0x00001000 puts 2^20 and 0x05000000 puts a height of 5. A changed header also breaks its
    // checksum; since the bad sizes are still reported as sizes, they are checked before the
    // checksum.
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        EPackPictureFormat Format;
        std::string Error;
    };
    // A PNG's first chunk has its length at byte 8, its type at 12, and the width and height at 16 and 20.
    const std::vector<FCase> cases = {
        {"a PNG that is not one", Patched(png, 1, 'Q', 1), EPackPictureFormat::Png,
         "the picture is not a PNG"},
        {"a PNG cut inside its header", FBytes(png.begin(), png.begin() + 20), EPackPictureFormat::Png,
         "the PNG has no header chunk"},
        {"a PNG whose first chunk is not IHDR", Patched(png, 12, 'X', 1), EPackPictureFormat::Png,
         "the PNG has no header chunk"},
        {"a PNG header of the wrong length", Patched(png, 8, 0x0E000000), EPackPictureFormat::Png,
         "the PNG has no header chunk"},
        {"a PNG of width 0", Patched(png, 16, 0), EPackPictureFormat::Png,
         "the PNG's header states a size of 0 x 4 pixels"},
        {"a PNG of height 2^31", Patched(png, 20, 0x80), EPackPictureFormat::Png,
         "the PNG's header states a size of 6 x 2147483648 pixels"},
        {"a PNG of 1 << 20 squared", Patched(Patched(png, 16, 0x00001000), 20, 0x00001000),
         EPackPictureFormat::Png, "the picture is 1048576 x 1048576 pixels, more than 65536"},
        {"a PNG whose pixels lie about the size", Patched(png, 20, 0x05000000), EPackPictureFormat::Png,
         "the PNG is damaged: IHDR: CRC error"},
        {"not a JPEG", {0xFF, 0xD8, 0x00}, EPackPictureFormat::Jpeg, "the picture is not a JPEG"},
        {"a JPEG of the largest sides", JpegHeader(65500, 65500, 3), EPackPictureFormat::Jpeg,
         "the picture is 65500 x 65500 pixels, more than 65536"},
        {"a grey JPEG", JpegHeader(4, 4, 1), EPackPictureFormat::Jpeg, "a grey JPEG is not read"},
        {"a JPEG of no frame",
         {0xFF, 0xD8, 0xFF, 0xD9},
         EPackPictureFormat::Jpeg,
         "the JPEG is damaged: JPEG datastream contains no image"},
        {"a JPEG cut in its frame", FBytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8}, EPackPictureFormat::Jpeg,
         "the JPEG is damaged: Premature end of JPEG file"},
        {"a JPEG without tables", JpegHeader(8, 8, 3), EPackPictureFormat::Jpeg, "the JPEG is damaged: "},
    };
    for (const FCase& c : cases)
    {
        const std::string error = DecodeError(c.Bytes, c.Format);
        // Only the start is compared, because the end of a damage report can be the image
        // library's own wording; the JPEG without tables fixes nothing past the colon.
        EXPECT_EQ(error.substr(0, c.Error.size()), c.Error) << c.Name << ": " << error;
    }
}

// ---- ImageMagick's files ----

// What ImageMagick makes of a file, as 8-bit RGBA from the top row. ImageMagick keeps a TGA's rows in the
// order they are stored and notes the origin beside them; -auto-orient turns them the way the origin says,
// as other readers (ffmpeg's) show them.
std::vector<std::uint8_t> MagickRgba(const FImageMagick& magick, const fs::path& path)
{
    // The output name rgba:- makes ImageMagick write bare samples without a header to its standard
    // output, so they can be compared with a decoded picture byte for byte.
    const FToolRun run = magick.RunConvert({path.string(), "-auto-orient", "-depth", "8", "rgba:-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    return std::vector<std::uint8_t>(run.Output.begin(), run.Output.end());
}

// A picture with smooth areas, edges and every alpha from clear to opaque, for ImageMagick to write in
// each of its forms.
FRgbaImage MakeScene(std::int32_t width, std::int32_t height)
{
    // Both sides must be at least 2, because the colour ramps divide by the side less one.
    FRgbaImage image{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            // Blocks of 4 x 3 pixels alternate between green 200 and green 30, which gives the
            // hard edges.
            const bool edge = (x / 4 + y / 3) % 2 == 0;
            // Red and blue run from 0 at the first column or row to 255 at the last: for a width
            // of 23, column 22 gives 22 * 255 / 22 = 255. Every fifth diagonal is fully clear and
            // still has colours, so a reader that drops the colours of clear pixels is noticed.
            image.Pixels.insert(image.Pixels.end(),
                                {static_cast<std::uint8_t>(x * 255 / (width - 1)),
                                 static_cast<std::uint8_t>(edge ? 200 : 30),
                                 static_cast<std::uint8_t>(y * 255 / (height - 1)),
                                 static_cast<std::uint8_t>((x + y) % 5 == 0 ? 0 : (x * 7 + y * 11) % 256)});
        }
    return image;
}

TEST(PackPictureToolCrossChecks, ImageMagicksFilesReadAsImageMagickReadsThem)
{
    const std::optional<FImageMagick> magick = FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick is missing";
    FTempFolder folder;
    const fs::path source = folder / "source.png";
    // WritePngFile gives something that tests false on success, so ASSERT_FALSE here means that
    // the file was written.
    ASSERT_FALSE(WritePngFile(source, MakeScene(23, 17)));
    // For the forms without alpha, such as JPEG, so that ImageMagick has no transparency to deal
    // with when it writes them.
    const fs::path opaque = folder / "opaque.png";
    ASSERT_FALSE(WritePngFile(opaque, Opaque(MakeScene(23, 17))));
    // Two pixels narrower than the scene, which the width check in the loop depends on, and with
    // few enough colours for a palette.
    const fs::path bands = folder / "bands.png";
    ASSERT_FALSE(WritePngFile(bands, Opaque(MakeBands(21, 9))));

    struct FForm
    {
        // A reference to one of the three paths above, which therefore have to outlive the table.
        const fs::path& Source;
        std::vector<std::string> Arguments; // the last one is the output's prefix and name
        EPackPictureFormat Format;
    };
    // Every output has its own letter, so no form overwrites another's file. The name g.jpg is
    // used again after the loop.
    const std::vector<FForm> forms = {
        {source, {"PNG32:a.png"}, EPackPictureFormat::Png},
        {source, {"PNG64:b.png"}, EPackPictureFormat::Png},
        {bands, {"PNG8:c.png"}, EPackPictureFormat::Png},
        {opaque, {"-colorspace", "Gray", "PNG:d.png"}, EPackPictureFormat::Png},
        {source,
         {"-colorspace", "Gray", "-define", "png:color-type=4", "PNG:e.png"},
         EPackPictureFormat::Png},
        {source, {"-interlace", "PNG", "PNG:f.png"}, EPackPictureFormat::Png},
        {opaque, {"-quality", "90", "JPEG:g.jpg"}, EPackPictureFormat::Jpeg},
        {opaque, {"-quality", "75", "-sampling-factor", "1x1", "JPEG:h.jpg"}, EPackPictureFormat::Jpeg},
        {opaque, {"-interlace", "JPEG", "JPEG:i.jpg"}, EPackPictureFormat::Jpeg},
        {opaque, {"BMP3:j.bmp"}, EPackPictureFormat::Bmp},
        {source, {"-define", "bmp3:alpha=true", "BMP3:k.bmp"}, EPackPictureFormat::Bmp},
        {source, {"BMP:l.bmp"}, EPackPictureFormat::Bmp},
        {opaque, {"BMP:m.bmp"}, EPackPictureFormat::Bmp},
        {bands, {"-type", "Palette", "BMP3:n.bmp"}, EPackPictureFormat::Bmp},
        {opaque,
         {"-colors", "200", "-type", "Palette", "-compress", "None", "BMP3:u.bmp"},
         EPackPictureFormat::Bmp},
        {opaque, {"-monochrome", "BMP3:v.bmp"}, EPackPictureFormat::Bmp},
        {source, {"TGA:o.tga"}, EPackPictureFormat::Tga},
        {source, {"-compress", "RLE", "TGA:p.tga"}, EPackPictureFormat::Tga},
        {source, {"-orient", "TopLeft", "TGA:q.tga"}, EPackPictureFormat::Tga},
        {bands, {"-compress", "RLE", "-orient", "TopLeft", "TGA:r.tga"}, EPackPictureFormat::Tga},
        {opaque, {"-compress", "RLE", "TGA:s.tga"}, EPackPictureFormat::Tga},
        {source, {"-orient", "TopRight", "TGA:t.tga"}, EPackPictureFormat::Tga},
    };
    for (const FForm& form : forms)
    {
        std::vector<std::string> arguments = {form.Source.string()};
        // The last argument is left out here because it still needs the folder put into its name.
        arguments.insert(arguments.end(), form.Arguments.begin(), form.Arguments.end() - 1);
        const std::string& last = form.Arguments.back();
        // The part up to the colon picks ImageMagick's encoder and the rest is the file name:
        // PNG32:a.png splits into PNG32: and a.png, and becomes PNG32: followed by the full path.
        // The colon is looked for before the folder is joined, so one in the folder's path cannot
        // mislead the split.
        const std::size_t colon = last.find(':');
        const fs::path made = folder / last.substr(colon + 1);
        arguments.push_back(last.substr(0, colon + 1) + made.string());
        SCOPED_TRACE(last);
        const FToolRun run = magick->RunConvert(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const FBytes file = ReadFileBytes(made);
        // The format is told from the written bytes alone, without the file's name.
        EXPECT_EQ(DetectPackPictureFormat(file), form.Format);
        const TResult<FRgbaImage> read = DecodePackPictureBytes(file, form.Format, Budget);
        ASSERT_TRUE(read) << read.ErrorText();
        // The scenes are 23 pixels wide and the bands 21.
        EXPECT_EQ(read->Width, 23 - (form.Source == bands ? 2 : 0));
        // ImageMagick reads the file it has just made, not the source, so what a JPEG or a reduced
        // palette loses is the same on both sides and the samples can be compared exactly, with no
        // tolerance.
        EXPECT_EQ(read->Pixels, MagickRgba(*magick, made));
    }

    // A grey JPEG is refused, and a cut one too, where ImageMagick would fill the rest with grey.
    const fs::path grey = folder / "grey.jpg";
    // A real grey file from an encoder, beside the header built by hand in the test above, must
    // get the same refusal.
    ASSERT_EQ(magick->RunConvert({opaque.string(), "-colorspace", "Gray", grey.string()}).ExitCode, 0);
    EXPECT_EQ(DecodeError(ReadFileBytes(grey), EPackPictureFormat::Jpeg), "a grey JPEG is not read");
    // This is the JPEG of quality 90 that the loop wrote, so the form with that name has to stay
    // in the table.
    const FBytes jpeg = ReadFileBytes(folder / "g.jpg");
    // Forty bytes are more than the end marker, so scan data is missing too; the headers are whole
    // and the size reads well, which leaves the decoding itself to notice the cut.
    EXPECT_EQ(DecodeError(FBytes(jpeg.begin(), jpeg.end() - 40), EPackPictureFormat::Jpeg),
              "the JPEG is damaged: Premature end of JPEG file");
}

} // namespace
} // namespace Varnoth
