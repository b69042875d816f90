// The field screen's video-memory requests as the drawing executes them (clears, uploads from the pixel
// buffer, saves and restores, the row fade's palette save and scale, copies at a brightness) and the
// screen copies that copies carry and writes take out: the order of remainders, writes across the wrap,
// the kept screen area, rectangles from script operands far larger than video memory, and a randomised
// check of the subtraction against cell sets.

#include "core/fielddraw/VramRequests.h"

#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/graphics/Vram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace Varnoth
{

// Googletest finds this overload by argument-dependent lookup, so a failed comparison of screen
// copies prints their fields instead of raw bytes. int{} around the 8-bit members makes them print
// as numbers; a stream would write them as characters.
static void PrintTo(const FScreenCopy& c, std::ostream* out)
{
    *out << "{" << c.X << ", " << c.Y << ", " << c.Width << " x " << c.Height << ", source " << c.SourceX
         << ", " << c.SourceY << ", brightness " << int{c.Brightness} << ", carried " << int{c.Carried[0]}
         << " " << int{c.Carried[1]} << " " << int{c.Carried[2]} << ", picture " << c.Picture << "}";
}

namespace
{

// Cells in the console area, 1,024 columns by 512 rows. It is both the length of the area's
// snapshots and the most texels the scratch image may hold.
constexpr std::size_t WholeArea = std::size_t{1024} * 512;

std::int32_t Mod(std::int64_t value, std::int64_t modulus)
{
    // C++ remainders take the sign of the dividend, so a negative one is moved up by one modulus.
    // Mod(-4, 1024) goes from -4 to 1020, the column where x -4 lies after the wrap.
    const std::int64_t r = value % modulus;
    return static_cast<std::int32_t>(r < 0 ? r + modulus : r);
}

// Texels that differ from cell to cell and are never 0.
std::uint16_t Pattern(std::int32_t row, std::int32_t column)
{
    // Setting the lowest bit keeps 0 out of the pattern, so a cleared or zero-padded cell cannot
    // pass for an untouched one. Row 0, column 0 gives 0x5A5B. The cast drops what the row product
    // has above 16 bits.
    return static_cast<std::uint16_t>(((row * 1031) ^ (column * 7) ^ 0x5A5A) | 1);
}

// The texel function gets row and column inside the image, not in video memory. Pattern passed
// directly therefore starts again at the image's corner, and matches the memory's pattern just for
// an image at (0, 0). Units fill row by row, and a width or height of 0 or less leaves them empty.
FVramImage MakeImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const std::function<std::uint16_t(std::int32_t, std::int32_t)>& texel,
                     std::uint8_t tag = 0)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.Tag = tag;
    for (std::int32_t i = 0; i < height; ++i)
        for (std::int32_t j = 0; j < width; ++j)
            image.Units.push_back(texel(i, j));
    return image;
}

// Pattern as it lies from (x, y) on, for images that write it again in part.
std::function<std::uint16_t(std::int32_t, std::int32_t)> PatternFrom(std::int32_t x, std::int32_t y)
{
    // Takes x before y but calls Pattern with row before column. PatternFrom(100, 100) gives
    // Pattern(102, 103) for row 2, column 3 of the image, which is what FillPattern left at that
    // cell.
    return [x, y](std::int32_t i, std::int32_t j) { return Pattern(y + i, x + j); };
}

// One value for the whole image, used to overwrite an area with something its saved contents
// differ from.
std::function<std::uint16_t(std::int32_t, std::int32_t)> Filled(std::uint16_t value)
{
    return [value](std::int32_t, std::int32_t) { return value; };
}

// The tests use kind 0 for a copy, 1 for a clear, 2 for a pixel buffer upload, 3 for a save, 4 for
// a restore, 5 for a palette save and 6 for a palette scale. Fields not set here keep the
// request's defaults, so a test that needs an offset, a target or a row sets it afterwards.
FVramRequest Request(std::uint16_t kind, std::int16_t x, std::int16_t y, std::int16_t width,
                     std::int16_t height)
{
    FVramRequest request;
    request.Kind = kind;
    request.X = x;
    request.Y = y;
    request.Width = width;
    request.Height = height;
    return request;
}

// Brightness 128 is the neutral value: texels and records come through a copy unchanged. The
// rectangle is the source, and the target has just a corner because its size is the same.
FVramRequest CopyRequest(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                         std::int16_t targetX, std::int16_t targetY, std::uint8_t brightness = 128)
{
    FVramRequest request = Request(0, x, y, width, height);
    request.TargetX = targetX;
    request.TargetY = targetY;
    request.Brightness = brightness;
    return request;
}

// The factor counts in 32nds: 16 turns a colour part of 31 into 15. Row counts from the top of the
// saved block, not from the top of video memory.
FVramRequest ScaleRequest(std::int32_t row, std::int32_t factor)
{
    FVramRequest request = Request(6, 0, 480, 256, 2);
    request.Row = row;
    request.Factor = factor;
    return request;
}

// The carried bytes 1, 2, 3 are not zero, so a copy or a subtraction that lost them would fail the
// comparison. Tests with several records give each its own picture number to tell which one a
// piece came from.
FScreenCopy Record(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                   std::int16_t sourceX, std::int16_t sourceY, std::uint8_t brightness = 128,
                   std::uint32_t picture = 9)
{
    return {x, y, width, height, sourceX, sourceY, brightness, {1, 2, 3}, picture};
}

// Googletest builds a new fixture for each test, so memory, records and saves start fresh there.
// Within a test they carry on from one request to the next, which the save and restore tests rely
// on.
class VramRequests : public testing::Test
{
  protected:
    // While BlendHidden is true, a copy out of the kept screen area adds a record of its own. With
    // it off, the records after a copy come from the list the test gave.
    VramRequests() { Screen.BlendHidden = false; }

    void Run(const FVramRequest& request) { ExecuteVramRequest(Drawing, Screen, request); }

    // The console area filled with Pattern, one upload of its own tag.
    void FillPattern(std::uint8_t tag = 2)
    {
        Drawing.Vram.Upload(MakeImage(0, 0, 1024, 512, Pattern, tag));
        // The upload has noted its rectangle as a write still to be taken out of the screen
        // copies. Left there, the next copy would first remove each record in the console area,
        // since this write covers all of it.
        Drawing.Vram.RecordedRects.clear();
    }

    // The screen copies as a test gives them, with nothing written before them left to take out.
    void SetCopies(std::vector<FScreenCopy> copies)
    {
        // Rectangles written earlier would be subtracted from the new records by the next copy,
        // although the records are meant to be newer than those writes.
        Drawing.Vram.RecordedRects.clear();
        Drawing.ScreenCopies = std::move(copies);
    }

