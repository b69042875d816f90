/*
 * Drives the game runner through boot, program switches, frames and faults, with scripted programs
 * that log their calls. A test writes scripts into the fixture's Factory, sets up the shared
 * console context and starts a runner at boot, at a map or from the request. Frame then takes one
 * pad sample per vertical blank, runs the current program and switches to the requested one when
 * that program finishes. Results are read from the runner's getters and from Factory.Log. Scripts
 * must be in place before the start, because without a boot notice the first program is created
 * during it.
 */
#include "core/kernel/GameRunner.h"

#include "core/kernel/ConsoleContext.h"
#include "tests/support/kernel/FakeGamePrograms.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint16_t R1 = SampleButtons::R1;
constexpr std::uint16_t L1 = SampleButtons::L1;
constexpr std::uint16_t Cross = SampleButtons::Cross;
// L1, R1, Start and Select in a sample's own bit order: the game's 0x090C with its bytes exchanged.
constexpr std::uint16_t ResetChordSample =
    SampleButtons::L1 | SampleButtons::R1 | SampleButtons::Start | SampleButtons::Select;

std::vector<FPadSample> Samples(std::initializer_list<std::uint16_t> buttons)
{
    std::vector<FPadSample> samples;
    for (const std::uint16_t word : buttons)
    {
        FPadSample sample;
        sample.Buttons = word;
        samples.push_back(sample);
    }
    return samples;
}

std::vector<std::uint16_t> ButtonsOf(const std::vector<FPadSample>& samples)
{
    std::vector<std::uint16_t> words;
    for (const FPadSample& sample : samples)
        words.push_back(sample.Buttons);
    return words;
}

// Fake program scripts: finishing after `frames` frames (0: at creation) with the request naming `next`,
// stopping after a frame, failing at a frame.
Support::FFakeProgramScript FinishingTo(std::uint8_t next, std::size_t frames = 1)
{
    Support::FFakeProgramScript script;
    script.NextCode = next;
    if (frames == 0)
        script.StatusAtCreation = ProgramFinished;
    // The max keeps a frame count of 0 from wrapping around in the unsigned type. For 2 frames the
    // list is running, finished; for 1 it is just finished.
    script.Statuses.assign(std::max<std::size_t>(frames, 1) - 1, ProgramRunning);
    script.Statuses.push_back(ProgramFinished);
    return script;
}

// Stops at the end of its first frame; the frame length matters because the caller must pass that
// many samples.
Support::FFakeProgramScript Stopping(std::int32_t frameLength = 1)
{
    Support::FFakeProgramScript script;
    script.FrameLengths = {frameLength};
    script.Statuses = {ProgramStop};
    return script;
}

// The frame is counted from 0: 1 lets the first frame pass and fails the second.
Support::FFakeProgramScript Failing(std::size_t frame, std::string text)
{
    Support::FFakeProgramScript script;
    script.FaultAtFrame = frame;
    script.FaultText = std::move(text);
    return script;
}

FPadSample Sample(std::uint16_t buttons, std::uint16_t cameraButtons = 0)
{
    FPadSample sample;
    sample.Buttons = buttons;
    sample.CameraButtons = cameraButtons;
    return sample;
}

// A runner over a console context of the fixture disc, with fake programs by code.
class GameRunnerTest : public testing::Test
{
  protected:
    FConsoleContext& Context() { return *Run->Context; }

    FProgramCreators MakeSetup() { return Factory.Make(); }

    // A runner switched at once to the program of `code`; the test fails when the switch does.
    std::unique_ptr<FGameRunner> StartAt(std::uint8_t code)
    {
        // The start reads the code from the request, the same place where a finished program
        // leaves its successor, so a test can begin at any code it has scripted.
        Context().Request.ProgramCode = code;
        TResult<std::unique_ptr<FGameRunner>> runner = StartGameFromState(Context(), MakeSetup());
        if (!runner)
        {
            ADD_FAILURE() << runner.ErrorText();
            return nullptr;
        }
        return std::move(*runner);
    }

    // A Field program that lets the player walk freely, with the exploration fast forward on.
    std::unique_ptr<FGameRunner> StartRoaming(std::vector<std::int32_t> frameLengths = {1})
    {
        Context().Settings.ExplorationFastForward = 1;
        // Only the frame lengths are replaced, so a Field script that a test has already stored
        // keeps its other settings.
        Factory.Scripts[FieldProgramCode].FrameLengths = std::move(frameLengths);
        return StartAt(FieldProgramCode);
    }

    std::unique_ptr<Support::FConsoleRun> Run = Support::StartConsoleRun();
    // Outlives the runners, which the tests hold in local variables, so a program destroyed with
    // its runner can still write to the log.
    Support::FFakeProgramFactory Factory;
};

