/*
 * Walks the bytes of a HID report description once, item by item, with three kinds of running
 * state: globals that last until changed, locals that last until the next main item, and a count
 * of the bits used per report. Input, output and feature items combine the three into a field with
 * its place in the report. After the walk the bit counts give the report lengths and the fields
 * give the button maximum. ReadHidFieldBits later takes such a field and pulls one element out of
 * a received report. An item that is cut short or passes a limit ends the parse with an error.
 */
#include "core/input/HidReportDescription.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace Varnoth
{
namespace
{

constexpr std::size_t MaxGlobalStack = 32;
constexpr std::size_t MaxCollectionDepth = 64;
constexpr std::size_t MaxFields = 4096;
constexpr std::size_t MaxUsagesPerItem = 1024;

// Global items stay in force across main items until another item changes them, so one report size
// can serve several fields. Push and pop copy the whole struct, report id included.
struct FGlobals
{
    std::uint16_t UsagePage = 0;
    std::int32_t LogicalMinimum = 0;
    std::int32_t LogicalMaximum = 0;
    std::uint32_t ReportSize = 0;
    std::uint32_t ReportCount = 0;
    std::uint8_t ReportId = 0;
};

// Local items describe just the next main item. The parser calls Reset after every main item, also
// at the start and end of a collection, so a collection's own usage does not become the first
// usage of the field inside it.
struct FLocals
{
    std::vector<FHidUsageRange> Usages;
    std::optional<std::uint32_t> PendingMinimum;

    void Reset()
    {
        Usages.clear();
        PendingMinimum.reset();
    }
};

// Little-endian: the bytes 0x01 0x02 give 0x0201, or 513. Empty data gives 0. The parser passes at
// most four bytes, which keeps the shift at 24 or less.
std::uint32_t UnsignedData(FByteSpan data) noexcept
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < data.size(); ++i)
        value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    return value;
}

// The item's size decides where the sign bit lies: the single byte 0xFF is -1, while 0xFF 0x00 is
// 255.
std::int32_t SignedData(FByteSpan data) noexcept
{
    const std::uint32_t value = UnsignedData(data);
    switch (data.size())
    {
    case 1:
        return static_cast<std::int8_t>(value);
    case 2:
        return static_cast<std::int16_t>(value);
    case 4:
        return static_cast<std::int32_t>(value);
    default:
        return 0;
    }
}

// A usage item of fewer than four bytes takes the usage page in force.
std::uint32_t ExtendedUsage(FByteSpan data, std::uint16_t page) noexcept
{
    const std::uint32_t value = UnsignedData(data);
    return data.size() == 4 ? value : HidUsage(page, static_cast<std::uint16_t>(value));
}

EHidReportType ReportTypeOfTag(unsigned tag) noexcept
{
    return tag == 8 ? EHidReportType::Input : (tag == 9 ? EHidReportType::Output : EHidReportType::Feature);
}

} // namespace

std::uint64_t FHidField::UsageCount() const noexcept
{
    std::uint64_t count = 0;
    for (const FHidUsageRange& range : Usages)
        count += static_cast<std::uint64_t>(range.Last - range.First) + 1;
    return count;
}

std::uint32_t FHidField::UsageAt(std::uint64_t index) const noexcept
{
    if (Usages.empty())
        return 0;
    // A range that is passed takes its size off the index. With ranges 1 to 3 and 8 to 9, index 4
    // becomes 1 in the second range and gives 9.
    for (const FHidUsageRange& range : Usages)
    {
        const std::uint64_t size = static_cast<std::uint64_t>(range.Last - range.First) + 1;
        if (index < size)
            return range.First + static_cast<std::uint32_t>(index);
        index -= size;
    }
    return Usages.back().Last;
}

bool FHidReportDescription::IsGamepad() const noexcept
{
    return std::any_of(Collections.begin(), Collections.end(),
                       [](const FHidCollection& collection)
                       {
                           return collection.Parent < 0 && collection.Kind == 1 &&
                                  (collection.Usage == HidUsage(HidPageGenericDesktop, HidUsageJoystick) ||
                                   collection.Usage == HidUsage(HidPageGenericDesktop, HidUsageGamePad));
                       });
}

