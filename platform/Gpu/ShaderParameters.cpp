/*
 * Turns the metadata of a parameter struct into a binding layout, and that layout into GLSL
 * declarations and uniform block bytes. The declarations state no member offsets, so the shader
 * compiler derives them by the std140 rules. The offsets computed here must follow the same rules
 * in the same member order, or PackUniformBlock would put values where the shader does not read
 * them.
 */
#include "platform/Gpu/ShaderParameters.h"

#include <cstring>

namespace Varnoth::Gpu
{

const FShaderTypeInfo& GetShaderTypeInfo(EShaderType type) noexcept
{
    // Indexed by the numeric value of EShaderType, so the rows must stay in the order of the enum.
    // Size and Align are 0 for types that cannot stand in the uniform block. A float3 takes 12
    // bytes but aligns to 16, as std140 demands.
    static const FShaderTypeInfo infos[] = {
        {"", "", 0, 0},
        {"int", "int", 4, 4},
        {"int2", "ivec2", 8, 8},
        {"int4", "ivec4", 16, 16},
        {"uint", "uint", 4, 4},
        {"float", "float", 4, 4},
        {"float2", "vec2", 8, 8},
        {"float3", "vec3", 12, 16},
        {"float4", "vec4", 16, 16},
        {"Texture2D", "sampler2D", 0, 0},
        {"Texture2D<uint>", "usampler2D", 0, 0},
        {"Texture2D<uint4>", "usampler2D", 0, 0},
        {"Texture2D<int>", "isampler2D", 0, 0},
        {"Texture2D<int4>", "isampler2D", 0, 0},
        {"Texture2D<float4>", "sampler2D", 0, 0},
        {"Texture2DArray", "sampler2DArray", 0, 0},
        {"StructuredBuffer<FScreenVertex>", "FScreenVertex", 0, 0},
        {"StructuredBuffer<FFieldCorner>", "FFieldCorner", 0, 0},
        {"StructuredBuffer<FFieldPolygon>", "FFieldPolygon", 0, 0},
        {"StructuredBuffer<uint>", "uint", 0, 0},
        {"StructuredBuffer<uint4>", "uvec4", 0, 0},
        {"StructuredBuffer<float>", "float", 0, 0},
        {"StructuredBuffer<float4>", "vec4", 0, 0},
        {"SamplerState", "", 0, 0},
    };
    const auto index = static_cast<std::size_t>(type);
    // A value beyond the table gets the empty row of None.
    return index < std::size(infos) ? infos[index] : infos[0];
}

namespace
{

// Walks the members in declaration order and calls itself for included structs. The counters are
// passed by reference, so an included struct continues the numbering of its parent, while base
// turns its member offsets into offsets from the outermost struct.
void Flatten(const FShaderParameterMetadata& metadata, std::uint32_t base, FShaderBindingLayout& layout,
             std::uint32_t& nextUnit, std::uint32_t& nextBuffer, std::uint32_t& blockOffset)
{
    for (const FShaderMember& member : metadata.Members)
    {
        FShaderBoundMember bound{member.Name, member.Kind, member.Type, base + member.Offset, 0};
        switch (member.Kind)
        {
        case EShaderMemberKind::Value:
        {
            const FShaderTypeInfo& info = GetShaderTypeInfo(member.Type);
            // Rounds up to the type's alignment. A float followed by a float3 and a float gives
            // offsets 0, 16 and 28: 4 rounds up to 16, and the last float fits behind the 12 bytes
            // of the float3. Align is a divisor and must not be 0, which holds for the types
            // TShaderMember accepts as a Value.
            blockOffset = (blockOffset + info.Align - 1) / info.Align * info.Align;
            bound.Slot = blockOffset;
            blockOffset += info.Size;
            layout.Values.push_back(std::move(bound));
            break;
        }
        case EShaderMemberKind::GraphTexture:
        case EShaderMemberKind::Texture:
            bound.Slot = nextUnit++;
            layout.Textures.push_back(std::move(bound));
            break;
        case EShaderMemberKind::GraphBuffer:
            bound.Slot = nextBuffer++;
            layout.Buffers.push_back(std::move(bound));
            break;
        // Takes no unit of its own, so Slot stays 0.
        case EShaderMemberKind::Sampler:
            layout.Samplers.push_back(std::move(bound));
            break;
        case EShaderMemberKind::Include:
            if (member.Included)
                Flatten(*member.Included, base + member.Offset, layout, nextUnit, nextBuffer, blockOffset);
            break;
        case EShaderMemberKind::RenderTargets:
            layout.RenderTargetsOffset = base + member.Offset;
            break;
        }
    }
}

} // namespace

FShaderBindingLayout MakeShaderBindingLayout(const FShaderParameterMetadata& metadata, EShaderStage stage)
{
    FShaderBindingLayout layout;
    // Only the address is kept, so the metadata must outlive the layout; GetMetadata returns a
    // static object.
    layout.Struct = &metadata;
    layout.Stage = stage;
    const bool pixel = stage == EShaderStage::Pixel;
    // Textures and buffers count separately, since texture units and storage buffer bindings are
    // different sets of numbers. The first texture and the first buffer of a pixel shader both get
    // 16.
    std::uint32_t nextUnit = pixel ? PixelStageFirstUnit : 0;
    std::uint32_t nextBuffer = pixel ? PixelStageFirstUnit : 0;
    std::uint32_t blockOffset = 0;
    Flatten(metadata, 0, layout, nextUnit, nextBuffer, blockOffset);
    layout.BlockBinding = pixel ? 1 : 0;
    // Rounded up to whole 16-byte rows: 28 used bytes give a block of 32, and 32 stay 32.
    layout.BlockSize = layout.Values.empty() ? 0 : (blockOffset + 15) / 16 * 16;
    return layout;
}

std::string ShaderBlockName(const FShaderParameterMetadata& metadata)
{
    std::string name;
    for (const char* c = metadata.Name; *c; ++c)
    {
        // Looking at c[1] stays within the string, since c[0] is not the terminator here. Both
        // colons are consumed, so "A::B" becomes "A_B", while a single colon is copied.
        if (c[0] == ':' && c[1] == ':')
        {
            name += '_';
            ++c;
        }
        else
            name += *c;
    }
    return name;
}

std::string DeclareShaderParametersGlsl(const FShaderBindingLayout& layout)
{
    const std::string block = ShaderBlockName(*layout.Struct);
    std::string out = "// Parameters of " + std::string(layout.Struct->Name) + "\n";
    for (const FShaderBoundMember& texture : layout.Textures)
        out += "layout(binding = " + std::to_string(texture.Slot) + ") uniform " +
               GetShaderTypeInfo(texture.Type).Glsl + " " + texture.Name + ";\n";
    // The block name carries the struct's name as a prefix, but the array inside keeps the bare
    // member name, which is what the shader code uses.
    for (const FShaderBoundMember& buffer : layout.Buffers)
        out += "layout(std430, binding = " + std::to_string(buffer.Slot) + ") readonly buffer " + block +
               "_" + buffer.Name + "\n{\n    " + GetShaderTypeInfo(buffer.Type).Glsl + " " + buffer.Name +
               "[];\n};\n";
    for (const FShaderBoundMember& sampler : layout.Samplers)
        out += "// sampler " + sampler.Name + ": the sampling of the float textures above\n";
    // GLSL does not allow a block without members, so none is written when there are no values.
    if (!layout.Values.empty())
    {
        // The block has no instance name, so its members are visible to the shader as plain
        // globals.
        out += "layout(std140, binding = " + std::to_string(layout.BlockBinding) + ") uniform " + block +
               "\n{\n";
        for (const FShaderBoundMember& value : layout.Values)
            out += "    " + std::string(GetShaderTypeInfo(value.Type).Glsl) + " " + value.Name + ";\n";
        out += "};\n";
    }
    return out;
}

// The parameters must point to a filled object of the struct the layout was made from, because
// StructOffset is applied to it unchecked.
std::vector<std::uint8_t> PackUniformBlock(const FShaderBindingLayout& layout, const void* parameters)
{
    std::vector<std::uint8_t> bytes(layout.BlockSize, 0);
    const auto* source = static_cast<const std::uint8_t*>(parameters);
    // Copied one by one because the two layouts differ: a float3 after a float lies at byte 4 of
    // the C++ struct but at 16 in the block. The gaps keep the zeros from above.
    for (const FShaderBoundMember& value : layout.Values)
        std::memcpy(bytes.data() + value.Slot, source + value.StructOffset,
                    GetShaderTypeInfo(value.Type).Size);
    return bytes;
}

} // namespace Varnoth::Gpu
