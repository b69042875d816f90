/*
 * Checks how a Gilded Ledger folder is recognised, which of its record files the settings choose,
 * and how its subtitles are found and loaded. Two fixtures write a made-up build into a temporary
 * folder and note the digests of what they wrote. ReadGildedLedgerBuild turns that folder into a
 * build whose flags tell which files matched; ListGildedLedgerFiles picks files from it by
 * settings and disc, and GildedLedgerFeatures derives the option bytes from the picked files. The
 * flags are set on reading, so a test that changes a guarded file has to read the build again.
 */
#include "core/assets/GildedLedgerBuild.h"

#include "core/assets/FolderListing.h"
#include "core/base/Path.h"
#include "core/disc/BootExecutable.h"
#include "tests/support/assets/GildedLedgerWriter.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/SubtitleFileWriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using namespace Test;

// Every file set of the build, in no particular order.
const std::vector<std::string> AllSets = {
    "bug_fix1",
    "bug_fix2",
    "script1",
    "script2",
    "items1",
    "items2",
    "Script_items",
    "Script_items2",
    "storyfiles_cd1",
    "storyfiles_cd2",
    "storyfiles_script_cd1",
    "storyfiles_script_cd2",
    "portraits",
    "resized_portraits",
    "Monsters",
    "monsters_items",
    "monsters_script",
    "monsters_both",
    "music_1",
    "music_2",
    "filesbasic",
    "filesbasic_script",
    "filesexpert",
    "filesexpert_script",
    "title_screen",
    "vexta_gl/default",
    "vexta_gl/resized",
    "ilvena_fix/og_script",
    "ilvena_fix/new_script",
};

// Every set holds this record, so the set added last gives it.
constexpr std::int32_t SharedRecord = 100;
// Each set also holds a record of its own: this plus its place in AllSets.
constexpr std::int32_t OwnRecordBase = 1000;

// Each file's bytes name its set and record, so that every file of the build differs.
FBytes Content(const std::string& set, std::int32_t record)
{
    // For example "script1/3087". A digest taken from one file therefore doesn't match another by
    // accident; where two files must match, the fixture writes the same bytes on purpose.
    return ToBytes(set + "/" + std::to_string(record));
}

FGildedLedgerSettings Settings(std::initializer_list<std::pair<int, std::uint8_t>> bytes)
{
    // All bytes start at 0 and byte 0 is then set to 1, so Settings({}) means the build is on with
    // no option chosen. Settings({{Arena, 2}}) also sets byte 10 to 2.
    FGildedLedgerSettings settings{};
    settings[0] = 1;
    for (const auto& [index, value] : bytes)
        settings[static_cast<std::size_t>(index)] = value;
    return settings;
}

// The values are places in the settings array, so they must not be renumbered. The enum is
// unscoped so that its names convert to int, both in the pairs given to Settings and as an index.
enum ESetting : int
{
    Use = 0,
    Script = 1,
    Portraits = 2,
    Vexta = 3,
    Ilvena = 4,
    Music = 5,
    Story = 6,
    Title = 7,
    Party = 8,
    Enemies = 9,
    Arena = 10,
};

// A build with every set and portrait variant, whose known files have the digests it is read with.
struct FFullBuild
{
    // The order of these members matters: Root is built from Temp, and GameFiles' initialiser
    // writes the skeleton under Root before the constructor's body adds files to it.
    FTempFolder Temp;
    fs::path Root = Temp / "GildedLedger";
    fs::path GameFiles = WriteGildedLedgerSkeleton(Root, "2.1");
    FGildedLedgerDigests Digests;

    FFullBuild()
    {
        // Gives set number i the shared record 100 and its own record 1000 + i: bug_fix1 has 1000,
        // script1 has 1002, new_script has 1028. The own record shows that a set was chosen, the
        // shared one which set came last.
        for (std::size_t i = 0; i < AllSets.size(); ++i)
        {
            const std::string& set = AllSets[i];
            Write(set, SharedRecord);
            Write(set, OwnRecordBase + static_cast<std::int32_t>(i));
        }
        // Record 3087 is the marker whose digest decides whether record 3088 may be passed on.
        // Both discs' script sets get the pair.
        Digests.DialogueMarker = DigestOf(Write("script1", 3087));
        Write("script1", 3088);
        // The second disc's script carries the same marker.
        WriteRecordFile(GameFiles, "script2", 3087, Content("script1", 3087));
        Write("script2", 3088);
        // The party needs two matching files, and both come from items1, even though other sets
        // also serve the party option.
        Digests.PartyFirst = DigestOf(Write("items1", 38));
        Digests.PartySecond = DigestOf(Write("items1", 2597));
        Digests.Enemies = DigestOf(Write("Monsters", 38));
        // Each arena set is known by its own record 35. The four digests go with ArenaKnown in
        // this order: basic, basic with script, expert, expert with script.
        Digests.ArenaBasic = DigestOf(Write("filesbasic", 35));
        Digests.ArenaBasicScript = DigestOf(Write("filesbasic_script", 35));
        Digests.ArenaExpert = DigestOf(Write("filesexpert", 35));
        Digests.ArenaExpertScript = DigestOf(Write("filesexpert_script", 35));
        // These four records lie on both sides of each end of the range 2,617 to 2,768, which the
        // arena sets leave out.
        for (const std::int32_t record : {2616, 2617, 2768, 2769})
            Write("filesbasic", record);
        // The music option's script sections: one for a record every chosen map holds, one for a record
        // that only the music set has.
        Write("music_1", 1500);
        // The part before the underscore is the record number in four digits, so this section
        // belongs to record 100, the shared one.
        Temp.WriteText("GildedLedger/gamefiles/music_subfiles/0100_5", "sub 100");
        Temp.WriteText("GildedLedger/gamefiles/music_subfiles/1500_5", "sub 1500");
    }

    // Returns the bytes it wrote so that the caller can take their digest in the same statement.
    FBytes Write(const std::string& set, std::int32_t record)
    {
        FBytes bytes = Content(set, record);
        WriteRecordFile(GameFiles, set, record, bytes);
        return bytes;
    }

    // Reads the folder anew on each call, so changes a test made since then show up. If the folder
    // isn't recognised, the failure is noted and an empty build returned, so that the test doesn't
    // use an empty optional.
    FGildedLedgerBuild Read() const
    {
        std::optional<FGildedLedgerBuild> build = ReadGildedLedgerBuild(Root, Digests);
        EXPECT_TRUE(build.has_value());
        return build.value_or(FGildedLedgerBuild{});
    }

    // The set a chosen file comes from ("vexta_gl/default" for that folder).
    std::string SetOf(const FModFile& file) const
    {
        // Works on the path's text alone and follows no link. A file listed through a linked set
        // folder would therefore still show that set's name and be noticed.
        return PathToText(file.FilePath.parent_path().lexically_relative(GameFiles));
    }
};

// A later file would replace an earlier one with the same record number. Lists from
// ListGildedLedgerFiles have strictly rising numbers, as a test below checks, so none is lost.
std::map<std::int32_t, FModFile> ByRecord(const std::vector<FModFile>& files)
{
    std::map<std::int32_t, FModFile> byRecord;
    for (const FModFile& file : files)
        byRecord[file.RecordNumber] = file;
    return byRecord;
}

