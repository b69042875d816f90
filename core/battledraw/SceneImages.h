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
FSceneColumns PlaceSceneGraphics(const FBattleSceneGraphics& graphics);
FSceneUpload UploadSceneGraphicsEntry(FScenePlaces& places, const FBattleSceneGraphics& graphics,
                                      std::size_t entry, std::uint16_t column, FVram& vram);
// False when fewer than 4 bytes remain at the position or a block's header or texels pass the span's end;
// a block of another kind ends the set with true.
bool UploadImageSetToVram(FByteSpan bytes, std::uint64_t position, FVram& vram);

} // namespace Varnoth
