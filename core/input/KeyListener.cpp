/*
 * Turns key, axis and mouse input into two things: a queue of captured keys while listening is on,
 * and a stream of gamepad events passed to the forwarder. SetListening starts or ends a capture,
 * the event methods fill the queue and PopEvent drains it. Held and swallowed keys are tracked per
 * device, so that the repeats and the release of a swallowed press are swallowed too. Outside a
 * capture, a press that completes a bound chord is noted as a pending command instead of being
 * forwarded.
 */
#include "core/input/KeyListener.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace Varnoth
{
namespace
{

// Analog values below this take an axis out of the capture's set; at or above the other it is captured.
constexpr float AxisReleaseThreshold = 0.25f;
constexpr float AxisCaptureThreshold = 0.5f;
// Pointer units the mouse moves before the capture takes it as an axis.
constexpr float MouseCaptureDistance = 40.0f;

constexpr std::array<std::string_view, 4> IgnoredPhoneKeys = {"Android_Volume_Up", "Android_Volume_Down",
                                                              "Android_Back", "Android_Menu"};

// A gamepad key as an event names it (an event never carries a binding's '-').
bool IsGamepadEventKey(std::string_view key) noexcept
{
    return !IsNegatedKeyName(key) && IsGamepadKeyName(key);
}

const FKeySet& EmptyKeySet()
{
    static const FKeySet empty;
    return empty;
}

} // namespace

bool IsIgnoredPhoneKey(std::string_view key) noexcept
{
    for (const std::string_view ignored : IgnoredPhoneKeys)
        if (key == ignored)
            return true;
    return false;
}

// Both starting and stopping empty the queue, so captured keys must be popped before listening is
// turned off. Keys held in Devices are kept. Starting sets WaitForRelease, which stopping leaves
// alone, and no chord matches while it is set.
void FKeyListenerState::SetListening(bool listen, bool allowCombinations)
{
    Listening = listen;
    if (listen)
        WaitForRelease = true;
    CombinationsAllowed = listen && allowCombinations;
    PendingCommands = 0;
    TouchChord = 0;
    Captured.clear();
    MouseX = 0.0f;
    MouseY = 0.0f;
    AxesBeyondThreshold.clear();
    CaptureCombinations = CombinationsAllowed;
    PendingFirst = {};
}

bool FKeyListenerState::PopEvent(FListenedKey& key)
{
    if (Captured.empty())
        return false;
    key = std::move(Captured.front());
    Captured.pop_front();
    return true;
}

// The value is 0 for a key and 1 or -1 for an axis direction. Nothing is recorded outside a
// capture, so the event methods call this without testing Listening first.
void FKeyListenerState::RecordListenedKey(std::string_view key, std::int32_t value)
{
    if (!Listening || IsIgnoredPhoneKey(key))
        return;
    Captured.push_back({std::string(key), value});
}

void FKeyListenerState::RecordListenedCombination(std::string_view first, std::string_view second)
{
    if (!Listening)
        return;
    std::string name;
    name.reserve(first.size() + 1 + second.size());
    name.append(first).append("+").append(second);
    Captured.push_back({std::move(name), 0});
}

// Forgets the device's keys without forwarding a release, and drops a waiting first key without
// recording it.
void FKeyListenerState::ReleaseHeldKey(std::int32_t device)
{
    Devices.erase(device);
    if (PendingFirst.Present && PendingFirst.Device == device)
        PendingFirst = {};
}

void FKeyListenerState::ResetHeldKeys()
{
    Devices.clear();
    PendingFirst = {};
    PendingCommands = 0;
    TouchChord = 0;
}

const FKeySet& FKeyListenerState::HeldKeys(std::int32_t device) const
{
    const auto found = Devices.find(device);
    return found == Devices.end() ? EmptyKeySet() : found->second.Held;
}

bool FKeyListenerState::KeyDown(std::string_view key, std::int32_t device, bool repeat,
                                const FControlSettings& controls, IKeyForwarder& forwarder)
{
    if (IsIgnoredPhoneKey(key))
        return false;
    if (!IsGamepadEventKey(key) || device < 0)
    {
        if (!repeat)
            RecordListenedKey(key, 0);
        return false;
    }

    FDeviceKeys& keys = Devices[device];
    // Tested before the repeat case, or repeats of a chord's finishing key would reach the
    // forwarder.
    if (keys.Swallowed.contains(key))
        return true;
    if (repeat || keys.Held.contains(key))
    {
        if (keys.Held.empty() && keys.Swallowed.empty())
            Devices.erase(device); // a repeat of a press this listener never saw leaves no record
        return forwarder.Forward(key, device, EKeyEventKind::Repeat, 1.0f);
    }

    // The new key is matched before it joins Held, so a chord needs a key pressed earlier. Once
    // swallowed it stays out of Held and cannot start another chord.
    if (!Listening && !keys.Held.empty() && !WaitForRelease &&
        MatchTouchHotkeyChord(*this, key, keys.Held, controls))
    {
        keys.Swallowed.emplace(key);
        return true;
    }

    keys.Held.emplace(key);
    // With combinations on, a first press is not recorded at once. A second key on the same device
    // then records "A+B", while letting go of the first alone makes KeyUp record just "A".
    if (!Listening || !CaptureCombinations)
        RecordListenedKey(key, 0);
    else if (PendingFirst.Present)
    {
        // A press of another device while a first key waits is no part of the combination.
        if (PendingFirst.Device == device)
        {
            RecordListenedCombination(PendingFirst.Key, key);
            PendingFirst = {};
        }
    }
    else
        PendingFirst = {device, std::string(key), true};
    return forwarder.Forward(key, device, EKeyEventKind::Pressed, 1.0f);
}

bool FKeyListenerState::KeyUp(std::string_view key, std::int32_t device, IKeyForwarder& forwarder)
{
    if (IsIgnoredPhoneKey(key))
        return false;
    if (const auto found = Devices.find(device); found != Devices.end())
    {
        FDeviceKeys& keys = found->second;
        if (const auto held = keys.Held.find(key); held != keys.Held.end())
            keys.Held.erase(held);
        const auto swallowed = keys.Swallowed.find(key);
        const bool wasSwallowed = swallowed != keys.Swallowed.end();
        if (wasSwallowed)
            keys.Swallowed.erase(swallowed);
        // The flag was saved above because erasing the record also ends the set and the iterator
        // it came from.
        if (keys.Held.empty() && keys.Swallowed.empty())
            Devices.erase(found);
        // The player never saw the press of a chord's finishing key, so it sees no release either.
        if (wasSwallowed)
            return true;
    }
    if (PendingFirst.Present && PendingFirst.Device == device && PendingFirst.Key == key)
    {
        PendingFirst = {};
        RecordListenedKey(key, 0);
    }
    if (!IsGamepadEventKey(key) || device < 0)
        return false;
    return forwarder.Forward(key, device, EKeyEventKind::Released, 1.0f);
}

bool FKeyListenerState::Analog(std::string_view key, std::int32_t device, float value,
                               IKeyForwarder& forwarder)
{
    if (IsIgnoredPhoneKey(key))
        return false;
    const float magnitude = std::fabs(value);
    // The gap between the two thresholds stops an unsteady stick from being captured repeatedly:
    // 0.6 is captured, 0.4 and then 0.55 are not, and after 0.2 the next 0.5 is again.
    if (magnitude < AxisReleaseThreshold)
    {
        if (const auto found = AxesBeyondThreshold.find(key); found != AxesBeyondThreshold.end())
            AxesBeyondThreshold.erase(found);
    }
    else if (magnitude >= AxisCaptureThreshold && !AxesBeyondThreshold.contains(key))
    {
        AxesBeyondThreshold.emplace(key);
        RecordListenedKey(key, value > 0.0f ? 1 : -1);
    }
    if (!IsGamepadEventKey(key) || device < 0)
        return false;
    // Only the forwarded value is flipped; the capture above used the raw sign, so 0.8 is recorded
    // as 1 and forwarded as -0.8.
    const float amount = key == "Gamepad_RightY" ? -value : value;
    return forwarder.Forward(key, device, EKeyEventKind::Axis, amount);
}

void FKeyListenerState::MouseMove(float deltaX, float deltaY)
{
    // A movement the pointer cannot have made would stall the accumulators for the rest of the capture.
    if (!Listening || !std::isfinite(deltaX) || !std::isfinite(deltaY))
        return;
    // Small moves add up: 25 and then 20 to the right make 45, which passes 40 and records MouseX
    // with 1.
    MouseX += deltaX;
    MouseY += deltaY;
    if (std::fabs(MouseX) < MouseCaptureDistance && std::fabs(MouseY) < MouseCaptureDistance)
        return;
    if (std::fabs(MouseX) >= std::fabs(MouseY))
        RecordListenedKey("MouseX", MouseX > 0.0f ? 1 : -1);
    else // screen y grows downwards, the axis upwards
        RecordListenedKey("MouseY", MouseY > 0.0f ? -1 : 1);
    MouseX = 0.0f;
    MouseY = 0.0f;
}

void FKeyListenerState::MouseButtonDown(std::string_view key, bool fromTouch)
{
    if (!fromTouch)
        RecordListenedKey(key, 0);
}

void FKeyListenerState::MouseWheel(float delta)
{
    if (delta > 0.0f)
        RecordListenedKey("MouseWheelAxis", 1);
    else if (delta < 0.0f)
        RecordListenedKey("MouseWheelAxis", -1);
}

bool MatchTouchHotkeyChord(FKeyListenerState& listener, std::string_view newKey, const FKeySet& held,
                           const FControlSettings& controls)
{
    if (listener.WaitForRelease)
        return false;
    for (int command = 0; command < ControlActionCount - FirstCommandAction; ++command)
        for (const std::string& binding :
             controls.Keys[static_cast<std::size_t>(FirstCommandAction + command)])
        {
            // Order matters: a binding "A+B" matches when B is pressed with A held, not the other
            // way round.
            const auto chord = SplitKeyCombination(binding);
            if (chord && chord->second == newKey && held.contains(chord->first))
            {
                // Commands are gathered as bits, command 2 as 0x04, so earlier ones not yet taken
                // stay set. The cast leaves room for commands 0 to 7.
                listener.PendingCommands =
                    static_cast<std::uint8_t>(listener.PendingCommands | (1u << command));
                return true;
            }
        }
    return false;
}

} // namespace Varnoth
