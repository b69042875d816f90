#pragma once

// The Switch Pro Controller (and two compatible pads): the start-up conversation that makes it send
// reports, its stick calibration from flash memory, its two input report forms, its rumble report and
// the pacing of rumble. Written against a small transport, so it runs without the operating system.

#include "core/base/Bytes.h"
#include "core/input/HidPadReports.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{

class ISwitchTransport
{
  public:
    virtual ~ISwitchTransport() = default;
    // Sends one output report; true when it was written within 100 ms.
    virtual bool Write(FByteSpan report) = 0;
    // The next input report, or none when none arrived within the timeout.
    virtual std::optional<FBytes> Read(std::uint32_t timeoutMs) = 0;
    virtual std::uint64_t NowMs() = 0;
};

// Per axis {centre, negative extent, positive extent}: left X, left Y, right X, right Y of the full
// report's 12-bit sticks, then the same of the simple report's 16-bit sticks. Extents only grow.
struct FSwitchCalibration
{
    std::array<std::int32_t, 24> Values{};

    FSwitchCalibration() noexcept;
    friend bool operator==(const FSwitchCalibration&, const FSwitchCalibration&) = default;
};

struct FSwitchStartResult
{
    bool Ok = false;
    bool Usb = false;
    FSwitchCalibration Calibration;
    // The 4-bit counter of output reports, carried on by the pad's later reports.
    std::uint8_t PacketNumber = 0;
};

struct FRumblePacing
{
    bool Sent = false;
    std::uint64_t LastMs = 0;
    std::uint16_t LastValue = 0; // small | large x 256
};

bool SendUsbCommand(ISwitchTransport& transport, std::uint8_t command, bool waitForAnswer);
// The answer's data (from byte 15), or none after five tries.
std::optional<FBytes> SendSubcommand(ISwitchTransport& transport, std::uint8_t& packetNumber, std::uint8_t id,
                                     FByteSpan arguments);
std::optional<FBytes> ReadFlash(ISwitchTransport& transport, std::uint8_t& packetNumber,
                                std::uint32_t address, std::uint8_t length);
FSwitchStartResult StartSwitchPad(ISwitchTransport& transport);

// The calibration from the flash reads of the user (0x8010) and factory (0x603D) data; either may be empty.
FSwitchCalibration BuildSwitchCalibration(FByteSpan user, FByteSpan factory);

bool ParseSwitchReport(FByteSpan report, FSwitchCalibration& calibration, FHidPadState& state) noexcept;

std::uint8_t RumbleAmplitudeCode(std::uint8_t motor) noexcept;
FBytes SwitchRumble(std::uint8_t packetNumber, std::uint8_t smallMotor, std::uint8_t largeMotor);
bool ShouldSendRumble(const FRumblePacing& pacing, std::uint64_t nowMs, std::uint16_t value) noexcept;
void NoteRumbleSent(FRumblePacing& pacing, std::uint64_t nowMs, std::uint16_t value) noexcept;

} // namespace Varnoth
