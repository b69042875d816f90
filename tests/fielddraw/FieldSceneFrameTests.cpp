/*
 * Checks how two frame buffers and a static scene become one drawable frame, interpolated by a
 * fraction. Tests of the whole builder go through BuildFieldSceneFrame and look at its return
 * value, the header fields and what is left in a reused frame; tests of numbering and blending
 * call the objects and colours stage alone through the fixture's AppendObjects. In both routes the
 * result lands in the fixture's Frame, where objects are read back by index. That index order is
 * fixed: scenery parts, the view object, gear pieces, the view transform, then attached
 * transforms.
 */
#include "core/fielddraw/FieldScene.h"

#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

using Test::MakeSceneFixtureFrame;
using Test::MakeSceneFixtureGears;
using Test::MakeSceneFixtureScenery;
using Test::SceneFixtureGearHash;

// Static arrays as the static builder leaves them, made by hand: the scenery's objects and polygons
// counted, `gearPolygons` gear-piece polygons after them (of the gear fixture's two pieces), every polygon
// without corners.
FFieldSceneStatic MakeStatic(const FSceneryModel& scenery, std::size_t gearPolygons, std::uint32_t gearHash)
{
    FFieldSceneStatic scene;
    // The piece count stays 2 however many gear polygons are asked for, and falls to 0 with none,
    // so a scene without gear polygons also claims no pieces.
    scene.GearPieceCount = gearPolygons > 0 ? 2 : 0;
    // The extra one is the view object, which sits right after the parts. Two parts give a base of
    // 3: parts 0 and 1, the view object 2, and the first gear piece 3.
    scene.ObjectBase = static_cast<std::int32_t>(scenery.Parts.size()) + 1;
    scene.SceneryPolygonCount = static_cast<std::int32_t>(scenery.Polygons.size());
    scene.GearHash = gearHash;
    scene.Polygons.resize(scenery.Polygons.size() + gearPolygons);
    // One entry more than there are polygons, so that polygon i spans entry i to entry i + 1. With
    // zeros throughout, each span is empty.
    scene.FirstCorners.assign(scene.Polygons.size() + 1, 0);
    return scene;
}

// Reads one object back out of the packed rows. An object takes three consecutive rows of four
// values, the first three being a matrix row and the fourth that axis of the translation, so
// object 2 lies in rows 6 to 8. The access is bounds-checked, so an index past the end throws
// instead of reading stray memory.
FFloatTransform ObjectTransform(const FFieldSceneFrame& frame, std::size_t object)
{
    FFloatTransform transform;
    for (std::size_t row = 0; row < 3; ++row)
    {
        const FFieldObjectRow& values = frame.Objects.at(3 * object + row);
        for (std::size_t column = 0; column < 3; ++column)
            transform.Matrix[3 * row + column] = values[column];
        transform.Translation[row] = values[3];
    }
    return transform;
}

// Keeps the default matrix and sets the translation alone, so comparing against the result also
// checks that blending left the matrix as it was.
FFloatTransform Translated(FFloatVector translation)
{
    FFloatTransform transform;
    transform.Translation = translation;
    return transform;
}

FFixedTransform FixedAt(std::int32_t x, std::int32_t y, std::int32_t z)
{
    // Identity is asked for by name because a default-constructed fixed transform has no rotation
    // at all; the continuation cases use that default as a view without rotation.
    FFixedTransform transform = FFixedTransform::Identity();
    transform.Translation = {x, y, z};
    return transform;
}

// A view turned by `degrees` about the vertical axis.
FFixedTransform TurnedView(double degrees)
{
    // Matrix entries are fixed point with 4096 standing for 1.0. For 29 degrees the cosine rounds
    // to 3582 and the sine to 1986; for 31 degrees they are 3511 and 2110. The largest magnitude,
    // 4096, fits in 16 bits.
    const double angle = degrees * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<std::int16_t>(std::lround(4096.0 * std::cos(angle)));
    const auto s = static_cast<std::int16_t>(std::lround(4096.0 * std::sin(angle)));
    FFixedTransform view;
    view.Matrix = {c, 0, static_cast<std::int16_t>(-s), 0, 4096, 0, s, 0, c};
    return view;
}

