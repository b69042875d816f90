// The scenery's drawing of one frame: whole parts culled, the polygons' visibility under both culling
// settings, their order, blend modes and colours (relit, tinted, fogged), the parts' transforms and the
// unmoved test, and a picture of a lit, a fogged flat-colour and a culled part.

#include "core/fielddraw/SceneryDrawing.h"
#include "core/formats/TimImage.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/fielddraw/SceneryFixtures.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The tests' plain view (StraightView): a model point (x, y, 0) of a part at the origin lands on pixel
// (160 + x, 112 + y).
constexpr std::int32_t EyeDistance = Support::StraightViewDistance;
using Support::StraightView;

constexpr std::uint8_t FlatTexturedTriangle = 1;
constexpr std::uint8_t FlatColouredQuad = 8;
constexpr std::uint8_t FlatTexturedLitQuad = 9;
constexpr std::uint8_t FlatTexturedQuad = 13;
constexpr std::uint8_t ShadedTexturedQuad = 15;
constexpr std::uint8_t RawCode = 0x2D;       // a textured quad's code with the raw-texture bit
constexpr std::uint8_t ModulatedCode = 0x2C; // the same, modulated by the colour
constexpr std::uint8_t ColouredQuadCode = 0x28;

std::uint16_t AddVertex(FMdlPart& part, std::int32_t x, std::int32_t y, std::int32_t z)
{
    part.Vertices.push_back(
        {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)});
    part.Normals.push_back({0, 0, -4096});
    return static_cast<std::uint16_t>(part.Vertices.size() - 1);
}

// A quad over the rectangle (x0, y0)-(x1, y1), its corners in the console's order (top edge, then bottom)
// at the model depths z[0..3]; front-facing for x0 < x1 and y0 < y1.
FMdlPrimitive& AddQuad(FMdlPart& part, std::uint8_t kind, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                       std::int32_t y1, std::array<std::int32_t, 4> z = {}, std::uint8_t code = RawCode)
{
    FMdlPrimitive primitive;
    primitive.Kind = kind;
    primitive.Code = code;
    primitive.Red = 128, primitive.Green = 128, primitive.Blue = 128;
    primitive.Indices = {AddVertex(part, x0, y0, z[0]), AddVertex(part, x1, y0, z[1]),
                         AddVertex(part, x0, y1, z[2]), AddVertex(part, x1, y1, z[3])};
    primitive.Uvs = {0, 0, 31, 0, 0, 31, 31, 31};
    part.Primitives.push_back(primitive);
    return part.Primitives.back();
}

FMdlPrimitive& AddTriangle(FMdlPart& part, std::uint8_t kind,
                           std::array<std::array<std::int32_t, 3>, 3> points, std::uint8_t code = 0x25)
{
    FMdlPrimitive primitive;
    primitive.Kind = kind;
    primitive.Code = code;
    primitive.Red = 128, primitive.Green = 128, primitive.Blue = 128;
    for (std::size_t k = 0; k < 3; ++k)
        primitive.Indices[k] = AddVertex(part, points[k][0], points[k][1], points[k][2]);
    part.Primitives.push_back(primitive);
    return part.Primitives.back();
}

// A model part of one front-facing 40 x 40 quad around the origin, of the kind.
FMdlPart SquarePart(std::uint8_t kind = FlatTexturedQuad)
{
    FMdlPart part;
    part.LightData = 1;
    AddQuad(part, kind, -20, -20, 20, 20);
    return part;
}

FSceneryPart PartAt(std::int32_t x, std::int32_t y, std::int32_t z)
{
    FSceneryPart part;
    part.Transform = FFixedTransform::Identity();
    part.Transform.Translation = {x, y, z};
    return part;
}

std::size_t Append(FSceneryModel& model, const FMdlPart& modelPart, FSceneryPart part = PartAt(0, 0, 0))
{
    const TResult<std::size_t> index = Support::AppendSceneryPart(model, modelPart, part);
    if (!index)
    {
        ADD_FAILURE() << index.Error().What();
        return 0;
    }
    return *index;
}

FSceneryFrame Draw(const FSceneryModel& model, std::uint8_t culling = FieldCulling::Original,
                   const FFieldView& view = StraightView())
{
    FSceneryFrame frame;
    model.DrawFrame(view, culling, frame);
    return frame;
}

std::array<std::uint8_t, 12> Colours4(std::array<std::uint8_t, 3> rgb)
{
    return {rgb[0], rgb[1], rgb[2], rgb[0], rgb[1], rgb[2], rgb[0], rgb[1], rgb[2], rgb[0], rgb[1], rgb[2]};
}

std::array<std::uint8_t, 3> FirstColour(const FSceneryPolygonDraw& draw)
{
    return {draw.Colours[0], draw.Colours[1], draw.Colours[2]};
}

