#pragma once

// What the input code needs of the engine's input services, as narrow interfaces: the device mapper
// (input device ids, platform users and controller ids), the message handler that gamepad events go to,
// and force feedback. platform/ implements them; tests fake them.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace Varnoth
{

inline constexpr std::int32_t NoInputDevice = -1;
inline constexpr std::int32_t NoPlatformUser = -1;

class IInputDeviceMapper
{
  public:
    virtual ~IInputDeviceMapper() = default;
    // A new input device id, never handed out before.
    virtual std::int32_t AllocateDeviceId() = 0;
    // The platform user a device belongs to; NoPlatformUser when it is not mapped.
    virtual std::int32_t PlatformUserOf(std::int32_t device) const = 0;
    virtual std::int32_t PrimaryPlatformUser() const = 0;
    // The platform user of a local player index (0 the primary one).
    virtual std::int32_t PlatformUserForLocalIndex(int index) const = 0;
    // Maps a device to a user as connected or disconnected; connection changes are announced.
    virtual void MapDevice(std::int32_t device, std::int32_t user, bool connected) = 0;
    // Moves a connected device to another user; false when the device is not known.
    virtual bool RemapDevice(std::int32_t device, std::int32_t user) = 0;
    // The controller id of a user (-1 for none), by which force feedback is addressed.
    virtual std::int32_t ControllerIdOf(std::int32_t user) const = 0;
};

// Force-feedback channels: left large, left small, right large, right small, each 0 to 1.
using FForceFeedbackValues = std::array<float, 4>;

class IForceFeedback
{
  public:
    virtual ~IForceFeedback() = default;
    virtual void SetChannelValues(std::int32_t controllerId, const FForceFeedbackValues& values) = 0;
};

// Where gamepad devices send their buttons and axes, as engine key events.
class IInputMessageHandler
{
  public:
    virtual ~IInputMessageHandler() = default;
    virtual void OnControllerAnalog(std::string_view key, std::int32_t user, std::int32_t device,
                                    float value) = 0;
    virtual void OnControllerButtonPressed(std::string_view key, std::int32_t user, std::int32_t device,
                                           bool repeat) = 0;
    virtual void OnControllerButtonReleased(std::string_view key, std::int32_t user, std::int32_t device) = 0;
};

} // namespace Varnoth
