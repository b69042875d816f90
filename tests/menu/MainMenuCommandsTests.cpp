#include "core/menu/MainMenu.h"

#include "core/kernel/ProgramRequest.h"
#include "core/menu/MenuData.h"
#include "core/state/GameState.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The game pad word's bits as the main Menu's masks read them.
constexpr std::uint16_t Confirm = 0x0020;
constexpr std::uint16_t Back = 0x0040;
constexpr std::uint16_t Up = 0x1000;
constexpr std::uint16_t Down = 0x4000;

// A sound effect's number, looked up among the played effects. It happens to equal SoundBarLayer,
// but that one counts layers, so changing one must not change the other.
constexpr std::uint32_t ZoomOutSound = 92;
// Any non-zero value would do: the New Game Plus tests tell a cleared request (0) from one left
// alone (5).
constexpr std::uint8_t PendingBattle = 5;
constexpr std::size_t SoundBarLayer = 92;

// A screen standing in for a command's: it waits a frame, does what the test asks of it and ends with
// the result given, noting its command in the log.
TMenuTask<std::uint8_t> StandInScreen(FMainMenu& menu, std::int32_t command, std::uint8_t result,
                                      std::function<void(FMainMenu&)> effect, std::vector<std::string>* log)
{
    // The wait makes the screen span at least one frame, so the dispatcher really has to suspend
    // and resume around it. The parameters that must survive the wait are taken by value and live
    // in the coroutine's frame; menu and log are borrowed and must outlive it.
    co_await AwaitMenuFrame(menu);
    if (effect)
        effect(menu);
    // Logged after the effect and just before the result, so a log entry proves the screen ran to
    // its end.
    log->push_back("screen " + std::to_string(command));
    co_return result;
}

// A closing flow standing in for a screen's: a frame, then a note in the log.
FMenuTask StandInClosing(FMainMenu& menu, std::string name, std::function<void(FMainMenu&)> effect,
                         std::vector<std::string>* log)
{
    // Two frames are waited, which is the count of 2 the "Ether" tidy-up case expects. "Equip"
    // expects 3, as that tidy-up takes one frame more of its own.
    co_await AwaitMenuFrame(menu);
    co_await AwaitMenuFrame(menu);
    if (effect)
        effect(menu);
    log->push_back(name + " closed");
}

// The Options pages standing in: a frame, then the load or the leave the test asks for.
class FFakeOptionsScreen final : public IMainMenuOptions
{
  public:
    // Each page the menu asked for, in order; empty means the screen was not started.
    std::vector<std::uint8_t> Pages;
    std::uint8_t Answer = 1;
    bool LoadsGame = false;
    bool LeavesToGame = false;

    TMenuTask<std::uint8_t> StartOptions(FMainMenu& menu, std::uint8_t page) override;
};

// The flow reads the flags after its wait, through a borrowed pointer, so the screen object has to
// live until the flow has ended.
TMenuTask<std::uint8_t> FakeOptionsFlow(FMainMenu& menu, FFakeOptionsScreen* screen)
{
    co_await AwaitMenuFrame(menu);
    if (screen->LoadsGame)
        menu.GameLoaded = 1;
    if (screen->LeavesToGame)
        menu.LeaveToGame = 1;
    co_return screen->Answer;
}

// A plain function, not a coroutine: the page is noted at the moment of the call, even if the
// returned flow were never resumed.
TMenuTask<std::uint8_t> FFakeOptionsScreen::StartOptions(FMainMenu& menu, std::uint8_t page)
{
    Pages.push_back(page);
    return FakeOptionsFlow(menu, this);
}

struct FDispatchOutcome
{
    // Empty until the awaited code has returned, so it doubles as the sign that the run is over;
    // RunToEnd waits for it.
    std::optional<std::uint8_t> Result;
    std::uint64_t ArenaBefore = 0;
    std::uint64_t ArenaAfter = 0;
    std::uint32_t Frames = 0; // frame steps the dispatcher took
};

// Drives the dispatcher as the menu's flow. The arena and frame counters are read right around the
// await, so the differences belong to the dispatcher alone and not to the opening of the menu.
FMenuTask RunDispatcher(FTestMainMenu& menu, std::int32_t chosen, std::int32_t offset,
                        FDispatchOutcome* outcome)
{
    // Zoomed() judges by a sound effect having been played, so the menu runs with its sound on.
    menu.SoundOn = true;
    menu.ChosenCommand = chosen;
    outcome->ArenaBefore = menu.ArenaUsed;
    const std::uint32_t before = menu.DrawList.FrameNumber;
    outcome->Result = co_await menu.StartRunCommands(offset);
    outcome->Frames = menu.DrawList.FrameNumber - before;
    // Read in a statement of its own: the task awaited above is a temporary that is destroyed at
    // the end of its full expression, so its frame is gone by the time the arena is measured.
    outcome->ArenaAfter = menu.ArenaUsed;
    // The driver stays suspended instead of returning, so the menu is still there for the test to
    // look at its layers and state after the result is in.
    co_await WaitForEver(menu);
}

// The counterpart of RunDispatcher for the tidy-up alone. What it awaits gives no value, so a 0 is
// stored as the result just to let RunToEnd see the end.
FMenuTask RunFinish(FTestMainMenu& menu, std::int32_t chosen, std::int32_t offset, FDispatchOutcome* outcome,
                    std::vector<std::string>* log)
{
    menu.ChosenCommand = chosen;
    const std::uint32_t before = menu.DrawList.FrameNumber;
    co_await menu.StartFinishCommand(offset);
    outcome->Frames = menu.DrawList.FrameNumber - before;
    outcome->Result = 0;
    // Marks the moment control came back. A closing flow that was started but not awaited would
    // put its note after this one, or not at all.
    log->push_back("finished");
    co_await WaitForEver(menu);
}

