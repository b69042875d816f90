// Feeds random bytes to the field map images' offset list and, as a sprite image set, to its reader. A list
// that reads has as many entries as its count says, each from its offset inside the bytes to their end; a
// set that reads has one image per entry, each holding its width times its height in texels, in columns of
// 64 units from the placement.

#include "core/fielddraw/FieldMapImages.h"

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
    const FByteSpan bytes(data, size);
    const TResult<std::vector<FByteSpan>> entries = ParseOffsetList(bytes);
    Check(size >= 4 || entries.HasError());
    if (entries)
    {
        const std::uint32_t count = LoadU32Le(data);
        Check(entries->size() == ((count & 0x80000000u) != 0 ? 0 : count));
        for (const FByteSpan entry : *entries)
            Check(entry.data() >= bytes.data() && entry.data() + entry.size() == bytes.data() + bytes.size());
    }

    constexpr std::int16_t X = 1000;
    constexpr std::int16_t Y = -3;
    const TResult<std::vector<FVramImage>> images = ParseSpriteImageSet(bytes, X, Y);
    Check(images.HasError() || (entries && images->size() == entries->size()));
    if (images)
        for (std::size_t i = 0; i < images->size(); ++i)
        {
            const FVramImage& image = (*images)[i];
            Check(image.Width >= 0 && image.Height >= 0);
            Check(image.Units.size() ==
                  static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
            Check(image.X == static_cast<std::uint16_t>(X + 64 * i) &&
                  image.Y == static_cast<std::uint16_t>(Y));
        }
    return 0;
}
