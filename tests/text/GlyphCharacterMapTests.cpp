/*
 * Checks the conversions between characters, glyph codes and Shift-JIS pairs against tables of
 * literal expected values, often in both directions. The ASCII map is tested alone and again as
 * part of the larger map that adds symbols and kana, and entry counts cover what the spot checks
 * leave out. A lookup by text answers for the first UTF-8 character and tells how many bytes it
 * took. The maps are shared by the whole process, so the test that changes entries works on a
 * copy, and the last test reads them from eight threads at once.
 */
#include "core/text/GlyphCharacterMap.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

// A code has two 16-bit forms: the codec value has the first byte high (0xFE2A), the font value
// has the second byte high (0x2AFE). A one-byte code has 0 as its first byte, so 0x41 becomes
// 0x0041 in one form and 0x4100 in the other.
TEST(GlyphCode, FE2AInBothLayouts)
{
    constexpr FGlyphCode code{0xFE, 0x2A};
    static_assert(code.CodecValue() == 0xFE2A);
    static_assert(code.FontValue() == 0x2AFE);
    static_assert(FGlyphCode::FromCodecValue(0xFE2A) == code);
    static_assert(FGlyphCode::FromFontValue(0x2AFE) == code);
    // A value read in the wrong layout raises no error; it gives a different code with the two
    // bytes swapped.
    static_assert(FGlyphCode::FromCodecValue(code.FontValue()) == FGlyphCode{0x2A, 0xFE},
                  "the layouts differ");

    constexpr FGlyphCode letter = FGlyphCode::OneByte(0x41);
    EXPECT_EQ(letter.CodecValue(), 0x41);
    EXPECT_EQ(letter.FontValue(), 0x4100);
    EXPECT_EQ(FGlyphCode::FromFontValue(0x4100), letter);
    EXPECT_FALSE(letter.IsTwoByte());
    EXPECT_TRUE(code.IsTwoByte());
    EXPECT_EQ((FGlyphCode{0xFF, 0xFF}).FontValue(), 0xFFFF);
}

TEST(AsciiGlyphs, FollowTheFontsOrder)
{
    struct FCase
    {
        char Character;
        std::optional<int> Code;
    };
    // The codes do not follow ASCII order: capitals end at 57, then [, ] and = take 58 to 60
    // before the small letters start at 61, so one offset cannot convert both cases. An empty Code
    // marks a character without a glyph.
    const std::vector<FCase> cases = {
        {' ', 16},    {'+', 17},
        {',', 18},    {'-', 19},
        {'.', 20},    {'/', 21},
        {'0', 22},    {'9', 31},
        {'A', 32},    {'Z', 57},
        {'[', 58},    {']', 59},
        {'=', 60},    {'a', 61},
        {'z', 86},    {'!', 87},
        {'"', 88},    {'#', 89},
        {'%', 90},    {'&', 91},
        {'\'', 92},   {'(', 93},
        {')', 94},    {':', 95},
        {'?', 96},    {'*', {}},
        {'$', {}},    {'{', {}},
        {'}', {}},    {'~', {}},
        {'\n', {}},   {'\0', {}},
        {'\x7F', {}}, {static_cast<char>(0x82), {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.Character)));
        const std::optional<FGlyphCode> code = CharacterToGlyphCode(c.Character);
        // Has to stop the test on a mismatch, because c.Code is dereferenced below whenever a code
        // was found.
        ASSERT_EQ(code.has_value(), c.Code.has_value());
        if (code)
        {
            EXPECT_EQ(*code, FGlyphCode::OneByte(static_cast<std::uint8_t>(*c.Code)));
        }
    }

    const FGlyphCharacterMap& ascii = GetAsciiCharacterMap();
    std::size_t mapped = 0;
    // Counts the printable characters that have a glyph and reads each one back. Since the size
    // must equal that count, the map can hold nothing besides them.
    for (int c = 32; c <= 126; ++c)
        if (const std::optional<FGlyphCode> code = CharacterToGlyphCode(static_cast<char>(c)))
        {
            ++mapped;
            EXPECT_EQ(ascii.TextOfCode(*code), std::string(1, static_cast<char>(c)));
        }
    EXPECT_EQ(ascii.Size(), mapped);
    EXPECT_TRUE(ascii.TextOfCode(FGlyphCode::OneByte(147)).empty()) << "no kana in the ASCII map";
}

