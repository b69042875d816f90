/*
 * Pins down which paths IsPathInsideFolder accepts as lying in a folder. The tests build a real
 * tree with files and symbolic links in a temporary folder, then ask about paths in it. The answer
 * depends on how the path is written as well as on where it leads: a link below the folder or a
 * ".." gives false even when the target is inside. The folder must itself be given in canonical
 * form, while the path may name something that does not exist yet.
 */
#include "core/base/FileHelpers.h"

#include "core/base/Path.h"

#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using namespace Test;

struct FInsideCase
{
    const char* What;
    fs::path Path;
    fs::path Folder;
    bool Inside;
};

TEST(IsPathInsideFolder, AnswersForPathsInsideOutsideAndThroughLinks)
{
    const FTempFolder temp;
    // The temporary folder may itself lie below a link, and a folder given through a link is
    // refused, so the rows that expect true need the resolved root. MakeCanonicalPath gives an
    // empty path on failure, hence the check that follows.
    const fs::path root = MakeCanonicalPath(temp.Path());
    ASSERT_FALSE(root.empty());
    const fs::path pack = root / "pack";
    temp.WriteText("pack/inside.png", "a");
    temp.WriteText("pack/sub/deep.png", "b");
    temp.WriteText("outside.png", "c");
    fs::create_symlink(pack / "sub", pack / "linked");
    fs::create_symlink(root / "outside.png", pack / "escape.png");
    fs::create_symlink(pack, root / "packlink");
    fs::create_symlink(pack, pack / "self");       // a link back up to the folder itself
    // With this link, "pack/sub/up/../pack/inside.png" reads as "pack/sub/pack/inside.png" if ".."
    // is removed as text, but the file system goes from "up" to the root and then to the root's
    // parent.
    fs::create_symlink(root, pack / "sub" / "up"); // a link up and out, followed by ".."

    // A trailing separator is accepted on the path but not on the folder. The "packed/x.png" row
    // guards against comparing plain text, since "pack" is a prefix of "packed".
    const std::vector<FInsideCase> cases = {
        {"a file inside", pack / "inside.png", pack, true},
        {"a file two folders down", pack / "sub/deep.png", pack, true},
        {"the folder itself", pack, pack, true},
        {"the folder with a trailing separator", root / "pack/", pack, true},
        {"a subfolder with a trailing separator", root / "pack/sub/", pack, true},
        {"a file not yet created", pack / "new/later.png", pack, true},
        // After a link a ".." climbs from where the link leads, so every ".." is refused.
        {"a '..' that would stay inside", pack / "sub/../inside.png", pack, false},
        {"a '..' after a link", pack / "sub/up/../pack/inside.png", pack, false},
        {"a file through a link back up to the folder", pack / "self/inside.png", pack, false},
        {"a file deeper through a link back up", pack / "self/sub/deep.png", pack, false},
        {"a file beside the folder", root / "outside.png", pack, false},
        {"a '..' that leaves", pack / "../outside.png", pack, false},
        {"the folder's parent", root, pack, false},
        {"a folder whose name extends the folder's", root / "packed/x.png", pack, false},
        {"a file through a linked folder below", pack / "linked/deep.png", pack, false},
        {"the linked folder below", pack / "linked", pack, false},
        {"a link to a file outside", pack / "escape.png", pack, false},
        {"a folder given with '..'", pack / "inside.png", pack / "sub/..", false},
        {"a folder given through a link", root / "packlink/inside.png", root / "packlink", false},
        {"a folder given through a link, the real path", pack / "inside.png", root / "packlink", false},
        {"a folder given with a trailing separator", pack / "inside.png", root / "pack/", false},
        {"a relative folder", pack / "inside.png", "pack", false},
        {"an empty folder", pack / "inside.png", fs::path(), false},
        {"an empty path", fs::path(), pack, false},
    };
    for (const FInsideCase& test : cases)
    {
        EXPECT_EQ(IsPathInsideFolder(test.Path, test.Folder), test.Inside)
            << test.What << ": " << PathToText(test.Path) << " in " << PathToText(test.Folder);
    }
}

TEST(IsPathInsideFolder, ALinkedFileBelowAnotherFolderOfTheTreeIsRefused)
{
    // The link lies two levels down: every element between the folder and the file is looked at.
    const FTempFolder temp;
    const fs::path root = MakeCanonicalPath(temp.Path());
    temp.WriteText("pack/a/b/real.png", "a");
    fs::create_symlink(root / "pack/a/b", root / "pack/a/c");
    EXPECT_TRUE(IsPathInsideFolder(root / "pack/a/b/real.png", root / "pack"));
    EXPECT_FALSE(IsPathInsideFolder(root / "pack/a/c/real.png", root / "pack"));
    EXPECT_FALSE(IsPathInsideFolder(root / "pack/a/c/missing.png", root / "pack"));
    // A dangling link is a link all the same.
    fs::create_symlink(root / "nowhere", root / "pack/dangling.png");
    // The file system's usual existence check follows links and would report this one as missing,
    // the same as a file not yet created, which is accepted. The link itself has to be looked at.
    EXPECT_FALSE(IsPathInsideFolder(root / "pack/dangling.png", root / "pack"));
}

} // namespace
} // namespace Varnoth
