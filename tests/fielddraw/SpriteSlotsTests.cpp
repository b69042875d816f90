#include "core/fielddraw/SpriteSlots.h"

#include "core/graphics/SpriteFile.h"
#include "core/graphics/Vram.h"
#include "tests/support/fielddraw/SpriteCopyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int16_t CellsY = 512;
constexpr std::int16_t ClutX = 256;
constexpr std::int16_t ClutY = 512;

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

// A pool of three slots (cells at x 32 k, y 512; palettes at x 256, y 512 + k), the video memory it
// writes to and a source sprite of its own engine playing animation 1 of a map file.
struct FSlotFixture
{
    FSlotFixture()
    {
        SourceEngine.InitSprite(Source, &SourceFile, 0, 0, 0, 0, 0);
        SourceEngine.PlayAnimation(Source, 1);
        Source.Facing = 1024;
    }

    FSprite* Set(const FSpriteFile& file, std::uint32_t step, std::int32_t animation = 1, bool advance = true,
                 const FVramImage* place = nullptr, std::int32_t slot = 1)
    {
        return Slots.SetSlot(slot, &file, animation, Source, advance, 4096, step, nullptr, *Vram, place);
    }

    FSpriteFile SourceFile = Support::SteppingSpriteFile(3, 0x0100);
    FSpriteFile First = Support::SteppingSpriteFile(3, 0x0200);
    FSpriteFile Second = Support::SteppingSpriteFile(3, 0x0300);
    FSpriteEngine SourceEngine;
    FSprite Source;
    std::unique_ptr<FVram> Vram = std::make_unique<FVram>();
    FFieldSpriteSlots Slots{3, 0, CellsY, ClutX, ClutY};
};

// The copy takes one step (two waits of the engine's double-step tick) per new frame number, and only
// after a frame in which it was asked to run.
TEST(SpriteSlots, AdvancesOncePerFrameNumberAfterAFrameItRan)
{
    struct FCall
    {
        std::uint32_t Step;
        bool Advance;
        std::uint32_t StepCount;
    };
    const FCall calls[] = {
        {1, true, 2},  // a new file: advanced once at once
        {1, true, 2},  // the same frame again: not again
        {2, true, 4},  // the next frame
        {2, true, 4},  //
        {3, false, 6}, // still advanced: the frame before it ran
        {4, true, 6},  // the frame before did not run
        {5, true, 8},
    };
    FSlotFixture fixture;
    for (const FCall& call : calls)
    {
        SCOPED_TRACE(call.Step);
        FSprite* copy = fixture.Set(fixture.First, call.Step, 1, call.Advance);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->StepCount(), call.StepCount);
    }
}

TEST(SpriteSlots, RestartsWhenTheSourceStartsAnAnimationAgainOrAnotherIsAsked)
{
    struct FCase
    {
        const char* Name;
        bool SourceRestarts;
        std::int32_t Animation;
        std::uint32_t StepCount;
    };
    const FCase cases[] = {
        {"nothing changes", false, 1, 4},
        {"the source restarts its animation", true, 1, 0},
        {"another animation", false, 2, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSlotFixture fixture;
        ASSERT_NE(fixture.Set(fixture.First, 1), nullptr);
        if (c.SourceRestarts)
            fixture.SourceEngine.PlayAnimation(fixture.Source, 1);
        fixture.Source.Facing = 2048;
        FSprite* copy = fixture.Set(fixture.First, 2, c.Animation);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->StepCount(), c.StepCount);
        EXPECT_EQ(copy->AnimationNumber(), c.Animation);
        EXPECT_EQ(copy->Facing, 2048);
    }
}

TEST(SpriteSlots, ANewFileRebuildsTheCopyAndAdvancesItAtOnce)
{
    FSlotFixture fixture;
    ASSERT_NE(fixture.Set(fixture.First, 1), nullptr);
    ASSERT_NE(fixture.Set(fixture.First, 2), nullptr);
    // The same frame number: only the new file advances it.
    FSprite* copy = fixture.Set(fixture.Second, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->OwnFile, &fixture.Second);
    EXPECT_EQ(copy->StepCount(), 2u);
    EXPECT_EQ(copy->BuiltParts(), 1);
    // Slot 1's own places: its cells at (32, 512), its palette at (256, 513).
    EXPECT_EQ(TexelAt(*fixture.Vram, 32, CellsY), 0x0300);
    EXPECT_EQ(TexelAt(*fixture.Vram, 32, CellsY + 1), 0x0301);
    EXPECT_EQ(TexelAt(*fixture.Vram, ClutX, ClutY + 1), 0x8300);
}

