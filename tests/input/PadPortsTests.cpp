/*
 * Checks how a second gamepad claims port 2, holds it and loses it, and how one frame of input is
 * put together for the game screen. A key press from a pad other than port 1's claims the port and
 * moves that pad to user 1; its keys and axes are then stored in the ports object until ReadPort
 * turns them into a sample. The later tests drive TickPadFrame, which joins the actions, ports,
 * key listener, device use and touch pad and passes the result to a screen that records its calls.
 * State carries over from call to call, so the steps inside a test depend on their order.
 */
#include "core/input/PadPorts.h"

#include "tests/support/input/FakeInput.h"

#include <gtest/gtest.h>

#include <utility>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t PortOnePad = 1;
constexpr std::int32_t SecondPad = 2;
constexpr std::int32_t ThirdPad = 3;

class PadPortsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Device number to user number: all pads start with user 0, so a 1 appears only after a
        // successful remap.
        Mapper.Users = {{PortOnePad, 0}, {SecondPad, 0}, {ThirdPad, 0}};
        Ports.SecondPortInUse = true;
        Ports.PortOneDevice = PortOnePad;
    }
    // Has to stay above Ports, which is built from it, because members are initialised in the
    // order they are declared.
    Support::FFakeDeviceMapper Mapper;
    FPadPorts Ports{Mapper};
    FControlSettings Controls = MakeDefaultControls(ButtonLayoutUsa);
};

TEST_F(PadPortsTest, ASecondPadClaimsThePortAndItsPressIsPortTwosOnly)
{
    // Port 1's own gamepad and the keyboard never claim it.
    EXPECT_EQ(Ports.OnKeyDown("Gamepad_FaceButton_Bottom", PortOnePad, false),
              (FPortEventResult{false, false}));
    EXPECT_EQ(Ports.OnKeyDown("SpaceBar", SecondPad, false), (FPortEventResult{false, false}));
    EXPECT_EQ(Ports.PortTwoDevice, NoInputDevice);
    // A repeat does not claim either.
    EXPECT_FALSE(Ports.OnKeyDown("Gamepad_FaceButton_Bottom", SecondPad, true).Claimed);
    const FPortEventResult claim = Ports.OnKeyDown("Gamepad_FaceButton_Bottom", SecondPad, false);
    EXPECT_TRUE(claim.Claimed);
    EXPECT_TRUE(claim.Consumed);
    EXPECT_EQ(Ports.PortTwoDevice, SecondPad);
    EXPECT_TRUE(Ports.Remapped);
    EXPECT_EQ(Mapper.Users[SecondPad], 1);
    // The press that claims the port is also stored as held, so the player does not have to press
    // again for it to count.
    EXPECT_EQ(Ports.ReadPort(Controls).Buttons, SampleButtons::Cross);
    // A third pad cannot take it now; keyboard keys of the claimed device are not the port's.
    EXPECT_FALSE(Ports.OnKeyDown("Gamepad_FaceButton_Top", ThirdPad, false).Claimed);
    EXPECT_FALSE(Ports.OnKeyDown("SpaceBar", SecondPad, false).Consumed);
    EXPECT_EQ(Ports.ReadPort(Controls).Buttons, SampleButtons::Cross);
    EXPECT_TRUE(Ports.OnKeyUp("Gamepad_FaceButton_Bottom", SecondPad).Consumed);
    EXPECT_EQ(Ports.ReadPort(Controls).Buttons, 0);
    const FPadSample sample = Ports.ReadPort(Controls);
    // With no key held the sample is still an analog one. The camera word stays empty for this
    // port.
    EXPECT_EQ(sample.Analog, 1);
    EXPECT_EQ(sample.CameraButtons, 0);
}

TEST_F(PadPortsTest, NoClaimWhileTheProgramDoesNotReadPortTwo)
{
    Ports.SecondPortInUse = false;
    EXPECT_FALSE(Ports.OnKeyDown("Gamepad_FaceButton_Bottom", SecondPad, false).Claimed);
    // While the port is not in use, reading it gives a default sample rather than an error.
    EXPECT_EQ(Ports.ReadPort(Controls), FPadSample{});
    EXPECT_FALSE(Ports.UpdatePortKey("Gamepad_FaceButton_Bottom", -1, true));
}

