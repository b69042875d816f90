// The layer step: the floors under an actor's moved point on each walking layer, their order, the layer
// the actor chooses, the move taken or refused, falling and landing, a given platform height and the
// head room under slabs and ceilings.

#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/graphics/Sprite.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/WalkingFixtures.h"
#include "tests/support/field/WalkmeshWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t NoFloor = FLayerFloors::NoFloor;
constexpr std::int32_t Gravity = 0x8000; // half a unit a frame, every frame

using Test::Fixed;

// Two actors on the stacked walkmesh of three layers: walking layer 0 at y -100, walking layer 1 at -300
// above it (y grows downward), the camera's ground at -500, attribute words 0x100 + layer. Actor 1 stands
// on layer 0's floor at (-500, -500), in triangle 0 of every layer, its sprite under a gravity of 0.5;
// actor 0, the leader, stands at (-400, -500).
struct FLayerField
{
    explicit FLayerField(FWalkmesh walkmesh = Support::MakeStackedWalkmesh(3)) : Field({}, 2)
    {
        Field.WithModels().WithWalkmesh(std::move(walkmesh));
        LeaderSprite = Support::MakeWalkingActor(Field, 0, -400, -500);
        Sprite = Support::MakeWalkingActor(Field, 1, -500, -500);
        if (Sprite != nullptr)
            Sprite->Gravity = Gravity;
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor = 1)
    {
        return Field.State->ActorScripts[static_cast<std::size_t>(actor)];
    }
    void Move(std::int32_t dx, std::int32_t actor = 1) { Script(actor).SetMoveStep(0, Fixed(dx)); }
    // Actor 1 (script state and sprite) at another height.
    void Lift(std::int32_t y)
    {
        Script().SetPosition(1, Fixed(y));
        Sprite->Y = Fixed(y);
    }

    Support::FFieldStateFixture Field;
    FSprite* LeaderSprite = nullptr;
    FSprite* Sprite = nullptr;
};

TEST(LayerStepTest, SortThreeHeightsOrdersTheFirstThreeWithTheirCompanions)
{
    struct FCase
    {
        const char* Name;
        std::array<std::int32_t, 3> Heights;
        std::array<std::int32_t, 3> Sorted;
        std::array<std::int32_t, 3> Layers; // the layers that follow the heights
    };
    const FCase cases[] = {
        {"in order", {-300, -100, 0}, {-300, -100, 0}, {0, 1, 2}},
        {"reversed", {0, -100, -300}, {-300, -100, 0}, {2, 1, 0}},
        {"lowest in the middle", {-100, -300, 0}, {-300, -100, 0}, {1, 0, 2}},
        {"highest last", {-100, 0, -300}, {-300, -100, 0}, {2, 0, 1}},
        {"no floor sinks to the end", {NoFloor, -50, NoFloor}, {-50, NoFloor, NoFloor}, {1, 0, 2}},
        // Equal heights are not swapped: 5 5 1 -> 5 1 5 -> 1 5 5 keeps layer 0 before layer 1.
        {"equal heights keep their order", {5, 5, 1}, {1, 5, 5}, {2, 0, 1}},
        // 5 1 1 -> 1 5 1 -> 1 1 5: the two 1s are never swapped back.
        {"equal low heights keep their order", {5, 1, 1}, {1, 1, 5}, {1, 2, 0}},
    };
    for (const FCase& c : cases)
    {
        FLayerFloors floors;
        for (std::size_t i = 0; i < 3; ++i)
        {
            floors.Heights[i] = c.Heights[i];
            floors.Undersides[i] = c.Heights[i] + 7; // a companion that must travel with its height
        }
        floors.Heights[3] = -1000; // the fourth entry is never sorted
        floors.Triangles = {1, 2, 3, 4};
        SortThreeHeights(floors);
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(floors.Heights[i], c.Sorted[i]) << c.Name << " entry " << i;
            EXPECT_EQ(floors.Undersides[i], c.Heights[static_cast<std::size_t>(c.Layers[i])] + 7) << c.Name;
            EXPECT_EQ(floors.Layers[i], c.Layers[i]) << c.Name << " entry " << i;
        }
        EXPECT_EQ(floors.Heights[3], -1000) << c.Name;
        EXPECT_EQ(floors.Layers[3], 3) << c.Name;
        EXPECT_EQ(floors.Triangles, (std::array<std::int16_t, 4>{1, 2, 3, 4})) << c.Name << ": stay by layer";
    }
}

