// Meetings and random encounters: the leader against the other actors (standing on actors and platforms,
// pushing, the busy leader, who takes no part), the platforms' model test, the faults; the encounter
// steps, the group drawn from the last, the schedule's draws and bounds, the opcode and the snapshot's
// count.

#include "core/field/FieldMeetings.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldSnapshot.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/Sprite.h"
#include "core/state/GameRandom.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/field/WalkingFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Test::Fixed;

// First flag word.
constexpr std::uint32_t SwitchedOff = 0x1;
constexpr std::uint32_t CannotBePushed = 0x10;
constexpr std::uint32_t NoMeetings = 0x80;
constexpr std::uint32_t ActionRequest = 0x800;
constexpr std::uint32_t BoxShaped = 0x2000;
constexpr std::uint32_t FixedHeight = 0x40000;
// Second flag word.
constexpr std::uint32_t Platform = 0x80;
constexpr std::uint32_t LeaderOver = 0x100;
constexpr std::uint32_t LeaderStays = 0x4000;
constexpr std::uint32_t LeaderNewlyOn = 0x8000;
constexpr std::uint32_t Touched = 0x400000;
constexpr std::uint32_t OnOrAbove = 0x800000;

FMdlPrimitive Primitive(std::uint8_t kind, std::array<std::uint16_t, 4> indices)
{
    FMdlPrimitive primitive;
    primitive.Kind = kind;
    primitive.Indices = indices;
    return primitive;
}
// Kind 0 has three vertices, kind 8 four.
FMdlPrimitive Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c)
{
    return Primitive(0, {a, b, c, 0});
}
FMdlPrimitive Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
{
    return Primitive(8, {a, b, c, d});
}

// A model of one part: a flat square from (x0, z0) to (x1, z1) at height y, its vertices 0 (x0 z0),
// 1 (x0 z1), 2 (x1 z0), 3 (x1 z1), and one quad over them, outline 0-1-3-2, wound as the walkmesh's
// triangles are (triangle (x0 z0, x0 z1, x1 z0) holds its inside).
FMdlModel MakeSquareModel(std::int16_t x0, std::int16_t z0, std::int16_t x1, std::int16_t z1, std::int16_t y)
{
    FMdlPart part;
    part.Vertices = {{x0, y, z0}, {x0, y, z1}, {x1, y, z0}, {x1, y, z1}};
    part.Primitives = {Quad(0, 1, 2, 3)};
    return {part};
}

// Three actors on the flat walkmesh of field map 7: the leader 0 at (0, 0) on the ground (y 0), radius
// 16 and height 96, meeting the others; actor 1 a platform whose model 0 is the square of x -50 to 50
// and z -50 to 50 at height -50, placed by its record at x 60 (x 10 to 110 on the map), its script state
// at (60, -50, 0), 100 high and not pushable; actor 2 an actor with a sprite, not yet placed.
struct FMeetingField
{
    FMeetingField() : Field({}, 3)
    {
        Field.WithModels().WithWalkmesh(Support::MakeFlatWalkmesh()).WithArctangentTable();
        FFieldState& state = State();
        state.MapNumber = 7;
        LeaderSprite = Support::MakeWalkingActor(Field, 0, 0, 0);
        Script(0).SetControlFlags(Script(0).ControlFlags() & ~NoMeetings);

        Models = {MakeSquareModel(-50, -50, 50, 50, -50)};
        state.Models = Models;
        FFieldActor& record = state.Actors[1];
        record.Flags = 0;
        record.ModelIndex = 0;
        record.Matrix = FFixedTransform::Identity().Matrix;
        record.Position = {60, 0, 0};
        record.Rotation = {1, 2, 3};
        FFieldActorScript& platform = Script(1);
        (void)ResetActorScriptState(platform, 0); // first flags 0xB0: not pushable, no plain meetings
        platform.SetStatusFlags(platform.StatusFlags() | Platform);
        platform.SetPosition(0, Fixed(60));
        platform.SetPosition(1, Fixed(-50));
        platform.SetCollisionSize(1, 100);
        (void)ResetActorScriptState(Script(2), 0);
        Script(2).SetControlFlags(SwitchedOff); // out of the way until a test places it
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return Field.State->ActorScripts[static_cast<std::size_t>(actor)];
    }
    FFieldActorScript& Leader() { return Script(0); }

    // The leader's feet at y, its step of this frame dx (16.16).
    void PlaceLeader(std::int32_t y, std::int32_t dx)
    {
        Leader().SetPosition(1, Fixed(y));
        LeaderSprite->Y = Fixed(y);
        Leader().SetMoveStep(0, dx);
    }
    // Actor 2 a plain actor at (x, z) on the ground, radius 16 and height 96, meeting the leader and
    // pushable.
    FFieldActorScript& PlaceActor(std::int16_t x, std::int16_t z)
    {
        Support::MakeWalkingActor(Field, 2, x, z);
        FFieldActorScript& actor = Script(2);
        actor.SetControlFlags(actor.ControlFlags() & ~(NoMeetings | CannotBePushed));
        return actor;
    }
    // The platform out of the way.
    void SwitchPlatformOff() { Script(1).SetControlFlags(Script(1).ControlFlags() | SwitchedOff); }

    Support::FFieldStateFixture Field;
    std::vector<FMdlModel> Models;
    FSprite* LeaderSprite = nullptr;
};

TEST(FieldMeetingsTest, FaultsNameTheMapAndTheLeaderAndLeaveTheSlotEmpty)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FMeetingField&)> Set;
        std::string Text;
    };
    const std::string prefix = "field map 7, actor ";
    const std::vector<FCase> cases = {
        {"a leader past the script states", [](FMeetingField& f) { f.State().LeaderActor = 3; },
         prefix + "3 meeting the others: actor 3 has no script state"},
        {"no actor model system", [](FMeetingField& f) { f.State().ActorModels = nullptr; },
         prefix + "0 meeting the others: actor 0 needs a sprite, and no actor model system is attached"},
        {"a platform drawn by the actor model system",
         [](FMeetingField& f) { f.State().Actors[1].Flags = 0x40; },
         prefix + "0 meeting the others: platform actor 1 has no model to stand on, or is attached to an "
                  "actor the map does not have"},
        // The flat walkmesh has no walking layer 1.
        {"a leader on a layer the walkmesh lacks",
         [](FMeetingField& f)
         {
             f.Leader().SetLayer(1);
             f.PlaceLeader(0, Fixed(4)); // a moving leader does not rest
         },
         prefix + "0 meeting the others: the map's walkmesh does not hold the actor's floor (layer or "
                  "triangle 1)"},
    };
    for (const FCase& c : cases)
    {
        FMeetingField field;
        ASSERT_NE(field.LeaderSprite, nullptr);
        c.Set(field);
        const FOptionalError error = field.State().CheckMeetings();
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error.ErrorText(), c.Text) << c.Name;
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
    }
}

