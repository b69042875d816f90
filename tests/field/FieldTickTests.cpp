#include "core/field/FieldMovement.h"
#include "core/field/FieldScrolls.h"
#include "core/field/FieldState.h"
#include "core/field/PlayerControl.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/Sprite.h"
#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/field/WalkingFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

constexpr std::int32_t Unit = 0x10000; // one map unit in 16.16
// The talk button is Circle, 0x20 in the game's layout (the landed GameButtons names that bit Cross).
constexpr std::uint16_t TalkButton = 0x20;
constexpr std::uint16_t RightButton = 0x2000;
constexpr std::uint32_t PlayerControlled = 0x4000;
constexpr std::uint32_t ActionRequest = 0x800;
constexpr std::uint32_t Follower = 0x1000000;
constexpr std::string_view TickPrefix = "the field's tick stopped: ";

FBytes Assemble(const Support::FScriptAssembler& code)
{
    const TResult<FBytes> bytes = code.Finish();
    EXPECT_TRUE(bytes.HasValue()) << bytes.ErrorText();
    return bytes ? *bytes : FBytes{};
}

// Code whose one instruction repeats for ever.
FBytes HangCode()
{
    Support::FScriptAssembler code;
    code.Emit("Hang");
    return Assemble(code);
}

// A field of `actors` script actors on the flat walkmesh (Support::MakeFlatWalkmesh) with the actor model
// system, the arctangent table, a seed, the field drawing's fake services and the party sprites' handle.
// Actor 0 is the leader: a walker at (0, 0) with a sprite, followed by the camera. The other actors have
// script states but neither a sprite nor a record that walks or runs scripts (kind flags 0). Every
// actor's entries run `code` (entry 1 of actor 0 from offset 0 unless the entries say otherwise).
struct FTickField
{
    explicit FTickField(std::uint32_t actors = 2, const FBytes& code = HangCode(),
                        const std::vector<FEventScriptEntry>& entries = {{0, 1, 0}})
        : Field(actors, code, entries)
    {
        Field.WithModels().WithArctangentTable().WithWalkmesh(Support::MakeFlatWalkmesh()).WithSeed(1);
        LeaderSprite = Support::MakeWalkingActor(Field, 0, 0, 0);
        EXPECT_NE(LeaderSprite, nullptr);
        for (std::size_t a = 1; a < actors; ++a)
            State().Actors[a].Flags = 0;
        State().Drawing = &Drawing;
        State().PartySprites = Drawing.PartySpriteHandle();
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return Field.State->ActorScripts[static_cast<std::size_t>(actor)];
    }
    FOptionalError Tick(FFieldTickInput input = {})
    {
        input.Context = &Sink;
        return Field.State->Tick(input);
    }

    Support::FFieldStateFixture Field;
    Support::FFakeFieldDrawingServices Drawing;
    Support::FRecordingDrawSink Sink;
    FSprite* LeaderSprite = nullptr;
};

std::string TickFault(std::string_view text)
{
    return std::string(TickPrefix) + std::string(text);
}

TEST(FieldTickTest, TheTickFaultsTextNamesTheTick)
{
    EXPECT_EQ(FFieldState::DescribeTickFault("a follower has no sprite").What(),
              "the field's tick stopped: a follower has no sprite");
}

// What a tick's steps after the camera leave for the test below to see.
struct FSeen
{
    std::vector<std::string> Log;
    bool Faded = false;
    bool Drawn = false;
    bool Cockpit = false;
    bool Waved = false;
    bool Scrolled = false;
    bool RowFade = false;
    bool Views = false;
    friend bool operator==(const FSeen&, const FSeen&) = default;
};

