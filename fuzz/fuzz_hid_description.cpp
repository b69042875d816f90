// Feeds arbitrary HID report descriptions to the parser, then reads the value capabilities of what it
// accepted and reads the rest of the input as reports through them: nothing may crash, values stay in
// -1..1, hats in 0..7, and no more buttons are listed than the description allows.

#include "core/input/HidPadReports.h"
#include "core/input/HidReportDescription.h"

#include <cmath>
#include <cstdlib>

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (size < 2)
        return 0;
    // The first two bytes give the description's length; the rest after it are reports.
    const std::size_t length = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const FByteSpan description(data + 2, length);
    const TResult<FHidReportDescription> parsed = ParseHidReportDescription(description);
    if (!parsed)
        return 0;
    const std::vector<FHidValueCap> caps = ReadHidValueCaps(*parsed);
    std::size_t at = 2 + length;
    while (at < size)
    {
        const std::size_t reportLength = std::min<std::size_t>(data[at], size - at - 1);
        const FByteSpan report(data + at + 1, reportLength);
        at += 1 + reportLength;
        FHidUsageState state;
        if (!ReadHidUsages(report, *parsed, caps, state))
            continue;
        if (state.Buttons.size() > std::max<std::uint32_t>(parsed->MaxButtonUsages, 1))
            std::abort();
        for (const float value : state.Values)
            if (!(std::fabs(value) <= 1.0f))
                std::abort();
        if (state.HatPresent && state.Hat > 7)
            std::abort();
        for (const EHidPadKind kind : {EHidPadKind::PlayStationClassic, EHidPadKind::Generic})
            (void)ButtonWordOf(HidUsageStateToPadState(kind, state));
    }
    return 0;
}
