/*
 * Turns raw HID input reports from game controllers into one common pad state, and builds the
 * rumble output reports for two of the controller families. HidPadKind sorts a device by vendor
 * and product number. Pads with a known byte layout go through ParseDualShock4Report or
 * ParseDualSenseReport. Others go through the device's own report description: ReadHidValueCaps
 * lists the axes and hat once, ReadHidUsages decodes a report with that list, and
 * HidUsageStateToPadState maps the result. Both routes end in an FHidPadState, which ButtonWordOf
 * folds into a single word of bits. The code keeps no state between calls, and the parsers leave
 * the caller's state untouched when they return false.
 */
#include "core/input/HidPadReports.h"

#include "core/base/Checksums.h"
#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr std::uint16_t SonyVendor = 0x054C;
constexpr std::uint16_t NintendoVendor = 0x057E;
constexpr std::uint16_t HoriVendor = 0x0F0D;
constexpr std::uint16_t PdpVendor = 0x0E6F;

// Indexed by bit number of the button word, so the order is fixed by the HidButtons masks, by the
// tables in HidUsageStateToPadState and by the shifts in ButtonWordOf. Bit 12, for example, is
// D-pad up, which HatButtons writes as 0x1000.
constexpr std::array<std::string_view, HidButtons::Count> ButtonKeys = {
    "Gamepad_FaceButton_Bottom", "Gamepad_FaceButton_Right", "Gamepad_FaceButton_Left",
    "Gamepad_FaceButton_Top",    "Gamepad_LeftShoulder",     "Gamepad_RightShoulder",
    "Gamepad_Special_Right",     "Gamepad_Special_Left",     "Gamepad_LeftThumbstick",
    "Gamepad_RightThumbstick",   "Gamepad_LeftTrigger",      "Gamepad_RightTrigger",
    "Gamepad_DPad_Up",           "Gamepad_DPad_Down",        "Gamepad_DPad_Left",
    "Gamepad_DPad_Right",        "Gamepad_LeftStick_Up",     "Gamepad_LeftStick_Down",
    "Gamepad_LeftStick_Left",    "Gamepad_LeftStick_Right",  "Gamepad_RightStick_Up",
    "Gamepad_RightStick_Down",   "Gamepad_RightStick_Left",  "Gamepad_RightStick_Right",
};

// Face buttons, shoulders, options and stick presses of the three PlayStation button bytes.
std::uint32_t PlayStationButtons(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) noexcept
{
    // The low four bits are a direction number, not a mask; 8 to 15 give no direction. The trigger
    // bits are not set here, because ButtonWordOf derives them from the analogue values.
    std::uint32_t buttons = HatButtons(b0 & 0x0F);
    if (b0 & 0x10)
        buttons |= HidButtons::FaceLeft;
    if (b0 & 0x20)
        buttons |= HidButtons::FaceBottom;
    if (b0 & 0x40)
        buttons |= HidButtons::FaceRight;
    if (b0 & 0x80)
        buttons |= HidButtons::FaceTop;
    if (b1 & 0x01)
        buttons |= HidButtons::LeftShoulder;
    if (b1 & 0x02)
        buttons |= HidButtons::RightShoulder;
    if (b1 & 0x10)
        buttons |= HidButtons::SpecialLeft;
    if (b1 & 0x20)
        buttons |= HidButtons::SpecialRight;
    if (b1 & 0x40)
        buttons |= HidButtons::LeftThumb;
    if (b1 & 0x80)
        buttons |= HidButtons::RightThumb;
    // Shares its bit with the 0x10 button of b1, so pressing either or both reads as one button.
    if (b2 & 0x02) // the touch pad's click
        buttons |= HidButtons::SpecialLeft;
    return buttons;
}

// The caller has checked that the nine bytes from s lie in the report.
FHidPadState DualShock4Layout(FByteSpan r, std::size_t s) noexcept
{
    // s is the index of the first stick byte, which lets the same code read reports whose headers
    // differ in length.
    FHidPadState state;
    state.LeftX = StickByteToAxis(r[s + 0]);
    state.LeftY = StickByteToAxisY(r[s + 1]);
    state.RightX = StickByteToAxis(r[s + 2]);
    state.RightY = StickByteToAxisY(r[s + 3]);
    state.Buttons = PlayStationButtons(r[s + 4], r[s + 5], r[s + 6]);
    state.LeftTrigger = r[s + 7] / 255.0f;
    state.RightTrigger = r[s + 8] / 255.0f;
    return state;
}

