// The battle objects' shadows (their quad, depth and depth shade, the one-bone refusal, the wrapping rise),
// cloths (pinned, pushed, stepped and emitted with their draw-order entries; the triangle-less refusal; the
// 3-D flag's depth test), trails sampled over three frames in 2-D and 3-D (a just started trail sampled
// twice, the last trail going without), a full segment pool writing into its last record, and the pool's
// segments drawn, aged, faded and freed.

#include "core/battledraw/BattleObjects.h"

#include "core/base/Bytes.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

constexpr std::size_t TrackCountField = 840;
constexpr std::size_t TrailCountField = 842;
constexpr std::size_t ShadowColourField = 1144;

std::string Fault(const std::string& message)
{
    return std::string(BattleObjectsModuleName) + ": " + message;
}

FFixedTransform At(const FLongVector& translation)
{
    FFixedTransform t = FFixedTransform::Identity();
    t.Translation = translation;
    return t;
}

// Bone 1 turned a quarter about y: its z axis points along world x, so the shadow keeps yaw 0.
FFixedTransform FacingX(const FLongVector& translation)
{
    FFixedTransform t;
    t.Matrix = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
    t.Translation = translation;
    return t;
}

// The objects over the test stage with a track pool, a pool of four trail segments and its last record,
// a shadow colour of (11, 22, 33), the test arctangent table and a geometry state centred on (160, 120).
struct FShadowsAndTrailsFixture : Test::FBattleObjectsFixture
{
    FShadowsAndTrailsFixture()
    {
        EXPECT_TRUE(WriteU16Le(Stage.Record.Bytes, TrackCountField, 64));
        EXPECT_TRUE(WriteU16Le(Stage.Record.Bytes, TrailCountField, 4));
        Stage.Record.Bytes[ShadowColourField] = 11;
        Stage.Record.Bytes[ShadowColourField + 1] = 22;
        Stage.Record.Bytes[ShadowColourField + 2] = 33;
        Objects.SetUpStage(Stage);
        Objects.ArctangentTable = &Arctangents;
        Geometry.ProjectionDistance = 256;
        Geometry.ScreenOffsetX = 160 << 16;
        Geometry.ScreenOffsetY = 120 << 16;
        Geometry.AverageZFactor3 = 0x155;
        EXPECT_FALSE(Objects.HasFault());
        EXPECT_EQ(Objects.TrailSegments.size(), 5u);
    }

    // An unscaled object of `bones` bones in the slot, every matrix the identity.
    FBattleObject& Body(std::int32_t slot, std::size_t bones)
    {
        FBattleObject& object = Objects.Slots[static_cast<std::size_t>(slot)].Make();
        object.Skeleton.assign(bones, FBone{});
        for (FBone& bone : object.Skeleton)
        {
            bone.Local = FFixedTransform::Identity();
            bone.World = FFixedTransform::Identity();
        }
        if (!object.Skeleton.empty())
            object.Skeleton[0].Index = static_cast<std::uint16_t>(bones);
        object.ModelScale = 4096;
        object.Sequence.OwnNumber = static_cast<std::uint8_t>(slot);
        return object;
    }

    FArctangentTable Arctangents = Test::MakeTestArctangentTable();
};

// --- Shadows
// -------------------------------------------------------------------------------------------------

