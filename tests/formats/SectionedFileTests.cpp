/*
 * Checks the reading of files that hold several LZSS streams behind a count and a table of
 * offsets. CountLzssSections judges the shape of the whole table and gives no count when a rule is
 * broken. ReadLzssSection looks up the offset of one section, numbered from 1, and unpacks from
 * there, reporting trouble as an error text. It is the more lenient of the two, which the last
 * test pins by giving both the same file.
 */
#include "core/formats/Lzss.h"
#include "core/formats/SectionedFile.h"
#include "tests/support/formats/LzssPacker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A file of `size` bytes with the count and the offsets given, zeros after them.
FBytes ShapedFile(std::uint32_t count, std::initializer_list<std::uint32_t> offsets, std::size_t size)
{
    FBytes out;
    AppendU32Le(out, count);
    for (std::uint32_t offset : offsets)
        AppendU32Le(out, offset);
    // The larger of the two sizes wins, so a small `size` never cuts the words already written: a
    // count of 3 with two offsets and a size of 12 stays at 12 bytes, one offset short of the 16
    // its table needs.
    out.resize(std::max(out.size(), size), 0);
    return out;
}

TEST(SectionedFileShape, CountsAndOffsets)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::optional<std::uint32_t> Count;
    };
    // The cases pin both sides of each limit. A count of 3 ends the table at 4 + 4 x 3 = 16, so an
    // offset of 12 is refused and 16 is taken; in a file of 30 bytes, 29 is taken and 30 refused.
    // Offsets may repeat but not fall.
    const FCase cases[] = {
        {"too short", FBytes{1, 0, 0}, std::nullopt},
        {"count 0", ShapedFile(0, {}, 30), std::nullopt},
        {"count 65", ShapedFile(65, {}, 1000), std::nullopt},
        {"count 1", ShapedFile(1, {8}, 12), 1u},
        {"table past the end", ShapedFile(3, {16, 16}, 12), std::nullopt},
        {"equal offsets", ShapedFile(3, {16, 16, 24}, 30), 3u},
        {"decreasing", ShapedFile(3, {20, 16, 24}, 30), std::nullopt},
        {"inside the table", ShapedFile(3, {12, 16, 24}, 30), std::nullopt},
        {"at the end", ShapedFile(3, {16, 16, 30}, 30), std::nullopt},
        {"just before the end", ShapedFile(3, {16, 16, 29}, 30), 3u},
        {"count 64",
         []
         {
             FBytes file;
             AppendU32Le(file, 64);
             for (int k = 0; k < 64; ++k)
                 AppendU32Le(file, 260);
             // The table ends at 4 + 4 x 64 = 260, where all the offsets point, so one more byte
             // is needed to keep them inside the file.
             file.resize(261);
             return file;
         }(),
         64u},
        {"huge count", ShapedFile(0xFFFFFFFF, {8}, 16), std::nullopt},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(CountLzssSections(c.Bytes), c.Count) << c.Name;
}

TEST(SectionedFileSections, ReadsEachSectionToItsSizeWord)
{
    std::vector<FBytes> plain;
    std::vector<FBytes> packed;
    for (int k = 0; k < 3; ++k)
    {
        FBytes data(64 * (k + 1));
        // Each value repeats k + 2 times, so the sections differ in content as well as in length
        // (64, 128 and 192 bytes) and one read in place of another cannot pass.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>((i / (k + 2)) ^ k);
        const auto stream = Support::PackLzss(data);
        ASSERT_TRUE(stream.WholeGroups);
        plain.push_back(data);
        packed.push_back(stream.Bytes);
    }
    const FBytes file = Support::BuildSectionedFile(packed);
    EXPECT_EQ(CountLzssSections(file), 3u);
    for (std::uint32_t k = 1; k <= 3; ++k)
    {
        auto section = ReadLzssSection(file, k);
        ASSERT_TRUE(section) << k << ": " << section.ErrorText();
        EXPECT_EQ(*section, plain[k - 1]) << k;
    }
    EXPECT_EQ(ReadLzssSection(file, 4).ErrorText(), "the file lacks section 4");
}

TEST(SectionedFileSections, Faults)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::uint32_t Section;
        const char* Error;
    };
    // The offset of section k is the word at byte 4 x k. For section 0 that would be the count
    // itself, so it has to be refused. In the 12-byte file the word of section 3 would start at
    // 12, so a count of 5 alone does not make the section present. Offset 8 in 10 bytes leaves two
    // bytes, too few for the stream's size word, and the unpacker's own error comes through.
    const FCase cases[] = {
        {"section 0", ShapedFile(1, {8}, 12), 0, "the file lacks section 0"},
        {"count 0", ShapedFile(0, {}, 30), 1, "the file lacks section 1"},
        {"no count", FBytes{1, 0}, 1, "the file lacks section 1"},
        {"count below the section", ShapedFile(2, {12, 12}, 30), 3, "the file lacks section 3"},
        {"offset table cut short", ShapedFile(5, {24, 24}, 12), 3, "the file lacks section 3"},
        {"huge count, short table", ShapedFile(0xFFFFFFFF, {8}, 8), 0xFFFFFFFF,
         "the file lacks section 4294967295"},
        {"past the end", ShapedFile(3, {16, 16, 30}, 30), 3, "section 3 starts past the file's end"},
        {"far past the end", ShapedFile(1, {0xFFFFFFF0}, 30), 1, "section 1 starts past the file's end"},
        {"section's stream is short", ShapedFile(1, {8}, 10), 1, "LZSS stream has no size"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadLzssSection(c.Bytes, c.Section).ErrorText(), c.Error) << c.Name;
}

TEST(SectionedFileSections, AnyCountAndUnorderedOffsetsAreRead)
{
    // Section 2 first in the file, section 1 after it, and a count beyond the shape test's 64.
    const auto one = Support::PackLzss(FBytes(16, 1)).Bytes;
    const auto two = Support::PackLzss(FBytes(24, 2)).Bytes;
    FBytes file;
    // Only two offsets follow this count, so the word for section 3, at byte 12, falls on the
    // first bytes of section 2's stream.
    AppendU32Le(file, 100);
    const std::uint32_t tableEnd = 4 + 4 * 2;
    AppendU32Le(file, tableEnd + static_cast<std::uint32_t>(two.size()));
    AppendU32Le(file, tableEnd);
    file.insert(file.end(), two.begin(), two.end());
    file.insert(file.end(), one.begin(), one.end());
    // The shape test has two grounds to refuse this file, the count of 100 and the falling
    // offsets, yet both sections can be read.
    EXPECT_EQ(CountLzssSections(file), std::nullopt);
    auto first = ReadLzssSection(file, 1);
    ASSERT_TRUE(first) << first.ErrorText();
    EXPECT_EQ(*first, FBytes(16, 1));
    auto second = ReadLzssSection(file, 2);
    ASSERT_TRUE(second) << second.ErrorText();
    EXPECT_EQ(*second, FBytes(24, 2));
    // Section 3 is in the count but its offset would lie past the file's bytes for the table.
    EXPECT_TRUE(ReadLzssSection(file, 3).HasError());
}

} // namespace
} // namespace Varnoth
