/*
 * Turns pictures of 16-bit colours into RGBA images and into text that a test can compare. A
 * colour holds three 5-bit channels from the lowest bits up, and the value 0 as a whole means
 * transparent. A sheet is measured first and painted second, each picture being converted to RGBA
 * on the way. The text rows read pixels through one bounds-checked lookup, and the ink rows are
 * text rows made with a one-entry legend.
 */
#include "tests/support/input/GlyphPictureSheets.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth::Test
{
namespace
{

constexpr std::uint8_t Background[3] = {40, 80, 120};

// Spreads 0 to 31 over the full byte range: 31 gives 248 + 7 = 255, and 16 gives 128 + 4 = 132.
std::uint8_t Widen(std::uint32_t channel)
{
    return static_cast<std::uint8_t>(channel * 8 + channel / 4);
}

// Gives 0, the transparent value, outside the picture and also where Pixels is shorter than the
// size implies, so a caller's rectangle may reach past the edges.
std::uint16_t PixelAt(const FGlyphPicture& picture, std::int64_t x, std::int64_t y)
{
    if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height)
        return 0;
    const std::size_t index =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) + static_cast<std::size_t>(x);
    return index < picture.Pixels.size() ? picture.Pixels[index] : 0;
}

} // namespace

FRgbaImage GlyphPictureToRgba(const FGlyphPicture& picture)
{
    FRgbaImage image;
    image.Width = picture.Width;
    image.Height = picture.Height;
    image.Pixels.reserve(picture.Pixels.size() * 4);
    // Only a colour of exactly 0 gets alpha 0; 0x8000 has the same empty channels but comes out as
    // opaque black.
    for (const std::uint16_t colour : picture.Pixels)
        image.Pixels.insert(image.Pixels.end(),
                            {Widen(colour & 31u), Widen((colour >> 5) & 31u), Widen((colour >> 10) & 31u),
                             static_cast<std::uint8_t>(colour == 0 ? 0 : 255)});
    return image;
}

FRgbaImage MakeGlyphSheet(const std::vector<std::vector<FGlyphPicture>>& rows, std::int32_t gap)
{
    std::vector<std::int32_t> columnWidths;
    std::vector<std::int32_t> rowHeights;
    for (const std::vector<FGlyphPicture>& row : rows)
    {
        std::int32_t height = 0;
        for (std::size_t column = 0; column < row.size(); ++column)
        {
            // Rows may differ in length, so the list of widths grows to the longest one.
            if (columnWidths.size() <= column)
                columnWidths.push_back(0);
            columnWidths[column] = std::max(columnWidths[column], row[column].Width);
            height = std::max(height, row[column].Height);
        }
        rowHeights.push_back(height);
    }
    FRgbaImage sheet;
    // One gap leads and one follows each column: widths 8 and 5 with a gap of 2 give 2 + 10 + 7 =
    // 19.
    sheet.Width = gap;
    for (const std::int32_t width : columnWidths)
        sheet.Width += width + gap;
    sheet.Height = gap;
    for (const std::int32_t height : rowHeights)
        sheet.Height += height + gap;
    for (std::int64_t i = 0; i < std::int64_t{sheet.Width} * sheet.Height; ++i)
        sheet.Pixels.insert(sheet.Pixels.end(), {Background[0], Background[1], Background[2], 255});

    std::int32_t top = gap;
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        std::int32_t left = gap;
        for (std::size_t column = 0; column < rows[r].size(); ++column)
        {
            const FRgbaImage picture = GlyphPictureToRgba(rows[r][column]);
            for (std::int32_t y = 0; y < picture.Height; ++y)
                for (std::int32_t x = 0; x < picture.Width; ++x)
                {
                    const std::size_t from =
                        (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) +
                         static_cast<std::size_t>(x)) *
                        4;
                    // Copying a clear pixel would put alpha 0 into the opaque sheet, so the
                    // background stays.
                    if (picture.Pixels[from + 3] == 0)
                        continue;
                    const std::size_t to =
                        (static_cast<std::size_t>(top + y) * static_cast<std::size_t>(sheet.Width) +
                         static_cast<std::size_t>(left + x)) *
                        4;
                    std::copy_n(picture.Pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                                sheet.Pixels.begin() + static_cast<std::ptrdiff_t>(to));
                }
            // Steps by the column's width, not this picture's, to keep columns aligned across
            // rows.
            left += columnWidths[column] + gap;
        }
        top += rowHeights[r] + gap;
    }
    return sheet;
}

std::vector<std::string> GlyphPictureRows(const FGlyphPicture& picture,
                                          const std::map<std::uint16_t, char>& legend, std::int32_t x,
                                          std::int32_t y, std::int32_t width, std::int32_t height)
{
    std::vector<std::string> rows;
    for (std::int64_t row = y; row < std::int64_t{y} + height; ++row)
    {
        std::string line;
        for (std::int64_t column = x; column < std::int64_t{x} + width; ++column)
        {
            const std::uint16_t colour = PixelAt(picture, column, row);
            const auto found = legend.find(colour);
            // The legend is asked first, so an entry for colour 0 replaces '.' for transparent
            // pixels and for those outside the picture.
            line.push_back(found != legend.end() ? found->second : colour == 0 ? '.' : '?');
        }
        rows.push_back(line);
    }
    return rows;
}

std::vector<std::string> GlyphPictureInk(const FGlyphPicture& picture, std::uint16_t colour, std::int32_t x,
                                         std::int32_t y, std::int32_t width, std::int32_t height)
{
    std::vector<std::string> rows = GlyphPictureRows(picture, {{colour, '#'}}, x, y, width, height);
    for (std::string& row : rows)
        std::replace_if(
            row.begin(), row.end(), [](char c) { return c != '#'; }, '.');
    return rows;
}

} // namespace Varnoth::Test
