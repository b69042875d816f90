#pragma once

// Fingers for the on-screen pad: where a control of a layout is, and points at a given offset from it,
// in the layout's units (viewport heights) or in pixels of a viewport.

#include "core/input/TouchControls.h"

#include <cstdint>

namespace Varnoth::Test
{

struct FTouchPoint
{
    float X = 0.0f;
    float Y = 0.0f;
};

// The aspect of a 1920 by 1080 viewport, the one most tests lay the pad out for.
inline constexpr std::int32_t TouchViewportWidth = 1920;
inline constexpr std::int32_t TouchViewportHeight = 1080;
inline constexpr float TouchAspect = 1920.0f / 1080.0f;

// The centre of the button of that pad bit (the movement control for bits 4 to 7), moved by (dx, dy)
// radii of that control. Aborts the test when the layout has no such control.
FTouchPoint TouchAt(const FTouchControls& touch, int padBit, float dx = 0.0f, float dy = 0.0f);
// The same point in pixels of a viewport `height` pixels high.
FTouchPoint TouchPixels(const FTouchControls& touch, float height, int padBit, float dx = 0.0f,
                        float dy = 0.0f);

} // namespace Varnoth::Test
