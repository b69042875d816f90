// What drawing needs of an MDL part per primitive: face normals and colours lit as the console lit them,
// re-lighting under new lights, texture coordinates from turned normals, and vertex morphs.

#include "core/graphics/Mdl.h"

#include "core/base/ConsoleMath.h"

namespace Varnoth
{
namespace
{

// A part's vector by a primitive's index; a part changed after it was read reads 0 past its array.
FShortVector At(const std::vector<FShortVector>& vectors, std::uint16_t index) noexcept
{
    return index < vectors.size() ? vectors[index] : FShortVector{};
}

void SetColour(FMdlShading& shading, std::size_t slot, const FRgbCode& colour) noexcept
{
    shading.Colours[3 * slot] = colour.R;
    shading.Colours[3 * slot + 1] = colour.G;
    shading.Colours[3 * slot + 2] = colour.B;
}

FRgbCode StoredColour(const FMdlPrimitive& primitive) noexcept
{
    return {primitive.Red, primitive.Green, primitive.Blue, primitive.Code};
}

// A quad's normal comes from its first three vertices alone; the fourth has no influence, even
// when the quad is not flat.
FShortVector FaceNormal(const FMdlPart& part, const FMdlPrimitive& primitive) noexcept
{
    return ComputeTriangleNormal(At(part.Vertices, primitive.Indices[0]),
                                 At(part.Vertices, primitive.Indices[1]),
                                 At(part.Vertices, primitive.Indices[2]));
}

// Each vertex's colour from its normal: the light reaching it for textured kinds, the stored colour lit
// by it for the others.
void LightVertices(FMdlShading& shading, const FMdlPrimitive& primitive, const FMdlPart& part,
                   const FGeometryState& state) noexcept
{
    const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
    // The limit of 4 keeps the writes inside the twelve colour bytes. An unknown kind has no
    // vertices and leaves the colours as they were.
    for (std::size_t i = 0; i < kind.Vertices && i < 4; ++i)
    {
        const FShortVector n = At(part.Normals, primitive.Indices[i]);
        SetColour(shading, i,
                  kind.Textured ? ComputeNormalColour(state, n)
                                : ComputeLitColour(state, n, StoredColour(primitive)));
    }
}

} // namespace

// The `lit` flag matters only to kinds 0, 1, 8 and 9. Kinds with vertex normals take the state's
// lights either way, and the remaining kinds never do. The records keep the order of the part's
// primitives, so index i in one matches index i in the other.
TResult<std::vector<FMdlShading>> ShadeMdlPartPrimitives(const FMdlPart& part, bool lit,
                                                         const FGeometryState& state)
{
    std::vector<FMdlShading> out;
    out.reserve(part.Primitives.size());
    for (const FMdlPrimitive& primitive : part.Primitives)
    {
        FMdlShading shading;
        shading.Code = primitive.Code;
        switch (primitive.Kind)
        {
        case 0:
        case 8:
            // The mode and the normal are stored even when `lit` is false, so that
            // LightMdlPrimitive can light the record later without going back to the vertices.
            shading.LightingMode = MdlLighting::FlatLit;
            shading.Normal = FaceNormal(part, primitive);
            SetColour(shading, 0,
                      lit ? ComputeLitColour(state, shading.Normal, StoredColour(primitive))
                          : StoredColour(primitive));
            break;
        case 1:
        case 9:
            shading.LightingMode = MdlLighting::FlatLight;
            shading.Normal = FaceNormal(part, primitive);
            if (lit)
                SetColour(shading, 0, ComputeNormalColour(state, shading.Normal));
            else if ((primitive.Code & 1) == 0)
                return MakeError("a lightable textured polygon built without light is drawn modulated by a "
                                 "color nothing wrote");
            break;
        case 2:
            shading.LightingMode = MdlLighting::PerVertexLit;
            LightVertices(shading, primitive, part, state);
            break;
        case 3:
            // This mode is lit like PerVertexLit, but IsShadedLightingMode answers false for it,
            // so the two must stay distinct.
            shading.LightingMode = MdlLighting::PerVertexLight;
            LightVertices(shading, primitive, part, state);
            break;
        // These kinds are lit once here and keep the mode None, so a later LightMdlPrimitive call
        // leaves their colours unchanged.
        case 6:
        case 7:
        case 10:
        case 11:
        case 14:
        case 15:
            LightVertices(shading, primitive, part, state);
            break;
        case 4:
        case 12:
        case 13:
            SetColour(shading, 0, StoredColour(primitive));
            break;
        case 5:
            if ((primitive.Code & 1) == 0)
                return MakeError("a static textured triangle is drawn modulated by a color nothing wrote");
            break;
        default:
            break;
        }
        out.push_back(shading);
    }
    return out;
}

void LightMdlPrimitive(FMdlShading& shading, const FMdlPrimitive& primitive, const FMdlPart& part,
                       const FGeometryState& state) noexcept
{
    // The record must come from ShadeMdlPartPrimitives and be passed with its own primitive. The
    // flat modes use the normal saved in it, while the vertex modes read the part's normals again.
    // Any other mode changes nothing.
    switch (shading.LightingMode)
    {
    case MdlLighting::FlatLit:
        SetColour(shading, 0, ComputeLitColour(state, shading.Normal, StoredColour(primitive)));
        break;
    case MdlLighting::FlatLight:
        SetColour(shading, 0, ComputeNormalColour(state, shading.Normal));
        break;
    case MdlLighting::PerVertexLit:
    case MdlLighting::PerVertexLight:
        LightVertices(shading, primitive, part, state);
        break;
    default:
        break;
    }
}

std::array<std::array<std::uint8_t, 2>, 3> ComputeTextureUvs(const FMdlPart& part,
                                                             const FMdlPrimitive& primitive,
                                                             const FFixedTransform& matrix,
                                                             const FMdlUvMapping& mapping) noexcept
{
    const std::vector<FShortVector>& source = part.Normals.empty() ? part.Vertices : part.Normals;
    // Masking keeps the shift between 0 and 31, as shifting a 32-bit value by 32 or more is
    // undefined: 33 acts as 1 and -1 as 31.
    const unsigned uShift = static_cast<unsigned>(mapping.UShift) & 31;
    const unsigned vShift = static_cast<unsigned>(mapping.VShift) & 31;
    std::array<std::array<std::uint8_t, 2>, 3> uvs{};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const FLongVector r = ApplyMatrix(matrix, At(source, primitive.Indices[i]));
        // The unsigned cast makes the shift bring in zeros, and the sum keeps its low 8 bits. With
        // X = -256, shift 4 and offset 8, 0xFFFFFF00 becomes 0x0FFFFFF0, then 0x0FFFFFF8, giving
        // 248.
        uvs[i][0] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(r.X) >> uShift) + mapping.UOffset);
        uvs[i][1] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(r.Y) >> vShift) + mapping.VOffset);
    }
    return uvs;
}

