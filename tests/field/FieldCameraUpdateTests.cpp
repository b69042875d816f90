// The field camera's frame: the snap frames of a new camera, the approach by the divisors, the eighth
// turns by the buttons and away from pushed and locked octants, the wanted eye, the camera region, the
// catch-up, the paths, the animations, the shake, the views and the update's refusals.
//
// Expected numbers come from the camera's rules worked by hand with the console's tables: the sine
// table's entries are round(4,096 sin), NormalizeVector's and SquareRootFixed's follow their table rules
// (tests/graphics/FixedSquareRootTests.cpp), the test arctangent table is round(atan x 2,048 / pi).

#include "core/field/FieldCamera.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/FloatTransform.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/WalkingFixtures.h"
#include "tests/support/field/WalkmeshWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Test::Fixed;
using Test::FixedPoint;

constexpr std::uint32_t RegionWord = 1u << 23; // a triangle of the camera region
constexpr std::int32_t TurnStep = 0x400000;    // 64.0 a frame
// The first draws of the console's generator from seed 1 (seed x 1103515245 + 12345, bits 16-30).
constexpr std::array<std::int32_t, 4> DrawsFromSeedOne{16838, 5758, 10113, 17515};

// Two squares of side 256 along +x at height 0: the first (triangles 0 and 1, x 0 to 256) is the camera
// region, the second (triangles 2 and 3) is not. Triangle 0 is x + z <= 256, triangle 1 the rest of the
// first square.
FWalkmesh MakeRegionStrip()
{
    FWalkmesh walkmesh;
    walkmesh.Layers.push_back(Support::MakeStripLayer(2, 256));
    walkmesh.Layers[0].Triangles[2].Attribute = 1;
    walkmesh.Layers[0].Triangles[3].Attribute = 1;
    walkmesh.Attributes = {RegionWord, 0};
    return walkmesh;
}
// Bounds that start every region search at (50, 100), in triangle 0 of the strip.
constexpr std::array<std::int16_t, 4> StripBounds{50, 100, 0, 0};

// A field of one actor whose camera follows it over a camera region from (-1000, -1000) to (1000, 1000)
// at height 0, with the test arctangent table and the seed 1.
struct FCameraField
{
    explicit FCameraField(FWalkmesh walkmesh = Support::MakeFlatWalkmesh(RegionWord, RegionWord))
        : Field({}, 1)
    {
        Field.WithWalkmesh(std::move(walkmesh)).WithArctangentTable().WithSeed(1);
        Stand(100, 0, 100);
    }

    FFieldState& State() { return *Field.State; }
    FFieldCamera& Camera() { return Field.State->Camera; }
    FFieldActorScript& Actor() { return Field.State->ActorScripts[0]; }
    void Stand(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        Actor().SetPosition(0, Fixed(x));
        Actor().SetPosition(1, Fixed(y));
        Actor().SetPosition(2, Fixed(z));
    }
    // The camera at rest on its wanted points: no snap frames left, divisors too large to move it.
    void Settle()
    {
        FFieldCamera& camera = Camera();
        camera.Eye = camera.WantedEye;
        camera.Target = camera.WantedTarget;
        camera.SnapFrames = 0;
        camera.EyeDivisor = 1000;
        camera.TargetDivisor = 1000;
    }

    Support::FFieldStateFixture Field;
};

TEST(FieldCameraTest, NewCameraSnapsToItsWantedPointsUntilTheDivisorsRelax)
{
    FCameraField field;
    FFieldCamera& camera = field.Camera();
    // The defaults: elevation 30 gives a = (30 x 91 >> 3) + 3072 = 3413, sin -3548, cos 2046; distance 512
    // and zoom 4096 put the eye ((-(2046 x 512 x 32)) >> 16 = -512) above and ((-3548 x 512 x 32) >> 16 =
    // -887) behind the target, which yaw 2048 leaves where it is.
    ASSERT_TRUE(field.State().UpdateCamera());
    EXPECT_EQ(camera.WantedTarget, FixedPoint(100, -32, 100));
    EXPECT_EQ(camera.WantedEye, FixedPoint(100, -544, -787));
    EXPECT_EQ(camera.Eye, camera.WantedEye);
    EXPECT_EQ(camera.Target, camera.WantedTarget);
    EXPECT_EQ(camera.SnapFrames, 1);

    // Divisor 1 holds until the fourth frame's relaxation (frame counter 4): the points jump meanwhile.
    for (std::int32_t frame = 2; frame <= 4; ++frame)
    {
        field.Stand(100 + 80 * (frame - 1), 0, 100);
        ASSERT_TRUE(field.State().UpdateCamera());
        EXPECT_EQ(camera.Target, camera.WantedTarget) << frame;
        EXPECT_EQ(camera.Eye, camera.WantedEye) << frame;
        EXPECT_EQ(camera.SnapFrames, 0) << frame;
        EXPECT_EQ(camera.TargetDivisor, 1) << frame;
        if (frame == 2)
        {
            // From frame 1's points: the eye looks along +z (Atan2 1024, less 1024), and up by
            // Atan2(Length2D(0, 887) = 886, 512) = 1024 - atan entry 591 (341) = 683.
            EXPECT_EQ(camera.ViewYaw, 0);
            EXPECT_EQ(camera.WantedViewYaw, 0);
            EXPECT_EQ(camera.Pitch, 683);
        }
    }
    field.Stand(420, 0, 100);
    ASSERT_TRUE(field.State().UpdateCamera());
    EXPECT_EQ(camera.TargetDivisor, 8);
    EXPECT_EQ(camera.EyeDivisor, 8);
    EXPECT_EQ(camera.Target.X, Fixed(340 + 10)); // 80 / 8
    EXPECT_EQ(camera.Eye.X, Fixed(340 + 10));
}