// The tick's steps in their order, seen through the step that fails: it ends the tick, so the steps
// before it have run and those after it have not. The drawing's own steps show in its log; the others by
// their effects: the fade entry (step 9), the sprite actors' drawn positions (12), the cockpit's counter
// (15), the screen wave (16), the line scroll's copies (19), the row fade (20) and the view vectors (21).
TEST(FieldTickTest, AFailingStepEndsTheTickAfterTheStepsBeforeIt)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FTickField&)> Break;
        std::optional<std::string> Fault;
        FSeen Seen;
    };
    const std::vector<std::string> all{"RebindPartySprites", "UpdateAttachedModels", "UpdateParticleOwners",
                                       "StepGearModels"};
    const FCase cases[] = {
        {"no step fails", [](FTickField&) {}, std::nullopt, {all, true, true, true, true, true, true, true}},
        {"the location (step 4)",
         [](FTickField& f) { f.State().LeaderActor = 9; },
         "the field's leader 9 has no script state",
         {}},
        {"the camera (step 6)",
         [](FTickField& f) { f.State().Camera.FollowedActor = 7; },
         TickFault("the camera follows an actor without a script state, or the map has no camera layer"),
         {{"RebindPartySprites"}}},
        {"the carried models (step 11)",
         [](FTickField& f) { f.Drawing.AttachedModelsError = "the carried model 3 is gone"; },
         "the carried model 3 is gone",
         {{"RebindPartySprites", "UpdateAttachedModels"}, true}},
        {"the particles (step 14)",
         [](FTickField& f) { f.Drawing.ParticleError = "particle effect 2 fails"; },
         "particle effect 2 fails",
         {{"RebindPartySprites", "UpdateAttachedModels", "UpdateParticleOwners"}, true, true}},
        {"the gears' models (step 17)",
         [](FTickField& f) { f.Drawing.GearModelsError = "gear model 1 fails"; },
         "gear model 1 fails",
         {all, true, true, true, true}},
    };
    for (const FCase& c : cases)
    {
        FTickField field;
        FFieldState& state = field.State();
        FFieldFade& fade = state.Screen.Fades[0];
        fade.Active = true;
        fade.Frames = 10;
        fade.Red = fade.Green = fade.Blue = 0x8000; // bright: the entry goes on
        FFieldActor& leaderRecord = state.Actors[0];
        leaderRecord.DrawnPosition = {-7, -7, -7};
        state.Screen.Cockpit.On = 1;
        state.Screen.Wave.Active = 1;
        state.Screen.LineScrolls.push_back(MakeLineScroll(0, 0, 16, 8, 1, 64, 0, 32));
        state.Screen.RowFadePending = true;
        c.Break(field);

        const FOptionalError error = field.Tick();
        ASSERT_EQ(error.has_value(), c.Fault.has_value()) << c.Name << ": " << error.ErrorText();
        if (c.Fault)
        {
            EXPECT_EQ(error->What(), *c.Fault) << c.Name;
        }
        EXPECT_EQ(state.FrameParity, 1) << c.Name << ": the first step always runs";
        const FSeen seen{field.Drawing.Log,
                         fade.Frames == 9,
                         leaderRecord.DrawnPosition == leaderRecord.Position,
                         state.Screen.Cockpit.Counter == 1,
                         state.Screen.Wave.Stepped == 1,
                         !state.Screen.LineScrollRequests.empty(),
                         state.Screen.RowFadeDrawn && !state.Screen.RowFadePending,
                         state.ViewVectors == state.Camera.DerivedViews[0]};
        EXPECT_EQ(seen.Log, c.Seen.Log) << c.Name;
        EXPECT_EQ(seen, c.Seen) << c.Name << ": faded " << seen.Faded << ", drawn " << seen.Drawn
                                << ", cockpit " << seen.Cockpit << ", waved " << seen.Waved << ", scrolled "
                                << seen.Scrolled << ", row fade " << seen.RowFade << ", views " << seen.Views;
    }
}

