// Blocks of texels uploaded straight from a file's bytes (FVram::UploadImageBlock), and the 16-bit offset
// tables read with ReadTableOffsetU16.

#include "core/base/Bytes.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/Vram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

// `count` little-endian texels 0x0101 k + 0x20 from byte `lead` on, the lead bytes 0xEE.
FBytes TexelBytes(std::size_t lead, std::size_t count)
{
    FBytes bytes(lead, 0xEE);
    for (std::size_t k = 0; k < count; ++k)
        AppendU16Le(bytes, static_cast<std::uint16_t>(0x0101 * k + 0x20));
    return bytes;
}

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

struct FBlockCase
{
    const char* Name;
    FVramRect Rect;
    std::int32_t FirstX; // where the block's top-left texel lands
    std::int32_t FirstY;
};

const FBlockCase BlockCases[] = {
    {"inside", {100, 256, 3, 2}, 100, 256},
    {"across the right edge, columns wrap", {1022, 10, 3, 2}, 1022, 10},
    {"negative x and a y past the console rows wrap", {-2, 513, 3, 2}, 1022, 1},
};

class VramImageBlock : public testing::TestWithParam<FBlockCase>
{
};

TEST_P(VramImageBlock, ReadsLittleEndianTexelsRowByRowAndTracksTheUpload)
{
    const FBlockCase& c = GetParam();
    SCOPED_TRACE(c.Name);
    const FBytes bytes = TexelBytes(5, 6);
    FVram vram;
    ASSERT_TRUE(vram.UploadImageBlock(bytes, 5, c.Rect));
    for (std::int32_t i = 0; i < 2; ++i)
        for (std::int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(TexelAt(vram, WrapVramColumn(c.FirstX + j), WrapConsoleRow(c.FirstY + i)),
                      0x0101 * (3 * i + j) + 0x20)
                << i << ", " << j;
    EXPECT_EQ(vram.WriteCount, 1u);
    // The upload is the source of what lies there, as every tracked upload is.
    ASSERT_FALSE(vram.SourceMap.Pieces.empty());
    EXPECT_EQ(vram.SourceMap.Pieces.front().Source->Width, 3);
    EXPECT_EQ(vram.SourceMap.Pieces.front().Source->Height, 2);
}

INSTANTIATE_TEST_SUITE_P(Places, VramImageBlock, testing::ValuesIn(BlockCases));

struct FRefusedCase
{
    const char* Name;
    std::size_t Texels; // the span's length in texels
    std::uint64_t Position;
    FVramRect Rect;
    bool Ok;
};

const FRefusedCase EdgeCases[] = {
    {"texels end exactly at the span's end", 6, 0, {0, 0, 3, 2}, true},
    {"one byte short", 6, 1, {0, 0, 3, 2}, false},
    {"one texel short", 5, 0, {0, 0, 3, 2}, false},
    {"position past the span", 6, 100, {0, 0, 1, 1}, false},
    {"position near 2^64 does not wrap", 6, ~std::uint64_t{0} - 1, {0, 0, 1, 1}, false},
    {"largest block", 6, 0, {0, 0, 32767, 32767}, false},
    {"zero width is empty", 0, 100, {0, 0, 0, 5}, true},
    {"negative height is empty", 0, 100, {0, 0, 5, -1}, true},
};

class VramImageBlockBounds : public testing::TestWithParam<FRefusedCase>
{
};

TEST_P(VramImageBlockBounds, RefusesTexelsPastTheSpanAndWritesNothing)
{
    const FRefusedCase& c = GetParam();
    SCOPED_TRACE(c.Name);
    const FBytes bytes = TexelBytes(0, c.Texels);
    FVram vram;
    EXPECT_EQ(vram.UploadImageBlock(bytes, c.Position, c.Rect), c.Ok);
    if (c.Rect.Width < 1 || c.Rect.Height < 1 || !c.Ok)
    {
        EXPECT_EQ(vram.WriteCount, 0u);
        EXPECT_TRUE(vram.SourceMap.Pieces.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, VramImageBlockBounds, testing::ValuesIn(EdgeCases));

TEST(ReadTableOffsetU16, AddsTheEntryToTheTablesBaseAndReadsPastTheEndAsZero)
{
    FBytes buffer(10, 0);
    // A table at 4: entry 0 at bytes 6-7, entry 1 at bytes 8-9.
    StoreU16Le(buffer.data() + 6, 0x0102);
    StoreU16Le(buffer.data() + 8, 0xFFFF);
    EXPECT_EQ(ReadTableOffsetU16(buffer, 4, 0), 4u + 0x0102);
    EXPECT_EQ(ReadTableOffsetU16(buffer, 4, 1), 4u + 0xFFFF);
    // Entry 2 lies past the end: the offset reads 0 and the entry starts at the table.
    EXPECT_EQ(ReadTableOffsetU16(buffer, 4, 2), 4u);
    // Only the low byte of entry 0 of a table at 7 lies inside (byte 9).
    EXPECT_EQ(ReadTableOffsetU16(buffer, 7, 0), 7u + 0xFF);
    // A field far past the end, whatever base and k: the place is never wrapped back into the buffer.
    EXPECT_EQ(ReadTableOffsetU16(buffer, 0xFFFFFFFEu, 0x7FFFFFFFu), 0xFFFFFFFEu);
    EXPECT_EQ(ReadTableOffsetU16({}, 3, 0), 3u);
}

} // namespace
} // namespace Varnoth