TEST(FieldCameraTest, CurrentPointsApproachByTheirDivisors)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Wanted; // 16.16, the current point at 0
        std::int32_t Divisor;
        std::int32_t Moved;
    };
    const FCase cases[] = {
        {"7 units with divisor 8 stay", Fixed(7), 8, 0},
        {"8 units move an eighth", Fixed(8), 8, Fixed(1)},
        {"-8 units move an eighth", Fixed(-8), 8, Fixed(-1)},
        {"-7 units stay", Fixed(-7), 8, 0},
        {"-7.5 units count as -8 by the shift", -Fixed(15) / 2, 8, -61440},
        {"the same integer part stays", 0xFFFF, 1, 0},
        {"the quotient truncates toward zero", -(Fixed(9) + 1), 8, -73728},
        {"divisor 1 jumps", Fixed(-300), 1, Fixed(-300)},
        {"divisor 0 moves away from a point above", Fixed(5), 0, -1},
        {"divisor 0 moves away from a point below", Fixed(-5), 0, 1},
    };
    for (const FCase& c : cases)
    {
        FCameraField field;
        FFieldCamera& camera = field.Camera();
        camera.SnapFrames = 0;
        camera.EyeDivisor = c.Divisor;
        camera.TargetDivisor = c.Divisor;
        camera.WantedEye = {c.Wanted, c.Wanted, c.Wanted};
        camera.WantedTarget = {c.Wanted, 0, 0};
        camera.SmoothStep(field.State());
        EXPECT_EQ(camera.Eye, (FLongVector{c.Moved, c.Moved, c.Moved})) << c.Name;
        EXPECT_EQ(camera.Target, (FLongVector{c.Moved, 0, 0})) << c.Name;
    }

    // The eye takes the eye divisor, the target the target divisor.
    FCameraField field;
    FFieldCamera& camera = field.Camera();
    camera.SnapFrames = 0;
    camera.EyeDivisor = 1;
    camera.TargetDivisor = 8;
    camera.WantedEye = FixedPoint(7, 0, 0);
    camera.WantedTarget = FixedPoint(7, 0, 0);
    camera.SmoothStep(field.State());
    EXPECT_EQ(camera.Eye.X, Fixed(7));
    EXPECT_EQ(camera.Target.X, 0);
}

// The camera at yaw 2048 (octant 4), no turn running, one RotateStep with the buttons.
TEST(FieldCameraTest, RotateStepTurnsByEighthsWithinTheMasks)
{
    constexpr std::uint16_t Down = 0x4; // an eighth down
    constexpr std::uint16_t Up = 0x8;   // an eighth up
    struct FCase
    {
        const char* Name;
        std::uint16_t Buttons;
        std::uint8_t LockMask;
        std::uint8_t PushMask;
        std::int32_t YawStep; // before the step
        std::uint16_t Yaw;    // before, with YawFixed and TargetYaw on it
        std::uint32_t Flags;
        std::int32_t TargetYaw; // after
        std::uint16_t Frames;   // after the turn's first frame
        std::uint8_t ByButton;
    };
    const FCase cases[] = {
        {"no button", 0, 0, 0, TurnStep, 2048, 0, 2048, 0, 0},
        {"down", Down, 0, 0, TurnStep, 2048, 0, 1536, 7, 1},
        {"up", Up, 0, 0, TurnStep, 2048, 0, 2560, 7, 1},
        {"both: down first", Down | Up, 0, 0, TurnStep, 2048, 0, 1536, 7, 1},
        {"down locked by octant 3", Down, DirectionMaskBit(3), 0, TurnStep, 2048, 0, 2048, 0, 0},
        {"up past a lock of octant 3", Up, DirectionMaskBit(3), 0, TurnStep, 2048, 0, 2560, 7, 1},
        {"up locked by octant 5", Up, DirectionMaskBit(5), 0, TurnStep, 2048, 0, 2048, 0, 0},
        {"down from octant 0 locked by octant 7", Down, DirectionMaskBit(7), 0, TurnStep, 100, 0, 100, 0, 0},
        {"no rotation by buttons", Down, 0, 0, TurnStep, 2048, CameraFlagNoButtonRotation, 2048, 0, 0},
        {"lock mask off", Down, 255, 0, TurnStep, 2048, 0, 2048, 0, 0},
        {"push mask off", Down, 0, 255, TurnStep, 2048, 0, 2048, 0, 0},
        {"pushed on", 0, 0, DirectionMaskBit(4), TurnStep, 2048, 0, 2560, 7, 0},
        {"pushed on downward", 0, 0, DirectionMaskBit(4), -TurnStep, 2048, 0, 1536, 7, 0},
        {"pushed from another step", 0, 0, DirectionMaskBit(4), 0x100000, 2048, 0, 2560, 7, 0},
        {"the push comes before the button", Down, 0, DirectionMaskBit(4), TurnStep, 2048, 0, 2560, 7, 0},
        {"locked: both ways free, up", 0, DirectionMaskBit(4), 0, TurnStep, 2048, 0, 2560, 7, 0},
        {"locked with octant 5: down is nearer", Down, DirectionMaskBit(4) | DirectionMaskBit(5), 0, TurnStep,
         2048, 0, 1536, 7, 0},
        {"locked with octant 3: up is nearer", 0, DirectionMaskBit(4) | DirectionMaskBit(3), 0, -TurnStep,
         2048, 0, 2560, 7, 0},
    };
    for (const FCase& c : cases)
    {
        FFieldCamera camera;
        camera.Yaw = c.Yaw;
        camera.YawFixed = Fixed(c.Yaw);
        camera.TargetYaw = c.Yaw;
        camera.YawStep = c.YawStep;
        camera.LockMask = c.LockMask;
        camera.PushMask = c.PushMask;
        camera.Flags = c.Flags;
        camera.RotateStep(c.Buttons);
        EXPECT_EQ(camera.TargetYaw, c.TargetYaw) << c.Name;
        EXPECT_EQ(camera.TurnFrames, c.Frames) << c.Name;
        EXPECT_EQ(camera.TurnByButton, c.ByButton) << c.Name;
        const std::int32_t sense = c.TargetYaw > c.Yaw ? 1 : c.TargetYaw < c.Yaw ? -1 : 0;
        if (sense != 0)
        {
            EXPECT_EQ(camera.YawStep, sense * TurnStep) << c.Name;
        }
        EXPECT_EQ(camera.Yaw, c.Yaw + sense * 64) << c.Name; // the turn's first frame
    }

    // A running turn takes no new one.
    FFieldCamera camera;
    camera.TargetYaw = 2240;
    camera.TurnFrames = 3;
    camera.RotateStep(Down);
    EXPECT_EQ(camera.TargetYaw, 2240);
    EXPECT_EQ(camera.TurnFrames, 2);
    EXPECT_EQ(camera.Yaw, 2112);
}