TEST(FieldTickTest, TheTickKeepsTheInputsClockAndViewAngle)
{
    FTickField field;
    FFieldTickInput input;
    // The play-time clock's bytes in memory order: 1 frame, 2 seconds, 3 minutes, 4 hours; then stopped.
    input.Clock = 0x04030201;
    input.ClockByte = 1;
    input.ViewAngle = -300;
    ASSERT_FALSE(field.Tick(input));
    FFieldState& state = field.State();
    EXPECT_EQ(state.ClockWord, 0x04030201u);
    EXPECT_EQ(state.ClockByte, 1);
    EXPECT_EQ(state.ViewAngle, -300);
    // The location stores the play time as the scripts read it: seconds and minutes, then hours.
    EXPECT_EQ(state.Variables[6], 0x0302);
    EXPECT_EQ(state.Variables[7], 4);

    ASSERT_FALSE(field.Tick(input));
    EXPECT_EQ(state.FrameParity, 0) << "the parity flips every tick";
}

// The projection distance is the camera distance's low 16 bits, signed.
TEST(FieldTickTest, TheProjectionDistanceIsTheCameraDistancesLowHalf)
{
    struct FCase
    {
        std::int32_t Distance;
        std::int16_t Projection;
    };
    const FCase cases[] = {{512, 512}, {0x12345, 0x2345}, {0x18000, -32768}, {-1, -1}};
    for (const FCase& c : cases)
    {
        FTickField field;
        field.State().Camera.Distance = c.Distance;
        ASSERT_FALSE(field.Tick()) << c.Distance;
        EXPECT_EQ(field.State().ProjectionDistance, c.Projection) << c.Distance;
        EXPECT_EQ(field.State().ViewVectors, field.State().Camera.DerivedViews[0]) << c.Distance;
    }
}

// The pad input is latched (step 3) before the scripts run (step 5): a script sees this tick's buttons.
TEST(FieldTickTest, AScriptSeesThisTicksPadInput)
{
    Support::FScriptAssembler code;
    code.Emit("IfButtonHeld", {TalkButton}, "idle")
        .Emit("SetVar", {Var(0x90), Imm(1)})
        .Bind("idle")
        .Emit("Hang");
    for (const std::uint16_t held : {std::uint16_t{0}, TalkButton})
    {
        FTickField field(2, Assemble(code));
        FFieldTickInput input;
        input.Held = held;
        ASSERT_FALSE(field.Tick(input)) << held;
        EXPECT_EQ(field.State().Variables[0x48], held != 0 ? 1 : 0) << held;
    }
}

// The scripts run before the actors' positions are kept and before they move: the leader's script places
// it and takes the player's control, holding right, and the leader walks from the placed point in the
// same tick.
TEST(FieldTickTest, TheScriptsRunBeforeTheActorsMove)
{
    Support::FScriptAssembler code;
    code.Emit("SetPosition", {Imm(100), Imm(50)}).Emit("PlayerControl");
    FTickField field(2, Assemble(code));
    FFieldState& state = field.State();
    FFieldActorScript& leader = field.Script(0);
    leader.SetControlFlags(leader.ControlFlags() | PlayerControlled);
    field.LeaderSprite->Speed = 4 * Unit;

    FFieldTickInput input;
    input.Held = RightButton;
    const FOptionalError error = field.Tick(input);
    ASSERT_FALSE(error) << error.ErrorText();
    EXPECT_EQ(state.LeaderFramePosition, (std::array<std::int32_t, 2>{100 * Unit, 50 * Unit}));
    EXPECT_EQ(leader.LastPosition(0), 100);
    EXPECT_EQ(leader.LastPosition(2), 50);
    EXPECT_NE(std::make_pair(leader.Position(0), leader.Position(2)), std::make_pair(100 * Unit, 50 * Unit))
        << "the leader walks in the tick its script placed it";
}

// Every script state keeps its whole position before the moves, walker or not; the step word and the
// trail's "recorded this tick" start again.
TEST(FieldTickTest, TheActorsStepStartsFromEveryActorsWholePosition)
{
    FTickField field;
    FFieldState& state = field.State();
    FFieldActorScript& other = field.Script(1);
    other.SetPosition(0, -5 * Unit / 2); // -2.5: whole -3
    other.SetPosition(1, Unit - 1);
    other.SetPosition(2, 7 * Unit);
    state.ActorStepWord = 5;
    state.TrailValid = true;

    const FOptionalError error = state.StepActors();
    ASSERT_FALSE(error) << error.ErrorText();
    EXPECT_EQ(
        (std::array<std::int16_t, 3>{other.LastPosition(0), other.LastPosition(1), other.LastPosition(2)}),
        (std::array<std::int16_t, 3>{-3, 0, 7}));
    EXPECT_EQ(state.ActorStepWord, 0u);
    EXPECT_FALSE(state.TrailValid) << "the standing leader recorded no trail";
    EXPECT_EQ(state.TickRan, 1);
}

