/*
 * Draws triangles, quads and lines into a frame of 16-bit pixels, five bits a channel with a mask
 * bit on top, and compares finished pictures with stored ones. A quad becomes two triangles;
 * triangles and lines clip to the frame themselves and then hand each pixel to Plot, which stores
 * or blends it. Blending reads what the frame already holds, so the order of drawing matters.
 * ToRgba turns the frame into the image form that the comparison takes.
 */
#include "tests/support/graphics/SoftwareRasteriser.h"

#include "tests/support/graphics/VramPng.h"

#include <algorithm>
#include <utility>

namespace Varnoth::Test
{
namespace
{

// Coordinates at twice the pixel scale, so that pixel centres are whole numbers (odd ones).
struct FPoint
{
    std::int64_t X = 0;
    std::int64_t Y = 0;
};

// Twice the signed area of a, b, p. With y down it is positive when p lies below an edge running
// right: a (0,0), b (8,0), p (0,8) gives 64.
std::int64_t Edge(const FPoint& a, const FPoint& b, const FPoint& p) noexcept
{
    return (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
}

// For a triangle of positive area in this orientation (y down), the top edges run right and the left
// edges run up.
bool IsTopLeft(const FPoint& a, const FPoint& b) noexcept
{
    // For the corners (0,0), (8,0), (0,8), the first edge is a top edge and the last, running up,
    // a left edge. The slanted edge runs down and is neither, so points exactly on it are left
    // out.
    const std::int64_t dx = b.X - a.X;
    const std::int64_t dy = b.Y - a.Y;
    return (dy == 0 && dx > 0) || dy < 0;
}

// A centre on an edge shared by two triangles belongs to just one of them. Without this rule the
// diagonal of a blended quad would be blended twice or left open.
bool Inside(std::int64_t e, bool topLeft) noexcept
{
    return e > 0 || (e == 0 && topLeft);
}

std::uint32_t Channel(std::uint16_t colour, unsigned shift) noexcept
{
    return (colour >> shift) & 31u;
}

// Channels must already be at most 31, since a larger value would spill into the next channel's
// bits.
std::uint16_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, bool mask) noexcept
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10) | (mask ? 0x8000u : 0u));
}

// A texel coordinate inside the texture window's box along one axis.
std::uint8_t Windowed(std::uint32_t coordinate, std::int32_t offset, std::int32_t size) noexcept
{
    if (size <= 0)
        return static_cast<std::uint8_t>(coordinate);
    // The mask works for sizes that are powers of two. With offset 64 and size 32 the mask is 31,
    // so coordinate 100 keeps its low part 4 and becomes 68.
    const std::uint32_t mask = static_cast<std::uint32_t>(size) - 1;
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(offset) & ~mask) | (coordinate & mask));
}

} // namespace

std::uint32_t BlendConsoleChannel(std::uint32_t back, std::uint32_t front, std::uint8_t mode) noexcept
{
    // Signed values let a subtraction fall below zero before the clamp. Back 20 and front 16 give
    // 18, 31 (from 36), 4 and 24 in modes 0 to 3; back 5 and front 16 in mode 2 give -11, clamped
    // to 0.
    std::int32_t b = static_cast<std::int32_t>(back);
    std::int32_t f = static_cast<std::int32_t>(front);
    std::int32_t out = 0;
    switch (mode & 3)
    {
    case 0:
        out = (b + f) / 2;
        break;
    case 1:
        out = b + f;
        break;
    case 2:
        out = b - f;
        break;
    default:
        out = b + f / 4;
        break;
    }
    return static_cast<std::uint32_t>(std::clamp(out, 0, 31));
}

// Negative sizes count as 0 both in the buffer and in the stored limits, so the clipping agrees
// with the pixels that exist. An empty frame makes drawing a no-op.
FSoftwareRasteriser::FSoftwareRasteriser(std::int32_t width, std::int32_t height)
    : Frame(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), 0),
      FrameWidth(std::max(width, 0)), FrameHeight(std::max(height, 0))
{
}

