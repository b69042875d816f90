// The line scrolls (rows of a video-memory rectangle turned left by their offsets' whole units, with
// "fix.scrollers_wrap_within_width" on and off), the actors' texture scrolls and the field timer.
//
// Offsets count sixteenths: a row's g is ((offset as 16 bits) >> 4, read unsigned) modulo the width, and
// the row goes out as the copies (X, y, g x h) to (TargetX + Width - g, ty) and (X + g, y, (Width - g) x h)
// to (TargetX, ty).

#include "core/field/FieldScrolls.h"

#include "core/field/FieldState.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

// Builds an expected request by hand. Fields not set here keep the struct's defaults, and the
// tests compare whole requests, so a step that filled in any other field would fail them.
FVramRequest Copy(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                  std::int16_t targetX, std::int16_t targetY)
{
    FVramRequest copy;
    copy.Kind = 0;
    copy.X = x;
    copy.Y = y;
    copy.Width = width;
    copy.Height = height;
    copy.TargetX = targetX;
    copy.TargetY = targetY;
    copy.Brightness = 128;
    return copy;
}

// One row of one line high at (0, 0) going to (0, 0), turned left by g units of a width.
std::vector<FVramRequest> TurnedRow(std::int16_t width, std::int16_t g)
{
    // The order counts because the vectors are compared element by element: the g units that leave
    // on the left come first, then the rest. For width 100 and g 35 that is 35 units from x 0 to x
    // 65, then 65 units from x 35 to x 0.
    std::vector<FVramRequest> copies;
    // At g 0 the row goes out whole as a single copy, so a request of no width is never expected.
    if (g != 0)
        copies.push_back(Copy(0, 0, g, 1, static_cast<std::int16_t>(width - g), 0));
    copies.push_back(Copy(g, 0, static_cast<std::int16_t>(width - g), 1, 0, 0));
    return copies;
}

// Sets the offset directly, which MakeLineScroll cannot do because its rows start at 0. Position
// and target keep their defaults, which must be 0 to match the copies of TurnedRow.
FLineScroll OneRow(std::uint16_t width, std::int16_t offset, std::int8_t speed)
{
    FLineScroll scroll;
    scroll.Width = width;
    scroll.Height = 1;
    scroll.RowHeight = 1;
    scroll.Speeds = {speed};
    scroll.Offsets = {offset};
    return scroll;
}

TEST(FieldScrollsTest, ALineScrollHasRowsOfHeightOverRowsAtTheSpeedByteAndOffsetZero)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Height;
        std::int16_t Rows;
        // Height / Rows in whole lines, truncated: 10 / 3 gives 3 and leaves one line over.
        std::int16_t RowHeight;
        // Rows are counted by the two vectors and not by the height, so 4 rows of a height of 3
        // still have 4 speeds and 4 offsets, though each is 0 lines high.
        std::size_t RowCount;
    };
    const FCase cases[] = {
        {"10 in 3 rows", 10, 3, 3, 3},
        {"10 in 1 row", 10, 1, 10, 1},
        {"-10 in 3 rows truncates toward zero", -10, 3, -3, 3},
        {"3 in 4 rows: rows of no lines", 3, 4, 0, 4},
    };
    for (const FCase& c : cases)
    {
        const FLineScroll scroll = MakeLineScroll(16, -32, 64, c.Height, c.Rows, 512, 256, -5);
        EXPECT_EQ(scroll.X, 16) << c.Name;
        EXPECT_EQ(scroll.Y, -32) << c.Name;
        EXPECT_EQ(scroll.Width, 64) << c.Name;
        EXPECT_EQ(scroll.Height, c.Height) << c.Name;
        EXPECT_EQ(scroll.RowHeight, c.RowHeight) << c.Name;
        EXPECT_EQ(scroll.TargetX, 512) << c.Name;
        EXPECT_EQ(scroll.TargetY, 256) << c.Name;
        // Comparing with a filled vector checks the number of rows and their values at once; -5
        // also shows that the speed keeps its sign.
        EXPECT_EQ(scroll.Speeds, std::vector<std::int8_t>(c.RowCount, -5)) << c.Name;
        EXPECT_EQ(scroll.Offsets, std::vector<std::int16_t>(c.RowCount, 0)) << c.Name;
    }
    // Rows below 1, which the opcode refuses, make a scroll without rows rather than a division by 0.
    for (const std::int16_t rows : {0, -1})
    {
        const FLineScroll scroll = MakeLineScroll(0, 0, 64, 10, rows, 0, 0, 1);
        EXPECT_TRUE(scroll.Speeds.empty() && scroll.Offsets.empty()) << rows;
    }
}

