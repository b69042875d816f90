/*
 * Turns the frame's ordered draw entries into a list of corner indices, frame.Order, and a list of
 * passes, each covering a run of that list with one set of draw settings. BuildFieldSceneOrder
 * picks painter's or depth-sorted order and, with the screen wave on, cuts the entries in two
 * around it. Both orders resolve an entry to an item, a run of corners plus its blend and depth
 * traits, and then append its corners and passes. Corner and polygon indices count through the
 * static arrays first and the frame's dynamic arrays after them. DropOutOfRangeTriangles works on
 * the finished lists and keeps the passes in step with the triangles it removes.
 */
#include "core/fielddraw/FieldScene.h"

#include "core/fielddraw/FieldScenePrimitives.h"

#include "core/graphics/Mdl.h"
#include "core/graphics/TextureKey.h"

#include <algorithm>
#include <vector>

namespace Varnoth
{
namespace
{

// The layer below which an entry is drawn after the screen wave.
constexpr std::int64_t WaveLayerLimit = 2;
// The texels around a texture window an upscaling filter reaches into.
constexpr std::uint8_t UpscaledMargin = 2;

std::uint32_t StaticCornerCount(const FFieldSceneSources& sources) noexcept
{
    return static_cast<std::uint32_t>(sources.Static.Corners.size());
}

// The corner at a corner index, or null when it lies outside both corner arrays.
const FFieldCorner* FindCorner(const FFieldSceneStatic& scene, const FFieldSceneFrame& frame,
                               std::uint64_t index) noexcept
{
    if (index < scene.Corners.size())
        return &scene.Corners[static_cast<std::size_t>(index)];
    // No wrap here, as the index is at least the static size. With 100 static corners, index 130
    // is dynamic corner 30.
    const std::uint64_t dynamic = index - scene.Corners.size();
    return dynamic < frame.DynamicCorners.size() ? &frame.DynamicCorners[static_cast<std::size_t>(dynamic)]
                                                 : nullptr;
}

// The polygon at a polygon index, or null when it lies outside both polygon arrays.
const FFieldPolygon* FindPolygon(const FFieldSceneStatic& scene, const FFieldSceneFrame& frame,
                                 std::int32_t index) noexcept
{
    if (index < 0)
        return nullptr;
    const auto unsignedIndex = static_cast<std::size_t>(index);
    if (unsignedIndex < scene.Polygons.size())
        return &scene.Polygons[unsignedIndex];
    const std::size_t dynamic = unsignedIndex - scene.Polygons.size();
    return dynamic < frame.DynamicPolygons.size() ? &frame.DynamicPolygons[dynamic] : nullptr;
}

bool IsDrawnFirst(const FSceneryModel& scenery, const FSceneryPolygon& polygon) noexcept
{
    // A part index outside the list counts as not drawn first, so a caller that must tell the two
    // apart checks the range itself, as FindWaveLayer does.
    return polygon.PartIndex < scenery.Parts.size() && scenery.Parts[polygon.PartIndex].DrawnFirst != 0;
}

// A run of FirstCorners as First and Count; false when the run is outside the list or reversed.
bool TakeCornerRun(const std::vector<std::int32_t>& firstCorners, std::size_t at,
                   FFieldSceneItem& item) noexcept
{
    // Each run ends where the next one starts, so the list needs one entry more than it has runs.
    // With {0, 6, 9}, run 1 gives First 6 and Count 3, and run 2 fails because nothing closes it.
    // Two equal neighbours give an empty run, which still counts as success.
    if (at + 1 >= firstCorners.size())
        return false;
    const std::int32_t first = firstCorners[at], next = firstCorners[at + 1];
    if (first < 0 || next < first)
        return false;
    item.First = static_cast<std::uint32_t>(first);
    item.Count = static_cast<std::uint32_t>(next - first);
    return true;
}

// Fills the item of one entry; false when the entry cannot be resolved this frame.
bool ResolveItem(const FFieldSceneSources& sources, const FFieldSceneFrame& frame,
                 const FDrawOrderEntry& entry, FFieldSceneItem& item)
{
    const FFieldFrameBuffer& current = sources.Current;
    const FFieldSceneStatic& scene = sources.Static;
    const std::size_t index = entry.Index;
    switch (entry.Kind)
    {
    case DrawOrderKind::Scenery:
    {
        // FirstCorners holds the gear primitives' runs behind the scenery's, so the index is held
        // below SceneryPolygonCount to keep it from picking up a gear run.
        if (scene.SceneryPolygonCount < 0 || index >= static_cast<std::size_t>(scene.SceneryPolygonCount) ||
            index >= sources.Scenery.Polygons.size() || !TakeCornerRun(scene.FirstCorners, index, item))
            return false;
        const FSceneryPolygon& polygon = sources.Scenery.Polygons[index];
        const FMdlPrimitive* primitive = FindSceneryPrimitive(sources.Scenery, polygon);
        if (primitive == nullptr)
            return false;
        // A polygon replaced this frame takes its corners from the dynamic array but keeps the
        // count of its static run, so the replacement must supply just as many corners.
        if (index < frame.ReplacedStatic.size() && frame.ReplacedStatic[index] >= 0)
            item.First = StaticCornerCount(sources) + static_cast<std::uint32_t>(frame.ReplacedStatic[index]);
        item.Semi = (polygon.Shading.Code & 0x02) != 0;
        item.Textured = GetPrimitiveKind(primitive->Kind).Textured != 0;
        item.PainterObject = IsDrawnFirst(sources.Scenery, polygon);
        item.SortedScenery = !item.PainterObject;
        item.SemiMode = polygon.Page.BlendMode;
        return true;
    }
    case DrawOrderKind::SpritePart:
    {
        if (index >= current.SpriteParts.size() || index >= frame.SpriteCorners.size() ||
            frame.SpriteCorners[index] < 0)
            return false;
        const FFieldSpritePart& sprite = current.SpriteParts[index];
        if (sprite.Instance >= current.SpriteInstances.size())
            return false;
        item.First = StaticCornerCount(sources) + static_cast<std::uint32_t>(frame.SpriteCorners[index]);
        item.Count = 6;
        // Bit 25 is 0x02 in the colour word's top byte, the same bit the scenery and sprite model
        // cases test in their own code bytes.
        item.Semi = (sprite.Quad.Colour & (1u << 25)) != 0;
        item.Textured = true;
        // Shadows and other sprites take different routes through the depth-sorted order, so
        // exactly one of the two flags is set.
        item.WorldSprite = current.SpriteInstances[sprite.Instance].Shadow != 0;
        item.AnchoredSprite = !item.WorldSprite;
        item.SemiMode = DecodeTexpageWordExtended(sprite.Quad.Texpage).BlendMode;
        return true;
    }
    case DrawOrderKind::ParticleQuad:
    {
        if (index >= current.ParticleQuads.size() || frame.QuadsFirstCorner < 0)
            return false;
        // The quads lie in list order with six corners each, two triangles. With 100 static
        // corners and QuadsFirstCorner 30, quad 2 starts at 100 + 30 + 12 = 142.
        item.First = StaticCornerCount(sources) + static_cast<std::uint32_t>(frame.QuadsFirstCorner) +
                     6 * static_cast<std::uint32_t>(index);
        item.Count = 6;
        item.Semi = true;
        item.Textured = true;
        item.SemiMode = DecodeTexpageWord(current.ParticleQuads[index].TexturePage).BlendMode;
        return true;
    }
    case DrawOrderKind::Backdrop:
    {
        if (frame.BackdropFirstCorner < 0 || frame.BackdropCornerCount <= 0)
            return false;
        item.First = StaticCornerCount(sources) + static_cast<std::uint32_t>(frame.BackdropFirstCorner);
        item.Count = static_cast<std::uint32_t>(frame.BackdropCornerCount);
        item.Textured = true;
        item.PainterObject = true;
        return true;
    }
    case DrawOrderKind::GearModel:
    {
        if (!frame.GearsMatch)
            return false;
        if (entry.SubKind == ModelDrawKind::ClothTriangle)
        {
            if (index >= current.GearModels.ClothTriangles.size() || frame.FirstDynamicCornerIndex < 0)
                return false;
            // FirstDynamicCornerIndex already counts from the start of the static corners, so
            // StaticCornerCount is not added here as it is in the other cases. With a value of
            // 120, triangle 4 starts at 132.
            item.First = static_cast<std::uint32_t>(frame.FirstDynamicCornerIndex) +
                         3 * static_cast<std::uint32_t>(index);
            item.Count = 3;
            item.Textured = true;
            item.SolidModel = true;
            item.SemiMode =
                DecodeTexpageWordExtended(current.GearModels.ClothTriangles[index].Texpage).BlendMode;
            return true;
        }
        // Gear primitives continue the run list after the scenery. With 50 scenery polygons,
        // primitive 3 reads its run from entries 53 and 54.
        if (index >= current.GearModels.Primitives.size() || index >= scene.GearPolygonBits.size() ||
            scene.SceneryPolygonCount < 0 ||
            !TakeCornerRun(scene.FirstCorners, static_cast<std::size_t>(scene.SceneryPolygonCount) + index,
                           item))
            return false;
        const std::uint8_t bits = scene.GearPolygonBits[index];
        item.Semi = (bits & FieldGearPolygonBit::SemiTransparent) != 0;
        item.Textured = (bits & FieldGearPolygonBit::Textured) != 0;
        item.SemiMode = (bits >> FieldGearPolygonBit::SemiModeShift) & 3;
        item.WorldSprite = (bits & FieldGearPolygonBit::Shadow) != 0;
        // A shadow primitive is handled as a world sprite and stays out of the solid models, which
        // also keeps it out of the opaque parts drawn first.
        item.SolidModel = !item.WorldSprite;
        return true;
    }
    case DrawOrderKind::SpriteModelQuad:
    {
        const std::vector<FChildModelPrimitive>& primitives = current.SpriteModelOutput.Primitives;
        if (index >= primitives.size() || index >= frame.ModelPolygonCorners.size() ||
            frame.ModelPolygonCorners[index] < 0)
            return false;
        const FChildModelPrimitive& primitive = primitives[index];
        item.First =
            StaticCornerCount(sources) + static_cast<std::uint32_t>(frame.ModelPolygonCorners[index]);
        // A four-cornered primitive is stored as two triangles, hence six corners; other counts
        // are taken as one triangle.
        item.Count = primitive.VertexCount == 4 ? 6 : 3;
        item.Semi = (primitive.ShadingFlags & 0x02) != 0;
        item.Textured = GetPrimitiveKind(primitive.Kind).Textured != 0;
        item.SolidModel = true;
        item.SemiMode = DecodeTexpageWord(primitive.Texpage).BlendMode;
        return true;
    }
    default:
        return false;
    }
}

// What the texels under the item's window show, 3 when it cannot be told.
std::uint8_t ClassifyItemTexture(const FFieldSceneSources& sources, const FFieldSceneFrame& frame,
                                 const FFieldSceneItem& item)
{
    // The item's first corner stands for the whole item: its polygon supplies the key, window and
    // flags.
    const FFieldCorner* corner = FindCorner(sources.Static, frame, item.First);
    const FFieldPolygon* polygon =
        corner != nullptr ? FindPolygon(sources.Static, frame, corner->Polygon) : nullptr;
    // Without a usable texture the answer is both classes, which leads to an opaque and a
    // semi-transparent pass, so no texel is left out on a guess.
    if (polygon == nullptr || polygon->Key == FieldUntexturedKey)
        return TextureClassBoth;
    const std::uint8_t filter =
        (polygon->Flags & FieldPolygonFlag::SpriteLike) != 0 ? frame.SpriteFilter : frame.SceneryFilter;
    const std::uint8_t margin = filter == FieldFilter::Upscaled ? UpscaledMargin : 0;
    // Each window word packs the column in its low byte and the row in the next one, as
    // SetUvWindow writes them: a WindowLow of 0x2010 is column 16, row 32. The margin widens the
    // lookup, since an upscaling filter can pull in texels from outside the window.
    return sources.TextureCache->Classify(polygon->Key, static_cast<std::uint8_t>(polygon->WindowLow),
                                          static_cast<std::uint8_t>(polygon->WindowLow >> 8),
                                          static_cast<std::uint8_t>(polygon->WindowHigh),
                                          static_cast<std::uint8_t>(polygon->WindowHigh >> 8), margin,
                                          (polygon->Flags & FieldPolygonFlag::PaletteOnly) != 0);
}

void AppendCorners(FFieldSceneFrame& frame, const FFieldSceneItem& item)
{
    // An item's corners are consecutive, so First 40 and Count 3 append 40, 41 and 42.
    for (std::uint32_t i = 0; i < item.Count; ++i)
        frame.Order.push_back(item.First + i);
}

// Adds a pass over corners that are already in Order, so several passes can share one run. The
// group is a separate argument because the anchored sprites give some passes group 0 whatever the
// item's own group is.
void AddPass(FFieldSceneFrame& frame, std::uint32_t first, const FFieldSceneItem& item, std::uint8_t kind,
             std::uint8_t semiMode, std::uint8_t depthVariant, std::uint8_t extra, std::uint8_t group)
{
    frame.DrawPasses.push_back(
        FFieldSceneDrawPass{first, item.Count, kind, semiMode, depthVariant, extra, group});
}

std::uint8_t DepthGroup(const FFieldSceneItem& item, bool sceneryToo) noexcept
{
    // Solid models come first: they are group 1 in either mode. Scenery gets group 2 only when it
    // is depth sorted too, and everything else stays in group 0.
    return item.SolidModel ? 1 : sceneryToo && item.SortedScenery ? 2 : 0;
}

// The carried mode after an item: a textured item's own mode, else unchanged.
std::uint8_t CarryMode(std::uint8_t carried, const FFieldSceneItem& item) noexcept
{
    return item.Textured ? item.SemiMode : carried;
}

// The layer an entry is ordered by around the screen wave, false for entries the split does not consider.
bool FindWaveLayer(const FFieldSceneSources& sources, const FDrawOrderEntry& entry, std::int64_t& layer)
{
    const FFieldFrameBuffer& current = sources.Current;
    const std::size_t index = entry.Index;
    switch (entry.Kind)
    {
    case DrawOrderKind::Scenery:
        // The part index is checked apart from IsDrawnFirst, which answers false for a missing
        // part and would let such a polygon decide the split. Polygons of parts drawn first do not
        // take part in it at all.
        if (index >= sources.Scenery.Polygons.size() || index >= current.SceneryOutput.PolygonDraws.size() ||
            sources.Scenery.Polygons[index].PartIndex >= sources.Scenery.Parts.size() ||
            IsDrawnFirst(sources.Scenery, sources.Scenery.Polygons[index]))
            return false;
        layer = current.SceneryOutput.PolygonDraws[index].Depth;
        return true;
    case DrawOrderKind::SpritePart:
        if (index >= current.SpriteParts.size())
            return false;
        layer = current.SpriteParts[index].Quad.Order;
        return true;
    case DrawOrderKind::ParticleQuad:
        if (index >= current.ParticleQuads.size())
            return false;
        layer = current.ParticleQuads[index].Depth;
        return true;
    case DrawOrderKind::GearModel:
        if (entry.SubKind == ModelDrawKind::ClothTriangle)
        {
            if (index >= current.GearModels.ClothTriangles.size())
                return false;
            layer = current.GearModels.ClothTriangles[index].Depth;
            return true;
        }
        if (index >= current.GearModels.Primitives.size())
            return false;
        layer = current.GearModels.Primitives[index].Depth;
        return true;
    case DrawOrderKind::SpriteModelQuad:
        if (index >= current.SpriteModelOutput.Primitives.size())
            return false;
        layer = current.SpriteModelOutput.Primitives[index].Depth;
        return true;
    default: // the backdrop and unknown kinds
        return false;
    }
}

// Whether every corner of a triangle, its polygon, colour and object lie inside their arrays.
bool IsTriangleInRange(const FFieldSceneStatic& scene, const FFieldSceneFrame& frame,
                       const std::uint32_t* corners) noexcept
{
    const std::size_t polygons = scene.Polygons.size() + frame.DynamicPolygons.size();
    for (std::size_t i = 0; i < 3; ++i)
    {
        const FFieldCorner* corner = FindCorner(scene, frame, corners[i]);
        if (corner == nullptr || corner->Polygon < 0)
            return false;
        const auto polygon = static_cast<std::size_t>(corner->Polygon);
        // A polygon needs an entry in Colors as well as a record, since Colors is indexed by the
        // same polygon number.
        if (polygon >= polygons || polygon >= frame.Colors.size())
            return false;
        if (corner->ColorIndex < 0 || corner->ColorIndex > 3)
            return false;
        // An object takes three consecutive entries in Objects, so object 4 needs entries 12 to
        // 14. The product is formed in 64 bits so a large object number cannot wrap back into
        // range.
        if (corner->Object < 0 || 3 * static_cast<std::uint64_t>(corner->Object) + 2 >= frame.Objects.size())
            return false;
    }
    return true;
}

} // namespace

FFieldSceneItem ResolveFieldSceneItem(const FFieldSceneSources& sources, const FFieldSceneFrame& frame,
                                      const FDrawOrderEntry& entry)
{
    FFieldSceneItem item;
    // A failed lookup can come after First and Count were written, as when a scenery polygon's run
    // is found but its primitive is not. Returning a fresh item keeps that half-filled run from
    // being drawn.
    if (!ResolveItem(sources, frame, entry, item))
        return {};
    // The class matters only where blending depends on the texels. The count is checked because an
    // empty run's First may belong to another item or lie past the arrays.
    if (sources.TextureCache != nullptr && item.Semi && item.Textured && item.Count > 0)
        item.TextureClass = ClassifyItemTexture(sources, frame, item);
    return item;
}

// Appends the item's corners to Order and covers them with a pass, growing the last pass instead
// when merging is asked for and all settings agree. Returns where this item's corners start in
// Order, even after a merge, so a caller can lay a further pass over the same corners.
std::uint32_t AddFieldSceneItem(FFieldSceneFrame& frame, const FFieldSceneItem& item, std::uint8_t kind,
                                std::uint8_t semiMode, std::uint8_t depthVariant, std::uint8_t extra,
                                bool merge)
{
    const auto first = static_cast<std::uint32_t>(frame.Order.size());
    AppendCorners(frame, item);
    // Only passes added since the wave split may grow. With WaveBeforePasses at 5 and five passes
    // present, the next item opens pass 5, so nothing meant to follow the wave joins a pass drawn
    // before it. A negative value turns merging off.
    if (merge && frame.WaveBeforePasses >= 0 &&
        frame.DrawPasses.size() > static_cast<std::size_t>(frame.WaveBeforePasses))
    {
        FFieldSceneDrawPass& last = frame.DrawPasses.back();
        // The last pass must also end exactly where the new corners begin, since a pass can
        // describe only one unbroken run of Order.
        if (last.Kind == kind && last.SemiMode == semiMode && last.DepthVariant == depthVariant &&
            last.Extra == extra && last.Group == item.Group && last.First + last.Count == first)
        {
            last.Count += item.Count;
            return first;
        }
    }
    AddPass(frame, first, item, kind, semiMode, depthVariant, extra, item.Group);
    return first;
}

// Chooses the passes of an item from its blending and texture class. An item may get one pass, two
// over the same corners, or none; extra is used only for the opaque kinds and is 0 for the
// semi-transparent ones.
void AddFieldSceneItemBlended(FFieldSceneFrame& frame, const FFieldSceneItem& item, std::uint8_t carriedMode,
                              std::uint8_t depthVariant, std::uint8_t extra)
{
    if (item.Count == 0)
        return;
    if (!item.Semi)
    {
        AddFieldSceneItem(frame, item, FieldDrawKind::Opaque, 0, depthVariant, extra, true);
        return;
    }
    if (!item.Textured)
    {
        // An untextured item has no blend mode of its own and uses the one carried from the
        // textured items before it.
        AddFieldSceneItem(frame, item, FieldDrawKind::SemiUntextured, carriedMode, depthVariant, 0, true);
        return;
    }
    switch (item.TextureClass & TextureClassBoth)
    {
    case TextureClassBoth:
    {
        // The opaque texels go first and the semi-transparent ones blend over them. Merging is off
        // so that this pass covers the same corners as the one added after it.
        const std::uint32_t first =
            AddFieldSceneItem(frame, item, FieldDrawKind::OpaqueTexels, 0, depthVariant, extra, false);
        AddPass(frame, first, item, FieldDrawKind::SemiTransparent, item.SemiMode, depthVariant, 0,
                item.Group);
        return;
    }
    case TextureClassSemiTransparent:
        AddFieldSceneItem(frame, item, FieldDrawKind::SemiTransparent, item.SemiMode, depthVariant, 0, true);
        return;
    case TextureClassOpaque:
        AddFieldSceneItem(frame, item, FieldDrawKind::Opaque, 0, depthVariant, extra, true);
        return;
    default: // every texel transparent
        return;
    }
}

// Emits the entries in two sweeps. The first lays down the opaque parts of anchored sprites, solid
// models and, with sceneryToo, sorted scenery; the second goes through all entries again in list
// order for their colours. An item in both sweeps has its corners in Order twice. World sprites,
// particles and the backdrop appear only in the second.
void EmitDepthSortedOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame,
                          std::span<const FDrawOrderEntry> entries, bool sceneryToo)
{
    // The opaque parts with depth first.
    for (const FDrawOrderEntry& entry : entries)
    {
        FFieldSceneItem item = ResolveFieldSceneItem(sources, frame, entry);
        item.Group = DepthGroup(item, sceneryToo);
        if (item.Count == 0 || !item.HasOpaque() ||
            !(item.AnchoredSprite || item.SolidModel || item.Group == 2))
            continue;
        // Items without semi-transparent texels can be drawn whole as Opaque. The others use
        // OpaqueTexels, so their semi-transparent texels stay out of this sweep.
        const bool opaque =
            !item.Semi || (item.Textured && (item.TextureClass & TextureClassSemiTransparent) == 0);
        AddFieldSceneItem(frame, item, opaque ? FieldDrawKind::Opaque : FieldDrawKind::OpaqueTexels, 0, 1, 1,
                          true);
    }

    // Then the colours in the list's order.
    std::uint8_t carried = 0;
    for (const FDrawOrderEntry& entry : entries)
    {
        FFieldSceneItem item = ResolveFieldSceneItem(sources, frame, entry);
        item.Group = DepthGroup(item, sceneryToo);
        // The mode is carried before the empty check, so a textured item with an empty run still
        // passes its mode on. A textured item with mode 2 makes the untextured semi-transparent
        // items after it blend with mode 2, until another textured item comes.
        carried = CarryMode(carried, item);
        if (item.Count == 0)
            continue;
        const bool hasOpaque = item.HasOpaque(), hasSemi = item.HasSemi();
        if (item.AnchoredSprite)
        {
            // The corners are appended once and shared by up to three passes: the opaque texels,
            // the semi-transparent ones, and the opaque texels again with another depth variant.
            // AddPass is called directly because these passes must stay separate and in this
            // order.
            const auto first = static_cast<std::uint32_t>(frame.Order.size());
            AppendCorners(frame, item);
            if (hasOpaque)
            {
                const std::uint8_t kind = hasSemi ? FieldDrawKind::OpaqueTexels : FieldDrawKind::Opaque;
                AddPass(frame, first, item, kind, 0, 7, 0, item.Group);
                if (hasSemi)
                    AddPass(frame, first, item, FieldDrawKind::SemiTransparent, item.SemiMode, 4, 0, 0);
                AddPass(frame, first, item, kind, 0, 8, 1, 0);
            }
            else
                AddPass(frame, first, item, FieldDrawKind::SemiTransparent, item.SemiMode, 4, 0, item.Group);
        }
        else if (item.SolidModel && hasOpaque)
        {
            // Merging is allowed only when no semi-transparent pass follows. Otherwise the model
            // keeps a pass of its own, directly followed by the blended one over the same corners.
            const std::uint32_t first =
                AddFieldSceneItem(frame, item, hasSemi ? FieldDrawKind::OpaqueTexels : FieldDrawKind::Opaque,
                                  0, 7, 0, !hasSemi);
            if (hasSemi)
                AddPass(frame, first, item, FieldDrawKind::SemiTransparent, item.SemiMode, 4, 0, item.Group);
        }
        else
        {
            // What is left is shadows, drawn-first scenery and the backdrop, and a rest made up of
            // particles, sorted scenery and models without opaque texels. Each of the three sets
            // has its own depth variant.
            const std::uint8_t variant = item.WorldSprite ? 9 : item.PainterObject ? 0 : 4;
            AddFieldSceneItemBlended(frame, item, carried, variant, 1);
        }
    }
}

