/*
 * Turns the key bindings into engine mappings, then reads the mapped values back as a pad sample,
 * newly pressed commands and camera input. ApplyKeyBindings has to come first, since it stores the
 * settings copy, the stick mode and the two sensitivity scales that the reads work from.
 * ReadButtons changes nothing, but ReadCommands and ReadAxis remember what was active at the last
 * call, so a second call in the same tick finds no new press.
 */
#include "core/input/PadActions.h"

#include "core/base/ConsoleMath.h"
#include "core/base/Log.h"
#include "core/base/Result.h"
#include "core/input/StickMovement.h"

#include <cmath>
#include <cstdio>

namespace Varnoth
{
namespace
{

// Indexed by action number, so the order must follow EControlAction.
constexpr std::array<std::string_view, ControlActionCount> ActionNames = {
    "Up",
    "Down",
    "Left",
    "Right",
    "Cross",
    "Circle",
    "Square",
    "Triangle",
    "L1",
    "R1",
    "L2",
    "R2",
    "Start",
    "Select",
    "ViewTurn",
    "ViewTilt",
    "ViewZoom",
    "ViewReset",
    "SaveState",
    "LoadState",
    "NextStateSlot",
    "PreviousStateSlot",
    "MessageLog",
};

// The left stick's six keys must stay in front: FindStickMode takes an index below 6 for the left
// stick and the rest for the right.
constexpr std::array<std::string_view, 12> StickKeys = {
    "Gamepad_LeftX",           "Gamepad_LeftY",           "Gamepad_LeftStick_Up",
    "Gamepad_LeftStick_Down",  "Gamepad_LeftStick_Left",  "Gamepad_LeftStick_Right",
    "Gamepad_RightX",          "Gamepad_RightY",          "Gamepad_RightStick_Up",
    "Gamepad_RightStick_Down", "Gamepad_RightStick_Left", "Gamepad_RightStick_Right",
};

constexpr int Directions[4] = {ActionNumber(EControlAction::Up), ActionNumber(EControlAction::Down),
                               ActionNumber(EControlAction::Left), ActionNumber(EControlAction::Right)};

bool IsMouseAxisKey(std::string_view key) noexcept
{
    return key == "MouseX" || key == "MouseY" || key == "MouseWheelAxis";
}

// Takes twice the wanted byte, rounds it to an integer and halves it with a shift. The clamp is
// needed at full deflection, where 511.5 rounds to 512 and halves to 256, one more than a byte
// holds.
std::uint8_t StickByte(float doubled) noexcept
{
    const std::int32_t value = FloatToInt32(std::nearbyint(doubled));
    return static_cast<std::uint8_t>(Clamp(ShiftRightArithmetic(value, 1), 0, 255));
}

} // namespace

int MouseTwinOf(int viewAction) noexcept
{
    return IsAxisAction(viewAction)
               ? MouseTwinOfViewTurn + (viewAction - ActionNumber(EControlAction::ViewTurn))
               : -1;
}

std::string_view PadActionName(int action) noexcept
{
    return action >= 0 && action < ControlActionCount ? ActionNames[static_cast<std::size_t>(action)]
                                                      : std::string_view();
}

bool IsStickKeyName(std::string_view key) noexcept
{
    for (const std::string_view stick : StickKeys)
        if (key == stick)
            return true;
    return false;
}

// Directions are searched in the order up, down, left, right, so with up on the right stick and
// left on the left stick the answer is 2.
int FindStickMode(const FControlSettings& controls) noexcept
{
    for (const int action : Directions)
    {
        for (const std::string& name : controls.Keys[static_cast<std::size_t>(action)])
        {
            const std::string_view key = StripKeyNegation(name);
            for (std::size_t i = 0; i < StickKeys.size(); ++i)
                if (key == StickKeys[i])
                    return i < 6 ? 1 : 2;
        }
    }
    return 0;
}

void StickBytes(float x, float y, FPadSample& sample) noexcept
{
    // The dead zone is a circle, 0.04 being 0.2 squared: (0.1, 0.15) gives 0.0325 and is centred,
    // while (0.15, 0.15) gives 0.045 and passes unchanged.
    if (x * x + y * y < 0.04f)
    {
        x = 0;
        y = 0;
    }
    // Rounded to the nearest even value (the current rounding mode), in single precision.
    sample.StickX = StickByte(x * 256.0f + 255.5f);
    // Both formulas give 255.5 at the centre, which rounds to 256 and becomes byte 128. Y runs the
    // other way: y = 1 gives 0 and y = -1 gives 255.
    sample.StickY = StickByte((128.0f - y * 128.0f) * 2.0f - 0.5f);
}

bool IsActionActive(float value) noexcept
{
    // Squaring makes the sign irrelevant, so a negated axis counts too; the limit is a magnitude
    // of about 0.0001.
    return static_cast<double>(value) * value >= 1e-8;
}

void FPadActions::ApplyKeyBindings(const FControlSettings& controls, IActionMapping& mapping)
{
    // Old mappings go first, or keys the player has unbound would keep acting.
    mapping.UnmapAll();
    Controls = controls;
    StickMode = FindStickMode(controls);
    MouseScale = SensitivityScale(controls.MouseSensitivity);
    StickScale = StickSensitivityScale(controls.StickSensitivity);
    for (int action = 0; action < ControlActionCount; ++action)
    {
        for (const std::string& name : controls.Keys[static_cast<std::size_t>(action)])
        {
            if (SplitKeyCombination(name))
                continue; // the key listener's
            const std::string_view key = StripKeyNegation(name);
            if (!mapping.HasKey(key))
            {
                LogWarning(JoinText("The controls name a key there is none of: ", name));
                continue;
            }
            const int target = IsAxisAction(action) && IsMouseAxisKey(key) ? MouseTwinOf(action) : action;
            FKeyMappingModifiers modifiers;
            modifiers.DeadZone = mapping.IsGamepadAxisKey(key);
            modifiers.Negate = IsNegatedKeyName(name);
            mapping.MapKey(target, key, modifiers);
        }
    }
}

FPadSample FPadActions::ReadButtons(const IPlayerInput& input) const
{
    FPadSample sample;
    for (int action = 0; action < ControlActionCount; ++action)
        if (const std::optional<int> bit = PadBitOfAction(action);
            bit && IsActionActive(input.ActionValue(action)))
            sample.Buttons = static_cast<std::uint16_t>(sample.Buttons | (1u << *bit));
    for (const int action : Directions)
    {
        const std::uint16_t mask = static_cast<std::uint16_t>(1u << *PadBitOfAction(action));
        if ((sample.Buttons & mask) == 0)
            continue;
        // StickOnly marks a direction that is active while none of its bound non-stick keys is
        // down; a button held along with the stick prevents the mark.
        bool otherDown = false;
        for (const std::string& name : Controls.Keys[static_cast<std::size_t>(action)])
        {
            const std::string_view key = StripKeyNegation(name);
            if (!IsStickKeyName(key) && input.IsKeyDown(key))
                otherDown = true;
        }
        if (!otherDown)
            sample.StickOnly = static_cast<std::uint16_t>(sample.StickOnly | mask);
    }
    if (Controls.CameraButtonsMode == 1)
        sample.CameraButtons = static_cast<std::uint16_t>(sample.Buttons & SampleButtons::CameraZoom);
    // In mode 0 no stick key is bound to a direction, and the sample keeps its default stick
    // bytes.
    if (StickMode == 1 || StickMode == 2)
    {
        const bool left = StickMode == 1;
        StickBytes(input.RawKeyValue(left ? "Gamepad_LeftX" : "Gamepad_RightX"),
                   input.RawKeyValue(left ? "Gamepad_LeftY" : "Gamepad_RightY"), sample);
    }
    return sample;
}

std::vector<int> FPadActions::ReadCommands(const IPlayerInput& input)
{
    std::vector<int> commands;
    std::uint8_t active = 0;
    for (int i = 0; i < 5; ++i)
    {
        const int action = FirstCommandAction + i;
        const auto bit = static_cast<std::uint8_t>(1u << i);
        if (!IsActionActive(input.ActionValue(action)))
            continue;
        active = static_cast<std::uint8_t>(active | bit);
        // Only the change from inactive to active reports a command: SaveState held for two ticks
        // gives 18 in the first and nothing in the second.
        if ((PreviousCommands & bit) == 0)
            commands.push_back(action);
    }
    PreviousCommands = active;
    return commands;
}

FViewInput FPadActions::ReadAxis(const IPlayerInput& input, float dt, bool zoomAllowed)
{
    const int turn = ActionNumber(EControlAction::ViewTurn);
    const int tilt = ActionNumber(EControlAction::ViewTilt);
    const int zoom = ActionNumber(EControlAction::ViewZoom);
    FViewInput view;
    // Stick values are rates and are multiplied by dt; mouse values are added without it, as
    // movement already made. At full deflection, scale 1 and dt 0.02, the stick adds 3.6 to Turn
    // and 1.2 to Tilt.
    view.Turn = input.ActionValue(turn) * StickScale * (dt * 180.0f) +
                input.ActionValue(MouseTwinOf(turn)) * MouseScale;
    view.Tilt = input.ActionValue(tilt) * 60.0f * (dt * StickScale) +
                input.ActionValue(MouseTwinOf(tilt)) * MouseScale;
    const float wheel = input.ActionValue(MouseTwinOf(zoom));
    view.Zoom = wheel * 0.125f + input.ActionValue(zoom) * dt;
    // zoomAllowed governs just the R1 and L1 zoom; the wheel and keys bound to ViewZoom work
    // regardless. With both buttons held the two amounts cancel.
    if (zoomAllowed && Controls.CameraButtonsMode == 1)
    {
        const float r1 = IsActionActive(input.ActionValue(ActionNumber(EControlAction::R1))) ? dt : 0.0f;
        const float l1 = IsActionActive(input.ActionValue(ActionNumber(EControlAction::L1))) ? dt : 0.0f;
        view.Zoom += r1 - l1;
    }
    view.Wheel = wheel;
    const bool reset = IsActionActive(input.ActionValue(ActionNumber(EControlAction::ViewReset)));
    view.Reset = reset && !PreviousReset ? 1 : 0;
    PreviousReset = reset;
    return view;
}

} // namespace Varnoth
