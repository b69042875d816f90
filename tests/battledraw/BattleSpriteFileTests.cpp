// Battle sprite files read from written bytes: the extra sections with their kinds, offsets, sizes and
// nested sprites, the offset table checked in 64 bits, the faults of each section with its number, and the
// file's name put in front of a reader's fault but not of a read fault.

#include "core/battledraw/BattleSpriteFile.h"

#include "tests/support/battledraw/BattleSpriteFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A nested section must have exactly three sections, while the outer file may have more. The
// reader therefore has two wordings, and the outer one says "at least three sections".
constexpr const char* NotThreeSections = "not a sprite file: it does not start with its three sections";

// A nested sprite file of three sections whose count word is 4: not a plain sprite file.
FBytes ExtendedNestedSection()
{
    Support::FSpriteFileSpec spec;
    spec.SectionCount = 4;
    spec.FurtherSections = {0};
    return Support::NestedSpriteSection(spec);
}

TEST(BattleSpriteFileTest, ExtraSectionsKeepTheirKindsPlacesAndNestedSprites)
{
    Support::FSpriteFileSpec nestedSpec;
    nestedSpec.PaletteSets = {{0x001F, 0x7C00}};
    const FBytes nested = Support::NestedSpriteSection(nestedSpec);
    Support::FBattleSpriteFileSpec spec;
    // The sprite itself owns sections 0 to 2, so these three become sections 3, 4 and 5, and
    // Starts[0] is the start of section 3.
    spec.Extra = {Support::SoundBankSection(), Support::EffectSetSection({9, 9, 9}), nested};
    const Support::FWrittenBattleSpriteFile written = Support::WriteBattleSpriteFile(spec);

    const TResult<FBattleSpriteFile> file = ReadBattleSpriteFile(written.Bytes);
    ASSERT_TRUE(file) << file.ErrorText();
    EXPECT_EQ(file->Sprite.Bytes, written.Bytes);
    EXPECT_FALSE(file->Attacks);
    // The size is the section's end less its start, tag included: 7 is a tag of four bytes and the
    // three bytes given above. The nested sprite has no tag, so its size is that of the whole
    // written section.
    const std::vector<FBattleSpriteSection> expected = {
        {BattleSpriteSectionKind::SoundBank, written.Starts[0], 8},
        {BattleSpriteSectionKind::EffectSet, written.Starts[1], 7},
        {BattleSpriteSectionKind::Nested, written.Starts[2], static_cast<std::uint32_t>(nested.size())}};
    EXPECT_EQ(file->Sections, expected);
    // NestedSprites runs parallel to Sections, one entry for each extra section, and the entry of
    // a tagged section stays empty. Both lists can then be read with the same index.
    ASSERT_EQ(file->NestedSprites.size(), 3u);
    EXPECT_FALSE(file->NestedSprites[0]);
    EXPECT_FALSE(file->NestedSprites[1]);
    ASSERT_TRUE(file->NestedSprites[2]);
    EXPECT_EQ(file->NestedSprites[2]->Bytes, nested);
    // The nested sprite holds its own copy: its offsets count from the section's start.
    EXPECT_EQ(file->NestedSprites[2]->Palettes, LoadU32Le(&nested[12]));
}

TEST(BattleSpriteFileTest, ACountOfThreeOrLessLeavesTheSectionListsEmpty)
{
    struct FCase
    {
        const char* Name;
        std::vector<FBytes> Extra;
        std::optional<std::uint32_t> Count;
    };
    // The second case writes both sections into the file but lets the count word stop before them.
    // Its second section would be a fault if it were parsed, so a good result also shows that the
    // count decides what is read, not the bytes that follow.
    const std::vector<FCase> cases = {
        {"a plain sprite file", {}, std::nullopt},
        {"a count of 3 before further sections", {Support::SoundBankSection(), ExtendedNestedSection()}, 3},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteFileSpec spec;
        spec.Extra = c.Extra;
        spec.Count = c.Count;
        const TResult<FBattleSpriteFile> file =
            ReadBattleSpriteFile(Support::WriteBattleSpriteFile(spec).Bytes);
        ASSERT_TRUE(file) << c.Name << ": " << file.ErrorText();
        EXPECT_TRUE(file->Sections.empty()) << c.Name;
        EXPECT_TRUE(file->NestedSprites.empty()) << c.Name;
    }
}

TEST(BattleSpriteFileTest, AnEmptyTaggedSectionIsRecordedWithoutFurtherTests)
{
    // Section 3 ends where it starts; its tag still lies inside the file.
    Support::FBattleSpriteFileSpec spec;
    spec.Extra = {Support::SoundBankSection({})};
    // The file is written twice because the start of section 3 is known only after the first
    // write. A section ends where the next offset points, so setting offset 4 to that start makes
    // section 3 empty.
    const std::uint32_t start = Support::WriteBattleSpriteFile(spec).Starts[0];
    spec.Offsets = {{4, start}};
    const Support::FWrittenBattleSpriteFile written = Support::WriteBattleSpriteFile(spec);
    // Changing the offset must not shorten the file: the four tag bytes have to stay behind the
    // start, or the reader would find the section past the file.
    ASSERT_EQ(written.Bytes.size(), start + 4u);

    const TResult<FBattleSpriteFile> file = ReadBattleSpriteFile(written.Bytes);
    ASSERT_TRUE(file) << file.ErrorText();
    // The kind still comes from the tag at the start, although the section's own size of 0 does
    // not cover it.
    const std::vector<FBattleSpriteSection> expected = {
        {BattleSpriteSectionKind::SoundBank, written.Starts[0], 0}};
    EXPECT_EQ(file->Sections, expected);
    ASSERT_EQ(file->NestedSprites.size(), 1u);
    EXPECT_FALSE(file->NestedSprites[0]);
}

