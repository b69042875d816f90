// Drawing between two game frames: instances and screen primitives matched by id, two-frame draw lists
// blended at 0, 1/2 and 1, every threshold met from both sides (frame + 1, 1,024 units, a cosine of
// 0.866, 512 units), the camera's yaw, and the corrections for the world map's view builders.

#include "core/graphics/DrawListInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Varnoth
{
namespace
{

constexpr float Tolerance = 1e-3f;

FFixedTransform At(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t yaw = 0)
{
    FFixedTransform t = MakeRotationY(yaw);
    t.Translation = {x, y, z};
    return t;
}

// Two consecutive frames: instance keys (group, id) and where they stand in each.
struct FTwoFrames
{
    FDrawList Older;
    FDrawList Newer;
    std::vector<std::int32_t> Table;
    std::vector<FIdIndex> Scratch;
    FDrawListInterpolation Out;

    FTwoFrames()
    {
        for (FDrawList* list : {&Older, &Newer})
        {
            list->ViewTransform = FFixedTransform::Identity();
            list->ProjectionDistance = 256;
            list->ScreenCentreY = 112;
        }
        Older.FrameNumber = 41;
        Newer.FrameNumber = 42;
    }

    void Add(std::uint8_t group, std::int32_t id, const FFixedTransform& older, const FFixedTransform& newer)
    {
        for (auto [list, t] : {std::pair{&Older, older}, std::pair{&Newer, newer}})
        {
            FDrawListBuilder builder;
            builder.Begin(*list);
            std::vector<FDrawInstance> kept = list->Instances;
            for (const FDrawInstance& i : kept)
                builder.AddInstance(static_cast<std::uint8_t>(i.Group()),
                                    static_cast<std::int32_t>(i.Key & 0xFFFFFF), i.Transform, i.Position);
            builder.AddInstance(group, id, t, {});
            builder.Finish();
        }
    }

    const FDrawListInterpolation& Run(float fraction)
    {
        MatchDrawInstancesById(Older, Newer, Table, Scratch);
        InterpolateDrawInstances(Newer, &Older, Table, fraction, Out);
        return Out;
    }
};

// Where an instance's correction puts the newer frame's position of the instance.
FFloatVector Corrected(const FDrawListInterpolation& out, std::size_t i, const FFixedTransform& newer)
{
    const FFloatTransform t = ToFloatMatrix(newer);
    return TransformPoint(out.Matrices[i], t.Translation);
}

void ExpectNear(const FFloatVector& a, const FFloatVector& b, const char* what)
{
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], Tolerance) << what << " axis " << k;
}

bool IsIdentity(const FFloatMatrix3x4& m)
{
    const FFloatMatrix3x4 identity = FFloatMatrix3x4::Identity();
    for (std::size_t k = 0; k < 12; ++k)
        if (std::fabs(m.M[k] - identity.M[k]) > Tolerance)
            return false;
    return true;
}

TEST(DrawListInterpolationTest, InstancesMatchByKey)
{
    FTwoFrames frames;
    frames.Add(2, 7, At(0, 0, 0), At(10, 0, 0));
    frames.Add(2, 8, At(0, 0, 0), At(10, 0, 0));
    // A key of the newer frame only, and one that repeats in the older frame.
    frames.Newer.Instances.push_back(frames.Newer.Instances[0]);
    frames.Newer.Instances.back().Key = 0x02000009;
    frames.Older.Instances.push_back(frames.Older.Instances[1]);
    MatchDrawInstancesById(frames.Older, frames.Newer, frames.Table, frames.Scratch);
    EXPECT_EQ(frames.Table, (std::vector<std::int32_t>{0, 1, -1}));
    InterpolateDrawInstances(frames.Newer, &frames.Older, frames.Table, 0.5f, frames.Out);
    EXPECT_EQ(frames.Out.Interpolated, (std::vector<std::uint8_t>{1, 1, 0}));
    EXPECT_TRUE(IsIdentity(frames.Out.Matrices[2]));
    // Key 0 counts as a key.
    FDrawList a, b;
    a.Instances.resize(2);
    b.Instances.resize(1);
    a.Instances[1].Key = 0;
    MatchDrawInstancesById(a, b, frames.Table, frames.Scratch);
    EXPECT_EQ(frames.Table, (std::vector<std::int32_t>{0}));
}

