// The recolouring over arbitrary bytes, read three ways, checking what it may and may not change:
// - as a sprite file: the size stays, and only whole colours of the palette section (past its first two
//   words, before its end offset and the file's end) change, each to RecolourColour of what it was; a
//   separate destination gets the same colours;
// - as a TIM: every rectangle keeps its size, the shared palette view is untouched, CLUT units past the
//   palette stay, and a pixel whose index changed now names an entry from 1 up of the palette;
// - as raw pixels: a width, height and bits a pixel from the first bytes, a palette and the pixels after.

#include "core/formats/PaletteRecolour.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <cstdlib>

namespace
{

using namespace Varnoth;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint32_t LongAt(FByteSpan bytes, std::size_t at)
{
    return at + 4 <= bytes.size() ? LoadU32Le(bytes.data() + at) : 0;
}

void CheckSpriteFile(FByteSpan bytes)
{
    FBytes file(bytes.begin(), bytes.end());
    RecolourSpriteFilePalettes(file);
    Check(file.size() == bytes.size());
    const std::uint64_t start = LongAt(bytes, 12);
    const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), LongAt(bytes, 16));
    const bool firstWord =
        start < bytes.size() && (bytes[start] != 0 || (start + 1 < bytes.size() && bytes[start + 1] != 0));
    const bool walked = bytes.size() >= 20 && start + 4 <= end && firstWord;
    // Whether byte p belongs to a colour of the section: from start + 4, in whole colours before the end.
    const auto inColour = [&](std::uint64_t p)
    { return walked && p >= start + 4 && p + 2 - (p - start) % 2 <= end; };
    for (std::uint64_t p = 0; p < bytes.size(); ++p)
        if (!inColour(p))
            Check(file[p] == bytes[p]);
    for (std::uint64_t p = start + 4; walked && p + 2 <= end; p += 2)
        Check(LoadU16Le(file.data() + p) == RecolourColour(LoadU16Le(bytes.data() + p)));

    FBytes destination(bytes.size(), 0);
    RecolourPaletteSection(static_cast<std::uint32_t>(bytes.size()), bytes, destination);
    for (std::uint64_t p = 0; p < bytes.size(); ++p)
        Check(destination[p] == (inColour(p) ? file[p] : 0));
}

void CheckTim(FByteSpan bytes)
{
    auto read = ReadTimImage(bytes);
    if (!read)
        return;
    FTimImage tim = std::move(*read);
    const FTimImage before = tim;
    const std::vector<std::uint16_t> shared = tim.Picture.PaletteView && tim.Picture.PaletteView->Palette
                                                  ? *tim.Picture.PaletteView->Palette
                                                  : std::vector<std::uint16_t>{};
    RecolourIndexedImage(tim);
    Check(tim.Picture.Units.size() == before.Picture.Units.size());
    Check(tim.Clut.has_value() == before.Clut.has_value());
    if (tim.Picture.PaletteView && tim.Picture.PaletteView->Palette)
        Check(*tim.Picture.PaletteView->Palette == shared);
    if (!tim.Clut || (tim.PixelMode != 4 && tim.PixelMode != 8))
    {
        Check(tim.Picture.Units == before.Picture.Units);
        Check(!tim.Clut || tim.Clut->Units == before.Clut->Units);
        return;
    }
    const std::size_t colours = std::min<std::size_t>(tim.PixelMode == 4 ? 16 : 256, tim.Clut->Units.size());
    Check(tim.Clut->Units.size() == before.Clut->Units.size());
    Check(std::equal(tim.Clut->Units.begin() + static_cast<std::ptrdiff_t>(colours), tim.Clut->Units.end(),
                     before.Clut->Units.begin() + static_cast<std::ptrdiff_t>(colours)));
    const std::uint32_t width = static_cast<std::uint32_t>(tim.Picture.Width) * 16 / tim.PixelMode;
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(tim.Picture.Height) && y < 64; ++y)
        for (std::uint32_t x = 0; x < width && x < 64; ++x)
        {
            const std::uint8_t index = tim.GetIndex(x, y);
            if (index != before.GetIndex(x, y))
                Check(index >= 1 && index < colours && (tim.Clut->Units[index] & 0x7FFF) != 0);
        }
}

void CheckPixels(const unsigned char* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const auto width = static_cast<std::int32_t>(static_cast<std::int8_t>(in.Byte()));
    const auto height = static_cast<std::int32_t>(static_cast<std::int8_t>(in.Byte()));
    const auto bits = static_cast<std::int32_t>(in.Byte() & 0x0C);
    std::vector<std::uint16_t> palette(in.Byte());
    for (std::uint16_t& colour : palette)
        colour = static_cast<std::uint16_t>(in.Word());
    FBytes pixels(data + std::min(in.At, size), data + size);
    const FBytes pixelsBefore = pixels;
    RecolourIndexedPixels(pixels, width, height, bits, palette);
    Check(pixels.size() == pixelsBefore.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan bytes(data, size);
    CheckSpriteFile(bytes);
    CheckTim(bytes);
    CheckPixels(data, size);
    return 0;
}