TEST(FieldCameraTest, EighthTurnTakesEightFramesAndEndsOnTheTargetYaw)
{
    FFieldCamera camera;
    camera.RotateStep(0x8);
    for (std::int32_t frame = 1; frame <= 8; ++frame)
    {
        EXPECT_EQ(camera.Yaw, 2048 + 64 * frame) << frame;
        EXPECT_EQ(camera.TurnFrames, 8 - frame) << frame;
        camera.RotateStep(0);
    }
    EXPECT_EQ(camera.Yaw, 2560);
    EXPECT_EQ(camera.YawFixed, Fixed(2560));

    // A 16.16 yaw that had drifted from the yaw still ends on the target.
    FFieldCamera drifted;
    drifted.YawFixed = Fixed(2000);
    for (std::int32_t frame = 1; frame <= 7; ++frame)
        drifted.RotateStep(frame == 1 ? 0x8 : 0);
    EXPECT_EQ(drifted.Yaw, 2000 + 7 * 64);
    drifted.RotateStep(0);
    EXPECT_EQ(drifted.Yaw, 2560);
    EXPECT_EQ(drifted.TurnFrames, 0);
}

TEST(FieldCameraTest, FindFreeDirectionCountsToTheFirstOpenOctant)
{
    struct FCase
    {
        std::uint8_t Mask;
        std::int32_t Octant;
        std::int32_t Sense;
        std::int32_t Steps;
    };
    const std::uint8_t four = DirectionMaskBit(4);
    const std::uint8_t allButThree = static_cast<std::uint8_t>(0xFF & ~DirectionMaskBit(3));
    const FCase cases[] = {
        {0, 4, 1, 0},    // the octant itself is free
        {four, 4, 1, 1}, //
        {static_cast<std::uint8_t>(four | DirectionMaskBit(5)), 4, 1, 2},
        {static_cast<std::uint8_t>(four | DirectionMaskBit(5)), 4, -1, 1},
        {static_cast<std::uint8_t>(four | DirectionMaskBit(3)), 4, -1, 2},
        {allButThree, 4, 1, 7}, // round through 0
        {allButThree, 4, -1, 1},
        {0xFF, 4, 1, 0}, // every octant locked
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FindFreeDirection(c.Mask, c.Octant, c.Sense), c.Steps)
            << int{c.Mask} << " " << c.Octant << " " << c.Sense;
}

