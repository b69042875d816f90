/*
 * Multiplies, inverts, blends and applies 4 x 4 float matrices, doing the arithmetic in double and
 * rounding to float when an entry is stored. Points are row vectors, so translation sits in row 3
 * and the fixed-point and 3 x 4 column-vector layouts are transposed on their way in. The
 * determinant and the inverse share one set of 2 x 2 minors. Inversion can fail and then returns
 * an empty optional. The functions share no state and return their results by value.
 */
#include "core/graphics/Matrix4.h"

#include "core/graphics/FloatTransform.h"

#include <cmath>
#include <cstddef>

namespace Varnoth
{

namespace
{

using FWide = std::array<std::array<double, 4>, 4>;

// Float to double is exact, and a product of two widened floats fits a double's 53-bit
// significand, so rounding starts only with the sums.
FWide Widen(const FMatrix4& m) noexcept
{
    FWide out{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            out[r][c] = static_cast<double>(m.M[r][c]);
    return out;
}

// The twelve 2 x 2 minors of the upper and lower row pairs, from which both the determinant and the
// adjugate follow (Laplace expansion along the row pairs).
struct FPairMinors
{
    // Both sets number their column pairs alike: 01, 02, 03, 12, 13, 23. Minor i of one set
    // therefore complements minor 5 - i of the other, which is the pairing the determinant uses.
    double S0, S1, S2, S3, S4, S5; // rows 0 and 1
    double C0, C1, C2, C3, C4, C5; // rows 2 and 3
};

FPairMinors PairMinors(const FWide& a) noexcept
{
    FPairMinors p{};
    p.S0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    p.S1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    p.S2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    p.S3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    p.S4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    p.S5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    p.C5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    p.C4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    p.C3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    p.C2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    p.C1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    p.C0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    return p;
}

double DeterminantOf(const FPairMinors& p) noexcept
{
    // The minus signs fall on column pairs 02 and 13, whose column orders 0213 and 1302 are odd
    // permutations.
    return p.S0 * p.C5 - p.S1 * p.C4 + p.S2 * p.C3 + p.S3 * p.C2 - p.S4 * p.C1 + p.S5 * p.C0;
}

} // namespace

// With row vectors, a * b applies a first and then b.
FMatrix4 operator*(const FMatrix4& a, const FMatrix4& b) noexcept
{
    const FWide wa = Widen(a);
    const FWide wb = Widen(b);
    FMatrix4 out;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k)
                sum += wa[r][k] * wb[k][c];
            out.M[r][c] = static_cast<float>(sum);
        }
    return out;
}

double Determinant(const FMatrix4& m) noexcept { return DeterminantOf(PairMinors(Widen(m))); }