TEST_F(PadPortsTest, AFailedRemapIsNotUndoneLater)
{
    Mapper.RemapFails = true;
    ASSERT_TRUE(Ports.UpdatePortKey("Gamepad_DPad_Up", SecondPad, true));
    EXPECT_FALSE(Ports.Remapped);
    // Remapping works again before the release, so an undo attempted by mistake would succeed and
    // show. The 5 is neither of the two users in play, so any write to it would be noticed.
    Mapper.RemapFails = false;
    Mapper.Users[SecondPad] = 5;
    // The port was claimed although the remap failed. Remapped stayed false, and that keeps the
    // release from changing a user it never set.
    Ports.ReleaseInputDeviceId(true);
    EXPECT_EQ(Mapper.Users[SecondPad], 5);
}

TEST_F(PadPortsTest, TheStickFollowsTheLeftStickWhenTheDirectionsAreOnTheDPad)
{
    for (const int action : {0, 1, 2, 3})
        std::erase_if(Controls.Keys[static_cast<std::size_t>(action)],
                      [](const std::string& k) { return k.find("Stick") != std::string::npos; });
    ASSERT_EQ(FindStickMode(Controls), 0);
    // A key press has to claim the port first, so that the axis values below come from its owner.
    ASSERT_TRUE(Ports.UpdatePortKey("Gamepad_DPad_Up", SecondPad, true));
    EXPECT_TRUE(Ports.OnAnalog("Gamepad_LeftX", SecondPad, 1.0f).Consumed);
    // Both this value and the third pad's would pull the X byte to 0 if they were used. The
    // expected 255 therefore proves that mode 0 reads the left stick of the owning pad.
    Ports.OnAnalog("Gamepad_RightX", SecondPad, -1.0f);
    EXPECT_FALSE(Ports.OnAnalog("Gamepad_LeftX", ThirdPad, -1.0f).Consumed);
    const FPadSample sample = Ports.ReadPort(Controls);
    EXPECT_EQ(sample.StickX, 255);
    EXPECT_EQ(sample.StickY, 0x80);
    EXPECT_EQ(sample.Buttons, SampleButtons::Up);
    EXPECT_EQ(sample.StickOnly, 0); // the d-pad is not a stick
}

TEST_F(PadPortsTest, UnpluggingFreesThePortForAnotherPad)
{
    ASSERT_TRUE(Ports.UpdatePortKey("Gamepad_DPad_Up", SecondPad, true));
    Ports.OnAnalog("Gamepad_LeftX", SecondPad, 1.0f);
    Ports.OnDeviceDisconnected(PortOnePad); // not the port's
    EXPECT_EQ(Ports.PortTwoDevice, SecondPad);
    Ports.OnDeviceDisconnected(SecondPad);
    EXPECT_EQ(Ports.PortTwoDevice, NoInputDevice);
    // Held keys and axis values go with the pad. If they stayed, the next pad to claim the port
    // would start with the old pad's direction pressed.
    EXPECT_TRUE(Ports.HeldKeys.empty());
    EXPECT_TRUE(Ports.AxisValues.empty());
    EXPECT_EQ(Mapper.Users[SecondPad], 1); // gone: the mapping is left
    // A free port does not change the rule for port 1's own pad: it is still refused, and the
    // third pad gets the port.
    EXPECT_FALSE(Ports.UpdatePortKey("Gamepad_DPad_Up", PortOnePad, true));
    EXPECT_TRUE(Ports.UpdatePortKey("Gamepad_DPad_Up", ThirdPad, true));
}

TEST_F(PadPortsTest, VibratesEachPortsDeviceAndStopsOneThatLostThePort)
{
    Support::FRecordingForceFeedback feedback;
    ASSERT_TRUE(Ports.UpdatePortKey("Gamepad_DPad_Up", SecondPad, true));
    Ports.Vibration = {1, 1};
    Ports.ApplyPadVibration(feedback, PortOnePad);
    ASSERT_EQ(feedback.Calls.size(), 2u);
    // The first number of a call is the user, not the device: pads 1 and 2 are reached as users 0
    // and 1.
    EXPECT_EQ(feedback.Calls[0], (std::pair<std::int32_t, FForceFeedbackValues>{0, {0, 0, 0, 1.0f}}));
    EXPECT_EQ(feedback.Calls[1], (std::pair<std::int32_t, FForceFeedbackValues>{1, {0, 0, 0, 1.0f}}));
    // Remembering the device lets a later call stop its motor even after the pad has lost the
    // port.
    EXPECT_EQ(Ports.LastVibratedDevice, SecondPad);
    // The program stops reading port 2: the pad goes back to the primary user and its motor stops.
    Ports.ReleaseInputDeviceId(true);
    EXPECT_EQ(Mapper.Users[SecondPad], 0);
    feedback.Calls.clear();
    Ports.Vibration = {0, 0};
    Ports.ApplyPadVibration(feedback, PortOnePad);
    // The second call is the stop for the pad that lost the port. After it the remembered device
    // is cleared, so the stop is not sent again.
    ASSERT_EQ(feedback.Calls.size(), 2u);
    EXPECT_EQ(feedback.Calls[0], (std::pair<std::int32_t, FForceFeedbackValues>{0, {0, 0, 0, 0}}));
    EXPECT_EQ(Ports.LastVibratedDevice, NoInputDevice);
    // Shutting down with a motor running stops it once.
    feedback.Calls.clear();
    Ports.Vibration = {1, 0};
    Ports.Shutdown(feedback, PortOnePad);
    // No pad holds port 2 and none is remembered, so port 1 is the one device left to stop.
    EXPECT_EQ(feedback.Calls.size(), 1u);
    EXPECT_EQ(Ports.Vibration, (std::array<std::uint8_t, 2>{0, 0}));
}

