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

// The entries of an offset list, each from its offset to the list's end.
TResult<std::vector<FByteSpan>> ParseOffsetList(FByteSpan bytes);
// The images of one sprite image set, image i at (x + 64 i, y).
TResult<std::vector<FVramImage>> ParseSpriteImageSet(FByteSpan set, std::int16_t x, std::int16_t y);

void UploadTimImages(const FFieldMap& map, FVram& vram);
// The sprite images; with `liftRows` the last 32 rows' first 256 units get the two lowest bits of each
// colour channel in every texel that is not zero.
void UploadSpriteImages(const FFieldMap& map, FVram& vram, bool liftRows);
void UploadFieldMapImages(const FFieldMap& map, FVram& vram, bool liftRows);

} // namespace Varnoth