// GoogleTest constructs a new fixture for each test, so nothing carries over between tests. Within
// one test Frame is kept, which lets a second build show whether old contents are replaced.
class FieldSceneFrameTest : public testing::Test
{
  protected:
    // Members are initialised in the order they are declared, so Scenery has to stay ahead of the
    // two static scenes that are made from it.
    FSceneryModel Scenery = MakeSceneFixtureScenery();
    // The full qualification is needed here. Inside a class derived from testing::Test, the plain
    // name Test finds that base class before the namespace.
    Varnoth::Test::FSceneFixtureGears Gears = MakeSceneFixtureGears();
    FFieldSceneStatic Static = MakeStatic(Scenery, 0, 0);
    FFieldSceneStatic GearStatic = MakeStatic(Scenery, 2, SceneFixtureGearHash);
    FFieldSceneFrame Frame;

    // The objects and colours stage alone, the previous frame taken as it is given.
    void AppendObjects(const FFieldSceneStatic& scene, const FFieldFrameBuffer& current,
                       const FFieldFrameBuffer* previous, float fraction, bool blendScenery = true)
    {
        // No continuation check runs on this route: a non-null previous frame is handed over as
        // accepted, even if its number or camera would make the full builder refuse it. Frame is
        // not cleared here either, so tests that call this more than once clear it in between to
        // keep object numbers and sizes starting from zero.
        const FFieldSceneSources sources{.Scenery = Scenery,
                                         .Current = current,
                                         .Previous = previous,
                                         .Fraction = fraction,
                                         .Static = scene,
                                         .BlendScenery = previous != nullptr && blendScenery,
                                         .Settings = {},
                                         .TextureCache = nullptr,
                                         .UploadLog = {}};
        AppendFieldObjectsAndColours(sources, Frame);
    }
};

// Builds twice into the same Frame, first with settings that differ from the defaults and then
// with default ones, so the second half fails if a sorting flag or filter survives from the
// earlier build. With no previous frame, the return value is false and the fraction of 0.5 has no
// effect on the projection distance.
TEST_F(FieldSceneFrameTest, HeaderTakesTheColourSettingsAndView)
{
    FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 1);
    current.ClearColour = {0xFF, 0x07, 0xE5};
    const FFieldSceneSettings settings{.Sorting = FieldSorting::SceneryToo,
                                       .SceneryFilter = FieldFilter::Upscaled,
                                       .SpriteFilter = FieldFilter::Crisp,
                                       .AntiAliasing = FieldAntiAliasing::Supersampling};
    EXPECT_FALSE(BuildFieldSceneFrame(Scenery, current, nullptr, 0.5f, Static, settings, Frame, nullptr));
    // 5-bit expansion: 0xFF stays full, 0x07 has no bits above the lowest three, 0xE5 becomes 0xE7.
    EXPECT_EQ(Frame.Background, (std::array{1.0f, 0.0f, 231.0f / 255.0f, 1.0f}));
    EXPECT_EQ(Frame.ProjectionDistance, 256.0f);
    EXPECT_EQ(Frame.SceneryFilter, FieldFilter::Upscaled);
    EXPECT_EQ(Frame.SpriteFilter, FieldFilter::Crisp);
    EXPECT_EQ(Frame.AntiAliasing, FieldAntiAliasing::Supersampling);
    EXPECT_TRUE(Frame.DepthSorted);

    BuildFieldSceneFrame(Scenery, current, nullptr, 0.5f, Static, FFieldSceneSettings{}, Frame, nullptr);
    EXPECT_FALSE(Frame.DepthSorted);
    EXPECT_EQ(Frame.SceneryFilter, FieldFilter::Nearest);
}

