/*
 * Drives a CLUT animation through its life in FBattleObjects and checks the record, video memory
 * and host calls it leaves. StartClutAnimation sizes a record from a desc and copies its source
 * colours; StepClutAnimations then turns the record's phase into a level and writes the result to
 * video memory, to the colour matrix or, through FeedLinkedClutAnimation, into another record;
 * StopClutAnimation puts the first colours back. Start comes before step, because a step works on
 * the copies that start made. The fixture's recording host owns the video memory and logs calls by
 * number: 25 reads a rectangle and 26 uploads one.
 */
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/ClutAnimation.h"
#include "core/graphics/PaletteFade.h"

#include "tests/support/battledraw/BattleObjectsFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleObjectsFixture;
using FColours = std::vector<std::uint16_t>;

// Stands before the fault texts checked below, so the case tables hold only the part that differs.
constexpr char Prefix[] = "the battle's objects: ";

// No fault becomes an empty text, so a comparison with an expected message reports a plain
// mismatch instead of reading an empty optional.
std::string Fault(const FBattleObjects& objects)
{
    return objects.Fault().value_or("");
}

// Writes straight into the texel array, so it leaves no host call behind and cannot disturb the
// counts of calls 25 and 26. Nothing is clipped: x plus the number of colours must stay within
// VramWidth or the rest lands at the start of the next row, and x and y must not be negative,
// since they are widened to an unsigned type.
void PutRow(FVram& vram, std::int32_t x, std::int32_t y, const FColours& colours)
{
    for (std::size_t i = 0; i < colours.size(); ++i)
        vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x) + i] = colours[i];
}

FColours ReadRow(const FVram& vram, std::int32_t x, std::int32_t y, std::size_t count)
{
    // Returns a copy, so a row read before a step keeps its colours when a later upload changes
    // video memory.
    FColours colours(count);
    for (std::size_t i = 0; i < count; ++i)
        colours[i] = vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x) + i];
    return colours;
}

// A one-row VRAM animation of the kind over (x, y) whose first colours are read from that same rectangle.
FClutAnimationDesc PaletteDesc(std::uint8_t kind, std::int16_t x, std::int16_t y, std::int16_t width)
{
    FClutAnimationDesc desc;
    desc.Kind = kind;
    // The source kind of the first colours sits in the low bits. A test that needs a second source
    // adds its kind shifted left by 4, along with ClutFlag::Second.
    desc.Flags = ClutFlag::First | ClutFlag::Output | ClutSourceRectangle;
    desc.FirstSource = {x, y, 0};
    desc.X = x;
    desc.Y = y;
    desc.Width = width;
    desc.Rows = 1;
    desc.Divisor = 1;
    desc.BaseLevel = 16;
    desc.Curve = 2; // level 16 while the speed is 0
    return desc;
}

// A running record made by hand, holding the vectors given.
FClutAnimation Running(std::uint8_t kind, std::int16_t x, std::int16_t y, std::int16_t width,
                       std::int16_t rows, FColours first, FColours second = {}, FColours output = {})
{
    // Skips StartClutAnimation, so no source is read and an odd width stays odd. A test can thus
    // give a record colours that match no video memory, or leave a vector out to provoke a fault.
    FClutAnimation animation;
    animation.Active = 1;
    animation.Kind = kind;
    animation.X = x;
    animation.Y = y;
    animation.Width = width;
    animation.Rows = rows;
    // Taken from the rectangle and not from the vectors, so the caller has to pass width times
    // rows colours for a consistent record: 4 by 2 needs 8.
    animation.ColourCount = width * rows;
    // The three Has flags are derived from the parameters and therefore have to be set before the
    // moves below, which may leave those vectors empty.
    animation.HasFirst = first.empty() ? 0 : 1;
    animation.HasSecond = second.empty() ? 0 : 1;
    animation.HasOutput = output.empty() ? 0 : 1;
    animation.FirstColours = std::move(first);
    animation.SecondColours = std::move(second);
    animation.OutputColours = std::move(output);
    return animation;
}

