#pragma once

// The game's 4.12 transforms carried into floating point for the renderer and for the blending of
// transforms between game frames. Only the renderer's side consumes these values, so they follow the
// formulas without being bit-identical to any reference.

#include "core/graphics/FixedTransform.h"

#include <array>

namespace Varnoth
{

using FFloatVector = std::array<float, 3>;

// The same transform with the translation as a fourth column, rows (m_r0, m_r1, m_r2, t_r): the form the
// renderer consumes.
struct FFloatMatrix3x4
{
    std::array<float, 12> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    static constexpr FFloatMatrix3x4 Identity() { return {}; }

    friend constexpr bool operator==(const FFloatMatrix3x4&, const FFloatMatrix3x4&) = default;
};

// A 3 x 3 rotation row by row and a translation: a point p maps to m.p + t.
struct FFloatTransform
{
    std::array<float, 9> Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    FFloatVector Translation{0, 0, 0};

    constexpr float At(int row, int column) const
    {
        return Matrix[static_cast<std::size_t>(row * 3 + column)];
    }
    constexpr float& At(int row, int column) { return Matrix[static_cast<std::size_t>(row * 3 + column)]; }

    // a after b: rotation a.m . b.m, translation a.m . b.t + a.t.
    static FFloatTransform Compose(const FFloatTransform& a, const FFloatTransform& b) noexcept;
    // The inverse by cofactors; false (out untouched) unless |det| >= 1e-6.
    static bool Invert(const FFloatTransform& a, FFloatTransform& out) noexcept;
    // a.m . v
    static FFloatVector RotateVector(const FFloatTransform& a, const FFloatVector& v) noexcept;
    static FFloatMatrix3x4 ToMatrix3x4(const FFloatTransform& a) noexcept;

    friend constexpr bool operator==(const FFloatTransform&, const FFloatTransform&) = default;
};

// Rotation entries times 2^-12, the translation unscaled.
FFloatTransform ToFloatMatrix(const FFixedTransform& t) noexcept;

// rows . p + fourth column.
FFloatVector TransformPoint(const FFloatMatrix3x4& m, const FFloatVector& p) noexcept;

// Blends two transforms column by column, each blended axis keeping an interpolated length. Fails (false)
// when a column of a points away from b's; columns already written stay written.
bool BlendFloatTransforms(const FFloatTransform& a, const FFloatTransform& b, float fraction,
                          FFloatTransform& out) noexcept;

// The correction that carries geometry placed by b to the blend of a and b at fraction: blend . b^-1.
// The identity when the blend fails or b has no inverse.
FFloatMatrix3x4 InterpolateFloatTransforms(const FFloatTransform& a, const FFloatTransform& b,
                                           float fraction) noexcept;

} // namespace Varnoth
