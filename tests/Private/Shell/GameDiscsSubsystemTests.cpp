// The discs subsystem over temporary games folders: the scan at start and its log lines, the rescans that
// add discs and replace the notes, discs that stay held, the games folder of the command line, and the
// disc report.

#include "Private/Shell/GameDiscsSubsystem.h"

#include "core/assets/DiscReport.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/disc/DiscIdentity.h"
#include "platform/GameInstance.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/disc/RecognisedDiscs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using namespace Test;
using Platform::UGameInstance;

// Both the log line and the report list carry this text unchanged, so the tests compare it whole.
constexpr const char* ArchiveNote = "An archive: take the disc image out of it.";

// A temporary root folder whose "Games" is the games folder, and a game instance whose discs subsystem
// reads it with the fixture releases.
struct FDiscsFixture
{
    FTempFolder Root;
    // Built from Root, so Root has to stay declared before it.
    fs::path Games = Root / "Games";
    FScopedLogCapture Log;
    std::unique_ptr<UGameInstance> Instance = std::make_unique<UGameInstance>();
    // Not owned: the instance holds the subsystem, so this pointer is good until the instance is
    // reset.
    UGameDiscsSubsystem* Discs = nullptr;

    // Adds the subsystem without starting it. A test first writes its discs and then calls Init,
    // so that the scan at start sees them.
    explicit FDiscsFixture(std::vector<std::string> arguments = {})
    {
        fs::create_directories(Games);
        FGameFolderSource source;
        source.Arguments = std::move(arguments);
        // Kept apart from the root folder so that a relative "-Games" value shows which folder it
        // was resolved against: "two" must give program/two, while the default stays Games below
        // the root.
        source.BaseFolder = Root / "program";
        source.RootFolder = Root.Path();
        source.Catalogues = FixtureCatalogues();
        Discs = &Instance->AddSubsystem<UGameDiscsSubsystem>(std::move(source));
    }
    // Ends the instance while the log capture and the temporary folder still exist. Reverse order
    // of declaration gives the same result only as long as Instance is declared after them.
    ~FDiscsFixture() { Instance.reset(); }

    void Write(const std::string& relative, const FBytes& bytes) const
    {
        Root.Write("Games/" + relative, bytes);
    }
    // The name has no extension: "usa/disc1" becomes a .bin and a .cue, and the path of the .cue,
    // the one a scan reports, comes back.
    fs::path WriteDisc(const std::string& name, const FGameDiscBuilder& disc) const
    {
        return WriteBinCue(Root, "Games/" + name, disc);
    }
};

// A count of 1 on /tmp/x/Games gives "Display: Found 1 of the game's discs in /tmp/x/Games"; the
// word before the colon is the log level that the capture puts in front.
std::string InfoFoundLine(std::size_t count, const fs::path& folder)
{
    return "Display: Found " + std::to_string(count) + " of the game's discs in " + PathToText(folder);
}

std::string WarningNoteLine(const fs::path& path, const std::string& text)
{
    return "Warning: " + PathToText(path) + ": " + text;
}

