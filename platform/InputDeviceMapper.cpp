#include "platform/InputDeviceMapper.h"

namespace Varnoth
{

std::int32_t FInputDeviceMapper::AllocateDeviceId()
{
    return NextId++;
}

std::int32_t FInputDeviceMapper::PlatformUserOf(std::int32_t device) const
{
    const auto found = Devices.find(device);
    return found == Devices.end() ? NoPlatformUser : found->second.User;
}

std::int32_t FInputDeviceMapper::PlatformUserForLocalIndex(int index) const
{
    return index >= 0 ? index : NoPlatformUser;
}

void FInputDeviceMapper::MapDevice(std::int32_t device, std::int32_t user, bool connected)
{
    if (device < 0)
        return;
    FDevice& entry = Devices[device];
    const bool changed = entry.Connected != connected;
    entry.User = user;
    entry.Connected = connected;
    if (changed)
        for (const FConnectionListener& listener : Listeners)
            listener(device, connected);
}

bool FInputDeviceMapper::RemapDevice(std::int32_t device, std::int32_t user)
{
    const auto found = Devices.find(device);
    if (found == Devices.end() || user < 0)
        return false;
    found->second.User = user;
    return true;
}

std::int32_t FInputDeviceMapper::ControllerIdOf(std::int32_t user) const
{
    return user >= 0 ? user : -1;
}

bool FInputDeviceMapper::IsConnected(std::int32_t device) const
{
    const auto found = Devices.find(device);
    return found != Devices.end() && found->second.Connected;
}

void FInputDeviceMapper::OnConnectionChange(FConnectionListener listener)
{
    Listeners.push_back(std::move(listener));
}

} // namespace Varnoth
