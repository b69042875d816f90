// The player's control of the field: the pad input under its masks and the input freeze, the run button
// as the scripts read it, and the leader's frame of control (the d-pad table, the stick, the view turn,
// the stops, the still counter and the action request's three branches).

#include "core/field/FieldMessageWindow.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/field/PlayerControl.h"
#include "core/graphics/Sprite.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/WalkingFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The four d-pad bits fill the top nibble of the pad word, so a mask of 0x0FFF takes them all away
// and leaves the run and action buttons, 0x40 and 0x80, in place.
constexpr std::uint16_t Up = 0x1000;
constexpr std::uint16_t Right = 0x2000;
constexpr std::uint16_t Down = 0x4000;
constexpr std::uint16_t Left = 0x8000;
constexpr std::uint16_t RunButton = 0x40;
constexpr std::uint16_t ActionButton = 0x80;
// A heading, not a pad word, although it has the same bits as Left. The headings expected below
// lie within 0 to 4,095, so 0x8000 cannot be mistaken for one of them.
constexpr std::uint16_t NoDirection = 0x8000;
// This and ActionRequest are bits of an actor's control flags, while RaisedGround is a bit of its
// floor attribute. They share values with pad bits (0x4000 is also Down) but are never compared
// with them.
constexpr std::uint32_t PlayerFlag = 0x4000;
constexpr std::uint32_t ActionRequest = 0x800;
constexpr std::uint32_t RaisedGround = 0x400000;
// One whole unit of an actor's position, which carries 16 fraction bits. SetPosition takes values
// in this scale; SetLastPosition takes plain integers.
constexpr std::int32_t Unit = 0x10000;

// The stick bytes 100 right of and 50 below the centre: atan2(50, 100) = 0.46365 rad x 651.90 = 302.25,
// so angle 302; distance 111.80, (111.80 - 25.6) / 89.6 x 4,096 = 3,941.
constexpr std::uint8_t DiagonalStickX = 228;
constexpr std::uint8_t DiagonalStickY = 178;
// A full turn is 4,096 steps, which gives the factor 4,096 / 2 pi = 651.90. Angle 0 points right
// and angles grow towards down, so a stick slightly below right gives a small positive angle.
constexpr std::int16_t DiagonalStickAngle = 302;
// The stick bytes 70 right of the centre: angle 0, (70 - 25.6) / 89.6 x 4,096 = 2,029.7, so 2,030.
constexpr std::uint8_t HalfStickX = 198;
constexpr std::int32_t HalfStickMagnitude = 2030;

// A field of two actors whose leader (actor 0) is under player control.
struct FControlField
{
    FControlField() : Field({}, 2)
    {
        // The flags are set outright, so PlayerFlag is the one bit present and a test can compare
        // the whole word afterwards.
        Script().SetControlFlags(PlayerFlag);
        // A heading of 291, which no case here produces. A test that still reads it knows that the
        // control did not write the heading.
        Script().SetHeading(0x0123);
    }

    FFieldState& State() { return *Field.State; }
    // Returns a reference into the state's own array, so it is valid only as long as the field it
    // came from. Without an argument it is the leader.
    FFieldActorScript& Script(std::int32_t actor = 0)
    {
        return Field.State->ActorScripts[static_cast<std::size_t>(actor)];
    }
    // An encounter period under way: 5 steps left, no tick due.
    void StartEncounters()
    {
        // The seed has to be there before a direction is held: with encounters under way and no
        // seed, StepPlayerControl returns false.
        Field.WithSeed(1);
        State().Entered = true;
        State().Encounter.Period = 10;
        State().Encounter.Count = 1;
        // This countdown is the witness for a counted step: a control frame with a direction
        // brings it from 5 to 4, and a stopped leader leaves it at 5.
        State().Encounter.Countdown = 5;
        State().Encounter.Ticks.fill(-1);
    }

    Support::FFieldStateFixture Field;
};

// Fills in the held word and the stick. The pressed, repeat and extra words keep their defaults,
// so a caller that needs them sets them on the result before passing it to SetPadInput.
FFieldTickInput StickInput(std::uint16_t held, std::uint16_t stickDirections, std::uint8_t x, std::uint8_t y)
{
    FFieldTickInput input;
    input.Held = held;
    input.StickDirections = stickDirections;
    input.StickX = x;
    input.StickY = y;
    return input;
}

