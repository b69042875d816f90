#pragma once

// The waits around the background work of the texture packs and capture, on the game thread: for the
// replacement pictures' jobs, with or without a time limit, and for every capture save.

#include "core/assets/ReplacementPictures.h"

#include <cstdint>
#include <functional>
#include <future>

namespace Varnoth
{

// What the waits read the time with and wait through; the real one is a monotonic clock and the futures'
// own timed waits.
struct FTaskWaitClock
{
    // Seconds on a monotonic clock.
    std::function<double()> Now;
    // Waits for the job's result for that many milliseconds (0xFFFFFFFF: without limit); true when it is
    // ready.
    std::function<bool(std::future<FPictureJobResult>&, std::uint32_t milliseconds)> Wait;
};

const FTaskWaitClock& SystemTaskWaitClock();

// A limit in seconds as the waits hand it to a timed wait: rounded to the nearest 100-nanosecond tick,
// divided by 10,000 and truncated, clamped to 0 ... 0xFFFFFFFF.
std::uint32_t WaitMilliseconds(double seconds) noexcept;

// Waits for the picture jobs in start order, within `limitSeconds` of the start (negative: without limit;
// the waits stop at the first one that runs out of time), then applies and removes every finished job.
// True when no job is left pending.
bool WaitForPendingTasks(double limitSeconds, const FTaskWaitClock& clock = SystemTaskWaitClock());

// Waits for every capture save and empties their list.
void WaitForTextureCaptures();

} // namespace Varnoth
