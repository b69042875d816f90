// Battle model objects from arbitrary bytes: the object entry is read at every offset of the input (and a
// few past its end). A model that reads has the entry's counts and only indices below them; every
// vertex's colour word, under a tint drawn from the bytes after the entry, keeps the command in vertex
// 0's top byte alone and adds the tint to plain colours only. Then the blend mode is set at the same
// offset on a copy: only bits 5 and 6 of the textured packets' page bytes change, to the blend's value,
// the answer is whether every packet had 12 bytes, and an object that reads always takes the blend.
//
// Input: the bytes themselves.

#include "core/battledraw/BattleModelObject.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::uint64_t PastTheEnd = 4;
constexpr std::uint8_t BlendBits = 0x60;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint32_t EntryWord(FByteSpan bytes, std::uint64_t at, std::uint64_t field)
{
    return LoadU32Le(bytes.data() + at + field);
}

std::uint8_t Channel(std::uint8_t level, std::int16_t offset, bool plain)
{
    if (!plain)
        return level;
    return static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(level) + offset, 0, 255));
}

void CheckModel(const FBattleModelObject& model, FByteSpan bytes, std::uint64_t at)
{
    Check(model.Vertices.size() == EntryWord(bytes, at, 4));
    Check(model.Normals.size() == EntryWord(bytes, at, 12));
    Check(model.Primitives.size() == EntryWord(bytes, at, 20));
    for (const FBattleModelPrimitive& primitive : model.Primitives)
    {
        Check(primitive.VertexCount == ((primitive.Mode & 8) != 0 ? 4 : 3));
        Check(primitive.NormalCount == 0 || primitive.NormalCount == 1 || primitive.NormalCount == 3);
        for (std::size_t k = 0; k < primitive.VertexCount; ++k)
            Check(primitive.Vertices[k] < model.Vertices.size());
        for (std::size_t k = 0; k < primitive.NormalCount; ++k)
            Check(primitive.Normals[k] < model.Normals.size());
    }
}

void CheckColourWords(const FBattleModelObject& model, FFuzzReader tints)
{
    for (const FBattleModelPrimitive& primitive : model.Primitives)
    {
        FModelColourTint tint;
        tint.SemiTransparent = static_cast<std::uint8_t>(tints.Byte());
        tint.RawTexture = static_cast<std::uint8_t>(tints.Byte());
        tint.Red = static_cast<std::int16_t>(tints.Word());
        tint.Green = static_cast<std::int16_t>(tints.Word());
        tint.Blue = static_cast<std::int16_t>(tints.Word());
        const bool plain = primitive.PlainColour != 0;
        for (std::size_t k = 0; k < primitive.VertexCount; ++k)
        {
            const std::uint32_t word = MakePrimitiveColourWord(primitive, k, tint);
            const FStageColour& colour = primitive.Colours[k];
            Check((word & 0xFF) == Channel(colour[0], tint.Red, plain));
            Check(((word >> 8) & 0xFF) == Channel(colour[1], tint.Green, plain));
            Check(((word >> 16) & 0xFF) == Channel(colour[2], tint.Blue, plain));
            const std::uint32_t command = (primitive.Mode & 0xFEu) | (tint.RawTexture != 0 ? 1u : 0u) |
                                          (tint.SemiTransparent != 0 ? 2u : 0u);
            Check((word >> 24) == (k == 0 ? command : 0));
        }
    }
}

// The starts of the packets the blend visits at `at`: up to the entry's count, while 12 bytes follow. A
// packet's length and mode bytes lie at 1 and 3 from a start and every start has the same remainder by 4,
// so no page byte written on the way is one of them.
std::vector<std::uint64_t> PacketStarts(FByteSpan bytes, std::uint64_t at)
{
    std::vector<std::uint64_t> starts;
    std::uint64_t p = at + EntryWord(bytes, at, 16);
    const std::uint32_t count = EntryWord(bytes, at, 20);
    for (std::uint32_t i = 0; i < count && RangeInside(bytes.size(), p, 12); ++i)
    {
        starts.push_back(p);
        p += 4 + 4 * static_cast<std::uint64_t>(bytes[p + 1]);
    }
    return starts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FByteSpan input(data, size);
    FBytes copy(data, data + size);
    for (std::uint64_t at = 0; at < size + PastTheEnd; ++at)
    {
        const bool entryFits = RangeInside(size, at, BattleModelEntryBytes);
        FBattleModelObject model;
        const bool reads = ReadBattleModel(model, input, at);
        Check(entryFits || (!reads && model.Primitives.empty()));
        if (reads)
        {
            CheckModel(model, input, at);
            CheckColourWords(model, FFuzzReader{data, size, static_cast<std::size_t>(at + 24)});
        }

        FFuzzReader blendReader{data, size, static_cast<std::size_t>(at)};
        const std::int32_t blend = blendReader.Signed();
        const auto bits = static_cast<std::uint8_t>(((static_cast<std::uint32_t>(blend) - 1) & 3) << 5);
        const bool sets = SetModelPacketBlendMode(copy, at, blend);
        Check(!reads || sets);
        if (!entryFits)
        {
            Check(!sets && std::equal(copy.begin(), copy.end(), data));
            continue;
        }

        const std::vector<std::uint64_t> starts = PacketStarts(input, at);
        Check(sets == (starts.size() == EntryWord(input, at, 20)));
        if (reads)
            for (std::size_t i = 0; i < model.Primitives.size(); ++i)
                Check(model.Primitives[i].Mode == data[starts[i] + 3]);
        for (std::uint64_t p : starts)
        {
            const std::uint8_t before = data[p + 10];
            const bool textured = (data[p + 3] & 4) != 0;
            Check(copy[p + 10] ==
                  (textured ? static_cast<std::uint8_t>((before & ~BlendBits) | bits) : before));
            copy[p + 10] = before;
        }
        Check(std::equal(copy.begin(), copy.end(), data));
    }
    return 0;
}
