/*
 * Drives a pad's start sequence, calibration, report parsing and rumble without hardware. A
 * scripted transport answers from a table of flash blocks, records what was written, and can drop,
 * fail or falsify answers; StartSwitchPad runs against it and returns the calibration and the
 * running packet number. ParseSwitchReport scales the sticks with such a calibration and widens it
 * as reports come in, so the same object has to be passed each time. The rumble tests check the
 * report bytes and the spacing in time on their own.
 */
#include "core/input/SwitchPro.h"

#include "tests/support/input/PadReportWriters.h"
#include "tests/support/input/ScriptedSwitchTransport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FScriptedSwitchTransport;
using Support::FSwitchStickCalibration;

// Flash blocks are keyed by the address they are read from. The user block is written without
// either stick, which leaves the factory block at 0x603D in effect.
FScriptedSwitchTransport PadWithFlash(bool usb)
{
    FScriptedSwitchTransport pad;
    pad.Usb = usb;
    // The order is centre X and Y, distance below for X and Y, distance above for X and Y. All
    // twelve numbers of the two sticks differ, so a swapped axis, side or stick would show.
    FSwitchStickCalibration left{2000, 2100, 1000, 1100, 1200, 1300};
    FSwitchStickCalibration right{2200, 1900, 900, 800, 700, 600};
    pad.Flash[0x603D] = Support::WriteSwitchFactoryCalibration(left, right);
    pad.Flash[0x8010] = Support::WriteSwitchUserCalibration(nullptr, nullptr);
    return pad;
}

TEST(SwitchStartTest, StartsACablePad)
{
    FScriptedSwitchTransport pad = PadWithFlash(true);
    const FSwitchStartResult result = StartSwitchPad(pad);
    EXPECT_TRUE(result.Ok);
    EXPECT_TRUE(result.Usb);
    EXPECT_EQ(pad.UsbCommandsWritten(), (std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x02, 0x04, 0x04}));
    EXPECT_EQ(pad.SubcommandsWritten(), (std::vector<std::uint8_t>{0x10, 0x10, 0x48, 0x03, 0x30}));
    // Each of the five sub-commands took one packet number, counted from 0, so 5 is the next to
    // use.
    EXPECT_EQ(result.PacketNumber, 5);
    // Factory data: left centre 2000/2100, below 1000 -> 700, above 1200 -> 840.
    EXPECT_EQ(result.Calibration.Values[0], 2000);
    // Values holds three numbers an axis: the centre, the extent below and the extent above, for
    // left X, left Y, right X and right Y in turn.
    EXPECT_EQ(result.Calibration.Values[1], 700);
    EXPECT_EQ(result.Calibration.Values[2], 840);
    EXPECT_EQ(result.Calibration.Values[3], 2100);
    EXPECT_EQ(result.Calibration.Values[6], 2200); // right X centre
    EXPECT_EQ(result.Calibration.Values[7], 630);  // below 900
    EXPECT_EQ(result.Calibration.Values[8], 490);  // above 700
    EXPECT_EQ(result.Calibration.Values[12], 0x8000);
    // The sub-command reports carry the running packet number and the neutral rumble.
    const FBytes& first = pad.Written[5];
    ASSERT_GE(first.size(), 16u);
    // Byte 0 is the report id, byte 1 the packet number, then come eight rumble bytes and the
    // sub-command. The flash address follows, low byte first, then the length. The user block is
    // read before the factory block.
    EXPECT_EQ(FBytes(first.begin(), first.begin() + 11),
              (FBytes{0x01, 0x00, 0x00, 0x01, 0x40, 0x40, 0x00, 0x01, 0x40, 0x40, 0x10}));
    EXPECT_EQ(LoadU32Le(first.data() + 11), 0x8010u);
    EXPECT_EQ(first[15], 22);
}

TEST(SwitchStartTest, StartsABluetoothPadThroughSubcommandsAlone)
{
    FScriptedSwitchTransport pad = PadWithFlash(false);
    const FSwitchStartResult result = StartSwitchPad(pad);
    EXPECT_TRUE(result.Ok);
    EXPECT_FALSE(result.Usb);
    // Command 0x01 tried five times, unanswered.
    EXPECT_EQ(pad.UsbCommandsWritten(), (std::vector<std::uint8_t>(5, 0x01)));
    // Without a cable 0x03 is left out, and the sequence goes from 0x48 straight to 0x30.
    EXPECT_EQ(pad.SubcommandsWritten(), (std::vector<std::uint8_t>{0x10, 0x10, 0x48, 0x30}));
}

