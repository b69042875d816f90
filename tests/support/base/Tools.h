#pragma once

// Real, independent programs that tests compare against (iso-info, chdman, ffmpeg, ...). A test skips
// with a message only where the program is missing; the test script installs them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// The program's path on PATH, or none.
std::optional<std::filesystem::path> FindTool(const std::string& name);

struct FToolRun
{
    int ExitCode = -1;
    std::string Output; // standard output
    std::string Errors; // standard error
};

// Runs a program with arguments (no shell), capturing its output.
FToolRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The number after `label` (and its colon and spaces) on a line of a program's report, such as sox's "stat".
std::optional<double> ReportFigure(const std::string& report, const std::string& label);

// The real ImageMagick: `magick` (version 7) or the distribution's /usr/bin/convert and identify
// (version 6). A `convert` elsewhere on the path may be a stand-in that reads no pictures.
struct FImageMagick
{
    std::filesystem::path Convert;
    std::vector<std::string> ConvertPrefix; // the arguments before a conversion's own
    std::filesystem::path Identify;
    std::vector<std::string> IdentifyPrefix;

    FToolRun RunConvert(const std::vector<std::string>& arguments) const;
    FToolRun RunIdentify(const std::vector<std::string>& arguments) const;
};

std::optional<FImageMagick> FindImageMagick();

} // namespace Varnoth::Test
