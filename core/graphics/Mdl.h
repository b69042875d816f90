#pragma once

// MDL: the game's static and vertex-animated polygon models, used by the field, the gears, battle
// drawing, the world map and the arena. The readers turn disc bytes into parts (vertices, normals,
// primitives with their colours, texture coordinates and texture words, and the "MIMe" vertex animation)
// with every offset and count checked; the rest computes what drawing needs per primitive: face normals
// and lit colours, re-lighting, texture coordinates from transformed normals, the last texture words of
// a part, and vertex morphs by weighted deltas.
//
// Layout (little-endian; offsets count from the model's first byte, or the part's when read alone):
//   model list   uint32 count, then one uint32 offset per model from the list's start
//   model        uint32 part count (bit 31 set counts as 0), byte 4 bit 0 "already relocated", 56-byte
//                part headers from byte 16
//   part header  byte 0 flags (bit 4 MIMe normal deltas, bit 5 relocated), uint16 vertex count at 2,
//                uint16 group count at 6, uint32 offsets of vertices (8), normals (12, equal to the
//                vertices' for none), groups (16), packet source (20) and MIMe data (28, 0 for none),
//                int16 x 3 box minimum at 32 and maximum at 40, int32 light-data word at 48
//   vectors      8 bytes each: int16 x, y, z and two unused bytes
//   group        byte kind (0-16), a byte, int16 count, then 8 bytes a primitive: four uint16 indices
//   packets      per primitive its kind's data (4, 8 or 12 bytes), textured ones led by any number of
//                texture words (byte 3 0xC4: texture page, 0xC8: CLUT)
//   MIMe         uint32 key count, 12-byte keys (delta count, vertex deltas, normal deltas), uint32 reset
//                count and offset; deltas are int16 dx, dy, dz and a uint16 vertex index

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

// One row of the primitive kind table.
struct FPrimitiveKind
{
    std::uint8_t Vertices = 0;
    std::uint8_t Textured = 0;
    std::uint8_t Gouraud = 0; // per-vertex normals
    std::uint8_t Third = 0;
    std::uint8_t DataSize = 0; // bytes of the kind's packet data
};

inline constexpr std::uint8_t MdlKindCount = 17;

// The row of kinds 0-16; any other kind reads as a row of zeros.
const FPrimitiveKind& GetPrimitiveKind(std::uint8_t kind) noexcept;

struct FMdlPrimitive
{
    std::uint8_t Kind = 0;
    std::uint8_t Code = 0; // the console command code
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    std::uint8_t NoTexpageWord = 0; // no texture-page word seen yet in the part (textured kinds of 8 or 12
    std::uint8_t NoClutWord = 0;    // bytes of data only)
    std::array<std::uint16_t, 4> Indices{};
    std::array<std::uint8_t, 8> Uvs{}; // four u, v pairs; a triangle's three are followed by two zeros
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;

    friend bool operator==(const FMdlPrimitive&, const FMdlPrimitive&) = default;
};

struct FMdlDelta
{
    std::int16_t Dx = 0, Dy = 0, Dz = 0;
    std::uint16_t Index = 0;

    friend bool operator==(const FMdlDelta&, const FMdlDelta&) = default;
};

struct FMdlMimeKey
{
    std::vector<FMdlDelta> VertexDeltas;
    std::vector<FMdlDelta> NormalDeltas;

    friend bool operator==(const FMdlMimeKey&, const FMdlMimeKey&) = default;
};

struct FMdlMime
{
    std::vector<FMdlMimeKey> Keys;
    std::vector<std::uint16_t> Resets;

    friend bool operator==(const FMdlMime&, const FMdlMime&) = default;
};

struct FMdlTextureWords
{
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;

    friend bool operator==(const FMdlTextureWords&, const FMdlTextureWords&) = default;
};