    // Row comes first here, while requests, images and records give x first. The cell at x 50, y
    // 60 is At(60, 50).
    std::uint16_t At(std::int32_t row, std::int32_t column) const
    {
        return Drawing.Vram.Texels[static_cast<std::size_t>(row) * 1024 + static_cast<std::size_t>(column)];
    }

    // Returns a copy, so a snapshot taken before a request stays as it was while the request
    // changes the memory.
    std::vector<std::uint16_t> ConsoleArea() const
    {
        return {Drawing.Vram.Texels.begin(), Drawing.Vram.Texels.begin() + WholeArea};
    }

    // The first cell of the console area (row x 1,024 + column) where the memory is not `expected`.
    std::int64_t FirstDifference(const std::vector<std::uint16_t>& expected) const
    {
        // The expected cells must number at least WholeArea. -1 means no difference; otherwise the
        // index gives the place, for example 62,514 is row 61, column 50.
        for (std::size_t i = 0; i < WholeArea; ++i)
            if (Drawing.Vram.Texels[i] != expected[i])
                return static_cast<std::int64_t>(i);
        return -1;
    }

    FFieldDrawing Drawing{FFieldDrawingTables{}, nullptr, nullptr};
    FFieldScreen Screen;
};

// ---- Kinds ----

TEST_F(VramRequests, OnlyTheKindsLowByteCountsAndKindsAbove6DoNothing)
{
    FillPattern();
    struct FCase
    {
        std::uint16_t Kind;
        bool Clears;
    };
    // 0x0101 has low byte 1 and clears like 0x0001. 0x0107 has low byte 7 and does nothing, so the
    // high byte neither blocks a known kind nor makes an unknown one work.
    for (const FCase c : {FCase{0x0101, true}, FCase{0x0001, true}, FCase{7, false}, FCase{0x00FF, false},
                          FCase{0x0107, false}})
    {
        SCOPED_TRACE(c.Kind);
        FillPattern();
        // The count is taken after the refill, because FillPattern is itself a write.
        const std::uint32_t writes = Drawing.Vram.WriteCount;
        Run(Request(c.Kind, 10, 10, 4, 4));
        // Cell (11, 11) lies inside the 4 x 4 rectangle at (10, 10), so it is 0 after a clear and
        // still holds the pattern otherwise.
        EXPECT_EQ(At(11, 11), c.Clears ? 0 : Pattern(11, 11));
        EXPECT_EQ(Drawing.Vram.WriteCount, writes + (c.Clears ? 1u : 0u));
    }
}

TEST_F(VramRequests, WriteWithTag5AndGiveTheCallersTagBack)
{
    FillPattern();
    // A caller's tag unlike the one requests write with, so that a request which left its own tag
    // behind would be seen.
    Drawing.Vram.DefaultTag = 3;
    Screen.PixelBuffer.assign(16, 0x1234);
    Run(Request(2, 40, 40, 4, 4));
    ASSERT_FALSE(Drawing.Vram.SourceMap.Pieces.empty());
    EXPECT_EQ(Drawing.Vram.SourceMap.Pieces.back().Rect, (FVramRect{40, 40, 4, 4}));
    EXPECT_EQ(Drawing.Vram.SourceMap.Pieces.back().Source->Tag, FieldVramTag::Step);
    EXPECT_EQ(Drawing.Vram.DefaultTag, 3);

    Run(Request(3, 40, 40, 4, 4));
    // The clear drops the source left by the upload above, so the last piece checked below has to
    // come from the restore.
    Run(Request(1, 40, 40, 4, 4));
    Drawing.SavedRect.Units[0] ^= 1; // other data than was read: a new upload
    Run(Request(4, 40, 40, 4, 4));
    EXPECT_EQ(Drawing.Vram.SourceMap.Pieces.back().Source->Tag, FieldVramTag::Step);
    EXPECT_EQ(Drawing.Vram.DefaultTag, 3);
}

// ---- Clears ----

