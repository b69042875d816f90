// Feeds arbitrary bytes to every TIM reader and checks what they hand back: each rectangle holds exactly
// its width times height units, palettes hold at most 16 or 256 colours, and found TIMs lie inside the
// bytes.

#include "core/formats/TimImage.h"

#include <cstdlib>

namespace
{

using namespace Varnoth;

void CheckRectangle(const FVramImage& image)
{
    const std::int64_t count = std::int64_t{image.Width} * image.Height;
    if (image.Units.size() != static_cast<std::size_t>(count > 0 ? count : 0))
        std::abort();
}

void CheckTim(const FTimImage& tim, std::size_t size)
{
    CheckRectangle(tim.Picture);
    if (tim.Clut)
        CheckRectangle(*tim.Clut);
    if (tim.Length > size)
        std::abort();
    if (tim.Picture.PaletteView && tim.Picture.PaletteView->Palette &&
        tim.Picture.PaletteView->Palette->size() > (tim.PixelMode == 4 ? 16u : 256u))
        std::abort();
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 9; ++x)
            (void)tim.GetIndex(x, y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan bytes(data, size);
    if (auto tim = ReadTimImage(bytes))
        CheckTim(*tim, size);
    for (const FTimImage& tim : FindTimImages(bytes))
        CheckTim(tim, size);
    if (auto records = ReadTimArchive(bytes))
        for (const FVramImage& image : *records)
            CheckRectangle(image);
    if (auto records = ReadTimSequence(bytes))
        for (const FVramImage& image : *records)
            CheckRectangle(image);
    if (auto records = ReadImageList(bytes))
        for (const FVramImage& image : *records)
            CheckRectangle(image);
    std::uint32_t length = 0;
    for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{4}, std::uint64_t{8}, ~std::uint64_t{0}})
        if (auto block = ReadTimBlock(bytes, offset, length))
            CheckRectangle(*block);
    return 0;
}
