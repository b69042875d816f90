// The picture's place in the window (aspect areas, integer scaling), the fits of a source into a target
// rectangle, the compass span, the speed badge's square, and the overlays' order: the picture below
// first, then their own list.

#include "Private/Rendering/RenderResources.h"
#include "Private/Rendering/ScreenPictures.h"
#include "core/graphics/DrawList.h"
#include "core/settings/GameSettings.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Gpu::FIntPoint;
using Gpu::FIntRect;

// Aspect 0 takes the whole window, 1 a 16:9 area and 2 a 4:3 area. The other fields keep their
// defaults, as the window's size reaches PlacePictureInWindow through its own arguments.
FPictureSettings Display(std::uint8_t aspect, bool integerScaling)
{
    FPictureSettings settings;
    settings.Aspect = aspect;
    settings.IntegerScaling = integerScaling;
    return settings;
}

TEST(PictureSettings, CopiesTheDisplayBlockOfTheGameSettings)
{
    FGameSettings game;
    game.WindowWidth = 1280;
    game.WindowHeight = 720;
    game.Aspect = 2;
    game.PauseInBackground = 1;
    game.SoundInBackground = 1;
    game.FullScreen = 1;
    game.CrtFilter = 3;
    game.CrtScanlines = 1;
    game.CrtMask = 2;
    game.CrtMaskStrength = 3;
    // From CrtSharpness to CrtVignette the values run from 4 to 9, so a field copied from its
    // neighbour in that run would show.
    game.CrtMaskSize = 1;
    game.CrtSharpness = 4;
    game.CrtColorBleed = 5;
    game.CrtGlow = 6;
    game.CrtCurvature = 7;
    game.CrtCorners = 8;
    game.CrtVignette = 9;
    // Set as a number here but read back as a truth value, hence EXPECT_TRUE below.
    game.IntegerScaling = 1;
    const FPictureSettings s = PictureSettingsOf(game);
    EXPECT_EQ(s.WindowWidth, 1280);
    EXPECT_EQ(s.WindowHeight, 720);
    EXPECT_EQ(s.Aspect, 2);
    EXPECT_EQ(s.PauseInBackground, 1);
    EXPECT_EQ(s.SoundInBackground, 1);
    EXPECT_EQ(s.FullScreen, 1);
    EXPECT_EQ(s.CrtFilter, 3);
    EXPECT_EQ(s.CrtScanlines, 1);
    EXPECT_EQ(s.CrtMask, 2);
    EXPECT_EQ(s.CrtMaskStrength, 3);
    EXPECT_EQ(s.CrtMaskSize, 1);
    EXPECT_EQ(s.CrtSharpness, 4);
    EXPECT_EQ(s.CrtColorBleed, 5);
    EXPECT_EQ(s.CrtGlow, 6);
    EXPECT_EQ(s.CrtCurvature, 7);
    EXPECT_EQ(s.CrtCorners, 8);
    EXPECT_EQ(s.CrtVignette, 9);
    EXPECT_TRUE(s.IntegerScaling);
}