TEST(GameDiscsSubsystem, StartScansTheGamesFolderAndLogsTheCountAndTheNotes)
{
    FDiscsFixture fixture;
    const fs::path sheet = fixture.WriteDisc("usa/disc1", MakeGameDisc(UsaDisc1Exe, UsaOne));
    // Three zero bytes are no archive signature, so the note has to come from the file's name.
    fixture.Write("old/game.zip", FBytes(3, 0));
    fixture.Instance->Init();

    EXPECT_EQ(fixture.Discs->GetGamesFolder(), fixture.Games);
    const FFoundDiscs& found = fixture.Discs->GetFoundDiscs();
    EXPECT_EQ(found.ListIdentities(), std::vector<EDiscIdentity>{EDiscIdentity::UsaDisc1});
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), sheet);
    EXPECT_NE(found.FindPlayable(1), nullptr);
    const std::vector<std::string> expected = {
        InfoFoundLine(1, fixture.Games),
        WarningNoteLine(fixture.Games / "old/game.zip", ArchiveNote),
    };
    // Taking the text also empties the capture, so each later check sees just the lines logged
    // after it. Comparing the whole list fixes the order too: the count first, then the notes.
    EXPECT_EQ(fixture.Log.TakeText(), expected);

    // The notes again, on request, and the report of what was found.
    fixture.Discs->LogDiscNotes();
    EXPECT_EQ(fixture.Log.TakeText(), std::vector<std::string>{expected[1]});
    // The list gives paths relative to the games folder, where the log lines above give them in
    // full.
    EXPECT_EQ(fixture.Discs->BuildReportList(),
              std::string("Found disc 1: usa/disc1.cue\n\nNot used:\nold/game.zip: ") + ArchiveNote);
    EXPECT_EQ(fixture.Discs->BuildReport(), BuildDiscReport(found, fixture.Games));
}

// A missing folder must behave exactly like an empty one: no error line, a count of 0 and the same
// report.
TEST(GameDiscsSubsystem, AFolderWithoutImagesReportsOnlyWhereToPutThem)
{
    for (const bool folderExists : {true, false})
    {
        SCOPED_TRACE(folderExists ? "empty folder" : "missing folder");
        FDiscsFixture fixture;
        // This removes a directory only when it is empty, which holds here because nothing has
        // been written yet.
        if (!folderExists)
            fs::remove(fixture.Games);
        fixture.Instance->Init();
        EXPECT_TRUE(fixture.Discs->GetFoundDiscs().Discs.empty());
        EXPECT_EQ(fixture.Log.TakeText(), std::vector<std::string>{InfoFoundLine(0, fixture.Games)});
        EXPECT_EQ(fixture.Discs->BuildReportList(), "");
        EXPECT_EQ(fixture.Discs->BuildReport(),
                  "No Calderune discs found.\n\n"
                  "Put your disc images of the USA release (BIN/CUE, CHD, ISO or IMG) in this folder:\n" +
                      PathToText(fixture.Games) + "\nThe game starts as soon as one is found.");
    }
}

// Recognising a disc and being able to play it are separate: the Japanese disc 1 has an identity
// and a "Found" line, yet FindPlayable gives null for its number.
TEST(GameDiscsSubsystem, OnlyJapaneseDiscsAreListedAsFoundAndAsNotUsed)
{
    FDiscsFixture fixture;
    fixture.WriteDisc("jp/game", MakeGameDisc(JpnDisc1Exe, JapanOne));
    fixture.Instance->Init();
    const FFoundDiscs& found = fixture.Discs->GetFoundDiscs();
    EXPECT_EQ(found.ListIdentities(), std::vector<EDiscIdentity>{EDiscIdentity::JpnDisc1});
    EXPECT_EQ(found.FindPlayable(1), nullptr);
    EXPECT_EQ(found.FindPlayable(2), nullptr);
    const std::string list = fixture.Discs->BuildReportList();
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // The rest of the note's wording stays open, and the list is printed on a failure.
    EXPECT_EQ(list.rfind("Found disc 1: jp/game.cue\n\nNot used:\njp/game.cue: A Japanese disc", 0), 0u)
        << list;
    EXPECT_FALSE(fixture.Discs->Rescan());
}