TEST(ObjectShadowTest, QuadUnderTheBodyShrinksAsItRises)
{
    // The ground at y 100; the rise (ground - root y) / 4 is taken off the scale, wrapping in 32 bits.
    struct FCase
    {
        std::int32_t RootY;
        std::int16_t Scale;
        std::int16_t Size;
    };
    const FCase cases[] = {
        {-300, 4096, 3996},
        {100, 4096, 4096},
        {100, 2048, 2048},
        {500, 4096, 4196},                                      // below the ground
        {100 - 4 * 4095, 4096, 1},                              // the smallest size
        {100 - 4 * 4096, 4096, 0},                              // below 1: 0
        {std::numeric_limits<std::int32_t>::min(), 4096, 4071}, // the difference wraps
    };
    for (const FCase& c : cases)
    {
        FShadowsAndTrailsFixture fx;
        FBattleObject& object = fx.Body(4, 2);
        object.ModelScale = c.Scale;
        object.FloorHeight = 100;
        object.ExtentX = 30;
        object.ExtentZ = 20;
        object.Skeleton[0].Translation = {100, c.RootY, 50};
        object.Skeleton[0].Local = At({100, 0, 50});
        object.Skeleton[1].World = FacingX({});
        fx.Objects.DrawShadow(object, 4, At({0, 0, 1000}));
        ASSERT_FALSE(fx.Objects.HasFault()) << c.RootY << ": " << *fx.Objects.Fault();
        ASSERT_EQ(fx.Objects.FrameLists.Shadows.size(), 1u);
        const FShadowRecord& shadow = fx.Objects.FrameLists.Shadows[0];
        const std::array<std::int16_t, 9> diagonal{c.Size, 0, 0, 0, c.Size, 0, 0, 0, c.Size};
        EXPECT_EQ(shadow.Transform.Matrix, diagonal) << c.RootY;
        EXPECT_EQ(shadow.Transform.Translation, (FLongVector{100, 100, 1050})) << c.RootY;
        const std::array<FShortVector, 4> corners{FShortVector{30, 0, 20}, FShortVector{-30, 0, 20},
                                                  FShortVector{30, 0, -20}, FShortVector{-30, 0, -20}};
        EXPECT_EQ(shadow.Corners, corners);
        EXPECT_EQ(shadow.Colour, (std::array<std::uint8_t, 3>{11, 22, 33}));
        EXPECT_EQ(shadow.Object, 4);
        ASSERT_EQ(fx.Objects.FrameLists.DrawOrder.size(), 1u);
        EXPECT_EQ(fx.Objects.FrameLists.DrawOrder[0].Kind, 1);
        EXPECT_EQ(fx.Objects.FrameLists.DrawOrder[0].Index, 0u);
    }
}

TEST(ObjectShadowTest, TurnsWithBoneOneAboutY)
{
    // Bone 1 unturned looks along z: the quad turns by minus a quarter turn.
    FShadowsAndTrailsFixture fx;
    FBattleObject& object = fx.Body(2, 2);
    object.FloorHeight = -40;
    object.Skeleton[0].Translation = {0, -40, 0};
    const FFixedTransform camera = At({0, 0, 1000});
    fx.Objects.DrawShadow(object, 2, camera);
    ASSERT_EQ(fx.Objects.FrameLists.Shadows.size(), 1u);
    FFixedTransform expected = MakeRotationY(-1024);
    expected.Translation = {0, -40, 0};
    EXPECT_EQ(fx.Objects.FrameLists.Shadows[0].Transform, ComposeTransforms(camera, expected));
    EXPECT_FALSE(fx.Objects.HasFault());

    // A second shadow is the next record, and its entry names it.
    fx.Objects.DrawShadow(object, 2, camera);
    ASSERT_EQ(fx.Objects.FrameLists.DrawOrder.size(), 2u);
    EXPECT_EQ(fx.Objects.FrameLists.DrawOrder[1].Index, 1u);
}

TEST(ObjectShadowTest, DepthIsTheNearestCornerAndGivesTheDepthShade)
{
    // On the ground, unturned: the nearest corners lie at view z = camera z + 50 - 20.
    struct FCase
    {
        std::int32_t CameraZ;
        std::int32_t Shift;
        std::uint32_t Depth;
        std::uint8_t Shade;
    };
    const FCase cases[] = {
        {1570, 2, 100, 95},   // 1,600 >> 2 >> 2
        {1570, 0, 400, 57},   // without the shift
        {11618, 2, 728, 16},  // the deepest shaded depth
        {11634, 2, 729, 16},  // deeper shades no less
        {-30, 2, 0, 107},     // at the eye
        {-5000, 2, 0, 107},   // behind the eye: depth 0
        {250000, 2, 4095, 16} // past 16 bits: saturated
    };
    for (const FCase& c : cases)
    {
        FShadowsAndTrailsFixture fx;
        fx.Objects.DepthShift = c.Shift;
        FBattleObject& object = fx.Body(7, 2);
        object.FloorHeight = 0;
        object.ExtentX = 30;
        object.ExtentZ = 20;
        object.Skeleton[0].Local = At({0, 0, 50});
        object.Skeleton[1].World = FacingX({});
        fx.Objects.DrawShadow(object, 7, At({0, 0, c.CameraZ}));
        ASSERT_EQ(fx.Objects.FrameLists.DrawOrder.size(), 1u) << c.CameraZ;
        EXPECT_EQ(fx.Objects.FrameLists.DrawOrder[0].Depth, c.Depth) << c.CameraZ;
        EXPECT_EQ(object.DepthShade, c.Shade) << c.CameraZ;
    }
}

