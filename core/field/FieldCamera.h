#pragma once

// The field camera: where the eye and target are and where they are going, the paths, turns, zoom and
// shake that the camera opcodes start and the camera step plays, and the views made from it each frame.
// Angles are 4,096 to a turn, positions 16.16 map units, 4.12 values 4,096 = 1.0. This is the record's
// data with its constructor's defaults; the camera's steps come with the field runtime.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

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

    friend bool operator==(const FFieldCamera&, const FFieldCamera&) = default;
};

// Octant n of the yaw (n = yaw >> 9) as a bit of a lock or push mask.
constexpr std::uint8_t DirectionMaskBit(std::int32_t octant) noexcept
{
    return static_cast<std::uint8_t>((1u << ((static_cast<std::uint32_t>(octant) + 4) & 7)) & 0xFF);
}

} // namespace Varnoth
