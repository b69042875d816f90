/*
 * Feeds finger events to the on-screen pad and checks what comes out of them: held buttons, chord
 * commands, captured key names, the drawn overlay and the sample a frame hands to the game screen.
 * The fixture puts the touch, key listener and glyph subsystems in one game instance, and the
 * tests both drive them and set their state directly. A finger is aimed at a control of the layout
 * in place, so a layout has to exist first. NoteTouchUse and NoteKeyUse switch the device in use,
 * which decides whether chords, drawing and frame reads take touch into account.
 */
#include "Private/Input/TouchControlsSubsystem.h"

#include "Private/Input/ButtonGlyphSubsystem.h"
#include "Private/Input/KeyListenerSubsystem.h"
#include "platform/ApplicationEvents.h"
#include "tests/support/Private/Input/InputGame.h"
#include "tests/support/input/KeyListenerFakes.h"
#include "tests/support/input/TouchFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::TouchViewportHeight;
using Support::TouchViewportWidth;
using Kind = ETouchEventKind;

// Bit numbers as the layout and GetKeyName take them, not masks; the values compared with PadBits
// and ReadPad are the SampleButtons masks.
constexpr int UpBit = 4;
constexpr int L1Bit = 10;
constexpr int TriangleBit = 12;
constexpr int CircleBit = 13;
constexpr int CrossBit = 14;
constexpr std::int32_t KeyboardDevice = 0;

// The touch subsystem added first, so that it finds the settings and the device use through its own
// dependencies.
class TouchControlsSubsystemTest : public testing::Test
{
  protected:
    // The members below are initialised before this body runs, so Init finds all three subsystems
    // already added.
    TouchControlsSubsystemTest() { Game.Instance.Init(); }

    // A touch event on the control of the pad bit, in pixels of the layout in place.
    bool On(Kind kind, std::uint64_t id, int padBit, float dx = 0.0f, float dy = 0.0f,
            std::int32_t width = TouchViewportWidth, std::int32_t height = TouchViewportHeight)
    {
        // Pixels are worked out from the stored height, not from the height passed to the event,
        // so a test can send an odd viewport size and still hit the control.
        const Support::FTouchPoint at =
            Support::TouchPixels(Touch.Touch, static_cast<float>(Touch.Height), padBit, dx, dy);
        return InputTouch(Game.Instance, kind, id, at.X, at.Y, width, height);
    }
    bool Lift(std::uint64_t id)
    {
        // The finger is told by its id alone, so the position of the lift can be 0, 0.
        return InputTouch(Game.Instance, Kind::Ended, id, 0.0f, 0.0f, TouchViewportWidth,
                          TouchViewportHeight);
    }
    // Lays the pad out for the usual viewport.
    void Lay() { Touch.SyncWithSettings(TouchViewportWidth, TouchViewportHeight); }

    Support::FInputGame Game;
    UTouchControlsSubsystem& Touch = Game.Instance.AddSubsystem<UTouchControlsSubsystem>();
    UKeyListenerSubsystem& Listener = Game.Instance.AddSubsystem<UKeyListenerSubsystem>();
    UButtonGlyphSubsystem& Glyphs = Game.Instance.AddSubsystem<UButtonGlyphSubsystem>();
};

TEST_F(TouchControlsSubsystemTest, BeforeAnyViewportWithASizeTouchesAreConsumedAndChangeNothing)
{
    // With touch in use and a chord waiting, a touch that did more than get consumed would show in
    // the chord checked below.
    Glyphs.NoteTouchUse();
    Listener.State.TouchChord = SampleButtons::Cross;
    struct FSize
    {
        std::int32_t Width;
        std::int32_t Height;
    };
    // One side at 0 or below is enough to make a size unusable: five sizes by four kinds gives
    // twenty events, and none may lay the pad out or leave a finger behind.
    for (const FSize size :
         {FSize{0, 0}, FSize{1920, 0}, FSize{0, 1080}, FSize{-1920, -1080}, FSize{1920, -5}})
        for (const Kind kind : {Kind::Began, Kind::Moved, Kind::Stationary, Kind::Ended})
            EXPECT_TRUE(InputTouch(Game.Instance, kind, 1, 1500.0f, 900.0f, size.Width, size.Height));
    EXPECT_TRUE(Touch.Touch.Controls.empty());
    EXPECT_TRUE(Touch.Touch.Touches.empty());
    EXPECT_EQ(Touch.Width, 0);
    EXPECT_EQ(Touch.Height, 0);
    EXPECT_EQ(Touch.ReadPad(), 0);
    EXPECT_EQ(Listener.State.TouchChord, SampleButtons::Cross);

    // Laid out once, a later 0 by 0 viewport leaves the layout, and touches go by the stored height.
    Lay();
    // A copy, since a second layout would overwrite the controls it is compared with.
    const std::vector<FTouchControl> laid = Touch.Touch.Controls;
    EXPECT_TRUE(On(Kind::Began, 7, CrossBit, 0.0f, 0.0f, 0, 0));
    EXPECT_EQ(Touch.Width, TouchViewportWidth);
    EXPECT_EQ(Touch.Height, TouchViewportHeight);
    ASSERT_EQ(Touch.Touch.Controls.size(), laid.size());
    EXPECT_FLOAT_EQ(Touch.Touch.Controls[3].X, laid[3].X);
    EXPECT_EQ(Touch.PadBits(), SampleButtons::Cross);
    EXPECT_EQ(Touch.ReadPad(), SampleButtons::Cross);
}

