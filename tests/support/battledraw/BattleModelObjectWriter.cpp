/*
 * Writes battle model objects as bytes from a spec, and works out the primitive that a reader
 * should get from each packet. A packet's flag and mode give its selector, and the selector's
 * layout says where colours, normals and vertex numbers go; writer and expectation both use that
 * one table. An object is its entry, the vertex table, the normal table and the packets, in that
 * order. Two ready specs supply a coloured grid and a square with one packet of each known kind.
 */
#include "tests/support/battledraw/BattleModelObjectWriter.h"

#include <algorithm>

namespace Varnoth::Test
{
namespace
{

// Fills the bytes ahead of the entry with something other than zero, so that a read from the wrong
// start doesn't pass for empty fields.
constexpr std::uint8_t Filler = 0xEE;

// Bit 3 of the mode means four vertices and bit 2 means textured, so 0x2C is a textured quad.
std::uint32_t VertexCountOf(std::uint8_t mode)
{
    return (mode & 0x08) != 0 ? 4 : 3;
}

bool IsTextured(std::uint8_t mode)
{
    return (mode & 0x04) != 0;
}

// Each point takes eight bytes, three coordinates and a zero word, so four points fill 32 bytes.
void AppendPoints(FBytes& out, const std::vector<FShortVector>& points)
{
    for (const FShortVector& point : points)
    {
        AppendU16Le(out, static_cast<std::uint16_t>(point.X));
        AppendU16Le(out, static_cast<std::uint16_t>(point.Y));
        AppendU16Le(out, static_cast<std::uint16_t>(point.Z));
        AppendU16Le(out, 0);
    }
}

// Writes `value` at `offset` of the packet, growing it as needed.
void PutU16(FBytes& packet, std::size_t offset, std::uint16_t value)
{
    if (packet.size() < offset + 2)
        packet.resize(offset + 2, 0);
    StoreU16Le(packet.data() + offset, value);
}
void PutU8(FBytes& packet, std::size_t offset, std::uint8_t value)
{
    if (packet.size() < offset + 1)
        packet.resize(offset + 1, 0);
    packet[offset] = value;
}

FBytes WritePacket(const FModelPacketSpec& spec)
{
    // The four head bytes are reserved now and set last, because the length is known only once the
    // body is laid out.
    FBytes packet(4, 0);
    const std::uint32_t vertices = VertexCountOf(spec.Mode);
    // An unknown selector writes no body: the packet is its head alone, with length 0 unless the
    // spec gives one.
    if (const std::optional<FModelPacketLayout> layout = FindModelPacketLayout(spec.Selector()))
    {
        if (IsTextured(spec.Mode))
        {
            for (std::size_t k = 0; k < vertices; ++k)
            {
                PutU8(packet, 4 + 4 * k, spec.Texels[k][0]);
                PutU8(packet, 5 + 4 * k, spec.Texels[k][1]);
            }
            // These two words sit in the gaps behind the first two texel pairs, which end at bytes
            // 5 and 9.
            PutU16(packet, 6, spec.Clut);
            PutU16(packet, 10, spec.Texpage);
        }
        for (std::size_t c = 0; c < layout->ColourCount; ++c)
            for (std::size_t channel = 0; channel < 3; ++channel)
                PutU8(packet, layout->ColourAt + 4 * c + channel, spec.Colours[c][channel]);
        for (std::size_t k = 0; k < layout->NormalCount; ++k)
            PutU16(packet, layout->NormalAt + 4 * k, spec.Normals[k]);
        for (std::size_t k = 0; k < vertices; ++k)
            PutU16(packet, layout->VertexAt + layout->VertexStep * k, spec.Vertices[k]);
    }
    // The length counts four-byte words after the head. Selector 0 ends at byte 14, which rounds
    // up to 16, so its length is (16 - 4) / 4 = 3.
    packet.resize((packet.size() + 3) / 4 * 4, 0);
    const auto fewest = static_cast<std::uint8_t>((packet.size() - 4) / 4);
    const std::uint8_t length = spec.DataLength.value_or(fewest);
    // A longer stated length pads the packet with zeros; a shorter one changes only the length
    // byte and cuts nothing.
    packet.resize(std::max<std::size_t>(packet.size(), 4 + 4 * static_cast<std::size_t>(length)), 0);
    packet[1] = length;
    packet[2] = spec.Flag;
    packet[3] = spec.Mode;
    return packet;
}

} // namespace

// Offsets count from the packet's start, head included. Texels take four bytes per vertex from
// byte 4, so the colour of selector 4 lies at 16 and that of selector 12 at 20.
std::optional<FModelPacketLayout> FindModelPacketLayout(std::uint32_t selector)
{
    switch (selector)
    {
    case 0:
    case 8:
        return FModelPacketLayout{1, 4, 0, 0, 8, 2};
    case 4:
        return FModelPacketLayout{1, 16, 0, 0, 20, 2};
    case 12:
        return FModelPacketLayout{1, 20, 0, 0, 24, 2};
    case 16:
        return FModelPacketLayout{3, 4, 0, 0, 16, 2};
    case 20:
        return FModelPacketLayout{3, 16, 0, 0, 28, 2};
    case 24:
        return FModelPacketLayout{4, 4, 0, 0, 20, 2};
    case 28:
        return FModelPacketLayout{4, 20, 0, 0, 36, 2};
    case 256:
    case 264:
        return FModelPacketLayout{1, 4, 1, 8, 10, 2};
    case 260:
        return FModelPacketLayout{0, 0, 1, 16, 18, 2};
    // No normal is written for this kind, so the two bytes at 20 stay zero and the vertices start
    // at 22.
    case 268:
        return FModelPacketLayout{0, 0, 0, 0, 22, 2};
    case 276:
        // Normals and vertices alternate here: normals at 16, 20 and 24, vertices at 18, 22 and
        // 26.
        return FModelPacketLayout{0, 0, 3, 16, 18, 4};
    default:
        return std::nullopt;
    }
}

std::uint32_t FModelPacketSpec::Selector() const noexcept
{
    // Flag 0 with mode 0x34 gives 256 + 0x14 = 276. The mode's other bits, such as 0x20, don't
    // affect the layout.
    return ((Flag & 1) == 0 ? 256u : 0u) + (Mode & 0x1Cu);
}

FModelPacketSpec MakeModelPacket(std::uint32_t selector)
{
    FModelPacketSpec packet;
    packet.Flag = (selector & 256) != 0 ? 0 : 1;
    packet.Mode = static_cast<std::uint8_t>(selector & 0x1C);
    return packet;
}

FWrittenModelObject WriteBattleModelObject(const FModelObjectSpec& spec)
{
    FWrittenModelObject written;
    FBytes& out = written.Bytes;
    out.assign(spec.EntryAt, Filler);

    // The tables are built apart because the entry stands before them yet must hold their offsets.
    FBytes tables;
    // Offsets count from the entry, not from the start of the bytes. With four vertices, the
    // normals start 32 bytes after the vertices.
    const auto vertexAt = static_cast<std::uint32_t>(BattleModelEntryBytes);
    AppendPoints(tables, spec.Vertices);
    const auto normalAt = static_cast<std::uint32_t>(BattleModelEntryBytes + tables.size());
    AppendPoints(tables, spec.Normals);
    const auto packetAt = static_cast<std::uint32_t>(BattleModelEntryBytes + tables.size());

    // A value given in the spec replaces only the entry's field; the tables and packets stay where
    // they are.
    AppendU32Le(out, spec.VertexOffset.value_or(vertexAt));
    AppendU32Le(out, spec.VertexCount.value_or(static_cast<std::uint32_t>(spec.Vertices.size())));
    AppendU32Le(out, spec.NormalOffset.value_or(normalAt));
    AppendU32Le(out, spec.NormalCount.value_or(static_cast<std::uint32_t>(spec.Normals.size())));
    AppendU32Le(out, spec.PrimitiveOffset.value_or(packetAt));
    AppendU32Le(out, spec.PrimitiveCount.value_or(static_cast<std::uint32_t>(spec.Packets.size())));
    AppendU32Le(out, 0);
    out.insert(out.end(), tables.begin(), tables.end());

    for (const FModelPacketSpec& packet : spec.Packets)
    {
        // Unlike the entry's offsets, these positions include the filler ahead of the entry.
        written.PacketAt.push_back(out.size());
        const FBytes bytes = WritePacket(packet);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return written;
}

FModelObjectSpec MakeTriangleGridModel(int cells)
{
    FModelObjectSpec spec;
    spec.EntryAt = 8;
    // The count of cells must be at least 1. Four cells give a step of 40, 25 vertices and 32
    // triangles; a count that doesn't divide 160 ends short of 80.
    const int step = 160 / cells;
    for (int row = 0; row <= cells; ++row)
        for (int column = 0; column <= cells; ++column)
            spec.Vertices.push_back({static_cast<std::int16_t>(-80 + step * column),
                                     static_cast<std::int16_t>(-80 + step * row), 0});
    const std::array<FStageColour, 4> palette = {
        {{250, 90, 40}, {250, 210, 60}, {90, 200, 250}, {200, 80, 230}}};
    const int stride = cells + 1;
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
        {
            // With four cells, row 1, column 2 gives a = 7, b = 8, c = 12 and d = 13. The
            // triangles 7, 8, 12 and 8, 13, 12 turn the same way.
            const auto a = static_cast<std::uint16_t>(stride * row + column);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + stride);
            const auto d = static_cast<std::uint16_t>(c + 1);
            for (const std::array<std::uint16_t, 3> triangle :
                 {std::array<std::uint16_t, 3>{a, b, c}, std::array<std::uint16_t, 3>{b, d, c}})
            {
                FModelPacketSpec packet = MakeModelPacket(16);
                packet.Mode |= 0x20;
                packet.Vertices = {triangle[0], triangle[1], triangle[2], 0};
                const std::size_t n = spec.Packets.size();
                packet.Colours = {palette[n % 4], palette[(n + 1) % 4], palette[(n + 2) % 4], {}};
                spec.Packets.push_back(packet);
            }
        }
    return spec;
}

FModelObjectSpec MakeEveryKindSquareModel()
{
    FModelObjectSpec object;
    object.EntryAt = 4;
    object.Vertices = {{-100, -100, 0}, {100, -100, 0}, {-100, 100, 0}, {100, 100, 0}};
    // Normals of unit length in 4096ths; 2896 is about 4096 divided by the square root of 2.
    object.Normals = {{0, 0, -4096}, {0, -2896, -2896}, {2896, 0, -2896}};
    // These are the selectors FindModelPacketLayout knows, so a kind added there needs adding here
    // to be covered.
    for (const std::uint32_t selector : {0u, 8u, 4u, 12u, 16u, 20u, 24u, 28u, 256u, 264u, 260u, 268u, 276u})
    {
        FModelPacketSpec packet = MakeModelPacket(selector);
        packet.Mode = static_cast<std::uint8_t>(packet.Mode | 0x20);
        packet.Vertices = {0, 1, 2, 3};
        packet.Normals = {0, 1, 2};
        for (std::size_t k = 0; k < 4; ++k)
        {
            packet.Colours[k] = {180, static_cast<std::uint8_t>(50 * k), 90};
            packet.Texels[k] = {static_cast<std::uint8_t>(32 * (k & 1)),
                                static_cast<std::uint8_t>(16 * (k >> 1))};
        }
        packet.Texpage = 0x0115;
        packet.Clut = 0x7A00;
        object.Packets.push_back(packet);
    }
    return object;
}

FBattleModelPrimitive ExpectedModelPrimitive(const FModelPacketSpec& packet)
{
    const FModelPacketLayout layout = FindModelPacketLayout(packet.Selector()).value_or(FModelPacketLayout{});
    const bool lit = (packet.Flag & 1) == 0;
    FBattleModelPrimitive primitive;
    primitive.Mode = packet.Mode;
    primitive.VertexCount = static_cast<std::uint8_t>(VertexCountOf(packet.Mode));
    primitive.Textured = IsTextured(packet.Mode) ? 1 : 0;
    primitive.Gouraud = (packet.Mode & 0x10) != 0 ? 1 : 0;
    primitive.NormalCount = static_cast<std::uint8_t>(layout.NormalCount);
    // Only a lit, untextured packet gets 0; a lit textured one still gets 1.
    primitive.PlainColour = lit && primitive.Textured == 0 ? 0 : 1;
    for (std::size_t k = 0; k < primitive.VertexCount; ++k)
    {
        primitive.Vertices[k] = packet.Vertices[k];
        // Without stored colours each vertex gets grey 128. With fewer colours than vertices the
        // last one repeats, so a single colour fills them all.
        primitive.Colours[k] = layout.ColourCount == 0
                                   ? FStageColour{128, 128, 128}
                                   : packet.Colours[std::min<std::size_t>(k, layout.ColourCount - 1)];
        if (primitive.Textured != 0)
            primitive.Texels[k] = packet.Texels[k];
    }
    for (std::size_t k = 0; k < layout.NormalCount; ++k)
        primitive.Normals[k] = packet.Normals[k];
    if (primitive.Textured != 0)
    {
        primitive.Clut = packet.Clut;
        primitive.Texpage = packet.Texpage;
    }
    return primitive;
}

} // namespace Varnoth::Test
