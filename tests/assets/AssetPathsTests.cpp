#include "core/assets/AssetPaths.h"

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
using Test::FTempFolder;
namespace Support = Varnoth::Test;

// A temporary folder with a resolved asset root inside it ("usa.disc1"), made on demand.
class AssetPathsTest : public ::testing::Test
{
  protected:
    fs::path Base() const { return fs::weakly_canonical(Temp.Path()); }
    fs::path Root() const { return Base() / "usa.disc1"; }
    void MakeRoot() const { fs::create_directories(Root()); }

    FTempFolder Temp;
};

void ExpectError(const TResult<bool>& result, const std::string& text)
{
    ASSERT_TRUE(result.HasError()) << "expected the error " << text;
    EXPECT_EQ(result.Error().What(), text);
}

void ExpectValue(const TResult<bool>& result, bool value)
{
    ASSERT_TRUE(result.HasValue()) << result.ErrorText();
    EXPECT_EQ(result.Value(), value);
}

TEST_F(AssetPathsTest, RefusesMalformedRelativePathsInBothModes)
{
    MakeRoot();
    const std::vector<std::string> malformed = {
        "",         "/files/01/0001.bin", "//server/share/x.bin", "C:/files/x.bin",
        "c:x.bin",  "\\files\\x.bin",     "files\\01\\0001.bin",  ".",
        "..",       "./files/x.bin",      "files/./x.bin",        "files/../x.bin",
        "files/..", "files/01/.",
    };
    for (const std::string& relative : malformed)
    {
        for (const bool lenient : {false, true})
        {
            SCOPED_TRACE("path \"" + relative + "\" lenient " + std::to_string(lenient));
            ExpectError(CheckAssetPath(Root(), TextToPath(relative), lenient), "invalid asset path");
        }
    }
}

TEST_F(AssetPathsTest, FormIsJudgedBeforeTheRootAndComponentsAfterIt)
{
    // No root on disk: an empty or rooted path is refused at once in both modes, while "." and ".."
    // components are met on the walk, which a lenient reader never starts without a folder.
    ExpectError(CheckAssetPath(Root(), "", true), "invalid asset path");
    ExpectError(CheckAssetPath(Root(), "/manifest.tsv", true), "invalid asset path");
    ExpectValue(CheckAssetPath(Root(), "../escape.bin", true), false);
    ExpectError(CheckAssetPath(Root(), "../escape.bin", false), "invalid asset path");
    ExpectError(CheckAssetPath(Root(), "files/../../escape.bin", false), "invalid asset path");
}

TEST_F(AssetPathsTest, AcceptsPathsBelowAnExistingRoot)
{
    MakeRoot();
    Temp.WriteText("usa.disc1/files/01/0001.bin", "x");
    const std::vector<std::string> paths = {
        "manifest.tsv",          // missing file
        "files/01/0001.bin",     // existing file
        "files/01",              // existing folder
        "files//01///0001.bin",  // a run of separators counts as one
        "records/000005.bin",    // missing folder
        "movies/00.str.partial", // missing folder and file
        "files/01/",             // trailing separator
    };
    for (const std::string& relative : paths)
    {
        for (const bool lenient : {false, true})
        {
            SCOPED_TRACE("path \"" + relative + "\" lenient " + std::to_string(lenient));
            ExpectValue(CheckAssetPath(Root(), TextToPath(relative), lenient), true);
        }
    }
}

TEST_F(AssetPathsTest, MissingRootPassesStrictlyAndGivesFalseLeniently)
{
    ExpectValue(CheckAssetPath(Root(), "files/01/0001.bin", false), true);
    ExpectValue(CheckAssetPath(Root(), "files/01/0001.bin", true), false);
    // A root whose parent is missing as well.
    ExpectValue(CheckAssetPath(Base() / "Assets" / "usa.disc1", "manifest.tsv", false), true);
}

TEST_F(AssetPathsTest, RootGivenWithTrailingSeparatorStillResolvesToItself)
{
    MakeRoot();
    ExpectValue(CheckAssetPath(fs::path(PathToText(Root()) + "/"), "manifest.tsv", false), true);
    ExpectValue(CheckAssetPath(fs::path(PathToText(Root()) + "//"), "manifest.tsv", true), true);
}

TEST_F(AssetPathsTest, RootThatIsAFileIsNoFolder)
{
    Temp.WriteText("usa.disc1", "not a folder");
    ExpectValue(CheckAssetPath(Root(), "manifest.tsv", true), false);
    // A writer would fail to make anything below it.
    const TResult<bool> strict = CheckAssetPath(Root(), "manifest.tsv", false);
    ASSERT_TRUE(strict.HasError());
    EXPECT_EQ(strict.Error().What().rfind("cannot inspect asset path: ", 0), 0u) << strict.Error().What();
}

