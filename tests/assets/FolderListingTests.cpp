// The walks of the player's Mods folder: what a listing takes (real directories or real files, no dot
// names, no links), its order, and the bounded read of a file that is no link.

#include "core/assets/FolderListing.h"

#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;
namespace fs = std::filesystem;

// Keeps the listing's order and any duplicates, so one comparison with a literal list checks
// content and order together.
std::vector<std::string> Names(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const fs::path& path : paths)
        names.push_back(FileNameUtf8(path));
    return names;
}

// A folder of real directories and files beside dot names and links to both kinds, with a target folder
// outside it that holds a directory and a file of its own.
class FolderListing : public ::testing::Test
{
  protected:
    // Temp must stay the first member: members are initialised in the order they are declared, and
    // Folder and Outside are built from it.
    FTempFolder Temp;
    fs::path Folder = Temp / "Mods";
    fs::path Outside = Temp / "outside";

    void SetUp() override
    {
        // The names tell character code order from other orders. B and b are two directories only
        // where the file system tells case apart, so the expected list needs such a one.
        for (const char* name : {"b", "B", "a", "a b", "a-b", "a.b", "ab", ".hidden"})
            fs::create_directories(Folder / name);
        Temp.WriteText("Mods/file.txt", "text");
        Temp.WriteText("Mods/Readme", "text");
        Temp.WriteText("Mods/.dotfile", "text");
        Temp.WriteText("outside/target.txt", "elsewhere");
        fs::create_directories(Outside / "inner");
        fs::create_directory_symlink(Outside, Folder / "linked-folder");
        fs::create_symlink(Outside / "target.txt", Folder / "linked-file.txt");
        // Nothing creates "nowhere", and making a link doesn't need its target, so this entry
        // leads to nothing.
        fs::create_symlink(Temp / "nowhere", Folder / "dangling");
    }
};

TEST_F(FolderListing, DirectoriesAreTheRealOnesSortedByCharacterCode)
{
    // Upper case comes before lower case (B is 0x42, a is 0x61). After the shared "a", the space
    // (0x20), hyphen (0x2D), dot (0x2E) and b (0x62) decide, and the shorter "a" comes before them
    // all. The dot folder, the files and the three links must be absent.
    EXPECT_EQ(Names(ListFolder(Folder, EFolderEntries::Directories)),
              (std::vector<std::string>{"B", "a", "a b", "a-b", "a.b", "ab", "b"}));
    for (const fs::path& path : ListFolder(Folder, EFolderEntries::Directories))
        EXPECT_EQ(path.parent_path(), Folder);
}

TEST_F(FolderListing, RegularFilesAreTheRealOnes)
{
    EXPECT_EQ(Names(ListFolder(Folder, EFolderEntries::RegularFiles)),
              (std::vector<std::string>{"Readme", "file.txt"}));
}

TEST_F(FolderListing, AFolderThatCannotBeOpenedListsNothing)
{
    // A missing path, a file and a link to nothing must all give an empty result, not an
    // exception, which would fail the test.
    for (const fs::path& folder : {Temp / "missing", Folder / "file.txt", Folder / "dangling"})
    {
        EXPECT_TRUE(ListFolder(folder, EFolderEntries::Directories).empty()) << folder;
        EXPECT_TRUE(ListFolder(folder, EFolderEntries::RegularFiles).empty()) << folder;
        EXPECT_EQ(FirstRegularFile(folder), std::nullopt) << folder;
    }
}

TEST_F(FolderListing, FirstRegularFileTakesOnlyARealFile)
{
    // Only a dot file, a directory and a link to a file: none of them counts.
    const fs::path folder = Temp / "only-others";
    Temp.WriteText("only-others/.dotfile", "text");
    fs::create_directories(folder / "sub");
    fs::create_symlink(Outside / "target.txt", folder / "link.txt");
    EXPECT_EQ(FirstRegularFile(folder), std::nullopt);

    Temp.WriteText("only-others/real.bin", "bytes");
    EXPECT_EQ(FirstRegularFile(folder), folder / "real.bin");

    // Either real file is accepted: the test fixes that the result is a real file, not which one
    // comes first by name.
    const std::optional<fs::path> first = FirstRegularFile(Folder);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(*first == Folder / "file.txt" || *first == Folder / "Readme") << *first;
}

TEST_F(FolderListing, RealEntriesAreLookedAtWithoutFollowingLinks)
{
    struct FCase
    {
        fs::path Path;
        bool Directory;
        bool RegularFile;
    };
    // A link as the last element is neither a directory nor a regular file, wherever it leads, so
    // a false from one check doesn't imply a true from the other.
    const FCase cases[] = {
        {Folder / "a", true, false},
        {Folder / "file.txt", false, true},
        {Folder / "linked-folder", false, false},
        {Folder / "linked-file.txt", false, false},
        {Folder / "dangling", false, false},
        {Folder / "missing", false, false},
        {Folder / "linked-folder" / "inner", true, false}, // the link is in the path, not the name
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(IsRealDirectory(c.Path), c.Directory) << c.Path;
        EXPECT_EQ(IsRealRegularFile(c.Path), c.RegularFile) << c.Path;
    }
}

TEST(FolderListingNames, FileNameIsTheLastElementInUtf8)
{
    EXPECT_EQ(FileNameUtf8(fs::path("/mods/Traduzione italiana")), "Traduzione italiana");
    // The accented letter must come back as its two UTF-8 bytes, whatever encoding the platform's
    // paths use.
    EXPECT_EQ(FileNameUtf8(fs::path(u8"mods/Caf\u00e9")), "Caf\xC3\xA9");
    EXPECT_EQ(FileNameUtf8(fs::path("mods/patch.xpt")), "patch.xpt");
}

TEST_F(FolderListing, ReadRealFileReadsOnlyARealFileWithinTheBound)
{
    // The file is exactly 100 bytes long, so the two reads below sit on both sides of the bound:
    // 100 is still allowed, 99 is an error.
    const fs::path file = Temp.Write("Mods/data.bin", FBytes(100, 0x5A));

    const TResult<std::optional<FBytes>> whole = ReadRealFile(file, 100);
    ASSERT_TRUE(whole.HasValue()) << whole.ErrorText();
    ASSERT_TRUE(whole->has_value());
    EXPECT_EQ(**whole, FBytes(100, 0x5A));

    const TResult<std::optional<FBytes>> over = ReadRealFile(file, 99);
    EXPECT_TRUE(over.HasError()) << "a file above the bound is refused";

    // These paths give a third outcome, success without bytes, which callers must keep apart from
    // an error. The bound of 1 MiB is far above the 9 bytes behind linked-file.txt, so size can't
    // be the reason.
    for (const fs::path& nothing :
         {Folder / "linked-file.txt", Folder / "a", Folder / "missing", Folder / "dangling"})
    {
        const TResult<std::optional<FBytes>> read = ReadRealFile(nothing, 1 << 20);
        ASSERT_TRUE(read.HasValue()) << nothing << ": " << read.ErrorText();
        EXPECT_FALSE(read->has_value()) << nothing;
    }
}

} // namespace
} // namespace Varnoth
