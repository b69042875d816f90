#include "core/assets/PngImage.h"

#include "core/base/FileHelpers.h"
#include "core/base/Path.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace Varnoth
{

namespace
{

// What libpng's callbacks share with the code that called libpng. Everything here is trivially
// destructible: libpng's errors leave its functions by a long jump, which may skip only frames that own
// nothing.
struct FPngSession
{
    // Reading: the file's bytes and how far libpng has read.
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t At = 0;
    // Writing: where the file goes, and whether it could not grow.
    FBytes* Output = nullptr;
    bool OutOfMemory = false;
    // libpng's message when it gives up.
    char Message[256] = {};
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto* session = static_cast<FPngSession*>(png_get_error_ptr(png));
    std::snprintf(session->Message, sizeof session->Message, "%s", message ? message : "unknown fault");
    png_longjmp(png, 1);
}

// Warnings (an ancillary chunk with a bad CRC, an odd colour profile) leave the picture readable.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromSession(png_structp png, png_bytep out, png_size_t length)
{
    auto* session = static_cast<FPngSession*>(png_get_io_ptr(png));
    if (length > session->Size - session->At)
        png_error(png, "the file ends inside the picture");
    std::memcpy(out, session->Data + session->At, length);
    session->At += length;
}

void WriteToSession(png_structp png, png_bytep data, png_size_t length)
{
    auto* session = static_cast<FPngSession*>(png_get_io_ptr(png));
    if (session->OutOfMemory)
        return;
    try
    {
        session->Output->insert(session->Output->end(), data, data + length);
    }
    catch (const std::bad_alloc&)
    {
        // No exception may cross libpng's frames: the failure is noted and looked at afterwards.
        session->OutOfMemory = true;
    }
}

void FlushNothing(png_structp) {}

struct FPngLayout
{
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    png_size_t RowBytes = 0;
    png_byte Channels = 0;
    png_byte BitDepth = 0;
};

// Reads the header and asks libpng for 8-bit RGBA rows whatever the file holds. False with the session's
// message when libpng gives up. The long jump lands here; this frame owns nothing.
bool ReadPngLayout(png_structp png, png_infop info, FPngLayout* layout)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_byte colourType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    // Palette indices to colours, grey of 1, 2 and 4 bits to 8, and a tRNS chunk (a palette's alphas, or
    // the transparent grey or colour) to an alpha channel.
    png_set_expand(png);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout->Width = png_get_image_width(png, info);
    layout->Height = png_get_image_height(png, info);
    layout->RowBytes = png_get_rowbytes(png, info);
    layout->Channels = png_get_channels(png, info);
    layout->BitDepth = png_get_bit_depth(png, info);
    return true;
}

// Reads every row (all passes of an interlaced picture) and the chunks after the image data.
bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // From the image data on, what libpng only warns about by default (more image data than the stated
    // size holds, say) is an error.
    png_set_benign_errors(png, 0);
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

bool WritePngRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

class FPngReadGuard
{
  public:
    FPngReadGuard(png_structp png, png_infop info) noexcept : Png(png), Info(info) {}
    ~FPngReadGuard() { png_destroy_read_struct(&Png, &Info, nullptr); }
    FPngReadGuard(const FPngReadGuard&) = delete;
    FPngReadGuard& operator=(const FPngReadGuard&) = delete;

  private:
    png_structp Png;
    png_infop Info;
};

class FPngWriteGuard
{
  public:
    FPngWriteGuard(png_structp png, png_infop info) noexcept : Png(png), Info(info) {}
    ~FPngWriteGuard() { png_destroy_write_struct(&Png, &Info); }
    FPngWriteGuard(const FPngWriteGuard&) = delete;
    FPngWriteGuard& operator=(const FPngWriteGuard&) = delete;

  private:
    png_structp Png;
    png_infop Info;
};

constexpr std::size_t SignatureBytes = 8;

// The size that the header states, when the file begins with its signature and its IHDR chunk as every
// PNG must.
struct FStatedSize
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};
std::optional<FStatedSize> StatedSize(FByteSpan bytes) noexcept
{
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return FStatedSize{LoadU32Be(bytes.data() + 16), LoadU32Be(bytes.data() + 20)};
}

} // namespace

