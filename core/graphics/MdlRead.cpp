// Reading MDL model lists, models and parts. Every offset and count is checked in 64 bits against the
// bytes given, every primitive's indices against its part's arrays, and the records a read builds are
// bounded by a multiple of its input, since parts may name the same arrays again and again.

#include "core/graphics/Mdl.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// Textured triangles carry 8 data bytes and textured quads 12; every untextured kind carries 4.
// Kind 16 is the one textured row with 4, so code that looks for texture words has to test both
// the Textured and DataSize fields.
constexpr std::array<FPrimitiveKind, MdlKindCount> Kinds{{
    {3, 0, 0, 1, 4},
    {3, 1, 0, 1, 8},
    {3, 0, 1, 1, 4},
    {3, 1, 1, 1, 8},
    {3, 0, 0, 0, 4},
    {3, 1, 0, 0, 8},
    {3, 0, 1, 0, 4},
    {3, 1, 1, 0, 8},
    {4, 0, 0, 1, 4},
    {4, 1, 0, 1, 12},
    {4, 0, 1, 1, 4},
    {4, 1, 1, 1, 12},
    {4, 0, 0, 0, 4},
    {4, 1, 0, 0, 12},
    {4, 0, 1, 0, 4},
    {4, 1, 1, 0, 12},
    {3, 1, 0, 0, 4},
}};
// A row with no vertices and no texture makes an unknown kind harmless to callers: LightVertices
// loops zero times over it and FindLastTexture passes it by.
constexpr FPrimitiveKind NoKind{};

constexpr std::uint64_t PartHeaderBytes = 56;
constexpr std::uint64_t ModelHeaderBytes = 16;
constexpr std::uint8_t TexpageWordTag = 0xC4;
constexpr std::uint8_t ClutWordTag = 0xC8;
// Kind 16's packets carry no texture words of their own: command code 0x25 on texture page 128.
constexpr std::uint8_t PlainTexturedKind = 16;

// Bounded reads of the bytes: callers test that a field lies inside before they read it.
struct FMdlBytes
{
    FByteSpan Bytes;

    std::uint64_t Size() const noexcept { return Bytes.size(); }
    // The first test keeps the subtraction from wrapping, and comparing with the remainder avoids
    // forming at + count. With 100 bytes, (96, 4) fits, (100, 0) fits as an empty range at the
    // end, and (101, 0) does not.
    bool Fits(std::uint64_t at, std::uint64_t count) const noexcept
    {
        return at <= Size() && count <= Size() - at;
    }
    // A read past the end gives 0 instead of touching memory, and the wider reads are built from
    // this one, so they share that behaviour and the low-byte-first order.
    std::uint8_t U8(std::uint64_t at) const noexcept
    {
        return at < Size() ? Bytes[static_cast<std::size_t>(at)] : 0;
    }
    std::uint16_t U16(std::uint64_t at) const noexcept
    {
        return static_cast<std::uint16_t>(U8(at) | (U8(at + 1) << 8));
    }
    std::int16_t I16(std::uint64_t at) const noexcept { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::uint64_t at) const noexcept
    {
        return static_cast<std::uint32_t>(U16(at)) | (static_cast<std::uint32_t>(U16(at + 2)) << 16);
    }
};

// The bytes of records a read may still build.
struct FOutputBudget
{
    std::uint64_t Left = 0;

    bool Take(std::uint64_t count, std::uint64_t each) noexcept
    {
        // Dividing instead of multiplying means a huge count cannot overflow the product and slip
        // through. With 100 bytes left and 8 each, 12 records pass and leave 4, while 13 are
        // refused and leave the budget as it was.
        if (each != 0 && count > Left / each)
            return false;
        Left -= count * each;
        return true;
    }
};

FOutputBudget BudgetFor(FByteSpan bytes) noexcept
{
    // The floor decides for inputs up to 32,768 bytes, where 32 times the size reaches the same
    // 1,048,576; larger inputs get 32 bytes per byte given.
    return {std::max<std::uint64_t>(MdlOutputFloor, bytes.size() * MdlOutputPerInputByte)};
}