TEST(FieldCameraTest, EyeStandsAtTheElevationDistanceZoomAndYaw)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Elevation;
        std::int16_t Zoom;
        std::uint16_t Yaw;
        FLongVector Offset; // eye - target
    };
    // Elevation 0: a = 3072, sin -4096, cos 0; (-4096 x 512 x 32) >> 16 = -1024, times zoom x 16.
    const FCase cases[] = {
        {"level, behind", 0, 4096, 2048, FixedPoint(0, 0, -1024)},
        {"half the zoom", 0, 2048, 2048, FixedPoint(0, 0, -512)},
        {"a negative zoom", 0, -4096, 2048, FixedPoint(0, 0, 1024)},
        {"a quarter turn", 0, 4096, 1024, FixedPoint(1024, 0, 0)},
        {"the defaults", 30, 4096, 2048, FixedPoint(0, -512, -887)},
    };
    for (const FCase& c : cases)
    {
        FFieldCamera camera;
        camera.Elevation = c.Elevation;
        camera.Zoom = c.Zoom;
        camera.Yaw = c.Yaw;
        camera.WantedTarget = FixedPoint(10, 20, 30);
        camera.EyeFromTarget();
        EXPECT_EQ(camera.WantedEye,
                  (FLongVector{Fixed(10) + c.Offset.X, Fixed(20) + c.Offset.Y, Fixed(30) + c.Offset.Z}))
            << c.Name;
    }
}

TEST(FieldCameraTest, ConfineCameraTargetKeepsTheTargetInTheRegion)
{
    struct FCase
    {
        const char* Name;
        std::int16_t X;
        std::int16_t Z;
        FCameraConfinement Answer;
    };
    // From the start (50, 100) in triangle 0. Outside, the point moves along s = NormalizeVector(start -
    // point) by t = (e.x (z - A.z) - e.z (x - A.x)) / (c >> 12) onto the edge A-B, e its direction:
    // (400, 100): e (0, -4096), s (-4106, 0), t = 4096 x 144 / 4106 = 143, x + (-4106 x 143 >> 12) = 256;
    // (50, 300): the wall z = 256, s (0, -4099), t = 4096 x 44 / 4099 = 43, z 300 - 44;
    // (400, 400): past the corner (256, 256) the start point picks the wall z = 256 (the line crosses it
    // at x 232): s (-3114, -2669), t = 4096 x 144 / 2669 = 220, x 400 - 168, z 400 - 144.
    const FCase cases[] = {
        {"in the start triangle", 100, 100, {true, 100, 100}},
        {"in the region across one edge", 200, 150, {true, 200, 150}},
        {"past the region's border", 400, 100, {false, 256, 100}},
        {"past a wall", 50, 300, {false, 50, 256}},
        {"past a corner", 400, 400, {false, 232, 256}},
    };
    const FWalkmesh walkmesh = MakeRegionStrip();
    for (const FCase& c : cases)
        EXPECT_EQ(ConfineCameraTarget(walkmesh, StripBounds, c.X, c.Z), c.Answer) << c.Name;
}

TEST(FieldCameraTest, ConfineCameraTargetWithBadOrOddWalkmeshes)
{
    // A neighbour whose attribute index lies past the words is no region: the border is triangle 0's
    // diagonal x + z = 256, e (2896, -2896), c >> 12 = 2903, t = 2896 x 244 / 2903 = 243, x 400 - 244.
    FWalkmesh noWord = MakeRegionStrip();
    noWord.Layers[0].Triangles[1].Attribute = 7;
    EXPECT_EQ(ConfineCameraTarget(noWord, StripBounds, 400, 100), (FCameraConfinement{false, 156, 100}));

    // A triangle that names a vertex its layer lacks, or a last layer without triangles, confines nothing.
    FWalkmesh badVertex = MakeRegionStrip();
    badVertex.Layers[0].Triangles[0].Vertices[2] = 99;
    EXPECT_EQ(ConfineCameraTarget(badVertex, StripBounds, 400, 100), (FCameraConfinement{true, 400, 100}));
    FWalkmesh emptyTop = MakeRegionStrip();
    emptyTop.Layers.emplace_back();
    EXPECT_EQ(ConfineCameraTarget(emptyTop, StripBounds, 400, 100), (FCameraConfinement{true, 400, 100}));
    EXPECT_EQ(ConfineCameraTarget(FWalkmesh{}, StripBounds, 400, 100), (FCameraConfinement{true, 400, 100}));

    // A triangle wound the other way round gives three negative windings for a point inside it: that
    // point stands.
    FWalkmesh reversed;
    reversed.Layers.push_back(Support::MakeTriangleLayer({0, 0, 0}, {256, 0, 0}, {0, 0, 256}));
    reversed.Attributes = {RegionWord};
    EXPECT_EQ(ConfineCameraTarget(reversed, {10, 10, 0, 0}, 20, 20), (FCameraConfinement{true, 20, 20}));
}

TEST(FieldCameraTest, ConfineCameraTargetCrossesAtMost240Triangles)
{
    // A strip of 121 squares of side 16, all region, walked along z = 8 from (1, 8) in triangle 0: the
    // point in triangle n takes n crossings.
    FWalkmesh walkmesh;
    walkmesh.Layers.push_back(Support::MakeStripLayer(121, 16));
    walkmesh.Attributes = {RegionWord};
    const std::array<std::int16_t, 4> bounds{1, 8, 0, 0};
    // Triangle 240 (square 120's lower half, x 1920 + 4).
    EXPECT_EQ(ConfineCameraTarget(walkmesh, bounds, 1924, 8), (FCameraConfinement{true, 1924, 8}));
    // Triangle 241 is one crossing too far: the point comes back onto triangle 240's diagonal x + z = 1936
    // (e (2896, -2896), s (-4100, 0), c >> 12 = 2898, t = 2896 x 4 / 2898 = 3, 1932 + (-12300 >> 12)).
    EXPECT_EQ(ConfineCameraTarget(walkmesh, bounds, 1932, 8), (FCameraConfinement{false, 1928, 8}));
}

