#include "core/base/Path.h"

#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;

// The folder with a real folder "real/inner", a link "link" to "real" and a loop of two links.
class CanonicalPathTest : public testing::Test
{
  protected:
    CanonicalPathTest()
    {
        fs::create_directories(Folder / "real" / "inner");
        fs::create_directory_symlink(Folder / "real", Folder / "link");
        fs::create_symlink(Folder / "loop_b", Folder / "loop_a");
        fs::create_symlink(Folder / "loop_a", Folder / "loop_b");
    }

    Varnoth::Test::FTempFolder Folder;
    // The temporary folder itself may lie below a link.
    fs::path Real = fs::canonical(Folder.Path()) / "real";
};

TEST_F(CanonicalPathTest, ResolvesTheExistingPartAndNormalisesTheRest)
{
    const std::pair<fs::path, fs::path> cases[] = {
        {Folder / "link" / "inner", Real / "inner"},
        {Folder / "link" / "inner" / ".." / "inner" / "." / "file.txt", Real / "inner" / "file.txt"},
        // The part that does not exist is normalised without the file system.
        {Folder / "link" / "missing" / "." / "deeper" / ".." / "file.txt", Real / "missing" / "file.txt"},
        {Folder / "link" / "missing" / ".." / ".." / "real", Real},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(MakeCanonicalPath(path), expected) << path;
}

TEST_F(CanonicalPathTest, MakesARelativePathAbsoluteFromTheWorkingFolder)
{
    const fs::path before = fs::current_path();
    fs::current_path(Folder.Path());
    const fs::path relative = MakeCanonicalPath("link/./inner/../missing");
    const fs::path dot = MakeCanonicalPath(".");
    fs::current_path(before);
    EXPECT_EQ(relative, Real / "missing");
    EXPECT_EQ(dot, fs::canonical(Folder.Path()));
}

TEST_F(CanonicalPathTest, IsEmptyForAnEmptyPathAndWhenTheFileSystemRefuses)
{
    EXPECT_EQ(MakeCanonicalPath(fs::path()), fs::path());
    // A loop of links cannot be resolved.
    EXPECT_EQ(MakeCanonicalPath(Folder / "loop_a" / "file.txt"), fs::path());
}

} // namespace
} // namespace Varnoth
