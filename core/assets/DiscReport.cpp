/*
 * Turns the result of a games folder scan into text for the player and lines for the log. The
 * report is a fixed introduction followed by the list, and the list can also be built on its own.
 * A rescan merges a new scan into the caller's stored result and passes it to the logging
 * functions only when the number of discs has grown. Nothing is kept here between calls.
 */
#include "core/assets/DiscReport.h"

#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/disc/DiscIdentity.h"

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

// The image path relative to the games folder, or the full path when it lies on another root.
std::string ShownPath(const fs::path& path, const fs::path& gamesFolder)
{
    // Works on the text of the paths alone, without looking at the disk. With the folder "/games",
    // "/games/a/x.cue" is shown as "a/x.cue", and "/other/x.cue" as "../other/x.cue".
    const fs::path relative = path.lexically_normal().lexically_relative(gamesFolder.lexically_normal());
    return PathToText(relative.empty() ? path : relative);
}

} // namespace

std::string BuildDiscReportList(const FFoundDiscs& found, const std::filesystem::path& gamesFolder)
{
    std::string list;
    for (const auto& [identity, disc] : found.Discs)
    {
        if (!list.empty())
            list += "\n\n";
        list += JoinText("Found disc ", DiscNumberOfIdentity(identity) == 1 ? "1" : "2", ": ",
                         ShownPath(disc.Path, gamesFolder));
    }
    if (!found.Notes.empty())
    {
        if (!list.empty())
            list += "\n\n";
        list += "Not used:";
        // With 15 notes, 12 are listed and the closing line says "And 3 more."; with exactly 12
        // there is no closing line.
        const std::size_t shown = std::min(found.Notes.size(), DiscReportNoteLines);
        for (std::size_t i = 0; i < shown; ++i)
            list += JoinText("\n", ShownPath(found.Notes[i].Path, gamesFolder), ": ", found.Notes[i].Text);
        if (found.Notes.size() > DiscReportNoteLines)
            list += JoinText("\nAnd ", found.Notes.size() - DiscReportNoteLines, " more.");
    }
    return list;
}

std::string BuildDiscReport(const FFoundDiscs& found, const std::filesystem::path& gamesFolder)
{
    std::string report =
        JoinText("No Calderune discs found.\n\n",
                 "Put your disc images of the USA release (BIN/CUE, CHD, ISO or IMG) in this folder:\n",
                 PathToText(gamesFolder), "\nThe game starts as soon as one is found.");
    const std::string list = BuildDiscReportList(found, gamesFolder);
    if (!list.empty())
        report += JoinText("\n\n", list);
    return report;
}

std::string FormatFoundDiscsLine(const FFoundDiscs& found, const std::filesystem::path& gamesFolder)
{
    return JoinText("Found ", found.ListIdentities().size(), " of the game's discs in ",
                    PathToText(gamesFolder));
}

std::string FormatDiscNoteLine(const FDiscNote& note)
{
    return JoinText(PathToText(note.Path), ": ", note.Text);
}

void LogFoundDiscs(const FFoundDiscs& found, const std::filesystem::path& gamesFolder)
{
    LogInfo(FormatFoundDiscsLine(found, gamesFolder));
    LogDiscNotes(found);
}

void LogDiscNotes(const FFoundDiscs& found)
{
    for (const FDiscNote& note : found.Notes)
        LogWarning(FormatDiscNoteLine(note));
}

bool RescanGamesFolder(FFoundDiscs& stored, const std::filesystem::path& gamesFolder,
                       const FDiscCatalogues& catalogues)
{
    // The count must be taken before the merge. As a merge adds only identities not yet stored, an
    // equal count afterwards means that no disc is new, even when the notes have changed.
    const std::size_t before = stored.Discs.size();
    stored.Merge(ScanGamesFolder(gamesFolder, catalogues));
    if (stored.Discs.size() == before)
        return false;
    LogFoundDiscs(stored, gamesFolder);
    return true;
}

} // namespace Varnoth
