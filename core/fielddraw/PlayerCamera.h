#pragma once

// The player's own adjustment of the field camera: zoom, tilt and turn. The map and its scripts place the
// field camera; the player's adjustment orbits its eye about the followed actor, lengthens or shortens its
// distance and raises or lowers it. The host feeds the player's input into the pending values between
// frames; the field drawing asks once a game frame for the frame's view (UpdatePlayerCamera), and the
// picture builder asks between game frames for the view that the input gathered so far gives (View,
// Apply), so that the picture turns at display rate. While a scene runs (a scripted camera move with the
// player locked) the adjustment blends out, and back in when the scene ends.
//
// The adjustment itself lives in the settings (zoom, tilt, turn and the two switches), so that it stays
// over map changes and restarts; the settings reader keeps those values finite and in their ranges.
//
// No locks: the host's input, the drawing's frame and the picture builder's calls take turns.

#include "core/field/FieldCamera.h"
#include "core/fielddraw/FieldView.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FFieldState;
struct FGameSettings;

// An eye and a target (16.16 map units).
struct FCameraPoints
{
    FLongVector Eye;
    FLongVector Target;

    friend bool operator==(const FCameraPoints&, const FCameraPoints&) = default;
};

// What a look-at is made from: an eye, a target, and the pivot the player's turn orbits about.
struct FCameraLookSource
{
    FLongVector Eye;
    FLongVector Target;
    FLongVector Pivot;

    friend bool operator==(const FCameraLookSource&, const FCameraLookSource&) = default;
};

// A zoom factor (the distance's multiplier), a pitch and a yaw (degrees).
struct FPlayerCameraAngles
{
    float Zoom = 1.0f;
    float Pitch = 0.0f;
    float Yaw = 0.0f;

    friend bool operator==(const FPlayerCameraAngles&, const FPlayerCameraAngles&) = default;
};

// How far the player may turn from the field camera's own direction (degrees); a full circle turns freely
// and wraps.
struct FYawLimits
{
    float Min = 0.0f;
    float Max = 0.0f;
    bool FullCircle = false;

    friend bool operator==(const FYawLimits&, const FYawLimits&) = default;
};

class FPlayerCamera
{
  public:
    // The settings that hold the adjustment (CameraZoom, CameraTilt, CameraTurn, CameraYieldsToScenes,
    // CameraSteadyFollow). Without settings the camera shows the field camera's own view and drops input.
    FGameSettings* Settings = nullptr;

    // Input gathered since the last frame: degrees of turn and of tilt, and a zoom step (the zoom factor
    // is multiplied by 2^-PendingZoom); a reset to the default zoom and turn; and a further value that the
    // host's input may carry, which the camera takes and clears with the rest without using it.
    float PendingYaw = 0.0f;
    float PendingPitch = 0.0f;
    float PendingZoom = 0.0f;
    std::uint8_t ResetPending = 0;
    float PendingExtra = 0.0f;

    // How far the adjustment is applied (0 to 1); its smoothstep weighs the adjustment.
    float Blend = 0.0f;
    // Normal frames in a row with the player locked.
    std::uint32_t HeldFrames = 0;

    // The committed turn (degrees), the turn as applied (weighted by the blend), and the size of the turn
    // input committed this frame, by which the turn may move further than its usual step.
    float CurrentYaw = 0.0f;
    float AppliedYaw = 0.0f;
    float YawInputThisFrame = 0.0f;

    std::uint8_t HasView = 0; // a frame has been made

    // The steady follow's target x and z (16.16).
    std::int32_t FollowX = 0;
    std::int32_t FollowZ = 0;
    // The last four eyes and targets, newest first.
    std::array<FCameraPoints, 4> History{};
    // The look-at sources: the frame's, and the one the next normal frame takes.
    FCameraLookSource NextSource;
    FCameraLookSource Source;
    // The frame's view (the result of UpdatePlayerCamera).
    FFieldView FrameView;
    // The field camera as this frame uses it (moved by the steady follow, the smoothing and the shake).
    FFieldCamera Camera;
    // The frame's own look-at source, used while the field's input is frozen.
    FCameraLookSource KeptSource;
    std::uint8_t InputFrozen = 0;
    std::uint8_t Held = 0;          // a scene holds the adjustment this frame
    std::uint8_t FollowShifted = 0; // the steady follow moved the camera this frame
    // The turning limits of the frame.
    float YawMin = 0.0f;
    float YawMax = 0.0f;
    std::uint8_t FullCircle = 0;

    // The zoom factor, pitch and yaw for this moment, the pending input included: the turn runs ahead of
    // the committed turn by at most the pending turn's size.
    FPlayerCameraAngles View() const;
    // The float 3 x 4 look-at (rows with the translation as the fourth column) of the frame's camera
    // adjusted by a zoom, pitch and yaw.
    std::array<float, 12> Apply(float zoom, float pitch, float yaw) const;
    // View's yaw as a 12-bit console angle, -round(yaw x 4,096 / 360), which the host gives the field
    // state's ViewAngle before each frame so that the pad's directions follow the turned view.
    std::int16_t YawAngle12() const;
};

// The frame's view: commits the pending input, moves the blend and the turn toward where they are going,
// and builds the view from the field state's camera. `normalFrame` is a frame of draw mode 0, `newMap` a
// frame during whose step a map was entered; the first frame, a map entry and a frame with the field's
// input frozen take the blend and the turn at once.
const FFieldView& UpdatePlayerCamera(FPlayerCamera& camera, const FFieldState& state, bool normalFrame,
                                     bool newMap);

// x modulo 360, into the range above -180 up to 180.
float WrapDegrees(float x) noexcept;

// Takes the pending input and clears it. A reset sets the zoom to 1.25 and the turn to 0 and does nothing
// else; otherwise, unless held (the input is then dropped), the zoom, tilt and turn move by the input,
// held in their ranges and the turn in the limits of `working`.
void CommitCameraInput(FPlayerCamera& camera, const FFieldCamera& working, bool held);

// The turning limits of a field camera: none while its buttons may not turn it (flag 0x8000, or a mask of
// 255); a full circle when neither mask blocks a direction; none when its own direction is blocked;
// otherwise 45 degrees for each free direction on either side up to the first blocked one, at most 180.
FYawLimits YawLimits(const FFieldCamera& camera) noexcept;

// The steady follow: the follow point runs a third of the way toward the camera's wanted target each
// normal frame (or takes the target at once); the result is the x and z offset, weighted by `weight`,
// that leads the camera from its target to the follow point.
FLongVector SteadyFollow(FPlayerCamera& camera, const FFieldCamera& working, bool instant, bool normalFrame,
                         float weight);

// The four-frame history of eyes and targets and the points eased toward its average by 1 - `weight`: a
// jump of more than 256 units fills the history anew.
FCameraPoints SmoothCameraHistory(FPlayerCamera& camera, const FCameraPoints& points, bool instant,
                                  bool normalFrame, float weight);

// The eye and target turned by `yaw` about the vertical through the pivot, then the eye raised by `pitch`
// (no higher than 85 degrees, unless it stands higher already) and its distance multiplied by `zoom`.
FCameraPoints OrbitEye(const FLongVector& eye, const FLongVector& target, const FLongVector& pivot,
                       float zoom, float pitch, float yaw) noexcept;

// The frame's view (FrameView) from the frame's camera adjusted by the zoom, pitch and yaw.
void BuildPlayerView(FPlayerCamera& camera, float zoom, float pitch, float yaw);

} // namespace Varnoth
