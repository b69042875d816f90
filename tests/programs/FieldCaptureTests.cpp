// The field's save state on the smallest map: each condition that keeps the field from being taken, the
// state taken (the record with the refreshed variables, a request that starts the Field program back on
// this field, the random state and clock) without touching the running game, a snapshot that fails, and
// the runner reaching the field only through a capture query.

#include "core/programs/FieldCapture.h"

#include "core/base/Bytes.h"
#include "core/field/FieldLocation.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldSnapshot.h"
#include "core/kernel/GameRunner.h"
#include "core/state/GameState.h"
#include "tests/support/kernel/FakeGamePrograms.h"
#include "tests/support/programs/FieldCaptureFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using FField = Support::FCapturableField;

// A world map's start record, which a field state never carries.
struct FWorldMapStart final : IWorldMapData
{
};

TEST(FieldCapture, AnyFailedConditionTakesNoState)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FField&)> Change;
        bool Taken;
    };
    const auto control = [](FField& f) -> FFieldActorScript&
    { return f.State().ActorScripts[f.State().LeaderActor]; };
    const std::vector<FCase> cases = {
        {"nothing changed", [](FField&) {}, true},
        {"the program has ended", [](FField& f) { f.Host.Ended = true; }, false},
        {"the Menu runs", [](FField& f) { f.Host.RunsSubProgram = true; }, false},
        {"a field movie plays", [](FField& f) { f.Host.PlaysMovie = true; }, false},
        {"the credits notice shows", [](FField& f) { f.Host.ShowsNotice = true; }, false},
        {"the clear-save countdown is at 0", [](FField& f) { f.Host.ClearSaveCountdown = 0; }, false},
        {"any negative countdown is idle", [](FField& f) { f.Host.ClearSaveCountdown = -7; }, true},
        {"the session is paused", [](FField& f) { f.Session().Phase = EFieldPhase::Paused; }, false},
        {"the session waits for the host", [](FField& f) { f.Session().Phase = EFieldPhase::AwaitHost; },
         false},
        {"a menu request is pending", [](FField& f) { f.Session().Request.Kind = 5; }, false},
        {"the map is not entered", [](FField& f) { f.State().Entered = false; }, false},
        {"the player has had no control", [](FField& f) { f.State().ControlActive = false; }, false},
        {"the menu is disabled", [](FField& f) { f.State().MenuDisabled = 1; }, false},
        {"the main menu is asked for", [](FField& f) { f.State().PendingMenu = 0; }, false},
        {"the shop is asked for", [](FField& f) { f.State().PendingMenu = 4; }, false},
        {"the last message window is open", [](FField& f) { f.State().OpenWindowMask = 0x8; }, false},
        {"the player acts out a move",
         [&](FField& f)
         { control(f).SetControlFlags(control(f).ControlFlags() | ActorControl::MoveSettings); },
         false},
        {"the player falls",
         [&](FField& f) { control(f).SetControlFlags(control(f).ControlFlags() | ActorControl::Falling); },
         false},
        // The bits are the first flag word's: the second word's (off screen, on a ladder) do not count.
        {"the second flag word's bits 0x800 and 0x1000",
         [&](FField& f) { control(f).SetStatusFlags(control(f).StatusFlags() | 0x1800); }, true},
        // The map's one actor is fine; the player actor a script named has no script state.
        {"the player actor has no script state",
         [](FField& f) { f.State().LeaderActor = static_cast<std::uint8_t>(f.State().ActorScripts.size()); },
         false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FField field;
        c.Change(field);
        const TResult<std::optional<FSaveState>> captured = field.Capture();
        ASSERT_TRUE(captured) << captured.ErrorText();
        EXPECT_EQ(captured->has_value(), c.Taken);
    }
}

