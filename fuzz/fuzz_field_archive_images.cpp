// Feeds the field map's image reader a TIM section, a sprite image section and 32 sprite placements taken
// from the input (see ReadFieldArchiveImagesFuzzInput), then uploads what it reads into video memory with
// the row lift. Images that read hold their rectangles' texels, stay within the archive's bound, and count
// the TIM section's first; a sprite image lies on a row of a slot whose images are in the archive.

#include "core/fielddraw/FieldMapImages.h"
#include "core/graphics/Vram.h"
#include "tests/support/fielddraw/SpriteImageSetWriter.h"

#include <algorithm>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FFieldArchiveImagesFuzzInput input =
        Test::ReadFieldArchiveImagesFuzzInput(FByteSpan(data, size));
    TResult<FFieldArchiveImageList> list =
        ReadFieldArchiveImages(input.TimSection, input.SpriteImageSection, input.Placements);
    if (!list)
        return 0;
    Check(list->TimImageCount <= list->Images.size());
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < list->Images.size(); ++i)
    {
        const FVramImage& image = list->Images[i];
        Check(image.Width >= 0 && image.Height >= 0);
        Check(image.Units.size() ==
              static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
        bytes += 2 * image.Units.size();
        if (i >= list->TimImageCount)
            Check(std::any_of(input.Placements.begin(), input.Placements.end(),
                              [&](const FSpriteSlotPlacement& placement) {
                                  return placement.ImagesInArchive &&
                                         static_cast<std::uint16_t>(placement.Y) == image.Y;
                              }));
    }
    Check(bytes <= MaxTimArchiveUnitBytes);

    FVram vram;
    FFieldMap map;
    map.ArchiveImageCount = list->Images.size();
    map.TimImageCount = list->TimImageCount;
    map.Images = std::move(list->Images);
    UploadFieldMapImages(map, vram, (size & 1) != 0);
    return 0;
}
