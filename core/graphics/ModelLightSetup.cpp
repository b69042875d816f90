/*
 * Passes the light setup's colours on to the geometry state, and finds the light matrix that
 * belongs to the last drawn joint among the gear slots.
 */
#include "core/graphics/ModelLightSetup.h"

namespace Varnoth
{

void FModelLightSetup::CopyTo(FGeometryState& geometry) const noexcept
{
    geometry.ColourMatrix.Matrix = ColourMatrix.Matrix;
    // A byte of 255 is handed over as 4,080.
    for (std::size_t channel = 0; channel < BackColour.size(); ++channel)
        geometry.BackColour[channel] = std::int32_t{BackColour[channel]} * 16;
}

std::optional<FFixedTransform> FindGearLightTransform(std::span<const FModelLightSlot> slots,
                                                      const FModelLightSetup& light) noexcept
{
    // The light directions alone: the setup's translation does not take part.
    FFixedTransform directions;
    directions.Matrix = light.LightMatrix.Matrix;
    // Both walks run from the back, so the first drawn joint met is the answer; a shown slot
    // without one passes the search to the slot below.
    for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot)
    {
        if (!slot->Shown || !slot->Visible)
            continue;
        for (auto joint = slot->Joints.rbegin(); joint != slot->Joints.rend(); ++joint)
            if (joint->Drawn)
                return MultiplyMatrix(MultiplyMatrix(directions, slot->LightRotation), joint->Transform);
    }
    return std::nullopt;
}

} // namespace Varnoth