// The caller has checked that the ten bytes from s lie in the report.
FHidPadState DualSenseLayout(FByteSpan r, std::size_t s) noexcept
{
    // Unlike DualShock4Layout, the triggers come before the buttons, and the byte at s + 6 is
    // skipped. The last byte read is s + 9, one further than there.
    FHidPadState state;
    state.LeftX = StickByteToAxis(r[s + 0]);
    state.LeftY = StickByteToAxisY(r[s + 1]);
    state.RightX = StickByteToAxis(r[s + 2]);
    state.RightY = StickByteToAxisY(r[s + 3]);
    state.LeftTrigger = r[s + 4] / 255.0f;
    state.RightTrigger = r[s + 5] / 255.0f;
    state.Buttons = PlayStationButtons(r[s + 7], r[s + 8], r[s + 9]);
    return state;
}

// Bluetooth output reports end in the CRC-32 of 0xA2 and their first 74 bytes.
void StoreBluetoothCrc(FBytes& report)
{
    const std::uint8_t seed = 0xA2;
    // The checksum of the seed byte is passed on as the starting value for the report, so the two
    // are summed as if they were contiguous, without copying. The report must hold at least 78
    // bytes: 74 summed and 4 for the result.
    const std::uint32_t crc = Crc32(FByteSpan(report).first(74), Crc32(FByteSpan(&seed, 1)));
    StoreU32Le(report.data() + 74, crc);
}

int ValueIndex(std::uint16_t usage) noexcept
{
    // Relies on the six axis usages X, Y, Z, Rx, Ry and Rz being consecutive. The result, 0 to 5,
    // indexes Values and ValuePresent, and HidUsageStateToPadState names the same positions.
    return usage >= HidUsageX && usage <= HidUsageRz ? usage - HidUsageX : -1;
}

const FHidField* FindValueField(const FHidReportDescription& description, std::uint8_t reportId,
                                const FHidValueCap& cap, std::uint64_t& element)
{
    // Finds the input field and the element in it that carry a cap's usage in this report. The
    // first match wins; element is written only then. The pointer refers into the description, so
    // it is valid only as long as that is.
    const std::uint32_t wanted = HidUsage(HidPageGenericDesktop, cap.Usage);
    for (const FHidField& field : description.Fields)
    {
        // A cap does not record its report number, so a device with several reports gets null here
        // for axes that travel in another one, and ReadHidUsages skips them.
        if (field.Type != EHidReportType::Input || field.ReportId != reportId || field.IsConstant() ||
            !field.IsVariable() || field.LinkCollection != cap.LinkCollection)
            continue;
        const std::uint64_t usages = field.UsageCount();
        // Bounded by both counts: a usage beyond field.Count has no data in the report, and an
        // element beyond the usages has no usage of its own.
        for (std::uint64_t i = 0; i < std::min<std::uint64_t>(usages, field.Count); ++i)
        {
            if (field.UsageAt(i) == wanted)
            {
                element = i;
                return &field;
            }
        }
    }
    return nullptr;
}

} // namespace

std::string_view HidButtonKeyName(int bit) noexcept
{
    // A bit outside the table, negative ones included, gives an empty view. The range test has to
    // come before the cast, which would turn a negative number into a huge index.
    return bit >= 0 && bit < HidButtons::Count ? ButtonKeys[static_cast<std::size_t>(bit)]
                                               : std::string_view();
}

EHidPadKind HidPadKind(std::uint16_t vendorId, std::uint16_t productId) noexcept
{
    if (vendorId == SonyVendor)
    {
        if (productId == 0x05C4 || productId == 0x09CC || productId == 0x0BA0)
            return EHidPadKind::DualShock4;
        if (productId == 0x0CE6 || productId == 0x0DF2)
            return EHidPadKind::DualSense;
        if (productId == 0x0CDA)
            return EHidPadKind::PlayStationClassic;
        return EHidPadKind::Generic;
    }
    if ((vendorId == NintendoVendor && productId == 0x2009) ||
        (vendorId == HoriVendor && productId == 0x00F6) || (vendorId == PdpVendor && productId == 0x0186))
        return EHidPadKind::SwitchPro;
    return EHidPadKind::Generic;
}

