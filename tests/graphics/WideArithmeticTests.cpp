/*
 * Holds 44-bit wrapping, flagged accumulation and the small saturating and bit helpers to fixed
 * edge values. The wrap and the accumulation also run on random input beside Reduce44 and
 * FReferenceAccumulator, which are given the same values. Flag bits carry over from term to term,
 * so a flags word has to be cleared before a new case starts.
 */
#include "GeometryTestSupport.h"

#include "core/base/ConsoleMath64.h"
#include "core/graphics/GeometryFlags.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using namespace GeometryTest;

TEST(Wrap44, KeepsTheLow44BitsWithTheSignOfBit43)
{
    // INT64_MAX has its low 44 bits all set, so it wraps to -1; INT64_MIN has only bit 63 set,
    // which is cut away, leaving 0.
    const struct
    {
        std::int64_t In, Out;
    } cases[] = {
        {0, 0},
        {Accumulator44Max, Accumulator44Max},
        {Accumulator44Min, Accumulator44Min},
        {Accumulator44Max + 1, Accumulator44Min},
        {Accumulator44Min - 1, Accumulator44Max},
        {std::int64_t{1} << 44, 0},
        {-1, -1},
        {INT64_MAX, -1},
        {INT64_MIN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wrap44(c.In), c.Out) << c.In;
    for (int i = 0; i < 100000; ++i)
    {
        const std::int64_t v = static_cast<std::int64_t>(Random()());
        ASSERT_EQ(Wrap44(v), static_cast<std::int64_t>(Reduce44(v))) << v;
    }
}

TEST(Accumulate44, MatchesA128BitAccumulatorWithItsFlags)
{
    for (int i = 0; i < 20000; ++i)
    {
        FReferenceAccumulator reference;
        std::int64_t running = 0;
        std::uint32_t flags = 0;
        // Terms the size of translations times 4,096 and of 16-bit products.
        const int terms = RandomInt(1, 6);
        for (int k = 0; k < terms; ++k)
        {
            // INT32_MIN * 4096 is exactly -2^43, the lowest value in range, so the first term
            // alone cannot overflow; it takes a second one. The product is formed in 64 bits
            // because it does not fit in 32.
            const std::int64_t term = k == 0 || RandomInt(0, 3) == 0
                                          ? std::int64_t{RandomInt(INT32_MIN, INT32_MAX)} * 4096
                                          : std::int64_t{RandomShort()} * RandomShort();
            running = Accumulate44(running, term, flags, 1u << 30, 1u << 27);
            reference.Add(term);
            ASSERT_EQ(running, static_cast<std::int64_t>(reference.Value));
        }
        ASSERT_EQ((flags & (1u << 30)) != 0, reference.Positive);
        ASSERT_EQ((flags & (1u << 27)) != 0, reference.Negative);
        ASSERT_EQ(flags & ~((1u << 30) | (1u << 27)), 0u);
        ASSERT_EQ(Accumulator44Shift12(running), reference.Shifted());
    }
}

TEST(Accumulate44, TheRunningValueIsTestedBeforeItIsCut)
{
    std::uint32_t flags = 0;
    // The sum 2^43 is out of range and raises the first flag. After the cut it reads -2^43, which
    // is in range, so a test made then would miss the overflow.
    std::int64_t v = Accumulate44(Accumulator44Max, 1, flags, 1, 2);
    EXPECT_EQ(v, Accumulator44Min);
    EXPECT_EQ(flags, 1u);
    flags = 0;
    v = Accumulate44(Accumulator44Min, -1, flags, 1, 2);
    EXPECT_EQ(v, Accumulator44Max);
    EXPECT_EQ(flags, 2u);
    flags = 0;
    v = Accumulate44(Accumulator44Min, 0, flags, 1, 2); // exactly -2^43 is inside
    EXPECT_EQ(flags, 0u);
}

TEST(WithErrorSummary, OnlyTheSeriousBitsSetBit31)
{
    // Bit 31 is the summary itself and is left out. Bits 23 to 30 give 0x7F800000 and bits 13 to
    // 18 give 0x0007E000, together the mask checked below.
    for (int bit = 0; bit < 31; ++bit)
    {
        const bool serious = (bit >= 23 && bit <= 30) || (bit >= 13 && bit <= 18);
        EXPECT_EQ(WithErrorSummary(1u << bit), (1u << bit) | (serious ? GeometryFlag::Error : 0u)) << bit;
    }
    EXPECT_EQ(GeometryFlag::ErrorMask, 0x7F87E000u);
}

TEST(WideHelpers, SaturationsCountsAndMagnitudes)
{
    EXPECT_EQ(Saturate16(40000), 32767);
    EXPECT_EQ(Saturate16(-40000), -32768);
    EXPECT_EQ(Saturate16(-5), -5);
    EXPECT_EQ(SaturateU16(-1), 0);
    EXPECT_EQ(SaturateU16(70000), 65535);
    EXPECT_EQ(Saturate32(std::int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(Saturate32(-(std::int64_t{1} << 40)), INT32_MIN);
    EXPECT_EQ(LeadingZeros32(0), 32u);
    EXPECT_EQ(LeadingZeros32(1), 31u);
    EXPECT_EQ(LeadingZeros32(0x80000000u), 0u);
    EXPECT_EQ(LeadingZeros16(0), 16u);
    // 1000 lies below 1024, so its highest set bit is bit 9, with 15 - 9 = 6 zeros above it.
    EXPECT_EQ(LeadingZeros16(1000), 6u);
    EXPECT_EQ(Magnitude32(INT32_MIN), 0x80000000u);
    EXPECT_EQ(Magnitude32(-7), 7u);
    EXPECT_EQ(Magnitude32(INT32_MAX), 0x7FFFFFFFu);
    // Bit 11 is the sign of a 12-bit value: set in 0xFFF, clear in 0x7FF.
    EXPECT_EQ(SignExtend64(0xFFF, 12), -1);
    EXPECT_EQ(SignExtend64(0x7FF, 12), 0x7FF);
}

} // namespace
} // namespace Varnoth
