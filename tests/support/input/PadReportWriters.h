#pragma once

// Input reports of the PlayStation controllers and the Switch Pro Controller as the pads send them, and
// the Switch Pro Controller's stick calibration as its flash memory holds it.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>

namespace Varnoth::Test
{

// The controller state the PlayStation reports carry.
struct FPlayStationInput
{
    std::uint8_t LeftX = 0x80, LeftY = 0x80, RightX = 0x80, RightY = 0x80;
    std::uint8_t L2 = 0, R2 = 0;
    // The first button byte: hat in bits 0 to 3 (8 none), Square 0x10, Cross 0x20, Circle 0x40, Triangle
    // 0x80; the second: L1 0x01, R1 0x02, Share 0x10, Options 0x20, L3 0x40, R3 0x80; the third: PS 0x01,
    // touch pad click 0x02.
    std::uint8_t B0 = 0x08, B1 = 0, B2 = 0;
};

// USB: report 0x01 of 64 bytes; Bluetooth: report 0x11 of 78 bytes, state from byte 3.
FBytes WriteDualShock4Report(const FPlayStationInput& input, bool bluetooth);
// The wireless adapter's report when no controller is paired with it (byte 31 bit 2).
FBytes WriteDualShock4AdapterWithoutPad();
// USB: report 0x01 of 64 bytes; Bluetooth: report 0x31 of 78 bytes, state from byte 2.
FBytes WriteDualSenseReport(const FPlayStationInput& input, bool bluetooth);
// The short report 0x01 (DualShock 4 layout) a DualSense sends over Bluetooth until it is switched.
FBytes WriteDualSenseShortReport(const FPlayStationInput& input);

// Two 12-bit values packed into three bytes, as the Switch Pro Controller sends its sticks.
std::array<std::uint8_t, 3> PackTwelveBits(std::uint16_t first, std::uint16_t second);

struct FSwitchFullInput
{
    // Bytes 3, 4 and 5 of the full report: right-side buttons, shared buttons, left-side buttons.
    std::uint8_t Right = 0, Shared = 0, Left = 0;
    std::uint16_t LeftX = 2048, LeftY = 2048, RightX = 2048, RightY = 2048;
};
// Report 0x30 (or 0x31), 64 bytes.
FBytes WriteSwitchFullReport(const FSwitchFullInput& input, std::uint8_t id = 0x30);

struct FSwitchSimpleInput
{
    std::uint8_t Buttons1 = 0, Buttons2 = 0, Hat = 8;
    std::uint16_t LeftX = 0x8000, LeftY = 0x8000, RightX = 0x8000, RightY = 0x8000;
};
// Report 0x3F, 12 bytes.
FBytes WriteSwitchSimpleReport(const FSwitchSimpleInput& input);

// One stick's calibration in flash: X and Y centres, distances below and above.
struct FSwitchStickCalibration
{
    std::uint16_t CentreX = 2048, CentreY = 2048;
    std::uint16_t BelowX = 1433, BelowY = 1433, AboveX = 1433, AboveY = 1433;
};
// The factory calibration at 0x603D: 18 bytes, left stick (above, centre, below) then right stick
// (centre, below, above).
FBytes WriteSwitchFactoryCalibration(const FSwitchStickCalibration& left,
                                     const FSwitchStickCalibration& right);
// The user calibration at 0x8010: 22 bytes, each stick led by the magic 0xB2 0xA1 (or 0xFF 0xFF when unset).
FBytes WriteSwitchUserCalibration(const FSwitchStickCalibration* left, const FSwitchStickCalibration* right);

} // namespace Varnoth::Test
