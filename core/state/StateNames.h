#pragma once

// The names of the game state. Stored game data (the new-game file, card saves) writes a name as up to
// ten 16-bit glyph codes; while the game runs the state holds it as text bytes (one-byte characters and
// two-byte Shift-JIS pairs). The glyph map between the two is the name-character table of the kernel's
// name tables (FMessageTableSet::GetNameEntry): entry N gives glyph N's character as a lead byte (0 for a
// one-byte character) and a character byte.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FMessageTableSet;

using FStateName = std::array<std::uint8_t, 20>;

// Glyph codes searched when a character is turned back into its glyph.
inline constexpr std::int32_t NameGlyphSearchCount = 324;
// Written in place of a character that has no glyph; it ends the name.
inline constexpr std::uint16_t NameGlyphMissing = 0x8000;

// Up to ten 16-bit codes of the input (20 bytes; a shorter input gives fewer), up to the end code, as
// text bytes: each entry's lead byte unless 0, then its character byte; the rest zero. Fails with "a name
// uses glyph N, which the glyph map lacks" for a code without an entry.
TResult<FStateName> GlyphsToText(FByteSpan glyphs, std::uint16_t endCode, const FMessageTableSet& glyphMap);

// Up to ten characters of the text, up to a 0 byte or its end, as 16-bit glyph codes: a byte at or above
// the lead threshold begins a two-byte character (a lead byte at the very end stops the conversion), any
// other is a one-byte character. Each character becomes the first of glyphs 0 to 323 whose entry is that
// character; one without such a glyph becomes 0x8000 and ends the conversion. The rest is zero.
FStateName TextToGlyphs(FByteSpan text, std::uint8_t leadThreshold, const FMessageTableSet& glyphMap);

} // namespace Varnoth