std::optional<FMatrix4> Inverse(const FMatrix4& m, double minimum) noexcept
{
    if (!IsFinite(m))
        return std::nullopt;
    const FWide a = Widen(m);
    const FPairMinors p = PairMinors(a);
    const double det = DeterminantOf(p);
    // A NaN determinant fails the comparison too, so it is refused with the small ones.
    if (!std::isfinite(det) || !(std::fabs(det) >= minimum) || det == 0.0)
        return std::nullopt;
    // For the diagonal 2, 2, 2, 1: S0 = 4 and C5 = 2, so det = 8, and r[0][0] = 2 * 2 / 8 = 0.5.
    const double k = 1.0 / det;

    // The adjugate, already transposed: columns 0 and 1 use the lower rows' minors, columns 2 and
    // 3 the upper rows'.
    FWide r{};
    r[0][0] = (a[1][1] * p.C5 - a[1][2] * p.C4 + a[1][3] * p.C3) * k;
    r[0][1] = (-a[0][1] * p.C5 + a[0][2] * p.C4 - a[0][3] * p.C3) * k;
    r[0][2] = (a[3][1] * p.S5 - a[3][2] * p.S4 + a[3][3] * p.S3) * k;
    r[0][3] = (-a[2][1] * p.S5 + a[2][2] * p.S4 - a[2][3] * p.S3) * k;
    r[1][0] = (-a[1][0] * p.C5 + a[1][2] * p.C2 - a[1][3] * p.C1) * k;
    r[1][1] = (a[0][0] * p.C5 - a[0][2] * p.C2 + a[0][3] * p.C1) * k;
    r[1][2] = (-a[3][0] * p.S5 + a[3][2] * p.S2 - a[3][3] * p.S1) * k;
    r[1][3] = (a[2][0] * p.S5 - a[2][2] * p.S2 + a[2][3] * p.S1) * k;
    r[2][0] = (a[1][0] * p.C4 - a[1][1] * p.C2 + a[1][3] * p.C0) * k;
    r[2][1] = (-a[0][0] * p.C4 + a[0][1] * p.C2 - a[0][3] * p.C0) * k;
    r[2][2] = (a[3][0] * p.S4 - a[3][1] * p.S2 + a[3][3] * p.S0) * k;
    r[2][3] = (-a[2][0] * p.S4 + a[2][1] * p.S2 - a[2][3] * p.S0) * k;
    r[3][0] = (-a[1][0] * p.C3 + a[1][1] * p.C1 - a[1][2] * p.C0) * k;
    r[3][1] = (a[0][0] * p.C3 - a[0][1] * p.C1 + a[0][2] * p.C0) * k;
    r[3][2] = (-a[3][0] * p.S3 + a[3][1] * p.S1 - a[3][2] * p.S0) * k;
    r[3][3] = (a[2][0] * p.S3 - a[2][1] * p.S1 + a[2][2] * p.S0) * k;

    FMatrix4 out;
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 4; ++column)
            out.M[row][column] = static_cast<float>(r[row][column]);
    // An inverse too large for floats is no use to anyone.
    if (!IsFinite(out))
        return std::nullopt;
    return out;
}

// f is not clamped, so values outside 0..1 extrapolate. Entries blend independently, so two
// rotations need not give a rotation: 1 and -1 meet at 0 for f = 0.5.
FMatrix4 LerpEntries(const FMatrix4& a, const FMatrix4& b, float f) noexcept
{
    FMatrix4 out;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
        {
            const double from = a.M[r][c];
            out.M[r][c] = static_cast<float>(from + (static_cast<double>(b.M[r][c]) - from) * f);
        }
    return out;
}

// The point's fourth coordinate counts as 1. Column 3 is not read and nothing is divided by w, so
// a projection's perspective is not applied here.
std::array<float, 3> TransformPointRow(const FMatrix4& m, const std::array<float, 3>& p) noexcept
{
    std::array<float, 3> out{};
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = static_cast<float>(static_cast<double>(p[0]) * m.M[0][c] + static_cast<double>(p[1]) * m.M[1][c] +
                                    static_cast<double>(p[2]) * m.M[2][c] + static_cast<double>(m.M[3][c]));
    return out;
}

FMatrix4 RowVectorForm(const std::array<float, 12>& rows) noexcept
{
    FMatrix4 out;
    for (std::size_t r = 0; r < 3; ++r)
    {
        for (std::size_t c = 0; c < 3; ++c)
            out.M[c][r] = rows[r * 4 + c];
        // The fourth number of each input row is its translation: rows[7] lands in M[3][1].
        out.M[3][r] = rows[r * 4 + 3];
        out.M[r][3] = 0.0f;
    }
    out.M[3][3] = 1.0f;
    return out;
}

FMatrix4 RowVectorForm(const FFixedTransform& transform) noexcept
{
    const FFloatTransform t = ToFloatMatrix(transform);
    std::array<float, 12> rows{};
    for (std::size_t r = 0; r < 3; ++r)
    {
        // Packs the row-major 3 x 3 part and the translation into 3 x 4 rows, leaving the
        // transposing to the other overload.
        for (std::size_t c = 0; c < 3; ++c)
            rows[r * 4 + c] = t.Matrix[r * 3 + c];
        rows[r * 4 + 3] = t.Translation[r];
    }
    return RowVectorForm(rows);
}

// False for a NaN or an infinity in any of the sixteen entries; the inverse applies it to both its
// input and its result.
bool IsFinite(const FMatrix4& m) noexcept
{
    for (const auto& row : m.M)
        for (const float value : row)
            if (!std::isfinite(value))
                return false;
    return true;
}

} // namespace Varnoth