// No source kind is set in these flags, so start only sizes and allocates. Video memory kinds
// round the width up to an even number, 5 to 6 and -3 to -2, while matrix kinds keep 5. A vector
// exists only if its flag is set and the kind uses it: the fade drops the second, the matrix kinds
// drop the output.
TEST(ClutAnimationTests, StartSizesTheRectangleAndItsVectors)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint32_t Flags;
        std::int16_t Width;
        std::int16_t Rows;
        std::int16_t KeptWidth;
        std::int16_t KeptRows;
        std::int32_t Count;
        std::array<std::uint8_t, 3> Has; // first, second, output
    };
    const std::uint32_t all = ClutFlag::First | ClutFlag::Second | ClutFlag::Output;
    const FCase cases[] = {
        {ClutFade, all, 5, 1, 6, 1, 6, {1, 0, 1}},        // even kind: no second; VRAM width rounded up
        {ClutMatrixScale, all, 5, 1, 5, 1, 5, {1, 0, 0}}, // matrix kind: no output either
        {ClutMatrixBlend, all, 3, 2, 3, 2, 6, {1, 1, 0}},
        {ClutBlend, all, 0, 0, 256, 256, 65536, {1, 1, 1}},        // 0 means 256; the count needs 32 bits
        {ClutBlend, ClutFlag::First, -3, 2, -2, 2, -4, {1, 0, 0}}, // a negative count sizes nothing
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " width " << c.Width);
        FBattleObjectsFixture fixture;
        FClutAnimationDesc desc;
        desc.Kind = c.Kind;
        desc.Flags = c.Flags;
        desc.Width = c.Width;
        desc.Rows = c.Rows;
        FClutAnimation animation;
        // Set beforehand to show that start clears a leftover feed mark and does not rely on a
        // fresh record.
        animation.Fed = 1;
        fixture.Objects.StartClutAnimation(animation, desc);
        EXPECT_FALSE(fixture.Objects.HasFault());
        EXPECT_EQ(animation.Active, 1);
        EXPECT_EQ(animation.Fed, 0);
        // Real levels in these tests start at 0, so -1 makes the first step count as a change and
        // write its colours.
        EXPECT_EQ(animation.LastLevel, -1);
        EXPECT_EQ(animation.Width, c.KeptWidth);
        EXPECT_EQ(animation.Rows, c.KeptRows);
        EXPECT_EQ(animation.ColourCount, c.Count);
        EXPECT_EQ((std::array<std::uint8_t, 3>{animation.HasFirst, animation.HasSecond, animation.HasOutput}),
                  c.Has);
        // A negative count has to be caught before the cast: -4 as an unsigned size would be
        // enormous. The Has flag is still 1 in that case, although the vector is empty.
        const std::size_t size = c.Count > 0 ? static_cast<std::size_t>(c.Count) : 0;
        EXPECT_EQ(animation.FirstColours.size(), c.Has[0] != 0 ? size : 0);
        EXPECT_EQ(animation.SecondColours.size(), c.Has[1] != 0 ? size : 0);
        EXPECT_EQ(animation.OutputColours.size(), c.Has[2] != 0 ? size : 0);
    }
}

// The limit is the number of colours in 1024 by 512, which is 524,288. That size itself is
// accepted and one more row, 525,312, is refused.
TEST(ClutAnimationTests, ARectangleLargerThanVideoMemoryIsRefusedBeforeItIsAllocated)
{
    struct FCase
    {
        std::int16_t Width;
        std::int16_t Rows;
        bool Refused;
    };
    // The largest case multiplies to 1,073,676,289, which still fits 32 bits, so the product can
    // be compared with the limit without overflowing.
    const FCase cases[] = {{1024, 512, false}, {1024, 513, true}, {32767, 32767, true}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Rows);
        FBattleObjectsFixture fixture;
        FClutAnimationDesc desc;
        // A matrix kind keeps odd widths. A video memory kind would round 32767 up to 32768, which
        // a 16-bit width cannot hold, and the fault text quotes the width as asked.
        desc.Kind = ClutMatrixScale;
        desc.Flags = ClutFlag::First;
        desc.Width = c.Width;
        desc.Rows = c.Rows;
        FClutAnimation animation;
        fixture.Objects.StartClutAnimation(animation, desc);
        if (c.Refused)
        {
            EXPECT_EQ(Fault(fixture.Objects), std::string(Prefix) + "a CLUT animation asks for " +
                                                  std::to_string(c.Width) + " by " + std::to_string(c.Rows) +
                                                  " colours, more than video memory holds");
            // An empty vector shows that the size was checked before memory was taken for it.
            EXPECT_TRUE(animation.FirstColours.empty());
        }
        else
        {
            EXPECT_FALSE(fixture.Objects.HasFault());
            EXPECT_EQ(animation.FirstColours.size(), 1024u * 512u);
        }
    }
}

// Kind 6 is none of the kinds that start sets up. The record becomes active but gets no rectangle
// and no vectors, and the source asked for in its flags is passed over without the no-room fault
// that a known kind would raise.
TEST(ClutAnimationTests, OtherKindsStartInertAndAStartedAnimationIsNotRestarted)
{
    FBattleObjectsFixture fixture;
    FClutAnimationDesc desc;
    desc.Kind = 6;
    desc.Flags = ClutFlag::First | ClutSourceValues;
    desc.Width = 4;
    desc.Rows = 1;
    FClutAnimation animation;
    fixture.Objects.StartClutAnimation(animation, desc);
    EXPECT_EQ(animation.Active, 1);
    EXPECT_EQ(animation.Width, 0);
    EXPECT_EQ(animation.HasFirst, 0);
    EXPECT_TRUE(animation.FirstColours.empty());

    // The second start uses a valid kind with 4 colours and would change the record if it ran.
    // Comparing whole records shows that an active one is left exactly as it was.
    const FClutAnimation before = animation;
    desc.Kind = ClutFade;
    fixture.Objects.StartClutAnimation(animation, desc);
    EXPECT_EQ(animation, before);
    EXPECT_FALSE(fixture.Objects.HasFault());
}

