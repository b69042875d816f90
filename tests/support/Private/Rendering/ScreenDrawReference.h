#pragma once

// The screen draw pass worked out on the CPU, to check what the GPU draws pixel by pixel. It expands the
// range as the pass does (ExpandScreenDrawRange) and then follows the rules of Shaders/Private/
// ScreenDrawList.usf for every pixel centre inside a triangle (left and top edges inside, right and
// bottom edges outside), with the pass's scissor rows and blend states. Attributes are interpolated in
// doubles; the blends are exact (mode 0 rounds half the sum to the nearest step), so a fixture that wants
// an exact match with a GPU keeps away from pixel centres on edges, from texture coordinates and colours
// that land on a rounding boundary, and from mode 0 over a background whose sum with the texel is odd.

#include "Private/Rendering/ScreenDrawPass.h"
#include "core/base/Result.h"
#include "core/base/RgbaImage.h"
#include "core/graphics/TextureWindow.h"
#include "core/graphics/Vram.h"
#include "platform/Gpu/GpuTypes.h"

namespace Varnoth::Test
{

// Where the pass reads texels: the video memory an FVramTexture copies (then texels come by texture
// key), or else the screen draw textures' slot pixels.
struct FScreenDrawReferenceSources
{
    const FScreenDrawTextures* Textures = nullptr;
    const FVram* Vram = nullptr;
};

// Draws the range into the picture (RGBA8, row by row), whose alpha stays as it is. The error is the
// expansion's.
FOptionalError DrawScreenDrawReference(FRgbaImage& target, const FScreenDrawReferenceSources& sources,
                                       const FScreenDrawRange& range, const Gpu::FIntRect& targetRect,
                                       Gpu::FIntPoint sourceSize);

// A picture of one colour.
FRgbaImage MakeFilledPicture(std::int32_t width, std::int32_t height, const FRgbaColour& colour);

} // namespace Varnoth::Test