TEST(GildedLedgerBuild, RecognisesTheFolderByItsTwoSetFolders)
{
    struct FCase
    {
        const char* Name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*Change)(const fs::path& gameFiles);
        bool Recognised;
    };
    // fs::remove deletes a directory only when it is empty, so these cases rely on the skeleton's
    // set folders holding no files. Where script1 is replaced by a link or a file, the name still
    // exists, so checking for mere existence would wrongly accept it.
    const FCase cases[] = {
        {"skeleton", [](const fs::path&) {}, true},
        {"no script1", [](const fs::path& g) { fs::remove(g / "script1"); }, false},
        {"no bug_fix1", [](const fs::path& g) { fs::remove(g / "bug_fix1"); }, false},
        {"script1 a link to a folder",
         [](const fs::path& g)
         {
             fs::remove(g / "script1");
             fs::create_directory(g / "elsewhere");
             fs::create_directory_symlink(g / "elsewhere", g / "script1");
         },
         false},
        {"script1 a file",
         [](const fs::path& g)
         {
             fs::remove(g / "script1");
             std::ofstream(g / "script1") << "x";
         },
         false},
        {"everything but script1",
         [](const fs::path& g)
         {
             fs::remove(g / "script1");
             for (const char* set : {"script2", "items1", "Monsters", "sub_executable/disc1"})
                 fs::create_directories(g / set);
         },
         false},
    };
    for (const FCase& c : cases)
    {
        // Each case changes its own fresh skeleton, so no change reaches the next case.
        FTempFolder temp;
        const fs::path gameFiles = WriteGildedLedgerSkeleton(temp / "GildedLedger");
        c.Change(gameFiles);
        // No digests are given, which shows that recognising the folder depends on its layout and
        // not on known files.
        const std::optional<FGildedLedgerBuild> build = ReadGildedLedgerBuild(temp / "GildedLedger");
        EXPECT_EQ(build.has_value(), c.Recognised) << c.Name;
        if (build)
        {
            EXPECT_EQ(build->GameFilesFolder, gameFiles);
            // The skeleton was written without naming a version, and the text read back is then
            // "1.0".
            EXPECT_EQ(build->VersionText, "1.0");
        }
    }
}

TEST(GildedLedgerBuild, KnowsWhatItsFilesMatchingTheirDigestsAllow)
{
    FFullBuild full;
    const FGildedLedgerBuild build = full.Read();
    EXPECT_EQ(build.VersionText, "2.1");
    EXPECT_TRUE(build.DialogueWindowsKnown);
    EXPECT_TRUE(build.PartyKnown);
    EXPECT_TRUE(build.EnemiesKnown);
    EXPECT_EQ(build.ArenaKnown, (std::array<bool, 4>{true, true, true, true}));
    // The build keeps the digests it was read with, because the listing compares files with them
    // again later.
    EXPECT_EQ(build.Digests.Enemies, full.Digests.Enemies);

    // The built-in digests are empty and know nothing.
    const std::optional<FGildedLedgerBuild> plain = ReadGildedLedgerBuild(full.Root);
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->DialogueWindowsKnown || plain->PartyKnown || plain->EnemiesKnown);
    // An empty array initialiser means four times false.
    EXPECT_EQ(plain->ArenaKnown, (std::array<bool, 4>{}));

    // One changed file switches off only what it guards; both party files must match.
    full.Temp.WriteText("GildedLedger/gamefiles/items1/2597", "changed");
    // This is the expert set without the script, flag 2, so that flag alone turns false below.
    full.Temp.WriteText("GildedLedger/gamefiles/filesexpert/0035", "changed");
    // The flags in the first build stay as they were; only a new read sees the changed files.
    const FGildedLedgerBuild changed = full.Read();
    EXPECT_FALSE(changed.PartyKnown);
    EXPECT_TRUE(changed.EnemiesKnown);
    EXPECT_EQ(changed.ArenaKnown, (std::array<bool, 4>{true, true, false, true}));
}

TEST(ReadGildedLedgerVersion, TakesTheFirstVersionLine)
{
    struct FCase
    {
        std::string Text;
        std::string Version;
    };
    // A version line starts at the line's first character with "### Version" and a space. Without
    // that space the line is passed over and the search goes on, giving 3. With the space but no
    // text after it, the line counts, ends the search and gives an empty version. White space at
    // the end is cut, while the space inside "1.4 beta" stays.
    const FCase cases[] = {
        {"# Gilded Ledger\n### Version 1.4\n", "1.4"},
        {"### Version 1.4 beta  \t\r\n", "1.4 beta"},
        {"### Version 2", "2"},
        {"  ### Version 1.4\n### Version 9\n", "9"},
        {"### Version\n### Version 3\n", "3"},
        {"### Version \n### Version 3\n", ""},
        {"### Versions 1\n", ""},
        {"## Version 1\n", ""},
        {"# Gilded Ledger\nno version here\n", ""},
        {"", ""},
        {"### Version 1\r\r\n### Version 2\n", "1"},
    };
    for (const FCase& c : cases)
    {
        FTempFolder temp;
        EXPECT_EQ(ReadGildedLedgerVersion(temp.WriteText("README.md", c.Text)), c.Version) << c.Text;
    }

    FTempFolder temp;
    // A missing file gives an empty text, the same as a file without a version line.
    EXPECT_EQ(ReadGildedLedgerVersion(temp / "missing.md"), "");
    // A link to a README is not read.
    const fs::path readme = temp.WriteText("real.md", "### Version 5\n");
    fs::create_symlink(readme, temp / "link.md");
    EXPECT_EQ(ReadGildedLedgerVersion(temp / "link.md"), "");
    // Only the first MiB is looked at, however long the file is: a line ending at its last byte counts,
    // one that begins after it does not.
    constexpr std::size_t MiB = 1u << 20;
    // The file is 14 bytes longer than 1 MiB. It is still read from the start, not refused for its
    // size.
    EXPECT_EQ(ReadGildedLedgerVersion(temp.WriteText("large.md", "### Version 5\n" + std::string(MiB, 'x'))),
              "5");
    // This text is 14 bytes long, and the filler is 1 MiB less 14, so the 6 is the last byte
    // looked at. The line in the file goes on to "67", but the 7 lies past the bound, so the
    // answer is "6".
    const std::string lastLine = "\n### Version 6";
    EXPECT_EQ(ReadGildedLedgerVersion(temp.WriteText("edge.md", std::string(MiB - lastLine.size(), 'x') +
                                                                    lastLine + "7\n" + std::string(64, 'x'))),
              "6");
    // Here the line break itself is the first byte past the bound, so no part of the version line
    // is seen.
    EXPECT_EQ(ReadGildedLedgerVersion(temp.WriteText("late.md", std::string(MiB, 'x') + "\n### Version 7\n")),
              "");
}

