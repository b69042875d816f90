#pragma once

// Seam closing: neighbouring scenery parts are separate models with their own transforms and integer
// vertices, so their shared edges meet only roughly. Once per scenery build, in world space and in doubles,
// the boundary edges of different parts that lie on each other within 1.5 units are found and the
// vertices of one side snap onto the other side's vertices or edges. Each snapped vertex becomes a seam
// entry: the part whose transform it follows now and its position in that part's model coordinates.

#include "core/fielddraw/SceneryModel.h"

#include <vector>

namespace Varnoth
{

// The seam entries of a scenery whose Models and Parts are filled, sorted by (part, vertex).
std::vector<FSeamEntry> CloseScenerySeams(const FSceneryModel& model);

} // namespace Varnoth
