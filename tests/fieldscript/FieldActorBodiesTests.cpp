/*
 * Checks how an actor gets a body and a place on the floor. A body is asked for through
 * SetActorModel, which turns the actor's script state and record into a sprite request; the fake
 * model system keeps that request for the tests to compare. Placement then looks up the walkmesh
 * layer under a point and writes the result to the script, the record and the sprite, so the three
 * have to agree. Scripts and records are parallel arrays indexed by actor, and a failed call
 * reports through the state's one fault. The walkmesh has to be attached before an actor is
 * placed.
 */
#include "core/fieldscript/FieldActorBodies.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/WalkmeshWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Two actors over no bytecode, with the fake actor model system.
struct FBodies
{
    FBodies() : Field(2, {}, {}) { Field.WithModels(); }
    FFieldState& State() { return *Field.State; }
    // The references from here and from Record() point into the state's arrays. Take them again
    // after an array is resized, as one of the fault cases does.
    FFieldActorScript& Script(std::size_t actor) { return Field.State->ActorScripts[actor]; }
    FFieldActor& Record(std::size_t actor) { return Field.State->Actors[actor]; }

    Support::FFieldStateFixture Field;
};

TEST(FieldActorBodiesTest, SetActorModelAsksForTheBodyAndKeepsTheRequest)
{
    FBodies bodies;
    FFieldState& state = bodies.State();
    FFieldActorScript& script = bodies.Script(1);
    // Positions are fixed point with 16 fraction bits, so this is 10.5. The request must carry the
    // fraction, while the record gets only the whole 10.
    script.SetPosition(0, (10 << 16) | 0x8000);
    script.SetPosition(1, -(3 << 16));
    script.SetPosition(2, 0x7FFF0000);
    // The height is wider than 16 bits on purpose: the request's floor is its low half, 0x2345. It
    // must be read before the record's position is replaced, or the floor would come from the new
    // height of -3.
    bodies.Record(1).Position = {0, 0x12345, 0};
    state.Screen.FogOn = 1;
    bodies.Field.Models.Height = 30;
    ASSERT_TRUE(state.SetActorModel(1, 0, 0x105, 0x13, 0x9A, 0));
    // An assertion, because the first request is read below and would not exist otherwise.
    ASSERT_EQ(bodies.Field.Models.Requests.size(), 1u);
    FActorSpriteRequest expected;
    expected.Actor = 1;
    expected.Kind = 0;
    expected.File = 0x105;
    expected.Palette = 0x13;
    expected.NoStart = 0;
    expected.Position = {(10 << 16) | 0x8000, -(3 << 16), 0x7FFF0000};
    expected.Floor = 0x2345;
    expected.Fog = 1;
    expected.KeepFall = 0;
    EXPECT_EQ(bodies.Field.Models.Requests[0], expected);
    EXPECT_EQ(script.BodyKind(), 0);
    EXPECT_EQ(script.BodyFlags(), 0x03);
    EXPECT_EQ(script.BodyValue(), 0x9A);
    // The script keeps the low byte of file 0x105, while the request carries the number whole.
    EXPECT_EQ(script.BodyFileOrSlot(), 0x05);
    EXPECT_EQ(script.CollisionSize(1), 60); // twice the sprite's height
    EXPECT_EQ(bodies.Record(1).Position, (FLongVector{10, -3, 0x7FFF}));
    EXPECT_EQ(bodies.Record(1).DrawnPosition, (FLongVector{10, -3, 0x7FFF}));
    // Goes up once for a body that was given. The fault cases below expect it to stay at 0.
    EXPECT_EQ(state.ModelChangeCount, 1);
    EXPECT_FALSE(state.Fault.IsSet());
}

