/*
 * Pins down how key names are bound to actions: the editing tests start from MakeDefaultControls,
 * change the settings and compare whole key lists, order included. Two rules run through the
 * edits. A name belongs to one action at most, so giving it to one takes it from another, and
 * positions count within one kind of key, gamepad or other. An action number indexes both the
 * settings' lists and the UsaKeys table, so the two must keep the same order. SetKeys is also
 * checked against a slower loop over AssignKey.
 */
#include "core/input/ControlSettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

// Actions are handled as plain numbers here so that tables and loops can also pass values outside
// the range, such as -1 and 23.
constexpr int Up = ActionNumber(EControlAction::Up);
constexpr int Down = ActionNumber(EControlAction::Down);
constexpr int Cross = ActionNumber(EControlAction::Cross);
constexpr int Circle = ActionNumber(EControlAction::Circle);
constexpr int Square = ActionNumber(EControlAction::Square);
constexpr int Triangle = ActionNumber(EControlAction::Triangle);
constexpr int ViewTilt = ActionNumber(EControlAction::ViewTilt);
constexpr int ViewZoom = ActionNumber(EControlAction::ViewZoom);
constexpr int SaveState = ActionNumber(EControlAction::SaveState);
constexpr int MessageLog = ActionNumber(EControlAction::MessageLog);
// No list reaches this position, so AssignKey appends the name instead of replacing a key.
constexpr std::size_t End = std::numeric_limits<std::size_t>::max();

// The default lists of layout "usa", typed out once more as the file documents them.
const std::vector<FKeyList> UsaKeys = {
    {"W", "Up", "Gamepad_DPad_Up", "Gamepad_LeftStick_Up"},
    {"S", "Down", "Gamepad_DPad_Down", "Gamepad_LeftStick_Down"},
    {"A", "Left", "Gamepad_DPad_Left", "Gamepad_LeftStick_Left"},
    {"D", "Right", "Gamepad_DPad_Right", "Gamepad_LeftStick_Right"},
    {"E", "Enter", "Gamepad_FaceButton_Bottom"},
    {"Q", "Escape", "Gamepad_FaceButton_Right"},
    {"F", "Gamepad_FaceButton_Left"},
    {"SpaceBar", "Gamepad_FaceButton_Top"},
    {"Tab", "Gamepad_LeftShoulder"},
    {"R", "Gamepad_RightShoulder"},
    {"One", "Gamepad_LeftTrigger"},
    {"Four", "Gamepad_RightTrigger"},
    {"P", "Gamepad_Special_Right"},
    {"BackSpace", "Gamepad_Special_Left"},
    {"MouseX", "Gamepad_RightX"},
    {},
    {"MouseWheelAxis", "-Gamepad_RightY"},
    {"MiddleMouseButton", "Gamepad_RightThumbstick"},
    {"F5"},
    {"F9"},
    {"F7"},
    {"F6"},
    {"L", "Gamepad_LeftThumbstick"},
};

// Returns a copy, so a list taken before an edit can still be compared after it. The index is not
// checked: action must lie between 0 and ControlActionCount - 1, and -1 would become a huge index.
FKeyList Keys(const FControlSettings& controls, int action)
{
    return controls.Keys[static_cast<std::size_t>(action)];
}

// The settings reader's rule written the slow way: empty the list, then assign each name past the end.
void SetKeysOneByOne(FControlSettings& controls, int action, const FKeyList& names)
{
    // Without this the old keys would stay in front of the new names. Only this action is emptied;
    // other actions lose a name when AssignKey gives it to this one.
    controls.Keys[static_cast<std::size_t>(action)].clear();
    for (const std::string& name : names)
        controls.AssignKey(action, End, name);
}

