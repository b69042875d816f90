// The worker pool: results and exceptions through the futures, each job run once, the order of a single
// worker, and a destruction that runs what is still queued; the parallel loop over it.

#include "core/base/WorkerPool.h"

#include "tests/support/base/Gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FGate;

TEST(WorkerPool, HasAtLeastOneThread)
{
    for (const std::size_t threads : {0u, 1u, 3u})
    {
        const FWorkerPool pool(threads);
        EXPECT_EQ(pool.ThreadCount(), std::max<std::size_t>(threads, 1)) << threads;
    }
    EXPECT_GE(GetWorkerPool().ThreadCount(), 1u);
    EXPECT_EQ(&GetWorkerPool(), &GetWorkerPool());
}

TEST(WorkerPool, FuturesGiveTheResultsAndTheExceptions)
{
    for (const std::size_t threads : {1u, 4u})
    {
        SCOPED_TRACE(threads);
        FWorkerPool pool(threads);
        std::future<int> number = pool.Submit([] { return 42; });
        std::future<std::string> text = pool.Submit([] { return std::string("forty-two"); });
        std::future<int> thrown = pool.Submit([]() -> int { throw std::runtime_error("no picture"); });
        auto owned = std::make_unique<int>(7);
        std::future<int> moveOnly = pool.Submit([owned = std::move(owned)] { return *owned; });
        std::future<void> nothing = pool.Submit([] {});

        EXPECT_EQ(number.get(), 42);
        EXPECT_EQ(text.get(), "forty-two");
        try
        {
            thrown.get();
            ADD_FAILURE() << "the job's exception did not reach its future";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "no picture");
        }
        EXPECT_EQ(moveOnly.get(), 7);
        nothing.get();
        // The worker that ran the throwing job goes on working.
        EXPECT_EQ(pool.Submit([] { return 5; }).get(), 5);
    }
}

TEST(WorkerPool, EveryJobRunsOnce)
{
    constexpr std::size_t jobs = 2000;
    std::vector<std::atomic<int>> runs(jobs);
    std::vector<std::future<void>> done;
    done.reserve(jobs);
    {
        FWorkerPool pool(4);
        for (std::size_t i = 0; i < jobs; ++i)
            done.push_back(pool.Submit([&runs, i] { ++runs[i]; }));
        for (std::size_t i = 0; i < jobs / 2; ++i)
            done[i].get();
    } // the rest is run by the destruction
    for (std::size_t i = 0; i < jobs; ++i)
        ASSERT_EQ(runs[i].load(), 1) << i;
}

TEST(WorkerPool, OneThreadRunsTheJobsInSubmissionOrder)
{
    FGate gate;
    std::mutex mutex;
    std::vector<int> order;
    FWorkerPool pool(1);
    // The first job holds the worker until everything is queued.
    std::future<void> first = pool.Submit([signal = gate.Signal()] { signal.wait(); });
    std::vector<std::future<void>> done;
    for (int i = 0; i < 100; ++i)
    {
        done.push_back(pool.Submit(
            [&, i]
            {
                const std::lock_guard lock(mutex);
                order.push_back(i);
            }));
    }
    gate.Open();
    for (std::future<void>& job : done)
        job.get();
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

TEST(WorkerPool, DestructionRunsTheQueueDry)
{
    FGate gate;
    std::atomic<int> runs = 0;
    std::vector<std::future<int>> results;
    std::future<void> first;
    std::thread opener;
    {
        FWorkerPool pool(1);
        first = pool.Submit([signal = gate.Signal()] { signal.wait(); });
        for (int i = 0; i < 50; ++i)
        {
            results.push_back(pool.Submit(
                [&runs, i]
                {
                    ++runs;
                    return i * 2;
                }));
        }
        // Every job but the first is still queued as the pool goes, and the worker is let go from aside,
        // as a rule once the destruction has begun.
        EXPECT_EQ(runs.load(), 0);
        opener = std::thread([&gate] { gate.Open(); });
    }
    opener.join();
    EXPECT_EQ(runs.load(), 50);
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_EQ(results[static_cast<std::size_t>(i)].wait_for(std::chrono::seconds(0)),
                  std::future_status::ready);
        EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i * 2);
    }
    first.get();
}

