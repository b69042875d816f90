#include "core/battleshow/RandomDrift.h"

#include "core/base/ConsoleMath.h"
#include "core/state/GameRandom.h"

#include <cstddef>

namespace Varnoth
{
namespace
{

// A glide starts on 4 draws in 100 (a draw of 0 to 99 above 95) while the drift rests.
constexpr std::uint8_t StartChanceLimit = 99;
constexpr std::uint8_t StartAbove = 95;
// The five places of each axis, x's index drawn first.
constexpr std::array<std::int16_t, 5> TargetXs{160, 190, 130, 100, 220};
constexpr std::array<std::int16_t, 5> TargetYs{100, 110, 90, 80, 120};
constexpr std::uint8_t LastTarget = 4;
// 1 to 8 steps a call; a step is 1.0 (256) on the major axis.
constexpr std::uint8_t FewestSteps = 1;
constexpr std::uint8_t MostSteps = 8;
constexpr std::int32_t MajorStep = 256;
constexpr std::uint8_t LastDigit = 9;

std::int32_t Distance(std::int32_t from, std::int32_t to) noexcept
{
    return from < to ? to - from : from - to;
}

// The accumulator's whole part (toward zero) from the base.
std::int32_t GlidePosition(std::int32_t accumulator, std::int16_t base) noexcept
{
    return Add32(accumulator / MajorStep, base);
}

// Whether the position on an axis has gone strictly beyond the target in the direction of travel.
bool HasPassed(std::int32_t position, std::int16_t target, std::uint8_t negative) noexcept
{
    return negative != 0 ? position < target : position > target;
}

// Picks a target and, when it lies off both of the position's coordinates, starts the glide there.
void TryStartGlide(FRandomDrift& drift, std::uint32_t& seed) noexcept
{
    if (RandomBetween(seed, 0, StartChanceLimit) <= StartAbove)
        return;
    drift.TargetX = TargetXs[RandomBetween(seed, 0, LastTarget)];
    drift.TargetY = TargetYs[RandomBetween(seed, 0, LastTarget)];
    drift.BaseX = drift.X;
    drift.BaseY = drift.Y;
    if (drift.TargetX == drift.X || drift.TargetY == drift.Y)
        return;
    drift.NegativeX = drift.TargetX < drift.X ? 1 : 0;
    drift.NegativeY = drift.TargetY < drift.Y ? 1 : 0;
    const std::int32_t dx = Distance(drift.X, drift.TargetX);
    const std::int32_t dy = Distance(drift.Y, drift.TargetY);
    if (dx >= dy)
    {
        drift.StepX = MajorStep;
        drift.StepY = Mul32(dy, MajorStep) / dx;
    }
    else
    {
        drift.StepX = Mul32(dx, MajorStep) / dy;
        drift.StepY = MajorStep;
    }
    drift.AccumulatorX = 0;
    drift.AccumulatorY = 0;
    drift.StepsPerCall = static_cast<std::uint8_t>(RandomBetween(seed, FewestSteps, MostSteps) & 0xFF);
    drift.Idle = 0;
}

} // namespace

bool StepRandomFlicker(FRandomDrift& drift, std::uint32_t& seed) noexcept
{
    if (drift.Idle != 0)
    {
        TryStartGlide(drift, seed);
        if (drift.Idle != 0)
            return false;
    }
    const std::int32_t stepX = drift.NegativeX != 0 ? Neg32(drift.StepX) : drift.StepX;
    const std::int32_t stepY = drift.NegativeY != 0 ? Neg32(drift.StepY) : drift.StepY;
    for (std::uint8_t i = 0; i < drift.StepsPerCall; ++i)
    {
        drift.AccumulatorX = Add32(drift.AccumulatorX, stepX);
        drift.AccumulatorY = Add32(drift.AccumulatorY, stepY);
    }
    const std::int32_t x = GlidePosition(drift.AccumulatorX, drift.BaseX);
    const std::int32_t y = GlidePosition(drift.AccumulatorY, drift.BaseY);
    // The major axis steps the whole 256 (x when both do).
    const bool majorX = drift.StepX >= drift.StepY;
    if (majorX ? HasPassed(x, drift.TargetX, drift.NegativeX) : HasPassed(y, drift.TargetY, drift.NegativeY))
        drift.Idle = 1;
    drift.X = Wrap16(x);
    drift.Y = Wrap16(y);
    if (drift.Idle != 0)
        return false;
    for (std::size_t i = 0; i < drift.Digits.size(); ++i)
        drift.Digits[i] = RandomBetween(seed, 0, LastDigit);
    return true;
}

} // namespace Varnoth
