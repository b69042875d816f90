// Save states of the Field program through the runner and the slots: a field saved, read back and
// started on a fresh console comes back where it was; the menu, a field movie and an open message window
// refuse the save; a failing snapshot keeps the slot's old file.

#include "core/programs/FieldGameProgram.h"

#include "core/base/Bytes.h"
#include "core/field/FieldSnapshot.h"
#include "core/saves/SaveStateRestart.h"
#include "core/saves/SaveStateSlots.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/programs/FieldCaptureFixtures.h"
#include "tests/support/programs/FieldProgramFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

constexpr std::uint16_t HoldRight = 0x2000; // the game's pad word

// The leader's position, whole (16.16).
std::array<std::int32_t, 3> LeaderPlace(const FFieldState& state)
{
    const FFieldActorScript& leader = state.ActorScripts.at(state.LeaderActor);
    return {leader.Position(0), leader.Position(1), leader.Position(2)};
}

// A new game on the smallest map through the runner, saveable.
struct FSavingGame
{
    explicit FSavingGame(const FFieldProgramConsoleSpec& spec = {})
        : Console(MakeFieldProgramConsole(spec)), Runner(StartFieldRunner(Context()))
    {
        RunUntilSaveable(*Runner, Context());
    }

    FConsoleContext& Context() const { return Console->Context(); }
    FFieldGameProgram& Program() const { return RunnerFieldProgram(*Runner); }
    FFieldState& Field() const { return Program().Session->State; }

    std::unique_ptr<FFieldProgramConsole> Console;
    std::unique_ptr<FGameRunner> Runner;
    FTempFolder Folder;
    FSaveStateSlots Slots{Folder.Path(), &MakeFieldSnapshot};
};

TEST(FieldSaveState, ASavedFieldStartsAgainWhereItWasSaved)
{
    FSavingGame game;
    // The leader is saved while it walks off its starting place (the rebuild does not play its last step
    // again); a variable only the field keeps, and one the game state keeps too.
    for (int frame = 0; frame < 8; ++frame)
        ASSERT_EQ(StepGameRunner(*game.Runner, HoldRight), std::nullopt);
    RunUntilSaveable(*game.Runner, game.Context());
    FFieldState& field = game.Field();
    ASSERT_NE(field.ActorScripts.at(field.LeaderActor).MoveStep(0), 0) << "saved mid-walk";
    field.Variables[200] = 0x1212;
    field.Variables[600] = 0x4242;
    const std::array<std::int32_t, 3> place = LeaderPlace(field);
    ASSERT_NE(place[0] >> 16, SmallestMapStartX) << "the leader walked";
    const FFieldCamera camera = field.Camera;

    EXPECT_EQ(game.Slots.Save(*game.Runner, game.Context()), (FStateNotice{"Saved to slot 1.", ""}));
    const TResult<std::optional<FSaveState>> captured = CaptureSaveState(*game.Runner, game.Context());
    ASSERT_TRUE(captured) << captured.ErrorText();
    ASSERT_TRUE(captured->has_value());
    FStateNotice notice;
    const std::optional<FSaveState> loaded = game.Slots.Load(notice);
    ASSERT_TRUE(loaded) << notice.Notice << ": " << notice.Detail;
    EXPECT_EQ(*loaded, **captured);

    // A fresh console started from the state: the Field program rebuilds the field from its snapshot.
    const std::unique_ptr<FFieldProgramConsole> again = MakeFieldProgramConsole();
    TResult<std::unique_ptr<FGameRunner>> restarted =
        CheckStateDisc(again->Context(), *loaded, FieldProgramCreators());
    ASSERT_TRUE(restarted) << restarted.ErrorText();
    FFieldGameProgram& program = RunnerFieldProgram(**restarted);
    // The camera where the player saw it, not on the leader's feet as a battle's return places it.
    const FFieldCamera& enteredCamera = program.Session->State.Camera;
    EXPECT_EQ(enteredCamera.Target, camera.Target);
    EXPECT_EQ(enteredCamera.Eye, camera.Eye);
    EXPECT_EQ(enteredCamera.FrameCounter, camera.FrameCounter);
    EXPECT_EQ(again->Context().Request.FromSaveState, 0) << "the entry took the mark";
    RunUntilFieldRuns(program);
    const FFieldState& back = program.Session->State;
    EXPECT_EQ(back.MapNumber, SmallestMapNumber);
    EXPECT_EQ(LeaderPlace(back), place);
    EXPECT_EQ(back.Variables[200], 0x1212);
    EXPECT_EQ(back.Variables[600], 0x4242) << "from the snapshot, which alone keeps words past 511";
}

TEST(FieldSaveState, TheMenuAMovieAndAnOpenWindowRefuseTheSave)
{
    struct FCase
    {
        const char* Name;
        FFieldProgramConsoleSpec Spec;
        std::function<void(FSavingGame&)> Change;
        std::function<bool(const FSavingGame&)> Until; // frames run until it holds
    };
    FFieldProgramConsoleSpec withMovie;
    FMovieEntry movie;
    movie.Spec.Frames = 40;
    withMovie.Movies = {movie};
    const std::vector<FCase> cases = {
        {"the menu",
         {},
         // The main menu by the player's button.
         [](FSavingGame& game) { game.Field().PendingMenu = 0x80; },
         [](const FSavingGame& game) { return game.Program().SubProgram != nullptr; }},
        {"a field movie", withMovie,
         [](FSavingGame& game)
         {
             FFieldState& field = game.Field();
             field.MovieParams = DefaultMovieParams();
             StoreU16Le(field.MovieParams.data() + 6, 30);
             field.MoviePending = true;
         },
         [](const FSavingGame& game) { return game.Program().Movie != nullptr; }},
        {"an open message window",
         {},
         [](FSavingGame& game) { game.Field().OpenWindowMask = 1; },
         [](const FSavingGame&) { return true; }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSavingGame game(c.Spec);
        c.Change(game);
        for (int frame = 0; frame < 100 && !c.Until(game); ++frame)
            ASSERT_EQ(StepGameRunner(*game.Runner), std::nullopt) << frame;
        ASSERT_TRUE(c.Until(game));
        EXPECT_EQ(game.Slots.Save(*game.Runner, game.Context()), (FStateNotice{"Can't save here.", ""}));
        EXPECT_FALSE(std::filesystem::exists(game.Slots.SlotPath()));
    }
}

TEST(FieldSaveState, AFailingSnapshotKeepsTheSlotsOldFile)
{
    FSavingGame game;
    ASSERT_EQ(game.Slots.Save(*game.Runner, game.Context()), (FStateNotice{"Saved to slot 1.", ""}));
    const FBytes before = ReadFileBytes(game.Slots.SlotPath());
    ASSERT_FALSE(before.empty());

    ASSERT_EQ(StepGameRunner(*game.Runner, HoldRight), std::nullopt);
    RunUntilSaveable(*game.Runner, game.Context());
    // A second script actor that has no sprite.
    game.Field().ActorScripts.emplace_back();
    EXPECT_EQ(game.Slots.Save(*game.Runner, game.Context()),
              (FStateNotice{"Slot 1 couldn't be saved.",
                            "field map 1 saves itself for a battle, and actor 1 has no sprite"}));
    EXPECT_EQ(ReadFileBytes(game.Slots.SlotPath()), before);
}

} // namespace
} // namespace Varnoth