struct FMdlPart
{
    std::vector<FShortVector> Vertices;
    std::vector<FShortVector> Normals; // empty when the part has none
    std::vector<FMdlPrimitive> Primitives;
    FShortVector BoundsMin;
    FShortVector BoundsMax;
    std::int32_t LightData = 0; // 0: the field drawing does not re-light the part
    std::uint8_t MimeNormals = 0;
    std::optional<FMdlMime> Mime;

    // The texture words of the last textured primitive that carries them (kinds of 8 or 12 bytes of
    // data), each the default where the part had not given one yet; the defaults without such a primitive.
    static FMdlTextureWords FindLastTexture(const FMdlPart& part, FMdlTextureWords defaults) noexcept;

    friend bool operator==(const FMdlPart&, const FMdlPart&) = default;
};

using FMdlModel = std::vector<FMdlPart>;

// What a read may build, in bytes of the records it returns, for each byte it is given. Parts may share
// their arrays, so a small file could otherwise name the same large array thousands of times.
inline constexpr std::uint64_t MdlOutputPerInputByte = 32;
inline constexpr std::uint64_t MdlOutputFloor = 1u << 20;

TResult<std::vector<FMdlModel>> ReadMdlModelList(FByteSpan bytes);
TResult<FMdlModel> ReadMdlModel(FByteSpan bytes);
TResult<FMdlPart> ReadMdlPart(FByteSpan bytes);

// Lighting modes of a shading record.
namespace MdlLighting
{
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t FlatLit = 1;        // a flat colour lit by the face normal
inline constexpr std::uint8_t FlatLight = 2;      // the light reaching the face normal
inline constexpr std::uint8_t PerVertexLit = 3;   // each vertex's colour lit by its normal
inline constexpr std::uint8_t PerVertexLight = 4; // the light reaching each vertex of a textured triangle
} // namespace MdlLighting

struct FMdlShading
{
    std::uint8_t Code = 0;
    std::array<std::uint8_t, 12> Colours{}; // red, green, blue of vertices 0-3; flat primitives use the first
    std::uint8_t LightingMode = MdlLighting::None;
    FShortVector Normal; // the face normal, 0 when not computed

    friend bool operator==(const FMdlShading&, const FMdlShading&) = default;
};

// One shading record per primitive; fails on a textured primitive that would be modulated by a colour
// nothing wrote.
TResult<std::vector<FMdlShading>> ShadeMdlPartPrimitives(const FMdlPart& part, bool lit,
                                                         const FGeometryState& state);
// Recomputes the record's colours under the state's lights, by its lighting mode.
void LightMdlPrimitive(FMdlShading& shading, const FMdlPrimitive& primitive, const FMdlPart& part,
                       const FGeometryState& state) noexcept;
constexpr bool IsShadedLightingMode(std::uint8_t mode) noexcept
{
    return mode == MdlLighting::FlatLit || mode == MdlLighting::FlatLight ||
           mode == MdlLighting::PerVertexLit;
}

struct FMdlUvMapping
{
    std::int32_t UShift = 0; // taken modulo 32
    std::int32_t VShift = 0;
    std::uint8_t UOffset = 0;
    std::uint8_t VOffset = 0;
};

// Texture coordinates of the primitive's first three vertices from their normals (or, without normals,
// their positions) turned by the matrix: u from x, v from y.
std::array<std::array<std::uint8_t, 2>, 3> ComputeTextureUvs(const FMdlPart& part,
                                                             const FMdlPrimitive& primitive,
                                                             const FFixedTransform& matrix,
                                                             const FMdlUvMapping& mapping) noexcept;

// The reset list's vertices back to the part's, then each key's vertex deltas times its weight (4.12)
// added. Writes only inside `vertices`; indices past it, or past the part's vertices for a reset, are
// skipped.
void ApplyVertexMorphs(const FMdlPart& part, std::span<const std::int32_t> weights,
                       std::span<FShortVector> vertices) noexcept;

} // namespace Varnoth
