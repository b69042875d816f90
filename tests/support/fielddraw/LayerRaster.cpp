// The overlay layer through the test rasteriser.

#include "tests/support/fielddraw/LayerRaster.h"

#include <algorithm>
#include <cmath>

namespace Varnoth::Test
{

namespace
{

// Rounds before clamping, so a far edge of 256 becomes 255 and -0.4 becomes 0. Without the clamp
// 256 would wrap to 0 in the byte and the texture would run backwards.
std::uint8_t TextureCoordinate(float value) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Clamps before rounding, so the result fits 32 bits whatever finite value comes in. A vertex at
// 5000 is moved to 4096, not clipped, which changes the slope of its edges.
std::int32_t ScreenCoordinate(float value) noexcept
{
    return static_cast<std::int32_t>(std::lround(std::clamp(value, -4096.0f, 4096.0f)));
}

} // namespace

FRasterState RasterStateOf(const FScreenPrimitive& primitive)
{
    FRasterState state;
    // Each vertex carries its own colour, so shading is on throughout; a primitive of one colour
    // has four equal vertex colours.
    state.Gouraud = true;
    state.Textured = primitive.Textured != 0;
    state.RawTexture = !GetTintMark(primitive);
    state.SemiTransparent = (GetBlendFlags(primitive) >> 8) != 0;
    // A textured primitive blends as its texture page says, an untextured one by its own mode.
    state.BlendMode = static_cast<std::uint8_t>(
        (state.Textured ? primitive.Texture.Page.BlendMode : GetBlendMode(primitive)) & 3);
    state.Page = primitive.Texture.Page;
    state.Clut = primitive.Texture.Palette;
    return state;
}

std::array<FRasterVertex, 4> RasterVerticesOf(const FScreenPrimitive& primitive)
{
    std::array<FRasterVertex, 4> vertices{};
    for (std::size_t k = 0; k < vertices.size(); ++k)
    {
        const FScreenVertex& v = primitive.Vertices[k];
        vertices[k] = {ScreenCoordinate(v.X), ScreenCoordinate(v.Y), v.Red,
                       v.Green,               v.Blue,                TextureCoordinate(v.U),
                       TextureCoordinate(v.V)};
    }
    return vertices;
}

void RasteriseLayer(const FFieldLayer& layer, const FVram& vram, FSoftwareRasteriser& raster, std::size_t first,
                    std::size_t count)
{
    // The inner min leaves nothing to draw when first is past the end, and keeps the default count
    // from overflowing the sum. With 10 primitives, first 4 gives an end of 10, and first 12 gives
    // an end of 12 and no pass.
    const std::size_t end = first + std::min(count, layer.size() - std::min(first, layer.size()));
    for (std::size_t i = first; i < end; ++i)
    {
        const FScreenPrimitive& primitive = layer[i];
        const FRasterState state = RasterStateOf(primitive);
        const std::array<FRasterVertex, 4> vertices = RasterVerticesOf(primitive);
        if (primitive.VertexCount == 3)
            raster.DrawTriangle(vram, state, {vertices[0], vertices[1], vertices[2]});
        else
            raster.DrawQuad(vram, state, vertices);
    }
}

} // namespace Varnoth::Test
