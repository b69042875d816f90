/*
 * Blocks the calling thread until background work is done. WaitForPendingTasks goes through the
 * pending picture jobs with one shared deadline, or with none, and then lets ReapPictureJobs
 * settle the list, whose emptiness is the result. Time and waiting go through an FTaskWaitClock,
 * so a caller can pass another one. WaitForTextureCaptures has no limit and leaves its list empty.
 */
#include "core/assets/BackgroundWaits.h"

#include "core/assets/TextureCapture.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t WaitWithoutLimit = 0xFFFFFFFF;
constexpr double TicksPerSecond = 10'000'000.0; // 100-nanosecond ticks
constexpr std::int64_t TicksPerMillisecond = 10'000;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool WaitForJob(std::future<FPictureJobResult>& task, std::uint32_t milliseconds)
{
    // A future without shared state must not be waited on, so it counts as ready.
    if (!task.valid())
        return true;
    if (milliseconds == WaitWithoutLimit)
    {
        task.wait();
        return true;
    }
    return task.wait_for(std::chrono::milliseconds(milliseconds)) == std::future_status::ready;
}

} // namespace

const FTaskWaitClock& SystemTaskWaitClock()
{
    static const FTaskWaitClock clock{.Now = SteadySeconds, .Wait = WaitForJob};
    return clock;
}

std::uint32_t WaitMilliseconds(double seconds) noexcept
{
    // Not above zero, and NaN, wait for nothing; from 2^32 milliseconds on (and infinity) the longest
    // timed wait stands for the rest.
    if (!(seconds > 0.0))
        return 0;
    const double ticks = seconds * TicksPerSecond;
    constexpr double LimitTicks = 4294967296.0 * static_cast<double>(TicksPerMillisecond);
    if (!(ticks < LimitTicks))
        return WaitWithoutLimit;
    // The test above keeps the value in llround's range. 1.5 seconds are 15,000,000 ticks and give
    // 1500; 0.00005 seconds are 500 ticks and give 0, a mere poll.
    const std::int64_t milliseconds = std::llround(ticks) / TicksPerMillisecond;
    return milliseconds >= static_cast<std::int64_t>(WaitWithoutLimit)
               ? WaitWithoutLimit
               : static_cast<std::uint32_t>(milliseconds);
}

bool WaitForPendingTasks(double limitSeconds, const FTaskWaitClock& clock)
{
    FReplacementPictureTable& table = GetReplacementPictureTable();
    const double start = clock.Now();
    // The entries are held here while they are waited for; nothing else changes the list meanwhile.
    const std::vector<std::shared_ptr<FPictureJob>> jobs = table.PendingJobs;
    if (limitSeconds < 0.0)
    {
        for (const std::shared_ptr<FPictureJob>& job : jobs)
        {
            if (job->Task.valid())
                clock.Wait(job->Task, WaitWithoutLimit);
        }
    }
    else
    {
        for (const std::shared_ptr<FPictureJob>& job : jobs)
        {
            // All jobs share one deadline: with a limit of 2 seconds and 1.5 already used, the
            // next job gets about 500 milliseconds.
            const double left = start + limitSeconds - clock.Now();
            if (!(left > 0.0) || !job->Task.valid())
                break;
            if (!clock.Wait(job->Task, WaitMilliseconds(left)))
                break;
        }
    }
    // This also runs after a timeout, so jobs that did finish are still taken off the list.
    ReapPictureJobs();
    return table.PendingJobs.empty();
}

void WaitForTextureCaptures()
{
    std::vector<std::future<bool>>& captures = PendingCaptures();
    for (std::future<bool>& save : captures)
    {
        if (save.valid())
            save.wait();
    }
    // The saves' results are dropped unread; only their end matters here.
    captures.clear();
    captures.shrink_to_fit();
}

} // namespace Varnoth
