// The texture regions of the field's models and scripted skyboxes.

#include "core/fielddraw/FieldTextureRegions.h"

#include "core/field/FieldMap.h"
#include "core/fielddraw/SceneryModel.h"

namespace Varnoth
{

std::vector<FTextureRegion> ModelTextureRegions(const FSceneryModel&)
{
    return {};
}

std::vector<FTextureRegion> ScriptSkyboxRegions(const FFieldMap&)
{
    return {};
}

} // namespace Varnoth
