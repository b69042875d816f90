/*
 * Turns 4.12 fixed-point transforms into floating point and computes the matrix that moves
 * geometry already placed by one transform to a pose between two. InterpolateFloatTransforms runs
 * the chain: blend the two, invert the second, compose the results and widen them to the 3 x 4
 * form that TransformPoint applies. The functions share no state. Blending and inversion can fail,
 * and the chain then yields the identity, which leaves the geometry where it is.
 */
#include "core/graphics/FloatTransform.h"

#include <cmath>

namespace Varnoth
{

FFloatTransform FFloatTransform::Compose(const FFloatTransform& a, const FFloatTransform& b) noexcept
{
    FFloatTransform out;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.At(r, c) = a.At(r, 0) * b.At(0, c) + a.At(r, 1) * b.At(1, c) + a.At(r, 2) * b.At(2, c);
        // From a.m . (b.m . p + b.t) + a.t: b's translation passes through a's rotation before a's
        // own is added.
        out.Translation[static_cast<std::size_t>(r)] =
            a.At(r, 0) * b.Translation[0] + a.At(r, 1) * b.Translation[1] + a.At(r, 2) * b.Translation[2] +
            a.Translation[static_cast<std::size_t>(r)];
    }
    return out;
}

bool FFloatTransform::Invert(const FFloatTransform& a, FFloatTransform& out) noexcept
{
    const float m00 = a.At(0, 0), m01 = a.At(0, 1), m02 = a.At(0, 2);
    const float m10 = a.At(1, 0), m11 = a.At(1, 1), m12 = a.At(1, 2);
    const float m20 = a.At(2, 0), m21 = a.At(2, 1), m22 = a.At(2, 2);
    // Unsigned minors of the first row; the minus sign of the middle one is applied in the
    // determinant and again in the inverse's first column.
    const float c00 = m11 * m22 - m12 * m21;
    const float c01 = m10 * m22 - m12 * m20;
    const float c02 = m10 * m21 - m11 * m20;
    const float det = m00 * c00 - m01 * c01 + m02 * c02;
    // Axes of length 1/64 at right angles give 2^-18, about 3.8e-6, and pass; at 1/128 they give
    // 2^-21, about 4.8e-7, and are refused.
    if (!(std::fabs(static_cast<double>(det)) >= 1e-6)) // a NaN fails too
        return false;
    FFloatTransform r;
    r.Matrix = {c00 / det,  -(m01 * m22 - m02 * m21) / det, (m01 * m12 - m02 * m11) / det,
                -c01 / det, (m00 * m22 - m02 * m20) / det,  -(m00 * m12 - m02 * m10) / det,
                c02 / det,  -(m00 * m21 - m01 * m20) / det, (m00 * m11 - m01 * m10) / det};
    // Solving q = m.p + t for p gives m^-1 . q - m^-1 . t, so the new translation needs the
    // finished inverse matrix.
    const FFloatVector t = RotateVector(r, a.Translation);
    r.Translation = {-t[0], -t[1], -t[2]};
    // Written only after the last read of a, so out may be the same object as a.
    out = r;
    return true;
}

FFloatVector FFloatTransform::RotateVector(const FFloatTransform& a, const FFloatVector& v) noexcept
{
    FFloatVector out{};
    for (int r = 0; r < 3; ++r)
        out[static_cast<std::size_t>(r)] = a.At(r, 0) * v[0] + a.At(r, 1) * v[1] + a.At(r, 2) * v[2];
    return out;
}

FFloatMatrix3x4 FFloatTransform::ToMatrix3x4(const FFloatTransform& a) noexcept
{
    FFloatMatrix3x4 out;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.M[static_cast<std::size_t>(r * 4 + c)] = a.At(r, c);
        out.M[static_cast<std::size_t>(r * 4 + 3)] = a.Translation[static_cast<std::size_t>(r)];
    }
    return out;
}

FFloatTransform ToFloatMatrix(const FFixedTransform& t) noexcept
{
    FFloatTransform out;
    // Exact, since a 16-bit integer fits a float and the factor is a power of two: 2048 becomes
    // 0.5.
    for (std::size_t i = 0; i < 9; ++i)
        out.Matrix[i] = static_cast<float>(t.Matrix[i]) * (1.0f / 4096.0f);
    out.Translation = {static_cast<float>(t.Translation.X), static_cast<float>(t.Translation.Y),
                       static_cast<float>(t.Translation.Z)};
    return out;
}

FFloatVector TransformPoint(const FFloatMatrix3x4& m, const FFloatVector& p) noexcept
{
    FFloatVector out{};
    for (std::size_t r = 0; r < 3; ++r)
        out[r] = m.M[r * 4] * p[0] + m.M[r * 4 + 1] * p[1] + m.M[r * 4 + 2] * p[2] + m.M[r * 4 + 3];
    return out;
}

bool BlendFloatTransforms(const FFloatTransform& a, const FFloatTransform& b, float fraction,
                          FFloatTransform& out) noexcept
{
    for (int j = 0; j < 3; ++j)
    {
        const float ax = a.At(0, j), ay = a.At(1, j), az = a.At(2, j);
        const float bx = b.At(0, j), by = b.At(1, j), bz = b.At(2, j);
        // Axes that point apart (more than a quarter turn) have no meaningful blend.
        if (ax * bx + ay * by + az * bz < 0.0f)
            return false;
        // A straight blend shortens the axis: halfway between (1,0,0) and (0,1,0) lies
        // (0.5,0.5,0), length about 0.707, which the rescaling brings back to 1.
        float cx = ax + (bx - ax) * fraction;
        float cy = ay + (by - ay) * fraction;
        float cz = az + (bz - az) * fraction;
        const float lengthA = std::sqrt(ax * ax + ay * ay + az * az);
        const float lengthB = std::sqrt(bx * bx + by * by + bz * bz);
        const float target = lengthA + (lengthB - lengthA) * fraction;
        const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
        // A blend of zero length, as from two zero axes, stays zero instead of being divided by
        // zero.
        if (length > 0.0f)
        {
            const float scale = target / length;
            cx *= scale;
            cy *= scale;
            cz *= scale;
        }
        out.At(0, j) = cx;
        out.At(1, j) = cy;
        out.At(2, j) = cz;
    }
    // Reached only once all three columns have passed, so a failed blend leaves out's translation
    // as it was.
    for (std::size_t k = 0; k < 3; ++k)
        out.Translation[k] = a.Translation[k] + (b.Translation[k] - a.Translation[k]) * fraction;
    return true;
}

FFloatMatrix3x4 InterpolateFloatTransforms(const FFloatTransform& a, const FFloatTransform& b,
                                           float fraction) noexcept
{
    // A local target keeps the columns of a half-finished blend from reaching the caller.
    FFloatTransform blend;
    if (!BlendFloatTransforms(a, b, fraction, blend))
        return FFloatMatrix3x4::Identity();
    FFloatTransform inverse;
    if (!FFloatTransform::Invert(b, inverse))
        return FFloatMatrix3x4::Identity();
    return FFloatTransform::ToMatrix3x4(FFloatTransform::Compose(blend, inverse));
}

} // namespace Varnoth
