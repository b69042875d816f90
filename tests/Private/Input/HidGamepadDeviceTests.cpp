/*
 * Drives an FHidGamepadDevice over a recorded HID system and checks the controller messages, log
 * lines and output reports that come of it. A test plugs in described devices and calls Tick,
 * which runs the search and opens the pads it accepts. It then queues raw reports and calls
 * SendControllerEvents, which turns them into messages on the recording handler and writes rumble
 * back through the system. Time comes from a clock the test moves by hand, so repeats and pacing
 * are exact. Taking events or log lines also drops them, so a test drains what connecting produced
 * before it checks what follows.
 */
#include "Private/Input/HidGamepadDevice.h"
#include "core/base/Log.h"
#include "platform/InputDeviceMapper.h"

#include "tests/support/Private/Input/RecordedHidSystem.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/input/HidDescriptionWriter.h"
#include "tests/support/input/PadReportWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

class FRecordingHandler final : public IInputMessageHandler
{
  public:
    // One line of text for each message, in order of arrival. TakeAxes and Take both empty it
    // completely.
    std::vector<std::string> Events;
    void OnControllerAnalog(std::string_view key, std::int32_t, std::int32_t device, float value) override
    {
        // std::to_string gives six decimals, so 0.5 ends the line as "0.500000". The tests compare
        // axis lines by their start for that reason.
        Events.push_back(JoinText("axis ", key, " ", device, " ") + std::to_string(value));
    }
    void OnControllerButtonPressed(std::string_view key, std::int32_t, std::int32_t device,
                                   bool repeat) override
    {
        Events.push_back(JoinText(repeat ? "repeat " : "press ", key, " ", device));
    }
    void OnControllerButtonReleased(std::string_view key, std::int32_t, std::int32_t device) override
    {
        Events.push_back(JoinText("release ", key, " ", device));
    }
    // Button lines waiting in Events are cleared too, so a press that came in the same poll cannot
    // be checked afterwards.
    std::size_t TakeAxes()
    {
        // rfind with position 0 can match only at the start of the string, which makes it a
        // starts-with test.
        const std::size_t axes = static_cast<std::size_t>(std::count_if(
            Events.begin(), Events.end(), [](const std::string& e) { return e.rfind("axis", 0) == 0; }));
        Events.clear();
        return axes;
    }
    // Without withAxes the axis lines are left out of the result but still thrown away: a later
    // TakeAxes does not find them.
    std::vector<std::string> Take(bool withAxes = false)
    {
        std::vector<std::string> out;
        for (std::string& e : Events)
            if (withAxes || e.rfind("axis", 0) != 0)
                out.push_back(std::move(e));
        Events.clear();
        return out;
    }
};

// The bluetooth flag picks the HID description, and the reports queued later must be written for
// the same connection. With writable false the pad opens for reading and ends up with an output
// report length of 0.
Support::FRecordedHidDevice DualShock4(bool bluetooth = false, bool writable = true)
{
    Support::FRecordedHidDevice device;
    device.Info = {3, 0x054C, 0x09CC};
    device.Name = "Wireless Controller";
    device.Description = Support::WriteDualShock4Description(bluetooth);
    device.Writable = writable;
    return device;
}

// The vendor is a parameter because it alone can decide whether the device takes the pad; the rest
// of the description stays that of an ordinary gamepad.
Support::FRecordedHidDevice GenericPad(std::uint16_t vendor = 0x1234)
{
    Support::FRecordedHidDevice device;
    device.Info = {3, vendor, 0x0001};
    device.Name = "Generic USB Joystick";
    device.Description = Support::WriteGamepadDescription({});
    return device;
}

// 0x80 is the stick's centre, so by default the report moves no axis. Pass the bluetooth value the
// pad was plugged in with.
FBytes Ds4Holding(std::uint8_t b0, std::uint8_t leftX = 0x80, bool bluetooth = false)
{
    Support::FPlayStationInput input;
    input.B0 = b0;
    input.LeftX = leftX;
    return Support::WriteDualShock4Report(input, bluetooth);
}

// 0x28 is 0x20 for Cross plus the 0x08 that NothingHeld carries as well, so going from one report
// to the other changes this one button and nothing else.
constexpr std::uint8_t CrossHeld = 0x28;
constexpr std::uint8_t NothingHeld = 0x08;

