// The key listener subsystem in a game instance, behind the pad ports on the application's pre-processor
// chain: command chords for the game screen, the capture through IKeyListener, other users' gamepads
// handed to player 1, a port 2 claim, deactivation, the background and disconnection, and its end.

#include "Private/Input/KeyListenerSubsystem.h"

#include "Private/Input/ButtonGlyphSubsystem.h"
#include "Private/Input/TouchControlsSubsystem.h"
#include "platform/ApplicationEvents.h"
#include "platform/InputApplication.h"
#include "tests/support/Private/Input/InputGame.h"
#include "tests/support/Private/Input/RecordingPlayerKeys.h"
#include "tests/support/input/KeyListenerFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FForwardedKey;
using Support::FInputGame;
using Support::DrainListenedKeys;

constexpr std::string_view L1 = "Gamepad_LeftShoulder";
constexpr std::string_view Triangle = "Gamepad_FaceButton_Top";
constexpr std::string_view Cross = "Gamepad_FaceButton_Bottom";
constexpr std::string_view Select = "Gamepad_Special_Left";
constexpr std::string_view Start = "Gamepad_Special_Right";
// Stands for the keyboard, the mouse and the phone's keys, which belong to no connected pad.
constexpr std::int32_t KeyboardDevice = -1;

// Commands are compared as plain numbers, and TakePendingCommands returns them in ascending order,
// not in the order they were pressed.
constexpr int SaveState = ActionNumber(EControlAction::SaveState);
constexpr int MessageLog = ActionNumber(EControlAction::MessageLog);

// Builds a game with three pads, the pad ports and the key listener on one chain. KeyDown, KeyUp
// and Analog return true when a processor has consumed the event and false when it goes on to the
// engine, and most checks below rest on that result.
class KeyListenerSubsystemTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Game.Instance.AddSubsystem<UButtonGlyphSubsystem>();
        Game.Instance.AddSubsystem<UKeyListenerSubsystem>();
        Game.Instance.AddSubsystem<UTouchControlsSubsystem>();
        Game.Application->PlayerKeys = &PlayerKeys;
        // The ports have to see an event ahead of the listener: whatever they consume for port 2
        // must not reach it.
        Chain().Register(PortsProcessor, PadPortsPreprocessorType);
        Game.Instance.Init();
        Listener = GetKeyListenerSubsystem(Game.Instance);
        ASSERT_NE(Listener, nullptr);
        // The bindings are set after Init, so the listener has to pick up changed settings while
        // it runs.
        Game.ChangeControls(
            [](FControlSettings& controls)
            {
                controls.AssignKey(SaveState, 1, Support::SaveStateChord);
                controls.AssignKey(MessageLog, 1, std::string(Select) + "+" + std::string(Start));
            });
        // The last argument is the platform user. The primary and the third pad belong to user 0,
        // and the other pad to user 1, which is why its keys have to be handed to player 1.
        PrimaryPad = Game.ConnectGamepad("Xbox Wireless Controller", 0);
        OtherUserPad = Game.ConnectGamepad("DualSense Wireless Controller", 1);
        ThirdPad = Game.ConnectGamepad("Pro Controller", 0);
    }
    void TearDown() override
    {
        // A test may have destroyed the application, and its chain with it.
        if (Game.Application)
        {
            // PortsProcessor and PlayerKeys are declared after Game and so are destroyed before
            // it. Left in place, these pointers would dangle while the application is still there.
            Chain().Unregister(PortsProcessor);
            Game.Application->PlayerKeys = nullptr;
        }
    }

    FInputPreprocessorChain& Chain() { return Game.Application->Preprocessors; }

    // Must stay ahead of Ports, whose initializer already reads the application's device mapper.
    FInputGame Game;
    Support::FRecordingPlayerKeys PlayerKeys;
    FPadPorts Ports{Game.Application->DeviceMapper};
    // Called with the device whose keys the listener has to forget. The listener is looked up at
    // each call because this member is built before the subsystem is added.
    FPadPortsPreprocessor PortsProcessor{Ports, [this](std::int32_t device)
                                         {
                                             if (UKeyListenerSubsystem* listener =
                                                     GetKeyListenerSubsystem(Game.Instance))
                                                 listener->ReleaseHeldKey(device);
                                         }};
    // Owned by the game instance; set in SetUp once Init has run.
    UKeyListenerSubsystem* Listener = nullptr;
    std::int32_t PrimaryPad = 0;
    std::int32_t OtherUserPad = 0;
    std::int32_t ThirdPad = 0;
};

