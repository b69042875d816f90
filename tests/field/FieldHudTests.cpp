// The cockpit instruments' step, the compass and the scene detector: the blink phase that advances on
// multiples of 16 without Show resetting the counter, the heading and pitch from a camera, the needle's
// turn of at most 64 a frame and its jump while the input is frozen, the compass dial's projection, and
// the detector's 8 free frames and its branches while the player is locked.
//
// Pitches come from the test arctangent table (round(atan x 2,048 / pi)): a steep angle is 1,024 less
// the entry of (x << 10) / y, and a negative x mirrors it to 2,048 less.

#include "core/field/FieldHud.h"

#include "core/field/FieldCamera.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldScreen.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptSlots.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Test::Fixed;
using Test::FixedPoint;

TEST(FieldHudTest, TheBlinkPhaseAdvancesOnMultiplesOf16AndShowKeepsTheCounter)
{
    const FArctangentTable table = Support::MakeTestArctangentTable();
    const FFieldCamera camera;

    FCockpitInstruments off;
    off.Counter = 3;
    off.Step(camera, table);
    EXPECT_EQ(off, (FCockpitInstruments{0, 3, 0, 0, 0, 0})) << "a step while off";

    struct FCase
    {
        int Steps; // after Show at counter 5
        std::int32_t Phase;
        std::int32_t Counter;
    };
    // The steps see counters 5, 6, ...: 16 advances to 1, 32 to 2, 48 back to 0, 64 to 1.
    const std::vector<FCase> cases = {
        {0, 0, 5}, {11, 0, 16}, {12, 1, 17}, {27, 1, 32}, {28, 2, 33}, {44, 0, 49}, {60, 1, 65},
    };
    for (const FCase& test : cases)
    {
        FCockpitInstruments cockpit;
        cockpit.Counter = 5;
        cockpit.Phase = 2;
        cockpit.Show();
        for (int step = 0; step < test.Steps; ++step)
            cockpit.Step(camera, table);
        EXPECT_EQ(cockpit.On, 1) << test.Steps;
        EXPECT_EQ(cockpit.Phase, test.Phase) << test.Steps;
        EXPECT_EQ(cockpit.Counter, test.Counter) << test.Steps;
        EXPECT_EQ(cockpit.PreviousCounter, test.Steps == 0 ? 0 : test.Counter - 1) << test.Steps;
    }

    // Shown again: the phase starts over, the counter runs on; a first step on 0 advances at once.
    FCockpitInstruments cockpit;
    cockpit.Show();
    cockpit.Step(camera, table);
    EXPECT_EQ(cockpit.Phase, 1);
    cockpit.Show();
    EXPECT_EQ(cockpit, (FCockpitInstruments{1, 1, 0, 0, 0, 0}));
}

TEST(FieldHudTest, TheHeadingAndPitchComeFromTheCamera)
{
    const FArctangentTable table = Support::MakeTestArctangentTable();
    struct FCase
    {
        const char* Name;
        std::uint16_t ViewYaw;
        FLongVector Eye;
        FLongVector Target;
        std::int32_t Heading;
        std::int32_t Pitch;
    };
    const std::vector<FCase> cases = {
        {"level", 0x1234, {}, FixedPoint(100, 0, 0), 0x234, 1024},
        {"straight down", 0, {}, FixedPoint(0, 100, 0), 0, 0},
        {"straight up", 0, {}, FixedPoint(0, -100, 0), 0, 2048},
        // Length 10 (SquareRootFixed(100) is exact) against 10: the entry of 1,024 is 512.
        {"down at 45 degrees", 0xFFF, {}, FixedPoint(0, 10, 10), 0xFFF, 512},
        // Length of (6, 8) is 10; up mirrors to 2,048 - 512.
        {"up at 45 degrees from elsewhere", 0x1000, FixedPoint(10, 5, 20), FixedPoint(16, -5, 28), 0, 1536},
        // SquareRootFixed(10,000) is 99 (10,000 >> 6 loses its quarter): (99 << 10) / 100 = 1,013, whose
        // entry is 508.
        {"a length the square root rounds down", 0, {}, FixedPoint(0, 100, 100), 0, 508},
    };
    for (const FCase& test : cases)
    {
        FFieldCamera camera;
        camera.ViewYaw = test.ViewYaw;
        camera.Eye = test.Eye;
        camera.Target = test.Target;
        FCockpitInstruments cockpit;
        cockpit.Show();
        cockpit.Step(camera, table);
        EXPECT_EQ(cockpit.Heading, test.Heading) << test.Name;
        EXPECT_EQ(cockpit.Pitch, test.Pitch) << test.Name;
    }
}