TEST(FieldMeetingsTest, APlatformHoldsThePointsOfItsModelsFacesThatFaceUp)
{
    // Vertices 0-3 the square of x 10 to 110 and z -50 to 50 at -50 (the record places it at x 60);
    // 4-6 a smaller triangle at -80 over its corner (10, -50); vertex 7 raised to -150 above (110, 50).
    const std::vector<FShortVector> vertices = {{-50, -50, -50}, {-50, -50, 50},  {50, -50, -50},
                                                {50, -50, 50},   {-50, -80, -50}, {-50, -80, 0},
                                                {0, -80, -50},   {50, -150, 50}};
    const auto plane = [](FShortVector a, FShortVector b, FShortVector c, std::int16_t x, std::int16_t z)
    {
        FLongVector normal;
        const std::int16_t height = WalkmeshTrianglePlane(a, b, c, x, z, normal);
        return FFieldState::FPlatformHit{height, normal, true};
    };
    // The map's vertices (x + 60).
    const FShortVector v0{10, -50, -50}, v1{10, -50, 50}, v2{110, -50, -50}, v7{110, -150, 50};
    const FShortVector s4{10, -80, -50}, s5{10, -80, 0}, s6{60, -80, -50};
    struct FCase
    {
        const char* Name;
        std::vector<FMdlPrimitive> Primitives;
        std::int32_t X;
        std::int32_t Z;
        FFieldState::FPlatformHit Hit; // flat faces: the height is the face's y
    };
    const FLongVector up = plane(v0, v1, v2, 20, 0).Normal;
    const std::vector<FCase> cases = {
        {"inside the quad", {Quad(0, 1, 2, 3)}, 20, 0, {-50, up, true}},
        {"on its edge", {Quad(0, 1, 2, 3)}, 10, 50, {-50, up, true}},
        {"past its edge", {Quad(0, 1, 2, 3)}, 9, 0, {}},
        {"past its far edge", {Quad(0, 1, 2, 3)}, 111, 0, {}},
        {"a triangle", {Triangle(0, 1, 2)}, 20, 0, {-50, up, true}},
        {"beyond the triangle's long edge", {Triangle(0, 1, 2)}, 100, 40, {}},
        {"a triangle wound the other way faces down", {Triangle(0, 2, 1)}, 20, 0, {}},
        // The smallest height is the highest surface; the normal is the last face's that holds the point.
        {"the higher of two faces",
         {Quad(0, 1, 2, 3), Triangle(4, 5, 6)},
         20,
         -40,
         {-80, plane(s4, s5, s6, 20, -40).Normal, true}},
        {"the higher face first", {Triangle(4, 5, 6), Quad(0, 1, 2, 3)}, 20, -40, {-80, up, true}},
        {"a vertex the model lacks", {Quad(0, 1, 2, 8), Triangle(4, 5, 9)}, 20, -40, {}},
        // A quad raised at vertex 3: beyond edge 1-2 the point is on triangle 1-3-2, else on 0-1-2.
        {"the near half of a bent quad", {Quad(0, 1, 2, 7)}, 20, 0, {-50, up, true}},
        {"the far half of a bent quad", {Quad(0, 1, 2, 7)}, 100, 40, plane(v1, v7, v2, 100, 40)},
    };
    for (const FCase& c : cases)
    {
        FMeetingField field;
        field.Models[0][0].Vertices = vertices;
        field.Models[0][0].Primitives = c.Primitives;
        EXPECT_EQ(field.State().TestActorAgainstWalkmeshModel(1, c.X, c.Z), c.Hit) << c.Name;
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
    }
}

TEST(FieldMeetingsTest, ThePlatformsModelIsPlacedByItsTurnItsCarrierAndItsMorph)
{
    // The square of x -50 to 50 and z -10 to 10 at -50, placed at x 60: a strip along x from 10 to 110.
    struct FCase
    {
        const char* Name;
        std::function<void(FMeetingField&)> Set;
        bool HitsAlongX; // (100, 0): on the strip as placed
        bool HitsAlongZ; // (60, 40): on the strip turned a quarter about y, or carried 40 along z
    };
    const std::vector<FCase> cases = {
        {"as placed", [](FMeetingField&) {}, true, false},
        {"turned a quarter about y",
         [](FMeetingField& f)
         {
             f.Script(1).SetMiscFlags(2);
             f.Script(1).SetExtraRotation(1024);
         },
         false, true},
        {"turned over about x it faces down",
         [](FMeetingField& f)
         {
             f.Script(1).SetMiscFlags(1);
             f.Script(1).SetExtraRotation(2048); // y and z negated: the same ground, wound the other way
         },
         false, false},
        {"the turn angle without an axis is not used",
         [](FMeetingField& f) { f.Script(1).SetExtraRotation(1024); }, true, false},
        // Carried by actor 2 as it is drawn, 40 further along z: z from 30 to 50.
        {"carried by another actor",
         [](FMeetingField& f)
         {
             f.Script(1).SetRiddenActor(2);
             f.State().Actors[2].DrawnMatrix = FFixedTransform::Identity().Matrix;
             f.State().Actors[2].DrawnPosition = {0, 0, 40};
         },
         false, true},
        // The map's morph copy of model 0 is the strip turned a quarter.
        {"the morph copy",
         [](FMeetingField& f) {
             f.State().MimeAnimations = {{{-10, -50, 50}, {10, -50, 50}, {-10, -50, -50}, {10, -50, -50}}};
         },
         false, true},
    };
    for (const FCase& c : cases)
    {
        FMeetingField field;
        field.Models[0] = MakeSquareModel(-50, -10, 50, 10, -50);
        c.Set(field);
        EXPECT_EQ(field.State().TestActorAgainstWalkmeshModel(1, 100, 0).Hit, c.HitsAlongX) << c.Name;
        EXPECT_EQ(field.State().TestActorAgainstWalkmeshModel(1, 60, 40).Hit, c.HitsAlongZ) << c.Name;
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
    }
}