bool IsPlayStationAdapter(std::uint16_t vendorId, std::uint16_t productId) noexcept
{
    // HidPadKind reports this product as a DualShock4, so this separate test is what tells the two
    // apart for the adapter argument of ParseDualShock4Report.
    return vendorId == SonyVendor && productId == 0x0BA0;
}

std::string_view HidPadKindName(EHidPadKind kind) noexcept
{
    switch (kind)
    {
    case EHidPadKind::DualShock4:
        return "DualShock 4";
    case EHidPadKind::DualSense:
        return "DualSense";
    case EHidPadKind::PlayStationClassic:
        return "PlayStation Classic Controller";
    case EHidPadKind::SwitchPro:
        return "Nintendo Switch Pro Controller";
    default:
        return {};
    }
}

std::uint32_t HatButtons(unsigned hat) noexcept
{
    // Clockwise from up in steps of 45 degrees, using bits 12 to 15 of the button word (up, down,
    // left, right). Diagonals join two bits: 1 gives 0x9000, which is up 0x1000 with right 0x8000.
    constexpr std::array<std::uint32_t, 8> directions = {0x1000, 0x9000, 0x8000, 0xA000,
                                                         0x2000, 0x6000, 0x4000, 0x5000};
    return hat < 8 ? directions[hat] : 0;
}

float StickByteToAxis(std::uint8_t b) noexcept
{
    // The centre is 128, which leaves 128 steps below it and 127 above. Separate divisors make
    // both ends exact: 0 gives -1, 128 gives 0 and 255 gives 1.
    return b >= 128 ? (b - 128) / 127.0f : (b - 128) / 128.0f;
}

float StickByteToAxisY(std::uint8_t b) noexcept
{
    // The same scaling with the sign turned, since the byte grows downwards while the pad state
    // counts up as positive: 0 gives 1 and 255 gives -1.
    return b >= 128 ? (128 - b) / 127.0f : (128 - b) / 128.0f;
}

bool ParseDualShock4Report(FByteSpan r, bool adapter, FHidPadState& state) noexcept
{
    const std::size_t n = r.size();
    // Tested before the normal layouts, since such a report also starts with 0x01 and would
    // otherwise be parsed as input. It counts as a success with a neutral state, so buttons held
    // earlier are released.
    if (adapter && n > 31 && r[0] == 0x01 && (r[31] & 0x04) != 0)
    {
        state = FHidPadState{}; // the adapter has no controller behind it
        return true;
    }
    // The layout at offset 1 reads up to r[9], hence ten bytes. The one at offset 3 reads up to
    // r[11], hence the test for twelve below.
    if (n < 10)
        return false;
    if (r[0] == 0x01)
    {
        state = DualShock4Layout(r, 1);
        return true;
    }
    if (r[0] == 0x11 && n >= 12)
    {
        state = DualShock4Layout(r, 3);
        return true;
    }
    return false;
}

bool ParseDualSenseReport(FByteSpan r, bool bluetooth, FHidPadState& state) noexcept
{
    const std::size_t n = r.size();
    // Report 0x01 has two meanings: over USB it is the full layout, which reads up to r[10], and
    // over Bluetooth it is the short one handled further down. The bluetooth flag must therefore
    // be right, or triggers and buttons are read from each other's bytes.
    if (n > 10 && r[0] == 0x01 && !bluetooth)
    {
        state = DualSenseLayout(r, 1);
        return true;
    }
    if (n < 10)
        return false;
    if (r[0] == 0x01 && bluetooth)
    {
        state = DualShock4Layout(r, 1); // the reduced report of a pad not yet switched to the full one
        return true;
    }
    if (r[0] == 0x31 && n >= 12)
    {
        state = DualSenseLayout(r, 2);
        return true;
    }
    return false;
}

