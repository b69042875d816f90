/*
 * Checks how raw reports of known HID gamepads become one common pad state, and how rumble reports
 * are laid out for sending. USB ids pick a pad kind, the parsers fill an FHidPadState from bytes
 * built by the support writers, and ButtonWordOf then adds the bits derived from sticks and
 * triggers. A refused report has to leave the state as it was. Rumble goes the other way, and its
 * Bluetooth checksum is compared with zlib's CRC-32.
 */
#include "core/input/HidPadReports.h"

#include "tests/support/input/PadReportWriters.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(HidPadKindTest, FollowsTheUsbIds)
{
    struct FCase
    {
        std::uint16_t Vendor, Product;
        EHidPadKind Kind;
    };
    // Vendor and product count together: 0x2009 is a Switch Pro pad under vendor 0x057E but
    // generic under 0x0E6F.
    const FCase cases[] = {
        {0x054C, 0x05C4, EHidPadKind::DualShock4}, {0x054C, 0x09CC, EHidPadKind::DualShock4},
        {0x054C, 0x0BA0, EHidPadKind::DualShock4}, {0x054C, 0x0CE6, EHidPadKind::DualSense},
        {0x054C, 0x0DF2, EHidPadKind::DualSense},  {0x054C, 0x0CDA, EHidPadKind::PlayStationClassic},
        {0x054C, 0x0268, EHidPadKind::Generic},    {0x057E, 0x2009, EHidPadKind::SwitchPro},
        {0x0F0D, 0x00F6, EHidPadKind::SwitchPro},  {0x0E6F, 0x0186, EHidPadKind::SwitchPro},
        {0x057E, 0x2006, EHidPadKind::Generic},    {0x0F0D, 0x0092, EHidPadKind::Generic},
        {0x0E6F, 0x2009, EHidPadKind::Generic},    {0x1234, 0x05C4, EHidPadKind::Generic},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(HidPadKind(c.Vendor, c.Product), c.Kind) << std::hex << c.Vendor << ":" << c.Product;
    // The adapter shares the DualShock 4 kind, so the kind alone cannot tell the parser that there
    // may be no pad behind it.
    EXPECT_TRUE(IsPlayStationAdapter(0x054C, 0x0BA0));
    EXPECT_FALSE(IsPlayStationAdapter(0x054C, 0x09CC));
    EXPECT_EQ(HidPadKindName(EHidPadKind::DualShock4), "DualShock 4");
    EXPECT_EQ(HidPadKindName(EHidPadKind::DualSense), "DualSense");
    EXPECT_EQ(HidPadKindName(EHidPadKind::PlayStationClassic), "PlayStation Classic Controller");
    EXPECT_EQ(HidPadKindName(EHidPadKind::SwitchPro), "Nintendo Switch Pro Controller");
    EXPECT_EQ(HidPadKindName(EHidPadKind::Generic), "");
}

TEST(HidPadReportTest, StickBytesBecomeAxes)
{
    // 0x80 has 128 steps below it and 127 above, so one divisor cannot bring both ends to exactly
    // 1. A resting stick must give a true zero.
    EXPECT_EQ(StickByteToAxis(0x80), 0.0f);
    EXPECT_EQ(StickByteToAxis(0x00), -1.0f);
    EXPECT_EQ(StickByteToAxis(0xFF), 1.0f);
    EXPECT_EQ(StickByteToAxisY(0x80), 0.0f);
    EXPECT_EQ(StickByteToAxisY(0x00), 1.0f); // pushed up is positive
    EXPECT_EQ(StickByteToAxisY(0xFF), -1.0f);
}

TEST(HidPadReportTest, HatValuesGiveTheirDirections)
{
    // Indexed by hat value, clockwise from up in eighths of a turn. Diagonals join two direction
    // bits: hat 1 is 0x1000 | 0x8000 = 0x9000, up and right. Values 8 and 9 press nothing.
    const std::uint32_t expected[] = {0x1000, 0x9000, 0x8000, 0xA000, 0x2000, 0x6000, 0x4000, 0x5000, 0, 0};
    for (unsigned hat = 0; hat < 10; ++hat)
    {
        Support::FPlayStationInput input;
        input.B0 = static_cast<std::uint8_t>(hat);
        FHidPadState state;
        ASSERT_TRUE(ParseDualShock4Report(Support::WriteDualShock4Report(input, false), false, state));
        EXPECT_EQ(state.Buttons, expected[hat]) << hat;
    }
}

TEST(HidPadReportTest, ReadsThePlayStationButtonsInEveryReportForm)
{
    Support::FPlayStationInput input;
    input.B0 = 0xF8;        // no hat, all four face buttons
    input.B1 = 0xF3 | 0x0C; // L1, R1, Share, Options, L3, R3 and the digital L2/R2 (ignored)
    input.B2 = 0x03;        // PS (ignored) and the touch pad click (Share's bit)
    // A trigger byte of 255 becomes 1.0. The right trigger stays at 0 although its digital bit is
    // set above, so the axis comes from the byte alone.
    input.L2 = 255;
    input.LeftX = 0;
    input.RightY = 0;
    const std::uint32_t buttons = HidButtons::FaceBottom | HidButtons::FaceRight | HidButtons::FaceLeft |
                                  HidButtons::FaceTop | HidButtons::LeftShoulder | HidButtons::RightShoulder |
                                  HidButtons::SpecialLeft | HidButtons::SpecialRight | HidButtons::LeftThumb |
                                  HidButtons::RightThumb;
    struct FCase
    {
        const char* Name;
        FBytes Report;
        bool DualSense;
        bool Flag;
    };
    // Flag means something different to each parser: the adapter for DualShock 4, Bluetooth for
    // DualSense. The DualShock 4 Bluetooth row therefore keeps it false; that parser tells its
    // forms apart by the report.
    const FCase cases[] = {
        {"DualShock 4 USB", Support::WriteDualShock4Report(input, false), false, false},
        {"DualShock 4 Bluetooth", Support::WriteDualShock4Report(input, true), false, false},
        {"DualSense USB", Support::WriteDualSenseReport(input, false), true, false},
        {"DualSense Bluetooth", Support::WriteDualSenseReport(input, true), true, true},
        {"DualSense Bluetooth, short report", Support::WriteDualSenseShortReport(input), true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FHidPadState state;
        const bool parsed = c.DualSense ? ParseDualSenseReport(c.Report, c.Flag, state)
                                        : ParseDualShock4Report(c.Report, c.Flag, state);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(state.Buttons, buttons);
        EXPECT_EQ(state.LeftX, -1.0f);
        EXPECT_EQ(state.RightY, 1.0f);
        EXPECT_EQ(state.LeftTrigger, 1.0f);
        EXPECT_EQ(state.RightTrigger, 0.0f);
        EXPECT_EQ(ButtonWordOf(state), buttons | HidButtons::LeftTrigger | (1u << 18) | (1u << 20));
    }
}

TEST(HidPadReportTest, RefusesReportsItCannotRead)
{
    FHidPadState state;
    // A value that is not the default shows up a parser that clears the state before it refuses.
    state.Buttons = 0x123;
    const FHidPadState before = state;
    EXPECT_FALSE(ParseDualShock4Report(FBytes{0x01, 0x80, 0x80}, false, state));
    EXPECT_FALSE(ParseDualShock4Report(FBytes(64, 0x02), false, state));
    EXPECT_FALSE(ParseDualShock4Report(FBytes{0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, state)); // 11 bytes
    EXPECT_FALSE(ParseDualSenseReport(FBytes{0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, state));
    EXPECT_FALSE(ParseDualSenseReport(FBytes{0x01, 0x80}, false, state));
    EXPECT_FALSE(ParseDualSenseReport(FBytes(), true, state));
    EXPECT_EQ(state, before);
    // A 10-byte 0x01 report is a DualSense's only over Bluetooth (the USB form needs more).
    EXPECT_FALSE(ParseDualSenseReport(FBytes(10, 0x01), false, state));
}

TEST(HidPadReportTest, TheAdapterWithoutAPadReleasesEverything)
{
    FHidPadState state;
    state.Buttons = HidButtons::FaceBottom;
    // This report is accepted, not refused: a refusal would keep the old state and leave Cross
    // held after the pad has gone.
    ASSERT_TRUE(ParseDualShock4Report(Support::WriteDualShock4AdapterWithoutPad(), true, state));
    EXPECT_EQ(state, FHidPadState{});
    // Without the adapter flag the same bytes are an ordinary report with Cross held.
    ASSERT_TRUE(ParseDualShock4Report(Support::WriteDualShock4AdapterWithoutPad(), false, state));
    EXPECT_EQ(state.Buttons & HidButtons::FaceBottom, HidButtons::FaceBottom);
}

TEST(HidPadReportTest, DerivedBitsFollowTheThresholds)
{
    struct FCase
    {
        float LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger;
        std::uint32_t Word;
    };
    // Neighbouring values fence in the limits: the left stick's between 0.23 and 0.24, the right
    // stick's between 0.26 and 0.27, the triggers' between 0.11 and 0.12. Bits 16 to 19 are the
    // left stick's up, down, left and right, bits 20 to 23 the right stick's.
    const FCase cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {0.24f, 0, 0, 0, 0, 0, 1u << 19},
        {0.23f, -0.23f, 0.26f, -0.26f, 0.11f, 0.11f, 0},
        {-0.3f, 0.3f, 0, 0, 0, 0, (1u << 18) | (1u << 16)},
        {0, -0.3f, -0.27f, 0.27f, 0, 0, (1u << 17) | (1u << 22) | (1u << 20)},
        {0, 0, 0.27f, -0.27f, 0.12f, 0.12f,
         (1u << 23) | (1u << 21) | HidButtons::LeftTrigger | HidButtons::RightTrigger},
    };
    for (const FCase& c : cases)
    {
        FHidPadState state;
        state.LeftX = c.LeftX;
        state.LeftY = c.LeftY;
        state.RightX = c.RightX;
        state.RightY = c.RightY;
        state.LeftTrigger = c.LeftTrigger;
        state.RightTrigger = c.RightTrigger;
        EXPECT_EQ(ButtonWordOf(state), c.Word);
    }
    // The index is a bit position in the button word, 0 to 23; positions outside give an empty
    // name.
    EXPECT_EQ(HidButtonKeyName(0), "Gamepad_FaceButton_Bottom");
    EXPECT_EQ(HidButtonKeyName(23), "Gamepad_RightStick_Right");
    EXPECT_EQ(HidButtonKeyName(24), "");
    EXPECT_EQ(HidButtonKeyName(-1), "");
}

// Computes the expected checksum apart from the code under test. The CRC covers a 0xA2 byte that
// is not itself in the report, then the first 74 bytes. The report needs at least those 74, so
// callers assert its size first.
std::uint32_t ZlibBluetoothCrc(const FBytes& report)
{
    FBytes covered = {0xA2};
    covered.insert(covered.end(), report.begin(), report.begin() + 74);
    return static_cast<std::uint32_t>(crc32(0, covered.data(), static_cast<uInt>(covered.size())));
}

TEST(HidPadReportTest, WritesTheRumbleReports)
{
    const FBytes ds4Usb = DualShock4Rumble(false, 0x11, 0x22);
    ASSERT_EQ(ds4Usb.size(), 32u);
    EXPECT_EQ(ds4Usb[0], 0x05);
    EXPECT_EQ(ds4Usb[1], 0x01);
    EXPECT_EQ(ds4Usb[4], 0x11);
    EXPECT_EQ(ds4Usb[5], 0x22);

    // The Bluetooth form puts two more bytes in front of the same fields: the motors move from
    // bytes 4 and 5 to 6 and 7.
    const FBytes ds4Bt = DualShock4Rumble(true, 0x11, 0x22);
    ASSERT_EQ(ds4Bt.size(), 78u);
    EXPECT_EQ(ds4Bt[0], 0x11);
    EXPECT_EQ(ds4Bt[1], 0xC0);
    EXPECT_EQ(ds4Bt[3], 0x01);
    EXPECT_EQ(ds4Bt[6], 0x11);
    EXPECT_EQ(ds4Bt[7], 0x22);
    EXPECT_EQ(LoadU32Le(ds4Bt.data() + 74), ZlibBluetoothCrc(ds4Bt));

    const FBytes dsUsb = DualSenseRumble(false, 7, 0x33, 0x44);
    ASSERT_EQ(dsUsb.size(), 63u);
    EXPECT_EQ(dsUsb[0], 0x02);
    EXPECT_EQ(dsUsb[1], 0x03);
    EXPECT_EQ(dsUsb[3], 0x33);
    EXPECT_EQ(dsUsb[4], 0x44);
    EXPECT_EQ(dsUsb[39], 0x04);

    // The sequence fills the upper four bits of byte 1: 15, the highest that fits, gives 0xF0. The
    // CRC covers that byte, so each sequence needs its own checksum.
    for (const std::uint8_t sequence : {0, 1, 15})
    {
        const FBytes dsBt = DualSenseRumble(true, sequence, 0x33, 0x44);
        ASSERT_EQ(dsBt.size(), 78u);
        EXPECT_EQ(dsBt[0], 0x31);
        EXPECT_EQ(dsBt[1], sequence * 16);
        EXPECT_EQ(dsBt[2], 0x10);
        EXPECT_EQ(dsBt[3], 0x03);
        EXPECT_EQ(dsBt[5], 0x33);
        EXPECT_EQ(dsBt[6], 0x44);
        EXPECT_EQ(dsBt[41], 0x04);
        EXPECT_EQ(LoadU32Le(dsBt.data() + 74), ZlibBluetoothCrc(dsBt));
    }
}

} // namespace
} // namespace Varnoth
