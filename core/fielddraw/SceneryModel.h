#pragma once

// The field map's 3-D scenery as one model: at map entry every actor that places a model from the map's
// model list becomes a scenery part, every primitive of the part's model a polygon with its build-time
// shading and decoded texture words, beside the map's lights and the seams that close the cracks between
// neighbouring parts (core/fielddraw/ScenerySeams.h). Each frame the scenery pass poses the parts from
// their actors and draws the model (core/fielddraw/SceneryDrawing.h); the renderer and the texture
// catalogue read the same record.
//
// The two light builders of the field's actors live here too, and the marking of the few flat 4:3 parts
// that show a picture on a screen.

#include "core/base/Result.h"
#include "core/field/FieldScreen.h"
#include "core/field/FieldServices.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/TextureKey.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FFieldMap;
struct FFieldActorDefinition;
struct FActorModelBounds;
struct FFieldView;
struct FSceneryFrame;

// Actor definition flags as the scenery reads them.
namespace SceneryFlag
{
inline constexpr std::uint16_t MatrixMode = 0x0003; // 0 placed, 1 turned with the camera; 2 and 3 refused
inline constexpr std::uint16_t LightMode = 0x000C;  // 0 stored colours, 2 lit by the map's lights
inline constexpr std::uint16_t FarVertexSort = 0x0010;
inline constexpr std::uint16_t Hidden = 0x0020;
inline constexpr std::uint16_t AlternateDrawMode = 0x4000; // the console kernel's, refused
inline constexpr std::uint16_t DrawnFirst = 0x8000;
} // namespace SceneryFlag

// One placed model. The pose (actor, transforms, camera-aligned, attached, never culled) leads, as the
// actor's model rotation writes it; "build" members are set when the scenery is built, "frame" members by
// the scenery pass before each drawing (all zero until then).
struct FSceneryPart : FSceneryPartPose
{
    std::uint16_t ModelIndex = 0; // into FSceneryModel::Models (build)
    FFixedTransform Placement;    // the build-time Transform, never changed
    std::int16_t CentreX = 0;     // the model's first part's box (build)
    std::int16_t CentreY = 0;
    std::int16_t CentreZ = 0;
    std::int16_t Extent = 0;
    std::uint8_t DrawKind = 0; // 0 average depth, 1 lit, 2 far-vertex sorting
    std::uint8_t Hidden = 0;
    std::uint8_t DrawnFirst = 0; // drawn before every other polygon (build)
    std::uint8_t ScreenSurface = 0; // a flat 4:3 screen (MarkSceneryScreens)
    std::uint8_t FlatColour = 0;    // the actor draws in one tint (frame)
    // Morphed vertex positions for this frame; used only when their count is the model part's vertex
    // count (frame, cleared after drawing).
    std::span<const FShortVector> ModelVertexPositions;
    std::uint32_t FirstPolygon = 0; // into FSceneryModel::Polygons (build)
    std::uint32_t PolygonCount = 0;

    // Not camera-aligned, not attached, no morphed vertices, the rotation still the placement's and the
    // low 16 bits of each translation component still the placement's.
    bool IsUnmoved() const noexcept;

    // Member by member; the morphed vertices by their positions.
    friend bool operator==(const FSceneryPart&, const FSceneryPart&) noexcept;
};

// One model primitive of a part, with its build-time shading and, for textured kinds, its decoded texture
// page and CLUT (zero otherwise).
struct FSceneryPolygon
{
    std::uint16_t PartIndex = 0;
    std::uint16_t PrimitiveIndex = 0; // in the model part's primitive list
    FMdlShading Shading;
    FTexturePage Page{0, 0, 0, 0};
    FClutPosition Clut;

    friend bool operator==(const FSceneryPolygon&, const FSceneryPolygon&) = default;
};

// A vertex of one part that follows another part's transform to close a seam, at its position in that
// part's model coordinates.
struct FSeamEntry
{
    std::uint16_t Part = 0;
    std::uint16_t Vertex = 0;
    std::uint16_t Owner = 0;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    friend bool operator==(const FSeamEntry&, const FSeamEntry&) = default;
};

struct FSceneryModel
{
    std::vector<FMdlModel> Models; // the map's model list; each part uses the first part of its model
    std::vector<FSceneryPart> Parts;
    std::vector<FSceneryPolygon> Polygons; // each part's contiguous, in part order
    std::vector<FSeamEntry> SeamEntries;   // sorted by (part, vertex), one per pair
    FLightSetup Lights;
    FFieldScreen Screen; // what the drawing reads of the field's screen, refreshed before each drawing

    // The seam entry of a part's vertex, or null.
    const FSeamEntry* FindSeamEntry(std::uint16_t part, std::uint16_t vertex) const noexcept;

    // One frame: every part into view space, culled, relit and projected, every polygon classified and
    // coloured, the visible ones ordered back to front. `culling` is the "field.culling" setting (0
    // "original", 1 "in_range").
    void DrawFrame(const FFieldView& view, std::uint8_t culling, FSceneryFrame& frame) const;
};

// The part of an actor definition and its bounds entry, or "matrix mode " M, "light mode " M, "the
// kernel's alternate draw mode".
TResult<FSceneryPart> BuildSceneryPart(const FFieldActorDefinition& definition, const FActorModelBounds& bounds);

// The map's scenery, or the first fault as "actor " N ": " and why.
TResult<FSceneryModel> BuildSceneryModel(const FFieldMap& map);

// The light setup of the map's two light records and ambient colour: lights 0 and 2 from record 0, light 1
// from record 1, colours times 8; the back colour the ambient times 16 in 16 bits.
FLightSetup BuildFieldLights(const FFieldMap& map);
// The actors' lighting state: the lights loaded through the zero matrix of a look between two equal
// points, so that only the back colour lights what is shaded with it.
FGeometryState MakeFieldLightingGeometry(const FLightSetup& lights);

// The parts that show a picture on a flat 4:3 screen in the few maps that have one; marks each whose
// textured quads tile one flat 4:3 rectangle.
struct FSpecialSceneryPart
{
    std::uint32_t Map = 0;
    std::uint32_t Actor = 0; // only its low 16 bits are compared
};
extern const std::array<FSpecialSceneryPart, 8> SpecialSceneryParts;
void MarkSceneryScreens(std::int32_t map, FSceneryModel& model);

} // namespace Varnoth
