#pragma once

// Recolouring one character's pictures: saturated reds and oranges turned into a dark blue-violet, for a
// character whose text-code option asks for its other look. The colour arithmetic works on the console's
// 15-bit colours (red in bits 0-4, green 5-9, blue 10-14, bit 15 the semi-transparency bit) through HSV in
// doubles, and applies to the palette section of a sprite file or to a 4- or 8-bit TIM picture, whose
// pixels are judged one by one so that pale highlights and the picture's lower part are spared. Everything
// changes the caller's data in place, on the caller's thread.

#include "core/base/Bytes.h"
#include "core/formats/TimImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FHsv
{
    double Hue = 0.0; // a fraction of a turn
    double Saturation = 0.0;
    double Value = 0.0;

    friend bool operator==(const FHsv&, const FHsv&) = default;
};

FHsv Rgb15ToHsv(std::uint16_t colour) noexcept;
// Bit 15 clear.
std::uint16_t HsvToRgb15(const FHsv& hsv) noexcept;
bool IsRecolourTarget(std::uint16_t colour) noexcept;
// The recoloured colour (bit 15 kept), or the colour itself when it is black or no target.
std::uint16_t RecolourColour(std::uint16_t colour) noexcept;
// The palette section of a sprite file whose first `limit` bytes are `source`, recoloured into
// `destination` (which may be the same bytes); reads past the data give 0, writes past it are skipped.
void RecolourPaletteSection(std::uint32_t limit, FByteSpan source,
                            std::span<std::uint8_t> destination) noexcept;
void RecolourSpriteFilePalettes(std::vector<std::uint8_t>& file) noexcept;
// Pixels of `bits` (4 or 8) a pixel in rows of width / 2 or width bytes; palette changed in place.
void RecolourIndexedPixels(std::span<std::uint8_t> pixels, std::int32_t width, std::int32_t height,
                           std::int32_t bits, std::span<std::uint16_t> palette);
// Mode 4 and 8 pictures with a CLUT only; the CLUT's units change, its shared palette view does not.
void RecolourIndexedImage(FTimImage& image);

} // namespace Varnoth