TEST(ParseRecordNumber, ReadsTheNumberOfARecordFileName)
{
    struct FCase
    {
        const char* Name;
        std::optional<std::int32_t> Record;
    };
    // The name up to its first dot must be a whole decimal number with at most a minus sign in
    // front, and it must fit 32 bits. Zeros in front don't count towards overflow: the name of 23
    // digits still gives 38. The non-ASCII name is split into two literals because a hex escape
    // takes in every hex digit that follows it, and would swallow the 12.
    const FCase cases[] = {
        {"0038", 38},
        {"0038.bin", 38},
        {"38.tar.gz", 38},
        {"-5", -5},
        {"-0", 0},
        {"5.", 5},
        {"12a", std::nullopt},
        {"12_5", std::nullopt},
        {".5", std::nullopt},
        {"-", std::nullopt},
        {"-.5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", std::nullopt},
        {"00000000000000000000038", 38},
        {"\xEF\xBC\x90\xEF\xBC\x90"
         "12",
         std::nullopt},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(ParseRecordNumber(fs::path(c.Name)), c.Record) << c.Name;
        // The folder's name has a dot too. The number has to come from the last element alone, so
        // the result must not change.
        EXPECT_EQ(ParseRecordNumber(fs::path("/mods/set.1") / c.Name), c.Record) << c.Name;
    }
}

TEST(RecordFileName, NamesTheRecordWithAtLeastFourDigits)
{
    // The minus sign counts towards the four characters, so -5 becomes "-005" and not "-0005".
    // Longer numbers are written in full and never cut.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0000"},      {38, "0038"}, {2597, "2597"},
        {12345, "12345"}, {-5, "-005"}, {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& [record, name] : cases)
        EXPECT_EQ(RecordFileName("/set", record), fs::path("/set") / name) << record;
}

TEST(FileMatchesDigest, MatchesTheFilesOwnDigestOnly)
{
    FTempFolder temp;
    const FBytes bytes = PatternBytes(1000);
    const fs::path file = temp.Write("file", bytes);
    const std::string digest = DigestOf(bytes);
    fs::create_symlink(file, temp / "link");
    fs::create_directory(temp / "folder");
    // Differs from the digest only in the case of its letters, so it shows that the comparison is
    // by exact lower-case text.
    std::string upper = digest;
    // toupper is defined only for values of unsigned char and EOF, hence the inner cast, since
    // char may be signed.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct FCase
    {
        const char* Name;
        fs::path Path;
        std::string Digest;
        bool Matches;
    };
    // An empty digest matches nothing, which is why a build read without digests knows none of its
    // files. The folder is paired with the digest of no bytes, so that a folder can't pass as an
    // empty file. The cut digest is one character short of 40, so a match of the first characters
    // isn't enough.
    const FCase cases[] = {
        {"own digest", file, digest, true},
        {"empty file", temp.Write("empty", {}), DigestOf({}), true},
        {"other digest", file, DigestOf(PatternBytes(1001)), false},
        {"empty digest", file, "", false},
        {"upper case", file, upper, false},
        {"cut digest", file, digest.substr(0, 39), false},
        {"link to the file", temp / "link", digest, false},
        {"missing", temp / "missing", digest, false},
        {"folder", temp / "folder", DigestOf({}), false},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FileMatchesDigest(c.Path, c.Digest), c.Matches) << c.Name;
}

TEST(FileMatchesDigest, HashesAFileLargerThanTheWholeFileBoundAsAStream)
{
    FTempFolder temp;
    // Larger than any file read whole, and not a whole number of blocks.
    const FBytes bytes = PatternBytes(static_cast<std::size_t>(MaxGildedLedgerFileBytes) + 3 * 65536 + 77, 9);
    const fs::path file = temp.Write("large.bin", bytes);
    const std::string digest = DigestOf(bytes);
    // The match must succeed although the file is over the size bound for whole reads, so that
    // bound must not apply to hashing.
    EXPECT_TRUE(FileMatchesDigest(file, digest));

    // A second opinion from outside the program, which also shows that the digests are SHA-1. The
    // check above has already run when the tool is missing and the test is skipped.
    const std::optional<fs::path> sha1sum = FindTool("sha1sum");
    if (!sha1sum)
        GTEST_SKIP() << "sha1sum is not installed";
    const FToolRun run = RunTool(*sha1sum, {PathToText(file)});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // sha1sum prints the 40 hex digits first and the file's name after them.
    EXPECT_EQ(run.Output.substr(0, 40), digest);
}

TEST(AddRecordFiles, AddsEachRecordFileTheLaterListedWinning)
{
    FTempFolder temp;
    const fs::path set = temp / "set";
    // Three names stand for record 38. In character code order they are "0038", "0038.bin", "38",
    // so the last one wins. "12a" is no number and ".0040" is a dot name, so neither adds a
    // record.
    for (const char* name :
         {"0038", "0038.bin", "38", "2617", "2768.x", "2616", "2769", "12a", ".0040", "-3"})
        temp.WriteText(std::string("set/") + name, name);
    // A directory and a link, both with valid record names, must be passed over.
    fs::create_directory(set / "0041");
    const fs::path outside = temp.WriteText("outside/0042", "outside");
    fs::create_symlink(outside, set / "0042");

    std::map<std::int32_t, FModFile> files;
    FModFile earlier;
    // Record 2616 is also in the set, so this entry must be replaced. Its scripts path and length
    // are filled in to show that the whole entry is replaced and not just its path.
    earlier.RecordNumber = 2616;
    earlier.FilePath = "/earlier";
    earlier.ScriptsPath = "/earlier-scripts";
    earlier.Length = 9;
    files[2616] = earlier;
    // The same entry under number 7, which the set doesn't hold, must be left alone.
    earlier.RecordNumber = 7;
    files[7] = earlier;
    AddRecordFiles(set, files);

    std::map<std::int32_t, fs::path> paths;
    for (const auto& [record, file] : files)
    {
        EXPECT_EQ(file.RecordNumber, record);
        paths[record] = file.FilePath;
        // Record 7 is the entry that was there before and keeps its old fields. A file taken from
        // a set has only its number and path: no section, no offset or length, no bytes in memory.
        if (record != 7)
        {
            EXPECT_TRUE(file.ScriptsPath.empty());
            EXPECT_EQ(file.Offset, 0u);
            EXPECT_EQ(file.Length, 0u);
            EXPECT_EQ(file.Bytes, nullptr);
        }
    }
    const std::map<std::int32_t, fs::path> expected = {
        {-3, set / "-3"},     {7, "/earlier"},        {38, set / "38"},     {2616, set / "2616"},
        {2617, set / "2617"}, {2768, set / "2768.x"}, {2769, set / "2769"},
    };
    EXPECT_EQ(paths, expected);

    // The same folder through the variant used for arena sets: 2617 and 2768, the two ends of the
    // range, are dropped, while their neighbours 2616 and 2769 stay.
    std::map<std::int32_t, FModFile> outsideArena;
    AddRecordFilesOutsideArenaRecords(set, outsideArena);
    std::set<std::int32_t> records;
    for (const auto& entry : outsideArena)
        records.insert(entry.first);
    EXPECT_EQ(records, (std::set<std::int32_t>{-3, 38, 2616, 2769}));

    // A missing folder adds nothing.
    AddRecordFiles(temp / "missing", outsideArena);
    // Still the four records from before: a missing folder neither adds anything nor clears the
    // map.
    EXPECT_EQ(outsideArena.size(), 4u);
}