TEST(ObjectShadowTest, OneBoneFaults)
{
    FShadowsAndTrailsFixture fx;
    FBattleObject& object = fx.Body(4, 1);
    fx.Objects.DrawShadow(object, 4, At({0, 0, 1000}));
    EXPECT_EQ(fx.Objects.Fault(), Fault("object 4's shadow reads a bone 1 it does not have"));
    EXPECT_TRUE(fx.Objects.FrameLists.Shadows.empty());
    EXPECT_TRUE(fx.Objects.FrameLists.DrawOrder.empty());
    EXPECT_EQ(object.DepthShade, 107);
}

// --- Cloths
// --------------------------------------------------------------------------------------------------

FGearClothMesh ClothMesh(std::vector<std::uint16_t> lengths, std::uint16_t quads)
{
    FGearClothMesh mesh;
    mesh.QuadCount = quads;
    for (std::size_t s = 0; s < lengths.size(); ++s)
    {
        mesh.Anchors.push_back({static_cast<std::int16_t>(100 * s), 0, 0});
        for (std::uint16_t k = 0; k < lengths[s]; ++k)
        {
            mesh.SegmentLengths.push_back(10);
            mesh.SegmentValues.push_back(3);
        }
    }
    mesh.StrandLengths = std::move(lengths);
    return mesh;
}

// Two strands of two segments (four triangles) on the bone, with a sphere of radius 0 on bone 2.
FCloth MakeCloth(std::int16_t bone, std::vector<std::uint16_t> lengths = {2, 2}, std::uint16_t quads = 2)
{
    FGearClothDescription description;
    description.Scale = 4096;
    description.USpan = 64;
    description.VSpan = 32;
    description.ColourA = {200, 40, 40};
    description.ColourB = {40, 40, 200};
    std::optional<FCloth> cloth = BuildCloth(description, ClothMesh(std::move(lengths), quads), 0, 0, 0, 0);
    EXPECT_TRUE(cloth);
    if (!cloth)
        return {};
    cloth->Bone = bone;
    cloth->Spheres.push_back({1, 2, 3, 2, 0, 0, 0, 0});
    return *cloth;
}

// Object 5 of three bones: the root at (200, 0, 300), bone 1 at y -100, bone 2 at (7, 8, 9); cloth 0 off,
// cloth 1 on bone 1.
struct FClothFixture : FShadowsAndTrailsFixture
{
    FClothFixture() : Object(Body(5, 3))
    {
        Object.Skeleton[0].Local = At({200, 0, 300});
        Object.Skeleton[1].World = At({0, -100, 0});
        Object.Skeleton[2].World = At({7, 8, 9});
        Object.FloorHeight = 1000;
        Object.Cloths = {MakeCloth(-1), MakeCloth(1)};
        Objects.FrameLists.Camera = At({-200, 0, 500});
    }

    // The cloth as the drawing should leave it: pinned and stepped with the push given.
    FCloth Stepped(const FShortVector& push) const
    {
        FCloth cloth = MakeCloth(1);
        for (std::size_t s = 0; s < cloth.StrandStarts.size(); ++s)
        {
            FClothPoint& point = cloth.Points[cloth.StrandStarts[s]];
            point.X = static_cast<std::int16_t>(200 + cloth.Anchors[s].X);
            point.Y = -100;
            point.Z = 300;
        }
        cloth.Spheres[0].WorldX = 208;
        cloth.Spheres[0].WorldY = 10;
        cloth.Spheres[0].WorldZ = 312;
        EXPECT_TRUE(cloth.Step(push, 4096, 1000));
        return cloth;
    }

    FBattleObject& Object;
};

