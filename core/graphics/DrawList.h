#pragma once

// Draw lists of the world map, the arena and the battle gears: a frame's 3-D primitives in view space,
// with their screen coordinates, colours and texture words, sorted back to front, and the model
// instances whose transforms placed them, keyed so that the picture builder can match the instances of
// two consecutive frames and draw between them. A builder collects one frame's primitives unsorted, each
// with a 16-bit depth, and hands them over sorted as the console's ordering tables did: larger depths
// first, and among equal depths the later-added first, so that primitives overlap as on the console.
//
// Also here: the helpers that fill primitives from projected vertices, the terrain cell test and triangle
// of the world map's terrain drawer, and the two full-screen style quads of the game screen's list.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/FloatTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/ScreenPrimitive.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Varnoth
{

using FRgb = std::array<std::uint8_t, 3>;

struct FDrawListInterpolation;
struct FDrawListViewBuilders;

inline constexpr std::uint16_t NoDrawInstance = 0xFFFF;

struct FDrawListPrimitive
{
    std::uint8_t Style = 0; // the producer's draw style (0-10), read by the renderer
    std::uint8_t VertexCount = 3;
    std::array<FFloatVector, 4> Positions{}; // view space
    std::array<std::int16_t, 4> ScreenX{};
    std::array<std::int16_t, 4> ScreenY{};
    std::array<FRgb, 4> Colours{FRgb{128, 128, 128}, FRgb{128, 128, 128}, FRgb{128, 128, 128},
                                FRgb{128, 128, 128}};
    std::uint8_t Gouraud = 0; // 0: every vertex takes colour 0
    std::uint8_t Textured = 0;
    std::uint8_t RawTexture = 0;      // bit 0 of the console command
    std::uint8_t SemiTransparent = 0; // bit 1 of the console command
    // Flags the renderer reads with the texture fields; the third chooses between two decodings of the
    // texture-page field. AddTerrainTriangle puts its no-cull flag in the first.
    std::array<std::uint8_t, 3> FurtherFlags{};
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;
    std::array<std::uint8_t, 4> TexelU{};
    std::array<std::uint8_t, 4> TexelV{};
    std::array<std::array<float, 2>, 4> TextureCoordinates{};
    std::array<std::uint8_t, 4> TextureWindow{}; // least u, least v, largest u, largest v
    std::uint8_t Clip = 0;                       // a 4-vertex primitive the renderer cuts before drawing
    std::uint16_t Depth = 0;
    std::uint16_t Instance = NoDrawInstance;
};

// A model instance: the transform that placed a model's primitives. Key = group << 24 | the id's low 24
// bits; groups 0 and 1 have their own rules when two frames are blended.
struct FDrawInstance
{
    std::uint32_t Key = 0;
    FFixedTransform Transform;
    FFloatVector Position{}; // added to the transform's translation when turned into floats
    std::uint8_t HasFloatTransform = 0;
    FFloatTransform FloatTransform; // used instead of Transform and Position when the flag is set

    std::uint32_t Group() const noexcept { return Key >> 24; }
};

struct FDrawList
{
    std::int32_t FrameNumber = 0; // consecutive numbers for consecutive game frames
    std::int32_t ScreenCentreY = 0;
    std::int32_t ProjectionDistance = 0;
    FFixedTransform ViewTransform; // world to view; its third row is the viewing direction
    std::int32_t CameraX = 0;
    std::int32_t CameraZ = 0;
    std::int32_t CameraYaw = 0;  // its low 16 bits, 4,096 to a turn
    std::int32_t WrapWidthX = 0; // the world's size where it wraps around, 0 for none
    std::int32_t WrapWidthZ = 0;
    bool HasView = false;
    // The world map's console camera record, kept as data for its view builders, and the player's view
    // adjustment (degrees: x, y and the yaw).
    std::vector<std::uint8_t> CameraRecord;
    FFloatVector ViewAdjustment{};
    std::int32_t RendererValue = 0;
    std::uint8_t RendererFlag = 0;
    std::vector<FDrawListPrimitive> Primitives; // sorted
    std::vector<FDrawInstance> Instances;       // in the order added
    // The world map's extras for the renderer.
    std::vector<FScreenPrimitive> ScreenPrimitives;
    std::vector<std::uint16_t> RowValues;
    std::vector<FScreenPrimitive> OverlayPrimitives;

    // A primitive with every default, appended for filling.
    FDrawListPrimitive& AddBlankPrimitive();

    // Drawing between two frames (DrawListInterpolation.cpp). The camera's move between the lists, each
    // axis taken the short way round a wrapping world: (dx, 0, -dz).
    static FFloatVector CameraDelta(const FDrawList& newer, const FDrawList& older) noexcept;
    // The correction from the console's view space into the player-adjusted view, when the list has a
    // view with an inverse and the builders are given.
    static std::optional<FFloatTransform> ViewCorrection(const FDrawList& list,
                                                         const FDrawListViewBuilders& builders);
    // The view and heading corrections from the adjustment to the live adjustment.
    static std::optional<std::pair<FFloatTransform, FFloatTransform>>
    AdjustmentCorrections(const FDrawList& list, const FFloatVector& live, const FFloatVector& adjustment,
                          const FDrawListViewBuilders& builders);
    static void InterpolateViewTransform(const FDrawList& newer, const FDrawList* older, float fraction,
                                         FDrawListInterpolation& out, const FDrawListViewBuilders& builders);
    static void InterpolateCamera(const FDrawList& newer, const FDrawList* older, float fraction,
                                  const FFloatVector& live, FDrawListInterpolation& out,
                                  const FDrawListViewBuilders& builders);
};

class FDrawListBuilder
{
  public:
    // Sets the target and empties the builder.
    void Begin(FDrawList& target);
    // A blank primitive at that depth, belonging to the last instance added (none before the first, or
    // past 65,535 instances).
    FDrawListPrimitive& AddPrimitive(std::uint16_t depth);
    void AddInstance(std::uint8_t group, std::int32_t id, const FFixedTransform& transform,
                     const FFloatVector& position);
    void AddInstanceTwoTransforms(std::uint8_t group, std::int32_t id, const FFixedTransform& transform,
                                  const FFloatTransform& floatTransform);
    // Sorts the primitives from `first` on by the z of their first vertex, then by instance; keys that are
    // not numbers (NaN) come after every number.
    void SortTail(std::size_t first);
    // Moves the primitives into the target sorted back to front (a counting sort over the depths) and
    // copies the instances.
    void Finish();

    FDrawList* Target() const noexcept { return List; }
    const std::vector<FDrawListPrimitive>& Primitives() const noexcept { return Collected; }
    const std::vector<FDrawInstance>& Instances() const noexcept { return Placed; }

  private:
    FDrawList* List = nullptr;
    std::vector<FDrawListPrimitive> Collected;
    std::vector<FDrawInstance> Placed;
    std::vector<std::uint32_t> DepthCounts;
};

// Row k: (m_k0 x + m_k1 y + m_k2 z) / 4,096 + t_k, in floats.
FFloatVector TransformPointToFloat(const FFixedTransform& transform, const FShortVector& v) noexcept;

void FillQuadVertices(FDrawListPrimitive& primitive, const FFixedTransform& transform,
                      const std::array<FShortVector, 4>& vertices,
                      const std::array<FProjectedVertex, 4>& projected) noexcept;

// A terrain cell's corners (x, z) against four planes (a, b, c) of view space: -1 when the cell lies
// wholly behind one plane, 1 when no edge lies behind any, else 0.
std::int32_t ClassifyTerrainCell(const FFixedTransform& transform,
                                 const std::array<std::array<std::int32_t, 3>, 4>& planes,
                                 const std::array<std::array<std::int16_t, 2>, 4>& corners) noexcept;

// What a terrain triangle uses of the world map's terrain drawer, which holds these among its own fields.
struct FTerrainTriangleDrawer
{
    std::int32_t DepthBase = 0; // subtracted from projected depths
    std::uint8_t NoCull = 0;
    FDrawListBuilder* Builder = nullptr;
    FFixedTransform WorldToView;
    std::uint16_t FarLimit = 0;
    std::int32_t TriangleCount = 0; // one more for every triangle added
};

// One textured terrain triangle into the drawer's builder, unless it is off screen, beyond the far limit
// or (without no-cull) facing away. Indices outside `vertices` drop the triangle.
void AddTerrainTriangle(FTerrainTriangleDrawer& drawer, std::int32_t attribute,
                        const std::array<FProjectedVertex, 3>& projected,
                        const std::array<std::int32_t, 3>& indices,
                        const std::array<std::uint16_t, 3>& texels, std::span<const FShortVector> vertices);

struct FScreenRect
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
};

// A Gouraud quad over the rectangle, vertices in the order top-left, top-right, bottom-left,
// bottom-right with colours 0-3; its texture attributes are left as they are.
FScreenPrimitive& InitGouraudQuad(FScreenPrimitive& primitive, const FScreenRect& rect,
                                  const std::array<FRgb, 4>& colours) noexcept;
// A textured quad in one colour whose texels run from (u origin, v origin) as far as the quad is large.
FScreenPrimitive& InitScreenQuad(FScreenPrimitive& primitive, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height,
                                 const FScreenTextureAttributes& attributes, std::uint8_t uOrigin,
                                 std::uint8_t vOrigin, const FRgb& colour) noexcept;

} // namespace Varnoth
