// The field scene's moving geometry: the sprites on their anchors, the particle quads, the sprites' model
// polygons and the gear triangles, each blended with the same element of the previous frame where one can
// be found, and the anchors the wide-view adjustment moves them by.
//
// Every list comes from the frame buffer: an element that names an anchor, a model or an object that
// does not exist is left out (a sprite or model polygon then records -1 as its first corner), never read
// out of bounds.

#include "core/fielddraw/FieldScene.h"

#include "core/fielddraw/FieldScenePrimitives.h"

#include "core/graphics/DrawList.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/TextureKey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{
namespace
{

// How far an element may move between two frames (on each axis) and still be blended.
constexpr std::int64_t BlendReach = 256;

// Every axis moved by at most BlendReach (the difference taken in 64 bits).
bool WithinReach(const std::array<std::int32_t, 3>& a, const std::array<std::int32_t, 3>& b) noexcept
{
    for (std::size_t k = 0; k < 3; ++k)
    {
        const std::int64_t difference = std::int64_t{a[k]} - std::int64_t{b[k]};
        if (difference > BlendReach || difference < -BlendReach)
            return false;
    }
    return true;
}

// At fraction 0 the result is the first point and at 1 the second; from 10 to 20 at 0.25 gives
// 12.5. The fraction is not clamped here.
FFloatVector Lerp(const FFloatVector& from, const FFloatVector& to, float fraction) noexcept
{
    return {from[0] + (to[0] - from[0]) * fraction, from[1] + (to[1] - from[1]) * fraction,
            from[2] + (to[2] - from[2]) * fraction};
}

FFloatVector ToFloats(const FShortVector& v) noexcept
{
    return {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}

FFloatVector ToFloats(const FLongVector& v) noexcept
{
    return {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}

// The low end of a texture window: the value clamped to a byte.
std::uint32_t WindowLowEnd(std::int32_t value) noexcept
{
    // Clamping keeps each end to one byte, so that u and v can be packed side by side: -3 becomes
    // 0 and 300 becomes 255.
    return static_cast<std::uint32_t>(std::clamp(value, 0, 255));
}

// The high end of a sprite-like window: the last texel before the value, 0 below 2 and 255 from 256.
std::uint32_t WindowHighEnd(std::int32_t value) noexcept
{
    // Sprite coordinates name the edge after the last texel, so 64 gives 63 and 256 gives 255. A
    // value of 1 or less gives 0, never a negative end.
    return value < 2 ? 0u : value < 256 ? static_cast<std::uint32_t>(value - 1) : 255u;
}

// The colour index picks one of the four colours in the polygon's record: 0 on every corner gives
// one flat colour, while the corner's own number gives a shaded polygon.
FFieldCorner MakeCorner(const FFloatVector& position, std::int32_t polygon, float u, float v,
                        std::int32_t object, std::int32_t colorIndex) noexcept
{
    FFieldCorner corner;
    corner.X = position[0];
    corner.Y = position[1];
    corner.Z = position[2];
    corner.Polygon = polygon;
    corner.U = u;
    corner.V = v;
    corner.Object = object;
    corner.ColorIndex = colorIndex;
    return corner;
}

// The count doubles as the index the next corner will get. It covers the dynamic corners only; the
// static ones are added in where FirstDynamicCornerIndex is set.
std::int32_t DynamicCornerCount(const FFieldSceneFrame& frame) noexcept
{
    return static_cast<std::int32_t>(frame.DynamicCorners.size());
}

// This has to agree with AppendFieldObjectsAndColours, which places the view object straight after
// the ObjectBase - 1 scenery objects.
std::int32_t ViewObject(const FFieldSceneSources& sources) noexcept
{
    return sources.Static.ObjectBase - 1;
}

// What an anchor adds to its sprites' corners: an object index and a vector (the blending offset for an
// anchor in world space, minus the anchor's position for one on its own object).
struct FAnchorEntry
{
    std::int32_t Object = 0;
    FFloatVector Values{};
};

// The anchor entries of a frame: the first 128 without a heap allocation, any further ones in a vector.
class FAnchorEntries
{
  public:
    static constexpr std::size_t InlineCount = 128;

    // Entries are numbered in the order they are added, the inline ones first: entry 127 is the
    // last inline and entry 130 is More[2]. Sprites look entries up by their anchor's index, so
    // one must be added for each anchor.
    void Add(const FAnchorEntry& entry)
    {
        if (Count < InlineCount)
            Inline[Count] = entry;
        else
            More.push_back(entry);
        ++Count;
    }
    std::size_t Size() const noexcept { return Count; }
    // There is no bounds check here; the caller compares the index with Size() first.
    const FAnchorEntry& operator[](std::size_t index) const noexcept
    {
        return index < InlineCount ? Inline[index] : More[index - InlineCount];
    }

  private:
    std::array<FAnchorEntry, InlineCount> Inline{};
    std::vector<FAnchorEntry> More;
    std::size_t Count = 0;
};

// How far an anchor lies from where it is shown: (previous - current position) x (1 - fraction) when the
// previous frame has the anchor (the same id, moved at most 256 units on each axis), else zero.
FFloatVector AnchorOffset(const FFieldSceneSources& sources, const FSpriteInstance& anchor) noexcept
{
    if (sources.Previous == nullptr)
        return {};
    // A record with the right id that lies too far off is passed over and the search goes on, so a
    // later one may still match. The reach is tested on field positions, while the offset is
    // measured between camera positions.
    for (const FSpriteInstance& before : sources.Previous->SpriteInstances)
        if (before.InstanceId == anchor.InstanceId && WithinReach(before.FieldPosition, anchor.FieldPosition))
        {
            // Adding the offset to the current position gives the blended one: from 100 to 120 at
            // a fraction of 0.25 the offset is -20 x 0.75 = -15, which shows the anchor at 105.
            const float rest = 1.0f - sources.Fraction;
            return {(before.CameraPosition[0] - anchor.CameraPosition[0]) * rest,
                    (before.CameraPosition[1] - anchor.CameraPosition[1]) * rest,
                    (before.CameraPosition[2] - anchor.CameraPosition[2]) * rest};
        }
    return {};
}

// Three rows of an unrotated transform with the translation in the fourth column. All three must
// be added together, since objects are counted as rows / 3.
void AppendTranslationObject(FFieldSceneFrame& frame, const FFloatVector& translation)
{
    frame.Objects.push_back(FFieldObjectRow{1.0f, 0.0f, 0.0f, translation[0]});
    frame.Objects.push_back(FFieldObjectRow{0.0f, 1.0f, 0.0f, translation[1]});
    frame.Objects.push_back(FFieldObjectRow{0.0f, 0.0f, 1.0f, translation[2]});
}

// Adds six corners, one polygon record, one texture region and one colour record for the sprite.
// The polygon and its colours must be added in step, as both are found by position.
void AppendSprite(const FFieldSceneSources& sources, const FSpriteQuad& quad, const FAnchorEntry& entry,
                  bool worldSpace, FFieldSceneFrame& frame)
{
    // Taken before the record is appended, so that the corners carry the number of the record
    // added further down.
    const std::int32_t polygon = NextFieldPolygon(sources.Static, frame);
    for (const std::uint32_t c : FieldQuadCorners)
    {
        FFloatVector position = TransformPointToFloat(quad.Transform, quad.Corners[c]);
        // For a sprite on its own object this makes the corner relative to the anchor, and the
        // object's translation puts it back. A corner at 130 with its anchor at 120 is stored as
        // 10; with an offset of -15 the object stands at 105 and the corner shows at 115. A
        // world-space sprite adds the offset directly and reaches the same result.
        for (std::size_t k = 0; k < 3; ++k)
            position[k] += entry.Values[k];
        // Corners 0 and 2 share U0, 1 and 3 share U1; corners 0 and 1 share V0, 2 and 3 share V1.
        const std::int16_t u = c == 0 || c == 2 ? quad.U0 : quad.U1;
        const std::int16_t v = c == 0 || c == 1 ? quad.V0 : quad.V1;
        frame.DynamicCorners.push_back(
            MakeCorner(position, polygon, static_cast<float>(u), static_cast<float>(v), entry.Object, 0));
    }

    const TextureKey key =
        EncodeTextureKey(DecodeTexpageWordExtended(quad.Texpage), DecodeClutWordExtended(quad.Clut));
    // A mirrored sprite has its coordinates the other way round, so they are sorted before the
    // window is made; the corners above keep the mirrored order.
    const std::int32_t lowU = std::min(quad.U0, quad.U1), highU = std::max(quad.U0, quad.U1);
    const std::int32_t lowV = std::min(quad.V0, quad.V1), highV = std::max(quad.V0, quad.V1);
    FFieldPolygon record;
    record.Key = key;
    // Bit 24 of the quad's colour word becomes bit 0 of the flags; the shift binds before the
    // mask.
    record.Flags = (quad.Colour >> 24 & 1u) | FieldPolygonFlag::SpriteLike;
    // A sprite in world space carries no layer field; the others take theirs from the quad's
    // order.
    if (!worldSpace)
        record.Flags |= FieldLayerField(quad.Order);
    // U goes in the low byte and v in the next. A sprite over u 16 to 48 and v 32 to 64 gets
    // 0x2010 as its low end and 0x3F2F as its high end.
    record.WindowLow = WindowLowEnd(lowU) | WindowLowEnd(lowV) << 8;
    record.WindowHigh = WindowHighEnd(highU) | WindowHighEnd(highV) << 8;
    frame.DynamicPolygons.push_back(record);

    // The region covers the part's whole rows where it has them (a sprite cut at a line draws fewer).
    const bool partRows = quad.PartV0 < quad.PartV1;
    // A sprite cut to rows 10 to 20 of a part that spans 0 to 32 has a window of rows 10 to 19 but
    // a region of rows 0 to 31.
    const std::int32_t regionLowV = partRows ? quad.PartV0 : lowV;
    const std::int32_t regionHighV = partRows ? quad.PartV1 : highV;
    // The casts to a byte lose nothing, because both window functions stay within 0 to 255.
    frame.SpriteRegions.emplace_back(key, static_cast<std::uint8_t>(WindowLowEnd(lowU)),
                                     static_cast<std::uint8_t>(WindowLowEnd(regionLowV)),
                                     static_cast<std::uint8_t>(WindowHighEnd(highU)),
                                     static_cast<std::uint8_t>(WindowHighEnd(regionHighV)));

    // Bit 24 has already gone into the flags, so it is masked off to leave only the colour, which
    // all four corners share.
    const std::uint32_t colour = quad.Colour & 0xFFFFFFu;
    frame.Colors.push_back(FFieldColors{colour, colour, colour, colour});
}

// A particle quad's texture pair c: u in the low 16 bits, v in the high, each signed.
std::int32_t QuadU(const FParticleQuad& quad, std::size_t c) noexcept
{
    // The narrowing to 16 bits restores the sign: a word of 0x0010FFF8 gives a u of -8 and a v of
    // 16.
    return static_cast<std::int16_t>(quad.TextureWords[c] & 0xFFFFu);
}
std::int32_t QuadV(const FParticleQuad& quad, std::size_t c) noexcept
{
    return static_cast<std::int16_t>(quad.TextureWords[c] >> 16);
}

// The previous frame's quad of the particle: the same id, one step further in its countdown, moved at
// most 256 units on each axis; the first such.
const FParticleQuad* FindPreviousQuad(const FFieldSceneSources& sources, const FParticleQuad& quad) noexcept
{
    if (sources.Previous == nullptr)
        return nullptr;
    // The life counts down, so a particle at 9 now must have stood at 10 before. An id taken over
    // with a fresh countdown therefore does not blend with its former holder.
    for (const FParticleQuad& before : sources.Previous->ParticleQuads)
        if (before.Id == quad.Id && std::int32_t{before.Life} == std::int32_t{quad.Life} + 1 &&
            WithinReach(before.Position, quad.Position))
            return &before;
    return nullptr;
}

// One colour byte between two frames: (before x 2 + (now - before) x 2 x fraction + 0.5) rounded to
// nearest, then halved, so that halves round up.
std::uint8_t BlendColourByte(std::uint8_t before, std::uint8_t now, float fraction) noexcept
{
    const float from = static_cast<float>(before);
    // Working at twice the size keeps the half step: from 100 to 103 at 0.5 gives 200 + 3 + 0.5 =
    // 203.5, which rounds to 204 and halves to 102. An unchanged 100 gives 200.5, then 201, and
    // halves back to 100.
    const float twice = from * 2.0f + (static_cast<float>(now) - from) * 2.0f * fraction + 0.5f;
    const long blended = std::lround(twice) >> 1;
    // Fractions from 0 to 1 stay within a byte on their own; the clamp covers a fraction outside
    // that range.
    return static_cast<std::uint8_t>(std::clamp(blended, 0L, 255L));
}

// The previous frame's model polygon of the same id whose model moved at most 256 units on each axis and
// which has as many corners; the first such.
const FChildModelPrimitive* FindPreviousModelPolygon(const FFieldSceneSources& sources,
                                                     const FChildModelPrimitive& primitive,
                                                     const FChildModelObject& model) noexcept
{
    if (sources.Previous == nullptr)
        return nullptr;
    const FSpriteModelOutput& before = sources.Previous->SpriteModelOutput;
    for (const FChildModelPrimitive& candidate : before.Primitives)
    {
        // The object index is checked here, so a caller may use a returned polygon's object
        // without testing it again. Equal corner counts likewise let the vertices be paired one to
        // one.
        if (candidate.Id != primitive.Id || candidate.VertexCount != primitive.VertexCount ||
            candidate.Object >= before.Objects.size())
            continue;
        if (WithinReach(before.Objects[candidate.Object].Translation, model.Translation))
            return &candidate;
    }
    return nullptr;
}

// The previous frame's position of a gear-triangle vertex: the first vertex of the same id over the
// triangles in order; none when there is none.
const FShortVector* FindPreviousClothVertex(std::span<const FLitTriangle> triangles,
                                            std::uint32_t id) noexcept
{
    // Triangles that share a vertex id all receive the same earlier position, so their common
    // edges stay closed while blending.
    for (const FLitTriangle& triangle : triangles)
        for (std::size_t c = 0; c < 3; ++c)
            if (triangle.Ids[c] == id)
                return &triangle.Vertices[c];
    return nullptr;
}

// The gear triangles are drawn when the gears match and the view transform's object was made.
bool GearTrianglesDrawn(const FFieldSceneFrame& frame) noexcept
{
    // Both the step that adds the triangles and the one that anchors them ask this, so the second
    // looks for corners only where the first could have made them.
    return frame.GearsMatch && frame.ViewTransformObject >= 0;
}

// Gives `count` dynamic corners from `first` the anchor position, when they all exist.
void SetCornerAnchors(FFieldSceneFrame& frame, std::int64_t first, std::int64_t count,
                      const FFloatVector& anchor)
{
    // It is all or nothing: a run that would pass the end leaves every corner as it was. The
    // bounds are computed in 64 bits, and the one size test serves both arrays because they are
    // always sized together.
    if (first < 0 || first + count > static_cast<std::int64_t>(frame.CornerAnchors.size()))
        return;
    for (std::int64_t i = first; i < first + count; ++i)
    {
        frame.CornerAnchors[static_cast<std::size_t>(i)] = anchor;
        frame.CornerHasAnchor[static_cast<std::size_t>(i)] = 1;
    }
}

} // namespace

void AppendFieldAnchorsAndSprites(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const FFieldFrameBuffer& current = sources.Current;
    // This counts rows, not objects, and is taken before the anchors add theirs: the rows up to
    // here are whole transforms, while those the anchors add hold only a translation.
    frame.WholeTransformRows = static_cast<std::int32_t>(frame.Objects.size());

    FAnchorEntries entries;
    for (const FSpriteInstance& anchor : current.SpriteInstances)
    {
        const FFloatVector offset = AnchorOffset(sources, anchor);
        if (anchor.Shadow != 0)
        {
            // An anchor in world space adds no object of its own; its sprites go on the view
            // object and are moved by the offset instead.
            entries.Add(FAnchorEntry{ViewObject(sources), offset});
            continue;
        }
        const FFloatVector& position = anchor.CameraPosition;
        // The object number is read before the rows are appended, so it names the object that the
        // next call creates.
        entries.Add(FAnchorEntry{static_cast<std::int32_t>(frame.Objects.size() / 3),
                                 {-position[0], -position[1], -position[2]}});
        AppendTranslationObject(frame,
                                {offset[0] + position[0], offset[1] + position[1], offset[2] + position[2]});
    }

    for (const FFieldSpritePart& sprite : current.SpriteParts)
    {
        // The -1 keeps SpriteCorners in step with the sprite parts, which BuildWideViewAnchors
        // pairs by index. Nothing else is added for the sprite, so polygons and colours stay in
        // step too.
        if (sprite.Instance >= entries.Size())
        {
            frame.SpriteCorners.push_back(-1);
            continue;
        }
        frame.SpriteCorners.push_back(DynamicCornerCount(frame));
        AppendSprite(sources, sprite.Quad, entries[sprite.Instance],
                     current.SpriteInstances[sprite.Instance].Shadow != 0, frame);
    }
}

void AppendFieldQuads(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    // No quad is skipped below and each gives six corners, so quad q begins at QuadsFirstCorner +
    // 6 x q. BuildWideViewAnchors relies on this, and leaving a quad out would shift all those
    // after it.
    frame.QuadsFirstCorner = DynamicCornerCount(frame);
    for (const FParticleQuad& quad : sources.Current.ParticleQuads)
    {
        const FParticleQuad* before = FindPreviousQuad(sources, quad);
        const std::int32_t polygon = NextFieldPolygon(sources.Static, frame);
        for (const std::uint32_t c : FieldQuadCorners)
        {
            FFloatVector position = TransformPointToFloat(quad.Transform, quad.Corners[c]);
            // Each frame's corner goes through its own frame's transform first, and the blend is
            // made between the two resulting points rather than between the transforms.
            if (before != nullptr)
                position = Lerp(TransformPointToFloat(before->Transform, before->Corners[c]), position,
                                sources.Fraction);
            frame.DynamicCorners.push_back(MakeCorner(position, polygon, static_cast<float>(QuadU(quad, c)),
                                                      static_cast<float>(QuadV(quad, c)), ViewObject(sources),
                                                      0));
        }

        // The corners may come in any order or be mirrored, so the window is the smallest box
        // around all four pairs. Only the current frame's coordinates are used; texture
        // coordinates are never blended.
        std::int32_t lowU = QuadU(quad, 0), highU = lowU, lowV = QuadV(quad, 0), highV = lowV;
        for (std::size_t c = 1; c < 4; ++c)
        {
            lowU = std::min(lowU, QuadU(quad, c));
            highU = std::max(highU, QuadU(quad, c));
            lowV = std::min(lowV, QuadV(quad, c));
            highV = std::max(highV, QuadV(quad, c));
        }
        FFieldPolygon record;
        record.Key = EncodeTextureKey(DecodeTexpageWord(quad.TexturePage), DecodeClutWord(quad.Clut));
        record.Flags = FieldPolygonFlag::SpriteLike | FieldLayerField(quad.Depth);
        record.WindowLow = WindowLowEnd(lowU) | WindowLowEnd(lowV) << 8;
        record.WindowHigh = WindowHighEnd(highU) | WindowHighEnd(highV) << 8;
        frame.DynamicPolygons.push_back(record);

        std::array<std::uint8_t, 3> colour = quad.Colour;
        // The colour is blended along with the position, so a fading particle changes evenly
        // between the two frames.
        if (before != nullptr)
            for (std::size_t k = 0; k < 3; ++k)
                colour[k] = BlendColourByte(before->Colour[k], quad.Colour[k], sources.Fraction);
        const std::uint32_t packed = PackFieldColor(colour[0], colour[1], colour[2]);
        frame.Colors.push_back(FFieldColors{packed, packed, packed, packed});
    }
}

void AppendFieldModelPolygons(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const FSpriteModelOutput& output = sources.Current.SpriteModelOutput;
    for (const FChildModelPrimitive& primitive : output.Primitives)
    {
        // Hidden polygons, those without a model and those with neither 3 nor 4 corners are left
        // out, and the -1 keeps ModelPolygonCorners in step with the primitives.
        if (primitive.Visible == 0 || primitive.Object >= output.Objects.size() ||
            (primitive.VertexCount != 3 && primitive.VertexCount != 4))
        {
            frame.ModelPolygonCorners.push_back(-1);
            continue;
        }
        frame.ModelPolygonCorners.push_back(DynamicCornerCount(frame));
        const FChildModelObject& model = output.Objects[primitive.Object];
        const FChildModelPrimitive* before = FindPreviousModelPolygon(sources, primitive, model);
        // The lookup has already checked the earlier polygon's object index, so it can be used
        // directly. Each frame's vertices then go through their own model's view transform.
        const FFixedTransform* beforeView =
            before != nullptr ? &sources.Previous->SpriteModelOutput.Objects[before->Object].View : nullptr;

        const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
        const std::int32_t polygon = NextFieldPolygon(sources.Static, frame);
        // A polygon with four corners becomes two triangles of six corners in all; one with three
        // uses only the first three entries of FieldQuadCorners.
        const std::size_t cornerCount = primitive.VertexCount == 4 ? 6 : 3;
        for (std::size_t i = 0; i < cornerCount; ++i)
        {
            const std::uint32_t c = FieldQuadCorners[i];
            FFloatVector position = TransformPointToFloat(model.View, primitive.Vertices[c]);
            if (beforeView != nullptr)
                position =
                    Lerp(TransformPointToFloat(*beforeView, before->Vertices[c]), position, sources.Fraction);
            // Coordinates are stored in pairs, so vertex 3 reads entries 6 and 7. A kind without
            // Gouraud shading points every corner at colour 0.
            frame.DynamicCorners.push_back(
                MakeCorner(position, polygon, static_cast<float>(primitive.Uvs[2 * c]),
                           static_cast<float>(primitive.Uvs[2 * c + 1]), ViewObject(sources),
                           kind.Gouraud != 0 ? static_cast<std::int32_t>(c) : 0));
        }

        FFieldPolygon record;
        // An untextured polygon keeps this key and whatever flags and window a new record starts
        // with; its texture words are not read at all.
        record.Key = FieldUntexturedKey;
        if (kind.Textured != 0)
        {
            record.Key =
                EncodeTextureKey(DecodeTexpageWord(primitive.Texpage), DecodeClutWord(primitive.Clut));
            record.Flags = primitive.ShadingFlags & 1u;
            SetUvWindow(record, primitive.Uvs, primitive.VertexCount);
        }
        frame.DynamicPolygons.push_back(record);

        FFieldColors colours{};
        for (std::size_t c = 0; c < 4; ++c)
            colours[c] = PackFieldColor(primitive.Colours[3 * c], primitive.Colours[3 * c + 1],
                                        primitive.Colours[3 * c + 2]);
        // Bit 24 of the first colour marks fog on these polygons, the same place where scenery
        // polygons keep their flat mark.
        if (primitive.Fogged != 0)
            colours[0] |= 1u << 24;
        frame.Colors.push_back(colours);
    }
}

void AppendFieldGearTriangles(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    // Set before the early return, so it holds even when no gear triangle follows. It counts the
    // static corners first and then the dynamic ones added so far: 5000 and 600 give 5600.
    frame.FirstDynamicCornerIndex =
        static_cast<std::int32_t>(sources.Static.Corners.size() + frame.DynamicCorners.size());
    if (!GearTrianglesDrawn(frame))
        return;
    const FModelDrawList& gears = sources.Current.GearModels;
    // Equal keys are enough here, without the piece count, because the vertices are matched by
    // their own ids rather than by index.
    const bool blend = sources.Previous != nullptr && sources.Previous->GearModels.Key == gears.Key;
    for (const FLitTriangle& triangle : gears.ClothTriangles)
    {
        std::int32_t object = frame.ViewTransformObject;
        // The first attached transform with the triangle's key decides the object: with the view
        // transform at 12, a match at k = 1 gives 14. Without a match the triangle stays on the
        // view transform's own object.
        for (std::size_t k = 0; k < gears.ClothTransforms.size(); ++k)
            if (gears.ClothTransforms[k].SlotId == triangle.Object)
            {
                object += static_cast<std::int32_t>(k + 1);
                break;
            }

        const std::int32_t polygon = NextFieldPolygon(sources.Static, frame);
        // The ends start the wrong way round so that the first corner sets all four.
        std::uint8_t lowU = 255, lowV = 255, highU = 0, highV = 0;
        for (std::size_t c = 0; c < 3; ++c)
        {
            FFloatVector position = ToFloats(triangle.Vertices[c]);
            // Each vertex is looked up separately, so one that is new this frame stays at its
            // current position while the others blend. This happens before the object's transform
            // is applied, which is blended on its own.
            if (blend)
                if (const FShortVector* before =
                        FindPreviousClothVertex(sources.Previous->GearModels.ClothTriangles, triangle.Ids[c]))
                    position = Lerp(ToFloats(*before), position, sources.Fraction);
            const std::array<std::uint8_t, 2>& uv = triangle.Uvs[c];
            frame.DynamicCorners.push_back(MakeCorner(position, polygon, static_cast<float>(uv[0]),
                                                      static_cast<float>(uv[1]), object,
                                                      static_cast<std::int32_t>(c)));
            lowU = std::min(lowU, uv[0]);
            highU = std::max(highU, uv[0]);
            lowV = std::min(lowV, uv[1]);
            highV = std::max(highV, uv[1]);
        }

        FFieldPolygon record;
        record.Key = EncodeTextureKey(DecodeTexpageWordExtended(triangle.Texpage),
                                      DecodeClutWordExtended(triangle.Clut));
        // These coordinates name texels themselves, so the highest one is kept as it is, without
        // the step back by one that sprites and quads need.
        record.WindowLow = std::uint32_t{lowU} | std::uint32_t{lowV} << 8;
        record.WindowHigh = std::uint32_t{highU} | std::uint32_t{highV} << 8;
        frame.DynamicPolygons.push_back(record);

        // Only three colours are filled; the fourth stays zero and is never picked, as the corners
        // use indices 0 to 2.
        FFieldColors colours{};
        for (std::size_t c = 0; c < 3; ++c)
            colours[c] =
                PackFieldColor(triangle.Colours[c][0], triangle.Colours[c][1], triangle.Colours[c][2]);
        frame.Colors.push_back(colours);
    }
}

// Chooses, for each object or dynamic corner, the point it moves with when the view is widened. It
// repeats the skip rules and corner counts of the appending functions to find their corners again,
// so a change to one needs the same change here.
void BuildWideViewAnchors(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const FFieldFrameBuffer& current = sources.Current;
    const std::size_t objectCount = frame.Objects.size() / 3;
    // Parts are numbered like the first objects, so the loops stop at the shortest of the three
    // lists.
    const std::size_t sceneryObjects =
        std::min({sources.Scenery.Parts.size(), current.SceneryOutput.PartViews.size(), objectCount});

    frame.WideViewActive = false;
    for (std::size_t i = 0; i < sceneryObjects; ++i)
        frame.WideViewActive = frame.WideViewActive || sources.Scenery.Parts[i].ScreenSurface != 0;
    // Without a single screen surface part there is nothing to adjust, and the anchor lists are
    // left as they were.
    if (!frame.WideViewActive)
        return;

    // Objects that neither loop below names keep -1 and so have no anchor object.
    frame.ObjectAnchors.assign(objectCount, -1);
    for (std::size_t i = 0; i < sceneryObjects; ++i)
    {
        // A screen surface is listed for stretching and gets no anchor; any other part is its own
        // anchor.
        if (sources.Scenery.Parts[i].ScreenSurface != 0)
            frame.StretchedObjects.push_back(static_cast<std::int32_t>(i));
        else
            frame.ObjectAnchors[i] = static_cast<std::int32_t>(i);
    }
    const std::vector<FModelPiece>& pieces = current.GearModels.Pieces;
    const std::int64_t objectBase = sources.Static.ObjectBase;
    // Only with matching gears do the objects from ObjectBase on belong to the gear pieces.
    if (frame.GearsMatch && objectBase >= 0)
        for (std::size_t j = 0; j < pieces.size(); ++j)
        {
            const std::int64_t object = objectBase + static_cast<std::int64_t>(j);
            if (object >= static_cast<std::int64_t>(objectCount))
                break;
            std::size_t first = 0;
            // Pieces of one slot all move with the first of them, which keeps them together. The
            // search needs no bound, as piece j matches itself at the latest. With ObjectBase 40
            // and slots 2, 2, 5, 2 the anchors are 40, 40, 42 and 40.
            while (static_cast<std::uint8_t>(pieces[first].SlotId) !=
                   static_cast<std::uint8_t>(pieces[j].SlotId))
                ++first;
            frame.ObjectAnchors[static_cast<std::size_t>(object)] =
                static_cast<std::int32_t>(objectBase + static_cast<std::int64_t>(first));
        }

    // Sized from the finished corner list, so a corner added after this point would have no entry.
    frame.CornerAnchors.assign(frame.DynamicCorners.size(), FFloatVector{});
    frame.CornerHasAnchor.assign(frame.DynamicCorners.size(), 0);

    // Sprites: a sprite in world space moves with its anchor's shown position, one on its own object with
    // that object's origin.
    const std::size_t sprites = std::min(frame.SpriteCorners.size(), current.SpriteParts.size());
    for (std::size_t s = 0; s < sprites; ++s)
    {
        const std::uint16_t instance = current.SpriteParts[s].Instance;
        if (frame.SpriteCorners[s] < 0 || instance >= current.SpriteInstances.size())
            continue;
        const FSpriteInstance& anchor = current.SpriteInstances[instance];
        FFloatVector position{};
        if (anchor.Shadow != 0)
        {
            // The same offset as when the sprite was appended, so the anchor lies where the sprite
            // is shown. A sprite on its own object keeps the zero position, because its corners
            // are already relative to the anchor.
            const FFloatVector offset = AnchorOffset(sources, anchor);
            for (std::size_t k = 0; k < 3; ++k)
                position[k] = anchor.CameraPosition[k] + offset[k];
        }
        SetCornerAnchors(frame, frame.SpriteCorners[s], 6, position);
    }

    // Particle quads: the middle of the quad as drawn.
    for (std::size_t q = 0; q < current.ParticleQuads.size(); ++q)
    {
        // The corners found here are already blended, so the middle follows the quad between
        // frames.
        const std::int64_t first = std::int64_t{frame.QuadsFirstCorner} + 6 * static_cast<std::int64_t>(q);
        // Quads lie in order, so once one falls past the end all later ones do too.
        if (first < 0 || first + 6 > static_cast<std::int64_t>(frame.DynamicCorners.size()))
            break;
        FFloatVector sum{};
        for (std::size_t i = 0; i < 6; ++i)
        {
            const FFieldCorner& corner = frame.DynamicCorners[static_cast<std::size_t>(first) + i];
            sum[0] += corner.X;
            sum[1] += corner.Y;
            sum[2] += corner.Z;
        }
        // The sum runs over the six triangle corners rather than the four of the quad, hence the
        // division by 6; a corner used by both triangles counts twice.
        SetCornerAnchors(frame, first, 6, {sum[0] / 6.0f, sum[1] / 6.0f, sum[2] / 6.0f});
    }

    // Model polygons: their model's position.
    const FSpriteModelOutput& models = current.SpriteModelOutput;
    const std::size_t modelPolygons = std::min(frame.ModelPolygonCorners.size(), models.Primitives.size());
    for (std::size_t m = 0; m < modelPolygons; ++m)
    {
        const FChildModelPrimitive& primitive = models.Primitives[m];
        if (frame.ModelPolygonCorners[m] < 0 || primitive.Object >= models.Objects.size())
            continue;
        // The corner count has to mirror AppendFieldModelPolygons, or the anchor would spill onto
        // the next polygon.
        SetCornerAnchors(frame, frame.ModelPolygonCorners[m], primitive.VertexCount == 4 ? 6 : 3,
                         ToFloats(models.Objects[primitive.Object].View.Translation));
    }

    // Gear triangles: the position of the first gear piece of their key.
    if (!GearTrianglesDrawn(frame))
        return;
    const FModelDrawList& gears = current.GearModels;
    // Takes the static corners off again to get an index into the dynamic ones: 5600 with 5000
    // static gives 600, and triangle 4 then begins at 612.
    const std::int64_t first = std::int64_t{frame.FirstDynamicCornerIndex} -
                               static_cast<std::int64_t>(sources.Static.Corners.size());
    for (std::size_t t = 0; t < gears.ClothTriangles.size(); ++t)
    {
        const std::uint8_t key = gears.ClothTriangles[t].Object;
        const auto piece = std::find_if(pieces.begin(), pieces.end(),
                                        [key](const FModelPiece& candidate)
                                        { return static_cast<std::uint8_t>(candidate.SlotId) == key; });
        const std::size_t j = static_cast<std::size_t>(piece - pieces.begin());
        // When no piece has the key, the search ends at the number of pieces. Matching gears have
        // exactly as many transforms, so this test catches that case as well.
        if (j >= gears.PieceTransforms.size())
            continue;
        const FModelPieceTransform& transform = gears.PieceTransforms[j];
        // No gear triangle was skipped when they were appended, so three corners per triangle is
        // the exact step.
        SetCornerAnchors(frame, first + 3 * static_cast<std::int64_t>(t), 3,
                         transform.HasFloatTransform != 0 ? transform.FloatTransform.Translation
                                                          : ToFloats(transform.Transform.Translation));
    }
}

} // namespace Varnoth
