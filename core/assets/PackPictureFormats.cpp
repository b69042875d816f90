/*
 * Tells a texture pack picture's format from its bytes, reads the size its header states and
 * decodes it to 8-bit RGBA. For BMP and TGA the header is parsed into a layout struct, and the
 * pixel loops build on its checked offsets and sizes; JPEG goes through libjpeg and PNG through
 * the PNG layer. A decode runs in a fixed order: header, pixel budget, for BMP and TGA whether the
 * file can hold the pixels, and then the image's memory. Calls share no state, and a failure comes
 * back as an error value with its reason.
 */
#include "core/assets/PackPictureFormats.h"

#include "core/assets/PngImage.h"

#include <jpeglib.h>

// After jpeglib.h, which it needs: the warning codes.
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The most pixels a picture may have whatever the caller allows: its RGBA bytes must be countable in a
// size_t and its sides must fit an std::int32_t.
constexpr std::uint64_t MostPixelsHeld = std::numeric_limits<std::size_t>::max() / 8;

// Gives no value when the picture may be decoded, else the refusal. Both limits are inclusive:
// with maxPixels 1000000 a picture of 1000 x 1000 passes and one of 1001 x 1000 is refused.
// MakeImage relies on this having run, since it multiplies the sides without a check of its own.
FOptionalError CheckBudget(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels)
{
    const std::uint64_t pixels = width * height; // both sides are below 2^31
    if (pixels > maxPixels)
        return MakeError("the picture is ", width, " x ", height, " pixels, more than ", maxPixels);
    // Matters where size_t has 32 bits: the limit is then 536870911 pixels, whose bytes can still
    // be counted however much the caller allows.
    if (pixels > MostPixelsHeld)
        return MakeError("the picture is ", width, " x ", height, " pixels, more than can be held");
    return std::nullopt;
}

// Both sides must be positive and have passed CheckBudget; a negative side would turn into a huge
// size_t. Rows follow each other without padding, so pixel (x, y) starts at (y * Width + x) * 4,
// which is the arithmetic the decoders use.
FRgbaImage MakeImage(std::int32_t width, std::int32_t height)
{
    FRgbaImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return image;
}

// Turns a picture stored from its bottom row up the right way round.
void FlipRows(FRgbaImage& image)
{
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * 4;
    auto top = image.Pixels.begin();
    // Needs at least one row, else the last row would start before the buffer.
    auto bottom = image.Pixels.end() - static_cast<std::ptrdiff_t>(rowBytes);
    // The two iterators close in on each other: of 4 rows, 0 and 3 and then 1 and 2 are swapped;
    // of 3 rows the middle one is met by both and left alone.
    while (top < bottom)
    {
        std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(rowBytes), bottom);
        top += static_cast<std::ptrdiff_t>(rowBytes);
        bottom -= static_cast<std::ptrdiff_t>(rowBytes);
    }
}

// Turns a picture stored from the right of each row the right way round.
void MirrorRows(FRgbaImage& image)
{
    const std::size_t width = static_cast<std::size_t>(image.Width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.Height); ++y)
    {
        std::uint8_t* row = image.Pixels.data() + y * width * 4;
        // The width must be at least 1, because width - 1 would wrap for 0; ReadTgaLayout refuses
        // such a picture. A row of 5 pixels swaps 0 with 4 and 1 with 3, four bytes at a time, so
        // the samples inside a pixel keep their order.
        for (std::size_t left = 0, right = width - 1; left < right; ++left, --right)
            std::swap_ranges(row + left * 4, row + left * 4 + 4, row + right * 4);
    }
}

// A picture whose every alpha is 0 was written by a program that leaves the fourth byte unused.
void MakeOpaqueWhenAllClear(FRgbaImage& image)
{
    // One alpha other than 0 shows that the byte is in use, and the picture is left as it is. The
    // second loop runs only after this one has seen every pixel.
    for (std::size_t i = 3; i < image.Pixels.size(); i += 4)
        if (image.Pixels[i] != 0)
            return;
    for (std::size_t i = 3; i < image.Pixels.size(); i += 4)
        image.Pixels[i] = 255;
}

// ---- BMP ----

constexpr std::size_t BmpFileHeaderBytes = 14;
constexpr std::uint32_t BmpRgb = 0;
constexpr std::uint32_t BmpBitFields = 3;