TResult<FHidReportDescription> ParseHidReportDescription(FByteSpan bytes)
{
    FHidReportDescription description;
    FGlobals globals;
    std::vector<FGlobals> globalStack;
    FLocals locals;
    // Open collections: their index in Collections and their link collection number.
    std::vector<std::pair<std::int32_t, std::uint16_t>> open;
    std::uint16_t nextLinkCollection = 1;
    bool firstTopLevelSeen = false;
    // Bits used so far by each report, by kind and id.
    std::map<std::pair<EHidReportType, std::uint8_t>, std::uint64_t> reportBits;

    std::size_t at = 0;
    while (at < bytes.size())
    {
        const std::size_t itemStart = at;
        const std::uint8_t prefix = bytes[at++];
        if (prefix == 0xFE)
        {
            // A long item: its data size, its tag, its data; none is defined, so it is passed over.
            if (bytes.size() - at < 2)
                return MakeError("hid report description: long item at byte ", itemStart, " is cut short");
            const std::size_t size = bytes[at];
            at += 2;
            if (bytes.size() - at < size)
                return MakeError("hid report description: long item at byte ", itemStart, " needs ", size,
                                 " bytes, ", bytes.size() - at, " remain");
            at += size;
            continue;
        }
        // The low two bits code the data size, with 3 standing for four bytes. Prefix 0x75, for
        // instance, splits into size 1, type 1 and tag 7, a report size item.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (bytes.size() - at < size)
            return MakeError("hid report description: item at byte ", itemStart, " needs ", size, " bytes, ",
                             bytes.size() - at, " remain");
        const FByteSpan data = bytes.subspan(at, size);
        at += size;
        const unsigned type = (prefix >> 2) & 3;
        const unsigned tag = prefix >> 4;

        if (type == 0) // main
        {
            if (tag == 8 || tag == 9 || tag == 11)
            {
                if (description.Fields.size() >= MaxFields)
                    return MakeError("hid report description: more than ", MaxFields, " main items");
                FHidField field;
                field.Type = ReportTypeOfTag(tag);
                field.ReportId = globals.ReportId;
                field.BitSize = static_cast<std::uint16_t>(globals.ReportSize);
                field.Count = globals.ReportCount;
                field.Flags = UnsignedData(data);
                field.LinkCollection = open.empty() ? 0 : open.back().second;
                field.LogicalMinimum = globals.LogicalMinimum;
                field.LogicalMaximum = globals.LogicalMaximum;
                field.Usages = locals.Usages;
                // The count is kept per kind and id, so a description may switch between reports
                // and return to one where it left off. The offset is taken before the item's own
                // bits are added: after two 8-bit elements the next field starts at bit 16.
                std::uint64_t& used = reportBits[{field.Type, field.ReportId}];
                field.BitOffset = static_cast<std::uint32_t>(used);
                used += static_cast<std::uint64_t>(globals.ReportSize) * globals.ReportCount;
                if (used > static_cast<std::uint64_t>(HidMaxReportBytes) * 8)
                    return MakeError("hid report description: report ", field.ReportId, " of ", used,
                                     " bits is longer than ", HidMaxReportBytes, " bytes");
                if (field.BitSize != 0 && field.Count != 0)
                    description.Fields.push_back(std::move(field));
            }
            else if (tag == 10) // collection
            {
                if (open.size() >= MaxCollectionDepth)
                    return MakeError("hid report description: collections nest deeper than ",
                                     MaxCollectionDepth);
                FHidCollection collection;
                collection.Usage = locals.Usages.empty() ? 0 : locals.Usages.front().First;
                collection.Kind = static_cast<std::uint8_t>(UnsignedData(data));
                collection.Parent = open.empty() ? -1 : open.back().first;
                // Numbers follow the order of opening: a top-level collection, one inside it and a
                // second top-level one get 0, 1 and 2. The counter stops at 0xFFFF, so it cannot
                // wrap round to 0, which is taken.
                std::uint16_t link = 0;
                if (open.empty() && !firstTopLevelSeen)
                    firstTopLevelSeen = true;
                else if (nextLinkCollection != 0xFFFF)
                    link = nextLinkCollection++;
                else
                    return MakeError("hid report description: more than 65534 collections");
                description.Collections.push_back(collection);
                open.emplace_back(static_cast<std::int32_t>(description.Collections.size() - 1), link);
            }
            else if (tag == 12) // end collection
            {
                if (open.empty())
                    return MakeError("hid report description: end of collection at byte ", itemStart,
                                     " closes none");
                open.pop_back();
            }
            locals.Reset();
        }
        else if (type == 1) // global
        {
            switch (tag)
            {
            case 0:
                globals.UsagePage = static_cast<std::uint16_t>(UnsignedData(data));
                break;
            case 1:
                globals.LogicalMinimum = SignedData(data);
                break;
            case 2:
                globals.LogicalMaximum = SignedData(data);
                break;
            case 7:
                globals.ReportSize = UnsignedData(data);
                // This bound lets a field keep its size in 16 bits. Sizes from 33 to 256 are
                // accepted so that later offsets stay right, but ReadHidFieldBits gives no value
                // for such fields.
                if (globals.ReportSize > 256)
                    return MakeError("hid report description: report size ", globals.ReportSize, " at byte ",
                                     itemStart, " is above 256 bits");
                break;
            case 8:
            {
                const std::uint32_t id = UnsignedData(data);
                if (id == 0 || id > 255)
                    return MakeError("hid report description: report id ", id, " at byte ", itemStart,
                                     " is outside 1 to 255");
                globals.ReportId = static_cast<std::uint8_t>(id);
                description.NumberedReports = true;
                break;
            }
            case 9:
                globals.ReportCount = UnsignedData(data);
                if (globals.ReportCount > HidMaxReportBytes * 8)
                    return MakeError("hid report description: report count ", globals.ReportCount,
                                     " at byte ", itemStart, " is above ", HidMaxReportBytes * 8);
                break;
            case 10:
                if (globalStack.size() >= MaxGlobalStack)
                    return MakeError("hid report description: more than ", MaxGlobalStack, " pushes at byte ",
                                     itemStart);
                globalStack.push_back(globals);
                break;
            case 11:
                if (globalStack.empty())
                    return MakeError("hid report description: pop at byte ", itemStart, " without a push");
                // The whole set returns to its values at the push, so an id or usage page set in
                // between no longer applies. NumberedReports is not part of it and stays set.
                globals = globalStack.back();
                globalStack.pop_back();
                break;
            default:
                break; // physical range, units: not needed here
            }
        }
        else if (type == 2) // local
        {
            if (tag == 0 || tag == 1 || tag == 2)
            {
                if (locals.Usages.size() >= MaxUsagesPerItem)
                    return MakeError("hid report description: more than ", MaxUsagesPerItem,
                                     " usages before the main item at byte ", itemStart);
            }
            // The page is applied here, when the local item is read, so a usage page item that
            // comes later does not change usages already listed.
            const std::uint32_t usage = ExtendedUsage(data, globals.UsagePage);
            // On page 9, a minimum of 1 and a maximum of 12 become the range 0x00090001 to
            // 0x0009000C, twelve usages. A maximum with no minimum waiting is ignored.
            if (tag == 0)
                locals.Usages.push_back({usage, usage});
            else if (tag == 1)
                locals.PendingMinimum = usage;
            else if (tag == 2 && locals.PendingMinimum)
            {
                // A range whose ends come from two pages, or run backwards, names nothing.
                if (*locals.PendingMinimum <= usage && (*locals.PendingMinimum >> 16) == (usage >> 16))
                    locals.Usages.push_back({*locals.PendingMinimum, usage});
                locals.PendingMinimum.reset();
            }
        }
        // Reserved item type 3: passed over.
    }

    for (const auto& [key, bits] : reportBits)
    {
        // Items without any bits still leave an entry, which would otherwise yield a length of 1
        // for a report that has no data.
        if (bits == 0)
            continue;
        // Bits are rounded up to whole bytes, then one is added for the id byte, which unnumbered
        // reports have too: 20 bits give 3 + 1 = 4.
        const std::uint32_t length = static_cast<std::uint32_t>((bits + 7) / 8) + 1;
        std::uint32_t& longest = key.first == EHidReportType::Input ? description.InputReportLength
                                                                    : (key.first == EHidReportType::Output
                                                                           ? description.OutputReportLength
                                                                           : description.FeatureReportLength);
        longest = std::max(longest, length);
    }
    // Per input report: every one-bit button element, or every element of a button array.
    std::map<std::uint8_t, std::uint64_t> buttonsPerReport;
    for (const FHidField& field : description.Fields)
    {
        if (field.Type != EHidReportType::Input || field.IsConstant())
            continue;
        const bool anyButton =
            std::any_of(field.Usages.begin(), field.Usages.end(),
                        [](const FHidUsageRange& r) { return (r.First >> 16) == HidPageButton; });
        // Fourteen one-bit button flags add 14, and an array with a count of 6 adds 6, as each of
        // its elements can name one pressed button.
        if (anyButton && (!field.IsVariable() || field.BitSize == 1))
            buttonsPerReport[field.ReportId] += field.Count;
    }
    for (const auto& [id, count] : buttonsPerReport)
        description.MaxButtonUsages =
            std::max(description.MaxButtonUsages,
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 1u << 20)));
    return description;
}