TEST(DefaultControlsTest, UsaLayoutGivesTheDocumentedValuesAndLists)
{
    const FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    EXPECT_TRUE(controls.AlwaysRun);
    EXPECT_TRUE(controls.AnalogMovement);
    EXPECT_TRUE(controls.WalkIntoDoors);
    EXPECT_EQ(controls.DoorPause, 5);
    EXPECT_EQ(controls.CameraButtonsMode, 0);
    EXPECT_FALSE(controls.OriginalButtonIcons);
    EXPECT_EQ(controls.PadIcons, 0);
    EXPECT_EQ(controls.ButtonLayout, ButtonLayoutUsa);
    EXPECT_EQ(controls.MouseSensitivity, 5);
    EXPECT_EQ(controls.StickSensitivity, 5);
    EXPECT_EQ(controls.TouchMovement, 0);
    EXPECT_EQ(controls.TouchOpacity, 10);
    EXPECT_TRUE(controls.TouchVibration);
    // UsaKeys has 23 rows, one for each action. A new action needs its row at the same index, or
    // this loop reads past the end of the table.
    for (int action = 0; action < ControlActionCount; ++action)
        EXPECT_EQ(Keys(controls, action), UsaKeys[static_cast<std::size_t>(action)]) << "action " << action;
}

TEST(DefaultControlsTest, OtherLayoutsSwapTheFaceButtonsGamepadKeys)
{
    struct FCase
    {
        std::uint8_t Layout;
        int Action;
        FKeyList Keys;
    };
    // The circle-confirms layout exchanges only the gamepad keys of cross and circle. The Japan
    // layout does that too and also exchanges those of square and triangle. The keyboard keys stay
    // where they are in both.
    const FCase cases[] = {
        {ButtonLayoutCircleConfirms, Cross, {"E", "Enter", "Gamepad_FaceButton_Right"}},
        {ButtonLayoutCircleConfirms, Circle, {"Q", "Escape", "Gamepad_FaceButton_Bottom"}},
        {ButtonLayoutCircleConfirms, Square, {"F", "Gamepad_FaceButton_Left"}},
        {ButtonLayoutCircleConfirms, Triangle, {"SpaceBar", "Gamepad_FaceButton_Top"}},
        {ButtonLayoutJapan, Cross, {"E", "Enter", "Gamepad_FaceButton_Right"}},
        {ButtonLayoutJapan, Circle, {"Q", "Escape", "Gamepad_FaceButton_Bottom"}},
        {ButtonLayoutJapan, Square, {"F", "Gamepad_FaceButton_Top"}},
        {ButtonLayoutJapan, Triangle, {"SpaceBar", "Gamepad_FaceButton_Left"}},
    };
    for (const FCase& c : cases)
    {
        const FControlSettings controls = MakeDefaultControls(c.Layout);
        EXPECT_EQ(controls.ButtonLayout, c.Layout);
        EXPECT_EQ(Keys(controls, c.Action), c.Keys) << "layout " << int(c.Layout) << " action " << c.Action;
    }
    // Every other action keeps the usa lists.
    for (const std::uint8_t layout : {ButtonLayoutCircleConfirms, ButtonLayoutJapan})
    {
        const FControlSettings controls = MakeDefaultControls(layout);
        for (int action = 0; action < ControlActionCount; ++action)
        {
            // The range test works because the four face buttons have consecutive numbers, cross
            // first and triangle last. An action numbered between them would be skipped here
            // unnoticed.
            if (action >= Cross && action <= Triangle)
                continue;
            EXPECT_EQ(Keys(controls, action), UsaKeys[static_cast<std::size_t>(action)]);
        }
    }
}

TEST(DefaultControlsTest, AnUnknownLayoutIsTakenAsUsa)
{
    // 3 is the first value past the known layouts and 255 the largest a byte can hold.
    EXPECT_EQ(MakeDefaultControls(3), MakeDefaultControls(ButtonLayoutUsa));
    EXPECT_EQ(MakeDefaultControls(255), MakeDefaultControls(ButtonLayoutUsa));
}

TEST(PadBitsTest, ButtonActionsMapToSampleBitsBothWays)
{
    // Indexed by action number, with the sample bit as the value: action 4, cross, gives bit 14.
    // Checking both directions in one loop also shows that no two actions share a bit.
    const int bits[] = {4, 6, 7, 5, 14, 13, 15, 12, 10, 11, 8, 9, 3, 0};
    for (int action = 0; action < 14; ++action)
    {
        EXPECT_EQ(PadBitOfAction(action), bits[action]);
        EXPECT_EQ(ActionOfPadBit(bits[action]), action);
    }
    // Axis actions (14) and commands (17, 22) have no pad bit, and neither have numbers outside
    // the range. The result is then empty, which keeps it apart from bit 0, a real button.
    for (int action : {-1, 14, 17, 22, 23})
        EXPECT_FALSE(PadBitOfAction(action).has_value()) << action;
    for (int bit : {1, 2, 16, -1}) // L3 and R3 have no action
        EXPECT_FALSE(ActionOfPadBit(bit).has_value()) << bit;
}

