/*
 * Checks how control settings turn into key mappings, and how player input then turns into button
 * bits, stick bytes, commands and view motion. Where bindings matter, the settings first go
 * through ApplyKeyBindings, which fills a recording mapping and sets the stick mode and scales;
 * the readers then work on a fake player input filled by hand. The FPadActions object remembers
 * what was held at the previous read, so for commands and the view reset the number and order of
 * calls decide the result.
 */
#include "core/input/PadActions.h"

#include "tests/support/input/FakeInput.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// One number serves three places: the index into Keys of the settings, the Target of a mapping,
// and the key of the fake player's Actions.
constexpr int Up = ActionNumber(EControlAction::Up);
constexpr int L1 = ActionNumber(EControlAction::L1);
constexpr int R1 = ActionNumber(EControlAction::R1);
constexpr int ViewTurn = ActionNumber(EControlAction::ViewTurn);
constexpr int ViewZoom = ActionNumber(EControlAction::ViewZoom);
constexpr int ViewReset = ActionNumber(EControlAction::ViewReset);
constexpr int SaveState = ActionNumber(EControlAction::SaveState);
constexpr int MessageLog = ActionNumber(EControlAction::MessageLog);

TEST(PadActionsTest, MapsTheDefaultBindingsWithTheirModifiers)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    controls.Keys[SaveState].push_back("Gamepad_LeftShoulder+Gamepad_FaceButton_Top");
    controls.Keys[MessageLog].push_back("NoSuchKey");
    Support::FRecordingMapping mapping;
    mapping.Unknown.insert("NoSuchKey");
    FPadActions actions;
    actions.ApplyKeyBindings(controls, mapping);
    EXPECT_EQ(mapping.Unmaps, 1);
    // Returns a pointer into mapping.Mapped, or null when that target and key were not paired, so
    // it stays valid just as long as the list is not changed.
    auto find = [&](int target, std::string_view key) -> const Support::FRecordingMapping::FMapped*
    {
        for (const auto& m : mapping.Mapped)
            if (m.Target == target && m.Key == key)
                return &m;
        return nullptr;
    };
    // "-Gamepad_RightY" on the zoom: a dead zone of 0.2 and a negation.
    const auto* zoom = find(ViewZoom, "Gamepad_RightY");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->Modifiers, (FKeyMappingModifiers{true, 0.2f, true}));
    // Mouse axes of view actions go to the mouse twins.
    EXPECT_NE(find(MouseTwinOf(ViewTurn), "MouseX"), nullptr);
    // The axis must not also reach the plain action, because ReadAxis scales the stick by the tick
    // length and the mouse not.
    EXPECT_EQ(find(ViewTurn, "MouseX"), nullptr);
    EXPECT_NE(find(MouseTwinOf(ViewZoom), "MouseWheelAxis"), nullptr);
    // Buttons get no dead zone; combinations and unknown names are not mapped.
    EXPECT_EQ(find(Up, "Gamepad_DPad_Up")->Modifiers, FKeyMappingModifiers{});
    for (const auto& m : mapping.Mapped)
    {
        EXPECT_EQ(m.Key.find('+'), std::string::npos);
        EXPECT_NE(m.Key, "NoSuchKey");
    }
    // ApplyKeyBindings stores the stick mode, which for the default controls equals what
    // FindStickMode gives, and the two scales that ReadAxis multiplies by.
    EXPECT_EQ(actions.StickMode, 1);
    EXPECT_FLOAT_EQ(actions.MouseScale, 0.585f);
    EXPECT_FLOAT_EQ(actions.StickScale, 1.0f);
}

TEST(PadActionsTest, FindsWhichStickGivesTheAnalogBytes)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    EXPECT_EQ(FindStickMode(controls), 1);
    for (const int action : {0, 1, 2, 3})
        std::erase_if(controls.Keys[static_cast<std::size_t>(action)],
                      [](const std::string& k) { return k.find("Stick") != std::string::npos; });
    EXPECT_EQ(FindStickMode(controls), 0);
    // With the stick keys gone, action 2 now points to the right stick and action 3 to the left.
    // The first match decides, so the result is 2 and not 1.
    controls.Keys[2].push_back("-Gamepad_RightX");
    controls.Keys[3].push_back("Gamepad_LeftStick_Right");
    EXPECT_EQ(FindStickMode(controls), 2); // left (action 2) is examined before right
}

TEST(PadActionsTest, StickBytesFromAxisValues)
{
    struct FCase
    {
        float X, Y;
        std::uint8_t StickX, StickY;
    };
    // The expected bytes fit 128 + 128 * value, cut to a whole number and held within 0..255, with
    // Y reversed. 0.2 gives 153.6, so 153; 1 gives 256, so 255. 0.19 is still centred, while 0.2
    // already counts.
    const FCase cases[] = {
        {0, 0, 0x80, 0x80},       {1, 0, 255, 0x80},    {-1, 0, 0, 0x80},
        {0, 1, 0x80, 0},          {0, -1, 0x80, 255},   {0.19f, 0, 0x80, 0x80},
        {0.1f, 0.1f, 0x80, 0x80}, {0.2f, 0, 153, 0x80}, {0.5f, -0.5f, 192, 192},
        {2, -2, 255, 255},        {-2, 2, 0, 0},
    };
    for (const FCase& c : cases)
    {
        FPadSample sample;
        StickBytes(c.X, c.Y, sample);
        EXPECT_EQ(sample.StickX, c.StickX) << c.X << ", " << c.Y;
        EXPECT_EQ(sample.StickY, c.StickY) << c.X << ", " << c.Y;
    }
}