TEST(FieldCapture, TheStateReturnsToThisFieldAndLeavesTheGameAsItWas)
{
    FField field;
    FConsoleContext& context = field.Context();
    FFieldState& state = field.State();
    FFieldSession& session = field.Session();
    ASSERT_EQ(state.GameState, &context.Record.State) << "the field plays on the console's record";

    // What the refresh reads: the leader's facing, the camera, the party and the game-state block.
    state.ActorScripts[state.LeaderActor].SetShownFacing(1024);
    state.Camera.WantedViewYaw = 768;
    state.Camera.Yaw = 0x0ABC;
    state.PartyCharacters = {4, 9, NoPartyMember};
    const FMutableByteSpan block = context.Record.State.Block();
    block[0] = 0x7C;
    block[2] = 0x34;
    block[3] = 0x12;
    state.Variables[3] = 0x7777; // a stale system variable
    state.Variables[30] = 0x0321;
    state.Variables[100] = 0x1234;
    state.Variables[511] = 0x5151;
    state.Variables[512] = 0x5252;
    context.Record.TextName = "saved here";
    context.Record.TickCounter = 4321;

    // The view the host gave the session last, and a snapshot the session keeps from an older battle.
    session.SetHostView({{{{1, -2, 3}, {4, 5, -6}, {7, 8, 9}}}, 0xFFFFFFFF00000011ull, 0x33});
    session.Snapshot.ScriptChecksum = 0x0BADu;
    session.HasSnapshot = true;

    // The request as the console holds it now: values of other programs, which the state keeps.
    FProgramRequest& request = context.Request;
    request.ProgramCode = 3;
    request.DiscIndex = 1;
    request.MenuMode = 2;
    request.ArenaRequest = 0xABCD;
    request.Encounters[3][4] = 9;
    request.FieldEntered = 0;
    request.FirstFieldReturn = 7;
    request.SecondFieldReturn = 9;
    request.EntryByte = 5;
    request.Resume.Byte18 = 0x42;
    request.Resume.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>());
    request.WorldMapData = std::make_shared<FWorldMapStart>();
    context.RandomState = 0x600DF00Du;
    context.PlayTime = {1, 2, 3, 4, 1};

    const FGameRecord recordBefore = context.Record;
    const FProgramRequest requestBefore = context.Request;
    const std::array<std::uint16_t, FieldVariableWords> variablesBefore = state.Variables;

    const TResult<std::optional<FSaveState>> captured = field.Capture();
    ASSERT_TRUE(captured) << captured.ErrorText();
    ASSERT_TRUE(captured->has_value());
    const FSaveState& saved = **captured;

    // The record with the variables 0 to 511, their system variables refreshed.
    std::array<std::uint16_t, FieldVariableWords> variables = variablesBefore;
    variables[3] = 4;       // the facing's octant
    variables[4] = 6;       // the camera's octant
    variables[18] = 0x0ABC; // the yaw
    variables[31] = 4;
    variables[32] = 9;
    variables[33] = NoPartyMember;
    variables[34] = 0x1234;
    variables[35] = 0x7C;
    FGameRecord record = recordBefore;
    for (std::int32_t word = 0; word < StoredFieldVariableWords; ++word)
        SetStateWord(record.State, word, variables[static_cast<std::size_t>(word)]);
    // The location's extra word the song that plays now (the fake music's -1).
    SetLocationExtra(record.State, 0xFFFF);
    EXPECT_EQ(saved.Record, record);

    // The request: the console's, with the Field program to start on this field as the session keeps it,
    // holding a snapshot taken now.
    const FFieldSnapshot* snapshot = GetFieldSnapshot(saved.Request.Resume.Snapshot);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->ScriptChecksum, state.MapChecksum) << "not the battle's snapshot";
    EXPECT_EQ(snapshot->Variables, variablesBefore) << "the field's own variables, as they are";
    FFieldSnapshot now;
    ASSERT_FALSE(session.SaveSnapshot(now));
    EXPECT_EQ(*snapshot, now);

    FProgramRequest expected = requestBefore;
    session.CaptureState(expected.Resume);
    expected.Resume.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>(now));
    expected.Camera.Matrix = {1, -2, 3, 4, 5, -6, 7, 8, 9};
    expected.Camera.Translation = {0x11, -1, 0x33};
    expected.ProgramCode = 1;
    expected.FieldEntered = 1;
    expected.FirstFieldReturn = 1;
    expected.SecondFieldReturn = 0;
    expected.EntryByte = 0;
    expected.WorldMapData = nullptr;
    EXPECT_EQ(saved.Request, expected);

    EXPECT_EQ(saved.RandomState, 0x600DF00Du);
    EXPECT_EQ(saved.PlayTime, (FPlayTime{1, 2, 3, 4, 1}));

    // A state that its file keeps whole.
    const FSaveStateRead read = ReadSaveState(WriteSaveState(saved), &MakeFieldSnapshot);
    ASSERT_TRUE(read.State);
    EXPECT_EQ(*read.State, saved);

    // The running game as it was.
    EXPECT_EQ(context.Record, recordBefore);
    EXPECT_EQ(context.Request, requestBefore);
    EXPECT_EQ(state.Variables, variablesBefore);
    EXPECT_TRUE(session.HasSnapshot);
    EXPECT_EQ(session.Snapshot.ScriptChecksum, 0x0BADu);
}