TEST(FieldCameraTest, ActorOutsideTheRegionLeavesTheTargetOnTheBorder)
{
    FCameraField field(MakeRegionStrip());
    FFieldCamera& camera = field.Camera();
    camera.Bounds = StripBounds;
    camera.Elevation = 0;
    field.Stand(400, 0, 100);
    field.Actor().SetFloorHeight(-20);

    // The first time outside, the target takes the actor's floor height.
    camera.FollowTarget(field.Field.Walkmesh, field.Actor());
    EXPECT_EQ(camera.WantedTarget, FixedPoint(256, -20, 100));
    EXPECT_EQ(camera.WantedEye, FixedPoint(256, -20, 100 - 1024));
    EXPECT_EQ(camera.TargetHeightTaken, 1);

    // Then it keeps that height, unless it keeps the actor's.
    field.Stand(400, -50, 100);
    field.Actor().SetFloorHeight(-60);
    camera.FollowTarget(field.Field.Walkmesh, field.Actor());
    EXPECT_EQ(camera.WantedTarget.Y, Fixed(-20));
    camera.FollowY = 1;
    camera.FollowTarget(field.Field.Walkmesh, field.Actor());
    EXPECT_EQ(camera.WantedTarget.Y, Fixed(-50 - 32));

    // Inside again, the target stands 32 above the actor.
    field.Stand(100, -8, 100);
    camera.FollowTarget(field.Field.Walkmesh, field.Actor());
    EXPECT_EQ(camera.WantedTarget, FixedPoint(100, -40, 100));
    EXPECT_EQ(camera.TargetHeightTaken, 0);
}

TEST(FieldCameraTest, CatchUpEndsNearTheWantedPointsOrAfter64Frames)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Step; // the actor's move along x
        std::uint16_t Mode;
    };
    // Length2D by the square-root table: 128 x 128 gives 128, 129 x 129 gives 128 too, 130 x 130 gives 129.
    const FCase cases[] = {
        {"128 away", 128, CameraModeFollow},
        {"129 away, 128 by the table", 129, CameraModeFollow},
        {"130 away", 130, CameraModeCatchUp},
    };
    for (const FCase& c : cases)
    {
        FCameraField field;
        field.Stand(0, 0, 0);
        ASSERT_TRUE(field.State().UpdateCamera());
        field.Settle();
        field.Camera().Mode = CameraModeCatchUp;
        field.Stand(c.Step, 0, 0);
        ASSERT_TRUE(field.State().UpdateCamera());
        EXPECT_EQ(field.Camera().Mode, c.Mode) << c.Name;
    }

    FCameraField field;
    ASSERT_TRUE(field.State().UpdateCamera());
    field.Settle();
    FFieldCamera& camera = field.Camera();
    camera.Mode = CameraModeCatchUp;
    camera.FrameCounter = 9;
    field.Stand(400, 0, 100);
    for (std::int32_t frame = 1; frame <= 64; ++frame)
        ASSERT_TRUE(field.State().UpdateCamera());
    EXPECT_EQ(camera.Mode, CameraModeCatchUp);
    EXPECT_EQ(camera.CatchUpCounter, 64);
    EXPECT_EQ(camera.FrameCounter, 0);
    ASSERT_TRUE(field.State().UpdateCamera());
    EXPECT_EQ(camera.Mode, CameraModeFollow);
    ASSERT_TRUE(field.State().UpdateCamera());
    EXPECT_EQ(camera.CatchUpCounter, 0);
    EXPECT_EQ(camera.FrameCounter, 1);
}

TEST(FieldCameraTest, PathStepMovesAlongATimedPath)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        std::uint16_t Frames;
        std::uint16_t FlagsAfter;
        std::uint16_t FramesAfter;
        FLongVector Out;
    };
    const FLongVector start = FixedPoint(10, 20, 30);
    const FLongVector moved = FixedPoint(11, 18, 30);
    const FLongVector untouched = FixedPoint(-1, -1, -1);
    const FCase cases[] = {
        {"flag clear", CameraEyePathRuns, 3, CameraEyePathRuns, 3, untouched},
        {"frames left", CameraTargetPathRuns, 3, CameraTargetPathRuns, 2, moved},
        {"the last frame", CameraTargetPathRuns | CameraEyePathRuns, 1, CameraEyePathRuns, 0, moved},
        {"no frames: held at -1", CameraTargetPathRuns, 0, CameraTargetPathRuns, 0xFFFF, start},
        {"held", CameraTargetPathRuns, 0xFFFF, CameraTargetPathRuns, 0xFFFF, start},
    };
    for (const FCase& c : cases)
    {
        FFieldCamera camera;
        camera.PathFlags = c.Flags;
        camera.TargetPath = {c.Frames, start, FixedPoint(1, -2, 0)};
        FLongVector out = untouched;
        camera.PathStep(camera.TargetPath, CameraTargetPathRuns, out);
        EXPECT_EQ(out, c.Out) << c.Name;
        EXPECT_EQ(camera.PathFlags, c.FlagsAfter) << c.Name;
        EXPECT_EQ(camera.TargetPath.FramesLeft, c.FramesAfter) << c.Name;
    }

    // Path mode consults neither the actor nor the walkmesh, and clears the counters.
    FCameraField field;
    field.State().Walkmesh = nullptr;
    FFieldCamera& camera = field.Camera();
    camera.Mode = CameraModePaths;
    camera.FollowedActor = 7;
    camera.FrameCounter = 5;
    camera.CatchUpCounter = 3;
    camera.PathFlags = CameraTargetPathRuns;
    camera.TargetPath = {2, start, FixedPoint(1, -2, 0)};
    camera.WantedEye = FixedPoint(0, -100, -400);
    ASSERT_TRUE(field.State().UpdateCamera());
    EXPECT_EQ(camera.WantedTarget, moved);
    EXPECT_EQ(camera.Target, moved); // a snap frame
    EXPECT_EQ(camera.WantedEye, FixedPoint(0, -100, -400));
    EXPECT_EQ(camera.FrameCounter, 0);
    EXPECT_EQ(camera.CatchUpCounter, 0);
}