TEST(ObjectClothTest, PinnedPushedSteppedAndEmitted)
{
    // The push: (cos(a) x -pulse / 4096, the cloth pull, pulse x sin(a) / 4096), a = root y angle + 1024.
    struct FCase
    {
        std::int16_t RootAngle;
        std::int16_t Pulse;
        std::int16_t Pull;
        FShortVector Push;
    };
    const FCase cases[] = {{0, 40, 7, {0, 7, 40}}, {-1024, 40, -3, {-40, -3, 0}}, {1024, 9, 0, {9, 0, 0}}};
    for (const FCase& c : cases)
    {
        FClothFixture fx;
        fx.Object.Skeleton[0].Angles.Y = c.RootAngle;
        fx.Object.ClothPull = c.Pull;
        fx.Objects.StagePulse.LightWave = c.Pulse;
        fx.Objects.DrawObjectCloths(fx.Object, 5);
        ASSERT_FALSE(fx.Objects.HasFault()) << *fx.Objects.Fault();
        const FCloth expected = fx.Stepped(c.Push);
        EXPECT_EQ(fx.Object.Cloths[1].Points, expected.Points) << c.RootAngle;
        EXPECT_EQ(fx.Object.Cloths[1].Spheres, expected.Spheres) << c.RootAngle;
        EXPECT_EQ(fx.Object.Cloths[0], MakeCloth(-1)) << "a cloth without bone stays as it is";

        const std::vector<FLitTriangle>& triangles = fx.Objects.FrameLists.LitTriangles;
        const std::vector<FObjectDrawOrderEntry>& order = fx.Objects.FrameLists.DrawOrder;
        ASSERT_EQ(triangles.size(), 4u);
        ASSERT_EQ(order.size(), 4u);
        for (std::size_t t = 0; t < triangles.size(); ++t)
        {
            EXPECT_EQ(triangles[t].Object, 5);
            EXPECT_EQ(triangles[t].ClothNumber, 1);
            EXPECT_GT(triangles[t].Depth, 0);
            EXPECT_EQ(order[t].Kind, 2);
            EXPECT_EQ(order[t].Index, t);
            EXPECT_EQ(order[t].Depth, triangles[t].Depth);
        }
    }
}

TEST(ObjectClothTest, SaturatedDepthsAreTestedOnlyInThreeD)
{
    // The cloth behind the eye: the console's culling stops the cloth, the 3-D flag faces its triangles.
    for (const std::uint8_t threeD : {std::uint8_t{0}, std::uint8_t{1}})
    {
        FClothFixture fx;
        fx.Objects.ThreeDDrawing = threeD;
        fx.Objects.FrameLists.Camera = At({-200, 0, -1000});
        fx.Objects.DrawObjectCloths(fx.Object, 5);
        EXPECT_FALSE(fx.Objects.HasFault());
        EXPECT_EQ(fx.Objects.FrameLists.LitTriangles.size(), threeD != 0 ? 4u : 0u);
        EXPECT_EQ(fx.Objects.FrameLists.DrawOrder.size(), fx.Objects.FrameLists.LitTriangles.size());
    }
}

TEST(ObjectClothTest, PointInNoTriangleFaultsAndStops)
{
    FClothFixture fx;
    fx.Object.Cloths = {MakeCloth(1, {3}, 0), MakeCloth(1)};
    fx.Objects.DrawObjectCloths(fx.Object, 5);
    EXPECT_EQ(fx.Objects.Fault(),
              Fault("object 5's cloth has a point in no triangle, whose normal divides by zero"));
    EXPECT_TRUE(fx.Objects.FrameLists.LitTriangles.empty());
    EXPECT_TRUE(fx.Objects.FrameLists.DrawOrder.empty());
    EXPECT_EQ(fx.Object.Cloths[1], MakeCloth(1)) << "the cloth after the fault is not stepped";
}

// --- Trails
// --------------------------------------------------------------------------------------------------

FObjectTrail StartedTrail(std::uint8_t threeD)
{
    FObjectTrail trail;
    trail.Bone = 1;
    trail.ThreeD = threeD;
    trail.PointA = {10, 0, 0};
    trail.PointB = {0, 20, 0};
    trail.RingIndex = 3;
    trail.FrameCounter = -1;
    trail.Segment = -1;
    trail.SegmentFrames = 2;
    trail.SegmentLifetime = 10;
    trail.Colour = {6400, 3200, 640};
    trail.Fade = {64, 32, 0};
    return trail;
}

struct FSampledPoints
{
    FShortVector A;
    FShortVector B;
};

