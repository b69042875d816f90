#pragma once

// Pictures of video memory for a person to look at: a rectangle of a video memory written as a PNG file
// (through the assets' PNG layer), as 15-bit colours or as 4- or 8-bit indices through a palette, and PNG
// files read back as 8-bit RGBA. Colours widen as the renderer's do (ConsoleColourToRgba): the transparent
// colour 0 gets alpha 0 and semi-transparent colours alpha 128.
//
// Uses only what the graphics headers define inline and the assets' PNG layer, so that any test program
// may link it.

#include "core/base/Result.h"
#include "core/graphics/TextureWindow.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace Varnoth::Test
{

// The rectangle (units and rows, read as the texture samplers read: columns wrap, rows 1,024 and on are
// 0) as RGBA: one pixel a unit for direct colour, four or two through the palette for 4- and 8-bit
// indices (an index past the palette's end shows as transparent).
FRgbaImage VramRectToRgba(const FVram& vram, const FVramRect& rect, std::uint8_t pixelKind,
                          std::span<const std::uint16_t> palette = {});

// The palette of 16 or 256 colours at a CLUT position of the same memory.
FRgbaImage VramRectToRgba(const FVram& vram, const FVramRect& rect, std::uint8_t pixelKind,
                          const FClutPosition& clut);

FOptionalError WriteRgbaPng(const std::filesystem::path& path, const FRgbaImage& image);
FOptionalError WriteVramPng(const std::filesystem::path& path, const FVram& vram, const FVramRect& rect,
                            std::uint8_t pixelKind = PixelKindDirect,
                            std::span<const std::uint16_t> palette = {});
FOptionalError WriteVramPng(const std::filesystem::path& path, const FVram& vram, const FVramRect& rect,
                            std::uint8_t pixelKind, const FClutPosition& clut);

// Any PNG file as 8-bit RGBA.
TResult<FRgbaImage> ReadPngRgba(const std::filesystem::path& path);

} // namespace Varnoth::Test