TEST_F(AssetPathsTest, RootThatNoLongerResolvesToItselfHasMoved)
{
    // The root's parent is now a link to another folder: the path resolves elsewhere.
    fs::create_directories(Base() / "real" / "usa.disc1");
    fs::create_directory_symlink(Base() / "real", Base() / "linked");
    const fs::path throughLink = Base() / "linked" / "usa.disc1";
    ExpectError(CheckAssetPath(throughLink, "manifest.tsv", false),
                "asset folder changed its resolved location");
    ExpectValue(CheckAssetPath(throughLink, "manifest.tsv", true), false);

    // The root itself a link to a folder.
    fs::create_directory_symlink(Base() / "real" / "usa.disc1", Base() / "usa.disc2");
    ExpectError(CheckAssetPath(Base() / "usa.disc2", "manifest.tsv", false),
                "asset folder changed its resolved location");
    ExpectValue(CheckAssetPath(Base() / "usa.disc2", "manifest.tsv", true), false);
}

TEST_F(AssetPathsTest, UnresolvedRootsHaveMoved)
{
    MakeRoot();
    const std::vector<fs::path> roots = {
        fs::path("usa.disc1"),                     // relative
        Base() / "usa.disc1" / ".." / "usa.disc1", // not in normal form, but resolves to the same folder
    };
    ExpectError(CheckAssetPath(roots[0], "manifest.tsv", false),
                "asset folder changed its resolved location");
    ExpectValue(CheckAssetPath(roots[0], "manifest.tsv", true), false);
    // The lexically normal form of the second equals its resolved form, so it is the same folder.
    ExpectValue(CheckAssetPath(roots[1], "manifest.tsv", false), true);
}

TEST_F(AssetPathsTest, DanglingLinkAsRootIsRefused)
{
    // A link to nothing resolves to itself, so only the inspection of the root itself catches it.
    fs::create_symlink(Base() / "nowhere", Root());
    ExpectError(CheckAssetPath(Root(), "manifest.tsv", false), "asset folders cannot be symbolic links");
    ExpectError(CheckAssetPath(Root(), "manifest.tsv", true), "asset folders cannot be symbolic links");
}

TEST_F(AssetPathsTest, LinksBelowTheRootAreRefusedNamingTheLink)
{
    MakeRoot();
    fs::create_directories(Base() / "elsewhere" / "01");
    Temp.WriteText("elsewhere/01/0001.bin", "outside");
    Temp.WriteText("secret.txt", "outside");

    fs::create_directory_symlink(Base() / "elsewhere", Root() / "files");
    fs::create_symlink(Base() / "secret.txt", Root() / "manifest.tsv");
    fs::create_symlink(Base() / "missing", Root() / "dangling");

    struct FCase
    {
        std::string Relative;
        std::string Link;
    };
    const std::vector<FCase> cases = {
        {"files/01/0001.bin", "files"},     // a folder on the way
        {"files", "files"},                 // the link as the last component
        {"files/../manifest.tsv", "files"}, // the link is met before the ".." component
        {"manifest.tsv", "manifest.tsv"},   // a file link
        {"dangling/x.bin", "dangling"},     // a link to nothing
    };
    for (const FCase& test : cases)
    {
        for (const bool lenient : {false, true})
        {
            SCOPED_TRACE(test.Relative + " lenient " + std::to_string(lenient));
            ExpectError(CheckAssetPath(Root(), test.Relative, lenient),
                        "asset paths cannot contain symbolic links: " + PathToText(Root() / test.Link));
        }
    }
}

TEST_F(AssetPathsTest, InspectionFailuresOtherThanMissingAreErrors)
{
    MakeRoot();
    Temp.WriteText("usa.disc1/files", "a file where a folder is expected");
    for (const bool lenient : {false, true})
    {
        const TResult<bool> result = CheckAssetPath(Root(), "files/01/0001.bin", lenient);
        ASSERT_TRUE(result.HasError());
        EXPECT_EQ(result.Error().What().rfind("cannot inspect asset path: ", 0), 0u) << result.Error().What();
    }
}

