/*
 * Checks the helpers that move integers of fixed width to and from bytes in both byte orders.
 * Plain loads and stores work on a pointer, while the checked reads and writes take a buffer with
 * an offset and report a field that does not fit. Appenders grow a buffer at its end.
 */
#include "core/base/Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Varnoth
{
namespace
{

TEST(BytesTest, LoadsAndStoresBothByteOrders)
{
    std::uint8_t buffer[8] = {};
    StoreU32Le(buffer, 0x12345678u);
    EXPECT_EQ(buffer[0], 0x78);
    EXPECT_EQ(buffer[3], 0x12);
    EXPECT_EQ(LoadU32Le(buffer), 0x12345678u);
    EXPECT_EQ(LoadU16Le(buffer), 0x5678);
    EXPECT_EQ(LoadI16Le(buffer + 2), 0x1234);

    StoreU32Be(buffer, 0x12345678u);
    EXPECT_EQ(buffer[0], 0x12);
    EXPECT_EQ(LoadU32Be(buffer), 0x12345678u);
    EXPECT_EQ(LoadU16Be(buffer + 2), 0x5678);

    StoreU64Le(buffer, 0x0102030405060708ull);
    EXPECT_EQ(LoadU64Le(buffer), 0x0102030405060708ull);
    StoreU64Be(buffer, 0x0102030405060708ull);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(LoadU64Be(buffer), 0x0102030405060708ull);

    // The bytes are FE FF, which a signed 16 bit load must read as -2 and not 65534.
    StoreU16Le(buffer, 0xFFFE);
    EXPECT_EQ(LoadI16Le(buffer), -2);
    StoreU32Le(buffer, 0x80000000u);
    EXPECT_EQ(LoadI32Le(buffer), std::numeric_limits<std::int32_t>::min());
}

TEST(BytesTest, CheckedReadsRefuseFieldsPastTheEnd)
{
    const FBytes bytes = {1, 2, 3, 4, 5};
    EXPECT_EQ(ReadU32Le(bytes, 0), 0x04030201u);
    EXPECT_EQ(ReadU32Le(bytes, 1), 0x05040302u);
    // Needs bytes 2 to 5, but the last one is byte 4.
    EXPECT_FALSE(ReadU32Le(bytes, 2).has_value());
    EXPECT_FALSE(ReadU16Le(bytes, 4).has_value());
    EXPECT_EQ(ReadU8(bytes, 4), 5);
    EXPECT_FALSE(ReadU8(bytes, 5).has_value());
    // Offsets near the top of the range must not wrap around into the buffer.
    EXPECT_FALSE(ReadU32Le(bytes, std::numeric_limits<std::uint64_t>::max() - 1).has_value());
    EXPECT_FALSE(ReadU8(FByteSpan(), 0).has_value());
}

TEST(BytesTest, CheckedWritesLeaveTheBufferAloneWhenOutside)
{
    FBytes bytes(4, 0xAA);
    // Three of the four bytes would fit, yet none may be written.
    EXPECT_FALSE(WriteU32Le(bytes, 1, 0));
    EXPECT_EQ(bytes, FBytes(4, 0xAA));
    EXPECT_TRUE(WriteU16Le(bytes, 2, 0x1122));
    EXPECT_EQ(bytes, (FBytes{0xAA, 0xAA, 0x22, 0x11}));
    EXPECT_FALSE(WriteU8(bytes, 4, 0));
}

TEST(BytesTest, RangeInsideUsesNoWrappingArithmetic)
{
    EXPECT_TRUE(RangeInside(10, 10, 0));
    EXPECT_TRUE(RangeInside(10, 0, 10));
    EXPECT_FALSE(RangeInside(10, 11, 0));
    EXPECT_FALSE(RangeInside(10, 5, 6));
    // The sum 5 + length would wrap to 4 and seem to fit in 10.
    EXPECT_FALSE(RangeInside(10, 5, std::numeric_limits<std::uint64_t>::max()));
}

TEST(BytesTest, AppendersGrowLittleEndian)
{
    // The values are chosen so that each byte equals its index plus 1, over 1 + 2 + 4 + 8 = 15
    // bytes; a wrong order or width shows at once.
    FBytes out;
    AppendU8(out, 0x01);
    AppendU16Le(out, 0x0302);
    AppendU32Le(out, 0x07060504u);
    AppendU64Le(out, 0x0F0E0D0C0B0A0908ull);
    ASSERT_EQ(out.size(), 15u);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i + 1);
}

} // namespace
} // namespace Varnoth
