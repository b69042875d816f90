/*
 * Turns one object of a model buffer into lists of vertices, normals and primitives, and packs a
 * primitive's stored colours into console colour words. ReadBattleModel must load both point
 * tables before it walks the packets, because ReadPacket tests indices against the loaded lists.
 * Where a packet keeps its fields comes from a layout table looked up by lighting and mode bits.
 * SetModelPacketBlendMode walks the packets by the same length byte but writes to the raw buffer,
 * so a model decoded earlier keeps its old Texpage until it is read again.
 */
#include "core/battledraw/BattleModelObject.h"

#include <algorithm>
#include <optional>

namespace Varnoth
{
namespace
{

// Where a packet kind keeps its fields, in bytes from the packet's start. Vertex index k is the uint16 at
// VertexAt + VertexStep k, normal index k at NormalAt + 4k (or NormalAt alone), colour c's red at
// ColourAt + 4c with green and blue after it.
struct FPacketLayout
{
    std::uint16_t Selector;
    std::uint8_t ColourCount;
    std::uint8_t ColourAt;
    std::uint8_t NormalCount;
    std::uint8_t NormalAt;
    std::uint8_t VertexAt;
    std::uint8_t VertexStep;
};

constexpr std::uint32_t LitSelector = 256;
constexpr std::uint8_t TexturedBit = 0x04;
constexpr std::uint8_t QuadBit = 0x08;
constexpr std::uint8_t GouraudBit = 0x10;
constexpr std::uint8_t KindBits = TexturedBit | QuadBit | GouraudBit;
constexpr std::uint8_t GreyLevel = 128;
constexpr std::uint64_t ClutAt = 6;
constexpr std::uint64_t TexpageAt = 10;
// The texture page word at byte 10 ends at byte 12, so a packet must have this many bytes in the
// buffer before its page is touched.
constexpr std::uint64_t BlendPacketBytes = 12;
constexpr std::uint8_t BlendBits = 0x60;
constexpr std::uint64_t PointBytes = 8;

// Unlit packets have a row for all eight kinds, but lit gouraud has one only for the textured
// triangle. Selectors 272, 280 and 284 find no row, and one such packet makes the whole model read
// fail.
constexpr std::array<FPacketLayout, 13> PacketLayouts{{
    {0, 1, 4, 0, 0, 8, 2},     // unlit flat untextured triangle
    {8, 1, 4, 0, 0, 8, 2},     // unlit flat untextured quad
    {4, 1, 16, 0, 0, 20, 2},   // unlit flat textured triangle
    {12, 1, 20, 0, 0, 24, 2},  // unlit flat textured quad
    {16, 3, 4, 0, 0, 16, 2},   // unlit gouraud untextured triangle
    {20, 3, 16, 0, 0, 28, 2},  // unlit gouraud textured triangle
    {24, 4, 4, 0, 0, 20, 2},   // unlit gouraud untextured quad
    {28, 4, 20, 0, 0, 36, 2},  // unlit gouraud textured quad
    {256, 1, 4, 1, 8, 10, 2},  // lit flat untextured triangle
    {264, 1, 4, 1, 8, 10, 2},  // lit flat untextured quad
    {260, 0, 0, 1, 16, 18, 2}, // lit flat textured triangle
    {268, 0, 0, 0, 0, 22, 2},  // lit flat textured quad: its normal word is not read
    {276, 0, 0, 3, 16, 18, 4}, // lit gouraud textured triangle
}};

const FPacketLayout* FindPacketLayout(std::uint32_t selector) noexcept
{
    for (const FPacketLayout& layout : PacketLayouts)
        if (layout.Selector == selector)
            return &layout;
    return nullptr;
}

// A byte past the end of the buffer reads as 0.
std::uint8_t ByteAt(FByteSpan buffer, std::uint64_t offset) noexcept
{
    return offset < buffer.size() ? buffer[offset] : 0;
}
// Low byte first: bytes 0x34, 0x12 give 0x1234. A word that straddles the buffer's end keeps its
// low byte and gets 0 as its high byte.
std::uint16_t WordAt(FByteSpan buffer, std::uint64_t offset) noexcept
{
    return static_cast<std::uint16_t>(ByteAt(buffer, offset) | (ByteAt(buffer, offset + 1) << 8));
}

// The first 24 bytes of the entry; its last four must lie in the buffer too but are not read.
struct FObjectEntry
{
    std::uint32_t VertexOffset;
    std::uint32_t VertexCount;
    std::uint32_t NormalOffset;
    std::uint32_t NormalCount;
    std::uint32_t PrimitiveOffset;
    std::uint32_t PrimitiveCount;
};

std::optional<FObjectEntry> ReadObjectEntry(FByteSpan buffer, std::uint64_t at) noexcept
{
    if (!RangeInside(buffer.size(), at, BattleModelEntryBytes))
        return std::nullopt;
    const std::uint8_t* entry = buffer.data() + at;
    return FObjectEntry{LoadU32Le(entry),      LoadU32Le(entry + 4),  LoadU32Le(entry + 8),
                        LoadU32Le(entry + 12), LoadU32Le(entry + 16), LoadU32Le(entry + 20)};
}

std::uint8_t AddClamped(std::uint8_t level, std::int16_t offset) noexcept
{
    // The sum is made in 32 bits so that it clamps instead of wrapping: 250 + 10 gives 255, and 5
    // - 20 gives 0.
    return static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(level) + offset, 0, 255));
}