TEST(ListGildedLedgerFiles, ChoosesTheSetsTheSettingsAskFor)
{
    FFullBuild full;
    // One build serves all cases, since the listing takes it without changing it.
    const FGildedLedgerBuild build = full.Read();
    using FSets = std::set<std::string>;
    struct FCase
    {
        const char* Name;
        FGildedLedgerSettings Settings;
        int Disc;
        // Read from the records 1000 and up, one for each set, so a set counts even when later
        // sets replaced its shared record.
        FSets Sets;            // the sets whose own record is chosen
        std::string SharedSet; // the set that gives the record all sets hold
    };
    // The sets are added in a fixed order, and a later set replaces records of an earlier one: the
    // disc's base set, portraits, enemies, music, arena, title screen, Vexta, Ilvena. Story files
    // are added before bug_fix1 but after script2, as the shared records of the story cases show.
    // Script and party together choose one joint set instead of two. In the last case nine
    // settings give seven sets: script and party share Script_items, and music adds none beside
    // the script.
    const FCase cases[] = {
        {"plain", Settings({}), 1, {"bug_fix1"}, "bug_fix1"},
        {"plain, disc 2", Settings({}), 2, {"bug_fix2"}, "bug_fix2"},
        {"script", Settings({{Script, 1}}), 1, {"script1"}, "script1"},
        {"script, disc 2", Settings({{Script, 1}}), 2, {"script2"}, "script2"},
        {"party", Settings({{Party, 1}}), 1, {"items1"}, "items1"},
        {"party, disc 2", Settings({{Party, 1}}), 2, {"items2"}, "items2"},
        {"party with script", Settings({{Party, 1}, {Script, 1}}), 1, {"Script_items"}, "Script_items"},
        {"party with script, disc 2",
         Settings({{Party, 1}, {Script, 1}}),
         2,
         {"Script_items2"},
         "Script_items2"},
        {"story mode", Settings({{Story, 1}}), 1, {"storyfiles_cd1", "bug_fix1"}, "bug_fix1"},
        {"story mode with script, disc 2",
         Settings({{Story, 1}, {Script, 1}}),
         2,
         {"script2", "storyfiles_script_cd2"},
         "storyfiles_script_cd2"},
        {"story mode drops party, enemies and arena",
         Settings({{Story, 1}, {Party, 1}, {Enemies, 1}, {Arena, 1}}),
         1,
         {"storyfiles_cd1", "bug_fix1"},
         "bug_fix1"},
        {"fixed portraits", Settings({{Portraits, 1}}), 1, {"bug_fix1", "portraits"}, "portraits"},
        {"resized portraits",
         Settings({{Portraits, 2}}),
         2,
         {"bug_fix2", "resized_portraits"},
         "resized_portraits"},
        {"enemies", Settings({{Enemies, 1}}), 1, {"bug_fix1", "Monsters"}, "Monsters"},
        {"enemies with party",
         Settings({{Enemies, 1}, {Party, 1}}),
         1,
         {"items1", "monsters_items"},
         "monsters_items"},
        {"enemies with script",
         Settings({{Enemies, 1}, {Script, 1}}),
         1,
         {"script1", "monsters_script"},
         "monsters_script"},
        {"enemies with script and party",
         Settings({{Enemies, 1}, {Script, 1}, {Party, 1}}),
         2,
         {"Script_items2", "monsters_both"},
         "monsters_both"},
        {"music", Settings({{Music, 1}}), 1, {"bug_fix1", "music_1"}, "music_1"},
        {"music, disc 2", Settings({{Music, 1}}), 2, {"bug_fix2", "music_2"}, "music_2"},
        {"music with script", Settings({{Music, 1}, {Script, 1}}), 1, {"script1"}, "script1"},
        {"arena basic", Settings({{Arena, 1}}), 1, {"bug_fix1", "filesbasic"}, "filesbasic"},
        {"arena basic with script",
         Settings({{Arena, 1}, {Script, 1}}),
         1,
         {"script1", "filesbasic_script"},
         "filesbasic_script"},
        {"arena expert", Settings({{Arena, 2}}), 2, {"bug_fix2", "filesexpert"}, "filesexpert"},
        {"arena expert with script",
         Settings({{Arena, 2}, {Script, 1}}),
         1,
         {"script1", "filesexpert_script"},
         "filesexpert_script"},
        {"arena of no mode", Settings({{Arena, 3}}), 1, {"bug_fix1"}, "bug_fix1"},
        {"title screen", Settings({{Title, 1}}), 2, {"bug_fix2", "title_screen"}, "title_screen"},
        {"Vexta", Settings({{Vexta, 1}}), 1, {"bug_fix1", "vexta_gl/default"}, "vexta_gl/default"},
        {"Vexta with fixed portraits",
         Settings({{Vexta, 1}, {Portraits, 1}}),
         1,
         {"bug_fix1", "portraits", "vexta_gl/default"},
         "vexta_gl/default"},
        {"Vexta with resized portraits",
         Settings({{Vexta, 1}, {Portraits, 2}}),
         1,
         {"bug_fix1", "resized_portraits", "vexta_gl/resized"},
         "vexta_gl/resized"},
        {"Ilvena", Settings({{Ilvena, 1}}), 1, {"bug_fix1", "ilvena_fix/og_script"}, "ilvena_fix/og_script"},
        {"Ilvena with script",
         Settings({{Ilvena, 1}, {Script, 1}}),
         1,
         {"script1", "ilvena_fix/new_script"},
         "ilvena_fix/new_script"},
        {"Ilvena, disc 2", Settings({{Ilvena, 1}}), 2, {"bug_fix2"}, "bug_fix2"},
        // Neighbouring sets of the order, two at a time: the later one gives the shared record.
        {"portraits then enemies",
         Settings({{Portraits, 1}, {Enemies, 1}}),
         1,
         {"bug_fix1", "portraits", "Monsters"},
         "Monsters"},
        {"enemies then music",
         Settings({{Enemies, 1}, {Music, 1}}),
         1,
         {"bug_fix1", "Monsters", "music_1"},
         "music_1"},
        {"music then arena",
         Settings({{Music, 1}, {Arena, 1}}),
         1,
         {"bug_fix1", "music_1", "filesbasic"},
         "filesbasic"},
        {"arena then title screen",
         Settings({{Arena, 1}, {Title, 1}}),
         1,
         {"bug_fix1", "filesbasic", "title_screen"},
         "title_screen"},
        {"title screen then Vexta",
         Settings({{Title, 1}, {Vexta, 1}}),
         1,
         {"bug_fix1", "title_screen", "vexta_gl/default"},
         "vexta_gl/default"},
        {"all but story mode",
         Settings({{Script, 1},
                   {Portraits, 2},
                   {Vexta, 1},
                   {Ilvena, 1},
                   {Music, 1},
                   {Title, 1},
                   {Party, 1},
                   {Enemies, 1},
                   {Arena, 2}}),
         1,
         {"Script_items", "resized_portraits", "monsters_both", "filesexpert_script", "title_screen",
          "vexta_gl/resized", "ilvena_fix/new_script"},
         "ilvena_fix/new_script"},
    };
    for (const FCase& c : cases)
    {
        const std::vector<FModFile> files = ListGildedLedgerFiles(build, c.Settings, c.Disc);
        FSets sets;
        std::string sharedSet;
        // Strictly rising numbers mean the list is sorted and holds each record once. Starting at
        // 1 also lets an empty list through without an out-of-range index.
        for (std::size_t i = 1; i < files.size(); ++i)
            EXPECT_LT(files[i - 1].RecordNumber, files[i].RecordNumber) << c.Name;
        for (const FModFile& file : files)
        {
            // Turns a record number back into a place in AllSets: 1018 gives 18, which is music_1.
            // Numbers outside 1000 to 1028 belong to no set here and are passed over.
            const std::int32_t own = file.RecordNumber - OwnRecordBase;
            if (own >= 0 && own < static_cast<std::int32_t>(AllSets.size()))
            {
                // An own record must also come from its own set's folder, not merely carry its
                // number.
                EXPECT_EQ(full.SetOf(file), AllSets[static_cast<std::size_t>(own)]) << c.Name;
                sets.insert(full.SetOf(file));
            }
            if (file.RecordNumber == SharedRecord)
                sharedSet = full.SetOf(file);
        }
        EXPECT_EQ(sets, c.Sets) << c.Name;
        // If record 100 were missing altogether, the name would stay empty and fail here.
        EXPECT_EQ(sharedSet, c.SharedSet) << c.Name;
    }
}

