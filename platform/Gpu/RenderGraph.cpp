/*
 * Gathers passes and runs them in order on Execute. Textures and buffers made by the graph are
 * only handles until Resolve is first asked for them; it then takes a texture from the pool or
 * creates the buffer, and keeps it for later passes. The Add functions store lambdas that resolve
 * their handles and call the device, and the full-screen pass also turns its parameter struct into
 * a draw through BindShaderParameters. Those lambdas hold the graph and the handles by address, so
 * the graph must live until Execute is done.
 */
#include "platform/Gpu/RenderGraph.h"

#include <cstring>

namespace Varnoth::Gpu
{

FRenderGraphBuilder::FRenderGraphBuilder(FRhiCommandList& commandList) : List(&commandList) {}

FRdgTexture* FRenderGraphBuilder::CreateTexture(const FGpuTextureDesc& desc)
{
    // A deque keeps earlier elements in place as it grows, so handles already given out stay valid
    // until the graph goes. Rhi stays null here, which tells Resolve to ask the pool on first use.
    FRdgTexture& texture = Textures.emplace_back();
    texture.Desc = desc;
    return &texture;
}

FRdgTexture* FRenderGraphBuilder::RegisterExternalTexture(const FPooledRenderTargetRef& target)
{
    if (!target)
        return nullptr;
    FRdgTexture& texture = Textures.emplace_back();
    texture.Desc = target->GetDesc();
    texture.Pooled = target;
    // With Rhi set, Resolve returns this texture without asking the pool; the stored reference
    // keeps the raw pointer valid.
    texture.Rhi = target->GetTexture().get();
    return &texture;
}

FRdgTexture* FRenderGraphBuilder::RegisterExternalTexture(const FGpuTextureRef& external)
{
    if (!external)
        return nullptr;
    FRdgTexture& texture = Textures.emplace_back();
    texture.Desc = external->GetDesc();
    texture.External = external;
    texture.Rhi = external.get();
    return &texture;
}

FRdgBuffer* FRenderGraphBuilder::CreateStructuredBuffer(std::string name, std::uint32_t stride,
                                                        std::vector<std::uint8_t> data)
{
    FRdgBuffer& buffer = Buffers.emplace_back();
    // The size is read before the next line moves the data away. Twelve elements of 16 bytes give
    // a size of 192 and a stride of 16.
    buffer.Desc = {std::move(name), data.size(), stride};
    buffer.Data = std::move(data);
    return &buffer;
}

FRdgBuffer* FRenderGraphBuilder::RegisterExternalBuffer(const FGpuBufferRef& external)
{
    if (!external)
        return nullptr;
    FRdgBuffer& buffer = Buffers.emplace_back();
    buffer.Desc = external->GetDesc();
    buffer.Buffer = external;
    return &buffer;
}

void FRenderGraphBuilder::AddPass(std::string name, FPassFunction execute)
{
    Names.push_back(std::move(name));
    // Only stored: whatever the function holds by pointer or reference must stay valid until
    // Execute calls it.
    Passes.push_back(std::move(execute));
}

void FRenderGraphBuilder::QueueTextureExtraction(FRdgTexture* texture, FPooledRenderTargetRef* out)
{
    // A null on either side is ignored. Otherwise out is written at the end of Execute, so it must
    // still exist then.
    if (texture && out)
        Extractions.emplace_back(texture, out);
}

TResult<FGpuTexture*> FRenderGraphBuilder::Resolve(FRdgTexture* texture)
{
    // A null handle is a success with a null texture, so the caller decides whether that is a
    // fault: a colour target may be null, a copy's source may not.
    if (!texture)
        return static_cast<FGpuTexture*>(nullptr);
    if (!texture->Rhi)
    {
        TResult<FPooledRenderTargetRef> pooled = List->Pool().FindFreeElement(List->Device(), texture->Desc);
        if (!pooled)
            return std::move(pooled).Error();
        // The graph holds this reference until it is destroyed, so later passes get the same
        // texture and see what earlier ones wrote.
        texture->Pooled = std::move(*pooled);
        texture->Rhi = texture->Pooled->GetTexture().get();
    }
    return texture->Rhi;
}

TResult<FGpuBuffer*> FRenderGraphBuilder::Resolve(FRdgBuffer* buffer)
{
    if (!buffer)
        return static_cast<FGpuBuffer*>(nullptr);
    if (!buffer->Buffer)
    {
        TResult<FGpuBufferRef> made = List->Device().CreateBuffer(buffer->Desc, buffer->Data);
        if (!made)
            return std::move(made).Error();
        buffer->Buffer = std::move(*made);
    }
    return buffer->Buffer.get();
}

FOptionalError FRenderGraphBuilder::Execute()
{
    FOptionalError first;
    for (std::size_t i = 0; i < Passes.size(); ++i)
    {
        FOptionalError error = Passes[i](*List);
        // A fault does not stop the passes after it; only the first is reported. A copy pass
        // without a source gives "pass CopyTexture: copy lacks its source".
        if (error && !first)
            first = MakeError("pass ", Names[i], ": ", *error);
    }
    for (auto& [texture, out] : Extractions)
    {
        // A texture that no pass used is made now, so the caller still gets a target, though no
        // pass has written to it. After a fault it is not made, and out keeps what it held.
        if (!texture->Rhi && !first)
            if (TResult<FGpuTexture*> made = Resolve(texture); !made)
                first = std::move(made).Error();
        if (texture->Pooled)
            *out = texture->Pooled;
        else if (texture->External)
            *out = std::make_shared<FPooledRenderTarget>(texture->External);
    }
    Passes.clear();
    Extractions.clear();
    return first;
}

FOptionalError BindShaderParameters(FRenderGraphBuilder& graph, const FShaderBindingLayout& layout,
                                    const void* parameters, FDrawCall& draw)
{
    const auto* bytes = static_cast<const std::uint8_t*>(parameters);
    // The layout gives only byte offsets, so the variable passed in must have the member's exact
    // type: its size decides how many bytes are copied.
    const auto read = [bytes](std::uint32_t offset, auto& value)
    { std::memcpy(&value, bytes + offset, sizeof value); };

    // The struct's first sampler, for its float textures; integer textures are only fetched.
    FSamplerState sampler = PointClampSampler();
    for (const FShaderBoundMember& member : layout.Samplers)
    {
        const FSamplerState* state = nullptr;
        read(member.StructOffset, state);
        // Null samplers are passed over: null, null, S picks S, and a struct with none set keeps
        // point clamping.
        if (state)
        {
            sampler = *state;
            break;
        }
    }
    for (const FShaderBoundMember& member : layout.Textures)
    {
        const FGpuTexture* texture = nullptr;
        if (member.Kind == EShaderMemberKind::GraphTexture)
        {
            FRdgTexture* graphTexture = nullptr;
            read(member.StructOffset, graphTexture);
            TResult<FGpuTexture*> resolved = graph.Resolve(graphTexture);
            if (!resolved)
                return std::move(resolved).Error();
            texture = *resolved;
        }
        else
            read(member.StructOffset, texture);
        // An absent texture counts as not integer and is still pushed with a null pointer, so its
        // slot stays listed in the draw.
        const bool integer = texture && IsIntegerFormat(texture->GetDesc().Format);
        draw.Textures.push_back({member.Slot, texture, integer ? PointClampSampler() : sampler});
    }
    for (const FShaderBoundMember& member : layout.Buffers)
    {
        FRdgBuffer* graphBuffer = nullptr;
        read(member.StructOffset, graphBuffer);
        // Unlike a texture, a buffer may not be left null.
        if (!graphBuffer)
            return MakeError("parameter ", member.Name, " of ", layout.Struct->Name, " holds no buffer");
        TResult<FGpuBuffer*> resolved = graph.Resolve(graphBuffer);
        if (!resolved)
            return std::move(resolved).Error();
        draw.Buffers.push_back({member.Slot, *resolved});
    }
    if (layout.BlockSize > 0)
        draw.UniformBlocks.push_back({layout.BlockBinding, PackUniformBlock(layout, parameters)});
    // A negative offset means the struct has no render targets, and must be ruled out before the
    // cast to unsigned.
    if (layout.RenderTargetsOffset >= 0)
    {
        FRenderTargetBindings targets;
        read(static_cast<std::uint32_t>(layout.RenderTargetsOffset), targets);
        for (std::size_t i = 0; i < MaxColourTargets; ++i)
        {
            // Unused slots resolve to null and keep their index: targets at 0 and 2 leave 1 null.
            TResult<FGpuTexture*> resolved = graph.Resolve(targets.Colour[i].Texture);
            if (!resolved)
                return std::move(resolved).Error();
            draw.ColourTargets[i] = *resolved;
            // The clear value the graph was asked for: a pooled texture of the same shape may have been
            // made with another.
            if (*resolved && targets.Colour[i].Load == ELoadAction::Clear)
                if (FOptionalError error = graph.CommandList().Device().ClearTexture(
                        **resolved, targets.Colour[i].Texture->GetDesc().Clear))
                    return error;
        }
        TResult<FGpuTexture*> depth = graph.Resolve(targets.DepthStencil.Texture);
        if (!depth)
            return std::move(depth).Error();
        draw.DepthTarget = *depth;
        // Like the colour clears, this happens before the caller issues the draw and takes no
        // account of its viewport.
        if (*depth && targets.DepthStencil.Load == ELoadAction::Clear)
            if (FOptionalError error = graph.CommandList().Device().ClearTexture(
                    **depth, targets.DepthStencil.Texture->GetDesc().Clear))
                return error;
    }
    return std::nullopt;
}

void AddClearRenderTargetPass(FRenderGraphBuilder& graph, FRdgTexture* texture, const FClearValue& value)
{
    graph.AddPass("ClearRenderTarget",
                  [&graph, texture, value](FRhiCommandList& list) -> FOptionalError
                  {
                      TResult<FGpuTexture*> resolved = graph.Resolve(texture);
                      if (!resolved)
                          return std::move(resolved).Error();
                      // Resolve reports a null handle as success, so the pointer needs its own
                      // test before it is dereferenced.
                      if (!*resolved)
                          return MakeError("clear has no texture");
                      return list.Device().ClearTexture(**resolved, value);
                  });
}

void AddClearRenderTargetPass(FRenderGraphBuilder& graph, FRdgTexture* texture, const FClearValue& value,
                              const FIntRect& rect)
{
    graph.AddPass("ClearRenderTarget",
                  [&graph, texture, value, rect](FRhiCommandList& list) -> FOptionalError
                  {
                      TResult<FGpuTexture*> resolved = graph.Resolve(texture);
                      if (!resolved)
                          return std::move(resolved).Error();
                      if (!*resolved)
                          return MakeError("clear has no texture");
                      return list.Device().ClearTexture(**resolved, value, rect);
                  });
}

void AddDrawTexturePass(FRenderGraphBuilder& graph, FRdgTexture* input, const FIntRect& inputRect,
                        FRdgTexture* output, const FIntRect& outputRect)
{
    graph.AddPass(
        "DrawTexture",
        [&graph, input, inputRect, output, outputRect](FRhiCommandList& list) -> FOptionalError
        {
            TResult<FGpuTexture*> from = graph.Resolve(input);
            if (!from)
                return std::move(from).Error();
            TResult<FGpuTexture*> to = graph.Resolve(output);
            if (!to)
                return std::move(to).Error();
            if (!*from || !*to)
                return MakeError("draw of a texture lacks its ", *from ? "output" : "input");
            const FIntPoint size{inputRect.Width(), inputRect.Height()};
            // Input (10,20)-(110,70) and output (0,0)-(100,50) are both 100 by 50, so equal
            // formats lead to a copy from (10,20) to (0,0). An output of 200 by 100, another
            // format, or one texture on both sides goes to the stretch instead.
            if (size == FIntPoint{outputRect.Width(), outputRect.Height()} &&
                (*from)->GetDesc().Format == (*to)->GetDesc().Format && *from != *to)
                return list.Device().CopyTexture(**from, **to, {inputRect.Min, outputRect.Min, size});
            return list.Device().StretchTexture(**from, **to, {inputRect, outputRect});
        });
}

void AddCopyTexturePass(FRenderGraphBuilder& graph, FRdgTexture* source, FRdgTexture* destination,
                        const FTextureCopy& copy)
{
    graph.AddPass("CopyTexture",
                  [&graph, source, destination, copy](FRhiCommandList& list) -> FOptionalError
                  {
                      TResult<FGpuTexture*> from = graph.Resolve(source);
                      if (!from)
                          return std::move(from).Error();
                      TResult<FGpuTexture*> to = graph.Resolve(destination);
                      if (!to)
                          return std::move(to).Error();
                      if (!*from || !*to)
                          return MakeError("copy lacks its ", *from ? "destination" : "source");
                      return list.Device().CopyTexture(**from, **to, copy);
                  });
}

void AddFullscreenPass(FRenderGraphBuilder& graph, std::string name, const FShaderDeclaration& pixelShader,
                       std::uint32_t permutation, const void* parameters, const FIntRect& viewport,
                       const FFullscreenStates& states)
{
    // The declaration and the parameter struct are held by address, not copied. A struct from
    // AllocParameters lives as long as the graph, and values set in it after this call but before
    // Execute are still seen.
    graph.AddPass(std::move(name),
                  [&graph, &pixelShader, permutation, parameters, viewport,
                   states](FRhiCommandList& list) -> FOptionalError
                  {
                      const FGpuShader* pixel = list.Shaders().Find(pixelShader, permutation);
                      // Looked up without the permutation, so all permutations of a shader share
                      // one layout.
                      const FShaderBindingLayout* layout = list.Shaders().FindLayout(pixelShader);
                      const FGpuShader* vertex = list.Shaders().Find(FullscreenTriangleVS());
                      // Tested before the binding, so a missing shader leaves the render targets
                      // uncleared.
                      if (!pixel || !layout || !vertex)
                          return MakeError("shader ", pixelShader.ClassName, " permutation ", permutation,
                                           " is not in the shader map");
                      FDrawCall draw;
                      draw.VertexShader = vertex;
                      draw.PixelShader = pixel;
                      if (FOptionalError error = BindShaderParameters(graph, *layout, parameters, draw))
                          return error;
                      draw.Viewport = viewport;
                      draw.Blend = states.Blend;
                      draw.Rasterizer = states.Rasterizer;
                      draw.DepthStencil = states.DepthStencil;
                      draw.StencilReference = states.StencilReference;
                      // Three vertices make the single triangle; no vertex data is set on the draw
                      // here.
                      draw.VertexCount = 3;
                      return list.Device().Draw(draw);
                  });
}

} // namespace Varnoth::Gpu