TEST(PlacePictureInWindow, TheCases)
{
    struct FRow
    {
        std::int32_t W, H;
        std::uint8_t Aspect;
        bool Integer;
        FIntPoint Picture;
        // In the order X, Y, Width, Height, Scale. Scale is the integer factor, and 0 means that
        // none was applied and the placement is the plain aspect area.
        FPicturePlacement Expected;
        const char* Why;
    };
    // In the first row the 4:3 area of 1920 x 1080 is 1440 x 1080, and the factor is the smaller
    // of 1440 / 320 and 1080 / 224, both truncated to 4. The width is exact at 1280; the height
    // grows from 896 to 960 to keep 4:3, and halving what is left gives 320 and 60. In the second
    // the height is exact: 896 * 16 / 9 truncates to 1592. With aspect 0 the padding follows the
    // window's own shape, so 2016 high becomes 3584 wide.
    const FRow rows[] = {
        {1920, 1080, 2, true, {320, 224}, {320, 60, 1280, 960, 4}, "4:3, integer"},
        {1920, 1080, 1, true, {320, 224}, {164, 92, 1592, 896, 4}, "16:9, integer"},
        {1920, 1080, 0, false, {320, 224}, {0, 0, 1920, 1080, 0}, "the whole window"},
        {1920, 1080, 2, false, {320, 224}, {240, 0, 1440, 1080, 0}, "the 4:3 area"},
        {1920, 1080, 1, false, {320, 224}, {0, 0, 1920, 1080, 0}, "a 16:9 window is its own area"},
        {1280, 1024, 1, false, {320, 224}, {0, 152, 1280, 720, 0}, "16:9 in a narrower window: bars"},
        {1280, 1024, 2, false, {320, 224}, {0, 32, 1280, 960, 0}, "4:3 in a taller window"},
        {1920, 1080, 2, true, {320, 216}, {320, 60, 1280, 960, 4}, "320 x 216 counts as 320 x 224"},
        {320, 224, 0, true, {320, 224}, {0, 0, 320, 224, 1}, "the console's own size"},
        {300, 200, 0, true, {320, 224}, {0, 0, 300, 200, 0}, "n < 1 falls back to the area"},
        {300, 200, 2, true, {320, 224}, {17, 0, 266, 200, 0}, "n < 1 in the 4:3 area"},
        {3840, 2160, 0, true, {320, 224}, {128, 72, 3584, 2016, 9}, "height limits, padded across"},
        {1920, 1080, 0, true, {640, 480}, {107, 60, 1706, 960, 2}, "a larger picture"},
        {1001, 701, 2, false, {320, 224}, {33, 0, 934, 701, 0}, "odd sizes truncate"},
        {1001, 701, 1, true, {320, 224}, {102, 126, 796, 448, 2}, "odd sizes, integer"},
        {1920, 1080, 2, true, {0, 224}, {240, 0, 1440, 1080, 0}, "a picture without size is not scaled"},
        {0, 1080, 2, false, {320, 224}, {0, 0, 0, 1080, 0}, "a window without width has no area"},
        {0, 1080, 0, true, {320, 224}, {0, 0, 0, 1080, 0}, "nor an integer factor"},
        {1, 1080, 1, false, {320, 224}, {0, 540, 1, 0, 0}, "one pixel wide: 16:9 has no height"},
        {-5, 100, 1, true, {320, 224}, {0, 0, 0, 100, 0}, "a negative width is empty"},
        {-5, -7, 2, true, {320, 224}, {0, 0, 0, 0, 0}, "both negative"},
    };
    for (const FRow& row : rows)
        EXPECT_EQ(PlacePictureInWindow(row.W, row.H, Display(row.Aspect, row.Integer), row.Picture),
                  row.Expected)
            << row.Why << ": " << row.W << " x " << row.H;
}

