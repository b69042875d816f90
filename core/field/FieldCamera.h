#pragma once

// The field camera: where the eye and target are and where they are going, the paths, turns, zoom and
// shake that the camera opcodes start and the camera step plays, and the views made from it each frame.
// Angles are 4,096 to a turn, positions 16.16 map units, 4.12 values 4,096 = 1.0. The record's data with
// its constructor's defaults, and the steps of its frame (core/field/FieldCameraUpdate.cpp), which the
// field state's UpdateCamera runs once a frame.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/FloatTransform.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FFieldActorScript;
struct FFieldState;
struct FWalkmesh;

// A path of the eye or the target: frames left, the current point and the step per frame.
struct FFieldCameraPath
{
    std::uint16_t FramesLeft = 0;
    FLongVector Position;
    FLongVector Step;

    friend bool operator==(const FFieldCameraPath&, const FFieldCameraPath&) = default;
};

// An animation of the zoom, the elevation or the distance: frames left, a 16.16 value and its step.
struct FFieldCameraAnimation
{
    std::uint16_t Frames = 0;
    std::int32_t Value = 0;
    std::int32_t Step = 0;

    friend bool operator==(const FFieldCameraAnimation&, const FFieldCameraAnimation&) = default;
};

// Camera flag bits.
inline constexpr std::uint32_t CameraFlagZoomAnimation = 0x1;
inline constexpr std::uint32_t CameraFlagElevationAnimation = 0x8;
inline constexpr std::uint32_t CameraFlagDistanceAnimation = 0x10;
inline constexpr std::uint32_t CameraFlagNoGroundClamp = 0x4000;
inline constexpr std::uint32_t CameraFlagNoButtonRotation = 0x8000;

// The camera's modes.
inline constexpr std::uint16_t CameraModeFollow = 0;  // the wanted points follow the followed actor
inline constexpr std::uint16_t CameraModePaths = 1;   // the wanted points run along the two timed paths
inline constexpr std::uint16_t CameraModeCatchUp = 2; // following again, until close or 64 frames on

// The path flag bits (FFieldCamera::PathFlags).
inline constexpr std::uint16_t CameraTargetPathRuns = 0x1;
inline constexpr std::uint16_t CameraEyePathRuns = 0x2;

struct FFieldCamera
{
    FLongVector Eye;
    FLongVector Target;
    FLongVector WantedEye;
    FLongVector WantedTarget;
    // Four further points kept for the camera opcodes: the target path's start and end, the eye path's.
    std::array<FLongVector, 4> ExtraPoints{};
    std::uint16_t PathFlags = 0; // bit 0 the target path runs, bit 1 the eye path
    FFieldCameraPath TargetPath;
    FFieldCameraPath EyePath;
    std::uint16_t Elevation = 30; // degrees
    std::int32_t Distance = 512;  // before the zoom; its low 16 bits are the frame's projection distance
    std::int16_t Zoom = 4096;     // 4.12 scale of the distance
    std::uint16_t EyeAngleX = 0;
    std::uint16_t Yaw = 2048;
    std::uint16_t EyeAngleZ = 0;
    std::int32_t YawFixed = 2048 * 65536; // the yaw while it turns, 16.16
    std::int32_t TargetYaw = 2048;
    std::int32_t YawStep = 0x400000; // 64.0 a frame
    std::uint16_t TurnFrames = 0;
    std::uint8_t TurnByButton = 0;
    std::uint8_t FollowedActor = 0;
    FShortVector Tilt;          // SetCameraTilt
    FShortVector SceneRotation; // SetSceneRotation
    FFixedTransform SceneRotationMatrix = FFixedTransform::Identity();
    std::uint32_t Flags = 0;
    FFieldCameraAnimation ZoomAnimation;
    FFieldCameraAnimation ElevationAnimation;
    FFieldCameraAnimation DistanceAnimation;
    std::int32_t SnapFrames = 2; // frames in which the camera jumps to its wanted points
    std::uint8_t LockMask = 0;   // eight directions the buttons cannot turn to; 255 off
    std::uint8_t PushMask = 0;   // eight directions in which the camera keeps turning; 255 off
    std::uint16_t Mode = 0;      // 0 follow, 1 paths, 2 catching up
    std::int32_t TargetDivisor = 8;
    std::int32_t EyeDivisor = 8;
    // The scripts' yaw, pitch and distance registers, kept for the camera opcodes.
    std::uint16_t ScriptYaw = 0;
    std::uint16_t ScriptPitch = 0;
    std::int32_t ScriptDistance = 0;
    std::uint16_t ScaleWord = 4096;
    // x0, z0, width, depth of the box the region search starts from.
    std::array<std::int16_t, 4> Bounds{1, 1, 1, 1};
    std::uint8_t FollowY = 0; // keep the target's height
    std::uint8_t TargetHeightTaken = 0;
    std::int32_t FrameCounter = 0;
    std::int32_t CatchUpCounter = 0;
    std::uint8_t ShakeOn = 0;
    std::uint16_t ShakeFrames = 0;
    std::uint8_t ShakeStopWhenDone = 0;
    FLongVector ShakeAmplitude;
    FLongVector ShakeAmplitudeStep;
    FLongVector ShakeOffset;
    std::uint16_t ViewYaw = 0; // the eye-to-target direction less 1,024
    std::uint16_t WantedViewYaw = 0;
    std::int32_t Pitch = 0;
    FFixedTransform View = FFixedTransform::Identity();
    std::array<FFixedTransform, 6> DerivedViews{};
    std::int32_t DerivedDistance = 0; // a copy of Distance made with the derived views

