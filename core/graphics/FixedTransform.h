#pragma once

// The console's 4.12 fixed-point vectors and 3 x 3 rotation matrices. The game's models, cameras and
// scripts were made for this arithmetic, and its behaviour (which faces are culled, where a sprite lands)
// depends on the exact integer results, so every operation here follows the console's rounding: shifts
// that round towards minus infinity, 44-bit accumulation, saturation where the console saturates and
// wrapping where it wraps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Varnoth
{

// Three 16-bit components: model vertices, normals (4,096 = length 1.0) and angle triples (4,096 steps a
// turn).
struct FShortVector
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Z = 0;

    friend constexpr bool operator==(const FShortVector&, const FShortVector&) = default;
};

// Three 32-bit components: positions, translations and 4.12 results.
struct FLongVector
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;

    friend constexpr bool operator==(const FLongVector&, const FLongVector&) = default;
};

// A 4.12 rotation (4,096 = 1.0) stored row by row, and a 32-bit translation. A point v maps to m.v + t.
struct FFixedTransform
{
    std::array<std::int16_t, 9> Matrix{};
    FLongVector Translation;

    constexpr std::int16_t At(int row, int column) const
    {
        return Matrix[static_cast<std::size_t>(row * 3 + column)];
    }
    constexpr std::int16_t& At(int row, int column)
    {
        return Matrix[static_cast<std::size_t>(row * 3 + column)];
    }

    // 4,096 on the diagonal, translation 0.
    static constexpr FFixedTransform Identity()
    {
        FFixedTransform t;
        t.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        return t;
    }

    friend constexpr bool operator==(const FFixedTransform&, const FFixedTransform&) = default;
};

// Rotation about one axis, and the products of the three single-axis rotations in the game's orders;
// all leave the translation 0.
FFixedTransform MakeRotationX(int angle) noexcept;
FFixedTransform MakeRotationY(int angle) noexcept;
FFixedTransform MakeRotationZ(int angle) noexcept;
// Rx(ax) . Ry(ay) . Rz(az)
FFixedTransform MakeRotationMatrixXyz(const FShortVector& angles) noexcept;
// Ry(ay) . Rx(ax) . Rz(az)
FFixedTransform MakeRotationMatrixYxz(const FShortVector& angles) noexcept;
// Rz(az) . Ry(ay) . Rx(ax)
FFixedTransform MakeRotationMatrixZyx(const FShortVector& angles) noexcept;

// a.m . b.m with each entry saturated to 16 bits; the translation is a's.
FFixedTransform MultiplyMatrix(const FFixedTransform& a, const FFixedTransform& b) noexcept;
// The transform that applies b first, then a.
FFixedTransform ComposeTransforms(const FFixedTransform& a, const FFixedTransform& b) noexcept;
// The transposed matrix, translation 0.
FFixedTransform TransposeMatrix(const FFixedTransform& a) noexcept;
// Row (column) i multiplied by component i of s, in 4.12; the translation is copied.
FFixedTransform ScaleMatrixRows(const FFixedTransform& a, const FLongVector& s) noexcept;
FFixedTransform ScaleMatrixColumns(const FFixedTransform& a, const FLongVector& s) noexcept;

// (m . v) >> 12 per component, the translation ignored.
FLongVector ApplyMatrix(const FFixedTransform& a, const FShortVector& v) noexcept;
// The same, each component saturated to 16 bits.
FShortVector ApplyMatrixShort(const FFixedTransform& a, const FShortVector& v) noexcept;
// (m . v) >> 12 for 32-bit components, split into 16-bit halves as the console does it.
FLongVector ApplyMatrixToLongVector(const FFixedTransform& a, const FLongVector& v) noexcept;
// (t . 4096 + m . v) >> 12, not saturated; collects the flag bits of the accumulation into *flags when
// flags is given.
FLongVector RotateTranslate(const FFixedTransform& a, const FShortVector& v,
                            std::uint32_t* flags = nullptr) noexcept;
// RotateTranslate over many vertices with one transform: out[i] and flags[i] (with bit 31 as
// RotateTranslate gives them) for the first min(vertices, out) vertices; flags may be shorter or empty, and
// only its first entries are written.
void RotateTranslateSpan(const FFixedTransform& a, std::span<const FShortVector> vertices,
                         std::span<FLongVector> out, std::span<std::uint32_t> flags = {}) noexcept;
// RotateTranslate without flags, each component saturated to 16 bits.
FShortVector RotateTranslateShort(const FFixedTransform& a, const FShortVector& v) noexcept;

// a x b over the low 16 bits of each component, without shift and shifted down by 12.
FLongVector CrossProductRaw(const FLongVector& a, const FLongVector& b) noexcept;
FLongVector CrossProductFixed(const FLongVector& a, const FLongVector& b) noexcept;
// The signed component of largest magnitude (ties go to the earlier component).
std::int32_t LargestComponent(const FLongVector& v) noexcept;

// Integer square root by the console's table (0 for values below 1).
std::int32_t SquareRootFixed(std::int32_t value) noexcept;
// The low 16 bits of each component scaled to length 4,096 by the inverse-square-root table.
FLongVector NormalizeVector(const FLongVector& v) noexcept;
FShortVector NormalizeVectorShort(const FLongVector& v) noexcept;
// The unit (4,096) normal of a triangle, (p2 - p0) x (p1 - p0) normalised.
FShortVector ComputeTriangleNormal(const FShortVector& p0, const FShortVector& p1,
                                   const FShortVector& p2) noexcept;

} // namespace Varnoth