// The first source is a rectangle of video memory and the second a single colour built from three
// numbers, which fills the whole vector. Both cover the rounded width of 4, so the colours 4 and 8
// are read although the desc asks for 3 columns.
TEST(ClutAnimationTests, StartReadsTheVramRectangleAndMakesOneColourOfThreeValues)
{
    FBattleObjectsFixture fixture;
    PutRow(fixture.Host.Vram, 100, 300, {1, 2, 3, 4});
    PutRow(fixture.Host.Vram, 100, 301, {5, 6, 7, 8});
    FClutAnimationDesc desc;
    desc.Kind = ClutBlend;
    // The second source's kind is shifted into the next four bits, so both sources can be chosen
    // on their own in one flags value.
    desc.Flags = ClutFlag::First | ClutFlag::Second | ClutSourceRectangle | (ClutSourceValues << 4);
    desc.FirstSource = {100, 300, 0};
    desc.SecondSource = {0x25, 0x41, 3}; // red 5, green (0x41 << 5) & 0x3E0 = 0x20 (1), blue 3
    desc.X = 0;
    desc.Y = 480;
    desc.Width = 3; // rounded up to 4
    desc.Rows = 2;
    FClutAnimation animation;
    fixture.Objects.StartClutAnimation(animation, desc);
    EXPECT_EQ(animation.FirstColours, (FColours{1, 2, 3, 4, 5, 6, 7, 8}));
    // Red is 0x25 cut to five bits, 5. With green 1 and blue 3 the colour is 3072 + 32 + 5 = 3109,
    // repeated for the 8 colours.
    EXPECT_EQ(animation.SecondColours, FColours(8, 3 << 10 | 1 << 5 | 5));
    EXPECT_TRUE(animation.OutputColours.empty());
    const auto reads = fixture.Host.CallsOf(25);
    ASSERT_EQ(reads.size(), 1u);
    // The arguments are x, y, the rounded width, the rows and the room in the vector. There is
    // just one read, because the colour made of three values needs no video memory.
    EXPECT_EQ(reads[0].Args, (std::vector<std::int64_t>{100, 300, 4, 2, 8}));
}

// Asking for a source without the flag that allocates its vector is a fault. In the blend case the
// first vector exists and only the second is absent, so the two sources are told apart by their
// texts.
TEST(ClutAnimationTests, StartFaultsOnASourceWithoutRoom)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint32_t Flags;
        const char* Fault;
    };
    const FCase cases[] = {
        {ClutFade, ClutFlag::Output | ClutSourceRectangle,
         "a CLUT animation fills a first source it has no room for"},
        {ClutMatrixScale, ClutSourceValues, "a CLUT animation fills a first source it has no room for"},
        {ClutBlend, ClutFlag::First | ClutFlag::Output | (ClutSourceValues << 4),
         "a CLUT animation fills a second source it has no room for"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Fault);
        FBattleObjectsFixture fixture;
        FClutAnimationDesc desc;
        desc.Kind = c.Kind;
        desc.Flags = c.Flags;
        desc.Width = 2;
        desc.Rows = 1;
        FClutAnimation animation;
        fixture.Objects.StartClutAnimation(animation, desc);
        EXPECT_EQ(Fault(fixture.Objects), std::string(Prefix) + c.Fault);
        // The record is already marked active when its source fails, so a caller cannot take
        // Active as proof that start succeeded and has to look at the fault.
        EXPECT_EQ(animation.Active, 1);
        // In the rectangle case this shows that the room is checked before the host is asked to
        // read.
        EXPECT_TRUE(fixture.Host.CallsOf(25).empty());
    }
    // An even kind drops its second source: nothing to find room for.
    FBattleObjectsFixture fixture;
    FClutAnimationDesc desc;
    desc.Kind = ClutFade;
    desc.Flags = ClutFlag::First | ClutFlag::Output | (ClutSourceValues << 4);
    FClutAnimation animation;
    fixture.Objects.StartClutAnimation(animation, desc);
    EXPECT_FALSE(fixture.Objects.HasFault());
}

// For matrix kinds a rectangle source reads the colour matrix instead of video memory, at column +
// 3 x row. From column 1 with width 2 the three rows read elements 1 and 2, 4 and 5, then 7 and 8.
// A values source gives one register to a whole row, chosen by the row plus y, modulo 3.
TEST(ClutAnimationTests, MatrixSourcesReadElementsAndRegistersByRow)
{
    FBattleObjectsFixture fixture;
    FBattleObjects& objects = fixture.Objects;
    // Element i holds 10 x i, so a value in the result tells which element it came from.
    for (std::size_t i = 0; i < 9; ++i)
        objects.ColourMatrix[i] = static_cast<std::int16_t>(10 * i);
    FClutAnimationDesc desc;
    desc.Kind = ClutMatrixBlend;
    desc.Flags = ClutFlag::First | ClutFlag::Second | ClutSourceRectangle | (ClutSourceValues << 4);
    desc.FirstSource = {1, 0, 0}; // elements from column 1, row 0
    desc.SecondSource = {-7, 8, 9};
    desc.Y = 1; // rows 0, 1, 2 take registers 1, 2, 0
    desc.Width = 2;
    desc.Rows = 3;
    FClutAnimation animation;
    objects.StartClutAnimation(animation, desc);
    EXPECT_FALSE(objects.HasFault());
    EXPECT_EQ(animation.FirstColours, (FColours{10, 20, 40, 50, 70, 80}));
    // The vectors are unsigned, so the register -7 is kept by its bit pattern 0xFFF9. Code that
    // does arithmetic on it has to read it back as signed.
    EXPECT_EQ(animation.SecondColours, (FColours{8, 8, 9, 9, 0xFFF9, 0xFFF9}));

    // Width 0 is 256 columns: 65,536 registers, written only inside the vector.
    FClutAnimation wide;
    desc.Kind = ClutMatrixScale;
    desc.Flags = ClutFlag::First | ClutSourceValues;
    desc.FirstSource = {1, 2, 3};
    desc.Y = 0;
    desc.Width = 0;
    desc.Rows = 0;
    objects.StartClutAnimation(wide, desc);
    ASSERT_EQ(wide.FirstColours.size(), 65536u);
    // Index 256 is the first colour of row 1, which takes the second register. With 256 columns, a
    // row stride cut to 8 bits would be 0 and break this.
    EXPECT_EQ(wide.FirstColours[256], 2);
    EXPECT_EQ(wide.FirstColours.back(), 1); // row 255: register 0
}