// The floor direction is the second column of the view rotation, negated and divided by its
// length. A column of (0, 3000, 2000) has length sqrt(13,000,000), about 3605.6, giving roughly
// (0, -0.832, -0.555). A column of zeros must give zeros: dividing by its length would produce
// NaN, which compares unequal to everything.
TEST_F(FieldSceneFrameTest, FloorUpIsTheTurnedOverSecondColumnNormalised)
{
    struct FCase
    {
        std::array<std::int16_t, 3> Column; // the view rotation's second column
        std::array<float, 3> FloorUp;
    };
    // The comparison below is exact, so the expected values are computed in float by the same
    // negate-and-divide steps instead of being written as rounded decimals.
    const float y = -3000.0f / std::sqrt(13'000'000.0f);
    const float z = -2000.0f / std::sqrt(13'000'000.0f);
    const FCase cases[] = {
        {{0, 4096, 0}, {0.0f, -1.0f, 0.0f}},
        {{0, 3000, 2000}, {0.0f, y, z}},
        {{0, 0, 0}, {0.0f, 0.0f, 0.0f}},
    };
    for (const FCase& test : cases)
    {
        FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 1);
        for (int row = 0; row < 3; ++row)
            current.DerivedViews[0].At(row, 1) = test.Column[static_cast<std::size_t>(row)];
        BuildFieldSceneFrame(Scenery, current, nullptr, 1.0f, Static, {}, Frame, nullptr);
        EXPECT_EQ(Frame.FloorUp, test.FloorUp) << test.Column[1] << ", " << test.Column[2];
    }
}

// The buffer holds an origin and a size, while the frame holds left, top, right and bottom edges.
// An area at y 8 with height 208 ends at 216, and one at x 16 with width 304 ends at 320. Falling
// short of 320 by 224 in either direction is enough to make the frame partial.
TEST_F(FieldSceneFrameTest, DrawAreaIsPartialUnlessTheWholeScreen)
{
    struct FCase
    {
        std::int16_t X, Y, Width, Height;
        bool Partial;
        std::array<std::int32_t, 4> DrawArea;
    };
    const FCase cases[] = {
        {0, 0, 320, 224, false, {0, 0, 320, 224}},
        {0, 8, 320, 208, true, {0, 8, 320, 216}},
        {16, 0, 304, 224, true, {16, 0, 320, 224}},
    };
    for (const FCase& test : cases)
    {
        FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 1);
        current.AreaX = test.X;
        current.AreaY = test.Y;
        current.AreaWidth = test.Width;
        current.AreaHeight = test.Height;
        BuildFieldSceneFrame(Scenery, current, nullptr, 1.0f, Static, {}, Frame, nullptr);
        EXPECT_EQ(Frame.Partial, test.Partial) << test.Y;
        EXPECT_EQ(Frame.DrawArea, test.DrawArea) << test.Y;
    }
}

