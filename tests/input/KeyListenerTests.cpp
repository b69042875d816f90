// The key listener's state: command chords from held gamepad keys, the Controls page's key capture (keys,
// axes, mouse movement and two-key combinations), the forwarding of other users' gamepads to player 1,
// and the drops on a port 2 claim, a disconnection and a deactivation.

#include "core/input/KeyListener.h"

#include "core/input/PadPorts.h"
#include "tests/support/input/FakeInput.h"
#include "tests/support/input/KeyListenerFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FForwardedKey;

constexpr std::int32_t PrimaryPad = 1;   // platform user 0, the primary one
constexpr std::int32_t OtherUserPad = 2; // platform user 1
constexpr std::int32_t ThirdPad = 3;     // platform user 0
constexpr std::int32_t Keyboard = 0;

constexpr std::string_view L1 = "Gamepad_LeftShoulder";
constexpr std::string_view Triangle = "Gamepad_FaceButton_Top";
constexpr std::string_view Cross = "Gamepad_FaceButton_Bottom";

constexpr int SaveState = ActionNumber(EControlAction::SaveState);
constexpr int MessageLog = ActionNumber(EControlAction::MessageLog);

// The listener behind the pad ports, as the pre-processor chain orders them: a claim of port 2 drops the
// claiming device's keys, and port 2's events never reach the listener.
class KeyListenerTest : public testing::Test
{
  protected:
    void SetUp() override { Mapper.Users = {{PrimaryPad, 0}, {OtherUserPad, 1}, {ThirdPad, 0}}; }

    bool Down(std::string_view key, std::int32_t device, bool repeat = false)
    {
        const FPortEventResult port = Ports.OnKeyDown(key, device, repeat);
        if (port.Claimed)
            Listener.ReleaseHeldKey(device);
        return port.Consumed || Listener.KeyDown(key, device, repeat, Controls, Forwarder);
    }
    bool Up(std::string_view key, std::int32_t device)
    {
        const FPortEventResult port = Ports.OnKeyUp(key, device);
        if (port.Claimed)
            Listener.ReleaseHeldKey(device);
        return port.Consumed || Listener.KeyUp(key, device, Forwarder);
    }
    bool Axis(std::string_view key, std::int32_t device, float value)
    {
        return Ports.OnAnalog(key, device, value).Consumed || Listener.Analog(key, device, value, Forwarder);
    }

    Support::FFakeDeviceMapper Mapper;
    FPadPorts Ports{Mapper};
    Support::FRecordingKeyForwarder Forwarder{Mapper};
    FControlSettings Controls =
        Support::MakeControlsWithChords({{SaveState, std::string(Support::SaveStateChord)},
                                         {MessageLog, "Gamepad_Special_Left+Gamepad_Special_Right"}});
    FKeyListenerState Listener;
};

