// The static arrays of a field scene: every scenery polygon in its model's own coordinates (corners moved
// onto their seam points), then the gear pieces' polygons, and the texture regions of them all.
//
// The scenery and the gear pieces come from the disc: a polygon that names a part, model, primitive or
// vertex that does not exist keeps its place (so polygon numbers stay those of the records) but gets no
// corners and stays untextured.

#include "core/fielddraw/FieldScene.h"

#include "core/fielddraw/FieldScenePrimitives.h"

#include "core/fielddraw/FieldTextureRegions.h"
#include "core/graphics/TextureKey.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Varnoth
{
namespace
{

// The shadow's image: a 4-bit page at (640, 256), its CLUT at (256, 243), texels (0, 224) to (15, 239).
constexpr std::uint16_t ShadowTexpageWord = 90;
constexpr std::uint16_t ShadowClutWord = 15568;
constexpr std::uint32_t ShadowWindowLow = 0xE000;
constexpr std::uint32_t ShadowWindowHigh = 0xEF0F;

// A model primitive ready to be emitted: its kind and the vertices its indices name, all of them checked.
struct FResolvedPrimitive
{
    const FMdlPrimitive* Primitive = nullptr;
    const FMdlPart* Part = nullptr;
    std::uint8_t Corners = 0; // 3 or 4
    bool Textured = false;
    bool PerCornerColours = false;

    // Corners a triangle list takes for it.
    std::size_t TriangleCorners() const noexcept { return Corners == 4 ? 6 : 3; }
};

// The primitive resolved, or none when its kind has neither three nor four corners or a corner names a
// vertex the part lacks.
std::optional<FResolvedPrimitive> ResolvePrimitive(const FMdlPart& part, const FMdlPrimitive& primitive) noexcept
{
    const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
    if (kind.Vertices != 3 && kind.Vertices != 4)
        return std::nullopt;
    for (std::size_t c = 0; c < kind.Vertices; ++c)
        if (primitive.Indices[c] >= part.Vertices.size())
            return std::nullopt;
    return FResolvedPrimitive{&primitive, &part, kind.Vertices, kind.Textured != 0, kind.Gouraud != 0};
}

// The primitive of a scenery polygon record, or none when its part, the part's model, the model's first
// part, the primitive or a vertex does not exist.
std::optional<FResolvedPrimitive> ResolveSceneryPolygon(const FSceneryModel& scenery,
                                                        const FSceneryPolygon& polygon) noexcept
{
    const FMdlPrimitive* primitive = FindSceneryPrimitive(scenery, polygon);
    if (primitive == nullptr)
        return std::nullopt;
    return ResolvePrimitive(*FindSceneryPartModel(scenery, polygon.PartIndex), *primitive);
}

// The lowest and highest column and row over the primitive's corners, packed as a polygon's window.
void SetWindow(FFieldPolygon& polygon, const FResolvedPrimitive& resolved) noexcept
{
    SetUvWindow(polygon, resolved.Primitive->Uvs, resolved.Corners);
}

// One corner of a model primitive: the vertex its c-th index names, its c-th texel.
FFieldCorner PrimitiveCorner(const FResolvedPrimitive& resolved, std::uint32_t c, std::int32_t polygon,
                             std::int32_t object) noexcept
{
    const FMdlPrimitive& primitive = *resolved.Primitive;
    const FShortVector& vertex = resolved.Part->Vertices[primitive.Indices[c]];
    FFieldCorner corner;
    corner.X = static_cast<float>(vertex.X);
    corner.Y = static_cast<float>(vertex.Y);
    corner.Z = static_cast<float>(vertex.Z);
    corner.Polygon = polygon;
    corner.U = static_cast<float>(primitive.Uvs[2 * c]);
    corner.V = static_cast<float>(primitive.Uvs[2 * c + 1]);
    corner.Object = object;
    corner.ColorIndex = resolved.PerCornerColours ? static_cast<std::int32_t>(c) : 0;
    return corner;
}

// The corner numbers of the primitive's triangles in order: one triangle, or a quad's two.
std::span<const std::array<std::uint32_t, 3>> Triangles(std::uint8_t corners) noexcept
{
    return std::span<const std::array<std::uint32_t, 3>>(FieldQuadSplit).first(corners == 4 ? 2 : 1);
}

std::int32_t PolygonCount(const FFieldSceneStatic& scene) noexcept
{
    return static_cast<std::int32_t>(scene.Polygons.size());
}

std::int32_t CornerCount(const FFieldSceneStatic& scene) noexcept
{
    return static_cast<std::int32_t>(scene.Corners.size());
}

// The shadow of half-width w and half-depth d: a flat quad at height 0 on the shadow's image.
void AppendShadowPiece(FFieldSceneStatic& scene, const FModelPiece& piece, std::int32_t object)
{
    const float w = static_cast<float>(piece.HalfWidth);
    const float d = static_cast<float>(piece.HalfDepth);
    const std::array<std::array<float, 2>, 4> places{{{w, d}, {-w, d}, {w, -d}, {-w, -d}}};
    const std::array<std::array<float, 2>, 4> texels{{{0.0f, 224.0f}, {15.0f, 224.0f}, {0.0f, 239.0f}, {15.0f, 239.0f}}};

    const std::int32_t polygon = PolygonCount(scene);
    scene.FirstCorners.push_back(CornerCount(scene));
    for (const std::uint32_t c : FieldQuadCorners)
    {
        FFieldCorner corner;
        corner.X = places[c][0];
        corner.Z = places[c][1];
        corner.Polygon = polygon;
        corner.U = texels[c][0];
        corner.V = texels[c][1];
        corner.Object = object;
        scene.Corners.push_back(corner);
    }

    const FTexturePage page = DecodeTexpageWord(ShadowTexpageWord);
    scene.Polygons.push_back(FFieldPolygon{.Key = EncodeTextureKey(page, DecodeClutWord(ShadowClutWord)),
                                           .Flags = FieldPolygonFlag::Shadow,
                                           .WindowLow = ShadowWindowLow,
                                           .WindowHigh = ShadowWindowHigh});
    scene.GearPolygonBits.push_back(static_cast<std::uint8_t>(
        page.BlendMode << FieldGearPolygonBit::SemiModeShift | FieldGearPolygonBit::Shadow |
        FieldGearPolygonBit::Textured | FieldGearPolygonBit::SemiTransparent));
}

// Primitive k of a model piece with its attribute byte and texture words, or none when the piece lacks
// the primitive, its vertices or its lit record.
struct FGearPrimitive
{
    FResolvedPrimitive Resolved;
    std::uint8_t Attributes = 0;
    std::uint32_t TextureWords = 0;
};

std::optional<FGearPrimitive> ResolveGearPrimitive(const FModelPiece& piece, std::size_t k) noexcept
{
    if (piece.Part == nullptr || piece.Piece == nullptr || k >= piece.Part->Primitives.size() ||
        k >= piece.Piece->Shading.size() || k >= piece.Piece->TextureWords.size())
        return std::nullopt;
    const std::optional<FResolvedPrimitive> resolved = ResolvePrimitive(*piece.Part, piece.Part->Primitives[k]);
    if (!resolved)
        return std::nullopt;
    return FGearPrimitive{*resolved, piece.Piece->Shading[k].Code, piece.Piece->TextureWords[k]};
}

// The header entry of a slot (the shadow) lists neither a part nor a lit record; a piece whose part could
// not be found keeps its lit record and lists no primitives.
bool IsShadowPiece(const FModelPiece& piece) noexcept
{
    return piece.Part == nullptr && piece.Piece == nullptr;
}

// The polygons a model piece gives: one per primitive it lists, so that they stay in step with the gear
// list's primitive records.
std::size_t ModelPiecePolygons(const FModelPiece& piece) noexcept
{
    return static_cast<std::size_t>(std::max(piece.PrimitiveCount, 0));
}

void AppendModelPiece(FFieldSceneStatic& scene, const FModelPiece& piece, std::int32_t object)
{
    const std::size_t count = ModelPiecePolygons(piece);
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::int32_t polygonIndex = PolygonCount(scene);
        scene.FirstCorners.push_back(CornerCount(scene));
        FFieldPolygon polygon{.Key = FieldUntexturedKey};
        std::uint8_t bits = 0;
        if (const std::optional<FGearPrimitive> gear = ResolveGearPrimitive(piece, k))
        {
            for (const std::array<std::uint32_t, 3>& triangle : Triangles(gear->Resolved.Corners))
                for (const std::uint32_t c : triangle)
                    scene.Corners.push_back(PrimitiveCorner(gear->Resolved, c, polygonIndex, object));

            const auto pageWord = static_cast<std::uint16_t>(gear->TextureWords & 0xFFFF);
            const auto clutWord = static_cast<std::uint16_t>(gear->TextureWords >> 16);
            const FTexturePage page = piece.HighRows ? DecodeTexpageWordExtended(pageWord) : DecodeTexpageWord(pageWord);
            if (gear->Resolved.Textured)
            {
                const FClutPosition clut =
                    piece.HighRows ? DecodeClutWordExtended(clutWord) : DecodeClutWord(clutWord);
                polygon.Key = EncodeTextureKey(page, clut);
                polygon.Flags = gear->Attributes & FieldPolygonFlag::RawTexture;
                SetWindow(polygon, gear->Resolved);
            }
            bits = static_cast<std::uint8_t>(page.BlendMode << FieldGearPolygonBit::SemiModeShift |
                                             (gear->Resolved.Textured ? FieldGearPolygonBit::Textured : 0) |
                                             ((gear->Attributes >> 1) & FieldGearPolygonBit::SemiTransparent));
        }
        scene.Polygons.push_back(polygon);
        scene.GearPolygonBits.push_back(bits);
    }
}

} // namespace

