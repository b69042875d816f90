// The Mods folder: the "mod.txt" lines, the list of Disc 2 expansions with the links and odd files a
// player's folder may hold, and the fan patches put into the found discs run after run.

#include "core/assets/ModsFolder.h"

#include "core/disc/Iso9660.h"
#include "tests/support/assets/GildedLedgerWriter.h"
#include "tests/support/assets/XptWriter.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/DiscImageBuilder.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/disc/RecognisedDiscs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;
namespace fs = std::filesystem;

// Each case parses one text and compares all the fields at once, so a value that ends up under the
// wrong key fails as well. The label is printed on failure, since the texts themselves hold
// unprintable characters.
TEST(ModInfoText, KeysValuesAndLineEnds)
{
    struct FCase
    {
        const char* What;
        std::string Text;
        FModInfoText Expected;
    };
    // A key counts only when a blank, a tab or the line's end follows it, which is why "named
    // Nope" and "name=Nope" are ignored. A later line replaces an earlier one even with an empty
    // value. Blanks and tabs are trimmed from a value but carriage returns are not: of "A\r\r" one
    // is dropped as part of the line end and "A\r" remains.
    const FCase cases[] = {
        {"plain", "name Sunken Archive\nauthor Mira\nversion 1.2\n", {"Sunken Archive", "Mira", "1.2"}},
        {"byte-order mark and carriage returns",
         "\xEF\xBB\xBFname Sunken Archive\r\nauthor Mira\r\nversion 1.2\r\n",
         {"Sunken Archive", "Mira", "1.2"}},
        {"no final line feed", "version 3", {"", "", "3"}},
        {"tabs and blanks around key and value",
         " \tname\t \tTwo  words \t\nauthor\tMira\t",
         {"Two  words", "Mira", ""}},
        {"a later line wins", "name First\nname Second\nauthor A\nauthor B", {"Second", "B", ""}},
        {"a key alone is an empty value", "name Kept\nname\nauthor  \t ", {"", "", ""}},
        {"keys are case-sensitive", "Name Capital\nNAME Upper\nauthor Mira", {"", "Mira", ""}},
        {"other lines ignored", "# name Comment\nnamed Nope\nname=Nope\n\n\nname Yes", {"Yes", "", ""}},
        {"a mark only at the start counts", "name \xEF\xBB\xBFInner", {"\xEF\xBB\xBFInner", "", ""}},
        {"only one carriage return is dropped", "name A\r\r\nauthor B\r", {"A\r", "B", ""}},
        {"a lone carriage return is no line end", "name A\rauthor B", {"A\rauthor B", "", ""}},
        {"empty", "", {}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseModInfo(c.Text), c.Expected) << c.What;
}

// A Mods folder of expansion folders, each made with a "disc2" folder unless asked otherwise.
class ModsFolderScan : public ::testing::Test
{
  protected:
    // Temp has to be declared before Mods, because members are initialised in this order and Mods
    // is built from it. The Mods folder itself is not created here, so a test can start without
    // one.
    FTempFolder Temp;
    fs::path Mods = Temp / "Mods";

    // Also creates the Mods folder when it is not there yet. The returned path lets a caller add
    // something to the new folder in the same expression.
    fs::path AddExpansion(const std::string& folder)
    {
        fs::create_directories(Mods / folder / "disc2");
        return Mods / folder;
    }

    // Each expansion as one line of its fields, so that a failure shows them.
    static std::vector<std::string> Lines(const std::vector<FModInfo>& mods)
    {
        std::vector<std::string> lines;
        for (const FModInfo& mod : mods)
            lines.push_back(mod.Folder + " | " + mod.Disc2Folder.string() + " | " + mod.Name + " | " +
                            mod.Author + " | " + mod.Version);
        return lines;
    }

    std::vector<std::string> Scan() const { return Lines(ScanModsFolder(Mods)); }

    // Builds the expected line through the same Lines() as the scan, so both sides share one
    // format. The folder and the shown name are separate arguments because the name may come from
    // "mod.txt".
    std::string Expected(const std::string& folder, std::string name, std::string author = {},
                         std::string version = {}) const
    {
        return Lines({FModInfo{folder, Mods / folder / "disc2", std::move(name), std::move(author),
                               std::move(version)}})
            .front();
    }
};

TEST_F(ModsFolderScan, AMissingModsFolderListsNothing)
{
    EXPECT_TRUE(ScanModsFolder(Mods).empty());
    // A file in the folder's place must give an empty list too, not an exception.
    Temp.WriteText("Mods", "a file where the folder should be");
    EXPECT_TRUE(ScanModsFolder(Mods).empty());
}

TEST_F(ModsFolderScan, ModInfoGivesTheValuesElseTheFolderName)
{
    // "name Bounded" with its line feed is 13 bytes, so the filler brings the text to exactly
    // MaxModInfoBytes. The filler is a single line without a known key and is ignored by the
    // parser.
    const std::string bounded = "name Bounded\n" + std::string(MaxModInfoBytes - 13, '#');
    // One byte more than the bound. The file is then not used at all, not even its first line, and
    // the expansion is listed under its folder name.
    const std::string tooLong = bounded + "\n";
    Temp.WriteText("elsewhere/mod.txt", "name Borrowed\nauthor Someone\n");

    AddExpansion("Plain");
    Temp.WriteText("Mods/Plain/mod.txt", "name Sunken Archive\nauthor Mira\nversion 1.2\n");
    AddExpansion("WindowsLines");
    Temp.WriteText("Mods/WindowsLines/mod.txt",
                   "\xEF\xBB\xBFname Sunken Archive\r\nauthor Mira\r\nversion 1.2\r\n");
    AddExpansion("NoModInfo");
    AddExpansion("EmptyModInfo");
    Temp.WriteText("Mods/EmptyModInfo/mod.txt", "");
    AddExpansion("NameAlone");
    Temp.WriteText("Mods/NameAlone/mod.txt", "name\nauthor Mira\n");
    AddExpansion("AtTheBound");
    Temp.WriteText("Mods/AtTheBound/mod.txt", bounded);
    AddExpansion("TooLong");
    Temp.WriteText("Mods/TooLong/mod.txt", tooLong);
    // The link leads to a readable file with the name Borrowed. Listing the folder name instead
    // shows that the link was not followed.
    fs::create_symlink(Temp / "elsewhere/mod.txt", AddExpansion("LinkedModInfo") / "mod.txt");
    fs::create_directories(AddExpansion("FolderModInfo") / "mod.txt" / "name x");

    // The list is ordered by folder and not by shown name: Plain stands between NoModInfo and
    // TooLong although it is shown as Sunken Archive. NameAlone shows that an empty name falls
    // back to the folder while the author from the same file is kept.
    EXPECT_EQ(Scan(), (std::vector<std::string>{
                          Expected("AtTheBound", "Bounded"),
                          Expected("EmptyModInfo", "EmptyModInfo"),
                          Expected("FolderModInfo", "FolderModInfo"),
                          Expected("LinkedModInfo", "LinkedModInfo"),
                          Expected("NameAlone", "NameAlone", "Mira"),
                          Expected("NoModInfo", "NoModInfo"),
                          Expected("Plain", "Sunken Archive", "Mira", "1.2"),
                          Expected("TooLong", "TooLong"),
                          Expected("WindowsLines", "Sunken Archive", "Mira", "1.2"),
                      }));
}

TEST_F(ModsFolderScan, OnlyRealFoldersWithARealDisc2FolderAreExpansions)
{
    // Of everything put into the folder only this one is listed. Each of the others fails in a
    // different way, so a check that went missing would add a recognisable line to the result.
    AddExpansion("Real");
    AddExpansion(".Hidden");
    fs::create_directories(Mods / "NoDisc2");
    Temp.WriteText("Mods/NoDisc2/mod.txt", "name Not an expansion\n");
    Temp.WriteText("Mods/Disc2File/disc2", "a file");
    fs::create_directories(Temp / "elsewhere" / "disc2");
    fs::create_directories(Mods / "LinkedDisc2");
    fs::create_directory_symlink(Temp / "elsewhere" / "disc2", Mods / "LinkedDisc2" / "disc2");
    // The folder behind this link holds a real "disc2", so it would count as an expansion if the
    // scan followed links. LinkedDisc2 is the reverse, a real folder with a linked "disc2".
    fs::create_directory_symlink(Temp / "elsewhere", Mods / "LinkedFolder");
    Temp.WriteText("Mods/stray.txt", "name Stray\n");
    WriteGildedLedgerSkeleton(Mods / "GildedLedger");

    EXPECT_EQ(Scan(), (std::vector<std::string>{Expected("Real", "Real")}));
}

TEST_F(ModsFolderScan, SortedByBytesSoCapitalsComeFirst)
{
    // Created out of order, so the result cannot come from the order of creation. The pairs that
    // differ only in case need a file system that keeps case apart.
    for (const char* folder : {"zeta", "Zeta", "alpha", "Alpha", "alpha beta", "\xC3\x89toile", "Beta"})
        AddExpansion(folder);

    std::vector<std::string> folders;
    for (const FModInfo& mod : ScanModsFolder(Mods))
        folders.push_back(mod.Folder);
    // Capitals have lower byte values than small letters, and a name comes before a longer one
    // that starts with it. The accented capital begins with byte 0xC3, above every ASCII letter,
    // so it goes last; comparing the bytes as signed values would put it first.
    EXPECT_EQ(folders, (std::vector<std::string>{"Alpha", "Beta", "Zeta", "alpha", "alpha beta", "zeta",
                                                 "\xC3\x89toile"}));
}

// --- The fan patches in the discs ---------------------------------------------------------------------

constexpr std::uint32_t XptEveryDisc1 = XptEveryVariant & ~XptDisc2;
// The full set of variant flags with the other disc's taken out, so an entry marked with it is
// meant for one disc only. This lets two entries share a record number.
constexpr std::uint32_t XptEveryDisc2 = XptEveryVariant & ~XptDisc1;

FBytes Text(std::string_view text)
{
    return ToBytes(text);
}

// Two USA discs of the fixture releases, opened as the system opens them, and a Mods folder where a test
// puts the fan build, the translation or both. Each disc's file 2 of directory 1 is the file the patches
// replace: record Record on disc 1, and the same record on disc 2 (numbered 5 higher as on disc 1).
class ModPatches : public ::testing::Test
{
  protected:
    FTempFolder Temp;
    fs::path Mods = Temp / "Mods";
    FFoundDiscs Discs;
    // Stays -1 until AddDisc has found the record. WriteFanBuild and WriteTranslation use it, so
    // they must run after SetUp.
    std::int32_t Record = -1;
    FGildedLedgerSettings FanBuildOn{1, 1};
    // The first value is the one that switches the translation on; {0, 0, 0, 1} leaves it off in a
    // test below. Settings given as {} switch a patch off.
    FTranslationSettings TranslationOn{1, 0, 0, 0};

    void SetUp() override
    {
        fs::create_directories(Mods);
        AddDisc(EDiscIdentity::UsaDisc1, MakeGameDisc(UsaDisc1Exe, UsaOne));
        AddDisc(EDiscIdentity::UsaDisc2, MakeGameDisc(UsaDisc2Exe, UsaTwo));
    }

    // Returns nothing because the ASSERT macros need a void function. A failed one leaves this
    // function only, and the caller goes on.
    void AddDisc(EDiscIdentity identity, const FGameDiscBuilder& builder)
    {
        TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
        ASSERT_TRUE(opened.HasValue()) << opened.ErrorText();
        const auto found =
            std::find(opened->Index.Records.begin(), opened->Index.Records.end(), builder.RecordOf(1, 2));
        ASSERT_NE(found, opened->Index.Records.end());
        // The record's position in the index is the number that the patches use for it. Each call
        // sets it again, so the disc added last decides.
        Record = static_cast<std::int32_t>(found - opened->Index.Records.begin());
        // Takes the place of any disc already held under this identity. The index must have been
        // searched by now, since the opened disc is moved away here.
        Discs.Discs[identity].Disc = std::make_unique<FIso9660>(std::move(opened->Disc));
    }

    // A disc without SYSTEM.CNF, so without a boot executable.
    void AddDiscWithoutExecutable(EDiscIdentity identity)
    {
        FIsoBuilder iso;
        iso.AddFile("README.TXT", Text("no game here"));
        TResult<FIso9660> disc = OpenMemoryDisc(iso.BuildUserData());
        ASSERT_TRUE(disc.HasValue()) << disc.ErrorText();
        Discs.Discs[identity].Disc = std::make_unique<FIso9660>(std::move(*disc));
    }

    // The identity must have been added before, as the pointer is used without a check.
    FIso9660& Disc(EDiscIdentity identity) { return *Discs.Find(identity); }

    void WriteFanBuild()
    {
        // Both sets of a disc get the same text, so the file reads the same whichever of them the
        // settings select.
        const fs::path gameFiles = WriteGildedLedgerSkeleton(Mods / "GildedLedger");
        for (const char* set : {"bug_fix1", "script1"})
            WriteRecordFile(gameFiles, set, Record, Text("fan build, disc 1"));
        // The patches number records as on disc 1, so the same file on disc 2 goes by a number 5
        // higher.
        for (const char* set : {"bug_fix2", "script2"})
            WriteRecordFile(gameFiles, set, Record + 5, Text("fan build, disc 2"));
    }

    // The record number is stored in 16 bits, so it must be found and not negative by the time it
    // gets here.
    static FXptEntrySpec Entry(std::int32_t record, std::uint32_t flags, FBytes data)
    {
        FXptEntrySpec entry;
        entry.RecordNumber = static_cast<std::uint16_t>(record);
        entry.Flags = flags;
        entry.Data = std::move(data);
        return entry;
    }

    // Without the executables the patch file can still be found and opened, but applying it fails.
    // One test uses that to provoke an error.
    void WriteTranslation(bool withExecutables = true)
    {
        FXptSpec spec;
        // Both executables go under number 22 and are told apart by their disc flags alone. They
        // are built from the same descriptions as the discs in SetUp, so they fit them.
        if (withExecutables)
        {
            spec.Entries.push_back(
                Entry(22, XptEveryDisc1, MakeGameDisc(UsaDisc1Exe, UsaOne).BuildExecutable()));
            spec.Entries.push_back(
                Entry(22, XptEveryDisc2, MakeGameDisc(UsaDisc2Exe, UsaTwo).BuildExecutable()));
        }
        spec.Entries.push_back(Entry(Record, XptEveryDisc1, Text("italiano, disco 1")));
        spec.Entries.push_back(Entry(Record + 5, XptEveryDisc2, Text("italiano, disco 2")));
        Temp.Write("Mods/Traduzione/patch.xpt", MakeXptBytes(spec));
    }

    FModPatches Find() const { return FindModPatches(Mods); }

    FOptionalError Apply(FModPatches& patches, const FGildedLedgerSettings& fanBuild,
                         const FTranslationSettings& translation)
    {
        return ApplyModPatches(Discs, patches.GildedLedger, patches.Translation, fanBuild, translation,
                               FixtureCatalogues());
    }

    // The first bytes of the disc's file 2 of directory 1 as the game reads it, or the error.
    std::string ReadPatchedFile(EDiscIdentity identity)
    {
        // Goes through the disc's ordinary reading of files, so a replacement shows only if the
        // disc really uses its map; looking at the map alone would not prove that.
        TResult<FBytes> bytes = Disc(identity).ReadFile(IndexedFilePath(1, 2));
        if (!bytes)
            return "error: " + std::string(bytes.ErrorText());
        // Shorter files are given whole. The patched texts have 17 characters, so comparing them
        // for equality also shows that the padding to a sector does not reach the reader.
        return std::string(bytes->begin(), bytes->begin() + std::min<std::ptrdiff_t>(bytes->size(), 40));
    }
};

// A map without replacements, to be recognised by its address. Each call makes a new object, so a
// test that wants to find the same one again has to keep the pointer.
std::shared_ptr<const IModFiles> Sentinel()
{
    return std::make_shared<const FModFileMap>(std::unordered_map<std::uint32_t, FModFile>{},
                                               FModFileMap::FOptionBytes{7, 7, 7});
}

// The replaced sectors and their record numbers and files, to compare the maps of two runs.
std::map<std::uint32_t, std::pair<std::int32_t, fs::path>>
Replacements(const std::shared_ptr<const IModFiles>& files)
{
    std::map<std::uint32_t, std::pair<std::int32_t, fs::path>> replacements;
    // The cast gives null both when no files are set and when they are of another type, and the
    // result is then empty. Callers check that it is not empty before comparing two runs, as two
    // empty results would be equal as well.
    const auto* map = dynamic_cast<const FModFileMap*>(files.get());
    if (map == nullptr)
        return replacements;
    for (const auto& [sector, file] : map->GetReplacements())
        replacements[sector] = {file.RecordNumber, file.FilePath};
    return replacements;
}

TEST_F(ModPatches, FindsBothPatchesOrNone)
{
    // An empty Mods folder and one that does not exist both mean that no patch was found, without
    // an error.
    FModPatches none = Find();
    EXPECT_FALSE(none.GildedLedger.has_value());
    EXPECT_FALSE(none.Translation.has_value());
    FModPatches missing = FindModPatches(Temp / "NoMods");
    EXPECT_FALSE(missing.GildedLedger.has_value());
    EXPECT_FALSE(missing.Translation.has_value());

    WriteFanBuild();
    WriteTranslation();
    FModPatches both = Find();
    ASSERT_TRUE(both.GildedLedger.has_value());
    EXPECT_EQ(both.GildedLedger->GameFilesFolder, Mods / "GildedLedger" / "gamefiles");
    EXPECT_EQ(both.GildedLedger->VersionText, "1.0");
    ASSERT_TRUE(both.Translation.has_value());
    EXPECT_EQ(both.Translation->XptPath, Mods / "Traduzione" / "patch.xpt");
}

TEST_F(ModPatches, EveryRunClearsWhatTheLastOneSet)
{
    const std::shared_ptr<const IModFiles> sentinel = Sentinel();
    for (const EDiscIdentity japanese : {EDiscIdentity::JpnDisc1, EDiscIdentity::JpnDisc2})
    {
        // Both Japanese discs are built from the same description, since only their identity
        // matters here. AddDisc sets Record anew, so the fan build written below takes its number
        // from them.
        AddDisc(japanese, MakeGameDisc(JpnDisc1Exe, JapanOne));
        Disc(japanese).SetModFiles(sentinel);
    }
    WriteFanBuild();
    FModPatches patches = Find();
    ASSERT_TRUE(patches.GildedLedger.has_value());

    ASSERT_EQ(Apply(patches, FanBuildOn, {}), std::nullopt);
    const auto first = Replacements(Disc(EDiscIdentity::UsaDisc1).GetModFiles());
    const auto firstDisc2 = Replacements(Disc(EDiscIdentity::UsaDisc2).GetModFiles());
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(firstDisc2.empty());

    // Runs again with the same patches object, which must still be usable after the first run. The
    // new maps are other objects, so their contents are compared and not their addresses.
    ASSERT_EQ(Apply(patches, FanBuildOn, {}), std::nullopt);
    EXPECT_EQ(Replacements(Disc(EDiscIdentity::UsaDisc1).GetModFiles()), first);
    EXPECT_EQ(Replacements(Disc(EDiscIdentity::UsaDisc2).GetModFiles()), firstDisc2);

    // The fan build switched off, then neither patch found: nothing is left on the discs.
    FModPatches none;
    // The first round has a patch that is switched off, the second has no patch at all. The second
    // also starts from discs that are already clear, which must do no harm.
    for (FModPatches* run : {&patches, &none})
    {
        ASSERT_EQ(Apply(*run, {}, {}), std::nullopt);
        EXPECT_EQ(Disc(EDiscIdentity::UsaDisc1).GetModFiles(), nullptr);
        EXPECT_EQ(Disc(EDiscIdentity::UsaDisc2).GetModFiles(), nullptr);
        // The file's own content is made of bytes 0x22, so this shows that the disc's own data is
        // read again. The maps being null means that they were removed, not replaced by empty
        // ones.
        EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc1), std::string(40, '\x22'));
    }
    EXPECT_EQ(Disc(EDiscIdentity::JpnDisc1).GetModFiles(), sentinel) << "the Japanese discs are left alone";
    EXPECT_EQ(Disc(EDiscIdentity::JpnDisc2).GetModFiles(), sentinel) << "the Japanese discs are left alone";
}