TEST(SwitchStartTest, ACablePadSilentAtTwoIsNoSwitchPad)
{
    FScriptedSwitchTransport pad = PadWithFlash(true);
    pad.SilentUsbCommands = {0x02};
    const FSwitchStartResult result = StartSwitchPad(pad);
    // The answer to 0x01 settled that this is a cable, so silence at 0x02 ends the start; it does
    // not fall back to the Bluetooth path.
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Usb);
    EXPECT_TRUE(pad.SubcommandsWritten().empty());
}

TEST(SwitchStartTest, APadThatAnswersNothingIsNoSwitchPad)
{
    FScriptedSwitchTransport pad;
    pad.Usb = false;
    pad.SilentSubcommands = {0x10, 0x48, 0x03, 0x30};
    const FSwitchStartResult result = StartSwitchPad(pad);
    // A failed flash read does not end the start: both reads are given up after five tries and the
    // default calibration stays. The unanswered 0x48 ends it, so 0x03 and 0x30 never go out.
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Calibration, FSwitchCalibration{});
    // Each exchange is tried five times; each waits its 100 ms.
    EXPECT_EQ(pad.SubcommandsWritten(),
              (std::vector<std::uint8_t>{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x48,
                                         0x48, 0x48, 0x48, 0x48}));
    // Bluetooth pad without flash answers but with vibration: started all the same.
    FScriptedSwitchTransport vibrates;
    vibrates.Usb = false;
    EXPECT_TRUE(StartSwitchPad(vibrates).Ok);
}

TEST(SwitchStartTest, RetriesDroppedAnswersFailedWritesAndSkipsStrayReports)
{
    FScriptedSwitchTransport pad = PadWithFlash(true);
    pad.DroppedAnswers[0x10] = 2;
    // Four dropped answers leave just the fifth and last try to succeed.
    pad.DroppedAnswers[0x48] = 4;
    pad.FailingWrites = 1;
    pad.StrayReports = true;
    const FSwitchStartResult result = StartSwitchPad(pad);
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Calibration.Values[0], 2000);
    const auto ids = pad.SubcommandsWritten();
    // Two reads and two repeats.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x10), 4);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x48), 5);
    // Repeats take packet numbers too: 4 + 5 + 1 + 1 = 11.
    EXPECT_EQ(result.PacketNumber, (4 + 5 + 1 + 1) % 16);
}

TEST(SwitchStartTest, AFlashAnswerMustEchoItsAddressAndLength)
{
    FScriptedSwitchTransport pad = PadWithFlash(false);
    pad.WrongFlashEcho = true;
    std::uint8_t packet = 0;
    EXPECT_FALSE(ReadFlash(pad, packet, 0x603D, 18).has_value()); // answered, but not this read's answer
    // One number used: a wrong echo is still an answer, so it is not tried again the way silence
    // is.
    EXPECT_EQ(packet, 1);
    pad.WrongFlashEcho = false;
    const auto data = ReadFlash(pad, packet, 0x603D, 18);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, pad.Flash[0x603D]);
    EXPECT_EQ(packet, 2);
    // Fifteen exchanges later the counter has wrapped through 16.
    for (int i = 0; i < 15; ++i)
        ReadFlash(pad, packet, 0x603D, 18);
    // 2 + 15 = 17, and 17 - 16 = 1.
    EXPECT_EQ(packet, 1);
}

TEST(SwitchCalibrationTest, FallsBackOnBadCentresAndDistances)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Centre, Distance;
        std::int32_t WantCentre, WantExtent;
    };
    // The centre is replaced by 2048 at 0 and 3072, and the distance beside it still counts. A
    // distance of 0 or 0xFFF gives the default extent 1003. Otherwise the extent is 0.7 of the
    // distance: 3 gives 2.1, cut to 2, and 1 still gives 1. Parsing divides by the extent, so it
    // must not become 0.
    const FCase cases[] = {
        {"centre 0", 0, 1000, 2048, 700},       {"centre 3072", 3072, 1000, 2048, 700},
        {"centre 1025", 1025, 1000, 1025, 700}, {"centre 3071", 3071, 1000, 3071, 700},
        {"distance 0", 2048, 0, 2048, 1003},    {"distance 0xFFF", 2048, 0xFFF, 2048, 1003},
        {"distance 1", 2048, 1, 2048, 1},       {"distance 2", 2048, 2, 2048, 1},
        {"distance 3", 2048, 3, 2048, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSwitchStickCalibration stick{c.Centre, c.Centre, c.Distance, c.Distance, c.Distance, c.Distance};
        const FSwitchCalibration calibration =
            BuildSwitchCalibration({}, Support::WriteSwitchFactoryCalibration(stick, stick));
        for (int axis = 0; axis < 4; ++axis)
        {
            EXPECT_EQ(calibration.Values[axis * 3], c.WantCentre);
            EXPECT_EQ(calibration.Values[axis * 3 + 1], c.WantExtent);
            EXPECT_EQ(calibration.Values[axis * 3 + 2], c.WantExtent);
        }
    }
}