TEST(DrawListInterpolationTest, InstancesBlendBetweenTheFrames)
{
    for (const float f : {0.0f, 0.5f, 1.0f})
    {
        FTwoFrames frames;
        frames.Newer.CameraYaw = 100;
        frames.Older.CameraYaw = 4000;
        frames.Newer.ProjectionDistance = 300;
        frames.Newer.ScreenCentreY = 120;
        const FFixedTransform older = At(100, -20, 300, 0);
        const FFixedTransform newer = At(140, -20, 260, 256);
        frames.Add(2, 1, older, newer);
        const FDrawListInterpolation& out = frames.Run(f);
        ASSERT_TRUE(out.CameraInterpolated);
        ASSERT_EQ(out.Interpolated, (std::vector<std::uint8_t>{1}));
        ExpectNear(Corrected(out, 0, newer), FFloatVector{100 + 40 * f, -20, 300 - 40 * f}, "position");
        EXPECT_NEAR(out.ProjectionDistance, 256 + 44 * f, Tolerance);
        EXPECT_NEAR(out.ScreenCentreY, 112 + 8 * f, Tolerance);
        // 4,000 to 100 is a turn of +196, not -3,900.
        EXPECT_NEAR(out.YawOffset, 196 * (f - 1) * 0.25f, Tolerance);
        if (f == 1.0f)
        {
            EXPECT_TRUE(IsIdentity(out.Matrices[0]));
            EXPECT_EQ(out.YawOffset, 0.0f);
        }
    }
}

TEST(DrawListInterpolationTest, FramesThatDoNotBelongTogether)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FTwoFrames&)> Change;
        bool Blended;
    };
    const FCase cases[] = {
        {"consecutive", [](FTwoFrames&) {}, true},
        {"two frames apart", [](FTwoFrames& t) { t.Newer.FrameNumber = 43; }, false},
        {"the same frame", [](FTwoFrames& t) { t.Newer.FrameNumber = 41; }, false},
        {"frame numbers round the end",
         [](FTwoFrames& t)
         {
             t.Older.FrameNumber = INT32_MAX;
             t.Newer.FrameNumber = INT32_MIN;
         },
         false},
        {"a camera move of 1,024", [](FTwoFrames& t) { t.Newer.CameraX = 1024; }, true},
        {"a camera move of 1,025", [](FTwoFrames& t) { t.Newer.CameraX = 1025; }, false},
        {"a camera move of -1,025 in z", [](FTwoFrames& t) { t.Newer.CameraZ = -1025; }, false},
        {"1,100 units in x", [](FTwoFrames& t) { t.Newer.CameraX = 1100; }, false},
        {"8,100 to 50 in a world 8,192 wide",
         [](FTwoFrames& t)
         {
             t.Older.CameraX = 8100;
             t.Newer.CameraX = 50;
             t.Newer.WrapWidthX = 8192;
         },
         true},
        {"a view without a third row",
         [](FTwoFrames& t) {
             t.Older.ViewTransform.Matrix = {4096, 0, 0, 0, 4096};
         },
         false},
        {"a view without an inverse",
         [](FTwoFrames& t) { t.Newer.ViewTransform.Matrix = {4096, 0, 0, 4096, 0, 0, 0, 0, 4096}; }, false},
        {"a view turned 20 degrees", [](FTwoFrames& t) { t.Newer.ViewTransform = MakeRotationY(228); }, true},
        {"a view turned 45 degrees", [](FTwoFrames& t) { t.Newer.ViewTransform = MakeRotationY(512); },
         false},
        // cos 29.9 degrees = 0.8669 and cos 30.1 degrees = 0.8652 about the 0.866 line.
        {"a view turned 29.9 degrees", [](FTwoFrames& t) { t.Newer.ViewTransform = MakeRotationY(340); },
         true},
        {"a view turned 30.1 degrees", [](FTwoFrames& t) { t.Newer.ViewTransform = MakeRotationY(343); },
         false},
        {"no table", [](FTwoFrames& t) { t.Table.clear(); }, false},
    };
    for (const FCase& c : cases)
    {
        FTwoFrames frames;
        frames.Add(1, 1, At(0, 0, 0), At(30, 0, 0));
        MatchDrawInstancesById(frames.Older, frames.Newer, frames.Table, frames.Scratch);
        c.Change(frames);
        InterpolateDrawInstances(frames.Newer, &frames.Older, frames.Table, 0.5f, frames.Out);
        EXPECT_EQ(frames.Out.CameraInterpolated, c.Blended) << c.Name;
        EXPECT_EQ(frames.Out.Interpolated[0], c.Blended ? 1 : 0) << c.Name;
        if (!c.Blended)
        {
            EXPECT_TRUE(IsIdentity(frames.Out.Matrices[0])) << c.Name;
            EXPECT_EQ(frames.Out.ProjectionDistance, 256.0f) << c.Name;
        }
    }
    // Without an older list, or without instances, the newer frame is drawn as it is.
    FTwoFrames frames;
    frames.Add(2, 1, At(0, 0, 0), At(30, 0, 0));
    InterpolateDrawInstances(frames.Newer, nullptr, frames.Table, 0.5f, frames.Out);
    EXPECT_EQ(frames.Out.Matrices.size(), 1u);
    EXPECT_FALSE(frames.Out.CameraInterpolated);
    FTwoFrames empty;
    empty.Run(0.5f);
    EXPECT_FALSE(empty.Out.CameraInterpolated);
}

