/*
 * Converts names between glyph codes and text bytes through the entries of the glyph map. One
 * direction looks each code up directly and can fail; the other searches the map for each
 * character and marks a missing one in its result. Both build a zero-filled array of 20 bytes, so
 * whatever is not written stays zero.
 */
#include "core/state/StateNames.h"

#include "core/text/MessageTable.h"

namespace Varnoth
{

namespace
{
constexpr std::size_t MostNameCharacters = 10;
}

TResult<FStateName> GlyphsToText(FByteSpan glyphs, std::uint16_t endCode, const FMessageTableSet& glyphMap)
{
    FStateName text{};
    std::size_t written = 0;
    // Needs both bytes of a code: a 5-byte input gives two codes and its last byte is ignored.
    for (std::size_t i = 0; i < MostNameCharacters && 2 * i + 2 <= glyphs.size(); ++i)
    {
        const std::uint16_t code = LoadU16Le(glyphs.data() + 2 * i);
        if (code == endCode)
            break;
        const FByteSpan entry = glyphMap.GetNameEntry(code);
        if (entry.size() != 2)
            return MakeError("a name uses glyph ", code, ", which the glyph map lacks");
        // Ten entries of two bytes at most: the name always fits.
        if (entry[0] != 0)
            text[written++] = entry[0];
        text[written++] = entry[1];
    }
    return text;
}

FStateName TextToGlyphs(FByteSpan text, std::uint8_t leadThreshold, const FMessageTableSet& glyphMap)
{
    FStateName glyphs{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < MostNameCharacters && at < text.size() && text[at] != 0; ++i)
    {
        // Lead 0 matches the entries of one-byte characters, so a single loop below serves both
        // kinds.
        std::uint8_t lead = 0;
        std::uint8_t character = text[at];
        if (character >= leadThreshold)
        {
            if (at + 1 >= text.size())
                break;
            lead = character;
            character = text[at + 1];
            at += 2;
        }
        else
            at += 1;

        std::uint16_t code = NameGlyphMissing;
        for (std::int32_t glyph = 0; glyph < NameGlyphSearchCount; ++glyph)
        {
            const FByteSpan entry = glyphMap.GetNameEntry(glyph);
            if (entry.size() == 2 && entry[0] == lead && entry[1] == character)
            {
                code = static_cast<std::uint16_t>(glyph);
                break;
            }
        }
        // Stored before the break, so the missing mark itself ends up in the name.
        StoreU16Le(glyphs.data() + 2 * i, code);
        if (code == NameGlyphMissing)
            break;
    }
    return glyphs;
}

} // namespace Varnoth
