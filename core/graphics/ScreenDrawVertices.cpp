/*
 * Turns a range of screen primitives into a flat vertex list and the draw batches that cover it.
 * ExpandScreenDrawRange first checks the vertex total, then walks the primitives in order,
 * resolving each one's texture and partner, building its corners with MakeScreenVertex and handing
 * the new vertex run to AddDrawBatch. Batches refer to vertices by position, so a primitive that
 * is left out must be dropped before its first vertex is added. ComputeScreenDrawExtent supplies
 * the extent in source units that marked and unbounded primitives need. No state is kept between
 * calls.
 */
#include "core/graphics/ScreenDrawVertices.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{
namespace
{

// Every vertex count other than 4 is handled as a triangle, here and in the expansion.
bool IsQuad(const FScreenPrimitive& primitive) noexcept
{
    return primitive.VertexCount == 4;
}

std::int32_t CornersOf(const FScreenPrimitive& primitive) noexcept
{
    return IsQuad(primitive) ? 4 : 3;
}

// An unshaded primitive takes corner 0's colour at every corner, so its other vertices' colours
// are never read.
const FScreenVertex& ColourCorner(const FScreenPrimitive& primitive, std::int32_t corner) noexcept
{
    return primitive.Vertices[static_cast<std::size_t>(primitive.Shaded != 0 ? corner : 0)];
}

// The console's semi-transparency modes are two bits.
std::uint8_t BlendModeBits(std::uint8_t mode) noexcept
{
    return static_cast<std::uint8_t>(mode & 3);
}

} // namespace

// Inverts the mapping that puts source 0 to sourceWidth on target x0 to x1, giving the target's
// edges in source units. With x0 = 40, x1 = 680, a source 320 wide and a target 720 wide, one
// pixel is half a unit: Left is -20, Right is 340, and an xShift of 8 becomes 4. An empty or
// reversed rectangle counts as one pixel wide or high, which avoids dividing by zero.
FScreenDrawExtent ComputeScreenDrawExtent(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                          std::int32_t sourceWidth, std::int32_t sourceHeight,
                                          std::int32_t targetWidth, std::int32_t targetHeight,
                                          std::int32_t xShift) noexcept
{
    // In doubles: the rectangle's corners may lie anywhere in 32 bits.
    const double width = std::max<double>(static_cast<double>(x1) - x0, 1.0);
    const double height = std::max<double>(static_cast<double>(y1) - y0, 1.0);
    const double sw = sourceWidth;
    const double sh = sourceHeight;
    FScreenDrawExtent extent;
    extent.Left = static_cast<float>(-static_cast<double>(x0) * sw / width);
    extent.Top = static_cast<float>(-static_cast<double>(y0) * sh / height);
    extent.Right = static_cast<float>((static_cast<double>(targetWidth) - x0) * sw / width);
    extent.Bottom = static_cast<float>((static_cast<double>(targetHeight) - y0) * sh / height);
    extent.Shift = static_cast<float>(static_cast<double>(xShift) * sw / width);
    return extent;
}

FScreenDrawTexture VramTextureOf(const FScreenPrimitive& primitive) noexcept
{
    return {0, EncodeTextureKey(primitive.Texture.Page, primitive.Texture.Palette)};
}

std::uint32_t PackTexelBounds(const FScreenPrimitive& primitive) noexcept
{
    const auto pack = [](std::uint32_t uMin, std::uint32_t vMin, std::uint32_t uMax, std::uint32_t vMax)
    { return uMin | vMin << 8 | uMax << 16 | vMax << 24; };
    // Stored bounds win over the coordinates and are packed as they are, without a range check.
    if (primitive.HasTexelBounds != 0)
    {
        const auto& bounds = primitive.TexelBounds;
        return pack(bounds[0], bounds[1], bounds[2], bounds[3]);
    }

    const std::int32_t corners = CornersOf(primitive);
    float minU = primitive.Vertices[0].U, maxU = minU;
    float minV = primitive.Vertices[0].V, maxV = minV;
    for (std::int32_t corner = 0; corner < corners; ++corner)
    {
        const FScreenVertex& vertex = primitive.Vertices[static_cast<std::size_t>(corner)];
        // Written so that a coordinate that is not a number counts as outside.
        if (!(vertex.U >= 0.0f && vertex.U <= 256.0f && vertex.V >= 0.0f && vertex.V <= 256.0f))
        {
            // A u min of 255 above a u max of 0 is a pair the computed path below cannot return,
            // so it stays distinct from real bounds.
            return pack(255, 0, 0, 0);
        }
        minU = std::min(minU, vertex.U);
        maxU = std::max(maxU, vertex.U);
        minV = std::min(minV, vertex.V);
        maxV = std::max(maxV, vertex.V);
    }
    const auto toByte = [](float value)
    { return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f)); };
    const std::uint32_t uMin = toByte(std::floor(minU));
    const std::uint32_t vMin = toByte(std::floor(minV));
    // The upper edge is exclusive: U from 0 to 16 reads texels 0 to 15, and 256 gives 255. When
    // all corners share U = 5, ceil less one would give 4, so the maximum is raised to the
    // minimum, 5.
    const std::uint32_t uMax = std::max(toByte(std::ceil(maxU) - 1.0f), uMin);
    const std::uint32_t vMax = std::max(toByte(std::ceil(maxV) - 1.0f), vMin);
    return pack(uMin, vMin, uMax, vMax);
}