TEST(FieldMeetingsTest, APlatformWithoutAModelIsFault18AndNoHit)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FMeetingField&)> Set;
        std::int32_t Actor;
        bool Faults;
    };
    const std::vector<FCase> cases = {
        {"drawn by the actor model system", [](FMeetingField& f) { f.State().Actors[1].Flags = 0x40; }, 1,
         true},
        {"a model the map lacks", [](FMeetingField& f) { f.State().Actors[1].ModelIndex = 1; }, 1, true},
        {"a model without parts", [](FMeetingField& f) { f.Models[0].clear(); }, 1, true},
        {"a model without primitives", [](FMeetingField& f) { f.Models[0][0].Primitives.clear(); }, 1, true},
        {"carried by an actor the map lacks", [](FMeetingField& f) { f.Script(1).SetRiddenActor(3); }, 1,
         true},
        {"turning about its own axis, the carrier is not looked at",
         [](FMeetingField& f)
         {
             f.Script(1).SetRiddenActor(3);
             f.Script(1).SetMiscFlags(3);
         },
         1, false},
        {"an actor without records", [](FMeetingField&) {}, 3, true},
        {"an actor without an actor record", [](FMeetingField& f) { f.State().Actors.resize(1); }, 1, true},
    };
    for (const FCase& c : cases)
    {
        FMeetingField field;
        c.Set(field);
        const FFieldState::FPlatformHit hit = field.State().TestActorAgainstWalkmeshModel(c.Actor, 20, 0);
        if (c.Faults)
        {
            EXPECT_FALSE(hit.Hit) << c.Name;
            EXPECT_EQ(field.State().Fault, (FFieldScriptFault{18, c.Actor})) << c.Name;
        }
        else
            EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
    }

    // A fault latched before is kept.
    FMeetingField field;
    field.State().Fault.Record(EFieldFault::NoGameState, 0);
    field.State().Actors[1].Flags = 0x40;
    EXPECT_FALSE(field.State().TestActorAgainstWalkmeshModel(1, 20, 0).Hit);
    EXPECT_EQ(field.State().Fault, (FFieldScriptFault{12, 0}));
}

TEST(FieldMeetingsTest, TheLeaderSteppingOntoAPlatformFromAboveStandsOnItAndRidesIt)
{
    FMeetingField field;
    FFieldState& state = field.State();
    FFieldActorScript& leader = field.Leader();
    FFieldActorScript& platform = field.Script(1);
    // Feet at -45, 5 units into the platform's surface at -50 (less than 16), stepping 16 units onto it.
    field.PlaceLeader(-45, Fixed(16));
    platform.SetMoveStep(0, Fixed(3));
    platform.SetStatusFlags(platform.StatusFlags() | LeaderStays | LeaderNewlyOn);

    ASSERT_FALSE(state.CheckMeetings());
    EXPECT_EQ(leader.PlatformActor(), 1);
    EXPECT_EQ(platform.StatusFlags() & (LeaderOver | LeaderStays | LeaderNewlyOn | Touched | OnOrAbove),
              LeaderOver | LeaderNewlyOn | Touched | OnOrAbove);
    EXPECT_EQ(leader.GlideVelocity(0), Fixed(3)) << "carried by the platform's step";
    // The ride record: the platform record's rotation (1, 2, 3) and the distance from (0, 0) to (60, 0).
    EXPECT_EQ(leader.RideFlags() & 0x80, 0x80);
    EXPECT_EQ(leader.RideValue(), 0x00020001u);
    EXPECT_EQ(leader.RideValue16(), 3);
    EXPECT_EQ(leader.RideDistance(), 60);
    // The layer step stands the leader on the surface and takes its step.
    EXPECT_EQ(leader.Position(1), Fixed(-50));
    EXPECT_EQ(field.LeaderSprite->Floor, -50);
    EXPECT_EQ(leader.Position(0), Fixed(16));

    // The next frame it stays on the platform, which it stood on before: the floor normal is the
    // platform's, and the ride record is not taken again. (Held with its animation, the leader takes no
    // layer step, which would set the normal of its walkmesh floor.)
    leader.SetFloorNormal(1, 0);
    leader.SetRideValue(0);
    leader.SetControlFlags(leader.ControlFlags() | ActorControl::HeldWithAnimation);
    ASSERT_FALSE(state.CheckMeetings());
    EXPECT_EQ(leader.PlatformActor(), 1);
    EXPECT_EQ(platform.StatusFlags() & (LeaderOver | LeaderStays | LeaderNewlyOn),
              LeaderOver | LeaderStays | LeaderNewlyOn);
    EXPECT_EQ(leader.FloorNormal(1), state.TestActorAgainstWalkmeshModel(1, 32, 0).Normal.Y);
    EXPECT_NE(leader.FloorNormal(1), 0);
    EXPECT_EQ(leader.RideValue(), 0u);
    EXPECT_EQ(leader.Position(0), Fixed(16)) << "no layer step";
}

TEST(FieldMeetingsTest, WalkingIntoAPlatformFromTheSideStopsTheLeader)
{
    FMeetingField field;
    FFieldState& state = field.State();
    FFieldActorScript& leader = field.Leader();
    FFieldActorScript& platform = field.Script(1);
    // Feet on the ground at 0, 50 units below the platform's surface and above its bottom at 50.
    field.PlaceLeader(0, Fixed(16));
    leader.SetGlideVelocity(0, Fixed(2));
    platform.SetMoveStep(0, Fixed(3));
    platform.SetGlideVelocity(0, Fixed(4));

    ASSERT_FALSE(state.CheckMeetings());
    EXPECT_EQ(leader.PlatformActor(), NoActorByte);
    EXPECT_EQ(platform.StatusFlags() & (LeaderOver | Touched | OnOrAbove), LeaderOver | Touched);
    EXPECT_EQ(leader.MoveStep(0), 0);
    EXPECT_EQ(leader.GlideVelocity(0), 0);
    EXPECT_EQ(leader.Position(0), 0) << "the leader does not move";
    EXPECT_EQ(leader.Position(1), 0);
    // The platform cannot be pushed: it stops too.
    EXPECT_EQ(platform.MoveStep(0), 0);
    EXPECT_EQ(platform.GlideVelocity(0), 0);
    EXPECT_EQ(platform.PushCounter(), 0);
}

