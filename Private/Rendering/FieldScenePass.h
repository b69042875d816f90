#pragma once

// The field scene pass: the scene arrays of one picture (core/graphics/FieldScene.h) uploaded and drawn as
// real polygons into a rectangle of an output texture through the render graph: an offscreen colour
// target of the rectangle's size (four samples under "msaa", twice the size under "supersampling"), a
// depth-stencil target when depth sorted, the screen wave drawn halfway with the field picture pass, and
// a resolve into the output. The further scene layers of the battle and arena pictures are drawn straight
// onto a target. The pass's fixed states (blend, depth-stencil, sub-passes by depth variant, entry
// margins) are data here. Render thread.

#include "Private/Rendering/VramTexture.h"
#include "core/graphics/FieldScene.h"
#include "platform/Gpu/RenderGraph.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

// What a picture lends the scene: the GPU copy of its video memory (with its upscaled copies and its
// texture replacements).
struct FFieldSceneResources
{
    FVramTexture* Vram = nullptr;
};

// The release command of the pooled static buffers (FFieldSceneStatic::GpuBuffers), which the scene passes
// make with the render queue of the video-memory texture on their first upload.
inline constexpr const char* ReleaseFieldSceneBuffersCommand = "ReleaseFieldSceneBuffers";

// The seven buffers of one scene draw.
struct FFieldSceneBuffers
{
    Gpu::FRdgBuffer* Corners = nullptr;
    Gpu::FRdgBuffer* DynamicCorners = nullptr;
    Gpu::FRdgBuffer* Order = nullptr;
    Gpu::FRdgBuffer* Objects = nullptr;
    Gpu::FRdgBuffer* Colors = nullptr;
    Gpu::FRdgBuffer* Polygons = nullptr;
    Gpu::FRdgBuffer* DynamicPolygons = nullptr;
};

// The scene into `rectangle` (left, top, right, bottom) of the output; nothing for an empty rectangle.
void AddFieldScenePasses(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                         const FFieldSceneResources& resources, const FFieldSceneFrame& frame,
                         Gpu::FRdgTexture* output, const std::array<std::int32_t, 4>& rectangle);
// Every draw pass of the frame straight onto the target (loaded, no scissor, no resolve); nothing for an
// empty rectangle or a frame without draw passes.
void AddFieldSceneLayerPasses(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                              const FFieldSceneResources& resources, const FFieldSceneFrame& frame,
                              Gpu::FRdgTexture* target, const std::array<std::int32_t, 4>& rectangle);

FFieldSceneBuffers CreateFieldSceneBuffers(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                                           const FFieldSceneFrame& frame, Gpu::FIntPoint targetSize);
// One raster pass drawing draw passes [firstPass, endPass) into the target (resolved into resolveTarget
// when the target has several samples).
void AddFieldSceneDrawPass(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                           const FFieldSceneResources& resources, const FFieldSceneFrame& frame,
                           const FFieldSceneBuffers& buffers, Gpu::FRdgTexture* target,
                           Gpu::FRdgTexture* resolveTarget, const Gpu::FIntRect& viewport, bool clear,
                           std::uint32_t firstPass, std::uint32_t endPass,
                           const std::optional<Gpu::FIntRect>& scissor);

// The pure parts, for the pass and its tests.

// min(width / height, 2.3333333) * 0.7 when the height is at least 1 and that is above 1, else 1.
float FieldWideViewFactor(Gpu::FIntPoint targetSize) noexcept;
// The adjusted copies of Objects and DynamicCorners; false (copies untouched) when it does not apply.
bool ApplyWideView(const FFieldSceneFrame& frame, float factor, std::vector<FFieldObjectRow>& objectsOut,
                   std::vector<FFieldCorner>& cornersOut);
// The scissor of a scene of w x h pixels: the draw area when partial, narrowed to the 7 : 3 band in a wide
// view; none when it is the whole scene.
std::optional<Gpu::FIntRect> FieldSceneScissor(const FFieldSceneFrame& frame, std::int32_t width,
                                               std::int32_t height) noexcept;

// One sub-pass of a draw pass: its depth-stencil state, stencil reference and shadow heights.
struct FFieldSubPass
{
    const Gpu::FDepthStencilState* State = nullptr;
    std::uint32_t Reference = 0;
    std::array<float, 2> ShadowHeights{};
};
// The one or two sub-passes of a draw pass; the count.
std::uint32_t FieldSceneSubPasses(const FFieldSceneDrawPass& pass, bool depthSorted, bool floorExists,
                                  std::array<FFieldSubPass, 2>& out) noexcept;
const Gpu::FBlendState& FieldSceneBlendState(const FFieldSceneDrawPass& pass) noexcept;
float FieldSceneEntryMargin(std::uint8_t group, std::uint8_t depthVariant) noexcept;
// The vertex shader's projection scale for a viewport: (H * vh / (112 * vw), H / 112).
std::array<float, 2> FieldSceneProjectionScale(float projectionDistance, Gpu::FIntPoint viewport) noexcept;
// The screen wave's vertices for a scene of w x h pixels: a quad over the whole scene mapping every point to
// itself, then the frame's wave grid (its wide grid, faded out near the scene's sides, when the scene is
// wider than 10 : 7 and the frame has one).
std::vector<FFieldWaveVertex> FieldSceneWaveVertices(const FFieldSceneFrame& frame, std::int32_t width,
                                                     std::int32_t height);

} // namespace Varnoth
