/*
 * Follows the on-screen pad from its layout to the sample the game reads and the overlay drawn
 * from it. Touch events add, move or remove fingers; their positions give pad bits, and ReadPad
 * takes these through the player's gamepad bindings into a sample. Bits released between two reads
 * are kept for one more sample, so the number of reads matters in the sequences below.
 * ApplyTouchInput gets the bits from before an event as well, which lets the key listener see new
 * presses, complete chords and hold the finishing button back from the pad.
 */
#include "core/input/TouchControls.h"

#include "tests/support/input/KeyListenerFakes.h"
#include "tests/support/input/TouchFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::TouchAspect;
using Support::TouchAt;

// Positions of the sample bits, counted from 0. The movement control is found by bit 4 and stands
// for all four directions, so bits 5 to 7 need no name here; bits 1 and 2 have no touch control.
constexpr int SelectBit = 0;
constexpr int StartBit = 3;
constexpr int UpBit = 4;
constexpr int L2Bit = 8;
constexpr int R2Bit = 9;
constexpr int L1Bit = 10;
constexpr int R1Bit = 11;
constexpr int TriangleBit = 12;
constexpr int CircleBit = 13;
constexpr int CrossBit = 14;
constexpr int SquareBit = 15;

// Ordered comparisons with a NaN are false, so such a position can slip past a range check. The
// rows that use it expect no direction.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

std::uint16_t Bit(int bit)
{
    return static_cast<std::uint16_t>(1u << bit);
}

// The touch controls and a key listener fed as the viewport client feeds them: each event, then
// ApplyTouchInput with the bits from before it.
class TouchSequenceTest : public testing::Test
{
  protected:
    // Assigning a new object also drops fingers, latched bits and suppressed bits. Listener and
    // Controls keep their state.
    void Lay(std::uint8_t mode) { Touch = FTouchControls(TouchAspect, mode); }

    // Puts a finger dx, dy radii away from the centre of the control that carries padBit. The
    // result tells whether it landed on a control.
    bool Start(std::uint64_t id, int padBit, float dx = 0.0f, float dy = 0.0f)
    {
        const Support::FTouchPoint at = TouchAt(Touch, padBit, dx, dy);
        // Has to be read before the event: ApplyTouchInput tells new presses from held ones by
        // these bits.
        const std::uint16_t before = Touch.GetPadBits();
        const bool landed = Touch.OnTouchStarted(id, at.X, at.Y);
        ApplyTouchInput(Listener, Touch, before, Controls);
        return landed;
    }
    // padBit and the offsets only choose the new position. Whether the finger steers or presses
    // buttons was settled where it began.
    void Move(std::uint64_t id, int padBit, float dx = 0.0f, float dy = 0.0f)
    {
        const Support::FTouchPoint at = TouchAt(Touch, padBit, dx, dy);
        const std::uint16_t before = Touch.GetPadBits();
        Touch.OnTouchMoved(id, at.X, at.Y);
        ApplyTouchInput(Listener, Touch, before, Controls);
    }
    void End(std::uint64_t id)
    {
        // Taken first here too, since OnTouchEnded removes the finger and its bits with it.
        const std::uint16_t before = Touch.GetPadBits();
        Touch.OnTouchEnded(id);
        ApplyTouchInput(Listener, Touch, before, Controls);
    }
    // Takes one sample and, with it, the latched bits, so two calls in a row can differ.
    std::uint16_t Read() { return Touch.ReadPad(Controls).Buttons; }

    FTouchControls Touch{TouchAspect, TouchMovementDPad};
    FKeyListenerState Listener;
    FControlSettings Controls = MakeDefaultControls(ButtonLayoutUsa);
};