// A frame buffer without drawing, built into a frame that held a whole scene: false, the header set and
// everything else as a cleared frame has it.
TEST_F(FieldSceneFrameTest, NoDrawingLeavesOnlyTheHeader)
{
    const FFieldFrameBuffer previous = MakeSceneFixtureFrame(Scenery, 1, &Gears);
    FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 2, &Gears);
    BuildFieldSceneFrame(Scenery, current, &previous, 0.5f, GearStatic, {}, Frame, nullptr);
    // These two checks make sure the first build really filled the frame; without them the
    // emptiness checked further down could pass for the wrong reason.
    ASSERT_FALSE(Frame.Objects.empty());
    ASSERT_TRUE(Frame.GearsMatch);

    // Zero marks the buffer as having no drawing. The previous frame is still the direct
    // predecessor, so the false return below comes from this flag and not from a refused pair.
    current.Continuous = 0;
    current.AreaY = 8;
    current.AreaHeight = 208;
    EXPECT_FALSE(BuildFieldSceneFrame(Scenery, current, &previous, 0.5f, GearStatic,
                                      FFieldSceneSettings{.Sorting = FieldSorting::PerPixel}, Frame, nullptr));
    EXPECT_TRUE(Frame.Partial);
    // The extra parentheses keep the commas inside the braces from being taken as macro argument
    // separators.
    EXPECT_EQ(Frame.DrawArea, (std::array<std::int32_t, 4>{0, 8, 320, 216}));
    EXPECT_EQ(Frame.ProjectionDistance, 256.0f);
    EXPECT_TRUE(Frame.DepthSorted);
    EXPECT_EQ(Frame.FloorUp, (std::array{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(Frame.Background, (std::array{8.0f / 255.0f, 16.0f / 255.0f, 24.0f / 255.0f, 1.0f}));

    EXPECT_TRUE(Frame.Objects.empty());
    EXPECT_TRUE(Frame.Colors.empty());
    EXPECT_TRUE(Frame.DynamicCorners.empty());
    EXPECT_TRUE(Frame.DynamicPolygons.empty());
    EXPECT_TRUE(Frame.Order.empty());
    EXPECT_TRUE(Frame.DrawPasses.empty());
    // The list keeps one entry per static polygon even in a cleared frame, with -1 meaning that
    // none is replaced. An empty list would not do.
    EXPECT_EQ(Frame.ReplacedStatic, std::vector<std::int32_t>(GearStatic.Polygons.size(), -1));
    EXPECT_FALSE(Frame.GearsMatch);
    EXPECT_FALSE(Frame.WideViewActive);
    EXPECT_EQ(Frame.ViewTransformObject, -1);
    EXPECT_EQ(Frame.WholeTransformRows, 0x7FFFFFFF);
}

// A previous frame is accepted when both buffers have drawing, its number is exactly one lower,
// eye and target each moved at most 1,024 on each axis, and the view turned by less than a limit
// lying between 29 and 31 degrees. Each case alters one of these conditions in an otherwise
// acceptable pair, and the distance cases sit on both sides of the limit.
TEST_F(FieldSceneFrameTest, ContinuationNeedsTheNextFrameAndASteadyCamera)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FFieldFrameBuffer& previous, FFieldFrameBuffer& current);
        bool Continues;
    };
    using F = FFieldFrameBuffer;
    const FCase cases[] = {
        {"next frame", [](F&, F&) {}, true},
        {"same frame", [](F& p, F&) { p.FrameId = 5; }, false},
        {"frame skipped", [](F& p, F&) { p.FrameId = 3; }, false},
        {"frame number wraps", [](F& p, F& c) {
             // Frame numbers are unsigned, so the one after 0xFFFFFFFF is 0. The successor test
             // must allow that wrap; a plain greater-than comparison would reject the pair.
             p.FrameId = 0xFFFFFFFFu;
             c.FrameId = 0;
         }, true},
        {"previous without drawing", [](F& p, F&) { p.Continuous = 0; }, false},
        {"current without drawing", [](F&, F& c) { c.Continuous = 0; }, false},
        {"eye x 1,024 apart", [](F& p, F&) { p.Eye[0] += 1024; }, true},
        {"eye x 1,025 apart", [](F& p, F&) { p.Eye[0] += 1025; }, false},
        {"eye y 1,025 apart", [](F& p, F&) { p.Eye[1] -= 1025; }, false},
        {"eye z 1,024 apart", [](F& p, F&) { p.Eye[2] -= 1024; }, true},
        {"eye z 1,025 apart", [](F& p, F&) { p.Eye[2] -= 1025; }, false},
        {"target x 1,025 apart", [](F&, F& c) { c.Target[0] = 1025; }, false},
        {"target y 1,024 apart", [](F&, F& c) { c.Target[1] = -1024; }, true},
        {"target y 1,025 apart", [](F&, F& c) { c.Target[1] = -1025; }, false},
        {"target z 1,025 apart", [](F&, F& c) { c.Target[2] = 1025; }, false},
        {"target at both ends of the range",
         [](F& p, F& c) {
             // The true distance is 4,294,967,295, which does not fit in 32 bits. A difference
             // wrapped to 32 bits would come out as 1 and pass for a steady camera, so it has to
             // be taken in a wider type.
             p.Target[0] = std::numeric_limits<std::int32_t>::max();
             c.Target[0] = std::numeric_limits<std::int32_t>::min();
         },
         false},
        {"29-degree turn", [](F&, F& c) { c.DerivedViews[0] = TurnedView(29.0); }, true},
        {"31-degree turn", [](F&, F& c) { c.DerivedViews[0] = TurnedView(31.0); }, false},
        {"previous view without rotation", [](F& p, F&) { p.DerivedViews[0] = FFixedTransform{}; }, false},
    };
    for (const FCase& test : cases)
    {
        FFieldFrameBuffer previous = MakeSceneFixtureFrame(Scenery, 4);
        FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 5);
        test.Change(previous, current);
        EXPECT_EQ(IsFieldFrameContinuation(current, previous), test.Continues) << test.Name;
        if (current.Continuous != 0)
        {
            // The builder has to return the same verdict as the predicate, since callers learn
            // from that value whether the previous frame was used.
            EXPECT_EQ(BuildFieldSceneFrame(Scenery, current, &previous, 0.5f, Static, {}, Frame, nullptr),
                      test.Continues)
                << test.Name;
        }
    }
}