TEST(FieldScrollsTest, ThreeRowsOfHeightTenCopyRowsOfThreeLinesAndNeverTheLastLine)
{
    // (100, 200), 64 x 10 in 3 rows of 3 lines to (300, 400): rows at y 200, 203, 206 to 400, 403, 406;
    // line 209 is no row's.
    struct FCase
    {
        const char* Name;
        std::int8_t Speed;
        // How many times StepLineScrolls runs before the result is read.
        std::int32_t Ticks;
        std::int16_t Offset;
        // The copies of the last tick alone. At speed 8 the second tick leaves 6 requests, not 3 +
        // 6, because a step replaces the list.
        std::vector<FVramRequest> Copies;
    };
    const FCase cases[] = {
        {"speed 0: each row whole",
         0,
         1,
         0,
         {Copy(100, 200, 64, 3, 300, 400), Copy(100, 203, 64, 3, 300, 403), Copy(100, 206, 64, 3, 300, 406)}},
        {"speed 8 once: half a unit shows nothing",
         8,
         1,
         8,
         {Copy(100, 200, 64, 3, 300, 400), Copy(100, 203, 64, 3, 300, 403), Copy(100, 206, 64, 3, 300, 406)}},
        // 16 sixteenths is g = 1: the first unit goes to 300 + 64 - 1 = 363, the other 63 from 101 to 300.
        {"speed 8 twice: one unit",
         8,
         2,
         16,
         {Copy(100, 200, 1, 3, 363, 400), Copy(101, 200, 63, 3, 300, 400), Copy(100, 203, 1, 3, 363, 403),
          Copy(101, 203, 63, 3, 300, 403), Copy(100, 206, 1, 3, 363, 406), Copy(101, 206, 63, 3, 300, 406)}},
        // 32 sixteenths is g = 2: 2 units to 362, 62 from 102.
        {"speed 32 once: two units",
         32,
         1,
         32,
         {Copy(100, 200, 2, 3, 362, 400), Copy(102, 200, 62, 3, 300, 400), Copy(100, 203, 2, 3, 362, 403),
          Copy(102, 203, 62, 3, 300, 403), Copy(100, 206, 2, 3, 362, 406), Copy(102, 206, 62, 3, 300, 406)}},
    };
    // Offsets from 0 to 32 lie within 64 x 16 = 1,024 sixteenths, so wrapping changes nothing and
    // both settings must give the same copies.
    for (const bool wrap : {false, true})
        for (const FCase& c : cases)
        {
            FFieldScreen screen;
            screen.LineScrolls.push_back(MakeLineScroll(100, 200, 64, 10, 3, 300, 400, c.Speed));
            // A step moves the offsets before it makes the copies: at speed 32 a single tick
            // already shows g = 2.
            for (std::int32_t t = 0; t < c.Ticks; ++t)
                StepLineScrolls(screen, wrap);
            EXPECT_EQ(screen.LineScrollRequests, c.Copies) << c.Name << ", fix " << wrap;
            EXPECT_EQ(screen.LineScrolls[0].Offsets, std::vector<std::int16_t>(3, c.Offset)) << c.Name;
        }
}