// Triangle 0 = (100, 100), (100, 200), (200, 100) at height y; each of its neighbours 1, 2 and 3 (across
// V0-V1, V1-V2 and V2-V0) is one large triangle over the whole corner region, so that the triangle a
// walk ends in names the edge it crossed.
FWalkmeshLayer MakeCornerLayer(std::int16_t y)
{
    FWalkmeshLayer layer;
    layer.Vertices = {{100, y, 100},     {100, y, 200},    {200, y, 100},
                      {-1000, y, -1000}, {-1000, y, 3000}, {3000, y, -1000}};
    FWalkmeshTriangle middle;
    middle.Vertices = {0, 1, 2};
    middle.Neighbours = {1, 2, 3};
    FWalkmeshTriangle around;
    around.Vertices = {3, 4, 5};
    layer.Triangles = {middle, around, around, around};
    return layer;
}

TEST(LayerStepTest, FindLayerFloorWalksToTheFloorUnderTheMovedPoint)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FFieldState&, FWalkmesh&, FFieldActorScript&)> Arrange;
        std::int32_t Layer;
        ELayerFloor Answer;
        std::int32_t Height = NoFloor;
        std::int32_t Underside = NoFloor;
        std::int16_t Triangle = 0;
    };
    // The actor stands at (-500, -100, -500) on layer 0 with a floor height of -100 and triangle 0 of
    // every layer; `to` moves it by (dx, dz) this frame.
    const auto to = [](std::int32_t dx, std::int32_t dz)
    {
        return [=](FFieldState&, FWalkmesh&, FFieldActorScript& s)
        {
            s.SetMoveStep(0, Fixed(dx));
            s.SetMoveStep(2, Fixed(dz));
        };
    };
    // On the corner layer as layer 1: from c (whole units, where the actor stands) to p.
    const auto corner = [](std::int16_t cx, std::int16_t cz, std::int16_t px, std::int16_t pz)
    {
        return [=](FFieldState&, FWalkmesh& w, FFieldActorScript& s)
        {
            w.Layers[1] = MakeCornerLayer(-300);
            s.SetPosition(0, Fixed(cx));
            s.SetPosition(2, Fixed(cz));
            s.SetMoveStep(0, Fixed(px - cx));
            s.SetMoveStep(2, Fixed(pz - cz));
        };
    };
    // On a strip of 17 squares of side 100 as layer 1 (a point in triangle t lies t crossings from
    // triangle 0), from (20, 20) to the point.
    const auto strip = [](std::int16_t px, std::int16_t pz)
    {
        return [=](FFieldState&, FWalkmesh& w, FFieldActorScript& s)
        {
            w.Layers[1] = Support::MakeStripLayer(17, 100, -300);
            s.SetPosition(0, Fixed(20));
            s.SetPosition(2, Fixed(20));
            s.SetMoveStep(0, Fixed(px - 20));
            s.SetMoveStep(2, Fixed(pz - 20));
        };
    };
    const FCase cases[] = {
        {"a start triangle of -1 needs no walkmesh",
         [](FFieldState& f, FWalkmesh&, FFieldActorScript& s)
         {
             f.Walkmesh = nullptr;
             s.SetFloorTriangles(1, -1);
         },
         1, ELayerFloor::NoFloor},
        {"a start triangle of -2",
         [](FFieldState&, FWalkmesh&, FFieldActorScript& s) { s.SetFloorTriangles(1, -2); }, 1,
         ELayerFloor::BadData},
        {"a start triangle past the layer",
         [](FFieldState&, FWalkmesh&, FFieldActorScript& s) { s.SetFloorTriangles(1, 2); }, 1,
         ELayerFloor::BadData},
        {"a layer past the walkmesh",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers.resize(1); }, 1, ELayerFloor::BadData},
        {"a vertex past the layer's vertices",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[1].Triangles[0].Vertices[2] = 4; }, 1,
         ELayerFloor::BadData},
        {"an attribute index past the words",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[1].Triangles[0].Attribute = 3; }, 1,
         ELayerFloor::BadData},
        {"the floor in the start triangle", [](FFieldState&, FWalkmesh&, FFieldActorScript&) {}, 1,
         ELayerFloor::Found, -300, -300, 0},
        // (500, 500) lies past the square's diagonal x + z = 0: across edge V1-V2 into triangle 1.
        {"the floor across an edge", to(1000, 1000), 1, ELayerFloor::Found, -300, -300, 1},
        // (1500, -500): across the diagonal into triangle 1, then past its edge x = 1000, a wall.
        {"a point off the layer", to(2000, 0), 1, ELayerFloor::NoFloor},
        {"a neighbour below -1",
         [to](FFieldState& f, FWalkmesh& w, FFieldActorScript& s)
         {
             w.Layers[1].Triangles[0].Neighbours[1] = -3;
             to(1000, 1000)(f, w, s);
         },
         1, ELayerFloor::BadData},
        // The walk step has found the floor of the actor's own layer at the moved point already.
        {"the current layer with a move keeps the floor height",
         [to](FFieldState& f, FWalkmesh& w, FFieldActorScript& s)
         {
             s.SetFloorHeight(-77);
             to(8, 0)(f, w, s);
         },
         0, ELayerFloor::Found, -77, -77, 0},
        {"the current layer without a move takes the plane",
         [](FFieldState&, FWalkmesh&, FFieldActorScript& s) { s.SetFloorHeight(-77); }, 0, ELayerFloor::Found,
         -100, -100, 0},
        {"another layer with a move takes the plane",
         [to](FFieldState& f, FWalkmesh& w, FFieldActorScript& s)
         {
             s.SetFloorHeight(-77);
             to(8, 0)(f, w, s);
         },
         1, ELayerFloor::Found, -300, -300, 0},
        // -300 + 4 x 10.
        {"a slab reaches four times its byte below the floor",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[1].Triangles[0].Extra = 10; }, 1,
         ELayerFloor::Found, -300, -260, 0},
        {"a ceiling leaves the underside at the floor",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[1].Triangles[0].Extra = 0xFB; }, 1,
         ELayerFloor::Found, -300, -300, 0},
        {"forbidden ground is closed",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Attributes[1] = 0x800101; }, 1,
         ELayerFloor::Found, NoFloor, NoFloor, 0},
        {"forbidden ground is open to an actor that ignores the layer's attributes",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript& s)
         {
             w.Attributes[1] = 0x800101;
             s.SetStatusFlags(s.StatusFlags() | 0x10); // bit 3 + layer 1
         },
         1, ELayerFloor::Found, -300, -300, 0},
        {"forbidden ground is open while the party gathers",
         [](FFieldState& f, FWalkmesh& w, FFieldActorScript&)
         {
             w.Attributes[1] = 0x800101;
             f.PartyGathered = true;
         },
         1, ELayerFloor::Found, -300, -300, 0},
        {"a point 30 crossings away", strip(1520, 20), 1, ELayerFloor::Found, -300, -300, 30},
        {"a point 31 crossings away", strip(1580, 80), 1, ELayerFloor::NoFloor},
        // Past a corner the point lies outside both edges at the shared vertex; the side of the line from
        // that vertex to the point on which the actor stands picks the edge (triangle 1, 2 or 3 for edges
        // V0-V1, V1-V2, V2-V0).
        {"past corner V0, standing nearer edge V2-V0", corner(130, 105, 90, 90), 1, ELayerFloor::Found, -300,
         -300, 3},
        {"past corner V0, standing nearer edge V0-V1", corner(105, 130, 90, 90), 1, ELayerFloor::Found, -300,
         -300, 1},
        {"past corner V1, crossing edge V0-V1", corner(102, 150, 90, 250), 1, ELayerFloor::Found, -300, -300,
         1},
        {"past corner V1, crossing edge V1-V2", corner(120, 175, 90, 250), 1, ELayerFloor::Found, -300, -300,
         2},
        {"past corner V2, crossing edge V1-V2", corner(180, 105, 250, 90), 1, ELayerFloor::Found, -300, -300,
         2},
        {"past corner V2, crossing edge V2-V0", corner(150, 102, 250, 90), 1, ELayerFloor::Found, -300, -300,
         3},
    };
    for (const FCase& c : cases)
    {
        FLayerField field;
        FFieldActorScript& script = field.Script();
        c.Arrange(field.State(), field.Field.Walkmesh, script);
        FLayerFloors floors;
        EXPECT_EQ(field.State().FindLayerFloor(script, c.Layer, floors), c.Answer) << c.Name;
        const auto at = static_cast<std::size_t>(c.Layer);
        EXPECT_EQ(floors.Heights[at], c.Height) << c.Name;
        EXPECT_EQ(floors.Undersides[at], c.Underside) << c.Name;
        EXPECT_EQ(floors.Triangles[at], c.Triangle) << c.Name;
        EXPECT_EQ(floors.Layers, (std::array<std::int32_t, 4>{0, 1, 2, 3})) << c.Name;
        for (std::size_t other = 0; other < 4; ++other)
            EXPECT_TRUE(other == at || floors.Heights[other] == NoFloor) << c.Name << ": layer " << other;
    }
}