// StepActors' own faults, and how far the step got: TickRan is set between the talk check and the
// followers.
TEST(FieldTickTest, TheActorsStepsFaultsNameTheirStep)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FTickField&)> Break;
        std::string Fault;
        std::uint8_t TickRan;
    };
    const FCase cases[] = {
        {"no arctangent for the talk check", [](FTickField& f) { f.State().ArctanTable = nullptr; },
         TickFault("the talk and touch checks have no leader"), 0},
        {"a follower without a sprite",
         [](FTickField& f)
         {
             f.State().PartyCharacters = {0, 5, NoPartyMember};
             f.Script(2).SetCharacterId(5);
             f.Script(2).SetControlFlags(f.Script(2).ControlFlags() | Follower);
         },
         TickFault("a follower has no sprite"), 1},
    };
    for (const FCase& c : cases)
    {
        FTickField field(3);
        c.Break(field);
        field.State().TickRan = 0;
        const FOptionalError error = field.State().StepActors();
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error->What(), c.Fault) << c.Name;
        EXPECT_EQ(field.State().TickRan, c.TickRan) << c.Name;
    }
}

// The party sprites' bindings follow their file again only with the fix, the party sprites and the actor
// model system there.
TEST(FieldTickTest, PartySpritesAreBoundAgainOnlyWithTheFixAndTheirRecords)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Fix;
        bool PartySprites;
        bool Models;
        bool Rebound;
    };
    const FCase cases[] = {
        {"the fix, the sprites and the models", 1, true, true, true},
        {"without the fix", 0, true, true, false},
        {"without party sprites", 1, false, true, false},
        {"without an actor model system", 1, true, false, false},
    };
    for (const FCase& c : cases)
    {
        FTickField field;
        FFieldState& state = field.State();
        state.FixFlags[FieldFixPartySpritesFollowTheirFile] = c.Fix;
        if (!c.PartySprites)
            state.PartySprites = nullptr;
        if (!c.Models)
            state.ActorModels = nullptr;
        // Without the model system the later steps may fail; the rebinding comes before them.
        (void)state.StepActors();
        EXPECT_EQ(field.Drawing.Log == std::vector<std::string>{"RebindPartySprites"}, c.Rebound) << c.Name;
    }
}

// A locked player or a gathered party neither talks nor touches, and needs no leader to check: the touch
// check would fail without the arctangent table.
TEST(FieldTickTest, APlayerLockSkipsTalksAndTouches)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Lock;
        bool Gathered;
        bool Arctangent;
        bool Fails;
        bool Touched;
    };
    const FCase cases[] = {
        {"a free player", 0, false, true, false, true},
        {"a locked player", -1, false, true, false, false},
        {"a gathered party", 0, true, true, false, false},
        {"a locked player without the arctangent", -1, false, false, false, false},
        {"a free player without the arctangent", 0, false, false, true, false},
    };
    for (const FCase& c : cases)
    {
        // Actor 1 stands 36 units from the leader: within the touch reach (16 + 16 + 8), beyond the
        // meeting's (16 + 16). Its touch entry (3) hangs.
        FTickField field(2, HangCode(), {{0, 1, 0}, {1, 3, 0}});
        FFieldState& state = field.State();
        (void)ResetActorScriptState(field.Script(1), 0);
        field.Script(1).SetPosition(2, 36 * Unit);
        state.PlayerLock = c.Lock;
        state.PartyGathered = c.Gathered;
        if (!c.Arctangent)
            state.ArctanTable = nullptr;

        const FOptionalError error = state.StepActors();
        EXPECT_EQ(error.has_value(), c.Fails) << c.Name << ": " << error.ErrorText();
        EXPECT_EQ(SlotsHoldEntry(field.Script(1), 3), c.Touched) << c.Name;
    }
}