// What ReadBmpLayout has checked and DecodeBmp reads by. Offsets count from the start of the file
// and are held in 64 bits, so that sums and products of 32-bit header fields do not wrap.
struct FBmpLayout
{
    std::int32_t Width = 0;
    // Positive even when the file states a negative height; the sign lives on in TopDown.
    std::int32_t Height = 0;
    bool TopDown = false;
    std::uint16_t Bits = 0;
    // 32-bit pictures: whether the fourth byte is alpha (else every pixel is opaque).
    bool Alpha = true;
    std::uint64_t PixelOffset = 0;
    // Length of a stored row with its padding. For 5 pixels of 24 bits that is 120 bits, (120 +
    // 31) / 32 gives 4 words, and so 16 bytes.
    std::uint64_t RowBytes = 0;
    // Palettised pictures: where the palette lies and how many colours it has.
    std::uint64_t PaletteOffset = 0;
    // Above 0 only for 1, 4 and 8 bits. It may be less than the index bits can name, so DecodeBmp
    // tests each index against it.
    std::uint32_t PaletteColours = 0;
};

// The order of the tests matters, as each length check covers the reads that follow it. The pixel
// rows are not checked here, so the size can still be read from a file whose pixels are missing;
// CheckBmpPixelsThere looks at them before a decode.
TResult<FBmpLayout> ReadBmpLayout(FByteSpan bytes)
{
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return FError("the picture is not a BMP");
    if (bytes.size() < BmpFileHeaderBytes + 4)
        return MakeError("the BMP ends at byte ", bytes.size(), " inside its headers");
    const std::uint32_t headerBytes = LoadU32Le(bytes.data() + BmpFileHeaderBytes);
    // The fields read below lie in the first 40 bytes of the information header, which every
    // accepted length has.
    if (headerBytes != 40 && headerBytes != 52 && headerBytes != 56 && headerBytes != 108 &&
        headerBytes != 124)
        return MakeError("the BMP has an information header of ", headerBytes,
                         " bytes, not one of 40, 52, 56, 108 or 124");
    if (bytes.size() < BmpFileHeaderBytes + headerBytes)
        return MakeError("the BMP ends at byte ", bytes.size(), " inside its headers of ",
                         BmpFileHeaderBytes + headerBytes, " bytes");
    const std::uint8_t* info = bytes.data() + BmpFileHeaderBytes;
    FBmpLayout layout;
    layout.PixelOffset = LoadU32Le(bytes.data() + 10);
    const std::int32_t width = LoadI32Le(info + 4);
    const std::int32_t height = LoadI32Le(info + 8);
    const std::uint16_t planes = LoadU16Le(info + 12);
    layout.Bits = LoadU16Le(info + 14);
    const std::uint32_t compression = LoadU32Le(info + 16);
    const std::uint32_t coloursUsed = LoadU32Le(info + 32);
    // A negative height means that rows are stored from the top. The lowest 32-bit value is
    // refused because its negation does not fit an std::int32_t.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return MakeError("the BMP states a size of ", width, " x ", height, " pixels");
    layout.Width = width;
    layout.Height = height < 0 ? -height : height;
    layout.TopDown = height < 0;
    if (planes != 1)
        return MakeError("the BMP has ", planes, " planes, not 1");

    if (layout.Bits == 32 && compression == BmpBitFields)
    {
        // The masks follow a 40-byte header, and lie inside the longer ones.
        const std::uint64_t masksAt = BmpFileHeaderBytes + 40;
        if (bytes.size() < masksAt + 12)
            return MakeError("the BMP ends at byte ", bytes.size(), " inside its colour masks");
        const std::uint32_t red = LoadU32Le(bytes.data() + masksAt);
        const std::uint32_t green = LoadU32Le(bytes.data() + masksAt + 4);
        const std::uint32_t blue = LoadU32Le(bytes.data() + masksAt + 8);
        // An alpha mask is read only from a header of 56 bytes or more, where it ends at byte 70,
        // the header's end. Under a shorter header the fourth byte is taken as alpha, and
        // DecodeBmp makes the picture opaque if that byte is 0 throughout.
        const std::uint32_t alpha = headerBytes >= 56 ? LoadU32Le(bytes.data() + masksAt + 12) : 0xFF000000;
        // DecodeBmp moves whole bytes and does not shift by a mask, so only the sample order that
        // it reads is let through. An alpha mask of 0 is accepted and makes every pixel opaque.
        if (red != 0x00FF0000 || green != 0x0000FF00 || blue != 0x000000FF ||
            (alpha != 0xFF000000 && alpha != 0))
            return MakeError(
                "the BMP's colour masks are not of 8-bit samples in the order blue, green, red, alpha");
        layout.Alpha = alpha != 0;
    }
    else if (compression != BmpRgb)
        return MakeError("the BMP is compressed (method ", compression, "), which is not read");
    if (layout.Bits != 1 && layout.Bits != 4 && layout.Bits != 8 && layout.Bits != 24 && layout.Bits != 32)
        return MakeError("the BMP has ", layout.Bits, " bits a pixel, not 1, 4, 8, 24 or 32");
    if (layout.Bits <= 8)
    {
        const std::uint32_t mostColours = 1u << layout.Bits;
        if (coloursUsed > mostColours)
            return MakeError("the BMP's palette has ", coloursUsed, " colours, more than ", mostColours);
        // A count of 0 stands for the full palette, 16 colours at 4 bits. A stated count of 10 is
        // kept as it is, and a pixel of index 10 or more is then refused while decoding.
        layout.PaletteColours = coloursUsed == 0 ? mostColours : coloursUsed;
        layout.PaletteOffset = BmpFileHeaderBytes + headerBytes;
        // Each palette entry takes four bytes: after a 40-byte header a full 8-bit palette runs
        // from byte 54 to 54 + 256 * 4 = 1078.
        const std::uint64_t paletteEnd = layout.PaletteOffset + std::uint64_t{layout.PaletteColours} * 4;
        if (paletteEnd > bytes.size())
            return MakeError("the BMP ends at byte ", bytes.size(), " inside its palette of ",
                             layout.PaletteColours, " colours");
    }
    // Rows are padded to whole 32-bit words.
    layout.RowBytes = (static_cast<std::uint64_t>(layout.Width) * layout.Bits + 31) / 32 * 4;
    return layout;
}