TEST(FieldMeetingsTest, ThePlatformsSurfaceAboveOrBelowTheLeader)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Feet;
        std::uint32_t Bits; // of the platform after the meeting
        bool Stands;
    };
    // Surface -50, bottom 50; the leader is 96 high.
    const FCase cases[] = {
        {"feet above the surface", -60, Touched | OnOrAbove, false},
        {"feet on the surface", -50, LeaderOver | Touched | OnOrAbove, true},
        {"feet 15 units into it", -35, LeaderOver | Touched | OnOrAbove, true},
        {"feet 16 units into it push", -34, LeaderOver | Touched, false},
        // Head at 147 - 96 = 51, below the bottom at 50.
        {"the head below its bottom", 147, Touched, false},
        {"the head at its bottom", 146, LeaderOver | Touched, false},
    };
    for (const FCase& c : cases)
    {
        FMeetingField field;
        field.PlaceLeader(c.Feet, Fixed(16));
        ASSERT_FALSE(field.State().CheckMeetings()) << c.Name;
        EXPECT_EQ(field.Script(1).StatusFlags() & (LeaderOver | Touched | OnOrAbove), c.Bits) << c.Name;
        EXPECT_EQ(field.Leader().PlatformActor(), c.Stands ? 1 : NoActorByte) << c.Name;
    }
}

TEST(FieldMeetingsTest, PushingRaisesTheCounterFor16FramesThenMovesAQuarterOfTheStep)
{
    struct FCase
    {
        const char* Name;
        std::int16_t ActorX;
        std::int32_t Step;    // the leader's, every frame
        std::int32_t Quarter; // the pushed actor's carried step grows by it from frame 17
    };
    // A quarter truncates toward zero: 0x40003 / 4 = 0x10000, -0x40003 / 4 = -0x10000.
    const FCase cases[] = {
        {"pushing along +x", 20, 0x40003, 0x10000},
        {"pushing along -x", -20, -0x40003, -0x10000},
    };
    for (const FCase& c : cases)
    {
        FMeetingField field;
        field.SwitchPlatformOff();
        FFieldActorScript& leader = field.Leader();
        FFieldActorScript& actor = field.PlaceActor(c.ActorX, 0);
        for (std::int32_t frame = 1; frame <= 18; ++frame)
        {
            leader.SetMoveStep(0, c.Step);
            actor.SetMoveStep(0, Fixed(1));
            ASSERT_FALSE(field.State().CheckMeetings()) << c.Name << " frame " << frame;
            EXPECT_EQ(actor.PushCounter(), std::min(2 * frame, 36)) << c.Name << " frame " << frame;
            EXPECT_EQ(leader.MoveStep(0), 0) << c.Name << " frame " << frame;
            EXPECT_EQ(leader.Position(0), 0) << c.Name << " frame " << frame;
            EXPECT_NE(actor.StatusFlags() & Touched, 0u) << c.Name << " frame " << frame;
            if (frame <= 16)
            {
                EXPECT_EQ(actor.MoveStep(0), 0) << c.Name << " frame " << frame;
                EXPECT_EQ(actor.GlideVelocity(0), 0) << c.Name << " frame " << frame;
            }
            else
            {
                EXPECT_EQ(actor.MoveStep(0), Fixed(1)) << c.Name << " frame " << frame;
                EXPECT_EQ(actor.GlideVelocity(0), (frame - 16) * c.Quarter) << c.Name << " frame " << frame;
            }
        }
    }
}

TEST(FieldMeetingsTest, ThePushCounterStopsRisingAt48)
{
    struct FCase
    {
        std::uint8_t Before;
        std::uint8_t After;
        bool Moves;
    };
    const FCase cases[] = {{30, 32, false}, {31, 33, true}, {46, 48, true},
                           {47, 49, true},  {48, 48, true}, {200, 200, true}};
    for (const FCase& c : cases)
    {
        FMeetingField field;
        field.SwitchPlatformOff();
        FFieldActorScript& actor = field.PlaceActor(20, 0);
        actor.SetPushCounter(c.Before);
        field.Leader().SetMoveStep(0, Fixed(4));
        ASSERT_FALSE(field.State().CheckMeetings());
        EXPECT_EQ(actor.PushCounter(), c.After) << int{c.Before};
        EXPECT_EQ(actor.GlideVelocity(0), c.Moves ? Fixed(1) : 0) << int{c.Before};
    }
}

TEST(FieldMeetingsTest, AnActorThatCannotBePushedStaysAndKeepsItsCounter)
{
    FMeetingField field;
    field.SwitchPlatformOff();
    FFieldActorScript& actor = field.PlaceActor(20, 0);
    actor.SetControlFlags(actor.ControlFlags() | CannotBePushed);
    actor.SetPushCounter(40);
    for (int frame = 0; frame < 3; ++frame)
    {
        field.Leader().SetMoveStep(0, Fixed(4));
        actor.SetGlideVelocity(0, Fixed(1));
        ASSERT_FALSE(field.State().CheckMeetings());
        EXPECT_EQ(actor.PushCounter(), 40);
        EXPECT_EQ(actor.GlideVelocity(0), 0);
        EXPECT_EQ(field.Leader().MoveStep(0), 0);
    }
}