std::optional<std::uint32_t> ReadHidFieldBits(FByteSpan report, const FHidField& field,
                                              std::uint64_t element) noexcept
{
    // The empty check must come before the subtraction below, which would otherwise wrap to a huge
    // size. The id byte is not compared with the field's, so the caller must pass a field that
    // belongs to this report.
    if (field.BitSize == 0 || field.BitSize > 32 || element >= field.Count || report.empty())
        return std::nullopt;
    const std::uint64_t first = field.BitOffset + element * field.BitSize;
    const std::uint64_t dataBits = static_cast<std::uint64_t>(report.size() - 1) * 8;
    if (!RangeInside(dataBits, first, field.BitSize))
        return std::nullopt;
    std::uint64_t value = 0;
    // Bits are taken lowest first and may cross bytes. For ten bits at bit 12, the low four come
    // from the high half of report[2] and the other six from report[3]; with 0xA0 and 0x05 there,
    // the value is 10 + 5 * 16 = 90.
    for (unsigned bit = 0; bit < field.BitSize; ++bit)
    {
        const std::uint64_t at = first + bit;
        const std::uint8_t byte = report[1 + static_cast<std::size_t>(at / 8)];
        value |= static_cast<std::uint64_t>((byte >> (at % 8)) & 1) << bit;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace Varnoth
