// The field screen's fades and video-memory requests: the four fade starts and their gates, the fade
// step's clamps and retirement with "fix.slow_fades_rise_from_black" on and off, the scripts' colour fade,
// the kept area's write bounds, the backup's pairing, the uploads into the pixel buffer, the frame's
// emptying, and the light setup copied into a geometry state.
//
// Expected numbers are the fade rules worked by hand: 0xFF00 = 65,280 is 255.0, 0x10000 = 65,536 is
// 256.0, divisions truncate toward zero and a division by 0 gives -1 for a non-negative dividend and 1
// for a negative one.

#include "core/field/FieldScreen.h"

#include "core/graphics/GeometryState.h"
#include "core/graphics/ModelLightSetup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

constexpr std::int32_t Full = 0xFF00;
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();

// A fade entry of equal components and steps.
FFieldFade Grey(std::int32_t colour, std::int32_t step, std::int16_t frames, std::uint16_t mode, bool active)
{
    return {colour, colour, colour, step, step, step, mode, active, frames};
}

TEST(FieldScreenTest, TheFadeStartsSetEntryZeroOnlyWhenTheirGateAllows)
{
    // An entry 0 that the gated starts must leave alone.
    const FFieldFade marked = Grey(123, 45, 6, 1, false);
    struct FCase
    {
        const char* Name;
        bool FadedOut;
        std::function<void(FFieldScreen&)> Start;
        FFieldFade Expected;
        bool FadedOutAfter;
    };
    const std::vector<FCase> cases = {
        {"a fade-out while faded out does nothing", true, [](FFieldScreen& s) { s.StartFadeOut(30); }, marked,
         true},
        // 65,280 / 300 = 217.6.
        {"a fade-out over 300 frames", false, [](FFieldScreen& s) { s.StartFadeOut(300); },
         Grey(0, 217, 300, 2, true), true},
        {"a fade-out over 0 frames steps by -1", false, [](FFieldScreen& s) { s.StartFadeOut(0); },
         Grey(0, -1, 0, 2, true), true},
        {"a fade-in while not faded out does nothing", false, [](FFieldScreen& s) { s.StartFadeIn(30); },
         marked, false},
        // -65,536 / 300 = -218.45.
        {"a fade-in over 300 frames", true, [](FFieldScreen& s) { s.StartFadeIn(300); },
         Grey(Full, -218, 300, 2, true), false},
        {"a fade-in over 0 frames steps by 1", true, [](FFieldScreen& s) { s.StartFadeIn(0); },
         Grey(Full, 1, 0, 2, true), false},
        // The white fades ignore FadedOut, divide 256.0 and last one frame more.
        {"a white fade-out while faded out", true, [](FFieldScreen& s) { s.StartWhiteFadeOut(16); },
         Grey(0, 4096, 17, 1, true), true},
        {"a white fade-out over 0 frames", false, [](FFieldScreen& s) { s.StartWhiteFadeOut(0); },
         Grey(0, -1, 1, 1, true), false},
        {"a white fade-in while not faded out", false, [](FFieldScreen& s) { s.StartWhiteFadeIn(16); },
         Grey(Full, -4096, 17, 1, true), false},
        {"a white fade-in over 0 frames", true, [](FFieldScreen& s) { s.StartWhiteFadeIn(0); },
         Grey(Full, 1, 1, 1, true), true},
    };
    for (const FCase& test : cases)
    {
        FFieldScreen screen;
        screen.FadedOut = test.FadedOut;
        screen.Fades[0] = marked;
        test.Start(screen);
        EXPECT_EQ(screen.Fades[0], test.Expected) << test.Name;
        EXPECT_EQ(screen.FadedOut, test.FadedOutAfter) << test.Name;
        EXPECT_EQ(screen.Fades[1], FFieldFade{}) << test.Name;
    }
}