TEST(DrawListInterpolationTest, TheCameraMovesTheShortWayRoundAWrappingWorld)
{
    struct FCase
    {
        std::int32_t Older, Newer, Width;
        float Delta;
    };
    const FCase cases[] = {{8100, 50, 8192, 142},
                           {50, 8100, 8192, -142},
                           {0, 4096, 8192, 4096},
                           {0, 4097, 8192, -4095},
                           {0, 20000, 8192, 3616},
                           {5, 1100, 0, 1095},
                           // The difference in 64 bits: 2^32 - 1, where 32 bits would wrap to -1.
                           {INT32_MIN, INT32_MAX, 0, 4294967295.0f}};
    for (const FCase& c : cases)
    {
        FDrawList older, newer;
        older.CameraX = c.Older;
        newer.CameraX = c.Newer;
        newer.WrapWidthX = c.Width;
        older.CameraZ = c.Older;
        newer.CameraZ = c.Newer;
        newer.WrapWidthZ = c.Width;
        const FFloatVector d = FDrawList::CameraDelta(newer, older);
        EXPECT_EQ(d[0], c.Delta) << c.Older << " to " << c.Newer;
        EXPECT_EQ(d[1], 0.0f);
        EXPECT_EQ(d[2], -c.Delta) << c.Older << " to " << c.Newer;
    }
}

TEST(DrawListInterpolationTest, GroupsAndJumps)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Group;
        std::int32_t Jump;
        bool Blended;
    };
    const FCase cases[] = {
        {"group 2 moving 512", 2, 512, true},   {"group 2 jumping 513", 2, 513, false},
        {"group 2 jumping 600", 2, 600, false}, {"group 1 jumping 600", 1, 600, true},
        {"group 0 jumping 600", 0, 600, true},
    };
    for (const FCase& c : cases)
    {
        FTwoFrames frames;
        frames.Add(3, 1, At(0, 0, 0), At(10, 0, 0)); // a neighbour that moves a little
        frames.Add(c.Group, 2, At(0, 0, 0), At(0, 0, c.Jump));
        const FDrawListInterpolation& out = frames.Run(0.5f);
        EXPECT_EQ(out.Interpolated[0], 1) << c.Name;
        EXPECT_EQ(out.Interpolated[1], c.Blended ? 1 : 0) << c.Name;
    }

    // A camera that moved carries group 0 along: the older place is taken as seen from the newer camera.
    FTwoFrames frames;
    frames.Older.CameraX = 0;
    frames.Newer.CameraX = 100;
    frames.Add(0, 1, At(0, 0, 0), At(0, 0, 0));
    frames.Add(2, 2, At(0, 0, 0), At(-100, 0, 0)); // stands still in the world while the camera moves
    const FDrawListInterpolation& out = frames.Run(0.5f);
    ExpectNear(Corrected(out, 0, At(0, 0, 0)), FFloatVector{50, 0, 0}, "group 0");
    EXPECT_EQ(out.Interpolated[1], 1);
}

