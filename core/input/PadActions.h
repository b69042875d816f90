#pragma once

// The player's bindings as the engine's action mapping, and what is read back from it each engine tick:
// port 1's pad sample, the camera's view input and the five commands. Keyboard, mouse and every gamepad
// reach the game through here, because each of them ends up as an engine key.
//
// The mapping and the player's input are the engine's; they come through two narrow interfaces.

#include "core/input/ControlSettings.h"
#include "core/input/PadQueue.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnoth
{

// Targets of the mapping: the 23 actions, then the mouse twins of the three view actions (so that a
// mouse axis is scaled by the mouse sensitivity, not the stick's).
inline constexpr int MouseTwinOfViewTurn = ControlActionCount;
inline constexpr int MappingTargetCount = ControlActionCount + 3;
int MouseTwinOf(int viewAction) noexcept;

// The engine object names of the actions ("Up" ... "MessageLog"); the twins are "<name>ByMouse".
std::string_view PadActionName(int action) noexcept;

struct FKeyMappingModifiers
{
    // An axial dead zone with this lower threshold (and the engine's upper one, 1).
    bool DeadZone = false;
    float DeadZoneLower = 0.2f;
    bool Negate = false;

    friend bool operator==(const FKeyMappingModifiers&, const FKeyMappingModifiers&) = default;
};

class IActionMapping
{
  public:
    virtual ~IActionMapping() = default;
    virtual void UnmapAll() = 0;
    // Whether the engine has a key of this name (without a leading '-').
    virtual bool HasKey(std::string_view key) const = 0;
    // A gamepad key that is a one-dimensional axis.
    virtual bool IsGamepadAxisKey(std::string_view key) const = 0;
    virtual void MapKey(int target, std::string_view key, const FKeyMappingModifiers& modifiers) = 0;
};

class IPlayerInput
{
  public:
    virtual ~IPlayerInput() = default;
    // A target's value after its modifiers (the first component).
    virtual float ActionValue(int target) const = 0;
    virtual bool IsKeyDown(std::string_view key) const = 0;
    virtual float RawKeyValue(std::string_view key) const = 0;
};

struct FViewInput
{
    float Turn = 0;
    float Tilt = 0;
    float Zoom = 0;
    std::uint8_t Reset = 0;
    float Wheel = 0;

    friend bool operator==(const FViewInput&, const FViewInput&) = default;
};

// One of the twelve keys of the two sticks' axes and directions.
bool IsStickKeyName(std::string_view key) noexcept;
// Which stick gives the analog bytes: the first stick key among the keys of up, down, left and right
// decides (1 left, 2 right); 0 when there is none.
int FindStickMode(const FControlSettings& controls) noexcept;
// Writes the stick bytes from two axis values in -1..1 (y up positive); within 0.2 of the centre both
// count as 0.
void StickBytes(float x, float y, FPadSample& sample) noexcept;
// Whether an action value counts as active.
bool IsActionActive(float value) noexcept;

class FPadActions
{
  public:
    FControlSettings Controls;
    std::int32_t StickMode = 0;
    bool PreviousReset = false;
    std::uint8_t PreviousCommands = 0;
    float MouseScale = 0.585f;
    float StickScale = 1.0f;

    // Rebuilds the mapping from the settings; names the engine has no key of are logged and skipped, and
    // combinations are left to the key listener.
    void ApplyKeyBindings(const FControlSettings& controls, IActionMapping& mapping);
    FPadSample ReadButtons(const IPlayerInput& input) const;
    // The commands (18 to 22) that became active since the previous read.
    std::vector<int> ReadCommands(const IPlayerInput& input);
    FViewInput ReadAxis(const IPlayerInput& input, float deltaSeconds, bool zoomAllowed);
};

} // namespace Varnoth
