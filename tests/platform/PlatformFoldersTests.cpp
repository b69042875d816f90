// The program's and the user's folders, and identifiers.

#include "platform/Guid.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Varnoth::Platform
{
namespace
{

TEST(PlatformFolders, TheUserSettingsFolderFollowsTheXdgRules)
{
    struct FCase
    {
        // Null stands for an unset variable, which must give the same result as an empty one.
        const char* XdgDataHome;
        const char* Home;
        const char* Folder;
    };
    const FCase cases[] = {
        {"/data", "/home/player", "/data"},
        {nullptr, "/home/player", "/home/player/.local/share"},
        {"", "/home/player", "/home/player/.local/share"},
        {"relative/data", "/home/player", "/home/player/.local/share"}, // a relative one is ignored
        {"/data", nullptr, "/data"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {nullptr, "relative", ""},
    };
    for (const FCase& c : cases)
    {
        // A std::string cannot be built from a null pointer, hence the substitute text.
        SCOPED_TRACE(std::string(c.XdgDataHome ? c.XdgDataHome : "(unset)") + " " +
                     (c.Home ? c.Home : "(unset)"));
        // An absolute XDG_DATA_HOME is enough even without HOME. Failing that, HOME must be
        // absolute itself, or the result is an empty path.
        EXPECT_EQ(UserSettingsFolderFrom(c.XdgDataHome, c.Home), std::filesystem::path(c.Folder));
    }
}

TEST(PlatformFolders, TheProgramFolderHoldsTheRunningProgram)
{
    const std::filesystem::path folder = ProgramFolder();
    EXPECT_TRUE(folder.is_absolute());
    // The running program is the test executable itself, so this name must match the name it is
    // built under.
    EXPECT_TRUE(std::filesystem::exists(folder / "varnoth_platform_tests"));
}

TEST(Guid, NewIdentifiersAre32UppercaseHexDigitsAndDiffer)
{
    // A set drops repeats, so it reaches 100 entries only if all the identifiers differ.
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        const std::string text = FGuid::NewGuid().ToString();
        ASSERT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);

    FGuid known;
    // The parts are printed in order, each padded to eight digits: 0x9 becomes 00000009 and 0
    // becomes 00000000. Without the padding the text would fall short of 32 digits.
    known.Parts = {0x0123ABCDu, 0u, 0xFFFFFFFFu, 0x9u};
    EXPECT_EQ(known.ToString(), "0123ABCD00000000FFFFFFFF00000009");
}

} // namespace
} // namespace Varnoth::Platform
