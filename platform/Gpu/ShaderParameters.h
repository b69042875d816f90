#pragma once

// Shader parameter structs, declared once. A struct's member list is an X-macro; from it come the C++
// struct that a pass fills, the metadata of its members (name, kind, shader type, place in the struct),
// and from the metadata the shader side: the GLSL declarations (values in one std140 uniform block,
// textures and structured buffers at fixed bindings) and the bindings of a draw. A list names each member
// as Member(Kind, Name, Type) and each included struct as Include(Name, Struct); an included struct's
// members appear at the top level on the shader side, under their own names.
//
//   #define MY_PARAMETERS(Member, Include)                 (each line but the last ends in a backslash)
//       Member(GraphTexture, Source, Texture2DUint)
//       Member(Value, Scale, Uint)
//       Member(RenderTargets, RenderTargets, None)
//   VARNOTH_SHADER_PARAMETER_STRUCT(FMyParameters, MY_PARAMETERS)            (in a header)
//   VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(FMyParameters, MY_PARAMETERS)  (in one source file)

#include "platform/Gpu/GpuDevice.h"
#include "platform/Gpu/GpuTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Varnoth::Gpu
{

class FRdgTexture;
class FRdgBuffer;

struct FInt2
{
    std::int32_t X = 0, Y = 0;
};
struct FInt4
{
    std::int32_t X = 0, Y = 0, Z = 0, W = 0;
};
struct FFloat2
{
    float X = 0, Y = 0;
};
struct FFloat3
{
    float X = 0, Y = 0, Z = 0;
};
struct FFloat4
{
    float X = 0, Y = 0, Z = 0, W = 0;
};

enum class EShaderMemberKind : std::uint8_t
{
    Value,        // a constant
    GraphTexture, // a render-graph texture read by the shader
    Texture,      // a texture outside the graph
    GraphBuffer,  // a render-graph structured buffer read by the shader
    Sampler,      // a sampler state, applied to the struct's float textures
    Include,      // the members of another struct
    RenderTargets // the pass's outputs, last
};

enum class EShaderType : std::uint8_t
{
    None,
    Int,
    Int2,
    Int4,
    Uint,
    Float,
    Float2,
    Float3,
    Float4,
    Texture2D, // float4
    Texture2DUint,
    Texture2DUint4,
    Texture2DInt,
    Texture2DInt4,
    Texture2DFloat4,
    Texture2DArray,
    BufferScreenVertex,
    BufferFieldCorner,
    BufferFieldPolygon,
    BufferUint,
    BufferUint4,
    BufferFloat,
    BufferFloat4,
    SamplerState,
};

struct FShaderTypeInfo
{
    const char* EngineName; // as the engine's shaders spell it, "Texture2D<uint>"
    const char* Glsl;       // the GLSL type; of a buffer, its element
    std::uint32_t Size;     // bytes of a value in a std140 block
    std::uint32_t Align;
};
const FShaderTypeInfo& GetShaderTypeInfo(EShaderType type) noexcept;

enum class ELoadAction : std::uint8_t
{
    Load,  // keep what the target holds
    Clear, // clear it to its description's clear value first
    NoAction,
};

struct FRenderTargetBinding
{
    FRdgTexture* Texture = nullptr;
    ELoadAction Load = ELoadAction::Load;
};

struct FRenderTargetBindings
{
    std::array<FRenderTargetBinding, MaxColourTargets> Colour{};
    FRenderTargetBinding DepthStencil;

    FRenderTargetBinding& operator[](std::size_t index) noexcept { return Colour[index]; }
    const FRenderTargetBinding& operator[](std::size_t index) const noexcept { return Colour[index]; }
};

template <EShaderMemberKind Kind, EShaderType Type> struct TShaderMember;
template <> struct TShaderMember<EShaderMemberKind::Value, EShaderType::Int>
{
    using Type = std::int32_t;
};
template <> struct TShaderMember<EShaderMemberKind::Value, EShaderType::Int2>
{
    using Type = FInt2;
};
template <> struct TShaderMember<EShaderMemberKind::Value, EShaderType::Int4>
{
    using Type = FInt4;
};
template <> struct TShaderMember<EShaderMemberKind::Value, EShaderType::Uint>
{
    using Type = std::uint32_t;
};
template <> struct TShaderMember<EShaderMemberKind::Value, EShaderType::Float>
{
    using Type = float;
};
template <> struct TShaderMember<EShaderMemberKind::Value, EShaderType::Float2>
{
    using Type = FFloat2;
};
template <> struct TShaderMember<EShaderMemberKind::Value, EShaderType::Float3>
{
    using Type = FFloat3;
};
template <> struct TShaderMember<EShaderMemberKind::Value, EShaderType::Float4>
{
    using Type = FFloat4;
};
template <EShaderType T> struct TShaderMember<EShaderMemberKind::GraphTexture, T>
{
    using Type = FRdgTexture*;
};
template <EShaderType T> struct TShaderMember<EShaderMemberKind::Texture, T>
{
    using Type = const FGpuTexture*;
};
template <EShaderType T> struct TShaderMember<EShaderMemberKind::GraphBuffer, T>
{
    using Type = FRdgBuffer*;
};
template <EShaderType T> struct TShaderMember<EShaderMemberKind::Sampler, T>
{
    using Type = const FSamplerState*;
};
template <EShaderType T> struct TShaderMember<EShaderMemberKind::RenderTargets, T>
{
    using Type = FRenderTargetBindings;
};

struct FShaderParameterMetadata;

struct FShaderMember
{
    const char* Name;
    EShaderMemberKind Kind;
    EShaderType Type;
    std::uint32_t Offset; // bytes into the C++ struct
    const FShaderParameterMetadata* Included;
};

struct FShaderParameterMetadata
{
    const char* Name;
    std::uint32_t Size;
    std::span<const FShaderMember> Members;
};

// A struct's members as the shader of one stage sees them: includes flattened, each value with its
// std140 offset, each texture with its unit, each buffer with its binding.
struct FShaderBoundMember
{
    std::string Name;
    EShaderMemberKind Kind = EShaderMemberKind::Value;
    EShaderType Type = EShaderType::None;
    std::uint32_t StructOffset = 0;
    std::uint32_t Slot = 0; // the std140 offset of a value, the unit of a texture, the binding of a buffer
};

struct FShaderBindingLayout
{
    const FShaderParameterMetadata* Struct = nullptr;
    EShaderStage Stage = EShaderStage::Pixel;
    std::vector<FShaderBoundMember> Values;
    std::vector<FShaderBoundMember> Textures;
    std::vector<FShaderBoundMember> Buffers;
    std::vector<FShaderBoundMember> Samplers;
    std::uint32_t BlockBinding = 0;
    std::uint32_t BlockSize = 0; // 0 without values
    std::int64_t RenderTargetsOffset = -1;
};

// Units, bindings and blocks of the vertex stage start at 0, those of the pixel stage at 16 (block 1), so
// that a vertex and a pixel shader drawn together never share one.
inline constexpr std::uint32_t PixelStageFirstUnit = 16;
inline constexpr std::uint32_t StageUnitCount = 16;

FShaderBindingLayout MakeShaderBindingLayout(const FShaderParameterMetadata& metadata, EShaderStage stage);
// The block's name on the shader side: the struct's name with "::" as "_".
std::string ShaderBlockName(const FShaderParameterMetadata& metadata);
// The GLSL declarations of a layout.
std::string DeclareShaderParametersGlsl(const FShaderBindingLayout& layout);
// The uniform block's bytes from a filled struct.
std::vector<std::uint8_t> PackUniformBlock(const FShaderBindingLayout& layout, const void* parameters);

} // namespace Varnoth::Gpu

