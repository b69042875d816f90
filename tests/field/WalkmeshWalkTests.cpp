#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/WalkmeshWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Test::Fixed;

// A script state standing at (x, y, z) (16.16) on triangle `triangle` of layer `layer`, -1 on the others.
FFieldActorScript ActorAt(std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t triangle = 0,
                          std::int16_t layer = 0)
{
    FFieldActorScript script;
    for (std::int32_t l = 0; l < 4; ++l)
        script.SetFloorTriangles(l, -1);
    script.SetLayer(layer);
    script.SetFloorTriangles(layer, triangle);
    script.SetPosition(0, x);
    script.SetPosition(1, y);
    script.SetPosition(2, z);
    return script;
}

FLongVector MoveBetween(std::int32_t fromX, std::int32_t fromZ, std::int32_t toX, std::int32_t toZ)
{
    return {Fixed(toX - fromX), 0, Fixed(toZ - fromZ)};
}

FWalkmesh OneLayer(FWalkmeshLayer layer, std::vector<std::uint32_t> attributes = {0})
{
    FWalkmesh walkmesh;
    walkmesh.Layers.push_back(std::move(layer));
    walkmesh.Attributes = std::move(attributes);
    return walkmesh;
}

// A result whose fields show what the step wrote.
FWalkStepResult UntouchedResult()
{
    FWalkStepResult result;
    result.Height = 777;
    result.EdgeA = {7, 7, 7};
    result.EdgeB = {8, 8, 8};
    result.Attribute = 0xDEAD;
    return result;
}
const FWalkEdge UntouchedEdge{{7, 7, 7}, {8, 8, 8}};

// The shared edge of a square's two triangles, from (x0, z1) to (x1, z0), at y 0 on the 0-100 square.
constexpr FShortVector SharedEdgeA{0, 0, 100};
constexpr FShortVector SharedEdgeB{100, 0, 0};

// The triangle V0 (0, 0), V1 (0, 100), V2 (100, 0), walled on every edge; each corner at its own height so
// that an edge names its vertices. In (x, z) the windings of P are 100 px (V0-V1), 100 (100 - px - pz)
// (V1-V2) and 100 pz (V2-V0), px being x - 1 when pz < 0.
constexpr FShortVector CornerV0{0, -1, 0};
constexpr FShortVector CornerV1{0, -2, 100};
constexpr FShortVector CornerV2{100, -3, 0};

TEST(WalkmeshWalkTest, AStepPastAnEdgeOrACornerStopsAtTheEdgeItCrosses)
{
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(Support::MakeTriangleLayer(CornerV0, CornerV1, CornerV2)));
    struct FCase
    {
        const char* Name;
        std::int32_t CX, CZ, PX, PZ;
        FShortVector A, B;
    };
    // Past a corner the move's own line decides: ScreenWinding(corner, P, C) < 0 picks the first edge.
    const FCase cases[] = {
        {"beyond V0-V1", 10, 10, -10, 50, CornerV0, CornerV1},
        {"beyond V1-V2", 10, 10, 80, 80, CornerV1, CornerV2},
        {"beyond V2-V0", 10, 10, 50, -10, CornerV2, CornerV0},
        // Past V1 with P (-10, 150): 50 cx + 10 (cz - 100); -400 from (10, 10), 1,400 from (40, 40).
        {"past V1, the line crossing V0-V1", 10, 10, -10, 150, CornerV0, CornerV1},
        {"past V1, the line crossing V1-V2", 40, 40, -10, 150, CornerV1, CornerV2},
        // Past V0 with P (-10, -50), packed (-50, -11): -50 cx + 11 cz; -390 from (10, 10), 380 from (10,
        // 80).
        {"past V0, the line crossing V2-V0", 10, 10, -10, -50, CornerV2, CornerV0},
        {"past V0, the line crossing V0-V1", 10, 80, -10, -50, CornerV0, CornerV1},
        // Past V2 with P (150, -10), packed (-10, 149): -10 (cx - 100) - 49 cz; 410 from (10, 10), -1,070
        // from (60, 30).
        {"past V2, the line crossing V2-V0", 10, 10, 150, -10, CornerV2, CornerV0},
        {"past V2, the line crossing V1-V2", 60, 30, 150, -10, CornerV1, CornerV2},
    };
    for (const FCase& c : cases)
    {
        for (const bool heights : {false, true})
        {
            const FFieldActorScript script = ActorAt(Fixed(c.CX), 0, Fixed(c.CZ));
            FWalkStepResult result = UntouchedResult();
            EXPECT_FALSE(fixture.State->WalkmeshStep(script, MoveBetween(c.CX, c.CZ, c.PX, c.PZ), heights,
                                                     false, result))
                << c.Name;
            EXPECT_EQ(result.EdgeA, c.A) << c.Name;
            EXPECT_EQ(result.EdgeB, c.B) << c.Name;
            EXPECT_EQ(result.X, c.PX) << c.Name;
            EXPECT_EQ(result.Z, c.PZ) << c.Name;
        }
    }
}