TEST_F(KeyListenerSubsystemTest, AChordGivesTheGameScreenItsCommandOnce)
{
    IKeyListenerState& screenView = *Listener;
    // The first key of a chord is not held back, since it may be meant for the game. The key that
    // completes the chord is consumed, and so are its repeats and its release, so the game never
    // sees half a press.
    EXPECT_FALSE(Chain().KeyDown(L1, PrimaryPad, false));
    EXPECT_TRUE(Chain().KeyDown(Triangle, PrimaryPad, false));
    EXPECT_TRUE(Chain().KeyDown(Triangle, PrimaryPad, true));
    // The repeat above adds no second command, and taking the commands empties the list.
    EXPECT_EQ(screenView.TakePendingCommands(), (std::vector<int>{SaveState}));
    EXPECT_TRUE(screenView.TakePendingCommands().empty());
    EXPECT_TRUE(Chain().KeyUp(Triangle, PrimaryPad));
    EXPECT_FALSE(Chain().KeyUp(L1, PrimaryPad));

    // Two chords before a tick give both commands, in command order.
    Chain().KeyDown(Select, PrimaryPad, false);
    EXPECT_TRUE(Chain().KeyDown(Start, PrimaryPad, false));
    // L1 comes from another user's pad and is handed to player 1, while Triangle completes the
    // chord and is not. That leaves L1 as the single recorded key.
    Chain().KeyDown(L1, OtherUserPad, false);
    EXPECT_TRUE(Chain().KeyDown(Triangle, OtherUserPad, false));
    // MessageLog was completed first but comes second, because the list is in command order.
    EXPECT_EQ(screenView.TakePendingCommands(), (std::vector<int>{SaveState, MessageLog}));
    EXPECT_EQ(PlayerKeys.Keys,
              (std::vector<FForwardedKey>{{std::string(L1), OtherUserPad, EKeyEventKind::Pressed, 1.0f}}));

    // The bindings are the player's current ones.
    Game.ChangeControls([](FControlSettings& controls)
                        { controls.SetKeys(SaveState, std::vector<std::string>{"F5"}); });
    // Uses the third pad because the other two still hold keys from the steps above. SetKeys has
    // replaced the chord with F5, so Triangle now passes through as an ordinary key.
    Chain().KeyDown(L1, ThirdPad, false);
    EXPECT_FALSE(Chain().KeyDown(Triangle, ThirdPad, false));
    EXPECT_TRUE(screenView.TakePendingCommands().empty());

    // While the game screen waits for every button to be released, or the capture runs, none completes.
    Chain().KeyUp(Triangle, ThirdPad);
    Chain().KeyDown(Select, ThirdPad, false);
    screenView.SetWaitForRelease(true);
    EXPECT_TRUE(screenView.WaitForRelease());
    EXPECT_FALSE(Chain().KeyDown(Start, ThirdPad, false));
    // Start has to go up again so that the next KeyDown is a fresh press and not a key already
    // held.
    Chain().KeyUp(Start, ThirdPad);
    Listener->SetListening(true, true);
    EXPECT_TRUE(screenView.IsCapturing());
    // With the wait cleared, the running capture is all that is left to keep Select and Start from
    // completing.
    screenView.SetWaitForRelease(false);
    EXPECT_FALSE(Chain().KeyDown(Start, ThirdPad, false));
    EXPECT_TRUE(screenView.TakePendingCommands().empty());
}

