#include "core/kernel/MovieGameProgram.h"

#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameRunner.h"
#include "tests/support/kernel/FakeGamePrograms.h"
#include "tests/support/kernel/MovieFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// L1, R1, Start and Select in a sample's own bit order: the game's 0x090C with its bytes exchanged.
constexpr std::uint16_t ResetChordSample =
    SampleButtons::L1 | SampleButtons::R1 | SampleButtons::Start | SampleButtons::Select;

FPadSample Pad(std::uint16_t buttons)
{
    FPadSample pad;
    pad.Buttons = buttons;
    return pad;
}

// A console with movie 0 of `frames` frames and movie 1 of no sector.
std::unique_ptr<Support::FMovieConsole> MakeConsole(std::uint32_t frames = 12, bool movieProgram = true)
{
    Support::FMovieConsoleSpec spec = Support::OneMovie(frames);
    Support::FMovieEntry empty;
    empty.NoSectors = true;
    spec.Movies.push_back(empty);
    if (!movieProgram)
        spec.MovieProgram.reset();
    return Support::MakeMovieConsole(spec);
}

void SetRequest(FConsoleContext& context, std::uint8_t request, std::uint8_t movie, std::uint8_t following,
                std::uint8_t notSkippable = 0, std::uint16_t endFrame = 0)
{
    context.Request.ProgramCode = static_cast<std::uint8_t>(MovieProgramCode);
    context.Request.Movie = {request, movie, following, notSkippable, endFrame};
}

// Frames of one sample until the program's status leaves 0: the frame numbers the player showed. Fails
// the test when a frame fails or the movie outlasts the limit.
// The button is pressed in the third frame only.
std::vector<std::uint32_t> PlayToEnd(FMovieGameProgram& program, std::uint16_t button = 0, int limit = 2000)
{
    std::vector<std::uint32_t> frames;
    for (int n = 0; n < limit && program.Status() == ProgramRunning; ++n)
    {
        const FPadSample sample = Pad(n == 2 ? button : 0);
        const FOptionalError error = program.Frame(std::span(&sample, 1));
        EXPECT_FALSE(error) << error->What();
        if (error)
            break;
        frames.push_back(program.Player()->CurrentFrameNumber());
    }
    EXPECT_NE(program.Status(), ProgramRunning) << "the movie still plays";
    return frames;
}

TEST(MovieGameProgramTest, RequestsWithoutAMovieToPlay)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Request;
        std::uint8_t Movie;
        std::uint32_t DiscIndex;
        bool MovieProgram;
        std::string Error;     // empty: the program is made
        std::uint8_t NextCode; // the request's program code afterwards
    };
    const FCase cases[] = {
        {"debug menu", 255, 0, 0, true,
         "the Movie program asked for no movie shows its debug menu, which the port does not run", 0},
        {"nothing to play", 2, 0, 0, true, "", 3},
        {"nothing to play, end frame given", 0x82, 0, 0, true, "", 3},
        {"kind 3", 3, 4, 0, true,
         "the Movie program: movie 4 of kind 3 is read from a layout of the disc the retail game does not "
         "have",
         0},
        {"kind 0", 0x80, 9, 0, true,
         "the Movie program: movie 9 of kind 0 is read from a layout of the disc the retail game does not "
         "have",
         0},
        {"missing movie", 1, 7, 0, true, "", 3},
        {"movie of no sector", 1, 1, 0, true, "", 0},
        {"missing Movie program file", 1, 0, 0, false, "the disc lacks the Movie program", 0},
        {"disc 2 not given", 1, 0, 1, true, "the game is on disc 2, which was not given", 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto console = MakeConsole(12, c.MovieProgram);
        FConsoleContext& context = *console->Context;
        SetRequest(context, c.Request, c.Movie, 3);
        context.Request.DiscIndex = c.DiscIndex;
        console->Host().Lock().Driver().FadeCdVolume(MovieFullCdVolume, 0);

        auto program = FMovieGameProgram::Create(context);
        // The CD-audio input is silenced before anything else, whatever follows.
        EXPECT_EQ(console->Host().Lock().Driver().CdVolume.Current, 0);
        if (!c.Error.empty())
        {
            ASSERT_FALSE(program);
            EXPECT_EQ(program.ErrorText(), c.Error);
            continue;
        }
        ASSERT_TRUE(program) << program.ErrorText();
        EXPECT_EQ((*program)->Status(), ProgramFinished);
        EXPECT_EQ((*program)->Player(), nullptr);
        EXPECT_EQ(context.Request.ProgramCode, c.NextCode);
        const FPadSample sample;
        const FOptionalError late = (*program)->Frame(std::span(&sample, 1));
        ASSERT_TRUE(late);
        EXPECT_EQ(late->What(), "the Movie program has ended");
    }
}

