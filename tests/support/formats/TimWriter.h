#pragma once

// TIM writers for fixtures: single TIMs of 4, 8, 16 and 24 bits a pixel with or without a CLUT, hand-made
// blocks with wrong lengths, TIM archives, TIMs back to back and the game's image lists.

#include "core/base/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth::Test
{

struct FTimBlockSpec
{
    std::uint16_t X = 0;
    std::uint16_t Y = 0;
    std::int16_t Width = 0; // in 16-bit units
    std::int16_t Height = 0;
    std::vector<std::uint16_t> Units;
    // Written instead of 12 + 2 x units (faulty fixtures).
    std::optional<std::uint32_t> LengthWord;
    // Bytes after the units that the length word counts.
    std::uint32_t ExtraBytes = 0;
};

FBytes WriteTimBlock(const FTimBlockSpec& block);

// A TIM of the given flags byte; the CLUT block is written when given (whatever the flags say).
FBytes WriteTim(std::uint8_t flags, const std::optional<FTimBlockSpec>& clut, const FTimBlockSpec& picture);

// Packs pixels into units: 4-bit indices four a unit (low nibble first), 8-bit indices two a unit (low
// byte first), 24-bit colours as R, G, B bytes two pixels to three units. Rows are padded to whole units.
std::vector<std::uint16_t> PackIndices4(std::span<const std::uint8_t> indices, int width, int height);
std::vector<std::uint16_t> PackIndices8(std::span<const std::uint8_t> indices, int width, int height);
std::vector<std::uint16_t> PackRgb24(std::span<const std::uint8_t> rgb, int width, int height);
// Units a row of `width` pixels takes at 4, 8, 16 or 24 bits a pixel.
int UnitsPerRow(int bitsPerPixel, int width);

struct FTimPicture
{
    int BitsPerPixel = 4; // 4, 8, 16 or 24
    int Width = 0;        // in pixels
    int Height = 0;
    // 4 and 8 bits: one index a pixel; 16 bits: unused; 24 bits: three bytes a pixel.
    std::vector<std::uint8_t> Pixels;
    std::vector<std::uint16_t> Colours; // 16 bits: one colour a pixel
    std::vector<std::uint16_t> Palette; // written as a CLUT of this many colours when not empty
    std::uint16_t X = 640;
    std::uint16_t Y = 0;
    std::uint16_t ClutX = 0;
    std::uint16_t ClutY = 480;
};

FBytes WriteTimPicture(const FTimPicture& picture);

// A TIM archive: the count, the offsets (each TIM starting on a multiple of 4) and the TIMs.
FBytes BuildTimArchive(std::span<const FBytes> tims);

struct FImageListBlock
{
    std::uint32_t Tag = 0x1100;
    std::uint16_t BaseX = 0;
    std::uint16_t BaseY = 0;
    std::uint16_t OffsetX = 0;
    std::uint16_t OffsetY = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::vector<std::uint16_t> Units;
};

// An image list: the count, that many table entries (zeros unless given), and the blocks.
FBytes BuildImageList(std::span<const FImageListBlock> blocks,
                      std::optional<std::uint32_t> count = std::nullopt);

} // namespace Varnoth::Test