class HidGamepadDeviceTest : public testing::Test
{
  protected:
    // Built on first use, so a test can plug its devices in beforehand. The clock is passed as a
    // function that reads Now at each call, which lets Advance take effect on a device that
    // already exists.
    FHidGamepadDevice& Device()
    {
        if (!DeviceValue)
            DeviceValue = std::make_unique<FHidGamepadDevice>(
                System, Mapper, &Handler, FInputRepeatSettings{}, [this] { return Now.load(); });
        return *DeviceValue;
    }
    // One engine tick: look for pads (waiting for the search), then poll them.
    void Tick()
    {
        // The first Tick starts the search and the second takes over what it found. Without the
        // wait between them the second could come too early, and the test would depend on timing.
        Device().Tick(0.016);
        Device().WaitForEnumeration();
        Device().Tick(0.016);
        Device().SendControllerEvents();
    }
    void Advance(double seconds) { Now.store(Now.load() + seconds); }

    Support::FRecordedHidSystem System;
    FInputDeviceMapper Mapper;
    FRecordingHandler Handler;
    Support::FScopedLogCapture Logs;
    std::atomic<double> Now{100.0};
    // Declared last so that it is destroyed first: the device was given the system, the mapper,
    // the handler and a clock that reads Now, and these must outlive it.
    std::unique_ptr<FHidGamepadDevice> DeviceValue;
};

// Five devices are present and four are turned down, each on a different ground: its vendor, its
// path, its usage or its unreadable description.
TEST_F(HidGamepadDeviceTest, OpensOnlyGamepadsTheEngineDoesNotServe)
{
    System.Plug("/dev/hidraw0", GenericPad(0x045E)); // Microsoft: the engine's own device
    System.Plug("/dev/hidraw1/IG_00", GenericPad()); // an XInput path
    Support::FRecordedHidDevice mouse = GenericPad();
    Support::FGamepadDescriptionOptions mouseOptions;
    // The rest of the description is still a gamepad's, so the usage of the application collection
    // is all that can turn this device down.
    mouseOptions.ApplicationUsage = 2;
    mouse.Description = Support::WriteGamepadDescription(mouseOptions);
    System.Plug("/dev/hidraw2", mouse);
    Support::FRecordedHidDevice broken = GenericPad();
    // In a HID description the item 0x05 announces one byte of data, and here the description ends
    // before it.
    broken.Description = {0x05}; // cut short
    System.Plug("/dev/hidraw3", broken);
    System.Plug("/dev/hidraw4", DualShock4());
    Tick();
    ASSERT_EQ(Device().GetSlots().size(), 1u);
    EXPECT_EQ(Device().GetSlots()[0].Pad->Path, "/dev/hidraw4");
    // The path is enough to turn this one down, so it is not even opened.
    EXPECT_EQ(System.OpenCount("/dev/hidraw1/IG_00"), 0);
    EXPECT_TRUE(Device().IsGamepadAttached());
    const auto lines = Logs.TakeLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Gamepad connected: DualShock 4 (054C:09CC)"),
              lines.end());
}

// The clock starts at 100. The press is sent at once, nothing comes at 100.19, the first repeat
// comes at 100.21, nothing at 100.30 and the second repeat at 100.32. The first delay is therefore
// longer than the ones after it.
TEST_F(HidGamepadDeviceTest, RepeatsHeldButtonsAndReleasesThem)
{
    System.Plug("/dev/hidraw0", DualShock4());
    Tick();
    const std::int32_t id = Device().GetSlots().at(0).Device;
    const std::string cross = JoinText("Gamepad_FaceButton_Bottom ", id);
    System.Queue("/dev/hidraw0", Ds4Holding(CrossHeld));
    Device().SendControllerEvents();
    EXPECT_EQ(Handler.Take(), (std::vector<std::string>{"press " + cross}));
    // No new report is queued from here to the release. The button stays held by the last report
    // read, and the polls alone produce the repeats.
    Advance(0.19);
    Device().SendControllerEvents();
    EXPECT_TRUE(Handler.Take().empty());
    Advance(0.02);
    Device().SendControllerEvents();
    EXPECT_EQ(Handler.Take(), (std::vector<std::string>{"repeat " + cross}));
    Advance(0.09);
    Device().SendControllerEvents();
    EXPECT_TRUE(Handler.Take().empty());
    Advance(0.02);
    Device().SendControllerEvents();
    EXPECT_EQ(Handler.Take(), (std::vector<std::string>{"repeat " + cross}));
    System.Queue("/dev/hidraw0", Ds4Holding(NothingHeld));
    Device().SendControllerEvents();
    EXPECT_EQ(Handler.Take(), (std::vector<std::string>{"release " + cross}));
}