// Over windows from 320 x 224 to 3840 x 2160: the placement lies in the window, centred; the aspect
// areas keep their shape; an integer scale is the largest that fits, its limiting side exact and the
// other padded evenly.
TEST(PlacePictureInWindow, EveryWindowAspectAndScaling)
{
    const FIntPoint picture{320, 224};
    // Both steps are odd, so widths and heights alternate between even and odd (320, 417, 514) and
    // the truncating divisions meet remainders.
    for (std::int32_t w = 320; w <= 3840; w += 97)
        for (std::int32_t h = 224; h <= 2160; h += 61)
            for (std::uint8_t aspect = 0; aspect <= 2; ++aspect)
                for (bool integer : {false, true})
                {
                    const FPicturePlacement p = PlacePictureInWindow(w, h, Display(aspect, integer), picture);
                    // An ASSERT ends the test at its first failure, so the trace has to name the
                    // window. The aspect is widened to int because a std::uint8_t would print as a
                    // character.
                    SCOPED_TRACE(testing::Message() << w << " x " << h << " aspect " << int{aspect}
                                                    << (integer ? " integer" : ""));
                    ASSERT_GE(p.X, 0);
                    ASSERT_GE(p.Y, 0);
                    ASSERT_LE(p.X + p.Width, w);
                    ASSERT_LE(p.Y + p.Height, h);
                    // What halving the free space leaves over: 1001 - 934 is 67, X is 33, and 67 -
                    // 66 leaves 1. Zero or more means that the odd pixel goes to the right, or to
                    // the bottom for slackY.
                    const std::int32_t slackX = (w - p.Width) - 2 * p.X;
                    const std::int32_t slackY = (h - p.Height) - 2 * p.Y;
                    ASSERT_TRUE(slackX >= 0 && slackX <= 2) << "centred across";
                    ASSERT_TRUE(slackY >= 0 && slackY <= 2) << "centred down";
                    // Aspect 0 also gets 4 and 3 here, but the shape check that uses them runs
                    // only for aspects 1 and 2.
                    const std::int64_t across = aspect == 1 ? 16 : 4;
                    const std::int64_t down = aspect == 1 ? 9 : 3;
                    // An integer request that found no factor has to meet the same rules as a free
                    // placement, so both go through these checks.
                    if (!integer || p.Scale == 0)
                    {
                        if (aspect == 0)
                            ASSERT_EQ(p, (FPicturePlacement{0, 0, w, h, 0}));
                        else
                        {
                            ASSERT_TRUE(p.Width == w || p.Height == h) << "the area touches two sides";
                            // Cross-multiplied to stay in integers, with room for the truncated
                            // side. For 266 x 200 at 4:3, 266 * 3 - 200 * 4 is -2, within the
                            // limit of 7.
                            ASSERT_LE(std::abs(p.Width * down - p.Height * across), across + down);
                        }
                    }
                    if (!integer)
                        continue;
                    // The same window without integer scaling gives the area that the factor must
                    // fit, which is the reference for the checks below.
                    const FPicturePlacement area =
                        PlacePictureInWindow(w, h, Display(aspect, false), picture);
                    const std::int32_t n = p.Scale;
                    // Without a factor the result must equal the plain area, and only where the
                    // picture at its own size exceeds that area on some side.
                    if (n == 0)
                    {
                        ASSERT_TRUE(320 > area.Width || 224 > area.Height) << "only an area too small";
                        ASSERT_EQ(p, area);
                        continue;
                    }
                    ASSERT_GE(p.Width, 320 * n);
                    ASSERT_GE(p.Height, 224 * n);
                    ASSERT_TRUE(p.Width == 320 * n || p.Height == 224 * n) << "the limiting side is exact";
                    // An even difference gives both sides the same whole number of pixels: 1592 -
                    // 1280 is 312, so 156 on the left and 156 on the right.
                    ASSERT_EQ((p.Width - 320 * n) % 2, 0);
                    ASSERT_EQ((p.Height - 224 * n) % 2, 0);
                    // One step more must overflow the area on at least one side. Overflow on both
                    // is not required, since the tighter side alone sets the limit.
                    ASSERT_TRUE(320 * (n + 1) > area.Width || 224 * (n + 1) > area.Height)
                        << "n is the largest";
                }
}

TEST(FitScale, FreeFixedAndEmpty)
{
    // The box is width, height and scale, where scale 0 asks for the largest fit. 1440 / 320 is
    // 4.5 and 1080 / 224 about 4.82, so 4.5 wins; the height becomes 1008 and half of the
    // remaining 72 is the offset 36.
    const FFitScale free = ComputeFitScale({1440, 1080, 0}, {320, 224});
    EXPECT_DOUBLE_EQ(free.Scale, 4.5);
    EXPECT_DOUBLE_EQ(free.OffsetX, 0.0);
    EXPECT_DOUBLE_EQ(free.OffsetY, 36.0);

    // A given scale is kept even when the result is larger than the box. The offsets then turn
    // negative: (1000 - 1280) / 2 is -140 and (700 - 896) / 2 is -98.
    const FFitScale fixed = ComputeFitScale({1000, 700, 4}, {320, 224});
    EXPECT_DOUBLE_EQ(fixed.Scale, 4.0) << "a fixed scale larger than fits";
    EXPECT_DOUBLE_EQ(fixed.OffsetX, -140.0);
    EXPECT_DOUBLE_EQ(fixed.OffsetY, -98.0);

    struct FEmpty
    {
        FFitBox Box;
        FIntPoint Source;
    };
    // A zero or negative side in either the box or the source gives an all-zero fit, and a fixed
    // scale in the box (2 and 3 here) does not override that.
    const FEmpty empties[] = {{{0, 100, 0}, {320, 224}},
                              {{100, -1, 2}, {320, 224}},
                              {{100, 100, 0}, {0, 224}},
                              {{100, 100, 3}, {320, -224}}};
    for (const FEmpty& e : empties)
    {
        const FFitScale fit = ComputeFitScale(e.Box, e.Source);
        EXPECT_EQ(fit.Scale, 0.0);
        EXPECT_EQ(fit.OffsetX, 0.0);
        EXPECT_EQ(fit.OffsetY, 0.0);
    }
}

