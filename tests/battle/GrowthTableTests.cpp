// The growth table read from a fixture disc: a missing file, the sectioned file's faults passed on, and
// the shortest table that loads.

#include "core/battle/GrowthTable.h"
#include "core/formats/SectionedFile.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Puts the file, if there is one, on a fixture disc and reads the table back through the disc's
// index. A disc that fails to open hands its own error on, so the caller's comparison shows it.
TResult<FBytes> ReadFrom(std::optional<FBytes> file)
{
    Support::FGameDiscBuilder builder;
    if (file)
        builder.AddIndexedFile(GrowthTableLayout::Directory, GrowthTableLayout::File, std::move(*file));
    const TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    if (!opened)
        return opened.Error();
    return ReadGrowthTable(opened->Disc, opened->Index);
}

// The size counts unpacked bytes. The two sections use different seeds, 5 and 6, so a reader that
// took the wrong one would return other content.
FBytes SectionedTable(std::size_t size)
{
    const std::vector<FBytes> sections = {Support::PackForDisc(Support::MakeGameLikeContent(size, 5)),
                                          Support::PackForDisc(Support::MakeGameLikeContent(64, 6))};
    return Support::BuildSectionedFile(sections);
}

TEST(GrowthTableTest, FaultsOfTheFile)
{
    // The file is a single zero word. The expected text comes from the section reader itself,
    // given the same bytes padded to 2048 as the disc returns them.
    FBytes noSections;
    AppendU32Le(noSections, 0);
    FBytes padded = noSections;
    padded.resize(2048, 0); // read as whole sectors
    struct FCase
    {
        const char* Name;
        std::optional<FBytes> File;
        std::string Error;
    };
    const std::vector<FCase> cases = {
        {"no file", std::nullopt, "the disc lacks the growth table's file"},
        {"no section", noSections, std::string(ReadLzssSection(padded, 1).ErrorText())},
        {"one byte short", SectionedTable(GrowthTableLayout::MinimumBytes - 1),
         "the growth table is too short"},
    };
    for (const FCase& c : cases)
    {
        const TResult<FBytes> table = ReadFrom(c.File);
        // One expected text is taken from a call, so it must not be empty before it is compared.
        ASSERT_FALSE(c.Error.empty()) << c.Name;
        EXPECT_EQ(table.ErrorText(), c.Error) << c.Name;
    }
}

TEST(GrowthTableTest, TheFirstSectionIsTheTable)
{
    const TResult<FBytes> table = ReadFrom(SectionedTable(GrowthTableLayout::MinimumBytes));
    ASSERT_TRUE(table) << table.ErrorText();
    // Seed 5 belongs to the first section, and equality also rules out extra bytes at the end.
    EXPECT_EQ(*table, Support::MakeGameLikeContent(GrowthTableLayout::MinimumBytes, 5));
}

} // namespace
} // namespace Varnoth
