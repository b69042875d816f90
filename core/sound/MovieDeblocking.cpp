#include "core/sound/MovieDeblocking.h"

#include "core/base/ConsoleMath.h"
#include "core/sound/MdecPicture.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Varnoth
{

namespace
{

constexpr std::int32_t FlatStep = 32;
constexpr std::int32_t FlatPairsForSmoothing = 6;

bool IsUsable(const FMoviePlane& plane) noexcept
{
    return plane.Width >= 0 && plane.Height >= 0 &&
           std::uint64_t(plane.Width) * std::uint64_t(plane.Height) <= plane.Samples.size();
}

// Low-pass filtering of s1..s8 over mostly flat samples.
void SmoothEdge(std::int32_t (&s)[10], std::int32_t strength) noexcept
{
    std::int32_t lowest = s[1];
    std::int32_t highest = s[1];
    for (int k = 2; k <= 8; ++k)
    {
        lowest = std::min(lowest, s[k]);
        highest = std::max(highest, s[k]);
    }
    bool apply = highest - lowest < 2 * std::int64_t{strength};
    if (!apply && std::abs(s[4] - s[5]) < strength)
    {
        apply = true;
        for (int k : {1, 2, 3, 6, 7, 8})
            apply = apply && std::abs(s[k - 1] - 2 * s[k] + s[k + 1]) < FlatStep;
    }
    if (!apply)
        return;

    // p(k) for k = -3..12 at p[k + 3]: the samples, padded with the outer ones (or their neighbours when
    // the outer ones stand apart).
    const std::int32_t p0 = std::abs(s[1] - s[0]) < strength ? s[0] : s[1];
    const std::int32_t p9 = std::abs(s[8] - s[9]) < strength ? s[9] : s[8];
    std::int32_t p[16];
    for (int k = -3; k <= 12; ++k)
        p[k + 3] = k < 1 ? p0 : (k > 8 ? p9 : s[k]);
    std::int32_t filtered[9];
    for (int n = 1; n <= 8; ++n)
    {
        const std::int32_t* q = p + n + 3;
        const std::int32_t f = ShiftRightArithmetic(
            q[-4] + q[-3] + 2 * q[-2] + 2 * q[-1] + 4 * q[0] + 2 * q[1] + 2 * q[2] + q[3] + q[4] + 8, 4);
        filtered[n] = s[n] + Clamp(f - s[n], -strength, strength);
    }
    for (int n = 1; n <= 8; ++n)
        s[n] = filtered[n];
}

// Moves s4 and s5 towards each other by the part of the step across the edge that the samples on either
// side do not explain.
void FilterEdge(std::int32_t (&s)[10], std::int32_t strength) noexcept
{
    const std::int32_t a0 = 2 * (s[3] - s[6]) + 5 * (s[5] - s[4]);
    if (std::abs(a0) >= 8 * std::int64_t{strength})
        return;
    const std::int32_t a1 = 5 * (s[3] - s[2]) + 2 * (s[1] - s[4]);
    const std::int32_t a2 = 5 * (s[7] - s[6]) + 2 * (s[5] - s[8]);
    const std::int32_t smallest = std::min({std::abs(a0), std::abs(a1), std::abs(a2)});
    const std::int32_t a0Kept = a0 < 0 ? -smallest : smallest;
    const std::int32_t x = 5 * (a0Kept - a0);
    std::int32_t d = ShiftRightArithmetic(std::abs(x) + 32, 6);
    if (x < 0)
        d = -d;
    const std::int32_t h = (s[4] - s[5]) / 2; // toward zero
    d = h >= 0 ? Clamp(d, 0, h) : Clamp(d, h, 0);
    s[4] -= d;
    s[5] += d;
}

} // namespace

void DeblockMovieEdge(std::int16_t* first, std::ptrdiff_t step, std::int32_t strength) noexcept
{
    // With no strength neither mode changes anything: every clamp is 0 and every test of a step fails.
    if (strength <= 0)
        return;
    std::int32_t s[10];
    for (int k = 0; k < 10; ++k)
        s[k] = first[k * step];
    int flatPairs = 0;
    for (int k = 0; k < 9; ++k)
        flatPairs += std::abs(s[k] - s[k + 1]) < FlatStep ? 1 : 0;
    if (flatPairs >= FlatPairsForSmoothing)
        SmoothEdge(s, strength);
    else
        FilterEdge(s, strength);
    // The filtered values lie between samples of the ten, so they stay within 16 bits.
    for (int k = 0; k < 10; ++k)
        first[k * step] = static_cast<std::int16_t>(s[k]);
}

void FMoviePlane::DeblockEdges(std::int32_t strength) noexcept
{
    if (strength <= 0 || !IsUsable(*this))
        return;
    const std::ptrdiff_t width = Width;
    std::int16_t* samples = Samples.data();
    if (Width > 12)
        for (std::ptrdiff_t row = 0; row < Height; ++row)
            for (std::ptrdiff_t edge = 8; edge + 5 <= width; edge += 8)
                DeblockMovieEdge(samples + row * width + edge - 5, 1, strength);
    if (Height > 12)
        for (std::ptrdiff_t edge = 8; edge + 5 <= Height; edge += 8)
            for (std::ptrdiff_t column = 0; column < width; ++column)
                DeblockMovieEdge(samples + (edge - 5) * width + column, width, strength);
}

void FMoviePlane::Dering(std::int32_t strength)
{
    // With no strength every change is clamped to 0.
    if (strength <= 0 || !IsUsable(*this) || Width < 8 || Height < 8)
        return;
    const std::size_t width = static_cast<std::size_t>(Width);
    const std::size_t height = static_cast<std::size_t>(Height);

    // The copy, one sample larger on every side, the border repeating the nearest edge sample.
    const std::size_t stride = width + 2;
    std::vector<std::int16_t> copy(stride * (height + 2));
    for (std::size_t row = 0; row < height + 2; ++row)
    {
        const std::size_t from = std::min(std::max<std::size_t>(row, 1) - 1, height - 1);
        const std::int16_t* source = Samples.data() + from * width;
        std::int16_t* target = copy.data() + row * stride;
        target[0] = source[0];
        std::copy_n(source, width, target + 1);
        target[width + 1] = source[width - 1];
    }

    const std::int32_t half = strength / 2;
    for (std::size_t blockRow = 0; blockRow + 8 <= height; blockRow += 8)
        for (std::size_t blockColumn = 0; blockColumn + 8 <= width; blockColumn += 8)
        {
            // The block's sample (r, c) is at centre[r * stride + c] in the copy.
            const std::int16_t* centre = copy.data() + (blockRow + 1) * stride + blockColumn + 1;
            std::int32_t lowest = centre[0];
            std::int32_t highest = centre[0];
            for (std::size_t r = 0; r < 8; ++r)
                for (std::size_t c = 0; c < 8; ++c)
                {
                    lowest = std::min<std::int32_t>(lowest, centre[r * stride + c]);
                    highest = std::max<std::int32_t>(highest, centre[r * stride + c]);
                }
            if (highest - lowest < 2 * std::int64_t{strength})
                continue;
            const std::int32_t threshold = ShiftRightArithmetic(lowest + highest + 1, 1);

            // reach[r + 1][c]: how many of the three samples around (r, c) reach the threshold, for the rows
            // from one above the block to one below it.
            std::int32_t reach[10][8];
            for (std::ptrdiff_t r = -1; r <= 8; ++r)
                for (std::size_t c = 0; c < 8; ++c)
                {
                    const std::int16_t* at = centre + r * static_cast<std::ptrdiff_t>(stride) + c;
                    reach[r + 1][c] = (at[-1] >= threshold) + (at[0] >= threshold) + (at[1] >= threshold);
                }

            for (std::size_t r = 0; r < 8; ++r)
                for (std::size_t c = 0; c < 8; ++c)
                {
                    const std::int32_t reaching = reach[r][c] + reach[r + 1][c] + reach[r + 2][c];
                    if (reaching != 0 && reaching != 9)
                        continue;
                    const std::int16_t* at = centre + r * stride + c;
                    const std::int16_t* up = at - stride;
                    const std::int16_t* down = at + stride;
                    const std::int32_t sum = up[-1] + 2 * up[0] + up[1] + 2 * at[-1] + 4 * at[0] + 2 * at[1] +
                                             down[-1] + 2 * down[0] + down[1];
                    const std::int32_t f = ShiftRightArithmetic(sum + 8, 4);
                    Samples[(blockRow + r) * width + blockColumn + c] =
                        static_cast<std::int16_t>(at[0] + Clamp(f - at[0], -half, half));
                }
        }
}

void FMovieFrame::Deblock()
{
    const std::int64_t scaled = std::int64_t{LargestScale} * 16;
    const std::int32_t strength =
        static_cast<std::int32_t>(std::min<std::int64_t>(scaled, std::numeric_limits<std::int32_t>::max()));
    if (strength <= 0 || Width < 0 || Height < 0)
        return;
    FMoviePlane planes[3] = {{Y, Width, Height}, {Cb, Width / 2, Height / 2}, {Cr, Width / 2, Height / 2}};
    for (FMoviePlane& plane : planes)
    {
        plane.DeblockEdges(strength);
        plane.Dering(strength);
    }
}

} // namespace Varnoth
