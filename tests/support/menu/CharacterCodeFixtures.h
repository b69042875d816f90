#pragma once

// The kernel's tables with a character table for the menus' number codes: the screens draw their small
// numbers as character indexes (16 + d the digit d, 17 also the hundreds' 1, 195 a blank place, 15 the
// missing value), and these tests need each index to stand for a glyph of its own that differs from the
// one-byte glyph of the same number.

#include "core/text/MessageTable.h"

#include <cstdint>
#include <span>

namespace Varnoth::Test
{

// Entries in the character table: indexes from here on are not in it.
inline constexpr std::uint16_t CharacterCodeCount = 200;

// The table set: index 16 + d the glyph of the digit d (CharacterToGlyphCode), 195 the two-byte glyph
// FE 30, 15 FE 31, every other index FE (index % 48): all of them glyphs of the test fonts.
FMessageTableSet MakeCharacterCodeTables();

} // namespace Varnoth::Test