TEST_F(VramRequests, ClearsStopShortOfTheLastColumnAndRow)
{
    struct FCase
    {
        const char* Name;
        std::int16_t X, Y, Width, Height;
        std::int32_t ClearedWidth, ClearedHeight;
    };
    // The limits cap the size and do not wrap it: width 1,024 becomes 1,023 and not 0. A rectangle
    // that covers the whole area therefore leaves the column and the row just before its corner;
    // from (1000, 500) these are column 999 and row 499.
    const FCase cases[] = {
        {"inside", 100, 100, 16, 8, 16, 8},
        {"1,024 wide clears 1,023 columns", 0, 10, 1024, 4, 1023, 4},
        {"512 high clears 511 rows", 10, 0, 4, 512, 4, 511},
        {"the whole area from a corner leaves one column and one row", 1000, 500, 1024, 512, 1023, 511},
        {"32,767 x 32,767", 5, 5, 32767, 32767, 1023, 511},
        {"across the wrap from negative x and y", -4, -2, 8, 4, 8, 4},
        {"width 0", 10, 10, 0, 4, 0, 0},
        {"negative height", 10, 10, 4, -1, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FillPattern();
        const std::uint32_t writes = Drawing.Vram.WriteCount;
        Run(Request(1, c.X, c.Y, c.Width, c.Height));
        // The table gives both cleared sizes as 0 when either side is empty, so the width alone
        // tells whether a write is expected.
        const bool cleared = c.ClearedWidth > 0;
        EXPECT_EQ(Drawing.Vram.WriteCount, writes + (cleared ? 1u : 0u));
        EXPECT_LE(Drawing.Scratch.Units.size(), WholeArea);
        for (std::int32_t r = 0; r < 512; ++r)
            for (std::int32_t col = 0; col < 1024; ++col)
            {
                // Distance from the corner, taken round the wrap, decides whether a cell is
                // inside. With x -4 and width 8, column 1,020 is at distance 0, column 3 at 7 and
                // column 4 at 8, which is the first one outside.
                const bool inside =
                    Mod(col - c.X, 1024) < c.ClearedWidth && Mod(r - c.Y, 512) < c.ClearedHeight;
                ASSERT_EQ(At(r, col), inside ? 0 : Pattern(r, col)) << "row " << r << ", column " << col;
            }
    }
}

TEST_F(VramRequests, ClearsForgetTheSourcesUnderThem)
{
    Drawing.Vram.Upload(MakeImage(200, 200, 32, 16, Pattern, 2));
    Run(Request(1, 208, 204, 8, 4));
    for (const FVramSourcePiece& piece : Drawing.Vram.SourceMap.Pieces)
    {
        // Half-open overlap test against columns 208 to 215 and rows 204 to 207. A piece that ends
        // at column 208 just touches the cleared rectangle and may stay.
        const bool meets = piece.Rect.X < 216 && piece.Rect.X + piece.Rect.Width > 208 &&
                           piece.Rect.Y < 208 && piece.Rect.Y + piece.Rect.Height > 204;
        EXPECT_FALSE(meets) << piece.Rect.X << ", " << piece.Rect.Y;
    }
    EXPECT_FALSE(Drawing.Vram.SourceMap.Pieces.empty()) << "the rest of the upload stays known";
}

// ---- Uploads from the pixel buffer ----

std::uint16_t BufferTexel(std::size_t k)
{
    // The top bit keeps buffer texels from being 0, so padding can be told from data. The lower 15
    // bits repeat after 32,768 texels, since 37 is odd.
    return static_cast<std::uint16_t>((k * 37 + 11) | 0x8000);
}

TEST_F(VramRequests, UploadsTakeTheBufferFromTheOffsetAndPadWithZeros)
{
    struct FCase
    {
        const char* Name;
        std::int16_t X, Y, Width, Height;
        std::uint32_t Offset;
        std::size_t BufferSize;
    };
    // An oversized rectangle laps over itself. At 1,030 wide, columns 0 to 5 land where columns
    // 1,024 to 1,029 land later, so columns 6 to 1,029 remain; at 600 high, rows 88 to 599 remain.
    // In the case that runs out, 20 of the 32 texels come from the buffer and 12 are zeros.
    const FCase cases[] = {
        {"exactly the buffer", 100, 100, 8, 4, 0, 32},
        {"the buffer runs out", 100, 100, 8, 4, 20, 40},
        {"the offset past the buffer", 100, 100, 8, 4, 1000, 40},
        {"the largest offset", 100, 100, 8, 4, 0xFFFFFFFFu, 40},
        {"across a corner", 1020, 510, 8, 4, 3, 64},
        {"wider than the memory keeps its last 1,024 columns", 10, 20, 1030, 2, 3, 5000},
        {"higher than the console area keeps its last 512 rows", 4, 100, 3, 600, 0, 1800},
        {"32,767 wide", 0, 7, 32767, 1, 0, 32767},
        {"larger both ways from a corner", 1000, 500, 1100, 520, 0, 1100 * 520},
        {"width 0", 10, 10, 0, 4, 0, 40},
        {"negative height", 10, 10, 4, -3, 0, 40},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FillPattern();
        Screen.PixelBuffer.clear();
        for (std::size_t k = 0; k < c.BufferSize; ++k)
            Screen.PixelBuffer.push_back(BufferTexel(k));

        // The console's upload, texel after texel: later texels land over earlier ones.
        std::vector<std::uint16_t> expected = ConsoleArea();
        // Cutting the offset to the buffer's size makes one past the end read as padding
        // throughout: 0xFFFFFFFF with 40 texels becomes 40, and no position from 40 on is in the
        // buffer.
        const std::size_t first = std::min<std::size_t>(c.Offset, c.BufferSize);
        for (std::int32_t i = 0; i < c.Height; ++i)
            for (std::int32_t j = 0; j < c.Width; ++j)
            {
                const std::size_t k = first +
                                      static_cast<std::size_t>(i) * static_cast<std::size_t>(c.Width) +
                                      static_cast<std::size_t>(j);
                // The loops go in upload order and write through the wrap, so where two texels
                // meet in one cell the later one stays. With width 1,030, cell column 10 gets
                // column 0 and then column 1,024.
                expected[static_cast<std::size_t>(Mod(c.Y + i, 512)) * 1024 +
                         static_cast<std::size_t>(Mod(c.X + j, 1024))] =
                    k < c.BufferSize ? BufferTexel(k) : 0;
            }
        const std::uint32_t writes = Drawing.Vram.WriteCount;
        FVramRequest request = Request(2, c.X, c.Y, c.Width, c.Height);
        request.Offset = c.Offset;
        Run(request);
        EXPECT_EQ(FirstDifference(expected), -1);
        // The scratch image must stay within the console area even where the rectangle is larger,
        // such as 1,100 x 520 with its 572,000 texels.
        EXPECT_LE(Drawing.Scratch.Units.size(), WholeArea);
        EXPECT_EQ(Drawing.Vram.WriteCount, writes + (c.Width > 0 && c.Height > 0 ? 1u : 0u));
    }
}

TEST_F(VramRequests, AnUploadOf32767By32767WithAShortBufferWritesZerosEverywhere)
{
    FillPattern();
    Screen.PixelBuffer.assign(3000, 0x7FFF);
    // The rows that remain begin at row 32,255 of the rectangle, about 1,057 million texels in.
    // The buffer's 3,000 texels all belong to the first row, which later rows cover, so zeros are
    // left everywhere.
    Run(Request(2, 1, 1, 32767, 32767));
    EXPECT_EQ(Drawing.Scratch.Units.size(), WholeArea);
    EXPECT_EQ(FirstDifference(std::vector<std::uint16_t>(WholeArea, 0)), -1)
        << "the rectangle's last 512 rows start far past the buffer";
}

TEST_F(VramRequests, ASmallUploadFromTheMiddleOfTheBuffer)
{
    FillPattern();
    Screen.PixelBuffer = {1, 2, 3, 4, 5, 6};
    FVramRequest request = Request(2, 50, 60, 2, 2);
    // Offset 3 skips three texels and leaves 4, 5 and 6 for the four cells. The fourth must be
    // written as 0, not left with its pattern.
    request.Offset = 3;
    Run(request);
    EXPECT_EQ(At(60, 50), 4);
    EXPECT_EQ(At(60, 51), 5);
    EXPECT_EQ(At(61, 50), 6);
    EXPECT_EQ(At(61, 51), 0);
}

// ---- Saves and restores ----

TEST_F(VramRequests, ARestoreWritesBackTheSavedTexelsWithTheirSources)
{
    const FVramRect backup = VramBackupRect;
    FillPattern(1);
    // The pattern is taken from another place, so this block differs from its surroundings, and
    // its own tag makes it a separate source from the fill's.
    Drawing.Vram.Upload(MakeImage(backup.X, backup.Y, backup.Width, backup.Height, PatternFrom(7, 3), 2));
    // Kept to compare identity: the restored piece must point to this very source, not to a new
    // one with the same contents.
    const FVramSourceInfo* original = Drawing.Vram.SourceMap.Pieces.back().Source.get();
    const std::vector<std::uint16_t> before = ConsoleArea();

    Run(Request(3, backup.X, backup.Y, backup.Width, backup.Height));
    EXPECT_EQ(ImageRect(Drawing.SavedRect), backup);
    EXPECT_EQ(Drawing.SavedRect.Units.size(), std::size_t{64} * 256);
    // Replaces both texels and source, so neither check below can pass unless the restore really
    // writes.
    Drawing.Vram.Upload(MakeImage(backup.X, backup.Y, backup.Width, backup.Height, Filled(0x1111)));
    Run(Request(4, 0, 0, 0, 0)); // a restore's rectangle is the save's

    EXPECT_EQ(FirstDifference(before), -1);
    const FVramSourcePiece& restored = Drawing.Vram.SourceMap.Pieces.back();
    EXPECT_EQ(restored.Rect, backup);
    EXPECT_EQ(restored.Source.get(), original) << "the read was noted, so the sources come back";
}

TEST_F(VramRequests, ASaveOfNothingKeepsTheEarlierSave)
{
    FillPattern();
    Run(Request(3, 10, 10, 4, 4));
    const FVramImage saved = Drawing.SavedRect;
    // An empty save must not note a read either, so the number of reads is compared as well as the
    // image.
    const std::size_t reads = Drawing.Vram.SourceMap.Reads.size();
    Run(Request(3, 20, 20, 0, 4));
    Run(Request(3, 20, 20, 4, -4));
    EXPECT_EQ(ImageRect(Drawing.SavedRect), ImageRect(saved));
    EXPECT_EQ(Drawing.SavedRect.Units, saved.Units);
    EXPECT_EQ(Drawing.Vram.SourceMap.Reads.size(), reads);
}

TEST_F(VramRequests, AnOversizedSaveAndRestoreBringEverythingBack)
{
    FillPattern();
    Run(Request(3, 5, 7, 2000, 600));
    // The size is cut to one lap of the memory while the corner stays at (5, 7). Going round the
    // wrap, 1,024 x 512 from there meets each cell once, which is enough to bring the whole area
    // back.
    EXPECT_EQ(ImageRect(Drawing.SavedRect), (FVramRect{5, 7, 1024, 512}));
    Drawing.Vram.Upload(MakeImage(0, 0, 1024, 512, Filled(0x1111)));
    Run(Request(4, 0, 0, 0, 0));
    std::vector<std::uint16_t> expected(WholeArea);
    for (std::int32_t r = 0; r < 512; ++r)
        for (std::int32_t col = 0; col < 1024; ++col)
            expected[static_cast<std::size_t>(r) * 1024 + static_cast<std::size_t>(col)] = Pattern(r, col);
    EXPECT_EQ(FirstDifference(expected), -1);
}

// ---- The row fade's palette block ----

// Two rows of 256 colours at x 0, y 480; row 1 is row 0 with its colours one place on.
std::uint16_t PaletteColour(std::int32_t row, std::int32_t column)
{
    static constexpr std::uint16_t colours[] = {0x7FFF, 0x8001, 0x0000, 0x0421};
    return colours[(row + column) % 4];
}

class VramPaletteRequests : public VramRequests
{
  protected:
    VramPaletteRequests()
    {
        // The order matters: the fill covers the whole area and would wipe out the palettes, and
        // the palette save has to read them after their upload. Tests of this class therefore
        // start with ClutSource and ClutTarget filled.
        FillPattern();
        Drawing.Vram.Upload(MakeImage(0, 480, 256, 2, PaletteColour));
        Run(Request(5, 0, 480, 256, 2));
    }
};

TEST_F(VramPaletteRequests, APaletteSaveReadsTheBlockAndCopiesItToTheTarget)
{
    EXPECT_EQ(ImageRect(Drawing.ClutSource), (FVramRect{0, 480, 256, 2}));
    ASSERT_EQ(Drawing.ClutSource.Units.size(), 512u);
    for (std::int32_t i = 0; i < 512; ++i)
        ASSERT_EQ(Drawing.ClutSource.Units[static_cast<std::size_t>(i)], PaletteColour(i / 256, i % 256));
    EXPECT_EQ(Drawing.ClutTarget.Units, Drawing.ClutSource.Units);
    EXPECT_EQ(ImageRect(Drawing.ClutTarget), ImageRect(Drawing.ClutSource));
    ASSERT_FALSE(Drawing.Vram.SourceMap.Reads.empty());
    EXPECT_EQ(Drawing.Vram.SourceMap.Reads.back().Rect, (FVramRect{0, 480, 256, 2}));
}

TEST_F(VramPaletteRequests, APaletteScaleChangesOneRowOfTheTargetOnly)
{
    // Row 0 of the block begins 0x7FFF, 0x8001, 0x0000, 0x0421; row 1 one colour on.
    struct FCase
    {
        const char* Name;
        std::int32_t Row, Factor;
        std::int32_t ScaledRow; // -1: nothing changes
        std::array<std::uint16_t, 4> Colours;
    };
    // At factor 16, 0x7FFF has its parts of 31 reduced to 15, giving 0x3DEF. The parts of 0x0421
    // fall from 1 to 0, but the result is 0x0001, because a non-zero colour must not become 0. The
    // low 16 bits of -33554416 are 16, so cutting the factor short would halve the colours where
    // the lowest factor is expected.
    const FCase cases[] = {
        {"half", 1, 16, 1, {0x8001, 0x0000, 0x0001, 0x3DEF}},
        {"none left keeps non-zero colours non-zero", 0, 0, 0, {0x0001, 0x8001, 0x0000, 0x0001}},
        {"a negative row counts as row 0", -5, 16, 0, {0x3DEF, 0x8001, 0x0000, 0x0001}},
        {"a factor past 16 bits leaves the colours",
         0,
         std::numeric_limits<std::int32_t>::max(),
         0,
         {0x7FFF, 0x8001, 0x0000, 0x0421}},
        {"a factor far below 16 bits acts as the lowest one, not as its low bits",
         0,
         -33554416,
         0,
         {0x0001, 0x8001, 0x0000, 0x0001}},
        {"the row past the block", 2, 16, -1, {}},
        {"the largest row", std::numeric_limits<std::int32_t>::max(), 16, -1, {}},
    };
    const std::vector<std::uint16_t> source = Drawing.ClutSource.Units;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case starts from an unscaled target; otherwise a case that expects no change would
        // see the colours of the one before.
        Drawing.ClutTarget = Drawing.ClutSource;
        const std::uint32_t writes = Drawing.Vram.WriteCount;
        Run(ScaleRequest(c.Row, c.Factor));
        EXPECT_EQ(Drawing.Vram.WriteCount, writes) << "nothing is written to video memory";
        EXPECT_EQ(Drawing.ClutSource.Units, source);
        ASSERT_EQ(Drawing.ClutTarget.Units.size(), source.size());
        for (std::size_t i = 0; i < source.size(); ++i)
        {
            const std::int32_t row = static_cast<std::int32_t>(i / 256);
            // The colours repeat every four columns and a row has 256, a multiple of four, so i %
            // 4 finds the right colour in either row. A ScaledRow of -1 matches no row, which
            // leaves the source's colours expected everywhere.
            const std::uint16_t expected = row == c.ScaledRow ? c.Colours[i % 4] : source[i];
            ASSERT_EQ(Drawing.ClutTarget.Units[i], expected) << i;
        }
    }
}

