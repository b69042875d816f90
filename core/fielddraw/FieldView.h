#pragma once

// The view of one field frame: the field camera's derived views and distance, or the player's adjusted
// view of them. The scenery, the sprites' child models and the other passes take their transforms from it.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FFieldView
{
    // The camera's six derived views as BuildCameraViews computes them: 0 world to view (map space
    // scaled by 3), 1 view 0 after the scene rotation, 2 the tilt's rotation, 3 the eye's pitch-only look
    // scaled by 3 without translation, 4 the tilt after the view, 5 the eye's look.
    std::array<FFixedTransform, 6> DerivedViews{};
    std::int32_t Distance = 0; // the projection distance that goes with the derived views
    float Zoom = 1.0f;         // the player's adjustment applied to this view
    float Pitch = 0.0f;
    float Yaw = 0.0f;
    std::array<std::int32_t, 3> Eye{}; // the camera's eye and target in whole units
    std::array<std::int32_t, 3> Target{};
    std::int32_t DepthShift = 0; // added to the field's far limit
    bool ConsoleView = true;     // exactly the field camera's view, no player adjustment
    std::array<float, 12> FloatLookAt{}; // the float 3 x 4 look-at of the adjusted view
    bool HasFloatLookAt = false;

    friend bool operator==(const FFieldView&, const FFieldView&) = default;
};

} // namespace Varnoth
