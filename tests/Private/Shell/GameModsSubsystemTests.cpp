// The mods subsystem over temporary games and Mods folders: what it finds at start, the settings it takes
// and adjusts, the lines it logs, the files it puts into the found discs and the fan subtitles it hands on.

#include "Private/Shell/GameModsSubsystem.h"

#include "Private/Shell/GameDiscsSubsystem.h"
#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "core/assets/ModFileMap.h"
#include "core/base/Path.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/Iso9660.h"
#include "core/disc/MovieSubtitles.h"
#include "core/kernel/ConsoleContext.h"
#include "core/settings/GameSettings.h"
#include "core/text/MesFont.h"
#include "platform/GameInstance.h"
#include "tests/support/assets/GildedLedgerWriter.h"
#include "tests/support/assets/XptWriter.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/disc/RecognisedDiscs.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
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

// The record of file 2 of directory 1 on the fixture disc 1, as the mods number records (record 0, the
// first file, is no file to the translation).
std::int32_t FixtureRecord()
{
    TResult<FOpenedGameDisc> opened = OpenGameDisc(MakeGameDisc(UsaDisc1Exe, UsaOne));
    // A disc that cannot be opened gives -1, as does an index without the file.
    if (!opened)
        return -1;
    const FDiscFileRecord* record = opened->Index.Find(1, 2);
    // Find returns a pointer into the Records array, so its distance from the start is the
    // record's number: a pointer to data() + 7 gives 7.
    return record ? static_cast<std::int32_t>(record - opened->Index.Records.data()) : -1;
}

// A root folder with "Games" and "Mods" beside each other and the settings file in "profile", and a game
// instance with the settings and discs subsystems over them; the mods subsystem joins at Start.
struct FModsFixture
{
    FTempFolder Root;
    fs::path Mods = Root / "Mods";
    // Declared before the instance, so the lines of the start and of the shutdown are both
    // captured.
    FScopedLogCapture Log;
    std::unique_ptr<UGameInstance> Instance = std::make_unique<UGameInstance>();
    UGameDiscsSubsystem* Discs = nullptr;
    // Null until Start adds the subsystem; owned by the instance, like Discs.
    UGameModsSubsystem* Subsystem = nullptr;

    // Nothing is read here. The settings file and the discs are read at Init, so a test can still
    // write them after the fixture is built.
    FModsFixture()
    {
        fs::create_directories(Root / "Games");
        fs::create_directories(Mods);
        Instance->AddSubsystem<UPlayerSettingsSubsystem>(Root / "profile" / "Settings.txt");
        FGameFolderSource source;
        // Both folders are the root, so the default games folder is Root/Games, and the mods
        // subsystem looks for Mods beside it.
        source.BaseFolder = source.RootFolder = Root.Path();
        source.Catalogues = FixtureCatalogues();
        Discs = &Instance->AddSubsystem<UGameDiscsSubsystem>(std::move(source));
    }
    // Ends the subsystems before the log capture and the folders they work on.
    ~FModsFixture() { Instance.reset(); }

    // Has an effect only before Start, because the settings are read when the instance starts.
    void WriteSettings(const std::string& text) const { Root.WriteText("profile/Settings.txt", text); }
    void WriteUsaDiscs() const
    {
        WriteBinCue(Root, "Games/usa/disc1", MakeGameDisc(UsaDisc1Exe, UsaOne));
        WriteBinCue(Root, "Games/usa/disc2", MakeGameDisc(UsaDisc2Exe, UsaTwo));
    }

    // A translation in Mods/it whose executable entry serves the variants of the flags.
    fs::path WriteTranslation(std::uint32_t executableFlags = XptEveryVariant) const
    {
        FXptEntrySpec executable;
        // The executable goes under a reserved number instead of a place in the disc's index, so
        // the patch can tell it from the replaced files.
        executable.RecordNumber = XptExecutableRecord;
        executable.Flags = executableFlags;
        executable.Data = MakeGameDisc(UsaDisc1Exe, UsaOne).BuildExecutable();
        FXptEntrySpec file;
        // The same record that the fan build replaces. With both mods present, only one of them
        // can supply it, which is what the tests of precedence look at.
        file.RecordNumber = static_cast<std::uint16_t>(FixtureRecord());
        file.Data = FBytes(5000, 0x55);
        FXptSpec container;
        container.Entries = {executable, file};
        return Root.Write("Mods/it/it.xpt", MakeXptBytes(container));
    }
    // The file name is free: the tests use movie0.ppf and movie1.ppf, which say nothing of disc or
    // sound, so the subsystem has to learn both from the patch's bytes.
    void WriteMoviePatch(const std::string& name, int discNumber, bool japaneseSound) const
    {
        Root.Write("Mods/it/" + name, MakeTranslationMoviePatch(discNumber, japaneseSound));
    }
    // A fan build in Mods/GildedLedger whose script set (on by default) replaces the fixture record; its
    // "gamefiles".
    fs::path WriteGildedLedger() const
    {
        // The version given here returns in the log lines and in the mod state.
        const fs::path gameFiles = WriteGildedLedgerSkeleton(Mods / "GildedLedger", "1.0");
        WriteRecordFile(gameFiles, "script1", FixtureRecord(), FBytes(5000, 0x66));
        return gameFiles;
    }

