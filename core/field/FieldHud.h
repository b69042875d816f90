#pragma once

// The compass dial's projection and the scene detector. The compass needle itself is the field screen's
// HudAngle, which the field state turns each tick (FFieldState::UpdateCompass); the cockpit instruments'
// step is FCockpitInstruments::Step (core/field/FieldScreen.h). The scene detector tells the field
// drawing whether a scripted scene runs, so that gear models can be kept out of scenes.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FFieldState;

// The four screen points of (x, 0, z) for the four (x, z) points under the dial's transform, projected
// with the screen centre (266, 166) and the projection distance 128.
std::array<std::array<std::int16_t, 2>, 4>
ProjectFieldDrawPoint(const FFixedTransform& dial,
                      const std::array<std::array<std::int16_t, 2>, 4>& points) noexcept;

struct FCutsceneDetector
{
    bool InScene = false;
    std::int32_t FreeFrames = 0;
    bool CameraWasFree = false;

    // Once a drawn frame, before the models and windows: a scene starts when no actor is under player
    // control, and ends once the player has been free for 8 frames in a row (or the screen is white).
    void Update(const FFieldState& field) noexcept;

    friend bool operator==(const FCutsceneDetector&, const FCutsceneDetector&) = default;
};

} // namespace Varnoth