// Going from 200 to 256 at a quarter gives 200 + 56 * 0.25 = 214. Once the previous number is 0
// against the current 2, the pair is refused and the current 256 is taken unblended, although the
// fraction is unchanged.
TEST_F(FieldSceneFrameTest, ProjectionDistanceBlendsOnlyWithAnAcceptedPrevious)
{
    FFieldFrameBuffer previous = MakeSceneFixtureFrame(Scenery, 1);
    previous.Distance = 200;
    const FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 2);
    EXPECT_TRUE(BuildFieldSceneFrame(Scenery, current, &previous, 0.25f, Static, {}, Frame, nullptr));
    EXPECT_EQ(Frame.ProjectionDistance, 214.0f);
    previous.FrameId = 0;
    EXPECT_FALSE(BuildFieldSceneFrame(Scenery, current, &previous, 0.25f, Static, {}, Frame, nullptr));
    EXPECT_EQ(Frame.ProjectionDistance, 256.0f);
}

// Part 0 moved 256 units since the previous frame and is blended; part 1 moved 257 and is drawn at its
// current place at every fraction; the view object follows them.
TEST_F(FieldSceneFrameTest, SceneryObjectsBlendUnlessMovedTooFar)
{
    FFieldFrameBuffer previous = MakeSceneFixtureFrame(Scenery, 1);
    // View transform and part position are changed together so that both tell of the same
    // movement: 256 along x for part 0, 257 along y for part 1.
    previous.SceneryOutput.PartViews[0].FloatView.Translation = {-256.0f, 0.0f, 1000.0f};
    previous.SceneryOutput.PartPositions[0] = {-256, 0, 1000};
    previous.SceneryOutput.PartViews[1].FloatView.Translation = {100.0f, 257.0f, 1000.0f};
    previous.SceneryOutput.PartPositions[1] = {100, 257, 1000};
    const FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 2);

    struct FCase
    {
        float Fraction;
        float PartZeroX;
    };
    for (const FCase test : {FCase{0.0f, -256.0f}, FCase{0.5f, -128.0f}, FCase{1.0f, 0.0f}})
    {
        ASSERT_TRUE(BuildFieldSceneFrame(Scenery, current, &previous, test.Fraction, Static, {}, Frame, nullptr));
        EXPECT_EQ(ObjectTransform(Frame, 0), Translated({test.PartZeroX, 0.0f, 1000.0f})) << test.Fraction;
        EXPECT_EQ(ObjectTransform(Frame, 1), Translated({100.0f, 0.0f, 1000.0f})) << test.Fraction;
        EXPECT_EQ(ObjectTransform(Frame, 2), FFloatTransform{}) << test.Fraction;
    }

    // A previous frame with another number of objects blends none of them.
    previous.SceneryOutput.PartViews.emplace_back();
    previous.SceneryOutput.PartPositions.emplace_back();
    // The pair is still accepted, so the return value stays true; only the scenery blend is
    // dropped, because an index no longer surely means the same part in both frames. Blended, part
    // 0 would stand at -128.
    ASSERT_TRUE(BuildFieldSceneFrame(Scenery, current, &previous, 0.5f, Static, {}, Frame, nullptr));
    EXPECT_EQ(ObjectTransform(Frame, 0), Translated({0.0f, 0.0f, 1000.0f}));
}

