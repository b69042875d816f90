// Section containers: the counts a container may have, offset tables that run past the span, offsets at
// and past the span's end, and the console's 32-bit sum of position and entry.

#include "core/gear/SectionContainer.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(SectionContainerTest, CountsAndOffsetsAreCheckedAgainstTheSpan)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::uint64_t Position;
        std::string Error; // empty: read
    };
    const std::string notContainer = "the gear's header container is not a section container";
    const std::string pointsPast = "the gear's header container points past its file";
    const std::string liesPast = "the gear's header container lies past its file";
    FBytes full = Support::WriteSectionTable(1023, std::vector<std::uint32_t>(1023, 0));
    FBytes tooMany = Support::WriteSectionTable(1024, std::vector<std::uint32_t>(1024, 0));
    const FCase cases[] = {
        {"count 0", Support::WriteSectionTable(0, {}), 0, notContainer},
        {"count 1", Support::WriteSectionTable(1, {8}), 0, ""},
        {"count 1023", full, 0, ""},
        {"count 1024", tooMany, 0, notContainer},
        {"a table past the span", Support::WriteSectionTable(3, {0, 0}), 0, notContainer},
        {"an offset at the span's end", Support::WriteSectionTable(2, {12, 12}), 0, ""},
        {"an offset a byte past the span", Support::WriteSectionTable(2, {12, 13}), 0, pointsPast},
        {"a position at the span's end", Support::WriteSectionTable(1, {0}), 8, liesPast},
        {"three bytes at the position", Support::WriteSectionTable(1, {0}), 5, liesPast},
        {"a position past the span", Support::WriteSectionTable(1, {0}), 9, liesPast},
    };
    for (const FCase& c : cases)
    {
        const TResult<std::vector<std::uint32_t>> read =
            ReadSectionContainer(c.Bytes, c.Position, "header container");
        EXPECT_EQ(read.ErrorText(), c.Error) << c.Name;
    }
}

TEST(SectionContainerTest, OffsetsAreAddedToThePositionInThirtyTwoBits)
{
    // A container at 8 whose entries are relative to it: 0 names the container itself, 0xFFFFFFF8 wraps
    // round to the span's start, and the last entry lands on the span's end.
    FBytes bytes(8, 0xAA);
    const FBytes table = Support::WriteSectionTable(3, {0, 0xFFFFFFF8u, 12 + 4});
    bytes.insert(bytes.end(), table.begin(), table.end());
    bytes.resize(bytes.size() + 4, 0xBB);
    const TResult<std::vector<std::uint32_t>> read = ReadSectionContainer(bytes, 8, "sound container");
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(*read, (std::vector<std::uint32_t>{8, 0, 24}));
    ASSERT_EQ(bytes.size(), 28u);

    // A wrapped sum that still lands past the span is refused.
    StoreU32Le(bytes.data() + 16, 0xFFFFFFF8u + 100);
    EXPECT_EQ(ReadSectionContainer(bytes, 8, "sound container").ErrorText(),
              "the gear's sound container points past its file");
}

TEST(SectionContainerTest, TheWriterReadsBack)
{
    const FBytes bytes = Support::WriteSectionContainer({FBytes{1, 2, 3}, FBytes{}, FBytes{4}});
    const TResult<std::vector<std::uint32_t>> read = ReadSectionContainer(bytes, 0, "model pack");
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(*read, (std::vector<std::uint32_t>{16, 19, 19}));
    EXPECT_EQ(bytes.size(), 20u);
}

} // namespace
} // namespace Varnoth
