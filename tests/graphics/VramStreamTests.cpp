// VRAM streams built here sector by sector: blocks and their data sectors, empty headers, block counts,
// the refused widths and row counts with their texts, and streams that end early.

#include "core/graphics/Vram.h"
#include "core/graphics/VramStream.h"
#include "tests/graphics/VramTestSupport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using namespace VramTest;

struct FStreamBlock
{
    std::uint32_t Kind = 0x1200;
    std::uint16_t XBase = 0, YBase = 0, XOffset = 0, YOffset = 0;
    std::uint16_t Width = 16;
    std::int32_t BlockCount = 1;
    std::vector<std::int16_t> Rows = {};                    // one row count a data sector
    std::optional<std::int32_t> SectorCount = std::nullopt; // N when it is not the number of row counts
    std::optional<std::size_t> DataSectorsWritten =
        std::nullopt; // when fewer data sectors follow than announced
};

// The texel at index k of the data sector `sector` of a block.
std::uint16_t StreamTexel(std::size_t sector, std::size_t k)
{
    return static_cast<std::uint16_t>(0x1000 * (sector + 1) + k);
}

// A stream of the blocks, each a header sector and its data sectors.
FBytes BuildStream(const std::vector<FStreamBlock>& blocks)
{
    FBytes stream;
    for (const FStreamBlock& block : blocks)
    {
        FBytes header(2048, 0xEE);
        StoreU32Le(&header[0], block.Kind);
        StoreU16Le(&header[4], block.XBase);
        StoreU16Le(&header[6], block.YBase);
        StoreU16Le(&header[8], block.XOffset);
        StoreU16Le(&header[10], block.YOffset);
        StoreU16Le(&header[12], block.Width);
        StoreU32Le(&header[20], static_cast<std::uint32_t>(block.BlockCount));
        StoreU32Le(&header[24], static_cast<std::uint32_t>(block.SectorCount.value_or(
                                    static_cast<std::int32_t>(block.Rows.size()))));
        for (std::size_t i = 0; i < block.Rows.size() && 28 + 2 * i + 2 <= 2048; ++i)
            StoreU16Le(&header[28 + 2 * i], static_cast<std::uint16_t>(block.Rows[i]));
        stream.insert(stream.end(), header.begin(), header.end());
        const std::size_t written = block.DataSectorsWritten.value_or(block.Rows.size());
        for (std::size_t s = 0; s < written; ++s)
        {
            FBytes data(2048, 0xDD);
            for (std::size_t k = 0; k < 1024; ++k)
                StoreU16Le(&data[2 * k], StreamTexel(s, k));
            stream.insert(stream.end(), data.begin(), data.end());
        }
    }
    return stream;
}

struct FPlaced
{
    std::int32_t X, Y, Width, Height;
};

void ExpectImages(const TResult<std::vector<FVramImage>>& loaded, const std::vector<FPlaced>& expected,
                  const char* what)
{
    ASSERT_TRUE(loaded.HasValue()) << what << ": " << loaded.ErrorText();
    ASSERT_EQ(loaded->size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const FVramImage& image = (*loaded)[i];
        EXPECT_EQ(image.X, static_cast<std::uint16_t>(expected[i].X)) << what << " image " << i;
        EXPECT_EQ(image.Y, static_cast<std::uint16_t>(expected[i].Y)) << what << " image " << i;
        EXPECT_EQ(image.Width, expected[i].Width) << what << " image " << i;
        EXPECT_EQ(image.Height, expected[i].Height) << what << " image " << i;
        EXPECT_EQ(image.Units.size(), static_cast<std::size_t>(image.Width * image.Height)) << what;
        EXPECT_FALSE(image.MarkEdges);
        EXPECT_FALSE(image.PaletteView.has_value());
        EXPECT_EQ(image.Tag, 0);
    }
}

