/*
 * Reduces the field screen's picture flags and fades to one darkness level, then inverts it into
 * the caption's opacity.
 */
#include "core/programs/TitleCaption.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint16_t TowardBlack = 2;
constexpr std::int32_t MenuFadeScale = 4;
constexpr std::int32_t FullOpacity = 255;

} // namespace

std::int32_t GetTitleCaptionOpacity(const FFieldScreen& screen, bool menuFadeIgnored) noexcept
{
    if (screen.PictureOn || screen.HighResolutionStill)
        return 0;
    std::int32_t level = 0;
    if (!menuFadeIgnored && screen.MenuFadeOn)
        level = MenuFadeScale * std::int32_t{screen.MenuFadeLevel};
    for (const FFieldFade& fade : screen.Fades)
    {
        if (!fade.Active || fade.Mode != TowardBlack)
            continue;
        const std::array<std::uint8_t, 3> colour = fade.Colour();
        // Fades don't add up, the darkest wins: a menu fade level of 20 gives 80, an active fade
        // of colour (100, 40, 0) raises it to 100, and the opacity is 155.
        level = std::max<std::int32_t>(level, *std::max_element(colour.begin(), colour.end()));
    }
    return FullOpacity - std::min(FullOpacity, level);
}

} // namespace Varnoth