std::vector<FHidValueCap> ReadHidValueCaps(const FHidReportDescription& description)
{
    std::vector<FHidValueCap> caps;
    // Each usage is listed once, with the collection and range of the first field that has it;
    // later duplicates are dropped.
    auto known = [&caps](std::uint16_t usage)
    {
        return std::any_of(caps.begin(), caps.end(),
                           [usage](const FHidValueCap& c) { return c.Usage == usage; });
    };
    for (const FHidField& field : description.Fields)
    {
        // Values: variable input items wider than a bit (one-bit items and arrays are buttons).
        if (field.Type != EHidReportType::Input || field.IsConstant() || !field.IsVariable() ||
            field.BitSize <= 1)
            continue;
        for (const FHidUsageRange& range : field.Usages)
        {
            if ((range.First >> 16) != HidPageGenericDesktop)
                continue;
            const std::uint16_t first = static_cast<std::uint16_t>(range.First);
            const std::uint16_t last = static_cast<std::uint16_t>(range.Last);
            // Clamping the range to X through the hat switch keeps a very wide declared range from
            // being walked in full. Usages between Rz and the hat switch are still visited, but
            // ValueIndex rejects them.
            for (std::uint32_t usage = std::max<std::uint32_t>(first, HidUsageX);
                 usage <= std::min<std::uint32_t>(last, HidUsageHatSwitch); ++usage)
            {
                if ((ValueIndex(static_cast<std::uint16_t>(usage)) >= 0 || usage == HidUsageHatSwitch) &&
                    !known(static_cast<std::uint16_t>(usage)))
                    caps.push_back({static_cast<std::uint16_t>(usage), field.LinkCollection,
                                    field.LogicalMinimum, field.LogicalMaximum, field.BitSize});
            }
        }
    }
    return caps;
}

bool ReadHidUsages(FByteSpan report, const FHidReportDescription& description,
                   const std::vector<FHidValueCap>& caps, FHidUsageState& state)
{
    if (report.empty())
        return false;
    // Without numbered reports the first byte is already data, and fields are matched against
    // number 0.
    const std::uint8_t reportId = description.NumberedReports ? report[0] : 0;
    FHidUsageState read;

    // Buttons of every collection: one-bit variable items and arrays of the button page.
    const std::size_t capacity = std::max<std::uint32_t>(description.MaxButtonUsages, 1);
    bool buttonsRead = false;
    bool tooMany = false;
    for (const FHidField& field : description.Fields)
    {
        if (field.Type != EHidReportType::Input || field.ReportId != reportId || field.IsConstant())
            continue;
        const bool variable = field.IsVariable();
        if (variable && field.BitSize != 1)
            continue;
        const std::uint64_t usages = field.UsageCount();
        // Testing the last element drops a field that runs past the end of a short report as a
        // whole. The loop below dereferences its reads without a check and depends on this.
        if (usages == 0 || !ReadHidFieldBits(report, field, field.Count - 1))
            continue;
        bool anyButton = false;
        for (std::uint64_t element = 0; element < field.Count; ++element)
        {
            const std::uint32_t raw = *ReadHidFieldBits(report, field, element);
            std::uint32_t usage = 0;
            if (variable)
            {
                if (element >= usages)
                    break;
                usage = field.UsageAt(element);
                // Set before the test for zero, so a report with no button pressed still counts as
                // read and yields an empty list, which is how releases get through.
                anyButton = anyButton || (usage >> 16) == HidPageButton;
                if (raw == 0)
                    continue;
            }
            else
            {
                anyButton = anyButton || std::any_of(field.Usages.begin(), field.Usages.end(),
                                                     [](const FHidUsageRange& r)
                                                     { return (r.First >> 16) == HidPageButton; });
                // An array element holds the index of its usage from the logical minimum; outside the
                // logical range it holds none.
                const std::int64_t value = field.LogicalMinimum < 0 ? SignExtend(raw, field.BitSize) : raw;
                if (value < field.LogicalMinimum || value > field.LogicalMaximum)
                    continue;
                // With a logical minimum of 1, a value of 3 gives index 2, the third usage of the
                // field.
                const std::uint64_t index = static_cast<std::uint64_t>(value - field.LogicalMinimum);
                if (index >= usages)
                    continue;
                usage = field.UsageAt(index);
            }
            if ((usage >> 16) != HidPageButton || (usage & 0xFFFF) == 0)
                continue;
            if (read.Buttons.size() >= capacity)
            {
                tooMany = true;
                break;
            }
            read.Buttons.push_back(static_cast<std::uint16_t>(usage));
        }
        buttonsRead = buttonsRead || anyButton;
    }
    if (tooMany)
    {
        // All or nothing: a list longer than the description allows is discarded rather than cut
        // short. Axes may still make the report count as read.
        read.Buttons.clear();
        buttonsRead = false;
    }

    bool valueRead = false;
    for (const FHidValueCap& cap : caps)
    {
        std::uint64_t element = 0;
        const FHidField* field = FindValueField(description, reportId, cap, element);
        if (field == nullptr)
            continue;
        const std::optional<std::uint32_t> raw = ReadHidFieldBits(report, *field, element);
        if (!raw)
            continue;
        // All in 64 bits: a description may give ranges as wide as the whole 32-bit span.
        // A value of a range with a negative minimum is signed in its bit size; a 32-bit one too, as it
        // was when these sums were done in 32 bits.
        std::int64_t v = *raw;
        // Sign extension by hand: in 8 bits a raw 255 has its top bit set and becomes 255 - 256 =
        // -1.
        if (cap.LogicalMinimum < 0 && cap.BitSize >= 1 && cap.BitSize <= 32 && ((v >> (cap.BitSize - 1)) & 1))
            v -= std::int64_t{1} << cap.BitSize;
        std::int64_t min = cap.LogicalMinimum;
        std::int64_t max = cap.LogicalMaximum;
        // An empty or reversed range is replaced by the full unsigned range of the bit size. For
        // instance, 16 bits with minimum 0 and maximum -1 become 0 to 65535. This also keeps the
        // division below meaningful.
        if (min >= max)
        {
            min = 0;
            max = (std::int64_t{1} << std::min<int>(cap.BitSize, 31)) - 1;
        }
        if (cap.Usage == HidUsageHatSwitch)
        {
            const std::int64_t r = max - min;
            const std::int64_t d = v - min;
            // Only hats with four or eight positions are understood, and four are doubled onto the
            // eight-way numbering, so 0 to 3 become 0, 2, 4 and 6. Subtracting the minimum lets a
            // 1 to 8 hat work too: 3 becomes 2, right. A value outside the range, as many hats
            // send at rest, leaves HatPresent unset.
            if (d >= 0 && d <= r && (r == 3 || r == 7))
            {
                read.Hat = static_cast<std::uint8_t>(r == 3 ? d * 2 : d);
                read.HatPresent = true;
                valueRead = true;
            }
            continue;
        }
        const int index = ValueIndex(cap.Usage);
        if (index < 0)
            continue;
        // Maps the range linearly onto -1 to 1: with 0 to 255, a value of 0 gives -1 and 255 gives
        // 1. Values outside the declared range are clamped afterwards.
        const double axis =
            static_cast<double>(v - min) * 2.0 / static_cast<double>(std::max<std::int64_t>(max - min, 1)) -
            1.0;
        read.Values[static_cast<std::size_t>(index)] = static_cast<float>(std::clamp(axis, -1.0, 1.0));
        read.ValuePresent[static_cast<std::size_t>(index)] = true;
        valueRead = true;
    }
    // The caller's state is replaced only when something was read, so a report without buttons or
    // axes does not reset the pad.
    if (!buttonsRead && !valueRead)
        return false;
    state = std::move(read);
    return true;
}

