#pragma once

// The bone matrices' products (MultiplyMatrix and ComposeTransforms of core/graphics) inline, for the
// skeletons' composition and the battle objects' drawing, which run them for every bone every frame.
// Each entry is a sum of three products of 16-bit values, at most 3 . 2^30 in magnitude: the 44-bit
// accumulator can never wrap, so the plain 64-bit sum shifted down by 12 is the console's result.

#include "core/base/ConsoleMath.h"
#include "core/base/ConsoleMath64.h"
#include "core/graphics/FixedTransform.h"

namespace Varnoth
{

// MultiplyMatrix: a.m . b.m, each entry saturated to 16 bits; the translation is a's.
inline FFixedTransform MultiplyBoneMatrix(const FFixedTransform& a, const FFixedTransform& b) noexcept
{
    FFixedTransform out;
    for (int r = 0; r < 3; ++r)
    {
        const std::int64_t a0 = a.At(r, 0), a1 = a.At(r, 1), a2 = a.At(r, 2);
        for (int c = 0; c < 3; ++c)
            out.At(r, c) = Saturate16((a0 * b.At(0, c) + a1 * b.At(1, c) + a2 * b.At(2, c)) >> 12);
    }
    out.Translation = a.Translation;
    return out;
}

// ComposeTransforms into `out`, which is neither a nor b: b applied first, then a; b's translation enters
// by its low 16 bits. Writing the entries straight into place spares a copy of a record just built, which
// the processor would read back before its narrow stores land.
inline void ComposeBoneTransformsInto(const FFixedTransform& a, const FFixedTransform& b,
                                      FFixedTransform& out) noexcept
{
    for (int r = 0; r < 3; ++r)
    {
        const std::int64_t a0 = a.At(r, 0), a1 = a.At(r, 1), a2 = a.At(r, 2);
        for (int c = 0; c < 3; ++c)
            out.At(r, c) = Saturate16((a0 * b.At(0, c) + a1 * b.At(1, c) + a2 * b.At(2, c)) >> 12);
    }
    const std::int64_t bx = Wrap16(b.Translation.X);
    const std::int64_t by = Wrap16(b.Translation.Y);
    const std::int64_t bz = Wrap16(b.Translation.Z);
    const auto row = [&](int r, std::int32_t t)
    {
        const std::int64_t sum = a.At(r, 0) * bx + a.At(r, 1) * by + a.At(r, 2) * bz;
        return Add32(static_cast<std::int32_t>(sum >> 12), t);
    };
    out.Translation.X = row(0, a.Translation.X);
    out.Translation.Y = row(1, a.Translation.Y);
    out.Translation.Z = row(2, a.Translation.Z);
}

// MakeRotationMatrixXyz of the angles (order 0) or MakeRotationMatrixYxz (any other order) into the
// matrix of `out`, entry by entry; its translation is kept.
void SetBoneRotation(const FShortVector& angles, std::uint8_t order, FFixedTransform& out) noexcept;

// ComposeTransforms: b applied first, then a; b's translation enters by its low 16 bits.
inline FFixedTransform ComposeBoneTransforms(const FFixedTransform& a, const FFixedTransform& b) noexcept
{
    FFixedTransform out = MultiplyBoneMatrix(a, b);
    const std::int64_t bx = Wrap16(b.Translation.X);
    const std::int64_t by = Wrap16(b.Translation.Y);
    const std::int64_t bz = Wrap16(b.Translation.Z);
    const auto row = [&](int r, std::int32_t t)
    {
        const std::int64_t sum = a.At(r, 0) * bx + a.At(r, 1) * by + a.At(r, 2) * bz;
        return Add32(static_cast<std::int32_t>(sum >> 12), t);
    };
    out.Translation = {row(0, a.Translation.X), row(1, a.Translation.Y), row(2, a.Translation.Z)};
    return out;
}

} // namespace Varnoth