TEST(BattleSpriteFileTest, FaultsNameTheSectionThatBreaks)
{
    // Every file has a sound section 3 and a sound section 4 unless the case says otherwise.
    Support::FBattleSpriteFileSpec base;
    base.Extra = {Support::SoundBankSection(), Support::EffectSetSection()};
    const Support::FWrittenBattleSpriteFile plain = Support::WriteBattleSpriteFile(base);
    // Both values come from the unchanged file, so the cases below can place an offset exactly at,
    // before or after a true limit.
    const std::uint32_t length = plain.End;
    const std::uint32_t start3 = plain.Starts[0];

    struct FCase
    {
        // Name only labels a failed case. An empty Count, Offsets or Extra keeps what the base
        // file has; Offsets is keyed by place in the offset table, where entry N + 1 ends section
        // N.
        const char* Name;
        std::optional<std::uint32_t> Count;
        std::map<std::uint32_t, std::uint32_t> Offsets;
        std::optional<std::vector<FBytes>> Extra;
        std::string Error;
    };
    // The table takes 8 + 4 * count bytes: the count, the starts and one final end. In 32 bits a
    // count of 0x40000000 would give 8 and 0xFFFFFFFF would give 4, and both would seem to fit. A
    // start of 0xFFFFFFFE plus a four-byte tag would likewise wrap to 2. At length - 3 the tag
    // ends one byte past the file, so even an empty section is refused there. An empty section
    // without a sound tag goes to the sprite parser and fails, unlike an empty sound bank.
    const std::vector<FCase> cases = {
        {"a count word of 2",
         2,
         {},
         std::nullopt,
         "not a sprite file: it does not start with at least three sections"},
        {"a count whose table would wrap in 32 bits",
         0x40000000,
         {},
         std::nullopt,
         "a battle sprite file's sections run past it"},
        {"the largest count", 0xFFFFFFFF, {}, std::nullopt, "a battle sprite file's sections run past it"},
        {"a table one word past the file",
         (length - 8) / 4 + 1,
         {},
         std::nullopt,
         "a battle sprite file's sections run past it"},
        {"a start that wraps in 32 bits",
         std::nullopt,
         {{3, 0xFFFFFFFE}},
         std::nullopt,
         "a battle sprite file's section 3 lies past it"},
        {"an empty section three bytes before the end",
         std::nullopt,
         {{4, length - 3}, {5, length - 3}},
         std::nullopt,
         "a battle sprite file's section 4 lies past it"},
        {"an end before the start",
         std::nullopt,
         {{4, start3 - 1}},
         std::nullopt,
         "a battle sprite file's section 3 lies past it"},
        {"an end past the file",
         std::nullopt,
         {{5, length + 1}},
         std::nullopt,
         "a battle sprite file's section 4 lies past it"},
        {"a section beyond the written ones",
         6,
         {},
         std::nullopt,
         "a battle sprite file's section 5 lies past it"},
        {"an empty section of no sound tag",
         std::nullopt,
         {{4, start3}},
         std::vector<FBytes>{ExtendedNestedSection(), Support::SoundBankSection()},
         std::string("a battle sprite file's section 3: ") + NotThreeSections},
        {"a nested file of four sections",
         std::nullopt,
         {},
         std::vector<FBytes>{Support::SoundBankSection(), ExtendedNestedSection()},
         std::string("a battle sprite file's section 4: ") + NotThreeSections},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteFileSpec spec = base;
        spec.Count = c.Count;
        spec.Offsets = c.Offsets;
        if (c.Extra)
            spec.Extra = *c.Extra;
        const TResult<FBattleSpriteFile> file =
            ReadBattleSpriteFile(Support::WriteBattleSpriteFile(spec).Bytes);
        // The whole text is compared, so a wrong section number fails as well as a wrong kind of
        // fault.
        EXPECT_EQ(file.ErrorText(), c.Error) << c.Name;
    }
}

TEST(BattleSpriteFileTest, ANamedReadPutsTheNameBeforeTheReadersFaultsOnly)
{
    Support::FBattleSpriteFileSpec good;
    good.Extra = {Support::SoundBankSection()};
    Support::FBattleSpriteFileSpec broken = good;
    // Offset 4 ends section 3, so only that section breaks and the sprite before it still parses.
    broken.Offsets = {{4, 0xFFFFFFFF}};

    struct FCase
    {
        const char* Name;
        TResult<FBytes> Read;
        std::string Error;
    };
    // Nineteen bytes of 3 give a count word of 0x03030303. That is more than three, but the
    // offsets are just as large and point far past the file, so a big count alone does not pass.
    // An empty error text stands for a good read.
    const std::vector<FCase> cases = {
        {"a whole file", Support::WriteBattleSpriteFile(good).Bytes, ""},
        {"a section fault", Support::WriteBattleSpriteFile(broken).Bytes,
         "effect 7: a battle sprite file's section 3 lies past it"},
        {"a fault of the sprite parser", FBytes(19, 3),
         "effect 7: not a sprite file: it does not start with at least three sections"},
        {"a read fault", FError("the disc lacks file 48 of directory 14"),
         "the disc lacks file 48 of directory 14"},
    };
    for (const FCase& c : cases)
    {
        const TResult<FBattleSpriteFile> file = ReadNamedBattleSpriteFile(c.Read, "effect 7");
        EXPECT_EQ(file.ErrorText(), c.Error) << c.Name;
        // A good file implies that the read held bytes, so *c.Read is dereferenced only in that
        // case; the read fault has none.
        if (file)
        {
            EXPECT_EQ(file->Sprite.Bytes, *c.Read) << c.Name;
        }
    }
}

} // namespace
} // namespace Varnoth