TEST(WalkmeshWalkTest, ATargetBehindAllThreeEdgesFailsWithoutAnEdge)
{
    // Wound the other way, every winding of a point inside is negative.
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(Support::MakeTriangleLayer(CornerV0, CornerV2, CornerV1)));
    FWalkStepResult result = UntouchedResult();
    EXPECT_FALSE(fixture.State->WalkmeshStep(ActorAt(Fixed(10), 0, Fixed(10)), MoveBetween(10, 10, 20, 20),
                                             true, false, result));
    EXPECT_EQ(result.EdgeA, UntouchedResult().EdgeA);
    EXPECT_EQ(result.EdgeB, UntouchedResult().EdgeB);
}

TEST(WalkmeshWalkTest, NegativeZTakesXOneLessForTheTarget)
{
    // Edge V0-V1 runs along x = 0 across z = 0. Packed, V0 is (-100, -1) and (0, -50) is (-50, -1): left
    // of the edge, which reaches x' = -0.75 there. (1, -50) is inside.
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(Support::MakeTriangleLayer({0, 0, -100}, {0, 0, 100}, {100, -4, 0})));
    const FFieldActorScript script = ActorAt(Fixed(50), 0, Fixed(0));
    FWalkStepResult result = UntouchedResult();
    EXPECT_FALSE(fixture.State->WalkmeshStep(script, MoveBetween(50, 0, 0, -50), false, false, result));
    EXPECT_EQ(result.EdgeA, (FShortVector{0, 0, -100}));
    EXPECT_EQ(result.EdgeB, (FShortVector{0, 0, 100}));

    result = UntouchedResult();
    EXPECT_TRUE(fixture.State->WalkmeshStep(script, MoveBetween(50, 0, 1, -50), false, false, result));
    EXPECT_EQ(result.X, 1);
    EXPECT_EQ(result.Z, -50);

    // The current point is packed too. Past V0 with P (-10, -150), packed (-150, -11), the corner test
    // from C is -50 (cx' + 1) + 10 (cz + 100): 0 from (12, -40) packed (-40, 11), which crosses V0-V1;
    // -50 unpacked, which would cross V2-V0.
    result = UntouchedResult();
    EXPECT_FALSE(fixture.State->WalkmeshStep(ActorAt(Fixed(12), 0, Fixed(-40)),
                                             MoveBetween(12, -40, -10, -150), false, false, result));
    EXPECT_EQ(result.EdgeA, (FShortVector{0, 0, -100}));
    EXPECT_EQ(result.EdgeB, (FShortVector{0, 0, 100}));
}

TEST(WalkmeshWalkTest, AStepCrossesIntoTheNeighbourAndTakesItsFloor)
{
    // Rising toward -y along x: the floor at (90, 90), in triangle 1, is -90.
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(Support::MakeSquareLayer(0, 0, 100, 100, {0, 0, -100, -100})));
    const FFieldActorScript script = ActorAt(Fixed(10), 0, Fixed(10));
    for (const bool heights : {false, true})
    {
        FWalkStepResult result = UntouchedResult();
        EXPECT_TRUE(fixture.State->WalkmeshStep(script, MoveBetween(10, 10, 90, 90), heights, false, result));
        EXPECT_EQ(result.X, 90);
        EXPECT_EQ(result.Z, 90);
        EXPECT_EQ(result.Height, -90);
        EXPECT_EQ(result.EdgeA, UntouchedResult().EdgeA);
        // Probing leaves the height alone.
        result = UntouchedResult();
        EXPECT_TRUE(fixture.State->WalkmeshStep(script, MoveBetween(10, 10, 90, 90), heights, true, result));
        EXPECT_EQ(result.Height, 777);
    }
}