TEST(FieldHudTest, TheCompassTurnsAtMost64AFrameAndJumpsWhileTheInputIsFrozen)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Hidden;
        std::int32_t Freeze;
        std::int16_t Start;
        std::uint16_t Facing; // of actor 1, whom the camera follows
        std::int16_t ViewAngle;
        std::uint16_t ViewYaw;
        std::int16_t Angle;
        bool Visible;
    };
    const std::vector<FCase> cases = {
        // 100 + 3,072 + 1,024 wraps to 100.
        {"up by 64", 0, 0, 0, 100, 0, 3072, 64, true},
        {"reaching the needle's aim", 0, 0, 64, 100, 0, 3072, 100, true},
        // 0 + 2,976 + 1,024 = 4,000, which lies 196 below 100 through 0.
        {"down through 0", 0, 0, 100, 0, 0, 2976, 36, true},
        {"down past 0", 0, 0, 30, 0, 0, 2976, 4062, true},
        {"hidden, still turning", 1, 0, 0, 100, 0, 3072, 64, false},
        // 1,000 + 500 + 300 + 1,024.
        {"frozen: at once", 0, 1, 0, 1000, 500, 300, 2824, false},
        {"frozen and hidden", 1, 2, 4000, 3000, -500, 0, 3524, false},
    };
    for (const FCase& test : cases)
    {
        Support::FFieldStateFixture fixture({}, 2);
        FFieldState& field = *fixture.State;
        field.HudHidden = test.Hidden;
        field.InputFreeze = test.Freeze;
        field.ViewAngle = test.ViewAngle;
        field.Camera.ViewYaw = test.ViewYaw;
        field.Camera.FollowedActor = 1;
        field.ActorScripts[0].SetShownFacing(2048);
        field.ActorScripts[1].SetShownFacing(test.Facing);
        field.ActorScripts[1].SetFacing(1024); // the heading, which the compass does not read
        field.Screen.HudAngle = test.Start;
        field.UpdateCompass();
        EXPECT_EQ(field.Screen.HudAngle, test.Angle) << test.Name;
        EXPECT_EQ(field.Screen.HudVisible, test.Visible) << test.Name;
    }

    // A followed actor without a script state leaves the needle where it is.
    Support::FFieldStateFixture fixture({}, 1);
    fixture.State->Camera.FollowedActor = 1;
    fixture.State->Screen.HudAngle = 77;
    fixture.State->UpdateCompass();
    EXPECT_EQ(fixture.State->Screen.HudAngle, 77);
    EXPECT_TRUE(fixture.State->Screen.HudVisible);
}

TEST(FieldHudTest, TheDialsPointsAreProjectedAroundTheCompassCentre)
{
    // Rows that take the dial's z to the screen's y, 128 in front of the eye: the projection distance
    // makes a unit a pixel.
    FFixedTransform flat;
    flat.Matrix = {4096, 0, 0, 0, 0, 4096, 0, 4096, 0};
    flat.Translation = {0, 0, 128};
    using FPoints = std::array<std::array<std::int16_t, 2>, 4>;
    EXPECT_EQ(ProjectFieldDrawPoint(flat, {{{0, 0}, {50, 0}, {0, -30}, {-10, 20}}}),
              (FPoints{{{266, 166}, {316, 166}, {266, 136}, {256, 186}}}));

    // Twice as far, half as large.
    FFixedTransform far = flat;
    far.Translation = {0, 0, 256};
    EXPECT_EQ(ProjectFieldDrawPoint(far, {{{100, 0}, {0, 100}, {-100, 0}, {0, -100}}}),
              (FPoints{{{316, 166}, {266, 216}, {216, 166}, {266, 116}}}));
}

// A field with one actor under player control unless told otherwise.
struct FDetectorField
{
    explicit FDetectorField(bool player = true) : Fixture({}, 2)
    {
        if (player)
            Fixture.State->ActorScripts[1].SetControlFlags(ActorControl::Player);
    }
    FFieldState& Field() { return *Fixture.State; }

    Support::FFieldStateFixture Fixture;
};

TEST(FieldHudTest, TheSceneEndsOnlyAfterEightFreeFramesInARow)
{
    struct FCase
    {
        std::string Frames; // f free, l locked
        bool InScene;
        std::int32_t FreeFrames;
    };
    const std::vector<FCase> cases = {
        {"fffffff", true, 7}, {"ffffffff", false, 8},     {"ffffffffff", false, 8},
        {"fffffl", true, 0},  {"ffffflfffffff", true, 7}, {"ffffflffffffff", false, 8},
    };
    for (const FCase& test : cases)
    {
        FDetectorField detector;
        FCutsceneDetector scene;
        scene.InScene = true;
        for (const char frame : test.Frames)
        {
            detector.Field().PlayerLock = frame == 'l' ? -1 : 0;
            scene.Update(detector.Field());
        }
        EXPECT_EQ(scene.InScene, test.InScene) << test.Frames;
        EXPECT_EQ(scene.FreeFrames, test.FreeFrames) << test.Frames;
    }
}

