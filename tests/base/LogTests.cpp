/*
 * Checks that log lines reach whichever sink is set at that moment, as text prefixed by level, and
 * that the sink can be replaced while other threads write. The sink is state shared across tests,
 * so each test sets its own FLogCapture and ends by setting nullptr. Without that last step, later
 * tests would log into a capture left over from an earlier one.
 */
#include "core/base/Log.h"

#include "tests/support/base/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FLogCapture;

TEST(LogTest, LinesGoToTheSinkTheProgramSets)
{
    Log(ELogLevel::Info, "dropped without a sink");
    auto capture = std::make_shared<FLogCapture>();
    SetLogSink(capture);
    LogInfo("Found 2 of the game's discs in /games");
    LogWarning("careful");
    LogError("stopped");
    SetLogSink(nullptr);
    LogInfo("dropped again");
    const std::vector<std::string> lines = capture->TakeText();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Display: Found 2 of the game's discs in /games");
    EXPECT_EQ(lines[1], "Warning: careful");
    EXPECT_EQ(lines[2], "Error: stopped");
}

TEST(LogTest, SinkCanBeSwappedWhileOtherThreadsLog)
{
    auto first = std::make_shared<FLogCapture>();
    auto second = std::make_shared<FLogCapture>();
    SetLogSink(first);
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back(
            [&stop, &written]
            {
                while (!stop)
                {
                    LogInfo("line");
                    ++written;
                }
            });
    // Both limits must be met: 200 swaps alone could finish before the writers have logged 400
    // lines between them.
    for (int i = 0; i < 200 || written < 400; ++i)
        SetLogSink(i % 2 ? first : second);
    stop = true;
    for (auto& w : writers)
        w.join();
    SetLogSink(nullptr);
    EXPECT_GT(first->Count() + second->Count(), 0u);
}

} // namespace
} // namespace Varnoth
