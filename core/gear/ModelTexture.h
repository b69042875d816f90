#pragma once

// The texture images a model pack carries (page images and palette images, each with a VRAM place of its
// own), and the placement that a model's user chooses for them: where its page images and its palettes
// go in VRAM.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

// Where a model's textures go: the page images at (ImageX, ImageY), the palettes at (ClutX, ClutY), in
// 16-bit VRAM units.
struct FModelPlacement
{
    std::int16_t ImageX = 0;
    std::int16_t ImageY = 0;
    std::int16_t ClutX = 0;
    std::int16_t ClutY = 0;

    friend bool operator==(const FModelPlacement&, const FModelPlacement&) = default;
};

struct FModelTexture
{
    // 0: a page image, placed at the placement's image place; nonzero: a palette (CLUT) image, placed at
    // its CLUT place.
    std::uint8_t PlaceSelector = 0;
    std::int16_t X = 0; // the image's own place, used without a placement
    std::int16_t Y = 0;
    std::int16_t OffsetX = 0; // added to the placement's place
    std::int16_t OffsetY = 0;
    std::int16_t Width = 0; // in 16-bit units
    std::int16_t Height = 0;
    std::vector<std::uint16_t> Texels; // Width x Height, row by row; none unless both are above 0

    bool IsClut() const noexcept { return PlaceSelector != 0; }
    // Whether the image has texels to write: a width and height above 0 and all of its texels.
    bool HasTexels() const noexcept
    {
        return Width > 0 && Height > 0 &&
               Texels.size() == static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
    }

    // (y << 16) | (x & 0xFFFF) of the place the image goes to: its own place without a placement, else the
    // placement's CLUT place for a palette and its image place for a page image; the image's offset is
    // added to either (in 16 bits, all that the packed word keeps).
    std::uint32_t PackedPlace(const std::optional<FModelPlacement>& placement) const noexcept
    {
        std::int16_t placeX = X;
        std::int16_t placeY = Y;
        if (placement)
        {
            placeX = IsClut() ? placement->ClutX : placement->ImageX;
            placeY = IsClut() ? placement->ClutY : placement->ImageY;
        }
        const std::uint32_t x = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(placeX)) +
                                 static_cast<std::uint16_t>(OffsetX)) &
                                0xFFFF;
        const std::uint32_t y = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(placeY)) +
                                 static_cast<std::uint16_t>(OffsetY)) &
                                0xFFFF;
        return (y << 16) | x;
    }

    friend bool operator==(const FModelTexture&, const FModelTexture&) = default;
};

} // namespace Varnoth