TEST_F(VramRequests, APaletteScaleOutsideTheSavedBlockDoesNothing)
{
    // Nothing saved yet.
    Run(ScaleRequest(0, 16));
    EXPECT_TRUE(Drawing.ClutTarget.Units.empty());

    // A target shorter than the source (the frame's row fade changes only its rectangle, but nothing may be
    // written past it).
    Drawing.ClutSource = MakeImage(0, 480, 16, 2, PaletteColour);
    Drawing.ClutTarget = MakeImage(0, 480, 16, 1, PaletteColour);
    // Row 1 exists in the source but not in the one-row target, so a bounds check against the
    // source alone would let the scale write past the target's end.
    Run(ScaleRequest(1, 16));
    EXPECT_EQ(Drawing.ClutTarget.Units, MakeImage(0, 480, 16, 1, PaletteColour).Units);

    // A block of no width.
    Drawing.ClutSource.Width = -5;
    Drawing.ClutTarget = Drawing.ClutSource;
    Run(ScaleRequest(0, 16));
    EXPECT_EQ(Drawing.ClutTarget.Units, Drawing.ClutSource.Units);
}

TEST_F(VramRequests, APaletteSaveOfNothingKeepsTheBlockAndItsTarget)
{
    FillPattern();
    Run(Request(5, 0, 480, 16, 1));
    // Factor 0 makes the target differ from the source. If the empty save below copied the source
    // over it again, the saved colours would come back and the comparison would fail.
    Run(ScaleRequest(0, 0));
    const std::vector<std::uint16_t> target = Drawing.ClutTarget.Units;
    Run(Request(5, 0, 480, 0, 1));
    EXPECT_EQ(ImageRect(Drawing.ClutSource), (FVramRect{0, 480, 16, 1}));
    EXPECT_EQ(Drawing.ClutTarget.Units, target);
}