TEST_F(ModPatches, ARunClearsTheMoviePatchSetBefore)
{
    // The movie patch addresses raw sectors, so the disc is built and opened with whole raw
    // sectors here instead of user data only. It takes the place of the disc from SetUp.
    const FBytes image = MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors();
    constexpr std::uint32_t Sector = 20;
    constexpr std::size_t At = 100;
    ASSERT_GT(image.size(), std::size_t{Sector + 1} * CdRawSectorBytes);
    const std::uint8_t own = image[std::size_t{Sector} * CdRawSectorBytes + At];
    TResult<FIso9660> disc = OpenMemoryDisc(image, CdRawSectorBytes);
    ASSERT_TRUE(disc.HasValue()) << disc.ErrorText();
    Discs.Discs[EDiscIdentity::UsaDisc1].Disc = std::make_unique<FIso9660>(std::move(*disc));

    FPpfPatchSpec spec;
    // The patch changes one byte, 100 bytes into raw sector 20. Flipping all its bits gives a
    // value that differs from the original whatever that is, so the two can always be told apart.
    spec.Records = {
        {std::uint64_t{Sector} * CdRawSectorBytes + At, {static_cast<std::uint8_t>(own ^ 0xFF)}, {}}};
    TResult<std::shared_ptr<FPpfPatch>> patch = MakeMemoryPpfPatch(MakePpfPatchBytes(spec));
    ASSERT_TRUE(patch.HasValue()) << patch.ErrorText();
    Disc(EDiscIdentity::UsaDisc1).SetMoviePatch(*patch, Sector, Sector + 1);
    // Uses EXPECT and a fallback value because ASSERT cannot be used in a function that returns
    // something.
    const auto storedByte = [this]()
    {
        const TResult<FBytes> bytes = Disc(EDiscIdentity::UsaDisc1).ReadStoredSector(Sector);
        EXPECT_TRUE(bytes.HasValue()) << bytes.ErrorText();
        return bytes ? (*bytes)[At] : std::uint8_t{0};
    };
    // Makes sure the patch takes effect before the run. Without this, the last check would pass
    // even if the patch had never worked.
    ASSERT_EQ(storedByte(), own ^ 0xFF);

    // No patch is found and none is switched on, so the clearing cannot depend on there being
    // something new to apply.
    FModPatches none;
    ASSERT_EQ(Apply(none, {}, {}), std::nullopt);
    EXPECT_EQ(storedByte(), own);
}

