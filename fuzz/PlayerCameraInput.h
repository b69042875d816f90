#pragma once

// The input of fuzz_player_camera, read by the target and written by the seed program.
//
//   0        options: bit 0 no settings, bit 1 the steady follow off, bit 2 no yielding to scenes
//   1        frames, 1 + byte
//   2        script states, byte % 3
//   3        the zoom, tilt and turn settings, a byte each spread over the setting's range
//   6        the field camera's record: the members the player's camera reads, in the order below
//   then     each script state's position (three 32-bit values)
//   then     per frame 19 bytes: flags (bit 0 a frame of another draw mode, bit 1 a map entered, bit 2 the
//            field's input frozen, bit 3 the player's lock turned over, bit 4 a reset), the pending yaw,
//            pitch and zoom (32-bit floats, any bits) and a move of the eye and target (three 16-bit signed
//            values, 4,096 to a step)
// Every value is little-endian; past the end every value reads as 0.

#include "core/base/Bytes.h"
#include "core/field/FieldCamera.h"
#include "core/graphics/FixedTransform.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FPlayerCameraFuzzFrame
{
    std::uint8_t Flags = 0;
    float Yaw = 0.0f;
    float Pitch = 0.0f;
    float Zoom = 0.0f;
    std::array<std::int16_t, 3> Move{};
};

struct FPlayerCameraFuzzInput
{
    std::uint8_t Options = 0;
    std::array<std::uint8_t, 3> SettingBytes{};
    FFieldCamera Camera;
    std::vector<FLongVector> Scripts;           // at most 2
    std::vector<FPlayerCameraFuzzFrame> Frames; // 1 to 256
};

inline constexpr std::uint8_t PlayerCameraFuzzNoSettings = 0x1;
inline constexpr std::uint8_t PlayerCameraFuzzNoSteadyFollow = 0x2;
inline constexpr std::uint8_t PlayerCameraFuzzNoYielding = 0x4;

inline constexpr std::uint8_t PlayerCameraFuzzOtherMode = 0x1;
inline constexpr std::uint8_t PlayerCameraFuzzNewMap = 0x2;
inline constexpr std::uint8_t PlayerCameraFuzzFrozen = 0x4;
inline constexpr std::uint8_t PlayerCameraFuzzToggleLock = 0x8;
inline constexpr std::uint8_t PlayerCameraFuzzReset = 0x10;

inline constexpr std::size_t PlayerCameraFuzzMaxScripts = 2;
inline constexpr std::int32_t PlayerCameraFuzzMoveShift = 12;

namespace PlayerCameraFuzz
{

inline void ReadVector(FFuzzReader& in, FLongVector& v)
{
    v.X = in.Signed();
    v.Y = in.Signed();
    v.Z = in.Signed();
}

inline void ReadShorts(FFuzzReader& in, FShortVector& v)
{
    v.X = static_cast<std::int16_t>(in.Word());
    v.Y = static_cast<std::int16_t>(in.Word());
    v.Z = static_cast<std::int16_t>(in.Word());
}

inline void ReadAnimation(FFuzzReader& in, FFieldCameraAnimation& animation)
{
    animation.Frames = static_cast<std::uint16_t>(in.Word());
    animation.Value = in.Signed();
    animation.Step = in.Signed();
}

inline void WriteVector(FBytes& out, const FLongVector& v)
{
    AppendU32Le(out, static_cast<std::uint32_t>(v.X));
    AppendU32Le(out, static_cast<std::uint32_t>(v.Y));
    AppendU32Le(out, static_cast<std::uint32_t>(v.Z));
}

inline void WriteShorts(FBytes& out, const FShortVector& v)
{
    AppendU16Le(out, static_cast<std::uint16_t>(v.X));
    AppendU16Le(out, static_cast<std::uint16_t>(v.Y));
    AppendU16Le(out, static_cast<std::uint16_t>(v.Z));
}

inline void WriteAnimation(FBytes& out, const FFieldCameraAnimation& animation)
{
    AppendU16Le(out, animation.Frames);
    AppendU32Le(out, static_cast<std::uint32_t>(animation.Value));
    AppendU32Le(out, static_cast<std::uint32_t>(animation.Step));
}

} // namespace PlayerCameraFuzz

