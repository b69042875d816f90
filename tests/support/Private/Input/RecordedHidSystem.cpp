/*
 * Plays HID devices from memory: a test plugs a device under a path and queues reports, the code
 * under test opens and reads it, and the test then looks at what was written. Open files share the
 * device with the system's map, so they can still tell that it is gone after Unplug. One mutex in
 * the system guards all of this, and the files lock it too, so the system must outlive them.
 */
#include "tests/support/Private/Input/RecordedHidSystem.h"

#include <utility>

namespace Varnoth::Test
{
namespace
{

class FRecordedFile final : public IHidDeviceFile
{
  public:
    FRecordedFile(FRecordedHidSystem& system, std::shared_ptr<FRecordedHidDevice> device, bool writable)
        : System(system), Device(std::move(device)), Writable(writable)
    {
    }

    std::optional<FHidDeviceInfo> Info() override
    {
        std::lock_guard lock(System.Mutex);
        return Device->Info;
    }
    std::string ProductName() override
    {
        std::lock_guard lock(System.Mutex);
        return Device->Name;
    }
    std::optional<FBytes> ReportDescription() override
    {
        std::lock_guard lock(System.Mutex);
        return Device->Description;
    }
    bool CanWrite() const override { return Writable; }

    EHidReadOutcome Read(FBytes& report, int) override
    {
        std::lock_guard lock(System.Mutex);
        // Comes before the queue, so reports still waiting at the unplugging are never delivered.
        if (Device->Unplugged)
            return EHidReadOutcome::Gone;
        // The wait time is ignored: an empty queue answers at once.
        if (Device->Reports.empty())
            return EHidReadOutcome::Pending;
        report = std::move(Device->Reports.front());
        Device->Reports.pop_front();
        return EHidReadOutcome::Report;
    }

    bool Write(FByteSpan report) override
    {
        std::lock_guard lock(System.Mutex);
        if (!Writable || Device->Unplugged)
            return false;
        Device->Written.emplace_back(report.begin(), report.end());
        // Runs under the lock that Write holds, so the answer is queued before any reader can
        // look.
        if (Device->AnswersAsSwitch)
            AnswerAsSwitch(report);
        return true;
    }

  private:
    void AnswerAsSwitch(FByteSpan report)
    {
        if (report.size() >= 2 && report[0] == 0x80)
        {
            // {0x80, 0x02} is answered with {0x81, 0x02, 0, 3}. Without the cable, or for 0x04,
            // nothing is queued, though the write still succeeds.
            if (Device->SwitchCable && report[1] != 0x04)
                Device->Reports.push_back({0x81, report[1], 0, 3});
            return;
        }
        if (report.size() >= 11 && report[0] == 0x01)
        {
            FBytes answer(64, 0);
            answer[0] = 0x21;
            answer[13] = 0x80;
            answer[14] = report[10];
            // The copy reads up to report[15], hence 16 bytes; a shorter request gets the plain
            // answer.
            if (report[10] == 0x10 && report.size() >= 16)
            {
                // Flash reads echo the address and length and give zeros: the calibration's fallbacks.
                for (int i = 0; i < 5; ++i)
                    answer[15 + i] = report[11 + i];
            }
            Device->Reports.push_back(std::move(answer));
        }
    }

    FRecordedHidSystem& System;
    std::shared_ptr<FRecordedHidDevice> Device;
    bool Writable;
};

} // namespace

std::shared_ptr<FRecordedHidDevice> FRecordedHidSystem::Plug(const std::string& path,
                                                             FRecordedHidDevice device)
{
    std::lock_guard lock(Mutex);
    auto shared = std::make_shared<FRecordedHidDevice>(std::move(device));
    Devices[path] = shared;
    Changed = true;
    return shared;
}

void FRecordedHidSystem::Unplug(const std::string& path)
{
    std::lock_guard lock(Mutex);
    if (auto found = Devices.find(path); found != Devices.end())
    {
        // Marked before the erase, because open files keep the device alive and learn of the loss
        // through this flag.
        found->second->Unplugged = true;
        Devices.erase(found);
    }
    // Set even for an unknown path.
    Changed = true;
}

void FRecordedHidSystem::Queue(const std::string& path, FBytes report)
{
    std::lock_guard lock(Mutex);
    if (auto found = Devices.find(path); found != Devices.end())
        found->second->Reports.push_back(std::move(report));
}

std::vector<FBytes> FRecordedHidSystem::Written(const std::string& path)
{
    std::lock_guard lock(Mutex);
    auto found = Devices.find(path);
    return found == Devices.end() ? std::vector<FBytes>{} : found->second->Written;
}

void FRecordedHidSystem::MarkChanged()
{
    std::lock_guard lock(Mutex);
    Changed = true;
}

int FRecordedHidSystem::OpenCount(const std::string& path)
{
    std::lock_guard lock(Mutex);
    // A path that was never opened gives 0.
    return Opens[path];
}

std::vector<std::string> FRecordedHidSystem::ListDevicePaths()
{
    std::lock_guard lock(Mutex);
    std::vector<std::string> paths;
    for (const auto& [path, device] : Devices)
        paths.push_back(path);
    return paths;
}

std::unique_ptr<IHidDeviceFile> FRecordedHidSystem::Open(const std::string& path, bool forWriting)
{
    std::lock_guard lock(Mutex);
    auto found = Devices.find(path);
    // A refused open is not counted.
    if (found == Devices.end() || (forWriting && !found->second->Writable))
        return nullptr;
    ++Opens[path];
    return std::make_unique<FRecordedFile>(*this, found->second, forWriting);
}

bool FRecordedHidSystem::DevicesChanged()
{
    std::lock_guard lock(Mutex);
    // Reading clears the flag, so several changes between two calls are told once.
    return std::exchange(Changed, false);
}

} // namespace Varnoth::Test
