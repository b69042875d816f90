// The screen wave: the glide's frames and truncated steps (0 frames as 1, the 16-bit frame count, the
// wrapping difference of a save state's parameters), one step of every kind (inactive, gliding, after the
// glide, the stop that zeroes and switches off, 16-bit phases, 32-bit sums), whole glides and stops step
// by step, the screen grid and the wide grid (regular without amplitudes, fixed edges, the loose right
// edge of rows 11 to 13, line offsets shifted arithmetically, 16-bit lines), and a checkerboard drawn
// through the screen grid by the test rasteriser against its reviewed picture.
//
// Parameters are 16.16: 0x10000 is 1.0 and only the integer part (value >> 16, rounding down) is used.
// Cosines at quarter turns are exact (4,096, 0, -4,096, 0); at odd eighths |cos| is about 2,896, which is
// all the hand arithmetic of those cases needs.

#include "core/field/FieldScreen.h"

#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using FParameters = std::array<std::int32_t, 6>;

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t One = 0x10000;

void ExpectWave(const FScreenWave& actual, const FScreenWave& expected)
{
    EXPECT_EQ(actual.Active, expected.Active);
    EXPECT_EQ(actual.Stopping, expected.Stopping);
    EXPECT_EQ(actual.GlideFrames, expected.GlideFrames);
    EXPECT_EQ(actual.Parameters, expected.Parameters);
    EXPECT_EQ(actual.Steps, expected.Steps);
    EXPECT_EQ(actual.PhaseX, expected.PhaseX);
    EXPECT_EQ(actual.PhaseY, expected.PhaseY);
    EXPECT_EQ(actual.Stepped, expected.Stepped);
}

// An active wave of the parameters and phases, not gliding.
FScreenWave Wave(const FParameters& parameters, std::int16_t phaseX = 0, std::int16_t phaseY = 0)
{
    return {.Active = 1, .Parameters = parameters, .PhaseX = phaseX, .PhaseY = phaseY};
}

// An axis-aligned cell; every wave cell is one, since a column line's x does not depend on the row.
struct FBox
{
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;

    friend bool operator==(const FBox&, const FBox&) = default;
    friend std::ostream& operator<<(std::ostream& out, const FBox& b)
    {
        return out << "{x " << b.Left << ".." << b.Right << ", y " << b.Top << ".." << b.Bottom << "}";
    }
};

FBox Box(const FWaveCell& cell)
{
    const auto& c = cell.Corners;
    EXPECT_EQ(c[0][0], c[2][0]); // left corners share x
    EXPECT_EQ(c[1][0], c[3][0]); // right corners
    EXPECT_EQ(c[0][1], c[1][1]); // top corners share y
    EXPECT_EQ(c[2][1], c[3][1]); // bottom corners
    return {c[0][0], c[1][0], c[0][1], c[2][1]};
}

std::vector<FWaveCell> ScreenGrid(const FScreenWave& wave)
{
    std::vector<FWaveCell> cells(ScreenWaveCells);
    wave.BuildScreenGrid(std::span<FWaveCell, ScreenWaveCells>(cells.data(), ScreenWaveCells));
    return cells;
}

std::vector<FWaveCell> WideGrid(const FScreenWave& wave)
{
    std::vector<FWaveCell> cells(WideWaveCells);
    wave.BuildWideGrid(std::span<FWaveCell, WideWaveCells>(cells.data(), WideWaveCells));
    return cells;
}

// The grid's column lines X(0) to X(columns) from row 0 and its row lines Y(0) to Y(14) from column 0.
std::vector<std::int32_t> ColumnLines(const std::vector<FWaveCell>& cells, std::size_t columns)
{
    std::vector<std::int32_t> lines;
    for (std::size_t k = 0; k < columns; ++k)
        lines.push_back(Box(cells[k]).Left);
    lines.push_back(Box(cells[columns - 1]).Right);
    return lines;
}

std::vector<std::int32_t> RowLines(const std::vector<FWaveCell>& cells, std::size_t columns)
{
    std::vector<std::int32_t> lines;
    for (std::size_t r = 0; r < 14; ++r)
        lines.push_back(Box(cells[r * columns]).Top);
    lines.push_back(Box(cells[13 * columns]).Bottom);
    return lines;
}