TEST(TouchControlsTest, LaysThePadOutForTheAspectAndTheMovementMode)
{
    using enum ETouchControlKind;
    struct FRow
    {
        ETouchControlKind Kind;
        int Bit;
        float X;
        float Y;
        float Radius;
    };
    constexpr float a = 2.5f;
    // Positions and radii are in screen heights, and x runs up to the aspect: controls on the
    // right count back from a, so Triangle sits at 2.5 - 0.24 = 2.26. The order counts as well:
    // the movement control comes first, and Cross has index 3, by which later tests ask for it.
    const FRow rows[] = {
        {DPad, UpBit, 0.24f, 0.7f, 0.17f},
        {Button, TriangleBit, a - 0.24f, 0.58f, 0.075f},
        {Button, CircleBit, a - 0.12f, 0.7f, 0.075f},
        {Button, CrossBit, a - 0.24f, 0.82f, 0.075f},
        {Button, SquareBit, a - 0.36f, 0.7f, 0.075f},
        {Button, L2Bit, 0.1f, 0.09f, 0.065f},
        {Button, L1Bit, 0.1f, 0.26f, 0.065f},
        {Button, R2Bit, a - 0.1f, 0.09f, 0.065f},
        {Button, R1Bit, a - 0.1f, 0.26f, 0.065f},
        {Button, SelectBit, 0.3f, 0.09f, 0.05f},
        {Button, StartBit, a - 0.3f, 0.09f, 0.05f},
    };
    // 7 is no known mode and is laid out as a d-pad.
    for (const std::uint8_t mode : {TouchMovementDPad, TouchMovementStick, std::uint8_t{7}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << int{mode});
        const FTouchControls touch(a, mode);
        // ASSERT, because the loop indexes the controls by the number of rows and would read past
        // the end of a shorter list.
        ASSERT_EQ(touch.Controls.size(), std::size(rows));
        for (std::size_t i = 0; i < std::size(rows); ++i)
        {
            SCOPED_TRACE(testing::Message() << "control " << i);
            const FTouchControl& c = touch.Controls[i];
            const ETouchControlKind kind = i == 0 && mode == TouchMovementStick ? Stick : rows[i].Kind;
            EXPECT_EQ(c.Kind, kind);
            EXPECT_EQ(c.Bit, rows[i].Bit);
            EXPECT_FLOAT_EQ(c.X, rows[i].X);
            EXPECT_FLOAT_EQ(c.Y, rows[i].Y);
            EXPECT_FLOAT_EQ(c.Radius, rows[i].Radius);
        }
        EXPECT_TRUE(touch.Touches.empty());
        EXPECT_EQ(touch.LatchedBits, 0);
        EXPECT_EQ(touch.SuppressedBits, 0);
    }
}

TEST(TouchControlsTest, AFingerOnTheMovementControlGivesTheDirectionsOfItsOffset)
{
    using namespace SampleButtons;
    // 0.785398 is 45 degrees in radians. Both parts come to about 0.354, a point half a radius out
    // on the diagonal.
    const float c45 = 0.5f * std::cos(0.785398f);
    struct FRow
    {
        std::uint8_t Mode;
        float Dx; // radii of the movement control
        float Dy;
        std::uint16_t Bits;
    };
    // The two modes differ on the same slope. At -0.5, 0.25 the finger is 27 degrees off the axis,
    // so the d-pad gives Left alone; the stick tests each axis against 0.2 by itself, so 0.5, 0.25
    // gives Right and Down.
    const FRow rows[] = {
        // Within a fifth of the radius nothing; a d-pad takes 60 degrees around an axis as that direction
        // and the 30 degrees between as the diagonal.
        {TouchMovementDPad, 0.1f, 0.0f, 0},
        {TouchMovementDPad, 0.0f, -0.19f, 0},
        {TouchMovementDPad, 0.0f, -0.5f, Up},
        {TouchMovementDPad, c45, -c45, Up | Right},
        {TouchMovementDPad, 0.47f, 0.171f, Right},         // 20 degrees below the x axis
        {TouchMovementDPad, 0.383f, 0.321f, Right | Down}, // 40 degrees
        {TouchMovementDPad, -0.5f, 0.25f, Left},
        // Far outside the control: the finger began on it and slid away.
        {TouchMovementDPad, 0.2f, 3.0f, Down},
        // A stick counts any offset beyond a fifth of the radius on each axis.
        {TouchMovementStick, 0.5f, 0.25f, Right | Down},
        {TouchMovementStick, 0.25f, 0.1f, Right},
        {TouchMovementStick, 0.1f, 0.1f, 0},
        {TouchMovementStick, -0.3f, -0.3f, Left | Up},
        {TouchMovementStick, NaN, 0.5f, 0},
        {TouchMovementDPad, NaN, NaN, 0},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int{row.Mode} << " at " << row.Dx << ", " << row.Dy);
        const FTouchControls touch(TouchAspect, row.Mode);
        const Support::FTouchPoint at = TouchAt(touch, UpBit, row.Dx, row.Dy);
        // The last field marks a finger that began on the movement control. It steers however far
        // away it is; with the field false, the finger is tested against the buttons.
        EXPECT_EQ(touch.GetTouchBits({1, at.X, at.Y, true}), row.Bits);
    }
}