// The offset is compared first, so the subtraction cannot wrap, and RowBytes is at least 4, so the
// division has no zero. For 100 rows of 16 bytes from byte 54 the file needs 1654 bytes; one of
// 1653 leaves 1599, room for 99 rows, and is refused. The last row needs its padding too.
FOptionalError CheckBmpPixelsThere(const FBmpLayout& layout, std::size_t size)
{
    // Counted without a product that could pass 2^64.
    if (layout.PixelOffset > size ||
        static_cast<std::uint64_t>(layout.Height) > (size - layout.PixelOffset) / layout.RowBytes)
        return MakeError("the BMP's ", layout.Height, " rows of ", layout.RowBytes, " bytes from byte ",
                         layout.PixelOffset, " pass its end at byte ", size);
    return std::nullopt;
}

// ---- TGA ----

constexpr std::size_t TgaHeaderBytes = 18;
constexpr std::uint8_t TgaTrueColour = 2;
constexpr std::uint8_t TgaRunLengthTrueColour = 10;

// What ReadTgaLayout has checked and DecodeTga reads by.
struct FTgaLayout
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t ImageType = 0;
    std::uint8_t BytesPerPixel = 0;
    // The number the header declares, not what the pixels hold. A 32-bit picture may declare 0,
    // and DecodeTga then goes by the alphas it finds.
    std::uint8_t AlphaBits = 0;
    bool TopDown = false;
    bool RightToLeft = false;
    // At most the size of the file, so that subtracting it from that size cannot wrap.
    std::uint64_t PixelOffset = 0;
};

// A TGA has no signature at its start, so the header's fields are tested for plausible values
// instead. This is looser than ReadTgaLayout: interleaved rows, or a colour map that runs past the
// end, pass here and are refused there.
bool LooksLikeTga(FByteSpan bytes) noexcept
{
    if (bytes.size() < TgaHeaderBytes)
        return false;
    const std::uint8_t colourMapType = bytes[1];
    const std::uint8_t imageType = bytes[2];
    const std::uint8_t depth = bytes[16];
    return (colourMapType == 0 || colourMapType == 1) &&
           (imageType == TgaTrueColour || imageType == TgaRunLengthTrueColour) &&
           (depth == 24 || depth == 32) && LoadU16Le(bytes.data() + 12) >= 1 &&
           LoadU16Le(bytes.data() + 14) >= 1;
}