void BuildFieldSceneStaticArrays(FFieldSceneStatic& scene, const FSceneryModel& scenery)
{
    scene.Corners.clear();
    scene.Polygons.clear();
    scene.FirstCorners.clear();
    scene.SeamedPolygons.clear();
    scene.GearPolygonBits.clear();
    scene.GearPieceCount = 0;
    scene.Regions.clear();

    const std::size_t count = scenery.Polygons.size();
    scene.SceneryPolygonCount = static_cast<std::int32_t>(count);
    scene.ObjectBase = static_cast<std::int32_t>(scenery.Parts.size() + 1);
    scene.Polygons.resize(count);
    scene.FirstCorners.reserve(count + 1);
    std::size_t corners = 0;
    for (const FSceneryPolygon& record : scenery.Polygons)
        if (const std::optional<FResolvedPrimitive> resolved = ResolveSceneryPolygon(scenery, record))
            corners += resolved->TriangleCorners();
    scene.Corners.reserve(corners);

    for (std::size_t i = 0; i < count; ++i)
    {
        const FSceneryPolygon& record = scenery.Polygons[i];
        FFieldPolygon& polygon = scene.Polygons[i];
        polygon.Key = FieldUntexturedKey;
        scene.FirstCorners.push_back(CornerCount(scene));
        const std::optional<FResolvedPrimitive> resolved = ResolveSceneryPolygon(scenery, record);
        if (!resolved)
            continue;

        const auto index = static_cast<std::int32_t>(i);
        bool seamed = false;
        for (const std::array<std::uint32_t, 3>& triangle : Triangles(resolved->Corners))
            for (const std::uint32_t c : triangle)
            {
                FFieldCorner corner = PrimitiveCorner(*resolved, c, index, record.PartIndex);
                const FSeamEntry* seam = scenery.FindSeamEntry(record.PartIndex, resolved->Primitive->Indices[c]);
                if (seam != nullptr && seam->Owner < scenery.Parts.size())
                {
                    corner.X = seam->X;
                    corner.Y = seam->Y;
                    corner.Z = seam->Z;
                    corner.Object = seam->Owner;
                    seamed = true;
                }
                scene.Corners.push_back(corner);
            }
        if (seamed)
            scene.SeamedPolygons.push_back(index);

        if (resolved->Textured)
        {
            polygon.Key = EncodeTextureKey(record.Page, record.Clut);
            polygon.Flags = resolved->Primitive->Code & FieldPolygonFlag::RawTexture;
            SetWindow(polygon, *resolved);
        }
    }
}

