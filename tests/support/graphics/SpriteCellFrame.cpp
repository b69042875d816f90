/*
 * Fills a list of video memory uploads with pseudo-random units, their places walking a grid row
 * by row. The same seed gives the same units, as the standard fixes the output of std::mt19937.
 */
#include "tests/support/graphics/SpriteCellFrame.h"

#include <random>
#include <utility>

namespace Varnoth::Test
{

std::vector<FVramImage> MakeSpriteCellFrame(std::uint32_t seed, std::uint8_t tag)
{
    std::mt19937 random(seed);
    std::vector<FVramImage> cells;
    cells.reserve(SpriteCellsPerFrame);
    for (int i = 0; i < SpriteCellsPerFrame; ++i)
    {
        // Cell 300 takes slot 44, column 12 of row 1, so it lies at x 704, y 288.
        const int slot = i % 256;
        FVramImage cell;
        cell.X = static_cast<std::uint16_t>(512 + (slot % 32) * SpriteCellWidth);
        cell.Y = static_cast<std::uint16_t>(256 + (slot / 32) * SpriteCellHeight);
        cell.Width = SpriteCellWidth;
        cell.Height = SpriteCellHeight;
        cell.MarkEdges = true;
        cell.Tag = tag;
        cell.Units.resize(SpriteCellWidth * SpriteCellHeight);
        for (std::uint16_t& unit : cell.Units)
            unit = static_cast<std::uint16_t>(random());
        cells.push_back(std::move(cell));
    }
    return cells;
}

} // namespace Varnoth::Test