TEST(ListGildedLedgerFiles, LeavesOutSetsWhoseFilesAreUnknownAndListsNothingWhenOff)
{
    FFullBuild full;
    FGildedLedgerBuild build = full.Read();
    const FGildedLedgerSettings everything = Settings({{Script, 1},
                                                       {Portraits, 2},
                                                       {Vexta, 1},
                                                       {Ilvena, 1},
                                                       {Music, 1},
                                                       {Title, 1},
                                                       {Party, 1},
                                                       {Enemies, 1},
                                                       {Arena, 1}});
    // Differs from the full settings in the first byte alone, so that byte by itself must empty
    // the list.
    FGildedLedgerSettings off = everything;
    off[Use] = 0;
    EXPECT_TRUE(ListGildedLedgerFiles(build, off, 1).empty());
    // Disc 3 doesn't exist, so even the full settings give nothing.
    EXPECT_TRUE(ListGildedLedgerFiles(build, everything, 3).empty());

    // The flags are cleared by hand while the files stay as they were, so the listing has to go by
    // the flags.
    build.PartyKnown = false;
    build.EnemiesKnown = false;
    // Only the basic arena without the script is unknown, and the script is on.
    build.ArenaKnown = {true, false, true, true};
    std::set<std::string> sets;
    for (const FModFile& file : ListGildedLedgerFiles(build, everything, 1))
        sets.insert(full.SetOf(file));
    // With the party unknown, the script falls back to script1 instead of the joint Script_items.
    // The enemies and the basic arena are left out, music adds no set beside the script, and the
    // sets that need no flag remain.
    EXPECT_EQ(sets, (std::set<std::string>{"script1", "resized_portraits", "title_screen", "vexta_gl/resized",
                                           "ilvena_fix/new_script"}));
}

TEST(ListGildedLedgerFiles, TakesNoSetFolderReachedThroughALink)
{
    FFullBuild full;
    // The build is read while the folders are still real. The links come afterwards, so the
    // listing itself must look at each folder.
    const FGildedLedgerBuild build = full.Read();
    const fs::path elsewhere = full.Temp / "elsewhere";
    fs::create_directory(elsewhere);
    // A rename moves a folder together with its files, so the link made next leads to a complete
    // set. It can be refused only for being a link.
    fs::rename(full.GameFiles / "title_screen", elsewhere / "title_screen");
    fs::create_directory_symlink(elsewhere / "title_screen", full.GameFiles / "title_screen");
    // Here the link is the parent: vexta_gl/default behind it is a real directory. Looking only at
    // the last element of the path would accept it, so the parent has to be checked as well.
    fs::rename(full.GameFiles / "vexta_gl", elsewhere / "vexta_gl");
    fs::create_directory_symlink(elsewhere / "vexta_gl", full.GameFiles / "vexta_gl");

    std::set<std::string> sets;
    for (const FModFile& file : ListGildedLedgerFiles(build, Settings({{Title, 1}, {Vexta, 1}}), 1))
        sets.insert(full.SetOf(file));
    EXPECT_EQ(sets, (std::set<std::string>{"bug_fix1"}));
}

TEST(ListGildedLedgerFiles, MusicWithTheScriptOnlyPlacesScriptSections)
{
    FFullBuild full;
    const FGildedLedgerBuild build = full.Read();
    const auto files = ListGildedLedgerFiles(build, Settings({{Script, 1}, {Music, 1}}), 1);
    const auto byRecord = ByRecord(files);
    // Asserted first because at() throws for a record that isn't there.
    ASSERT_TRUE(byRecord.contains(SharedRecord));
    EXPECT_EQ(full.SetOf(byRecord.at(SharedRecord)), "script1");
    // Record 100 still comes from script1, and the section is attached to it by its own path, so
    // one entry names two files.
    EXPECT_EQ(byRecord.at(SharedRecord).ScriptsPath, full.GameFiles / "music_subfiles" / "0100_5");
    // The music set's own records are not added, though a section is there for one of them.
    EXPECT_FALSE(byRecord.contains(1500));
    // 1000 + 18 is the own record of music_1, so this shows that the set wasn't added.
    EXPECT_FALSE(byRecord.contains(OwnRecordBase + 18));
    for (const FModFile& file : files)
    {
        if (file.RecordNumber != SharedRecord)
        {
            EXPECT_TRUE(file.ScriptsPath.empty()) << file.RecordNumber;
        }
    }

    // Without the script the music set is added whole and takes no sections; with it, a section that is
    // a link is not taken.
    const auto plainMusic = ByRecord(ListGildedLedgerFiles(build, Settings({{Music, 1}}), 1));
    ASSERT_TRUE(plainMusic.contains(1500));
    // This record now comes from music_1, the last set added, and needs no section although the
    // file 0100_5 exists.
    EXPECT_TRUE(plainMusic.at(SharedRecord).ScriptsPath.empty());
    const fs::path section = full.GameFiles / "music_subfiles" / "0100_5";
    fs::remove(section);
    // The link leads to a real section file in the same folder, so it can be refused only for
    // being a link.
    fs::create_symlink(full.GameFiles / "music_subfiles" / "1500_5", section);
    // The build isn't read again, so the section files are looked up when the list is made.
    const auto linked = ByRecord(ListGildedLedgerFiles(build, Settings({{Script, 1}, {Music, 1}}), 1));
    EXPECT_TRUE(linked.at(SharedRecord).ScriptsPath.empty());
}

