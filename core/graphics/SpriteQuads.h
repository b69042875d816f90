#pragma once

// Drawing a sprite's built parts: the sprite's transform from its rotation, scales and position, the
// transforms of its anchor groups, and one textured quad per visible part appended to the owner's list
// (whole, cut at a horizontal line, or laid flat as a shadow). The owner orders the quads by Order and
// projects them.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FSpriteQuad
{
    FFixedTransform Transform;
    std::array<FShortVector, 4> Corners; // top-left, top-right, bottom-left, bottom-right
    std::int16_t U0 = 0, U1 = 0;         // U and U + Width
    std::int16_t V0 = 0, V1 = 0;         // the rows drawn
    std::int16_t PartV0 = 0, PartV1 = 0; // the part's whole rows (0 for a shadow)
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;
    std::uint32_t Colour = 0;
    std::int32_t Order = 0;
};

// The sprite's position in whole units as a 16-bit point.
FShortVector SpriteWholePosition(const FSprite& sprite) noexcept;
// Rotation (x, then y, then z) with the scales, the size factor, and the position in whole units.
FFixedTransform ComputeSpriteTransform(const FSprite& sprite) noexcept;
// The rotation's matrix, placed at the sprite's position under M plus its scaled offset.
FFixedTransform ComputeSpriteAnchorTransform(const FSprite& sprite, const FFixedTransform& rotation,
                                             const FFixedTransform& m) noexcept;
// Walks the built parts group by group; appends a quad per visible part when a list is given. Returns the
// transform of the last anchor group (the base without parts).
FFixedTransform ComputeSpritePartTransforms(const FSprite& sprite, const FFixedTransform& base,
                                            std::int32_t order, std::vector<FSpriteQuad>* list);
void AppendSpriteQuad(std::vector<FSpriteQuad>& list, const FFixedTransform& transform,
                      const std::array<FShortVector, 4>& corners, const FSpritePart& part, std::int32_t v0,
                      std::int32_t v1, std::int32_t order);
// The parts cut at the line y = clip (before the offset shift): side 1 keeps what lies at or above it,
// any other side what lies at or below it.
void AppendClippedSpriteQuads(const FSprite& sprite, const FFixedTransform& transform, std::int32_t order,
                              std::int32_t side, std::int32_t clip, std::vector<FSpriteQuad>& list);
// The visible parts laid in the x-z plane at the sprite's floor, black: the sprite's shadow.
void DrawScaledSpriteObject(const FSprite& sprite, const FFixedTransform& m, std::int32_t order,
                            std::vector<FSpriteQuad>& list);

} // namespace Varnoth
