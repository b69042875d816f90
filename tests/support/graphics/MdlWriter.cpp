/*
 * Writes model parts, models and lists of models from specs. Headers are reserved as zeros first;
 * the data is appended behind them, and its positions are then written back. Optional words in a
 * spec replace the computed counts and offsets without changing the data, so a test can make a
 * header that disagrees with what follows it. Offsets count from byte 0 of the buffer being
 * written.
 */
#include "tests/support/graphics/MdlWriter.h"

namespace Varnoth::Test
{
namespace
{

void AppendVectors(FBytes& out, const std::vector<FShortVector>& vectors)
{
    for (const FShortVector& v : vectors)
    {
        AppendU16Le(out, static_cast<std::uint16_t>(v.X));
        AppendU16Le(out, static_cast<std::uint16_t>(v.Y));
        AppendU16Le(out, static_cast<std::uint16_t>(v.Z));
        // The fourth word pads each vector to 8 bytes.
        AppendU16Le(out, 0);
    }
}

void AppendDeltas(FBytes& out, const std::vector<FMdlDelta>& deltas)
{
    for (const FMdlDelta& d : deltas)
    {
        AppendU16Le(out, static_cast<std::uint16_t>(d.Dx));
        AppendU16Le(out, static_cast<std::uint16_t>(d.Dy));
        AppendU16Le(out, static_cast<std::uint16_t>(d.Dz));
        AppendU16Le(out, d.Index);
    }
}

void Patch32(FBytes& out, std::size_t at, std::uint32_t value)
{
    // Overwrites four bytes that must already be in the buffer; it does not grow it.
    StoreU32Le(&out[at], value);
}

// Appends the part's data to `out` (whose byte 0 is the base of its offsets) and writes its header at
// `header`.
void WritePartData(FBytes& out, std::size_t header, const FMdlPartSpec& spec)
{
    const std::uint32_t vertices = static_cast<std::uint32_t>(out.size());
    AppendVectors(out, spec.Vertices);
    // Without normals of its own, the part's normal offset is that of its vertices.
    std::uint32_t normals = vertices;
    if (spec.Normals)
    {
        normals = static_cast<std::uint32_t>(out.size());
        AppendVectors(out, *spec.Normals);
    }
    const std::uint32_t groups = static_cast<std::uint32_t>(out.size());
    for (const FMdlGroupSpec& group : spec.Groups)
    {
        out.push_back(group.Kind);
        out.push_back(0);
        // With two primitives and a CountWord of 5, the group claims five, but only two follow.
        AppendU16Le(out, static_cast<std::uint16_t>(
                             group.CountWord.value_or(static_cast<std::int16_t>(group.Primitives.size()))));
        for (const FMdlPrimitiveSpec& primitive : group.Primitives)
            for (const std::uint16_t index : primitive.Indices)
                AppendU16Le(out, index);
    }
    // A second walk over the groups in the same order: the indices of all groups come first, then
    // the packets of all groups, so the n-th packet belongs to the n-th primitive.
    const std::uint32_t packets = static_cast<std::uint32_t>(out.size());
    for (const FMdlGroupSpec& group : spec.Groups)
    {
        const std::uint8_t size = GetPrimitiveKind(group.Kind).DataSize;
        for (const FMdlPrimitiveSpec& primitive : group.Primitives)
        {
            for (const std::uint32_t word : primitive.TextureWords)
                AppendU32Le(out, word);
            // The data is cut or filled with zeros to exactly the kind's size: 3 bytes for a size
            // of 4 get one zero. Texture words come before it and are not counted in that size.
            for (std::size_t k = 0; k < size; ++k)
                out.push_back(k < primitive.Data.size() ? primitive.Data[k] : std::uint8_t{0});
        }
    }
    // Stays 0 in the header when the part has no such block.
    std::uint32_t mime = 0;
    if (spec.Mime)
    {
        const FMdlMimeSpec& m = *spec.Mime;
        mime = static_cast<std::uint32_t>(out.size());
        const std::size_t keys = m.VertexDeltas.size();
        AppendU32Le(out, m.KeyCountWord.value_or(static_cast<std::uint32_t>(keys)));
        // Each key has a 12-byte entry: its delta count, the offset of its vertex deltas and that
        // of its normal deltas. Both offsets are patched once the deltas are placed; key 1 has
        // them at table + 16 and table + 20.
        const std::size_t table = out.size();
        for (std::size_t k = 0; k < keys; ++k)
        {
            AppendU32Le(out, static_cast<std::uint32_t>(m.VertexDeltas[k].size()));
            AppendU32Le(out, 0);
            AppendU32Le(out, 0);
        }
        AppendU32Le(out, m.ResetCountWord.value_or(static_cast<std::uint32_t>(m.Resets.size())));
        const std::size_t resetOffset = out.size();
        AppendU32Le(out, 0);
        for (std::size_t k = 0; k < keys; ++k)
        {
            Patch32(out, table + 12 * k + 4, static_cast<std::uint32_t>(out.size()));
            AppendDeltas(out, m.VertexDeltas[k]);
            // Otherwise the key's normal offset stays zero. The entry holds one count, taken from
            // the vertex deltas, so a list of normal deltas should be as long.
            if ((spec.Flags & 0x10) && k < m.NormalDeltas.size())
            {
                Patch32(out, table + 12 * k + 8, static_cast<std::uint32_t>(out.size()));
                AppendDeltas(out, m.NormalDeltas[k]);
            }
        }
        Patch32(out, resetOffset, static_cast<std::uint32_t>(out.size()));
        for (const std::uint16_t r : m.Resets)
            AppendU16Le(out, r);
    }

    // Taken only after the last append, because growing the vector can move its bytes and leave an
    // earlier pointer dangling.
    std::uint8_t* h = &out[header];
    h[0] = spec.Flags;
    StoreU16Le(h + 2, spec.VertexCountWord.value_or(static_cast<std::uint16_t>(spec.Vertices.size())));
    StoreU16Le(h + 6, spec.GroupCountWord.value_or(static_cast<std::uint16_t>(spec.Groups.size())));
    StoreU32Le(h + 8, spec.VertexOffset.value_or(vertices));
    StoreU32Le(h + 12, spec.NormalOffset.value_or(normals));
    StoreU32Le(h + 16, spec.GroupOffset.value_or(groups));
    StoreU32Le(h + 20, spec.PacketOffset.value_or(packets));
    StoreU32Le(h + 28, spec.MimeOffset.value_or(mime));
    const auto box = [&](std::size_t at, const FShortVector& v)
    {
        StoreU16Le(h + at, static_cast<std::uint16_t>(v.X));
        StoreU16Le(h + at + 2, static_cast<std::uint16_t>(v.Y));
        StoreU16Le(h + at + 4, static_cast<std::uint16_t>(v.Z));
    };
    box(32, spec.BoundsMin);
    box(40, spec.BoundsMax);
    StoreU32Le(h + 48, static_cast<std::uint32_t>(spec.LightData));
}

} // namespace

FBytes WriteMdlPart(const FMdlPartSpec& spec)
{
    // The part header stands at byte 0 with no model header before it, so the offsets count from
    // the part itself.
    FBytes out(56, 0);
    WritePartData(out, 0, spec);
    return out;
}

FBytes WriteMdlModel(const FMdlModelSpec& spec)
{
    // Room for all part headers is reserved at once, since the first part's data starts right
    // behind them. With three parts the headers are at 16, 72 and 128, and data starts at 184.
    FBytes out(16 + 56 * spec.Parts.size(), 0);
    StoreU32Le(&out[0], spec.PartCountWord.value_or(static_cast<std::uint32_t>(spec.Parts.size())));
    out[4] = spec.Flags;
    for (std::size_t i = 0; i < spec.Parts.size(); ++i)
        WritePartData(out, 16 + 56 * i, spec.Parts[i]);
    return out;
}

FBytes WriteMdlModelList(const std::vector<FBytes>& models)
{
    FBytes out;
    AppendU32Le(out, static_cast<std::uint32_t>(models.size()));
    const std::size_t table = out.size();
    for (std::size_t i = 0; i < models.size(); ++i)
        AppendU32Le(out, 0);
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        // Counts from the start of the list. The offsets inside a model count from that model's
        // own start, so they hold after the copy.
        Patch32(out, table + 4 * i, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), models[i].begin(), models[i].end());
    }
    return out;
}