TEST(FieldScrollsTest, ANegativeSpeedJumpsWithoutTheFixAndMovesSmoothlyWithIt)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Width;
        bool Wrap;
        std::int16_t Start;
        std::int8_t Speed;
        std::int32_t Ticks;
        // The offset as stored after the last tick, in sixteenths. With the fix it lies in 0 to
        // width x 16 - 1, as long as that range fits in 16 signed bits.
        std::int16_t Offset;
        // Whole units the last tick's copies are turned by. The fraction is dropped: 1,544
        // sixteenths are 96.5 units and give 96.
        std::int16_t G;
    };
    // The fix applies up to width 2,048, where the largest offset is 2,048 x 16 - 1 = 32,767, the
    // last value a signed 16-bit offset can hold. From 2,049 on, the offset wraps at 16 bits as it
    // does without the fix.
    const FCase cases[] = {
        // -16 >> 4 = -1 read as 65,535; 65,535 mod 100 = 35: the row jumps 35 units.
        {"width 100, one unit left, no fix", 100, false, 0, -16, 1, -16, 35},
        {"width 100, three units left, no fix", 100, false, 0, -16, 3, -48, 33}, // 65,533 mod 100
        // -16 mod 1,600 = 1,584, whose 99 units are one left of 0.
        {"width 100, one unit left, fixed", 100, true, 0, -16, 1, 1584, 99},
        {"width 100, three units left, fixed", 100, true, 0, -16, 3, 1552, 97},
        {"width 100, a negative offset made non-negative, fixed", 100, true, -40, -16, 1, 1544, 96},
        {"width 100, past the width, fixed", 100, true, 1590, 16, 1, 6, 0}, // 1,606 mod 1,600
        {"width 2000, fixed", 2000, true, 0, -16, 1, 31984, 1999},          // 32,000 - 16
        {"width 2000, no fix", 2000, false, 0, -16, 1, -16, 1535},          // 65,535 - 32 x 2,000
        {"width 2048: 32,768 sixteenths still wrap, fixed", 2048, true, 0, -16, 1, 32752, 2047},
        // 2,049 x 16 = 32,784 is past 32,768: as without the fix; 65,535 - 31 x 2,049 = 2,016.
        {"width 2049, fixed", 2049, true, 0, -16, 1, -16, 2016},
        // 32,760 + 16 wraps to -32,760, >> 4 = -2,048, read as 63,488; mod 100 = 88.
        {"width 100, 16-bit wrap, no fix", 100, false, 32760, 16, 1, -32760, 88},
    };
    for (const FCase& c : cases)
    {
        FFieldScreen screen;
        screen.LineScrolls.push_back(OneRow(c.Width, c.Start, c.Speed));
        for (std::int32_t t = 0; t < c.Ticks; ++t)
            StepLineScrolls(screen, c.Wrap);
        EXPECT_EQ(screen.LineScrolls[0].Offsets[0], c.Offset) << c.Name;
        // The cast loses nothing, as the widest case is 2,049. Where G is 0, TurnedRow expects one
        // whole copy.
        EXPECT_EQ(screen.LineScrollRequests, TurnedRow(static_cast<std::int16_t>(c.Width), c.G)) << c.Name;
    }
}

TEST(FieldScrollsTest, HandMadeLineScrollsStepOnlyTheRowsTheyHold)
{
    // The speed is 16 but the expected offset stays 0: a scroll without width is passed over
    // before its offsets move, which also keeps the modulo by the width from dividing by 0.
    FLineScroll noWidth = OneRow(0, 0, 16);
    FLineScroll moreSpeeds = OneRow(100, 0, 16);
    // The shorter of the two vectors sets how many rows are stepped, so the second and third
    // speeds are not used.
    moreSpeeds.Speeds = {16, 16, 16};
    FLineScroll moreOffsets = OneRow(100, 0, 16);
    // 5 and 7 differ from each other and from 0, so the test shows that offsets without a speed
    // keep their values.
    moreOffsets.Offsets = {0, 5, 7};
    FLineScroll noLines = OneRow(100, 0, 16);
    noLines.RowHeight = 0;
    FLineScroll noRows = OneRow(100, 0, 16);
    // An empty scroll ahead of a filled one shows that the step goes on to the next scroll instead
    // of ending there.
    noRows.Speeds.clear();
    noRows.Offsets.clear();
    struct FCase
    {
        const char* Name;
        std::vector<FLineScroll> Scrolls;
        std::vector<std::vector<std::int16_t>> Offsets;
        std::vector<FVramRequest> Copies;
    };
    const FCase cases[] = {
        {"none: the last tick's copies go", {}, {}, {}},
        // A width of 0 has nothing to copy: skipped like a scroll without rows.
        {"width 0", {noWidth}, {{0}}, {}},
        {"three speeds, one offset", {moreSpeeds}, {{16}}, TurnedRow(100, 1)},
        {"one speed, three offsets", {moreOffsets}, {{16, 5, 7}}, TurnedRow(100, 1)},
        {"rows of no lines move but copy nothing", {noLines}, {{16}}, {}},
        {"without rows, then one", {noRows, OneRow(100, 32, 0)}, {{}, {32}}, TurnedRow(100, 2)},
    };
    for (const bool wrap : {false, true})
        for (const FCase& c : cases)
        {
            FFieldScreen screen;
            screen.LineScrolls = c.Scrolls;
            // A request left from an earlier tick. It must be gone after the step in each case,
            // even when there are no scrolls at all.
            screen.LineScrollRequests.push_back(Copy(1, 2, 3, 4, 5, 6));
            StepLineScrolls(screen, wrap);
            EXPECT_EQ(screen.LineScrollRequests, c.Copies) << c.Name << ", fix " << wrap;
            // An assertion that ends the test here, since the loop below would otherwise index
            // past the end of the scrolls.
            ASSERT_EQ(screen.LineScrolls.size(), c.Offsets.size()) << c.Name;
            for (std::size_t k = 0; k < c.Offsets.size(); ++k)
                EXPECT_EQ(screen.LineScrolls[k].Offsets, c.Offsets[k]) << c.Name << ", scroll " << k;
        }
}

