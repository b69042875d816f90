#pragma once

// The gear models of a frame as the renderer draws them from their own model data: which pieces exist,
// each piece's transform, the colour, depth and visibility of every primitive of every piece, the cloth
// triangles and the order in which primitives and cloth triangles were produced. The renderer keeps its
// buffers per piece and matches two frames' lists piece by piece, which holds while the list's key is the
// same. BuildModelDrawList fills it from one or more gear model sets; the field's model pass, the world
// map and the gear shop's preview share it, so it takes nothing of the field: a view record of its own,
// the light setup, the far limit and the flags as plain arguments.
//
// Pieces carry the id of the slot they belong to: id base + slot number, base 0 for the field's own gear
// models and 10 k + 10 for model set k of a performer set. Each occupied slot lists a header entry (whose
// one primitive is the ground quad) and then one entry per piece of its model, in slot order.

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
#include <string_view>
#include <vector>

namespace Varnoth
{

class FFieldDrawing;
class FGearModels;
struct FFieldState;
struct FMdlPart;
struct FModelLightSetup;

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
    std::vector<FTextureUse> TextureRegions;
    std::vector<FModelPiece> Pieces;
    std::vector<FProjectedVertex> ProjectedVertices; // scratch of the piece being drawn
};

// A slot's tint: red, green, blue; 128 leaves a channel as it is, 255 nearly doubles it.
using FModelTint = std::array<std::uint8_t, 3>;
// The tint that leaves a slot's colours as they are.
inline constexpr FModelTint NeutralTint{128, 128, 128};

// What a build takes of its user's view: derived view 0 (world to view) and the projection distance that
// goes with it, the two members the field's view and the world map's begin with.
struct FModelDrawView
{
    FFixedTransform Camera;
    std::int32_t Distance = 0;
};

// The id base of model set k of a performer set (the field's own gear models have base 0).
constexpr std::int32_t PerformerSetIdBase(std::int32_t set) noexcept
{
    return 10 * set + 10;
}

// The build's one fault: a cloth drawn before any joint of the build was lit and without a light matrix
// handed down from the drawing before the gears.
inline constexpr std::string_view ClothLightUnknownText =
    "the gears' drawing: a cloth is lit by the light matrix the drawing before the gears left, which is "
    "not known";

// Appends the header entry and the pieces of every occupied slot of the set (slots 0 to 9), each with id
// base + slot number, numbering their primitives on from the end of the list's last entry. A slot with a
// performer lists the performer's pieces and parts.
void AppendGearPieces(const FGearModels& models, std::int32_t idBase, std::vector<FModelPiece>& pieces);
// The list emptied, then the set's pieces with id base 0.
void CollectGearPieces(const FGearModels& models, std::vector<FModelPiece>& pieces);

// Appends the set's pieces, texture regions, transform records and primitive records to the list, and
// draws every slot that is shown, visible and has one joint for each of its pieces (when `draw` is set):
// ground quad, pieces and cloths. `tints` are indexed by slot number (may be empty). `keep` is the
// in-range culling rule: a primitive within the far limit shows when it faces the camera, whatever its
// other flags. `inheritedLight` is the light matrix the drawing before the gears left, none when unknown.
// Fails with ClothLightUnknownText; the list then holds what was appended before.
FOptionalError BuildModelDrawList(const FGearModels& models, std::int32_t idBase,
                                  std::span<const FModelTint> tints, const FModelDrawView& view,
                                  const FModelLightSetup& light, std::int32_t farLimit, bool keep, bool draw,
                                  FModelDrawList& list, std::int32_t depthShift,
                                  const std::optional<FFixedTransform>& inheritedLight);
// The list emptied (its storage kept), its key the models' change counter, then the set built with id base
// 0 and no tints.
FOptionalError RebuildModelDrawList(const FGearModels& models, const FModelDrawView& view,
                                    const FModelLightSetup& light, std::int32_t farLimit, bool keep,
                                    bool draw, FModelDrawList& list, std::int32_t depthShift,
                                    const std::optional<FFixedTransform>& inheritedLight);
// Every list of the record emptied, its storage kept; the key stays.
void ClearModelDrawList(FModelDrawList& list) noexcept;

// F after T with T's 4.12 rotation and translation taken into floats, back in 4.12: each matrix element
// times 4,096, clamped to 16 bits and rounded to nearest (halves away from zero); the translation rounded
// as it is.
FFixedTransform ComposeFloatWithFixed(const FFloatTransform& floatTransform,
                                      const FFixedTransform& fixed) noexcept;
// Clamped to -32,768..32,767, then rounded to nearest (halves away from zero); NaN gives 0.
std::int16_t RoundToShort(float value) noexcept;

// The key the renderer keeps the field's gear buffers by: the performers' change key times 0x9E3779B1
// (modulo 2^32), XOR the gear actors' key.
constexpr std::uint32_t FieldGearsKey(std::uint32_t performersKey, std::uint32_t actorKey) noexcept
{
    return performersKey * 0x9E3779B1u ^ actorKey;
}
// FieldGearsKey of the drawing's gear performers (0 without them) and the field state's gear actors.
std::uint32_t FieldGearsHash(const FFieldDrawing& drawing, const FFieldState& state);
// The list emptied; the field's own gear models' pieces (base 0) when it has any, then those of each model
// set k of the drawing's gear performers (base 10 k + 10).
void CollectFieldGearPieces(const FFieldDrawing& drawing, const FFieldState& state,
                            std::vector<FModelPiece>& pieces);

} // namespace Varnoth
