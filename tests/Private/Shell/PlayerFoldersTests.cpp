// Where the player's files are, and the one-time import of the user's profile into a new portable
// folder, on temporary root and user folders.

#include "Private/Shell/PlayerFolders.h"

#include "core/base/FileCalls.h"
#include "tests/Private/Shell/ShellTestSupport.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using Test::FScopedLogCapture;
using Test::FTempFolder;
using Test::FTemporaryHomeEnvironment;
using Test::ReadFileBytes;
using Test::ToBytes;

// Registration runs while statics are initialised, before RUN_ALL_TESTS, so the temporary home is
// set up ahead of the first test. GoogleTest takes ownership of the environment and deletes it, so
// the plain new needs no matching delete. The variable exists only to make the call happen.
[[maybe_unused]] const testing::Environment* const TemporaryHome =
    testing::AddGlobalTestEnvironment(new Test::FTemporaryHomeEnvironment);

// Every entry below the folder, relative to it, folders with a trailing "/".
std::set<std::string> EntriesBelow(const fs::path& folder)
{
    // A set sorts the names, so comparisons do not depend on the unspecified order in which a
    // directory iterator visits entries.
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        entries.insert(entry.path().lexically_relative(folder).string() + (entry.is_directory() ? "/" : ""));
    return entries;
}