TEST(FullGlyphMap, HoldsSymbolsAndKana)
{
    struct FCase
    {
        FGlyphCode Code;
        char32_t Character; // 0: none
    };
    // The entries sit at the ends of runs and around their gaps. Katakana begin in one-byte codes
    // and go on in two-byte ones: 0x30B8 is code 253 and 0x30B9 is FE 00. Between FE 36 and FE 37
    // the characters jump from 0x30EF to 0x30F2.
    const std::vector<FCase> cases = {
        {FGlyphCode::OneByte(97), 0xFF10},
        {FGlyphCode::OneByte(106), 0xFF19},
        {FGlyphCode::OneByte(109), 0x2606},
        {FGlyphCode::OneByte(110), 0},
        {FGlyphCode::OneByte(111), 0},
        {FGlyphCode::OneByte(112), 0},
        {FGlyphCode::OneByte(113), 0x203B},
        {FGlyphCode::OneByte(122), 0x2025},
        {FGlyphCode::OneByte(126), 0xFF0D},
        {FGlyphCode::OneByte(127), 0},
        {FGlyphCode::OneByte(128), 0xFF1C},
        {FGlyphCode::OneByte(130), 0},
        {FGlyphCode::OneByte(131), 0},
        {FGlyphCode::OneByte(132), 0x300E},
        {FGlyphCode::OneByte(143), 0x201D},
        {FGlyphCode::OneByte(146), 0x300C},
        {FGlyphCode::OneByte(147), 0x3041},
        {FGlyphCode::OneByte(229), 0x3093},
        {FGlyphCode::OneByte(230), 0x30A1},
        {FGlyphCode::OneByte(253), 0x30B8},
        {{0xFE, 0x00}, 0x30B9},
        {{0xFE, 0x36}, 0x30EF},
        {{0xFE, 0x37}, 0x30F2},
        {{0xFE, 0x3B}, 0x30F6},
        {{0xFE, 0x3C}, 0x30FC},
        {{0xFE, 0x3D}, 0},
        {{0xFF, 0xFF}, 0},
        {FGlyphCode::OneByte(32), U'A'},
    };
    const FGlyphCharacterMap& map = GetGlyphCharacterMap();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Code.CodecValue());
        EXPECT_EQ(map.TextOfCode(c.Code), c.Character ? EncodeUtf8(c.Character) : std::string());
        // A code without a character has no text to look up, so the way back is tried only for the
        // others. The expected length is in bytes: 3 for a kana, 1 for A.
        if (c.Character)
        {
            EXPECT_EQ(map.CodeOfText(EncodeUtf8(c.Character)),
                      (FCharacterGlyph{c.Code, EncodeUtf8(c.Character).size()}));
        }
    }
    // The 44 are codes 97 to 146 less six without a character, the 83 are hiragana 147 to 229, the
    // 79 are katakana 230 to 253 and FE 00 to FE 36 (24 + 55), and the 6 are FE 37 to FE 3C.
    EXPECT_EQ(map.Size(), GetAsciiCharacterMap().Size() + 44 + 83 + 79 + 6);
}

