// A field frame through the test rasteriser, in its draw order.

#include "tests/support/fielddraw/FrameRaster.h"

#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/TextureKey.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Varnoth::Test
{
namespace
{

// The same masks are tested against a scenery primitive's code, a sprite model polygon's shading
// flags and the top byte of a sprite part's colour word. The textured bit is read for sprite parts
// alone, because the polygon kinds carry a textured flag of their own.
constexpr std::uint8_t RawCode = 0x01;
constexpr std::uint8_t SemiTransparentCode = 0x02;
constexpr std::uint8_t TexturedCode = 0x04;

std::uint8_t TextureCoordinate(std::int32_t value) noexcept
{
    // Clamping comes before the narrowing, since a plain cast would turn 256 into 0 and stretch
    // the texture backwards across the quad. So 256 becomes 255 and -3 becomes 0.
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void Draw(FSoftwareRasteriser& raster, const FVram& vram, const FRasterState& state,
          const std::array<FRasterVertex, 4>& v, std::size_t corners)
{
    // A triangle takes the first three corners and leaves v[3] unread. Any count other than 3 is
    // drawn as a quad.
    if (corners == 3)
        raster.DrawTriangle(vram, state, {v[0], v[1], v[2]});
    else
        raster.DrawQuad(vram, state, v);
}

// The four corners projected through the transform as the field projects them.
std::array<FRasterVertex, 4> Projected(const FFixedTransform& transform,
                                       const std::array<FShortVector, 4>& corners, std::int32_t distance)
{
    FGeometryState geometry;
    geometry.Transform = transform;
    // The offsets are fixed-point with 16 fraction bits, so whole pixels are shifted into the
    // upper half.
    geometry.ScreenOffsetX = 160 << 16;
    geometry.ScreenOffsetY = 112 << 16;
    // Only the low 16 bits of the distance are kept: 256 passes unchanged, 65536 would become 0.
    geometry.ProjectionDistance = static_cast<std::uint16_t>(distance);
    // Only X and Y are set below. Colours and texture coordinates stay zero until the caller fills
    // them in.
    std::array<FRasterVertex, 4> v{};
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        const FProjectedVertex p = ProjectToScreen(geometry, corners[k]);
        v[k].X = p.ScreenX;
        v[k].Y = p.ScreenY;
    }
    return v;
}

void Colour(std::array<FRasterVertex, 4>& v, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    for (FRasterVertex& vertex : v)
    {
        vertex.Red = red;
        vertex.Green = green;
        vertex.Blue = blue;
    }
}

void DrawScenery(const FSceneryModel& scenery, const FSceneryFrame& output, std::uint32_t j,
                 const FVram& vram, FSoftwareRasteriser& raster)
{
    // Polygon j and its drawing result share one index in two lists, so both must reach it. A draw
    // order naming a polygon, part, model or primitive that does not exist draws nothing, without
    // an error.
    if (j >= scenery.Polygons.size() || j >= output.PolygonDraws.size())
        return;
    const FSceneryPolygon& polygon = scenery.Polygons[j];
    const FSceneryPolygonDraw& draw = output.PolygonDraws[j];
    if (polygon.PartIndex >= scenery.Parts.size())
        return;
    const FSceneryPart& part = scenery.Parts[polygon.PartIndex];
    if (part.ModelIndex >= scenery.Models.size() || scenery.Models[part.ModelIndex].empty())
        return;
    // Only the model's first part is drawn. The emptiness check above must stay ahead of front(),
    // which is undefined on an empty list.
    const FMdlPart& model = scenery.Models[part.ModelIndex].front();
    if (polygon.PrimitiveIndex >= model.Primitives.size())
        return;
    const FMdlPrimitive& primitive = model.Primitives[polygon.PrimitiveIndex];
    const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
    FRasterState state;
    state.Gouraud = kind.Gouraud != 0;
    state.Textured = kind.Textured != 0;
    state.RawTexture = (primitive.Code & RawCode) != 0;
    state.SemiTransparent = (primitive.Code & SemiTransparentCode) != 0;
    // The blend mode is the one the scenery drawing worked out for this polygon, whereas the other
    // drawers take theirs from the decoded page.
    state.BlendMode = draw.BlendMode;
    state.Page = polygon.Page;
    state.Clut = polygon.Clut;
    std::array<FRasterVertex, 4> v{};
    // Colours hold three bytes a corner and texture coordinates two, so corner 2 reads Colours[6]
    // to [8] and Uvs[4] and [5]. All four corners are copied even for a triangle, whose last one
    // goes unused.
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = {draw.ScreenX[k],         draw.ScreenY[k],         draw.Colours[3 * k],
                draw.Colours[3 * k + 1], draw.Colours[3 * k + 2], primitive.Uvs[2 * k],
                primitive.Uvs[2 * k + 1]};
    Draw(raster, vram, state, v, kind.Vertices);
}

void DrawSpritePart(const FFieldFrameBuffer& frame, const FFieldSpritePart& part, const FVram& vram,
                    FSoftwareRasteriser& raster)
{
    const FSpriteQuad& quad = part.Quad;
    // A colour word of 0x06404040 gives code 0x06, textured and semi-transparent but not raw, with
    // 0x40 for red, green and blue.
    const auto code = static_cast<std::uint8_t>(quad.Colour >> 24);
    FRasterState state;
    state.Textured = (code & TexturedCode) != 0;
    state.RawTexture = (code & RawCode) != 0;
    state.SemiTransparent = (code & SemiTransparentCode) != 0;
    // The sprite engine gives a part whose cells or palette lie in the port's own rows (512 and up, where
    // the sprite slots keep theirs) bit 11 of the page word and the whole row in the CLUT word.
    state.Page = DecodeTexpageWordExtended(quad.Texpage);
    state.BlendMode = state.Page.BlendMode;
    state.Clut = DecodeClutWordExtended(quad.Clut);
    std::array<FRasterVertex, 4> v = Projected(quad.Transform, quad.Corners, frame.Distance);
    Colour(v, static_cast<std::uint8_t>(quad.Colour), static_cast<std::uint8_t>(quad.Colour >> 8),
           static_cast<std::uint8_t>(quad.Colour >> 16));
    // Corners run top left, top right, bottom left, bottom right, so u alternates while v changes
    // after the second. Columns 0 and 16 with rows 0 and 32 give (0, 0), (16, 0), (0, 32), (16,
    // 32).
    const std::array<std::int32_t, 4> us{quad.U0, quad.U1, quad.U0, quad.U1};
    const std::array<std::int32_t, 4> vs{quad.V0, quad.V0, quad.V1, quad.V1};
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        v[k].U = TextureCoordinate(us[k]);
        v[k].V = TextureCoordinate(vs[k]);
    }
    raster.DrawQuad(vram, state, v);
}

void DrawParticle(const FFieldFrameBuffer& frame, const FParticleQuad& quad, const FVram& vram,
                  FSoftwareRasteriser& raster)
{
    FRasterState state;
    // A particle quad has no code byte to test, so both flags are fixed here, and its words go
    // through the plain decoders, not the extended ones.
    state.Textured = true;
    state.SemiTransparent = true;
    state.Page = DecodeTexpageWord(quad.TexturePage);
    state.BlendMode = state.Page.BlendMode;
    state.Clut = DecodeClutWord(quad.Clut);
    std::array<FRasterVertex, 4> v = Projected(quad.Transform, quad.Corners, frame.Distance);
    Colour(v, quad.Colour[0], quad.Colour[1], quad.Colour[2]);
    for (std::size_t k = 0; k < v.size(); ++k)
    {
        // The low byte is u and the next one v: 0x0F00 gives (0, 15). Masking to a byte makes
        // clamping needless.
        v[k].U = static_cast<std::uint8_t>(quad.TextureWords[k] & 0xFF);
        v[k].V = static_cast<std::uint8_t>((quad.TextureWords[k] >> 8) & 0xFF);
    }
    raster.DrawQuad(vram, state, v);
}

void DrawSpriteModelQuad(const FChildModelPrimitive& primitive, const FVram& vram,
                         FSoftwareRasteriser& raster)
{
    const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
    FRasterState state;
    state.Gouraud = kind.Gouraud != 0;
    state.Textured = kind.Textured != 0;
    state.RawTexture = (primitive.ShadingFlags & RawCode) != 0;
    state.SemiTransparent = (primitive.ShadingFlags & SemiTransparentCode) != 0;
    state.Page = DecodeTexpageWord(primitive.Texpage);
    state.BlendMode = state.Page.BlendMode;
    state.Clut = DecodeClutWord(primitive.Clut);
    std::array<FRasterVertex, 4> v{};
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = {primitive.ScreenX[k],         primitive.ScreenY[k],         primitive.Colours[3 * k],
                primitive.Colours[3 * k + 1], primitive.Colours[3 * k + 2], primitive.Uvs[2 * k],
                primitive.Uvs[2 * k + 1]};
    // These corners already lie on the screen, so nothing is projected. The primitive's own corner
    // count picks triangle or quad, while its kind decides only shading and texturing.
    Draw(raster, vram, state, v, primitive.VertexCount);
}

} // namespace

