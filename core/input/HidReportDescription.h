#pragma once

// A HID device's report description, read from its bytes: the collections, and for every main item the
// report it belongs to, where its bits lie and which usages it carries. Generic pads are read through
// it: the buttons of usage page 9 and the values of the generic desktop page (sticks and the hat).

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

enum class EHidReportType : std::uint8_t
{
    Input,
    Output,
    Feature,
};

inline constexpr std::uint16_t HidPageGenericDesktop = 0x01;
inline constexpr std::uint16_t HidPageButton = 0x09;
inline constexpr std::uint16_t HidUsageJoystick = 0x04;
inline constexpr std::uint16_t HidUsageGamePad = 0x05;
inline constexpr std::uint16_t HidUsageX = 0x30;
inline constexpr std::uint16_t HidUsageRz = 0x35;
inline constexpr std::uint16_t HidUsageHatSwitch = 0x39;

// The longest report of one kind a description may declare, in bytes (the kernel's own limit).
inline constexpr std::uint32_t HidMaxReportBytes = 16384;

// Usages as the page in the high 16 bits and the usage in the low ones.
constexpr std::uint32_t HidUsage(std::uint16_t page, std::uint16_t usage) noexcept
{
    return (static_cast<std::uint32_t>(page) << 16) | usage;
}

struct FHidUsageRange
{
    std::uint32_t First = 0; // page and usage
    std::uint32_t Last = 0;

    friend bool operator==(const FHidUsageRange&, const FHidUsageRange&) = default;
};

// One main item: Count elements of BitSize bits each, from BitOffset in the report's data (the bytes
// after the report id byte).
struct FHidField
{
    EHidReportType Type = EHidReportType::Input;
    std::uint8_t ReportId = 0;
    std::uint32_t BitOffset = 0;
    std::uint16_t BitSize = 0;
    std::uint32_t Count = 0;
    // The main item's data bits: 0x01 constant, 0x02 variable (else array), 0x04 relative.
    std::uint32_t Flags = 0;
    std::uint16_t LinkCollection = 0;
    std::int32_t LogicalMinimum = 0;
    std::int32_t LogicalMaximum = 0;
    // The usages in declaration order; a variable item's element i takes the i-th usage (the last one
    // repeats), an array item's value picks one.
    std::vector<FHidUsageRange> Usages;

    bool IsConstant() const noexcept { return (Flags & 0x01) != 0; }
    bool IsVariable() const noexcept { return (Flags & 0x02) != 0; }
    // The number of usages the ranges hold.
    std::uint64_t UsageCount() const noexcept;
    // The usage at an index into the ranges (the last one past the end); 0 when there are none.
    std::uint32_t UsageAt(std::uint64_t index) const noexcept;

    friend bool operator==(const FHidField&, const FHidField&) = default;
};

struct FHidCollection
{
    std::uint32_t Usage = 0; // page and usage
    std::uint8_t Kind = 0;   // 0 physical, 1 application, 2 logical, ...
    // The collection it lies in; -1 for a top-level collection.
    std::int32_t Parent = -1;

    friend bool operator==(const FHidCollection&, const FHidCollection&) = default;
};

struct FHidReportDescription
{
    // In the order they open. Link collection 0 is the first top-level collection (and whatever lies
    // outside every collection); each collection opened after it has the next number.
    std::vector<FHidCollection> Collections;
    std::vector<FHidField> Fields;
    // Set when the description names report ids; then every report begins with its id. Unnumbered
    // reports are handled with a leading 0 byte in that place.
    bool NumberedReports = false;
    // The longest report of each kind plus the id byte; 0 when there are none of that kind.
    std::uint32_t InputReportLength = 0;
    std::uint32_t OutputReportLength = 0;
    std::uint32_t FeatureReportLength = 0;
    // How many button usages one input report can hold at most.
    std::uint32_t MaxButtonUsages = 0;

    // Whether a top-level application collection is a joystick or a game pad.
    bool IsGamepad() const noexcept;

    friend bool operator==(const FHidReportDescription&, const FHidReportDescription&) = default;
};

TResult<FHidReportDescription> ParseHidReportDescription(FByteSpan bytes);

// The unsigned value of a report's element: BitSize bits (1 to 32) from the field's place, counted in the
// data after the id byte. None when the bits do not lie inside the report.
std::optional<std::uint32_t> ReadHidFieldBits(FByteSpan report, const FHidField& field,
                                              std::uint64_t element) noexcept;

} // namespace Varnoth
