/*
 * Compares the text and log lines about found discs with exact expected strings. Most tests fill
 * an FFoundDiscs by hand and pass it to BuildDiscReportList, whose result BuildDiscReport appends
 * after its fixed opening text. The last test works on a temporary folder instead, so scan, merge,
 * log and report are checked as one chain. Where logging is tested, the capture must exist before
 * the call, and Take empties it, so a later Take sees just the lines logged since.
 */
#include "core/assets/DiscReport.h"

#include "core/base/ByteSource.h"
#include "core/base/Checksums.h"
#include "core/base/Log.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <utility>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;

// Head ends with a newline and Tail begins with one, so the folder stands on a line of its own
// between them.
constexpr const char* Head =
    "No Calderune discs found.\n\n"
    "Put your disc images of the USA release (BIN/CUE, CHD, ISO or IMG) in this folder:\n";
constexpr const char* Tail = "\nThe game starts as soon as one is found.";

// Nothing in the expected reports is read from the image, so a source of zero bytes is enough to
// fill an entry.
std::unique_ptr<FIso9660> EmptyDisc()
{
    return std::make_unique<FIso9660>(std::make_shared<FMemoryByteSource>(FBytes{}), 2048, 0);
}

using Test::FScopedLogCapture;

TEST(DiscReport, AFolderWithoutImagesGivesTheFirstTwoParagraphs)
{
    // An empty list must also add no separator: the report ends exactly at Tail, without a
    // trailing blank line.
    const FFoundDiscs found;
    EXPECT_EQ(BuildDiscReportList(found, "/games"), "");
    EXPECT_EQ(BuildDiscReport(found, "/games"), std::string(Head) + "/games" + Tail);
    // The folder keeps the platform's separators.
    EXPECT_EQ(BuildDiscReport(found, "/home/player/My Games/psx"),
              std::string(Head) + "/home/player/My Games/psx" + Tail);
    // An empty folder is not replaced by a dot or another name; its line simply stays blank.
    EXPECT_EQ(BuildDiscReport(found, ""), std::string(Head) + Tail);
}

TEST(DiscReport, ListsFoundDiscsAndNotesWithPathsInsideTheFolder)
{
    FFoundDiscs found;
    // The Japanese disc is put in first but expected last: the list does not follow the order of
    // insertion.
    found.Discs[EDiscIdentity::JpnDisc2] = FFoundDisc{EmptyDisc(), "/games/jp/disc 2.cue", false};
    found.Discs[EDiscIdentity::UsaDisc1] = FFoundDisc{EmptyDisc(), "/games/usa/disc1.cue", false};
    found.Discs[EDiscIdentity::UsaUndubDisc2] = FFoundDisc{EmptyDisc(), "/elsewhere/undub2.bin", true};
    // Notes keep the order given here. Their flag does not change the text, and a relative path is
    // shown as it stands because it cannot be set against an absolute folder.
    found.Notes = {{"/games/jp/disc 2.cue", "A Japanese disc: available for asset extraction.", false},
                   {"/games/a.zip", "An archive: take the disc image out of it.", false},
                   {"relative/b.iso", "Plays, but the movies are silent.", true}};
    // The trailing slash has no effect on the shortened paths, yet the full report below repeats
    // the folder with its slash. A disc outside the folder is reached through "..", as the undub
    // image shows.
    const std::string list = BuildDiscReportList(found, "/games/");
    EXPECT_EQ(list, "Found disc 1: usa/disc1.cue\n\n"
                    "Found disc 2: ../elsewhere/undub2.bin\n\n"
                    "Found disc 2: jp/disc 2.cue\n\n"
                    "Not used:\n"
                    "jp/disc 2.cue: A Japanese disc: available for asset extraction.\n"
                    "a.zip: An archive: take the disc image out of it.\n"
                    "relative/b.iso: Plays, but the movies are silent.");
    EXPECT_EQ(BuildDiscReport(found, "/games/"), std::string(Head) + "/games/" + Tail + "\n\n" + list);
}

TEST(DiscReport, NotesAloneMakeTheirParagraph)
{
    FFoundDiscs found;
    found.Notes = {
        {"/games/x.pbp", "A PSP eboot, which the game cannot read: convert it to BIN/CUE.", false}};
    EXPECT_EQ(BuildDiscReportList(found, "/games"),
              "Not used:\nx.pbp: A PSP eboot, which the game cannot read: convert it to BIN/CUE.");
}

TEST(DiscReport, ListsTwelveNotesAndCountsTheRest)
{
    // The counts lie on both sides of the limit of twelve: 11 and 12 are listed in full without a
    // closing line, 13 ends with "And 1 more." and 40 with "And 28 more."
    for (const std::size_t count : {11u, 12u, 13u, 40u})
    {
        SCOPED_TRACE(count);
        FFoundDiscs found;
        for (std::size_t i = 0; i < count; ++i)
            found.Notes.push_back(
                {"/g/" + std::to_string(i) + ".zip", "note " + std::to_string(i), i % 2 == 0});
        std::string expected = "Not used:";
        for (std::size_t i = 0; i < std::min<std::size_t>(count, 12); ++i)
            expected += "\n" + std::to_string(i) + ".zip: note " + std::to_string(i);
        if (count > 12)
            expected += "\nAnd " + std::to_string(count - 12) + " more.";
        EXPECT_EQ(BuildDiscReportList(found, "/g"), expected);
    }
}