TEST_F(KeyListenerTest, AChordQueuesItsCommandOnceAndSwallowsTheFinishingKey)
{
    // On the primary user's pad the game sees the keys itself; on another user's they are forwarded, so
    // those events are consumed. Either way the finishing key never reaches the player.
    struct FCase
    {
        std::int32_t Device;
        bool Forwarded;
    };
    for (const FCase c : {FCase{PrimaryPad, false}, FCase{OtherUserPad, true}})
    {
        SCOPED_TRACE(c.Device);
        Forwarder.Forwarded.clear();
        EXPECT_EQ(Down(L1, c.Device), c.Forwarded);
        EXPECT_TRUE(Down(Triangle, c.Device));
        EXPECT_EQ(Listener.PendingCommands, SaveStateCommandBit);
        Listener.PendingCommands = 0; // the game screen takes them each tick
        EXPECT_TRUE(Down(Triangle, c.Device, true));
        EXPECT_EQ(Listener.PendingCommands, 0);
        EXPECT_EQ(Listener.HeldKeys(c.Device), (FKeySet{std::string(L1)}));
        EXPECT_TRUE(Up(Triangle, c.Device));
        EXPECT_EQ(Up(L1, c.Device), c.Forwarded);

        // Alone, the finishing key is an ordinary press and release.
        EXPECT_EQ(Down(Triangle, c.Device), c.Forwarded);
        EXPECT_EQ(Listener.PendingCommands, 0);
        EXPECT_EQ(Up(Triangle, c.Device), c.Forwarded);
        EXPECT_TRUE(Listener.HeldKeys(c.Device).empty());

        const std::vector<FForwardedKey> expected =
            c.Forwarded
                ? std::vector<FForwardedKey>{{std::string(L1), c.Device, EKeyEventKind::Pressed, 1.0f},
                                             {std::string(L1), c.Device, EKeyEventKind::Released, 1.0f},
                                             {std::string(Triangle), c.Device, EKeyEventKind::Pressed, 1.0f},
                                             {std::string(Triangle), c.Device, EKeyEventKind::Released, 1.0f}}
                : std::vector<FForwardedKey>{};
        EXPECT_EQ(Forwarder.Forwarded, expected);
    }
    // A second chord while the first key stays down queues again; another command has its own bit.
    EXPECT_FALSE(Down("Gamepad_Special_Left", PrimaryPad));
    EXPECT_TRUE(Down("Gamepad_Special_Right", PrimaryPad));
    EXPECT_TRUE(Up("Gamepad_Special_Right", PrimaryPad));
    EXPECT_TRUE(Down("Gamepad_Special_Right", PrimaryPad));
    EXPECT_EQ(Listener.PendingCommands, MessageLogCommandBit);
}

TEST_F(KeyListenerTest, NothingButAFreshPressOverAHeldFirstKeyCompletesAChord)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FKeyListenerState&)> Before; // runs after the first key went down on PrimaryPad
        std::int32_t FinishDevice;
        bool Repeat;
    };
    const FCase cases[] = {
        {"waiting for every button to be released", [](FKeyListenerState& t) { t.WaitForRelease = true; },
         PrimaryPad, false},
        {"capturing single keys",
         [](FKeyListenerState& t)
         {
             t.SetListening(true, false);
             t.WaitForRelease = false;
         },
         PrimaryPad, false},
        {"capturing combinations",
         [](FKeyListenerState& t)
         {
             t.SetListening(true, true);
             t.WaitForRelease = false;
         },
         PrimaryPad, false},
        {"a repeat of the finishing key", [](FKeyListenerState&) {}, PrimaryPad, true},
        {"the first key held on another pad", [](FKeyListenerState&) {}, ThirdPad, false},
        {"the first key dropped by a disconnection",
         [](FKeyListenerState& t) { t.ReleaseHeldKey(PrimaryPad); }, PrimaryPad, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Listener = FKeyListenerState{};
        Down(L1, PrimaryPad);
        c.Before(Listener);
        EXPECT_FALSE(Down(Triangle, c.FinishDevice, c.Repeat));
        EXPECT_EQ(Listener.PendingCommands, 0);
        EXPECT_FALSE(Up(Triangle, c.FinishDevice)); // nothing was swallowed
    }

    // The keys the other way round, and a finishing key that is already held, are no chord either.
    Listener = FKeyListenerState{};
    Down(Triangle, PrimaryPad);
    Down(L1, PrimaryPad);
    EXPECT_FALSE(Down(Triangle, PrimaryPad));
    EXPECT_EQ(Listener.PendingCommands, 0);
    EXPECT_FALSE(Up(Triangle, PrimaryPad));
}

