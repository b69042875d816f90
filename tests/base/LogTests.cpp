#include "core/base/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

class FCapture final : public ILogSink
{
  public:
    void Write(ELogLevel level, std::string_view line) override
    {
        std::lock_guard lock(Mutex);
        Lines.emplace_back(std::string(LogLevelName(level)) + ": " + std::string(line));
    }
    std::mutex Mutex;
    std::vector<std::string> Lines;
};

TEST(LogTest, LinesGoToTheSinkTheProgramSets)
{
    Log(ELogLevel::Info, "dropped without a sink");
    auto capture = std::make_shared<FCapture>();
    SetLogSink(capture);
    LogInfo("Found 2 of the game's discs in /games");
    LogWarning("careful");
    LogError("stopped");
    SetLogSink(nullptr);
    LogInfo("dropped again");
    ASSERT_EQ(capture->Lines.size(), 3u);
    EXPECT_EQ(capture->Lines[0], "Display: Found 2 of the game's discs in /games");
    EXPECT_EQ(capture->Lines[1], "Warning: careful");
    EXPECT_EQ(capture->Lines[2], "Error: stopped");
}

TEST(LogTest, SinkCanBeSwappedWhileOtherThreadsLog)
{
    auto first = std::make_shared<FCapture>();
    auto second = std::make_shared<FCapture>();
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
    for (int i = 0; i < 200 || written < 400; ++i)
        SetLogSink(i % 2 ? first : second);
    stop = true;
    for (auto& w : writers)
        w.join();
    SetLogSink(nullptr);
    EXPECT_GT(first->Lines.size() + second->Lines.size(), 0u);
}

} // namespace
} // namespace Varnoth