TEST(DiscReport, RelativeFoldersAndPathsOnAnotherRoot)
{
    FFoundDiscs found;
    // The dot parts are resolved first: "Games/./sub/../two.bin" becomes "Games/two.bin", which is
    // "two.bin" inside "Games".
    found.Discs[EDiscIdentity::UsaDisc2] = FFoundDisc{EmptyDisc(), "Games/./sub/../two.bin", false};
    found.Notes = {{"/absolute/elsewhere.zip", "note", false}};
    // A path that cannot be made relative to the folder is shown whole.
    EXPECT_EQ(BuildDiscReportList(found, "Games"),
              "Found disc 2: two.bin\n\nNot used:\n/absolute/elsewhere.zip: note");
}

TEST(DiscReportLog, LogsTheCountAndEveryNote)
{
    FScopedLogCapture log;
    FFoundDiscs found;
    found.Discs[EDiscIdentity::JpnDisc1] = FFoundDisc{EmptyDisc(), "/g/jp.bin", false};
    found.Discs[EDiscIdentity::UsaDisc1] = FFoundDisc{EmptyDisc(), "/g/us.bin", false};
    found.Notes = {{"/g/a/jp.bin", "first", false}, {"/g/b.iso", "second", true}};
    LogFoundDiscs(found, "/g/");
    // The log keeps full paths, unlike the report. The count covers discs and not notes, and both
    // notes are warnings although their flags differ.
    const std::vector<std::pair<ELogLevel, std::string>> expected = {
        {ELogLevel::Info, "Found 2 of the game's discs in /g/"},
        {ELogLevel::Warning, "/g/a/jp.bin: first"},
        {ELogLevel::Warning, "/g/b.iso: second"},
    };
    EXPECT_EQ(log.Take(), expected);
    LogDiscNotes(FFoundDiscs{});
    EXPECT_TRUE(log.Take().empty());
}

// Changes the catalogue it is given: entry 4 gets the SHA-1 of the executable built here, so a
// scan with that catalogue recognises the returned image as JpnDisc1. The list must therefore hold
// at least five releases.
FBytes MakeJapaneseDisc(FDiscIdentityCatalogue& catalogue)
{
    Support::FGameDiscBuilder builder("QZPJ_271.82");
    builder.AddIndexedFile(1, 1, FBytes(5000, 3));
    catalogue.KnownReleases[4].Digest = Sha1ToHex(ComputeSha1(builder.BuildExecutable()));
    return builder.BuildRawSectors();
}

TEST(DiscReportRescan, MergesAndLogsOnlyWhenDiscsWereAdded)
{
    const Support::FTempFolder folder;
    FDiscIdentityCatalogue identities = BuiltInDiscIdentityCatalogue();
    const FBytes japanese = MakeJapaneseDisc(identities);
    // Holds the address of the local copy, so that copy must outlive the scans below.
    const FDiscCatalogues catalogues{&identities, &BuiltInFileIndexCatalogue()};

    // This scan runs before the capture exists, so nothing it logs can reach the checks.
    FFoundDiscs stored = ScanGamesFolder(folder.Path(), catalogues);
    FScopedLogCapture log;
    // A hint appears: the notes change, nothing is logged.
    folder.Write("game.zip", FBytes(3, 0));
    // The result tells whether a disc was added; changed notes alone still give false, although
    // they are stored.
    EXPECT_FALSE(RescanGamesFolder(stored, folder.Path(), catalogues));
    EXPECT_TRUE(log.Take().empty());
    ASSERT_EQ(stored.Notes.size(), 1u);

    // A disc appears: it is added, and the count and the notes are logged.
    const fs::path disc = folder.Write("jp/game.bin", japanese);
    EXPECT_TRUE(RescanGamesFolder(stored, folder.Path(), catalogues));
    EXPECT_EQ(stored.GetPath(EDiscIdentity::JpnDisc1), disc);
    const auto lines = log.Take();
    // One line for the count and two for the notes: the archive from before and the new Japanese
    // disc.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              std::make_pair(ELogLevel::Info, "Found 1 of the game's discs in " + folder.Path().string()));
    EXPECT_EQ(lines[1].first, ELogLevel::Warning);
    EXPECT_EQ(lines[2].first, ELogLevel::Warning);

    // The report lists the Japanese disc as found and again, with its note, as not used; it never plays.
    const std::string list = BuildDiscReportList(stored, folder.Path());
    EXPECT_NE(list.find("Found disc 1: jp/game.bin"), std::string::npos) << list;
    EXPECT_NE(list.find("jp/game.bin: A Japanese disc: available for asset extraction."), std::string::npos)
        << list;
    EXPECT_EQ(stored.FindPlayable(1), nullptr);

    // The image is deleted: the disc stays found and open.
    const FIso9660* open = stored.Find(EDiscIdentity::JpnDisc1);
    fs::remove(disc);
    EXPECT_FALSE(RescanGamesFolder(stored, folder.Path(), catalogues));
    // The same address shows that the merge kept the disc object it had, neither dropping it nor
    // opening another.
    EXPECT_EQ(stored.Find(EDiscIdentity::JpnDisc1), open);
    EXPECT_TRUE(log.Take().empty());
}

} // namespace
} // namespace Varnoth