TEST(ListGildedLedgerFiles, KeepsTheDialogueWindowsOnlyWithTheKnownMarker)
{
    FFullBuild full;
    // These two sets get a record 3088 but no 3087. When 3088 is missing from their lists below,
    // the reason is the absent marker and not an absent file.
    full.Write("bug_fix1", 3088);
    full.Write("Script_items", 3088);
    const FGildedLedgerBuild build = full.Read();
    // The copy keeps DialogueWindowsKnown as it was read and changes the digest alone. The windows
    // must still be dropped, so the listing has to compare the chosen record 3087 itself rather
    // than trust the flag.
    FGildedLedgerBuild otherMarker = build;
    otherMarker.Digests.DialogueMarker = DigestOf(ToBytes("another marker"));
    struct FCase
    {
        const char* Name;
        const FGildedLedgerBuild* Build;
        FGildedLedgerSettings Settings;
        int Disc;
        bool Windows;
    };
    // On disc 2 the marker comes from script2, whose record 3087 has the same bytes as script1's.
    // The last two cases choose sets without a 3087: bug_fix1 and Script_items.
    const FCase cases[] = {
        {"script", &build, Settings({{Script, 1}}), 1, true},
        {"script, disc 2", &build, Settings({{Script, 1}}), 2, true},
        {"script with another marker", &otherMarker, Settings({{Script, 1}}), 1, false},
        {"no record 3087 chosen", &build, Settings({}), 1, false},
        {"party with script lacks 3087", &build, Settings({{Script, 1}, {Party, 1}}), 1, false},
    };
    for (const FCase& c : cases)
    {
        const std::vector<FModFile> files = ListGildedLedgerFiles(*c.Build, c.Settings, c.Disc);
        const auto byRecord = ByRecord(files);
        EXPECT_EQ(byRecord.contains(3088), c.Windows) << c.Name;
        // The marker itself is never passed on.
        EXPECT_FALSE(byRecord.contains(3087)) << c.Name;
        // The first option byte has to agree with the list: 1 exactly when record 3088 was passed
        // on.
        EXPECT_EQ(GildedLedgerFeatures(*c.Build, files, c.Settings)[0], c.Windows ? 1 : 0) << c.Name;
    }
}

TEST(ListGildedLedgerFiles, HoldsBackTheRecordsTheBuildMayNotReplace)
{
    FFullBuild full;
    const std::vector<std::int32_t> heldBack = {19,   21,   22,   35,   36,   37,   40,   591,
                                                595,  2143, 2596, 2600, 2604, 2606, 2611, 2615,
                                                3087, 3381, 3384, 3387, 3957, 3960};
    // Many of these are direct neighbours of a held-back number, such as 18, 20 and 23 around 19,
    // 21 and 22, so a range that is one too wide or too narrow fails.
    const std::vector<std::int32_t> passed = {18,   20,   23,   34,   41,   590,  592,  594,
                                              596,  2142, 2144, 2595, 2605, 2607, 2610, 2612,
                                              2614, 2616, 3380, 3388, 3956, 3961};
    // Plain settings on disc 1 choose bug_fix1 and nothing else, so a missing record was held back
    // and not replaced by another set. Record 35 is among them because its bytes here match none
    // of the accepted digests.
    for (const std::int32_t record : heldBack)
        full.Write("bug_fix1", record);
    for (const std::int32_t record : passed)
        full.Write("bug_fix1", record);
    const auto byRecord = ByRecord(ListGildedLedgerFiles(full.Read(), Settings({}), 1));
    for (const std::int32_t record : heldBack)
        EXPECT_FALSE(byRecord.contains(record)) << record;
    for (const std::int32_t record : passed)
        EXPECT_TRUE(byRecord.contains(record)) << record;

    // The arena sets leave out their records 2,617 to 2,768.
    const auto arena = ByRecord(ListGildedLedgerFiles(full.Read(), Settings({{Arena, 1}}), 1));
    for (const auto& [record, present] :
         std::vector<std::pair<std::int32_t, bool>>{{2616, true}, {2617, false}, {2768, false}, {2769, true}})
    {
        EXPECT_EQ(arena.contains(record), present) << record;
        if (present)
        {
            // bug_fix1 holds a record 2616 as well by now, so for that number this also shows that
            // the arena set, added later, replaces it.
            EXPECT_EQ(full.SetOf(arena.at(record)), "filesbasic") << record;
        }
    }
}

TEST(ListGildedLedgerFiles, PassesRecord35OnlyWithOneOfItsFiveDigests)
{
    FFullBuild full;
    // These bytes match none of the digests taken so far, so record 35 of this set passes only
    // once a digest is set to them.
    const FBytes record35 = full.Write("title_screen", 35);
    // Record 36 is held back whatever the digests say, so the loop can show that a known digest
    // lets record 35 through and nothing else.
    full.Write("title_screen", 36);
    const FGildedLedgerBuild read = full.Read();
    const std::string known = DigestOf(record35);
    // Pointers to members let the loop set one digest field at a time by its place in the array.
    std::string FGildedLedgerDigests::*const fields[] = {
        &FGildedLedgerDigests::ArenaBasic,    &FGildedLedgerDigests::ArenaBasicScript,
        &FGildedLedgerDigests::ArenaExpert,   &FGildedLedgerDigests::ArenaExpertScript,
        &FGildedLedgerDigests::Record35Other,
    };
    for (std::size_t i = 0; i < std::size(fields); ++i)
    {
        // A fresh copy in each round, so that exactly one field differs from the build as read.
        FGildedLedgerBuild build = read;
        build.Digests.*fields[i] = known;
        const auto byRecord = ByRecord(ListGildedLedgerFiles(build, Settings({{Title, 1}}), 1));
        EXPECT_TRUE(byRecord.contains(35)) << i;
        EXPECT_FALSE(byRecord.contains(36)) << i;
    }
    // None of the five, the party's and enemies' digests do not count.
    FGildedLedgerBuild build = read;
    // Three digests that are known for other files. Setting them to this file's digest must not
    // let record 35 through.
    build.Digests.PartyFirst = known;
    build.Digests.Enemies = known;
    build.Digests.DialogueMarker = known;
    EXPECT_FALSE(ByRecord(ListGildedLedgerFiles(build, Settings({{Title, 1}}), 1)).contains(35));

    // The arena set's own record 35 matches its digest and passes.
    const auto arena = ByRecord(ListGildedLedgerFiles(read, Settings({{Arena, 2}}), 1));
    // The digests are unchanged here: filesexpert's own record 35 matches the one taken for it
    // when the fixture was made.
    ASSERT_TRUE(arena.contains(35));
    EXPECT_EQ(full.SetOf(arena.at(35)), "filesexpert");
}

