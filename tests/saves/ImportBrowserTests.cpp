/*
 * Checks the folder browser behind a card-file picker: what it lists, where it opens, how it
 * moves, and how names are tested, sorted and shown. The disk tests build a real tree in a
 * temporary folder and compare the listed names in order. Choosing a file returns its path, while
 * choosing a folder returns nothing and changes the folder shown, so each expectation after a
 * Choose depends on the calls before it. An empty folder path stands for the drive list.
 */
#include "core/base/Path.h"
#include "core/saves/ImportBrowser.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
namespace fs = std::filesystem;

// Gives the display names in list order, so one comparison covers order, filtering and spelling at
// once.
std::vector<std::string> Names(const FImportBrowser& browser)
{
    std::vector<std::string> names;
    for (const FImportEntry& entry : browser.GetEntries())
        names.push_back(entry.Name);
    return names;
}

TEST(ImportBrowserTest, AFolderListsUpThenFoldersThenCardFiles)
{
    const Support::FTempFolder folder;
    (void)folder.WriteText("b.MCR", "");
    (void)folder.WriteText("A.gme", "");
    (void)folder.WriteText("notes.txt", "");
    (void)folder.WriteText(".hidden.mcr", "");
    (void)folder.WriteText("my_card.mcd", "");
    (void)folder.WriteText("Säve.psv", "");
    fs::create_directories(folder / "saves");
    fs::create_directories(folder / ".hidden");
    fs::create_directories(folder / "Zeta.mcr"); // a folder, whatever its name

    FImportBrowser browser(std::vector<fs::path>{});
    browser.List(folder.Path());
    // Sorting ignores case: by byte value Zeta.mcr would come before saves, as 'Z' is 0x5A and 's'
    // is 0x73. The text file is dropped for its extension, the hidden file and folder for their
    // leading dot.
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"..", "saves", "Zeta.mcr", "A.gme", "b.MCR",
                                                        "my card.mcd", "S?ve.psv"}));
    const std::vector<FImportEntry>& entries = browser.GetEntries();
    EXPECT_EQ(entries[0].Kind, EImportEntryKind::Up);
    EXPECT_EQ(entries[0].Path, folder.Path().parent_path());
    EXPECT_EQ(entries[1].Kind, EImportEntryKind::Folder);
    EXPECT_EQ(entries[3].Kind, EImportEntryKind::CardFile);
    EXPECT_EQ(entries[3].Path, folder / "A.gme");
    EXPECT_EQ(browser.GetTitle(), PathToText(folder.Path().filename()));

    // A file gives its path and leaves the list; a folder is shown; up goes back.
    EXPECT_EQ(browser.Choose(4), folder / "b.MCR");
    EXPECT_EQ(browser.GetFolder(), folder.Path());
    EXPECT_FALSE(browser.Choose(1));
    EXPECT_EQ(browser.GetFolder(), folder / "saves");
    EXPECT_EQ(Names(browser), (std::vector<std::string>{".."}));
    EXPECT_EQ(browser.GetTitle(), "saves");
    EXPECT_FALSE(browser.Choose(0));
    EXPECT_EQ(browser.GetFolder(), folder.Path());
    // An index past the end changes nothing and gives no path.
    EXPECT_FALSE(browser.Choose(99));
    EXPECT_EQ(browser.GetFolder(), folder.Path());
}

TEST(ImportBrowserTest, OpeningFindsTheNearestFolderOrTheDrives)
{
    const Support::FTempFolder folder;
    const fs::path file = folder.WriteText("deep/card.mcr", "");
    const std::vector<fs::path> drives = {folder.Path()};
    struct FCase
    {
        std::string_view Name;
        fs::path Open;
        fs::path Shown;
    };
    // An empty Shown means the drive list is expected. Read as a POSIX path, Q:/saves/card.mcr is
    // relative, so its parents run out without reaching an existing folder.
    const FCase cases[] = {
        {"a file shows its folder", file, folder / "deep"},
        {"gone folders show the nearest parent", folder / "deep/gone/further/x.mcr", folder / "deep"},
        {"a folder with a trailing separator", fs::path(PathToText(folder / "deep") + "/"), folder / "deep"},
        {"a drive that does not exist", "Q:/saves/card.mcr", {}},
        {"nothing", {}, {}},
    };
    for (const FCase& c : cases)
    {
        const FImportBrowser browser = FImportBrowser::Open(c.Open, drives);
        EXPECT_EQ(browser.GetFolder(), c.Shown) << c.Name;
        if (c.Shown.empty())
        {
            EXPECT_EQ(browser.GetTitle(), "Drives") << c.Name;
            ASSERT_EQ(browser.GetEntries().size(), 1u) << c.Name;
            EXPECT_EQ(browser.GetEntries()[0].Kind, EImportEntryKind::Folder);
            EXPECT_EQ(browser.GetEntries()[0].Path, folder.Path());
        }
    }
    EXPECT_EQ(FindNearestFolder(folder / "deep/gone"), folder / "deep");
    EXPECT_EQ(FindNearestFolder("relative/gone"), fs::path());
}

