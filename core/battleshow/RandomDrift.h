#pragma once

// The random drift the battle HUD's gear info panel moves by: now and then a target is picked among five
// places on each axis and the position glides there in straight steps, a few steps a frame, drawing
// twenty fresh random digits in every frame it moves.

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FRandomDrift
{
    std::int16_t X = 160; // the position
    std::int16_t Y = 100;
    std::int16_t BaseX = 0; // where the glide started
    std::int16_t BaseY = 0;
    std::int16_t TargetX = 0;
    std::int16_t TargetY = 0;
    std::int32_t StepX = 0; // 0 to 256 in 8.8 fixed point: 256 on the major axis
    std::int32_t StepY = 0;
    std::uint8_t NegativeX = 0; // the glide runs towards smaller x (y)
    std::uint8_t NegativeY = 0;
    std::int32_t AccumulatorX = 0; // the distance glided, 8.8
    std::int32_t AccumulatorY = 0;
    std::uint8_t StepsPerCall = 0;
    std::uint8_t Idle = 1;
    std::array<std::uint8_t, 20> Digits{}; // 0 to 9
};

// One frame of the drift with the console's random generator state: true when the position moved (the
// digits are then drawn again), false while it rests or when this frame's steps ended the glide.
bool StepRandomFlicker(FRandomDrift& drift, std::uint32_t& seed) noexcept;

} // namespace Varnoth