// The objects follow the static arrays' numbering whatever the frame buffer holds: one it lacks is an
// all-zero transform, one too many is left out; the colours likewise.
TEST_F(FieldSceneFrameTest, ObjectsAndColoursFollowTheStaticCounts)
{
    FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 1);
    current.SceneryOutput.PolygonDraws[0].FlatColour = 1;

    FFieldSceneStatic larger = Static;
    // A base of 4 means three parts and the view object, one part more than the buffer holds. The
    // missing part still takes up index 2, so the view object remains at index 3 where the static
    // arrays expect it.
    larger.ObjectBase = 4;
    larger.SceneryPolygonCount = 4;
    larger.Polygons.resize(4);
    AppendObjects(larger, current, nullptr, 1.0f);
    ASSERT_EQ(Frame.Objects.size(), 12u);
    EXPECT_EQ(ObjectTransform(Frame, 1), Translated({100.0f, 0.0f, 1000.0f}));
    FFloatTransform zero;
    zero.Matrix.fill(0.0f);
    EXPECT_EQ(ObjectTransform(Frame, 2), zero);
    EXPECT_EQ(ObjectTransform(Frame, 3), FFloatTransform{});

    // The flat colour flag travels in bit 24 of the first colour, above the three packed channels.
    // The shift binds tighter than the or, so only the 1 is shifted.
    const std::uint32_t grey = PackFieldColor(128, 128, 128);
    const std::vector<FFieldColors> colours{{grey | 1u << 24, 0, 0, 0},
                                            {PackFieldColor(200, 0, 0), 0, 0, 0},
                                            {0x0000FFu, 0x00FF00u, 0xFF0000u, 0},
                                            {0, 0, 0, 0}};
    EXPECT_EQ(Frame.Colors, colours);
    EXPECT_FALSE(Frame.GearsMatch);

    Frame.Clear();
    FFieldSceneStatic smaller = Static;
    // Now there is room for one part only. Index 1 must be the view object, not the buffer's
    // second part at (100, 0, 1000).
    smaller.ObjectBase = 2;
    AppendObjects(smaller, current, nullptr, 1.0f);
    ASSERT_EQ(Frame.Objects.size(), 6u);
    EXPECT_EQ(ObjectTransform(Frame, 1), FFloatTransform{});
}

// Gear colours follow the three scenery colours, one record per gear polygon with the same colour
// in its four places. Seven objects of three rows make the 21 rows expected below.
TEST_F(FieldSceneFrameTest, MatchingGearsAddTheirColoursAndObjects)
{
    FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 2, &Gears);
    current.DerivedViews[0].Translation = {0, 0, 40};
    current.GearModels.ClothTransforms = {FClothTransformEntry{3, Translated({1, 2, 3})}};
    AppendObjects(GearStatic, current, nullptr, 0.5f);

    ASSERT_TRUE(Frame.GearsMatch);
    ASSERT_EQ(Frame.Colors.size(), 5u);
    const std::uint32_t gear = PackFieldColor(60, 70, 80);
    EXPECT_EQ(Frame.Colors[3], (FFieldColors{gear, gear, gear, gear}));
    EXPECT_EQ(Frame.Colors[4], (FFieldColors{gear, gear, gear, gear}));

    // Scenery 0-1, the view object 2, the pieces 3-4, the view transform 5, the attached transform 6.
    ASSERT_EQ(Frame.Objects.size(), 21u);
    EXPECT_EQ(ObjectTransform(Frame, 3), Translated({0, 0, 500}));
    EXPECT_EQ(ObjectTransform(Frame, 4), Translated({0, 0, 500}));
    EXPECT_EQ(Frame.ViewTransformObject, 5);
    EXPECT_EQ(ObjectTransform(Frame, 5), Translated({0, 0, 40}));
    EXPECT_EQ(ObjectTransform(Frame, 6), Translated({1, 2, 3}));
}