void FSoftwareRasteriser::Clear(std::uint16_t colour)
{
    std::fill(Frame.begin(), Frame.end(), colour);
}

// There is no bounds check here: callers must pass a position inside the frame.
void FSoftwareRasteriser::Plot(std::int32_t x, std::int32_t y, std::uint16_t colour, bool blend,
                               std::uint8_t mode)
{
    std::uint16_t& pixel = Frame[Index(x, y)];
    if (!blend)
    {
        pixel = colour;
        return;
    }
    // The mask bit comes from the colour being drawn, not from the pixel it covers.
    pixel = Pack(BlendConsoleChannel(Channel(pixel, 0), Channel(colour, 0), mode),
                 BlendConsoleChannel(Channel(pixel, 5), Channel(colour, 5), mode),
                 BlendConsoleChannel(Channel(pixel, 10), Channel(colour, 10), mode), (colour & 0x8000) != 0);
}

void FSoftwareRasteriser::DrawTriangle(const FVram& vram, const FRasterState& state,
                                       const std::array<FRasterVertex, 3>& vertices)
{
    std::array<FRasterVertex, 3> v = vertices;
    // Flat colour is taken from the first vertex as passed in, before the winding swap below can
    // reorder them.
    if (!state.Gouraud)
        for (FRasterVertex& each : v)
        {
            each.Red = vertices[0].Red;
            each.Green = vertices[0].Green;
            each.Blue = vertices[0].Blue;
        }
    std::array<FPoint, 3> p{};
    for (std::size_t i = 0; i < 3; ++i)
        p[i] = {2 * std::int64_t{v[i].X}, 2 * std::int64_t{v[i].Y}};
    std::int64_t area = Edge(p[0], p[1], p[2]);
    // A triangle without area covers nothing, and returning here also keeps mix from dividing by
    // zero.
    if (area == 0)
        return;
    if (area < 0)
    {
        // Positions and attributes must swap together, or the weights would apply to the wrong
        // vertices. Afterwards the area is positive and the inside tests hold for either winding.
        std::swap(p[1], p[2]);
        std::swap(v[1], v[2]);
        area = -area;
    }
    // Entry i describes the edge opposite vertex i, the same order as the weights below.
    const bool topLeft[3] = {IsTopLeft(p[1], p[2]), IsTopLeft(p[2], p[0]), IsTopLeft(p[0], p[1])};
    // The bounding box is cut to the frame, which is what makes the later Plot calls valid. A
    // triangle wholly outside leaves an empty range.
    const std::int32_t left = std::max(0, std::min({v[0].X, v[1].X, v[2].X}));
    const std::int32_t top = std::max(0, std::min({v[0].Y, v[1].Y, v[2].Y}));
    const std::int32_t right = std::min(FrameWidth - 1, std::max({v[0].X, v[1].X, v[2].X}));
    const std::int32_t bottom = std::min(FrameHeight - 1, std::max({v[0].Y, v[1].Y, v[2].Y}));
    // The three weights add up to the area, so this is a weighted average, rounded down. For
    // corners (0,0), (4,0), (0,4) with U 0, 4, 0 the area is 64; pixel (1,0) has weight 24 for the
    // second corner, and 24 * 4 / 64 gives texel 1.
    const auto mix = [&](const std::int64_t(&w)[3], std::uint8_t a0, std::uint8_t a1, std::uint8_t a2)
    { return static_cast<std::uint32_t>((w[0] * a0 + w[1] * a1 + w[2] * a2) / area); };
    for (std::int32_t y = top; y <= bottom; ++y)
        for (std::int32_t x = left; x <= right; ++x)
        {
            const FPoint centre{2 * std::int64_t{x} + 1, 2 * std::int64_t{y} + 1};
            const std::int64_t w[3] = {Edge(p[1], p[2], centre), Edge(p[2], p[0], centre),
                                       Edge(p[0], p[1], centre)};
            if (!Inside(w[0], topLeft[0]) || !Inside(w[1], topLeft[1]) || !Inside(w[2], topLeft[2]))
                continue;
            const std::uint32_t r = mix(w, v[0].Red, v[1].Red, v[2].Red);
            const std::uint32_t g = mix(w, v[0].Green, v[1].Green, v[2].Green);
            const std::uint32_t b = mix(w, v[0].Blue, v[1].Blue, v[2].Blue);
            if (!state.Textured)
            {
                // Shifting by 3 takes an 8-bit channel to five bits, so 128 becomes 16. Untextured
                // pixels carry no mask bit, and semi-transparency applies to the whole primitive.
                Plot(x, y, Pack(r >> 3, g >> 3, b >> 3, false), state.SemiTransparent, state.BlendMode);
                continue;
            }
            const std::uint8_t u = Windowed(mix(w, v[0].U, v[1].U, v[2].U), state.WindowU, state.WindowWidth);
            const std::uint8_t t =
                Windowed(mix(w, v[0].V, v[1].V, v[2].V), state.WindowV, state.WindowHeight);
            const std::uint16_t texel = SampleTextureTexel(vram, state.Page, state.Clut, u, t);
            // Only the full word 0 is skipped; black with the top bit set, 0x8000, is still drawn.
            if (texel == 0)
                continue; // transparent
            // A vertex channel of 128 leaves the texel as it is: 20 * 128 >> 7 is 20. At 255 the
            // result is 39, which the limit brings to 31. Raw textures skip this step.
            std::uint16_t colour = texel;
            if (!state.RawTexture)
                colour =
                    Pack(std::min<std::uint32_t>(Channel(texel, 0) * r >> 7, 31),
                         std::min<std::uint32_t>(Channel(texel, 5) * g >> 7, 31),
                         std::min<std::uint32_t>(Channel(texel, 10) * b >> 7, 31), (texel & 0x8000) != 0);
            // A textured primitive blends only where its texel has the semi-transparency bit.
            Plot(x, y, colour, state.SemiTransparent && (texel & 0x8000) != 0, state.BlendMode);
        }
}

