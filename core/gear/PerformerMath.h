#pragma once

// The small vector helpers the performer's build and its frame geometry share, in doubles.

#include "core/gear/GearPerformer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Varnoth::PerformerMath
{

// The height of a piece without vertices.
inline constexpr double NoHeight = -std::numeric_limits<double>::infinity();

inline FVector3 Sum(const FVector3& a, const FVector3& b) noexcept
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

inline FVector3 Difference(const FVector3& a, const FVector3& b) noexcept
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

inline double Dot(const FVector3& a, const FVector3& b) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline double Length(const FVector3& v) noexcept
{
    return std::sqrt(Dot(v, v));
}

// The lowest point of a piece (y points down): the largest over its points of row 1 of the rotation
// times the point, plus y; NoHeight for a piece without points.
inline double LowestPoint(const std::vector<FVector3>& points, const FMatrix3& rotation, double y) noexcept
{
    double lowest = NoHeight;
    for (const FVector3& p : points)
        lowest = std::max(lowest, rotation[3] * p[0] + rotation[4] * p[1] + rotation[5] * p[2] + y);
    return lowest;
}

} // namespace Varnoth::PerformerMath
