// The player's camera adjustment over timelines of frames: the zoom and tilt held in their ranges, the
// reset, the turning limits from the direction masks, the view that runs ahead of the committed turn, the
// scenes that hold the adjustment and its fade, the eye's orbit with its 85-degree cap, the far limit's
// shift, the four-frame smoothing, the steady follow, the look-at source, and the drawing's frame with a
// player camera.

#include "core/fielddraw/PlayerCamera.h"

#include "core/field/FieldCamera.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/settings/GameSettings.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/fielddraw/DrawnField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Positions are fixed point with 16 fraction bits, so 65536 is one whole unit. Expectations
// multiplied by Unit compare the exact stored value, while the view's Eye and Target arrays are
// compared in whole units.
constexpr std::int32_t Unit = 65536;
constexpr std::int32_t MaxLong = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MinLong = std::numeric_limits<std::int32_t>::min();

// The product is taken in 32 bits, so each argument has to stay within -32768 to 32767. At 32768
// the signed multiplication would overflow.
FLongVector Units(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return {x * Unit, y * Unit, z * Unit};
}

// The field camera aims at (100, 0, 200) from 384 units up and 512 back along z: 640 units away.
FFieldCamera AimedCamera()
{
    // Negative y is up. The 384 up and 512 back are the sides of a 3-4-5 triangle, which makes the
    // distance exactly 640. Target and WantedTarget start equal, so a steady follow has no gap to
    // close until a test opens one.
    FFieldCamera camera;
    camera.Target = Units(100, 0, 200);
    camera.WantedTarget = camera.Target;
    camera.Eye = Units(100, -384, 712);
    camera.WantedEye = camera.Eye;
    return camera;
}

// Two directions free below the camera's own (octant 4 of TargetYaw 2048): 3 and 2 free, 1 and 5 locked.
constexpr std::uint8_t TwoFreeBelow = DirectionMaskBit(1) | DirectionMaskBit(5);

// The camera reaches the settings through a raw pointer into this fixture. A test that replaces
// Camera with a fresh FPlayerCamera has to set the pointer again before the next frame, while
// assigning to Settings keeps its address and needs no such step.
class PlayerCameraTest : public ::testing::Test
{
  protected:
    PlayerCameraTest()
    {
        Camera.Settings = &Settings;
        State->Camera = AimedCamera();
    }

    // Runs one whole update against the shared state. The defaults stand for an ordinary frame on
    // the same map. Passing false for normal plays a frame of another draw mode, in which the
    // turn, the hold count and the smoothing history do not advance.
    const FFieldView& Frame(bool normal = true, bool newMap = false)
    {
        return UpdatePlayerCamera(Camera, *State, normal, newMap);
    }

    FGameSettings Settings;
    FPlayerCamera Camera;
    std::unique_ptr<FFieldState> State = std::make_unique<FFieldState>();
};

TEST(PlayerCameraWrapTest, WrapDegreesLandsAboveMinus180UpTo180)
{
    // The range is open at -180 and closed at 180, so both ends of the half turn give one value:
    // -180 + 360, 540 - 360 and -900 + 1080 are all 180. Whole degrees are exact in a float, which
    // allows the exact comparison.
    const std::array<std::array<float, 2>, 9> cases{{{0, 0},
                                                     {180, 180},
                                                     {-180, 180},
                                                     {540, 180},
                                                     {190, -170},
                                                     {-190, 170},
                                                     {359, -1},
                                                     {720, 0},
                                                     {-900, 180}}};
    for (const auto& [x, wrapped] : cases)
        EXPECT_EQ(WrapDegrees(x), wrapped) << x;
}