// The first case begins inside the matrix at column 2, row 2, element 8, and leaves it with its
// second column: 3 + 3 x 2 = 9. In the second case y -1 with row 0 leaves -1, which picks none of
// the three values.
TEST(ClutAnimationTests, MatrixSourceFaults)
{
    struct FCase
    {
        std::uint8_t Source;
        std::array<std::int16_t, 3> Values;
        std::int16_t Y;
        const char* Fault;
    };
    const FCase cases[] = {
        {ClutSourceRectangle,
         {2, 2, 0},
         0,
         "a CLUT animation reaches the colour matrix's element 9, past its nine"},
        {ClutSourceValues,
         {1, 2, 3},
         -1,
         "a CLUT animation fills a matrix row with a stale register's colour"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Fault);
        FBattleObjectsFixture fixture;
        FClutAnimationDesc desc;
        desc.Kind = ClutMatrixScale;
        desc.Flags = ClutFlag::First | c.Source;
        desc.FirstSource = c.Values;
        desc.Y = c.Y;
        desc.Width = 2;
        desc.Rows = 1;
        FClutAnimation animation;
        fixture.Objects.StartClutAnimation(animation, desc);
        EXPECT_EQ(Fault(fixture.Objects), std::string(Prefix) + c.Fault);
    }
}

// The range is checked on the element number, so row 3 fails as 9 and column -1 as -1. The result
// is a pointer into the live matrix, or null once the fault is set, so a caller has to test it
// before use.
TEST(ClutAnimationTests, ColourMatrixElementIsNumberColumnPlusThreeRows)
{
    struct FCase
    {
        std::int32_t Column;
        std::int32_t Row;
        // Used only by the cases without a fault; the other cases leave the element unread.
        std::int32_t Number; // -1 with a fault naming Fault
        const char* Fault;
    };
    const FCase cases[] = {
        {2, 2, 8, nullptr},
        {0, 0, 0, nullptr},
        {0, 3, -1, "a CLUT animation reaches the colour matrix's element 9, past its nine"},
        {-1, 0, -1, "a CLUT animation reaches the colour matrix's element -1, past its nine"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Column << ", " << c.Row);
        FBattleObjectsFixture fixture;
        const std::int16_t* element = fixture.Objects.ColourMatrixElement(c.Column, c.Row);
        if (c.Fault == nullptr)
        {
            EXPECT_EQ(element, &fixture.Objects.ColourMatrix[static_cast<std::size_t>(c.Number)]);
            EXPECT_FALSE(fixture.Objects.HasFault());
        }
        else
        {
            EXPECT_EQ(element, nullptr);
            EXPECT_EQ(Fault(fixture.Objects), std::string(Prefix) + c.Fault);
        }
    }
}

// A step adds speed x (1 + extra frames) to the phase and then derives the level. The rising curve
// is base + phase / divisor: with speed 4, one extra frame, divisor 2 and base 3, the phases 8, 16
// and 24 give 7, 11 and 15. The falling curve subtracts the quotient from the base instead: 20 - 4
// / 2 = 18.
TEST(ClutAnimationTests, LevelsFollowTheCurvesIn16Bits)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Curve;
        std::int16_t Divisor;
        std::int16_t Base;
        std::int16_t Speed;
        std::int32_t ExtraFrames;
        std::vector<std::int16_t> Levels;
    };
    // The cosine case moves a quarter turn a step, through phases 1024, 2048, 3072 and 4096, which
    // gives 16 + 16 times the cosine. The floor curve is 32 - phase / divisor held at the base:
    // 24, 16, then 8 raised to 10. When the phase wraps to -25,536 the subtraction becomes an
    // addition, 32 + 25,536 = 25,568, and nothing caps it from above.
    const FCase cases[] = {
        {"cosine", 0, 256, 0, 1024, 0, {16, 0, 16, 32}},
        {"rising", 1, 1, 0, 4, 0, {4, 8, 12, 16, 20, 24, 28, 32}},
        {"rising, extra frames", 1, 2, 3, 4, 1, {7, 11, 15}},
        {"falling", 2, 2, 20, 4, 0, {18, 16, 14}},
        {"floor", 3, 1, 10, 8, 0, {24, 16, 10, 10, 10}},
        {"floor, phase wrapping", 3, 1, 0, 20000, 0, {0, 25568}}, // 40,000 is -25,536 in 16 bits
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture fixture;
        FBattleObject object;
        FClutAnimationDesc desc;
        desc.Kind = ClutFade;
        desc.Flags = ClutFlag::First | ClutFlag::Output | ClutSourceValues;
        desc.FirstSource = {31, 31, 31};
        desc.Width = 2;
        desc.Rows = 1;
        desc.Curve = c.Curve;
        desc.Divisor = c.Divisor;
        desc.BaseLevel = c.Base;
        desc.Speed = c.Speed;
        FClutAnimation animation;
        fixture.Objects.StartClutAnimation(animation, desc);
        std::vector<std::int16_t> levels;
        // The number of expected levels sets the number of steps. The first rising case stops at
        // level 32, the last one at which the animation is still active.
        for (std::size_t i = 0; i < c.Levels.size(); ++i)
        {
            fixture.Objects.StepClutAnimations(object, animation, c.ExtraFrames);
            levels.push_back(animation.LastLevel);
        }
        EXPECT_EQ(levels, c.Levels);
        EXPECT_EQ(animation.Active, 1);
        EXPECT_FALSE(fixture.Objects.HasFault());
    }
}