TEST(TouchControlsTest, AFingerPressesTheButtonNearestRelativeToItsRadiusWithinAQuarterRadiusMore)
{
    const FTouchControls touch(TouchAspect, TouchMovementDPad);
    // Starts at 1 because control 0 is the movement control.
    for (std::size_t i = 1; i < touch.Controls.size(); ++i)
    {
        const FTouchControl& c = touch.Controls[i];
        EXPECT_EQ(touch.GetTouchBits({1, c.X, c.Y, false}), Bit(c.Bit)) << "control " << i;
    }
    const auto bitsAt = [&](int padBit, float dx, float dy)
    {
        const Support::FTouchPoint at = TouchAt(touch, padBit, dx, dy);
        return touch.GetTouchBits({1, at.X, at.Y, false});
    };
    EXPECT_EQ(bitsAt(CrossBit, 1.2f, 0.0f), SampleButtons::Cross);
    EXPECT_EQ(bitsAt(CrossBit, 0.0f, 1.24f), SampleButtons::Cross);
    // 1.3 radii is past the limit of 1.25, and no other button is near enough to take the finger.
    EXPECT_EQ(bitsAt(CrossBit, 1.3f, 0.0f), 0);
    // On the d-pad's place a finger that began elsewhere presses nothing.
    EXPECT_EQ(bitsAt(UpBit, 0.0f, 0.0f), 0);

    // Hand-made buttons: a small one nearer in distance loses to a big one nearer in radii; on equal
    // ratios the later control wins.
    using enum ETouchControlKind;
    struct FRow
    {
        std::vector<FTouchControl> Controls;
        float X;
        std::uint16_t Bits;
    };
    // Distances are divided by the radius. At 1.1 the small button is 1.1 / 1 = 1.1 radii away and
    // the big one 1.9 / 2 = 0.95, so Circle wins; at 0.9 it is 0.9 against 2.1 / 2 = 1.05, and
    // Cross wins. At 2.0 both ratios are exactly 1. The limit 1.25 itself still counts. Index 0 is
    // the movement control's place, so each row opens with a d-pad, set far away.
    const FRow rows[] = {
        {{{DPad, 4, -10, -10, 0.1f}, {Button, 14, 0, 0, 1}, {Button, 13, 3, 0, 2}},
         1.1f,
         SampleButtons::Circle},
        {{{DPad, 4, -10, -10, 0.1f}, {Button, 14, 0, 0, 1}, {Button, 13, 3, 0, 2}},
         0.9f,
         SampleButtons::Cross},
        {{{DPad, 4, -10, -10, 0.1f}, {Button, 14, 1, 0, 1}, {Button, 13, 3, 0, 1}},
         2.0f,
         SampleButtons::Circle},
        {{{DPad, 4, -10, -10, 0.1f}, {Button, 13, 3, 0, 1}, {Button, 14, 1, 0, 1}},
         2.0f,
         SampleButtons::Cross},
        {{{DPad, 4, -10, -10, 0.1f}, {Button, 14, 0, 0, 1}}, 1.25f, SampleButtons::Cross},
        {{{DPad, 4, -10, -10, 0.1f}, {Button, 14, 0, 0, 1}}, 1.2501f, 0},
    };
    for (const FRow& row : rows)
    {
        FTouchControls custom;
        custom.Controls = row.Controls;
        EXPECT_EQ(custom.GetTouchBits({1, row.X, 0.0f, false}), row.Bits) << "at " << row.X;
    }
}

