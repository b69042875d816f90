#include "core/fielddraw/AttachedModels.h"

#include "core/field/FieldActor.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/graphics/Mdl.h"
#include "tests/support/field/FieldFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FMatrix = std::array<std::int16_t, 9>;

constexpr FMatrix Unturned{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
// A quarter turn about the vertical axis: (x, y, z) goes to (z, y, -x).
constexpr FMatrix QuarterTurn{0, 0, 4096, 0, 4096, 0, -4096, 0, 0};

constexpr std::uint8_t NoActor = 255;

// A map model's part of three vertices whose animation has `keys` keys: key 0 moves vertex 1 by 100 in
// x, key 1 vertex 2 by -200 in y (at full weight, 4,096), the others move nothing; vertices 1 and 2 are
// reset to the part's before every morph.
FMdlModel AnimatedModel(std::size_t keys, bool movesNormals = false)
{
    FMdlPart part;
    part.Vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    part.Mime = FMdlMime{};
    part.Mime->Keys.resize(keys);
    if (keys > 0)
        part.Mime->Keys[0].VertexDeltas = {{100, 0, 0, 1}};
    if (keys > 1)
        part.Mime->Keys[1].VertexDeltas = {{0, -200, 0, 2}};
    part.Mime->Resets = {1, 2};
    part.MimeNormals = movesNormals ? 1 : 0;
    return {part};
}

FMdlModel StillModel()
{
    FMdlPart part;
    part.Vertices = {{5, 5, 5}, {6, 6, 6}};
    return {part};
}

// A field of `actors` actor records, the first `scripts` of them with a script state as a map entry
// leaves it (attached to nothing, on no gear joint); every record unturned at the origin.
struct FAttachField
{
    FAttachField(std::uint32_t actors, std::uint32_t scripts) : Field({}, actors)
    {
        State().ActorScripts.resize(scripts);
        for (FFieldActorScript& script : State().ActorScripts)
            ResetActorScriptState(script, 0);
        for (FFieldActor& actor : State().Actors)
        {
            actor.Matrix = Unturned;
            actor.DrawnMatrix = Unturned;
        }
    }

    FFieldState& State() { return *Field.State; }
    FFieldActor& Actor(std::size_t i) { return State().Actors[i]; }
    FFieldActorScript& Script(std::size_t i) { return State().ActorScripts[i]; }
    void SetModels(std::vector<FMdlModel> models)
    {
        Models = std::move(models);
        State().Models = Models;
    }
    // An actor of model m that plays its animation.
    void Animate(std::size_t i, std::uint16_t m)
    {
        Actor(i).Flags = FieldActorMorphed;
        Actor(i).ModelIndex = m;
    }
    Support::FFakeGearModels& Gears()
    {
        if (State().GearModels == nullptr)
            State().GearModels = std::make_unique<Support::FFakeGearModels>();
        return static_cast<Support::FFakeGearModels&>(*State().GearModels);
    }

    Support::FFieldStateFixture Field;
    std::vector<FMdlModel> Models;
};

FFixedTransform Transform(const FMatrix& matrix, FLongVector translation)
{
    FFixedTransform t;
    t.Matrix = matrix;
    t.Translation = translation;
    return t;
}

FFixedTransform Drawn(const FFieldActor& actor)
{
    return Transform(actor.DrawnMatrix, actor.DrawnPosition);
}

// --- The map entry -------------------------------------------------------------------------------------

// Actor 1 of two (actor 0 a plain map-model actor) as the entry finds it: its animation prepared, or
// refused with the reason, or nothing to prepare. An animation of 32 keys fits the 32 part values; 33 fault
// only for an actor with a script state; an animation that moves normals faults for any actor that plays
// it; an actor that does not play its model's animation, a sprite actor and a model past or empty in the
// list prepare nothing.
TEST(AttachedModelsTest, TheEntryPreparesTheAnimationsTheActorsPlay)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        std::uint16_t Model;
        std::uint32_t Scripts;
        const char* Error;
        bool Prepared;
    };
    // Models: 0 still, 1 of 32 keys, 2 of 33 keys, 3 moving normals, 4 empty.
    const FCase cases[] = {
        {"32 keys, with a script state", FieldActorMorphed, 1, 2, nullptr, true},
        {"33 keys, with a script state", FieldActorMorphed, 2, 2,
         "field actor 1: its model's MIMe animation has more keys than the actor has part values", false},
        {"33 keys, without a script state", FieldActorMorphed, 2, 1, nullptr, true},
        {"moving normals", FieldActorMorphed, 3, 2,
         "field actor 1: its model's MIMe animation moves its normals, which no map's does", false},
        {"moving normals, without a script state", FieldActorMorphed, 3, 1,
         "field actor 1: its model's MIMe animation moves its normals, which no map's does", false},
        {"moving normals, not played", 0, 3, 2, nullptr, false},
        {"33 keys, not played", FieldActorNoMapModel, 2, 2, nullptr, false},
        {"a sprite actor", FieldActorMorphed | FieldActorDrawnBySystem, 1, 2, nullptr, false},
        {"a still model", FieldActorMorphed, 0, 2, nullptr, false},
        {"an empty model entry", FieldActorMorphed, 4, 2, nullptr, false},
        {"a model past the list", FieldActorMorphed, 5, 2, nullptr, false},
    };
    for (const FCase& c : cases)
    {
        FAttachField field(2, c.Scripts);
        field.SetModels({StillModel(), AnimatedModel(32), AnimatedModel(33), AnimatedModel(2, true), {}});
        field.Actor(1).Flags = c.Flags;
        field.Actor(1).ModelIndex = c.Model;
        // What an earlier map left.
        field.State().MimeAnimations.assign(7, {{1, 2, 3}});
        field.Actor(0).MorphVertices = {{9, 9, 9}};
        field.Actor(1).MorphVertices = {{9, 9, 9}};

        const FOptionalError error = LoadActorMimeAnimation(field.State());
        EXPECT_EQ(error.ErrorText(), c.Error != nullptr ? c.Error : "") << c.Name;
        if (error)
            continue;
        const std::vector<std::vector<FShortVector>>& lists = field.State().MimeAnimations;
        ASSERT_EQ(lists.size(), 5u) << c.Name;
        for (std::size_t m = 0; m < lists.size(); ++m)
        {
            const bool prepared = c.Prepared && m == c.Model;
            EXPECT_EQ(lists[m], prepared ? field.Models[m].front().Vertices : std::vector<FShortVector>{})
                << c.Name << ", model " << m;
        }
        EXPECT_TRUE(field.Actor(0).MorphVertices.empty()) << c.Name;
        EXPECT_EQ(field.Actor(1).MorphVertices,
                  c.Prepared ? field.Models[c.Model].front().Vertices : std::vector<FShortVector>{})
            << c.Name;
    }
}