TEST(LayerStepTest, FindLayerFloorTakesTheTrianglesPlaneNormal)
{
    FWalkmesh walkmesh = Support::MakeStackedWalkmesh(3);
    // Layer 1 rises toward +x: y -300 at x = -1000, -400 at x = 1000.
    walkmesh.Layers[1] = Support::MakeSquareLayer(-1000, -1000, 1000, 1000, {-300, -300, -400, -400}, 1);
    FLayerField field(walkmesh);
    FLayerFloors floors;
    ASSERT_EQ(field.State().FindLayerFloor(field.Script(), 1, floors), ELayerFloor::Found);
    const FWalkmeshLayer& layer = field.Field.Walkmesh.Layers[1];
    FLongVector normal;
    const std::int16_t height =
        WalkmeshTrianglePlane(layer.Vertices[0], layer.Vertices[1], layer.Vertices[3], -500, -500, normal);
    // About -300 - 500 x 100 / 2000.
    EXPECT_NEAR(height, -325, 1);
    EXPECT_EQ(floors.Heights[1], height);
    EXPECT_EQ(floors.Undersides[1], height);
    EXPECT_EQ(floors.Normals[1], normal);
    EXPECT_NE(normal.X, 0);
}

// What a layer step of actor 1 leaves.
struct FStepResult
{
    std::int32_t X = -500; // whole units
    std::int32_t Y = Fixed(-100);
    std::int16_t Layer = 0;
    std::int16_t Floor = -100;
    std::int32_t SpeedY = 0;
    std::int32_t Slide = 0;
    bool Falling = false;
};

