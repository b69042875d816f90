#pragma once

// Parts of the battle objects' models made by hand for tests: flat quads added to a part with the shading
// records its making would keep for them, and boxes of six such quads.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/Mdl.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

// A part and the shading records its making would keep for it.
struct FBuiltPart
{
    FMdlPart Part;
    std::vector<FMdlShading> Shading;
};

// A quad of the kind (12: a flat quad) over the four corners (top left, top right, bottom left, bottom
// right) in the colour, flat-lit by its normal when `lit`; the part's bounds widened to hold it.
FBuiltPart& AddQuad(FBuiltPart& built, const std::array<FShortVector, 4>& corners,
                    const std::array<std::uint8_t, 3>& colour, bool lit, const FShortVector& normal,
                    std::uint8_t kind = 12);

// A box of six flat quads wound to face outwards (y points down) around the origin, `half` its half sides;
// each face a shade of the colour. The faces' order: -z, +z, -x, +x, -y (the top), +y.
FBuiltPart MakeBox(const FShortVector& half, const std::array<std::uint8_t, 3>& colour, bool lit);

} // namespace Varnoth::Test
