#pragma once

// A 4 x 4 float matrix in row-vector form (a point is the row (x, y, z, 1) multiplied on the left, so a
// transform's translation is its fourth row and A x B applies A first), as the picture builders'
// camera corrections compose them. The products, determinant and inverse are worked out in double.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <optional>

namespace Varnoth
{

struct FMatrix4
{
    std::array<std::array<float, 4>, 4> M{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static constexpr FMatrix4 Identity() { return {}; }
    friend constexpr bool operator==(const FMatrix4&, const FMatrix4&) = default;
};

FMatrix4 operator*(const FMatrix4& a, const FMatrix4& b) noexcept;
// Every entry a finite number.
bool IsFinite(const FMatrix4& m) noexcept;
double Determinant(const FMatrix4& m) noexcept;
// None when the absolute determinant is below `minimum`.
std::optional<FMatrix4> Inverse(const FMatrix4& m, double minimum = 1e-8) noexcept;
// a + (b - a) x f, entry by entry.
FMatrix4 LerpEntries(const FMatrix4& a, const FMatrix4& b, float f) noexcept;
// The point (x, y, z, 1) through the matrix, the fourth coordinate dropped.
std::array<float, 3> TransformPointRow(const FMatrix4& m, const std::array<float, 3>& p) noexcept;

// A 3 x 4 transform given as rows with the translation as the fourth column (p' = R p + t) in row-vector
// form: R transposed, t the fourth row, the fourth column (0, 0, 0, 1).
FMatrix4 RowVectorForm(const std::array<float, 12>& rows) noexcept;
// The console's 4.12 transform the same way (its entries x 1/4,096, its translation unscaled).
FMatrix4 RowVectorForm(const FFixedTransform& transform) noexcept;

} // namespace Varnoth
