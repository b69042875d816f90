#pragma once

// The player's own adjustment of the field camera (zoom, tilt, turn), which the host owns and the drawing
// applies to the field camera's view.

#include "core/fielddraw/FieldView.h"

#include <cstdint>

namespace Varnoth
{

class FPlayerCamera
{
  public:
    // The player's turn as a 12-bit angle, which the host hands to the session before each frame.
    std::int16_t YawAngle12() const noexcept { return 0; }
    // The frame's view from the field camera's: `normalFrame` is a frame of draw mode 0, `newMap` a map
    // entered during the step.
    FFieldView AdjustView(const FFieldView& console, bool normalFrame, bool newMap)
    {
        (void)normalFrame, (void)newMap;
        return console;
    }
};

} // namespace Varnoth