// Emits each entry once in list order, with depth variant 0 throughout, so what is on top follows
// from the order alone. Items that could not be resolved drop out in AddFieldSceneItemBlended.
void EmitPaintersOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame,
                       std::span<const FDrawOrderEntry> entries)
{
    std::uint8_t carried = 0;
    for (const FDrawOrderEntry& entry : entries)
    {
        const FFieldSceneItem item = ResolveFieldSceneItem(sources, frame, entry);
        carried = CarryMode(carried, item);
        AddFieldSceneItemBlended(frame, item, carried, 0, 0);
    }
}

// Finds the first entry whose layer is below the limit. The list is cut there rather than sorted:
// layers 9, 5, 2, 1, 4 split at index 3, and the 4 is drawn after the wave too. Without such an
// entry the split is the list's end and everything comes before the wave.
std::size_t FindFieldWaveSplit(const FFieldSceneSources& sources, std::span<const FDrawOrderEntry> entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        std::int64_t layer = 0;
        if (FindWaveLayer(sources, entries[i], layer) && layer < WaveLayerLimit)
            return i;
    }
    return entries.size();
}

void BuildFieldSceneOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const std::span<const FDrawOrderEntry> entries = sources.Current.DrawOrder;
    // Each run starts its carried blend mode at 0, so with the wave on no mode passes from the
    // entries before it to those after it.
    const auto run = [&](std::span<const FDrawOrderEntry> part)
    {
        if (sources.Settings.Sorting != FieldSorting::PaintersOrder)
            EmitDepthSortedOrder(sources, frame, part, sources.Settings.Sorting == FieldSorting::SceneryToo);
        else
            EmitPaintersOrder(sources, frame, part);
    };
    if (!sources.Current.ScreenWaveOn)
    {
        run(entries);
        return;
    }
    const std::size_t split = FindFieldWaveSplit(sources, entries);
    run(entries.first(split));
    frame.HasWave = true;
    // Must be set after the first run and before the second: it records how many passes precede
    // the wave, and AddFieldSceneItem reads it to keep later items out of them.
    frame.WaveBeforePasses = static_cast<std::int32_t>(frame.DrawPasses.size());
    AppendFieldWaveGrids(sources, frame);
    run(entries.subspan(split));
}

