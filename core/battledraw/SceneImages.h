#pragma once

// The image sets of the battle's files and where a scene's graphics put them in video memory. An image
// set, at any position of a file (little-endian): a 32-bit count c (at most 64), c 32-bit offsets counted
// from the set's position, and at each offset a 16-bit width and height in 16-bit texels and the texels.
// The common effects' images use the other form of set, read by UploadImageSetToVram: a count, offsets
// (skipped), then blocks of a 16-byte header (kind 0x1100 or 0x1101, x0, y0, x1, y1, width, height) and
// their texels.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/battle/BattleSceneGraphics.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

class FVram;

struct FImageSetImage
{
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint32_t Offset = 0; // of the texels in the file

    friend bool operator==(const FImageSetImage&, const FImageSetImage&) = default;
};

// The VRAM columns of the image sets uploaded so far (up to 16).
struct FScenePlaces
{
    static constexpr std::size_t Capacity = 16;
    std::array<std::uint16_t, Capacity> Columns{};
    std::int32_t Count = 0;
};

// One VRAM column per entry; not ok when an entry's image set does not read.
struct FSceneColumns
{
    std::vector<std::uint16_t> Columns;
    bool Ok = false;
};

struct FSceneUpload
{
    std::uint16_t Column = 0;
    bool Valid = false;
};

TResult<std::vector<FImageSetImage>> ParseImageSet(FByteSpan bytes, std::uint64_t position);
// The first column is (byte 1 + 5) x 64; each entry with an image set moves it on, a model entry by 64 and
// a sprite entry by 64 per image, after which a column past 704 goes back to 0. An entry whose set does not
// read still gets its column; the placing ends there, not ok.
FSceneColumns PlaceSceneGraphics(const FBattleSceneGraphics& graphics);
// An image set offset of 7 or less names the set uploaded that many sets after the first (valid when it has
// been); otherwise the set's image j goes to x = column + 64 j, y = 256 and the column joins the places
// (not valid when the set does not read or the places are full).
FSceneUpload UploadSceneGraphicsEntry(FScenePlaces& places, const FBattleSceneGraphics& graphics,
                                      std::size_t entry, std::uint16_t column, FVram& vram);
// False when fewer than 4 bytes remain at the position, the offsets or a block's header or texels pass the
// span's end; a block of another kind ends the set with true. A block lands at (x0 + x1, y0 + y1), the sums
// taken in 16 bits (the same place, as video memory wraps at 1,024 columns and 512 rows); its texels take
// width x height units after the header, and a width or height of 0, or of 0x8000 or more (negative as the
// console's rectangle reads it), makes an empty block that writes nothing.
bool UploadImageSetToVram(FByteSpan bytes, std::uint64_t position, FVram& vram);

} // namespace Varnoth