// The entry's morph buffers follow the model: an actor that shows an animated model without playing it
// gets the model's vertices as well; a sprite actor of the same model number gets none.
TEST(AttachedModelsTest, EveryMapModelActorOfAPreparedModelGetsItsVertices)
{
    FAttachField field(3, 3);
    field.SetModels({AnimatedModel(2)});
    field.Animate(0, 0);
    field.Actor(1).ModelIndex = 0;
    field.Actor(2).Flags = FieldActorDrawnBySystem;
    field.Actor(2).ModelIndex = 0;
    ASSERT_FALSE(LoadActorMimeAnimation(field.State()));
    const std::vector<FShortVector> base = field.Models[0].front().Vertices;
    EXPECT_EQ(field.Actor(0).MorphVertices, base);
    EXPECT_EQ(field.Actor(1).MorphVertices, base);
    EXPECT_TRUE(field.Actor(2).MorphVertices.empty());
    ASSERT_NE(ActorMimeVertices(field.State(), field.Actor(1)), nullptr);
    EXPECT_EQ(ActorMimeVertices(field.State(), field.Actor(2)), nullptr);
}

// --- The tick's morphs ---------------------------------------------------------------------------------

// Two actors playing the same model each get their own morph of it, though they share its one vertex
// list: actor 0 at weights (2,048, 0), actor 1 at (4,096, 4,096). An actor of the model that does not play
// it copies the list as the actor before it left it; one without a script state morphs without weights
// (the resets alone); one with kind flag 0x20 keeps its buffer. The next tick gives the same vertices (the
// resets undo the last morph).
TEST(AttachedModelsTest, OneModelForTwoActorsGivesEachItsOwnVertices)
{
    FAttachField field(5, 4);
    field.SetModels({AnimatedModel(2)});
    field.Animate(0, 0);
    field.Animate(1, 0);
    field.Actor(2).ModelIndex = 0;
    field.Animate(3, 0);
    field.Actor(3).Flags |= FieldActorNoMapModel;
    field.Animate(4, 0);
    ASSERT_FALSE(LoadActorMimeAnimation(field.State()));
    field.Script(0).SetModelPartValues(0, 2048);
    field.Script(1).SetModelPartValues(0, 4096);
    field.Script(1).SetModelPartValues(1, 4096);
    field.Script(3).SetModelPartValues(0, 4096);
    field.Actor(3).MorphVertices = {{7, 7, 7}};

    const std::vector<FShortVector> first{{0, 0, 0}, {150, 0, 0}, {0, 100, 0}};
    const std::vector<FShortVector> second{{0, 0, 0}, {200, 0, 0}, {0, -100, 0}};
    const std::vector<FShortVector> base = field.Models[0].front().Vertices;
    for (int tick = 0; tick < 2; ++tick)
    {
        ASSERT_FALSE(UpdateAttachedModels(field.State())) << tick;
        EXPECT_EQ(field.Actor(0).MorphVertices, first) << tick;
        EXPECT_EQ(field.Actor(1).MorphVertices, second) << tick;
        EXPECT_EQ(field.Actor(2).MorphVertices, second) << tick;
        EXPECT_EQ(field.Actor(3).MorphVertices, (std::vector<FShortVector>{{7, 7, 7}})) << tick;
        EXPECT_EQ(field.Actor(4).MorphVertices, base) << tick;
        EXPECT_EQ(field.State().MimeAnimations[0], base) << tick;
    }
}