// Two trails on object 6, whose root sits at (5, 0, 0); bone 1 moves along x by the frame.
struct FTrailFixture : FShadowsAndTrailsFixture
{
    explicit FTrailFixture(std::uint8_t threeD) : Object(Body(6, 2)), ThreeD(threeD)
    {
        Object.Skeleton[0].Local = At({5, 0, 0});
        Object.Trails = {StartedTrail(threeD), StartedTrail(threeD)};
        for (FTrailSegment& segment : Objects.TrailSegments)
            segment.Pair = 0;
    }

    void Frame(std::int32_t boneX)
    {
        Object.Skeleton[1].World = At({boneX, 0, 0});
        Objects.SampleObjectTrails(Object, 6, Root);
    }

    // Where A and B of a frame land: in the world (3-D), or on screen through the root transform (2-D).
    FSampledPoints Points(std::int32_t boneX) const
    {
        if (ThreeD != 0)
            return {FShortVector{static_cast<std::int16_t>(boneX + 15), 0, 0},
                    FShortVector{static_cast<std::int16_t>(boneX + 5), 20, 0}};
        FGeometryState state = Geometry;
        state.Transform = Root;
        const auto screen = [&](const FShortVector& point)
        {
            const FProjectedVertex v = ProjectToScreen(state, point);
            return FShortVector{v.ScreenX, v.ScreenY, 0};
        };
        return {screen({static_cast<std::int16_t>(boneX + 10), 0, 0}),
                screen({static_cast<std::int16_t>(boneX), 20, 0})};
    }

    void ExpectSegment(std::size_t index, const FSampledPoints& start, const FSampledPoints& end) const
    {
        const FTrailSegment& segment = Objects.TrailSegments[index];
        EXPECT_EQ(segment.Age, 0) << index;
        EXPECT_EQ(segment.ThreeD, ThreeD) << index;
        EXPECT_EQ(segment.StartA, start.A) << index;
        EXPECT_EQ(segment.StartB, start.B) << index;
        EXPECT_EQ(segment.EndA, end.A) << index;
        EXPECT_EQ(segment.EndB, end.B) << index;
        EXPECT_EQ(segment.Lifetime, 10) << index;
        EXPECT_EQ(segment.Colour, (std::array<std::int16_t, 3>{6400, 3200, 640})) << index;
        EXPECT_EQ(segment.Fade, (std::array<std::int16_t, 3>{64, 32, 0})) << index;
        EXPECT_EQ(segment.Pair, 1) << index;
    }

    FFixedTransform Root = At({0, 0, 512});
    FBattleObject& Object;
    std::uint8_t ThreeD;
};

TEST(ObjectTrailTest, StartedTrailIsSampledTwiceAndTheLastWaits)
{
    for (const std::uint8_t threeD : {std::uint8_t{0}, std::uint8_t{1}})
    {
        SCOPED_TRACE(threeD != 0 ? "3-D" : "2-D");
        FTrailFixture fx(threeD);
        const FObjectTrail untouched = fx.Object.Trails[1];

        // Frame 1: trail 0 twice (its start and end alike), trail 1 not at all.
        fx.Frame(100);
        ASSERT_FALSE(fx.Objects.HasFault()) << *fx.Objects.Fault();
        const FObjectTrail& first = fx.Object.Trails[0];
        EXPECT_EQ(first.RingIndex, 1);
        EXPECT_EQ(first.FrameCounter, 1);
        EXPECT_EQ(first.Segment, 0);
        fx.ExpectSegment(0, fx.Points(100), fx.Points(100));
        EXPECT_EQ(fx.Object.Trails[1], untouched);
        EXPECT_EQ(fx.Objects.TrailSegmentHint, 1);

        // Frame 2: trail 0 extends its segment; trail 1 takes its first sample only.
        fx.Frame(200);
        EXPECT_EQ(first.RingIndex, 0);
        EXPECT_EQ(first.FrameCounter, 2);
        fx.ExpectSegment(0, fx.Points(100), fx.Points(200));
        const FObjectTrail& second = fx.Object.Trails[1];
        EXPECT_EQ(second.RingIndex, 2);
        EXPECT_EQ(second.FrameCounter, 0);
        EXPECT_EQ(second.Segment, -1);
        EXPECT_EQ(fx.Objects.TrailSegments[1].Age, -1);

        // Frame 3: trail 0 passes its segment length and starts segment 1 from frame 2's points; trail 1
        // starts segment 2 the same way.
        fx.Frame(300);
        EXPECT_EQ(first.RingIndex, 7);
        EXPECT_EQ(first.FrameCounter, 1);
        EXPECT_EQ(first.Segment, 1);
        fx.ExpectSegment(0, fx.Points(100), fx.Points(200));
        fx.ExpectSegment(1, fx.Points(200), fx.Points(300));
        EXPECT_EQ(second.RingIndex, 1);
        EXPECT_EQ(second.FrameCounter, 1);
        EXPECT_EQ(second.Segment, 2);
        fx.ExpectSegment(2, fx.Points(200), fx.Points(300));
        EXPECT_EQ(fx.Objects.TrailSegmentHint, 3);
        EXPECT_FALSE(fx.Objects.HasFault());

        // The kept points: the world pair of the ring's low bit, or the ring's screen points.
        if (threeD != 0)
        {
            EXPECT_EQ(first.WorldPoints[2], (FLongVector{315, 0, 0}));
            EXPECT_EQ(first.WorldPoints[3], (FLongVector{305, 20, 0}));
            EXPECT_EQ(first.WorldPoints[0], (FLongVector{215, 0, 0}));
        }
        else
        {
            const FSampledPoints now = fx.Points(300);
            const auto pack = [](const FShortVector& p)
            {
                return static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.X)) |
                       (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.Y)) << 16);
            };
            EXPECT_EQ(first.ScreenRing[7], pack(now.A));
            EXPECT_EQ(first.ScreenRing[15], pack(now.B));
        }
    }
}

