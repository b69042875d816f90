/*
 * Finds where button pictures belong on a drawn message line. Each layout function fills the line
 * object with the line's own glyphs, adds what follows them if it is given any, and hands both to
 * PlaceButtonGlyphs. That function looks for face-button glyphs among the own glyphs and, through
 * FindButtonNames, for button names in the whole sequence. The extra glyphs serve only to
 * recognise a phrase that goes on past the line; no place is made for a name that starts in them.
 * Places are appended to the output, which is not cleared here.
 */
#include "core/text/ButtonNames.h"

#include "core/base/ConsoleMath.h"
#include "core/base/Text.h"
#include "core/text/GlyphCharacterMap.h"

#include <algorithm>
#include <optional>
#include <string>

namespace Varnoth
{

namespace
{

// Neither a letter or digit nor a gap: a glyph read as this ends a word, but cannot separate two
// words of a phrase.
constexpr char NoCharacter = 127;
constexpr std::int32_t FaceButtonWidth = 12;
// The longest phrase of the table, "Directional and Directional buttons", has 35 characters with
// single gaps, so it fits in this many glyphs.
constexpr std::size_t MostUpcomingGlyphs = 40;

constexpr bool IsLetterOrDigit(char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsGap(char c) noexcept
{
    // The line feed counts because the separator between two lines reads as one, which lets a
    // phrase break across lines.
    return c == ' ' || c == '\n';
}

// True when the text ends at `at` or does not go on with a letter or digit there.
bool WordEndsAt(std::string_view text, std::size_t at) noexcept
{
    return at >= text.size() || !IsLetterOrDigit(text[at]);
}

// One or more blanks or line feeds from `at`; the position after them, or none.
std::optional<std::size_t> SkipGap(std::string_view text, std::size_t at) noexcept
{
    const std::size_t start = at;
    while (at < text.size() && IsGap(text[at]))
        ++at;
    if (at == start)
        return std::nullopt;
    return at;
}

// A name of the table standing at `at` as a whole word, in the order of trial.
const FButtonName* FindButtonNameAt(std::string_view text, std::size_t at) noexcept
{
    // `at` must not lie past the end of the text, since substr would throw inside a noexcept
    // function. Names match in their exact case, and the word test keeps "L1" from matching in
    // "L12".
    for (const FButtonName& name : ButtonNameTable)
        if (text.substr(at).starts_with(name.Name) && WordEndsAt(text, at + name.Name.size()))
            return &name;
    return nullptr;
}

// After a name: a gap, "button" in any case, and then the end, a character that is no letter or digit,
// or an "s" that ends the word.
bool ButtonWordFollows(std::string_view text, std::size_t at) noexcept
{
    const std::optional<std::size_t> word = SkipGap(text, at);
    if (!word)
        return false;
    constexpr std::string_view button = "button";
    // Cannot wrap around, as SkipGap returns a position no greater than the size.
    if (text.size() - *word < button.size())
        return false;
    for (std::size_t i = 0; i < button.size(); ++i)
        if (ToLowerAscii(text[*word + i]) != button[i])
            return false;
    const std::size_t end = *word + button.size();
    if (WordEndsAt(text, end))
        return true;
    // Reading text[end] is in range: WordEndsAt has just answered false, which it does only before
    // the end of the text.
    return text[end] == 's' && WordEndsAt(text, end + 1);
}

// "and" between two names, the second followed by the button word.
bool JoinedNameFollows(std::string_view text, std::size_t at) noexcept
{
    // Joins two names and no more. In "L1 and R1 and L2 buttons" the L1 fails, because R1 is not
    // followed by the button word, while R1 and L2 both count.
    const std::optional<std::size_t> word = SkipGap(text, at);
    if (!word || !text.substr(*word).starts_with("and"))
        return false;
    const std::optional<std::size_t> second = SkipGap(text, *word + 3);
    if (!second)
        return false;
    const FButtonName* name = FindButtonNameAt(text, *second);
    return name != nullptr && ButtonWordFollows(text, *second + name->Name.size());
}

// Assigns glyphs to the line object's own vector, also when they are that vector.
void AssignGlyphs(std::vector<FTypedGlyph>& to, std::span<const FTypedGlyph> from)
{
    const FTypedGlyph* begin = to.data();
    // vector::assign must not be given a range of the vector itself, so a view into it is cut out
    // in place. The tail goes first because removing the head would shift the positions: for
    // glyphs 2 to 4 of six, index 5 is erased, then indices 0 and 1. An empty input takes the
    // assign below and clears the vector.
    if (!from.empty() && from.data() >= begin && from.data() < begin + to.size())
    {
        to.erase(to.begin() + (from.data() + from.size() - begin), to.end());
        to.erase(to.begin(), to.begin() + (from.data() - begin));
        return;
    }
    to.assign(from.begin(), from.end());
}

FTypedGlyph GlyphOfFontCode(std::int16_t code, std::int32_t x) noexcept
{
    const FGlyphCode glyph = FGlyphCode::FromFontValue(static_cast<std::uint16_t>(code));
    return {glyph.Lead, glyph.Code, Wrap16(x), 0};
}

FTypedGlyph Separator(std::int32_t x) noexcept
{
    return {ButtonLineSeparator.Lead, ButtonLineSeparator.Code, Wrap16(x), 0};
}

// Pixels per unit of a glyph's x.
std::int32_t UnitFactor(const FMesFont* font) noexcept
{
    return font != nullptr && font->IsProportional() ? 1 : 4;
}

} // namespace

char GlyphAsciiCharacter(std::uint8_t code) noexcept
{
    // Inverts CharacterToGlyphCode once, on the first call. Glyph 32, for instance, gives 'A', and
    // codes that no character maps to keep 127.
    static const std::array<char, 256> characters = []
    {
        std::array<char, 256> table{};
        table.fill(NoCharacter);
        for (int c = 32; c <= 126; ++c)
            if (const std::optional<FGlyphCode> glyph = CharacterToGlyphCode(static_cast<char>(c)))
                table[glyph->Code] = static_cast<char>(c);
        return table;
    }();
    return characters[code];
}

void FindButtonNames(FButtonLine& line)
{
    line.Matches.clear();
    std::string text;
    text.reserve(line.Glyphs.size());
    for (const FTypedGlyph& glyph : line.Glyphs)
    {
        // Each glyph adds exactly one character, so a position in the text is also an index into
        // the glyphs. The separator is tested first because both other branches would turn it into
        // 127, and phrases broken across lines would be missed.
        if (glyph.Code() == ButtonLineSeparator)
            text.push_back('\n');
        else if (!glyph.Code().IsTwoByte())
            text.push_back(GlyphAsciiCharacter(glyph.Second));
        else
            text.push_back(NoCharacter);
    }
    for (std::size_t p = 0; p < text.size(); ++p)
    {
        // A name must start a word, so the "L1" in "XL1" is passed over.
        if (p > 0 && IsLetterOrDigit(text[p - 1]))
            continue;
        const FButtonName* name = FindButtonNameAt(text, p);
        if (name == nullptr)
            continue;
        const std::size_t end = p + name->Name.size();
        if (!ButtonWordFollows(text, end) && !JoinedNameFollows(text, end))
            continue;
        // In "Press L1 button" the match has first glyph 6 and count 2, and XAfter is the x of
        // glyph 8.
        FButtonNameMatch match{p, name->Name.size(), 0, name->Button, name->Directional};
        if (end < line.Glyphs.size())
            match.XAfter = line.Glyphs[end].X;
        line.Matches.push_back(match);
        // The loop's increment then continues right after the name. The second name of a joined
        // pair is thus found in its own turn and gets its own match.
        p = end - 1;
    }
}

void PlaceButtonGlyphs(FButtonLine& line, std::span<const FTypedGlyph> ownGlyphs, std::int32_t xOffset,
                       std::int32_t visibleWidth, const FMesFont* font, std::int32_t entry,
                       std::vector<FButtonGlyphPlace>& out)
{
    // 64 bits keep the products and differences below from overflowing before they are checked
    // against the visible width.
    const std::int64_t f = UnitFactor(font);
    if (font != nullptr)
        for (const FTypedGlyph& glyph : ownGlyphs)
        {
            // With a fixed font, x 70 is pixel 280: at offset 0 and width 256 it is skipped, at
            // offset 256 it lands at 24. A picture must fit wholly inside the visible part.
            const std::int64_t x = f * glyph.X - xOffset;
            if (x < 0 || x + FaceButtonWidth > visibleWidth)
                continue;
            if (const std::optional<EPadButton> button = font->ButtonOfGlyph(glyph.Code().FontValue()))
                out.push_back({entry, static_cast<std::int16_t>(x), FaceButtonWidth, *button, 0, 0, 0});
        }

    // Changes only the matches, so ownGlyphs stays valid even though it views the line's glyphs.
    FindButtonNames(line);
    for (const FButtonNameMatch& match : line.Matches)
    {
        if (match.FirstGlyph >= ownGlyphs.size())
            continue; // the name starts on the next line
        const std::int64_t x0 = line.Glyphs[static_cast<std::size_t>(match.FirstGlyph)].X;
        const std::int64_t x = f * x0 - xOffset;
        // A name that ends inside the line's own glyphs spans up to the glyph after it; one that runs to
        // the line's end has its button word on the next line, and its place reaches to the end of the
        // visible part.
        const std::int64_t width = match.FirstGlyph + match.GlyphCount < ownGlyphs.size()
                                       ? (match.XAfter - x0) * f
                                       : std::int64_t{visibleWidth} - x;
        // A width of zero or less arises when a name at the line's end starts at or beyond the
        // visible part, as in a later picture of a wide line.
        if (x < 0 || width <= 0 || x + width > visibleWidth)
            continue;
        out.push_back({entry, static_cast<std::int16_t>(x), static_cast<std::int16_t>(width), match.Button,
                       match.Directional, 0, 0});
    }
}

void LayoutLineWithButtons(FButtonLine& line, const FMessageWindow& window, std::int32_t lineIndex,
                           std::int32_t xOffset, std::int32_t visibleWidth, const FMesFont* font,
                           std::int32_t entry, std::vector<FButtonGlyphPlace>& out)
{
    const FMessageLine& shown = window.GetLine(lineIndex);
    line.Glyphs.assign(shown.Glyphs.begin(), shown.Glyphs.end());
    line.Upcoming.clear();
    // Continuation glyphs are numbered one unit apart after the line. These positions do not
    // affect any place, because a width uses XAfter only when the glyph after the name is one of
    // the line's own.
    std::int32_t c = std::int32_t{shown.X} + 1;
    const int linesShown = window.LinesShown();
    if (lineIndex < linesShown && lineIndex + 1 < window.LineCount)
    {
        line.Glyphs.push_back(Separator(shown.X));
        for (FTypedGlyph glyph : window.GetLine(lineIndex + 1).Glyphs)
        {
            glyph.X = Wrap16(c++);
            line.Glyphs.push_back(glyph);
        }
    }
    // The line at index LinesShown and the one before it also take glyphs not typed yet, so a name
    // can be recognised before its button word appears. For the line at that index they follow
    // directly, with no separator between.
    if ((lineIndex == linesShown || lineIndex + 1 == linesShown) && font != nullptr)
    {
        window.UpcomingGlyphs(font->FirstLead(), MostUpcomingGlyphs, line.Upcoming, lineIndex == linesShown);
        for (const std::int16_t code : line.Upcoming)
            line.Glyphs.push_back(GlyphOfFontCode(code, c++));
    }
    // The view is taken only after the last push_back, which may move the glyphs to new storage.
    PlaceButtonGlyphs(line, std::span<const FTypedGlyph>(line.Glyphs).first(shown.Glyphs.size()), xOffset,
                      visibleWidth, font, entry, out);
}

void LayoutJoinedLineWithButtons(FButtonLine& line, std::span<const FTypedGlyph> glyphs,
                                 std::span<const std::int16_t> nextCodes, std::int32_t xOffset,
                                 std::int32_t visibleWidth, const FMesFont* font, std::int32_t entry,
                                 std::vector<FButtonGlyphPlace>& out)
{
    AssignGlyphs(line.Glyphs, glyphs);
    // Counted before anything is added, so that it marks where the line's own glyphs end. The
    // input span may view the vector just changed and is not used again.
    const std::size_t own = line.Glyphs.size();
    if (!nextCodes.empty())
    {
        std::int32_t d = 0;
        if (own > 0)
        {
            const FTypedGlyph& last = line.Glyphs[own - 1];
            // The separator goes behind the last glyph: without a font, a last x of 10 puts it at
            // 13 and the next codes at 14, 15 and so on.
            d = last.X + (font != nullptr ? font->GlyphWidthClass(last.Code().FontValue()) : 3);
        }
        line.Glyphs.push_back(Separator(d));
        for (const std::int16_t code : nextCodes)
            line.Glyphs.push_back(GlyphOfFontCode(code, ++d));
    }
    PlaceButtonGlyphs(line, std::span<const FTypedGlyph>(line.Glyphs).first(own), xOffset, visibleWidth, font,
                      entry, out);
}

void LayoutGlyphsWithButtons(FButtonLine& line, std::span<const FTypedGlyph> glyphs,
                             std::int32_t visibleWidth, const FMesFont* font, std::int32_t entry,
                             std::vector<FButtonGlyphPlace>& out)
{
    AssignGlyphs(line.Glyphs, glyphs);
    // All glyphs are the line's own here, so a name whose button word is not among them is not
    // found.
    PlaceButtonGlyphs(line, line.Glyphs, 0, visibleWidth, font, entry, out);
}

} // namespace Varnoth