TEST_F(PlayerCameraTest, ZoomAndTiltStopAtTheirBoundsAndTheSettingKeepsTheBound)
{
    // Pending zoom is an exponent with its sign turned round: the new zoom is the old one times 2
    // to the power of minus the input. So -0.5 gives 1.25 x 1.4142136 = 1.7677670, inside the
    // range of 0.5 to 2. Pending pitch is simply added and then held between -10 and 20.
    struct FCase
    {
        float PendingZoom, PendingPitch;
        float Zoom, Tilt;
    };
    // From zoom 1.25 and tilt 0: a zoom step of -2 would make 5.0, of 2 0.3125.
    const FCase cases[] = {
        {-2.0f, 25.0f, 2.0f, 20.0f}, {2.0f, -15.0f, 0.5f, -10.0f}, {-0.5f, 5.0f, 1.7677670f, 5.0f}};
    for (const FCase& c : cases)
    {
        Settings = FGameSettings{};
        Camera = FPlayerCamera{};
        Camera.Settings = &Settings;
        // This frame has no input. It gives the camera a committed view first, so that the View()
        // checks below measure the pending input alone.
        Frame();
        Camera.PendingZoom = c.PendingZoom;
        Camera.PendingPitch = c.PendingPitch;
        // The picture builder sees the clamped values before the frame commits them.
        EXPECT_FLOAT_EQ(Camera.View().Zoom, c.Zoom) << c.PendingZoom;
        EXPECT_FLOAT_EQ(Camera.View().Pitch, c.Tilt) << c.PendingPitch;
        const FFieldView& view = Frame();
        EXPECT_FLOAT_EQ(Settings.CameraZoom, c.Zoom) << c.PendingZoom;
        EXPECT_FLOAT_EQ(Settings.CameraTilt, c.Tilt) << c.PendingPitch;
        EXPECT_FLOAT_EQ(view.Zoom, c.Zoom) << c.PendingZoom;
        EXPECT_FLOAT_EQ(view.Pitch, c.Tilt) << c.PendingPitch;
        // The frame has to use up the input. Left pending, the same step would be applied again on
        // the next frame.
        EXPECT_EQ(Camera.PendingZoom, 0.0f);
        EXPECT_EQ(Camera.PendingPitch, 0.0f);
    }
}

TEST_F(PlayerCameraTest, AResetRestoresZoomAndTurnKeepsTheTiltAndDropsTheRestOfTheInput)
{
    Settings.CameraZoom = 1.8f;
    Settings.CameraTilt = 12.0f;
    Settings.CameraTurn = 40.0f;
    // A fresh camera takes the settings' turn whole on its first frame, so the committed turn is
    // already 40 before the reset is asked for.
    Frame();
    Camera.ResetPending = 1;
    Camera.PendingYaw = 30.0f;
    Camera.PendingPitch = 5.0f;
    Camera.PendingZoom = 1.0f;
    // Until the frame the view stays where it was.
    EXPECT_EQ(Camera.View(), (FPlayerCameraAngles{1.8f, 12.0f, 40.0f}));
    Frame();
    EXPECT_EQ(Settings.CameraZoom, 1.25f);
    EXPECT_EQ(Settings.CameraTurn, 0.0f);
    // The tilt stays at 12 and not 17: the reset leaves the setting alone and also throws away the
    // pending pitch of 5.
    EXPECT_EQ(Settings.CameraTilt, 12.0f);
    EXPECT_EQ(Camera.ResetPending, 0);
    EXPECT_EQ(Camera.PendingYaw, 0.0f);
    // The turn comes back by the usual step and no faster: the dropped input adds nothing to it.
    EXPECT_EQ(Camera.CurrentYaw, 40.0f - 5.625f);
}

TEST(PlayerCameraLimitsTest, TheDirectionMasksGiveTheTurningLimits)
{
    // A full turn is 4096 and an octant 512, so TargetYaw 2048 is direction 4. The limits count
    // the unblocked neighbours on each side, 45 degrees apiece and at most 180. With only
    // direction 5 blocked, the six free ones below would make 270 and are cut to 180. Nothing
    // blocked at all is the separate full circle case, which wraps instead of stopping.
    struct FCase
    {
        const char* Name;
        std::uint8_t Lock, Push;
        std::uint32_t Flags;
        std::int32_t TargetYaw;
        FYawLimits Limits;
    };
    const FCase cases[] = {
        {"no mask: a full circle", 0, 0, 0, 2048, {-180, 180, true}},
        {"no rotation by buttons", 0, 0, CameraFlagNoButtonRotation, 2048, {}},
        {"lock mask off", 255, 0, 0, 2048, {}},
        {"push mask off", 0, 255, 0, 2048, {}},
        {"own direction locked", DirectionMaskBit(4), 0, 0, 2048, {}},
        {"own direction pushed", 0, DirectionMaskBit(4), 0, 2048, {}},
        {"two free below", TwoFreeBelow, 0, 0, 2048, {-90, 0, false}},
        {"the masks together", DirectionMaskBit(5), DirectionMaskBit(1), 0, 2048, {-90, 0, false}},
        {"the opposite blocked", DirectionMaskBit(0), 0, 0, 2048, {-135, 135, false}},
        {"six free below, at most 180", DirectionMaskBit(5), 0, 0, 2048, {-180, 0, false}},
        {"a negative yaw: direction 7", DirectionMaskBit(0), 0, 0, -512, {-180, 0, false}},
        {"a yaw past a turn", DirectionMaskBit(0), 0, 0, 4096 + 2048, {-135, 135, false}},
    };
    for (const FCase& c : cases)
    {
        FFieldCamera camera;
        // A direction is blocked when either mask has its bit. Locking 5 and pushing 1 therefore
        // gives the same limits as locking both.
        camera.LockMask = c.Lock;
        camera.PushMask = c.Push;
        camera.Flags = c.Flags;
        camera.TargetYaw = c.TargetYaw;
        EXPECT_EQ(YawLimits(camera), c.Limits) << c.Name;
    }
}