TEST(PadActionsTest, AStickDirectionIsStickOnlyUntilADigitalKeyHoldsItToo)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    controls.Keys[Up] = {"Gamepad_LeftStick_Up", "Gamepad_DPad_Up"};
    Support::FRecordingMapping mapping;
    FPadActions actions;
    actions.ApplyKeyBindings(controls, mapping);
    Support::FFakePlayerInput input;
    // The three parts of the fake input feed different results: Actions sets the button bit, Down
    // tells which bound key holds it, and Raw supplies the stick byte.
    input.Actions[Up] = 1.0f;
    input.Down = {"Gamepad_LeftStick_Up"};
    input.Raw["Gamepad_LeftY"] = 0.9f;
    FPadSample sample = actions.ReadButtons(input);
    EXPECT_EQ(sample.Buttons, SampleButtons::Up);
    EXPECT_EQ(sample.StickOnly, SampleButtons::Up);
    // Up is the low end of the byte: 128 - 0.9 * 128 = 12.8, cut to 12.
    EXPECT_EQ(sample.StickY, 12);
    input.Down.insert("Gamepad_DPad_Up");
    sample = actions.ReadButtons(input);
    EXPECT_EQ(sample.Buttons, SampleButtons::Up);
    EXPECT_EQ(sample.StickOnly, 0);
    // Within 0.2 of the centre the stick bytes stay centred.
    input.Raw["Gamepad_LeftY"] = 0.15f;
    // Up is still held here, so the byte comes from the raw axis and not from the button.
    EXPECT_EQ(actions.ReadButtons(input).StickY, 0x80);
}

TEST(PadActionsTest, CameraButtonsInZoomModeStillSetTheirBits)
{
    FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    controls.CameraButtonsMode = 1;
    Support::FRecordingMapping mapping;
    FPadActions actions;
    actions.ApplyKeyBindings(controls, mapping);
    Support::FFakePlayerInput input;
    input.Actions[L1] = 1.0f;
    input.Actions[R1] = 1.0f;
    const FPadSample sample = actions.ReadButtons(input);
    EXPECT_EQ(sample.Buttons, SampleButtons::L1 | SampleButtons::R1);
    EXPECT_EQ(sample.CameraButtons, SampleButtons::L1 | SampleButtons::R1);
    // And they zoom, when the game screen allows it.
    EXPECT_FLOAT_EQ(actions.ReadAxis(input, 0.5f, true).Zoom, 0.0f);
    input.Actions[L1] = 0.0f;
    EXPECT_FLOAT_EQ(actions.ReadAxis(input, 0.5f, true).Zoom, 0.5f);
    EXPECT_FLOAT_EQ(actions.ReadAxis(input, 0.5f, false).Zoom, 0.0f);
}

TEST(PadActionsTest, AHeldCommandIsGivenOnce)
{
    FPadActions actions;
    Support::FFakePlayerInput input;
    input.Actions[SaveState] = 1.0f;
    EXPECT_EQ(actions.ReadCommands(input), (std::vector<int>{SaveState}));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(actions.ReadCommands(input).empty());
    input.Actions[MessageLog] = 1.0f;
    // SaveState is still held, yet only the newly pressed command is returned, so each command has
    // its own held state.
    EXPECT_EQ(actions.ReadCommands(input), (std::vector<int>{MessageLog}));
    input.Actions.clear();
    // This read is needed: it lets the object see the release, without which the next press would
    // count as still held.
    EXPECT_TRUE(actions.ReadCommands(input).empty());
    input.Actions[SaveState] = 1.0f;
    EXPECT_EQ(actions.ReadCommands(input), (std::vector<int>{SaveState}));
}

TEST(PadActionsTest, ReadsTheViewInput)
{
    FPadActions actions;
    actions.StickScale = 2.0f;
    actions.MouseScale = 0.5f;
    Support::FFakePlayerInput input;
    input.Actions[ViewTurn] = 0.5f;
    input.Actions[MouseTwinOf(ViewTurn)] = 10.0f; // the mouse is not scaled by the tick length
    input.Actions[MouseTwinOf(ViewZoom)] = 2.0f;
    input.Actions[ViewReset] = 1.0f;
    FViewInput view = actions.ReadAxis(input, 0.1f, true);
    // The stick part is 0.5 * 2 * 18 = 18 and the mouse part 10 * 0.5 = 5, so the turn is 23.
    EXPECT_FLOAT_EQ(view.Turn, 0.5f * 2.0f * 18.0f + 5.0f);
    // ViewZoom itself is not set, so this comes from the wheel, which is also passed on unscaled
    // in Wheel.
    EXPECT_FLOAT_EQ(view.Zoom, 0.25f);
    EXPECT_FLOAT_EQ(view.Wheel, 2.0f);
    EXPECT_EQ(view.Reset, 1);
    view = actions.ReadAxis(input, 0.1f, true);
    EXPECT_EQ(view.Reset, 0); // the reset is edge-triggered
    EXPECT_TRUE(IsActionActive(2e-4f));
    EXPECT_FALSE(IsActionActive(9e-5f));
}

} // namespace
} // namespace Varnoth