// Repeats the tests of LooksLikeTga with a message for each, since a caller may name the format
// without detecting it. Whether the pixels themselves are there is left to DecodeTga.
TResult<FTgaLayout> ReadTgaLayout(FByteSpan bytes)
{
    if (bytes.size() < TgaHeaderBytes)
        return MakeError("the TGA ends at byte ", bytes.size(), " inside its header of 18 bytes");
    const std::uint8_t idBytes = bytes[0];
    const std::uint8_t colourMapType = bytes[1];
    FTgaLayout layout;
    layout.ImageType = bytes[2];
    const std::uint16_t colourMapLength = LoadU16Le(bytes.data() + 5);
    const std::uint8_t colourMapEntryBits = bytes[7];
    layout.Width = LoadU16Le(bytes.data() + 12);
    layout.Height = LoadU16Le(bytes.data() + 14);
    const std::uint8_t depth = bytes[16];
    const std::uint8_t descriptor = bytes[17];
    if (colourMapType > 1)
        return MakeError("the TGA has a colour map of type ", colourMapType, ", not 0 or 1");
    if (layout.ImageType == 1 || layout.ImageType == 9)
        return FError("a colour-mapped TGA is not read");
    if (layout.ImageType != TgaTrueColour && layout.ImageType != TgaRunLengthTrueColour)
        return MakeError("the TGA has pictures of type ", layout.ImageType, ", not 2 or 10 (true colour)");
    if (depth != 24 && depth != 32)
        return MakeError("the TGA has ", depth, " bits a pixel, not 24 or 32");
    if (layout.Width == 0 || layout.Height == 0)
        return MakeError("the TGA states a size of ", layout.Width, " x ", layout.Height, " pixels");
    if ((descriptor & 0xC0) != 0)
        return FError("the TGA's rows are interleaved, which is not read");
    layout.BytesPerPixel = depth / 8;
    layout.AlphaBits = descriptor & 0x0F;
    // Without this bit the first stored row is the bottom one, and FlipRows has to turn the
    // picture.
    layout.TopDown = (descriptor & 0x20) != 0;
    layout.RightToLeft = (descriptor & 0x10) != 0;
    // The picture's identification and an unused colour map come before the pixels.
    const std::uint64_t colourMapBytes =
        colourMapType == 1 ? std::uint64_t{colourMapLength} * ((colourMapEntryBits + 7u) / 8u) : 0;
    // Ten identification bytes and a map of 256 entries of 24 bits put the pixels at 18 + 10 + 256
    // * 3 = 796. Entry bits are rounded up to whole bytes, so an entry of 15 bits takes 2.
    layout.PixelOffset = TgaHeaderBytes + std::uint64_t{idBytes} + colourMapBytes;
    if (layout.PixelOffset > bytes.size())
        return MakeError("the TGA ends at byte ", bytes.size(), " before its pixels at byte ",
                         layout.PixelOffset);
    return layout;
}

// Stores a pixel of B, G, R (and A) as R, G, B, A.
inline void PutTgaPixel(std::uint8_t* out, const std::uint8_t* in, std::uint8_t bytesPerPixel) noexcept
{
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = bytesPerPixel == 4 ? in[3] : 255;
}

// Unpacks the packets in stored order as one long line of pixels, so a packet may run on from one
// row into the next. The image must have been made from the same layout, as the pixel count is the
// only bound on the writes. After an error it is partly filled and has to be dropped.
FOptionalError ReadTgaRuns(FByteSpan bytes, const FTgaLayout& layout, FRgbaImage& image)
{
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height);
    const std::uint8_t bytesPerPixel = layout.BytesPerPixel;
    std::uint64_t at = layout.PixelOffset;
    std::uint64_t done = 0;
    std::uint8_t* out = image.Pixels.data();
    while (done < pixels)
    {
        if (at >= bytes.size())
            return MakeError("the TGA ends at byte ", bytes.size(), " after ", done, " of its ", pixels,
                             " pixels");
        const std::uint8_t packet = bytes[at++];
        // The low seven bits hold the count less one and the high bit marks a repeat. 0x83 is one
        // stored pixel written 4 times; 0x03 is 4 pixels stored in turn, which is 12 bytes at 24
        // bits.
        const std::uint64_t count = (packet & 0x7Fu) + 1u;
        // The loop condition keeps done below pixels, so the subtraction cannot wrap. A packet
        // with too many pixels is refused, not clipped.
        if (count > pixels - done)
            return MakeError("the TGA's packet of ", count, " pixels at byte ", at - 1,
                             " passes the end of its ", pixels, " pixels");
        const bool repeated = (packet & 0x80) != 0;
        const std::uint64_t inputBytes = repeated ? bytesPerPixel : count * bytesPerPixel;
        // The packet byte was inside the file, so at is no more than its size here and the
        // difference cannot wrap.
        if (inputBytes > bytes.size() - at)
            return MakeError("the TGA ends at byte ", bytes.size(), " inside the packet at byte ", at - 1);
        const std::uint8_t* in = bytes.data() + at;
        for (std::uint64_t i = 0; i < count; ++i, out += 4)
            PutTgaPixel(out, repeated ? in : in + i * bytesPerPixel, bytesPerPixel);
        at += inputBytes;
        done += count;
    }
    // Bytes that follow the last packet needed are not looked at.
    return std::nullopt;
}