TEST(FieldMeetingsTest, ABusyLeaderStandsOnAnActorWithoutRecordingIt)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t LeaderFlags;
        std::uint8_t StoodOn;
    };
    // Actor 2's top is at 0 - 96 = -96; the leader's feet at -90 are 6 units into it. Standing, the leader
    // takes its layer step on that surface (a fixed height of 0 lies below it and lands there too).
    const FCase cases[] = {
        {"not busy", 0, 2},
        {"an action request", ActionRequest, NoActorByte},
        {"a fixed height", FixedHeight, NoActorByte},
    };
    for (const FCase& c : cases)
    {
        FMeetingField field;
        field.SwitchPlatformOff();
        FFieldActorScript& leader = field.Leader();
        FFieldActorScript& actor = field.PlaceActor(20, 0);
        actor.SetMoveStep(0, Fixed(2));
        leader.SetControlFlags(leader.ControlFlags() | c.LeaderFlags);
        field.PlaceLeader(-90, Fixed(4));
        ASSERT_FALSE(field.State().CheckMeetings()) << c.Name;
        EXPECT_EQ(leader.PlatformActor(), c.StoodOn) << c.Name;
        EXPECT_EQ(actor.StatusFlags() & (Touched | OnOrAbove | LeaderNewlyOn),
                  Touched | OnOrAbove | (c.StoodOn == 2 ? LeaderNewlyOn : 0))
            << c.Name;
        EXPECT_EQ(leader.GlideVelocity(0), Fixed(2)) << c.Name << ": carried by the actor's step";
        EXPECT_EQ(leader.Position(1), Fixed(-96)) << c.Name;
        EXPECT_EQ(leader.RideFlags() & 0x80, c.StoodOn == 2 ? 0x80 : 0) << c.Name;
    }

    // A busy leader on the platform it stood on stands by its surface only when near it.
    FMeetingField field;
    field.Leader().SetControlFlags(field.Leader().ControlFlags() | ActionRequest);
    field.Leader().SetPlatformActor(1);
    field.PlaceLeader(-30, Fixed(16)); // 20 units into the surface: pushes
    ASSERT_FALSE(field.State().CheckMeetings());
    EXPECT_EQ(field.Leader().PlatformActor(), NoActorByte);
    EXPECT_EQ(field.Script(1).StatusFlags() & (LeaderStays | OnOrAbove), LeaderStays);
    EXPECT_EQ(field.Leader().MoveStep(0), 0);
}

TEST(FieldMeetingsTest, WhoIsNoMeetingCandidate)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FMeetingField&, FFieldActorScript&)> Set;
        std::uint32_t Bits; // actor 2's touch bits after the meeting; it was touched before
        bool Pushed;
        bool Untouched = false; // not a candidate: even its bits 0x100 and 0x4000 stay
    };
    const std::vector<FCase> cases = {
        {"an actor it meets", [](FMeetingField&, FFieldActorScript&) {}, Touched, true},
        {"an actor out of reach", [](FMeetingField&, FFieldActorScript& a) { a.SetPosition(0, Fixed(37)); },
         0, false},
        // Radii 16 and 16: squared distance 31 x 31 = 961 below 32 x 32 = 1024, 32 x 32 is not.
        {"31 units apart", [](FMeetingField&, FFieldActorScript& a) { a.SetPosition(0, Fixed(35)); }, Touched,
         true},
        {"32 units apart", [](FMeetingField&, FFieldActorScript& a) { a.SetPosition(0, Fixed(36)); }, 0,
         false},
        {"the actor's own step counts",
         [](FMeetingField&, FFieldActorScript& a) { a.SetMoveStep(0, Fixed(20)); }, 0, false},
        {"switched off",
         [](FMeetingField&, FFieldActorScript& a) { a.SetControlFlags(a.ControlFlags() | SwitchedOff); },
         Touched, false, true},
        {"an actor outside meetings",
         [](FMeetingField&, FFieldActorScript& a) { a.SetControlFlags(a.ControlFlags() | NoMeetings); },
         Touched, false},
        {"a leader outside meetings",
         [](FMeetingField& f, FFieldActorScript&)
         { f.Leader().SetControlFlags(f.Leader().ControlFlags() | NoMeetings); },
         Touched, false},
        {"the party gathered", [](FMeetingField& f, FFieldActorScript&) { f.State().PartyGathered = true; },
         Touched, false},
        {"a leader on raised ground",
         [](FMeetingField& f, FFieldActorScript&)
         { f.Leader().SetFloorAttribute(FloorAttributeBits::Raised); },
         Touched, false},
        {"without an actor record", [](FMeetingField& f, FFieldActorScript&) { f.State().Actors.resize(2); },
         Touched, false, true},
        // A box 40 by 4 half extents around (60, 0): the leader's point (4, 0) lies on its edge.
        {"a box that holds the point",
         [](FMeetingField&, FFieldActorScript& a)
         {
             a.SetControlFlags(a.ControlFlags() | BoxShaped);
             a.SetPosition(0, Fixed(44));
             a.SetCollisionSize(0, 40);
             a.SetCollisionSize(2, 4);
         },
         Touched, true},
        {"a box that does not",
         [](FMeetingField&, FFieldActorScript& a)
         {
             a.SetControlFlags(a.ControlFlags() | BoxShaped);
             a.SetPosition(0, Fixed(45));
             a.SetCollisionSize(0, 40);
             a.SetCollisionSize(2, 4);
         },
         0, false},
    };
    for (const FCase& c : cases)
    {
        FMeetingField field;
        field.SwitchPlatformOff();
        FFieldActorScript& actor = field.PlaceActor(20, 0);
        actor.SetStatusFlags(actor.StatusFlags() | Touched | LeaderOver | LeaderStays);
        c.Set(field, actor);
        field.Leader().SetMoveStep(0, Fixed(4));
        ASSERT_FALSE(field.State().CheckMeetings()) << c.Name;
        EXPECT_EQ(actor.StatusFlags() & (Touched | OnOrAbove), c.Bits) << c.Name;
        EXPECT_EQ(actor.PushCounter(), c.Pushed ? 2 : 0) << c.Name;
        EXPECT_EQ(field.Leader().MoveStep(0), c.Pushed ? 0 : Fixed(4)) << c.Name;
        EXPECT_EQ(actor.StatusFlags() & (LeaderOver | LeaderStays),
                  c.Untouched ? LeaderOver | LeaderStays : 0u)
            << c.Name;
    }
}

