// The button glyph subsystem in a game instance: which device its pre-processor sees in use, the style
// and serial that follow, the described pad buttons, connection changes, and its end.

#include "Private/Input/ButtonGlyphSubsystem.h"

#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "platform/InputApplication.h"
#include "tests/support/Private/Input/InputGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FInputGame;

constexpr EGlyphStyle Keyboard = EGlyphStyle::Keyboard;
constexpr EGlyphStyle Xbox = EGlyphStyle::Xbox;
constexpr EGlyphStyle PlayStation = EGlyphStyle::PlayStation;
constexpr EGlyphStyle Nintendo = EGlyphStyle::Nintendo;
constexpr EGlyphStyle SteamDeck = EGlyphStyle::SteamDeck;

// The devices of the tests, by the order they connect in.
enum EPad : std::int32_t
{
    // The enumerators double as device ids. They count from 0 as a new mapper's ids do, so a pad
    // added here must take the same place in the list of names that FGlyphGame connects.
    DualSense,
    XboxPad,
    SwitchPro,
    Deck,
    Nameless,
    Keys = -1, // keyboard and mouse events carry no gamepad's id
};

// An event as the application hands it to the pre-processors.
struct FEvent
{
    enum EKind
    {
        KeyDown,
        Repeat,
        Analog,
        MouseButton,
        TouchPress,
        Wheel,
        GestureWheel,
        TouchWheel,
        MouseMove,
    };
    // The kind decides which of the other fields Feed passes on: keys and buttons leave out Value,
    // while the wheel kinds and the movement leave out Key and Device.
    EKind Kind;
    std::string_view Key = {};
    std::int32_t Device = Keys;
    float Value = 0.0f;
};

FEvent Press(std::string_view key, std::int32_t device = Keys)
{
    return {FEvent::KeyDown, key, device};
}
FEvent Repeat(std::string_view key, std::int32_t device = Keys)
{
    return {FEvent::Repeat, key, device};
}
FEvent Axis(std::string_view key, std::int32_t device, float value)
{
    return {FEvent::Analog, key, device, value};
}
FEvent Click(std::string_view key = "LeftMouseButton")
{
    return {FEvent::MouseButton, key};
}
// The same key as Click's default, but Feed passes this kind with `fromTouch` true, so it stands
// for the screen and not for the mouse.
const FEvent Tap{FEvent::TouchPress, "LeftMouseButton"};
const FEvent WheelTurn{FEvent::Wheel, {}, Keys, 1.0f};
const FEvent Gesture{FEvent::GestureWheel, {}, Keys, 1.0f};
const FEvent TouchScroll{FEvent::TouchWheel, {}, Keys, -1.0f};
// Feed uses the one value for both directions, so this is a move of 50 pixels right and 50 down.
const FEvent Move{FEvent::MouseMove, {}, Keys, 50.0f};

// Hands the events to the application's pre-processors; none is consumed.
void Feed(FInputApplication& application, const std::vector<FEvent>& events)
{
    FInputPreprocessorChain& chain = application.Preprocessors;
    for (const FEvent& e : events)
    {
        // A new kind needs its own case below. Without one its events would reach no
        // pre-processor, and the check after the switch would still pass because this stays false.
        bool consumed = false;
        switch (e.Kind)
        {
        case FEvent::KeyDown:
            consumed = chain.KeyDown(e.Key, e.Device, false);
            break;
        // A repeat takes the same way through the chain as a first press and differs only in the
        // flag.
        case FEvent::Repeat:
            consumed = chain.KeyDown(e.Key, e.Device, true);
            break;
        case FEvent::Analog:
            consumed = chain.Analog(e.Key, e.Device, e.Value);
            break;
        case FEvent::MouseButton:
            consumed = chain.MouseButtonDown(e.Key, e.Device, false);
            break;
        case FEvent::TouchPress:
            consumed = chain.MouseButtonDown(e.Key, e.Device, true);
            break;
        case FEvent::Wheel:
            consumed = chain.MouseWheel(e.Value, false, false);
            break;
        case FEvent::GestureWheel:
            consumed = chain.MouseWheel(e.Value, true, false);
            break;
        case FEvent::TouchWheel:
            consumed = chain.MouseWheel(e.Value, false, true);
            break;
        case FEvent::MouseMove:
            consumed = chain.MouseMove(e.Value, e.Value);
            break;
        }
        // The glyph subsystem may only watch: an event it consumed would not reach the
        // pre-processors after it, nor the player. EXPECT lets the remaining events run after a
        // failure.
        EXPECT_FALSE(consumed) << "event " << int(e.Kind) << " " << e.Key;
    }
}