TEST(WalkmeshWalkTest, AnEdgePointBelongsToTheActorsOwnTriangle)
{
    // Triangle 1 refuses the actor (attribute bit 5 against flag bit 8); the shared edge runs from
    // (0, 100) to (100, 0).
    FWalkmeshLayer square = Support::MakeFlatSquareLayer(0, 0, 100, 100, 0);
    square.Triangles[1].Attribute = 1;
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(square, {0, 0x20}));
    struct FCase
    {
        const char* Name;
        std::int16_t Triangle;
        std::int32_t FromX, FromZ, ToX, ToZ;
        bool Walks;
        bool Edge;
    };
    const FCase cases[] = {
        {"onto the edge from the open triangle", 0, 10, 10, 50, 50, true, false},
        {"just past the edge", 0, 10, 10, 51, 50, false, true},
        // The refused triangle holds the same point and tests its own word.
        {"onto the edge inside the refused triangle", 1, 90, 90, 50, 50, false, false},
    };
    for (const FCase& c : cases)
    {
        FFieldActorScript script = ActorAt(Fixed(c.FromX), 0, Fixed(c.FromZ), c.Triangle);
        script.SetControlFlags(0x100);
        FWalkStepResult result = UntouchedResult();
        EXPECT_EQ(fixture.State->WalkmeshStep(script, MoveBetween(c.FromX, c.FromZ, c.ToX, c.ToZ), true,
                                              false, result),
                  c.Walks)
            << c.Name;
        EXPECT_EQ(result.EdgeA, c.Edge ? SharedEdgeA : UntouchedResult().EdgeA) << c.Name;
        EXPECT_EQ(result.EdgeB, c.Edge ? SharedEdgeB : UntouchedResult().EdgeB) << c.Name;
    }
}

TEST(WalkmeshWalkTest, AttributeMasksInBothModes)
{
    // Square: triangle 0 (word A) holds the actor at (10, 10); (90, 90) lies in triangle 1 (word B) and
    // (20, 20) in triangle 0.
    struct FCase
    {
        const char* Name;
        std::uint32_t Flags, Status;
        bool Gathered;
        std::uint32_t A, B;
        bool Stay;                        // the target lies in the actor's own triangle
        bool WithHeights, WithoutHeights; // whether the step lands in each mode
    };
    const FCase cases[] = {
        {"bit 5 against flag 8", 0x100, 0, false, 0, 0x20, false, false, false},
        {"bit 5 against flag 9", 0x200, 0, false, 0, 0x20, false, true, true},
        {"bit 7 against flag 10", 0x400, 0, false, 0, 0x80, false, false, false},
        {"bit 6 against flag 9", 0x200, 0, false, 0, 0x40, false, false, false},
        {"the own triangle's word", 0x100, 0, false, 0x20, 0, true, false, false},
        {"bit 3 against flag 9, walking along", 0x200, 0, false, 0, 0x08, false, true, false},
        {"bit 4 against flag 10, walking along", 0x400, 0, false, 0, 0x10, false, true, false},
        {"bit 3 against flag 8", 0x100, 0, false, 0, 0x08, false, true, true},
        {"bit 4 against flag 9", 0x200, 0, false, 0, 0x10, false, true, true},
        {"the own triangle's word, walking along", 0x200, 0, false, 0x08, 0, true, true, false},
        {"layer 0's attributes ignored", 0x100, 0x8, false, 0, 0x20, false, true, true},
        {"layer 1's attributes ignored", 0x100, 0x10, false, 0, 0x20, false, false, false},
        {"the party gathered", 0x700, 0, true, 0x18, 0xF8, false, true, true},
    };
    for (const FCase& c : cases)
    {
        FWalkmeshLayer square = Support::MakeFlatSquareLayer(0, 0, 100, 100, 0);
        square.Triangles[1].Attribute = 1;
        Support::FFieldStateFixture fixture;
        fixture.WithWalkmesh(OneLayer(square, {c.A, c.B}));
        fixture.State->PartyGathered = c.Gathered;
        FFieldActorScript script = ActorAt(Fixed(10), 0, Fixed(10));
        script.SetControlFlags(c.Flags);
        script.SetStatusFlags(c.Status);
        const std::int32_t to = c.Stay ? 20 : 90;
        for (const bool heights : {true, false})
        {
            FWalkStepResult result = UntouchedResult();
            const bool walked =
                fixture.State->WalkmeshStep(script, MoveBetween(10, 10, to, to), heights, false, result);
            EXPECT_EQ(walked, heights ? c.WithHeights : c.WithoutHeights)
                << c.Name << (heights ? "" : ", along");
            // A refused neighbour stops the step at the shared edge; a refused own triangle has none.
            const bool edge = !walked && !c.Stay;
            EXPECT_EQ(result.EdgeA, edge ? SharedEdgeA : UntouchedResult().EdgeA) << c.Name;
        }
    }
}

