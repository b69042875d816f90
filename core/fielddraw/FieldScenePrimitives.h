#pragma once

// What the field scene's builders share of the scenery's records: a part's model and a polygon's
// primitive found with every index on the way checked, and a primitive's texture window.

#include "core/fielddraw/SceneryModel.h"
#include "core/graphics/FieldScene.h"
#include "core/graphics/Mdl.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

// The model part of a scenery part, or null when the part, its model or the model's first part is missing.
const FMdlPart* FindSceneryPartModel(const FSceneryModel& scenery, std::size_t part) noexcept;
// The primitive of a scenery polygon record, or null when any index on the way leaves its list.
const FMdlPrimitive* FindSceneryPrimitive(const FSceneryModel& scenery, const FSceneryPolygon& polygon) noexcept;

// The lowest and the highest column and row over the first `corners` texture pairs, packed as a
// polygon's WindowLow and WindowHigh.
void SetUvWindow(FFieldPolygon& polygon, const std::array<std::uint8_t, 8>& uvs, std::size_t corners) noexcept;

} // namespace Varnoth
