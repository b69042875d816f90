#pragma once

// Glyph pictures for a person to look at and for tests to read: a picture as RGBA, many pictures laid out
// on one sheet, and a picture's pixels of chosen colours as rows of characters.

#include "core/base/RgbaImage.h"
#include "core/input/GlyphPictures.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// Each drawn pixel opaque, its 5-bit channels widened to c x 8 + c / 4; transparent pixels clear.
FRgbaImage GlyphPictureToRgba(const FGlyphPicture& picture);

// Rows of pictures on one opaque sheet (transparent pixels show the background): every column as wide
// as its widest picture, every row as high as its highest, with `gap` pixels of background around each.
FRgbaImage MakeGlyphSheet(const std::vector<std::vector<FGlyphPicture>>& rows, std::int32_t gap = 2);

// The rectangle's pixels as characters: the legend's character for a pixel of that colour, '?' for any
// other drawn colour and '.' for a transparent pixel (or one outside the picture).
std::vector<std::string> GlyphPictureRows(const FGlyphPicture& picture,
                                          const std::map<std::uint16_t, char>& legend, std::int32_t x,
                                          std::int32_t y, std::int32_t width, std::int32_t height);

// The rectangle with '#' where the pixel has the colour and '.' elsewhere.
std::vector<std::string> GlyphPictureInk(const FGlyphPicture& picture, std::uint16_t colour, std::int32_t x,
                                         std::int32_t y, std::int32_t width, std::int32_t height);

} // namespace Varnoth::Test