TEST(GildedLedgerFeatures, GivesTheThreeOptionBytes)
{
    FFullBuild full;
    FGildedLedgerBuild build = full.Read();
    FGildedLedgerBuild noBasicScript = build;
    // Flag 1 stands for the basic arena with the script, the combination asked for in the case
    // that uses this build.
    noBasicScript.ArenaKnown[1] = false;
    struct FCase
    {
        const char* Name;
        const FGildedLedgerBuild* Build;
        FGildedLedgerSettings Settings;
        FModFileMap::FOptionBytes Bytes;
    };
    FGildedLedgerSettings allButUse = Settings({{Script, 1}, {Party, 1}, {Arena, 2}});
    allButUse[Use] = 0;
    // The bytes are, in order: dialogue windows, party, arena mode. The third gives the mode
    // itself, so expert is 2, and it falls to 0 when the arena's flag is off. Story mode clears
    // the party and arena bytes but leaves the windows, which come from the script set.
    const FCase cases[] = {
        {"plain", &build, Settings({}), {0, 0, 0}},
        {"script", &build, Settings({{Script, 1}}), {1, 0, 0}},
        {"party", &build, Settings({{Party, 1}}), {0, 1, 0}},
        {"party, arena basic", &build, Settings({{Party, 1}, {Arena, 1}}), {0, 1, 1}},
        {"script, arena expert", &build, Settings({{Script, 1}, {Arena, 2}}), {1, 0, 2}},
        {"arena basic with script unknown", &noBasicScript, Settings({{Script, 1}, {Arena, 1}}), {1, 0, 0}},
        {"story mode", &build, Settings({{Script, 1}, {Party, 1}, {Arena, 2}, {Story, 1}}), {1, 0, 0}},
        {"off", &build, allButUse, {0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        const std::vector<FModFile> files = ListGildedLedgerFiles(*c.Build, c.Settings, 1);
        EXPECT_EQ(GildedLedgerFeatures(*c.Build, files, c.Settings), c.Bytes) << c.Name;
    }
    // The bytes follow the files given, and are all 0 with the build off whatever the files.
    FModFile windows;
    // One bare record 3088, with the script setting off, gives 1: the first byte comes from the
    // list and not from the setting.
    windows.RecordNumber = 3088;
    EXPECT_EQ(GildedLedgerFeatures(build, std::vector<FModFile>{windows}, Settings({}))[0], 1);
    EXPECT_EQ(GildedLedgerFeatures(build, std::vector<FModFile>{windows}, allButUse),
              (FModFileMap::FOptionBytes{0, 0, 0}));
}

TEST(GildedLedgerArena, KnowsEachModeAndScriptChoiceFromItsFlag)
{
    FGildedLedgerBuild build;
    for (std::size_t known = 0; known < 4; ++known)
    {
        // Cleared in each round, so that just one of the four flags is on.
        build.ArenaKnown = {};
        build.ArenaKnown[known] = true;
        // The flag's place is twice the mode less one, plus one with the script: the basic mode
        // alone is 0, expert with script is 2 + 1 = 3.
        EXPECT_EQ(GildedLedgerArenaKnown(build, 1, false), known == 0) << known;
        EXPECT_EQ(GildedLedgerArenaKnown(build, 1, true), known == 1) << known;
        EXPECT_EQ(GildedLedgerArenaKnown(build, 2, false), known == 2) << known;
        EXPECT_EQ(GildedLedgerArenaKnown(build, 2, true), known == 3) << known;
        EXPECT_FALSE(GildedLedgerArenaKnown(build, 0, false));
        // Mode 3 would lie beyond the four flags and must be refused. The odd and even rounds try
        // it with and without the script.
        EXPECT_FALSE(GildedLedgerArenaKnown(build, 3, known % 2 == 1));
    }
}

// Subtitle data: one line of 32 x 2 pixels per subtitle file, an entry per file.
struct FSubtitleBuild
{
    FTempFolder Temp;
    // Built from Temp, so it has to be declared after it. The skeleton is on disk before the
    // constructor's body runs.
    fs::path GameFiles = WriteGildedLedgerSkeleton(Temp / "GildedLedger");
    FSubtitleFile File;
    FMovieTableCatalogue Catalogue;

    FSubtitleBuild()
    {
        FSubtitlePalette palette{};
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = {static_cast<std::uint8_t>(i * 16), 0x20, 0x40, 128};
        FSubtitleLine line;
        line.Width = 32;
        line.Height = 2;
        line.GapBefore = 8;
        // 32 x 2 pixels need 64 indices, one for each pixel; they run from 0 to 15 and start over.
        for (int i = 0; i < 64; ++i)
            line.Indices.push_back(static_cast<std::uint8_t>(i % 16));
        // The span only points at the local line, which lives until the call has returned.
        File = WriteSubtitleFile(palette, std::span<const FSubtitleLine>(&line, 1));
    }

    FSubtitleEntrySpec Entry(std::uint32_t movieNumberPlusOne, std::uint32_t fileNumber) const
    {
        FSubtitleEntrySpec entry;
        entry.MovieNumberPlusOne = movieNumberPlusOne;
        entry.FileNumber = fileNumber;
        // The cue refers to the line by its offset in the written file, so File must be complete
        // before an entry is made; the constructor sees to that.
        entry.Cues.push_back(FSubtitleCueRecord{.FileOffset = File.Offsets.at(0),
                                                .HeightWord = 2 * 8,
                                                .TopWord = 48 * 200,
                                                .FirstColumn = 4,
                                                .EndColumn = 6,
                                                .StartFrame = 5,
                                                .EndFrame = 50});
        return entry;
    }

    // The executable of a disc with entries for subtitle records 100 (movie 2) and 101 (movie 7).
    FBytes WriteExecutable(int disc, const std::string& name = "GLDX_001.01")
    {
        const FBytes executable = MakeSubtitleExecutable({Entry(3, 1), Entry(8, 2)}, 100);
        // Makes this executable's movie table the known one. A case that wants an unknown table
        // must therefore change the digest after this call.
        Catalogue.Digest = MovieTableDigestOf(executable);
        Temp.Write("GildedLedger/gamefiles/sub_executable/disc" + std::to_string(disc) + "/" + name,
                   executable);
        return executable;
    }

    fs::path WriteSubtitles(int disc, std::int32_t record)
    {
        // The same bytes go to each record, so tests tell the files apart by path and not by
        // content.
        return WriteRecordFile(GameFiles, "fmv" + std::to_string(disc), record, File.Bytes);
    }
};

TEST(ReadGildedLedgerSubtitles, MapsEachEntryToItsDiscsFile)
{
    for (const int disc : {1, 2})
    {
        FSubtitleBuild fixture;
        const FBytes executable = fixture.WriteExecutable(disc);
        // Disc 2's files are numbered 5 higher than its entries say: the entry for 100 is read
        // from file 0105.
        const std::int32_t shift = disc == 2 ? 5 : 0;
        const fs::path first = fixture.WriteSubtitles(disc, 100 + shift);
        const fs::path second = fixture.WriteSubtitles(disc, 101 + shift);
        // On disc 2 the file numbered as on disc 1 is not the one taken.
        if (disc == 2)
            fixture.WriteSubtitles(disc, 100);

        const std::optional<FGildedLedgerSubtitles> subtitles =
            ReadGildedLedgerSubtitles(fixture.GameFiles, disc, fixture.Catalogue);
        ASSERT_TRUE(subtitles.has_value()) << disc;
        // The same bytes are parsed here directly, so the entries read from the folder can be
        // compared with those of the executable itself.
        const FBootExecutable parsed = ParsePsxExecutable(executable).Value();
        EXPECT_EQ(subtitles->Entries, ReadMovieSubtitles(parsed));
        ASSERT_EQ(subtitles->Entries.size(), 2u);
        EXPECT_EQ(subtitles->Entries[0].FileIndexNumber, 100u);
        // The keys are the entries' own numbers, without the shift: on disc 2, key 100 leads to
        // file 0105.
        const std::map<std::uint64_t, fs::path> files = {{100, first}, {101, second}};
        EXPECT_EQ(subtitles->Files, files) << disc;

        // Read with the build, for its own disc only.
        const std::optional<FGildedLedgerBuild> build =
            ReadGildedLedgerBuild(fixture.Temp / "GildedLedger", {}, fixture.Catalogue);
        ASSERT_TRUE(build.has_value());
        // The place is the disc's number less one. 2 - disc below is the other place: 1 for disc 1
        // and 0 for disc 2.
        EXPECT_EQ(build->DiscSubtitles[static_cast<std::size_t>(disc - 1)].has_value(), true) << disc;
        EXPECT_EQ(build->DiscSubtitles[static_cast<std::size_t>(2 - disc)].has_value(), false) << disc;
    }
}

TEST(ReadGildedLedgerSubtitles, GivesNoDataForAnIncompleteOrUnknownDisc)
{
    struct FCase
    {
        const char* Name;
        int Disc;
        void (*Change)(FSubtitleBuild& fixture);
    };
    // One missing or linked file is enough to lose the whole disc's subtitles, not just that
    // entry. The two catalogue cases have their files complete, so only the digest can cause the
    // refusal.
    const FCase cases[] = {
        {"disc 2 file numbered as on disc 1", 2,
         [](FSubtitleBuild& f)
         {
             f.WriteSubtitles(2, 100);
             f.WriteSubtitles(2, 101);
         }},
        {"one entry's file missing", 1, [](FSubtitleBuild& f) { f.WriteSubtitles(1, 100); }},
        {"disc 2, one entry's file missing", 2, [](FSubtitleBuild& f) { f.WriteSubtitles(2, 106); }},
        {"unknown movie table", 1,
         [](FSubtitleBuild& f)
         {
             f.WriteSubtitles(1, 100);
             f.WriteSubtitles(1, 101);
             f.Catalogue.Digest = DigestOf(ToBytes("another table"));
         }},
        {"empty catalogue", 1,
         [](FSubtitleBuild& f)
         {
             f.WriteSubtitles(1, 100);
             f.WriteSubtitles(1, 101);
             f.Catalogue.Digest.clear();
         }},
        {"subtitle file a link", 1,
         [](FSubtitleBuild& f)
         {
             f.WriteSubtitles(1, 100);
             // The link leads to a valid subtitle file, so it is refused for being a link and not
             // for what it holds.
             fs::create_symlink(f.WriteSubtitles(1, 100), f.GameFiles / "fmv1" / "0101");
         }},
    };
    for (const FCase& c : cases)
    {
        FSubtitleBuild fixture;
        // Must come before the change, because it sets the catalogue's digest, which two of the
        // cases then overwrite.
        fixture.WriteExecutable(c.Disc);
        c.Change(fixture);
        EXPECT_FALSE(ReadGildedLedgerSubtitles(fixture.GameFiles, c.Disc, fixture.Catalogue).has_value())
            << c.Name;
    }

    // No executable, one that is no PS-X executable, one reached through a link, one without entries, and
    // a disc number of neither disc.
    FSubtitleBuild fixture;
    fixture.WriteSubtitles(1, 100);
    fixture.WriteSubtitles(1, 101);
    EXPECT_FALSE(ReadGildedLedgerSubtitles(fixture.GameFiles, 1, fixture.Catalogue).has_value());
    fixture.WriteExecutable(1);
    // The counter-check: with the executable added, the same files are accepted. Each refusal
    // below therefore comes from the one thing changed after it.
    ASSERT_TRUE(ReadGildedLedgerSubtitles(fixture.GameFiles, 1, fixture.Catalogue).has_value());
    EXPECT_FALSE(ReadGildedLedgerSubtitles(fixture.GameFiles, 3, fixture.Catalogue).has_value());

    const fs::path folder = fixture.GameFiles / "sub_executable" / "disc1";
    fs::rename(folder / "GLDX_001.01", fixture.Temp / "outside.exe");
    // The link leads to the very executable that was accepted a moment ago.
    fs::create_symlink(fixture.Temp / "outside.exe", folder / "GLDX_001.01");
    EXPECT_FALSE(ReadGildedLedgerSubtitles(fixture.GameFiles, 1, fixture.Catalogue).has_value());
    fs::remove(folder / "GLDX_001.01");

    fixture.Temp.WriteText("GildedLedger/gamefiles/sub_executable/disc1/GLDX_001.01", "not an executable");
    EXPECT_FALSE(ReadGildedLedgerSubtitles(fixture.GameFiles, 1, fixture.Catalogue).has_value());

    const FBytes empty = MakeSubtitleExecutable({}, 100);
    fixture.Temp.Write("GildedLedger/gamefiles/sub_executable/disc1/GLDX_001.01", empty);
    // An executable without entries has the same movie table digest, so the refusal below comes
    // from the missing entries and not from an unknown table.
    ASSERT_EQ(MovieTableDigestOf(empty), fixture.Catalogue.Digest);
    EXPECT_FALSE(ReadGildedLedgerSubtitles(fixture.GameFiles, 1, fixture.Catalogue).has_value());
}

TEST(LoadGildedLedgerMovieSubtitles, ParsesTheEntrysFileWithItsCues)
{
    FSubtitleBuild fixture;
    fixture.WriteExecutable(2);
    // On disc 2 the files 0105 and 0106 belong to the entries 100 and 101.
    fixture.WriteSubtitles(2, 105);
    const fs::path second = fixture.WriteSubtitles(2, 106);
    const std::optional<FGildedLedgerSubtitles> subtitles =
        ReadGildedLedgerSubtitles(fixture.GameFiles, 2, fixture.Catalogue);
    ASSERT_TRUE(subtitles.has_value());

    const FMovieSubtitleEntry& entry = subtitles->Entries.at(0);
    ASSERT_EQ(entry.Cues.size(), 1u);
    const TResult<FMovieSubtitleTrack> track = LoadGildedLedgerMovieSubtitles(*subtitles, entry);
    ASSERT_TRUE(track.HasValue()) << track.ErrorText();
    // The cues come from the executable's entry and the images from the subtitle file; the track
    // brings the two together.
    EXPECT_EQ(track->Cues, entry.Cues);
    ASSERT_EQ(track->Images.size(), 1u);
    EXPECT_EQ(track->Images[0]->Width, 32);
    EXPECT_EQ(track->Images[0]->Height, 2);

    // An entry the disc's map lacks, a file gone since, a file that is no longer regular.
    FMovieSubtitleEntry other = entry;
    other.MovieNumber = 12;
    // File 0105 exists on disk, but 105 isn't a key of the map, whose keys are 100 and 101. The
    // entry is looked up in the map, so the file must not be found.
    other.FileIndexNumber = 105;
    EXPECT_EQ(LoadGildedLedgerMovieSubtitles(*subtitles, other).ErrorText(),
              "Gilded Ledger Build's subtitles of movie 12 cannot be read");
    // The map still names the path after the file is gone, so loading has to cope with a file that
    // vanished since the build was read.
    fs::remove(second);
    EXPECT_EQ(LoadGildedLedgerMovieSubtitles(*subtitles, subtitles->Entries.at(1)).ErrorText(),
              "Gilded Ledger Build's subtitles of movie 7 cannot be read");
    // The target is the other entry's valid file, so following the link would give a track; it has
    // to give the same error as a missing file.
    fs::create_symlink(subtitles->Files.at(100), second);
    EXPECT_EQ(LoadGildedLedgerMovieSubtitles(*subtitles, subtitles->Entries.at(1)).ErrorText(),
              "Gilded Ledger Build's subtitles of movie 7 cannot be read");

    // A file that is there but does not hold the lines gives the parser's error.
    fs::remove(second);
    fixture.Temp.WriteText("GildedLedger/gamefiles/fmv2/0106", "short");
    const TResult<FMovieSubtitleTrack> broken =
        LoadGildedLedgerMovieSubtitles(*subtitles, subtitles->Entries.at(1));
    ASSERT_TRUE(broken.HasError());
    // The parser's own text comes through unchanged, without the movie's number, so a damaged file
    // can be told from one that can't be read.
    EXPECT_EQ(broken.ErrorText(), "a movie's subtitle file is too short for its colours");
}

} // namespace
} // namespace Varnoth
