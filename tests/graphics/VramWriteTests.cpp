// Writes into video memory: how rectangles meet the edges of the console area and of the port's own
// area, edge flags, tile write numbers across the wrap of the write counter, recording, the upload log,
// identities and copies, and images that hold fewer texels than their rectangle.

#include "core/base/Log.h"
#include "core/graphics/Vram.h"
#include "tests/graphics/VramTestSupport.h"
#include "tests/support/base/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

namespace Varnoth
{
namespace
{

using namespace VramTest;

using Test::FLogCapture;

// ---- Construction, identity and copies ----

TEST(VramImage, StartsEmptyWithItsOwnIdentity)
{
    const FVram first;
    const FVram second;
    // Identities are handed out in sequence, so this holds only while nothing else constructs an
    // FVram between the two lines above.
    EXPECT_EQ(second.Identity, first.Identity + 1);
    EXPECT_EQ(first.WriteCount, 0u);
    EXPECT_FALSE(first.Recording);
    EXPECT_EQ(first.DefaultTag, 0);
    EXPECT_TRUE(first.UploadLog.empty());
    EXPECT_TRUE(first.SourceMap.Pieces.empty());
    // ASSERT stops at the first wrong texel; EXPECT could print a failure for each one in the
    // memory.
    for (std::size_t i = 0; i < VramTexelCount; ++i)
        ASSERT_TRUE(first.Texels[i] == 0 && first.EdgeFlags[i] == 0) << i;
    for (const std::uint32_t number : first.TileWriteNumbers)
        ASSERT_EQ(number, 0u);
    // Both buffers must start on a 32-byte boundary, which a plain vector's allocator does not
    // promise.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.Texels.Data()) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.EdgeFlags.Data()) % 32, 0u);
}

TEST(VramImage, CopyAnswersToTheSameIdentityAndCountButOwnsItsTexels)
{
    FVram original;
    original.Upload(MakePatternImage(10, 20, 4, 4));
    // A copy takes over Identity and WriteCount instead of drawing a new identity. Once either
    // side is written to, the same identity stands for different texels, so Identity alone does
    // not tell contents apart.
    FVram copy = original;
    EXPECT_EQ(copy.Identity, original.Identity);
    EXPECT_EQ(copy.WriteCount, original.WriteCount);
    EXPECT_EQ(TexelAt(copy, 20, 10), TexelAt(original, 20, 10));
    EXPECT_EQ(copy.SourceMap.Pieces.size(), 1u);
    // The original holds 0x9E37 at this texel (seed 1, row 0, column 0 of the pattern), so finding
    // 0x7777 there would mean that the copy shares its storage.
    copy.Upload(MakeFilledImage(10, 20, 1, 1, 0x7777));
    EXPECT_NE(TexelAt(original, 20, 10), 0x7777);
    EXPECT_EQ(copy.WriteCount, original.WriteCount + 1);

    FVram third;
    // Assignment drops the identity that third was given when it was constructed.
    third = original;
    EXPECT_EQ(third.Identity, original.Identity);
    EXPECT_EQ(TexelAt(third, 20, 10), TexelAt(original, 20, 10));
}

TEST(VramImage, MemoriesMadeOnSeveralThreadsGetDistinctIdentities)
{
    // Four threads make three memories each. Thread t writes only slots t x 3 to t x 3 + 2, so the
    // vector needs no lock.
    std::vector<std::uint32_t> identities(12);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back(
            [&identities, t]
            {
                for (std::size_t i = 0; i < 3; ++i)
                    identities[t * 3 + i] = FVram().Identity;
            });
    // The joins must come before the sort: they make the threads' writes visible here and keep the
    // captured vector alive while it is in use.
    for (std::thread& thread : threads)
        thread.join();
    // Sorting puts equal identities side by side for adjacent_find and the smallest in front, so a
    // single check shows that 0 is not handed out.
    std::sort(identities.begin(), identities.end());
    EXPECT_EQ(std::adjacent_find(identities.begin(), identities.end()), identities.end());
    EXPECT_NE(identities.front(), 0u);
}

// ---- The edges: every write checked against the texel-by-texel rule ----

struct FEdgeCase
{
    const char* Name;
    std::int32_t X, Y, Width, Height;
};

// Both parameterised tests below run these rectangles. With x = -5 and width 9 the columns are
// 1019 to 1023, then 0 to 3; x = 2050 is column 2 and row 600 is row 88. Where the image is larger
// than the memory, several of its units meet on one texel and the last must win: from column 1023
// with width 2049, image columns 0, 1024 and 2048 all land on 1023.
const FEdgeCase ConsoleEdgeCases[] = {
    {"inside", 100, 100, 16, 8},
    {"right edge", 1020, 40, 8, 3},
    {"left edge through a negative x", -5, 40, 9, 3},
    {"bottom edge", 300, 509, 6, 5},
    {"top edge through a negative y", 300, -3, 6, 5},
    {"bottom-right corner", 1020, 510, 8, 4},
    {"bottom-left corner", -2, 511, 5, 3},
    {"top-right corner", 1022, -1, 4, 3},
    {"top-left corner", -3, -2, 5, 4},
    {"y in the port's rows wraps into the console area", 7, 600, 4, 3},
    {"x word above 1,023", 2050, 5, 4, 2},
    {"exactly the console area", 0, 0, 1024, 512},
    {"wider than the memory", 1000, 3, 1030, 2},
    {"twice as wide as the memory, from the right edge", 1023, 3, 2049, 2},
    {"higher than the console area", 5, 500, 2, 530},
    {"wider and higher at a corner", 1020, 510, 1100, 520},
    {"one unit at the last corner", 1023, 511, 1, 1},
    {"most negative position", -32768, -32768, 3, 3},
};

// Carries only the case parameter. The plain TEST cases that share its name do not use this class.
class VramEdges : public testing::TestWithParam<FEdgeCase>
{
};

TEST_P(VramEdges, ConsoleWritesWrapAtColumn1024AndRow512)
{
    const FEdgeCase& c = GetParam();
    // The background below has the opposite MarkEdges setting. An image with edges must set flags
    // where there were none, and one without edges must clear those along the background's border.
    for (const bool markEdges : {false, true})
    {
        FVram vram;
        FReferenceVram reference;
        // Something underneath, so that the write must replace it.
        const FVramImage under = MakePatternImage(0, 0, 1024, 512, 9, !markEdges);
        vram.Upload(under);
        reference.Write(under);
        const FVramImage image = MakePatternImage(c.X, c.Y, c.Width, c.Height, 3, markEdges);
        vram.Upload(image);
        // The model takes the same writes in the same order as the memory; otherwise the texels
        // left on top would differ.
        reference.Write(image);
        EXPECT_EQ(FirstDifference(vram, reference), -1) << c.Name << (markEdges ? " with edges" : "");
        // Index 512 x 1024 is row 512, column 0, where the port's area begins. A console write
        // must leave everything from there on at zero, whatever its y.
        for (std::size_t i = 512 * 1024; i < VramTexelCount; ++i)
            ASSERT_TRUE(vram.Texels[i] == 0 && vram.EdgeFlags[i] == 0)
                << c.Name << " reached the port's area";
    }
}

TEST_P(VramEdges, PortWritesSkipRowsOutside512To1023)
{
    const FEdgeCase& c = GetParam();
    // The shifts move the same rectangles above, into and past the port's rows. For y = -3 and
    // height 6, a shift of 512 gives rows 509 to 514, of which only 512 to 514 are written.
    for (const std::int32_t rowShift : {0, 512, 1000})
    {
        FVram vram;
        FReferenceVram reference;
        const FVramImage image = MakePatternImage(c.X, c.Y + rowShift, c.Width, c.Height, 5, true);
        vram.WriteRect(image);
        reference.WriteRect(image);
        EXPECT_EQ(FirstDifference(vram, reference), -1) << c.Name << " shifted by " << rowShift;
        // The write counts even if every row was skipped, as for rows 100 to 107 with no shift.
        EXPECT_EQ(vram.WriteCount, 1u);
    }
}

// Tests are named by index because the case names contain spaces and commas, which GoogleTest does
// not allow in a parameter name. Reordering the table therefore renames the tests.
INSTANTIATE_TEST_SUITE_P(Rectangles, VramEdges, testing::ValuesIn(ConsoleEdgeCases),
                         [](const testing::TestParamInfo<FEdgeCase>& info)
                         { return "Case" + std::to_string(info.index); });

TEST(VramEdges, SpansKeepWhatTheLastOfTheirValuesLeave)
{
    struct FCase
    {
        std::int32_t Start, Length, Period;
        FVramSpan Span;
    };
    // Skip is how many leading values are dropped because later ones would cover them, Start is
    // the wrapped place of the first one kept, and Length never exceeds the period. For 1000,
    // 1030, 1024: 1030 - 1024 = 6 are skipped and the span starts at 1006. For the last case 32767
    // - 512 = 32255 are skipped, and -32768 + 32255 = -513 wraps to 511. A length of 0 or less
    // gives an all-zero span, whatever the start.
    const FCase cases[] = {
        {10, 5, 1024, {0, 10, 5}},
        {1020, 8, 1024, {0, 1020, 8}},
        {-4, 8, 1024, {0, 1020, 8}},
        {0, 1024, 1024, {0, 0, 1024}},
        {1000, 1030, 1024, {6, 1006, 1024}},
        {5, 0, 512, {0, 0, 0}},
        {5, -3, 512, {0, 0, 0}},
        {600, 3, 512, {0, 88, 3}},
        {-32768, 32767, 512, {32255, 511, 512}},
    };
    for (const FCase& c : cases)
    {
        const FVramSpan span = WrapVramSpan(c.Start, c.Length, c.Period);
        EXPECT_EQ(span.Skip, c.Span.Skip) << c.Start << " " << c.Length;
        EXPECT_EQ(span.Start, c.Span.Start) << c.Start << " " << c.Length;
        EXPECT_EQ(span.Length, c.Span.Length) << c.Start << " " << c.Length;
    }
}

TEST(VramEdges, UploadAtTheLastCornerWrapsToTheFirst)
{
    FVram vram;
    // Each value names its own place in the image and is never 0: image row 2, column 4 holds
    // 0x305 and must arrive at row 0, column 0.
    vram.Upload(MakeImage(1020, 510, 8, 4,
                          [](std::int32_t i, std::int32_t j)
                          { return static_cast<std::uint16_t>(0x100 * (i + 1) + j + 1); }));
    const std::int32_t rows[] = {510, 511, 0, 1};
    const std::int32_t columns[] = {1020, 1021, 1022, 1023, 0, 1, 2, 3};
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t j = 0; j < 8; ++j)
            EXPECT_EQ(TexelAt(vram, rows[i], columns[j]), 0x100 * (i + 1) + j + 1) << i << "," << j;
    // Neighbours just outside the written area: the row above, the row below the wrapped part, and
    // the first port row, which a missing wrap would have reached.
    EXPECT_EQ(TexelAt(vram, 509, 1020), 0);
    EXPECT_EQ(TexelAt(vram, 2, 0), 0);
    EXPECT_EQ(TexelAt(vram, 512, 0), 0);
    // Tiles on both sides of both wraps.
    for (const auto& [row, column] : {std::pair{63, 63}, {63, 0}, {0, 63}, {0, 0}})
        EXPECT_EQ(TileAt(vram, row, column), 1u) << row << "," << column;
    // A tile is 16 columns by 8 rows, so row 510 and column 1020 both fall in tile 63. The tiles
    // next to the four corner ones must stay unstamped.
    EXPECT_EQ(TileAt(vram, 62, 63), 0u);
    EXPECT_EQ(TileAt(vram, 1, 0), 0u);
    EXPECT_EQ(TileAt(vram, 0, 1), 0u);
}

TEST(VramEdges, PortRowsAreNotWrapped)
{
    FVram vram;
    // Upload takes rows modulo 512, so 600 becomes 88. WriteRect with the same rectangle writes
    // row 600 itself.
    vram.Upload(MakeFilledImage(0, 600, 2, 1, 0x1111));
    EXPECT_EQ(TexelAt(vram, 88, 0), 0x1111);
    EXPECT_EQ(TexelAt(vram, 600, 0), 0);

    vram.WriteRect(MakeFilledImage(0, 600, 2, 1, 0x2222));
    EXPECT_EQ(TexelAt(vram, 600, 0), 0x2222);

    // Skipped rows still use up their texels: row 512 receives image row 12, whose value is 13,
    // rather than the image's first row.
    vram.WriteRect(MakeImage(0, 500, 1, 20,
                             [](std::int32_t i, std::int32_t) { return static_cast<std::uint16_t>(i + 1); }));
    for (std::int32_t row = 500; row < 512; ++row)
        EXPECT_EQ(TexelAt(vram, row, 0), 0) << "row " << row << " lies in the console area";
    for (std::int32_t row = 512; row < 520; ++row)
        EXPECT_EQ(TexelAt(vram, row, 0), row - 500 + 1) << row;
    EXPECT_EQ(TexelAt(vram, 520, 0), 0);

    // Columns do wrap in the port's area: x = -1 with width 2 covers columns 1023 and 0.
    vram.WriteRect(MakeFilledImage(-1, 1020, 2, 8, 0x3333));
    EXPECT_EQ(TexelAt(vram, 1023, 1023), 0x3333);
    EXPECT_EQ(TexelAt(vram, 1020, 0), 0x3333);
    EXPECT_EQ(TexelAt(vram, 4, 0), 0) << "rows past 1,023 must be skipped, not wrapped";
}

TEST(VramEdges, WriteRectTouchesNothingButTexelsAndFlags)
{
    FVram vram;
    // Recording is on and the image has a palette, so the lists checked below would gain entries
    // if WriteRect kept those records. Only the write counter moves.
    vram.Recording = true;
    vram.WriteRect(WithPalette(MakePatternImage(0, 512, 16, 8), PixelKindIndex4, {1, 2, 3}));
    EXPECT_EQ(vram.WriteCount, 1u);
    EXPECT_TRUE(vram.RecordedRects.empty());
    EXPECT_TRUE(vram.UploadLog.empty());
    EXPECT_TRUE(vram.SourceMap.Pieces.empty());
    for (const std::uint32_t number : vram.TileWriteNumbers)
        ASSERT_EQ(number, 0u);
}

TEST(VramEdges, EdgeFlagsMarkTheImageBorder)
{
    FVram vram;
    vram.Upload(MakePatternImage(10, 10, 3, 3, 1, true));
    // Bit 1 marks the left column, 2 the right, 4 the top row and 8 the bottom row. Corners
    // combine two of them, and the middle has none.
    const std::uint8_t expected[3][3] = {{1 | 4, 4, 2 | 4}, {1, 0, 2}, {1 | 8, 8, 2 | 8}};
    for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(
                vram.EdgeFlags[static_cast<std::size_t>(10 + i) * 1024 + 10 + static_cast<std::size_t>(j)],
                expected[i][j]);
    // A single texel is all four borders at once, 1 + 2 + 4 + 8 = 15. It replaces the 8 that the
    // first image left there rather than adding to it.
    vram.Upload(MakePatternImage(11, 12, 1, 1, 2, true));
    EXPECT_EQ(vram.EdgeFlags[12 * 1024 + 11], 15);
    vram.Upload(MakePatternImage(10, 10, 3, 3, 3, false));
    EXPECT_EQ(vram.EdgeFlags[10 * 1024 + 10], 0) << "an image without edges clears the old flags";
}

// ---- Images that hold fewer texels than their rectangle ----

TEST(VramShortImages, AreRefusedWholeWithAWarning)
{
    auto capture = std::make_shared<FLogCapture>();
    SetLogSink(capture);
    struct FOperation
    {
        const char* Name;
        std::function<void(FVram&, const FVramImage&)> Run;
        // WriteRect gets row 600 because it writes only rows 512 to 1023. At row 40 it would leave
        // the texels alone even without refusing the image.
        std::int32_t Y;
    };
    const FOperation operations[] = {
        {"Upload", [](FVram& v, const FVramImage& i) { v.Upload(i); }, 40},
        {"CopyRect",
         [](FVram& v, const FVramImage& i) {
             v.CopyRect(i, {0, 0, 4, 4});
         },
         40},
        {"UploadUntracked", [](FVram& v, const FVramImage& i) { v.UploadUntracked(i); }, 40},
        {"WriteRect", [](FVram& v, const FVramImage& i) { v.WriteRect(i); }, 600},
    };
    for (const FOperation& operation : operations)
    {
        FVram vram;
        vram.Recording = true;
        // This valid upload gives the recorded rectangles, the upload log and the source map one
        // entry each, so a refused image that added or removed one would be noticed.
        vram.Upload(WithPalette(MakePatternImage(0, 0, 8, 8), PixelKindIndex4, {1}));
        const FVram before = vram;
        FVramImage image = WithPalette(MakePatternImage(2, operation.Y, 4, 4, 7, true), PixelKindIndex4, {5});
        // 4 x 4 needs 16 texels, so the image is one short. It also has edges and a palette, so
        // each kind of record could change if it were let through.
        image.Units.resize(15);
        // Empties the capture, so the single line expected below can only come from the operation
        // under test.
        capture->TakeText();
        operation.Run(vram, image);
        // A refused image does not use up a write number, unlike the empty rectangle in the next
        // test.
        EXPECT_EQ(vram.WriteCount, before.WriteCount) << operation.Name;
        EXPECT_EQ(vram.RecordedRects.size(), before.RecordedRects.size()) << operation.Name;
        EXPECT_EQ(vram.UploadLog.size(), 1u) << operation.Name;
        EXPECT_EQ(vram.SourceMap.Pieces.size(), 1u) << operation.Name;
        EXPECT_EQ(vram.TileWriteNumbers, before.TileWriteNumbers) << operation.Name;
        // Refusal has to come before the first texel is written; storing the 15 that exist would
        // fail here.
        for (std::size_t i = 0; i < VramTexelCount; ++i)
            ASSERT_TRUE(vram.Texels[i] == before.Texels[i] && vram.EdgeFlags[i] == before.EdgeFlags[i])
                << operation.Name << " at " << i;
        const std::vector<std::string> lines = capture->TakeText();
        ASSERT_EQ(lines.size(), 1u) << operation.Name;
        EXPECT_NE(lines[0].find("video memory refused an image of 4 x 4 units"), std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find("holds only 15 texels"), std::string::npos) << lines[0];
    }
    SetLogSink(nullptr);
}

TEST(VramShortImages, EmptyRectanglesNeedNoTexelsAndLongerVectorsAreCut)
{
    FVram vram;
    vram.Recording = true;
    // 0 x 3 needs no texels, so the empty vector is long enough. The write is counted, recorded
    // and logged, but adds no piece to the source map because it covers nothing.
    vram.Upload(WithPalette(MakeFilledImage(5, 5, 0, 3, 0), PixelKindIndex8, {1}));
    EXPECT_EQ(vram.WriteCount, 1u) << "an empty rectangle still counts as a write";
    ASSERT_EQ(vram.RecordedRects.size(), 1u);
    EXPECT_EQ(vram.RecordedRects[0], (FVramRect{5, 5, 0, 3}));
    EXPECT_EQ(vram.UploadLog.size(), 1u);
    EXPECT_TRUE(vram.SourceMap.Pieces.empty());

    FVramImage longer = MakeFilledImage(0, 0, 2, 1, 0x4444);
    // The rectangle needs two texels. The third must neither reach column 2 nor enter the source's
    // CRC, which is taken over the first two only.
    longer.Units.push_back(0x5555);
    vram.Upload(longer);
    EXPECT_EQ(TexelAt(vram, 0, 2), 0);
    EXPECT_EQ(vram.SourceMap.Pieces.at(0).Source->Crc,
              ZlibCrcOfUnits(std::vector<std::uint16_t>{0x4444, 0x4444}));
}

// ---- Tiles and the write counter ----

TEST(VramTiles, EveryWriteStampsTheTilesItTouches)
{
    // Columns 15 and 16 and rows 7 and 8 lie on either side of a tile border, so this small write
    // touches four tiles. The texel at (100, 100) lies in tile row 100 / 8 = 12, tile column 100 /
    // 16 = 6.
    FVram vram;
    vram.Upload(MakeFilledImage(15, 7, 2, 2, 1)); // four tiles meet at (16, 8)
    vram.Upload(MakeFilledImage(100, 100, 1, 1, 1));
    EXPECT_EQ(TileAt(vram, 0, 0), 1u);
    EXPECT_EQ(TileAt(vram, 0, 1), 1u);
    EXPECT_EQ(TileAt(vram, 1, 0), 1u);
    EXPECT_EQ(TileAt(vram, 1, 1), 1u);
    EXPECT_EQ(TileAt(vram, 12, 6), 2u);
    EXPECT_EQ(TileAt(vram, 2, 0), 0u);

    EXPECT_EQ(vram.LastWriteIn({0, 0, 16, 8}), 1u);
    EXPECT_EQ(vram.LastWriteIn({0, 0, 128, 128}), 2u);
    EXPECT_EQ(vram.LastWriteIn({500, 300, 16, 8}), 0u);
    EXPECT_EQ(vram.LastWriteIn({0, 0, 0, 8}), 0u);
    EXPECT_EQ(vram.LastWriteIn({0, 0, 16, -1}), 0u);
    // Port writes stamp no tiles, so there is no number of its own to return. The current count is
    // the cautious answer: the area may have changed as late as the last write.
    EXPECT_EQ(vram.LastWriteIn({0, 512, 1, 1}), 2u) << "the port's area answers with the current count";
    EXPECT_EQ(vram.LastWriteIn({-924, -412, 1, 1}), 2u) << "(100, 100) through negative coordinates";
    // The rectangle meets tiles (63, 63), (63, 0), (0, 63) and (0, 0), and only the last of them
    // was written to.
    EXPECT_EQ(vram.LastWriteIn({1008, 504, 32, 16}), 1u) << "a rectangle across both wraps";

    std::array<std::uint64_t, 64> out;
    // Starts with every bit set, so a row that TilesWrittenAfter left untouched would show up.
    out.fill(~std::uint64_t{0});
    // The comparison is strict: tiles stamped 1 are not after 1, which leaves write 2 in row 12,
    // bit 6. Each element is a tile row and each bit a tile column.
    vram.TilesWrittenAfter(out, 1);
    for (std::size_t r = 0; r < 64; ++r)
        EXPECT_EQ(out[r], r == 12 ? std::uint64_t{1} << 6 : 0u) << r;
    vram.TilesWrittenAfter(out, 0);
    EXPECT_EQ(out[0], 3u);
    EXPECT_EQ(out[1], 3u);
    vram.TilesWrittenAfter(out, 2);
    for (const std::uint64_t bits : out)
        EXPECT_EQ(bits, 0u);
}

TEST(VramTiles, CountsEveryKindOfWrite)
{
    FVram vram;
    vram.Upload(MakeFilledImage(0, 0, 1, 1, 1));
    vram.CopyRect(MakeFilledImage(1, 0, 1, 1, 1), {0, 0, 1, 1});
    vram.UploadUntracked(MakeFilledImage(2, 0, 1, 1, 1));
    vram.WriteRect(MakeFilledImage(3, 700, 1, 1, 1));
    // The negative width touches nothing but is still the fifth write. Tile (0, 0) stays at 3,
    // since the fourth went to the port's area and stamped no tile.
    vram.Upload(MakeFilledImage(0, 0, -1, 1, 1));
    EXPECT_EQ(vram.WriteCount, 5u);
    EXPECT_EQ(TileAt(vram, 0, 0), 3u);
    vram.NoteRead({0, 0, 4, 4});
    EXPECT_EQ(vram.WriteCount, 5u) << "a read is no write";
}

TEST(VramTiles, WriteNumbersStayOrderedAcrossTheWrapOfTheCounter)
{
    FVram vram;
    vram.Upload(MakeFilledImage(0, 0, 1, 1, 1)); // tile (0, 0) gets 1, then lies untouched for 2^32 writes
    // Sets the counter directly in place of some three billion uploads.
    vram.WriteCount = 0xBFFFFFFFu;
    vram.Upload(MakeFilledImage(16, 0, 1, 1, 1)); // 0xC0000000: old numbers are brought forward
    // Left at 1, the tile would be more than 2^31 writes behind, and a comparison across the wrap
    // would take it for newer. Raised to 0x40000000, it is exactly 2^31 behind 0xC0000000 and
    // still counts as old.
    EXPECT_EQ(TileAt(vram, 0, 0), 0x40000000u);
    vram.WriteCount = 0xFFFFFFEFu;
    vram.Upload(MakeFilledImage(32, 0, 1, 1, 1)); // tile (0, 2): 0xFFFFFFF0, the reader's count
    const std::uint32_t followed = vram.WriteCount;
    // 0xFFFFFFF0 + 20 passes 2^32 and ends at 4.
    for (int i = 0; i < 20; ++i)
        vram.Upload(MakeFilledImage(48, 0, 1, 1, 1)); // tile (0, 3): on past the wrap to 4
    EXPECT_EQ(vram.WriteCount, 4u);
    vram.Upload(MakeFilledImage(64, 0, 1, 1, 1)); // tile (0, 4): 5
    EXPECT_EQ(TileAt(vram, 0, 3), 4u);
    EXPECT_EQ(TileAt(vram, 0, 4), 5u);

    std::array<std::uint64_t, 64> out{};
    // Tile 2 carries the followed count itself and so is not after it. Tiles 3 and 4 have the
    // small numbers 4 and 5 but come later; a plain comparison would leave them out.
    vram.TilesWrittenAfter(out, followed);
    EXPECT_EQ(out[0], (1u << 3) | (1u << 4))
        << "tiles 3 and 4 came after the count; tiles 0, 1 and 2 did not";
    for (std::size_t r = 1; r < 64; ++r)
        EXPECT_EQ(out[r], 0u);
    vram.TilesWrittenAfter(out, 4);
    EXPECT_EQ(out[0], 1u << 4);

    EXPECT_EQ(vram.LastWriteIn({0, 0, 80, 1}), 5u) << "5 is later than 0xFFFFFFF0";
    // Tiles 2 and 3 hold 0xFFFFFFF0 and 4. The later write is the answer, not the larger number.
    EXPECT_EQ(vram.LastWriteIn({32, 0, 32, 1}), 4u);
    EXPECT_EQ(vram.LastWriteIn({0, 0, 48, 1}), 0xFFFFFFF0u);
    // Compared with the tile itself, because the exact number an old tile is brought forward to
    // after the wrap is not fixed here.
    EXPECT_EQ(vram.LastWriteIn({0, 0, 16, 1}), TileAt(vram, 0, 0));
    EXPECT_TRUE(IsWriteNumberAfter(TileAt(vram, 0, 2), TileAt(vram, 0, 0), vram.WriteCount))
        << "the oldest tile stays the oldest after the wrap";
}

TEST(VramTiles, WriteCountComparisonsAllowForTheWrap)
{
    struct FCase
    {
        std::uint32_t A, B;
        bool Precedes;
    };
    // What counts is B - A modulo 2^32. From 0xFFFFFFF0 to 3 it is 19, so the first precedes; from
    // 0 to 0x80000001 it is more than half the range, so it does not. The pair around 0x80000000
    // would fail if the numbers were compared as signed.
    const FCase cases[] = {
        {1, 2, true},           {2, 1, false},           {5, 5, false},
        {0xFFFFFFF0u, 3, true}, {3, 0xFFFFFFF0u, false}, {0x7FFFFFFFu, 0x80000000u, true},
        {0, 0x7FFFFFFFu, true}, {0, 0x80000001u, false},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(WriteCountPrecedes(c.A, c.B), c.Precedes) << c.A << " " << c.B;
    // The third argument is the current count, from which both ages are measured. At 3, number 2
    // is one write old and 0xFFFFFFFE is five, so 2 is the later one. Equal numbers are not after
    // each other.
    EXPECT_TRUE(IsWriteNumberAfter(2, 0xFFFFFFFEu, 3));
    EXPECT_FALSE(IsWriteNumberAfter(0xFFFFFFFEu, 2, 3));
    EXPECT_FALSE(IsWriteNumberAfter(7, 7, 9));
}

// ---- Recording and the upload log ----

TEST(VramRecording, AppendsTheRectanglesOfTrackedAndUntrackedWrites)
{
    FVram vram;
    vram.Upload(MakeFilledImage(1, 1, 1, 1, 1));
    vram.Recording = true;
    vram.Upload(MakeFilledImage(-5, 700, 2, 3, 1));
    vram.CopyRect(MakeFilledImage(10, 11, 4, 2, 1), {0, 0, 4, 2});
    vram.UploadUntracked(MakeFilledImage(20, 21, 1, 1, 1));
    vram.WriteRect(MakeFilledImage(0, 600, 1, 1, 1));
    vram.Upload(MakeFilledImage(3, 3, 0, 0, 1));
    // The first upload came before Recording was set, and WriteRect is not recorded, so neither
    // appears. Rectangles are kept as given: -5 and 700 are not wrapped, and the empty one is
    // listed too.
    const std::vector<FVramRect> expected = {{-5, 700, 2, 3}, {10, 11, 4, 2}, {20, 21, 1, 1}, {3, 3, 0, 0}};
    EXPECT_EQ(vram.RecordedRects, expected);
    std::vector<FVramRect> taken = std::move(vram.RecordedRects);
    EXPECT_EQ(taken.size(), 4u);
}

TEST(VramUploadLog, KeepsPalettedUploadsUntilSomethingIsWrittenOverThem)
{
    FVram vram;
    // This image crosses both wraps, covering columns 1000 to 1023 and 0 to 23, and rows 500 to
    // 511 and 0 to 3. The overlap cases below are worked out against those ranges.
    const FVramImage a = WithPalette(MakePatternImage(1000, 500, 48, 16), PixelKindIndex4, {1, 2});
    const FVramImage b = WithPalette(MakePatternImage(100, 100, 8, 8), PixelKindIndex8, {3});
    // An empty palette still gets the upload logged; having a PaletteView is what counts.
    const FVramImage c = WithPalette(MakePatternImage(300, 100, 8, 8), PixelKindDirect, {});
    vram.Upload(a);
    vram.Upload(MakePatternImage(500, 300, 4, 4)); // no palette: not logged
    vram.Upload(b);
    vram.Upload(c);
    ASSERT_EQ(vram.UploadLog.size(), 3u);
    EXPECT_EQ(vram.UploadLog[0].Rect, (FVramRect{1000, 500, 48, 16}));
    EXPECT_EQ(vram.UploadLog[0].PixelKind, PixelKindIndex4);
    EXPECT_EQ(vram.UploadLog[0].Palette.get(), a.PaletteView->Palette.get()) << "shared, not copied";

    // Overlaps on the torus: (10, 5) lies inside a, which runs on past both wraps.
    struct FCase
    {
        FVramRect Rect;
        bool RemovesA;
    };
    // {999, 499, 2, 2} removes the entry because its last texel is (1000, 500), while the 1 x 1
    // case just misses. {-10, -2} wraps to column 1014, row 510, and {2024, 1013} to column 1000,
    // row 501, both inside. A width of 2000 covers every column, but the column 200 case misses
    // however tall it is. An empty rectangle removes nothing, even at the entry's own corner.
    const FCase cases[] = {
        {{10, 2, 4, 4}, true},     {{30, 5, 4, 4}, false},      {{999, 499, 1, 1}, false},
        {{999, 499, 2, 2}, true},  {{-10, -2, 1, 1}, true},     {{0, 12, 1, 1}, false},
        {{0, 0, 2000, 1}, true},   {{200, 200, 1, 600}, false}, {{1000, 500, 0, 5}, false},
        {{1500, 11, 1, 1}, false}, {{2024, 1013, 1, 1}, true},
    };
    for (const FCase& test : cases)
    {
        // Each case writes to a fresh copy, so an entry removed by one case is back for the next.
        FVram copy = vram;
        copy.UploadUntracked(MakeFilledImage(test.Rect.X, test.Rect.Y, test.Rect.Width, test.Rect.Height, 1));
        const bool hasA = std::any_of(copy.UploadLog.begin(), copy.UploadLog.end(),
                                      [](const FUploadLogEntry& e) { return e.Rect.X == 1000; });
        EXPECT_EQ(!hasA, test.RemovesA)
            << test.Rect.X << "," << test.Rect.Y << " " << test.Rect.Width << "x" << test.Rect.Height;
        // None of the rectangles touches the uploads at x = 100 and x = 300, so those two entries
        // must survive each case.
        EXPECT_GE(copy.UploadLog.size(), 2u);
    }

    // The others keep their order; a paletted write over one replaces it at the end.
    vram.Upload(WithPalette(MakePatternImage(102, 102, 2, 2), PixelKindIndex4, {9}));
    // The 2 x 2 write lies inside the 8 x 8 upload at (100, 100). Covering a part is enough to
    // drop that entry, and the new one goes to the end: three minus one plus one.
    ASSERT_EQ(vram.UploadLog.size(), 3u);
    EXPECT_EQ(vram.UploadLog[0].Rect.X, 1000);
    EXPECT_EQ(vram.UploadLog[1].Rect.X, 300);
    EXPECT_EQ(vram.UploadLog[2].Rect.X, 102);
}

} // namespace
} // namespace Varnoth
