/*
 * Division, distance and angle helpers for the models' whole-number arithmetic. Input without a
 * usable result puts a fault on the module and returns 0. Since 0 can also be a real result,
 * callers have to ask the module for the fault and not judge by the value.
 */
#include "core/gear/ModelArithmetic.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedAngle.h"

#include <limits>

namespace Varnoth
{

std::int32_t ModelDivide(FNamedModule& module, std::int32_t a, std::int32_t b)
{
    // The second test catches the one quotient that does not fit: -2,147,483,648 / -1 overflows,
    // which C++ leaves undefined.
    if (b == 0 || (a == std::numeric_limits<std::int32_t>::min() && b == -1))
    {
        module.Fail("a model's arithmetic divides by zero, which stops the original");
        return 0;
    }
    return a / b;
}

std::int32_t ModelDistance(FNamedModule& module, std::int32_t x, std::int32_t y, std::int32_t z)
{
    // Each square is below 2^62, so the unsigned sum of three cannot wrap.
    const auto square = [](std::int32_t v)
    {
        const std::int64_t w = v;
        return static_cast<std::uint64_t>(w * w);
    };
    const std::uint64_t sum = square(x) + square(y) + square(z);
    // Keeps the cast below positive: 30,000 on two axes sums to 1,800,000,000 and passes, on three
    // to 2,700,000,000 and faults.
    if (sum >= (std::uint64_t{1} << 31))
    {
        module.Fail(
            "a model's distance has squares past 31 bits, whose root the original takes of a wrapped sum");
        return 0;
    }
    return SquareRootFixed(static_cast<std::int32_t>(sum));
}

std::int32_t ModelTargetDistance(FNamedModule& module, const FSequencedModel& model)
{
    // A model without bones is measured from the origin.
    const FLongVector root = model.Skeleton.empty() ? FLongVector{} : model.Skeleton[0].Translation;
    return ModelDistance(module, Sub32(model.TargetPoint.X, root.X), Sub32(model.TargetPoint.Y, root.Y),
                         Sub32(model.TargetPoint.Z, root.Z));
}

std::int32_t ModelAtan2(FNamedModule& module, std::int32_t a, std::int32_t b)
{
    if (module.ArctangentTable == nullptr)
    {
        module.Fail("the models have no arctangent table");
        return 0;
    }
    return Atan2Fixed(a, b, *module.ArctangentTable);
}

std::int32_t ModelPlaneDistance(FNamedModule& module, const FLongVector& point, const FLongVector& u,
                                const FLongVector& v, std::int32_t scale)
{
    const FLongVector n = CrossProductFixed(u, v);
    // These sums wrap at 32 bits without a fault, unlike those in ModelDistance.
    const std::int32_t lengthSquared = Add32(Add32(Mul32(n.X, n.X), Mul32(n.Y, n.Y)), Mul32(n.Z, n.Z));
    const std::int32_t length = SquareRootFixed(lengthSquared);
    const std::int32_t d = Add32(Add32(Mul32(n.X, point.X), Mul32(n.Y, point.Y)), Mul32(n.Z, point.Z));
    // The added 1 keeps parallel u and v, whose normal has length 0, from dividing by zero. The
    // two shifts multiply by 4,096 in all: d = 1,000, length 99 and scale 4,096 give 160, then 10.
    const std::int32_t across = ModelDivide(module, ShiftLeft32(d, 4), Add32(length, 1));
    return ModelDivide(module, ShiftLeft32(across, 8), scale);
}

} // namespace Varnoth