TEST(KeyNamesTest, KindsAndNegation)
{
    struct FCase
    {
        const char* Name;
        bool Gamepad;
        bool Negated;
        const char* Stripped;
    };
    // A gamepad name is the exact, case-sensitive prefix followed by at least one character,
    // looked for after one leading '-' is taken off. So "--Gamepad_A" becomes "-Gamepad_A", no
    // longer starts with the prefix, and counts as an other key.
    const FCase cases[] = {
        {"W", false, false, "W"},
        {"Gamepad_A", true, false, "Gamepad_A"},
        {"-Gamepad_RightY", true, true, "Gamepad_RightY"},
        {"Gamepad_", false, false, "Gamepad_"}, // the prefix alone is not a gamepad key
        {"gamepad_A", false, false, "gamepad_A"},
        {"--Gamepad_A", false, true, "-Gamepad_A"}, // one '-' only is taken off
        {"-MouseX", false, true, "MouseX"},
        {"", false, false, ""},
        {"-", false, true, ""},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(IsGamepadKeyName(c.Name), c.Gamepad) << c.Name;
        EXPECT_EQ(KeyKindOf(c.Name), c.Gamepad ? EKeyKind::Gamepad : EKeyKind::Other) << c.Name;
        EXPECT_EQ(IsNegatedKeyName(c.Name), c.Negated) << c.Name;
        EXPECT_EQ(StripKeyNegation(c.Name), c.Stripped) << c.Name;
    }
    // The sign is ignored when keys are compared, so one axis cannot be bound twice in opposite
    // directions. Letter case still counts.
    EXPECT_TRUE(IsSameKey("-Gamepad_RightY", "Gamepad_RightY"));
    EXPECT_FALSE(IsSameKey("W", "w"));
    for (int action = 0; action < ControlActionCount; ++action)
        EXPECT_EQ(IsAxisAction(action), action >= 14 && action <= 16) << action;
}

TEST(KeyNamesTest, WhichActionsAcceptWhichNames)
{
    struct FCase
    {
        int Action;
        const char* Name;
        bool Allowed;
    };
    // A combination needs exactly two different gamepad names, neither of them negated, and an
    // action from 18 to 22. Action 17 is the last one that refuses it, and -1 and 23 lie just
    // outside the range. A lone '-' is refused because no name is left once the sign is gone.
    const FCase cases[] = {
        {Up, "W", true},
        {Up, "-MouseX", true},
        {Up, "", false},
        {Up, "-", false},
        {-1, "W", false},
        {23, "W", false},
        {Up, "Gamepad_A+Gamepad_B", false}, // combinations are for the five commands only
        {17, "Gamepad_A+Gamepad_B", false},
        {SaveState, "Gamepad_A+Gamepad_B", true},
        {MessageLog, "Gamepad_LeftShoulder+Gamepad_FaceButton_Top", true},
        {SaveState, "Gamepad_A+Gamepad_A", false},           // a key with itself
        {SaveState, "Gamepad_A+Gamepad_B+Gamepad_C", false}, // three keys
        {SaveState, "-Gamepad_A+Gamepad_B", false},
        {SaveState, "Gamepad_A+-Gamepad_B", false},
        {SaveState, "Gamepad_+Gamepad_B", false},
        {SaveState, "W+Gamepad_B", false},
        {SaveState, "Gamepad_A+", false},
        {SaveState, "+", false},
        {SaveState, "F5", true},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(IsKeyNameAllowed(c.Action, c.Name), c.Allowed) << c.Action << " " << c.Name;

    const auto combination = SplitKeyCombination("Gamepad_LeftShoulder+Gamepad_FaceButton_Top");
    ASSERT_TRUE(combination.has_value());
    EXPECT_EQ(combination->first, "Gamepad_LeftShoulder");
    EXPECT_EQ(combination->second, "Gamepad_FaceButton_Top");
    // A single name is not a combination and gives an empty result, so a caller has to test the
    // result before reading the two halves.
    EXPECT_FALSE(SplitKeyCombination("Gamepad_A").has_value());
}

TEST(SetKeysTest, ReplacesTheListAndTakesTheNamesFromOtherActions)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // W is taken from up and the d-pad key from down, while L already belonged to this action and
    // must survive its own replacement. The keys left in the other two lists keep their order.
    controls.SetKeys(MessageLog, FKeyList{"W", "Gamepad_DPad_Down", "L"});
    EXPECT_EQ(Keys(controls, MessageLog), (FKeyList{"W", "Gamepad_DPad_Down", "L"}));
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"Up", "Gamepad_DPad_Up", "Gamepad_LeftStick_Up"}));
    EXPECT_EQ(Keys(controls, Down), (FKeyList{"S", "Down", "Gamepad_LeftStick_Down"}));

    // An empty list is a valid request and leaves the action without keys; the defaults do not
    // come back.
    controls.SetKeys(Up, FKeyList{});
    EXPECT_TRUE(Keys(controls, Up).empty());
}

