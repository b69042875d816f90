// VRAM streams built here sector by sector: blocks and their data sectors, empty headers, block counts,
// the refused widths and row counts with their texts, and streams that end early.

#include "core/graphics/Vram.h"
#include "core/graphics/VramStream.h"
#include "tests/graphics/VramTestSupport.h"
#include "tests/support/graphics/VramStreamWriter.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using namespace VramTest;
namespace Support = Varnoth::Test;

// Where one loaded image is expected to lie, in stream order. The fields are wider than the
// image's own, so a test can write 0xFFFE plainly; ExpectImages narrows X and Y to 16 bits before
// comparing.
struct FPlaced
{
    std::int32_t X, Y, Width, Height;
};

void ExpectImages(const TResult<std::vector<FVramImage>>& loaded, const std::vector<FPlaced>& expected,
                  const char* what)
{
    // A failed ASSERT leaves only this helper, not the calling test. These two come first because
    // the loop dereferences the result and indexes it by the expected count.
    ASSERT_TRUE(loaded.HasValue()) << what << ": " << loaded.ErrorText();
    ASSERT_EQ(loaded->size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const FVramImage& image = (*loaded)[i];
        EXPECT_EQ(image.X, static_cast<std::uint16_t>(expected[i].X)) << what << " image " << i;
        EXPECT_EQ(image.Y, static_cast<std::uint16_t>(expected[i].Y)) << what << " image " << i;
        EXPECT_EQ(image.Width, expected[i].Width) << what << " image " << i;
        EXPECT_EQ(image.Height, expected[i].Height) << what << " image " << i;
        // The units must match the rectangle exactly: 16 x 3 gives 48, the bound the next test
        // uses to walk them.
        EXPECT_EQ(image.Units.size(), static_cast<std::size_t>(image.Width * image.Height)) << what;
        // Stream images carry no edge marks, palette or tag, whatever their header says.
        EXPECT_FALSE(image.MarkEdges);
        EXPECT_FALSE(image.PaletteView.has_value());
        EXPECT_EQ(image.Tag, 0);
    }
}

TEST(VramStreams, EmptyAndShortStreamsHoldNothing)
{
    ExpectImages(LoadVramStream({}), {}, "empty");
    FBytes stream = Support::WriteVramStream({{.Rows = {1}}});
    // 2047 bytes is one short of a sector, so not even the header can be read. That is an empty
    // result, not an error.
    stream.resize(2047);
    ExpectImages(LoadVramStream(stream), {}, "shorter than a sector");
    // A first sector of another kind ends the stream at once, again as a success with no images.
    FBytes unknown = Support::WriteVramStream({{.Kind = 0x1300, .Rows = {1}}});
    ExpectImages(LoadVramStream(unknown), {}, "no header kind");
}

TEST(VramStreams, DataSectorsLieOneUnderTheOther)
{
    // The position is base plus offset: 320 + 5 = 325 and 256 + 7 = 263. The second image starts
    // at 263 + 3 + 0 = 266, since rows add up from sector to sector. The sector of 0 rows yields
    // no image but still takes up a sector.
    const FBytes stream = Support::WriteVramStream(
        {{.XBase = 320, .YBase = 256, .XOffset = 5, .YOffset = 7, .Width = 16, .Rows = {3, 0, 2}}});
    const auto loaded = LoadVramStream(stream);
    ExpectImages(loaded, {{325, 263, 16, 3}, {325, 266, 16, 2}}, "one block");
    // 48 is 16 units by 3 rows. The writer's texels depend on the data sector's index and the
    // unit's index within it, so reading from the wrong sector shows up here.
    for (std::size_t k = 0; k < 48; ++k)
        ASSERT_EQ((*loaded)[0].Units[k], Support::VramStreamTexel(0, k)) << k;
    for (std::size_t k = 0; k < 32; ++k)
        ASSERT_EQ((*loaded)[1].Units[k], Support::VramStreamTexel(2, k))
            << "a sector of 0 rows is stepped over";

    // Uploading shows that the images join without a gap. Row 265, column 340 is the first image's
    // last unit, (265 - 263) x 16 + 15 = 47; row 268 is the first one below the second image and
    // stays 0.
    FVram vram;
    for (const FVramImage& image : *loaded)
        vram.Upload(image);
    EXPECT_EQ(TexelAt(vram, 263, 325), Support::VramStreamTexel(0, 0));
    EXPECT_EQ(TexelAt(vram, 265, 340), Support::VramStreamTexel(0, 47));
    EXPECT_EQ(TexelAt(vram, 266, 325), Support::VramStreamTexel(2, 0));
    EXPECT_EQ(TexelAt(vram, 267, 340), Support::VramStreamTexel(2, 31));
    EXPECT_EQ(TexelAt(vram, 268, 325), 0);
}

