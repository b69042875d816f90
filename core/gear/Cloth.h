#pragma once

// Gear cloth: capes and banners of hanging strands of points, built once from a model pack's cloth
// description and mesh, pinned every frame to a bone by their owner, moved by a follow-the-leader step
// with a wind push, a floor and collision spheres, re-normalled, and emitted as lit textured triangles
// whose two faces take the description's two colours. All arithmetic is the console's 16/32-bit integer
// arithmetic, wrapping where the console's did.

#include "core/gear/GearModelPack.h"
#include "core/gear/ModelTexture.h"
#include "core/graphics/GeometryState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

struct FClothSphere
{
    std::int16_t OffsetX = 0, OffsetY = 0, OffsetZ = 0; // in the sphere's bone's space
    std::int16_t Bone = 0;
    std::int16_t WorldX = 0, WorldY = 0, WorldZ = 0; // written by the owner every frame
    std::int16_t Radius = 0;

    friend bool operator==(const FClothSphere&, const FClothSphere&) = default;
};

struct FClothPoint
{
    std::int16_t SegmentLength = 0; // to the next point; 0 marks a strand's last point
    std::int16_t Pull = 0;          // downward
    std::int16_t X = 0, Y = 0, Z = 0;
    std::int16_t TriangleCount = 0;
    std::int32_t NormalX = 0, NormalY = 0, NormalZ = 0; // sums, then their mean

    friend bool operator==(const FClothPoint&, const FClothPoint&) = default;
};

struct FClothTriangle
{
    std::array<std::uint16_t, 3> Points{};
    std::array<std::array<std::uint8_t, 2>, 3> Uvs{};

    friend bool operator==(const FClothTriangle&, const FClothTriangle&) = default;
};

// Point indices are 16 bits: a mesh of more points is not built.
inline constexpr std::uint64_t MaxClothPoints = 65536;

struct FCloth
{
    std::int16_t Bone = 0; // negative: the cloth is skipped
    std::array<std::uint8_t, 3> ColourA{};
    std::array<std::uint8_t, 3> ColourB{};
    std::vector<FShortVector> Anchors; // one per strand, in the bone's space
    std::vector<FClothSphere> Spheres;
    std::vector<std::uint16_t> StrandStarts;
    std::vector<FClothPoint> Points;
    std::vector<FClothTriangle> Triangles;
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;

    // Moves every strand's points after its first, then recomputes the normals; false when a point lies in
    // no triangle (its normal would divide by zero).
    [[nodiscard]] bool Step(const FShortVector& push, std::int32_t scale, std::int16_t floor);
    // Point i + 1 moved to the segment's length from point i along the pushed direction, kept above the
    // floor and out of the spheres.
    void StepSegment(std::size_t i, const FShortVector& push, std::int32_t scale, std::int16_t floor);

    friend bool operator==(const FCloth&, const FCloth&) = default;
};

// One emitted triangle.
struct FLitTriangle
{
    std::array<FShortVector, 3> Vertices{};
    std::array<std::array<std::uint8_t, 3>, 3> Colours{};
    std::array<std::array<std::uint8_t, 2>, 3> Uvs{};
    std::uint8_t Spare = 0;
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;
    std::uint16_t Depth = 0;
    std::uint8_t Object = 0;
    std::uint8_t ClothNumber = 0;
    std::uint16_t Triangle = 0;
    // Per vertex: point index in bits 0-15, cloth number in 16-23, object number in 24-31, so that the
    // renderer can pair a vertex with itself in the previous frame.
    std::array<std::uint32_t, 3> Ids{};

    friend bool operator==(const FLitTriangle&, const FLitTriangle&) = default;
};

// A cloth from its description and mesh at the texture and CLUT place given; none when two neighbouring
// strands share no segment, when the triangles do not match the mesh's quad count, or when the mesh makes
// more points than 16-bit indices reach.
std::optional<FCloth> BuildCloth(const FGearClothDescription& description, const FGearClothMesh& mesh,
                                 std::int32_t textureX, std::int32_t textureY, std::int32_t clutX,
                                 std::int32_t clutY);
// Every cloth of the pack's header at the placement (none counts as zeros); none when any fails.
std::optional<std::vector<FCloth>> BuildGearCloths(const FGearModelPack& pack,
                                                   const std::optional<FModelPlacement>& placement);

// Appends the cloth's visible triangles. With `overflowTest` 0 a triangle whose depth saturates ends the
// cloth's emission for the frame; with it set such a triangle's facing comes from its view-space points.
void EmitClothTriangles(const FCloth& cloth, const FGeometryState& state, std::uint8_t overflowTest,
                        std::uint16_t depthLimit, std::uint32_t depthShift, std::uint8_t object,
                        std::uint8_t clothNumber, std::vector<FLitTriangle>& out);

} // namespace Varnoth