TEST(MatchTouchHotkeyChordTest, OnlyAChordOfTwoDifferentGamepadKeysMatches)
{
    struct FCase
    {
        const char* Binding;
        bool Matches;
    };
    // Bindings straight from a settings file, whether or not the settings would keep them.
    const FCase cases[] = {
        {"Gamepad_LeftShoulder+Gamepad_FaceButton_Top", true},
        {"Gamepad_FaceButton_Top+Gamepad_LeftShoulder", false},
        {"Gamepad_FaceButton_Top", false},
        {"Gamepad_FaceButton_Top+Gamepad_FaceButton_Top", false},
        {"-Gamepad_LeftShoulder+Gamepad_FaceButton_Top", false},
        {"Gamepad_LeftShoulder+-Gamepad_FaceButton_Top", false},
        {"LeftShift+Gamepad_FaceButton_Top", false},
        {"Android_Back+Gamepad_FaceButton_Top", false},
        {"Gamepad_LeftShoulder+Gamepad_FaceButton_Top+", false},
        {"Gamepad_LeftShoulder++Gamepad_FaceButton_Top", false},
        {"Gamepad_+Gamepad_FaceButton_Top", false},
        {"+", false},
    };
    const FKeySet held = {std::string(L1), std::string(Triangle)};
    for (const FCase& c : cases)
        for (int command = 0; command < 5; ++command)
        {
            SCOPED_TRACE(std::string(c.Binding) + " on command " + std::to_string(command));
            FControlSettings controls;
            controls.Keys[static_cast<std::size_t>(FirstCommandAction + command)] = {"F5", c.Binding};
            FKeyListenerState listener;
            EXPECT_EQ(MatchTouchHotkeyChord(listener, Triangle, held, controls), c.Matches);
            EXPECT_EQ(static_cast<unsigned>(listener.PendingCommands), c.Matches ? 1u << command : 0u);
            listener.WaitForRelease = true;
            listener.PendingCommands = 0;
            EXPECT_FALSE(MatchTouchHotkeyChord(listener, Triangle, held, controls));
            EXPECT_EQ(listener.PendingCommands, 0);
        }

    // The first command in order that the chord completes is the one queued.
    FControlSettings controls;
    controls.Keys[19] = {std::string(Support::SaveStateChord)};
    controls.Keys[21] = {std::string(Support::SaveStateChord)};
    FKeyListenerState listener;
    listener.PendingCommands = MessageLogCommandBit;
    EXPECT_TRUE(MatchTouchHotkeyChord(listener, Triangle, held, controls));
    EXPECT_EQ(listener.PendingCommands, LoadStateCommandBit | MessageLogCommandBit);
}

TEST_F(KeyListenerTest, TheCaptureTakesEachPressOnceAndStartsAfresh)
{
    Listener.PendingCommands = SaveStateCommandBit;
    Listener.TouchChord = 1u << 12;
    Listener.RecordListenedKey("Left", 0); // not listening: nothing
    Listener.SetListening(true, false);
    EXPECT_TRUE(Listener.Listening);
    EXPECT_TRUE(Listener.WaitForRelease);
    EXPECT_FALSE(Listener.CombinationsAllowed);
    EXPECT_EQ(Listener.PendingCommands, 0);
    EXPECT_EQ(Listener.TouchChord, 0);

    Down(Cross, PrimaryPad);
    Down(Cross, PrimaryPad, true);
    Down(Cross, PrimaryPad); // held already: a repeat
    Down("SpaceBar", Keyboard);
    Down("SpaceBar", Keyboard, true);
    Down(Triangle, -1); // a gamepad key of a device without an id
    Down(L1, OtherUserPad);
    Up(Cross, PrimaryPad);
    EXPECT_EQ(Support::DrainListenedKeys(Listener), (std::vector<FListenedKey>{
                                   {std::string(Cross), 0},
                                   {"SpaceBar", 0},
                                   {std::string(Triangle), 0},
                                   {std::string(L1), 0},
                               }));
    FListenedKey none{"untouched", 7};
    EXPECT_FALSE(Listener.PopEvent(none));
    EXPECT_EQ(none, (FListenedKey{"untouched", 7}));

    // Each switch empties the queue; switching off leaves WaitForRelease for the game screen.
    Down("E", Keyboard);
    Listener.SetListening(true, false);
    EXPECT_TRUE(Support::DrainListenedKeys(Listener).empty());
    Down("E", Keyboard);
    Listener.SetListening(false, true);
    EXPECT_FALSE(Listener.Listening);
    EXPECT_FALSE(Listener.CombinationsAllowed);
    EXPECT_TRUE(Listener.WaitForRelease);
    EXPECT_TRUE(Support::DrainListenedKeys(Listener).empty());
    Down("E", Keyboard);
    EXPECT_TRUE(Support::DrainListenedKeys(Listener).empty());
}

