// The program's start: where the engine's launcher would stand. It reads the command line, sets the log
// sink and does what the shell does at start-up without the engine: it initialises the game instance's
// subsystems (the player settings first: they settle the profile folder and read "Settings.txt" or write
// the defaults), scans the games folder and, while no playable disc is there, shows the disc report and
// rescans until one is found or the program is interrupted, ticking the subsystems as it waits. At the
// end the subsystems are deinitialised, which writes a pending settings change.

#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "core/assets/AssetFolders.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/base/Result.h"
#include "platform/DiscStartup.h"
#include "platform/GameInstance.h"
#include "platform/Gpu/CommandLine.h"
#include "platform/PlatformFolders.h"
#include "platform/StderrLogSink.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

volatile std::sig_atomic_t Interrupted = 0;

void OnInterrupt(int)
{
    Interrupted = 1;
}

// SIGINT and SIGTERM end the wait for a disc; the program then exits as usual.
void CatchInterrupts()
{
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// A text for the player on standard output, at once (it may be read through a pipe while the program
// waits).
void PrintLine(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A text for the player on standard error, for what ends the program.
void PrintError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv)
{
    // Kept for the engine's services that read switches ("-nullrhi" among them).
    Varnoth::Gpu::SetCommandLine(std::vector<std::string>(argv, argv + argc));
    Varnoth::SetLogSink(std::make_shared<Varnoth::Platform::FStderrLogSink>());
    CatchInterrupts();

    // "-Games=<folder>", taken from the program's folder when relative; else "Games" in the program's
    // folder, which is also its root folder.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::filesystem::path programFolder =
        Varnoth::Platform::ProgramFolder(argc > 0 ? argv[0] : nullptr);
    Varnoth::TResult<std::filesystem::path> gamesFolder =
        Varnoth::GetGamesFolder(arguments, programFolder, programFolder);
    if (!gamesFolder)
    {
        PrintError("The games folder cannot be used: " + gamesFolder.Error().What());
        return 1;
    }
    const std::filesystem::path games = std::move(*gamesFolder);

    PrintLine(std::string("Varnoth ") + VARNOTH_VERSION);
    PrintLine("Games folder: " + Varnoth::PathToText(games));
    Varnoth::LogInfo("Varnoth " VARNOTH_VERSION " starting");

    Varnoth::Platform::UGameInstance instance;
    Varnoth::UPlayerSettingsSubsystem& settings = instance.AddSubsystem<Varnoth::UPlayerSettingsSubsystem>();
    instance.AddSubsystem<Varnoth::UDeviceFilesSubsystem>();
    instance.Init();
    PrintLine("Settings file: " + Varnoth::PathToText(settings.GetSettingsFile()));

    Varnoth::Platform::FDiscStartupOptions options;
    options.GamesFolder = games;
    options.StopRequested = [] { return Interrupted != 0; };
    options.Tick = [&instance](float seconds) { instance.Tick(seconds); };
    options.Print = PrintLine;
    Varnoth::FFoundDiscs found;
    if (Varnoth::Platform::RunDiscStartup(options, found) == Varnoth::Platform::EDiscStartupResult::Stopped)
        Varnoth::LogInfo("Stopped while waiting for a disc");
    instance.Shutdown();
    return 0;
}
