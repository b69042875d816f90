/*
 * Follows scenery records from polygon to part to model to primitive, giving null at the first
 * index out of range, and packs the bounds of a primitive's texture coordinates into a polygon.
 */
#include "core/fielddraw/FieldScenePrimitives.h"

#include <algorithm>

namespace Varnoth
{

const FMdlPart* FindSceneryPartModel(const FSceneryModel& scenery, std::size_t part) noexcept
{
    if (part >= scenery.Parts.size())
        return nullptr;
    const std::size_t model = scenery.Parts[part].ModelIndex;
    if (model >= scenery.Models.size() || scenery.Models[model].empty())
        return nullptr;
    return &scenery.Models[model].front();
}

const FMdlPrimitive* FindSceneryPrimitive(const FSceneryModel& scenery, const FSceneryPolygon& polygon) noexcept
{
    const FMdlPart* model = FindSceneryPartModel(scenery, polygon.PartIndex);
    if (model == nullptr || polygon.PrimitiveIndex >= model->Primitives.size())
        return nullptr;
    return &model->Primitives[polygon.PrimitiveIndex];
}

void SetUvWindow(FFieldPolygon& polygon, const std::array<std::uint8_t, 8>& uvs, std::size_t corners) noexcept
{
    // The bounds start reversed so the first pair replaces them; with no corners they stay
    // reversed.
    std::uint8_t lowU = 255, lowV = 255, highU = 0, highV = 0;
    for (std::size_t c = 0; c < std::min<std::size_t>(corners, 4); ++c)
    {
        lowU = std::min(lowU, uvs[2 * c]);
        highU = std::max(highU, uvs[2 * c]);
        lowV = std::min(lowV, uvs[2 * c + 1]);
        highV = std::max(highV, uvs[2 * c + 1]);
    }
    // Column low, row above it: pairs (16, 32), (47, 32) and (16, 63) give 0x2010 and 0x3F2F.
    polygon.WindowLow = std::uint32_t{lowU} | std::uint32_t{lowV} << 8;
    polygon.WindowHigh = std::uint32_t{highU} | std::uint32_t{highV} << 8;
}

} // namespace Varnoth
