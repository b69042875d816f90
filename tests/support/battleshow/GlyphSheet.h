#pragma once

// A battle HUD sheet that holds the number pop-ups' glyphs: each glyph frame (the ten digits, the minus sign
// and the four labels) holds one 8 x 12 part whose texture x is the frame number; every other frame is
// empty.

#include "core/battledraw/HudSheet.h"

#include <cstdint>

namespace Varnoth::Test
{

bool IsGlyphFrame(std::int32_t frame);
// A sheet of `frames` frames; an empty sheet should the bytes not parse.
FBattleHudSheet MakeGlyphSheet(std::uint16_t frames);

} // namespace Varnoth::Test