TEST(MovieGameProgramTest, EndsAtFrame233OrTheGivenEndFrame)
{
    struct FCase
    {
        std::uint8_t Request;
        std::uint16_t EndFrame;
        std::uint32_t LastShown; // the highest frame number the player showed
    };
    // Without bit 7 the request's end frame is not read.
    const FCase cases[] = {{1, 6, 20}, {0x81, 6, 6}, {0x81, 15, 15}, {0x81, 0, 0}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "request " << int{c.Request} << " end frame " << c.EndFrame);
        auto console = MakeConsole(20);
        SetRequest(*console->Context, c.Request, 0, 1, 1, c.EndFrame);
        auto program = FMovieGameProgram::Create(*console->Context);
        ASSERT_TRUE(program) << program.ErrorText();
        if ((*program)->Status() == ProgramRunning)
        {
            const std::vector<std::uint32_t> frames = PlayToEnd(**program);
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(*std::max_element(frames.begin(), frames.end()), c.LastShown);
        }
        else
            EXPECT_EQ(c.LastShown, 0u);
        EXPECT_EQ((*program)->Status(), ProgramFinished);
        EXPECT_EQ(console->Context->Request.ProgramCode, 1);
    }
}

TEST(MovieGameProgramTest, PlaysFromRawAndUserDataImages)
{
    for (const bool userData : {false, true})
    {
        SCOPED_TRACE(userData ? "2,048-byte sectors" : "raw sectors");
        Support::FMovieConsoleSpec spec = Support::OneMovie(12);
        spec.UserDataImage = userData;
        auto console = Support::MakeMovieConsole(spec);
        SetRequest(*console->Context, 1, 0, 4);
        auto program = FMovieGameProgram::Create(*console->Context);
        ASSERT_TRUE(program) << program.ErrorText();
        ASSERT_EQ((*program)->Status(), ProgramRunning);
        const std::vector<std::uint32_t> frames = PlayToEnd(**program);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(*std::max_element(frames.begin(), frames.end()), 12u);
        EXPECT_EQ(console->Context->Request.ProgramCode, 4);
    }
}

TEST(MovieGameProgramTest, TheResetChordStopsEvenAnUnskippableMovie)
{
    struct FCase
    {
        std::uint8_t NotSkippable;
        std::uint16_t Buttons;
        std::uint8_t Status;
    };
    const FCase cases[] = {
        {1, ResetChordSample, ProgramStop},
        {0, ResetChordSample, ProgramStop},
        {1, ResetChordSample | SampleButtons::Triangle, ProgramRunning},
        {1, ResetChordSample | SampleButtons::Cross, ProgramRunning},
        {1, static_cast<std::uint16_t>(ResetChordSample & ~SampleButtons::Select), ProgramRunning},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "buttons " << c.Buttons << " not skippable " << int{c.NotSkippable});
        auto console = MakeConsole(40);
        SetRequest(*console->Context, 1, 0, 1, c.NotSkippable);
        auto program = FMovieGameProgram::Create(*console->Context);
        ASSERT_TRUE(program) << program.ErrorText();
        ASSERT_EQ((*program)->Status(), ProgramRunning);
        // The chord arrives in the second sample of a frame; the third is not taken once it stops.
        const FPadSample samples[] = {Pad(0), Pad(c.Buttons), Pad(0)};
        const FOptionalError error = (*program)->Frame(samples);
        ASSERT_FALSE(error) << error->What();
        EXPECT_EQ((*program)->Status(), c.Status);
        if (c.Status == ProgramStop)
        {
            EXPECT_TRUE((*program)->Player()->IsFinished());
            EXPECT_EQ(console->Context->Request.ProgramCode, MovieProgramCode);
            EXPECT_EQ(console->Context->PadQueue.Count(), 2);
        }
    }
}

