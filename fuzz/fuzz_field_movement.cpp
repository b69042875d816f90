// Moves actors over a walkmesh from the input for some frames: the walkmesh section goes through
// ParseWalkmesh, the script states are raw bytes as a save state carries them, and each frame runs every
// actor's move (MoveActor), its layer step (LayerStep), the turns, the leader's trail and the followers
// (StepFollowers), and on request the party's gathering. Then the walk functions run directly on every
// script state. The actor records and the script states are vectors of their own lengths, and party and
// leader bytes may name actors past either. Every run ends within the walk's caps (the fuzzer's timeout
// would catch one that did not), reads nothing outside the field's records, leaves no fault behind a
// MoveActor, and a step that lands names the target's integer x and z.
//
// Input, little-endian; past the end every value reads as 0:
//   0        options: 1 party gathered, 2 follow tight, 4 player control, 8 always run, 0x10 gear models,
//            0x20 no sprites for odd actors, 0x40 a tick ran, 0x80 input frozen
//   1        more options: 1 the ladder fix, 2 the trail reset first, 4 the leader changed, 8 the party's
//            sprites changed, 0x10 the party gathers after the frames, 0x20 at its own heights
//   2, 3     actor records and script states, each count % 9
//   4        frames, 1 + byte % 8
//   5        the leader actor; 6-8 the party actors; 9-11 the party characters
//   12, 13   MoveSettings words 0 and 1
//   14       PadMask2 (16-bit)
//   16       the push scale (the high half of ConstantWord, 16-bit)
//   18       the sprites' speed (16-bit, x 256) and 20 their gravity (16-bit, x 16)
//   22       the walkmesh section's length L (16-bit), then the L bytes of the section
//   then     452 bytes per script state, then 6 bytes per actor record (flags, rotation y, layer-step
//            height with 0x8000 for none), then per script state a move (three 16-bit values, x 256) and a
//            12-bit angle for the direct walk

#include "FuzzReader.h"

#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "tests/support/field/FakeActorModelSystem.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::size_t MaxActors = 8;

std::int16_t Whole(std::int32_t value)
{
    return static_cast<std::int16_t>(value >> 16);
}

