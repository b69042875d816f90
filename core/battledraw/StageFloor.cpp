#include "core/battledraw/StageFloor.h"

namespace Varnoth
{

bool FStageFloor::Assign(std::vector<FFloorVertex>, std::vector<FFloorTriangle>)
{
    return false;
}

FFloorLocation FStageFloor::Locate(const FShortVector&, std::int32_t, std::int32_t)
{
    return {-1, true};
}

std::int32_t FStageFloor::FindTriangle(const FShortVector&) const
{
    return -1;
}

std::int32_t FStageFloor::FindFrom(const FShortVector&, std::int32_t)
{
    return -1;
}

std::int32_t FStageFloor::PlaceOnTriangle(FShortVector&, std::int32_t) const
{
    return -1;
}

bool FStageFloor::Contains(std::int32_t, const FShortVector&) const
{
    return false;
}

std::int32_t FStageFloor::Walk(const FShortVector&, std::int32_t, std::int32_t)
{
    return -1;
}

void FStageFloor::NextGeneration() {}

} // namespace Varnoth
