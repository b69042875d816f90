#pragma once

// The operating system's HID devices as the gamepad device sees them: a list of device paths, and an
// opened device with its ids, product name and report description, non-blocking reads of input
// reports and writes of output reports. The hidraw system (HidrawSystem.h) is the real one; tests give
// recorded devices.

#include "core/base/Bytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

struct FHidDeviceInfo
{
    std::uint32_t Bus = 0;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
};

enum class EHidReadOutcome : std::uint8_t
{
    Report,  // a report was read
    Pending, // none has arrived yet
    Gone,    // the device is no longer there
};

class IHidDeviceFile
{
  public:
    virtual ~IHidDeviceFile() = default;
    virtual std::optional<FHidDeviceInfo> Info() = 0;
    // Empty when the device has none.
    virtual std::string ProductName() = 0;
    virtual std::optional<FBytes> ReportDescription() = 0;
    // Whether the device was opened for writing as well as reading.
    virtual bool CanWrite() const = 0;
    // One input report as the system hands it over: led by its id when the device numbers its reports,
    // without one otherwise. Waits at most the timeout (0: not at all).
    virtual EHidReadOutcome Read(FBytes& report, int timeoutMs) = 0;
    // One output report, its first byte the report id (0 for unnumbered reports).
    virtual bool Write(FByteSpan report) = 0;
};

class IHidSystem
{
  public:
    virtual ~IHidSystem() = default;
    // The HID devices present now. Safe from the enumeration task while the game thread polls pads.
    virtual std::vector<std::string> ListDevicePaths() = 0;
    // Opens a device for reading and writing, or for reading only; none when it cannot be opened.
    virtual std::unique_ptr<IHidDeviceFile> Open(const std::string& path, bool forWriting) = 0;
    // Whether devices came or went since the last call (the game thread asks once a tick).
    virtual bool DevicesChanged() = 0;
};

} // namespace Varnoth
