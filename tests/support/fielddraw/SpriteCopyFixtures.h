#pragma once

// Sprite files for the tests of sprite copies (the sprite slots, the detailed pilots) and their fuzz
// seeds: every animation first shows frame 1 and then pauses one tick a step, so that the count of steps a
// sprite has taken (FSprite::StepCount) tells how often it was advanced; frame 1 is one cell of one unit
// by two rows, so that where its cells went shows in video memory.

#include "core/base/Bytes.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <cstdint>

namespace Varnoth::Test
{

// `animations` animations of the program above (each its own record); the cell's two units are
// `cellUnit` and `cellUnit` + 1, every palette colour `cellUnit` | 0x8000.
FSpriteFileSpec SteppingSpriteSpec(std::size_t animations, std::uint16_t cellUnit);
// The same program with `program` in its place (frame 1 is still the frame its direction list names).
FSpriteFileSpec SteppingSpriteSpec(std::size_t animations, std::uint16_t cellUnit, const FBytes& program);
// The layout's file, parsed; throws when it does not parse.
FSpriteFile ParsedSpriteFile(const FSpriteFileSpec& layout);
FSpriteFile SteppingSpriteFile(std::size_t animations, std::uint16_t cellUnit);
// Animation `to`'s table entry made to name animation `from`'s record.
void ShareAnimationRecord(FSpriteFile& file, std::int32_t from, std::int32_t to);

} // namespace Varnoth::Test