TEST(SceneryDrawingTest, WholePartsAreCulledAgainstTheScreenAndItsMargins)
{
    // The part's centre lands on pixel (160 + x, 112 + y); its corners lie `extent` pixels either side.
    struct FCase
    {
        const char* Name;
        std::int16_t X, Y, Extent;
        std::int32_t MarginX = 0, MarginY = 0;
        std::uint8_t NeverCulled = 0, Hidden = 0;
        bool Culled = false;
    };
    const std::vector<FCase> cases = {
        {"on screen", 0, 0, 10},
        {"left corner at 320", 170, 0, 10, 0, 0, 0, 0, true},
        {"left corner at 319", 169, 0, 10},
        {"right corner at 0", -170, 0, 10, 0, 0, 0, 0, true},
        {"right corner at 1", -169, 0, 10},
        {"top corner at 224", 0, 122, 10, 0, 0, 0, 0, true},
        {"top corner at 223", 0, 121, 10},
        {"bottom corner at 0", 0, -122, 10, 0, 0, 0, 0, true},
        {"bottom corner at 1", 0, -121, 10},
        {"extent 0: the centre at 320", 160, 0, 0, 0, 0, 0, 0, true},
        {"extent 0: the centre at 319", 159, 0, 0},
        {"extent 0: the centre at 0", -160, 0, 0, 0, 0, 0, 0, true},
        {"extent 0: the centre at 1", -159, 0, 0},
        {"a wide part reaches back onto the screen", 400, 0, 300},
        {"margin x 16: 320 is inside", 170, 0, 10, 16},
        {"margin x 16: 336 is not", 186, 0, 10, 16, 0, 0, 0, true},
        {"margin x 16 on the left: -16 is not", -186, 0, 10, 16, 0, 0, 0, true},
        {"margin x 16 on the left: -15 is inside", -185, 0, 10, 16},
        {"margin y -8: 216 is off", 0, 114, 10, 0, -8, 0, 0, true},
        {"margin y -8: 8 is off at the top", 0, -114, 10, 0, -8, 0, 0, true},
        {"a margin that wraps past 2^31 culls", 0, 0, 10, std::numeric_limits<std::int32_t>::max(), 0, 0, 0,
         true},
        {"extent -32,768 negates to itself", 0, 0, -32768, 0, 0, 0, 0, true},
        {"never culled, far off", 2000, 0, 10, 0, 0, 1, 0, false},
        {"hidden on screen", 0, 0, 10, 0, 0, 0, 1, true},
        {"hidden and never culled", 0, 0, 10, 0, 0, 1, 1, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model;
        model.Screen.CullMarginX = c.MarginX;
        model.Screen.CullMarginY = c.MarginY;
        FSceneryPart part = PartAt(0, 0, 0);
        part.CentreX = c.X;
        part.CentreY = c.Y;
        part.Extent = c.Extent;
        part.NeverCulled = c.NeverCulled;
        part.Hidden = c.Hidden;
        Append(model, SquarePart(), part);
        const FSceneryFrame frame = Draw(model);
        ASSERT_EQ(frame.PartViews.size(), 1u);
        EXPECT_EQ(frame.PartViews[0].Culled, c.Culled ? 1 : 0);
        // The polygon itself lies on screen: only the part's cull keeps it out.
        EXPECT_EQ(frame.PolygonDraws[0].Flags, c.Culled ? SceneryDrawFlag::PartCulled : 0);
        EXPECT_EQ(frame.PolygonDraws[0].Visible, c.Culled ? 0 : 1);
    }
}

TEST(SceneryDrawingTest, TheCentreIsTakenThroughThePartsTransform)
{
    // The part stands 200 to the left, its centre 200 to the right in its own frame: on screen.
    FSceneryModel model;
    FSceneryPart part = PartAt(-200, 0, 0);
    part.CentreX = 200;
    Append(model, SquarePart(), part);
    EXPECT_EQ(Draw(model).PartViews[0].Culled, 0);
    // Turned half a turn about y, the centre swings to 400 left of the origin.
    model.Parts[0].Transform = MakeRotationMatrixXyz({0, 2048, 0});
    model.Parts[0].Transform.Translation = {-200, 0, 0};
    EXPECT_EQ(Draw(model).PartViews[0].Culled, 1);
}

TEST(SceneryDrawingTest, BothCullingSettingsDecideVisibility)
{
    struct FCase
    {
        const char* Name;
        FMdlPart Model;
        std::uint8_t DrawKind = 0;
        std::int16_t CentreX = 0; // off screen at 1,000
        std::uint8_t Hidden = 0;
        std::uint16_t FarClip = 1824;
        std::uint8_t Flags;
        bool Original;
        bool InRange;
    };
    std::vector<FCase> cases;
    cases.push_back({"on screen, facing", SquarePart(), 0, 0, 0, 1824, 0x00, true, true});
    {
        FMdlPart back;
        AddQuad(back, FlatTexturedQuad, 20, -20, -20, 20);
        cases.push_back({"facing away", back, 0, 0, 0, 1824, 0x08, false, false});
    }
    {
        // Screen x -1, 330, 330: no vertex inside 0 <= x < 320, nor all beyond one edge.
        FMdlPart straddle;
        AddTriangle(straddle, FlatTexturedTriangle, {{{-161, -12, 0}, {170, -12, 0}, {170, 38, 0}}});
        cases.push_back({"x -1 and the others past 320", straddle, 0, 0, 0, 1824, 0x04, false, false});
        FMdlPart right;
        AddTriangle(right, FlatTexturedTriangle, {{{160, -12, 0}, {170, -12, 0}, {170, 38, 0}}});
        cases.push_back({"all x at 320 and past", right, 0, 0, 0, 1824, 0x04, false, true});
        FMdlPart left;
        AddTriangle(left, FlatTexturedTriangle, {{{-200, -12, 0}, {-161, -12, 0}, {-161, 38, 0}}});
        cases.push_back({"all x negative", left, 0, 0, 0, 1824, 0x04, false, true});
        FMdlPart below;
        AddTriangle(below, FlatTexturedTriangle, {{{0, 127, 0}, {20, 127, 0}, {20, 160, 0}}});
        cases.push_back({"all y at 239 and past", below, 0, 0, 0, 1824, 0x04, false, true});
        FMdlPart lastRow;
        AddTriangle(lastRow, FlatTexturedTriangle, {{{0, 126, 0}, {20, 126, 0}, {20, 160, 0}}});
        cases.push_back({"y 238 is inside", lastRow, 0, 0, 0, 1824, 0x00, true, true});
    }
    // A quad at view depth 3,200 sorts at (4 x 3,200 x 0x100 >> 12) >> 2 = 200.
    {
        FMdlPart far;
        AddQuad(far, FlatTexturedQuad, -20, -20, 20, 20, {2200, 2200, 2200, 2200});
        cases.push_back({"at the far clip", far, 0, 0, 0, 200, 0x00, true, true});
        cases.push_back({"past the far clip", far, 0, 0, 0, 199, 0x20, false, false});
    }
    {
        // One corner in the eye's plane (depth 0) under far-vertex sorting: the zero flag, yet on screen
        // and facing by the 3-D test.
        FMdlPart touching;
        AddQuad(touching, FlatTexturedQuad, -20, -20, 20, 20, {0, 0, -1000, 0});
        cases.push_back(
            {"a corner at depth 0, far-vertex sorting", touching, 2, 0, 0, 1824, 0x10, false, true});
    }
    cases.push_back({"part culled, polygon on screen", SquarePart(), 0, 1000, 0, 1824, 0x01, false, true});
    cases.push_back({"hidden", SquarePart(), 0, 0, 1, 1824, 0x01, false, false});

    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model;
        model.Screen.Word12 = c.FarClip;
        FSceneryPart part = PartAt(0, 0, 0);
        part.DrawKind = c.DrawKind;
        part.CentreX = c.CentreX;
        part.Hidden = c.Hidden;
        part.NeverCulled = c.CentreX == 0 ? 1 : 0; // only the cull case tests the box
        Append(model, c.Model, part);
        const FSceneryFrame original = Draw(model, FieldCulling::Original);
        EXPECT_EQ(original.PolygonDraws[0].Flags, c.Flags);
        EXPECT_EQ(original.PolygonDraws[0].Visible, c.Original ? 1 : 0);
        EXPECT_EQ(original.DrawOrder.size(), c.Original ? 1u : 0u);
        const FSceneryFrame inRange = Draw(model, FieldCulling::InRange);
        EXPECT_EQ(inRange.PolygonDraws[0].Flags, c.Flags);
        EXPECT_EQ(inRange.PolygonDraws[0].Visible, c.InRange ? 1 : 0);
        EXPECT_EQ(inRange.DrawOrder.size(), c.InRange ? 1u : 0u);
    }
}