// ---- Copies ----

TEST_F(VramRequests, CopiesMoveTheTexelsAndTheirSources)
{
    FillPattern(1);
    // The same texels are written again under another tag, so the memory does not change but this
    // rectangle gets a source of its own to follow.
    Drawing.Vram.Upload(MakeImage(100, 100, 16, 8, PatternFrom(100, 100), 2));
    const FVramSourceInfo* moved = Drawing.Vram.SourceMap.Pieces.back().Source.get();
    Run(CopyRequest(100, 100, 16, 8, 300, 200));
    for (std::int32_t i = 0; i < 8; ++i)
        for (std::int32_t j = 0; j < 16; ++j)
            ASSERT_EQ(At(200 + i, 300 + j), Pattern(100 + i, 100 + j));
    // The cells just above and just right of the target, at row 199 and column 316, show that the
    // copy stops at its edges.
    EXPECT_EQ(At(199, 300), Pattern(199, 300));
    EXPECT_EQ(At(200, 316), Pattern(200, 316));
    bool found = false;
    // A piece must lie exactly on the target, x 300, y 200, 16 x 8. If the copy split it or gave
    // it another extent, found would stay false.
    for (const FVramSourcePiece& piece : Drawing.Vram.SourceMap.Pieces)
        if (piece.Rect == FVramRect{300, 200, 16, 8})
            found = piece.Source.get() == moved;
    EXPECT_TRUE(found) << "the copy carries the upload's source, not a new one";
}

TEST_F(VramRequests, CopiesScaleTexelsAndRecordsByTheirBrightness)
{
    struct FCase
    {
        std::uint8_t Brightness;
        std::uint16_t Texel, Scaled;
        std::uint8_t RecordBrightness, RecordScaled;
    };
    // Each 5-bit part is multiplied by brightness / 128, cut to a whole number and capped at 31,
    // while the top bit stays. At 255, 0x0842 has parts of 2 that become 3, giving 0x0C63. Records
    // scale the same way with a cap of 255: 100 at 200 gives 156, and 200 at 255 gives 255.
    const FCase cases[] = {
        {128, 0xFFFF, 0xFFFF, 200, 200}, {64, 0x801F, 0x800F, 128, 64},   {64, 0x7FFF, 0x3DEF, 100, 50},
        {255, 0x7FFF, 0x7FFF, 255, 255}, {255, 0x0842, 0x0C63, 200, 255}, {255, 0x4210, 0x7FFF, 128, 255},
        {0, 0xFFFF, 0x8000, 200, 0},     {129, 0x7FFF, 0x7FFF, 128, 129}, {129, 0x0001, 0x0001, 127, 127},
        {200, 0x7C00, 0x7C00, 100, 156},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "brightness " << int{c.Brightness} << ", texel " << c.Texel);
        Drawing.Vram.Upload(MakeImage(10, 10, 1, 1, [&c](std::int32_t, std::int32_t) { return c.Texel; }));
        // Has to follow the upload, which wrote the very cell the record lies on; the copy would
        // otherwise take the record out before carrying it.
        SetCopies({Record(10, 10, 1, 1, 0, 0, c.RecordBrightness)});
        Run(CopyRequest(10, 10, 1, 1, 20, 20, c.Brightness));
        EXPECT_EQ(At(20, 20), c.Scaled);
        ASSERT_EQ(Drawing.ScreenCopies.size(), 2u);
        EXPECT_EQ(Drawing.ScreenCopies[1], Record(20, 20, 1, 1, 0, 0, c.RecordScaled));
    }
}

TEST_F(VramRequests, ACopyOntoItselfLeavesTexelsAndRecordsWithTheMovedOnesLast)
{
    FillPattern();
    const FScreenCopy inside = Record(100, 100, 8, 8, 0, 0, 128, 1);
    const FScreenCopy outside = Record(400, 400, 10, 10, 0, 0, 128, 2);
    const FScreenCopy across = Record(90, 104, 20, 4, 30, 40, 128, 3);
    SetCopies({inside, outside, across});
    const std::vector<std::uint16_t> before = ConsoleArea();
    Run(CopyRequest(96, 96, 32, 32, 96, 96));
    EXPECT_EQ(FirstDifference(before), -1);
    // The records are picked up before the target is cleared of them. The one at x 90 is cut at
    // column 96: 6 columns stay in its old place in the list, and the other 14 come back at the
    // end with their source moved from 30 to 36.
    const std::vector<FScreenCopy> expected = {outside, Record(90, 104, 6, 4, 30, 40, 128, 3), inside,
                                               Record(96, 104, 14, 4, 36, 40, 128, 3)};
    EXPECT_EQ(Drawing.ScreenCopies, expected);
    // The copy's own write must not stay pending, or the next removal would take out the records
    // it has just added.
    EXPECT_TRUE(Drawing.Vram.RecordedRects.empty());
}

