#include "core/field/FieldScreen.h"

namespace Varnoth
{

FModelLightSetup DefaultFieldLightSetup() noexcept
{
    FModelLightSetup light;
    light.LightMatrix.Matrix = {504, -4033, -504, 0, 0, 0, 0, 0, 0};
    light.ColourMatrix.Matrix = {2048, 0, 0, 2048, 0, 0, 2048, 0, 0};
    light.BackColour = {30, 30, 30};
    return light;
}

} // namespace Varnoth