TEST(TouchControlsSubsystemAloneTest, WithoutTheSubsystemTheEnginesOwnHandlingRuns)
{
    Support::FInputGame game;
    game.Instance.Init();
    EXPECT_FALSE(InputTouch(game.Instance, Kind::Began, 1, 10.0f, 10.0f, 1920, 1080));
    FTouchOverlay overlay;
    // Leftover items and an opacity other than 1 show that the draw call clears the overlay itself
    // even when no subsystem is there to fill it.
    overlay.Items.resize(3);
    overlay.Opacity = 0.3f;
    DrawTouchOverlay(game.Instance, 1920, 1080, overlay);
    EXPECT_TRUE(overlay.Items.empty());
    EXPECT_EQ(overlay.Opacity, 1.0f);
    // Nothing to compare here: both resets only have to return when the instance has no touch
    // subsystem.
    ResetTouchControls(game.Instance);
    ResetInputOnDeactivation(game.Instance, false);
    EXPECT_EQ(GetTouchControlsSubsystem(game.Instance), nullptr);
}

TEST_F(TouchControlsSubsystemTest, TheViewportsShapeAndTheMovementSettingLayThePadOutAgain)
{
    EXPECT_EQ(GetTouchControlsSubsystem(Game.Instance), &Touch);
    Lay();
    On(Kind::Began, 1, CrossBit);
    Listener.State.TouchChord = SampleButtons::Cross;
    // The same size keeps everything.
    Lay();
    EXPECT_EQ(Touch.PadBits(), SampleButtons::Cross);
    EXPECT_EQ(Listener.State.TouchChord, SampleButtons::Cross);

    // Turned to portrait: laid out for the new aspect, every finger and the waiting touch chord gone.
    Touch.SyncWithSettings(1080, 1920);
    EXPECT_TRUE(Touch.Touch.Touches.empty());
    EXPECT_EQ(Listener.State.TouchChord, 0);
    // X is counted in viewport heights from the left edge: 1080 / 1920 is 0.5625, less 0.24 gives
    // 0.3225.
    EXPECT_FLOAT_EQ(Touch.Touch.Controls[3].X, 1080.0f / 1920.0f - 0.24f);
    EXPECT_EQ(Touch.Touch.Controls[0].Kind, ETouchControlKind::DPad);

    // The stick chosen in the settings: the next event lays it out.
    Game.ChangeControls([](FControlSettings& controls) { controls.TouchMovement = TouchMovementStick; });
    // Changing the setting does not touch the layout by itself; it is compared with the mode in
    // place when the next event comes in.
    EXPECT_EQ(Touch.Touch.Controls[0].Kind, ETouchControlKind::DPad);
    // Finger 5 never began, so this event presses nothing, yet it is enough to bring the layout up
    // to date.
    EXPECT_TRUE(InputTouch(Game.Instance, Kind::Moved, 5, 0.0f, 0.0f, 1080, 1920));
    EXPECT_EQ(Touch.Touch.Controls[0].Kind, ETouchControlKind::Stick);
    EXPECT_EQ(Touch.MovementMode, TouchMovementStick);
    // The key name of a direction follows the movement mode, so the same bit now names the stick
    // and not the directional pad.
    EXPECT_EQ(Touch.Touch.GetKeyName(UpBit), "Gamepad_LeftStick_Up");
}