// --- The tick's attachments ----------------------------------------------------------------------------

// Actor 1 carries the others: turned a quarter at (1,000, 0, 0) now, drawn unturned at (-50, 0, 0) last
// tick. Each carried actor stands at (10, 20, 30) of its carrier. Actor 0 (before its carrier) follows the
// carrier's last drawn transform, actor 2 (after it) this tick's, and actor 3 follows actor 2 as this tick
// composed it.
TEST(AttachedModelsTest, AnActorFollowsItsCarrierAsThePassHasLeftIt)
{
    FAttachField field(4, 4);
    field.Actor(1).Matrix = QuarterTurn;
    field.Actor(1).Position = {1000, 0, 0};
    field.Actor(1).DrawnMatrix = Unturned;
    field.Actor(1).DrawnPosition = {-50, 0, 0};
    for (const std::size_t i : {0u, 2u, 3u})
        field.Actor(i).Position = {10, 20, 30};
    field.Script(0).SetAttachedTo(1);
    field.Script(2).SetAttachedTo(1);
    field.Script(3).SetAttachedTo(2);
    ASSERT_FALSE(UpdateAttachedModels(field.State()));

    struct FCase
    {
        const char* Name;
        std::size_t Actor;
        FFixedTransform Attach;
        FFixedTransform Drawn;
    };
    const FCase cases[] = {
        {"to a higher number", 0, Transform(Unturned, {-50, 0, 0}), Transform(Unturned, {-40, 20, 30})},
        {"to a lower number", 2, Transform(QuarterTurn, {1000, 0, 0}),
         Transform(QuarterTurn, {1030, 20, -10})},
        {"to a carried actor", 3, Transform(QuarterTurn, {1030, 20, -10}),
         Transform(QuarterTurn, {1060, 40, -20})},
    };
    for (const FCase& c : cases)
    {
        const FFieldActor& actor = field.Actor(c.Actor);
        EXPECT_EQ(actor.Attached, 1) << c.Name;
        EXPECT_EQ(actor.AttachTransform, c.Attach) << c.Name;
        EXPECT_EQ(Drawn(actor), c.Drawn) << c.Name;
        EXPECT_EQ(actor.Position, (FLongVector{10, 20, 30})) << c.Name; // its own place is kept
    }
    EXPECT_EQ(field.Actor(1).Attached, 0);
    EXPECT_EQ(Drawn(field.Actor(1)), Transform(QuarterTurn, {1000, 0, 0}));
}