FError OverBudget(FByteSpan bytes)
{
    // The limit is worked out afresh from the whole input because the running budget has already
    // been spent down. Callers therefore pass the complete span here, not the model's part of it.
    return MakeError("MDL data builds more than ", BudgetFor(bytes).Left, " bytes of records from its ",
                     std::uint64_t{bytes.size()}, " bytes");
}

TResult<std::vector<FShortVector>> ReadVectors(const FMdlBytes& b, std::uint64_t at, std::uint64_t count,
                                               FOutputBudget& budget, FByteSpan whole)
{
    if (at > b.Size() || !b.Fits(at, 8 * count))
        return MakeError("MDL vectors run past the model");
    // The budget is charged before the vector is allocated, so a refused count costs no memory.
    // Arrays shared by several parts are charged again for each part, because each part gets its
    // own copy.
    if (!budget.Take(count, sizeof(FShortVector)))
        return OverBudget(whole);
    std::vector<FShortVector> out(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = {b.I16(at + 8 * i), b.I16(at + 8 * i + 2), b.I16(at + 8 * i + 4)};
    return out;
}

TResult<std::vector<FMdlDelta>> ReadDeltas(const FMdlBytes& b, std::uint64_t at, std::uint32_t count,
                                           std::uint64_t vertices, FOutputBudget& budget, FByteSpan whole)
{
    // A count with bit 31 set is rejected outright, unlike a model's part count, which reads as 0.
    // The offset must lie inside the bytes or at their end even when the count is 0.
    if ((count & 0x80000000u) != 0 || at > b.Size() || !b.Fits(at, 8 * std::uint64_t{count}))
        return MakeError("MIMe deltas run past the model");
    if (!budget.Take(count, sizeof(FMdlDelta)))
        return OverBudget(whole);
    std::vector<FMdlDelta> out(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint64_t p = at + 8 * std::uint64_t{i};
        FMdlDelta& d = out[i];
        d = {b.I16(p), b.I16(p + 2), b.I16(p + 4), b.U16(p + 6)};
        // The same bound serves vertex and normal deltas, since a part's normals, when it has
        // them, are as many as its vertices.
        if (d.Index >= vertices)
            return MakeError("MIMe delta moves a vertex the part does not have");
    }
    return out;
}

TResult<FMdlMime> ReadMime(const FMdlBytes& b, std::uint64_t at, bool normals, std::uint64_t vertices,
                           FOutputBudget& budget, FByteSpan whole)
{
    if (!b.Fits(at, 4))
        return MakeError("MIMe data lies past the model");
    const std::uint32_t keys = b.U32(at);
    // The extra 12 bytes cover the reset count and offset read after the table. With the data at
    // 100 and two keys, the records start at 104 and 116, the reset count is at 128 and its offset
    // at 132, and the test asks for bytes up to 140.
    if ((keys & 0x80000000u) != 0 || !b.Fits(at + 4, 12 * std::uint64_t{keys} + 12))
        return MakeError("MIMe key table runs past the model");
    if (!budget.Take(keys, sizeof(FMdlMimeKey)))
        return OverBudget(whole);
    FMdlMime mime;
    mime.Keys.resize(keys);
    for (std::uint32_t k = 0; k < keys; ++k)
    {
        const std::uint64_t record = at + 4 + 12 * std::uint64_t{k};
        const std::uint32_t count = b.U32(record);
        TResult<std::vector<FMdlDelta>> moves =
            ReadDeltas(b, b.U32(record + 4), count, vertices, budget, whole);
        if (!moves)
            return std::move(moves).Error();
        mime.Keys[k].VertexDeltas = std::move(*moves);
        // One count in the key record governs both delta lists. Without the part's normal flag the
        // third word of the record is not even read, so a meaningless offset there cannot fail the
        // part.
        if (normals)
        {
            TResult<std::vector<FMdlDelta>> turns =
                ReadDeltas(b, b.U32(record + 8), count, vertices, budget, whole);
            if (!turns)
                return std::move(turns).Error();
            mime.Keys[k].NormalDeltas = std::move(*turns);
        }
    }
    const std::uint64_t tail = at + 4 + 12 * std::uint64_t{keys};
    const std::uint32_t resets = b.U32(tail);
    const std::uint64_t list = b.U32(tail + 4);
    if ((resets & 0x80000000u) != 0 || list > b.Size() || !b.Fits(list, 2 * std::uint64_t{resets}))
        return MakeError("MIMe reset list runs past the model");
    if (!budget.Take(resets, sizeof(std::uint16_t)))
        return OverBudget(whole);
    mime.Resets.resize(resets);
    for (std::uint32_t i = 0; i < resets; ++i)
    {
        mime.Resets[i] = b.U16(list + 2 * std::uint64_t{i});
        // Each reset index is checked as it is read, so a returned part names only vertices it
        // has. ApplyVertexMorphs still tests again, because the caller's output span may be
        // shorter than the part.
        if (mime.Resets[i] >= vertices)
            return MakeError("MIMe resets a vertex the part does not have");
    }
    return mime;
}

// The part whose header is at `header` of the bytes, its offsets counted from the bytes' start.
TResult<FMdlPart> ParsePart(const FMdlBytes& b, std::uint64_t header, FOutputBudget& budget, FByteSpan whole)
{
    // Callers must have checked that the 56 header bytes lie inside the data: the field reads
    // below would otherwise yield zeros without an error. ReadMdlPart tests its one header and
    // ParseModel the whole header table.
    FMdlPart part;
    const std::uint8_t flags = b.U8(header);
    const std::uint64_t vertexCount = b.U16(header + 2);
    const std::uint32_t groupCount = b.U16(header + 6);
    const std::uint64_t vertexAt = b.U32(header + 8);
    const std::uint64_t normalAt = b.U32(header + 12);
    std::uint64_t groupAt = b.U32(header + 16);
    std::uint64_t packetAt = b.U32(header + 20);
    const std::uint64_t mimeAt = b.U32(header + 28);
    part.BoundsMin = {b.I16(header + 32), b.I16(header + 34), b.I16(header + 36)};
    part.BoundsMax = {b.I16(header + 40), b.I16(header + 42), b.I16(header + 44)};
    part.LightData = static_cast<std::int32_t>(b.U32(header + 48));
    part.MimeNormals = (flags & 0x10) ? 1 : 0;

    TResult<std::vector<FShortVector>> vertices = ReadVectors(b, vertexAt, vertexCount, budget, whole);
    if (!vertices)
        return std::move(vertices).Error();
    part.Vertices = std::move(*vertices);
    // Equal offsets are the format's sign for a part without normals, so the vertices are not read
    // a second time as normals. The Gouraud test after the groups relies on the same comparison.
    if (normalAt != vertexAt)
    {
        TResult<std::vector<FShortVector>> normals = ReadVectors(b, normalAt, vertexCount, budget, whole);
        if (!normals)
            return std::move(normals).Error();
        part.Normals = std::move(*normals);
    }

    bool gouraud = false;
    // These texture words live outside the group loop on purpose: a word stays in force for later
    // primitives, also across groups, until another of its sort replaces it. The two flags tell a
    // word of value 0 from no word at all.
    bool haveTexpage = false;
    bool haveClut = false;
    std::uint16_t texpage = 0;
    std::uint16_t clut = 0;
    for (std::uint32_t g = 0; g < groupCount; ++g)
    {
        if (!b.Fits(groupAt, 4))
            return MakeError("MDL primitive groups run past the model");
        const std::uint8_t kindNumber = b.U8(groupAt);
        if (kindNumber >= MdlKindCount)
            return MakeError("MDL primitive group of unknown type ", kindNumber);
        const FPrimitiveKind& kind = Kinds[kindNumber];
        const std::int16_t count = b.I16(groupAt + 2);
        // The sign is tested before the cast, which would turn -1 into an enormous unsigned count.
        // A count of 0 is valid and takes just the 4 header bytes.
        if (count < 0 || !b.Fits(groupAt + 4, 8 * static_cast<std::uint64_t>(count)))
            return MakeError("MDL primitive group runs past the model");
        if (!budget.Take(static_cast<std::uint64_t>(count), sizeof(FMdlPrimitive)))
            return OverBudget(whole);
        // An empty Gouraud group does not demand normals, as nothing in it would read them.
        gouraud = gouraud || (kind.Gouraud != 0 && count > 0);
        const bool carriesWords = kind.Textured != 0 && kind.DataSize != 4;
        for (std::int32_t p = 0; p < count; ++p)
        {
            FMdlPrimitive primitive;
            primitive.Kind = kindNumber;
            const std::uint64_t at = groupAt + 4 + 8 * static_cast<std::uint64_t>(p);
            for (std::uint64_t i = 0; i < 4; ++i)
                primitive.Indices[i] = b.U16(at + 2 * i);
            // Only the indices the kind uses are checked. A triangle's fourth index is kept as
            // read and may lie past the vertices, so code using it must first look at the kind's
            // vertex count.
            for (std::uint32_t i = 0; i < kind.Vertices; ++i)
                if (primitive.Indices[i] >= vertexCount)
                    return MakeError("MDL primitive uses a vertex the part does not have: primitive ", p,
                                     " of group ", g, " names vertex ", primitive.Indices[i], " of ",
                                     vertexCount);
            // Texture words are told from packet data by their fourth byte, the place where the
            // data holds its command code. Every word consumed moves the position on by 4, so the
            // loop ends at the first other tag or at the end of the bytes. The data itself is
            // checked separately afterwards.
            if (carriesWords)
                while (b.Fits(packetAt, 4))
                {
                    const std::uint8_t tag = b.U8(packetAt + 3);
                    if (tag == TexpageWordTag)
                    {
                        texpage = b.U16(packetAt);
                        haveTexpage = true;
                    }
                    else if (tag == ClutWordTag)
                    {
                        clut = b.U16(packetAt);
                        haveClut = true;
                    }
                    else
                    {
                        break;
                    }
                    packetAt += 4;
                }
            if (!b.Fits(packetAt, kind.DataSize))
                return MakeError("MDL packet source runs past the model");
            const auto d = [&](std::uint64_t k) { return b.U8(packetAt + k); };
            if (kindNumber == PlainTexturedKind)
            {
                primitive.Code = 0x25;
                primitive.Texpage = 128;
            }
            else if (kind.DataSize == 4)
            {
                primitive.Red = d(0);
                primitive.Green = d(1);
                primitive.Blue = d(2);
                primitive.Code = d(3);
            }
            else if (kind.DataSize == 8)
            {
                primitive.Code = d(3);
                // The 8-byte packet stores the third vertex's pair first, ahead of the code, so
                // the pairs are put back in vertex order. Bytes 10, 20, x, code, 30, 40, 50, 60
                // become 30, 40, 50, 60, 10, 20, 0, 0. This form has no colour, and Red, Green and
                // Blue stay 0.
                primitive.Uvs = {d(4), d(5), d(6), d(7), d(0), d(1), 0, 0};
            }
            else
            {
                primitive.Red = d(0);
                primitive.Green = d(1);
                primitive.Blue = d(2);
                primitive.Code = d(3);
                for (std::uint64_t k = 0; k < 8; ++k)
                    primitive.Uvs[k] = d(4 + k);
            }
            if (carriesWords)
            {
                // The primitive records what was in force when it was read, so a later word does
                // not reach back to it. If a texture page was seen but no CLUT, NoTexpageWord is
                // 0, NoClutWord is 1 and Clut is 0.
                primitive.NoTexpageWord = haveTexpage ? 0 : 1;
                primitive.NoClutWord = haveClut ? 0 : 1;
                primitive.Texpage = haveTexpage ? texpage : 0;
                primitive.Clut = haveClut ? clut : 0;
            }
            // Kind 16 also moves on by its 4 bytes, though nothing from them is stored; skipping
            // this would shift every later packet.
            packetAt += kind.DataSize;
            part.Primitives.push_back(primitive);
        }
        // Groups lie one after another with no offsets between them, so each count places the next
        // group: three primitives put it 4 + 24 = 28 bytes further on.
        groupAt += 4 + 8 * static_cast<std::uint64_t>(count);
    }
    // LightVertices would find no normals for such a part and light every vertex with a zero
    // vector, so the part is refused here. The test waits until all groups have been seen.
    if (gouraud && normalAt == vertexAt)
        return MakeError("MDL part has Gouraud polygons but no normals");

    if (mimeAt != 0)
    {
        TResult<FMdlMime> mime = ReadMime(b, mimeAt, part.MimeNormals != 0, vertexCount, budget, whole);
        if (!mime)
            return std::move(mime).Error();
        part.Mime = std::move(*mime);
    }
    return part;
}

TResult<FMdlModel> ParseModel(FByteSpan bytes, FOutputBudget& budget, FByteSpan whole)
{
    const FMdlBytes b{bytes};
    if (b.Size() < ModelHeaderBytes)
        return MakeError("MDL model is shorter than its header");
    if (b.U8(4) & 1)
        return MakeError("MDL model's offsets are already relocated");
    std::uint32_t count = b.U32(0);
    // Such a count gives an empty model, not an error, and the rest of the model is then left
    // unread.
    if (count & 0x80000000u)
        count = 0;
    if (!b.Fits(ModelHeaderBytes, PartHeaderBytes * std::uint64_t{count}))
        return MakeError("MDL model's parts run past it");
    if (!budget.Take(count, sizeof(FMdlPart)))
        return OverBudget(whole);
    FMdlModel model;
    model.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        TResult<FMdlPart> part = ParsePart(b, ModelHeaderBytes + PartHeaderBytes * i, budget, whole);
        if (!part)
            return MakeError("part ", i, ": ", part.Error());
        model.push_back(std::move(*part));
    }
    return model;
}

} // namespace

