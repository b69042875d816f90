// The scenery's build at map entry, the field's light builders and the marking of screen surfaces.

#include "core/fielddraw/SceneryModel.h"

#include "core/field/FieldMap.h"
#include "core/fielddraw/ScenerySeams.h"

namespace Varnoth
{

const std::array<FSpecialSceneryPart, 8> SpecialSceneryParts = {{
    {4, 14},
    {39, 16},
    {73, 6},
    {81, 2},
    {81, 3},
    {81, 4},
    {514, 26},
    {514, 27},
}};

TResult<FSceneryPart> BuildSceneryPart(const FFieldActorDefinition&, const FActorModelBounds&)
{
    return MakeError("not built yet");
}

TResult<FSceneryModel> BuildSceneryModel(const FFieldMap&)
{
    return MakeError("not built yet");
}

FLightSetup BuildFieldLights(const FFieldMap&)
{
    return {};
}

FGeometryState MakeFieldLightingGeometry(const FLightSetup&)
{
    return {};
}

void MarkSceneryScreens(std::int32_t, FSceneryModel&) {}

} // namespace Varnoth