FScreenDrawVertex MakeScreenVertex(const FScreenPrimitive& primitive, const FScreenPrimitive* partner,
                                   std::int32_t corner, float fraction, const FScreenDrawTexture& texture,
                                   const FScreenDrawExtent& extent)
{
    corner = std::clamp(corner, 0, 3);
    // Without a partner the primitive is blended with itself, which leaves its values unchanged at
    // any fraction.
    const FScreenPrimitive& other = partner != nullptr ? *partner : primitive;
    const FScreenVertex& p = primitive.Vertices[static_cast<std::size_t>(corner)];
    const FScreenVertex& q = other.Vertices[static_cast<std::size_t>(corner)];
    // Each side applies its own Shaded flag, so a flat primitive can blend with a shaded partner.
    const FScreenVertex& pColour = ColourCorner(primitive, corner);
    const FScreenVertex& qColour = ColourCorner(other, corner);
    // std::lerp gives either end exactly at the fractions 0 and 1.
    const auto mix = [fraction](float from, float to) { return std::lerp(from, to, fraction); };
    const float shift = primitive.Marked != 0 ? extent.Shift : 0.0f;

    FScreenDrawVertex vertex;
    // Corners run top left, top right, bottom left, bottom right. The extent already spans the
    // whole target, so these positions are neither blended nor shifted.
    if (primitive.Unbounded != 0)
    {
        vertex.X = corner == 1 || corner == 3 ? extent.Right : extent.Left;
        vertex.Y = corner == 2 || corner == 3 ? extent.Bottom : extent.Top;
    }
    else
    {
        // The partner is the starting end: from its X of 100 to this primitive's 110, a fraction
        // of 0.25 gives 102.5. The shift is added after blending, so it applies in full at every
        // fraction.
        vertex.X = mix(q.X, p.X) + shift;
        vertex.Y = mix(q.Y, p.Y);
    }
    vertex.U = mix(q.U, p.U);
    vertex.V = mix(q.V, p.V);
    vertex.R = mix(static_cast<float>(qColour.Red), static_cast<float>(pColour.Red));
    vertex.G = mix(static_cast<float>(qColour.Green), static_cast<float>(pColour.Green));
    vertex.B = mix(static_cast<float>(qColour.Blue), static_cast<float>(pColour.Blue));
    vertex.A = 255.0f;

    // The clip rectangle, tint and texel bounds come from this primitive alone and are not
    // blended. The clip moves with the shift so that a marked primitive is not cut at its old
    // place.
    const FScreenClipRect& clip = primitive.Clip;
    vertex.ClipX0 = static_cast<float>(clip.X) + shift;
    vertex.ClipY0 = static_cast<float>(clip.Y);
    vertex.ClipX1 = static_cast<float>(clip.X + clip.Width) + shift;
    vertex.ClipY1 = static_cast<float>(clip.Y + clip.Height);

    vertex.TextureSlot = texture.Slot;
    vertex.Modulate = primitive.Modulate != 0 ? 1 : 0;
    vertex.TextureKey = texture.Key;
    vertex.TexelBounds = PackTexelBounds(primitive);
    return vertex;
}

void AddDrawBatch(std::vector<FScreenDrawBatch>& batches, std::int32_t firstVertex, std::int32_t count,
                  std::int32_t drawPass, std::uint8_t blendMode, bool mergeable)
{
    if (mergeable && !batches.empty())
    {
        FScreenDrawBatch& last = batches.back();
        // Only a run that continues the last batch may join it: a batch of 6 vertices from 0 takes
        // a triangle starting at 6 and grows to 9. The sum is made in 64 bits so that it cannot
        // overflow.
        if (last.Mergeable != 0 && last.DrawPass == drawPass && last.BlendMode == blendMode &&
            static_cast<std::int64_t>(last.FirstVertex) + last.VertexCount == firstVertex)
        {
            last.VertexCount += count;
            return;
        }
    }
    FScreenDrawBatch batch;
    batch.FirstVertex = firstVertex;
    batch.VertexCount = count;
    batch.DrawPass = drawPass;
    batch.BlendMode = blendMode;
    batch.Mergeable = mergeable ? 1 : 0;
    batches.push_back(batch);
}

