/*
 * Converts names between the 16-bit glyph codes of the game and the text of the characters they
 * stand for, in both directions, using a small glyph map built for the tests. GlyphsToText fails
 * on a glyph that the map lacks, while TextToGlyphs cannot fail and writes the code 0x8000
 * instead. Both results are fields of 20 bytes padded with zeros, so expected values are given
 * short and filled up by NameOf. The last test feeds the output of one function to the other.
 */
#include "core/state/StateNames.h"
#include "core/text/MessageTable.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Pads short input with zeros and cuts off what goes beyond the field.
FStateName NameOf(const FBytes& bytes)
{
    FStateName name{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), name.size()), name.begin());
    return name;
}

// Writes each code low byte first, so 1 and 2 become the bytes 1, 0, 2, 0.
FBytes Codes(std::initializer_list<std::uint16_t> codes)
{
    FBytes bytes;
    for (const std::uint16_t code : codes)
        AppendU16Le(bytes, code);
    return bytes;
}

TEST(StateNamesTest, GlyphsBecomeTheTextOfTheirEntries)
{
    struct FCase
    {
        std::string_view Name;
        FBytes Glyphs;
        std::uint16_t End;
        FBytes Text; // the first bytes of the 20; the rest zero
    };
    // A full-width letter takes two bytes of text and a digit or space one, so "R2 d" fills six
    // bytes. The end code is a parameter: 15 ends most of these names, while with end code 0 the
    // codes 1, 2, 0, 4 stop after BC. An odd last byte is not half a code but is ignored.
    const FCase cases[] = {
        {"full-width letters", Support::GlyphNameField(Support::TestGlyphsOf("Adam"), 15), 15,
         Support::TestNameTextOf("Adam")},
        {"one-byte characters keep one byte",
         Support::GlyphNameField(Support::TestGlyphsOf("R2 d"), 15),
         15,
         {0x82, 0x71, '2', ' ', 0x82, 0x84}},
        {"a name that begins with the end code", Support::GlyphNameField({}, 15), 15, {}},
        {"ten codes and no end code", Support::GlyphNameField(Support::TestGlyphsOf("Abcdefghij"), {}), 15,
         Support::TestNameTextOf("Abcdefghij")},
        {"end code 0", Codes({1, 2, 0, 4}), 0, Support::TestNameTextOf("BC")},
        {"a field of five bytes holds two codes", {0, 0, 1, 0, 2}, 15, Support::TestNameTextOf("AB")},
        {"glyph 63 is the same character as glyph 0", Codes({63, 15}), 15, Support::TestNameTextOf("A")},
    };
    const FMessageTableSet map = Support::MakeTestGlyphMap();
    for (const FCase& c : cases)
    {
        const TResult<FStateName> text = GlyphsToText(c.Glyphs, c.End, map);
        ASSERT_TRUE(text) << c.Name << ": " << text.ErrorText();
        EXPECT_EQ(*text, NameOf(c.Text)) << c.Name;
    }
}

TEST(StateNamesTest, AGlyphWithoutAnEntryIsAFault)
{
    const FMessageTableSet map = Support::MakeTestGlyphMap();
    // Glyph 64 is the first one past the map. It stands between two good glyphs to show that the
    // whole name fails, not just its tail. 0x8000, which TextToGlyphs writes for an unknown
    // character, cannot be turned back into text either.
    const std::pair<FBytes, std::string> cases[] = {
        {Codes({0, 64, 1}), "a name uses glyph 64, which the glyph map lacks"},
        {Codes({0x8000}), "a name uses glyph 32768, which the glyph map lacks"},
        {Codes({0xFFFF, 15}), "a name uses glyph 65535, which the glyph map lacks"},
    };
    for (const auto& [glyphs, error] : cases)
        EXPECT_EQ(GlyphsToText(glyphs, 15, map).ErrorText(), error);

    // Tables without the name-character table have no entry at all.
    std::vector<FBytes> tables = Support::MakeTestNameTableList(4);
    // Takes the last table off the list, the one with the name characters.
    tables.pop_back();
    const TResult<FMessageTableSet> withoutNames =
        FMessageTableSet::Parse(Support::BuildNameTableSet(tables));
    ASSERT_TRUE(withoutNames) << withoutNames.ErrorText();
    EXPECT_EQ(GlyphsToText(Codes({0}), 15, *withoutNames).ErrorText(),
              "a name uses glyph 0, which the glyph map lacks");
    // The end code comes first, so no glyph is looked up and the missing table does not matter.
    EXPECT_TRUE(GlyphsToText(Codes({15}), 15, *withoutNames));
}