void AppendFieldGearPieces(FFieldSceneStatic& scene, std::span<const FModelPiece> pieces)
{
    scene.GearPieceCount += static_cast<std::int32_t>(pieces.size());
    std::size_t polygons = 0;
    std::size_t corners = 0;
    for (const FModelPiece& piece : pieces)
    {
        if (IsShadowPiece(piece))
        {
            polygons += 1;
            corners += FieldQuadCorners.size();
            continue;
        }
        const std::size_t count = ModelPiecePolygons(piece);
        polygons += count;
        for (std::size_t k = 0; k < count; ++k)
            if (const std::optional<FGearPrimitive> gear = ResolveGearPrimitive(piece, k))
                corners += gear->Resolved.TriangleCorners();
    }
    scene.Polygons.reserve(scene.Polygons.size() + polygons);
    scene.FirstCorners.reserve(scene.FirstCorners.size() + polygons + 1);
    scene.GearPolygonBits.reserve(scene.GearPolygonBits.size() + polygons);
    scene.Corners.reserve(scene.Corners.size() + corners);

    for (std::size_t b = 0; b < pieces.size(); ++b)
    {
        const auto object = static_cast<std::int32_t>(scene.ObjectBase + static_cast<std::int64_t>(b));
        if (IsShadowPiece(pieces[b]))
            AppendShadowPiece(scene, pieces[b], object);
        else
            AppendModelPiece(scene, pieces[b], object);
    }
}

void FinishFieldSceneStatic(FFieldSceneStatic& scene, const FSceneryModel& scenery,
                            std::span<const FTextureRegion> further)
{
    scene.FirstCorners.push_back(CornerCount(scene));

    scene.Regions = ModelTextureRegions(scenery);
    scene.Regions.insert(scene.Regions.end(), further.begin(), further.end());
    const std::size_t first = static_cast<std::size_t>(std::max(scene.SceneryPolygonCount, 0));
    for (std::size_t i = first; i < scene.Polygons.size(); ++i)
    {
        const FFieldPolygon& polygon = scene.Polygons[i];
        if (polygon.Key == FieldUntexturedKey || (polygon.Flags & FieldPolygonFlag::PaletteOnly) != 0)
            continue;
        scene.Regions.emplace_back(polygon.Key, static_cast<std::uint8_t>(polygon.WindowLow),
                                   static_cast<std::uint8_t>(polygon.WindowLow >> 8),
                                   static_cast<std::uint8_t>(polygon.WindowHigh),
                                   static_cast<std::uint8_t>(polygon.WindowHigh >> 8));
    }
    std::sort(scene.Regions.begin(), scene.Regions.end());
    scene.Regions.erase(std::unique(scene.Regions.begin(), scene.Regions.end()), scene.Regions.end());
}

} // namespace Varnoth