TEST(TouchControlsTest, NamesEachPadBitByItsEngineKeyWithTheStickOrDPadDirections)
{
    const FTouchControls dpad(TouchAspect, TouchMovementDPad);
    const FTouchControls stick(TouchAspect, TouchMovementStick);
    const FTouchControls none;
    const char* const names[16] = {
        "Gamepad_Special_Left",    "Gamepad_LeftThumbstick",   "Gamepad_RightThumbstick",
        "Gamepad_Special_Right",   "Gamepad_DPad_Up",          "Gamepad_DPad_Right",
        "Gamepad_DPad_Down",       "Gamepad_DPad_Left",        "Gamepad_LeftTrigger",
        "Gamepad_RightTrigger",    "Gamepad_LeftShoulder",     "Gamepad_RightShoulder",
        "Gamepad_FaceButton_Top",  "Gamepad_FaceButton_Right", "Gamepad_FaceButton_Bottom",
        "Gamepad_FaceButton_Left",
    };
    const char* const stickNames[4] = {"Gamepad_LeftStick_Up", "Gamepad_LeftStick_Right",
                                       "Gamepad_LeftStick_Down", "Gamepad_LeftStick_Left"};
    for (int bit = 0; bit < 16; ++bit)
    {
        EXPECT_EQ(dpad.GetKeyName(bit), names[bit]);
        EXPECT_EQ(none.GetKeyName(bit), names[bit]);
        // Bits 4 to 7 alone depend on the mode, and bit 4 maps to stickNames[0]. A pad without
        // controls names them as the d-pad does.
        EXPECT_EQ(stick.GetKeyName(bit), bit >= 4 && bit <= 7 ? stickNames[bit - 4] : names[bit]);
    }
    // Outside 0 to 15 there is no pad bit, and the answer is an empty name.
    for (const int outside : {-1, 16, 255})
        EXPECT_EQ(dpad.GetKeyName(outside), "");
}

TEST_F(TouchSequenceTest, ATapBetweenTwoReadsReachesExactlyOneSample)
{
    EXPECT_TRUE(Start(1, CrossBit));
    End(1);
    // The finger is already up, so Cross comes from the latched bits. Reading takes them out,
    // which makes the next sample 0.
    EXPECT_EQ(Read(), SampleButtons::Cross);
    EXPECT_EQ(Read(), 0);
    // A tap that slides from one button onto another between two reads brings both.
    Start(2, SquareBit);
    Move(2, CrossBit);
    End(2);
    // Sliding off Square counts as letting it go, so Square is latched just as if the finger had
    // lifted there.
    EXPECT_EQ(Read(), SampleButtons::Square | SampleButtons::Cross);
    EXPECT_EQ(Read(), 0);
    // A touch beside every control lands nowhere and presses nothing.
    EXPECT_FALSE(Start(3, CrossBit, -8.0f, -4.0f));
    EXPECT_EQ(Read(), 0);
}

TEST_F(TouchSequenceTest, TwoFingersOnOneButtonHoldItUntilTheLastLifts)
{
    Start(1, CrossBit, -0.3f, 0.0f);
    Start(2, CrossBit, 0.3f, 0.0f);
    EXPECT_EQ(Read(), SampleButtons::Cross);
    End(1);
    // Index 3 is Cross. One finger is still on it, so lifting the other releases nothing.
    EXPECT_EQ(Touch.GetControlBits(3), SampleButtons::Cross);
    EXPECT_EQ(Read(), SampleButtons::Cross);
    // The second read matters: a latched bit would last for one sample, so this one shows that the
    // finger left behind holds the button.
    EXPECT_EQ(Read(), SampleButtons::Cross);
    End(2);
    EXPECT_EQ(Touch.GetControlBits(3), 0);
    // The release still reaches the next sample once.
    EXPECT_EQ(Read(), SampleButtons::Cross);
    EXPECT_EQ(Read(), 0);
}

