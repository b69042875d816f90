// The field's three point lights: each follows an actor and gives column i of the screen light's colour
// matrix (the colour of light i in the light setup the field's models are drawn with), fading from its
// first colour at the light's place through its second at its radius, in the console's 16- and 32-bit
// wraps.

#include "core/fielddraw/FieldGearModels.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/FixedTransform.h"

#include <limits>

namespace Varnoth
{

FOptionalError UpdatePointLights(FFieldState& field)
{
    FFixedTransform& colours = field.Screen.Light.ColourMatrix;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(field.Screen.PointLights.size()); ++i)
    {
        const FFieldPointLight& light = field.Screen.PointLights[static_cast<std::size_t>(i)];
        if (light.ActorIndex == -1)
            continue;
        if (light.ActorIndex < 0 || static_cast<std::size_t>(light.ActorIndex) >= field.ActorScripts.size())
            return MakeFieldGearsError(
                JoinText("point light ", i, " follows actor ", light.ActorIndex,
                         ", which has no script state (the original reads its record's "
                         "memory)"));
        const FFieldActorScript& actor = field.ActorScripts[static_cast<std::size_t>(light.ActorIndex)];

        // The offset along each axis is taken in 16 bits, its squares summed in 32.
        const auto offset = [&actor](std::int16_t at, std::int32_t axis) -> std::int32_t
        { return Sub16(at, FixedIntegerPart(actor.Position(axis))); };
        const std::int32_t dx = offset(light.Position.X, 0);
        const std::int32_t dy = offset(light.Position.Y, 1);
        const std::int32_t dz = offset(light.Position.Z, 2);
        const std::int32_t square = Add32(Add32(Mul32(dx, dx), Mul32(dy, dy)), Mul32(dz, dz));
        if (square < 0)
            return MakeFieldGearsError(JoinText(
                "point light ", i, "'s actor lies so far that libgte's square root reads outside its table"));
        const std::int32_t distance = SquareRootFixed(square);

        for (int c = 0; c < 3; ++c)
        {
            const auto channel = static_cast<std::size_t>(c);
            const std::int32_t difference =
                Sub32(ShiftLeft32(light.ColourA[channel], 16), ShiftLeft32(light.ColourB[channel], 16));
            if (light.Radius == 0 ||
                (light.Radius == -1 && difference == std::numeric_limits<std::int32_t>::min()))
                return MakeFieldGearsError(JoinText("point light ", i, "'s radius of ", light.Radius,
                                                    " makes the original's division trap"));
            const std::int32_t step = ConsoleDivide(difference, light.Radius);
            // Past the radius the colour goes negative: nothing clamps it.
            colours.At(c, i) = Wrap16(ShiftRightArithmetic(Mul32(Sub32(light.Radius, distance), step), 16));
        }
    }
    return std::nullopt;
}

} // namespace Varnoth