// A model of the test's polygon records and hand-filled draws, for the ordering alone.
struct FOrderCase
{
    std::uint16_t Part;
    std::uint16_t Depth;
    std::uint8_t Visible = 1;
};

std::vector<std::uint32_t> Order(const std::vector<FOrderCase>& polygons, std::uint16_t farClip,
                                 FSceneryFrame* out = nullptr)
{
    FSceneryModel model;
    model.Screen.Word12 = farClip;
    model.Parts.resize(2);
    model.Parts[1].DrawnFirst = 1;
    FSceneryFrame frame;
    for (const FOrderCase& p : polygons)
    {
        FSceneryPolygon polygon;
        polygon.PartIndex = p.Part;
        model.Polygons.push_back(polygon);
        FSceneryPolygonDraw draw;
        draw.Depth = p.Depth;
        draw.Visible = p.Visible;
        frame.PolygonDraws.push_back(draw);
    }
    OrderSceneryPolygons(model, frame);
    if (out != nullptr)
        *out = frame;
    return frame.DrawOrder;
}

TEST(SceneryDrawingTest, PolygonsAreOrderedByGroupThenDepthThenDecreasingIndex)
{
    // Part 1 is drawn first. N = the far clip 99.
    FSceneryFrame frame;
    const std::vector<std::uint32_t> order =
        Order({{0, 10}, {0, 20}, {1, 5}, {0, 10}, {0, 99}, {0, 98}, {1, 50, 0}, {1, 5}, {0, 0}, {1, 0}}, 99,
              &frame);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{7, 2, 9, 4, 5, 1, 3, 0, 8}));
    EXPECT_EQ(frame.DepthCounters.size(), SceneryDepthCounters);
}

TEST(SceneryDrawingTest, TheCountedDepthsEndAtTheFarClipOr4095)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t FarClip;
        std::vector<FOrderCase> Polygons;
        std::vector<std::uint32_t> Order;
    };
    const std::vector<FCase> cases = {
        {"far clip 0", 0, {{0, 0}, {1, 0}, {0, 0}}, {1, 2, 0}},
        {"far clip 65,535 counts up to 4,095",
         65535,
         {{0, 4094}, {0, 4095}, {1, 4095}, {1, 0}},
         {2, 3, 1, 0}},
        // Depths the drawing never makes visible: filled by hand they stay out of the order.
        {"past the far clip", 100, {{0, 100}, {0, 101}, {1, 5000}}, {0}},
        {"past 4,095", 65535, {{0, 4096}, {1, 65535}, {0, 7}}, {2}},
        {"nothing visible", 1824, {{0, 3, 0}, {1, 4, 0}}, {}},
        {"no polygon", 1824, {}, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Order(c.Polygons, c.FarClip), c.Order);
    }
}

TEST(SceneryDrawingTest, AFrameOrderedOnceMoreStartsItsCountersAgain)
{
    FSceneryModel model;
    model.Parts.resize(1);
    model.Polygons.resize(3);
    FSceneryFrame frame;
    frame.PolygonDraws.resize(3);
    for (FSceneryPolygonDraw& draw : frame.PolygonDraws)
        draw.Visible = 1;
    frame.PolygonDraws[0].Depth = 3;
    OrderSceneryPolygons(model, frame);
    OrderSceneryPolygons(model, frame);
    EXPECT_EQ(frame.DrawOrder, (std::vector<std::uint32_t>{0, 2, 1}));
}

TEST(SceneryDrawingTest, DrawnFirstPartsComeBeforeDeeperPolygonsOfOtherParts)
{
    FSceneryModel model;
    Append(model, SquarePart(), PartAt(0, 0, 3000)); // deep
    FSceneryPart front = PartAt(0, 0, 0);
    front.DrawnFirst = 1;
    Append(model, SquarePart(), front);
    Append(model, SquarePart(), PartAt(0, 0, 1000));
    EXPECT_EQ(Draw(model).DrawOrder, (std::vector<std::uint32_t>{1, 0, 2}));
}

// One part of quads, each 40 x 40 at its own depth (model z, view depth z + 1,000) and of its own kind.
struct FLayer
{
    std::uint8_t Kind;
    std::int32_t Z;
    std::uint16_t Texpage = 0;
    bool Facing = true;
};
FMdlPart LayeredPart(const std::vector<FLayer>& layers)
{
    FMdlPart part;
    part.LightData = 1;
    for (const FLayer& layer : layers)
    {
        const std::int32_t z = layer.Z;
        FMdlPrimitive& quad = layer.Facing ? AddQuad(part, layer.Kind, -20, -20, 20, 20, {z, z, z, z})
                                           : AddQuad(part, layer.Kind, 20, -20, -20, 20, {z, z, z, z});
        quad.Texpage = layer.Texpage;
        if (layer.Kind == FlatColouredQuad)
            quad.Code = ColouredQuadCode;
    }
    return part;
}