TEST_F(TouchControlsSubsystemTest, TheOverlayIsBuiltOnlyWhileTouchIsInUse)
{
    FTouchOverlay overlay;
    overlay.Items.resize(2);
    DrawTouchOverlay(Game.Instance, 1280, 720, overlay);
    EXPECT_TRUE(overlay.Items.empty());
    EXPECT_EQ(overlay.Opacity, 1.0f);
    // Not in use, nothing was laid out either.
    EXPECT_EQ(Touch.Height, 0);

    Glyphs.NoteTouchUse();
    Game.ChangeControls([](FControlSettings& controls) { controls.TouchOpacity = 4; });
    DrawTouchOverlay(Game.Instance, 1280, 720, overlay);
    // The setting counts in tenths: 4 gives 0.4.
    EXPECT_FLOAT_EQ(overlay.Opacity, 0.4f);
    ASSERT_EQ(overlay.Items.size(), 11u);
    // Drawing lays the pad out for its own viewport, so On can find a control without a call to
    // Lay.
    EXPECT_EQ(Touch.Height, 720);
    // The size is that of the draw calls; the fixture's usual size could lay the pad out anew and
    // drop the finger.
    On(Kind::Began, 1, CrossBit, 0.0f, 0.0f, 1280, 720);
    DrawTouchOverlay(Game.Instance, 1280, 720, overlay);
    ASSERT_EQ(overlay.Items.size(), 11u);
    // Layout units times the height give pixels: the centre is at 1280 - 0.24 * 720 = 1107.2 by
    // 590.4 with a radius of 54. The 1 after the kind is the pressed state.
    EXPECT_EQ(overlay.Items[3],
              (FTouchOverlayItem{(1280.0f / 720.0f - 0.24f) * 720.0f, 0.82f * 720.0f, 0.075f * 720.0f,
                                 ETouchOverlayKind::Cross, 1, 0.0f, 0.0f}));
    EXPECT_EQ(overlay.Items[2].State, 0);

    // The keyboard in use: nothing drawn.
    Glyphs.NoteKeyUse("SpaceBar", KeyboardDevice);
    DrawTouchOverlay(Game.Instance, 1280, 720, overlay);
    EXPECT_TRUE(overlay.Items.empty());
    EXPECT_EQ(overlay.Opacity, 1.0f);
}

TEST_F(TouchControlsSubsystemTest, TouchChordsAndCaptureRunOnlyWhileTouchIsInUse)
{
    Game.ChangeControls(
        [](FControlSettings& controls)
        {
            // Replaces all the control settings, so the one chord given here is the only one that
            // can fire.
            controls =
                Support::MakeControlsWithChords({{FirstCommandAction, std::string(Support::SaveStateChord)}});
        });
    Lay();
    Glyphs.NoteTouchUse();
    On(Kind::Began, 1, L1Bit);
    On(Kind::Began, 2, TriangleBit);
    // The second finger completes the chord and its command waits once. Triangle, which completed
    // it, is kept from the game, so the pad reads L1 alone.
    EXPECT_EQ(Listener.TakePendingCommands(), std::vector<int>{FirstCommandAction});
    EXPECT_EQ(Touch.ReadPad(), SampleButtons::L1);
    Lift(2);
    Lift(1);
    // Takes what the lifted fingers may have left for the next sample, so that the next part
    // starts from an empty pad.
    Touch.ReadPad();

    // Another device in use: the fingers still count, the chord does not.
    Glyphs.NoteKeyUse("SpaceBar", KeyboardDevice);
    On(Kind::Began, 1, L1Bit);
    On(Kind::Began, 2, TriangleBit);
    EXPECT_EQ(Listener.State.PendingCommands, 0);
    EXPECT_EQ(Touch.PadBits(), SampleButtons::L1 | SampleButtons::Triangle);
    Lift(2);
    Lift(1);

    // Capture of a combination for the Controls page.
    Glyphs.NoteTouchUse();
    Listener.SetListening(true, true);
    // Finger 3 slides well off Cross before Circle goes down, yet the combination still begins
    // with the key of Cross: a slide neither ends the capture nor changes its first key.
    On(Kind::Began, 3, CrossBit);
    On(Kind::Moved, 3, CrossBit, 0.2f, 0.0f);
    On(Kind::Began, 4, CircleBit);
    FListenedKey key;
    ASSERT_TRUE(Listener.PopEvent(key));
    EXPECT_EQ(key.Name, "Gamepad_FaceButton_Bottom+Gamepad_FaceButton_Right");
    // The two fingers make one event with a joined name, not one for each key.
    EXPECT_FALSE(Listener.PopEvent(key));
}

