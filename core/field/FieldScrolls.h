#pragma once

// Three small mechanisms of the field screen and state: the line scrolls (rows of a video-memory
// rectangle turned sideways by their own speeds, through copy requests every tick), the actors' texture
// scrolls, and the field timer in a field variable.

#include "core/field/FieldScreen.h"

#include <cstdint>
#include <span>
#include <utility>

namespace Varnoth
{

struct FFieldTimer;

// A line scroll of the rectangle with `rows` rows (rows of height / rows lines), each at the speed byte
// and offset 0. The opcode refuses rows below 1 and a width of 0 before it makes one.
FLineScroll MakeLineScroll(std::int16_t x, std::int16_t y, std::uint16_t width, std::int16_t height,
                           std::int16_t rows, std::uint16_t targetX, std::uint16_t targetY,
                           std::int8_t speed);

// Once a tick: each row's offset moves by its speed and its copy requests (LineScrollRequests, emptied
// first) turn the row left by the offset's whole units. `wrapWithinWidth` is
// "fix.scrollers_wrap_within_width".
void StepLineScrolls(FFieldScreen& screen, bool wrapWithinWidth);

// Adds du (the low byte) and dv (the high byte) to the actor's texture scroll, making it when it has none.
void AddModelUvScroll(FFieldScreen& screen, std::int16_t actor, std::uint16_t packed);
// The actor's (du, dv); (0, 0) without one.
std::pair<std::int8_t, std::int8_t> FindModelUvScroll(const FFieldScreen& screen,
                                                      std::int16_t actor) noexcept;

// Once a tick: every 31st tick the timer in variable word 5 (minutes in the high byte, seconds in the low)
// counts down or up unless it is stopped.
void StepFieldTimer(FFieldTimer& timer, std::span<std::uint16_t, 1024> variables) noexcept;

} // namespace Varnoth