TEST_F(KeyListenerSubsystemTest, TheControlsPageCapturesThroughTheChain)
{
    IKeyListener& page = *Listener;
    page.SetListening(true, true);
    EXPECT_TRUE(Listener->WaitForRelease());
    Chain().MouseMove(30.0f, 30.0f);
    EXPECT_TRUE(DrainListenedKeys(page).empty());
    // The capture keeps the direction and not the distance: 10 becomes -1 on MouseY here, and the
    // wheel's -3 becomes -1 below.
    Chain().MouseMove(0.0f, 10.0f);
    Chain().MouseWheel(-3.0f, false, false);
    // The last argument marks a press that comes from touch. Of this press and the real mouse
    // press after it, the capture lists one.
    Chain().MouseButtonDown("LeftMouseButton", KeyboardDevice, true);
    Chain().MouseButtonDown("LeftMouseButton", KeyboardDevice, false);
    for (const std::string_view phone : {"Android_Volume_Up", "Android_Back"})
    {
        // The phone's own keys are neither captured nor consumed, so they keep their usual effect
        // while the page listens.
        EXPECT_FALSE(Chain().KeyDown(phone, KeyboardDevice, false));
        EXPECT_FALSE(Chain().KeyUp(phone, KeyboardDevice));
    }
    Chain().KeyDown(L1, PrimaryPad, false);
    Chain().KeyUp(L1, PrimaryPad);
    // L1 pressed and let go by itself was listed alone. Held down this time until Cross joins it,
    // it is listed as the chord and not a second time by itself.
    Chain().KeyDown(L1, PrimaryPad, false);
    Chain().Analog("Gamepad_LeftY", PrimaryPad, -0.8f);
    Chain().KeyDown(Cross, PrimaryPad, false);
    EXPECT_EQ(DrainListenedKeys(page), (std::vector<FListenedKey>{
                               {"MouseY", -1},
                               {"MouseWheelAxis", -1},
                               {"LeftMouseButton", 0},
                               {std::string(L1), 0},
                               {"Gamepad_LeftY", -1},
                               {std::string(L1) + "+" + std::string(Cross), 0},
                           }));
    // Ending the capture has to stop the recording as well: the space bar pressed next leaves
    // nothing to drain.
    page.SetListening(false, false);
    EXPECT_FALSE(Listener->IsCapturing());
    Chain().KeyDown("SpaceBar", KeyboardDevice, false);
    EXPECT_TRUE(DrainListenedKeys(page).empty());
}

TEST_F(KeyListenerSubsystemTest, AnotherUsersPadDrivesPlayerOne)
{
    // True means the event went to player 1 and must not reach the engine too, where it would
    // belong to the other user.
    EXPECT_TRUE(Chain().KeyDown(Cross, OtherUserPad, false));
    EXPECT_TRUE(Chain().KeyDown(Cross, OtherUserPad, true));
    EXPECT_TRUE(Chain().KeyUp(Cross, OtherUserPad));
    EXPECT_TRUE(Chain().Analog("Gamepad_RightY", OtherUserPad, 0.5f));
    EXPECT_TRUE(Chain().Analog("Gamepad_RightX", OtherUserPad, 0.5f));
    // The primary user's pad and the keyboard reach player 1 by themselves.
    EXPECT_FALSE(Chain().KeyDown(Cross, PrimaryPad, false));
    EXPECT_FALSE(Chain().Analog("Gamepad_RightY", PrimaryPad, 0.5f));
    EXPECT_FALSE(Chain().KeyDown("SpaceBar", KeyboardDevice, false));
    // The vertical stick axis arrives with its sign turned, 0.5 as -0.5, while the horizontal one
    // is unchanged. Button events carry 1.0 even on release. The primary pad and the keyboard
    // leave no entry.
    EXPECT_EQ(PlayerKeys.Keys, (std::vector<FForwardedKey>{
                                   {std::string(Cross), OtherUserPad, EKeyEventKind::Pressed, 1.0f},
                                   {std::string(Cross), OtherUserPad, EKeyEventKind::Repeat, 1.0f},
                                   {std::string(Cross), OtherUserPad, EKeyEventKind::Released, 1.0f},
                                   {"Gamepad_RightY", OtherUserPad, EKeyEventKind::Axis, -0.5f},
                                   {"Gamepad_RightX", OtherUserPad, EKeyEventKind::Axis, 0.5f},
                               }));
    // Without player 1 the event goes on to the engine.
    Game.Application->PlayerKeys = nullptr;
    EXPECT_FALSE(Chain().KeyDown(Cross, OtherUserPad, false));
    EXPECT_FALSE(Chain().Analog("Gamepad_LeftX", OtherUserPad, 1.0f));
    // Still the five entries from above: the recorder was detached before the last two events.
    EXPECT_EQ(PlayerKeys.Keys.size(), 5u);
}