TResult<FRgbaImage> DecodePng(FByteSpan bytes, const FPngLimits& limits)
{
    if (bytes.size() < SignatureBytes || png_sig_cmp(bytes.data(), 0, SignatureBytes) != 0)
        return FError("the picture is not a PNG");
    if (const std::optional<FStatedSize> stated = StatedSize(bytes);
        stated && (stated->Width > limits.MaxWidth || stated->Height > limits.MaxHeight))
        return MakeError("the PNG is ", stated->Width, " x ", stated->Height, " pixels, more than the ",
                         limits.MaxWidth, " x ", limits.MaxHeight, " it may be");

    FPngSession session;
    session.Data = bytes.data();
    session.Size = bytes.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const FPngReadGuard guard(png, info);
    if (!png || !info)
        return FError("the PNG cannot be read: libpng cannot start");
    png_set_read_fn(png, &session, ReadFromSession);
    // libpng checks the stated size again before it takes any row memory; chunks of text and colour
    // profiles are kept small.
    png_set_user_limits(png, limits.MaxWidth, limits.MaxHeight);
    png_set_chunk_cache_max(png, 256);
    png_set_chunk_malloc_max(png, std::uint64_t{8} << 20);

    FPngLayout layout;
    if (!ReadPngLayout(png, info, &layout))
        return MakeError("the PNG is damaged: ", session.Message);
    if (layout.Channels != 4 || layout.BitDepth != 8 || layout.Width == 0 || layout.Height == 0 ||
        layout.Width > limits.MaxWidth || layout.Height > limits.MaxHeight ||
        layout.RowBytes != std::uint64_t{layout.Width} * 4)
        return MakeError("the PNG cannot be read as 8-bit RGBA: ", layout.Width, " x ", layout.Height,
                         " pixels of ", static_cast<int>(layout.Channels), " samples of ",
                         static_cast<int>(layout.BitDepth), " bits");
    const std::uint64_t pixelBytes = std::uint64_t{layout.RowBytes} * layout.Height;
    if (pixelBytes > std::numeric_limits<std::size_t>::max() / 2 ||
        layout.Width > static_cast<png_uint_32>(std::numeric_limits<std::int32_t>::max()) ||
        layout.Height > static_cast<png_uint_32>(std::numeric_limits<std::int32_t>::max()))
        return MakeError("the PNG is ", layout.Width, " x ", layout.Height, " pixels, more than can be held");

    FRgbaImage image;
    image.Width = static_cast<std::int32_t>(layout.Width);
    image.Height = static_cast<std::int32_t>(layout.Height);
    image.Pixels.resize(static_cast<std::size_t>(pixelBytes));
    std::vector<png_bytep> rows(layout.Height);
    for (png_uint_32 y = 0; y < layout.Height; ++y)
        rows[y] = image.Pixels.data() + static_cast<std::size_t>(y) * layout.RowBytes;
    if (!ReadPngRows(png, info, rows.data()))
        return MakeError("the PNG is damaged: ", session.Message);
    return image;
}

TResult<std::pair<std::uint32_t, std::uint32_t>> ReadPngSize(FByteSpan bytes)
{
    if (bytes.size() < SignatureBytes || png_sig_cmp(bytes.data(), 0, SignatureBytes) != 0)
        return FError("the picture is not a PNG");
    // The signature, then the IHDR chunk: its length (13), its type, and the width and height first.
    if (bytes.size() < 24 || LoadU32Be(bytes.data() + 8) != 13 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return FError("the PNG has no header chunk");
    const std::uint32_t width = LoadU32Be(bytes.data() + 16);
    const std::uint32_t height = LoadU32Be(bytes.data() + 20);
    constexpr std::uint32_t Largest = std::numeric_limits<std::int32_t>::max();
    if (width == 0 || height == 0 || width > Largest || height > Largest)
        return MakeError("the PNG's header states a size of ", width, " x ", height, " pixels");
    return std::pair{width, height};
}

TResult<FBytes> EncodePng(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height)
{
    const bool sizesAgree =
        width > 0 && height > 0 && rgba.size() % 4 == 0 &&
        rgba.size() / 4 == static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (!sizesAgree)
        return MakeError("a picture of ", width, " x ", height, " pixels with ", rgba.size(),
                         " bytes cannot be written as a PNG");
    FBytes file;
    FPngSession session;
    session.Output = &file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const FPngWriteGuard guard(png, info);
    if (!png || !info)
        return FError("the PNG cannot be written: libpng cannot start");
    png_set_write_fn(png, &session, WriteToSession, FlushNothing);

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(rgba.data() + y * rowBytes); // libpng only reads them
    if (!WritePngRows(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                      rows.data()))
        return MakeError("the PNG cannot be written: ", session.Message);
    if (session.OutOfMemory)
        return FError("the PNG cannot be written: out of memory");
    return file;
}

TResult<FBytes> EncodePng(const FRgbaImage& image)
{
    return EncodePng(image.Pixels, image.Width, image.Height);
}

TResult<FRgbaImage> ReadPngFile(const std::filesystem::path& path, const FPngLimits& limits)
{
    const std::string name = PathToText(path);
    TResult<std::optional<FBytes>> bytes = ReadWholeFile(path, limits.MaxFileBytes);
    if (!bytes)
        return MakeError("cannot read the picture ", name, ": ", bytes.Error());
    if (!bytes->has_value())
        return MakeError("cannot read the picture ", name, ": there is no such file");
    TResult<FRgbaImage> image = DecodePng(**bytes, limits);
    if (!image)
        return MakeError("cannot read the picture ", name, ": ", image.Error());
    return image;
}

FOptionalError WritePngFile(const std::filesystem::path& path, const FRgbaImage& image)
{
    const std::string name = PathToText(path);
    TResult<FBytes> bytes = EncodePng(image);
    if (!bytes)
        return MakeError("cannot write the picture ", name, ": ", bytes.Error());
    if (FOptionalError written = WriteFileAtomically(path, *bytes))
        return MakeError("cannot write the picture ", name, ": ", *written);
    return std::nullopt;
}

} // namespace Varnoth
