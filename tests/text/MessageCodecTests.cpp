/*
 * Pins how message text and message bytes turn into each other, and how encoded messages are
 * measured, cut into pages, joined and listed as glyphs. Encoding yields bytes closed by 00 or
 * nothing at all, while decoding writes what it cannot name as braced codes and stops at the end
 * byte. Most of the edge cases turn on one rule: 00 and 02 end a message or a page only where a
 * code starts, not inside a control's arguments or a two-byte glyph. The larger tests are case
 * tables, run under a trace that names the failing case.
 */
#include "core/text/MessageCodec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace Varnoth
{
namespace
{

// The ASCII map's glyphs of the letters used below.
constexpr std::uint8_t A = 0x20, B = 0x21, C = 0x22;

// Writes upper-case pairs with one blank between them, so {0x0F, 0x1E} gives "0F 1E" and no bytes
// give an empty string. The round-trip tests splice the result into message text, so it must keep
// the decoder's own spelling.
std::string Hex(FByteSpan bytes)
{
    std::string out;
    for (std::uint8_t b : bytes)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

TEST(MessageEncode, ReadsCharactersLinesAndBracedCodes)
{
    struct FCase
    {
        std::string Text;
        std::optional<FBytes> Bytes;
    };
    // An expected std::nullopt means the whole text is refused, not just the bad code. Arguments
    // are one or two hex digits of either case after exactly one blank, while names are
    // case-sensitive: "{wait 7}" gives 0F 00 07, but "{wait 123}" and "{circle}" give nothing.
    const std::vector<FCase> cases = {
        {"", FBytes{0x00}},
        {"A{page}\nB", FBytes{A, 0x02, 0x01, B, 0x00}},
        {"{more}{Circle}{Square}{Triangle}{Cross}{box}",
         FBytes{0x03, 0x6E, 0x6F, 0x70, 0x7F, 0xFF, 0xFF, 0x00}},
        {"{wait 1e}", FBytes{0x0F, 0x00, 0x1E, 0x00}},
        {"{wait 1E}", FBytes{0x0F, 0x00, 0x1E, 0x00}},
        {"{wait 7}", FBytes{0x0F, 0x00, 0x07, 0x00}},
        {"{wait 1E }", FBytes{0x0F, 0x00, 0x1E, 0x00}}, // the blank after an argument is stepped over
        {"{wait}", std::nullopt},
        {"{wait }", std::nullopt},
        {"{wait 123}", std::nullopt},
        {"{wait 1E 2}", std::nullopt},
        {"{wait  1E}", std::nullopt},
        {"{wait 1G}", std::nullopt},
        {"{table 01 02}", FBytes{0x0F, 0x03, 0x01, 0x02, 0x00}},
        {"{table 1 2}", FBytes{0x0F, 0x03, 0x01, 0x02, 0x00}},
        {"{table 01}", std::nullopt},
        {"{table 01 }", std::nullopt},
        {"{item}", FBytes{0x0F, 0x04, 0x00}},
        {"{item }", FBytes{0x0F, 0x04, 0x00}},
        {"{item 01}", std::nullopt},
        {"{00}", std::nullopt},
        {"{05}", FBytes{0x05, 0x00}},
        {"{0f}", FBytes{0x0F, 0x00}},
        {"{FD00}", std::nullopt},
        {"{FE00}", FBytes{0xFE, 0x00, 0x00}},
        {"{fe2a}", FBytes{0xFE, 0x2A, 0x00}},
        {"{x0F}", std::nullopt},
        {"{x10}", FBytes{0x0F, 0x10, 0x00}},
        {"{xff}", FBytes{0x0F, 0xFF, 0x00}},
        {"{X10}", std::nullopt},
        {"{x1}", std::nullopt},
        {"{circle}", std::nullopt},
        {"{Circle}", FBytes{0x6E, 0x00}},
        {"{}", std::nullopt},
        {"AB{page", std::nullopt},
        {"A}", std::nullopt},
        {"A\tB", std::nullopt},
        {"caf\xC3\xA9", std::nullopt}, // a character the ASCII map lacks
        {"A\xC3", std::nullopt},       // a cut UTF-8 sequence
        {"{05}{wait 00}", FBytes{0x05, 0x0F, 0x00, 0x00, 0x00}},
        {"ABC", FBytes{A, B, C, 0x00}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Text);
        const std::optional<FBytes> bytes = EncodeMessageText(c.Text);
        ASSERT_EQ(bytes.has_value(), c.Bytes.has_value()) << (bytes ? Hex(*bytes) : "");
        if (bytes)
        {
            EXPECT_EQ(Hex(*bytes), Hex(*c.Bytes));
        }
    }
}

TEST(MessageEncode, ACodeThatIsNoneLeavesTheOutputAlone)
{
    // The codes come without their braces. "wait 1E 2" proves bad only after a good name and a
    // good argument, so the bytes for those must not be left behind in the output.
    for (const char* inner : {"wait 1E 2", "table 01", "item 1", "x05", "FD00", "00", "nothing"})
    {
        SCOPED_TRACE(inner);
        FBytes out = {0x20};
        EXPECT_FALSE(EncodeTextCode(inner, out));
        EXPECT_EQ(out, FBytes{0x20});
    }
}

TEST(MessageEncode, MapsTwoByteGlyphsLeadFirst)
{
    FGlyphCharacterMap map;
    map.Set({0xFE, 0x2A}, "\xE3\x83\xA3"); // a katakana small ya
    map.Set(FGlyphCode::OneByte(0x20), "Q");
    EXPECT_EQ(EncodeMessageTextWith("Q\xE3\x83\xA3Q", map), (FBytes{0x20, 0xFE, 0x2A, 0x20, 0x00}));
    EXPECT_EQ(DecodeMessageTextWith(FBytes{0x20, 0xFE, 0x2A, 0xFE, 0x2B, 0x00}, map), "Q\xE3\x83\xA3{FE2B}");
}

TEST(MessageDecode, WritesBracedCodesForWhatTheMapLacks)
{
    struct FCase
    {
        FBytes Bytes;
        std::string Text;
    };
    // A code cut short by the span is no failure here: its first byte is written in braces and
    // reading goes on right after it. So in 0F 03 01 the 0F becomes {0F}, and 03 and 01 are then
    // read as codes of their own.
    const std::vector<FCase> cases = {
        {{A, 0x02, 0x01, B, 0x00}, "A{page}\nB"},
        {{0x0F, 0x00, 0x1E, 0x00}, "{wait 1E}"},
        {{0x0F, 0x03, 0x01}, "{0F}{more}\n"}, // "table" needs its arguments and one more byte
        {{0x0F, 0x03, 0x01, 0x00}, "{table 01 00}"},
        {{0x0F, 0x1F, A}, "{x1F}A"},
        {{0x0F}, "{0F}"},
        {{0x0F, 0x04}, "{item}"},
        {{0x0F, 0x00}, "{0F}"}, // "wait" lacks its argument; the 00 then ends the message
        {{0x05, 0x0E, 0xFD}, "{05}{0E}{FD}"},
        {{0xFF, 0xFF, 0xFF}, "{box}{FF}"},
        {{0xFE, 0x2A}, "{FE2A}"},
        {{0xFE}, "{FE}"},
        {{0xFE, 0x00, A}, "{FE00}A"},
        {{0x6E, 0x6F, 0x70, 0x7F}, "{Circle}{Square}{Triangle}{Cross}"},
        {{0x00, A}, ""},
        {{}, ""},
        {{A, 0x00, B}, "A"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(Hex(c.Bytes));
        EXPECT_EQ(DecodeMessageText(c.Bytes), c.Text);
    }

    // The named glyphs decode by name whatever the map holds for them.
    FGlyphCharacterMap map = GetGlyphCharacterMap();
    // With this map "O" and {Circle} share code 6E, so the text "O" does not survive a round trip:
    // it encodes to 6E and comes back as {Circle}.
    map.Set(FGlyphCode::OneByte(0x6E), "O");
    EXPECT_EQ(DecodeMessageTextWith(FBytes{0x6E, 0x00}, map), "{Circle}");
    EXPECT_EQ(EncodeMessageTextWith("O", map), (FBytes{0x6E, 0x00}));
}

TEST(MessageCodecRoundTrip, EveryControlBothWays)
{
    // The span's fixed extent makes FirstBareControl the length of the list. A control's place in
    // the list is also the byte that follows 0F, so reordering the entries would change the
    // encoding.
    const std::span<const FMessageControl, FirstBareControl> controls = MessageControls();
    for (std::size_t index = 0; index < controls.size(); ++index)
    {
        const FMessageControl& control = controls[index];
        SCOPED_TRACE(std::string(control.Name));
        // A glyph on either side shows that the control takes exactly its own arguments: one too
        // many would swallow the B, one too few would print an argument as text.
        FBytes bytes = {A, 0x0F, static_cast<std::uint8_t>(index)};
        std::string text = "A{" + std::string(control.Name);
        for (std::uint8_t i = 0; i < control.ArgumentCount; ++i)
        {
            // The values differ so that swapped arguments show up: 0x1E first, then 0x1E + 0x71 =
            // 0x8F, which makes "{table 1E 8F}" at index 3.
            const auto argument = static_cast<std::uint8_t>(0x1E + 0x71 * i);
            bytes.push_back(argument);
            text += " " + Hex(FBytes{argument});
        }
        text += "}B";
        bytes.push_back(B);
        bytes.push_back(0x00);
        EXPECT_EQ(DecodeMessageText(bytes), text);
        EXPECT_EQ(EncodeMessageText(text), bytes);
    }
    // These codes have no name and take no arguments. The index is an int because a byte would
    // wrap at 255 and the loop would not end.
    for (int index = FirstBareControl; index < 256; ++index)
    {
        const FBytes bytes = {0x0F, static_cast<std::uint8_t>(index), 0x00};
        const std::string text = DecodeMessageText(bytes);
        EXPECT_EQ(text, "{x" + Hex(FBytes{static_cast<std::uint8_t>(index)}) + "}");
        EXPECT_EQ(EncodeMessageText(text), bytes);
    }
    EXPECT_EQ(controls[3].Name, "table");
    EXPECT_EQ(controls[3].ArgumentCount, 2);
    EXPECT_EQ(controls[4].ArgumentCount, 0);
}

TEST(MessageCodecRoundTrip, CanonicalTextSurvivesBytesAndBack)
{
    // Only the decoder's own spelling survives: "{wait 1e}" encodes too, but comes back as "{wait
    // 1E}".
    for (const char* text : {"", "A{page}\nB", "Hello, world!\n{wait 1E}{more}{Circle} 99%",
                             "{box}{FE2A}{05}{x1F}", "{table 01 FF}{item}{name 00}\n\n{page}\n"})
    {
        SCOPED_TRACE(text);
        const std::optional<FBytes> bytes = EncodeMessageText(text);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(DecodeMessageText(*bytes), text);
    }
    const char* kana =
        "\xE3\x81\x82\xE3\x82\xA2\xE3\x83\xB3\xE3\x83\xBC\xE2\x98\x86"; // a, A, n, the long mark, a star
    const std::optional<FBytes> bytes = EncodeMessageTextWith(kana, GetGlyphCharacterMap());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(DecodeMessageTextWith(*bytes, GetGlyphCharacterMap()), kana);
}

TEST(MessageCodecRoundTrip, AnyBytesComeBackAsTheirMessage)
{
    // Decoding then encoding gives the message as its length cuts it, with an end byte when the span had
    // none, whichever map reads it.
    std::mt19937 random(14);
    for (const FGlyphCharacterMap* map : {&GetAsciiCharacterMap(), &GetGlyphCharacterMap()})
        for (int round = 0; round < 3000; ++round)
        {
            FBytes bytes(random() % 24);
            for (std::uint8_t& b : bytes)
            {
                // Favour the codes with structure: controls, two-byte leads, layout codes and the end.
                const std::uint32_t pick = random() % 8;
                b = pick == 0   ? 0x0F
                    : pick == 1 ? static_cast<std::uint8_t>(0xFE + random() % 2)
                    : pick == 2 ? static_cast<std::uint8_t>(random() % 4)
                                : static_cast<std::uint8_t>(random());
            }
            // Length includes the end byte if there is one: {A, 00, B} is cut to A 00 and gets
            // nothing more, while {A, B} keeps both bytes and gets a 00.
            const FEncodedTextExtent extent = MeasureEncodedTextExtent(bytes);
            FBytes expected(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(extent.Length));
            if (!extent.HasEndByte)
                expected.push_back(0x00);
            const std::string text = DecodeMessageTextWith(bytes, *map);
            const std::optional<FBytes> again = EncodeMessageTextWith(text, *map);
            ASSERT_TRUE(again) << Hex(bytes) << " as " << text;
            // Only bytes are compared, as a second decoding may differ. The span 0F 03 01 reads as
            // a lone 0F and two codes, but with the added 00 it becomes a whole control, "{table
            // 01 00}".
            ASSERT_EQ(Hex(*again), Hex(expected)) << text;
        }
}

TEST(MessageMeasure, CountsUpToTheEndByteAndNeverPastTheSpan)
{
    struct FCase
    {
        FBytes Bytes;
        std::size_t Length;
        bool HasEndByte;
    };
    // Length alone does not tell whether a message is closed: {A, 00, B} and {FE, 00} both measure
    // 2, but only the first has an end byte.
    const std::vector<FCase> cases = {
        {{}, 0, false},
        {{0x00}, 1, true},
        {{A, B}, 2, false},
        {{A, 0x00, B}, 2, true},
        {{0xFE, 0x00}, 2, false}, // the 00 is the glyph's second byte
        {{0xFE, 0x00, 0x00}, 3, true},
        {{0x0F, 0x00, 0x00}, 3, false},       // the 00 is the wait's argument
        {{0x0F, 0x03, 0x01}, 3, false},       // a lone 0F, then two bytes
        {{0x0F, 0x03, 0x01, 0x00}, 4, false}, // the table control takes the 00
        {{0x0F, 0x00}, 2, true},              // too short for the wait: the 00 ends it
        {{0x0F, 0x20, 0x00}, 3, true},
        {{0xFF}, 1, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(Hex(c.Bytes));
        EXPECT_EQ(MeasureEncodedText(c.Bytes), c.Length);
        EXPECT_EQ(MeasureEncodedTextExtent(c.Bytes).HasEndByte, c.HasEndByte);
    }
}

TEST(MessageWindowMeasure, LinesOfTheLongestPageAndTheWidestLine)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::uint32_t Lines;
        std::uint32_t Widest;
    };
    // Lines and Widest may come from different pages. A line break right after a page break opens
    // no new line, so 41 02 01 41 has one line on each page. In 41 0F 03 41 the cut control adds
    // no width and neither does the byte after it, so the result is 2, although
    // ListMessageGlyphCodes does list such a last byte.
    const std::vector<FCase> cases = {
        {"empty", {0x00}, 1, 0},
        {"two lines", {0x41, 0x41, 0x01, 0x80, 0x00}, 2, 4},
        {"a page break with its new line", {0x41, 0x02, 0x01, 0x41, 0x00}, 1, 2},
        {"the longest page", {0x41, 0x01, 0x41, 0x01, 0x41, 0x02, 0x41, 0x00}, 3, 2},
        {"the widest line of any page", {0x80, 0x80, 0x02, 0x41, 0x00}, 1, 6},
        {"glyph 60 is narrow, 61 wide", {0x60, 0x61, 0x00}, 1, 5},
        {"two-byte glyphs are wide", {0xFE, 0x00, 0xFF, 0x10, 0x00}, 1, 6},
        {"a lead at the very end", {0x41, 0xFE}, 1, 5},
        {"controls have no width", {0x0F, 0x00, 0x41, 0x41, 0x0F, 0x20, 0x41, 0x00}, 1, 4},
        {"a control cut by the span", {0x41, 0x0F, 0x03, 0x41}, 1, 2},
        {"a lone 0F at the end", {0x41, 0x0F}, 1, 2},
        {"layout bytes have no width", {0x03, 0x04, 0x0E, 0x41, 0x00}, 1, 2},
        {"no end byte", {0x41, 0x41, 0x41}, 1, 6},
        {"bytes after the end", {0x41, 0x00, 0x41, 0x41}, 1, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FMessageWindowNeed need = MeasureMessageWindow(c.Bytes);
        EXPECT_EQ(need.Lines, c.Lines);
        EXPECT_EQ(need.Widest, c.Widest);
        EXPECT_EQ(need.Packed(), (std::uint64_t{c.Lines} << 32) | c.Widest);
        EXPECT_EQ(FMessageWindowNeed::Unpack(need.Packed()), need);
    }

    // A code the map lacks keeps its default width, so the sum is 5 + 5 for the two 0x41, 1 for FE
    // 00 and 2 for 0x42.
    const FGlyphWidthMap widths = {{0x41, 5}, {0xFE00, 1}};
    EXPECT_EQ(MeasureMessageWindowWith(FBytes{0x41, 0x41, 0xFE, 0x00, 0x42, 0x00}, widths).Widest,
              5u + 5 + 1 + 2);
}

TEST(MessageWindowMeasure, SizedMessagesFitTheTableFormat)
{
    const std::optional<FEncodedMessage> sized = EncodeMessageWithSize("AB\nC");
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->Bytes, (FBytes{A, B, 0x01, C, 0x00}));
    EXPECT_EQ(sized->WindowWidth, 4);
    EXPECT_EQ(sized->WindowLines, 2);

    std::string lines255(254, '\n');
    EXPECT_EQ(EncodeMessageWithSize(lines255)->WindowLines, 255);
    EXPECT_FALSE(EncodeMessageWithSize(lines255 + "\n")) << "a page of 256 lines";
    // The lines of two pages are not added up. The break that follows {page} belongs to the page
    // break, so the second page has 254 lines and the 255 of the first one stands.
    EXPECT_EQ(EncodeMessageWithSize(lines255 + "{page}" + lines255)->WindowLines, 255);
    EXPECT_EQ(EncodeMessageWithSize(std::string(127, 'A'))->WindowWidth, 254);
    EXPECT_FALSE(EncodeMessageWithSize(std::string(128, 'A'))) << "a line 256 wide";
    EXPECT_FALSE(EncodeMessageWithSize("{nothing}"));
}

TEST(MessagePages, ExtractsARangeOfPages)
{
    const FBytes message = *EncodeMessageText("A{page}B{page}\nC");
    struct FCase
    {
        std::int32_t First;
        std::int32_t Last;
        std::optional<FBytes> Pages;
    };
    // Pages count from 1 in A 02 B 02 01 C 00. A break between chosen pages stays, but the one
    // before the first chosen page goes together with its 01, so page 3 is just C 00. A First past
    // the last page gives nothing, while a Last below an existing First gives an empty message.
    const std::vector<FCase> cases = {
        {2, 2, FBytes{B, 0x00}},
        {1, 2, FBytes{A, 0x02, B, 0x00}},
        {2, 3, FBytes{B, 0x02, 0x01, C, 0x00}},
        {3, 3, FBytes{C, 0x00}},
        {1, std::numeric_limits<std::int32_t>::max(), message},
        {4, 4, std::nullopt},
        {3, 1, FBytes{0x00}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.First) + " to " + std::to_string(c.Last));
        EXPECT_EQ(ExtractMessagePages(message, c.First, c.Last), c.Pages);
    }
    // A control's argument bytes and a two-byte glyph are never taken for a page break.
    const FBytes tricky = {0x0F, 0x00, 0x02, 0xFE, 0x02, 0x02, A, 0x00};
    EXPECT_EQ(ExtractMessagePages(tricky, 2, 2), (FBytes{A, 0x00}));
}

TEST(MessagePages, JoinsTwoMessagesAsPages)
{
    // The first message's end byte must not be copied, or readers would stop before the second.
    // Whatever follows the second's end byte is dropped.
    EXPECT_EQ(JoinMessagePages(FBytes{A, 0x00}, FBytes{B, 0x00}), (FBytes{A, 0x02, 0x01, B, 0x00}));
    EXPECT_EQ(JoinMessagePages(FBytes{A}, FBytes{B, 0x00, C}), (FBytes{A, 0x02, 0x01, B, 0x00}));
    EXPECT_EQ(JoinMessagePages(FBytes{}, FBytes{}), (FBytes{0x02, 0x01, 0x00}));
}

TEST(MessageGlyphList, ListsGlyphsLeadHighAndSkipsControls)
{
    const FBytes message = *EncodeMessageText("A{wait 41}B{FE2A}\n{box}{Circle}{05}{x41}C");
    // The 41 in {wait 41} and in {x41} is control data, so neither is listed, while {box} is the
    // pair FF FF and counts as one code.
    EXPECT_EQ(ListMessageGlyphCodes(message), (std::vector<std::uint16_t>{A, B, 0xFE2A, 0xFFFF, 0x6E, C}));
    EXPECT_EQ(ListMessageGlyphCodes(FBytes{A, 0xFE}), (std::vector<std::uint16_t>{A, 0xFE}));
    EXPECT_EQ(ListMessageGlyphCodes(FBytes{A, 0x00, B}), (std::vector<std::uint16_t>{A}));
    EXPECT_EQ(ListMessageGlyphCodes(FBytes{0x0F, 0x03, 0x41}), (std::vector<std::uint16_t>{0x41}))
        << "a control cut by the span leaves its lone 0F";
}

TEST(MessageWidths, DefaultWidthsSplitAtCode60)
{
    EXPECT_EQ(DefaultGlyphWidth(0x10), 2);
    EXPECT_EQ(DefaultGlyphWidth(0x60), 2);
    EXPECT_EQ(DefaultGlyphWidth(0x61), 3);
    EXPECT_EQ(DefaultGlyphWidth(0xFE00), 3);
    EXPECT_EQ(DefaultGlyphWidth(FGlyphCode{0xFE, 0x2A}.CodecValue()), 3);
}

} // namespace
} // namespace Varnoth