TEST(GameProgramTest, EachCodeHasItsName)
{
    // Numbers outside 0 to 6, on either side, get the one fallback name instead of an error, so a
    // caller needs no range check.
    const std::pair<std::int32_t, std::string_view> cases[] = {
        {0, "the kernel's debug menu"},
        {1, "the Field program"},
        {2, "the Battle program"},
        {3, "the world map program"},
        {4, "the Battling arena's program"},
        {5, "the Menu program"},
        {6, "the Movie program"},
        {7, "an unknown program"},
        {255, "an unknown program"},
        {-1, "an unknown program"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetProgramName(code), name) << code;
}

TEST(GameProgramTest, LevelsMapToTheirMultipliers)
{
    // Levels 0, 1 and 2 give 1, 2 and 4; a level past 2 is held at 4.
    EXPECT_EQ(FastForwardMultiplier(0), 1);
    EXPECT_EQ(FastForwardMultiplier(1), 2);
    EXPECT_EQ(FastForwardMultiplier(2), 4);
    EXPECT_EQ(FastForwardMultiplier(200), 4);
}

// A wrong sample count is an error for the caller, not a fault of the game: the runner stays in
// its mode, stores no fault text and does not call the program, so the next frame with two samples
// goes through.
TEST_F(GameRunnerTest, AFrameOfTheWrongLengthFailsWithoutLatching)
{
    Factory.Scripts[FieldProgramCode].FrameLengths = {2};
    std::unique_ptr<FGameRunner> runner = StartAt(FieldProgramCode);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->GetFrameVBlanks(), 2);
    for (const auto& [count, fault] :
         {std::pair<int, std::string>{1, "the game's frame lasts 2 vertical blanks, not 1"},
          {3, "the game's frame lasts 2 vertical blanks, not 3"},
          {0, "the game's frame lasts 2 vertical blanks, not 0"}})
    {
        const std::vector<FPadSample> samples(static_cast<std::size_t>(count));
        EXPECT_EQ(runner->Frame(samples).ErrorText(), fault);
        EXPECT_EQ(runner->Mode(), RunnerProgramRunning);
        EXPECT_FALSE(runner->FaultText());
    }
    EXPECT_EQ(Factory.Log.Count("frame 1"), 0);
    // Frame returns a fault that tests false when there is none, so EXPECT_FALSE here means that
    // the frame succeeded.
    EXPECT_FALSE(runner->Frame(Samples({0, 0})));
    EXPECT_EQ(Factory.Log.Count("frame 1"), 1);
}

TEST_F(GameRunnerTest, TheBootNoticeRunsOneSampleAFrameThenTheOpeningMovie)
{
    Support::FConsoleDiscSpec spec;
    spec.BootNotice = Support::MakeBootNoticePicture();
    Run = Support::StartConsoleRun(spec);
    // A default script for the Movie program, which the runner creates by itself when the notice
    // ends.
    Factory.Scripts[MovieProgramCode] = {};
    TResult<std::unique_ptr<FGameRunner>> started =
        StartGameAtBoot(Context(), Run->Opened.Executable, MakeSetup());
    ASSERT_TRUE(started) << started.ErrorText();
    FGameRunner& runner = **started;
    EXPECT_EQ(runner.Mode(), RunnerBootNotice);
    EXPECT_EQ(runner.GetFrameVBlanks(), 1);
    ASSERT_NE(runner.BootNotice(), nullptr);
    EXPECT_EQ(runner.Frame(Samples({0, 0})).ErrorText(), "the game's frame lasts 1 vertical blanks, not 2");
    EXPECT_EQ(runner.Mode(), RunnerBootNotice);

    // Held while the game starts, the reset chord keeps the notice from counting until it is let go.
    for (int k = 0; k < 5; ++k)
        ASSERT_FALSE(runner.Frame(Samples({ResetChordSample})));
    EXPECT_EQ(runner.BootNotice()->Count, 0);
    ASSERT_FALSE(runner.Frame(Samples({ResetChordSample | Cross}))); // not exactly the chord: armed
    EXPECT_EQ(runner.BootNotice()->Count, 0);

    // Armed, the notice counts every frame, the chord included, until 33 steps past its fade start.
    const std::int32_t steps = runner.BootNotice()->FadeStart + NoticeEndAfterFadeStart;
    ASSERT_FALSE(runner.Frame(Samples({ResetChordSample})));
    EXPECT_EQ(runner.BootNotice()->Count, 1);
    // The chord frame above was the first step, so this loop brings the count to steps - 1 and
    // leaves the last one for the frame that ends the notice. With steps at 133, k runs from 1 to
    // 131 and the count reaches 132.
    for (std::int32_t k = 1; k < steps - 1; ++k)
        ASSERT_FALSE(runner.Frame(Samples({0})));
    EXPECT_EQ(runner.Mode(), RunnerBootNotice);
    EXPECT_TRUE(Factory.Log.Events.empty());
    // Only the first samples reached the pad feed (the queue holds at most 16 and counts the overflow).
    EXPECT_EQ(Context().PadQueue.Count(), PadQueueCapacity);

    // The last step drops the notice and creates the Movie program within the same Frame call. The
    // switch empties the full pad queue first, which is why the program finds 0 events.
    ASSERT_FALSE(runner.Frame(Samples({0})));
    EXPECT_EQ(runner.BootNotice(), nullptr);
    EXPECT_EQ(runner.Mode(), RunnerProgramRunning);
    EXPECT_EQ(runner.ProgramCode(), MovieProgramCode);
    EXPECT_EQ(runner.SwitchCount(), 1u);
    EXPECT_NE(runner.GetMovieProgram(), nullptr);
    EXPECT_EQ(Factory.Log.Events, std::vector<std::string>{"create 6"});
    EXPECT_EQ(Factory.Log.PadEventsAtCreation, std::vector<std::int32_t>{0});
    // The switch takes the code out of the request and leaves 0, so a program that names no
    // successor leads to code 0 and its fault.
    EXPECT_EQ(Context().Request.ProgramCode, 0);
}

