#pragma once

// The key listener: the command chords that trigger the five commands (save state, load state, next and
// previous state slot, message log) from gamepad key combinations, the key capture of the Controls page
// (single keys, axes, mouse movement and, when allowed, two-key combinations), and the forwarding of the
// gamepads that the engine gave to another platform user to player 1. FKeyListenerState is its state and
// its event handlers, free of the engine: the key listener subsystem owns one, feeds it the pre-processor
// events and hands the forwarding to the first player controller.

#include "core/input/ControlSettings.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace Varnoth
{

// One captured key: the engine key's name (or two gamepad key names joined by "+"), and 0 for a key or
// button, +1 or -1 for an axis direction.
struct FListenedKey
{
    std::string Name;
    std::int32_t Value = 0;

    friend bool operator==(const FListenedKey&, const FListenedKey&) = default;
};

// What the Controls page uses of the listener.
class IKeyListener
{
  public:
    virtual ~IKeyListener() = default;
    virtual void SetListening(bool listen, bool allowCombinations) = 0;
    // The oldest captured key, false when none waits.
    virtual bool PopEvent(FListenedKey& key) = 0;
    // The device in use is a gamepad (its family after "controls.controller_icons" is not the keyboard).
    virtual bool UsingController() const = 0;
    // The family whose glyphs the capture shows (0 to 4).
    virtual std::uint8_t GlyphFamily() const = 0;
};

// The kinds of a forwarded key event, as the player controller's key input takes them.
enum class EKeyEventKind : std::uint8_t
{
    Pressed = 0,
    Released = 1,
    Repeat = 2,
    Axis = 4,
};

// Hands a gamepad key of a device that belongs to another platform user to player 1. True when it was
// handed over (the event is then consumed); false when the device is the primary user's, has no id, or
// player 1 takes no input now.
class IKeyForwarder
{
  public:
    virtual ~IKeyForwarder() = default;
    virtual bool Forward(std::string_view key, std::int32_t device, EKeyEventKind kind, float amount) = 0;
};

using FKeySet = std::set<std::string, std::less<>>;

// The command bits of PendingCommands (actions 18 to 22).
inline constexpr std::uint8_t SaveStateCommandBit = 1u << 0;
inline constexpr std::uint8_t LoadStateCommandBit = 1u << 1;
inline constexpr std::uint8_t NextStateSlotCommandBit = 1u << 2;
inline constexpr std::uint8_t PreviousStateSlotCommandBit = 1u << 3;
inline constexpr std::uint8_t MessageLogCommandBit = 1u << 4;

// The keys of a phone that neither the listener nor the device use ever count.
bool IsIgnoredPhoneKey(std::string_view key) noexcept;

class FKeyListenerState
{
  public:
    std::uint8_t PendingCommands = 0;
    // The touch bit waiting to become the first key of a captured combination (the touch controls').
    std::uint16_t TouchChord = 0;
    bool Listening = false;
    bool CombinationsAllowed = false;
    bool WaitForRelease = false;
    std::deque<FListenedKey> Captured;

    void SetListening(bool listen, bool allowCombinations);
    bool PopEvent(FListenedKey& key);
    void RecordListenedKey(std::string_view key, std::int32_t value);
    void RecordListenedCombination(std::string_view first, std::string_view second);

    // The device's held and swallowed keys dropped, and a pending first key of that device.
    void ReleaseHeldKey(std::int32_t device);
    // Every device's held and swallowed keys, the pending first key, the pending commands and the touch
    // chord dropped (the application went inactive or to the background).
    void ResetHeldKeys();

    // The pre-processor's handlers; each returns whether the event is consumed. `controls` gives the
    // command chords' bindings.
    bool KeyDown(std::string_view key, std::int32_t device, bool repeat, const FControlSettings& controls,
                 IKeyForwarder& forwarder);
    bool KeyUp(std::string_view key, std::int32_t device, IKeyForwarder& forwarder);
    bool Analog(std::string_view key, std::int32_t device, float value, IKeyForwarder& forwarder);
    void MouseMove(float deltaX, float deltaY);
    void MouseButtonDown(std::string_view key, bool fromTouch);
    void MouseWheel(float delta);

    // The keys a device holds now (empty for a device without a record).
    const FKeySet& HeldKeys(std::int32_t device) const;

  private:
    struct FDeviceKeys
    {
        FKeySet Held;
        FKeySet Swallowed;
    };
    struct FPendingKey
    {
        std::int32_t Device = -1;
        std::string Key;
        bool Present = false;
    };
    std::map<std::int32_t, FDeviceKeys> Devices;
    FKeySet AxesBeyondThreshold;
    float MouseX = 0.0f;
    float MouseY = 0.0f;
    FPendingKey PendingFirst;
    bool CaptureCombinations = false;
};

// A command chord: a binding of one of the five commands that joins two different gamepad keys with "+",
// whose second key is the new key and whose first is held. Sets the command's bit in PendingCommands;
// never while WaitForRelease is set.
bool MatchTouchHotkeyChord(FKeyListenerState& listener, std::string_view newKey, const FKeySet& held,
                           const FControlSettings& controls);

} // namespace Varnoth
