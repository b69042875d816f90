#pragma once

// A gear's model pack: file 1723 + 2N of disc directory 4 for gear model N, and the model packs kept in
// the Battle program's gear files, the scenes' graphics and the special models. It is a section
// container at 0 ("model pack") of at least four sections (further sections are ignored):
//   0  texture list   uint32 block count C, C uint32 values nobody reads, then C blocks of 16 bytes and
//                     their texels: uint32 tag (0x1100 a page image, 0x1101 a palette; any other tag ends
//                     the list), int16 own x and y, int16 offset x and y from a placement's place, int16
//                     width and height, then width x height 16-bit texels when both are above 0
//   1  parts          one MDL model over the bytes up to section 2
//   2  skeleton       4-byte entries: int16 part (-1 none) and uint16 parent (0xFFFF none, else an
//                     earlier entry); the first entry naming no part of the model ends the list
//   3  header container, a section container: entry 0 the header, entries 1 to the cloth count the
//                     cloths' meshes
// Header (20 bytes): int16 value at 2, half width at 4, half depth at 6, model scale (4.12) at 8, byte
// 10 the default record, int16 flags at 12, bytes 14 trail count, 16 texture animation count and 18
// cloth count. Right behind it the cloths' descriptions, 36 bytes each and then their spheres (five int16:
// bone, radius, x, y, z).
// Cloth mesh: uint16 anchor count n, uint16 quad count, n anchors (int16 x, y, z), n uint16 strand
// lengths, uint16 segment total T (the strand lengths' sum), T uint16 segment lengths, T segment values.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/ModelTexture.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Mdl.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

namespace GearTextureTag
{
inline constexpr std::uint32_t Image = 0x1100;
inline constexpr std::uint32_t Palette = 0x1101;
} // namespace GearTextureTag

// A bone's parent is kept in signed 16 bits with the root bone in front of the file's entries, so a
// skeleton holds at most this many entries.
inline constexpr std::uint64_t MaxGearSkeletonEntries = 32766;
inline constexpr std::uint16_t GearNoParent = 0xFFFF;
// A skeleton entry as the pack keeps it: the part in the low 16 bits (0xFFFF none), the parent in the high.
constexpr std::uint16_t GearSkeletonPart(std::uint32_t entry) noexcept
{
    return static_cast<std::uint16_t>(entry & 0xFFFF);
}
constexpr std::uint16_t GearSkeletonParent(std::uint32_t entry) noexcept
{
    return static_cast<std::uint16_t>(entry >> 16);
}

// Bits of the header's flags.
namespace GearModelFlags
{
inline constexpr std::int16_t NoShadow = 1 << 0;
inline constexpr std::int16_t OwnTexturePlaces = 1 << 2;
inline constexpr std::int16_t ExtentFromHalfWidth = 1 << 3;
inline constexpr std::int16_t KeepsAnimatedFlag = 1 << 4;
} // namespace GearModelFlags

struct FGearClothSphere
{
    std::int16_t Bone = 0;
    std::int16_t Radius = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Z = 0;

    friend bool operator==(const FGearClothSphere&, const FGearClothSphere&) = default;
};

// What the cloth builder is given, unchanged.
struct FGearClothDescription
{
    static constexpr std::uint64_t Bytes = 36;
    static constexpr std::uint64_t SphereBytes = 10;

    std::int16_t Bone = 0;                              // the bone the cloth hangs from
    std::int16_t Pull = 0;                              // added to each segment value
    std::int16_t Scale = 0;                             // 4.12, of the anchors and segment lengths
    std::int16_t OffsetX = 0, OffsetY = 0, OffsetZ = 0; // added to every anchor before scaling
    std::int16_t TextureX = 0;                          // added to the placement's image x
    std::int16_t TextureY = 0;                          // added to the placement's image y
    std::int16_t USpan = 0;                             // across the strands
    std::int16_t VSpan = 0;                             // along the strands
    std::int16_t ClutX = 0;                             // added to the placement's CLUT x
    std::array<std::uint8_t, 3> ColourA{};
    std::array<std::uint8_t, 3> ColourB{};
    std::int16_t SphereCount = 0; // as the file gives it; none when 0 or below
    std::vector<FGearClothSphere> Spheres;

    friend bool operator==(const FGearClothDescription&, const FGearClothDescription&) = default;
};

struct FGearClothMesh
{
    std::uint16_t QuadCount = 0;
    std::vector<FShortVector> Anchors;         // one strand per anchor
    std::vector<std::uint16_t> StrandLengths;  // segments hanging from each anchor
    std::vector<std::uint16_t> SegmentLengths; // strand after strand
    std::vector<std::uint8_t> SegmentValues;   // the pull of each segment, in the same order

    friend bool operator==(const FGearClothMesh&, const FGearClothMesh&) = default;
};

struct FGearModelHeader
{
    static constexpr std::uint64_t Bytes = 20;

    std::int16_t Value = 0;
    std::int16_t HalfWidth = 0;     // along x
    std::int16_t HalfDepth = 0;     // along z
    std::int16_t ModelScale = 0;    // 4.12
    std::uint8_t DefaultRecord = 0; // bits 0-6 the record a script's "own record" plays, bit 7 its repeat
    std::int16_t Flags = 0;         // GearModelFlags
    std::uint8_t TrailCount = 0;
    std::uint8_t TextureAnimationCount = 0;
    std::uint8_t ClothCount = 0;

    friend bool operator==(const FGearModelHeader&, const FGearModelHeader&) = default;
};

struct FGearModelPack
{
    std::vector<FModelTexture> Textures;
    FMdlModel Parts;
    std::vector<std::uint32_t> Skeleton; // entries as read: part in the low half, parent in the high
    FGearModelHeader Header;
    std::vector<FGearClothDescription> ClothDescriptions;
    std::vector<FGearClothMesh> ClothMeshes;

    friend bool operator==(const FGearModelPack&, const FGearModelPack&) = default;
};

// The section readers, each at an absolute position of the pack's bytes.
TResult<std::vector<FModelTexture>> ParseGearTextureList(FByteSpan bytes, std::uint64_t position);
TResult<std::vector<std::uint32_t>> ParseGearSkeleton(FByteSpan bytes, std::uint64_t position,
                                                      std::uint64_t partCount);
// Fills the pack's header and appends its cloth descriptions.
FOptionalError ParseGearHeader(FByteSpan bytes, std::uint64_t position, FGearModelPack& pack);
TResult<FGearClothMesh> ParseGearCloth(FByteSpan bytes, std::uint64_t position);

TResult<FGearModelPack> ParseGearModelPack(FByteSpan bytes);

} // namespace Varnoth
