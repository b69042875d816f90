#pragma once

// HID gamepads that the engine's own gamepad device does not serve: their kind and name from the USB
// ids, the common pad state every report is turned into, the PlayStation controllers' input and rumble
// reports, and any other pad read through its report description.

#include "core/base/Bytes.h"
#include "core/input/HidReportDescription.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnoth
{

enum class EHidPadKind : std::uint8_t
{
    DualShock4 = 0,
    DualSense = 1,
    PlayStationClassic = 2,
    SwitchPro = 3,
    Generic = 4,
};

// The 24-bit button word; each bit becomes one engine gamepad key (HidButtonKeyName).
namespace HidButtons
{
inline constexpr std::uint32_t FaceBottom = 1u << 0;
inline constexpr std::uint32_t FaceRight = 1u << 1;
inline constexpr std::uint32_t FaceLeft = 1u << 2;
inline constexpr std::uint32_t FaceTop = 1u << 3;
inline constexpr std::uint32_t LeftShoulder = 1u << 4;
inline constexpr std::uint32_t RightShoulder = 1u << 5;
inline constexpr std::uint32_t SpecialRight = 1u << 6;
inline constexpr std::uint32_t SpecialLeft = 1u << 7;
inline constexpr std::uint32_t LeftThumb = 1u << 8;
inline constexpr std::uint32_t RightThumb = 1u << 9;
inline constexpr std::uint32_t LeftTrigger = 1u << 10;
inline constexpr std::uint32_t RightTrigger = 1u << 11;
inline constexpr std::uint32_t DPadUp = 1u << 12;
inline constexpr std::uint32_t DPadDown = 1u << 13;
inline constexpr std::uint32_t DPadLeft = 1u << 14;
inline constexpr std::uint32_t DPadRight = 1u << 15;
inline constexpr int Count = 24;
} // namespace HidButtons

// The engine gamepad key of a button-word bit (0 to 23); empty for other bits.
std::string_view HidButtonKeyName(int bit) noexcept;

// Thresholds past which a stick or trigger counts as a button (and its value is sent even unchanged).
inline constexpr float HidLeftStickThreshold = 0.23953979f;
inline constexpr float HidRightStickThreshold = 0.26517534f;
inline constexpr float HidTriggerThreshold = 0.11764706f;

struct FHidPadState
{
    // Bits 0 to 9 and 12 to 15 of the button word; the others come from ButtonWordOf.
    std::uint32_t Buttons = 0;
    // -1 to 1, Y positive up.
    float LeftX = 0, LeftY = 0, RightX = 0, RightY = 0;
    // 0 to 1.
    float LeftTrigger = 0, RightTrigger = 0;

    friend bool operator==(const FHidPadState&, const FHidPadState&) = default;
};

// What a generic pad's report gave through its description.
struct FHidUsageState
{
    // Pressed usages of the button page, as numbers from 1.
    std::vector<std::uint16_t> Buttons;
    // X, Y, Z, Rx, Ry, Rz.
    std::array<float, 6> Values{};
    std::array<bool, 6> ValuePresent{};
    std::uint8_t Hat = 0;
    bool HatPresent = false;

    friend bool operator==(const FHidUsageState&, const FHidUsageState&) = default;
};

// One readable value of a description: its usage on the generic desktop page, where it lies and its range.
struct FHidValueCap
{
    std::uint16_t Usage = 0;
    std::uint16_t LinkCollection = 0;
    std::int32_t LogicalMinimum = 0;
    std::int32_t LogicalMaximum = 0;
    std::uint16_t BitSize = 0;

    friend bool operator==(const FHidValueCap&, const FHidValueCap&) = default;
};

EHidPadKind HidPadKind(std::uint16_t vendorId, std::uint16_t productId) noexcept;
// The wireless adapter whose reports may stand for an absent controller.
bool IsPlayStationAdapter(std::uint16_t vendorId, std::uint16_t productId) noexcept;
// Empty for a generic pad, which is named by its product string.
std::string_view HidPadKindName(EHidPadKind kind) noexcept;

// The d-pad bits of a hat value 0 to 7 (0 up, clockwise); none for other values.
std::uint32_t HatButtons(unsigned hat) noexcept;
// A stick byte as -1 to 1 (0x80 is 0); the Y form is negated so that up is positive.
float StickByteToAxis(std::uint8_t b) noexcept;
float StickByteToAxisY(std::uint8_t b) noexcept;

bool ParseDualShock4Report(FByteSpan report, bool adapter, FHidPadState& state) noexcept;
bool ParseDualSenseReport(FByteSpan report, bool bluetooth, FHidPadState& state) noexcept;

// The sticks and the hat of a description (the first value naming a usage wins).
std::vector<FHidValueCap> ReadHidValueCaps(const FHidReportDescription& description);
// Reads a report (its first byte the report id, or 0 for unnumbered reports) into the state; false
// when neither the buttons nor any value could be read, and then the state is left as it was.
bool ReadHidUsages(FByteSpan report, const FHidReportDescription& description,
                   const std::vector<FHidValueCap>& caps, FHidUsageState& state);
FHidPadState HidUsageStateToPadState(EHidPadKind kind, const FHidUsageState& usages) noexcept;

// The 24-bit word: the state's buttons with the triggers and stick directions past their thresholds.
std::uint32_t ButtonWordOf(const FHidPadState& state) noexcept;

FBytes DualShock4Rumble(bool bluetooth, std::uint8_t smallMotor, std::uint8_t largeMotor);
FBytes DualSenseRumble(bool bluetooth, std::uint8_t sequence, std::uint8_t smallMotor,
                       std::uint8_t largeMotor);

} // namespace Varnoth