TEST_F(GameRunnerTest, ABootNoticeThatCannotBeMadeLeavesNoRunner)
{
    // The fixture's executable holds zero bytes where the notice belongs.
    TResult<std::unique_ptr<FGameRunner>> started =
        StartGameAtBoot(Context(), Run->Opened.Executable, MakeSetup());
    EXPECT_EQ(started.ErrorText(), "not a TIM image");

    // Without disc 1 the notice is read from the boot disc.
    Context().Discs[0] = {};
    EXPECT_EQ(StartGameAtBoot(Context(), Run->Opened.Executable, MakeSetup()).ErrorText(), "not a TIM image");
    // With disc 1 already removed, dropping the boot disc too leaves no source, and the error
    // changes from a bad picture to a missing disc.
    Context().Boot = {};
    EXPECT_EQ(StartGameAtBoot(Context(), Run->Opened.Executable, MakeSetup()).ErrorText(),
              "the boot notice has no disc to be read from: neither disc 1 nor the boot disc is given");
}

TEST_F(GameRunnerTest, CodesThatAreNotRunLatchTheirFault)
{
    struct FCase
    {
        std::uint8_t NextCode;
        std::uint8_t MenuMode;
        std::string Fault;
    };
    // For code 5 the message also takes in the menu mode from the request.
    const FCase cases[] = {
        {0, 0, "the kernel's debug menu is not run yet: the last program named none to follow it"},
        {5, 7, "the Menu program is not run yet: mode 7 on its own"},
        {5, 200, "the Menu program is not run yet: mode 200 on its own"},
        {9, 0, "an unknown program is not run yet"},
        // No creator yet for the arena's program.
        {4, 0, "the Battling arena's program is not run yet"},
    };
    for (const FCase& c : cases)
    {
        // Scripts and log start over for each case, so that counts from one case do not reach the
        // next.
        Factory = {};
        Factory.Scripts[FieldProgramCode] = FinishingTo(c.NextCode);
        std::unique_ptr<FGameRunner> runner = StartAt(FieldProgramCode);
        ASSERT_TRUE(runner);
        // Set before Frame, because the program finishes and the switch is tried within that one
        // call.
        Context().Request.MenuMode = c.MenuMode;
        EXPECT_EQ(runner->Frame(Samples({0})).ErrorText(), c.Fault) << c.Fault;
        EXPECT_EQ(runner->Mode(), RunnerFaulted);
        EXPECT_EQ(runner->FaultText(), c.Fault);
        // The runner keeps the code that failed and counts the attempt: the start was switch 1 and
        // the failed one is switch 2.
        EXPECT_EQ(runner->ProgramCode(), c.NextCode);
        EXPECT_EQ(runner->SwitchCount(), 2u);
        // A failed switch does not keep the old program: the Field program is gone although
        // nothing took its place.
        EXPECT_EQ(Factory.Log.Alive, 0);
        EXPECT_EQ(FGameRunner::ProgramNotRun(Context(), c.NextCode).What(), c.Fault);
    }
}

