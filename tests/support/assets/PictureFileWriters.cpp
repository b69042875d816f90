/*
 * Encodes pictures as BMP and TGA files in memory and makes a test picture to feed them. Both
 * writers refuse empty or inconsistent pictures, take the rows in the order the options ask for
 * and store colours as blue, green, red. The BMP writer works out the file's full size first and
 * fills it in by offset, while the TGA writer appends to a header and can pack the pixels into
 * run-length packets.
 */
#include "tests/support/assets/PictureFileWriters.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace Varnoth::Test
{

namespace
{

// Writes in place and does not grow the buffer, so the file must already reach past the field.
void PutU16(FBytes& out, std::size_t at, std::uint16_t value)
{
    StoreU16Le(out.data() + at, value);
}

void PutU32(FBytes& out, std::size_t at, std::uint32_t value)
{
    StoreU32Le(out.data() + at, value);
}

// Rows run from the top and a pixel is four bytes, red, green, blue and alpha. The offset is
// computed as size_t, so large pictures do not overflow 32-bit arithmetic.
const std::uint8_t* PixelAt(const FRgbaImage& image, std::int32_t x, std::int32_t y)
{
    return image.Pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                                  static_cast<std::size_t>(x)) *
                                     4;
}

} // namespace

FBytes WriteBmp(const FRgbaImage& image, const FBmpOptions& options)
{
    if (!image.HasConsistentSize() || image.Width <= 0 || image.Height <= 0)
        throw std::invalid_argument("WriteBmp needs a picture of a consistent size");
    const std::size_t width = static_cast<std::size_t>(image.Width);
    // BMP rows are padded to a multiple of four bytes: three pixels of 24 bits are 72 bits, (72 +
    // 31) / 32 = 3 words, so 12 bytes with 3 of padding.
    const std::size_t rowBytes = (width * options.Bits + 31) / 32 * 4;

    // An 8-bit picture's palette: its colours in the order they first appear.
    std::map<std::uint32_t, std::uint8_t> indices;
    std::vector<std::uint32_t> palette;
    if (options.Bits == 8)
        for (std::size_t i = 0; i < image.Pixels.size(); i += 4)
        {
            const std::uint32_t colour = (std::uint32_t{image.Pixels[i]} << 16) |
                                         (std::uint32_t{image.Pixels[i + 1]} << 8) | image.Pixels[i + 2];
            // A colour's index is the palette's size before it is added; a colour seen before
            // leaves both containers alone. Alpha is not part of the key. Index 256 would wrap to
            // 0, but the check below throws before it can be used.
            if (indices.emplace(colour, static_cast<std::uint8_t>(palette.size())).second)
            {
                palette.push_back(colour);
                if (palette.size() > 256)
                    throw std::invalid_argument("WriteBmp: more than 256 colours for 8 bits");
            }
        }

    // The 40-byte header has no room for the colour masks, so they follow it as 12 extra bytes;
    // the longer headers hold them inside. Without a palette the pixels then start at 14 + 40 + 12
    // = 66 instead of 54.
    const bool masksAfterHeader = options.BitFields && options.InfoHeaderBytes == 40;
    const std::size_t pixelOffset =
        14 + options.InfoHeaderBytes + (masksAfterHeader ? 12 : 0) + palette.size() * 4;
    // Zero-filled, so row padding and the header fields not set below are 0.
    FBytes file(pixelOffset + rowBytes * static_cast<std::size_t>(image.Height), 0);
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 2, static_cast<std::uint32_t>(file.size()));
    PutU32(file, BmpPixelOffsetAt, static_cast<std::uint32_t>(pixelOffset));
    PutU32(file, BmpInfoHeaderBytesAt, options.InfoHeaderBytes);
    PutU32(file, BmpWidthAt, static_cast<std::uint32_t>(image.Width));
    // A negative height marks rows stored from the top: -2 is written as 0xFFFFFFFE.
    PutU32(file, BmpHeightAt, static_cast<std::uint32_t>(options.TopDown ? -image.Height : image.Height));
    PutU16(file, BmpPlanesAt, 1);
    PutU16(file, BmpBitsAt, options.Bits);
    // 3 says that the masks describe the channels, 0 that the pixels are plain and uncompressed.
    PutU32(file, BmpCompressionAt, options.BitFields ? 3 : 0);
    PutU32(file, 34, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(image.Height)));
    PutU32(file, 38, 2835); // 72 dots an inch
    PutU32(file, 42, 2835);
    PutU32(file, BmpColoursUsedAt, static_cast<std::uint32_t>(palette.size()));
    if (options.BitFields)
    {
        PutU32(file, BmpMasksAt, 0x00FF0000);
        PutU32(file, BmpMasksAt + 4, 0x0000FF00);
        PutU32(file, BmpMasksAt + 8, 0x000000FF);
        // After a 40-byte header there are three masks only, and the place of a fourth already
        // belongs to the pixels.
        if (!masksAfterHeader)
            PutU32(file, BmpMasksAt + 12, 0xFF000000);
    }
    if (options.InfoHeaderBytes >= 108)
        PutU32(file, 14 + 56, 0x73524742); // the colour space "sRGB"
    for (std::size_t i = 0; i < palette.size(); ++i)
    {
        // Colour 0x112233 is stored as 33 22 11, and the fourth byte is skipped.
        std::uint8_t* entry = file.data() + 14 + options.InfoHeaderBytes + i * 4;
        entry[0] = static_cast<std::uint8_t>(palette[i]);
        entry[1] = static_cast<std::uint8_t>(palette[i] >> 8);
        entry[2] = static_cast<std::uint8_t>(palette[i] >> 16);
    }

    for (std::int32_t row = 0; row < image.Height; ++row)
    {
        // Without TopDown the file starts with the bottom row: for a height of 3 the rows are
        // taken as 2, 1, 0.
        const std::int32_t y = options.TopDown ? row : image.Height - 1 - row;
        std::uint8_t* out = file.data() + pixelOffset + static_cast<std::size_t>(row) * rowBytes;
        for (std::int32_t x = 0; x < image.Width; ++x)
        {
            const std::uint8_t* in = PixelAt(image, x, y);
            if (options.Bits == 8)
            {
                *out++ = indices.at((std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2]);
                continue;
            }
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
            if (options.Bits == 32)
                *out++ = in[3];
        }
    }
    return file;
}