TEST(GameDiscsSubsystem, ARescanLogsOnlyWhenItAddsDiscs)
{
    FDiscsFixture fixture;
    fixture.Write("a.zip", FBytes(3, 0));
    fixture.Instance->Init();
    // Drops the lines of the start, so that the checks below see the rescans alone.
    fixture.Log.TakeText();

    // Only the notes change: they are replaced, and nothing is logged.
    fixture.Write("b.zip", FBytes(3, 0));
    EXPECT_FALSE(fixture.Discs->Rescan());
    EXPECT_TRUE(fixture.Log.TakeText().empty());
    std::vector<fs::path> notePaths;
    for (const FDiscNote& note : fixture.Discs->GetFoundDiscs().Notes)
        notePaths.push_back(note.Path);
    // Sorted because the order in which a scan meets the files is not part of what is tested.
    std::sort(notePaths.begin(), notePaths.end());
    EXPECT_EQ(notePaths, (std::vector<fs::path>{fixture.Games / "a.zip", fixture.Games / "b.zip"}));

    // A disc appears: the count and the notes are logged.
    fixture.WriteDisc("disc2", MakeGameDisc(UsaDisc2Exe, UsaTwo));
    // Removed in the same step as the disc appears: a rescan that appended notes instead of
    // replacing them would still warn of a.zip.
    fs::remove(fixture.Games / "a.zip");
    EXPECT_TRUE(fixture.Discs->Rescan());
    EXPECT_NE(fixture.Discs->GetFoundDiscs().FindPlayable(2), nullptr);
    const std::vector<std::string> expected = {
        InfoFoundLine(1, fixture.Games),
        WarningNoteLine(fixture.Games / "b.zip", ArchiveNote),
    };
    EXPECT_EQ(fixture.Log.TakeText(), expected);
    EXPECT_EQ(fixture.Discs->GetFoundDiscs().Notes.size(), 1u);
}

// Other code keeps raw pointers to a found disc, so a rescan must neither drop nor rebuild one
// that is held. The test compares the pointer itself, not just the identity.
TEST(GameDiscsSubsystem, AHeldDiscStaysWhenItsImageGoesOrAPatchedCopyComes)
{
    FDiscsFixture fixture;
    const fs::path sheet = fixture.WriteDisc("disc1", MakeGameDisc(UsaDisc1Exe, UsaOne));
    fixture.Instance->Init();
    // A reference into the subsystem, read again after each rescan: the rescans change this object
    // in place.
    FFoundDiscs& found = fixture.Discs->GetFoundDiscs();
    FIso9660* held = found.Find(EDiscIdentity::UsaDisc1);
    ASSERT_NE(held, nullptr);
    // Counted while the image still exists, to compare with the held disc once both its files are
    // gone.
    const std::size_t entries = held->GetEntries().size();
    fixture.Log.TakeText();

    fs::remove(sheet);
    fs::remove(fixture.Games / "disc1.bin");
    EXPECT_FALSE(fixture.Discs->Rescan());
    EXPECT_EQ(found.Find(EDiscIdentity::UsaDisc1), held);
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), sheet);
    EXPECT_EQ(held->GetEntries().size(), entries);
    EXPECT_EQ(fixture.Discs->BuildReportList(), "Found disc 1: disc1.cue");

    // The patched copy has the same identity as the held disc, whose own image is gone by now. The
    // held one still wins, so the rescan adds nothing and the Patched flag stays false.
    fixture.WriteDisc("patched", MakeGameDisc(UsaDisc1Exe, PatchedOne));
    EXPECT_FALSE(fixture.Discs->Rescan());
    EXPECT_TRUE(fixture.Log.TakeText().empty());
    EXPECT_EQ(found.Find(EDiscIdentity::UsaDisc1), held);
    EXPECT_FALSE(found.Discs.at(EDiscIdentity::UsaDisc1).Patched);
    EXPECT_EQ(found.FindPlayable(1), held);
}