TEST(PlayerCameraCommitTest, TurnInputWrapsOnAFullCircleAndStaysInsideTheLimitsOtherwise)
{
    // InputCounted is the size of the raw input without its sign, not the distance actually
    // turned: -200 stopped at -90 still counts 200, and 30 against a camera that cannot turn
    // counts 30. Only a held frame counts nothing.
    struct FCase
    {
        const char* Name;
        std::uint8_t Lock;
        float Turn, Yaw;
        bool Held;
        float TurnAfter, InputCounted;
    };
    const FCase cases[] = {
        {"full circle wraps", 0, 170, 20, false, -170, 20},
        {"stops at the limit", TwoFreeBelow, 0, -200, false, -90, 200},
        {"back from the limit", TwoFreeBelow, -90, 30, false, -60, 30},
        {"brought inside first", TwoFreeBelow, 50, -5, false, -5, 5},
        {"no turning at all", DirectionMaskBit(4), 0, 30, false, 0, 30},
        {"held: dropped", 0, 10, 20, true, 10, 0},
    };
    for (const FCase& c : cases)
    {
        FGameSettings settings;
        settings.CameraTurn = c.Turn;
        FPlayerCamera camera;
        camera.Settings = &settings;
        camera.PendingYaw = c.Yaw;
        // The working camera keeps its default TargetYaw, which lies in direction 4, so the lock
        // masks here give the limits described for TwoFreeBelow and for a locked own direction.
        FFieldCamera working;
        working.LockMask = c.Lock;
        // Called directly, without a frame around it, so the settings' turn is checked apart from
        // the 5.625-degree steps of the committed turn.
        CommitCameraInput(camera, working, c.Held);
        EXPECT_EQ(settings.CameraTurn, c.TurnAfter) << c.Name;
        EXPECT_EQ(camera.YawInputThisFrame, c.InputCounted) << c.Name;
        EXPECT_EQ(camera.PendingYaw, 0.0f) << c.Name;
    }
}

TEST_F(PlayerCameraTest, TheViewRunsAheadByTheInputWhileTheCommittedTurnStepsBehind)
{
    Frame();
    // The settings' turn jumps to 90: the committed turn follows by 5.625 degrees a normal frame.
    Settings.CameraTurn = 90.0f;
    Frame();
    EXPECT_EQ(Camera.CurrentYaw, 5.625f);
    // Input of 10 degrees: the view turns by it at once, and the frame commits it on top of the step.
    Camera.PendingYaw = 10.0f;
    // View() adds the pending input to the committed 5.625 without using it up, which is why the
    // frame that follows can still commit the same 10 degrees.
    EXPECT_EQ(Camera.View().Yaw, 15.625f);
    EXPECT_EQ(Camera.YawAngle12(), -178); // -round(15.625 x 4,096 / 360)
    // The sum is 5.625 + 10 of input + another step of 5.625. The settings' turn moves by the same
    // 10, to 100, so the gap still to be closed shrinks only by the step.
    EXPECT_EQ(Frame().Yaw, 21.25f);
    EXPECT_EQ(Settings.CameraTurn, 100.0f);
    EXPECT_EQ(Camera.View().Yaw, 21.25f);
    // A frame of another draw mode does not step; the next normal one does.
    EXPECT_EQ(Frame(false).Yaw, 21.25f);
    EXPECT_EQ(Frame().Yaw, 26.875f);
    EXPECT_EQ(Camera.AppliedYaw, 26.875f);
}