TEST(FieldMeetingsTest, StandingOnTwoActorsTakesTheLastAndTheNearestSurfaceBelow)
{
    // The platform (actor 1) stood on and actor 2 below the leader's feet: actor 2 is marked as under
    // the leader, and the platform's surface, the nearer, stays the one stood on.
    FMeetingField field;
    FFieldActorScript& leader = field.Leader();
    FFieldActorScript& actor = field.PlaceActor(20, 0);
    actor.SetPosition(1, Fixed(54)); // top at 54 - 96 = -42
    actor.SetMoveStep(0, Fixed(5));
    field.Script(1).SetMoveStep(0, Fixed(3));
    field.PlaceLeader(-45, Fixed(16)); // 5 into the platform at -50, 3 above the actor's top
    ASSERT_FALSE(field.State().CheckMeetings());
    EXPECT_EQ(leader.PlatformActor(), 1);
    EXPECT_EQ(actor.StatusFlags() & (Touched | OnOrAbove), Touched | OnOrAbove);
    EXPECT_EQ(leader.GlideVelocity(0), Fixed(3));
    EXPECT_EQ(leader.Position(1), Fixed(-50));

    // Both stood on: the later in index order is the one.
    FMeetingField second;
    FFieldActorScript& under = second.PlaceActor(20, 0);
    under.SetPosition(1, Fixed(40)); // top at -56: the feet at -45 are 11 into it
    under.SetMoveStep(0, Fixed(5));
    second.PlaceLeader(-45, Fixed(16));
    ASSERT_FALSE(second.State().CheckMeetings());
    EXPECT_EQ(second.Leader().PlatformActor(), 2);
    EXPECT_EQ(second.Leader().GlideVelocity(0), Fixed(5));
    EXPECT_EQ(second.Leader().Position(1), Fixed(-56));
    EXPECT_EQ(second.Script(1).StatusFlags() & LeaderNewlyOn, 0u);
    EXPECT_EQ(under.StatusFlags() & LeaderNewlyOn, LeaderNewlyOn);
}

TEST(FieldMeetingsTest, AHeldLeaderSpriteHaltsTheLeader)
{
    struct FCase
    {
        std::uint32_t RunBits;
        bool Halted;
    };
    const FCase cases[] = {{SpriteStepFlags::Stopped, true},
                           {SpriteStepFlags::Running, false},
                           {SpriteStepFlags::Stopped | SpriteStepFlags::Running, false},
                           {0, false}};
    for (const FCase& c : cases)
    {
        FMeetingField field;
        field.SwitchPlatformOff();
        field.LeaderSprite->StepFlags = c.RunBits;
        field.Leader().SetControlFlags(field.Leader().ControlFlags() | ActionRequest);
        ASSERT_FALSE(field.State().CheckMeetings());
        EXPECT_EQ(field.State().LeaderSpriteHalted, c.Halted) << c.RunBits;
        EXPECT_EQ(field.Leader().ControlFlags() & ActionRequest, c.Halted ? 0u : ActionRequest) << c.RunBits;
    }
}

// --- Random encounters ---------------------------------------------------------------------------------

// The console's seed after n steps.
std::uint32_t SeedAfter(std::uint32_t seed, std::int32_t steps)
{
    for (std::int32_t i = 0; i < steps; ++i)
        (void)AdvanceRandomSeed(seed);
    return seed;
}

// A field entered, walking through an encounter period of 10 steps with 5 left and one tick 1 step
// away, seed 0x3039 (its next draw is 21,468: 0x3039 x 1,103,515,245 + 12,345 = 0xD3DC167E).
struct FEncounterField
{
    FEncounterField() : Field({}, 1)
    {
        Field.WithSeed(0x3039);
        FFieldState& state = *Field.State;
        state.Entered = true;
        state.Encounter.Period = 10;
        state.Encounter.Count = 1;
        state.Encounter.Countdown = 5;
        state.Encounter.Ticks.fill(-1);
        state.Encounter.Ticks[0] = 1;
    }
    FFieldState& State() { return *Field.State; }
    bool Step() { return Field.State->StepEncounters(Field.State->ActorScripts[0]); }
    // The field's music attached, loading a song or not.
    void WithMusic(bool loading)
    {
        Music.Pending = loading;
        Field.State->SoundPlayer = &Music;
    }

    Support::FFieldStateFixture Field;
    Support::FRecordingFieldMusic Music;
};

TEST(FieldEncountersTest, NoStepCountsWithoutEncountersOrWhileTheFieldIsBusy)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FEncounterField&)> Set;
    };
    const std::vector<FCase> cases = {
        {"period 0", [](FEncounterField& f) { f.State().Encounter.Period = 0; }},
        {"setting none", [](FEncounterField& f) { f.State().EncounterSetting = 0; }},
        {"a switch pending", [](FEncounterField& f) { f.State().MapChangePending = 1; }},
        {"leaving for another program", [](FEncounterField& f) { f.State().StopScripts[1] = 1; }},
        {"a map change requested", [](FEncounterField& f) { f.State().StopScripts[2] = 1; }},
        {"the player locked", [](FEncounterField& f) { f.State().PlayerLock = -1; }},
        {"not entered yet", [](FEncounterField& f) { f.State().Entered = false; }},
        {"the music loading a song", [](FEncounterField& f) { f.WithMusic(true); }},
        {"no seed either",
         [](FEncounterField& f)
         {
             f.State().Encounter.Period = 0;
             f.State().RandomSeed = nullptr;
         }},
    };
    for (const FCase& c : cases)
    {
        FEncounterField field;
        c.Set(field);
        const FFieldEncounters before = field.State().Encounter;
        EXPECT_TRUE(field.Step()) << c.Name;
        EXPECT_EQ(field.State().Encounter, before) << c.Name;
        EXPECT_EQ(field.Field.Seed, 0x3039u) << c.Name;
        EXPECT_EQ(field.State().BattleIsRandom, 0) << c.Name;
    }
    // Steps that do count, and the one without a seed.
    FEncounterField stopped;
    stopped.State().StopScripts[0] = 1;
    stopped.State().PlayerLock = 1;
    stopped.WithMusic(false);
    EXPECT_TRUE(stopped.Step());
    EXPECT_EQ(stopped.State().Encounter.Countdown, 4);
    EXPECT_EQ(stopped.Music.Calls.size(), 1u) << "the music is asked whether it loads a song";
    FEncounterField seedless;
    seedless.State().RandomSeed = nullptr;
    EXPECT_FALSE(seedless.Step());
}

