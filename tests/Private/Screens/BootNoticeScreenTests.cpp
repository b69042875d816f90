// The boot notice from the disc to the window: a fixture disc whose boot executable carries a notice
// picture of shapes in known colours, the runner started at boot under a game screen over the headless
// OpenGL context, its frames run until the notice has faded in, and the screen's picture drawn by the
// window frame (RenderGameScreen) into a window texture and read back; compared with reviewed pictures,
// and between two game frames of the fade, where the picture blends the two frames' brightness.

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/RenderFrame.h"
#include "Private/Rendering/RenderResources.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/Private/Screens/ScreenFixtures.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// One headless start with every module shader for the file's tests, kept to the end of the program: its
// context outlives every picture drawn with it.
Support::FTestQueue& GlQueue()
{
    static auto* queue = new Support::FTestQueue(
        Support::StartGlQueue(false, ModuleShaderDeclarations(), ModuleShaderSources()));
    return *queue;
}

constexpr std::uint16_t Colour(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// The notice picture's palette: none of it is colour 0, which would leave its texels transparent.
enum : std::uint8_t
{
    Navy,
    White,
    Red,
    Green,
    Blue,
    Yellow,
    Cyan,
    Magenta,
    Orange,
    FirstGrey, // seven greys from dark to light
};
constexpr std::uint16_t NoticePalette[16] = {
    Colour(2, 3, 10),   Colour(31, 31, 31), Colour(31, 0, 0),   Colour(0, 31, 0),
    Colour(4, 8, 31),   Colour(31, 31, 0),  Colour(0, 31, 31),  Colour(31, 0, 31),
    Colour(31, 16, 0),  Colour(4, 4, 4),    Colour(8, 8, 8),    Colour(12, 12, 12),
    Colour(16, 16, 16), Colour(20, 20, 20), Colour(24, 24, 24), Colour(28, 28, 28),
};

// The picture, 256 x 48, on navy inside a white frame two pixels wide: a red disc, a green triangle with
// its apex up, a yellow square holding a blue one, a cyan and magenta checkerboard of 6-pixel cells, and
// eight stripes (orange, then the greys).
std::uint8_t ShapeAt(int x, int y)
{
    if (x < 2 || x >= 254 || y < 2 || y >= 46)
        return White;
    const int dx = x - 26;
    const int dy = y - 24;
    if (dx * dx + dy * dy <= 17 * 17)
        return Red;
    if (y >= 6 && y < 42 && std::abs(x - 72) * 36 <= (y - 6) * 20)
        return Green;
    if (x >= 102 && x < 138 && y >= 6 && y < 42)
        return x >= 112 && x < 128 && y >= 16 && y < 32 ? Blue : Yellow;
    if (x >= 146 && x < 194 && y >= 6 && y < 42)
        return ((x - 146) / 6 + (y - 6) / 6) % 2 ? Magenta : Cyan;
    if (x >= 202 && x < 250 && y >= 6 && y < 42)
        return static_cast<std::uint8_t>(Orange + (x - 202) / 6);
    return Navy;
}

FBytes ShapesNoticePicture()
{
    Support::FTimPicture picture;
    picture.BitsPerPixel = 4;
    picture.Width = 256;
    picture.Height = 48;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            picture.Pixels.push_back(ShapeAt(x, y));
    picture.Palette.assign(std::begin(NoticePalette), std::end(NoticePalette));
    return Support::PackForDisc(Support::WriteTimPicture(picture));
}

// Runs game frames, each of the samples the runner asks for and followed by the screen's picture update,
// until the notice has taken `count` steps.
void RunNoticeTo(FGameLoopScreen& screen, std::int32_t count)
{
    FGameRunner& runner = *screen.Runner;
    while (runner.BootNotice() && runner.BootNotice()->Count < count)
    {
        const FOptionalError fault = runner.Frame(std::vector<FPadSample>(runner.GetFrameVBlanks()));
        ASSERT_FALSE(fault) << fault->What();
        screen.UpdatePictures(false);
    }
    ASSERT_NE(runner.BootNotice(), nullptr) << "the notice ended before step " << count;
}

// The screen's picture at a moment `fraction` of the way to the next game frame.
std::shared_ptr<IScreenPicture> PictureAt(FGameLoopScreen& screen, double fraction)
{
    screen.FirstPortQueue.clear();
    screen.Clock.Remainder = fraction * screen.Clock.Period;
    return screen.GetPicture();
}

const std::uint8_t* PixelAt(const FRgbaImage& image, std::int32_t x, std::int32_t y)
{
    return &image.Pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                          static_cast<std::size_t>(x)) *
                         4];
}

// A console channel of 5 bits widened to 8 and modulated by a brightness of 128ths.
int Lit(std::uint16_t channel, int brightness)
{
    return (channel * 255 / 31) * brightness / 128;
}

class BootNoticeScreen : public testing::Test
{
  protected:
    void SetUp() override
    {
        Support::FTestQueue& gl = GlQueue();
        VARNOTH_SKIP_WITHOUT_GPU(gl);
        Rig = std::make_unique<Support::FScreenRig>(*gl.Queue);
        Support::FScreenRig& rig = *Rig;
        ASSERT_EQ(rig.StartAtBoot(ShapesNoticePicture()).Mode(), RunnerBootNotice);
        rig.Screen->UpdatePictures(true);
    }

    FGameLoopScreen& Screen() { return *Rig->Screen; }
    Gpu::FRenderCommandQueue& Queue() { return *GlQueue().Queue; }

    std::unique_ptr<Support::FScreenRig> Rig;
};