TEST(WalkmeshWalkTest, RaisedGroundIsEnteredOnlyWhenItsFloorIsNotAboveTheFeet)
{
    // A flat square at -30: triangle 0 (word A) holds the actor, the target (90, 90) is in triangle 1
    // (word B). y grows downward: a feet y of -29 is one unit below the floor.
    struct FCase
    {
        const char* Name;
        std::uint32_t A, B;
        std::int32_t Feet;
        bool Heights, Probe;
        bool Walks;
        std::int16_t Height;
        std::optional<std::uint32_t> Attribute;
    };
    const FCase cases[] = {
        {"floor above the feet", 0, 0x400000, -29, true, false, false, -30, 0x400000},
        {"floor at the feet", 0, 0x400000, -30, true, false, true, -30, 0x400000},
        {"from raised ground", 0x400000, 0x400000, -29, true, false, true, -30, 0x400000},
        {"without heights", 0, 0x400000, -29, false, false, true, -30, std::nullopt},
        // A probe keeps the height that the raised-ground test found, and nothing else.
        {"probing raised ground", 0, 0x400000, -31, true, true, true, -30, 0x400000},
        {"probing ordinary ground", 0, 0, -31, true, true, true, 777, 0},
    };
    for (const FCase& c : cases)
    {
        FWalkmeshLayer square = Support::MakeFlatSquareLayer(0, 0, 100, 100, -30);
        square.Triangles[1].Attribute = 1;
        Support::FFieldStateFixture fixture;
        fixture.WithWalkmesh(OneLayer(square, {c.A, c.B}));
        FWalkStepResult result = UntouchedResult();
        EXPECT_EQ(fixture.State->WalkmeshStep(ActorAt(Fixed(10), Fixed(c.Feet), Fixed(10)),
                                              MoveBetween(10, 10, 90, 90), c.Heights, c.Probe, result),
                  c.Walks)
            << c.Name;
        EXPECT_EQ(result.Height, c.Height) << c.Name;
        if (c.Attribute)
        {
            EXPECT_EQ(result.Attribute, *c.Attribute) << c.Name;
        }
        if (!c.Walks)
        {
            EXPECT_EQ(result.EdgeA, (FShortVector{0, -30, 100})) << c.Name;
        }
    }
}

TEST(WalkmeshWalkTest, GroundForbiddenOnTheFirstLayerOnly)
{
    // Two stacked squares (floors -100 and -300) whose words both have bit 23.
    FWalkmesh walkmesh = Support::MakeStackedWalkmesh(2);
    walkmesh.Attributes = {0x800000, 0x800000};
    struct FCase
    {
        const char* Name;
        std::int16_t Layer;
        std::uint32_t Status;
        bool Gathered;
        bool Walks;
    };
    const FCase cases[] = {
        {"layer 0", 0, 0, false, false},
        {"layer 1", 1, 0, false, true},
        {"layer 0, its attributes ignored", 0, 0x8, false, true},
        {"layer 0, the party gathered", 0, 0, true, true},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture;
        fixture.WithWalkmesh(walkmesh);
        fixture.State->PartyGathered = c.Gathered;
        FFieldActorScript script = ActorAt(Fixed(10), Fixed(-400), Fixed(10), 0, c.Layer);
        script.SetStatusFlags(c.Status);
        for (const bool heights : {true, false})
        {
            FWalkStepResult result;
            EXPECT_EQ(
                fixture.State->WalkmeshStep(script, MoveBetween(10, 10, 20, 20), heights, false, result),
                c.Walks)
                << c.Name;
        }
    }
}

TEST(WalkmeshWalkTest, AStepVisitsAtMost32Triangles)
{
    // A strip of 17 squares of side 100 at y -5: from triangle 0 every move to +x crosses edge V1-V2.
    // (1580, 60) lies in triangle 31, the 32nd visited; (1620, 60) in triangle 32.
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(Support::MakeStripLayer(17, 100, -5)));
    const FFieldActorScript script = ActorAt(Fixed(10), 0, Fixed(50));

    FWalkStepResult result = UntouchedResult();
    EXPECT_TRUE(fixture.State->WalkmeshStep(script, MoveBetween(10, 50, 1580, 60), true, false, result));
    EXPECT_EQ(result.Height, -5);

    result = UntouchedResult();
    EXPECT_FALSE(fixture.State->WalkmeshStep(script, MoveBetween(10, 50, 1620, 60), true, false, result));
    // Stopped at triangle 31's edge V1-V2, (1600, 100) to (1600, 0), though triangle 32 is open.
    EXPECT_EQ(result.EdgeA, (FShortVector{1600, -5, 100}));
    EXPECT_EQ(result.EdgeB, (FShortVector{1600, -5, 0}));

    // The same crossing from triangle 1 needs only 32 visits.
    FWalkStepResult nearer;
    EXPECT_TRUE(fixture.State->WalkmeshStep(ActorAt(Fixed(90), 0, Fixed(50), 1),
                                            MoveBetween(90, 50, 1620, 60), true, false, nearer));
}