// At speed 4 the eighth step reaches level 32 and the ninth would pass it. That step ends the
// animation: it uploads the kept first colours, clears Active and gives up the vectors.
TEST(ClutAnimationTests, RisingCurveEndsOnTheNinthStepWritingTheFirstColoursBack)
{
    FBattleObjectsFixture fixture;
    const FColours palette{0, 0x7FFF, 0x8000 | 31, 0x0421};
    PutRow(fixture.Host.Vram, 64, 480, palette);
    FClutAnimationDesc desc = PaletteDesc(ClutFade, 64, 480, 4);
    desc.Curve = 1;
    desc.BaseLevel = 0;
    desc.Speed = 4;
    FBattleObject object;
    FClutAnimation animation;
    fixture.Objects.StartClutAnimation(animation, desc);

    fixture.Objects.StepClutAnimations(object, animation, 0);
    FColours scaled(4);
    ScaleClutColours(palette, 4, scaled);
    EXPECT_EQ(ReadRow(fixture.Host.Vram, 64, 480, 4), scaled);
    // Makes sure that level 4 changes this palette at all; otherwise the write-back checked below
    // could pass without anything being restored.
    EXPECT_NE(scaled, palette);
    for (int step = 2; step <= 8; ++step)
        fixture.Objects.StepClutAnimations(object, animation, 0);
    EXPECT_EQ(animation.Active, 1);
    EXPECT_EQ(animation.LastLevel, 32);

    // Level 32 has just been written, so the row is spoiled by hand. Only an upload made by the
    // ninth step can bring the palette back.
    PutRow(fixture.Host.Vram, 64, 480, {9, 9, 9, 9});
    fixture.Objects.StepClutAnimations(object, animation, 0);
    EXPECT_EQ(animation.Active, 0);
    EXPECT_EQ(ReadRow(fixture.Host.Vram, 64, 480, 4), palette);
    // Eight uploads for the levels and one for the write-back.
    EXPECT_EQ(fixture.Host.CallsOf(26).size(), 9u);
    EXPECT_EQ(fixture.Host.CallsOf(26).back().Args, (std::vector<std::int64_t>{64, 480, 4, 1}));
    EXPECT_EQ(animation.HasFirst + animation.HasSecond + animation.HasOutput, 0);
    EXPECT_TRUE(animation.FirstColours.empty());
    EXPECT_TRUE(animation.OutputColours.empty());
    EXPECT_FALSE(fixture.Objects.HasFault());
}

// The divisor is not checked at start, only when a step needs it. Speed 5 would show in the phase
// if the phase were stored before the division, so the equal record proves that the fault comes
// first and nothing is uploaded.
TEST(ClutAnimationTests, ZeroDivisorFaultsAndLeavesTheAnimation)
{
    FBattleObjectsFixture fixture;
    FClutAnimationDesc desc = PaletteDesc(ClutFade, 0, 480, 2);
    desc.Divisor = 0;
    desc.Speed = 5;
    FBattleObject object;
    FClutAnimation animation;
    fixture.Objects.StartClutAnimation(animation, desc);
    const FClutAnimation before = animation;
    fixture.Objects.StepClutAnimations(object, animation, 0);
    EXPECT_EQ(Fault(fixture.Objects),
              std::string(Prefix) + "a model's arithmetic divides by zero, which stops the original");
    EXPECT_EQ(animation, before);
    EXPECT_TRUE(fixture.Host.CallsOf(26).empty());
}

// The upload is skipped when the level equals the last one. The levels 24, 16 and 10 upload, the
// two repeats of 10 do not.
TEST(ClutAnimationTests, UnchangedLevelUploadsNothing)
{
    FBattleObjectsFixture fixture;
    FClutAnimationDesc desc = PaletteDesc(ClutFade, 0, 480, 2);
    desc.Curve = 3;
    desc.BaseLevel = 10;
    desc.Speed = 8; // 24, 16, 10, 10, 10
    FBattleObject object;
    FClutAnimation animation;
    fixture.Objects.StartClutAnimation(animation, desc);
    for (int step = 0; step < 5; ++step)
        fixture.Objects.StepClutAnimations(object, animation, 0);
    EXPECT_EQ(fixture.Host.CallsOf(26).size(), 3u);
    // The phase goes on by 8 in the steps that upload nothing, 5 x 8 = 40, so a held level does
    // not stop the clock.
    EXPECT_EQ(animation.Phase, 40);
}