// A mismatch leaves just the three scenery objects, or 9 rows, and drops the view transform and
// attached transforms as well as the pieces. Colours behave differently: static gear polygons
// still get a record each, filled with zeros, so that polygon numbers and colour numbers stay
// aligned.
TEST_F(FieldSceneFrameTest, GearsThatDoNotMatchGetZeroColoursAndNoObjects)
{
    struct FCase
    {
        const char* Name;
        std::size_t StaticGearPolygons;
        std::uint32_t StaticHash;
        std::size_t ColourRecords;
        std::size_t PieceTransforms = 2;
    };
    const FCase cases[] = {
        {"another gear hash", 2, SceneFixtureGearHash + 1, 2},
        {"another colour count", 2, SceneFixtureGearHash, 3},
        {"no gear polygons", 0, 0, 0},
        {"a piece transform missing", 2, SceneFixtureGearHash, 2, 1},
    };
    for (const FCase& test : cases)
    {
        FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 2, &Gears);
        const FModelPrimitiveEntry record = current.GearModels.Primitives[0];
        current.GearModels.Primitives.resize(test.ColourRecords, record);
        current.GearModels.PieceTransforms.resize(test.PieceTransforms);
        // Zeroing the key along with the static hash, with no colour records either, leaves the
        // absence of gear polygons as the reason for the mismatch, not a difference between the
        // two sides.
        if (test.StaticHash == 0)
            current.GearModels.Key = 0;
        current.GearModels.ClothTransforms = {FClothTransformEntry{3, Translated({1, 2, 3})}};
        const FFieldSceneStatic scene = MakeStatic(Scenery, test.StaticGearPolygons, test.StaticHash);
        Frame.Clear();
        AppendObjects(scene, current, nullptr, 1.0f);
        EXPECT_FALSE(Frame.GearsMatch) << test.Name;
        EXPECT_EQ(Frame.Objects.size(), 9u) << test.Name;
        EXPECT_EQ(Frame.ViewTransformObject, -1) << test.Name;
        ASSERT_EQ(Frame.Colors.size(), 3 + test.StaticGearPolygons) << test.Name;
        for (std::size_t g = 3; g < Frame.Colors.size(); ++g)
            EXPECT_EQ(Frame.Colors[g], (FFieldColors{0, 0, 0, 0})) << test.Name;
    }
}