TEST(SpriteSlots, APlaceGivenWithANewFileIsWrittenBeforeItsCellsAndOnlyThen)
{
    FSlotFixture fixture;
    FVramImage place;
    place.X = 100;
    place.Y = 700;
    place.Width = 4;
    place.Height = 4;
    place.Units.assign(16, 0x4444);

    FSprite* copy = fixture.Set(fixture.First, 1, 1, true, &place);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->ActiveBinding(), nullptr);
    EXPECT_EQ(copy->ActiveBinding()->CellAreaX, 100);
    EXPECT_EQ(copy->ActiveBinding()->CellAreaY, 700);
    // The cells over the place's image, which shows around them.
    EXPECT_EQ(TexelAt(*fixture.Vram, 100, 700), 0x0200);
    EXPECT_EQ(TexelAt(*fixture.Vram, 103, 703), 0x4444);
    // Nothing lands at the slot's own place.
    EXPECT_EQ(TexelAt(*fixture.Vram, 32, CellsY), 0);

    // The same file: the image is not written again.
    fixture.Vram->Texels[703 * VramWidth + 103] = 0;
    ASSERT_NE(fixture.Set(fixture.First, 2, 1, true, &place), nullptr);
    EXPECT_EQ(TexelAt(*fixture.Vram, 103, 703), 0);
    // Another file: it is.
    ASSERT_NE(fixture.Set(fixture.Second, 3, 1, true, &place), nullptr);
    EXPECT_EQ(TexelAt(*fixture.Vram, 103, 703), 0x4444);
    EXPECT_EQ(TexelAt(*fixture.Vram, 100, 700), 0x0300);
}

// A program that meets an event (a fault without events allowed) in its second frame's step.
TEST(SpriteSlots, AFaultAnswersNullUntilTheFileChangesOrTheSlotsAreReleased)
{
    FSlotFixture fixture;
    const FSpriteFile faulting =
        Support::ParsedSpriteFile(Support::SteppingSpriteSpec(3, 0x0500, {0x10, 0x31, 0x40}));
    EXPECT_NE(fixture.Set(faulting, 1), nullptr);
    EXPECT_EQ(fixture.Set(faulting, 2), nullptr);
    EXPECT_EQ(fixture.Slots.Engine.FaultCode, 0);
    EXPECT_EQ(fixture.Set(faulting, 3), nullptr);
    EXPECT_NE(fixture.Set(fixture.First, 3), nullptr);
    EXPECT_NE(fixture.Set(faulting, 4), nullptr);
    EXPECT_EQ(fixture.Set(faulting, 5), nullptr);
    // Other slots go on.
    EXPECT_NE(fixture.Set(fixture.First, 5, 1, true, nullptr, 0), nullptr);
    fixture.Slots.ReleaseAll();
    EXPECT_NE(fixture.Set(faulting, 6), nullptr);
}

TEST(SpriteSlots, TheCopyTakesTheSourcesPlaceScaleSpeedColourAndBlend)
{
    for (const std::int32_t scale : {4096, 1024})
    {
        SCOPED_TRACE(scale);
        FSlotFixture fixture;
        FSprite& source = fixture.Source;
        ASSERT_NE(fixture.Slots.SetSlot(0, &fixture.First, 1, source, true, scale, 1, nullptr, *fixture.Vram,
                                        nullptr),
                  nullptr);
        source.X = 0x00120000;
        source.Y = -0x00034000;
        source.Z = 0x7FFF0000;
        source.SpeedY = 0x5000;
        source.Floor = -12;
        source.Scale = 3072;
        source.AnimFlags = (source.AnimFlags & ~(0xFFFu << SpriteAnimFlags::DivisorShift)) |
                           (384u << SpriteAnimFlags::DivisorShift);
        source.Red = 10;
        source.Green = 20;
        source.Blue = 30;
        source.PrimitiveCode = 0x2E;
        source.Flags = (source.Flags & 0x1F) | (2u << SpriteFlags::BlendShift) |
                       (0x81u << SpriteFlags::HiddenGroupsShift) | 0x10000u;
        FSprite* copy = fixture.Slots.SetSlot(0, &fixture.First, 1, source, true, scale, 2, nullptr,
                                              *fixture.Vram, nullptr);
        ASSERT_NE(copy, nullptr);
        const std::uint32_t ownLowBits = copy->Flags & 0x1F;

        EXPECT_EQ(copy->X, source.X);
        EXPECT_EQ(copy->Y, source.Y);
        EXPECT_EQ(copy->Z, source.Z);
        EXPECT_EQ(copy->SpeedY, 0x5000);
        EXPECT_EQ(copy->Floor, -12);
        EXPECT_EQ(copy->Scale, scale == 4096 ? 3072 : 768);
        EXPECT_EQ(copy->Divisor(), 384);
        EXPECT_EQ(copy->Colour(), source.Colour());
        // The blend and hidden groups are the source's, the low bits its own, the bits above them too.
        EXPECT_EQ(copy->Flags & 0xFFE0, source.Flags & 0xFFE0);
        EXPECT_EQ(copy->Flags & 0x1F, ownLowBits);
        EXPECT_EQ(copy->Flags & 0x10000u, 0u);
        ASSERT_EQ(copy->BuiltParts(), 1);
        EXPECT_EQ(copy->Parts[0].Colour, source.Colour());
        EXPECT_EQ(copy->Parts[0].Texpage & 0x60, 1u << 5); // blend mode 2
    }
}