TEST_F(VramRequests, ACopyTakesOutTheRecordsUnderItsTargetFirst)
{
    FillPattern();
    SetCopies({Record(0, 0, 8, 8, 0, 0, 128, 1), Record(300, 200, 4, 4, 0, 0, 128, 2)});
    Drawing.Vram.Upload(MakeImage(4, 0, 4, 8, Pattern)); // not yet taken out of the list
    Run(CopyRequest(0, 0, 8, 8, 300, 200));
    // The pending upload covers columns 4 to 7, so the 8-wide record is down to 4 columns when the
    // copy picks it up. Picture 2 lay under the target and is gone.
    const std::vector<FScreenCopy> expected = {Record(0, 0, 4, 8, 0, 0, 128, 1),
                                               Record(300, 200, 4, 8, 0, 0, 128, 1)};
    EXPECT_EQ(Drawing.ScreenCopies, expected) << "the pending upload was taken out before the copy";
}

TEST_F(VramRequests, TheKeptScreenAreaGoesAlongWhileItIsShown)
{
    struct FCase
    {
        const char* Name;
        bool BlendHidden;
        FVramRequest Copy;
        std::vector<FScreenCopy> Expected;
    };
    const std::array<std::uint8_t, 3> none{};
    // The kept area starts at (704, 256), and the record's source counts from there: a copy from
    // (800, 300) starts at 96, 44. Its picture is the capture number, its carried bytes are zero,
    // and its brightness is the request's.
    const FCase cases[] = {
        {"the whole kept area",
         true,
         CopyRequest(704, 256, 320, 224, 0, 0),
         {{0, 0, 320, 224, 0, 0, 128, none, 7}}},
        {"part of it at half brightness",
         true,
         CopyRequest(800, 300, 100, 50, 10, 20, 64),
         {{10, 20, 100, 50, 96, 44, 64, none, 7}}},
        {"not shown", false, CopyRequest(704, 256, 320, 224, 0, 0), {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Empties the list between cases, since records added by one case would otherwise show up
        // in the next.
        SetCopies({});
        Screen.BlendHidden = c.BlendHidden;
        Screen.CaptureNumber = 7;
        Run(c.Copy);
        EXPECT_EQ(Drawing.ScreenCopies, c.Expected);
    }
}

TEST_F(VramRequests, CopiesAcrossTheWrapCarryRecordsFromBothEndsAndLeaveThemInPieces)
{
    FillPattern();
    // Read across column 1,023: the records at both ends go along.
    SetCopies({Record(1000, 0, 24, 10, 0, 0), Record(0, 0, 40, 10, 24, 0)});
    Run(CopyRequest(1000, 0, 64, 10, 100, 100));
    std::vector<FScreenCopy> expected = {Record(1000, 0, 24, 10, 0, 0), Record(0, 0, 40, 10, 24, 0),
                                         Record(100, 100, 24, 10, 0, 0), Record(124, 100, 40, 10, 24, 0)};
    EXPECT_EQ(Drawing.ScreenCopies, expected);
    EXPECT_EQ(At(100, 124), Pattern(0, 0));

    // Written across column 1,023 and row 511: the record lies in four pieces where its texels went.
    FillPattern();
    SetCopies({Record(100, 100, 64, 10, 0, 0)});
    Run(CopyRequest(100, 100, 64, 10, 1000, 505));
    // The target has 24 columns before the edge and 40 after it, and 7 rows before row 511 ends
    // and 3 after. Each piece's source moves by what lies before it, so the last, at (0, 0),
    // starts at 24, 7. The texel there comes from row 107, column 124 in the same way.
    expected = {Record(100, 100, 64, 10, 0, 0), Record(1000, 505, 24, 7, 0, 0), Record(0, 505, 40, 7, 24, 0),
                Record(1000, 0, 24, 3, 0, 7), Record(0, 0, 40, 3, 24, 7)};
    EXPECT_EQ(Drawing.ScreenCopies, expected);
    EXPECT_EQ(At(505, 1000), Pattern(100, 100));
    EXPECT_EQ(At(0, 0), Pattern(107, 124));
}

TEST_F(VramRequests, RepeatedCopiesOntoThemselvesAcrossTheWrapKeepTheSameRecords)
{
    FillPattern();
    Screen.BlendHidden = true;
    Run(CopyRequest(704, 256, 320, 224, -20, -10));
    // Off again, so the repeated copies can just carry the records that exist and do not make new
    // ones.
    Screen.BlendHidden = false;
    const std::vector<FScreenCopy> first = Drawing.ScreenCopies;
    ASSERT_EQ(first.size(), 4u);
    for (int k = 0; k < 30; ++k)
        Run(CopyRequest(-20, -10, 320, 224, -20, -10));
    // Multisets leave the order free, because each copy puts its records at the end again, but
    // still count duplicates. Without the removal under the target, the 4 records would grow with
    // each of the 30 copies.
    std::multiset<
        std::tuple<std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t>>
        before, after;
    for (const FScreenCopy& c : first)
        before.insert({c.X, c.Y, c.Width, c.Height, c.SourceX, c.SourceY});
    for (const FScreenCopy& c : Drawing.ScreenCopies)
        after.insert({c.X, c.Y, c.Width, c.Height, c.SourceX, c.SourceY});
    EXPECT_EQ(after, before) << "a copy's records replace the ones under its target";
}

TEST_F(VramRequests, ACopyOfNothingDoesNothing)
{
    FillPattern();
    SetCopies({Record(0, 0, 8, 8, 0, 0)});
    Drawing.Vram.Upload(MakeImage(0, 0, 2, 2, Pattern)); // stays pending
    const std::uint32_t writes = Drawing.Vram.WriteCount;
    // The last case has two negative sides whose product is positive, so a check of the area alone
    // would let it through.
    for (const FVramRequest& copy : {CopyRequest(0, 0, 0, 8, 100, 100), CopyRequest(0, 0, 8, -1, 100, 100),
                                     CopyRequest(0, 0, -32768, -32768, 100, 100)})
        Run(copy);
    EXPECT_EQ(Drawing.Vram.WriteCount, writes);
    EXPECT_EQ(Drawing.ScreenCopies, std::vector<FScreenCopy>{Record(0, 0, 8, 8, 0, 0)});
    // An empty copy does not even take the pending upload out of the records: the rectangle is
    // still listed and the record under it is whole.
    EXPECT_EQ(Drawing.Vram.RecordedRects.size(), 1u);
}

// ---- Rectangles far larger than video memory ----

TEST_F(VramRequests, OversizedRectanglesWorkOnAtMostTheWholeConsoleArea)
{
    FillPattern();
    Run(CopyRequest(0, 0, 32767, 32767, 16, 8));
    EXPECT_EQ(Drawing.Scratch.Units.size(), WholeArea);
    std::vector<std::uint16_t> expected(WholeArea);
    for (std::int32_t r = 0; r < 512; ++r)
        for (std::int32_t col = 0; col < 1024; ++col)
            expected[static_cast<std::size_t>(r) * 1024 + static_cast<std::size_t>(col)] =
                Pattern(Mod(r - 8, 512), Mod(col - 16, 1024));
    EXPECT_EQ(FirstDifference(expected), -1) << "the whole area moved 16 right and 8 down";

    Run(Request(3, 3, 3, 32767, 32767));
    EXPECT_EQ(ImageRect(Drawing.SavedRect), (FVramRect{3, 3, 1024, 512}));
    EXPECT_EQ(Drawing.SavedRect.Units.size(), WholeArea);

    Run(Request(5, 0, 480, 256, 32767));
    EXPECT_EQ(ImageRect(Drawing.ClutSource), (FVramRect{0, 480, 256, 512}));
    EXPECT_EQ(Drawing.ClutTarget.Units.size(), std::size_t{256} * 512);
    // A zeroed target shows up a scale written anywhere in it, since the saved colours are not
    // zero. Row 600 is within the 32,767 rows requested but past the 512 that were kept.
    Drawing.ClutTarget.Units.assign(Drawing.ClutTarget.Units.size(), 0);
    Run(ScaleRequest(600, 32)); // a row the operands allow, past the rows kept
    EXPECT_EQ(Drawing.ClutTarget.Units, std::vector<std::uint16_t>(std::size_t{256} * 512, 0));
}

TEST_F(VramRequests, RectanglesOfNoWidthOrHeightDoNothing)
{
    FillPattern();
    Screen.PixelBuffer.assign(64, 0x1234);
    // Real saves come first, so that an empty request which overwrote either of them would change
    // a rectangle compared below.
    Run(Request(3, 0, 0, 4, 4));
    Run(Request(5, 0, 0, 4, 4));
    const FVramImage saved = Drawing.SavedRect;
    const FVramImage clut = Drawing.ClutSource;
    const std::size_t reads = Drawing.Vram.SourceMap.Reads.size();
    const std::uint32_t writes = Drawing.Vram.WriteCount;
    using FSize = std::pair<std::int16_t, std::int16_t>;
    // Kind 4 is left out because a restore goes by the save's rectangle: with a size of 0 x 0 it
    // still writes.
    for (const std::uint16_t kind : std::initializer_list<std::uint16_t>{0, 1, 2, 3, 5})
        for (const auto& [width, height] :
             std::initializer_list<FSize>{{0, 4}, {4, 0}, {-1, 4}, {4, -32768}, {-32768, -32768}})
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << width << " x " << height);
            Run(Request(kind, 10, 10, width, height));
            EXPECT_EQ(Drawing.Vram.WriteCount, writes);
            EXPECT_EQ(Drawing.Vram.SourceMap.Reads.size(), reads);
            EXPECT_EQ(ImageRect(Drawing.SavedRect), ImageRect(saved));
            EXPECT_EQ(ImageRect(Drawing.ClutSource), ImageRect(clut));
        }
    EXPECT_EQ(FirstDifference(ConsoleArea()), -1);
}