TEST(DrawListInterpolationTest, FloatTransformsOfInstances)
{
    FTwoFrames frames;
    FFloatTransform older;
    older.Translation = {1, 2, 3};
    FFloatTransform newer;
    newer.Translation = {5, 2, 3};
    for (auto [list, t] : {std::pair{&frames.Older, older}, std::pair{&frames.Newer, newer}})
    {
        FDrawListBuilder builder;
        builder.Begin(*list);
        builder.AddInstanceTwoTransforms(2, 1, At(1000, 1000, 1000), t);
        builder.Finish();
    }
    const FDrawListInterpolation& out = frames.Run(0.25f);
    ExpectNear(TransformPoint(out.Matrices[0], newer.Translation), FFloatVector{2, 2, 3}, "float transforms");
}

TEST(DrawListInterpolationTest, ScreenPrimitivesMatchByIdAndVertexCount)
{
    std::vector<FScreenPrimitive> older(5), newer(4);
    const std::uint32_t olderIds[] = {3, 0, 7, 3, 9};
    for (std::size_t i = 0; i < older.size(); ++i)
    {
        older[i].InterpolationId = olderIds[i];
        older[i].VertexCount = 4;
    }
    older[4].VertexCount = 3;
    const std::uint32_t newerIds[] = {3, 0, 9, 5};
    for (std::size_t i = 0; i < newer.size(); ++i)
    {
        newer[i].InterpolationId = newerIds[i];
        newer[i].VertexCount = 4;
    }
    std::vector<std::int32_t> table;
    std::vector<FIdIndex> scratch;
    MatchScreenPrimitivesById(older, newer, table, scratch);
    // The first of the repeated id 3; id 0 never matches; id 9 differs in its vertex count.
    EXPECT_EQ(table, (std::vector<std::int32_t>{0, -1, -1, -1}));
    MatchScreenPrimitivesById({}, newer, table, scratch);
    EXPECT_EQ(table, (std::vector<std::int32_t>(4, -1)));
}

// View builders of a test world: the view turned by the adjustment's yaw and moved by its x and y, and
// the heading turned by the yaw again; the camera record's first byte adds degrees to the yaw.
FDrawListViewBuilders TestBuilders()
{
    const auto turn = [](float degrees)
    {
        const float r = degrees * std::numbers::pi_v<float> / 180.0f;
        FFloatTransform t;
        t.Matrix = {std::cos(r), 0, std::sin(r), 0, 1, 0, -std::sin(r), 0, std::cos(r)};
        return t;
    };
    FDrawListViewBuilders builders;
    builders.View = [turn](std::span<const std::uint8_t> record, const FFloatVector& a)
    {
        FFloatTransform t = turn(a[2] + (record.empty() ? 0 : record[0]));
        t.Translation = {a[0], a[1], 0};
        return t;
    };
    builders.Heading = [turn](std::span<const std::uint8_t>, const FFloatVector& a)
    { return turn(2 * a[2]); };
    return builders;
}