TEST_F(KeyListenerSubsystemTest, APortTwoClaimDropsTheClaimingPadsKeys)
{
    // Held before the claim, so the listener knows this key when the pad changes hands.
    Chain().KeyDown(L1, ThirdPad, false);
    // With the second port in use and port 1 taken by the primary pad, the next press on a
    // different pad claims port 2.
    Ports.SecondPortInUse = true;
    Ports.PortOneDevice = PrimaryPad;
    EXPECT_TRUE(Chain().KeyDown(Cross, ThirdPad, false));
    EXPECT_EQ(Ports.PortTwoDevice, ThirdPad);
    EXPECT_EQ(Game.Application->DeviceMapper.PlatformUserOf(ThirdPad), 1);
    // The callback given to the ports processor has emptied the set. Without it L1 would stay held
    // for good, since its release now goes to port 2 and does not reach the listener.
    EXPECT_TRUE(Listener->State.HeldKeys(ThirdPad).empty());
    // Port 2's events never reach the listener or player 1, though the pad now is another user's.
    EXPECT_TRUE(Chain().KeyUp(L1, ThirdPad));
    EXPECT_TRUE(Chain().KeyUp(Cross, ThirdPad));
    EXPECT_TRUE(PlayerKeys.Keys.empty());

    Ports.SecondPortInUse = false;
    Ports.ReleaseInputDeviceId(true);
    // L1 was forgotten, so Triangle completes no chord. It also is not consumed for player 1,
    // which shows that the pad is back with the primary user.
    EXPECT_FALSE(Chain().KeyDown(Triangle, ThirdPad, false));
    EXPECT_TRUE(Listener->TakePendingCommands().empty());
}

