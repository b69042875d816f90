#pragma once

// The pilot persona Yzq's field sprite. The game keeps it as the fourth sprite file of field map 682, with
// five animations and its cells inside that map's images. With look option 3 the field draws character 0
// with it (and the world map uses it too), so it is taken from there once: the map is loaded, the sprite
// checked to be the one Varnoth knows, its cell sheet copied out of the map's images into a picture of its
// own in the port's rows of video memory, and the file rebuilt with the fifteen animations that a party
// member's field sprite has, made from the frames of its own first four animations.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/formats/TimImage.h"
#include "core/graphics/SpriteFile.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FFieldMap;

inline constexpr std::int32_t PilotPersonaMap = 682;
// The sprite's number among the map's sprite files.
inline constexpr std::int32_t PilotPersonaSpriteFile = 3;
// Where the cell sheet goes: the port's rows beyond the console's 512.
inline constexpr std::uint16_t PilotPersonaImageX = 192;
inline constexpr std::uint16_t PilotPersonaImageY = 512;
// The rebuilt file's animations, and the frames the sprite has on the map.
inline constexpr std::int32_t PilotPersonaAnimations = 15;
inline constexpr std::int32_t PilotPersonaFrames = 55;
inline constexpr std::int32_t PilotPersonaMapAnimations = 5;

// The rebuilt sprite file and its cell sheet, placed at (192, 512).
struct FPilotPersonaSprite
{
    FSpriteFile File;
    FVramImage Image;
};

// One animation of the rebuilt file: its frame codes (0 the frame of the map sprite's animation 0, 1 that
// of animation 1, 2 that of animation 1 plus 4, 3 that of animation 2, 4 that of animation 3, each for
// the direction being built; any other code frame 0) and its sequence command bytes.
struct FPilotAnimation
{
    std::vector<std::uint8_t> FrameCodes;
    FBytes Commands;
};

// The fifteen animations, in order.
std::vector<FPilotAnimation> BuildPilotAnimationTemplate();

// Map 682 loaded and checked. The map loader's error is returned unchanged, and so are the check's.
TResult<FPilotPersonaSprite> LoadMap682PilotSprite(const FIso9660& disc, const FDiscFileIndex& index);

// The loaded map's fourth sprite checked, its cells copied out of the map's images and its file rebuilt.
// Fails with the sprite section's error, "map 682 lacks Yzq's field sprite", "map 682's fourth sprite is
// not Yzq's field sprite as Varnoth knows it" (also when a record it reads lies past the file), "Yzq's
// field sprite draws from the kernel's own textures", or the rebuild's error.
TResult<FPilotPersonaSprite> CheckPilotFieldSprite(const FFieldMap& map);

// The file's bytes (padded with a zero to an even length) followed by a new animation table of the
// template's fifteen animations, which the header then names, parsed again. Fails with the parser's error,
// or with the "is not Yzq's field sprite" text when an animation record or frame list it reads lies past
// the file.
TResult<FSpriteFile> BuildPilotSpriteFile(const FSpriteFile& file);

} // namespace Varnoth