// Every cell (r, k) spans lines k to k + 1 and r to r + 1, but for the right edge given for the last
// column in rows 11 to 13.
void ExpectCellsOnLines(const std::vector<FWaveCell>& cells, std::size_t columns,
                        const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                        std::int32_t lastRightInRows11To13)
{
    for (std::size_t r = 0; r < 14; ++r)
        for (std::size_t k = 0; k < columns; ++k)
        {
            SCOPED_TRACE(testing::Message() << "cell row " << r << " column " << k);
            const std::int32_t right = k + 1 == columns && r >= 11 ? lastRightInRows11To13 : x[k + 1];
            EXPECT_EQ(Box(cells[r * columns + k]), (FBox{x[k], right, y[r], y[r + 1]}));
        }
}

TEST(ScreenWaveTest, AGlideSetsItsFramesAndTruncatedSteps)
{
    struct FCase
    {
        const char* Name;
        FParameters From;
        FParameters Targets;
        std::int32_t Frames;
        std::int16_t GlideFrames;
        FParameters Steps;
    } const cases[] = {
        {"0 frames glide in 1",
         {},
         {3, -2, 1, 0, 0x7FFF, -0x8000},
         0,
         1,
         {3 * One, -2 * One, One, 0, 0x7FFF0000, Min32}},
        // 65,536 / 3 = 21,845.3 and 131,072 / 3 = 43,690.7, both toward zero.
        {"3 frames truncate toward zero",
         {},
         {1, -1, 2, -2, 0, 0},
         3,
         3,
         {21845, -21845, 43690, -43690, 0, 0}},
        // (2 - 5) x 65,536 / 4 = -49,152; (65,536 - 32,768) / 4 = 8,192; 196,608 / 4; -7 / 4 = -1.75.
        {"from the current values",
         {5 * One, One / 2, -3 * One, 7, 0, 0},
         {2, 1, 0, 0, 0, 0},
         4,
         4,
         {-49152, 8192, 49152, -1, 0, 0}},
        // 0x7FFF0000 - 0x80000000 = 0xFFFF0000; 0x18000 x 65,536 = 0x80000000 and 0x80000000 - 0x7FFFFFFF =
        // 1; 0x10000 x 65,536 = 0; 0x12345 x 65,536 = 0x23450000.
        {"the target's product and the difference wrap in 32 bits",
         {Min32, Max32, 0, 0, 0, 0},
         {0x7FFF, 0x18000, 0x10000, 0x12345, -1, 0},
         1,
         1,
         {-One, 1, 0, 0x23450000, -One, 0}},
        {"negative frames divide as they are", {}, {1, 0, 0, 0, 0, 0}, -2, -2, {-32768, 0, 0, 0, 0, 0}},
        {"frames are kept in 16 bits", {}, {1, 0, 0, 0, 0, 0}, 0x10002, 2, {32768, 0, 0, 0, 0, 0}},
        // 65,536 frames are 0 in 16 bits: the console's division by 0 gives -1, or 1 for a negative dividend.
        {"65,536 frames divide by 0 as the console does",
         {},
         {1, -1, 0, 0, 0, 0},
         0x10000,
         0,
         {-1, 1, -1, -1, -1, -1}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FScreenWave wave = Wave(c.From, 7, -7);
        wave.Stopping = 1;
        wave.GlideTo(c.Targets, c.Frames);
        FScreenWave expected = Wave(c.From, 7, -7);
        expected.Stopping = 1;
        expected.GlideFrames = c.GlideFrames;
        expected.Steps = c.Steps;
        ExpectWave(wave, expected);
    }
}

TEST(ScreenWaveTest, AStepGlidesStopsAndTurnsThePhases)
{
    struct FCase
    {
        const char* Name;
        FScreenWave Before;
        FScreenWave After;
    } const cases[] = {
        {"an inactive wave keeps its glide and phases and clears stepped",
         {.Active = 0,
          .GlideFrames = 2,
          .Parameters = {One, 0, 0, 0, 3 * One, One},
          .Steps = {1, 1, 1, 1, 1, 1},
          .PhaseX = 5,
          .PhaseY = 6,
          .Stepped = 1},
         {.Active = 0,
          .GlideFrames = 2,
          .Parameters = {One, 0, 0, 0, 3 * One, One},
          .Steps = {1, 1, 1, 1, 1, 1},
          .PhaseX = 5,
          .PhaseY = 6,
          .Stepped = 0}},
        {"an inactive stopping wave is not zeroed",
         {.Active = 0, .Stopping = 1, .Parameters = {One, 2, 3, 4, 5, 6}},
         {.Active = 0, .Stopping = 1, .Parameters = {One, 2, 3, 4, 5, 6}}},
        // Speeds after the step: 4.0 and -1.5, whose integer part is -2.
        {"a glide step adds each step, counts down and turns the phases by the new speeds",
         {.Active = 1,
          .GlideFrames = 2,
          .Parameters = {One, 2 * One, 0, 0, 3 * One, -One},
          .Steps = {1, -1, One, 0, One, -One / 2},
          .PhaseX = 10,
          .PhaseY = 10},
         {.Active = 1,
          .GlideFrames = 1,
          .Parameters = {One + 1, 2 * One - 1, One, 0, 4 * One, -One - One / 2},
          .Steps = {1, -1, One, 0, One, -One / 2},
          .PhaseX = 14,
          .PhaseY = 8,
          .Stepped = 1}},
        {"after the glide the parameters stay",
         {.Active = 1, .Parameters = {One, 0, 0, 0, 2 * One, 3 * One}, .Steps = {5, 5, 5, 5, 5, 5}},
         {.Active = 1,
          .Parameters = {One, 0, 0, 0, 2 * One, 3 * One},
          .Steps = {5, 5, 5, 5, 5, 5},
          .PhaseX = 2,
          .PhaseY = 3,
          .Stepped = 1}},
        {"a negative glide count never glides",
         {.Active = 1, .GlideFrames = -3, .Parameters = {One, 0, 0, 0, 0, 0}, .Steps = {5, 5, 5, 5, 5, 5}},
         {.Active = 1,
          .GlideFrames = -3,
          .Parameters = {One, 0, 0, 0, 0, 0},
          .Steps = {5, 5, 5, 5, 5, 5},
          .Stepped = 1}},
        {"a stopping wave glides while frames are left",
         {.Active = 1,
          .Stopping = 1,
          .GlideFrames = 1,
          .Parameters = {One, 0, 0, 0, One, 0},
          .Steps = {-One, 0, 0, 0, -One, 0}},
         {.Active = 1,
          .Stopping = 1,
          .GlideFrames = 0,
          .Parameters = {},
          .Steps = {-One, 0, 0, 0, -One, 0},
          .Stepped = 1}},
        // The phases turn by the zeroed speeds: not at all.
        {"after its glide a stopping wave zeroes every parameter and switches off",
         {.Active = 1,
          .Stopping = 1,
          .Parameters = {2, 0, 1, 1, 5 * One, -3 * One},
          .Steps = {9, 9, 9, 9, 9, 9},
          .PhaseX = 100,
          .PhaseY = -100},
         {.Active = 0,
          .Stopping = 1,
          .Parameters = {},
          .Steps = {9, 9, 9, 9, 9, 9},
          .PhaseX = 100,
          .PhaseY = -100,
          .Stepped = 1}},
        {"a stopping wave with a negative glide count switches off",
         {.Active = 1, .Stopping = 1, .GlideFrames = -1, .Parameters = {One, One, One, One, One, One}},
         {.Active = 0, .Stopping = 1, .GlideFrames = -1, .Parameters = {}, .Stepped = 1}},
        {"phases wrap in 16 bits",
         {.Active = 1, .Parameters = {0, 0, 0, 0, One, -One}, .PhaseX = 0x7FFF, .PhaseY = -0x8000},
         {.Active = 1,
          .Parameters = {0, 0, 0, 0, One, -One},
          .PhaseX = -0x8000,
          .PhaseY = 0x7FFF,
          .Stepped = 1}},
        // 32,767 + 32,767 = 65,534 is -2; 0x8000FFFF's integer part is -32,768, and -1 - 32,768 is 32,767.
        {"the largest speeds wrap the phases too",
         {.Active = 1,
          .Parameters = {0, 0, 0, 0, 0x7FFF0000, static_cast<std::int32_t>(0x8000FFFFu)},
          .PhaseX = 0x7FFF,
          .PhaseY = -1},
         {.Active = 1,
          .Parameters = {0, 0, 0, 0, 0x7FFF0000, static_cast<std::int32_t>(0x8000FFFFu)},
          .PhaseX = -2,
          .PhaseY = 0x7FFF,
          .Stepped = 1}},
        // A save state's parameters and steps at the 32-bit ends: -1 + 0x80000000 is 0x7FFFFFFF.
        {"a save state's sums wrap in 32 bits",
         {.Active = 1,
          .GlideFrames = 1,
          .Parameters = {Max32, Min32, -1, 0, 0, 0},
          .Steps = {1, -1, Min32, Max32, 0, 0}},
         {.Active = 1,
          .GlideFrames = 0,
          .Parameters = {Min32, Max32, Max32, Max32, 0, 0},
          .Steps = {1, -1, Min32, Max32, 0, 0},
          .Stepped = 1}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FScreenWave wave = c.Before;
        wave.Step();
        ExpectWave(wave, c.After);
    }
}

TEST(ScreenWaveTest, AGlideReachesItsTargetsAfterItsFramesUpToTheTruncation)
{
    struct FCase
    {
        const char* Name;
        FParameters From;
        FParameters Targets;
        std::int32_t Frames;
        bool Stop; // ScreenWaveControl 0: a glide to zero, then off
        FParameters AfterGlide;
    } const cases[] = {
        {"0 frames take one step",
         {},
         {3, 2, 100, 50, 10, -10},
         0,
         false,
         {3 * One, 2 * One, 100 * One, 50 * One, 10 * One, -10 * One}},
        // 3 x 21,845 = 65,535 and 3 x 43,690 = 131,070: the remainders are never added.
        {"3 frames stop short by the remainders",
         {},
         {1, -1, 2, 0, 0, 0},
         3,
         false,
         {65535, -65535, 131070, 0, 0, 0}},
        {"exact steps land on the targets",
         {5 * One, 0, 0, 0, 0, 0},
         {2, 0, 0, 0, 0, 0},
         4,
         false,
         {2 * One, 0, 0, 0, 0, 0}},
        // Steps -109,226, -65,536, -152,917, 0, 0 and -715,827,882 leave 327,680 - 327,678 = 2, 0,
        // 458,752 - 458,751 = 1, 1, -1 and 2,147,483,647 - 2,147,483,646 = 1.
        {"a stop over 3 frames leaves the remainders",
         {5 * One, 3 * One, 7 * One, 1, -1, Max32},
         {},
         3,
         true,
         {2, 0, 1, 1, -1, 1}},
        {"a stop over 0 frames takes one step", {0x12345, -0x12345, 0, 0, 0, 0}, {}, 0, true, {}},
        // 0 - 0x80000000 wraps to 0x80000000, half of it twice wraps back to 0; -2,147,483,647 / 2 is
        // -1,073,741,823, twice from 2,147,483,647 leaves 1.
        {"a stop from the 32-bit ends", {Min32, Max32, 0, 0, 0, 0}, {}, 2, true, {0, 1, 0, 0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FScreenWave wave = Wave(c.From);
        wave.GlideTo(c.Targets, c.Frames);
        wave.Stopping = c.Stop ? 1 : 0;
        const std::int16_t steps = wave.GlideFrames;
        for (std::int16_t i = 1; i <= steps; ++i)
        {
            wave.Step();
            ASSERT_EQ(wave.Active, 1) << "step " << i;
            ASSERT_EQ(wave.GlideFrames, steps - i) << "step " << i;
        }
        EXPECT_EQ(wave.Parameters, c.AfterGlide);
        wave.Step();
        EXPECT_EQ(wave.Stepped, 1);
        EXPECT_EQ(wave.Active, c.Stop ? 0 : 1);
        EXPECT_EQ(wave.Parameters, c.Stop ? FParameters{} : c.AfterGlide);
        wave.Step();
        EXPECT_EQ(wave.Stepped, c.Stop ? 0 : 1);
    }
}

TEST(ScreenWaveTest, WithoutAmplitudesTheGridsAreRegular)
{
    struct FCase
    {
        const char* Name;
        FScreenWave Wave;
    } const cases[] = {
        {"every member zero", {}},
        {"frequencies, speeds and phases without amplitudes",
         Wave({0, 0, 300 * One, 700 * One, 9 * One, 5 * One}, 1234, -999)},
        {"amplitudes below 1", Wave({0xFFFF, 0x8000, 512 * One, 512 * One, 0, 0}, 0, 0)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::vector<FWaveCell> screen = ScreenGrid(c.Wave);
        for (std::int32_t r = 0; r < 14; ++r)
            for (std::int32_t k = 0; k < 20; ++k)
                EXPECT_EQ(Box(screen[static_cast<std::size_t>(r * 20 + k)]),
                          (FBox{16 * k, 16 * k + 16, 16 * r, 16 * r + 16}))
                    << "screen cell row " << r << " column " << k;
        // The wide grid runs from -288 to 608.
        const std::vector<FWaveCell> wide = WideGrid(c.Wave);
        for (std::int32_t r = 0; r < 14; ++r)
            for (std::int32_t k = 0; k < 56; ++k)
                EXPECT_EQ(Box(wide[static_cast<std::size_t>(r * 56 + k)]),
                          (FBox{16 * k - 288, 16 * k - 272, 16 * r, 16 * r + 16}))
                    << "wide cell row " << r << " column " << k;
    }
}

TEST(ScreenWaveTest, TheScreenGridKeepsItsEdgesAndLoosensTheRightEdgeOfRows11To13)
{
    struct FCase
    {
        const char* Name;
        FScreenWave Wave;
        std::vector<std::int32_t> X;        // X(0) to X(20)
        std::vector<std::int32_t> Y;        // Y(0) to Y(14)
        std::int32_t LastRightInRows11To13; // 320 + wx(19)
    };
    const std::vector<std::int32_t> regularY = {0,   16,  32,  48,  64,  80,  96, 112,
                                                128, 144, 160, 176, 192, 208, 224};
    const std::vector<FCase> cases = {
        // wx(k) = 3 cos(2,048 k) >> 12: 3 for even k, -3 for odd; wy(r) = 2 cos(1,024 r) >> 12: 2, 0, -2, 0.
        // wx(0) = wx(20) = 3 and wy(0) = 2, wy(14) = -2 are not used: the edges stay at 0, 320, 0, 224.
        {"half turns across, quarter turns down",
         Wave({3 * One, 2 * One, 2048 * One, 1024 * One, 0, 0}),
         {0, 13, 35, 45, 67, 77, 99, 109, 131, 141, 163, 173, 195, 205, 227, 237, 259, 269, 291, 301, 320},
         {0, 16, 30, 48, 66, 80, 94, 112, 130, 144, 158, 176, 194, 208, 224},
         317},
        // cos(512 k) is 4,096, 2,896, 0, -2,896, -4,096, ...: the shift gives 1, 0, 0, -1, -1, -1, 0, 0,
        // where a division would give 1, 0, 0, 0, -1, 0, 0, 0.
        {"the offsets shift arithmetically",
         Wave({One, 0, 512 * One, 0, 0, 0}),
         {0, 16, 32, 47, 63, 79, 96, 112, 129, 144, 160, 175, 191, 207, 224, 240, 257, 272, 288, 303, 320},
         regularY,
         319},
        // 0xFFFFFFFF's integer part is -1: -4,096 >> 12 = -1 on every line; 0xFFFF's is 0.
        {"an amplitude just below 0 is -1",
         Wave({-1, 0xFFFF, 0, 0, 0, 0}),
         {0, 15, 31, 47, 63, 79, 95, 111, 127, 143, 159, 175, 191, 207, 223, 239, 255, 271, 287, 303, 320},
         regularY,
         319},
        // Phase x -1,024: cos 0 on every column line; phase y 2,048: cos -4,096, wy = -5 on every row line.
        {"the phases shift the cosines",
         Wave({5 * One, 5 * One, 0, 0, 0, 0}, -1024, 2048),
         {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 256, 272, 288, 304, 320},
         {0, 11, 27, 43, 59, 75, 91, 107, 123, 139, 155, 171, 187, 203, 224},
         320},
        // wx = wy = 32,767: 16k + 32,767 passes 32,767 from k = 1 and wraps to 16k - 32,769, and so do the
        // rows; 320 + 32,767 wraps to -32,449.
        {"the lines are kept in 16 bits",
         Wave({0x7FFF0000, 0x7FFF0000, 0, 0, 0, 0}),
         {0,      -32753, -32737, -32721, -32705, -32689, -32673, -32657, -32641, -32625, -32609,
          -32593, -32577, -32561, -32545, -32529, -32513, -32497, -32481, -32465, 320},
         {0, -32753, -32737, -32721, -32705, -32689, -32673, -32657, -32641, -32625, -32609, -32593, -32577,
          -32561, 224},
         -32449},
        // wx = -32,768: 16k - 32,768 stays in 16 bits, and so does 320 - 32,768.
        {"the lowest amplitude stays in 16 bits",
         Wave({Min32, 0, 0, 0, 0, 0}),
         {0,      -32752, -32736, -32720, -32704, -32688, -32672, -32656, -32640, -32624, -32608,
          -32592, -32576, -32560, -32544, -32528, -32512, -32496, -32480, -32464, 320},
         regularY,
         -32448},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::vector<FWaveCell> cells = ScreenGrid(c.Wave);
        EXPECT_EQ(ColumnLines(cells, 20), c.X);
        EXPECT_EQ(RowLines(cells, 20), c.Y);
        ExpectCellsOnLines(cells, 20, c.X, c.Y, c.LastRightInRows11To13);
    }
}

TEST(ScreenWaveTest, TheWideGridRunsFromAbout288LeftWithoutFixedEdges)
{
    struct FLine
    {
        std::size_t K;
        std::int32_t X;
    };
    struct FCase
    {
        const char* Name;
        FScreenWave Wave;
        std::vector<FLine> Lines;
    };
    const std::vector<FCase> cases = {
        // X(k) = 16k + wx(k - 18) - 288 with wx(j) = 3 cos(1,024 j) >> 12: 3, 0, -3, 0 for j mod 4 = 0 to 3
        // (-18 mod 4 = 2). Line 18 is the screen's line 0 unfixed (3), line 38 its line 20 (323), and rows 11
        // to 13 keep line 38 too.
        {"quarter turns across",
         Wave({3 * One, 2 * One, 1024 * One, 1024 * One, 0, 0}),
         {{0, -291},
          {1, -272},
          {17, -16},
          {18, 3},
          {19, 16},
          {20, 29},
          {37, 304},
          {38, 323},
          {55, 592},
          {56, 605}}},
        // Phase 1,024: wx(j) = 3 cos(1,024 (j + 1)) >> 12 = 0, -3, 0, 3 for j mod 4 = 0 to 3; a line's angle
        // counts from the phase forward, as the screen grid's does (X(19) = 16 - 3 as the screen's X(1)).
        {"a phase across",
         Wave({3 * One, 0, 1024 * One, 0, 0, 0}, 1024),
         {{0, -288},
          {1, -269},
          {17, -13},
          {18, 0},
          {19, 13},
          {20, 32},
          {37, 307},
          {38, 320},
          {55, 589},
          {56, 608}}},
        // 16k - 32,768 - 288 = 16k - 33,056 is below -32,768 up to k = 17 and wraps to 16k + 32,480.
        {"the lines wrap in 16 bits below",
         Wave({Min32, 0, 0, 0, 0, 0}),
         {{0, 32480}, {17, 32752}, {18, -32768}, {56, -32160}}},
        // 16k + 32,767 - 288 = 16k + 32,479 passes 32,767 from k = 19 and wraps to 16k - 33,057.
        {"the lines wrap in 16 bits above",
         Wave({0x7FFF0000, 0, 0, 0, 0, 0}),
         {{0, 32479}, {18, 32767}, {19, -32753}, {56, -32161}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::vector<FWaveCell> cells = WideGrid(c.Wave);
        const std::vector<std::int32_t> x = ColumnLines(cells, 56);
        for (const FLine& line : c.Lines)
            EXPECT_EQ(x[line.K], line.X) << "line " << line.K;
        // The rows are the screen grid's.
        const std::vector<std::int32_t> y = RowLines(ScreenGrid(c.Wave), 20);
        EXPECT_EQ(RowLines(cells, 56), y);
        ExpectCellsOnLines(cells, 56, x, y, x[56]);
    }
}

// A checkerboard of 8-pixel squares over the screen's 320 x 224 pixels at video memory (0, 0), 15-bit.
void UploadCheckerboard(FVram& vram)
{
    const auto rgb = [](int r, int g, int b) { return static_cast<std::uint16_t>(r | (g << 5) | (b << 10)); };
    FVramImage picture;
    picture.Width = 320;
    picture.Height = 224;
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 320; ++x)
            picture.Units.push_back(((x / 8 + y / 8) & 1) != 0 ? rgb(4, 9, 16) : rgb(28, 26, 19));
    vram.UploadUntracked(picture);
}

TEST(ScreenWaveTest, ACheckerboardDrawnThroughTheScreenGridMatchesItsReviewedPicture)
{
    const FScreenWave wave = Wave({5 * One, 4 * One, 512 * One, 512 * One, 0, 0}, 0, 1024);
    const std::vector<FWaveCell> cells = ScreenGrid(wave);
    // wx(k) = 5 cos(512 k) >> 12 = 5, 3, 0, -4, -5, -4, 0, 3 by k mod 8 (14,480 / 4,096 = 3.5 either way);
    // wy(r) = 4 cos(1,024 + 512 r) >> 12 = 0, -3, -4, -3, 0, 2, 4, 2 by r mod 8; wx(19) = -4 leaves the
    // background showing at x 316 to 319 in rows 11 to 13 (y 173 to 223).
    const std::vector<std::int32_t> x = {0,   19,  32,  44,  59,  76,  96,  115, 133, 147, 160,
                                         172, 187, 204, 224, 243, 261, 275, 288, 300, 320};
    const std::vector<std::int32_t> y = {0, 13, 28, 45, 64, 82, 100, 114, 128, 141, 156, 173, 192, 210, 224};
    EXPECT_EQ(ColumnLines(cells, 20), x);
    EXPECT_EQ(RowLines(cells, 20), y);
    EXPECT_EQ(Box(cells[11 * 20 + 19]).Right, 316);

    FVram vram;
    UploadCheckerboard(vram);
    Support::FSoftwareRasteriser raster(320, 224);
    raster.Clear(static_cast<std::uint16_t>(31)); // red where no cell reaches
    // Cell (r, k) shows the unwaved picture's 16 x 16 cell at (16k, 16r): a page every 64 columns.
    for (std::size_t r = 0; r < 14; ++r)
        for (std::size_t k = 0; k < 20; ++k)
        {
            Support::FRasterState state;
            state.Textured = true;
            state.RawTexture = true;
            state.Page.X = static_cast<std::int32_t>(64 * (k / 4));
            state.Page.ColourDepth = ColourDepthDirect;
            const auto u = static_cast<std::uint8_t>(16 * (k % 4));
            const auto v = static_cast<std::uint8_t>(16 * r);
            const auto& corners = cells[r * 20 + k].Corners;
            const std::array<std::uint8_t, 4> us = {u, static_cast<std::uint8_t>(u + 16), u,
                                                    static_cast<std::uint8_t>(u + 16)};
            const std::array<std::uint8_t, 4> vs = {v, v, static_cast<std::uint8_t>(v + 16),
                                                    static_cast<std::uint8_t>(v + 16)};
            std::array<Support::FRasterVertex, 4> vertices{};
            for (std::size_t i = 0; i < 4; ++i)
                vertices[i] = {corners[i][0], corners[i][1], 128, 128, 128, us[i], vs[i]};
            raster.DrawQuad(vram, state, vertices);
        }
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "screen-wave.png", "screen-wave",
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
