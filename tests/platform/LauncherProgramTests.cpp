// The program as a whole, run as a child process on fixture folders: what it prints, that it exits
// cleanly when interrupted while it waits for a disc, and where it keeps the player's settings. Every
// run has HOME and XDG_DATA_HOME in a temporary folder, so that no test touches a real profile.

#include "core/settings/SettingsText.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;

struct FChildRun
{
    std::string Output; // standard output and standard error together
    bool Exited = false;
    int ExitCode = -1;
};

// Where a run of the program lives: the program (the build's, or a copy), and the home of its user.
struct FProgramPlace
{
    std::string Program = VARNOTH_PROGRAM;
    std::string Home;
    std::string DataHome; // XDG_DATA_HOME
};

// Runs the program until its output holds `waitFor`, then sends it the signal and collects the rest, up to
// the end of its output. The program's own output is the only event waited on: however slowly a loaded
// machine runs it, the run ends when the program does (one that never does is ended by the test runner's
// timeout).
FChildRun RunUntil(const FProgramPlace& place, const std::vector<std::string>& arguments,
                   const std::string& waitFor, int signal)
{
    FChildRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        setenv("HOME", place.Home.c_str(), 1);
        setenv("XDG_DATA_HOME", place.DataHome.c_str(), 1);
        std::vector<char*> argv;
        std::string program = place.Program;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    bool signalled = false;
    char buffer[4096];
    for (;;)
    {
        if (!signalled && run.Output.find(waitFor) != std::string::npos)
        {
            kill(child, signal);
            signalled = true;
        }
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.Output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.Exited = WIFEXITED(status);
    run.ExitCode = run.Exited ? WEXITSTATUS(status) : -1;
    return run;
}

// A home for the runs of one test: HOME is its "home", XDG_DATA_HOME its "data".
struct FTemporaryHome
{
    Support::FTempFolder Folder;
    FProgramPlace Place;

    FTemporaryHome()
    {
        Place.Home = (Folder / "home").string();
        Place.DataHome = (Folder / "data").string();
    }

    // Copies the program into a folder of its own, which becomes the program's root folder.
    fs::path CopyProgram()
    {
        const fs::path copy = Folder / "program" / "varnoth";
        fs::create_directories(copy.parent_path());
        fs::copy_file(VARNOTH_PROGRAM, copy);
        Place.Program = copy.string();
        return copy.parent_path();
    }
};

constexpr const char* Waiting = "The game starts as soon as one is found.";

std::string TextOf(const FBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(LauncherProgram, ReportsTheFolderAndWaitsUntilInterrupted)
{
    const Support::FTempFolder folder;
    Support::FGameDiscBuilder japanese("QZPJ_271.82");
    japanese.AddIndexedFile(1, 1, FBytes(3000, 2));
    folder.Write("discs/jp.bin", japanese.BuildRawSectors());
    folder.Write("discs/game.pbp", FBytes(10, 0));

    for (const int signal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signal);
        const FTemporaryHome home;
        const FChildRun run = RunUntil(home.Place, {"-Games=" + folder.Path().string()}, Waiting, signal);
        EXPECT_TRUE(run.Exited) << run.Output;
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_NE(run.Output.find("Games folder: " + folder.Path().string()), std::string::npos)
            << run.Output;
        EXPECT_NE(run.Output.find("Found 0 of the game's discs in " + folder.Path().string()),
                  std::string::npos)
            << run.Output;
        EXPECT_NE(run.Output.find("No disc of the game is in " + folder.Path().string()), std::string::npos);
        // The built-in tables hold no release digest: the fixture is the Japanese program of a release
        // they do not know.
        EXPECT_NE(run.Output.find("Not used:\n"), std::string::npos) << run.Output;
        EXPECT_NE(
            run.Output.find("discs/jp.bin: A Japanese disc of Calderune: the game plays the USA release."),
            std::string::npos)
            << run.Output;
        EXPECT_NE(run.Output.find("discs/game.pbp: A PSP eboot"), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find(folder.Path().string() + "/discs/jp.bin: A Japanese disc"),
                  std::string::npos)
            << run.Output; // the log line, with the platform's separators
    }
}

TEST(LauncherProgram, TheLastGamesOptionWinsWhateverItsCase)
{
    const Support::FTempFolder first;
    const Support::FTempFolder second;
    const FTemporaryHome home;
    const FChildRun run =
        RunUntil(home.Place, {"-Games=" + first.Path().string(), "-GAMES=\"" + second.Path().string() + "\""},
                 Waiting, SIGINT);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Output.find("Games folder: " + second.Path().string() + "\n"), std::string::npos)
        << run.Output;
}