// Removes triangles whose indices leave their arrays, closes the gaps in Order and moves every
// pass to match. Returns the number dropped in this call and adds it to the frame's running total.
// When nothing is dropped, Order is left as it is.
std::uint32_t DropOutOfRangeTriangles(const FFieldSceneStatic& scene, FFieldSceneFrame& frame)
{
    std::vector<std::uint32_t>& order = frame.Order;
    const std::size_t size = order.size();
    // Rounding up gives a leftover of one or two corners its own triangle, which isKept then
    // refuses. With 7 corners there are 3 triangles and the third is dropped.
    const std::size_t triangles = (size + 2) / 3; // a partial triangle at the end is never drawable
    const auto isKept = [&](std::size_t t)
    { return 3 * t + 3 <= size && IsTriangleInRange(scene, frame, order.data() + 3 * t); };

    std::size_t firstDropped = 0;
    while (firstDropped < triangles && isKept(firstDropped))
        ++firstDropped;

    // Kept triangles before each triangle (from the first dropped one on), to move the passes' ranges.
    std::vector<std::uint32_t> keptBefore;
    std::uint32_t dropped = 0;
    if (firstDropped < triangles)
    {
        // One entry more than the triangles covered, so an index at the very end of Order can be
        // moved as well.
        keptBefore.resize(triangles - firstDropped + 1);
        std::size_t kept = firstDropped;
        for (std::size_t t = firstDropped; t < triangles; ++t)
        {
            keptBefore[t - firstDropped] = static_cast<std::uint32_t>(kept);
            if (!isKept(t))
            {
                ++dropped;
                continue;
            }
            // The target lies before the source, so compacting in place does not touch a triangle
            // that is still to be tested.
            if (kept != t)
                std::copy_n(order.begin() + static_cast<std::ptrdiff_t>(3 * t), 3,
                            order.begin() + static_cast<std::ptrdiff_t>(3 * kept));
            ++kept;
        }
        // With four triangles of which triangle 1 is bad, keptBefore ends as {1, 1, 2, 3} and
        // Order shrinks from 12 corners to 9.
        keptBefore[triangles - firstDropped] = static_cast<std::uint32_t>(kept);
        order.resize(3 * kept);
    }

    // An Order index before the drop to the index after it; inside a dropped triangle, that triangle's
    // place.
    const auto moved = [&](std::size_t index) -> std::uint32_t
    {
        const std::size_t t = index / 3;
        if (t < firstDropped || firstDropped >= triangles)
            return static_cast<std::uint32_t>(index);
        const std::uint32_t before = keptBefore[t - firstDropped];
        // A triangle was kept when the count grows across it. The bound on t comes first, as the
        // closing entry has no successor to compare with.
        const bool kept = t < triangles && keptBefore[t - firstDropped + 1] != before;
        return 3 * before + (kept ? static_cast<std::uint32_t>(index % 3) : 0);
    };
    for (FFieldSceneDrawPass& pass : frame.DrawPasses)
    {
        const std::size_t first = std::min<std::size_t>(pass.First, size);
        // The sum is formed in 64 bits so First plus Count cannot wrap, and both ends are clamped
        // to the old size.
        const std::size_t end = std::min<std::size_t>(std::uint64_t{pass.First} + pass.Count, size);
        pass.First = moved(first);
        // The count comes from the moved ends. In the example above, a pass with First 3 and Count
        // 6 covers triangles 1 and 2; its ends 3 and 9 move to 3 and 6, leaving Count 3. A pass
        // that loses all its triangles stays in the list with Count 0.
        pass.Count = moved(end) - pass.First;
    }
    frame.DroppedTriangles += dropped;
    return dropped;
}

} // namespace Varnoth
