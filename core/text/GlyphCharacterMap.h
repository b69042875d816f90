#pragma once

// Text characters and the message font's glyph codes. The text form of a message writes each glyph as
// the character it stands for; this map says which. Two process-wide maps exist: the printable ASCII
// characters that the font has glyphs for, and the full map that adds the font's full-width symbols,
// hiragana and katakana. A player's font sheet starts from a copy of the full map and changes it.
//
// Also here: the conversions between ASCII, the full-width (Shift-JIS) pairs in which the game state
// keeps names, and glyph codes.

#include "core/text/GlyphCode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Varnoth
{

// The first character of a text and the glyph it stands for.
struct FCharacterGlyph
{
    FGlyphCode Code;
    std::size_t Length = 0; // of the character, in bytes of UTF-8

    friend bool operator==(const FCharacterGlyph&, const FCharacterGlyph&) = default;
};

// Glyph codes and texts, one to one: setting a pair drops any pair that held the same code or the same
// text, so the last setting wins.
class FGlyphCharacterMap
{
  public:
    void Set(FGlyphCode code, std::string text);

    // The code's text, or an empty view.
    std::string_view TextOfCode(FGlyphCode code) const noexcept;

    // The glyph of the text's first UTF-8 character and that character's length; none when the text does
    // not begin with a whole, well-formed lead and continuation bytes, or the map has no such character.
    std::optional<FCharacterGlyph> CodeOfText(std::string_view text) const;

    std::size_t Size() const noexcept { return Texts.size(); }

  private:
    struct FTextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept
        {
            return std::hash<std::string_view>{}(text);
        }
    };

    std::unordered_map<FGlyphCode, std::string> Texts;
    std::unordered_map<std::string, FGlyphCode, FTextHash, std::equal_to<>> Codes;
};

// The length of the UTF-8 character that the text begins with (1 to 4), or none when its lead byte is
// no lead, the text is too short for it, or a following byte is no continuation byte.
std::optional<std::size_t> Utf8CharacterLength(std::string_view text) noexcept;

// The UTF-8 form of a code point below 0x110000.
std::string EncodeUtf8(char32_t codePoint);

// The printable ASCII characters that have glyphs; built on first use, never changed afterwards.
const FGlyphCharacterMap& GetAsciiCharacterMap();
// The ASCII characters, the full-width symbols, hiragana and katakana; built on first use, never changed.
const FGlyphCharacterMap& GetGlyphCharacterMap();

struct FShiftJisPair
{
    std::uint8_t First = 0;
    std::uint8_t Second = 0;

    friend bool operator==(const FShiftJisPair&, const FShiftJisPair&) = default;
};

// The glyph (lead 0) of an ASCII character, or none for a character the font lacks.
std::optional<FGlyphCode> CharacterToGlyphCode(char character) noexcept;
// The full-width pair of an ASCII character (digits, letters and 19 signs), or none.
std::optional<FShiftJisPair> CharacterToShiftJis(char character) noexcept;
// The ASCII character of a full-width pair, or none.
std::optional<char> ShiftJisToCharacter(std::uint8_t first, std::uint8_t second) noexcept;
// The glyph of a full-width pair, through its ASCII character; none when either step has none.
std::optional<FGlyphCode> ShiftJisToGlyphCode(std::uint8_t first, std::uint8_t second) noexcept;

} // namespace Varnoth
