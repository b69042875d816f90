#pragma once

// The arrays of a 3-D scene as the GPU draws it: corners (one per triangle vertex, in their object's own
// space) and polygons (texture key, flags and texture window), built once per scenery and kept on the
// GPU (FFieldSceneStatic), and per frame the object transforms, colours, the corners and polygons that
// change from frame to frame, the corner order and the draw passes (FFieldSceneFrame). The field, the
// battle and the draw-list scenes all fill these records; the field scene pass draws them.
//
// Index spaces: a corner index below the static corner count addresses Corners, one at or above it
// DynamicCorners[i - static corner count]; polygon indices likewise (static Polygons, then
// DynamicPolygons); Colors is indexed by the polygon index directly. Object n takes Objects rows 3n to
// 3n + 2.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/FloatTransform.h"
#include "core/graphics/TextureRegion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{

// One corner of one triangle; 32 bytes, laid out as the shaders read it.
struct FFieldCorner
{
    float X = 0.0f; // in its object's space
    float Y = 0.0f;
    float Z = 0.0f;
    std::int32_t Polygon = 0; // polygon index
    float U = 0.0f;           // texel column within the page, 0-255
    float V = 0.0f;           // texel row
    std::int32_t Object = 0;  // object index
    std::int32_t ColorIndex = 0; // which of the polygon's four colours: the corner's number, or 0 when flat

    friend bool operator==(const FFieldCorner&, const FFieldCorner&) = default;
};
static_assert(sizeof(FFieldCorner) == 32);

// One polygon; 16 bytes.
struct FFieldPolygon
{
    std::uint32_t Key = 0; // TextureKey, FieldUntexturedKey when untextured
    std::uint32_t Flags = 0;
    std::uint32_t WindowLow = 0;  // lowest column in bits 0-7, lowest row in bits 8-15
    std::uint32_t WindowHigh = 0; // highest column and row likewise

    friend bool operator==(const FFieldPolygon&, const FFieldPolygon&) = default;
};
static_assert(sizeof(FFieldPolygon) == 16);

inline constexpr std::uint32_t FieldUntexturedKey = 0xFFFFFFFFu;

namespace FieldPolygonFlag
{
inline constexpr std::uint32_t RawTexture = 0x01;  // texels not modulated by the corner colour
inline constexpr std::uint32_t SpriteLike = 0x04;  // sprites and particles: the sprite filter
inline constexpr std::uint32_t PaletteOnly = 0x08; // kept out of the static regions; classified by palette
inline constexpr std::uint32_t Shadow = 0x10;
inline constexpr std::uint32_t DrawList = 0x20; // set by the draw-list scenes
inline constexpr std::uint32_t LayerShift = 8;  // bits 8-31: the layer plus one, 0 for none
} // namespace FieldPolygonFlag

// The layer field of Flags: (clamp(layer, 0, 0xFFFFFE) + 1) << 8.
constexpr std::uint32_t FieldLayerField(std::int64_t layer) noexcept
{
    const std::int64_t clamped = layer < 0 ? 0 : layer > 0xFFFFFE ? 0xFFFFFE : layer;
    return static_cast<std::uint32_t>(clamped + 1) << FieldPolygonFlag::LayerShift;
}

// The corner numbers of a quad's two triangles, as every quad of a scene is split.
inline constexpr std::array<std::array<std::uint32_t, 3>, 2> FieldQuadSplit{{{0, 1, 2}, {1, 3, 2}}};
// The six corner numbers of a quad in drawing order.
inline constexpr std::array<std::uint32_t, 6> FieldQuadCorners{0, 1, 2, 1, 3, 2};

// Four 24-bit colours, one per corner (red bits 0-7, green 8-15, blue 16-23); bit 24 of the first
// carries the source's colour flag byte.
using FFieldColors = std::array<std::uint32_t, 4>;
// One row of an object's 3 x 4 transform: (m[r][0], m[r][1], m[r][2], t[r]).
using FFieldObjectRow = std::array<float, 4>;
// A vertex of a screen-wave grid: screen x, screen y, source x, source y in console pixels.
using FFieldWaveVertex = std::array<float, 4>;