TEST_F(GameRunnerTest, ASwitchDestroysTakesTheCodeClearsThePadsAndCreates)
{
    Factory.Scripts[FieldProgramCode] = FinishingTo(BattleProgramCode, 2);
    Factory.Scripts[BattleProgramCode] = {};
    std::unique_ptr<FGameRunner> runner = StartAt(FieldProgramCode);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->SwitchCount(), 1u);
    EXPECT_NE(runner->GetFieldProgram(), nullptr);

    Context().Request.MenuMode = 3;
    Context().Request.Movie.Movie = 12;
    // Leaves an event in the queue, so that an empty queue at the next creation proves that the
    // switch cleared it.
    Context().PadQueue.Push({}, 0, {});
    ASSERT_FALSE(runner->Frame(Samples({0})));
    // The second frame finishes the Field program, and the whole switch happens inside this call,
    // in the order listed below: the old program is destroyed before the new one is created, so
    // the two do not exist together.
    ASSERT_FALSE(runner->Frame(Samples({0})));

    EXPECT_EQ(Factory.Log.Events,
              (std::vector<std::string>{"create 1", "frame 1", "frame 1", "destroy 1", "create 2"}));
    // The new program finds the code cleared and the queue empty; the rest of the request carries over.
    EXPECT_EQ(Factory.Log.RequestCodesAtCreation, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(Factory.Log.PadEventsAtCreation, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(Context().Request.MenuMode, 3);
    EXPECT_EQ(Context().Request.Movie.Movie, 12);
    EXPECT_EQ(runner->ProgramCode(), BattleProgramCode);
    EXPECT_EQ(runner->SwitchCount(), 2u);
    EXPECT_EQ(runner->GetFieldProgram(), nullptr);
    EXPECT_NE(runner->GetBattleProgram(), nullptr);

    // The runner owns the current program, so letting the runner go destroys program 2 as well.
    runner.reset();
    EXPECT_EQ(Factory.Log.Events.back(), "destroy 2");
    EXPECT_EQ(Factory.Log.Alive, 0);
}

TEST_F(GameRunnerTest, EachProgramIsFoundByItsCodeAlone)
{
    const std::int32_t codes[] = {FieldProgramCode, BattleProgramCode, WorldMapProgramCode, ArenaProgramCode,
                                  MovieProgramCode};
    for (const std::int32_t code : codes)
    {
        Factory = {};
        // A frame length of 2 makes the return to 1 after the stop visible.
        Factory.Scripts[code] = Stopping(2);
        std::unique_ptr<FGameRunner> runner = StartAt(static_cast<std::uint8_t>(code));
        ASSERT_TRUE(runner);
        ASSERT_FALSE(runner->Frame(Samples({0, 0})));
        // Stopped: the frame length is 1 again, but the getters still answer by the code.
        EXPECT_EQ(runner->Mode(), RunnerStopped);
        EXPECT_EQ(runner->GetFrameVBlanks(), 1);
        IGameProgram* program = Factory.Latest[code];
        // Each getter answers with the current program for its own code and with null for the
        // other four.
        EXPECT_EQ(runner->GetFieldProgram(), code == FieldProgramCode ? program : nullptr) << code;
        EXPECT_EQ(runner->GetBattleProgram(), code == BattleProgramCode ? program : nullptr) << code;
        EXPECT_EQ(runner->GetWorldMapProgram(), code == WorldMapProgramCode ? program : nullptr) << code;
        EXPECT_EQ(runner->GetArenaProgram(), code == ArenaProgramCode ? program : nullptr) << code;
        EXPECT_EQ(runner->GetMovieProgram(), code == MovieProgramCode ? program : nullptr) << code;
        // Nothing happens after the stop.
        EXPECT_FALSE(runner->Frame(Samples({0})));
        // The frame after the stop is accepted without a fault but reaches no program, so the
        // count stays at the one frame before it.
        EXPECT_EQ(Factory.Log.Count(JoinText("frame ", code)), 1);
        EXPECT_EQ(Factory.Log.CallsAfterEnd, 0);
    }
}

TEST_F(GameRunnerTest, AProgramFinishedAtCreationIsReplacedBeforeItsFirstFrame)
{
    // A frame count of 0 makes the Movie program report finished as it is created, so the start
    // itself makes two switches and returns a runner already in the Field program.
    Factory.Scripts[MovieProgramCode] = FinishingTo(FieldProgramCode, 0);
    Factory.Scripts[FieldProgramCode] = {};
    std::unique_ptr<FGameRunner> runner = StartAt(MovieProgramCode);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->SwitchCount(), 2u);
    EXPECT_EQ(runner->ProgramCode(), FieldProgramCode);
    EXPECT_EQ(Factory.Log.Events, (std::vector<std::string>{"create 6", "destroy 6", "create 1"}));
    EXPECT_EQ(Factory.Log.PadEventsAtCreation, (std::vector<std::int32_t>{0, 0}));
}

// A Movie program as its host behaves on a request with nothing to play: finished at creation, the code
// after the movie put into the request.
Support::FFakeProgramScript NothingToPlay()
{
    Support::FFakeProgramScript script;
    script.StatusAtCreation = ProgramFinished;
    script.OnFinish = [](FConsoleContext& context)
    {
        // The mask drops the top bit of the request before comparing, so a skip request counts
        // with or without it. For a different request the program code is left as it is.
        if ((context.Request.Movie.Request & 0x7F) == MovieRequestSkip)
            context.Request.ProgramCode = context.Request.Movie.FollowingProgram;
    };
    return script;
}

