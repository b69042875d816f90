#pragma once

// Sprite sheets: the flat 2-D picture lists of the menus and the battle HUD. A sheet holds numbered
// frames, each a list of textured rectangles (parts) that already lie in video memory, and pictures of
// its own (rendered text, say) that parts can show instead of their video-memory texels. Frames are drawn
// as console primitive packets; frames that depict pad buttons carry the button's code so that the
// picture builder can draw the player's button glyphs there.
//
// The sheet file (little-endian):
//   0       frame count N
//   2       0
//   4 + 2i  offset of frame i from the file's start
// A frame: a part count n (below 0x8000), two bytes not read, then n parts of 28 bytes:
//   0 u, 2 v (texels inside the page), 4 width, 6 height, 8 x, 10 y (from the frame's origin), 12 four
//   bytes not used, 16 colour depth (0 4-bit, 1 8-bit, 2 15-bit), 18 CLUT x, 20 CLUT y, 22 page x, 24
//   page y (video-memory units and rows), 26 mirror, 27 flip; every field a 16-bit signed value but the
//   last two bytes.
//
// Parts may lie in rows 512-1023, the port's own area: their texture page word carries bit 11 and their
// CLUT word the row's tenth bit, so their regions are named with the extended decoders.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/graphics/GpuPacket.h"
#include "core/graphics/TextureRegion.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FMesFont;

struct FSheetPart
{
    std::int16_t U = 0;
    std::int16_t V = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Depth = 0;
    std::int16_t ClutX = 0;
    std::int16_t ClutY = 0;
    std::int16_t PageX = 0;
    std::int16_t PageY = 0;
    std::uint8_t Mirror = 0; // 1 when the file's byte is not 0
    std::uint8_t Flip = 0;
    std::int16_t Picture = -1; // a picture of the sheet shown instead of the texels; -1 none

    friend bool operator==(const FSheetPart&, const FSheetPart&) = default;
};

struct FSheetPicture
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint16_t> Texels; // console colours, row by row
    std::uint64_t Hash = 0;            // set when the picture is added to a sheet

    friend bool operator==(const FSheetPicture&, const FSheetPicture&) = default;
};

// The first part's colour depth and CLUT, the frame's part count, and the video-memory position its
// first part names.
struct FSheetFrameInfo
{
    std::int32_t PartCount = 0;
    std::int32_t Depth = 0;
    std::int32_t ClutX = 0;
    std::int32_t ClutY = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const FSheetFrameInfo&, const FSheetFrameInfo&) = default;
};

// Pictures whose glyph code (number + 512) still fits a packet's 16-bit code.
inline constexpr std::size_t MostSheetPictures = 32767 - 512 + 1;

class FSpriteSheet
{
  public:
    // "not a sprite sheet", "the sprite sheet's frame table runs past its end", "a sprite sheet's frame
    // starts past its end", "a sprite sheet's frame runs past its end".
    static TResult<FSpriteSheet> Parse(FByteSpan bytes);

    // Appends one packet per part of frame N at (x, y), every length scaled by scale / 4096 (rounded
    // towards zero); returns the packets appended (0 for a frame number out of range).
    std::int32_t DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t scale,
                           std::vector<FGpuPacket>& packets) const;
    // The same with the whole frame mirrored about its origin, across x and/or y.
    std::int32_t DrawFrameEx(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t scale,
                             bool mirrorX, bool mirrorY, std::vector<FGpuPacket>& packets) const;

    // Empty for a frame number out of range.
    std::span<const FSheetPart> GetFrameParts(std::int32_t frame) const noexcept;
    // All 0 for an empty or missing frame.
    FSheetFrameInfo DescribeFrame(std::int32_t frame) const noexcept;
    // Gives frame N the parts (the caller's vector is left empty), adding empty frames up to it. Frame
    // numbers are 16-bit, as in the file: a number outside 0-65535 changes nothing and returns false.
    bool SetFrame(std::int32_t frame, std::vector<FSheetPart>& parts);

    // Picture N, or null.
    const FSheetPicture* Picture(std::int32_t picture) const noexcept;
    // Takes the picture over, sets its Hash (AddPictureHash) and returns its number; -1 (nothing added)
    // when the sheet already holds MostSheetPictures.
    std::int16_t AddPicture(FSheetPicture picture);

    std::vector<std::vector<FSheetPart>> Frames;
    std::vector<FSheetPicture> Pictures;
};

// The picture's 64-bit FNV-1a over whole values, one step each for the width, the height and every texel
// (hash = (hash ^ value) x 0x100000001B3 from 0xCBF29CE484222325, wrapping); the width and height as
// their 64-bit signed values.
std::uint64_t AddPictureHash(const FSheetPicture& picture) noexcept;

// The pad button that a frame pictures (the console pad's bit), 0 for every other frame: 249 32, 250 128,
// 251 16, 252 64, 356 4, 357 8.
std::uint16_t PadButtonOfSheetFrame(std::int32_t frame) noexcept;

// The texture words of a part as DrawFrame writes them.
std::uint16_t SheetPartClutWord(const FSheetPart& part) noexcept;
std::uint16_t SheetPartTexpageWord(const FSheetPart& part) noexcept;

// The merged texture regions of every part of the sheets that shows video-memory texels.
std::vector<FTextureRegion> BuildSpriteSheets(std::span<const FSpriteSheet> sheets);

// A picture of a text in the message font, for a part to show: each character's glyph outline (a
// character the font lacks as a blank), consecutive glyphs sharing one column, each texel value 0-3
// coloured through the table (0, and values past the table, transparent). Hash 0 (AddPicture sets it).
FSheetPicture BuildTextSheetFrame(const FMesFont& font, std::span<const std::uint16_t> colours,
                                  std::string_view text);

} // namespace Varnoth