// ---- Writes over screen copies ----

TEST(SubtractWrittenRect, KeepsWhatLiesOutsideTheWriteInItsOrder)
{
    struct FCase
    {
        const char* Name;
        std::vector<FScreenCopy> Copies;
        FVramRect Written;
        std::vector<FScreenCopy> Expected;
    };
    // Covers columns 100 to 139 and rows 100 to 129. Its source corner (5, 6) has two different
    // numbers, so a swap of x and y in the moved source would be noticed.
    const FScreenCopy record = Record(100, 100, 40, 30, 5, 6, 90, 9);
    // What remains of a cut record takes its place in the list: the strips above and below at full
    // width, then left and right at the height of the hole. A write across the wrap is taken out
    // piece by piece. In the case met by both pieces, columns 1,000 to 1,023 go first and leave
    // 1,000 on the left; then columns 0 to 23 go and leave 976 from column 24.
    const FCase cases[] = {
        {"apart", {record}, {0, 0, 100, 100}, {record}},
        {"covering", {record}, {90, 90, 100, 100}, {}},
        {"exactly", {record}, {100, 100, 40, 30}, {}},
        {"in the middle: above, below, left, right",
         {record},
         {110, 110, 10, 10},
         {Record(100, 100, 40, 10, 5, 6, 90), Record(100, 120, 40, 10, 5, 26, 90),
          Record(100, 110, 10, 10, 5, 16, 90), Record(120, 110, 20, 10, 25, 16, 90)}},
        {"over the top edge", {record}, {90, 90, 60, 20}, {Record(100, 110, 40, 20, 5, 16, 90)}},
        {"over the right edge", {record}, {130, 90, 60, 100}, {Record(100, 100, 30, 30, 5, 6, 90)}},
        {"no width", {record}, {110, 110, 0, 10}, {record}},
        {"negative height", {record}, {110, 110, 10, -10}, {record}},
        {"across column 1,023 at both ends",
         {Record(1000, 50, 24, 10, 0, 0), record, Record(0, 50, 20, 10, 24, 0)},
         {1010, 40, 30, 30},
         {Record(1000, 50, 10, 10, 0, 0), record, Record(16, 50, 4, 10, 40, 0)}},
        {"across row 511 at both ends",
         {Record(300, 500, 10, 12, 0, 0), Record(300, 0, 10, 8, 0, 12)},
         {300, 505, 10, 10},
         {Record(300, 500, 10, 5, 0, 0), Record(300, 3, 10, 5, 0, 15)}},
        {"across the last corner into all four",
         {Record(1020, 508, 4, 4, 0, 0, 128, 1), Record(0, 508, 4, 4, 0, 0, 128, 2),
          Record(1020, 0, 4, 4, 0, 0, 128, 3), Record(0, 0, 4, 4, 0, 0, 128, 4)},
         {1022, 510, 4, 4},
         {Record(1020, 508, 4, 2, 0, 0, 128, 1), Record(1020, 510, 2, 2, 0, 2, 128, 1),
          Record(0, 508, 4, 2, 0, 0, 128, 2), Record(2, 510, 2, 2, 2, 2, 128, 2),
          Record(1020, 2, 4, 2, 0, 2, 128, 3), Record(1020, 0, 2, 2, 0, 0, 128, 3),
          Record(0, 2, 4, 2, 0, 2, 128, 4), Record(2, 0, 2, 2, 2, 0, 128, 4)}},
        {"from a negative x",
         {Record(1014, 0, 10, 4, 0, 0), Record(0, 0, 20, 4, 10, 0)},
         {-10, 0, 20, 4},
         {Record(10, 0, 10, 4, 20, 0)}},
        {"one record met by both pieces, in their order",
         {Record(0, 0, 1024, 10, 0, 0)},
         {1000, 0, 48, 5},
         {Record(0, 5, 1024, 5, 0, 5), Record(24, 0, 976, 5, 24, 0)}},
        {"wider and higher than the memory",
         {record, Record(1000, 500, 24, 12, 0, 0)},
         {7, 9, 2000, 600},
         {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The subtraction changes the list in place, so it works on a copy of the case's constant
        // records.
        std::vector<FScreenCopy> copies = c.Copies;
        SubtractWrittenRect(copies, c.Written);
        EXPECT_EQ(copies, c.Expected);
    }
}

TEST_F(VramRequests, ForgettingTakesTheWrittenRectanglesInOrderAndEmptiesTheirList)
{
    SetCopies({Record(0, 0, 64, 64, 0, 0)});
    Drawing.Vram.Upload(MakeImage(0, 0, 64, 32, Pattern));
    Drawing.Vram.UploadUntracked(MakeImage(0, 32, 32, 32, Pattern));
    ForgetOverwrittenScreenCopies(Drawing);
    // The first upload takes rows 0 to 31 and leaves the lower half; the untracked one then takes
    // its left 32 columns. This shows that an untracked upload is noted as a write too.
    EXPECT_EQ(Drawing.ScreenCopies, std::vector<FScreenCopy>{Record(32, 32, 32, 32, 32, 32)});
    EXPECT_TRUE(Drawing.Vram.RecordedRects.empty());
    // With the list of writes emptied, a second call has nothing to subtract and must leave the
    // record as it is.
    ForgetOverwrittenScreenCopies(Drawing);
    EXPECT_EQ(Drawing.ScreenCopies, std::vector<FScreenCopy>{Record(32, 32, 32, 32, 32, 32)});
}

// Random records near the corner where both wraps meet, and random writes over them (some across the wraps,
// some larger than the memory): afterwards no record meets the write, and every cell shows what it showed
// before unless the write covers it.
TEST(SubtractWrittenRect, RandomWritesLeaveTheOldCellsLessTheWrittenOnes)
{
    // A constant seed makes the trials repeat from run to run with the same standard library, so
    // the trial number in a failure message is enough to find the case again.
    std::mt19937 random(67);
    const auto uniform = [&random](std::int32_t low, std::int32_t high)
    { return std::uniform_int_distribution<std::int32_t>(low, high)(random); };
    // A side of the wrap: a start and a size that stay on it (32 cells each side).
    const auto place = [&uniform](std::int32_t period, std::int32_t& start, std::int32_t& size)
    {
        size = uniform(1, 12);
        // Records must not cross the wrap themselves. A size of 12 with period 1,024 starts at 0
        // to 20 or at 992 to 1,012, so it ends by column 31 or column 1,023.
        start = uniform(0, 1) == 0 ? uniform(0, 32 - size) : uniform(period - 32, period - size);
    };
    using FCell = std::pair<std::int32_t, std::int32_t>;
    using FShown = std::tuple<std::uint32_t, std::int32_t, std::int32_t, std::uint8_t>;
    const auto cells = [](const std::vector<FScreenCopy>& copies)
    {
        // Maps each cell to everything shown there. Records may overlap, so a cell holds a
        // multiset, and a piece kept twice would be counted twice. The source cell is included, so
        // a remainder with a wrongly moved source fails too.
        std::map<FCell, std::multiset<FShown>> out;
        for (const FScreenCopy& c : copies)
            for (std::int32_t i = 0; i < c.Height; ++i)
                for (std::int32_t j = 0; j < c.Width; ++j)
                    out[{c.X + j, c.Y + i}].insert({c.Picture, c.SourceX + j, c.SourceY + i, c.Brightness});
        return out;
    };
    for (int trial = 0; trial < 400; ++trial)
    {
        SCOPED_TRACE(trial);
        std::vector<FScreenCopy> copies;
        for (int n = uniform(1, 8); n > 0; --n)
        {
            std::int32_t x, y, width, height;
            place(1024, x, width);
            place(512, y, height);
            // The picture number is n, different for each record in a trial, so records that
            // overlap stay distinguishable in the cell sets.
            copies.push_back({static_cast<std::int16_t>(x),
                              static_cast<std::int16_t>(y),
                              static_cast<std::int16_t>(width),
                              static_cast<std::int16_t>(height),
                              static_cast<std::int16_t>(uniform(0, 300)),
                              static_cast<std::int16_t>(uniform(0, 200)),
                              static_cast<std::uint8_t>(uniform(0, 255)),
                              {},
                              static_cast<std::uint32_t>(n)});
        }
        // About one trial in ten writes a rectangle near or beyond the memory's size. The other
        // sizes start at -2, so empty and negative writes turn up as well.
        const bool huge = uniform(0, 9) == 0;
        const FVramRect written{
            static_cast<std::int16_t>(uniform(0, 1) == 0 ? uniform(-60, 40) : uniform(960, 1050)),
            static_cast<std::int16_t>(uniform(0, 1) == 0 ? uniform(-40, 30) : uniform(470, 530)),
            static_cast<std::int16_t>(huge ? uniform(1000, 2100) : uniform(-2, 80)),
            static_cast<std::int16_t>(huge ? uniform(500, 1100) : uniform(-2, 50))};
        // Works out coverage cell by cell, without splitting rectangles, so it does not depend on
        // how the subtraction does it. For x -10 and width 20, column 1,020 is at distance
        // Mod(1030, 1024) = 6 and counts as covered.
        const auto inWrite = [&written](const FCell& cell)
        {
            const std::int32_t width = written.Width, height = written.Height;
            const bool columns = width >= 1024 || Mod(cell.first - written.X, 1024) < width;
            const bool rows = height >= 512 || Mod(cell.second - written.Y, 512) < height;
            return width > 0 && height > 0 && columns && rows;
        };

        // Has to be taken before the subtraction, which changes copies in place.
        std::map<FCell, std::multiset<FShown>> expected = cells(copies);
        std::erase_if(expected, [&inWrite](const auto& entry) { return inWrite(entry.first); });
        SubtractWrittenRect(copies, written);
        for (const FScreenCopy& c : copies)
        {
            // A remainder without area covers no cell, so the comparison of cells below could not
            // notice it.
            ASSERT_TRUE(c.Width > 0 && c.Height > 0);
            for (std::int32_t i = 0; i < c.Height; ++i)
                for (std::int32_t j = 0; j < c.Width; ++j)
                    ASSERT_FALSE(inWrite({c.X + j, c.Y + i})) << "a record still meets the write";
        }
        // Comparing cells instead of records leaves the subtraction free to split and order its
        // remainders; the exact pieces are checked by the table test above.
        ASSERT_EQ(cells(copies), expected);
    }
}

} // namespace
} // namespace Varnoth