// The collision height depends on the kind: 64 for kinds 1 and 2, twice the sprite's height for
// kind 0 (2 x 40 = 80), and unchanged when the state was resumed. The animation restarts only when
// the fake's EndsAtOnce is set and NoStart is 0.
TEST(FieldActorBodiesTest, SetActorModelsCollisionHeightAndAnimation)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        bool Resumed;
        bool EndsAtOnce;
        std::uint8_t NoStart;
        std::uint16_t Height;
        bool Restarts;
    };
    const FCase cases[] = {
        {"a party sprite is 64 high, whatever its size", 1, false, false, 0, 64, false},
        {"a copy of a party sprite", 2, false, false, 0, 64, false},
        {"a map sprite", 0, false, true, 0, 80, true},
        {"not started: no restart", 0, false, true, 1, 80, false},
        {"a state brought back keeps its height", 1, true, true, 0, 11, true},
    };
    for (const FCase& c : cases)
    {
        FBodies bodies;
        bodies.Field.Models.Height = 40;
        bodies.Field.Models.EndsAtOnce = c.EndsAtOnce;
        bodies.State().Resumed = c.Resumed;
        // 11 is neither 64 nor 80, so a height that was kept can't be taken for one that was
        // worked out.
        bodies.Script(0).SetCollisionSize(1, 11);
        bodies.Script(0).SetAnimation(3);
        ASSERT_TRUE(bodies.State().SetActorModel(0, c.Kind, 1, 0, 0x80, c.NoStart)) << c.Name;
        EXPECT_EQ(bodies.Field.Models.Requests[0].KeepFall, c.Resumed ? 1 : 0) << c.Name;
        EXPECT_EQ(bodies.Script(0).CollisionSize(1), c.Height) << c.Name;
        EXPECT_EQ((bodies.Script(0).StatusFlags() & ActorRestartAnimationFlag) != 0, c.Restarts) << c.Name;
        // A restart replaces the animation number with 255 as well as setting the flag; otherwise
        // the 3 set above stays.
        EXPECT_EQ(bodies.Script(0).Animation(), c.Restarts ? 255 : 3) << c.Name;
    }
}

// Each refusal must return false, set the right fault and leave the change count alone.
TEST(FieldActorBodiesTest, SetActorModelsFaults)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FBodies&)> Arrange;
        std::int32_t Actor;
        FFieldScriptFault Fault;
    };
    // A fault is its kind and its argument. The argument is the actor, except for kind 14, where
    // it is the file number 7 from the call below.
    const FCase cases[] = {
        {"no actor model system", [](FBodies& b) { b.State().ActorModels = nullptr; }, 1, {13, 1}},
        {"no body for the file", [](FBodies& b) { b.Field.Models.Refuse = true; }, 1, {14, 7}},
        // The console left the range to its callers.
        {"an actor without a script state", [](FBodies&) {}, 2, {3, 2}},
        {"an actor without a record", [](FBodies& b) { b.State().Actors.resize(1); }, 1, {3, 1}},
    };
    for (const FCase& c : cases)
    {
        FBodies bodies;
        c.Arrange(bodies);
        EXPECT_FALSE(bodies.State().SetActorModel(c.Actor, 0, 7, 0, 0x80, 0)) << c.Name;
        EXPECT_EQ(bodies.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(bodies.State().ModelChangeCount, 0) << c.Name;
    }
}

TEST(FieldActorBodiesTest, TheDefaultBodyAndTheCopiedPosition)
{
    FBodies bodies;
    FFieldState& state = bodies.State();
    state.CurrentActor = 1;
    state.CurrentScript = &bodies.Script(1);
    bodies.Script(1).SetPosition(0, 5 << 16);
    // One unit below -20, so the integer part is -21. Cutting toward zero would give -20 and put
    // the record and floor one unit off the script.
    bodies.Script(1).SetPosition(1, -(20 << 16) - 1); // the integer part rounds toward minus infinity
    bodies.Script(1).SetPosition(2, 7 << 16);
    // Asking for the sprite of an actor without a body gives null and also sets a fault with the
    // actor's number.
    EXPECT_EQ(state.CurrentActorSprite(), nullptr);
    EXPECT_EQ(state.Fault, (FFieldScriptFault{23, 1}));
    // The fault stays set until cleared, and would otherwise carry over into the calls that
    // follow.
    state.Fault.Clear();

    // Takes no actor: it works on the current one, which is why CurrentActor and CurrentScript are
    // set above.
    ASSERT_TRUE(state.GiveDefaultModel());
    const FActorSpriteRequest& request = bodies.Field.Models.Requests.at(0);
    EXPECT_EQ(request.Kind, 0);
    EXPECT_EQ(request.File, 0);
    EXPECT_EQ(request.NoStart, 1);
    EXPECT_EQ(bodies.Script(1).BodyValue(), 0x80);
    EXPECT_EQ(bodies.Record(1).Position, (FLongVector{5, -21, 7}));
    EXPECT_EQ(bodies.Record(1).DrawnPosition, (FLongVector{5, -21, 7}));
    EXPECT_EQ(bodies.Script(1).FloorHeight(), -21);
    EXPECT_EQ(bodies.Script(1).ControlFlags() & ActorHasBodyFlag, ActorHasBodyFlag);
    EXPECT_EQ(bodies.Script(1).StatusFlags() & ActorDefaultBodyFlag, ActorDefaultBodyFlag);
    FSprite* sprite = state.CurrentActorSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->X, 5 << 16);
    // The sprite keeps the fraction that the record and the floor height drop, so the two differ
    // slightly: -20 and a bit against -21.
    EXPECT_EQ(sprite->Y, -(20 << 16) - 1);
    EXPECT_EQ(sprite->Floor, -21);
    EXPECT_EQ(sprite->SpeedY, 0);

    // Starting from all ones shows which bits are cleared: 0xFFFF less 0xF27F is 0x0D80.
    bodies.Record(1).Flags = 0xFFFF;
    state.PrepareActorBody();
    EXPECT_EQ(bodies.Record(1).Flags, 0xF27F);
}

