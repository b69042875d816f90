/*
 * Looks for a playable disc once and, failing that, alternates waiting and rescanning until one
 * appears or a stop is asked for. The caller's found discs are updated in place by each scan, and
 * the disc choice and the report are both drawn from them. The wait is cut into short sleeps on
 * the calling thread, so ticks and stop requests are served between scans.
 */
#include "platform/DiscStartup.h"

#include "core/assets/DiscReport.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/disc/DiscIdentity.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

namespace Varnoth::Platform
{

namespace
{

using FClock = std::chrono::steady_clock;

// How often a stop is looked for while waiting.
constexpr std::chrono::milliseconds StopPollPeriod{50};

// Disc 1 first, then disc 2, as the game mode starts the game.
std::optional<EDiscIdentity> FindDiscToPlay(const FFoundDiscs& found)
{
    if (const std::optional<EDiscIdentity> first = found.FindPlayableIdentity(1))
        return first;
    return found.FindPlayableIdentity(2);
}

void Say(const FDiscStartupOptions& options, std::string_view text)
{
    if (options.Print)
        options.Print(text);
}

void AnnounceDisc(const FDiscStartupOptions& options, const FFoundDiscs& found, EDiscIdentity identity)
{
    Say(options, JoinText("Found disc ", DiscNumberOfIdentity(identity), " to play (",
                          GetIdentityName(identity), "): ", PathToText(found.GetPath(identity))));
    Say(options, "Running the game is not built yet.");
}

bool StopRequested(const FDiscStartupOptions& options)
{
    // Without a callback no stop is ever reported, and then only a playable disc ends the wait.
    // Calling an empty std::function would throw, hence the test first.
    return options.StopRequested && options.StopRequested();
}

// Ticks with the time since the last tick.
void TickSince(const FDiscStartupOptions& options, FClock::time_point& lastTick)
{
    const FClock::time_point now = FClock::now();
    if (options.Tick)
        options.Tick(std::chrono::duration<float>(now - lastTick).count());
    // Moved on even when there is no Tick callback. The caller keeps this time across periods, so
    // the time a rescan takes is counted in the next tick.
    lastTick = now;
}

// Waits one rescan period, ticking as it goes; false when a stop was asked for meanwhile.
bool WaitOnePeriod(const FDiscStartupOptions& options, FClock::time_point& lastTick)
{
    const FClock::time_point until = FClock::now() + options.RescanPeriod;
    // The stop is tested before the deadline, so one that arrives during the last sleep ends the
    // wait without another rescan.
    while (!StopRequested(options))
    {
        TickSince(options, lastTick);
        const FClock::time_point now = FClock::now();
        if (now >= until)
            return true;
        // The last sleep is cut to what is left: with 20 ms to go it sleeps 20 ms, not 50.
        std::this_thread::sleep_for(std::min<FClock::duration>(StopPollPeriod, until - now));
    }
    return false;
}

} // namespace

EDiscStartupResult RunDiscStartup(const FDiscStartupOptions& options, FFoundDiscs& found)
{
    found = ScanGamesFolder(options.GamesFolder, options.Catalogues);
    LogFoundDiscs(found, options.GamesFolder);
    if (const std::optional<EDiscIdentity> disc = FindDiscToPlay(found))
    {
        AnnounceDisc(options, found, *disc);
        return EDiscStartupResult::FoundPlayableDisc;
    }

    LogError(JoinText("No disc of the game is in ", PathToText(options.GamesFolder)));
    // Kept as the text last shown, to compare later reports with.
    std::string report = BuildDiscReport(found, options.GamesFolder);
    Say(options, report);
    FClock::time_point lastTick = FClock::now();
    while (WaitOnePeriod(options, lastTick))
    {
        RescanGamesFolder(found, options.GamesFolder, options.Catalogues);
        if (const std::optional<EDiscIdentity> disc = FindDiscToPlay(found))
        {
            AnnounceDisc(options, found, *disc);
            return EDiscStartupResult::FoundPlayableDisc;
        }
        std::string fresh = BuildDiscReport(found, options.GamesFolder);
        // Printed only when the text differs, so an unchanged folder does not repeat the report
        // every period.
        if (fresh != report)
        {
            report = std::move(fresh);
            Say(options, report);
        }
    }
    return EDiscStartupResult::Stopped;
}

} // namespace Varnoth::Platform