FHidPadState HidUsageStateToPadState(EHidPadKind kind, const FHidUsageState& usages) noexcept
{
    // Entries: a button-word bit, or -1 left trigger, -2 right trigger.
    constexpr std::array<int, 10> classic = {3, 1, 0, 2, -1, -2, 4, 5, 7, 6};
    // Button usages count from 1, so usage 1 takes entry 0: bit 2, the left face button, here, but
    // bit 3, the top one, in the classic table. Usages past the end of the table are ignored.
    constexpr std::array<int, 12> other = {2, 0, 1, 3, 4, 5, -1, -2, 7, 6, 8, 9};
    FHidPadState state;
    for (const std::uint16_t usage : usages.Buttons)
    {
        if (usage == 0)
            continue;
        const std::size_t index = usage - 1u;
        int entry = 0;
        if (kind == EHidPadKind::PlayStationClassic)
        {
            if (index >= classic.size())
                continue;
            entry = classic[index];
        }
        else
        {
            if (index >= other.size())
                continue;
            entry = other[index];
        }
        // These triggers are plain buttons, so a press sets the full analogue value and
        // ButtonWordOf treats them like analogue ones.
        if (entry == -1)
            state.LeftTrigger = 1.0f;
        else if (entry == -2)
            state.RightTrigger = 1.0f;
        else
            state.Buttons |= 1u << entry;
    }
    auto value = [&usages](int index)
    {
        return usages.ValuePresent[static_cast<std::size_t>(index)]
                   ? usages.Values[static_cast<std::size_t>(index)]
                   : 0.0f;
    };
    constexpr int X = 0, Y = 1, Z = 2, Rx = 3, Ry = 4, Rz = 5;
    if (kind == EHidPadKind::PlayStationClassic)
    {
        // On this pad the X and Y axes carry the directions, so they become D-pad bits and the
        // sticks stay at zero. The margin of 0.5 absorbs a centre that does not scale to exactly
        // 0.
        if (usages.ValuePresent[X])
        {
            if (value(X) < -0.5f)
                state.Buttons |= HidButtons::DPadLeft;
            if (value(X) > 0.5f)
                state.Buttons |= HidButtons::DPadRight;
        }
        if (usages.ValuePresent[Y])
        {
            if (value(Y) < -0.5f)
                state.Buttons |= HidButtons::DPadUp;
            if (value(Y) > 0.5f)
                state.Buttons |= HidButtons::DPadDown;
        }
        return state;
    }
    if (usages.HatPresent)
        state.Buttons |= HatButtons(usages.Hat);
    state.LeftX = value(X);
    // HID Y values grow downwards, so the vertical axes are negated to make up positive, as
    // StickByteToAxisY does. An absent axis reads as 0.
    state.LeftY = -value(Y);
    // The right stick is taken from Z and Rz only when both are present. With just one of them, Rx
    // and Ry are used instead, so a pair is never mixed.
    if (usages.ValuePresent[Z] && usages.ValuePresent[Rz])
    {
        state.RightX = value(Z);
        state.RightY = -value(Rz);
    }
    else
    {
        state.RightX = value(Rx);
        state.RightY = -value(Ry);
    }
    return state;
}

