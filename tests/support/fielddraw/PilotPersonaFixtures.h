#pragma once

// Field map 682 as the pilot persona's field sprite needs it, built in code: its fourth sprite file a
// compact sprite of 55 frames and 5 animations whose cells lie in the map's sprite images, at sprite slot
// 3's placement.

#include "core/base/Bytes.h"
#include "core/field/FieldMap.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

// The persona's frame number of animation a (0 to 4), direction d (0 to 4): 1 + 5 a + d, so that every
// list starts with a frame of its own.
constexpr std::uint16_t PilotPersonaFrameOf(std::uint32_t animation, std::uint32_t direction) noexcept
{
    return static_cast<std::uint16_t>(1 + 5 * animation + direction);
}

// The sprite: compact, 55 frames, 5 animations of five direction lists (list d of animation a starts with
// PilotPersonaFrameOf(a, d)), animation a's header word 2 + 4 a (gravity step a). Frame 1 has two parts (its
// first word's low bits 2): part record 0 (byte 0x02: two page columns, v 0, height 8) and part record 1
// (byte 0x00, v 10, height 6); every other frame shows part record 0. So the sheet is 128 units wide and
// 16 rows deep.
FSpriteFileSpec PilotPersonaSpriteSpec();
inline constexpr std::int16_t PilotPersonaSheetWidth = 128;
inline constexpr std::int16_t PilotPersonaSheetHeight = 16;

// A map that loads with the field drawing's own image reader: three small sprite files then `persona`
// (none when `withPersona` is false), sprite slot 3 at (x, y) with its images in the archive: two images
// of 64 x 16 units side by side, texels counting up from 0x4000 in the left one and 0x5000 in the right.
FFieldArchiveSpec PilotPersonaMapSpec(const FBytes& persona, std::int16_t x = 64, std::int16_t y = 256,
                                      bool withPersona = true);
// The texel at column c (0 to 127), row r (0 to 15) of the sheet the map's slot 3 images make.
std::uint16_t PilotPersonaSheetTexel(std::int32_t column, std::int32_t row) noexcept;

// The map loaded as LoadFieldMap does it with the field drawing's image reader.
FFieldMap LoadPilotPersonaMap(const FFieldArchiveSpec& spec);

// Map 682's archive and texture stream on the disc.
void AddPilotPersonaMap(FGameDiscBuilder& disc, const FFieldArchiveSpec& spec);

} // namespace Varnoth::Test
