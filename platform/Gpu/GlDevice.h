#pragma once

// The OpenGL 4.5 core backend of the device (through libepoxy, with direct state access): textures made
// immutable with one level, integer ones with nearest filtering (a filtering integer texture is
// incomplete and reads as zero), clip space with its top on row 0 and depth from 0 to 1 (glClipControl),
// so that rows, viewports and texture coordinates count from the top as the engine's do. Every shader
// variant is a separable program; a draw joins its two in a program pipeline.

#include "platform/Gpu/GpuDevice.h"
#include "platform/Gpu/HeadlessGlContext.h"

#include <map>
#include <memory>
#include <utility>

namespace Varnoth::Gpu
{

class FGlDevice final : public IGpuDevice
{
  public:
    // A device on the context current on this thread; `context` (optional) is kept and freed with it.
    static TResult<std::unique_ptr<FGlDevice>> Create(std::unique_ptr<FHeadlessGlContext> context = nullptr);
    // A headless context and a device on it.
    static TResult<std::unique_ptr<IGpuDevice>> CreateHeadless();
    ~FGlDevice() override;

    std::int32_t MaxTextureSize() const noexcept override { return MaxSize; }
    const char* BackendName() const noexcept override { return "OpenGL"; }

    void DestroyTexture(std::uint32_t handle) noexcept override;
    void DestroyBuffer(std::uint32_t handle) noexcept override;
    void DestroyShader(std::uint32_t handle) noexcept override;

    // Waits until the GPU has finished what it was given (for the benchmarks).
    void Finish() noexcept;

  protected:
    TResult<std::uint32_t> DoCreateTexture(const FGpuTextureDesc& desc, const FTextureData* data) override;
    FOptionalError DoUpdateTexture2D(FGpuTexture& texture, const FUpdateTextureRegion2D& region,
                                     std::uint64_t pitch, std::span<const std::uint8_t> source) override;
    TResult<std::vector<std::uint8_t>> DoReadTexture(const FGpuTexture& texture,
                                                     const FIntRect& rect) override;
    TResult<std::uint32_t> DoCreateBuffer(const FGpuBufferDesc& desc,
                                          std::span<const std::uint8_t> data) override;
    FOptionalError DoClearTexture(FGpuTexture& texture, const FClearValue& value,
                                  const FIntRect& rect) override;
    FOptionalError DoCopyTexture(const FGpuTexture& source, FGpuTexture& destination,
                                 const FTextureCopy& copy) override;
    FOptionalError DoStretchTexture(const FGpuTexture& source, FGpuTexture& destination,
                                    const FTextureStretch& stretch) override;
    FOptionalError DoResolveTexture(const FGpuTexture& source, FGpuTexture& destination) override;
    TResult<std::uint32_t> DoCompileShader(EShaderStage stage, const std::string& label,
                                           const std::string& source) override;
    FOptionalError DoDraw(const FDrawCall& draw) override;

  private:
    FGlDevice() = default;
    FOptionalError CheckGl(const char* operation);
    std::uint32_t Sampler(const FSamplerState& state);
    std::uint32_t Pipeline(std::uint32_t vertex, std::uint32_t pixel);

    std::unique_ptr<FHeadlessGlContext> Context;
    std::int32_t MaxSize = 0;
    std::uint32_t VertexArray = 0;
    std::uint32_t Framebuffer = 0;
    // The target of a framebuffer clear (depth-stencil and multisampled textures), with nothing else
    // attached: a draw's framebuffer keeps its other targets, which would shrink or spoil the clear.
    std::uint32_t ClearFramebuffer = 0;
    // The two sides of a stretch, each with only its first colour attachment.
    std::uint32_t StretchRead = 0;
    std::uint32_t StretchDraw = 0;
    std::uint32_t UniformBuffer = 0;
    std::uint64_t UniformBufferBytes = 0;
    std::uint64_t UniformBufferOffset = 0;
    std::int32_t UniformAlignment = 256;
    std::map<std::pair<int, int>, std::uint32_t> Samplers;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> Pipelines;
};

} // namespace Varnoth::Gpu