TEST(FieldScreenTest, TheFadeStepRetiresDarkEntriesUnlessTheSlowRiseKeepsThem)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FFieldScreen&)> Start;
        bool SlowRise;
        int Steps;
        FFieldFade Expected;
    };
    const auto fadeOut = [](std::int32_t frames)
    {
        return [frames](FFieldScreen& s)
        {
            s.FadedOut = false;
            s.StartFadeOut(frames);
        };
    };
    const auto fadeIn = [](std::int32_t frames)
    { return [frames](FFieldScreen& s) { s.StartFadeIn(frames); }; };
    const std::vector<FCase> cases = {
        // Steps of -1 are never applied: the first step retires the entry, still black-free.
        {"0 frames out, fix off", fadeOut(0), false, 1, Grey(0, -1, 0, 2, false)},
        {"0 frames out, fix on", fadeOut(0), true, 1, Grey(0, -1, 0, 2, false)},
        // 217 is below 1.0: retired after its first step, the screen never darkens.
        {"300 frames out, fix off", fadeOut(300), false, 1, Grey(217, 217, 0, 2, false)},
        {"300 frames out, fix on, first step", fadeOut(300), true, 1, Grey(217, 217, 299, 2, true)},
        // 300 x 217 = 65,100 (254.3); then held, faded out, with no frames left.
        {"300 frames out, fix on, done", fadeOut(300), true, 300, Grey(65100, 217, 0, 2, true)},
        {"300 frames out, fix on, held", fadeOut(300), true, 302, Grey(65100, 217, 0, 2, true)},
        // 65,280 / 16 = 4,080 reaches 255.0 exactly.
        {"16 frames out", fadeOut(16), false, 16, Grey(Full, 4080, 0, 2, true)},
        // 65,280 - 298 x 218 = 316; one step more gives 98, below 1.0, falling: retired with the fix too.
        {"300 frames in, fix off, 298 steps", fadeIn(300), false, 298, Grey(316, -218, 2, 2, true)},
        {"300 frames in, fix off, 299 steps", fadeIn(300), false, 299, Grey(98, -218, 0, 2, false)},
        {"300 frames in, fix on, 299 steps", fadeIn(300), true, 299, Grey(98, -218, 0, 2, false)},
        // A fade-in over 0 frames never steps: the screen stays black.
        {"0 frames in", fadeIn(0), false, 3, Grey(Full, 1, 0, 2, true)},
        // 65,280 - 65,536 clamps to 0.
        {"1 frame in", fadeIn(1), false, 1, Grey(0, -65536, 0, 2, false)},
        // 16 x 4,096 = 65,536 clamps to 255.0 with a frame left; held (FadedOut stays set).
        {"white out 16, 16 steps", [](FFieldScreen& s) { s.StartWhiteFadeOut(16); }, false, 16,
         Grey(Full, 4096, 1, 1, true)},
        {"white out 16, 18 steps", [](FFieldScreen& s) { s.StartWhiteFadeOut(16); }, false, 18,
         Grey(Full, 4096, 0, 1, true)},
        // 65,280 - 65,536 clamps to 0 with a frame left; falling, so retired.
        {"white in 16, 16 steps", [](FFieldScreen& s) { s.StartWhiteFadeIn(16); }, true, 16,
         Grey(0, -4096, 0, 1, false)},
    };
    for (const FCase& test : cases)
    {
        FFieldScreen screen;
        test.Start(screen);
        for (int step = 0; step < test.Steps; ++step)
            screen.StepFades(test.SlowRise);
        EXPECT_EQ(screen.Fades[0], test.Expected) << test.Name;
    }
}

TEST(FieldScreenTest, AStepClampsEachComponentBelowZeroAndAt256)
{
    struct FCase
    {
        std::int32_t Colour;
        std::int32_t Step;
        std::int32_t Expected;
    };
    const std::vector<FCase> cases = {
        {Full, 0xFF, 0xFFFF},                                          // below 256.0 stands
        {Full, 0x100, Full},                                           // 256.0 comes back to 255.0
        {0, 0x7FFFFFFF, Full}, {0x100, -0x101, 0}, {0x7FFFFFFF, 1, 0}, // the sum wraps negative
        {Min32, -1, Full},                                             // and positive
    };
    for (const FCase& test : cases)
    {
        FFieldScreen screen;
        // Entry 1, with green and blue at 128.0 so that the entry stays lit.
        screen.Fades[1] = {test.Colour, 0x8000, 0x8000, test.Step, 0, 0, 2, true, 5};
        screen.StepFades(false);
        const FFieldFade expected{test.Expected, 0x8000, 0x8000, test.Step, 0, 0, 2, true, 4};
        EXPECT_EQ(screen.Fades[1], expected) << test.Colour << " + " << test.Step;
    }
}