TEST(FitScale, SpansAndRectanglesRoundHalvesAwayFromZero)
{
    // FFitRect is X, Y, width, height. The span keeps the full width it is given and takes only
    // its vertical place from the fit: 36 to 36 + 224 * 4.5 = 1044, so 1008 high.
    EXPECT_EQ(MapSpanThroughFit({4.5, 0.0, 36.0}, 1440, {320, 224}), (FFitRect{0, 36, 1440, 1008}));
    EXPECT_EQ(MapSpanThroughFit({1.0, 0.0, -0.5}, -3, {320, 3}), (FFitRect{0, -1, 0, 4}))
        << "-0.5 rounds to -1, 2.5 to 3; a negative width is 0";
    // The edges are rounded, and the size is their difference. Left 0.5 and right 1.5 become 1 and
    // 2, a width of 1; in the next case -0.5 and 2.5 become -1 and 3, so 3 source pixels cover 4.
    EXPECT_EQ(MapRectThroughFit({0.5, 0.0, 0.0}, 1, 3, 2, 2), (FFitRect{1, 2, 1, 1}))
        << "0.5, 1.5, 1.5 and 2.5 round up";
    EXPECT_EQ(MapRectThroughFit({1.0, -0.5, -1.5}, 0, 0, 3, 3), (FFitRect{-1, -2, 4, 4}))
        << "-0.5 and -1.5 round down";
    EXPECT_EQ(MapRectThroughFit({4.0, -140.0, -98.0}, 0, 0, 320, 224), (FFitRect{-140, -98, 1280, 896}));
}

TEST(PictureTarget, FullWidthBandsAndCentredRectangles)
{
    // Band and Centred are given as corners, not as a position and a size: 36 + 1008 gives the
    // bottom edge 1044. Both come from the same fit, but the band keeps the target's left and
    // right edges.
    struct FRow
    {
        FPictureTarget Target;
        FIntPoint Source;
        FIntRect Band;
        FIntRect Centred;
        const char* Why;
    };
    // In the second row the scale is 1080 / 224, the picture about 1542.86 wide and its offset
    // 188.57, so the edges round to 189 and 1731. In the fourth the offsets -140 and -98 are added
    // to the target's corner (10, 20), which gives -130 and -78, while the band stays at 10 to
    // 1010 across.
    const FRow rows[] = {
        {{{{240, 0}, {1680, 1080}}, 0, 1},
         {320, 224},
         {{240, 36}, {1680, 1044}},
         {{240, 36}, {1680, 1044}},
         "the 4:3 area"},
        {{{{0, 0}, {1920, 1080}}, 0, 0},
         {320, 224},
         {{0, 0}, {1920, 1080}},
         {{189, 0}, {1731, 1080}},
         "a wide window: the band is whole, the picture centred"},
        {{{{164, 92}, {1756, 988}}, 4, 0},
         {320, 224},
         {{164, 92}, {1756, 988}},
         {{320, 92}, {1600, 988}},
         "integer scale 4 in the padded placement"},
        {{{{10, 20}, {1010, 720}}, 4, 0},
         {320, 224},
         {{10, -78}, {1010, 818}},
         {{-130, -78}, {1150, 818}},
         "a fixed scale larger than fits overflows symmetrically"},
        {{{{0, 0}, {0, 1080}}, 0, 0}, {320, 224}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, "an empty target"},
    };
    for (const FRow& row : rows)
    {
        const FPictureTarget band = row.Target.FitFullWidth(row.Source);
        EXPECT_EQ(band.Rect, row.Band) << row.Why;
        // Only the rectangle is narrowed to the band; the scale and the touch control flag must
        // pass through unchanged.
        EXPECT_EQ(band.Scale, row.Target.Scale) << row.Why;
        EXPECT_EQ(band.TouchControlsShown, row.Target.TouchControlsShown) << row.Why;
        EXPECT_EQ(row.Target.FitCentred(row.Source), row.Centred) << row.Why;
    }
}