TEST(SetKeysTest, OneInputIsBoundToOneActionAtMost)
{
    struct FCase
    {
        const char* Title;
        // The calls run in order on one settings object, so a later call can take names from an
        // earlier one.
        std::vector<std::pair<int, FKeyList>> Calls;
        // Only the actions listed here are compared; changes to others go unnoticed.
        std::vector<std::pair<int, FKeyList>> Expected;
    };
    // In the third case the two signed forms are one key, so zoom keeps just the later
    // "-Gamepad_RightY". The tilt call then takes that as well, and zoom ends up empty because its
    // mouse wheel went with the first call. In the fourth, a refused name is passed over without
    // stopping the rest: up still gets W from between two bad names.
    const FCase cases[] = {
        {"the later action keeps a name listed under two",
         {{Cross, {"E", "Gamepad_FaceButton_Bottom"}}, {Circle, {"Q", "Gamepad_FaceButton_Bottom"}}},
         {{Cross, {"E"}}, {Circle, {"Q", "Gamepad_FaceButton_Bottom"}}}},
        {"a name listed twice keeps its last place", {{Up, {"W", "Up", "W"}}}, {{Up, {"Up", "W"}}}},
        {"the leading '-' is ignored when names are compared",
         {{ViewZoom, {"Gamepad_RightY", "-Gamepad_RightY"}}, {ViewTilt, {"-Gamepad_RightY"}}},
         {{ViewZoom, {}}, {ViewTilt, {"-Gamepad_RightY"}}}},
        {"names the action does not accept are skipped",
         {{Up, {"Gamepad_A+Gamepad_B", "W", "-"}},
          {SaveState, {"Gamepad_A+Gamepad_B", "Gamepad_C+Gamepad_C"}}},
         {{Up, {"W"}}, {SaveState, {"Gamepad_A+Gamepad_B"}}}},
        {"an action out of range changes nothing", {{23, {"W"}}, {-1, {"W"}}}, {{Up, UsaKeys[0]}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Title);
        FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
        for (const auto& [action, names] : c.Calls)
            controls.SetKeys(action, names);
        for (const auto& [action, keys] : c.Expected)
            EXPECT_EQ(Keys(controls, action), keys) << "action " << action;
    }
}

TEST(SetKeysTest, AListMayBeTheActionsOwnOrAnothers)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // The names given are the very list being replaced. If SetKeys emptied the list before it was
    // done with the names, up would lose all its keys.
    controls.SetKeys(Up, controls.Keys[Up]);
    EXPECT_EQ(Keys(controls, Up), UsaKeys[0]);
    // Here the source list shrinks during the call, since each name moved to down is taken from
    // up. Down must still receive all four.
    controls.SetKeys(Down, controls.Keys[Up]);
    EXPECT_EQ(Keys(controls, Down), UsaKeys[0]);
    EXPECT_TRUE(Keys(controls, Up).empty());
}