TEST(SceneryDrawingTest, UntexturedPolygonsTakeTheBlendModeOfTheLastTexturedOneDrawn)
{
    // Texture page words 0x20 and 0x40 carry blend modes 1 and 2.
    FSceneryModel model;
    Append(model, LayeredPart({{FlatTexturedQuad, 1000, 0x20},           // 0: third from the front
                               {FlatColouredQuad, 4000},                 // 1: the deepest, before any texture
                               {FlatTexturedQuad, 3000, 0x40},           // 2
                               {FlatColouredQuad, 500},                  // 3: the nearest
                               {FlatColouredQuad, 2000},                 // 4
                               {FlatTexturedQuad, 2500, 0x60, false}})); // 5: facing away, not drawn
    FSceneryFrame frame;
    frame.PolygonDraws.resize(6);
    for (FSceneryPolygonDraw& draw : frame.PolygonDraws)
        draw.BlendMode = 7;
    model.DrawFrame(StraightView(), FieldCulling::Original, frame);
    ASSERT_EQ(frame.DrawOrder, (std::vector<std::uint32_t>{1, 2, 4, 0, 3}));
    const std::vector<std::uint8_t> expected = {1, 0, 2, 1, 2, 7};
    for (std::size_t j = 0; j < expected.size(); ++j)
        EXPECT_EQ(frame.PolygonDraws[j].BlendMode, expected[j]) << "polygon " << j;
}

TEST(SceneryDrawingTest, WithoutAVisiblePolygonTheOrderIsEmptyAndNoBlendModeIsWritten)
{
    FSceneryModel model;
    FSceneryPart hidden = PartAt(0, 0, 0);
    hidden.Hidden = 1;
    Append(model, LayeredPart({{FlatTexturedQuad, 0, 0x40}, {FlatColouredQuad, 100}}), hidden);
    Append(model, LayeredPart({{FlatTexturedQuad, 0, 0x20, false}}));
    FSceneryFrame frame;
    frame.DrawOrder = {0, 1, 2};
    frame.PolygonDraws.resize(3);
    for (FSceneryPolygonDraw& draw : frame.PolygonDraws)
        draw.BlendMode = 3;
    for (const std::uint8_t culling : {FieldCulling::Original, FieldCulling::InRange})
    {
        model.DrawFrame(StraightView(), culling, frame);
        EXPECT_TRUE(frame.DrawOrder.empty());
        for (const FSceneryPolygonDraw& draw : frame.PolygonDraws)
        {
            EXPECT_EQ(draw.Visible, 0);
            EXPECT_EQ(draw.BlendMode, 3);
        }
    }
}

TEST(SceneryDrawingTest, ReplacementVerticesAreProjectedOnlyWhenTheirCountIsTheModelPartsOwn)
{
    FSceneryModel model;
    FMdlPart triangle;
    AddTriangle(triangle, FlatTexturedTriangle, {{{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}}});
    Append(model, triangle);
    Append(model, SquarePart(), PartAt(50, 0, 0));
    const std::vector<FShortVector> three = {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}};
    const std::vector<FShortVector> four = {{-30, -30, 0}, {30, -30, 0}, {-30, 30, 0}, {30, 30, 0}};
    struct FCase
    {
        const char* Name;
        std::span<const FShortVector> First;
        std::span<const FShortVector> Second;
        std::array<std::int16_t, 7> ScreenX;
    };
    const std::vector<FCase> cases = {
        {"none", {}, {}, {150, 170, 170, 190, 230, 190, 230}},
        {"both of their part's count", three, four, {160, 190, 190, 180, 240, 180, 240}},
        {"swapped: neither", four, three, {150, 170, 170, 190, 230, 190, 230}},
        {"one short",
         std::span<const FShortVector>(three).first(2),
         std::span<const FShortVector>(four).first(3),
         {150, 170, 170, 190, 230, 190, 230}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        model.Parts[0].ModelVertexPositions = c.First;
        model.Parts[1].ModelVertexPositions = c.Second;
        const FSceneryFrame frame = Draw(model);
        // Part 1's vertices follow part 0's three.
        ASSERT_EQ(frame.Vertices.size(), 7u);
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_EQ(frame.Vertices[k].ScreenX, c.ScreenX[k]) << "vertex " << k;
        EXPECT_EQ(frame.PolygonDraws[1].ScreenX,
                  (std::array<std::int16_t, 4>{c.ScreenX[3], c.ScreenX[4], c.ScreenX[5], c.ScreenX[6]}));
        // Replacement vertices make a part moved.
        EXPECT_EQ(frame.PartViews[1].Unmoved, c.Second.size() == 0 ? 1 : 0);
    }
}

