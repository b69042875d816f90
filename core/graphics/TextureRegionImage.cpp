#include "core/graphics/TextureRegionImage.h"

#include "core/graphics/Vram.h"

namespace Varnoth
{

FRgbaImage ReadTextureRegionImage(const FVram&, const FTextureRegion&)
{
    return {};
}
FRgbaImage ReadTextureRegionImageTranslucent(const FVram&, const FTextureRegion&)
{
    return {};
}
FRgbaImage ReadTextureRegionImageWithClut(const FVram&, const FTextureRegion&, std::span<const std::uint16_t>)
{
    return {};
}
FRgbaImage ReadTextureRegionImageThroughPalette(const FVram&, const FTextureRegion&,
                                                std::span<const std::uint16_t>, bool)
{
    return {};
}

} // namespace Varnoth