// ---- JPEG ----

// libjpeg's error manager, with where its errors jump to and their message. Trivially destructible: the
// long jump may skip only frames that own nothing.
struct FJpegError
{
    // Must stay the first member: libjpeg is given a pointer to it, and the handlers cast that
    // pointer back to the whole FJpegError.
    jpeg_error_mgr Manager;
    // Set anew by StartJpeg, StartJpegPixels and ReadJpegRows, because a jump into a function that
    // has already returned is undefined. Any further function that calls into libjpeg where it can
    // fail must set it as well.
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// A well-formed progressive picture has a dozen scans or so; thousands of tiny ones only cost time.
constexpr int MostJpegScans = 256;

// libjpeg relies on its error handler not returning. The message is formatted before the jump,
// since it is what the caller reports once setjmp has returned for the second time.
[[noreturn]] void OnJpegError(j_common_ptr common)
{
    auto* error = reinterpret_cast<FJpegError*>(common->err);
    (*common->err->format_message)(common, error->Message);
    std::longjmp(error->Jump, 1);
}

// A file cut short is refused rather than shown with grey where its data was missing; the other warnings
// (stray bytes before a marker, say) are of pictures that libjpeg decodes whole, and they are kept. Trace
// messages are dropped.
void OnJpegMessage(j_common_ptr common, int level)
{
    // A negative level is a warning; levels from 0 up are trace messages.
    if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF)
        OnJpegError(common);
}

// libjpeg calls this as it works through the file. Scan 256 still passes and scan 257 ends the
// decode, with the message written here because this limit is not one of libjpeg's own errors.
void OnJpegProgress(j_common_ptr common)
{
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > MostJpegScans)
    {
        auto* error = reinterpret_cast<FJpegError*>(common->err);
        std::snprintf(error->Message, sizeof error->Message, "more than %d scans", MostJpegScans);
        std::longjmp(error->Jump, 1);
    }
}

// All that libjpeg points into while one picture is decoded. It is plain data that may be cleared
// with memset, and it must not move once Info points at Error and Progress.
struct FJpegState
{
    jpeg_decompress_struct Info;
    FJpegError Error;
    jpeg_progress_mgr Progress;
};

// Gives false after a libjpeg error, with the text in state->Error.Message. This and the next two
// functions hold no object with a destructor, since the long jump would skip it. libjpeg reads the
// bytes in place, so they must outlive the decompressor.
bool StartJpeg(FJpegState* state, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(state->Error.Jump))
        return false;
    jpeg_create_decompress(&state->Info);
    jpeg_mem_src(&state->Info, data, static_cast<unsigned long>(size));
    // Has to come after jpeg_create_decompress, which clears the struct apart from its error
    // manager and client data.
    state->Info.progress = &state->Progress;
    // TRUE makes a file that holds only tables and no picture an error.
    jpeg_read_header(&state->Info, TRUE);
    return true;
}

// Call once StartJpeg has succeeded. The colour space is set between the two libjpeg steps because
// reading the header chooses a default and starting the decompression acts on the choice; a
// conversion that libjpeg does not offer ends in its error here.
bool StartJpegPixels(FJpegState* state)
{
    if (setjmp(state->Error.Jump))
        return false;
    state->Info.out_color_space = JCS_EXT_RGBA; // red, green, blue and an alpha of 255
    jpeg_start_decompress(&state->Info);
    return true;
}

// Needs StartJpegPixels to have succeeded and room for output_height rows of rowBytes each. Rows
// go straight into the picture.
bool ReadJpegRows(FJpegState* state, std::uint8_t* pixels, std::size_t rowBytes)
{
    if (setjmp(state->Error.Jump))
        return false;
    while (state->Info.output_scanline < state->Info.output_height)
    {
        // Worked out afresh each time round, as reading a row advances output_scanline.
        JSAMPROW row = pixels + static_cast<std::size_t>(state->Info.output_scanline) * rowBytes;
        // Anything but one row counts as a failure, so the loop cannot go round without advancing.
        if (jpeg_read_scanlines(&state->Info, &row, 1) != 1)
        {
            std::snprintf(state->Error.Message, sizeof state->Error.Message, "no row %u",
                          state->Info.output_scanline);
            return false;
        }
    }
    // Can still read input and raise an error, so it belongs under this function's setjmp.
    jpeg_finish_decompress(&state->Info);
    return true;
}