// Decodes the packet at p (whose 4 + 4L bytes lie inside the buffer); false on an unsupported selector, a
// vertex field past the packet's data or an index outside the object's tables.
bool ReadPacket(FByteSpan buffer, std::uint64_t p, std::uint64_t packetBytes, const FBattleModelObject& model,
                FBattleModelPrimitive& primitive) noexcept
{
    const std::uint8_t flag = buffer[p + 2];
    const std::uint8_t mode = buffer[p + 3];
    const bool lit = (flag & 1) == 0;
    // For example, flag 0 with mode 0x24 is lit and gives 256 + 4 = 260, the lit flat textured
    // triangle.
    const FPacketLayout* layout = FindPacketLayout((lit ? LitSelector : 0) + (mode & KindBits));
    if (layout == nullptr)
        return false;

    primitive.Mode = mode;
    primitive.VertexCount = (mode & QuadBit) != 0 ? 4 : 3;
    primitive.Textured = (mode & TexturedBit) != 0 ? 1 : 0;
    primitive.Gouraud = (mode & GouraudBit) != 0 ? 1 : 0;
    primitive.NormalCount = layout->NormalCount;
    // A 0 here makes MakePrimitiveColourWord leave the tint out.
    primitive.PlainColour = lit && primitive.Textured == 0 ? 0 : 1;

    // In each layout the last vertex index lies behind the colours, texels and normals, so this
    // one test covers every field read below. A lit gouraud textured triangle needs 2 * 4 + 18 + 2
    // = 28 bytes, which is a data length of at least 6 words.
    const std::uint64_t vertexEnd =
        static_cast<std::uint64_t>(primitive.VertexCount - 1) * layout->VertexStep + layout->VertexAt + 2;
    if (vertexEnd > packetBytes)
        return false;

    for (std::size_t k = 0; k < primitive.VertexCount; ++k)
    {
        const std::uint16_t vertex = WordAt(buffer, p + layout->VertexAt + layout->VertexStep * k);
        if (vertex >= model.Vertices.size())
            return false;
        primitive.Vertices[k] = vertex;

        FStageColour& colour = primitive.Colours[k];
        if (layout->ColourCount == 0)
            colour = {GreyLevel, GreyLevel, GreyLevel};
        else
        {
            // A flat packet's single colour serves every vertex (c stays 0), while a gouraud
            // packet has one per vertex. The branch above must catch a count of 0 first, as the -1
            // would turn into a huge index limit.
            const std::size_t c = std::min<std::size_t>(k, layout->ColourCount - 1);
            const std::uint64_t red = p + layout->ColourAt + 4 * c;
            colour = {ByteAt(buffer, red), ByteAt(buffer, red + 1), ByteAt(buffer, red + 2)};
        }
        // Texel pairs stand 4 bytes apart because other words lie between them: the clut at byte 6
        // follows the first pair, the texture page at byte 10 the second.
        if (primitive.Textured != 0)
            primitive.Texels[k] = {ByteAt(buffer, p + 4 + 4 * k), ByteAt(buffer, p + 5 + 4 * k)};
    }

    for (std::size_t k = 0; k < primitive.NormalCount; ++k)
    {
        const std::uint16_t normal = WordAt(buffer, p + layout->NormalAt + 4 * k);
        if (normal >= model.Normals.size())
            return false;
        primitive.Normals[k] = normal;
    }

    if (primitive.Textured != 0)
    {
        primitive.Clut = WordAt(buffer, p + ClutAt);
        primitive.Texpage = WordAt(buffer, p + TexpageAt);
    }
    return true;
}

} // namespace