TEST_F(TouchSequenceTest, AStartForAnIdAlreadyDownReplacesThatTouch)
{
    // The ids are 0, the top bit alone and all bits set: the full 64 bits count, and none of these
    // values may double as a mark for no finger.
    for (const std::uint64_t id : {std::uint64_t{0}, std::uint64_t{1} << 63, ~std::uint64_t{0}})
    {
        SCOPED_TRACE(testing::Message() << "id " << id);
        Start(id, CrossBit);
        // There is no End in between. A second entry for the same id could stay behind when the id
        // is lifted and hold its button for good.
        Start(id, CircleBit);
        ASSERT_EQ(Touch.Touches.size(), 1u);
        EXPECT_EQ(Touch.GetPadBits(), SampleButtons::Circle);
        // The replaced finger's button was down, so it reaches the next sample.
        EXPECT_EQ(Read(), SampleButtons::Cross | SampleButtons::Circle);
        EXPECT_EQ(Read(), SampleButtons::Circle);
        // Unknown ids change nothing.
        Touch.OnTouchMoved(id ^ 1, 0.0f, 0.0f);
        // id ^ 1 flips the lowest bit, so it is never the id that is down.
        Touch.OnTouchEnded(id ^ 1);
        EXPECT_EQ(Read(), SampleButtons::Circle);
        End(id);
        EXPECT_TRUE(Touch.Touches.empty());
        EXPECT_EQ(Read(), SampleButtons::Circle);
        EXPECT_EQ(Read(), 0);
    }
}

TEST_F(TouchSequenceTest, AFingerSlidingOffTheStickKeepsSteeringAndPressesNoButton)
{
    using namespace SampleButtons;
    Lay(TouchMovementStick);
    EXPECT_TRUE(Start(1, UpBit, 0.1f, 0.0f));
    FPadSample sample = Touch.ReadPad(Controls);
    // The offset is inside the fifth that gives no direction, while the stick bytes follow the
    // finger from the centre on. Fractions are cut off, so 140.8 becomes 140.
    EXPECT_EQ(sample.Buttons, 0);
    EXPECT_EQ(sample.Analog, 1);
    EXPECT_EQ(sample.StickX, 140); // 128 + 12.8
    EXPECT_EQ(sample.StickY, 128);

    Move(1, UpBit, 2.0f, 0.0f);
    sample = Touch.ReadPad(Controls);
    EXPECT_EQ(sample.Buttons, Right);
    EXPECT_EQ(sample.StickOnly, Right);
    // Two radii are cut to one, and 128 + 128 = 256 does not fit a byte, so it is held at 255.
    EXPECT_EQ(sample.StickX, 255);
    EXPECT_EQ(sample.StickY, 128);

    // Onto the Cross button: still the stick's finger.
    Move(1, CrossBit);
    // Seen from the stick, Cross lies far to the right and (0.82 - 0.7) / 0.17 = 0.7 radii down,
    // which is beyond a fifth on both axes.
    EXPECT_EQ(Touch.GetPadBits(), Right | Down);
    EXPECT_EQ(Touch.GetControlBits(3), 0);
    // A finger that begins on Cross presses it; only the stick's directions are stick-only.
    Start(2, CrossBit, 0.5f, 0.0f);
    sample = Touch.ReadPad(Controls);
    EXPECT_EQ(sample.Buttons, Right | Down | Cross);
    EXPECT_EQ(sample.StickOnly, Right | Down);
    EXPECT_EQ(sample.StickX, 255);

    // The d-pad gives the same directions, held by no stick.
    Lay(TouchMovementDPad);
    // Lay dropped the earlier fingers, so id 1 is new here. It has to begin on the d-pad before it
    // slides out; a touch that started 3 radii away would not steer.
    Start(1, UpBit, 0.0f, -0.5f);
    Move(1, UpBit, 0.0f, -3.0f);
    sample = Touch.ReadPad(Controls);
    EXPECT_EQ(sample.Buttons, Up);
    EXPECT_EQ(sample.StickOnly, 0);
    EXPECT_EQ(sample.Analog, 0);
    EXPECT_EQ(sample.StickX, 128);
    EXPECT_EQ(sample.StickY, 128);
}

