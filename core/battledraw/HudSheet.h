#pragma once

// The battle's HUD sheet as the show draws from it: section 1 of the battle data file (directory 12 file
// 3), a table of frames whose parts become sprites at a screen position.
//   0      frame count N (16-bit)
//   2      not read
//   4      N 16-bit frame offsets from the start
// Frame: a signed 16-bit part count (negative: none), 2 bytes not read, then 28-byte parts.
// Part: 0 texture x (signed; low byte u), 2 texture y (signed; low byte v), 4 width, 6 height, 8 and 10 the
// x and y offsets within the frame, 16 colour depth (0: 4-bit), 18 and 20 CLUT x (halfwords) and y, 22
// VRAM x of the texture area (low six bits ignored), 25 a byte added x 256 to the texture y.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// One part at the screen: the position wraps in 16 bits; the texpage word holds the page x (bits 0-3), the
// page y of 256 (bit 4), bit 5 set, the depth (bits 7-8) and the lower half of VRAM (bit 11); the CLUT
// word is (CLUT x / 16) & 63 | CLUT y << 6.
struct FSheetSprite
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint8_t U = 0;
    std::uint8_t V = 0;
    std::uint8_t Width = 0;
    std::uint8_t Height = 0;
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;

    friend bool operator==(const FSheetSprite&, const FSheetSprite&) = default;
};

class FBattleHudSheet
{
  public:
    FBytes Bytes;
    std::int32_t FrameCount = 0;

    // Nothing for a frame outside the table; otherwise the frame's part count as stored, after appending
    // one sprite per part (none when the count is not positive).
    std::optional<std::int32_t> AppendFrameSprites(std::int32_t frame, std::int16_t x, std::int16_t y,
                                                   std::vector<FSheetSprite>& sprites) const;
};

// Takes the bytes over once the table and every frame with its parts lie inside them.
TResult<FBattleHudSheet> ParseHudSheet(FBytes bytes);
// Section 1 of directory 12 file 3 (whole sectors through the file index), unpacked and parsed.
TResult<FBattleHudSheet> ReadHudSheet(const FIso9660& disc, const FDiscFileIndex& index);

} // namespace Varnoth