TEST_F(BootNoticeScreen, TheFadedInNoticeIsDrawnAsReviewed)
{
    // Faded in over 16 steps and held from the 17th: both game frames of the blend are at 120, so any
    // moment between them shows the same picture.
    RunNoticeTo(Screen(), NoticeFadeSteps + 1);
    ASSERT_EQ(Screen().Runner->BootNotice()->Brightness(), 120);
    const std::shared_ptr<IScreenPicture> picture = PictureAt(Screen(), 0.0);
    ASSERT_NE(std::dynamic_pointer_cast<FScreenListPicture>(picture), nullptr)
        << "the notice itself, nothing laid over it";
    ASSERT_EQ(picture->GetSize(), (Gpu::FIntPoint{320, 240}));

    struct FWindow
    {
        const char* Name;
        Gpu::FIntPoint Size;
        std::uint8_t Aspect;
        // Where the 320 x 240 picture lands and at what scale.
        std::int32_t Left, Top;
        double Scale;
    };
    const FWindow windows[] = {
        {"boot-notice-window", {640, 480}, 0, 0, 0, 2.0},
        // A 1,920 x 1,080 window's 4:3 area (1,440 x 1,080) at a third of the size: the picture at 1.5
        // times, between black bars 80 pixels wide.
        {"boot-notice-4-3", {640, 360}, 2, 80, 0, 1.5},
    };
    for (const FWindow& w : windows)
    {
        SCOPED_TRACE(w.Name);
        const FRgbaImage drawn = Support::DrawGameWindow(Queue(), picture, w.Size, w.Aspect);
        ASSERT_EQ(drawn.Pixels.size(), static_cast<std::size_t>(w.Size.X) * w.Size.Y * 4);

        // A few points checked on their own: the middle of each shape in its colour at 120/128, and the
        // black around the notice and in the bars.
        struct FProbe
        {
            int X, Y; // in the notice picture
            std::uint8_t Index;
        };
        for (const FProbe& probe : {FProbe{26, 24, Red}, FProbe{72, 36, Green}, FProbe{120, 24, Blue},
                                    FProbe{105, 9, Yellow}, FProbe{148, 8, Cyan}, FProbe{154, 8, Magenta},
                                    FProbe{247, 20, FirstGrey + 6}, FProbe{40, 44, Navy}})
        {
            const auto x = static_cast<std::int32_t>(w.Left + (32 + probe.X + 0.5) * w.Scale);
            const auto y = static_cast<std::int32_t>(w.Top + (88 + probe.Y + 0.5) * w.Scale);
            const std::uint16_t c = NoticePalette[probe.Index];
            const int expected[3] = {Lit(c & 31, 120), Lit((c >> 5) & 31, 120), Lit((c >> 10) & 31, 120)};
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(PixelAt(drawn, x, y)[channel], expected[channel], 3)
                    << "shape " << int{probe.Index} << " at " << x << ", " << y << " channel " << channel;
        }
        for (const Gpu::FIntPoint black :
             {Gpu::FIntPoint{w.Left + 4, 4}, Gpu::FIntPoint{w.Size.X / 2, w.Size.Y - 4},
              Gpu::FIntPoint{2, w.Size.Y / 2}, Gpu::FIntPoint{w.Size.X - 2, w.Size.Y / 2}})
        {
            const std::uint8_t* pixel = PixelAt(drawn, black.X, black.Y);
            EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0) << "black at " << black.X << ", " << black.Y;
        }

        const FOptionalError difference = Support::CompareWithReviewedPicture(
            drawn, std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (std::string(w.Name) + ".png"), w.Name,
            testing::TempDir());
        EXPECT_FALSE(difference) << difference->What();
    }
}

TEST_F(BootNoticeScreen, BetweenTwoGameFramesOfTheFadeThePictureBlendsTheirBrightness)
{
    // Steps 8 and 9: 56 and 64.
    RunNoticeTo(Screen(), 9);
    ASSERT_EQ(Screen().Runner->BootNotice()->Brightness(), 64);

    std::vector<FRgbaImage> drawn;
    for (const double fraction : {0.0, 0.5, 1.0})
    {
        const auto picture = std::dynamic_pointer_cast<FScreenListPicture>(PictureAt(Screen(), fraction));
        ASSERT_NE(picture, nullptr);
        EXPECT_FLOAT_EQ(picture->Fraction, static_cast<float>(fraction));
        drawn.push_back(Support::DrawGameWindow(Queue(), picture, {640, 480}, 0));
    }
    const FRgbaImage& before = drawn[0];
    const FRgbaImage& between = drawn[1];
    const FRgbaImage& after = drawn[2];

    // The red disc's middle: the previous frame's brightness at 0, the current one's at 1, halfway at 0.5.
    const std::int32_t x = 2 * (32 + 26);
    const std::int32_t y = 2 * (88 + 24);
    EXPECT_NEAR(PixelAt(before, x, y)[0], Lit(31, 56), 2);
    EXPECT_NEAR(PixelAt(after, x, y)[0], Lit(31, 64), 2);
    EXPECT_NEAR(PixelAt(between, x, y)[0], Lit(31, 60), 2);

    // Everywhere, every channel lies halfway between the two frames' (within a step of rounding).
    std::size_t differing = 0;
    for (std::size_t i = 0; i < between.Pixels.size(); ++i)
    {
        const int low = before.Pixels[i];
        const int high = after.Pixels[i];
        const int middle = between.Pixels[i];
        if (low != high)
            ++differing;
        ASSERT_LE(std::abs(2 * middle - (low + high)), 2)
            << "byte " << i << ": " << low << ", " << middle << ", " << high;
    }
    EXPECT_GT(differing, std::size_t{512 * 96}) << "the notice's area changes between the frames";
}

} // namespace
} // namespace Varnoth
