/*
 * Works out the field's instrument and compass values from the camera and the actors' script
 * states, and decides whether a scripted scene runs. The instruments' step and the compass update
 * store angles that carry over to their next call, while the dial's projection depends on its
 * arguments alone. The scene detector reads the field state without changing it and remembers
 * earlier calls, so an extra or skipped call shifts its result.
 */
#include "core/field/FieldHud.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldCamera.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldScreen.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldAngles.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/GeometryState.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The kind byte of a script thread that plays a scene the detector leaves running.
constexpr std::uint8_t SceneThreadKind = 2;
constexpr std::int32_t FramesToLeaveScene = 8;

// The shift rounds down, not toward zero: -0x8000 (minus one half) gives -1.
constexpr std::int32_t Whole(std::int32_t fixed) noexcept
{
    return ShiftRightArithmetic(fixed, 16);
}

// A slot is in use unless its level bits are all set; its entry byte holds the thread's kind.
bool RunsSceneThread(const FFieldActorScript& script) noexcept
{
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
        if (SlotLevel(script, slot) != FreeSlotLevel && script.SlotEntry(slot) == SceneThreadKind)
            return true;
    return false;
}

} // namespace

// Counter keeps its value here, so the first phase change comes after 0 to 15 further steps,
// depending on its low four bits.
void FCockpitInstruments::Show() noexcept
{
    On = 1;
    Phase = 0;
}

void FCockpitInstruments::Step(const FFieldCamera& camera, const FArctangentTable& table) noexcept
{
    if (On == 0)
        return;
    Heading = camera.ViewYaw & 0xFFF;
    // The eye toward the target in whole units, as the camera's own pitch takes it.
    const std::int32_t dx = Whole(Sub32(camera.Target.X, camera.Eye.X));
    const std::int32_t dy = Whole(Sub32(camera.Target.Y, camera.Eye.Y));
    const std::int32_t dz = Whole(Sub32(camera.Target.Z, camera.Eye.Z));
    // The mask wraps negative angles into 0 to 4095: -100 becomes 3996.
    Pitch = Atan2Fixed(Length2D(dx, dz), dy, table) & 0xFFF;
    // Tested before the counter moves on, so a count of 0 advances the phase at once, then 16, 32
    // and so on; the phase cycles 0, 1, 2.
    if ((Counter & 15) == 0)
    {
        ++Phase;
        if (Phase > 2)
            Phase = 0;
    }
    PreviousCounter = Counter;
    Counter = Add32(Counter, 1);
}

void FFieldState::UpdateCompass() noexcept
{
    // Set before the actor check, so visibility stays current even when no valid actor is followed
    // and the needle keeps its angle.
    Screen.HudVisible = HudHidden == 0 && InputFreeze == 0;
    if (Camera.FollowedActor >= ActorScripts.size())
        return;
    // The followed actor's shown facing, seen from the host's view and the camera.
    const std::int32_t facing = ActorScripts[Camera.FollowedActor].ShownFacing();
    const std::int32_t angle = Add32(Add32(Add32(facing, ViewAngle), Camera.ViewYaw), 1024);
    // Frozen input sets the needle straight to its angle, 4500 becoming 404, in the same case that
    // hides the compass.
    const std::int32_t needle = InputFreeze != 0 ? angle & 0xFFF : TurnToward(Screen.HudAngle, angle, 64);
    Screen.HudAngle = static_cast<std::int16_t>(needle);
}

std::array<std::array<std::int16_t, 2>, 4>
ProjectFieldDrawPoint(const FFixedTransform& dial,
                      const std::array<std::array<std::int16_t, 2>, 4>& points) noexcept
{
    FGeometryState geometry;
    geometry.Transform = dial;
    // The screen centre is in 16.16, hence the shifts.
    geometry.ScreenOffsetX = 266 << 16;
    geometry.ScreenOffsetY = 166 << 16;
    geometry.ProjectionDistance = 128;
    std::array<std::array<std::int16_t, 2>, 4> screen{};
    for (std::size_t k = 0; k < points.size(); ++k)
    {
        const FProjectedVertex projected = ProjectToScreen(geometry, {points[k][0], 0, points[k][1]});
        screen[k] = {projected.ScreenX, projected.ScreenY};
    }
    return screen;
}

void FCutsceneDetector::Update(const FFieldState& field) noexcept
{
    const bool playerControlled = std::any_of(
        field.ActorScripts.begin(), field.ActorScripts.end(),
        [](const FFieldActorScript& script) { return (script.ControlFlags() & ActorControl::Player) != 0; });
    if (!playerControlled)
    {
        FreeFrames = 0;
        InScene = true;
    }

    // The screen held white: input frozen, or a subtracting fade record at full colour.
    const bool white = field.InputFreeze != 0 ||
                       std::any_of(field.Screen.Fades.begin(), field.Screen.Fades.end(),
                                   [](const FFieldFade& fade) {
                                       return fade.Active && fade.Mode == 2 &&
                                              fade.Colour() == std::array<std::uint8_t, 3>{255, 255, 255};
                                   });
    const bool pathCamera = field.Camera.Mode == CameraModePaths;

    // This also runs after the no-player case above: the count restarts at 1 there and cannot
    // reach 8, so only a white screen clears the scene.
    if (field.PlayerLock == 0)
    {
        // Recorded only while the player is unlocked, so during a lock it still tells how the
        // camera was before.
        CameraWasFree = !pathCamera;
        // Capped at the limit so that the equality below keeps holding on later free frames.
        FreeFrames = std::min(Add32(FreeFrames, 1), FramesToLeaveScene);
        if (FreeFrames == FramesToLeaveScene || white)
            InScene = false;
        return;
    }

    FreeFrames = 0;
    if (InScene)
        return;
    if (std::any_of(field.ActorScripts.begin(), field.ActorScripts.end(), RunsSceneThread))
        return;
    // InScene is false here, so this can start a scene but not end one; a path camera already
    // active before the lock does not count.
    InScene = white || (CameraWasFree && pathCamera);
}

} // namespace Varnoth
