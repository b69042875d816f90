// The screen wave: the glide of its six parameters, its step once a field tick (the glide, the stop after
// a glide to zero, the phases), and the two grids of destination quads into which the renderer draws the
// finished field picture cell by cell.
//
// A save state brings the wave back as it was stored, so every member may hold any value: the glide's
// differences and sums wrap in 32 bits, its division is the console's, the phases wrap in 16 bits and so
// do the grid's line positions.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldScreen.h"
#include "core/graphics/FixedAngle.h"

namespace Varnoth
{
namespace
{

// The parameters in their stored order.
constexpr std::size_t AmplitudeX = 0;
constexpr std::size_t AmplitudeY = 1;
constexpr std::size_t FrequencyX = 2;
constexpr std::size_t FrequencyY = 3;
constexpr std::size_t SpeedX = 4;
constexpr std::size_t SpeedY = 5;

constexpr std::int32_t CellSize = 16;
constexpr std::int32_t ScreenColumns = 20;
constexpr std::int32_t WideColumns = 56;
constexpr std::int32_t GridRows = 14;
constexpr std::int32_t ScreenWidth = ScreenColumns * CellSize; // 320
constexpr std::int32_t ScreenHeight = GridRows * CellSize;     // 224
constexpr std::int32_t WideShift = 18;                  // the wide grid's line k is the screen's k - 18
constexpr std::int32_t WideLeft = WideShift * CellSize; // 288
constexpr std::int32_t FirstLooseRightRow = 11; // rows 11 to 13 keep the last column's right edge loose

// The integer part of a 16.16 parameter.
std::int32_t IntegerPart(std::int32_t parameter) noexcept
{
    return ShiftRightArithmetic(parameter, 16);
}

// (amplitude x cos(phase + line x frequency)) >> 12: the offset of a grid line.
std::int32_t LineOffset(std::int32_t amplitude, std::int32_t frequency, std::int16_t phase,
                        std::int32_t line) noexcept
{
    const std::int32_t angle = Add32(phase, Mul32(line, frequency));
    return ShiftRightArithmetic(Mul32(amplitude, CosFixed(angle)), 12);
}

// The row lines Y(0) to Y(14), shared by both grids: 0 and 224 fixed, 16r + wy(r) between.
std::array<std::int32_t, GridRows + 1> RowLines(const FScreenWave& wave) noexcept
{
    const std::int32_t amplitude = IntegerPart(wave.Parameters[AmplitudeY]);
    const std::int32_t frequency = IntegerPart(wave.Parameters[FrequencyY]);
    std::array<std::int32_t, GridRows + 1> y{};
    y[0] = 0;
    y[GridRows] = ScreenHeight;
    for (std::int32_t r = 1; r < GridRows; ++r)
        y[static_cast<std::size_t>(r)] =
            Add16(CellSize * r, LineOffset(amplitude, frequency, wave.PhaseY, r));
    return y;
}

// Cell (row, column) from its two column lines and two row lines.
FWaveCell MakeCell(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom) noexcept
{
    FWaveCell cell;
    cell.Corners = {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
    return cell;
}

} // namespace

void FScreenWave::GlideTo(const std::array<std::int32_t, 6>& targets, std::int32_t frames) noexcept
{
    GlideFrames = Wrap16(frames == 0 ? 1 : frames);
    for (std::size_t i = 0; i < Parameters.size(); ++i)
        Steps[i] = ConsoleDivide(Sub32(Mul32(targets[i], 0x10000), Parameters[i]), GlideFrames);
}

void FScreenWave::Step() noexcept
{
    Stepped = 0;
    if (Active == 0)
        return;
    if (Stopping != 0 && GlideFrames < 1)
    {
        Parameters.fill(0);
        Active = 0;
    }
    else if (GlideFrames > 0)
    {
        for (std::size_t i = 0; i < Parameters.size(); ++i)
            Parameters[i] = Add32(Parameters[i], Steps[i]);
        GlideFrames = Wrap16(GlideFrames - 1);
    }
    PhaseX = Add16(PhaseX, IntegerPart(Parameters[SpeedX]));
    PhaseY = Add16(PhaseY, IntegerPart(Parameters[SpeedY]));
    Stepped = 1;
}

void FScreenWave::BuildScreenGrid(std::span<FWaveCell, ScreenWaveCells> cells) const noexcept
{
    const std::int32_t amplitude = IntegerPart(Parameters[AmplitudeX]);
    const std::int32_t frequency = IntegerPart(Parameters[FrequencyX]);
    std::array<std::int32_t, ScreenColumns + 1> x{};
    x[0] = 0;
    x[ScreenColumns] = ScreenWidth;
    for (std::int32_t k = 1; k < ScreenColumns; ++k)
        x[static_cast<std::size_t>(k)] = Add16(CellSize * k, LineOffset(amplitude, frequency, PhaseX, k));
    const std::int32_t looseRight =
        Add16(ScreenWidth, LineOffset(amplitude, frequency, PhaseX, ScreenColumns - 1));
    const std::array<std::int32_t, GridRows + 1> y = RowLines(*this);

    std::size_t at = 0;
    for (std::size_t r = 0; r < GridRows; ++r)
        for (std::size_t k = 0; k < ScreenColumns; ++k)
        {
            const bool loose = k + 1 == ScreenColumns && r >= FirstLooseRightRow;
            cells[at++] = MakeCell(x[k], loose ? looseRight : x[k + 1], y[r], y[r + 1]);
        }
}

void FScreenWave::BuildWideGrid(std::span<FWaveCell, WideWaveCells> cells) const noexcept
{
    const std::int32_t amplitude = IntegerPart(Parameters[AmplitudeX]);
    const std::int32_t frequency = IntegerPart(Parameters[FrequencyX]);
    std::array<std::int32_t, WideColumns + 1> x{};
    for (std::int32_t k = 0; k <= WideColumns; ++k)
        x[static_cast<std::size_t>(k)] =
            Wrap16(CellSize * k + LineOffset(amplitude, frequency, PhaseX, k - WideShift) - WideLeft);
    const std::array<std::int32_t, GridRows + 1> y = RowLines(*this);

    std::size_t at = 0;
    for (std::size_t r = 0; r < GridRows; ++r)
        for (std::size_t k = 0; k < WideColumns; ++k)
            cells[at++] = MakeCell(x[k], x[k + 1], y[r], y[r + 1]);
}

} // namespace Varnoth