TEST_F(AssetPathsTest, MakeAssetParentFolderCreatesTheRootAndTheFoldersAboveTheFile)
{
    ExpectValue(MakeAssetParentFolder(Root(), "manifest.tsv"), true);
    EXPECT_TRUE(fs::is_directory(Root()));
    ExpectValue(MakeAssetParentFolder(Root(), "music/original/song-00-0000000000000000.wav"), true);
    EXPECT_TRUE(fs::is_directory(Root() / "music" / "original"));
    EXPECT_FALSE(fs::exists(Root() / "music" / "original" / "song-00-0000000000000000.wav"));
    // The strict rules come first, and a file in the way of a folder is the system's error.
    ExpectError(MakeAssetParentFolder(Root(), "music/../x.wav"), "invalid asset path");
    Temp.WriteText("usa.disc1/blocked", "a file");
    const TResult<bool> blocked = MakeAssetParentFolder(Root(), "blocked/inner/x.wav");
    ASSERT_TRUE(blocked.HasError());
    EXPECT_EQ(blocked.Error().What().rfind("cannot inspect asset path: ", 0), 0u) << blocked.Error().What();
}

TEST_F(AssetPathsTest, WriteAssetFilePublishesAWholeFileAndLeavesNoPartialOne)
{
    const FBytes bytes = Support::ToBytes("RIFF....WAVE");
    ExpectValue(WriteAssetFile(Root(), "original/song-03-0123456789abcdef.wav", bytes), true);
    const fs::path written = Root() / "original" / "song-03-0123456789abcdef.wav";
    EXPECT_EQ(Support::ReadFileBytes(written), bytes);
    EXPECT_FALSE(fs::exists(Root() / "original" / "song-03-0123456789abcdef.wav.partial"));
    // An empty file is a file too.
    ExpectValue(WriteAssetFile(Root(), "empty.bin", {}), true);
    EXPECT_EQ(fs::file_size(Root() / "empty.bin"), 0u);
}

TEST_F(AssetPathsTest, WriteAssetFileKeepsWhatAlreadyStandsUnderTheName)
{
    MakeRoot();
    Temp.WriteText("usa.disc1/kept.wav", "old content");
    fs::create_directories(Root() / "folder.wav");
    fs::create_symlink(Root() / "missing.wav", Root() / "dangling.wav");
    for (const std::string name : {"kept.wav", "folder.wav"})
    {
        SCOPED_TRACE(name);
        ExpectValue(WriteAssetFile(Root(), name, Support::ToBytes("new and different content")), false);
        EXPECT_FALSE(fs::exists(Root() / (name + ".partial")));
    }
    EXPECT_EQ(Support::ReadFileBytes(Root() / "kept.wav"), Support::ToBytes("old content"));
    EXPECT_TRUE(fs::is_directory(Root() / "folder.wav"));
    // A link in the final place is refused by the path rules before anything is written.
    ExpectError(WriteAssetFile(Root(), "dangling.wav", Support::ToBytes("x")),
                "asset paths cannot contain symbolic links: " + PathToText(Root() / "dangling.wav"));
    EXPECT_FALSE(fs::exists(Root() / "missing.wav"));
}

TEST_F(AssetPathsTest, WriteAssetFileFailsOnItsPartialFileAndTruncatesItNextTime)
{
    MakeRoot();
    // A folder under the partial name makes the write fail; nothing appears under the final name.
    fs::create_directories(Root() / "music" / "song.wav.partial");
    ExpectError(WriteAssetFile(Root(), "music/song.wav", Support::ToBytes("x")),
                "cannot write an asset file: music/song.wav");
    EXPECT_FALSE(fs::exists(Root() / "music" / "song.wav"));
    // A longer partial file left by an earlier attempt is truncated, not merged into the new file.
    fs::remove(Root() / "music" / "song.wav.partial");
    Temp.WriteText("usa.disc1/music/song.wav.partial", "a much longer leftover from an earlier attempt");
    ExpectValue(WriteAssetFile(Root(), "music/song.wav", Support::ToBytes("short")), true);
    EXPECT_EQ(Support::ReadFileBytes(Root() / "music" / "song.wav"), Support::ToBytes("short"));
    EXPECT_FALSE(fs::exists(Root() / "music" / "song.wav.partial"));
    // The path rules and a name that is no file.
    ExpectError(WriteAssetFile(Root(), "music/../song.wav", Support::ToBytes("x")), "invalid asset path");
    ExpectError(WriteAssetFile(Root(), "music/", Support::ToBytes("x")), "invalid asset path");
}

TEST_F(AssetPathsTest, SecondWriterOfOneNameGetsFalseAndTheFirstCopyStays)
{
    MakeRoot();
    const FBytes first(64 * 1024, 0x11);
    const FBytes second(64 * 1024, 0x22);
    ExpectValue(WriteAssetFile(Root(), "race.bin", first), true);
    ExpectValue(WriteAssetFile(Root(), "race.bin", second), false);
    EXPECT_EQ(Support::ReadFileBytes(Root() / "race.bin"), first);
}

} // namespace
} // namespace Varnoth