TEST_F(TouchSequenceTest, TheStickBytesFollowTheFirstStickFingerCutToTheRadius)
{
    Lay(TouchMovementStick);
    struct FRow
    {
        float Dx;
        float Dy;
        std::uint8_t X;
        std::uint8_t Y;
    };
    // Each byte is 128 plus 128 times the offset, with the fraction cut off and 255 as the top. An
    // offset longer than 1 is first scaled to length 1: 3, 4 has length 5 and becomes 0.6, 0.8, so
    // X is 204.8, cut to 204, and Y is 230.4, cut to 230. On the other side -0.3 gives 89.6 and
    // then 89.
    const FRow rows[] = {
        {0.0f, 0.0f, 128, 128}, {-2.0f, 0.0f, 0, 128},  {0.0f, 0.51f, 128, 193}, {1.0f, 0.0f, 255, 128},
        {0.6f, -0.8f, 204, 25}, {3.0f, 4.0f, 204, 230}, {-0.3f, -0.3f, 89, 89},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "at " << row.Dx << ", " << row.Dy);
        // Starts on the centre and moves afterwards, since a row far outside the radius would not
        // begin on the stick.
        Start(1, UpBit);
        Move(1, UpBit, row.Dx, row.Dy);
        // A later finger on the stick does not steer it.
        Start(2, UpBit, -0.6f, 0.9f);
        const FPadSample sample = Touch.ReadPad(Controls);
        EXPECT_EQ(sample.StickX, row.X);
        EXPECT_EQ(sample.StickY, row.Y);
        // Otherwise finger 2 would still be there in the next row and could be the one that
        // steers.
        Touch.DropTouches();
    }
    // A position that is no number leaves the stick centred.
    Touch.Touches.push_back({9, NaN, 0.7f, true});
    const FPadSample sample = Touch.ReadPad(Controls);
    EXPECT_EQ(sample.StickX, 128);
    EXPECT_EQ(sample.StickY, 128);
    EXPECT_EQ(Touch.GetStickOffset(), (std::array<float, 2>{0.0f, 0.0f}));
}

TEST_F(TouchSequenceTest, TouchButtonsFollowThePlayersGamepadBindings)
{
    const auto cross = static_cast<int>(EControlAction::Cross);
    const auto circle = static_cast<int>(EControlAction::Circle);
    const auto viewReset = static_cast<int>(EControlAction::ViewReset);
    struct FRow
    {
        const char* What;
        int Action; // the action given the Cross button's key, or -1 to take the key away
        std::uint16_t Buttons;
    };
    const FRow rows[] = {
        {"default", cross, SampleButtons::Cross},
        {"unbound", -1, 0},
        {"bound to Circle", circle, SampleButtons::Circle},
        {"bound to an action without a pad bit", viewReset, 0},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.What);
        // Fresh defaults for each row, because the calls below change the bindings.
        Controls = MakeDefaultControls(ButtonLayoutUsa);
        const std::vector<std::string> keyboard = {"E", "Enter"};
        // Replaces all keys of Cross with keyboard keys, which takes the pad key away; AssignKey
        // then hands that key to the row's action. The touch button keeps standing for the same
        // pad key, so the sample shows whichever action owns it.
        Controls.SetKeys(cross, keyboard);
        if (row.Action >= 0)
            Controls.AssignKey(row.Action, 0, "Gamepad_FaceButton_Bottom");
        Start(1, CrossBit);
        EXPECT_EQ(Read(), row.Buttons);
        End(1);
        // The lift leaves a latched press for one sample. Taking it here keeps it out of the next
        // row.
        Read();
    }
}