// The slots are searched from the first, and the first match wins: character 5 in {5, 6, 5} is in
// slot 0. The test for an empty slot comes before the comparison, so looking for 255 gives -1 and
// not the first empty slot.
TEST(FieldActorBodiesTest, PartySlotOfCharacter)
{
    struct FCase
    {
        std::array<std::uint8_t, 3> Party;
        std::uint8_t Character;
        std::int32_t Slot;
    };
    const FCase cases[] = {
        {{5, 255, 7}, 7, -1}, // the empty slot ends the search
        {{5, 255, 7}, 5, 0},        {{5, 6, 7}, 7, 2}, {{5, 6, 7}, 8, -1},
        {{255, 255, 255}, 255, -1}, {{5, 6, 5}, 5, 0},
    };
    for (const FCase& c : cases)
    {
        FBodies bodies;
        bodies.State().PartyCharacters = c.Party;
        EXPECT_EQ(bodies.State().PartySlotOfCharacter(c.Character), c.Slot) << int{c.Character};
    }
}

TEST(FieldActorBodiesTest, TheFloorAttributeUnderAnActor)
{
    FWalkmesh walkmesh = Support::MakeStackedWalkmesh(2);
    walkmesh.Layers[1].Triangles[1].Attribute = 9; // past the two attribute words
    struct FCase
    {
        const char* Name;
        std::int16_t Layer;
        std::int16_t Triangle;
        std::uint32_t Status;
        // Empty means there is no floor to ask about. That differs from 0, which is the answer for
        // a floor that is switched off.
        std::optional<std::uint32_t> Attribute;
    };
    // Layer n is switched off by status bit 3 + n, so layer 1 answers to bit 4 and ignores bit 3.
    // The range is checked before the bit: layer 4 with 0xFF gives no attribute rather than 0,
    // although bit 7 is set.
    const FCase cases[] = {
        {"layer 1's first triangle", 1, 0, 0, 0x101},
        {"the floor of layer 1 off", 1, 0, 1u << 4, 0},
        {"the floor of layer 0 off does not matter", 1, 0, 1u << 3, 0x101},
        {"a layer the walkmesh lacks", 2, 0, 0, std::nullopt},
        {"a layer past 3, even off", 4, 0, 0xFF, std::nullopt},
        {"a negative layer", -1, 0, 0, std::nullopt},
        {"no triangle", 0, -1, 0, std::nullopt},
        {"a triangle past the layer", 0, 2, 0, std::nullopt},
        {"an attribute index past the words", 1, 1, 0, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        FFieldActorScript script;
        script.SetLayer(c.Layer);
        script.SetFloorTriangles(c.Layer, c.Triangle);
        script.SetStatusFlags(c.Status);
        EXPECT_EQ(GetActorFloorAttribute(script, walkmesh), c.Attribute) << c.Name;
    }
}

// Places actor 1 at (900, -900) and checks what is written, what is reset and what a refusal
// leaves alone.
TEST(FieldActorBodiesTest, PlacementOnWalkmeshesOfOneToFourLayers)
{
    struct FCase
    {
        const char* Name;
        std::size_t Layers;
        std::int16_t Layer;
        // Lifts the check against the walkmesh's own layer count, but not the limit of 0 to 3.
        // Layer 3 of two is then placed on a zero floor, while layer 4 still faults.
        bool AnyLayer;
        std::uint8_t Fault;      // 0: placed
        std::int16_t Height;     // when placed
        std::uint32_t Attribute; // when placed
    };
    // Layer i of the stacked walkmesh is at -100 - 200 i, with attribute word 0x100 + i.
    const FCase cases[] = {
        {"one layer: its only layer is searched", 1, 0, false, 0, -100, 0x100},
        {"two layers, the upper", 2, 1, false, 0, -300, 0x101},
        {"two layers, layer 2 without anyLayer", 2, 2, false, 29, 0, 0},
        // The console read a hit it had never written; here it is the all-zero floor.
        {"two layers, layer 3 with anyLayer", 2, 3, true, 0, 0, 0},
        {"four layers, the last", 4, 3, false, 0, -700, 0x103},
        {"four layers, layer 4", 4, 4, true, 7, 0, 0},
        {"a negative layer", 4, -1, true, 7, 0, 0},
    };
    for (const FCase& c : cases)
    {
        FBodies bodies;
        bodies.Field.WithWalkmesh(Support::MakeStackedWalkmesh(c.Layers));
        FFieldState& state = bodies.State();
        FFieldActorScript& script = bodies.Script(1);
        FFieldActor& record = bodies.Record(1);
        script.SetLayer(c.Layer);
        script.SetControlFlags(ActorGlideStepFlag);
        for (std::int32_t axis = 0; axis < 3; ++axis)
        {
            // The values from 11 to 17 are all different from 0, so each reset shows, and so does
            // the one value that is kept: the walk start on axis 1.
            script.SetMoveStep(axis, 11);
            script.SetGlideVelocity(axis, 12);
            script.SetWalkStart(axis, 13);
            script.SetPosition(axis, 0x50000);
        }
        script.SetInteractOffset(0, 14);
        script.SetInteractOffset(1, 15);
        script.SetGlideHeight(16);
        script.SetWanderCounter(17);
        record.Position = {1, 2, 3};
        // The body comes first so that there is a sprite for the placement to move. This call also
        // copies the script's position into the record, turning {1, 2, 3} into {5, 5, 5}.
        ASSERT_TRUE(state.SetActorModel(1, 0, 0, 0, 0x80, 1));
        const bool placed = state.PlaceActorAt(1, 900, -900, c.AnyLayer);
        EXPECT_EQ(placed, c.Fault == 0) << c.Name;
        EXPECT_EQ(state.Fault.Kind, c.Fault) << c.Name;
        if (!placed)
        {
            // The argument is the layer that was asked for, not the actor.
            EXPECT_EQ(state.Fault.Argument, c.Layer) << c.Name;
            // Still the position from SetActorModel: a refused placement writes neither the record
            // nor the script's position.
            EXPECT_EQ(record.Position, (FLongVector{5, 5, 5})) << c.Name;
            EXPECT_EQ(script.Position(0), 0x50000) << c.Name;
            continue;
        }
        EXPECT_EQ(script.FloorAttribute(), c.Attribute) << c.Name;
        EXPECT_EQ(script.FloorHeight(), c.Height) << c.Name;
        EXPECT_EQ(record.Position, (FLongVector{900, c.Height, -900})) << c.Name;
        EXPECT_EQ(record.DrawnPosition, (FLongVector{900, c.Height, -900})) << c.Name;
        EXPECT_EQ(script.Position(0), 900 * 65536) << c.Name;
        EXPECT_EQ(script.Position(1), c.Height * 65536) << c.Name;
        EXPECT_EQ(script.Position(2), -900 * 65536) << c.Name;
        // Only the zero floor has height 0 in these cases, so the height tells whether a real
        // triangle was hit. The zero floor's normal is zero as well.
        EXPECT_EQ(script.FloorNormal(1) > 0, c.Height != 0) << c.Name;
        // (900, -900) is in each layer's first triangle.
        for (std::size_t layer = 0; layer < c.Layers; ++layer)
            EXPECT_EQ(script.FloorTriangles(static_cast<std::int32_t>(layer)), 0) << c.Name << " " << layer;
        // The whole word is compared, so the glide flag set above has to be gone and not merely
        // joined by the floor flag.
        EXPECT_EQ(script.ControlFlags(), ActorOnFloorFlag) << c.Name;
        for (std::int32_t axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(script.MoveStep(axis), 0) << c.Name;
            EXPECT_EQ(script.GlideVelocity(axis), 0) << c.Name;
        }
        EXPECT_EQ(script.WalkStart(0), 0) << c.Name;
        // The walk start is cleared on axes 0 and 2 only; the vertical one keeps its 13.
        EXPECT_EQ(script.WalkStart(1), 13) << c.Name;
        EXPECT_EQ(script.WalkStart(2), 0) << c.Name;
        EXPECT_EQ(script.InteractOffset(0), 0) << c.Name;
        EXPECT_EQ(script.InteractOffset(1), 0) << c.Name;
        EXPECT_EQ(script.GlideHeight(), 0) << c.Name;
        EXPECT_EQ(script.WanderCounter(), 0) << c.Name;
        const FSprite* sprite = state.ActorSprite(1);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->Y, c.Height * 65536) << c.Name;
        EXPECT_EQ(sprite->Floor, c.Height) << c.Name;
    }
}