TEST(WalkmeshWalkTest, DataTheWalkmeshLacksAnswersFalse)
{
    // The actor at (10, 10) on triangle 0 of a flat square, moving to (90, 90) in triangle 1.
    struct FCase
    {
        const char* Name;
        std::function<void(FFieldState&, FWalkmesh&, FFieldActorScript&)> Break;
        bool Walks;
    };
    const FCase cases[] = {
        {"no walkmesh", [](FFieldState& s, FWalkmesh&, FFieldActorScript&) { s.Walkmesh = nullptr; }, false},
        {"layer -1", [](FFieldState&, FWalkmesh&, FFieldActorScript& a) { a.SetLayer(-1); }, false},
        {"layer 1 of one",
         [](FFieldState&, FWalkmesh&, FFieldActorScript& a)
         {
             a.SetLayer(1);
             a.SetFloorTriangles(1, 0);
         },
         false},
        {"layer 4", [](FFieldState&, FWalkmesh&, FFieldActorScript& a) { a.SetLayer(4); }, false},
        {"triangle -1", [](FFieldState&, FWalkmesh&, FFieldActorScript& a) { a.SetFloorTriangles(0, -1); },
         false},
        {"triangle -2", [](FFieldState&, FWalkmesh&, FFieldActorScript& a) { a.SetFloorTriangles(0, -2); },
         false},
        {"triangle 2 of two",
         [](FFieldState&, FWalkmesh&, FFieldActorScript& a) { a.SetFloorTriangles(0, 2); }, false},
        {"a vertex past the layer's in the actor's triangle",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[0].Triangles[0].Vertices[2] = 4; },
         false},
        {"a vertex past the layer's in the triangle entered",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[0].Triangles[1].Vertices[1] = 9; },
         false},
        {"a vertex past the layer's in raised ground entered",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&)
         {
             w.Layers[0].Triangles[1].Vertices[1] = 9;
             w.Layers[0].Triangles[1].Attribute = 1;
             w.Attributes.push_back(0x400000);
         },
         false},
        {"a neighbour past the layer",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[0].Triangles[0].Neighbours[1] = 2; },
         false},
        {"a neighbour of -2",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[0].Triangles[0].Neighbours[1] = -2; },
         false},
        {"an attribute past the words in the triangle entered",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[0].Triangles[1].Attribute = 1; },
         false},
        {"an attribute past the words in the actor's triangle",
         [](FFieldState&, FWalkmesh& w, FFieldActorScript&) { w.Layers[0].Triangles[0].Attribute = 1; },
         false},
        // While the party is gathered no word is read at all.
        {"attributes past the words, the party gathered",
         [](FFieldState& s, FWalkmesh& w, FFieldActorScript&)
         {
             w.Attributes.clear();
             s.PartyGathered = true;
         },
         true},
    };
    for (const FCase& c : cases)
    {
        for (const bool heights : {true, false})
        {
            Support::FFieldStateFixture fixture;
            fixture.WithWalkmesh(OneLayer(Support::MakeFlatSquareLayer(0, 0, 100, 100, 0)));
            FFieldActorScript script = ActorAt(Fixed(10), 0, Fixed(10));
            c.Break(*fixture.State, fixture.Walkmesh, script);
            FWalkStepResult result = UntouchedResult();
            EXPECT_EQ(
                fixture.State->WalkmeshStep(script, MoveBetween(10, 10, 90, 90), heights, false, result),
                c.Walks)
                << c.Name;
            if (!c.Walks)
            {
                EXPECT_EQ(result.EdgeA, UntouchedResult().EdgeA) << c.Name;
            }
        }
    }
}