bool ReadBattleModel(FBattleModelObject& model, FByteSpan buffer, std::uint64_t at)
{
    // ReadModelPoints empties the point lists itself, so when the entry does not fit, the vertices
    // and normals of an earlier read are still in the model.
    model.Primitives.clear();
    const std::optional<FObjectEntry> entry = ReadObjectEntry(buffer, at);
    if (!entry)
        return false;
    if (!ReadModelPoints(buffer, at + entry->VertexOffset, entry->VertexCount, model.Vertices) ||
        !ReadModelPoints(buffer, at + entry->NormalOffset, entry->NormalCount, model.Normals))
        return false;

    const std::uint64_t count = entry->PrimitiveCount;
    // A packet takes at least its 4 header bytes, so a 100-byte buffer holds 25 at most. Testing
    // this first keeps a bad count from reserving a huge list.
    if (count > buffer.size() / 4)
        return false;
    model.Primitives.reserve(count);

    std::uint64_t p = at + entry->PrimitiveOffset;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        // The header has to be inside the buffer before its length byte can be read; only then can
        // the whole packet be tested.
        if (!RangeInside(buffer.size(), p, 4))
            return false;
        const std::uint64_t packetBytes = 4 + 4 * static_cast<std::uint64_t>(buffer[p + 1]);
        if (!RangeInside(buffer.size(), p, packetBytes))
            return false;
        FBattleModelPrimitive primitive;
        if (!ReadPacket(buffer, p, packetBytes, model, primitive))
            return false;
        model.Primitives.push_back(primitive);
        p += packetBytes;
    }
    return true;
}

bool ReadModelPoints(FByteSpan buffer, std::uint64_t offset, std::uint64_t count,
                     std::vector<FShortVector>& list)
{
    list.clear();
    // Dividing the size first bounds the count, so the product that follows cannot overflow.
    if (count > buffer.size() / PointBytes || !RangeInside(buffer.size(), offset, PointBytes * count))
        return false;
    list.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        // A point takes 8 bytes, of which the last two are skipped.
        const std::uint8_t* point = buffer.data() + offset + PointBytes * i;
        list.push_back({LoadI16Le(point), LoadI16Le(point + 2), LoadI16Le(point + 4)});
    }
    return true;
}

// A vertex past the fourth has no colour: its word is 0.
std::uint32_t MakePrimitiveColourWord(const FBattleModelPrimitive& primitive, std::size_t k,
                                      const FModelColourTint& tint) noexcept
{
    if (k >= primitive.Colours.size())
        return 0;
    FStageColour colour = primitive.Colours[k];
    if (primitive.PlainColour != 0)
        colour = {AddClamped(colour[0], tint.Red), AddClamped(colour[1], tint.Green),
                  AddClamped(colour[2], tint.Blue)};
    std::uint32_t word = colour[0] | (static_cast<std::uint32_t>(colour[1]) << 8) |
                         (static_cast<std::uint32_t>(colour[2]) << 16);
    if (k == 0)
    {
        // Bit 0 of the mode is dropped and comes from the tint alone, but bit 1 is only ever
        // added: a packet already semi-transparent stays so. Mode 0x25 with only SemiTransparent
        // set gives command 0x26.
        std::uint32_t command = primitive.Mode & ~1u;
        if (tint.RawTexture != 0)
            command |= 1;
        if (tint.SemiTransparent != 0)
            command |= 2;
        word |= command << 24;
    }
    return word;
}

bool SetModelPacketBlendMode(FMutableByteSpan buffer, std::uint64_t at, std::int32_t blend)
{
    const std::optional<FObjectEntry> entry = ReadObjectEntry(buffer, at);
    if (!entry)
        return false;
    // Blend 1 to 4 give 0x00, 0x20, 0x40 and 0x60. The subtraction is unsigned, so blend 0 wraps
    // round and gives 0x60 like 4.
    const auto bits = static_cast<std::uint8_t>(((static_cast<std::uint32_t>(blend) - 1) & 3) << 5);
    std::uint64_t p = at + entry->PrimitiveOffset;
    for (std::uint32_t i = 0; i < entry->PrimitiveCount; ++i)
    {
        if (!RangeInside(buffer.size(), p, BlendPacketBytes))
            return false;
        // Only the mode bit is asked, not the layout table, so textured packets of kinds that
        // ReadPacket refuses are changed as well.
        if ((buffer[p + 3] & TexturedBit) != 0)
        {
            std::uint8_t& page = buffer[p + TexpageAt];
            // The old blend bits go first and the page's other bits stay: 0x75 with blend 3
            // becomes 0x15 | 0x40 = 0x55.
            page = static_cast<std::uint8_t>((page & ~BlendBits) | bits);
        }
        p += 4 + 4 * static_cast<std::uint64_t>(buffer[p + 1]);
    }
    return true;
}

} // namespace Varnoth