TEST_F(GameRunnerTest, AMovieRequestWithNothingToPlayThatFollowsItselfStops)
{
    Factory.Scripts[MovieProgramCode] = NothingToPlay();
    Context().Request.Movie.Request = MovieRequestSkip;
    // The movie names itself as its successor, so each creation asks for another one and only the
    // runner's limit ends the chain.
    Context().Request.Movie.FollowingProgram = MovieProgramCode;
    Context().Request.ProgramCode = MovieProgramCode;
    TResult<std::unique_ptr<FGameRunner>> started = StartGameFromState(Context(), MakeSetup());
    const std::string fault =
        "the Movie program finished before its first frame after 8 programs in a row that "
        "did the same: the original would switch programs without end, the port stops";
    EXPECT_EQ(started.ErrorText(), fault);
    // Eight programs may finish at creation in a row and the ninth is the fault, so nine are
    // created, none gets a frame and none is left alive.
    EXPECT_EQ(Factory.Log.Count("create 6"), MaxProgramsFinishedAtOnce + 1);
    EXPECT_EQ(Factory.Log.Count("frame 6"), 0);
    EXPECT_EQ(Factory.Log.Alive, 0);

    // The same from a running program: latched once, nothing after it.
    Factory.Log = {};
    // The skip request from above still stands in the context, so the same chain begins once the
    // Field program finishes.
    Factory.Scripts[FieldProgramCode] = FinishingTo(MovieProgramCode);
    std::unique_ptr<FGameRunner> runner = StartAt(FieldProgramCode);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->Frame(Samples({0})).ErrorText(), fault);
    EXPECT_EQ(runner->Mode(), RunnerFaulted);
    // One switch to the Field program plus nine to the Movie program make 10.
    EXPECT_EQ(runner->SwitchCount(), 1u + MaxProgramsFinishedAtOnce + 1);
    EXPECT_FALSE(runner->Frame(Samples({0})));
    EXPECT_EQ(runner->FaultText(), fault);
    EXPECT_EQ(Factory.Log.Count("frame 6"), 0);
}

TEST_F(GameRunnerTest, EightProgramsInARowMayFinishAtOnce)
{
    int movies = 0;
    Support::FFakeProgramScript movie;
    movie.StatusAtCreation = ProgramFinished;
    movie.OnFinish = [&movies](FConsoleContext& context)
    {
        // Movies 1 to 7 name the Movie program again and movie 8 names the Field program, so the
        // chain stops exactly at the limit. Eight movies and the Field program make 9 switches.
        context.Request.ProgramCode = static_cast<std::uint8_t>(
            ++movies < MaxProgramsFinishedAtOnce ? MovieProgramCode : FieldProgramCode);
    };
    Factory.Scripts[MovieProgramCode] = movie;
    Factory.Scripts[FieldProgramCode] = {};
    std::unique_ptr<FGameRunner> runner = StartAt(MovieProgramCode);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->Mode(), RunnerProgramRunning);
    EXPECT_EQ(runner->ProgramCode(), FieldProgramCode);
    EXPECT_EQ(runner->SwitchCount(), static_cast<std::uint32_t>(MaxProgramsFinishedAtOnce + 1));
}

TEST_F(GameRunnerTest, FaultsAreLatchedOnceAndNothingRunsAfterThem)
{
    // A frame fault.
    Factory.Scripts[FieldProgramCode] = Failing(1, "the field broke");
    std::unique_ptr<FGameRunner> runner = StartAt(FieldProgramCode);
    ASSERT_TRUE(runner);
    ASSERT_FALSE(runner->Frame(Samples({0})));
    // The fault is returned from this call alone; later frames return nothing, while the mode and
    // FaultText keep it.
    EXPECT_EQ(runner->Frame(Samples({0})).ErrorText(), "the field broke");
    EXPECT_EQ(runner->Mode(), RunnerFaulted);
    EXPECT_EQ(runner->GetFrameVBlanks(), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(runner->Frame(Samples({0})));
    // Two calls reached the program, the good frame and the failing one; the three after the fault
    // did not.
    EXPECT_EQ(Factory.Log.Count("frame 1"), 2);
    EXPECT_EQ(runner->FaultText(), "the field broke");

    // A create fault, at a switch and at the start.
    Factory = {};
    Factory.Scripts[FieldProgramCode] = FinishingTo(BattleProgramCode);
    Factory.CreateFaults[BattleProgramCode] = "the battle cannot be set up";
    runner = StartAt(FieldProgramCode);
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->Frame(Samples({0})).ErrorText(), "the battle cannot be set up");
    EXPECT_EQ(runner->Mode(), RunnerFaulted);
    // The switch to the battle was made but no program came of it, so the getter gives null.
    EXPECT_EQ(runner->GetBattleProgram(), nullptr);
    EXPECT_FALSE(runner->Frame(Samples({0})));
    // The same create fault during a start is returned in place of a runner, so there is no
    // faulted runner to ask.
    Context().Request.ProgramCode = BattleProgramCode;
    EXPECT_EQ(StartGameFromState(Context(), MakeSetup()).ErrorText(), "the battle cannot be set up");
}

