#pragma once

// The scenery's drawing of one frame, as the console's field program drew its 3-D models: every part into
// view space, whole parts culled against the screen, lit parts relit, every vertex projected through the
// emulated geometry coprocessor, every polygon classified and coloured (DrawModelPrimitive), and the
// visible polygons ordered back to front by a two-group counting sort. The renderer's field scene reads
// the arrays of FSceneryFrame.

#include "core/fielddraw/FieldView.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/graphics/FloatTransform.h"
#include "core/graphics/GeometryState.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// The "field.culling" setting.
namespace FieldCulling
{
inline constexpr std::uint8_t Original = 0; // visible when no classification flag is set
inline constexpr std::uint8_t InRange = 1;  // visible when in depth range and facing by the 3-D test
} // namespace FieldCulling

// Polygon draw flags beside the classification's (0x04 off screen, 0x08 back face, 0x10 zero depth).
namespace SceneryDrawFlag
{
inline constexpr std::uint8_t PartCulled = 0x01;
inline constexpr std::uint8_t PastFarClip = 0x20;
} // namespace SceneryDrawFlag

inline constexpr std::size_t SceneryDepthCounters = 8192; // two groups of 4,096 depths

struct FSceneryPartView
{
    FFixedTransform View;
    FFloatTransform FloatView;
    std::uint8_t Culled = 0; // off screen or hidden
    std::uint8_t Unmoved = 0;

    friend bool operator==(const FSceneryPartView&, const FSceneryPartView&) = default;
};

struct FSceneryPolygonDraw
{
    std::array<std::int16_t, 4> ScreenX{}; // a triangle's fourth is not written
    std::array<std::int16_t, 4> ScreenY{};
    std::uint16_t Depth = 0;
    std::uint8_t Flags = 0;
    std::uint8_t Visible = 0;
    std::array<std::uint8_t, 12> Colours{}; // red, green, blue of each vertex
    std::uint8_t FlatColour = 0;
    std::uint8_t BlendMode = 0;

    friend bool operator==(const FSceneryPolygonDraw&, const FSceneryPolygonDraw&) = default;
};

// A part drawn with its actor's morphed vertices this frame: Count vertices from First in MorphVertices.
struct FSceneryMorph
{
    std::uint32_t Part = 0;
    std::uint32_t Count = 0;
    std::uint32_t First = 0;

    friend bool operator==(const FSceneryMorph&, const FSceneryMorph&) = default;
};

// A part whose texture scrolls this frame, by (du, dv) texels.
struct FSceneryTextureScroll
{
    std::uint32_t Part = 0;
    std::int8_t Du = 0;
    std::int8_t Dv = 0;

    friend bool operator==(const FSceneryTextureScroll&, const FSceneryTextureScroll&) = default;
};

// The arrays one drawing fills; each is resized every frame to the current counts.
struct FSceneryFrame
{
    // What the scenery pass takes from the parts' actors before the drawing: each part's position (its
    // actor's while attached, else its own), the morphed parts and their vertices, the scrolled textures.
    std::vector<FLongVector> PartPositions;
    std::vector<FSceneryMorph> Morphs;
    std::vector<FShortVector> MorphVertices;
    std::vector<FSceneryTextureScroll> TextureScrolls;

    std::vector<FSceneryPartView> PartViews;      // one per part
    std::vector<FSceneryPolygonDraw> PolygonDraws; // one per polygon
    std::vector<FProjectedVertex> Vertices;       // every part's model vertices, part after part
    std::vector<std::uint32_t> DrawOrder;         // visible polygons, back to front
    std::vector<std::uint32_t> DepthCounters;     // scratch of the ordering
};

// The field's base geometry state: zero transform, the screen's centre at (160, 112), the view's
// projection distance, the field's depth cue and average-depth factors, no lights.
FGeometryState MakeFieldGeometryState(const FFieldView& view);

// The view transform of a posed part under the camera's derived views: attached, view 0 after the parent's
// and the part's own transform; camera-aligned, views 2 and 3 over its rotation; otherwise view 1 over it,
// the translation's low 16 bits taken as a signed vector.
FFixedTransform ComposeFieldGearTransform(const FSceneryPartPose& part, const std::array<FFixedTransform, 6>& views);
// The same in floats.
FFloatTransform MakePartFloatTransform(const FSceneryPartPose& part, const FFieldView& view);

// DrawOrder from the visible polygons: drawn-first parts' polygons before the rest, deeper first, and at
// one depth the higher polygon index first.
void OrderSceneryPolygons(const FSceneryModel& model, FSceneryFrame& frame);

} // namespace Varnoth