// Diagonals lie halfway between their neighbours: Up is 3,072 and Right is 0, that is 4,096, so Up
// with Right is 3,584. The reversed row adds 2,048 and wraps: 3,584 + 2,048 = 5,632, less 4,096 is
// 1,536.
TEST(PlayerControlTest, TheDpadWalksByItsTableInBothRows)
{
    struct FCase
    {
        std::uint16_t Held;
        std::uint16_t Normal;
        std::uint16_t Reversed;
    };
    // Opposite bits cancel; of three bits the odd one out wins; the reversed row is turned by 2,048.
    const FCase cases[] = {
        {0, NoDirection, NoDirection},
        {Up, 3072, 1024},
        {Right, 0, 2048},
        {Down, 1024, 3072},
        {Left, 2048, 0},
        {Up | Right, 3584, 1536},
        {Right | Down, 512, 2560},
        {Down | Left, 1536, 3584},
        {Up | Left, 2560, 512},
        {Up | Down, NoDirection, NoDirection},
        {Right | Left, NoDirection, NoDirection},
        {Up | Right | Down, 0, 2048},
        {Right | Down | Left, 1024, 3072},
        {Up | Down | Left, 2048, 0},
        {Up | Right | Left, 3072, 1024},
        {Up | Right | Down | Left, NoDirection, NoDirection},
    };
    for (const FCase& c : cases)
        for (const bool reversed : {false, true})
        {
            // A new field for each pair, so the heading starts at 0x0123 and even the rows without
            // a direction must see 0x8000 written.
            FControlField field;
            field.State().ReverseControls = reversed;
            // The face buttons beside the d-pad do not count.
            field.State().PadButtons = c.Held | 0x0F3F;
            // PadButtons was set directly, so neither the masks nor the stick of SetPadInput take
            // part and the heading comes from the table alone.
            EXPECT_TRUE(field.State().StepPlayerControl(field.Script()));
            EXPECT_EQ(field.Script().Heading(), reversed ? c.Reversed : c.Normal)
                << std::hex << c.Held << (reversed ? " reversed" : " normal");
            // Control counts as active even in the rows where the bits cancel and the leader gets
            // no direction.
            EXPECT_TRUE(field.State().ControlActive);
        }
}

// The heading is built in order: the stick's angle if it is valid, else the d-pad table; then the
// half turn for reversed controls; then both view angles are subtracted and the result is wrapped
// to 12 bits.
TEST(PlayerControlTest, TheStickAngleCountsWhileADirectionIsHeldAndTheViewTurnsIt)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Held;
        std::uint16_t StickDirections; // the d-pad bits the stick produced
        bool Reversed;
        std::uint16_t WantedViewYaw;
        std::int16_t ViewAngle;
        // Whether SetPadInput accepts the stick. A valid stick alone does not move the leader:
        // with nothing held the row expects Valid to be true and still no direction.
        bool StickValid;
        std::uint16_t Heading;
    };
    const FCase cases[] = {
        {"the stick", Right, Right, false, 0, 0, true, 302},
        {"the stick reversed: 302 + 2,048", Right, Right, true, 0, 0, true, 2350},
        {"the stick without a held direction", 0, Right, false, 0, 0, true, NoDirection},
        {"a held direction the stick did not produce", Up | Right, Right, false, 0, 0, false, 3584},
        {"the d-pad without the stick", Down, 0, false, 0, 0, false, 1024},
        // (302 - 1,000 - 100) AND 0xFFF = -798 AND 0xFFF = 3,298.
        {"the stick under the view", Right, Right, false, 1000, 100, true, 3298},
        // (3,072 - 1,000 + 200) AND 0xFFF = 2,272.
        {"the d-pad under the view", Up, 0, false, 1000, -200, false, 2272},
        // (1,024 - 3,000 - 50) AND 0xFFF = -2,026 AND 0xFFF = 2,070.
        {"reversed under the view", Up, 0, true, 3000, 50, false, 2070},
    };
    for (const FCase& c : cases)
    {
        FControlField field;
        FFieldState& state = field.State();
        // Must be set before SetPadInput, which decides there whether the stick is valid. With
        // AnalogMove at 0 the stick is refused and the d-pad table would give the heading.
        state.AnalogMove = 1;
        state.ReverseControls = c.Reversed;
        state.Camera.WantedViewYaw = c.WantedViewYaw;
        state.ViewAngle = c.ViewAngle;
        // The stick points right and a little down.
        state.SetPadInput(StickInput(c.Held, c.StickDirections, DiagonalStickX, DiagonalStickY));
        EXPECT_EQ(state.Stick.Valid, c.StickValid) << c.Name;
        EXPECT_TRUE(state.StepPlayerControl(field.Script())) << c.Name;
        EXPECT_EQ(field.Script().Heading(), c.Heading) << c.Name;
    }

    // The stick the input gives: angle 302, magnitude 3,941.
    FControlField field;
    field.State().AnalogMove = 1;
    field.State().SetPadInput(StickInput(Right, Right, DiagonalStickX, DiagonalStickY));
    // Compares angle, magnitude and validity together, as the table above checks the magnitude
    // nowhere.
    EXPECT_EQ(field.State().Stick, (FStickMovement{DiagonalStickAngle, 3941, true}));
}

