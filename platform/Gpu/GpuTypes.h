#pragma once

// The value types of our stand-in for the engine's rendering hardware interface: pixel formats, texture
// and buffer descriptions, rectangles, and the fixed pipeline states (blend, depth-stencil, rasteriser,
// sampler) as plain data that a backend turns into its own objects.

#include <array>
#include <cstdint>
#include <string>

namespace Varnoth::Gpu
{

enum class EPixelFormat : std::uint8_t
{
    Unknown,
    R8Uint,
    R16Uint,
    R32Uint,
    R16Sint,
    R32Sint,
    R16G16B16A16Sint,
    R32G32B32A32Uint,
    R8G8B8A8,  // 8-bit normalised colour
    FloatRgba, // 16-bit float colour
    R32Float,
    DepthStencil, // 24-bit depth, 8-bit stencil
};

// Bytes a texel, and whether shaders read the format as integers (such textures are sampled only by
// fetching one texel: they take nearest filtering and a single level).
std::uint32_t BytesPerTexel(EPixelFormat format) noexcept;
bool IsIntegerFormat(EPixelFormat format) noexcept;
const char* PixelFormatName(EPixelFormat format) noexcept;

struct FIntPoint
{
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend constexpr bool operator==(const FIntPoint&, const FIntPoint&) = default;
};

// A rectangle by its corners, the maximum excluded.
struct FIntRect
{
    FIntPoint Min;
    FIntPoint Max;

    constexpr std::int32_t Width() const noexcept { return Max.X - Min.X; }
    constexpr std::int32_t Height() const noexcept { return Max.Y - Min.Y; }
    friend constexpr bool operator==(const FIntRect&, const FIntRect&) = default;
};

// Bits of FGpuTextureDesc::Flags.
inline constexpr std::uint32_t TextureShaderResource = 1;
inline constexpr std::uint32_t TextureRenderTargetable = 2;
// An array of layers even with one layer (shaders read it as an array).
inline constexpr std::uint32_t TextureLayered = 4;

// Where a texture starts: readable by shaders, or as a render target.
enum class EResourceState : std::uint8_t
{
    Unknown,
    ShaderRead,
    RenderTarget,
};

struct FClearValue
{
    std::array<float, 4> Colour{};
    float Depth = 0.0f;
    std::uint8_t Stencil = 0;

    friend bool operator==(const FClearValue&, const FClearValue&) = default;
};

// A 2-D texture: its debug name, size, format, levels, samples and flags.
struct FGpuTextureDesc
{
    std::string Name;
    FIntPoint Extent;
    EPixelFormat Format = EPixelFormat::Unknown;
    std::uint32_t Mips = 1;
    std::uint32_t Samples = 1;
    std::uint32_t Depth = 1;
    std::uint32_t ArraySize = 1; // more than one (or the flag TextureLayered) makes an array of layers
    std::uint32_t Flags = 0;
    EResourceState InitialState = EResourceState::Unknown;
    FClearValue Clear;
    std::uint32_t GpuMask = ~0u; // all GPUs
    std::uint8_t FastMemoryShare = 255;

    bool IsLayered() const noexcept { return ArraySize > 1 || (Flags & TextureLayered) != 0; }

    // Two descriptions make interchangeable pooled textures when all but the name agree.
    bool SameShape(const FGpuTextureDesc& other) const noexcept
    {
        return Extent == other.Extent && Format == other.Format && Mips == other.Mips &&
               Samples == other.Samples && Depth == other.Depth && ArraySize == other.ArraySize &&
               Flags == other.Flags;
    }
};

struct FGpuBufferDesc
{
    std::string Name;
    std::uint64_t Bytes = 0;
    std::uint32_t Stride = 0; // bytes an element of a structured buffer
};

enum class EBlendFactor : std::uint8_t
{
    Zero,
    One,
    SourceColour,
    InverseSourceColour,
    SourceAlpha,
    InverseSourceAlpha,
    DestinationColour,
    InverseDestinationColour,
    DestinationAlpha,
    InverseDestinationAlpha,
    ConstantColour,
};

enum class EBlendOperation : std::uint8_t
{
    Add,
    Subtract,        // source - destination
    ReverseSubtract, // destination - source
    Min,
    Max,
};

inline constexpr std::uint8_t ColourWriteRed = 1;
inline constexpr std::uint8_t ColourWriteGreen = 2;
inline constexpr std::uint8_t ColourWriteBlue = 4;
inline constexpr std::uint8_t ColourWriteAlpha = 8;
inline constexpr std::uint8_t ColourWriteRgb = 7;
inline constexpr std::uint8_t ColourWriteAll = 15;

// The blend of render target 0 (the only one the module blends). The default writes the source opaque.
struct FBlendState
{
    bool Enabled = false;
    EBlendOperation ColourOperation = EBlendOperation::Add;
    EBlendFactor ColourSource = EBlendFactor::One;
    EBlendFactor ColourDestination = EBlendFactor::Zero;
    EBlendOperation AlphaOperation = EBlendOperation::Add;
    EBlendFactor AlphaSource = EBlendFactor::One;
    EBlendFactor AlphaDestination = EBlendFactor::Zero;
    std::uint8_t WriteMask = ColourWriteAll;

    friend constexpr bool operator==(const FBlendState&, const FBlendState&) = default;
};

enum class ECompare : std::uint8_t
{
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

enum class EStencilOperation : std::uint8_t
{
    Keep,
    Zero,
    Replace,
    IncrementSaturate,
    DecrementSaturate,
    Invert,
    Increment,
    Decrement,
};

struct FStencilFace
{
    ECompare Test = ECompare::Always;
    EStencilOperation Fail = EStencilOperation::Keep;
    EStencilOperation DepthFail = EStencilOperation::Keep;
    EStencilOperation Pass = EStencilOperation::Keep;

    friend constexpr bool operator==(const FStencilFace&, const FStencilFace&) = default;
};

// The default tests nothing and writes nothing.
struct FDepthStencilState
{
    bool DepthWrite = false;
    ECompare DepthTest = ECompare::Always;
    bool StencilEnabled = false;
    FStencilFace Front;
    FStencilFace Back;
    std::uint8_t StencilReadMask = 0xFF;
    std::uint8_t StencilWriteMask = 0xFF;

    friend constexpr bool operator==(const FDepthStencilState&, const FDepthStencilState&) = default;
};

enum class ECullMode : std::uint8_t
{
    None,
    Clockwise,
    CounterClockwise,
};

struct FRasterizerState
{
    ECullMode Cull = ECullMode::None;
    bool Wireframe = false;

    friend constexpr bool operator==(const FRasterizerState&, const FRasterizerState&) = default;
};

enum class ESamplerFilter : std::uint8_t
{
    Point,
    Bilinear,
};

enum class ESamplerAddress : std::uint8_t
{
    Clamp,
    Wrap,
};

struct FSamplerState
{
    ESamplerFilter Filter = ESamplerFilter::Point;
    ESamplerAddress Address = ESamplerAddress::Clamp; // on every axis

    friend constexpr bool operator==(const FSamplerState&, const FSamplerState&) = default;
};

// The engine's static sampler with bilinear filtering and clamped addressing.
const FSamplerState& BilinearClampSampler() noexcept;
const FSamplerState& PointClampSampler() noexcept;

} // namespace Varnoth::Gpu
