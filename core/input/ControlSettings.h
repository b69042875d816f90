#pragma once

// The controls part of the player's settings: switches, sensitivities, the button layout and the key
// lists of the 23 control actions, with the operations through which the settings reader and the
// Controls page change the bindings.
//
// Keys are the engine's key names as text ("W", "SpaceBar", "Gamepad_FaceButton_Bottom", "MouseX"); this
// code only stores and compares them. A leading '-' negates an axis and is ignored when keys are
// compared. Two gamepad key names joined by one '+' form a combination, allowed only for the five
// commands. One key name is bound to one action at most.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth
{

// The control actions, in the settings file's order; the value is the action number.
enum class EControlAction : std::uint8_t
{
    Up,
    Down,
    Left,
    Right,
    Cross,
    Circle,
    Square,
    Triangle,
    L1,
    R1,
    L2,
    R2,
    Start,
    Select,
    ViewTurn,
    ViewTilt,
    ViewZoom,
    ViewReset,
    SaveState,
    LoadState,
    NextStateSlot,
    PreviousStateSlot,
    MessageLog,
};

inline constexpr int ControlActionCount = 23;
// Actions 0 to 13 are pad buttons, 14 to 16 axes, 17 the camera reset, 18 to 22 the five commands.
inline constexpr int FirstCommandAction = 18;

constexpr int ActionNumber(EControlAction action) noexcept
{
    return static_cast<int>(action);
}

// The three button layouts: 0 "usa", 1 "circle_confirms" (confirm and cancel swapped), 2 "japan" (jump
// and menu swapped too). A layout number above 2 is taken as "usa".
inline constexpr std::uint8_t ButtonLayoutUsa = 0;
inline constexpr std::uint8_t ButtonLayoutCircleConfirms = 1;
inline constexpr std::uint8_t ButtonLayoutJapan = 2;
inline constexpr std::uint8_t ButtonLayoutCount = 3;

// Gamepad keys and the other keys (keyboard and mouse) of an action are handled one kind at a time, and
// positions count within one kind only.
enum class EKeyKind : std::uint8_t
{
    Gamepad,
    Other,
};

using FKeyList = std::vector<std::string>;

// The sample bit of a pad-button action (0 to 13); none for the other actions.
std::optional<int> PadBitOfAction(int action) noexcept;
// The pad-button action of a sample bit; none for L3, R3 and bits outside 0 to 15.
std::optional<int> ActionOfPadBit(int bit) noexcept;

// True for a name that begins with '-'.
bool IsNegatedKeyName(std::string_view name) noexcept;
// The name without one leading '-'.
std::string_view StripKeyNegation(std::string_view name) noexcept;
// True when, after one leading '-', the name begins with "Gamepad_" and is longer than those 8 characters.
bool IsGamepadKeyName(std::string_view name) noexcept;
EKeyKind KeyKindOf(std::string_view name) noexcept;
// True for the view actions turn, tilt and zoom (14, 15 and 16).
bool IsAxisAction(int action) noexcept;
// Two different gamepad key names joined by exactly one '+', neither led by '-'.
std::optional<std::pair<std::string_view, std::string_view>>
SplitKeyCombination(std::string_view name) noexcept;
// False for an action outside 0 to 22 and for a name that is empty after one leading '-'; a name with a
// '+' is allowed only for the commands (18 to 22), and only as a well-formed combination.
bool IsKeyNameAllowed(int action, std::string_view name) noexcept;
// True when the two names are the same key, their leading '-' aside.
bool IsSameKey(std::string_view a, std::string_view b) noexcept;

// Where FindKey found a key: the action and the position among that action's keys of the key's kind.
struct FKeyPosition
{
    int Action = 0;
    std::size_t Position = 0;

    friend bool operator==(const FKeyPosition&, const FKeyPosition&) = default;
};

struct FControlSettings
{
    bool AlwaysRun = true;
    bool AnalogMovement = true;
    bool WalkIntoDoors = true;
    // Tenths of a second that held directions wait after a door (0 to 10).
    std::int32_t DoorPause = 5;
    // 0 "rotate", 1 "zoom": what the camera left and right buttons do.
    std::uint8_t CameraButtonsMode = 0;
    bool OriginalButtonIcons = false;
    // 0 "automatic", 1 "xbox", 2 "playstation", 3 "nintendo", 4 "steam_deck".
    std::uint8_t PadIcons = 0;
    std::uint8_t ButtonLayout = ButtonLayoutUsa;
    std::int32_t MouseSensitivity = 5;
    std::int32_t StickSensitivity = 5;
    // 0 "cross", 1 "stick".
    std::uint8_t TouchMovement = 0;
    std::int32_t TouchOpacity = 10;
    bool TouchVibration = true;
    // One list per action, in action order; a list may be empty.
    std::array<FKeyList, ControlActionCount> Keys;

    // Replaces the action's keys with the allowed names of the list, in order; each name is first taken
    // away from every action (its own included), so a name listed twice keeps its last place and a name
    // bound elsewhere moves here. Nothing happens for an action outside 0 to 22.
    void SetKeys(int action, std::span<const std::string> names);

    // Takes the name away from every action, then puts it at the action's position among the keys of its
    // kind, or appends it when there is no key at that position. Nothing for a name that is not allowed.
    void AssignKey(int action, std::size_t position, std::string_view name);

    // The Controls page's key capture: binds the name at the action's position among the keys of its
    // kind. A name bound to another action changes places with the key it replaces here (when that key is
    // allowed there), else leaves the other action.
    void BindKey(int action, std::size_t position, std::string_view name);

    // The first action, in action order, holding the key, and its position within the key's kind.
    std::optional<FKeyPosition> FindKey(std::string_view name) const;

    // The key at the position among the action's keys of the kind, as stored (with its '-'); empty when
    // there is none.
    std::string GetKey(int action, EKeyKind kind, std::size_t position) const;
    std::string FirstKey(int action, EKeyKind kind) const;
    // The stored entry itself; null when there is none.
    std::string* FindKeySlot(int action, EKeyKind kind, std::size_t position);
    const std::string* FindKeySlot(int action, EKeyKind kind, std::size_t position) const;

    std::size_t CountKeys(int action, EKeyKind kind) const;
    FKeyList KeysOfKind(int action, EKeyKind kind) const;

    // Removes the key at the position among the action's keys of the kind; nothing when there is none.
    void RemoveKey(int action, EKeyKind kind, std::size_t position);
    // Exchanges the first two keys of the kind; false when the action has fewer than two.
    bool SwapFirstTwoKeys(int action, EKeyKind kind);

    // Every action's keys of the kind become the defaults of the current button layout, after the keys of
    // the other kind.
    void ResetKeysToDefaults(EKeyKind kind);

    // Moves the face buttons' gamepad keys from the current layout's defaults to the new layout's, pair
    // by pair (cross and circle, square and triangle); a pair the player has changed stays as it is and
    // makes the answer false. The layout becomes the new one in every case.
    bool ChangeButtonLayout(std::uint8_t newLayout);

    friend bool operator==(const FControlSettings&, const FControlSettings&) = default;
};

// The default controls of a button layout: the values above and the 23 default key lists, keyboard and
// mouse keys first, then gamepad keys.
FControlSettings MakeDefaultControls(std::uint8_t buttonLayout);

} // namespace Varnoth