TEST(LayerStepTest, LayerStepChoosesTheFloorAndMovesTheActor)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FLayerField&)> Arrange;
        FStepResult Expected;
    };
    const FCase cases[] = {
        {"a move on its own layer is taken", [](FLayerField& f) { f.Move(8); }, {.X = -492}},
        // Above both floors: the highest at or below the feet is layer 1's; it starts to fall.
        {"above its floor it takes the highest floor below its feet",
         [](FLayerField& f) { f.Lift(-400); },
         {.Y = Fixed(-400), .Layer = 1, .Floor = -300, .SpeedY = Gravity, .Slide = Gravity, .Falling = true}},
        {"a closed upper layer is passed over",
         [](FLayerField& f)
         {
             f.Lift(-400);
             f.Script().SetStatusFlags(f.Script().StatusFlags() | 0x2);
         },
         {.Y = Fixed(-400), .Floor = -100, .SpeedY = Gravity, .Slide = Gravity, .Falling = true}},
        // On layer 1 but 100 units below its floor: it keeps the layer and lands on it.
        {"below its floor it keeps its layer",
         [](FLayerField& f)
         {
             f.Script().SetLayer(1);
             f.Lift(-200);
             f.Sprite->Floor = -300;
         },
         {.Y = Fixed(-300), .Layer = 1, .Floor = -300}},
        {"a falling actor looks for the floor below its feet",
         [](FLayerField& f)
         {
             f.Script().SetLayer(1);
             f.Lift(-200);
             f.Sprite->Floor = -300;
             f.Script().SetControlFlags(f.Script().ControlFlags() | 0x1000);
         },
         {.Y = Fixed(-200), .SpeedY = Gravity, .Slide = Gravity, .Falling = true}},
        {"attribute bit 0x4 passes it to the next floor up",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Attributes[0] = 0x104;
             f.Move(8);
         },
         {.X = -492, .Y = Fixed(-300), .Layer = 1, .Floor = -300}},
        {"attribute bit 0x4 of the highest floor has none above it",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Attributes[1] = 0x105;
             f.Script().SetLayer(1);
             f.Script().SetFloorHeight(-300);
             f.Lift(-300);
             f.Sprite->Floor = -300;
             f.Move(8);
         },
         {.X = -492, .Y = Fixed(-300), .Layer = 1, .Floor = -300}},
        // Walk mask bit 8 against attribute bit 5: (0x1B0 >> 8) & (0x120 >> 5) & 7 = 1.
        {"a floor that meets the walk masks refuses the move",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Attributes[0] = 0x120;
             f.Script().SetControlFlags(f.Script().ControlFlags() | 0x100);
             f.Move(8);
         },
         {}},
        // y -150 + 1, below the floor of -100 still: the speed of 1.0 grows by the gravity.
        {"a refused actor in the air keeps falling",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Attributes[0] = 0x120;
             f.Script().SetControlFlags(f.Script().ControlFlags() | 0x100);
             f.Lift(-150);
             f.Sprite->SpeedY = 0x10000;
             f.Move(8);
         },
         {.Y = Fixed(-149), .SpeedY = 0x18000}},
        {"forbidden ground refuses the move",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Attributes[0] = 0x800100;
             f.Move(8);
         },
         {}},
        {"forbidden ground takes an actor that ignores its layer's attributes",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Attributes[0] = 0x800100;
             f.Script().SetStatusFlags(f.Script().StatusFlags() | 0x8);
             f.Move(8);
         },
         {.X = -492}},
        {"a fixed height holds the actor above its floor",
         [](FLayerField& f)
         {
             f.Script().SetControlFlags(f.Script().ControlFlags() | 0x40000);
             f.Script().SetHeight(static_cast<std::uint16_t>(-150));
             f.Move(8);
         },
         {.X = -492, .Y = Fixed(-150), .SpeedY = Gravity, .Slide = Gravity, .Falling = true}},
        // Layer 1 is cut to the square (-1000, -1000) to (0, 0): x = -500 + 600 lies off it.
        {"a point off a walking layer is not taken, and the actor still falls",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Layers[1] = Support::MakeFlatSquareLayer(-1000, -1000, 0, 0, -300, 1);
             f.Lift(-150);
             f.Move(600);
         },
         {.Y = Fixed(-150), .SpeedY = Gravity, .Slide = Gravity, .Falling = true}},
        // Layer 1 a slab down to -300 + 4 x 26 = -196. Rising by 2: y -102, head at -102 - 96 = -198, past
        // the slab's underside; held back, the speed -2 + 0.5 + 0.5 still rising: back to y -100, speed 0.
        {"a rising actor whose head meets a slab goes back to its height",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Layers[1].Triangles[0].Extra = 26;
             f.Sprite->SpeedY = -0x20000;
             f.Move(8);
         },
         {.Falling = true}},
        // Rising by 1: y -101, head at -197; held back, the speed -1 + 0.5 + 0.5 has run out: it is not
        // rising any more and keeps y -101.
        {"an actor whose rise runs out under a slab keeps its new height",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Layers[1].Triangles[0].Extra = 26;
             f.Sprite->SpeedY = -0x10000;
             f.Move(8);
         },
         {.Y = Fixed(-101), .Falling = true}},
        // Falling by 1 from -150: y -149, head at -245; held back, it keeps y -149 and falls on at
        // 1 + 0.5 + 0.5.
        {"a falling actor whose head meets a slab keeps falling",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Layers[1].Triangles[0].Extra = 26;
             f.Lift(-150);
             f.Sprite->SpeedY = 0x10000;
         },
         {.Y = Fixed(-149), .SpeedY = 0x20000, .Falling = true}},
        {"a slab of a closed layer holds nobody back",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Layers[1].Triangles[0].Extra = 26;
             f.Script().SetStatusFlags(f.Script().StatusFlags() | 0x2);
             f.Sprite->SpeedY = -0x20000;
             f.Move(8);
         },
         {.X = -492, .Y = Fixed(-102), .SpeedY = -0x18000, .Slide = -0x18000, .Falling = true}},
        // Thickness byte -5: a ceiling at -100 - 20; a head 21 units up reaches -121.
        {"a ceiling of -5 holds back an actor 21 units tall",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Layers[0].Triangles[0].Extra = 0xFB;
             f.Script().SetCollisionSize(1, 21);
             f.Move(8);
         },
         {}},
        {"a ceiling of -5 lets an actor 20 units tall pass",
         [](FLayerField& f)
         {
             f.Field.Walkmesh.Layers[0].Triangles[0].Extra = 0xFB;
             f.Script().SetCollisionSize(1, 20);
             f.Move(8);
         },
         {.X = -492}},
    };
    for (const FCase& c : cases)
    {
        FLayerField field;
        ASSERT_NE(field.Sprite, nullptr);
        field.State().PadMask2 = 0x1234;
        c.Arrange(field);
        EXPECT_TRUE(field.State().LayerStep(1)) << c.Name;
        const FFieldActorScript& script = field.Script();
        const FStepResult& e = c.Expected;
        EXPECT_EQ(script.Position(0), Fixed(e.X)) << c.Name;
        EXPECT_EQ(script.Position(1), e.Y) << c.Name;
        EXPECT_EQ(script.Position(2), Fixed(-500)) << c.Name;
        EXPECT_EQ(script.Layer(), e.Layer) << c.Name;
        EXPECT_EQ(field.Sprite->Floor, e.Floor) << c.Name;
        EXPECT_EQ(field.Sprite->SpeedY, e.SpeedY) << c.Name;
        EXPECT_EQ(script.SlideSpeed(), e.Slide) << c.Name;
        EXPECT_EQ((script.ControlFlags() & 0x1000) != 0, e.Falling) << c.Name;
        EXPECT_EQ(field.Sprite->X, script.Position(0)) << c.Name;
        EXPECT_EQ(field.Sprite->Y, script.Position(1)) << c.Name;
        EXPECT_EQ(field.State().Actors[1].Position, (FLongVector{e.X, e.Y >> 16, -500})) << c.Name;
        EXPECT_EQ(field.State().PadMask2, 0x1234) << c.Name << ": only the leader's d-pad";
        EXPECT_FALSE(field.State().TrailValid) << c.Name << ": only the leader's steps are recorded";
    }
}