TEST(StateNamesTest, TextBecomesTheFirstGlyphOfEachCharacter)
{
    struct FCase
    {
        std::string_view Name;
        FBytes Text;
        // A byte at or above this begins a character of two bytes; a lower one is a character by
        // itself.
        std::uint8_t Threshold;
        FBytes Glyphs; // the first bytes of the 20; the rest zero
    };
    const FBytes fullA = Support::TestNameTextOf("A");
    auto join = [](std::initializer_list<FBytes> parts)
    {
        FBytes out;
        for (const FBytes& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // Glyphs 0 to 25 are the capitals, 26 to 51 the small letters, 52 to 61 the digits and 62 the
    // space, so x is 26 + 23 = 49. An unknown character writes 0x8000 and ends the name, which is
    // why the C after Q is dropped. With the threshold at 0x90, the lead byte 0x82 counts as a
    // character of its own and has no glyph.
    const FCase cases[] = {
        {"full-width and one-byte characters", Support::TestNameTextOf("Rx 42"), 0x80,
         Codes({17, 49, 62, 56, 54})},
        {"the first of two glyphs of a character", fullA, 0x80, Codes({0})},
        {"a character without a glyph ends the name",
         join({Support::TestNameTextOf("AB"), {'Q'}, Support::TestNameTextOf("C")}), 0x80,
         Codes({0, 1, 0x8000})},
        {"a 0 byte ends the text", join({Support::TestNameTextOf("AB"), {0}, Support::TestNameTextOf("C")}),
         0x80, Codes({0, 1})},
        {"a lead byte at the very end stops", join({Support::TestNameTextOf("AB"), {0x82}}), 0x80,
         Codes({0, 1})},
        {"ten characters at most", Support::TestNameTextOf("ABCDEFGHIJKL"), 0x80,
         Codes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"a byte below the threshold is a one-byte character", Support::TestNameTextOf("A"), 0x90,
         Codes({0x8000})},
        {"an empty text", {}, 0x80, {}},
    };
    const FMessageTableSet map = Support::MakeTestGlyphMap();
    for (const FCase& c : cases)
        EXPECT_EQ(TextToGlyphs(c.Text, c.Threshold, map), NameOf(c.Glyphs)) << c.Name;
}

TEST(StateNamesTest, NamesGoBothWaysThroughTheNameTable)
{
    const FMessageTableSet map = Support::MakeTestGlyphMap();
    // End code 0, as saves use it: glyph 0 cannot stand in such a name.
    for (const std::string_view name : {"Elly", "Zz 09", "Quintessa", "abcdefghij", "M"})
    {
        // TextToGlyphs leaves zeros after the last glyph, so its result matches a field that ends
        // with code 0.
        const FBytes glyphs = Support::GlyphNameField(Support::TestGlyphsOf(name), 0);
        const TResult<FStateName> text = GlyphsToText(glyphs, 0, map);
        ASSERT_TRUE(text) << name << ": " << text.ErrorText();
        EXPECT_EQ(*text, NameOf(Support::TestNameTextOf(name))) << name;
        EXPECT_EQ(TextToGlyphs(*text, Support::TestLeadThreshold, map), NameOf(glyphs)) << name;
    }
    // Every glyph of the table but the repeated one comes back as itself.
    for (std::uint16_t glyph = 0; glyph < Support::TestGlyphCount - 1; ++glyph)
    {
        // The end code 0xFFFF is no glyph of the map, so even glyph 0 can be converted here.
        const TResult<FStateName> text = GlyphsToText(Codes({glyph}), 0xFFFF, map);
        ASSERT_TRUE(text) << glyph;
        EXPECT_EQ(TextToGlyphs(*text, Support::TestLeadThreshold, map), NameOf(Codes({glyph}))) << glyph;
    }
}

} // namespace
} // namespace Varnoth
