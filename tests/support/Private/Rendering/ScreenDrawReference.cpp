/*
 * Draws a screen-draw range on the CPU, following the vertex and pixel shader's arithmetic, to
 * give a picture that a GPU result can be compared with. DrawScreenDrawReference expands the range
 * into batches of triangles, maps their vertices to target pixels and tests each pixel centre
 * against the three edges. For a covered pixel it interpolates the attributes, has ShadeFragment
 * discard or colour the fragment, and has Blend combine the colour with the target. Batches and
 * triangles must run in order, because blending reads what earlier ones wrote.
 */
#include "tests/support/Private/Rendering/ScreenDrawReference.h"

#include "core/graphics/ScreenDrawVertices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Varnoth::Test
{
namespace
{

// A position in target pixels: a mapped vertex or a pixel's centre.
struct FPoint
{
    double X = 0;
    double Y = 0;
};

// Twice the signed area of the triangle a, b, p, which also tells on which side of the line from a
// to b the point lies. For (0, 0), (4, 0), (0, 4) it is 4 * 4 - 0 = 16, positive, as for any
// triangle that runs clockwise on the screen.
double Edge(const FPoint& a, const FPoint& b, const FPoint& p) noexcept
{
    return (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
}

// With rows counting down and a triangle of positive area in this orientation, the top edges run right
// and the left edges run up.
bool IsTopLeft(const FPoint& a, const FPoint& b) noexcept
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    // In the triangle (0, 0), (4, 0), (0, 4) the first edge has dy 0 and dx 4, a top edge; the
    // last, back up to (0, 0), has dy -4, a left edge; the slanted one has dy 4 and is neither.
    return (dy == 0 && dx > 0) || dy < 0;
}

// Two triangles that share an edge run along it in opposite directions, so a centre exactly on it
// belongs to one of them. Without this rule a blended pixel on the seam would be drawn twice or
// not at all.
bool Inside(double e, bool topLeft) noexcept
{
    return e > 0 || (e == 0 && topLeft);
}

// What the pixel shader gives for one fragment: nothing (discarded) or the colour in whole steps.
struct FFragment
{
    bool Drawn = false;
    std::array<float, 3> Colour{};
};

// A vertex's attributes mixed for one pixel centre. The position is the one before the mapping to
// the target, as the clip rectangle is tested in those units.
struct FInterpolated
{
    double X = 0, Y = 0; // screen units
    double U = 0, V = 0;
    std::array<double, 3> Colour{};
};

std::array<std::int32_t, 2> BoundTexel(double u, double v, std::uint32_t bounds)
{
    // floor and not truncation, so that -0.25 becomes -1 and not 0. The clamp to 2^30 either way
    // keeps the conversion to an integer defined for huge coordinates.
    const auto whole = [](double value)
    { return static_cast<std::int32_t>(std::clamp(std::floor(value), -1073741824.0, 1073741823.0)); };
    std::int32_t tu = whole(u);
    std::int32_t tv = whole(v);
    // The bounds are four packed bytes, from the lowest: low u, low v, high u, high v. With
    // 0x1F1F0000 both coordinates are held to 0 to 31, so u = 40.7 reads texel 31.
    const std::int32_t lowU = static_cast<std::int32_t>(bounds & 0xFF);
    const std::int32_t lowV = static_cast<std::int32_t>((bounds >> 8) & 0xFF);
    const std::int32_t highU = static_cast<std::int32_t>((bounds >> 16) & 0xFF);
    const std::int32_t highV = static_cast<std::int32_t>(bounds >> 24);
    // A low u above the high u means no bounds, for v as well. The mask below then wraps the texel
    // within 256: -1 becomes 255 and 260 becomes 4.
    if (lowU <= highU)
    {
        tu = std::min(std::max(tu, lowU), highU);
        tv = std::min(std::max(tv, lowV), highV);
    }
    return {tu & 255, tv & 255};
}

std::uint16_t ReadVramTexel(const FVram& vram, std::uint32_t key, std::int32_t u, std::int32_t v)
{
    // Unpacks the key: bits 0 to 3 the page's column, 4 and 7 its row, 5 and 6 the depth, 8 to 13
    // the palette's column and 14 to 23 its row. The key 0x7D000A gives the page at (640, 0),
    // depth 0 and the palette at (0, 500).
    const std::int32_t pageX = static_cast<std::int32_t>(key & 15) * 64;
    const std::int32_t pageY = static_cast<std::int32_t>(((key >> 4) & 1) + 2 * ((key >> 7) & 1)) * 256;
    const std::uint32_t depth = (key >> 5) & 3;
    const std::int32_t clutX = static_cast<std::int32_t>((key >> 8) & 63) * 16;
    const std::int32_t clutY = static_cast<std::int32_t>((key >> 14) & 1023);
    const std::int32_t row = pageY + v;
    if (depth == 0)
    {
        // Four texels share a unit, the first in the lowest bits. For u = 6 that is the second
        // unit, shifted by 8: 0xBA98 gives index 10.
        const std::uint16_t unit = vram.ReadSampledUnit(row, pageX + u / 4);
        return vram.ReadSampledUnit(clutY, clutX + ((unit >> (4 * (u % 4))) & 15));
    }
    if (depth == 1)
    {
        // Two texels share a unit, the even one in the low byte: for u = 11 the sixth unit 0x0A07
        // gives index 10.
        const std::uint16_t unit = vram.ReadSampledUnit(row, pageX + u / 2);
        return vram.ReadSampledUnit(clutY, clutX + ((u % 2) == 0 ? (unit & 0xFF) : (unit >> 8)));
    }
    // Depths 2 and 3 both end here, where the unit is the colour and the palette is not read.
    return vram.ReadSampledUnit(row, pageX + u);
}

FFragment ShadeFragment(const FScreenDrawReferenceSources& sources, const FScreenDrawVertex& flat,
                        const FInterpolated& at, std::int32_t drawPass, float colorScale)
{
    FFragment out;
    // The right and bottom limits are exclusive. out starts as not drawn, so each early return
    // discards the fragment.
    if (at.X < flat.ClipX0 || at.Y < flat.ClipY0 || at.X >= flat.ClipX1 || at.Y >= flat.ClipY1)
        return out;
    std::array<float, 3> colour{};
    // Rounds to the nearest whole step, so a constant colour that interpolation turned into
    // 127.9999 is 128 again.
    for (std::size_t i = 0; i < 3; ++i)
        colour[i] = std::floor(static_cast<float>(at.Colour[i]) + 0.5f);
    if (flat.TextureSlot != ScreenDrawUntextured)
    {
        const auto [u, v] = BoundTexel(at.U, at.V, flat.TexelBounds);
        std::array<float, 3> rgb{};
        bool semiTransparent = false;
        // Video memory takes precedence; the texture slots are read only when there is none.
        if (sources.Vram)
        {
            const std::uint16_t value = ReadVramTexel(*sources.Vram, flat.TextureKey, u, v);
            // Only the whole value 0 is transparent. Black with bit 15 set, 0x8000, is drawn.
            if (value == 0)
                return out;
            semiTransparent = (value & 0x8000) != 0;
            const FRgbaColour widened = ConsoleColourToRgba(value);
            rgb = {static_cast<float>(widened.R), static_cast<float>(widened.G),
                   static_cast<float>(widened.B)};
        }
        else
        {
            const auto slot = static_cast<std::size_t>(flat.TextureSlot);
            if (!sources.Textures || slot >= sources.Textures->SlotPixels.size())
                return out;
            const std::vector<std::uint32_t>& pixels = sources.Textures->SlotPixels[slot];
            const auto index = static_cast<std::size_t>(v) * 256 + static_cast<std::size_t>(u);
            // A texel beyond the slot's pixels reads as 0, whose alpha of 0 discards it.
            const std::uint32_t value = index < pixels.size() ? pixels[index] : 0;
            const auto alpha = static_cast<float>(value >> 24);
            if (alpha == 0.0f)
                return out;
            // Alpha stands in for bit 15: 191 / 255 is about 0.749 and semi-transparent, 192 / 255
            // about 0.753 and opaque.
            semiTransparent = alpha / 255.0f < 0.75f;
            rgb = {static_cast<float>(value & 0xFF), static_cast<float>((value >> 8) & 0xFF),
                   static_cast<float>((value >> 16) & 0xFF)};
        }
        // Of the two passes, the first draws the opaque texels and the second the semi-transparent
        // ones, so a texel is drawn in one of them. An untextured fragment has no such bit and is
        // left to the second pass. Other passes draw both kinds.
        if ((drawPass == ScreenDrawFirstOfTwo && semiTransparent) ||
            (drawPass == ScreenDrawSecondOfTwo && !semiTransparent))
            return out;
        // A vertex colour of 128 leaves the texel as it is: 200 with 64 gives 100, and 200 with
        // 255 gives 398, limited to 255. Without modulation the vertex colour is ignored.
        for (std::size_t i = 0; i < 3; ++i)
            colour[i] =
                flat.Modulate != 0 ? std::min(std::floor(rgb[i] * colour[i] / 128.0f), 255.0f) : rgb[i];
    }
    else if (drawPass == ScreenDrawFirstOfTwo)
        return out;
    // Cuts to a whole step after scaling, as in 203 * 0.25 = 50.75, which gives 50. With a scale
    // of 1 nothing changes.
    for (float& channel : colour)
        channel = std::floor(channel * colorScale);
    out.Drawn = true;
    out.Colour = colour;
    return out;
}

std::uint8_t Blend(std::uint8_t destination, float source, std::int32_t drawPass, std::uint8_t mode)
{
    const double d = destination;
    const double s = source;
    double out = s;
    // Any other pass overwrites the target, whatever the batch's mode.
    if (drawPass == ScreenDrawSecondOfTwo || drawPass == ScreenDrawBlended)
        switch (mode & 3)
        {
        case 0:
            // The average rounds a half up: 101 over 50 is 75.5 and becomes 76.
            out = std::floor((s + d) / 2 + 0.5);
            break;
        case 2:
            out = d - s;
            break;
        default: // modes 1 and 3 (whose quarter the shader took)
            out = d + s;
            break;
        }
    // Sums above 255 and differences below 0 stop at the limits: 30 - 80 gives 0.
    return static_cast<std::uint8_t>(std::clamp(out, 0.0, 255.0));
}

} // namespace

FRgbaImage MakeFilledPicture(std::int32_t width, std::int32_t height, const FRgbaColour& colour)
{
    FRgbaImage picture;
    // A negative size gives an empty picture. Clamping first also keeps the casts to size_t below
    // from turning it into a huge count.
    picture.Width = std::max(width, 0);
    picture.Height = std::max(height, 0);
    const std::size_t count =
        static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
    picture.Pixels.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i)
        picture.Pixels.insert(picture.Pixels.end(), {colour.R, colour.G, colour.B, colour.A});
    return picture;
}