// The input freeze of a map entry (4) counts down in the tick's close; the pad is ignored while it
// counts, so the fifth tick is the first whose script sees the button held all along.
TEST(FieldTickTest, TheInputFreezeEndsAfterFourTicks)
{
    Support::FScriptAssembler code;
    code.Bind("top")
        .Emit("SetVar", {Var(0x90), Imm(0)})
        .Emit("IfButtonHeld", {TalkButton}, "idle")
        .Emit("SetVar", {Var(0x90), Imm(1)})
        .Bind("idle")
        .Emit("Yield")
        .Emit("Jump", {}, "top");
    FTickField field(2, Assemble(code));
    FFieldState& state = field.State();
    state.InputFreeze = 4;
    FFieldTickInput input;
    input.Held = TalkButton;
    for (std::int32_t tick = 1; tick <= 5; ++tick)
    {
        const FOptionalError error = field.Tick(input);
        ASSERT_FALSE(error) << tick << ": " << error.ErrorText();
        EXPECT_EQ(state.Variables[0x48], tick == 5 ? 1 : 0) << tick;
        ASSERT_FALSE(state.CloseTick()) << tick;
        EXPECT_EQ(state.InputFreeze, std::max(0, 4 - tick)) << tick;
    }
}

TEST(FieldTickTest, TheCloseStepsTheSeedLoadsTheSongAndCountsTheFreeze)
{
    struct FCase
    {
        std::int32_t Freeze;
        std::int32_t Left;
    };
    const FCase cases[] = {{4, 3}, {1, 0}, {0, 0}, {-2, -2}};
    for (const FCase& c : cases)
    {
        FTickField field;
        FFieldState& state = field.State();
        Support::FRecordingFieldMusic music;
        state.SoundPlayer = &music;
        state.InputFreeze = c.Freeze;
        ASSERT_FALSE(state.CloseTick()) << c.Freeze;
        EXPECT_EQ(state.InputFreeze, c.Left) << c.Freeze;
        EXPECT_EQ(field.Field.Seed, 1u * 1103515245u + 12345u) << c.Freeze;
        ASSERT_EQ(music.Calls.size(), 1u) << c.Freeze;
        EXPECT_EQ(music.Calls[0].Name, "RunPending") << c.Freeze;
    }

    // The song load's fault is the close's.
    FTickField field;
    Support::FRecordingFieldMusic music;
    music.RunPendingError = FError("field song 12: the sequence is cut short");
    field.State().SoundPlayer = &music;
    const FOptionalError error = field.State().CloseTick();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->What(), "field song 12: the sequence is cut short");

    // Without a seed or a sound player only the freeze counts.
    FTickField bare;
    bare.State().RandomSeed = nullptr;
    bare.State().InputFreeze = 2;
    ASSERT_FALSE(bare.State().CloseTick());
    EXPECT_EQ(bare.State().InputFreeze, 1);
}