TEST(GameDiscsSubsystem, TheGamesFolderComesFromTheCommandLine)
{
    struct FCase
    {
        const char* What;
        std::vector<std::string> Arguments;
        fs::path Relative; // below the root folder
    };
    // The second value resolves from Root/program: "../discs/psx/" climbs out of it and gives
    // Root/discs/psx. In the third, both spellings name the same option and the later value
    // counts.
    const FCase cases[] = {
        {"no option", {"-windowed"}, "Games"},
        {"a relative value, from the program's folder", {"-Games=../discs/psx/"}, "discs/psx"},
        {"the last of two, in any case", {"-games=one", "-GAMES=two"}, "program/two"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        FDiscsFixture fixture(c.Arguments);
        // Paths compare element by element without touching the disk, so the subsystem has to hand
        // out a folder with the ".." and the closing slash already resolved.
        const fs::path folder = fixture.Root.Path() / c.Relative;
        // The disc lies only in the expected folder. The fixture's own Games folder exists as
        // well, so a scan of the wrong place would count 0.
        WriteBinCue(fixture.Root, PathToText(c.Relative / "disc1"), MakeGameDisc(UsaDisc1Exe, UsaOne));
        fixture.Instance->Init();
        EXPECT_EQ(fixture.Discs->GetGamesFolder(), folder);
        EXPECT_EQ(fixture.Discs->GetFoundDiscs().ListIdentities().size(), 1u);
        EXPECT_EQ(fixture.Log.TakeText(), std::vector<std::string>{InfoFoundLine(1, folder)});
    }
}

// A refused folder leaves an empty path. The scan still reports its count, 0 with no folder after
// "in", and a rescan stays harmless.
TEST(GameDiscsSubsystem, AGamesFolderThatCannotBeUsedIsLoggedAndScansNothing)
{
    FDiscsFixture fixture({"-Games=/"});
    fixture.Instance->Init();
    EXPECT_TRUE(fixture.Discs->GetGamesFolder().empty());
    EXPECT_TRUE(fixture.Discs->GetFoundDiscs().Discs.empty());
    const std::vector<std::string> expected = {
        "Error: Games folder: the games folder cannot be a root folder: /",
        InfoFoundLine(0, ""),
    };
    EXPECT_EQ(fixture.Log.TakeText(), expected);
    EXPECT_FALSE(fixture.Discs->Rescan());
    EXPECT_EQ(fixture.Discs->BuildReportList(), "");
}

// A subsystem that reads the discs in its own start.
class UDiscReaderSubsystem final : public Platform::UGameInstanceSubsystem
{
  public:
    void Initialize(Platform::FSubsystemCollectionBase& collection) override
    {
        Discs = DependOnGameDiscsSubsystem(collection);
        // Counted during this subsystem's own start, so it is 1 only if the dependency has already
        // finished its scan.
        FoundAtStart = Discs ? Discs->GetFoundDiscs().Discs.size() : 0;
    }
    UGameDiscsSubsystem* Discs = nullptr;
    std::size_t FoundAtStart = 0;
};

TEST(GameDiscsSubsystem, ASubsystemThatDependsOnItFindsTheDiscsScanned)
{
    FTempFolder root;
    WriteBinCue(root, "Games/disc1", MakeGameDisc(UsaDisc1Exe, UsaOne));
    FScopedLogCapture log;
    UGameInstance instance;
    // The lookup gives null both for no instance and for an instance that lacks the subsystem.
    // Once added, it is found even before Init.
    EXPECT_EQ(GetGameDiscsSubsystem(nullptr), nullptr);
    EXPECT_EQ(GetGameDiscsSubsystem(&instance), nullptr);
    // Added before the discs subsystem: the dependency still starts that one first.
    UDiscReaderSubsystem& reader = instance.AddSubsystem<UDiscReaderSubsystem>();
    FGameFolderSource source;
    source.BaseFolder = source.RootFolder = root.Path();
    source.Catalogues = FixtureCatalogues();
    UGameDiscsSubsystem& discs = instance.AddSubsystem<UGameDiscsSubsystem>(std::move(source));
    EXPECT_EQ(GetGameDiscsSubsystem(&instance), &discs);
    instance.Init();
    EXPECT_EQ(reader.Discs, &discs);
    EXPECT_EQ(reader.FoundAtStart, 1u);
    instance.Shutdown();
}

} // namespace
} // namespace Varnoth