// A decompressor over the bytes with its header read; the header's errors are in Failure.
class FJpegReader
{
  public:
    // A bad header does not throw: callers must look at Failure before they use State.
    explicit FJpegReader(FByteSpan bytes)
    {
        // Cleared first, so that if creating the decompressor fails, the destructor's
        // jpeg_destroy_decompress finds no memory manager and has nothing to release.
        std::memset(&State, 0, sizeof State);
        // Fills in libjpeg's default handlers, so our own must be assigned after it.
        State.Info.err = jpeg_std_error(&State.Error.Manager);
        State.Error.Manager.error_exit = OnJpegError;
        State.Error.Manager.emit_message = OnJpegMessage;
        State.Progress.progress_monitor = OnJpegProgress;
        if (!StartJpeg(&State, bytes.data(), bytes.size()))
            Failure = MakeError("the JPEG is damaged: ", static_cast<const char*>(State.Error.Message));
    }
    ~FJpegReader() { jpeg_destroy_decompress(&State.Info); }
    // A copy would keep pointers into the first reader, and both would release the same libjpeg
    // memory.
    FJpegReader(const FJpegReader&) = delete;
    FJpegReader& operator=(const FJpegReader&) = delete;

    FOptionalError Failure;
    FJpegState State;
};

// Reads no pixels. A grey JPEG still gives its size here; it is DecodeJpeg that refuses it.
TResult<FPictureSize> ReadJpegSize(FByteSpan bytes)
{
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return FError("the picture is not a JPEG");
    FJpegReader reader(bytes);
    if (reader.Failure)
        return *reader.Failure;
    const jpeg_decompress_struct& info = reader.State.Info;
    if (info.image_width == 0 || info.image_height == 0)
        return MakeError("the JPEG states a size of ", info.image_width, " x ", info.image_height, " pixels");
    return FPictureSize{static_cast<std::int32_t>(info.image_width),
                        static_cast<std::int32_t>(info.image_height)};
}

TResult<FRgbaImage> DecodeJpeg(FByteSpan bytes, std::uint64_t maxPixels)
{
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return FError("the picture is not a JPEG");
    FJpegReader reader(bytes);
    if (reader.Failure)
        return *reader.Failure;
    FJpegState& state = reader.State;
    if (state.Info.num_components == 1)
        return FError("a grey JPEG is not read");
    // Comes before StartJpegPixels, where libjpeg takes working buffers that grow with the
    // picture.
    if (FOptionalError budget = CheckBudget(state.Info.image_width, state.Info.image_height, maxPixels))
        return *budget;
    if (!StartJpegPixels(&state))
        return MakeError("the JPEG is damaged: ", static_cast<const char*>(state.Error.Message));
    // The buffer below is sized from the image size, while libjpeg writes rows of its output size.
    // Equal sides and four samples a pixel keep each row within its place.
    if (state.Info.output_width != state.Info.image_width ||
        state.Info.output_height != state.Info.image_height || state.Info.output_components != 4)
        return MakeError("the JPEG cannot be read as RGBA: ", state.Info.output_width, " x ",
                         state.Info.output_height, " pixels of ", state.Info.output_components, " samples");
    // Lives in this frame, outside the functions that a long jump leaves, so it is released in the
    // usual way when a row fails.
    FRgbaImage image = MakeImage(static_cast<std::int32_t>(state.Info.image_width),
                                 static_cast<std::int32_t>(state.Info.image_height));
    if (!ReadJpegRows(&state, image.Pixels.data(), static_cast<std::size_t>(image.Width) * 4))
        return MakeError("the JPEG is damaged: ", static_cast<const char*>(state.Error.Message));
    return image;
}

// ---- PNG ----

TResult<FPictureSize> ReadPackPngSize(FByteSpan bytes)
{
    const TResult<std::pair<std::uint32_t, std::uint32_t>> size = ReadPngSize(bytes);
    if (!size)
        return size.Error();
    return FPictureSize{static_cast<std::int32_t>(size->first), static_cast<std::int32_t>(size->second)};
}

TResult<FRgbaImage> DecodePackPng(FByteSpan bytes, std::uint64_t maxPixels)
{
    const TResult<FPictureSize> size = ReadPackPngSize(bytes);
    if (!size)
        return size.Error();
    if (FOptionalError budget = CheckBudget(static_cast<std::uint64_t>(size->Width),
                                            static_cast<std::uint64_t>(size->Height), maxPixels))
        return *budget;
    // The limits are the stated size itself, which has just passed the budget.
    FPngLimits limits;
    limits.MaxWidth = static_cast<std::uint32_t>(size->Width);
    limits.MaxHeight = static_cast<std::uint32_t>(size->Height);
    return DecodePng(bytes, limits);
}

} // namespace