TEST_F(KeyListenerSubsystemTest, DeactivationAndTheBackgroundDropEveryKeyAndFinger)
{
    UTouchControlsSubsystem* touch = GetTouchControlsSubsystem(Game.Instance);
    ASSERT_NE(touch, nullptr);
    // Two separate events must have the same effect, so both run through the same preparation and
    // the same checks.
    struct FCase
    {
        const char* Name;
        std::function<void()> Drop;
    };
    const FCase cases[] = {
        {"deactivation", [this] { Game.Application->SetActive(false); }},
        {"the background", [] { Platform::ApplicationWillEnterBackground().Broadcast(); }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The first case leaves the application inactive, and the second must not start that way.
        Game.Application->SetActive(true);
        Chain().KeyDown(L1, PrimaryPad, false);
        Chain().KeyDown(Triangle, PrimaryPad, false); // swallowed
        Chain().KeyDown(L1, OtherUserPad, false);
        // Written straight into the state, so that there is a touch chord for the drop to clear.
        Listener->State.TouchChord = 1u << 12;
        // A fresh object in each round, so that no finger from the round before is counted.
        touch->Touch = FTouchControls(16.0f / 9.0f, TouchMovementDPad);
        touch->Touch.OnTouchStarted(7, 0.1f, 0.26f);
        // Makes sure the finger really landed on a control; otherwise the checks after the drop
        // would pass without proving anything.
        ASSERT_NE(touch->Touch.GetPadBits(), 0);

        c.Drop();
        EXPECT_TRUE(Listener->State.HeldKeys(PrimaryPad).empty());
        EXPECT_TRUE(Listener->State.HeldKeys(OtherUserPad).empty());
        EXPECT_TRUE(Listener->TakePendingCommands().empty());
        EXPECT_EQ(Listener->State.TouchChord, 0);
        EXPECT_TRUE(touch->Touch.Touches.empty());
        // The mark that Triangle's release is to be consumed has to go as well, or a later release
        // of that key would be lost to the game.
        EXPECT_FALSE(Chain().KeyUp(Triangle, PrimaryPad)); // no longer swallowed
    }

    // Becoming active again drops nothing.
    Chain().KeyDown(L1, PrimaryPad, false);
    Game.Application->SetActive(true);
    EXPECT_EQ(Listener->State.HeldKeys(PrimaryPad), (FKeySet{std::string(L1)}));
}

TEST_F(KeyListenerSubsystemTest, ADisconnectedPadsKeysAreDropped)
{
    Chain().KeyDown(L1, PrimaryPad, false);
    Chain().KeyDown(L1, OtherUserPad, false);
    Chain().KeyDown(Triangle, OtherUserPad, false); // swallowed
    // The last argument tells whether the pad is connected. Only the keys of this pad may go; the
    // primary pad keeps its L1.
    Game.Application->DeviceMapper.MapDevice(OtherUserPad, 1, false);
    EXPECT_TRUE(Listener->State.HeldKeys(OtherUserPad).empty());
    EXPECT_EQ(Listener->State.HeldKeys(PrimaryPad), (FKeySet{std::string(L1)}));
    Game.Application->DeviceMapper.MapDevice(OtherUserPad, 1, true);
    // The result is true as it would be for a swallowed key, so the recorded event below is what
    // tells forwarding and swallowing apart.
    EXPECT_TRUE(Chain().KeyUp(Triangle, OtherUserPad)); // forwarded now, no longer swallowed
    EXPECT_EQ(PlayerKeys.Keys.back(),
              (FForwardedKey{std::string(Triangle), OtherUserPad, EKeyEventKind::Released, 1.0f}));
}

TEST_F(KeyListenerSubsystemTest, TheCaptureShowsTheGlyphsOfTheDeviceInUse)
{
    const IKeyListener& page = *Listener;
    // The steps run in order on one listener, and each expectation depends on the steps before it.
    // For example, the keyboard after the DualSense gives family 2, while at the start it gives 1.
    struct FStep
    {
        const char* Name;
        std::function<void()> Use;
        bool UsingController;
        // 1 goes with the Xbox pad and is also the starting value, 2 goes with the DualSense and
        // with touch, and 3 with the Pro Controller. Keyboard and mouse keep the family of the
        // last controller, and the PadIcons setting does not change the number.
        std::uint8_t Family;
    };
    const FStep steps[] = {
        {"nothing used yet", [] {}, false, 1},
        {"the keyboard", [this] { Chain().KeyDown("SpaceBar", KeyboardDevice, false); }, false, 1},
        {"a DualSense", [this] { Chain().KeyDown(Cross, OtherUserPad, false); }, true, 2},
        {"the keyboard after it", [this] { Chain().KeyDown("E", KeyboardDevice, false); }, false, 2},
        {"the Xbox pad", [this] { Chain().Analog("Gamepad_LeftX", PrimaryPad, 0.9f); }, true, 1},
        {"touch", [this] { Chain().MouseButtonDown("LeftMouseButton", KeyboardDevice, true); }, true, 2},
        {"the Pro Controller", [this] { Chain().KeyDown(Cross, ThirdPad, false); }, true, 3},
        {"the mouse", [this] { Chain().MouseButtonDown("LeftMouseButton", KeyboardDevice, false); }, false,
         3},
        {"the mouse with Xbox icons chosen",
         [this] { Game.ChangeControls([](FControlSettings& controls) { controls.PadIcons = 1; }); }, false,
         3},
        {"the DualSense with Xbox icons chosen", [this] { Chain().KeyDown(Triangle, OtherUserPad, false); },
         true, 2},
    };
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(step.Name);
        step.Use();
        EXPECT_EQ(page.UsingController(), step.UsingController);
        EXPECT_EQ(page.GlyphFamily(), step.Family);
    }
}