TEST_F(GameRunnerTest, StartingAtAMapWritesItAndSwitchesToTheField)
{
    Factory.Scripts[FieldProgramCode] = {};
    TResult<std::unique_ptr<FGameRunner>> started = StartGameAtMap(Context(), 0x0123, MakeSetup());
    ASSERT_TRUE(started) << started.ErrorText();
    EXPECT_EQ(GetLocationMap(Context().Record.State), 0x0123);
    EXPECT_EQ((*started)->ProgramCode(), FieldProgramCode);
    EXPECT_EQ((*started)->Mode(), RunnerProgramRunning);
    EXPECT_EQ((*started)->SwitchCount(), 1u);
    EXPECT_EQ((*started)->BootNotice(), nullptr);

    // A first switch that fails leaves no runner and no program, even one created before the fault.
    Factory = {};
    Factory.Scripts[FieldProgramCode] = FinishingTo(ArenaProgramCode, 0);
    EXPECT_EQ(StartGameAtMap(Context(), 7, MakeSetup()).ErrorText(),
              "the Battling arena's program is not run yet");
    EXPECT_EQ(Factory.Log.Events, (std::vector<std::string>{"create 1", "destroy 1"}));
}

TEST_F(GameRunnerTest, StartingFromAStateSwitchesToTheRestoredCode)
{
    Factory.Scripts[WorldMapProgramCode] = {};
    Context().Request.ProgramCode = WorldMapProgramCode;
    TResult<std::unique_ptr<FGameRunner>> started = StartGameFromState(Context(), MakeSetup());
    ASSERT_TRUE(started) << started.ErrorText();
    EXPECT_EQ((*started)->ProgramCode(), WorldMapProgramCode);
    EXPECT_NE((*started)->GetWorldMapProgram(), nullptr);
    EXPECT_EQ(Context().Request.ProgramCode, 0);
}

