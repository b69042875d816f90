/*
 * Builds HID descriptions as a byte stream, and input reports whose bits match the generic gamepad
 * description. Nearly every named item goes through one routine that picks the data size and
 * writes prefix and value, and each returns the writer so that calls chain. Global items such as
 * the usage page, logical range, report size and count stay in force until changed, while usages
 * last only to the next main item, so the order of calls decides what an Input or Output
 * describes. The description and report writers for the generic gamepad take the same options and
 * must lay out their fields in the same order.
 */
#include "tests/support/input/HidDescriptionWriter.h"

namespace Varnoth::Test
{

// The low two bits of the prefix are a size code in which 3 stands for four bytes, so data must be
// 0, 1, 2 or 4 bytes long. For example, 0x04 with one data byte gets the prefix 0x05.
FHidDescriptionWriter& FHidDescriptionWriter::Item(std::uint8_t typeAndTag,
                                                   std::initializer_list<std::uint8_t> data)
{
    const std::size_t size = data.size();
    const std::uint8_t sizeBits = size == 4 ? 3 : static_cast<std::uint8_t>(size);
    Out.push_back(static_cast<std::uint8_t>((typeAndTag & 0xFC) | sizeBits));
    Out.insert(Out.end(), data.begin(), data.end());
    return *this;
}

FHidDescriptionWriter& FHidDescriptionWriter::Raw(std::initializer_list<std::uint8_t> bytes)
{
    Out.insert(Out.end(), bytes.begin(), bytes.end());
    return *this;
}

// Writes the prefix and then the value, lowest byte first. Size 0 picks the shortest of 1, 2 or 4
// bytes that holds the value; a zero value still takes one byte.
FHidDescriptionWriter& FHidDescriptionWriter::Number(std::uint8_t typeAndTag, std::int64_t value, int size,
                                                     bool isSigned)
{
    if (size == 0)
    {
        // The sign bit needs room: a signed 255 takes two bytes (FF 00), since a single FF would
        // be read back as -1, while an unsigned 255 fits in one.
        if (isSigned)
            size = (value >= -128 && value <= 127) ? 1 : (value >= -32768 && value <= 32767) ? 2 : 4;
        else
            size = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4;
    }
    // The unsigned copy keeps the two's complement bits, so -1 in two bytes is written as FF FF.
    const auto v = static_cast<std::uint64_t>(value);
    const std::uint8_t sizeBits = size == 4 ? 3 : static_cast<std::uint8_t>(size);
    Out.push_back(static_cast<std::uint8_t>((typeAndTag & 0xFC) | sizeBits));
    for (int i = 0; i < size; ++i)
        Out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

FHidDescriptionWriter& FHidDescriptionWriter::Input(std::uint32_t flags)
{
    return Number(0x80, flags, 0, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::Output(std::uint32_t flags)
{
    return Number(0x90, flags, 0, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::Feature(std::uint32_t flags)
{
    return Number(0xB0, flags, 0, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::Collection(std::uint8_t kind)
{
    return Number(0xA0, kind, 1, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::EndCollection()
{
    Out.push_back(0xC0);
    return *this;
}
FHidDescriptionWriter& FHidDescriptionWriter::UsagePage(std::uint16_t page)
{
    return Number(0x04, page, 0, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::LogicalMinimum(std::int64_t value, int size)
{
    return Number(0x14, value, size, true);
}
FHidDescriptionWriter& FHidDescriptionWriter::LogicalMaximum(std::int64_t value, int size)
{
    return Number(0x24, value, size, true);
}
FHidDescriptionWriter& FHidDescriptionWriter::ReportSize(std::uint32_t bits)
{
    return Number(0x74, bits, 0, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::ReportCount(std::uint32_t count)
{
    return Number(0x94, count, 0, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::ReportId(std::uint32_t id)
{
    return Number(0x84, id, 0, false);
}
// Push and Pop carry no data; they save and restore the parser's whole set of global items.
FHidDescriptionWriter& FHidDescriptionWriter::Push()
{
    Out.push_back(0xA4);
    return *this;
}
FHidDescriptionWriter& FHidDescriptionWriter::Pop()
{
    Out.push_back(0xB4);
    return *this;
}
// A four-byte usage carries its own usage page in the upper 16 bits, which is why the size can be
// forced.
FHidDescriptionWriter& FHidDescriptionWriter::Usage(std::uint32_t usage, int size)
{
    return Number(0x08, usage, size, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::UsageMinimum(std::uint32_t usage)
{
    return Number(0x18, usage, 0, false);
}
FHidDescriptionWriter& FHidDescriptionWriter::UsageMaximum(std::uint32_t usage)
{
    return Number(0x28, usage, 0, false);
}

FBytes WriteGamepadDescription(const FGamepadDescriptionOptions& o)
{
    FHidDescriptionWriter w;
    w.UsagePage(0x01).Usage(o.ApplicationUsage).Collection(1);
    // An id of 0 is reserved in HID, so unnumbered reports leave the item out.
    if (o.ReportId != 0)
        w.ReportId(o.ReportId);
    if (o.Buttons > 0)
    {
        w.UsagePage(0x09).UsageMinimum(1).UsageMaximum(static_cast<std::uint32_t>(o.Buttons));
        w.LogicalMinimum(0).LogicalMaximum(1).ReportSize(1).ReportCount(
            static_cast<std::uint32_t>(o.Buttons));
        w.Input(HidData | HidVariable);
        // The outer remainder turns a padding of 8 into 0: 12 buttons need 4 bits, 16 need none.
        const int padding = (8 - o.Buttons % 8) % 8;
        // The report size is still 1 from the buttons, so the count is the number of padding bits.
        if (padding != 0)
            w.ReportCount(static_cast<std::uint32_t>(padding)).Input(HidConstant);
    }
    // Leaves the button page again; the hat and axis usages below belong to the generic desktop
    // page, even when there are no buttons.
    w.UsagePage(0x01);
    if (o.HatMaximum > 0)
    {
        w.Usage(0x39).LogicalMinimum(0).LogicalMaximum(o.HatMaximum).ReportSize(4).ReportCount(1);
        w.Input(HidData | HidVariable | HidNullState);
        // The size of 4 carries over from the hat, so one constant field fills the rest of its
        // byte.
        w.ReportCount(1).Input(HidConstant);
    }
    w.Usage(0x01).Collection(0); // the sticks in a physical collection of their own
    w.Usage(0x30).Usage(0x31).Usage(o.RightStickOnRxRy ? 0x33 : 0x32).Usage(o.RightStickOnRxRy ? 0x34 : 0x35);
    // The range must be set anew, or the axes would inherit that of the hat or the buttons.
    w.LogicalMinimum(o.AxisMinimum).LogicalMaximum(o.AxisMaximum);
    w.ReportSize(static_cast<std::uint32_t>(o.AxisBits)).ReportCount(4).Input(HidData | HidVariable);
    w.EndCollection();
    if (o.OutputBytes > 0)
    {
        w.UsagePage(0xFF00).Usage(0x01).LogicalMinimum(0).LogicalMaximum(255).ReportSize(8);
        w.ReportCount(static_cast<std::uint32_t>(o.OutputBytes)).Output(HidData | HidVariable);
    }
    w.EndCollection();
    return w.Bytes();
}

// Collects the fields as pairs of value and width, then packs them without gaps, lowest bit first.
// The id byte stays outside the packing, so bit 0 is the first bit after it.
FBytes WriteGamepadReport(const FGamepadDescriptionOptions& o, std::uint32_t buttons, std::uint32_t hat,
                          std::initializer_list<std::int64_t> axes)
{
    FBytes report;
    report.push_back(static_cast<std::uint8_t>(o.ReportId)); // the id, or the leading 0 of unnumbered reports
    std::uint64_t bits = 0;
    std::vector<std::pair<std::uint64_t, int>> fields; // value, width
    if (o.Buttons > 0)
    {
        for (int i = 0; i < o.Buttons; ++i)
            fields.emplace_back((buttons >> i) & 1, 1);
        // Must match the padding in the description, or the hat and axes would shift.
        const int padding = (8 - o.Buttons % 8) % 8;
        if (padding != 0)
            fields.emplace_back(0, padding);
    }
    if (o.HatMaximum > 0)
    {
        // A value above the logical maximum, such as 8 with a maximum of 7, reads as the null
        // state: no direction pressed.
        fields.emplace_back(hat & 0x0F, 4);
        fields.emplace_back(0, 4);
    }
    for (const std::int64_t axis : axes)
        fields.emplace_back(static_cast<std::uint64_t>(axis), o.AxisBits);
    std::vector<std::uint8_t> data;
    for (const auto& [value, width] : fields)
    {
        for (int b = 0; b < width; ++b, ++bits)
        {
            // A new byte starts every eighth bit, whichever field it falls in: buttons 0x801 of 12
            // become 01 08, the upper half of the second byte being padding.
            if (bits % 8 == 0)
                data.push_back(0);
            if ((value >> b) & 1)
                data.back() = static_cast<std::uint8_t>(data.back() | (1u << (bits % 8)));
        }
    }
    report.insert(report.end(), data.begin(), data.end());
    return report;
}

} // namespace Varnoth::Test

namespace Varnoth::Test
{
namespace
{

// The byte count leaves out the id, so 63 describes a report of 64 bytes. Each call sets all the
// global items it needs, so the reports don't depend on one another's order.
void VendorReport(FHidDescriptionWriter& w, std::uint32_t id, std::uint32_t bytes, bool output)
{
    w.ReportId(id).UsagePage(0xFF00).Usage(0x20).LogicalMinimum(0).LogicalMaximum(255, 2).ReportSize(8);
    w.ReportCount(bytes);
    if (output)
        w.Output(HidData | HidVariable);
    else
        w.Input(HidData | HidVariable);
}

} // namespace

FBytes WriteDualShock4Description(bool bluetooth)
{
    FHidDescriptionWriter w;
    w.UsagePage(0x01).Usage(0x05).Collection(1);
    if (bluetooth)
    {
        VendorReport(w, 0x11, 77, false);
        // Input and output reports are numbered separately, so both may use the same id.
        VendorReport(w, 0x11, 77, true);
    }
    else
    {
        VendorReport(w, 0x01, 63, false);
        VendorReport(w, 0x05, 31, true);
    }
    w.EndCollection();
    return w.Bytes();
}

FBytes WriteSwitchProDescription()
{
    FHidDescriptionWriter w;
    w.UsagePage(0x01).Usage(0x04).Collection(1);
    VendorReport(w, 0x30, 63, false);
    VendorReport(w, 0x21, 63, false);
    VendorReport(w, 0x81, 63, false);
    VendorReport(w, 0x3F, 11, false);
    VendorReport(w, 0x01, 48, true);
    VendorReport(w, 0x10, 48, true);
    VendorReport(w, 0x80, 63, true);
    w.EndCollection();
    return w.Bytes();
}

} // namespace Varnoth::Test