void FSoftwareRasteriser::DrawLine(const FRasterState& state, const FRasterVertex& a, const FRasterVertex& b)
{
    const std::int64_t dx = std::int64_t{b.X} - a.X;
    const std::int64_t dy = std::int64_t{b.Y} - a.Y;
    // One step per pixel along the longer axis leaves no gaps in the line.
    const std::int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    const auto mix = [&](std::uint8_t from, std::uint8_t to, std::int64_t k)
    {
        if (!state.Gouraud || steps == 0)
            return std::uint32_t{from};
        return static_cast<std::uint32_t>(from + (std::int64_t{to} - from) * k / steps);
    };
    // Both end points are drawn. When they coincide, steps is 0 and the loop plots one pixel; the
    // checks for 0 prevent a division by zero.
    for (std::int64_t k = 0; k <= steps; ++k)
    {
        // Rounded to the nearest pixel along the shorter axis.
        const std::int64_t x =
            a.X + (steps == 0 ? 0 : (2 * dx * k + (dx < 0 ? -steps : steps)) / (2 * steps));
        // Adding half a step with the sign of the slope rounds halves away from the start. From
        // (0,0) to (4,1), step 1 gives 6 / 8 = 0 and step 2 gives 8 / 8 = 1.
        const std::int64_t y =
            a.Y + (steps == 0 ? 0 : (2 * dy * k + (dy < 0 ? -steps : steps)) / (2 * steps));
        // Clipping pixel by pixel leaves the slope and the colours of the visible part unchanged.
        if (x < 0 || y < 0 || x >= FrameWidth || y >= FrameHeight)
            continue;
        const std::uint32_t r = mix(a.Red, b.Red, k);
        const std::uint32_t g = mix(a.Green, b.Green, k);
        const std::uint32_t bl = mix(a.Blue, b.Blue, k);
        Plot(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), Pack(r >> 3, g >> 3, bl >> 3, false),
             state.SemiTransparent, state.BlendMode);
    }
}