// Kind 7 carries the actor's layer, and kind 3 carries the actor. In the first case that tells
// them apart: actor 0 on layer 2 gives 7 with 2.
TEST(FieldActorBodiesTest, PlacementFaults)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FBodies&)> Arrange;
        std::int32_t Actor;
        FFieldScriptFault Fault;
    };
    const FCase cases[] = {
        {"no walkmesh", [](FBodies& b) { b.Script(0).SetLayer(2); }, 0, {7, 2}},
        {"an actor without a script state",
         [](FBodies& b) { b.Field.WithWalkmesh(Support::MakeStackedWalkmesh(1)); },
         5,
         {3, 5}},
        {"a triangle whose attribute word the walkmesh lacks",
         [](FBodies& b)
         {
             FWalkmesh walkmesh = Support::MakeStackedWalkmesh(1);
             // The triangle is still found, but its attribute index points past the now empty
             // list. That has to be a fault and not a read beyond the end.
             walkmesh.Attributes.clear();
             b.Field.WithWalkmesh(walkmesh);
         },
         0,
         {7, 0}},
    };
    for (const FCase& c : cases)
    {
        FBodies bodies;
        c.Arrange(bodies);
        EXPECT_FALSE(bodies.State().PlaceActorAt(c.Actor, 0, 0, false)) << c.Name;
        EXPECT_EQ(bodies.State().Fault, c.Fault) << c.Name;
    }
    // The current actor's placement is the same call.
    FBodies bodies;
    bodies.Field.WithWalkmesh(Support::MakeStackedWalkmesh(1));
    bodies.State().CurrentActor = 1;
    // Goes by CurrentActor alone in this test. The height of -100 is that of the walkmesh's only
    // layer.
    EXPECT_TRUE(bodies.State().PlaceCurrentActorAt(-5, 5, false));
    EXPECT_EQ(bodies.Record(1).Position, (FLongVector{-5, -100, 5}));
}