// Both masks apply to all four words. In the row with 0xFF7F and 0xFFFE together they leave
// 0xFF7E, so held 0x20C0 becomes 0x2040, pressed 0x0080 becomes 0 and extra 0x0003 becomes 0x0002.
TEST(PlayerControlTest, SetPadInputMasksTheButtonsAndFreezesThem)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t PadMask;
        std::uint16_t PadMask2;
        // Any value but zero freezes, negative ones included, and a freeze empties all four words,
        // refuses the stick and disallows the run button.
        std::int32_t InputFreeze;
        // Takes away the newly pressed action and leaves the held, repeat and extra words as they
        // are, so a held button stays visible during a pending map change.
        std::uint8_t MapChangePending;
        std::uint8_t AnalogMove;
        std::array<std::uint16_t, 4> Words; // held, pressed, repeat, extra after the masks
        // Follows bit 0x40 of the mask, not whether the button is held: 0xFFBF turns it off, while
        // 0x0FFF leaves it on.
        bool RunButtonAllowed;
        // The stick needs all four d-pad bits to pass the masks. 0xEFFF removes just Up, and the
        // stick is refused although it points right.
        bool StickValid;
    };
    // The input: held right, run and action, the action newly pressed, repeat up and circle, extra 0x0003,
    // and the stick right.
    const FCase cases[] = {
        {"everything through", 0xFFFF, 0xFFFF, 0, 0, 0, {0x20C0, 0x0080, 0x1020, 0x0003}, true, false},
        {"the stick", 0xFFFF, 0xFFFF, 0, 0, 1, {0x20C0, 0x0080, 0x1020, 0x0003}, true, true},
        {"a floor that blocks the d-pad",
         0xFFFF,
         0x0FFF,
         0,
         0,
         1,
         {0x00C0, 0x0080, 0x0020, 0x0003},
         true,
         false},
        {"SetPadMask 0x0FFF", 0x0FFF, 0xFFFF, 0, 0, 1, {0x00C0, 0x0080, 0x0020, 0x0003}, true, false},
        {"one d-pad bit masked", 0xEFFF, 0xFFFF, 0, 0, 1, {0x20C0, 0x0080, 0x0020, 0x0003}, true, false},
        {"no run button", 0xFFBF, 0xFFFF, 0, 0, 1, {0x2080, 0x0080, 0x1020, 0x0003}, false, true},
        {"both masks", 0xFF7F, 0xFFFE, 0, 0, 0, {0x2040, 0x0000, 0x1020, 0x0002}, true, false},
        {"the input frozen", 0xFFFF, 0xFFFF, 5, 0, 1, {0, 0, 0, 0}, false, false},
        {"the input frozen below zero", 0xFFFF, 0xFFFF, -1, 0, 1, {0, 0, 0, 0}, false, false},
        {"a map change pending", 0xFFFF, 0xFFFF, 0, 1, 0, {0x20C0, 0x0000, 0x1020, 0x0003}, true, false},
    };
    for (const FCase& c : cases)
    {
        FControlField field;
        FFieldState& state = field.State();
        state.PadMask = c.PadMask;
        state.PadMask2 = c.PadMask2;
        state.InputFreeze = c.InputFreeze;
        state.MapChangePending = c.MapChangePending;
        state.AnalogMove = c.AnalogMove;
        // Starts from the opposite of what is expected, so the check fails if SetPadInput leaves
        // the flag alone.
        state.RunButtonAllowed = !c.RunButtonAllowed;
        // A valid stick is left over on purpose: the rows that expect no stick then prove that
        // SetPadInput clears the old one instead of merely not setting a new one.
        state.Stick = {100, 4096, true}; // the last frame's
        // 0x20C0 is Right, the run button and the action button together.
        FFieldTickInput input = StickInput(0x20C0, Right, DiagonalStickX, DiagonalStickY);
        input.Pressed = 0x0080;
        input.Repeat = 0x1020;
        input.ExtraButtons = 0x0003;
        state.SetPadInput(input);
        EXPECT_EQ((std::array<std::uint16_t, 4>{state.PadButtons, state.PadPressed, state.PadRepeat,
                                                state.PadExtra}),
                  c.Words)
            << c.Name;
        EXPECT_EQ(state.RunButtonAllowed, c.RunButtonAllowed) << c.Name;
        EXPECT_EQ(state.Stick.Valid, c.StickValid) << c.Name;
        EXPECT_EQ(state.InputFreeze, c.InputFreeze) << c.Name << ": the freeze counts elsewhere";
    }
}

