// The field scene's scenery that changes from frame to frame: dynamic copies of the polygons of parts whose
// vertices move (morphs) or whose textures scroll, copies of seamed polygons whose seams must open because
// a part of the seam is not drawn, the backdrop band as screen-fixed tiles on a plane far behind the
// scene, and the two screen-wave grids.
//
// Every index the scenery and the frame buffer hand over (a polygon's part and primitive, a part's model,
// a corner's vertex, a morph's range) is checked before use; what fails is left out.

#include "core/fielddraw/FieldScene.h"

#include "core/fielddraw/FieldScenePrimitives.h"

#include "core/field/BackdropBand.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/TextureKey.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using FVertex = std::array<float, 3>;

// Vertices a part's buffer holds without a heap allocation.
constexpr std::size_t FixedVertexRoom = 1024;

// The backdrop's plane: its depth in view space, and the screen's centre.
constexpr float BackdropDepth = 65536.0f;
// Subtracted before the tiles are scaled out to the backdrop's plane, so a tile corner at (160,
// 112) lands on the view axis.
constexpr float ScreenCentreX = 160.0f;
constexpr float ScreenCentreY = 112.0f;

// The edges of the backdrop's tiling: half a wide screen to either side of the console's.
constexpr std::int32_t BackdropLeft = -320;
constexpr std::int32_t BackdropRight = 320;

// Texels a screen-wave cell covers on each axis.
constexpr std::int32_t WaveCellSize = 16;
constexpr std::int32_t ScreenWaveColumns = 20;
constexpr std::int32_t WideWaveColumns = 56;
// At 16 texels a cell, -18 starts the wide grid at x -288 and 56 columns end it at 608, centred on
// 160 like the 20 columns from 0 to 320.
constexpr std::int32_t WideWaveFirstColumn = -18;

// A part's vertices as floats: a fixed array up to FixedVertexRoom, a vector beyond.
class FVertexBuffer
{
  public:
    // The contents are unspecified until the caller writes them, and the next Resize may reuse or
    // move the storage, so a span serves one part at a time.
    std::span<FVertex> Resize(std::size_t count)
    {
        if (count <= FixedVertexRoom)
            return {Fixed.data(), count};
        // The vector keeps its capacity from part to part, so a run of large parts seldom
        // allocates again.
        Heap.resize(count);
        return Heap;
    }

  private:
    std::array<FVertex, FixedVertexRoom> Fixed;
    std::vector<FVertex> Heap;
};

// The part is drawn in the frame buffer.
bool IsPartDrawn(const FFieldFrameBuffer& frame, std::size_t part) noexcept
{
    const std::vector<FSceneryPartView>& views = frame.SceneryOutput.PartViews;
    // A part beyond the frame's views counts as not drawn.
    return part < views.size() && views[part].Culled == 0;
}

// The part is drawn in every view given.
bool IsPartDrawn(const FSeamViews& seams, std::size_t part) noexcept
{
    // A missing view sets no condition: with both null, every part passes.
    return (seams.Current == nullptr || IsPartDrawn(*seams.Current, part)) &&
           (seams.Previous == nullptr || IsPartDrawn(*seams.Previous, part));
}

// The previous frame buffer as a seam view: only when it has as many scenery objects as the current.
const FFieldFrameBuffer* PreviousSeamView(const FFieldSceneSources& sources) noexcept
{
    // Parts are matched between the two frames by index alone, which means nothing when the counts
    // differ.
    if (sources.Previous == nullptr ||
        sources.Previous->SceneryOutput.PartViews.size() != sources.Current.SceneryOutput.PartViews.size())
        return nullptr;
    return sources.Previous;
}

// ReplacedStatic, one -1 per static polygon, unless this frame has sized it already.
void SizeReplacedStatic(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    // Callers may each call this first; once the size fits, the entries already recorded are kept.
    if (frame.ReplacedStatic.size() != sources.Static.Polygons.size())
        frame.ReplacedStatic.assign(sources.Static.Polygons.size(), -1);
}

