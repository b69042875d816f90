#pragma once

// A fresh temporary folder for one test, removed with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/Bytes.h"

namespace Varnoth::Test
{

class FTempFolder
{
  public:
    FTempFolder();
    ~FTempFolder();
    FTempFolder(const FTempFolder&) = delete;
    FTempFolder& operator=(const FTempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return Root; }
    std::filesystem::path operator/(std::string_view name) const { return Root / name; }

    // Writes a file below the folder (making its parents) and returns its path.
    std::filesystem::path Write(std::string_view relative, FByteSpan bytes) const;
    std::filesystem::path WriteText(std::string_view relative, std::string_view text) const;

  private:
    std::filesystem::path Root;
};

// Reads a whole file for a test's comparison; empty when it cannot be read.
FBytes ReadFileBytes(const std::filesystem::path& path);

FBytes ToBytes(std::string_view text);

} // namespace Varnoth::Test
