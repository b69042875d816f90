// The program as a whole, run as a child process on fixture folders: what it prints, and that it exits
// cleanly when interrupted while it waits for a disc.

#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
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

// Runs the program until its output holds `waitFor`, then sends it the signal and collects the rest. A
// guard of a minute keeps a broken program from hanging the test; it is no assertion on time.
FChildRun RunUntil(const std::vector<std::string>& arguments, const std::string& waitFor, int signal)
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
        std::vector<char*> argv;
        std::string program = VARNOTH_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool signalled = false;
    char buffer[4096];
    for (;;)
    {
        if (!signalled && run.Output.find(waitFor) != std::string::npos)
        {
            kill(child, signal);
            signalled = true;
        }
        if (std::chrono::steady_clock::now() > guard)
        {
            kill(child, SIGKILL);
            break;
        }
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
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
        const FChildRun run = RunUntil({"-Games=" + folder.Path().string()},
                                       "The game starts as soon as one is found.", signal);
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
    const FChildRun run =
        RunUntil({"-Games=" + first.Path().string(), "-GAMES=\"" + second.Path().string() + "\""},
                 "The game starts as soon as one is found.", SIGINT);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Output.find("Games folder: " + second.Path().string() + "\n"), std::string::npos)
        << run.Output;
}

} // namespace
} // namespace Varnoth