TEST_F(PlayerCameraTest, AWholeTurnToTheLimitLandsOnTheLimitNotPastIt)
{
    // Committed at 89.9999847 with the turn limited to -180 to 90: a large input reaches -180 in one step,
    // where the float sum 89.9999847 + (-180 - 89.9999847) rounds to -180.000015.
    Settings.CameraTurn = -180.0f;
    // These fields are set by hand in place of a frame. View() takes no field camera, so it works
    // from the limits stored in the player camera.
    Camera.HasView = 1;
    Camera.Blend = 1.0f;
    // This is two float steps below 90. The difference to -180 falls halfway between two floats
    // and rounds to -270, and adding that back overshoots the limit. The result therefore has to
    // be held inside the limits after the sum, not just before it.
    Camera.CurrentYaw = 89.9999847f;
    Camera.YawMin = -180.0f;
    Camera.YawMax = 90.0f;
    Camera.FullCircle = 0;
    // Far more than the 270 degrees available, so the limit and not the input decides where the
    // view ends.
    Camera.PendingYaw = -2170879.75f;
    EXPECT_EQ(Camera.View().Yaw, -180.0f);
}

TEST_F(PlayerCameraTest, OnAFullCircleTheTurnGoesTheShortWayRound)
{
    Settings.CameraTurn = 170.0f;
    Frame();
    Camera.PendingYaw = 20.0f;
    // 170 + 20 is 190, which wraps to -170. Compared without wrapping, the committed 190 and the
    // settings' -170 would look 360 degrees apart, and the next frame would step although the turn
    // has arrived.
    EXPECT_EQ(Camera.View().Yaw, -170.0f);
    // The sign is turned here too: 170 x 4096 / 360 is 1934.2, rounded to 1934.
    EXPECT_EQ(Camera.YawAngle12(), 1934);
    EXPECT_EQ(Frame().Yaw, -170.0f);
    EXPECT_EQ(Settings.CameraTurn, -170.0f);
}

TEST_F(PlayerCameraTest, AScenesHoldFadesTheAdjustmentOutOverSixteenFrames)
{
    struct FCase
    {
        bool Yields;
        float BlendAt46;
    };
    for (const FCase c : {FCase{true, 0.0f}, FCase{false, 1.0f}})
    {
        Settings = FGameSettings{};
        Settings.CameraYieldsToScenes = c.Yields ? 1 : 0;
        Camera = FPlayerCamera{};
        Camera.Settings = &Settings;
        // A locked player alone holds the adjustment only after 30 frames. Frame 31 is the first
        // to fade, to 0.9375, and frame 46 reaches 0. Steps of 1/16 are exact in a float, so the
        // blend can be compared exactly.
        State->PlayerLock = -1;
        for (int frame = 1; frame <= 46; ++frame)
        {
            // By frame 35 the hold has begun but the blend is still 0.6875: input is dropped from
            // the start of the hold, not from the end of the fade. Without yielding it is taken,
            // and 1.25 x 2 = 2.5 stops at 2.
            if (frame == 35)
                Camera.PendingZoom = -1.0f;
            Frame();
            // A menu frame between does not count.
            Frame(false);
            const float expected =
                c.Yields ? std::max(0.0f, 1.0f - 0.0625f * static_cast<float>(frame - 30)) : 1.0f;
            // The minimum trims the early frames, where the formula exceeds 1: frame 1 would give
            // 2.8125.
            ASSERT_EQ(Camera.Blend, std::min(expected, 1.0f)) << "frame " << frame << " yields " << c.Yields;
        }
        EXPECT_EQ(Camera.Blend, c.BlendAt46);
        // The count runs on whether or not the setting yields to scenes; the setting decides only
        // what the count leads to.
        EXPECT_EQ(Camera.HeldFrames, 46u);
        // Held, the input was dropped; otherwise it was taken.
        EXPECT_EQ(Settings.CameraZoom, c.Yields ? 1.25f : 2.0f);
        EXPECT_EQ(Camera.FrameView.ConsoleView, c.Yields);
    }

    // Free again, the adjustment comes back by the same steps.
    Camera.Settings->CameraYieldsToScenes = 1;
    // A count past the 30 frames of grace. One free frame clears it to 0 at once, while the blend
    // climbs back by a sixteenth.
    Camera.HeldFrames = 40;
    Camera.Blend = 0.0f;
    State->PlayerLock = 0;
    Frame();
    EXPECT_EQ(Camera.HeldFrames, 0u);
    EXPECT_EQ(Camera.Blend, 0.0625f);
}

