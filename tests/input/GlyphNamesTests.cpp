// Display names of keys and gamepad buttons in each glyph style, the described pad button, the style the
// setting and the device give, the face buttons' numbers, the family a device's name suggests, and the
// pad button of a menu button mask.

#include "core/input/GlyphNames.h"

#include "core/input/ControlSettings.h"
#include "core/input/PadQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Varnoth
{
namespace
{

constexpr EGlyphStyle Keyboard = EGlyphStyle::Keyboard;
constexpr EGlyphStyle Xbox = EGlyphStyle::Xbox;
constexpr EGlyphStyle PlayStation = EGlyphStyle::PlayStation;
constexpr EGlyphStyle Nintendo = EGlyphStyle::Nintendo;
constexpr EGlyphStyle SteamDeck = EGlyphStyle::SteamDeck;
// The order here is the column order of FGamepadNames::Names, so a style added or moved in one
// needs the same change in the other. Keyboard is left out because that style shows gamepad keys
// under their engine names.
constexpr std::array<EGlyphStyle, 4> GamepadStyles = {Xbox, PlayStation, Nintendo, SteamDeck};

// Each gamepad key with its names in the Xbox, PlayStation, Nintendo and Steam Deck styles.
struct FGamepadNames
{
    // The engine's key name without a minus; the test that walks the table puts the minus in front
    // itself.
    std::string_view Key;
    // Names[i] is the text expected under GamepadStyles[i].
    std::array<std::string_view, 4> Names;
};

// The first four rows must stay the face buttons in the order bottom, right, left, top: the
// numbering test below reads row 0 as button 1 up to row 3 as button 4. A trigger and its axis
// share their names, as do the X, Y and 2D keys of a stick, so several keys can give the same
// text.
constexpr FGamepadNames GamepadNames[] = {
    {"Gamepad_FaceButton_Bottom", {"A", "Cross", "B", "A"}},
    {"Gamepad_FaceButton_Right", {"B", "Circle", "A", "B"}},
    {"Gamepad_FaceButton_Left", {"X", "Square", "Y", "X"}},
    {"Gamepad_FaceButton_Top", {"Y", "Triangle", "X", "Y"}},
    {"Gamepad_LeftShoulder", {"LB", "L1", "L", "L1"}},
    {"Gamepad_RightShoulder", {"RB", "R1", "R", "R1"}},
    {"Gamepad_LeftTrigger", {"LT", "L2", "ZL", "L2"}},
    {"Gamepad_RightTrigger", {"RT", "R2", "ZR", "R2"}},
    {"Gamepad_LeftTriggerAxis", {"LT", "L2", "ZL", "L2"}},
    {"Gamepad_RightTriggerAxis", {"RT", "R2", "ZR", "R2"}},
    {"Gamepad_Special_Left", {"View", "Create", "Minus", "View"}},
    {"Gamepad_Special_Right", {"Menu", "Options", "Plus", "Menu"}},
    {"Gamepad_LeftThumbstick", {"LS", "L3", "LS", "L3"}},
    {"Gamepad_RightThumbstick", {"RS", "R3", "RS", "R3"}},
    {"Gamepad_LeftX", {"LeftStick", "LeftStick", "LeftStick", "LeftStick"}},
    {"Gamepad_LeftY", {"LeftStick", "LeftStick", "LeftStick", "LeftStick"}},
    {"Gamepad_Left2D", {"LeftStick", "LeftStick", "LeftStick", "LeftStick"}},
    {"Gamepad_RightX", {"RightStick", "RightStick", "RightStick", "RightStick"}},
    {"Gamepad_RightY", {"RightStick", "RightStick", "RightStick", "RightStick"}},
    {"Gamepad_Right2D", {"RightStick", "RightStick", "RightStick", "RightStick"}},
    {"Gamepad_Auxiliary_C", {"C", "C", "C", "C"}},
    {"Gamepad_Auxiliary_Z", {"Z", "Z", "Z", "Z"}},
};

// Runs 22 rows by 4 styles, each with and without the minus, which makes 176 comparisons.
TEST(GlyphNamesTest, NamesEveryGamepadKeyInEachGamepadStyleWithOrWithoutItsMinus)
{
    for (const FGamepadNames& row : GamepadNames)
        for (std::size_t column = 0; column < GamepadStyles.size(); ++column)
        {
            // Counted from 1, so "style 1" in a failure is Xbox and "style 4" is SteamDeck, the
            // same numbers the setting uses for them in the settings test below.
            SCOPED_TRACE(testing::Message() << row.Key << " style " << column + 1);
            EXPECT_EQ(KeyDisplayName(GamepadStyles[column], row.Key), row.Names[column]);
            // The minus marks the negative half of an axis in a binding and must not change the
            // shown text.
            EXPECT_EQ(KeyDisplayName(GamepadStyles[column], "-" + std::string(row.Key)), row.Names[column]);
        }
}

TEST(GlyphNamesTest, NamesKeysByTheStyleTheyAreShownIn)
{
    struct FCase
    {
        EGlyphStyle Style;
        std::string_view Key;
        std::string_view Text;
    };
    // Two steps are visible in these rows: one leading minus goes first, then the style's own
    // table or prefix rule applies. "--Gamepad_LeftY" loses one minus and becomes
    // "-Gamepad_LeftY", which no longer begins with "Gamepad_" and so is shown as it is. In a name
    // joined by '+', only the prefix at the very start is cut, so the second "Gamepad_" stays.
    const FCase cases[] = {
        // The keyboard's own names, the minus of an axis dropped.
        {Keyboard, "One", "1"},
        {Keyboard, "Two", "2"},
        {Keyboard, "Three", "3"},
        {Keyboard, "Four", "4"},
        {Keyboard, "Five", "5"},
        {Keyboard, "Six", "6"},
        {Keyboard, "Seven", "7"},
        {Keyboard, "Eight", "8"},
        {Keyboard, "Nine", "9"},
        {Keyboard, "Zero", "0"},
        {Keyboard, "BackSpace", "Backspace"},
        {Keyboard, "SpaceBar", "Space"},
        {Keyboard, "LeftMouseButton", "MouseLeft"},
        {Keyboard, "RightMouseButton", "MouseRight"},
        {Keyboard, "MiddleMouseButton", "MouseMiddle"},
        {Keyboard, "MouseX", "Mouse"},
        {Keyboard, "-MouseY", "Mouse"},
        {Keyboard, "-MouseWheelAxis", "MouseWheel"},
        {Keyboard, "Escape", "Esc"},
        // Other keys show as they are named; a gamepad key keeps its prefix on a key cap.
        {Keyboard, "F5", "F5"},
        {Keyboard, "Gamepad_FaceButton_Bottom", "Gamepad_FaceButton_Bottom"},
        {Keyboard, "-Gamepad_RightY", "Gamepad_RightY"},
        // The gamepad styles name other gamepad keys without "Gamepad_" and leave keyboard keys alone.
        {Xbox, "Gamepad_DPad_Up", "DPad_Up"},
        {PlayStation, "-Gamepad_LeftStick_Down", "LeftStick_Down"},
        {Nintendo, "SpaceBar", "SpaceBar"},
        {SteamDeck, "One", "One"},
        // The prefix alone is a name, not a prefix; only one minus is dropped; case matters.
        {Xbox, "Gamepad_", "Gamepad_"},
        {Xbox, "-Gamepad_", "Gamepad_"},
        {PlayStation, "--Gamepad_LeftY", "-Gamepad_LeftY"},
        {PlayStation, "gamepad_faceButton_bottom", "gamepad_faceButton_bottom"},
        {Keyboard, "spacebar", "spacebar"},
        // Names the player wrote into the settings file: shown by their text.
        {Keyboard, "", ""},
        {Xbox, "-", ""},
        {Keyboard, "Left|Right", "Left|Right"},
        {Nintendo, "Gamepad_FaceButton_Bottom+Gamepad_FaceButton_Top",
         "FaceButton_Bottom+Gamepad_FaceButton_Top"},
        {SteamDeck, "Gamepad_Ünïcode", "Ünïcode"},
    };
    for (const FCase& c : cases)
    {
        // A scoped enum does not turn into a number by itself, hence the cast for the message.
        SCOPED_TRACE(testing::Message() << "style " << int(c.Style) << " key " << c.Key);
        EXPECT_EQ(KeyDisplayName(c.Style, c.Key), c.Text);
    }
}

TEST(GlyphNamesTest, ShowsALongOrUnknownNameByItsTextInEveryStyleAndAnUnknownStyleAsTheKeyboard)
{
    // 1 << 20 is 1,048,576 characters, far beyond any real key name; the text must come back
    // whole, not cut.
    const std::string longName(1 << 20, 'Q');
    const std::string longPadName = "-Gamepad_" + longName;
    for (const EGlyphStyle style : {Keyboard, Xbox, PlayStation, Nintendo, SteamDeck})
    {
        EXPECT_EQ(KeyDisplayName(style, longName), longName);
        // The Keyboard style drops only the minus, so substr(1) leaves "Gamepad_QQQ..."; the other
        // four styles drop the prefix as well and leave just the letters.
        EXPECT_EQ(KeyDisplayName(style, longPadName), style == Keyboard ? longPadName.substr(1) : longName);
    }
    // A style number that names no style (a stray byte) draws key caps, and has no face buttons.
    const auto stray = static_cast<EGlyphStyle>(200);
    EXPECT_EQ(KeyDisplayName(stray, "SpaceBar"), "Space");
    EXPECT_EQ(KeyDisplayName(stray, "Gamepad_FaceButton_Bottom"), "Gamepad_FaceButton_Bottom");
    // "A" names a face button in the Xbox, Nintendo and SteamDeck styles, so the 0 here comes from
    // the style and not from the name.
    EXPECT_EQ(LookupGlyphName(stray, "A"), 0);
}

// LookupGlyphName gives 1 for the bottom button, 2 for the right, 3 for the left, 4 for the top
// and 0 for a name that is no face button in that style. The number stands for a position, not a
// letter.
TEST(GlyphNamesTest, NumbersTheFaceButtonsByTheirNameInTheStyle)
{
    EXPECT_EQ(LookupGlyphName(PlayStation, "Circle"), 2);
    // "B" is the bottom button in the Nintendo style and so gives 1, while the same name in the
    // Xbox style is the right one and gives 2.
    EXPECT_EQ(LookupGlyphName(Nintendo, "B"), 1);
    EXPECT_EQ(LookupGlyphName(Xbox, "Cross"), 0);
    // Every face button's display name leads back to its number, in each gamepad style.
    for (std::size_t face = 0; face < 4; ++face)
        for (std::size_t column = 0; column < GamepadStyles.size(); ++column)
            EXPECT_EQ(LookupGlyphName(GamepadStyles[column], GamepadNames[face].Names[column]),
                      static_cast<int>(face) + 1)
                << GamepadNames[face].Key << " style " << column + 1;
    // Names of other buttons, names in the wrong case, engine key names and the keyboard: none.
    for (const std::string_view name : {"LB", "L1", "circle", "a", "", "Gamepad_FaceButton_Bottom", "Y "})
        for (const EGlyphStyle style : GamepadStyles)
            EXPECT_EQ(LookupGlyphName(style, name), 0) << name;
    // The Keyboard style has no face buttons, even for names that another style would accept.
    for (const std::string_view name : {"A", "B", "X", "Y", "Cross"})
        EXPECT_EQ(LookupGlyphName(Keyboard, name), 0) << name;
}

TEST(GlyphNamesTest, TakesTheSettingsStyleWhenItNamesOneElseTheFamily)
{
    struct FCase
    {
        std::uint8_t Setting;
        EGlyphStyle Family;
        EGlyphStyle Style;
    };
    // Settings 1 to 4 pick Xbox, PlayStation, Nintendo and SteamDeck whatever the device is: 3
    // with a PlayStation pad still gives Nintendo. 0 follows the device's family, and so do
    // numbers past the last style, such as 5 and 255.
    const FCase cases[] = {
        {0, Keyboard, Keyboard},  {0, PlayStation, PlayStation}, {0, SteamDeck, SteamDeck},
        {1, PlayStation, Xbox},   {2, Xbox, PlayStation},        {3, PlayStation, Nintendo},
        {4, Keyboard, SteamDeck}, {5, Nintendo, Nintendo},       {255, Xbox, Xbox},
    };
    // The setting is a std::uint8_t, which a stream would print as a character, so the message
    // casts it to int.
    for (const FCase& c : cases)
        EXPECT_EQ(EffectiveGlyphStyle(c.Setting, c.Family), c.Style)
            << "setting " << int(c.Setting) << " family " << int(c.Family);
}

TEST(GlyphNamesTest, TellsTheControllerFamilyFromTheDevicesName)
{
    struct FCase
    {
        bool Gamepad;
        std::string_view Name;
        EGlyphStyle Family;
    };
    // Without a gamepad the name is ignored and the result is Keyboard. Otherwise known words are
    // looked for anywhere in the name and in either case, and a name with none of them gives Xbox.
    // When words of two families occur, order decides: "ps4 pad in switch mode" is PlayStation
    // before Nintendo, and "Steam Virtual Gamepad for Nintendo" is Nintendo before SteamDeck. The
    // hyphen in "pro-controller" stops it from matching. The "P\0S4" view states its length of 4
    // because a plain literal would end at the zero byte.
    const FCase cases[] = {
        {false, "DualSense Wireless Controller", Keyboard},
        {false, "", Keyboard},
        {true, "", Xbox},
        {true, "Generic USB Joystick", Xbox},
        {true, "Xbox Wireless Controller", Xbox},
        {true, "Sony DUALSENSE", PlayStation},
        {true, "DualShock 4", PlayStation},
        {true, "PLAYSTATION(R)3 Controller", PlayStation},
        {true, "PS5 pad", PlayStation},
        {true, "Nintendo Switch Pro Controller", Nintendo},
        {true, "Joy-Con (L)", Nintendo},
        {true, "JoyCon pair", Nintendo},
        {true, "Wireless PRO CONTROLLER", Nintendo},
        {true, "ps4 pad in switch mode", PlayStation},
        {true, "Steam Deck", SteamDeck},
        {true, "Valve STEAM Controller", SteamDeck},
        {true, "Steam Virtual Gamepad for Nintendo", Nintendo},
        {true, "pro-controller", Xbox},
        {true, std::string_view("P\0S4", 4), Xbox},
        {true, "\xff\xfeps3\x80", PlayStation},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ControllerFamilyFromName(c.Gamepad, c.Name), c.Family) << c.Name;
}

// GoogleTest builds a new fixture object for each test, so a test starts with untouched default
// controls.
class DescribePadButtonTest : public testing::Test
{
  protected:
    FControlSettings Usa = MakeDefaultControls(ButtonLayoutUsa);
};

// DescribePadButton goes from a pad bit to the action it stands for, then takes the first key in
// that action's list of the kind the style shows: a keyboard key for Keyboard, a gamepad key for
// the other styles. The item holds the style, the bound name as written and its display text.
TEST_F(DescribePadButtonTest, DescribesThePlayersBindingOfTheKindTheStyleShows)
{
    // A copy, so that the table below can refer to both the default and the rebound controls.
    FControlSettings rebound = Usa;
    // Two gamepad keys stand before the keyboard key. The gamepad styles must stop at the first,
    // while Keyboard must pass over both and find "T".
    rebound.Keys[ActionNumber(EControlAction::Triangle)] = {"-Gamepad_RightY", "Gamepad_FaceButton_Top", "T"};
    // R2 keeps a gamepad key only and L2, on the next line, a name that counts as a keyboard key,
    // so pad bits 9 and 8 each lack a binding of the other kind.
    rebound.Keys[ActionNumber(EControlAction::R2)] = {"Gamepad_Auxiliary_Q"};
    rebound.Keys[ActionNumber(EControlAction::L2)] = {"NoSuchKey"};
    struct FCase
    {
        // A reference, so the controls named in a row have to outlive the table; here they are the
        // fixture's member and the local copy.
        const FControlSettings& Controls;
        int PadBit;
        EGlyphStyle Style;
        FSettingsRowItem Item;
    };
    // Pad bits 1 and 2 lie in the range of 0 to 15 but stand for no action, and 16 and -1 lie
    // outside it. All four still give an item with the requested style, an empty name and an empty
    // text, not a failure.
    const FCase cases[] = {
        {Usa, 14, Keyboard, {Keyboard, "E", "E"}},
        {Usa, 14, Xbox, {Xbox, "Gamepad_FaceButton_Bottom", "A"}},
        {Usa, 14, PlayStation, {PlayStation, "Gamepad_FaceButton_Bottom", "Cross"}},
        {Usa, 14, Nintendo, {Nintendo, "Gamepad_FaceButton_Bottom", "B"}},
        {Usa, 3, Xbox, {Xbox, "Gamepad_Special_Right", "Menu"}},
        {Usa, 0, PlayStation, {PlayStation, "Gamepad_Special_Left", "Create"}},
        {Usa, 0, Keyboard, {Keyboard, "BackSpace", "Backspace"}},
        {Usa, 4, SteamDeck, {SteamDeck, "Gamepad_DPad_Up", "DPad_Up"}},
        {Usa, 8, Keyboard, {Keyboard, "One", "1"}},
        // The first binding of the kind, "-" kept in the name but not in the text.
        {rebound, 12, Nintendo, {Nintendo, "-Gamepad_RightY", "RightStick"}},
        {rebound, 12, Keyboard, {Keyboard, "T", "T"}},
        // A name the engine has no key of is still shown by its text.
        {rebound, 9, Xbox, {Xbox, "Gamepad_Auxiliary_Q", "Auxiliary_Q"}},
        {rebound, 8, Keyboard, {Keyboard, "NoSuchKey", "NoSuchKey"}},
        // No binding of the kind, and pad bits that stand for no action.
        {rebound, 9, Keyboard, {Keyboard, "", ""}},
        {rebound, 8, PlayStation, {PlayStation, "", ""}},
        {Usa, 1, Xbox, {Xbox, "", ""}},
        {Usa, 2, Keyboard, {Keyboard, "", ""}},
        {Usa, 16, Xbox, {Xbox, "", ""}},
        {Usa, -1, PlayStation, {PlayStation, "", ""}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pad bit " << c.PadBit << " style " << int(c.Style));
        EXPECT_EQ(DescribePadButton(c.PadBit, c.Controls, c.Style), c.Item);
    }
}

TEST_F(DescribePadButtonTest, WithOriginalIconsDescribesTheLayoutsDefaultsAsThePlayStationDoes)
{
    // The player's own bindings and the style asked for no longer matter.
    auto original = [](std::uint8_t layout)
    {
        // Each action is bound to "K" and "Gamepad_DPad_Right". No row below expects either name,
        // so a lookup that still used these bindings would fail on each row.
        FControlSettings controls;
        controls.ButtonLayout = layout;
        controls.OriginalButtonIcons = true;
        for (FKeyList& keys : controls.Keys)
            keys = {"K", "Gamepad_DPad_Right"};
        return controls;
    };
    const FControlSettings usa = original(ButtonLayoutUsa);
    const FControlSettings circle = original(ButtonLayoutCircleConfirms);
    const FControlSettings japan = original(ButtonLayoutJapan);
    // 7 is no known layout; its row expects the same as the USA layout, the bottom button for pad
    // bit 14.
    const FControlSettings unknownLayout = original(7);
    struct FCase
    {
        const FControlSettings& Controls;
        int PadBit;
        FSettingsRowItem Item;
    };
    // Pad bit 14 is the bottom button in the USA layout but the right one in the circle layout,
    // where bit 13 takes the bottom instead. Start and Select keep their own words here, although
    // KeyDisplayName calls the same two keys "Options" and "Create" in the PlayStation style.
    const FCase cases[] = {
        {usa, 3, {PlayStation, "Gamepad_Special_Right", "Start"}},
        {usa, 0, {PlayStation, "Gamepad_Special_Left", "Select"}},
        {usa, 14, {PlayStation, "Gamepad_FaceButton_Bottom", "Cross"}},
        {usa, 7, {PlayStation, "Gamepad_DPad_Left", "DPad_Left"}},
        {circle, 14, {PlayStation, "Gamepad_FaceButton_Right", "Circle"}},
        {circle, 13, {PlayStation, "Gamepad_FaceButton_Bottom", "Cross"}},
        {japan, 12, {PlayStation, "Gamepad_FaceButton_Left", "Square"}},
        {japan, 3, {PlayStation, "Gamepad_Special_Right", "Start"}},
        {unknownLayout, 14, {PlayStation, "Gamepad_FaceButton_Bottom", "Cross"}},
        {usa, 1, {PlayStation, "", ""}},
    };
    // PlayStation is left out of the styles asked for, because the result is PlayStation anyway
    // and would not show that the argument was ignored.
    for (const FCase& c : cases)
        for (const EGlyphStyle style : {Keyboard, Xbox, Nintendo, SteamDeck})
        {
            SCOPED_TRACE(testing::Message() << "layout " << int(c.Controls.ButtonLayout) << " pad bit "
                                            << c.PadBit << " style " << int(style));
            EXPECT_EQ(DescribePadButton(c.PadBit, c.Controls, style), c.Item);
        }
}

TEST(ButtonIndexOfMaskTest, FindsThePadButtonOfAMenuButtonBit)
{
    struct FCase
    {
        std::uint16_t Mask;
        bool FaceSwap;
        int Index;
    };
    // The index is the button's bit in the pad sample. With the face swap, Cross moves from 14 to
    // 13 and Triangle from 12 to 15, while the other buttons stay. Of several bits the lowest
    // index wins, so R1 with Start gives 3. An empty mask gives 0, the same as Select, so a caller
    // that must tell them apart has to test the mask first.
    const FCase cases[] = {
        {GameButtons::Start, false, 3},
        {GameButtons::Select, true, 0},
        {GameButtons::L2, false, 8},
        {GameButtons::Left, true, 7},
        {GameButtons::Cross, false, 14},
        {GameButtons::Cross, true, 13},
        {GameButtons::Triangle, false, 12},
        {GameButtons::Triangle, true, 15},
        // Several bits: the first pad button in the sample's order.
        {GameButtons::R1 | GameButtons::Start, false, 3},
        {GameButtons::Cross | GameButtons::Circle, false, 13},
        {0xFFFF, true, 0},
        // None.
        {0, false, 0},
        {0, true, 0},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ButtonIndexOfMask(c.Mask, c.FaceSwap), c.Index)
            << std::hex << "mask " << c.Mask << " swap " << c.FaceSwap;
}

// The index undoes the pad queue's own conversion of a held button into the game's pad word.
TEST(ButtonIndexOfMaskTest, LeadsEveryHeldButtonOfThePadQueueBackToItsSampleBit)
{
    // Two swap settings by 16 sample bits; the queue and the lookup must be given the same swap,
    // or the face buttons come back exchanged.
    for (const bool swapped : {false, true})
        for (int bit = 0; bit < 16; ++bit)
        {
            // A new queue for each bit, so that no button held in an earlier round can show up in
            // the next one's Held word.
            FPadQueue queue;
            queue.FaceButtonsSwapped = swapped ? 1 : 0;
            FPadSample sample;
            sample.Buttons = static_cast<std::uint16_t>(1u << bit);
            queue.Push(sample, 0, FPadSample{});
            // Pop is dereferenced directly, which relies on the Push just above having left an
            // entry.
            EXPECT_EQ(ButtonIndexOfMask(queue.Pop()->Held, swapped), bit) << "swap " << swapped;
        }
}

} // namespace
} // namespace Varnoth
