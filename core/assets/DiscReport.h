#pragma once

// What the player is told about the games folder: the log lines of a scan, and the disc report that the
// shell shows while no playable disc is present. Paths keep the platform's "/" separator.

#include "core/disc/GamesFolderScan.h"

#include <filesystem>
#include <string>

namespace Varnoth
{

// At most this many notes are listed in the report; the rest are counted.
inline constexpr std::size_t DiscReportNoteLines = 12;

// The found discs ("Found disc 1: <path>") and the notes ("Not used:" with one line per note), paths
// relative to the games folder; empty when there is neither.
std::string BuildDiscReportList(const FFoundDiscs& found, const std::filesystem::path& gamesFolder);

// The whole report: where to put the images, then the list.
std::string BuildDiscReport(const FFoundDiscs& found, const std::filesystem::path& gamesFolder);

// "Found %d of the game's discs in %s".
std::string FormatFoundDiscsLine(const FFoundDiscs& found, const std::filesystem::path& gamesFolder);

// "%s: %s": the note's image path and its text.
std::string FormatDiscNoteLine(const FDiscNote& note);

// Logs the count (Info) and then every note (Warning).
void LogFoundDiscs(const FFoundDiscs& found, const std::filesystem::path& gamesFolder);

// Logs every note as a warning, whatever its plays flag.
void LogDiscNotes(const FFoundDiscs& found);

// Scans the folder again and merges the result into the stored one: identities not yet found are added,
// the notes replaced. Logs the count and the notes only when discs were added, and then answers true.
bool RescanGamesFolder(FFoundDiscs& stored, const std::filesystem::path& gamesFolder,
                       const FDiscCatalogues& catalogues = {});

} // namespace Varnoth
