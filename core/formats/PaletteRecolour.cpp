// Recolouring palettes and indexed pictures.

#include "core/formats/PaletteRecolour.h"

namespace Varnoth
{

FHsv Rgb15ToHsv(std::uint16_t) noexcept
{
    return {};
}

std::uint16_t HsvToRgb15(const FHsv&) noexcept
{
    return 0;
}

bool IsRecolourTarget(std::uint16_t) noexcept
{
    return false;
}

std::uint16_t RecolourColour(std::uint16_t colour) noexcept
{
    return colour;
}

void RecolourPaletteSection(std::uint32_t, FByteSpan, std::span<std::uint8_t>) noexcept {}

void RecolourSpriteFilePalettes(std::vector<std::uint8_t>&) noexcept {}

void RecolourIndexedPixels(std::span<std::uint8_t>, std::int32_t, std::int32_t, std::int32_t,
                           std::span<std::uint16_t>)
{
}

void RecolourIndexedImage(FTimImage&) {}

} // namespace Varnoth
