#pragma once

// The field picture passes: a mesh of textured, optionally shaded triangles drawn from one source texture
// into a render target with FFieldPictureVS / FFieldPicturePS. The field scene draws its screen wave with
// them (a mesh whose texture points are the undisplaced scene). Vertices are (x, y, u, v): a vertex lands
// at (x * Placement.x + Placement.z, y * Placement.y + Placement.w) target pixels and samples the source
// at (u * SourcePlacement.x + SourcePlacement.z, v * SourcePlacement.y + SourcePlacement.w) in normalised
// coordinates. Render thread.

#include "platform/Gpu/RenderGraph.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

using FFieldPictureVertex = std::array<float, 4>;

// The pass modes.
namespace FieldPictureMode
{
inline constexpr std::uint8_t Opaque = 0;           // no blending
inline constexpr std::uint8_t BlackTransparent = 1; // no blending, black texels discarded
inline constexpr std::uint8_t Additive = 2;         // source + destination
inline constexpr std::uint8_t Mix = 3;              // an even mix: source alpha 0.5
} // namespace FieldPictureMode

// A complete draw of the field picture shaders.
struct FFieldPictureDraw
{
    const FFieldPictureVertex* Vertices = nullptr;
    std::uint32_t VertexCount = 0;
    std::array<float, 4> Placement{1.0f, 1.0f, 0.0f, 0.0f};       // x scale, y scale, x offset, y offset
    std::array<float, 4> SourcePlacement{1.0f, 1.0f, 0.0f, 0.0f}; // u scale, v scale, u offset, v offset
    float ColorScale = 1.0f;
    const float* Shades = nullptr; // one per vertex, or the mesh is drawn unshaded
    std::uint32_t ShadeCount = 0;
    std::uint8_t Mode = FieldPictureMode::Opaque;
    std::uint8_t ClearTarget = 0; // cleared to its clear colour before drawing, instead of kept
    std::uint8_t Scissor = 0;
    std::array<std::int32_t, 4> ScissorRect{}; // left, top, right, bottom
};

// What one raster pass draws, its buffers already in the graph.
struct FFieldPictureRasterInput
{
    Gpu::FRdgBuffer* Vertices = nullptr; // "FieldPictureVertices", 16 bytes an element
    Gpu::FRdgBuffer* Shades = nullptr;   // "FieldPictureShades", 4 bytes an element
    Gpu::FIntPoint TargetExtent;
    std::uint32_t VertexCount = 0;
    bool Shaded = false;
    std::array<float, 4> Placement{1.0f, 1.0f, 0.0f, 0.0f};
    std::array<float, 4> SourcePlacement{1.0f, 1.0f, 0.0f, 0.0f};
    float ColorScale = 1.0f;
    std::uint8_t Mode = FieldPictureMode::Opaque;
    bool ClearTarget = false;
    bool Scissor = false;
    Gpu::FIntRect ScissorRect;
};

// A mesh of the field picture as the battle picture builder hands it over: vertices in pixels of the
// 320 x 224 console picture, one shade a vertex (1.0 leaves the texels unchanged; another count draws the
// mesh unshaded) and the mesh kind, which is the pass mode it draws with.
struct FFieldPictureData
{
    std::vector<FFieldPictureVertex> Vertices;
    std::vector<float> Shades;
    std::uint8_t MeshKind = FieldPictureMode::Opaque;
};

// The vertex buffer, and the shade buffer (the shades when there is one per vertex, else one 1.0 and
// Shaded false), copied into the graph.
struct FFieldPictureBuffers
{
    Gpu::FRdgBuffer* Vertices = nullptr;
    Gpu::FRdgBuffer* Shades = nullptr;
    bool Shaded = false;
};
FFieldPictureBuffers CreateFieldPictureBuffers(Gpu::FRenderGraphBuilder& graph,
                                               std::span<const FFieldPictureVertex> vertices,
                                               std::span<const float> shades);

// One raster pass: VertexCount / 3 triangles over the whole target's viewport.
void AddFieldPictureRasterPass(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target,
                               const FFieldPictureRasterInput& input);
// The draw as given.
void AddFieldPictureDraw(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target,
                         const FFieldPictureDraw& draw);

// The mesh over `rect` of the target: the 320 x 224 console picture fitted to the rectangle's height and
// centred across it, the source taken to cover the rectangle exactly, drawn in the mesh kind's mode and
// held to the rectangle. Nothing is drawn without a source, for a rectangle under one pixel wide or high
// or for a mesh without vertices.
void AddFieldPicturePasses(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source,
                           const FFieldPictureData& mesh, Gpu::FRdgTexture* target,
                           const Gpu::FIntRect& rect);
// The whole source stretched over `rect` of the target (mode 0, held to the rectangle); nothing without a
// source or for an empty rectangle.
void AddFieldPictureCopyPass(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source,
                             Gpu::FRdgTexture* target, const Gpu::FIntRect& rect);

} // namespace Varnoth