TEST(SceneryDrawingTest, APartIsUnmovedWhileItStandsAtItsPlacement)
{
    FSceneryPart placed = PartAt(100, -20, 0x7FFF);
    placed.Transform = MakeRotationMatrixXyz({0, 300, 0});
    placed.Transform.Translation = {100, -20, 0x7FFF};
    placed.Placement = placed.Transform;
    struct FCase
    {
        const char* Name;
        void (*Change)(FSceneryPart&);
        bool Unmoved;
    };
    static const std::vector<FShortVector> morphed(4);
    const std::vector<FCase> cases = {
        {"as placed", [](FSceneryPart&) {}, true},
        {"moved and moved back",
         [](FSceneryPart& p)
         {
             p.Transform.Translation.X += 5;
             p.Transform.Translation.X -= 5;
         },
         true},
        {"x changed above its low 16 bits", [](FSceneryPart& p) { p.Transform.Translation.X += 0x10000; },
         true},
        {"z changed in bit 31 only",
         [](FSceneryPart& p)
         {
             p.Transform.Translation.Z = static_cast<std::int32_t>(
                 static_cast<std::uint32_t>(p.Transform.Translation.Z) ^ 0x80000000u);
         },
         true},
        {"y moved by one", [](FSceneryPart& p) { p.Transform.Translation.Y += 1; }, false},
        {"z moved across 16 bits: 0x7FFF to 0x8000", [](FSceneryPart& p) { p.Transform.Translation.Z += 1; },
         false},
        {"turned",
         [](FSceneryPart& p)
         { p.Transform.Matrix[2] = static_cast<std::int16_t>(p.Transform.Matrix[2] + 1); },
         false},
        {"camera-aligned", [](FSceneryPart& p) { p.CameraAligned = 1; }, false},
        {"attached", [](FSceneryPart& p) { p.Attached = 1; }, false},
        {"replacement vertices", [](FSceneryPart& p) { p.ModelVertexPositions = morphed; }, false},
        {"the local transform changed alone", [](FSceneryPart& p) { p.LocalTransform.Translation.X = 9; },
         true},
        {"never culled", [](FSceneryPart& p) { p.NeverCulled = 1; }, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryPart part = placed;
        c.Change(part);
        EXPECT_EQ(part.IsUnmoved(), c.Unmoved);
    }
}

TEST(SceneryDrawingTest, PartViewsHoldTheirGearTransformsAndTheUnmovedMark)
{
    FSceneryModel model;
    Append(model, SquarePart(), PartAt(10, 20, 30));
    Append(model, SquarePart(), PartAt(-40, 0, 0));
    model.Parts[1].Transform.Translation.X = -41;
    FFieldView view = StraightView();
    view.DerivedViews[1] = MakeRotationMatrixXyz({0, 0, 200});
    view.DerivedViews[1].Translation = {5, 5, 1500};
    const FSceneryFrame frame = Draw(model, FieldCulling::Original, view);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(frame.PartViews[i].View, ComposeFieldGearTransform(model.Parts[i], view.DerivedViews)) << i;
    EXPECT_EQ(frame.PartViews[0].Unmoved, 1);
    EXPECT_EQ(frame.PartViews[1].Unmoved, 0);
}

TEST(SceneryDrawingTest, GearTransformsTakeTheViewsEachPoseNeeds)
{
    std::array<FFixedTransform, 6> views{};
    for (FFixedTransform& v : views)
        v = FFixedTransform::Identity();
    views[0].Translation = {0, 0, 2000};
    views[1].Translation = {0, 0, 1000};
    views[2] = MakeRotationMatrixXyz({0, 0, 1024}); // a quarter turn about z: x to y
    // A translation whose bits above the low 16 count for nothing: 0x12345 -> 0x2345, 0x1FFFF -> -1.
    FSceneryPartPose plain;
    plain.Transform = FFixedTransform::Identity();
    plain.Transform.Translation = {0x12345, 0x1FFFF, 0x7FFF0005};
    const FFixedTransform plainView = ComposeFieldGearTransform(plain, views);
    EXPECT_EQ(plainView.Matrix, FFixedTransform::Identity().Matrix);
    EXPECT_EQ(plainView.Translation, (FLongVector{0x2345, -1, 1005}));

    // Camera-aligned: turned by views 2 and 3, placed by view 1.
    FSceneryPartPose aligned = plain;
    aligned.CameraAligned = 1;
    const FFixedTransform alignedView = ComposeFieldGearTransform(aligned, views);
    EXPECT_EQ(alignedView.Matrix, views[2].Matrix);
    EXPECT_EQ(alignedView.Translation, (FLongVector{0x2345, -1, 1005}));

    // Attached: view 0, then the parent's transform, then the part's own.
    FSceneryPartPose attached;
    attached.Attached = 1;
    attached.CameraAligned = 1; // attached wins
    attached.Transform = views[2];
    attached.Transform.Translation = {10, 0, 0};
    attached.LocalTransform = FFixedTransform::Identity();
    attached.LocalTransform.Translation = {0x10007, 0, 0};
    const FFixedTransform attachedView = ComposeFieldGearTransform(attached, views);
    EXPECT_EQ(attachedView.Matrix, views[2].Matrix);
    // The local 7 along x turns onto y.
    EXPECT_EQ(attachedView.Translation, (FLongVector{10, 7, 2000}));
}

TEST(SceneryDrawingTest, FloatTransformsFollowTheFixedOnes)
{
    FFieldView view = StraightView();
    view.DerivedViews[0] = MakeRotationMatrixXyz({100, 200, 300});
    view.DerivedViews[0].Translation = {40, -50, 2500};
    view.DerivedViews[1] = MakeRotationMatrixXyz({-300, 700, 20});
    view.DerivedViews[1].Translation = {-60, 70, 3000};
    view.DerivedViews[2] = MakeRotationMatrixXyz({0, 0, 256});
    view.DerivedViews[3] = MakeRotationMatrixXyz({400, 0, 0});
    FSceneryPartPose pose;
    pose.Transform = MakeRotationMatrixXyz({10, 1500, -90});
    pose.Transform.Translation = {0x30123, -0x2FFF0, 0x400};
    pose.LocalTransform = MakeRotationMatrixXyz({1000, 0, 0});
    pose.LocalTransform.Translation = {0x10040, 3, -7};
    struct FCase
    {
        const char* Name;
        std::uint8_t CameraAligned;
        std::uint8_t Attached;
    };
    for (const FCase& c : {FCase{"placed", 0, 0}, FCase{"camera-aligned", 1, 0}, FCase{"attached", 0, 1}})
    {
        SCOPED_TRACE(c.Name);
        pose.CameraAligned = c.CameraAligned;
        pose.Attached = c.Attached;
        const FFloatTransform fixed = ToFloatMatrix(ComposeFieldGearTransform(pose, view.DerivedViews));
        const FFloatTransform floats = MakePartFloatTransform(pose, view);
        for (std::size_t k = 0; k < 9; ++k)
            EXPECT_NEAR(floats.Matrix[k], fixed.Matrix[k], 2e-3f) << "element " << k;
        if (c.CameraAligned != 0)
        {
            // The float form places a camera-aligned part by views 2 and 3, not by view 1.
            const FFloatTransform turn = FFloatTransform::Compose(ToFloatMatrix(view.DerivedViews[2]),
                                                                  ToFloatMatrix(view.DerivedViews[3]));
            const FFloatVector expected = FFloatTransform::RotateVector(turn, {0x0123, 0x10, 0x400});
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(floats.Translation[k], expected[k], 1e-2f) << "axis " << k;
            continue;
        }
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(floats.Translation[k], fixed.Translation[k], 2.0f) << "axis " << k;
    }
}

// The scenery's light 0 shines away from the eye (towards it: (0, 0, -1.0)) in white at 1.0.
void LightFromTheEye(FSceneryModel& model, std::uint16_t ambient)
{
    model.Lights.LightMatrix.At(0, 2) = -4096;
    for (int c = 0; c < 3; ++c)
        model.Lights.ColourMatrix.At(c, 0) = 4096;
    model.Lights.SetBackColour({ambient, ambient, ambient});
}

// A part of one flat quad (kind 8, lighting mode 1) facing the eye, its stored colour (200, 100, 50),
// under the light from the eye and an ambient 0x400.
FSceneryModel LitModel(std::uint8_t drawKind)
{
    FSceneryModel model;
    LightFromTheEye(model, 0x400);
    FMdlPart part;
    part.LightData = 1;
    FMdlPrimitive& quad = AddQuad(part, FlatColouredQuad, -20, -20, 20, 20, {}, ColouredQuadCode);
    quad.Red = 200, quad.Green = 100, quad.Blue = 50;
    FSceneryPart scenery = PartAt(0, 0, 0);
    scenery.DrawKind = drawKind;
    Append(model, part, scenery);
    return model;
}

TEST(SceneryDrawingTest, LitPartsAreRelitThroughHalfTheirViewRotation)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t DrawKind;
        std::int16_t Yaw;
        std::uint8_t LightingMode;
        std::array<std::uint8_t, 3> Colour;
    };
    // The shading record holds (9, 9, 9) and the face normal (0, 0, -1.0); relit facing the light, the
    // half rotation lets half the light through: 200 x (0x400 + 2,048) / 4,096; turned away only the
    // ambient: 200 x 0x400 / 4,096.
    const std::vector<FCase> cases = {
        {"lit, facing the light", 1, 0, MdlLighting::FlatLit, {150, 75, 37}},
        {"lit, turned away", 1, 2048, MdlLighting::FlatLit, {50, 25, 12}},
        {"lit, lighting mode 0 keeps its record", 1, 0, MdlLighting::None, {9, 9, 9}},
        {"not lit", 0, 0, MdlLighting::FlatLit, {9, 9, 9}},
        {"far-vertex sorted", 2, 0, MdlLighting::FlatLit, {9, 9, 9}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model = LitModel(c.DrawKind);
        model.Polygons[0].Shading.Colours = Colours4({9, 9, 9});
        model.Polygons[0].Shading.LightingMode = c.LightingMode;
        model.Polygons[0].Shading.Normal = {0, 0, -4096};
        model.Parts[0].Transform = MakeRotationMatrixXyz({0, c.Yaw, 0});
        const FSceneryFrame frame = Draw(model);
        EXPECT_EQ(FirstColour(frame.PolygonDraws[0]), c.Colour);
        EXPECT_EQ(frame.PolygonDraws[0].FlatColour, 0);
    }
}