class FScreen final : public IGameScreenInput
{
  public:
    std::vector<std::string> Calls;
    bool SecondPort = false;
    FSecondPortInput LastSecond;
    FPadSample LastSample;
    // Motor on for port 1 only, so a test can tell whether the tick copied this value into
    // Ports.Vibration.
    std::array<std::uint8_t, 2> Vibration{1, 0};
    void RunCommand(int command) override { Calls.push_back("command " + std::to_string(command)); }
    void HandleViewInput(const FViewInput&) override { Calls.push_back("view"); }
    bool UsesSecondPort() const override { return SecondPort; }
    void SetSecondPortInput(const FSecondPortInput& input) override
    {
        LastSecond = input;
        Calls.push_back("second port");
    }
    void Tick(const FPadSample& sample, float) override
    {
        LastSample = sample;
        Calls.push_back("tick");
    }
    std::array<std::uint8_t, 2> GetVibration() const override { return Vibration; }
};

class FListener final : public IKeyListenerState
{
  public:
    std::vector<int> Pending;
    bool Capturing = false;
    bool Waiting = false;
    int TouchChordClears = 0;
    // Hands over the list and leaves it empty, so a pending command is seen by one tick only.
    std::vector<int> TakePendingCommands() override { return std::exchange(Pending, {}); }
    bool IsCapturing() const override { return Capturing; }
    bool WaitForRelease() const override { return Waiting; }
    void SetWaitForRelease(bool wait) override { Waiting = wait; }
    void ClearTouchChord() override { ++TouchChordClears; }
};

class FDeviceUse final : public IDeviceUseState
{
  public:
    bool Present = true, Gamepad = true, Touch = false;
    std::int32_t Device = PortOnePad;
    bool IsPresent() const override { return Present; }
    bool IsGamepadInUse() const override { return Gamepad; }
    bool IsTouchInUse() const override { return Touch; }
    std::int32_t GamepadDevice() const override { return Device; }
};

class FTouch final : public ITouchPad
{
  public:
    std::uint16_t Bits = 0;
    int Drops = 0;
    std::uint16_t ReadPad() override { return Bits; }
    std::uint16_t PadBits() const override { return Bits; }
    void DropTouches() override { ++Drops; }
};