// The main Menu on the bench with stand-in screens for the commands the test names.
struct FCommandBench
{
    FMenuHarness Harness;
    FProgramRequest Request;
    FDispatchOutcome Outcome;
    std::vector<std::string> Log;
    std::optional<std::string> Error;
    FTestMainMenu* Menu = nullptr;

    // The request starts with a battle pending and the resume kind at 0, so a cleared battle or a
    // non-zero exit request at the end can only come from the run. The harness and the flows keep
    // pointers into this object, so a bench must stay where it was built and not be copied or
    // moved.
    FCommandBench()
    {
        Request.PendingBattleSet = PendingBattle;
        Harness.Services.ProgramRequest = &Request;
        SetResumeKind(Harness.Record.State, 0);
    }

    // Makes the menu and its driver without stepping a frame. The test may therefore still change
    // flows, layout and slots on the returned menu before the dispatcher sees them.
    FTestMainMenu& Open(std::int32_t chosen, std::int32_t offset, std::uint8_t kind = 0,
                        IMainMenuOptions* optionsScreen = nullptr)
    {
        FMenuRequest request;
        request.Kind = kind;
        Menu = &OpenTestMainMenu(
            Harness,
            [this, chosen, offset](FTestMainMenu& menu)
            { return RunDispatcher(menu, chosen, offset, &Outcome); },
            request, optionsScreen);
        return *Menu;
    }

    FTestMainMenu& OpenFinish(std::int32_t chosen, std::int32_t offset)
    {
        Menu = &OpenTestMainMenu(Harness, [this, chosen, offset](FTestMainMenu& menu)
                                 { return RunFinish(menu, chosen, offset, &Outcome, &Log); });
        return *Menu;
    }

    // Wraps StandInScreen as a menu command. The lambda is not itself a coroutine: it hands its
    // captures on as arguments, so the running screen does not depend on the lambda object staying
    // alive.
    FMainMenuFlows::FCommand Screen(std::int32_t command, std::uint8_t result,
                                    std::function<void(FMainMenu&)> effect = {})
    {
        return [this, command, result, effect](FMainMenu& menu)
        { return StandInScreen(menu, command, result, effect, &Log); };
    }

    FMainMenuFlows::FFlow Closing(std::string name, std::function<void(FMainMenu&)> effect = {})
    {
        return [this, name, effect](FMainMenu& menu) { return StandInClosing(menu, name, effect, &Log); };
    }

    // Steps one frame and keeps a frame's error. A later frame without an error does not wipe it,
    // so the tests can still read it when the stepping has stopped.
    void Step()
    {
        FMenuFrameRecord frame = Harness.StepFrame();
        if (frame.Error)
            Error = frame.Error;
    }

    // Holds the buttons on the next frame, then steps twice: the flow sees the press on the second step.
    void Press(std::uint16_t buttons)
    {
        Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
        Step();
        Step();
    }

    // Tests the condition before each step, so one that already holds costs no frame. It gives up
    // after cap steps or on the first error and then returns whether the condition holds, so an
    // error normally shows as false with the text in Error.
    bool StepUntil(const std::function<bool()>& condition, int cap = 400)
    {
        for (int k = 0; k < cap && !condition() && !Error; ++k)
            Step();
        return condition();
    }

    // True once the driver has stored a result; false when the menu stopped with an error or 400
    // frames were not enough. The error tests rely on that false.
    bool RunToEnd()
    {
        return StepUntil([this] { return Outcome.Result.has_value(); });
    }

    // Searches the effects played since the bench was made, so it answers whether the zoom was
    // heard at any time, not whether it is running now.
    bool Zoomed() const
    {
        const std::vector<std::uint32_t> effects = Harness.Sound.Effects();
        return std::find(effects.begin(), effects.end(), ZoomOutSound) != effects.end();
    }

    // The side panels were set sliding in: from their off-screen places onto the screen.
    bool PanelsSlidIn() const
    {
        // Compares the slide's target, not its present place, so the answer is right as soon as
        // the slide is set and no frames need to pass. Panel 0 stands for the rest.
        const FPanelSlide& slide = Menu->PanelSlides[0];
        return slide.TargetX == PanelPositions[0][0] && slide.TargetY == PanelPositions[0][1];
    }

    std::uint8_t ExitRequest() const { return GetResumeKind(Harness.Record.State); }

    // The sound choice whose highlight bar is shown; none while no bar is.
    std::optional<std::int32_t> SoundBar() const
    {
        // Choices 0, 1 and 2 have their bars on layers 92, 93 and 94. The lowest shown one is
        // returned, so two bars shown at once would read as the first.
        for (std::int32_t k = 0; k < 3; ++k)
            if (Menu->IsLayerShown(SoundBarLayer + static_cast<std::size_t>(k)))
                return k;
        return std::nullopt;
    }
};

// --- The command table ---------------------------------------------------------------------------------

struct FCommandCase
{
    const char* Name;
    // The command that runs is Chosen + Offset: 1 with offset 7 runs command 8.
    std::int32_t Chosen;
    std::int32_t Offset;
    // Puts the stand-in screens in.
    std::function<void(FCommandBench&)> Setup;
    // 1 keeps the menu open, 0 closes it.
    std::uint8_t Result;
    bool Zoom;
    bool Panels;
    // The resume kind left in the game state: 0 as the bench set it, 2 when a game was loaded.
    std::uint8_t ExitRequest;
    // The whole expected log, so a screen that ran without being expected fails the case too.
    std::vector<std::string> Log;
};

