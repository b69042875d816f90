#pragma once

// The field scene pass worked out on the CPU at one sample a pixel, to check what the GPU draws pixel by
// pixel. It takes the frame's arrays as the pass uploads them (with the wide-view adjustment), its draw
// passes with their sub-passes, blend states and depth-stencil states (FieldScenePass.h), and follows the
// rules of Shaders/Private/FieldScene.usf for every pixel centre inside a triangle (left and top edges
// inside, right and bottom edges outside): attributes interpolated with perspective in doubles, depth
// linearly in screen space and held to 24 bits, the stencil tests and operations, and the blends. Texels
// are read with the nearest filter whatever the frame's filters; triangles with a corner nearer than the
// near plane (or one that names nothing) are left out rather than cut. So a fixture that wants an exact
// match with a GPU keeps away from pixel centres on edges, from texture coordinates, colours and depths
// that land on a rounding boundary, and from mode 0 over a background whose sum with the fragment is odd.

#include "Private/Rendering/FieldScenePass.h"
#include "core/base/RgbaImage.h"
#include "core/graphics/FieldScene.h"
#include "core/graphics/Vram.h"
#include "platform/Gpu/GpuTypes.h"

#include <cstdint>
#include <optional>

namespace Varnoth::Test
{

// One raster pass as AddFieldSceneDrawPass makes it.
struct FFieldSceneReferencePass
{
    Gpu::FIntRect Viewport;
    std::optional<Gpu::FIntRect> Scissor;
    std::uint32_t FirstPass = 0;
    std::uint32_t EndPass = 0xFFFFFFFFu;
};

// Draws draw passes [FirstPass, EndPass) of the frame into the picture (RGBA8, row by row, its alpha kept)
// over a depth-stencil target cleared to depth 0 and stencil 0 (when the frame is depth sorted).
void DrawFieldSceneReferencePass(FRgbaImage& target, const FFieldSceneStatic& scene,
                                 const FFieldSceneFrame& frame, const FVram* vram,
                                 const FFieldSceneReferencePass& pass);

// The whole scene of a w x h rectangle as AddFieldScenePasses draws it without anti-aliasing and without a
// wave: cleared to the frame's background, then every draw pass within the frame's scissor.
FRgbaImage DrawFieldSceneReference(const FFieldSceneStatic& scene, const FFieldSceneFrame& frame,
                                   const FVram* vram, Gpu::FIntPoint size);

} // namespace Varnoth::Test
