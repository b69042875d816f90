#pragma once

// The cloth's step and emission in their first, plain form: one call per segment, per projection and per
// lit colour through the geometry library. The library's FCloth::Step and EmitClothTriangles must give
// exactly what these give; the cloth tests compare the two over many cloths and frames.

#include "core/gear/Cloth.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

// Point i + 1 moved to the segment's length from point i along the pushed direction, kept above the floor
// and out of the spheres.
void StepClothSegmentPlain(FCloth& cloth, std::size_t i, const FShortVector& push, std::int32_t scale,
                           std::int16_t floor);
// Every strand's points after its first moved, then the normals recomputed; false when a point lies in no
// triangle.
[[nodiscard]] bool StepClothPlain(FCloth& cloth, const FShortVector& push, std::int32_t scale,
                                  std::int16_t floor);
// The cloth's visible triangles appended, as EmitClothTriangles.
void EmitClothTrianglesPlain(const FCloth& cloth, const FGeometryState& state, std::uint8_t overflowTest,
                             std::uint16_t depthLimit, std::uint32_t depthShift, std::uint8_t object,
                             std::uint8_t clothNumber, std::vector<FLitTriangle>& out);

} // namespace Varnoth::Test