FBytes WriteTga(const FRgbaImage& image, const FTgaOptions& options)
{
    // Width and height are 16-bit fields in a TGA header and the length of the Id is a single
    // byte, hence these limits.
    if (!image.HasConsistentSize() || image.Width <= 0 || image.Height <= 0 || image.Width > 0xFFFF ||
        image.Height > 0xFFFF || options.Id.size() > 255)
        throw std::invalid_argument("WriteTga needs a picture of a consistent size below 65536");
    FBytes file(TgaHeaderBytes, 0);
    file[TgaIdBytesAt] = static_cast<std::uint8_t>(options.Id.size());
    // 10 is true colour in run-length packets, 2 the same uncompressed.
    file[TgaImageTypeAt] = options.RunLength ? 10 : 2;
    PutU16(file, TgaWidthAt, static_cast<std::uint16_t>(image.Width));
    PutU16(file, TgaHeightAt, static_cast<std::uint16_t>(image.Height));
    file[TgaDepthAt] = options.Bits;
    // The low four bits count the alpha bits of a pixel, and 0x20 puts the first row at the top.
    file[TgaDescriptorAt] =
        static_cast<std::uint8_t>((options.Bits == 32 ? 8 : 0) | (options.TopDown ? 0x20 : 0));
    file.insert(file.end(), options.Id.begin(), options.Id.end());

    // The pixels in the file's order, as B, G, R (, A).
    const std::size_t bytesPerPixel = options.Bits / 8;
    std::vector<std::uint8_t> stored;
    for (std::int32_t row = 0; row < image.Height; ++row)
    {
        const std::int32_t y = options.TopDown ? row : image.Height - 1 - row;
        for (std::int32_t x = 0; x < image.Width; ++x)
        {
            const std::uint8_t* in = PixelAt(image, x, y);
            stored.insert(stored.end(), {in[2], in[1], in[0]});
            if (bytesPerPixel == 4)
                stored.push_back(in[3]);
        }
    }
    if (!options.RunLength)
    {
        file.insert(file.end(), stored.begin(), stored.end());
        return file;
    }

    const std::size_t pixels = stored.size() / bytesPerPixel;
    // Compares the stored bytes: at 32 bits alpha counts, while at 24 bits it is already gone and
    // pixels that differ only in alpha are equal. The pixels form one flat list, so a run may
    // carry on into the next row.
    const auto same = [&](std::size_t a, std::size_t b)
    { return std::memcmp(&stored[a * bytesPerPixel], &stored[b * bytesPerPixel], bytesPerPixel) == 0; };
    std::size_t at = 0;
    while (at < pixels)
    {
        std::size_t run = 1;
        while (at + run < pixels && run < 128 && same(at, at + run))
            ++run;
        if (run >= 2)
        {
            // The top bit marks a run and the other seven hold its length less one, which is why a
            // run stops at 128: five equal pixels become 0x84 and one pixel, and 300 become runs
            // of 128, 128 and 44.
            file.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            file.insert(file.end(), stored.begin() + static_cast<std::ptrdiff_t>(at * bytesPerPixel),
                        stored.begin() + static_cast<std::ptrdiff_t>((at + 1) * bytesPerPixel));
            at += run;
            continue;
        }
        // Raw pixels up to the next pair of equal ones.
        std::size_t raw = 1;
        // The first pixel is known to start no run, so a packet holds at least one and the loop
        // always advances. For A B C C it stops before the pair: 0x01 A B, then 0x81 C. The very
        // last pixel has no partner and joins the raw ones.
        while (at + raw < pixels && raw < 128 && !(at + raw + 1 < pixels && same(at + raw, at + raw + 1)))
            ++raw;
        file.push_back(static_cast<std::uint8_t>(raw - 1));
        file.insert(file.end(), stored.begin() + static_cast<std::ptrdiff_t>(at * bytesPerPixel),
                    stored.begin() + static_cast<std::ptrdiff_t>((at + raw) * bytesPerPixel));
        at += raw;
    }
    return file;
}

FRgbaImage MakePicture(std::int32_t width, std::int32_t height)
{
    FRgbaImage image{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            // Red steps by 37 modulo 256 from pixel to pixel, so neighbours always differ and
            // WriteTga finds no runs here; a test of runs needs another picture. Green depends on
            // the column alone and blue on the row, which shows up swapped channels or flipped
            // rows. At width 4, pixel (1, 1) is number 5: 190, 19, 24 and alpha 255.
            const auto i = static_cast<std::uint32_t>(y * width + x);
            image.Pixels.push_back(static_cast<std::uint8_t>(i * 37 + 5));
            image.Pixels.push_back(static_cast<std::uint8_t>(x * 19));
            image.Pixels.push_back(static_cast<std::uint8_t>(y * 23 + 1));
            image.Pixels.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255));
        }
    return image;
}

} // namespace Varnoth::Test