// The link decides where a result goes: none uploads it, an index feeds that entry of the object's
// list, and the scene link feeds the scene's animation. An index past the list drops the result
// without a fault or an upload, but the step still fills its own output.
TEST(ClutAnimationTests, VramKindsUploadWithoutALinkAndFeedOtherwise)
{
    const FColours palette{0x7FFF, 0x1234, 0x8421, 0};
    const FColours towards{0, 0x7C00, 0x001F, 0x03E0};
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::int16_t Link;
        bool Uploads;
        bool FeedsListEntry1;
        bool FeedsScene;
    };
    const FCase cases[] = {
        {"fade, no link", ClutFade, ClutLinkNone, true, false, false},
        {"blend, no link", ClutBlend, ClutLinkNone, true, false, false},
        {"fade into entry 1", ClutFade, 1, false, true, false},
        {"blend into the scene", ClutBlend, ClutLinkScene, false, false, true},
        {"link past the list", ClutFade, 2, false, false, false},
        {"link far past the list", ClutBlend, 32767, false, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture fixture;
        FBattleObjects& objects = fixture.Objects;
        PutRow(fixture.Host.Vram, 32, 490, palette);
        PutRow(fixture.Host.Vram, 32, 491, towards);
        FClutAnimationDesc desc = PaletteDesc(c.Kind, 32, 490, 4);
        desc.Link = c.Link;
        if (c.Kind == ClutBlend)
        {
            desc.Flags |= ClutFlag::Second | (ClutSourceRectangle << 4);
            desc.SecondSource = {32, 491, 0};
        }
        FBattleObject object;
        // Two entries make 1 the last index and 2 the first one past the list. The size has to be
        // settled before the step, which works on a reference into this vector.
        object.ClutAnimations.resize(2);
        objects.StartClutAnimation(object.ClutAnimations[0], desc);
        // Both possible targets cover the same rectangle as the source, so a feed replaces their
        // four black colours completely and the result can be compared whole.
        object.ClutAnimations[1] = Running(ClutFade, 32, 490, 4, 1, FColours(4, 0));
        objects.SceneClutAnimation = Running(ClutBlend, 32, 490, 4, 1, FColours(4, 0), FColours(4, 0));
        // Copies taken before the step, so a target that is not linked can be shown to be
        // untouched in all its fields, including the fed mark.
        const FClutAnimation listBefore = object.ClutAnimations[1];
        const FClutAnimation sceneBefore = objects.SceneClutAnimation;

        objects.StepClutAnimations(object, object.ClutAnimations[0], 0);
        EXPECT_FALSE(objects.HasFault());
        FColours expected(4);
        // The expected colours come from the same fade functions at level 16. The blend passes the
        // second source before the first; at other levels than the middle, swapping them would
        // give quite different colours.
        if (c.Kind == ClutFade)
            ScaleClutColours(palette, 16, expected);
        else
            BlendClutTowards(towards, palette, 16, expected);
        EXPECT_EQ(object.ClutAnimations[0].OutputColours, expected);
        EXPECT_EQ(ReadRow(fixture.Host.Vram, 32, 490, 4), c.Uploads ? expected : palette);
        EXPECT_EQ(fixture.Host.CallsOf(26).size(), c.Uploads ? 1u : 0u);
        if (c.FeedsListEntry1)
        {
            EXPECT_EQ(object.ClutAnimations[1].FirstColours, expected);
            EXPECT_EQ(object.ClutAnimations[1].Fed, 1);
        }
        else
            EXPECT_EQ(object.ClutAnimations[1], listBefore);
        if (c.FeedsScene)
        {
            EXPECT_EQ(objects.SceneClutAnimation.FirstColours, expected);
            EXPECT_EQ(objects.SceneClutAnimation.Fed, 1);
        }
        else
            EXPECT_EQ(objects.SceneClutAnimation, sceneBefore);
    }
}

// Matrix kinds put their result into the shared colour matrix, not into an output vector, and
// upload nothing. Level 15 is used because it leaves remainders, so rounding shows: -100 x 15 / 32
// is -46.875 and becomes -46, while 200 gives 93.75 and becomes 93.
TEST(ClutAnimationTests, MatrixKindsWriteTheColourMatrix)
{
    FBattleObjectsFixture fixture;
    FBattleObjects& objects = fixture.Objects;
    for (std::size_t i = 0; i < 9; ++i)
        objects.ColourMatrix[i] = static_cast<std::int16_t>(10 * i);
    FBattleObject object;

    // Kind 4: registers -100 (row 0) and 200 (row 1) times 15 / 32, toward zero.
    FClutAnimationDesc scale;
    scale.Kind = ClutMatrixScale;
    scale.Flags = ClutFlag::First | ClutSourceValues;
    // With two rows from y 0 only the first two registers are used. The 7 would show up in row 2
    // if a row too many were written.
    scale.FirstSource = {-100, 200, 7};
    scale.Width = 3;
    scale.Rows = 2;
    scale.Divisor = 1;
    scale.BaseLevel = 15;
    scale.Curve = 2;
    FClutAnimation scaling;
    objects.StartClutAnimation(scaling, scale);
    objects.StepClutAnimations(object, scaling, 0);
    EXPECT_EQ(objects.ColourMatrix, (std::array<std::int16_t, 9>{-46, -46, -46, 93, 93, 93, 60, 70, 80}));

    // Kind 5: from the elements of row 2 (second) towards the register -64 (first) by 15 / 32.
    FClutAnimationDesc blend = scale;
    blend.Kind = ClutMatrixBlend;
    blend.Flags = ClutFlag::First | ClutFlag::Second | ClutSourceValues | (ClutSourceRectangle << 4);
    blend.FirstSource = {0, 0, -64}; // row 0 at y 2 takes register 2
    // The blend reads row 2 of the matrix and also writes row 2. That works because start copies
    // 60, 70 and 80 into the record, so a write cannot change what is still to be blended.
    blend.SecondSource = {0, 2, 0};
    blend.Y = 2;
    blend.Rows = 1;
    FClutAnimation blending;
    objects.StartClutAnimation(blending, blend);
    objects.StepClutAnimations(object, blending, 0);
    // 60 + (-124 x 15) / 32 = 60 - 58; 70 - 62; 80 - 67.
    EXPECT_EQ(objects.ColourMatrix, (std::array<std::int16_t, 9>{-46, -46, -46, 93, 93, 93, 2, 8, 13}));
    EXPECT_FALSE(objects.HasFault());
    EXPECT_TRUE(fixture.Host.CallsOf(26).empty());
}