    // The steps of a frame, which the field state's UpdateCamera runs (FollowStep or, in path mode,
    // PathStep; then SmoothStep).
    //
    // Follow and catch-up modes: the divisors relax toward 8 every fourth frame (follow) or the catch-up
    // runs out after 64 frames; the yaw's turn (RotateStep with the pad buttons); the wanted points from
    // the actor (FollowTarget); the wanted eye lifted onto the floor of the walkmesh's last layer unless
    // flag 0x4000; a catch-up ends once both wanted points lie within 128 of the current ones.
    void FollowStep(const FWalkmesh& walkmesh, const FFieldActorScript& actor, std::uint16_t buttons);
    // The wanted target on the actor, lifted by 32, or on the border of the camera region when the actor
    // stands outside it; the wanted eye from it (EyeFromTarget); one frame of the zoom and elevation
    // animations.
    void FollowTarget(const FWalkmesh& walkmesh, const FFieldActorScript& actor);
    // One frame of a timed path while its flag bit is set: its position moves by its step and is written
    // to `out`; the bit clears with the last frame, and a path of 0 frames holds (frames -1).
    void PathStep(FFieldCameraPath& path, std::uint16_t bit, FLongVector& out) noexcept;
    // The yaw's eighth turns: away from a pushed or locked octant, by the buttons 0x4 (down an eighth)
    // and 0x8 (up an eighth), and one frame of a running turn, which ends on the target yaw.
    void RotateStep(std::uint16_t buttons) noexcept;
    // The wanted eye from the wanted target at the elevation, distance x zoom and the eye angles.
    void EyeFromTarget() noexcept;
    // The distance animation, the snap frames, the current points' approach to the wanted ones by
    // 1 / divisor, and the shake, whose three draws a frame come from the field's seed.
    void SmoothStep(FFieldState& field);

    friend bool operator==(const FFieldCamera&, const FFieldCamera&) = default;
};

// Octant n of the yaw (n = yaw >> 9) as a bit of a lock or push mask.
constexpr std::uint8_t DirectionMaskBit(std::int32_t octant) noexcept
{
    return static_cast<std::uint8_t>((1u << ((static_cast<std::uint32_t>(octant) + 4) & 7)) & 0xFF);
}

// The first k of 1 to 7 for which the mask lacks the bit of octant `octant` + k x `sense` (sense 1 or
// -1); 0 when the mask lacks the octant's own bit, or has every bit.
std::int32_t FindFreeDirection(std::uint8_t mask, std::int32_t octant, std::int32_t sense) noexcept;

// Where the camera's target may stand (ConfineCameraTarget): inside the camera region, the point asked
// for; outside it, the point where the line from the point toward the region's start point meets the
// region's border edge.
struct FCameraConfinement
{
    bool Inside = true;
    std::int16_t X = 0;
    std::int16_t Z = 0;

    friend bool operator==(const FCameraConfinement&, const FCameraConfinement&) = default;
};

// The camera region is the triangles of the walkmesh's last layer whose attribute word has bit 23,
// reached from the triangle under the start point that the bounds (x0, z0, width, depth) give: the
// walk crosses toward (x, z) into region triangles only, at most 240 times. A layer without triangles,
// or a triangle that names a vertex its layer lacks, confines nothing: the point stands.
FCameraConfinement ConfineCameraTarget(const FWalkmesh& walkmesh, const std::array<std::int16_t, 4>& bounds,
                                       std::int16_t x, std::int16_t z) noexcept;

// The 4.12 view from the eye toward the target (16.16 points): rows right, up and forward, and a
// translation that scales map space by 3.
FFixedTransform FieldLookAt(const FLongVector& eye, const FLongVector& target) noexcept;
// The same look in floating point (double precision on the way), turned by the camera's tilt.
FFloatTransform FieldLookAtPrecise(const FFieldCamera& camera, const FLongVector& eye,
                                   const FLongVector& target) noexcept;

// The derived views that the field's drawing uses, from the camera's tilt, scene rotation, eye, target
// and distance and the given view (the previous frame's): 2 the tilt's rotation, 4 the tilt after the
// view, 0 view 4 scaled by 3, 1 view 0 after the scene rotation, 5 the look from the eye's height and
// level distance to the target, 3 view 5 scaled by 3 without translation; DerivedDistance takes the
// distance.
void BuildCameraViews(FFieldCamera& camera, const FFixedTransform& view) noexcept;

} // namespace Varnoth