// The walk functions straight on one script state: every step form, both walks, the ground clamp.
void WalkDirectly(const FFieldState& state, const FWalkmesh& walkmesh, FFieldActorScript script,
                  const FLongVector& move, std::int32_t angle)
{
    for (int form = 0; form < 4; ++form)
    {
        FWalkStepResult result;
        if (state.WalkmeshStep(script, move, (form & 1) != 0, (form & 2) != 0, result))
        {
            const std::int32_t layer = script.Layer();
            Check(layer >= 0 && static_cast<std::size_t>(layer) < walkmesh.Layers.size());
            const std::int32_t triangle = script.FloorTriangles(layer);
            Check(triangle >= 0 && static_cast<std::size_t>(triangle) <
                                       walkmesh.Layers[static_cast<std::size_t>(layer)].Triangles.size());
            Check(result.X == Whole(static_cast<std::int32_t>(static_cast<std::uint32_t>(script.Position(0)) +
                                                              static_cast<std::uint32_t>(move.X))));
            Check(result.Z == Whole(static_cast<std::int32_t>(static_cast<std::uint32_t>(script.Position(2)) +
                                                              static_cast<std::uint32_t>(move.Z))));
        }
    }
    FWalkEdge edge;
    FLongVector free = move;
    (void)state.WalkFree(script, free, angle, edge);
    FFieldActorScript along = script;
    FLongVector alongMove = move;
    (void)state.WalkAlong(along, alongMove, angle, edge);
    FLongVector slid = move;
    state.SlideAlongEdge(angle, edge, slid);
    const FLongVector position{script.Position(0), script.Position(1), script.Position(2)};
    const FLongVector clamped = ClampToTopLayerFloor(walkmesh, position);
    Check(clamped.X == position.X && clamped.Z == position.Z);
    (void)MoveVectorFromAngle(static_cast<std::int32_t>(state.ConstantWord >> 16), script.Speed(), angle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const std::uint32_t options = in.Byte();
    const std::uint32_t more = in.Byte();
    const std::size_t records = in.Byte() % (MaxActors + 1);
    const std::size_t scripts = in.Byte() % (MaxActors + 1);
    const int frames = 1 + static_cast<int>(in.Byte() % 8);

    static const FArctangentTable arctangent = Test::MakeTestArctangentTable();
    Test::FFakeActorModelSystem models(MaxActors);
    auto state = std::make_unique<FFieldState>();
    state->ArctanTable = &arctangent;
    state->ActorModels = &models;
    state->LeaderActor = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& actor : state->PartyActors)
        actor = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& character : state->PartyCharacters)
        character = static_cast<std::uint8_t>(in.Byte());
    state->MoveSettings[0] = static_cast<std::uint16_t>(in.Byte());
    state->MoveSettings[1] = static_cast<std::uint16_t>(in.Byte());
    state->PadMask2 = static_cast<std::uint16_t>(in.Word());
    state->ConstantWord = in.Word() << 16;
    const std::int32_t speed = static_cast<std::int32_t>(in.Word()) << 8;
    const std::int32_t gravity = static_cast<std::int32_t>(in.Word()) << 4;
    state->PartyGathered = (options & 1) != 0;
    state->FollowTight = (options & 2) != 0;
    state->ControlActive = (options & 4) != 0;
    state->AlwaysRun = (options & 8) != 0 ? 1 : 0;
    state->TickRan = (options & 0x40) != 0 ? 1 : 0;
    state->InputFreeze = (options & 0x80) != 0 ? 1 : 0;
    state->FixFlags[FieldFixLadderOnlyWithItsAnimation] = (more & 1) != 0 ? 1 : 0;
    state->LeaderChanged = (more & 4) != 0;
    state->PartySpritesChanged = (more & 8) != 0 ? 1 : 0;
    if ((options & 0x10) != 0)
    {
        auto gears = std::make_unique<Test::FFakeGearModels>();
        for (std::size_t slot = 0; slot < 3; ++slot)
            gears->Slots[slot] = FFieldGearSlotModel{static_cast<std::int32_t>(slot) * 3 - 2, 5};
        state->GearModels = std::move(gears);
    }

    const std::size_t sectionSize = in.Word();
    const std::size_t sectionAt = std::min(in.At, size);
    const std::size_t sectionBytes = std::min(sectionSize, size - sectionAt);
    in.At = sectionAt + sectionBytes;
    TResult<FWalkmesh> parsed = ParseWalkmesh(FByteSpan(data + sectionAt, sectionBytes));
    if (!parsed)
        return 0;
    FWalkmesh& walkmesh = *parsed;
    state->Walkmesh = &walkmesh;

    state->ActorScripts.resize(scripts);
    for (FFieldActorScript& script : state->ActorScripts)
        for (std::uint8_t& byte : script.Bytes())
            byte = static_cast<std::uint8_t>(in.Byte());
    std::vector<std::optional<std::int32_t>> heights(records);
    state->Actors.resize(records);
    for (std::size_t a = 0; a < records; ++a)
    {
        FFieldActor& actor = state->Actors[a];
        actor.Flags = static_cast<std::uint16_t>(in.Word());
        actor.Rotation.Y = static_cast<std::int16_t>(in.Word());
        const auto height = static_cast<std::int16_t>(in.Word());
        if (height != -0x8000)
            heights[a] = height;
        if (a < scripts)
        {
            const FFieldActorScript& script = state->ActorScripts[a];
            actor.Position = {Whole(script.Position(0)), Whole(script.Position(1)),
                              Whole(script.Position(2))};
        }
    }
    // Sprites where the actor's script state stands (none for odd actors when asked).
    for (std::size_t a = 0; a < std::min(scripts, MaxActors); ++a)
    {
        if ((options & 0x20) != 0 && (a & 1) != 0)
            continue;
        const FFieldActorScript& script = state->ActorScripts[a];
        FActorSpriteRequest request;
        request.Actor = static_cast<std::int32_t>(a);
        request.Position = {script.Position(0), script.Position(1), script.Position(2)};
        (void)models.CreateSprite(request);
        if (FSprite* sprite = models.SpriteOf(static_cast<std::int32_t>(a)))
        {
            sprite->Speed = speed;
            sprite->Gravity = gravity;
        }
    }

    const std::size_t everyone = std::max(records, scripts) + 1; // one past both vectors
    if ((more & 2) != 0)
        (void)state->ResetPartyTrail();
    for (int frame = 0; frame < frames; ++frame)
    {
        state->ActorStepWord = 0;
        for (std::size_t a = 0; a < everyone; ++a)
        {
            state->Fault.Clear();
            const FOptionalError error = state->MoveActor(static_cast<std::int32_t>(a));
            Check(!state->Fault.IsSet());
            if (error)
                Check(!error.ErrorText().empty());
        }
        for (std::size_t a = 0; a < everyone; ++a)
        {
            state->Fault.Clear();
            (void)state->LayerStep(static_cast<std::int32_t>(a),
                                   a < heights.size() ? heights[a] : std::nullopt);
        }
        state->Fault.Clear();
        state->TurnActors();
        (void)state->RecordLeaderTrail(state->LeaderActor);
        (void)state->StepFollowers();
        state->RestoreSpriteAnimationRates();
    }
    if ((more & 0x10) != 0)
    {
        state->Fault.Clear();
        (void)state->GatherPartyAtLeader((more & 0x20) != 0);
    }

    state->Fault.Clear();
    for (const FFieldActorScript& script : state->ActorScripts)
    {
        const FLongVector move{static_cast<std::int16_t>(in.Word()) * 256,
                               static_cast<std::int16_t>(in.Word()) * 256,
                               static_cast<std::int16_t>(in.Word()) * 256};
        WalkDirectly(*state, walkmesh, script, move, static_cast<std::int32_t>(in.Word() & 0xFFF));
    }
    return 0;
}