TEST(CentredAspectRight, EveryMode)
{
    struct FRow
    {
        std::int32_t W, H;
        std::uint8_t Mode;
        std::int32_t Right;
    };
    // Modes are numbered differently from the aspect setting: 0 is 4:3 here, 1 is 16:9, 2 is 21:9,
    // and 3 and 4 give the whole width. For 3000 x 1000 in mode 0 the span is 1333 wide and its
    // right edge (3000 + 1333) / 2 = 2166. A span wider than the window ends at the window's edge,
    // as in 1000 x 1080. A negative height is not clamped: -90 gives a span of -120 and an edge at
    // -10.
    const FRow rows[] = {
        {1920, 1080, 0, 1680}, {1920, 1080, 1, 1920}, {1920, 1080, 2, 1920}, {1920, 1080, 3, 1920},
        {3000, 1000, 0, 2166}, {3000, 1000, 1, 2388}, {3000, 1000, 2, 2666}, {3000, 1000, 4, 3000},
        {1000, 1080, 0, 1000}, {100, -90, 0, -10},
    };
    for (const FRow& row : rows)
        EXPECT_EQ(CentredAspectRight(row.W, row.H, row.Mode), row.Right)
            << row.W << " x " << row.H << " mode " << int{row.Mode};
}

TEST(SpeedBadgeRect, TopRightOfTheBand)
{
    struct FRow
    {
        FIntRect Band;
        FIntRect Badge;
    };
    // The margin 5 and the side 24 are scaled by the band's fit and rounded separately. At 4.5
    // they become 23 and 108: the right edge is 1440 - 23 = 1417, the left 1417 - 108 = 1309 and
    // the bottom 23 + 108 = 131.
    const FRow rows[] = {
        {{{10, 20}, {330, 244}}, {{301, 25}, {325, 49}}},    // the console's size: 5 and 24
        {{{0, 0}, {1440, 1008}}, {{1309, 23}, {1417, 131}}}, // a margin of 22.5 rounds up
        {{{0, 0}, {1920, 1080}}, {{1780, 24}, {1896, 140}}}, // 24.1 and 115.7
        {{{50, 50}, {50, 50}}, {{50, 50}, {50, 50}}},        // an empty band
    };
    for (const FRow& row : rows)
        EXPECT_EQ(SpeedBadgeRect({row.Band, 0, 0}), row.Badge);
}

// A picture below the overlay: notes where it was asked to render, and adds a pass of its own.
class FProbePicture final : public IScreenPicture
{
  public:
    explicit FProbePicture(FIntPoint size) : Size(size) {}
    void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture*, const FPictureTarget& where) override
    {
        Targets.push_back(where);
        // The pass does no work; its name is what lets PassesOf show the order in which the
        // pictures added theirs.
        graph.AddPass("Probe", [](Gpu::FRhiCommandList&) -> FOptionalError { return std::nullopt; });
    }
    FIntPoint GetSize() const override { return Size; }

    FIntPoint Size;
    // Grows with each Render, so a test that compares it has to clear it between runs.
    std::vector<FPictureTarget> Targets;
};

std::vector<FScreenPrimitive> OneQuad()
{
    std::vector<FScreenPrimitive> list(1);
    // Four equal corner colours make a flat red quad. Its look does not matter to the tests, which
    // only need a list that is not empty.
    InitGouraudQuad(list[0], {0, 0, 320, 224},
                    {FRgb{255, 0, 0}, FRgb{255, 0, 0}, FRgb{255, 0, 0}, FRgb{255, 0, 0}});
    return list;
}

