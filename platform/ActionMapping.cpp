/*
 * Key events store one float per key name, and action values are worked out from those floats when
 * asked for, so nothing needs refreshing after a mapping or a key changes. ActionValue goes
 * through a target's mappings, reads each key with RawKeyValue and shapes it with ApplyModifiers.
 * The key table takes no part in that path: it answers questions about names and tells
 * FlushPressedKeys which values to keep.
 */
#include "platform/ActionMapping.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Varnoth
{
namespace
{

// A row is name, gamepad, axis, and a flag left out is false. Gamepad_LeftStick_Up counts as a
// button here, so a flush zeroes it, while Gamepad_LeftX is an axis and keeps its value.
constexpr FEngineKey Keys[] = {
    // Letters, digits and the keyboard's other keys the bindings may name.
    {"A"},
    {"B"},
    {"C"},
    {"D"},
    {"E"},
    {"F"},
    {"G"},
    {"H"},
    {"I"},
    {"J"},
    {"K"},
    {"L"},
    {"M"},
    {"N"},
    {"O"},
    {"P"},
    {"Q"},
    {"R"},
    {"S"},
    {"T"},
    {"U"},
    {"V"},
    {"W"},
    {"X"},
    {"Y"},
    {"Z"},
    {"Zero"},
    {"One"},
    {"Two"},
    {"Three"},
    {"Four"},
    {"Five"},
    {"Six"},
    {"Seven"},
    {"Eight"},
    {"Nine"},
    {"F1"},
    {"F2"},
    {"F3"},
    {"F4"},
    {"F5"},
    {"F6"},
    {"F7"},
    {"F8"},
    {"F9"},
    {"F10"},
    {"F11"},
    {"F12"},
    {"Up"},
    {"Down"},
    {"Left"},
    {"Right"},
    {"SpaceBar"},
    {"Enter"},
    {"Escape"},
    {"Tab"},
    {"BackSpace"},
    {"LeftShift"},
    {"RightShift"},
    {"LeftControl"},
    {"RightControl"},
    {"LeftAlt"},
    {"RightAlt"},
    {"CapsLock"},
    {"Insert"},
    {"Delete"},
    {"Home"},
    {"End"},
    {"PageUp"},
    {"PageDown"},
    {"Comma"},
    {"Period"},
    {"Slash"},
    {"Semicolon"},
    {"Apostrophe"},
    {"LeftBracket"},
    {"RightBracket"},
    {"Backslash"},
    {"Hyphen"},
    {"Equals"},
    {"Tilde"},
    {"NumPadZero"},
    {"NumPadOne"},
    {"NumPadTwo"},
    {"NumPadThree"},
    {"NumPadFour"},
    {"NumPadFive"},
    {"NumPadSix"},
    {"NumPadSeven"},
    {"NumPadEight"},
    {"NumPadNine"},
    // Mouse.
    {"LeftMouseButton"},
    {"RightMouseButton"},
    {"MiddleMouseButton"},
    {"ThumbMouseButton"},
    {"ThumbMouseButton2"},
    {"MouseX", false, true},
    {"MouseY", false, true},
    {"MouseWheelAxis", false, true},
    // Gamepads.
    {"Gamepad_FaceButton_Bottom", true},
    {"Gamepad_FaceButton_Right", true},
    {"Gamepad_FaceButton_Left", true},
    {"Gamepad_FaceButton_Top", true},
    {"Gamepad_LeftShoulder", true},
    {"Gamepad_RightShoulder", true},
    {"Gamepad_Special_Right", true},
    {"Gamepad_Special_Left", true},
    {"Gamepad_LeftThumbstick", true},
    {"Gamepad_RightThumbstick", true},
    {"Gamepad_LeftTrigger", true},
    {"Gamepad_RightTrigger", true},
    {"Gamepad_DPad_Up", true},
    {"Gamepad_DPad_Down", true},
    {"Gamepad_DPad_Left", true},
    {"Gamepad_DPad_Right", true},
    {"Gamepad_LeftStick_Up", true},
    {"Gamepad_LeftStick_Down", true},
    {"Gamepad_LeftStick_Left", true},
    {"Gamepad_LeftStick_Right", true},
    {"Gamepad_RightStick_Up", true},
    {"Gamepad_RightStick_Down", true},
    {"Gamepad_RightStick_Left", true},
    {"Gamepad_RightStick_Right", true},
    {"Gamepad_LeftX", true, true},
    {"Gamepad_LeftY", true, true},
    {"Gamepad_RightX", true, true},
    {"Gamepad_RightY", true, true},
    {"Gamepad_LeftTriggerAxis", true, true},
    {"Gamepad_RightTriggerAxis", true, true},
};

float ApplyModifiers(float value, const FKeyMappingModifiers& modifiers) noexcept
{
    if (modifiers.DeadZone)
    {
        const float lower = modifiers.DeadZoneLower;
        const float magnitude = std::fabs(value);
        // The range above the threshold is stretched to start at 0, so the value does not jump at
        // the edge: with a lower of 0.25, an input of -0.625 gives (0.625 - 0.25) / 0.75 = 0.5,
        // and the sign put back makes it -0.5. Larger results are held at 1; without a dead zone
        // nothing is clamped.
        const float scaled = magnitude <= lower ? 0.0f : std::min((magnitude - lower) / (1.0f - lower), 1.0f);
        value = std::copysign(scaled, value);
    }
    return modifiers.Negate ? -value : value;
}

} // namespace

// Names must match exactly, case included. The result points into the static table, so it stays
// valid for the whole run.
const FEngineKey* FindEngineKey(std::string_view name) noexcept
{
    for (const FEngineKey& key : Keys)
        if (key.Name == name)
            return &key;
    return nullptr;
}

bool FActionMappingContext::IsGamepadAxisKey(std::string_view key) const
{
    const FEngineKey* found = FindEngineKey(key);
    // Both flags are needed: MouseX is an axis but no gamepad key, and Gamepad_LeftTrigger is a
    // gamepad key but no axis.
    return found != nullptr && found->Gamepad && found->Axis;
}

void FActionMappingContext::MapKey(int target, std::string_view key, const FKeyMappingModifiers& modifiers)
{
    // The name is copied, so the caller's view may end after the call. Names are not checked
    // against the table, and a repeated mapping is kept as a further entry.
    Mappings.push_back({target, std::string(key), modifiers});
}

float FActionMappingContext::ActionValue(int target) const
{
    float value = 0;
    for (const FMapping& mapping : Mappings)
    {
        if (mapping.Target != target)
            continue;
        const float v = ApplyModifiers(RawKeyValue(mapping.Key), mapping.Modifiers);
        // Opposed keys do not cancel out: the comparison is strict, so with values 1 and -1 the
        // one mapped first wins.
        if (std::fabs(v) > std::fabs(value))
            value = v;
    }
    return value;
}

bool FActionMappingContext::IsKeyDown(std::string_view key) const
{
    // Modifiers play no part here, so an axis resting at 0.01 counts as down even if a mapping's
    // dead zone would silence it.
    return RawKeyValue(key) != 0.0f;
}

float FActionMappingContext::RawKeyValue(std::string_view key) const
{
    // The map's std::less<> lets a string_view be looked up without building a string. A key that
    // has had no event yet reads as 0.
    const auto found = Values.find(key);
    return found == Values.end() ? 0.0f : found->second;
}

void FActionMappingContext::SetKeyDown(std::string_view key, bool down)
{
    Values[std::string(key)] = down ? 1.0f : 0.0f;
}

void FActionMappingContext::SetAxis(std::string_view key, float value)
{
    Values[std::string(key)] = value;
}

void FActionMappingContext::FlushPressedKeys()
{
    for (auto& [key, value] : Values)
    {
        const FEngineKey* engineKey = FindEngineKey(key);
        // Axes hold their last reported value until the next SetAxis; a name the table does not
        // know is treated as a button and zeroed.
        if (engineKey == nullptr || !engineKey->Axis)
            value = 0.0f;
    }
}

} // namespace Varnoth