TEST(SwitchCalibrationTest, UserDataReplacesFactoryDataStickByStick)
{
    FSwitchStickCalibration factory{2000, 2000, 1000, 1000, 1000, 1000};
    FSwitchStickCalibration user{1500, 1600, 100, 100, 100, 100};
    const FBytes factoryBytes = Support::WriteSwitchFactoryCalibration(factory, factory);
    const FSwitchCalibration leftOnly =
        BuildSwitchCalibration(Support::WriteSwitchUserCalibration(&user, nullptr), factoryBytes);
    EXPECT_EQ(leftOnly.Values[0], 1500);
    EXPECT_EQ(leftOnly.Values[3], 1600);
    EXPECT_EQ(leftOnly.Values[1], 70);
    // The right stick has no user data, so its centre stays the factory's 2000.
    EXPECT_EQ(leftOnly.Values[6], 2000);
    const FSwitchCalibration both =
        BuildSwitchCalibration(Support::WriteSwitchUserCalibration(&user, &user), factoryBytes);
    EXPECT_EQ(both.Values[6], 1500);
    // User data too short for its right stick, and factory data too short: ignored.
    FBytes user21 = Support::WriteSwitchUserCalibration(&user, &user);
    user21.resize(21);
    // With 21 bytes the left stick can still be read, but the right one lacks its last byte. It
    // would then come from the factory block; 17 bytes are one short of the 18 needed there, so
    // the default centre 2048 remains.
    const FSwitchCalibration shortUser = BuildSwitchCalibration(user21, FBytes(17, 0));
    EXPECT_EQ(shortUser.Values[0], 1500);
    EXPECT_EQ(shortUser.Values[6], 2048);
}

TEST(SwitchReportTest, ReadsTheFullReport)
{
    Support::FSwitchFullInput input;
    input.Right = 0x01 | 0x04 | 0x40 | 0x80; // Y, B, R, ZR
    input.Shared = 0x01 | 0x08 | 0x10;       // Minus, left stick press, Home (ignored)
    input.Left = 0x02 | 0x08 | 0x40;         // Up, Left, L
    input.LeftX = 2048 + 1003;
    input.LeftY = 2048 - 1003;
    // The default extent is 1003. The parser raises the stored one to 2000 and reports 1.0, so the
    // next report's 1000 reads as 1000 / 2000 = 0.5.
    input.RightX = 2048 + 2000; // past the extent: it grows
    FSwitchCalibration calibration;
    FHidPadState state;
    ASSERT_TRUE(ParseSwitchReport(Support::WriteSwitchFullReport(input), calibration, state));
    EXPECT_EQ(state.Buttons, HidButtons::FaceLeft | HidButtons::FaceBottom | HidButtons::RightShoulder |
                                 HidButtons::SpecialLeft | HidButtons::LeftThumb | HidButtons::DPadUp |
                                 HidButtons::DPadLeft | HidButtons::LeftShoulder);
    // ZR is a plain button on the pad but arrives as a trigger at full travel and sets no button
    // bit.
    EXPECT_EQ(state.RightTrigger, 1.0f);
    EXPECT_EQ(state.LeftTrigger, 0.0f);
    EXPECT_EQ(state.LeftX, 1.0f);
    EXPECT_EQ(state.LeftY, -1.0f); // not inverted: down is negative
    EXPECT_EQ(state.RightX, 1.0f);
    EXPECT_EQ(calibration.Values[8], 2000);
    input.RightX = 2048 + 1000;
    ASSERT_TRUE(ParseSwitchReport(Support::WriteSwitchFullReport(input, 0x31), calibration, state));
    EXPECT_FLOAT_EQ(state.RightX, 0.5f);
}