TEST(MovieGameProgramTest, TheKnownMovieProgramSkipsWithCircle)
{
    auto console = MakeConsole();
    const std::string digest = console->MovieProgramDigest;
    std::string upper = digest;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    struct FCase
    {
        const char* Name;
        std::string Digest;
        bool Known;
    };
    const FCase cases[] = {
        {"no digest", "", false},
        {"the fixture's digest", digest, true},
        {"another digest", std::string(40, '0'), false},
        {"the digest in capitals", upper, false},
        {"a prefix of the digest", digest.substr(0, 39), false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SetRequest(*console->Context, 1, 0, 1);
        const TResult<bool> known = IsKnownMovieProgram(*console->Context, {c.Digest});
        ASSERT_TRUE(known) << known.ErrorText();
        EXPECT_EQ(*known, c.Known);

        // The button that skips follows: Circle for the known program, Cross for any other.
        for (const std::uint16_t button : {SampleButtons::Circle, SampleButtons::Cross})
        {
            auto program = FMovieGameProgram::Create(*console->Context, {c.Digest});
            ASSERT_TRUE(program) << program.ErrorText();
            const std::vector<std::uint32_t> frames = PlayToEnd(**program, button);
            const bool skips = (button == SampleButtons::Circle) == c.Known;
            // A skipped movie ends within a few frames; an unskipped one plays its 12 frames.
            EXPECT_EQ(frames.back() < 12, skips) << "button " << button << " last frame " << frames.back();
        }
    }
}

TEST(MovieGameProgramTest, AMovieProgramFileThatDoesNotUnpackFailsCreation)
{
    Support::FMovieConsoleSpec spec = Support::OneMovie(4);
    // A size word of 4,000 bytes over a single literal group.
    spec.RawMovieProgramFile = FBytes{0xA0, 0x0F, 0x00, 0x00, 0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    auto console = Support::MakeMovieConsole(spec);
    SetRequest(*console->Context, 1, 0, 1);
    auto program = FMovieGameProgram::Create(*console->Context);
    ASSERT_FALSE(program);
    const TResult<bool> known = IsKnownMovieProgram(*console->Context, {});
    ASSERT_FALSE(known);
    EXPECT_EQ(program.ErrorText(), known.ErrorText());
}

// The Movie program as code 6 of the runner, between two fake programs.
class MovieRunnerTest : public testing::Test
{
  protected:
    TResult<std::unique_ptr<FGameRunner>> Start(std::uint8_t request, std::uint8_t movie,
                                                std::uint8_t following)
    {
        SetRequest(*Console->Context, request, movie, following);
        FProgramCreators creators = Factory.Make();
        creators.Set(MovieProgramCode, MakeMovieProgramCreator());
        return StartGameFromState(*Console->Context, std::move(creators));
    }

    std::unique_ptr<Support::FMovieConsole> Console = MakeConsole(8);
    Support::FFakeProgramFactory Factory;
};

TEST_F(MovieRunnerTest, NothingToPlayGoesStraightOn)
{
    Factory.Scripts[FieldProgramCode] = {};
    auto runner = Start(2, 0, static_cast<std::uint8_t>(FieldProgramCode));
    ASSERT_TRUE(runner) << runner.ErrorText();
    EXPECT_EQ((*runner)->ProgramCode(), FieldProgramCode);
    EXPECT_EQ((*runner)->Mode(), RunnerProgramRunning);
    EXPECT_EQ(Factory.Log.Count("create 1"), 1);
}

TEST_F(MovieRunnerTest, AFinishedMovieHandsOverToTheFollowingProgram)
{
    Factory.Scripts[FieldProgramCode] = {};
    auto started = Start(1, 0, static_cast<std::uint8_t>(FieldProgramCode));
    ASSERT_TRUE(started) << started.ErrorText();
    FGameRunner& runner = **started;
    ASSERT_EQ(runner.ProgramCode(), MovieProgramCode);
    ASSERT_NE(runner.GetMovieProgram(), nullptr);
    for (int n = 0; n < 500 && runner.ProgramCode() == MovieProgramCode; ++n)
    {
        const FPadSample sample;
        const FOptionalError error = runner.Frame(std::span(&sample, 1));
        ASSERT_FALSE(error) << error->What();
    }
    EXPECT_EQ(runner.ProgramCode(), FieldProgramCode);
    EXPECT_EQ(Factory.Log.Count("create 1"), 1);
}

TEST_F(MovieRunnerTest, AMovieOfNoSectorLeadsToTheDebugMenu)
{
    auto runner = Start(1, 1, static_cast<std::uint8_t>(FieldProgramCode));
    ASSERT_FALSE(runner);
    EXPECT_EQ(runner.ErrorText(), FGameRunner::ProgramNotRun(*Console->Context, DebugMenuProgramCode).What());
}

} // namespace
} // namespace Varnoth