// At most one test can succeed: the second byte is 'P', 0xD8 or 'M' in the three signatures, while
// a TGA needs 0 or 1 there. A match speaks only for the start of the file, and the format's reader
// may still refuse it.
std::optional<EPackPictureFormat> DetectPackPictureFormat(FByteSpan bytes)
{
    if (bytes.size() >= sizeof PngSignature &&
        std::memcmp(bytes.data(), PngSignature, sizeof PngSignature) == 0)
        return EPackPictureFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return EPackPictureFormat::Jpeg;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return EPackPictureFormat::Bmp;
    if (LooksLikeTga(bytes))
        return EPackPictureFormat::Tga;
    return std::nullopt;
}

TResult<FPictureSize> ReadPackPictureSize(FByteSpan bytes, EPackPictureFormat format)
{
    switch (format)
    {
    case EPackPictureFormat::Png:
        return ReadPackPngSize(bytes);
    case EPackPictureFormat::Jpeg:
        return ReadJpegSize(bytes);
    case EPackPictureFormat::Bmp:
    {
        const TResult<FBmpLayout> layout = ReadBmpLayout(bytes);
        if (!layout)
            return layout.Error();
        return FPictureSize{layout->Width, layout->Height};
    }
    case EPackPictureFormat::Tga:
    {
        const TResult<FTgaLayout> layout = ReadTgaLayout(bytes);
        if (!layout)
            return layout.Error();
        return FPictureSize{layout->Width, layout->Height};
    }
    }
    // Reached by a value that is none of the enumerators. Without a default label the compiler can
    // point out an enumerator that the switch lacks.
    return MakeError("the picture format ", static_cast<int>(format), " is not known");
}

// The header is read here and again by the chosen decoder, as DecodeBmp and DecodeTga may also be
// called alone and so check for themselves. The size from this first reading is what the result is
// compared with at the end.
TResult<FRgbaImage> DecodePackPictureBytes(FByteSpan bytes, EPackPictureFormat format,
                                           std::uint64_t maxPixels)
{
    const TResult<FPictureSize> size = ReadPackPictureSize(bytes, format);
    if (!size)
        return size.Error();
    if (FOptionalError budget = CheckBudget(static_cast<std::uint64_t>(size->Width),
                                            static_cast<std::uint64_t>(size->Height), maxPixels))
        return *budget;
    TResult<FRgbaImage> image = [&]() -> TResult<FRgbaImage>
    {
        switch (format)
        {
        case EPackPictureFormat::Png:
            return DecodePackPng(bytes, maxPixels);
        case EPackPictureFormat::Jpeg:
            return DecodeJpeg(bytes, maxPixels);
        case EPackPictureFormat::Bmp:
            return DecodeBmp(bytes, maxPixels);
        case EPackPictureFormat::Tga:
            return DecodeTga(bytes, maxPixels);
        }
        return MakeError("the picture format ", static_cast<int>(format), " is not known");
    }();
    if (!image)
        return image;
    // A caller may already have acted on the stated size, so pixels of any other size are an
    // error, whichever decoder made them.
    if (image->Width != size->Width || image->Height != size->Height || !image->HasConsistentSize())
        return MakeError("the picture decoded to ", image->Width, " x ", image->Height, " pixels in ",
                         image->Pixels.size(), " bytes, not the ", size->Width, " x ", size->Height,
                         " its header states");
    return image;
}

