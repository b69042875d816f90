// Screen waves from the input, as a save state may bring them back: every member from the input, a glide
// of the input's targets and frame count (or none), then up to 511 steps, with both grids built every 64
// steps and after the last. Checked on every run: a glide keeps the parameters and stores its frames in
// 16 bits (0 as 1); an inactive wave's step changes nothing but clearing stepped; an active wave's step
// sets stepped and switches the wave off exactly when it is stopping with no glide frames left, with
// every parameter 0 and the phases unchanged; a wave once off stays off; the grids' cells are boxes on
// shared lines with the screen grid's fixed edges (0 and 320 across, 0 and 224 down, the right edge of
// rows 11 to 13 left loose), every coordinate in 16 bits.
//
// Input, little-endian; past the end every value reads as 0:
//   active, stopping (bytes), glide frames (16-bit), the six parameters and six steps (32-bit each),
//   x and y phase (16-bit each), stepped (byte); the six glide targets and the frame count (32-bit
//   each); a byte (bit 0: glide, bit 1: stopping after the glide); the step count (16-bit, mod 512).

#include "FuzzReader.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldScreen.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::int32_t Rows = 14;

bool In16(std::int32_t v)
{
    return v >= -32768 && v <= 32767;
}

const std::array<std::int32_t, 2>& Corner(std::span<const FWaveCell> cells, std::int32_t columns,
                                          std::int32_t r, std::int32_t k, std::size_t corner)
{
    return cells[static_cast<std::size_t>(r * columns + k)].Corners[corner];
}

// Every cell a box in 16 bits whose left edge is its left neighbour's right edge (but where the screen
// grid's last column is loose) and whose top is the bottom of the cell above.
void CheckCells(std::span<const FWaveCell> cells, std::int32_t columns, bool screen)
{
    for (std::int32_t r = 0; r < Rows; ++r)
        for (std::int32_t k = 0; k < columns; ++k)
        {
            const auto& c = cells[static_cast<std::size_t>(r * columns + k)].Corners;
            for (const auto& corner : c)
                Check(In16(corner[0]) && In16(corner[1]));
            Check(c[0][0] == c[2][0] && c[1][0] == c[3][0] && c[0][1] == c[1][1] && c[2][1] == c[3][1]);
            if (k > 0)
                Check(c[0][0] == Corner(cells, columns, r, k - 1, 1)[0]);
            if (r > 0)
                Check(c[0][1] == Corner(cells, columns, r - 1, k, 2)[1]);
            if (k + 1 < columns || !screen || r < 11)
                Check(c[1][0] == Corner(cells, columns, 0, k, 1)[0]);
        }
    for (std::int32_t k = 0; k < columns; ++k)
    {
        Check(Corner(cells, columns, 0, k, 0)[1] == 0);
        Check(Corner(cells, columns, Rows - 1, k, 2)[1] == 224);
    }
    if (screen)
        for (std::int32_t r = 0; r < Rows; ++r)
        {
            Check(Corner(cells, columns, r, 0, 0)[0] == 0);
            if (r < 11)
                Check(Corner(cells, columns, r, columns - 1, 1)[0] == 320);
        }
}

void CheckGrids(const FScreenWave& wave)
{
    static std::array<FWaveCell, ScreenWaveCells> screen;
    static std::array<FWaveCell, WideWaveCells> wide;
    wave.BuildScreenGrid(screen);
    wave.BuildWideGrid(wide);
    CheckCells(screen, 20, true);
    CheckCells(wide, 56, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FScreenWave wave;
    wave.Active = static_cast<std::uint8_t>(in.Byte());
    wave.Stopping = static_cast<std::uint8_t>(in.Byte());
    wave.GlideFrames = static_cast<std::int16_t>(in.Word());
    for (std::int32_t& parameter : wave.Parameters)
        parameter = in.Signed();
    for (std::int32_t& step : wave.Steps)
        step = in.Signed();
    wave.PhaseX = static_cast<std::int16_t>(in.Word());
    wave.PhaseY = static_cast<std::int16_t>(in.Word());
    wave.Stepped = static_cast<std::uint8_t>(in.Byte());
    std::array<std::int32_t, 6> targets{};
    for (std::int32_t& target : targets)
        target = in.Signed();
    const std::int32_t frames = in.Signed();
    const std::uint32_t how = in.Byte();
    const std::uint32_t steps = in.Word() % 512;

    CheckGrids(wave);
    if ((how & 1) != 0)
    {
        const std::array<std::int32_t, 6> before = wave.Parameters;
        wave.GlideTo(targets, frames);
        Check(wave.Parameters == before);
        Check(wave.GlideFrames == Wrap16(frames == 0 ? 1 : frames));
        if ((how & 2) != 0)
            wave.Stopping = 1;
    }
    for (std::uint32_t i = 0; i < steps; ++i)
    {
        const FScreenWave before = wave;
        wave.Step();
        if (before.Active == 0)
        {
            FScreenWave expected = before;
            expected.Stepped = 0;
            Check(wave == expected);
        }
        else
        {
            Check(wave.Stepped == 1);
            const bool off = before.Stopping != 0 && before.GlideFrames < 1;
            Check((wave.Active == 0) == off);
            if (off)
                Check(wave.Parameters == std::array<std::int32_t, 6>{} && wave.PhaseX == before.PhaseX &&
                      wave.PhaseY == before.PhaseY);
        }
        if (i % 64 == 63)
            CheckGrids(wave);
    }
    CheckGrids(wave);
    return 0;
}