TEST_F(TouchSequenceTest, TheOverlayShowsEachControlInPixelsWithWhatIsPressed)
{
    FTouchOverlay overlay;
    // A leftover item: filling the overlay replaces what was in it, so a pad without controls
    // leaves it empty.
    overlay.Items.push_back({1, 2, 3, ETouchOverlayKind::Start, 1, 0, 0});
    AddTouchOverlayItems(FTouchControls{}, 1080.0f, overlay);
    EXPECT_TRUE(overlay.Items.empty());

    const float c45 = 0.5f * std::cos(0.785398f);
    Start(1, UpBit, c45, -c45);
    Start(2, CrossBit);
    Start(3, CrossBit, 0.5f, 0.0f);
    AddTouchOverlayItems(Touch, 1080.0f, overlay);
    // One kind for each control, in layout order. The numbers do not run in step with it: L2 comes
    // before L1 in the layout but has kind 6 against 5, and R2 has 8 against 7 for R1.
    const std::vector<int> kinds = {0, 1, 2, 3, 4, 6, 5, 8, 7, 9, 10};
    // The d-pad's state has one bit a direction, counted from Up: Up is 1 and Right is 2. A
    // button's state is 0 or 1, and two fingers on Cross still give 1.
    const std::vector<int> states = {1 | 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(overlay.Items.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "item " << i);
        const FTouchOverlayItem& item = overlay.Items[i];
        EXPECT_EQ(static_cast<int>(item.Kind), kinds[i]);
        EXPECT_EQ(item.State, states[i]);
        // Layout units are screen heights, so the height in pixels scales x as well as y.
        EXPECT_FLOAT_EQ(item.X, Touch.Controls[i].X * 1080.0f);
        EXPECT_FLOAT_EQ(item.Y, Touch.Controls[i].Y * 1080.0f);
        EXPECT_FLOAT_EQ(item.Radius, Touch.Controls[i].Radius * 1080.0f);
        EXPECT_EQ(item.KnobX, 0.0f);
        EXPECT_EQ(item.KnobY, 0.0f);
    }

    // The stick: held, with the knob's offset cut to the radius, or free.
    Lay(TouchMovementStick);
    AddTouchOverlayItems(Touch, 720.0f, overlay);
    // Lay removed the three fingers, so the stick is free: state 0 and the knob in the middle.
    EXPECT_EQ(overlay.Items.front(), (FTouchOverlayItem{0.24f * 720.0f, 0.7f * 720.0f, 0.17f * 720.0f,
                                                        ETouchOverlayKind::Stick, 0, 0.0f, 0.0f}));
    struct FRow
    {
        float Dx;
        float Dy;
        float KnobX;
        float KnobY;
    };
    for (const FRow& row :
         {FRow{0.3f, -0.4f, 0.3f, -0.4f}, FRow{3.0f, 4.0f, 0.6f, 0.8f}, FRow{0.0f, 0.0f, 0.0f, 0.0f}})
    {
        Start(1, UpBit);
        Move(1, UpBit, row.Dx, row.Dy);
        AddTouchOverlayItems(Touch, 720.0f, overlay);
        const FTouchOverlayItem& stick = overlay.Items.front();
        // The state is 1 as long as a finger holds the stick, even at offset 0, 0, where no
        // direction is pressed.
        EXPECT_EQ(stick.State, 1);
        // The knob's offset is in radii, not pixels, so 720 does not enter into it. It is worked
        // out from the finger's position, and the rounding on the way calls for a tolerance.
        EXPECT_NEAR(stick.KnobX, row.KnobX, 1e-5f);
        EXPECT_NEAR(stick.KnobY, row.KnobY, 1e-5f);
        End(1);
    }
}

TEST_F(TouchSequenceTest, AChordOnTheTouchHotKeySetsItsCommandAndHoldsTheFinishingButtonBack)
{
    using namespace SampleButtons;
    Controls = Support::MakeControlsWithChords({{FirstCommandAction, std::string(Support::SaveStateChord)}});
    Start(1, L1Bit);
    EXPECT_EQ(Read(), L1);
    // L1 is in the bits from before the event and Triangle is the one new bit, which completes the
    // chord.
    Start(2, TriangleBit);
    EXPECT_EQ(Listener.PendingCommands, SaveStateCommandBit);
    EXPECT_EQ(Touch.SuppressedBits, Triangle);
    // The finger rests on Triangle, but suppressed bits are kept out of the sample. Moving about
    // inside the same button does not change that.
    EXPECT_EQ(Read(), L1);
    Move(2, TriangleBit, 0.3f, 0.0f);
    EXPECT_EQ(Read(), L1);
    // Released, the finishing button never reaches the pad and is held back no more.
    End(2);
    EXPECT_EQ(Touch.SuppressedBits, 0);
    // Other buttons stay in one more sample after a lift. A suppressed one must not, or the game
    // would see Triangle after the command.
    EXPECT_EQ(Read(), L1);
    // Pressed again while the first key stays down: the chord again.
    Listener.PendingCommands = 0;
    Start(3, TriangleBit);
    EXPECT_EQ(Listener.PendingCommands, SaveStateCommandBit);
    // A finger sliding off the held-back button onto another presses that one.
    Move(3, CircleBit);
    EXPECT_EQ(Touch.SuppressedBits, 0);
    // Triangle was suppressed when the finger left it, so it is not latched either, and Circle
    // arrives without it.
    EXPECT_EQ(Read(), L1 | Circle);
}