TEST_F(ModPatches, NoFileIndexCatalogueMeansTheBuiltInOne)
{
    WriteFanBuild();
    FModPatches patches = Find();
    ASSERT_TRUE(patches.GildedLedger.has_value());
    FDiscCatalogues catalogues = FixtureCatalogues();
    // Only this catalogue is taken away; the others stay those of the fixtures. A null pointer is
    // a valid input and not an error, and both discs are patched as usual.
    catalogues.FileIndex = nullptr;

    ASSERT_EQ(ApplyModPatches(Discs, patches.GildedLedger, patches.Translation, FanBuildOn, {}, catalogues),
              std::nullopt);
    EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc1), "fan build, disc 1");
    EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc2), "fan build, disc 2");
}

TEST_F(ModPatches, WithBothOnOnlyTheTranslationApplies)
{
    WriteFanBuild();
    WriteTranslation();
    FModPatches patches = Find();
    ASSERT_TRUE(patches.GildedLedger.has_value());
    ASSERT_TRUE(patches.Translation.has_value());

    ASSERT_EQ(Apply(patches, FanBuildOn, TranslationOn), std::nullopt);
    EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc1), "italiano, disco 1");
    EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc2), "italiano, disco 2");
    const auto* map = dynamic_cast<const FModFileMap*>(Disc(EDiscIdentity::UsaDisc1).GetModFiles().get());
    ASSERT_NE(map, nullptr);
    // Looks at every replacement, not just the one file read above. A file from the fan build left
    // under another sector would otherwise go unnoticed, and a mix of the two patches is what must
    // not happen.
    for (const auto& [sector, file] : map->GetReplacements())
        EXPECT_EQ(file.FilePath, patches.Translation->XptPath) << "sector " << sector;
}