TEST(WalkmeshWalkTest, ASlideStopsWithin128OfSquareOnAndOtherwiseKeepsTheMovesLength)
{
    // r = -1024 - angle - b, b the edge's angle; the move's length is Length2D(x >> 12, z >> 12).
    struct FCase
    {
        const char* Name;
        FShortVector A, B;
        std::int32_t Angle;
        FLongVector Move, Slid;
    };
    const FLongVector eight{0, 0x30000, 0x80000}; // 128 after the shift; the y goes
    const FCase cases[] = {
        // Edge along +x (b = 0): square on at angle 3072 (the move toward +z).
        {"square on", {0, 0, 0}, {256, 0, 0}, 3072, eight, {}},
        {"127 short of square on", {0, 0, 0}, {256, 0, 0}, 2945, eight, {}},               // r mod 4096 = 127
        {"128 short of square on", {0, 0, 0}, {256, 0, 0}, 2944, eight, {-0x80000, 0, 0}}, // 128: A - B
        {"127 past square on", {0, 0, 0}, {256, 0, 0}, 3199, eight, {}},                   // 3969
        {"128 past square on", {0, 0, 0}, {256, 0, 0}, 3200, eight, {0x80000, 0, 0}}, // 3968: bit 11, B - A
        // The same edge named from its other end (b = 2048): r mod 4096 = 1920, A - B, the same way.
        {"the edge reversed", {256, 0, 0}, {0, 0, 0}, 3200, eight, {0x80000, 0, 0}},
        // b = 512: r mod 4096 = 2560, B - A = (100, 0, 100) normalised to (2898, 0, 2898); length 64.
        {"a diagonal edge", {0, 0, 0}, {100, 0, 100}, 0, {0x40000, 0, 0}, {2898 * 64, 0, 2898 * 64}},
    };
    Support::FFieldStateFixture fixture;
    fixture.WithArctangentTable();
    for (const FCase& c : cases)
    {
        FLongVector move = c.Move;
        fixture.State->SlideAlongEdge(c.Angle, {c.A, c.B}, move);
        EXPECT_EQ(move, c.Slid) << c.Name;
    }
    // Without the game's arctangent the move stops.
    Support::FFieldStateFixture bare;
    FLongVector move = eight;
    bare.State->SlideAlongEdge(2944, {{0, 0, 0}, {256, 0, 0}}, move);
    EXPECT_EQ(move, FLongVector{});
}

TEST(WalkmeshWalkTest, ProbesGoInEachModesOrder)
{
    // The walled triangle V0 (0, 0), V1 (0, 100), V2 (100, 0) at y 0, walking angle 1536 (toward -x -z)
    // without a move: the probes reach 4 units, at 1280 (-1.53, -3.70), 1536 (-2.83, -2.83) and 1792
    // (-3.70, -1.53). From (3, 3) 1280 ends at (1, -1) beyond V2-V0, 1536 at (0, 0) inside, 1792 at
    // (-1, 1) beyond V0-V1. From (2.75, 3.25) 1280 ends at (1, -1) and 1536 at (-1, 0), beyond V0-V1.
    const FWalkEdge bottom{{100, 0, 0}, {0, 0, 0}};
    const FWalkEdge left{{0, 0, 0}, {0, 0, 100}};
    struct FCase
    {
        const char* Name;
        std::int32_t X, Z;
        bool Along;
        FWalkEdge Edge;
    };
    const FCase cases[] = {
        {"free: angle - 256 before angle + 256", Fixed(3), Fixed(3), false, bottom},
        {"along: angle - 256 before angle + 256", Fixed(3), Fixed(3), true, bottom},
        {"free: angle - 256 before the angle", 0x2C000, 0x34000, false, bottom},
        {"along: the angle first", 0x2C000, 0x34000, true, left},
    };
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(Support::MakeTriangleLayer({0, 0, 0}, {0, 0, 100}, {100, 0, 0})))
        .WithArctangentTable();
    for (const FCase& c : cases)
    {
        FFieldActorScript script = ActorAt(c.X, 0, c.Z);
        FLongVector move;
        FWalkEdge edge = UntouchedEdge;
        const bool walked = c.Along ? fixture.State->WalkAlong(script, move, 1536, edge)
                                    : fixture.State->WalkFree(script, move, 1536, edge);
        EXPECT_TRUE(walked) << c.Name;
        EXPECT_EQ(edge, c.Edge) << c.Name;
        EXPECT_EQ(move, FLongVector{}) << c.Name;
    }
    // Probes that all pass hand the edge back as it came.
    FFieldActorScript script = ActorAt(Fixed(30), 0, Fixed(30));
    for (const bool along : {false, true})
    {
        FLongVector move{Fixed(1), 0, 0};
        FWalkEdge edge = UntouchedEdge;
        EXPECT_TRUE(along ? fixture.State->WalkAlong(script, move, 0, edge)
                          : fixture.State->WalkFree(script, move, 0, edge));
        EXPECT_EQ(edge, UntouchedEdge);
    }
}

TEST(WalkmeshWalkTest, TheSlideTakesTheWalksAngleNotTheProbes)
{
    // From (50, 2) moving 1 unit toward -z at angle 1100, the probe at 844 ends at (51, -3), beyond V2-V0
    // (b = 2048). The walk's angle gives r mod 4096 = 4020: the move stops. The probe's would give 180
    // and slide the move 16 x 4098 toward +x.
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(Support::MakeTriangleLayer({0, 0, 0}, {0, 0, 100}, {100, 0, 0})))
        .WithArctangentTable();
    FFieldActorScript script = ActorAt(Fixed(50), 0, Fixed(2));
    FLongVector move{0, 0, -Fixed(1)};
    FWalkEdge edge = UntouchedEdge;
    EXPECT_TRUE(fixture.State->WalkFree(script, move, 1100, edge));
    EXPECT_EQ(move, FLongVector{});
    EXPECT_EQ(edge, (FWalkEdge{{100, 0, 0}, {0, 0, 0}}));
}

