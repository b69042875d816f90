#pragma once

// A device that draws nothing: it keeps textures in memory (so uploads, copies and clears can be read
// back), notes every operation and every render command it is given in order, and compiles nothing. It
// stands in where no GPU is wanted or none exists, and lets the order of commands and releases be seen.
// The notes may be read from any thread.

#include "platform/Gpu/GpuDevice.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Gpu
{

struct FRecordedCall
{
    std::string Kind; // "command", "create texture", "update texture", "draw", "destroy texture", ...
    std::string Name; // the command's, texture's, buffer's or pixel shader's name
    std::string Detail;
};

// What a draw was given, for the tests of the passes that make draws: shaders, targets, fixed states,
// vertex range, bound resources by name ("" for none) and the parameter blocks' bytes.
struct FRecordedDraw
{
    std::string VertexShader;
    std::string PixelShader;
    std::vector<std::string> Targets;
    FIntRect Viewport;
    bool ScissorEnabled = false;
    FIntRect Scissor;
    FBlendState Blend;
    FDepthStencilState DepthStencil;
    FRasterizerState Rasterizer;
    std::uint32_t StencilReference = 0;
    std::uint32_t FirstVertex = 0;
    std::uint32_t VertexCount = 0;
    std::uint32_t InstanceCount = 1;
    std::uint32_t RangeBase = 0;
    std::vector<std::pair<std::uint32_t, std::string>> Textures; // unit, texture
    std::vector<std::pair<std::uint32_t, std::string>> Buffers;  // binding, buffer
    std::vector<FUniformBlock> UniformBlocks;
};

class FRecordingDevice final : public IGpuDevice
{
  public:
    explicit FRecordingDevice(std::int32_t maxTextureSize = 16384) : MaxSize(maxTextureSize) {}
    ~FRecordingDevice() override;

    std::int32_t MaxTextureSize() const noexcept override { return MaxSize; }
    const char* BackendName() const noexcept override { return "recording"; }
    void BeginCommand(const char* name) override;

    void DestroyTexture(std::uint32_t handle) noexcept override;
    void DestroyBuffer(std::uint32_t handle) noexcept override;
    void DestroyShader(std::uint32_t handle) noexcept override;

    std::vector<FRecordedCall> Calls() const;
    // Every draw, in order (each is also a "draw" call).
    std::vector<FRecordedDraw> Draws() const;
    std::size_t LiveTextures() const;
    // Shared with the recording after the device is gone.
    std::shared_ptr<std::vector<FRecordedCall>> SharedCalls() const { return Record; }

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
    struct FMemoryTexture
    {
        std::string Name;
        std::uint64_t Pitch = 0;
        std::uint32_t BytesPerTexel = 0;
        std::vector<std::uint8_t> Bytes;
    };
    void Note(std::string kind, std::string name, std::string detail = {});

    std::int32_t MaxSize;
    mutable std::mutex Mutex;
    std::shared_ptr<std::vector<FRecordedCall>> Record = std::make_shared<std::vector<FRecordedCall>>();
    std::map<std::uint32_t, FMemoryTexture> Textures;
    std::map<std::uint32_t, std::string> BufferNames;
    std::vector<FRecordedDraw> DrawRecord;
    std::uint32_t NextHandle = 1;
};

} // namespace Varnoth::Gpu
