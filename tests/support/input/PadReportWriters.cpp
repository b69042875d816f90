/*
 * Builds raw pad reports byte by byte from plain input values, for tests of the code that reads
 * them. Each writer makes a buffer of the report's full length, sets the id in byte 0 and places
 * the state at an offset that depends on the connection. Bytes not set stay 0, except in the user
 * calibration, where they stay 0xFF. Stick values of the full Switch report and both calibration
 * blocks share one packing of two 12-bit numbers into three bytes.
 */
#include "tests/support/input/PadReportWriters.h"

namespace Varnoth::Test
{
namespace
{

// Fills nine bytes from s, with the triggers after the buttons; the buffer must already reach that
// far.
void PutDualShock4State(FBytes& r, std::size_t s, const FPlayStationInput& in)
{
    r[s + 0] = in.LeftX;
    r[s + 1] = in.LeftY;
    r[s + 2] = in.RightX;
    r[s + 3] = in.RightY;
    r[s + 4] = in.B0;
    r[s + 5] = in.B1;
    r[s + 6] = in.B2;
    r[s + 7] = in.L2;
    r[s + 8] = in.R2;
}

// Unlike the layout above, the triggers come before the buttons and a counter sits between them,
// so the block is ten bytes long.
void PutDualSenseState(FBytes& r, std::size_t s, const FPlayStationInput& in)
{
    r[s + 0] = in.LeftX;
    r[s + 1] = in.LeftY;
    r[s + 2] = in.RightX;
    r[s + 3] = in.RightY;
    r[s + 4] = in.L2;
    r[s + 5] = in.R2;
    r[s + 6] = 0x5A; // a running counter nobody reads
    r[s + 7] = in.B0;
    r[s + 8] = in.B1;
    r[s + 9] = in.B2;
}

void PutTwelveBits(FBytes& r, std::size_t at, std::uint16_t a, std::uint16_t b)
{
    const auto packed = PackTwelveBits(a, b);
    r[at] = packed[0];
    r[at + 1] = packed[1];
    r[at + 2] = packed[2];
}

void PutU16(FBytes& r, std::size_t at, std::uint16_t v)
{
    StoreU16Le(r.data() + at, v);
}

} // namespace

FBytes WriteDualShock4Report(const FPlayStationInput& input, bool bluetooth)
{
    FBytes report(bluetooth ? 78 : 64, 0);
    report[0] = bluetooth ? 0x11 : 0x01;
    if (bluetooth)
        report[1] = 0xC0;
    // Over Bluetooth two more bytes stand between the id and the state, so it starts at 3 instead
    // of 1.
    PutDualShock4State(report, bluetooth ? 3 : 1, input);
    return report;
}

FBytes WriteDualShock4AdapterWithoutPad()
{
    FPlayStationInput held;
    held.B0 = 0x20; // Cross still in the stale state bytes
    FBytes report = WriteDualShock4Report(held, false);
    // Apart from this byte the report equals that of a pad with the button held, so a reader that
    // ignores it would see a press.
    report[31] = 0x04;
    return report;
}

FBytes WriteDualSenseReport(const FPlayStationInput& input, bool bluetooth)
{
    FBytes report(bluetooth ? 78 : 64, 0);
    report[0] = bluetooth ? 0x31 : 0x01;
    PutDualSenseState(report, bluetooth ? 2 : 1, input);
    return report;
}

// Has the id of the full USB report but the DualShock 4 order of state bytes, so only the length
// of 10 against 64 tells the two apart.
FBytes WriteDualSenseShortReport(const FPlayStationInput& input)
{
    FBytes report(10, 0);
    report[0] = 0x01;
    PutDualShock4State(report, 1, input);
    return report;
}

// The middle byte shares its halves: 0x123 and 0xABC become 23 C1 AB. Bits above the twelfth are
// dropped.
std::array<std::uint8_t, 3> PackTwelveBits(std::uint16_t first, std::uint16_t second)
{
    return {static_cast<std::uint8_t>(first & 0xFF),
            static_cast<std::uint8_t>(((first >> 8) & 0x0F) | ((second & 0x0F) << 4)),
            static_cast<std::uint8_t>((second >> 4) & 0xFF)};
}

FBytes WriteSwitchFullReport(const FSwitchFullInput& input, std::uint8_t id)
{
    FBytes report(64, 0);
    report[0] = id;
    report[1] = 0x12; // timer
    report[2] = 0x8E; // battery and connection
    report[3] = input.Right;
    report[4] = input.Shared;
    report[5] = input.Left;
    PutTwelveBits(report, 6, input.LeftX, input.LeftY);
    PutTwelveBits(report, 9, input.RightX, input.RightY);
    return report;
}

FBytes WriteSwitchSimpleReport(const FSwitchSimpleInput& input)
{
    FBytes report(12, 0);
    report[0] = 0x3F;
    report[1] = input.Buttons1;
    report[2] = input.Buttons2;
    report[3] = input.Hat;
    PutU16(report, 4, input.LeftX);
    PutU16(report, 6, input.LeftY);
    PutU16(report, 8, input.RightX);
    PutU16(report, 10, input.RightY);
    return report;
}

// The two sticks store their parts in different orders: above, centre, below for the left, but
// centre, below, above for the right.
FBytes WriteSwitchFactoryCalibration(const FSwitchStickCalibration& left,
                                     const FSwitchStickCalibration& right)
{
    FBytes bytes(18, 0);
    PutTwelveBits(bytes, 0, left.AboveX, left.AboveY);
    PutTwelveBits(bytes, 3, left.CentreX, left.CentreY);
    PutTwelveBits(bytes, 6, left.BelowX, left.BelowY);
    PutTwelveBits(bytes, 9, right.CentreX, right.CentreY);
    PutTwelveBits(bytes, 12, right.BelowX, right.BelowY);
    PutTwelveBits(bytes, 15, right.AboveX, right.AboveY);
    return bytes;
}

// Each stick has 11 bytes: a two-byte marker, then nine of calibration in the factory order. A
// null stick leaves its part at 0xFF, marker included.
FBytes WriteSwitchUserCalibration(const FSwitchStickCalibration* left, const FSwitchStickCalibration* right)
{
    FBytes bytes(22, 0xFF);
    if (left != nullptr)
    {
        bytes[0] = 0xB2;
        bytes[1] = 0xA1;
        PutTwelveBits(bytes, 2, left->AboveX, left->AboveY);
        PutTwelveBits(bytes, 5, left->CentreX, left->CentreY);
        PutTwelveBits(bytes, 8, left->BelowX, left->BelowY);
    }
    if (right != nullptr)
    {
        bytes[11] = 0xB2;
        bytes[12] = 0xA1;
        PutTwelveBits(bytes, 13, right->CentreX, right->CentreY);
        PutTwelveBits(bytes, 16, right->BelowX, right->BelowY);
        PutTwelveBits(bytes, 19, right->AboveX, right->AboveY);
    }
    return bytes;
}

} // namespace Varnoth::Test