TResult<FRgbaImage> DecodeBmp(FByteSpan bytes, std::uint64_t maxPixels)
{
    const TResult<FBmpLayout> read = ReadBmpLayout(bytes);
    if (!read)
        return read.Error();
    const FBmpLayout& layout = *read;
    if (FOptionalError budget = CheckBudget(static_cast<std::uint64_t>(layout.Width),
                                            static_cast<std::uint64_t>(layout.Height), maxPixels))
        return *budget;
    // Comes before MakeImage, so a short file that states a large size is refused without taking
    // the memory.
    if (FOptionalError there = CheckBmpPixelsThere(layout, bytes.size()))
        return *there;

    FRgbaImage image = MakeImage(layout.Width, layout.Height);
    const std::size_t width = static_cast<std::size_t>(layout.Width);
    // Used only for 8 bits or fewer; for deeper pictures the offset is 0 and the pointer is not
    // read.
    const std::uint8_t* palette = bytes.data() + layout.PaletteOffset;
    for (std::size_t row = 0; row < static_cast<std::size_t>(layout.Height); ++row)
    {
        // row counts in file order and y in picture order: of 3 rows stored from the bottom, row 0
        // goes to y 2. The rows land in place and need no FlipRows.
        const std::size_t y = layout.TopDown ? row : static_cast<std::size_t>(layout.Height) - 1 - row;
        const std::uint8_t* in = bytes.data() + layout.PixelOffset + row * layout.RowBytes;
        std::uint8_t* out = image.Pixels.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x, out += 4)
        {
            // Palette entries and stored pixels both begin blue, green, red, so one pointer serves
            // for either. At 4 bits the byte 0x3A gives index 3 and then 10; at 1 bit, x = 10
            // reads bit 5 of the second byte.
            const std::uint8_t* colour = in;
            if (layout.Bits <= 8)
            {
                // Indices of 1 and 4 bits are packed from the high bits of each byte.
                const std::uint8_t index =
                    layout.Bits == 8   ? in[x]
                    : layout.Bits == 4 ? static_cast<std::uint8_t>((in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F)
                                       : static_cast<std::uint8_t>((in[x / 8] >> (7 - x % 8)) & 1);
                if (index >= layout.PaletteColours)
                    return MakeError("the BMP's pixel ", x, ", ", y, " is colour ", index,
                                     " of a palette of ", layout.PaletteColours);
                colour = palette + std::size_t{index} * 4;
            }
            else
                colour = in + x * (layout.Bits / 8);
            out[0] = colour[2];
            out[1] = colour[1];
            out[2] = colour[0];
            out[3] = layout.Bits == 32 && layout.Alpha ? colour[3] : 255;
        }
    }
    // Only 32-bit pictures take alphas from the file. When the masks declared none, all are 255
    // already and the call changes nothing.
    if (layout.Bits == 32)
        MakeOpaqueWhenAllClear(image);
    return image;
}

TResult<FRgbaImage> DecodeTga(FByteSpan bytes, std::uint64_t maxPixels)
{
    const TResult<FTgaLayout> read = ReadTgaLayout(bytes);
    if (!read)
        return read.Error();
    const FTgaLayout& layout = *read;
    if (FOptionalError budget = CheckBudget(static_cast<std::uint64_t>(layout.Width),
                                            static_cast<std::uint64_t>(layout.Height), maxPixels))
        return *budget;
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height);
    if (layout.ImageType == TgaTrueColour)
    {
        // Sides come from 16-bit fields, so this product stays far below 2^64.
        const std::uint64_t pixelBytes = pixels * layout.BytesPerPixel;
        if (pixelBytes > bytes.size() - layout.PixelOffset)
            return MakeError("the TGA's ", pixels, " pixels of ", layout.BytesPerPixel, " bytes from byte ",
                             layout.PixelOffset, " pass its end at byte ", bytes.size());
    }

    else
    {
        // Each packet takes at least its byte and one pixel's, for at most 128 pixels: a picture that the
        // packets there are could not fill is refused before its memory is taken.
        const std::uint64_t packets = (bytes.size() - layout.PixelOffset) / (1u + layout.BytesPerPixel);
        // At 24 bits a packet takes at least 4 bytes, so 400 bytes hold at most 100 packets and
        // 12800 pixels.
        if (pixels > packets * 128)
            return MakeError("the TGA's ", bytes.size() - layout.PixelOffset,
                             " bytes of packets cannot hold its ", pixels, " pixels");
    }

    FRgbaImage image = MakeImage(layout.Width, layout.Height);
    if (layout.ImageType == TgaTrueColour)
    {
        const std::uint8_t* in = bytes.data() + layout.PixelOffset;
        std::uint8_t* out = image.Pixels.data();
        for (std::uint64_t i = 0; i < pixels; ++i, in += layout.BytesPerPixel, out += 4)
            PutTgaPixel(out, in, layout.BytesPerPixel);
    }
    else if (FOptionalError runs = ReadTgaRuns(bytes, layout, image))
        return *runs;
    // Rows are turned only after all pixels are placed, because a packet may cross from one row to
    // the next.
    if (!layout.TopDown)
        FlipRows(image);
    if (layout.RightToLeft)
        MirrorRows(image);
    // A 32-bit picture that declares no alpha bits and holds none is opaque; one that declares them keeps
    // its alphas, even when all are clear.
    if (layout.BytesPerPixel == 4 && layout.AlphaBits == 0)
        MakeOpaqueWhenAllClear(image);
    return image;
}

} // namespace Varnoth
