#pragma once

// The model code's integer arithmetic, with the console's faults. On the console a division by zero and
// the root of an overflowed sum of squares misbehaved; here each records a fault on the module (naming
// what the console did) and gives 0, so that the frame can finish and the owner can stop with the text.

#include "core/gear/NamedModule.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/FixedTransform.h"

#include <cstdint>

namespace Varnoth
{

// a / b toward zero; 0 with "a model's arithmetic divides by zero, which stops the original" for b = 0 and
// for -2^31 / -1.
std::int32_t ModelDivide(FNamedModule& module, std::int32_t a, std::int32_t b);
// The integer root (the console's table) of x^2 + y^2 + z^2 summed in 64 bits; from 2^31 up 0 with
// "a model's distance has squares past 31 bits, whose root the original takes of a wrapped sum".
std::int32_t ModelDistance(FNamedModule& module, std::int32_t x, std::int32_t y, std::int32_t z);
// ModelDistance of the target point minus the root bone's translation (differences wrap in 32 bits as
// the console's subtraction does; a model without bones measures from 0).
std::int32_t ModelTargetDistance(FNamedModule& module, const FSequencedModel& model);
// The angle (4,096 to a turn) of (a, b) through the module's arctangent table; 0 with "the models have
// no arctangent table" without one.
std::int32_t ModelAtan2(FNamedModule& module, std::int32_t a, std::int32_t b);
// The distance of a point from the plane of u and v: with n = u x v (4.12), its length and the dot
// product with the point taken in wrapping 32-bit arithmetic (the root without a fault),
// ModelDivide(ModelDivide(d << 4, length + 1) << 8, scale).
std::int32_t ModelPlaneDistance(FNamedModule& module, const FLongVector& point, const FLongVector& u,
                                const FLongVector& v, std::int32_t scale);

} // namespace Varnoth