TEST(WorkerPoolParallelFor, RunsEveryItemOnce)
{
    for (const std::size_t threads : {1u, 4u})
    {
        for (const std::size_t count : {0u, 1u, 2u, 5u, 1000u})
        {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
            FWorkerPool pool(threads);
            std::vector<std::atomic<int>> runs(count);
            ParallelFor(pool, count, [&runs](std::size_t item) { ++runs[item]; });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << i;
        }
    }
}

TEST(WorkerPoolParallelFor, SpreadsOverThePoolAndTheCaller)
{
    // Each item waits until two different threads hold one, so the loop only ends when a helper joins.
    FWorkerPool pool(1);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> holders;
    ParallelFor(pool, 2,
                [&](std::size_t)
                {
                    std::unique_lock lock(mutex);
                    holders.push_back(std::this_thread::get_id());
                    changed.notify_all();
                    changed.wait(lock, [&] { return holders.size() == 2; });
                });
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_NE(holders[0], holders[1]);
    EXPECT_TRUE(holders[0] == std::this_thread::get_id() || holders[1] == std::this_thread::get_id());
}

TEST(WorkerPoolParallelFor, FinishesInsideAJobOfItsOwnOneThreadPool)
{
    FWorkerPool pool(1);
    std::vector<std::atomic<int>> runs(64);
    std::future<std::thread::id> outer = pool.Submit(
        [&]
        {
            // The pool's one thread runs this job, so every item falls to it as the caller.
            ParallelFor(pool, runs.size(), [&runs](std::size_t item) { ++runs[item]; });
            return std::this_thread::get_id();
        });
    outer.get();
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i].load(), 1) << i;
    // The helpers queued behind the job find the loop closed and leave; the pool goes on working.
    EXPECT_EQ(pool.Submit([] { return 3; }).get(), 3);
}

TEST(WorkerPoolParallelFor, NestedLoopsOnABusyPoolFinish)
{
    FWorkerPool pool(2);
    std::atomic<int> runs = 0;
    ParallelFor(pool, 8, [&](std::size_t) { ParallelFor(pool, 8, [&](std::size_t) { ++runs; }); });
    EXPECT_EQ(runs.load(), 64);
}

TEST(WorkerPoolParallelFor, FinishesTheLoopAndThrowsTheFirstException)
{
    for (const std::size_t threads : {1u, 3u})
    {
        SCOPED_TRACE(threads);
        FWorkerPool pool(threads);
        constexpr std::size_t count = 200;
        std::vector<std::atomic<int>> runs(count);
        try
        {
            ParallelFor(pool, count,
                        [&runs](std::size_t item)
                        {
                            ++runs[item];
                            if (item % 50 == 7)
                                throw std::runtime_error("item " + std::to_string(item));
                        });
            ADD_FAILURE() << "no exception left the loop";
        }
        catch (const std::runtime_error& error)
        {
            const std::string text = error.what();
            EXPECT_TRUE(text == "item 7" || text == "item 57" || text == "item 107" || text == "item 157")
                << text;
        }
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(runs[i].load(), 1) << i;
        EXPECT_EQ(pool.Submit([] { return 1; }).get(), 1);
    }
}

TEST(WorkerPoolParallelFor, LateHelpersTouchNothingOfAFinishedLoop)
{
    // The pool's thread is held while the caller runs every item; the helpers queued meanwhile run after
    // the loop has returned and its body is gone.
    FGate gate;
    FWorkerPool pool(2);
    std::future<void> first = pool.Submit([signal = gate.Signal()] { signal.wait(); });
    std::future<void> second = pool.Submit([signal = gate.Signal()] { signal.wait(); });
    {
        auto runs = std::make_unique<std::vector<int>>(10, 0);
        ParallelFor(pool, runs->size(), [&runs](std::size_t item) { ++(*runs)[item]; });
        EXPECT_EQ(*runs, std::vector<int>(10, 1));
    }
    gate.Open();
    first.get();
    second.get();
    EXPECT_EQ(pool.Submit([] { return 2; }).get(), 2);
}

} // namespace
} // namespace Varnoth