TEST(LayerStepTest, AGivenHeightClearsThePlatformOfAFloorBelowItsTenUnits)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Floor; // the floor of layer 0 under the actor
        std::int32_t Height;
        std::uint8_t Platform;
        std::int16_t SpriteFloor;
        std::int32_t Y;
    };
    const FCase cases[] = {
        {"a floor at h + 9", -111, -120, 255, -120, Fixed(-120)},
        {"a floor at h + 10", -110, -120, 3, -120, Fixed(-120)},
        // 32,768 x 65536 wraps to the lowest 32-bit value; the floor takes the low 16 bits, -32,768.
        {"a height past 16 bits", -111, 32768, 255, -32768, std::numeric_limits<std::int32_t>::min()},
    };
    for (const FCase& c : cases)
    {
        FLayerField field(Support::MakeStackedWalkmesh(3, c.Floor));
        ASSERT_NE(field.Sprite, nullptr);
        field.Script().SetPlatformActor(3);
        EXPECT_TRUE(field.State().LayerStep(1, c.Height)) << c.Name;
        EXPECT_EQ(field.Script().PlatformActor(), c.Platform) << c.Name;
        EXPECT_EQ(field.Sprite->Floor, c.SpriteFloor) << c.Name;
        EXPECT_EQ(field.Script().Position(1), c.Y) << c.Name;
        EXPECT_EQ(field.Sprite->SpeedY, 0) << c.Name << ": landed";
    }
}

