#pragma once

// The post-filters of decoded movie pictures: the deblocking and deringing filters of MPEG-4 Visual (ISO/IEC
// 14496-2, Annex F), adapted to the planes' scale (16 times the 8-bit sample). The strength S is the
// picture's largest quantiser scale times 16; every change is clamped by it, so a picture coded with
// scale 0 is left as it is. Flat means a step below 32, two 8-bit levels.

#include <cstddef>
#include <cstdint>
#include <span>

namespace Varnoth
{

// A view of one plane of a picture: Width x Height samples, row-major. A view whose samples are fewer
// than its size claims is left alone by every filter.
struct FMoviePlane
{
    std::span<std::int16_t> Samples;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    // Every vertical block edge (row by row, left to right), then every horizontal one (edge by edge, each
    // column left to right), in place: an edge sees the edges filtered before it. A direction in which the
    // plane is 12 samples or fewer has no edges filtered.
    void DeblockEdges(std::int32_t strength) noexcept;

    // Smooths the samples of each whole 8 x 8 block whose range is 2S or more that lie inside a flat area
    // on one side of the block's middle value, by at most S / 2. Reads a copy of the plane with a border
    // of one repeated sample; writes the plane.
    void Dering(std::int32_t strength);
};

// Filters the ten samples at first, first + step, ... first + 9 x step that straddle one block edge
// (between the fifth and the sixth): the smooth mode where the samples are mostly flat, else the edge mode
// that moves the two samples beside the edge towards each other.
void DeblockMovieEdge(std::int16_t* first, std::ptrdiff_t step, std::int32_t strength) noexcept;

} // namespace Varnoth