TEST(VramStreams, BlockCountsComeFromTheFirstHeaderThatIsNotEmpty)
{
    struct FCase
    {
        const char* Name;
        std::vector<Support::FVramStreamBlock> Blocks;
        std::vector<FPlaced> Expected;
    };
    // The first header with rows sets how many blocks are read, so the 9 in the second block of
    // "two blocks" changes nothing and the block at x = 200 is left out. An empty header is passed
    // over before its width or count matters: the 5 is ignored and the following 1 applies. A
    // count of 0 or below still yields the first block. A sector of another kind stops the reading
    // even when the count asks for more, and what came before is kept.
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
        ExpectImages(LoadVramStream(Support::WriteVramStream(c.Blocks)), c.Expected, c.Name);
}

TEST(VramStreams, PositionsAddIn16Bits)
{
    // 0xFFF0 + 0x20 = 0x10010, which keeps 0x0010 = 16; 0xFFFF + 2 = 0x10001, which keeps 1.
    ExpectImages(LoadVramStream(Support::WriteVramStream(
                     {{.XBase = 0xFFF0, .YBase = 0xFFFF, .XOffset = 0x20, .YOffset = 2, .Rows = {1}}})),
                 {{16, 1, 16, 1}}, "x 0xFFF0 + 0x20");
    // The second image starts at 0xFFFE + 1 = 0xFFFF. Only its start has to fit in 16 bits; its
    // two rows are not split where the number would wrap.
    ExpectImages(LoadVramStream(Support::WriteVramStream({{.YBase = 0xFFFE, .Rows = {1, 2}}})),
                 {{0, 0xFFFE, 16, 1}, {0, 0xFFFF, 16, 2}}, "rows");
}

TEST(VramStreams, StreamsThatEndEarlyGiveWhatWasRead)
{
    // The header announces three data sectors and two follow. The two are returned and the load
    // succeeds.
    ExpectImages(LoadVramStream(Support::WriteVramStream({{.Rows = {1, 2, 3}, .DataSectorsWritten = 2}})),
                 {{0, 0, 16, 1}, {0, 1, 16, 2}}, "fewer data sectors than announced");
    FBytes tail = Support::WriteVramStream({{.Rows = {1, 2}, .DataSectorsWritten = 1}});
    // The tail is one byte short of a sector. Its filler is not zero, so reading it as the second
    // data sector would add an image.
    tail.resize(tail.size() + 2047, 0x55);
    ExpectImages(LoadVramStream(tail), {{0, 0, 16, 1}}, "a short tail is no sector");
    // 1,010 is the largest accepted count; MalformedBlocksFailTheWholeLoad shows 1,011 being
    // refused.
    ExpectImages(LoadVramStream(Support::WriteVramStream({{.Rows = {}, .SectorCount = 1010}})), {},
                 "1,010 row counts fit");
    ExpectImages(LoadVramStream(Support::WriteVramStream({{.BlockCount = 2, .Rows = {1}}})), {{0, 0, 16, 1}},
                 "a second block never comes");
}

TEST(VramStreams, MalformedBlocksFailTheWholeLoad)
{
    struct FCase
    {
        const char* Name;
        std::vector<Support::FVramStreamBlock> Blocks;
        const char* Error;
    };
    // The width is read as a signed 16-bit number, so 0xFFFF is reported as -1 and 0x8000 as
    // -32768; 1 to 1,024 pass. The number of row counts is checked next, then each sector's rows,
    // which may not be negative or exceed 1,024 units in total: 65 x 16 = 1,040 is too many. A
    // fault in a later sector or block discards the good images before it, unlike a stream that
    // merely ends early.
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
        const auto loaded = LoadVramStream(Support::WriteVramStream(c.Blocks));
        ASSERT_TRUE(loaded.HasError()) << c.Name;
        EXPECT_EQ(loaded.ErrorText(), c.Error) << c.Name;
    }
    // The limit itself passes: 1 x 1,024 and 64 x 16 both come to 1,024 units, the 2,048 bytes of
    // one sector.
    ExpectImages(LoadVramStream(Support::WriteVramStream({{.Width = 1024, .Rows = {1, 1}}})),
                 {{0, 0, 1024, 1}, {0, 1, 1024, 1}}, "one row of 1,024 units fills a sector");
    ExpectImages(LoadVramStream(Support::WriteVramStream({{.Width = 16, .Rows = {64}}})), {{0, 0, 16, 64}},
                 "64 rows of 16 units");
}

} // namespace
} // namespace Varnoth