TEST(SetKeysTest, MatchesAssigningEachNameInTurn)
{
    // Lists drawn from a small pool of names, so that names repeat within and across lists; the names
    // are short enough to be kept inside a string object and long enough to be kept beside it.
    const std::vector<std::string> pool = {"W",
                                           "-W",
                                           "Up",
                                           "Gamepad_DPad_Up",
                                           "-Gamepad_DPad_Up",
                                           "F5",
                                           "L",
                                           "",
                                           "Gamepad_A+Gamepad_B",
                                           "Gamepad_RightX",
                                           "Gamepad_LeftStick_Down",
                                           "-Gamepad_LeftStick_Down"};
    // The fixed seed makes each run draw the same lists, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round)
    {
        // Steps through layout values 0 to 2, so the rounds start from different face button
        // lists.
        FControlSettings fast = MakeDefaultControls(static_cast<std::uint8_t>(round % 3));
        FControlSettings slow = fast;
        for (int call = 0; call < 4; ++call)
        {
            const int action = static_cast<int>(random() % ControlActionCount);
            // Makes 0 to 5 empty strings, which the loop below fills. The count goes in
            // parentheses, as it is a size and not a first element.
            FKeyList names(random() % 6);
            for (std::string& name : names)
                name = pool[random() % pool.size()];
            // Both objects carry their state through the four calls, so later lists meet bindings
            // that earlier ones have already moved. The whole settings are compared, which also
            // catches a name wrongly left in or taken from another action.
            fast.SetKeys(action, names);
            SetKeysOneByOne(slow, action, names);
            ASSERT_EQ(fast, slow) << "round " << round << " call " << call;
        }
    }
}

TEST(AssignKeyTest, ReplacesTheKeyAtItsPositionWithinItsKind)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // Position 1 is counted among gamepad keys because the new name is one. Up's list is W, Up,
    // d-pad, stick, so the key replaced sits at list index 3.
    controls.AssignKey(Up, 1, "Gamepad_A"); // the second gamepad key of up
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"W", "Up", "Gamepad_DPad_Up", "Gamepad_A"}));
    controls.AssignKey(Up, 0, "I"); // the first other key
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"I", "Up", "Gamepad_DPad_Up", "Gamepad_A"}));
    controls.AssignKey(Up, 5, "S"); // past the end: appended, and taken from down
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"I", "Up", "Gamepad_DPad_Up", "Gamepad_A", "S"}));
    EXPECT_EQ(Keys(controls, Down), (FKeyList{"Down", "Gamepad_DPad_Down", "Gamepad_LeftStick_Down"}));
    // The name has to be refused before anything is removed, or the key at the position would be
    // lost with nothing in its place.
    controls.AssignKey(Up, 0, "Gamepad_A+Gamepad_B"); // not allowed: nothing changes
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"I", "Up", "Gamepad_DPad_Up", "Gamepad_A", "S"}));
}

TEST(BindKeyTest, CapturedKeysExchangeOrMoveTheirBindings)
{
    struct FCase
    {
        const char* Title;
        int Action;
        // Counted among the keys of the same kind as Name, not over the whole list.
        std::size_t Position;
        const char* Name;
        std::vector<std::pair<int, FKeyList>> Expected;
    };
    // In the first case cross gives up its bottom button and circle receives it in the place of
    // the right button, so neither is left without a gamepad key. In the second, cross has just
    // one gamepad key, so position 1 is empty, there is nothing to hand back, and circle loses its
    // key. In the fourth, "-Gamepad_RightY" is the same key apart from the sign, so it is
    // overwritten where it stands, which turns the axis round and adds no second entry.
    const FCase cases[] = {
        {"a key of another action exchanges with the replaced key",
         Cross,
         0,
         "Gamepad_FaceButton_Right",
         {{Cross, {"E", "Enter", "Gamepad_FaceButton_Right"}},
          {Circle, {"Q", "Escape", "Gamepad_FaceButton_Bottom"}}}},
        {"into an empty slot the key leaves the other action",
         Cross,
         1,
         "Gamepad_FaceButton_Right",
         {{Cross, {"E", "Enter", "Gamepad_FaceButton_Bottom", "Gamepad_FaceButton_Right"}},
          {Circle, {"Q", "Escape"}}}},
        {"within the action the two keys change places",
         Up,
         0,
         "Up",
         {{Up, {"Up", "W", "Gamepad_DPad_Up", "Gamepad_LeftStick_Up"}}}},
        {"the action's own key into an empty slot is rewritten in place",
         ViewZoom,
         1,
         "Gamepad_RightY",
         {{ViewZoom, {"MouseWheelAxis", "Gamepad_RightY"}}}},
        {"a new key replaces the slot",
         Up,
         1,
         "I",
         {{Up, {"W", "I", "Gamepad_DPad_Up", "Gamepad_LeftStick_Up"}}}},
        {"a name not allowed changes nothing", Up, 0, "Gamepad_A+Gamepad_B", {{Up, UsaKeys[0]}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Title);
        FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
        // Unlike AssignKey, which simply takes a name away from its owner, BindKey offers the
        // replaced key to that owner.
        controls.BindKey(c.Action, c.Position, c.Name);
        for (const auto& [action, keys] : c.Expected)
            EXPECT_EQ(Keys(controls, action), keys) << "action " << action;
    }
}

TEST(BindKeyTest, AReplacedKeyThatTheOtherActionRefusesIsDropped)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // F5 is of the other kind, so the combination, which counts as a gamepad key, is at gamepad
    // position 0 and is the one replaced below.
    controls.SetKeys(SaveState, FKeyList{"F5", "Gamepad_LeftShoulder+Gamepad_FaceButton_Top"});
    // Up cannot take the combination, so up's d-pad key simply leaves up.
    controls.BindKey(SaveState, 0, "Gamepad_DPad_Up");
    EXPECT_EQ(Keys(controls, SaveState), (FKeyList{"F5", "Gamepad_DPad_Up"}));
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"W", "Up", "Gamepad_LeftStick_Up"}));
}

