#pragma once

// HID devices made of recorded reports, for tests of the gamepad device: each device has its ids, name
// and description, a queue of input reports to hand out, and keeps what was written to it. A device can
// be unplugged (its reads then fail) and listed again. Optionally a device answers as a Switch Pro
// Controller does on a cable or over Bluetooth.

#include "Private/Input/HidSystem.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace Varnoth::Test
{

struct FRecordedHidDevice
{
    FHidDeviceInfo Info;
    std::string Name;
    FBytes Description;
    bool Writable = true;
    // Reports the device has sent; each read takes the oldest.
    std::deque<FBytes> Reports;
    std::vector<FBytes> Written;
    bool Unplugged = false;
    // Answers the Switch Pro Controller's start-up (on a cable when SwitchCable).
    bool AnswersAsSwitch = false;
    bool SwitchCable = true;
};

class FRecordedHidSystem final : public IHidSystem
{
  public:
    // Adds (or lists again) a device under its path.
    std::shared_ptr<FRecordedHidDevice> Plug(const std::string& path, FRecordedHidDevice device);
    // Its reads fail from now on and it is no longer listed.
    void Unplug(const std::string& path);
    void Queue(const std::string& path, FBytes report);
    std::vector<FBytes> Written(const std::string& path);
    void MarkChanged();
    int OpenCount(const std::string& path);

    std::vector<std::string> ListDevicePaths() override;
    std::unique_ptr<IHidDeviceFile> Open(const std::string& path, bool forWriting) override;
    bool DevicesChanged() override;

    // Guards every device; the files take it too.
    std::mutex Mutex;

  private:
    std::map<std::string, std::shared_ptr<FRecordedHidDevice>> Devices;
    std::map<std::string, int> Opens;
    bool Changed = false;
};

} // namespace Varnoth::Test
