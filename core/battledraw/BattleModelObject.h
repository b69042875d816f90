#pragma once

// The models of a battle scene are objects in the console's TMD layout: a 28-byte object entry that places
// tables of vertices, normals and primitive packets (every table offset counts from the entry). Reading one
// tests each packet's vertex and normal indices against the object's tables and pulls its colours, texture
// coordinates and texture words into fixed places. A sequence command changes the blend mode of an
// object's textured packets in the scene's bytes themselves.
//
// Packet: byte 1 its data length L in words, byte 2 flags (bit 0: not lit), byte 3 mode (bit 2 textured,
// bit 3 four vertices, bit 4 gouraud); then 4L bytes. Selector = (256 when lit) + (mode & 0x1C).

#include "core/base/Bytes.h"
#include "core/battledraw/BattleStageGraphics.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FBattleModelPrimitive
{
    std::uint8_t Mode = 0;
    std::uint8_t VertexCount = 3;
    std::uint8_t Textured = 0;
    std::uint8_t Gouraud = 0;
    std::uint8_t NormalCount = 0;
    std::uint8_t PlainColour = 1; // 0 only for lit untextured packets
    std::array<std::uint16_t, 4> Vertices{};
    std::array<std::uint16_t, 3> Normals{};
    std::array<FStageColour, 4> Colours{}; // grey 128 for packets without colours
    std::array<std::array<std::uint8_t, 2>, 4> Texels{};
    std::uint16_t Clut = 0;
    std::uint16_t Texpage = 0;

    friend bool operator==(const FBattleModelPrimitive&, const FBattleModelPrimitive&) = default;
};

// A decoded object (core/gear's FBattleModel is the battle's loaded gear model, another thing).
struct FBattleModelObject
{
    std::vector<FShortVector> Vertices;
    std::vector<FShortVector> Normals;
    std::vector<FBattleModelPrimitive> Primitives; // in packet order

    friend bool operator==(const FBattleModelObject&, const FBattleModelObject&) = default;
};

// The tint a vertex colour takes: two flags and offsets added to plain colours.
struct FModelColourTint
{
    std::uint8_t SemiTransparent = 0;
    std::uint8_t RawTexture = 0;
    std::int16_t Red = 0;
    std::int16_t Green = 0;
    std::int16_t Blue = 0;

    friend bool operator==(const FModelColourTint&, const FModelColourTint&) = default;
};

inline constexpr std::size_t BattleModelEntryBytes = 28;

// Decodes the object whose entry lies at `at`; false (the model's lists not to be used) when the entry, a
// table or a packet does not fit, a packet's selector is not one the battle draws, or an index names a
// vertex or normal the object does not have.
bool ReadBattleModel(FBattleModelObject& model, FByteSpan buffer, std::uint64_t at);
// Empties the list, then reads `count` points of 8 bytes from `offset`; false when they do not fit.
bool ReadModelPoints(FByteSpan buffer, std::uint64_t offset, std::uint64_t count,
                     std::vector<FShortVector>& list);
// The console colour word of vertex k (0-3): red | green << 8 | blue << 16, the tint added to plain
// colours; vertex 0's top byte is the command (the mode, bit 0 the raw texture, bit 1 semi-transparency).
std::uint32_t MakePrimitiveColourWord(const FBattleModelPrimitive& primitive, std::size_t k,
                                      const FModelColourTint& tint) noexcept;
// Sets bits 5 and 6 of each textured packet's texture page word to (blend - 1) & 3, in the buffer; false
// when the entry or a packet does not fit (packets before it are changed).
bool SetModelPacketBlendMode(FMutableByteSpan buffer, std::uint64_t at, std::int32_t blend);

} // namespace Varnoth