TEST(FieldCameraTest, ZoomElevationAndDistanceAnimations)
{
    FCameraField field;
    FFieldCamera& camera = field.Camera();
    camera.Elevation = 0;
    camera.Flags = CameraFlagZoomAnimation;
    camera.ZoomAnimation = {2, Fixed(4096), Fixed(-1024)};
    // The eye of each frame takes the zoom from before the frame's step.
    const std::array<std::int32_t, 3> eyeBehind{1024, 768, 512};
    const std::array<std::int16_t, 3> zoomAfter{3072, 2048, 2048};
    for (std::size_t frame = 0; frame < 3; ++frame)
    {
        camera.FollowTarget(field.Field.Walkmesh, field.Actor());
        EXPECT_EQ(camera.WantedEye.Z, camera.WantedTarget.Z - Fixed(eyeBehind[frame])) << frame;
        EXPECT_EQ(camera.Zoom, zoomAfter[frame]) << frame;
    }
    EXPECT_EQ(camera.Flags, 0u);

    // The elevation steps without looking at its frames: 0 frames run on through 65,535.
    camera.Flags = CameraFlagElevationAnimation;
    camera.ElevationAnimation = {0, Fixed(10), Fixed(1)};
    camera.FollowTarget(field.Field.Walkmesh, field.Actor());
    EXPECT_EQ(camera.Elevation, 11);
    EXPECT_EQ(camera.ElevationAnimation.Frames, 0xFFFF);
    EXPECT_EQ(camera.Flags, CameraFlagElevationAnimation);
    camera.ElevationAnimation.Frames = 1;
    camera.FollowTarget(field.Field.Walkmesh, field.Actor());
    EXPECT_EQ(camera.Elevation, 12);
    EXPECT_EQ(camera.Flags, 0u);

    // The distance's flag clears one frame after its last.
    camera.Flags = CameraFlagDistanceAnimation;
    camera.DistanceAnimation = {1, Fixed(512), Fixed(16)};
    camera.SmoothStep(field.State());
    EXPECT_EQ(camera.Distance, 528);
    EXPECT_EQ(camera.Flags, CameraFlagDistanceAnimation);
    camera.SmoothStep(field.State());
    EXPECT_EQ(camera.Distance, 528);
    EXPECT_EQ(camera.Flags, 0u);
}

TEST(FieldCameraTest, ShakeDrawsThreeOffsetsAFrame)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t On;
        std::uint16_t Frames;
        std::uint8_t StopWhenDone;
        FLongVector Amplitude;
        FLongVector Step;
        FLongVector Offset;
        FLongVector AmplitudeAfter;
        std::int32_t NextDraw; // the draw after the step's
    };
    const auto [r1, r2, r3, r4] = DrawsFromSeedOne;
    const FCase cases[] = {
        {"amplitude 0", 1, 4, 0, {}, {}, {}, {}, r4},
        {"offsets by the draws",
         1,
         0,
         0,
         FixedPoint(2, 3, 0),
         {},
         {2 * r1, 3 * r2, 0},
         FixedPoint(2, 3, 0),
         r4},
        {"growing first",
         1,
         2,
         0,
         FixedPoint(2, 0, 0),
         FixedPoint(1, 0, 0),
         {3 * r1, 0, 0},
         FixedPoint(3, 0, 0),
         r4},
        {"a negative offset clears its amplitude",
         1,
         0,
         0,
         FixedPoint(1, 0, -1),
         {},
         {r1, 0, 0},
         FixedPoint(1, 0, 0),
         r4},
        {"stopping still draws", 1, 0, 1, FixedPoint(5, 5, 5), {}, {}, {}, r4},
        {"off draws nothing", 0, 4, 0, FixedPoint(5, 5, 5), {}, {}, FixedPoint(5, 5, 5), r1},
    };
    for (const FCase& c : cases)
    {
        FCameraField field;
        FFieldCamera& camera = field.Camera();
        camera.ShakeOn = c.On;
        camera.ShakeFrames = c.Frames;
        camera.ShakeStopWhenDone = c.StopWhenDone;
        camera.ShakeAmplitude = c.Amplitude;
        camera.ShakeAmplitudeStep = c.Step;
        camera.ShakeOffset = FixedPoint(9, 9, 9);
        camera.SmoothStep(field.State());
        EXPECT_EQ(camera.ShakeOffset, c.Offset) << c.Name;
        EXPECT_EQ(camera.ShakeAmplitude, c.AmplitudeAfter) << c.Name;
        EXPECT_EQ(FieldScript::DrawFieldRandom(field.State()), c.NextDraw) << c.Name;
        if (c.On != 0)
        {
            EXPECT_EQ(camera.ShakeFrames, c.Frames == 0 ? 0 : c.Frames - 1) << c.Name;
            EXPECT_EQ(camera.ShakeOn, c.StopWhenDone != 0 ? 0 : 1) << c.Name;
        }
    }
}

