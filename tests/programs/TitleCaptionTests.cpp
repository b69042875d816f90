/*
 * Pins the opacity that GetTitleCaptionOpacity gives for a field screen, from 255 when nothing
 * darkens it down to 0. One table holds a function that sets up each screen, the flag passed along
 * with it and the expected opacity, and a single loop runs every row. The Fade helper builds the
 * colour fades that some rows place in the screen's slots.
 */
#include "core/programs/TitleCaption.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

// A fade entry of the mode, active or not, at the colour (8-bit components).
FFieldFade Fade(std::uint16_t mode, bool active, std::array<std::int32_t, 3> colour)
{
    FFieldFade fade;
    fade.Mode = mode;
    fade.Active = active;
    // Components are stored scaled by 256, so 90 becomes 23040; the expected opacities below are
    // in the unscaled 0 to 255 range.
    fade.Red = colour[0] << 8;
    fade.Green = colour[1] << 8;
    fade.Blue = colour[2] << 8;
    return fade;
}

TEST(TitleCaptionTest, TheCaptionFadesWithTheFieldsBlackFadesAndItsMenuFade)
{
    struct FCase
    {
        std::string Name;
        std::function<void(FFieldScreen&)> Arrange;
        bool MenuFadeIgnored;
        std::int32_t Opacity;
    };
    const std::vector<FCase> cases = {
        {"nothing darkens", [](FFieldScreen&) {}, false, 255},
        {"the map picture shows", [](FFieldScreen& s) { s.PictureOn = true; }, false, 0},
        {"the high-resolution still shows", [](FFieldScreen& s) { s.HighResolutionStill = true; }, false, 0},
        {"the menu fade counts four times its level",
         [](FFieldScreen& s)
         {
             // 255 - 4 * 20 = 175.
             s.MenuFadeOn = true;
             s.MenuFadeLevel = 20;
         },
         false, 175},
        {"the menu fade's level is read only while it is on", [](FFieldScreen& s) { s.MenuFadeLevel = 20; },
         false, 255},
        {"the menu fade ignored",
         [](FFieldScreen& s)
         {
             s.MenuFadeOn = true;
             s.MenuFadeLevel = 20;
         },
         true, 255},
        {"a menu fade past 255 gives 0",
         [](FFieldScreen& s)
         {
             s.MenuFadeOn = true;
             // Four times 100 is 400, so the result must stop at 0 and not go negative.
             s.MenuFadeLevel = 100;
         },
         false, 0},
        {"a fade toward black at its largest component",
         [](FFieldScreen& s) {
             // Green is the largest, giving 255 - 90 = 165; the components are not summed or
             // averaged.
             s.Fades[1] = Fade(2, true, {10, 90, 30});
         },
         false, 165},
        {"a black fade below the menu fade leaves it",
         [](FFieldScreen& s)
         {
             s.MenuFadeOn = true;
             s.MenuFadeLevel = 30;
             // The darker of the two wins and they do not add up: 4 * 30 = 120 beats 60, leaving
             // 135.
             s.Fades[0] = Fade(2, true, {60, 60, 60});
         },
         false, 135},
        {"a black fade above the menu fade raises it",
         [](FFieldScreen& s)
         {
             s.MenuFadeOn = true;
             s.MenuFadeLevel = 10;
             // Here 200 beats 4 * 10 = 40, leaving 55.
             s.Fades[0] = Fade(2, true, {200, 0, 0});
         },
         false, 55},
        {"a white fade and an inactive one do not count",
         [](FFieldScreen& s)
         {
             s.Fades[0] = Fade(1, true, {200, 200, 200});
             s.Fades[1] = Fade(2, false, {200, 200, 200});
         },
         false, 255},
    };
    for (const FCase& c : cases)
    {
        // A new screen for each row keeps one row's settings out of the next.
        FFieldScreen screen;
        c.Arrange(screen);
        EXPECT_EQ(GetTitleCaptionOpacity(screen, c.MenuFadeIgnored), c.Opacity) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