    // Call this once, after the files and settings are written: it adds the mods subsystem and
    // starts all of them. With the default arguments no digest and no movie table is known, so the
    // fan build's code and subtitles count as unrecognised.
    UGameModsSubsystem& Start(FGildedLedgerDigests digests = {}, FMovieTableCatalogue tables = {})
    {
        Subsystem = &Instance->AddSubsystem<UGameModsSubsystem>(std::move(digests), std::move(tables));
        Instance->Init();
        return *Subsystem;
    }

    // The mods' lines logged since the last take ("Level: text"); the other subsystems' are dropped.
    std::vector<std::string> TakeModLines()
    {
        // Empties the whole capture, so the lines of the other subsystems are gone after this call
        // too.
        std::vector<std::string> lines = Log.TakeText();
        // A line is dropped only if it holds none of the three phrases. "Display: Found 2 of the
        // game's discs in ..." goes, "Warning: The mods' files are not used: ..." stays. A new
        // message of the mods without one of the phrases would go unnoticed, so extend the list
        // with it.
        std::erase_if(lines,
                      [](const std::string& line)
                      {
                          return line.find("Gilded Ledger") == std::string::npos &&
                                 line.find("Italian translation") == std::string::npos &&
                                 line.find("mods' files") == std::string::npos;
                      });
        return lines;
    }

    // Null if the scan did not find that disc. The discs subsystem keeps the disc.
    FIso9660* Disc(EDiscIdentity identity) { return Discs->GetFoundDiscs().Find(identity); }

    // The line names the Mods folder, not the build's own folder below it.
    std::string FoundLine(const std::string& use) const
    {
        return "Display: Gilded Ledger Build 1.0 found in " + PathToText(Mods) + ": " + use;
    }
};

// A disc's mod files as "sector: record file offset length" lines (the file relative to Mods), sorted,
// with the option bytes last; "none" without mod files.
std::vector<std::string> DescribeModFiles(const FIso9660* disc, const fs::path& mods)
{
    // Each case without a map has an answer of its own, so a failed comparison shows which one it
    // was.
    if (!disc)
        return {"no disc"};
    const std::shared_ptr<const IModFiles> files = disc->GetModFiles();
    if (!files)
        return {"none"};
    // The disc knows its mod files only through the interface; the replacements and option bytes
    // need the concrete map.
    const auto* map = dynamic_cast<const FModFileMap*>(files.get());
    if (!map)
        return {"not a mod file map"};
    std::vector<std::string> lines;
    for (const auto& [sector, file] : map->GetReplacements())
        lines.push_back(JoinText(sector, ": ", file.RecordNumber, " ",
                                 PathToText(file.FilePath.lexically_relative(mods)), " ", file.Offset, " ",
                                 file.Length, file.Bytes ? " bytes" : ""));
    // Sorted as text, so sector 100 comes before sector 20. That is enough for comparing two
    // lists, but it is not the order on the disc.
    std::sort(lines.begin(), lines.end());
    // Added after the sort, so the options stay last. A map without replacements is thus the
    // single line "options 0 0 0" when no option is set.
    const FModFileMap::FOptionBytes& options = map->GetOptionBytes();
    lines.push_back(JoinText("options ", options[0], " ", options[1], " ", options[2]));
    return lines;
}

// Whether every replacement of the disc comes from files below the folder (and there is one at least).
bool EveryModFileIsBelow(const FIso9660* disc, const fs::path& folder)
{
    // A null disc leads to null files, and the cast of null gives null, so one check below covers
    // the missing disc, the missing files and a map of another type.
    const std::shared_ptr<const IModFiles> files = disc ? disc->GetModFiles() : nullptr;
    const auto* map = dynamic_cast<const FModFileMap*>(files.get());
    // The empty map needs its own answer, because all_of is true for an empty range.
    if (!map || map->GetReplacements().empty())
        return false;
    return std::ranges::all_of(map->GetReplacements(),
                               [&](const auto& entry)
                               {
                                   // Seen from Mods/it, a file in the other mod reads
                                   // "../GildedLedger/...", so a leading ".." means outside the
                                   // folder.
                                   const std::string relative =
                                       PathToText(entry.second.FilePath.lexically_relative(folder));
                                   // An empty path has an empty relative path, which does not
                                   // begin with ".." and would pass, so it is excluded by itself.
                                   return !entry.second.FilePath.empty() && relative.rfind("..", 0) != 0;
                               });
}

