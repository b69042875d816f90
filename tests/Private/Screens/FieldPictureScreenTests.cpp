// The field as a player sees it: the fixture field (scenery, a walker's sprite, a message window whose line
// of text names a button) answered through a fake Field program to the field picture builder, its
// picture of the moment drawn by the window frame (RenderGameScreen) into a 640 x 448 window on the
// headless OpenGL context, read back and compared with a reviewed picture; besides, a few points on their
// own: the Xbox controller's "A" cut into the line where the game's own button was, the text on both sides
// of it, the window's panel and frame, the scenery, the sprite and the field's background.

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/RenderFrame.h"
#include "Private/Rendering/RenderResources.h"
#include "Private/Screens/FieldPictureBuilder.h"
#include "core/input/GlyphPictures.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/Private/Screens/FieldPictureFixtures.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Describe;
using Support::PixelAt;

// One headless start with every module shader for the file's tests, kept to the end of the program. The
// field's builder hands its work to a render thread of its own, as on the game thread; that thread's
// context is current there only, whatever other tests of the program make current on theirs.
Support::FTestQueue& GlQueue()
{
    static auto* queue = new Support::FTestQueue(
        Support::StartGlQueue(true, ModuleShaderDeclarations(), ModuleShaderSources()));
    return *queue;
}

constexpr Gpu::FIntPoint WindowSize{640, 448};
constexpr std::int32_t Scale = 2; // the 320 x 224 picture fills the window

// A console colour, its 5-bit channels widened to 8.
FRgbaColour Widened(std::uint16_t colour)
{
    const auto widen = [colour](int shift)
    { return static_cast<std::uint8_t>(((colour >> shift) & 31) * 255 / 31); };
    return {widen(0), widen(5), widen(10), 255};
}

// The colour within a step or two of rounding.
bool Near(const FRgbaColour& a, const FRgbaColour& b)
{
    return std::abs(a.R - b.R) <= 2 && std::abs(a.G - b.G) <= 2 && std::abs(a.B - b.B) <= 2;
}

FRgbaColour Colour(const FRgb& rgb)
{
    return {rgb[0], rgb[1], rgb[2], 255};
}

// The window pixel in the middle of console pixel (x, y).
FRgbaColour ConsolePixel(const FRgbaImage& window, std::int32_t x, std::int32_t y)
{
    return PixelAt(window, Scale * x + 1, Scale * y + 1);
}

TEST(FieldPictureScreen, TheFixtureFieldWithItsMessageWindowIsDrawnAsReviewed)
{
    Support::FTestQueue& gl = GlQueue();
    VARNOTH_SKIP_WITHOUT_GPU(gl);
    Gpu::FRenderCommandQueue& queue = *gl.Queue;

    const FScreenTextureAttributes texture{0, Support::Page4, Support::Clut4};
    const std::unique_ptr<Support::FFieldPictureFixture> field = Support::MakeFieldPictureFixture(texture);
    Support::FillTexturePages(field->Vram, 64);

    FRgbaImage drawn;
    {
        FFieldPictureBuilder builder(queue);
        builder.SetGlyphSource(&field->Glyphs);
        builder.Update(field->Query, true, nullptr);
        const std::shared_ptr<FFieldPicture> picture = builder.GetPicture(field->Query, 1.0f);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->ButtonPictures, nullptr) << "the button picture was cut into the line";
        drawn = Support::DrawGameWindow(queue, picture, WindowSize, 0); // "window"
    }
    ASSERT_EQ(drawn.Pixels.size(), static_cast<std::size_t>(WindowSize.X) * WindowSize.Y * 4);

    // The Xbox "A", 24 x 24 texels on a 12 x 12 quad where the game's button began: a texel a window pixel,
    // its transparent texels showing the panel.
    const FGlyphPicture a =
        MakePadGlyphPicture(EGlyphStyle::Xbox, Support::FieldButtonPicture, EGlyphPictureKind::Square);
    ASSERT_EQ(a.Width, 24);
    ASSERT_EQ(a.Height, 24);
    const std::int32_t left = Scale * (Support::FieldTextLine.X + Support::FieldButtonX);
    const std::int32_t top = Scale * Support::FieldTextLine.Y;
    std::int32_t wrong = 0;
    std::int32_t drawnTexels = 0;
    for (std::int32_t y = 0; y < a.Height; ++y)
        for (std::int32_t x = 0; x < a.Width; ++x)
        {
            const std::uint16_t texel = a.Pixels[static_cast<std::size_t>(y * a.Width + x)];
            drawnTexels += texel != 0 ? 1 : 0;
            const FRgbaColour expected =
                texel != 0 ? Widened(texel) : Colour(Support::FieldWindowPanelColour);
            const FRgbaColour pixel = PixelAt(drawn, left + x, top + y);
            if (!Near(pixel, expected) && wrong++ < 5)
                ADD_FAILURE() << "the button picture's texel (" << x << ", " << y << ") at window ("
                              << left + x << ", " << top + y << ") is " << Describe(pixel) << " instead of "
                              << Describe(expected);
        }
    EXPECT_EQ(wrong, 0) << "pixels of the button picture that differ";
    EXPECT_GT(drawnTexels, 100) << "the picture has a button in it";

    struct FProbe
    {
        const char* What;
        std::int32_t X, Y; // console pixels
        FRgbaColour Expected;
    };
    const FRgbaColour text = Widened(Support::Console(25, 25, 25));
    const FRgbaColour panel = Colour(Support::FieldWindowPanelColour);
    const FProbe probes[] = {
        {"the P's upright", Support::FieldTextLine.X + 1, Support::FieldTextLine.Y + 4, text},
        {"the inside of the P", Support::FieldTextLine.X + 3, Support::FieldTextLine.Y + 3, panel},
        {"the T's bar after the button", Support::FieldTextLine.X + 69, Support::FieldTextLine.Y + 2, text},
        {"the T's stem", Support::FieldTextLine.X + 71, Support::FieldTextLine.Y + 8, text},
        {"the panel after the line", 290, 200, panel},
        {"the panel above the line", 160, 166, panel},
        {"the window's frame", 15, 183, Colour(Support::FieldWindowFrameColour)},
        {"just left of the window", 13, 183, FRgbaColour{8, 16, 24, 255}},
        // The 4-bit page's index (u + 2v) % 16: the quad's texel (30, 30), 31 texels over 80 pixels from
        // (40, 40), and the sprite's texel (4, 5), four pixels a column and two a row from (128, 88).
        {"the scenery's quad", 118, 118, Widened(Support::Console(25, 25, 25))},
        {"the sprite", 146, 99, Widened(Support::Console(27, 17, 8))},
        {"the field's background", 10, 10, FRgbaColour{8, 16, 24, 255}},
        {"the field's background below the window", 160, 220, FRgbaColour{8, 16, 24, 255}},
    };
    for (const FProbe& probe : probes)
    {
        const FRgbaColour pixel = ConsolePixel(drawn, probe.X, probe.Y);
        EXPECT_TRUE(Near(pixel, probe.Expected))
            << probe.What << " at console (" << probe.X << ", " << probe.Y << ") is " << Describe(pixel)
            << " instead of " << Describe(probe.Expected);
    }

    const FOptionalError difference = Support::CompareWithReviewedPicture(
        drawn, std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "field-fixture.png", "field-fixture",
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
