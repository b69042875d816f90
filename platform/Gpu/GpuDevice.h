#pragma once

// The device of our stand-in for the engine's rendering hardware interface. One device runs on one
// thread (the render thread, or the game thread where there is none). Every size that reaches the GPU
// (a texture's contents, an update region and its source, a buffer's data, the range a draw reads) is
// checked here on the CPU first, in 64-bit arithmetic: a bad one is an error value and never a call into
// the backend. Backends: FGlDevice (OpenGL 4.5) and FRecordingDevice (records what it is asked, keeps
// textures in memory, and draws nothing).

#include "core/base/Result.h"
#include "platform/Gpu/GpuTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Varnoth::Gpu
{

class IGpuDevice;

// What a backend object is known by; its destruction is sent to the backend that made it, while that
// backend still exists (a device that has shut down has freed everything with its context).
class FGpuObjectLink
{
  public:
    explicit FGpuObjectLink(IGpuDevice* device) noexcept : Device(device) {}
    IGpuDevice* Device; // cleared by the device as it shuts down; render thread only
};

class FGpuTexture
{
  public:
    FGpuTexture(FGpuTextureDesc desc, std::uint32_t handle, std::shared_ptr<FGpuObjectLink> link)
        : Desc(std::move(desc)), Handle(handle), Link(std::move(link))
    {
    }
    ~FGpuTexture();
    FGpuTexture(const FGpuTexture&) = delete;
    FGpuTexture& operator=(const FGpuTexture&) = delete;

    const FGpuTextureDesc& GetDesc() const noexcept { return Desc; }
    std::uint32_t GetHandle() const noexcept { return Handle; }

  private:
    FGpuTextureDesc Desc;
    std::uint32_t Handle;
    std::shared_ptr<FGpuObjectLink> Link;
};
using FGpuTextureRef = std::shared_ptr<FGpuTexture>;

class FGpuBuffer
{
  public:
    FGpuBuffer(FGpuBufferDesc desc, std::uint32_t handle, std::shared_ptr<FGpuObjectLink> link)
        : Desc(std::move(desc)), Handle(handle), Link(std::move(link))
    {
    }
    ~FGpuBuffer();
    FGpuBuffer(const FGpuBuffer&) = delete;
    FGpuBuffer& operator=(const FGpuBuffer&) = delete;

    const FGpuBufferDesc& GetDesc() const noexcept { return Desc; }
    std::uint32_t GetHandle() const noexcept { return Handle; }

  private:
    FGpuBufferDesc Desc;
    std::uint32_t Handle;
    std::shared_ptr<FGpuObjectLink> Link;
};
using FGpuBufferRef = std::shared_ptr<FGpuBuffer>;

enum class EShaderStage : std::uint8_t
{
    Vertex,
    Pixel,
};

// One compiled variant of a shader (a separable program on OpenGL).
class FGpuShader
{
  public:
    FGpuShader(std::string label, EShaderStage stage, std::uint32_t handle,
               std::shared_ptr<FGpuObjectLink> link)
        : Label(std::move(label)), Stage(stage), Handle(handle), Link(std::move(link))
    {
    }
    ~FGpuShader();
    FGpuShader(const FGpuShader&) = delete;
    FGpuShader& operator=(const FGpuShader&) = delete;

    const std::string& GetLabel() const noexcept { return Label; }
    EShaderStage GetStage() const noexcept { return Stage; }
    std::uint32_t GetHandle() const noexcept { return Handle; }

  private:
    std::string Label;
    EShaderStage Stage;
    std::uint32_t Handle;
    std::shared_ptr<FGpuObjectLink> Link;
};
using FGpuShaderRef = std::shared_ptr<FGpuShader>;

// A texture's first contents: rows of `Pitch` bytes from the top, as many as the texture has.
struct FTextureData
{
    std::span<const std::uint8_t> Bytes;
    std::uint64_t Pitch = 0;
};

// A region of a texture's first level, in texels.
struct FUpdateTextureRegion2D
{
    std::uint32_t DestinationX = 0;
    std::uint32_t DestinationY = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

struct FTextureCopy
{
    FIntPoint SourcePosition;
    FIntPoint DestinationPosition;
    FIntPoint Size; // 0, 0 copies the whole source
};

// A rectangle of one texture drawn into a rectangle of another, stretched to fit and sampled with the
// filter at the destination's texel centres (the engine's draw of a texture into a texture).
struct FTextureStretch
{
    FIntRect Source;
    FIntRect Destination;
    ESamplerFilter Filter = ESamplerFilter::Bilinear;
};

struct FTextureBinding
{
    std::uint32_t Unit = 0;
    const FGpuTexture* Texture = nullptr; // none reads as zero
    FSamplerState Sampler;
};

struct FBufferBinding
{
    std::uint32_t Binding = 0;
    const FGpuBuffer* Buffer = nullptr;
};

struct FUniformBlock
{
    std::uint32_t Binding = 0;
    std::vector<std::uint8_t> Bytes;
};

inline constexpr std::uint32_t MaxColourTargets = 8;

// One draw: the vertex and pixel shaders, what they read, where they write, the fixed states, and the
// vertices (the shaders fetch their own; `RangeSource` names the buffer that a draw's range indexes, when
// there is one, so that the range can be checked against it).
struct FDrawCall
{
    const FGpuShader* VertexShader = nullptr;
    const FGpuShader* PixelShader = nullptr;
    std::vector<FTextureBinding> Textures;
    std::vector<FBufferBinding> Buffers;
    std::vector<FUniformBlock> UniformBlocks;
    std::array<FGpuTexture*, MaxColourTargets> ColourTargets{};
    FGpuTexture* DepthTarget = nullptr;
    FIntRect Viewport;
    // Pixels outside the scissor rectangle are left alone, when it is on; an empty one draws nothing.
    bool ScissorEnabled = false;
    FIntRect Scissor;
    FBlendState Blend;
    FDepthStencilState DepthStencil;
    FRasterizerState Rasterizer;
    std::uint32_t StencilReference = 0;
    std::uint32_t FirstVertex = 0;
    std::uint32_t VertexCount = 0;
    std::uint32_t InstanceCount = 1;
    const FGpuBuffer* RangeSource = nullptr;
    std::uint32_t RangeStride = 0; // bytes a vertex of RangeSource
    std::uint32_t RangeBase = 0;   // vertices the shader adds to each index (its FirstVertex parameter)
};

class IGpuDevice
{
  public:
    IGpuDevice();
    virtual ~IGpuDevice();
    IGpuDevice(const IGpuDevice&) = delete;
    IGpuDevice& operator=(const IGpuDevice&) = delete;

    // A 2-D texture with optional first contents (all rows of level 0).
    TResult<FGpuTextureRef> CreateTexture(const FGpuTextureDesc& desc, const FTextureData* data = nullptr);
    // Writes a region of level 0 from rows of `pitch` bytes.
    FOptionalError UpdateTexture2D(FGpuTexture& texture, const FUpdateTextureRegion2D& region,
                                   std::uint64_t pitch, std::span<const std::uint8_t> source);
    // The texels of a rectangle of level 0, rows packed.
    TResult<std::vector<std::uint8_t>> ReadTexture(const FGpuTexture& texture, const FIntRect& rect);
    TResult<FGpuBufferRef> CreateBuffer(const FGpuBufferDesc& desc, std::span<const std::uint8_t> data);
    FOptionalError ClearTexture(FGpuTexture& texture, const FClearValue& value);
    // Clears a rectangle of level 0 (of every layer).
    FOptionalError ClearTexture(FGpuTexture& texture, const FClearValue& value, const FIntRect& rect);
    FOptionalError CopyTexture(const FGpuTexture& source, FGpuTexture& destination, const FTextureCopy& copy);
    // Into a render target of colour, from another colour texture; both single-sampled, bilinear
    // filtering only between non-integer formats.
    FOptionalError StretchTexture(const FGpuTexture& source, FGpuTexture& destination,
                                  const FTextureStretch& stretch);
    // The average of each texel's samples of a multisampled colour render target into a single-sampled
    // render target of the same size and format.
    FOptionalError ResolveTexture(const FGpuTexture& source, FGpuTexture& destination);
    TResult<FGpuShaderRef> CompileShader(EShaderStage stage, const std::string& label,
                                         const std::string& source);
    FOptionalError Draw(const FDrawCall& draw);

    // The largest width or height of a texture.
    virtual std::int32_t MaxTextureSize() const noexcept = 0;
    virtual const char* BackendName() const noexcept = 0;
    // A render command with this name starts (the recording backend notes it).
    virtual void BeginCommand(const char* name) { (void)name; }

    // Called by FGpuTexture, FGpuBuffer and FGpuShader as they go.
    virtual void DestroyTexture(std::uint32_t handle) noexcept = 0;
    virtual void DestroyBuffer(std::uint32_t handle) noexcept = 0;
    virtual void DestroyShader(std::uint32_t handle) noexcept = 0;

  protected:
    // The backends' operations, called only with checked arguments.
    virtual TResult<std::uint32_t> DoCreateTexture(const FGpuTextureDesc& desc, const FTextureData* data) = 0;
    virtual FOptionalError DoUpdateTexture2D(FGpuTexture& texture, const FUpdateTextureRegion2D& region,
                                             std::uint64_t pitch, std::span<const std::uint8_t> source) = 0;
    virtual TResult<std::vector<std::uint8_t>> DoReadTexture(const FGpuTexture& texture,
                                                             const FIntRect& rect) = 0;
    virtual TResult<std::uint32_t> DoCreateBuffer(const FGpuBufferDesc& desc,
                                                  std::span<const std::uint8_t> data) = 0;
    virtual FOptionalError DoClearTexture(FGpuTexture& texture, const FClearValue& value,
                                          const FIntRect& rect) = 0;
    virtual FOptionalError DoCopyTexture(const FGpuTexture& source, FGpuTexture& destination,
                                         const FTextureCopy& copy) = 0;
    virtual FOptionalError DoStretchTexture(const FGpuTexture& source, FGpuTexture& destination,
                                            const FTextureStretch& stretch) = 0;
    virtual FOptionalError DoResolveTexture(const FGpuTexture& source, FGpuTexture& destination) = 0;
    virtual TResult<std::uint32_t> DoCompileShader(EShaderStage stage, const std::string& label,
                                                   const std::string& source) = 0;
    virtual FOptionalError DoDraw(const FDrawCall& draw) = 0;

    // Objects made after this no longer reach the device (it is shutting down).
    void DetachObjects() noexcept;
    const std::shared_ptr<FGpuObjectLink>& Link() const noexcept { return ObjectLink; }

  private:
    std::shared_ptr<FGpuObjectLink> ObjectLink;
};

// The checks, also for the tests of bad sizes.
FOptionalError CheckTextureDesc(const FGpuTextureDesc& desc, std::int32_t maxTextureSize);
FOptionalError CheckTextureData(const FGpuTextureDesc& desc, const FTextureData& data);
FOptionalError CheckTextureUpdate(const FGpuTextureDesc& desc, const FUpdateTextureRegion2D& region,
                                  std::uint64_t pitch, std::uint64_t sourceBytes);
FOptionalError CheckTextureRect(const FGpuTextureDesc& desc, const FIntRect& rect);
FOptionalError CheckDraw(const FDrawCall& draw);

} // namespace Varnoth::Gpu