TEST_F(HidGamepadDeviceTest, SendsAnAxisOnChangeOrPastItsThreshold)
{
    System.Plug("/dev/hidraw0", DualShock4());
    Tick();
    // Connecting may already have sent axis values, which would upset the counts below.
    Handler.Take(true);
    const std::uint8_t resting = 0x80 + 13; // 0.1 to the right
    System.Queue("/dev/hidraw0", Ds4Holding(NothingHeld, resting));
    Device().SendControllerEvents();
    EXPECT_EQ(Handler.TakeAxes(), 1u);
    // The value has not changed and lies below the threshold, so this poll sends nothing.
    Device().SendControllerEvents();
    EXPECT_EQ(Handler.TakeAxes(), 0u);
    System.Queue("/dev/hidraw0", Ds4Holding(NothingHeld, 0x80 + 64)); // 0.5: sent every poll
    Device().SendControllerEvents();
    EXPECT_EQ(Handler.TakeAxes(), 1u);
    Device().SendControllerEvents();
    // Two polls without a new report still give two events, since 64 / 128 = 0.5 is past the
    // threshold. The clock stands still, so no key repeat can mix in.
    Device().SendControllerEvents();
    const auto events = Handler.Take(true);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind("axis Gamepad_LeftX", 0), 0u);
    // Past 0.24 the stick is also a held direction key.
    EXPECT_EQ(Device().GetSlots()[0].LastButtons, 1u << 19);
}

TEST_F(HidGamepadDeviceTest, AnUnpluggedPadIsReleasedAndComesBackWithItsId)
{
    System.Plug("/dev/hidraw0", DualShock4());
    Tick();
    const std::int32_t id = Device().GetSlots().at(0).Device;
    System.Queue("/dev/hidraw0", Ds4Holding(CrossHeld));
    Device().SendControllerEvents();
    Handler.Take();
    Logs.TakeLines();
    System.Unplug("/dev/hidraw0");
    // The loss is noticed by the poll itself, with no Tick in between. The held button is released
    // first of all, or the game would go on seeing it pressed.
    Device().SendControllerEvents();
    EXPECT_EQ(Handler.Take(), (std::vector<std::string>{JoinText("release Gamepad_FaceButton_Bottom ", id)}));
    EXPECT_FALSE(Device().IsGamepadAttached());
    EXPECT_FALSE(Mapper.IsConnected(id));
    EXPECT_EQ(Logs.TakeLines(), (std::vector<std::string>{"Gamepad disconnected: DualShock 4"}));

    System.Plug("/dev/hidraw1", GenericPad()); // another pad takes a new id
    System.Plug("/dev/hidraw0", DualShock4());
    Tick();
    ASSERT_EQ(Device().GetSlots().size(), 2u);
    // The slots are matched by path because their order after reconnecting is not part of what is
    // tested.
    for (const auto& slot : Device().GetSlots())
    {
        if (slot.Pad->Path == "/dev/hidraw0")
            EXPECT_EQ(slot.Device, id);
        else
            EXPECT_NE(slot.Device, id);
    }
    EXPECT_TRUE(Mapper.IsConnected(id));
}

TEST_F(HidGamepadDeviceTest, LooksForPadsOnlyWhenDevicesChange)
{
    Tick();
    EXPECT_FALSE(Device().IsGamepadAttached());
    System.Plug("/dev/hidraw0", DualShock4());
    // Plugging in marks the system as changed, and this call takes that mark away before the
    // device can see it. The next Tick therefore has no reason to search.
    System.DevicesChanged(); // consumed elsewhere: nothing tells the device
    Tick();
    EXPECT_FALSE(Device().IsGamepadAttached());
    // A property with another name must not start a search.
    Device().SetDeviceProperty(0, "Something_Else");
    Tick();
    EXPECT_FALSE(Device().IsGamepadAttached());
    Device().SetDeviceProperty(0, "Request_Device_Update");
    Tick();
    EXPECT_TRUE(Device().IsGamepadAttached());
    EXPECT_EQ(System.OpenCount("/dev/hidraw0"), 1);
    System.MarkChanged(); // the open pad is skipped when the search runs again
    Tick();
    EXPECT_EQ(System.OpenCount("/dev/hidraw0"), 1);
}