// The layer-step check takes every walking actor other than the leader that is not off screen and not
// held. Actor 1 has no sprite, so a layer step taken for it is the check's fault.
TEST(FieldTickTest, TheLayerStepCheckSelectsWalkersThatMayChangeLayers)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Kind;
        std::uint32_t Control;
        std::uint32_t Status;
        bool Leader;
        bool Stepped;
    };
    const FCase cases[] = {
        {"a walking map model", 0x200, 0, 0x800, false, true},
        {"a walker drawn by the model system", 0x240, 0, 0x800, false, true},
        {"keep-height with the walking bit", 0x280, 0, 0x800, false, false},
        {"two walking kinds", 0x600, 0, 0x800, false, false},
        {"no walking kind", 0x040, 0, 0x800, false, false},
        {"off screen", 0x200, 0, 0x200, false, false},
        {"off screen, kept moving", 0x200, 0, 0x600, false, true},
        {"only the second off-screen bit", 0x200, 0, 0x400, false, true},
        {"switched off", 0x200, 0x1, 0x800, false, false},
        {"held with its animation", 0x200, 0x10000, 0x800, false, false},
        {"another control bit", 0x200, 0x800, 0x800, false, true},
        {"the leader", 0x200, 0, 0x800, true, false},
    };
    for (const FCase& c : cases)
    {
        FTickField field;
        FFieldState& state = field.State();
        state.Actors[1].Flags = c.Kind;
        field.Script(1).SetControlFlags(c.Control);
        field.Script(1).SetStatusFlags(c.Status);
        if (c.Leader)
            state.LeaderActor = 1;

        const FOptionalError error = state.CheckLayerSteps();
        EXPECT_EQ(error.has_value(), c.Stepped) << c.Name;
        if (error)
        {
            EXPECT_EQ(error->What(), TickFault("actor 1 has no sprite or walkmesh floor for its layer step"))
                << c.Name;
        }
    }

    // An actor without a record takes kind flags 0.
    FTickField field;
    field.State().Actors.resize(1);
    EXPECT_FALSE(field.State().CheckLayerSteps());
}

// After its layer step an actor whose sprite has stopped its program (state 1) drops its action request;
// a running one, and the leader (which takes no step here), keep it.
TEST(FieldTickTest, AStoppedSpriteEndsItsActorsActionRequest)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t RunBits;
        bool Leader;
        bool Kept;
    };
    const FCase cases[] = {
        {"stopped", SpriteStepFlags::Stopped, false, false},
        {"running", SpriteStepFlags::Running, false, true},
        {"both run bits", SpriteStepFlags::Stopped | SpriteStepFlags::Running, false, true},
        {"neither run bit", 0, false, true},
        {"stopped, the leader", SpriteStepFlags::Stopped, true, true},
    };
    for (const FCase& c : cases)
    {
        FTickField field;
        FFieldState& state = field.State();
        FSprite* sprite = Support::MakeWalkingActor(field.Field, 1, -100, -100);
        ASSERT_NE(sprite, nullptr) << c.Name;
        FFieldActorScript& script = field.Script(1);
        script.SetControlFlags(script.ControlFlags() | ActionRequest);
        sprite->StepFlags =
            (sprite->StepFlags & ~(SpriteStepFlags::Stopped | SpriteStepFlags::Running)) | c.RunBits;
        if (c.Leader)
            state.LeaderActor = 1;

        const FOptionalError error = state.CheckLayerSteps();
        ASSERT_FALSE(error) << c.Name << ": " << error.ErrorText();
        EXPECT_EQ((script.ControlFlags() & ActionRequest) != 0, c.Kept) << c.Name;
    }
}

// The row fade that a script asked for in this tick is the one the drawing draws; a tick without one
// draws none.
TEST(FieldTickTest, TheRowFadeOfTheTickBecomesTheOneToDraw)
{
    FTickField field;
    FFieldScreen& screen = field.State().Screen;
    screen.RowFadePending = true;
    ASSERT_FALSE(field.Tick());
    EXPECT_TRUE(screen.RowFadeDrawn);
    EXPECT_FALSE(screen.RowFadePending);
    ASSERT_FALSE(field.Tick());
    EXPECT_FALSE(screen.RowFadeDrawn);
}

// Without the field drawing's services the tick skips their steps, and without the arctangent table the
// cockpit's instruments stand still.
TEST(FieldTickTest, TheTickSkipsWhatItsFieldLacks)
{
    FTickField field;
    FFieldState& state = field.State();
    state.Drawing = nullptr;
    state.Screen.Cockpit.On = 1;
    // The talk check needs the arctangent: a locked player skips it.
    state.ArctanTable = nullptr;
    state.PlayerLock = -1;
    const FOptionalError error = field.Tick();
    ASSERT_FALSE(error) << error.ErrorText();
    EXPECT_TRUE(field.Drawing.Log.empty());
    EXPECT_EQ(state.Screen.Cockpit.Counter, 0);
}

} // namespace
} // namespace Varnoth
