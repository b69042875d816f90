#pragma once

// What the shell's tests share: a home of the test's own, so that nothing the process works out once
// (the profile folder) can reach the real profile of whoever runs the tests.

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