TEST(LayerStepTest, ActorsWithoutALayerStepOnlyFreeTheLeadersDpad)
{
    const std::function<void(FFieldActorScript&)> holds[] = {
        [](FFieldActorScript& s) { s.SetControlFlags(s.ControlFlags() | 0x10000); },
        [](FFieldActorScript& s) { s.SetControlFlags(s.ControlFlags() | 0x1000000); },
        [](FFieldActorScript& s) { s.SetStatusFlags(s.StatusFlags() | 0x200000); },
    };
    for (std::size_t i = 0; i < std::size(holds); ++i)
    {
        FLayerField field;
        holds[i](field.Script(0));
        field.Move(8, 0);
        field.State().PadMask2 = 0x0FFF;
        const FFieldActorScript before = field.Script(0);
        EXPECT_TRUE(field.State().LayerStep(0)) << i;
        EXPECT_EQ(field.Script(0), before) << i;
        EXPECT_EQ(field.State().PadMask2, 0xFFFF) << i;
        EXPECT_FALSE(field.State().TrailValid) << i;
    }
}

TEST(LayerStepTest, ARestingActorIsLeftAloneUnlessTheLeaderFollowsTight)
{
    {
        FLayerField field;
        const FFieldActorScript before = field.Script(0);
        EXPECT_TRUE(field.State().LayerStep(0));
        EXPECT_EQ(field.Script(0), before);
        EXPECT_FALSE(field.State().TrailValid);
        EXPECT_EQ(field.State().TrailHead, 0);
    }
    {
        // Following tight, the leader standing on its floor is stepped and its place recorded.
        FLayerField field;
        field.State().FollowTight = true;
        EXPECT_TRUE(field.State().LayerStep(0));
        EXPECT_EQ(field.Script(0).Position(1), Fixed(-100));
        EXPECT_TRUE(field.State().TrailValid);
        EXPECT_EQ(field.State().TrailHead, 31);
        EXPECT_EQ(field.State().FollowerTrail[0].Position, (FShortVector{-400, -100, -500}));
    }
    {
        // Another actor rests while the leader follows tight: a searched step would lift it to layer 1.
        FLayerField field;
        field.State().FollowTight = true;
        field.Field.Walkmesh.Attributes[0] = 0x104;
        EXPECT_TRUE(field.State().LayerStep(1));
        EXPECT_EQ(field.Script().Layer(), 0);
    }
}