TEST_F(HidGamepadDeviceTest, OnlyTheLastUsedPadOfAPlayerVibrates)
{
    System.Plug("/dev/hidraw0", DualShock4());
    System.Plug("/dev/hidraw1", DualShock4(true));
    System.Plug("/dev/hidraw2", DualShock4(false, false)); // read only
    Tick();
    ASSERT_EQ(Device().GetSlots().size(), 3u);
    EXPECT_EQ(Device().GetSlots()[2].Pad->OutputReportLength, 0u);
    // The Bluetooth pad is used last.
    System.Queue("/dev/hidraw0", Ds4Holding(CrossHeld));
    // Each change is polled at its own time: Cross goes down on the first pad at 100 and up at
    // 100.5, and down on the Bluetooth pad at 101. The read-only pad reports in that last poll
    // too, but with nothing held, so it does not become the pad last used.
    Device().SendControllerEvents();
    Advance(0.5);
    System.Queue("/dev/hidraw0", Ds4Holding(NothingHeld));
    Device().SendControllerEvents();
    Advance(0.5);
    System.Queue("/dev/hidraw1", Ds4Holding(CrossHeld, 0x80, true));
    System.Queue("/dev/hidraw2", Ds4Holding(NothingHeld));
    Device().SendControllerEvents();
    Device().SetChannelValue(0, 3, 1.0f); // right small
    Device().SetChannelValue(0, 0, 0.5f); // left large
    // Setting a channel only stores the value. The two calls above end up in one report, written
    // by this poll.
    Device().SendControllerEvents();
    EXPECT_TRUE(System.Written("/dev/hidraw0").empty());
    EXPECT_TRUE(System.Written("/dev/hidraw2").empty());
    const auto written = System.Written("/dev/hidraw1");
    ASSERT_EQ(written.size(), 1u);
    // 78 bytes is the Bluetooth form of the report, against 32 for the pad on a cable.
    ASSERT_EQ(written[0].size(), 78u);
    EXPECT_EQ(written[0][0], 0x11);
    EXPECT_EQ(written[0][6], 255); // small
    EXPECT_EQ(written[0][7], 128); // large: round(0.5 x 255)
    // Unchanged values are not written again; a change is.
    Device().SendControllerEvents();
    EXPECT_EQ(System.Written("/dev/hidraw1").size(), 1u);
    // Zeros are a change like any other and have to be written, or the motors would keep running
    // at the last values.
    Device().SetChannelValues(0, {0, 0, 0, 0});
    Device().SendControllerEvents();
    EXPECT_EQ(System.Written("/dev/hidraw1").size(), 2u);
    // Another player's values move none of these pads.
    Device().SetChannelValues(1, {1, 1, 1, 1});
    Device().SendControllerEvents();
    EXPECT_EQ(System.Written("/dev/hidraw1").size(), 2u);
}

TEST_F(HidGamepadDeviceTest, AReportLongerThanTheOutputReportIsNotWritten)
{
    System.Plug("/dev/hidraw0", DualShock4());
    Tick();
    FHidPad& pad = *Device().GetSlots().at(0).Pad;
    EXPECT_EQ(pad.OutputReportLength, 32u);
    // The length is checked before anything goes out, so the refusal leaves no partial report
    // behind.
    EXPECT_FALSE(pad.StartWrite(DualShock4Rumble(true, 1, 2))); // 78 bytes do not fit
    EXPECT_TRUE(System.Written("/dev/hidraw0").empty());
    ASSERT_TRUE(pad.StartWrite(FBytes{0x05, 0x01}));
    EXPECT_EQ(System.Written("/dev/hidraw0").at(0).size(), 32u); // padded with zeros
}