TEST(KeyQueriesTest, PositionsCountWithinOneKind)
{
    const FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // The stick key is at list index 3 but is the second gamepad key, hence position 1.
    EXPECT_EQ(controls.FindKey("Gamepad_LeftStick_Up"), (FKeyPosition{Up, 1}));
    // The list holds "-Gamepad_RightY"; the search ignores the sign, while GetKey below returns
    // the name with it.
    EXPECT_EQ(controls.FindKey("Gamepad_RightY"), (FKeyPosition{ViewZoom, 0}));
    EXPECT_EQ(controls.FindKey("Enter"), (FKeyPosition{Cross, 1}));
    EXPECT_FALSE(controls.FindKey("Z").has_value());

    EXPECT_EQ(controls.GetKey(ViewZoom, EKeyKind::Gamepad, 0), "-Gamepad_RightY");
    EXPECT_EQ(controls.GetKey(Up, EKeyKind::Other, 1), "Up");
    // Up has two other keys, so position 2 is empty. An empty slot and an action out of range both
    // give an empty name, which cannot be mistaken for a key because no action accepts one.
    EXPECT_EQ(controls.GetKey(Up, EKeyKind::Other, 2), "");
    EXPECT_EQ(controls.GetKey(99, EKeyKind::Other, 0), "");
    EXPECT_EQ(controls.FirstKey(Cross, EKeyKind::Gamepad), "Gamepad_FaceButton_Bottom");
    // A missing slot is reported as a null pointer here, so the result must be tested before it is
    // used.
    EXPECT_EQ(controls.FindKeySlot(ViewTilt, EKeyKind::Other, 0), nullptr);
    EXPECT_EQ(controls.CountKeys(Up, EKeyKind::Gamepad), 2u);
    EXPECT_EQ(controls.CountKeys(SaveState, EKeyKind::Gamepad), 0u);
    EXPECT_EQ(controls.KeysOfKind(Up, EKeyKind::Gamepad),
              (FKeyList{"Gamepad_DPad_Up", "Gamepad_LeftStick_Up"}));
}

TEST(KeyEditsTest, RemoveAndSwap)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    controls.RemoveKey(Up, EKeyKind::Gamepad, 0);
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"W", "Up", "Gamepad_LeftStick_Up"}));
    // A position past the last key of the kind and a negative action both leave the lists alone.
    controls.RemoveKey(Up, EKeyKind::Gamepad, 5);
    controls.RemoveKey(-3, EKeyKind::Gamepad, 0);
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"W", "Up", "Gamepad_LeftStick_Up"}));

    EXPECT_TRUE(controls.SwapFirstTwoKeys(Up, EKeyKind::Other));
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"Up", "W", "Gamepad_LeftStick_Up"}));
    // The removal above left up with one gamepad key, so there is no pair to exchange and the
    // result is false. Tilt has no keys at all and gives the same answer.
    EXPECT_FALSE(controls.SwapFirstTwoKeys(Up, EKeyKind::Gamepad));
    EXPECT_FALSE(controls.SwapFirstTwoKeys(ViewTilt, EKeyKind::Other));
}