TEST(FieldScrollsTest, TheMostRowsAScrollCanHaveAreEachCopiedAtTheirOwnLine)
{
    // 32,767 rows of one line: two copies a row (g = 1 of width 4), the last at y 32,766.
    FFieldScreen screen;
    // 32,767 is the largest value of the signed 16-bit row count. The last row's line, 32,766,
    // still fits the request's signed 16-bit y.
    screen.LineScrolls.push_back(MakeLineScroll(0, 0, 4, 32767, 32767, 0, 0, 16));
    StepLineScrolls(screen, true);
    // Must hold before back() is read, which is undefined on an empty vector.
    ASSERT_EQ(screen.LineScrollRequests.size(), 2u * 32767u);
    EXPECT_EQ(screen.LineScrollRequests.back(), Copy(1, 32766, 3, 1, 0, 32766));
}

TEST(FieldScrollsTest, TextureScrollsAddTheLowByteToDuAndTheHighToDvWrappingAtEightBits)
{
    struct FAdd
    {
        std::int16_t Actor;
        // Two signed bytes in one value: 0xFEFF adds -1 to du and -2 to dv, so 5 and 5 become 4
        // and 3.
        std::uint16_t Packed;
    };
    struct FCase
    {
        const char* Name;
        std::vector<FAdd> Adds;
        std::int16_t Actor;
        std::pair<std::int8_t, std::int8_t> Scroll;
        // Entries after the lookup. Adding to the same actor again reuses its entry, and looking
        // up an actor without one gives {0, 0} and adds none.
        std::size_t Entries;
    };
    const FCase cases[] = {
        {"du the low byte, dv the high", {{3, 0x0201}}, 3, {1, 2}, 1},
        {"127 + 1 wraps to -128", {{3, 0x7F7F}, {3, 0x0101}}, 3, {-128, -128}, 1},
        {"bytes 0xFF and 0xFE take 1 and 2 away", {{3, 0x0505}, {3, 0xFEFF}}, 3, {4, 3}, 1},
        {"-128 - 1 wraps to 127", {{3, 0x8080}, {3, 0xFFFF}}, 3, {127, 127}, 1},
        {"each actor its own", {{3, 0x0101}, {4, 0x0202}, {3, 0x0101}}, 3, {2, 2}, 2},
        {"a negative actor number", {{-1, 0x0303}}, -1, {3, 3}, 1},
        {"the missing actor", {{3, 0x0101}}, 4, {0, 0}, 1},
        {"none", {}, 0, {0, 0}, 0},
    };
    for (const FCase& c : cases)
    {
        FFieldScreen screen;
        for (const FAdd& add : c.Adds)
            AddModelUvScroll(screen, add.Actor, add.Packed);
        EXPECT_EQ(FindModelUvScroll(screen, c.Actor), c.Scroll) << c.Name;
        EXPECT_EQ(screen.UvScrolls.size(), c.Entries) << c.Name;
    }
}

