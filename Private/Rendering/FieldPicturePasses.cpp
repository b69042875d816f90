/*
 * Draws textured triangle meshes into a render target, with one raster pass in the render graph
 * for a draw. The three entry points that take a draw, a mesh or a plain copy end the same way:
 * CreateFieldPictureBuffers copies vertices and shades into graph buffers, and
 * AddFieldPictureRasterPass adds the pass from a filled FFieldPictureRasterInput. The pass body
 * runs later, with the graph; there the shaders are looked up, the resources resolved and the draw
 * issued. Input that has nothing to draw adds no pass and reports no error, while a fault inside
 * the pass is returned to the graph.
 */
#include "Private/Rendering/FieldPicturePasses.h"

#include "Private/Rendering/ModuleShaders.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Varnoth
{
namespace
{

// This is the vertex buffer's stride at creation and the draw's range stride later. BytesOf copies
// the vertices as raw bytes, so both uses need it to be the exact size of one element.
constexpr std::uint32_t VertexBytes = sizeof(FFieldPictureVertex);
constexpr std::uint32_t ShadeBytes = sizeof(float);
static_assert(VertexBytes == 16, "a field picture vertex is one float4");

// The blend of a pass mode: red, green and blue written, alpha kept. Modes past the table draw as mode 0.
Gpu::FBlendState BlendOfMode(std::uint8_t mode)
{
    Gpu::FBlendState blend;
    blend.WriteMask = Gpu::ColourWriteRgb;
    // BlackTransparent has no branch here because it does not blend: its black texels are dropped
    // by the pixel shader, which is told through bBlackIsTransparent.
    if (mode == FieldPictureMode::Additive)
    {
        blend.Enabled = true;
        blend.ColourDestination = Gpu::EBlendFactor::One;
    }
    else if (mode == FieldPictureMode::Mix)
    {
        blend.Enabled = true;
        blend.ColourSource = Gpu::EBlendFactor::SourceAlpha;
        blend.ColourDestination = Gpu::EBlendFactor::InverseSourceAlpha;
    }
    return blend;
}

// The elements a graph buffer holds.
std::uint64_t ElementsOf(const Gpu::FRdgBuffer* buffer)
{
    if (!buffer || buffer->GetDesc().Stride == 0)
        return 0;
    return buffer->GetDesc().Bytes / buffer->GetDesc().Stride;
}

// The scissor held to the target: a rectangle reaching past it draws only where it overlaps, an upside
// down one draws nothing.
Gpu::FIntRect ScissorWithin(const Gpu::FIntRect& rect, Gpu::FIntPoint extent)
{
    // The minimum is clamped first because it is the lower bound for the maximum, which therefore
    // never falls below it. In a target 100 wide, left 50 and right 20 become 50 and 50, a
    // rectangle without width; left -10 and right 130 become 0 and 100.
    Gpu::FIntRect out;
    out.Min.X = std::clamp(rect.Min.X, 0, extent.X);
    out.Min.Y = std::clamp(rect.Min.Y, 0, extent.Y);
    out.Max.X = std::clamp(rect.Max.X, out.Min.X, extent.X);
    out.Max.Y = std::clamp(rect.Max.Y, out.Min.Y, extent.Y);
    return out;
}

// The elements' bytes, made once and handed to the graph, which uploads them from there.
template <class T> std::vector<std::uint8_t> BytesOf(std::span<const T> elements)
{
    std::vector<std::uint8_t> bytes(elements.size_bytes());
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(bytes.data(), elements.data(), bytes.size());
    return bytes;
}

} // namespace

FFieldPictureBuffers CreateFieldPictureBuffers(Gpu::FRenderGraphBuilder& graph,
                                               std::span<const FFieldPictureVertex> vertices,
                                               std::span<const float> shades)
{
    FFieldPictureBuffers out;
    out.Vertices = graph.CreateStructuredBuffer("FieldPictureVertices", VertexBytes, BytesOf(vertices));
    // An empty mesh takes the single shade too, so that the shade buffer is never empty.
    out.Shaded = !vertices.empty() && shades.size() == vertices.size();
    if (out.Shaded)
        out.Shades = graph.CreateStructuredBuffer("FieldPictureShades", ShadeBytes, BytesOf(shades));
    else
    {
        // A local is enough here, since BytesOf copies it before the graph gets the bytes.
        const float one = 1.0f;
        out.Shades = graph.CreateStructuredBuffer("FieldPictureShades", ShadeBytes,
                                                  BytesOf(std::span<const float>(&one, 1)));
    }
    return out;
}

void AddFieldPictureRasterPass(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source,
                               Gpu::FRdgTexture* target, const FFieldPictureRasterInput& input)
{
    if (!source || !target || !input.Vertices || !input.Shades)
        return;
    const Gpu::FIntPoint extent = input.TargetExtent;
    if (extent.X <= 0 || extent.Y <= 0)
        return;
    // Whole triangles of the vertices the buffer holds; a shade buffer shorter than them is not read.
    const std::uint64_t vertices = std::min<std::uint64_t>(input.VertexCount, ElementsOf(input.Vertices));
    // The division drops an incomplete last triangle: 8 vertices give 2 triangles, so 6 vertices
    // are drawn.
    const auto triangles = static_cast<std::uint32_t>(vertices / 3);
    if (triangles == 0)
        return;
    const std::uint32_t vertexCount = triangles * 3;
    // The caller's flag alone is not trusted: with 6 vertices and the one-element buffer that
    // CreateFieldPictureBuffers makes for an unshaded mesh, 1 is less than 6 and the draw stays
    // unshaded. The buffer is bound either way, so it must exist.
    const bool shaded = input.Shaded && ElementsOf(input.Shades) >= vertexCount;

    // The parameter blocks come from the graph, not the stack, because the pass keeps pointers to
    // them and reads them after this function has returned.
    auto* passParameters = graph.AllocParameters<FFieldPicturePassParameters>();
    passParameters->Vertices = input.Vertices;
    passParameters->Shades = input.Shades;
    passParameters->Source = source;
    passParameters->RenderTargets[0] = {target,
                                        input.ClearTarget ? Gpu::ELoadAction::Clear : Gpu::ELoadAction::Load};

    auto* vertexParameters = graph.AllocParameters<FFieldPictureVS::FParameters>();
    vertexParameters->Vertices = input.Vertices;
    vertexParameters->Placement = {input.Placement[0], input.Placement[1], input.Placement[2],
                                   input.Placement[3]};
    vertexParameters->SourcePlacement = {input.SourcePlacement[0], input.SourcePlacement[1],
                                         input.SourcePlacement[2], input.SourcePlacement[3]};
    vertexParameters->TargetSize = {static_cast<float>(extent.X), static_cast<float>(extent.Y)};
    vertexParameters->Shades = input.Shades;
    vertexParameters->bShaded = shaded ? 1u : 0u;

    auto* pixelParameters = graph.AllocParameters<FFieldPicturePS::FParameters>();
    pixelParameters->Source = source;
    pixelParameters->SourceSampler = &Gpu::BilinearClampSampler();
    pixelParameters->ColorScale = input.ColorScale;
    pixelParameters->bBlackIsTransparent = input.Mode == FieldPictureMode::BlackTransparent ? 1u : 0u;
    // Mix depends on this value and the blend factors together: with source alpha 0.5, a source of
    // 0.8 over a destination of 0.2 gives 0.4 + 0.1 = 0.5. Changing one without the other changes
    // the mix.
    pixelParameters->OutputAlpha = input.Mode == FieldPictureMode::Mix ? 0.5f : 1.0f;

    const Gpu::FBlendState blend = BlendOfMode(input.Mode);
    const bool scissor = input.Scissor;
    // The extent is known to be positive here, which the clamps need for their bounds to be in
    // order. The result is unused when the scissor is off.
    const Gpu::FIntRect scissorRect = ScissorWithin(input.ScissorRect, extent);
    // Everything taken from the input is captured by value, as the callers' input structures are
    // locals that are gone when the pass runs. The graph is captured by reference and must outlive
    // its passes.
    graph.AddPass(
        "FieldPicture",
        [&graph, passParameters, vertexParameters, pixelParameters, blend, scissor, scissorRect, extent,
         vertexCount](Gpu::FRhiCommandList& list) -> FOptionalError
        {
            TResult<Gpu::FShaderMap::FPair> shaders =
                list.Shaders().FindPair(FFieldPictureVS::Declaration(), FFieldPicturePS::Declaration());
            if (!shaders)
                return std::move(shaders).Error();
            const Gpu::FGpuShader* vertex = shaders->Vertex;
            const Gpu::FGpuShader* pixel = shaders->Pixel;
            const Gpu::FShaderBindingLayout* vertexLayout = shaders->VertexLayout;
            const Gpu::FShaderBindingLayout* pixelLayout = shaders->PixelLayout;
            TResult<Gpu::FGpuTexture*> output = graph.Resolve(passParameters->RenderTargets[0].Texture);
            if (!output)
                return std::move(output).Error();
            TResult<Gpu::FGpuBuffer*> buffer = graph.Resolve(passParameters->Vertices);
            if (!buffer)
                return std::move(buffer).Error();

            Gpu::FDrawCall draw;
            draw.VertexShader = vertex;
            draw.PixelShader = pixel;
            if (FOptionalError error =
                    Gpu::BindShaderParameters(graph, *vertexLayout, vertexParameters, draw))
                return error;
            if (FOptionalError error = Gpu::BindShaderParameters(graph, *pixelLayout, pixelParameters, draw))
                return error;
            // The target is cleared here, once, when the pass asks for it.
            if (passParameters->RenderTargets[0].Load == Gpu::ELoadAction::Clear)
                if (FOptionalError error = list.Device().ClearTexture(**output, (*output)->GetDesc().Clear))
                    return error;
            draw.ColourTargets[0] = *output;
            // The viewport is the whole target, not the scissor rectangle, because the placement
            // puts vertices in target pixels. Its extent must match the TargetSize given to the
            // vertex shader.
            draw.Viewport = {{0, 0}, extent};
            draw.ScissorEnabled = scissor;
            draw.Scissor = scissorRect;
            draw.Blend = blend;
            draw.FirstVertex = 0;
            draw.VertexCount = vertexCount;
            draw.InstanceCount = 1;
            draw.RangeSource = *buffer;
            draw.RangeStride = VertexBytes;
            return list.Device().Draw(draw);
        });
}

void AddFieldPictureDraw(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target,
                         const FFieldPictureDraw& draw)
{
    if (!source || !target || !draw.Vertices || draw.VertexCount < 3)
        return;
    const std::span<const FFieldPictureVertex> vertices(draw.Vertices, draw.VertexCount);
    const std::span<const float> shades =
        draw.Shades ? std::span<const float>(draw.Shades, draw.ShadeCount) : std::span<const float>();
    // The arrays are copied into the graph here, so the caller needs to keep them only until this
    // function returns. A shade count other than the vertex count leaves the mesh unshaded.
    const FFieldPictureBuffers buffers = CreateFieldPictureBuffers(graph, vertices, shades);

    FFieldPictureRasterInput input;
    input.Vertices = buffers.Vertices;
    input.Shades = buffers.Shades;
    input.TargetExtent = target->GetDesc().Extent;
    input.VertexCount = draw.VertexCount;
    input.Shaded = buffers.Shaded;
    input.Placement = draw.Placement;
    input.SourcePlacement = draw.SourcePlacement;
    input.ColorScale = draw.ColorScale;
    input.Mode = draw.Mode;
    input.ClearTarget = draw.ClearTarget != 0;
    input.Scissor = draw.Scissor != 0;
    input.ScissorRect = {{draw.ScissorRect[0], draw.ScissorRect[1]},
                         {draw.ScissorRect[2], draw.ScissorRect[3]}};
    AddFieldPictureRasterPass(graph, source, target, input);
}

namespace
{

// One pass over `rect`, the target loaded, colour scale 1.
void AddPassOverRect(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target,
                     const Gpu::FIntRect& rect, std::span<const FFieldPictureVertex> vertices,
                     std::span<const float> shades, std::uint8_t mode, const std::array<float, 4>& placement,
                     const std::array<float, 4>& sourcePlacement)
{
    // A mesh past what one draw counts is drawn up to that count.
    if (vertices.size() > 0xFFFFFFFFu)
        vertices = vertices.first(0xFFFFFFFFu);
    const FFieldPictureBuffers buffers = CreateFieldPictureBuffers(graph, vertices, shades);
    FFieldPictureRasterInput input;
    input.Vertices = buffers.Vertices;
    input.Shades = buffers.Shades;
    input.TargetExtent = target->GetDesc().Extent;
    input.VertexCount = static_cast<std::uint32_t>(vertices.size());
    input.Shaded = buffers.Shaded;
    input.Placement = placement;
    input.SourcePlacement = sourcePlacement;
    input.ColorScale = 1.0f;
    input.Mode = mode;
    // With the viewport on the whole target, the scissor alone keeps a mesh that reaches past the
    // rectangle off the pixels around it.
    input.Scissor = true;
    input.ScissorRect = rect;
    AddFieldPictureRasterPass(graph, source, target, input);
}

} // namespace

void AddFieldPicturePasses(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source,
                           const FFieldPictureData& mesh, Gpu::FRdgTexture* target, const Gpu::FIntRect& rect)
{
    if (!source || !target || mesh.Vertices.empty())
        return;
    // In 64 bits: an upside-down rectangle of extreme corners must not wrap round to a wide one.
    const std::int64_t width = std::int64_t{rect.Max.X} - rect.Min.X;
    const std::int64_t height = std::int64_t{rect.Max.Y} - rect.Min.Y;
    if (width < 1 || height < 1)
        return;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // The console picture scaled to the rectangle's height (h / 224), and half the width left over.
    const float scale = h * 0.004464286f;
    // The second term is half the scaled console width, 160 / 224 of the height. For a rectangle
    // 800 x 448 with its left at 100, the scale is 2 and the offset 400 - 320 = 80, so console x 0
    // lands at 180 and x 320 at 820. In a rectangle narrower than the scaled picture the offset is
    // negative, and the scissor cuts both sides.
    const float offsetX = w * 0.5f - h * 0.71428573f;
    // The source placement is the same mapping divided by the rectangle's size, without its
    // corner, so an undisplaced texture point samples the source where the vertex lies in the
    // rectangle. In the 800 x 448 case, u 0 gives 80 / 800 = 0.1, u 320 gives 0.9 and v 224 gives
    // 1.
    AddPassOverRect(graph, source, target, rect, mesh.Vertices, mesh.Shades, mesh.MeshKind,
                    {scale, scale, static_cast<float>(rect.Min.X) + offsetX, static_cast<float>(rect.Min.Y)},
                    {scale / w, scale / h, offsetX / w, 0.0f});
}

void AddFieldPictureCopyPass(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source,
                             Gpu::FRdgTexture* target, const Gpu::FIntRect& rect)
{
    if (!source || !target)
        return;
    // In 32 bits, a left of 2,000,000,000 and a right of -2,000,000,000 would wrap to a width of
    // 294,967,296 and pass the check below.
    const std::int64_t width = std::int64_t{rect.Max.X} - rect.Min.X;
    const std::int64_t height = std::int64_t{rect.Max.Y} - rect.Min.Y;
    if (width < 1 || height < 1)
        return;
    // Position and texture point are equal at each corner of this unit square, so the placement
    // alone stretches it over the rectangle while the source placement stays the identity.
    static constexpr std::array<FFieldPictureVertex, 4> corners{{{0.0f, 0.0f, 0.0f, 0.0f},
                                                                 {1.0f, 0.0f, 1.0f, 0.0f},
                                                                 {0.0f, 1.0f, 0.0f, 1.0f},
                                                                 {1.0f, 1.0f, 1.0f, 1.0f}}};
    // The draw has no index buffer, so the two triangles repeat the corners of their shared
    // diagonal, 1 and 2.
    const std::array<FFieldPictureVertex, 6> vertices{corners[0], corners[1], corners[2],
                                                      corners[1], corners[3], corners[2]};
    AddPassOverRect(graph, source, target, rect, vertices, {}, FieldPictureMode::Opaque,
                    {static_cast<float>(width), static_cast<float>(height), static_cast<float>(rect.Min.X),
                     static_cast<float>(rect.Min.Y)},
                    {1.0f, 1.0f, 0.0f, 0.0f});
}

} // namespace Varnoth