inline FPlayerCameraFuzzInput ReadPlayerCameraFuzzInput(const std::uint8_t* data, std::size_t size)
{
    using namespace PlayerCameraFuzz;
    FFuzzReader in{data, size};
    FPlayerCameraFuzzInput input;
    input.Options = static_cast<std::uint8_t>(in.Byte());
    const std::size_t frames = 1 + std::size_t{in.Byte()};
    const std::size_t scripts = in.Byte() % (PlayerCameraFuzzMaxScripts + 1);
    for (std::uint8_t& byte : input.SettingBytes)
        byte = static_cast<std::uint8_t>(in.Byte());

    FFieldCamera& c = input.Camera;
    ReadVector(in, c.Eye);
    ReadVector(in, c.Target);
    ReadVector(in, c.WantedTarget);
    ReadVector(in, c.ShakeOffset);
    c.TargetYaw = in.Signed();
    c.Distance = in.Signed();
    ReadShorts(in, c.Tilt);
    ReadShorts(in, c.SceneRotation);
    c.Flags = in.Long();
    ReadAnimation(in, c.ZoomAnimation);
    ReadAnimation(in, c.ElevationAnimation);
    ReadAnimation(in, c.DistanceAnimation);
    c.TurnFrames = static_cast<std::uint16_t>(in.Word());
    c.TurnByButton = static_cast<std::uint8_t>(in.Byte());
    c.FollowedActor = static_cast<std::uint8_t>(in.Byte());
    c.LockMask = static_cast<std::uint8_t>(in.Byte());
    c.PushMask = static_cast<std::uint8_t>(in.Byte());
    c.Mode = static_cast<std::uint16_t>(in.Word());
    c.ShakeOn = static_cast<std::uint8_t>(in.Byte());
    for (FFixedTransform& view : c.DerivedViews)
        for (std::int16_t& entry : view.Matrix)
            entry = static_cast<std::int16_t>(in.Word());
    c.DerivedDistance = in.Signed();

    input.Scripts.resize(scripts);
    for (FLongVector& position : input.Scripts)
        ReadVector(in, position);
    input.Frames.resize(frames);
    for (FPlayerCameraFuzzFrame& frame : input.Frames)
    {
        frame.Flags = static_cast<std::uint8_t>(in.Byte());
        frame.Yaw = std::bit_cast<float>(in.Long());
        frame.Pitch = std::bit_cast<float>(in.Long());
        frame.Zoom = std::bit_cast<float>(in.Long());
        for (std::int16_t& move : frame.Move)
            move = static_cast<std::int16_t>(in.Word());
    }
    return input;
}

// The bytes that ReadPlayerCameraFuzzInput reads back into `input` (its first 256 frames, its first two
// script states).
inline FBytes WritePlayerCameraFuzzInput(const FPlayerCameraFuzzInput& input)
{
    using namespace PlayerCameraFuzz;
    const std::size_t frames = input.Frames.empty() ? 1 : std::min<std::size_t>(input.Frames.size(), 256);
    const std::size_t scripts = std::min(input.Scripts.size(), PlayerCameraFuzzMaxScripts);
    FBytes out{input.Options, static_cast<std::uint8_t>(frames - 1), static_cast<std::uint8_t>(scripts)};
    out.insert(out.end(), input.SettingBytes.begin(), input.SettingBytes.end());

    const FFieldCamera& c = input.Camera;
    WriteVector(out, c.Eye);
    WriteVector(out, c.Target);
    WriteVector(out, c.WantedTarget);
    WriteVector(out, c.ShakeOffset);
    AppendU32Le(out, static_cast<std::uint32_t>(c.TargetYaw));
    AppendU32Le(out, static_cast<std::uint32_t>(c.Distance));
    WriteShorts(out, c.Tilt);
    WriteShorts(out, c.SceneRotation);
    AppendU32Le(out, c.Flags);
    WriteAnimation(out, c.ZoomAnimation);
    WriteAnimation(out, c.ElevationAnimation);
    WriteAnimation(out, c.DistanceAnimation);
    AppendU16Le(out, c.TurnFrames);
    AppendU8(out, c.TurnByButton);
    AppendU8(out, c.FollowedActor);
    AppendU8(out, c.LockMask);
    AppendU8(out, c.PushMask);
    AppendU16Le(out, c.Mode);
    AppendU8(out, c.ShakeOn);
    for (const FFixedTransform& view : c.DerivedViews)
        for (const std::int16_t entry : view.Matrix)
            AppendU16Le(out, static_cast<std::uint16_t>(entry));
    AppendU32Le(out, static_cast<std::uint32_t>(c.DerivedDistance));

    for (std::size_t k = 0; k < scripts; ++k)
        WriteVector(out, input.Scripts[k]);
    for (std::size_t k = 0; k < frames; ++k)
    {
        const FPlayerCameraFuzzFrame frame =
            k < input.Frames.size() ? input.Frames[k] : FPlayerCameraFuzzFrame{};
        AppendU8(out, frame.Flags);
        AppendU32Le(out, std::bit_cast<std::uint32_t>(frame.Yaw));
        AppendU32Le(out, std::bit_cast<std::uint32_t>(frame.Pitch));
        AppendU32Le(out, std::bit_cast<std::uint32_t>(frame.Zoom));
        for (const std::int16_t move : frame.Move)
            AppendU16Le(out, static_cast<std::uint16_t>(move));
    }
    return out;
}

} // namespace Varnoth