TEST_F(KeyListenerSubsystemTest, ItsEndTakesItOffTheChainAndTheEvents)
{
    ASSERT_NE(Listener->Preprocessor, nullptr);
    EXPECT_EQ(FKeyListenerPreprocessor::DebugName, "VarnothKeyListener");
    // Held on purpose before the end: later events that would drop this key show by its survival
    // that they are no longer heard.
    Chain().KeyDown(L1, PrimaryPad, false);
    // Shutdown ends the subsystem but does not destroy it, so Listener can still be read below.
    Game.Instance.Shutdown();
    EXPECT_EQ(Listener->Preprocessor, nullptr);
    // None of its events reach it any more, nor does the chain.
    Chain().KeyDown(L1, OtherUserPad, false);
    Game.Application->SetActive(false);
    Platform::ApplicationWillEnterBackground().Broadcast();
    Game.Application->DeviceMapper.MapDevice(PrimaryPad, 0, false);
    // Deactivation, the background and the disconnection would each have emptied this set if the
    // listener were still attached.
    EXPECT_EQ(Listener->State.HeldKeys(PrimaryPad), (FKeySet{std::string(L1)}));
    EXPECT_TRUE(Listener->State.HeldKeys(OtherUserPad).empty());
    EXPECT_TRUE(PlayerKeys.Keys.empty());
}

TEST(KeyListenerSubsystemAloneTest, WithoutTheApplicationOrTheGlyphsItStillAnswers)
{
    // Without an application nothing is registered; without the glyph subsystem the capture shows Xbox
    // glyphs for the keyboard.
    FInputGame game;
    // The application has to go before Init, which is when the listener would register on its
    // chain.
    game.Application.reset();
    UKeyListenerSubsystem& listener = game.Instance.AddSubsystem<UKeyListenerSubsystem>();
    game.Instance.Init();
    EXPECT_EQ(listener.Preprocessor, nullptr);
    EXPECT_FALSE(listener.UsingController());
    EXPECT_EQ(listener.GlyphFamily(), 1);
    listener.SetListening(true, false);
    // There is no chain to send a key through, so the key is recorded in the state directly.
    listener.State.RecordListenedKey("SpaceBar", 0);
    FListenedKey key;
    EXPECT_TRUE(listener.PopEvent(key));
    EXPECT_EQ(key, (FListenedKey{"SpaceBar", 0}));
    listener.State.PendingCommands = 0xFF;
    // The background event belongs to the platform and not to the application, so the listener
    // hears it even here and drops the pending commands.
    Platform::ApplicationWillEnterBackground().Broadcast();
    EXPECT_EQ(listener.State.PendingCommands, 0);
    game.Instance.Shutdown();

    // An application that goes before the instance ends takes its chain along, and the end is clean.
    FInputGame early;
    UKeyListenerSubsystem& other = early.Instance.AddSubsystem<UKeyListenerSubsystem>();
    early.Instance.Init();
    EXPECT_NE(other.Preprocessor, nullptr);
    // The chain is gone before Shutdown runs, so the subsystem must not try to unregister from it,
    // yet it still has to let go of its preprocessor.
    early.Application.reset();
    early.Instance.Shutdown();
    EXPECT_EQ(other.Preprocessor, nullptr);
}

} // namespace
} // namespace Varnoth