TEST(VramStreams, EmptyAndShortStreamsHoldNothing)
{
    ExpectImages(LoadVramStream({}), {}, "empty");
    FBytes stream = BuildStream({{.Rows = {1}}});
    stream.resize(2047);
    ExpectImages(LoadVramStream(stream), {}, "shorter than a sector");
    FBytes unknown = BuildStream({{.Kind = 0x1300, .Rows = {1}}});
    ExpectImages(LoadVramStream(unknown), {}, "no header kind");
}

TEST(VramStreams, DataSectorsLieOneUnderTheOther)
{
    const FBytes stream = BuildStream(
        {{.XBase = 320, .YBase = 256, .XOffset = 5, .YOffset = 7, .Width = 16, .Rows = {3, 0, 2}}});
    const auto loaded = LoadVramStream(stream);
    ExpectImages(loaded, {{325, 263, 16, 3}, {325, 266, 16, 2}}, "one block");
    for (std::size_t k = 0; k < 48; ++k)
        ASSERT_EQ((*loaded)[0].Units[k], StreamTexel(0, k)) << k;
    for (std::size_t k = 0; k < 32; ++k)
        ASSERT_EQ((*loaded)[1].Units[k], StreamTexel(2, k)) << "a sector of 0 rows is stepped over";

    FVram vram;
    for (const FVramImage& image : *loaded)
        vram.Upload(image);
    EXPECT_EQ(TexelAt(vram, 263, 325), StreamTexel(0, 0));
    EXPECT_EQ(TexelAt(vram, 265, 340), StreamTexel(0, 47));
    EXPECT_EQ(TexelAt(vram, 266, 325), StreamTexel(2, 0));
    EXPECT_EQ(TexelAt(vram, 267, 340), StreamTexel(2, 31));
    EXPECT_EQ(TexelAt(vram, 268, 325), 0);
}

TEST(VramStreams, BlockCountsComeFromTheFirstHeaderThatIsNotEmpty)
{
    struct FCase
    {
        const char* Name;
        std::vector<FStreamBlock> Blocks;
        std::vector<FPlaced> Expected;
    };
    const FCase cases[] = {
        {"two blocks",
         {{.BlockCount = 2, .Rows = {1}},
          {.XBase = 100, .BlockCount = 9, .Rows = {2}},
          {.XBase = 200, .Rows = {1}}},
         {{0, 0, 16, 1}, {100, 0, 16, 2}}},
        {"kind 0x1201 reads alike",
         {{.BlockCount = 2, .Rows = {1}}, {.Kind = 0x1201, .XBase = 100, .Rows = {2}}},
         {{0, 0, 16, 1}, {100, 0, 16, 2}}},
        {"an empty header is skipped and gives no count",
         {{.BlockCount = 5, .Rows = {}},
          {.XBase = 50, .BlockCount = 1, .Rows = {1}},
          {.XBase = 200, .Rows = {1}}},
         {{50, 0, 16, 1}}},
        {"an empty header with a bad width",
         {{.Width = 0, .Rows = {}}, {.XBase = 50, .Rows = {1}}},
         {{50, 0, 16, 1}}},
        {"a count of 0 stops after one block",
         {{.BlockCount = 0, .Rows = {1}}, {.XBase = 100, .Rows = {1}}},
         {{0, 0, 16, 1}}},
        {"a negative count stops after one block",
         {{.BlockCount = -7, .Rows = {1}}, {.XBase = 100, .Rows = {1}}},
         {{0, 0, 16, 1}}},
        {"a sector that is no header ends the stream",
         {{.BlockCount = 3, .Rows = {1}},
          {.Kind = 0, .XBase = 100, .Rows = {1}},
          {.XBase = 200, .Rows = {1}}},
         {{0, 0, 16, 1}}},
    };
    for (const FCase& c : cases)
        ExpectImages(LoadVramStream(BuildStream(c.Blocks)), c.Expected, c.Name);
}