TEST_F(KeyListenerTest, ACombinationCaptureJoinsTwoKeysOfOnePad)
{
    Listener.SetListening(true, true);
    EXPECT_TRUE(Listener.CombinationsAllowed);

    // L1 pressed and released alone is captured alone, on its release.
    Down(L1, PrimaryPad);
    EXPECT_TRUE(Support::DrainListenedKeys(Listener).empty());
    Up(L1, PrimaryPad);
    EXPECT_EQ(Support::DrainListenedKeys(Listener), (std::vector<FListenedKey>{{std::string(L1), 0}}));

    // A second key of the same pad joins it; another pad's press and release are no part of it, and a
    // keyboard key is captured alone meanwhile.
    Down(L1, PrimaryPad);
    Down(Triangle, ThirdPad);
    Up(L1, ThirdPad);
    Up(Triangle, ThirdPad);
    Down("SpaceBar", Keyboard);
    Down(Triangle, PrimaryPad);
    Up(Triangle, PrimaryPad);
    Up(L1, PrimaryPad);
    EXPECT_EQ(Support::DrainListenedKeys(Listener), (std::vector<FListenedKey>{
                                   {"SpaceBar", 0},
                                   {std::string(L1) + "+" + std::string(Triangle), 0},
                               }));

    // The first key that waits is dropped by a new capture and by its pad's release of its keys.
    for (const auto& drop :
         std::vector<std::function<void()>>{
             [&] { Listener.SetListening(true, true); },
             [&] { Listener.ReleaseHeldKey(PrimaryPad); },
             [&] { Listener.ResetHeldKeys(); },
         })
    {
        Down(L1, PrimaryPad);
        drop();
        Up(L1, PrimaryPad);
        EXPECT_TRUE(Support::DrainListenedKeys(Listener).empty());
    }
}

TEST_F(KeyListenerTest, AnAxisIsCapturedOncePerPushBeyondHalfway)
{
    Listener.SetListening(true, false);
    struct FStep
    {
        const char* Key;
        float Value;
        std::vector<FListenedKey> Captured;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FStep steps[] = {
        {"Gamepad_LeftX", 0.49f, {}},
        {"Gamepad_LeftX", 0.5f, {{"Gamepad_LeftX", 1}}},
        {"Gamepad_LeftX", 0.3f, {}}, // hovering between 0.25 and 0.5
        {"Gamepad_LeftX", 0.9f, {}},
        {"Gamepad_LeftX", 0.25f, {}},
        {"Gamepad_LeftX", 0.6f, {}},
        {"Gamepad_LeftX", nan, {}},
        {"Gamepad_LeftX", 0.24f, {}}, // out of the set
        {"Gamepad_RightY", -0.7f, {{"Gamepad_RightY", -1}}},
        {"Gamepad_LeftX", -0.5f, {{"Gamepad_LeftX", -1}}},
        {"Gamepad_RightY", -0.1f, {}},
        {"Gamepad_RightY", 0.8f, {{"Gamepad_RightY", 1}}},
    };
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(std::string(step.Key) + " " + std::to_string(step.Value));
        EXPECT_FALSE(Axis(step.Key, PrimaryPad, step.Value));
        EXPECT_EQ(Support::DrainListenedKeys(Listener), step.Captured);
    }
    // A new capture forgets the pushed axes, so a stick still pushed is taken again.
    Listener.SetListening(true, false);
    Axis("Gamepad_RightY", PrimaryPad, 0.8f);
    EXPECT_EQ(Support::DrainListenedKeys(Listener), (std::vector<FListenedKey>{{"Gamepad_RightY", 1}}));
}