// A piece blends with the previous frame's same piece only when that frame drew the same gear set, the
// piece was drawn there in the same form and it moved at most 256 units; the view transform blends
// whenever a previous frame is in use.
TEST_F(FieldSceneFrameTest, GearPiecesBlendWithTheSamePieceBefore)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FFieldFrameBuffer& previous);
        float PieceZ;
    };
    using F = FFieldFrameBuffer;
    // Moving from 400 to 500 at one half gives 450. The limit cases change SlotPosition and leave
    // the transform at 400: 244 is 256 away from 500 and still blends to 450, while 243 is 257
    // away and gives the current 500. The distance is therefore judged by the slot position, and
    // the blend itself uses the transform.
    const FCase cases[] = {
        {"moved 100", [](F&) {}, 450.0f},
        {"moved 256", [](F& p) { p.GearModels.PieceTransforms[0].SlotPosition = {0, 0, 244}; }, 450.0f},
        {"moved 257", [](F& p) { p.GearModels.PieceTransforms[0].SlotPosition = {0, 0, 243}; }, 500.0f},
        {"not drawn before", [](F& p) { p.GearModels.PieceTransforms[0].Drawn = 0; }, 500.0f},
        {"float form before",
         [](F& p) {
             // Only the previous piece is switched to its float form here. The translation is the
             // same 400, so the differing form alone prevents the blend.
             p.GearModels.PieceTransforms[0].HasFloatTransform = 1;
             p.GearModels.PieceTransforms[0].FloatTransform = Translated({0, 0, 400});
         },
         500.0f},
        {"another gear set before", [](F& p) { p.GearModels.Key += 1; }, 500.0f},
        {"another piece count before", [](F& p) { p.GearModels.Pieces.pop_back(); }, 500.0f},
    };
    for (const FCase& test : cases)
    {
        FFieldFrameBuffer previous = MakeSceneFixtureFrame(Scenery, 1, &Gears);
        for (FModelPieceTransform& piece : previous.GearModels.PieceTransforms)
        {
            piece.Transform = FixedAt(0, 0, 400);
            piece.SlotPosition = {0, 0, 400};
        }
        previous.DerivedViews[0].Translation = {0, 0, 100};
        test.Change(previous);
        const FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 2, &Gears);
        Frame.Clear();
        AppendObjects(GearStatic, current, &previous, 0.5f);
        ASSERT_TRUE(Frame.GearsMatch) << test.Name;
        EXPECT_EQ(ObjectTransform(Frame, 3), Translated({0, 0, test.PieceZ})) << test.Name;
        // The view transform goes from 100 to 0 and reaches 50 in all the cases, including those
        // where the gear set differs and the pieces do not blend.
        EXPECT_EQ(ObjectTransform(Frame, 5), Translated({0, 0, 50})) << test.Name;
    }

    // Two float-form pieces blend their float transforms.
    FFieldFrameBuffer previous = MakeSceneFixtureFrame(Scenery, 1, &Gears);
    FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 2, &Gears);
    previous.GearModels.PieceTransforms[1].HasFloatTransform = 1;
    previous.GearModels.PieceTransforms[1].FloatTransform = Translated({-8, 0, 500});
    current.GearModels.PieceTransforms[1].HasFloatTransform = 1;
    current.GearModels.PieceTransforms[1].FloatTransform = Translated({8, 0, 500});
    Frame.Clear();
    AppendObjects(GearStatic, current, &previous, 0.25f);
    // A quarter of the way from -8 to 8 is -4.
    EXPECT_EQ(ObjectTransform(Frame, 4), Translated({-4, 0, 500}));
    EXPECT_EQ(ObjectTransform(Frame, 5), FFloatTransform{});
}

// An attached transform blends with the previous frame's record of its key, wherever that lies in the
// list; a key the previous frame lacks, or a previous frame of another gear set, gives the current one.
TEST_F(FieldSceneFrameTest, AttachedTransformsBlendByKey)
{
    FFieldFrameBuffer previous = MakeSceneFixtureFrame(Scenery, 1, &Gears);
    previous.GearModels.ClothTransforms = {FClothTransformEntry{7, Translated({0, 10, 0})},
                                           FClothTransformEntry{3, Translated({0, 0, 0})}};
    FFieldFrameBuffer current = MakeSceneFixtureFrame(Scenery, 2, &Gears);
    current.GearModels.ClothTransforms = {FClothTransformEntry{3, Translated({10, 0, 0})},
                                          FClothTransformEntry{7, Translated({0, 20, 0})},
                                          FClothTransformEntry{9, Translated({0, 0, 30})}};
    AppendObjects(GearStatic, current, &previous, 0.5f);
    // Three scenery objects, two pieces, the view transform and three attached transforms make
    // nine objects, which puts the attached ones at 6 to 8 in the current frame's list order.
    ASSERT_EQ(Frame.Objects.size(), 3u * 9u);
    // Key 3 is second in the previous list and first in the current one. Matched by key it goes
    // from 0 to 10 along x and gives 5; matched by position it would mix with key 7 and pick up a
    // y of 5.
    EXPECT_EQ(ObjectTransform(Frame, 6), Translated({5, 0, 0}));
    EXPECT_EQ(ObjectTransform(Frame, 7), Translated({0, 15, 0}));
    EXPECT_EQ(ObjectTransform(Frame, 8), Translated({0, 0, 30}));

    // Removing one piece makes the previous frame count as another gear set, so keys 3 and 7 take
    // their current places even though both keys are still in its list.
    previous.GearModels.Pieces.pop_back();
    Frame.Clear();
    AppendObjects(GearStatic, current, &previous, 0.5f);
    EXPECT_EQ(ObjectTransform(Frame, 6), Translated({10, 0, 0}));
    EXPECT_EQ(ObjectTransform(Frame, 7), Translated({0, 20, 0}));
}

} // namespace
} // namespace Varnoth
