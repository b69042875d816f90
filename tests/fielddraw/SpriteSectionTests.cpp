// The field's sprite files: a sprite section's count and offsets table, where each file's bytes end,
// files that name one offset, the bound on what a section's copies may hold, and sprite files read from
// the disc, plain or packed, with the texts of a missing file and of each step's fault.

#include "core/fielddraw/SpriteSection.h"

#include "core/disc/DiscFileIndex.h"
#include "core/formats/Lzss.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

FBytes Slice(const FBytes& bytes, std::size_t from, std::size_t to)
{
    return FBytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

FBytes SmallFile(std::uint16_t paletteSets = 1)
{
    return Support::WriteSpriteFile(Support::SmallSpriteFileSpec(paletteSets)).Bytes;
}

// The writer's default file: one animation, no frames, no palettes (42 bytes).
FBytes BareFile()
{
    return Support::WriteSpriteFile(Support::FSpriteFileSpec{}).Bytes;
}

TEST(SpriteSectionTest, TheCountAndTheTableMustFit)
{
    struct FCase
    {
        const char* Name;
        FBytes Section;
        std::string Error; // empty: parses to no files
    };
    const std::string shorter = "sprite section is shorter than its count";
    const FCase cases[] = {
        {"no bytes", {}, shorter},
        {"1 byte", {0}, shorter},
        {"2 bytes", {0, 0}, shorter},
        {"3 bytes", {0, 0, 0}, shorter},
        {"a count of 0 in 4 bytes", {0, 0, 0, 0}, ""},
        {"a count of 0 with bytes behind it", {0, 0, 0, 0, 9, 9, 9}, ""},
        {"2 files in 11 bytes",
         {2, 0, 0, 0, 11, 0, 0, 0, 11, 0, 0},
         "sprite section names 2 files its 11 bytes cannot hold"},
        // The table fits: the files are looked at, and both start at the section's end.
        {"2 files in 12 bytes",
         {2, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0},
         "sprite file 0 starts past its section"},
        // 4 x 2^30 + 4 wraps to 4 in 32 bits.
        {"a count whose table wraps 32 bits",
         {0, 0, 0, 0x40, 0, 0, 0, 0},
         "sprite section names 1073741824 files its 8 bytes cannot hold"},
        {"the largest count",
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         "sprite section names 4294967295 files its 8 bytes cannot hold"},
    };
    for (const FCase& c : cases)
    {
        const TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(c.Section);
        if (c.Error.empty())
        {
            ASSERT_TRUE(files) << c.Name << ": " << files.ErrorText();
            EXPECT_TRUE(files->empty()) << c.Name;
        }
        else
        {
            EXPECT_EQ(files.ErrorText(), c.Error) << c.Name;
        }
    }
}

TEST(SpriteSectionTest, AFileRunsToTheNextGreaterOffsetOrTheSectionsEnd)
{
    const FBytes small = BareFile();
    ASSERT_LE(small.size(), 60u);
    const FBytes larger = SmallFile(3);
    ASSERT_LE(larger.size(), 200u);

    struct FCase
    {
        const char* Name;
        Support::FSpriteSectionSpec Spec;
        // Per table entry: the section's bytes it must hold, from and to.
        std::vector<std::pair<std::size_t, std::size_t>> Ranges;
    };
    const FCase cases[] = {
        // Offsets 100 and 40 in 300 bytes: the table's order is not the bytes' order.
        {"offsets 100 and 40",
         {{{small, 40}, {larger, 100}}, {{1}, {0}}, std::nullopt, 300},
         {{100, 300}, {40, 100}}},
        // Equal offsets both end at the next greater one, not at each other.
        {"two equal offsets before another file",
         {{{small, 40}, {larger, 100}}, {{0}, {0}, {1}}, std::nullopt, 300},
         {{40, 100}, {40, 100}, {100, 300}}},
        {"two equal offsets at the last file",
         {{{small, 40}, {larger, 100}}, {{1}, {0}, {1}}, std::nullopt, 300},
         {{100, 300}, {40, 100}, {100, 300}}},
        // A file's bytes run over the gap behind it; the gap in front of the first file belongs to none.
        {"a gap between files",
         {{{small, 16}, {larger, 120}}, {{0}, {1}}, std::nullopt, std::nullopt},
         {{16, 120}, {120, 120 + larger.size()}}},
    };
    for (const FCase& c : cases)
    {
        const Support::FWrittenSpriteSection section = Support::WriteSpriteSection(c.Spec);
        const TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(section.Bytes);
        ASSERT_TRUE(files) << c.Name << ": " << files.ErrorText();
        ASSERT_EQ(files->size(), c.Ranges.size()) << c.Name;
        for (std::size_t i = 0; i < c.Ranges.size(); ++i)
        {
            const auto [from, to] = c.Ranges[i];
            const FSpriteFile& file = (*files)[i];
            EXPECT_EQ(file.Bytes, Slice(section.Bytes, from, to)) << c.Name << ", file " << i;
            // The header's tables, as the file's own parse gives them.
            const TResult<FSpriteFile> alone = ParseSpriteFile(file.Bytes);
            ASSERT_TRUE(alone) << c.Name << ", file " << i;
            EXPECT_EQ(file.AnimationTable, alone->AnimationTable) << c.Name << ", file " << i;
            EXPECT_EQ(file.FrameTable, alone->FrameTable) << c.Name << ", file " << i;
            EXPECT_EQ(file.Palettes, alone->Palettes) << c.Name << ", file " << i;
        }
    }
}

TEST(SpriteSectionTest, TheFirstFaultEndsTheParse)
{
    const FBytes small = SmallFile();
    FBytes broken = small;
    StoreU32Le(broken.data() + 4, 0xFFFF); // the animation table lies past the file
    const std::string brokenText(ParseSpriteFile(broken).ErrorText());
    ASSERT_FALSE(brokenText.empty());

    struct FCase
    {
        const char* Name;
        Support::FSpriteSectionSpec Spec;
        std::string Error;
    };
    const FCase cases[] = {
        {"an offset at the section's end",
         {{{small}}, {{0}, {0, 4 + 8 + small.size()}}},
         "sprite file 1 starts past its section"},
        {"an offset past the section's end",
         {{{small}}, {{0}, {0, 0xFFFFFFFF}}},
         "sprite file 1 starts past its section"},
        // The section's own first word is its count, 1, not 3.
        {"an offset at the count",
         {{{small}}, {{0, 0}}},
         "sprite file 0: not a sprite file: it does not start with its three sections"},
        {"a broken file after a good one",
         {{{small}, {broken}}, {{0}, {1}, {0}}},
         "sprite file 1: " + brokenText},
        // A file past the section's end fails even though a later one would not parse either.
        {"a file past the end before a broken one",
         {{{small}, {broken}}, {{0}, {0, 4000}, {1}}},
         "sprite file 1 starts past its section"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseSpriteSection(Support::WriteSpriteSection(c.Spec).Bytes).ErrorText(), c.Error)
            << c.Name;
}

TEST(SpriteSectionTest, FilesNamingOneOffsetShareItsParse)
{
    // Many entries name the last file: each runs to the section's end, so each would copy and parse the
    // same bytes again. They are copies of the first file parsed there.
    constexpr std::size_t entries = 65536;
    const FBytes small = SmallFile();
    Support::FSpriteSectionSpec spec;
    spec.Files = {{small}, {BareFile()}};
    spec.Entries.assign(entries, Support::FSpriteSectionEntry{1});
    spec.Entries[3] = Support::FSpriteSectionEntry{0};
    const Support::FWrittenSpriteSection section = Support::WriteSpriteSection(spec);

    const TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(section.Bytes);
    ASSERT_TRUE(files) << files.ErrorText();
    ASSERT_EQ(files->size(), entries);
    const FSpriteFile& first = (*files)[0];
    EXPECT_EQ(first.Bytes, Slice(section.Bytes, section.FileOffsets[1], section.Bytes.size()));
    EXPECT_EQ((*files)[3].Bytes, small);
    for (std::size_t i = 0; i < entries; ++i)
    {
        if (i == 3)
            continue;
        const FSpriteFile& file = (*files)[i];
        ASSERT_EQ(file.Bytes, first.Bytes) << "file " << i;
        ASSERT_EQ(file.AnimationTable, first.AnimationTable) << "file " << i;
        ASSERT_EQ(file.FrameTable, first.FrameTable) << "file " << i;
        ASSERT_EQ(file.Palettes, first.Palettes) << "file " << i;
    }
}

TEST(SpriteSectionTest, TheCopiesStayWithinABoundOfTheSection)
{
    // Every copy of a file holds its bytes. The field's 32 sprite slots may all name the section's one
    // file, however large it is; a table that names one large file far more often is refused before its
    // copies are made.
    FBytes large = SmallFile();
    large.resize(1000, 0);
    const auto sectionOf = [&](std::size_t entries)
    {
        Support::FSpriteSectionSpec spec;
        spec.Files = {{large}};
        spec.Entries.assign(entries, Support::FSpriteSectionEntry{0});
        return Support::WriteSpriteSection(spec).Bytes;
    };

    const FBytes slots = sectionOf(32);
    const TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(slots);
    ASSERT_TRUE(files) << files.ErrorText();
    EXPECT_EQ(files->size(), 32u);
    EXPECT_EQ(files->back().Bytes, large);

    // 4,096 entries: 16,388 bytes of table and 1,000 of file, 17,388 in all, whose 32 copies hold 556,416
    // bytes: the 557th file passes them.
    const FBytes many = sectionOf(4096);
    ASSERT_EQ(many.size(), 17388u);
    EXPECT_EQ(
        ParseSpriteSection(many).ErrorText(),
        "sprite file 556 brings the sprite section's copies to 557000 bytes, more than 32 times its 17388 "
        "bytes");
}

TEST(SpriteFileLoadTest, PlainOrPackedByTheFirstWord)
{
    // A stored file is plain when at least 4 bytes start with the word 3, else packed.
    struct FCase
    {
        FBytes Bytes;
        bool Plain;
    };
    const FCase cases[] = {
        {{}, false},
        {{3}, false},
        {{3, 0, 0}, false},
        {{3, 0, 0, 0}, true},
        {{3, 0, 0, 0, 7}, true},
        {{3, 0, 0, 1}, false},
        {{0, 0, 0, 3}, false},
        {{4, 0, 0, 0}, false},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(IsPlainSpriteFile(c.Bytes), c.Plain) << ::testing::PrintToString(c.Bytes);
}

TEST(SpriteFileLoadTest, ReadsAPlainOrAPackedFileOfTheDisc)
{
    const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(Support::SmallSpriteFileSpec(2));
    const FBytes packed = Support::PackSpriteFile(written.Bytes);
    ASSERT_TRUE(DecompressLzss(packed));
    // A plain file is never unpacked: read as LZSS, its size word 3 cannot be met by a whole group.
    ASSERT_FALSE(DecompressLzss(written.Bytes));

    struct FCase
    {
        const char* Name;
        FBytes Stored;
    };
    const FCase cases[] = {{"plain", written.Bytes}, {"packed", packed}};
    for (const FCase& c : cases)
    {
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenSpriteFileDisc(c.Stored, 9);
        ASSERT_TRUE(disc) << disc.ErrorText();
        const TResult<FSpriteFile> file =
            LoadSpriteFile(disc->Disc, disc->Index, Support::SpriteFileDirectory, 9);
        ASSERT_TRUE(file) << c.Name << ": " << file.ErrorText();
        // A plain file comes with the rest of its last sector.
        ASSERT_GE(file->Bytes.size(), written.Bytes.size()) << c.Name;
        EXPECT_EQ(Slice(file->Bytes, 0, written.Bytes.size()), written.Bytes) << c.Name;
        EXPECT_EQ(file->AnimationTable, written.AnimationTable) << c.Name;
        EXPECT_EQ(file->FrameTable, written.FrameTable) << c.Name;
        EXPECT_EQ(file->Palettes, written.Palettes) << c.Name;
        EXPECT_EQ(file->CountPaletteSets(), 2) << c.Name;
    }
}

TEST(SpriteFileLoadTest, EachStepsFaultPassesThrough)
{
    const FBytes plain = SmallFile();
    FBytes broken = plain;
    StoreU32Le(broken.data() + 4, 0xFFFF);
    const std::string brokenText(ParseSpriteFile(broken).ErrorText());
    ASSERT_FALSE(brokenText.empty());
    const FBytes notSprite = {4, 0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,
                              9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // The disc hands over whole sectors: 3 stored bytes 3, 0, 0 come with the zeros of their sector, which
    // make them plain.
    FBytes threeInASector(2048, 0);
    threeInASector[0] = 3;
    const std::string threeText(ParseSpriteFile(threeInASector).ErrorText());
    ASSERT_FALSE(threeText.empty());

    struct FCase
    {
        const char* Name;
        FBytes Stored;
        std::string Error;
    };
    const FCase cases[] = {
        {"a plain file that does not parse", broken, brokenText},
        {"3 bytes of a plain file's start", {3, 0, 0}, threeText},
        // The zeros behind a packed file are read as its data too.
        {"a packed file that does not unpack",
         {0x40, 0, 0, 0, 1, 5, 0},
         "LZSS reference outside the output written so far"},
        {"a packed file longer than its sector", {0, 0, 0x10, 0, 0}, "LZSS stream ends before its data does"},
        {"a packed file that claims too much",
         {0xFF, 0xFF, 0xFF, 0x7F, 0},
         "LZSS stream claims 2147483647 bytes, more than the console's RAM"},
        {"a packed file of a broken sprite file", Support::PackSpriteFile(broken), brokenText},
        {"a packed file of something else", Support::PackSpriteFile(notSprite),
         "not a sprite file: it does not start with its three sections"},
    };
    for (const FCase& c : cases)
    {
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenSpriteFileDisc(c.Stored, 3);
        ASSERT_TRUE(disc) << disc.ErrorText();
        EXPECT_EQ(LoadSpriteFile(disc->Disc, disc->Index, Support::SpriteFileDirectory, 3).ErrorText(),
                  c.Error)
            << c.Name;
    }
}

TEST(SpriteFileLoadTest, AFileTheIndexLacks)
{
    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(Support::SpriteFileDirectory, 5, SmallFile());
    builder.AddIndexedFile(2, 6, SmallFile());
    builder.SetIndexRecord(Support::SpriteFileDirectory, 7, FDiscFileRecord{40, 0});
    builder.AddIndexedFile(Support::SpriteFileDirectory, 8, SmallFile());
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();
    ASSERT_TRUE(LoadSpriteFile(disc->Disc, disc->Index, Support::SpriteFileDirectory, 5));

    struct FCase
    {
        std::int32_t Directory;
        std::int32_t File;
        std::string Error;
    };
    const FCase cases[] = {
        {4, 6, "sprite file 4/6 is not in the file index"}, // only directory 2 has a file 6
        {4, 7, "sprite file 4/7 is not in the file index"}, // a record that holds no file
        {4, 9, "sprite file 4/9 is not in the file index"}, // past the directory's last file
        {4, 0, "sprite file 4/0 is not in the file index"},
        {4, -1, "sprite file 4/-1 is not in the file index"},
        {-3, 5, "sprite file -3/5 is not in the file index"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(LoadSpriteFile(disc->Disc, disc->Index, c.Directory, c.File).ErrorText(), c.Error)
            << c.Directory << "/" << c.File;
}

TEST(SpriteFileLoadTest, AReadFaultPassesThrough)
{
    // File 8's record names sectors far past the image: the read's own fault, before anything is read.
    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(Support::SpriteFileDirectory, 5, SmallFile());
    builder.SetIndexRecord(Support::SpriteFileDirectory, 8, FDiscFileRecord{0xFFF000, 4096});
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();
    const FDiscFileRecord* record = disc->Index.Find(Support::SpriteFileDirectory, 8);
    ASSERT_NE(record, nullptr);
    const TResult<FBytes> read = ReadIndexedFileSectors(disc->Disc, *record);
    ASSERT_FALSE(read);
    EXPECT_EQ(LoadSpriteFile(disc->Disc, disc->Index, Support::SpriteFileDirectory, 8).ErrorText(),
              read.ErrorText());
}

} // namespace
} // namespace Varnoth