// An actor attached to an actor past the map's actors (its number at the count, or far past it) stops the
// tick with its number; the actors before it keep this tick's drawn state, those after it last tick's.
TEST(AttachedModelsTest, AnActorAttachedPastTheActorsStopsTheTick)
{
    for (const std::uint8_t carrier : {std::uint8_t{4}, std::uint8_t{254}})
    {
        FAttachField field(4, 4);
        for (FFieldActor& actor : field.State().Actors)
        {
            actor.Position = {1, 2, 3};
            actor.DrawnPosition = {-7, -7, -7};
            actor.Attached = 1;
        }
        field.Script(1).SetAttachedTo(0);
        field.Script(2).SetAttachedTo(carrier);
        EXPECT_EQ(UpdateAttachedModels(field.State()).ErrorText(),
                  "field actor 2: a model is attached to an actor the map does not have")
            << int{carrier};
        EXPECT_EQ(field.Actor(0).DrawnPosition, (FLongVector{1, 2, 3})) << int{carrier};
        EXPECT_EQ(field.Actor(1).DrawnPosition, (FLongVector{2, 4, 6})) << int{carrier};
        EXPECT_EQ(field.Actor(2).Attached, 0) << int{carrier};
        EXPECT_EQ(field.Actor(3).DrawnPosition, (FLongVector{-7, -7, -7})) << int{carrier};
        EXPECT_EQ(field.Actor(3).Attached, 1) << int{carrier};
    }
}

// A gear joint word names slot (bits 12-15) and joint (bits 0-11); only the low half of the stored word
// counts. The fake gears have slots 2 and 9 loaded, eight bones each, bone b of slot s unturned at
// (s, b, 0). The actor, turned a quarter at (10, 20, 30) and attached to actor 1 by its byte as well,
// rides the joint when it is there; a free slot or a joint past the skeleton leaves it unattached, drawn
// as it stands (not composed with itself). A slot of 10 or more, or a map without gear models, stops the
// tick; so does a fault the module holds, whose text comes back unchanged. An actor kept out of
// attachment (its turn axis bits) rides nothing and is not refused.
TEST(AttachedModelsTest, AnActorRidesTheJointItsGearWordNames)
{
    constexpr const char* NoSuchSlot =
        "field actor 0: a model rides the joint of a gear slot the module does "
        "not have, or on a map whose load loaded no gears";
    struct FCase
    {
        const char* Name;
        std::uint32_t Word;
        bool Gears;
        const char* Fault;
        std::uint16_t Axis;
        std::optional<FLongVector> Joint; // the joint's place when the actor rides it
        const char* Error;
    };
    const FCase cases[] = {
        {"slot 2, joint 3", 0x2003, true, "", 0, FLongVector{2, 3, 0}, nullptr},
        {"the stored word's high half set", 0xFFFF2003, true, "", 0, FLongVector{2, 3, 0}, nullptr},
        {"slot 9, joint 7, the last", 0x9007, true, "", 0, FLongVector{9, 7, 0}, nullptr},
        {"slot 0, joint 0, a free slot", 0x0000, true, "", 0, std::nullopt, nullptr},
        {"slot 5, a free slot", 0x5003, true, "", 0, std::nullopt, nullptr},
        {"joint 8, past the skeleton", 0x2008, true, "", 0, std::nullopt, nullptr},
        {"joint 4,095 of slot 9", 0x9FFF, true, "", 0, std::nullopt, nullptr},
        {"slot 10", 0xA000, true, "", 0, std::nullopt, NoSuchSlot},
        {"slot 15", 0xFFFE, true, "", 0, std::nullopt, NoSuchSlot},
        {"no gear models", 0x2003, false, "", 0, std::nullopt, NoSuchSlot},
        {"the module's fault", 0x2003, true, "the gears' models: a bone past the skeleton", 0, std::nullopt,
         "the gears' models: a bone past the skeleton"},
        {"the module's fault, a free slot", 0x5003, true, "the gears' models: x", 0, std::nullopt,
         "the gears' models: x"},
        {"kept out of attachment, slot 10", 0xA000, true, "", 2, std::nullopt, nullptr},
        {"kept out of attachment, slot 2", 0x2003, true, "", 1, std::nullopt, nullptr},
    };
    const FFixedTransform own = Transform(QuarterTurn, {10, 20, 30});
    const FFixedTransform earlierAttach = Transform(Unturned, {-1, -1, -1});
    for (const FCase& c : cases)
    {
        FAttachField field(2, 2);
        field.Actor(0).Matrix = own.Matrix;
        field.Actor(0).Position = own.Translation;
        field.Actor(0).AttachTransform = earlierAttach;
        field.Actor(1).Position = {500, 0, 0};
        field.Script(0).SetGearJoint(c.Word);
        field.Script(0).SetAttachedTo(1);
        field.Script(0).SetMiscFlags(c.Axis);
        if (c.Gears)
        {
            Support::FFakeGearModels& gears = field.Gears();
            gears.Slots[2] = FFieldGearSlotModel{};
            gears.Slots[9] = FFieldGearSlotModel{};
            gears.BoneMatrix = Unturned;
            gears.Fault = c.Fault;
        }
        const FOptionalError error = UpdateAttachedModels(field.State());
        EXPECT_EQ(error.ErrorText(), c.Error != nullptr ? c.Error : "") << c.Name;
        const FFieldActor& actor = field.Actor(0);
        if (c.Joint)
        {
            EXPECT_EQ(actor.Attached, 1) << c.Name;
            EXPECT_EQ(actor.AttachTransform, Transform(Unturned, *c.Joint)) << c.Name;
            EXPECT_EQ(Drawn(actor), Transform(QuarterTurn, {10 + c.Joint->X, 20 + c.Joint->Y, 30})) << c.Name;
            continue;
        }
        EXPECT_EQ(actor.Attached, 0) << c.Name;
        EXPECT_EQ(actor.AttachTransform, earlierAttach) << c.Name;
        EXPECT_EQ(Drawn(actor), own) << c.Name;
        EXPECT_NE(Drawn(actor), ComposeTransforms(own, own)) << c.Name;
    }
}