std::uint32_t ButtonWordOf(const FHidPadState& state) noexcept
{
    constexpr float t = HidLeftStickThreshold;
    constexpr float u = HidRightStickThreshold;
    // Adds trigger and stick directions to the buttons already set. Bits 16 to 23 follow the order
    // of ButtonKeys: up, down, left, right for the left stick, then for the right. A diagonal sets
    // two bits, and a value exactly at a threshold sets none.
    std::uint32_t word = state.Buttons;
    if (state.LeftTrigger > HidTriggerThreshold)
        word |= HidButtons::LeftTrigger;
    if (state.RightTrigger > HidTriggerThreshold)
        word |= HidButtons::RightTrigger;
    if (state.LeftY > t)
        word |= 1u << 16;
    if (state.LeftY < -t)
        word |= 1u << 17;
    if (state.LeftX < -t)
        word |= 1u << 18;
    if (state.LeftX > t)
        word |= 1u << 19;
    if (state.RightY > u)
        word |= 1u << 20;
    if (state.RightY < -u)
        word |= 1u << 21;
    if (state.RightX < -u)
        word |= 1u << 22;
    if (state.RightX > u)
        word |= 1u << 23;
    return word;
}

FBytes DualShock4Rumble(bool bluetooth, std::uint8_t smallMotor, std::uint8_t largeMotor)
{
    if (!bluetooth)
    {
        FBytes report(32, 0);
        report[0] = 0x05;
        report[1] = 0x01;
        report[4] = smallMotor;
        report[5] = largeMotor;
        return report;
    }
    // The Bluetooth form carries the same fields two bytes later, so the motors move from 4 and 5
    // to 6 and 7. The checksum covers the bytes before it and must be stored last.
    FBytes report(78, 0);
    report[0] = 0x11;
    report[1] = 0xC0;
    report[3] = 0x01;
    report[6] = smallMotor;
    report[7] = largeMotor;
    StoreBluetoothCrc(report);
    return report;
}

FBytes DualSenseRumble(bool bluetooth, std::uint8_t sequence, std::uint8_t smallMotor,
                       std::uint8_t largeMotor)
{
    if (!bluetooth)
    {
        FBytes report(63, 0);
        report[0] = 0x02;
        report[1] = 0x03;
        report[3] = smallMotor;
        report[4] = largeMotor;
        report[39] = 0x04;
        return report;
    }
    FBytes report(78, 0);
    report[0] = 0x31;
    // The low four bits of the sequence go into the upper half of the byte, so the number wraps
    // after 15: 5 gives 0x50 and 18 gives 0x20. The fields after the header again sit two bytes
    // later than over USB.
    report[1] = static_cast<std::uint8_t>((sequence & 0x0F) * 16);
    report[2] = 0x10;
    report[3] = 0x03;
    report[5] = smallMotor;
    report[6] = largeMotor;
    report[41] = 0x04;
    StoreBluetoothCrc(report);
    return report;
}

} // namespace Varnoth