TEST_F(GameRunnerTest, ShouldersStepTheLevelWhileThePlayerWalksFreely)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::int32_t> FrameLengths;
        std::vector<std::vector<std::uint16_t>> Frames;
        std::uint8_t Level;
        std::vector<std::uint16_t> Seen; // every sample the program saw, in order
    };
    // A step needs a shoulder that is up in one sample and down in the next. The last sample of a
    // frame is remembered for the next frame, so {0, R1}, {R1, R1} is one press, while {R1, 0},
    // {R1, 0} after a released frame is two. The shoulders are removed from what the program sees,
    // except in the reset chord, which passes whole.
    const FCase cases[] = {
        {"R1 twice", {1}, {{0}, {R1}, {0}, {R1}}, 2, {0, 0, 0, 0}},
        {"a third R1 keeps 2", {1}, {{0}, {R1}, {0}, {R1}, {0}, {R1}}, 2, {0, 0, 0, 0, 0, 0}},
        {"L1 lowers it", {1}, {{0}, {R1}, {0}, {R1}, {L1}}, 1, {0, 0, 0, 0, 0}},
        {"L1 at 0 keeps 0", {1}, {{0}, {L1}}, 0, {0, 0}},
        {"a held R1 counts once", {1}, {{0}, {R1}, {R1}, {R1}}, 1, {0, 0, 0, 0}},
        {"R1 in the first sample is not new", {1}, {{R1}}, 0, {0}},
        {"other buttons pass", {1}, {{0}, {R1 | Cross}}, 1, {0, Cross}},
        {"both shoulders cancel", {1}, {{0}, {R1 | L1 | Cross}}, 0, {0, Cross}},
        {"the chord stays and does not step", {1}, {{0}, {ResetChordSample}}, 0, {0, ResetChordSample}},
        {"two-blank frames", {2}, {{0, 0}, {R1, 0}, {R1, 0}}, 2, {0, 0, 0, 0, 0, 0}},
        {"a press held across a frame", {2}, {{0, R1}, {R1, R1}}, 1, {0, 0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        Factory = {};
        std::unique_ptr<FGameRunner> runner = StartRoaming(c.FrameLengths);
        ASSERT_TRUE(runner);
        for (const std::vector<std::uint16_t>& frame : c.Frames)
        {
            std::vector<FPadSample> samples = Samples({});
            // The shoulders are put in both fields, to check that removing them from Buttons also
            // removes them from CameraButtons, and that the chord keeps them in both.
            for (const std::uint16_t word : frame)
                samples.push_back(Sample(word, static_cast<std::uint16_t>(word & (R1 | L1))));
            ASSERT_FALSE(runner->Frame(samples)) << c.Name;
        }
        EXPECT_EQ(runner->FastForwardLevel(), c.Level) << c.Name;
        std::vector<std::uint16_t> seen;
        for (const std::vector<FPadSample>& frame : Factory.Log.FrameSamples)
            for (const FPadSample& sample : frame)
            {
                seen.push_back(sample.Buttons);
                EXPECT_EQ(sample.CameraButtons, sample.Buttons & (R1 | L1)) << c.Name;
            }
        EXPECT_EQ(seen, c.Seen) << c.Name;
        EXPECT_EQ(runner->FreeRoamValue(Context().Settings), c.Level) << c.Name;
        EXPECT_EQ(runner->FreeRoamValueScaled(Context().Settings), FastForwardMultiplier(c.Level)) << c.Name;
    }
}

TEST_F(GameRunnerTest, TurningTheFastForwardOffResetsTheLevelAtTheNextFrame)
{
    std::unique_ptr<FGameRunner> runner = StartRoaming();
    ASSERT_TRUE(runner);
    // The released samples between the presses make each R1 a new press, which brings level 2 and
    // a multiplier of 4.
    for (const std::uint16_t word : {std::uint16_t{0}, R1, std::uint16_t{0}, R1})
        ASSERT_FALSE(runner->Frame(Samples({word})));
    EXPECT_EQ(runner->FreeRoamValueScaled(Context().Settings), 4);

    Context().Settings.ExplorationFastForward = 0;
    // The value follows the setting at once, while the stored level is cleared only by the next
    // Frame.
    EXPECT_EQ(runner->FreeRoamValue(Context().Settings), 0);
    EXPECT_EQ(runner->FastForwardLevel(), 2);
    ASSERT_FALSE(runner->Frame(Samples({R1})));
    EXPECT_EQ(runner->FastForwardLevel(), 0);
    // Not walking freely, the program sees R1.
    EXPECT_EQ(ButtonsOf(Factory.Log.FrameSamples.back()), std::vector<std::uint16_t>{R1});
}

// The ending's idle loop (an instruction 0x26 0x00 0x80, then a jump back to it) with the first actor's
// first slot on it, at a location.
void Park(Support::FFakeProgramScript& script, std::int32_t location, std::uint32_t slotStatus)
{
    script.Field.Location = location;
    script.FieldScript = {0x26, 0x00, 0x80, 0x01, 0x00, 0x00};
    FActorScriptSlots slots;
    // The other slots are marked unused, so the status given for the first slot alone decides
    // whether the actor counts as being on the loop.
    slots.fill({0, ScriptSlotUnusedBits});
    slots[0] = {0, slotStatus};
    script.FieldActors = {slots};
}

TEST_F(GameRunnerTest, TheFieldAndTheWorldMapTellWhetherThePlayerWalksFreely)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FFakeProgramScript&)> Change;
        bool Roaming;
    };
    // Each row but the first changes the default script, in which the player walks, in the respect
    // it names. The loop counts as the ending at location 41: the same script at 40 leaves the
    // player walking, and so does an unused slot at 41.
    const FCase fieldCases[] = {
        {"walking", [](auto&) {}, true},
        {"ended", [](auto& s) { s.Field.Ended = true; }, false},
        {"menu inside", [](auto& s) { s.Field.RunsSubProgram = true; }, false},
        {"field movie", [](auto& s) { s.Field.PlaysMovie = true; }, false},
        {"credits picture", [](auto& s) { s.Field.ShowsNotice = true; }, false},
        {"clear-save countdown", [](auto& s) { s.Field.ClearSaveCountdown = 0; }, false},
        {"title screen", [](auto& s) { s.Field.Map = TitleScreenMap; }, false},
        {"map 489", [](auto& s) { s.Field.Map = 489; }, true},
        {"session mode 2", [](auto& s) { s.Field.SessionMode = 2; }, false},
        {"session mode 4", [](auto& s) { s.Field.SessionMode = 4; }, false},
        {"session mode 6", [](auto& s) { s.Field.SessionMode = 6; }, false},
        {"session mode 3", [](auto& s) { s.Field.SessionMode = 3; }, true},
        {"parked at the end", [](auto& s) { Park(s, 41, 0); }, false},
        {"the loop elsewhere", [](auto& s) { Park(s, 40, 0); }, true},
        {"the loop's slot empty", [](auto& s) { Park(s, 41, ScriptSlotUnusedBits); }, true},
    };
    for (const FCase& c : fieldCases)
    {
        Factory = {};
        Support::FFakeProgramScript script;
        c.Change(script);
        Factory.Scripts[FieldProgramCode] = script;
        std::unique_ptr<FGameRunner> runner = StartRoaming();
        ASSERT_TRUE(runner);
        EXPECT_EQ(runner->IsFreeRoaming(Context().Settings), c.Roaming) << c.Name;
        // The first frame has R1 up, so the press in the second is new and steps the level to 1 if
        // the player walks freely. R1 is then also withheld from the program; otherwise the level
        // stays 0 and the program sees R1.
        for (const std::uint16_t word : {std::uint16_t{0}, R1})
            ASSERT_FALSE(runner->Frame(Samples({word})));
        EXPECT_EQ(runner->FastForwardLevel(), c.Roaming ? 1 : 0) << c.Name;
        EXPECT_EQ(ButtonsOf(Factory.Log.FrameSamples.back()),
                  std::vector<std::uint16_t>{c.Roaming ? std::uint16_t{0} : R1})
            << c.Name;
    }

    // The rows for the ended map and the pause frame also set the host running, so that the host
    // state cannot be what rules out roaming there.
    const FCase worldMapCases[] = {
        {"travelling", [](auto& s) { s.WorldMap.HostState = WorldMapHostRunning; }, true},
        {"ended",
         [](auto& s)
         {
             s.WorldMap.HostState = WorldMapHostRunning;
             s.WorldMap.Ended = true;
         },
         false},
        {"host not running", [](auto& s) { s.WorldMap.HostState = 2; }, false},
        {"pause frame",
         [](auto& s)
         {
             s.WorldMap.HostState = WorldMapHostRunning;
             s.WorldMap.InPauseFrame = true;
         },
         false},
    };
    for (const FCase& c : worldMapCases)
    {
        Factory = {};
        Support::FFakeProgramScript script;
        c.Change(script);
        Factory.Scripts[WorldMapProgramCode] = script;
        // Set again in each round, because the end of the loop body turns it off.
        Context().Settings.ExplorationFastForward = 1;
        std::unique_ptr<FGameRunner> runner = StartAt(WorldMapProgramCode);
        ASSERT_TRUE(runner);
        EXPECT_EQ(runner->IsFreeRoaming(Context().Settings), c.Roaming) << c.Name;
        // With the setting off even the travelling row gives false.
        Context().Settings.ExplorationFastForward = 0;
        EXPECT_FALSE(runner->IsFreeRoaming(Context().Settings)) << c.Name;
    }

    // Neither a battle nor the movie, nor a runner in any mode but 1.
    for (const std::int32_t code : {BattleProgramCode, ArenaProgramCode, MovieProgramCode})
    {
        Factory = {};
        Factory.Scripts[code] = Stopping();
        Context().Settings.ExplorationFastForward = 1;
        std::unique_ptr<FGameRunner> runner = StartAt(static_cast<std::uint8_t>(code));
        ASSERT_TRUE(runner);
        EXPECT_FALSE(runner->IsFreeRoaming(Context().Settings)) << code;
    }
    Factory = {};
    Factory.Scripts[FieldProgramCode] = Stopping();
    std::unique_ptr<FGameRunner> stopped = StartRoaming();
    ASSERT_TRUE(stopped);
    // The same runner roams until its first frame ends in the stop, so the mode is what changes
    // the answer.
    EXPECT_TRUE(stopped->IsFreeRoaming(Context().Settings));
    ASSERT_FALSE(stopped->Frame(Samples({0})));
    EXPECT_FALSE(stopped->IsFreeRoaming(Context().Settings));
}