TEST(FieldScreenTest, TheScriptsColourFadeStepsTowardItsTarget)
{
    struct FCase
    {
        const char* Name;
        std::array<std::int32_t, 3> Current;
        std::array<std::uint8_t, 3> Target;
        std::int32_t Frames;
        std::array<std::int32_t, 3> Steps;
    };
    const std::vector<FCase> cases = {
        // 65,280 / 4, 32,768 / 4, 0 / 4.
        {"from black", {0, 0, 0}, {255, 128, 0}, 4, {16320, 8192, 0}},
        // -65,280 / 3; -21,845.3 and -0.3 truncate toward zero.
        {"toward black", {Full, 0x5555, 1}, {0, 0, 0}, 3, {-21760, -7281, 0}},
        // With 0 frames: +1 below the current value, -1 at or above it.
        {"0 frames", {0x100, 0x100, 0x100}, {0, 1, 2}, 0, {1, -1, -1}},
        // 0 - INT32_MIN wraps to INT32_MIN, which divided by -1 stays itself; 256 / -1.
        {"the most negative difference", {Min32, 0, Min32}, {0, 1, 0}, -1, {Min32, -256, Min32}},
    };
    for (const FCase& test : cases)
    {
        FFieldFade fade{test.Current[0], test.Current[1], test.Current[2], 7, 7, 7, 2, false, 0};
        fade.Start(test.Target, test.Frames, 1);
        const FFieldFade expected{test.Current[0],
                                  test.Current[1],
                                  test.Current[2],
                                  test.Steps[0],
                                  test.Steps[1],
                                  test.Steps[2],
                                  1,
                                  true,
                                  static_cast<std::int16_t>(test.Frames)};
        EXPECT_EQ(fade, expected) << test.Name;
    }
}

TEST(FieldScreenTest, ResetAndColourReadTheEntry)
{
    FFieldFade fade{0x12345, 0xFFFF, 0x1FF, 9, 10, 11, 1, true, 8};
    // The integer parts as bytes: 0x123 keeps its low byte.
    EXPECT_EQ(fade.Colour(), (std::array<std::uint8_t, 3>{0x23, 0xFF, 0x01}));
    fade.Reset();
    // The green and blue steps stay.
    EXPECT_EQ(fade, (FFieldFade{0, 0, 0, 0, 10, 11, 2, false, 0}));
}

TEST(FieldScreenTest, AWriteShowsTheBlendOnlyWhenItReachesTheKeptArea)
{
    struct FCase
    {
        const char* Name;
        FVramRect Rect;
        bool Hidden;
    };
    const std::vector<FCase> cases = {
        {"ending at x 704", {600, 300, 104, 10}, true},
        {"ending at x 705", {600, 300, 105, 10}, false},
        {"starting at x 1,023", {1023, 300, 1, 10}, false},
        {"starting at x 1,024", {1024, 300, 1, 10}, true},
        {"no width", {800, 300, 0, 10}, true},
        {"a negative width", {900, 300, -5, 10}, true},
        {"no height", {800, 300, 10, 0}, true},
        {"starting at row 479", {800, 479, 10, 1}, false},
        {"starting at row 480", {800, 480, 10, 1}, true},
        {"ending at row 256", {800, 200, 10, 56}, true},
        {"ending at row 257", {800, 200, 10, 57}, false},
        {"the kept area itself", KeptPictureRect, false},
        {"the whole video memory", {0, 0, 1024, 512}, false},
    };
    for (const FCase& test : cases)
    {
        FFieldScreen screen;
        screen.NoteVramWrite(test.Rect);
        EXPECT_EQ(screen.BlendHidden, test.Hidden) << test.Name;
    }
}

TEST(FieldScreenTest, EachBackupPairsWithAtMostOneRestore)
{
    FVramRequest save;
    save.Kind = 3;
    save.X = 960;
    save.Y = 256;
    save.Width = 64;
    save.Height = 256;
    save.Brightness = 128;
    FVramRequest restore = save;
    restore.Kind = 4;

    struct FCase
    {
        const char* Name;
        std::string Calls; // b a backup, r a restore
        std::vector<FVramRequest> Requests;
        bool Held;
    };
    const std::vector<FCase> cases = {
        {"two backups queue one save", "bb", {save}, true},
        {"a restore without a backup queues nothing", "r", {}, false},
        {"a backup and two restores", "brr", {save, restore}, false},
        {"a backup again after the restore", "brb", {save, restore, save}, true},
    };
    for (const FCase& test : cases)
    {
        FFieldScreen screen;
        for (const char call : test.Calls)
        {
            if (call == 'b')
                screen.QueueVramBackup();
            else
                screen.QueueVramRestore();
        }
        EXPECT_EQ(screen.Requests, test.Requests) << test.Name;
        EXPECT_EQ(screen.VramBackupHeld, test.Held) << test.Name;
        EXPECT_TRUE(screen.LateRequests.empty()) << test.Name;
    }
}

