/*
 * Software rasteriser that turns a field scene's index order into blended pixels of a picture.
 * DrawFieldSceneReference fills the background and hands the whole picture to
 * DrawFieldSceneReferencePass, which walks draw passes, their sub-passes, triangles and pixels in
 * that nesting. FSceneArrays resolves indices to corners, polygons and colours, ShadeFragment
 * gives a fragment's colour or discards it, and Compare, StencilAfter and BlendPixel apply the
 * fixed-function state. The depth and stencil buffers live for one call of the pass function, so
 * later triangles depend on what earlier ones left there and the order of the loops matters.
 */
#include "tests/support/Private/Rendering/FieldSceneReference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr double DepthSteps = 16777215.0; // a 24-bit depth buffer

struct FPoint
{
    // In target pixels with fractions kept; nothing is snapped to a sub-pixel grid.
    double X = 0;
    double Y = 0;
};

// Twice the signed area of the triangle a, b, p. With rows counting down, (0,0), (4,0), (0,4)
// gives 4 * 4 - 0 * 0 = 16, so a clockwise triangle on the picture counts as positive.
double Edge(const FPoint& a, const FPoint& b, const FPoint& p) noexcept
{
    return (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
}

// With rows counting down and a triangle of positive area in this orientation, the top edges run right
// and the left edges run up.
bool IsTopLeft(const FPoint& a, const FPoint& b) noexcept
{
    // For the triangle (0,0), (4,0), (0,4) the first edge has dy 0 and dx 4 (top), the second has
    // dy 4 (neither), and the third has dy -4 (left).
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    return (dy == 0 && dx > 0) || dy < 0;
}

// Two triangles sharing an edge run along it in opposite directions, so a centre exactly on it (e
// == 0) is taken by one of them and not blended twice.
bool Inside(double e, bool topLeft) noexcept
{
    return e > 0 || (e == 0 && topLeft);
}

using FVector = std::array<float, 3>;

float Dot(const FVector& a, const FVector& b) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// What the vertex shader gives one corner.
struct FVertex
{
    // In target pixels, the viewport's offset included.
    FPoint Screen;
    double W = 1;     // view z
    double Depth = 0; // after the division by w
    double U = 0;
    double V = 0;
    // In steps of 0 to 255, not 0 to 1.
    std::array<double, 3> Colour{};
    // Negative means no polygon; FSceneArrays::Polygon then gives an untextured one.
    std::int64_t Polygon = -1;
};

// The arrays as the pass uploads them.
struct FSceneArrays
{
    // Borrowed pointers: the scene, the frame and any wide-view copies must outlive this struct.
    const FFieldSceneStatic* Scene = nullptr;
    const FFieldSceneFrame* Frame = nullptr;
    const std::vector<FFieldObjectRow>* Objects = nullptr;
    const std::vector<FFieldCorner>* DynamicCorners = nullptr;

    // One index space covers both arrays, the scene's fixed corners first. With 100 fixed corners,
    // index 103 is dynamic corner 3; an index past both gives null, and the caller drops the
    // triangle.
    const FFieldCorner* Corner(std::uint32_t index) const noexcept
    {
        if (index < Scene->Corners.size())
            return &Scene->Corners[index];
        const std::uint64_t dynamic = index - Scene->Corners.size();
        return dynamic < DynamicCorners->size() ? &(*DynamicCorners)[dynamic] : nullptr;
    }

    // An object owns three consecutive rows of a 3x4 matrix, so object 2 uses rows 6 to 8.
    // Dividing the size by 3 refuses an object whose rows are incomplete: 8 rows make 2 objects.
    // On false, view is left as it was.
    bool View(const FFieldCorner& corner, FVector& view) const noexcept
    {
        if (corner.Object < 0 || static_cast<std::uint64_t>(corner.Object) >= Objects->size() / 3)
            return false;
        for (std::size_t r = 0; r < 3; ++r)
        {
            const FFieldObjectRow& row = (*Objects)[static_cast<std::size_t>(corner.Object) * 3 + r];
            view[r] = row[0] * corner.X + row[1] * corner.Y + row[2] * corner.Z + row[3];
        }
        return true;
    }

    // Splits the index as Corner does, fixed polygons first. A negative index or one past both
    // arrays gives an untextured polygon, so shading needs no error path.
    FFieldPolygon Polygon(std::int64_t index) const noexcept
    {
        FFieldPolygon untextured;
        untextured.Key = FieldUntexturedKey;
        if (index < 0)
            return untextured;
        const auto at = static_cast<std::uint64_t>(index);
        if (at < Scene->Polygons.size())
            return Scene->Polygons[at];
        const std::uint64_t dynamic = at - Scene->Polygons.size();
        return dynamic < Frame->DynamicPolygons.size() ? Frame->DynamicPolygons[dynamic] : untextured;
    }

    // Unlike Polygon, this looks the polygon number up in one array of the frame, without a split.
    // A number outside it gives black.
    std::array<double, 3> Colour(const FFieldCorner& corner) const noexcept
    {
        if (corner.Polygon < 0 || static_cast<std::size_t>(corner.Polygon) >= Frame->Colors.size())
            return {};
        // The lowest byte is the first channel: 0x00804020 gives 32, 64, 128. The clamp keeps a
        // stray colour index within the four words of a polygon.
        const std::uint32_t word =
            Frame->Colors[static_cast<std::size_t>(corner.Polygon)]
                         [static_cast<std::size_t>(std::clamp(corner.ColorIndex, 0, 3))];
        return {static_cast<double>(word & 255), static_cast<double>((word >> 8) & 255),
                static_cast<double>((word >> 16) & 255)};
    }
};

// One over the cosine between the triangle's normal and the line of sight, held to 1 to 4: a
// face-on triangle gives 1, a cosine of 0.5 gives 2, and an edge-on one gives 4. It needs all
// three corners in view space.
float SlopeFactor(const std::array<FVector, 3>& p, const FVector& view)
{
    const FVector a{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const FVector b{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const FVector normal{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float scale = std::sqrt(Dot(normal, normal)) * std::sqrt(Dot(view, view));
    // A triangle without area, or a corner at the eye, has no angle. Written negated so that NaN
    // takes this way too.
    if (!(scale > 0.0f))
        return 1.0f;
    return 1.0f / std::max(std::fabs(Dot(normal, view)) / scale, 0.25f);
}

float ShadowLift(const FVector& view, const FVector& floorUp, const std::array<float, 2>& heights)
{
    const float distance = std::sqrt(Dot(view, view));
    if (!(distance > 0.0f))
        return 0.0f;
    const float upLength = std::sqrt(Dot(floorUp, floorUp));
    const FVector ray{view[0] / distance, view[1] / distance, view[2] / distance};
    const FVector up{floorUp[0] / upLength, floorUp[1] / upLength, floorUp[2] / upLength};
    const float descent = -Dot(ray, up);
    // A ray level with the floor or rising from it never comes down to it, so it takes the cap
    // instead of a division by zero or a negative lift.
    const float lift = descent > 0.0f ? heights[0] * ray[2] / descent : heights[1];
    return std::clamp(lift, 0.0f, heights[1]);
}

// Both coordinates wrap at 1024, so a page or palette running over the border continues at the
// other side: column 1030 reads column 6.
std::uint16_t ReadUnit(const FVram& vram, std::int32_t row, std::int32_t column)
{
    return vram
        .Texels[static_cast<std::size_t>(row & 1023) * VramWidth + static_cast<std::size_t>(column & 1023)];
}

// The texel as the shader reads it from the GPU copy of video memory.
std::uint16_t ReadPageTexel(const FVram& vram, std::uint32_t key, std::int32_t u, std::int32_t v)
{
    // The key packs page and palette: bits 0-3 page column in 64s, bits 4 and 7 page row in 256s,
    // bits 5-6 texel depth, bits 8-13 palette column in 16s, bits 14-23 palette row. Key 0x15 is
    // the page at column 320, row 256, with depth 0.
    const std::int32_t pageX = static_cast<std::int32_t>(key & 15) * 64;
    const std::int32_t pageY = static_cast<std::int32_t>(((key >> 4) & 1) + 2 * ((key >> 7) & 1)) * 256;
    const std::uint32_t depth = (key >> 5) & 3;
    const std::int32_t clutX = static_cast<std::int32_t>((key >> 8) & 63) * 16;
    const std::int32_t clutY = static_cast<std::int32_t>((key >> 14) & 1023);
    const std::int32_t row = pageY + v;
    // Four palette indices to a unit, the lowest bits first: u = 6 reads the unit at pageX + 1 and
    // its bits 8 to 11. u is not negative here, because the caller clamps it to the polygon's
    // window.
    if (depth == 0)
    {
        const std::uint16_t unit = ReadUnit(vram, row, pageX + u / 4);
        return ReadUnit(vram, clutY, clutX + ((unit >> (4 * (u % 4))) & 15));
    }
    // Two indices to a unit, the even u in the low byte and the odd u in the high byte.
    if (depth == 1)
    {
        const std::uint16_t unit = ReadUnit(vram, row, pageX + u / 2);
        return ReadUnit(vram, clutY, clutX + ((u % 2) == 0 ? (unit & 0xFF) : (unit >> 8)));
    }
    return ReadUnit(vram, row, pageX + u);
}

// The pixel shader for one fragment: nothing (discarded) or the colour in whole steps.
struct FFragment
{
    bool Drawn = false;
    std::array<float, 3> Colour{};
};

// Textured polygons take the texel modulated by the corner colour, untextured ones the corner
// colour alone. Untextured polygons are discarded in the OpaqueTexels pass.
FFragment ShadeFragment(const FSceneArrays& arrays, const FVram* vram, std::int64_t polygonIndex, double u,
                        double v, const std::array<double, 3>& interpolated, std::uint32_t drawPass,
                        float colorScale)
{
    FFragment out;
    std::array<float, 3> colour{};
    // Back to whole steps before the modulation, since interpolation leaves fractions that would
    // shift the floors below.
    for (std::size_t i = 0; i < 3; ++i)
        colour[i] = std::floor(static_cast<float>(interpolated[i]) + 0.5f);
    const FFieldPolygon polygon = arrays.Polygon(polygonIndex);
    if (polygon.Key != FieldUntexturedKey)
    {
        // The window's bounds are inclusive, u in the low byte and v in the next. The high bound
        // is raised to the low one because std::clamp needs them in order; low 64 with high 0
        // reads only column 64.
        const std::int32_t lowU = static_cast<std::int32_t>(polygon.WindowLow & 255);
        const std::int32_t lowV = static_cast<std::int32_t>((polygon.WindowLow >> 8) & 255);
        const std::int32_t highU = std::max(static_cast<std::int32_t>(polygon.WindowHigh & 255), lowU);
        const std::int32_t highV = std::max(static_cast<std::int32_t>((polygon.WindowHigh >> 8) & 255), lowV);
        // Clamped while still a double: converting a value outside the range of int32 is
        // undefined.
        const auto whole = [](double value)
        { return static_cast<std::int32_t>(std::clamp(std::floor(value), -1073741824.0, 1073741823.0)); };
        const std::int32_t tu = std::clamp(whole(u), lowU, highU);
        const std::int32_t tv = std::clamp(whole(v), lowV, highV);
        // Without video memory the texel counts as 0, so textured polygons draw nothing.
        const std::uint16_t value = vram ? ReadPageTexel(*vram, polygon.Key, tu, tv) : 0;
        // Only the whole word 0 is a hole; 0x8000, black with the top bit set, goes on.
        if (value == 0)
            return out;
        // The top bit sorts texels between two passes: OpaqueTexels keeps those without it and
        // SemiTransparent those with it, so a polygon drawn in both gets a texel once. Other kinds
        // take both sorts.
        const bool semiTransparent = (value & 0x8000) != 0;
        if ((drawPass == FieldDrawKind::OpaqueTexels && semiTransparent) ||
            (drawPass == FieldDrawKind::SemiTransparent && !semiTransparent))
            return out;
        // Five bits widened to eight by repeating the top three below: 16 gives 128 + 4 = 132 and
        // 31 gives 248 + 7 = 255.
        const std::array<float, 3> rgb{
            static_cast<float>((value & 31) * 8 + (value & 31) / 4),
            static_cast<float>(((value >> 5) & 31) * 8 + ((value >> 5) & 31) / 4),
            static_cast<float>(((value >> 10) & 31) * 8 + ((value >> 10) & 31) / 4)};
        const bool raw = (polygon.Flags & FieldPolygonFlag::RawTexture) != 0;
        // A corner colour of 128 leaves the texel unchanged, and higher ones brighten it up to the
        // limit: 132 * 128 / 128 = 132, while 255 * 255 / 128 is held to 255.
        for (std::size_t i = 0; i < 3; ++i)
            colour[i] = raw ? rgb[i] : std::min(std::floor(rgb[i] * colour[i] / 128.0f), 255.0f);
    }
    else if (drawPass == FieldDrawKind::OpaqueTexels)
        return out;
    // Scaled after the modulation and rounded down again: 255 at a scale of 0.25 gives 63.
    for (float& channel : colour)
        channel = std::floor(channel * colorScale);
    out.Drawn = true;
    out.Colour = colour;
    return out;
}

// The incoming value (stencil reference or fragment depth) is a and the stored one is b; swapping
// them would reverse Less and Greater.
bool Compare(Gpu::ECompare compare, std::uint32_t a, std::uint32_t b) noexcept
{
    switch (compare)
    {
    case Gpu::ECompare::Never:
        return false;
    case Gpu::ECompare::Less:
        return a < b;
    case Gpu::ECompare::Equal:
        return a == b;
    case Gpu::ECompare::LessEqual:
        return a <= b;
    case Gpu::ECompare::Greater:
        return a > b;
    case Gpu::ECompare::NotEqual:
        return a != b;
    case Gpu::ECompare::GreaterEqual:
        return a >= b;
    case Gpu::ECompare::Always:
        break;
    }
    return true;
}

// Bits outside writeMask keep their old value: replacing 0x12 by 0xFF with mask 0x0F gives 0x1F.
// The mask also wraps Increment and Decrement to eight bits, so with a full mask 255 + 1 becomes 0
// and 0 - 1 becomes 255.
std::uint8_t StencilAfter(Gpu::EStencilOperation operation, std::uint8_t old, std::uint32_t reference,
                          std::uint8_t writeMask) noexcept
{
    std::uint32_t value = old;
    switch (operation)
    {
    case Gpu::EStencilOperation::Keep:
        return old;
    case Gpu::EStencilOperation::Zero:
        value = 0;
        break;
    case Gpu::EStencilOperation::Replace:
        value = reference;
        break;
    case Gpu::EStencilOperation::IncrementSaturate:
        value = std::min(old + 1u, 255u);
        break;
    case Gpu::EStencilOperation::DecrementSaturate:
        value = old == 0 ? 0u : old - 1u;
        break;
    case Gpu::EStencilOperation::Invert:
        value = ~old;
        break;
    case Gpu::EStencilOperation::Increment:
        value = old + 1u;
        break;
    case Gpu::EStencilOperation::Decrement:
        value = old - 1u;
        break;
    }
    return static_cast<std::uint8_t>((old & ~writeMask) | (value & writeMask));
}

// Works on one channel at a time. For the alpha channel the caller passes alpha as source and
// destination, so the colour factors then mean alpha.
double BlendFactor(Gpu::EBlendFactor factor, double source, double sourceAlpha, double destination,
                   double destinationAlpha) noexcept
{
    switch (factor)
    {
    case Gpu::EBlendFactor::Zero:
        return 0;
    case Gpu::EBlendFactor::One:
        return 1;
    case Gpu::EBlendFactor::SourceColour:
        return source;
    case Gpu::EBlendFactor::InverseSourceColour:
        return 1 - source;
    case Gpu::EBlendFactor::SourceAlpha:
        return sourceAlpha;
    case Gpu::EBlendFactor::InverseSourceAlpha:
        return 1 - sourceAlpha;
    case Gpu::EBlendFactor::DestinationColour:
        return destination;
    case Gpu::EBlendFactor::InverseDestinationColour:
        return 1 - destination;
    case Gpu::EBlendFactor::DestinationAlpha:
        return destinationAlpha;
    case Gpu::EBlendFactor::InverseDestinationAlpha:
        return 1 - destinationAlpha;
    case Gpu::EBlendFactor::ConstantColour:
        break;
    }
    return 0;
}

// The operands arrive with their factors applied. The result may leave 0 to 1; BlendPixel clamps
// it.
double BlendOperation(Gpu::EBlendOperation operation, double source, double destination) noexcept
{
    switch (operation)
    {
    case Gpu::EBlendOperation::Add:
        return source + destination;
    case Gpu::EBlendOperation::Subtract:
        return source - destination;
    case Gpu::EBlendOperation::ReverseSubtract:
        return destination - source;
    case Gpu::EBlendOperation::Min:
        return std::min(source, destination);
    case Gpu::EBlendOperation::Max:
        return std::max(source, destination);
    }
    return source;
}

// Writes the fragment through the blend state; values in whole steps of 1/255, rounded to the nearest.
void BlendPixel(std::uint8_t* pixel, const std::array<float, 3>& colour, float alpha,
                const Gpu::FBlendState& blend)
{
    const double sourceAlpha = alpha;
    const double destinationAlpha = pixel[3] / 255.0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Bit 0 is the first colour channel and bit 3 is alpha; a channel masked out keeps its
        // byte.
        if ((blend.WriteMask & (1u << i)) == 0)
            continue;
        // Colours come in steps of 255, but alpha is already 0 to 1.
        const double source = i < 3 ? colour[i] / 255.0 : sourceAlpha;
        const double destination = pixel[i] / 255.0;
        double result = source;
        if (blend.Enabled)
        {
            const bool isAlpha = i == 3;
            const Gpu::EBlendFactor sourceFactor = isAlpha ? blend.AlphaSource : blend.ColourSource;
            const Gpu::EBlendFactor destinationFactor =
                isAlpha ? blend.AlphaDestination : blend.ColourDestination;
            const Gpu::EBlendOperation operation = isAlpha ? blend.AlphaOperation : blend.ColourOperation;
            result = BlendOperation(
                operation,
                source * BlendFactor(sourceFactor, source, sourceAlpha, destination, destinationAlpha),
                destination *
                    BlendFactor(destinationFactor, source, sourceAlpha, destination, destinationAlpha));
        }
        // The clamp comes first, so a sum over the top saturates instead of wrapping: 200 + 100
        // ends as 255.
        pixel[i] = static_cast<std::uint8_t>(std::floor(std::clamp(result, 0.0, 1.0) * 255.0 + 0.5));
    }
}

} // namespace

// The target must hold Width * Height * 4 bytes. The viewport places the scene and may reach
// outside the target; the area worked out below keeps writes inside it.
void DrawFieldSceneReferencePass(FRgbaImage& target, const FFieldSceneStatic& scene,
                                 const FFieldSceneFrame& frame, const FVram* vram,
                                 const FFieldSceneReferencePass& pass)
{
    const std::int32_t tw = target.Width;
    const std::int32_t th = target.Height;
    const Gpu::FIntRect& viewport = pass.Viewport;
    const std::int32_t vw = viewport.Width();
    const std::int32_t vh = viewport.Height();
    if (vw < 1 || vh < 1 || tw < 1 || th < 1)
        return;

    // Storage for the wide-view copies. They are declared before arrays, which points into them
    // when the view is wide and into the frame otherwise.
    std::vector<FFieldObjectRow> objects;
    std::vector<FFieldCorner> corners;
    const bool wide = ApplyWideView(frame, FieldWideViewFactor({vw, vh}), objects, corners);
    FSceneArrays arrays{&scene, &frame, wide ? &objects : &frame.Objects,
                        wide ? &corners : &frame.DynamicCorners};

    const auto pixels = static_cast<std::size_t>(tw) * static_cast<std::size_t>(th);
    std::vector<std::uint32_t> depthBuffer(pixels, 0);
    std::vector<std::uint8_t> stencilBuffer(pixels, 0);
    const bool hasDepth = frame.DepthSorted;

    const std::array<float, 2> projection = FieldSceneProjectionScale(frame.ProjectionDistance, {vw, vh});
    const FVector floorUp{frame.FloorUp[0], frame.FloorUp[1], frame.FloorUp[2]};
    // Besides choosing sub-passes, this keeps ShadowLift from dividing by a zero length.
    const bool floorExists = floorUp[0] != 0.0f || floorUp[1] != 0.0f || floorUp[2] != 0.0f;
    constexpr float near = 1.0f;

    // The pixels a triangle may touch: the viewport, within the scissor and the target.
    Gpu::FIntRect area = viewport;
    if (pass.Scissor)
    {
        area.Min = {std::max(area.Min.X, pass.Scissor->Min.X), std::max(area.Min.Y, pass.Scissor->Min.Y)};
        area.Max = {std::min(area.Max.X, pass.Scissor->Max.X), std::min(area.Max.Y, pass.Scissor->Max.Y)};
    }
    // The limits on the target keep the pixel index below in bounds, whatever the viewport and
    // scissor say.
    area.Min = {std::max(area.Min.X, 0), std::max(area.Min.Y, 0)};
    area.Max = {std::min(area.Max.X, tw), std::min(area.Max.Y, th)};
    if (area.Width() <= 0 || area.Height() <= 0)
        return;

    const std::size_t end = std::min<std::size_t>(pass.EndPass, frame.DrawPasses.size());
    for (std::size_t p = pass.FirstPass; p < end; ++p)
    {
        const FFieldSceneDrawPass& drawPass = frame.DrawPasses[p];
        // Needed before the subtraction below, which is unsigned and would wrap.
        if (drawPass.First >= frame.Order.size())
            continue;
        // Cut to the indices present and then to whole triangles: a count of 10 with 8 indices
        // left gives 6.
        const std::size_t count =
            std::min<std::size_t>(drawPass.Count, frame.Order.size() - drawPass.First) / 3 * 3;
        std::array<FFieldSubPass, 2> subPasses;
        const std::uint32_t subPassCount = FieldSceneSubPasses(drawPass, hasDepth, floorExists, subPasses);
        const Gpu::FBlendState& blend = FieldSceneBlendState(drawPass);
        // Relies on the order of the kinds: SemiTransparent and those above it blend.
        const bool blended = drawPass.Kind >= FieldDrawKind::SemiTransparent;
        const std::uint8_t mode = drawPass.SemiMode & 3;
        // Mode 3 darkens the source to a quarter here, and mode 0 puts out an alpha of one half
        // for the blend factors to use; other modes keep 1 for both.
        const float colorScale = blended && mode == 3 ? 0.25f : 1.0f;
        const float outputAlpha = blended && mode == 0 ? 0.5f : 1.0f;
        const float entryMargin = FieldSceneEntryMargin(drawPass.Group, drawPass.DepthVariant);
        const bool slopeMargin = drawPass.Group == 2;

        for (std::uint32_t s = 0; s < subPassCount; ++s)
        {
            const Gpu::FDepthStencilState& state = *subPasses[s].State;
            const std::uint32_t reference = subPasses[s].Reference;
            const std::array<float, 2> shadowHeights = subPasses[s].ShadowHeights;
            // A state that neither writes depth nor can reject a fragment is treated as no depth
            // test.
            const bool depthTest = hasDepth && (state.DepthWrite || state.DepthTest != Gpu::ECompare::Always);
            const bool stencilTest = hasDepth && state.StencilEnabled;
            for (std::size_t t = 0; t < count; t += 3)
            {
                // The vertex shader.
                std::array<const FFieldCorner*, 3> corner{};
                std::array<FVector, 3> views{};
                bool valid = true;
                // All three corners are transformed first, because the slope factor of one corner
                // needs the whole triangle. An unresolved corner drops the triangle.
                for (std::size_t k = 0; k < 3 && valid; ++k)
                {
                    corner[k] = arrays.Corner(frame.Order[drawPass.First + t + k]);
                    valid = corner[k] && arrays.View(*corner[k], views[k]);
                }
                if (!valid)
                    continue;
                std::array<FVertex, 3> v{};
                for (std::size_t k = 0; k < 3 && valid; ++k)
                {
                    const FVector& view = views[k];
                    float margin = entryMargin;
                    if (slopeMargin && margin != 0.0f)
                        margin *= SlopeFactor(views, view);
                    const std::int64_t polygon = corner[k]->Polygon;
                    // The shadow flag is read from the corner's own polygon, while shading uses
                    // the last corner's. The lift lowers the margin and so brings the shadow
                    // nearer.
                    if (shadowHeights[0] > 0.0f && floorExists &&
                        (arrays.Polygon(polygon).Flags & FieldPolygonFlag::Shadow) != 0)
                        margin -= ShadowLift(view, floorUp, shadowHeights);
                    const float z = view[2];
                    // Negated so that a NaN depth is refused as well.
                    if (!(z >= near))
                    {
                        valid = false;
                        break;
                    }
                    // Divided by z below, this makes depth near / max(z + margin, near): greater
                    // is nearer, and the cleared value 0 is farthest. At z = 100 the depth is
                    // 0.01, with a margin of 25 it is 0.008, and with a lift of 20 it is 0.0125.
                    // The inner maximum keeps it from passing 1.
                    const float clipZ = near * z / std::max(z + margin, near);
                    // View y grows downwards, so it is negated here and turned back by 1 - ndcY.
                    // With y = 10, z = 100, a projection of 2 and a viewport 240 high, ndcY is
                    // -0.2 and the row 1.2 * 120 = 144 below the viewport's top.
                    const double ndcX = static_cast<double>(view[0] * projection[0]) / z;
                    const double ndcY = static_cast<double>(-view[1] * projection[1]) / z;
                    v[k].Screen = {viewport.Min.X + (ndcX + 1.0) * 0.5 * vw,
                                   viewport.Min.Y + (1.0 - ndcY) * 0.5 * vh};
                    v[k].W = z;
                    v[k].Depth = static_cast<double>(clipZ / z);
                    v[k].U = corner[k]->U;
                    v[k].V = corner[k]->V;
                    v[k].Colour = arrays.Colour(*corner[k]);
                    v[k].Polygon = polygon;
                }
                if (!valid)
                    continue;

                // The rasteriser. The polygon is flat: the last corner's, as OpenGL takes it.
                const std::int64_t polygon = v[2].Polygon;
                double triangleArea = Edge(v[0].Screen, v[1].Screen, v[2].Screen);
                // The weights are divided by this area, so it must be finite and not zero.
                if (triangleArea == 0 || !std::isfinite(triangleArea))
                    continue;
                if (triangleArea < 0)
                {
                    // Both windings are drawn; the swap gives the area the positive sign that
                    // Inside and IsTopLeft expect. The flat polygon is taken before it, or a
                    // swapped triangle would get its middle corner's.
                    std::swap(v[1], v[2]);
                    triangleArea = -triangleArea;
                }
                // Entry k is the edge opposite corner k, the same order as e below, which makes
                // e[k] the weight of corner k.
                const bool topLeft[3] = {IsTopLeft(v[1].Screen, v[2].Screen),
                                         IsTopLeft(v[2].Screen, v[0].Screen),
                                         IsTopLeft(v[0].Screen, v[1].Screen)};
                // Clamped as a double before the cast, as corners close to the eye can land far
                // outside the int32 range.
                const auto column = [](double value, std::int32_t low, std::int32_t high)
                {
                    return static_cast<std::int32_t>(
                        std::clamp(std::floor(value), static_cast<double>(low), static_cast<double>(high)));
                };
                // Bounds with an exclusive end: corners from X 2.3 to 5.7 give left 2 and right 6,
                // so columns 2 to 5 are tried.
                const std::int32_t left =
                    column(std::min({v[0].Screen.X, v[1].Screen.X, v[2].Screen.X}), area.Min.X, area.Max.X);
                const std::int32_t right = column(std::max({v[0].Screen.X, v[1].Screen.X, v[2].Screen.X}) + 1,
                                                  area.Min.X, area.Max.X);
                const std::int32_t top =
                    column(std::min({v[0].Screen.Y, v[1].Screen.Y, v[2].Screen.Y}), area.Min.Y, area.Max.Y);
                const std::int32_t bottom = column(
                    std::max({v[0].Screen.Y, v[1].Screen.Y, v[2].Screen.Y}) + 1, area.Min.Y, area.Max.Y);
                for (std::int32_t y = top; y < bottom; ++y)
                    for (std::int32_t x = left; x < right; ++x)
                    {
                        const FPoint centre{x + 0.5, y + 0.5};
                        const double e[3] = {Edge(v[1].Screen, v[2].Screen, centre),
                                             Edge(v[2].Screen, v[0].Screen, centre),
                                             Edge(v[0].Screen, v[1].Screen, centre)};
                        if (!Inside(e[0], topLeft[0]) || !Inside(e[1], topLeft[1]) ||
                            !Inside(e[2], topLeft[2]))
                            continue;
                        // The three edge values add up to the area, so these weights add up to 1.
                        const double b[3] = {e[0] / triangleArea, e[1] / triangleArea, e[2] / triangleArea};
                        // Weights over view z make attributes follow the surface, not the picture.
                        // Halfway between W = 1 with u = 0 and W = 3 with u = 8, q is 0.5 and
                        // 0.167, and u comes out as 2 instead of 4.
                        const double q[3] = {b[0] / v[0].W, b[1] / v[1].W, b[2] / v[2].W};
                        const double qSum = q[0] + q[1] + q[2];
                        const auto smooth = [&](double a0, double a1, double a2)
                        { return (q[0] * a0 + q[1] * a1 + q[2] * a2) / qSum; };
                        // Uses b and not q: the corner depths are already divided by w, so
                        // weighting them by q would divide twice.
                        const double depth = b[0] * v[0].Depth + b[1] * v[1].Depth + b[2] * v[2].Depth;
                        const std::array<double, 3> colour{
                            smooth(v[0].Colour[0], v[1].Colour[0], v[2].Colour[0]),
                            smooth(v[0].Colour[1], v[1].Colour[1], v[2].Colour[1]),
                            smooth(v[0].Colour[2], v[1].Colour[2], v[2].Colour[2])};
                        // Shading runs ahead of the tests, so a discarded texel changes neither
                        // stencil nor depth.
                        const FFragment fragment =
                            ShadeFragment(arrays, vram, polygon, smooth(v[0].U, v[1].U, v[2].U),
                                          smooth(v[0].V, v[1].V, v[2].V), colour, drawPass.Kind, colorScale);
                        if (!fragment.Drawn)
                            continue;

                        // The per-fragment operations.
                        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(tw) +
                                               static_cast<std::size_t>(x);
                        // Both windings use the Front operations. A failed stencil test skips the
                        // depth test and its write.
                        if (stencilTest)
                        {
                            const std::uint32_t mask = state.StencilReadMask;
                            if (!Compare(state.Front.Test, reference & mask, stencilBuffer[at] & mask))
                            {
                                stencilBuffer[at] = StencilAfter(state.Front.Fail, stencilBuffer[at],
                                                                 reference, state.StencilWriteMask);
                                continue;
                            }
                        }
                        // Tests and buffer use the same whole steps (0.01 becomes 167772), so an
                        // Equal test in a later sub-pass can match what an earlier one stored.
                        const auto quantised = static_cast<std::uint32_t>(
                            std::floor(std::clamp(depth, 0.0, 1.0) * DepthSteps + 0.5));
                        if (depthTest && !Compare(state.DepthTest, quantised, depthBuffer[at]))
                        {
                            if (stencilTest)
                                stencilBuffer[at] = StencilAfter(state.Front.DepthFail, stencilBuffer[at],
                                                                 reference, state.StencilWriteMask);
                            continue;
                        }
                        // Reached only when the enabled tests have passed; a fragment gets one of
                        // the Fail, DepthFail and Pass operations.
                        if (stencilTest)
                            stencilBuffer[at] = StencilAfter(state.Front.Pass, stencilBuffer[at], reference,
                                                             state.StencilWriteMask);
                        if (depthTest && state.DepthWrite)
                            depthBuffer[at] = quantised;
                        BlendPixel(target.Pixels.data() + at * 4, fragment.Colour, outputAlpha, blend);
                    }
            }
        }
    }
}

// A negative size counts as 0 and gives an empty picture, which the pass function returns from at
// once.
FRgbaImage DrawFieldSceneReference(const FFieldSceneStatic& scene, const FFieldSceneFrame& frame,
                                   const FVram* vram, Gpu::FIntPoint size)
{
    FRgbaImage picture;
    picture.Width = std::max(size.X, 0);
    picture.Height = std::max(size.Y, 0);
    std::array<std::uint8_t, 4> background{};
    // Rounded to the nearest step as BlendPixel does: 0.5 becomes 128.
    for (std::size_t i = 0; i < 4; ++i)
        background[i] = static_cast<std::uint8_t>(
            std::floor(std::clamp(frame.Background[i], 0.0f, 1.0f) * 255.0f + 0.5f));
    const std::size_t count =
        static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
    picture.Pixels.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i)
        picture.Pixels.insert(picture.Pixels.end(), background.begin(), background.end());
    // The end pass is the largest value, which the pass function cuts to the number of draw
    // passes.
    DrawFieldSceneReferencePass(picture, scene, frame, vram,
                                {{{0, 0}, {picture.Width, picture.Height}},
                                 FieldSceneScissor(frame, picture.Width, picture.Height),
                                 0,
                                 0xFFFFFFFFu});
    return picture;
}

} // namespace Varnoth::Test
