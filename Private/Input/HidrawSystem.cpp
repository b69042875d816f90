/*
 * Lists hidraw nodes through udev, opens one as a file descriptor wrapped in an IHidDeviceFile,
 * and moves reports over that descriptor with plain read and write calls. A path from
 * ListDevicePaths is what Open expects, and the returned device stands by itself, with no link
 * back to the system object. DevicesChanged drains a udev monitor set up in the constructor;
 * listing and opening do not use that monitor and work without it.
 */
#include "Private/Input/HidrawSystem.h"

#include "core/input/HidReportDescription.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Varnoth
{
namespace
{

// Owns the descriptor from construction until the destructor closes it. Copying is deleted because
// two copies would close the same descriptor, possibly after the number had been reused for
// another file.
class FHidrawFile final : public IHidDeviceFile
{
  public:
    FHidrawFile(int fd, bool writable) : Fd(fd), Writable(writable) {}
    ~FHidrawFile() override { ::close(Fd); }
    FHidrawFile(const FHidrawFile&) = delete;
    FHidrawFile& operator=(const FHidrawFile&) = delete;

    std::optional<FHidDeviceInfo> Info() override
    {
        hidraw_devinfo info{};
        if (::ioctl(Fd, HIDIOCGRAWINFO, &info) < 0)
            return std::nullopt;
        // hidraw declares vendor and product as signed 16-bit values; the casts bring ids from
        // 0x8000 up back to their unsigned form, so -28672 becomes 0x9000.
        return FHidDeviceInfo{info.bustype, static_cast<std::uint16_t>(info.vendor),
                              static_cast<std::uint16_t>(info.product)};
    }

    std::string ProductName() override
    {
        char name[256] = {};
        const int length = ::ioctl(Fd, HIDIOCGRAWNAME(sizeof name), name);
        if (length <= 0)
            return {};
        // The ioctl's length can include the terminating zero, and a cut name may have none, so
        // the search for the end is bounded by both the length and the buffer. "Pad" reported with
        // length 4 gives three characters.
        return std::string(
            name, ::strnlen(name, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof name)));
    }

    std::optional<FBytes> ReportDescription() override
    {
        int size = 0;
        // The size is checked against the fixed array inside hidraw_report_descriptor, since the
        // copy at the end reads that many bytes from it.
        if (::ioctl(Fd, HIDIOCGRDESCSIZE, &size) < 0 || size < 0 || size > HID_MAX_DESCRIPTOR_SIZE)
            return std::nullopt;
        hidraw_report_descriptor descriptor{};
        // The kernel reads this field to learn how many bytes to hand over, so it has to be set
        // before HIDIOCGRDESC.
        descriptor.size = static_cast<__u32>(size);
        if (::ioctl(Fd, HIDIOCGRDESC, &descriptor) < 0)
            return std::nullopt;
        return FBytes(descriptor.value, descriptor.value + size);
    }

    bool CanWrite() const override { return Writable; }

    EHidReadOutcome Read(FBytes& report, int timeoutMs) override
    {
        // With a timeout of 0 or less the poll is skipped, and the non-blocking read alone tells
        // whether a report is there.
        if (timeoutMs > 0)
        {
            pollfd waiting{Fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, timeoutMs);
            if (ready == 0)
                return EHidReadOutcome::Pending;
            // A signal that interrupts the wait is no loss of the device: control goes on to the
            // read, which may answer Pending before the timeout has run out.
            if (ready < 0 && errno != EINTR)
                return EHidReadOutcome::Gone;
            // A hang-up counts as Gone only when nothing is left to read; reports still queued are
            // delivered first.
            if (ready > 0 && (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 &&
                (waiting.revents & POLLIN) == 0)
                return EHidReadOutcome::Gone;
        }
        // read fills at most report.size() bytes, so the buffer is grown first and cut to the real
        // length afterwards.
        report.resize(HidMaxReportBytes + 1);
        const ssize_t length = ::read(Fd, report.data(), report.size());
        if (length < 0)
        {
            report.clear();
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? EHidReadOutcome::Pending
                                                                             : EHidReadOutcome::Gone;
        }
        if (length == 0)
        {
            report.clear();
            return EHidReadOutcome::Gone;
        }
        report.resize(static_cast<std::size_t>(length));
        return EHidReadOutcome::Report;
    }

    bool Write(FByteSpan report) override
    {
        if (!Writable || report.empty())
            return false;
        const ssize_t written = ::write(Fd, report.data(), report.size());
        // A partly written report counts as a failure.
        return written == static_cast<ssize_t>(report.size());
    }

  private:
    int Fd;
    bool Writable;
};

} // namespace

FHidrawSystem::FHidrawSystem()
{
    Udev = udev_new();
    if (Udev == nullptr)
        return;
    // The "udev" source delivers events after udev has processed its rules, later than the raw
    // kernel events.
    Monitor = udev_monitor_new_from_netlink(Udev, "udev");
    if (Monitor == nullptr)
        return;
    // The filter goes in before receiving starts, so that events of other subsystems are not
    // queued. On failure Monitor returns to null, the state DevicesChanged tests for.
    if (udev_monitor_filter_add_match_subsystem_devtype(Monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(Monitor) < 0)
    {
        udev_monitor_unref(Monitor);
        Monitor = nullptr;
        return;
    }
    const int fd = udev_monitor_get_fd(Monitor);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

FHidrawSystem::~FHidrawSystem()
{
    if (Monitor != nullptr)
        udev_monitor_unref(Monitor);
    if (Udev != nullptr)
        udev_unref(Udev);
}

std::vector<std::string> FHidrawSystem::ListDevicePaths()
{
    // A context of its own: this runs on the enumeration task.
    std::vector<std::string> paths;
    struct udev* udev = udev_new();
    if (udev == nullptr)
        return paths;
    struct udev_enumerate* enumerate = udev_enumerate_new(udev);
    if (enumerate != nullptr && udev_enumerate_add_match_subsystem(enumerate, "hidraw") >= 0 &&
        udev_enumerate_scan_devices(enumerate) >= 0)
    {
        struct udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            // A device may vanish between the scan and this lookup; it is then left out and the
            // listing goes on.
            struct udev_device* device = udev_device_new_from_syspath(udev, udev_list_entry_get_name(entry));
            if (device == nullptr)
                continue;
            // The node string belongs to the device object, so it is copied into the list before
            // the unref below.
            if (const char* node = udev_device_get_devnode(device))
                paths.emplace_back(node);
            udev_device_unref(device);
        }
    }
    if (enumerate != nullptr)
        udev_enumerate_unref(enumerate);
    udev_unref(udev);
    return paths;
}

std::unique_ptr<IHidDeviceFile> FHidrawSystem::Open(const std::string& path, bool forWriting)
{
    // O_NONBLOCK is what lets Read return at once when no report waits; O_CLOEXEC keeps the
    // descriptor out of programs started later. A refused read-write open is not retried as
    // read-only: the caller has to ask again.
    const int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<FHidrawFile>(fd, forWriting);
}

bool FHidrawSystem::DevicesChanged()
{
    if (Monitor == nullptr)
        return false;
    bool changed = false;
    // Takes every queued event, so three events since the last call give one true, and the next
    // call gives false if nothing new came. The descriptor is non-blocking, which ends the loop
    // when the queue is empty.
    while (struct udev_device* device = udev_monitor_receive_device(Monitor))
    {
        changed = true;
        udev_device_unref(device);
    }
    return changed;
}

} // namespace Varnoth