TEST(SpriteSlots, OutOfRangeSlotsAndMissingFilesGiveNoCopy)
{
    FSlotFixture fixture;
    for (const std::int32_t slot : {-1, 3, 1 << 30})
        EXPECT_EQ(fixture.Set(fixture.First, 1, 1, true, nullptr, slot), nullptr);
    EXPECT_EQ(
        fixture.Slots.SetSlot(0, nullptr, 0, fixture.Source, true, 4096, 1, nullptr, *fixture.Vram, nullptr),
        nullptr);
}

// --- The copy's drawing frame ----------------------------------------------------------------------------

// The source faces left with its offset (3, -2) in eighths at scale 3,072: (-18, -12); the copy's (1, 5) at
// 768: (1, 7), each truncated.
TEST(SpriteDrawingFrameCopy, ScalesTheRotationMovesByTheOffsetsAndDividesTheLastWord)
{
    FSprite source;
    source.OffsetX = 3;
    source.OffsetY = -2;
    source.Scale = 3072;
    source.BuildFlags = 3u << SpriteBuildFlags::OffsetShiftShift;
    source.AnimFlags = SpriteAnimFlags::FacingMirrored;
    FSprite copy;
    copy.OffsetX = 1;
    copy.OffsetY = 5;
    copy.Scale = 768;
    copy.BuildFlags = 3u << SpriteBuildFlags::OffsetShiftShift;

    FSpriteDrawRecord frame;
    frame.Transform.Matrix = {4096, 100, -200, 8, 4096, 12, -4096, 0, 2048};
    frame.Transform.Translation = {1000, -500, 7000};
    frame.DepthKey = 321;
    frame.Mode = 2;

    struct FCase
    {
        std::int32_t Scale;
        std::int32_t Value;
        std::array<std::int16_t, 9> Matrix;
        std::int32_t ExpectedValue;
    };
    const FCase cases[] = {
        {4096, 100, {4096, 100, -200, 8, 4096, 12, -4096, 0, 2048}, 100},
        {1024, 100, {1024, 25, -50, 2, 1024, 3, -1024, 0, 512}, 400},
        {2048, -3, {2048, 50, -100, 4, 2048, 6, -2048, 0, 1024}, -6},
        // The product wraps at 32 bits as the console's does: 0x100001 x 4,096 leaves 0x1000.
        {1024, 0x00100001, {1024, 25, -50, 2, 1024, 3, -1024, 0, 512}, 4},
        // A scale of 0 keeps the word.
        {0, 77, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 77},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Scale);
        frame.Value = c.Value;
        const FSpriteDrawRecord out = CopySpriteDrawingFrame(source, copy, frame, c.Scale);
        EXPECT_EQ(out.Transform.Matrix, c.Matrix);
        EXPECT_EQ(out.Transform.Translation, (FLongVector{1000 + 1 + 18, -500 + 7 + 12, 7000}));
        EXPECT_EQ(out.DepthKey, 321);
        EXPECT_EQ(out.Mode, 2);
        EXPECT_EQ(out.Value, c.ExpectedValue);
    }
}

} // namespace
} // namespace Varnoth
