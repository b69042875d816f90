// Seam closing between neighbouring scenery parts.

#include "core/fielddraw/ScenerySeams.h"

namespace Varnoth
{

const FSeamEntry* FSceneryModel::FindSeamEntry(std::uint16_t, std::uint16_t) const noexcept
{
    return nullptr;
}

std::vector<FSeamEntry> CloseScenerySeams(const FSceneryModel&)
{
    return {};
}

} // namespace Varnoth