// Red, green and blue packed as a scene colour.
constexpr std::uint32_t PackFieldColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
{
    return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16;
}

// One draw of a run of Order.
struct FFieldSceneDrawPass
{
    std::uint32_t First = 0; // first index into Order
    std::uint32_t Count = 0; // Order entries, three per triangle
    std::uint8_t Kind = 0;   // FieldDrawKind
    std::uint8_t SemiMode = 0;
    std::uint8_t DepthVariant = 0; // 0-9
    std::uint8_t Extra = 0;
    std::uint8_t Group = 0; // 0, 1 or 2

    friend bool operator==(const FFieldSceneDrawPass&, const FFieldSceneDrawPass&) = default;
};

namespace FieldDrawKind
{
inline constexpr std::uint8_t Opaque = 0;
inline constexpr std::uint8_t OpaqueTexels = 1;    // the opaque texels of a semi-transparent textured item
inline constexpr std::uint8_t SemiTransparent = 2; // blended by SemiMode
inline constexpr std::uint8_t SemiUntextured = 3;  // blended by SemiMode
} // namespace FieldDrawKind

// The "field.sorting", "field.scenery_filter" / "field.sprite_filter" and "field.anti_aliasing" values.
namespace FieldSorting
{
inline constexpr std::uint8_t PaintersOrder = 0;
inline constexpr std::uint8_t PerPixel = 1;
inline constexpr std::uint8_t SceneryToo = 2;
} // namespace FieldSorting
namespace FieldFilter
{
inline constexpr std::uint8_t Nearest = 0;
inline constexpr std::uint8_t Crisp = 1;
inline constexpr std::uint8_t Bilinear = 2;
inline constexpr std::uint8_t Upscaled = 3;
} // namespace FieldFilter
namespace FieldAntiAliasing
{
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t Msaa = 1;
inline constexpr std::uint8_t Supersampling = 2;
} // namespace FieldAntiAliasing

// The four settings bytes a scene is built with, in the settings' order.
struct FFieldSceneSettings
{
    std::uint8_t Sorting = FieldSorting::PaintersOrder;
    std::uint8_t SceneryFilter = FieldFilter::Nearest;
    std::uint8_t SpriteFilter = FieldFilter::Nearest;
    std::uint8_t AntiAliasing = FieldAntiAliasing::None;

    friend bool operator==(const FFieldSceneSettings&, const FFieldSceneSettings&) = default;
};

// The GPU copies of a static scene's corners and polygons; defined and made by the renderer.
struct FFieldSceneGpuBuffers;

// The static arrays of a scenery (and gear set): built once, never changed, shared by every picture of
// the same scenery.
struct FFieldSceneStatic
{
    std::vector<FFieldCorner> Corners;
    std::vector<FFieldPolygon> Polygons;
    std::vector<std::int32_t> FirstCorners;   // per static polygon, plus a closing entry
    std::vector<std::int32_t> SeamedPolygons; // scenery polygons with a corner moved onto a seam point
    std::int32_t SceneryPolygonCount = 0;     // gear-piece polygons follow the scenery's
    std::uint32_t GearHash = 0;               // the gear hash it was built for, 0 without gears
    std::int32_t ObjectBase = 0; // scenery objects + 1: the view object is ObjectBase - 1, gear piece b
                                 // ObjectBase + b
    std::int32_t GearPieceCount = 0;           // gear pieces, on objects ObjectBase and on
    std::vector<std::uint8_t> GearPolygonBits; // per gear-piece polygon: FieldGearPolygonBit
    std::vector<FTextureRegion> Regions;       // of the static polygons, sorted, no repeats

    // The GPU copies, made by the renderer on first upload and kept; only the render thread touches them.
    mutable std::shared_ptr<FFieldSceneGpuBuffers> GpuBuffers;
};