// clang-format off
#define VARNOTH_SHADER_MEMBER_FIELD(Kind, Name, ShaderType)                                                  \
    typename ::Varnoth::Gpu::TShaderMember<::Varnoth::Gpu::EShaderMemberKind::Kind,                          \
                                           ::Varnoth::Gpu::EShaderType::ShaderType>::Type Name{};
#define VARNOTH_SHADER_INCLUDE_FIELD(Name, Struct) Struct Name{};
#define VARNOTH_SHADER_MEMBER_ENTRY(Kind, Name, ShaderType)                                                  \
    {#Name, ::Varnoth::Gpu::EShaderMemberKind::Kind, ::Varnoth::Gpu::EShaderType::ShaderType,                \
     static_cast<std::uint32_t>(offsetof(FSelf, Name)), nullptr},
#define VARNOTH_SHADER_INCLUDE_ENTRY(Name, Struct)                                                           \
    {#Name, ::Varnoth::Gpu::EShaderMemberKind::Include, ::Varnoth::Gpu::EShaderType::None,                   \
     static_cast<std::uint32_t>(offsetof(FSelf, Name)), &Struct::GetMetadata()},

#define VARNOTH_SHADER_PARAMETER_STRUCT(StructName, Members)                                                 \
    struct StructName                                                                                        \
    {                                                                                                        \
        Members(VARNOTH_SHADER_MEMBER_FIELD, VARNOTH_SHADER_INCLUDE_FIELD)                                   \
        static const ::Varnoth::Gpu::FShaderParameterMetadata& GetMetadata();                                \
    };

#define VARNOTH_IMPLEMENT_SHADER_PARAMETER_STRUCT(QualifiedName, Members)                                    \
    const ::Varnoth::Gpu::FShaderParameterMetadata& QualifiedName::GetMetadata()                             \
    {                                                                                                        \
        using FSelf = QualifiedName;                                                                         \
        static const ::Varnoth::Gpu::FShaderMember members[] = {                                             \
            Members(VARNOTH_SHADER_MEMBER_ENTRY, VARNOTH_SHADER_INCLUDE_ENTRY)};                             \
        static const ::Varnoth::Gpu::FShaderParameterMetadata metadata{#QualifiedName, sizeof(FSelf), members}; \
        return metadata;                                                                                     \
    }
// clang-format on
