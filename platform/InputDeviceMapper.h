#pragma once

// The engine's input-device mapper, as this build has it: input device ids handed out once, each mapped
// to a platform user (user N is local player N and has controller id N), with connection changes
// announced to whoever listens, and each device's hardware name as the device that made it gave it.

#include "core/input/InputDevices.h"
#include "platform/MulticastDelegate.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Varnoth
{

class FInputDeviceMapper final : public IInputDeviceMapper
{
  public:
    using FConnectionListener = std::function<void(std::int32_t device, bool connected)>;

    std::int32_t AllocateDeviceId() override;
    std::int32_t PlatformUserOf(std::int32_t device) const override;
    std::int32_t PrimaryPlatformUser() const override { return 0; }
    std::int32_t PlatformUserForLocalIndex(int index) const override;
    void MapDevice(std::int32_t device, std::int32_t user, bool connected) override;
    bool RemapDevice(std::int32_t device, std::int32_t user) override;
    std::int32_t ControllerIdOf(std::int32_t user) const override;

    bool IsConnected(std::int32_t device) const;
    Platform::FDelegateHandle OnConnectionChange(FConnectionListener listener);
    void RemoveConnectionListener(Platform::FDelegateHandle& handle);

    // The device's identifier name (the product's name as its driver reports it); empty when it has none.
    void SetDeviceName(std::int32_t device, std::string name);
    std::string DeviceName(std::int32_t device) const;

  private:
    struct FDevice
    {
        std::int32_t User = NoPlatformUser;
        bool Connected = false;
        std::string Name;
    };
    std::int32_t NextId = 0;
    std::map<std::int32_t, FDevice> Devices;
    Platform::TMulticastDelegate<std::int32_t, bool> Listeners;
};

} // namespace Varnoth
