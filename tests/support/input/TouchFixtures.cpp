/*
 * Turns a pad bit and an offset in radii into a finger position by searching the layout's
 * controls, first in layout units and then scaled to pixels.
 */
#include "tests/support/input/TouchFixtures.h"

#include <cstdio>
#include <cstdlib>

namespace Varnoth::Test
{

FTouchPoint TouchAt(const FTouchControls& touch, int padBit, float dx, float dy)
{
    // Bits 4 to 7 all mean the one movement control, which must be control 0 and not a button.
    const bool movement = padBit >= 4 && padBit <= 7;
    for (std::size_t i = 0; i < touch.Controls.size(); ++i)
    {
        const FTouchControl& control = touch.Controls[i];
        const bool isMovement = i == 0 && control.Kind != ETouchControlKind::Button;
        if (movement ? isMovement : (!isMovement && control.Bit == padBit))
            return {control.X + dx * control.Radius, control.Y + dy * control.Radius};
    }
    std::fprintf(stderr, "the touch layout has no control of pad bit %d\n", padBit);
    std::abort();
}

FTouchPoint TouchPixels(const FTouchControls& touch, float height, int padBit, float dx, float dy)
{
    // Both axes scale by the height, because the layout's unit is the viewport height: X 1.5 at
    // 1080 is pixel 1620.
    const FTouchPoint point = TouchAt(touch, padBit, dx, dy);
    return {point.X * height, point.Y * height};
}

} // namespace Varnoth::Test