// The command given here is the sum of choice and offset, not the chosen row: for choice 1 with
// offset 7 the screen belongs at 8.
void ScreenFor(FCommandBench& bench, std::int32_t command, std::uint8_t result,
               std::function<void(FMainMenu&)> effect = {})
{
    // The menu is made by Open; the screens go in before its first step.
    bench.Menu->Flows.Commands[static_cast<std::size_t>(command)] = bench.Screen(command, result, effect);
}

// What a save/load screen does when a game was loaded inside it. The flag outweighs the screen's
// answer: with answer 1 the command still ends with 0 and exit request 2, where the same answer
// without the flag gives 1 and 0.
const auto LoadGameEffect = [](FMainMenu& menu) { menu.GameLoaded = 1; };

// For commands 1 and 2 the screen's answer decides how the menu comes back: 1 brings the zoom and
// the panels, 0 brings neither, and the dispatcher returns 1 in both cases. Command 3 gets the
// zoom and the panels even on answer 0. Command 8 reads its answer the other way: 1 means a game
// was loaded, so the menu closes with exit request 2, and 0 brings the menu back.
std::vector<FCommandCase> CommandCases()
{
    // Command 9 has three outcomes: answer 0 applies the new game and closes the menu, 1 closes it
    // without applying, and anything else, such as 2 or 7, brings the menu back. Neither closing
    // outcome zooms or leaves an exit request.
    return {
        {"LeaveClosesAtOnce", 0, 0, {}, 0, false, false, 0, {}},
        {"SaveLoadBackShowsMenu",
         1,
         0,
         [](FCommandBench& b) { ScreenFor(b, 1, 1); },
         1,
         true,
         true,
         0,
         {"screen 1"}},
        {"SaveLoadStayingInside",
         1,
         0,
         [](FCommandBench& b) { ScreenFor(b, 1, 0); },
         1,
         false,
         false,
         0,
         {"screen 1"}},
        {"SaveLoadThatLoaded",
         1,
         0,
         [](FCommandBench& b) { ScreenFor(b, 1, 1, LoadGameEffect); },
         0,
         true,
         false,
         2,
         {"screen 1"}},
        {"GearBack", 2, 0, [](FCommandBench& b) { ScreenFor(b, 2, 1); }, 1, true, true, 0, {"screen 2"}},
        {"GearNoBack", 2, 0, [](FCommandBench& b) { ScreenFor(b, 2, 0); }, 1, false, false, 0, {"screen 2"}},
        {"EtherResultIgnored",
         3,
         0,
         [](FCommandBench& b) { ScreenFor(b, 3, 0); },
         1,
         true,
         true,
         0,
         {"screen 3"}},
        {"Items", 4, 0, [](FCommandBench& b) { ScreenFor(b, 4, 1); }, 1, true, true, 0, {"screen 4"}},
        {"Equip", 5, 0, [](FCommandBench& b) { ScreenFor(b, 5, 1); }, 1, true, true, 0, {"screen 5"}},
        {"Status", 6, 0, [](FCommandBench& b) { ScreenFor(b, 6, 1); }, 1, true, true, 0, {"screen 6"}},
        {"LoadThatKeptMenu",
         8,
         0,
         [](FCommandBench& b) { ScreenFor(b, 8, 0); },
         1,
         true,
         true,
         0,
         {"screen 8"}},
        {"LoadThatLoaded",
         8,
         0,
         [](FCommandBench& b) { ScreenFor(b, 8, 1); },
         0,
         true,
         false,
         2,
         {"screen 8"}},
        {"OffsetSevenReachesLoad",
         1,
         7,
         [](FCommandBench& b) { ScreenFor(b, 8, 0); },
         1,
         true,
         true,
         0,
         {"screen 8"}},
        {"NewGamePlusReturned",
         9,
         0,
         [](FCommandBench& b) { ScreenFor(b, 9, 2); },
         1,
         true,
         true,
         0,
         {"screen 9"}},
        {"NewGamePlusUnknownAnswer",
         9,
         0,
         [](FCommandBench& b) { ScreenFor(b, 9, 7); },
         1,
         true,
         true,
         0,
         {"screen 9"}},
        {"NewGamePlusQuit",
         9,
         0,
         [](FCommandBench& b) { ScreenFor(b, 9, 1); },
         0,
         false,
         false,
         0,
         {"screen 9"}},
        {"NewGamePlusStarted",
         9,
         0,
         [](FCommandBench& b)
         {
             // Answer 0 is the one that calls the builder, so the log must read "screen 9" and
             // then "applied".
             ScreenFor(b, 9, 0);
             b.Menu->Flows.ApplyNewGamePlus = [&b](FMainMenu&) -> FOptionalError
             {
                 b.Log.push_back("applied");
                 // An empty optional means the builder had no error, and the menu goes on to
                 // close.
                 return std::nullopt;
             };
         },
         0,
         false,
         false,
         0,
         {"screen 9", "applied"}},
    };
}