// A flat-colour part (draw kind 2) of four quads tilted in depth (model z 0, 0, 400, 400: view depths
// 1,000, 1,000, 1,400, 1,400), one of each kind; tinted (200, 60, 30), fog off.
TEST(SceneryDrawingTest, FlatColourPartsTintTheirFlatTexturedKindsOnly)
{
    FSceneryModel model;
    model.Screen.FogColours = {200, 60, 30, 40, 40, 40};
    FMdlPart part;
    part.LightData = 1;
    for (const std::uint8_t kind :
         {FlatTexturedQuad, FlatTexturedLitQuad, FlatColouredQuad, ShadedTexturedQuad})
    {
        FMdlPrimitive& quad = AddQuad(part, kind, -20, -20, 20, 20, {0, 0, 400, 400});
        if (kind == FlatColouredQuad)
            quad.Code = ColouredQuadCode;
    }
    FSceneryPart scenery = PartAt(0, 0, 0);
    scenery.DrawKind = 2;
    scenery.FlatColour = 1;
    Append(model, part, scenery);
    for (FSceneryPolygon& polygon : model.Polygons)
        polygon.Shading.Colours = Colours4({9, 8, 7});
    const FSceneryFrame frame = Draw(model);
    // The tinted kinds sort by the deepest vertex, 1,400 >> 4; the others fall back to the average,
    // (4,800 x 0x100 >> 12) >> 2. Without fog the depth cue leaves the tint as it is.
    struct FExpected
    {
        std::uint8_t Flat;
        std::uint16_t Depth;
        std::array<std::uint8_t, 3> Colour;
    };
    const std::vector<FExpected> expected = {
        {1, 87, {200, 60, 30}}, {1, 87, {200, 60, 30}}, {0, 75, {9, 8, 7}}, {0, 75, {9, 8, 7}}};
    for (std::size_t j = 0; j < expected.size(); ++j)
    {
        SCOPED_TRACE("polygon " + std::to_string(j));
        EXPECT_EQ(frame.PolygonDraws[j].FlatColour, expected[j].Flat);
        EXPECT_EQ(frame.PolygonDraws[j].Depth, expected[j].Depth);
        EXPECT_EQ(FirstColour(frame.PolygonDraws[j]), expected[j].Colour);
        if (expected[j].Flat != 0)
        {
            EXPECT_EQ(frame.PolygonDraws[j].Colours, Colours4(expected[j].Colour));
        }
    }
    // Without the actor's flat colour the same part keeps its records and far-vertex sorting.
    model.Parts[0].FlatColour = 0;
    const FSceneryFrame plain = Draw(model);
    for (std::size_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ(plain.PolygonDraws[j].FlatColour, 0);
        EXPECT_EQ(plain.PolygonDraws[j].Depth, 87);
        EXPECT_EQ(FirstColour(plain.PolygonDraws[j]), (std::array<std::uint8_t, 3>{9, 8, 7}));
    }
}

