/*
 * Opens HID devices as pads, reads their reports into a common state and writes their motor
 * reports. OpenHidPad filters a path, parses its description, and starts a Switch pad through a
 * small transport over the same file. The pad's kind then decides how ParseReport reads and what
 * SendVibration writes. After opening, StartRead comes first, then repeated Poll calls. Close
 * drops the file, after which polls and writes return false.
 */
#include "Private/Input/HidPad.h"

#include "core/base/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace Varnoth
{
namespace
{

constexpr std::uint16_t MicrosoftVendor = 0x045E;
// Bounds the work of one poll, so a device that reports faster than it is read cannot hold the
// caller; the rest waits for the next poll.
constexpr int MaxReportsPerPoll = 256;

// Looks for "IG_" with the letters in either case, so a path containing "ig_00" matches. Adding 3
// to i, rather than subtracting it from the size, keeps paths shorter than three characters from
// wrapping around.
bool ContainsXInputMark(const std::string& path)
{
    for (std::size_t i = 0; i + 3 <= path.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(path[i])) == 'I' &&
            std::toupper(static_cast<unsigned char>(path[i + 1])) == 'G' && path[i + 2] == '_')
            return true;
    return false;
}

// The pad's reports as the Switch start-up reads and writes them.
class FPadSwitchTransport final : public ISwitchTransport
{
  public:
    // Holds references only, so the pad and the clock must outlive the transport.
    FPadSwitchTransport(FHidPad& pad, const FSecondsClock& clock) : Pad(pad), Clock(clock) {}

    bool Write(FByteSpan report) override { return Pad.StartWrite(report); }

    std::optional<FBytes> Read(std::uint32_t timeoutMs) override
    {
        FBytes report;
        // Waits at most one second per read, whatever is asked: 5000 becomes 1000. The start-up
        // sees a timeout and a lost device alike, as no report.
        const int timeout = static_cast<int>(std::min<std::uint32_t>(timeoutMs, 1000));
        if (Pad.File->Read(report, timeout) != EHidReadOutcome::Report)
            return std::nullopt;
        return report;
    }

    std::uint64_t NowMs() override
    {
        const double ms = Clock() * 1000.0;
        // A negative double must not be converted to an unsigned type, so times before zero become
        // 0.
        return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    }

  private:
    FHidPad& Pad;
    const FSecondsClock& Clock;
};

std::string FormatIds(const char* format, std::uint16_t vendor, std::uint16_t product)
{
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(vendor), static_cast<unsigned>(product));
    return text;
}

} // namespace

bool FHidPad::ParseReport(const FBytes& raw, FHidPadState& state)
{
    switch (Kind)
    {
    case EHidPadKind::DualShock4:
        return ParseDualShock4Report(raw, Adapter, state);
    case EHidPadKind::DualSense:
        return ParseDualSenseReport(raw, Bluetooth, state);
    case EHidPadKind::SwitchPro:
        return ParseSwitchReport(raw, Calibration, state);
    default:
    {
        // Unnumbered reports come without an id: the description's reader expects a leading 0.
        const FBytes* report = &raw;
        // Declared outside the block below because report may point at it until the usages have
        // been read. Raw bytes 7F 01 are passed on as 00 7F 01.
        FBytes led;
        if (!Description.NumberedReports)
        {
            led.reserve(raw.size() + 1);
            led.push_back(0);
            led.insert(led.end(), raw.begin(), raw.end());
            report = &led;
        }
        // On failure the caller's state is left untouched. LastUsages is a member, so it carries
        // over from one report to the next.
        if (!ReadHidUsages(*report, Description, ValueCaps, LastUsages))
            return false;
        state = HidUsageStateToPadState(Kind, LastUsages);
        return true;
    }
    }
}

bool FHidPad::StartRead()
{
    if (!File)
        return false;
    // A non-blocking device needs nothing started; a first look tells whether it is still there.
    FBytes report;
    const EHidReadOutcome outcome = File->Read(report, 0);
    if (outcome == EHidReadOutcome::Gone)
        return false;
    // Kept for the first Poll; otherwise the report used up by this check would be lost.
    if (outcome == EHidReadOutcome::Report)
        Buffer = std::move(report);
    return true;
}

bool FHidPad::Poll(FHidPadState& state, double now)
{
    if (!File)
        return false;
    // The report saved by StartRead is older than whatever the file still holds, so it is parsed
    // first.
    if (!Buffer.empty())
    {
        LastInputTime = now;
        ParseReport(Buffer, state);
        Buffer.clear();
    }
    // Each report updates the same state, so the caller sees the state after the last one; a press
    // and release within one poll can pass unseen.
    for (int i = 0; i < MaxReportsPerPoll; ++i)
    {
        FBytes report;
        const EHidReadOutcome outcome = File->Read(report, 0);
        if (outcome == EHidReadOutcome::Pending)
            break;
        if (outcome == EHidReadOutcome::Gone)
            return false;
        LastInputTime = now;
        ParseReport(report, state); // a report that does not parse leaves the state as it was
    }
    // A wired Switch pad is written to once it has been quiet for over 0.1 seconds, and at most
    // once in that time. With the last input at 5.0 and a write at 5.11, the next one comes after
    // 5.21 if the pad stays quiet.
    if (Kind == EHidPadKind::SwitchPro && !Bluetooth && now - LastInputTime > 0.1 &&
        now - LastKeepAliveTime > 0.1 && !IsWriting())
    {
        const std::uint8_t keepSending[2] = {0x80, 0x04};
        StartWrite(keepSending);
        LastKeepAliveTime = now;
    }
    return true;
}