// ".profile-import-", 32 uppercase hexadecimal digits, ".tmp".
bool IsImportTemporaryName(const std::string& name)
{
    // The prefix has 16 characters and the suffix 4, so a matching name is exactly 16 + 32 + 4 =
    // 52 long. The length is compared first and && stops there: for a shorter name, name.size() -
    // suffix.size() could wrap around and compare would throw.
    const std::string prefix = ".profile-import-";
    const std::string suffix = ".tmp";
    return name.size() == prefix.size() + 32 + suffix.size() && name.rfind(prefix, 0) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           name.substr(prefix.size(), 32).find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// A program root folder and a user folder in one temporary folder.
struct FFolders
{
    // Members are initialised in the order they are declared. Root and User are built from Folder,
    // and Portable from Root, so this order has to stay.
    FTempFolder Folder;
    fs::path Root = Folder / "program";
    fs::path User = Folder / "data" / "Varnoth";
    fs::path Portable = Root / "Portable";

    // Only the program folder is created. User and Portable stay bare paths until a test makes
    // them, because their absence is itself one of the tested states.
    FFolders() { fs::create_directories(Root); }

    // A user profile with a settings file, saves (one left over from an interrupted write, a card
    // folder with nothing in it) and save states.
    void WriteUserProfile() const
    {
        Folder.WriteText("data/Varnoth/Settings.txt", "camera.zoom = 2\n");
        Folder.WriteText("data/Varnoth/Saves/Card 1/No01.sav", "block 1");
        // This file and the empty "Card 2" folder below are bait: neither may turn up in the
        // listing of an imported portable folder.
        Folder.WriteText("data/Varnoth/Saves/Card 1/No02.sav.new", "interrupted");
        Folder.WriteText("data/Varnoth/Saves/LastSaved.txt", "1 1");
        fs::create_directories(User / "Saves" / "Card 2");
        Folder.WriteText("data/Varnoth/States/3.state", "state 3");
    }

    // An empty path means that the user folder is in use; otherwise the result is the portable
    // folder.
    fs::path Find() const { return FindProfileFolder(Root, User); }
};

TEST(PlayerFolders, ThePathsOfAProfile)
{
    // The first value is the portable folder and the second the user folder. An empty first value
    // selects the second, and a filled one wins even though the user folder is still given.
    const FPlayerFolders user{"", "/home/player/.local/share/Varnoth"};
    EXPECT_EQ(user.Folder(), "/home/player/.local/share/Varnoth");
    EXPECT_EQ(user.SettingsFile(), "/home/player/.local/share/Varnoth/Settings.txt");
    EXPECT_EQ(user.SavesFolder(), "/home/player/.local/share/Varnoth/Saves");
    EXPECT_EQ(user.StatesFolder(), "/home/player/.local/share/Varnoth/States");

    const FPlayerFolders portable{"/media/stick/Varnoth/Portable", "/home/player/.local/share/Varnoth"};
    EXPECT_EQ(portable.SettingsFile(), "/media/stick/Varnoth/Portable/Settings.txt");
    EXPECT_EQ(portable.StatesFolder(), "/media/stick/Varnoth/Portable/States");

    EXPECT_EQ(UserFolderIn("/home/player/.local/share"), "/home/player/.local/share/Varnoth");
}

TEST(PlayerFolders, WithoutAPortableFolderTheUserFolderIsUsed)
{
    // The capture stands before the first lookup, so a warning from any call below would be seen.
    // Silence is part of the expected result here.
    FScopedLogCapture log;
    const FFolders folders;
    folders.WriteUserProfile();
    EXPECT_EQ(folders.Find(), fs::path());
    EXPECT_FALSE(fs::exists(folders.Portable)) << "no portable folder is made";

    // A file under the name is no portable folder either.
    folders.Folder.WriteText("program/Portable", "a file");
    EXPECT_EQ(folders.Find(), fs::path());
    EXPECT_TRUE(log.TakeText().empty());
}

TEST(PlayerFolders, AnEmptyPortableFolderImportsTheUserProfileOnce)
{
    FScopedLogCapture log;
    const FFolders folders;
    folders.WriteUserProfile();
    fs::create_directory(folders.Portable);

    EXPECT_EQ(folders.Find(), folders.Portable);
    EXPECT_TRUE(log.TakeText().empty());
    // The whole listing is compared, so an extra entry fails as surely as a missing one. Of the
    // user profile, "No02.sav.new" and the empty "Card 2" are left out.
    EXPECT_EQ(
        EntriesBelow(folders.Portable),
        (std::set<std::string>{".profile-imported", "Settings.txt", "Saves/", "Saves/Card 1/",
                               "Saves/Card 1/No01.sav", "Saves/LastSaved.txt", "States/", "States/3.state"}));
    // The marker carries no content; that it is there as a regular file is what records the
    // finished import.
    EXPECT_EQ(fs::file_size(folders.Portable / ".profile-imported"), 0u);
    EXPECT_EQ(ReadFileBytes(folders.Portable / "Settings.txt"), ToBytes("camera.zoom = 2\n"));
    EXPECT_EQ(ReadFileBytes(folders.Portable / "Saves/Card 1/No01.sav"), ToBytes("block 1"));
    EXPECT_EQ(ReadFileBytes(folders.Portable / "States/3.state"), ToBytes("state 3"));

    // Later starts copy nothing, even when the user profile changed.
    folders.Folder.WriteText("data/Varnoth/Settings.txt", "camera.zoom = 1\n");
    folders.Folder.WriteText("data/Varnoth/Saves/Card 1/No03.sav", "block 3");
    // The marker from the first call makes this one skip the import. Both kinds of change are
    // probed: an edited file must not overwrite its copy, and a new save must not appear.
    EXPECT_EQ(folders.Find(), folders.Portable);
    EXPECT_EQ(ReadFileBytes(folders.Portable / "Settings.txt"), ToBytes("camera.zoom = 2\n"));
    EXPECT_FALSE(fs::exists(folders.Portable / "Saves/Card 1/No03.sav"));
}

TEST(PlayerFolders, TheImportKeepsWhatThePortableFolderHolds)
{
    const FFolders folders;
    folders.WriteUserProfile();
    // These writes also create the portable folder, but without a marker, so the import still runs
    // and meets files of the same names.
    folders.Folder.WriteText("program/Portable/Settings.txt", "camera.zoom = 0.5\n");
    folders.Folder.WriteText("program/Portable/Saves/Card 1/No01.sav", "portable block");

    EXPECT_EQ(folders.Find(), folders.Portable);
    EXPECT_EQ(ReadFileBytes(folders.Portable / "Settings.txt"), ToBytes("camera.zoom = 0.5\n"));
    EXPECT_EQ(ReadFileBytes(folders.Portable / "Saves/Card 1/No01.sav"), ToBytes("portable block"));
    // This file existed only in the user profile. Its arrival shows that the import ran and passed
    // over single files, rather than being skipped as a whole.
    EXPECT_EQ(ReadFileBytes(folders.Portable / "Saves/LastSaved.txt"), ToBytes("1 1"));
}

TEST(PlayerFolders, WithoutAUserProfileOnlyTheMarkerIsWritten)
{
    const FFolders folders;
    fs::create_directory(folders.Portable);
    // Having nothing to copy counts as success: the portable folder is chosen and the marker is
    // written, so this start already used up the one import.
    EXPECT_EQ(folders.Find(), folders.Portable);
    EXPECT_EQ(EntriesBelow(folders.Portable), (std::set<std::string>{".profile-imported"}));
    EXPECT_FALSE(fs::exists(folders.User)) << "the user folder is only read";
}

TEST(PlayerFolders, ARelativeRootGivesAnAbsolutePortableFolder)
{
    const FFolders folders;
    fs::create_directory(folders.Portable);
    // The current folder belongs to the whole process. It is put back right after the lookup, or
    // relative paths in later tests would resolve inside this temporary folder.
    const fs::path before = fs::current_path();
    fs::current_path(folders.Folder.Path());
    // Paths compare element by element, without asking the file system. The result therefore has
    // to be absolute and have its ".." removed: "program/../program" must come out as the
    // temporary folder's "program" with "Portable" appended.
    const fs::path found = FindProfileFolder("program/../program", folders.User);
    fs::current_path(before);
    EXPECT_EQ(found, folders.Portable);
}

TEST(PlayerFolders, AMarkerThatIsNoFileFailsTheImportAndTheUserFolderIsUsed)
{
    struct FCase
    {
        const char* What;
        // A plain function pointer is enough, since the lambdas below capture nothing and get the
        // marker's path as an argument.
        void (*Make)(const fs::path& marker);
    };
    const FCase cases[] = {
        {"a folder", [](const fs::path& marker) { fs::create_directory(marker); }},
        {"a link to a file",
         [](const fs::path& marker)
         {
             // The temporary stream is closed at the end of this statement, so the target exists,
             // with one byte in it, before the link is made.
             std::ofstream(marker.parent_path() / "elsewhere").put('x');
             fs::create_symlink(marker.parent_path() / "elsewhere", marker);
         }},
        {"a link to nothing", [](const fs::path& marker) { fs::create_symlink("nowhere", marker); }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        FScopedLogCapture log;
        const FFolders folders;
        folders.WriteUserProfile();
        fs::create_directory(folders.Portable);
        c.Make(folders.Portable / ".profile-imported");

        EXPECT_EQ(folders.Find(), fs::path());
        // Exactly one line is logged: a fixed lead-in followed by the text of the import's error.
        EXPECT_EQ(log.TakeText(),
                  (std::vector<std::string>{"Warning: Portable profile import failed. Using the user "
                                            "profile for this run: the portable profile import marker "
                                            "is unavailable"}));
        // The marker is examined before the first copy, so a refused import leaves the portable
        // folder without any of the user's files.
        EXPECT_FALSE(fs::exists(folders.Portable / "Settings.txt")) << "nothing is copied";
    }
}

TEST(PlayerFolders, AFailedImportIsLoggedLeavesNoMarkerAndIsTriedAgain)
{
    FScopedLogCapture log;
    const FFolders folders;
    folders.WriteUserProfile();
    // A folder stands where a save is to go.
    fs::create_directories(folders.Portable / "Saves/Card 1/No01.sav");

    EXPECT_EQ(folders.Find(), fs::path());
    EXPECT_EQ(log.TakeText(), (std::vector<std::string>{
                              "Warning: Portable profile import failed. Using the user profile for this run: "
                              "cannot copy to " +
                              (folders.Portable / "Saves/Card 1/No01.sav").string() + ": Is a directory"}));
    // The marker is written only after all copies succeeded. Its absence is what makes the next
    // start try again.
    EXPECT_FALSE(fs::exists(folders.Portable / ".profile-imported"));
    // What was copied before the failure stays; no import temporary is left.
    EXPECT_EQ(ReadFileBytes(folders.Portable / "Settings.txt"), ToBytes("camera.zoom = 2\n"));
    // The hyphen at the end of the searched text matters: ".profile-imported" has an "e" in that
    // place and would not be mistaken for a temporary.
    for (const fs::directory_entry& entry : fs::directory_iterator(folders.Portable))
        EXPECT_EQ(entry.path().filename().string().find(".profile-import-"), std::string::npos)
            << entry.path();

    // Once the hindrance is gone, the next start imports the rest.
    fs::remove(folders.Portable / "Saves/Card 1/No01.sav");
    // The second run finds Settings.txt already copied, keeps it, and goes on to the save that was
    // blocked before.
    EXPECT_EQ(folders.Find(), folders.Portable);
    EXPECT_EQ(ReadFileBytes(folders.Portable / "Saves/Card 1/No01.sav"), ToBytes("block 1"));
    EXPECT_TRUE(fs::is_regular_file(folders.Portable / ".profile-imported"));
}

TEST(PlayerFolders, AUserSettingsFileThatCannotBeInspectedFailsTheImport)
{
    const FFolders folders;
    fs::create_directories(folders.User);
    fs::create_directory(folders.Portable);
    // Two links that name each other.
    fs::create_symlink(folders.User / "Other.txt", folders.User / "Settings.txt");
    // The first link points to nothing until this one exists, which is allowed. From here on,
    // following either name goes round in a circle until the system gives up.
    fs::create_symlink(folders.User / "Settings.txt", folders.User / "Other.txt");
    // The import is called directly to get at the error itself, which FindProfileFolder turns into
    // a log line and an empty path.
    const FOptionalError error =
        ImportPortableProfile(folders.Portable, folders.User / "Settings.txt", folders.User / "Saves");
    // ASSERT ends the test here, because the next line dereferences the error.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->What(), "cannot inspect " + (folders.User / "Settings.txt").string() +
                                 ": Too many levels of symbolic links");
}

TEST(PlayerFolders, TheMarkerIsMadeUnderAUniqueTemporaryName)
{
    struct FCase
    {
        const char* What;
        bool OpenFails;
        // Linking and renaming without replacement are broken together, so neither can put the
        // marker in place.
        bool LinkAndRenameFail;
        std::string Error; // empty for success
    };
    const FCase cases[] = {
        {"the marker is published", false, false, ""},
        {"the temporary cannot be made", true, false, "cannot write the portable profile import marker"},
        {"the temporary cannot be published", false, true, "cannot publish {}: Permission denied"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        const FFolders folders;
        fs::create_directory(folders.Portable);
        std::vector<std::string> temporaries;
        FFileCalls calls;
        // The lambda holds references to this iteration's locals. The guard is declared after them
        // and so is destroyed before them.
        calls.Open = [&](const char* path, int flags, mode_t mode)
        {
            // Only names that start with the temporary's prefix are recorded and perhaps refused;
            // other files open normally.
            if (fs::path(path).filename().string().rfind(".profile-import-", 0) == 0)
            {
                temporaries.emplace_back(fs::path(path).filename().string());
                if (c.OpenFails)
                {
                    // Failure is reported as open itself does it, with errno set and -1 returned.
                    errno = EACCES;
                    return -1;
                }
            }
            return SystemFileCalls().Open(path, flags, mode);
        };
        if (c.LinkAndRenameFail)
        {
            calls.Link = [](const char*, const char*)
            {
                errno = EACCES;
                return -1;
            };
            // Both calls take two paths, so one replacement serves for both, and its EACCES gives
            // the "Permission denied" of the expected error.
            calls.RenameNoReplace = calls.Link;
        }
        const FScopedFileCalls guard(calls);

        // The user folder does not exist in these cases, so there is nothing to copy and the
        // marker's temporary is the only one.
        const FOptionalError error =
            ImportPortableProfile(folders.Portable, folders.User / "Settings.txt", folders.User / "Saves");
        // One temporary is expected even when opening it fails, so a refusal is not answered by
        // trying another name. ASSERT also protects the index below.
        ASSERT_EQ(temporaries.size(), 1u);
        EXPECT_TRUE(IsImportTemporaryName(temporaries[0])) << temporaries[0];
        if (c.Error.empty())
        {
            EXPECT_FALSE(error) << error->What();
            EXPECT_TRUE(fs::is_regular_file(folders.Portable / ".profile-imported"));
        }
        else
        {
            ASSERT_TRUE(error);
            std::string expected = c.Error;
            // The marker's path is known only at run time and takes the place of "{}". An expected
            // error without "{}" is compared as it stands.
            if (const std::size_t at = expected.find("{}"); at != std::string::npos)
                expected.replace(at, 2, (folders.Portable / ".profile-imported").string());
            EXPECT_EQ(error->What(), expected);
            EXPECT_FALSE(fs::exists(folders.Portable / ".profile-imported"));
        }
        EXPECT_FALSE(fs::exists(folders.Portable / temporaries[0])) << "the temporary goes";
    }
}

TEST(PlayerFolders, TheProcessFoldersComeFromTheProgramFolderAndTheUsersDataFolder)
{
    // The test program's folder has no "Portable": the user folder below XDG_DATA_HOME (the test's own).
    const fs::path data = FTemporaryHomeEnvironment::DataHome();
    EXPECT_EQ(GetProfileFolder(), fs::path());
    EXPECT_EQ(GetUserFolder(), data / "Varnoth");
    EXPECT_EQ(GetSettingsFilePath(), data / "Varnoth/Settings.txt");
    EXPECT_EQ(GetSavesFolder(), data / "Varnoth/Saves");
    EXPECT_EQ(GetStatesFolder(), data / "Varnoth/States");
    // Equal addresses show that both calls return the same stored object. As the value is kept,
    // the temporary home has to be in place before the first call anywhere in the process.
    EXPECT_EQ(&GetProfileFolder(), &GetProfileFolder()) << "worked out once";
}

} // namespace
} // namespace Varnoth
