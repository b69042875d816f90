// The battle's opening screen effects: the screen wave's steps and the shatter's pieces.

#include "core/battle/ScreenEffectGrid.h"

namespace Varnoth
{

void FScreenEffectGrid::Begin(std::uint8_t mode) noexcept
{
    *this = FScreenEffectGrid{};
    Mode = mode;
}

void FScreenEffectGrid::Step(std::int32_t parity) noexcept
{
    (void)parity;
    ++Frame;
}

FScreenEffectQuad FScreenEffectGrid::MakeCell(std::int32_t layer, std::int32_t row, std::int32_t column,
                                              std::uint32_t& seed, const FArctangentTable& table) noexcept
{
    (void)layer;
    (void)row;
    (void)column;
    (void)seed;
    (void)table;
    return {};
}

void FScreenEffectGrid::Build(FScreenShatterGrid& grid, std::uint32_t& seed, const FArctangentTable& table)
{
    (void)seed;
    (void)table;
    grid = FScreenShatterGrid{};
}

std::int32_t FScreenEffectGrid::StepCells(FScreenShatterGrid& grid) noexcept
{
    if (grid.Timer > 0)
        --grid.Timer;
    if (grid.Phase == 5)
        return 0;
    return grid.Phase++;
}

void FScreenEffectGrid::StepCell(FScreenEffectQuad& piece, std::int32_t parity) noexcept
{
    (void)piece;
    (void)parity;
}

} // namespace Varnoth