TEST(FieldEncountersTest, ADueTickDrawsTheGroupFromTheLast)
{
    struct FCase
    {
        const char* Name;
        std::array<std::uint8_t, 16> Weights;
        std::uint32_t Seed;
        std::optional<std::uint8_t> Battle;
    };
    // Seed 0x3039 draws 21,468; seed 0 draws 0 (0 x 1,103,515,245 + 12,345 = 0x3039, bits 16-30 = 0).
    const FCase cases[] = {
        // Total 15: l = 16 x 21,468 >> 15 = 10. Group 7 starts at 10, not below it; group 3 at 0.
        {"a start equal to l is passed", {0, 0, 0, 10, 0, 0, 0, 5}, 0x3039, 3},
        // Starts 0, 1 (group 3) and 9 (group 7), total 15: 9 < 10 takes group 7.
        {"the last whose start is below l", {1, 0, 0, 8, 0, 0, 0, 6}, 0x3039, 7},
        // Total 4080: l = 4081 x 21,468 >> 15 = 2,673; group 10 starts at 2,550.
        {"all weights full",
         {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
         0x3039,
         10},
        {"a draw of 0 starts none", {0, 0, 0, 10, 0, 0, 0, 5}, 0, std::nullopt},
        {"all weights 0", {}, 0x3039, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        FEncounterField field;
        field.Field.Seed = c.Seed;
        field.State().EncounterWeights = c.Weights;
        field.State().Encounter.Ticks[1] = 1; // a second tick due in the same step is not served
        field.State().Encounter.Ticks[2] = 3;
        EXPECT_TRUE(field.Step()) << c.Name;
        EXPECT_EQ(field.Field.Seed, SeedAfter(c.Seed, 1)) << c.Name << ": one draw";
        EXPECT_EQ(field.State().Encounter.Countdown, 4) << c.Name;
        EXPECT_EQ(field.State().Encounter.Ticks[0], -1) << c.Name << ": the tick is spent";
        EXPECT_EQ(field.State().Encounter.Ticks[1], 0) << c.Name;
        EXPECT_EQ(field.State().Encounter.Ticks[2], 2) << c.Name;
        EXPECT_EQ(field.State().Encounter.Ticks[3], -1) << c.Name;
        EXPECT_EQ(field.State().BattleIsRandom, c.Battle ? 1 : 0) << c.Name;
        EXPECT_EQ(field.State().MapChangePending, c.Battle ? 1 : 0) << c.Name;
        EXPECT_EQ(field.State().BattleNumber, c.Battle.value_or(0)) << c.Name;
        if (!c.Battle)
        {
            // The next step counts the unserved tick down to -1: it is lost, and nothing is drawn.
            EXPECT_TRUE(field.Step()) << c.Name;
            EXPECT_EQ(field.State().Encounter.Ticks[1], -1) << c.Name;
            EXPECT_EQ(field.State().Encounter.Ticks[2], 1) << c.Name;
            EXPECT_EQ(field.Field.Seed, SeedAfter(c.Seed, 1)) << c.Name;
        }
    }
}

TEST(FieldEncountersTest, TheLastStepOfAPeriodDrawsTheNext)
{
    // Countdown 1 reaches 0: period 8, count 3, setting original from seed 0 draws r = 0, 5, 2 (draws 0,
    // 21,468, 9,988 of the seeds 0x3039, 0xD3DC167E, 0xA70427DF; r = draw x 9 >> 15), ticks 1, 6, 3;
    // this step counts them down to 0, 5, 2, and the first is due at once: the fourth draw, 22,117, gives
    // l = 16 x 22,117 >> 15 = 10 over weights 10 (group 3) and 5 (group 7).
    FEncounterField field;
    field.Field.Seed = 0;
    FFieldState& state = field.State();
    state.Encounter.Period = 8;
    state.Encounter.Count = 3;
    state.Encounter.Countdown = 1;
    state.EncounterWeights = {0, 0, 0, 10, 0, 0, 0, 5};
    EXPECT_TRUE(field.Step());
    EXPECT_EQ(state.Encounter.Countdown, 8);
    EXPECT_EQ(state.Encounter.Ticks[0], -1);
    EXPECT_EQ(state.Encounter.Ticks[1], 5);
    EXPECT_EQ(state.Encounter.Ticks[2], 2);
    EXPECT_EQ(state.Encounter.Ticks[3], -1);
    EXPECT_EQ(state.BattleNumber, 3);
    EXPECT_EQ(field.Field.Seed, 0xD6651C2Cu);

    // A period that cannot be drawn is the step's false answer.
    FEncounterField full;
    full.State().Encounter.Period = 2;
    full.State().Encounter.Count = 10;
    full.State().Encounter.Countdown = 1;
    EXPECT_FALSE(full.Step());
}

TEST(FieldEncountersTest, ThePeriodsTicksAreDrawnDistinctWithinItsBounds)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Setting;
        std::int32_t Period;
        std::int32_t Count;
        bool Drawn;
        std::int32_t Countdown;
        std::int32_t PeriodAfter;
        std::vector<std::int16_t> Ticks; // the first ticks; empty: not looked at
        std::int32_t Draws;
    };
    // Draws from seed 0: 0, 21,468, 9,988, 22,117, 3,498, 16,927, ...
    const std::vector<FCase> cases = {
        // r = draw x 9 >> 15: 0, 5, 2.
        {"original", 3, 8, 3, true, 8, 8, {1, 6, 3, -1}, 3},
        // r: 0, 5, 2, 6, 0 (held already), 4.
        {"a draw held already is drawn again", 3, 8, 5, true, 8, 8, {1, 6, 3, 7, 5, -1}, 6},
        {"count 0 ends the encounters", 3, 8, 0, true, 8, 0, {}, 0},
        // Half of 4 is 2, raised to count - 1 = 3; r = draw x 4 >> 15 until all of 0 to 3 are held: 0, 2,
        // 1, then 2, 0, 2, 1, 2, 2, 0, 1 and the twelfth, 0x69ACC4C4's 27,052, gives 3.
        {"double raised to count - 1", 4, 4, 4, true, 3, 4, {1, 3, 2, 4, -1}, 12},
        // Half of 1 is 0, at least 1; the raise stops at the period: 1 - so three ticks in 1 to 2 cannot be
        // drawn.
        {"double with period 1 and count 3", 4, 1, 3, false, 1, 1, {}, EncounterDrawLimit},
        {"three ticks in a period of 2", 3, 2, 3, true, 2, 2, {}, -1},
        {"ten ticks in a period of 2", 3, 2, 10, false, 2, 2, {}, EncounterDrawLimit},
        {"quarter", 1, 100, 1, true, 400, 100, {1, -1}, 1},
        {"quarter held at 65,533", 1, 20000, 1, true, 65533, 20000, {1, -1}, 1},
        {"half of a period above 65,533 stays at the period", 2, 100000, 1, true, 100000, 100000, {1, -1}, 1},
        {"none leaves the period", 0, 8, 1, true, 8, 8, {1, -1}, 1},
        // A save's count past the 32 ticks: 32 are held.
        {"a count of 40", 3, 100, 40, true, 100, 100, {}, -1},
        {"a negative count holds none", 3, 8, -3, true, 8, 8, {-1}, 0},
    };
    for (const FCase& c : cases)
    {
        FFieldEncounters schedule;
        schedule.Period = c.Period;
        schedule.Count = c.Count;
        schedule.Ticks.fill(7);
        std::uint32_t seed = 0;
        EXPECT_EQ(ScheduleEncounterPeriod(schedule, seed, c.Setting), c.Drawn) << c.Name;
        EXPECT_EQ(schedule.Countdown, c.Countdown) << c.Name;
        EXPECT_EQ(schedule.Period, c.PeriodAfter) << c.Name;
        EXPECT_EQ(schedule.Count, c.Count) << c.Name;
        for (std::size_t k = 0; k < c.Ticks.size(); ++k)
            EXPECT_EQ(schedule.Ticks[k], c.Ticks[k]) << c.Name << " tick " << k;
        if (c.Draws >= 0)
        {
            EXPECT_EQ(seed, SeedAfter(0, c.Draws)) << c.Name;
        }
        if (c.Drawn && c.Count > 0)
        {
            // Distinct, from 1 to the countdown + 1, and the rest free.
            const std::size_t held = static_cast<std::size_t>(std::min(c.Count, 32));
            std::set<std::int16_t> ticks(schedule.Ticks.begin(),
                                         schedule.Ticks.begin() + static_cast<std::ptrdiff_t>(held));
            EXPECT_EQ(ticks.size(), held) << c.Name;
            EXPECT_GE(*ticks.begin(), 1) << c.Name;
            EXPECT_LE(*ticks.rbegin(), c.Countdown + 1) << c.Name;
            EXPECT_TRUE(std::all_of(schedule.Ticks.begin() + static_cast<std::ptrdiff_t>(held),
                                    schedule.Ticks.end(), [](std::int16_t t) { return t == -1; }))
                << c.Name;
        }
        if (c.Count == 0)
        {
            EXPECT_EQ(schedule.Ticks[0], 7) << c.Name << ": the ticks stay";
        }
    }
}

