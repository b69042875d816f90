#pragma once

// The system's HID devices through Linux hidraw: libudev lists the "hidraw" devices and a udev monitor
// tells when devices come and go; each device node gives its ids, name and report description through
// the hidraw ioctls and is read without blocking.

#include "Private/Input/HidSystem.h"

struct udev;
struct udev_monitor;

namespace Varnoth
{

class FHidrawSystem final : public IHidSystem
{
  public:
    FHidrawSystem();
    ~FHidrawSystem() override;
    FHidrawSystem(const FHidrawSystem&) = delete;
    FHidrawSystem& operator=(const FHidrawSystem&) = delete;

    std::vector<std::string> ListDevicePaths() override;
    std::unique_ptr<IHidDeviceFile> Open(const std::string& path, bool forWriting) override;
    bool DevicesChanged() override;

  private:
    ::udev* Udev = nullptr;
    ::udev_monitor* Monitor = nullptr;
};

} // namespace Varnoth