void ApplyVertexMorphs(const FMdlPart& part, std::span<const std::int32_t> weights,
                       std::span<FShortVector> vertices) noexcept
{
    if (!part.Mime)
        return;
    // Resets come before the deltas, which add to whatever the span holds; otherwise each call
    // would pile onto the last. A vertex outside the reset list keeps the caller's value as its
    // starting point.
    for (const std::uint16_t r : part.Mime->Resets)
        if (r < vertices.size() && r < part.Vertices.size())
            vertices[r] = part.Vertices[r];
    // Surplus weights are ignored, and keys without a weight add nothing, as if theirs were 0.
    const std::size_t keys = std::min(weights.size(), part.Mime->Keys.size());
    for (std::size_t i = 0; i < keys; ++i)
    {
        const std::int32_t w = weights[i];
        if (w == 0)
            continue;
        for (const FMdlDelta& d : part.Mime->Keys[i].VertexDeltas)
        {
            if (d.Index >= vertices.size())
                continue;
            FShortVector& v = vertices[d.Index];
            // A weight of 4,096 applies the delta whole, and 2,048 turns a Dx of 100 into 204,800
            // >> 12 = 50. Each key is shifted on its own, so two keys at 2,048 with a Dx of 1 add
            // 0 twice, not 1.
            v.X = Add16(v.X, Mul32(w, d.Dx) >> 12);
            v.Y = Add16(v.Y, Mul32(w, d.Dy) >> 12);
            v.Z = Add16(v.Z, Mul32(w, d.Dz) >> 12);
        }
    }
}

} // namespace Varnoth
