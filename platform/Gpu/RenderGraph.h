#pragma once

// A small render graph in the engine's manner: textures made by the graph (from the pool) or registered
// from outside, passes with parameter structs allocated from the graph, run in the order they were added
// when the graph executes, and textures extracted into pooled targets that outlive it. The passes the
// module needs are here: clear (of a texture or a rectangle of it), copy, the draw of a rectangle of one
// texture into a rectangle of another, and the full-screen triangle of a pixel shader. The first fault of
// an execution (a bad size, a shader the map lacks) is its result; the faulty pass is skipped.

#include "core/base/Result.h"
#include "platform/Gpu/GpuDevice.h"
#include "platform/Gpu/RenderTargetPool.h"
#include "platform/Gpu/RhiCommandList.h"
#include "platform/Gpu/ShaderMap.h"
#include "platform/Gpu/ShaderParameters.h"

#include <deque>
#include <functional>
#include <memory_resource>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace Varnoth::Gpu
{

class FRdgTexture
{
  public:
    const FGpuTextureDesc& GetDesc() const noexcept { return Desc; }
    const std::string& GetName() const noexcept { return Desc.Name; }
    // The texture behind it; made from the pool on first use while the graph executes.
    FGpuTexture* GetRhi() const noexcept { return Rhi; }

  private:
    friend class FRenderGraphBuilder;
    FGpuTextureDesc Desc;
    FGpuTextureRef External;
    FPooledRenderTargetRef Pooled;
    FGpuTexture* Rhi = nullptr;
};

class FRdgBuffer
{
  public:
    const FGpuBufferDesc& GetDesc() const noexcept { return Desc; }
    FGpuBuffer* GetRhi() const noexcept { return Buffer.get(); }

  private:
    friend class FRenderGraphBuilder;
    FGpuBufferDesc Desc;
    std::vector<std::uint8_t> Data;
    FGpuBufferRef Buffer;
};

using FPassFunction = std::function<FOptionalError(FRhiCommandList&)>;

class FRenderGraphBuilder
{
  public:
    explicit FRenderGraphBuilder(FRhiCommandList& commandList);
    FRenderGraphBuilder(const FRenderGraphBuilder&) = delete;
    FRenderGraphBuilder& operator=(const FRenderGraphBuilder&) = delete;

    FRdgTexture* CreateTexture(const FGpuTextureDesc& desc);
    FRdgTexture* RegisterExternalTexture(const FPooledRenderTargetRef& target);
    FRdgTexture* RegisterExternalTexture(const FGpuTextureRef& texture);
    // A structured buffer of the given elements, uploaded when the graph executes.
    FRdgBuffer* CreateStructuredBuffer(std::string name, std::uint32_t stride,
                                       std::vector<std::uint8_t> data);
    // A buffer made outside the graph (kept from an earlier frame), held by the graph until it is freed.
    FRdgBuffer* RegisterExternalBuffer(const FGpuBufferRef& buffer);

    // A parameter struct owned by the graph, value-initialised, freed with the graph.
    template <class T> T* AllocParameters()
    {
        static_assert(std::is_trivially_destructible_v<T>, "graph parameters are never destroyed one by one");
        return new (Arena.allocate(sizeof(T), alignof(T))) T{};
    }

    void AddPass(std::string name, FPassFunction execute);
    // After execution, `out` holds the texture as a pooled target (made by the graph, or the one
    // registered).
    void QueueTextureExtraction(FRdgTexture* texture, FPooledRenderTargetRef* out);

    // Runs the passes in order; the first fault is the result.
    FOptionalError Execute();

    FRhiCommandList& CommandList() noexcept { return *List; }
    const std::vector<std::string>& PassNames() const noexcept { return Names; }

    // While executing: the texture or buffer behind a graph resource (none for none).
    TResult<FGpuTexture*> Resolve(FRdgTexture* texture);
    TResult<FGpuBuffer*> Resolve(FRdgBuffer* buffer);

  private:
    FRhiCommandList* List;
    std::pmr::monotonic_buffer_resource Arena;
    std::deque<FRdgTexture> Textures;
    std::deque<FRdgBuffer> Buffers;
    std::vector<std::string> Names;
    std::vector<FPassFunction> Passes;
    std::vector<std::pair<FRdgTexture*, FPooledRenderTargetRef*>> Extractions;
};

// Fills a draw's textures, buffers, uniform block and render targets from a parameter struct.
FOptionalError BindShaderParameters(FRenderGraphBuilder& graph, const FShaderBindingLayout& layout,
                                    const void* parameters, FDrawCall& draw);

void AddClearRenderTargetPass(FRenderGraphBuilder& graph, FRdgTexture* texture, const FClearValue& value);
// Clears only the rectangle (the engine's clear of a viewport).
void AddClearRenderTargetPass(FRenderGraphBuilder& graph, FRdgTexture* texture, const FClearValue& value,
                              const FIntRect& rect);
void AddCopyTexturePass(FRenderGraphBuilder& graph, FRdgTexture* source, FRdgTexture* destination,
                        const FTextureCopy& copy = {});

// The engine's draw of a texture into a texture: a rectangle of the input into a rectangle of the output,
// whose other texels stay. Rectangles of one size and textures of one format copy; otherwise the input is
// stretched over the output rectangle, sampled bilinearly.
void AddDrawTexturePass(FRenderGraphBuilder& graph, FRdgTexture* input, const FIntRect& inputRect,
                        FRdgTexture* output, const FIntRect& outputRect);

struct FFullscreenStates
{
    FBlendState Blend;
    FRasterizerState Rasterizer;
    FDepthStencilState DepthStencil;
    std::uint32_t StencilReference = 0;
};

// The engine's full-screen pass: the pixel shader (a permutation of it) over the viewport, its
// parameters' render targets its outputs.
void AddFullscreenPass(FRenderGraphBuilder& graph, std::string name, const FShaderDeclaration& pixelShader,
                       std::uint32_t permutation, const void* parameters, const FIntRect& viewport,
                       const FFullscreenStates& states = {});

} // namespace Varnoth::Gpu