// GoogleTest finds this overload through the type's namespace and prints the case's name; without
// it a failure would show the struct's raw bytes.
void PrintTo(const FCommandCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainMenuCommandTable : public testing::TestWithParam<FCommandCase>
{
};

TEST_P(MainMenuCommandTable, RunsTheScreenAndBringsTheMenuBack)
{
    const FCommandCase& c = GetParam();
    FCommandBench bench;
    bench.Open(c.Chosen, c.Offset);
    // Setup writes into bench.Menu, which is null until Open has run, so the order of these two
    // steps matters. The Leave case has no setup, and calling an empty std::function would throw.
    if (c.Setup)
        c.Setup(bench);
    // An assertion and not an expectation, because the next line dereferences the result. The
    // menu's error, if there is one, goes into the failure message.
    ASSERT_TRUE(bench.RunToEnd()) << bench.Error.value_or("");
    EXPECT_EQ(*bench.Outcome.Result, c.Result);
    EXPECT_EQ(bench.Zoomed(), c.Zoom);
    EXPECT_EQ(bench.PanelsSlidIn(), c.Panels);
    EXPECT_EQ(bench.ExitRequest(), c.ExitRequest);
    EXPECT_EQ(bench.Log, c.Log);
    // The dispatcher raises this and does not lower it on its way out, whatever the command was.
    EXPECT_EQ(bench.Menu->InCommand, 1);
    // Every frame the dispatcher made went back to the arena.
    EXPECT_EQ(bench.Outcome.ArenaAfter, bench.Outcome.ArenaBefore);
}

// The names become part of the test names, so GoogleTest needs them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(MainMenuCommands, MainMenuCommandTable, testing::ValuesIn(CommandCases()),
                         [](const testing::TestParamInfo<FCommandCase>& info) { return info.param.Name; });

TEST(MainMenuCommands, LeaveEndsWithoutWaitingAFrame)
{
    FCommandBench bench;
    bench.Open(0, 0);
    // One step is enough: the command ends in the frame it started in, so the result is there at
    // once and the frame count is 0.
    bench.Step();
    ASSERT_TRUE(bench.Outcome.Result.has_value());
    EXPECT_EQ(*bench.Outcome.Result, 0);
    EXPECT_EQ(bench.Outcome.Frames, 0u);
}

// Choice 3 with offset 7 is command 10, which calls the host's hook directly instead of running a
// screen. A missing hook is no error: the result is 1 either way, with no wait, no zoom and no
// panels.
TEST(MainMenuCommands, HookRunsWithinTheFrameAndKeepsTheMenu)
{
    for (const bool withHook : {true, false})
    {
        FCommandBench bench;
        int calls = 0;
        if (withHook)
            bench.Harness.Services.Hook = [&calls] { ++calls; };
        bench.Open(3, 7);
        bench.Step();
        ASSERT_TRUE(bench.Outcome.Result.has_value()) << withHook;
        EXPECT_EQ(*bench.Outcome.Result, 1) << withHook;
        EXPECT_EQ(calls, withHook ? 1 : 0);
        EXPECT_EQ(bench.Outcome.Frames, 0u) << withHook;
        EXPECT_FALSE(bench.Zoomed()) << withHook;
        EXPECT_FALSE(bench.PanelsSlidIn()) << withHook;
    }
}

// Answers 0 and 1, which close the menu, clear the pending battle. Answer 2 goes back to the menu
// and must leave it at 5.
TEST(MainMenuCommands, NewGamePlusClearsThePendingBattle)
{
    for (const std::uint8_t answer : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}})
    {
        FCommandBench bench;
        bench.Open(9, 0);
        ScreenFor(bench, 9, answer);
        // Needed for answer 0, which stops with an error when no builder is set; the other two
        // answers do not ask for it.
        bench.Menu->Flows.ApplyNewGamePlus = [](FMainMenu&) -> FOptionalError { return std::nullopt; };
        ASSERT_TRUE(bench.RunToEnd()) << int{answer};
        EXPECT_EQ(bench.Request.PendingBattleSet, answer == 2 ? PendingBattle : 0) << int{answer};
    }
}

TEST(MainMenuCommands, NewGamePlusWithoutProgramRequest)
{
    FCommandBench bench;
    // The menu knows the request only through this pointer, so without it the command must still
    // end normally, and the bench's own request keeps its 5.
    bench.Harness.Services.ProgramRequest = nullptr;
    bench.Open(9, 0);
    ScreenFor(bench, 9, 1);
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(*bench.Outcome.Result, 0);
    EXPECT_EQ(bench.Request.PendingBattleSet, PendingBattle);
}

TEST(MainMenuCommands, NewGamePlusBuilderErrorStopsTheMenu)
{
    FCommandBench bench;
    bench.Open(9, 0);
    ScreenFor(bench, 9, 0);
    bench.Menu->Flows.ApplyNewGamePlus = [](FMainMenu&) -> FOptionalError
    { return FError("the new game's party is empty"); };
    EXPECT_FALSE(bench.RunToEnd());
    EXPECT_EQ(bench.Error, "the new game's party is empty");
    // The battle is still pending after a failed builder, so the clearing must come after the
    // builder has succeeded and not before it.
    EXPECT_EQ(bench.Request.PendingBattleSet, PendingBattle);
}