TEST(WalkmeshWalkTest, WalkingFreeCorrectsTheStrideOnSlopes)
{
    // The square's floor falls toward +y along x: y = x - 9 (1 at x 10, 2 at x 11, 4 at x 13). The actor at
    // (10, feet, 10) moves 3 units toward +x (angle 0) unless the row says otherwise; the first step lands
    // at x 13, h 4. The correction: v = (-768, (h x 65536 - y) >> 8, 0) normalised, l = Length2D(768, 0) =
    // 768, move x = -(v.x l) >> 4, and the step again; the move's y is then the landing floor's.
    struct FCase
    {
        const char* Name;
        std::int32_t Feet;
        std::uint32_t Ground, Own;
        FLongVector Move;
        std::int16_t Floor;
        bool Corrected;
        std::int32_t Stride = 0x30000;
    };
    const FCase cases[] = {
        // v (-768, 1024) -> (-2457, 3276): move (117936, 157248), landing at x 11 (h 2).
        {"ordinary ground 4 below", 0, 0, 0, {117936, Fixed(2), 0}, 2, true},
        // v (-768, 16128) -> (-195, 4095): move (9360, 196560), landing at x 10 (h 1).
        {"ordinary ground 63 below", -59, 0, 0, {9360, Fixed(60), 0}, 1, true},
        {"ordinary ground 64 below", -60, 0, 0, {0x30000, Fixed(64), 0}, 4, false},
        // v (-768, -1536) -> (-1832, -3663): move (87936, -175824), landing at x 11.
        {"a floor above the feet", 10, 0x20000, 0, {87936, Fixed(-8), 0}, 2, true},
        {"sliding ground from ordinary ground", 0, 0x20000, 0, {0x30000, Fixed(4), 0}, 4, false},
        {"sliding ground from raised ground", 0, 0x20000, 0x400000, {117936, Fixed(2), 0}, 2, true},
        // v (-768, 18944) -> (-167, 4109): move (8016, 197232), landing at x 10.
        {"ladder ground 74 below", -70, 0x200000, 0, {8016, Fixed(71), 0}, 1, true},
        // A stride of 767 / 256 lands at x 12 (h 3): v (-767, 768) -> (-2913, 2916), l = 765 (by the
        // table), move.x = (2913 x 765) >> 4 = 139277, negated before the shift; landing at x 12.
        {"ordinary ground, an odd stride", 0, 0, 0, {139277, Fixed(3), 0}, 3, true, 0x2FF00},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture;
        fixture.WithWalkmesh(OneLayer(Support::MakeSquareLayer(0, 0, 100, 100, {-9, -9, 91, 91}), {c.Ground}))
            .WithArctangentTable();
        FFieldActorScript script = ActorAt(Fixed(10), Fixed(c.Feet), Fixed(10));
        script.SetFloorAttribute(c.Own);
        FLongVector move{c.Stride, 0, 0};
        FWalkEdge edge = UntouchedEdge;
        EXPECT_TRUE(fixture.State->WalkFree(script, move, 0, edge)) << c.Name;
        EXPECT_EQ(move, c.Move) << c.Name;
        EXPECT_EQ(script.FloorHeight(), c.Floor) << c.Name;
        EXPECT_EQ((script.ControlFlags() & 0x4000000) != 0, c.Corrected) << c.Name;
    }
}

