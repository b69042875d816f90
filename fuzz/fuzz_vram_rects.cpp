// Reads and copies of rectangles within one video memory: random runs of uploads (to give the source map
// pieces to move), reads (FVram::ReadRectInto), copies (FVram::CopyRectWithin) and read notices at
// rectangles of any place (negative, past the memory, wrapping) and of sizes from negative to past twice
// the memory's. Nothing may crash, read out of bounds or allocate without a bound, and:
// - a read gives its rectangle with negative sizes as 0 and every texel from the wrapped row and column;
// - a copy leaves the rectangle's old texels (up to the memory's size), standing at the new place, in the
//   upload record, and every texel of it that stays (the last 1,024 columns and 512 rows) at its wrapped
//   place;
// - the source map's pieces start inside twice the console area (one across the wrap may start past
//   it) with an area of at most the console's, and it keeps at most 32 reads.
// Input: a texel seed word, then operations: a kind byte, a rectangle (a size class byte, then x, y,
// width, height words), a place (x, y words), probe bytes.

#include "core/graphics/Vram.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr int OperationLimit = 24;
constexpr std::int64_t AreaLimit = std::int64_t{1} << 21; // texels a rectangle may read

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One memory for every run, set back at the start of each (making one costs three whole planes).
FVram& SharedVram()
{
    static FVram vram;
    return vram;
}

std::int16_t Word16(FFuzzReader& in)
{
    return static_cast<std::int16_t>(in.Word());
}

// A size: small (-4 to 27), around the memory's edges (-64 to 2,111) or any 16-bit value.
std::int16_t Size(FFuzzReader& in, std::uint32_t sizeClass)
{
    const std::uint32_t raw = in.Word();
    switch (sizeClass % 3)
    {
    case 0:
        return static_cast<std::int16_t>(static_cast<std::int32_t>(raw % 32) - 4);
    case 1:
        return static_cast<std::int16_t>(static_cast<std::int32_t>(raw % 2176) - 64);
    default:
        return static_cast<std::int16_t>(raw);
    }
}

FVramRect Rect(FFuzzReader& in)
{
    const std::uint32_t sizeClass = in.Byte();
    FVramRect rect;
    rect.X = Word16(in);
    rect.Y = Word16(in);
    rect.Width = Size(in, sizeClass);
    rect.Height = Size(in, sizeClass >> 2);
    // Keep the texels a run reads bounded: a huge height shrinks until the area fits.
    while (rect.Width > 0 && rect.Height > 0 &&
           static_cast<std::int64_t>(rect.Width) * rect.Height > AreaLimit)
        rect.Height = static_cast<std::int16_t>(rect.Height / 2);
    return rect;
}

std::uint16_t TexelAt(const FVram& vram, std::int32_t row, std::int32_t column)
{
    return vram.Texels[static_cast<std::size_t>(WrapConsoleRow(row)) * VramWidth +
                       static_cast<std::size_t>(WrapVramColumn(column))];
}

// A few texels of a read image against the memory at its rectangle.
void CheckRead(FFuzzReader& in, const FVram& vram, const FVramRect& rect, const FVramImage& image)
{
    const std::int32_t width = std::max<std::int32_t>(rect.Width, 0);
    const std::int32_t height = std::max<std::int32_t>(rect.Height, 0);
    Check(ImageRect(image) ==
          FVramRect{rect.X, rect.Y, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)});
    Check(image.Units.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (width == 0 || height == 0)
        return;
    for (int probe = 0; probe < 4; ++probe)
    {
        const std::int32_t i = static_cast<std::int32_t>(in.Word() % static_cast<std::uint32_t>(height));
        const std::int32_t j = static_cast<std::int32_t>(in.Word() % static_cast<std::uint32_t>(width));
        Check(image.Units[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(j)] == TexelAt(vram, rect.Y + i, rect.X + j));
    }
}