// The state's location carries the song that plays now (its extra word), as for any program that comes
// back to the map: a field restored from it starts that song, not whatever word the record held before.
TEST(FieldCapture, TheStateKeepsTheSongThatPlaysNow)
{
    FField field;
    field.Fixture.Music.Current = 6;
    SetLocationExtra(field.Context().Record.State, 0xF8F1); // a word from before this field
    const TResult<std::optional<FSaveState>> captured = field.Capture();
    ASSERT_TRUE(captured) << captured.ErrorText();
    ASSERT_TRUE(captured->has_value());
    EXPECT_EQ(GetLocationExtra((*captured)->Record.State), 6);
    EXPECT_EQ(GetLocationExtra(field.Context().Record.State), 0xF8F1) << "the running game's record stays";
}

TEST(FieldCapture, AFailingSnapshotIsTheCapturesError)
{
    FField field;
    // A second script actor that the actor model system made no sprite for.
    field.State().ActorScripts.emplace_back();
    const TResult<std::optional<FSaveState>> captured = field.Capture();
    EXPECT_EQ(captured.ErrorText(), "field map 1 saves itself for a battle, and actor 1 has no sprite");
}

TEST(FieldCapture, TheRunnerTakesTheFieldOnlyThroughItsCaptureQuery)
{
    FField field;
    FConsoleContext& context = field.Context();
    const TResult<std::optional<FSaveState>> direct = field.Capture();
    ASSERT_TRUE(direct) << direct.ErrorText();
    ASSERT_TRUE(direct->has_value());

    struct FCase
    {
        const char* Name;
        bool Query; // the Field program answers the capture
    };
    for (const FCase c : {FCase{"a program without the query", false}, FCase{"the capture query", true}})
    {
        SCOPED_TRACE(c.Name);
        Support::FFakeProgramFactory factory;
        factory.Scripts[FieldProgramCode] = {};
        FProgramCreators creators = factory.Make();
        if (c.Query)
            creators.Set(
                FieldProgramCode,
                [&](FConsoleContext&) -> TResult<std::unique_ptr<IGameProgram>>
                {
                    return std::unique_ptr<IGameProgram>(
                        std::make_unique<Support::FCapturingFieldProgram>(field.Session(), field.Host));
                });
        context.Request.ProgramCode = static_cast<std::uint8_t>(FieldProgramCode);
        TResult<std::unique_ptr<FGameRunner>> runner = StartGameFromState(context, std::move(creators));
        ASSERT_TRUE(runner) << runner.ErrorText();
        ASSERT_EQ((*runner)->Mode(), RunnerProgramRunning);

        const TResult<std::optional<FSaveState>> captured = CaptureSaveState(**runner, context);
        ASSERT_TRUE(captured) << captured.ErrorText();
        if (c.Query)
        {
            ASSERT_TRUE(captured->has_value());
            EXPECT_EQ(**captured, **direct);
        }
        else
            EXPECT_FALSE(captured->has_value());
    }
}

} // namespace
} // namespace Varnoth
