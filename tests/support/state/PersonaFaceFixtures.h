#pragma once

// The persona's dialogue face for fixtures: a TIM of 8 bits a pixel (unless asked otherwise) with a CLUT,
// its pixels one palette index each, row by row.

#include "core/base/Bytes.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

struct FPersonaFaceSpec
{
    int BitsPerPixel = 8;
    int Width = 64;
    int Height = 64;
    std::vector<std::uint8_t> Pixels;   // Width x Height indexes; missing ones are 0
    std::vector<std::uint16_t> Palette; // written as the CLUT as it is
};

FBytes MakePersonaFaceFile(const FPersonaFaceSpec& spec);

// A 64 x 64 face of four colours: index 1 (red) on the left half of the top rows, 2 (blue) on their
// right, 3 (green) on the left of the bottom rows and 4 (white) on their right; 256 colours in the CLUT.
FBytes MakePersonaFaceFile();

} // namespace Varnoth::Test