TEST(FieldCameraTest, ShakeMovesTheViewAndNotThePoints)
{
    FCameraField field;
    FFieldCamera& camera = field.Camera();
    camera.Mode = CameraModePaths;
    camera.Target = camera.WantedTarget = FixedPoint(0, 0, 64);
    camera.ShakeOn = 1;
    camera.ShakeAmplitude = FixedPoint(8, 0, 0); // 8 x 16838 = 2.06 units
    ASSERT_TRUE(field.State().UpdateCamera());
    EXPECT_EQ(camera.ShakeOffset, (FLongVector{8 * DrawsFromSeedOne[0], 0, 0}));
    EXPECT_EQ(camera.Eye, FLongVector{});
    // Looking along +z from x 2: the identity turn, translation -(3 x 2, 0, 0).
    EXPECT_EQ(camera.View, (FFixedTransform{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {-6, 0, 0}}));
}

TEST(FieldCameraTest, UpdateRefusesWithoutActorWalkmeshOrTopLayer)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FCameraField&)> Break;
        std::uint16_t Mode;
    };
    const FCase cases[] = {
        {"a followed actor without a script state",
         [](FCameraField& f)
         {
             f.State().Actors.resize(2);
             f.Camera().FollowedActor = 1;
         },
         CameraModeFollow},
        {"no walkmesh", [](FCameraField& f) { f.State().Walkmesh = nullptr; }, CameraModeFollow},
        {"no walkmesh while catching up", [](FCameraField& f) { f.State().Walkmesh = nullptr; },
         CameraModeCatchUp},
        {"a last layer without triangles", [](FCameraField& f) { f.Field.Walkmesh.Layers.emplace_back(); },
         CameraModeFollow},
        {"a walkmesh without layers", [](FCameraField& f) { f.Field.Walkmesh.Layers.clear(); },
         CameraModeFollow},
    };
    for (const FCase& c : cases)
    {
        FCameraField field;
        c.Break(field);
        FFieldCamera& camera = field.Camera();
        camera.Mode = c.Mode;
        camera.SceneRotation = {1024, 0, 0};
        FFieldCamera expected = camera;
        expected.SceneRotationMatrix = MakeRotationMatrixXyz({1024, 0, 0});
        EXPECT_FALSE(field.State().UpdateCamera()) << c.Name;
        EXPECT_EQ(camera, expected) << c.Name;
    }
}

TEST(FieldCameraTest, ButtonsTurnTheCameraWithoutThePadsExtraBits)
{
    for (const bool extra : {false, true})
    {
        FCameraField field;
        field.State().PadButtons = 0x8;
        field.State().PadExtra = extra ? 0x8 : 0;
        ASSERT_TRUE(field.State().UpdateCamera());
        EXPECT_EQ(field.Camera().TargetYaw, extra ? 2048 : 2560) << extra;
    }
}

