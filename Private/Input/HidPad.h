#pragma once

// One opened HID gamepad: its kind, its report description, its reads and writes, and the Switch Pro
// Controller's start-up over its reports.

#include "Private/Input/HidSystem.h"
#include "core/input/HidPadReports.h"
#include "core/input/HidReportDescription.h"
#include "core/input/SwitchPro.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Varnoth
{

// The device's seconds clock.
using FSecondsClock = std::function<double()>;

class FHidPad
{
  public:
    std::string Path;
    std::string Name;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    EHidPadKind Kind = EHidPadKind::Generic;
    // Kinds 0 and 1: the input report length is not 64; kind 3: its start-up found no cable.
    bool Bluetooth = false;
    bool Adapter = false;
    FHidReportDescription Description;
    std::vector<FHidValueCap> ValueCaps;
    FHidUsageState LastUsages;
    FSwitchCalibration Calibration;
    FRumblePacing Pacing;
    std::uint16_t LastVibration = 0;
    // The 4-bit counter of output reports.
    std::uint8_t PacketNumber = 0;
    double LastInputTime = 0;
    double LastKeepAliveTime = 0;
    // 0 when the pad could only be opened for reading.
    std::uint32_t OutputReportLength = 0;

    // Reads every report that has arrived (at most 256) into the state; false when the pad is gone.
    bool Poll(FHidPadState& state, double now);
    // Writes an output report in a zeroed buffer of the output report length; a report longer than that
    // is not written (false), never cut.
    bool StartWrite(FByteSpan report);
    // Writes complete in the kernel's hands, so none is ever left pending here.
    bool IsWriting() const noexcept { return false; }
    // The motors: the report of the pad's kind, when it has one.
    void SendVibration(std::uint8_t smallMotor, std::uint8_t largeMotor, double now);
    void Close();
    bool IsOpen() const noexcept { return File != nullptr; }

    // The first read of a newly added pad: false when the device is gone already.
    bool StartRead();

    // The opened device; the pad owns it.
    std::unique_ptr<IHidDeviceFile> File;

  private:
    bool ParseReport(const FBytes& report, FHidPadState& state);
    FBytes Buffer;
};

// Opens one device path as a pad, or none: not a game pad or joystick, a Microsoft pad (the engine's
// own gamepad device serves those), a description that does not parse, no input reports, or a path
// that cannot be opened. A Switch-compatible pad is started here (waiting for its answers).
std::unique_ptr<FHidPad> OpenHidPad(IHidSystem& system, const std::string& path, const FSecondsClock& clock);

// Opens every listed device not in the skip set.
std::vector<std::unique_ptr<FHidPad>> EnumerateHidPads(IHidSystem& system, const std::set<std::string>& skip,
                                                       const FSecondsClock& clock);

} // namespace Varnoth