TEST(GlyphCharacterMapLookup, ReadsOneWholeUtf8Character)
{
    const FGlyphCharacterMap& map = GetGlyphCharacterMap();
    struct FCase
    {
        const char* Name;
        std::string Text;
        std::optional<FCharacterGlyph> Glyph;
    };
    // Some literals are split in two because a hex escape swallows all hex digits after it:
    // written in one piece, "\x80A" would be a single escape.
    const std::vector<FCase> cases = {
        {"a letter", "A", FCharacterGlyph{FGlyphCode::OneByte(32), 1}},
        {"the first of two", "Ab", FCharacterGlyph{FGlyphCode::OneByte(32), 1}},
        {"hiragana", "\xE3\x81\x81x", FCharacterGlyph{FGlyphCode::OneByte(147), 3}},
        {"a lone continuation byte",
         "\x80"
         "A",
         std::nullopt},
        {"a three-byte lead and one byte", "\xE3\x81", std::nullopt},
        {"a lead followed by a letter",
         "\xE3"
         "AB",
         std::nullopt},
        {"a byte that leads nothing", "\xF8\x80\x80\x80\x80", std::nullopt},
        {"a character the map lacks", "\xC3\xA9", std::nullopt},
        {"four bytes the map lacks", "\xF0\x9F\x98\x80", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(map.CodeOfText(c.Text), c.Glyph);
    }
    // The length depends on the UTF-8 form alone: a character the map lacks still measures 4
    // bytes, while a lead byte cut off from its continuation has no length.
    EXPECT_EQ(Utf8CharacterLength("\xF0\x9F\x98\x80"), 4u);
    EXPECT_EQ(Utf8CharacterLength("\xC3"), std::nullopt);
}

TEST(GlyphCharacterMapSet, TheLastSettingWins)
{
    FGlyphCharacterMap map = GetGlyphCharacterMap();
    const std::string fullWidthBlank = EncodeUtf8(0x3000);
    // Code 16 held the blank. The new text replaces it, so the number of entries does not change
    // here.
    map.Set(FGlyphCode::OneByte(16), fullWidthBlank);
    EXPECT_EQ(map.TextOfCode(FGlyphCode::OneByte(16)), fullWidthBlank);
    EXPECT_EQ(map.CodeOfText(" "), std::nullopt) << "the blank lost its glyph";
    EXPECT_EQ(map.CodeOfText(fullWidthBlank)->Code, FGlyphCode::OneByte(16));

    // Moving a text to another code empties its old code, and the new code's old text loses its glyph.
    map.Set(FGlyphCode::OneByte(17), "A");
    EXPECT_TRUE(map.TextOfCode(FGlyphCode::OneByte(32)).empty());
    EXPECT_EQ(map.CodeOfText("A")->Code, FGlyphCode::OneByte(17));
    EXPECT_EQ(map.CodeOfText("+"), std::nullopt);
    // Only the second Set costs an entry: A leaves code 32 empty and takes code 17 from the plus
    // sign.
    EXPECT_EQ(map.Size(), GetGlyphCharacterMap().Size() - 1);

    EXPECT_EQ(GetGlyphCharacterMap().TextOfCode(FGlyphCode::OneByte(16)), " ")
        << "the process-wide map is a copy's source";
}

TEST(ShiftJisText, PairsOfDigitsLettersAndSigns)
{
    struct FCase
    {
        char Character;
        FShiftJisPair Pair;
    };
    // Digits, capitals and small letters are given by the two ends of their runs; the 19 signs are
    // scattered under lead byte 0x81 and are listed in full.
    const std::vector<FCase> cases = {
        {'0', {0x82, 0x4F}}, {'9', {0x82, 0x58}},  {'A', {0x82, 0x60}}, {'Z', {0x82, 0x79}},
        {'a', {0x82, 0x81}}, {'z', {0x82, 0x9A}},  {' ', {0x81, 0x40}}, {',', {0x81, 0x43}},
        {'.', {0x81, 0x44}}, {':', {0x81, 0x46}},  {'?', {0x81, 0x48}}, {'!', {0x81, 0x49}},
        {'/', {0x81, 0x5E}}, {'\'', {0x81, 0x66}}, {'"', {0x81, 0x68}}, {'(', {0x81, 0x69}},
        {')', {0x81, 0x6A}}, {'[', {0x81, 0x6D}},  {']', {0x81, 0x6E}}, {'+', {0x81, 0x7B}},
        {'-', {0x81, 0x7C}}, {'=', {0x81, 0x81}},  {'%', {0x81, 0x93}}, {'#', {0x81, 0x94}},
        {'&', {0x81, 0x95}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.Character));
        EXPECT_EQ(CharacterToShiftJis(c.Character), c.Pair);
        EXPECT_EQ(ShiftJisToCharacter(c.Pair.First, c.Pair.Second), c.Character);
        EXPECT_EQ(ShiftJisToGlyphCode(c.Pair.First, c.Pair.Second), CharacterToGlyphCode(c.Character));
    }
    // Tries all 256 byte values, so a pair given to a character outside the four groups would
    // raise the count. The way back also proves that no two characters share a pair.
    std::size_t pairs = 0;
    for (int c = 0; c < 256; ++c)
        if (const std::optional<FShiftJisPair> pair = CharacterToShiftJis(static_cast<char>(c)))
        {
            ++pairs;
            EXPECT_EQ(ShiftJisToCharacter(pair->First, pair->Second), static_cast<char>(c));
        }
    EXPECT_EQ(pairs, 10u + 26 + 26 + 19);

    // The 0x82 pairs lie one step before and after each run: 0x4E and 0x59 enclose the digits 0x4F
    // to 0x58. 0x81 0x41 falls between the blank and the comma, and the last two put the blank's
    // second byte after other lead bytes.
    for (const FShiftJisPair outside :
         {FShiftJisPair{0x82, 0x4E}, FShiftJisPair{0x82, 0x59}, FShiftJisPair{0x82, 0x5F},
          FShiftJisPair{0x82, 0x7A}, FShiftJisPair{0x82, 0x80}, FShiftJisPair{0x82, 0x9B},
          FShiftJisPair{0x81, 0x41}, FShiftJisPair{0x83, 0x40}, FShiftJisPair{0x00, 0x40}})
    {
        SCOPED_TRACE(outside.Second);
        EXPECT_EQ(ShiftJisToCharacter(outside.First, outside.Second), std::nullopt);
        EXPECT_EQ(ShiftJisToGlyphCode(outside.First, outside.Second), std::nullopt);
    }
    EXPECT_EQ(CharacterToShiftJis('*'), std::nullopt);
    EXPECT_EQ(CharacterToShiftJis('\0'), std::nullopt);
}

TEST(GlyphCharacterMapThreads, ThreadsShareTheProcessWideMaps)
{
    // The export reads the maps on a worker while the game thread encodes and decodes with them; whichever
    // thread comes first builds them, once.
    const std::string kana = EncodeUtf8(0x30A2) + "A" + EncodeUtf8(0x3093);
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back(
            [&seen, &kana, t]
            {
                const FGlyphCharacterMap& map = t % 2 == 0 ? GetGlyphCharacterMap() : GetAsciiCharacterMap();
                std::string out;
                for (int round = 0; round < 200; ++round)
                {
                    // The even threads pass three characters, but the lookup reads only the first,
                    // so 0x30A2 alone is expected back.
                    const std::optional<FCharacterGlyph> glyph = map.CodeOfText(t % 2 == 0 ? kana : "A");
                    out = glyph ? std::string(map.TextOfCode(glyph->Code)) : std::string();
                }
                seen[t] = out;
            });
    // The joins must come before the results are read, and before the strings and vectors that the
    // threads hold by reference go away.
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], t % 2 == 0 ? EncodeUtf8(0x30A2) : "A");
}

} // namespace
} // namespace Varnoth