TEST_F(TouchSequenceTest, TouchChordsCompleteOnlyWithTheFirstKeyHeldAndNoWaitForRelease)
{
    using namespace SampleButtons;
    struct FFinger
    {
        int Bit;
        float Dx = 0.0f;
        float Dy = 0.0f;
    };
    struct FRow
    {
        const char* What;
        std::string Chord;
        FFinger First;
        FFinger Second;
        bool WaitForRelease;
        std::uint8_t Pending;
    };
    const std::string saveState(Support::SaveStateChord);
    // A chord completes when its first key is already down and the event adds just the second one.
    // The reversed row ends with both keys down, but L1 came last. At 0.35, -0.35 Up and Right
    // arrive together, so Up is not the one new bit.
    const FRow rows[] = {
        {"the d-pad held",
         "Gamepad_DPad_Up+Gamepad_FaceButton_Top",
         {UpBit, 0.0f, -0.5f},
         {TriangleBit},
         false,
         SaveStateCommandBit},
        {"waiting for release", saveState, {L1Bit}, {TriangleBit}, true, 0},
        {"the keys the other way round", saveState, {TriangleBit}, {L1Bit}, false, 0},
        {"another second key", saveState, {L1Bit}, {CircleBit}, false, 0},
        // The diagonal brings two new bits at once.
        {"two new directions",
         "Gamepad_FaceButton_Top+Gamepad_DPad_Up",
         {TriangleBit},
         {UpBit, 0.35f, -0.35f},
         false,
         0},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.What);
        // Fingers, pending commands and the wait flag outlive a row, so each row sets them anew.
        Touch.DropTouches();
        Listener.PendingCommands = 0;
        Listener.WaitForRelease = row.WaitForRelease;
        Controls = Support::MakeControlsWithChords({{FirstCommandAction, row.Chord}});
        Start(1, row.First.Bit, row.First.Dx, row.First.Dy);
        Read();
        Start(2, row.Second.Bit, row.Second.Dx, row.Second.Dy);
        EXPECT_EQ(Listener.PendingCommands, row.Pending);
        // A button is held back only when it completed a chord; in the other rows nothing is
        // suppressed.
        EXPECT_EQ(Touch.SuppressedBits, row.Pending != 0 ? Bit(row.Second.Bit) : 0);
    }
}

TEST_F(TouchSequenceTest, CaptureRecordsTwoTouchButtonsOnlyWhenCombinationsAreAllowed)
{
    // Allowed: the first button waits while held; a second makes the combination.
    Listener.SetListening(true, true);
    Start(1, CrossBit);
    // The first button is stored as its bit and not yet reported, because a second one may still
    // join it.
    EXPECT_EQ(Listener.TouchChord, SampleButtons::Cross);
    Start(2, CircleBit);
    EXPECT_EQ(Listener.TouchChord, 0);
    FListenedKey key;
    ASSERT_TRUE(Listener.PopEvent(key));
    // The pair arrives as one event, with the key names joined in the order of pressing.
    EXPECT_EQ(key, (FListenedKey{"Gamepad_FaceButton_Bottom+Gamepad_FaceButton_Right", 0}));
    EXPECT_FALSE(Listener.PopEvent(key));
    End(1);
    End(2);
    // A button let go before the next is pressed makes none.
    Start(3, SquareBit);
    End(3);
    EXPECT_EQ(Listener.TouchChord, 0);
    Start(4, TriangleBit);
    // Triangle counts as a first button again: Square was forgotten when it lifted, so the two
    // make no pair.
    EXPECT_EQ(Listener.TouchChord, SampleButtons::Triangle);
    End(4);
    EXPECT_EQ(Listener.TouchChord, 0);
    EXPECT_FALSE(Listener.PopEvent(key));

    // Not allowed: touch records nothing, single buttons neither.
    Listener.SetListening(true, false);
    Start(5, CrossBit);
    Start(6, CircleBit);
    EXPECT_EQ(Listener.TouchChord, 0);
    EXPECT_FALSE(Listener.PopEvent(key));
    // Presses made while listening set no command either.
    EXPECT_EQ(Listener.PendingCommands, 0);
}

} // namespace
} // namespace Varnoth