TEST(DrawListInterpolationTest, ViewCorrections)
{
    const FDrawListViewBuilders builders = TestBuilders();
    FDrawList list;
    list.ViewTransform = At(0, 0, 100);
    EXPECT_FALSE(FDrawList::ViewCorrection(list, builders)); // no view
    list.HasView = true;
    EXPECT_FALSE(FDrawList::ViewCorrection(list, {}));
    list.ViewAdjustment = {3, 4, 0};
    const std::optional<FFloatTransform> c = FDrawList::ViewCorrection(list, builders);
    ASSERT_TRUE(c);
    // Out of the console's view (a move of 100 in z) into the adjusted one (a move of 3, 4).
    ExpectNear(c->Translation, FFloatVector{3, 4, -100}, "view correction");
    list.ViewTransform.Matrix = {};
    EXPECT_FALSE(FDrawList::ViewCorrection(list, builders));

    // A builder without an inverse gives no adjustment corrections.
    FDrawListViewBuilders flat = builders;
    flat.Heading = [](std::span<const std::uint8_t>, const FFloatVector&)
    {
        FFloatTransform t;
        t.Matrix = {};
        return t;
    };
    EXPECT_FALSE(FDrawList::AdjustmentCorrections(list, {}, {}, flat));
    EXPECT_TRUE(FDrawList::AdjustmentCorrections(list, {}, {}, builders));
}

TEST(DrawListInterpolationTest, TheViewTransformAndTheCamera)
{
    const FDrawListViewBuilders builders = TestBuilders();
    FTwoFrames frames;
    for (FDrawList* list : {&frames.Older, &frames.Newer})
        list->HasView = true;
    frames.Older.ViewAdjustment = {0, 0, 170};
    frames.Newer.ViewAdjustment = {2, 0, -170}; // a turn of +20 degrees the short way
    frames.Add(2, 1, At(0, 0, 0), At(0, 0, 0));
    frames.Add(1, 2, At(0, 0, 0), At(0, 0, 0));
    frames.Run(0.5f);
    FDrawListInterpolation out = frames.Out;
    FDrawList::InterpolateViewTransform(frames.Newer, &frames.Older, 0.5f, out, builders);
    // Group 1 is left to the camera step; group 2 takes the blend of the two frames' corrections.
    EXPECT_TRUE(IsIdentity(out.Matrices[1]));
    ExpectNear(TransformPoint(out.Matrices[0], {0, 0, 0}), FFloatVector{1, 0, 0}, "blended view");

    // The live adjustment equal to the blended one and to the newer frame's: nothing changes.
    FTwoFrames same;
    same.Newer.HasView = true;
    same.Add(2, 1, At(0, 0, 0), At(0, 0, 0));
    same.Run(1.0f);
    FDrawListInterpolation still = same.Out;
    FDrawList::InterpolateCamera(same.Newer, &same.Older, 1.0f, {0, 0, 0}, still, builders);
    EXPECT_TRUE(IsIdentity(still.Matrices[0]));
    EXPECT_EQ(still.YawOffset, 0.0f);

    // A live yaw 10 degrees past the blended adjustment (-180 at the half way): the heading of group 1
    // turns by twice that, and the yaw offset grows by 10 degrees in 1,024ths of a turn.
    FDrawListInterpolation moved = frames.Out;
    const float before = moved.YawOffset;
    FDrawList::InterpolateCamera(frames.Newer, &frames.Older, 0.5f, {1, 0, -170}, moved, builders);
    EXPECT_NEAR(moved.YawOffset - before, 10 * 2.8444445f, Tolerance);
    const FFloatMatrix3x4& heading = moved.Matrices[1];
    EXPECT_NEAR(heading.M[0], std::cos(20 * std::numbers::pi_v<float> / 180), Tolerance);

    // Mismatched sizes leave everything alone.
    FDrawListInterpolation wrong;
    FDrawList::InterpolateViewTransform(frames.Newer, &frames.Older, 0.5f, wrong, builders);
    FDrawList::InterpolateCamera(frames.Newer, &frames.Older, 0.5f, {5, 5, 5}, wrong, builders);
    EXPECT_TRUE(wrong.Matrices.empty());
}

} // namespace
} // namespace Varnoth