TEST_F(PlayerCameraTest, ScriptedMovesHoldTheAdjustmentOnlyWithThePlayerLocked)
{
    // These holds begin on the very first frame, without the 30-frame wait. Paths hold even with
    // the player free. An animation needs its flag, a step other than 0 in either direction, and
    // more than one frame left, so {1, 0, 1} no longer holds.
    struct FCase
    {
        const char* Name;
        std::int16_t PlayerLock;
        void (*Set)(FFieldCamera&);
        bool Held;
    };
    const FCase cases[] = {
        {"paths", 0, [](FFieldCamera& c) { c.Mode = CameraModePaths; }, true},
        {"zoom animation", -1,
         [](FFieldCamera& c)
         {
             c.Flags = CameraFlagZoomAnimation;
             c.ZoomAnimation = {2, 0, 1};
         },
         true},
        {"zoom animation, player free", 0,
         [](FFieldCamera& c)
         {
             c.Flags = CameraFlagZoomAnimation;
             c.ZoomAnimation = {2, 0, 1};
         },
         false},
        {"zoom animation's last frame", -1,
         [](FFieldCamera& c)
         {
             c.Flags = CameraFlagZoomAnimation;
             c.ZoomAnimation = {1, 0, 1};
         },
         false},
        {"zoom animation without a step", -1,
         [](FFieldCamera& c)
         {
             c.Flags = CameraFlagZoomAnimation;
             c.ZoomAnimation = {5, 0, 0};
         },
         false},
        {"zoom animation switched off", -1,
         [](FFieldCamera& c) {
             c.ZoomAnimation = {5, 0, 1};
         },
         false},
        {"elevation animation", -1,
         [](FFieldCamera& c)
         {
             c.Flags = CameraFlagElevationAnimation;
             c.ElevationAnimation = {5, 0, -1};
         },
         true},
        {"distance animation", -1,
         [](FFieldCamera& c)
         {
             c.Flags = CameraFlagDistanceAnimation;
             c.DistanceAnimation = {5, 0, 1};
         },
         true},
        {"shake", -1, [](FFieldCamera& c) { c.ShakeOn = 1; }, true},
        {"a script's turn", -1, [](FFieldCamera& c) { c.TurnFrames = 3; }, true},
        {"a button's turn", -1,
         [](FFieldCamera& c)
         {
             c.TurnFrames = 3;
             c.TurnByButton = 1;
         },
         false},
    };
    for (const FCase& c : cases)
    {
        // Each case needs a fresh camera: only its first frame takes the blend at once, where a
        // used one would move by a sixteenth.
        Camera = FPlayerCamera{};
        Camera.Settings = &Settings;
        State->Camera = AimedCamera();
        c.Set(State->Camera);
        State->PlayerLock = c.PlayerLock;
        const FFieldView& view = Frame();
        EXPECT_EQ(Camera.Held, c.Held ? 1 : 0) << c.Name;
        // The first frame takes the blend at once.
        EXPECT_EQ(Camera.Blend, c.Held ? 0.0f : 1.0f) << c.Name;
        EXPECT_EQ(view.Zoom, c.Held ? 1.0f : 1.25f) << c.Name;
        // Held, the picture builder's view is the frame's, whatever the input.
        Camera.PendingZoom = 1.0f;
        EXPECT_EQ(Camera.View().Zoom, c.Held ? 1.0f : 1.25f * 0.5f) << c.Name;
    }
}

TEST(PlayerCameraOrbitTest, ThePitchRaisesTheEyeToEightyFiveDegreesAtMost)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Up, Back; // the eye's height and level distance from the target
        float Zoom, Pitch;
        double Elevation;
    };
    // At 512 up and 100 back the eye stands at about 79 degrees, so 20 more would pass the cap and
    // is cut to 85. At 1000 up and 10 back it is already above the cap, and raising must not pull
    // it down.
    const FCase cases[] = {
        {"raised", 512, 512, 1.0f, 20.0f, 65.0},
        {"lowered", 512, 512, 1.0f, -10.0f, 35.0},
        {"stops at 85", 512, 100, 1.0f, 20.0f, 85.0},
        {"higher already: stays", 1000, 10, 1.0f, 20.0f, 89.427061},
        {"zoomed out", 512, 512, 2.0f, 0.0f, 45.0},
        {"zoomed in and raised", 512, 512, 0.5f, 10.0f, 55.0},
    };
    for (const FCase& c : cases)
    {
        const FLongVector target = Units(10, 20, 30);
        const FLongVector eye = Units(10, 20 - c.Up, 30 + c.Back);
        const FCameraPoints orbited = OrbitEye(eye, target, target, c.Zoom, c.Pitch, 0.0f);
        EXPECT_EQ(orbited.Target, target) << c.Name;
        const double dx = double(orbited.Eye.X - target.X) / Unit;
        const double dy = double(orbited.Eye.Y - target.Y) / Unit;
        const double dz = double(orbited.Eye.Z - target.Z) / Unit;
        EXPECT_EQ(orbited.Eye.X, target.X) << c.Name;
        // The eye must stay on its own side of the target. Going over the top would turn dz
        // negative and flip the view.
        EXPECT_GT(dz, 0.0) << c.Name;
        EXPECT_NEAR(std::atan2(-dy, std::hypot(dx, dz)) * 180.0 / 3.14159265358979, c.Elevation, 1e-4)
            << c.Name;
        // Tilting must leave the distance alone and only the zoom may scale it. The tolerance
        // covers the rounding of the eye to 1/65536 of a unit.
        EXPECT_NEAR(std::hypot(dy, dz), std::hypot(c.Up, c.Back) * c.Zoom, 1e-3) << c.Name;
    }
}

