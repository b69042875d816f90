#include "Private/Rendering/FieldPicturePasses.h"

namespace Varnoth
{

FFieldPictureBuffers CreateFieldPictureBuffers(Gpu::FRenderGraphBuilder& graph,
                                               std::span<const FFieldPictureVertex> vertices,
                                               std::span<const float> shades)
{
    (void)graph;
    (void)vertices;
    (void)shades;
    return {};
}

void AddFieldPictureRasterPass(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target,
                               const FFieldPictureRasterInput& input)
{
    (void)graph;
    (void)source;
    (void)target;
    (void)input;
}

void AddFieldPictureDraw(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target,
                         const FFieldPictureDraw& draw)
{
    (void)graph;
    (void)source;
    (void)target;
    (void)draw;
}

} // namespace Varnoth
