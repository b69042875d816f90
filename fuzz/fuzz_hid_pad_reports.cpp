// Feeds arbitrary reports to the DualShock 4, DualSense and Switch Pro Controller readers, one after
// another with the Switch calibration carried from report to report as a pad's reads carry it: no
// report may crash a reader, produce axes outside -1..1 or shrink a calibration extent.

#include "core/input/HidPadReports.h"
#include "core/input/SwitchPro.h"

#include <cmath>
#include <cstdlib>

namespace
{

using namespace Varnoth;

void CheckState(const FHidPadState& state)
{
    for (const float axis : {state.LeftX, state.LeftY, state.RightX, state.RightY})
        if (!(std::fabs(axis) <= 1.0f))
            std::abort();
    for (const float trigger : {state.LeftTrigger, state.RightTrigger})
        if (!(trigger >= 0.0f && trigger <= 1.0f))
            std::abort();
    if ((state.Buttons & ~0xF3FFu) != 0)
        std::abort(); // parsers never store the derived bits
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FSwitchCalibration calibration;
    std::size_t at = 0;
    // Reports of up to 255 bytes, each led by its length byte.
    while (at < size)
    {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const FByteSpan report(data + at + 1, length);
        at += 1 + length;
        for (const bool flag : {false, true})
        {
            FHidPadState state;
            if (ParseDualShock4Report(report, flag, state))
                CheckState(state);
            if (ParseDualSenseReport(report, flag, state))
                CheckState(state);
        }
        const FSwitchCalibration before = calibration;
        FHidPadState state;
        if (ParseSwitchReport(report, calibration, state))
            CheckState(state);
        for (std::size_t i = 0; i < before.Values.size(); i += 3)
            if (calibration.Values[i] != before.Values[i] ||
                calibration.Values[i + 1] < before.Values[i + 1] ||
                calibration.Values[i + 2] < before.Values[i + 2])
                std::abort();
    }
    return 0;
}