TEST(FieldEncountersTest, SetEncounterRateCapsTheCountAndRaisesFault10WhenThePeriodCannotBeDrawn)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Period;
        std::uint16_t Count;
        bool Seed;
        std::int32_t Stored;
        bool Faults;
    };
    const FCase cases[] = {
        {"a count above 32", 100, 40, true, 32, false},
        {"a count of 3", 100, 3, true, 3, false},
        {"an impossible count", 2, 10, true, 10, true},
        {"no seed", 100, 3, false, 3, true},
    };
    for (const FCase& c : cases)
    {
        // SetEncounterRate with immediate operands (bit 15 set), then Hang.
        const FBytes code = {0xF7,
                             static_cast<std::uint8_t>(c.Period & 0xFF),
                             static_cast<std::uint8_t>(0x80 | (c.Period >> 8)),
                             static_cast<std::uint8_t>(c.Count & 0xFF),
                             static_cast<std::uint8_t>(0x80 | (c.Count >> 8)),
                             0xD1};
        Support::FFieldStateFixture field(1, code, {});
        if (c.Seed)
            field.WithSeed(0);
        FFieldState& state = *field.State;
        state.CurrentScript = &state.ActorScripts[0];
        state.CurrentScript->SetPc(0);
        FieldScript::SetEncounterRate(state);
        EXPECT_EQ(state.Encounter.Period, c.Period) << c.Name;
        EXPECT_EQ(state.Encounter.Count, c.Stored) << c.Name;
        if (c.Faults)
        {
            EXPECT_EQ(state.Fault, (FFieldScriptFault{10, c.Stored})) << c.Name;
            EXPECT_EQ(state.CurrentScript->Pc(), 0) << c.Name;
        }
        else
        {
            EXPECT_FALSE(state.Fault.IsSet()) << c.Name;
            EXPECT_EQ(state.CurrentScript->Pc(), 5) << c.Name;
            EXPECT_EQ(state.Encounter.Countdown, 100) << c.Name;
            const auto held = std::count_if(state.Encounter.Ticks.begin(), state.Encounter.Ticks.end(),
                                            [](std::int16_t t) { return t != -1; });
            EXPECT_EQ(held, c.Stored) << c.Name;
        }
    }
}

TEST(FieldEncountersTest, ASnapshotsEncounterCountIsHeldTo0To32)
{
    struct FCase
    {
        std::int32_t Written;
        std::int32_t Read;
    };
    const FCase cases[] = {{40, 32}, {33, 32}, {32, 32}, {0, 0}, {-3, 0}, {0x7FFFFFFF, 32}};
    for (const FCase& c : cases)
    {
        FFieldSnapshot snapshot;
        snapshot.Encounter.Count = c.Written;
        FStateWriter writer;
        WriteFieldSnapshot(writer, snapshot);
        const FBytes bytes = writer.Written();
        FFieldSnapshot read;
        FStateReader reader(bytes);
        ReadFieldSnapshot(reader, read);
        EXPECT_TRUE(reader.AtEnd() && !reader.Failed()) << c.Written;
        EXPECT_EQ(read.Encounter.Count, c.Read) << c.Written;

        // Scheduled from the snapshot's schedule, the ticks stay inside their 32.
        read.Encounter.Period = 100;
        std::uint32_t seed = 0;
        EXPECT_TRUE(ScheduleEncounterPeriod(read.Encounter, seed, 3)) << c.Written;
    }
}

} // namespace
} // namespace Varnoth