TEST(ObjectTrailTest, FullPoolWritesIntoItsLastRecord)
{
    FTrailFixture fx(1);
    fx.Objects.TrailSegments.assign(2, FTrailSegment{});
    fx.Objects.TrailSegmentHint = 0;
    for (FObjectTrail& trail : fx.Object.Trails)
    {
        trail.FrameCounter = 0; // started last frame
        trail.SegmentFrames = 0;
    }
    fx.Object.Trails[1].PointA = {-10, 0, 0};

    // Trail 0 takes segment 0; the hint reaches the last record, so trail 1 writes there.
    fx.Frame(100);
    EXPECT_EQ(fx.Object.Trails[0].Segment, 0);
    EXPECT_EQ(fx.Object.Trails[1].Segment, 1);
    EXPECT_EQ(fx.Objects.TrailSegmentHint, 1);
    // Next frame both need a new segment: both write into the last record, trail 1 last.
    fx.Frame(200);
    EXPECT_EQ(fx.Object.Trails[0].Segment, 1);
    EXPECT_EQ(fx.Object.Trails[1].Segment, 1);
    EXPECT_EQ(fx.Objects.TrailSegments[1].EndA, (FShortVector{195, 0, 0}));
    EXPECT_EQ(fx.Objects.TrailSegments[0].EndA, (FShortVector{115, 0, 0}));
    EXPECT_FALSE(fx.Objects.HasFault());

    // Only segment 0 is drawn.
    fx.Objects.StepTrailSegments(At({0, 0, 1000}), 1);
    ASSERT_EQ(fx.Objects.FrameLists.Trails.size(), 1u);
    EXPECT_EQ(fx.Objects.FrameLists.Trails[0].Segment, 0);
}

TEST(ObjectTrailTest, InactiveTrailsArePassedAndMissingBonesEndTheSampling)
{
    FTrailFixture fx(1);
    fx.Object.Trails = {StartedTrail(1), StartedTrail(1), StartedTrail(1)};
    fx.Object.Trails[0].Bone = -1;
    fx.Object.Trails[2].Bone = 9;
    const FObjectTrail inactive = fx.Object.Trails[0];
    const FObjectTrail far = fx.Object.Trails[2];

    // Step 1 passes the inactive trail, step 2 samples trail 1 for the first time, step 3 samples it again.
    fx.Frame(100);
    EXPECT_FALSE(fx.Objects.HasFault());
    EXPECT_EQ(fx.Object.Trails[0], inactive);
    EXPECT_EQ(fx.Object.Trails[1].FrameCounter, 1);
    EXPECT_EQ(fx.Object.Trails[1].Segment, 0);
    EXPECT_EQ(fx.Object.Trails[2], far);

    // Next frame trail 2 names a bone the object lacks.
    fx.Frame(200);
    EXPECT_EQ(fx.Objects.Fault(), Fault("object 6's drawing names bone 9, which it does not have"));
    EXPECT_EQ(fx.Object.Trails[2], far);
}