TEST(PlayerControlTest, SetPadMaskWithoutTheDpadStopsTheLeaderAndKeepsTheFaceButtons)
{
    FControlField field;
    // Encounters run here so that the countdown can show whether a frame counted as a step.
    field.StartEncounters();
    FFieldState& state = field.State();
    state.PadMask = 0x0FFF;
    FFieldTickInput input;
    input.Held = Right | RunButton | ActionButton;
    input.Pressed = ActionButton;
    state.SetPadInput(input);
    // The masked d-pad leaves no direction, yet the frame still succeeds and goes on to the action
    // request, because the pressed word keeps 0x80 under 0x0FFF.
    EXPECT_TRUE(state.StepPlayerControl(field.Script()));
    EXPECT_EQ(field.Script().Heading(), NoDirection);
    EXPECT_EQ(field.Script().ControlFlags(), PlayerFlag | ActionRequest) << "the action button works";
    EXPECT_EQ(state.Encounter.Countdown, 5) << "no step counted";

    // A mask without bit 0x40: the run button is not the scripts' to see flipped.
    state.PadMask = 0xFFBF;
    state.AlwaysRun = 1;
    // The same input goes in again because the masks are applied in SetPadInput; changing PadMask
    // alone would leave the words of the previous call.
    state.SetPadInput(input);
    // Held 0x20C0 under 0xFFBF is 0x2080. Control is active from the step above and AlwaysRun is
    // on, so without the masked bit the scripts would see the run button flipped.
    EXPECT_EQ(state.ScriptButtons(), Right | ActionButton);
    EXPECT_TRUE(state.StepPlayerControl(field.Script()));
    EXPECT_EQ(field.Script().Heading(), 0);
    EXPECT_EQ(state.Encounter.Countdown, 4) << "a step counted";
}

// The scripts see bit 0x40 inverted when always-run is on, the run button is allowed and control
// is active, unless a valid stick of a controlled leader is pushed too little to run. Inverting
// also means that holding the button under always-run reads as not running.
TEST(PlayerControlTest, ScriptButtonsFlipTheRunButtonWhileTheLeaderRunsWithoutIt)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t AlwaysRun;
        bool RunButtonAllowed;
        bool ControlActive;
        // The stick matters only with PlayerFlag here: with flags 0 the same half push no longer
        // prevents the flip.
        std::uint32_t LeaderFlags;
        FStickMovement Stick;
        // The field has two actors, so 2 and 255 both name no leader. Such an index must not be
        // used to read the scripts; the stick is then ignored and always-run decides.
        std::uint8_t Leader;
        std::uint16_t Pad;
        std::uint16_t Expected;
    };
    const FStickMovement noStick{};
    const FStickMovement halfStick{0, 2048, true};
    // 4,096 x 2 / 3 is 2,730 after truncation, and this magnitude already counts as running.
    const FStickMovement twoThirds{0, 2730, true};
    const FCase cases[] = {
        {"always running", 1, true, true, PlayerFlag, noStick, 0, Right, Right | RunButton},
        {"always running, the run button held", 1, true, true, PlayerFlag, noStick, 0, Right | RunButton,
         Right},
        {"not always running", 0, true, true, PlayerFlag, noStick, 0, Right | RunButton, Right | RunButton},
        {"the run button masked", 1, false, true, PlayerFlag, noStick, 0, Right, Right},
        {"before the control ran", 1, true, false, PlayerFlag, noStick, 0, Right, Right},
        {"the stick at half walks", 1, true, true, PlayerFlag, halfStick, 0, Right, Right},
        {"the stick at half, the run button held", 1, true, true, PlayerFlag, halfStick, 0, Right | RunButton,
         Right | RunButton},
        {"the stick at two thirds runs", 1, true, true, PlayerFlag, twoThirds, 0, Right, Right | RunButton},
        {"the stick, the leader not under control", 1, true, true, 0, halfStick, 0, Right, Right | RunButton},
        {"no leader: always-run alone", 1, true, true, PlayerFlag, halfStick, 2, Right, Right | RunButton},
        {"no leader, not always running", 0, true, true, PlayerFlag, halfStick, 255, Right, Right},
    };
    for (const FCase& c : cases)
    {
        FControlField field;
        FFieldState& state = field.State();
        state.AlwaysRun = c.AlwaysRun;
        state.RunButtonAllowed = c.RunButtonAllowed;
        state.ControlActive = c.ControlActive;
        state.Stick = c.Stick;
        state.LeaderActor = c.Leader;
        // Every input of ScriptButtons is set by hand, so rows can hold combinations that a call
        // of SetPadInput would overwrite.
        state.PadButtons = c.Pad;
        field.Script().SetControlFlags(c.LeaderFlags);
        EXPECT_EQ(state.ScriptButtons(), c.Expected) << c.Name;
        // The flip is made on the returned value. The stored pad word must stay as it was, or a
        // second call in the same frame would flip it back.
        EXPECT_EQ(state.PadButtons, c.Pad) << c.Name;
    }
}