TEST_F(TouchControlsSubsystemTest, DeactivationAndTheBackgroundDropHeldKeysCommandsAndFingers)
{
    const std::int32_t pad = Game.ConnectGamepad("Wireless Controller");
    struct FRow
    {
        const char* What;
        std::function<void()> Reset;
        // Whether the reset clears everything; when false, all that was set up must still be there
        // afterwards.
        bool Drops;
    };
    const FRow rows[] = {
        {"activated", [&] { ResetInputOnDeactivation(Game.Instance, true); }, false},
        {"deactivated", [&] { ResetInputOnDeactivation(Game.Instance, false); }, true},
        {"reset", [&] { ResetTouchControls(Game.Instance); }, true},
        {"the application deactivated", [&] { Game.Application->SetActive(false); }, true},
        {"the background", [] { Platform::ApplicationWillEnterBackground().Broadcast(); }, true},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.What);
        // The row that deactivates the application leaves it inactive, so each round begins by
        // activating it.
        Game.Application->SetActive(true);
        Lay();
        Glyphs.NoteTouchUse();
        On(Kind::Began, 1, L1Bit);
        On(Kind::Began, 2, CrossBit);
        // Lifted before any read, so Cross is a finished tap still owed to the next sample, while
        // L1 stays held.
        Lift(2);
        Game.Application->Preprocessors.KeyDown("Gamepad_FaceButton_Right", pad, false);
        ASSERT_FALSE(Listener.State.HeldKeys(pad).empty());
        // Set directly, so that the check does not depend on which chords the settings hold.
        Listener.State.PendingCommands = SaveStateCommandBit;
        Listener.State.TouchChord = SampleButtons::L1;

        row.Reset();
        EXPECT_EQ(Listener.State.HeldKeys(pad).empty(), row.Drops);
        EXPECT_EQ(Listener.State.PendingCommands, row.Drops ? 0 : SaveStateCommandBit);
        EXPECT_EQ(Listener.State.TouchChord, row.Drops ? 0 : SampleButtons::L1);
        EXPECT_EQ(Touch.Touch.Touches.empty(), row.Drops);
        // The lifted Cross would reach the next sample but for the reset.
        EXPECT_EQ(Touch.ReadPad(), row.Drops ? 0 : SampleButtons::L1 | SampleButtons::Cross);

        // The activated row keeps all of its state, so it is cleared by hand or it would leak into
        // the next row.
        Game.Application->Preprocessors.KeyUp("Gamepad_FaceButton_Right", pad);
        Touch.DropTouches();
        Listener.State.ResetHeldKeys();
    }
}

// What the game screen was handed.
class FSampleScreen final : public IGameScreenInput
{
  public:
    // Keeps only the latest sample, so each check has to follow its own tick.
    FPadSample Last;
    void RunCommand(int) override {}
    void HandleViewInput(const FViewInput&) override {}
    bool UsesSecondPort() const override { return false; }
    void SetSecondPortInput(const FSecondPortInput&) override {}
    void Tick(const FPadSample& sample, float) override { Last = sample; }
    std::array<std::uint8_t, 2> GetVibration() const override { return {0, 0}; }
};

TEST_F(TouchControlsSubsystemTest, TheFrameReadsTheFingersWhileTouchIsInUseAndDropsThemOtherwise)
{
    FSampleScreen screen;
    FPadFrameInputs inputs;
    inputs.KeyListener = &Listener;
    inputs.DeviceUse = &Glyphs;
    inputs.Touch = &Touch;
    // Points into the live settings, so they have to stay in place for as long as the frame inputs
    // are used.
    inputs.Controls = &Game.Settings.GetSettings().Controls;
    Lay();
    Glyphs.NoteTouchUse();
    On(Kind::Began, 1, CrossBit);
    TickPadFrame(inputs, screen, 1.0f / 60.0f, false, false);
    EXPECT_EQ(screen.Last.Buttons, SampleButtons::Cross);

    Listener.State.TouchChord = SampleButtons::Cross;
    Glyphs.NoteKeyUse("SpaceBar", KeyboardDevice);
    // Finger 1 was never lifted. The frame itself lets go of it and of the waiting chord once
    // another device is in use, so going back to touch cannot bring back an old press.
    TickPadFrame(inputs, screen, 1.0f / 60.0f, false, false);
    EXPECT_EQ(screen.Last.Buttons, 0);
    EXPECT_TRUE(Touch.Touch.Touches.empty());
    EXPECT_EQ(Touch.PadBits(), 0);
    EXPECT_EQ(Listener.State.TouchChord, 0);
}

} // namespace
} // namespace Varnoth