TEST(FieldScreenTest, UploadsTakeTheirTexelsFromWhereThePixelBufferEnded)
{
    FFieldScreen screen;
    FVramImage first;
    first.X = 0;
    first.Y = 0;
    first.Width = 3;
    first.Height = 1;
    first.Units = {5, 6, 7};
    FVramImage second;
    second.X = 704;
    second.Y = 256;
    second.Width = 2;
    second.Height = 2;
    second.Units = {1, 2, 3, 4};

    screen.QueueImageUpload(first);
    EXPECT_TRUE(screen.BlendHidden); // far from the kept area
    screen.QueueImageUpload(second);
    EXPECT_FALSE(screen.BlendHidden); // x 704 + 2 reaches it

    FVramRequest expectedFirst;
    expectedFirst.Kind = 2;
    expectedFirst.Width = 3;
    expectedFirst.Height = 1;
    expectedFirst.Offset = 0;
    FVramRequest expectedSecond;
    expectedSecond.Kind = 2;
    expectedSecond.X = 704;
    expectedSecond.Y = 256;
    expectedSecond.Width = 2;
    expectedSecond.Height = 2;
    expectedSecond.Offset = 3;
    EXPECT_EQ(screen.Requests, (std::vector<FVramRequest>{expectedFirst, expectedSecond}));
    EXPECT_EQ(screen.PixelBuffer, (std::vector<std::uint16_t>{5, 6, 7, 1, 2, 3, 4}));
}

TEST(FieldScreenTest, BeginFrameEmptiesOnlyTheFramesQueues)
{
    FFieldScreen screen;
    screen.LateRequests.resize(2);
    screen.Requests.resize(3);
    screen.PixelBuffer = {1, 2};
    screen.Markers.resize(4);
    screen.RowFadeDrawn = true;
    // What lives longer than a frame stays.
    screen.LineScrollRequests.resize(1);
    screen.RowFadePending = true;
    screen.VramBackupHeld = true;
    screen.TextureRefreshCount = 9;

    FFieldScreen expected = screen;
    expected.LateRequests.clear();
    expected.Requests.clear();
    expected.PixelBuffer.clear();
    expected.Markers.clear();
    expected.RowFadeDrawn = false;

    screen.BeginFrame();
    EXPECT_EQ(screen, expected);
}

TEST(FieldScreenTest, ATextureRefreshCountsAndClearsTheEntryCopy)
{
    FFieldScreen screen;
    screen.EntryCopyFlag = 1;
    screen.TextureRefreshCount = 0xFFFFFFFFu;
    screen.RequestTextureRefresh();
    EXPECT_EQ(screen.TextureRefreshCount, 0u);
    EXPECT_EQ(screen.EntryCopyFlag, 0u);
}

TEST(FieldScreenTest, TheLightSetupGivesTheGeometryItsColoursOnly)
{
    FGeometryState geometry;
    geometry.LightMatrix.Matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    geometry.ColourMatrix.Translation = {11, 12, 13};
    geometry.Transform.Translation = {1, 2, 3};
    geometry.ProjectionDistance = 300;

    DefaultFieldLightSetup().CopyTo(geometry);
    // Back colour 30 x 16 = 480; grey 2,048 in light 0's column.
    EXPECT_EQ(geometry.BackColour, (std::array<std::int32_t, 3>{480, 480, 480}));
    EXPECT_EQ(geometry.ColourMatrix.Matrix,
              (std::array<std::int16_t, 9>{2048, 0, 0, 2048, 0, 0, 2048, 0, 0}));
    EXPECT_EQ(geometry.ColourMatrix.Translation, (FLongVector{11, 12, 13}));
    EXPECT_EQ(geometry.LightMatrix.Matrix, (std::array<std::int16_t, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(geometry.Transform.Translation, (FLongVector{1, 2, 3}));
    EXPECT_EQ(geometry.ProjectionDistance, 300);

    FModelLightSetup bright;
    bright.BackColour = {255, 0, 1};
    bright.CopyTo(geometry);
    EXPECT_EQ(geometry.BackColour, (std::array<std::int32_t, 3>{4080, 0, 16}));
}

} // namespace
} // namespace Varnoth