TEST(SceneryDrawingTest, FogBlendsTheTintByTheDepthOfThePolygonsLastVertex)
{
    // Fog from 1,000 to 3,000 at projection distance 1,000: the depth-cue factor is 0 at view depth
    // 1,000, three quarters at 2,000 and 1.0 from 3,000 on; the tint (200, 60, 30) goes to the far colour
    // (40, 100, 250). The quotients of depths 1,000, 2,000 and 4,000 are exact.
    struct FCase
    {
        const char* Name;
        bool Fog;
        std::array<std::int32_t, 4> Z; // model depths of the quad's corners (view depth z + 1,000)
        bool Triangle;
        std::array<std::uint8_t, 3> Colour;
    };
    const std::vector<FCase> cases = {
        {"at the fog's near depth", true, {0, 0, 0, 0}, false, {200, 60, 30}},
        {"three quarters of the way", true, {1000, 1000, 1000, 1000}, false, {80, 90, 195}},
        {"past the far depth", true, {3000, 3000, 3000, 3000}, false, {40, 100, 250}},
        {"only the last corner far", true, {0, 0, 0, 3000}, false, {40, 100, 250}},
        {"all but the last corner far", true, {3000, 3000, 3000, 0}, false, {200, 60, 30}},
        {"a triangle's last corner is its third", true, {0, 0, 3000, 0}, true, {40, 100, 250}},
        {"without fog, far", false, {3000, 3000, 3000, 3000}, false, {200, 60, 30}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model;
        model.Screen.FogOn = c.Fog ? 1 : 0;
        model.Screen.FogNear = 1000;
        model.Screen.FogFar = 3000;
        model.Screen.FogColours = {200, 60, 30, 40, 100, 250};
        FMdlPart part;
        part.LightData = 1;
        if (c.Triangle)
        {
            FMdlPrimitive& triangle = AddTriangle(
                part, FlatTexturedTriangle, {{{-20, -20, c.Z[0]}, {20, -20, c.Z[1]}, {20, 20, c.Z[2]}}});
            triangle.Indices[3] = AddVertex(part, 0, 0, 0); // a fourth index that is never read
        }
        else
            AddQuad(part, FlatTexturedQuad, -20, -20, 20, 20, c.Z);
        FSceneryPart scenery = PartAt(0, 0, 0);
        scenery.FlatColour = 1;
        Append(model, part, scenery);
        EXPECT_EQ(Draw(model).PolygonDraws[0].Colours, Colours4(c.Colour));
    }
}

TEST(SceneryDrawingTest, RecordsThatNameNothingAreLeftOutOfTheFrame)
{
    FSceneryModel model;
    Append(model, SquarePart());                    // part 0, polygon 0: drawn
    Append(model, SquarePart(), PartAt(0, 0, 100)); // part 1, polygon 1: its model taken away below
    Append(model, SquarePart(), PartAt(0, 0, 200)); // part 2, polygon 2: its primitive index past its model
    model.Parts[1].ModelIndex = 40;
    model.Polygons[2].PrimitiveIndex = 5;
    FSceneryPart runaway = PartAt(0, 0, 300); // part 3: model 0, its range from polygon 3 past the end
    runaway.ModelIndex = 0;
    runaway.FirstPolygon = 3;
    runaway.PolygonCount = 0xFFFFFFFFu;
    model.Parts.push_back(runaway);
    FSceneryPart past = runaway; // part 4: its range starts past the polygons
    past.FirstPolygon = 0xFFFFFFF0u;
    model.Parts.push_back(past);
    FSceneryPolygon orphan; // polygon 3: of a part that does not exist
    orphan.PartIndex = 77;
    model.Polygons.push_back(orphan);
    FSceneryPolygon stray; // polygon 4: a primitive model 0 lacks
    stray.PrimitiveIndex = 9;
    model.Polygons.push_back(stray);

    FSceneryFrame frame;
    frame.PolygonDraws.resize(5);
    for (FSceneryPolygonDraw& draw : frame.PolygonDraws)
        draw.Visible = 1; // left from an earlier frame
    model.DrawFrame(StraightView(), FieldCulling::Original, frame);
    ASSERT_EQ(frame.PartViews.size(), 5u);
    ASSERT_EQ(frame.PolygonDraws.size(), 5u);
    // Parts 0, 2, 3 and 4 count their model's four vertices; part 1 names no model.
    EXPECT_EQ(frame.Vertices.size(), 16u);
    // Polygon 3 is drawn by the runaway part's range with primitive 0 of model 0 at view depth 1,300;
    // the others that name nothing are not visible, whatever an earlier frame left.
    EXPECT_EQ(frame.DrawOrder, (std::vector<std::uint32_t>{3, 0}));
    for (const std::size_t j : {1, 2, 4})
        EXPECT_EQ(frame.PolygonDraws[j].Visible, 0) << "polygon " << j;

    // A smaller model next frame shrinks every array.
    FSceneryModel small;
    Append(small, SquarePart());
    small.DrawFrame(StraightView(), FieldCulling::Original, frame);
    EXPECT_EQ(frame.PartViews.size(), 1u);
    EXPECT_EQ(frame.PolygonDraws.size(), 1u);
    EXPECT_EQ(frame.Vertices.size(), 4u);
    EXPECT_EQ(frame.DrawOrder, (std::vector<std::uint32_t>{0}));
}

// The picture's textures: a 4-bit brick wall at page x 640 with its palette at (0, 480), and an 8-bit
// pattern of rings at page x 704 with its palette at (0, 481).
constexpr std::uint16_t BrickTexpage = 10;         // page x 640, 4-bit
constexpr std::uint16_t BrickClut = 480 << 6;      // (0, 480)
constexpr std::uint16_t RingTexpage = 11 | 1 << 7; // page x 704, 8-bit
constexpr std::uint16_t RingClut = 481 << 6;       // (0, 481)

std::uint16_t Rgb15(int r, int g, int b)
{
    return static_cast<std::uint16_t>(r | g << 5 | b << 10);
}

void UploadTim(FVram& vram, const Support::FTimPicture& picture)
{
    const TResult<FTimImage> tim = ReadTimImage(Support::WriteTimPicture(picture));
    ASSERT_TRUE(tim) << tim.Error().What();
    if (tim->Clut)
        vram.UploadUntracked(*tim->Clut);
    vram.UploadUntracked(tim->Picture);
}

void UploadPictureTextures(FVram& vram)
{
    Support::FTimPicture bricks;
    bricks.BitsPerPixel = 4;
    bricks.Width = 32;
    bricks.Height = 32;
    bricks.X = 640;
    bricks.ClutX = 0;
    bricks.ClutY = 480;
    bricks.Palette = {0, Rgb15(6, 6, 6), Rgb15(22, 10, 6), Rgb15(26, 14, 8), Rgb15(18, 18, 16)};
    bricks.Palette.resize(16, Rgb15(31, 0, 31));
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u)
        {
            const int row = v / 8;
            const int shifted = (u + (row % 2) * 8) % 16;
            const bool mortar = v % 8 == 0 || shifted == 0;
            bricks.Pixels.push_back(
                static_cast<std::uint8_t>(mortar ? 4 : ((u / 16 + row) % 2 == 0 ? 2 : 3)));
        }
    UploadTim(vram, bricks);

    Support::FTimPicture rings;
    rings.BitsPerPixel = 8;
    rings.Width = 32;
    rings.Height = 32;
    rings.X = 704;
    rings.ClutX = 0;
    rings.ClutY = 481;
    for (int i = 0; i < 256; ++i)
        rings.Palette.push_back(Rgb15(8 + i % 24, 31 - i % 24, 16));
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u)
        {
            const double r = std::hypot(u - 15.5, v - 15.5);
            rings.Pixels.push_back(static_cast<std::uint8_t>(1 + static_cast<int>(r) / 3 * 4));
        }
    UploadTim(vram, rings);
}