bool FHidPad::StartWrite(FByteSpan report)
{
    if (!File || OutputReportLength == 0 || report.empty() || report.size() > OutputReportLength)
        return false;
    // The device gets its full report length each time: a 2-byte report with a length of 64 is
    // followed by 62 zeros.
    FBytes buffer(OutputReportLength, 0);
    std::copy(report.begin(), report.end(), buffer.begin());
    return File->Write(buffer);
}

void FHidPad::SendVibration(std::uint8_t smallMotor, std::uint8_t largeMotor, double now)
{
    FBytes report;
    switch (Kind)
    {
    case EHidPadKind::DualShock4:
        report = DualShock4Rumble(Bluetooth, smallMotor, largeMotor);
        break;
    case EHidPadKind::DualSense:
        report = DualSenseRumble(Bluetooth, PacketNumber, smallMotor, largeMotor);
        // Wraps within four bits, from 15 back to 0. The Switch case below shares the counter and
        // the rule.
        PacketNumber = static_cast<std::uint8_t>((PacketNumber + 1) & 0x0F);
        break;
    case EHidPadKind::SwitchPro:
        report = SwitchRumble(PacketNumber, smallMotor, largeMotor);
        PacketNumber = static_cast<std::uint8_t>((PacketNumber + 1) & 0x0F);
        break;
    default:
        // A kind with no motor report leaves before anything is recorded as sent.
        return;
    }
    StartWrite(report); // a failed write is dropped; the next change tries again
    // Recorded whether or not the write succeeded, so the same value is not written again on every
    // frame.
    LastVibration = static_cast<std::uint16_t>(smallMotor | (largeMotor << 8));
    const double ms = now * 1000.0;
    NoteRumbleSent(Pacing, ms > 0 ? static_cast<std::uint64_t>(ms) : 0, LastVibration);
}

void FHidPad::Close()
{
    File.reset();
    Buffer.clear();
}

std::unique_ptr<FHidPad> OpenHidPad(IHidSystem& system, const std::string& path, const FSecondsClock& clock)
{
    if (ContainsXInputMark(path))
        return nullptr;
    // Write access is tried first, as the motors and the Switch start-up need it; a device that
    // allows reading only still works as an input pad.
    std::unique_ptr<IHidDeviceFile> file = system.Open(path, true);
    if (!file)
        file = system.Open(path, false);
    if (!file)
        return nullptr;
    const std::optional<FHidDeviceInfo> info = file->Info();
    const std::optional<FBytes> descriptionBytes = file->ReportDescription();
    if (!info || !descriptionBytes)
        return nullptr;
    TResult<FHidReportDescription> description = ParseHidReportDescription(*descriptionBytes);
    if (!description)
    {
        LogWarning(JoinText("HID device ", path, ": ", description.ErrorText()));
        return nullptr;
    }
    if (!description->IsGamepad() || info->VendorId == MicrosoftVendor || description->InputReportLength == 0)
        return nullptr;

    auto pad = std::make_unique<FHidPad>();
    pad->Path = path;
    pad->VendorId = info->VendorId;
    pad->ProductId = info->ProductId;
    pad->Kind = HidPadKind(info->VendorId, info->ProductId);
    pad->Adapter = IsPlayStationAdapter(info->VendorId, info->ProductId);
    // Both report lengths are taken here, before the description is moved into the pad. For a
    // Switch pad that starts, the start-up result replaces the Bluetooth value.
    pad->Bluetooth = description->InputReportLength != 64;
    pad->OutputReportLength = file->CanWrite() ? description->OutputReportLength : 0;
    pad->Description = std::move(*description);
    pad->ValueCaps = ReadHidValueCaps(pad->Description);
    // Asked for while file still owns the device; the next line moves it into the pad.
    const std::string product = file->ProductName();
    pad->File = std::move(file);

    if (pad->Kind == EHidPadKind::SwitchPro)
    {
        bool started = false;
        if (pad->OutputReportLength != 0)
        {
            // The transport writes through StartWrite, which needs File and OutputReportLength, so
            // both are set before this point.
            FPadSwitchTransport transport(*pad, clock);
            const FSwitchStartResult result = StartSwitchPad(transport);
            if (result.Ok)
            {
                started = true;
                pad->Calibration = result.Calibration;
                // Rumble reports carry on from the number the start-up reached instead of
                // beginning again at 0.
                pad->PacketNumber = result.PacketNumber;
                pad->Bluetooth = !result.Usb;
                // Counts the start-up as input, so the quiet time that Poll measures begins now
                // and not at zero.
                pad->LastInputTime = clock();
            }
        }
        if (!started)
        {
            // As a generic pad it is read by its description and no longer gets rumble reports.
            // This must come before the name is chosen below.
            pad->Kind = EHidPadKind::Generic;
            LogInfo(FormatIds("The gamepad %04X:%04X does not answer as a Switch Pro Controller does: read "
                              "through its HID description",
                              pad->VendorId, pad->ProductId));
        }
    }
    pad->Name = std::string(HidPadKindName(pad->Kind));
    if (pad->Kind == EHidPadKind::Generic)
        pad->Name = product.empty() ? "Gamepad" : product;
    return pad;
}

std::vector<std::unique_ptr<FHidPad>> EnumerateHidPads(IHidSystem& system, const std::set<std::string>& skip,
                                                       const FSecondsClock& clock)
{
    std::vector<std::unique_ptr<FHidPad>> pads;
    for (const std::string& path : system.ListDevicePaths())
    {
        // An empty path cannot be opened, and a skipped one is already in use by the caller. Paths
        // that OpenHidPad turns down leave no entry, so the list holds no null pads.
        if (path.empty() || skip.contains(path))
            continue;
        if (std::unique_ptr<FHidPad> pad = OpenHidPad(system, path, clock))
            pads.push_back(std::move(pad));
    }
    return pads;
}

} // namespace Varnoth
