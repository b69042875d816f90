#pragma once

// Independent references for the geometry tests: 128-bit accumulation with the 44-bit rule, a generated
// arctangent table of the game's shape (the game's own is never copied), and seeded random inputs.

#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace Varnoth::GeometryTest
{

using Int128 = __int128;

inline constexpr Int128 Limit44 = Int128{1} << 43;

// A 128-bit value reduced modulo 2^44 into -2^43..2^43 - 1.
inline Int128 Reduce44(Int128 v)
{
    const Int128 modulus = Int128{1} << 44;
    Int128 r = v % modulus;
    if (r < 0)
        r += modulus;
    if (r >= Limit44)
        r -= modulus;
    return r;
}

// A 44-bit accumulator kept in 128 bits: each addition formed exactly, tested, then reduced.
struct FReferenceAccumulator
{
    Int128 Value = 0;
    bool Positive = false;
    bool Negative = false;

    void Add(Int128 term)
    {
        const Int128 sum = Value + term;
        if (sum > Limit44 - 1)
            Positive = true;
        if (sum < -Limit44)
            Negative = true;
        Value = Reduce44(sum);
    }
    // floor(value / 4096) of the 44-bit value: always within 32 bits.
    std::int64_t Shifted() const
    {
        Int128 q = Value / 4096;
        if (Value % 4096 != 0 && Value < 0)
            q -= 1;
        return static_cast<std::int64_t>(q);
    }
};

// floor(a / b) for b > 0.
inline Int128 FloorDivide(Int128 a, Int128 b)
{
    Int128 q = a / b;
    if (a % b != 0 && a < 0)
        q -= 1;
    return q;
}

// A table of the game's shape: entry k = round(atan(k / 1024) in 4,096ths of a turn), 0..512.
inline FArctangentTable MakeArctangentTable()
{
    return Test::MakeTestArctangentTable();
}

inline std::mt19937_64& Random()
{
    static std::mt19937_64 generator(0x5EED6E0);
    return generator;
}

inline std::int32_t RandomInt(std::int64_t lo, std::int64_t hi)
{
    return static_cast<std::int32_t>(std::uniform_int_distribution<std::int64_t>(lo, hi)(Random()));
}

inline std::int16_t RandomShort()
{
    return static_cast<std::int16_t>(RandomInt(-32768, 32767));
}

inline FShortVector RandomShortVector()
{
    return {RandomShort(), RandomShort(), RandomShort()};
}

inline FFixedTransform RandomTransform(std::int64_t translationLimit = INT32_MAX)
{
    FFixedTransform t;
    for (auto& m : t.Matrix)
        m = RandomShort();
    const std::int64_t lo = translationLimit == INT32_MAX ? INT32_MIN : -translationLimit;
    t.Translation = {RandomInt(lo, translationLimit), RandomInt(lo, translationLimit),
                     RandomInt(lo, translationLimit)};
    return t;
}

// (sum of the row's products) >> 12 by 128-bit arithmetic, with the 44-bit rule.
inline std::int64_t ReferenceRow(const FFixedTransform& a, int row, Int128 start, Int128 x, Int128 y,
                                 Int128 z, bool* positive = nullptr, bool* negative = nullptr)
{
    FReferenceAccumulator acc;
    acc.Add(start);
    acc.Add(a.At(row, 0) * x);
    acc.Add(a.At(row, 1) * y);
    acc.Add(a.At(row, 2) * z);
    if (positive != nullptr)
        *positive = acc.Positive;
    if (negative != nullptr)
        *negative = acc.Negative;
    return acc.Shifted();
}

inline std::int16_t Clamp16(std::int64_t v)
{
    return static_cast<std::int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// The rotation of a 4.12 matrix as doubles.
inline double Entry(const FFixedTransform& t, int r, int c)
{
    return t.At(r, c) / 4096.0;
}

} // namespace Varnoth::GeometryTest