// Makes one group with one primitive for each kind below MdlKindCount, all on the same four
// vertices.
FMdlPartSpec EveryKindPart()
{
    FMdlPartSpec part;
    part.Vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
    part.Normals = std::vector<FShortVector>{{0, 0, -4096}, {0, 0, -4096}, {4096, 0, 0}, {0, 4096, 0}};
    for (std::uint8_t kind = 0; kind < MdlKindCount; ++kind)
    {
        const FPrimitiveKind& k = GetPrimitiveKind(kind);
        FMdlPrimitiveSpec primitive;
        // A three-vertex kind gets 999 as its fourth index, far past the four vertices, so using
        // it by mistake would not pass for a valid corner.
        primitive.Indices = {0, 1, 2, static_cast<std::uint16_t>(k.Vertices == 4 ? 3 : 999)};
        // The filler tells kinds and bytes apart: kind 2, byte 3 is 35. Where there are at least
        // four bytes, byte 3 then becomes the command code, 0x2D for a textured kind of four
        // vertices.
        for (std::uint8_t b = 0; b < k.DataSize; ++b)
            primitive.Data.push_back(static_cast<std::uint8_t>(16 * kind + b));
        // Command codes: raw texture (bit 0) on the textured kinds, so that they shade without light.
        if (k.DataSize >= 4)
            primitive.Data[3] =
                static_cast<std::uint8_t>(0x20 | (k.Textured ? 5 : 0) | (k.Vertices == 4 ? 8 : 0));
        // Only this kind gets texture words, which go out ahead of its data.
        if (kind == 1)
            primitive.TextureWords = {0xC4000000u | 0x0123, 0xC8000000u | 0x4567};
        part.Groups.push_back({kind, {primitive}});
    }
    return part;
}

} // namespace Varnoth::Test