// Start accepts these flags because no source kind is set, so nothing has to be filled. The lack
// of a vector is found only when a step needs it: both kinds of fade case lack one of the two
// vectors a fade uses, and the blends lack their second.
TEST(ClutAnimationTests, StepWithoutTheColoursItBlendsFaults)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::uint32_t Flags;
    };
    const FCase cases[] = {
        {"fade without output", ClutFade, ClutFlag::First},
        {"fade without first", ClutFade, ClutFlag::Output},
        {"blend without second", ClutBlend, ClutFlag::First | ClutFlag::Output},
        {"scale without first", ClutMatrixScale, ClutFlag::Second},
        {"matrix blend without second", ClutMatrixBlend, ClutFlag::First},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture fixture;
        // A uniform value that the blend would change, so a partly written matrix would be
        // noticed.
        fixture.Objects.ColourMatrix.fill(7);
        FClutAnimationDesc desc;
        desc.Kind = c.Kind;
        desc.Flags = c.Flags;
        desc.Width = 2;
        desc.Rows = 1;
        desc.Divisor = 1;
        desc.BaseLevel = 16;
        desc.Curve = 2;
        FBattleObject object;
        FClutAnimation animation;
        fixture.Objects.StartClutAnimation(animation, desc);
        fixture.Objects.StepClutAnimations(object, animation, 0);
        EXPECT_EQ(Fault(fixture.Objects),
                  std::string(Prefix) + "a CLUT animation steps without the colours it blends");
        // The fault does not end the animation; Active and the matrix stay as they were.
        EXPECT_EQ(animation.Active, 1);
        EXPECT_EQ(fixture.Objects.ColourMatrix, (std::array<std::int16_t, 9>{7, 7, 7, 7, 7, 7, 7, 7, 7}));
        EXPECT_TRUE(fixture.Host.CallsOf(26).empty());
    }
}

// The overlap is worked out in shared coordinates and then turned into an offset within each
// record. A source at x 0 to 3, y 0 to 1 meets a target at x 2 to 5, y 1 to 2 in columns 2 and 3
// of row 1, so output indices 6 and 7 land at target indices 0 and 1.
TEST(ClutAnimationTests, FeedCopiesTheOverlapOnly)
{
    FBattleObjectsFixture fixture;
    FBattleObject object;
    const FClutAnimation source = Running(ClutFade, 0, 0, 4, 2, FColours(8, 0), {}, {1, 2, 3, 4, 5, 6, 7, 8});

    // Touching along x: no overlap, not fed.
    FClutAnimation touching = Running(ClutFade, 4, 0, 4, 2, FColours(8, 0));
    fixture.Objects.FeedLinkedClutAnimation(object, source, touching);
    EXPECT_EQ(touching.Fed, 0);
    EXPECT_EQ(touching.FirstColours, FColours(8, 0));

    // Overlap of columns 2-3 and row 1 of the source, at the target's top left.
    FClutAnimation target = Running(ClutFade, 2, 1, 4, 2, FColours(8, 0));
    fixture.Objects.FeedLinkedClutAnimation(object, source, target);
    EXPECT_EQ(target.Fed, 1);
    EXPECT_EQ(target.FirstColours, (FColours{7, 8, 0, 0, 0, 0, 0, 0}));

    // A matrix target reads the matrix at the source's offsets.
    fixture.Objects.ColourMatrix = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    FClutAnimation matrixSource = Running(ClutMatrixScale, 1, 0, 2, 1, FColours(2, 0));
    // Set by hand, because a matrix target takes colours only from a source that carries this
    // mark; FeedFaults shows the refusal without it.
    matrixSource.MatrixFeed = 1;
    FClutAnimation matrixTarget = Running(ClutMatrixScale, 0, 0, 3, 1, FColours(3, 0));
    fixture.Objects.FeedLinkedClutAnimation(object, matrixSource, matrixTarget);
    // The overlap begins at the source's own first column, so elements 0 and 1 are read, 11 and
    // 12. Using the source's x of 1 as a matrix column would give 12 and 13.
    EXPECT_EQ(matrixTarget.FirstColours, (FColours{0, 11, 12}));
    EXPECT_FALSE(fixture.Objects.HasFault());
}

