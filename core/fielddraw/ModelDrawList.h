#pragma once

// The gear models of a frame as the renderer draws them from their own model data: which pieces exist,
// each piece's transform, the colour, depth and visibility of every primitive of every piece, the cloth
// triangles and the order in which primitives and cloth triangles were produced. The renderer keeps its
// buffers per piece and matches two frames' lists piece by piece, which holds while the list's key is the
// same. BuildModelDrawList fills it from one or more gear model sets; the field's model pass, the world
// map and the gear shop's preview share it.

#include "core/base/Result.h"
#include "core/gear/Cloth.h"
#include "core/gear/GearModelInstance.h"
#include "core/gear/ModelRelight.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/FloatTransform.h"
#include "core/graphics/GeometryState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

class FGearModels;
struct FMdlPart;
struct FModelLightSetup;
struct FFieldView;

// One piece of a gear slot's model, or the slot's header entry (no piece: its one primitive is the ground
// quad).
struct FModelPiece
{
    std::int32_t SlotId = 0; // id base + slot number
    const FModelLitPart* Piece = nullptr;
    const FMdlPart* Part = nullptr;
    std::int16_t HalfWidth = 0; // the ground quad's half sizes (header entry only)
    std::int16_t HalfDepth = 0;
    std::uint32_t FirstPrimitive = 0;
    std::int32_t PrimitiveCount = 0;
    bool HighRows = false; // the model's textures lie past row 511

    friend bool operator==(const FModelPiece&, const FModelPiece&) = default;
};

struct FModelPieceTransform
{
    FFixedTransform Transform;
    std::array<std::int32_t, 3> SlotPosition{};
    std::uint8_t Drawn = 0;
    std::uint8_t HasFloatTransform = 0;
    FFloatTransform FloatTransform;

    friend bool operator==(const FModelPieceTransform&, const FModelPieceTransform&) = default;
};

struct FModelPrimitiveEntry
{
    std::array<std::array<std::uint8_t, 3>, 4> Colours{};
    std::uint16_t Depth = 0;
    std::uint8_t Flags = 0; // 32 past the far limit, OR the draw result's bits 16 to 23
    std::uint8_t Visible = 0;

    friend bool operator==(const FModelPrimitiveEntry&, const FModelPrimitiveEntry&) = default;
};

namespace ModelDrawKind
{
inline constexpr std::uint8_t Primitive = 1;
inline constexpr std::uint8_t ClothTriangle = 2;
} // namespace ModelDrawKind

struct FModelDrawOrderEntry
{
    std::uint8_t Kind = 0;
    std::int32_t Index = 0;
    std::uint16_t Depth = 0;

    friend bool operator==(const FModelDrawOrderEntry&, const FModelDrawOrderEntry&) = default;
};

struct FClothTransformEntry
{
    std::uint8_t SlotId = 0;
    FFloatTransform FloatTransform;

    friend bool operator==(const FClothTransformEntry&, const FClothTransformEntry&) = default;
};

struct FModelDrawList
{
    std::uint32_t Key = 0;
    std::vector<FModelPieceTransform> PieceTransforms;
    std::vector<FModelPrimitiveEntry> Primitives;
    std::vector<FLitTriangle> ClothTriangles;
    std::vector<FClothTransformEntry> ClothTransforms;
    std::vector<FModelDrawOrderEntry> DrawOrder;
    std::vector<FModelTextureIdentity> TextureRegions;
    std::vector<FModelPiece> Pieces;
    std::vector<FProjectedVertex> ProjectedVertices; // scratch of the piece being drawn
};

} // namespace Varnoth