TEST_F(KeyListenerTest, OtherUsersPadsDrivePlayerOne)
{
    // Every event of another user's gamepad is handed to player 1 and consumed; the right stick's Y is
    // turned over on the way.
    EXPECT_TRUE(Down(Cross, OtherUserPad));
    EXPECT_TRUE(Down(Cross, OtherUserPad, true));
    EXPECT_TRUE(Down(Cross, OtherUserPad)); // held already: a repeat
    EXPECT_TRUE(Up(Cross, OtherUserPad));
    EXPECT_TRUE(Axis("Gamepad_RightY", OtherUserPad, 0.75f));
    EXPECT_TRUE(Axis("Gamepad_LeftX", OtherUserPad, -0.1f));
    EXPECT_EQ(Forwarder.Forwarded, (std::vector<FForwardedKey>{
                                       {std::string(Cross), OtherUserPad, EKeyEventKind::Pressed, 1.0f},
                                       {std::string(Cross), OtherUserPad, EKeyEventKind::Repeat, 1.0f},
                                       {std::string(Cross), OtherUserPad, EKeyEventKind::Repeat, 1.0f},
                                       {std::string(Cross), OtherUserPad, EKeyEventKind::Released, 1.0f},
                                       {"Gamepad_RightY", OtherUserPad, EKeyEventKind::Axis, -0.75f},
                                       {"Gamepad_LeftX", OtherUserPad, EKeyEventKind::Axis, -0.1f},
                                   }));

    // The primary user's pads, keyboard keys and devices without an id are the player's own.
    Forwarder.Forwarded.clear();
    EXPECT_FALSE(Down(Cross, PrimaryPad));
    EXPECT_FALSE(Axis("Gamepad_LeftX", PrimaryPad, 1.0f));
    EXPECT_FALSE(Down("SpaceBar", OtherUserPad));
    EXPECT_FALSE(Up("SpaceBar", OtherUserPad));
    EXPECT_FALSE(Down(Triangle, -1));
    EXPECT_FALSE(Axis("Gamepad_LeftX", -1, 1.0f));
    // While player 1 takes no input, nothing is handed over and the event goes on.
    Forwarder.PlayerTakesInput = false;
    EXPECT_FALSE(Down(Triangle, OtherUserPad));
    EXPECT_FALSE(Axis("Gamepad_LeftX", OtherUserPad, 1.0f));
    EXPECT_FALSE(Up(Triangle, OtherUserPad));
    EXPECT_TRUE(Forwarder.Forwarded.empty());
}

TEST_F(KeyListenerTest, AClaimOfPortTwoDropsTheClaimingPadsKeys)
{
    // ThirdPad holds L1 for port 1; then the game reads port 2 and ThirdPad claims it with Cross.
    Down(L1, ThirdPad);
    Ports.SecondPortInUse = true;
    Ports.PortOneDevice = PrimaryPad;
    EXPECT_TRUE(Down(Cross, ThirdPad));
    EXPECT_EQ(Ports.PortTwoDevice, ThirdPad);
    EXPECT_TRUE(Listener.HeldKeys(ThirdPad).empty());
    // Port 2's release of L1 never reaches the listener; without the drop L1 would stay held for good.
    EXPECT_TRUE(Up(L1, ThirdPad));
    EXPECT_TRUE(Up(Cross, ThirdPad));
    Ports.SecondPortInUse = false;
    Ports.ReleaseInputDeviceId(true);
    EXPECT_FALSE(Down(Triangle, ThirdPad));
    EXPECT_EQ(Listener.PendingCommands, 0);
    EXPECT_EQ(Listener.HeldKeys(ThirdPad), (FKeySet{std::string(Triangle)}));
}