TEST(KeyEditsTest, ResetOfOneKindKeepsTheOther)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutJapan);
    // Under this layout the top button belongs to square, so this call takes it away, and the next
    // one takes the right stick axis from zoom. The reset has to undo both losses in actions that
    // were not edited directly.
    controls.SetKeys(Up, FKeyList{"Gamepad_FaceButton_Top", "I"});
    controls.SetKeys(ViewTilt, FKeyList{"Gamepad_RightY", "MouseY"});
    controls.ResetKeysToDefaults(EKeyKind::Gamepad);
    EXPECT_EQ(Keys(controls, Up), (FKeyList{"I", "Gamepad_DPad_Up", "Gamepad_LeftStick_Up"}));
    EXPECT_EQ(Keys(controls, ViewTilt), (FKeyList{"MouseY"}));
    // The top button shows that the defaults come from the layout in use; the usa layout would
    // give square the left button.
    EXPECT_EQ(Keys(controls, Square), (FKeyList{"F", "Gamepad_FaceButton_Top"}));
    EXPECT_EQ(Keys(controls, ViewZoom), (FKeyList{"MouseWheelAxis", "-Gamepad_RightY"}));
}

TEST(ButtonLayoutTest, UntouchedFaceButtonsFollowTheLayout)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // Each step must match freshly made defaults, so no trace of the layout before may remain.
    // True means that both button pairs followed, and choosing the layout already in use is true
    // as well.
    EXPECT_TRUE(controls.ChangeButtonLayout(ButtonLayoutJapan));
    EXPECT_EQ(controls, MakeDefaultControls(ButtonLayoutJapan));
    EXPECT_TRUE(controls.ChangeButtonLayout(ButtonLayoutCircleConfirms));
    EXPECT_EQ(controls, MakeDefaultControls(ButtonLayoutCircleConfirms));
    EXPECT_TRUE(controls.ChangeButtonLayout(ButtonLayoutCircleConfirms));
    EXPECT_EQ(controls, MakeDefaultControls(ButtonLayoutCircleConfirms));
    EXPECT_TRUE(controls.ChangeButtonLayout(ButtonLayoutUsa));
    EXPECT_EQ(controls, MakeDefaultControls(ButtonLayoutUsa));
}

TEST(ButtonLayoutTest, APairThePlayerChangedStaysAsItIs)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // Cross no longer has its default gamepad key, which marks the pair of cross and circle as
    // changed by the player.
    controls.SetKeys(Cross, FKeyList{"E", "Gamepad_LeftShoulder"});
    const FKeyList circle = Keys(controls, Circle);
    // False says that a pair was left alone, not that the call failed: the layout is stored and
    // square and triangle still exchange their keys. Circle was never edited but stays too,
    // because a pair is judged as a whole; moving circle alone would give it the bottom button
    // while cross kept the shoulder.
    EXPECT_FALSE(controls.ChangeButtonLayout(ButtonLayoutJapan));
    EXPECT_EQ(controls.ButtonLayout, ButtonLayoutJapan);
    EXPECT_EQ(Keys(controls, Cross), (FKeyList{"E", "Gamepad_LeftShoulder"}));
    EXPECT_EQ(Keys(controls, Circle), circle);
    EXPECT_EQ(Keys(controls, Square), (FKeyList{"F", "Gamepad_FaceButton_Top"}));
    EXPECT_EQ(Keys(controls, Triangle), (FKeyList{"SpaceBar", "Gamepad_FaceButton_Left"}));
}

TEST(ControlSettingsTest, CopiesCarryTheirOwnLists)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    // The copy is made while the list is empty, so a list shared between the two objects would
    // show W in the copy after the next edit.
    controls.SetKeys(Up, FKeyList{});
    const FControlSettings copy = controls;
    EXPECT_TRUE(Keys(copy, Up).empty());
    controls.SetKeys(Up, FKeyList{"W"});
    EXPECT_TRUE(Keys(copy, Up).empty());
}

} // namespace
} // namespace Varnoth