FOptionalError ExpandScreenDrawRange(const FScreenDrawRangeView& range, const FScreenDrawExtent& extent,
                                     const FScreenDrawTextureLookup& texture, FScreenDrawExpansion& out)
{
    return ExpandScreenDrawRange(range, extent, texture, out, MaxScreenDrawVertices);
}

FOptionalError ExpandScreenDrawRange(const FScreenDrawRangeView& range, const FScreenDrawExtent& extent,
                                     const FScreenDrawTextureLookup& texture, FScreenDrawExpansion& out,
                                     std::uint64_t maxVertices)
{
    // Cleared before any return, so an empty range or a refusal leaves no vertices or batches from
    // an earlier call.
    out.Vertices.clear();
    out.Batches.clear();

    const std::span<const FScreenPrimitive> primitives = range.Primitives;
    const std::size_t first = std::min(range.First, primitives.size());
    const std::size_t end = std::min(range.End, primitives.size());
    if (first >= end)
    {
        return {};
    }

    // Primitives skipped further down are counted too, so this is an upper bound; the reserve
    // below then suffices for the whole loop.
    std::uint64_t vertexCount = 0;
    for (std::size_t i = first; i < end; ++i)
    {
        vertexCount += IsQuad(primitives[i]) ? 6 : 3;
    }
    if (vertexCount > maxVertices)
    {
        return MakeError("the screen draw list needs ", vertexCount, " vertices, more than the ", maxVertices,
                         " a pass takes");
    }
    out.Vertices.reserve(static_cast<std::size_t>(vertexCount));

    static constexpr std::int32_t TriangleCorners[] = {0, 1, 2};
    // The two triangles share the diagonal from corner 1 to corner 2, matching the corner order in
    // MakeScreenVertex.
    static constexpr std::int32_t QuadCorners[] = {0, 1, 2, 1, 3, 2};
    for (std::size_t i = first; i < end; ++i)
    {
        const FScreenPrimitive& primitive = primitives[i];
        if (range.SkipMarked && primitive.Marked != 0)
        {
            continue;
        }

        FScreenDrawTexture source;
        if (primitive.Textured != 0)
        {
            if (!texture)
            {
                continue;
            }
            source = texture(primitive);
            // Tested before any vertex is added, so a left-out primitive makes no gap and its
            // neighbours can still share a batch.
            if (source.Slot == -1)
            {
                continue;
            }
        }

        // A map entry names a partner only when it lies inside the other list.
        const FScreenPrimitive* partner = nullptr;
        if (i < range.MatchMap.size())
        {
            const std::int32_t match = range.MatchMap[i];
            if (match >= 0 && static_cast<std::size_t>(match) < range.OtherPrimitives.size())
            {
                partner = &range.OtherPrimitives[static_cast<std::size_t>(match)];
            }
        }

        const auto firstVertex = static_cast<std::int32_t>(out.Vertices.size());
        const std::span<const std::int32_t> corners = IsQuad(primitive)
                                                          ? std::span<const std::int32_t>(QuadCorners)
                                                          : std::span<const std::int32_t>(TriangleCorners);
        for (const std::int32_t corner : corners)
        {
            out.Vertices.push_back(
                MakeScreenVertex(primitive, partner, corner, range.Fraction, source, extent));
        }
        const auto count = static_cast<std::int32_t>(corners.size());

        // Opaque primitives pass mode 0 whatever their own mode is, so differing modes do not
        // split an opaque run.
        if (primitive.SemiTransparent == 0)
        {
            AddDrawBatch(out.Batches, firstVertex, count, ScreenDrawOpaque, 0, true);
        }
        else if (primitive.Textured == 0)
        {
            // Without a texture page in use, the mode comes from the primitive itself; the
            // textured cases below take it from the page.
            AddDrawBatch(out.Batches, firstVertex, count, ScreenDrawBlended,
                         BlendModeBits(primitive.SemiMode), true);
        }
        else if (primitive.SemiTransparent == 2)
        {
            // The value 2 asks for a single blended draw in place of the pair below.
            AddDrawBatch(out.Batches, firstVertex, count, ScreenDrawBlended,
                         BlendModeBits(primitive.Texture.Page.BlendMode), true);
        }
        else
        {
            const std::uint8_t mode = BlendModeBits(primitive.Texture.Page.BlendMode);
            // Both batches name the same vertices, first pass then second, and stay unmergeable so
            // that each primitive's pair remains together in drawing order.
            AddDrawBatch(out.Batches, firstVertex, count, ScreenDrawFirstOfTwo, mode, false);
            AddDrawBatch(out.Batches, firstVertex, count, ScreenDrawSecondOfTwo, mode, false);
        }
    }
    return {};
}

} // namespace Varnoth
