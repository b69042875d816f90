#pragma once

// Scene 51's first graphics entry, the battle sprite of Yzq with its own images, made ready for his fight:
// ten animation table slots pointed at other animations and two sequences appended (a crouch and a fall
// built from where animations 6 and 14 lead), and the entry's images laid out in the system's own area of
// video memory (x = 64 i, y = 512; images past the sixteenth would leave the 1,024-unit row and are not
// kept, nor is an image wider or taller than video memory). Scene 51's sprite runs from entry 0's data offset
// to the smallest data offset of any entry above it, or to the file's end.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/battle/BattleSceneGraphics.h"
#include "core/battledraw/BattleSpriteFile.h"
#include "core/formats/TimImage.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

struct FScene51Sprites
{
    FBattleSpriteFile Sprite;
    std::vector<FVramImage> Images;
};

TResult<FScene51Sprites> ReadScene51Sprites(const FIso9660& disc, const FDiscFileIndex& index);
TResult<FScene51Sprites> ExtractScene51Sprites(const FBattleSceneGraphics& graphics);
// Append one 14-byte sequence each to the bytes (an odd length first gets one zero byte) and return its
// offset D. Both copy the animation's two record bytes and the first four bytes of its first frame list
// from the unpatched sprite, then write a program 8 bytes on: the crouch the three bytes at `crouch` and
// 0x81, the fall 0xE2 with the 16-bit distance from D + 10 to `fall` (the jump's target) and 0x81.
std::uint32_t AppendCrouchSequence(FBytes& bytes, FByteSpan unpatched, std::uint32_t animation6,
                                   std::uint32_t crouch);
std::uint32_t AppendFallSequence(FBytes& bytes, FByteSpan unpatched, std::uint32_t animation14,
                                 std::uint32_t fall);
// x + 2 + the 16-bit value at x + 2 (bytes past the end read 0).
std::uint32_t ReadJumpTarget(FByteSpan sprite, std::uint32_t x);

// The animation a sprite actor plays for a performance code whose step names none.
std::uint8_t DefaultPerformanceAnimation(std::uint8_t code) noexcept;

} // namespace Varnoth
