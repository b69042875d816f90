#pragma once

// Stand-ins for the engine's input services in tests of the pad actions and the pad ports: a mapping
// that records what was mapped, a player input whose action values and keys the test sets, a device
// mapper of fixed users, and force feedback that records the values set.

#include "core/input/InputDevices.h"
#include "core/input/PadActions.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Varnoth::Test
{

class FRecordingMapping final : public IActionMapping
{
  public:
    struct FMapped
    {
        int Target;
        std::string Key;
        FKeyMappingModifiers Modifiers;
        friend bool operator==(const FMapped&, const FMapped&) = default;
    };
    std::vector<FMapped> Mapped;
    int Unmaps = 0;
    // Names the engine has no key of.
    std::set<std::string, std::less<>> Unknown;

    void UnmapAll() override
    {
        ++Unmaps;
        Mapped.clear();
    }
    bool HasKey(std::string_view key) const override { return !Unknown.contains(key); }
    bool IsGamepadAxisKey(std::string_view key) const override;
    void MapKey(int target, std::string_view key, const FKeyMappingModifiers& modifiers) override
    {
        Mapped.push_back({target, std::string(key), modifiers});
    }
};

class FFakePlayerInput final : public IPlayerInput
{
  public:
    std::map<int, float> Actions;
    std::set<std::string, std::less<>> Down;
    std::map<std::string, float, std::less<>> Raw;

    float ActionValue(int target) const override
    {
        const auto found = Actions.find(target);
        return found == Actions.end() ? 0.0f : found->second;
    }
    bool IsKeyDown(std::string_view key) const override { return Down.contains(key); }
    float RawKeyValue(std::string_view key) const override
    {
        const auto found = Raw.find(key);
        return found == Raw.end() ? 0.0f : found->second;
    }
};

// Devices mapped to users by the test; user N has controller id N. Remapping can be made to fail.
class FFakeDeviceMapper final : public IInputDeviceMapper
{
  public:
    std::map<std::int32_t, std::int32_t> Users;
    bool RemapFails = false;
    std::int32_t NextId = 0;

    std::int32_t AllocateDeviceId() override { return NextId++; }
    std::int32_t PlatformUserOf(std::int32_t device) const override
    {
        const auto found = Users.find(device);
        return found == Users.end() ? NoPlatformUser : found->second;
    }
    std::int32_t PrimaryPlatformUser() const override { return 0; }
    std::int32_t PlatformUserForLocalIndex(int index) const override { return index; }
    void MapDevice(std::int32_t device, std::int32_t user, bool) override { Users[device] = user; }
    bool RemapDevice(std::int32_t device, std::int32_t user) override
    {
        if (RemapFails || !Users.contains(device))
            return false;
        Users[device] = user;
        return true;
    }
    std::int32_t ControllerIdOf(std::int32_t user) const override { return user; }
};

class FRecordingForceFeedback final : public IForceFeedback
{
  public:
    std::vector<std::pair<std::int32_t, FForceFeedbackValues>> Calls;
    void SetChannelValues(std::int32_t controllerId, const FForceFeedbackValues& values) override
    {
        Calls.emplace_back(controllerId, values);
    }
};

} // namespace Varnoth::Test
