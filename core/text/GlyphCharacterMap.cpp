/*
 * Translates between the font's glyph codes, UTF-8 text, ASCII characters and Shift-JIS pairs.
 * ASCII characters are computed from runs of consecutive codes, and the same computation fills the
 * ASCII map. The full map starts from that one and adds full-width symbols, hiragana and katakana.
 * Shift-JIS pairs reach a glyph by way of their ASCII character, so only pairs that have one can
 * be converted. Both maps are built on first use and are read-only for callers.
 */
#include "core/text/GlyphCharacterMap.h"

#include <array>

namespace Varnoth
{

namespace
{

// Glyph codes of the ASCII characters the font draws, in the font's order.
constexpr std::uint8_t BlankGlyph = 16;
// Order matters in the three sign strings, since a sign's index is added to the first code of its
// run: '-' at index 2 is glyph 17 + 2 = 19.
constexpr std::string_view SignsAfterBlank = "+,-./";       // 17 to 21
constexpr std::uint8_t FirstDigitGlyph = 22;                // 0-9: 22 to 31
constexpr std::uint8_t FirstCapitalGlyph = 32;              // A-Z: 32 to 57
constexpr std::string_view SignsAfterCapitals = "[]=";      // 58 to 60
constexpr std::uint8_t FirstSmallGlyph = 61;                // a-z: 61 to 86
constexpr std::string_view SignsAfterSmall = "!\"#%&'():?"; // 87 to 96

// The full-width symbols of one-byte codes 97 to 146 by code; 0 where the code is a button glyph or
// has no character.
constexpr char32_t FullWidthSymbols[] = {
    0xFF10, 0xFF11, 0xFF12, 0xFF13, 0xFF14, 0xFF15, 0xFF16, 0xFF17, 0xFF18, 0xFF19, // 97-106 digits
    0xFF05, 0xFF06, 0x2606,                                                         // 107-109
    0,      0,      0,                                                              // 110-112 buttons
    0x203B, 0x2192, 0x2190, 0x2191, 0x2193,                                         // 113-117
    0xFF0E, 0xFF1A, 0x2010, 0xFF0F, 0x2025,                                         // 118-122
    0x201C, 0x300D, 0xFF0B, 0xFF0D,                                                 // 123-126
    0,                                                                              // 127 button
    0xFF1C, 0xFF1E,                                                                 // 128-129
    0,      0,                                                                      // 130-131
    0x300E, 0x300F, 0xFF03, 0x3001, 0x3002, 0x30FB,                                 // 132-137
    0xFF1F, 0xFF01, 0xFF3F, 0xFF5E, 0x2026, 0x201D,                                 // 138-143
    0xFF08, 0xFF09, 0x300C,                                                         // 144-146
};
constexpr std::uint8_t FirstFullWidthSymbol = 97;
// A symbol's code follows from its position, so a dropped or extra element would shift all later
// ones; the count check catches that.
static_assert(std::size(FullWidthSymbols) == 146 - 97 + 1);

constexpr std::uint8_t FirstHiraganaGlyph = 147; // U+3041 on, 83 of them
constexpr char32_t FirstHiragana = 0x3041;
// 147 + 83 = 230, so hiragana ends exactly where katakana begins.
constexpr int HiraganaCount = 83;
constexpr std::uint8_t FirstKatakanaGlyph = 230; // U+30A1 on: 24 one-byte codes, then FE 00 to FE 36
constexpr char32_t FirstKatakana = 0x30A1;
// 230 + 24 = 254, which is 0xFE, the lead byte of the two-byte codes. One-byte katakana therefore
// has to stop at 253.
constexpr int OneByteKatakana = 24;
constexpr int KatakanaCount = 79;
constexpr std::uint8_t TwoByteLead = 0xFE;
// FE 37 to FE 3C.
constexpr char32_t LastKatakana[] = {0x30F2, 0x30F3, 0x30F4, 0x30F5, 0x30F6, 0x30FC};

// The full-width pairs of the signs that have glyphs (first byte 0x81).
struct FShiftJisSign
{
    char Character;
    std::uint8_t Second;
};
// Searched in both directions, so each character and each second byte may appear only once. Every
// character here also needs a place in the sign strings above, or be the blank, for its pair to
// have a glyph.
constexpr FShiftJisSign ShiftJisSigns[] = {
    {' ', 0x40},  {',', 0x43}, {'.', 0x44}, {':', 0x46}, {'?', 0x48}, {'!', 0x49}, {'/', 0x5E},
    {'\'', 0x66}, {'"', 0x68}, {'(', 0x69}, {')', 0x6A}, {'[', 0x6D}, {']', 0x6E}, {'+', 0x7B},
    {'-', 0x7C},  {'=', 0x81}, {'%', 0x93}, {'#', 0x94}, {'&', 0x95},
};
constexpr std::uint8_t SignsFirstByte = 0x81;
constexpr std::uint8_t LettersFirstByte = 0x82;

FGlyphCharacterMap BuildAsciiMap()
{
    FGlyphCharacterMap map;
    // Characters the font lacks, such as '$', are skipped and get no entry.
    for (int c = 32; c <= 126; ++c)
        if (const std::optional<FGlyphCode> code = CharacterToGlyphCode(static_cast<char>(c)))
            map.Set(*code, std::string(1, static_cast<char>(c)));
    return map;
}

FGlyphCharacterMap BuildFullMap()
{
    FGlyphCharacterMap map = BuildAsciiMap();
    // Codes marked 0 stay out of the map, and looking them up gives an empty text.
    for (std::size_t i = 0; i < std::size(FullWidthSymbols); ++i)
        if (FullWidthSymbols[i] != 0)
            map.Set(FGlyphCode::OneByte(static_cast<std::uint8_t>(FirstFullWidthSymbol + i)),
                    EncodeUtf8(FullWidthSymbols[i]));
    for (int i = 0; i < HiraganaCount; ++i)
        map.Set(FGlyphCode::OneByte(static_cast<std::uint8_t>(FirstHiraganaGlyph + i)),
                EncodeUtf8(FirstHiragana + static_cast<char32_t>(i)));
    for (int i = 0; i < KatakanaCount; ++i)
    {
        // Index 23 is the last one-byte code, 253; index 24 becomes FE 00 and index 78 becomes FE
        // 36.
        const FGlyphCode code = i < OneByteKatakana
                                    ? FGlyphCode::OneByte(static_cast<std::uint8_t>(FirstKatakanaGlyph + i))
                                    : FGlyphCode{TwoByteLead, static_cast<std::uint8_t>(i - OneByteKatakana)};
        map.Set(code, EncodeUtf8(FirstKatakana + static_cast<char32_t>(i)));
    }
    // Continues the second bytes without a break: 79 - 24 = 55 is 0x37, the code of U+30F2.
    for (std::size_t i = 0; i < std::size(LastKatakana); ++i)
        map.Set(FGlyphCode{TwoByteLead, static_cast<std::uint8_t>(KatakanaCount - OneByteKatakana + i)},
                EncodeUtf8(LastKatakana[i]));
    return map;
}

} // namespace

// Keeps the two tables exact inverses by dropping every pair that shares the code or the text.
// With 5 as "a" and 6 as "b", setting 5 to "b" removes both pairs and leaves only 5 as "b".
void FGlyphCharacterMap::Set(FGlyphCode code, std::string text)
{
    if (const auto byCode = Texts.find(code); byCode != Texts.end())
    {
        // The other table's entry goes first, because its key is read through the iterator that
        // the next line invalidates.
        Codes.erase(byCode->second);
        Texts.erase(byCode);
    }
    if (const auto byText = Codes.find(text); byText != Codes.end())
    {
        Texts.erase(byText->second);
        Codes.erase(byText);
    }
    // Copies the text before the next line moves it away; in the other order the key here would
    // come from a moved-from string.
    Codes.emplace(text, code);
    Texts.emplace(code, std::move(text));
}

// The view points into the map's own string, so it must not be kept past a Set that replaces this
// entry. An unknown code gives an empty view.
std::string_view FGlyphCharacterMap::TextOfCode(FGlyphCode code) const noexcept
{
    const auto found = Texts.find(code);
    return found == Texts.end() ? std::string_view() : std::string_view(found->second);
}

std::optional<FCharacterGlyph> FGlyphCharacterMap::CodeOfText(std::string_view text) const
{
    // Only the first character is looked up, and its byte length is returned with the code so that
    // a caller can step on: "A1" gives glyph 32 and length 1. Text that is empty, cut short or
    // malformed at its start gives none.
    const std::optional<std::size_t> length = Utf8CharacterLength(text);
    if (!length)
        return std::nullopt;
    const auto found = Codes.find(text.substr(0, *length));
    if (found == Codes.end())
        return std::nullopt;
    return FCharacterGlyph{found->second, *length};
}

std::optional<std::size_t> Utf8CharacterLength(std::string_view text) noexcept
{
    if (text.empty())
        return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = 0;
    // The high bits of the first byte give the length: 0xE3 means three bytes. A continuation byte
    // in first place, 0x80 to 0xBF, matches no case and is refused.
    if (lead < 0x80)
        length = 1;
    else if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    else
        return std::nullopt;
    // Must come before the loop, which reads up to `length` bytes.
    if (text.size() < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80)
            return std::nullopt;
    return length;
}

std::string EncodeUtf8(char32_t codePoint)
{
    std::string out;
    const auto unit = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
    const std::uint32_t c = codePoint;
    if (c < 0x80)
        unit(c);
    else if (c < 0x800)
    {
        unit(0xC0 | (c >> 6));
        unit(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // U+3042 becomes E3 81 82: the top 4 bits give 3, the middle 6 give 1 and the low 6 give
        // 2.
        unit(0xE0 | (c >> 12));
        unit(0x80 | ((c >> 6) & 0x3F));
        unit(0x80 | (c & 0x3F));
    }
    else
    {
        unit(0xF0 | ((c >> 18) & 0x07));
        unit(0x80 | ((c >> 12) & 0x3F));
        unit(0x80 | ((c >> 6) & 0x3F));
        unit(0x80 | (c & 0x3F));
    }
    return out;
}

const FGlyphCharacterMap& GetAsciiCharacterMap()
{
    // The language runs this initialisation once even when several threads call at the same time,
    // and the reference stays valid until the program's statics are destroyed.
    static const FGlyphCharacterMap map = BuildAsciiMap();
    return map;
}

const FGlyphCharacterMap& GetGlyphCharacterMap()
{
    static const FGlyphCharacterMap map = BuildFullMap();
    return map;
}

// The groups share no character, so the order of the tests does not affect the result. Anything
// outside them, control characters included, gives none.
std::optional<FGlyphCode> CharacterToGlyphCode(char character) noexcept
{
    const auto one = [](int code) { return FGlyphCode::OneByte(static_cast<std::uint8_t>(code)); };
    if (character == ' ')
        return one(BlankGlyph);
    if (character >= '0' && character <= '9')
        return one(FirstDigitGlyph + (character - '0'));
    if (character >= 'A' && character <= 'Z')
        return one(FirstCapitalGlyph + (character - 'A'));
    if (character >= 'a' && character <= 'z')
        return one(FirstSmallGlyph + (character - 'a'));
    if (const std::size_t at = SignsAfterBlank.find(character); at != std::string_view::npos)
        return one(BlankGlyph + 1 + static_cast<int>(at));
    // 26 steps over the letters: '[' is 32 + 26 = 58, and likewise '!' below is 61 + 26 = 87.
    if (const std::size_t at = SignsAfterCapitals.find(character); at != std::string_view::npos)
        return one(FirstCapitalGlyph + 26 + static_cast<int>(at));
    if (const std::size_t at = SignsAfterSmall.find(character); at != std::string_view::npos)
        return one(FirstSmallGlyph + 26 + static_cast<int>(at));
    return std::nullopt;
}

std::optional<FShiftJisPair> CharacterToShiftJis(char character) noexcept
{
    for (const FShiftJisSign& sign : ShiftJisSigns)
        if (sign.Character == character)
            return FShiftJisPair{SignsFirstByte, sign.Second};
    // Digits and capitals share one offset: '0' (0x30) becomes 0x4F and 'A' (0x41) becomes 0x60.
    // Small letters need one more, as 'a' (0x61) becomes 0x81.
    if ((character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z'))
        return FShiftJisPair{LettersFirstByte, static_cast<std::uint8_t>(character + 0x1F)};
    if (character >= 'a' && character <= 'z')
        return FShiftJisPair{LettersFirstByte, static_cast<std::uint8_t>(character + 0x20)};
    return std::nullopt;
}

std::optional<char> ShiftJisToCharacter(std::uint8_t first, std::uint8_t second) noexcept
{
    if (first == LettersFirstByte)
    {
        // Undoes the offsets of CharacterToShiftJis. The bytes between the three ranges are
        // refused, since subtracting there would yield characters that pair does not stand for.
        if ((second >= 0x4F && second <= 0x58) || (second >= 0x60 && second <= 0x79))
            return static_cast<char>(second - 0x1F);
        if (second >= 0x81 && second <= 0x9A)
            return static_cast<char>(second - 0x20);
        return std::nullopt;
    }
    if (first == SignsFirstByte)
        for (const FShiftJisSign& sign : ShiftJisSigns)
            if (sign.Second == second)
                return sign.Character;
    return std::nullopt;
}

std::optional<FGlyphCode> ShiftJisToGlyphCode(std::uint8_t first, std::uint8_t second) noexcept
{
    // 82 60 becomes 'A' and then glyph 32. Kana pairs end here with none, although the full map
    // has glyphs for kana.
    const std::optional<char> character = ShiftJisToCharacter(first, second);
    if (!character)
        return std::nullopt;
    return CharacterToGlyphCode(*character);
}

} // namespace Varnoth