TEST_F(PadPortsTest, TheTickAssemblesBothSamplesInItsOrder)
{
    // These two undo the fixture's setup, so that the values checked after the tick must come from
    // the screen and the device use state.
    Ports.SecondPortInUse = false;
    Ports.PortOneDevice = NoInputDevice;
    FPadActions actions;
    Support::FRecordingMapping mapping;
    actions.ApplyKeyBindings(Controls, mapping);
    // Changes the settings held inside the actions object; the fixture's Controls keep their own
    // mode.
    actions.Controls.CameraButtonsMode = 1;
    Support::FFakePlayerInput player;
    player.Actions[ActionNumber(EControlAction::SaveState)] = 1.0f;
    player.Actions[ActionNumber(EControlAction::L1)] = 1.0f;
    FListener listener;
    // SaveState is asked for twice, by the held binding and by the listener, but runs once: three
    // requests give the two commands 18 and 22.
    listener.Pending = {ActionNumber(EControlAction::SaveState), ActionNumber(EControlAction::MessageLog)};
    FDeviceUse use;
    FTouch touch;
    FScreen screen;
    screen.SecondPort = true;
    // The struct holds pointers, so changes made to these objects further down reach the next tick
    // without building it again.
    const FPadFrameInputs inputs{&actions, &player, &Ports, &listener, &use, &touch, &Controls};
    TickPadFrame(inputs, screen, 0.016f, false, true);
    EXPECT_EQ(screen.Calls,
              (std::vector<std::string>{"command 18", "command 22", "view", "second port", "tick"}));
    EXPECT_TRUE(Ports.SecondPortInUse);
    EXPECT_EQ(Ports.PortOneDevice, PortOnePad);
    EXPECT_EQ(screen.LastSecond.PortOneConnected, 1);
    EXPECT_EQ(screen.LastSecond.PortOneVibration, 1);
    // The screen reads port 2, but no pad has pressed a key yet, so none is assigned.
    EXPECT_EQ(screen.LastSecond.PortTwoAssigned, 0);
    EXPECT_EQ(screen.LastSample.Buttons, SampleButtons::L1);
    EXPECT_EQ(screen.LastSample.CameraButtons, SampleButtons::L1);
    EXPECT_EQ(screen.LastSample.Analog, 1);
    EXPECT_EQ(Ports.Vibration, (std::array<std::uint8_t, 2>{1, 0}));
    EXPECT_EQ(touch.Drops, 1);

    // Touch in use: its bits join the buttons and leave the camera word.
    use.Touch = true;
    use.Gamepad = false;
    touch.Bits = SampleButtons::L1 | SampleButtons::Cross;
    screen.Calls.clear();
    TickPadFrame(inputs, screen, 0.016f, false, true);
    EXPECT_EQ(screen.LastSample.Buttons, SampleButtons::L1 | SampleButtons::Cross);
    // L1 is held on the player input as well, but with touch in use the camera word is emptied
    // even in camera mode 1.
    EXPECT_EQ(screen.LastSample.CameraButtons, 0);
    EXPECT_EQ(screen.LastSample.Analog, 0);
    EXPECT_EQ(screen.Calls.front(), "view"); // the held save-state binding gives no second command

    // The program stops reading port 2: the port is given back.
    ASSERT_TRUE(Ports.UpdatePortKey("Gamepad_DPad_Up", SecondPad, true));
    screen.SecondPort = false;
    TickPadFrame(inputs, screen, 0.016f, false, true);
    EXPECT_EQ(Ports.PortTwoDevice, NoInputDevice);
    EXPECT_FALSE(Ports.SecondPortInUse);
}

TEST_F(PadPortsTest, KeyCaptureKeepsPortOneEmptyUntilEverythingIsReleased)
{
    Support::FFakePlayerInput player;
    player.Actions[ActionNumber(EControlAction::Cross)] = 1.0f;
    player.Actions[ActionNumber(EControlAction::SaveState)] = 1.0f;
    FPadActions actions;
    FListener listener;
    listener.Capturing = true;
    listener.Pending = {ActionNumber(EControlAction::LoadState)};
    FScreen screen;
    // The ports, the device use state and the touch pad may be null; the tick then works from the
    // player input alone.
    const FPadFrameInputs inputs{&actions, &player, nullptr, &listener, nullptr, nullptr, &Controls};
    TickPadFrame(inputs, screen, 0.016f, false, false);
    EXPECT_EQ(screen.LastSample, FPadSample{});
    EXPECT_EQ(screen.Calls, (std::vector<std::string>{"view", "tick"})); // no command while capturing
    // Capturing sets the wait flag, which outlives the capture. It keeps the key just pressed for
    // a binding from reaching the game as a button.
    EXPECT_TRUE(listener.Waiting);
    listener.Capturing = false;
    TickPadFrame(inputs, screen, 0.016f, false, false);
    EXPECT_EQ(screen.LastSample.Buttons, 0);
    EXPECT_TRUE(listener.Waiting);
    player.Actions.clear();
    // The flag is cleared by a tick that finds nothing held, so this empty frame is needed before
    // the next press of Cross can count.
    TickPadFrame(inputs, screen, 0.016f, false, false);
    EXPECT_FALSE(listener.Waiting);
    player.Actions[ActionNumber(EControlAction::Cross)] = 1.0f;
    TickPadFrame(inputs, screen, 0.016f, false, false);
    EXPECT_EQ(screen.LastSample.Buttons, SampleButtons::Cross);
    // Paused in the background: nothing runs and the vibration is cleared.
    Ports.Vibration = {1, 1};
    screen.Calls.clear();
    // The earlier struct has no ports, so a second one is needed to see the vibration being
    // cleared.
    const FPadFrameInputs withPorts{&actions, &player, &Ports, &listener, nullptr, nullptr, &Controls};
    TickPadFrame(withPorts, screen, 0.016f, true, false);
    EXPECT_TRUE(screen.Calls.empty());
    EXPECT_EQ(Ports.Vibration, (std::array<std::uint8_t, 2>{0, 0}));
}

} // namespace
} // namespace Varnoth
