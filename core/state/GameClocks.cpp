#include "core/state/GameClocks.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{

void AdvancePlayTime(FPlayTime& time) noexcept
{
    if (time.Stopped != 0)
        return;
    if (time.Frames == 59)
    {
        time.Frames = 0;
        ++time.Seconds;
    }
    else
        ++time.Frames;
    if (time.Seconds == 60)
    {
        time.Seconds = 0;
        ++time.Minutes;
    }
    if (time.Minutes == 60)
    {
        time.Minutes = 0;
        ++time.Hours;
    }
    if (time.Hours == 100)
        time.Stopped = 1;
}

std::int32_t FVblankClock::Advance(double elapsed, double multiplier) noexcept
{
    if (!(elapsed > 0.0) || !(multiplier > 0.0))
        return 0;
    // A remainder that is no longer a number would keep every later call from counting.
    if (!std::isfinite(Remainder))
        Remainder = 0.0;

    const double total = elapsed * multiplier + Remainder;
    double count = std::floor(total / Period);
    double remainder = total - Period * count;
    if (remainder >= Period)
    {
        count += 1.0;
        remainder -= Period;
    }
    else if (remainder < 0.0)
    {
        count -= 1.0;
        remainder += Period;
    }
    // After an infinite or enormous time the difference is not a number or no fraction of a period: the
    // periods above the cap are dropped anyway, and so is that.
    Remainder = remainder >= 0.0 && remainder < Period ? remainder : 0.0;

    // Capped while still a floating-point number: a count past the 32-bit range has no integer.
    const double cap = std::ceil(4.0 * multiplier);
    return FloatToInt32(std::min(count, cap));
}

} // namespace Varnoth