// The model's own vertices as floats.
std::span<FVertex> ModelVertices(const FMdlPart& model, FVertexBuffer& buffer)
{
    const std::span<FVertex> vertices = buffer.Resize(model.Vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
    {
        const FShortVector& p = model.Vertices[v];
        vertices[v] = {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
    }
    return vertices;
}

// The first morph of the part whose range lies inside the frame's morphed vertices, when its count is
// `count`; null otherwise.
const FSceneryMorph* FindMorph(const FSceneryFrame& output, std::size_t part, std::size_t count) noexcept
{
    for (const FSceneryMorph& morph : output.Morphs)
    {
        if (morph.Part != part)
            continue;
        // Widened before the addition, so that a 32-bit First near its limit cannot wrap round to
        // a small end and pass the test.
        const std::uint64_t end = std::uint64_t{morph.First} + morph.Count;
        // The part's first entry decides: when it fails, later ones are not tried. An entry that
        // passes lets callers read First + v for every v below `count`.
        if (morph.Count != count || end > output.MorphVertices.size())
            return nullptr;
        return &morph;
    }
    return nullptr;
}

const FSceneryTextureScroll* FindScroll(const FSceneryFrame& output, std::size_t part) noexcept
{
    for (const FSceneryTextureScroll& scroll : output.TextureScrolls)
        if (scroll.Part == part)
            return &scroll;
    return nullptr;
}

// Looks at the part number only. A part whose morph FindMorph rejects is therefore still copied,
// with its model's own vertices.
bool HasMorphOrScroll(const FSceneryFrame& output, std::size_t part) noexcept
{
    return std::any_of(output.Morphs.begin(), output.Morphs.end(),
                       [part](const FSceneryMorph& morph) { return morph.Part == part; }) ||
           FindScroll(output, part) != nullptr;
}

float Blend(float previous, float current, float fraction) noexcept
{
    // Fraction 0 gives the previous value and 1 the current: from 100 to 140 at 0.25 gives 110.
    return previous + (current - previous) * fraction;
}

// The six corners of a screen-fixed backdrop tile on the plane at BackdropDepth.
void AppendBackdropTile(const FFieldSceneSources& sources, const FBackdropQuad& tile, float distance,
                        FFieldSceneFrame& frame)
{
    // Taken before the record is appended below, so that the six corners share the number of the
    // polygon they belong to.
    const std::int32_t polygon = NextFieldPolygon(sources.Static, frame);
    // ObjectBase is the part count plus one, so this is the one object number between the
    // scenery's parts and the gear pieces.
    const std::int32_t viewObject = sources.Static.ObjectBase - 1;
    const bool textured = tile.Kind == BackdropQuadTextured;
    for (const std::uint32_t c : FieldQuadCorners)
    {
        FFieldCorner corner;
        // Undoes the perspective division: with a distance of 512, x 320 becomes 160 * 65536 / 512
        // = 20480, which projects back to 160 from the centre.
        corner.X = (static_cast<float>(tile.Vertices[c][0]) - ScreenCentreX) * BackdropDepth / distance;
        corner.Y = (static_cast<float>(tile.Vertices[c][1]) - ScreenCentreY) * BackdropDepth / distance;
        corner.Z = BackdropDepth;
        corner.Polygon = polygon;
        corner.U = static_cast<float>(tile.Texels[c][0]);
        corner.V = static_cast<float>(tile.Texels[c][1]);
        corner.Object = viewObject;
        // An untextured tile takes a colour per corner; a textured one uses its first colour
        // throughout.
        corner.ColorIndex = textured ? 0 : static_cast<std::int32_t>(c);
        frame.DynamicCorners.push_back(corner);
    }

    FFieldPolygon record;
    record.Key = FieldUntexturedKey;
    if (textured)
    {
        record.Key = EncodeTextureKey(DecodeTexpageWord(tile.Texpage), DecodeClutWord(tile.Clut));
        record.Flags = FieldPolygonFlag::RawTexture;
        // Columns are compared between corners 0 and 1, rows between 0 and 2. A mirrored tile
        // running from texel 63 to 0 still gets a window from 0 to 63.
        const auto [lowU, highU] = std::minmax(tile.Texels[0][0], tile.Texels[1][0]);
        const auto [lowV, highV] = std::minmax(tile.Texels[0][1], tile.Texels[2][1]);
        // Column in the low byte, row in the next: a low corner at (16, 32) packs to 0x2010.
        record.WindowLow = std::uint32_t{lowU} | std::uint32_t{lowV} << 8;
        record.WindowHigh = std::uint32_t{highU} | std::uint32_t{highV} << 8;
    }
    frame.DynamicPolygons.push_back(record);

    FFieldColors colours{};
    for (std::size_t c = 0; c < 4; ++c)
        colours[c] = PackFieldColor(tile.Colours[c][0], tile.Colours[c][1], tile.Colours[c][2]);
    // One colour set goes in for each dynamic polygon, textured or not, so that the two arrays
    // stay in step.
    frame.Colors.push_back(colours);
}

} // namespace

// Copies each polygon of a part that morphs or scrolls into the dynamic arrays, through
// AppendReplacedSceneryPolygon. It goes before ReopenBrokenSeams, which passes over polygons that
// already have a copy.
void AppendAnimatedScenery(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const FSceneryFrame& output = sources.Current.SceneryOutput;
    if (output.Morphs.empty() && output.TextureScrolls.empty())
        return;
    SizeReplacedStatic(sources, frame);

    // Needs no matching part count, unlike the seam view below: FindMorph checks the previous
    // morph's own count and range.
    const FSceneryFrame* previousOutput = sources.Previous != nullptr ? &sources.Previous->SceneryOutput : nullptr;
    const FSeamViews seamViews{&sources.Current, PreviousSeamView(sources)};
    FVertexBuffer buffer;
    for (std::size_t part = 0; part < sources.Scenery.Parts.size(); ++part)
    {
        if (!HasMorphOrScroll(output, part))
            continue;
        const FMdlPart* model = FindSceneryPartModel(sources.Scenery, part);
        if (model == nullptr)
            continue;

        // Filled even for a part with a morph, since a part that only scrolls, or whose morph is
        // rejected, is drawn from these.
        const std::span<FVertex> vertices = ModelVertices(*model, buffer);
        const FSceneryMorph* morph = FindMorph(output, part, vertices.size());
        if (morph != nullptr)
        {
            // Without a usable previous morph the part takes the current vertices unblended.
            const FSceneryMorph* previous =
                previousOutput != nullptr ? FindMorph(*previousOutput, part, vertices.size()) : nullptr;
            for (std::size_t v = 0; v < vertices.size(); ++v)
            {
                const FShortVector& p = output.MorphVertices[morph->First + v];
                FVertex vertex{static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
                if (previous != nullptr)
                {
                    const FShortVector& q = previousOutput->MorphVertices[previous->First + v];
                    vertex = {Blend(static_cast<float>(q.X), vertex[0], sources.Fraction),
                              Blend(static_cast<float>(q.Y), vertex[1], sources.Fraction),
                              Blend(static_cast<float>(q.Z), vertex[2], sources.Fraction)};
                }
                vertices[v] = vertex;
            }
        }

        const FSceneryTextureScroll* scroll = FindScroll(output, part);
        const auto uOffset = static_cast<std::uint8_t>(scroll != nullptr ? scroll->Du : 0);
        const auto vOffset = static_cast<std::uint8_t>(scroll != nullptr ? scroll->Dv : 0);
        // Seam points are places on the model's own vertices: a morphed part loses its seams.
        const FSeamViews seams = morph != nullptr ? FSeamViews{} : seamViews;

        const FSceneryPart& record = sources.Scenery.Parts[part];
        // Both ends are clamped to the polygon list: a part claiming 20 polygons from 90 in a list
        // of 100 gives 90 to 99, and one starting past the end gives none.
        const std::size_t first = std::min<std::size_t>(record.FirstPolygon, sources.Scenery.Polygons.size());
        const std::size_t end =
            std::min<std::size_t>(std::uint64_t{record.FirstPolygon} + record.PolygonCount,
                                  sources.Scenery.Polygons.size());
        for (std::size_t polygon = first; polygon < end; ++polygon)
            if (sources.Scenery.Polygons[polygon].PartIndex == part)
                AppendReplacedSceneryPolygon(sources, static_cast<std::int32_t>(polygon),
                                             FSceneryVertexSource{vertices}, uOffset, vOffset, seams, frame);
    }
}

// A static corner on a seam sits on its seam point whether or not the parts there are drawn. Where
// one is not, the polygon is copied anew, so that the corner returns to its own part's vertex.
void ReopenBrokenSeams(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const std::vector<FSceneryPartView>& views = sources.Current.SceneryOutput.PartViews;
    if (sources.Static.SeamedPolygons.empty() || views.size() != sources.Scenery.Parts.size())
        return;
    const FSeamViews seams{&sources.Current, PreviousSeamView(sources)};
    // The usual frame with every part drawn in both views ends here, before any polygon is looked
    // at.
    bool allDrawn = true;
    for (std::size_t part = 0; part < views.size() && allDrawn; ++part)
        allDrawn = IsPartDrawn(seams, part);
    if (allDrawn)
        return;
    SizeReplacedStatic(sources, frame);

    FVertexBuffer buffer;
    for (const std::int32_t polygon : sources.Static.SeamedPolygons)
    {
        // An entry other than -1 already has a copy, made with its own vertices, offsets and
        // seams; a second would replace it with a still one.
        if (polygon < 0 || static_cast<std::size_t>(polygon) >= frame.ReplacedStatic.size() ||
            static_cast<std::size_t>(polygon) >= sources.Scenery.Polygons.size() ||
            frame.ReplacedStatic[static_cast<std::size_t>(polygon)] != -1)
            continue;
        const FSceneryPolygon& record = sources.Scenery.Polygons[static_cast<std::size_t>(polygon)];
        const FMdlPrimitive* primitive = FindSceneryPrimitive(sources.Scenery, record);
        if (primitive == nullptr)
            continue;
        const std::uint8_t count = GetPrimitiveKind(primitive->Kind).Vertices;
        bool broken = false;
        for (std::size_t c = 0; c < count && !broken; ++c)
        {
            const FSeamEntry* entry = sources.Scenery.FindSeamEntry(record.PartIndex, primitive->Indices[c]);
            // One corner whose entry names an undrawn part, as Part or as Owner, is enough to copy
            // the whole polygon.
            broken = entry != nullptr && (!IsPartDrawn(seams, entry->Part) || !IsPartDrawn(seams, entry->Owner));
        }
        if (!broken)
            continue;
        const FMdlPart* model = FindSceneryPartModel(sources.Scenery, record.PartIndex);
        // Only the broken corners go back to the model's vertices; those whose seam parts are all
        // drawn are put on their seam points again.
        AppendReplacedSceneryPolygon(sources, polygon, FSceneryVertexSource{ModelVertices(*model, buffer)}, 0, 0,
                                     seams, frame);
    }
}

// Appends one polygon's corners, record and colours to the dynamic arrays and enters its first
// corner in ReplacedStatic. A polygon that fails a check is left as it was.
void AppendReplacedSceneryPolygon(const FFieldSceneSources& sources, std::int32_t polygon,
                                  const FSceneryVertexSource& vertices, std::uint8_t uOffset,
                                  std::uint8_t vOffset, const FSeamViews& seams, FFieldSceneFrame& frame)
{
    SizeReplacedStatic(sources, frame);
    if (polygon < 0 || static_cast<std::size_t>(polygon) >= frame.ReplacedStatic.size() ||
        static_cast<std::size_t>(polygon) >= sources.Scenery.Polygons.size())
        return;
    const auto index = static_cast<std::size_t>(polygon);
    const FSceneryPolygon& record = sources.Scenery.Polygons[index];
    const FMdlPrimitive* primitive = FindSceneryPrimitive(sources.Scenery, record);
    if (primitive == nullptr)
        return;
    const FPrimitiveKind& kind = GetPrimitiveKind(primitive->Kind);
    if (kind.Vertices != 3 && kind.Vertices != 4)
        return;
    // All corners are checked before anything is appended, so a rejected polygon leaves no partial
    // triangles and no entry in ReplacedStatic.
    for (std::size_t c = 0; c < kind.Vertices; ++c)
        if (primitive->Indices[c] >= vertices.Vertices.size())
            return;

    // The offset texture pairs.
    std::array<std::uint8_t, 8> uvs{};
    for (std::size_t c = 0; c < 4; ++c)
    {
        // The sum wraps within a byte: texel 10 with an offset of 250 becomes 4.
        uvs[2 * c] = static_cast<std::uint8_t>(primitive->Uvs[2 * c] + uOffset);
        uvs[2 * c + 1] = static_cast<std::uint8_t>(primitive->Uvs[2 * c + 1] + vOffset);
    }

    // Must precede the appending of corners: with 12 corners present, a quad is entered as 12 and
    // takes 12 to 17.
    frame.ReplacedStatic[index] = static_cast<std::int32_t>(frame.DynamicCorners.size());
    const std::int32_t next = NextFieldPolygon(sources.Static, frame);
    const bool withSeams = seams.Current != nullptr || seams.Previous != nullptr;
    // A quad goes in as two triangles; a triangle uses the first three entries of
    // FieldQuadCorners.
    const std::size_t cornerCount = kind.Vertices == 4 ? 6 : 3;
    for (std::size_t k = 0; k < cornerCount; ++k)
    {
        const std::uint32_t c = FieldQuadCorners[k];
        const std::uint16_t vertex = primitive->Indices[c];
        FFieldCorner corner;
        const FVertex& position = vertices.Vertices[vertex];
        corner.X = position[0];
        corner.Y = position[1];
        corner.Z = position[2];
        corner.Polygon = next;
        corner.U = static_cast<float>(uvs[2 * c]);
        corner.V = static_cast<float>(uvs[2 * c + 1]);
        corner.Object = record.PartIndex;
        corner.ColorIndex = kind.Gouraud != 0 ? static_cast<std::int32_t>(c) : 0;
        if (withSeams)
        {
            const FSeamEntry* entry = sources.Scenery.FindSeamEntry(record.PartIndex, vertex);
            if (entry != nullptr && IsPartDrawn(seams, entry->Part) && IsPartDrawn(seams, entry->Owner))
            {
                // Position and object change together, as in BuildFieldSceneStaticArrays: the seam
                // point belongs with Owner's object, not with the polygon's own part.
                corner.X = entry->X;
                corner.Y = entry->Y;
                corner.Z = entry->Z;
                corner.Object = entry->Owner;
            }
        }
        frame.DynamicCorners.push_back(corner);
    }

    FFieldPolygon copy;
    copy.Key = FieldUntexturedKey;
    if (kind.Textured != 0)
    {
        copy.Key = EncodeTextureKey(record.Page, record.Clut);
        copy.Flags = primitive->Code & FieldPolygonFlag::RawTexture;
        // Made from the offset texels, so the window follows the scroll.
        SetUvWindow(copy, uvs, kind.Vertices);
    }
    frame.DynamicPolygons.push_back(copy);

    // The copy takes over the colours held at the static polygon's index, so those must be in
    // place by now; otherwise it gets default ones.
    const FFieldColors colours = index < frame.Colors.size() ? frame.Colors[index] : FFieldColors{};
    frame.Colors.push_back(colours);
}

void AppendBackdropBands(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const FBackdropBand& current = sources.Current.BackdropBand;
    if (current.Active == 0)
        return;
    // The texture pages come from the current settings, not from the interpolated band.
    CollectImageTexturePages(current.Settings, sources.UploadLog, frame.BackdropRegions);
    const FBackdropBand band = sources.Previous != nullptr
                                   ? InterpolateBackdropBand(sources.Previous->BackdropBand, current, sources.Fraction)
                                   : current;
    std::vector<FBackdropQuad> tiles;
    TileBackdropBand(band, BackdropLeft, BackdropRight, tiles);

    // Keeps the division in AppendBackdropTile away from zero.
    const float distance = std::max(frame.ProjectionDistance, 1.0f);
    // The tiles' corners form one unbroken run from here, so nothing else may be appended until
    // the loop ends.
    frame.BackdropFirstCorner = static_cast<std::int32_t>(frame.DynamicCorners.size());
    for (const FBackdropQuad& tile : tiles)
    {
        AppendBackdropTile(sources, tile, distance, frame);
        frame.BackdropCornerCount += 6;
    }
}

// Each cell becomes two triangles whose corners pair a displaced, blended screen position with a
// fixed source position on the regular grid.
void AppendWaveGrid(std::span<const FWaveCell> currentQuads, std::span<const FWaveCell> previousQuads,
                    std::int32_t columns, std::int32_t firstColumn, float fraction,
                    std::vector<FFieldWaveVertex>& grid)
{
    if (columns <= 0)
        return;
    // Cells are paired by index; an empty previous grid differs in size from a filled one and so
    // turns blending off.
    const bool blended = previousQuads.size() == currentQuads.size();
    const auto width = static_cast<std::size_t>(columns);
    for (std::size_t i = 0; i < currentQuads.size(); ++i)
    {
        // Cells run row by row: cell 57 of the wide grid is column 1, row 1, with its source at
        // ((-18 + 1) * 16, 16) = (-272, 16).
        const std::int32_t sourceX = (firstColumn + static_cast<std::int32_t>(i % width)) * WaveCellSize;
        const std::int32_t sourceY = static_cast<std::int32_t>(i / width) * WaveCellSize;
        for (const std::uint32_t c : FieldQuadCorners)
        {
            float x = static_cast<float>(currentQuads[i].Corners[c][0]);
            float y = static_cast<float>(currentQuads[i].Corners[c][1]);
            if (blended)
            {
                x = Blend(static_cast<float>(previousQuads[i].Corners[c][0]), x, fraction);
                y = Blend(static_cast<float>(previousQuads[i].Corners[c][1]), y, fraction);
            }
            // Bit 0 of the corner number picks the right edge, and 2 and 3 are the lower corners:
            // corner 3 of a cell at (0, 0) reads (16, 16).
            grid.push_back(FFieldWaveVertex{x, y, static_cast<float>(sourceX + ((c & 1) != 0 ? WaveCellSize : 0)),
                                            static_cast<float>(sourceY + (c >= 2 ? WaveCellSize : 0))});
        }
    }
}

void AppendFieldWaveGrids(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const FFieldFrameBuffer& current = sources.Current;
    if (!current.ScreenWaveOn)
        return;
    // When the wave was off in the previous frame its grids are not blended in, and the current
    // ones are used as they stand.
    const FFieldFrameBuffer* previous =
        sources.Previous != nullptr && sources.Previous->ScreenWaveOn ? sources.Previous : nullptr;
    AppendWaveGrid(current.ScreenWave,
                   previous != nullptr ? std::span<const FWaveCell>(previous->ScreenWave) : std::span<const FWaveCell>(),
                   ScreenWaveColumns, 0, sources.Fraction, frame.WaveGrid);
    AppendWaveGrid(current.WideWaveGrid,
                   previous != nullptr ? std::span<const FWaveCell>(previous->WideWaveGrid)
                                       : std::span<const FWaveCell>(),
                   WideWaveColumns, WideWaveFirstColumn, sources.Fraction, frame.WideWaveGrid);
}

} // namespace Varnoth