TEST(ClutAnimationTests, StageColoursSwitchCutsTheFeedToTheSourceOrLetsItSpill)
{
    // The source covers x 2-3 of a target of 14 colours at x 0: the overlap runs 12 colours from the
    // target's column 2. Past the source's output the spill list reads its second (none) and first colours,
    // then the later active entry's output, second and first colours (the inactive one is skipped), then 0.
    struct FCase
    {
        const char* Name;
        bool Absent;
        // The third fix switch. Without a switch table the feed behaves as if it were on, and the
        // absent case stores 0 here to show that the value is then not consulted.
        std::uint8_t Switch;
        FColours Written;
    };
    const FCase cases[] = {
        {"on", false, 1, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"absent", true, 0, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"off", false, 0, {0, 0, 1, 2, 11, 12, 21, 22, 31, 32, 41, 42, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture fixture;
        fixture.FixSwitches[2] = c.Switch;
        if (c.Absent)
            fixture.Objects.FixSwitches = nullptr;
        FBattleObject object;
        // The four entries are added before any reference is taken, since the feed below works on
        // two elements of this vector and a later growth could move them.
        object.ClutAnimations.push_back(Running(ClutFade, 0, 0, 14, 1, FColours(14, 0)));
        object.ClutAnimations.push_back(Running(ClutFade, 2, 0, 2, 1, {11, 12}, {}, {1, 2}));
        object.ClutAnimations.push_back(Running(ClutBlend, 9, 9, 2, 1, {41, 42}, {31, 32}, {21, 22}));
        object.ClutAnimations.push_back(Running(ClutBlend, 9, 9, 2, 1, {51, 52}, {61, 62}, {71, 72}));
        // Its colours 51 to 72 appear nowhere else, so reading an inactive entry by mistake would
        // be visible in the result.
        object.ClutAnimations.back().Active = 0;
        fixture.Objects.FeedLinkedClutAnimation(object, object.ClutAnimations[1], object.ClutAnimations[0]);
        EXPECT_FALSE(fixture.Objects.HasFault());
        EXPECT_EQ(object.ClutAnimations[0].FirstColours, c.Written);
        EXPECT_EQ(object.ClutAnimations[0].Fed, 1);
    }
}

// Once the rectangles overlap the target is marked fed, and only then are the colours looked at. A
// refused feed therefore leaves Fed at 1 with the first colours unchanged.
TEST(ClutAnimationTests, FeedFaults)
{
    const char* notHave = "a CLUT animation feeds one from colours or into a source it does not have";
    const char* past = "a CLUT animation feeds past the colours of the one it feeds";
    struct FCase
    {
        const char* Name;
        FClutAnimation Source;
        FClutAnimation Target;
        const char* Fault;
    };
    const FCase cases[] = {
        {"target without first", Running(ClutFade, 0, 0, 2, 1, {1, 1}, {}, {2, 2}),
         Running(ClutFade, 0, 0, 2, 1, {}), notHave},
        {"source without output", Running(ClutFade, 0, 0, 2, 1, {1, 1}),
         Running(ClutFade, 0, 0, 2, 1, {0, 0}), notHave},
        {"matrix target, no matrix feed", Running(ClutFade, 0, 0, 2, 1, {1, 1}, {}, {2, 2}),
         Running(ClutMatrixScale, 0, 0, 2, 1, {0, 0}), notHave},
        {"source wider than the target's colours",
         Running(ClutFade, 0, 0, 4, 1, {1, 1, 1, 1}, {}, {2, 2, 2, 2}), Running(ClutFade, 0, 0, 2, 1, {0, 0}),
         past},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture fixture;
        FBattleObject object;
        // A copy, since the feed writes to its target and the table's own record is needed for the
        // comparison afterwards.
        FClutAnimation target = c.Target;
        fixture.Objects.FeedLinkedClutAnimation(object, c.Source, target);
        EXPECT_EQ(Fault(fixture.Objects), std::string(Prefix) + c.Fault);
        EXPECT_EQ(target.Fed, 1);
        EXPECT_EQ(target.FirstColours, c.Target.FirstColours);
    }
}

// Stopping early restores the palette just as a finished rising curve does, from the colours read
// at start, and gives the vectors up.
TEST(ClutAnimationTests, StopWritesTheFirstColoursBack)
{
    FBattleObjectsFixture fixture;
    const FColours palette{0x7FFF, 0x03E0, 0x7C1F, 0x0001};
    PutRow(fixture.Host.Vram, 128, 500, palette);
    FBattleObject object;
    FClutAnimation animation;
    fixture.Objects.StartClutAnimation(animation, PaletteDesc(ClutFade, 128, 500, 4));
    fixture.Objects.StepClutAnimations(object, animation, 0);
    // Level 16 has to alter the row first, or the restore would prove nothing.
    EXPECT_NE(ReadRow(fixture.Host.Vram, 128, 500, 4), palette);

    fixture.Objects.StopClutAnimation(animation);
    EXPECT_EQ(ReadRow(fixture.Host.Vram, 128, 500, 4), palette);
    EXPECT_EQ(animation.Active, 0);
    EXPECT_EQ(animation.HasFirst + animation.HasSecond + animation.HasOutput, 0);
    EXPECT_TRUE(animation.FirstColours.empty());
    EXPECT_TRUE(animation.OutputColours.empty());

    // A stopped animation neither steps nor writes again.
    fixture.Objects.StopClutAnimation(animation);
    fixture.Objects.StepClutAnimations(object, animation, 0);
    // One upload from the first step and one from the first stop. The repeated stop matters
    // because the vectors are gone by then and there is nothing left to write back.
    EXPECT_EQ(fixture.Host.CallsOf(26).size(), 2u);
    EXPECT_FALSE(fixture.Objects.HasFault());
}

} // namespace
} // namespace Varnoth
