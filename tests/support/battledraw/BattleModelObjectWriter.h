#pragma once

// A writer of battle model objects in the console's TMD layout for tests and fuzz seeds: the 28-byte
// entry, the vertex and normal tables and one packet per primitive, each packet laid out for its selector;
// every count, offset and length can be written as given.

#include "core/base/Bytes.h"
#include "core/battledraw/BattleModelObject.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

// Where a packet kind keeps its fields (byte offsets from the packet's start): colour c's red at
// ColourAt + 4c, normal index k at NormalAt + 4k, vertex index k at VertexAt + VertexStep k. Textured
// packets also hold u, v of vertex k at 4 + 4k, 5 + 4k, the CLUT word at 6 and the texture page word at 10.
struct FModelPacketLayout
{
    std::uint32_t ColourCount = 0;
    std::uint32_t ColourAt = 0;
    std::uint32_t NormalCount = 0;
    std::uint32_t NormalAt = 0;
    std::uint32_t VertexAt = 0;
    std::uint32_t VertexStep = 2;
};

// The layout of a selector ((256 when lit) + (mode & 0x1C)); none for a kind the battle does not draw.
std::optional<FModelPacketLayout> FindModelPacketLayout(std::uint32_t selector);

struct FModelPacketSpec
{
    std::uint8_t Flag = 1; // bit 0 set: not lit
    std::uint8_t Mode = 0;
    // Byte 1; unset: the fewest words that hold the layout's fields. A length shorter than the fields still
    // has them written (the next packet follows them); a longer one is padded with zeros.
    std::optional<std::uint8_t> DataLength;
    std::array<std::uint16_t, 4> Vertices{};
    std::array<std::uint16_t, 3> Normals{};
    std::array<FStageColour, 4> Colours{}; // the first ColourCount are written
    std::array<std::array<std::uint8_t, 2>, 4> Texels{};
    std::uint16_t Clut = 0;
    std::uint16_t Texpage = 0;

    std::uint32_t Selector() const noexcept;
};

// A packet of the selector's kind (flag and mode set from it), every field 0.
FModelPacketSpec MakeModelPacket(std::uint32_t selector);

struct FModelObjectSpec
{
    std::uint32_t EntryAt = 0; // the bytes before it are 0xEE
    std::vector<FShortVector> Vertices;
    std::vector<FShortVector> Normals;
    std::vector<FModelPacketSpec> Packets;
    // Written into the entry when set, else the tables' own places (from the entry) and sizes. The tables
    // follow the entry in this order whatever the entry says.
    std::optional<std::uint32_t> VertexOffset;
    std::optional<std::uint32_t> VertexCount;
    std::optional<std::uint32_t> NormalOffset;
    std::optional<std::uint32_t> NormalCount;
    std::optional<std::uint32_t> PrimitiveOffset;
    std::optional<std::uint32_t> PrimitiveCount;
};

struct FWrittenModelObject
{
    FBytes Bytes;
    std::vector<std::size_t> PacketAt; // each packet's start in Bytes
};

FWrittenModelObject WriteBattleModelObject(const FModelObjectSpec& spec);

// A battle model of thirteen packets, one of every kind the battle draws (selectors 0, 8, 4, 12, 16, 20, 24,
// 28, 256, 264, 260, 268, 276 in that order, their modes' bit 5 set; lit ones with three normals, textured
// ones with texels, the texture page word 0x0115 and the CLUT word 0x7A00), all on one square of 200 at z 0
// facing -z; its entry at 4.
FModelObjectSpec MakeEveryKindSquareModel();

// A square of 160 in the x-y plane, its entry at 8, cut into cells x cells squares of two gouraud
// triangles each (the first (a, b, c), the second (b, d, c) over corners a b / c d), facing the camera;
// packet n's three colours are entries n, n + 1 and n + 2 of a palette of four, in turn.
FModelObjectSpec MakeTriangleGridModel(int cells);

// What ReadBattleModel makes of a written packet of a supported kind.
FBattleModelPrimitive ExpectedModelPrimitive(const FModelPacketSpec& packet);

} // namespace Varnoth::Test