namespace FieldGearPolygonBit
{
inline constexpr std::uint8_t SemiTransparent = 0x01;
inline constexpr std::uint8_t Textured = 0x02;
inline constexpr std::uint8_t SemiModeShift = 2; // bits 2-3
inline constexpr std::uint8_t Shadow = 0x10;
} // namespace FieldGearPolygonBit

// The per-frame arrays and values of one picture's scene, refilled after every game frame.
struct FFieldSceneFrame
{
    std::vector<FFieldObjectRow> Objects;
    std::vector<FFieldColors> Colors;
    std::vector<FFieldCorner> DynamicCorners;
    std::vector<FFieldPolygon> DynamicPolygons;
    std::vector<std::uint32_t> Order;
    std::vector<FFieldSceneDrawPass> DrawPasses;

    std::int32_t WholeTransformRows = 0x7FFFFFFF; // leading Objects rows of whole transforms
    std::vector<FTextureRegion> SpriteRegions;    // one per drawn sprite
    std::vector<std::int32_t> SpriteCorners;      // per sprite its first dynamic corner, -1 when not drawn
    std::int32_t QuadsFirstCorner = 0;
    std::vector<std::int32_t> ModelPolygonCorners; // per model polygon its first dynamic corner, or -1
    std::int32_t BackdropFirstCorner = 0;
    std::int32_t BackdropCornerCount = 0;
    std::vector<FTextureRegion> BackdropRegions;
    std::vector<std::int32_t> ReplacedStatic; // per static polygon the first dynamic corner of its copy, or -1
    std::int32_t FirstDynamicCornerIndex = 0; // the corner index where the gear triangles begin
    std::int32_t ViewTransformObject = -1;    // the object of the frame's view transform (gears only)
    bool GearsMatch = false;
    std::int32_t WaveBeforePasses = 0;
    bool HasWave = false;
    std::vector<FFieldWaveVertex> WaveGrid;     // six vertices a cell
    std::vector<FFieldWaveVertex> WideWaveGrid;
    bool Partial = false;
    std::array<std::int32_t, 4> DrawArea{0, 0, 320, 224}; // left, top, right, bottom in console pixels
    std::array<float, 4> Background{0.0f, 0.0f, 0.0f, 1.0f};
    float ProjectionDistance = 0.0f;
    std::uint8_t SceneryFilter = FieldFilter::Nearest;
    std::uint8_t SpriteFilter = FieldFilter::Nearest;
    std::uint8_t AntiAliasing = FieldAntiAliasing::None;
    bool DepthSorted = false;
    std::array<float, 3> FloorUp{};

    // The wide-view adjustment.
    bool WideViewActive = false;
    std::vector<std::int32_t> StretchedObjects;
    std::vector<std::int32_t> ObjectAnchors; // per object, -1 none
    std::vector<std::array<float, 3>> CornerAnchors; // per dynamic corner
    std::vector<std::uint8_t> CornerHasAnchor;       // per dynamic corner

    // Triangles of Order left out before upload because an index pointed outside its array.
    std::uint32_t DroppedTriangles = 0;

    // Every array emptied (capacity kept) and every value reset.
    void Clear() noexcept;
};

// The index the next polygon appended to the frame takes.
inline std::int32_t NextFieldPolygon(const FFieldSceneStatic& scene, const FFieldSceneFrame& frame) noexcept
{
    return static_cast<std::int32_t>(scene.Polygons.size() + frame.DynamicPolygons.size());
}

// Appends one object (three rows) blended between two transforms at fraction t: each rotation column
// interpolated and rescaled to the interpolated length (unless it comes out of zero length), the
// translation interpolated.
void AppendBlendedTransform(FFieldSceneFrame& frame, const FFloatTransform& from, const FFloatTransform& to,
                            float fraction);
// The same for two console fixed transforms, taken into floats first.
void AppendBlendedFixedTransform(FFieldSceneFrame& frame, const FFixedTransform& from, const FFixedTransform& to,
                                 float fraction);
// Appends the transform alone.
void AppendTransform(FFieldSceneFrame& frame, const FFloatTransform& transform);

} // namespace Varnoth