// Runs the whole path of one frame: pad input, control, the scripts' view of the buttons, then the
// movement, which picks the animation and the pace.
TEST(PlayerControlTest, AlwaysRunWithTheStickAtHalfWalks)
{
    // The leader (actor 1) on the flat walkmesh, the stick pushed right to 2,030.
    const auto run =
        [](std::uint16_t held, std::int16_t& animation, std::uint16_t& buttons, std::int32_t& factor)
    {
        // Results leave through the reference parameters because the fatal ASSERT checks need a
        // function that returns nothing. A failed one ends this call only, and the test goes on
        // after it.
        Support::FFieldStateFixture field({}, 2);
        field.WithModels().WithArctangentTable().WithWalkmesh(Support::MakeFlatWalkmesh());
        FSprite* sprite = Support::MakeWalkingActor(field, 1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        sprite->Speed = 4 * Unit;
        FFieldState& state = *field.State;
        FFieldActorScript& leader = state.ActorScripts[1];
        // Adds the bit to the flags MakeWalkingActor left, rather than replacing them as
        // FControlField does.
        leader.SetControlFlags(leader.ControlFlags() | PlayerFlag);
        state.LeaderActor = 1;
        state.AlwaysRun = 1;
        state.AnalogMove = 1;
        state.SetPadInput(StickInput(held, Right, HalfStickX, 128));
        ASSERT_EQ(state.Stick, (FStickMovement{0, HalfStickMagnitude, true}));
        // The control has to run before MoveActor, since it writes the heading the actor moves
        // along and marks control active for ScriptButtons.
        ASSERT_TRUE(state.StepPlayerControl(leader));
        EXPECT_EQ(leader.Heading(), 0);
        buttons = state.ScriptButtons();
        EXPECT_FALSE(state.MoveActor(1));
        animation = leader.Animation();
        factor = state.AnimationRateFactor;
    };

    // None of the zeros is an expected result, so a run that stops at an ASSERT before filling
    // them in also fails the checks below.
    std::int16_t animation = 0;
    std::uint16_t buttons = 0;
    std::int32_t factor = 0;
    run(Right, animation, buttons, factor);
    EXPECT_EQ(animation, 1) << "walks";
    EXPECT_EQ(buttons, Right) << "bit 0x40 as the pad gives it";
    // 2,030 x 4,096 / 2,730 = 3,045; 0x100000 / 3,045 = 344.
    EXPECT_EQ(factor, 344);

    // The same push of the stick with the run button held: the button overrides the short push,
    // and the factor is the neutral 256 instead of 344.
    run(Right | RunButton, animation, buttons, factor);
    EXPECT_EQ(animation, 2) << "the run button runs";
    EXPECT_EQ(buttons, Right | RunButton);
    EXPECT_EQ(factor, 256) << "a run takes no pace";
}

// When all three places for saved rates are taken, a further sprite must not be scaled, since
// there would be no record from which to restore it. The factor is still computed.
TEST(PlayerControlTest, AFourthScaledActorKeepsItsRate)
{
    // Three walkers hold the three saved rates; the leader walking with the stick is the fourth.
    Support::FFieldStateFixture field({}, 4);
    field.WithModels().WithArctangentTable().WithWalkmesh(Support::MakeFlatWalkmesh());
    std::array<FSprite*, 4> sprites{};
    for (std::int32_t actor = 0; actor < 4; ++actor)
    {
        sprites[static_cast<std::size_t>(actor)] = Support::MakeWalkingActor(field, actor, -100, -100);
        ASSERT_NE(sprites[static_cast<std::size_t>(actor)], nullptr);
    }
    FFieldState& state = *field.State;
    // Leaves out actor 1, the leader, so that the three places are full before it moves.
    for (const std::int32_t actor : {0, 2, 3})
        state.ScaleSpriteAnimationRate(actor, *sprites[static_cast<std::size_t>(actor)], 512);
    FFieldActorScript& leader = state.ActorScripts[1];
    leader.SetControlFlags(leader.ControlFlags() | PlayerFlag);
    state.LeaderActor = 1;
    // AlwaysRun is not set in this test, and the pace is measured against a full push of 4,096
    // rather than the 2,730 of the test above.
    state.AnalogMove = 1;
    state.SetPadInput(StickInput(Right, Right, HalfStickX, 128));
    ASSERT_TRUE(state.StepPlayerControl(leader));
    sprites[1]->Speed = 4 * Unit;
    EXPECT_FALSE(state.MoveActor(1));
    // 0x100000 / (2,030 x 4,096 / 4,096) = 516, kept as the factor; the sprite's rate stays 256.
    EXPECT_EQ(state.AnimationRateFactor, 516);
    EXPECT_EQ(sprites[1]->Divisor(), 256);
    // A walker that did get a place shows its scaled rate of 512, which proves that the 256 of the
    // leader is a refusal and not a scaling without effect.
    EXPECT_EQ(sprites[0]->Divisor(), 512);

    // Puts the three scaled sprites back to 256 and resets the factor as well, so the leader's 516
    // does not carry over.
    state.RestoreSpriteAnimationRates();
    for (const FSprite* sprite : sprites)
        EXPECT_EQ(sprite->Divisor(), 256);
    EXPECT_EQ(state.AnimationRateFactor, 256);
}

// A stop comes before the rest of the control: no direction, no encounter step, no action request
// and control not active. The call still returns true, as a stop is no failure.
TEST(PlayerControlTest, AChoiceOrALockStopsTheLeader)
{
    struct FCase
    {
        const char* Name;
        std::int32_t ChoiceWindow; // -1: none
        // Any value but zero locks, of either sign.
        std::int16_t PlayerLock;
        bool Stops;
    };
    const FCase cases[] = {
        {"free", -1, 0, false},
        {"a choice in window 0", 0, 0, true},
        {"a choice in window 3", 3, 0, true},
        {"DisablePlayer", -1, -1, true},
        {"any other lock", -1, 1, true},
    };
    for (const FCase& c : cases)
    {
        FControlField field;
        field.StartEncounters();
        FFieldState& state = field.State();
        // The test for -1 has to come before the cast, which would turn it into a huge index.
        if (c.ChoiceWindow >= 0)
            state.MessageWindows[static_cast<std::size_t>(c.ChoiceWindow)].ChoiceActive = true;
        state.PlayerLock = c.PlayerLock;
        state.PadButtons = Left | ActionButton;
        // The action is newly pressed in every row, so the missing request in the stopped rows is
        // due to the stop and not to the input.
        state.PadPressed = ActionButton;
        EXPECT_TRUE(state.StepPlayerControl(field.Script())) << c.Name;
        EXPECT_EQ(field.Script().Heading(), c.Stops ? NoDirection : 2048) << c.Name;
        EXPECT_EQ(state.Encounter.Countdown, c.Stops ? 5 : 4) << c.Name << ": the encounter steps";
        EXPECT_EQ(state.ControlActive, !c.Stops) << c.Name;
        EXPECT_EQ(field.Script().ControlFlags(), c.Stops ? PlayerFlag : PlayerFlag | ActionRequest) << c.Name;
    }
}

TEST(PlayerControlTest, ActorsOutsideTheControlAndTheEncounterFailure)
{
    // Not under player control: it asks to follow, unless a script walks the party.
    for (const bool followMode : {false, true})
    {
        FControlField field;
        // Replaces the flags, which removes PlayerFlag and leaves an unrelated bit that must
        // survive.
        field.Script().SetControlFlags(0x200);
        field.State().FollowMode = followMode;
        field.State().PadButtons = Right;
        EXPECT_TRUE(field.State().StepPlayerControl(field.Script()));
        // 0x1000200 is the old 0x200 with the follow request 0x1000000 added. In follow mode the
        // flags stay as they were.
        EXPECT_EQ(field.Script().ControlFlags(), followMode ? 0x200u : 0x1000200u) << followMode;
        // The heading is left alone, not set to NoDirection: an actor outside the control keeps
        // the direction it had.
        EXPECT_EQ(field.Script().Heading(), 0x0123) << followMode;
        EXPECT_FALSE(field.State().ControlActive) << followMode;
    }

    // The encounters under way without a random seed: false, and nothing of the control ran.
    FControlField field;
    field.StartEncounters();
    // Must follow StartEncounters, which supplies a seed.
    field.State().RandomSeed = nullptr;
    field.State().PadButtons = Right;
    EXPECT_FALSE(field.State().StepPlayerControl(field.Script()));
    EXPECT_FALSE(field.State().ControlActive);
    // The failure comes before the heading is written, so a caller that gets false finds the
    // leader as it was.
    EXPECT_EQ(field.Script().Heading(), 0x0123);
    // Without a d-pad direction the encounters are not asked.
    field.State().PadButtons = ActionButton;
    // The seed is still missing, but with no direction held nothing needs it, so the frame
    // succeeds and writes the heading.
    EXPECT_TRUE(field.State().StepPlayerControl(field.Script()));
    EXPECT_EQ(field.Script().Heading(), NoDirection);
}

// Three branches are tried in order: a long still stand with the button held, the rate-limited
// press, the plain press. The first that applies serves the frame, even when blocked ground denies
// the request, so later branches and their countdown do not run.
TEST(PlayerControlTest, TheStillCounterAndTheActionRequest)
{
    struct FCase
    {
        const char* Name;
        std::int16_t StillBefore;
        std::uint32_t Attribute;
        bool Still; // the integer position equals the previous frame's
        // Flags added to PlayerFlag: 0x1000 is falling, and 0x200 and 0x400 are the mask bits
        // compared with attribute bits 0x08 and 0x10. For 0x10 against 0x200 the shifts give 2 and
        // 1, which share no bit, so the press goes through.
        std::uint32_t Control;
        std::uint16_t Buttons;
        std::uint16_t Pressed;
        // 255 means that no menu is pending. Every other value used here, 0 included, holds the
        // request back.
        std::uint32_t PendingMenu;
        // Word 1 turns the rate limit on, word 2 is the value a press loads and word 3 is the
        // running countdown. Word 0 is the same in all rows.
        std::array<std::uint16_t, 4> MoveSettings;
        bool Request;
        std::int16_t StillAfter;
        // A granted rate-limited press sets the animation to 255; the other two branches leave the
        // 7.
        std::int16_t Animation; // from 7
        std::uint16_t Countdown;
    };
    const std::array<std::uint16_t, 4> plain{3, 0, 0, 0};
    // A countdown of 2 is still running: a press is refused and the word falls to 1.
    const std::array<std::uint16_t, 4> counting{3, 1, 5, 2};
    // A countdown of 0 accepts a press: word 3 is loaded with 5 and falls to 4 in the same frame.
    // Without a press it stays at 0 and does not wrap.
    const std::array<std::uint16_t, 4> armed{3, 1, 5, 0};
    // The same bit under two names, since it goes into PadButtons in one column and PadPressed in
    // the other.
    const std::uint16_t held = ActionButton;
    const std::uint16_t pressed = ActionButton;
    const FCase cases[] = {
        // The still counter.
        {"plain ground clears it", 20, 0, true, 0, 0, 0, 255, plain, false, 0, 7, 0},
        {"still on raised ground", 20, RaisedGround, true, 0, 0, 0, 255, plain, false, 21, 7, 0},
        {"moving on raised ground", 20, RaisedGround, false, 0, 0, 0, 255, plain, false, 20, 7, 0},
        {"33 frames are 32", 32, RaisedGround, true, 0, 0, 0, 255, plain, false, 32, 7, 0},
        // Past 32 frames the held button is enough.
        {"past 32, held", 32, RaisedGround, true, 0, held, 0, 255, plain, true, 32, 7, 0},
        {"32 frames, held", 31, RaisedGround, true, 0, held, 0, 255, plain, false, 32, 7, 0},
        {"past 32, held, blocked: served", 32, RaisedGround | 0x08, true, 0x200, held, pressed, 255, counting,
         false, 32, 7, 2},
        {"past 32, held, falling: the next branch", 32, RaisedGround, true, 0x1000, held, 0, 255, counting,
         false, 32, 7, 1},
        {"past 32, held, a menu pending: the next branch", 32, RaisedGround, true, 0, held, 0, 3, counting,
         false, 32, 7, 1},
        {"past 32, held, acting already", 32, RaisedGround, true, 0x800, held, 0, 255, plain, true, 32, 7, 0},
        // The rate-limited action: the countdown is set to word 2 and counts the same frame.
        {"rate-limited press", 0, 0, true, 0, held, pressed, 255, armed, true, 0, 255, 4},
        {"rate-limited while counting", 0, 0, true, 0, held, pressed, 255, counting, false, 0, 7, 1},
        {"rate-limited, held only", 0, 0, true, 0, held, 0, 255, armed, false, 0, 7, 0},
        {"rate-limited while falling", 0, 0, true, 0x1000, 0, pressed, 255, armed, true, 0, 255, 4},
        {"rate-limited on raised ground", 0, RaisedGround, false, 0, 0, pressed, 255, armed, true, 0, 255, 4},
        {"rate-limited, a menu pending", 0, 0, true, 0, 0, pressed, 0x83, armed, false, 0, 7, 0},
        {"rate-limited, blocked", 0, 0x10, true, 0x400, 0, pressed, 255, armed, false, 0, 7, 0},
        // The plain action: a new press only.
        {"press", 0, 0, true, 0, held, pressed, 255, plain, true, 0, 7, 0},
        {"press without holding", 0, 0, true, 0, 0, pressed, 255, plain, true, 0, 7, 0},
        {"held only", 0, 0, true, 0, held, 0, 255, plain, false, 0, 7, 0},
        {"press on raised ground", 0, RaisedGround, false, 0, 0, pressed, 255, plain, false, 0, 7, 0},
        {"press while falling", 0, 0, true, 0x1000, 0, pressed, 255, plain, false, 0, 7, 0},
        {"press, a menu pending", 0, 0, true, 0, 0, pressed, 0, plain, false, 0, 7, 0},
        // Blocked: (attribute >> 3) AND (flags >> 9) AND 3.
        {"press, blocked by bit 3 and mask bit 9", 0, 0x08, true, 0x200, 0, pressed, 255, plain, false, 0, 7,
         0},
        {"press, blocked by bit 4 and mask bit 10", 0, 0x10, true, 0x400, 0, pressed, 255, plain, false, 0, 7,
         0},
        {"press, bit 4 against mask bit 9", 0, 0x10, true, 0x200, 0, pressed, 255, plain, true, 0, 7, 0},
        {"press, bit 5 against mask bit 8", 0, 0x20, true, 0x100, 0, pressed, 255, plain, true, 0, 7, 0},
    };
    for (const FCase& c : cases)
    {
        FControlField field;
        FFieldState& state = field.State();
        FFieldActorScript& script = field.Script();
        script.SetControlFlags(PlayerFlag | c.Control);
        script.SetFloorAttribute(c.Attribute);
        // 7 is a marker, distinct from the 255 that a rate-limited press writes.
        script.SetAnimation(7);
        // At (5.5, -3.25, 9): the fractions do not count.
        script.SetPosition(0, 5 * Unit + Unit / 2);
        // -3.25 rounds down to -4, not towards zero to -3, so the last position below must be -4
        // for the actor to count as still.
        script.SetPosition(1, -3 * Unit - Unit / 4);
        script.SetPosition(2, 9 * Unit);
        script.SetLastPosition(0, 5);
        script.SetLastPosition(1, -4);
        // A moving row differs in this one coordinate, which shows that all three have to match
        // before a frame counts as still.
        script.SetLastPosition(2, c.Still ? 9 : 8);
        state.StillFrames = c.StillBefore;
        state.PadButtons = c.Buttons;
        state.PadPressed = c.Pressed;
        state.PendingMenu = c.PendingMenu;
        state.MoveSettings = c.MoveSettings;

        EXPECT_TRUE(state.StepPlayerControl(script)) << c.Name;
        EXPECT_EQ((script.ControlFlags() & ActionRequest) != 0, c.Request) << c.Name;
        // The request bit is masked out on both sides because one row starts with it set; every
        // other flag has to come through unchanged.
        EXPECT_EQ(script.ControlFlags() & ~ActionRequest, PlayerFlag | (c.Control & ~ActionRequest))
            << c.Name;
        // The count is compared with 32 before it is capped: 32 + 1 = 33 passes and is stored as
        // 32, while 31 + 1 = 32 does not pass yet.
        EXPECT_EQ(state.StillFrames, c.StillAfter) << c.Name;
        EXPECT_EQ(script.Animation(), c.Animation) << c.Name;
        EXPECT_EQ(state.MoveSettings[3], c.Countdown) << c.Name;
        EXPECT_EQ(script.Heading(), NoDirection) << c.Name;
    }

    // Standing still 40 frames on raised ground with the action button held from the start: the request
    // comes on the frame the counter passes 32, without a new press.
    FControlField field;
    FFieldState& state = field.State();
    FFieldActorScript& script = field.Script();
    // Position and last position are left as the fixture made them. They are equal, so every frame
    // from the first counts as still.
    script.SetFloorAttribute(RaisedGround);
    state.PadButtons = ActionButton;
    std::int32_t requestFrame = -1;
    // Ends at the first request, or after 40 frames with requestFrame still at -1, which fails the
    // check below.
    for (std::int32_t frame = 1; frame <= 40 && requestFrame < 0; ++frame)
    {
        ASSERT_TRUE(state.StepPlayerControl(script));
        if ((script.ControlFlags() & ActionRequest) != 0)
            requestFrame = frame;
    }
    // Frame n brings the count to n, so frame 33 is the first above 32; the stored count is capped
    // at 32 even then.
    EXPECT_EQ(requestFrame, 33);
    EXPECT_EQ(state.StillFrames, 32);
}

TEST(PlayerControlTest, AnyChoiceOpenLooksAtEveryWindow)
{
    std::array<FFieldMessageWindow, FieldMessageWindowCount> windows{};
    EXPECT_FALSE(AnyChoiceOpen(windows));
    for (std::size_t i = 0; i < windows.size(); ++i)
    {
        // Clears the window set in the previous round, so each pass has exactly one choice open
        // and a window the search skips would be noticed.
        windows = {};
        windows[i].ChoiceActive = true;
        EXPECT_TRUE(AnyChoiceOpen(windows)) << i;
    }
    windows = {};
    // A window that is in use and waiting for a button is still no choice; ChoiceActive alone
    // decides, so ordinary messages do not stop the leader through this check.
    windows[1].InUse = true;
    windows[1].WaitingForInput = true;
    EXPECT_FALSE(AnyChoiceOpen(windows)) << "a window without a choice";
}

} // namespace
} // namespace Varnoth