TEST(FieldCameraTest, BuildCameraViewsFromTiltSceneRotationAndPoints)
{
    FFieldCamera camera;
    camera.Tilt = {0, 1024, 0};          // a quarter turn about y
    camera.SceneRotation = {1024, 0, 0}; // a quarter turn about x
    camera.Eye = FixedPoint(10, 5, 20);
    camera.Target = FixedPoint(74, 5, 20); // 64 away on the level
    camera.Distance = 700;
    FFixedTransform view = FFixedTransform::Identity();
    view.Translation = {100, 200, 300};
    BuildCameraViews(camera, view);

    const std::array<FFixedTransform, 6>& views = camera.DerivedViews;
    EXPECT_EQ(views[2], (FFixedTransform{{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, {}}));
    EXPECT_EQ(views[4], (FFixedTransform{{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, {300, 200, -100}}));
    EXPECT_EQ(views[0], (FFixedTransform{{0, 0, 12288, 0, 12288, 0, -12288, 0, 0}, {300, 200, -100}}));
    // View 0's turn after the quarter turn about x: columns (x, y, z) become (x, z, -y).
    EXPECT_EQ(views[1], (FFixedTransform{{0, 12288, 0, 0, 0, -12288, -12288, 0, 0}, {300, 200, -100}}));
    // From (0, 0, -64) toward the origin: the identity turn, translation -(0, 0, 3 x -64).
    EXPECT_EQ(views[5], (FFixedTransform{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 192}}));
    EXPECT_EQ(views[3], (FFixedTransform{{12288, 0, 0, 0, 12288, 0, 0, 0, 12288}, {}}));
    EXPECT_EQ(camera.DerivedDistance, 700);
}

TEST(FieldCameraTest, DerivedViewsUseTheLastFramesViewUnlessInputIsFrozen)
{
    for (const bool frozen : {false, true})
    {
        FCameraField field;
        field.State().InputFreeze = frozen ? 1 : 0;
        FFieldCamera& camera = field.Camera();
        FFixedTransform last = FFixedTransform::Identity();
        last.Translation = {5, 6, 7};
        camera.View = last;
        ASSERT_TRUE(field.State().UpdateCamera());
        EXPECT_EQ(camera.View, FieldLookAt(camera.Eye, camera.Target)) << frozen;
        const FFixedTransform& used = frozen ? camera.View : last;
        // With no tilt, view 4 is the view used.
        EXPECT_EQ(camera.DerivedViews[4].Matrix, used.Matrix) << frozen;
        EXPECT_EQ(camera.DerivedViews[4].Translation, used.Translation) << frozen;
    }
}

TEST(FieldCameraTest, FieldLookAtWorkedValues)
{
    struct FCase
    {
        const char* Name;
        FLongVector Eye;
        FLongVector Target;
        FFixedTransform View;
    };
    const FCase cases[] = {
        {"along +z",
         FixedPoint(10, 20, 30),
         FixedPoint(10, 20, 94),
         {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {-30, -60, -90}}},
        // Right = up x forward = (0, 0, -4096), up = forward x right = (0, 4096, 0).
        {"along +x",
         FixedPoint(1, 2, 3),
         FixedPoint(65, 2, 3),
         {{0, 0, -4096, 0, 4096, 0, 4096, 0, 0}, {9, -6, -3}}},
        {"straight down: no right or up",
         FixedPoint(1, 2, 3),
         FixedPoint(1, 66, 3),
         {{0, 0, 0, 0, 0, 0, 0, 4096, 0}, {0, 0, -6}}},
        {"eye on the target", FixedPoint(1, 2, 3), FixedPoint(1, 2, 3), {{}, {}}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FieldLookAt(c.Eye, c.Target), c.View) << c.Name;
}

TEST(FieldCameraTest, FieldLookAtPreciseTurnsByTheTilt)
{
    FFieldCamera camera;
    camera.Tilt = {1024, 0, 0};
    // Looking along +x (rows (0, 0, -1), (0, 1, 0), (1, 0, 0)) after the quarter turn about x.
    const FFloatTransform view = FieldLookAtPrecise(camera, FixedPoint(1, 2, 3), FixedPoint(65, 2, 3));
    const std::array<float, 9> rotation{0, 0, -3, -3, 0, 0, 0, 3, 0};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(view.Matrix[i], rotation[i], 1e-6) << i;
    const FFloatVector translation{9, 3, -6};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(view.Translation[i], translation[i], 1e-4) << i;

    const FFloatTransform none = FieldLookAtPrecise(FFieldCamera{}, FixedPoint(1, 2, 3), FixedPoint(1, 2, 3));
    EXPECT_EQ(none.Matrix, (std::array<float, 9>{}));
    EXPECT_EQ(none.Translation, (FFloatVector{0, 0, 0}));
}

TEST(FieldCameraTest, FieldLookAtAgreesWithThePreciseLook)
{
    // A consistency check: the console's table arithmetic against double precision, on eyes and targets
    // whose level distance is at least 200 and whose points keep 3 x eye inside 16 bits.
    std::mt19937 random(52);
    std::uniform_int_distribution<std::int32_t> place(-8000, 8000);
    std::uniform_int_distribution<std::int32_t> reach(200, 6000);
    std::uniform_int_distribution<std::int32_t> rise(-3000, 3000);
    std::uniform_int_distribution<std::int32_t> turn(0, 4095);
    const FFieldCamera camera;
    for (int i = 0; i < 2000; ++i)
    {
        const FLongVector eye{place(random) * 65536 + turn(random), place(random) * 65536,
                              place(random) * 65536};
        const double angle = turn(random) * 2.0 * 3.141592653589793 / 4096.0;
        const std::int32_t length = reach(random);
        const FLongVector target{
            eye.X + static_cast<std::int32_t>(std::lround(length * std::cos(angle))) * 65536,
            eye.Y + rise(random) * 65536,
            eye.Z + static_cast<std::int32_t>(std::lround(length * std::sin(angle))) * 65536};
        const FFixedTransform fixed = FieldLookAt(eye, target);
        const FFloatTransform precise = FieldLookAtPrecise(camera, eye, target);
        for (std::size_t k = 0; k < 9; ++k)
            ASSERT_NEAR(fixed.Matrix[k] / 4096.0, precise.Matrix[k] / 3.0, 1.0 / 32.0) << i << " " << k;
        const std::array<std::int32_t, 3> t{fixed.Translation.X, fixed.Translation.Y, fixed.Translation.Z};
        const double scale = 3.0 * (std::abs(eye.X) + std::abs(eye.Y) + std::abs(eye.Z)) / 65536.0;
        for (std::size_t k = 0; k < 3; ++k)
            ASSERT_NEAR(t[k], precise.Translation[k], scale / 32.0 + 4.0) << i << " " << k;
    }
}

} // namespace
} // namespace Varnoth
