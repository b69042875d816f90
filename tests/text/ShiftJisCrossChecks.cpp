// iconv's CP932 table (Windows' Shift-JIS, as the game's text was written) reads the same full-width
// pairs and kana as our tables: the full-width pairs of the ASCII characters, and the order of the
// hiragana and katakana that the font's glyph codes follow.

#include "core/text/GlyphCharacterMap.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// iconv's UTF-8 reading of each pair, one line per pair.
std::vector<std::string> DecodeWithIconv(const std::filesystem::path& iconv,
                                         const std::vector<FShiftJisPair>& pairs)
{
    Support::FTempFolder folder;
    FBytes input;
    for (const FShiftJisPair& pair : pairs)
    {
        input.push_back(pair.First);
        input.push_back(pair.Second);
        // A line break after each pair puts its reading on a line of its own, so line i of the
        // output belongs to pair i. No CP932 trail byte is 0A, so the break can't be taken for
        // half of a pair.
        input.push_back('\n');
    }
    const auto file = folder.Write("pairs.sjis", input);
    const Support::FToolRun run = Support::RunTool(iconv, {"-f", "CP932", "-t", "UTF-8", file.string()});
    // ASSERT_EQ can't be used in a function that returns a value, so a failed run still returns
    // the lines it printed; the callers compare the line count with the pairs before they index.
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Output that ends with a line break gives no empty last line, and empty output gives no
    // lines.
    while (start < run.Output.size())
    {
        const std::size_t end = run.Output.find('\n', start);
        // Without a further line break, end is npos, and substr cuts the oversized count down to
        // the rest of the output.
        lines.push_back(run.Output.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// The full-width form of a printable ASCII character.
std::string FullWidthForm(char c)
{
    // U+FF01 to U+FF5E run parallel to '!' to '~': 'A' is 0x20 past '!' and gives U+FF21. The
    // space lies outside that run and has its own form, U+3000.
    return EncodeUtf8(c == ' ' ? char32_t{0x3000} : char32_t{0xFF01} + static_cast<char32_t>(c - '!'));
}

TEST(ShiftJisCrossCheck, FullWidthPairsAreTheAsciiCharactersFullWidthForms)
{
    const auto iconv = Support::FindTool("iconv");
    if (!iconv)
        GTEST_SKIP() << "iconv is not installed";
    std::vector<char> characters;
    std::vector<FShiftJisPair> pairs;
    // Characters without a pair are left out of both vectors, which keeps their indices in step.
    for (int c = 32; c <= 126; ++c)
        if (const std::optional<FShiftJisPair> pair = CharacterToShiftJis(static_cast<char>(c)))
        {
            characters.push_back(static_cast<char>(c));
            pairs.push_back(*pair);
        }
    const std::vector<std::string> decoded = DecodeWithIconv(*iconv, pairs);
    ASSERT_EQ(decoded.size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const char c = characters[i];
        SCOPED_TRACE(std::string(1, c));
        // CP932 reads the apostrophe's and the quotation mark's pairs as the right single and double
        // quotation marks; 81 7C is the full-width hyphen-minus there (plain Shift-JIS has U+2212).
        const std::string expected = c == '\''  ? EncodeUtf8(0x2019)
                                     : c == '"' ? EncodeUtf8(0x201D)
                                                : FullWidthForm(c);
        EXPECT_EQ(decoded[i], expected);
    }
    // Checked against a literal as well, apart from the sum in FullWidthForm (0xFF01 + 0x0C).
    EXPECT_EQ(decoded[static_cast<std::size_t>(std::find(characters.begin(), characters.end(), '-') -
                                               characters.begin())],
              EncodeUtf8(0xFF0D));
}

TEST(ShiftJisCrossCheck, KanaGlyphsFollowTheCodePagesOrder)
{
    const auto iconv = Support::FindTool("iconv");
    if (!iconv)
        GTEST_SKIP() << "iconv is not installed";
    std::vector<FShiftJisPair> pairs;
    std::vector<std::optional<FGlyphCode>> glyphs;
    const auto add = [&](std::uint8_t first, std::uint8_t second, std::optional<FGlyphCode> glyph)
    {
        pairs.push_back({first, second});
        glyphs.push_back(glyph);
    };
    // 83 hiragana take the one-byte codes 147 to 229, right before the first katakana at 230.
    for (int i = 0; i <= 0xF1 - 0x9F; ++i)
        add(0x82, static_cast<std::uint8_t>(0x9F + i),
            FGlyphCode::OneByte(static_cast<std::uint8_t>(147 + i)));
    int katakana = 0;
    for (int second = 0x40; second <= 0x8F; ++second)
    {
        // 7F is no trail byte in Shift-JIS. It must not advance the count: 83 7E is katakana 62
        // and 83 80 is 63.
        if (second == 0x7F)
            continue;
        // The first 24 katakana fill the codes 230 to 253; from 83 58 on they take FE and a second
        // byte counted from 0.
        add(0x83, static_cast<std::uint8_t>(second),
            katakana < 24 ? FGlyphCode::OneByte(static_cast<std::uint8_t>(230 + katakana))
                          : FGlyphCode{0xFE, static_cast<std::uint8_t>(katakana - 24)});
        ++katakana;
    }
    // 80 trail bytes less 7F make 79, so the last code given is FE 36 and the next run starts at
    // FE 37.
    ASSERT_EQ(katakana, 24 + 0x37);
    for (int i = 0; i < 5; ++i)
        add(0x83, static_cast<std::uint8_t>(0x92 + i), FGlyphCode{0xFE, static_cast<std::uint8_t>(0x37 + i)});
    add(0x81, 0x5B, FGlyphCode{0xFE, 0x3C});
    // These two kana have no glyph, and the codes run on past them without a gap.
    add(0x83, 0x90, std::nullopt);
    add(0x83, 0x91, std::nullopt);

    const std::vector<std::string> decoded = DecodeWithIconv(*iconv, pairs);
    ASSERT_EQ(decoded.size(), pairs.size());
    const FGlyphCharacterMap& map = GetGlyphCharacterMap();
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        SCOPED_TRACE(std::to_string(pairs[i].First) + " " + std::to_string(pairs[i].Second));
        ASSERT_FALSE(decoded[i].empty());
        if (glyphs[i])
        {
            EXPECT_EQ(map.TextOfCode(*glyphs[i]), decoded[i]);
            // The lookup also reports the bytes it read, which must be the whole UTF-8 character.
            EXPECT_EQ(map.CodeOfText(decoded[i]), (FCharacterGlyph{*glyphs[i], decoded[i].size()}));
        }
        else
            EXPECT_EQ(map.CodeOfText(decoded[i]), std::nullopt) << "no glyph";
    }
}

} // namespace
} // namespace Varnoth
