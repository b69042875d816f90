/*
 * Keeps one record per device id in a map: user, connection and name. MapDevice and SetDeviceName
 * create a record on first use, RemapDevice only changes one that exists, and the queries answer a
 * default for an unknown id. No record is erased, so a device's name outlasts its disconnection.
 */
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
    // A new record starts disconnected, so mapping an unknown device with `connected` false
    // broadcasts nothing. A change of user alone is silent too.
    const bool changed = entry.Connected != connected;
    entry.User = user;
    entry.Connected = connected;
    // The record is written before the listeners run, so they can already query the new state.
    if (changed)
        Listeners.Broadcast(device, connected);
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

Platform::FDelegateHandle FInputDeviceMapper::OnConnectionChange(FConnectionListener listener)
{
    return Listeners.Add(std::move(listener));
}

void FInputDeviceMapper::RemoveConnectionListener(Platform::FDelegateHandle& handle)
{
    Listeners.Remove(handle);
}

void FInputDeviceMapper::SetDeviceName(std::int32_t device, std::string name)
{
    if (device >= 0)
        Devices[device].Name = std::move(name);
}

std::string FInputDeviceMapper::DeviceName(std::int32_t device) const
{
    const auto found = Devices.find(device);
    return found == Devices.end() ? std::string() : found->second.Name;
}

} // namespace Varnoth