// Here the position goes from the record to the script, the reverse of what giving a body does. X
// and Z come from the record, while the height is the floor's unless the record's flag keeps it.
TEST(FieldActorBodiesTest, SnapToFloor)
{
    const FWalkmesh walkmesh = Support::MakeStackedWalkmesh(2);
    for (const bool keepHeight : {false, true})
    {
        FFieldActorScript script;
        FFieldActor record;
        record.Flags = keepHeight ? FieldActorKeepHeight : 0;
        record.Position = {-40, 55, 60};
        script.SetLayer(1);
        ASSERT_TRUE(script.SnapToFloor(record, walkmesh));
        // Layer 1 lies at -300. With the flag set, 55 stays, and the floor height takes 55 too,
        // though the attribute and normal still come from the triangle found.
        const std::int32_t y = keepHeight ? 55 : -300;
        EXPECT_EQ(record.Position.Y, y);
        EXPECT_EQ(script.Position(0), -40 * 65536);
        EXPECT_EQ(script.Position(1), y * 65536);
        EXPECT_EQ(script.Position(2), 60 * 65536);
        EXPECT_EQ(script.FloorHeight(), y);
        EXPECT_EQ(script.FloorAttribute(), 0x101u);
        EXPECT_GT(script.FloorNormal(1), 0);
    }
    // Snapping keeps to the walkmesh's own layers.
    FFieldActorScript script;
    FFieldActor record;
    // Two layers are numbered 0 and 1, so layer 2 is the first one missing.
    script.SetLayer(2);
    EXPECT_FALSE(script.SnapToFloor(record, walkmesh));
    // More than four layers is no walkmesh the search can read.
    FWalkmesh five = Support::MakeStackedWalkmesh(5);
    // Room for one hit per layer, and a walkmesh has at most four. A fifth layer would write past
    // the end, so the search has to refuse even when any layer is allowed.
    std::array<FFloorHit, 4> hits{};
    script.SetLayer(0);
    EXPECT_FALSE(script.FindFloorTriangles(five, 0, 0, hits, true));
}

} // namespace
} // namespace Varnoth
