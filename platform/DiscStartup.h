#pragma once

// What the shell does at start-up before the game can run: scan the games folder for the player's disc
// images, and, while no playable disc is there, show the disc report and rescan every 2.0 seconds until
// a disc turns up or the player gives up.

#include "core/disc/GamesFolderScan.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace Varnoth::Platform
{

struct FDiscStartupOptions
{
    std::filesystem::path GamesFolder;
    FDiscCatalogues Catalogues;
    std::chrono::milliseconds RescanPeriod{2000};
    // Asked between rescans, several times a period; true ends the wait.
    std::function<bool()> StopRequested;
    // Called as often while waiting, with the seconds since the last call (or since the wait began), as
    // the engine ticks its tickable objects every frame.
    std::function<void(float seconds)> Tick;
    // Where the texts for the player go (the report, the disc chosen).
    std::function<void(std::string_view)> Print;
};

enum class EDiscStartupResult
{
    FoundPlayableDisc,
    Stopped,
};

// Scans, logs what was found, and waits for a playable disc as the shell's start does. The found discs
// are left in `found`.
EDiscStartupResult RunDiscStartup(const FDiscStartupOptions& options, FFoundDiscs& found);

} // namespace Varnoth::Platform