TEST(FieldScrollsTest, TheTimerStepsEveryThirtyFirstTickShowingSixtySecondsBeforeTheMinute)
{
    // Each step is 31 ticks from a counter of 0: the 30 before it leave the value alone.
    struct FCase
    {
        const char* Name;
        std::uint8_t State;
        std::uint16_t Start;
        std::array<std::uint16_t, 3> Steps;
    };
    // The value has minutes in its high byte and seconds in its low byte: 0x003B is 0:59, 0x003C
    // is 0:60 and 0x0100 is 1:00. Bit 0x04 of the state counts down and bit 0x80 stops, which wins
    // when both are set. Counting down goes from 1:00 straight to 0:59, so 0:60 appears only on
    // the way up or as a start value.
    const FCase cases[] = {
        {"up through 0:60", 0x00, 0x003B, {0x003C, 0x0100, 0x0101}},
        {"up with other state bits", 0x7B, 0x003B, {0x003C, 0x0100, 0x0101}}, // bit 2 clear, top bit clear
        {"up past minute 255", 0x00, 0xFF3C, {0x0000, 0x0001, 0x0002}},
        {"down through 1:00", 0x04, 0x0101, {0x0100, 0x003B, 0x003A}},
        {"down holding at 0:00", 0x04, 0x0001, {0x0000, 0x0000, 0x0000}},
        {"down from 0:60", 0x05, 0x003C, {0x003B, 0x003A, 0x0039}},
        {"stopped", 0x80, 0x0105, {0x0105, 0x0105, 0x0105}},
        {"stopped counting down", 0x84, 0x0105, {0x0105, 0x0105, 0x0105}},
        {"stopped as reset", 0xFF, 0x0105, {0x0105, 0x0105, 0x0105}},
    };
    for (const FCase& c : cases)
    {
        std::array<std::uint16_t, 1024> variables{};
        // Marks on both sides of variable 5, which holds the shown time, reveal a write to a
        // neighbour.
        variables[4] = 0x1111;
        variables[5] = c.Start;
        variables[6] = 0x2222;
        FFieldTimer timer;
        timer.State = c.State;
        std::uint16_t shown = c.Start;
        for (std::size_t step = 0; step < c.Steps.size(); ++step)
        {
            for (std::int32_t tick = 1; tick <= 30; ++tick)
                StepFieldTimer(timer, variables);
            // The counter runs in the stopped cases too; stopping holds back only the shown value.
            EXPECT_EQ(timer.Time, 30) << c.Name << ", step " << step;
            EXPECT_EQ(variables[5], shown) << c.Name << ", step " << step;
            StepFieldTimer(timer, variables);
            EXPECT_EQ(timer.Time, 0) << c.Name << ", step " << step;
            EXPECT_EQ(variables[5], c.Steps[step]) << c.Name << ", step " << step;
            shown = c.Steps[step];
        }
        EXPECT_EQ(variables[4], 0x1111) << c.Name;
        EXPECT_EQ(variables[6], 0x2222) << c.Name;
        EXPECT_EQ(timer.State, c.State) << c.Name;
    }
}

TEST(FieldScrollsTest, ATimerCounterPastThirtyStepsOnItsNextTick)
{
    // A save state may bring any counter back: past 30 the next tick steps and returns it to 0.
    struct FCase
    {
        const char* Name;
        std::int32_t Time;
        std::int32_t TimeAfter;
        std::uint16_t Shown;
    };
    // The counter is raised first and then compared: 29 becomes 30 and waits, 30 becomes 31, steps
    // and returns to 0. 0x7FFFFFFF wraps to a negative number, which is not past 30, so nothing
    // steps.
    const FCase cases[] = {
        {"29: the 30th tick", 29, 30, 0x0010},
        {"30: the 31st tick", 30, 0, 0x0011},
        {"1000", 1000, 0, 0x0011},
        {"-5", -5, -4, 0x0010},
        {"the largest counter wraps to the smallest", 0x7FFFFFFF, -0x7FFFFFFF - 1, 0x0010},
    };
    for (const FCase& c : cases)
    {
        std::array<std::uint16_t, 1024> variables{};
        variables[5] = 0x0010;
        FFieldTimer timer;
        // 0 means running and counting up, so a step shows as 0x0010 becoming 0x0011.
        timer.State = 0;
        timer.Time = c.Time;
        StepFieldTimer(timer, variables);
        EXPECT_EQ(timer.Time, c.TimeAfter) << c.Name;
        EXPECT_EQ(variables[5], c.Shown) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