TEST_F(KeyListenerTest, ADisconnectionOrDeactivationDropsTheHeldAndSwallowedKeys)
{
    Down(L1, PrimaryPad);
    Down(Triangle, PrimaryPad); // swallowed
    Down(L1, ThirdPad);
    Listener.TouchChord = 1u << 10;

    Listener.ReleaseHeldKey(ThirdPad);
    EXPECT_TRUE(Listener.HeldKeys(ThirdPad).empty());
    EXPECT_EQ(Listener.HeldKeys(PrimaryPad), (FKeySet{std::string(L1)}));
    EXPECT_EQ(Listener.PendingCommands, SaveStateCommandBit);

    Listener.ResetHeldKeys();
    EXPECT_TRUE(Listener.HeldKeys(PrimaryPad).empty());
    EXPECT_EQ(Listener.PendingCommands, 0);
    EXPECT_EQ(Listener.TouchChord, 0);
    EXPECT_FALSE(Up(Triangle, PrimaryPad));   // no longer swallowed
    EXPECT_FALSE(Down(Triangle, PrimaryPad)); // L1 is not held any more
    EXPECT_EQ(Listener.PendingCommands, 0);
}

TEST_F(KeyListenerTest, TheMouseIsCapturedAfterFortyUnitsOnItsLongerAxis)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<float, float>> Moves;
        std::vector<FListenedKey> Captured;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const FCase cases[] = {
        {"30 right and 30 down", {{30.0f, 30.0f}}, {}},
        {"then 10 further down", {{30.0f, 30.0f}, {0.0f, 10.0f}}, {{"MouseY", -1}}},
        {"up", {{0.0f, -25.0f}, {5.0f, -15.0f}}, {{"MouseY", 1}}},
        {"left", {{-40.0f, 39.0f}}, {{"MouseX", -1}}},
        {"as far right as down", {{40.0f, 40.0f}}, {{"MouseX", 1}}},
        {"back and forth", {{39.0f, 0.0f}, {-39.0f, 0.0f}, {39.0f, 0.0f}}, {}},
        {"taken once, then afresh",
         {{50.0f, 0.0f}, {30.0f, 0.0f}, {0.0f, 40.0f}},
         {{"MouseX", 1}, {"MouseY", -1}}},
        {"past a movement of no size", {{nan, 0.0f}, {0.0f, inf}, {40.0f, 0.0f}}, {{"MouseX", 1}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Listener.MouseMove(100.0f, 0.0f); // not listening: forgotten
        Listener.SetListening(true, false);
        for (const auto& [x, y] : c.Moves)
            Listener.MouseMove(x, y);
        EXPECT_EQ(Support::DrainListenedKeys(Listener), c.Captured);
        Listener.SetListening(false, false);
    }

    // Buttons not made by a touch, and the wheel's direction.
    Listener.SetListening(true, false);
    Listener.MouseButtonDown("LeftMouseButton", true);
    Listener.MouseButtonDown("RightMouseButton", false);
    for (const float delta : {120.0f, 0.0f, -0.5f, nan})
        Listener.MouseWheel(delta);
    EXPECT_EQ(Support::DrainListenedKeys(Listener), (std::vector<FListenedKey>{
                                   {"RightMouseButton", 0},
                                   {"MouseWheelAxis", 1},
                                   {"MouseWheelAxis", -1},
                               }));
}

TEST_F(KeyListenerTest, APhonesVolumeBackAndMenuKeysNeverCount)
{
    for (const std::string_view key :
         {"Android_Volume_Up", "Android_Volume_Down", "Android_Back", "Android_Menu"})
    {
        SCOPED_TRACE(key);
        EXPECT_TRUE(IsIgnoredPhoneKey(key));
        for (const bool combinations : {false, true})
        {
            Listener.SetListening(true, combinations);
            Listener.WaitForRelease = false;
            for (const std::int32_t device : {Keyboard, OtherUserPad, -1})
            {
                EXPECT_FALSE(Down(key, device));
                EXPECT_FALSE(Axis(key, device, 1.0f));
                EXPECT_FALSE(Up(key, device));
            }
            Listener.RecordListenedKey(key, 0);
            Listener.MouseButtonDown(key, false);
            EXPECT_TRUE(Support::DrainListenedKeys(Listener).empty());
        }
    }
    EXPECT_TRUE(Forwarder.Forwarded.empty());
    for (const std::string_view key : {"Android_Volume", "android_back", "Gamepad_Special_Left", ""})
        EXPECT_FALSE(IsIgnoredPhoneKey(key)) << key;
}

} // namespace
} // namespace Varnoth
