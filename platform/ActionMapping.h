#pragma once

// The engine's action mapping as this build has it: named engine keys, a mapping context of (target,
// key, modifiers), the keys' current down states and analog values, and each target's value after its
// modifiers: an axial dead zone (lower threshold, upper 1), negation, and of several keys the value of
// largest magnitude.

#include "core/input/PadActions.h"

#include <map>
#include <string>
#include <vector>

namespace Varnoth
{

struct FEngineKey
{
    std::string_view Name;
    bool Gamepad = false;
    // A one-dimensional axis (sticks, triggers, mouse movement and wheel).
    bool Axis = false;
};

// The engine key of a name, or none.
const FEngineKey* FindEngineKey(std::string_view name) noexcept;

class FActionMappingContext final : public IActionMapping, public IPlayerInput
{
  public:
    void UnmapAll() override { Mappings.clear(); }
    bool HasKey(std::string_view key) const override { return FindEngineKey(key) != nullptr; }
    bool IsGamepadAxisKey(std::string_view key) const override;
    void MapKey(int target, std::string_view key, const FKeyMappingModifiers& modifiers) override;

    float ActionValue(int target) const override;
    bool IsKeyDown(std::string_view key) const override;
    float RawKeyValue(std::string_view key) const override;

    // Key events: a button's down state (value 1 or 0), an axis's value.
    void SetKeyDown(std::string_view key, bool down);
    void SetAxis(std::string_view key, float value);
    // The player's pressed keys are let go.
    void FlushPressedKeys();

    struct FMapping
    {
        int Target = 0;
        std::string Key;
        FKeyMappingModifiers Modifiers;
    };
    const std::vector<FMapping>& GetMappings() const noexcept { return Mappings; }

  private:
    std::vector<FMapping> Mappings;
    std::map<std::string, float, std::less<>> Values;
};

} // namespace Varnoth
