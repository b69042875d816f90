#pragma once

// A field map's pictures for video memory: the TIM section's textures and the sprite image section's cell
// sheets, read into one list of placed images that the loaded map keeps, and their uploads.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/field/FieldArchive.h"
#include "core/field/FieldMap.h"
#include "core/formats/TimImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

class FVram;

// The entries of an offset list (a 32-bit count, then as many 32-bit offsets from the list's start), each
// from its offset to the list's end; a count of 0 or with its top bit set is a list of none. Fails with
// "list has no count", "list's offsets run past it" or "list entry " i " lies past it".
TResult<std::vector<FByteSpan>> ParseOffsetList(FByteSpan bytes);

// The images of one sprite image set (an offset list of images, each a signed 16-bit width in units and
// height, then the texels row by row), image i at (x + 64 i, y). Fails with the list's error, "sprite image
// has no size", "sprite image runs past its section", or the bound's text of ReadFieldArchiveImages.
TResult<std::vector<FVramImage>> ParseSpriteImageSet(FByteSpan set, std::int16_t x, std::int16_t y);

// The TIM section's images (every entry a run of TIMs back to back), then, for each sprite slot whose
// placement says its images are in the archive, the images of its set of the sprite image section at the
// slot's place. Fails with "TIM section: " and the list's error, the TIM reader's own error, "sprite image
// section: " and the list's error, "sprite image section has more sets than there are sprite slots", or
// "sprite slot " k ": " and the set's error.
//
// Entries run to their list's end, so repeated or overlapping entries hand out the same texels again: the
// images one archive hands out (as one set does alone), counted in the bytes each takes in its section (its
// header and its units), stay within MaxTimArchiveUnitBytes, past which the read fails with "the archive's
// images hold more than " N " bytes in all".
TResult<FFieldArchiveImageList>
ReadFieldArchiveImages(FByteSpan timSection, FByteSpan spriteImageSection,
                       const std::array<FSpriteSlotPlacement, FieldSpriteSlotCount>& placements);

// The field drawing's reader of a map archive's images, which the map's loading is handed.
class FFieldArchiveImageReader final : public IFieldArchiveImages
{
  public:
    TResult<FFieldArchiveImageList> ReadFieldArchiveImages(const FFieldArchive& archive) const override;
};

// The map's TIM images, in order.
void UploadTimImages(const FFieldMap& map, FVram& vram);
// The sprite images (the archive's images after the TIM images), in order; with `liftRows` the last 32 rows'
// first 256 units then get the two lowest bits of each colour channel in every texel that is not zero
// (texel OR 0x0C63), read out of video memory and uploaded back in place.
void UploadSpriteImages(const FFieldMap& map, FVram& vram, bool liftRows);
// UploadTimImages, then UploadSpriteImages.
void UploadFieldMapImages(const FFieldMap& map, FVram& vram, bool liftRows);

} // namespace Varnoth