// The passes a picture adds for a frame into a 1920 x 1080 target.
std::vector<std::string> PassesOf(IScreenPicture& picture, const FPictureTarget& where)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    std::vector<std::string> names;
    if (!test.Queue)
    {
        // A missing queue counts as a failure, not a skip. ADD_FAILURE is used because the fatal
        // assertions need a function returning void; the empty list returned here cannot turn the
        // test green, as the failure is already recorded.
        ADD_FAILURE() << test.SkipReason;
        return names;
    }
    // The callback captures locals by reference and names is returned straight after this call, so
    // the callback must have run by the time Enqueue returns.
    test.Queue->Enqueue(
        "Graph",
        [&](Gpu::FRhiCommandList& list)
        {
            Gpu::FRenderGraphBuilder graph(list);
            Gpu::FGpuTextureDesc desc = MakeTextureDesc("Window", {1920, 1080}, Gpu::EPixelFormat::R8G8B8A8);
            desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
            picture.Render(graph, graph.CreateTexture(desc), where);
            names = graph.PassNames();
        });
    return names;
}

TEST(OverlayPictures, ThePictureBelowFirstThenTheList)
{
    const FPictureTarget where{{{240, 0}, {1680, 1080}}, 0, 1};
    // Its height of 240 differs from the console's 224, so the size checks at the end can tell a
    // size taken from the picture below from a fixed one.
    const auto probe = std::make_shared<FProbePicture>(FIntPoint{320, 240});
    FPlaceNamePicture placeName;
    FCaptionPicture caption;
    FNoticeLinePicture noticeLine;
    FSpeedBadgePicture badge;
    FDialogueLogPicture log;
    FOverlayPicture* overlays[] = {&placeName, &caption, &noticeLine, &badge, &log};
    for (FOverlayPicture* overlay : overlays)
    {
        overlay->List = OneQuad();
        overlay->Inner = probe;
        // One probe serves all the overlays, so the targets noted for the previous one have to go
        // first.
        probe->Targets.clear();
        EXPECT_EQ(PassesOf(*overlay, where), (std::vector<std::string>{"Probe", "ScreenDrawPass"}));
        EXPECT_EQ(probe->Targets, std::vector<FPictureTarget>{where})
            << "the picture below gets the target as is";

        overlay->Inner.reset();
        EXPECT_EQ(PassesOf(*overlay, where), std::vector<std::string>{"ScreenDrawPass"}) << "alone";
        overlay->List.clear();
        EXPECT_TRUE(PassesOf(*overlay, where).empty()) << "an empty list adds no pass";
        // Put back for the GetSize checks after the loop, which need a picture below. The lists
        // stay empty there, so those sizes do not depend on them.
        overlay->Inner = probe;
    }
    EXPECT_EQ(placeName.GetSize(), (FIntPoint{320, 224})) << "the place name is always the console's size";
    EXPECT_EQ(caption.GetSize(), (FIntPoint{320, 224}));
    EXPECT_EQ(noticeLine.GetSize(), (FIntPoint{320, 240})) << "the notice line has the size below it";
    EXPECT_EQ(badge.GetSize(), (FIntPoint{320, 240}));
    EXPECT_EQ(log.GetSize(), (FIntPoint{320, 240}));
    log.Inner.reset();
    EXPECT_EQ(log.GetSize(), (FIntPoint{320, 224})) << "alone, the console's size";
}

TEST(ScreenListPicture, ItsStoredSizeAndNothingWithoutAList)
{
    FScreenListPicture picture;
    // The size is there before any list is set, and it is 320 x 240, unlike the 320 x 224 of an
    // overlay that stands alone.
    EXPECT_EQ(picture.GetSize(), (FIntPoint{320, 240}));
    const FPictureTarget where{{{0, 0}, {1920, 1080}}, 0, 0};
    EXPECT_TRUE(PassesOf(picture, where).empty());
    // The list is held through a shared pointer to const, not by value as in the overlays. Until
    // it is set there is nothing to draw, and Render must cope with that by adding no pass.
    picture.List = std::make_shared<const std::vector<FScreenPrimitive>>(OneQuad());
    EXPECT_EQ(PassesOf(picture, where), std::vector<std::string>{"ScreenDrawPass"});
}

} // namespace
} // namespace Varnoth