// Each field gets a number of its own, equal to its place in the order, so two swapped fields show
// up at once. The numbers are no real choices: the functions copy the fields without checking
// ranges.
TEST(GameModsSettings, TheArraysTakeTheFieldsInTheModsOrder)
{
    FGameSettings settings;
    settings.GildedLedger = 1;
    settings.GildedLedgerScript = 2;
    settings.GildedLedgerPortraits = 3;
    settings.GildedLedgerVextaPortrait = 4;
    settings.GildedLedgerIlvenaCafe = 5;
    settings.GildedLedgerMusic = 6;
    settings.GildedLedgerStoryMode = 7;
    settings.GildedLedgerTitleScreen = 8;
    settings.GildedLedgerRebalancedParty = 9;
    settings.GildedLedgerRebalancedEnemies = 10;
    settings.GildedLedgerArena = 11;
    settings.Italian = 12;
    settings.ItalianJapaneseVoices = 13;
    settings.ItalianJapaneseCommands = 14;
    settings.ItalianMovies = 15;

    // Place 0 is the switch of the whole mod in both arrays, and the other tests read it as [0].
    // The arena comes last in the first array, the movies last in the second.
    EXPECT_EQ(GetGildedLedgerSettings(settings), (FGildedLedgerSettings{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(GetTranslationSettings(settings), (FTranslationSettings{12, 13, 14, 15}));
}

// The subsystem can be looked up as soon as it is added; neither instance is started here.
TEST(GameModsSubsystem, TheInstanceGivesItsSubsystem)
{
    EXPECT_EQ(GetGameModsSubsystem(nullptr), nullptr);
    UGameInstance without;
    EXPECT_EQ(GetGameModsSubsystem(&without), nullptr);
    UGameInstance with;
    UGameModsSubsystem& subsystem = with.AddSubsystem<UGameModsSubsystem>();
    EXPECT_EQ(GetGameModsSubsystem(&with), &subsystem);
}

// The mods subsystem has to start alone as well, with neither the settings nor the discs subsystem
// in the instance: it then works from default settings and has no disc to change.
TEST(GameModsSubsystem, WithoutDiscsOrSettingsNothingIsFoundOrApplied)
{
    FScopedLogCapture log;
    UGameInstance instance;
    UGameModsSubsystem& subsystem = instance.AddSubsystem<UGameModsSubsystem>();
    instance.Init();

    EXPECT_TRUE(subsystem.GetModsFolder().empty());
    FModState expected;
    expected.GildedLedgerSettings = GetGildedLedgerSettings(FGameSettings{});
    // The switch is 0 whenever no build is found, whatever the settings say; the other places keep
    // their values.
    expected.GildedLedgerSettings[0] = 0;
    expected.TranslationSettings = {0, 0, 0, 1};
    EXPECT_EQ(subsystem.GetModState(), expected);
    // Without a discs subsystem this does nothing and logs nothing.
    subsystem.ApplyModFiles();
    EXPECT_TRUE(log.TakeText().empty());
    instance.Shutdown();
}

// The settings ask for both mods, but the Mods folder holds only a folder with a text file. What
// was asked for must not count as found.
TEST(GameModsSubsystem, NeitherFoundGivesTheDefaultsAndClearsTheDiscs)
{
    FModsFixture fixture;
    fixture.WriteUsaDiscs();
    fixture.Root.WriteText("Mods/other/readme.txt", "not a patch");
    fixture.WriteSettings(
        "mods.gilded_ledger = true\nmods.gilded_ledger.arena = expert\nmods.italian = true\n"
        "mods.italian.movies = japanese\n");
    UGameModsSubsystem& subsystem = fixture.Start();

    EXPECT_EQ(subsystem.GetModsFolder(), fixture.Mods);
    FModState expected;
    // Only the switch is forced to 0. The other choices survive, as the 2 in the last place shows,
    // which is the arena's "expert".
    expected.GildedLedgerSettings = {0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 2};
    // The translation's values fall back to the defaults altogether: the movies read 1, although
    // the file asks for "japanese", which gives 2 when a translation is found.
    expected.TranslationSettings = {0, 0, 0, 1};
    EXPECT_EQ(subsystem.GetModState(), expected);
    EXPECT_FALSE(subsystem.GetGildedLedger());
    EXPECT_FALSE(subsystem.GetTranslation());
    EXPECT_TRUE(fixture.TakeModLines().empty());

    // Files an earlier run left on a disc are taken away.
    FIso9660* disc1 = fixture.Disc(EDiscIdentity::UsaDisc1);
    ASSERT_NE(disc1, nullptr);
    EXPECT_EQ(disc1->GetModFiles(), nullptr);
    // A map without replacements but with option bytes set. Applying must put null in its place,
    // not merely an empty map, since the disc's files are compared with null below.
    disc1->SetModFiles(MakeModFileMap({}, 1, {}, {1, 1, 1}));
    subsystem.ApplyModFiles();
    EXPECT_EQ(disc1->GetModFiles(), nullptr);
    EXPECT_EQ(fixture.Disc(EDiscIdentity::UsaDisc2)->GetModFiles(), nullptr);
    EXPECT_TRUE(fixture.TakeModLines().empty());

    // The sets come from the fan build, so without one there is none, even though both discs are
    // present.
    EXPECT_EQ(subsystem.GetFanSubtitleSet(1), nullptr);
    EXPECT_EQ(subsystem.GetFanSubtitleSet(2), nullptr);
}

// The Mods folder is derived from the games folder, so a refused games folder leaves both empty.
// The translation written first would be found if the subsystem fell back to the root folder.
TEST(GameModsSubsystem, WithoutAGamesFolderThereIsNoModsFolder)
{
    FModsFixture fixture;
    fixture.WriteTranslation();
    // A root folder as the games folder is refused, and with it the folders beside it.
    FGameFolderSource source;
    source.Arguments = {"-Games=/"};
    source.BaseFolder = source.RootFolder = fixture.Root.Path();
    // A separate instance over the fixture's folders and log; the fixture's own instance is never
    // started.
    UGameInstance instance;
    instance.AddSubsystem<UGameDiscsSubsystem>(std::move(source));
    UGameModsSubsystem& subsystem = instance.AddSubsystem<UGameModsSubsystem>();
    instance.Init();

    EXPECT_TRUE(subsystem.GetModsFolder().empty());
    EXPECT_FALSE(subsystem.GetModState().TranslationFound);
    EXPECT_TRUE(fixture.TakeModLines().empty());
    instance.Shutdown();
}

// One run of the translation test. Settings is the whole text of the settings file, and Lines must
// match the mods' log lines exactly, order included.
struct FTranslationCase
{
    const char* Name;
    std::string Settings;
    std::vector<std::pair<int, bool>> MoviePatches; // disc number, Japanese sound
    std::vector<std::string> Lines;
    // In order: in use, Japanese voices, Japanese commands, movies. The movies are 0 for original,
    // 1 by default and 2 for Japanese.
    FTranslationSettings Expected;
};

TEST(GameModsSubsystem, TheTranslationIsLoggedWithItsMoviePatchesAndAppliedWhenOn)
{
    const std::string found = "Display: The Italian translation's patch found: it.xpt (movie patches: ";
    // A sound reads "yes" as soon as one disc has a patch for it: in the second case disc 2 gives
    // the English and disc 1 the Japanese sound. In the fourth the translation is off, yet its
    // movie choice is kept as 0, because a found translation keeps its settings even when unused.
    const std::vector<FTranslationCase> cases = {
        {"off, no movie patches",
         "",
         {},
         {found + "English sound no, Japanese sound no): not in use"},
         {0, 0, 0, 1}},
        {"on, both sounds",
         "mods.italian = true\nmods.italian.movies = japanese\n",
         {{2, false}, {1, true}},
         {found + "English sound yes, Japanese sound yes): in use"},
         {1, 0, 0, 2}},
        {"on, Japanese sound of disc 2",
         "mods.italian = true\nmods.italian.japanese_voices = true\nmods.italian.japanese_commands = true\n",
         {{2, true}},
         {found + "English sound no, Japanese sound yes): in use"},
         {1, 1, 1, 1}},
        {"off, English sound of disc 1",
         "mods.italian.movies = original\n",
         {{1, false}},
         {found + "English sound yes, Japanese sound no): not in use"},
         {0, 0, 0, 0}},
        // The settings alone decide: the fan build need not be there.
        {"on, the fan build asked for but absent",
         "mods.italian = true\nmods.gilded_ledger = true\n",
         {},
         {found + "English sound no, Japanese sound no): in use",
          "Display: Gilded Ledger Build is not used with the Italian translation"},
         {1, 0, 0, 1}},
    };
    for (const FTranslationCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FModsFixture fixture;
        fixture.WriteUsaDiscs();
        fixture.WriteTranslation();
        // The patches are numbered in list order, which need not follow the disc numbers.
        for (std::size_t i = 0; i < test.MoviePatches.size(); ++i)
            fixture.WriteMoviePatch(JoinText("movie", i, ".ppf"), test.MoviePatches[i].first,
                                    test.MoviePatches[i].second);
        fixture.WriteSettings(test.Settings);
        UGameModsSubsystem& subsystem = fixture.Start();

        EXPECT_EQ(fixture.TakeModLines(), test.Lines);
        const FModState state = subsystem.GetModState();
        EXPECT_TRUE(state.TranslationFound);
        EXPECT_FALSE(state.GildedLedgerFound);
        EXPECT_EQ(state.TranslationSettings, test.Expected);
        // Stays 0 in the last case too, where the settings ask for the fan build but none is
        // there.
        EXPECT_EQ(state.GildedLedgerSettings[0], 0);
        EXPECT_TRUE(state.Expansions.empty());
        ASSERT_TRUE(subsystem.GetTranslation());
        EXPECT_EQ(subsystem.GetTranslation()->XptPath.filename(), "it.xpt");

        // The expected switch also decides whether the discs must carry mod files, and it does so
        // for both discs alike.
        const bool on = test.Expected[0] != 0;
        for (const EDiscIdentity identity : {EDiscIdentity::UsaDisc1, EDiscIdentity::UsaDisc2})
        {
            SCOPED_TRACE(static_cast<int>(identity));
            const FIso9660* disc = fixture.Disc(identity);
            ASSERT_NE(disc, nullptr);
            EXPECT_EQ(disc->GetModFiles() != nullptr, on);
        }
    }
}

// One combination of the two switches with both mods present. The flags hold the outcome, not the
// request: with both requested, TranslationOn and NotUsedLine are true and FanBuildOn is false.
struct FBothCase
{
    const char* Name;
    std::string Settings;
    bool TranslationOn;
    bool NotUsedLine;
    bool FanBuildOn;
};

// The two mods cannot share a disc, as both replace the fixture record. The test checks the choice
// in the log, in the state and by the folder that the disc's replacements come from.
TEST(GameModsSubsystem, WithBothFoundTheTranslationWinsWhenOn)
{
    const std::vector<FBothCase> cases = {
        {"both on", "mods.italian = true\nmods.gilded_ledger = true\n", true, true, false},
        {"the translation on, the fan build off", "mods.italian = true\n", true, false, false},
        {"the translation off, the fan build on", "mods.gilded_ledger = true\n", false, false, true},
        {"both off", "", false, false, false},
    };
    for (const FBothCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FModsFixture fixture;
        fixture.WriteUsaDiscs();
        fixture.WriteTranslation();
        fixture.WriteGildedLedger();
        fixture.WriteSettings(test.Settings);
        UGameModsSubsystem& subsystem = fixture.Start();

        std::vector<std::string> expected = {
            std::string(
                "Display: The Italian translation's patch found: it.xpt (movie patches: English sound no, "
                "Japanese sound no): ") +
            (test.TranslationOn ? "in use" : "not in use")};
        // Expected only when the fan build was asked for and lost; a build that is simply off
        // needs no explanation.
        if (test.NotUsedLine)
            expected.push_back("Display: Gilded Ledger Build is not used with the Italian translation");
        expected.push_back(fixture.FoundLine(test.FanBuildOn ? "in use" : "not in use"));
        // Both warnings come in all four cases, even with the build off: they tell what was found,
        // and the fixture writes no subtitles and passes no known digests.
        expected.push_back("Warning: Gilded Ledger Build 1.0 gives no movie subtitles Varnoth can read");
        expected.push_back("Warning: Gilded Ledger Build 1.0 changes the battle dialogue's windows in a way "
                           "Varnoth doesn't know: the battles keep the original dialogue");
        EXPECT_EQ(fixture.TakeModLines(), expected);

        const FModState state = subsystem.GetModState();
        EXPECT_TRUE(state.TranslationFound);
        EXPECT_TRUE(state.GildedLedgerFound);
        EXPECT_EQ(state.GildedLedgerVersion, "1.0");
        // The state holds the switch after the choice between the mods, so it is 0 for a build
        // that was asked for but gave way.
        EXPECT_EQ(state.GildedLedgerSettings[0], test.FanBuildOn ? 1 : 0);
        EXPECT_EQ(state.TranslationSettings[0], test.TranslationOn ? 1 : 0);

        const FIso9660* disc1 = fixture.Disc(EDiscIdentity::UsaDisc1);
        ASSERT_NE(disc1, nullptr);
        // This and the next check together rule out a mixture: with the translation on, all files
        // lie below "it" and so not all below the fan build's folder.
        EXPECT_EQ(EveryModFileIsBelow(disc1, fixture.Mods / "it"), test.TranslationOn)
            << testing::PrintToString(DescribeModFiles(disc1, fixture.Mods));
        EXPECT_EQ(EveryModFileIsBelow(disc1, fixture.Mods / "GildedLedger"), test.FanBuildOn)
            << testing::PrintToString(DescribeModFiles(disc1, fixture.Mods));
        // With both off the two checks above are false, which a mixed map would also satisfy; null
        // files settle it.
        if (!test.TranslationOn && !test.FanBuildOn)
        {
            EXPECT_EQ(disc1->GetModFiles(), nullptr);
        }
    }
}

// The known files of a fan build: each written with bytes of its own, its digest taken from them.
FGildedLedgerDigests WriteKnownFiles(const fs::path& gameFiles)
{
    // Every file gets a different fill byte, 0x01 to 0x08, so no two digests agree and a mixed-up
    // file cannot pass for another.
    const auto write = [&](const char* set, std::int32_t record, std::uint8_t fill)
    {
        const FBytes bytes(64, fill);
        WriteRecordFile(gameFiles, set, record, bytes);
        return DigestOf(bytes);
    };
    FGildedLedgerDigests digests;
    digests.DialogueMarker = write("script1", 3087, 0x01);
    // The party takes two files of the same set, while the enemies use number 38 again in another
    // set; the set's folder keeps them apart.
    digests.PartyFirst = write("items1", 38, 0x02);
    digests.PartySecond = write("items1", 2597, 0x03);
    digests.Enemies = write("Monsters", 38, 0x04);
    // Each arena mode has two digests, one for use without the build's script and one for use with
    // it.
    digests.ArenaBasic = write("filesbasic", 35, 0x05);
    digests.ArenaBasicScript = write("filesbasic_script", 35, 0x06);
    digests.ArenaExpert = write("filesexpert", 35, 0x07);
    digests.ArenaExpertScript = write("filesexpert_script", 35, 0x08);
    return digests;
}

// One run of the fan build's messages. Known decides whether the subsystem gets the digests of the
// files written or empty ones that match nothing.
struct FWarningCase
{
    const char* Name;
    bool Known;
    std::string Settings;
    std::vector<std::string> Lines; // after the found line and the subtitles' warning
};

TEST(GameModsSubsystem, TheFanBuildWarnsOfEachPartItCannotRun)
{
    const std::string build = "Warning: Gilded Ledger Build 1.0 ";
    const std::string dialogue = build +
                                 "changes the battle dialogue's windows in a way Varnoth doesn't know: the "
                                 "battles keep the original dialogue";
    const std::string party = build +
                              "rebalances the party and items with code Varnoth doesn't know: the game "
                              "keeps the original party, items and rules";
    const std::string enemies =
        build + "rebalances the enemies with code Varnoth doesn't know: the game keeps the original enemies";
    const std::string arena = build +
                              "rebalances the Battling arena with code Varnoth doesn't know: the arena "
                              "keeps its original gears and rules";
    const std::string partyInUse =
        "Display: Gilded Ledger Build's rebalanced party and items in use, with its rules";
    const std::string rebalanced = "mods.gilded_ledger.rebalanced_party = true\n"
                                   "mods.gilded_ledger.rebalanced_enemies = true\n";
    // The warnings depend on what is asked for, not on whether the build is on: the second case is
    // off and still warns of all four parts. The lines "in use" need both a known part and a build
    // that is on, so the last case has none. Known enemies have no line of their own.
    const std::vector<FWarningCase> cases = {
        {"unknown, everything on",
         false,
         "mods.gilded_ledger = true\n" + rebalanced + "mods.gilded_ledger.arena = basic\n",
         {dialogue, party, enemies, arena}},
        {"unknown, off but asked for",
         false,
         rebalanced + "mods.gilded_ledger.arena = expert\n",
         {dialogue, party, enemies, arena}},
        {"unknown, nothing rebalanced asked for", false, "mods.gilded_ledger = true\n", {dialogue}},
        {"known, everything on",
         true,
         "mods.gilded_ledger = true\n" + rebalanced + "mods.gilded_ledger.arena = expert\n",
         {partyInUse, "Display: Gilded Ledger Build's arena (Expert mode) in use, with its rules"}},
        {"known, basic arena without the script",
         true,
         "mods.gilded_ledger = true\nmods.gilded_ledger.script = false\nmods.gilded_ledger.arena = basic\n",
         {"Display: Gilded Ledger Build's arena (Basic mode) in use, with its rules"}},
        {"known, off",
         true,
         "mods.gilded_ledger.script = false\n" + rebalanced + "mods.gilded_ledger.arena = basic\n",
         {}},
    };
    for (const FWarningCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FModsFixture fixture;
        fixture.WriteUsaDiscs();
        const fs::path gameFiles = fixture.WriteGildedLedger();
        // With empty digests the known files are not written either, so the build holds just the
        // fixture's script file.
        const FGildedLedgerDigests digests = test.Known ? WriteKnownFiles(gameFiles) : FGildedLedgerDigests{};
        fixture.WriteSettings(test.Settings);
        UGameModsSubsystem& subsystem = fixture.Start(digests);

        // The space after the key makes the search exact: "mods.gilded_ledger.arena = basic" does
        // not contain "mods.gilded_ledger = true".
        const bool on = test.Settings.find("mods.gilded_ledger = true") != std::string::npos;
        // These two lines lead in each case, since no case writes subtitles; the case's own lines
        // follow in a fixed order.
        std::vector<std::string> expected = {fixture.FoundLine(on ? "in use" : "not in use"),
                                             build + "gives no movie subtitles Varnoth can read"};
        expected.insert(expected.end(), test.Lines.begin(), test.Lines.end());
        EXPECT_EQ(fixture.TakeModLines(), expected);
        EXPECT_EQ(subsystem.GetModState().GildedLedgerSettings[0], on ? 1 : 0);
        // Unknown parts only bring warnings. A build that is on still puts its other files into
        // the disc.
        EXPECT_EQ(fixture.Disc(EDiscIdentity::UsaDisc1)->GetModFiles() != nullptr, on);
    }
}

// The arena is recognised by the digest that fits the script choice. The script is on by default,
// so the basic arena needs ArenaBasicScript; ArenaBasic is still known here and must not be
// accepted in its place.
TEST(GameModsSubsystem, TheArenaOfTheOtherScriptChoiceIsNotKnown)
{
    FModsFixture fixture;
    fixture.WriteUsaDiscs();
    const fs::path gameFiles = fixture.WriteGildedLedger();
    FGildedLedgerDigests digests = WriteKnownFiles(gameFiles);
    // Takes away one digest after its file was written, so the file is in place but no longer
    // recognised.
    digests.ArenaBasicScript.clear();
    fixture.WriteSettings("mods.gilded_ledger = true\nmods.gilded_ledger.arena = basic\n");
    fixture.Start(digests);

    EXPECT_EQ(
        fixture.TakeModLines(),
        (std::vector<std::string>{
            fixture.FoundLine("in use"),
            "Warning: Gilded Ledger Build 1.0 gives no movie subtitles Varnoth can read",
            "Warning: Gilded Ledger Build 1.0 rebalances the Battling arena with code Varnoth doesn't know: "
            "the arena keeps its original gears and rules"}));
}

// Applying can be repeated: each call builds new maps with the same content, and a call that
// succeeds logs nothing.
TEST(GameModsSubsystem, ApplyingAgainGivesTheSameFiles)
{
    for (const bool translation : {true, false})
    {
        SCOPED_TRACE(translation ? "translation" : "fan build");
        FModsFixture fixture;
        fixture.WriteUsaDiscs();
        if (translation)
            fixture.WriteTranslation();
        else
            fixture.WriteGildedLedger();
        fixture.WriteSettings(translation ? "mods.italian = true\n" : "mods.gilded_ledger = true\n");
        UGameModsSubsystem& subsystem = fixture.Start();
        fixture.TakeModLines();

        std::vector<std::vector<std::string>> first;
        // Holding the first maps keeps their memory in use, so a new map cannot get the same
        // address and the comparison of pointers below means what it says.
        std::vector<std::shared_ptr<const IModFiles>> firstMaps;
        for (const EDiscIdentity identity : {EDiscIdentity::UsaDisc1, EDiscIdentity::UsaDisc2})
        {
            first.push_back(DescribeModFiles(fixture.Disc(identity), fixture.Mods));
            firstMaps.push_back(fixture.Disc(identity)->GetModFiles());
            EXPECT_NE(firstMaps.back(), nullptr);
        }
        // Guards the test itself: two empty maps would be equal without proving anything.
        EXPECT_NE(first[0], std::vector<std::string>{"options 0 0 0"}) << "disc 1 has a replacement";

        subsystem.ApplyModFiles();
        for (std::size_t i = 0; i < first.size(); ++i)
        {
            const FIso9660* disc = fixture.Disc(i == 0 ? EDiscIdentity::UsaDisc1 : EDiscIdentity::UsaDisc2);
            EXPECT_EQ(DescribeModFiles(disc, fixture.Mods), first[i]);
            // Compares the pointers, while the line above compares the content: same files, new
            // map.
            EXPECT_NE(disc->GetModFiles(), firstMaps[i]) << "built anew";
        }
        EXPECT_TRUE(fixture.TakeModLines().empty());
    }
}

// Discs are handled one by one, so a patch that fails for disc 2 leaves disc 1 in use. The run in
// the name is one call of ApplyModFiles.
TEST(GameModsSubsystem, AFailingDiscIsLoggedOncePerRun)
{
    FModsFixture fixture;
    fixture.WriteUsaDiscs();
    // The executable serves the English variants of disc 1 alone, so the patch has nothing to
    // offer for disc 2.
    fixture.WriteTranslation(XptEnglishVoices | XptEnglishCommands | XptDisc1);
    fixture.WriteSettings("mods.italian = true\n");
    UGameModsSubsystem& subsystem = fixture.Start();

    const std::string failure =
        "Warning: The mods' files are not used: the Italian translation's patch has no executable for disc 2";
    EXPECT_EQ(
        fixture.TakeModLines(),
        (std::vector<std::string>{"Display: The Italian translation's patch found: it.xpt (movie patches: "
                                  "English sound no, Japanese sound no): in use",
                                  failure}));
    EXPECT_TRUE(EveryModFileIsBelow(fixture.Disc(EDiscIdentity::UsaDisc1), fixture.Mods / "it"));
    // The failing disc ends up without any mod files, not with part of them.
    EXPECT_EQ(fixture.Disc(EDiscIdentity::UsaDisc2)->GetModFiles(), nullptr);

    // The failure is reported again on each call, but the line about the found patch belongs to
    // the start and does not return.
    subsystem.ApplyModFiles();
    EXPECT_EQ(fixture.TakeModLines(), std::vector<std::string>{failure});
}

// Subtitles of the fan build for the discs of the list: each disc's executable lists one movie whose
// subtitle file is in "fmv<disc>"; the table catalogue that knows the executables.
FMovieTableCatalogue WriteSubtitles(const fs::path& gameFiles, const std::vector<int>& discs)
{
    FSubtitleEntrySpec entry;
    // The table stores the number plus one, so 2 here lists movie 1.
    entry.MovieNumberPlusOne = 2;
    entry.FileNumber = 10;
    entry.Cues.push_back({});
    const FBytes executable = MakeSubtitleExecutable({entry});
    // The executable is read back through the game's own parser, so the files written below carry
    // exactly the numbers that its table lists.
    TResult<FBootExecutable> parsed = ParsePsxExecutable(executable);
    const FMovieSubtitles table = parsed ? ReadMovieSubtitles(*parsed) : FMovieSubtitles{};
    // A table without movies would write no files and let the cases pass or fail for the wrong
    // reason. ASSERT macros need a void function, so the failure is added by hand and the function
    // goes on.
    if (table.empty())
        ADD_FAILURE() << "the subtitle executable lists no movie";
    for (const int disc : discs)
    {
        WriteRecordFile(gameFiles, JoinText("sub_executable/disc", disc), 1, executable);
        // The second disc's records are numbered five higher, as on the first disc.
        for (const FMovieSubtitleEntry& listed : table)
            WriteRecordFile(gameFiles, JoinText("fmv", disc),
                            static_cast<std::int32_t>(listed.FileIndexNumber) + (disc == 2 ? 5 : 0),
                            FBytes(64, 0));
    }
    // Both discs get the same executable, so one digest is enough for the catalogue.
    return FMovieTableCatalogue{MovieTableDigestOf(executable)};
}

// One run of the subtitles test. Discs are those the build has subtitles for, On and TranslationOn
// are the requests in the settings, and Chosen is the flag that the console context must end up
// with.
struct FSubtitleCase
{
    const char* Name;
    std::vector<int> Discs;
    bool On;
    std::uint8_t Chosen;
    bool TranslationOn = false;
};

TEST(GameModsSubsystem, TheFanSubtitlesAreHandedToTheContext)
{
    // Chosen is 1 only if the build is in use and at least one disc has subtitles: disc 2 alone is
    // enough, while none with the build on gives 0.
    const std::vector<FSubtitleCase> cases = {
        {"both discs, on", {1, 2}, true, 1},
        {"disc 2, on", {2}, true, 1},
        {"both discs, off", {1, 2}, false, 0},
        {"none, on", {}, true, 0},
        // The translation in use turns the fan build off, and its subtitles with it.
        {"both discs, on, the translation on", {1, 2}, true, 0, true},
    };
    for (const FSubtitleCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        // No game discs are written: the subtitles are read from the build's folder and do not
        // depend on the scan.
        FModsFixture fixture;
        const fs::path gameFiles = fixture.WriteGildedLedger();
        const FMovieTableCatalogue tables = WriteSubtitles(gameFiles, test.Discs);
        if (test.TranslationOn)
            fixture.WriteTranslation();
        fixture.WriteSettings(std::string(test.On ? "mods.gilded_ledger = true\n" : "") +
                              (test.TranslationOn ? "mods.italian = true\n" : ""));
        UGameModsSubsystem& subsystem = fixture.Start({}, tables);

        const bool subtitles = !test.Discs.empty();
        const std::vector<std::string> lines = fixture.TakeModLines();
        // Counts this one warning instead of comparing all lines, because the other messages
        // differ from case to case. Subtitles for a single disc are enough to prevent it.
        EXPECT_EQ(std::ranges::count(
                      lines, "Warning: Gilded Ledger Build 1.0 gives no movie subtitles Varnoth can read"),
                  subtitles ? 0 : 1);
        for (const int disc : {1, 2})
        {
            const bool present = std::ranges::count(test.Discs, disc) != 0;
            // Takes the disc number, 1 or 2, and exists whenever the build has that disc's
            // subtitles, even with the build off.
            const IFanSubtitleSet* set = subsystem.GetFanSubtitleSet(disc);
            ASSERT_EQ(set != nullptr, present) << disc;
            if (set)
            {
                // Compares addresses: the set must refer to the build's own table, not to a copy.
                // Disc 1 is place 0 of the build's array.
                EXPECT_EQ(&set->Table(), &subsystem.GetGildedLedger()->DiscSubtitles[disc - 1]->Entries);
                // An entry that is not in the table and whose file was not written. Loading must
                // fail with an error that names the movie, 7, and not the file number.
                FMovieSubtitleEntry unlisted;
                unlisted.MovieNumber = 7;
                unlisted.FileIndexNumber = 999;
                const TResult<FMovieSubtitleTrack> track = set->Load(unlisted);
                ASSERT_FALSE(track);
                EXPECT_EQ(track.ErrorText(), "Gilded Ledger Build's subtitles of movie 7 cannot be read");
            }
        }
        // Numbers on either side of the two discs give null and must not reach into the array.
        EXPECT_EQ(subsystem.GetFanSubtitleSet(0), nullptr);
        EXPECT_EQ(subsystem.GetFanSubtitleSet(3), nullptr);

        TResult<FMesFont> font = MakeTestFont({});
        ASSERT_TRUE(font) << font.ErrorText();
        // Declared after the fixture, so the context goes first and its pointers to the sets do
        // not outlive the build.
        FConsoleContext context(std::move(*font));
        subsystem.HandFanSubtitlesTo(context);
        // Each handed set gives its disc's table of the build itself.
        const FGildedLedgerBuild& build = *subsystem.GetGildedLedger();
        // The context counts the discs from 0, unlike GetFanSubtitleSet, which counts from 1.
        for (std::size_t disc = 0; disc < 2; ++disc)
        {
            const IFanSubtitleSet* handed = context.FanSubtitles[disc];
            const std::optional<FGildedLedgerSubtitles>& own = build.DiscSubtitles[disc];
            // The sets are handed over whenever the build has them, in use or not; the flag
            // checked last tells whether they are chosen.
            ASSERT_EQ(handed != nullptr, own.has_value()) << disc;
            if (handed)
            {
                EXPECT_FALSE(handed->Table().empty());
                EXPECT_EQ(handed->Table(), own->Entries);
                EXPECT_EQ(&handed->Table(), &own->Entries);
            }
        }
        EXPECT_EQ(context.FanSubtitlesChosen, test.Chosen);
    }
}

} // namespace
} // namespace Varnoth