TEST(MainMenuCommands, ModeTwoLaysItsCommandNamesOutAgain)
{
    // Names whose widths tell the two tables apart: "T0" to "T7" against "T100" to "T107".
    static const FMenuPictureArt art(
        []
        {
            std::vector<std::string> texts;
            // The text numbers used below go up to 107, so the table has to reach past that.
            for (int n = 0; n < 128; ++n)
                texts.push_back("T" + std::to_string(n));
            return texts;
        }());
    FCommandBench bench;
    // The art is static, so the data the menu points at outlives the bench.
    bench.Harness.Services.MenuData = &art.Data;
    bench.Harness.Services.Font = &MenuPictureFont();
    FTestMainMenu& menu = bench.Open(2, 0, 2);
    ScreenFor(bench, 2, 1);
    // Names of their own, so that the mode-2 names differ from mode 0's.
    for (std::size_t k = 0; k < 8; ++k)
    {
        // Set between Open and the first step, so that the dispatcher already finds these tables
        // when it lays the names out.
        menu.Layout.CommandTexts[k] = static_cast<std::uint8_t>(k);
        menu.Layout.ModeTwoTexts[k] = static_cast<std::uint8_t>(100 + k);
    }
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(*bench.Outcome.Result, 1);
    EXPECT_TRUE(bench.Zoomed());
    EXPECT_FALSE(bench.PanelsSlidIn());

    // The expected cells come from the menu's own DrawString with the mode-2 table, so the test
    // holds no fixed pixel positions and follows a change of font.
    std::array<FMenuTextCell, 8> modeTwo{};
    std::array<FMenuTextCell, 8> modeZero{};
    InitMenuTextCells(modeTwo);
    InitMenuTextCells(modeZero);
    menu.DrawString(modeTwo, menu.Layout.ModeTwoTexts, 4);
    menu.DrawString(modeZero, menu.Layout.CommandTexts, 4);
    for (std::size_t k = 0; k < 8; ++k)
    {
        // Guards the test itself: if both tables gave equal widths, a menu that used the wrong one
        // would pass the checks below.
        EXPECT_NE(modeTwo[k].Width, modeZero[k].Width) << k;
        EXPECT_EQ(menu.CommandCells[k].Width, modeTwo[k].Width) << k;
        EXPECT_EQ(menu.CommandCells[k].X, modeTwo[k].X) << k;
        EXPECT_EQ(menu.CommandCells[k].Y, modeTwo[k].Y) << k;
    }
}

TEST(MainMenuCommands, OtherKindsBringOnlyTheZoomBack)
{
    FCommandBench bench;
    FTestMainMenu& menu = bench.Open(2, 0, 6);
    ScreenFor(bench, 2, 1);
    // A copy taken before the first step. Kind 6 must bring the zoom back but leave the command
    // names where they were.
    const std::array<FMenuTextCell, 8> before = menu.CommandCells;
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(*bench.Outcome.Result, 1);
    EXPECT_TRUE(bench.Zoomed());
    EXPECT_FALSE(bench.PanelsSlidIn());
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(menu.CommandCells[k].Y, before[k].Y) << k;
}

// The screen answers 0 here, so the reset is shown to happen even when the command brings back
// neither zoom nor panels. The effect first puts each piece of state at a value the menu should
// not keep.
TEST(MainMenuCommands, ReturnResetsTheSharedState)
{
    for (const bool arrowsShown : {true, false})
    {
        FCommandBench bench;
        FTestMainMenu& menu = bench.Open(2, 0);
        ScreenFor(bench, 2, 0,
                  [arrowsShown](FMainMenu& m)
                  {
                      m.HideLayer(3);
                      m.HideLayer(4);
                      m.ShowLayer(10);
                      m.ShowLayer(83);
                      if (arrowsShown)
                          m.ShowLayer(103);
                      m.DrawnCommand = 2;
                      m.ResetAllowed = false;
                      m.SaveLoadScreen.State = 2;
                  });
        ASSERT_TRUE(bench.RunToEnd());
        EXPECT_TRUE(menu.IsLayerShown(3));
        EXPECT_TRUE(menu.IsLayerShown(4));
        EXPECT_FALSE(menu.IsLayerShown(10));
        // Layer 83 is hidden together with layer 103 and not for its own sake: with 103 shown both
        // go away, with 103 hidden layer 83 stays as the screen left it.
        EXPECT_EQ(menu.IsLayerShown(83), !arrowsShown);
        EXPECT_FALSE(menu.IsLayerShown(103));
        EXPECT_EQ(menu.DrawnCommand, 255);
        EXPECT_TRUE(menu.ResetAllowed);
        EXPECT_EQ(menu.SaveLoadScreen.State, 0);
    }
}

// --- Commands the menu has no screen for ---------------------------------------------------------------

struct FErrorCase
{
    const char* Name;
    std::int32_t Chosen;
    std::int32_t Offset;
    const char* Text;
};

