#pragma once

// A placed model's parts shaded once under a given light, with their textured polygons' page and CLUT
// words pointed at where the model's textures went in VRAM. On the console both came partly from what the
// previous drawing left behind (the lighting registers, an earlier build's page and palette); such models
// are refused here with a text naming the bone, the part and why.

#include "core/base/Result.h"
#include "core/gear/ModelTexture.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

// The light a module shades its models with: the leading part of a geometry state (the rotation for
// environment-mapped polygons, the light matrix, the colour matrix and the back colour) and whether it was
// given. Without it the shading sees zeros and polygons that need the current light cannot be built.
struct FModelLightState
{
    FGeometryState Block;
    bool Given = false;
};

// One bone's shaded part.
struct FModelLitPart
{
    std::uint16_t Bone = 0;
    std::uint16_t Part = 0;
    std::vector<FMdlShading> Shading; // one per primitive, in order
    // One per primitive: the page word in the low 16 bits and the CLUT word in the high for a textured
    // primitive, 0 for an untextured one.
    std::vector<std::uint32_t> TextureWords;

    friend bool operator==(const FModelLitPart&, const FModelLitPart&) = default;
};

// The primitive's page word (low 16 bits) and CLUT word (high) moved to the placement: the page's 64-unit
// column, its 256-row half and the bit of rows past 511 from the image place, the CLUT's row and its
// 256-unit column from the CLUT place; the primitive keeps its depth, blend bits and 16-unit CLUT offset.
// Without a placement its own words.
std::uint32_t ApplyPlacementToPrimitive(const FMdlPrimitive& primitive,
                                        const std::optional<FModelPlacement>& placement) noexcept;

// The lit part of every bone from 1 that has a part, in bone order, or the first refusal ("bone " i "'s
// part " Z ": " and why). `lightingMode` is what the shading is asked for (the gear models pass 2).
TResult<std::vector<FModelLitPart>> RelightModelPolygons(const FMdlModel& parts, const FSkeleton& skeleton,
                                                         std::uint8_t lightingMode,
                                                         const std::optional<FModelPlacement>& placement,
                                                         const FModelLightState& light);

} // namespace Varnoth