// The glyph subsystem initialised in a game with the five pads of EPad connected.
struct FGlyphGame
{
    FInputGame Game;
    // The reference is taken from Game's instance, so Game has to be declared first.
    UButtonGlyphSubsystem& Glyphs = Game.Instance.AddSubsystem<UButtonGlyphSubsystem>();
    int Broadcasts = 0;

    FGlyphGame()
    {
        // The names follow EPad's order, with the empty one for Nameless. The pads are connected
        // before Init, so the subsystem starts with all of them there.
        for (const char* name : {"DualSense Wireless Controller", "Xbox Wireless Controller",
                                 "Nintendo Switch Pro Controller", "Steam Deck Controller", ""})
            Game.ConnectGamepad(name);
        // Added before Init, so a broadcast during start-up would be counted as well. The lambda
        // keeps `this`, so a copy of the struct would not get the counts; the tests use it in
        // place.
        Glyphs.GlyphStyleChanged.Add([this] { ++Broadcasts; });
        Game.Instance.Init();
    }

    // The qualified name is needed, because a plain Feed in here would find this member and not
    // the function above.
    void Feed(const std::vector<FEvent>& events) { ::Varnoth::Feed(*Game.Application, events); }

    void SetControllerIcons(std::uint8_t icons)
    {
        Game.ChangeControls([&](FControlSettings& controls) { controls.PadIcons = icons; });
    }
};

// Each TEST_F gets a new fixture, so the serial and Broadcasts start again with every test.
class ButtonGlyphSubsystemTest : public testing::Test, protected FGlyphGame
{
};

TEST_F(ButtonGlyphSubsystemTest, StartsOnTheKeyboardWithItsPreprocessorInTheChain)
{
    EXPECT_EQ(Glyphs.GetEffectiveStyle(), Keyboard);
    EXPECT_EQ(Glyphs.FamilyInUse, Keyboard);
    // The expected family while no pad has been used is Xbox, although the first pad to connect is
    // a DualSense.
    EXPECT_EQ(Glyphs.LastGamepadFamily, Xbox);
    EXPECT_EQ(Glyphs.GetStyleSerial(), 0);
    // Asked through the interface, to check what code that knows only IDeviceUseState gets.
    const IDeviceUseState& use = Glyphs;
    EXPECT_TRUE(use.IsPresent());
    EXPECT_FALSE(use.IsGamepadInUse());
    EXPECT_FALSE(use.IsTouchInUse());
    // No gamepad has been used yet. Once one has, its id stays here even when the keyboard takes
    // over, as the table in the next test shows.
    EXPECT_EQ(use.GamepadDevice(), -1);
    ASSERT_NE(Glyphs.DeviceUse, nullptr);
    EXPECT_EQ(Glyphs.DeviceUse->Owner, &Glyphs);
    EXPECT_EQ(GetButtonGlyphSubsystem(Game.Instance), &Glyphs);
    // With the keyboard in use, bit 14 is described by its key, E. The same bit with a Switch pad
    // in use names a pad button instead.
    EXPECT_EQ(Glyphs.GetPadButtonGlyph(14), (FSettingsRowItem{Keyboard, "E", "E"}));
}