void PrintTo(const FErrorCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainMenuCommandErrors : public testing::TestWithParam<FErrorCase>
{
};

// No screens are put in, so even numbers that belong to real commands, such as 1, 4, 8 and 9, end
// in the error.
TEST_P(MainMenuCommandErrors, StopTheMenuWithTheCommandsNumber)
{
    const FErrorCase& c = GetParam();
    FCommandBench bench;
    bench.Open(c.Chosen, c.Offset);
    EXPECT_FALSE(bench.RunToEnd());
    EXPECT_EQ(bench.Error, c.Text);
    EXPECT_FALSE(bench.Outcome.Result.has_value());
    // Already raised when the error comes, so it is set before the command is looked up.
    EXPECT_EQ(bench.Menu->InCommand, 1);
}

// The number in the text is the sum: 2 with offset -5 reports -3, and 4 with offset 7 reports 11.
// The largest 32-bit value plus 1 must wrap to -2147483648, so the addition cannot be a plain
// signed one, whose overflow is undefined in C++. Negative sums must be turned away before they
// are used as an index.
INSTANTIATE_TEST_SUITE_P(
    MainMenuCommands, MainMenuCommandErrors,
    testing::Values(FErrorCase{"Eleven", 11, 0, "the Menu's command 11 is not built yet"},
                    FErrorCase{"MinusOne", -1, 0, "the Menu's command -1 is not built yet"},
                    FErrorCase{"NegativeOffset", 2, -5, "the Menu's command -3 is not built yet"},
                    FErrorCase{"OffsetPastTen", 4, 7, "the Menu's command 11 is not built yet"},
                    FErrorCase{"Wrapping", std::numeric_limits<std::int32_t>::max(), 1,
                               "the Menu's command -2147483648 is not built yet"},
                    FErrorCase{"SaveLoadUnbuilt", 1, 0, "the Menu's command 1 is not built yet"},
                    FErrorCase{"ItemsUnbuilt", 4, 0, "the Menu's command 4 is not built yet"},
                    FErrorCase{"LoadUnbuilt", 1, 7, "the Menu's command 8 is not built yet"},
                    FErrorCase{"NewGamePlusUnbuilt", 9, 0, "the Menu's command 9 is not built yet"}),
    [](const testing::TestParamInfo<FErrorCase>& info) { return info.param.Name; });

TEST(MainMenuCommands, NewGamePlusWithoutBuilderIsNotBuilt)
{
    FCommandBench bench;
    bench.Open(9, 0);
    ScreenFor(bench, 9, 0);
    EXPECT_FALSE(bench.RunToEnd());
    EXPECT_EQ(bench.Error, "the Menu's command 9 is not built yet");
    // The screen did run: the lack of a builder is noticed only once answer 0 asks for it, and the
    // pending battle is then still untouched.
    EXPECT_EQ(bench.Log, std::vector<std::string>{"screen 9"});
    EXPECT_EQ(bench.Request.PendingBattleSet, PendingBattle);
}

// --- Command 7: the Options pages or the sound-mode choice ---------------------------------------------

TEST(MainMenuCommands, OptionsWithScreenAndHostRunTheScreen)
{
    FCommandBench bench;
    FFakeOptionsScreen screen;
    bench.Open(7, 0, 0, &screen);
    ASSERT_TRUE(bench.RunToEnd());
    // Started exactly once, on page 0.
    EXPECT_EQ(screen.Pages, std::vector<std::uint8_t>{0});
    EXPECT_EQ(*bench.Outcome.Result, 1);
    EXPECT_TRUE(bench.Zoomed());
    EXPECT_TRUE(bench.PanelsSlidIn());
    EXPECT_FALSE(bench.SoundBar().has_value());
    EXPECT_EQ(bench.Outcome.ArenaAfter, bench.Outcome.ArenaBefore);
}

TEST(MainMenuCommands, OptionsScreenResultIsBack)
{
    FCommandBench bench;
    FFakeOptionsScreen screen;
    // The answer steers only how the menu comes back: 0 skips the zoom and the panels, but the
    // command's result is still 1.
    screen.Answer = 0;
    bench.Open(7, 0, 0, &screen);
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(*bench.Outcome.Result, 1);
    EXPECT_FALSE(bench.Zoomed());
    EXPECT_FALSE(bench.PanelsSlidIn());
}

TEST(MainMenuCommands, OptionsThatLoadedOrLeftCloseTheMenu)
{
    struct FCase
    {
        bool Loads;
        bool Leaves;
        std::uint8_t ExitRequest;
    };
    // A loaded game closes the menu with exit request 2, leaving to the game closes it with 0, and
    // when both are set the load wins with 2.
    for (const FCase c : {FCase{true, false, 2}, FCase{false, true, 0}, FCase{true, true, 2}})
    {
        FCommandBench bench;
        FFakeOptionsScreen screen;
        screen.LoadsGame = c.Loads;
        screen.LeavesToGame = c.Leaves;
        bench.Open(7, 0, 0, &screen);
        ASSERT_TRUE(bench.RunToEnd());
        EXPECT_EQ(*bench.Outcome.Result, 0) << c.Loads << c.Leaves;
        EXPECT_EQ(bench.ExitRequest(), c.ExitRequest) << c.Loads << c.Leaves;
        // The screen was left back to the menu: the zoom, but no panels for a menu that closes.
        EXPECT_TRUE(bench.Zoomed());
        EXPECT_FALSE(bench.PanelsSlidIn());
    }
}

TEST(MainMenuCommands, OptionsWithoutScreenOrHostRunTheSoundChoice)
{
    for (const bool withHost : {true, false})
    {
        FCommandBench bench;
        FFakeOptionsScreen screen;
        if (!withHost)
            bench.Harness.Services.OptionsService = nullptr;
        // Each round takes away one of the two things the Options pages need: first the screen
        // with the host present, then the host with a screen given. Either lack leads to the sound
        // choice, and the empty page list shows the given screen was passed over.
        bench.Open(7, 0, 0, withHost ? nullptr : &screen);
        // A press lasts a single frame, so the test waits for the bar to be up before it sends
        // Back.
        ASSERT_TRUE(bench.StepUntil([&bench] { return bench.SoundBar().has_value(); })) << withHost;
        bench.Press(Back);
        ASSERT_TRUE(bench.RunToEnd()) << withHost;
        EXPECT_TRUE(screen.Pages.empty()) << withHost;
        EXPECT_EQ(*bench.Outcome.Result, 1) << withHost;
        EXPECT_TRUE(bench.Zoomed()) << withHost;
    }
}

TEST(MainMenuCommands, TheSoundChoicesBarLeavesTheSlotsGearBytesAlone)
{
    FCommandBench bench;
    bench.Harness.Services.OptionsService = nullptr;
    FTestMainMenu& menu = bench.Open(7, 0, 0, nullptr);
    // SlotHasGear gives a reference, so the bytes are set directly here and must still be 1 after
    // the bar has been shown, moved and put away.
    for (std::size_t k = 0; k < 3; ++k)
        menu.SlotHasGear(k) = 1;
    ASSERT_TRUE(bench.StepUntil([&bench] { return bench.SoundBar().has_value(); }));
    bench.Press(Down);
    bench.Press(Back);
    ASSERT_TRUE(bench.RunToEnd());
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(menu.SlotHasGear(k), 1) << k;
}

// --- The sound-mode choice ---------------------------------------------------------------------------

struct FSoundCase
{
    const char* Name;
    std::optional<std::uint8_t> Mode; // none: the menu has no sound service
    std::int32_t Entries;             // the grid row's entries
    std::int32_t Start;               // the choice the bar starts on
    // One longer than Bars, except in cases with a single press, where Bars is empty: the last
    // press ends the choice and leaves no bar to compare.
    std::vector<std::uint16_t> Presses;
    std::vector<std::int32_t> Bars; // the bar after each press but the last
    // The output mode the sound service must be given; none means it must not be called for one at
    // all.
    std::optional<std::uint8_t> SetMode;
};

void PrintTo(const FSoundCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainMenuSoundChoice : public testing::TestWithParam<FSoundCase>
{
};

// Goes through the choice as a player would: wait for it to appear, check where it starts, press,
// and compare the bar after each move. At the end the recorded sound calls show which mode was
// set.
TEST_P(MainMenuSoundChoice, StartsOnTheModeAndSetsTheChosenOne)
{
    const FSoundCase& c = GetParam();
    FCommandBench bench;
    if (c.Mode)
        bench.Harness.Sound.OutputMode = *c.Mode;
    else
        bench.Harness.Services.SoundService = nullptr;
    // Without the options host, command 7 falls to the sound choice.
    bench.Harness.Services.OptionsService = nullptr;
    FTestMainMenu& menu = bench.Open(7, 0);
    // Empties the row's cells from Entries up to the fourth, so Entries = 2 leaves cells 0 and 1
    // to be drawn. This has to happen before the first step, while the grid is not yet laid out.
    for (std::size_t e = static_cast<std::size_t>(c.Entries); e < 4; ++e)
        menu.Layout.GridRows[0][e].Picture = NoChoice;

    if (c.Entries == 0)
    {
        // Without a drawn entry no bar is shown: wait for the grid to have appeared.
        ASSERT_TRUE(bench.StepUntil([&menu] { return menu.DrawnCommand == 0; }));
    }
    else
    {
        ASSERT_TRUE(bench.StepUntil([&bench] { return bench.SoundBar().has_value(); }));
        EXPECT_EQ(bench.SoundBar(), c.Start);
    }
    // Checked apart from the bar, because with no entries there is no bar and the selection is all
    // there is to see.
    EXPECT_EQ(menu.GridSelected, c.Start);
    for (std::size_t k = 0; k < c.Presses.size(); ++k)
    {
        bench.Press(c.Presses[k]);
        if (k < c.Bars.size())
        {
            // Press ends on the step in which the flow sees the button; one more frame passes
            // before the selection and the bar are compared.
            bench.Step();
            EXPECT_EQ(menu.GridSelected, c.Bars[k]) << k;
            if (c.Entries > 0)
            {
                EXPECT_EQ(bench.SoundBar(), c.Bars[k]) << k;
            }
        }
    }
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(*bench.Outcome.Result, 1);

    std::vector<FMenuSoundCall> sets;
    for (const FMenuSoundCall& call : bench.Harness.Sound.Calls)
        if (call.Kind == FMenuSoundCall::EKind::SetOutputMode)
            sets.push_back(call);
    // Comparing the whole list also fails when the mode is set twice or set on the way while the
    // bar moves.
    if (c.SetMode)
        EXPECT_EQ(sets, (std::vector<FMenuSoundCall>{{FMenuSoundCall::EKind::SetOutputMode, *c.SetMode}}));
    else
        EXPECT_TRUE(sets.empty());
    // The bars and the choice cursor are put away.
    EXPECT_FALSE(bench.SoundBar().has_value());
    EXPECT_FALSE(menu.IsLayerShown(95));
}

// Choices 0, 1 and 2 stand for output modes 0, 2 and 1, so mode 2 starts the bar on 1 and mode 1
// starts it on 2; mode 3 has no choice and starts on 0. Up adds one and Down takes one off,
// wrapping around: from 0, Down gives 2, a second Down gives 1, and Confirm sets mode 2. With two
// entries, mode 1's choice 2 does not exist, so the bar starts on 0 and Up goes 1, then 0.
INSTANTIATE_TEST_SUITE_P(
    MainMenuCommands, MainMenuSoundChoice,
    testing::Values(
        FSoundCase{"ModeZeroConfirmed", 0, 3, 0, {Confirm}, {}, 0},
        FSoundCase{"ModeTwoConfirmed", 2, 3, 1, {Confirm}, {}, 2},
        FSoundCase{"ModeOneConfirmed", 1, 3, 2, {Confirm}, {}, 1},
        FSoundCase{"ModeThreeStartsOnFirst", 3, 3, 0, {Confirm}, {}, 0},
        FSoundCase{"UpTwiceChoosesTheThird", 0, 3, 0, {Up, Up, Confirm}, {1, 2}, 1},
        FSoundCase{"UpWrapsToFirst", 1, 3, 2, {Up, Confirm}, {0}, 0},
        FSoundCase{"DownWrapsToLast", 0, 3, 0, {Down, Down, Confirm}, {2, 1}, 2},
        FSoundCase{"CrossSetsNothing", 2, 3, 1, {Up, Back}, {2}, std::nullopt},
        FSoundCase{
            "WithoutSoundServiceStartsOnModeOne", std::nullopt, 3, 2, {Down, Confirm}, {1}, std::nullopt},
        // A fourth entry has no output mode: the choice moves over the three that have one.
        FSoundCase{"FourEntriesMoveOverThree", 0, 4, 0, {Down, Up, Up, Up, Confirm}, {2, 0, 1, 2}, 1},
        // A grid row that drew fewer entries than the mode's choice starts on the first.
        FSoundCase{"TwoEntriesModeOne", 1, 2, 0, {Up, Up, Confirm}, {1, 0}, 0},
        FSoundCase{"NoEntryStaysOnZero", 2, 0, 0, {Up, Down, Confirm}, {0, 0}, std::nullopt}),
    [](const testing::TestParamInfo<FSoundCase>& info) { return info.param.Name; });

// --- The per-command tidy-up -----------------------------------------------------------------------------

struct FFinishCase
{
    const char* Name;
    std::int32_t Chosen;
    std::int32_t Offset;
    // The watched layers the tidy-up must hide; the others must stay shown.
    std::vector<std::size_t> Hidden; // of 7, 8, 75, 20-25
    // Without the closing "finished", which the test checks and removes first.
    std::vector<std::string> Log;
    std::uint32_t Frames;
};

void PrintTo(const FFinishCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainMenuFinishCommand : public testing::TestWithParam<FFinishCase>
{
};

TEST_P(MainMenuFinishCommand, TidiesUpAfterItsCommand)
{
    const FFinishCase& c = GetParam();
    FCommandBench bench;
    FTestMainMenu& menu = bench.OpenFinish(c.Chosen, c.Offset);
    // The callbacks write to the bench's log, so it shows both which one ran and that the others
    // did not.
    menu.Flows.ResetSaveLoad = [&bench](FMainMenu&) { bench.Log.push_back("save/load reset"); };
    menu.Flows.ItemsClosing = [&bench](FMainMenu&) { bench.Log.push_back("items closed"); };
    menu.Flows.EtherClosing = bench.Closing("ether");
    // A closing flow that changes the chosen command: the tidy-up keeps the command it started with.
    menu.Flows.EquipClosing = bench.Closing("equip", [](FMainMenu& m) { m.ChosenCommand = 1; });
    // All are shown first, so a hidden one is the tidy-up's work and a missing or surplus hide
    // both fail.
    const std::vector<std::size_t> watched{7, 8, 75, 20, 21, 22, 23, 24, 25};
    for (const std::size_t layer : watched)
        menu.ShowLayer(layer);

    ASSERT_TRUE(bench.RunToEnd());
    // The driver's own note has to come last, which proves the closing flow was awaited to its
    // end.
    EXPECT_EQ(bench.Log.back(), "finished");
    bench.Log.pop_back();
    EXPECT_EQ(bench.Log, c.Log);
    EXPECT_EQ(bench.Outcome.Frames, c.Frames);
    for (const std::size_t layer : watched)
    {
        const bool hidden = std::find(c.Hidden.begin(), c.Hidden.end(), layer) != c.Hidden.end();
        EXPECT_EQ(menu.IsLayerShown(layer), !hidden) << layer;
    }
}

// Load, reached as 1 + 7, resets the save/load state just as command 1 does, while 9, 10 and
// negative numbers change nothing and raise no error. "Equip" hides 8 and 75 but not 7. Its
// closing flow sets the chosen command to 1 on the way, so a tidy-up that read the choice again
// would log a save/load reset or leave those layers shown.
INSTANTIATE_TEST_SUITE_P(
    MainMenuCommands, MainMenuFinishCommand,
    testing::Values(
        FFinishCase{"Leave", 0, 0, {}, {}, 0}, FFinishCase{"SaveLoad", 1, 0, {}, {"save/load reset"}, 0},
        FFinishCase{"Gear", 2, 0, {7, 8, 75}, {}, 0}, FFinishCase{"Ether", 3, 0, {}, {"ether closed"}, 2},
        FFinishCase{"Items", 4, 0, {}, {"items closed"}, 0},
        FFinishCase{"Equip", 5, 0, {8, 75}, {"equip closed"}, 3},
        FFinishCase{"Status", 6, 0, {7, 8, 75, 20, 21, 22, 23, 24, 25}, {}, 0},
        FFinishCase{"Options", 7, 0, {}, {}, 0}, FFinishCase{"Load", 1, 7, {}, {"save/load reset"}, 0},
        FFinishCase{"NewGamePlus", 2, 7, {}, {}, 0}, FFinishCase{"Hook", 3, 7, {}, {}, 0},
        FFinishCase{"Negative", -4, 0, {}, {}, 0},
        FFinishCase{"Wrapping", std::numeric_limits<std::int32_t>::min(), 0, {}, {}, 0}),
    [](const testing::TestParamInfo<FFinishCase>& info) { return info.param.Name; });

TEST(MainMenuCommands, FinishWithoutClosingFlowsStillTidiesUp)
{
    FCommandBench bench;
    FTestMainMenu& menu = bench.OpenFinish(5, 0);
    menu.Flows.EquipClosing = {};
    menu.ShowLayer(8);
    menu.ShowLayer(75);
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_FALSE(menu.IsLayerShown(8));
    EXPECT_FALSE(menu.IsLayerShown(75));
    EXPECT_EQ(bench.Outcome.Frames, 1u);
}

TEST(MainMenuCommands, DispatcherRunsTheClosingOfItsCommand)
{
    FCommandBench bench;
    FTestMainMenu& menu = bench.Open(3, 0);
    ScreenFor(bench, 3, 1);
    menu.Flows.EtherClosing = bench.Closing("ether");
    ASSERT_TRUE(bench.RunToEnd());
    // The order matters: the dispatcher runs the closing flow after the screen has given its
    // answer and before it returns its own result.
    EXPECT_EQ(bench.Log, (std::vector<std::string>{"screen 3", "ether closed"}));
    EXPECT_EQ(bench.Outcome.ArenaAfter, bench.Outcome.ArenaBefore);
}

} // namespace