TEST(FieldHudTest, TheSceneDetectorFollowsControlWhiteScreensAndTheCamera)
{
    const auto fullFade = [](std::size_t entry, std::uint16_t mode, bool active, std::int32_t blue)
    {
        return [=](FFieldState& field)
        { field.Screen.Fades[entry] = {0xFF00, 0xFF00, blue, 0, 0, 0, mode, active, 0}; };
    };
    // A thread of kind 2 in slot 3 of actor 0 at the given level and held mark.
    const auto sceneThread = [](std::uint32_t level, bool held)
    {
        return [=](FFieldState& field)
        {
            FFieldActorScript& script = field.ActorScripts[0];
            script.SetSlotEntry(3, 2);
            SetSlotLevel(script, 3, level);
            SetSlotHeld(script, 3, held);
        };
    };
    const auto pathCamera = [](FFieldState& field) { field.Camera.Mode = CameraModePaths; };
    const auto freeze = [](FFieldState& field) { field.InputFreeze = 1; };
    const auto both = [](std::function<void(FFieldState&)> a, std::function<void(FFieldState&)> b)
    {
        return [=](FFieldState& field)
        {
            a(field);
            b(field);
        };
    };
    const auto nothing = [](FFieldState&) {};

    struct FCase
    {
        const char* Name;
        bool Player;
        std::int16_t Lock;
        FCutsceneDetector Before;
        std::function<void(FFieldState&)> Setup;
        FCutsceneDetector After;
    };
    const std::vector<FCase> cases = {
        // Nobody under control starts a scene; the free frame that follows counts from 0.
        {"no player actor", false, 0, {false, 5, true}, nothing, {true, 1, true}},
        {"no player actor, white", false, 0, {false, 5, true}, freeze, {false, 1, true}},
        {"free, white at once", true, 0, {true, 0, false}, freeze, {false, 1, true}},
        {"free, the path camera", true, 0, {true, 2, true}, pathCamera, {true, 3, false}},
        {"locked, already in a scene", true, -1, {true, 5, false}, freeze, {true, 0, false}},
        {"locked, nothing", true, -1, {false, 5, true}, nothing, {false, 0, true}},
        {"locked, input frozen", true, 1, {false, 0, false}, freeze, {true, 0, false}},
        {"locked, screen fade full",
         true,
         -1,
         {false, 0, false},
         fullFade(0, 2, true, 0xFF00),
         {true, 0, false}},
        {"locked, colour fade full",
         true,
         -1,
         {false, 0, false},
         fullFade(1, 2, true, 0xFFFF),
         {true, 0, false}},
        {"locked, an adding fade",
         true,
         -1,
         {false, 0, false},
         fullFade(1, 1, true, 0xFF00),
         {false, 0, false}},
        {"locked, an inactive fade",
         true,
         -1,
         {false, 0, false},
         fullFade(0, 2, false, 0xFF00),
         {false, 0, false}},
        {"locked, a fade short of 255",
         true,
         -1,
         {false, 0, false},
         fullFade(0, 2, true, 0xFEFF),
         {false, 0, false}},
        {"locked, white, a scene thread",
         true,
         -1,
         {false, 0, false},
         both(freeze, sceneThread(7, false)),
         {false, 0, false}},
        {"locked, white, a kind-2 entry in a free slot",
         true,
         -1,
         {false, 0, false},
         both(freeze, sceneThread(15, false)),
         {true, 0, false}},
        {"locked, white, a kind-2 entry in a held free slot",
         true,
         -1,
         {false, 0, false},
         both(freeze, sceneThread(15, true)),
         {true, 0, false}},
        {"locked, the path camera after a free one", true, -1, {false, 0, true}, pathCamera, {true, 0, true}},
        {"locked, the path camera throughout", true, -1, {false, 0, false}, pathCamera, {false, 0, false}},
        {"locked, the follow camera after a free one", true, -1, {false, 0, true}, nothing, {false, 0, true}},
        {"locked, the path camera, a scene thread",
         true,
         -1,
         {false, 0, true},
         both(pathCamera, sceneThread(0, false)),
         {false, 0, true}},
    };
    for (const FCase& test : cases)
    {
        FDetectorField detector(test.Player);
        FFieldState& field = detector.Field();
        field.PlayerLock = test.Lock;
        test.Setup(field);
        FCutsceneDetector scene = test.Before;
        scene.Update(field);
        EXPECT_EQ(scene, test.After) << test.Name;
    }
}

} // namespace
} // namespace Varnoth