TEST(WalkmeshWalkTest, WalkingAlongHoldsTheFixedHeightOrTheFloor)
{
    // A flat square at 0; the actor at (10, y, 10) moves 3 units toward +x, which stays as it is.
    struct FCase
    {
        const char* Name;
        std::int32_t Y;
        std::uint32_t Flags;
        std::int16_t Fixed;
        bool Walks;
        std::int32_t MoveY;
        std::int16_t Floor;
    };
    const FCase cases[] = {
        {"the floor below the feet", Fixed(-5), 0, 0, true, Fixed(5), 0},
        {"the floor at the feet", 0, 0, 0, true, 0, 0},
        {"the floor a fraction above the feet", 1, 0, 0, false, 0, 99},
        {"a fixed height below", Fixed(5), 0x40000, 20, true, Fixed(15), 20},
        {"a fixed height above the feet", Fixed(5), 0x40000, -10, true, Fixed(-15), -10},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture;
        fixture.WithWalkmesh(OneLayer(Support::MakeFlatSquareLayer(0, 0, 100, 100, 0))).WithArctangentTable();
        FFieldActorScript script = ActorAt(Fixed(10), c.Y, Fixed(10));
        script.SetControlFlags(c.Flags);
        script.SetHeight(static_cast<std::uint16_t>(c.Fixed));
        script.SetFloorHeight(99);
        FLongVector move{0x30000, 0, 0};
        FWalkEdge edge = UntouchedEdge;
        EXPECT_EQ(fixture.State->WalkAlong(script, move, 0, edge), c.Walks) << c.Name;
        EXPECT_EQ(script.FloorHeight(), c.Floor) << c.Name;
        EXPECT_EQ(script.ControlFlags() & 0x4000000, 0u) << c.Name;
        if (c.Walks)
        {
            EXPECT_EQ(move, (FLongVector{0x30000, c.MoveY, 0})) << c.Name;
        }
    }
    // A failed step ends either walk with false.
    Support::FFieldStateFixture fixture;
    fixture.WithWalkmesh(OneLayer(Support::MakeFlatSquareLayer(0, 0, 100, 100, 0))).WithArctangentTable();
    FFieldActorScript lost = ActorAt(Fixed(10), 0, Fixed(10), -1);
    FLongVector move{0x30000, 0, 0};
    FWalkEdge edge = UntouchedEdge;
    EXPECT_FALSE(fixture.State->WalkAlong(lost, move, 0, edge));
    EXPECT_FALSE(fixture.State->WalkFree(lost, move, 0, edge));
    EXPECT_EQ(edge, UntouchedEdge);
}

TEST(WalkmeshWalkTest, TheGroundClampLiftsOnlyPositionsBelowTheLastLayersFloor)
{
    // Floors at -100 (layer 0) and -300 (layer 1, the last); off the square the floor reads as 0.
    const FWalkmesh walkmesh = Support::MakeStackedWalkmesh(2);
    struct FCase
    {
        const char* Name;
        FLongVector In, Out;
    };
    const FCase cases[] = {
        {"below the floor", {0x5A5A, Fixed(-200), -0x1234}, {0x5A5A, Fixed(-300), -0x1234}},
        {"above the floor", {0, Fixed(-400), 0}, {0, Fixed(-400), 0}},
        {"at the floor, a fraction below", {0, Fixed(-300) + 0x8000, 0}, {0, Fixed(-300) + 0x8000, 0}},
        {"off the mesh, below 0", {Fixed(5000), Fixed(10), 0}, {Fixed(5000), 0, 0}},
        {"off the mesh, above 0", {Fixed(5000), Fixed(-10), 0}, {Fixed(5000), Fixed(-10), 0}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ClampToTopLayerFloor(walkmesh, c.In), c.Out) << c.Name;
    EXPECT_EQ(ClampToTopLayerFloor(FWalkmesh{}, {1, 2, 3}), (FLongVector{1, 2, 3}));
}

TEST(WalkmeshWalkTest, MoveVectorFromAngleWrapsLikeTheConsole)
{
    // s = distance x scale x 16 >> 12 in 32 bits; (s cos, 0, -(s sin)).
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    struct FCase
    {
        std::int32_t Scale, Distance, Angle;
        FLongVector Vector;
    };
    const FCase cases[] = {
        {4096, 8, 0, {128 * 4096, 0, 0}},
        {4096, 8, 1024, {0, 0, -128 * 4096}},
        {4096, 32, 2048, {512 * -4096, 0, 0}},
        {2048, 4, 3072 + 4096, {0, 0, 32 * 4096}},
        {100, 3, 0, {4096, 0, 0}},      // 4,800 >> 12 = 1
        {100, -3, 0, {-8192, 0, 0}},    // -4,800 >> 12 = -2
        {4096, 0x8000, 0, {Min, 0, 0}}, // 2^31 wraps to its negative: s = -2^19, s x 4096 = -2^31
        {4096, 0x8000, 1024, {0, 0, Min}},
        {4096, 0x10000, 0, {0, 0, 0}},                     // 2^32 wraps to 0
        {4096, 0x8000, 512, {-1518338048, 0, 1518338048}}, // -2^19 x 2896
        {4096, 0x10000, 512, {0, 0, 0}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(MoveVectorFromAngle(c.Scale, c.Distance, c.Angle), c.Vector)
            << c.Scale << " " << c.Distance << " " << c.Angle;
}

} // namespace
} // namespace Varnoth