TEST_F(HidGamepadDeviceTest, ReadsAGenericPadsUnnumberedReports)
{
    System.Plug("/dev/hidraw0", GenericPad());
    Tick();
    ASSERT_TRUE(Device().IsGamepadAttached());
    EXPECT_EQ(Device().GetSlots()[0].Pad->Name, "Generic USB Joystick");
    Handler.Take();
    // The system hands unnumbered reports over without the leading 0.
    FBytes report = Support::WriteGamepadReport({}, 0b10, 0, {128, 128, 128, 128});
    report.erase(report.begin());
    System.Queue("/dev/hidraw0", report);
    Device().SendControllerEvents();
    const std::int32_t id = Device().GetSlots()[0].Device;
    // The value 0b10 sets the second button, which comes out as the bottom face button, and hat
    // value 0 is up. The four axes at 128 are centred and press no direction key.
    EXPECT_EQ(Handler.Take(), (std::vector<std::string>{JoinText("press Gamepad_FaceButton_Bottom ", id),
                                                        JoinText("press Gamepad_DPad_Up ", id)}));
    // A generic pad has no rumble report of its kind.
    Device().SetChannelValues(0, {1, 1, 1, 1});
    Device().SendControllerEvents();
    EXPECT_TRUE(System.Written("/dev/hidraw0").empty());
    Support::FRecordedHidDevice unnamed = GenericPad();
    // A device that gives no name of its own is called "Gamepad".
    unnamed.Name.clear();
    System.Plug("/dev/hidraw1", unnamed);
    Tick();
    EXPECT_EQ(Device().GetSlots().at(1).Pad->Name, "Gamepad");
}

TEST_F(HidGamepadDeviceTest, StartsASwitchPadOrReadsItThroughItsDescription)
{
    Support::FRecordedHidDevice silent;
    silent.Info = {3, 0x057E, 0x2009};
    silent.Description = Support::WriteSwitchProDescription();
    System.Plug("/dev/hidraw0", silent);
    // Both devices have the same ids and the same description. Whether they answer the start-up
    // commands is the one difference, so it must be what decides between the two kinds.
    Support::FRecordedHidDevice cable = silent;
    cable.AnswersAsSwitch = true;
    System.Plug("/dev/hidraw1", cable);
    Tick();
    ASSERT_EQ(Device().GetSlots().size(), 2u);
    const FHidPad& generic = *Device().GetSlots()[0].Pad;
    const FHidPad& pro = *Device().GetSlots()[1].Pad;
    EXPECT_EQ(generic.Kind, EHidPadKind::Generic);
    EXPECT_EQ(pro.Kind, EHidPadKind::SwitchPro);
    EXPECT_FALSE(pro.Bluetooth);
    EXPECT_EQ(pro.Name, "Nintendo Switch Pro Controller");
    const auto lines = Logs.TakeLines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "The gamepad 057E:2009 does not answer as a Switch Pro Controller does: read through its "
                  "HID description"),
        lines.end());
    // Reports are read with the calibration; a cable pad is kept sending with 0x80 0x04.
    Support::FSwitchFullInput input;
    input.Right = 0x04; // B
    System.Queue("/dev/hidraw1", Support::WriteSwitchFullReport(input));
    Device().SendControllerEvents();
    EXPECT_EQ(Device().GetSlots()[1].LastButtons, HidButtons::FaceBottom);
    // Starting the pad has already written reports to it, so the test counts from here instead of
    // from zero.
    const std::size_t before = System.Written("/dev/hidraw1").size();
    // 0.2 seconds is long enough for one keep-alive report to fall due, and the single poll sends
    // exactly one.
    Advance(0.2);
    Device().SendControllerEvents();
    const auto written = System.Written("/dev/hidraw1");
    ASSERT_EQ(written.size(), before + 1);
    EXPECT_EQ(written.back()[0], 0x80);
    EXPECT_EQ(written.back()[1], 0x04);
    EXPECT_EQ(written.back().size(), 64u);
    // Rumble goes out paced, with the pad's 4-bit counter.
    Device().SetChannelValues(0, {1, 1, 0, 0});
    Device().SendControllerEvents();
    EXPECT_EQ(System.Written("/dev/hidraw1").back()[0], 0x10);
}

} // namespace
} // namespace Varnoth