TEST_F(GameRunnerTest, ABattleRunsAtTheBattleSpeedWhileItsRulesRun)
{
    struct FCase
    {
        bool RulesRunning;
        std::uint8_t BattleSpeed;
        std::uint8_t Value;
    };
    // A battle speed past 2 is held at 2, as 9 shows, and the speed counts only while the rules
    // run: 2 without them gives 0.
    const FCase cases[] = {{true, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 9, 2}, {false, 2, 0}};
    for (const FCase& c : cases)
    {
        Factory = {};
        Factory.Scripts[BattleProgramCode].BattleRulesRunning = c.RulesRunning;
        Context().Settings.ExplorationFastForward = 0; // the battle speed does not need it
        Context().Settings.BattleSpeed = c.BattleSpeed;
        std::unique_ptr<FGameRunner> runner = StartAt(BattleProgramCode);
        ASSERT_TRUE(runner);
        EXPECT_EQ(runner->FreeRoamValue(Context().Settings), c.Value) << int(c.BattleSpeed);
        EXPECT_EQ(runner->FreeRoamValueScaled(Context().Settings), FastForwardMultiplier(c.Value));
        // The programs see R1 in a battle.
        ASSERT_FALSE(runner->Frame(Samples({R1})));
        // The speed comes from the setting here and not from the shoulders, so R1 is left in the
        // sample.
        EXPECT_EQ(ButtonsOf(Factory.Log.FrameSamples.back()), std::vector<std::uint16_t>{R1});
    }
}

} // namespace
} // namespace Varnoth
