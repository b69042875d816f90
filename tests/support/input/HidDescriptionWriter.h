#pragma once

// Writes HID report descriptions item by item, and the descriptions of a few typical pads, for tests of
// the description parser and of generic pads.

#include "core/base/Bytes.h"

#include <cstdint>
#include <initializer_list>

namespace Varnoth::Test
{

class FHidDescriptionWriter
{
  public:
    // Main items.
    FHidDescriptionWriter& Input(std::uint32_t flags);
    FHidDescriptionWriter& Output(std::uint32_t flags);
    FHidDescriptionWriter& Feature(std::uint32_t flags);
    FHidDescriptionWriter& Collection(std::uint8_t kind);
    FHidDescriptionWriter& EndCollection();
    // Global items; numbers take the shortest signed form unless a size (1, 2 or 4) is given.
    FHidDescriptionWriter& UsagePage(std::uint16_t page);
    FHidDescriptionWriter& LogicalMinimum(std::int64_t value, int size = 0);
    FHidDescriptionWriter& LogicalMaximum(std::int64_t value, int size = 0);
    FHidDescriptionWriter& ReportSize(std::uint32_t bits);
    FHidDescriptionWriter& ReportCount(std::uint32_t count);
    FHidDescriptionWriter& ReportId(std::uint32_t id);
    FHidDescriptionWriter& Push();
    FHidDescriptionWriter& Pop();
    // Local items.
    FHidDescriptionWriter& Usage(std::uint32_t usage, int size = 0);
    FHidDescriptionWriter& UsageMinimum(std::uint32_t usage);
    FHidDescriptionWriter& UsageMaximum(std::uint32_t usage);
    // Any short item: prefix byte (size bits are set from the data) and data.
    FHidDescriptionWriter& Item(std::uint8_t typeAndTag, std::initializer_list<std::uint8_t> data);
    FHidDescriptionWriter& Raw(std::initializer_list<std::uint8_t> bytes);

    const FBytes& Bytes() const noexcept { return Out; }

  private:
    FHidDescriptionWriter& Number(std::uint8_t typeAndTag, std::int64_t value, int size, bool isSigned);
    FBytes Out;
};

// Main item flags.
inline constexpr std::uint32_t HidData = 0x00, HidConstant = 0x01, HidVariable = 0x02, HidRelative = 0x04,
                               HidNullState = 0x40;

struct FGamepadDescriptionOptions
{
    std::uint32_t ReportId = 0; // 0: unnumbered reports
    int Buttons = 12;
    // Hat: logical maximum 7 (eight directions) or 3 (four); 0 for none.
    int HatMaximum = 7;
    // Axes X, Y, Z, Rz, each AxisBits wide over the logical range (a range with min >= max is written as is).
    int AxisBits = 8;
    std::int64_t AxisMinimum = 0;
    std::int64_t AxisMaximum = 255;
    // Whether the axes use Rx and Ry for the right stick in place of Z and Rz.
    bool RightStickOnRxRy = false;
    // A rumble output report of this many bytes (0: none).
    int OutputBytes = 0;
    // 5 game pad, 4 joystick, other values another generic desktop usage (2 mouse).
    std::uint16_t ApplicationUsage = 5;
};

// An application collection with the buttons (a one-bit field each, padded to whole bytes), the hat
// (four bits, padded), then the four axes; input report layout: [id,] buttons, hat, X, Y, Z/Rx, Rz/Ry.
FBytes WriteGamepadDescription(const FGamepadDescriptionOptions& options);

// The report such a description reads: buttons as bits from 1, hat value, four raw axis values.
FBytes WriteGamepadReport(const FGamepadDescriptionOptions& options, std::uint32_t buttons, std::uint32_t hat,
                          std::initializer_list<std::int64_t> axes);

} // namespace Varnoth::Test

namespace Varnoth::Test
{

// Descriptions of the pads whose reports the device reads by their kind: a game pad collection with a
// vendor-defined input report (63 bytes of data over USB: 64 with its id; 77 over Bluetooth) and the
// rumble output report.
FBytes WriteDualShock4Description(bool bluetooth);
// The Switch Pro Controller's numbered reports: inputs 0x30, 0x21, 0x81 (63 bytes), 0x3F (11 bytes);
// outputs 0x01, 0x10 (48 bytes) and 0x80 (63 bytes).
FBytes WriteSwitchProDescription();

} // namespace Varnoth::Test
