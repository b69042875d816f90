/*
 * Tests how the raw bytes of a settings file become UTF-8 text before ParseSettings sees them.
 * Small helpers build the input byte by byte, the table then runs its cases with UTF-16 in both
 * byte orders, and the last test goes through decoding and parsing together.
 */
#include "core/settings/SettingsFileBytes.h"

#include "core/settings/SettingsText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace std::string_literals;

// Takes ints so that a list can mix numbers and characters without narrowing errors. Each value
// must fit in a byte, as the cast cuts off the rest.
FBytes Bytes(std::initializer_list<int> values)
{
    FBytes bytes;
    for (const int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

FBytes Join(FBytes first, const FBytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

FBytes FromText(std::string_view text)
{
    return FBytes(text.begin(), text.end());
}

// Text as UTF-16 units of one order, after its mark.
FBytes Utf16(std::u16string_view units, bool bigEndian)
{
    // The mark is U+FEFF in the chosen order. A unit such as 0x20AC follows as 20 AC in big-endian
    // and AC 20 in little-endian.
    FBytes bytes = bigEndian ? Bytes({0xFE, 0xFF}) : Bytes({0xFF, 0xFE});
    for (const char16_t unit : units)
    {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}
// Takes the units singly, so that a case can hold half a surrogate pair or a zero.
FBytes Utf16(std::initializer_list<char16_t> units, bool bigEndian)
{
    return Utf16(std::u16string_view(units.begin(), units.size()), bigEndian);
}

TEST(SettingsFileBytes, DecodesEachEncodingIntoUtf8)
{
    struct FCase
    {
        const char* What;
        FBytes Bytes;
        std::string Text;
    };
    for (const bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, or F0 9F 98 80. A half
        // without its partner becomes U+FFFD, EF BF BD, and the unit after it is still decoded.
        // Some expected texts are split because a hex escape would take the following letter as
        // another digit. The s suffix keeps the zero byte, where a plain literal would end.
        const FCase cases[] = {
            {"plain UTF-8", FromText("a = b\n\xC3\xA9"), "a = b\n\xC3\xA9"},
            {"nothing", {}, ""},
            {"a UTF-8 mark, dropped", Join(Bytes({0xEF, 0xBB, 0xBF}), FromText("a = b\n")), "a = b\n"},
            {"the UTF-8 mark alone", Bytes({0xEF, 0xBB, 0xBF}), ""},
            {"two bytes of a UTF-8 mark are text", Bytes({0xEF, 0xBB, 'a'}),
             "\xEF\xBB"
             "a"},
            {"a UTF-8 mark after the start is text", FromText("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF"},
            {"ASCII", Utf16({u'k', u' ', u'=', u' ', u'1', u'\r', u'\n'}, big), "k = 1\r\n"},
            {"two- and three-byte characters", Utf16({0x00E9, 0x20AC, 0xFFFD}, big),
             "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD"},
            {"a surrogate pair", Utf16({u'a', 0xD83D, 0xDE00, u'b'}, big),
             "a\xF0\x9F\x98\x80"
             "b"},
            {"the highest character", Utf16({0xDBFF, 0xDFFF}, big), "\xF4\x8F\xBF\xBF"},
            {"a high surrogate at the end", Utf16({u'a', 0xD83D}, big), "a\xEF\xBF\xBD"},
            {"a high surrogate before another character", Utf16({0xD83D, u'a'}, big),
             "\xEF\xBF\xBD"
             "a"},
            {"two high surrogates, then a low one", Utf16({0xD83D, 0xD83D, 0xDE00}, big),
             "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
            {"a low surrogate alone", Utf16({0xDE00, u'a'}, big),
             "\xEF\xBF\xBD"
             "a"},
            {"a zero unit", Utf16({u'a', 0, u'b'}, big), "a\0b"s},
            {"the mark alone", Utf16({}, big), ""},
            {"an odd last byte, dropped", Join(Utf16({u'A'}, big), Bytes({0x42})), "A"},
            {"the mark and one byte", Join(Utf16({}, big), Bytes({0x41})), ""},
        };
        for (const FCase& c : cases)
        {
            SCOPED_TRACE(c.What);
            EXPECT_EQ(DecodeSettingsFileBytes(c.Bytes), c.Text);
        }
    }
}

TEST(SettingsFileBytes, TheFirstKeyAfterAMarkIsRead)
{
    // An editor that saves with a UTF-8 mark: without the mark dropped, the first key would be
    // "\xEF\xBB\xBFcamera.zoom", unknown, and silently take its default.
    const FGameSettings marked = ParseSettings(DecodeSettingsFileBytes(
        Join(Bytes({0xEF, 0xBB, 0xBF}), FromText("camera.zoom = 2\ngame.text_speed = 3\n"))));
    // 2 differs from the default of 1.25, so a first key that was lost would show. The same holds
    // for 0.5 below, where a carriage return also follows the number.
    EXPECT_EQ(marked.CameraZoom, 2.0f);

    // The same file saved as UTF-16.
    for (const bool big : {false, true})
        EXPECT_EQ(ParseSettings(DecodeSettingsFileBytes(Utf16(u"camera.zoom = 0.5\r\n", big))).CameraZoom,
                  0.5f)
            << big;
}

} // namespace
} // namespace Varnoth