TEST(LayerStepTest, ARefusedLeaderHoldsBackTheDpadAndRecordsWhereItStands)
{
    FLayerField field;
    field.Field.Walkmesh.Attributes[0] = 0x120;
    field.Script(0).SetControlFlags(field.Script(0).ControlFlags() | 0x100);
    field.Move(8, 0);
    EXPECT_TRUE(field.State().LayerStep(0));
    EXPECT_EQ(field.State().PadMask2, 0x0FFF);
    EXPECT_TRUE(field.State().TrailValid);
    EXPECT_EQ(field.State().TrailHead, 31);
    EXPECT_EQ(field.State().FollowerTrail[0].Position, (FShortVector{-400, -100, -500}));

    // A step taken on the next frame frees the d-pad again and records the new place.
    field.Field.Walkmesh.Attributes[0] = 0x100;
    EXPECT_TRUE(field.State().LayerStep(0));
    EXPECT_EQ(field.State().PadMask2, 0xFFFF);
    EXPECT_EQ(field.State().TrailHead, 30);
    EXPECT_EQ(field.State().FollowerTrail[31].Position, (FShortVector{-392, -100, -500}));
}

TEST(LayerStepTest, LayerStepAnswersFalseWithoutWhatItNeeds)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FLayerField&)> Arrange;
        std::int32_t Actor = 1;
    };
    const FCase cases[] = {
        {"an actor number below zero", [](FLayerField&) {}, -1},
        {"an actor past both vectors", [](FLayerField&) {}, 2},
        {"a script state without an actor record", [](FLayerField& f) { f.State().Actors.resize(1); }},
        {"an actor record without a script state", [](FLayerField& f) { f.State().ActorScripts.resize(1); }},
        {"no actor model system", [](FLayerField& f) { f.State().ActorModels = nullptr; }},
        {"no walkmesh", [](FLayerField& f) { f.State().Walkmesh = nullptr; }},
        {"a layer past the walking layers and the camera's ground",
         [](FLayerField& f) { f.Script().SetLayer(3); }},
        {"a layer below zero", [](FLayerField& f) { f.Script().SetLayer(-1); }},
        {"a walkmesh of five layers",
         [](FLayerField& f)
         {
             const FWalkmeshLayer copy = f.Field.Walkmesh.Layers[0];
             f.Field.Walkmesh.Layers.resize(5, copy);
         }},
        {"a bad start triangle on a walking layer",
         [](FLayerField& f) { f.Script().SetFloorTriangles(1, -2); }},
    };
    for (const FCase& c : cases)
    {
        FLayerField field;
        field.Move(8);
        c.Arrange(field);
        EXPECT_FALSE(field.State().LayerStep(c.Actor)) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