TEST(PlayerCameraOrbitTest, TheTurnOrbitsAboutThePivotAndTheResultsStayInTheLongRange)
{
    struct FCase
    {
        const char* Name;
        FLongVector Eye, Target, Pivot;
        float Zoom, Yaw;
        FCameraPoints Orbited;
    };
    // The turn runs about the vertical axis through the pivot and moves the target as well as the
    // eye: half a turn about z 256 swaps the points at 512 and 0.
    const FCase cases[] = {
        {"a quarter turn about the target", Units(0, 0, 512), {}, {}, 1.0f, 90.0f, {Units(512, 0, 0), {}}},
        {"half a turn about a pivot between",
         Units(0, 0, 512),
         {},
         Units(0, 0, 256),
         1.0f,
         180.0f,
         {{}, Units(0, 0, 512)}},
        {"straight above: only the zoom", Units(0, -100, 0), {}, {}, 2.0f, 0.0f, {Units(0, -200, 0), {}}},
        {"zoomed past the top", {0, 0, MaxLong}, {}, {}, 2.0f, 0.0f, {{0, 0, MaxLong}, {}}},
        {"zoomed past the bottom", {0, 0, MinLong}, {}, {}, 2.0f, 0.0f, {{0, 0, MinLong}, {}}},
        {"turned past the range",
         {MaxLong, 0, MaxLong},
         {MinLong, 0, MinLong},
         {MinLong, 0, MinLong},
         1.0f,
         45.0f,
         {{MaxLong, 0, MinLong}, {MinLong, 0, MinLong}}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(OrbitEye(c.Eye, c.Target, c.Pivot, c.Zoom, 0.0f, c.Yaw), c.Orbited) << c.Name;
}

TEST_F(PlayerCameraTest, TheAdjustedViewPlacesTheEyeAndShiftsTheFarLimitByTheDistanceGained)
{
    struct FCase
    {
        const char* Name;
        float Zoom, Tilt, Turn;
        bool FollowedActor; // the actor stands on the eye's level spot, 32 units below the pivot
        bool Console;
        std::int32_t DepthShift;
        std::array<std::int32_t, 3> Eye, Target;
    };
    // 640 units from eye to target; 0.1875 of each unit gained.
    const FCase cases[] = {
        {"no adjustment", 1.0f, 0.0f, 0.0f, false, true, 0, {100, -384, 712}, {100, 0, 200}},
        {"zoomed out", 2.0f, 0.0f, 0.0f, false, false, 120, {100, -768, 1224}, {100, 0, 200}},
        {"zoomed in", 0.5f, 0.0f, 0.0f, false, false, -60, {100, -192, 456}, {100, 0, 200}},
        {"tilted", 1.0f, 10.0f, 0.0f, false, false, 0, {100, -468, 637}, {100, 0, 200}},
        {"turned about the target", 1.0f, 0.0f, 90.0f, false, false, 0, {612, -384, 200}, {100, 0, 200}},
        {"turned about the actor", 1.0f, 0.0f, 90.0f, true, false, 0, {100, -384, 712}, {-412, 0, 712}},
    };
    for (const FCase& c : cases)
    {
        Settings.CameraZoom = c.Zoom;
        Settings.CameraTilt = c.Tilt;
        Settings.CameraTurn = c.Turn;
        // A fresh camera again, so that a turn of 90 shows whole on this one frame instead of
        // arriving in steps of 5.625.
        Camera = FPlayerCamera{};
        Camera.Settings = &Settings;
        // Without an actor the turn goes about the target. With one standing under the eye, the
        // eye stays in place and the target swings round it, from (100, 200) to (-412, 712) in x
        // and z.
        State->ActorScripts.clear();
        if (c.FollowedActor)
        {
            State->ActorScripts.resize(1);
            State->ActorScripts[0].SetPosition(0, 100 * Unit);
            State->ActorScripts[0].SetPosition(1, 32 * Unit);
            State->ActorScripts[0].SetPosition(2, 712 * Unit);
        }
        const FFieldView& view = Frame();
        EXPECT_EQ(view.ConsoleView, c.Console) << c.Name;
        EXPECT_EQ(view.DepthShift, c.DepthShift) << c.Name;
        EXPECT_EQ(view.Eye, c.Eye) << c.Name;
        EXPECT_EQ(view.Target, c.Target) << c.Name;
        EXPECT_TRUE(view.HasFloatLookAt) << c.Name;
        EXPECT_EQ(view.FloatLookAt, Camera.Apply(c.Zoom, c.Tilt, c.Turn)) << c.Name;
    }
}

TEST_F(PlayerCameraTest, BlendedOutTheCameraFollowsTheAverageOfItsLastFourFrames)
{
    // Paths hold the adjustment: blended out from the first frame, the smoothing is whole.
    State->Camera.Mode = CameraModePaths;
    struct FStep
    {
        std::int32_t Moved; // units along x, eye and target alike
        bool Normal;
        std::int32_t Shown;
    };
    // The history starts filled with the first position, so moving to 4 shows (0 + 0 + 0 + 4) / 4
    // = 1. The frame at 20 is left out: the next shows (8 + 12 + 16 + 24) / 4 = 15, where counting
    // it would give 18. After the jump the history is all 400, so 404 shows 401.
    const FStep steps[] = {
        {0, true, 0},     {4, true, 1},     {8, true, 3},
        {12, true, 6},    {16, true, 10},   {20, false, 10}, // another draw mode keeps the history
        {24, true, 15},   {400, true, 400},                  // a jump of more than 256 units starts over
        {404, true, 401},
    };
    const FFieldCamera start = State->Camera;
    for (const FStep& step : steps)
    {
        // Eye and target move together, so only the position changes. The smoothed result is read
        // from Camera.Camera, while the state's own camera keeps the raw one.
        State->Camera.Eye.X = start.Eye.X + step.Moved * Unit;
        State->Camera.Target.X = start.Target.X + step.Moved * Unit;
        const FFieldView& view = Frame(step.Normal);
        EXPECT_EQ(Camera.Camera.Target.X, start.Target.X + step.Shown * Unit) << step.Moved;
        EXPECT_EQ(Camera.Camera.Eye.X, start.Eye.X + step.Shown * Unit) << step.Moved;
        EXPECT_EQ(Camera.Camera.Eye.Y, start.Eye.Y) << step.Moved;
        EXPECT_TRUE(view.ConsoleView) << step.Moved;
        EXPECT_EQ(view.Target[0], 100 + step.Shown) << step.Moved;
    }
}

TEST_F(PlayerCameraTest, TheSteadyFollowRunsAThirdOfTheWayToTheWantedTargetEachNormalFrame)
{
    struct FCase
    {
        std::int32_t Wanted;
        // These are raw fixed-point values, not whole units. From 0 to 10 the gaps are 10, 7, 5, 4
        // and 3, giving steps of 3, 2, 1, 1 and 1. The last gap of 2 is taken whole, since a third
        // of it truncates to 0 and the point would never arrive.
        std::array<std::int32_t, 6> Follow; // a third of the gap (toward zero), all of it under 3
    };
    const FCase cases[] = {{10, {3, 5, 6, 7, 8, 10}}, {-10, {-3, -5, -6, -7, -8, -10}}};
    // With tilt and turn at 0, zoom 1 means no adjustment, so ConsoleView turns false here through
    // the follow shift alone.
    Settings.CameraZoom = 1.0f;
    for (const FCase& c : cases)
    {
        Camera = FPlayerCamera{};
        Camera.Settings = &Settings;
        Settings.CameraSteadyFollow = 1;
        State->Camera.Target.X = 0;
        State->Camera.WantedTarget.X = c.Wanted;
        EXPECT_TRUE(Frame().ConsoleView) << c.Wanted;
        // The first frame starts the follow point on the current target, not the wanted one. The
        // run toward the wanted target begins with the next normal frame.
        EXPECT_EQ(Camera.FollowX, 0);
        for (const std::int32_t follow : c.Follow)
        {
            const FFieldView& view = Frame();
            EXPECT_EQ(Camera.FollowX, follow) << c.Wanted;
            EXPECT_EQ(Camera.Camera.Target.X, follow) << c.Wanted;
            // The eye is shifted by the same amount as the target, which keeps the viewing
            // direction. The state's camera itself is left unchanged.
            EXPECT_EQ(Camera.Camera.Eye.X, State->Camera.Eye.X + follow) << c.Wanted;
            EXPECT_EQ(Camera.FollowZ, State->Camera.Target.Z) << c.Wanted;
            EXPECT_EQ(Camera.FollowShifted, 1) << c.Wanted;
            EXPECT_FALSE(view.ConsoleView) << c.Wanted;
        }
        Frame(false);
        EXPECT_EQ(Camera.FollowX, c.Wanted);

        // Switched off, the follow point stands on the target.
        Settings.CameraSteadyFollow = 0;
        EXPECT_TRUE(Frame().ConsoleView) << c.Wanted;
        EXPECT_EQ(Camera.FollowX, 0);
        EXPECT_EQ(Camera.FollowShifted, 0);
    }
}

TEST_F(PlayerCameraTest, TheLookSourceLagsANormalFrameAndFrozenInputUsesTheFramesOwn)
{
    Frame();
    // Copied by value, because each later frame overwrites KeptSource.
    const FCameraLookSource first = Camera.KeptSource;
    EXPECT_EQ(Camera.Source, first);
    State->Camera.Eye.Y -= 8 * Unit;
    Frame();
    // A normal frame first hands the previously kept source to Source and then keeps its own,
    // hence the lag of one.
    EXPECT_EQ(Camera.Source, first);
    EXPECT_NE(Camera.KeptSource, first);
    const FCameraLookSource second = Camera.KeptSource;
    State->Camera.Eye.Y -= 8 * Unit;
    Frame(false);
    // Another draw mode refreshes KeptSource but leaves Source alone. The second source is
    // therefore overwritten without ever being used, and the next normal frame picks up the third.
    EXPECT_EQ(Camera.Source, first);
    const FCameraLookSource third = Camera.KeptSource;
    State->Camera.Eye.Y -= 8 * Unit;
    Frame();
    EXPECT_EQ(Camera.Source, third);

    // Frozen input takes the frame's own source at once, and Apply looks from it.
    State->InputFreeze = 1;
    State->Camera.Eye.Y -= 8 * Unit;
    Frame();
    EXPECT_EQ(Camera.InputFrozen, 1);
    EXPECT_EQ(Camera.Source, Camera.KeptSource);
    // Puts a stale source in place to show that Apply does not read Source while the input is
    // frozen: it still gives the look-at of the last frame, taken at the default zoom of 1.25.
    Camera.Source = second;
    EXPECT_EQ(Camera.Apply(1.25f, 0.0f, 0.0f), Camera.FrameView.FloatLookAt);
}

TEST(PlayerCameraDrawingTest, TheDrawnFrameCarriesThePlayersView)
{
    const auto field = Support::RunningDrawnField();
    FGameSettings settings;
    settings.CameraZoom = 2.0f;
    FPlayerCamera camera;
    camera.Settings = &settings;
    // One pad sample is passed for each vertical blank the frame lasts, and at least one even if
    // the session reports none.
    const std::int32_t blanks = std::clamp(field->Session().FrameLengthInVblanks(), 1, 16);
    const std::vector<FPadSample> samples(static_cast<std::size_t>(blanks), Support::PadSampleHolding(0));
    ASSERT_FALSE(field->Drawing->DrawFrame(field->Session(), samples, 0, *field->Frame, &camera));
    // The camera had no view before the call, so this shows that drawing ran the camera's update
    // itself. The comparisons below then check that the drawn frame carries that view's values.
    EXPECT_EQ(camera.HasView, 1);
    EXPECT_EQ(field->Frame->Zoom, 2.0f);
    EXPECT_TRUE(field->Frame->HasFloatLookAt);
    EXPECT_EQ(field->Frame->Eye, camera.FrameView.Eye);
    EXPECT_EQ(field->Frame->DerivedViews, camera.FrameView.DerivedViews);
}

} // namespace
} // namespace Varnoth