void RasteriseFrame(const FFieldFrameBuffer& frame, const FSceneryModel& scenery, const FVram& vram,
                    FSoftwareRasteriser& raster)
{
    // No depth is handed to the rasteriser, so overlap is settled by this order alone, and a
    // semi-transparent entry blends with what earlier entries left.
    for (const FDrawOrderEntry& entry : frame.DrawOrder)
    {
        switch (entry.Kind)
        {
        case DrawOrderKind::Scenery:
            DrawScenery(scenery, frame.SceneryOutput, entry.Index, vram, raster);
            break;
        case DrawOrderKind::SpritePart:
            // An index past the end of its list is skipped, as in the two cases below. Scenery
            // entries get the same check inside DrawScenery.
            if (entry.Index < frame.SpriteParts.size())
                DrawSpritePart(frame, frame.SpriteParts[entry.Index], vram, raster);
            break;
        case DrawOrderKind::ParticleQuad:
            if (entry.Index < frame.ParticleQuads.size())
                DrawParticle(frame, frame.ParticleQuads[entry.Index], vram, raster);
            break;
        case DrawOrderKind::SpriteModelQuad:
            if (entry.Index < frame.SpriteModelOutput.Primitives.size())
                DrawSpriteModelQuad(frame.SpriteModelOutput.Primitives[entry.Index], vram, raster);
            break;
        default: // the sky band and gear model entries
            break;
        }
    }
}

} // namespace Varnoth::Test
