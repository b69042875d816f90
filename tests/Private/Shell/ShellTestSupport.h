#pragma once

// What the shell's tests share: the log lines the shell writes, and a home of the test's own, so that
// nothing the process works out once (the profile folder) can reach the real profile of whoever runs
// the tests.

#include "core/base/Log.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// Takes the process's log lines while it lives, each as "Level: text", and puts the earlier sink back
// afterwards.
class FShellLog
{
  public:
    FShellLog() : Previous(GetLogSink()), Sink(std::make_shared<FLines>()) { SetLogSink(Sink); }
    ~FShellLog() { SetLogSink(Previous); }
    FShellLog(const FShellLog&) = delete;
    FShellLog& operator=(const FShellLog&) = delete;

    // The lines since the last take.
    std::vector<std::string> Take() { return std::exchange(Sink->Lines, {}); }

  private:
    struct FLines final : ILogSink
    {
        void Write(ELogLevel level, std::string_view line) override
        {
            Lines.push_back(std::string(LogLevelName(level)) + ": " + std::string(line));
        }
        std::vector<std::string> Lines;
    };
    std::shared_ptr<ILogSink> Previous;
    std::shared_ptr<FLines> Sink;
};

// Puts HOME and XDG_DATA_HOME in a temporary folder before the first test runs.
class FTemporaryHomeEnvironment final : public testing::Environment
{
  public:
    void SetUp() override
    {
        Folder = std::make_unique<FTempFolder>();
        setenv("HOME", (Folder->Path() / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (Folder->Path() / "data").c_str(), 1);
    }
    void TearDown() override { Folder.reset(); }

    static std::filesystem::path DataHome() { return std::getenv("XDG_DATA_HOME"); }

  private:
    std::unique_ptr<FTempFolder> Folder;
};

} // namespace Varnoth::Test