TEST(VramStreams, PositionsAddIn16Bits)
{
    ExpectImages(LoadVramStream(BuildStream(
                     {{.XBase = 0xFFF0, .YBase = 0xFFFF, .XOffset = 0x20, .YOffset = 2, .Rows = {1}}})),
                 {{16, 1, 16, 1}}, "x 0xFFF0 + 0x20");
    ExpectImages(LoadVramStream(BuildStream({{.YBase = 0xFFFE, .Rows = {1, 2}}})),
                 {{0, 0xFFFE, 16, 1}, {0, 0xFFFF, 16, 2}}, "rows");
}

TEST(VramStreams, StreamsThatEndEarlyGiveWhatWasRead)
{
    ExpectImages(LoadVramStream(BuildStream({{.Rows = {1, 2, 3}, .DataSectorsWritten = 2}})),
                 {{0, 0, 16, 1}, {0, 1, 16, 2}}, "fewer data sectors than announced");
    FBytes tail = BuildStream({{.Rows = {1, 2}, .DataSectorsWritten = 1}});
    tail.resize(tail.size() + 2047, 0x55);
    ExpectImages(LoadVramStream(tail), {{0, 0, 16, 1}}, "a short tail is no sector");
    ExpectImages(LoadVramStream(BuildStream({{.Rows = {}, .SectorCount = 1010}})), {},
                 "1,010 row counts fit");
    ExpectImages(LoadVramStream(BuildStream({{.BlockCount = 2, .Rows = {1}}})), {{0, 0, 16, 1}},
                 "a second block never comes");
}

TEST(VramStreams, MalformedBlocksFailTheWholeLoad)
{
    struct FCase
    {
        const char* Name;
        std::vector<FStreamBlock> Blocks;
        const char* Error;
    };
    const FCase cases[] = {
        {"width 0", {{.Width = 0, .Rows = {1}}}, "VRAM stream block is 0 units wide"},
        {"width 0xFFFF", {{.Width = 0xFFFF, .Rows = {1}}}, "VRAM stream block is -1 units wide"},
        {"width 1,025", {{.Width = 1025, .Rows = {1}}}, "VRAM stream block is 1025 units wide"},
        {"the width is checked before the row counts",
         {{.Width = 0x8000, .Rows = {1}, .SectorCount = -1}},
         "VRAM stream block is -32768 units wide"},
        {"a negative N",
         {{.Rows = {1}, .SectorCount = -1}},
         "VRAM stream block's row counts do not fit in its header"},
        {"N = 1,011",
         {{.Rows = {1}, .SectorCount = 1011}},
         "VRAM stream block's row counts do not fit in its header"},
        {"two rows of 1,024 units",
         {{.Width = 1024, .Rows = {1, 2}}},
         "VRAM stream sector holds 2 rows of 1024 units"},
        {"65 rows of 16 units",
         {{.Width = 16, .Rows = {64, 65}}},
         "VRAM stream sector holds 65 rows of 16 units"},
        {"a negative row count", {{.Rows = {-1}}}, "VRAM stream sector holds -1 rows of 16 units"},
        {"the most negative row count",
         {{.Width = 1, .Rows = {-32768}}},
         "VRAM stream sector holds -32768 rows of 1 units"},
        {"a bad second block",
         {{.BlockCount = 2, .Rows = {1}}, {.Width = 2000, .Rows = {1}}},
         "VRAM stream block is 2000 units wide"},
    };
    for (const FCase& c : cases)
    {
        const auto loaded = LoadVramStream(BuildStream(c.Blocks));
        ASSERT_TRUE(loaded.HasError()) << c.Name;
        EXPECT_EQ(loaded.ErrorText(), c.Error) << c.Name;
    }
    ExpectImages(LoadVramStream(BuildStream({{.Width = 1024, .Rows = {1, 1}}})),
                 {{0, 0, 1024, 1}, {0, 1, 1024, 1}}, "one row of 1,024 units fills a sector");
    ExpectImages(LoadVramStream(BuildStream({{.Width = 16, .Rows = {64}}})), {{0, 0, 16, 64}},
                 "64 rows of 16 units");
}

} // namespace
} // namespace Varnoth