TEST(LauncherProgram, TheFirstRunWritesTheDefaultSettingsIntoTheUserFolder)
{
    struct FCase
    {
        const char* What;
        bool AbsoluteDataHome;
        const char* Folder; // below the temporary home
    };
    const FCase cases[] = {
        {"XDG_DATA_HOME names the folder", true, "data/Varnoth"},
        {"a relative XDG_DATA_HOME is ignored", false, "home/.local/share/Varnoth"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        FTemporaryHome home;
        const fs::path games = home.Folder / "games";
        if (!c.AbsoluteDataHome)
            home.Place.DataHome = "data";
        const fs::path root = home.CopyProgram();

        const FChildRun run = RunUntil(home.Place, {"-Games=" + games.string()}, Waiting, SIGINT);
        EXPECT_EQ(run.ExitCode, 0) << run.Output;
        const fs::path settings = home.Folder / c.Folder / "Settings.txt";
        EXPECT_NE(run.Output.find("Settings file: " + settings.string() + "\n"), std::string::npos)
            << run.Output;
        EXPECT_EQ(TextOf(Support::ReadFileBytes(settings)), WriteSettingsFile(FGameSettings()));
        EXPECT_FALSE(fs::exists(settings.string() + ".new"));
        EXPECT_FALSE(fs::exists(root / "Portable")) << "no portable folder is made";
    }
}

TEST(LauncherProgram, AnEditedSettingsFileIsReadAndKeptByteForByte)
{
    FTemporaryHome home;
    // An editor's UTF-8 mark, carriage returns, a comment, an unknown key and a value out of range.
    const std::string edited =
        "\xEF\xBB\xBF# mine\r\ncamera.zoom = 2\r\nno.such.key = 1\r\ncamera.tilt = 900\r\n";
    const fs::path settings = home.Folder.WriteText("data/Varnoth/Settings.txt", edited);

    const FChildRun run =
        RunUntil(home.Place, {"-Games=" + (home.Folder / "games").string()}, Waiting, SIGINT);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Output.find("Settings file unreadable"), std::string::npos) << run.Output;
    EXPECT_EQ(TextOf(Support::ReadFileBytes(settings)), edited);
    EXPECT_FALSE(fs::exists(settings.string() + ".new"));
}

TEST(LauncherProgram, APortableFolderBesideTheProgramImportsTheUserProfileOnce)
{
    FTemporaryHome home;
    const fs::path root = home.CopyProgram();
    fs::create_directory(root / "Portable");
    home.Folder.WriteText("data/Varnoth/Settings.txt", "camera.zoom = 2\n");
    home.Folder.WriteText("data/Varnoth/Saves/Card 1/No01.sav", "block");
    home.Folder.WriteText("data/Varnoth/States/1.state", "state");
    const std::vector<std::string> arguments = {"-Games=" + (home.Folder / "games").string()};

    const FChildRun first = RunUntil(home.Place, arguments, Waiting, SIGINT);
    EXPECT_EQ(first.ExitCode, 0) << first.Output;
    EXPECT_NE(first.Output.find("Settings file: " + (root / "Portable/Settings.txt").string() + "\n"),
              std::string::npos)
        << first.Output;
    EXPECT_EQ(TextOf(Support::ReadFileBytes(root / "Portable/Settings.txt")), "camera.zoom = 2\n");
    EXPECT_EQ(TextOf(Support::ReadFileBytes(root / "Portable/Saves/Card 1/No01.sav")), "block");
    EXPECT_EQ(TextOf(Support::ReadFileBytes(root / "Portable/States/1.state")), "state");
    ASSERT_TRUE(fs::is_regular_file(root / "Portable/.profile-imported"));
    EXPECT_EQ(fs::file_size(root / "Portable/.profile-imported"), 0u);

    // A later start does not copy again, even when the user profile changed meanwhile.
    home.Folder.WriteText("data/Varnoth/Saves/Card 1/No02.sav", "later");
    const FChildRun second = RunUntil(home.Place, arguments, Waiting, SIGINT);
    EXPECT_EQ(second.ExitCode, 0) << second.Output;
    EXPECT_FALSE(fs::exists(root / "Portable/Saves/Card 1/No02.sav"));
}

} // namespace
} // namespace Varnoth