const FPrimitiveKind& GetPrimitiveKind(std::uint8_t kind) noexcept
{
    return kind < MdlKindCount ? Kinds[kind] : NoKind;
}

TResult<std::vector<FMdlModel>> ReadMdlModelList(FByteSpan bytes)
{
    const FMdlBytes b{bytes};
    if (b.Size() < 4)
        return MakeError("MDL model list has no count");
    const std::uint32_t count = b.U32(0);
    if (!b.Fits(4, 4 * std::uint64_t{count}))
        return MakeError("MDL model list's offsets run past it");
    // One budget serves the whole list, so many entries naming the same model are charged each
    // time and cannot multiply the output without limit.
    FOutputBudget budget = BudgetFor(bytes);
    if (!budget.Take(count, sizeof(FMdlModel)))
        return OverBudget(bytes);
    std::vector<FMdlModel> models;
    models.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint64_t offset = b.U32(4 + 4 * std::uint64_t{i});
        if (offset > b.Size())
            return MakeError("model ", i, " lies past its list");
        // The span starts at the model, which makes its offsets count from its own first byte, and
        // runs to the end of the list, so a model may refer to data beyond the next model's start.
        TResult<FMdlModel> model = ParseModel(bytes.subspan(static_cast<std::size_t>(offset)), budget, bytes);
        if (!model)
            return MakeError("model ", i, ": ", model.Error());
        models.push_back(std::move(*model));
    }
    return models;
}