FOptionalError DrawScreenDrawReference(FRgbaImage& target, const FScreenDrawReferenceSources& sources,
                                       const FScreenDrawRange& range, const Gpu::FIntRect& targetRect,
                                       Gpu::FIntPoint sourceSize)
{
    // Nothing to draw is no error, and the target stays as it is. The source size is a divisor in
    // toTarget, so it must be positive.
    if (!range.Primitives || range.Primitives->empty() || sourceSize.X <= 0 || sourceSize.Y <= 0)
        return std::nullopt;
    const std::int32_t tw = target.Width;
    const std::int32_t th = target.Height;

    const FScreenDrawRangeView view = ScreenDrawRangeViewOf(range);
    const FScreenDrawExtent extent =
        ComputeScreenDrawExtent(targetRect.Min.X, targetRect.Min.Y, targetRect.Max.X, targetRect.Max.Y,
                                sourceSize.X, sourceSize.Y, tw, th, range.XShift);
    const FScreenDrawTextures* textures = sources.Textures;
    const bool readsVram = sources.Vram != nullptr;
    const FScreenDrawTextureLookup lookup = ScreenDrawTextureLookupOf(textures, readsVram);
    FScreenDrawExpansion expansion;
    // An error returns before the first pixel is written, so the target is unchanged then.
    if (FOptionalError error = ExpandScreenDrawRange(view, extent, lookup, expansion))
        return error;

    // The vertex shader's mapping, in floats as the shader has it.
    const float rectX = static_cast<float>(targetRect.Min.X);
    const float rectY = static_cast<float>(targetRect.Min.Y);
    const auto side = [](std::int32_t from, std::int32_t to)
    {
        // Subtracts in 64 bits, as the difference of two 32-bit positions can overflow. Empty and
        // reversed sides count as 1.
        const float length = static_cast<float>(std::int64_t{to} - from);
        return length < 2.0f ? 1.0f : length;
    };
    const float rectW = side(targetRect.Min.X, targetRect.Max.X);
    const float rectH = side(targetRect.Min.Y, targetRect.Max.Y);
    const float sw = static_cast<float>(sourceSize.X);
    const float sh = static_cast<float>(sourceSize.Y);
    const auto toTarget = [&](const FScreenDrawVertex& v) {
        // With the rectangle at 10 and 640 wide and a source 320 wide, X = 100 lands on 10 + 100 *
        // 640 / 320 = 210. Multiplying before dividing is part of the result, since floats round
        // at each step.
        return FPoint{rectX + v.X * rectW / sw, rectY + v.Y * rectH / sh};
    };

    // Limits the rows to the rectangle and the target. Columns are limited by the target's width
    // and by the clip test in ShadeFragment. The bottom is clamped from the top on, so the range
    // is empty at worst.
    const std::int32_t scissorTop = std::clamp(targetRect.Min.Y, 0, th);
    const std::int32_t scissorBottom = std::clamp(targetRect.Max.Y, scissorTop, th);

    for (const FScreenDrawBatch& batch : expansion.Batches)
    {
        if (batch.FirstVertex < 0 || batch.VertexCount <= 0)
            continue;
        float colorScale = 1.0f;
        // Mode 3 adds a quarter of the source, so the scale goes into the shading and Blend treats
        // the mode like 1.
        if ((batch.DrawPass == ScreenDrawSecondOfTwo || batch.DrawPass == ScreenDrawBlended) &&
            (batch.BlendMode & 3) == 3)
            colorScale = 0.25f;
        const auto first = static_cast<std::size_t>(batch.FirstVertex);
        const std::size_t end =
            std::min(first + static_cast<std::size_t>(batch.VertexCount), expansion.Vertices.size());
        // Steps over whole triangles: vertices 6 to 12 give the ones at 6 and 9, and the vertex
        // left over is ignored.
        for (std::size_t t = first; t + 3 <= end; t += 3)
        {
            std::array<const FScreenDrawVertex*, 3> v = {&expansion.Vertices[t], &expansion.Vertices[t + 1],
                                                         &expansion.Vertices[t + 2]};
            std::array<FPoint, 3> p = {toTarget(*v[0]), toTarget(*v[1]), toTarget(*v[2])};
            double area = Edge(p[0], p[1], p[2]);
            // mix divides by the area, so a triangle without one is skipped, as is one whose
            // mapping overflowed.
            if (area == 0 || !std::isfinite(area))
                continue;
            if (area < 0)
            {
                // Both windings are drawn, but the edge tests need a positive area. Points and
                // vertices swap together so that weights keep to their attributes; v[0] stays, and
                // with it the flat attributes.
                std::swap(p[1], p[2]);
                std::swap(v[1], v[2]);
                area = -area;
            }
            // Entry i is for the edge opposite corner i, the same order as the weights w.
            const bool topLeft[3] = {IsTopLeft(p[1], p[2]), IsTopLeft(p[2], p[0]), IsTopLeft(p[0], p[1])};
            const auto column = [](double value, std::int32_t limit) {
                return static_cast<std::int32_t>(
                    std::clamp(std::floor(value), 0.0, static_cast<double>(limit)));
            };
            const std::int32_t left = column(std::min({p[0].X, p[1].X, p[2].X}), tw);
            // The + 1 makes the limit exclusive: a largest X of 7.3 gives 8, so column 7 is the
            // last one tested.
            const std::int32_t right = column(std::max({p[0].X, p[1].X, p[2].X}) + 1, tw);
            const std::int32_t top = std::max(column(std::min({p[0].Y, p[1].Y, p[2].Y}), th), scissorTop);
            const std::int32_t bottom =
                std::min(column(std::max({p[0].Y, p[1].Y, p[2].Y}) + 1, th), scissorBottom);
            for (std::int32_t y = top; y < bottom; ++y)
                for (std::int32_t x = left; x < right; ++x)
                {
                    const FPoint centre{x + 0.5, y + 0.5};
                    const double w[3] = {Edge(p[1], p[2], centre), Edge(p[2], p[0], centre),
                                         Edge(p[0], p[1], centre)};
                    if (!Inside(w[0], topLeft[0]) || !Inside(w[1], topLeft[1]) || !Inside(w[2], topLeft[2]))
                        continue;
                    // The three weights add up to the area, and each grows towards its own corner,
                    // so dividing by the area gives a weighted mean.
                    const auto mix = [&](float a, float b, float c)
                    { return (w[0] * a + w[1] * b + w[2] * c) / area; };
                    FInterpolated at;
                    at.X = mix(v[0]->X, v[1]->X, v[2]->X);
                    at.Y = mix(v[0]->Y, v[1]->Y, v[2]->Y);
                    at.U = mix(v[0]->U, v[1]->U, v[2]->U);
                    at.V = mix(v[0]->V, v[1]->V, v[2]->V);
                    at.Colour = {mix(v[0]->R, v[1]->R, v[2]->R), mix(v[0]->G, v[1]->G, v[2]->G),
                                 mix(v[0]->B, v[1]->B, v[2]->B)};
                    // Flat attributes: every vertex of a primitive carries the same.
                    const FFragment fragment = ShadeFragment(sources, *v[0], at, batch.DrawPass, colorScale);
                    if (!fragment.Drawn)
                        continue;
                    std::uint8_t* pixel =
                        target.Pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(tw) +
                                                static_cast<std::size_t>(x)) *
                                                   4;
                    // Three channels only: the target's alpha stays as it was.
                    for (std::size_t i = 0; i < 3; ++i)
                        pixel[i] = Blend(pixel[i], fragment.Colour[i], batch.DrawPass, batch.BlendMode);
                }
        }
    }
    return std::nullopt;
}

} // namespace Varnoth::Test
