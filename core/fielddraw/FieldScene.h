#pragma once

// The field's 3-D scene for the GPU, built on the game thread: the static arrays of a map's scenery and
// gear pieces (once per map and gear set), and after each game frame the per-frame arrays from the
// field's frame buffer, blended between the previous and the current game frame, with the draw order
// (core/graphics/FieldScene.h holds the records). The stages below run in the order they are declared.
//
// How the frame buffer's lists stand for the scene's elements: scenery objects are the scenery's parts
// (SceneryOutput.PartViews, PartPositions; a part is drawn while not Culled, in painter's order when
// DrawnFirst, stretched in a wide view when a ScreenSurface), sprites are SpriteParts with their anchors
// SpriteInstances (world space: Shadow), particle quads ParticleQuads, model polygons
// SpriteModelOutput.Primitives over its Objects, gears GearModels (pieces, piece transforms, primitive
// colour records, cloth triangles and cloth transforms, Key the gear hash), layers the entries' depths.

#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/graphics/FieldScene.h"
#include "core/graphics/TextureIdentityCache.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Varnoth
{

// Static arrays.

// Corners, Polygons, FirstCorners (without its closing entry), SeamedPolygons, the scenery polygon count
// and the object base from the scenery.
void BuildFieldSceneStaticArrays(FFieldSceneStatic& scene, const FSceneryModel& scenery);
// The gear pieces' polygons as further static polygons, piece b on object ObjectBase + b.
void AppendFieldGearPieces(FFieldSceneStatic& scene, std::span<const FModelPiece> pieces);
// The closing entry of FirstCorners and the regions: the scenery's, the further ones given, one per
// textured gear-piece polygon whose Flags bit 3 is clear; sorted, without repeats.
void FinishFieldSceneStatic(FFieldSceneStatic& scene, const FSceneryModel& scenery,
                            std::span<const FTextureRegion> further);

// Per frame.

// What every stage reads. Previous is null when no previous frame buffer was given or it failed the
// continuation test.
struct FFieldSceneSources
{
    const FSceneryModel& Scenery;
    const FFieldFrameBuffer& Current;
    const FFieldFrameBuffer* Previous = nullptr;
    float Fraction = 1.0f;
    const FFieldSceneStatic& Static;
    bool BlendScenery = false; // both frames have the same scenery objects
    FFieldSceneSettings Settings;
    FTextureIdentityCache* TextureCache = nullptr;
    FUploadLog UploadLog; // of the field's video memory: where the backdrop's images lie
};

// The previous frame continues into the current: the next frame number, both drawn, the eye and target
// each within 1,024 units on every axis and the view directions within 30 degrees.
bool IsFieldFrameContinuation(const FFieldFrameBuffer& current, const FFieldFrameBuffer& previous);

// Fills the frame; true when the previous frame buffer was accepted for blending, false otherwise and
// when the current one holds no drawing (only the header values are set then).
bool BuildFieldSceneFrame(const FSceneryModel& scenery, const FFieldFrameBuffer& current,
                          const FFieldFrameBuffer* previous, float fraction, const FFieldSceneStatic& scene,
                          const FFieldSceneSettings& settings, FFieldSceneFrame& frame,
                          FTextureIdentityCache* textureCache, FUploadLog uploadLog = {});

// The objects and colours: the scenery objects, the view object, the scenery colours, and with matching
// gears the gear colours, the gear piece objects, the view transform's object and the attached
// transforms' objects.
void AppendFieldObjectsAndColours(const FFieldSceneSources& sources, FFieldSceneFrame& frame);

// The dynamic geometry, in this order.
void AppendFieldAnchorsAndSprites(const FFieldSceneSources& sources, FFieldSceneFrame& frame);
void AppendFieldQuads(const FFieldSceneSources& sources, FFieldSceneFrame& frame);
void AppendFieldModelPolygons(const FFieldSceneSources& sources, FFieldSceneFrame& frame);
void AppendAnimatedScenery(const FFieldSceneSources& sources, FFieldSceneFrame& frame);
void ReopenBrokenSeams(const FFieldSceneSources& sources, FFieldSceneFrame& frame);
void AppendBackdropBands(const FFieldSceneSources& sources, FFieldSceneFrame& frame);
// Takes FirstDynamicCornerIndex first; nothing unless GearsMatch.
void AppendFieldGearTriangles(const FFieldSceneSources& sources, FFieldSceneFrame& frame);
void BuildWideViewAnchors(const FFieldSceneSources& sources, FFieldSceneFrame& frame);

// A model vertex by index, as the replaced scenery polygons read them.
struct FSceneryVertexSource
{
    std::span<const std::array<float, 3>> Vertices;
};
// The frame buffers whose drawn objects decide which seams of a replaced polygon stay closed: none at all
// leaves every corner at its own vertex.
struct FSeamViews
{
    const FFieldFrameBuffer* Current = nullptr;
    const FFieldFrameBuffer* Previous = nullptr;
};
// Emits a dynamic copy of static scenery polygon `polygon` (recorded in ReplacedStatic) from the vertex
// source, its texture shifted by the offsets (modulo 256); with seam views, a corner with a seam entry
// takes the seam point where both objects of the seam are drawn in each given view.
void AppendReplacedSceneryPolygon(const FFieldSceneSources& sources, std::int32_t polygon,
                                  const FSceneryVertexSource& vertices, std::uint8_t uOffset,
                                  std::uint8_t vOffset, const FSeamViews& seams, FFieldSceneFrame& frame);

// One screen-wave grid from quads of `columns` columns starting at column `firstColumn`: six vertices a
// quad, each screen point blended from the previous quads when their count is the same.
void AppendWaveGrid(std::span<const FWaveCell> currentQuads, std::span<const FWaveCell> previousQuads,
                    std::int32_t columns, std::int32_t firstColumn, float fraction,
                    std::vector<FFieldWaveVertex>& grid);
// Both grids of the frame from the current and the previous frame buffer (the order sets HasWave and
// WaveBeforePasses before it calls this).
void AppendFieldWaveGrids(const FFieldSceneSources& sources, FFieldSceneFrame& frame);

// The draw order.

struct FFieldSceneItem
{
    std::uint32_t First = 0; // corner index of its first corner
    std::uint32_t Count = 0; // corners, a multiple of 3
    bool Semi = false;
    bool Textured = false;
    bool PainterObject = false;
    bool AnchoredSprite = false;
    bool WorldSprite = false;
    bool SolidModel = false;
    bool SortedScenery = false;
    std::uint8_t SemiMode = 0;
    std::uint8_t Group = 0;
    std::uint8_t TextureClass = 3; // bit 0 some texels opaque, bit 1 some semi-transparent; 3 unknown

    bool HasOpaque() const noexcept { return (Textured && (TextureClass & 1) != 0) || !Semi; }
    bool HasSemi() const noexcept { return Semi && (!Textured || (TextureClass & 2) != 0); }
};

// The item of one draw-order entry, its texture classified; empty (Count 0) when it cannot be resolved.
FFieldSceneItem ResolveFieldSceneItem(const FFieldSceneSources& sources, const FFieldSceneFrame& frame,
                                      const FDrawOrderEntry& entry);
// Appends the item's corner indices to Order and a draw pass, or lengthens the last pass when merging is
// asked and it has the same state and ends where this begins; the Order index of the item's first corner.
std::uint32_t AddFieldSceneItem(FFieldSceneFrame& frame, const FFieldSceneItem& item, std::uint8_t kind,
                                std::uint8_t semiMode, std::uint8_t depthVariant, std::uint8_t extra, bool merge);
// The console's semi-transparency rules for one item.
void AddFieldSceneItemBlended(FFieldSceneFrame& frame, const FFieldSceneItem& item, std::uint8_t carriedMode,
                              std::uint8_t depthVariant, std::uint8_t extra);
// A run of entries depth-tested ("per_pixel", or "scenery_too" with sceneryToo).
void EmitDepthSortedOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame,
                          std::span<const FDrawOrderEntry> entries, bool sceneryToo);
// A run of entries in the list's order ("painters_order").
void EmitPaintersOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame,
                       std::span<const FDrawOrderEntry> entries);
// The index of the first entry drawn after the screen wave (entries.size() when none).
std::size_t FindFieldWaveSplit(const FFieldSceneSources& sources, std::span<const FDrawOrderEntry> entries);
// The whole order: before the wave split, the wave grids, the rest (or all of it without a wave).
void BuildFieldSceneOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame);

// Every triangle of Order whose corner, polygon, colour or object index lies outside its array is left
// out (the draw passes shrunk to match); returns how many were, also added to DroppedTriangles.
std::uint32_t DropOutOfRangeTriangles(const FFieldSceneStatic& scene, FFieldSceneFrame& frame);

} // namespace Varnoth