// --- The segment pool
// ----------------------------------------------------------------------------------------

FTrailSegment Segment(std::int16_t age, std::uint8_t threeD, std::int16_t lifetime)
{
    FTrailSegment segment;
    segment.Age = age;
    segment.ThreeD = threeD;
    segment.Lifetime = lifetime;
    segment.StartA = {1, 2, 3};
    segment.EndA = {4, 5, 6};
    segment.StartB = {0, 0, 160};
    segment.EndB = {7, 8, 9};
    segment.Colour = {6400, 3200, 100};
    segment.Fade = {320, -64, 50};
    segment.Pair = 0;
    return segment;
}

TEST(TrailSegmentTest, DrawnAgedFadedAndFreed)
{
    FShadowsAndTrailsFixture fx;
    std::vector<FTrailSegment>& pool = fx.Objects.TrailSegments;
    pool = {Segment(0, 0, 3), Segment(-1, 0, 3), Segment(2, 1, 3), Segment(3, 0, 3), Segment(0, 0, 9)};
    fx.Objects.TrailSegmentHint = 4;
    const FFixedTransform camera = At({0, 0, 800});

    // Segments 0 and 2 are drawn; 3 has lived its life and is freed, lowering the hint; the last never draws.
    fx.Objects.StepTrailSegments(camera, 2);
    ASSERT_FALSE(fx.Objects.HasFault());
    const std::vector<FTrailDrawRecord>& records = fx.Objects.FrameLists.Trails;
    const std::vector<FObjectDrawOrderEntry>& order = fx.Objects.FrameLists.DrawOrder;
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(order.size(), 2u);
    const std::array<FShortVector, 4> points{FShortVector{1, 2, 3}, FShortVector{4, 5, 6},
                                             FShortVector{0, 0, 160}, FShortVector{7, 8, 9}};
    struct FExpected
    {
        std::uint16_t Segment;
        std::uint16_t ThreeD;
        std::uint32_t Depth; // 3-D: start B's view depth 960 >> 2 >> 2
    };
    const FExpected expected[] = {{0, 0, 0}, {2, 1, 60}};
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(records[i].Segment, expected[i].Segment);
        EXPECT_EQ(records[i].ThreeD, expected[i].ThreeD);
        EXPECT_EQ(records[i].Points, points);
        EXPECT_EQ(records[i].Colour, (std::array<std::uint8_t, 3>{100, 50, 1}));
        EXPECT_EQ(records[i].Pair, 0);
        EXPECT_EQ(order[i].Kind, 3);
        EXPECT_EQ(order[i].Index, i);
        EXPECT_EQ(order[i].Depth, expected[i].Depth);
    }
    EXPECT_EQ(pool[0].Age, 2);
    EXPECT_EQ(pool[0].Colour, (std::array<std::int16_t, 3>{5760, 3328, 0}));
    EXPECT_EQ(pool[1], Segment(-1, 0, 3));
    EXPECT_EQ(pool[2].Age, 4);
    EXPECT_EQ(pool[3].Age, -1);
    EXPECT_EQ(pool[4], Segment(0, 0, 9));
    EXPECT_EQ(fx.Objects.TrailSegmentHint, 3);

    // Next frame segment 0 draws its last time and segment 2 is freed: the hint falls to 2.
    fx.Objects.FrameLists.Trails.clear();
    fx.Objects.FrameLists.DrawOrder.clear();
    fx.Objects.StepTrailSegments(camera, 2);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Segment, 0);
    EXPECT_EQ(records[0].Colour, (std::array<std::uint8_t, 3>{90, 52, 0}));
    EXPECT_EQ(pool[0].Age, 4);
    EXPECT_EQ(pool[2].Age, -1);
    EXPECT_EQ(fx.Objects.TrailSegmentHint, 2);

    // Then segment 0 is freed too, and the hint reaches it.
    fx.Objects.StepTrailSegments(camera, 2);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(pool[0].Age, -1);
    EXPECT_EQ(fx.Objects.TrailSegmentHint, 0);
}

} // namespace
} // namespace Varnoth