// --- The scenery scroll --------------------------------------------------------------------------------

// The scroll's totals grow by the scroll every tick (wrapping at 32 bits), also on a map without actors.
// Mode 0 (the mode byte's low seven bits) carries the actors without a script state; mode 1 carries the
// free script actors as well; other modes carry none. Never carried: an actor kept out of attachment, an
// attached one, a sprite actor. A carried actor is drawn where it stood before the move.
TEST(AttachedModelsTest, TheSceneryScrollCarriesTheActorsItsModeNames)
{
    // Actors: 0 a free script actor, 1 one kept out of attachment, 2 one attached to actor 3, 3 a free
    // script sprite actor, 4 an actor without a script state, 5 a sprite actor without one.
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        std::array<bool, 6> Carried;
    };
    const FCase cases[] = {
        {"mode 0", 0x00, {false, false, false, false, true, false}},
        {"mode 1", 0x01, {true, false, false, false, true, false}},
        {"mode 2", 0x02, {false, false, false, false, false, false}},
        {"mode 0, the scroll's bit 7 on", 0x80, {false, false, false, false, true, false}},
        {"mode 1, the scroll's bit 7 on", 0x81, {true, false, false, false, true, false}},
        {"mode 127", 0xFF, {false, false, false, false, false, false}},
    };
    const FLongVector start{100, 200, 300};
    for (const FCase& c : cases)
    {
        FAttachField field(6, 4);
        FFieldScreen& screen = field.State().Screen;
        screen.SceneryScrollMode = c.Mode;
        screen.SceneryScroll = {3, -4, 32767};
        screen.SceneryScrollTotal = {10, -20, 0x7FFFFFF0};
        for (FFieldActor& actor : field.State().Actors)
            actor.Position = start;
        field.Script(1).SetMiscFlags(3);
        field.Script(2).SetAttachedTo(3);
        field.Actor(3).Flags = FieldActorDrawnBySystem;
        field.Actor(5).Flags = FieldActorDrawnBySystem;
        ASSERT_FALSE(UpdateAttachedModels(field.State())) << c.Name;
        EXPECT_EQ(screen.SceneryScrollTotal, (FLongVector{13, -24, static_cast<std::int32_t>(0x80007FEF)}))
            << c.Name;
        for (std::size_t i = 0; i < 6; ++i)
        {
            const FLongVector expected = c.Carried[i] ? FLongVector{103, 196, 33067} : start;
            EXPECT_EQ(field.Actor(i).Position, expected) << c.Name << ", actor " << i;
            if (i != 2)
            {
                EXPECT_EQ(field.Actor(i).DrawnPosition, start) << c.Name << ", actor " << i;
            }
        }
    }

    FAttachField empty(0, 0);
    empty.State().Screen.SceneryScroll = {1, 2, 3};
    ASSERT_FALSE(UpdateAttachedModels(empty.State()));
    ASSERT_FALSE(UpdateAttachedModels(empty.State()));
    EXPECT_EQ(empty.State().Screen.SceneryScrollTotal, (FLongVector{2, 4, 6}));
}

} // namespace
} // namespace Varnoth