TEST(SwitchReportTest, ReadsTheSimpleReport)
{
    Support::FSwitchSimpleInput input;
    input.Buttons1 = 0xFF;
    input.Buttons2 = 0x0F;
    input.Hat = 3;
    input.LeftY = 0x8000 + 0x4000;
    input.RightX = 0x8000 - 0x2000;
    FSwitchCalibration calibration;
    FHidPadState state;
    ASSERT_TRUE(ParseSwitchReport(Support::WriteSwitchSimpleReport(input), calibration, state));
    // The trigger buttons show up as axes, so their bits are taken out of the low ten. Hat 3
    // brings the two bits of 0xA000.
    EXPECT_EQ(state.Buttons, (0x3FFu & ~(HidButtons::LeftTrigger | HidButtons::RightTrigger)) | 0xA000u);
    EXPECT_EQ(state.LeftTrigger, 1.0f);
    EXPECT_EQ(state.RightTrigger, 1.0f);
    EXPECT_EQ(state.LeftY, -1.0f); // negated
    // An offset of 0x4000 from the centre 0x8000 is full deflection, so 0x2000 is half.
    EXPECT_EQ(state.RightX, -0.5f);
    EXPECT_EQ(state.LeftX, 0.0f);
}

TEST(SwitchReportTest, RefusesShortAndUnknownReports)
{
    FSwitchCalibration calibration;
    FHidPadState state;
    state.Buttons = 7;
    // FBytes(n, v) fills the whole report with v, so the first byte, the report id, is v as well.
    // 0x30 is known but 11 bytes are too few; 0x21 is long enough but unknown.
    EXPECT_FALSE(ParseSwitchReport(FBytes(11, 0x30), calibration, state));
    EXPECT_FALSE(ParseSwitchReport(FBytes(64, 0x21), calibration, state));
    EXPECT_FALSE(ParseSwitchReport(FBytes(), calibration, state));
    // A refused report leaves the state as it was.
    EXPECT_EQ(state.Buttons, 7u);
    EXPECT_TRUE(ParseSwitchReport(FBytes(12, 0x3F), calibration, state));
}

TEST(SwitchRumbleTest, AmplitudeCodes)
{
    struct FCase
    {
        std::uint8_t Motor, Code;
    };
    const FCase cases[] = {{0, 0}, {1, 1}, {255, 100}, {30, 15}, {31, 17}, {59, 32}, {60, 33}, {128, 68}};
    for (const FCase& c : cases)
        EXPECT_EQ(RumbleAmplitudeCode(c.Motor), c.Code) << int(c.Motor);
    // Only the low four bits of the packet number are kept: 0x13 becomes 0x03. Code 100 gives 2 *
    // 100 + 1 = 201 for one motor and 0x40 + 100 / 2 = 0x72 for the other, and the same four bytes
    // go out twice.
    const FBytes full = SwitchRumble(0x13, 255, 255);
    EXPECT_EQ(full, (FBytes{0x10, 0x03, 0x00, 201, 0x40, 0x72, 0x00, 201, 0x40, 0x72}));
    // Code 1 does not halve evenly, so its odd bit goes into the byte before as 0x80: 0x40 becomes
    // 0xC0 and the last byte stays 0x40.
    const FBytes odd = SwitchRumble(2, 0, 1);
    EXPECT_EQ(odd, (FBytes{0x10, 0x02, 0x00, 0x01, 0xC0, 0x40, 0x00, 0x01, 0xC0, 0x40}));
}

TEST(SwitchRumbleTest, PacesRumbleReports)
{
    FRumblePacing pacing;
    EXPECT_FALSE(ShouldSendRumble(pacing, 0, 0)); // nothing to stop
    EXPECT_TRUE(ShouldSendRumble(pacing, 0, 0x0101));
    // ShouldSendRumble only answers; the caller has to note each report it sends. The checks up to
    // 1050 all measure from the 1000 noted here.
    NoteRumbleSent(pacing, 1000, 0x0101);
    EXPECT_FALSE(ShouldSendRumble(pacing, 1029, 0x0202)); // a change within 30 ms waits
    EXPECT_TRUE(ShouldSendRumble(pacing, 1030, 0x0202));
    EXPECT_FALSE(ShouldSendRumble(pacing, 1049, 0x0101)); // a running rumble repeats after 50 ms
    EXPECT_TRUE(ShouldSendRumble(pacing, 1050, 0x0101));
    NoteRumbleSent(pacing, 1050, 0);
    EXPECT_FALSE(ShouldSendRumble(pacing, 5000, 0));    // a stop goes out once
    // 10 lies before 1050. As zero elapsed time it falls inside the 30 ms, while an unsigned
    // difference would come out huge and send at once.
    EXPECT_FALSE(ShouldSendRumble(pacing, 10, 0x0101)); // a clock that went back counts as no time
}

} // namespace
} // namespace Varnoth