// The picture's scenery: a lit box corner (two brick quads, one facing the eye, one turned 45 degrees
// away, under a light from the eye), a flat-colour wall of rings further back in the fog, and a brick
// quad on screen whose part's box lies off screen, so that the part is culled.
FSceneryModel PictureModel()
{
    FSceneryModel model;
    LightFromTheEye(model, 0x100);
    model.Screen.FogOn = 1;
    model.Screen.FogNear = 1000;
    model.Screen.FogFar = 3000;
    model.Screen.FogColours = {140, 130, 120, 60, 70, 110};

    FMdlPart corner;
    corner.LightData = 1;
    AddQuad(corner, FlatTexturedLitQuad, -90, -50, -10, 30, {}, ModulatedCode);
    AddQuad(corner, FlatTexturedLitQuad, -10, -50, 50, 30, {0, 60, 0, 60}, ModulatedCode);
    for (FMdlPrimitive& quad : corner.Primitives)
    {
        quad.Texpage = BrickTexpage;
        quad.Clut = BrickClut;
    }
    FSceneryPart lit = PartAt(0, 0, 0);
    lit.DrawKind = 1;
    lit.Extent = 100;
    Append(model, corner, lit);

    FMdlPart wall;
    wall.LightData = 1;
    for (int k = 0; k < 3; ++k)
    {
        FMdlPrimitive& quad =
            AddQuad(wall, FlatTexturedQuad, -40 + 80 * k, -100, 40 + 80 * k, -20,
                    {500 + 400 * k, 500 + 400 * k, 500 + 400 * k, 500 + 400 * k}, ModulatedCode);
        quad.Texpage = RingTexpage;
        quad.Clut = RingClut;
    }
    FSceneryPart fogged = PartAt(0, 0, 0);
    fogged.FlatColour = 1;
    fogged.Extent = 200;
    Append(model, wall, fogged);

    FMdlPart offBox;
    offBox.LightData = 1;
    FMdlPrimitive& quad = AddQuad(offBox, FlatTexturedQuad, 60, 40, 140, 100);
    quad.Texpage = BrickTexpage;
    quad.Clut = BrickClut;
    FSceneryPart culled = PartAt(0, 0, 0);
    culled.CentreX = 400;
    culled.Extent = 20;
    Append(model, offBox, culled);
    return model;
}

TEST(SceneryDrawingTest, ALitAFoggedAndACulledPartMatchTheirReviewedPicture)
{
    const FSceneryModel model = PictureModel();
    const FSceneryFrame frame = Draw(model);
    ASSERT_EQ(frame.PartViews.size(), 3u);
    EXPECT_EQ(frame.PartViews[0].Culled, 0);
    EXPECT_EQ(frame.PartViews[1].Culled, 0);
    EXPECT_EQ(frame.PartViews[2].Culled, 1);
    // The fogged wall's three quads from the back, then the corner's two; the culled quad is not drawn.
    EXPECT_EQ(frame.DrawOrder, (std::vector<std::uint32_t>{4, 3, 2, 1, 0}));

    FVram vram;
    UploadPictureTextures(vram);
    Support::FSoftwareRasteriser raster(320, 240);
    raster.Clear(Rgb15(3, 4, 8));
    for (const std::uint32_t j : frame.DrawOrder)
    {
        const FSceneryPolygon& polygon = model.Polygons[j];
        const FSceneryPolygonDraw& draw = frame.PolygonDraws[j];
        const FSceneryPart& part = model.Parts[polygon.PartIndex];
        const FMdlPrimitive& primitive =
            model.Models[part.ModelIndex].front().Primitives[polygon.PrimitiveIndex];
        const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
        Support::FRasterState state;
        state.Gouraud = kind.Gouraud != 0;
        state.Textured = kind.Textured != 0;
        state.RawTexture = (primitive.Code & 1) != 0;
        state.SemiTransparent = (primitive.Code & 2) != 0;
        state.BlendMode = draw.BlendMode;
        state.Page = polygon.Page;
        state.Clut = polygon.Clut;
        std::array<Support::FRasterVertex, 4> v{};
        for (std::size_t k = 0; k < 4; ++k)
            v[k] = {draw.ScreenX[k],         draw.ScreenY[k],         draw.Colours[3 * k],
                    draw.Colours[3 * k + 1], draw.Colours[3 * k + 2], primitive.Uvs[2 * k],
                    primitive.Uvs[2 * k + 1]};
        if (kind.Vertices == 4)
            raster.DrawQuad(vram, state, v);
        else
            raster.DrawTriangle(vram, state, {v[0], v[1], v[2]});
    }
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "scenery-drawing.png",
        "scenery-drawing", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

TEST(SceneryDrawingTest, ABuiltMapDrawsItsActorsModels)
{
    // A textured quad at blend mode 2, a flat quad drawn first in front of it, and a hidden one.
    Support::FSceneryMapSpec spec;
    spec.Models = {Support::OnePartModel(Support::TexturedQuadPart(-20, -20, 20, 20, 0, BrickTexpage | 0x40,
                                                                   BrickClut, {0, 0, 31, 0, 0, 31, 31, 31})),
                   Support::OnePartModel(Support::FlatQuadPart(-20, -20, 20, 20, 0, {200, 100, 50}))};
    spec.Actors = {
        {0, 0, {0, 0, 0}}, {SceneryFlag::DrawnFirst, 1, {0, 0, -500}}, {SceneryFlag::Hidden, 1, {30, 0, 0}}};
    const TResult<FFieldMap> map = Support::MakeSceneryMap(spec);
    ASSERT_TRUE(map) << map.ErrorText();
    const TResult<FSceneryModel> model = BuildSceneryModel(*map);
    ASSERT_TRUE(model) << model.ErrorText();
    const FSceneryFrame frame = Draw(*model);
    EXPECT_EQ(frame.DrawOrder, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(frame.PartViews[2].Culled, 1);
    EXPECT_EQ(frame.PolygonDraws[1].BlendMode, 0);
    EXPECT_EQ(frame.PolygonDraws[0].BlendMode, 2);
    EXPECT_EQ(FirstColour(frame.PolygonDraws[1]), (std::array<std::uint8_t, 3>{200, 100, 50}));
}

} // namespace
} // namespace Varnoth