TEST_F(ModPatches, TheFanBuildAppliesWhenTheTranslationIsOff)
{
    WriteFanBuild();
    WriteTranslation();
    FModPatches patches = Find();
    ASSERT_TRUE(patches.Translation.has_value());

    // The last value of the translation's settings is set, but the first is 0 and that decides. A
    // found translation that is switched off must not hold back the fan build.
    ASSERT_EQ(Apply(patches, FanBuildOn, {0, 0, 0, 1}), std::nullopt);
    EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc1), "fan build, disc 1");
    EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc2), "fan build, disc 2");
}

TEST_F(ModPatches, ADiscWithoutExecutableStopsTheRun)
{
    // The first undub disc is the one that fails. The plain USA discs come before it in the run
    // and the second undub disc after it, so the discs show how far the run got.
    AddDiscWithoutExecutable(EDiscIdentity::UsaUndubDisc1);
    AddDisc(EDiscIdentity::UsaUndubDisc2, MakeGameDisc(UsaDisc2Exe, UsaTwo));
    const std::shared_ptr<const IModFiles> sentinel = Sentinel();
    Disc(EDiscIdentity::UsaUndubDisc1).SetModFiles(Sentinel());
    Disc(EDiscIdentity::UsaUndubDisc2).SetModFiles(sentinel);
    WriteFanBuild();
    FModPatches patches = Find();
    ASSERT_TRUE(patches.GildedLedger.has_value());

    const FOptionalError error = Apply(patches, FanBuildOn, {});
    EXPECT_TRUE(error.has_value());
    // Discs finished before the error keep their patches, as the run does not undo them.
    EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc1), "fan build, disc 1");
    EXPECT_EQ(ReadPatchedFile(EDiscIdentity::UsaDisc2), "fan build, disc 2");
    // This disc was cleared before its error arose, so nothing from an earlier run stays on it.
    // The one after it was never reached and still holds the very object set above.
    EXPECT_EQ(Disc(EDiscIdentity::UsaUndubDisc1).GetModFiles(), nullptr);
    EXPECT_EQ(Disc(EDiscIdentity::UsaUndubDisc2).GetModFiles(), sentinel);
}

TEST_F(ModPatches, ATranslationErrorStopsTheRun)
{
    const std::shared_ptr<const IModFiles> sentinel = Sentinel();
    Disc(EDiscIdentity::UsaDisc1).SetModFiles(Sentinel());
    Disc(EDiscIdentity::UsaDisc2).SetModFiles(sentinel);
    // Leaves out both executables, but the error names disc 1 because the run stops there.
    WriteTranslation(false);
    FModPatches patches = Find();
    ASSERT_TRUE(patches.Translation.has_value());

    EXPECT_EQ(Apply(patches, {}, TranslationOn).ErrorText(),
              "the Italian translation's patch has no executable for disc 1");
    // As with a disc that cannot be read, the failing disc has lost its old files and the next one
    // has not been touched.
    EXPECT_EQ(Disc(EDiscIdentity::UsaDisc1).GetModFiles(), nullptr);
    EXPECT_EQ(Disc(EDiscIdentity::UsaDisc2).GetModFiles(), sentinel);
}

} // namespace
} // namespace Varnoth