void CheckCopy(FFuzzReader& in, const FVram& vram, const FVramImage& before, const FVramImage& upload,
               std::int16_t x, std::int16_t y)
{
    // The record holds the copy up to the memory's size (a larger one repeats what it holds).
    const std::int16_t keptWidth = static_cast<std::int16_t>(std::min<std::int32_t>(before.Width, VramWidth));
    const std::int16_t keptHeight =
        static_cast<std::int16_t>(std::min<std::int32_t>(before.Height, VramConsoleRows));
    Check(ImageRect(upload) == FVramRect{x, y, keptWidth, keptHeight});
    for (std::int32_t r = 0; r < keptHeight; ++r)
        Check(std::equal(upload.Units.begin() + static_cast<std::ptrdiff_t>(r) * keptWidth,
                         upload.Units.begin() + static_cast<std::ptrdiff_t>(r + 1) * keptWidth,
                         before.Units.begin() + static_cast<std::ptrdiff_t>(r) * before.Width));
    Check(!upload.PaletteView.has_value());
    const std::int32_t width = before.Width;
    const std::int32_t height = before.Height;
    if (width == 0 || height == 0)
        return;
    // What stays of the copy: its last 1,024 columns and 512 rows.
    const std::int32_t firstColumn = std::max(0, width - VramWidth);
    const std::int32_t firstRow = std::max(0, height - VramConsoleRows);
    for (int probe = 0; probe < 4; ++probe)
    {
        const std::int32_t i =
            firstRow + static_cast<std::int32_t>(in.Word() % static_cast<std::uint32_t>(height - firstRow));
        const std::int32_t j = firstColumn + static_cast<std::int32_t>(
                                                 in.Word() % static_cast<std::uint32_t>(width - firstColumn));
        Check(TexelAt(vram, y + i, x + j) ==
              before.Units[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(j)]);
    }
}

void CheckSourceMap(const FVram& vram)
{
    for (const FVramSourcePiece& piece : vram.SourceMap.Pieces)
    {
        // A piece across the wrap may start past it (the cells it stands for lie at the wrapped place).
        Check(piece.Rect.X >= 0 && piece.Rect.X < 2 * VramWidth);
        Check(piece.Rect.Y >= 0 && piece.Rect.Y < 2 * VramConsoleRows);
        Check(piece.Rect.Width > 0 && piece.Rect.Width <= VramWidth);
        Check(piece.Rect.Height > 0 && piece.Rect.Height <= VramConsoleRows);
        Check(piece.Source != nullptr);
    }
    Check(vram.SourceMap.Reads.size() <= VramReadRecordLimit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FVram& vram = SharedVram();
    const std::uint16_t seed = static_cast<std::uint16_t>(in.Word());
    for (std::size_t k = 0; k < VramTexelCount; ++k)
        vram.Texels[k] = static_cast<std::uint16_t>(seed + 31 * k);
    std::fill(vram.EdgeFlags.begin(), vram.EdgeFlags.end(), std::uint8_t{0});
    vram.SourceMap = {};
    vram.UploadLog.clear();

    FVramImage upload; // the show's upload record, kept across the run as the show keeps it
    for (int operation = 0; operation < OperationLimit && !in.Empty(); ++operation)
    {
        const std::uint32_t kind = in.Byte() % 4;
        const FVramRect rect = Rect(in);
        switch (kind)
        {
        case 0:
        {
            // An upload of a small image, some with a palette, into the record.
            FVramImage image;
            image.X = static_cast<std::uint16_t>(rect.X);
            image.Y = static_cast<std::uint16_t>(rect.Y);
            image.Width = static_cast<std::int16_t>(std::clamp<std::int32_t>(rect.Width, 0, 64));
            image.Height = static_cast<std::int16_t>(std::clamp<std::int32_t>(rect.Height, 0, 64));
            image.Units.assign(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height),
                               static_cast<std::uint16_t>(in.Word()));
            if ((in.Byte() & 1) != 0)
                image.PaletteView = FPaletteView{};
            vram.Upload(image);
            upload = std::move(image);
            break;
        }
        case 1:
        {
            FVramImage image;
            vram.ReadRectInto(rect, image);
            CheckRead(in, vram, rect, image);
            break;
        }
        case 2:
        {
            const std::int16_t x = Word16(in);
            const std::int16_t y = Word16(in);
            FVramImage before;
            vram.ReadRectInto(rect, before);
            vram.CopyRectWithin(rect, x, y, upload);
            CheckCopy(in, vram, before, upload, x, y);
            break;
        }
        default:
            vram.NoteRead(rect);
            break;
        }
        CheckSourceMap(vram);
    }
    return 0;
}
