// The leader meets the other actors from the input: script states taken as raw bytes, as a save state
// carries them, over actor records and one platform model of the input's vertices and primitives, for two
// frames of CheckMeetings; then the platforms' model test runs straight on every actor at points of the
// input. The actor records and the script states are vectors of their own lengths and the leader byte
// may name an actor past either. Every run reads nothing outside the field's records, the model or its
// vertices, and a meeting's fault comes back as a text with the fault slot empty. (The encounter
// schedule has a target of its own, fuzz_encounter_schedule.)
//
// Input, little-endian; past the end every value reads as 0:
//   0        options: 1 party gathered, 2 a tick ran, 4 the leader's sprite held, 8 a morph copy of the
//            model, 0x10 the camera tilted
//   1        the actor records and 2 the script states, each count % 9; 3 the leader actor
//   4        the model's vertex count % 17 and 5 its primitive count % 9, then each vertex three 16-bit
//            values and each primitive its kind and four 16-bit indices
//   then     452 bytes per script state, then per actor record its flags, model index (byte % 2),
//            rotation and position (three 16-bit values each)
//   then     per actor and one past both vectors a point (x, z) for the model test

#include "FuzzReader.h"

#include "core/field/FieldState.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/Sprite.h"
#include "tests/support/field/FakeActorModelSystem.h"
#include "tests/support/field/WalkingFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::size_t MaxActors = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const std::uint32_t options = in.Byte();
    const std::size_t records = in.Byte() % (MaxActors + 1);
    const std::size_t scripts = in.Byte() % (MaxActors + 1);
    const auto leader = static_cast<std::uint8_t>(in.Byte());

    static const FArctangentTable arctangent = Test::MakeTestArctangentTable();
    static FWalkmesh walkmesh = Test::MakeFlatWalkmesh();
    Test::FFakeActorModelSystem models(MaxActors);
    auto state = std::make_unique<FFieldState>();
    state->ArctanTable = &arctangent;
    state->ActorModels = &models;
    state->Walkmesh = &walkmesh;
    state->LeaderActor = leader;
    state->PartyGathered = (options & 1) != 0;
    state->TickRan = (options & 2) != 0 ? 1 : 0;
    if ((options & 0x10) != 0)
        state->Camera.Tilt = {256, 0, -128};

    // One platform model.
    FMdlPart part;
    part.Vertices.resize(in.Byte() % 17);
    part.Primitives.resize(in.Byte() % 9);
    for (FShortVector& vertex : part.Vertices)
        vertex = {static_cast<std::int16_t>(in.Word()), static_cast<std::int16_t>(in.Word()),
                  static_cast<std::int16_t>(in.Word())};
    for (FMdlPrimitive& primitive : part.Primitives)
    {
        primitive.Kind = static_cast<std::uint8_t>(in.Byte());
        for (std::uint16_t& index : primitive.Indices)
            index = static_cast<std::uint16_t>(in.Word());
    }
    const std::vector<FMdlModel> modelList = {{part}};
    state->Models = modelList;
    if ((options & 8) != 0)
        state->MimeAnimations = {
            std::vector<FShortVector>(part.Vertices.size() / 2, FShortVector{7, -20, 7})};

    state->ActorScripts.resize(scripts);
    for (FFieldActorScript& script : state->ActorScripts)
        for (std::uint8_t& byte : script.Bytes())
            byte = static_cast<std::uint8_t>(in.Byte());
    state->Actors.resize(records);
    for (FFieldActor& actor : state->Actors)
    {
        actor.Flags = static_cast<std::uint16_t>(in.Word());
        actor.ModelIndex = static_cast<std::uint16_t>(in.Byte() % 2);
        actor.Rotation = {static_cast<std::int16_t>(in.Word()), static_cast<std::int16_t>(in.Word()),
                          static_cast<std::int16_t>(in.Word())};
        actor.Matrix = MakeRotationMatrixXyz(actor.Rotation).Matrix;
        actor.DrawnMatrix = actor.Matrix;
        actor.Position = {static_cast<std::int16_t>(in.Word()), static_cast<std::int16_t>(in.Word()),
                          static_cast<std::int16_t>(in.Word())};
        actor.DrawnPosition = actor.Position;
    }
    for (std::size_t a = 0; a < scripts; ++a)
    {
        const FFieldActorScript& script = state->ActorScripts[a];
        FActorSpriteRequest request;
        request.Actor = static_cast<std::int32_t>(a);
        request.Position = {script.Position(0), script.Position(1), script.Position(2)};
        (void)models.CreateSprite(request);
        if ((options & 4) != 0 && a == leader)
            if (FSprite* sprite = models.SpriteOf(static_cast<std::int32_t>(a)))
                sprite->StepFlags = SpriteStepFlags::Stopped;
    }

    for (int frame = 0; frame < 2; ++frame)
    {
        const FOptionalError error = state->CheckMeetings();
        if (error)
            Check(!error.ErrorText().empty() && !state->Fault.IsSet());
        state->Fault.Clear();
    }
    // The model test straight on every actor and one past both vectors, at points of the input.
    for (std::size_t a = 0; a <= std::max(records, scripts); ++a)
    {
        const auto x = static_cast<std::int16_t>(in.Word());
        const auto z = static_cast<std::int16_t>(in.Word());
        const FFieldState::FPlatformHit hit =
            state->TestActorAgainstWalkmeshModel(static_cast<std::int32_t>(a), x, z);
        if (!hit.Hit)
            Check(hit.Height == 0);
        state->Fault.Clear();
    }
    return 0;
}
