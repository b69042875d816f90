// Reads out of video memory into an image (FVram::ReadRectInto): rectangles at and across the edges of the
// console area, rectangles larger than it, and empty ones, each checked against the memory texel by texel.

#include "core/graphics/Vram.h"
#include "tests/graphics/VramTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace VramTest;

// The fields are 16-bit like those of the rectangle, so -32768 is the lowest position a case can
// ask for.
struct FReadCase
{
    const char* Name;
    std::int16_t X, Y, Width, Height;
};

// Some cases in numbers: 9 columns from 1020 are 1020 to 1023 and then 0 to 4; row 600 is row 88;
// 1030 columns from 1000 end with the first six again; -32768 is a multiple of both 1024 and 512
// and so reads from the corner 0, 0.
const FReadCase ReadCases[] = {
    {"inside", 100, 40, 16, 8},
    {"across the right edge", 1020, 40, 9, 3},
    {"across the bottom edge", 300, 509, 5, 6},
    {"negative x and y", -3, -2, 6, 5},
    {"a y in the port's rows reads the console row it wraps to", 7, 600, 4, 3},
    {"wider than the memory repeats its columns", 1000, 3, 1030, 2},
    {"higher than the console area repeats its rows", 5, 500, 2, 530},
    {"the last corner", 1023, 511, 1, 1},
    {"most negative position", -32768, -32768, 3, 3},
};

class VramReadRectInto : public testing::TestWithParam<FReadCase>
{
};

TEST_P(VramReadRectInto, ReadsRowByRowWithColumnsWrappingAt1024AndRowsAt512)
{
    const FReadCase& c = GetParam();
    SCOPED_TRACE(c.Name);
    FVram vram;
    vram.Upload(MakePatternImage(0, 0, 1024, 512, 3));
    vram.WriteRect(MakeFilledImage(0, 512, 1024, 512, 0x7E7E)); // the port's rows must never be read
    // Taken after both writes, so the comparison at the end sees only what the read itself does.
    const std::uint32_t writes = vram.WriteCount;

    FVramImage image;
    image.Units.assign(5, 0xDEAD); // whatever the image held is replaced
    vram.ReadRectInto({c.X, c.Y, c.Width, c.Height}, image);

    // The image keeps the position as asked for, merely cast to unsigned: -3 is reported as 65533
    // and not as column 1021.
    EXPECT_EQ(image.X, static_cast<std::uint16_t>(c.X));
    EXPECT_EQ(image.Y, static_cast<std::uint16_t>(c.Y));
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    // The size must hold before the loop below, which indexes Units up to Width * Height - 1.
    ASSERT_EQ(image.Units.size(), static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height));
    for (std::int32_t i = 0; i < c.Height; ++i)
        for (std::int32_t j = 0; j < c.Width; ++j)
            ASSERT_EQ(image.Units[static_cast<std::size_t>(i * c.Width + j)],
                      TexelAt(vram, Mod(c.Y + i, 512), Mod(c.X + j, 1024)))
                << "row " << i << ", column " << j;
    EXPECT_EQ(vram.WriteCount, writes) << "a read is no write";
}

// Test names may hold only letters, digits and underscores, so the index stands in for Name, which
// has spaces; SCOPED_TRACE shows the text instead.
INSTANTIATE_TEST_SUITE_P(Rectangles, VramReadRectInto, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<FReadCase>& info)
                         { return "case" + std::to_string(info.index); });

TEST(VramReadRectInto, EmptyRectanglesReadNothing)
{
    FVram vram;
    vram.Upload(MakePatternImage(0, 0, 64, 64, 1));
    // The last one has two negative sides whose product is 1, so a size worked out from the
    // product alone would not be empty.
    const FVramRect empties[] = {
        {10, 10, 0, 5}, {10, 10, 5, 0}, {10, 10, -4, 3}, {10, 10, 3, -4}, {10, 10, -1, -1}};
    for (const FVramRect& rect : empties)
    {
        FVramImage image;
        // Seven stale units show that an empty read clears the image and does not just return
        // early.
        image.Units.assign(7, 1);
        vram.ReadRectInto(rect, image);
        EXPECT_TRUE(image.Units.empty()) << rect.Width << " x " << rect.Height;
        EXPECT_EQ(image.X, 10);
        EXPECT_EQ(image.Y, 10);
        EXPECT_GE(image.Width, 0);
        EXPECT_GE(image.Height, 0);
        EXPECT_TRUE(image.Width == 0 || image.Height == 0);
    }
}

// A copy within the memory of a rectangle past its size ends as the copy of the memory's size, and its
// record holds no more than the memory.
TEST(VramCopyRectWithin, SizesPastTheMemoryCopyAsTheMemorysSize)
{
    // Too wide, too high, and both at the largest 16-bit size.
    const struct
    {
        std::int16_t Width;
        std::int16_t Height;
    } oversized[] = {{2048, 40}, {30, 1500}, {32767, 32767}};
    for (const auto& size : oversized)
    {
        SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
        FVram bounded;
        bounded.Upload(MakePatternImage(0, 0, 1024, 512, 3));
        FVram reference;
        reference.Upload(MakePatternImage(0, 0, 1024, 512, 3));
        FVramImage upload;
        // Source and target overlap here: 40 rows from 500 wrap to rows 0 to 27, and the target
        // starts at row 9. Going round the memory twice could read texels already replaced, which
        // the comparison with the bounded copy would show.
        bounded.CopyRectWithin({1000, 500, size.Width, size.Height}, 7, 9, upload);
        FVramImage expected;
        reference.CopyRectWithin(
            {1000, 500, std::min<std::int16_t>(size.Width, 1024), std::min<std::int16_t>(size.Height, 512)},
            7, 9, expected);
        EXPECT_LE(upload.Width, 1024);
        EXPECT_LE(upload.Height, 512);
        EXPECT_EQ(upload.Units, expected.Units);
        EXPECT_TRUE(std::equal(bounded.Texels.begin(), bounded.Texels.end(), reference.Texels.begin()));
    }
}

} // namespace
} // namespace Varnoth