TEST(ImportBrowserTest, UpFromARootShowsTheDrives)
{
    const Support::FTempFolder folder;
    fs::create_directories(folder / "home");
    const fs::path link = folder / "link";
    // The link points at a folder that exists, so being a link is the one reason for leaving it
    // out.
    fs::create_directory_symlink(folder / "home", link);
    FImportBrowser browser({fs::path("/"), folder / "home", folder / "missing", link});
    browser.List("/");
    EXPECT_EQ(browser.GetTitle(), "/");
    // Entry 0 of the root is the way up, and above the root lies the drive list.
    EXPECT_FALSE(browser.Choose(0));
    EXPECT_TRUE(browser.GetFolder().empty());
    // The root and the home folder; a missing folder and a link are not drives.
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"/", MakeDisplayText(PathToText(folder / "home"))}));
    EXPECT_FALSE(browser.Choose(1));
    EXPECT_EQ(browser.GetFolder(), folder / "home");
    EXPECT_FALSE(DefaultDriveRoots().empty());
    EXPECT_EQ(DefaultDriveRoots().front(), fs::path("/"));
}

TEST(ImportBrowserTest, CardFileNamesAndDisplayText)
{
    struct FCase
    {
        std::string_view Name;
        bool Card;
    };
    // The last extension decides, in upper or lower case: x.mcr.txt fails on .txt. The name .mcr
    // fails because a leading dot alone starts no extension in std::filesystem.
    for (const FCase c :
         {FCase{"a.mcr", true}, FCase{"A.MCR", true}, FCase{"x.vm1", true}, FCase{"x.ps1", true},
          FCase{"x.XPS", true}, FCase{"x.mc", true}, FCase{"x.mcr.txt", false}, FCase{".mcr", false},
          FCase{"..", false}, FCase{".", false}, FCase{"mcr", false}, FCase{"x.mcr:stream", false},
          FCase{"dir/x.gme", true}, FCase{"x.m_r", false}})
        EXPECT_EQ(IsMemoryCardFileName(fs::path(c.Name)), c.Card) << c.Name;

    struct FText
    {
        std::string_view In;
        std::string_view Out;
    };
    // A character outside ASCII costs one '?', not one per byte: 日本 is six UTF-8 bytes and gives
    // two. A stray continuation byte (0x80) vanishes, while 0xFF gives a '?'. The literals are
    // split because a hex escape would otherwise take the following b as another digit.
    for (const FText t :
         {FText{"my_card.mcd", "my card.mcd"}, FText{"Säve", "S?ve"}, FText{"日本", "??"},
          FText{"a\x80"
                "b",
                "ab"},
          FText{"a\xFF"
                "b",
                "a?b"},
          FText{"tab\there", "tab?here"}, FText{"Card 1 (backup).mcr", "Card 1 (backup).mcr"}, FText{"", ""}})
        EXPECT_EQ(MakeDisplayText(t.In), t.Out) << t.In;

    const std::string twenty = "abcdefghijklmnopqrst";
    // The limit counts the two dots: 12 leaves ten characters of text.
    EXPECT_EQ(ShortenText(twenty, 12), "abcdefghij..");
    EXPECT_EQ(ShortenText(twenty, 20), twenty);
    EXPECT_EQ(ShortenText(twenty, 30), twenty);
    EXPECT_EQ(ShortenText("my_save_name_is_long", 16), "my save name i..");
    // The length is taken from the display text: S?ve has four characters, over the limit of
    // three, so one stays before the dots.
    EXPECT_EQ(ShortenText("Säve", 3), "S..");
    // The dots are kept even when they exceed the limit.
    EXPECT_EQ(ShortenText(twenty, 1), "..");

    EXPECT_TRUE(CompareImportEntries({EImportEntryKind::CardFile, "a.gme", {}},
                                     {EImportEntryKind::CardFile, "B.mcr", {}}));
    EXPECT_FALSE(CompareImportEntries({EImportEntryKind::CardFile, "B.mcr", {}},
                                      {EImportEntryKind::CardFile, "a.gme", {}}));
}

} // namespace
} // namespace Varnoth
