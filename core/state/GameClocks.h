#pragma once

// Two small clocks that keep the game's time. The play-time clock counts the time played in frames,
// seconds, minutes and hours as the console game showed it, one tick at a time, and stops for good at
// 100 hours. The vertical-blank clock turns the real time between two engine ticks into the number of
// console vertical blanks now due, so that the game runs at the console's rate whatever the display's,
// and caps what a long stall can ask for.

#include <cstdint>

namespace Varnoth
{

// Five bytes in this order; a new context holds all zero.
struct FPlayTime
{
    std::uint8_t Frames = 0;  // 0 to 59
    std::uint8_t Seconds = 0; // 0 to 59
    std::uint8_t Minutes = 0; // 0 to 59
    std::uint8_t Hours = 0;   // 0 to 100
    std::uint8_t Stopped = 0; // 1 once the clock reached 100 hours

    friend bool operator==(const FPlayTime&, const FPlayTime&) = default;
};

// One tick: a frame more, carried into seconds, minutes and hours; nothing once stopped.
void AdvancePlayTime(FPlayTime& time) noexcept;

// The console's NTSC field: 263 lines of 3,413 video clocks at 53.693175 MHz, about 59.817 a second.
inline constexpr double ConsoleVblankPeriod = 263.0 * 3413.0 / 53693175.0;

struct FVblankClock
{
    double Period = ConsoleVblankPeriod; // seconds per vertical blank
    double Remainder = 0.0;              // seconds carried to the next call

    // The vertical blanks due after `elapsed` seconds at `multiplier` times the console's speed, at most
    // 4 x multiplier rounded up; the periods past that cap are dropped, the fraction of a period is
    // carried. An elapsed time or multiplier that is not above 0 (NaN included) gives 0 and changes
    // nothing. However long the stall (an infinite time included), the count stays defined and the
    // carried remainder stays a fraction of a period.
    std::int32_t Advance(double elapsed, double multiplier) noexcept;
};

} // namespace Varnoth