TResult<FMdlModel> ReadMdlModel(FByteSpan bytes)
{
    FOutputBudget budget = BudgetFor(bytes);
    return ParseModel(bytes, budget, bytes);
}

TResult<FMdlPart> ReadMdlPart(FByteSpan bytes)
{
    const FMdlBytes b{bytes};
    if (b.Size() < PartHeaderBytes)
        return MakeError("MDL part is shorter than its header");
    if (b.U8(0) & 0x20)
        return MakeError("MDL part's offsets are already relocated");
    FOutputBudget budget = BudgetFor(bytes);
    return ParsePart(b, 0, budget, bytes);
}

FMdlTextureWords FMdlPart::FindLastTexture(const FMdlPart& part, FMdlTextureWords defaults) noexcept
{
    // Words carry forward through the part, so the last primitive able to hold them already has
    // the final state and the search can stop there. Each word falls back separately: with a page
    // but no CLUT, the result pairs that page with the default CLUT.
    for (auto it = part.Primitives.rbegin(); it != part.Primitives.rend(); ++it)
    {
        const FPrimitiveKind& kind = GetPrimitiveKind(it->Kind);
        if (kind.Textured == 0 || kind.DataSize == 4)
            continue;
        return {it->NoTexpageWord ? defaults.Texpage : it->Texpage,
                it->NoClutWord ? defaults.Clut : it->Clut};
    }
    return defaults;
}

} // namespace Varnoth