// Each row sets the pad icons, notes the serial and the broadcasts, feeds its events and compares
// the whole state afterwards.
TEST(ButtonGlyphDeviceUseTest, FollowsTheDeviceInUseAndCountsChangesOfTheStyle)
{
    struct FUse
    {
        bool Gamepad;
        bool Touch;
        EGlyphStyle Family;     // in use
        // Kept apart from Family because it outlasts the pad's use: after SwitchPro and then "W",
        // Family is Keyboard and this is still Nintendo.
        EGlyphStyle LastPad;    // the last gamepad's family
        std::int32_t PadDevice; // the gamepad in use, or the last one
        // Differs from Family when the setting overrides a pad: a DualSense with Icons 1 has the
        // family PlayStation and the style Xbox.
        EGlyphStyle Style;
        // A new device counts only if the style moves with it. A touch and then the DualSense give
        // 1, as both draw PlayStation; a pad and then the keyboard give 2, one step there and one
        // back.
        int Serial; // changes of the style
    };
    struct FCase
    {
        const char* Name;
        // Goes into PadIcons. In the rows with a pad in use at the end, 0 draws the pad's own
        // family, 1 Xbox, 2 PlayStation and 3 Nintendo. The rows with 4 end on touch or on the
        // keyboard, which do not follow the setting.
        std::uint8_t Icons;
        std::vector<FEvent> Events;
        FUse Use;
    };
    const FEvent PadA = Press("Gamepad_FaceButton_Bottom", DualSense);
    // The axis rows fix the limit from both sides: 0.49 and -0.3 leave the keyboard in use, while
    // 0.5 and -0.5 bring in the pad, so the size of the value counts, not its sign, and exactly
    // one half is enough. In the row that goes from one pad to another with Icons 2, the family
    // moves from Xbox to Nintendo but the style stays PlayStation, so the serial moves only once,
    // away from the keyboard.
    const FCase cases[] = {
        {"keys only",
         0,
         {Press("SpaceBar"), Click(), WheelTurn},
         {false, false, Keyboard, Xbox, -1, Keyboard, 0}},
        {"a pad", 0, {PadA}, {true, false, PlayStation, PlayStation, DualSense, PlayStation, 1}},
        {"one pad again and again",
         0,
         {Press("Gamepad_DPad_Up", DualSense), Repeat("Gamepad_DPad_Up", DualSense),
          Press("Gamepad_FaceButton_Top", DualSense), Axis("Gamepad_LeftX", DualSense, -0.9f)},
         {true, false, PlayStation, PlayStation, DualSense, PlayStation, 1}},
        {"pad then keyboard",
         0,
         {Press("Gamepad_Special_Right", SwitchPro), Press("W")},
         {false, false, Keyboard, Nintendo, SwitchPro, Keyboard, 2}},
        {"pad then mouse button",
         0,
         {Press("Gamepad_LeftShoulder", Deck), Click("RightMouseButton")},
         {false, false, Keyboard, SteamDeck, Deck, Keyboard, 2}},
        {"pad then wheel",
         0,
         {Press("Gamepad_LeftShoulder", XboxPad), WheelTurn},
         {false, false, Keyboard, Xbox, XboxPad, Keyboard, 2}},
        {"two pads of two families",
         0,
         {PadA, Press("Gamepad_FaceButton_Left", Nameless)},
         {true, false, Xbox, Xbox, Nameless, Xbox, 2}},
        // Small axis values, the mouse's movement, gestures and touch scrolls show no device.
        {"sticks at rest",
         0,
         {Axis("Gamepad_LeftY", DualSense, 0.49f), Axis("Gamepad_RightX", XboxPad, -0.3f)},
         {false, false, Keyboard, Xbox, -1, Keyboard, 0}},
        {"a trigger pulled halfway",
         0,
         {Axis("Gamepad_RightTriggerAxis", SwitchPro, 0.5f)},
         {true, false, Nintendo, Nintendo, SwitchPro, Nintendo, 1}},
        {"a stick pushed back",
         0,
         {Axis("Gamepad_LeftY", Deck, -0.5f)},
         {true, false, SteamDeck, SteamDeck, Deck, SteamDeck, 1}},
        {"pad then mouse movement and gestures",
         0,
         {PadA, Move, Gesture, TouchScroll},
         {true, false, PlayStation, PlayStation, DualSense, PlayStation, 1}},
        // The phone's keys never count.
        {"phone keys after a pad",
         0,
         {Press("Gamepad_FaceButton_Right", SwitchPro), Press("Android_Volume_Up"),
          Press("Android_Volume_Down"), Press("Android_Back"), Press("Android_Menu")},
         {true, false, Nintendo, Nintendo, SwitchPro, Nintendo, 1}},
        {"phone keys after a touch",
         0,
         {Tap, Press("Android_Back"), Axis("Android_Menu", Keys, 1.0f)},
         {false, true, PlayStation, Xbox, -1, PlayStation, 1}},
        // Touch draws the PlayStation's glyphs; it takes over from a pad without changing its family.
        {"a touch", 0, {Tap}, {false, true, PlayStation, Xbox, -1, PlayStation, 1}},
        {"touch then a PlayStation pad",
         0,
         {Tap, PadA},
         {true, false, PlayStation, PlayStation, DualSense, PlayStation, 1}},
        {"a pad then touch",
         0,
         {Press("Gamepad_FaceButton_Bottom", XboxPad), Tap},
         {false, true, PlayStation, Xbox, XboxPad, PlayStation, 2}},
        {"touch then keys", 0, {Tap, Press("Enter")}, {false, false, Keyboard, Xbox, -1, Keyboard, 2}},
        // The setting chooses the style of every gamepad, and only of gamepads.
        {"Xbox icons on a DualSense", 1, {PadA}, {true, false, PlayStation, PlayStation, DualSense, Xbox, 1}},
        {"PlayStation icons, from one pad to another",
         2,
         {Press("Gamepad_FaceButton_Bottom", XboxPad), Press("Gamepad_FaceButton_Bottom", SwitchPro)},
         {true, false, Nintendo, Nintendo, SwitchPro, PlayStation, 1}},
        {"PlayStation icons, touch then a pad",
         2,
         {Tap, Press("Gamepad_FaceButton_Bottom", Deck)},
         {true, false, SteamDeck, SteamDeck, Deck, PlayStation, 1}},
        {"Nintendo icons on a DualSense",
         3,
         {PadA},
         {true, false, PlayStation, PlayStation, DualSense, Nintendo, 1}},
        {"Nintendo icons, then keys",
         3,
         {PadA, Press("SpaceBar")},
         {false, false, Keyboard, PlayStation, DualSense, Keyboard, 2}},
        {"Steam Deck icons, then touch",
         4,
         {Press("Gamepad_DPad_Left", XboxPad), Tap},
         {false, true, PlayStation, Xbox, XboxPad, PlayStation, 2}},
        {"Steam Deck icons, keys only",
         4,
         {Press("SpaceBar"), WheelTurn},
         {false, false, Keyboard, Xbox, -1, Keyboard, 0}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A new game for each row, as the last pad, the device in use and the serial would
        // otherwise carry over from the row before.
        FGlyphGame game;
        game.SetControllerIcons(c.Icons);
        // Taken after the icons are set, because a change of the settings moves the serial by
        // itself and the rows count only what their events do.
        const std::int32_t before = game.Glyphs.GetStyleSerial();
        const int broadcastsBefore = game.Broadcasts;
        game.Feed(c.Events);
        const UButtonGlyphSubsystem& glyphs = game.Glyphs;
        EXPECT_EQ(glyphs.IsGamepadInUse(), c.Use.Gamepad);
        EXPECT_EQ(glyphs.IsTouchInUse(), c.Use.Touch);
        EXPECT_EQ(glyphs.FamilyInUse, c.Use.Family);
        EXPECT_EQ(glyphs.LastGamepadFamily, c.Use.LastPad);
        EXPECT_EQ(glyphs.GamepadDevice(), c.Use.PadDevice);
        EXPECT_EQ(glyphs.GetEffectiveStyle(), c.Use.Style);
        EXPECT_EQ(glyphs.GetStyleSerial() - before, c.Use.Serial);
        // The listeners must hear of each step of the serial exactly once, so both counts are held
        // to the same number.
        EXPECT_EQ(game.Broadcasts - broadcastsBefore, c.Use.Serial);
        // No row disconnects a pad, so the device in use is present at the end of each.
        EXPECT_TRUE(glyphs.IsPresent());
    }
}

// Settings changes and style changes share one serial: 1 for the icons, 2 for the mouse
// sensitivity, 3 for the first pad press and 4 for the icons set back to 0.
TEST_F(ButtonGlyphSubsystemTest, EveryChangeOfTheSettingsMovesTheSerialOnceWhateverItChanges)
{
    // Keyboard in use: the pad icons do not change its style, the change counts all the same.
    SetControllerIcons(3);
    EXPECT_EQ(Glyphs.GetEffectiveStyle(), Keyboard);
    EXPECT_EQ(Glyphs.GetStyleSerial(), 1);
    Game.ChangeControls([](FControlSettings& controls) { controls.MouseSensitivity = 9; });
    EXPECT_EQ(Glyphs.GetStyleSerial(), 2);

    // With a pad in use the same setting changes the style: still one step per change.
    Feed({Press("Gamepad_FaceButton_Bottom", XboxPad)});
    // The icons value 3 from the start of the test shows only now that a gamepad is in use: the
    // Xbox pad is drawn as Nintendo.
    EXPECT_EQ(Glyphs.GetEffectiveStyle(), Nintendo);
    EXPECT_EQ(Glyphs.GetStyleSerial(), 3);
    SetControllerIcons(0);
    EXPECT_EQ(Glyphs.GetEffectiveStyle(), Xbox);
    // 4 and not 5: the change of the setting and the move from Nintendo to Xbox that it causes are
    // one step.
    EXPECT_EQ(Glyphs.GetStyleSerial(), 4);
    EXPECT_EQ(Broadcasts, 4);
    // The game's own reports of its camera are not the player's changes.
    Game.Settings.BattleSpeedChanged(static_cast<std::uint8_t>(Game.Settings.GetSettings().BattleSpeed + 1));
    // The reported speed was the current one plus 1, so the value did differ; the serial stays
    // because of the kind of change, not for want of one.
    EXPECT_EQ(Glyphs.GetStyleSerial(), 4);
}

TEST_F(ButtonGlyphSubsystemTest, TheSettingsHandlerCountsEachChangeAndTellsTheListeners)
{
    // Called directly with no setting changed, which shows that the handler counts without
    // comparing any values.
    Glyphs.CountSettingsChange();
    EXPECT_EQ(Glyphs.GetStyleSerial(), 1);
    EXPECT_EQ(Broadcasts, 1);
    // The handler is the one on the settings' event: a change of the settings counts the same way.
    Game.ChangeControls([](FControlSettings& controls) { controls.MouseSensitivity = 7; });
    EXPECT_EQ(Glyphs.GetStyleSerial(), 2);
    EXPECT_EQ(Broadcasts, 2);
    // After two counted changes the style is what it was, so a moved serial does not by itself
    // mean another style.
    EXPECT_EQ(Glyphs.GetEffectiveStyle(), Keyboard);
}

// The rows run in one game, so the device in use carries over. Each row therefore feeds an event
// of its own and sets both icon fields, even to their plain values.
TEST_F(ButtonGlyphSubsystemTest, DescribesPadButtonsInTheStyleOfTheDeviceInUse)
{
    struct FCase
    {
        std::vector<FEvent> Events;
        std::uint8_t Icons;
        bool OriginalIcons;
        int PadBit;
        // The expected style, key and text. For bit 14 with the Switch pad these are Nintendo, the
        // bottom face button and "B".
        FSettingsRowItem Item;
    };
    // The touch row has Icons 3 and still expects PlayStation, as the setting is for gamepads
    // only. The last row has Icons 4 and an Xbox pad, but the original icons win over both. They
    // also change the text: bit 0 is "Create" in the touch row and "Select" in the last one.
    const FCase cases[] = {
        {{Press("E")}, 0, false, 14, {Keyboard, "E", "E"}},
        {{Press("Gamepad_FaceButton_Top", SwitchPro)},
         0,
         false,
         14,
         {Nintendo, "Gamepad_FaceButton_Bottom", "B"}},
        {{Press("Gamepad_FaceButton_Top", SwitchPro)}, 1, false, 3, {Xbox, "Gamepad_Special_Right", "Menu"}},
        {{Tap}, 3, false, 0, {PlayStation, "Gamepad_Special_Left", "Create"}},
        {{Press("Gamepad_FaceButton_Top", Deck)}, 0, false, 8, {SteamDeck, "Gamepad_LeftTrigger", "L2"}},
        // Original icons: the PlayStation's names whatever is in use.
        {{Press("E")}, 0, true, 3, {PlayStation, "Gamepad_Special_Right", "Start"}},
        {{Press("Gamepad_FaceButton_Top", XboxPad)},
         4,
         true,
         0,
         {PlayStation, "Gamepad_Special_Left", "Select"}},
    };
    for (const FCase& c : cases)
    {
        Game.ChangeControls(
            [&](FControlSettings& controls)
            {
                controls.PadIcons = c.Icons;
                controls.OriginalButtonIcons = c.OriginalIcons;
            });
        Feed(c.Events);
        const IButtonGlyphs& glyphs = Glyphs;
        EXPECT_EQ(glyphs.GetPadButtonGlyph(c.PadBit), c.Item) << "pad bit " << c.PadBit;
    }
}

TEST_F(ButtonGlyphSubsystemTest, LosesTheDeviceWhenTheGamepadInUseDisconnects)
{
    FInputDeviceMapper& mapper = Game.Application->DeviceMapper;
    Feed({Press("Gamepad_FaceButton_Bottom", DualSense)});
    // The mapper broadcasts only when the state flips. The pad was connected by the fixture, so
    // the subsystem does hear of this and has to tell it from the pad in use.
    mapper.MapDevice(XboxPad, 0, false); // another pad
    EXPECT_TRUE(Glyphs.IsPresent());
    mapper.MapDevice(DualSense, 0, false);
    EXPECT_FALSE(Glyphs.IsPresent());
    EXPECT_TRUE(Glyphs.IsGamepadInUse()); // the glyphs stay until another device is used
    // Still the 1 from the pad press: losing the device is no change of style.
    EXPECT_EQ(Glyphs.GetStyleSerial(), 1);
    // This pad was disconnected above, so the call is a real change. The pad that restores the
    // presence need not be the one that was lost.
    mapper.MapDevice(XboxPad, 0, true); // any device's connection
    EXPECT_TRUE(Glyphs.IsPresent());

    // Connected again first, since a second disconnection in a row would broadcast nothing.
    mapper.MapDevice(DualSense, 0, true);
    mapper.MapDevice(DualSense, 0, false);
    EXPECT_FALSE(Glyphs.IsPresent());
    Feed({Press("SpaceBar")}); // any use
    EXPECT_TRUE(Glyphs.IsPresent());
    // The last gamepad's going does not take the keyboard away.
    mapper.MapDevice(DualSense, 0, true);
    // The space bar has put the keyboard in use, while the DualSense is still the last gamepad.
    // Its going must be judged by what is in use, not by the remembered id.
    mapper.MapDevice(DualSense, 0, false);
    EXPECT_TRUE(Glyphs.IsPresent());
    // Nor does the going of the touch screen's last pad.
    Feed({Press("Gamepad_FaceButton_Bottom", XboxPad), Tap});
    // This pad was connected again earlier in the test, so its going is broadcast.
    mapper.MapDevice(XboxPad, 0, false);
    EXPECT_TRUE(Glyphs.IsPresent());
}

// The pad ports take port 2's gamepad away before the default pre-processors see it.
TEST_F(ButtonGlyphSubsystemTest, SeesOnlyWhatThePadPortsLeave)
{
    struct FTakesEverything final : IInputPreprocessor
    {
        // Only key presses are taken; the other handlers keep the interface's default and let
        // events pass.
        bool HandleKeyDown(std::string_view, std::int32_t, bool) override { return true; }
    } portTwo;
    // Type 5 sorts before the default 6, so this one is asked first although the subsystem's own
    // pre-processor has been in the chain since Init.
    Game.Application->Preprocessors.Register(portTwo, PadPortsPreprocessorType);
    // Sent to the chain directly, because Feed would report a consumed event as a failure.
    EXPECT_TRUE(Game.Application->Preprocessors.KeyDown("Gamepad_FaceButton_Bottom", DualSense, false));
    EXPECT_FALSE(Glyphs.IsGamepadInUse());
    // The chain keeps a plain pointer and `portTwo` ends with this function, before the fixture
    // and its application do.
    Game.Application->Preprocessors.Unregister(portTwo);
}

TEST_F(ButtonGlyphSubsystemTest, AtItsEndLeavesTheChainTheSettingsAndTheDeviceMapper)
{
    Feed({Press("Gamepad_FaceButton_Bottom", DualSense)});
    Game.Instance.Shutdown();
    // The device-use object is still there after Shutdown and only its Owner is cleared, so the
    // test may look into it.
    EXPECT_EQ(Glyphs.DeviceUse->Owner, nullptr);
    // Any of these five would have moved the device in use or the style before Shutdown.
    Feed({Press("SpaceBar"), Tap, Axis("Gamepad_LeftX", XboxPad, 1.0f), Click(), WheelTurn});
    // Goes past the chain to the subsystem itself: having left the chain is not enough, it must
    // also ignore a use reported directly.
    Glyphs.NoteKeyUse("SpaceBar", Keys);
    // With its listeners still in place, this would take the presence away and the settings change
    // after it would move the serial.
    Game.Application->DeviceMapper.MapDevice(DualSense, 0, false);
    SetControllerIcons(4);
    EXPECT_TRUE(Glyphs.IsGamepadInUse());
    EXPECT_TRUE(Glyphs.IsPresent());
    EXPECT_EQ(Glyphs.FamilyInUse, PlayStation);
    // The one step is from the pad press before Shutdown.
    EXPECT_EQ(Glyphs.GetStyleSerial(), 1);
    EXPECT_EQ(Broadcasts, 1);
}

TEST(ButtonGlyphSubsystemAloneTest, WithoutAnApplicationRegistersNothingAndStillDescribesButtons)
{
    FInputGame game;
    // The application has to go before Init, so that FInputApplication::Get answers null when the
    // subsystem starts.
    game.Application.reset();
    UButtonGlyphSubsystem& glyphs = game.Instance.AddSubsystem<UButtonGlyphSubsystem>();
    game.Instance.Init();
    EXPECT_EQ(glyphs.DeviceUse, nullptr);
    // With no application even a use reported directly is not taken, so the keyboard stays in use.
    glyphs.NoteKeyUse("Gamepad_FaceButton_Bottom", 0);
    EXPECT_FALSE(glyphs.IsGamepadInUse());
    EXPECT_EQ(glyphs.GetPadButtonGlyph(14), (FSettingsRowItem{Keyboard, "E", "E"}));
    game.Instance.Shutdown();
}

TEST(ButtonGlyphSubsystemAloneTest, AnApplicationThatWentFirstIsNotTouchedAtTheEnd)
{
    FInputGame game;
    UButtonGlyphSubsystem& glyphs = game.Instance.AddSubsystem<UButtonGlyphSubsystem>();
    game.Instance.Init();
    // Its destructor clears the current pointer, which lets `later` become the application that
    // Get answers.
    game.Application.reset();
    FInputApplication later; // a later application holds nothing of the subsystem's
    int calls = 0;
    // Handle ids start at 1 in each delegate, so a handle from the first application's mapper may
    // equal this listener's. Used on the later mapper at Shutdown it would remove this listener,
    // and `calls` would stay 0.
    later.DeviceMapper.OnConnectionChange([&](std::int32_t, bool) { ++calls; });
    game.Instance.Shutdown();
    // Device 0 is unknown to this mapper, so its first connection is a change and is broadcast.
    later.DeviceMapper.MapDevice(0, 0, true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(glyphs.DeviceUse->Owner, nullptr);
}

TEST(ButtonGlyphSubsystemAloneTest, WithoutSettingsDescribesTheDefaultBindings)
{
    // Declared before the instance, so it is the current application when Init runs and is
    // destroyed after the instance.
    FInputApplication application;
    Platform::UGameInstance instance;
    UButtonGlyphSubsystem& glyphs = instance.AddSubsystem<UButtonGlyphSubsystem>();
    instance.Init();
    // Id 3 is neither allocated nor mapped here; setting the name creates the record, and the
    // expected PlayStation family rests on that name.
    application.DeviceMapper.SetDeviceName(3, "DualShock 4");
    application.Preprocessors.KeyDown("Gamepad_FaceButton_Right", 3, false);
    EXPECT_EQ(glyphs.GetEffectiveStyle(), PlayStation);
    // This instance has no settings subsystem, so the button's description has to come without
    // one.
    EXPECT_EQ(glyphs.GetPadButtonGlyph(13),
              (FSettingsRowItem{PlayStation, "Gamepad_FaceButton_Right", "Circle"}));
}

// A subsystem that needs the glyphs finds them initialised, whatever order the instance has them in.
class UGlyphUser final : public Platform::UGameInstanceSubsystem
{
  public:
    void Initialize(Platform::FSubsystemCollectionBase& collection) override
    {
        Glyphs = DependOnButtonGlyphSubsystem(collection);
        // Taken during Initialize, as the glyphs must be ready at this moment and not merely once
        // Init has finished.
        Registered = Glyphs && Glyphs->DeviceUse && Glyphs->DeviceUse->Owner == Glyphs;
    }
    UButtonGlyphSubsystem* Glyphs = nullptr;
    bool Registered = false;
};

TEST(ButtonGlyphSubsystemAloneTest, IsInitialisedFirstForWhoeverDependsOnIt)
{
    FInputGame game;
    // The user is added before the glyphs, so going by the order of adding would initialise it too
    // early; its call to DependOnButtonGlyphSubsystem has to bring the glyphs forward.
    UGlyphUser& user = game.Instance.AddSubsystem<UGlyphUser>();
    UButtonGlyphSubsystem& glyphs = game.Instance.AddSubsystem<UButtonGlyphSubsystem>();
    game.Instance.Init();
    EXPECT_EQ(user.Glyphs, &glyphs);
    EXPECT_TRUE(user.Registered);

    Platform::UGameInstance empty;
    // An instance that was never given the subsystem answers null, so callers have to check.
    EXPECT_EQ(GetButtonGlyphSubsystem(empty), nullptr);
}

} // namespace
} // namespace Varnoth
