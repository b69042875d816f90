/*
 * Makes a table set in which a menu number code can be told from the one-byte glyph of the same
 * number, by filling a character table and parsing it with the kernel's own parser.
 */
#include "tests/support/menu/CharacterCodeFixtures.h"

#include "core/text/GlyphCharacterMap.h"
#include "tests/support/state/StateFixtures.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth::Test
{

FMessageTableSet MakeCharacterCodeTables()
{
    std::vector<FShiftJisPair> characters;
    for (std::uint16_t index = 0; index < CharacterCodeCount; ++index)
    {
        // The remainder keeps ordinary indexes within FE 00 to FE 2F, clear of the two special
        // glyphs; index 50 gives FE 02.
        FShiftJisPair pair{0xFE, static_cast<std::uint8_t>(index % 48)};
        // Index 17 becomes the character '1'.
        if (index >= 16 && index <= 25)
        {
            const std::optional<FGlyphCode> digit = CharacterToGlyphCode(static_cast<char>('0' + index - 16));
            if (!digit)
                throw std::runtime_error("no glyph for digit " + std::to_string(index - 16));
            pair = {digit->Lead, digit->Code};
        }
        else if (index == 195)
            pair = {0xFE, 0x30};
        else if (index == 15)
            pair = {0xFE, 0x31};
        characters.push_back(pair);
    }
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(MakeTestNameTableSet(characters));
    if (!set)
        throw std::runtime_error("the character code tables did not parse: " + std::string(set.ErrorText()));
    return std::move(*set);
}

} // namespace Varnoth::Test