void FSoftwareRasteriser::DrawQuad(const FVram& vram, const FRasterState& state,
                                   const std::array<FRasterVertex, 4>& v)
{
    // Vertices come in strip order, so the halves share the edge from v[1] to v[2]. Their windings
    // differ, which DrawTriangle evens out.
    DrawTriangle(vram, state, {v[0], v[1], v[2]});
    // Flat shading takes vertex 0's colour for both halves.
    std::array<FRasterVertex, 3> rest = {v[1], v[2], v[3]};
    // DrawTriangle shades flat from its first vertex, which in the second half would be v[1].
    if (!state.Gouraud)
    {
        rest[0].Red = v[0].Red;
        rest[0].Green = v[0].Green;
        rest[0].Blue = v[0].Blue;
    }
    DrawTriangle(vram, state, rest);
}

FRgbaImage FSoftwareRasteriser::ToRgba() const
{
    FRgbaImage image;
    image.Width = FrameWidth;
    image.Height = FrameHeight;
    image.Pixels.reserve(Frame.size() * 4);
    for (const std::uint16_t colour : Frame)
    {
        // The mask bit is set for the conversion and alpha is written as 255, so the picture is
        // opaque whatever mask bits the frame holds.
        const FRgbaColour rgba = ConsoleColourToRgba(static_cast<std::uint16_t>(colour | 0x8000));
        image.Pixels.insert(image.Pixels.end(), {rgba.R, rgba.G, rgba.B, 255});
    }
    return image;
}

// Returns nothing when the pictures match exactly, alpha included; otherwise an error naming the
// first difference.
FOptionalError CompareWithReviewedPicture(const FRgbaImage& drawn, const std::filesystem::path& reviewed,
                                          const std::string& name, const std::filesystem::path& folder)
{
    const std::filesystem::path drawnPath = folder / (name + "-drawn.png");
    const std::filesystem::path reviewedPath = folder / (name + "-reviewed.png");
    const auto fail = [&](const std::string& what)
    {
        // The drawn picture is written only on failure. If that write fails too, its reason joins
        // the message and doesn't replace the comparison's own error.
        const FOptionalError written = WriteRgbaPng(drawnPath, drawn);
        return FOptionalError(MakeError(name, ": ", what, "; drawn picture at ", drawnPath.string(),
                                        written ? " (not written: " + written->What() + ")" : std::string()));
    };
    const TResult<FRgbaImage> read = ReadPngRgba(reviewed);
    if (!read)
        return fail("no reviewed picture (" + read.Error().What() + ")");
    (void)WriteRgbaPng(reviewedPath, *read);
    // Sizes are compared first because the loop below uses one index for both pixel arrays.
    if (read->Width != drawn.Width || read->Height != drawn.Height)
        return fail("the reviewed picture is " + std::to_string(read->Width) + " x " +
                    std::to_string(read->Height) + ", the drawn one " + std::to_string(drawn.Width) + " x " +
                    std::to_string(drawn.Height) + "; reviewed picture at " + reviewedPath.string());
    for (std::size_t i = 0; i < drawn.Pixels.size(); ++i)
        if (drawn.Pixels[i] != read->Pixels[i])
        {
            // The index counts bytes, four to a pixel. In a picture 320 wide, byte 1286 is in
            // pixel 321, reported as (1, 1).
            const std::size_t pixel = i / 4;
            return fail("pixel (" + std::to_string(pixel % static_cast<std::size_t>(drawn.Width)) + ", " +
                        std::to_string(pixel / static_cast<std::size_t>(drawn.Width)) +
                        ") differs; reviewed picture at " + reviewedPath.string());
        }
    return std::nullopt;
}

} // namespace Varnoth::Test
