// Runs the player's camera for some frames over a field camera record from the input (a save state
// carries any record) and the script states' positions, with the pending input of each frame taken from
// any 32-bit pattern (not-a-number and infinities included), the player's lock, a map entry and frozen
// input turned on and off, and the camera's points moved between frames. Before each frame the picture
// builder's calls run: View, Apply of its result and YawAngle12.
//
// Every run stays defined, and: the settings stay finite and in their ranges; the view's zoom, pitch and
// yaw stay inside the settings' ranges; the blend stays within 0 to 1 and the committed turn within half a
// turn either way; the pending input is cleared by each frame; a console view carries the field camera's
// own derived views and no depth shift; every look-at is finite; without settings the view is always the
// console's.
//
// The input's layout: fuzz/PlayerCameraInput.h.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/PlayerCamera.h"
#include "core/settings/GameSettings.h"
#include "fuzz/PlayerCameraInput.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Within(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

void CheckAngles(const FPlayerCameraAngles& angles)
{
    Check(Within(angles.Zoom, 0.5f, 2.0f));
    Check(Within(angles.Pitch, -10.0f, 20.0f));
    Check(Within(angles.Yaw, -180.0f, 180.0f));
}

void CheckFinite(const std::array<float, 12>& lookAt)
{
    for (const float entry : lookAt)
        Check(std::isfinite(entry));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FPlayerCameraFuzzInput input = ReadPlayerCameraFuzzInput(data, size);

    // The settings reader holds each value in its range; the bytes spread over the ranges.
    FGameSettings settings;
    settings.CameraZoom = 0.5f + 1.5f * static_cast<float>(input.SettingBytes[0]) / 255.0f;
    settings.CameraTilt = -10.0f + 30.0f * static_cast<float>(input.SettingBytes[1]) / 255.0f;
    settings.CameraTurn = -180.0f + 360.0f * static_cast<float>(input.SettingBytes[2]) / 255.0f;
    settings.CameraSteadyFollow = (input.Options & PlayerCameraFuzzNoSteadyFollow) != 0 ? 0 : 1;
    settings.CameraYieldsToScenes = (input.Options & PlayerCameraFuzzNoYielding) != 0 ? 0 : 1;
    const bool hasSettings = (input.Options & PlayerCameraFuzzNoSettings) == 0;

    auto state = std::make_unique<FFieldState>();
    state->Camera = input.Camera;
    state->ActorScripts.resize(input.Scripts.size());
    for (std::size_t k = 0; k < input.Scripts.size(); ++k)
    {
        state->ActorScripts[k].SetPosition(0, input.Scripts[k].X);
        state->ActorScripts[k].SetPosition(1, input.Scripts[k].Y);
        state->ActorScripts[k].SetPosition(2, input.Scripts[k].Z);
    }

    FPlayerCamera camera;
    camera.Settings = hasSettings ? &settings : nullptr;
    for (const FPlayerCameraFuzzFrame& frame : input.Frames)
    {
        if ((frame.Flags & PlayerCameraFuzzToggleLock) != 0)
            state->PlayerLock = state->PlayerLock == 0 ? -1 : 0;
        state->InputFreeze = (frame.Flags & PlayerCameraFuzzFrozen) != 0 ? 1 : 0;
        FFieldCamera& field = state->Camera;
        const auto moved = [](std::int32_t value, std::int16_t step)
        { return Add32(value, ShiftLeft32(step, PlayerCameraFuzzMoveShift)); };
        field.Eye = {moved(field.Eye.X, frame.Move[0]), moved(field.Eye.Y, frame.Move[1]),
                     moved(field.Eye.Z, frame.Move[2])};
        field.Target = {moved(field.Target.X, frame.Move[0]), moved(field.Target.Y, frame.Move[1]),
                        moved(field.Target.Z, frame.Move[2])};
        camera.PendingYaw = frame.Yaw;
        camera.PendingPitch = frame.Pitch;
        camera.PendingZoom = frame.Zoom;
        camera.ResetPending = (frame.Flags & PlayerCameraFuzzReset) != 0 ? 1 : 0;

        // The picture builder between game frames.
        const FPlayerCameraAngles between = camera.View();
        CheckAngles(between);
        CheckFinite(camera.Apply(between.Zoom, between.Pitch, between.Yaw));
        const std::int16_t angle = camera.YawAngle12();
        Check(angle >= -2048 && angle <= 2048);

        const bool normal = (frame.Flags & PlayerCameraFuzzOtherMode) == 0;
        const FFieldView& view =
            UpdatePlayerCamera(camera, *state, normal, (frame.Flags & PlayerCameraFuzzNewMap) != 0);
        Check(&view == &camera.FrameView);
        Check(camera.HasView == 1);
        Check(camera.PendingYaw == 0.0f && camera.PendingPitch == 0.0f && camera.PendingZoom == 0.0f &&
              camera.ResetPending == 0);
        Check(Within(settings.CameraZoom, 0.5f, 2.0f));
        Check(Within(settings.CameraTilt, -10.0f, 20.0f));
        Check(Within(settings.CameraTurn, -180.0f, 180.0f));
        Check(Within(camera.Blend, 0.0f, 1.0f));
        Check(Within(camera.CurrentYaw, -180.0f, 180.0f));
        CheckAngles({view.Zoom, view.Pitch, view.Yaw});
        Check(view.HasFloatLookAt);
        CheckFinite(view.FloatLookAt);
        if (view.ConsoleView)
        {
            Check(view.DerivedViews == state->Camera.DerivedViews);
            Check(view.Distance == state->Camera.DerivedDistance);
            Check(view.DepthShift == 0);
        }
        if (!hasSettings)
            Check(view.ConsoleView);
        if (camera.Held != 0)
            Check(camera.View() == (FPlayerCameraAngles{view.Zoom, view.Pitch, view.Yaw}));
    }
    return 0;
}
